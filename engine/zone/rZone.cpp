#include "engine/zone/rZone.h"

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

bool readIndexList(ZoneReader& in, u32 count, std::vector<u32>& out) {
    out.clear();
    for (u32 i = 0; i < count && in.ok(); ++i) out.push_back(in.u32v());
    return in.ok();
}

void writeIndexList(VxStreamWriter& w, const std::vector<u32>& list) {
    for (u32 v : list) nZone::zoneWriteU32(w, v);
}

bool readBounds(ZoneReader& in, u32 count, std::vector<rZone::Bounds>& out) {
    out.clear();
    for (u32 i = 0; i < count && in.ok(); ++i) {
        rZone::Bounds b;
        b.mBox.minpos = VxVector4{in.f32v(), in.f32v(), in.f32v(), 0.0f};
        b.mValue = in.u32v();
        b.mBox.maxpos = VxVector4{in.f32v(), in.f32v(), in.f32v(), 0.0f};
        out.push_back(b);
    }
    return in.ok();
}

void writeBounds(VxStreamWriter& w, const std::vector<rZone::Bounds>& list) {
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

bool readGrid(ZoneReader& in, u32 itemLimit, std::unique_ptr<cGridCollision>& out) {
    if (!in.ok()) return false;
    auto grid = std::make_unique<cGridCollision>();
    if (!grid->read(in.raw(), itemLimit)) {
        in.fail();
        return false;
    }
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
    // elements go.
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
    VxStreamReader reader(stream, 4096);
    if (read(reader)) return true;
    unload();
    mName.clear();
    return false;
}

bool rZone::read(VxStreamReader& raw) {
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

    // Contents pool: the list array as an object graph, read as the object
    // reader makes it and then moved into lists built in the arena.
    nZone::cContentsPool stored;
    if (!stored.readContents(raw, counts.lists)) return false;
    // One block for the lists and the shapes; the sizes come from what was
    // read (the shape types only as far as the data reach).
    size_t block =
        static_cast<size_t>(stored.getListCount()) * nZone::cNativeArena::sizeOf<nZone::cContentsPool::cContentsList>();
    for (u32 type : counts.shapeTypes) block += nZone::shapeArenaSize(type);
    if (!mArena.allocate(block) || !mContentsPool.buildInArena(mArena, stored.getListCount())) return false;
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

    for (u32 i = 0; i < n; ++i) {
        auto e = std::make_unique<cLayoutElement>();
        const bool ok = i < counts.shapeTypes.size() && readElement(in, counts.shapeTypes[i], *e, mArena);
        mElements.push_back(std::move(e));
        if (!ok) return false;
    }

    for (u32 i = 0; i < g; ++i) {
        auto grp = std::make_unique<cGroupManager>();
        const GroupCounts& gc = counts.groups[i];
        grp->mpOwner = this;
        grp->mPartitionMode = partition;
        grp->mValue = in.u32v();
        grp->mGroupID = in.s32v();
        if (!readIndexList(in, gc.members, grp->mMembers) || !readIndexList(in, gc.globals, grp->mGlobals))
            return false;
        if (partition == PARTITION_GROUP && gc.gridCells > 0) {
            if (!readGrid(in, gc.members, grp->mpGrid)) return false;
            if (!readBounds(in, gc.members, grp->mBounds)) return false;
        }
        mGroups.push_back(std::move(grp));
    }

    if (partition == PARTITION_LAYOUT) {
        if (!readGrid(in, n, mpGrid)) return false;
        if (!readBounds(in, n, mBounds)) return false;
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
