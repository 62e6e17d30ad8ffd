#include "engine/zone/rZone.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/collision/cGridCollision.h"
#include "engine/core/VxSerializer.h"
#include "engine/core/VxStream.h"
#include "engine/core/VxStreamReader.h"
#include "engine/core/VxStreamWriter.h"
#include "engine/zone/ShapeInfo.h"
#include "engine/zone/ZoneStream.h"
#include "engine/zone/cLayoutElement.h"
#include "engine/zone/cZoneContents.h"

VX_DTI_DEFINE(rZone, cResource, 0);
VX_DTI_DEFINE_NAMED(rZone::cGroupManager, "rZone::cGroupManager", VxObject, 0);

using nZone::cLayoutElement;
using nZone::ZoneReader;

namespace {

constexpr u32 kObjectTable = 65536;
constexpr u32 kNoShape = 0xFFFFFFFFu;

struct GroupCounts {
    u32 members = 0;
    u32 globals = 0;
    u32 gridItems = 0;
    u32 gridCells = 0;
};

struct Counts {
    std::vector<u32> shapeTypes;
    std::vector<GroupCounts> groups;
    u32 lists = 0;
    u32 globals = 0;
    u32 lookup = 0;
    u32 gridItems = 0;
    u32 gridCells = 0;
};

// The list's entries into the room placed for them.
bool readIndexList(ZoneReader& in, u32 count, rZone::IndexList& out) {
    for (u32 i = 0; i < count && in.ok(); ++i)
        if (!out.push_back(in.u32v())) return false;
    return in.ok();
}

void writeIndexList(VxStreamWriter& w, const rZone::IndexList& list) {
    for (u32 v : list) nZone::zoneWriteU32(w, v);
}

// Count bounds records into room for them in the arena.
bool readBounds(ZoneReader& in, u32 count, nZone::cNativeArena& arena, rZone::BoundsList& out) {
    if (!out.place(arena, count)) return false;
    for (u32 i = 0; i < count && in.ok(); ++i) {
        rZone::Bounds b;
        // The three minimum coordinates, the value, the three maximum ones.
        const f32 x0 = in.f32v(), y0 = in.f32v(), z0 = in.f32v();
        b.mValue = in.u32v();
        const f32 x1 = in.f32v(), y1 = in.f32v(), z1 = in.f32v();
        b.mBox.minpos = VxVector4{x0, y0, z0, 0.0f};
        b.mBox.maxpos = VxVector4{x1, y1, z1, 0.0f};
        if (!out.push_back(b)) return false;
    }
    return in.ok();
}

void writeBounds(VxStreamWriter& w, const rZone::BoundsList& list) {
    for (const auto& b : list) {
        nZone::zoneWriteF32(w, b.mBox.minpos.x);
        nZone::zoneWriteF32(w, b.mBox.minpos.y);
        nZone::zoneWriteF32(w, b.mBox.minpos.z);
        nZone::zoneWriteU32(w, b.mValue);
        nZone::zoneWriteF32(w, b.mBox.maxpos.x);
        nZone::zoneWriteF32(w, b.mBox.maxpos.y);
        nZone::zoneWriteF32(w, b.mBox.maxpos.z);
    }
}

void writeGrid(VxStreamWriter& w, const cGridCollision& grid) {
    std::vector<u8> bytes;
    grid.write(bytes);
    w.write(bytes.data(), static_cast<u32>(bytes.size()));
}

// A grid object built in the arena and read from the grid block. A packed
// grid's cell table and items follow the object in the arena, within the
// room its counts were given (room, at most the grid room still left);
// a grid that does not fit there refuses the load.
bool readGrid(ZoneReader& in, u32 itemLimit, u64 room, nZone::cNativeArena& arena, u64& gridRoomLeft,
              nZone::PlacedPtr<cGridCollision>& out) {
    if (!in.ok()) return false;
    nZone::PlacedPtr<cGridCollision> grid = nZone::makePlaced<cGridCollision>(arena);
    if (!grid) return false;
    cGridCollision::ExternalBlock block;
    block.mpBase = static_cast<u8*>(arena.getWritePosition());
    block.mSize = static_cast<size_t>(std::min({room, gridRoomLeft, u64{arena.getSize() - arena.getUsed()}}));
    if (!grid->read(in.raw(), itemLimit, &block)) {
        in.fail();
        return false;
    }
    if (block.mOffset > 0 && !arena.take(block.mOffset)) return false;
    gridRoomLeft -= block.mOffset;
    out = std::move(grid);
    return true;
}

bool readElement(ZoneReader& in, u32 shapeType, cLayoutElement& e, nZone::cNativeArena& arena) {
    e.mPriority = in.s32v();
    if (shapeType <= nZone::ShapeInfoBase::TYPE_GLOBAL) {
        if (!e.createShapeInArena(arena, shapeType)) return false;
        if (!e.mpShapeInfo || !e.mpShapeInfo->read(in)) return false;
    }
    e.mContentsPoolID = in.s32v();
    e.mContentsGroup = in.s32v();
    e.mIsEnable = in.u8v() == 1;
    e.mIndex = in.u32v();
    e.mLayoutGroupIndex = in.u32v();
    e.mIndexOfLayoutGroup = in.u32v();
    e.mUniqueID = in.u32v();
    e.mGroupID = in.s32v();
    if (!in.ok()) return false;
    // A record that ends before the extension flag has no extension object.
    u8 flag = 0;
    if (in.tryRead(&flag, 1) != 1 || flag != 1) return true;
    VxSerializer s;
    s.setObjectCapacity(kObjectTable);
    VxObject* ext = s.readBinary(&in.raw(), 0, nullptr);
    if (!ext) return false;
    e.mpExtendObj = ext;
    if (ext->isKindOf(&cZoneExtendObject::DTI)) static_cast<cZoneExtendObject*>(ext)->mpOwner = &e;
    return true;
}

void writeElement(VxStreamWriter& w, const cLayoutElement& e, bool* ok) {
    nZone::zoneWriteS32(w, e.mPriority);
    if (e.mpShapeInfo) e.mpShapeInfo->write(w);
    nZone::zoneWriteS32(w, e.mContentsPoolID);
    nZone::zoneWriteS32(w, e.mContentsGroup);
    nZone::zoneWriteU8(w, e.mIsEnable ? 1 : 0);
    nZone::zoneWriteU32(w, e.mIndex);
    nZone::zoneWriteU32(w, e.mLayoutGroupIndex);
    nZone::zoneWriteU32(w, e.mIndexOfLayoutGroup);
    nZone::zoneWriteU32(w, e.mUniqueID);
    nZone::zoneWriteS32(w, e.mGroupID);
    nZone::zoneWriteU8(w, e.mpExtendObj ? 1 : 0);
    if (e.mpExtendObj) {
        VxSerializer s;
        s.setObjectCapacity(kObjectTable);
        if (!s.writeBinary(&w, 0, e.mpExtendObj, VxSerializer::MODE_ALL)) *ok = false;
    }
}

}  // namespace

