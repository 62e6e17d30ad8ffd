// The full-body IK solve: rotation functions, the up-vector constraint,
// the capture of the target's pose and the trunk passes with their output.

#include <gtest/gtest.h>

#include <cmath>

#include "CnsFixture.h"
#include "FbikFixture.h"

namespace fbik_solver_test {

using cnstest::matrixNear;
using fbiktest::FbikTest;

namespace {

VxVector4 position(const VxMatrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2], 0.0f}; }

::testing::AssertionResult near4(const VxVector4& a, const VxVector4& b, f32 tol = 1e-3f) {
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol &&
        std::fabs(a.w - b.w) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

VxMatrix at(f32 x, f32 y, f32 z) {
    VxMatrix m = vxIdentity();
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

const VxVector4 kIdentity{0, 0, 0, 1};

}  // namespace

TEST(FbikRotation, PartialArcRotation) {
    const f32 h = std::sqrt(0.5f);
    const struct {
        VxVector4 from, to;
        f32 t;
        VxVector4 expected;
    } cases[] = {
        {{1, 2, 3, 0}, {1, 2, 3, 0}, 0.0f, kIdentity},
        {{1, 2, 3, 0}, {2, 4, 6, 0}, 0.7f, kIdentity},
        {{1, 0, 0, 0}, {0, 1, 0, 0}, 0.0f, kIdentity},
        {{1, 0, 0, 0}, {0, 5, 0, 0}, 1.0f, {0, 0, h, h}},
        {{1, 0, 0, 0}, {0, 1, 0, 0}, 0.5f, {0, 0, std::sin(0.3926991f), std::cos(0.3926991f)}},
        // Nearly opposite: a half turn about an auxiliary axis.
        {{0, 0, 1, 0}, {0, 0, -1, 0}, 1.0f, {0, 1, 0, 0}},
        {{1, 0, 0, 0}, {-1, 0, 0, 0}, 1.0f, {0, 0, 1, 0}},
        // Degenerate directions.
        {{0, 0, 0, 0}, {0, 1, 0, 0}, 1.0f, kIdentity},
        {{1, 0, 0, 0}, {0, 0, 1e-4f, 0}, 1.0f, kIdentity},
    };
    for (const auto& c : cases) {
        VxVector4 q;
        EXPECT_EQ(uFullbodyIKHuman2::partialArcRotation(&q, c.from, c.to, c.t), &q);
        // q and -q are the same rotation (the half turn comes out negated).
        const VxVector4 neg{-q.x, -q.y, -q.z, -q.w};
        EXPECT_TRUE(near4(q, c.expected, 2e-3f) || near4(neg, c.expected, 2e-3f))
            << q.x << " " << q.y << " " << q.z << " " << q.w << " t " << c.t;
    }
    // The half turn takes from onto to.
    VxVector4 q, r;
    uFullbodyIKHuman2::partialArcRotation(&q, {0, 0, 1, 0}, {0, 0, -1, 0}, 1.0f);
    uFullbodyIKHuman2::rotateAroundPivot(&r, {0, 0, 1, 0}, {0, 0, 0, 0}, q);
    EXPECT_TRUE(near4(r, {0, 0, -1, 0}, 2e-3f));
}

TEST(FbikRotation, SlerpApproxAndPivot) {
    const f32 a = 1.2f;
    const VxVector4 q{0, std::sin(a / 2), 0, std::cos(a / 2)};
    EXPECT_TRUE(near4(quatSlerpApprox(kIdentity, q, 0.0f), kIdentity, 1e-5f));
    EXPECT_TRUE(near4(quatSlerpApprox(kIdentity, q, 1.0f), q, 1e-3f));
    const VxVector4 half = quatSlerpApprox(kIdentity, q, 0.5f);
    EXPECT_TRUE(near4(half, {0, std::sin(a / 4), 0, std::cos(a / 4)}, 1e-3f));
    // The negated end is the same rotation: taken the short way.
    const VxVector4 neg{-q.x, -q.y, -q.z, -q.w};
    EXPECT_TRUE(near4(quatSlerpApprox(kIdentity, neg, 0.5f), half, 1e-5f));

    VxVector4 out{9, 9, 9, 9};
    uFullbodyIKHuman2::rotateAroundPivot(&out, {3, 4, 5, 7}, {3, 4, 5, 0}, q);
    EXPECT_TRUE(near4(out, {3, 4, 5, 0}, 1e-5f));
    const f32 h = std::sqrt(0.5f);
    // A quarter turn about Y (not normalised: the pivot op normalises).
    uFullbodyIKHuman2::rotateAroundPivot(&out, {2, 1, 0, 0}, {1, 1, 0, 0}, {0, 2 * h, 0, 2 * h});
    EXPECT_TRUE(near4(out, {1, 1, -1, 0}, 1e-5f));
}

TEST(FbikFrame, MatrixFromUpAndSide) {
    VxMatrix m = cnstest::rotationY(30);
    matrixFromUpAndSide(&m, {0, 50, 0, 0}, {20, 0, 0, 0}, {1, 2, 3, 1});
    EXPECT_TRUE(matrixNear(m, at(1, 2, 3)));
    // Parallel up and side: rows 0-2 stay.
    VxMatrix keep = cnstest::rotationY(30);
    matrixFromUpAndSide(&keep, {0, 1, 0, 0}, {0, 3, 0, 0}, {4, 5, 6, 1});
    VxMatrix expected = cnstest::rotationY(30);
    expected.m[3][0] = 4, expected.m[3][1] = 5, expected.m[3][2] = 6;
    EXPECT_TRUE(matrixNear(keep, expected, 0.0f));
}

// ---- Up-vector constraint ----

class FbikUpVectorTest : public FbikTest {
protected:
    void SetUp() override {
        FbikTest::SetUp();
        setup(nullptr);
        rigJoint(2)->mWorld = vxIdentity();
        rigJoint(3)->mWorld = vxIdentity();
    }
    // Runs the limb's constraint on a joint at the given world position.
    void run(u32 limb, const VxVector4& jointPos) {
        uModel::Joint j;
        j.mWorld = at(jointPos.x, jointPos.y, jointPos.z);
        mUnit->mLimbUpVector[limb].apply(&j, mUnit.get());
    }
};

TEST_F(FbikUpVectorTest, ArmAndLegPoles) {
    node(24).mOrgMat = vxIdentity();
    node(1).mOrgMat = at(10, 0, 0);
    node(3).mOrgMat = node(3).mWMat = at(10, -20, 0);
    run(0, {10, 0, 0, 0});
    EXPECT_TRUE(near4(mUnit->mRArm.mEffectorPos, {10, -20, 0, 0}));
    EXPECT_TRUE(near4(mUnit->mRArm.mUpVectorPos, {10, -10, -50, 0}));
    EXPECT_TRUE(mUnit->mRArm.mManipulateEffectorPos && mUnit->mRArm.mManipulateUpVector);

    // The goal 60 away: the fallback bend point 100 behind the shoulder.
    node(3).mWMat = at(10, -20, 60);
    node(3).mBlend = 1.0f;
    run(0, {10, 0, 0, 0});
    EXPECT_TRUE(near4(mUnit->mRArm.mEffectorPos, {10, -20, 60, 0}));
    EXPECT_TRUE(near4(mUnit->mRArm.mUpVectorPos, {-84.87f, -30.0f, -10.0f, 0}, 0.05f));

    // Goal 25 away: halfway between the fallback and the limb pole.
    node(3).mWMat = at(10, -20, 25);
    run(0, {10, 0, 0, 0});
    EXPECT_TRUE(near4(mUnit->mRArm.mEffectorPos, {10, -20, 25, 0}));

    node(23).mOrgMat = vxIdentity();
    node(7).mOrgMat = at(10, 0, 0);
    node(9).mOrgMat = node(9).mWMat = at(10, -40, 0);
    run(2, {10, 0, 0, 0});
    EXPECT_TRUE(near4(mUnit->mRLeg.mEffectorPos, {10, -40, 0, 0}));
    EXPECT_TRUE(near4(mUnit->mRLeg.mUpVectorPos, {10, -20, 50, 0}));

    // Disabled: the IK keeps what it had.
    mUnit->mLimbUpVector[2].mEnable = false;
    node(9).mWMat = at(10, -40, 30);
    run(2, {10, 0, 0, 0});
    EXPECT_TRUE(near4(mUnit->mRLeg.mEffectorPos, {10, -40, 0, 0}));
}

TEST_F(FbikUpVectorTest, DegenerateDirectionsDoNotSwing) {
    node(24).mOrgMat = vxIdentity();
    // Root and end in one place, goal at the limb's first joint: neither
    // rotation turns the mid-limb pole.
    node(1).mOrgMat = at(10, 0, 0);
    node(3).mOrgMat = node(3).mWMat = at(10, 0, 0);
    run(0, {10, 0, 0, 0});
    EXPECT_TRUE(near4(mUnit->mRArm.mUpVectorPos, {10, 0, -50, 0}));
    // The goal straight along +X from the joint, opposite the arm's -X
    // reference: no half turn either.
    node(1).mOrgMat = at(0, 0, 0);
    node(3).mOrgMat = node(3).mWMat = at(-20, 0, 0);
    run(0, {-40, 0, 0, 0});
    EXPECT_TRUE(near4(mUnit->mRArm.mEffectorPos, {-20, 0, 0, 0}));
    EXPECT_TRUE(near4(mUnit->mRArm.mUpVectorPos, {-10, 0, -50, 0}));
}

TEST_F(FbikUpVectorTest, LeftArmMirrorsTheReferenceAxis) {
    node(24).mOrgMat = vxIdentity();
    node(4).mOrgMat = at(-10, 0, 0);
    node(6).mOrgMat = node(6).mWMat = at(-10, -20, 0);
    run(1, {-10, 0, 0, 0});
    EXPECT_TRUE(near4(mUnit->mLArm.mEffectorPos, {-10, -20, 0, 0}));
    EXPECT_TRUE(near4(mUnit->mLArm.mUpVectorPos, {-10, -10, -50, 0}));
}

// ---- Preparation ----

TEST_F(FbikTest, PrepareCapturesLookAtAndEffectors) {
    setup(fbiktest::fullSettings());
    node(25).mEffOffset = {1, 2, 3, 0};
    mUnit->prepareSolve();
    EXPECT_TRUE(near4(position(node(25).mOrgMat), {0, 150, 100, 0}));
    EXPECT_TRUE(near4(position(node(25).mWMat), {0, 150, 100, 0}));
    EXPECT_TRUE(near4(position(node(25).mEff), {1, 152, 103, 0}));
    // An inactive effector without offset sits on its joint.
    EXPECT_TRUE(near4(position(node(3).mEff), {-65, 135, 0, 0}));
    // Node 26 and the unit follow the target's placement.
    EXPECT_TRUE(matrixNear(node(26).mWMat, *mTarget->getWorldMatrix(-1), 0.0f));

    // An active effector following a unit without alignment takes its position only.
    uModel follow;
    follow.mPos = {7, 8, 9, 0};
    follow.updateLocalMatrix();
    follow.updateWorldMatrix();
    node(3).mActive = true;
    node(3).mEff = cnstest::rotationY(45);
    node(3).mpEffTgtModel = &follow;
    mUnit->prepareSolve();
    VxMatrix expected = cnstest::rotationY(45);
    expected.m[3][0] = 7, expected.m[3][1] = 8, expected.m[3][2] = 9;
    EXPECT_TRUE(matrixNear(node(3).mEff, expected));
    // A joint the unit does not have: the goal stays.
    node(3).mEffTgtJntNo = 5;
    follow.mPos = {1, 1, 1, 0};
    follow.updateLocalMatrix();
    follow.updateWorldMatrix();
    mUnit->prepareSolve();
    EXPECT_TRUE(matrixNear(node(3).mEff, expected));
}

TEST_F(FbikTest, PrepareBuildsTheBodyFrame) {
    setup(fbiktest::fullSettings());
    mTarget->updateJoints(0);
    targetJoint(21)->mWorld = at(10, 100, 0);
    targetJoint(11)->mWorld = at(-10, 100, 0);
    targetJoint(40)->mWorld = at(8, 50, 0);
    targetJoint(30)->mWorld = at(-8, 50, 0);
    mUnit->prepareSolve();
    EXPECT_TRUE(matrixNear(mUnit->mBodyFrame, at(0, 90, 0)));
    EXPECT_TRUE(near4(position(node(24).mWMat), {0, 100, 0, 0}));
    EXPECT_TRUE(matrixNear(rigJoint(2)->mWorld, node(24).mWMat));

    // Coinciding shoulders: the frame keeps its previous rotation.
    mUnit->mBodyFrame = cnstest::rotationY(30);
    targetJoint(21)->mWorld = at(0, 100, 0);
    targetJoint(11)->mWorld = at(0, 100, 0);
    mUnit->prepareSolve();
    VxMatrix expected = cnstest::rotationY(30);
    expected.m[3][1] = 90;
    EXPECT_TRUE(matrixNear(mUnit->mBodyFrame, expected));
}

TEST_F(FbikTest, MissingHeadStopsThePreparationAfterTheCapture) {
    rFullbodyIK* settings = fbiktest::fullSettings();
    setup(settings);
    node(13).mJntNo = 7;  // no such target joint
    mUnit->mBodyFrame = cnstest::rotationY(30);
    mUnit->prepareSolve();
    EXPECT_TRUE(near4(position(node(3).mWMat), {-65, 135, 0, 0}));
    EXPECT_TRUE(matrixNear(mUnit->mBodyFrame, cnstest::rotationY(30), 0.0f));
}

TEST_F(FbikTest, RebuildLocalPoseFromWorldMatrices) {
    setup(nullptr);
    for (u32 i = 0; i < mUnit->getJointNum(); ++i) mUnit->getJoint(i)->mWorld = vxIdentity();
    rigJoint(0)->mWorld = vxIdentity();
    // X onto Y under an unrotated parent, scaled rows normalised first.
    rigJoint(12)->mWorld = cnstest::rows({0, 3, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {4, 0, 0, 1});
    mUnit->rebuildLocalPose();
    EXPECT_TRUE(near4(rigJoint(0)->mQuat, kIdentity));
    EXPECT_TRUE(near4(rigJoint(0)->mTrans, {0, 0, 0, 0}));
    EXPECT_TRUE(near4(rigJoint(12)->mQuat, {0, 0, 0.70711f, 0.70711f}));
    EXPECT_TRUE(near4(rigJoint(12)->mTrans, {4, 0, 0, 0}));
    EXPECT_EQ(rigJoint(12)->mWorld.m[0][1], 1.0f);
}

// ---- Trunk passes ----

class FbikSolveTest : public FbikTest {
protected:
    void SetUp() override {
        FbikTest::SetUp();
        setup(fbiktest::fullSettings());
        mTarget->updateJoints(0);
    }
    void solve() {
        mUnit->prepareSolve();
        mUnit->solveBody();
    }
    void reachRight(f32 x) {
        node(3).mActive = true;
        node(3).mEff = at(x, 135, 0);
    }
};

TEST_F(FbikSolveTest, NoPassesKeepTheCapturedPose) {
    mUnit->mIteration = 0;
    reachRight(-200);
    solve();
    EXPECT_EQ(mUnit->mState, 0u);
    const u32 trunk[] = {0, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    for (u32 n : trunk) EXPECT_TRUE(matrixNear(node(n).mWMat, node(n).mOrgMat)) << n;
    EXPECT_TRUE(near4(position(node(0).mWMat), {0, 90, 0, 0}));
}

TEST_F(FbikSolveTest, ArmBeyondReachPullsThePivot) {
    mUnit->mRCollarRotBlend = 0.0f;
    mUnit->mIteration = 1;  // pass 0: arms do not pull
    reachRight(-75);
    solve();
    EXPECT_EQ(mUnit->mState, 0u);
    EXPECT_TRUE(near4(position(node(0).mWMat), {0, 90, 0, 0}));

    // 10 beyond a reach of 50: the pivot moves 0.3 x 10 toward the goal.
    mUnit->mIteration = 2;
    solve();
    EXPECT_EQ(mUnit->mState, 0x1u);
    EXPECT_TRUE(near4(position(node(0).mWMat), {-3, 90, 0, 0}));
    EXPECT_TRUE(near4(position(mUnit->mRootOrgMat), {-3, 90, 0, 0}));

    // Beyond twice the reach: the turn is clamped, the shift is not.
    reachRight(-165);
    solve();
    EXPECT_TRUE(near4(position(node(0).mWMat), {-30, 90, 0, 0}));

    // The captured distance with full resistance: any stretch pulls.
    node(3).mResist = 1.0f;
    reachRight(-66);
    solve();
    EXPECT_EQ(mUnit->mState, 0x1u);
}

TEST_F(FbikSolveTest, WaistLimitLiftsThePivot) {
    for (u32 n : {9u, 12u}) {
        node(n).mActive = true;
        node(n).mEff = at(n == 9 ? -10.0f : 10.0f, 90, 0);
    }
    mUnit->mIteration = 3;
    solve();
    EXPECT_EQ(mUnit->mState, 0x10u);
    EXPECT_TRUE(near4(position(node(0).mWMat), {0, 120, 0, 0}));
    mUnit->mWaistHeightLimit = -1.0f;
    solve();
    EXPECT_EQ(mUnit->mState, 0u);
    EXPECT_TRUE(near4(position(node(0).mWMat), {0, 90, 0, 0}));
}

TEST_F(FbikSolveTest, EffectorBlendAndOffset) {
    mUnit->mIteration = 0;
    node(3).mActive = true;
    node(3).mBlend = 0.0f;
    node(3).mEff = cnstest::rotationY(90);
    node(3).mEff.m[3][0] = -50, node(3).mEff.m[3][1] = 100;
    node(3).mEffOffset = {0, 0, 5, 0};
    solve();
    EXPECT_TRUE(matrixNear(node(3).mWMat, at(-65, 135, 0)));
    node(3).mBlend = 1.0f;
    solve();
    // The goal lies at the effector moved back by the offset in its own axes.
    VxMatrix expected = cnstest::rotationY(90);
    expected.m[3][0] = -55, expected.m[3][1] = 100;
    EXPECT_TRUE(matrixNear(node(3).mWMat, expected));
}

TEST_F(FbikSolveTest, SpineSharesTheUpperBodyTurn) {
    mUnit->mRCollarRotBlend = 0.0f;
    mUnit->mIteration = 5;
    reachRight(-200);
    solve();
    const VxMatrix& chest = node(24).mWMat;
    const f32 turned = std::fabs(chest.m[0][1]) + std::fabs(chest.m[0][2]);
    EXPECT_GT(turned, 1e-3f);
    // Spine 0 turns least, spine 3 and 4 alike.
    const VxMatrix& s0 = node(17).mWMat;
    const VxMatrix& s3 = node(20).mWMat;
    const VxMatrix& s4 = node(21).mWMat;
    EXPECT_LT(std::fabs(s0.m[0][1]), std::fabs(s3.m[0][1]) + 1e-6f);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(s3.m[r][k], s4.m[r][k], 1e-4f);

    // No spine share at all: nothing above the spine turns.
    mUnit->mSpine0RotRate = mUnit->mSpine1RotRate = mUnit->mSpine2RotRate = mUnit->mSpine3RotRate = 0.0f;
    solve();
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(node(24).mWMat.m[r][k], r == k ? 1.0f : 0.0f, 1e-5f);
}

TEST_F(FbikSolveTest, RigidVariantTurnsTheTrunkAsOnePiece) {
    mUnit->mUseSpineRot = false;
    mUnit->mRCollarRotBlend = 0.0f;
    mUnit->mIteration = 5;
    reachRight(-200);
    solve();
    const VxMatrix& chest = node(24).mWMat;
    const VxMatrix& spine = node(21).mWMat;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(chest.m[r][k], spine.m[r][k], 1e-4f);
    EXPECT_GT(std::fabs(chest.m[0][1]) + std::fabs(chest.m[0][2]), 1e-3f);
    // The root keeps its captured rotation.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(node(0).mWMat.m[r][k], r == k ? 1.0f : 0.0f, 1e-6f);
}

TEST_F(FbikSolveTest, LookAtTurnsTheBodyAboutTheVertical) {
    node(25).mActive = true;
    node(25).mEff = at(100, 150, 0);
    mUnit->mIteration = 10;
    solve();
    EXPECT_EQ(mUnit->mState, 0u);
    // A turn about Y only: the lower body's Y axis stays up.
    const VxMatrix& lower = node(23).mWMat;
    EXPECT_NEAR(lower.m[1][1], 1.0f, 1e-4f);
    EXPECT_GT(std::fabs(lower.m[0][2]), 1e-4f);
}

}  // namespace fbik_solver_test
