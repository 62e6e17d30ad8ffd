/*
 * Gives the output layer its default behaviour: voices that start and stop whichever source voice
 * is in use, and thread passes that just sleep, for a real layer to override.
 */
#include "engine/sound/sSoundNativeSystem.h"

#include <cstring>

#include "platform/audio/Engine.h"
#include "platform/sys/Thread.h"

// Copies the bits and converts nothing: 1.0f is held as the word 0x3F800000. With an index of 18
// or more this reads 0 and setFloat writes nothing.
f32 sSoundEffectRequest::getFloat(u32 i) const {
    f32 v = 0.0f;
    if (i < kWords) std::memcpy(&v, &mWord[i], sizeof v);
    return v;
}

void sSoundEffectRequest::setFloat(u32 i, f32 value) {
    if (i < kWords) std::memcpy(&mWord[i], &value, sizeof value);
}

// ---- Native voice ----

sSound::NativeVoice::~NativeVoice() = default;

void sSound::NativeVoice::reset() {
    mpInUse = nullptr;
    mChannels = 0;
    mFreqRatio = 1.0f;
    mGroupMix = -1;
    mReverbSend = -1;
}

void sSound::NativeVoice::releaseEffects() {}

void sSound::NativeVoice::play() {
    if (mpInUse) mpInUse->start();
}

void sSound::NativeVoice::stop() {
    if (!mpInUse) return;
    mpInUse->stop();
    mpInUse->flushBuffers();
}

void sSound::NativeVoice::pause() {
    if (mpInUse) mpInUse->stop();
}

void sSound::NativeVoice::resume() {
    if (mpInUse) mpInUse->start();
}

// ---- Output layer base ----

sSound::NativeSystem::~NativeSystem() = default;

void sSound::NativeSystem::updatePass() { platform::sleepMs(mUpdateIntervalMs); }

void sSound::NativeSystem::loadPass() { platform::sleepMs(mLoadIntervalMs); }
