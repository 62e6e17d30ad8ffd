// The grid against a plain loop over every item: seeded boxes listed in a
// packed grid of 32-bit items, one of 16-bit items and an unpacked grid
// filled item by item; random boxes, vertical rays and segments must find
// through each grid exactly the items the loop finds, each once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/cGridCollision.h"
#include "engine/collision/rCollisionWriter.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxStreamReader.h"

namespace grid_brute_force_test {

// 24 units over 12 cells make each cell 2 wide: x = 5.1 lies in column 2.
constexpr u16 kCells = 12;
constexpr float kSize = 24.0f;

// The same boxes in two forms, the corner arrays for the grid writer and the records for the
// grid's owner. Index i means the same item in all three vectors and is also its mId.
struct Items {
    std::vector<VxVector4> mMin, mMax;
    std::vector<cGridCollision::GridItem> mRecords;
};

Items randomItems(u32 seed, u32 count) {
    std::mt19937 rng(seed);
    // Every box lies inside the grid's box [0, 24] x [0, 9] x [0, 24].
    std::uniform_real_distribution<float> at(0.0f, kSize - 5.0f), up(0.0f, 4.0f), extent(0.05f, 5.0f);
    Items items;
    for (u32 i = 0; i < count; ++i) {
        // The largest corner is 19 + 5 = 24 across and 4 + 5 = 9 up. Braced lists are evaluated
        // from left to right, so the draws keep their order and one seed gives one layout.
        const VxVector4 lo{at(rng), up(rng), at(rng), 0};
        items.mMin.push_back(lo);
        items.mMax.push_back({lo.x + extent(rng), lo.y + extent(rng), lo.z + extent(rng), 0});
        cGridCollision::GridItem record;
        record.mBox = {items.mMin.back(), items.mMax.back()};
        record.mId = static_cast<s32>(i);
        items.mRecords.push_back(record);
    }
    return items;
}

// The bytes are a copy that ends with the call, so the grid has to keep its own cells or put them
// in block. An item number of limit or more refuses the read.
bool readGrid(cGridCollision& grid, std::vector<u8> bytes, u32 limit, cGridCollision::ExternalBlock* block = nullptr) {
    VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    VxStreamReader reader(&stream, 4096);
    return grid.read(reader, limit, block);
}

// The slab test of a segment against a box, for the loop.
bool segmentMeetsBox(const VxVector4& a, const VxVector4& b, const VxVector4& lo, const VxVector4& hi) {
    // t0 to t1 is the stretch of the segment inside the axis ranges tested so far. From x = 0 to
    // 10 against a box over 2 to 4 it shrinks from 0..1 to 0.2..0.4.
    float t0 = 0.0f, t1 = 1.0f;
    const float pa[3] = {a.x, a.y, a.z}, pd[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float plo[3] = {lo.x, lo.y, lo.z}, phi[3] = {hi.x, hi.y, hi.z};
    for (int i = 0; i < 3; ++i) {
        // Along an axis without movement a division by zero is avoided: the start is either
        // outside for the whole segment or the axis limits nothing.
        if (std::fabs(pd[i]) < 1e-9f) {
            if (pa[i] < plo[i] || pa[i] > phi[i]) return false;
            continue;
        }
        float u0 = (plo[i] - pa[i]) / pd[i], u1 = (phi[i] - pa[i]) / pd[i];
        // A segment running towards smaller values meets the high face first, so the two are put
        // in order.
        if (u0 > u1) std::swap(u0, u1);
        t0 = std::max(t0, u0);
        t1 = std::min(t1, u1);
        // Equal values still count, so touching an edge or a corner is a hit.
        if (t0 > t1) return false;
    }
    return true;
}

bool boxesMeet(const VxAABB& a, const VxVector4& lo, const VxVector4& hi) {
    return a.minpos.x <= hi.x && lo.x <= a.maxpos.x && a.minpos.y <= hi.y && lo.y <= a.maxpos.y && a.minpos.z <= hi.z &&
        lo.z <= a.maxpos.z;
}

// The exact test of a box against a query shape.
bool meets(const VxGeometry& shape, const VxAABB& b) {
    // The type number picks the cast, 7 for a box, 21 for a vertical ray and 2 for a segment;
    // another shape would meet nothing.
    switch (shape.mType) {
        case 7: return boxesMeet(static_cast<const VxGeomAABB&>(shape).mAABB, b.minpos, b.maxpos);
        // Height and direction are left out: a ray meets each box whose x and z ranges hold it,
        // even one that lies behind its start.
        case 21: {
            const VxRayY& r = static_cast<const VxGeomRayY&>(shape).mRayY;
            return r.mFromX >= b.minpos.x && r.mFromX <= b.maxpos.x && r.mFromZ >= b.minpos.z && r.mFromZ <= b.maxpos.z;
        }
        case 2: {
            const VxLineSegment& s = static_cast<const VxGeomLineSegment&>(shape).mLineSegment;
            return segmentMeetsBox(s.p0, s.p1, b.minpos, b.maxpos);
        }
    }
    return false;
}

struct Found {
    std::vector<cGridCollision::GridItem>* mpRecords;  // the querying grid's owner's own
    const VxGeometry* mpShape;
    std::set<s32> mItems;
    u32 mRepeats = 0;  // items handed over twice in one query
    // The owner's part: once per query by the item's stamps, then the
    // exact test.
    static int item(void* self, void*, s32 item, const cGridCollision::QueryStamp* stamp) {
        auto* f = static_cast<Found*>(self);
        cGridCollision::GridItem& record = (*f->mpRecords)[static_cast<u32>(item)];
        // This must come first: it marks the record and turns away an item met again in another
        // cell of the same query. A box up to 5 wide can lie in several cells 2 wide.
        if (!record.firstSeen(*stamp)) return 0;
        // Counted before the insert, since afterwards even the first report would look like a
        // repeat.
        if (f->mItems.count(item)) ++f->mRepeats;
        if (meets(*f->mpShape, record.mBox)) f->mItems.insert(item);
        return 0;
    }
};

TEST(GridBruteForceTest, EveryFormOfGridFindsWhatTheLoopFinds) {
    Items items = randomItems(2024, 400);
    const VxVector4 lo{0, 0, 0, 0}, hi{kSize, 9, kSize, 0};
    cGridCollision wide, narrow, pushed;
    ASSERT_TRUE(readGrid(wide, rCollisionWriter::writeGrid(lo, hi, kCells, kCells, items.mMin, items.mMax), 400));
    ASSERT_TRUE(readGrid(
        narrow, rCollisionWriter::writeGrid(lo, hi, kCells, kCells, items.mMin, items.mMax, cGridCollision::ITEMS_16),
        400));
    EXPECT_EQ(narrow.getItemKind(), cGridCollision::ITEMS_16);
    EXPECT_EQ(narrow.getItemTotal(), wide.getItemTotal());
    // Each item takes 2 bytes instead of 4 and nothing else differs, so the narrow form is smaller
    // by 2 bytes per listed item.
    EXPECT_EQ(narrow.getPackedBytes() + 2 * narrow.getItemTotal(), wide.getPackedBytes());
    // The unpacked grid takes the packed one's cells item by item.
    pushed.build({lo, hi}, kCells, kCells, cGridCollision::ITEMS_16);
    for (u32 x = 0; x < kCells; ++x)
        for (u32 z = 0; z < kCells; ++z) {
            const cGridCollision::PackedCell* cell = narrow.getPackedCell(x, z);
            ASSERT_NE(cell, nullptr);
            for (u32 i = 0; i < cell->mCount; ++i) {
                EXPECT_EQ(narrow.getCellItem(*cell, i), wide.getCellItem(*wide.getPackedCell(x, z), i));
                ASSERT_TRUE(pushed.pushItem16(x, z, static_cast<u16>(narrow.getCellItem(*cell, i))));
            }
        }
    EXPECT_EQ(pushed.getItemTotal(), wide.getItemTotal());
    // The two packed forms again, their arrays in a block of an owner's.
    cGridCollision placedWide, placedNarrow;
    // Room for two grids in one block: both reads share it, and the second goes on at the offset
    // the first has left.
    const u64 room = 2 * cGridCollision::externalBytes(u64{kCells} * kCells, wide.getItemTotal());
    std::vector<u64> storage(room / 8);
    cGridCollision::ExternalBlock block{reinterpret_cast<u8*>(storage.data()), 0, storage.size() * 8};
    ASSERT_TRUE(
        readGrid(placedWide, rCollisionWriter::writeGrid(lo, hi, kCells, kCells, items.mMin, items.mMax), 400, &block));
    ASSERT_TRUE(
        readGrid(placedNarrow,
                 rCollisionWriter::writeGrid(lo, hi, kCells, kCells, items.mMin, items.mMax, cGridCollision::ITEMS_16),
                 400, &block));
    EXPECT_TRUE(placedWide.isExternal());
    EXPECT_TRUE(placedNarrow.isExternal());

    // Each grid's owner keeps its own item records and their stamps.
    constexpr u32 kGrids = 5;
    const cGridCollision* grids[kGrids] = {&wide, &narrow, &pushed, &placedWide, &placedNarrow};
    std::vector<cGridCollision::GridItem> records[kGrids] = {items.mRecords, items.mRecords, items.mRecords,
                                                             items.mRecords, items.mRecords};
    std::mt19937 rng(555);
    // The ranges reach 3 units past the grid across and 1 past it up and down, so queries can also
    // start, end or lie wholly outside.
    std::uniform_real_distribution<float> across(-3.0f, kSize + 3.0f), up(-1.0f, 10.0f), extent(0.1f, 6.0f);
    u32 nonEmpty = 0;
    for (int i = 0; i < 1000; ++i) {
        VxGeomAABB box;
        VxGeomRayY ray;
        VxGeomLineSegment segment({across(rng), up(rng), across(rng), 0}, {across(rng), up(rng), across(rng), 0});
        const VxVector4 at{across(rng), up(rng), across(rng), 0};
        box.mAABB = {at, {at.x + extent(rng), at.y + extent(rng), at.z + extent(rng), 0}};
        ray.mRayY.from = {at.x, at.y, at.z, -1};
        const VxGeometry* shapes[3] = {&box, &ray, &segment};
        // All three shapes are drawn in every round, whichever is used, so the random sequence
        // does not depend on the kind; i = 0 takes the box, 1 the ray, 2 the segment.
        const VxGeometry* shape = shapes[i % 3];
        std::set<s32> expect;
        for (u32 k = 0; k < 400; ++k)
            if (meets(*shape, items.mRecords[k].mBox)) expect.insert(static_cast<s32>(k));
        if (!expect.empty()) ++nonEmpty;
        for (u32 g = 0; g < kGrids; ++g) {
            const cGridCollision* grid = grids[g];
            // A new Found starts with an empty set for each query, while the stamps in records[g]
            // carry over from the earlier queries.
            Found found{&records[g], shape, {}};
            grid->queryObjects(shape, &found, &Found::item, nullptr, 0);
            EXPECT_EQ(found.mItems, expect) << "query " << i << " kind " << int(grid->getItemKind()) << " packed "
                                            << grid->isPacked() << " in a block " << grid->isExternal();
            EXPECT_EQ(found.mRepeats, 0u);
            EXPECT_EQ(grid->getDepth(0), 0);
        }
    }
    // Without this the comparison could pass on empty sets alone; more than 600 of the 1000
    // queries have to find something.
    EXPECT_GT(nonEmpty, 600u);
}

TEST(GridBruteForceTest, CellListsRefuseWhatTheirGridCannotHold) {
    cGridCollision narrow, wide, none;
    narrow.build({{0, 0, 0, 0}, {2, 1, 2, 0}}, 2, 2, cGridCollision::ITEMS_16);
    wide.build({{0, 0, 0, 0}, {2, 1, 2, 0}}, 2, 2, cGridCollision::ITEMS_32);
    none.build({{0, 0, 0, 0}, {2, 1, 2, 0}}, 2, 2, cGridCollision::ITEMS_NONE);
    EXPECT_TRUE(narrow.pushItem16(1, 1, 7));
    EXPECT_FALSE(narrow.pushItem32(1, 1, 7));  // the other width
    EXPECT_FALSE(narrow.pushItem16(2, 0, 7));  // outside
    EXPECT_TRUE(wide.pushItem32(0, 1, 70000));
    EXPECT_FALSE(wide.pushItem16(0, 1, 7));
    EXPECT_FALSE(none.pushItem32(0, 0, 1));
    EXPECT_EQ(narrow.getPackedCell(1, 1), nullptr);  // unpacked grids have no packed cells
    const u32* items = nullptr;
    u32 count = 0;
    // The point lies in cell (0, 1), which holds an item, so the refusal is due to the unpacked
    // form and not to an empty cell.
    EXPECT_FALSE(wide.getPointCellItems({0.5f, 0, 1.5f, 0}, items, count));

    // Lists grow two entries at a time and stop at 65535 items.
    cGridCollision::CellList list;
    EXPECT_TRUE(list.push(1));
    EXPECT_EQ(list.getCapacity(), 2);
    EXPECT_TRUE(list.push(2));
    EXPECT_TRUE(list.push(3));
    EXPECT_EQ(list.getCapacity(), 4);
    // Three items are in already, so starting at 3 brings the count to exactly kMaxCount; the next
    // push is refused and leaves the count alone.
    for (u32 i = 3; i < cGridCollision::CellList::kMaxCount; ++i) ASSERT_TRUE(list.push(i));
    EXPECT_FALSE(list.push(0));
    EXPECT_EQ(list.getCount(), 0xFFFF);

    // A written unpacked grid reads back cell for cell.
    std::vector<u8> bytes;
    wide.write(bytes);
    cGridCollision back;
    ASSERT_TRUE(readGrid(back, bytes, 70001));
    std::vector<u8> again;
    back.write(again);
    EXPECT_EQ(again, bytes);
    EXPECT_FALSE(readGrid(back, bytes, 70000));  // the item lies past its owner's count
}

TEST(GridBruteForceTest, APointFindsTheItemsOfItsPackedCell) {
    Items items = randomItems(9, 60);
    const VxVector4 lo{0, 0, 0, 0}, hi{kSize, 9, kSize, 0};
    cGridCollision grid, narrow;
    ASSERT_TRUE(readGrid(grid, rCollisionWriter::writeGrid(lo, hi, kCells, kCells, items.mMin, items.mMax), 60));
    ASSERT_TRUE(readGrid(
        narrow, rCollisionWriter::writeGrid(lo, hi, kCells, kCells, items.mMin, items.mMax, cGridCollision::ITEMS_16),
        60));
    // With cells 2 wide, 5.1 / 2 = 2.55 gives column 2 and 23.9 / 2 = 11.95 gives row 11, the
    // last; 24 / 2 = 12 is already outside.
    const struct {
        VxVector4 point;
        bool found;
        u32 x, z;
    } cases[] = {
        {{0, 0, 0, 0}, true, 0, 0},      {{5.1f, 3, 23.9f, 0}, true, 2, 11},
        {{kSize, 0, 3, 0}, false, 0, 0},  // the maximum X falls in column nx
        {{-0.1f, 0, 3, 0}, false, 0, 0}, {{3, 0, 24.5f, 0}, false, 0, 0},
    };
    for (const auto& c : cases) {
        const u32* list = nullptr;
        u32 count = 0;
        EXPECT_EQ(grid.getPointCellItems(c.point, list, count), c.found) << c.point.x;
        const u32* none = nullptr;
        EXPECT_FALSE(narrow.getPointCellItems(c.point, none, count));  // 16-bit items cannot be handed out
        if (!c.found) continue;
        grid.getPointCellItems(c.point, list, count);
        const cGridCollision::PackedCell* cell = grid.getPackedCell(c.x, c.z);
        ASSERT_NE(cell, nullptr);
        ASSERT_EQ(count, cell->mCount);
        for (u32 i = 0; i < count; ++i) EXPECT_EQ(list[i], grid.getCellItem(*cell, i));
    }
}

}  // namespace grid_brute_force_test
