// The radial blur filter on the null device: the block's defaults, the
// centre and fades of the screen and world modes, the colour and tap count
// of the pass, the occlusion pass and the multi blur's mask references.
#include <gtest/gtest.h>

#include "engine/core/cResource.h"
#include "engine/postfx/tests/FilterFixture.h"
#include "engine/postfx/uMultiBlurFilter.h"
#include "engine/postfx/uRadialBlurFilter.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/ScreenPass.h"

namespace filter_radial_blur_test {

namespace {

constexpr u32 kSceneFlags = nDraw::Scene::FLAG_READABLE_DEPTH;

class RadialBlurTest : public filtertest::FilterFixture {
protected:
    static u32 setOf(const nDraw::CommandTag* t) { return t->key >> 27; }
};

}  // namespace

TEST_F(RadialBlurTest, DefaultsAndTextures) {
    uRadialBlurFilter blur;
    EXPECT_EQ(blur.mPriority, 4100u);
    EXPECT_EQ(blur.mParam.mSamples, 15u);
    EXPECT_EQ(blur.mParam.mBlurWidth, -0.1f);
    EXPECT_EQ(blur.mParam.mMaskRB[1], 1.0f);
    ASSERT_NE(blur.mParam.mpOcclusionFactor, nullptr);
    EXPECT_EQ(blur.mParam.mpOcclusionFactor->getFormat(), 14u);
    EXPECT_EQ(blur.mParam.mpOcclusionFactor->getWidth(), 1u);
    blur.setSamples(0x1C8);
    EXPECT_EQ(blur.getSamples(), 200u) << "the low eight bits";
}

TEST_F(RadialBlurTest, ScreenCentreFades) {
    sceneView(64, 32, kSceneFlags);
    uRadialBlurFilter::Param p{};
    p.reset();
    struct Case {
        f32 cx, cy, startW, endW, fade;
    };
    for (const Case& c :
         {Case{0.5f, 0.5f, 0.5f, 1.0f, 1.0f}, Case{1.25f, 0.5f, 0.5f, 1.0f, 0.5f}, Case{0.5f, -0.25f, 0.5f, 1.0f, 0.5f},
          Case{1.0f, 0.5f, 0.25f, 0.25f, 0.0f}, Case{1.75f, 0.5f, 0.5f, 1.0f, 0.0f}}) {
        p.mCenter = {c.cx, c.cy, 0.0f, 0.0f};
        p.mStartW = c.startW, p.mEndW = c.endW;
        const uRadialBlurFilter::Centre centre = uRadialBlurFilter::computeCentre(draw.get(), p, 1.0f);
        EXPECT_FLOAT_EQ(centre.fade, c.fade) << c.cx << "," << c.cy;
        EXPECT_EQ(centre.x, c.cx);
        EXPECT_EQ(centre.width, -0.1f);
    }
}

TEST_F(RadialBlurTest, WorldCentreProjectedAndMirrored) {
    sceneView(64, 32, kSceneFlags);
    uRadialBlurFilter::Param p{};
    p.reset();
    p.mMode = 2;
    // Straight ahead at 5000 of 10000: the centre of the screen, half
    // faded, the width scaled by the fade in mode 2.
    p.mWPos = {0.0f, 0.0f, -5000.0f, 0.0f};
    uRadialBlurFilter::Centre c = uRadialBlurFilter::computeCentre(draw.get(), p, 1.0f);
    EXPECT_FLOAT_EQ(c.x, 0.5f);
    EXPECT_FLOAT_EQ(c.y, 0.5f);
    EXPECT_FLOAT_EQ(c.fade, 0.5f);
    EXPECT_FLOAT_EQ(c.width, -0.05f);
    // Behind the camera and off to the side: mirrored back onto the side
    // it lies on, clamped to -1..2.
    p.mMode = 1;
    p.mWPos = {5.0f, 0.0f, 1.0f, 0.0f};
    c = uRadialBlurFilter::computeCentre(draw.get(), p, 1.0f);
    EXPECT_FLOAT_EQ(c.x, 2.0f);
    EXPECT_FLOAT_EQ(c.y, 0.5f);
    p.mWPos = {-5.0f, 0.0f, 1.0f, 0.0f};
    EXPECT_FLOAT_EQ(uRadialBlurFilter::computeCentre(draw.get(), p, 1.0f).x, -1.0f);
}

TEST_F(RadialBlurTest, BlurPassColourAndPreset) {
    render->mScreenSize = {64, 32};
    sceneView(64, 32, kSceneFlags);
    uRadialBlurFilter blur;
    struct Case {
        u32 mode, blend, samples, preset;
        f32 colour0, alpha;
    };
    // Screen mode 0, plain blend, centre faded by half: 1 - f + r f;
    // mode 3 divides by the count; other blends fade the alpha.
    for (const Case& c :
         {Case{0, 0, 15, 15, 0.75f, 1.0f}, Case{3, 0, 200, 15, 0.75f / 15.0f, 1.0f}, Case{0, 4, 4, 4, 0.5f, 0.5f}}) {
        blur.setMode(c.mode);
        blur.setBlendStateType(c.blend);
        blur.setSamples(c.samples);
        blur.mParam.mColor = {0.5f, 1.0f, 1.0f, 1.0f};
        blur.mParam.mCenter = {1.25f, 0.5f, 0.0f, 0.0f};
        const u32 start = draw->getTagNum();
        blur.draw(draw.get());
        const auto d = drawTags(start);
        // The linear copy of the scene colour, then the blur.
        ASSERT_EQ(d.size(), 2u) << c.mode;
        const auto* copy = static_cast<const nDraw::DrawRecord*>(d[0]->record);
        EXPECT_EQ(copy->renderState->colour[0]->getTexture(), blur.mParam.mpLinearRTexture);
        EXPECT_EQ(setOf(d[1]), 22u);
        const f32* b = block(uRadialBlurFilter::OBJ_RADIAL);
        ASSERT_NE(b, nullptr);
        EXPECT_FLOAT_EQ(b[0], 1.25f);
        EXPECT_FLOAT_EQ(b[4], c.colour0) << c.mode;
        EXPECT_FLOAT_EQ(b[7], c.alpha) << c.mode;
        EXPECT_EQ(b[11], static_cast<f32>(c.preset));
        EXPECT_EQ(draw->getBinding(nScreenPass::kPresetSlot).mKey, nScreenPass::presetKey(c.preset));
        const f32* clamp = block(uRadialBlurFilter::OBJ_CLAMP);
        EXPECT_FLOAT_EQ(clamp[2], 63.5f / 64.0f);
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u) << c.mode;
    }
    EXPECT_EQ(executedDraws(), 6u);
    draw->setScene(nullptr);
}

