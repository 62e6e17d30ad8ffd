#pragma once
// The camera units of the dice board: the course camera that glides from
// square to square, the follow camera that trails a model, the item camera
// that flies to a square, the action camera that frames a square from its
// arrival direction, the multi camera that blends two view matrices, and
// the motion camera that plays a recorded camera path. cQelDiceCamera owns
// them and chooses the one that renders a seat. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "engine/scene/uFreeCamera.h"
#include "engine/scene/uMotionCamera.h"

class rCameraList;

// The perspective the course, action and multi cameras render with: near,
// far, field of view (degrees) and aspect, with the x and y scale terms
// multiplied by the aspect once more.
VxMatrix qelDiceProjection(const uCamera& camera);

class uQelDiceCameraCourse : public uFreeCamera {
    VX_DTI_DECLARE(uQelDiceCameraCourse)

public:
    static constexpr u32 kSquares = 100;
    static constexpr u32 kDataCameras = 4;

    uQelDiceCameraCourse();
    void registerProperties(VxPropertyList* list) override;
    void move() override;
    VxMatrix* getProjectionMatrix(VxMatrix* out) override;

    // The squares' eye and target points from the first four cameras of the
    // list, key frame by key frame (squares past the hundredth are left
    // out); once per camera: later data is ignored. False without a list.
    bool loadData(const rCameraList* list);
    bool isLoaded() const { return mLoaded; }
    // Jumps to the square's camera.
    void jumpTo(s32 square);
    // Glides from the square to the next one in the direction (+1 or -1)
    // over the frames.
    void glide(s32 square, s32 frames, s32 direction);

    VxVector4 mPosition[kSquares] = {};
    VxVector4 mTarget[kSquares] = {};
    s32 mBase = 0;
    s32 mStepCount = 0;
    VxVector4 mEyeStep = {};
    VxVector4 mTargetStep = {};
    VxVector4 mEye = {};
    VxVector4 mLook = {};

private:
    bool mLoaded = false;
};

class uQelDiceCameraFollow : public uFreeCamera {
    VX_DTI_DECLARE(uQelDiceCameraFollow)

public:
    uQelDiceCameraFollow();
    void registerProperties(VxPropertyList* list) override;
    void move() override;

    cUnit* getTargetModel() const { return m_pTargetModel.get(); }
    void setTargetModel(cUnit* model) { m_pTargetModel = model; }

    VxVector4 m_vOffset = {0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 m_vAngle = {0.0f, 0.34906587f, -0.34906587f, 0.0f};
    f32 m_fDistance = 300.0f;

private:
    UnitLink m_pTargetModel;
};

class uQelDiceCameraItem : public uFreeCamera {
    VX_DTI_DECLARE(uQelDiceCameraItem)

public:
    enum eState : s32 { STATE_WAIT = 0, STATE_PLAN = 1, STATE_FLY = 2 };

    uQelDiceCameraItem();
    void registerProperties(VxPropertyList* list) override;
    void move() override;

    // Starts a flight toward the unit, arriving from the angle (degrees).
    void flyTo(cUnit* unit, f32 angle);
    void dropTarget() { mTargetUnit = nullptr; }
    bool isFlying() const { return mState != STATE_WAIT || mStartRequest; }

    VxVector4 mCameraOffset = {0.0f, 20.0f, 200.0f, 0.0f};
    VxVector4 mTargetOffset = {0.0f, 16.0f, 0.0f, 0.0f};
    f32 mCameraSpeed = 10.0f;
    f32 mTargetSpeed = 5.0f;
    f32 mAngle = 0.0f;
    bool mStartRequest = false;
    s32 mState = STATE_WAIT;
    s32 mEyeFrames = 0;
    s32 mLookFrames = 0;
    VxVector4 mEyeStep = {};
    VxVector4 mLookStep = {};

private:
    void plan();
    UnitLink mTargetUnit;
};

class uQelDiceCameraAction : public uFreeCamera {
    VX_DTI_DECLARE(uQelDiceCameraAction)

public:
    uQelDiceCameraAction();
    void registerProperties(VxPropertyList* list) override;
    void move() override {}
    VxMatrix* getProjectionMatrix(VxMatrix* out) override;

    // Frames the point from the yaw (degrees) with the target offset;
    // nothing without a target.
    void aim(cUnit* target, f32 yaw, const VxVector4& point, const VxVector4& offset);

    VxVector4 mTargetOffset = {};
    f32 mAngle = 0.0f;
    f32 mDistance = 220.0f;
    f32 mHeight = 20.0f;
    f32 mYaw = 0.0f;

private:
    UnitLink mTargetModel;
};

class uQelDiceCameraMulti : public uFreeCamera {
    VX_DTI_DECLARE(uQelDiceCameraMulti)

public:
    uQelDiceCameraMulti();
    void registerProperties(VxPropertyList* list) override;
    void move() override;
    VxMatrix* getViewMatrix(VxMatrix* out) override;
    VxMatrix* getProjectionMatrix(VxMatrix* out) override;

    // Blends from view matrix a (ratio 0) to b (ratio 1) at the speed per
    // frame.
    void start(const VxMatrix& a, const VxMatrix& b, f32 speed);

    VxMatrix mA = {};
    VxMatrix mB = {};
    f32 mRatio = 0.0f;
    f32 mSpeed = 0.0f;
    bool mBlending = false;
};

class uQelDiceCameraMotion : public uMotionCamera {
    VX_DTI_DECLARE(uQelDiceCameraMotion)

public:
    uQelDiceCameraMotion();
    void registerProperties(VxPropertyList* list) override;
    void move() override;

    // Plays the cut of the list at the path from frame 0, moved by the
    // offset; the list is looked up when the path changes (without it the
    // camera stays where it is).
    void play(const char* path, u32 cut, const VxVector4& offset);

    VxVector4 mOffset = {};
    const char* mpPath = nullptr;
};
