#include <gtest/gtest.h>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxQuaternion.h"
#include "engine/model/uModel.h"
#include "testing/AnimFixture.h"

using namespace animtest;

namespace {

// A constraint that records its runs and reads the joints it names.
class CountingConstraint : public uModel::Constraint {
public:
    void apply(uModel::Joint*, uModel*) override { ++runs; }
    u32 getTargetNum() const override { return static_cast<u32>(targets.size()); }
    uModel::Joint* getTarget(u32 i) const override { return targets[i]; }
    std::vector<uModel::Joint*> targets;
    int runs = 0;
};

struct JointModel : ::testing::Test {
    void SetUp() override {
        // root(0) -> a(1) -> b(2), and c(3) on the root.
        resource = loadModel(
            skeleton({{10, 255, {0, 0, 0, 0}}, {11, 0, {0, 1, 0, 0}}, {12, 1, {0, 1, 0, 0}}, {13, 0, {1, 0, 0, 0}}}));
        unit.setModel(resource);
        ASSERT_EQ(unit.getJointNum(), 4u);
    }
    void TearDown() override {
        unit.setModel(nullptr);
        resource->release();
    }
    uModel::Joint* j(u32 i) { return unit.getJoint(i); }
    u32 calcPos(u32 joint) { return j(joint)->getCalcNo(); }

    rModel* resource = nullptr;
    uModel unit;
};

}  // namespace

TEST_F(JointModel, BuildsJointsFromTheResource) {
    EXPECT_EQ(unit.findJoint(12), j(2));
    EXPECT_EQ(unit.findJoint(99), nullptr);
    EXPECT_EQ(j(2)->mParent, 1);
    EXPECT_EQ(j(0)->mChildNum, 2);
    expectNear4(j(2)->mTrans, {0, 1, 0, 0});
    EXPECT_FLOAT_EQ(j(2)->mWorld.m[3][1], 2.0f);
    // Parents come before their children.
    EXPECT_LT(calcPos(0), calcPos(1));
    EXPECT_LT(calcPos(1), calcPos(2));
    // Numbers without a joint and negative numbers give the unit's matrix.
    EXPECT_EQ(unit.getJointMatrix(-1), unit.getJointMatrix(99));
    EXPECT_NE(unit.getJointMatrix(-1), &j(0)->mWorld);
}

TEST_F(JointModel, ConstraintMarksItsChainToTheRoot) {
    CountingConstraint c;
    j(2)->mpConstraint = &c;
    unit.buildCalcOrder();
    for (u32 i : {0u, 1u, 2u}) EXPECT_EQ(j(i)->mChain & 1, 1) << i;
    EXPECT_EQ(j(3)->mChain & 1, 0);
    j(2)->mpConstraint = nullptr;
}

TEST_F(JointModel, ConstraintTargetsOrderTheJoints) {
    // a and c both hang from the root; a comes first until it reads c.
    EXPECT_LT(calcPos(1), calcPos(3));
    CountingConstraint c;
    c.targets = {j(3)};
    j(1)->mpConstraint = &c;
    unit.requestJointDependencyUpdate();
    unit.updateJoints(0);
    EXPECT_GE(j(1)->mDepth, j(3)->mDepth + 1);
    EXPECT_GT(calcPos(1), calcPos(3));
    j(1)->mpConstraint = nullptr;
}

TEST_F(JointModel, ParentsPastTheJointsOrInACycleAreRefused) {
    VxPropertyList list;
    j(1)->registerProperties(&list);
    VxProperty* parent = list.findByName("mParent");
    ASSERT_NE(parent, nullptr);
    struct Case {
        u32 value;
        u8 expect;
    } cases[] = {{4, 0}, {200, 0}, {2, 0} /* b is a's child: a cycle */, {1, 0} /* itself */, {3, 3}, {255, 255}};
    for (const Case& c : cases) {
        j(1)->mParent = 0;
        parent->setU32(c.value);
        EXPECT_EQ(j(1)->mParent, c.expect) << c.value;
    }
    j(1)->mParent = 0;
    // The walks finish after any accepted change.
    unit.updateJoints(0);
}

TEST_F(JointModel, NoKernelLeavesMatricesWhileConstraintsRun) {
    CountingConstraint c;
    j(1)->mpConstraint = &c;
    unit.mMotionCalcFlag = uModel::CALC_NO_KERNEL | uModel::CALC_CONSTRAINTS;
    for (u32 i = 0; i < 4; ++i) j(i)->mTrans = {5, 5, 5, 0};
    const VxMatrix before = j(2)->mWorld;
    unit.updateJoints(0);
    EXPECT_EQ(std::memcmp(&before, &j(2)->mWorld, sizeof before), 0);
    EXPECT_EQ(c.runs, 1);
    // Flags bit 1 keeps the constraints from running.
    unit.updateJointMatrices(unit.getCalcOrder(), unit.getJointNum(), 2);
    EXPECT_EQ(c.runs, 1);
    j(1)->mpConstraint = nullptr;
}

