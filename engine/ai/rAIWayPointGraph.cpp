/*
 * Loads and saves a way point graph whose low node slots can hold further graphs, together with a
 * quad tree whose items point at the graph's nodes. load reads the whole stream into memory,
 * parses it through Reader into a new root and tree, and installs both only at the end; save
 * builds the same layout in memory through Writer and sends it with one write. Reading and writing
 * must keep the same field order, as the format has no tags. The property methods offer a second
 * way in, where nodes and links are copied by value while low graphs and shapes change owner.
 */
#include "engine/ai/rAIWayPointGraph.h"

#include <cstring>

#include "engine/ai/cAIQuadTree.h"
#include "engine/collision/VxGeometry.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"
#include "engine/zone/ResourceBytes.h"

VX_DTI_DEFINE(rAIWayPointGraph, cResource, 0);
VX_DTI_DEFINE_NAMED(rAIWayPointGraph::NodeGraph, "rAIWayPointGraph::NodeGraph", VxObject, 0);
VX_DTI_DEFINE_NAMED(rAIWayPointGraph::Node, "rAIWayPointGraph::Node", VxObject, 0);
VX_DTI_DEFINE_NAMED(rAIWayPointGraph::Link, "rAIWayPointGraph::Link", VxObject, 0);

using Graph = rAIWayPointGraph::NodeGraph;
using WayNode = rAIWayPointGraph::Node;
using WayLink = rAIWayPointGraph::Link;

namespace {

// The attribute bit the embedded-object views are registered with.
constexpr u32 kAttrEmbedded = 0x20000;

// A link's values into another link.
void copyLink(rAIWayPointGraph::Link& to, const rAIWayPointGraph::Link& from) {
    to.mIndex = from.mIndex;
    to.mSubIndex = from.mSubIndex;
    to.mAttribute = from.mAttribute;
    to.mAttributes = from.mAttributes;
    to.mNumberOfAttribute = from.mNumberOfAttribute;
    to.mSize = from.mSize;
    to.mHeight = from.mHeight;
}

// Smallest bytes of a node record (no attributes, links or shape) and of a
// link record (no attributes).
constexpr u64 kMinNodeBytes = 4 + 12 + 4 + 4 + 4 + 1;
// A link takes at least 2 + 4 + 4 + 2 + 1 = 13 bytes and a node at least 29. A file that claims
// 100 nodes must therefore have 2900 bytes left, or it is refused before memory is reserved.
constexpr u64 kMinLinkBytes = 2 + 4 + 4 + 2 + 1;

// Little-endian reads over the whole file; past the end every value is 0.
class Reader {
public:
    Reader(const u8* data, size_t size) : mpData(data), mSize(size) {}

