// The chromatic aberration filter: its textures, the mip chain and the
// final pass it records, the tone-curve bake and the constants.
#include <gtest/gtest.h>

#include "engine/postfx/tests/FilterFixture.h"
#include "engine/postfx/uChromaticAberrationFilter.h"
#include "engine/render/device/Scene.h"

namespace {

class ChromaticAberrationTest : public filtertest::FilterFixture {};

}  // namespace

TEST_F(ChromaticAberrationTest, MipChainFinalPassAndConstants) {
    // Set before the constructor runs, as the textures take their sizes from it: the first
    // temporary is half the screen, 32 wide, and the second a quarter, 8 high.
    render->mScreenSize = {64, 32};
    uChromaticAberrationFilter filter;
    ASSERT_NE(filter.mpTexture, nullptr);
    EXPECT_EQ(filter.mpTexture->getLevelCount(), 3u);
    EXPECT_EQ(filter.mpTempTexture[0]->getWidth(), 32u);
    EXPECT_EQ(filter.mpTempTexture[1]->getHeight(), 8u);
    ASSERT_NE(filter.mpToneMap, nullptr);

    filter.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), 0u) << "no scene";
    sceneView(64, 32, nDraw::Scene::FLAG_READABLE_DEPTH);
    // With a sample count of 0 the tone curve has no effect: that case has the same six draws and
    // the same shader variant as the one with the curve off. Only the curve together with samples
    // adds the three baked lines, 6 + 3 = 9.
    struct Case {
        bool tone;
        u32 samples;
        u32 draws, variant;
    };
    // Three levels and two blurred copies, the final pass; with the tone
    // curve three baked lines besides.
    for (const Case c :
         {Case{false, 2, 6, 0xC1A0086Eu}, Case{true, 0, 6, 0xC1A0086Eu}, Case{true, 3, 9, 0xC1A1186Fu}}) {
        filter.mToneCurve = c.tone, filter.mSampleCount = c.samples;
        filter.mDistortion = -1.0f, filter.mSoftness = 2.0f;
        // Taken anew for each case, because the tags of the earlier cases stay in the list.
        const u32 start = draw->getTagNum();
        filter.draw(draw.get());
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u) << c.samples;
        const auto d = drawTags(start);
        ASSERT_EQ(d.size(), c.draws) << c.tone << " " << c.samples;
        EXPECT_EQ(d.back()->key, 22u << 27 | 1u);
        EXPECT_EQ(draw->getBinding(uChromaticAberrationFilter::OBJ_PASS_VARIANT).mKey, c.variant);
        const auto* last = static_cast<const nDraw::DrawRecord*>(d.back()->record);
        // The key puts the last draw in set 22; its colour target must also be that set's first
        // texture, not one of the filter's own.
        EXPECT_EQ(last->renderState->colour[0]->getTexture(), draw->getScene()->getSetTexture(22, 0));
    }
    const f32* b = block(uChromaticAberrationFilter::OBJ_BLOCK);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b[2], 0.5f);
    // The distortion of -1 is scaled by 0.67. The comparison is exact, so the product is formed in
    // double and narrowed once.
    EXPECT_EQ(b[5], static_cast<f32>(-1.0 * 0.67));
    EXPECT_EQ(b[8], 6.0f);
    EXPECT_EQ(b[10], 2.0f);
    // All three cases together, 6 + 6 + 9.
    EXPECT_EQ(executedDraws(), 21u);
    draw->setScene(nullptr);
}