rZone::cGroupManager::cGroupManager() = default;
rZone::cGroupManager::~cGroupManager() = default;

rZone::rZone() { mAttr = 18; }

rZone::~rZone() { unload(); }

cLayoutElement* rZone::getElement(u32 index) const {
    return index < mElements.size() ? mElements[index].get() : nullptr;
}

cLayoutElement* rZone::lookupElement(u32 reference) const {
    if (reference >= mLookup.size()) return nullptr;
    const u32 index = mLookup[reference];
    return index == 0xFFFFFFFFu ? nullptr : getElement(index);
}

void rZone::unload() {
    // The shapes built in the arena are destroyed in place before their
    // elements go; everything placed in the arena is destroyed in place
    // (from the last element to the first) before the block is freed.
    for (const auto& e : mElements) {
        nZone::ShapeInfoBase* shape = e->mpShapeInfo;
        if (!shape || !e->isShapeBorrowed() || !mArena.owns(shape)) continue;
        e->borrowShape(nullptr);
        shape->~ShapeInfoBase();
    }
    mElements.clear();
    mGroups.clear();
    mGlobalList.clear();
    mLookup.clear();
    mContentsPool.clear();
    mpGrid.reset();
    mBounds.clear();
    mArena.release();
}

bool rZone::load(VxStream* stream) {
    if (!stream || !stream->isReadable()) return false;
    const u32 size = stream->getSize();
    VxStreamReader reader(stream, 4096);
    if (read(reader, size)) return true;
    unload();
    mName.clear();
    return false;
}

