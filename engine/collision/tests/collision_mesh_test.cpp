// Collision mesh files: what loads, what is refused whole, and the part and
// primitive queries over the stored trees.

#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <set>

#include "engine/base/VxBytes.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/cDynamicBVHCollision.h"
#include "engine/core/VxStreamReader.h"
#include "testing/CollisionMeshSupport.h"

namespace collision_mesh_test {

using namespace collision_test;

namespace {

// The context must be a std::vector<u32>. Returning 0 keeps a query running and leaves its
// combined result at 0, so callers of this visitor learn about hits from the vector alone.
int collect(void* context, const void*, u32 item, void*) {
    static_cast<std::vector<u32>*>(context)->push_back(item);
    return 0;
}

// A grid of n x n unit floor tiles, one part per tile.
std::vector<rCollisionWriter::Part> tiles(int n) {
    // Tile (i, j) becomes part i * n + j. The attribute value depends on i, so a 3 x 3 grid uses
    // three different ones.
    std::vector<rCollisionWriter::Part> parts;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            parts.push_back(floorPart(static_cast<float>(i * 2), 0, static_cast<float>(j * 2), 1.0f, 1u << (i % 4)));
    return parts;
}

std::vector<u32> partsUnder(const rCollision& mesh, float x, float z) {
    // A vertical segment through the floor at y = 0. The result is sorted because the order of
    // visits depends on how the tree is laid out.
    VxGeomLineSegment seg({x, 5, z, 0}, {x, -5, z, 0});
    std::vector<u32> found;
    mesh.queryParts(&seg, &found, &collect, nullptr);
    std::sort(found.begin(), found.end());
    return found;
}

// Offset of the first part tree block of a file made by the writer.
size_t firstTree(size_t parts) { return rCollision::kHeaderSize + 4 + parts * rCollision::kPartSize; }

// Bytes of the tree block at the offset.
size_t treeSize(const std::vector<u8>& b, size_t at) {
    // The node count is read from offset 48 of the block. The size assumes two-child nodes, so
    // this holds for trees written with kind 2 and not for the four-wide nodes of kind 1.
    return cBVHCollision::kHeaderSize + readLE32(b.data() + at + 48) * cBVHCollision::kDualNodeSize;
}

}  // namespace

TEST(CollisionMeshTest, WrittenMeshesLoadWithTheirTablesInBothNodeForms) {
    for (u32 kind : {1u, 2u}) {
        rCollision mesh;
        ASSERT_TRUE(loadMesh(mesh, rCollisionWriter::write(tiles(3), kind))) << kind;
        // Each tile brings four vertices and two triangles: 9 tiles make 36 and 18. The three
        // attributes are the distinct values that tiles(3) hands out, not one per tile.
        EXPECT_EQ(mesh.getPartCount(), 9u);
        EXPECT_EQ(mesh.getTriangleCount(), 18u);
        EXPECT_EQ(mesh.getVertexCount(), 36u);
        EXPECT_EQ(mesh.getAttributeCount(), 3u);
        EXPECT_EQ(mesh.getPart(4)->mpTree->getKind(), kind);
        ASSERT_NE(mesh.getTopTree(), nullptr);
        // Every tile is found by a segment through its centre, and only it.
        for (u32 t = 0; t < 9; ++t) {
            // Undoes the numbering of tiles(): part 5 is i = 1, j = 2 and so lies at x = 2, z = 4.
            // The offsets of 0.5 and 0.25 added below keep the segment away from the borders
            // between tiles, where a neighbour could be reported too.
            const float x = static_cast<float>((t / 3) * 2), z = static_cast<float>((t % 3) * 2);
            EXPECT_EQ(partsUnder(mesh, x + 0.5f, z + 0.25f), std::vector<u32>{t}) << kind << " tile " << t;
        }
        EXPECT_TRUE(partsUnder(mesh, 20, 20).empty());
    }
}

TEST(CollisionMeshTest, VersionsOfTheOneDayLoadAndOthersAreRefused) {
    // The last two digits of the version are free: 00 and 99 both load, while the numbers just
    // below and just above that hundred are refused.
    const struct {
        u32 version;
        bool loads;
    } cases[] = {{2011120600, true}, {2011120699, true}, {2011120700, false}, {2011120599, false}, {0, false}};
    for (const auto& c : cases) {
        rCollision mesh;
        EXPECT_EQ(loadMesh(mesh, rCollisionWriter::write({floorPart(0, 0, 0, 1)}, 2, c.version)), c.loads) << c.version;
        EXPECT_EQ(mesh.getPartCount(), c.loads ? 1u : 0u);
    }
}

TEST(CollisionMeshTest, DamagedFilesAreRefusedWholeAndLeaveTheMeshEmpty) {
    const std::vector<u8> good = rCollisionWriter::write(tiles(2), 2);
    // A 2 written into either of these header fields is refused, although trees of kind 2 load.
    // The header fields therefore use a numbering of their own, and the kind passed to the writer
    // must not be confused with it.
    const u32 partKindOffset = 12, topKindOffset = 8;
    const size_t tree = firstTree(4);
    // In a two-child node the child links follow 64 bytes of boxes as 16-bit numbers, and the flag
    // byte comes 4 bytes after the first link.
    const size_t firstNodeChild = tree + cBVHCollision::kHeaderSize + 64;
    const size_t firstNodeFlags = firstNodeChild + 4;
    struct Case {
        const char* what;
        std::function<void(std::vector<u8>&)> damage;
    };
    // The reserve word sits directly after the header and the part table follows it, so the
    // offsets built on 84 address fields of part 0. They have to be adjusted if the header or the
    // part layout changes.
    const Case cases[] = {
        {"magic", [](std::vector<u8>& b) { b[1] = 'X'; }},
        {"grid parts", [&](std::vector<u8>& b) { writeLE32(b.data() + partKindOffset, 2); }},
        {"grid top", [&](std::vector<u8>& b) { writeLE32(b.data() + topKindOffset, 2); }},
        {"tree version", [&](std::vector<u8>& b) { b[tree + 4] ^= 1; }},
        {"reserve too small", [](std::vector<u8>& b) { writeLE32(b.data() + rCollision::kHeaderSize, 16); }},
        {"leaf past the part's primitives",
         [&](std::vector<u8>& b) {
             // 4 | 8 marks both children as leaves, so the link is taken as a primitive number. A
             // part of tiles(2) has two primitives, which makes 7 out of range.
             b[firstNodeFlags] = 4 | 8;
             writeLE16(b.data() + firstNodeChild, 7);
         }},
        {"inner child pointing back at the root",
         [&](std::vector<u8>& b) {
             // 1 | 8 makes the first child an inner node and the second a leaf. A link to node 0
             // would send a walk back to the root again and again, so the loader has to refuse it.
             b[firstNodeFlags] = 1 | 8;
             writeLE16(b.data() + firstNodeChild, 0);
         }},
        {"inner child past the nodes",
         [&](std::vector<u8>& b) {
             b[firstNodeFlags] = 1 | 8;
             writeLE16(b.data() + firstNodeChild, 9);
         }},
        {"triangle count beyond the file", [](std::vector<u8>& b) { writeLE32(b.data() + 24, 100000); }},
        {"part's first vertex past the table", [](std::vector<u8>& b) { writeLE32(b.data() + 84 + 60, 1000); }},
        {"part's primitives past the table", [](std::vector<u8>& b) { writeLE32(b.data() + 84 + 44, 7); }},
        {"cut short", [](std::vector<u8>& b) { b.resize(b.size() - 1); }},
    };
    for (const Case& c : cases) {
        std::vector<u8> bytes = good;
        c.damage(bytes);
        rCollision mesh;
        // The mesh is filled with good data first. The empty tables checked below then prove that
        // a refused load also drops the earlier contents and leaves no mixture of old and new.
        ASSERT_TRUE(loadMesh(mesh, good));
        EXPECT_FALSE(loadMesh(mesh, bytes)) << c.what;
        EXPECT_EQ(mesh.getPartCount(), 0u) << c.what;
        EXPECT_EQ(mesh.getTriangleCount(), 0u) << c.what;
        EXPECT_EQ(mesh.getTopTree(), nullptr) << c.what;
    }
    // Every shorter prefix of the file is refused.
    for (size_t n = 0; n < good.size(); n += 7) {
        // Length 0, the empty file, is the first one tried; the step of 7 takes cuts at many
        // different places inside the tables without loading for each byte.
        rCollision mesh;
        EXPECT_FALSE(loadMesh(mesh, std::vector<u8>(good.begin(), good.begin() + static_cast<long>(n)))) << n;
    }
}

TEST(CollisionMeshTest, ATriangleNamingAVertexOrAttributePastItsTableIsRefused) {
    std::vector<u8> bytes = rCollisionWriter::write({floorPart(0, 0, 0, 1)}, 2);
    rCollision probe;
    // The unchanged bytes must load, otherwise the two refusals below could have another cause
    // than the patched fields.
    ASSERT_TRUE(loadMesh(probe, bytes));
    // The triangles follow the two tree blocks.
    size_t at = firstTree(1);
    // Skips the part's own tree and then the top tree, each by the size its header gives, to
    // arrive at the first triangle.
    for (int block = 0; block < 2; ++block) at += treeSize(bytes, at);
    std::vector<u8> badVertex = bytes, badAttribute = bytes;
    // The tile has vertices 0 to 3 and a single attribute 0, so 4 and 1 are the first numbers past
    // their tables. This catches a bounds check that is off by one.
    writeLE16(badVertex.data() + at + 12, 4);
    writeLE16(badAttribute.data() + at + 18, 1);
    rCollision mesh;
    EXPECT_FALSE(loadMesh(mesh, badVertex));
    EXPECT_FALSE(loadMesh(mesh, badAttribute));
}

TEST(CollisionMeshTest, LoadingAgainGivesTheSameContents) {
    const std::vector<u8> bytes = rCollisionWriter::write(tiles(2), 1);
    rCollision mesh;
    ASSERT_TRUE(loadMesh(mesh, bytes));
    const std::vector<u32> before = partsUnder(mesh, 2.2f, 0.3f);
    mesh.clearData();
    EXPECT_EQ(mesh.getPartCount(), 0u);
    // A cleared mesh can still be queried and finds nothing.
    EXPECT_TRUE(partsUnder(mesh, 2.2f, 0.3f).empty());
    ASSERT_TRUE(loadMesh(mesh, bytes));
    EXPECT_EQ(partsUnder(mesh, 2.2f, 0.3f), before);
    // The point (2.2, 0.3) is in the tile at x = 2, z = 0, so i = 1 and j = 0, which is part 1 * 2
    // + 0 = 2.
    EXPECT_EQ(before, std::vector<u32>{2});
}

TEST(CollisionMeshTest, OnePartIsFoundByItsBoxAndPartNumbersPastTheCountFindNothing) {
    std::vector<u8> bytes = rCollisionWriter::write({floorPart(0, 0, 0, 1)}, 2);
    writeLE32(bytes.data() + 8, 3);  // no top structure: its block goes
    // The blocks are stored one after another: the tree of part 0 first, then the top tree. The
    // top block has to be cut out along with the header change, or the loader would read its bytes
    // as the tables that follow.
    const size_t top = firstTree(1) + treeSize(bytes, firstTree(1));
    bytes.erase(bytes.begin() + static_cast<long>(top), bytes.begin() + static_cast<long>(top + treeSize(bytes, top)));
    rCollision mesh;
    ASSERT_TRUE(loadMesh(mesh, bytes));
    EXPECT_EQ(mesh.getTopTree(), nullptr);
    // Without a top tree the part's own box decides: 0.9 is inside it and 1.5 is past its edge.
    EXPECT_EQ(partsUnder(mesh, 0.9f, 0.9f), std::vector<u32>{0});
    EXPECT_TRUE(partsUnder(mesh, 1.5f, 0).empty());
    VxGeomLineSegment seg({0, 5, 0, 0}, {0, -5, 0, 0});
    std::vector<u32> found;
    // The mesh has one part, so part number 1 is the first invalid one. It yields 0 and no
    // callback.
    EXPECT_EQ(mesh.queryPart(1, &seg, &found, &collect, nullptr), 0);
    EXPECT_TRUE(found.empty());
    // The result is 0 although two triangles are found, because collect returns 0 for both. The
    // return value combines callback results and does not count hits.
    EXPECT_EQ(mesh.queryPart(0, &seg, &found, &collect, nullptr), 0);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<u32>{0, 1}));  // the centre lies on the shared edge
}

