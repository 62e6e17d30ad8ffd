#pragma once
// Time measurement: VxPerformanceCounter and VxPerformance read the
// high-resolution counter, VxPerformanceTimer the millisecond timer. The
// frame pacing and the sound core read and write their fields directly.

#include "engine/core/VxObject.h"

class VxPerformanceCounter : public VxObject {
    VX_DTI_DECLARE(VxPerformanceCounter)

public:
    // The counter's current value.
    static u64 getCount();
    // Counts per second, read from the system once and kept (0: not read yet).
    static u64 getFrequency();

    // Start and current count take the counter's value, the difference 0;
    // both reference counts take the start count with the flag set, else 0.
    void init(bool flag);

    u64 mStartCount = 0;
    u64 mCurrentCount = 0;
    u32 mDiff = 0;  // low 32 bits of current minus start count
    u64 mReference[2] = {0, 0};
};

class VxPerformance : public VxObject {
    VX_DTI_DECLARE(VxPerformance)

public:
    // Frequency and its reciprocal, the counter's init with the flag,
    // elapsed time 0, start and current time at the counter's start count.
    void init(bool flag);
    // init with the flag set.
    void reset() { init(true); }
    // Reads the counter: current time, and the seconds since the start.
    void update();

    f64 mStartTime = 0.0;  // seconds
    f64 mCurrentTime = 0.0;  // seconds
    f32 mElapsedTime = 0.0f;  // current minus start time
    VxPerformanceCounter mCounter;
    f64 mInvFrequency = 0.0;
    u64 mFrequency = 0;
};

class VxPerformanceTimer : public VxObject {
    VX_DTI_DECLARE(VxPerformanceTimer)

public:
    // Reads the millisecond timer into the start, current and both further
    // readings; elapsed 0.
    void start();

    u32 mStartTime = 0;  // milliseconds
    u32 mCurrentTime = 0;
    u32 mElapsedTime = 0;
    u32 mReading[2] = {0, 0};
};
