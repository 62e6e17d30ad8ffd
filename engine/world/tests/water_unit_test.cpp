// The water unit: its grid mesh, its fade steps and ripple slots, the
// per-frame move (box, wrapped offsets and phases, camera side, wave
// surfaces), the origin shift, and the work targets its setters create,
// share and release.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/math/VxConstants.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/texture/rTexture.h"
#include "engine/world/uWater.h"
#include "testing/DrawFixture.h"

namespace {

class WaterTest : public drawtest::DrawFixture {
protected:
    uWater* make() { return static_cast<uWater*>(VxDTI::findByName("uWater")->newInstance()); }
};

TEST_F(WaterTest, DefaultGridIsTwelveByTwelveWithOneStrip) {
    uWater* w = make();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getDrawMode(), 1u);
    w->mpEnvMap = reinterpret_cast<cResource*>(1);  // keep startup from loading the cube
    w->startup();
    w->mpEnvMap = nullptr;
    ASSERT_NE(w->mpMeshVertexBuffer, nullptr);
    ASSERT_NE(w->mpMeshIndexBuffer, nullptr);
    EXPECT_EQ(w->mpMeshVertexBuffer->getSize(), 12u * 12u * 16u);
    EXPECT_EQ(w->mpMeshIndexBuffer->getSize(), 286u * 2u);

    const u8* v = static_cast<const u8*>(w->mpMeshVertexBuffer->map(1));
    ASSERT_NE(v, nullptr);
    // Row 1, column 11: x = 11 x 1000/11 - 500, z = 1000/11 - 500.
    f32 pos[3];
    u16 uv[2];
    std::memcpy(pos, v + (12 + 11) * 16, sizeof pos);
    std::memcpy(uv, v + (12 + 11) * 16 + 12, sizeof uv);
    EXPECT_FLOAT_EQ(pos[0], 500.0f);
    EXPECT_EQ(pos[1], 0.0f);
    EXPECT_FLOAT_EQ(pos[2], 1000.0f / 11.0f - 500.0f);
    EXPECT_EQ(uv[0], 32767u);
    EXPECT_EQ(uv[1], 32767u / 11u);
    w->mpMeshVertexBuffer->unmap();

    const u16* idx = static_cast<const u16*>(w->mpMeshIndexBuffer->map(1));
    ASSERT_NE(idx, nullptr);
    // Band 0: pairs (j, 12 + j), then the joining pair (23, 12).
    EXPECT_EQ(idx[0], 0u);
    EXPECT_EQ(idx[1], 12u);
    EXPECT_EQ(idx[22], 11u);
    EXPECT_EQ(idx[23], 23u);
    EXPECT_EQ(idx[24], 23u);
    EXPECT_EQ(idx[25], 12u);
    EXPECT_EQ(idx[26], 12u);  // band 1 starts on row 1
    EXPECT_EQ(idx[285], 132u);
    w->mpMeshIndexBuffer->unmap();

    nDraw::VertexBuffer* before = w->mpMeshVertexBuffer;
    w->setMeshDivX(10);
    EXPECT_EQ(w->mpMeshVertexBuffer, before) << "same value: nothing rebuilt";
    w->setMeshDivX(4);
    ASSERT_NE(w->mpMeshVertexBuffer, nullptr);
    EXPECT_EQ(w->mpMeshVertexBuffer->getSize(), 6u * 12u * 16u);
    EXPECT_EQ(w->mpMeshIndexBuffer->getSize(), 7u * 11u * 2u * 2u);
    // A grid past the 16-bit indices is not built.
    w->setMeshDivZ(70000);
    EXPECT_EQ(w->mpMeshVertexBuffer, nullptr);
    EXPECT_EQ(w->mpMeshIndexBuffer, nullptr);
    delete w;
}

TEST_F(WaterTest, PropertiesFollowTheUnitsAndKeepTheirDefaults) {
    uWater* w = make();
    VxPropertyList list;
    w->registerProperties(&list);
    std::vector<std::string> names;
    for (u32 i = 0; i < list.getCount(); ++i) names.emplace_back(list.getAt(i)->getName());
    const auto at = [&](const char* n) {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == n) return static_cast<s64>(i);
        return s64{-1};
    };
    EXPECT_GE(at("mDynamicReflection"), 0);
    EXPECT_LT(at("mDynamicReflection"), at("mSwing"));
    EXPECT_LT(at("mSwing"), at("mRippleNum"));
    EXPECT_EQ(names.back(), "mpTestAnimation");
    EXPECT_EQ(w->mSwing.mWindMask, 0xFFFFFFFFu);
    u32 bits;
    std::memcpy(&bits, &w->mOceanWaveFactor, 4);
    EXPECT_EQ(bits, 0xBEBBBBBDu);
    EXPECT_TRUE(std::signbit(w->mBelowCausticsDir.x));
    EXPECT_EQ(w->mBoundingBox[0].x, FLT_MAX);
    list.release();
    delete w;
}

