// The god-rays filter on the null device: the block's defaults and flag
// word, the work textures of each mode and quality, the rebuild rules, the
// light's weight and the passes of each mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/postfx/tests/FilterFixture.h"
#include "engine/postfx/uGodRaysFilter.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/ScreenPass.h"

namespace filter_god_rays_test {

namespace {

constexpr u32 kSceneFlags = nDraw::Scene::FLAG_READABLE_DEPTH | nDraw::Scene::FLAG_BLOOM;

class GodRaysTest : public filtertest::FilterFixture {
protected:
    void SetUp() override {
        FilterFixture::SetUp();
        draw->mDrawModeMask = 1;
    }
    static u32 setOf(const nDraw::CommandTag* t) { return t->key >> 27; }
    static const nDraw::Texture* targetOf(const nDraw::CommandTag* t) {
        const nDraw::RenderTargetView* v = static_cast<const nDraw::DrawRecord*>(t->record)->renderState->colour[0];
        return v ? v->getTexture() : nullptr;
    }
};

struct Size {
    u32 w, h;
};
Size sizeOf(const nDraw::Texture* t) { return t ? Size{t->getWidth(), t->getHeight()} : Size{0, 0}; }

}  // namespace

TEST_F(GodRaysTest, DefaultsAndWorkTextures) {
    render->mScreenSize = {1280, 720};
    render->mSRGBEnable = false;
    uGodRaysFilter rays;
    EXPECT_EQ(rays.mPriority, 1024u);
    EXPECT_TRUE(rays.mRebuild);
    EXPECT_EQ(rays.mParam.mFlags, 0x12u | 3u << 8 | uGodRaysFilter::FLAG_CUTOFF);
    EXPECT_EQ(rays.mParam.mDirection.y, 1.0f);
    EXPECT_EQ(rays.mParam.mDirectionLength, 10000.0f);
    rays.movePassB();
    EXPECT_FALSE(rays.mRebuild);
    // Mode 2, quality 1: three named quarter-size textures, a private final
    // one of twice that, with the view bits since shadows are off.
    const uGodRaysFilter::Param& p = rays.mParam;
    EXPECT_EQ(sizeOf(p.mpBlur[0]).w, 320u);
    EXPECT_EQ(sizeOf(p.mpBlur[1]).h, 180u);
    EXPECT_EQ(sizeOf(p.mpTempTexture).w, 320u);
    EXPECT_TRUE(p.mpBlur[0]->isPooled() && p.mpTempTexture->isPooled());
    EXPECT_FALSE(p.mpFinal->isPooled());
    EXPECT_EQ(sizeOf(p.mpFinal).w, 640u);
    EXPECT_EQ(sizeOf(p.mpFinal).h, 360u);
    EXPECT_EQ(p.mpFinal->getMiscFlags() & 0x408002u, 0x408002u);
    EXPECT_EQ(p.mpBlur[2], nullptr);
    EXPECT_EQ(p.mpOcclusionFactor, nullptr);

    struct Case {
        u32 mode, quality;
        Size temp, blur0, blur4, final;
    };
    for (const Case& c : {Case{0, 0, {1024, 1024}, {1024, 512}, {1024, 32}, {640, 360}},
                          Case{0, 2, {512, 256}, {512, 128}, {512, 8}, {640, 360}},
                          Case{1, 0, {640, 360}, {640, 360}, {0, 0}, {1280, 720}},
                          Case{2, 2, {160, 90}, {160, 90}, {0, 0}, {320, 180}}}) {
        rays.setMode(c.mode);
        rays.setQuality(c.quality);
        rays.movePassB();
        EXPECT_EQ(sizeOf(p.mpTempTexture).w, c.temp.w) << c.mode << c.quality;
        EXPECT_EQ(sizeOf(p.mpTempTexture).h, c.temp.h) << c.mode << c.quality;
        EXPECT_EQ(sizeOf(p.mpBlur[0]).h, c.blur0.h) << c.mode << c.quality;
        EXPECT_EQ(sizeOf(p.mpBlur[4]).h, c.blur4.h) << c.mode << c.quality;
        EXPECT_EQ(sizeOf(p.mpFinal).w, c.final.w) << c.mode << c.quality;
    }
    // Mode 1 accumulates in a float target unless shadows are on.
    rays.setMode(1);
    rays.movePassB();
    EXPECT_EQ(p.mpBlur[0]->getFormat(), 2u);
    rays.setUseShadow(true);
    rays.movePassB();
    EXPECT_EQ(p.mpBlur[0]->getFormat(), 7u);
    // Out-of-range modes and qualities are refused.
    rays.setMode(3);
    rays.setQuality(7);
    EXPECT_EQ(rays.getMode(), 1u);
    EXPECT_EQ(rays.getQuality(), 2u);
    EXPECT_FALSE(rays.mRebuild);
}

TEST_F(GodRaysTest, RebuildRules) {
    uGodRaysFilter rays;
    rays.movePassB();
    rays.setMode(2);  // unchanged
    rays.setCutoff(false);
    rays.setIterativeNum(0x105);
    EXPECT_EQ(rays.getIterativeNum(), 5u);
    EXPECT_FALSE(rays.mRebuild);
    rays.setUseOcclusionBlurWidth(true);
    EXPECT_TRUE(rays.mRebuild);
    rays.movePassB();
    ASSERT_NE(rays.mParam.mpOcclusionFactor, nullptr);
    EXPECT_EQ(sizeOf(rays.mParam.mpOcclusionFactor).w, 1u);
    // Either occlusion switch on already: the other does not rebuild.
    rays.setUseOcclusionAlpha(true);
    EXPECT_FALSE(rays.mRebuild);
    rays.setUseOcclusionAlpha(false);
    rays.setUseOcclusionBlurWidth(false);
    EXPECT_TRUE(rays.mRebuild);
    rays.movePassB();
    EXPECT_EQ(rays.mParam.mpOcclusionFactor, nullptr);

    // assign keeps the holder's textures.
    uGodRaysFilter::Param other{};
    other.reset();
    other.mDecay = 0.5f;
    nDraw::Texture* final = rays.mParam.mpFinal;
    rays.mParam.assign(other);
    EXPECT_EQ(rays.mParam.mDecay, 0.5f);
    EXPECT_EQ(rays.mParam.mpFinal, final);
}

TEST_F(GodRaysTest, PointLightWeight) {
    sceneView(64, 32, kSceneFlags);
    uGodRaysFilter::Param p{};
    p.reset();
    p.mFlags |= uGodRaysFilter::FLAG_USE_POINT;
    struct Case {
        f32 distance, weight;
    };
    for (const Case c : {Case{5000.0f, 1.0f}, Case{15000.0f, 0.5f}, Case{25000.0f, 0.0f}}) {
        p.mPoint = {0.0f, 0.0f, -c.distance, 0.0f};
        f32 w = 1.0f;
        const VxVector4 at = uGodRaysFilter::lightPosition(draw.get(), p, &w);
        EXPECT_FLOAT_EQ(w, c.weight) << c.distance;
        EXPECT_EQ(at.z, -c.distance);
    }
    // A directional light lies at the eye minus the direction's length.
    p.mFlags &= ~uGodRaysFilter::FLAG_USE_POINT;
    f32 w = 1.0f;
    const VxVector4 at = uGodRaysFilter::lightPosition(draw.get(), p, &w);
    EXPECT_EQ(at.y, -10000.0f);
    EXPECT_EQ(w, 1.0f);
}

TEST_F(GodRaysTest, PassesOfEachMode) {
    render->mScreenSize = {256, 128};
    struct Case {
        u32 mode, iterations;
        f32 gamma;
        u32 rayDraws;  // before the composite
        u32 compositeKey;
    };
    // Mode 2: first pass, N passes, copy to final; mode 1 the same;
    // mode 0: copy, map transform, five levels down, four up, inverse.
    u32 total = 0;
    for (const Case& c :
         {Case{2, 3, 1.0f, 5, 0xC4C65864u}, Case{1, 3, 1.5f, 5, 0xED5BF865u}, Case{0, 3, 1.0f, 12, 0xC4C65864u}}) {
        sceneView(256, 128, kSceneFlags);
        uGodRaysFilter rays;
        rays.setMode(c.mode);
        rays.setIterativeNum(c.iterations);
        rays.mParam.mGamma = c.gamma;
        const u32 start = draw->getTagNum();
        rays.draw(draw.get());
        EXPECT_EQ(draw->getTagNum(), start) << "nothing before the textures are made";
        rays.movePassB();
        rays.draw(draw.get());
        const auto d = drawTags(start);
        ASSERT_EQ(d.size(), c.rayDraws + 1) << c.mode;
        for (u32 i = 0; i < c.rayDraws; ++i) EXPECT_EQ(setOf(d[i]), 20u) << c.mode << " " << i;
        EXPECT_EQ(setOf(d.back()), 22u);
        EXPECT_EQ(d.back()->key & 0x7FFFFFF, rays.getSortValue());
        EXPECT_EQ(targetOf(d[d.size() - 2]), rays.mParam.mpFinal);
        EXPECT_EQ(draw->getBinding(uGodRaysFilter::OBJ_PASS_VARIANT).mKey, c.compositeKey);
        const f32* b = block(uGodRaysFilter::OBJ_PARAM);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b[10], c.mode == 2 ? 8.0f : 48.0f);
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u) << c.mode;
        total += static_cast<u32>(d.size());
        draw->setScene(nullptr);
    }
    EXPECT_EQ(executedDraws(), total);
}