namespace {

// The room the counts give the grids' cell tables and items: 8 bytes a
// cell and 4 an index, counted per grid. Packed arrays never take more
// memory than their file bytes, so with a known stream size the grids
// together get no more than the stream holds: a count block cannot ask
// for a block the file could never fill.
u64 gridRoom(const Counts& c, u32 partition, u32 streamSize) {
    u64 room = 0;
    if (partition == rZone::PARTITION_GROUP) {
        for (const GroupCounts& g : c.groups)
            if (g.gridCells > 0) room += cGridCollision::externalBytes(g.gridCells, g.gridItems);
    } else if (partition == rZone::PARTITION_LAYOUT) {
        room = cGridCollision::externalBytes(c.gridCells, c.gridItems);
    }
    const u64 fileRoom = (u64{streamSize} + 15) / 16 * 16;
    return streamSize > 0 ? std::min(room, fileRoom) : room;
}

// The bytes of the load block for what the count block gives, laid out in
// the order rZone::read places it; each object and each array takes a
// multiple of 16 bytes.
u64 loadBlockSize(const Counts& c, u32 elements, u32 partition, u64 gridBytes) {
    using nZone::cNativeArena;
    using Table = nZone::cBlockArray<nZone::PlacedPtr<cLayoutElement>>;
    using GroupTable = nZone::cBlockArray<nZone::PlacedPtr<rZone::cGroupManager>>;
    const size_t groups = c.groups.size();
    u64 size = Table::placedSize(elements) + elements * cNativeArena::sizeOf<cLayoutElement>();
    size += GroupTable::placedSize(groups) + groups * cNativeArena::sizeOf<rZone::cGroupManager>();
    for (const GroupCounts& g : c.groups)
        size += rZone::IndexList::placedSize(g.members) + rZone::IndexList::placedSize(g.globals);
    size += c.lists * cNativeArena::sizeOf<nZone::cContentsPool::cContentsList>();
    size += rZone::IndexList::placedSize(c.globals) + rZone::IndexList::placedSize(c.lookup);
    for (u32 type : c.shapeTypes) size += nZone::shapeArenaSize(type);
    if (partition == rZone::PARTITION_GROUP) {
        for (const GroupCounts& g : c.groups)
            if (g.gridCells > 0)
                size += cNativeArena::sizeOf<cGridCollision>() + rZone::BoundsList::placedSize(g.members);
    } else if (partition == rZone::PARTITION_LAYOUT) {
        size += cNativeArena::sizeOf<cGridCollision>() + rZone::BoundsList::placedSize(elements);
    }
    return size + gridBytes;
}

// The fewest file bytes the counted lists, contents lists and bounds
// records take: a count
// block that names more than the file can hold is refused before anything
// is allocated.
u64 countedFileBytes(const Counts& c, u32 elements, u32 partition) {
    // Each contents list is at least an object record's header word.
    u64 bytes = 4ull * c.lists + 4ull * c.globals + 4ull * c.lookup;
    for (const GroupCounts& g : c.groups) {
        bytes += 4ull * g.members + 4ull * g.globals;
        if (partition == rZone::PARTITION_GROUP && g.gridCells > 0) bytes += 28ull * g.members;
    }
    if (partition == rZone::PARTITION_LAYOUT) bytes += 28ull * elements;
    return bytes;
}

}  // namespace

