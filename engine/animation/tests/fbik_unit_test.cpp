// The full-body IK unit: rig set-up, binding to the target, the frame and
// the constraints it hangs on joints.

#include <gtest/gtest.h>

#include <cmath>

#include "CnsFixture.h"
#include "FbikFixture.h"
#include "engine/core/VxPropertyList.h"

namespace fbik_unit_test {

using cnstest::matrixNear;
using fbiktest::FbikTest;

namespace {

VxVector4 position(const VxMatrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2], 0.0f}; }

::testing::AssertionResult near3(const VxVector4& a, const VxVector4& b, f32 tol = 1e-3f) {
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

}  // namespace

TEST(FbikNode, NewNodeAndTableConversions) {
    uFullbodyIKHuman2::Node n;
    EXPECT_EQ(n.mBlend, 1.0f);
    EXPECT_TRUE(matrixNear(n.mEff, vxIdentity(), 0.0f));
    EXPECT_TRUE(matrixNear(n.mWMat, vxIdentity(), 0.0f));
    EXPECT_EQ(n.mJntNo, 255u);
    EXPECT_EQ(n.mFBIKJntNo, 255u);
    EXPECT_EQ(n.mEffTgtJntNo, 255u);
    EXPECT_FALSE(n.mActive || n.mRotate || n.mEffTgtAlign || n.mAssigned);

    const struct {
        u32 node, joint;
    } table[] = {{0, 0}, {3, 13}, {6, 23}, {9, 32}, {12, 42}, {13, 51}, {14, 50}, {21, 64}, {22, 1}, {24, 2}, {25, 70}};
    for (const auto& t : table) {
        EXPECT_EQ(uFullbodyIKHuman2::jointOfNode(t.node), t.joint);
        EXPECT_EQ(uFullbodyIKHuman2::nodeOfJoint(t.joint), t.node);
    }
    EXPECT_EQ(uFullbodyIKHuman2::jointOfNode(26), 255u);
    EXPECT_EQ(uFullbodyIKHuman2::jointOfNode(40), 255u);
    EXPECT_EQ(uFullbodyIKHuman2::nodeOfJoint(99), 26u);

    // The unit gives each node and its FBIK matrix constraint the rig joint.
    auto unit = std::make_unique<uFullbodyIKHuman2>();
    for (u32 i = 0; i < uFullbodyIKHuman2::kNodeNum; ++i) {
        EXPECT_EQ(unit->mNode[i].mFBIKJntNo, uFullbodyIKHuman2::jointOfNode(i));
        EXPECT_EQ(unit->mFBIKMatrix[i].mFBIKJntNo, uFullbodyIKHuman2::jointOfNode(i));
    }
}

TEST_F(FbikTest, FbikMatrixCopiesRigJointKeepingAxisLengths) {
    setup(nullptr);
    uModel::Joint* rig = rigJoint(13);
    ASSERT_NE(rig, nullptr);
    rig->mWorld = cnstest::rotationY(90);
    rig->mWorld.m[3][0] = 5, rig->mWorld.m[3][1] = 6, rig->mWorld.m[3][2] = 7;
    uModel::Joint* target = targetJoint(13);
    ASSERT_NE(target, nullptr);

    uFullbodyIKHuman2::uCnsFBIKMatrix c;
    c.mpRig = mUnit.get();
    c.mFBIKJntNo = 13;
    VxMatrix scaled = vxIdentity();
    for (int r = 0; r < 3; ++r) scaled.m[r][r] = 2.0f;
    target->mWorld = scaled;
    c.apply(target, mTarget.get());
    VxMatrix expected = cnstest::rotationY(90);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k) expected.m[r][k] *= 2.0f;
    expected.m[3][0] = 5, expected.m[3][1] = 6, expected.m[3][2] = 7;
    EXPECT_TRUE(matrixNear(target->mWorld, expected));

    // Disabled, or a rig joint that does not exist: untouched.
    target->mWorld = scaled;
    c.mEnable = false;
    c.apply(target, mTarget.get());
    EXPECT_TRUE(matrixNear(target->mWorld, scaled, 0.0f));
    c.mEnable = true;
    c.mFBIKJntNo = 99;
    c.apply(target, mTarget.get());
    EXPECT_TRUE(matrixNear(target->mWorld, scaled, 0.0f));
    // Only the low byte names the rig joint: 300 is joint 44, which the rig lacks.
    c.mFBIKJntNo = 300;
    c.apply(target, mTarget.get());
    EXPECT_TRUE(matrixNear(target->mWorld, scaled, 0.0f));
    c.mFBIKJntNo = 256 + 13;
    c.apply(target, mTarget.get());
    EXPECT_TRUE(near3(position(target->mWorld), {5, 6, 7, 0}));
}

