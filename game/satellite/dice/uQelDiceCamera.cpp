/*
 * Computes the eye, the target and in some cases the matrices of the dice board's cameras, which
 * glide along squares, follow a model, fly to a unit, circle a point, blend two views or play a
 * motion. They share one lens setup and small vector helpers that keep w at 0. Where a move works
 * out mCameraPos and mTargetPos it does so before calling the base class, except in the motion
 * camera, which adds its offset afterwards. Requests such as glide, flyTo and start only prepare
 * values that later calls of move use up frame by frame.
 */
#include "game/satellite/dice/uQelDiceCamera.h"

#include <cmath>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxVectorOps.h"
#include "engine/scene/rCameraList.h"
#include "engine/scene/uCoord.h"
#include "game/satellite/seat/QelSeatUnits.h"

VX_DTI_DEFINE(uQelDiceCameraCourse, uFreeCamera, 0);
VX_DTI_DEFINE(uQelDiceCameraFollow, uFreeCamera, 0);
VX_DTI_DEFINE(uQelDiceCameraItem, uFreeCamera, 0);
VX_DTI_DEFINE(uQelDiceCameraAction, uFreeCamera, 0);
VX_DTI_DEFINE(uQelDiceCameraMulti, uFreeCamera, 0);
VX_DTI_DEFINE(uQelDiceCameraMotion, uMotionCamera, 0);

