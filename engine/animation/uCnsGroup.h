#pragma once
// The base of constraints that drive several independent joint lists of one
// model at once. The unit owns an ordered list of groups (at most 255); a
// group owns an ordered list of nodes (one joint number each) and one child
// constraint per node, which sits in the constraint list of its node's joint
// and forwards that joint's apply to its group with its node index. A group
// is attached all or nothing. A derived class supplies the per-node work,
// its own group and node classes, and the resource handling.
//
// A resource written through "mpResource" waits as the pending resource and
// is applied by the next move.
//
// Threads as uConstraint: move on the unit manager's move line; the node
// applies on the thread that updates the model. Resizing the lists and
// attaching must not run while the model updates its joints.

#include "engine/animation/uConstraint.h"

class uCnsGroup : public uConstraint {
    VX_DTI_DECLARE(uCnsGroup)

public:
    static constexpr u32 kMaxGroups = 255;

    class cGroup;

    class cNode : public VxObject {
        VX_DTI_DECLARE(cNode)

    public:
        cNode() = default;
        void registerProperties(VxPropertyList* list) override;
        u32 mJointNo = 255;
    };

    // The child constraint of one node: forwards to its group.
    class cCnsChild : public uConstraint {
        VX_DTI_DECLARE(cCnsChild)

    public:
        cCnsChild() = default;
        cCnsChild(cGroup* group, u32 index) : mpGroup(group), mIndex(index) {}
        // A child lists no properties at all.
        void registerProperties(VxPropertyList*) override {}
        void startup() override {}
        void apply(uModel::Joint* joint, uModel* model) override;
        // Whether the node reads other joints: its group's hasNodeDepend.
        bool hasDepend() const override;
        // A node that depends reads the joints its owner unit reports.
        u32 getDependJointNum() const override;
        uModel::Joint* getDependJoint(u32 argument) const override;
        cResource* getResource() const override { return nullptr; }

        cGroup* mpGroup = nullptr;
        u32 mIndex = 0;
    };

    class cGroup : public VxObject {
        VX_DTI_DECLARE(cGroup)

    public:
        cGroup() = default;
        explicit cGroup(uCnsGroup* owner) : mpOwner(owner) {}
        ~cGroup() override;
        cGroup(const cGroup&) = delete;
        cGroup& operator=(const cGroup&) = delete;
        void registerProperties(VxPropertyList* list) override;

        // Every child takes the priority.
        virtual void setPriority(u32 priority);
        // Attaches every child to its node's joint, all or nothing; with
        // notify the owner's onUpdated runs. Returns the attached flag.
        virtual bool update(bool notify);
        // Detaches every child; with notify the owner's onUpdated runs.
        virtual void remove(bool notify);
        virtual void applyNode(u32, uModel::Joint*, uModel*) {}
        // The per-node forms of hasDepend and getDependJoint: the owner
        // unit's answers for every node.
        virtual bool hasNodeDepend(u32) const;
        virtual uModel::Joint* getNodeDependJoint(u32, u32 argument) const;
        // After all children were attached.
        virtual void onAttached() {}
        virtual void dependReset() {}
        virtual cNode* createNode(u32) { return new cNode; }
        // After the node list and the children were rebuilt.
        virtual void onNodesChanged() {}
        virtual void setNode(u32, cNode*) {}
        virtual cNode* getNode(u32 i) const { return i < mNodeNum ? mppNodes[i] : nullptr; }

        // Resizes the node list (detaching first) and rebuilds the
        // children. False when the arrays cannot be had (nothing changed
        // but the detach).
        bool setNodeNum(u32 n);
        u32 getNodeNum() const { return mNodeNum; }
        cCnsChild* getChild(u32 i) const { return i < mNodeNum && mppChildren ? mppChildren[i] : nullptr; }
        uCnsGroup* getOwner() const { return mpOwner; }
        bool isAttached() const { return mAttached; }

        uCnsGroup* mpOwner = nullptr;
        u32 mUnused = 0;
        u32 mNodeNum = 0;
        cNode** mppNodes = nullptr;
        cCnsChild** mppChildren = nullptr;
        bool mAttached = false;

    private:
        void deleteChildren();
        void updateEvent(u32 notify) { update(notify != 0); }
        void removeEvent(u32 notify) { remove(notify != 0); }
        void dependResetEvent() { dependReset(); }
        VxObject* getNodeProperty(u32 i) const { return getNode(i); }
        void setNodeProperty(VxObject* node, u32 i) { setNode(i, static_cast<cNode*>(node)); }
        u32 getNodeNumProperty() const { return mNodeNum; }
        void setNodeNumProperty(u32 n) { setNodeNum(n); }
    };

    uCnsGroup() = default;
    ~uCnsGroup() override;
    uCnsGroup(const uCnsGroup&) = delete;
    uCnsGroup& operator=(const uCnsGroup&) = delete;

    void registerProperties(VxPropertyList* list) override;
    // The blend step, the per-frame byte cleared, then a pending resource
    // applied (and the groups attached again).
    void move() override;
    // Its own priority, and the priority plus one on every child.
    void setPriority(u32 priority) override;
    void apply(uModel::Joint*, uModel*) override {}
    // Detaches, then attaches every group and hangs the unit itself on node
    // 0's joint of the attached groups (the last one wins).
    void update() override;
    void remove() override;
    void setResource(cResource*) override {}
    cResource* getResource() const override { return nullptr; }
    // setModel, then update with a model and a group, else remove.
    void bindModel(uModel* model) override;

    virtual void onUpdated() {}
    virtual bool isReady() { return true; }
    virtual cGroup* createGroup(u32) { return new cGroup(this); }
    virtual void onGroupsChanged() {}
    // False for an index above the count or a full list.
    virtual bool insertGroup(u32 index);
    // False for an index not below the count.
    virtual bool removeGroup(u32 index);

    // Resizes the group list (detaching first). False when the array
    // cannot be had (nothing changed but the detach).
    bool setGroupNum(u32 n);
    u32 getGroupNum() const { return mGroupNum; }
    cGroup* getGroup(u32 i) const { return i < mGroupNum ? mppGroups[i] : nullptr; }
    cResource* getPendingResource() const { return mpPendingResource; }
    // The "mpResource" setter: the resource waits for the next move (one
    // reference held); null drops the pending one and clears the resource
    // at once.
    void setPendingResource(cResource* resource);

    u32 mGroupNum = 0;
    cGroup** mppGroups = nullptr;
    cResource* mpPendingResource = nullptr;
    u8 mStepDone = 0;

private:
    cResource* getResourceProperty() const { return getResource(); }
    void setResourceProperty(cResource* const* resource) { setPendingResource(resource ? *resource : nullptr); }
};
