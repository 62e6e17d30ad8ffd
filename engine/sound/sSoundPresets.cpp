// The blends of the output layer's EQs and reverb slots towards the held
// presets, one step a frame.

#include <cstring>

#include "engine/sound/rSoundEQ.h"
#include "engine/sound/rSoundReverb.h"
#include "engine/sound/sSound.h"
#include "engine/sound/sSoundNativeSystem.h"

namespace {

// Word positions of the output layer's requests.
constexpr u32 kEqEnable = 2;  // then the low and high band kinds
constexpr u32 kEqBands = 5;  // twelve band values
constexpr u32 kReverbLevel = 3;  // then eleven I3DL2 values and three more
constexpr u32 kReverbValues = 15;  // the level, the eleven and the three
constexpr u32 kEqValues = 12;

f32 wordFloat(const u32* w, u32 i) {
    f32 v;
    std::memcpy(&v, &w[i], 4);
    return v;
}

void setWordFloat(u32* w, u32 i, f32 v) { std::memcpy(&w[i], &v, 4); }

// The I3DL2 values kept as integers while blending.
bool integerValue(u32 word) { return word == 4 || word == 5 || word == 8 || word == 10; }

void eqDefaults(u32* w, u32 target) {
    std::memset(w, 0, sSound::PresetBlend::kWords * 4);
    w[0] = sSoundEffectRequest::KIND_EQ;
    w[1] = target;
    const f32 freq[4] = {100.0f, 400.0f, 1000.0f, 4000.0f};
    for (u32 b = 0; b < 4; ++b) {
        setWordFloat(w, kEqBands + 3 * b, freq[b]);
        setWordFloat(w, kEqBands + 3 * b + 1, 0.0f);
        setWordFloat(w, kEqBands + 3 * b + 2, 0.70710677f);
    }
}

void reverbDefaults(u32* w, u32 slot) {
    std::memset(w, 0, sSound::PresetBlend::kWords * 4);
    w[0] = sSoundEffectRequest::KIND_REVERB;
    w[1] = slot;
    const f32 values[kReverbValues] = {1.0f,  -10000.0f, 0.0f,   1.0f,    0.5f,   -10000.0f, 0.02f,  -10000.0f,
                                       0.04f, 100.0f,    100.0f, 5000.0f, 100.0f, 20000.0f,  -400.0f};
    for (u32 i = 0; i < kReverbValues; ++i) setWordFloat(w, kReverbLevel + i, values[i]);
}

void eqTarget(u32* w, const rSoundEQ::cEQData& d) {
    w[kEqEnable] = d.mEnable;
    w[kEqEnable + 1] = d.mLowType;
    w[kEqEnable + 2] = d.mHighType;
    for (u32 i = 0; i < kEqValues; ++i) setWordFloat(w, kEqBands + i, d.getBand(i));
}

void reverbTarget(u32* w, const rSoundReverb::cSoundReverbData& d) {
    const f32 values[kReverbValues] = {sSound::dbToLinear(d.mOutputLevel),
                                       static_cast<f32>(d.mRoom),
                                       static_cast<f32>(d.mRoomHF),
                                       d.mDecayTime,
                                       d.mDecayHFRatio,
                                       static_cast<f32>(d.mReflections),
                                       d.mReflectionsDelay,
                                       static_cast<f32>(d.mReverb),
                                       d.mReverbDelay,
                                       d.mDiffusion,
                                       d.mDensity,
                                       d.mHFReference,
                                       d.mEarlyReflectionScaler,
                                       d.mLFreference,
                                       d.mRoomLF};
    for (u32 i = 0; i < kReverbValues; ++i) setWordFloat(w, kReverbLevel + i, values[i]);
}

void send(sSound::NativeSystem* layer, const u32* w) {
    if (!layer) return;
    sSoundEffectRequest r;
    std::memcpy(r.mWord, w, sizeof r.mWord);
    layer->setEffectParam(r);
}

void read(sSound::NativeSystem* layer, u32* w) {
    if (!layer) return;
    sSoundEffectRequest r;
    std::memcpy(r.mWord, w, sizeof r.mWord);
    layer->getEffectParam(&r);
    std::memcpy(w, r.mWord, sizeof r.mWord);
}

}  // namespace

void sSound::selectEqPreset(s32 preset, f32 timeMs) {
    auto* eq = dynamic_cast<rSoundEQ*>(mpEQ);
    const rSoundEQ::cEQData* data = eq && preset >= 0 ? eq->findData(static_cast<u32>(preset)) : nullptr;
    if (!data || data->mCategory >= kEqBlendNum) return;
    PresetBlend& b = mEqBlend[data->mCategory];
    b.mPreset = preset;
    b.mBlendState = 1;
    b.mBlendTime = timeMs;
}

void sSound::selectReverbPreset(s32 preset, u32 slot, f32 timeMs) {
    if (!dynamic_cast<rSoundReverb*>(mpReverb) || slot >= kReverbBlendNum) return;
    PresetBlend& b = mReverbBlend[slot];
    b.mPreset = preset;
    b.mBlendState = 1;
    b.mBlendTime = timeMs;
}

