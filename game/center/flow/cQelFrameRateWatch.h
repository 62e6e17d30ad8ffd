#pragma once
// Watches the frames against the rate the program wants. The games count
// their scenes, waits and timers in frames, so a machine that gives the
// program a fraction of its rate stretches every round by as much while
// nothing waits for anything: once a whole minute of frames came at less
// than half the rate wanted, the operator's log says so, with the rate, and
// says again when a minute runs at the rate again. Frame thread only.

#include "engine/base/VxTypes.h"

class cQelFrameRateWatch {
public:
    static constexpr u64 kWindowMs = 60000;

    explicit cQelFrameRateWatch(u32 wantedFps) : mWanted(wantedFps) {}

    // One frame, at the performance counter's ticks (freq a second). The
    // first call only starts the minute.
    void frame(u64 now, u64 freq);
    bool isSlow() const { return mSlow; }
    // The rate of the last whole minute (0 before the first).
    u32 getLastRate() const { return mLastRate; }

private:
    u32 mWanted;
    u64 mStart = 0;
    u32 mFrames = 0;
    u32 mLastRate = 0;
    bool mStarted = false;
    bool mSlow = false;
};
