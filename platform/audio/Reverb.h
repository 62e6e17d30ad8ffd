#pragma once
// The graph's reverb effect, driven by the 13 values of an I3DL2 parameter
// set. The input channels are summed to one signal, which feeds early
// reflections (a tapped delay) and a late reverberation (diffusing all-pass
// filters into an eight-line feedback delay network whose lines decay by
// 60 dB in DecayTime, their high frequencies at HFReference in DecayTime x
// DecayHFRatio). Each output channel takes its own mix of taps and lines,
// so two channels come out decorrelated, and WetDryMix blends the result
// with the input channel.
//
// Levels are in millibels; a level of -10000 or below is silence, so the
// default set (room, reflections and reverb at -10000, fully wet) is silent.
// Values outside the I3DL2 ranges are clamped to them, and a value that is
// not a number takes its default.
//
// While the delay network holds only zeros and nothing enters it (the room
// level is silence, or the input and the room filter are at rest) the
// network is not run: it would stay zeros and add nothing. The effect is
// idle (Effect::isIdle) once the network and the room filter are at rest.
// Values below 1e-25 (some 500 dB down) of the filters' states, and of the
// diffusers once nothing enters them, are taken as zero, so a tail ends at
// rest whatever the diffusion instead of ringing on in denormals.

#include "platform/audio/Effect.h"

#include <stdint.h>

#include <vector>

namespace platform::audio {

struct ReverbI3DL2 {
    float wetDryMix = 100.0f;  // percent, 0..100
    float room = -10000.0f;  // mB, -10000..0
    float roomHF = 0.0f;  // mB, -10000..0
    float roomRolloffFactor = 0.0f;  // 0..10 (kept; the graph has no distances)
    float decayTime = 1.0f;  // s, 0.1..20
    float decayHFRatio = 0.5f;  // 0.1..2 (above 1: as 1)
    float reflections = -10000.0f;  // mB, -10000..1000
    float reflectionsDelay = 0.02f;  // s, 0..0.3
    float reverb = -10000.0f;  // mB, -10000..2000
    float reverbDelay = 0.04f;  // s, 0..0.1
    float diffusion = 100.0f;  // percent, 0..100
    float density = 100.0f;  // percent, 0..100
    float hfReference = 5000.0f;  // Hz, 20..20000
};
static_assert(sizeof(ReverbI3DL2) == 52, "the parameter block is the 13 values");

// The set with every value within its range (see above).
ReverbI3DL2 clampReverbParameters(const ReverbI3DL2& in);

class Reverb final : public Effect {
public:
    explicit Reverb(const ReverbI3DL2& initial = ReverbI3DL2{});
    ~Reverb() override;

    // Convenience over setParameters.
    bool setI3DL2(const ReverbI3DL2& p) { return setParameters(&p, sizeof p); }
    bool acceptsChannels(uint32_t channels) const override;
    bool isIdle(bool valid) const override;

    static constexpr uint32_t kLines = 8;
    static constexpr uint32_t kDiffusers = 4;
    static constexpr uint32_t kTaps = 6;

protected:
    void process(float* samples, uint32_t frames, uint32_t channels, bool valid, const void* params) override;
    void parametersChanged(const void* params) override;

private:
    template <bool kWatch>
    uint32_t runNetwork(float* samples, uint32_t frames, uint32_t channels, bool silentWet);

    struct Delay {
        std::vector<float> data;
        uint32_t mask = 0;
        uint32_t length = 1;
    };
    struct Line {
        Delay delay;
        float gain = 0.0f;  // b0 of the damping filter (with the decay)
        float pole = 0.0f;  // a1 of the damping filter
        float state = 0.0f;
    };
    struct Diffuser {
        Delay delay;
        float coef = 0.0f;
    };

    // Wet levels, linear.
    float mRoomGain = 0.0f;
    float mRoomPole = 0.0f;  // one-pole low-pass of RoomHF
    float mRoomState = 0.0f;
    float mReflectionsGain = 0.0f;
    float mReverbGain = 0.0f;
    float mWet = 1.0f;
    float mDry = 0.0f;
    Delay mPreDelay;
    uint32_t mTapOffset[kTaps] = {};
    uint32_t mLateOffset = 0;
    uint32_t mWrite = 0;
    Diffuser mDiffusers[kDiffusers];
    Line mLines[kLines];
    uint32_t mLineWrite = 0;
    std::vector<float> mWetScratch;
    std::vector<float> mRoomInput;  // a quantum of what enters the pre-delay
    // Frames since the network last took a value other than zero; once it
    // reaches the longest delay every line holds zeros (mNetworkAtRest).
    uint32_t mZeroFrames = 0;
    bool mNetworkAtRest = true;
};

}  // namespace platform::audio