    u64 left() const { return mAt < mSize ? mSize - mAt : 0; }
    bool atEnd() const { return mAt >= mSize; }
    // The position stops at the end of the data, so a file that is cut short yields zeros instead
    // of an error, and a count read there is 0 and ends its loop.
    u8 u8v() { return mAt < mSize ? mpData[mAt++] : u8{0}; }
    u16 u16v() {
        // The low byte is read in a statement of its own, which fixes the order of the two reads:
        // bytes 34 12 give 0x1234.
        const u16 lo = u8v();
        return static_cast<u16>(lo | (u8v() << 8));
    }
    u32 u32v() {
        u32 v = 0;
        for (u32 i = 0; i < 4; ++i) v |= static_cast<u32>(u8v()) << (8 * i);
        return v;
    }
    f32 f32v() {
        const u32 bits = u32v();
        f32 f;
        // Copying the bits keeps the exact pattern of the value and avoids reading an integer
        // through a float pointer.
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // True when `count` items of at least `each` bytes can lie in what is left.
    bool fits(u64 count, u64 each) const { return count * each <= left(); }

private:
    const u8* mpData;
    size_t mSize;
    size_t mAt = 0;
};

// The counterpart of Reader: it appends each value low byte first to a vector owned by the caller,
// so the output does not depend on the byte order of the machine.
class Writer {
public:
    explicit Writer(std::vector<u8>* out) : mpOut(out) {}
    void u8v(u8 v) { mpOut->push_back(v); }
    void u16v(u16 v) {
        u8v(static_cast<u8>(v));
        u8v(static_cast<u8>(v >> 8));
    }
    void u32v(u32 v) {
        for (u32 i = 0; i < 4; ++i) u8v(static_cast<u8>(v >> (8 * i)));
    }
    void f32v(f32 f) {
        u32 bits;
        std::memcpy(&bits, &f, 4);
        u32v(bits);
    }

private:
    std::vector<u8>* mpOut;
};

bool readGraph(Reader& in, Graph* graph, u32 depth);

// Reads one node record with its links and shape. False means that a count could not fit in the
// remaining bytes; the node is then only partly filled and the caller drops it.
bool readNode(Reader& in, WayNode* node) {
    node->mID = in.u32v();
    node->mPos.x = in.f32v();
    node->mPos.y = in.f32v();
    node->mPos.z = in.f32v();
    node->mPos.w = 0.0f;
    node->mCost = in.f32v();
    const u32 attributes = in.u32v();
    // This has to come before the assign: a count of 0xFFFFFFFF would otherwise ask for about 17
    // GB.
    if (!in.fits(attributes, 4)) return false;
    node->mNumberOfAttribute = attributes;
    node->mAttributes.assign(attributes, 0);
    for (u32& a : node->mAttributes) a = in.u32v();
    const u32 links = in.u32v();
    if (!in.fits(links, kMinLinkBytes)) return false;
    node->mNumberOfLink = links;
    node->mLinks.clear();
    node->mLinks.reserve(links);
    for (u32 i = 0; i < links; ++i) {
        auto link = std::make_unique<WayLink>();
        link->mIndex = in.u16v();
        link->mSize = in.f32v();
        link->mHeight = in.f32v();
        link->mSubIndex = in.u16v();
        link->mNumberOfAttribute = in.u8v();
        // The count is a single byte, so at most 255 words (1020 bytes) are allocated and no check
        // against the remaining bytes is needed.
        link->mAttributes.assign(link->mNumberOfAttribute, 0);
        for (u32& a : link->mAttributes) a = in.u32v();
        node->mLinks.push_back(std::move(link));
    }
    node->mType = in.u8v();
    // Only these two types are followed by shape data: 4 floats for a sphere, the matrix rows and
    // 4 extent floats for a box. With any other type the record ends at the type byte. The node
    // takes ownership of the new shape.
    if (node->mType == rAIWayPointGraph::SHAPE_SPHERE) {
        auto* sphere = new VxGeomSphere();
        sphere->mSphere.pos.x = in.f32v();
        sphere->mSphere.pos.y = in.f32v();
        sphere->mSphere.pos.z = in.f32v();
        sphere->mSphere.r = in.f32v();
        node->setGeometry(sphere);
    } else if (node->mType == rAIWayPointGraph::SHAPE_OBB) {
        auto* box = new VxGeomOBB();
        for (auto& row : box->mOBB.coord.m) {
            for (f32& v : row) v = in.f32v();
        }
        box->mOBB.extent.x = in.f32v();
        box->mOBB.extent.y = in.f32v();
        box->mOBB.extent.z = in.f32v();
        box->mOBB.extent.w = in.f32v();
        node->setGeometry(box);
    }
    return true;
}

// Reads a graph record: nodes, three totals, the low node slots with their nested graphs, then
// five more totals. The nested graphs are read by recursion.
bool readGraph(Reader& in, Graph* graph, u32 depth) {
    // The nesting comes from the file, so this bounds the recursion. The root has depth 0, and a
    // graph at exactly kMaxDepth is still accepted.
    if (depth > rAIWayPointGraph::kMaxDepth) return false;
    const u32 nodes = in.u32v();
    if (!in.fits(nodes, kMinNodeBytes)) return false;
    graph->mNumberOfNode = nodes;
    graph->mNodes.clear();
    graph->mNodes.reserve(nodes);
    for (u32 i = 0; i < nodes; ++i) {
        auto node = std::make_unique<WayNode>();
        if (!readNode(in, node.get())) return false;
        graph->mNodes.push_back(std::move(node));
    }
    // The totals are taken as stored and not compared with the lists; writeGraph counts them
    // afresh on saving.
    graph->mLinkTotal = in.u32v();
    graph->mNodeAttributeTotal = in.u32v();
    graph->mLinkAttributeTotal = in.u32v();
    const u32 slots = in.u32v();
    // Every slot has at least its presence byte, so a valid slot count cannot exceed the bytes
    // left.
    if (!in.fits(slots, 1)) return false;
    graph->mNumberOfLowNode = slots;
    graph->mLowNodes.clear();
    graph->mLowNodes.resize(slots);
    for (u32 i = 0; i < slots; ++i) {
        // A byte other than 1 leaves the slot null. The empty slot stays in the list because
        // references address graphs by slot number, which must not shift.
        if (in.atEnd() || in.u8v() != 1) continue;
        auto sub = std::make_unique<Graph>();
        if (!readGraph(in, sub.get(), depth + 1)) return false;
        graph->mLowNodes[i] = std::move(sub);
    }
    graph->mPresentCount = in.u32v();
    graph->mSubNodeTotal = in.u32v();
    graph->mSubLinkTotal = in.u32v();
    graph->mSubNodeAttributeTotal = in.u32v();
    graph->mSubLinkAttributeTotal = in.u32v();
    return true;
}

Graph* resolveIn(Graph* root, u32 reference) {
    if (!root) return nullptr;
    // The low 16 bits are compared first, and a match with the present count means the root
    // itself; otherwise the high 16 bits choose a slot. With a present count of 2, 0x00010002
    // gives the root and 0x00010000 gives slot 1. The result is null for an empty slot or one past
    // the end.
    if ((reference & 0xFFFFu) == root->mPresentCount) return root;
    const u32 slot = reference >> 16;
    return slot < root->mLowNodes.size() ? root->mLowNodes[slot].get() : nullptr;
}

// Writes a graph record; the totals are counted while writing and stored back.
void writeGraph(Writer& out, Graph* graph) {
    u32 links = 0, nodeAttributes = 0, linkAttributes = 0;
    const auto& nodes = graph->getSavedNodes();
    out.u32v(static_cast<u32>(nodes.size()));
    for (const auto& node : nodes) {
        out.u32v(node->mID);
        out.f32v(node->mPos.x);
        out.f32v(node->mPos.y);
        out.f32v(node->mPos.z);
        out.f32v(node->mCost);
        out.u32v(static_cast<u32>(node->mAttributes.size()));
        for (u32 a : node->mAttributes) out.u32v(a);
        nodeAttributes += static_cast<u32>(node->mAttributes.size());
        const auto& nodeLinks = node->getSavedLinks();
        out.u32v(static_cast<u32>(nodeLinks.size()));
        links += static_cast<u32>(nodeLinks.size());
        for (const auto& link : nodeLinks) {
            out.u16v(link->mIndex);
            out.f32v(link->mSize);
            out.f32v(link->mHeight);
            out.u16v(link->mSubIndex);
            // A link without a word list is written as one word taken from mAttribute, so after
            // loading it has a list of one element.
            if (link->mAttributes.empty()) {
                out.u8v(1);
                out.u32v(link->mAttribute);
                linkAttributes += 1;
            } else {
                // At most 255 words fit the count byte.
                const u8 count = static_cast<u8>(link->mAttributes.size() > 255 ? 255 : link->mAttributes.size());
                out.u8v(count);
                for (u32 i = 0; i < count; ++i) out.u32v(link->mAttributes[i]);
                linkAttributes += count;
            }
        }
        const VxGeometry* shape = node->getGeometry();
        // The type, not the shape object, decides what is written. If the shape is missing or of
        // another class, zeros take its place, so the record keeps the length that readNode
        // expects for that type.
        if (node->mType == rAIWayPointGraph::SHAPE_SPHERE) {
            out.u8v(node->mType);
            VxSphere s{};
            if (const auto* sphere = dynamic_cast<const VxGeomSphere*>(shape)) s = sphere->mSphere;
            for (f32 v : {s.pos.x, s.pos.y, s.pos.z, s.r}) out.f32v(v);
        } else if (node->mType == rAIWayPointGraph::SHAPE_OBB) {
            out.u8v(node->mType);
            VxOBB b{};
            if (const auto* box = dynamic_cast<const VxGeomOBB*>(shape)) b = box->mOBB;
            for (const auto& row : b.coord.m) {
                for (f32 v : row) out.f32v(v);
            }
            for (f32 v : {b.extent.x, b.extent.y, b.extent.z, b.extent.w}) out.f32v(v);
        } else {
            out.u8v(node->mType);
        }
    }
    // Stored before the low graphs are handled and before returning, because the parent graph adds
    // up these fields once this call is done.
    graph->mLinkTotal = links;
    graph->mNodeAttributeTotal = nodeAttributes;
    graph->mLinkAttributeTotal = linkAttributes;
    out.u32v(links);
    out.u32v(nodeAttributes);
    out.u32v(linkAttributes);
    out.u32v(static_cast<u32>(graph->mLowNodes.size()));
    u32 present = 0, subNodes = 0, subLinks = 0, subNodeAttributes = 0, subLinkAttributes = 0;
    for (const auto& sub : graph->mLowNodes) {
        out.u8v(sub ? 1 : 0);
        if (!sub) continue;
        // The low graph must be written before its totals are read below, since this call computes
        // them. Only the graph's own totals are added: the links of a graph two levels down count
        // in its direct parent, not here.
        writeGraph(out, sub.get());
        ++present;
        subNodes += static_cast<u32>(sub->getSavedNodes().size());
        subLinks += sub->mLinkTotal;
        subNodeAttributes += sub->mNodeAttributeTotal;
        subLinkAttributes += sub->mLinkAttributeTotal;
    }
    // Counts filled slots, not all slots: filled, empty, filled gives 2. This is also the value
    // that resolveIn compares references with.
    graph->mPresentCount = present;
    graph->mSubNodeTotal = subNodes;
    graph->mSubLinkTotal = subLinks;
    graph->mSubNodeAttributeTotal = subNodeAttributes;
    graph->mSubLinkAttributeTotal = subLinkAttributes;
    for (u32 v : {present, subNodes, subLinks, subNodeAttributes, subLinkAttributes}) out.u32v(v);
}

}  // namespace

// ---- Link, Node, NodeGraph ----

void WayLink::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U16>(this, "mIndex", &mIndex);
    list->addMember<VX_TYPE_U32>(this, "mAttribute", &mAttribute);
    list->addMember<VX_TYPE_U16>(this, "mSubIndex", &mSubIndex);
    list->addMember<VX_TYPE_U8>(this, "mNumberOfAttribute", &mNumberOfAttribute);
    list->addIndexedAccessor<VX_TYPE_U32, &Link::getAttribute, &Link::setAttribute, &Link::getAttributeCount,
                             &Link::resizeAttributes>(this, "mpAttribute");
    list->addMember<VX_TYPE_F32>(this, "mSize", &mSize);
    list->addMember<VX_TYPE_F32>(this, "mHeight", &mHeight);
}

