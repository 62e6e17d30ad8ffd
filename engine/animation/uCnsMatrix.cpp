/*
 * Overwrites a joint's world matrix with mMat, or blends towards it, and then puts back the parts
 * that the two switches protect. The matrix comes from a resource, a property or setMatrix. Joint
 * numbers are stored even without a model, so that update can attach later.
 */
#include "engine/animation/uCnsMatrix.h"

#include "engine/animation/rConstraint.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxMatrixOps.h"

VX_DTI_DEFINE(uCnsMatrix, uConstraint, 0);

uCnsMatrix::~uCnsMatrix() {
    cResource* held = mpCnsMatrixRes;
    releaseResource(&held);
}

void uCnsMatrix::registerProperties(VxPropertyList* list) {
    uConstraint::registerProperties(list);
    list->addAccessorCustom<&uConstraint::getResourceProperty, &uConstraint::setResourceProperty>(
        this, "mpCnsMatrixRes", "resource");
    list->addAccessor<VX_TYPE_S32, &uCnsMatrix::getJointProperty, &uCnsMatrix::setJointProperty>(this, "Joint");
    list->addMember<VX_TYPE_MATRIX44>(this, "mMat", &mMat);
}

void uCnsMatrix::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    // Only the translation row depends on where the origin lies; the axes stay.
    mMat.m[3][0] += offset.x, mMat.m[3][1] += offset.y, mMat.m[3][2] += offset.z;
}

void uCnsMatrix::apply(uModel::Joint* joint, uModel* model) {
    if (!mEnable) return;
    // A copy, not a reference: the rows put back at the end must come from the pose before the
    // overwrite.
    const VxMatrix o = joint->mWorld;
    if (!(mBlendWeight < 1.0f)) {
        joint->mWorld = mMat;
    } else {
        // Both poses are taken into the parent's frame, blended and taken back. With an unrotated
        // parent at x 10, the joint at 12 and mMat at 16, the blend works on 2 and 6, and the
        // product with p adds the 10 again.
        const VxMatrix& p = parentWorld(joint, model);
        const VxMatrix pinv = cnsInverse(p);
        const VxMatrix b = blendMatrix(vxMul(mMat, pinv), vxMul(o, pinv), mBlendWeight);
        joint->mWorld = vxMul(b, p);
    }
    if (!mApplyTrans) vxSetRow(joint->mWorld, 3, vxRow(o, 3));
    if (!mApplyRot)
        for (int r = 0; r < 3; ++r) vxSetRow(joint->mWorld, r, vxRow(o, r));
}

void uCnsMatrix::setResource(cResource* resource) {
    // Null passes this test and releases the held resource, leaving mMat and the joint number as
    // they are. The held resource given again changes nothing.
    if (resource && (!resource->isKindOf(&rCnsMatrix::DTI) || resource == mpCnsMatrixRes)) return;
    cResource* held = mpCnsMatrixRes;
    releaseResource(&held);
    mpCnsMatrixRes = nullptr;
    if (!resource || !resource->addRef()) return;
    mpCnsMatrixRes = static_cast<rCnsMatrix*>(resource);
    uConstraint::setResource(resource);
    mMat = mpCnsMatrixRes->mMat;
    mJointNo = mpCnsMatrixRes->mJoint;
    if (getModel()) attachJointNo(getModel(), mJointNo);
}

cResource* uCnsMatrix::getResource() const { return mpCnsMatrixRes; }

void uCnsMatrix::setJoints(uModel::Joint* const* joints, u32 count) {
    if (count == 0 || !joints || !joints[0]) return;
    mJointNo = joints[0]->mNo;
    if (getModel()) attachJointNo(getModel(), mJointNo);
}

bool uCnsMatrix::setJointNo(u32 jointNo) {
    // Stored before the model test, so a false return still changes the number.
    mJointNo = jointNo;
    if (!getModel()) return false;
    return attachJointNo(getModel(), jointNo);
}

void uCnsMatrix::setup(uModel* model, u32 jointNo, u32 priority) {
    setModel(model);
    setPriority(priority);
    mJointNo = jointNo;
    if (getModel()) attachJointNo(getModel(), jointNo);
}
