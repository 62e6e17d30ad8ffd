// The soft-body simulation on the GL back end: the body of three particles
// run through the unit's frame step, its state texture read back after
// each frame: the free particle falls under gravity, the hanging one falls
// and is pulled back to its length.
#include "SoftSimGlFixture.h"

namespace softsim_gl_test {

using namespace softsimgl;

namespace {

class SoftSimGl : public SoftSimGlFixture {};

}  // namespace

TEST_F(SoftSimGl, ParticlesFallAndSpringBack) {
    makeBody();
    ASSERT_FALSE(HasFatalFailure());

    // The first frame starts the run: the skinned places and freedoms.
    step();
    std::vector<Texel> s = state();
    EXPECT_NEAR(s[0].y, 0.0f, 1e-4f);
    EXPECT_NEAR(s[1].y, -10.0f, 1e-4f);
    EXPECT_NEAR(s[2].x, 5.0f, 1e-4f);
    EXPECT_NEAR(s[2].y, 0.0f, 1e-4f);
    EXPECT_EQ(s[0].w, 0.0f);
    EXPECT_EQ(s[1].w, 1.0f);

    // One step of 1/60 s: gravity moves the free ones 980/3600 down; the
    // hanging one is pulled back to 10 below the held one.
    const f32 fall = 980.0f / 3600.0f;
    step();
    s = state();
    EXPECT_NEAR(s[0].y, 0.0f, 1e-4f) << "the held particle moved";
    EXPECT_NEAR(s[2].y, -fall, 1e-3f);
    EXPECT_NEAR(s[2].x, 5.0f, 1e-4f);
    EXPECT_NEAR(s[1].y, -10.0f, 1e-3f) << "the hanging particle did not spring back";
    EXPECT_NEAR(s[1].x, 0.0f, 1e-4f);
    // The read-back image: each particle's speed in the step (units a
    // second) and its sound number.
    ASSERT_NE(body->mpReadbackTex[body->mReadbackParity & 1], nullptr);
    const std::vector<Texel> speeds = texels(body->mpReadbackTex[body->mReadbackParity & 1]);
    EXPECT_NEAR(speeds[0].x, 0.0f, 1e-3f);
    EXPECT_NEAR(speeds[2].x, fall * 60.0f, 1e-2f);
    EXPECT_EQ(speeds[2].y, 3.0f);
    EXPECT_EQ(speeds[0].y, -1.0f);

    // The next step keeps the free particle's velocity (0.95 of it) and
    // adds gravity again; the hanging one stays on its length.
    step();
    s = state();
    EXPECT_NEAR(s[2].y, -fall - (fall * 0.95f + fall), 2e-3f);
    EXPECT_NEAR(s[1].y, -10.0f, 1e-3f);
    EXPECT_NEAR(s[0].y, 0.0f, 1e-4f);
}

TEST_F(SoftSimGl, FallingParticleLandsOnAGatheredSphere) {
    makeBody();
    ASSERT_FALSE(HasFatalFailure());
    // A sphere of radius 1 just under the free particle, its top at 0.5:
    // the first fall (0.27) takes the particle into it, and the collision
    // pass puts it back on the surface above the centre.
    body->mVtxColSize = 0.0f;
    uSimSoftBody::ColShapeList& spheres = body->mColShape[uSimSoftBody::LIST_SPHERE];
    for (nDraw::Texture*& t : spheres.mpTex) {
        std::vector<Texel> texels(uSimSoftBody::kShapeTexels, Texel{0, 0, 0, 0});
        texels[0] = {5.0f, -0.5f, 0.0f, 1.0f};
        if (t) t->release();
        t = new nDraw::Texture(uSimSoftBody::kShapeTexels, 1, 1, kFloat4, nDraw::Buffer::USAGE_STATIC, 0, nullptr,
                               texels.data());
    }
    spheres.mNum = 1;
    step();
    step();
    const std::vector<Texel> s = state();
    EXPECT_NEAR(s[2].x, 5.0f, 1e-4f);
    EXPECT_NEAR(s[2].y, 0.5f, 1e-3f) << "the particle is not on the sphere's surface";
    // The held and hanging particles are outside the sphere and unchanged.
    EXPECT_NEAR(s[0].y, 0.0f, 1e-4f);
    EXPECT_NEAR(s[1].y, -10.0f, 1e-3f);
}

}  // namespace softsim_gl_test