TEST_F(FbikTest, FbikMatrixAttachesOnlyToExistingJoints) {
    uFullbodyIKHuman2::uCnsFBIKMatrix c;
    c.setup(mTarget.get(), 113, mUnit.get(), 13, 500);
    EXPECT_NE(c.mpParentJnt, nullptr);
    EXPECT_EQ(c.mPriority, 500u);
    EXPECT_FALSE(c.setJoint(7));  // the target has no joint 7
    EXPECT_EQ(c.mpParentJnt, nullptr);
    EXPECT_TRUE(c.setJoint(112));
    uFullbodyIKHuman2::uCnsFBIKMatrix loose;
    EXPECT_FALSE(loose.setJoint(112));
    loose.update();
    EXPECT_EQ(loose.mpParentJnt, nullptr);
}

TEST_F(FbikTest, SetupRigHangsConstraintsAndBindsTheTarget) {
    setup(fbiktest::fullSettings());
    EXPECT_EQ(mUnit->getModel(), mRig);
    // Up-vector constraints run before the limb IK on shoulders and hips.
    const u32 limbRoots[4] = {11, 21, 30, 40};
    for (u32 l = 0; l < 4; ++l) {
        const uFullbodyIKHuman2::uCnsUpVectorCalc& up = mUnit->mLimbUpVector[l];
        EXPECT_EQ(up.mpParentJnt, rigJoint(limbRoots[l]));
        EXPECT_EQ(up.mPriority, 800u);
        EXPECT_EQ(up.mpPrevCns, nullptr) << l;
        EXPECT_EQ(up.mLimb, static_cast<s32>(l));
    }
    EXPECT_EQ(mUnit->mRArm.mDir, 3);
    EXPECT_EQ(mUnit->mLArm.mDir, 0);
    EXPECT_EQ(mUnit->mRLeg.mUp, 2);
    // Matrix constraints: trunk with translation, ends and collars rotation only.
    EXPECT_EQ(mUnit->mJointMatrix[0].mpParentJnt, rigJoint(2));
    EXPECT_EQ(mUnit->mJointMatrix[9].mpParentJnt, rigJoint(13));
    EXPECT_EQ(mUnit->mJointMatrix[9].mPriority, 1200u);
    EXPECT_FALSE(mUnit->mJointMatrix[9].mApplyTrans);
    EXPECT_FALSE(mUnit->mJointMatrix[14].mApplyTrans);
    EXPECT_TRUE(mUnit->mJointMatrix[8].mApplyTrans);
    EXPECT_EQ(mUnit->mLookAt.mpParentJnt, rigJoint(51));

    // Every node 0-23 bound to the target joint, through a disabled FBIK
    // matrix constraint of priority mPri.
    for (u32 n = 0; n < 24; ++n) {
        EXPECT_TRUE(node(n).mAssigned) << n;
        EXPECT_EQ(node(n).mJntNo, uFullbodyIKHuman2::jointOfNode(n) + 100);
        EXPECT_EQ(mUnit->mFBIKMatrix[n].mpParentJnt, targetJoint(uFullbodyIKHuman2::jointOfNode(n))) << n;
        EXPECT_FALSE(mUnit->mFBIKMatrix[n].mEnable);
        EXPECT_EQ(mUnit->mFBIKMatrix[n].mPriority, 10000u);
    }
    EXPECT_EQ(node(25).mJntNo, 0xFFFFFFFFu);
    EXPECT_EQ(mUnit->mpResource->mRefCount, 1);
}

