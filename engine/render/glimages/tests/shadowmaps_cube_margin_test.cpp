// A point shadow's cube atlas on the GL back end: every face's rendered
// area is filled with a value of its own, then the margin fill and the
// cube blur run; the margins read back hold the values of the faces that
// continue the cube across each edge, and the blur keeps each face's
// value inside its cell.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "engine/shadow/uSpotShadow.h"
#include "testing/GlRenderFixture.h"

namespace shadowmaps_cube_margin_test {

using namespace glrender;

namespace {

constexpr u32 kTags = 4096;
constexpr u32 s = 32;

// The face's value: (f + 1) / 8 in every channel.
f32 faceValue(u32 f) { return static_cast<f32>(f + 1) / 8.0f; }

// The face whose cell holds an atlas pixel.
u32 faceAt(s32 x, s32 y) {
    const u32 col = static_cast<u32>(x) / s, row = static_cast<u32>(y) / s;
    return (col > 2 ? 2 : col) + 3 * (row > 1 ? 1 : row);
}

class ShadowCubeMarginGl : public GlRenderFixture {
protected:
    // The first channel (16-bit) of the atlas at a pixel, as 0..1.
    static f32 at(const Image& image, u32 x, u32 y) {
        u16 v = 0;
        std::memcpy(&v, &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4], 2);
        return static_cast<f32>(v) / 65535.0f;
    }

    // Cleared atlas, one value per face, then the passes.
    Image run(bool blur) {
        render->beginFrame();
        auto draw = std::make_unique<cDraw>();
        std::vector<nDraw::CommandTag> tags(kTags);
        draw->beginFrame(tags.data(), kTags);
        // The fill goes first: set 0, before the passes' own set-0 sections.
        draw->mSortWord = 0;
        draw->setRenderTarget(shadow->mpDepthMap->getRenderTargetView(0), nullptr, 0);
        const s32 whole[4] = {0, 0, 3 * s, 2 * s};
        draw->setViewport(whole);
        const f32 zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        draw->clear(0xF, zero, 1.0f, 0);
        for (u32 f = 0; f < 6; ++f) {
            const s32 x = static_cast<s32>(s * (f % 3)), y = static_cast<s32>(s * (f / 3));
            const s32 inset[4] = {x + 8, y + 8, x + static_cast<s32>(s) - 8, y + static_cast<s32>(s) - 8};
            draw->setViewport(inset);
            const f32 v = faceValue(f);
            const f32 value[4] = {v, v, v, v};
            draw->clear(0xF, value, 1.0f, 0);
        }
        shadow->fillCubeMargins(draw.get());
        if (blur) shadow->blurCubeAtlas(draw.get());
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
        const u32 n = draw->finish();
        render->endFrame();
        render->executeList(draw->getTags(), n);
        EXPECT_TRUE(noDriverError());
        return readBack(shadow->mpDepthMap->getHandle());
    }

    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make();
        shadow = std::make_unique<uPointShadow>();
        shadow->mMapSize = s;
        shadow->startup();
        ASSERT_NE(shadow->mpDepthMap, nullptr);
        ASSERT_NE(shadow->mpTempTexture, nullptr);
    }
    void TearDown() override {
        shadow.reset();
        GlRenderFixture::TearDown();
    }

    std::unique_ptr<uPointShadow> shadow;
};

}  // namespace

TEST_F(ShadowCubeMarginGl, MarginsHoldTheNeighbouringFaces) {
    const Image image = run(false);
    ASSERT_EQ(image.width, 3 * s);
    ASSERT_EQ(image.height, 2 * s);
    for (u32 f = 0; f < 6; ++f) {
        for (u32 piece = 0; piece < 8; ++piece) {
            f32 q[24];
            uShadow::marginPiece(q, s, f, piece);
            // The piece's pixel rectangle and the face its source lies in.
            const f32 x0 = (q[0] + 1.0f) * 1.5f * s, y0 = (1.0f - q[1]) * s;
            const f32 x1 = (q[20] + 1.0f) * 1.5f * s, y1 = (1.0f - q[21]) * s;
            const s32 sx = static_cast<s32>(q[2] * 3.0f * s), sy = static_cast<s32>(q[3] * 2.0f * s);
            const f32 expected = faceValue(faceAt(sx, sy));
            const s32 left = static_cast<s32>(std::lround(std::fmin(x0, x1)));
            const s32 right = static_cast<s32>(std::lround(std::fmax(x0, x1)));
            const s32 top = static_cast<s32>(std::lround(std::fmin(y0, y1)));
            const s32 bottom = static_cast<s32>(std::lround(std::fmax(y0, y1)));
            for (s32 y = top; y < bottom; ++y)
                for (s32 x = left; x < right; ++x)
                    EXPECT_NEAR(at(image, static_cast<u32>(x), static_cast<u32>(y)), expected, 0.002f)
                        << "face " << f << " piece " << piece << " at " << x << ", " << y;
        }
        // The rendered area is untouched.
        const u32 cx = s * (f % 3) + s / 2, cy = s * (f / 3) + s / 2;
        EXPECT_NEAR(at(image, cx, cy), faceValue(f), 0.002f);
    }
}

TEST_F(ShadowCubeMarginGl, BlurKeepsEachFaceInItsCell) {
    const Image image = run(true);
    ASSERT_EQ(image.width, 3 * s);
    for (u32 f = 0; f < 6; ++f) {
        const u32 cx = s * (f % 3), cy = s * (f / 3);
        // Well inside the face, five texels from the rendered edge and more
        // from the cell's, the taps see the face alone.
        for (const u32 k : {13u, s / 2, s - 14})
            EXPECT_NEAR(at(image, cx + k, cy + s / 2), faceValue(f), 0.003f) << "face " << f << " at " << k;
    }
    // At the rendered edge the taps reach into the filled margin: the left
    // edge of +X mixes +X (0.125) with +Z (0.625), as the blur ran.
    const f32 edge = at(image, 8, s / 2);
    EXPECT_GT(edge, faceValue(0) + 0.01f);
    EXPECT_LT(edge, faceValue(4) - 0.01f);
}

}  // namespace shadowmaps_cube_margin_test
