// The blur filter on the null device: its work textures, the colour word,
// the sphere mask and the passes of a blur.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/postfx/tests/FilterFixture.h"
#include "engine/postfx/uBlurFilter.h"
#include "engine/render/device/Scene.h"
#include "engine/render/draw/ScreenPass.h"

namespace {

class BlurTest : public filtertest::FilterFixture {
protected:
    // Hides the fixture's scene() by name, so a scene made through this class carries a readable
    // depth without the caller naming the flag.
    nDraw::Scene* scene(u32 w, u32 h) { return FilterFixture::scene(w, h, nDraw::Scene::FLAG_READABLE_DEPTH); }
};

}  // namespace

TEST_F(BlurTest, HalfSizeWorkTexturesAndTheColourWord) {
    // The screen size is set before the filter is constructed, because the constructor makes the
    // work textures from it: 1280 x 720 gives 640 x 360.
    render->mScreenSize = {1280, 720};
    uBlurFilter blur;
    EXPECT_EQ(blur.mPriority, 4129u);
    ASSERT_NE(blur.mpTempTexture[1], nullptr);
    EXPECT_EQ(blur.mpTempTexture[0]->getWidth(), 640u);
    EXPECT_EQ(blur.mpTempTexture[1]->getHeight(), 360u);
    // Red goes to the low byte and alpha to the high one. Channels are clamped to 0..1 and
    // truncated, not rounded: 2.0 gives FF, 0.5 * 255 = 127.5 gives 7F, 0.25 * 255 = 63.75 gives
    // 3F and -1.0 gives 00.
    blur.mColor = {2.0f, 0.5f, 0.0f, 1.0f};
    EXPECT_EQ(blur.colourWord(), 0xFF007FFFu);
    blur.mColor = {-1.0f, 1.0f, 0.25f, 0.0f};
    EXPECT_EQ(blur.colourWord(), 0x003FFF00u);
}

TEST_F(BlurTest, SphereMaskRowsOfTheSpheresInView) {
    uBlurFilter blur;
    const VxMatrix view = vxIdentity();
    const s32 viewport[4] = {0, 0, 64, 64};
    draw->setView(view, vxIdentity(), viewport, 1.0f);
    blur.mType = 2;
    // All radii 0: no rows, preset 0.
    EXPECT_EQ(blur.writeSphereMask(draw.get()), 0u);
    EXPECT_EQ(draw->getBinding(nScreenPass::kPresetSlot).mKey, nScreenPass::presetKey(0));
    // Slots 1 and 3 are filled and the others keep radius 0, so the two rows must come out packed
    // at 0 and 1 in slot order. The fourth value of a row is the reciprocal of the radius: 1 /
    // 0.25 = 4 and 1 / 0.5 = 2. The identity view leaves the centres as they are.
    blur.mSpheres[1] = {0.0f, 0.0f, 0.5f, 0.25f};
    blur.mSpheres[3] = {0.5f, 0.0f, 0.5f, 0.5f};
    blur.mNearDistance = 2.0f;
    EXPECT_EQ(blur.writeSphereMask(draw.get()), 2u);
    const f32* rows = block(uBlurFilter::OBJ_SPHERES);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(std::vector<f32>(rows, rows + 8), (std::vector<f32>{0, 0, 0.5f, 4.0f, 0.5f, 0, 0.5f, 2.0f}));
    EXPECT_EQ(rows[32], 0.5f);
    EXPECT_EQ(rows[33], 1.0f);
    EXPECT_EQ(draw->getBinding(nScreenPass::kPresetSlot).mKey, nScreenPass::presetKey(2));
    EXPECT_EQ(draw->getBinding(uBlurFilter::OBJ_SPHERE_DISTANCE).mKey, 0x0C6DD867u);
    EXPECT_EQ(draw->getBinding(uBlurFilter::OBJ_PASS_VARIANT).mKey, 0x9082686Au);
}

TEST_F(BlurTest, ReductionBlurIterationsAndComposite) {
    render->mScreenSize = {256, 128};
    uBlurFilter blur;
    // Nothing without a scene.
    const u32 start = draw->getTagNum();
    blur.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), start);

    draw->setScene(scene(256, 128));
    const s32 viewport[4] = {0, 0, 256, 128};
    draw->setViewport(viewport);
    struct Case {
        u32 count;
        u32 draws;
    };
    // Each iteration adds two draws to a fixed two, so the total is 2 + 2 * count: 4, 2 and 8. The
    // count of 3 comes last because the kernel checks below read the block that the last blur
    // left.
    for (const Case c : {Case{1, 4}, Case{0, 2}, Case{3, 8}}) {
        blur.mBlurCount = c.count;
        const u32 before = draw->getTagNum();
        blur.draw(draw.get());
        const auto d = drawTags(before);
        ASSERT_EQ(d.size(), c.draws) << c.count;
        EXPECT_EQ(d.back()->key, 22u << 27 | 4129u) << "the composite in the filter's place";
    }
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
    // The kernel of the last iteration: the vertical taps of the work
    // texture's height, sigma 1.
    const f32* kernel = block(uBlurFilter::OBJ_BLUR);
    ASSERT_NE(kernel, nullptr);
    // The work texture is 128 / 2 = 64 high and the taps are 1.79 texels apart. The five offsets
    // run from -2 to +2 steps around the centre.
    const f32 step = 1.79f / 64.0f;
    for (u32 i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(kernel[4 + 4 * i], step * (static_cast<f32>(i) - 2.0f)) << i;
    EXPECT_NEAR(kernel[48] + kernel[52] + kernel[56] + kernel[60] + kernel[64], 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(kernel[0], 0.5f / 256.0f);

    // Every pass runs on the device.
    EXPECT_EQ(executedDraws(), 14u);
    draw->setScene(nullptr);
}
