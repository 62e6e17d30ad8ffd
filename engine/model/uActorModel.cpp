/*
 * Poses an animated model at an offset from its stored place and ties joints of it to joints of
 * its parent unit. Setting a joint number hangs the attachment on the owner's joint, and apply
 * later copies the parent's matrix into the joint it is given. A move adds the offsets, builds
 * pose and matrices, puts the stored place back and only then calls the montage.
 */
#include "engine/model/uActorModel.h"

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/math/VxVectorOps.h"

VX_DTI_DEFINE(uActorModel, uModel, 0);
// The attachment is listed as a plain object, as the class tables give it.
VX_DTI_DEFINE_NAMED(uActorModel::Constraint, "uActorModel::Constraint", VxObject, 0);
VX_DTI_DEFINE_UNLISTED(uActorModel::Montage, cResource, VxDTI::ATTR_ABSTRACT);

// ---- Constraint ----

void uActorModel::Constraint::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_U32>(this, "mParentJntNo", &mParentJntNo);
    list->addAccessor<VX_TYPE_U32, &Constraint::getJointNo, &Constraint::setJointNo>(this, "mJntNo");
}

void uActorModel::Constraint::apply(Joint* joint, uModel* model) {
    uCoord* parent = model ? model->getParent() : nullptr;
    // Without a parent unit the joint keeps the matrix it already has.
    if (!parent || !joint) return;
    if (const VxMatrix* m = parent->getWorldMatrix(static_cast<s32>(mParentJntNo))) joint->mWorld = *m;
}

void uActorModel::Constraint::setJointNo(u32 n) {
    if (mpOwner && mJntNo < 256) {
        Joint* old = mpOwner->findJoint(mJntNo);
        // Another attachment on that joint is not this one's to drop.
        if (old && old->mpConstraint == this) old->setConstraint(nullptr);
    }
    mJntNo = n;
    // The number is stored even when nothing can be attached. A number from 256 up only detaches:
    // 300 drops the old joint and looks for no new one.
    if (!mpOwner || n >= 256) return;
    if (Joint* joint = mpOwner->findJoint(n)) joint->setConstraint(this);
}

// ---- Actor ----

uActorModel::uActorModel() {
    // setJointNo finds joints through the owner, so this must be set before any number is.
    for (Constraint& c : mConstraint) c.mpOwner = this;
    for (u32 i = 0; i < kSlotNum; ++i) getMotionSlot(i).mAttr = kInitialMotionAttr;
}

// The constraints are members of this class and die before the base class does, so a joint still
// pointing at one would be left dangling.
uActorModel::~uActorModel() {
    for (Constraint& c : mConstraint) {
        if (c.mJntNo >= 256) continue;
        Joint* joint = findJoint(c.mJntNo);
        if (joint && joint->mpConstraint == &c) joint->mpConstraint = nullptr;
    }
    if (mpMontage) mpMontage->release();
}

void uActorModel::registerProperties(VxPropertyList* list) {
    uModel::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mOffsetPos", &mOffsetPos);
    list->addMember<VX_TYPE_VECTOR3>(this, "mOffsetAngle", &mOffsetAngle);
    list->addAccessorCustom<&uActorModel::getMontageProperty, &uActorModel::setMontageProperty>(this, "mpMontage",
                                                                                                "resource");
    list->addMember<VX_TYPE_U32>(this, "mMontageNo", &mMontageNo);
    list->addIndexedAccessor<VX_TYPE_CLASS, &uActorModel::getConstraintProperty, nullptr,
                             &uActorModel::getConstraintCount>(this, "mConstraint");
}

void uActorModel::setMontage(cResource* montage) {
    if (montage == mpMontage) return;
    // The new reference is taken before the old one is dropped; if it fails, the old montage
    // stays.
    if (montage && !montage->addRef()) return;
    if (mpMontage) mpMontage->release();
    mpMontage = montage;
}

void uActorModel::move() {
    if (jointModel()) updateMotion();
    const VxVector4 pos = mPos;
    const VxVector4 angle = getAngle();
    mPos = vxAdd(mPos, mOffsetPos);
    mPos.w = pos.w;
    const VxVector4 turned = vxAdd(angle, mOffsetAngle);
    setAngle(turned);
    postMotion();
    updateLocalMatrix();
    updateWorldMatrix();
    // The matrices keep the offset, only the stored place goes back: with mPos.x 10 and an offset
    // of 2 the model stands at 12 and mPos.x is 10 again. Without this the offset would add up
    // with every move.
    mPos = pos;
    setAngle(angle);
    // setMontage takes a resource of any class, so the class is tested before the cast.
    if (mpMontage && mpMontage->isKindOf(&Montage::DTI))
        static_cast<Montage*>(mpMontage)->applyMontage(this, mMontageNo);
}