bool rZone::read(VxStreamReader& raw, u32 streamSize) {
    unload();
    ZoneReader in(raw);
    if (in.u32v() != kMagic || in.u32v() != kFormat || !in.ok()) return false;
    const u32 partition = in.u32v();
    const u32 nameLength = in.u32v();
    if (!in.ok() || nameLength > kNameMax) return false;
    char name[kNameMax + 1] = {};
    if (!in.bytes(name, nameLength)) return false;
    u8 tag[4];
    in.bytes(tag, 4);
    const u32 flags = in.u32v();

    // Count block; the lists grow only as far as the data reach.
    Counts counts;
    const u32 n = in.u32v();
    for (u32 i = 0; i < n && in.ok(); ++i) counts.shapeTypes.push_back(in.u32v());
    const u32 g = in.u32v();
    for (u32 i = 0; i < g && in.ok(); ++i) {
        GroupCounts gc;
        gc.members = in.u32v();
        gc.globals = in.u32v();
        if (partition == PARTITION_GROUP) {
            gc.gridItems = in.u32v();
            gc.gridCells = in.u32v();
        }
        counts.groups.push_back(gc);
    }
    counts.lists = in.u32v();
    counts.globals = in.u32v();
    counts.lookup = in.u32v();
    if (partition == PARTITION_LAYOUT) {
        counts.gridItems = in.u32v();
        counts.gridCells = in.u32v();
    }
    if (!in.ok()) return false;
    if (streamSize > 0 && countedFileBytes(counts, n, partition) > streamSize) return false;

    // The load block, sized from the counts, and what goes into it before
    // any record is read: the elements, the groups with room for their
    // lists, the contents lists, room for the layout global list and the
    // lookup table. The shapes, grids and bounds records follow as their
    // records are read.
    u64 gridRoomLeft = gridRoom(counts, partition, streamSize);
    const u64 blockSize = loadBlockSize(counts, n, partition, gridRoomLeft);
    if (blockSize > SIZE_MAX || !mArena.allocate(static_cast<size_t>(blockSize))) return false;
    if (!mElements.place(mArena, n) || !mGroups.place(mArena, g)) return false;
    for (u32 i = 0; i < n; ++i) {
        nZone::PlacedPtr<cLayoutElement> e = nZone::makePlaced<cLayoutElement>(mArena);
        if (!e || !mElements.push_back(std::move(e))) return false;
    }
    for (u32 i = 0; i < g; ++i) {
        nZone::PlacedPtr<cGroupManager> grp = nZone::makePlaced<cGroupManager>(mArena);
        if (!grp || !mGroups.push_back(std::move(grp))) return false;
    }
    for (u32 i = 0; i < g; ++i) {
        const GroupCounts& gc = counts.groups[i];
        if (!mGroups[i]->mMembers.place(mArena, gc.members) || !mGroups[i]->mGlobals.place(mArena, gc.globals))
            return false;
    }
    if (!mContentsPool.buildInArena(mArena, counts.lists)) return false;
    if (!mGlobalList.place(mArena, counts.globals) || !mLookup.place(mArena, counts.lookup)) return false;

    // Contents pool: the list array as an object graph, read as the object
    // reader makes it and then moved into the lists built in the arena.
    nZone::cContentsPool stored;
    if (!stored.readContents(raw, counts.lists)) return false;
    for (u32 i = 0; i < stored.getListCount(); ++i) {
        nZone::cContentsPool::cContentsList* from = stored.getList(static_cast<s32>(i));
        nZone::cContentsPool::cContentsList* to = mContentsPool.getList(static_cast<s32>(i));
        if (!from) {
            // A slot the file leaves empty stays empty.
            mContentsPool.mContentsListArray.mpArray[i] = nullptr;
            to->~cContentsList();
            continue;
        }
        std::swap(to->mZoneContentsArray.mpArray, from->mZoneContentsArray.mpArray);
        std::swap(to->mZoneContentsArray.mLength, from->mZoneContentsArray.mLength);
        std::swap(to->mZoneContentsArray.mCapacity, from->mZoneContentsArray.mCapacity);
        std::swap(to->mZoneContentsArray.mAutoDelete, from->mZoneContentsArray.mAutoDelete);
        to->mGroupID = from->mGroupID;
        to->mFlgNativeData = from->mFlgNativeData;
    }
    stored.clear();

    for (u32 i = 0; i < n; ++i)
        if (i >= counts.shapeTypes.size() || !readElement(in, counts.shapeTypes[i], *mElements[i], mArena))
            return false;

    for (u32 i = 0; i < g; ++i) {
        cGroupManager& grp = *mGroups[i];
        const GroupCounts& gc = counts.groups[i];
        grp.mpOwner = this;
        grp.mPartitionMode = partition;
        grp.mValue = in.u32v();
        grp.mGroupID = in.s32v();
        if (!readIndexList(in, gc.members, grp.mMembers) || !readIndexList(in, gc.globals, grp.mGlobals)) return false;
        if (partition == PARTITION_GROUP && gc.gridCells > 0) {
            const u64 room = cGridCollision::externalBytes(gc.gridCells, gc.gridItems);
            if (!readGrid(in, gc.members, room, mArena, gridRoomLeft, grp.mpGrid)) return false;
            if (!readBounds(in, gc.members, mArena, grp.mBounds)) return false;
        }
    }

    if (partition == PARTITION_LAYOUT) {
        const u64 room = cGridCollision::externalBytes(counts.gridCells, counts.gridItems);
        if (!readGrid(in, n, room, mArena, gridRoomLeft, mpGrid)) return false;
        if (!readBounds(in, n, mArena, mBounds)) return false;
    }
    if (!readIndexList(in, counts.globals, mGlobalList)) return false;
    if (!readIndexList(in, counts.lookup, mLookup)) return false;

    mPartitionMode = partition;
    mName.assign(name, nameLength);
    for (int i = 0; i < 4; ++i) mTag[i] = tag[i];
    mFlags = flags;
    return true;
}

