/*
 * Drives several joints from one constraint: the unit owns groups, and a group owns nodes that
 * name joints plus one child constraint per node, which sits on that node's joint. An apply on a
 * joint goes from the child to its group with the node's index, and questions about dependencies
 * go through the group to the unit. Binding runs the other way: the unit's update detaches
 * everything, lets the groups attach their children, then attaches the unit itself. Changing a
 * node or group count leaves joints detached until an update follows.
 */
#include "engine/animation/uCnsGroup.h"

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"

VX_DTI_DEFINE(uCnsGroup, uConstraint, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE_NAMED(uCnsGroup::cGroup, "uCnsGroup::cGroup", VxObject, 0);
VX_DTI_DEFINE_NAMED(uCnsGroup::cNode, "uCnsGroup::cNode", VxObject, 0);
VX_DTI_DEFINE_NAMED(uCnsGroup::cCnsChild, "uCnsGroup::cCnsChild", uConstraint, VxDTI::ATTR_HIDDEN);

// ---- Node and child ----

void uCnsGroup::cNode::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mJointNo", &mJointNo);
}

void uCnsGroup::cCnsChild::apply(uModel::Joint* joint, uModel* model) {
    if (mpGroup) mpGroup->applyNode(mIndex, joint, model);
}

bool uCnsGroup::cCnsChild::hasDepend() const { return mpGroup && mpGroup->hasNodeDepend(mIndex); }

// The number is the unit's own, whichever node the child serves; it is 0 without a group, an owner
// or a dependency.
u32 uCnsGroup::cCnsChild::getDependJointNum() const {
    return hasDepend() && mpGroup->getOwner() ? mpGroup->getOwner()->getDependJointNum() : 0;
}

uModel::Joint* uCnsGroup::cCnsChild::getDependJoint(u32 argument) const {
    return mpGroup ? mpGroup->getNodeDependJoint(mIndex, argument) : nullptr;
}

// ---- Group ----

uCnsGroup::cGroup::~cGroup() {
    // Children go first, each leaving its joint before it is deleted, while mNodeNum still gives
    // the length of both arrays.
    deleteChildren();
    for (u32 i = 0; i < mNodeNum; ++i) delete mppNodes[i];
    if (mppNodes) vxObjectFree(&cGroup::DTI, mppNodes);
}

void uCnsGroup::cGroup::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addEvent32<&cGroup::updateEvent>(this, "Update", 0);
    list->addEvent32<&cGroup::removeEvent>(this, "Remove", 0);
    list->addEvent<&cGroup::dependResetEvent>(this, "Depend Reset");
    // Not saved under this name; the indexed "Nodes" property below uses the same count getter and
    // setter.
    list->addAccessor<VX_TYPE_U32, &cGroup::getNodeNumProperty, &cGroup::setNodeNumProperty>(this, "NodeNum",
                                                                                             VxProperty::ATTR_NOSAVE);
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &cGroup::getNodeProperty, &cGroup::setNodeProperty,
                             &cGroup::getNodeNumProperty, &cGroup::setNodeNumProperty>(this, "Nodes");
}

void uCnsGroup::cGroup::setPriority(u32 priority) {
    for (u32 i = 0; i < mNodeNum && mppChildren; ++i) mppChildren[i]->setPriority(priority);
}

// Attaches all nodes or none: the first one that fails detaches the whole group and returns before
// the owner is notified. A group without a model or nodes stays unattached, so mAttached implies
// that node 0 exists.
bool uCnsGroup::cGroup::update(bool notify) {
    mAttached = false;
    uModel* model = mpOwner ? mpOwner->getModel() : nullptr;
    if (model && mNodeNum != 0 && mppChildren) {
        for (u32 i = 0; i < mNodeNum; ++i) {
            const cNode* node = getNode(i);
            if (!node || !mppChildren[i]->attachJointNo(model, node->mJointNo)) {
                remove(false);
                return false;
            }
        }
        mAttached = true;
        onAttached();
    }
    if (notify && mpOwner) mpOwner->onUpdated();
    return mAttached;
}