// ---- Stored-tree walkers ----

namespace {

// Records the visited primitives in order and gives back a result that is never zero: one of eight
// bits by primitive number, or a number of its own for mStopAt. Primitive 9 returns 1 << 1 = 2,
// and primitive 5 returns 105 when it is the stop. The default mStopAt matches none of the
// primitives used here.
struct Walk {
    std::vector<u32> mSeen;
    u32 mStopAt = ~0u;
    static int visit(void* context, const void*, u32 prim, void*) {
        auto* w = static_cast<Walk*>(context);
        w->mSeen.push_back(prim);
        return prim == w->mStopAt ? static_cast<int>(prim + 100) : static_cast<int>(1u << (prim % 8));
    }
};

// Boxes of unit cubes in a row along x: cube i spans x in [2i, 2i + 1].
std::unique_ptr<cBVHCollision> rowTree(u32 count, u32 kind) {
    std::vector<VxVector4> lo, hi;
    for (u32 i = 0; i < count; ++i) {
        lo.push_back({2.0f * static_cast<float>(i), 0, 0, 0});
        hi.push_back({2.0f * static_cast<float>(i) + 1, 1, 1, 0});
    }
    const std::vector<u8> block = rCollisionWriter::writeTree(lo, hi, kind);
    // The stream wants a writable pointer, hence the cast, but it is opened for reading. Block,
    // stream and reader are all gone when this function returns, so the tree must not depend on
    // their memory after load.
    VxMemoryStream stream(const_cast<u8*>(block.data()), static_cast<u32>(block.size()), VxMemoryStream::FLAG_READ);
    VxStreamReader reader(&stream, 4096);
    auto tree = std::make_unique<cBVHCollision>();
    // A failed check here is recorded but does not stop the caller, which receives the tree in any
    // case.
    EXPECT_TRUE(tree->load(reader, count));
    EXPECT_TRUE(tree->validate());
    return tree;
}

}  // namespace

