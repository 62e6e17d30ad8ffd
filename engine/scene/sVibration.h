#pragma once
// The vibration system: plays vibration requests read from vibration
// resources (rVibration): timed pad rumble (two motor ramps per pad, mixed
// into the pads' motors by the pad system) and camera shake (a sine offset
// of a camera's eye and target, asked for by the camera system through
// getShakenViewMatrix).
//
// Up to 8 requests play at once. Only the requests of the highest priority
// are felt (one top priority for all pads, another for all viewports); the
// others keep running and are felt again when they are on top. A request
// placed in the world is attenuated by its distance to the camera that
// each pad or viewport looks through. Viewports 8-11 never shake.
//
// Time: the main system's millisecond clock scaled by mDeltaTimeScale, then
// counted in the resource's own time units (its base frame rate over the
// main system's frame rate). Nothing advances while the main system is
// paused.
//
// Threads: the three request operations may be called from job workers
// during a parallel run; they, cancel, stopAll, finishAll and update take
// the system's lock (which locks only during parallel runs).

#include <atomic>
#include <memory>

#include "engine/core/cSystem.h"
#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"

class cResource;
class rVibration;
class uCamera;
class uCoord;

class sVibration : public cSystem {
    VX_DTI_DECLARE(sVibration)

public:
    static constexpr u32 kSlots = 8;
    static constexpr u32 kPads = 4;
    static constexpr u32 kViewports = 12;

    // Request state bits.
    static constexpr u32 RAMP1_RUNNING = 0x1;
    static constexpr u32 RAMP1_DONE = 0x2;
    static constexpr u32 RAMP2_RUNNING = 0x10;
    static constexpr u32 RAMP2_DONE = 0x20;
    static constexpr u32 CAMERA_RUNNING = 0x100;
    static constexpr u32 CAMERA_DONE = 0x200;
    static constexpr u32 FINISHING = 0x1000;
    static constexpr u32 LISTENER_SHIFT = 24;  // 0 none, 1 the viewports' cameras
    static constexpr u32 SOURCE_SHIFT = 28;  // 2 fixed point, 3 unit

    // Request parts.
    static constexpr u8 PART_PAD = 0x1;
    static constexpr u8 PART_CAMERA = 0x2;

    struct PadOutput {
        u8 mActive = 0;
        f32 mLow = 0.0f;  // left motor, 0-1
        f32 mHigh = 0.0f;  // right motor, 0-1
    };
    struct CameraOutput {
        VxVector4 mEyeOffset = {0.0f, 0.0f, 0.0f, 0.0f};  // camera space
        VxVector4 mTargetOffset = {0.0f, 0.0f, 0.0f, 0.0f};
        u8 mActive = 0;
    };

    // One playing request.
    struct Request {
        rVibration* mpResource = nullptr;  // holds one reference while in use
        u32 mListNo = 0;
        u32 mPriority = 0;
        s32 mId = 0;
        u8 mPadMask = 0;
        u8 mCameraMask = 0;
        u8 mParts = 0;  // 0: free
        u32 mElapsed = 0;  // time units since the request
        u16 mFadeLength = 0;
        u16 mFadeCount = 0;
        u32 mState = 0;
        f32 mPadGain[kPads] = {};
        f32 mCameraGain[kViewports] = {};
        f32 mRamp[2] = {};  // left and right motor values
        f32 mTargetFactor = 0.0f;
        VxVector4 mOffset = {0.0f, 0.0f, 0.0f, 0.0f};
        VxVector4 mListener = {0.0f, 0.0f, 0.0f, 0.0f};
        VxVector4 mSource = {0.0f, 0.0f, 0.0f, 0.0f};
        UnitLink mSourceUnit;
        s32 mSourceJoint = -1;

        u32 listenerMode() const { return (mState >> LISTENER_SHIFT) & 0xF; }
        u32 sourceMode() const { return (mState >> SOURCE_SHIFT) & 0xF; }
    };

    // The pad and camera masks are this class's defaults until initMasks()
    // runs.
    sVibration();
    // The second step of construction, for whoever creates the system:
    // takes the masks from getDefaultPadMask/getDefaultCameraMask, which a
    // derived system overrides (a constructor cannot reach them).
    void initMasks();
    // A system of class T, constructed and given its masks.
    template <class T, class... Args>
    static std::unique_ptr<T> create(Args&&... args) {
        std::unique_ptr<T> system(new T(static_cast<Args&&>(args)...));
        system->initMasks();
        return system;
    }
    ~sVibration() override;