void uCnsGroup::cGroup::remove(bool notify) {
    for (u32 i = 0; i < mNodeNum && mppChildren; ++i) mppChildren[i]->detachJoint();
    mAttached = false;
    if (notify && mpOwner) mpOwner->onUpdated();
}

bool uCnsGroup::cGroup::hasNodeDepend(u32) const { return mpOwner && mpOwner->hasDepend(); }

uModel::Joint* uCnsGroup::cGroup::getNodeDependJoint(u32, u32 argument) const {
    return mpOwner ? mpOwner->getDependJoint(argument) : nullptr;
}

void uCnsGroup::cGroup::deleteChildren() {
    if (!mppChildren) return;
    for (u32 i = 0; i < mNodeNum; ++i) {
        // A child never has a model of its own: leave its joint by hand.
        mppChildren[i]->detachJoint();
        delete mppChildren[i];
    }
    vxObjectFree(&cCnsChild::DTI, mppChildren);
    mppChildren = nullptr;
}

// Resizes the group, keeping the nodes below n and rebuilding every child. Going from 3 nodes to 5
// keeps 0 to 2 and creates 3 and 4; going back deletes 3 and 4. If an allocation fails, nodes and
// children survive, but the joints are already detached.
bool uCnsGroup::cGroup::setNodeNum(u32 n) {
    if (n == mNodeNum) return true;
    remove(false);
    cNode** nodes = nullptr;
    cCnsChild** children = nullptr;
    if (n != 0) {
        nodes = static_cast<cNode**>(vxObjectTryAlloc(&cGroup::DTI, sizeof(cNode*) * n, 16));
        children = static_cast<cCnsChild**>(vxObjectTryAlloc(&cCnsChild::DTI, sizeof(cCnsChild*) * n, 16));
        if (!nodes || !children) {
            if (nodes) vxObjectFree(&cGroup::DTI, nodes);
            if (children) vxObjectFree(&cCnsChild::DTI, children);
            return false;
        }
    }
    // Must run before mNodeNum changes, since it walks the old children by the old count.
    deleteChildren();
    for (u32 i = 0; i < n; ++i) nodes[i] = i < mNodeNum ? mppNodes[i] : createNode(i);
    for (u32 i = n; i < mNodeNum; ++i) delete mppNodes[i];
    if (mppNodes) vxObjectFree(&cGroup::DTI, mppNodes);
    mppNodes = nodes;
    mNodeNum = n;
    for (u32 i = 0; i < n; ++i) children[i] = new cCnsChild(this, i);
    mppChildren = children;
    onNodesChanged();
    return true;
}

// ---- The unit ----

uCnsGroup::~uCnsGroup() {
    remove();
    for (u32 i = 0; i < mGroupNum; ++i) delete mppGroups[i];
    if (mppGroups) vxObjectFree(&uCnsGroup::DTI, mppGroups);
    if (mpPendingResource) mpPendingResource->release();
}

void uCnsGroup::registerProperties(VxPropertyList* list) {
    uConstraint::registerProperties(list);
    list->addAccessorCustom<&uCnsGroup::getResourceProperty, &uCnsGroup::setResourceProperty>(this, "mpResource",
                                                                                              "resource");
}

// Holds a reference to the new resource until move applies it; null drops the waiting one and
// clears the resource at once.
void uCnsGroup::setPendingResource(cResource* r) {
    if (mpPendingResource) mpPendingResource->release();
    mpPendingResource = nullptr;
    if (!r) {
        setResource(nullptr);
        return;
    }
    if (r->addRef()) mpPendingResource = r;
}

void uCnsGroup::move() {
    uConstraint::move();
    mStepDone = 0;
    if (!mpPendingResource) return;
    cResource* pending = mpPendingResource;
    // The pending reference is released only after setResource returns, so the resource stays
    // alive during the call.
    setResource(pending);
    pending->release();
    mpPendingResource = nullptr;
    if (mGroupNum != 0 && getModel()) update();
}

