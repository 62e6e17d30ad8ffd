#pragma once
// The base of constraints that act on several joints of one model at once:
// a list of nodes (each naming a joint), one child constraint per node hung
// on that node's joint, and the skeleton itself hung on node 0's joint.
// When a child is applied it calls the skeleton's applyNode with its node
// index; a derived class supplies the per-node work and its own node class.
// Threads as uConstraint.

#include "engine/animation/uConstraint.h"

class uCnsSkeleton : public uConstraint {
    VX_DTI_DECLARE(uCnsSkeleton)

public:
    class cNode : public VxObject {
        VX_DTI_DECLARE(cNode)

    public:
        cNode() = default;
        void registerProperties(VxPropertyList* list) override;
        u32 mJointNo = 255;
    };

    // The child constraint of one node: forwards to the skeleton.
    class cCnsChild : public uConstraint {
        VX_DTI_DECLARE(cCnsChild)

    public:
        cCnsChild() = default;
        cCnsChild(uCnsSkeleton* owner, u32 index) : mpOwner(owner), mIndex(index) {}
        // The constraint's list, then "mpCnsSkeleton" and "mIndex".
        void registerProperties(VxPropertyList* list) override;
        void apply(uModel::Joint* joint, uModel* model) override;
        // The skeleton's answers for this child's node. A node that depends
        // depends on the one joint its argument 0 names.
        bool hasDepend() const override;
        u32 getDependJointNum() const override { return hasDepend() ? 1u : 0u; }
        uModel::Joint* getDependJoint(u32 argument) const override;
        cResource* getResource() const override { return nullptr; }

        uCnsSkeleton* mpOwner = nullptr;
        u32 mIndex = 0;
    };

    uCnsSkeleton() = default;
    ~uCnsSkeleton() override;
    uCnsSkeleton(const uCnsSkeleton&) = delete;
    uCnsSkeleton& operator=(const uCnsSkeleton&) = delete;

    // The constraint's list, then "mpResource", "mNodeNum" and "mppNodes".
    void registerProperties(VxPropertyList* list) override;
    void apply(uModel::Joint*, uModel*) override {}
    // Attaches the skeleton to node 0's joint and every child to its node's
    // joint; the first failure detaches everything. onAttached runs unless
    // an attach failed.
    void update() override;
    // The skeleton itself keeps no resource.
    void setResource(cResource*) override {}
    cResource* getResource() const override { return nullptr; }
    void remove() override;
    void setPriority(u32 priority) override;

    // The per-node forms of apply, hasDepend and getDependJoint, which the
    // node's child asks with its index; the skeleton itself does nothing,
    // depends on nothing and names no joint.
    virtual void applyNode(u32, uModel::Joint*, uModel*) {}
    virtual bool hasNodeDepend(u32) const { return false; }
    virtual uModel::Joint* getNodeDependJoint(u32, u32) const { return nullptr; }
    virtual cNode* createNode() { return new cNode; }
    virtual void onNodesChanged() {}
    // One fresh child per node, each with the skeleton's priority; false
    // when their block cannot be had (the nodes are then childless).
    virtual bool rebuildChildren();
    virtual void onAttached() {}

    u32 getNodeNum() const { return mNodeNum; }
    cNode* getNode(u32 i) const { return i < mNodeNum ? mppNodes[i] : nullptr; }
    // Detaches, keeps the first nodes, deletes or adds the rest and
    // rebuilds the children. False (nothing changed but the detach) when
    // the node array cannot be had.
    bool setNodeNum(u32 n);

    u32 mNodeNum = 0;
    cCnsChild** mppChildren = nullptr;
    cNode** mppNodes = nullptr;
    bool mAttached = false;

private:
    void deleteChildren();
    VxObject* getNodeProperty(u32 i) const { return getNode(i); }
    void setNodeProperty(VxObject*, u32) {}
    u32 getNodeCountProperty() const { return mNodeNum; }
    bool resizeNodesProperty(u32 n) { return setNodeNum(n); }
};
