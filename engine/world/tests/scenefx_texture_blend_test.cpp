// The texture blend unit: one quad per level (and face) of the destination,
// in level order, and nothing for missing or mismatched textures.
#include <gtest/gtest.h>

#include "engine/render/device/Texture.h"
#include "engine/world/tests/scenefx_fixture.h"
#include "engine/world/uTextureBlend.h"

namespace {

using TextureBlendTest = scenefxtest::SceneFxFixture;

// The seven cases cover each pointer being null, each flat and cube mix, and three volume
// textures. The volumes agree with each other and are still turned down, so matching kinds alone
// are not enough.
TEST_F(TextureBlendTest, NothingWithoutAllTexturesOrWithMismatchedKinds) {
    uTextureBlend blend;
    EXPECT_EQ(blend.mDrawMode, 1u);
    rTexture* flat = targetResource(16, 16, 1);
    rTexture* cube = targetResource(16, 16, 1, true);
    rTexture* volume = volumeResource(8, 8, 4);
    struct Case {
        rTexture *dest, *src0, *src1;
    };
    for (const Case& c :
         {Case{nullptr, flat, flat}, Case{flat, nullptr, flat}, Case{flat, flat, nullptr}, Case{flat, cube, flat},
          Case{cube, cube, flat}, Case{flat, flat, cube}, Case{volume, volume, volume}}) {
        blend.mpDestTex = c.dest, blend.mpSrcTex0 = c.src0, blend.mpSrcTex1 = c.src1;
        blend.draw(draw.get());
        // The same draw is used for all cases without a new frame, so the tag count adds up: one
        // stray record would fail its own case and the ones after it.
        EXPECT_EQ(draw->getTagNum(), 0u);
    }
    // These pointers were stored without raising mRefCount, so they are cleared before blend is
    // destroyed. The tests below add the references and leave the pointers set.
    blend.mpDestTex = blend.mpSrcTex0 = blend.mpSrcTex1 = nullptr;
}

TEST_F(TextureBlendTest, FlatDestinationGetsOneQuadPerLevel) {
    struct Case {
        u32 w, h, levels;
        std::vector<std::pair<s32, s32>> viewports;
    };
    // Each side halves per level and is held at 1: 256 x 128 gives 256 >> 3 = 32 by 128 >> 3 = 16
    // at level 3, while the height of 4 x 1 would reach 0 at level 1 without the hold.
    const Case cases[] = {
        {256, 128, 4, {{256, 128}, {128, 64}, {64, 32}, {32, 16}}},
        {4, 1, 3, {{4, 1}, {2, 1}, {1, 1}}},  // the height stays at 1
    };
    for (const Case& c : cases) {
        // A new frame per case keeps the sections and draws of the case before out of the counts
        // below.
        newFrame();
        uTextureBlend blend;
        rTexture* dest = targetResource(c.w, c.h, c.levels);
        blend.mpDestTex = dest;
        blend.mpSrcTex0 = targetResource(c.w, c.h, c.levels);
        blend.mpSrcTex1 = targetResource(c.w, c.h, c.levels);
        for (rTexture* t : {dest, static_cast<rTexture*>(blend.mpSrcTex0), static_cast<rTexture*>(blend.mpSrcTex1)})
            t->mRefCount++;  // the unit's references
        blend.mBlendFactor = 0.25f;
        blend.draw(draw.get());
        EXPECT_FALSE(shaderFailed());
        ASSERT_EQ(sections().size(), 1u);
        EXPECT_STREQ(sections()[0]->name, "Texture Blend");
        const auto d = draws();
        // This has to stop the test on a mismatch, because the loop below indexes d by level.
        ASSERT_EQ(d.size(), c.levels) << c.w << "x" << c.h;
        for (u32 i = 0; i < c.levels; ++i) {
            // The viewport is stored as edges (left, top, right, bottom), so a size is a
            // difference of two entries.
            const s32* v = d[i]->renderState->viewport[0];
            EXPECT_EQ(v[2] - v[0], c.viewports[i].first) << i;
            EXPECT_EQ(v[3] - v[1], c.viewports[i].second) << i;
            EXPECT_EQ(d[i]->renderState->colour[0], dest->getTexture()->getRenderTargetView(i)) << i;
            EXPECT_EQ(d[i]->count, 4u);
        }
        EXPECT_EQ(executedDraws(), c.levels);
    }
}

TEST_F(TextureBlendTest, CubeDestinationDrawsEveryFaceOfALevelFirst) {
    uTextureBlend blend;
    rTexture* dest = targetResource(32, 32, 3, true);
    blend.mpDestTex = dest;
    blend.mpSrcTex0 = targetResource(32, 32, 3, true);
    blend.mpSrcTex1 = targetResource(32, 32, 3, true);
    for (cResource* t : {blend.mpDestTex, blend.mpSrcTex0, blend.mpSrcTex1}) t->mRefCount++;
    blend.mBlendMode = 7;  // changes nothing that is recorded
    blend.draw(draw.get());
    EXPECT_FALSE(shaderFailed());
    const auto d = draws();
    ASSERT_EQ(d.size(), 18u);
    for (u32 level = 0; level < 3; ++level) {
        for (u32 f = 0; f < 6; ++f) {
            const nDraw::DrawRecord* r = d[level * 6 + f];
            // Draws run level by level, but the target's views run face by face with three levels
            // each. Level 1 of face 2 is draw 1 * 6 + 2 = 8 and view 2 * 3 + 1 = 7.
            EXPECT_EQ(r->renderState->colour[0], dest->getTexture()->getRenderTargetView(f * 3 + level));
            EXPECT_EQ(r->renderState->viewport[0][2], static_cast<s32>(32u >> level));
        }
    }
    EXPECT_EQ(executedDraws(), 18u);
}

TEST(TextureBlendFaces, CornerDirectionsPointIntoTheirFace) {
    // Every corner of face f lies on the face's axis plane: +x, -x, +y, -y, +z, -z.
    const int axis[6] = {0, 0, 1, 1, 2, 2};
    const f32 sign[6] = {1, -1, 1, -1, 1, -1};
    // Face 3, for example, has axis 1 and sign -1, so the y of its four corners must be exactly
    // -1. The other two components are not compared.
    for (u32 f = 0; f < 6; ++f)
        for (u32 k = 0; k < 4; ++k) EXPECT_EQ(uTextureBlend::faceDirections(f)[k][axis[f]], sign[f]) << f << "," << k;
}

}  // namespace
