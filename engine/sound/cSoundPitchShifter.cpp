/*
 * Shifts pitch in two steps: stretch makes L frames of 480 by fading whole pitch periods out or
 * in, and a cSoundResampler brings them back to 480. process drives both once per block, under the
 * lock that stretch and updatePeriod rely on. stretch reads from the middle of a nine-block
 * history and playback lags it by one block, so an unshifted sample leaves 2400 frames after it
 * came in.
 */
#include "engine/sound/cSoundPitchShifter.h"

#include <cmath>
#include <cstring>

#include "engine/math/VxConstants.h"

namespace {

u32 stretchFrames(s32 cents) {
    return static_cast<u32>(std::floor(480.0 * std::exp2(static_cast<f64>(cents) / 1200.0) + 0.5));
}

}  // namespace

// ---- Resampler ----

cSoundResampler::cSoundResampler(s32 cents) : mM(stretchFrames(cents)) {
    mStep = static_cast<f32>(kFrames) / static_cast<f32>(mM);
    // Dividing by the sum keeps the level: M = 240 gives side 0.637 and taps 0.28, 0.44, 0.28,
    // while M = 480 gives practically 0, 1, 0.
    const f64 x = kVxPi64 / static_cast<f64>(mStep);
    const f32 side = static_cast<f32>(std::sin(x) / x);
    const f32 sum = 1.0f + 2.0f * side;
    mTap[0] = mTap[2] = side / sum;
    mTap[1] = 1.0f / sum;
}

void cSoundResampler::process(const f32* in, f32* out) const {
    const f64 scale = static_cast<f64>(mM) / kFrames;
    auto v = [&](s64 t) {
        const f64 x = static_cast<f64>(t) * scale;
        const f64 n = std::floor(x);
        const f32 f = static_cast<f32>(x - n);
        const s64 i = static_cast<s64>(n);
        return in[i] + (in[i + 1] - in[i]) * f * f;
    };
    for (u32 i = 0; i < kFrames; ++i) {
        const s64 t = static_cast<s64>(i);
        out[i] = mTap[0] * v(t - 1) + mTap[1] * v(t) + mTap[2] * v(t + 1);
    }
}

// ---- Pitch shifter ----

cSoundPitchShifter::cSoundPitchShifter() {
    mResamplers.reserve(kSteps);
    // mpResampler points into this vector, so it must not change after setPitch has run.
    for (s32 c = -kCentsMax; c <= kCentsMax; c += 100) mResamplers.emplace_back(c);
    setPitch(0);
}

s32 cSoundPitchShifter::setPitch(s32 cents) {
    platform::ScopedLock hold(mLock);
    if (cents > kCentsMax) cents = kCentsMax;
    if (cents < -kCentsMax) cents = -kCentsMax;
    // The remainder keeps its sign, so halves round away from zero: 250 becomes 300, -250 becomes
    // -300.
    const s32 rest = cents % 100;
    cents -= rest;
    if (rest >= 50) cents += 100;
    if (rest <= -50) cents -= 100;
    mCents = cents;
    mStretchFrames = stretchFrames(cents);
    mRatio = static_cast<f32>(mStretchFrames) / static_cast<f32>(kBlockFrames);
    mpResampler = nullptr;
    for (const cSoundResampler& r : mResamplers)
        if (r.getSourceFrames() == mStretchFrames) mpResampler = &r;
    return cents;
}

// The pitch, period table, loop and mPosition survive a reset.
void cSoundPitchShifter::reset() {
    platform::ScopedLock hold(mLock);
    std::memset(mInput, 0, sizeof mInput);
    std::memset(mStretched, 0, sizeof mStretched);
    mPeriod = kMinPeriod;
    mInterval = 0;
    mFraction = mAccumulated = 0.0f;
    mCycleL = mCycleP = mCycleD = 0;
    mOffset = 0;
    mK = mJ = 0;
    mBlockCount = 0;
}

void cSoundPitchShifter::setPeriodTable(std::vector<PeriodEntry> table) {
    platform::ScopedLock hold(mLock);
    mPeriodTable = std::move(table);
}

void cSoundPitchShifter::setPosition(u32 frame) {
    platform::ScopedLock hold(mLock);
    mPosition = frame;
}

void cSoundPitchShifter::setLoop(bool on, u32 start, u32 end) {
    platform::ScopedLock hold(mLock);
    mLoop = on;
    mLoopStart = start;
    mLoopEnd = end;
}

void cSoundPitchShifter::updatePeriod() {
    const size_t n = mPeriodTable.size();
    // The first enclosing pair wins, so positions must ascend; the last entry only closes the
    // range, and outside it the previous period stays.
    if (n >= 2)
        for (size_t i = 0; i + 1 < n; ++i)
            if (mPeriodTable[i].mPosition <= mPosition && mPosition <= mPeriodTable[i + 1].mPosition) {
                mPeriod = mPeriodTable[i].mPeriod;
                break;
            }
    if (mPeriod < kMinPeriod) mPeriod = kMinPeriod;
    if (mPeriod > kMaxPeriod) mPeriod = kMaxPeriod;
    // At no shift there is no cycle (and no interval to compute).
    const f64 r = mRatio, p = mPeriod;
    if (r == 1.0) {
        mInterval = 0;
        mFraction = 0.0f;
        return;
    }
    // A cycle's output to input ratio is r: D to D + P going down, D + P to D going up. P = 480
    // gives D = 480 for both r = 0.5 and r = 2.
    const f64 e = r < 1.0 ? p * r / (1.0 - r) : p / (r - 1.0);
    const f64 d = std::floor(e + 0.5);
    mInterval = static_cast<u32>(d);
    mFraction = static_cast<f32>(e - d);
}

