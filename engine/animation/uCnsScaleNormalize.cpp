/*
 * Strips scale from a single joint by dividing each of its axis rows by that row's length. A joint
 * number, whether it comes from the resource, a joint list or the property, goes through
 * setJointNo, which attaches at once; update attaches again to the stored number.
 */
#include "engine/animation/uCnsScaleNormalize.h"

#include "engine/animation/rConstraint.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxVectorOps.h"

VX_DTI_DEFINE(uCnsScaleNormalize, uConstraint, 0);

uCnsScaleNormalize::~uCnsScaleNormalize() {
    cResource* held = mpResource;
    releaseResource(&held);
}

void uCnsScaleNormalize::registerProperties(VxPropertyList* list) {
    uConstraint::registerProperties(list);
    list->addAccessorCustom<&uConstraint::getResourceProperty, &uConstraint::setResourceProperty>(this, "mpResource",
                                                                                                  "resource");
    list->addAccessor<VX_TYPE_U32, &uCnsScaleNormalize::getJointNo, &uCnsScaleNormalize::setJointNo>(this, "Joint");
}

void uCnsScaleNormalize::apply(uModel::Joint* joint, uModel*) {
    if (!mEnable) return;
    for (int r = 0; r < 3; ++r) {
        const VxVector4 row = vxRow(joint->mWorld, r);
        const f32 len = vxLength4(row);
        // A row shorter than the epsilon is left alone, since dividing by its length would blow it
        // up. A row (0, 2, 0, 0) becomes (0, 1, 0, 0).
        if (len >= kVxEpsilon) vxSetRow(joint->mWorld, r, vxScale(row, 1.0f / len));
    }
}

void uCnsScaleNormalize::update() {
    if (isJointNoValid(getModel(), mJointNo)) attachJointNo(getModel(), mJointNo);
}

void uCnsScaleNormalize::setJointNo(u32 jointNo) {
    // The test comes first so that a refused number keeps both the old attachment and the old
    // mJointNo.
    if (!isJointNoValid(getModel(), jointNo)) return;
    attachJointNo(getModel(), jointNo);
    mJointNo = jointNo;
}

void uCnsScaleNormalize::setResource(cResource* resource) {
    cResource* held = mpResource;
    const bool taken = takeResource(&held, resource, &rCnsScaleNormalize::DTI);
    mpResource = static_cast<rCnsScaleNormalize*>(held);
    if (taken) setJointNo(mpResource->mJointNo);
}

cResource* uCnsScaleNormalize::getResource() const { return mpResource; }

void uCnsScaleNormalize::setJoints(uModel::Joint* const* joints, u32 count) {
    if (count > 0 && joints && joints[0]) setJointNo(joints[0]->mNo);
}
