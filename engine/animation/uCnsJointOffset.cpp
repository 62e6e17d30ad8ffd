/*
 * Offsets a joint in the frame of its parent: an extra rotation about the joint's own axes, an
 * added translation and a scale factor per axis, all faded by the blend weight. The settings are
 * members that setResource copies from the resource, so apply reads the members and property edits
 * do not reach the resource. Changing the joint number, by any route, re-attaches the constraint
 * if a model is bound.
 */
#include "engine/animation/uCnsJointOffset.h"

#include "engine/animation/rConstraint.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxVectorOps.h"

VX_DTI_DEFINE(uCnsJointOffset, uConstraint, 0);

uCnsJointOffset::~uCnsJointOffset() {
    cResource* held = mpCnsJointOffsetRes;
    releaseResource(&held);
}

void uCnsJointOffset::registerProperties(VxPropertyList* list) {
    uConstraint::registerProperties(list);
    list->addAccessorCustom<&uConstraint::getResourceProperty, &uConstraint::setResourceProperty>(
        this, "mpCnsJointOffsetRes", "resource");
    list->addAccessor<VX_TYPE_S32, &uCnsJointOffset::getJointProperty, &uCnsJointOffset::setJointNo>(this, "Joint");
    list->addMember<VX_TYPE_VECTOR3>(this, "mScl", &mScl);
    list->addMember<VX_TYPE_U32>(this, "mOrder", &mOrder);
    list->addMember<VX_TYPE_VECTOR3>(this, "mRot", &mRot);
    list->addMember<VX_TYPE_VECTOR3>(this, "mTrans", &mTrans);
}

// Without a model the number is only stored. A negative one wraps, so -1 is kept as 0xffffffff.
void uCnsJointOffset::setJointNo(s32 number) {
    mJointNo = static_cast<u32>(number);
    if (getModel()) attachJointNo(getModel(), mJointNo);
}

void uCnsJointOffset::setResource(cResource* resource) {
    // Setting the held resource again returns here, so settings edited since the last copy
    // survive. Null passes on and drops the resource, but leaves the copied settings as they are.
    if (resource && (!resource->isKindOf(&rCnsJointOffset::DTI) || resource == mpCnsJointOffsetRes)) return;
    cResource* held = mpCnsJointOffsetRes;
    releaseResource(&held);
    mpCnsJointOffsetRes = nullptr;
    if (!resource || !resource->addRef()) return;
    mpCnsJointOffsetRes = static_cast<rCnsJointOffset*>(resource);
    uConstraint::setResource(resource);
    const rCnsJointOffset& r = *mpCnsJointOffsetRes;
    mOrder = r.mOrder;
    mScl = {r.mScl.x, r.mScl.y, r.mScl.z, 0.0f};
    mRot = {r.mRot.x, r.mRot.y, r.mRot.z, 0.0f};
    mTrans = {r.mTrans.x, r.mTrans.y, r.mTrans.z, 0.0f};
    mJointNo = r.mJoint;
    if (getModel()) attachJointNo(getModel(), mJointNo);
}

cResource* uCnsJointOffset::getResource() const { return mpCnsJointOffsetRes; }

void uCnsJointOffset::setJoints(uModel::Joint* const* joints, u32 count) {
    if (count == 0 || !joints || !joints[0]) return;
    mJointNo = joints[0]->mNo;
    if (getModel()) attachJointNo(getModel(), mJointNo);
}

void uCnsJointOffset::apply(uModel::Joint* joint, uModel* model) {
    if (!mEnable) return;
    const f32 w = mBlendWeight;
    const VxMatrix r =
        matrixFromEulerOrder({mRot.x * kVxDegToRad, mRot.y * kVxDegToRad, mRot.z * kVxDegToRad, 0.0f}, mOrder);
    const VxMatrix& p = parentWorld(joint, model);
    const VxMatrix l = vxMul(joint->mWorld, cnsInverse(p));
    VxVector4 u[3];
    f32 scale[3];
    for (int i = 0; i < 3; ++i) {
        const VxVector4 row = vxRow(l, i);
        const f32 s = vxLength4(row);
        // A row without length has no direction: it stays as it is.
        u[i] = s >= kVxEpsilon ? vxScale(row, 1.0f / s) : row;
        // Blends the factor, not the length: with length 2, mScl 3 and weight 0.5 this gives 3 + 1
        // = 4, halfway from 2 to 6.
        scale[i] = s * (&mScl.x)[i] * w + (1.0f - w) * s;
    }
    const VxVector4 t = vxAdd(vxRow(l, 3), {mTrans.x * w, mTrans.y * w, mTrans.z * w, 0.0f});
    VxVector4 q = quaternionFromMatrix(r);
    // q and -q are the same rotation; the one with w >= 0 blends from identity the short way and
    // keeps the sum below from vanishing at weights from 0 to 1.
    if (q.w < 0.0f) q = vxScale(q, -1.0f);
    const VxVector4 id{0, 0, 0, 1};
    const VxMatrix m = quaternionToMatrix(vxNormalize4(vxAdd(id, vxScale(vxSub(q, id), w))));
    VxMatrix n;
    for (int i = 0; i < 3; ++i)
        vxSetRow(n, i, vxAdd(vxAdd(vxScale(u[0], m.m[i][0]), vxScale(u[1], m.m[i][1])), vxScale(u[2], m.m[i][2])));
    vxSetRow(n, 3, t);
    joint->mWorld = vxMul(n, p);
    // The lengths taken out above return only after the rotation, so they stay on the joint's
    // turned axes; row 3, the position, is not scaled.
    for (int i = 0; i < 3; ++i) vxSetRow(joint->mWorld, i, vxScale(vxRow(joint->mWorld, i), scale[i]));
}