TEST_F(JointModel, SkippedJointKeepsItsMatrix) {
    j(1)->mAttr = uModel::Joint::ATTR_SKIP;
    j(1)->mTrans = {3, 0, 0, 0};
    j(2)->mTrans = {0, 2, 0, 0};
    const VxMatrix before = j(1)->mWorld;
    unit.updateJoints(0);
    EXPECT_EQ(std::memcmp(&before, &j(1)->mWorld, sizeof before), 0);
    // Its child still builds on it.
    EXPECT_FLOAT_EQ(j(2)->mWorld.m[3][1], 3.0f);
}

TEST_F(JointModel, KernelsMatchHandWorkedParentScales) {
    // Root scaled (2, 3, 4) at (1, 0, 0); child turned 90 degrees about Z
    // with translation (1, 1, 1).
    j(0)->mScale = {2, 3, 4, 0};
    j(0)->mTrans = {1, 0, 0, 0};
    j(0)->mQuat = {0, 0, 0, 1};
    j(1)->mQuat = axisAngle(0, 0, 1, 90);
    j(1)->mTrans = {1, 1, 1, 0};
    j(1)->mScale = {1, 1, 1, 0};
    unit.mScale = {5, 5, 5, 0};
    struct Case {
        const char* what;
        u32 flags;
        VxVector4 row0, row1, trans;
        void (uModel::*kernel)(uModel::Joint&);
    } cases[] = {
        // R rows (0,1,0), (-1,0,0) times diag(2,3,4): the child is sheared.
        {"scaled", 0, {0, 3, 0, 0}, {-2, 0, 0, 0}, {3, 3, 4, 0}, &uModel::jointKernelScaled},
        {"unscaled", uModel::CALC_UNSCALED, {0, 1, 0, 0}, {-1, 0, 0, 0}, {2, 1, 1, 0}, &uModel::jointKernelUnscaled},
        // The parent's scale scales the child's own axes and its offset.
        {"parent scale",
         uModel::CALC_PARENT_SCALE,
         {0, 2, 0, 0},
         {-3, 0, 0, 0},
         {3, 3, 4, 0},
         &uModel::jointKernelParentScale},
        // The unit's scale (5) instead of the parent joint's; the root itself
        // becomes diag(10, 15, 20), which moves the child's offset.
        {"unit scale",
         uModel::CALC_PARENT_SCALE | uModel::CALC_UNIT_SCALE,
         {0, 5, 0, 0},
         {-5, 0, 0, 0},
         {11, 15, 20, 0},
         &uModel::jointKernelUnitScale},
        {"plain anyway",
         uModel::CALC_PARENT_SCALE | uModel::CALC_PLAIN_ANYWAY,
         {0, 3, 0, 0},
         {-2, 0, 0, 0},
         {3, 3, 4, 0},
         &uModel::jointKernelScaled},
    };
    for (const Case& c : cases) {
        unit.mMotionCalcFlag = c.flags;
        unit.updateJointMatrices(unit.getCalcOrder(), unit.getJointNum(), 0);
        const VxMatrix& w = j(1)->mWorld;
        expectNear4(vxRow(w, 0), c.row0);
        expectNear4(vxRow(w, 1), c.row1);
        expectNear4({w.m[3][0], w.m[3][1], w.m[3][2], 0}, c.trans);
        EXPECT_FLOAT_EQ(w.m[3][3], 1.0f) << c.what;
        // The kernel the flags select gives the same matrix on its own.
        const VxMatrix before = w;
        j(1)->mWorld = vxIdentity();
        (unit.*c.kernel)(*j(1));
        for (int r = 0; r < 4; ++r) expectNear4(vxRow(j(1)->mWorld, r), vxRow(before, r));
    }
}

TEST_F(JointModel, LocalFromWorldUndoesTheJointUpdate) {
    j(0)->mScale = {2, 2, 2, 0};
    j(1)->mQuat = axisAngle(0, 1, 0, 30);
    j(1)->mTrans = {0.5f, 1, 0, 0};
    j(1)->mScale = {1, 3, 1, 0};
    unit.updateJoints(0);
    const uModel::Joint before = *j(1);
    j(1)->mQuat = {0, 0, 0, 1};
    j(1)->mTrans = {};
    j(1)->setLocalFromWorld(&unit, 0);
    expectNear4(j(1)->mQuat, before.mQuat);
    expectNear4(j(1)->mTrans, before.mTrans);
    expectNear4(j(1)->mScale, before.mScale);
}

TEST_F(JointModel, RestPoseIsTheBindPoseOrIdentity) {
    for (u32 i = 0; i < 4; ++i) j(i)->mTrans = {9, 9, 9, 0};
    unit.resetPose();
    expectNear4(j(3)->mTrans, {1, 0, 0, 0});
    unit.mMotionCalcFlag = uModel::CALC_IDENTITY_REST;
    unit.resetPose();
    expectNear4(j(3)->mTrans, {0, 0, 0, 0});
    expectNear4(j(3)->mQuat, {0, 0, 0, 1});
}