TEST_F(RadialBlurTest, OcclusionPassOnlyWithItsTexture) {
    render->mScreenSize = {64, 32};
    sceneView(64, 32, kSceneFlags);
    uRadialBlurFilter blur;
    blur.setUseOcclusionAlpha(true);
    blur.mParam.mWPos = {1.0f, 2.0f, 3.0f, 0.0f};
    u32 start = draw->getTagNum();
    blur.draw(draw.get());
    auto d = drawTags(start);
    ASSERT_EQ(d.size(), 3u);
    const auto* first = static_cast<const nDraw::DrawRecord*>(d[0]->record);
    EXPECT_EQ(first->renderState->colour[0]->getTexture(), blur.mParam.mpOcclusionFactor);
    EXPECT_EQ(block(uRadialBlurFilter::OBJ_SPHERE)[3], 1.0f);
    EXPECT_EQ(draw->getBinding(uRadialBlurFilter::OBJ_OCCLUSION).mKey, 0x0A7727C2u);
    EXPECT_EQ(draw->getBinding(uRadialBlurFilter::OBJ_ALPHA).mKey, 0xC46D17CCu);
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);

    // Without the textures the blur alone is drawn, from the plain copy.
    blur.mParam.releaseTextures();
    start = draw->getTagNum();
    blur.draw(draw.get());
    EXPECT_EQ(drawTags(start).size(), 1u);
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
    EXPECT_NE(draw->getBinding(uRadialBlurFilter::OBJ_OCCLUSION).mKey, 0x0A7727C2u);
    draw->setScene(nullptr);
}

TEST_F(RadialBlurTest, MultiBlurHoldsItsMasks) {
    struct Source {
        uMultiFilter::EntryHeader header;
        alignas(16) uRadialBlurFilter::Param param;
    } s{};
    s.header.mViewMask = 0x3FFF;
    s.header.mSourceKey[0] = 7;
    for (f32& i : s.header.mIntensity) i = 1.0f;
    s.param.reset();
    auto* filter = static_cast<uMultiBlurFilter*>(VxDTI::findByName("uMultiBlurFilter")->newInstance());
    ASSERT_NE(filter, nullptr);
    ASSERT_TRUE(filter->setEntryCapacity(1));
    cResource* mask = static_cast<cResource*>(VxDTI::findByName("rTexture")->newInstance());
    ASSERT_NE(mask, nullptr);  // made with the test's own reference
    ASSERT_TRUE(filter->addEntry(&s, mask));
    EXPECT_EQ(mask->getRefCount(), 2);
    auto* p = static_cast<uRadialBlurFilter::Param*>(filter->getParam(0));
    EXPECT_EQ(p->mpMaskTexture, mask);
    EXPECT_NE(p->mpOcclusionFactor, nullptr);
    EXPECT_FALSE(filter->addEntry(&s, nullptr)) << "full";
    filter->move();
    filter->move();
    ASSERT_TRUE(filter->addEntry(&s, nullptr));
    EXPECT_EQ(p->mpMaskTexture, nullptr);
    EXPECT_EQ(mask->getRefCount(), 1);  // the replaced entry let go of it
    filter->kill();
    delete filter;
    mask->release();
}

}  // namespace filter_radial_blur_test
