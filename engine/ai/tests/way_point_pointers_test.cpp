// The way-point graph's pointer properties: a graph made through them (as
// the object reader fills one), saved by the resource and loaded again, and
// its links walked through the same properties.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/ai/rAIWayPointGraph.h"
#include "engine/collision/VxGeometry.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxProperty.h"
#include "engine/core/VxPropertyList.h"

namespace way_point_pointers_test {

using Graph = rAIWayPointGraph::NodeGraph;
using Node = rAIWayPointGraph::Node;
using Link = rAIWayPointGraph::Link;

// The smallest file: one plain node, no sub-graphs, a one-level quad tree
// without items.
std::vector<u8> smallestFile() {
    std::vector<u8> b;
    auto u32v = [&](u32 v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<u8>(v >> (8 * i)));
    };
    auto f32v = [&](f32 f) {
        u32 bits;
        std::memcpy(&bits, &f, 4);
        u32v(bits);
    };
    u32v(rAIWayPointGraph::kMagic);
    u32v(rAIWayPointGraph::kVersion);
    u32v(1);
    u32v(0);
    f32v(0);
    f32v(0);
    f32v(0);
    f32v(1);
    u32v(0);
    u32v(0);
    b.push_back(0);
    for (int i = 0; i < 9; ++i) u32v(0);
    b.push_back(1);
    for (f32 v : {10.0f, 5.0f, 10.0f, -10.0f, 0.0f, -10.0f}) f32v(v);
    u32v(0);
    return b;
}

bool load(rAIWayPointGraph& g, std::vector<u8> bytes) {
    VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return g.load(&stream);
}

// Element i of an indexed reference property of the object.
VxObject* element(VxObject* owner, const char* name, u32 i) {
    VxPropertyList list;
    owner->registerProperties(&list);
    VxProperty* p = list.findByName(name);
    if (!p) return nullptr;
    p->setIndex(i);
    return p->getObject();
}

u32 countOf(VxObject* owner, const char* name) {
    VxPropertyList list;
    owner->registerProperties(&list);
    VxProperty* p = list.findByName(name);
    return p ? p->getCount() : 0;
}

bool resize(VxObject* owner, const char* name, u32 n) {
    VxPropertyList list;
    owner->registerProperties(&list);
    VxProperty* p = list.findByName(name);
    return p && p->setCount(n);
}

bool assign(VxObject* owner, const char* name, u32 i, VxObject* value) {
    VxPropertyList list;
    owner->registerProperties(&list);
    VxProperty* p = list.findByName(name);
    if (!p) return false;
    p->setIndex(i);
    return p->setObject(value);
}

