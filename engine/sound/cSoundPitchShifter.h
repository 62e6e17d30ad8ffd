#pragma once
// Pitch shifting of a mono 48 kHz stream by whole semitones without a
// change of speed. The signal is stretched in the time domain by repeating
// (pitch up) or dropping (pitch down) whole pitch periods, with a crossfade
// over one period, the periods taken from the table that comes with the
// music; each stretched block is then resampled back to the block length by
// a three-tap interpolating filter (cSoundResampler). A run starts silent
// for four blocks.
//
// Threads: the owner sets the pitch, table, loop and position on the sound
// update thread; process runs on the audio engine's thread. Both lock mLock.

#include <vector>

#include "engine/base/VxTypes.h"
#include "platform/sys/Mutex.h"

// Resamples a stretched block of M frames (one pitch step) to 480 frames.
class cSoundResampler {
public:
    static constexpr u32 kFrames = 480;

    explicit cSoundResampler(s32 cents);
    u32 getSourceFrames() const { return mM; }
    // in: M frames with one frame readable before and two after them.
    void process(const f32* in, f32* out) const;
    const f32* getTaps() const { return mTap; }

private:
    u32 mM;
    f32 mStep;  // N / M
    f32 mTap[3];
};

class cSoundPitchShifter {
public:
    static constexpr u32 kBlockFrames = 480;  // N
    static constexpr u32 kMinPeriod = 192;  // 250 Hz
    static constexpr u32 kMaxPeriod = 960;  // 50 Hz
    static constexpr s32 kCentsMax = 1200;
    static constexpr u32 kSteps = 25;

    struct PeriodEntry {
        u32 mPosition;
        u32 mPeriod;
    };

    cSoundPitchShifter();

    // Whole semitones in -1200..1200; returns the cents taken.
    s32 setPitch(s32 cents);
    void reset();
    // Replaces `frames` mono samples in place; the owner gives 480-frame
    // blocks of one channel (other shapes pass through unchanged).
    void process(f32* samples, u32 frames, u32 channels);

    void setPeriodTable(std::vector<PeriodEntry> table);
    void setPosition(u32 frame);
    void setLoop(bool on, u32 start, u32 end);

    s32 getCents() const { return mCents; }
    u32 getStretchFrames() const { return mStretchFrames; }
    u32 getPeriod() const { return mPeriod; }
    u32 getInterval() const { return mInterval; }
    u32 getPosition() const { return mPosition; }
    u32 getBlockCount() const { return mBlockCount; }
    const cSoundResampler* getResampler() const { return mpResampler; }

private:
    void updatePeriod();
    void stretch();
    f32 input(s64 index) const;

    mutable platform::RecursiveMutex mLock;
    std::vector<cSoundResampler> mResamplers;
    const cSoundResampler* mpResampler = nullptr;
    f32 mInput[9 * kBlockFrames] = {};
    f32 mStretched[3 * 2 * kBlockFrames] = {};
    s32 mCents = 0;
    u32 mStretchFrames = kBlockFrames;  // L
    f32 mRatio = 1.0f;  // L / N
    u32 mPeriod = kMinPeriod;  // P
    u32 mInterval = 0;  // D
    f32 mFraction = 0.0f;
    f32 mAccumulated = 0.0f;
    // The cycle: latched L, P and D, the read offset, frame and crossfade
    // counters.
    u32 mCycleL = 0, mCycleP = 0, mCycleD = 0;
    s64 mOffset = 0;
    u32 mK = 0, mJ = 0;
    u32 mPosition = 0;
    std::vector<PeriodEntry> mPeriodTable;
    bool mLoop = false;
    u32 mLoopStart = 0, mLoopEnd = 0;
    u32 mBlockCount = 0;
    u32 mLastFrames = 0, mLastChannels = 0;
};