bool WayLink::resizeAttributes(u32 count) {
    // The count is stored in one byte in the file. An accepted resize sets all words to 0 and
    // keeps none of the old ones.
    if (count > 255) return false;
    mAttributes.assign(count, 0);
    return true;
}

WayNode::Node() = default;

WayNode::~Node() { delete mpGeometry; }

void WayNode::setGeometry(VxGeometry* geometry) {
    // Without this test, setting the current shape again would delete it and keep a dangling
    // pointer. Passing null removes the shape.
    if (geometry == mpGeometry) return;
    delete mpGeometry;
    mpGeometry = geometry;
}

VxObject* WayNode::getGeometryObject() const { return mpGeometry; }

void WayNode::setGeometryObject(VxObject* object) {
    // The node takes over the object even when it is no geometry: such an object is deleted, and
    // the node ends up without a shape.
    if (object && !object->isKindOf(&VxGeometry::DTI)) {
        delete object;
        object = nullptr;
    }
    setGeometry(static_cast<VxGeometry*>(object));
}

bool WayNode::resizeAttributes(u32 count) {
    if (count >= kMaxElements) return false;
    // Existing words are kept and added ones are 0, unlike the resize of a link's attributes.
    mAttributes.resize(count);
    mNumberOfAttribute = count;
    return true;
}