    static sVibration* getInstance() { return sInstance.load(std::memory_order_acquire); }

    void registerProperties(VxPropertyList* list) override;
    void update() override;
    void reset() override;

    // The request target word: pad mask in bits 0-7, camera mask in 16-23.
    static u32 target(u32 padMask, u32 cameraMask) { return (padMask & 0xFF) | (cameraMask & 0xFF) << 16; }

    // Each returns the request's identifier, or -1 when nothing started (no
    // resource, a list number past the list, an entry with no part, no free
    // slot, a unit that is neither new nor active).
    s32 request(u32 listNo, u32 priority, u32 target, rVibration* resource);
    s32 requestAt(u32 listNo, u32 priority, const VxVector4& position, u32 target, rVibration* resource);
    s32 requestOnUnit(u32 listNo, u32 priority, uCoord* unit, s32 joint, u32 target, rVibration* resource);
    // Frees the first running request with the identifier.
    void cancel(s32 id);
    void stopAll();
    // Fades every running request out over the seconds (above 0.001).
    void finishAll(f32 seconds);

    // The camera's view matrix with viewport i's shake.
    virtual VxMatrix* getShakenViewMatrix(VxMatrix* out, u32 viewport, uCamera* camera);
    virtual u32 getDefaultPadMask() { return 1; }
    virtual u32 getDefaultCameraMask() { return 1; }
    // The main system's millisecond clock.
    virtual u64 getClock();

    bool isPadOutputActive(u32 pad) const { return pad < kPads && mPadVibrationEnable && mPadOutput[pad].mActive; }
    const PadOutput& getPadOutput(u32 pad) const { return mPadOutput[pad < kPads ? pad : 0]; }
    bool isCameraOutputActive(u32 viewport) const {
        return viewport < kViewports && mCameraVibrationEnable && mCameraOutput[viewport].mActive;
    }
    const CameraOutput& getCameraOutput(u32 viewport) const {
        return mCameraOutput[viewport < kViewports ? viewport : 0];
    }
    const Request& getRequest(u32 slot) const { return mRequest[slot < kSlots ? slot : 0]; }

    rVibration* getVibration() const { return mpVibration; }
    // Holds a reference to the new resource and gives back the old one's.
    void setVibration(rVibration* resource);
    u32 getPadVibrationNum() const;
    u32 getCameraVibrationNum() const;

    u32 mPadViewportNo[kPads] = {};
    u32 mVibReqType = 0;
    u32 mVibPad = 1;
    u32 mVibCamera = 1;
    u32 mVibListNo = 0;
    u32 mVibPriority = 0;
    VxVector4 mVibPos = {0.0f, 0.0f, 0.0f, 0.0f};
    uCoord* mpVibUnit = nullptr;
    s32 mVibUnitParentNo = -1;
    f32 mVibFinishTime = 1.0f;
    bool mPadVibrationEnable = true;
    bool mCameraVibrationEnable = true;
    u32 mVibrationId = 0;
    u32 mDeltaTime = 0;
    f32 mDeltaTimeScale = 1.0f;

private:
    static std::atomic<sVibration*> sInstance;

    s32 start(u32 listNo, u32 priority, u32 target, rVibration* resource, u32* slot);
    void freeSlot(Request& r);
    bool advance(Request& r);
    void computeGains(Request& r);
    void clearOutputs();
    // Properties.
    void requestEvent();
    void stopEvent() { stopAll(); }
    void finishEvent() { finishAll(mVibFinishTime); }
    cResource* getVibrationProperty() const;
    void setVibrationProperty(cResource* const* value);
    u32 getPadViewportNo(u32 i) const { return mPadViewportNo[i < kPads ? i : 0]; }
    void setPadViewportNo(u32 value, u32 i);
    u32 padViewportCount() const { return kPads; }

    rVibration* mpVibration = nullptr;
    Request mRequest[kSlots];
    u64 mLastClock = 0;
    PadOutput mPadOutput[kPads];
    CameraOutput mCameraOutput[kViewports];
};
