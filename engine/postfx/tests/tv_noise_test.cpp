// The TV noise filter: its per-frame animation from the shared generator,
// the shocks, the rolling band, and the passes it records.
#include <gtest/gtest.h>

#include "engine/core/VxRandom.h"
#include "engine/postfx/tests/FilterFixture.h"
#include "engine/postfx/uTVNoiseFilter.h"
#include "engine/render/device/Scene.h"

namespace {

// About 1 / 2^32, which maps a 32-bit draw of the generator to the range 0 to 1.
constexpr f32 kScale = 2.3283064e-10f;

// The generator saved and put back around a test.
struct SavedRandom {
    u32 s[4];
    SavedRandom() {
        for (int i = 0; i < 4; ++i) s[i] = gRandom.getState(i);
    }
    // Runs on a failed assertion too, so a test that reseeds the shared generator does not change
    // the numbers later tests see.
    ~SavedRandom() { gRandom.setState(s[0], s[1], s[2], s[3]); }
};

class TVNoiseTest : public filtertest::FilterFixture {};

}  // namespace

TEST(TVNoiseMove, OffsetBandAndShocks) {
    SavedRandom saved;
    uTVNoiseFilter tv;
    EXPECT_EQ(tv.mPriority, 32u);
    // The offset: two draws, the second one in x.
    gRandom.seed(99);
    // The same seed gives the same sequence, so the mirror predicts what move draws. The
    // declarators below are evaluated left to right: a is the first number and ends up in y, b is
    // the second and ends up in x.
    VxRandom mirror(99);
    tv.move();
    const f32 a = static_cast<f32>(mirror.next()) * kScale, b = static_cast<f32>(mirror.next()) * kScale;
    EXPECT_EQ(tv.mNoisyUVOffset.x, b);
    EXPECT_EQ(tv.mNoisyUVOffset.y, a);
    EXPECT_EQ(tv.mBlankPosition, -144.0f);
    tv.mRandomUVOffset = false;
    tv.mNoisyUVOffset = {0.25f, 0.5f, 0.0f, 0.0f};
    tv.move();
    EXPECT_EQ(tv.mNoisyUVOffset.x, 0.25f) << "kept without random offsets";

    // Frequency 0: never a shock; 1: one starts whenever none runs.
    for (int i = 0; i < 20; ++i) tv.move();
    EXPECT_EQ(tv.mShockFrames, 0u);
    tv.mShockNoiseFreq = 1.0f;
    tv.mHSyncNoiseAmplitude = 2.0f;
    tv.mShockDetailReduction = 3.0f;
    u32 started = 0, shaking = 0;
    for (int i = 0; i < 200; ++i) {
        const u32 before = tv.mShockFrames;
        tv.move();
        // With frequency 1 a move that finds the counter at 0 starts a shock of at most 15 frames,
        // with offset and detail still at 0. The following moves count down by one and hold the
        // detail between the reduction, 3, and 1.1 times it, 3.3.
        if (before == 0) {
            ++started;
            EXPECT_LE(tv.mShockFrames, 15u);
            EXPECT_EQ(tv.mShockOffsetH, 0.0f);
            EXPECT_EQ(tv.mShockDetail, 0.0f);
            EXPECT_LE(tv.mShockHorizontal, 2.0f);
            EXPECT_GE(tv.mShockHorizontal, -2.0f);
        } else {
            ++shaking;
            EXPECT_EQ(tv.mShockFrames, before - 1);
            EXPECT_GE(tv.mShockDetail, 3.0f);
            EXPECT_LE(tv.mShockDetail, 3.3f);
        }
    }
    EXPECT_GT(started, 0u);
    EXPECT_GT(shaking, 0u);
}

TEST_F(TVNoiseTest, TheTVPassAndTheBand) {
    SavedRandom saved;
    sceneView(64, 32, 0);
    uTVNoiseFilter tv;
    EXPECT_EQ(tv.mpTVNoiseTexture, nullptr) << "no such texture here";
    tv.mNoisePower = 0.5f;
    // Far enough above the view that this draw wraps the band round to 32, the height of the view.
    tv.mBlankPosition = -361.0f;
    const u32 start = draw->getTagNum();
    tv.draw(draw.get());
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
    const auto d = drawTags(start);
    ASSERT_EQ(d.size(), 2u) << "the TV pass and the band";
    EXPECT_EQ(d[0]->key, 22u << 27 | 32u);
    EXPECT_EQ(tv.mBlankPosition, 32.0f) << "re-entered at the bottom";
    const f32* b = block(uTVNoiseFilter::OBJ_BLOCK);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b[0], 0.5f);
    EXPECT_EQ(b[1], 0.125f);
    EXPECT_FLOAT_EQ(b[12], 1.2f);
    const f32* clamp = block(uTVNoiseFilter::OBJ_CLAMP);
    ASSERT_NE(clamp, nullptr);
    // The clamp stays half a texel inside the 64 by 32 view: 0.5 / 64 = 0.0078125 on the left and
    // 31.5 / 32 = 0.984375 at the bottom.
    EXPECT_FLOAT_EQ(clamp[0], 0.5f / 64.0f);
    EXPECT_FLOAT_EQ(clamp[3], 31.5f / 32.0f);
    const auto* band = static_cast<const nDraw::DrawRecord*>(d[1]->record);
    EXPECT_EQ(band->count, 4u);

    tv.mEnableBlankScan = false;
    const u32 again = draw->getTagNum();
    tv.draw(draw.get());
    EXPECT_EQ(drawTags(again).size(), 1u);
    // Two draws with the band and one without it.
    EXPECT_EQ(executedDraws(), 3u);
    draw->setScene(nullptr);
}