TEST(StoredTreeWalkTest, ShapesFindTheBoxesTheyTouchInBothNodeForms) {
    VxGeomLineSegment along({-1, 0.5f, 0.5f, 0}, {100, 0.5f, 0.5f, 0});
    // Cube 2 spans x from 4 to 5 and y from 0 to 1, so the segment only grazes it at y = 1.
    // Touching counts as a hit, and a change from closed to open comparisons would show here.
    VxGeomLineSegment touchesFace({4.5f, 1.0f, -1, 0}, {4.5f, 1.0f, 2, 0});  // lies in the top face of cube 2
    VxGeomLineSegment inGap({1.5f, -1, 0.5f, 0}, {1.5f, 2, 0.5f, 0});
    VxGeomAABB corner;
    corner.mAABB = {{3, 1, 1, 0}, {4, 2, 2, 0}};  // touches cube 1 at its corner and cube 2 at its edge
    VxGeomRayY down, downBelow, upBelow;
    // The fourth component gives the direction along y: -1 is down and 1 is up. Cube 3 spans x
    // from 6 to 7, so of the two rays starting below it only the upward one reaches it.
    down.mRayY.from = {6.5f, 1.0f, 0.5f, -1.0f};  // origin on cube 3's top: still a hit
    downBelow.mRayY.from = {6.5f, -0.5f, 0.5f, -1.0f};
    upBelow.mRayY.from = {6.5f, -0.5f, 0.5f, 1.0f};
    const struct {
        const char* what;
        const VxGeometry* shape;
        std::vector<u32> expected;
        bool wideOnly;
    } cases[] = {
        {"segment along the row", &along, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false},
        {"segment in a face", &touchesFace, {2}, false},
        {"segment in a gap", &inGap, {}, false},
        {"box touching at corner and edge", &corner, {1, 2}, false},
        {"vertical ray down from the top", &down, {3}, true},
        {"vertical ray down from below", &downBelow, {}, true},
        {"vertical ray up from below", &upBelow, {3}, true},
    };
    for (u32 kind : {1u, 2u}) {
        const auto tree = rowTree(10, kind);
        for (const auto& c : cases) {
            Walk w;
            const int result = tree->query(c.shape, &w, &Walk::visit, nullptr);
            std::sort(w.mSeen.begin(), w.mSeen.end());
            // The two-child form reports nothing for a vertical ray, even where its boxes are
            // crossed. Kind 1 is the form that answers this shape.
            const std::vector<u32> expected = kind == 2 && c.wideOnly ? std::vector<u32>{} : c.expected;
            EXPECT_EQ(w.mSeen, expected) << c.what << " kind " << kind;
            // query joins the callback results with OR. Cubes 1 and 2 give 2 | 4 = 6, and the
            // whole row of ten gives 255, since cubes 8 and 9 share the bits of cubes 0 and 1.
            int orOfAll = 0;
            for (u32 p : expected) orOfAll |= 1 << (p % 8);
            EXPECT_EQ(result, orOfAll) << c.what << " kind " << kind;
        }
    }
}

