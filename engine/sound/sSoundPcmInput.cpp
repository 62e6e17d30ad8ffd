// The PCM input voice: one client's raw PCM through a ring into its own
// source voice, routed to the main mix.

#include <cstring>

#include "engine/sound/sSound.h"
#include "engine/sound/sSoundNativeSystemXAudio2.h"
#include "engine/sound/sSoundVoice.h"
#include "platform/audio/Engine.h"

namespace {

sSound::NativeSystemXAudio2* layerOf(sSound* system) {
    return system ? dynamic_cast<sSound::NativeSystemXAudio2*>(system->getNativeSystem()) : nullptr;
}

bool submit(platform::audio::SourceVoice* sv, const u8* data, u32 bytes) {
    if (!sv || bytes == 0) return true;
    platform::audio::Buffer b;
    b.data = data;
    b.bytes = bytes;
    return sv->submitBuffer(b);
}

}  // namespace

sSound::PcmInputVoice::~PcmInputVoice() { stop(); }

void sSound::PcmInputVoice::resetRing() {
    mRing.assign(kRingBytes, 0);
    mWrite = 0;
    mSubmitted = 0;
    mSampleBits = 16;
    mOverflow = false;
}

void sSound::PcmInputVoice::stop() {
    platform::ScopedLock hold(mLock);
    mState = STATE_IDLE;
    if (mpSourceVoice) {
        mpSourceVoice->stop();
        mpSourceVoice->flushBuffers();
        if (NativeSystemXAudio2* layer = layerOf(mpSystem)) layer->destroySourceVoice(mpSourceVoice);
        mpSourceVoice = nullptr;
    }
    resetRing();
}

void sSound::PcmInputVoice::updateMatrix() {
    if (mState == STATE_IDLE) return;
    const f32 v = mVolume;
    for (f32& m : mMatrix) m = 0.0f;
    NativeSystemXAudio2* layer = layerOf(mpSystem);
    switch (mChannels) {
        case 1: mMatrix[2] = v; break;
        case 2: mMatrix[0] = mMatrix[1] = v; break;
        case 6:
            for (u32 s = 0; s < 4; ++s) mMatrix[s] = v;
            if (layer && layer->getOutputChannels() == 8 && mpSystem->getIs51SourceDiffuse()) {
                mMatrix[4] = v * mpSystem->getOutputGain(GAIN_SURROUND_1);
                mMatrix[5] = v * mpSystem->getOutputGain(GAIN_SURROUND_2);
                mMatrix[6] = v * mpSystem->getOutputGain(GAIN_ENHANCE_1);
                mMatrix[7] = v * mpSystem->getOutputGain(GAIN_ENHANCE_2);
            } else {
                mMatrix[4] = mMatrix[5] = v;
            }
            break;
        default: break;
    }
    if (!layer || !mpSourceVoice) return;
    platform::audio::Voice* dry = layer->getDryDestination(-1);
    if (!dry) return;
    const u32 P = dry->channels(), C = mChannels;
    std::vector<f32> levels(static_cast<size_t>(P) * (C ? C : 1), 0.0f);
    auto at = [&](u32 speaker, u32 channel) -> f32& { return levels[speaker * C + channel]; };
    for (u32 s = 0; s < P && s < Voice::kChannelMax; ++s) {
        if (C == 1) {
            at(s, 0) = mMatrix[s];
        } else if (C == 2) {
            if (s == 0) at(0, 0) = mMatrix[0];
            if (s == 1) at(1, 1) = mMatrix[1];
            if (s == 3) at(3, 0) = at(3, 1) = mMatrix[3];
        } else if (C == 6) {
            if (s < 6) at(s, s) = mMatrix[s];
            if (s == 6) at(6, 4) = mMatrix[6];
            if (s == 7) at(7, 5) = mMatrix[7];
        }
    }
    if (C == 1 || C == 2 || C == 6) mpSourceVoice->setOutputMatrix(dry, C, P, levels.data());
}

bool sSound::openMovieStream(intptr_t owner, u32 bits) {
    PcmInputVoice& v = *mpPcmInputVoice;
    platform::ScopedLock hold(v.mLock);
    if (v.mState != PcmInputVoice::STATE_IDLE) return false;
    v.mpSystem = this;
    v.stop();
    v.mObject = owner;
    if (bits == 16 || bits == 24 || bits == 32) v.mSampleBits = bits;
    return true;
}

void sSound::setMovieStreamChannels(intptr_t owner, u32 channels) {
    PcmInputVoice& v = *mpPcmInputVoice;
    platform::ScopedLock hold(v.mLock);
    if (v.mObject == owner) v.mChannels = channels;
}