TEST(WayPointPointers, AGraphMadeThroughThePointersSavesLoadsAndWalks) {
    rAIWayPointGraph made;
    ASSERT_TRUE(load(made, smallestFile()));
    ASSERT_TRUE(assign(&made, "mpRootNode", 0, new Graph()));
    Graph* root = made.getRoot();
    ASSERT_NE(root, nullptr);
    // A ring of four nodes, each linking to the next.
    ASSERT_TRUE(resize(root, "NodePtr", 4));
    EXPECT_EQ(root->mNumberOfNode, 4u);
    for (u32 i = 0; i < 4; ++i) {
        auto* node = static_cast<Node*>(element(root, "NodePtr", i));
        ASSERT_NE(node, nullptr);
        node->mID = i;
        node->mPos = {static_cast<f32>(i), 0, 0, 0};
        ASSERT_TRUE(resize(node, "mpAttribute", 2));
        node->setAttribute(100 + i, 1);
        ASSERT_TRUE(resize(node, "mpLinkPtr", 1));
        auto* link = static_cast<Link*>(element(node, "mpLinkPtr", 0));
        ASSERT_NE(link, nullptr);
        link->mIndex = static_cast<u16>((i + 1) % 4);
        link->mAttribute = 7;
    }
    EXPECT_EQ(element(root, "NodePtr", 4), nullptr);
    auto* sphere = new VxGeomSphere();
    sphere->mSphere.r = 2.5f;
    ASSERT_TRUE(assign(element(root, "NodePtr", 2), "mpGeometry", 0, sphere));
    static_cast<Node*>(element(root, "NodePtr", 2))->mType = rAIWayPointGraph::SHAPE_SPHERE;

    VxMemoryStream out;
    ASSERT_TRUE(made.save(&out));
    rAIWayPointGraph back;
    ASSERT_TRUE(load(back, std::vector<u8>(out.getBuffer(), out.getBuffer() + out.tell())));
    ASSERT_EQ(countOf(back.getRoot(), "NodePtr"), 4u);
    // Walk the ring from node 0 through the links.
    u32 at = 0;
    for (int step = 0; step < 4; ++step) {
        VxObject* node = element(back.getRoot(), "NodePtr", at);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(static_cast<Node*>(node)->getAttribute(1), 100 + at);
        ASSERT_EQ(countOf(node, "mpLinkPtr"), 1u);
        at = static_cast<Link*>(element(node, "mpLinkPtr", 0))->mIndex;
    }
    EXPECT_EQ(at, 0u);
    auto* shape = element(element(back.getRoot(), "NodePtr", 2), "mpGeometry", 0);
    ASSERT_NE(shape, nullptr);
    ASSERT_TRUE(shape->isKindOf(&VxGeomSphere::DTI));
    EXPECT_EQ(static_cast<VxGeomSphere*>(shape)->mSphere.r, 2.5f);
}

TEST(WayPointPointers, SettingCopiesValuesAndSlotsTakeGraphsOver) {
    Graph graph;
    ASSERT_TRUE(graph.resizeNodes(2));
    Node source;
    source.mID = 9;
    source.mCost = 4.0f;
    ASSERT_TRUE(source.resizeLinks(2));
    static_cast<Link*>(source.getLink(1))->mIndex = 5;
    auto* box = new VxGeomOBB();
    source.setGeometry(box);
    graph.setNode(&source, 1);
    const auto* copied = static_cast<const Node*>(graph.getNode(1));
    EXPECT_EQ(copied->mID, 9u);
    EXPECT_EQ(copied->mCost, 4.0f);
    ASSERT_EQ(copied->getLinkCount(), 2u);
    EXPECT_EQ(static_cast<const Link*>(copied->getLink(1))->mIndex, 5);
    ASSERT_NE(copied->getGeometry(), nullptr);
    EXPECT_NE(copied->getGeometry(), box);  // a copy of its own
    graph.setNode(&source, 2);  // past the end: ignored
    graph.setNode(nullptr, 0);
    EXPECT_EQ(static_cast<const Node*>(graph.getNode(0))->mID, 0u);

    ASSERT_TRUE(graph.resizeLowNodes(2));
    EXPECT_EQ(graph.mNumberOfLowNode, 2u);
    EXPECT_EQ(graph.getLowNode(0), nullptr);
    auto* sub = new Graph();
    graph.setLowNode(sub, 1);
    EXPECT_EQ(graph.getLowNode(1), sub);
    graph.setLowNode(new Node(), 0);  // not a graph: not kept
    EXPECT_EQ(graph.getLowNode(0), nullptr);
    EXPECT_TRUE(graph.resizeLowNodes(0));
    EXPECT_EQ(graph.getLowNodeCount(), 0u);
    EXPECT_FALSE(graph.resizeNodes(rAIWayPointGraph::kMaxElements));

    rAIWayPointGraph resource;
    resource.setRootObject(new Node());  // not a graph: no root
    EXPECT_EQ(resource.getRoot(), nullptr);
}

