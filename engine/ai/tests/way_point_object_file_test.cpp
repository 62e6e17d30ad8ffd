// The way-point graph in the engine's object files: the embedded-object
// views (Node, mpLink) are never written by our writers, but a file that
// lists them (as the authoring tools write graphs) fills them, and the
// resource saves what they hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ai/rAIWayPointGraph.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxSerializer.h"

namespace way_point_object_file_test {

using Graph = rAIWayPointGraph::NodeGraph;
using Node = rAIWayPointGraph::Node;
using Link = rAIWayPointGraph::Link;

u32 wordAt(const std::vector<u8>& b, size_t at) {
    u32 v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Renames a class-reference property of the file's class descriptions to
// an embedded-object one: its name in the name area (the new name is no
// longer than the old) and its type code. The values of both types are
// nested object records, so the bodies stay as written.
bool renameToEmbedded(std::vector<u8>& b, const char* from, const char* to) {
    const size_t block = 24;
    const u32 defs = wordAt(b, 16);
    bool done = false;
    for (u32 i = 0; i < defs; ++i) {
        const size_t def = block + wordAt(b, block + 4 * i);
        const u32 count = wordAt(b, def + 4) & 0x7FFF;
        for (u32 k = 0; k < count; ++k) {
            const size_t desc = def + 8 + 24 * k;
            char* name = reinterpret_cast<char*>(b.data() + block + wordAt(b, desc));
            if (std::strcmp(name, from) != 0 || (b[desc + 4] != VX_TYPE_CLASSREF)) continue;
            b[desc + 4] = VX_TYPE_CLASS;
            done = true;
        }
    }
    // The name is stored once for every description that uses it.
    const std::string needle(from, std::strlen(from) + 1);
    auto at = std::search(b.begin() + block, b.end(), needle.begin(), needle.end());
    if (!done || at == b.end()) return false;
    std::fill(at, at + static_cast<long>(needle.size()), u8{0});
    std::memcpy(&*at, to, std::strlen(to));
    return true;
}

// A graph of two nodes made through the pointer arrays; node 1 has a link
// with two attribute words and one without.
void fill(Graph& g) {
    g.resizeNodes(2);
    for (u32 i = 0; i < 2; ++i) {
        auto* n = static_cast<Node*>(g.getNode(i));
        n->mID = i;
        n->mPos = VxVector4{1.0f + static_cast<f32>(i), 2.0f, 3.0f, 0.0f};
        n->mCost = 7.5f * static_cast<f32>(i + 1);
    }
    auto* one = static_cast<Node*>(g.getNode(1));
    one->resizeLinks(2);
    auto* a = static_cast<Link*>(one->getLink(0));
    a->mIndex = 0;
    a->mSize = 2.0f;
    a->resizeAttributes(2);
    a->mNumberOfAttribute = 2;
    a->setAttribute(0xA1, 0);
    a->setAttribute(0xA2, 1);
    auto* c = static_cast<Link*>(one->getLink(1));
    c->mIndex = 0;
    c->mSubIndex = 3;
    c->mAttribute = 0x55;
    c->mHeight = 4.0f;
}

std::vector<u8> written(Graph& g) {
    VxMemoryStream out;
    VxSerializer s;
    EXPECT_TRUE(s.setObjectCapacity(0x10000).saveBinary(&out, 0, &g, VxSerializer::MODE_ALL));
    return std::vector<u8>(out.getBuffer(), out.getBuffer() + out.tell());
}

bool read(std::vector<u8> bytes, Graph& into) {
    VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    VxSerializer s;
    return s.setObjectCapacity(0x10000).loadBinary(&in, 0, &into) == &into;
}

void expectTheGraph(const Graph& g, bool embedded) {
    auto node = [&](u32 i) { return embedded ? g.getEmbeddedNode(i) : static_cast<const Node*>(g.getNode(i)); };
    ASSERT_EQ(embedded ? g.getEmbeddedNodeCount() : g.getNodeCount(), 2u);
    EXPECT_EQ(node(0)->mCost, 7.5f);
    EXPECT_EQ(node(1)->mID, 1u);
    EXPECT_EQ(node(1)->mPos.x, 2.0f);
    const Node& one = *node(1);
    auto link = [&](u32 k) { return embedded ? one.getEmbeddedLink(k) : static_cast<const Link*>(one.getLink(k)); };
    ASSERT_EQ(embedded ? one.getEmbeddedLinkCount() : one.getLinkCount(), 2u);
    EXPECT_EQ(link(0)->mSize, 2.0f);
    ASSERT_EQ(link(0)->getAttributeCount(), 2u);
    EXPECT_EQ(link(0)->getAttribute(1), 0xA2u);
    EXPECT_EQ(link(1)->mSubIndex, 3);
    EXPECT_EQ(link(1)->mHeight, 4.0f);
}

TEST(WayPointObjectFile, AFileThatListsTheEmbeddedViewsFillsThemAndTheResourceSavesThem) {
    Graph made;
    fill(made);
    std::vector<u8> bytes = written(made);
    // Our writer leaves the embedded views out: a plain file fills the
    // pointer arrays only.
    Graph plain;
    ASSERT_TRUE(read(bytes, plain));
    expectTheGraph(plain, false);
    EXPECT_EQ(plain.getEmbeddedNodeCount(), 0u);

    ASSERT_TRUE(renameToEmbedded(bytes, "NodePtr", "Node"));
    ASSERT_TRUE(renameToEmbedded(bytes, "mpLinkPtr", "mpLink"));
    auto* graph = new Graph();
    ASSERT_TRUE(read(bytes, *graph));
    expectTheGraph(*graph, true);
    EXPECT_EQ(graph->getNodeCount(), 0u);
    EXPECT_EQ(graph->mNumberOfEmbeddedNode, 2u);
    EXPECT_EQ(graph->getEmbeddedNode(1)->mNumberOfEmbeddedLink, 2u);

    // The resource writes the embedded views; its load fills the pointer
    // arrays, the link written without attribute words coming back with
    // its one word.
    rAIWayPointGraph resource;
    {
        // A resource with a quad tree of one empty cell to hold the graph.
        std::vector<u8> b;
        auto u32v = [&](u32 v) {
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<u8>(v >> (8 * i)));
        };
        u32v(rAIWayPointGraph::kMagic);
        u32v(rAIWayPointGraph::kVersion);
        for (int i = 0; i < 4; ++i) u32v(0);  // no nodes, three totals
        u32v(0);  // no slots
        for (int i = 0; i < 5; ++i) u32v(0);
        b.push_back(1);
        for (f32 v : {10.0f, 5.0f, 10.0f, -10.0f, 0.0f, -10.0f}) {
            u32 bits;
            std::memcpy(&bits, &v, 4);
            u32v(bits);
        }
        u32v(0);
        VxMemoryStream in(b.data(), static_cast<u32>(b.size()), VxMemoryStream::FLAG_READ);
        ASSERT_TRUE(resource.load(&in));
    }
    resource.setRootObject(graph);
    VxMemoryStream out;
    ASSERT_TRUE(resource.save(&out));
    rAIWayPointGraph back;
    VxMemoryStream in(out.getBuffer(), out.tell(), VxMemoryStream::FLAG_READ);
    ASSERT_TRUE(back.load(&in));
    expectTheGraph(*back.getRoot(), false);
    const auto* one = static_cast<const Node*>(back.getRoot()->getNode(1));
    const auto* bare = static_cast<const Link*>(one->getLink(1));
    ASSERT_EQ(bare->getAttributeCount(), 1u);
    EXPECT_EQ(bare->getAttribute(0), 0x55u);
}

}  // namespace way_point_object_file_test