void WayNode::setLink(VxObject* object, u32 i) {
    // The values are copied into the link already in the slot, so the object stays with the
    // caller. Null, a wrong class or an index past the end leaves the slot as it was.
    if (i >= mLinks.size() || !object || !object->isKindOf(&WayLink::DTI)) return;
    const WayLink& from = *static_cast<const WayLink*>(object);
    WayLink& to = *mLinks[i];
    if (&from == &to) return;
    copyLink(to, from);
}

bool WayNode::resizeLinks(u32 count) {
    if (count >= kMaxElements) return false;
    // All links are replaced by new default ones, so pointers from earlier getLink calls become
    // invalid. No slot is left null, which setLink relies on when it dereferences one.
    mLinks.clear();
    for (u32 i = 0; i < count; ++i) mLinks.push_back(std::make_unique<WayLink>());
    mNumberOfLink = count;
    return true;
}

void WayNode::setEmbeddedLink(Link* link, u32 i) {
    // The object reader fills the element in place and then hands it back.
    if (i >= mEmbeddedLinks.size() || !link || link == mEmbeddedLinks[i].get()) return;
    copyLink(*mEmbeddedLinks[i], *link);
}

bool WayNode::resizeEmbeddedLinks(u32 count) {
    if (count >= kMaxElements) return false;
    mEmbeddedLinks.clear();
    for (u32 i = 0; i < count; ++i) mEmbeddedLinks.push_back(std::make_unique<WayLink>());
    mNumberOfEmbeddedLink = count;
    return true;
}

