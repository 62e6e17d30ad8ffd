/*
 * Spreads one constraint over several joints by giving each node a child constraint that calls
 * back with the node's index. mppNodes and mppChildren run in parallel and share mNodeNum, so both
 * must be changed together, through setNodeNum. Changing the count detaches everything and leaves
 * it detached until the next update. Derived classes take part through applyNode, createNode and
 * onNodesChanged, the last being their chance to refresh any copy of the node array pointer.
 */
#include "engine/animation/uCnsSkeleton.h"

#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(uCnsSkeleton, uConstraint, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE_NAMED(uCnsSkeleton::cNode, "uCnsSkeleton::cNode", VxObject, 0);
VX_DTI_DEFINE_NAMED(uCnsSkeleton::cCnsChild, "uCnsSkeleton::cCnsChild", uConstraint, VxDTI::ATTR_HIDDEN);

void uCnsSkeleton::cNode::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mJointNo", &mJointNo);
}

void uCnsSkeleton::cCnsChild::registerProperties(VxPropertyList* list) {
    uConstraint::registerProperties(list);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpCnsSkeleton", &mpOwner,
                                      VxProperty::ATTR_NOSAVE | VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_U32>(this, "mIndex", &mIndex, VxProperty::ATTR_NOSAVE);
}

void uCnsSkeleton::registerProperties(VxPropertyList* list) {
    uConstraint::registerProperties(list);
    list->addAccessorCustom<&uConstraint::getResourceProperty, &uConstraint::setResourceProperty>(this, "mpResource",
                                                                                                  "resource");
    list->addMember<VX_TYPE_U32>(this, "mNodeNum", &mNodeNum, VxProperty::ATTR_NOSAVE | VxProperty::ATTR_READONLY);
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &uCnsSkeleton::getNodeProperty, &uCnsSkeleton::setNodeProperty,
                             &uCnsSkeleton::getNodeCountProperty, &uCnsSkeleton::resizeNodesProperty>(this, "mppNodes");
}

void uCnsSkeleton::cCnsChild::apply(uModel::Joint* joint, uModel* model) {
    if (mpOwner) mpOwner->applyNode(mIndex, joint, model);
}

bool uCnsSkeleton::cCnsChild::hasDepend() const { return mpOwner && mpOwner->hasNodeDepend(mIndex); }

uModel::Joint* uCnsSkeleton::cCnsChild::getDependJoint(u32 argument) const {
    return mpOwner ? mpOwner->getNodeDependJoint(mIndex, argument) : nullptr;
}

uCnsSkeleton::~uCnsSkeleton() {
    // The children are taken off their joints before they are deleted, and both loops need
    // mNodeNum, so it is not cleared first.
    remove();
    deleteChildren();
    for (u32 i = 0; i < mNodeNum; ++i) delete mppNodes[i];
    if (mppNodes) vxObjectFree(&DTI, mppNodes);
}

void uCnsSkeleton::deleteChildren() {
    if (!mppChildren) return;
    for (u32 i = 0; i < mNodeNum; ++i) delete mppChildren[i];
    vxObjectFree(&DTI, mppChildren);
    mppChildren = nullptr;
}

void uCnsSkeleton::update() {
    mAttached = false;
    if (getModel() && mNodeNum != 0 && mppChildren) {
        // The skeleton itself goes on node 0's joint before the children do, and the loop stops at
        // the first joint that cannot be attached. remove then undoes the ones already hung, so a
        // partly attached skeleton does not remain.
        bool ok = attachJointNo(getModel(), mppNodes[0]->mJointNo);
        for (u32 i = 0; ok && i < mNodeNum; ++i) ok = mppChildren[i]->attachJointNo(getModel(), mppNodes[i]->mJointNo);
        if (!ok) {
            remove();
            return;
        }
        mAttached = true;
    }
    onAttached();
}

void uCnsSkeleton::remove() {
    if (mppChildren)
        for (u32 i = 0; i < mNodeNum; ++i) mppChildren[i]->detachJoint();
    detachJoint();
    mAttached = false;
}

void uCnsSkeleton::setPriority(u32 priority) {
    uConstraint::setPriority(priority);
    if (mppChildren)
        for (u32 i = 0; i < mNodeNum; ++i) mppChildren[i]->setPriority(priority);
}

bool uCnsSkeleton::rebuildChildren() {
    deleteChildren();
    if (mNodeNum == 0) return true;
    auto** children = static_cast<cCnsChild**>(vxObjectTryAlloc(&DTI, sizeof(cCnsChild*) * mNodeNum, 16));
    // Without the block the nodes stay childless: update then attaches
    // nothing but the skeleton.
    if (!children) return false;
    for (u32 i = 0; i < mNodeNum; ++i) children[i] = new cCnsChild(this, i);
    mppChildren = children;
    // Fresh children start with a default priority; this call passes the skeleton's own on to
    // them, which is why mppChildren is set first.
    setPriority(mPriority);
    return true;
}

bool uCnsSkeleton::setNodeNum(u32 n) {
    if (n == mNodeNum) return true;
    remove();
    cNode** nodes = nullptr;
    if (n != 0) {
        nodes = static_cast<cNode**>(vxObjectTryAlloc(&DTI, sizeof(cNode*) * n, 16));
        if (!nodes) return false;
    }
    // deleteChildren walks the old count, so it has to run before mNodeNum changes.
    deleteChildren();
    // Nodes that survive are moved over by pointer and keep their settings. Going from 3 to 5
    // keeps nodes 0 to 2 and creates 3 and 4; going from 5 to 3 deletes 3 and 4.
    for (u32 i = 0; i < n; ++i) nodes[i] = i < mNodeNum ? mppNodes[i] : createNode();
    for (u32 i = n; i < mNodeNum; ++i) delete mppNodes[i];
    if (mppNodes) vxObjectFree(&DTI, mppNodes);
    mppNodes = nodes;
    mNodeNum = n;
    rebuildChildren();
    onNodesChanged();
    return true;
}