TEST_F(FbikTest, TargetAndResourceNeedAnEarlierMoveLine) {
    setup(nullptr);
    uModel same;
    place(&same, 2);
    mUnit->setTargetModel(&same);
    EXPECT_EQ(mUnit->getTargetModel(), mTarget.get());
    mUnits->unlinkUnit(&same);
    mUnit->setTargetModel(nullptr);
    EXPECT_EQ(mUnit->getTargetModel(), mTarget.get());

    // The target moved to a later line: the resource setter refuses.
    place(mTarget.get(), 3);
    rFullbodyIK* settings = fbiktest::fullSettings();
    mUnit->setResource(settings);
    EXPECT_EQ(mUnit->getResource(), nullptr);
    EXPECT_EQ(settings->mRefCount, 1);
    EXPECT_FALSE(node(0).mAssigned);

    // Back on an earlier line: the settings arrive and bind the joints; a
    // resource of another class does not give settings.
    place(mTarget.get(), 1);
    mUnit->setResource(settings);
    EXPECT_EQ(mUnit->getResource(), settings);
    EXPECT_EQ(settings->mRefCount, 2);
    EXPECT_TRUE(node(0).mAssigned);
    rModel other;
    mUnit->setResource(&other);
    EXPECT_EQ(mUnit->getResource(), nullptr);
    EXPECT_EQ(settings->mRefCount, 1);
    settings->release();
}

TEST_F(FbikTest, SettingsCopyValuesAndSkipUnboundEntries) {
    rFullbodyIK* settings = fbiktest::fullSettings();
    settings->mIteration = 7;
    settings->mWaistHeightLimit = -1.0f;
    settings->mLCollarBackBlend = 0.25f;
    settings->mSpine4RotRate = 2.5f;
    settings->mEntry[3].mEffOffset = {1, 2, 3, 9};
    settings->mEntry[3].mRotate = true;
    settings->mEntry[5].mTargetJntNo = 255;  // left elbow left unbound
    settings->mEntry[20].mFBIKJntNo = 99;  // no such rig joint: goes to node 26
    setup(settings);
    EXPECT_EQ(mUnit->mIteration, 7u);
    EXPECT_EQ(mUnit->mWaistHeightLimit, -1.0f);
    EXPECT_EQ(mUnit->mLCollarBackBlend, 0.25f);
    EXPECT_EQ(mUnit->mSpine4RotRate, 2.5f);
    EXPECT_TRUE(near3(node(3).mEffOffset, {1, 2, 3, 0}));
    EXPECT_EQ(node(3).mEffOffset.w, 0.0f);
    EXPECT_TRUE(node(3).mRotate);
    EXPECT_FALSE(node(5).mAssigned);
    EXPECT_FALSE(node(20).mAssigned);
    EXPECT_TRUE(node(26).mAssigned);
    EXPECT_EQ(mUnit->mFBIKMatrix[26].mpParentJnt, targetJoint(63));
}

TEST_F(FbikTest, MoveIdlesUntilTheLimbsAreBoundAndAppliesOnlyWhenAsked) {
    rFullbodyIK* settings = fbiktest::fullSettings();
    settings->mEntry[5].mTargetJntNo = 255;
    setup(settings);
    const VxMatrix before = targetJoint(13)->mWorld;
    node(3).mActive = true;
    node(3).mEff = vxIdentity();
    node(3).mEff.m[3][0] = -40, node(3).mEff.m[3][1] = 120, node(3).mEff.m[3][2] = 20;
    frame();
    EXPECT_TRUE(matrixNear(targetJoint(13)->mWorld, before, 0.0f));
    EXPECT_EQ(mUnit->mState, 0u);

    // Bound in full, without applying: the rig moves, the target does not.
    mUnit->assignJoint(122, 22);
    ASSERT_TRUE(node(5).mAssigned);
    mUnit->mUpdateTargetModel = false;
    frame();
    EXPECT_TRUE(matrixNear(targetJoint(13)->mWorld, before, 0.0f));
    const VxVector4 solved = position(rigJoint(13)->mWorld);
    EXPECT_TRUE(near3(solved, {-40, 120, 20, 0}, 0.5f));
    for (const auto& c : mUnit->mFBIKMatrix) EXPECT_FALSE(c.mEnable);

    // One explicit apply copies the last result once, then disables again.
    mUnit->applyToTarget(true);
    EXPECT_TRUE(near3(position(targetJoint(13)->mWorld), solved));
    for (const auto& c : mUnit->mFBIKMatrix) EXPECT_FALSE(c.mEnable);
    mTarget->updateJoints(0);
    EXPECT_TRUE(matrixNear(targetJoint(13)->mWorld, before));
}

