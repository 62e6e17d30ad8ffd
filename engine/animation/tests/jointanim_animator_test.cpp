/*
 * Runs uJointAnimator on a small skeleton and follows a pose through it: the capture copies the
 * joints' world matrices into a source and a result pose, blending turns the result, and the
 * write-back puts it into the joints. Poses are looked up by the index from jointIndexOf, not by
 * joint number. The capture has to come first, as it fills the poses that blending, shifting and
 * writing work on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/tests/CnsFixture.h"
#include "engine/animation/uJointAnimator.h"
#include "engine/math/VxQuaternion.h"

namespace jointanim_animator_test {

using namespace cnstest;

namespace {

class Animator : public uJointAnimator {};

}  // namespace

TEST(JointAnimator, CapturesThePoseAndDetectsScaleOnlyWhenAMotionAsks) {
    Skeleton s;
    s.model.mScale = {2, 2, 2, 0};
    s.model.updateLocalMatrix();
    s.model.updateWorldMatrix();
    s.update();
    Animator a;
    a.setTargetModel(&s.model);
    ASSERT_EQ(a.mJointNum, s.model.getJointNum());
    EXPECT_EQ(a.jointIndexOf(14), static_cast<u8>(s.joint(14) - s.model.getJoints()));
    EXPECT_EQ(a.jointIndexOf(99), 255);
    a.movePassB();
    ASSERT_TRUE(a.mJointsReady);
    const u8 i14 = a.jointIndexOf(14);
    EXPECT_TRUE(matrixNear(a.getSourcePose(i14)->mMatrix, s.joint(14)->mWorld));
    EXPECT_TRUE(matrixNear(a.getResultPose(i14)->mMatrix, s.joint(14)->mWorld));
    EXPECT_EQ(a.getSourcePose(i14)->mScale.x, 1.0f);  // no motion asks for scale
    EXPECT_EQ(a.getSourcePose(i14)->mPos.y, s.joint(14)->mWorld.m[3][1]);

    // One motion slot with the flag is enough: the next capture takes the scale of 2 from the
    // joint, where the one before reported 1.
    s.model.getMotionSlot(3).mAttr |= uModel::ATTR_SCALE_TRACKS;
    a.captureJoints();
    EXPECT_NEAR(a.getSourcePose(i14)->mScale.y, 2.0f, 1e-5f);

    // A dead model: nothing this frame.
    s.model.kill();
    a.captureJoints();
    EXPECT_FALSE(a.mJointsReady);
}

TEST(JointAnimator, BlendRatioOneKeepsTheAnimationAndZeroTakesTheDelta) {
    Skeleton s;
    s.update();
    Animator a;
    a.setTargetModel(&s.model);
    const u8 i = a.jointIndexOf(12);
    const f32 h = std::sqrt(0.5f);
    // This is the same turn as (0, 0, h, h). A half blend that did not take the shorter way round
    // would end at -135 degrees, with -0.7071 in row 0 instead of +0.7071.
    const VxVector4 delta{0, 0, -h, -h};  // 90 degrees about Z, w negative
    struct Case {
        f32 ratio;
        f32 expectRow0Y;  // row 0 of the joint's matrix turned by the blend
    } cases[] = {{1.0f, 0.0f}, {0.0f, 1.0f}, {0.5f, std::sqrt(0.5f)}};
    for (const Case& c : cases) {
        // Each round starts from a fresh capture so that the turn of the previous ratio does not
        // carry over.
        a.captureJoints();
        a.mBlendRatio = c.ratio;
        a.getResultPose(i)->mRot = delta;
        a.applyBlendedDeltas();
        const uJointAnimator::JointPose* r = a.getResultPose(i);
        EXPECT_NEAR(r->mMatrix.m[0][1], c.expectRow0Y, 1e-5f) << c.ratio;
        // The translation row turns with the others.
        EXPECT_NEAR(std::hypot(r->mMatrix.m[3][0], r->mMatrix.m[3][1]), 2.0f, 1e-5f) << c.ratio;
    }
    // The write-back puts the result into the joint.
    a.writeJointMatrices();
    // The last ratio, 0.5, is still in the result, so the joint gets 45 degrees; reordering the
    // cases changes this value.
    EXPECT_NEAR(s.joint(12)->mWorld.m[0][1], std::sqrt(0.5f), 1e-5f);
}

TEST(JointAnimator, ShiftMovesPosesOnlyWithATarget) {
    Skeleton s;
    s.update();
    Animator a;
    a.shiftOrigin({5, 0, 0, 0}, {0, 0, 0, 0});
    a.setTargetModel(&s.model);
    a.captureJoints();
    const u8 i = a.jointIndexOf(11);
    a.shiftOrigin({5, 0, 0, 0}, {0, 0, 0, 0});
    EXPECT_EQ(a.getSourcePose(i)->mMatrix.m[3][0], 5.0f);
    EXPECT_EQ(a.getResultPose(i)->mPos.x, 5.0f);
    a.setTargetModel(nullptr);
    EXPECT_EQ(a.mJointNum, 0u);
    EXPECT_EQ(a.getSourcePose(0), nullptr);
    a.captureJoints();
    EXPECT_FALSE(a.mJointsReady);
}

}  // namespace jointanim_animator_test
