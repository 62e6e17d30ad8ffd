#include "platform/audio/Reverb.h"

#include "platform/audio/tests/AudioTestSupport.h"

#include <gtest/gtest.h>

using namespace audio_test;

namespace {

// A mono graph: source -> reverb submix -> mastering voice.
struct ReverbGraph {
    explicit ReverbGraph(const ReverbI3DL2& p) {
        reverb = std::make_shared<Reverb>(p);
        EffectSlot slot{reverb, true};
        mix = g.engine->createSubmixVoice(1, 1, &slot, 1);
        src = g.engine->createSourceVoice(mono16());
        Voice* to[] = {mix};
        src->setOutputVoices(to, 1);
    }
    NullGraph g{1, 1};
    std::shared_ptr<Reverb> reverb;
    SubmixVoice* mix = nullptr;
    SourceVoice* src = nullptr;
};

TEST(AudioReverb, DefaultSetIsSilent) {
    testing_fs::TempTree tree;
    ReverbGraph r{ReverbI3DL2{}};
    ASSERT_NE(r.mix, nullptr);
    const std::vector<uint8_t> pcm = pcm16(sine16(48000, 440.0, 0.9));
    ASSERT_TRUE(r.src->submitBuffer(wholeBuffer(pcm)));
    r.src->start();
    const std::vector<float> out = renderThroughWav(r.g, 96000, tree);
    ASSERT_EQ(out.size(), 96000u);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
}

// Schroeder's backward integration of an impulse response: the time from
// -5 dB to -35 dB, doubled, is the 60 dB decay time.
double measuredDecaySeconds(const std::vector<float>& ir) {
    std::vector<double> edc(ir.size() + 1, 0.0);
    for (size_t i = ir.size(); i-- > 0;) edc[i] = edc[i + 1] + static_cast<double>(ir[i]) * ir[i];
    size_t at5 = 0, at35 = 0;
    for (size_t i = 0; i < ir.size(); ++i) {
        const double db = 10.0 * log10(edc[i] / edc[0]);
        if (!at5 && db <= -5.0) at5 = i;
        if (!at35 && db <= -35.0) {
            at35 = i;
            break;
        }
    }
    if (!at5 || !at35) return -1.0;
    return 2.0 * (at35 - at5) / 48000.0;
}

TEST(AudioReverb, MeasuredDecayTimeFollowsDecayTime) {
    testing_fs::TempTree tree;
    for (float decay : {0.5f, 1.0f, 2.5f}) {
        ReverbI3DL2 p;
        p.room = 0.0f;
        p.reverb = 0.0f;
        p.decayTime = decay;
        p.decayHFRatio = 1.0f;
        ReverbGraph r{p};
        std::vector<int16_t> impulse(480, 0);
        impulse[0] = 32767;
        const std::vector<uint8_t> pcm = pcm16(impulse);
        ASSERT_TRUE(r.src->submitBuffer(wholeBuffer(pcm)));
        r.src->start();
        const std::vector<float> out =
            renderThroughWav(r.g, static_cast<uint32_t>(48000 * (decay * 1.5f + 0.5f)), tree);
        ASSERT_FALSE(out.empty());
        EXPECT_NEAR(measuredDecaySeconds(out), decay, decay * 0.1) << "DecayTime " << decay;
    }
}

// High frequencies die sooner with a DecayHFRatio below 1; room HF damping
// and the dry share follow their parameters.
TEST(AudioReverb, HighFrequenciesDecayFasterWithLowHfRatio) {
    auto tailEnergy = [](float ratio, double hz) {
        ReverbI3DL2 p;
        p.room = 0.0f;
        p.reverb = 0.0f;
        p.decayTime = 1.0f;
        p.decayHFRatio = ratio;
        ReverbGraph r{p};
        const std::vector<uint8_t> pcm = pcm16(sine16(4800, hz, 0.5));
        r.src->submitBuffer(wholeBuffer(pcm));
        r.src->start();
        const std::vector<float> out = r.g.render(48000);
        double e = 0.0;
        for (size_t i = 24000; i < out.size(); ++i) e += out[i] * out[i];
        return e;
    };
    const double flat = tailEnergy(1.0f, 8000.0);
    const double damped = tailEnergy(0.2f, 8000.0);
    EXPECT_LT(damped, flat * 0.01);
    const double lowFlat = tailEnergy(1.0f, 200.0);
    const double lowDamped = tailEnergy(0.2f, 200.0);
    EXPECT_GT(lowDamped, lowFlat * 0.5);
}

TEST(AudioReverb, DryShareAndClamping) {
    ReverbI3DL2 p;  // silent wet
    p.wetDryMix = 25.0f;
    ReverbGraph r{p};
    const std::vector<uint8_t> pcm = pcm16(std::vector<int16_t>(960, 16384));
    r.src->submitBuffer(wholeBuffer(pcm));
    r.src->start();
    EXPECT_FLOAT_EQ(r.g.render(480)[100], 0.5f * 0.75f);

    ReverbI3DL2 wild;
    wild.wetDryMix = 400.0f;
    wild.room = 50.0f;
    wild.decayTime = NAN;
    wild.hfReference = 1e9f;
    const ReverbI3DL2 c = clampReverbParameters(wild);
    EXPECT_EQ(c.wetDryMix, 100.0f);
    EXPECT_EQ(c.room, 0.0f);
    EXPECT_EQ(c.decayTime, 1.0f);
    EXPECT_EQ(c.hfReference, 20000.0f);
}

}  // namespace

