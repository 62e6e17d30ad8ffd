#pragma once
// The RMS level of each channel over the last 0.3 seconds (thirty closed
// blocks of 480 frames at 48 kHz), and the effect that meters a stream
// voice's output for its silence query.
//
// Threads: process runs on the audio engine's thread, the level queries on
// the sound update thread; each object locks its own mutex around both.

#include <memory>

#include "engine/base/VxTypes.h"
#include "platform/audio/Effect.h"
#include "platform/sys/Mutex.h"

class cSoundLevelMeter {
public:
    static constexpr u32 kBlockFrames = 480;
    static constexpr u32 kSlots = 31;
    static constexpr u32 kChannelMax = 6;
    static constexpr f32 kSilentDb = -96.0f;

    cSoundLevelMeter() { reset(kChannelMax); }
    void reset(u32 channels);
    // Interleaved float frames; another channel count resets the meter.
    void process(const f32* samples, u32 frames, u32 channels);
    // Turns the sums into the levels read below.
    void updateLevels();
    // Level of channel c in dB (-96 for silence); mono uses 0, stereo 0-1.
    f32 getLevel(u32 c) const;
    u32 getChannels() const { return mChannels; }

private:
    void closeSlot();

    mutable platform::RecursiveMutex mLock;
    u32 mChannels = kChannelMax;
    f32 mSlot[kSlots][kChannelMax] = {};
    u32 mSlotIndex = 0;
    u32 mPending = 0;
    f32 mSum[kChannelMax] = {};
    f32 mRms[kChannelMax] = {};
    f32 mLevel[kChannelMax] = {};
};

// The meter as an effect on a stream's source voice: off until switched on
// with the stream's channel kind (1, 2 or 6).
class cSoundMeterEffect final : public platform::audio::Effect {
public:
    cSoundMeterEffect() : Effect(0) {}
    void setMeter(bool on, u32 channelKind);
    bool isOn() const;
    // A meter that is off takes nothing in.
    bool isIdle(bool) const override { return !isOn(); }
    // Whether the stream's level is below the threshold: mono its level,
    // stereo the mean of two, six channels the mean of six; another kind
    // compares the threshold with 0.
    bool isSilent(f32 thresholdDb);
    u32 getBlockFrames() const { return cSoundLevelMeter::kBlockFrames; }
    cSoundLevelMeter& meter() { return mMeter; }

protected:
    void process(float* samples, uint32_t frames, uint32_t channels, bool valid, const void* params) override;

private:
    mutable platform::RecursiveMutex mLock;
    cSoundLevelMeter mMeter;
    bool mOn = false;
    bool mResetRequested = false;
    u32 mKind = 0;
};
