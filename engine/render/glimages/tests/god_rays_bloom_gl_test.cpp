// God rays and bloom on the GL back end, each over a small scene picture:
// a dark grey screen with one white square. The god rays stream from the
// square away from a point light up and to the right of it; the bloom
// lets the square glow over its edges.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/postfx/uBloomFilter.h"
#include "engine/postfx/uGodRaysFilter.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "testing/GlRenderFixture.h"

namespace god_rays_bloom_gl_test {

using namespace glrender;

constexpr u32 kTags = 8192;
constexpr u32 kW = 64, kH = 64;
// The square, in screen pixels: left of and below the light.
constexpr s32 kSquare[4] = {24, 24, 32, 32};
constexpr u8 kGrey = 32;

class GodRaysBloomGl : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make();
        render->mScreenSize = {kW, kH};
        scene = new nDraw::Scene(kW, kH, 0, 0, nDraw::Scene::FLAG_READABLE_DEPTH | nDraw::Scene::FLAG_BLOOM, 0.0f, 0, 1,
                                 1, 0);
        ASSERT_NE(scene->mpDepthTexture, nullptr);
        ASSERT_NE(scene->mpHDRTarget, nullptr);
    }
    void TearDown() override {
        if (scene) scene->release();
        scene = nullptr;
        GlRenderFixture::TearDown();
    }

    // The square on `background` into the target of `view`, of size w x h.
    static void paint(cDraw* d, nDraw::Texture* t, u32 w, u32 h, const f32 background[4]) {
        d->setRenderTarget(t->getRenderTargetView(0), nullptr, 0);
        const s32 all[4] = {0, 0, static_cast<s32>(w), static_cast<s32>(h)};
        d->setViewport(all);
        d->clear(0xF, background, 1.0f, 0);
        const s32 sx = static_cast<s32>(kW / w), sy = static_cast<s32>(kH / h);
        const s32 square[4] = {kSquare[0] / sx, kSquare[1] / sy, kSquare[2] / sx, kSquare[3] / sy};
        const f32 white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        d->setViewport(square);
        d->clear(0xF, white, 1.0f, 0);
    }

    // A frame: the scene picture in the post target and in the half-size
    // HDR colour (black there but for the square), the depth cleared to the
    // far plane and copied; then `filter` drawn. The post target read back.
    template <typename F>
    Image run(F&& filter) {
        render->beginFrame();
        auto d = std::make_unique<cDraw>();
        std::vector<nDraw::CommandTag> tags(kTags);
        d->beginFrame(tags.data(), kTags);
        d->setScene(scene);
        const s32 whole[4] = {0, 0, static_cast<s32>(kW), static_cast<s32>(kH)};
        d->setView(vxIdentity(), vxIdentity(), whole, 1.0f);
        d->mTargetSize = kW | kH << 16;
        d->mDrawModeMask = 1;
        d->mSortWord = 3;
        const f32 dim[4] = {kGrey / 255.0f, kGrey / 255.0f, kGrey / 255.0f, 1.0f}, black[4] = {0, 0, 0, 1};
        d->setRenderTarget(scene->mpRTPostTarget->getRenderTargetView(0), scene->mpDepthStencil->getDepthStencilView(0),
                           0);
        d->setViewport(whole);
        d->clear(0x3F, dim, 1.0f, 0);
        d->copyTargetToTexture(scene->mpDepthTexture, 4, 0);
        paint(d.get(), scene->mpRTPostTarget, kW, kH, dim);
        for (nDraw::Texture* hdr : {scene->mpHDRTarget, scene->mpHDRTargetQuarter})
            paint(d.get(), hdr, hdr->getWidth(), hdr->getHeight(), black);
        d->setViewport(whole);
        filter(d.get());
        EXPECT_EQ(d->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
        const u32 n = d->finish();
        render->endFrame();
        render->executeList(d->getTags(), n);
        EXPECT_TRUE(noDriverError());
        return readBack(scene->mpRTPostTarget->getHandle());
    }

    static int grey(const Image& image, u32 x, u32 y) { return image.at(x, y)[0]; }

    nDraw::Scene* scene = nullptr;
};

