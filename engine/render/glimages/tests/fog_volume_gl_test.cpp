// Volume fog on the GL back end: a box fog volume in the middle of the
// picture, drawn into the fog's front and back depth textures, then the
// screen fog over a black scene. Only the pixels whose view ray crosses the
// box are fogged, by the length of the ray inside it: the whole box where
// the scene lies behind it, the front half where the scene cuts it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "engine/scene/rImplicitSurface.h"
#include "engine/world/uColorFog.h"
#include "testing/GlRenderFixture.h"

namespace fog_volume_gl_test {

using namespace glrender;

namespace {

constexpr u32 kTags = 4096;
constexpr u32 kW = 64, kH = 32;

void put32(std::vector<u8>& out, u32 v) {
    u8 b[4];
    writeLE32(b, v);
    out.insert(out.end(), b, b + 4);
}

void putF(std::vector<u8>& out, f32 f) {
    u32 bits;
    std::memcpy(&bits, &f, 4);
    put32(out, bits);
}

// One box primitive from lo to hi: eight 12-byte corners, 36 indices.
std::vector<u8> boxSurface(const f32 lo[3], const f32 hi[3]) {
    static const u16 kIndices[36] = {0, 1, 2, 0, 2, 3, 1, 5, 6, 1, 6, 2, 5, 4, 7, 5, 7, 6,
                                     4, 0, 3, 4, 3, 7, 4, 5, 1, 4, 1, 0, 3, 2, 6, 3, 6, 7};
    std::vector<u8> out;
    put32(out, rImplicitSurface::kMagic);
    put32(out, 0);
    put32(out, 1);
    for (f32 f : {hi[0], hi[1], hi[2], lo[0], lo[1], lo[2]}) putF(out, f);
    for (u32 v : {0u, 36u, 0u, 12u, 0u}) put32(out, v);
    put32(out, 8 * 12);
    const f32 corners[8][3] = {{lo[0], hi[1], lo[2]}, {hi[0], hi[1], lo[2]}, {hi[0], lo[1], lo[2]},
                               {lo[0], lo[1], lo[2]}, {lo[0], hi[1], hi[2]}, {hi[0], hi[1], hi[2]},
                               {hi[0], lo[1], hi[2]}, {lo[0], lo[1], hi[2]}};
    for (const auto& c : corners)
        for (f32 f : c) putF(out, f);
    put32(out, sizeof kIndices);
    for (u16 k : kIndices) out.push_back(static_cast<u8>(k)), out.push_back(static_cast<u8>(k >> 8));
    return out;
}

// The fog programs' distance for a depth value.
f32 distanceOf(f32 depth) { return depth / (1.0f - depth); }

class FogVolumeGl : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make();
        render->mScreenSize = {kW, kH};
        scene = new nDraw::Scene(kW, kH, 0, 0, nDraw::Scene::FLAG_READABLE_DEPTH, 0.0f, 0, 1, 1, 0);
        ASSERT_NE(scene->mpDepthTexture, nullptr);
        // With the identity view the box covers the middle half of the
        // picture, between depths 0.25 and 0.75.
        const f32 lo[3] = {-0.5f, -0.5f, 0.25f}, hi[3] = {0.5f, 0.5f, 0.75f};
        std::vector<u8> bytes = boxSurface(lo, hi);
        VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        surface = new rImplicitSurface();
        ASSERT_TRUE(surface->load(&stream));
    }
    void TearDown() override {
        if (surface) surface->release();
        surface = nullptr;
        if (scene) scene->release();
        scene = nullptr;
        GlRenderFixture::TearDown();
    }