TEST(StoredTreeWalkTest, AFirstHitWalkStopsAtTheFirstNonZeroResult) {
    for (u32 kind : {1u, 2u}) {
        const auto tree = rowTree(10, kind);
        VxGeomLineSegment along({-1, 0.5f, 0.5f, 0}, {100, 0.5f, 0.5f, 0});
        Walk all;
        all.mStopAt = 5;
        tree->query(&along, &all, &Walk::visit, nullptr);
        Walk first;
        first.mStopAt = 5;
        // Every callback result is non-zero: the first leaf ends the walk.
        const int r = tree->queryFirst(&along, &first, &Walk::visit, nullptr);
        ASSERT_EQ(first.mSeen.size(), 1u) << kind;
        // Both walks take the leaves in the same order, so the one reported by queryFirst must be
        // the first that query saw. Which cube that is depends on the node form and is left open.
        EXPECT_EQ(first.mSeen[0], all.mSeen[0]);
        // The value is passed through unchanged from the callback: 105 if the first leaf happens
        // to be cube 5, otherwise that cube's bit.
        EXPECT_EQ(r, first.mSeen[0] == 5 ? 105 : 1 << (first.mSeen[0] % 8));
    }
}

TEST(StoredTreeWalkTest, AnEmptySlotOfAFourWideNodeIsNeverReported) {
    // Three boxes fit into one four-wide node. The loop below clears bits 2 and 6 (0x11 << 2 is
    // 0x44) in the four bytes at offset 64, so child 2 loses its marks while its box, x from 4 to
    // 5, still lies in the path of the segment and the ray.
    std::vector<u8> block = rCollisionWriter::writeTree({{0, 0, 0, 0}, {2, 0, 0, 0}, {4, 0, 0, 0}},
                                                        {{1, 1, 1, 0}, {3, 1, 1, 0}, {5, 1, 1, 0}}, 1);
    // One node with three leaves; mark child 2 empty while its box stays.
    for (int i = 0; i < 4; ++i) block[64 + i] = static_cast<u8>(block[64 + i] & ~(0x11u << 2));
    VxMemoryStream stream(block.data(), static_cast<u32>(block.size()), VxMemoryStream::FLAG_READ);
    VxStreamReader reader(&stream, 4096);
    cBVHCollision tree;
    // The count passed in is still 3: a primitive that no leaf names does not make the load fail.
    ASSERT_TRUE(tree.load(reader, 3));
    VxGeomLineSegment along({-1, 0.5f, 0.5f, 0}, {10, 0.5f, 0.5f, 0});
    Walk w;
    tree.query(&along, &w, &Walk::visit, nullptr);
    std::sort(w.mSeen.begin(), w.mSeen.end());
    EXPECT_EQ(w.mSeen, (std::vector<u32>{0, 1}));
    VxGeomRay ray;
    // A ray is tried as well as a segment, since both shapes have to honour the marks and not just
    // the box.
    ray.mRay = {{-1, 0.5f, 0.5f, 0}, {1, 0, 0, 0}};
    Walk r;
    tree.query(&ray, &r, &Walk::visit, nullptr);
    EXPECT_EQ(r.mSeen.size(), 2u);
}

