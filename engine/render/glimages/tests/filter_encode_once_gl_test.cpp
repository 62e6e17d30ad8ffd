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
#include "engine/render/device/Scene.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "testing/GlRenderFixture.h"

namespace filter_encode_once_gl_test {

using namespace glrender;

constexpr u32 kTags = 8192;
constexpr u32 kW = 64, kH = 64;
// A panel's layout colour (a station screen's band).
constexpr u8 kPanel[3] = {30, 60, 120};

u8 encodedOnce(u8 c) { return static_cast<u8>(std::lround(std::pow(c / 255.0, 1.0 / 2.2) * 255.0)); }

class FilterEncodeOnceGl : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make(1);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(render->mSRGBEnable);
        render->mScreenSize = {kW, kH};
        scene = new nDraw::Scene(kW, kH, 1, 0, nDraw::Scene::FLAG_READABLE_DEPTH, 0.0f, 0, 1, 1, 0);
        ASSERT_NE(scene->mpDepthTexture, nullptr);
        ASSERT_TRUE(scene->mpRTPostTarget->isSRGB());
    }
    void TearDown() override {
        if (scene) scene->release();
        scene = nullptr;
        GlRenderFixture::TearDown();
    }

    // A frame: the post target filled with the panel's colour encoded once
    // and the depth cleared to the far plane and copied; then `filter`
    // drawn in its pass (the post target's set). The post target read back.
    Image run(const std::function<void(cDraw*)>& filter) {
        render->beginFrame();
        auto d = std::make_unique<cDraw>();
        std::vector<nDraw::CommandTag> tags(kTags);
        d->beginFrame(tags.data(), kTags);
        d->setScene(scene);
        const s32 whole[4] = {0, 0, static_cast<s32>(kW), static_cast<s32>(kH)};
        d->setView(vxIdentity(), vxIdentity(), whole, 1.0f);
        d->mTargetSize = kW | kH << 16;
        d->mDrawModeMask = 1;
        d->mSortWord = 22;
        const f32 panel[4] = {encodedOnce(kPanel[0]) / 255.0f, encodedOnce(kPanel[1]) / 255.0f,
                              encodedOnce(kPanel[2]) / 255.0f, 1.0f};
        d->setRenderTarget(scene->mpRTPostTarget->getRenderTargetView(0), scene->mpDepthStencil->getDepthStencilView(0),
                           0);
        d->setViewport(whole);
        d->clear(0x3F, panel, 1.0f, 0);
        d->copyTargetToTexture(scene->mpDepthTexture, 4, 0);
        filter(d.get());
        EXPECT_EQ(d->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
        const u32 n = d->finish();
        render->endFrame();
        render->executeList(d->getTags(), n);
        EXPECT_TRUE(noDriverError());
        return readBack(scene->mpRTPostTarget->getHandle());
    }

    // The panel's colour encoded once at every point of a grid over the
    // picture, within `tolerance`.
    static ::testing::AssertionResult panelEncodedOnce(const Image& image, int tolerance) {
        if (image.width != kW || image.height != kH) return ::testing::AssertionFailure() << "no picture";
        for (u32 y = 4; y < kH; y += 8)
            for (u32 x = 4; x < kW; x += 8)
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

}  // namespace filter_encode_once_gl_test
