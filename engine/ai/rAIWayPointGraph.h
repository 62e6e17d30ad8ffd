#pragma once
// A way-point graph for the AI as a resource ("gway", magic "WAY\0",
// version 16): nodes with positions, costs, attribute words, links and an
// optional sphere or oriented-box shape, grouped in a root graph with nested
// sub-graphs, plus a quad tree whose cells list the nodes lying in them.
// The resource only stores these; it interprets none of the words. Loaded
// and used on one thread.
//
// Loading reads the whole file first and checks every count against the
// bytes left before it allocates; a count that the file cannot back, a quad
// tree deeper than cAIQuadTree::kMaxLevels or sub-graphs nested deeper than
// kMaxDepth fail the load and keep the previous graph and tree. Values
// missing at the end of the data read as 0 (the load succeeds).

#include <memory>
#include <vector>

#include "engine/core/VxString.h"
#include "engine/core/cResource.h"
#include "engine/math/VxVector.h"

class cAIQuadTree;
class VxGeometry;

class rAIWayPointGraph : public cResource {
    VX_DTI_DECLARE(rAIWayPointGraph)

public:
    static constexpr u32 kMagic = 0x00594157;  // "WAY\0"
    static constexpr u32 kVersion = 16;
    static constexpr u32 kMaxDepth = 16;
    // Arrays resized through the properties hold fewer elements than this.
    static constexpr u32 kMaxElements = 1u << 30;
    static constexpr u32 kMaxFileSize = 0x10000000u;
    static constexpr u8 SHAPE_SPHERE = 1;
    static constexpr u8 SHAPE_OBB = 2;

    class Link : public VxObject {
        VX_DTI_DECLARE(Link)

    public:
        // mIndex, mAttribute, mSubIndex, mNumberOfAttribute, mpAttribute, mSize, mHeight.
        void registerProperties(VxPropertyList* list) override;
        u32 getAttribute(u32 i) const { return i < mAttributes.size() ? mAttributes[i] : 0; }
        void setAttribute(u32 value, u32 i) {
            if (i < mAttributes.size()) mAttributes[i] = value;
        }
        u32 getAttributeCount() const { return static_cast<u32>(mAttributes.size()); }
        bool resizeAttributes(u32 count);

        u16 mIndex = 0;
        u16 mSubIndex = 0;
        u32 mAttribute = 0;
        u8 mNumberOfAttribute = 0;
        std::vector<u32> mAttributes;
        f32 mSize = 0.0f;
        f32 mHeight = 0.0f;
    };

    class Node : public VxObject {
        VX_DTI_DECLARE(Node)

    public:
        Node();
        ~Node() override;
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;
        // mID, mPos, mCost, mNumberOfAttribute, mNumberOfLink, mpAttribute,
        // mpLink, mpLinkPtr, mType, mpGeometry.
        void registerProperties(VxPropertyList* list) override;
        // Replaces the shape (the previous one is deleted).
        void setGeometry(VxGeometry* geometry);
        VxGeometry* getGeometry() const { return mpGeometry; }
        VxObject* getGeometryObject() const;
        // A shape object is taken over; anything else is deleted.
        void setGeometryObject(VxObject* object);

        u32 getAttribute(u32 i) const { return i < mAttributes.size() ? mAttributes[i] : 0; }
        void setAttribute(u32 value, u32 i) {
            if (i < mAttributes.size()) mAttributes[i] = value;
        }
        u32 getAttributeCount() const { return static_cast<u32>(mAttributes.size()); }
        // Keeps the words that stay; mNumberOfAttribute follows.
        bool resizeAttributes(u32 count);
        // The links: null past the end. Setting copies the given link's
        // values into link i (ignored past the end); resize makes count new
        // links and mNumberOfLink follows.
        VxObject* getLink(u32 i) const { return i < mLinks.size() ? mLinks[i].get() : nullptr; }
        void setLink(VxObject* object, u32 i);
        u32 getLinkCount() const { return static_cast<u32>(mLinks.size()); }
        bool resizeLinks(u32 count);
        // The embedded-object view of the links, which the object reader
        // fills in place through mpLink: the same rules, its own count.
        Link* getEmbeddedLink(u32 i) const { return i < mEmbeddedLinks.size() ? mEmbeddedLinks[i].get() : nullptr; }
        void setEmbeddedLink(Link* link, u32 i);
        u32 getEmbeddedLinkCount() const { return static_cast<u32>(mEmbeddedLinks.size()); }
        bool resizeEmbeddedLinks(u32 count);
        // The links a save writes: the embedded view when it holds any.
        const std::vector<std::unique_ptr<Link>>& getSavedLinks() const {
            return mEmbeddedLinks.empty() ? mLinks : mEmbeddedLinks;
        }
        // Takes over the other's values: words, links of both views, and a
        // copy of its sphere or oriented box (any other shape is not kept).
        void copyFrom(const Node& from);