namespace {

std::vector<float> noiseQuanta(uint32_t quanta, uint32_t seed) {
    std::vector<float> s(static_cast<size_t>(quanta) * kQuantumFrames * 2);
    for (float& v : s) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<int32_t>(seed >> 8) - (1 << 23)) / static_cast<float>(1 << 24);
    }
    return s;
}

void runQuanta(Reverb& r, std::vector<float>& s) {
    for (size_t at = 0; at < s.size(); at += kQuantumFrames * 2) r.runQuantum(&s[at], kQuantumFrames, 2, true);
}

}  // namespace

// A reverb that has rung out to exact zeros and rests sounds, to the bit,
// like a new one given the same sound: resting dropped nothing it held.
// It rests only after its tail has ended.
TEST(AudioReverb, ARestingReverbSoundsLikeANewOne) {
    ReverbI3DL2 p;
    p.room = 0.0f;
    p.reflections = -200.0f;
    p.reverb = 0.0f;
    p.decayTime = 0.3f;
    p.diffusion = 50.0f;
    p.wetDryMix = 70.0f;
    Reverb used(p);
    Reverb fresh(p);
    EXPECT_TRUE(fresh.isIdle(true));

    std::vector<float> burst = noiseQuanta(20, 5u);
    runQuanta(used, burst);
    EXPECT_FALSE(used.isIdle(true));
    uint32_t quanta = 0;
    uint32_t ringing = 0;
    std::vector<float> zeros(kQuantumFrames * 2);
    while (!used.isIdle(true) && quanta < 100000) {
        std::fill(zeros.begin(), zeros.end(), 0.0f);
        runQuanta(used, zeros);
        ++quanta;
        bool any = false;
        for (float v : zeros) any = any || v != 0.0f;
        if (any) ringing = quanta;
    }
    ASSERT_TRUE(used.isIdle(true)) << "rang for " << ringing << " quanta";
    EXPECT_GT(ringing, 10u) << "the tail was heard";
    EXPECT_GT(quanta, ringing) << "rests only once the tail has ended";

    std::vector<float> a = noiseQuanta(60, 9u);
    std::vector<float> b = a;
    runQuanta(used, a);
    runQuanta(fresh, b);
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(memcmp(&a[i], &b[i], 4), 0) << i;
}

// With the room level at silence nothing enters the lines: however loud
// the input, the dry share comes out exactly and the reverb rests as soon
// as the input stops.
TEST(AudioReverb, SilentRoomPassesTheDryShareAndRests) {
    ReverbI3DL2 p;
    p.wetDryMix = 25.0f;
    Reverb r(p);
    std::vector<float> in = noiseQuanta(10, 3u);
    std::vector<float> out = in;
    runQuanta(r, out);
    for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], in[i] * 0.75f) << i;
    std::vector<float> zeros(kQuantumFrames * 2, 0.0f);
    runQuanta(r, zeros);
    EXPECT_TRUE(r.isIdle(true));
}

// Whatever its diffusion, a reverb whose input has gone silent comes to
// rest once its tail is some 500 dB down: at 60 dB per DecayTime (1 s here)
// that is 8.3 s, and the pre-delay then holds zeros for 0.7 s more. Up to
// then it sounds like the same network in arithmetic without any floor or
// denormal: the same reverb fed the input scaled by 2^100 and heard scaled
// back, whose values stay far above its floors all that time (scaling by a
// power of two leaves every rounding as it was). They differ by less than
// 10^-20 (-400 dB), before the rest and after it.
TEST(AudioReverb, ATailComesToRestWhateverTheDiffusion) {
    constexpr float kUp = 0x1p100f;
    constexpr float kDown = 0x1p-100f;
    constexpr uint32_t kRestWithin = 1100;  // quanta after the burst
    for (float diffusion : {0.0f, 50.0f, 67.0f, 80.0f, 100.0f}) {
        SCOPED_TRACE(testing::Message() << "Diffusion " << diffusion);
        ReverbI3DL2 p;
        p.room = 0.0f;
        p.reflections = -200.0f;
        p.reverb = 0.0f;
        p.decayTime = 1.0f;
        p.diffusion = diffusion;
        Reverb reverb(p);
        Reverb wide(p);

        std::vector<float> burst = noiseQuanta(20, 5u);
        std::vector<float> scaled = burst;
        for (float& v : scaled) v *= kUp;
        runQuanta(reverb, burst);
        runQuanta(wide, scaled);
        double largest = 0.0;
        for (size_t i = 0; i < burst.size(); ++i)
            largest = std::max(largest, fabs(static_cast<double>(burst[i]) - static_cast<double>(scaled[i]) * kDown));
        std::vector<float> a(kQuantumFrames * 2);
        std::vector<float> b(kQuantumFrames * 2);
        uint32_t restAt = 0;
        for (uint32_t quanta = 1; quanta <= kRestWithin; ++quanta) {
            std::fill(a.begin(), a.end(), 0.0f);
            std::fill(b.begin(), b.end(), 0.0f);
            reverb.runQuantum(a.data(), kQuantumFrames, 2, true);
            wide.runQuantum(b.data(), kQuantumFrames, 2, true);
            for (size_t i = 0; i < a.size(); ++i)
                largest = std::max(largest, fabs(static_cast<double>(a[i]) - static_cast<double>(b[i]) * kDown));
            if (!restAt && reverb.isIdle(true)) restAt = quanta;
        }
        EXPECT_NE(restAt, 0u) << "still ringing after " << kRestWithin << " quanta";
        EXPECT_LT(largest, 1e-20);
    }
}