// The loader checks the links, not the boxes: a stored tree whose root
// gives an inner child a box too small for that child's own boxes loads
// and is reported by validate.
TEST(StoredTreeWalkTest, ValidateReportsAChildBoxOutsideItsParent) {
    // The same row as in rowTree, but built here because that helper expects validate to succeed.
    // Ten boxes are too many for one node of either form, so the root has an inner child whose box
    // can be spoilt.
    std::vector<VxVector4> lo, hi;
    for (u32 i = 0; i < 10; ++i) {
        lo.push_back({2.0f * static_cast<float>(i), 0, 0, 0});
        hi.push_back({2.0f * static_cast<float>(i) + 1, 1, 1, 0});
    }
    // Where the root's first child box keeps its maximum x.
    for (const auto& [kind, maxX] : {std::pair{1u, 64u + 64u}, std::pair{2u, 64u + 16u}}) {
        std::vector<u8> block = rCollisionWriter::writeTree(lo, hi, kind);
        // The cubes start at x = 0, so a maximum of -100 leaves a box that cannot contain anything
        // below it.
        const float shrunk = -100.0f;
        std::memcpy(&block[maxX], &shrunk, 4);
        VxMemoryStream stream(block.data(), static_cast<u32>(block.size()), VxMemoryStream::FLAG_READ);
        VxStreamReader reader(&stream, 4096);
        cBVHCollision tree;
        ASSERT_TRUE(tree.load(reader, 10)) << kind;
        EXPECT_FALSE(tree.validate()) << kind;
    }
}