void sSound::resetEqBlend(u32 target) {
    PresetBlend& b = mEqBlend[target];
    b = PresetBlend{};
    eqDefaults(b.mCurrent, target);
}

void sSound::resetReverbBlend(u32 slot) {
    PresetBlend& b = mReverbBlend[slot];
    b = PresetBlend{};
    reverbDefaults(b.mCurrent, slot);
}

void sSound::stepBlenders() {
    if (mpReverb)
        for (u32 s = 0; s < kReverbBlendNum; ++s) stepReverbBlend(s);
    if (mpEQ)
        for (u32 t = 0; t < kEqBlendNum; ++t) stepEqBlend(t);
}

void sSound::stepEqBlend(u32 target) {
    PresetBlend& b = mEqBlend[target];
    auto* eq = dynamic_cast<rSoundEQ*>(mpEQ);
    auto find = [&]() -> const rSoundEQ::cEQData* {
        return eq && b.mPreset >= 0 ? eq->findData(static_cast<u32>(b.mPreset)) : nullptr;
    };
    if (b.mBlendState == 1) {
        b.mBlendState = 2;
        b.mElapsed = 0.0f;
        if (b.mBlendTime > 0.0f) {
            const rSoundEQ::cEQData* d = find();
            if (!d) {
                resetEqBlend(target);
                return;
            }
            eqDefaults(b.mCurrent, target);
            read(getNativeSystem(), b.mCurrent);
            std::memcpy(b.mFrom, b.mCurrent, sizeof b.mFrom);
            u32 goal[PresetBlend::kWords];
            eqTarget(goal, *d);
            for (u32 i = kEqEnable; i < kEqBands; ++i) b.mCurrent[i] = b.mFrom[i] = goal[i];
            for (u32 i = 0; i < kEqValues; ++i)
                b.mStep[i] = (wordFloat(goal, kEqBands + i) - wordFloat(b.mFrom, kEqBands + i)) / b.mBlendTime;
        }
    }
    if (b.mBlendState != 2) return;
    b.mElapsed += mFrameMs;
    if (b.mElapsed < b.mBlendTime) {
        for (u32 i = 0; i < kEqValues; ++i)
            setWordFloat(b.mCurrent, kEqBands + i, wordFloat(b.mFrom, kEqBands + i) + b.mStep[i] * b.mElapsed);
        send(getNativeSystem(), b.mCurrent);
        return;
    }
    const rSoundEQ::cEQData* d = find();
    if (!d) {
        resetEqBlend(target);
        return;
    }
    eqDefaults(b.mCurrent, target);
    eqTarget(b.mCurrent, *d);
    send(getNativeSystem(), b.mCurrent);
    b.mBlendState = 0;
    b.mBlendTime = 0.0f;
    b.mElapsed = 0.0f;
}

void sSound::stepReverbBlend(u32 slot) {
    PresetBlend& b = mReverbBlend[slot];
    auto* reverb = dynamic_cast<rSoundReverb*>(mpReverb);
    auto find = [&]() -> const rSoundReverb::cSoundReverbData* {
        return reverb && b.mPreset >= 0 ? reverb->findData(static_cast<u32>(b.mPreset)) : nullptr;
    };
    if (b.mBlendState == 1) {
        b.mBlendState = 2;
        b.mElapsed = 0.0f;
        if (b.mBlendTime > 0.0f) {
            const rSoundReverb::cSoundReverbData* d = find();
            if (!d) {
                resetReverbBlend(slot);
                return;
            }
            reverbDefaults(b.mCurrent, slot);
            read(getNativeSystem(), b.mCurrent);
            std::memcpy(b.mFrom, b.mCurrent, sizeof b.mFrom);
            u32 goal[PresetBlend::kWords];
            reverbTarget(goal, *d);
            for (u32 i = 0; i < kReverbValues; ++i)
                b.mStep[i] = (wordFloat(goal, kReverbLevel + i) - wordFloat(b.mFrom, kReverbLevel + i)) / b.mBlendTime;
        }
    }
    if (b.mBlendState != 2) return;
    b.mElapsed += mFrameMs;
    if (b.mElapsed < b.mBlendTime) {
        for (u32 i = 0; i < kReverbValues; ++i) {
            const u32 w = kReverbLevel + i;
            f32 v = wordFloat(b.mFrom, w) + b.mStep[i] * b.mElapsed;
            if (integerValue(w)) v = static_cast<f32>(static_cast<s32>(v));
            setWordFloat(b.mCurrent, w, v);
        }
        send(getNativeSystem(), b.mCurrent);
        return;
    }
    const rSoundReverb::cSoundReverbData* d = find();
    if (!d) {
        resetReverbBlend(slot);
        return;
    }
    reverbDefaults(b.mCurrent, slot);
    reverbTarget(b.mCurrent, *d);
    send(getNativeSystem(), b.mCurrent);
    b.mBlendState = 0;
    b.mBlendTime = 0.0f;
    b.mElapsed = 0.0f;
}
