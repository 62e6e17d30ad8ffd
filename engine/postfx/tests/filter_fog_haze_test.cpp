// The fog and haze filters: the noise offset's drift and wrap, the haze's
// source variants and constants, the volume noise pass, and the parameter
// units that draw nothing.
#include <gtest/gtest.h>

#include "engine/postfx/tests/FilterFixture.h"
#include "engine/postfx/uColorFogFilter.h"
#include "engine/postfx/uHazeFilter.h"
#include "engine/postfx/uLightScatteringFilter.h"
#include "engine/postfx/uNoiseFogFilter.h"
#include "engine/postfx/uVolumeNoiseFilter.h"
#include "engine/render/device/Scene.h"

namespace {

// Runs each filter on the fixture's draw context and judges it by what it leaves there: command
// tags, sort keys, bound shader variants and constant blocks. Tests that record read the tag
// number first, so that drawTags(start) returns just the tags added since. Those that need a scene
// set it up with sceneView before drawing and detach it at the end, while the drift checks work on
// plain numbers.
class FogHazeTest : public filtertest::FilterFixture {};

}  // namespace

TEST_F(FogHazeTest, NoiseOffsetDriftsAndWraps) {
    struct Case {
        f32 start, step, expect;
    };
    // The drift along +x by speed x dt: exactly 1 stays, past 1 wraps to
    // -1, past -1 to 1.
    for (const Case& c :
         {Case{0.5f, 0.5f, 1.0f}, Case{0.75f, 0.5f, -1.0f}, Case{-0.75f, -0.5f, 1.0f}, Case{0.0f, 0.25f, 0.25f}}) {
        // A fresh Drift for each case keeps offsets from carrying over. Wrapping drops the
        // overshoot: 0.75 + 0.5 = 1.25 lands on -1, not on -0.75.
        uNoiseFogFilter::Drift d;
        d.mUVWOffset.x = c.start;
        // The sign of the step goes into the direction and its size into the speed.
        d.mDirection = {c.step > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f, 0.0f};
        d.advance(c.step > 0.0f ? c.step : -c.step, 1.0f, 1.0f);
        EXPECT_EQ(d.mUVWOffset.x, c.expect) << c.start << " + " << c.step;
    }
    // The camera's motion counts in 1280ths, scaled by the move scale and
    // the time step; the previous eye follows.
    uNoiseFogFilter::Drift d;
    // With no direction, the eye's motion alone can change the offset.
    d.mDirection = {0.0f, 0.0f, 0.0f, 0.0f};
    d.mEye = {640.0f, 0.0f, 0.0f, 0.0f};
    // 640 / 1280 = 0.5, and the factors 0.5 and 2 cancel, leaving 0.5.
    d.advance(0.0f, 0.5f, 2.0f);
    EXPECT_FLOAT_EQ(d.mUVWOffset.x, 0.5f);
    EXPECT_EQ(d.mPrevEye.x, 640.0f);
    // The previous eye now equals the eye, so the difference is zero; without that update the
    // offset would reach 1.
    d.advance(0.0f, 0.5f, 2.0f);
    EXPECT_FLOAT_EQ(d.mUVWOffset.x, 0.5f) << "no motion since";
}

TEST_F(FogHazeTest, NoiseFogMovesByItsDirectionOnly) {
    uNoiseFogFilter fog;
    EXPECT_EQ(fog.mPriority, 8u);
    fog.mDeltaTime = 2.0f;
    fog.move();
    // Two time units at the default drift of 0.001 along z.
    EXPECT_FLOAT_EQ(fog.mDrift.mUVWOffset.z, 0.002f);
    EXPECT_EQ(fog.mDrift.mUVWOffset.x, 0.0f);
    const u32 start = draw->getTagNum();
    fog.draw(draw.get());
    uColorFogFilter colour;
    colour.draw(draw.get());
    uLightScatteringFilter scattering;
    scattering.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), start);
    EXPECT_EQ(colour.mBlendStateType, 2u);
    EXPECT_EQ(scattering.mPriority, 23000u);
}

TEST_F(FogHazeTest, HazeSourcesAndConstants) {
    render->mScreenSize = {64, 32};
    uHazeFilter haze;
    EXPECT_EQ(haze.mPriority, 4128u);
    EXPECT_EQ(haze.mDrift.mDirection.y, -1.0f);
    u32 start = draw->getTagNum();
    sceneView(64, 32, 0);  // no scene depth
    haze.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), start);

    sceneView(64, 32, nDraw::Scene::FLAG_READABLE_DEPTH);
    struct Case {
        bool srcZ, inverted;
        u32 key;
    };
    for (const Case& c :
         {Case{false, false, 0x3A61D80Bu}, Case{false, true, 0x8C27E80Cu}, Case{true, true, 0x51B0F80Du}}) {
        haze.mSrcZ = c.srcZ;
        haze.mInvSrc = c.inverted;
        // Start equal to end gives a band of zero width, for which b[1] must still be a finite 0.
        haze.mDepthEnd = haze.mDepthStart;
        // Taken again for each case, or the tags of earlier cases would be counted too.
        start = draw->getTagNum();
        haze.draw(draw.get());
        const auto d = drawTags(start);
        ASSERT_EQ(d.size(), 1u);
        // The set, 22, fills the top five bits and the priority the low 27.
        EXPECT_EQ(d[0]->key, 22u << 27 | 4128u);
        EXPECT_EQ(draw->getBinding(uHazeFilter::OBJ_PASS_VARIANT).mKey, c.key);
        const f32* b = block(uHazeFilter::OBJ_PARAM);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b[1], 0.0f) << "an empty depth band";
        EXPECT_FLOAT_EQ(b[3], -0.01f);
        EXPECT_EQ(b[8], 0.05f);
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u) << c.key;
    }
    // One draw for each of the three cases; the attempt without depth adds none.
    EXPECT_EQ(executedDraws(), 3u);
    draw->setScene(nullptr);
}

TEST_F(FogHazeTest, VolumeNoisePassWithItsOwnProgram) {
    render->mScreenSize = {64, 32};
    sceneView(64, 32, nDraw::Scene::FLAG_READABLE_DEPTH);
    uVolumeNoiseFilter noise;
    noise.mDepthCenter = 0.25f;
    const u32 start = draw->getTagNum();
    noise.draw(draw.get());
    ASSERT_EQ(drawTags(start).size(), 1u);
    const f32* b = block(uVolumeNoiseFilter::OBJ_PARAM);
    ASSERT_NE(b, nullptr);
    // b[9] carries the depth centre set above, b[7] a default this test leaves alone.
    EXPECT_EQ(b[9], 0.25f);
    EXPECT_EQ(b[7], 0.4f);
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
    EXPECT_EQ(executedDraws(), 1u);
    draw->setScene(nullptr);
}
