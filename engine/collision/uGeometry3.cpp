/*
 * Keeps a private copy of one joint group out of a shared resource and drives collision from it.
 * Setting a new resource, ID or index leads to restoreGeometry, which overwrites the copy with the
 * picked group; mFlgUseGroupID decides which of the two picks counts. Each move then updates the
 * copy first and writes its shapes into the collision node after that, so the node gets the shapes
 * of the same step. The resource is reference counted, while the node is owned outright and
 * deleted with the unit.
 */
#include "engine/collision/uGeometry3.h"

#include <algorithm>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/cGeometryJoint.h"
#include "engine/collision/rGeometry2.h"
#include "engine/core/VxPropertyList.h"
#include "engine/model/uModel.h"

VX_DTI_DEFINE(uGeometry3, cUnit, 0);

uGeometry3::uGeometry3() = default;

uGeometry3::~uGeometry3() {
    delete mpColliderNode;
    mpColliderNode = nullptr;
    if (mpRGeometry) mpRGeometry->release();
    mpRGeometry = nullptr;
}

void uGeometry3::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addAccessor<VX_TYPE_CLASSREF, &uGeometry3::getModelProperty, &uGeometry3::setModelProperty>(
        this, "AttachModel", VxProperty::ATTR_NOSAVE | VxProperty::ATTR_REFERENCE);
    // Stands ahead of the group picks: setUseGroupID and setUseGroupIndex refuse a value while no
    // resource is set, so a reader that applies the list in order must get the resource first.
    list->addAccessor<VX_TYPE_CLASSREF, &uGeometry3::getResourceProperty, &uGeometry3::setResourceProperty>(
        this, "mpRGeometry");
    list->addMember<VX_TYPE_CLASS>(this, "mGeometryGroup", &mGeometryGroup);
    list->addAccessor<VX_TYPE_CLASSREF, &uGeometry3::getNodeProperty, &uGeometry3::setNodeProperty>(this,
                                                                                                    "mpColliderNode");
    // Writing this flag copies nothing. A switch between ID and index reaches the shapes when
    // restoreGeometry next runs, for instance through the RestoreGeometry event.
    list->addMember<VX_TYPE_BOOL>(this, "mFlgUseGroupID", &mFlgUseGroupID);
    list->addMember<VX_TYPE_U32>(this, "mUserPtrUseMode", &mUserPtrUseMode);
    list->addAccessor<VX_TYPE_U32, &uGeometry3::getUseGroupID, &uGeometry3::setUseGroupID>(this, "mUseGroupID");
    list->addAccessor<VX_TYPE_U32, &uGeometry3::getUseGroupIndex, &uGeometry3::setUseGroupIndex>(this,
                                                                                                 "mUseGroupIndex");
    list->addEvent<&uGeometry3::restoreGeometry>(this, "RestoreGeometry", VxProperty::ATTR_NOSAVE);
}

VxObject* uGeometry3::getResourceProperty() const { return mpRGeometry; }

void uGeometry3::setResourceProperty(VxObject* object) {
    // An object of another class counts as null and so drops the current resource.
    setResource(object && object->isKindOf(&rGeometry3::DTI) ? static_cast<rGeometry3*>(object) : nullptr);
}

VxObject* uGeometry3::getModelProperty() const { return mGeometryGroup.getModel(); }

void uGeometry3::setModelProperty(VxObject* object) {
    mGeometryGroup.setModel(object && object->isKindOf(&uModel::DTI) ? static_cast<uModel*>(object) : nullptr);
}

void uGeometry3::setNodeProperty(VxObject* object) {
    setColliderNode(object && object->isKindOf(&nCollision::cCollisionNodeObject::DTI)
                        ? static_cast<nCollision::cCollisionNodeObject*>(object)
                        : nullptr);
}

void uGeometry3::setColliderNode(nCollision::cCollisionNodeObject* node) {
    // Setting the node already held must do nothing, since the delete below would free the object
    // being kept.
    if (node == mpColliderNode) return;
    delete mpColliderNode;
    mpColliderNode = node;
}

void uGeometry3::setResource(rGeometry3* resource) {
    if (resource == mpRGeometry) return;
    if (mpRGeometry) mpRGeometry->release();
    mpRGeometry = resource;
    if (resource) resource->addRef();
    // With a null resource this finds no group and returns, so the shapes copied last stay in
    // mGeometryGroup.
    restoreGeometry();
}