// The first work pass maps the visible region onto the whole work
// texture: the viewport over the size of the target the passes select (the
// work set, the screen here), whatever smaller target the caller had bound.
TEST_F(GodRaysTest, FirstPassReadsTheWholeScreen) {
    render->mScreenSize = {256, 128};
    for (u32 mode : {2u, 1u, 0u}) {
        SCOPED_TRACE(mode);
        sceneView(256, 128, kSceneFlags);
        nDraw::Scene* scene = draw->getScene();
        draw->setRenderTarget(scene->mpHDRTarget->getRenderTargetView(0), nullptr, 0);
        const s32 whole[4] = {0, 0, 256, 128};
        draw->setViewport(whole);
        uGodRaysFilter rays;
        rays.setMode(mode);
        rays.movePassB();
        const u32 start = draw->getTagNum();
        rays.draw(draw.get());
        const auto d = drawTags(start);
        ASSERT_FALSE(d.empty());
        const auto* r = static_cast<const nDraw::DrawRecord*>(d[0]->record);
        ASSERT_NE(r->vertices, nullptr);
        ASSERT_EQ(r->count, 4u);
        f32 q[16];
        std::memcpy(q, render->getMappedVertices() + r->vertices->offsets[0] + r->start * nScreenPass::kQuadStride,
                    sizeof q);
        // Strip order: top left, bottom left, top right, bottom right; each
        // vertex x, y, u, v.
        EXPECT_EQ(q[2], 0.0f);
        EXPECT_EQ(q[3], 0.0f);
        EXPECT_EQ(q[14], 1.0f);
        EXPECT_EQ(q[15], 1.0f);
        draw->setScene(nullptr);
    }
}

