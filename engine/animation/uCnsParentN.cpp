/*
 * Drives joints of this unit's model from joints of a second model, one pair of numbers per node.
 * setResource and setJoints only fill the node list; the joints are hung at an update, which
 * setParentModel runs at once. A node's child constraint ends up in applyNode, which looks the
 * followed joint up anew through getNodeDependJoint, builds the wanted matrix with cnsFollowMatrix
 * and blends it over the joint's own. The parent model is a plain pointer, so move has to drop it
 * once it stops being active.
 */
#include "engine/animation/uCnsParentN.h"

#include "engine/animation/rConstraint.h"
#include "engine/animation/uCnsParent.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxMatrixOps.h"

VX_DTI_DEFINE(uCnsParentN, uCnsSkeleton, 0);
VX_DTI_DEFINE_NAMED(uCnsParentN::cParentNode, "uCnsParentN::cParentNode", uCnsSkeleton::cNode, 0);

void uCnsParentN::cParentNode::registerProperties(VxPropertyList* list) {
    uCnsSkeleton::cNode::registerProperties(list);
    list->addMember<VX_TYPE_U8>(this, "mParentJointNo", &mParentJointNo);
}

uCnsParentN::~uCnsParentN() {
    cResource* held = mpResource;
    releaseResource(&held);
}

void uCnsParentN::registerProperties(VxPropertyList* list) {
    uConstraint::registerProperties(list);
    list->addAccessorCustom<&uConstraint::getResourceProperty, &uConstraint::setResourceProperty>(this, "mpResource",
                                                                                                  "resource");
    list->addAccessor<VX_TYPE_CLASSREF, &uCnsParentN::getParentModelProperty, &uCnsParentN::setParentModel>(
        this, "mpParentModel", VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_U32>(this, "mNodeNum", &mNodeNum, VxProperty::ATTR_READONLY);
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &uCnsParentN::getNodeProperty, &uCnsParentN::setNodeProperty,
                             &uCnsParentN::getNodeCount, &uCnsParentN::resizeNodes>(this, "mppNodes");
    list->addMember<VX_TYPE_U32>(this, "mAttr", &mAttr);
}

void uCnsParentN::move() {
    if (mpParentModel && !mpParentModel->isActive()) mpParentModel = nullptr;
    uConstraint::move();
}

void uCnsParentN::setParentModel(uModel* model) {
    mpParentModel = model;
    update();
}

void uCnsParentN::setResource(cResource* resource) {
    cResource* held = mpResource;
    const bool taken = takeResource(&held, resource, &rCnsParentN::DTI);
    mpResource = static_cast<rCnsParentN*>(held);
    if (!taken) return;
    mAttr = mpResource->mAttr2;
    // When the node array cannot be had, the old nodes keep their old pairs although mAttr is
    // already the new one.
    if (!setNodeNum(mpResource->getJointNum())) return;
    for (u32 i = 0; i < mNodeNum; ++i) {
        mppParentNodes[i]->mJointNo = mpResource->getJointNo(i);
        mppParentNodes[i]->mParentJointNo = mpResource->getParentNo(i);
    }
}

cResource* uCnsParentN::getResource() const { return mpResource; }

void uCnsParentN::setJoints(uModel::Joint* const* joints, u32 count) {
    if (!joints || !setNodeNum(count)) return;
    for (u32 i = 0; i < count; ++i) {
        // A null entry keeps its place in the list under number 255, so later entries still match
        // their index.
        const u8 no = joints[i] ? joints[i]->mNo : static_cast<u8>(255);
        mppParentNodes[i]->mJointNo = no;
        mppParentNodes[i]->mParentJointNo = no;
    }
}

uModel::Joint* uCnsParentN::getNodeDependJoint(u32 index, u32) const {
    const cParentNode* node = getParentNode(index);
    return mpParentModel && node ? mpParentModel->findJoint(node->mParentJointNo) : nullptr;
}

void uCnsParentN::applyNode(u32 index, uModel::Joint* joint, uModel*) {
    const uModel::Joint* parent = getNodeDependJoint(index, 0);
    if (!parent || mAttr == 0 || mAttr > 7) return;
    const VxMatrix& j = joint->mWorld;
    // The arguments run orientation, scale, position, while the bits run 1, 4, 2. With mAttr 5 the
    // joint takes axes and lengths and keeps its own position; 0 or 8 has already returned above.
    const VxMatrix m = cnsFollowMatrix(j, parent->mWorld, (mAttr & 1u) != 0, (mAttr & 4u) != 0, (mAttr & 2u) != 0);
    joint->mWorld = mBlendWeight == 1.0f ? m : blendMatrix(m, j, mBlendWeight);
}
