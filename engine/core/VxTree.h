#pragma once
// An owning tree of objects. Users link the nodes through their fields;
// deleting a node deletes, each where its ownership flag says so, its
// object, its following siblings and its subtree.

#include "engine/core/VxObject.h"

class VxTree : public VxObject {
    VX_DTI_DECLARE(VxTree)

public:
    class Node : public VxObject {
        VX_DTI_DECLARE(Node)

    public:
        Node() = default;
        ~Node() override;
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;

        // mpObject, mpParent and mpBack (references only), mpChild, mpNext.
        void registerProperties(VxPropertyList* list) override;

        VxObject* mpObject = nullptr;
        Node* mpNext = nullptr;
        Node* mpBack = nullptr;
        Node* mpParent = nullptr;
        Node* mpChild = nullptr;
        bool mOwnObject = true;
        bool mOwnChild = true;
        bool mOwnNext = true;
    };

    VxTree() = default;
    ~VxTree() override;
    VxTree(const VxTree&) = delete;
    VxTree& operator=(const VxTree&) = delete;

    // mpRoot.
    void registerProperties(VxPropertyList* list) override;

    Node* mpRoot = nullptr;
    bool mOwnRoot = true;
};
