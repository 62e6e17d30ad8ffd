/*
 * Turns the setting's text into a period and measures the frames between two marks, giving out a
 * line once the period has passed.
 */
#include "game/common/QelFrameLog.h"

#include <stdio.h>

u32 QelFrameLog::periodOf(const char* text) {
    if (!text || !*text) return 0;
    u32 value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return 0;
        value = value * 10 + static_cast<u32>(*p - '0');
        // Checked after each digit, so the value never passes 36009 and a long text cannot
        // overflow it.
        if (value > 3600) return 0;
    }
    return value;
}

bool QelFrameLog::frame(f64 now, f64 cpu, char* line, u32 size) {
    if (!mPeriod) return false;
    // The first frame opens the first span: the frames counted are those
    // after it, over the time since it.
    if (!mStarted) {
        mStarted = true;
        mMark = now;
        mCpuMark = cpu;
        mFrames = 0;
        return false;
    }
    // Raised before the span is tested, so the divisions below never meet a count of 0.
    ++mFrames;
    const f64 span = now - mMark;
    if (span < static_cast<f64>(mPeriod)) return false;
    const f64 cpuMs = (cpu - mCpuMark) * 1000.0 / static_cast<f64>(mFrames);
    if (line && size)
        snprintf(line, size, "frames: %u in %.2f s, %.2f a second, %.2f ms of processor time a frame", mFrames, span,
                 static_cast<f64>(mFrames) / span, cpuMs);
    // The frame that closes one span opens the next, even when there was no buffer for the line.
    mMark = now;
    mCpuMark = cpu;
    mFrames = 0;
    return line && size;
}