// Column and row of the light: a point at (0.5, 0.5, -0.5), ahead of the
// identity view (which looks down -z), sits at three quarters across and a
// quarter down.
constexpr u32 kLightX = 48, kLightY = 16;

// The composite adds the rays to the scene instead of writing over it: the
// square and the grey screen away from the light stay as they were.
TEST_F(GodRaysBloomGl, GodRaysLeaveTheSceneUnderThem) {
    for (u32 mode : {2u, 1u, 0u}) {
        SCOPED_TRACE(mode);
        uGodRaysFilter rays;
        rays.setMode(mode);
        rays.setUsePoint(true);
        rays.mParam.mPoint = {0.5f, 0.5f, -0.5f, 0.0f};
        rays.mParam.mColor = {1.0f, 1.0f, 1.0f, 4.0f};
        rays.movePassB();
        const Image image = run([&](cDraw* d) { rays.draw(d); });
        ASSERT_EQ(image.width, kW);
        EXPECT_GE(grey(image, 28, 28), 250);
        for (const auto& [x, y] : {std::pair{60u, 60u}, std::pair{40u, 48u}, std::pair{56u, 32u}})
            EXPECT_NEAR(grey(image, x, y), kGrey, 2) << x << "," << y;
    }
}

// The rays stream from the square away from the light: beyond the square
// on the line from the light they brighten the screen; off to its sides
// and between it and the light they do not, in the polar map of mode 0 as
// in the screen taps of modes 1 and 2. The frame leaves the quarter-size
// HDR colour bound when the filter draws, so the work passes must map the
// viewport through the size of the target they select, not of that one.
TEST_F(GodRaysBloomGl, GodRaysStreamFromTheSquareAwayFromTheLight) {
    for (u32 mode : {2u, 1u, 0u}) {
        SCOPED_TRACE(mode);
        uGodRaysFilter rays;
        rays.setMode(mode);
        rays.setUsePoint(true);
        rays.mParam.mPoint = {0.5f, 0.5f, -0.5f, 0.0f};
        rays.movePassB();
        const Image image = run([&](cDraw* d) { rays.draw(d); });
        ASSERT_EQ(image.width, kW);
        EXPECT_GE(grey(image, 28, 28), 250);
        const u32 bx = 28 - (kLightX - 28) / 2, by = 28 + (28 - kLightY) / 2;
        // (Encoded once, not again at each work pass, the rays of mode 1
        // lift the grey there by some ten levels.)
        EXPECT_GT(grey(image, bx, by), kGrey + 7) << bx << "," << by;
        for (const auto& [x, y] : {std::pair{60u, 60u}, std::pair{4u, 8u}, std::pair{40u, 44u}, std::pair{56u, 48u},
                                   std::pair{38u, 22u}, std::pair{35u, 23u}})
            EXPECT_NEAR(grey(image, x, y), kGrey, 2) << x << "," << y;
        EXPECT_TRUE(matchesReference("gl_god_rays_mode" + std::to_string(mode), image, 3, 8));
    }
}

TEST_F(GodRaysBloomGl, BloomGlowsOverTheSquaresEdges) {
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy);
        uBloomFilter bloom;
        bloom.mParam.mBloomThrethold = 0.5f;
        bloom.mParam.mLegacy = legacy;
        const Image image = run([&](cDraw* d) { bloom.draw(d); });
        ASSERT_EQ(image.width, kW);
        EXPECT_GE(grey(image, 28, 28), 250);
        // Just outside each edge the glow lifts the grey, less further out;
        // far from the square the screen is as it was.
        for (const auto& [x, y] : {std::pair{22u, 28u}, std::pair{34u, 28u}, std::pair{28u, 22u}, std::pair{28u, 34u}})
            EXPECT_GT(grey(image, x, y), kGrey + 8) << x << "," << y;
        // The levels go down to a few pixels here, so the glow is wide;
        // it still falls off away from the square.
        EXPECT_GT(grey(image, 22, 28), grey(image, 4, 28));
        EXPECT_GT(grey(image, 28, 34), grey(image, 28, 60));
        EXPECT_GT(grey(image, 34, 34), grey(image, 61, 61));
        EXPECT_TRUE(matchesReference(legacy ? "gl_bloom_added" : "gl_bloom", image, 3, 8));
    }
}

}  // namespace god_rays_bloom_gl_test
