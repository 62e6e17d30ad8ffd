#pragma once
// The collision node that units hand to the collider set: a node object that
// is its own collision group from construction (so the group rule never keeps
// it apart from other nodes) and that tells a listener when the collider set
// reports a contact on it. Same threading as its base.

#include "engine/collision/cCollisionNode.h"

namespace sCollision {

class Node : public nCollision::cCollisionNodeObject {
    VX_DTI_DECLARE(Node)

public:
    // Called on the listener with (event, this node, the other node, contact
    // record, user value, a5, a6, p7, a8).
    using NodeCallback = void (VxObject::*)(u32 event, Node* node, void* other, void* contact, void* userValue, s32 a5,
                                            s32 a6, void* p7, s32 a8);

    Node() : Node(nullptr, 0xFFFFFFFFu, 0xFFFFFFFFu, nullptr) {}
    // A shape, when given, becomes geometry 0 (referred to, not copied).
    Node(VxGeometry* shape, u32 attribute, u32 userID, VxObject* userPtr);

    // From a Node (or a class below it): the node object's copy and the
    // callback; anything else is ignored.
    void copy(const nCollision::cObjectBase& other) override;

    void setHitListener(VxObject* owner, NodeCallback callback) {
        Owner = owner;
        mNodeCallback = callback;
    }
    // Forwards to the listener when both it and the callback are set; the
    // third and fourth arguments change places.
    void notifyHit(u32 a1, void* p2, void* p3, void* p4, s32 a5, s32 a6, void* p7, s32 a8);

    NodeCallback mNodeCallback = nullptr;
};

}  // namespace sCollision