void WayNode::copyFrom(const Node& from) {
    // A self copy must stop here, as resizeLinks below would clear the very links that are to be
    // copied.
    if (&from == this) return;
    mID = from.mID;
    mPos = from.mPos;
    mCost = from.mCost;
    mNumberOfAttribute = from.mNumberOfAttribute;
    mAttributes = from.mAttributes;
    mType = from.mType;
    resizeLinks(from.getLinkCount());
    for (u32 k = 0; k < from.getLinkCount(); ++k) setLink(from.getLink(k), k);
    // resizeLinks has set this to the list length; the source's stored count replaces it, and the
    // two can differ since the count is also a property of its own.
    mNumberOfLink = from.mNumberOfLink;
    resizeEmbeddedLinks(from.getEmbeddedLinkCount());
    for (u32 k = 0; k < from.getEmbeddedLinkCount(); ++k) copyLink(*mEmbeddedLinks[k], *from.mEmbeddedLinks[k]);
    mNumberOfEmbeddedLink = from.mNumberOfEmbeddedLink;
    // The two shapes a node can have are copied; any other is not kept.
    VxGeometry* shape = nullptr;
    if (const VxGeometry* g = from.getGeometry()) {
        if (g->isKindOf(&VxGeomSphere::DTI)) {
            auto* sphere = new VxGeomSphere();
            sphere->mSphere = static_cast<const VxGeomSphere*>(g)->mSphere;
            shape = sphere;
        } else if (g->isKindOf(&VxGeomOBB::DTI)) {
            auto* box = new VxGeomOBB();
            box->mOBB = static_cast<const VxGeomOBB*>(g)->mOBB;
            shape = box;
        }
    }
    // Runs also when no shape was copied, so that an old shape of this node does not survive the
    // copy.
    setGeometry(shape);
}

void WayNode::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mID", &mID);
    list->addMember<VX_TYPE_VECTOR3>(this, "mPos", &mPos);
    list->addMember<VX_TYPE_F32>(this, "mCost", &mCost);
    list->addMember<VX_TYPE_U32>(this, "mNumberOfAttribute", &mNumberOfAttribute);
    list->addMember<VX_TYPE_U32>(this, "mNumberOfLink", &mNumberOfLink);
    list->addIndexedAccessor<VX_TYPE_U32, &WayNode::getAttribute, &WayNode::setAttribute, &WayNode::getAttributeCount,
                             &WayNode::resizeAttributes>(this, "mpAttribute");
    // Links appear in two views with separate lists and counts: mpLink holds them as embedded
    // objects, mpLinkPtr as references. Filling one does not fill the other.
    list->addIndexedAccessor<VX_TYPE_CLASS, &WayNode::getEmbeddedLink, &WayNode::setEmbeddedLink,
                             &WayNode::getEmbeddedLinkCount, &WayNode::resizeEmbeddedLinks>(this, "mpLink",
                                                                                            kAttrEmbedded);
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &WayNode::getLink, &WayNode::setLink, &WayNode::getLinkCount,
                             &WayNode::resizeLinks>(this, "mpLinkPtr");
    list->addMember<VX_TYPE_U8>(this, "mType", &mType);
    list->addAccessor<VX_TYPE_CLASSREF, &WayNode::getGeometryObject, &WayNode::setGeometryObject>(this, "mpGeometry");
}

