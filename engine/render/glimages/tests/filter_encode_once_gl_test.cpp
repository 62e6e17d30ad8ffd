// The post filters over a flat panel colour on the GL back end, in the post
// target of an HDR mode 1 scene with the renderer's sRGB output on. The
// target holds the panel's layout colour encoded once, (c / 255)^(1 / 2.2),
// as the scene's draws store it there; a filter reads that target and its
// own sRGB work targets decoded and writes encoded once, so that one which
// changes nothing leaves the colour as it was, and one at a real strength
// keeps the colour of a flat area.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/postfx/uBlurFilter.h"
#include "engine/postfx/uBokehFilter.h"
#include "engine/postfx/uDOFFilter.h"
#include "engine/postfx/uGodRaysFilter.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/uFreeCamera.h"
#include "testing/GlRenderFixture.h"

namespace filter_encode_once_gl_test {

using namespace glrender;

constexpr u32 kTags = 8192;
constexpr u32 kW = 64, kH = 64;
// A panel's layout colour (a station screen's band).
constexpr u8 kPanel[3] = {30, 60, 120};

u8 encodedOnce(u8 c) { return static_cast<u8>(std::lround(std::pow(c / 255.0, 1.0 / 2.2) * 255.0)); }
// As the bloom's targets store a colour: an eighth of it, encoded.
f32 reducedEncoded(u8 c) { return static_cast<f32>(std::pow(c / 255.0 / 8.0, 1.0 / 2.2)); }

class FilterEncodeOnceGl : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make(1);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(render->mSRGBEnable);
        render->mScreenSize = {kW, kH};
        scene = new nDraw::Scene(
            kW, kH, 1, 0, nDraw::Scene::FLAG_READABLE_DEPTH | nDraw::Scene::FLAG_REDUCTION | nDraw::Scene::FLAG_BLOOM,
            0.0f, 0, 1, 1, 0);
        ASSERT_NE(scene->mpDepthTexture, nullptr);
        ASSERT_TRUE(scene->mpRTPostTarget->isSRGB());
    }
    void TearDown() override {
        if (scene) scene->release();
        scene = nullptr;
        GlRenderFixture::TearDown();
    }

    // A frame: the post target filled with the panel's colour encoded once,
    // the half-size scene image with it too (range-compressed at scale 1:
    // the same bytes, alpha full), the bloom's half and quarter-size colour
    // with it range-reduced (an eighth of it, encoded) and the depth cleared
    // to the far plane and copied; then `filter` drawn in its pass (the post target's set).
    // The post target read back, and `work` with it when given.
    Image run(const std::function<void(cDraw*)>& filter, nDraw::Texture* work = nullptr, Image* workImage = nullptr) {
        render->beginFrame();
        auto d = std::make_unique<cDraw>();
        std::vector<nDraw::CommandTag> tags(kTags);
        d->beginFrame(tags.data(), kTags);
        d->setScene(scene);
        const s32 whole[4] = {0, 0, static_cast<s32>(kW), static_cast<s32>(kH)};
        d->setView(vxIdentity(), vxIdentity(), whole, 1.0f);
        d->mTargetSize = kW | kH << 16;
        d->mDrawModeMask = 1;
        // The fills sort before every pass of the filters (their work
        // passes too), which then draw in the post target's set.
        d->mSortWord = 0;
        const f32 panel[4] = {encodedOnce(kPanel[0]) / 255.0f, encodedOnce(kPanel[1]) / 255.0f,
                              encodedOnce(kPanel[2]) / 255.0f, 1.0f};
        d->setRenderTarget(scene->mpRTPostTarget->getRenderTargetView(0), scene->mpDepthStencil->getDepthStencilView(0),
                           0);
        d->setViewport(whole);
        d->clear(0x3F, panel, 1.0f, 0);
        d->copyTargetToTexture(scene->mpDepthTexture, 4, 0);
        if (nDraw::Texture* reduction = scene->mpMainTargetReduction) {
            d->setRenderTarget(reduction->getRenderTargetView(0), nullptr, 0);
            const s32 half[4] = {0, 0, static_cast<s32>(kW / 2), static_cast<s32>(kH / 2)};
            d->setViewport(half);
            d->clear(0xF, panel, 1.0f, 0);
        }
        const f32 reduced[4] = {reducedEncoded(kPanel[0]), reducedEncoded(kPanel[1]), reducedEncoded(kPanel[2]), 1.0f};
        for (nDraw::Texture* bloom : {scene->mpHDRTarget, scene->mpHDRTargetQuarter}) {
            d->setRenderTarget(bloom->getRenderTargetView(0), nullptr, 0);
            const s32 all[4] = {0, 0, static_cast<s32>(bloom->getWidth()), static_cast<s32>(bloom->getHeight())};
            d->setViewport(all);
            d->clear(0xF, reduced, 1.0f, 0);
        }
        d->setViewport(whole);
        d->mSortWord = 22;
        filter(d.get());
        EXPECT_EQ(d->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
        const u32 n = d->finish();
        render->endFrame();
        render->executeList(d->getTags(), n);
        EXPECT_TRUE(noDriverError());
        if (work && workImage) *workImage = readBack(work->getHandle());
        return readBack(scene->mpRTPostTarget->getHandle());
    }

    // The panel's colour encoded once at every point of a grid over the
    // picture, within `tolerance`.
    static ::testing::AssertionResult panelEncodedOnce(const Image& image, int tolerance) {
        if (image.width == 0 || image.height == 0) return ::testing::AssertionFailure() << "no picture";
        const u32 step = image.width / 8 ? image.width / 8 : 1, first = step / 2;
        for (u32 y = first; y < image.height; y += step)
            for (u32 x = first; x < image.width; x += step)
                for (u32 k = 0; k < 3; ++k) {
                    const int got = image.at(x, y)[k], want = encodedOnce(kPanel[k]);
                    if (std::abs(got - want) > tolerance)
                        return ::testing::AssertionFailure()
                            << "at " << x << "," << y << " channel " << k << ": " << got << ", not " << want;
                }
        return ::testing::AssertionSuccess();
    }

    nDraw::Scene* scene = nullptr;
};

