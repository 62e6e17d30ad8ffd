/*
 * Turns keyed camera tracks into view and projection matrices in two stages. move() samples the
 * current cut through four cursors into the eye, target, up and field of view that uCamera holds,
 * then advances the frame. The matrix getters apply parent, offset, tracking, roll and zoom to
 * local copies, so they can be called repeatedly between moves without the extras piling up. The
 * cursors are tied to one list and one cut, and mCachedCut tells move() when they must be set
 * again.
 */
#include "engine/scene/uMotionCamera.h"

#include <cmath>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxQuaternion.h"
#include "engine/scene/rCameraList.h"
#include "engine/scene/uCoord.h"

VX_DTI_DEFINE(uMotionCamera, uCamera, 0);

namespace {

VxVector4 motionPoint3(const VxVector4& v) { return {v.x, v.y, v.z, 0.0f}; }

// The rows r, u, b of a rigid view matrix are its columns 0-2.
VxVector4 axis(const VxMatrix& view, int c) { return {view.m[0][c], view.m[1][c], view.m[2][c], 0.0f}; }

// The view matrix of the axes r, u, b at the eye: its rigid inverse.
VxMatrix motionViewOf(const VxVector4& r, const VxVector4& u, const VxVector4& b, const VxVector4& eye) {
    // Row vectors: row 3 is the eye projected on each axis and negated, so the eye itself maps to
    // the origin. With unit axes and the eye at (0, 0, 10), row 3 is (0, 0, -10).
    VxMatrix m = vxIdentity();
    const VxVector4* axes[3] = {&r, &u, &b};
    for (int c = 0; c < 3; ++c) {
        m.m[0][c] = axes[c]->x;
        m.m[1][c] = axes[c]->y;
        m.m[2][c] = axes[c]->z;
        m.m[3][c] = -vxDot3(eye, *axes[c]);
    }
    return m;
}

}  // namespace

uMotionCamera::uMotionCamera() = default;

uMotionCamera::~uMotionCamera() { setCameraList(nullptr); }