TEST_F(GodRaysTest, TapBlocks) {
    render->mScreenSize = {256, 128};
    sceneView(256, 128, kSceneFlags);
    uGodRaysFilter rays;
    rays.mParam.mScale = 2.0f;
    rays.mParam.mDecay = 0.5f;
    rays.movePassB();
    rays.draw(draw.get());
    // The last ping-pong pass steps by the full scale.
    const f32* b = block(uGodRaysFilter::OBJ_TAPS);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b[2], 2.0f);
    EXPECT_EQ(b[1], 0.125f);
    EXPECT_EQ(b[3], 0.0625f);
    draw->setScene(nullptr);

    sceneView(256, 128, kSceneFlags);
    rays.setMode(1);
    rays.setIterativeNum(2);
    rays.movePassB();
    rays.draw(draw.get());
    // The second accumulation pass continues the series at tap 16.
    b = block(uGodRaysFilter::OBJ_TAPS);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b[0], 32.0f);
    EXPECT_FLOAT_EQ(b[1], std::pow(0.5f, 16.0f) / 32.0f);
    draw->setScene(nullptr);
}

TEST_F(GodRaysTest, NothingWithoutSceneOrDrawMode) {
    sceneView(64, 32, nDraw::Scene::FLAG_READABLE_DEPTH);  // no half-size colour
    uGodRaysFilter rays;
    rays.movePassB();
    const u32 start = draw->getTagNum();
    rays.draw(draw.get());
    sceneView(64, 32, kSceneFlags);
    draw->mDrawModeMask = 2;
    rays.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), start);
    draw->setScene(nullptr);
}

TEST_F(GodRaysTest, OcclusionFactorAndLDRSource) {
    render->mScreenSize = {256, 128};
    sceneView(256, 128, kSceneFlags);
    uGodRaysFilter rays;
    rays.setUsePoint(true);
    rays.mParam.mPoint = {0.0f, 0.0f, -50.0f, 0.0f};
    rays.setUseOcclusionAlpha(true);
    rays.setUseOcclusionBlurWidth(true);
    rays.setUseLDR(true);
    rays.movePassB();
    const u32 start = draw->getTagNum();
    rays.draw(draw.get());
    const auto d = drawTags(start);
    // The 1 x 1 test first, at the work set; the rays and the composite
    // all in the filter's place with the LDR source.
    ASSERT_EQ(d.size(), 1u + 5 + 1);
    EXPECT_EQ(setOf(d[0]), 20u);
    EXPECT_EQ(d[0]->key & 0x7FFFFFF, 2u);
    EXPECT_EQ(targetOf(d[0]), rays.mParam.mpOcclusionFactor);
    for (u32 i = 1; i < d.size(); ++i) EXPECT_EQ(setOf(d[i]), 22u) << i;
    const f32* sphere = block(uGodRaysFilter::OBJ_SPHERE);
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere[2], -50.0f);
    EXPECT_EQ(sphere[3], 0.5f);
    EXPECT_EQ(draw->getBinding(uGodRaysFilter::OBJ_OCCLUSION_INPUT).mKey, 0x0A7727C2u);
    EXPECT_EQ(draw->getBinding(uGodRaysFilter::OBJ_CUTOFF).mKey, 0x4253385Bu);
    // The light straight ahead: the view-direction factor is 1 and the
    // light projects to the screen centre.
    const f32* b = block(uGodRaysFilter::OBJ_PARAM);
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b[0], 0.5f);
    EXPECT_FLOAT_EQ(b[1], 0.5f);
    EXPECT_FLOAT_EQ(b[12], 1.0f);
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
    EXPECT_EQ(executedDraws(), d.size());
    draw->setScene(nullptr);
}

}  // namespace filter_god_rays_test
