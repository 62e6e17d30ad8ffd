/*
 * Holds one joint's rotation inside per-axis limits measured against its parent joint. setJointNo
 * attaches at once, while setResource only stores the values, so an update has to follow it. On
 * apply the world matrix is taken into the parent's frame, split into Euler angles, clamped by
 * clampRotation, rebuilt in the same order, and blended back in world space. The limits are held
 * in radians, and the degree properties convert on the way in and out.
 */
#include "engine/animation/uCnsRotateLimit.h"

#include "engine/animation/rConstraint.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxQuaternion.h"

VX_DTI_DEFINE(uCnsRotateLimit, uConstraint, 0);

namespace {

// An order past the six is read as the last.
VxVector4 eulerOf(const VxMatrix& m, u32 order) { return matrixToEulerOrder(m, order > 5 ? 5u : order); }

f32 clampTo(f32 v, f32 lo, f32 hi) { return v > hi ? hi : (v < lo ? lo : v); }

}  // namespace

uCnsRotateLimit::~uCnsRotateLimit() {
    cResource* held = mpResource;
    releaseResource(&held);
}

void uCnsRotateLimit::registerProperties(VxPropertyList* list) {
    uConstraint::registerProperties(list);
    list->addAccessorCustom<&uConstraint::getResourceProperty, &uConstraint::setResourceProperty>(this, "mpResouce",
                                                                                                  "resource");
    list->addAccessor<VX_TYPE_U32, &uCnsRotateLimit::getJointProperty, &uCnsRotateLimit::setJointProperty>(this,
                                                                                                           "Joint");
    list->addAccessor<VX_TYPE_U32, &uCnsRotateLimit::getOrderProperty, &uCnsRotateLimit::setOrderProperty>(this,
                                                                                                           "Order");
    list->addAccessor<VX_TYPE_U32, &uCnsRotateLimit::getAxisProperty, &uCnsRotateLimit::setAxisProperty>(this, "Axis");
    list->addAccessor<VX_TYPE_VECTOR3, &uCnsRotateLimit::getRotMax, &uCnsRotateLimit::setRotMax>(this, "RotMax");
    list->addAccessor<VX_TYPE_VECTOR3, &uCnsRotateLimit::getRotMin, &uCnsRotateLimit::setRotMin>(this, "RotMin");
}

void uCnsRotateLimit::clampRotation(VxVector4* angles) const {
    f32* a = &angles->x;
    const f32* lo = &mRotMin.x;
    const f32* hi = &mRotMax.x;
    for (u32 k = 0; k < 3; ++k) {
        // Bit k selects angle k: mAxis 5 clamps x and z and lets y through, and bit 8 selects
        // nothing.
        if ((mAxis & (1u << k)) == 0) continue;
        if (a[k] < lo[k])
            a[k] = lo[k];
        else if (a[k] > hi[k])
            a[k] = hi[k];
    }
}

void uCnsRotateLimit::apply(uModel::Joint* joint, uModel*) {
    if (!mEnable) return;
    const uModel::Joint* parent = joint->getParentJoint();
    if (!parent) return;
    const VxMatrix& p = parent->mWorld;
    // Vectors are rows here, so world is local times parent, and the local matrix is world times
    // the parent's inverse.
    VxMatrix local = vxMul(joint->mWorld, cnsInverse(p));
    if (mOrder <= 5) {
        VxVector4 angles = eulerOf(local, mOrder);
        angles.w = 0.0f;
        clampRotation(&angles);
        const VxMatrix r = matrixFromEulerOrder(angles, mOrder);
        // Row 3 is left as it was, so the joint keeps its offset from the parent while its axes
        // are replaced.
        for (int k = 0; k < 3; ++k) vxSetRow(local, k, {r.m[k][0], r.m[k][1], r.m[k][2], 0.0f});
    }
    joint->mWorld = blendMatrix(vxMul(local, p), joint->mWorld, mBlendWeight);
}

void uCnsRotateLimit::update() {
    remove();
    if (isJointNoValid(getModel(), mJointNo)) attachJointNo(getModel(), mJointNo);
}

bool uCnsRotateLimit::setJointNo(u32 jointNo) {
    // The number is stored only once the model is known to have the joint; a refused number leaves
    // the attachment and mJointNo as they were.
    if (!isJointNoValid(getModel(), jointNo)) return false;
    attachJointNo(getModel(), jointNo);
    mJointNo = static_cast<u8>(jointNo);
    return true;
}

void uCnsRotateLimit::setResource(cResource* resource) {
    cResource* held = mpResource;
    const bool taken = takeResource(&held, resource, &rCnsRotateLimit::DTI);
    mpResource = static_cast<rCnsRotateLimit*>(held);
    if (!taken) return;
    const rCnsRotateLimit::Data& d = mpResource->mData;
    mJointNo = d.jointNo;
    // Four bits are kept, so orders 6 to 15 can be stored, and those switch the clamping off in
    // apply.
    mOrder = static_cast<u8>(d.order & 0xFu);
    mAxis = static_cast<u8>(d.axis & 0xFu);
    mRotMax = {d.rotMax.x, d.rotMax.y, d.rotMax.z, 0.0f};
    mRotMin = {d.rotMin.x, d.rotMin.y, d.rotMin.z, 0.0f};
}

cResource* uCnsRotateLimit::getResource() const { return mpResource; }

void uCnsRotateLimit::setJoints(uModel::Joint* const* joints, u32 count) {
    if (count > 0 && joints && joints[0]) setJointNo(joints[0]->mNo);
}

VxVector4 uCnsRotateLimit::getRotMax() const {
    return {mRotMax.x * kVxRadToDeg, mRotMax.y * kVxRadToDeg, mRotMax.z * kVxRadToDeg, 0.0f};
}

VxVector4 uCnsRotateLimit::getRotMin() const {
    return {mRotMin.x * kVxRadToDeg, mRotMin.y * kVxRadToDeg, mRotMin.z * kVxRadToDeg, 0.0f};
}

void uCnsRotateLimit::setRotMax(const VxVector4& d) {
    // Since the maximum stays in [0, pi] and the minimum in [-pi, 0], limits set here contain the
    // zero angle. Writing 200 degrees reads back as 180, and -20 becomes 0. Values from the
    // resource do not pass through this clamp.
    mRotMax = {clampTo(d.x * kVxDegToRad, 0.0f, kVxPi), clampTo(d.y * kVxDegToRad, 0.0f, kVxPi),
               clampTo(d.z * kVxDegToRad, 0.0f, kVxPi), 0.0f};
}

void uCnsRotateLimit::setRotMin(const VxVector4& d) {
    mRotMin = {clampTo(d.x * kVxDegToRad, -kVxPi, 0.0f), clampTo(d.y * kVxDegToRad, -kVxPi, 0.0f),
               clampTo(d.z * kVxDegToRad, -kVxPi, 0.0f), 0.0f};
}