TEST_F(FbikTest, WristEffectorPosesTheTarget) {
    setup(fbiktest::fullSettings());
    // Within reach of the right arm: the target's wrist lands on the goal
    // and the body keeps its place.
    node(3).mActive = true;
    node(3).mEff.m[3][0] = -40, node(3).mEff.m[3][1] = 120, node(3).mEff.m[3][2] = 20;
    frame();
    EXPECT_TRUE(near3(position(targetJoint(13)->mWorld), {-40, 120, 20, 0}, 0.5f));
    EXPECT_EQ(mUnit->mState & 0x1u, 0u);
    EXPECT_TRUE(near3(position(targetJoint(0)->mWorld), {0, 90, 0, 0}, 1e-3f));
    // Head look-at off while node 25 is inactive.
    EXPECT_FALSE(mUnit->mLookAt.mEnable);

    // Far beyond reach: the arm reports it and the body is pulled toward it.
    node(3).mEff.m[3][0] = -200;
    node(3).mEff.m[3][1] = 135;
    node(3).mEff.m[3][2] = 0;
    frame();
    EXPECT_NE(mUnit->mState & 0x1u, 0u);
    EXPECT_LT(targetJoint(0)->mWorld.m[3][0], -1.0f);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) EXPECT_TRUE(std::isfinite(targetJoint(13)->mWorld.m[r][k]));
}

TEST_F(FbikTest, WristBlendReachesTheOrientationConstraintOneFrameLater) {
    setup(fbiktest::fullSettings());
    node(3).mBlend = 0.0f;
    frame();
    frame();
    EXPECT_EQ(mUnit->mJointMatrix[9].mBlend, 0.0f);
    EXPECT_EQ(mUnit->mJointMatrix[9].mBlendWeight, 0.0f);
    // The weight is stepped before the frame's solve hands over the blend.
    node(3).mBlend = 1.0f;
    frame();
    EXPECT_EQ(mUnit->mJointMatrix[9].mBlend, 1.0f);
    EXPECT_EQ(mUnit->mJointMatrix[9].mBlendWeight, 0.0f);
    frame();
    EXPECT_EQ(mUnit->mJointMatrix[9].mBlendWeight, 1.0f);
}

TEST_F(FbikTest, ShiftOriginMovesEffectorsOnly) {
    setup(fbiktest::fullSettings());
    frame();
    node(4).mEff.m[3][0] = 3;
    const VxMatrix w = node(4).mWMat, o = node(4).mOrgMat;
    mUnit->shiftOrigin({1, 2, 3, 0}, {0, 0, 0, 0});
    EXPECT_TRUE(near3(position(node(4).mEff), {4, 137, 3, 0}));
    EXPECT_TRUE(matrixNear(node(4).mWMat, w, 0.0f));
    EXPECT_TRUE(matrixNear(node(4).mOrgMat, o, 0.0f));
    EXPECT_TRUE(near3(mUnit->mPos, {1, 2, 3, 0}));
}

TEST_F(FbikTest, KillTakesTheConstraintsOffTheTarget) {
    setup(fbiktest::fullSettings());
    mUnit->kill();
    for (u32 n = 0; n < uFullbodyIKHuman2::kNodeNum; ++n) EXPECT_EQ(mUnit->mFBIKMatrix[n].mpParentJnt, nullptr);
    EXPECT_EQ(mUnit->getState(), static_cast<u32>(cUnit::STATE_DYING));
    // The target's joints run no constraint of the unit any more.
    mTarget->updateJoints(0);
    EXPECT_TRUE(near3(position(targetJoint(13)->mWorld), {-65, 135, 0, 0}));
}

TEST_F(FbikTest, DestroyingTheUnitLeavesTheTargetClean) {
    setup(fbiktest::fullSettings());
    mUnit.reset();
    for (u32 n = 0; n < uFullbodyIKHuman2::kNodeNum; ++n) {
        const u32 j = uFullbodyIKHuman2::jointOfNode(n);
        if (j == 255) continue;
        if (uModel::Joint* t = targetJoint(j)) {
            EXPECT_EQ(t->mpConstraint, nullptr) << n;
        }
    }
    mTarget->updateJoints(0);
}

TEST(FbikProperties, ListsNodesThroughIndexedProperties) {
    auto unit = std::make_unique<uFullbodyIKHuman2>();
    VxPropertyList list;
    unit->registerProperties(&list);
    ASSERT_NE(list.findByName("EffectorJoint"), nullptr);
    ASSERT_NE(list.findByName("JointAssign"), nullptr);
    ASSERT_NE(list.findByName("mpTargetModel"), nullptr);
    ASSERT_NE(list.findByName("mUpdateTargetModel"), nullptr);
    // The unit's own properties come before the model's.
    EXPECT_STREQ(list.getAt(0)->getName(), "mpTargetModel");
}

}  // namespace fbik_unit_test
