#pragma once
// The count of a bet time on the center, in frames at 60 per second: the
// seconds shown are the frames left / 60, and the time is up when no frame
// is left. It stands for the pair of on-screen bet timers until the shared
// timer units are on the center: the controls read the shown seconds and
// the time-out from it exactly as they would from the timer that counts.
// Frame thread only.

#include "engine/base/VxTypes.h"

struct cQelCenterBetClock {
    static constexpr u32 kFramesPerSecond = 60;

    // Set up with seconds; counting starts with setCount.
    void setup(u32 seconds) {
        mFrames = seconds * kFramesPerSecond;
        mShown = seconds;
        mTimeOut = false;
        mCount = false;
        mActive = true;
    }
    void setCount(bool on) { mCount = on; }
    // One frame: counts down while counting and not yet up; true when the
    // shown seconds changed and are 5 or less (the tick of the last seconds).
    bool step() {
        if (!mActive || !mCount || mTimeOut) return false;
        if (mFrames == 0) {
            mTimeOut = true;
            return false;
        }
        --mFrames;
        const u32 shown = mFrames / kFramesPerSecond;
        const bool tick = shown != mShown && shown <= 5;
        mShown = shown;
        return tick;
    }
    void kill() { *this = cQelCenterBetClock{}; }
    bool isActive() const { return mActive; }
    bool isTimeOut() const { return mTimeOut; }
    u32 getCurrentTime() const { return mShown; }

    u32 mFrames = 0;
    u32 mShown = 0;
    bool mTimeOut = false;
    bool mCount = false;
    bool mActive = false;
};