    // A frame: the scene's depth at `sceneDepth` (left half) and 0.99 (right
    // half), its colour black, then the fog's own draw.
    Image run(uColorFog& fog, f32 sceneDepth) {
        fog.move();
        fog.movePassB();
        fog.movePassC();
        render->beginFrame();
        auto draw = std::make_unique<cDraw>();
        std::vector<nDraw::CommandTag> tags(kTags);
        draw->beginFrame(tags.data(), kTags);
        draw->setScene(scene);
        const s32 whole[4] = {0, 0, static_cast<s32>(kW), static_cast<s32>(kH)};
        draw->setView(vxIdentity(), vxIdentity(), whole, 1.0f);
        // The scene, after the volume passes (set 1) and before the fog.
        draw->mSortWord = 3;
        draw->setRenderTarget(scene->mpRTPostTarget->getRenderTargetView(0),
                              scene->mpDepthStencil->getDepthStencilView(0), 0);
        draw->setViewport(whole);
        const f32 black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        draw->clear(0x3F, black, 0.99f, 0);
        const s32 left[4] = {0, 0, static_cast<s32>(kW / 2), static_cast<s32>(kH)};
        draw->setViewport(left);
        draw->clear(0x30, black, sceneDepth, 0);
        draw->setViewport(whole);
        draw->copyTargetToTexture(scene->mpDepthTexture, 4, 0);
        fog.draw(draw.get());
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
        const u32 n = draw->finish();
        render->endFrame();
        render->executeList(draw->getTags(), n);
        EXPECT_TRUE(noDriverError());
        return readBack(scene->mpRTPostTarget->getHandle());
    }

    // A red linear fog, full at `end`, in volume mode.
    static void volumeFog(uColorFog& fog, bool high, f32 end) {
        fog.mHeightType = 3;
        fog.mRenderType = 2;
        fog.mLegacyMode = true;
        fog.mUseHighPrecisionModel = high;
        fog.mDistanceType = 1;
        fog.mStart = 0.0f;
        fog.mEnd = end;
        fog.mColor = {1.0f, 0.0f, 0.0f, 0.0f};
    }

    static int red(const Image& image, u32 x, u32 y) { return image.at(x, y)[0]; }

    nDraw::Scene* scene = nullptr;
    rImplicitSurface* surface = nullptr;
};

}  // namespace

TEST_F(FogVolumeGl, HighPrecisionFogsTheRunInsideTheBox) {
    uColorFog fog;
    volumeFog(fog, true, 4.0f);
    fog.setImplicitSurface(surface);
    // Left: the scene cuts the box at depth 0.5; right: it lies behind.
    const Image image = run(fog, 0.5f);
    ASSERT_EQ(image.width, kW);
    const f32 front = distanceOf(0.25f), back = distanceOf(0.75f);
    const int cut = static_cast<int>(255.0f * (distanceOf(0.5f) - front) / 4.0f + 0.5f);
    const int whole = static_cast<int>(255.0f * (back - front) / 4.0f + 0.5f);
    // Inside the box's square (x 16..47, y 8..23).
    EXPECT_NEAR(red(image, 24, 16), cut, 4);
    EXPECT_NEAR(red(image, 40, 16), whole, 4);
    // Outside it nothing is fogged, however far the scene.
    for (const auto& [x, y] : {std::pair{4u, 16u}, std::pair{60u, 16u}, std::pair{40u, 2u}, std::pair{24u, 29u}})
        EXPECT_EQ(red(image, x, y), 0) << x << "," << y;
}

TEST_F(FogVolumeGl, FrontOnlyFogsFromTheBoxOn) {
    uColorFog fog;
    volumeFog(fog, false, 16.0f);
    fog.setImplicitSurface(surface);
    const Image image = run(fog, 0.5f);
    ASSERT_EQ(image.width, kW);
    EXPECT_EQ(fog.mpBackDepth, nullptr);
    const f32 front = distanceOf(0.25f);
    // Without the back depth the run goes on to the scene: to the far one
    // on the right, past the fog's end.
    EXPECT_NEAR(red(image, 24, 16), static_cast<int>(255.0f * (distanceOf(0.5f) - front) / 16.0f + 0.5f), 4);
    EXPECT_EQ(red(image, 40, 16), 255);
    EXPECT_EQ(red(image, 4, 16), 0);
    EXPECT_EQ(red(image, 60, 16), 0);
}

}  // namespace fog_volume_gl_test