bool rZone::save(VxStream* stream) {
    if (!stream || !stream->isWritable()) return false;
    VxStreamWriter writer(stream, 4096, 0);
    const bool ok = write(writer);
    writer.flush();
    return ok;
}

bool rZone::write(VxStreamWriter& w) {
    using namespace nZone;
    const u32 nameLength = static_cast<u32>(mName.size() > kNameMax ? kNameMax : mName.size());
    zoneWriteU32(w, kMagic);
    zoneWriteU32(w, kFormat);
    zoneWriteU32(w, mPartitionMode);
    zoneWriteU32(w, nameLength);
    w.write(mName.data(), nameLength);
    w.write(mTag, 4);
    zoneWriteU32(w, mFlags);

    zoneWriteU32(w, getElementCount());
    for (const auto& e : mElements) zoneWriteU32(w, e->mpShapeInfo ? e->mpShapeInfo->getShapeType() : kNoShape);
    zoneWriteU32(w, getGroupCount());
    for (const auto& grp : mGroups) {
        zoneWriteU32(w, static_cast<u32>(grp->mMembers.size()));
        zoneWriteU32(w, static_cast<u32>(grp->mGlobals.size()));
        if (mPartitionMode == PARTITION_GROUP) {
            zoneWriteU32(w, grp->mpGrid ? grp->mpGrid->getItemTotal() : 0u);
            zoneWriteU32(w, grp->mpGrid ? u32{grp->mpGrid->getColumns()} * grp->mpGrid->getRows() : 0u);
        }
    }
    zoneWriteU32(w, mContentsPool.getListCount());
    zoneWriteU32(w, static_cast<u32>(mGlobalList.size()));
    zoneWriteU32(w, static_cast<u32>(mLookup.size()));
    if (mPartitionMode == PARTITION_LAYOUT) {
        zoneWriteU32(w, mpGrid ? mpGrid->getItemTotal() : 0u);
        zoneWriteU32(w, mpGrid ? u32{mpGrid->getColumns()} * mpGrid->getRows() : 0u);
    }

    if (!mContentsPool.writeContents(w)) return false;

    for (const auto& e : mElements) {
        bool ok = true;
        writeElement(w, *e, &ok);
        if (!ok) return false;
    }
    for (const auto& grp : mGroups) {
        zoneWriteU32(w, grp->mValue);
        zoneWriteS32(w, grp->mGroupID);
        writeIndexList(w, grp->mMembers);
        writeIndexList(w, grp->mGlobals);
        if (mPartitionMode == PARTITION_GROUP && grp->mpGrid &&
            grp->mpGrid->getColumns() * grp->mpGrid->getRows() > 0) {
            writeGrid(w, *grp->mpGrid);
            writeBounds(w, grp->mBounds);
        }
    }
    if (mPartitionMode == PARTITION_LAYOUT) {
        if (mpGrid) {
            writeGrid(w, *mpGrid);
        } else {
            cGridCollision empty;
            empty.build(VxAABB{{0, 0, 0, 0}, {0, 0, 0, 0}}, 0, 0, cGridCollision::ITEMS_NONE);
            writeGrid(w, empty);
        }
        writeBounds(w, mBounds);
    }
    writeIndexList(w, mGlobalList);
    writeIndexList(w, mLookup);
    return true;
}
