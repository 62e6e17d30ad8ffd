/*
 * Counts frames over windows of at least a minute and prints one line when the rate falls below
 * half the wanted one, another when it recovers.
 */
#include "game/center/flow/cQelFrameRateWatch.h"

#include <cstdio>

void cQelFrameRateWatch::frame(u64 now, u64 freq) {
    if (freq == 0) return;
    if (!mStarted || now < mStart) {
        mStarted = true;
        mStart = now;
        mFrames = 0;
        return;
    }
    ++mFrames;
    const u64 elapsedMs = (now - mStart) * 1000 / freq;
    if (elapsedMs < kWindowMs) return;
    mLastRate = static_cast<u32>(static_cast<u64>(mFrames) * 1000 / elapsedMs);
    // With 60 wanted, 29 a second is slow (58 < 60) and 30 is not.
    const bool slow = mLastRate * 2 < mWanted;
    if (slow && !mSlow)
        std::printf("sQelSystem: frames run slow: %u frames a second over the last minute, %u wanted (every count "
                    "of frames in the games takes as much longer)\n",
                    mLastRate, mWanted);
    else if (!slow && mSlow)
        std::printf("sQelSystem: frames back at %u a second\n", mLastRate);
    if (slow != mSlow) std::fflush(stdout);
    mSlow = slow;
    mStart = now;
    mFrames = 0;
}