TEST(StoredTreeWalkTest, AnAllHitsWalkReportsEveryLeafOnce) {
    for (u32 kind : {1u, 2u}) {
        const auto tree = rowTree(300, kind);
        VxGeomAABB everything;
        // The last of the 300 cubes ends at x = 2 * 299 + 1 = 599, well inside this box.
        everything.mAABB = {{-1, -1, -1, 0}, {1000, 2, 2, 0}};
        Walk w;
        tree->query(&everything, &w, &Walk::visit, nullptr);
        // Both sizes are needed: the plain count alone could hide one leaf reported twice and
        // another one missed.
        std::set<u32> unique(w.mSeen.begin(), w.mSeen.end());
        EXPECT_EQ(w.mSeen.size(), 300u);
        EXPECT_EQ(unique.size(), 300u);
    }
}

// ---- Online trees ----

namespace {

std::vector<VxAABB> unitBoxes(u32 n) {
    std::vector<VxAABB> b;
    for (u32 i = 0; i < n; ++i) {
        const float x = 2.0f * static_cast<float>(i);
        b.push_back({{x, 0, 0, 0}, {x + 1, 1, 1, 0}});
    }
    return b;
}

// Builds the tree over the caller's boxes. The tree goes on reading that array, as the refit test
// shows when validate notices a changed box, so the vector must outlive the tree's use and must
// not reallocate.
cBVHCollision* buildOnline(cBVHCollision& tree, const std::vector<VxAABB>& boxes) {
    // The count has to be set before the build. Calling buildOnlineFast again for the same number
    // of boxes needs no second call.
    tree.setPrimitiveCount(static_cast<u32>(boxes.size()), true, true);
    VxAABB all = boxes[0];
    // The union starts from boxes[0], so the list must not be empty.
    for (const VxAABB& b : boxes) unionAABB(all, all, b);
    tree.buildOnlineFast(all, boxes.data(), false);
    return &tree;
}

}  // namespace

