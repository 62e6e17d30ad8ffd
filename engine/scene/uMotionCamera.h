#pragma once
// The motion camera: plays one cut of a camera list frame by frame into the
// camera's eye, target, up and field of view, and can carry the result on a
// parent unit, offset it, shift it in its own axes, roll it and zoom it.
// Without a list it is a fixed perspective camera with those extras.

#include "engine/core/nMotion.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/uCamera.h"

class cResource;
class rCameraList;

class uMotionCamera : public uCamera {
    VX_DTI_DECLARE(uMotionCamera)

public:
    static constexpr f32 kMinFov = 0.01f;
    static constexpr f32 kMaxFov = 179.99f;

    uMotionCamera();
    // Releases the list.
    ~uMotionCamera() override;

    void registerProperties(VxPropertyList* list) override;
    void move() override;
    // Nothing while a parent carries the camera.
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;
    VxMatrix* getViewMatrix(VxMatrix* out) override;
    VxMatrix* getProjectionMatrix(VxMatrix* out) override;

    // Holds one reference to the list (null releases it); the next move
    // points the cursors at the cut again.
    void setCameraList(rCameraList* list);
    rCameraList* getCameraList() const { return mpCameraList; }
    // The frame count of cut mCut; 0 without a list or such a cut.
    f32 getCutFrameCount() const;

    cUnit* getParent() const { return mParent.get(); }
    void setParent(cUnit* unit) { mParent = unit; }

    VxVector4 mOffsetPos = {0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mTrackPos = {0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mTrackTarget = {0.0f, 0.0f, 0.0f, 0.0f};
    f32 mZoom = 0.0f;
    f32 mRoll = 0.0f;
    u32 mCut = 0;
    f32 mFrame = 0.0f;
    f32 mSpeed = 1.0f;
    u32 mFovType = 0;
    bool mTrackLink = false;
    bool mRepeat = false;
    bool mCutRepeat = false;
    bool mShowPath = false;
    bool mShowLineOfSight = false;
    s32 mParentNo = -1;

private:
    cResource* getCameraListProperty() const;
    void setCameraListProperty(cResource* const* resource);

    rCameraList* mpCameraList = nullptr;
    UnitLink mParent;
    s32 mCachedCut = -1;
    nMotion::Cursor mEyeCursor{};
    nMotion::Cursor mTargetCursor{};
    nMotion::Cursor mOrientationCursor{};
    nMotion::ScalarCursor mFovCursor{};
};