f32 cSoundPitchShifter::input(s64 index) const {
    // The read offset stays within a block or two of its base; a read that
    // would leave the buffer takes its nearest end.
    constexpr s64 last = 9 * kBlockFrames - 1;
    return mInput[index < 0 ? 0 : (index > last ? last : index)];
}

void cSoundPitchShifter::stretch() {
    const u32 L = mStretchFrames;
    std::memmove(mStretched, mStretched + L, sizeof(f32) * 2 * L);
    // Both are zero only in a fresh run; an unshifted cycle has D = 0 but a P of at least
    // kMinPeriod.
    if (mCycleD == 0 && mCycleP == 0) {
        mCycleL = L;
        mCycleD = mInterval;
        mCycleP = mPeriod;
        mOffset = 0;
    } else if (mCycleL == kBlockFrames && L != kBlockFrames) {
        // A run without shift has no cycle end to take a new pitch at: a
        // pitch set meanwhile starts its cycle here.
        updatePeriod();
        mCycleL = L;
        mCycleD = mInterval;
        mCycleP = mPeriod;
        mK = mJ = 0;
    }
    const u32 cycleL = mCycleL;
    const bool down = cycleL <= kBlockFrames;
    constexpr s64 base = 4 * kBlockFrames;
    auto advance = [&](u32 by) {
        mPosition += by;
        if (mLoop && mPosition >= mLoopEnd) mPosition = mLoopStart + (mPosition - mLoopEnd);
    };
    // The second bound keeps writes inside the third stretched block when the cycle's latched
    // length exceeds a newly set L.
    for (u32 i = 0; i < cycleL && 2 * L + i < 3 * L; ++i) {
        f32& out = mStretched[2 * L + i];
        const s64 at = base + static_cast<s64>(i) + mOffset;
        if (cycleL == kBlockFrames) {
            out = input(at);
            advance(1);
            continue;
        }
        const u32 P = mCycleP;
        // The cycle opens with a fade to the read point one period ahead (down) or behind (up).
        // Dropping a period uses two music frames per output frame, repeating one uses none, so
        // only down advances here.
        if (mK < P) {
            const f32 w = static_cast<f32>(mJ) / static_cast<f32>(P);
            const s64 other = down ? at + P : at - static_cast<s64>(P);
            out = (1.0f - w) * input(at) + w * input(other);
            if (down) advance(2);
            ++mJ;
        } else {
            out = input(at);
            advance(1);
        }
        // The faded-in read point becomes the main one.
        if (mK + 1 == P) mOffset += down ? static_cast<s64>(mJ) : -static_cast<s64>(mJ);
        const bool ends = down ? mK + 1 >= mCycleD : mK + 1 >= mCycleD + P;
        if (ends) {
            mK = mJ = 0;
            updatePeriod();
            mAccumulated += mFraction;
            mCycleL = mStretchFrames;
            mCycleP = mPeriod;
            mCycleD = mInterval;
            // Carries the rounding error of D: P = 192 and L = 509 want 3177.93, so each cycle
            // adds -0.069, and the eighth end reaches -0.55 and shortens D from 3178 to 3177.
            const s32 n = static_cast<s32>(std::floor(mAccumulated + 0.5f));
            if (n != 0) {
                mCycleD = static_cast<u32>(static_cast<s32>(mCycleD) + n);
                mAccumulated -= static_cast<f32>(n);
            }
        } else {
            ++mK;
        }
    }
    // i restarts at 0 while process moves the history by 480, so the offset takes up the
    // difference: +480 for L = 960.
    if (cycleL != kBlockFrames) mOffset += static_cast<s64>(cycleL) - kBlockFrames;
}

void cSoundPitchShifter::process(f32* samples, u32 frames, u32 channels) {
    platform::ScopedLock hold(mLock);
    mLastFrames = frames;
    mLastChannels = channels;
    if (!samples || frames != kBlockFrames || channels != 1) return;
    constexpr u32 N = kBlockFrames;
    if (mBlockCount == 0) {
        std::memset(mInput, 0, sizeof mInput);
        std::memset(mStretched, 0, sizeof mStretched);
    }
    std::memmove(mInput, mInput + N, sizeof(f32) * 8 * N);
    std::memcpy(mInput + 8 * N, samples, sizeof(f32) * N);
    std::memset(samples, 0, sizeof(f32) * N);
    ++mBlockCount;
    if (mBlockCount == 1) updatePeriod();
    if (mBlockCount >= 4) stretch();
    // Resamples the middle block, since the filter also reads beyond both ends; the newest block
    // supplies in[M] and in[M + 1].
    if (mBlockCount >= 5 && mpResampler) mpResampler->process(mStretched + mStretchFrames, samples);
}
