#pragma once
// The gesture system: turns the touches of each touch device (0 the main
// window, 1 the sub window) into gestures once per frame.
//
// Touch events arrive on the message thread through the system's receiver
// (a GestureTouchReceiver, made at the first update) and are written, under
// the system's lock, into a table of up to 16 touches per device. update,
// on the frame thread, turns each table into a gesture result: the active
// gestures with stable gesture ids and positions, the ones that began this
// update and the ones that ended, with their last positions. A touch that
// gets no report for longer than mAutoReleaseTimeMilliSec is released; a new
// touch that lands closer than mNeighborTouchIgnoreRange pixels to a touch
// already there joins its chain and carries its gesture id, and a chain
// member that moves farther than that from the chain's first touch leaves
// the table. The game derives its own gesture system from this one, calls
// update first in its own update and reads the results.
//
// Time is the platform's performance counter, so a manual clock drives the
// auto release in tests.

#include <atomic>

#include "engine/app/TouchReceiver.h"
#include "engine/core/cSystem.h"

class sGesture : public cSystem {
    VX_DTI_DECLARE(sGesture)

public:
    static constexpr u32 kDevices = 2;
    static constexpr u32 kMaxTouches = 16;
    static constexpr u32 kNone = 0xFFFFFFFFu;

    // Touch flags, cleared at the end of every update.
    static constexpr u32 TOUCH_BEGAN = 0x1;  // began since the last update
    static constexpr u32 TOUCH_REPORTED = 0x2;  // reported since the last update
    static constexpr u32 TOUCH_RELEASED = 0x4;

    // Control word bits: bit 0 is kept by update (the device has an active
    // gesture); the others belong to the control operations.
    static constexpr u32 CONTROL_TOUCHING = 0x01;

    // One device's touches; slots 0 to mCount - 1 are used.
    struct TouchTable {
        u32 mCount;
        u32 mRawId[kMaxTouches];  // the contact id as reported; kNone unused
        u32 mGestureId[kMaxTouches];  // kNone unused
        f32 mPos[kMaxTouches][2];  // client pixels
        u32 mFlags[kMaxTouches];
        u64 mTime[kMaxTouches];  // counter value of the last report
        // Links of a merge chain (-1 none); a chain's first touch is its root.
        s32 mPrev[kMaxTouches];
        s32 mNext[kMaxTouches];
    };

    // One device's gestures after an update.
    struct Result {
        u32 mCount;
        u32 mGestureId[kMaxTouches];
        f32 mPos[kMaxTouches][2];
        u32 mBeganCount;
        u32 mBeganIndex[kMaxTouches];  // indices into the active list
        u32 mReleasedCount;
        u32 mReleasedId[kMaxTouches];
        f32 mReleasedPos[kMaxTouches][2];
    };

    // The control word as of this update and the last one, and what changed.
    struct DeviceState {
        u32 mCurrent;
        u32 mPrevious;
        u32 mOn;
        u32 mOff;
        u32 mChanged;
    };

    sGesture();
    ~sGesture() override;

    // The gesture system, or null while none exists.
    static sGesture* getInstance() { return sInstance.load(std::memory_order_acquire); }

    void registerProperties(VxPropertyList* list) override;
    // Frame thread: makes the receiver at the first call, then turns the
    // tables into gesture results.
    void update() override;

    // Makes the system's receiver and adds it to the system's list of
    // receivers (a derived system may make its own).
    virtual void attachReceiver();
    virtual bool query() { return false; }
    // Record a touch event in the table of its device (any thread).
    virtual void onTouchDown(const TouchEvent& event);
    virtual void onTouchMove(const TouchEvent& event);
    virtual void onTouchUp(const TouchEvent& event);
    // Clears the touching bit of the event's device.
    virtual void clearTouchFlag(const TouchEvent& event);
    // The other control operations: each takes a record whose first word is
    // the device. setDeviceValue stores the record's fourth word as the
    // device value when its second word is not 0 (else 0) and sets bit 0x10.
    virtual void setControlBits(const u32* record, u32 bits);
    virtual void clearControlBits(const u32* record, u32 bits);
    virtual void setDeviceValue(const u32* record);
    // Turns the mouse's left button into touch events for the receivers of
    // the system's own list whose source filter is 0 (frame thread).
    virtual void simulateFromMouse();

    // Clears the device's state, control word, result and table; a negative
    // device clears both. The device is swapped (0 and 1) when
    // mDeviceMapping is set.
    void resetDevice(s32 device);

    u32 getGestureSet() const { return mGestureSet; }
    // Also sets the touch routing mode.
    void setGestureSet(u32 value);

    bool isReceiverAttached() const { return mReceiverAttached; }
    TouchReceiver* getFirstReceiver() const { return mpReceivers; }

    // Results and state, read on the frame thread after update.
    const Result& getResult(u32 device) const { return mResult[device < kDevices ? device : 0]; }
    const TouchTable& getTable(u32 device) const { return mTable[device < kDevices ? device : 0]; }
    const DeviceState& getDeviceState(u32 device) const { return mState[device < kDevices ? device : 0]; }
    u32 getControlWord(u32 device) const { return mControl[device < kDevices ? device : 0]; }
    u32 getDeviceValue(u32 device) const { return mDeviceValue[device < kDevices ? device : 0]; }

    f32 mAutoReleaseTimeMilliSec = 100.0f;
    f32 mNeighborTouchIgnoreRange = 50.0f;
    bool mEnableGestureSimulation = true;
    u32 mDeviceNum = 1;
    u32 mDeviceMapping = 0;

protected:
    // The touch of the table with this raw id, or -1.
    static s32 findRaw(const TouchTable& table, u32 rawId);
    // The smallest id + 256 k (k >= 0) that no touch of the table carries.
    static u32 uniqueGestureId(const TouchTable& table, u32 id);
    // Records the event's points as a down, move or up (TouchPoint actions).
    void recordTouches(const TouchEvent& event, u32 action);
    void removeTouch(u32 device, u32 slot);
    void updateDevice(u32 device, u64 now);
    void clearDevice(u32 device);

private:
    static std::atomic<sGesture*> sInstance;

    void appendReceiver(TouchReceiver* receiver);
    void resetDeviceProperty(u32 device) { resetDevice(static_cast<s32>(device)); }

    bool mReceiverAttached = false;
    TouchReceiver* mpReceivers = nullptr;
    u32 mGestureSet = 3;
    DeviceState mState[kDevices] = {};
    u32 mDeviceValue[kDevices] = {1, 1};
    u32 mControl[kDevices] = {};
    Result mResult[kDevices] = {};
    TouchTable mTable[kDevices] = {};
};
