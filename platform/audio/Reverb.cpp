#include "platform/audio/Reverb.h"

#include "platform/audio/Format.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <bit>

namespace platform::audio {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kFs = static_cast<float>(kSampleRate);

// Delay-line lengths at full density (samples at 48 kHz), mutually prime-ish.
constexpr uint32_t kLineLength[Reverb::kLines] = {1693, 1759, 1621, 1549, 1381, 1471, 1291, 1213};
constexpr uint32_t kDiffuserLength[Reverb::kDiffusers] = {142, 107, 379, 277};
// Early reflections: offsets after the reflections delay (samples) and weights.
constexpr uint32_t kTapLength[Reverb::kTaps] = {0, 149, 371, 543, 859, 1138};
constexpr float kTapWeight[Reverb::kTaps] = {0.9f, -0.7f, 0.6f, -0.5f, 0.45f, -0.35f};
constexpr uint32_t kMaxPreDelay = 32768;  // 0.3 s + 0.1 s + the tap spread, rounded up
// Below this a value of a filter's state or a delay is taken as zero: some
// 500 dB under full scale, so nothing audible, and the network comes to
// rest instead of holding denormals. A decaying loop whose gain is above
// one half would otherwise end on the smallest denormal forever, as
// rounding gives it back on every pass.
constexpr float kFloor = 1e-25f;

float clampOr(float v, float lo, float hi, float def) {
    if (!(v == v)) return def;
    return std::clamp(v, lo, hi);
}

// A level in millibels as a gain; -10000 or below is silence.
float mbToGain(float mb) { return mb <= -10000.0f ? 0.0f : static_cast<float>(pow(10.0, mb / 2000.0)); }

// The pole a of y = (1 - a) x + a y[-1] scaled so that its gain at angular
// frequency w is `ratio` of its gain at 0 (ratio >= 1: no filtering).
float poleForRatio(double ratio, double w) {
    if (!(ratio < 1.0)) return 0.0f;
    ratio = std::max(ratio, 1e-4);
    const double r2 = ratio * ratio;
    const double a = r2 - 1.0;
    const double b = 2.0 - 2.0 * r2 * cos(w);
    const double disc = b * b - 4.0 * a * a;
    if (disc < 0.0) return 0.0f;
    const double root1 = (-b + sqrt(disc)) / (2.0 * a);
    const double root2 = (-b - sqrt(disc)) / (2.0 * a);
    const double pole = fabs(root1) < 1.0 ? root1 : root2;
    return static_cast<float>(std::clamp(pole, 0.0, 0.9999));
}

void makeDelay(std::vector<float>& data, uint32_t& mask, uint32_t maxLength) {
    const uint32_t size = std::bit_ceil(maxLength + 1);
    data.assign(size, 0.0f);
    mask = size - 1;
}

}  // namespace

ReverbI3DL2 clampReverbParameters(const ReverbI3DL2& in) {
    const ReverbI3DL2 d;
    ReverbI3DL2 p;
    p.wetDryMix = clampOr(in.wetDryMix, 0.0f, 100.0f, d.wetDryMix);
    p.room = clampOr(in.room, -10000.0f, 0.0f, d.room);
    p.roomHF = clampOr(in.roomHF, -10000.0f, 0.0f, d.roomHF);
    p.roomRolloffFactor = clampOr(in.roomRolloffFactor, 0.0f, 10.0f, d.roomRolloffFactor);
    p.decayTime = clampOr(in.decayTime, 0.1f, 20.0f, d.decayTime);
    p.decayHFRatio = clampOr(in.decayHFRatio, 0.1f, 2.0f, d.decayHFRatio);
    p.reflections = clampOr(in.reflections, -10000.0f, 1000.0f, d.reflections);
    p.reflectionsDelay = clampOr(in.reflectionsDelay, 0.0f, 0.3f, d.reflectionsDelay);
    p.reverb = clampOr(in.reverb, -10000.0f, 2000.0f, d.reverb);
    p.reverbDelay = clampOr(in.reverbDelay, 0.0f, 0.1f, d.reverbDelay);
    p.diffusion = clampOr(in.diffusion, 0.0f, 100.0f, d.diffusion);
    p.density = clampOr(in.density, 0.0f, 100.0f, d.density);
    p.hfReference = clampOr(in.hfReference, 20.0f, 20000.0f, d.hfReference);
    return p;
}

