/*
 * Builds the view and projection of a camera that units can carry and a pad can fly. The eye and
 * target are stored as local points and go through the parent's or target unit's world matrix when
 * a matrix is asked for, so the stored values never hold the carried result. move() first drops
 * links to inactive units and then lets the pad change the stored eye, target and up vector, which
 * the next view matrix picks up.
 */
#include "engine/scene/uFreeCamera.h"

#include <cmath>

#include "engine/app/sPad.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxShapeOps.h"
#include "engine/scene/uCoord.h"

VX_DTI_DEFINE(uFreeCamera, uCamera, 0);

namespace {

constexpr f32 kFreeCameraGuard = kVxEpsilon;

enum : u32 {
    BUTTON_R3 = 0x4,
    BUTTON_UP = 0x10,
    BUTTON_L1 = 0x100,
    BUTTON_R1 = 0x200,
    BUTTON_L2 = 0x400,
    BUTTON_R2 = 0x800,
};

// The matrix number of a unit that has world matrices, or null.
const VxMatrix* worldMatrixOf(cUnit* unit, s32 number) {
    // A unit that is not a uCoord gives null just as no unit does, and freeCameraPointThrough()
    // then returns the point unchanged.
    uCoord* coord = unit ? unit->as<uCoord>() : nullptr;
    return coord ? coord->getWorldMatrix(number) : nullptr;
}

VxVector4 freeCameraPointThrough(const VxVector4& p, const VxMatrix* m) {
    if (!m) return p;
    VxVector4 r = vxTransformPoint({p.x, p.y, p.z, 1.0f}, *m);
    r.w = 0.0f;
    return r;
}

// A rotation by angle (radians) about a unit axis, for row vectors, right-
// hand rule.
VxMatrix rotationAbout(const VxVector4& a, f32 angle) {
    // The sine terms have the signs for row vectors. A quarter turn about Y has c = 0 and s = 1,
    // so row 0 becomes (0, 0, -1): X turns to -Z.
    const f32 c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    VxMatrix m = vxIdentity();
    m.m[0][0] = c + t * a.x * a.x;
    m.m[0][1] = t * a.x * a.y + s * a.z;
    m.m[0][2] = t * a.x * a.z - s * a.y;
    m.m[1][0] = t * a.x * a.y - s * a.z;
    m.m[1][1] = c + t * a.y * a.y;
    m.m[1][2] = t * a.y * a.z + s * a.x;
    m.m[2][0] = t * a.x * a.z + s * a.y;
    m.m[2][1] = t * a.y * a.z - s * a.x;
    m.m[2][2] = c + t * a.z * a.z;
    return m;
}

VxVector4 direction(const VxVector4& v) { return {v.x, v.y, v.z, 0.0f}; }

}  // namespace

uFreeCamera::uFreeCamera() = default;
uFreeCamera::~uFreeCamera() = default;

void uFreeCamera::registerProperties(VxPropertyList* list) {
    uCamera::registerProperties(list);
    list->addAccessor<VX_TYPE_CLASSREF, &uFreeCamera::getParent, &uFreeCamera::setParent>(this, "mpParent");
    list->addMember<VX_TYPE_S32>(this, "mParentNo", &mParentNo);
    list->addAccessor<VX_TYPE_CLASSREF, &uFreeCamera::getTarget, &uFreeCamera::setTarget>(this, "mpTarget");
    list->addMember<VX_TYPE_S32>(this, "mTargetNo", &mTargetNo);
    list->addMember<VX_TYPE_S32>(this, "mControlPad", &mControlPad);
    list->addMember<VX_TYPE_VECTOR3>(this, "mControlSpeed", &mControlSpeed);
    list->addMember<VX_TYPE_BOOL>(this, "mPadControl", &mPadControl);
}

VxMatrix* uFreeCamera::getViewMatrix(VxMatrix* out) {
    VxVector4 eye = mCameraPos, target = mTargetPos;
    if (cUnit* parent = mParent.get()) {
        const VxMatrix* p = worldMatrixOf(parent, mParentNo);
        eye = freeCameraPointThrough(eye, p);
        // The parent carries the target only while no target unit is set; otherwise the point
        // would go through two matrices. getTargetPos() makes the same choice.
        if (!mTarget.get()) target = freeCameraPointThrough(target, p);
    }
    if (cUnit* unit = mTarget.get()) target = freeCameraPointThrough(target, worldMatrixOf(unit, mTargetNo));
    *out = matrixLookAt(eye, target, mCameraUp);
    return out;
}

VxMatrix* uFreeCamera::getProjectionMatrix(VxMatrix* out) {
    *out = matrixPerspective(mNearPlane, mFarPlane, mFov * kVxDegToRad, mAspect);
    return out;
}

VxVector4* uFreeCamera::getTargetPos(VxVector4* out) {
    if (cUnit* unit = mTarget.get())
        *out = freeCameraPointThrough(mTargetPos, worldMatrixOf(unit, mTargetNo));
    else if (cUnit* parent = mParent.get())
        *out = freeCameraPointThrough(mTargetPos, worldMatrixOf(parent, mParentNo));
    else
        *out = direction(mTargetPos);
    return out;
}

