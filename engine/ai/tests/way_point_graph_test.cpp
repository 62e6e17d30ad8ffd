/*
 * Builds graph files byte by byte, loads them into rAIWayPointGraph and checks the nodes, links,
 * sub-graphs and quad tree items that come out. A Bytes chain lays down the fields in file order,
 * load passes them through a memory stream, and save returns what the graph writes, so a round
 * trip can be compared or loaded again. The last test loads a good file and then a broken one into
 * the same graph.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/ai/cAIQuadTree.h"
#include "engine/ai/rAIWayPointGraph.h"
#include "engine/collision/VxGeometry.h"
#include "engine/core/VxMemoryStream.h"

namespace {

// Appenders return the same object, so a chain reads in file order. A chain on a temporary may end
// in .b, because the bytes are copied before the temporary dies with its statement.
struct Bytes {
    std::vector<u8> b;
    Bytes& u8v(u8 v) {
        b.push_back(v);
        return *this;
    }
    // Low byte first whatever the host's order: 0x0102 becomes 02 01. u32v relies on this and
    // sends its low half first.
    Bytes& u16v(u16 v) { return u8v(static_cast<u8>(v)).u8v(static_cast<u8>(v >> 8)); }
    Bytes& u32v(u32 v) { return u16v(static_cast<u16>(v)).u16v(static_cast<u16>(v >> 16)); }
    Bytes& f32v(f32 f) {
        u32 bits;
        std::memcpy(&bits, &f, 4);
        return u32v(bits);
    }
    // A node without attributes, links or shape.
    Bytes& plainNode(u32 id, f32 x) { return u32v(id).f32v(x).f32v(0).f32v(0).f32v(1.0f).u32v(0).u32v(0).u8v(0); }
    // The closing counts of a graph without sub-graphs: totals, slot count 0,
    // present count and four sums.
    Bytes& plainTail(u32 present = 0) {
        return u32v(0).u32v(0).u32v(0).u32v(0).u32v(present).u32v(0).u32v(0).u32v(0).u32v(0);
    }
    Bytes& header() { return u32v(rAIWayPointGraph::kMagic).u32v(rAIWayPointGraph::kVersion); }
    // The maximum corner (10, 5, 10) precedes the minimum (-10, 0, -10); the minpos check in the
    // first test depends on that order.
    Bytes& box(u8 levels) { return u8v(levels).f32v(10).f32v(5).f32v(10).f32v(-10).f32v(0).f32v(-10); }
};

// The stream reads a local copy that is gone on return, so whatever the tests inspect afterwards
// must live in the graph itself.
bool load(rAIWayPointGraph& g, const std::vector<u8>& bytes) {
    std::vector<u8> copy = bytes;
    VxMemoryStream stream(copy.data(), static_cast<u32>(copy.size()), VxMemoryStream::FLAG_READ);
    return g.load(&stream);
}

std::vector<u8> save(rAIWayPointGraph& g) {
    VxMemoryStream stream;
    EXPECT_TRUE(g.save(&stream));
    return std::vector<u8>(stream.getBuffer(), stream.getBuffer() + stream.tell());
}

}  // namespace

TEST(WayPointGraph, SmallestFileLoadsAndSavesByteForByte) {
    Bytes f;
    f.header().u32v(1).plainNode(0, 3.0f).plainTail().box(1).u32v(0);
    // 8 header + 4 node count + 29 node + 36 tail + 25 levels and box + 4 item count = 106.
    ASSERT_EQ(f.b.size(), 106u);
    rAIWayPointGraph g;
    EXPECT_STREQ(g.getExtension(), "gway");
    ASSERT_TRUE(load(g, f.b));
    ASSERT_EQ(g.getRoot()->mNodes.size(), 1u);
    EXPECT_EQ(g.getRoot()->mNodes[0]->mPos.x, 3.0f);
    ASSERT_EQ(g.getQuadTree()->getNodeCount(), 1u);
    EXPECT_EQ(g.getQuadTree()->getNode(0)->getItemCount(), 0u);
    EXPECT_EQ(g.getQuadTree()->getBounds().minpos.x, -10.0f);
    EXPECT_EQ(save(g), f.b);
}

TEST(WayPointGraph, LinksShapesSubGraphsAndQuadTreeItems) {
    Bytes f;
    f.header().u32v(2);
    // Node 0: two attributes, a link with attributes and one without, a sphere.
    f.u32v(0).f32v(1).f32v(2).f32v(3).f32v(4).u32v(2).u32v(0xA).u32v(0xB).u32v(2);
    // A link's attribute count is a single byte, unlike the node's 32-bit one; the second float is
    // mHeight.
    f.u16v(1).f32v(0.5f).f32v(2.0f).u16v(0).u8v(2).u32v(7).u32v(8);
    f.u16v(1).f32v(0.5f).f32v(2.0f).u16v(0).u8v(0);
    f.u8v(1).f32v(1).f32v(2).f32v(3).f32v(0.75f);
    f.plainNode(1, 9.0f);
    // Totals, three slots: empty, empty, a sub-graph of one node; present count 1.
    f.u32v(2).u32v(2).u32v(3).u32v(3).u8v(0).u8v(0).u8v(1);
    f.u32v(1).plainNode(0, 20.0f).plainTail();
    f.u32v(1).u32v(1).u32v(0).u32v(0).u32v(0);
    // Two levels: five cells; cell 0 holds three items.
    f.box(2).u32v(3);
    f.u32v(1).u32v(1);  // low half = root's present count: root node 1
    // The low half, 5, differs from the present count, 1, so the high half picks the slot and
    // index 0 is looked up there.
    f.u32v(0).u32v((2u << 16) | 5u);  // slot 2: the sub-graph's node 0
    f.u32v(9).u32v(1);  // index past the root's nodes: no node
    // Item counts of the four remaining cells.
    f.u32v(0).u32v(0).u32v(0).u32v(0);
    rAIWayPointGraph g;
    ASSERT_TRUE(load(g, f.b));
    rAIWayPointGraph::NodeGraph* root = g.getRoot();
    ASSERT_EQ(root->mNodes.size(), 2u);
    const rAIWayPointGraph::Node& n0 = *root->mNodes[0];
    EXPECT_EQ(n0.mAttributes, (std::vector<u32>{0xA, 0xB}));
    ASSERT_EQ(n0.mLinks.size(), 2u);
    EXPECT_EQ(n0.mLinks[0]->mAttributes, (std::vector<u32>{7, 8}));
    EXPECT_EQ(n0.mLinks[0]->mHeight, 2.0f);
    EXPECT_TRUE(n0.mLinks[1]->mAttributes.empty());
    const auto* sphere = dynamic_cast<const VxGeomSphere*>(n0.getGeometry());
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->mSphere.r, 0.75f);
    ASSERT_EQ(root->mLowNodes.size(), 3u);
    EXPECT_EQ(root->mLowNodes[0], nullptr);
    ASSERT_NE(root->mLowNodes[2], nullptr);

    const cAITreeBase::Node* cell = g.getQuadTree()->getNode(0);
    ASSERT_EQ(cell->getItemCount(), 3u);
    EXPECT_EQ(cell->getItem(0)->mpObject, root->mNodes[1].get());
    EXPECT_EQ(cell->getItem(1)->mpObject, root->mLowNodes[2]->mNodes[0].get());
    EXPECT_EQ(cell->getItem(2)->mpObject, nullptr);
    // Low half 7 is not the present count and slot 3 lies past slots 0 to 2, so no graph is found.
    EXPECT_EQ(g.resolveGraph(0x00030007u), nullptr);

    // An item without a node cannot be saved; without it the graph saves and
    // reloads, the link without attributes coming back with one word (0).
    VxMemoryStream refused;
    EXPECT_FALSE(g.save(&refused));
    g.getQuadTree()->getNode(0)->getItem(2)->mpObject = root->mNodes[0].get();
    const std::vector<u8> saved = save(g);
    rAIWayPointGraph again;
    ASSERT_TRUE(load(again, saved));
    const rAIWayPointGraph::Node& m0 = *again.getRoot()->mNodes[0];
    EXPECT_EQ(m0.mLinks[1]->mAttributes, (std::vector<u32>{0}));
    EXPECT_EQ(m0.mLinks[0]->mAttributes, (std::vector<u32>{7, 8}));
    EXPECT_EQ(again.getRoot()->mPresentCount, 1u);
    // Items hold raw pointers, which must lead to the reloaded graph's own nodes, not to those of
    // g.
    EXPECT_EQ(again.getQuadTree()->getNode(0)->getItem(1)->mpObject, again.getRoot()->mLowNodes[2]->mNodes[0].get());
    EXPECT_EQ(again.getQuadTree()->getNode(0)->getItem(2)->mpObject, again.getRoot()->mNodes[0].get());
}

TEST(WayPointGraph, BrokenFilesKeepThePreviousGraph) {
    Bytes good;
    good.header().u32v(1).plainNode(0, 3.0f).plainTail().box(1).u32v(0);
    struct Case {
        const char* mWhat;
        std::vector<u8> mBytes;
    };
    // Since missing bytes read as 0, a case can stop right after its bad value: the value itself
    // has to cause the refusal, not the end of the data.
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"version", Bytes().u32v(rAIWayPointGraph::kMagic).u32v(15).b});
    cases.push_back({"node count", Bytes().header().u32v(0x10000000u).b});
    cases.push_back({"attribute count", Bytes().header().u32v(1).u32v(0).f32v(0).f32v(0).f32v(0).f32v(0).u32v(~0u).b});
    cases.push_back({"slot count", Bytes().header().u32v(0).u32v(0).u32v(0).u32v(0).u32v(0x7FFFFFFF).b});
    cases.push_back({"quad levels", Bytes().header().u32v(0).plainTail().box(9).b});
    // An item takes two words, so 0x20000000 of them need 2^32 bytes, a size that wraps to 0 in 32
    // bits.
    cases.push_back({"items", Bytes().header().u32v(0).plainTail().box(1).u32v(0x20000000u).b});
    Bytes deep;
    deep.header();
    // Each round is a graph without nodes whose single slot opens the next one; kMaxDepth + 2
    // rounds go past the limit.
    for (u32 i = 0; i <= rAIWayPointGraph::kMaxDepth + 1; ++i) deep.u32v(0).u32v(0).u32v(0).u32v(0).u32v(1).u8v(1);
    cases.push_back({"nesting", deep.b});
    for (const Case& c : cases) {
        rAIWayPointGraph g;
        ASSERT_TRUE(load(g, good.b));
        EXPECT_FALSE(load(g, c.mBytes)) << c.mWhat;
        ASSERT_NE(g.getRoot(), nullptr) << c.mWhat;
        EXPECT_EQ(g.getRoot()->mNodes.size(), 1u) << c.mWhat;
        EXPECT_NE(g.getQuadTree(), nullptr) << c.mWhat;
    }
    // Cut short: what is missing reads as 0 and the load succeeds.
    rAIWayPointGraph cut;
    // The node ends at byte 41 (8 + 4 + 29), so 60 bytes cut the tail 19 bytes in and leave the
    // node whole.
    EXPECT_TRUE(load(cut, std::vector<u8>(good.b.begin(), good.b.begin() + 60)));
    EXPECT_EQ(cut.getRoot()->mNodes.size(), 1u);
}
