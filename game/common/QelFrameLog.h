// A program's frame count on its standard output: every so many seconds
// (QEL_FRAME_LOG, a whole number of seconds, off without it) one line of
// the frames it made over that span, their rate and the process's
// processor time a frame (every thread, the GL driver's included), so that
// a script that runs the program in a window reads its frame rate off the
// program itself.
#pragma once

#include "engine/base/VxTypes.h"

class QelFrameLog {
public:
    // The period in seconds a setting's text asks for: 0 (off) for none,
    // for text other than a whole number from 1 to 3600, or for 0.
    static u32 periodOf(const char* text);

    explicit QelFrameLog(u32 periodSeconds) : mPeriod(periodSeconds) {}
    bool isOn() const { return mPeriod != 0; }

    // One frame made at `now` seconds (a monotonic clock), the process
    // having used `cpu` seconds of processor time by then. True when the
    // span closed: `line` (of `size` bytes) then holds its line.
    bool frame(f64 now, f64 cpu, char* line, u32 size);

private:
    u32 mPeriod = 0;
    bool mStarted = false;
    f64 mMark = 0.0, mCpuMark = 0.0;
    u32 mFrames = 0;
};
