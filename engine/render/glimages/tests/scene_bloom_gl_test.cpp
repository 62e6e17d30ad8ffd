// A view's own passes on the GL back end in a scene whose eight-bit targets
// hold plain colour (a viewport's scene texture: its reduced image and HDR
// main target range-compressed, its bloom targets range-reduced), HDR mode
// 1, with the renderer's sRGB output on: a grey screen with one square
// four times as bright as white. The scene passes reduce the main image to
// the half- and quarter-size bloom targets and lay the reduced translucent
// image over it; a bloom filter then lets the square glow over its edges.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/postfx/uBloomFilter.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/ScenePasses.h"
#include "engine/render/draw/cDraw.h"
#include "testing/GlRenderFixture.h"

namespace scene_bloom_gl_test {

using namespace glrender;

constexpr u32 kTags = 8192;
constexpr u32 kW = 64, kH = 64;
// The square, in screen pixels, and its brightness.
constexpr s32 kSquare[4] = {24, 24, 40, 40};
constexpr f32 kBright = 4.0f;
// The camera's background (A B G R): a grey, 128 of 255 in every channel
// before the renderer's sRGB output decodes it into the plain targets.
constexpr u32 kBackground = 0xFF808080u;
// Where the reduced translucent image is drawn: a red patch, in screen
// pixels (the reduced set draws at half their size).
constexpr s32 kPatch[4] = {4, 4, 16, 16};
constexpr f32 kPatchRed = 0.5f;

int plainGrey() { return static_cast<int>(std::lround(std::pow(128.0 / 255.0, 2.2) * 255.0)); }

class SceneBloomGl : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make(1);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(render->mSRGBEnable);
        render->mScreenSize = {kW, kH};
    }
    // The scene: with `plain` the flags a viewport's scene texture takes
    // from the screen's scene (the renderer's scene attributes: readable
    // depth, reduction, bloom, the light mask and distortion among them)
    // and eight-bit targets of plain colour; else the screen's scene
    // itself, whose eight-bit targets are sRGB.
    void build(bool plain) {
        const u32 flags = (sRender::kDefaultSceneAttribute | 0x40) | (plain ? nDraw::Scene::FLAG_LINEAR_TARGETS : 0);
        scene = new nDraw::Scene(kW, kH, 1, 0, flags, 0.0f, kBackground, 1, 1, 0);
        ASSERT_NE(scene->mpMainTargetReduction, nullptr);
        ASSERT_NE(scene->mpHDRTargetQuarter, nullptr);
        // The encodings these targets are drawn with, and the bloom
        // targets' decode.
        auto encode = [](const nDraw::Texture* t) { return (t->getMiscFlags() >> 20) & 0xF; };
        auto decode = [](const nDraw::Texture* t) { return (t->getMiscFlags() >> 12) & 0x3F; };
        ASSERT_EQ(encode(scene->mpMainTarget), plain ? 1u : 6u);
        ASSERT_EQ(encode(scene->mpMainTargetReduction), plain ? 1u : 6u);
        ASSERT_EQ(encode(scene->mpHDRTarget), plain ? 2u : 7u);
        ASSERT_EQ(encode(scene->mpHDRTargetQuarter), plain ? 2u : 7u);
        ASSERT_EQ(decode(scene->mpHDRTarget), plain ? 17u : 18u);
    }
    void TearDown() override {
        if (scene) scene->release();
        scene = nullptr;
        GlRenderFixture::TearDown();
    }

    // A frame of the view: its scene passes; the square drawn into the main
    // target as a unit draws there, range-compressed (colour over its
    // largest channel, that scale's inverse in alpha); with `patch` a red
    // patch in the reduced image; then `filter`. The view's finished image
    // (the post target) read back, and the quarter-size bloom target.
    template <typename F>
    Image run(bool patch, F&& filter, Image* quarter = nullptr) {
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
        d->setRenderTargetSet(12, false);
        d->mSortWord = (d->mSortWord & 0x1Fu) | priority;
        d->setViewport(kSquare);
        const f32 square[4] = {1.0f, 1.0f, 1.0f, 1.0f / kBright};
        d->clear(0xF, square, 1.0f, 0);
        if (patch) {
            d->setRenderTargetSet(19, false);
            d->mSortWord = (d->mSortWord & 0x1Fu) | priority;
            d->setViewport(kPatch);
            const f32 red[4] = {kPatchRed, 0.0f, 0.0f, 1.0f};
            d->clear(0xF, red, 1.0f, 0);
        }
        d->setViewport(whole);
        filter(d.get());
        EXPECT_EQ(d->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
        d->closeSection();
        const u32 n = d->finish();
        render->endFrame();
        render->executeList(d->getTags(), n);
        EXPECT_TRUE(noDriverError());
        if (quarter) *quarter = readBack(scene->mpHDRTargetQuarter->getHandle());
        return readBack(scene->mpRTPostTarget->getHandle());
    }

    static int red(const Image& image, u32 x, u32 y) { return image.at(x, y)[0]; }
    static int green(const Image& image, u32 x, u32 y) { return image.at(x, y)[1]; }

    nDraw::Scene* scene = nullptr;
};

