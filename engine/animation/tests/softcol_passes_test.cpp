// What the soft body's collision and integration passes hand their
// programs (null device, the engine's built shader package): the world
// triangle list and its count, the skinning pass's two targets, and the
// wind switches and point winds of the wind blocks.

#include <gtest/gtest.h>

#include <vector>

#include "engine/animation/tests/SoftBodyPassFixture.h"
#include "engine/animation/uSimSoftBody.h"
#include "engine/math/VxShapeOps.h"
#include "engine/model/uModel.h"
#include "engine/render/device/Texture.h"
#include "testing/ModelDrawFixture.h"

namespace softcol_passes_test {

namespace {

constexpr u32 kTrianglesTexture = 958;
constexpr u32 kSkinnedTexture = 951;
constexpr u32 kSkinnedAuxTexture = 952;
constexpr u32 kWindBlock = 767;
constexpr u32 kPointWindBlock = 768;
constexpr u32 kCollisionBlock = 771;

class SoftColPassTest : public softbodytest::SoftBodyPassFixture {
protected:
    // A frame's section with the skinning pass recorded, as the draw step
    // opens it.
    void beginChain() {
        SoftBodyPassFixture::beginChain();
        body->recordSkinPass(draw.get(), 0, uSimSoftBody::SKIN_STEP);
    }

    uintptr_t bound(u32 slot) const { return draw->getBinding(slot).mValue; }
    // The words of a constant block bound in the context.
    const f32* block(u32 slot) const { return reinterpret_cast<const f32*>(bound(slot) & ~static_cast<uintptr_t>(15)); }
};

}  // namespace

TEST_F(SoftColPassTest, CollisionPassReadsTheTriangleListOfItsParity) {
    uSimSoftBody::ColShapeList& triangles = body->mColShape[uSimSoftBody::LIST_TRIANGLE];
    ASSERT_NE(triangles.mpTex[0], nullptr);
    ASSERT_NE(triangles.mpTex[1], nullptr);
    triangles.mNum = 3;
    body->mColShape[uSimSoftBody::LIST_SPHERE].mNum = 2;
    body->mNCollision = true;
    body->mNCGlobalWeight = 0.5f;
    body->mVtxColSize = 2.0f;
    body->mAvoidZFight = 0.25f;
    for (u32 parity = 0; parity < 2; ++parity) {
        SCOPED_TRACE(parity);
        body->mCollisionParity = parity;
        beginChain();
        body->recordCollisionPass(draw.get(), 0);
        EXPECT_EQ(bound(kTrianglesTexture), reinterpret_cast<uintptr_t>(triangles.mpTex[parity]));
        const uSimSoftBody::LodTargets& t = body->mpLodTargets[0];
        EXPECT_EQ(bound(kSkinnedTexture), reinterpret_cast<uintptr_t>(t.mpSkinnedPosTex));
        EXPECT_EQ(bound(kSkinnedAuxTexture), reinterpret_cast<uintptr_t>(t.mpSkinnedAuxTex));
        const f32* b = block(kCollisionBlock);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b[1], 2.0f);  // spheres
        EXPECT_EQ(b[2], 1.0f / 64.0f);
        EXPECT_EQ(b[3], 3.0f);  // triangles
        EXPECT_EQ(b[16], 1.0f);
        EXPECT_EQ(b[17], 0.5f);
        EXPECT_EQ(b[18], 2.0f);
        EXPECT_EQ(b[19], 0.25f);
    }
}

TEST_F(SoftColPassTest, IntegrationPassSwitchesTheWindsOn) {
    // Words 3, 6 and 7: grass, detailed and simplified wind, all off while
    // the approximate screen collision is on.
    const struct {
        const char* what;
        bool grass, detailed, pseudo, approx;
        f32 w3, w6, w7;
    } cases[] = {
        {"none", false, false, false, false, 0, 0, 0},    {"grass", true, false, false, false, 1, 0, 0},
        {"detailed", false, true, false, false, 0, 1, 0}, {"simplified", false, false, true, false, 0, 0, 1},
        {"all", true, true, true, false, 1, 1, 1},        {"all, approximate screen", true, true, true, true, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        body->mGrassWind = c.grass;
        body->mDetailedWind = c.detailed;
        body->mPseudoWind = c.pseudo;
        body->mApproxScrCollision = c.approx;
        body->mWindDir = {0.0f, 0.0f, 1.0f, 0.0f};
        body->mWindPower = 12.0f;
        body->mPointWind[1] = {1.0f, 2.0f, 3.0f, 4.0f};
        body->mPointWindPower[1] = 80.0f;
        beginChain();
        body->recordIntegratePass(draw.get(), 0);
        const f32* w = block(kWindBlock);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w[2], 1.0f);
        EXPECT_EQ(w[3], c.w3);
        EXPECT_EQ(w[5], 12.0f);
        EXPECT_EQ(w[6], c.w6);
        EXPECT_EQ(w[7], c.w7);
        const f32* p = block(kPointWindBlock);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p[4], 1.0f);
        EXPECT_EQ(p[7], 4.0f);
        EXPECT_EQ(p[36], 80.0f);
        EXPECT_EQ(p[32], 0.0f);
    }
}

}  // namespace softcol_passes_test
