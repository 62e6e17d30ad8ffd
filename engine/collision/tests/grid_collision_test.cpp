// The X-Z grid: which cells each query shape visits, stamps that let
// multi-cell items report once, and meshes indexed by grids.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "engine/base/VxBytes.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/cGridCollision.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/core/VxStreamReader.h"
#include "testing/CollisionMeshSupport.h"

namespace grid_collision_test {

using namespace collision_test;

namespace {

using Cell = std::pair<int, int>;

// A 4 x 4 grid over x, z in [0, 4], y in [0, 1]: the item of cell (x, z) is
// x + 4 z, so the items name the visited cells.
struct CellGrid {
    cGridCollision mGrid;
    CellGrid() {
        mGrid.build({{0, 0, 0, 0}, {4, 1, 4, 0}}, 4, 4, cGridCollision::ITEMS_32);
        // Cell (2, 3) gets item 2 + 4 * 3 = 14, and record turns it back: 14 % 4 = 2, 14 / 4 = 3.
        for (u32 x = 0; x < 4; ++x)
            for (u32 z = 0; z < 4; ++z) mGrid.pushItem32(x, z, x + 4 * z);
    }
    std::set<Cell> visit(const VxGeometry& shape) {
        std::set<Cell> cells;
        mGrid.queryObjects(&shape, &cells, &record, nullptr);
        return cells;
    }
    // Gets the set through the owner pointer, as a static function has no object. The 1 it returns
    // does not end the walk: the cases below expect several cells from one query.
    static int record(void* owner, void*, s32 item, const cGridCollision::QueryStamp*) {
        static_cast<std::set<Cell>*>(owner)->insert({item % 4, item / 4});
        return 1;
    }
};

VxGeomAABB box(float x0, float y0, float z0, float x1, float y1, float z1) {
    VxGeomAABB b;
    b.mAABB = {{x0, y0, z0, 0}, {x1, y1, z1, 0}};
    return b;
}

VxGeomRayY rayY(float x, float y, float z, float dir) {
    VxGeomRayY r;
    r.mRayY.from = {x, y, z, dir};
    return r;
}

}  // namespace

TEST(GridCollisionTest, ShapesVisitTheCellsTheyTouch) {
    CellGrid g;
    // Touching counts: the first box just meets the grid's top at y = 1 and still visits. Parts
    // beyond the border are cut off, so x from -3 to 0.5 leaves column 0, and 3.5 to 9 leaves
    // column 3.
    const VxGeomAABB onTopFace = box(0.5f, 1, 0.5f, 0.6f, 2, 0.6f), below = box(0.5f, -2, 0.5f, 0.6f, -0.1f, 0.6f),
                     leftOfOrigin = box(-3, 0, 1.5f, 0.5f, 1, 1.5f), beyondLast = box(3.5f, 0, 0.2f, 9, 1, 0.2f);
    const VxGeomRayY onMaxX = rayY(4, 5, 1.5f, -1), inside = rayY(2.5f, 5, 3.5f, -1);
    // The crossing rises one row for each three columns: z = 1 is passed at x = 0.5 and z = 2 at x
    // = 3.5, so columns 0 and 3 each take two rows. besideInOneRow never enters the grid, yet the
    // walk visits the border cell (0, 2).
    const VxGeomLineSegment oneColumn({1.5f, 0.5f, 0.2f, 0}, {1.5f, 0.5f, 2.7f, 0}),
        outsideDiagonal({-5, 0.5f, -1, 0}, {-1, 0.5f, -5, 0}), besideInOneRow({-3, 0.5f, 2.5f, 0}, {-1, 0.5f, 2.5f, 0}),
        diagonal({0.5f, 0.5f, 0.5f, 0}, {3.5f, 0.5f, 3.5f, 0}), crossing({-1, 0.5f, 0.5f, 0}, {5, 0.5f, 2.5f, 0});
    const struct {
        const char* what;
        const VxGeometry* shape;
        std::set<Cell> cells;
    } cases[] = {
        {"box on the top face", &onTopFace, {{0, 0}}},
        {"box below the grid", &below, {}},
        {"box left of the origin", &leftOfOrigin, {{0, 1}}},
        {"box past the last column", &beyondLast, {{3, 0}}},
        {"vertical ray on the maximum x", &onMaxX, {}},
        {"vertical ray inside", &inside, {{2, 3}}},
        {"segment in one column", &oneColumn, {{1, 0}, {1, 1}, {1, 2}}},
        {"diagonal that never enters", &outsideDiagonal, {}},
        {"row beside the grid, clamped onto it", &besideInOneRow, {{0, 2}}},
        {"diagonal through the grid", &diagonal, {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}}},
        {"shallow crossing", &crossing, {{0, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {3, 2}}},
    };
    for (const auto& c : cases) {
        const std::set<Cell> got = g.visit(*c.shape);
        // The diagonal may also take either cell beside each corner it passes.
        if (std::string(c.what).find("diagonal through") != std::string::npos) {
            // The line runs exactly through the corners (1, 1), (2, 2) and (3, 3), where either
            // neighbour may be taken. So just the four cells on the diagonal are required, and
            // others may lie at most one step off it.
            for (const Cell& cell : c.cells)
                if (cell.first == cell.second) {
                    EXPECT_TRUE(got.count(cell)) << c.what;
                }
            for (const Cell& cell : got) EXPECT_LE(std::abs(cell.first - cell.second), 1) << c.what;
            continue;
        }
        EXPECT_EQ(got, c.cells) << c.what;
    }
}

TEST(GridCollisionTest, NestedQueriesTakeTheirOwnStampsAndTheDepthReturnsToZero) {
    CellGrid g;
    struct Probe {
        CellGrid* mpGrid;
        std::vector<cGridCollision::QueryStamp> mStamps;
        static int outer(void* owner, void*, s32, const cGridCollision::QueryStamp* s) {
            auto* p = static_cast<Probe*>(owner);
            p->mStamps.push_back(*s);
            // Only the first report starts a nested query; it runs on the same grid and slot while
            // the outer one is still open.
            if (p->mStamps.size() == 1) {
                const VxGeomAABB b = box(3.5f, 0, 3.5f, 3.6f, 1, 3.6f);
                p->mpGrid->mGrid.queryObjects(&b, p, &inner, nullptr, 5);
            }
            return 0;
        }
        static int inner(void* owner, void*, s32, const cGridCollision::QueryStamp* s) {
            static_cast<Probe*>(owner)->mStamps.push_back(*s);
            return 0;
        }
    } probe{&g, {}};
    // This box lies in cell (0, 0) alone and the nested one in cell (3, 3) alone, so each query
    // reports one item and two stamps are stored.
    const VxGeomAABB b = box(0.5f, 0, 0.5f, 0.6f, 1, 0.6f);
    g.mGrid.queryObjects(&b, &probe, &Probe::outer, nullptr, 5);
    ASSERT_EQ(probe.mStamps.size(), 2u);
    EXPECT_EQ(probe.mStamps[0].mDepth, 0);
    EXPECT_EQ(probe.mStamps[1].mDepth, 1);
    EXPECT_EQ(probe.mStamps[1].mSlot, 5);
    EXPECT_EQ(g.mGrid.getDepth(5), 0);
    // Back at depth 0 the stamp is just one higher than the first: the nested query counted at its
    // own depth and used up no number of the outer one.
    g.mGrid.queryObjects(&b, &probe, &Probe::inner, nullptr, 5);
    EXPECT_EQ(probe.mStamps[2].mStamp, probe.mStamps[0].mStamp + 1);
}

TEST(GridCollisionTest, AGridWithoutItemsReportsEachTouchedCellOnce) {
    const std::vector<u8> block = rCollisionWriter::writeGrid({0, 0, 0, 0}, {2, 1, 2, 0}, 2, 2, {}, {});
    std::vector<u8> none = block;
    // Byte 44 of the block holds the item kind. The resize leaves the 46 header bytes, four cells
    // of 8 bytes and 4 bytes more, 82 in all, with no item behind them.
    none[44] = cGridCollision::ITEMS_NONE;
    none.resize(46 + 4 * 8 + 4);
    VxMemoryStream stream(none.data(), static_cast<u32>(none.size()), VxMemoryStream::FLAG_READ);
    VxStreamReader reader(&stream, 4096);
    cGridCollision grid;
    ASSERT_TRUE(grid.read(reader, 0));
    int calls = 0;
    const VxGeomAABB all = box(-1, 0, -1, 3, 1, 3);
    grid.queryObjects(
        &all, &calls,
        [](void* owner, void*, s32 item, const cGridCollision::QueryStamp*) {
            EXPECT_EQ(item, -1);
            ++*static_cast<int*>(owner);
            return 0;
        },
        nullptr);
    EXPECT_EQ(calls, 4);
}

TEST(GridCollisionTest, DamagedGridBlocksAreRefused) {
    // The box from 0 to 1.5 lies in all four cells, so item 0 is listed four times, as entries 0
    // to 3.
    const std::vector<u8> good =
        rCollisionWriter::writeGrid({0, 0, 0, 0}, {2, 1, 2, 0}, 2, 2, {{0, 0, 0, 0}}, {{1.5f, 1, 1.5f, 0}});
    auto reads = [](std::vector<u8> b, u32 limit) {
        VxMemoryStream stream(b.data(), static_cast<u32>(b.size()), VxMemoryStream::FLAG_READ);
        VxStreamReader reader(&stream, 4096);
        cGridCollision grid;
        return grid.read(reader, limit);
    };
    EXPECT_TRUE(reads(good, 1));
    EXPECT_FALSE(reads(good, 0));  // an item past its owner's count
    std::vector<u8> b = good;
    b[4] ^= 1;
    EXPECT_FALSE(reads(b, 1));
    b = good;
    b[44] = 3;  // no such item kind
    EXPECT_FALSE(reads(b, 1));
    b = good;
    // The first cell starts at byte 46 and its entry index at byte 50; 4 is one past the last
    // entry, 3.
    writeLE32(b.data() + 46 + 4, 4);  // cell 0's entry lies past the four items
    EXPECT_FALSE(reads(b, 1));
    b = good;
    b.resize(b.size() - 2);
    EXPECT_FALSE(reads(b, 1));
}

// A packed grid read with an owner's block: the cell table and then the
// items at the block's offset, each run a multiple of 16 bytes; a block
// without room for either refuses the read, the grid empty and the offset
// where it was; the grid never frees the block, and writes the bytes it
// read. List-form cells leave the block alone.
TEST(GridCollisionTest, PackedCellsGoIntoAnOwnersBlock) {
    // 3 x 1 cells; the box lies in the first two: 2 items.
    const std::vector<u8> bytes =
        rCollisionWriter::writeGrid({0, 0, 0, 0}, {3, 1, 1, 0}, 3, 1, {{0.5f, 0, 0, 0}}, {{1.5f, 1, 1, 0}});
    auto readInto = [&](cGridCollision& grid, std::vector<u8> b, cGridCollision::ExternalBlock& block) {
        VxMemoryStream stream(b.data(), static_cast<u32>(b.size()), VxMemoryStream::FLAG_READ);
        VxStreamReader reader(&stream, 4096);
        return grid.read(reader, 1, &block);
    };
    alignas(16) u8 storage[160] = {};
    // 3 cells of 8 bytes are 24, rounded up to 32; 2 items of 4 bytes are 8, rounded up to 16.
    EXPECT_EQ(cGridCollision::externalBytes(3, 2), 32u + 16u);
    // size counts from the block's start, not from offset, so {16, 64} fits to the byte and {16,
    // 63} misses the last one. With {160, 16} an unsigned size - offset would wrap to a huge
    // number, so that pair tests the offset by itself.
    const struct {
        size_t offset, size;
        bool fits;
    } cases[] = {
        {16, 160, true},           {16, 16 + 32 + 16, true},  // 24 bytes of cells, 8 of items
        {16, 16 + 32 + 15, false}, {16, 16 + 31, false},     {0, 0, false},
        {160, 16, false},  // an offset past the block
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        cGridCollision::ExternalBlock block{storage, c.offset, c.size};
        cGridCollision grid;
        ASSERT_EQ(readInto(grid, bytes, block), c.fits);
        if (!c.fits) {
            // Even where the cells alone would have fitted, as with {16, 63}, the offset must not
            // have moved.
            EXPECT_EQ(block.mOffset, c.offset);
            EXPECT_EQ(grid.getColumns(), 0u);
            EXPECT_EQ(grid.getItemTotal(), 0u);
            continue;
        }
        EXPECT_EQ(block.mOffset, c.offset + 32 + 16);
        EXPECT_TRUE(grid.isExternal());
        EXPECT_EQ(static_cast<const void*>(grid.getPackedCell(0, 0)), storage + c.offset);
        EXPECT_EQ(grid.getPackedCell(2, 0)->mCount, 0u);
        const u32* items = nullptr;
        u32 count = 0;
        // x = 1.5 is in cell (1, 0), whose only item is the second of the run, so its address is 4
        // bytes past the start of the items.
        ASSERT_TRUE(grid.getPointCellItems({1.5f, 0.5f, 0.5f, 0}, items, count));
        EXPECT_EQ(static_cast<const void*>(items), storage + c.offset + 32 + 4);
        EXPECT_EQ(count, 1u);
        std::vector<u8> back;
        grid.write(back);
        EXPECT_EQ(back, bytes);
        grid.release();  // the block is the owner's: nothing freed
        EXPECT_FALSE(grid.isExternal());
    }
    // A grid in list form keeps its cells in its own memory.
    std::vector<u8> lists = bytes;
    // What stays is the 46-byte header; byte 45 set to 0 marks the list form, where an empty cell
    // is just a 4-byte count of 0.
    lists.resize(46);
    lists[45] = 0;
    lists.insert(lists.end(), 3 * 4, 0);  // three empty cells
    cGridCollision::ExternalBlock block{storage, 0, sizeof storage};
    cGridCollision grid;
    ASSERT_TRUE(readInto(grid, lists, block));
    EXPECT_EQ(block.mOffset, 0u);
    EXPECT_FALSE(grid.isExternal());
}

TEST(GridCollisionTest, AnUnpackedBlockPlacesItsCellsColumnByColumn) {
    // 2 x 2 cells over [0, 2]²; in the file, column 0 (rows 0, 1), then column 1.
    std::vector<u8> b = rCollisionWriter::writeGrid({0, 0, 0, 0}, {2, 1, 2, 0}, 2, 2, {}, {});
    b.resize(46);
    b[44] = cGridCollision::ITEMS_16;
    b[45] = 0;  // unpacked
    const u16 items[4] = {10, 11, 12, 13};  // cells (0,0), (0,1), (1,0), (1,1)
    // Each cell is a 4-byte count of 1 and then one 2-byte item.
    for (u16 item : items) {
        b.insert(b.end(), {1, 0, 0, 0});
        b.insert(b.end(), {static_cast<u8>(item), 0});
    }
    VxMemoryStream stream(b.data(), static_cast<u32>(b.size()), VxMemoryStream::FLAG_READ);
    VxStreamReader reader(&stream, 4096);
    cGridCollision grid;
    ASSERT_TRUE(grid.read(reader, 14));
    EXPECT_FALSE(grid.isPacked());
    // Cell (0, 1) is second in the file and (1, 0) third, so the rays find 11 and then 12. Read
    // row by row, the two would be swapped.
    const VxGeomRayY at01 = rayY(0.5f, 2, 1.5f, -1), at10 = rayY(1.5f, 2, 0.5f, -1);
    std::vector<s32> found;
    auto collectItem = [](void* owner, void*, s32 item, const cGridCollision::QueryStamp*) {
        static_cast<std::vector<s32>*>(owner)->push_back(item);
        return 0;
    };
    grid.queryObjects(&at01, &found, collectItem, nullptr);
    grid.queryObjects(&at10, &found, collectItem, nullptr);
    EXPECT_EQ(found, (std::vector<s32>{11, 12}));
    // The same block claiming more cells than it holds is refused.
    writeLE16(b.data() + 40, 300);
    VxMemoryStream again(b.data(), static_cast<u32>(b.size()), VxMemoryStream::FLAG_READ);
    VxStreamReader reader2(&again, 4096);
    EXPECT_FALSE(grid.read(reader2, 14));
}

TEST(GridCollisionTest, GridIndexedMeshesAnswerLikeTreeIndexedOnes) {
    std::vector<rCollisionWriter::Part> parts;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            parts.push_back(floorPart(static_cast<float>(i * 2), 0, static_cast<float>(j * 2), 1));
    rCollision grid, tree;
    ASSERT_TRUE(loadMesh(grid, rCollisionWriter::write(parts, rCollisionWriter::kGrid, 2011120600, 3)));
    ASSERT_TRUE(loadMesh(tree, rCollisionWriter::write(parts, 1)));
    ASSERT_NE(grid.getTopGrid(), nullptr);
    auto found = [](const rCollision& mesh, const VxGeometry& shape) {
        std::vector<u32> parts;
        // Lambdas without captures cannot see mesh, shape or parts, so Ctx carries them through
        // both levels of the query.
        struct Ctx {
            const rCollision* mpMesh;
            const VxGeometry* mpShape;
            std::vector<u32>* mpOut;
        } ctx{&mesh, &shape, &parts};
        mesh.queryParts(
            &shape, &ctx,
            [](void* c, const void*, u32 part, void*) {
                auto* x = static_cast<Ctx*>(c);
                x->mpMesh->queryPart(
                    part, x->mpShape, x,
                    [](void* c2, const void*, u32 prim, void*) {
                        static_cast<Ctx*>(c2)->mpOut->push_back(prim);
                        return 0;
                    },
                    nullptr);
                // Parts are listed as 1000 + part to tell them from primitive numbers: part 4
                // becomes 1004.
                x->mpOut->push_back(1000 + part);
                return 0;
            },
            nullptr);
        // Grid and tree may visit in different orders, so the lists are sorted; repeats stay in
        // and would show as a difference.
        std::sort(parts.begin(), parts.end());
        return parts;
    };
    const VxGeomLineSegment seg({-1, 0.5f, 0.3f, 0}, {5, -0.5f, 3.9f, 0});
    const VxGeomAABB wide = box(-0.5f, -1, -0.5f, 2.5f, 1, 0.5f);
    const VxGeomRayY ray = rayY(2.2f, 3, 4.1f, -1);
    for (const VxGeometry* s : {static_cast<const VxGeometry*>(&seg), static_cast<const VxGeometry*>(&wide),
                                static_cast<const VxGeometry*>(&ray)}) {
        const std::vector<u32> g = found(grid, *s), t = found(tree, *s);
        // Two empty answers would be equal too, so the shape must find something.
        EXPECT_FALSE(g.empty());
        EXPECT_EQ(g, t) << s->mType;
    }
    // A grid part whose primitive count is 0 gets a grid and no items; the
    // grid parts' counts must add up to the primitive count.
    std::vector<u8> bytes = rCollisionWriter::write(parts, rCollisionWriter::kGrid, 2011120600, 3);
    // The word at byte 20 now claims one primitive more than the parts add up to. The mesh already
    // holds its nine parts, so a part count of 0 also shows that the refused load drops them.
    writeLE32(bytes.data() + 20, readLE32(bytes.data() + 20) + 1);
    EXPECT_FALSE(loadMesh(grid, bytes));
    EXPECT_EQ(grid.getPartCount(), 0u);
}

TEST(GridCollisionTest, ASegmentQueryFindsAGridMeshThroughTheSystem) {
    rCollision* mesh = makeMesh({floorPart(0, 0, 0, 2), floorPart(0, 1, 0, 1)}, rCollisionWriter::kGrid);
    ASSERT_NE(mesh, nullptr);
    {
        // The system goes out of scope before the mesh is released, so it does not outlive the
        // mesh registered with it.
        sCollision::System sys;
        sys.registerSbc(mesh, -1, 0, false, 0);
        // Both segments run straight down. At (0.5, 0.5) the smaller floor at y = 1 is met before
        // the one at y = 0; (1.5, 1.5) lies beside the smaller one, so the lower floor answers.
        const VxVector4 seg[2] = {{0.5f, 5, 0.5f, 1}, {0.5f, -5, 0.5f, 1}},
                        off[2] = {{1.5f, 5, 1.5f, 1}, {1.5f, -5, 1.5f, 1}};
        sCollision::TriangleInfo hit;
        EXPECT_EQ(sys.checkLineSegment(seg, 0, &hit, sCollision::Param()), 1);
        EXPECT_NEAR(hit.mHitPos.y, 1, 1e-6f);
        EXPECT_EQ(sys.checkLineSegment(off, 0, &hit, sCollision::Param()), 1);
        EXPECT_NEAR(hit.mHitPos.y, 0, 1e-6f);
        sys.reset();
    }
    mesh->release();
}

}  // namespace grid_collision_test