void uMotionCamera::registerProperties(VxPropertyList* list) {
    uCamera::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mFovType", &mFovType);
    list->addAccessor<VX_TYPE_CLASSREF, &uMotionCamera::getParent, &uMotionCamera::setParent>(
        this, "mpParent", VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_S32>(this, "mParentNo", &mParentNo);
    list->addMember<VX_TYPE_VECTOR3>(this, "mOffsetPos", &mOffsetPos);
    list->addMember<VX_TYPE_VECTOR3>(this, "mTrackPos", &mTrackPos);
    list->addMember<VX_TYPE_VECTOR3>(this, "mTrackTarget", &mTrackTarget);
    list->addMember<VX_TYPE_BOOL>(this, "mTrackLink", &mTrackLink);
    list->addMember<VX_TYPE_F32>(this, "mZoom", &mZoom);
    list->addMember<VX_TYPE_F32>(this, "mRoll", &mRoll);
    list->addAccessorCustom<&uMotionCamera::getCameraListProperty, &uMotionCamera::setCameraListProperty>(
        this, "mpCameraList", "resource");
    list->addMember<VX_TYPE_U32>(this, "mCut", &mCut);
    list->addMember<VX_TYPE_F32>(this, "mFrame", &mFrame);
    list->addMember<VX_TYPE_F32>(this, "mSpeed", &mSpeed);
    list->addMember<VX_TYPE_BOOL>(this, "mRepeat", &mRepeat);
    list->addMember<VX_TYPE_BOOL>(this, "mCutRepeat", &mCutRepeat);
    list->addMember<VX_TYPE_BOOL>(this, "mShowPath", &mShowPath);
    list->addMember<VX_TYPE_BOOL>(this, "mShowLineOfSight", &mShowLineOfSight);
}

cResource* uMotionCamera::getCameraListProperty() const { return mpCameraList; }

void uMotionCamera::setCameraListProperty(cResource* const* resource) {
    cResource* r = resource ? *resource : nullptr;
    // The kind is checked before the static_cast below; a resource of another kind leaves the
    // current list in place, while null goes through and releases it.
    if (r && !r->isKindOf(&rCameraList::DTI)) return;
    setCameraList(static_cast<rCameraList*>(r));
}

void uMotionCamera::setCameraList(rCameraList* list) {
    if (list == mpCameraList) return;
    // The new reference is taken before anything changes, so a failed addRef keeps the old list
    // and its cursors usable.
    if (list && !list->addRef()) return;
    rCameraList* old = mpCameraList;
    mpCameraList = list;
    // Forces initCursors at the next playing move even when mCut stays the same, since the cursors
    // were set from the old list.
    mCachedCut = -1;
    if (old) old->release();
}

f32 uMotionCamera::getCutFrameCount() const {
    return mpCameraList ? static_cast<f32>(mpCameraList->getCut(mCut).getFrameCount()) : 0.0f;
}

void uMotionCamera::move() {
    cUnit* parent = mParent.get();
    if (parent && !parent->isActive()) mParent = nullptr;

    // While the display flag is off the frame does not advance, so playback resumes where it
    // stopped.
    if (mpCameraList && (getFlags() & FLAG_DISPLAY) != 0) {
        const rCameraList::Cut cut = mpCameraList->getCut(mCut);
        // A cut that is absent or has a single frame leaves the camera as it is.
        if (!cut || cut.getFrameCount() == 1) return;
        const f32 last = static_cast<f32>(cut.getFrameCount() - 1);
        if (!(mFrame >= 0.0f)) mFrame = 0.0f;  // also a frame that is not a number
        // A repeating camera is not clamped here: a frame past the end shows the last frame once
        // through f below, then wraps.
        if (!mRepeat && mFrame > last) mFrame = last;
        if (static_cast<s32>(mCut) != mCachedCut) {
            cut.initCursors(&mEyeCursor, &mTargetCursor, &mOrientationCursor, &mFovCursor);
            mCachedCut = static_cast<s32>(mCut);
        }
        const f32 f = mFrame < last ? mFrame : last;
        mCameraPos = motionPoint3(nMotion::evalTrack(&mEyeCursor, f));
        mTargetPos = motionPoint3(nMotion::evalTrack(&mTargetCursor, f));
        const VxVector4 q = nMotion::evalTrack(&mOrientationCursor, f);
        // The quaternion's rotated Y axis, its only part used, as the target gives the direction.
        // Identity gives (0, 1, 0); a quarter turn about Z, q = (0, 0, 0.707, 0.707), gives (-1,
        // 0, 0).
        mCameraUp = {2.0f * (q.x * q.y - q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z),
                     2.0f * (q.y * q.z + q.w * q.x), 0.0f};
        mFov = nMotion::evalScalarTrack(&mFovCursor, f);
        mFovType = cut.getFovType();
        // Advanced after sampling, so a cut started at frame 0 shows frame 0 first. A negative
        // speed runs down to 0 and stays there, because wrapping is tested at the end only.
        mFrame += mSpeed * mDeltaTime;
        if (mFrame >= last) {
            if (mRepeat) {
                // The overshoot is dropped: with last = 99, a step from 98.5 to 99.5 restarts at
                // 0, not 0.5.
                mFrame = 0.0f;
                // After the final cut the list starts over at cut 0. The changed mCut makes the
                // next move set the cursors again.
                if (!mCutRepeat) mCut = mpCameraList->getCut(mCut + 1) ? mCut + 1 : 0;
            } else {
                mFrame = last;
            }
        }
    }
    // With equal shifts getViewMatrix moves eye and target in parallel, so the viewing direction
    // is kept.
    if (mTrackLink) mTrackTarget = mTrackPos;
}

void uMotionCamera::shiftOrigin(const VxVector4& offset, const VxVector4& second) {
    // With a parent the eye and target are relative to it, so moving the origin must not change
    // them.
    if (!mParent.get()) uCamera::shiftOrigin(offset, second);
}

VxMatrix* uMotionCamera::getViewMatrix(VxMatrix* out) {
    VxVector4 eye = motionPoint3(vxAdd(mCameraPos, mOffsetPos));
    VxVector4 target = motionPoint3(vxAdd(mTargetPos, mOffsetPos));
    VxVector4 up = motionPoint3(mCameraUp);
    uCoord* parent = mParent.get() ? mParent->as<uCoord>() : nullptr;
    // A parent that is no uCoord, or has no matrix of this number, leaves the points
    // untransformed.
    if (const VxMatrix* p = parent ? parent->getWorldMatrix(mParentNo) : nullptr) {
        eye = motionPoint3(vxTransformPoint({eye.x, eye.y, eye.z, 1.0f}, *p));
        target = motionPoint3(vxTransformPoint({target.x, target.y, target.z, 1.0f}, *p));
        up = motionPoint3(vxTransformVector(up, *p));
    }
    // This first view only supplies the axes along which the track shifts are measured.
    const VxMatrix v1 = matrixLookAt(eye, target, up);
    const VxVector4 r = axis(v1, 0), u = axis(v1, 1), b = axis(v1, 2);
    eye = vxAdd(eye, vxAdd(vxAdd(vxScale(r, mTrackPos.x), vxScale(u, mTrackPos.y)), vxScale(b, mTrackPos.z)));
    target =
        vxAdd(target, vxAdd(vxAdd(vxScale(r, mTrackTarget.x), vxScale(u, mTrackTarget.y)), vxScale(b, mTrackTarget.z)));
    // Built again because unequal shifts of eye and target turn the viewing direction, and the
    // roll needs the final back axis.
    const VxMatrix v2 = matrixLookAt(eye, target, up);
    // Roll about the back axis: rotate the right and up axes.
    const VxVector4 r2 = axis(v2, 0), u2 = axis(v2, 1), b2 = axis(v2, 2);
    // Quaternions take half the angle: a roll of 90 degrees gives h = 0.785 and s = 0.707.
    const f32 h = mRoll * kVxDegToRad * 0.5f;
    const f32 s = std::sin(h);
    const VxMatrix roll = quaternionToMatrix({s * b2.x, s * b2.y, s * b2.z, std::cos(h)});
    *out = motionViewOf(vxTransformVector(r2, roll), vxTransformVector(u2, roll), b2, eye);
    return out;
}

VxMatrix* uMotionCamera::getProjectionMatrix(VxMatrix* out) {
    f32 a = mFov + mZoom;
    if (!(a >= kMinFov)) a = kMinFov;  // also an angle that is not a number
    if (a > kMaxFov) a = kMaxFov;
    *out = matrixPerspective(mNearPlane, mFarPlane, a * kVxDegToRad, mAspect);
    // Scaling both axes alike keeps the picture's proportions and only changes how much is seen:
    // an aspect of 1.6 enlarges everything 1.6 times.
    if (mFovType != 0) {
        out->m[0][0] *= mAspect;
        out->m[1][1] *= mAspect;
    }
    return out;
}
