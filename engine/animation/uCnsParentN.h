#pragma once
// Makes several joints of a model follow joints of another model (the
// parent model) pair by pair. mAttr: 1 orientation, 2 position, 4 scale
// (the first two the other way round from uCnsParent). All nodes use the
// one blend weight of this unit. A parent model that is no longer new or
// active is dropped at the next move. Threads as uConstraint.

#include "engine/animation/uCnsSkeleton.h"

class rCnsParentN;

class uCnsParentN : public uCnsSkeleton {
    VX_DTI_DECLARE(uCnsParentN)

public:
    class cParentNode : public uCnsSkeleton::cNode {
        VX_DTI_DECLARE(cParentNode)

    public:
        cParentNode() = default;
        void registerProperties(VxPropertyList* list) override;
        u8 mParentJointNo = 255;
    };

    uCnsParentN() = default;
    ~uCnsParentN() override;
    uCnsParentN(const uCnsParentN&) = delete;
    uCnsParentN& operator=(const uCnsParentN&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void move() override;
    // Takes the pairs; the next update attaches.
    void setResource(cResource* resource) override;
    cResource* getResource() const override;
    // One node per joint record, paired with the same number in the parent.
    void setJoints(uModel::Joint* const* joints, u32 count) override;
    void applyNode(u32 index, uModel::Joint* joint, uModel* model) override;
    // Every node depends on its parent joint once there is a parent model.
    bool hasNodeDepend(u32) const override { return mpParentModel != nullptr; }
    uModel::Joint* getNodeDependJoint(u32 index, u32) const override;
    cNode* createNode() override { return new cParentNode; }
    void onNodesChanged() override { mppParentNodes = reinterpret_cast<cParentNode**>(mppNodes); }

    // Stores the model and re-attaches every node.
    void setParentModel(uModel* model);
    cParentNode* getParentNode(u32 i) const { return static_cast<cParentNode*>(getNode(i)); }

    rCnsParentN* mpResource = nullptr;
    uModel* mpParentModel = nullptr;
    cParentNode** mppParentNodes = nullptr;
    u32 mAttr = 7;

private:
    uModel* getParentModelProperty() const { return mpParentModel; }
    VxObject* getNodeProperty(u32 i) const { return getNode(i); }
    void setNodeProperty(VxObject*, u32) {}
    u32 getNodeCount() const { return getNodeNum(); }
    bool resizeNodes(u32 n) { return setNodeNum(n); }
};