void Graph::setNode(VxObject* object, u32 i) {
    if (i >= mNodes.size() || !object || !object->isKindOf(&WayNode::DTI)) return;
    // A deep copy into the existing node: the object is not kept, and pointers to the node in this
    // slot stay valid.
    mNodes[i]->copyFrom(*static_cast<const WayNode*>(object));
}

void Graph::setEmbeddedNode(Node* node, u32 i) {
    // The object reader fills the element in place and then hands it back.
    if (i >= mEmbeddedNodes.size() || !node) return;
    // When the reader hands back the element itself, copyFrom returns at its self test.
    mEmbeddedNodes[i]->copyFrom(*node);
}

bool Graph::resizeEmbeddedNodes(u32 count) {
    if (count >= kMaxElements) return false;
    mEmbeddedNodes.clear();
    for (u32 i = 0; i < count; ++i) mEmbeddedNodes.push_back(std::make_unique<WayNode>());
    mNumberOfEmbeddedNode = count;
    return true;
}

bool Graph::resizeNodes(u32 count) {
    if (count >= kMaxElements) return false;
    mNodes.clear();
    for (u32 i = 0; i < count; ++i) mNodes.push_back(std::make_unique<WayNode>());
    mNumberOfNode = count;
    return true;
}

void Graph::setLowNode(VxObject* object, u32 i) {
    // Unlike setNode, this takes ownership, so a refused object is deleted and the slot keeps its
    // graph. Passing null for a valid slot empties it.
    if (object && !object->isKindOf(&Graph::DTI)) {
        delete object;
        return;
    }
    if (i >= mLowNodes.size()) {
        delete object;
        return;
    }
    // Resetting a unique_ptr to the pointer it already holds would delete the graph and leave the
    // slot dangling.
    if (mLowNodes[i].get() != object) mLowNodes[i].reset(static_cast<Graph*>(object));
}

bool Graph::resizeLowNodes(u32 count) {
    if (count >= kMaxElements) return false;
    mLowNodes.clear();
    // The slots start as null, meaning no graph, whereas resizeNodes creates an object for each
    // slot.
    mLowNodes.resize(count);
    mNumberOfLowNode = count;
    return true;
}

void Graph::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mNumberOfNode", &mNumberOfNode);
    list->addIndexedAccessor<VX_TYPE_CLASS, &Graph::getEmbeddedNode, &Graph::setEmbeddedNode,
                             &Graph::getEmbeddedNodeCount, &Graph::resizeEmbeddedNodes>(this, "Node", kAttrEmbedded);
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &Graph::getNode, &Graph::setNode, &Graph::getNodeCount,
                             &Graph::resizeNodes>(this, "NodePtr");
    list->addMember<VX_TYPE_U32>(this, "mNumberOfLowNode", &mNumberOfLowNode);
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &Graph::getLowNode, &Graph::setLowNode, &Graph::getLowNodeCount,
                             &Graph::resizeLowNodes>(this, "LowNode");
}

// ---- The resource ----

rAIWayPointGraph::rAIWayPointGraph() { mAttr = 0x16; }

rAIWayPointGraph::~rAIWayPointGraph() = default;

void rAIWayPointGraph::setRootObject(VxObject* object) {
    // An object of another class is deleted and treated as null, so the current root is released
    // too; setLowNode leaves its slot alone in that case.
    if (object && !object->isKindOf(&NodeGraph::DTI)) {
        delete object;
        object = nullptr;
    }
    if (object != mpRoot.get()) mpRoot.reset(static_cast<NodeGraph*>(object));
}

void rAIWayPointGraph::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addAccessor<VX_TYPE_CLASSREF, &rAIWayPointGraph::getRootObject, &rAIWayPointGraph::setRootObject>(
        this, "mpRootNode");
    list->addMember<VX_TYPE_STRING>(this, "mName", &mName);
}

rAIWayPointGraph::NodeGraph* rAIWayPointGraph::resolveGraph(u32 reference) const {
    return resolveIn(mpRoot.get(), reference);
}

