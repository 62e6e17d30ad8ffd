// The light mask's clear on the GL back end, in a scene with the renderer's
// scene attributes (the light mask among them) and plain eight-bit
// targets: the scene passes clear the mask at the start of each frame, and
// where nothing of the frame draws into it or reads it, that clear goes
// (the mask keeps what it held). A frame that reads the mask without
// drawing into it reads the clear's colour, not what the mask held.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/render/device/Scene.h"
#include "engine/render/draw/ScenePasses.h"
#include "engine/render/draw/cDraw.h"
#include "testing/GlRenderFixture.h"

namespace light_mask_clear_gl_test {

using namespace glrender;

constexpr u32 kTags = 8192;
constexpr u32 kW = 32, kH = 32;
constexpr u32 kScreenTechnique = 2694;
constexpr u32 kCopyPass = 1;
// The screen pass's source texture.
constexpr u32 kSource = 790;
// The camera's background (A B G R): a grey, 128 of 255 in every channel
// before the renderer's sRGB output decodes it into the plain targets.
constexpr u32 kBackground = 0xFF808080u;

int plainGrey() { return static_cast<int>(std::lround(std::pow(128.0 / 255.0, 2.2) * 255.0)); }

class LightMaskClearGl : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make(1);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(render->mSRGBEnable);
        render->mScreenSize = {kW, kH};
        const u32 flags = (sRender::kDefaultSceneAttribute | 0x40) | nDraw::Scene::FLAG_LINEAR_TARGETS;
        ASSERT_NE(flags & nDraw::Scene::FLAG_LIGHT_MASK, 0u);
        scene = new nDraw::Scene(kW, kH, 0, 0, flags, 0.0f, kBackground, 1, 1, 0);
        ASSERT_NE(scene->mpLightMask, nullptr);
        ASSERT_EQ(scene->getSetTexture(6, 0), scene->mpLightMask);
    }
    void TearDown() override {
        if (scene) scene->release();
        scene = nullptr;
        GlRenderFixture::TearDown();
    }

    enum class Use { Nothing, Draw, Sample };

    // A frame of the scene's passes and, after them in the main pass, what
    // `use` asks of the light mask: nothing, a draw into it (a red clear of
    // the whole set, as a masking unit draws there), or a screen pass that
    // samples it into the main target. The main target read back.
    Image frame(Use use) {
        render->beginFrame();
        auto d = std::make_unique<cDraw>();
        std::vector<nDraw::CommandTag> tags(kTags);
        d->beginFrame(tags.data(), kTags);
        const s32 whole[4] = {0, 0, static_cast<s32>(kW), static_cast<s32>(kH)};
        d->setView(vxIdentity(), vxIdentity(), whole, 1.0f);
        d->mTargetSize = kW | kH << 16;
        d->mDrawModeMask = 1;
        drawScenePasses(d.get(), scene, 1, "Scene");
        const u32 priority = 100u << 5;
        if (use == Use::Draw) {
            d->setRenderTargetSet(6, false);
            d->mSortWord = (d->mSortWord & 0x1Fu) | priority;
            const f32 red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
            d->clear(0xF, red, 1.0f, 0);
        } else if (use == Use::Sample) {
            d->setRenderTargetSet(12, false);
            d->mSortWord = (d->mSortWord & 0x1Fu) | priority;
            d->setTechnique(cDraw::shaderObjectId(kScreenTechnique) | kScreenTechnique, kCopyPass);
            d->useBlendObject(cDraw::OBJ_BLEND_ALL);
            d->bindTexture(kSource, scene->mpLightMask);
            render->drawFullScreen(d.get(), whole, whole, kW, kH, 0, false);
        }
        EXPECT_EQ(d->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
        d->closeSection();
        const u32 n = d->finish();
        render->endFrame();
        render->executeList(d->getTags(), n);
        EXPECT_TRUE(noDriverError());
        return readBack(scene->mpRTMainTarget->getHandle());
    }

    Image mask() { return readBack(scene->mpLightMask->getHandle()); }

    nDraw::Scene* scene = nullptr;
};

// Drawn into, the mask holds what was drawn; in the frames after that
// leave it alone, its clear is gone and it still holds it; a frame that
// samples it gets the clear's colour (nothing, transparent black) into the
// main target, and the mask is its clear again.
TEST_F(LightMaskClearGl, AClearOfAMaskNothingReadsGoesAndOneThatIsReadStays) {
    frame(Use::Draw);
    ASSERT_TRUE(isColour(mask(), 5, 5, 255, 0, 0, 255, 0));
    for (int i = 0; i < 2; ++i) {
        const Image picture = frame(Use::Nothing);
        EXPECT_TRUE(isColour(mask(), 5, 5, 255, 0, 0, 255, 0)) << "frame " << i;
        EXPECT_TRUE(isColour(picture, 5, 5, plainGrey(), plainGrey(), plainGrey(), 255, 1)) << "frame " << i;
    }
    const Image sampled = frame(Use::Sample);
    EXPECT_TRUE(isColour(sampled, 5, 5, 0, 0, 0, 0, 0)) << "the mask was read without its clear";
    EXPECT_TRUE(isColour(sampled, 30, 30, 0, 0, 0, 0, 0));
    EXPECT_TRUE(isColour(mask(), 5, 5, 0, 0, 0, 0, 0));
}

}  // namespace light_mask_clear_gl_test
