/*
 * Feeds generated mono signals at 48 kHz through cSoundPitchShifter one block at a time and checks
 * pitch, delay and playback position. The shifter stretches the sound by repeating or dropping
 * whole periods, then resamples the stretched length back to one block. Pitch, period table, loop
 * and position are set before the first block, and each run uses a fresh shifter because its
 * buffers carry over between calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/sound/cSoundPitchShifter.h"

namespace pitch_shifter_test {

namespace {

constexpr u32 N = cSoundPitchShifter::kBlockFrames;

std::vector<f32> sine(u32 frames, f64 hz) {
    std::vector<f32> s(frames);
    for (u32 i = 0; i < frames; ++i) s[i] = static_cast<f32>(0.5 * std::sin(2.0 * M_PI * hz * i / 48000.0));
    return s;
}

// Runs `in` through the shifter block by block.
std::vector<f32> run(cSoundPitchShifter& p, const std::vector<f32>& in) {
    // The shifter works in place, so it gets a copy. Frames after the last whole block stay
    // unprocessed.
    std::vector<f32> out = in;
    for (size_t at = 0; at + N <= out.size(); at += N) p.process(out.data() + at, N, 1);
    return out;
}

// The frequency of a signal by its rising zero crossings.
f64 frequency(const f32* s, u32 frames) {
    u32 first = 0, last = 0, count = 0;
    for (u32 i = 1; i < frames; ++i)
        if (s[i - 1] < 0.0f && s[i] >= 0.0f) {
            if (count == 0) first = i;
            last = i;
            ++count;
        }
    // Between count crossings lie count - 1 periods. Three crossings over 480 frames give 48000 *
    // 2 / 480 = 200 Hz; fewer than two give 0.
    return count > 1 ? 48000.0 * (count - 1) / (last - first) : 0.0;
}

}  // namespace

TEST(SoundPitchShifter, PitchStepsAndTheirStretchLengths) {
    struct Case {
        s32 asked, cents;
        // The asked pitch is held to 1200 cents either way and rounded to whole semitones, halves
        // away from zero. The stretch is 480 * 2^(cents / 1200) frames, rounded: 700 cents give
        // 719.
        u32 stretch;
    } cases[] = {{1250, 1200, 960}, {-149, -100, 453},   {-150, -200, 428}, {49, 0, 480},
                 {50, 100, 509},    {-1300, -1200, 240}, {700, 700, 719}};
    cSoundPitchShifter p;
    for (const Case& c : cases) {
        EXPECT_EQ(p.setPitch(c.asked), c.cents) << c.asked;
        EXPECT_EQ(p.getStretchFrames(), c.stretch) << c.asked;
        ASSERT_NE(p.getResampler(), nullptr);
        EXPECT_EQ(p.getResampler()->getSourceFrames(), c.stretch);
        const f32* t = p.getResampler()->getTaps();
        // Taps that add up to one keep the level of a steady signal unchanged.
        EXPECT_NEAR(t[0] + t[1] + t[2], 1.0f, 1e-6f);
    }
}

TEST(SoundPitchShifter, PeriodsFromTheTableAreHeldToTheirLimits) {
    struct Case {
        u32 period, expect;
    } cases[] = {{100, 192}, {2000, 960}, {300, 300}};
    for (const Case& c : cases) {
        cSoundPitchShifter p;
        p.setPitch(1200);
        // Two entries with the same period keep it constant over all positions played.
        p.setPeriodTable({{0, c.period}, {100000, c.period}});
        std::vector<f32> block(N, 0.25f);
        p.process(block.data(), N, 1);
        EXPECT_EQ(p.getPeriod(), c.expect);
        EXPECT_EQ(p.getInterval(), c.expect) << "an octave up repeats one period after every period";
    }
}

TEST(SoundPitchShifter, NoShiftIsTheInputFiveBlocksLaterAndARunStartsSilent) {
    cSoundPitchShifter p;
    const std::vector<f32> in = sine(20 * N, 440.0);
    const std::vector<f32> out = run(p, in);
    // The first four blocks must be exactly zero; the fifth is left unchecked, and from the sixth
    // on the input must reappear.
    for (u32 i = 0; i < 4 * N; ++i) ASSERT_EQ(out[i], 0.0f) << i;
    for (u32 i = 5 * N; i < 20 * N; ++i) ASSERT_NEAR(out[i], in[i - 5 * N], 1e-5f) << i;
}

TEST(SoundPitchShifter, AnOctaveUpAndDownKeepsTheLength) {
    struct Case {
        s32 cents;
        f64 ratio;
    } cases[] = {{1200, 2.0}, {-1200, 0.5}, {700, std::exp2(7.0 / 12.0)}};
    for (const Case& c : cases) {
        cSoundPitchShifter p;
        p.setPitch(c.cents);
        p.setPeriodTable({{0, 240}, {1000000, 240}});  // 200 Hz
        const std::vector<f32> out = run(p, sine(200 * N, 200.0));
        // Skips 20 blocks so that the silent start doesn't disturb the measurement.
        const f64 f = frequency(out.data() + 20 * N, 160 * N);
        EXPECT_NEAR(f / 200.0, c.ratio, 0.03 * c.ratio) << c.cents;
        // The music moves on at its own speed: about one frame per frame.
        EXPECT_NEAR(static_cast<f64>(p.getPosition()), 196.0 * N, 6.0 * N) << c.cents;
    }

    // Odd shapes pass through untouched.
    cSoundPitchShifter p;
    std::vector<f32> stereo(2 * N, 0.5f);
    p.process(stereo.data(), N, 2);
    EXPECT_EQ(stereo[7], 0.5f);
    EXPECT_EQ(p.getBlockCount(), 0u);
}

TEST(SoundPitchShifter, PositionWrapsAtTheLoopEnd) {
    cSoundPitchShifter p;
    p.setLoop(true, 1000, 3000);
    p.setPosition(2500);
    std::vector<f32> block(N, 0.0f);
    // Six calls advance the position by only three blocks: 2500 + 1440 = 3940, which is 940 past
    // the loop end and so wraps to 1940.
    for (int i = 0; i < 6; ++i) p.process(block.data(), N, 1);
    // Three stretched blocks at no shift: 1440 frames on from 2500.
    EXPECT_EQ(p.getPosition(), 1000u + (2500u + 3 * N - 3000u));
}

}  // namespace pitch_shifter_test