// The blur: its reduction into the half-size work target, the rounds over
// the two work targets and the composite back over the post target. No
// rounds copies the panel through the work target and back; three rounds
// of a wide kernel average the flat panel with itself.
TEST_F(FilterEncodeOnceGl, BlurKeepsAFlatPanelsColourEncodedOnce) {
    struct Case {
        u32 rounds;
        f32 sigma;
    };
    for (const Case c : {Case{0, 1.0f}, Case{3, 4.0f}}) {
        SCOPED_TRACE(c.rounds);
        uBlurFilter blur;
        blur.mBlurCount = c.rounds;
        blur.mBlurParam = c.sigma;
        const Image image = run([&](cDraw* d) { blur.draw(d); });
        EXPECT_TRUE(panelEncodedOnce(image, 2));
    }
}

// The god rays in ping-pong mode without decay: every pass sums taps of
// one flat colour with weights that add up to one, so the rays' image is
// the panel itself, and the composite adds it over the panel.
TEST_F(FilterEncodeOnceGl, GodRaysOfAFlatPanelAreItsColourEncodedOnce) {
    uGodRaysFilter rays;
    rays.setMode(2);
    rays.setUsePoint(true);
    rays.mParam.mPoint = {0.5f, 0.5f, -0.5f, 0.0f};
    rays.mParam.mDecay = 1.0f;
    rays.movePassB();
    ASSERT_NE(rays.mParam.mpFinal, nullptr);
    Image final;
    const Image image = run([&](cDraw* d) { rays.draw(d); }, rays.mParam.mpFinal, &final);
    EXPECT_TRUE(panelEncodedOnce(final, 2));
    ASSERT_EQ(image.width, kW);
}

// The depth of field's reduction of the half-size scene image, its blur
// rounds and its composite back over the post target: the work target and
// the picture both show the flat panel's colour encoded once, with no
// rounds and with a few.
TEST_F(FilterEncodeOnceGl, DepthOfFieldKeepsAFlatPanelsColourEncodedOnce) {
    sCamera cameras;
    uFreeCamera camera;
    cameras.setViewportCamera(0, &camera);
    for (const u32 rounds : {0u, 3u}) {
        SCOPED_TRACE(rounds);
        uDOFFilter dof;
        dof.mFocal = 10.0f, dof.mNear = 2.0f, dof.mFar = 50.0f;
        dof.mBlurCount = rounds;
        dof.movePassC();
        ASSERT_NE(dof.mpTempTexture[0], nullptr);
        Image work;
        const Image image = run([&](cDraw* d) { dof.draw(d); }, dof.mpTempTexture[0], &work);
        EXPECT_TRUE(panelEncodedOnce(work, 2));
        EXPECT_TRUE(panelEncodedOnce(image, 2));
    }
    cameras.setViewportCamera(0, nullptr);
}

// The bokeh's far layer: the gathered taps of the flat half-size image,
// weighted by their blur, are the panel's colour; laid over the post target
// they leave it so.
TEST_F(FilterEncodeOnceGl, BokehKeepsAFlatPanelsColourEncodedOnce) {
    uBokehFilter bokeh;
    bokeh.movePassB();
    bokeh.movePassC();
    ASSERT_NE(bokeh.mpFarTexture, nullptr);
    Image far;
    const Image image = run([&](cDraw* d) { bokeh.draw(d); }, bokeh.mpFarTexture, &far);
    EXPECT_TRUE(panelEncodedOnce(far, 3));
    EXPECT_TRUE(panelEncodedOnce(image, 2));
}

}  // namespace filter_encode_once_gl_test