// The quarter-size bloom target holds the square decoded from the main
// target's range compression and range-reduced again: an eighth of its
// brightness (4 / 8), not of the stored colour (1 / 8), and an eighth of
// the background around it.
TEST_F(SceneBloomGl, TheQuarterSizeTargetHoldsTheSquaresBrightness) {
    build(true);
    ASSERT_FALSE(HasFatalFailure());
    uBloomFilter bloom;
    Image quarter;
    const Image image = run(
        false, [&](cDraw* d) { bloom.draw(d); }, &quarter);
    ASSERT_EQ(image.width, kW);
    ASSERT_EQ(quarter.width, kW / 4);
    const int inside = static_cast<int>(std::lround(kBright / 8.0f * 255.0f));
    EXPECT_TRUE(isColour(quarter, 8, 8, inside, inside, inside, 255, 2));
    const int around = static_cast<int>(std::lround(plainGrey() / 8.0));
    EXPECT_TRUE(isColour(quarter, 1, 1, around, around, around, 255, 1));
}

// With the bloom's own threshold (1.0) only the square is bright enough:
// just outside each edge the glow lifts the grey, less further out, and
// far from the square the screen is nearly as it was (the coarsest level,
// two pixels across here, spreads a faint rest of it over the picture);
// the square stays white.
TEST_F(SceneBloomGl, TheSquareGlowsOverItsEdges) {
    build(true);
    ASSERT_FALSE(HasFatalFailure());
    uBloomFilter bloom;
    const Image image = run(false, [&](cDraw* d) { bloom.draw(d); });
    ASSERT_EQ(image.width, kW);
    const int grey = plainGrey();
    EXPECT_TRUE(isColour(image, 32, 32, 255, 255, 255, 255, 1));
    for (const auto& [x, y] : {std::pair{21u, 32u}, std::pair{42u, 32u}, std::pair{32u, 21u}, std::pair{32u, 42u}})
        EXPECT_GT(green(image, x, y), grey + 40) << x << "," << y;
    EXPECT_GT(green(image, 21, 32), green(image, 12, 32));
    EXPECT_GT(green(image, 12, 32), green(image, 2, 32));
    EXPECT_GT(green(image, 42, 42), green(image, 61, 61));
    EXPECT_NEAR(green(image, 61, 61), grey, 12);
    EXPECT_TRUE(matchesReference("gl_scene_bloom_plain_hdr1", image, 3, 8));

    // Without the bloom the view's image is the square on the grey.
    const Image plain = run(false, [](cDraw*) {});
    EXPECT_TRUE(isColour(plain, 32, 32, 255, 255, 255, 255, 1));
    EXPECT_TRUE(isColour(plain, 21, 32, grey, grey, grey, 255, 1));
    EXPECT_TRUE(isColour(plain, 2, 2, grey, grey, grey, 255, 1));
}

// What is drawn into the reduced translucent image is laid over the main
// image, where it lies at twice its size: the red patch adds its red to
// the grey, and nothing else changes.
TEST_F(SceneBloomGl, TheReducedImageIsLaidOverTheMainImage) {
    build(true);
    ASSERT_FALSE(HasFatalFailure());
    const Image image = run(true, [](cDraw*) {});
    ASSERT_EQ(image.width, kW);
    const int grey = plainGrey();
    const int reddened = grey + static_cast<int>(std::lround(kPatchRed * 255.0f));
    EXPECT_TRUE(isColour(image, 10, 10, reddened, grey, grey, 255, 2));
    EXPECT_TRUE(isColour(image, 20, 10, grey, grey, grey, 255, 1));
    EXPECT_TRUE(isColour(image, 32, 32, 255, 255, 255, 255, 1));
    EXPECT_EQ(red(image, 50, 50), grey);
}

// The screen's own scene, whose eight-bit targets (the bloom's among them)
// are sRGB: the quarter-size target holds an eighth of the square's
// brightness sRGB-encoded, and the bloom, which reads it decoded from sRGB
// though its own work targets are plain, lets the square glow; the grey
// away from it stays far from white (read as stored, the encoded grey is
// over the threshold and the whole picture glows white). The composite
// adds the glow onto the encoded picture, so its faint rest far out lifts
// the grey more than the same glow does in a scene texture.
TEST_F(SceneBloomGl, TheSquareGlowsInTheScreensSceneToo) {
    build(false);
    ASSERT_FALSE(HasFatalFailure());
    uBloomFilter bloom;
    Image quarter;
    const Image image = run(
        false, [&](cDraw* d) { bloom.draw(d); }, &quarter);
    ASSERT_EQ(image.width, kW);
    const int inside = static_cast<int>(std::lround(std::pow(kBright / 8.0, 1.0 / 2.2) * 255.0));
    EXPECT_TRUE(isColour(quarter, 8, 8, inside, inside, inside, 255, 2));
    // The post target holds the picture sRGB-encoded: the grey as the
    // camera gives it.
    constexpr int grey = 128;
    EXPECT_TRUE(isColour(image, 32, 32, 255, 255, 255, 255, 1));
    for (const auto& [x, y] : {std::pair{21u, 32u}, std::pair{42u, 32u}, std::pair{32u, 21u}, std::pair{32u, 42u}})
        EXPECT_GT(green(image, x, y), grey + 30) << x << "," << y;
    EXPECT_GT(green(image, 21, 32), green(image, 12, 32));
    EXPECT_GT(green(image, 12, 32), green(image, 2, 32));
    EXPECT_LT(green(image, 61, 61), grey + 64);
    EXPECT_TRUE(matchesReference("gl_scene_bloom_srgb_hdr1", image, 3, 8));
}

}  // namespace scene_bloom_gl_test