// The embedded-object views (Node, mpLink) are filled in place and their
// elements handed back as the object reader does; a save writes a graph's
// embedded nodes when it has any and each node's embedded links when it
// has any, the pointer arrays otherwise.
TEST(WayPointPointers, EmbeddedViewsAreWhatASaveWritesWhenTheyHoldAny) {
    rAIWayPointGraph made;
    ASSERT_TRUE(load(made, smallestFile()));
    Graph* root = made.getRoot();
    ASSERT_TRUE(resize(root, "NodePtr", 2));
    ASSERT_TRUE(resize(root, "Node", 3));
    EXPECT_EQ(root->mNumberOfEmbeddedNode, 3u);
    EXPECT_EQ(root->mNumberOfNode, 2u);
    EXPECT_EQ(element(root, "Node", 3), nullptr);
    for (u32 i = 0; i < 3; ++i) {
        auto* node = static_cast<Node*>(element(root, "Node", i));
        ASSERT_NE(node, nullptr);
        Node filled;
        filled.mID = i;
        filled.mCost = 10.0f + static_cast<f32>(i);
        ASSERT_TRUE(assign(root, "Node", i, &filled));  // copied into the element
        EXPECT_EQ(node->mCost, 10.0f + static_cast<f32>(i));
    }
    // Node 1: two embedded links beside one pointer link; node 2: only a
    // pointer link.
    auto* one = static_cast<Node*>(element(root, "Node", 1));
    ASSERT_TRUE(resize(one, "mpLinkPtr", 1));
    static_cast<Link*>(element(one, "mpLinkPtr", 0))->mIndex = 99;
    ASSERT_TRUE(resize(one, "mpLink", 2));
    EXPECT_EQ(one->mNumberOfEmbeddedLink, 2u);
    for (u32 k = 0; k < 2; ++k) {
        Link filled;
        filled.mIndex = static_cast<u16>(k == 0 ? 2 : 0);
        filled.mAttribute = 40 + k;
        filled.mSize = 1.5f;
        ASSERT_TRUE(assign(one, "mpLink", k, &filled));
    }
    auto* two = static_cast<Node*>(element(root, "Node", 2));
    ASSERT_TRUE(resize(two, "mpLinkPtr", 1));
    static_cast<Link*>(element(two, "mpLinkPtr", 0))->mIndex = 1;

    VxMemoryStream out;
    ASSERT_TRUE(made.save(&out));
    EXPECT_EQ(root->mLinkTotal, 3u);
    rAIWayPointGraph back;
    ASSERT_TRUE(load(back, std::vector<u8>(out.getBuffer(), out.getBuffer() + out.tell())));
    const Graph& g = *back.getRoot();
    ASSERT_EQ(g.getNodeCount(), 3u);
    EXPECT_EQ(g.getEmbeddedNodeCount(), 0u);  // a load fills the pointer arrays
    EXPECT_EQ(static_cast<const Node*>(g.getNode(2))->mCost, 12.0f);
    const auto& saved = *static_cast<const Node*>(g.getNode(1));
    ASSERT_EQ(saved.getLinkCount(), 2u);
    EXPECT_EQ(static_cast<const Link*>(saved.getLink(0))->mIndex, 2);
    // Written without an attribute array: its word comes back as the one attribute.
    EXPECT_EQ(static_cast<const Link*>(saved.getLink(1))->getAttribute(0), 41u);
    EXPECT_EQ(static_cast<const Link*>(saved.getLink(1))->mSize, 1.5f);
    const auto& last = *static_cast<const Node*>(g.getNode(2));
    ASSERT_EQ(last.getLinkCount(), 1u);
    EXPECT_EQ(static_cast<const Link*>(last.getLink(0))->mIndex, 1);

    // Copying a node copies both link views; emptied views give the
    // pointer arrays back to the save.
    Node copy;
    copy.copyFrom(*one);
    EXPECT_EQ(copy.getLinkCount(), 1u);
    EXPECT_EQ(copy.getEmbeddedLinkCount(), 2u);
    ASSERT_TRUE(resize(root, "Node", 0));
    VxMemoryStream again;
    ASSERT_TRUE(made.save(&again));
    rAIWayPointGraph plain;
    ASSERT_TRUE(load(plain, std::vector<u8>(again.getBuffer(), again.getBuffer() + again.tell())));
    EXPECT_EQ(plain.getRoot()->getNodeCount(), 2u);
}

}  // namespace way_point_pointers_test
