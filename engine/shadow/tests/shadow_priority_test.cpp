// The per-light, per-view priority state: priority, attenuation, the fade
// machine, the occlusion settling and the screen-coverage estimate.

#include "ShadowFixture.h"

namespace shadow_priority_test {

using namespace shadowtest;

namespace {

class PriorityState : public ShadowSystem {
protected:
    void SetUp() override {
        ShadowSystem::SetUp();
        testView(0, &info);
    }
    sShadow::ViewInfo info;
};

}  // namespace

TEST_F(PriorityState, AttenuationAndPriorityByDistance) {
    system->mQueryEnable = false;
    struct Case {
        f32 surface;  // distance of the sphere's surface from the eye
        f32 attenuation;
        bool visible;
    };
    const Case cases[] = {
        {100.0f, 1.0f, true},  {3000.0f, 1.0f, true},  {3500.0f, 0.5f, true},
        {4000.0f, 0.0f, true}, {4100.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        TestShadow shadow(c.surface + 10.0f);
        cShadowPriorityState s;
        s.update(system.get(), info, &shadow, 0);
        EXPECT_NEAR(s.mAttenuationDistance, c.attenuation, 1e-5f) << c.surface;
        EXPECT_EQ(s.mVisibleHistory & 1u, c.visible ? 1u : 0u) << c.surface;
        EXPECT_EQ(s.mPriority > 0.0f, c.visible) << c.surface;
    }
}

TEST_F(PriorityState, BlendWeightSelectsTheTerms) {
    system->mQueryEnable = false;
    TestShadow shadow(1010.0f);
    cShadowPriorityState s;
    // Closeness alone: 1 - d / (visible + r).
    system->mBlendWeightPriority = 1.0f;
    s.update(system.get(), info, &shadow, 0);
    EXPECT_NEAR(s.mPriority, 1.0f - 1010.0f / 4010.0f, 1e-5f);
    // Coverage alone: a 20 x 20 box 1000 away on a 90-degree view covers
    // (20 / 2000)^2 of the screen (its near face, at 1000).
    system->mBlendWeightPriority = 0.0f;
    s.update(system.get(), info, &shadow, 0);
    EXPECT_NEAR(s.mPriority, 0.0001f, 2e-6f);
    // The bias adds; a negative sum gives 0.
    shadow.mPriorityBias = -1.0f;
    s.update(system.get(), info, &shadow, 0);
    EXPECT_EQ(s.mPriority, 0.0f);
}

TEST_F(PriorityState, ShadowsThatDoNotCountResetTheState) {
    TestShadow outside(-500.0f);  // behind the camera
    cShadowPriorityState s;
    s.update(system.get(), info, &outside, 0);
    EXPECT_EQ(s.mVisibleHistory, 0u);
    EXPECT_EQ(s.mPriority, 0.0f);
    TestShadow hidden(100.0f);
    hidden.setDrawView(0x2);  // not drawn in view 0
    s.mVisibleHistory = 5;
    s.update(system.get(), info, &hidden, 0);
    EXPECT_EQ(s.mVisibleHistory, 0u);
    EXPECT_EQ(s.mOcclusionVisibleHistory, 0xFFFFFFFFu);
    EXPECT_EQ(s.mAttenuationDistance, 0.0f);
    TestShadow managed1(100.0f, 10.0f, uShadow::KIND_SPOT, 1);
    s.update(system.get(), info, &managed1, 0);
    EXPECT_EQ(s.mPriority, 0.0f);
    EXPECT_EQ(s.mAttenuationDistance, 1.0f);
}

TEST_F(PriorityState, OcclusionHistoryIsPredictedWithoutResults) {
    system->mQueryEnable = true;
    TestShadow shadow(100.0f);
    cShadowPriorityState s;
    // Out of view last frame: the predicted bit is 0.
    s.update(system.get(), info, &shadow, 0);
    EXPECT_EQ(s.mOcclusionVisibleHistory & 1u, 0u);
    EXPECT_EQ(s.mFrameLastOcclusion, 1u);
    // Five predicted occluded frames in a row: no priority.
    s.mOcclusionVisibleHistory = 0;
    s.mVisibleHistory = 1;
    s.update(system.get(), info, &shadow, 0);
    EXPECT_EQ(s.mPriority, 0.0f);
    EXPECT_EQ(s.mAttenuationDistance, 0.0f);
    // With the near bit set, the light is taken as visible.
    s.mIntersectNearPlaneHistory = 1;
    s.update(system.get(), info, &shadow, 0);
    EXPECT_EQ(s.mOcclusionVisibleHistory & 1u, 1u);
}

TEST_F(PriorityState, FadeMachine) {
    TestShadow shadow(100.0f);
    system->mQueryEnable = true;  // never settled with tolerance 0
    cShadowPriorityState s;
    s.mVisibleHistory = 3;
    s.mOcclusionVisibleHistory = 1;

    // Kept while off: fades in over ten frames.
    u32 frames = 0;
    do {
        s.mKept = true;
        s.step(system.get(), &shadow);
        ++frames;
    } while (s.mState == cShadowPriorityState::STATE_FADE_IN && frames < 20);
    EXPECT_EQ(s.mState, cShadowPriorityState::STATE_ON);
    EXPECT_GE(frames, 10u);
    EXPECT_LE(frames, 11u);
    EXPECT_FALSE(s.mKept);

    // Evicted while on: fades out; kept again while fading out: back up.
    s.mEvict = true;
    s.step(system.get(), &shadow);
    EXPECT_EQ(s.mState, cShadowPriorityState::STATE_FADE_OUT);
    EXPECT_NEAR(s.mAttenuationFade, 0.9f, 1e-6f);
    s.mKept = true;
    s.step(system.get(), &shadow);
    EXPECT_EQ(s.mState, cShadowPriorityState::STATE_ON);
    // Invisible: off at once, from any state.
    s.mVisibleHistory = 2;
    s.step(system.get(), &shadow);
    EXPECT_EQ(s.mState, cShadowPriorityState::STATE_OFF);
    EXPECT_EQ(s.mAttenuationFade, 0.0f);
    // Not kept while off: stays off. A null shadow only clears the flags.
    s.mEvict = true;
    s.step(system.get(), &shadow);
    EXPECT_EQ(s.mState, cShadowPriorityState::STATE_OFF);
    s.mKept = true;
    s.step(system.get(), nullptr);
    EXPECT_EQ(s.mState, cShadowPriorityState::STATE_OFF);
    EXPECT_FALSE(s.mKept);
    // The time step scales the fade.
    shadow.mDeltaTime = 5.0f;
    s.mVisibleHistory = 1;
    s.mKept = true;
    s.step(system.get(), &shadow);
    EXPECT_NEAR(s.mAttenuationFade, 0.5f, 1e-6f);
}

TEST_F(PriorityState, OcclusionSettling) {
    cShadowPriorityState s;
    system->mQueryEnable = false;
    s.mVisibleHistory = 0b01;  // entered this frame
    EXPECT_TRUE(s.isOcclusionSettled(system.get()));
    s.mVisibleHistory = 0b11;
    EXPECT_FALSE(s.isOcclusionSettled(system.get()));

    system->mQueryEnable = true;
    struct Case {
        u32 tolerance, visible, occlusion;
        bool settled;
    };
    const Case cases[] = {
        {0, 0xFF, 0b01, false},  // no tolerance
        {1, 0xFF, 0b01, true},  // changed one frame ago
        {1, 0xFF, 0b011, false},  // changed two frames ago
        {2, 0xFF, 0b011, true},  {2, 0b001, 0b011, false},  // not in view throughout
        {3, 0xFF, 0xFF, false},  // no change
    };
    for (const Case& c : cases) {
        system->mQueryFrameLatencyTolerance = c.tolerance;
        s.mVisibleHistory = c.visible;
        s.mOcclusionVisibleHistory = c.occlusion;
        EXPECT_EQ(s.isOcclusionSettled(system.get()), c.settled) << c.tolerance << " " << c.occlusion;
    }
}

TEST_F(PriorityState, ViewInformation) {
    const VxMatrix world = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}};
    VxMatrix view;
    vxInverseOrIdentity(world, &view);
    VxFrustum f;
    f.frustumFromFovFar(kVxHalfPi, 1.0f, 1.0f, 10000.0f);
    const s32 region[4] = {0, 0, 100, 100};
    sShadow::ViewInfo v;
    v.setupFrom(0, region, view, matrixPerspective(2.0f, 10000.0f, kVxHalfPi, 1.0f), f.mPlanes);
    EXPECT_NEAR(v.mEye.x, 10.0f, 1e-4f);
    EXPECT_NEAR(v.mEye.y, 20.0f, 1e-4f);
    EXPECT_NEAR(v.mEye.z, 30.0f, 1e-4f);
    EXPECT_NEAR(v.mNearDepth, -2.0f, 1e-4f);
    // The near box: half width and height of the near plane, its distance.
    EXPECT_NEAR(v.mNearBox.extent.x, 2.0f, 1e-4f);
    EXPECT_NEAR(v.mNearBox.extent.y, 2.0f, 1e-4f);
    EXPECT_NEAR(v.mNearBox.extent.z, 2.0f, 1e-4f);
    EXPECT_NEAR(v.mNearBox.coord.m[3][2], 30.0f, 1e-4f);
    sShadow::ViewInfo none;
    none.setup(12);
    EXPECT_FALSE(none.mValid);
}

TEST_F(PriorityState, ScreenCoverage) {
    struct Case {
        VxAABB box;
        f32 coverage;
    };
    const Case cases[] = {
        // Wholly behind the near plane.
        {{{-5, -5, 1, 0}, {5, 5, 10, 0}}, 0.0f},
        // Around the camera: clipped at the near depth, the whole screen.
        {{{-50, -50, -50, 0}, {50, 50, 50, 0}}, 1.0f},
        // A flat box 10 wide from z = -9 to -11: its near face spans 5/9.
        {{{-5, -5, -11, 0}, {5, 5, -9, 0}}, (5.0f / 9.0f) * (5.0f / 9.0f)},
        // Off to the right half: x from 0 to 100 at z = -10 covers the right half.
        {{{0, -100, -10, 0}, {100, 100, -10, 0}}, 0.5f},
    };
    for (const Case& c : cases) EXPECT_NEAR(info.estimateScreenCoverage(c.box), c.coverage, 1e-4f) << c.box.minpos.z;
}

}  // namespace shadow_priority_test