TEST(OnlineTreeTest, PrimitivesPairInOrderLevelByLevel) {
    // Flags 4 and 8 mark a first and second child that is a primitive, 1 and 2 one that is a node.
    // Five primitives give nodes 1 (0, 1), 2 (2, 3) and 3 (4 alone), then 4 over nodes 1 and 2, 5
    // over node 3, and the root 6. With the copy in node 0 that makes 7.
    const struct {
        u32 primitives;
        u32 nodes;
        std::vector<u8> flags;  // of nodes 1 onwards
    } cases[] = {
        {1, 2, {4}},
        {2, 2, {4 | 8}},
        {3, 4, {4 | 8, 4, 1 | 2}},
        {5, 7, {4 | 8, 4 | 8, 4, 1 | 2, 1, 1 | 2}},
    };
    for (const auto& c : cases) {
        const std::vector<VxAABB> boxes = unitBoxes(c.primitives);
        cBVHCollision tree;
        buildOnline(tree, boxes);
        // Stops the test on a wrong count, since the flags and the root are read by index below.
        ASSERT_EQ(tree.getOnlineNodeCount(), c.nodes) << c.primitives;
        EXPECT_TRUE(tree.validate()) << c.primitives;
        const cBVHCollision::OnlineNode* n = tree.getOnlineNodes();
        for (u32 k = 0; k < c.flags.size(); ++k)
            EXPECT_EQ(n[k + 1].mFlags, c.flags[k]) << c.primitives << " node " << k;
        // Node 0 copies the root, whose box holds every primitive.
        EXPECT_EQ(n[0].mFlags, n[c.nodes - 1].mFlags);
        // For five primitives the last cube ends at 2 * 4 + 1 = 9.
        EXPECT_EQ(n[0].mBox.maxpos.x, 2.0f * static_cast<float>(c.primitives - 1) + 1);
    }
}

TEST(OnlineTreeTest, ARefitChangesOnlyThePathOfTheMovedBox) {
    std::vector<VxAABB> boxes = unitBoxes(5);
    cBVHCollision tree;
    buildOnline(tree, boxes);
    // Taken as a copy, because the nodes are read through the same accessor again after the refit
    // has changed them.
    const std::vector<cBVHCollision::OnlineNode> before(tree.getOnlineNodes(),
                                                        tree.getOnlineNodes() + tree.getOnlineNodeCount());
    boxes[4].maxpos.y = 9;  // primitive 4: leaf node 3, its parent node 5, the root node 6 and node 0
    // The enclosing box is supplied by the caller, so it has to be computed again after a box has
    // grown.
    VxAABB all = boxes[0];
    for (const VxAABB& b : boxes) unionAABB(all, all, b);
    EXPECT_FALSE(tree.validate());  // the moved box sticks out of its leaf node until the refit
    tree.buildOnlineFast(all, boxes.data(), false);
    EXPECT_TRUE(tree.validate());
    const cBVHCollision::OnlineNode* after = tree.getOnlineNodes();
    for (u32 k = 0; k < 7; ++k) {
        const bool onPath = k == 0 || k == 3 || k == 5 || k == 6;
        EXPECT_EQ(after[k].mBox.maxpos.y, onPath ? 9.0f : before[k].mBox.maxpos.y) << k;
    }
}

TEST(OnlineTreeTest, WalksReportTheLeavesWhoseBoxesTouch) {
    const std::vector<VxAABB> boxes = unitBoxes(9);
    cBVHCollision tree;
    buildOnline(tree, boxes);
    // The segment ends at x = 7.5, between cube 3, which ends at 7, and cube 4, which starts at 8.
    VxGeomLineSegment along({-1, 0.5f, 0.5f, 0}, {7.5f, 0.5f, 0.5f, 0});
    VxGeomAABB gap;
    gap.mAABB = {{1.2f, 0, 0, 0}, {1.8f, 1, 1, 0}};
    VxGeomRayY down;
    down.mRayY.from = {10.5f, 3, 0.5f, -1};
    VxGeomRay ray;
    // This ray passes through the whole row, yet the expected list is empty: a walk over an online
    // tree reports nothing for this shape, while the four-wide stored form does.
    ray.mRay = {{-1, 0.5f, 0.5f, 0}, {1, 0, 0, 0}};
    const struct {
        const VxGeometry* shape;
        std::vector<u32> expected;
    } cases[] = {{&along, {0, 1, 2, 3}}, {&gap, {}}, {&down, {5}}, {&ray, {}}};
    for (const auto& c : cases) {
        std::vector<u32> found;
        tree.query(c.shape, &found, &collect, nullptr);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.expected) << c.shape->mType;
    }
    cBVHCollision noWork;
    std::vector<u32> found;
    // A tree that was never given primitives can be queried and returns 0.
    EXPECT_EQ(noWork.query(&along, &found, &collect, nullptr), 0);
}

}  // namespace collision_mesh_test