void uCnsGroup::setPriority(u32 priority) {
    uConstraint::setPriority(priority);
    // Children get a priority one above the unit's: 5 for the unit gives 6 for them.
    for (u32 i = 0; i < mGroupNum; ++i) mppGroups[i]->setPriority(priority + 1);
}

// Starts by detaching, so a unit with no model, no groups or not ready ends up on no joint.
void uCnsGroup::update() {
    remove();
    uModel* model = getModel();
    if (!model || mGroupNum == 0 || !isReady()) return;
    for (u32 i = 0; i < mGroupNum; ++i) mppGroups[i]->update(false);
    for (u32 i = 0; i < mGroupNum; ++i) {
        const cGroup* g = mppGroups[i];
        // Runs after all groups have tried to attach; a group that failed is passed over.
        if (g->mAttached) attachJointNo(model, g->getNode(0)->mJointNo);
    }
    onUpdated();
}

void uCnsGroup::remove() {
    for (u32 i = 0; i < mGroupNum; ++i) mppGroups[i]->remove(false);
    detachJoint();
}

void uCnsGroup::bindModel(uModel* model) {
    setModel(model);
    if (getModel() && mGroupNum != 0)
        update();
    else
        remove();
}

// An index equal to mGroupNum appends. With 3 groups, inserting at 1 moves groups 1 and 2 to 2 and
// 3. The other groups keep their joints.
bool uCnsGroup::insertGroup(u32 index) {
    if (index > mGroupNum || mGroupNum >= kMaxGroups) return false;
    auto** groups = static_cast<cGroup**>(vxObjectTryAlloc(&uCnsGroup::DTI, sizeof(cGroup*) * (mGroupNum + 1), 16));
    if (!groups) return false;
    for (u32 i = 0; i < index; ++i) groups[i] = mppGroups[i];
    groups[index] = createGroup(index);
    for (u32 i = index; i < mGroupNum; ++i) groups[i + 1] = mppGroups[i];
    if (mppGroups) vxObjectFree(&uCnsGroup::DTI, mppGroups);
    mppGroups = groups;
    ++mGroupNum;
    onGroupsChanged();
    return true;
}

bool uCnsGroup::removeGroup(u32 index) {
    if (index >= mGroupNum) return false;
    cGroup** groups = nullptr;
    // Removing the last group needs no new array, so mppGroups becomes null and no allocation can
    // fail.
    if (mGroupNum > 1) {
        groups = static_cast<cGroup**>(vxObjectTryAlloc(&uCnsGroup::DTI, sizeof(cGroup*) * (mGroupNum - 1), 16));
        if (!groups) return false;
        for (u32 i = 0, j = 0; i < mGroupNum; ++i)
            if (i != index) groups[j++] = mppGroups[i];
    }
    cGroup* gone = mppGroups[index];
    gone->remove(false);
    delete gone;
    vxObjectFree(&uCnsGroup::DTI, mppGroups);
    mppGroups = groups;
    --mGroupNum;
    onGroupsChanged();
    return true;
}

bool uCnsGroup::setGroupNum(u32 n) {
    if (n > kMaxGroups) return false;
    if (n == mGroupNum) return true;
    // Comes before the allocation, so on failure the old groups remain but are detached.
    remove();
    cGroup** groups = nullptr;
    if (n != 0) {
        groups = static_cast<cGroup**>(vxObjectTryAlloc(&uCnsGroup::DTI, sizeof(cGroup*) * n, 16));
        if (!groups) return false;
    }
    // Kept groups move over by pointer; only those from n up are deleted, before mGroupNum takes
    // the new count.
    for (u32 i = 0; i < n; ++i) groups[i] = i < mGroupNum ? mppGroups[i] : createGroup(i);
    for (u32 i = n; i < mGroupNum; ++i) delete mppGroups[i];
    if (mppGroups) vxObjectFree(&uCnsGroup::DTI, mppGroups);
    mppGroups = groups;
    mGroupNum = n;
    onGroupsChanged();
    return true;
}