TEST(WaterBubbleMask, ThresholdGivesScaleAndBias) {
    struct Case {
        f32 threshold, scale, bias;
    };
    const Case cases[] = {{0.0f, 1.0f, 0.0f}, {0.5f, 2.0f, -1.0f}, {0.9999f, 1.0f, 0.0f}, {2.0f, 1.0f, 0.0f}};
    for (const Case& c : cases) {
        uWater w;
        w.setBubbleMaskThreshold(c.threshold);
        EXPECT_FLOAT_EQ(w.mBubbleMaskThresholdScale, c.scale) << c.threshold;
        EXPECT_FLOAT_EQ(w.mBubbleMaskThresholdBias, c.bias) << c.threshold;
    }
}

TEST(WaterFade, StepsForwardsBackwardsLoopsAndStops) {
    using F = uWater;
    struct Case {
        u16 flags;
        f32 value, step;
        f32 expect;
        bool result;
    };
    // Frame count 10, last frame 9.
    const Case cases[] = {
        {0, 3.0f, 5.0f, 3.0f, true},  // not running
        {F::FADE_RUN, 3.0f, 5.0f, 8.0f, true},  // forwards
        {F::FADE_RUN, 8.0f, 5.0f, 9.99999f, true},  // rests at the last frame
        {F::FADE_RUN | F::FADE_STOP, 8.0f, 5.0f, 9.99999f, false},  // ends
        {F::FADE_RUN | F::FADE_LOOP, 8.0f, 5.0f, 3.0f, true},  // wraps
        {F::FADE_RUN | F::FADE_BACK, 3.0f, 2.0f, 1.0f, true},  // backwards
        {F::FADE_RUN | F::FADE_BACK | F::FADE_LOOP, 1.0f, 2.0f, 9.0f, true},
        {F::FADE_RUN | F::FADE_BACK, 1.0f, 2.0f, 0.0f, true},
        {F::FADE_RUN | F::FADE_BACK | F::FADE_STOP, 1.0f, 2.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        uWater::FadeValue f = {c.flags, 0, 10, 9, c.value, c.step};
        EXPECT_EQ(uWater::stepFadeValue(&f), c.result) << c.flags << " " << c.value;
        EXPECT_FLOAT_EQ(f.value, c.expect) << c.flags << " " << c.value;
    }
}

TEST_F(WaterTest, RippleSlotsAreBuiltStepAndEnd) {
    uWater* w = make();
    w->setRippleNum(3);
    ASSERT_NE(w->mpRipple, nullptr);
    EXPECT_EQ(w->getRippleNum(), 3u);
    const u16 expect[6] = {8, 9, 10, 9, 10, 11};
    EXPECT_EQ(std::memcmp(w->mpRippleIndices + 12, expect, sizeof expect), 0);
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(w->mpRipple[i].animation, nullptr);

    cResource* anim = resources->createEntry(&rTexture::DTI, "water\\ripple", 0, 2);
    ASSERT_NE(anim, nullptr);
    const s32 held = anim->getRefCount();  // the test's own reference
    ASSERT_TRUE(anim->addRef());  // the slot's
    uWater::Ripple& r = w->mpRipple[1];
    r.animation = anim;
    r.fade = {uWater::FADE_RUN | uWater::FADE_STOP, 0, 4, 3, 0.0f, 0.0f};
    r.frameRate = 1.0f;
    r.x = 10.0f;
    r.velocityX = 2.0f;
    r.halfWidth = 1.0f;
    r.halfWidthRate = -3.0f;
    r.strength = 1.0f;
    r.halfDepth = 1.0f;
    w->mDeltaTime = 2.0f;
    w->mAutoFog = false;
    w->move();
    EXPECT_FLOAT_EQ(r.fade.value, 2.0f);
    EXPECT_FLOAT_EQ(r.x, 14.0f);
    EXPECT_EQ(r.halfWidth, 0.0f) << "raised to zero";
    w->shiftOrigin({100.0f, 5.0f, -7.0f, 0.0f}, {});
    EXPECT_FLOAT_EQ(r.x, 114.0f);
    EXPECT_FLOAT_EQ(r.z, -7.0f);
    EXPECT_FLOAT_EQ(w->mpRipple[0].x, 0.0f) << "inactive slots do not move";
    w->move();  // passes the frame count: the slot ends
    EXPECT_EQ(r.animation, nullptr);
    EXPECT_EQ(anim->getRefCount(), held);

    // Switching ripples on empties every slot.
    r.animation = anim;
    ASSERT_TRUE(anim->addRef());
    w->setRippleEnable(true);
    EXPECT_EQ(r.animation, nullptr);
    EXPECT_EQ(anim->getRefCount(), held);

    w->setRippleNum(0);
    EXPECT_EQ(w->getRippleNum(), 0u);
    ASSERT_NE(w->mpRipple, nullptr) << "an array of only its count word";
    delete w;
    anim->release();
}

TEST_F(WaterTest, MoveBuildsTheBoxAndWrapsOffsetsAndPhases) {
    uWater* w = make();
    w->mPos = {10.0f, 20.0f, 30.0f, 0.0f};
    w->mAutoFog = false;
    w->mPlace = 1;
    w->mDeltaTime = 1.0f;
    w->setBubbleOffsetSpeed({-0.3f, 1.25f});
    w->mWaveSpeed = {7.0f, -1.0f, 0.0f, 0.1f};
    w->mDetailSpeed = {2.5f, 0.0f};
    w->move();
    EXPECT_FLOAT_EQ(w->mBoundingBox[0].x, -990.0f);
    EXPECT_FLOAT_EQ(w->mBoundingBox[0].y, 0.0f);
    EXPECT_FLOAT_EQ(w->mBoundingBox[0].z, -970.0f);
    EXPECT_FLOAT_EQ(w->mBoundingBox[1].x, 1010.0f);
    EXPECT_FLOAT_EQ(w->mBoundingBox[1].y, 40.0f);
    EXPECT_FLOAT_EQ(w->mBoundingBox[1].z, 1030.0f);
    EXPECT_EQ(w->mBoundingBox[1].w, 0.0f);
    EXPECT_EQ(w->mPlace, 1u) << "auto fog off";
    for (int i = 0; i < 3; ++i) w->move();
    const uWater::Vec2 o = w->getBubbleOffset();
    EXPECT_NEAR(o.x, -0.2f, 1e-5f) << "keeps the sign: -1.2 wraps to -0.2";
    EXPECT_NEAR(o.y, 0.0f, 1e-5f);
    EXPECT_NEAR(w->mWavePhase.x, std::fmod(28.0, 6.2831854820251465), 1e-4);
    EXPECT_NEAR(w->mWavePhase.y, -4.0f, 1e-5f);
    EXPECT_NEAR(w->mDetailOffset.x, 0.0f, 1e-5f);

    // A turn of 90 degrees about Y swaps the extents on X and Z; the half
    // extents already hold the scale and the rows scale them again.
    w->mScale = {2.0f, 1.0f, 1.0f, 0.0f};
    w->mAngle = {0.0f, kVxHalfPi, 0.0f, 0.0f};
    w->move();
    EXPECT_NEAR(w->mBoundingBox[1].x - w->mBoundingBox[0].x, 2000.0f, 0.1f);
    EXPECT_NEAR(w->mBoundingBox[1].z - w->mBoundingBox[0].z, 8000.0f, 0.1f);
    delete w;
}

TEST_F(WaterTest, ShiftOriginAdvancesPhasesWithoutWrapping) {
    uWater* w = make();
    w->shiftOrigin({100.0f, 0.0f, 0.0f, 0.0f}, {});
    EXPECT_FLOAT_EQ(w->mPos.x, 100.0f);
    EXPECT_NEAR(w->mWavePhase.x, 0.6283185f, 1e-5f);
    EXPECT_NEAR(w->mWavePhase.y, 628.31853f, 1e-2f);
    delete w;
}

TEST_F(WaterTest, ReflectionAndRefractionTargetsFollowTheirSwitches) {
    render->mScreenSize = {1280, 720};
    uWater* a = make();
    a->setDynamicReflection(true);
    ASSERT_NE(a->mpReflectionMap, nullptr);
    EXPECT_EQ(a->mpReflectionMap->getWidth(), 640u);
    EXPECT_EQ(a->mpReflectionMap->getHeight(), 360u);
    for (nDraw::Texture* t : {a->mpDepthStencil, a->mpWaterDepth, a->mpFilterTempMap}) {
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getWidth(), 640u);
    }
    EXPECT_EQ(a->mpDepthStencil->getFormat(), 15u);

    uWater* b = make();
    b->setDynamicRefraction(true);
    ASSERT_NE(b->mpDepthStencil, nullptr);
    EXPECT_EQ(b->mpDepthStencil->getHandle(), a->mpDepthStencil->getHandle()) << "one shared device texture";

    a->setDynamicRefraction(true);
    a->setDynamicReflection(false);
    EXPECT_EQ(a->mpReflectionMap, nullptr);
    EXPECT_NE(a->mpDepthStencil, nullptr) << "refraction still needs them";
    a->setDynamicRefraction(false);
    EXPECT_EQ(a->mpDepthStencil, nullptr);
    EXPECT_EQ(a->mpWaterDepth, nullptr);
    EXPECT_EQ(a->mpFilterTempMap, nullptr);

    struct Case {
        u32 resolution, width;
    };
    for (const Case c : {Case{0, 320}, Case{2, 1280}, Case{7, 1280}, Case{1, 640}}) {
        b->setResolution(c.resolution);
        ASSERT_NE(b->mpRefractionMap, nullptr);
        EXPECT_EQ(b->mpRefractionMap->getWidth(), c.width) << c.resolution;
        ASSERT_NE(b->mpFilterTempMap, nullptr);
        EXPECT_EQ(b->mpFilterTempMap->getWidth(), c.width) << c.resolution;
    }
    delete a;
    delete b;
}