Reverb::Reverb(const ReverbI3DL2& initial) : Effect(sizeof(ReverbI3DL2), &initial) {
    makeDelay(mPreDelay.data, mPreDelay.mask, kMaxPreDelay - 1);
    for (uint32_t i = 0; i < kDiffusers; ++i) {
        makeDelay(mDiffusers[i].delay.data, mDiffusers[i].delay.mask, kDiffuserLength[i]);
        mDiffusers[i].delay.length = kDiffuserLength[i];
    }
    for (uint32_t i = 0; i < kLines; ++i) {
        makeDelay(mLines[i].delay.data, mLines[i].delay.mask, kLineLength[i]);
        mLines[i].delay.length = kLineLength[i];
    }
    mWetScratch.assign(kMaxChannels, 0.0f);
    mZeroFrames = mPreDelay.mask + 1;
}

Reverb::~Reverb() = default;

bool Reverb::acceptsChannels(uint32_t channels) const { return channels >= 1 && channels <= kMaxChannels; }

bool Reverb::isIdle(bool) const { return mNetworkAtRest && mRoomState == 0.0f; }

void Reverb::parametersChanged(const void* params) {
    ReverbI3DL2 raw;
    memcpy(&raw, params, sizeof raw);
    const ReverbI3DL2 p = clampReverbParameters(raw);
    const double w = 2.0 * kPi * p.hfReference / kFs;

    mWet = p.wetDryMix / 100.0f;
    mDry = 1.0f - mWet;
    mRoomGain = mbToGain(p.room);
    mRoomPole = poleForRatio(pow(10.0, p.roomHF / 2000.0), w);
    mReflectionsGain = mbToGain(p.reflections);
    mReverbGain = mbToGain(p.reverb);

    const uint32_t reflections = static_cast<uint32_t>(lrintf(p.reflectionsDelay * kFs));
    for (uint32_t k = 0; k < kTaps; ++k) mTapOffset[k] = reflections + kTapLength[k];
    mLateOffset = reflections + static_cast<uint32_t>(lrintf(p.reverbDelay * kFs));

    const float diffusion = 0.75f * p.diffusion / 100.0f;
    for (Diffuser& d : mDiffusers) d.coef = diffusion;

    // Density shortens the lines down to half their length.
    const double scale = 0.5 + 0.5 * p.density / 100.0;
    const double hfRatio = std::min(1.0, static_cast<double>(p.decayHFRatio));
    for (uint32_t i = 0; i < kLines; ++i) {
        Line& line = mLines[i];
        line.delay.length = std::max<uint32_t>(1, static_cast<uint32_t>(lrint(kLineLength[i] * scale)));
        const double seconds = line.delay.length / static_cast<double>(kFs);
        const double lowGain = pow(10.0, -3.0 * seconds / p.decayTime);
        const double highGain = pow(10.0, -3.0 * seconds / (p.decayTime * hfRatio));
        line.pole = poleForRatio(highGain / lowGain, w);
        line.gain = static_cast<float>(lowGain * (1.0 - line.pole));
    }
}

