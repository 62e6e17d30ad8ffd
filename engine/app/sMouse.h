#pragma once
// The mouse system: reads the mouse once per frame. It gives the cursor
// position in render pixels (the game's screen coordinates, whatever the
// window's size) for the main window and, when the shell has one, the sub
// window; the relative motion and wheel of the mouse device scaled by
// MouseBaseSpeed; and pressed, released, changed and auto-repeat words for
// eight buttons. The gestures' mouse simulation reads button 0 and the
// positions; the shell asks it to drop the next motion when the main
// window loses the focus (dropNextMotion, from the message thread).
//
// Repeats run on the main system's millisecond clock: a held button pulses
// at its press, mRepeatStartTime later and every mRepeatTime after that.

#include <atomic>

#include "engine/core/cSystem.h"
#include "platform/input/Input.h"

class sMouse : public cSystem {
    VX_DTI_DECLARE(sMouse)

public:
    static constexpr u32 kButtons = 8;

    // One window's mouse.
    struct Record {
        s32 mX = 0;  // cursor in render pixels
        s32 mY = 0;
        u8 mFlag0 = 1;
        u8 mFlag1 = 0;
        s32 mDx = 0;  // this update's motion x MouseBaseSpeed
        s32 mDy = 0;
        s32 mWheel = 0;
        u32 mButtons = 0;  // bit n: button n down
        u32 mOld = 0;
        u32 mTrg = 0;
        u32 mRel = 0;
        u32 mChg = 0;
        u32 mRep = 0;
        u64 mButtonTime[kButtons] = {};  // repeat time base of each held button
    };

    sMouse();
    ~sMouse() override;

    static sMouse* getInstance() { return sInstance.load(std::memory_order_acquire); }

    void registerProperties(VxPropertyList* list) override;
    void update() override;

    // The next successful read reports no motion (any thread).
    void setDropNextMotion() { mDropNextMotion.store(true, std::memory_order_release); }
    bool getDropNextMotion() const { return mDropNextMotion.load(std::memory_order_acquire); }
    // The shell's call: the mouse system's setDropNextMotion when one exists
    // (safe while the system is being deleted on another thread).
    static void dropNextMotion();

    bool hasDevice() const { return mDevice != 0; }

    // Record 0 the main window, 1 the sub window.
    Record mRecord[2];
    u8 mCursorState = 1;
    bool mActive = true;
    u32 mRepeatStartTime = 500;
    u32 mRepeatTime = 100;
    f32 MouseBaseSpeed = 2.0f;
    u32 mClipMode = 0;

private:
    static std::atomic<sMouse*> sInstance;

    void read();

    std::atomic<bool> mDropNextMotion{false};
    platform::input::Backend* mpInput = nullptr;
    platform::input::DeviceId mDevice = 0;
};
