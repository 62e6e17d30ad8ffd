/*
 * Derives a camera's world eye and target from the view matrix its derived class supplies, and
 * stores both in movePassB. Only the distance between mCameraPos and mTargetPos is used here, not
 * their direction. After shiftOrigin the stored pair is out of date until the next movePassB.
 */
#include "engine/scene/uCamera.h"

#include "engine/core/VxPropertyList.h"
#include "engine/scene/sCamera.h"

VX_DTI_DEFINE(uCamera, cUnit, VxDTI::ATTR_ABSTRACT);

uCamera::uCamera() = default;
uCamera::~uCamera() = default;

void uCamera::registerPlacement(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mCameraPos", &mCameraPos);
    list->addMember<VX_TYPE_VECTOR3>(this, "mTargetPos", &mTargetPos);
    list->addMember<VX_TYPE_VECTOR3>(this, "mCameraUp", &mCameraUp);
    list->addMember<VX_TYPE_F32>(this, "mNearPlane", &mNearPlane);
    list->addMember<VX_TYPE_F32>(this, "mFarPlane", &mFarPlane);
}

void uCamera::registerProperties(VxPropertyList* list) {
    registerPlacement(list);
    list->addMember<VX_TYPE_F32>(this, "mFov", &mFov);
    list->addMember<VX_TYPE_F32>(this, "mAspect", &mAspect);
}

VxVector4 uCamera::eyeOf(const VxMatrix& v) {
    VxVector4 eye{0.0f, 0.0f, 0.0f, 0.0f};
    f32* out[3] = {&eye.x, &eye.y, &eye.z};
    // Row 3 holds minus the eye times the rotation, so multiplying by the transposed rotation
    // undoes it; rows 0-2 must be orthonormal. Without rotation, a row 3 of (0, -200, 700) gives
    // the eye (0, 200, -700).
    for (int i = 0; i < 3; ++i) *out[i] = -(v.m[3][0] * v.m[i][0] + v.m[3][1] * v.m[i][1] + v.m[3][2] * v.m[i][2]);
    return eye;
}

void uCamera::movePassB() {
    if (sCamera* cameras = sCamera::getInstance()) cameras->refreshCameraViewports(this);
    VxMatrix view;
    mWorldEye = eyeOf(*getViewMatrix(&view));
    getTargetPos(&mWorldTarget);
}

VxVector4* uCamera::getTargetPos(VxVector4* out) {
    VxMatrix view;
    getViewMatrix(&view);
    const VxVector4 eye = eyeOf(view);
    // Column 2 is the view's +Z axis in world space; the camera looks along -Z, hence the
    // subtraction below.
    const VxVector4 back = {view.m[0][2], view.m[1][2], view.m[2][2], 0.0f};
    const f32 d = vxLength3(vxSub(mTargetPos, mCameraPos));
    *out = vxSub(eye, vxScale(back, d));
    out->w = 0.0f;
    return out;
}

void uCamera::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    mCameraPos = vxAdd(mCameraPos, offset);
    mTargetPos = vxAdd(mTargetPos, offset);
    mCameraPos.w = mTargetPos.w = 0.0f;
}