void uFreeCamera::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    // A carried eye is stored in its parent's space, so a shift of the world origin must not be
    // added to it.
    if (!mParent.get()) mCameraPos = direction(vxAdd(mCameraPos, offset));
    if (!mTarget.get()) mTargetPos = direction(vxAdd(mTargetPos, offset));
}

void uFreeCamera::move() {
    // Dead links go before the flying, because flyWithPad() builds the view matrix through them.
    // The stored points keep their values and count as world positions from then on.
    if (mParent.get() && !mParent->isActive()) mParent = nullptr;
    if (mTarget.get() && !mTarget->isActive()) mTarget = nullptr;
    if (mControlPad >= 0 && mPadControl) flyWithPad();
}

void uFreeCamera::flyWithPad() {
    // The lower bound is checked by move(), which does not call this for a negative pad number.
    sPad* pads = sPad::getInstance();
    // A pad number past the pad system's pads flies nothing.
    if (!pads || mControlPad >= static_cast<s32>(sPad::kPads)) return;
    const sPad::Pad& pad = pads->mPad[mControlPad];
    const u32 on = pad.On;

    VxMatrix view;
    getViewMatrix(&view);

    s32 x = 0, y = 0, z = 0, k = 0;
    // The left stick serves one mode at a time, and forward wins over the dolly when both are
    // held. Integer division makes the steps: Ly of 20000 gives z = -2, and 8000 gives 0, which
    // acts as the dead zone.
    if ((on & (BUTTON_R3 | BUTTON_R2)) || (pads->mPad[0].On & BUTTON_UP))
        z = pad.Ly / -kStickStep;
    else if (on & BUTTON_L2)
        k = pad.Ly / kStickStep;
    else {
        x = pad.Lx / kStickStep;
        y = pad.Ly / kStickStep;
    }

    VxVector4 m = {mControlSpeed.x * static_cast<f32>(x) * 2.0f, mControlSpeed.y * static_cast<f32>(y) * 2.0f,
                   mControlSpeed.z * static_cast<f32>(z) * 10.0f, 0.0f};
    // Both buttons together give sixteen times the speed. The dolly reads k, not m, and is not
    // sped up.
    if (on & BUTTON_R1) m = vxScale(m, 4.0f);
    if (on & BUTTON_L1) m = vxScale(m, 4.0f);

    VxMatrix w;
    // The first three rows of the inverted view are the camera's axes in world space, so the stick
    // moves along what the viewer sees. A view without an inverse falls back to the world axes.
    if (vxInverseOrIdentity(view, &w) == 0.0f) w = vxIdentity();
    const VxVector4 delta =
        direction(vxAdd(vxAdd(vxScale(direction(vxRow(w, 0)), m.x), vxScale(direction(vxRow(w, 1)), m.y)),
                        vxScale(direction(vxRow(w, 2)), m.z)));
    // Eye and target move by the same amount, which keeps the viewing direction and distance.
    mCameraPos = direction(vxAdd(mCameraPos, vxScale(delta, mDeltaTime)));
    mTargetPos = direction(vxAdd(mTargetPos, vxScale(delta, mDeltaTime)));

    if (k != 0) {
        VxVector4 d = direction(vxSub(mTargetPos, mCameraPos));
        const f32 len = vxLength3(d);
        f32 s = static_cast<f32>(k) * 10.0f * mControlSpeed.z;
        // The dolly stops the eye at twice the near plane from the target. With a near plane of 1,
        // a distance of 10 and s = 9, s is cut to 8.
        if (2.0f * mNearPlane > len - s) s = len - 2.0f * mNearPlane;
        if (len >= kFreeCameraGuard) d = vxScale(d, 1.0f / len);
        mCameraPos = direction(vxAdd(mCameraPos, vxScale(d, s)));
    }

    // Taken again because the dolly may have moved the eye since.
    const VxVector4 d = direction(vxSub(mTargetPos, mCameraPos));
    VxVector4 axis = vxCross3(d, mCameraUp);
    const f32 axisLen = vxLength3(axis);
    if (axisLen >= kFreeCameraGuard) axis = vxScale(axis, 1.0f / axisLen);
    axis.w = 0.0f;
    // One stick step turns a third of a degree per unit of delta time: Ry of 16382 is two steps,
    // or about 0.67 degrees at a delta of 1.
    const f32 pitch = static_cast<f32>(pad.Ry / kStickStep) / 3.0f * mDeltaTime * kVxDegToRad;
    const f32 yaw = static_cast<f32>(pad.Rx / -kStickStep) / 3.0f * mDeltaTime * kVxDegToRad;
    const VxMatrix r = vxMul(rotationAbout(axis, pitch), rotationAbout({0.0f, 1.0f, 0.0f, 0.0f}, yaw));
    mTargetPos = direction(vxAdd(mCameraPos, vxTransformVector(d, r)));
    // The up vector takes the same rotation as the view direction, so the angle between them stays
    // and the camera can pitch past the vertical.
    mCameraUp = direction(vxTransformVector(mCameraUp, r));
}