void uGeometry3::setUseGroupID(u32 id) {
    // Both picks start at -1, so on a fresh unit 0xFFFFFFFF casts to the same value and counts as
    // unchanged.
    if (static_cast<s32>(id) == mUseGroupID) return;
    if (!mpRGeometry || !mpRGeometry->getGroupByUniqueId(id)) return;
    mUseGroupID = static_cast<s32>(id);
    // An ID chosen while the unit picks by index is stored, but copies nothing yet.
    if (mFlgUseGroupID) restoreGeometry();
}

void uGeometry3::setUseGroupIndex(u32 index) {
    if (static_cast<s32>(index) == mUseGroupIndex) return;
    if (!mpRGeometry || !mpRGeometry->getGroupByIndex(index)) return;
    mUseGroupIndex = static_cast<s32>(index);
    if (!mFlgUseGroupID) restoreGeometry();
}

nCollision::cGeometryJointGroup* uGeometry3::getResourceGroup() const {
    if (!mpRGeometry) return nullptr;
    return mFlgUseGroupID ? mpRGeometry->getGroupByUniqueId(static_cast<u32>(mUseGroupID))
                          : mpRGeometry->getGroupByIndex(static_cast<u32>(mUseGroupIndex));
}

void uGeometry3::restoreGeometry() {
    nCollision::cGeometryJointGroup* source = getResourceGroup();
    if (!source) return;
    uModel* model = mGeometryGroup.getModel();
    mGeometryGroup.copyFrom(*source, true, true, true);
    // The model is read before the copy and set again after it, so the unit's group stays on its
    // own model whatever the copy brought along.
    mGeometryGroup.setModel(model);
}

void uGeometry3::move() {
    mGeometryGroup.update();
    syncColliderNode();
}

void uGeometry3::syncColliderNode() {
    if (!mpColliderNode) return;
    const u32 n = mGeometryGroup.getGeometryNum();
    // Parts go from the end so that the indices of the others hold: with five parts and three
    // shapes, index 4 goes first and then 3.
    while (mpColliderNode->getGeometryNum() > n)
        mpColliderNode->removeGeometry(static_cast<s32>(mpColliderNode->getGeometryNum()) - 1, true);
    for (u32 i = 0; i < n; ++i) {
        nCollision::cGeometryJoint* geometry = mGeometryGroup.getJointGeometry(static_cast<s32>(i));
        if (!geometry || !geometry->mpAttachGeometry) continue;
        const auto index = static_cast<s32>(i);
        // Mode 0 points each part at its joint and mode 2 at the joint's free object; in another
        // mode the pointer read here is written back unchanged.
        VxObject* user = mpColliderNode->getGeometryUserPtr(index);
        if (mUserPtrUseMode == 0) user = geometry;
        if (mUserPtrUseMode == 2) user = geometry->mpFreeObject;
        // A part that exists takes the new shape but keeps its attribute and user ID, so values
        // set on the node by others survive each move.
        if (i < mpColliderNode->getGeometryNum())
            mpColliderNode->setGeometryExpansion(geometry->mpAttachGeometry, index,
                                                 mpColliderNode->getGeometryAttribute(index),
                                                 mpColliderNode->getGeometryUserID(index), user, false, false);
        else
            mpColliderNode->addGeometryExpansion(geometry->mpAttachGeometry, 0xFFFFFFFFu, i, user, false, false);
    }
    if (mUserPtrUseMode == 0) mpColliderNode->Owner = &mGeometryGroup;
    if (mUserPtrUseMode == 2) mpColliderNode->Owner = mGeometryGroup.mpFreeObject;
}

void uGeometry3::shiftOrigin(const VxVector4& offset, const VxVector4& total) {
    if (mGeometryGroup.getModel()) return;
    nCollision::cGeometryJointGroup* source = getResourceGroup();
    // Copying the authored shapes back, instead of adding one more offset, drops the rounding
    // error that earlier float shifts left behind.
    if (source && total.x == 0.0f && total.y == 0.0f && total.z == 0.0f) {
        const u32 n = std::min(source->getGeometryNum(), mGeometryGroup.getGeometryNum());
        for (u32 i = 0; i < n; ++i) {
            VxGeometry* from = source->getGeometryShape(static_cast<s32>(i));
            VxGeometry* to = mGeometryGroup.getGeometryShape(static_cast<s32>(i));
            // The values are written into the existing shape, so both must be of the same type.
            if (!from || !to || from->getType() != to->getType()) continue;
            nCollision::assignShape(to, *from);
            nCollision::translateShape(to, total);
        }
        return;
    }
    for (u32 i = 0; i < mGeometryGroup.getGeometryNum(); ++i)
        if (VxGeometry* shape = mGeometryGroup.getGeometryShape(static_cast<s32>(i)))
            nCollision::translateShape(shape, offset);
}
