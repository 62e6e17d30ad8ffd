/*
 * Keeps a sliding sum of squared samples per channel and turns it into RMS levels in decibels. The
 * effect feeds its meter only while it is switched on, and its silence query refreshes the levels
 * before comparing them with the threshold. Switch and meter have separate locks; switching on
 * only requests a restart, which the next process call carries out with the channel count it is
 * given.
 */
#include "engine/sound/cSoundLevelMeter.h"

#include <cmath>

void cSoundLevelMeter::reset(u32 channels) {
    platform::ScopedLock hold(mLock);
    mChannels = channels > kChannelMax ? kChannelMax : channels;
    mSlotIndex = mPending = 0;
    for (auto& slot : mSlot)
        for (f32& v : slot) v = 0.0f;
    for (u32 c = 0; c < kChannelMax; ++c) {
        mSum[c] = mRms[c] = 0.0f;
        mLevel[c] = kSilentDb;
    }
}

// mSum covers the 30 closed slots; the slot being filled stays outside it. Closing adds the filled
// slot, then takes out the oldest and clears it, because process accumulates into it next.
void cSoundLevelMeter::closeSlot() {
    for (u32 c = 0; c < mChannels; ++c) mSum[c] += mSlot[mSlotIndex][c];
    mSlotIndex = (mSlotIndex + 1) % kSlots;
    for (u32 c = 0; c < mChannels; ++c) {
        mSum[c] -= mSlot[mSlotIndex][c];
        mSlot[mSlotIndex][c] = 0.0f;
    }
}

void cSoundLevelMeter::process(const f32* samples, u32 frames, u32 channels) {
    platform::ScopedLock hold(mLock);
    if (!samples || channels == 0) return;
    // reset takes mLock a second time, which works because the mutex is recursive.
    if (channels != mChannels) reset(channels);
    const u32 metered = mChannels;
    auto add = [&](u32 from, u32 count) {
        for (u32 f = from; f < from + count; ++f)
            for (u32 c = 0; c < metered; ++c) {
                const f32 v = samples[static_cast<size_t>(f) * channels + c];
                mSlot[mSlotIndex][c] += v * v;
            }
    };
    u32 at = 0;
    if (mPending > 0) {
        const u32 n = frames < mPending ? frames : mPending;
        add(0, n);
        at = n;
        mPending -= n;
        if (mPending == 0) closeSlot();
    }
    while (frames - at >= kBlockFrames) {
        add(at, kBlockFrames);
        at += kBlockFrames;
        closeSlot();
    }
    if (at < frames) {
        add(at, frames - at);
        // The frames the open slot still lacks: 1000 frames close two slots and leave 40, so
        // mPending is 440 and the next call first tops up that slot.
        mPending = kBlockFrames - (frames - at);
    }
}

void cSoundLevelMeter::updateLevels() {
    platform::ScopedLock hold(mLock);
    constexpr f32 kWindow = static_cast<f32>(kBlockFrames * (kSlots - 1));
    for (u32 c = 0; c < mChannels; ++c) {
        const f32 mean = mSum[c] / kWindow;
        // Repeated adding and subtracting of floats can leave a sum slightly below zero, which
        // must not reach sqrt; log10 is likewise kept from 0.
        mRms[c] = mean > 0.0f ? std::sqrt(mean) : 0.0f;
        mLevel[c] = mRms[c] > 0.0f ? 20.0f * std::log10(mRms[c]) : kSilentDb;
        if (mLevel[c] < kSilentDb) mLevel[c] = kSilentDb;
    }
}

f32 cSoundLevelMeter::getLevel(u32 c) const {
    platform::ScopedLock hold(mLock);
    return c < kChannelMax ? mLevel[c] : kSilentDb;
}

void cSoundMeterEffect::setMeter(bool on, u32 channelKind) {
    platform::ScopedLock hold(mLock);
    mOn = on;
    if (on) {
        mResetRequested = true;
        mKind = channelKind;
    }
}

bool cSoundMeterEffect::isOn() const {
    platform::ScopedLock hold(mLock);
    return mOn;
}

bool cSoundMeterEffect::isSilent(f32 thresholdDb) {
    mMeter.updateLevels();
    u32 kind;
    {
        platform::ScopedLock hold(mLock);
        kind = mKind;
    }
    f32 level = 0.0f;
    switch (kind) {
        case 1: level = mMeter.getLevel(0); break;
        case 2: level = (mMeter.getLevel(0) + mMeter.getLevel(1)) / 2.0f; break;
        case 6: {
            for (u32 c = 0; c < 6; ++c) level += mMeter.getLevel(c);
            level /= 6.0f;
            break;
        }
        default: level = 0.0f; break;
    }
    // The mean is taken over decibels, not power: stereo levels of -50 and -80 give -65, which is
    // silent for a threshold of -60.
    return thresholdDb > level;
}

void cSoundMeterEffect::process(float* samples, uint32_t frames, uint32_t channels, bool, const void*) {
    bool reset;
    {
        platform::ScopedLock hold(mLock);
        if (!mOn) return;
        reset = mResetRequested;
        mResetRequested = false;
    }
    if (reset) mMeter.reset(channels);
    mMeter.process(samples, frames, channels);
}