// One quantum through the network. kWatch: note the last frame that put a
// value other than zero anywhere in it (UINT32_MAX: none).
template <bool kWatch>
uint32_t Reverb::runNetwork(float* samples, uint32_t frames, uint32_t channels, bool silentWet) {
    constexpr float kLineScale = 0.35355339f;  // 1 / sqrt(8)
    constexpr float kHouseholder = 2.0f / kLines;
    const float* room = mRoomInput.data();
    float* wet = mWetScratch.data();
    uint32_t lastTaken = UINT32_MAX;
    for (uint32_t f = 0; f < frames; ++f) {
        float* frame = samples + static_cast<size_t>(f) * channels;
        bool taken = kWatch && room[f] != 0.0f;
        mPreDelay.data[mWrite & mPreDelay.mask] = room[f];

        float early[kTaps];
        for (uint32_t k = 0; k < kTaps; ++k) early[k] = mPreDelay.data[(mWrite - mTapOffset[k]) & mPreDelay.mask];
        float late = mPreDelay.data[(mWrite - mLateOffset) & mPreDelay.mask];
        ++mWrite;

        for (Diffuser& d : mDiffusers) {
            Delay& dl = d.delay;
            const float delayed = dl.data[(mLineWrite - dl.length) & dl.mask];
            float v = late + d.coef * delayed;
            // While sound enters, the diffusers hold it; the floor is for
            // their tail, the quanta without input.
            if constexpr (kWatch) {
                if (fabsf(v) < kFloor) v = 0.0f;
                taken = taken || v != 0.0f;
            }
            dl.data[mLineWrite & dl.mask] = v;
            late = delayed - d.coef * v;
        }

        float out[kLines];
        float damped[kLines];
        float sum = 0.0f;
        for (uint32_t i = 0; i < kLines; ++i) {
            Line& line = mLines[i];
            out[i] = line.delay.data[(mLineWrite - line.delay.length) & line.delay.mask];
            float s = line.gain * out[i] + line.pole * line.state;
            if (fabsf(s) < kFloor) s = 0.0f;
            line.state = s;
            damped[i] = s;
            sum += s;
        }
        const float reflect = sum * kHouseholder;
        const float in = late * kLineScale;
        for (uint32_t i = 0; i < kLines; ++i) {
            Line& line = mLines[i];
            const float v = damped[i] - reflect + ((i & 1) ? -in : in);
            line.delay.data[mLineWrite & line.delay.mask] = v;
            if constexpr (kWatch) taken = taken || v != 0.0f || damped[i] != 0.0f;
        }
        ++mLineWrite;
        if (kWatch && taken) lastTaken = f;

        if (silentWet) {
            for (uint32_t c = 0; c < channels; ++c) frame[c] *= mDry;
            continue;
        }
        for (uint32_t c = 0; c < channels; ++c) {
            float e = 0.0f;
            for (uint32_t k = 0; k < kTaps; ++k) e += early[k] * kTapWeight[(k + c) % kTaps];
            float l = 0.0f;
            // Hadamard rows 1.. give each channel its own signs of the lines.
            const uint32_t row = (c % (kLines - 1)) + 1;
            for (uint32_t i = 0; i < kLines; ++i) l += (std::popcount(i & row) & 1) ? -out[i] : out[i];
            wet[c] = mReflectionsGain * e * 0.5f + mReverbGain * l * kLineScale;
        }
        for (uint32_t c = 0; c < channels; ++c) frame[c] = frame[c] * mDry + wet[c] * mWet;
    }
    return lastTaken;
}

void Reverb::process(float* samples, uint32_t frames, uint32_t channels, bool, const void*) {
    const bool silentWet = mRoomGain == 0.0f || (mReflectionsGain == 0.0f && mReverbGain == 0.0f);
    const float inverseChannels = 1.0f / static_cast<float>(channels);

    // The room filter first: what each frame puts into the pre-delay.
    if (mRoomInput.size() < frames) mRoomInput.resize(frames);
    float* room = mRoomInput.data();
    bool entering = false;
    for (uint32_t f = 0; f < frames; ++f) {
        const float* frame = samples + static_cast<size_t>(f) * channels;
        float x = 0.0f;
        for (uint32_t c = 0; c < channels; ++c) x += frame[c];
        x *= inverseChannels;
        mRoomState = (1.0f - mRoomPole) * x + mRoomPole * mRoomState;
        if (fabsf(mRoomState) < kFloor) mRoomState = 0.0f;
        room[f] = mRoomState * mRoomGain;
        entering = entering || room[f] != 0.0f;
    }

    if (mNetworkAtRest && !entering) {
        // Zeros in, zeros out: every tap and line reads zero, so the wet
        // signal is zero and the lines stay as they are.
        mWrite += frames;
        mLineWrite += frames;
        for (uint32_t f = 0; f < frames; ++f) {
            float* frame = samples + static_cast<size_t>(f) * channels;
            if (silentWet) {
                for (uint32_t c = 0; c < channels; ++c) frame[c] *= mDry;
            } else {
                for (uint32_t c = 0; c < channels; ++c) frame[c] = frame[c] * mDry + 0.0f * mWet;
            }
        }
        return;
    }

    // While sound enters, the network cannot come to rest: the values it
    // takes are looked at only in quanta without input.
    const uint32_t lastTaken = entering ? runNetwork<false>(samples, frames, channels, silentWet)
                                        : runNetwork<true>(samples, frames, channels, silentWet);
    if (entering) {
        mZeroFrames = 0;
        mNetworkAtRest = false;
        return;
    }

    // Every delay holds its last (mask + 1) values; the pre-delay is the
    // longest. Zeros written for that long leave the whole network at rest.
    const uint32_t since = lastTaken == UINT32_MAX ? frames : frames - 1 - lastTaken;
    mZeroFrames = lastTaken == UINT32_MAX ? std::min(mZeroFrames + frames, kMaxPreDelay) : since;
    mNetworkAtRest = mZeroFrames >= mPreDelay.mask + 1;
}

}  // namespace platform::audio
