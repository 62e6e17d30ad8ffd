// The soft body's collision with gathered world triangles, its winds and
// the skinning pass's second target on the GL back end: the three-particle
// body of the simulation picture tests, its state read back after each
// frame.
#include "SoftSimGlFixture.h"

#include "engine/collision/rCollision.h"
#include "engine/collision/rCollisionWriter.h"
#include "engine/collision/sCollisionSystem.h"

#include "engine/scene/uGrassWind.h"

namespace softcol_gl_test {

using namespace softsimgl;

namespace {

class SoftColGl : public SoftSimGlFixture {
protected:
    // Only the free particle (slot 2) answers the winds.
    void freeParticleTakesWind() {
        rDeformWeightMap::Lod* lod = map->getLod(0);
        fill(lod->mpWindTex, {{0, -1.0f, 0, 0}, {0, -1.0f, 0, 0}, {1.0f, 3.0f, 0, 0}});
    }

    // One world triangle in the body's triangle list (both parities).
    void setTriangle(const Texel (&v)[3]) {
        uSimSoftBody::ColShapeList& list = body->mColShape[uSimSoftBody::LIST_TRIANGLE];
        for (nDraw::Texture*& t : list.mpTex) {
            std::vector<Texel> texels(uSimSoftBody::kShapeTexels, Texel{0, 0, 0, 0});
            for (u32 k = 0; k < 3; ++k) texels[k] = v[k];
            if (t) t->release();
            t = new nDraw::Texture(uSimSoftBody::kShapeTexels, 1, 1, kFloat4, nDraw::Buffer::USAGE_STATIC, 0, nullptr,
                                   texels.data());
        }
        list.mNum = 1;
    }

    // A direction wind of the scene, blowing along x with strength 36 and
    // no waving (frequency, phase and phase speed 0). The unit manager
    // keeps it.
    void windAlongX(f32 sign) {
        auto* wind = new uGrassWindDirection(VxVector4{sign, 0.0f, 0.0f, 0.0f});
        wind->mAmplification = 36.0f;
        wind->mFrequency = 0.0f;
        wind->mPhase = 0.0f;
        wind->mElapsedPhase = 0.0f;
        ASSERT_TRUE(units->addUnit(0, wind, 0));
        frameUpdate();
    }

