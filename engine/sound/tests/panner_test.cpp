/*
 * Checks how cSoundPanner turns a direction into one gain per output channel. The tests work from
 * the innermost step outwards: bare angles first, then positions taken relative to a stored
 * listener matrix, then a matrix without an inverse, refused arguments and moved speakers.
 * Listener matrices and speaker angles are state of the panner, so each test builds its own and
 * sets them before asking for gains. A positive angle lies towards +x and favours channel 0.
 */
#include <cmath>

#include "engine/math/VxConstants.h"
#include "engine/sound/cSoundPanner.h"

#include <gtest/gtest.h>

namespace panner_test {

namespace {

struct PanCase {
    u32 channels;
    f32 degrees;
    // Expected gains in channel order. With 6 channels, 110 degrees gives all to channel 4, and
    // 180 splits evenly between 4 and 5. With 8 channels the rear pair is 6 and 7 instead.
    std::vector<f32> gains;
};

TEST(SoundPanner, GainsByAngle) {
    const PanCase cases[] = {
        {2, 0.0f, {0.5f, 0.5f}},
        {2, 45.0f, {1.0f, 0.0f}},
        {2, -45.0f, {0.0f, 1.0f}},
        {2, 180.0f, {0.5f, 0.5f}},  // behind: mirrored to the front
        {6, 0.0f, {0, 0, 1, 0, 0, 0}},  // straight on the centre speaker
        {6, 30.0f, {1, 0, 0, 0, 0, 0}},
        {6, 110.0f, {0, 0, 0, 0, 1, 0}},
        {6, 180.0f, {0, 0, 0, 0, 0.5f, 0.5f}},
        {8, 180.0f, {0, 0, 0, 0, 0, 0, 0.5f, 0.5f}},
        {8, -150.0f, {0, 0, 0, 0, 0, 0, 0, 1}},
        {4, 0.0f, {0.5f, 0.5f, 0, 0}},
        {4, 180.0f, {0, 0, 0.5f, 0.5f}},
    };
    cSoundPanner panner;
    for (const PanCase& c : cases) {
        // Filled with -1, which no row expects, so a channel the panner fails to write shows up as
        // a mismatch.
        std::vector<f32> g(c.channels, -1.0f);
        ASSERT_TRUE(panner.calcGainByAngle(c.channels, c.degrees * kVxDegToRad, g.data()));
        for (u32 i = 0; i < c.channels; ++i)
            EXPECT_NEAR(g[i], c.gains[i], 1e-5f) << c.channels << " channels at " << c.degrees << ", channel " << i;
    }
}

TEST(SoundPanner, PairGainsAlwaysAddUpToOne) {
    cSoundPanner panner;
    for (u32 channels : {2u, 4u, 6u, 8u}) {
        // Steps of 7.3 give 50 angles from -179 to about 178.7, which mostly fall between
        // speakers, where the gain really is shared by two.
        for (f32 deg = -179.0f; deg < 180.0f; deg += 7.3f) {
            f32 g[8];
            panner.calcGainByAngle(channels, deg * kVxDegToRad, g);
            f32 sum = 0.0f;
            for (u32 i = 0; i < channels; ++i) sum += g[i];
            EXPECT_NEAR(sum, 1.0f, 1e-5f) << channels << " at " << deg;
            if (channels >= 6) {
                EXPECT_EQ(g[3], 0.0f) << "the LFE never pans";
            }
        }
    }
}

TEST(SoundPanner, PositionsRelativeToTheListener) {
    cSoundPanner panner;
    VxMatrix listener = vxIdentity();
    // Row 3 of the matrix holds the translation.
    listener.m[3][0] = 10.0f;  // standing at x = 10
    ASSERT_TRUE(panner.setListenerMatrix(1, listener));
    f32 g[2], azimuth = 0.0f;
    // A sound at x = 20 is to the right (+x) of the listener.
    ASSERT_TRUE(panner.calcGain(1, {20, 0, 0, 1}, 2, &azimuth, g, 0.0f));
    EXPECT_NEAR(azimuth, kVxHalfPi, 1e-6f);
    EXPECT_EQ(g[0], 1.0f);
    // Straight above pans as straight ahead.
    ASSERT_TRUE(panner.calcGain(1, {10, 50, 0, 1}, 2, &azimuth, g, 0.0f));
    EXPECT_EQ(azimuth, 0.0f);
    EXPECT_NEAR(g[0], 0.5f, 1e-6f);
    // Yaw turns the direction first.
    ASSERT_TRUE(panner.calcGainByPosition(1, {10, 0, 5, 1}, 2, &azimuth, g, kVxHalfPi));
    EXPECT_NEAR(azimuth, kVxHalfPi, 1e-5f);
    // Only the listener's place counts for calcGainByPosition.
    VxMatrix turned{};
    // A quarter turn about the y axis with no translation. The matrix starts zeroed, so m[3][3]
    // has to be set as well: without it there would be no inverse, and calcGain would not see the
    // turn.
    turned.m[0][2] = 1.0f;
    turned.m[1][1] = 1.0f;
    turned.m[2][0] = -1.0f;
    turned.m[3][3] = 1.0f;
    panner.setListenerMatrix(2, turned);
    ASSERT_TRUE(panner.calcGainByPosition(2, {0, 0, 5, 1}, 2, &azimuth, g, 0.0f));
    EXPECT_EQ(azimuth, 0.0f);
    ASSERT_TRUE(panner.calcGain(2, {0, 0, 5, 1}, 2, &azimuth, g, 0.0f));
    // The same point that lay straight ahead by position alone is now off to the side, because
    // calcGain also applies the listener's rotation.
    EXPECT_NE(azimuth, 0.0f);
}

TEST(SoundPanner, SingularListenerPansInWorldCoordinates) {
    cSoundPanner panner;
    VxMatrix zero{};
    // A matrix that can't be inverted is still accepted; identity is kept as its inverse, so x =
    // -3 below stays at x = -3 and goes wholly to channel 1.
    ASSERT_TRUE(panner.setListenerMatrix(0, zero));
    const VxMatrix inv = panner.getListenerInverse(0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(inv.m[r][c], r == c ? 1.0f : 0.0f);
    f32 g[2];
    ASSERT_TRUE(panner.calcGain(0, {-3, 0, 0, 1}, 2, nullptr, g, 0.0f));
    EXPECT_EQ(g[1], 1.0f);
}

TEST(SoundPanner, BadArguments) {
    cSoundPanner panner;
    f32 g[3] = {7, 7, 7};
    f32 azimuth = 9.0f;
    // Three channels is no known layout, yet the call succeeds and overwrites the sevens with
    // zeros, giving silence rather than stale gains.
    EXPECT_TRUE(panner.calcGain(0, {1, 0, 1, 1}, 3, &azimuth, g, 0.0f));
    EXPECT_EQ(g[0], 0.0f);
    EXPECT_EQ(g[2], 0.0f);
    EXPECT_NEAR(azimuth, 0.7853982f, 1e-6f) << "the azimuth is still written";
    EXPECT_FALSE(panner.calcGain(4, {1, 0, 1, 1}, 2, nullptr, g, 0.0f));
    // The gain array is required, while the azimuth pointer may be null.
    EXPECT_FALSE(panner.calcGain(0, {1, 0, 1, 1}, 2, nullptr, nullptr, 0.0f));
    EXPECT_FALSE(panner.calcGainByPosition(4, {1, 0, 1, 1}, 2, nullptr, g, 0.0f));
    EXPECT_FALSE(panner.calcGainByAngle(2, 0.0f, nullptr));
    EXPECT_FALSE(panner.setListenerMatrix(4, vxIdentity()));
}

TEST(SoundPanner, SpeakersFollowTheirAngles) {
    cSoundPanner panner;
    panner.setFrontPositiveAngle(45.0f * kVxDegToRad);
    panner.setFrontNegativeAngle(-45.0f * kVxDegToRad);
    // Speaker vectors have length 100: 100 * sin(45 degrees) = 70.710678.
    EXPECT_NEAR(panner.getSpeakerVector(cSoundPanner::SPEAKER_FRONT_POSITIVE).x, 70.710678f, 1e-4f);
    f32 g[2];
    panner.calcGainByAngle(2, 40.0f * kVxDegToRad, g);
    EXPECT_GT(g[0], 0.9f);
    EXPECT_LT(g[0], 1.0f) << "40 degrees is now inside the front pair";
    EXPECT_EQ(panner.getSpeakerAngle(cSoundPanner::SPEAKER_CENTRE), 0.0f);
}

}  // namespace

}  // namespace panner_test