namespace {

VxVector4 point3(const VxVector4& v) { return {v.x, v.y, v.z, 0.0f}; }
VxVector4 add3(const VxVector4& a, const VxVector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
VxVector4 sub3(const VxVector4& a, const VxVector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
VxVector4 scale3(const VxVector4& a, f32 s) { return {a.x * s, a.y * s, a.z * s, 0.0f}; }

// v turned about the vertical axis by the angle (radians), row vectors.
VxVector4 diceCameraTurnY(const VxVector4& v, f32 angle) {
    // With w = 0 the vector is a direction, so only the turn applies and no translation can slip
    // in.
    return point3(vxTransformVector(point3(v), matrixFromEulerOrder({0.0f, angle, 0.0f, 0.0f}, 0)));
}

void setLens(uCamera& camera, f32 fov) {
    camera.mFov = fov;
    camera.mNearPlane = 10.0f;
    camera.mFarPlane = 100000.0f;
    camera.mCameraUp = {0.0f, 1.0f, 0.0f, 0.0f};
}

// The unit's world position (its own world matrix's translation).
VxVector4 positionOf(cUnit* unit) {
    // A null unit, one that is not a uCoord and one without a matrix all give the origin, so
    // callers need no check of their own but cannot tell these cases apart.
    uCoord* coord = unit ? unit->as<uCoord>() : nullptr;
    const VxMatrix* m = coord ? coord->getWorldMatrix(-1) : nullptr;
    // Vectors are rows here, so the translation stands in the matrix's fourth row.
    return m ? VxVector4{m->m[3][0], m->m[3][1], m->m[3][2], 0.0f} : VxVector4{};
}

void registerLens(uCamera* camera, VxPropertyList* list) {
    list->addMember<VX_TYPE_F32>(camera, "Fov", &camera->mFov);
    list->addMember<VX_TYPE_F32>(camera, "Near", &camera->mNearPlane);
    list->addMember<VX_TYPE_F32>(camera, "Far", &camera->mFarPlane);
    list->addMember<VX_TYPE_VECTOR3>(camera, "Up", &camera->mCameraUp);
}

}  // namespace

VxMatrix qelDiceProjection(const uCamera& camera) {
    VxMatrix m = matrixPerspective(camera.mNearPlane, camera.mFarPlane, camera.mFov * kVxDegToRad, camera.mAspect);
    // Both scales grow by the same factor, so the picture is enlarged without being stretched: at
    // an aspect of 1.5, both become one and a half times as large. An x scale of cot(fov / 2) /
    // aspect turns into cot(fov / 2), which makes mFov the horizontal angle.
    m.m[0][0] *= camera.mAspect;
    m.m[1][1] *= camera.mAspect;
    return m;
}

// ---- Course ----

uQelDiceCameraCourse::uQelDiceCameraCourse() { setLens(*this, 35.0f); }

void uQelDiceCameraCourse::registerProperties(VxPropertyList* list) {
    uFreeCamera::registerProperties(list);
    registerLens(this, list);
    list->addMember<VX_TYPE_S32>(this, "Base", &mBase);
    list->addMember<VX_TYPE_S32>(this, "Step Count", &mStepCount);
    list->addMember<VX_TYPE_VECTOR3>(this, "Eye Step", &mEyeStep);
    list->addMember<VX_TYPE_VECTOR3>(this, "Target Step", &mTargetStep);
    list->addMember<VX_TYPE_VECTOR3>(this, "Eye", &mEye);
    list->addMember<VX_TYPE_VECTOR3>(this, "Target", &mLook);
}

bool uQelDiceCameraCourse::loadData(const rCameraList* list) {
    // This test comes first, so a null list gives false even when the data is already loaded. Once
    // loaded, a further list is accepted but not read.
    if (!list) return false;
    if (mLoaded) return true;
    // The counter runs on across the cuts, one frame per square. If the first cut has 30 frames,
    // frame 5 of the second one fills square 35. Squares beyond the last frame keep what they
    // held.
    u32 square = 0;
    for (u32 c = 0; c < kDataCameras && c < list->getCutCount(); ++c) {
        const rCameraList::Cut cut = list->getCut(c);
        for (u32 j = 0; j < cut.getFrameCount() && square < kSquares; ++j, ++square) {
            mPosition[square] = point3(cut.getPosition(static_cast<f32>(j)));
            mTarget[square] = point3(cut.getTarget(static_cast<f32>(j)));
        }
    }
    mLoaded = true;
    return true;
}

void uQelDiceCameraCourse::jumpTo(s32 square) {
    if (square < 0 || square >= static_cast<s32>(kSquares)) return;
    mBase = square;
    // Clearing the count cancels a glide still under way, which would otherwise carry the camera
    // off the new square.
    mStepCount = 0;
    mEye = mPosition[square];
    mLook = mTarget[square];
}

void uQelDiceCameraCourse::glide(s32 square, s32 frames, s32 direction) {
    // direction is an offset in squares: 12 with -1 glides to 11. Both ends must lie on the
    // course, and a frame count of 0 is refused before it is used as a divisor.
    const s32 next = square + direction;
    if (square < 0 || next < 0 || square >= static_cast<s32>(kSquares) || next >= static_cast<s32>(kSquares) ||
        frames <= 0)
        return;
    mBase = square;
    const f32 n = static_cast<f32>(frames);
    // Two squares 60 units apart over 30 frames give a step of 2 per frame. move adds the steps to
    // the current mEye and mLook, so the glide ends on the next square only if it began on this
    // one, as after jumpTo or a completed glide.
    mEyeStep = scale3(sub3(mPosition[next], mPosition[square]), 1.0f / n);
    mTargetStep = scale3(sub3(mTarget[next], mTarget[square]), 1.0f / n);
    mStepCount = frames;
}

void uQelDiceCameraCourse::move() {
    if (mStepCount > 0) {
        mEye = add3(mEye, mEyeStep);
        mLook = add3(mLook, mTargetStep);
        --mStepCount;
    }
    mCameraPos = mEye;
    mTargetPos = mLook;
    uFreeCamera::move();
}

VxMatrix* uQelDiceCameraCourse::getProjectionMatrix(VxMatrix* out) {
    *out = qelDiceProjection(*this);
    return out;
}

// ---- Follow ----

uQelDiceCameraFollow::uQelDiceCameraFollow() { setLens(*this, 10.0f); }

void uQelDiceCameraFollow::registerProperties(VxPropertyList* list) {
    uFreeCamera::registerProperties(list);
    registerLens(this, list);
    list->addAccessor<VX_TYPE_CLASSREF, &uQelDiceCameraFollow::getTargetModel, &uQelDiceCameraFollow::setTargetModel>(
        this, "m_pTargetModel");
    list->addMember<VX_TYPE_VECTOR3>(this, "m_vOffset", &m_vOffset);
    list->addMember<VX_TYPE_VECTOR3>(this, "m_vAngle", &m_vAngle);
    list->addMember<VX_TYPE_F32>(this, "m_fDistance", &m_fDistance);
}

void uQelDiceCameraFollow::move() {
    VxVector4 look = {};
    if (cUnit* target = m_pTargetModel.get()) {
        if (target->isActive()) {
            uCoord* coord = target->as<uCoord>();
            const VxMatrix* m = coord ? coord->getWorldMatrix(-1) : nullptr;
            // The offset enters as a point with w = 1, so it turns and moves with the model's
            // matrix.
            look = m ? point3(vxTransformPoint({m_vOffset.x, m_vOffset.y, m_vOffset.z, 1.0f}, *m)) : look;
        } else {
            // An inactive target is dropped for good: the camera does not pick it up again when it
            // becomes active, unless it is set anew. Until then the look point is the origin.
            m_pTargetModel = nullptr;
        }
    }
    // m_vAngle is used as it stands, without the conversion from degrees that the item and action
    // cameras apply to their angles, and it does not follow the model's own turn.
    const VxMatrix turn = matrixFromEulerOrder(m_vAngle, 0);
    mTargetPos = look;
    // The eye sits on the turned negative z axis: with no angle and a distance of 500 it is at the
    // look point's z minus 500.
    mCameraPos = add3(look, point3(vxTransformVector({0.0f, 0.0f, -m_fDistance, 0.0f}, turn)));
    uFreeCamera::move();
}

// ---- Item ----

uQelDiceCameraItem::uQelDiceCameraItem() { setLens(*this, 10.0f); }

void uQelDiceCameraItem::registerProperties(VxPropertyList* list) {
    uFreeCamera::registerProperties(list);
    registerLens(this, list);
    list->addMember<VX_TYPE_VECTOR3>(this, "Camera Offset", &mCameraOffset);
    list->addMember<VX_TYPE_VECTOR3>(this, "Target Offset", &mTargetOffset);
    list->addMember<VX_TYPE_F32>(this, "Camera Speed", &mCameraSpeed);
    list->addMember<VX_TYPE_F32>(this, "Target Speed", &mTargetSpeed);
    list->addMember<VX_TYPE_F32>(this, "Angle", &mAngle);
}

// Only notes the request. One made during a flight waits until that flight has ended, and a later
// one replaces it.
void uQelDiceCameraItem::flyTo(cUnit* unit, f32 angle) {
    mTargetUnit = unit;
    mAngle = angle;
    mStartRequest = true;
}

// Both goals come from the unit's position at this moment, so a unit that moves on during the
// flight is not tracked.
void uQelDiceCameraItem::plan() {
    const VxVector4 at = positionOf(mTargetUnit.get());
    const VxVector4 lookGoal = add3(at, mTargetOffset);
    const VxVector4 eyeGoal = add3(at, diceCameraTurnY(mCameraOffset, mAngle * kVxDegToRad));
    // A goal nearer than one step is reached in one frame.
    auto steps = [](const VxVector4& from, const VxVector4& to, f32 speed, VxVector4* step) {
        const VxVector4 d = sub3(to, from);
        const f32 distance = vxLength3(d);
        // The division is cut to whole frames and the step is stretched to fit, so the flight ends
        // on its goal: a distance of 105 at speed 10 takes 10 frames of 10.5. A speed of zero or
        // less jumps there in one frame.
        s32 frames = speed > 0.0f ? static_cast<s32>(distance / speed) : 1;
        if (frames < 1) frames = 1;
        *step = scale3(d, 1.0f / static_cast<f32>(frames));
        return frames;
    };
    // Eye and target have separate frame counts, so one may arrive and rest while the other is
    // still moving.
    mEyeFrames = steps(mCameraPos, eyeGoal, mCameraSpeed, &mEyeStep);
    mLookFrames = steps(mTargetPos, lookGoal, mTargetSpeed, &mLookStep);
}

void uQelDiceCameraItem::move() {
    if (mState == STATE_WAIT && mStartRequest) {
        mStartRequest = false;
        mState = STATE_PLAN;
    }
    // A request taken just above is planned in this same call, but the else below puts the first
    // step of the flight in the next one.
    if (mState == STATE_PLAN) {
        plan();
        mState = STATE_FLY;
    } else if (mState == STATE_FLY) {
        if (mEyeFrames > 0) {
            mCameraPos = add3(mCameraPos, mEyeStep);
            --mEyeFrames;
        }
        if (mLookFrames > 0) {
            mTargetPos = add3(mTargetPos, mLookStep);
            --mLookFrames;
        }
        if (mEyeFrames == 0 && mLookFrames == 0) mState = STATE_WAIT;
    }
    uFreeCamera::move();
}

// ---- Action ----

uQelDiceCameraAction::uQelDiceCameraAction() { setLens(*this, 35.0f); }

void uQelDiceCameraAction::registerProperties(VxPropertyList* list) {
    uFreeCamera::registerProperties(list);
    registerLens(this, list);
    list->addMember<VX_TYPE_VECTOR3>(this, "Target Offset", &mTargetOffset);
    list->addMember<VX_TYPE_F32>(this, "Angle", &mAngle);
    list->addMember<VX_TYPE_F32>(this, "Distance", &mDistance);
    list->addMember<VX_TYPE_F32>(this, "Height", &mHeight);
}

void uQelDiceCameraAction::aim(cUnit* target, f32 yaw, const VxVector4& point, const VxVector4& o) {
    // Without a target nothing changes, and the previous view stays.
    if (!target) return;
    mTargetModel = target;
    mYaw = yaw;
    mTargetOffset = o;
    const f32 a = mAngle * kVxDegToRad, r = yaw * kVxDegToRad;
    // mAngle and mDistance place the eye on a circle in the plane before the yaw turns it. With
    // distance 100, height 50 and no offset, angle 0 gives (0, 50, 100) and angle 90 gives (100,
    // 50, 0).
    const VxVector4 eye = {mDistance * std::sin(a) + o.x, mHeight + o.y, mDistance * std::cos(a) + o.z, 0.0f};
    mCameraPos = add3(point3(point), diceCameraTurnY(eye, r));
    // Eye and target both carry the offset and get the same yaw, so the offset works in turned
    // axes and the framing stays the same for every yaw.
    mTargetPos = add3(point3(point), diceCameraTurnY(point3(o), r));
}

VxMatrix* uQelDiceCameraAction::getProjectionMatrix(VxMatrix* out) {
    *out = qelDiceProjection(*this);
    return out;
}

// ---- Multi ----

uQelDiceCameraMulti::uQelDiceCameraMulti() {
    setLens(*this, 35.0f);
    // Identity matrices give getViewMatrix valid rotations to blend even before start is called.
    mA = mB = vxIdentity();
}

void uQelDiceCameraMulti::registerProperties(VxPropertyList* list) {
    uFreeCamera::registerProperties(list);
    registerLens(this, list);
    list->addMember<VX_TYPE_F32>(this, "Ratio", &mRatio);
    list->addMember<VX_TYPE_F32>(this, "Speed", &mSpeed);
}

void uQelDiceCameraMulti::start(const VxMatrix& a, const VxMatrix& b, f32 speed) {
    mA = a;
    mB = b;
    // The speed is the share of the blend done per move: 0.25 finishes in four.
    mSpeed = speed;
    mRatio = 0.0f;
    mBlending = true;
}

void uQelDiceCameraMulti::move() {
    if (mBlending) {
        mRatio += mSpeed;
        if (mRatio >= 1.0f) {
            // Pinning the ratio to 1 makes the blend end on the second view instead of running
            // past it.
            mRatio = 1.0f;
            mBlending = false;
        }
    }
    uFreeCamera::move();
}

VxMatrix* uQelDiceCameraMulti::getViewMatrix(VxMatrix* out) {
    const f32 t = mRatio;
    const VxVector4 qa = quaternionFromMatrix(mA);
    VxVector4 qb = quaternionFromMatrix(mB);
    f32 cosine = vxDot4(qa, qb);
    // A quaternion and its negative stand for the same rotation, so flipping one makes the blend
    // take the shorter way round.
    if (cosine < 0.0f) {
        qb = {-qb.x, -qb.y, -qb.z, -qb.w};
        cosine = -cosine;
    }
    f32 wa = 1.0f - t, wb = t;
    // For nearly equal rotations the sine below approaches 0 and the division would break down, so
    // the linear weights stay. The test also keeps a cosine rounded slightly above 1 away from
    // acos.
    if (cosine < 0.9999999f) {
        const f32 angle = std::acos(cosine), s = std::sin(angle);
        // Views 90 degrees apart have quaternions 45 degrees apart, so halfway both weights are
        // sin(22.5) / sin(45), about 0.541, and the result keeps unit length.
        wa = std::sin((1.0f - t) * angle) / s;
        wb = std::sin(t * angle) / s;
    }
    const VxVector4 q = {qa.x * wa + qb.x * wb, qa.y * wa + qb.y * wb, qa.z * wa + qb.z * wb, qa.w * wa + qb.w * wb};
    *out = quaternionToMatrix(q);
    // The translation row is blended linearly and apart from the rotation, since the quaternions
    // carry none of it.
    for (int c = 0; c < 3; ++c) out->m[3][c] = mA.m[3][c] * (1.0f - t) + mB.m[3][c] * t;
    out->m[3][3] = 1.0f;
    return out;
}

VxMatrix* uQelDiceCameraMulti::getProjectionMatrix(VxMatrix* out) {
    *out = qelDiceProjection(*this);
    return out;
}

// ---- Motion ----

uQelDiceCameraMotion::uQelDiceCameraMotion() = default;

void uQelDiceCameraMotion::registerProperties(VxPropertyList* list) {
    uMotionCamera::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "Offset", &mOffset);
}

void uQelDiceCameraMotion::play(const char* path, u32 cut, const VxVector4& offset) {
    // Compares the pointers, not the text, so equal text at another address is looked up again. A
    // null path keeps the current list and only restarts it with the new cut and offset.
    if (path && path != mpPath) {
        // Without its list the camera stays where it is.
        rCameraList* list = qelLookUp<rCameraList>(path);
        setCameraList(list);
        if (list) list->release();
        mpPath = path;
    }
    mCut = cut;
    // Every call starts the cut from its beginning, also when the path is unchanged.
    mFrame = 0.0f;
    mOffset = point3(offset);
}

void uQelDiceCameraMotion::move() {
    uMotionCamera::move();
    // Eye and target move by the same amount once the base class has run, so the motion is shifted
    // while its viewing direction stays the same.
    mCameraPos = add3(mCameraPos, mOffset);
    mTargetPos = add3(mTargetPos, mOffset);
}