    void windsOff() {
        body->mGrassWind = body->mDetailedWind = body->mPseudoWind = false;
        body->mApproxScrCollision = false;
        body->mWindScaleDirection = 10.0f;
        body->mWindScalePoint = 80.0f;
        body->mWindGroupMask = 0xFFFFFFFFu;
    }
};

}  // namespace

TEST_F(SoftColGl, FallingParticleStaysOnAWorldTriangle) {
    // A floor triangle at y = -0.5 under the free particle (5, 0, 0), in
    // either winding; one over it (its skinned place lies below, so its
    // front faces down); one beside it.
    const f32 fall = 980.0f / 3600.0f;
    const struct {
        const char* what;
        Texel v[3];
        f32 y;  // the free particle after the first step
    } cases[] = {
        {"floor", {{3, -0.5f, -2, 0}, {7, -0.5f, -2, 0}, {5, -0.5f, 3, 0}}, -0.25f},
        {"floor, other winding", {{3, -0.5f, -2, 0}, {5, -0.5f, 3, 0}, {7, -0.5f, -2, 0}}, -0.25f},
        {"roof", {{3, 0.5f, -2, 0}, {7, 0.5f, -2, 0}, {5, 0.5f, 3, 0}}, -fall},
        {"beside", {{13, -0.5f, -2, 0}, {17, -0.5f, -2, 0}, {15, -0.5f, 3, 0}}, -fall},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        makeBody();
        ASSERT_FALSE(HasFatalFailure());
        // No size: the particle rests the offset against flickering above
        // the surface.
        body->mVtxColSize = 0.0f;
        body->mAvoidZFight = 0.25f;
        setTriangle(c.v);
        step();
        step();
        std::vector<Texel> s = state();
        EXPECT_NEAR(s[2].x, 5.0f, 1e-4f);
        EXPECT_NEAR(s[2].y, c.y, 1e-3f);
        // The held particle and the hanging one (not over the triangle).
        EXPECT_NEAR(s[0].y, 0.0f, 1e-4f);
        EXPECT_NEAR(s[1].y, -10.0f, 1e-3f);
        if (c.y == -0.25f) {
            // It keeps lying on the floor while gravity pulls on.
            for (int i = 0; i < 4; ++i) step();
            s = state();
            EXPECT_NEAR(s[2].y, -0.25f, 1e-3f) << "the particle went through the triangle";
        }
        body.reset();
    }
}

TEST_F(SoftColGl, GatheredFloorHoldsTheFallingParticle) {
    // A floor of the collision system under the free particle, two
    // triangles facing up at y = -0.5: the collision gathering of each
    // frame hands them to the collision pass of the next.
    sCollision::System system;
    rCollisionWriter::Part floor;
    floor.mVertices = {{2, -0.5f, -3, 0}, {8, -0.5f, -3, 0}, {8, -0.5f, 1, 0}, {2, -0.5f, 1, 0}};
    floor.mTriangles = {{{0, 2, 1}, 1}, {{0, 3, 2}, 1}};
    const std::vector<u8> bytes = rCollisionWriter::write({floor}, 2);
    auto* mesh = new rCollision();
    VxMemoryStream in(const_cast<u8*>(bytes.data()), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    ASSERT_TRUE(mesh->load(&in));
    const s32 index = system.registerSbc(mesh, -1, 0, true, 0);
    system.preStep();
    system.update();
    system.postStep();

    makeBody();
    ASSERT_FALSE(HasFatalFailure());
    body->mScrCollision = true;
    body->mColliderCollision = false;
    body->mVtxColSize = 0.0f;
    body->mAvoidZFight = 0.25f;
    step();
    for (int i = 0; i < 5; ++i) {
        body->movePassB();
        EXPECT_EQ(body->mColShape[uSimSoftBody::LIST_TRIANGLE].mNum, 2u);
        step();
        const std::vector<Texel> s = state();
        EXPECT_NEAR(s[2].y, -0.25f, 1e-3f) << "frame " << i;
        EXPECT_NEAR(s[2].x, 5.0f, 1e-4f);
    }
    body.reset();
    system.unregisterSbc(index);
    mesh->release();
}

TEST_F(SoftColGl, WindsBlowFreeParticlesTheirWay) {
    // Every wind kind carries the same strength: 36 x the direction scale
    // of 10, 360 units a second squared along +x, 0.1 in one step of 1/60.
    const struct {
        const char* what;
        bool grass, detailed, pseudo, approx;
        f32 dx;
    } cases[] = {
        {"no wind", false, false, false, false, 0.0f},
        {"grass wind", true, false, false, false, 0.1f},
        {"detailed wind", false, true, false, false, 0.1f},
        {"simplified wind", false, false, true, false, 0.1f},
        {"all, approximate screen collision on", true, true, true, true, 0.0f},
    };
    windAlongX(1.0f);
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        makeBody();
        ASSERT_FALSE(HasFatalFailure());
        freeParticleTakesWind();
        windsOff();
        body->mGrassWind = c.grass;
        body->mDetailedWind = c.detailed;
        body->mPseudoWind = c.pseudo;
        body->mApproxScrCollision = c.approx;
        step();
        step();
        const std::vector<Texel> s = state();
        EXPECT_NEAR(s[2].x, 5.0f + c.dx, 1e-3f);
        EXPECT_NEAR(s[2].z, 0.0f, 1e-4f);
        // The hanging particle does not answer the winds; the held one
        // stays on its place.
        EXPECT_NEAR(s[1].x, 0.0f, 1e-4f);
        EXPECT_NEAR(s[0].x, 0.0f, 1e-4f);
        body.reset();
    }
}

TEST_F(SoftColGl, PointWindsPushAwayFromTheirCentre) {
    // A point wind at the origin reaching 20: at the free particle (5 away)
    // it blows outwards with 1 x the point scale of 80 x (1 - 5/20).
    auto* gust = new uGrassWindPoint();
    gust->mPoint = {0.0f, 0.0f, 0.0f, 1.0f};
    gust->mAttenuation = 20.0f;
    gust->mAmplification = 1.0f;
    gust->mFrequency = 0.0f;
    gust->mPhase = 0.0f;
    ASSERT_TRUE(units->addUnit(0, gust, 0));
    frameUpdate();
    makeBody();
    ASSERT_FALSE(HasFatalFailure());
    freeParticleTakesWind();
    windsOff();
    body->mDetailedWind = true;
    step();
    step();
    const std::vector<Texel> s = state();
    EXPECT_NEAR(s[2].x, 5.0f + 80.0f * 0.75f / 3600.0f, 1e-3f);
}

TEST_F(SoftColGl, SkinningWritesTheOutwardPlace) {
    makeBody();
    ASSERT_FALSE(HasFatalFailure());
    step();
    // The second target: the skinned place's direction from the base
    // frame's origin and its distance; nothing at the origin itself.
    const std::vector<Texel> aux = texels(body->mpLodTargets[0].mpSkinnedAuxTex);
    const Texel want[3] = {{0, 0, 0, 0}, {0, -1.0f, 0, 10.0f}, {1.0f, 0, 0, 5.0f}};
    for (u32 i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(aux[i].x, want[i].x, 1e-5f);
        EXPECT_NEAR(aux[i].y, want[i].y, 1e-5f);
        EXPECT_NEAR(aux[i].z, want[i].z, 1e-5f);
        EXPECT_NEAR(aux[i].w, want[i].w, 1e-4f);
    }
}

TEST_F(SoftColGl, NormalCollisionKeepsParticlesOutOfTheirSkinnedPlace) {
    // A wind toward the origin blows the free particle inwards by 0.1;
    // the normal collision keeps it at its weight's share of its skinned
    // distance (5) from the origin.
    const struct {
        const char* what;
        bool on;
        f32 weight, x;
    } cases[] = {
        {"off", false, 1.0f, 4.9f},
        {"on, weight 1", true, 1.0f, 5.0f},
        {"on, weight 0", true, 0.0f, 4.9f},
    };
    windAlongX(-1.0f);
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        makeBody();
        ASSERT_FALSE(HasFatalFailure());
        freeParticleTakesWind();
        windsOff();
        body->mDetailedWind = true;
        body->mNCollision = c.on;
        body->mNCGlobalWeight = c.weight;
        step();
        step();
        EXPECT_NEAR(state()[2].x, c.x, 1e-3f);
        body.reset();
    }
}

}  // namespace softcol_gl_test