// Parses into local objects, so a failure leaves the current graph and tree in place, although
// mMagic and mVersion may already hold the words of the refused file.
bool rAIWayPointGraph::load(VxStream* stream) {
    std::vector<u8> bytes;
    if (!readWholeStream(stream, &bytes, kMaxFileSize)) return false;
    Reader in(bytes.data(), bytes.size());
    mMagic = in.u32v();
    mVersion = in.u32v();
    if (mMagic != kMagic || mVersion != kVersion) return false;

    auto root = std::make_unique<Graph>();
    if (!readGraph(in, root.get(), 0)) return false;

    const u32 levels = in.u8v();
    VxVector4 maximum{0, 0, 0, 0}, minimum{0, 0, 0, 0};
    // The file stores the maximum corner before the minimum, the reverse of the argument order of
    // build.
    maximum.x = in.f32v();
    maximum.y = in.f32v();
    maximum.z = in.f32v();
    minimum.x = in.f32v();
    minimum.y = in.f32v();
    minimum.z = in.f32v();
    auto tree = std::make_unique<cAIQuadTree>();
    tree->mFlag = 0;
    if (!tree->build(minimum, maximum, levels, 0)) return false;
    // The number of tree nodes is not in the file but follows from the level count: 3 levels mean
    // 1 + 4 + 16 = 21 item lists, each a count and then 8 bytes per item.
    for (u32 n = 0; n < tree->getNodeCount(); ++n) {
        const u32 items = in.u32v();
        if (!in.fits(items, 8)) return false;
        cAITreeBase::Node* cell = tree->getNode(n);
        if (items > 0) cell->resizeItems(items);
        for (u32 i = 0; i < items; ++i) {
            const u32 index = in.u32v();
            const u32 reference = in.u32v();
            Graph* graph = resolveIn(root.get(), reference);
            // Both words have been read by now, so skipping the item keeps the position right; it
            // stays zeroed with a null object.
            if (!graph) continue;
            cAITreeBase::Item* item = cell->getItem(i);
            item->mKey = reference;
            // The item borrows a node that the root owns. Nodes are allocated one by one, so this
            // pointer stays valid when the root is moved into the member below.
            item->mpObject = index < graph->mNodes.size() ? graph->mNodes[index].get() : nullptr;
        }
    }
    // Graph and tree are replaced together, because the new items point into the new graph.
    mpRoot = std::move(root);
    mpQuadTree = std::move(tree);
    return true;
}

bool rAIWayPointGraph::save(VxStream* stream) {
    if (!stream || !mpRoot || !mpQuadTree) return false;
    for (u32 n = 0; n < mpQuadTree->getNodeCount(); ++n) {
        const cAITreeBase::Node* cell = mpQuadTree->getNode(n);
        for (u32 i = 0; i < cell->getItemCount(); ++i) {
            // Every item is checked before any output is built, so a tree with an empty item is
            // refused with the stream untouched. The cast to Node further down depends on this
            // check.
            if (!cell->getItem(i)->mpObject || !cell->getItem(i)->mpObject->isKindOf(&Node::DTI)) return false;
        }
    }
    std::vector<u8> bytes;
    Writer out(&bytes);
    out.u32v(kMagic);
    out.u32v(kVersion);
    writeGraph(out, mpRoot.get());
    out.u8v(mpQuadTree->mLevelCount);
    const VxAABB box = mpQuadTree->getBounds();
    for (f32 v : {box.maxpos.x, box.maxpos.y, box.maxpos.z, box.minpos.x, box.minpos.y, box.minpos.z}) out.f32v(v);
    for (u32 n = 0; n < mpQuadTree->getNodeCount(); ++n) {
        const cAITreeBase::Node* cell = mpQuadTree->getNode(n);
        out.u32v(cell->getItemCount());
        for (u32 i = 0; i < cell->getItemCount(); ++i) {
            const cAITreeBase::Item* item = cell->getItem(i);
            out.u32v(static_cast<const Node*>(item->mpObject)->mID);
            out.u32v(item->mKey);
        }
    }
    // The stream takes a 32-bit size, which the cast would cut off for a larger buffer. A short
    // write also gives false.
    if (bytes.size() > 0xFFFFFFFFu) return false;
    return stream->write(bytes.data(), static_cast<u32>(bytes.size())) == bytes.size();
}
