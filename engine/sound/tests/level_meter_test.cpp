/*
 * Feeds square waves of known amplitude to the sound level meter and to the effect that carries
 * one, and checks the decibel values and silence answers that come back. Samples go in through
 * process or runQuantum, and getLevel is read after updateLevels. A square wave suits this because
 * its peak and its effective value are the same number, so the expected level is simply 20·log10
 * of the amplitude.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/sound/cSoundLevelMeter.h"

namespace level_meter_test {

namespace {

// `frames` frames of a square wave of amplitude a on every channel.
std::vector<f32> square(u32 frames, u32 channels, f32 a) {
    std::vector<f32> s(static_cast<size_t>(frames) * channels);
    for (u32 f = 0; f < frames; ++f)
        for (u32 c = 0; c < channels; ++c) s[static_cast<size_t>(f) * channels + c] = (f / 24) % 2 ? a : -a;
    return s;
}

}  // namespace

TEST(SoundLevelMeter, LevelsOverTheLastThirtyBlocks) {
    struct Case {
        u32 channels;
        f32 amplitude;
        u32 chunk;  // frames per call
        f32 expectDb;
    } cases[] = {
        {2, 1.0f, 480, 0.0f},
        {2, 1.0f, 137, 0.0f},
        {1, 0.0f, 480, -96.0f},
        {6, 0.5f, 1000, -6.02f},
        {1, std::pow(10.0f, -70.0f / 20.0f), 333, -70.0f},
    };
    for (const Case& c : cases) {
        cSoundLevelMeter m;
        m.reset(c.channels);
        const std::vector<f32> s = square(14400 + 480, c.channels, c.amplitude);
        // Chunks of 137, 333 and 1000 do not divide the 14880 frames, so blocks must fill across
        // calls; with 137 the last call brings only 84 frames.
        for (u32 at = 0; at < 14400 + 480; at += c.chunk) {
            const u32 n = std::min(c.chunk, 14400 + 480 - at);
            m.process(s.data() + static_cast<size_t>(at) * c.channels, n, c.channels);
        }
        m.updateLevels();
        for (u32 ch = 0; ch < c.channels; ++ch)
            EXPECT_NEAR(m.getLevel(ch), c.expectDb, 0.05f) << c.channels << " " << c.chunk << " channel " << ch;
    }

    // Loud, then 0.3 s of silence: the loud blocks have left the window.
    cSoundLevelMeter m;
    m.reset(1);
    const std::vector<f32> loud = square(4800, 1, 1.0f);
    m.process(loud.data(), 4800, 1);
    m.updateLevels();
    // A third of the window's 14400 frames is full scale. A mean of power gives about -4.8 dB and
    // a mean of amplitude about -9.5 dB, while a mean of decibel values would fall far below -12.
    EXPECT_GT(m.getLevel(0), -12.0f);
    const std::vector<f32> quiet(14400, 0.0f);
    m.process(quiet.data(), 14400, 1);
    m.updateLevels();
    EXPECT_EQ(m.getLevel(0), -96.0f);
}

TEST(SoundLevelMeter, EffectSilenceByChannelKind) {
    cSoundMeterEffect e;
    const std::vector<f32> s = square(14400, 1, std::pow(10.0f, -70.0f / 20.0f));
    e.setMeter(true, 1);
    e.runQuantum(const_cast<f32*>(s.data()), 14400, 1, true);
    EXPECT_TRUE(e.isSilent(-60.0f));
    EXPECT_FALSE(e.isSilent(-80.0f));

    // Another kind compares the threshold with 0 dB; off, nothing is metered.
    e.setMeter(true, 3);
    EXPECT_TRUE(e.isSilent(1.0f));
    EXPECT_FALSE(e.isSilent(-1.0f));
    cSoundMeterEffect off;
    off.runQuantum(const_cast<f32*>(s.data()), 14400, 1, true);
    off.meter().updateLevels();
    EXPECT_EQ(off.meter().getLevel(0), -96.0f);
}

}  // namespace level_meter_test