void sSound::setMovieStreamVolume(intptr_t owner, f32 value, bool inDecibels) {
    PcmInputVoice& v = *mpPcmInputVoice;
    platform::ScopedLock hold(v.mLock);
    if (v.mObject == owner) v.mVolume = inDecibels ? dbToLinear(value) : value;
}

void sSound::submitMovieStream(intptr_t owner, const void* data, u32 bytes) {
    PcmInputVoice& v = *mpPcmInputVoice;
    platform::ScopedLock hold(v.mLock);
    if (v.mObject != owner || v.mRing.empty() || !data) return;
    if (!v.mpSourceVoice && v.mWrite + static_cast<u64>(bytes) >= PcmInputVoice::kPrestartLimit) {
        v.mOverflow = true;
        return;
    }
    // More than the ring at once would overwrite itself: its last part is kept.
    const u8* src = static_cast<const u8*>(data);
    if (bytes > PcmInputVoice::kRingBytes) {
        src += bytes - PcmInputVoice::kRingBytes;
        bytes = PcmInputVoice::kRingBytes;
    }
    v.mOverflow = false;
    const u32 start = v.mWrite;
    const bool wraps = start + bytes >= PcmInputVoice::kRingBytes;
    const u32 first = wraps ? PcmInputVoice::kRingBytes - start : bytes;
    std::memcpy(v.mRing.data() + start, src, first);
    if (wraps) std::memcpy(v.mRing.data(), src + first, bytes - first);
    v.mWrite = wraps ? bytes - first : start + bytes;
    if (v.mState == PcmInputVoice::STATE_IDLE || !v.mpSourceVoice) return;
    submit(v.mpSourceVoice, v.mRing.data() + start, first);
    if (wraps) {
        submit(v.mpSourceVoice, v.mRing.data(), bytes - first);
        v.mSubmitted = v.mWrite;
    }
}

void sSound::startMovieStream(intptr_t owner) {
    PcmInputVoice& v = *mpPcmInputVoice;
    platform::ScopedLock hold(v.mLock);
    NativeSystemXAudio2* layer = layerOf(this);
    if (v.mObject != owner || !layer || !layer->isAvailable() || v.mState != PcmInputVoice::STATE_IDLE) return;
    if (v.mRing.empty()) v.resetRing();
    v.mpSourceVoice = v.mChannels ? layer->createPcmInputSourceVoice(v.mSampleBits, v.mChannels) : nullptr;
    if (v.mpSourceVoice) {
        v.mpSourceVoice->stop();
        v.mpSourceVoice->flushBuffers();
        layer->routeSourceVoice(v.mpSourceVoice, -1, 0, -1);
        submit(v.mpSourceVoice, v.mRing.data(), v.mWrite);
        v.mSubmitted = v.mWrite;
    }
    v.mState = PcmInputVoice::STATE_PLAYING;
    v.updateMatrix();
    if (v.mpSourceVoice) v.mpSourceVoice->start();
}

bool sSound::canQueueMovieStream(intptr_t owner, u32 n) {
    PcmInputVoice& v = *mpPcmInputVoice;
    platform::ScopedLock hold(v.mLock);
    if (!layerOf(this)) return false;
    if (v.mObject != owner) return true;
    if (!v.mpSourceVoice) return !v.mOverflow;
    return v.mpSourceVoice->state().buffersQueued < n;
}

bool sSound::isMovieStreamPlaying(intptr_t owner) {
    PcmInputVoice& v = *mpPcmInputVoice;
    platform::ScopedLock hold(v.mLock);
    return layerOf(this) && v.mObject == owner && v.mpSourceVoice && v.mpSourceVoice->state().buffersQueued >= 1;
}

void sSound::stopMovieStream(intptr_t owner) {
    PcmInputVoice& v = *mpPcmInputVoice;
    platform::ScopedLock hold(v.mLock);
    if (v.mObject == owner) v.stop();
}

void sSound::padMovieStream(intptr_t owner) {
    PcmInputVoice& v = *mpPcmInputVoice;
    platform::ScopedLock hold(v.mLock);
    if (v.mObject != owner || v.mRing.empty()) return;
    const u32 ahead =
        v.mWrite < v.mSubmitted ? v.mSubmitted - v.mWrite : v.mSubmitted - v.mWrite + PcmInputVoice::kRingBytes;
    if (ahead <= PcmInputVoice::kSilenceAhead) return;
    for (u32 i = 0; i < PcmInputVoice::kSilenceBytes; ++i) v.mRing[(v.mWrite + i) % PcmInputVoice::kRingBytes] = 0;
    v.mWrite = (v.mWrite + PcmInputVoice::kSilenceBytes) % PcmInputVoice::kRingBytes;
}
