// A loaded zone lays out what it holds in one native block: elements,
// groups and their lists, contents lists, the layout lists, shapes, grids
// and bounds records; the shapes borrowed, the pool native, the content as
// the file gives it; building in a block without room is refused whole,
// and a count block that names more than the file holds is refused before
// anything is allocated.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/cGridCollision.h"
#include "engine/collision/rCollisionWriter.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxStreamReader.h"
#include "engine/zone/ShapeInfo.h"
#include "engine/zone/cContentsPool.h"
#include "engine/zone/cLayoutElement.h"
#include "engine/zone/cNativeArena.h"
#include "engine/zone/cZoneContents.h"
#include "engine/zone/rZone.h"

namespace zone_native_arena_test {

using namespace nZone;

// A zone of three elements (a sphere, a cone, one without a shape) and a
// pool of two lists, the second empty in the file.
std::vector<u8> zoneBytes() {
    rZone zone;
    zone.mContentsPool.mContentsListArray.push(new cContentsPool::cContentsList(7));
    zone.mContentsPool.mContentsListArray.push(nullptr);
    auto* rain = new cZoneContents();
    rain->mName = "rain";
    zone.mContentsPool.getList(0)->mZoneContentsArray.push(rain);
    for (u32 type : {u32{ShapeInfoBase::TYPE_SPHERE}, u32{ShapeInfoBase::TYPE_CONE}, 12u}) {
        zone.mElements.push_back(std::make_unique<cLayoutElement>());
        zone.mElements.back()->setShapeType(type);
        zone.mElements.back()->mContentsPoolID = 0;
    }
    static_cast<ShapeInfoSphere*>(zone.getElement(0)->mpShapeInfo)->mSphere.r = 3.5f;
    VxMemoryStream out;
    EXPECT_TRUE(zone.save(&out));
    return std::vector<u8>(out.getBuffer(), out.getBuffer() + out.tell());
}

bool load(rZone& zone, std::vector<u8> bytes) {
    VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return zone.load(&in);
}

TEST(ZoneNativeArena, ALoadedZoneKeepsItsShapesAndListsInOneBlock) {
    const std::vector<u8> bytes = zoneBytes();
    rZone zone;
    for (int round = 0; round < 2; ++round) {  // a second load replaces the first block
        SCOPED_TRACE(round);
        ASSERT_TRUE(load(zone, bytes));
        ASSERT_EQ(zone.getElementCount(), 3u);
        for (u32 i = 0; i < 2; ++i) {
            const cLayoutElement& e = *zone.getElement(i);
            ASSERT_NE(e.mpShapeInfo, nullptr);
            EXPECT_TRUE(e.isShapeBorrowed());
            EXPECT_TRUE(zone.mArena.owns(e.mpShapeInfo));
        }
        EXPECT_EQ(zone.getElement(0)->getShapeType(), ShapeInfoBase::TYPE_SPHERE);
        EXPECT_EQ(static_cast<ShapeInfoSphere*>(zone.getElement(0)->mpShapeInfo)->mSphere.r, 3.5f);
        EXPECT_EQ(zone.getElement(1)->getShapeType(), ShapeInfoBase::TYPE_CONE);
        EXPECT_EQ(zone.getElement(2)->mpShapeInfo, nullptr);
        EXPECT_TRUE(zone.mContentsPool.mFlgNativeData);
        ASSERT_EQ(zone.mContentsPool.getListCount(), 2u);
        EXPECT_TRUE(zone.mArena.owns(zone.mContentsPool.getList(0)));
        EXPECT_EQ(zone.mContentsPool.getList(0)->mGroupID, 7);
        EXPECT_EQ(zone.mContentsPool.getList(1), nullptr);
        ASSERT_EQ(zone.mContentsPool.getList(0)->getContentsNum(), 1u);
        const auto* rain = static_cast<const cZoneContents*>(zone.mContentsPool.getList(0)->mZoneContentsArray.get(0));
        ASSERT_NE(rain, nullptr);
        EXPECT_STREQ(rain->mName.getText(), "rain");
        EXPECT_EQ(zone.mArena.getUsed(), zone.mArena.getSize());
    }
    // Saved again, the same bytes; replacing an element's shape leaves the
    // block's shape alone and gives the element one of its own.
    VxMemoryStream out;
    ASSERT_TRUE(zone.save(&out));
    EXPECT_EQ(std::vector<u8>(out.getBuffer(), out.getBuffer() + out.tell()), bytes);
    cLayoutElement& e = *zone.getElement(0);
    e.setShapeType(ShapeInfoBase::TYPE_AABB);
    EXPECT_FALSE(e.isShapeBorrowed());
    EXPECT_FALSE(zone.mArena.owns(e.mpShapeInfo));
    zone.unload();
    EXPECT_EQ(zone.mArena.getSize(), 0u);
    EXPECT_EQ(zone.mContentsPool.getListCount(), 0u);
}

// How a fixture's grids hold their cells: lists, or packed cells over
// 32-bit or 16-bit items as the collision writer makes them.
enum class GridForm { LISTS, PACKED_32, PACKED_16 };

// A grid over the box of 2 x 2 cells listing the item in cell (1, 1).
std::unique_ptr<cGridCollision> makeGrid(const VxAABB& box, u32 item, GridForm form) {
    auto g = std::make_unique<cGridCollision>();
    if (form == GridForm::LISTS) {
        g->build(box, 2, 2, cGridCollision::ITEMS_32);
        g->pushItem32(1, 1, item);
        return g;
    }
    // Items name boxes: the item's box lies in cell (1, 1), any before it
    // in cell (0, 0).
    std::vector<VxVector4> lo(item + 1, VxVector4{-40, 0, -40, 0});
    std::vector<VxVector4> hi(item + 1, VxVector4{-30, 10, -30, 0});
    lo[item] = {20, 0, 20, 0};
    hi[item] = {30, 10, 30, 0};
    std::vector<u8> bytes =
        rCollisionWriter::writeGrid(box.minpos, box.maxpos, 2, 2, lo, hi, form == GridForm::PACKED_16 ? 1 : 0);
    VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    VxStreamReader reader(&in, 4096);
    EXPECT_TRUE(g->read(reader, 2));
    return g;
}

// A zone of the partition mode with two elements, two groups (the first
// with a grid of its own in group mode), a global list and a lookup table;
// in layout mode the whole layout has a grid.
void gridZone(rZone& zone, u32 partition, GridForm form = GridForm::LISTS) {
    zone.mPartitionMode = partition;
    for (u32 i = 0; i < 2; ++i) {
        zone.mElements.push_back(std::make_unique<cLayoutElement>());
        zone.mElements.back()->setShapeType(ShapeInfoBase::TYPE_AABB);
        zone.mElements.back()->mIndex = i;
    }
    const VxAABB box{{-50, 0, -50, 0}, {50, 100, 50, 0}};
    for (u32 k = 0; k < 2; ++k) {
        auto g = std::make_unique<rZone::cGroupManager>();
        g->mGroupID = static_cast<s32>(k);
        g->mMembers = {k, 1 - k};
        g->mGlobals = {k};
        if (partition == rZone::PARTITION_GROUP && k == 0) {
            g->mpGrid = makeGrid(box, 1, form);
            for (u32 m = 0; m < 2; ++m) {
                rZone::Bounds b;
                b.mBox = box;
                b.mValue = 30 + m;
                g->mBounds.push_back(b);
            }
        }
        zone.mGroups.push_back(std::move(g));
    }
    if (partition == rZone::PARTITION_LAYOUT) {
        zone.mpGrid = makeGrid(box, 0, form);
        for (u32 i = 0; i < 2; ++i) {
            rZone::Bounds b;
            b.mBox = box;
            b.mValue = 40 + i;
            zone.mBounds.push_back(b);
        }
    }
    zone.mGlobalList = {1};
    zone.mLookup = {1, 0};
}

std::vector<u8> saved(rZone& zone) {
    VxMemoryStream out;
    EXPECT_TRUE(zone.save(&out));
    return std::vector<u8>(out.getBuffer(), out.getBuffer() + out.tell());
}

// The grid of a loaded zone, where the fixture gave one: packed cells and
// items in the block right after the grid, answering as the grid made in
// memory does; list-form cells in the grid's own memory.
void expectGridInBlock(const cNativeArena& arena, const cGridCollision* grid, const cGridCollision* made,
                       GridForm form) {
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(arena.owns(grid));
    EXPECT_EQ(grid->getItemTotal(), made->getItemTotal());
    if (form == GridForm::LISTS) {
        EXPECT_FALSE(grid->isExternal());
        return;
    }
    EXPECT_TRUE(grid->isExternal());
    const cGridCollision::PackedCell* first = grid->getPackedCell(0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(arena.owns(first));
    EXPECT_GT(static_cast<const void*>(first), static_cast<const void*>(grid));
    for (u32 x = 0; x < 2; ++x)
        for (u32 z = 0; z < 2; ++z) {
            const cGridCollision::PackedCell& cell = *grid->getPackedCell(x, z);
            const cGridCollision::PackedCell& want = *made->getPackedCell(x, z);
            ASSERT_EQ(cell.mCount, want.mCount);
            for (u32 i = 0; i < cell.mCount; ++i) EXPECT_EQ(grid->getCellItem(cell, i), made->getCellItem(want, i));
        }
    VxGeomAABB whole;
    whole.mAABB = {{-60, 0, -60, 0}, {60, 100, 60, 0}};
    std::vector<s32> seen;
    auto record = [](void* owner, void*, s32 item, const cGridCollision::QueryStamp*) {
        static_cast<std::vector<s32>*>(owner)->push_back(item);
        return 0;
    };
    grid->queryObjects(&whole, &seen, record, nullptr);
    std::vector<s32> want;
    made->queryObjects(&whole, &want, record, nullptr);
    EXPECT_EQ(seen, want);
    if (form == GridForm::PACKED_32) {
        const u32* items = nullptr;
        u32 count = 0;
        ASSERT_TRUE(grid->getPointCellItems(VxVector4{25, 5, 25, 0}, items, count));
        ASSERT_EQ(count, 1u);
        EXPECT_TRUE(arena.owns(items));
    }
}

TEST(ZoneNativeArena, EveryPartOfALoadedZoneLiesInTheBlock) {
    for (GridForm form : {GridForm::LISTS, GridForm::PACKED_32, GridForm::PACKED_16})
        for (u32 partition : {0u, rZone::PARTITION_GROUP, rZone::PARTITION_LAYOUT}) {
            SCOPED_TRACE(partition);
            SCOPED_TRACE(static_cast<int>(form));
            rZone made;
            gridZone(made, partition, form);
            const std::vector<u8> bytes = saved(made);
            const cGridCollision* madeGrid =
                partition == rZone::PARTITION_GROUP ? made.getGroup(0)->mpGrid.get() : made.mpGrid.get();

            rZone zone;
            ASSERT_TRUE(load(zone, bytes));
            const cNativeArena& arena = zone.mArena;
            // Sized from the counts: the block is filled exactly, but for the
            // room counted for a grid's cells and items that keeps them in
            // lists of its own memory.
            const u64 listRoom = madeGrid && form == GridForm::LISTS
                ? cGridCollision::externalBytes(u64{madeGrid->getColumns()} * madeGrid->getRows(),
                                                madeGrid->getItemTotal())
                : 0;
            EXPECT_EQ(arena.getSize() - arena.getUsed(), listRoom);
            if (partition == rZone::PARTITION_GROUP)
                expectGridInBlock(arena, zone.getGroup(0)->mpGrid.get(), madeGrid, form);
            if (partition == rZone::PARTITION_LAYOUT) expectGridInBlock(arena, zone.mpGrid.get(), madeGrid, form);
            ASSERT_EQ(zone.getElementCount(), 2u);
            EXPECT_TRUE(arena.owns(zone.mElements.data()));
            for (u32 i = 0; i < 2; ++i) {
                EXPECT_TRUE(arena.owns(zone.getElement(i)));
                EXPECT_TRUE(arena.owns(zone.getElement(i)->mpShapeInfo));
            }
            ASSERT_EQ(zone.getGroupCount(), 2u);
            EXPECT_TRUE(arena.owns(zone.mGroups.data()));
            for (u32 k = 0; k < 2; ++k) {
                const rZone::cGroupManager& g = *zone.getGroup(k);
                EXPECT_TRUE(arena.owns(&g));
                ASSERT_EQ(g.mMembers.size(), 2u);
                EXPECT_EQ(g.mMembers[0], k);
                EXPECT_TRUE(arena.owns(g.mMembers.data()));
                EXPECT_TRUE(arena.owns(g.mGlobals.data()));
                EXPECT_EQ(g.mpOwner, &zone);
            }
            EXPECT_TRUE(arena.owns(zone.mGlobalList.data()));
            EXPECT_TRUE(arena.owns(zone.mLookup.data()));
            EXPECT_EQ(zone.lookupElement(0), zone.getElement(1));
            const rZone::cGroupManager& first = *zone.getGroup(0);
            if (partition == rZone::PARTITION_GROUP) {
                ASSERT_NE(first.mpGrid, nullptr);
                EXPECT_TRUE(arena.owns(first.mpGrid.get()));
                ASSERT_EQ(first.mBounds.size(), 2u);
                EXPECT_TRUE(arena.owns(first.mBounds.data()));
                EXPECT_EQ(first.mBounds[1].mValue, 31u);
                EXPECT_EQ(zone.getGroup(1)->mpGrid, nullptr);
            } else {
                EXPECT_EQ(first.mpGrid, nullptr);
            }
            if (partition == rZone::PARTITION_LAYOUT) {
                ASSERT_NE(zone.mpGrid, nullptr);
                EXPECT_TRUE(arena.owns(zone.mpGrid.get()));
                ASSERT_EQ(zone.mBounds.size(), 2u);
                EXPECT_TRUE(arena.owns(zone.mBounds.data()));
                EXPECT_EQ(zone.mBounds[1].mValue, 41u);
            }
            // A list that grows past what was counted moves out of the block.
            rZone::IndexList& members = zone.getGroup(1)->mMembers;
            ASSERT_TRUE(members.push_back(7));
            EXPECT_FALSE(arena.owns(members.data()));
            EXPECT_EQ(members[0], 1u);
            EXPECT_EQ(members[2], 7u);
            members.clear();

            rZone::IndexList& again = zone.getGroup(1)->mMembers;
            again = {1, 0};
            EXPECT_EQ(saved(zone), bytes);
            zone.unload();
            EXPECT_EQ(zone.getElementCount(), 0u);
            EXPECT_EQ(zone.getGroupCount(), 0u);
            EXPECT_EQ(zone.mArena.getSize(), 0u);
        }
}

// Counts past what the file holds, and a file cut short, leave the zone
// empty. Offsets in a saved zone of no name: the count block starts after
// the 24-byte header.
TEST(ZoneNativeArena, CountsTheFileCannotHoldRefuseTheLoadWhole) {
    rZone made;
    gridZone(made, rZone::PARTITION_GROUP);
    made.mName.clear();
    VxMemoryStream out;
    ASSERT_TRUE(made.save(&out));
    const std::vector<u8> bytes(out.getBuffer(), out.getBuffer() + out.tell());
    // Count block: N, two shape types, G, then per group members, globals,
    // grid items, grid cells; then lists, globals, lookup.
    const size_t groupCounts = 24 + 4 + 8 + 4;
    const size_t tail = groupCounts + 2 * 16;
    struct Case {
        const char* what;
        size_t at;
        u32 value;
    };
    const Case cases[] = {
        {"members of a group", groupCounts, 0x40000000u},
        {"members of the second group", groupCounts + 16, 0x10000000u},
        {"contents lists", tail, 0x40000000u},
        {"layout global list", tail + 4, 0xFFFFFFFFu},
        {"lookup table", tail + 8, 0x20000000u},
    };
    rZone zone;
    ASSERT_TRUE(load(zone, bytes));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u8> damaged = bytes;
        for (int i = 0; i < 4; ++i) damaged[c.at + static_cast<size_t>(i)] = static_cast<u8>(c.value >> (8 * i));
        EXPECT_FALSE(load(zone, damaged));
        EXPECT_EQ(zone.getElementCount(), 0u);
        EXPECT_EQ(zone.getGroupCount(), 0u);
        EXPECT_EQ(zone.mArena.getSize(), 0u);
    }
    // A record cut short part-way leaves nothing either.
    EXPECT_FALSE(load(zone, std::vector<u8>(bytes.begin(), bytes.end() - 6)));
    EXPECT_EQ(zone.getElementCount(), 0u);
    EXPECT_EQ(zone.mArena.getSize(), 0u);
    ASSERT_TRUE(load(zone, bytes));
}

// The grid's counts give its packed cells and items their room: a grid
// larger than they say is refused whole, list-form cells (in the grid's
// own memory) are not held to them, and counts far beyond the file give no
// block larger than the file could fill.
TEST(ZoneNativeArena, AGridLargerThanItsCountsIsRefusedWhole) {
    const size_t gridItems = 24 + 4 + 8 + 4 + 8;  // group 0's grid counts
    const size_t gridCells = gridItems + 4;
    struct Case {
        const char* what;
        GridForm form;
        size_t at;
        u32 value;
        bool loads;
    };
    const Case cases[] = {
        {"one cell counted of four", GridForm::PACKED_32, gridCells, 1, false},
        {"no items counted", GridForm::PACKED_32, gridItems, 0, false},
        {"one item counted, 16-bit items", GridForm::PACKED_16, gridItems, 1, true},
        {"list-form cells counted as one", GridForm::LISTS, gridCells, 1, true},
        {"a huge cell count", GridForm::PACKED_32, gridCells, 0xFFFFFFFFu, true},
        {"a huge index total", GridForm::PACKED_16, gridItems, 0xFFFFFFF0u, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rZone made;
        gridZone(made, rZone::PARTITION_GROUP, c.form);
        const std::vector<u8> bytes = saved(made);
        std::vector<u8> damaged = bytes;
        for (int i = 0; i < 4; ++i) damaged[c.at + static_cast<size_t>(i)] = static_cast<u8>(c.value >> (8 * i));
        rZone sound;
        ASSERT_TRUE(load(sound, bytes));
        rZone zone;
        EXPECT_EQ(load(zone, damaged), c.loads);
        if (!c.loads) {
            EXPECT_EQ(zone.getElementCount(), 0u);
            EXPECT_EQ(zone.getGroupCount(), 0u);
            EXPECT_EQ(zone.mArena.getSize(), 0u);
            continue;
        }
        EXPECT_LE(zone.mArena.getSize(), sound.mArena.getSize() + (damaged.size() + 15) / 16 * 16);
        EXPECT_EQ(saved(zone), bytes);  // the counts saved are the grid's own
    }
}

TEST(ZoneNativeArena, ABlockWithoutRoomIsRefusedWhole) {
    cNativeArena arena;
    ASSERT_TRUE(arena.allocate(2 * cNativeArena::sizeOf<cContentsPool::cContentsList>()));
    cContentsPool pool;
    pool.mContentsListArray.push(new cContentsPool::cContentsList(1));
    EXPECT_FALSE(pool.buildInArena(arena, 3));
    EXPECT_EQ(pool.getListCount(), 0u);
    EXPECT_FALSE(pool.mFlgNativeData);

    ASSERT_TRUE(arena.allocate(cNativeArena::sizeOf<cContentsPool::cContentsList>() +
                               shapeArenaSize(ShapeInfoBase::TYPE_SPHERE)));
    ASSERT_TRUE(pool.buildInArena(arena, 1));
    EXPECT_TRUE(pool.mFlgNativeData);
    cLayoutElement e;
    EXPECT_TRUE(e.createShapeInArena(arena, 12));  // no such type: no shape, no failure
    EXPECT_EQ(e.mpShapeInfo, nullptr);
    ASSERT_TRUE(e.createShapeInArena(arena, ShapeInfoBase::TYPE_SPHERE));
    EXPECT_TRUE(e.isShapeBorrowed());
    ShapeInfoBase* sphere = e.mpShapeInfo;
    EXPECT_FALSE(e.createShapeInArena(arena, ShapeInfoBase::TYPE_BASE));  // full
    EXPECT_EQ(e.mpShapeInfo, nullptr);
    sphere->~ShapeInfoBase();
    pool.clear();
    EXPECT_EQ(pool.getListCount(), 0u);
}

}  // namespace zone_native_arena_test