TEST_F(WaterTest, RippleShadowAndWaveSurfaceTargets) {
    render->mScreenSize = {1920, 1080};
    uWater* w = make();
    w->setRippleMapSize(256);
    EXPECT_EQ(w->mpRippleMap, nullptr) << "ripples off: only stored";
    w->setRippleEnable(true);
    ASSERT_NE(w->mpRippleMap, nullptr);
    EXPECT_EQ(w->mpRippleMap->getWidth(), 256u);
    EXPECT_EQ(w->mpRippleMap->getLevelCount(), 1u);
    ASSERT_NE(w->mpRippleHeightMap, nullptr);
    EXPECT_EQ(w->mpRippleHeightMap->getFormat(), 14u);
    EXPECT_EQ(w->mpRippleHeightTempMap, nullptr);
    w->setRippleProjectionMode(0);
    ASSERT_NE(w->mpRippleMap, nullptr);
    EXPECT_EQ(w->mpRippleMap->getLevelCount(), 9u) << "the full chain to 1 x 1";
    EXPECT_NE(w->mpRippleHeightTempMap, nullptr);
    w->setRippleEnable(false);
    EXPECT_EQ(w->mpRippleMap, nullptr);
    EXPECT_EQ(w->mpRippleHeightMap, nullptr);
    EXPECT_EQ(w->mpRippleHeightTempMap, nullptr);

    w->mResolution = 0;
    w->setShadowReceiveEnable(true);
    ASSERT_NE(w->mpShadowMap, nullptr);
    EXPECT_EQ(w->mpShadowMap->getWidth(), 960u);
    EXPECT_EQ(w->mpShadowMap->getHeight(), 540u);
    ASSERT_NE(w->mpTempCascadeShadowMap, nullptr);
    EXPECT_EQ(w->mpTempCascadeShadowMap->getHeight(), 768u);
    EXPECT_NE(w->mpTempShadowCopy, nullptr);
    w->setShadowReceiveEnable(false);
    EXPECT_EQ(w->mpShadowMap, nullptr);
    EXPECT_EQ(w->mpShadowDepth, nullptr);
    EXPECT_EQ(w->mpTempShadowCopy, nullptr);

    w->mAutoFog = false;
    w->mBubbleMapEnable = true;
    w->mWaveSurfaceReady = 1;
    w->move();
    ASSERT_NE(w->mpWaveSurface[0], nullptr);
    EXPECT_EQ(w->mpWaveSurface[1]->getWidth(), 128u);
    EXPECT_EQ(w->mpWaveSurface[0]->getFormat(), 1u);
    EXPECT_EQ(w->mWaveSurfaceReady, 0u);
    w->mBubbleMapEnable = false;
    w->move();
    EXPECT_EQ(w->mpWaveSurface[0], nullptr);
    EXPECT_EQ(w->mpWaveSurface[1], nullptr);
    delete w;
}

}  // namespace
