#include "engine/collision/sCollisionNode.h"

#include <atomic>

namespace sCollision {

VX_DTI_DEFINE_NAMED(Node, "sCollision::Node", nCollision::cCollisionNodeObject, 0);

Node::Node(VxGeometry* shape, u32 attribute, u32 userID, VxObject* userPtr) {
    if (shape) setGeometryExpansion(shape, 0, attribute, userID, userPtr, false, false);
    // An address does not fit the 32-bit group word; a fresh number from a
    // counter (never the base's all-bits default) is as much a group of its own.
    static std::atomic<u32> sNextGroup{0};
    u32 group = sNextGroup.fetch_add(1, std::memory_order_relaxed);
    if (group == 0xFFFFFFFFu) group = sNextGroup.fetch_add(1, std::memory_order_relaxed);
    Group = group;
}

void Node::copy(const nCollision::cObjectBase& other) {
    if (!other.isKindOf(&Node::DTI)) return;
    cCollisionNodeObject::copy(other);
    mNodeCallback = static_cast<const Node&>(other).mNodeCallback;
}

void Node::notifyHit(u32 a1, void* p2, void* p3, void* p4, s32 a5, s32 a6, void* p7, s32 a8) {
    if (!Owner || !mNodeCallback) return;
    VxObject* const owner = Owner;
    const NodeCallback callback = mNodeCallback;
    (owner->*callback)(a1, this, p2, p4, p3, a5, a6, p7, a8);
}

}  // namespace sCollision