        u32 mID = 0;
        VxVector4 mPos{0.0f, 0.0f, 0.0f, 0.0f};
        f32 mCost = 0.0f;
        u32 mNumberOfAttribute = 0;
        std::vector<u32> mAttributes;
        u32 mNumberOfLink = 0;
        std::vector<std::unique_ptr<Link>> mLinks;
        u8 mType = 0;
        u32 mNumberOfEmbeddedLink = 0;
        std::vector<std::unique_ptr<Link>> mEmbeddedLinks;

    private:
        VxGeometry* mpGeometry = nullptr;
    };

    class NodeGraph : public VxObject {
        VX_DTI_DECLARE(NodeGraph)

    public:
        // mNumberOfNode, Node, NodePtr, mNumberOfLowNode, LowNode.
        void registerProperties(VxPropertyList* list) override;

        // The nodes: null past the end. Setting copies the given node's
        // values (its links and shape too) into node i; resize makes count
        // new nodes and mNumberOfNode follows.
        VxObject* getNode(u32 i) const { return i < mNodes.size() ? mNodes[i].get() : nullptr; }
        void setNode(VxObject* object, u32 i);
        u32 getNodeCount() const { return static_cast<u32>(mNodes.size()); }
        bool resizeNodes(u32 count);
        // The embedded-object view of the nodes, which the object reader
        // fills in place through Node: the same rules, its own count.
        Node* getEmbeddedNode(u32 i) const { return i < mEmbeddedNodes.size() ? mEmbeddedNodes[i].get() : nullptr; }
        void setEmbeddedNode(Node* node, u32 i);
        u32 getEmbeddedNodeCount() const { return static_cast<u32>(mEmbeddedNodes.size()); }
        bool resizeEmbeddedNodes(u32 count);
        // The nodes a save writes: the embedded view when it holds any.
        const std::vector<std::unique_ptr<Node>>& getSavedNodes() const {
            return mEmbeddedNodes.empty() ? mNodes : mEmbeddedNodes;
        }
        // The sub-graph slots: setting takes a graph over (replacing the
        // slot's); resize deletes the sub-graphs and makes count null slots.
        VxObject* getLowNode(u32 i) const { return i < mLowNodes.size() ? mLowNodes[i].get() : nullptr; }
        void setLowNode(VxObject* object, u32 i);
        u32 getLowNodeCount() const { return static_cast<u32>(mLowNodes.size()); }
        bool resizeLowNodes(u32 count);

        u32 mNumberOfNode = 0;
        std::vector<std::unique_ptr<Node>> mNodes;
        u32 mLinkTotal = 0;
        u32 mNodeAttributeTotal = 0;
        u32 mLinkAttributeTotal = 0;
        u32 mSubNodeTotal = 0;
        u32 mSubNodeAttributeTotal = 0;
        u32 mSubLinkTotal = 0;
        u32 mSubLinkAttributeTotal = 0;
        u32 mNumberOfLowNode = 0;
        u32 mPresentCount = 0;
        std::vector<std::unique_ptr<NodeGraph>> mLowNodes;
        u32 mNumberOfEmbeddedNode = 0;
        std::vector<std::unique_ptr<Node>> mEmbeddedNodes;
    };

    rAIWayPointGraph();
    ~rAIWayPointGraph() override;

    // The resource's properties, mpRootNode, mName.
    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "gway"; }
    bool postLoad() override { return true; }
    bool load(VxStream* stream) override;
    // False, with nothing written, without a root graph and a quad tree or
    // when a quad-tree item has no node.
    bool save(VxStream* stream) override;
    void unload() override {}

    NodeGraph* getRoot() const { return mpRoot.get(); }
    VxObject* getRootObject() const { return mpRoot.get(); }
    // A node graph is taken over as the root; anything else is deleted.
    void setRootObject(VxObject* object);
    cAIQuadTree* getQuadTree() const { return mpQuadTree.get(); }
    // The graph that a quad-tree item's reference word names, or null.
    NodeGraph* resolveGraph(u32 reference) const;

    u32 mMagic = 0;
    u32 mVersion = 0;
    VxString mName;

private:
    std::unique_ptr<cAIQuadTree> mpQuadTree;
    std::unique_ptr<NodeGraph> mpRoot;
};
