/*
 * Checks uCnsIK by posing a small skeleton, letting the model pass run the solver and measuring
 * the joints' world matrices. Chain wires a solver to joints 10, 11, 12 and optionally 14; its
 * solve() hands over a target and then updates the skeleton, so settings must be written before
 * that call to count. The limit and ground helpers are called directly on a bare uCnsIK without a
 * model. The two ground tests share gGround, give it their own callback, register it globally and
 * unregister it again. The last test sends a chain through rCnsIK's save and load and solves with
 * the result.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/rConstraint.h"
#include "engine/animation/tests/CnsFixture.h"
#include "engine/animation/uCnsIK.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxVectorOps.h"

namespace constraint_ik_test {

using namespace cnstest;

namespace {

// Row 3 of a world matrix holds the translation. The w is 0 to match the targets the tests write,
// such as {0, 0, 1, 0}.
VxVector4 pos(const uModel::Joint* j) { return {j->mWorld.m[3][0], j->mWorld.m[3][1], j->mWorld.m[3][2], 0.0f}; }

f32 dist(const VxVector4& a, const VxVector4& b) { return vxLength3(vxSub(a, b)); }

// An IK over the skeleton's straight line 10 - 11 - 12 (- 14): bones of
// length 1 along +Y, the bend plane the world Y-Z plane.
struct Chain {
    // Slot 3 is empty by default, so a chain of three ends at joint 12. The numbers are set before
    // bindModel(), which then attaches the whole chain at once.
    explicit Chain(u32 joints = 3) {
        ik.mDir = 1;
        ik.mUp = 2;
        if (joints == 4) ik.mJointInfo[3].setJointNo(14);
        for (s32 i = 0; i < 3; ++i) ik.mJointInfo[i].setJointNo(10 + i);
        ik.bindModel(&s.model);
    }
    // The body runs before the members are destroyed, so the solver lets go of the joints while
    // the skeleton still exists.
    ~Chain() { ik.remove(); }
    // The target goes in first: s.update() poses the joints and runs the constraints in one pass,
    // so a later target would have to wait for the next update.
    void solve(const VxVector4& target) {
        ik.setEffectorPos(target);
        s.update();
    }
    Skeleton s;
    uCnsIK ik;
};

// Row 0 is the bone, turned from +X towards +Y. boneAt(120) starts with (-0.5, 0.866), which
// boneAngle() reads back as 120.
VxMatrix boneAt(f32 degrees) {
    const f32 a = degrees * kVxPi / 180.0f;
    return rows({std::cos(a), std::sin(a), 0, 0}, {-std::sin(a), std::cos(a), 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1});
}

// Chain sets mDir to 1, so the bone runs along row 1. The row is normalised so that dot products
// of two axes are cosines.
VxVector4 boneAxis(const uModel::Joint* j) { return vxNormalize3(vxRow(j->mWorld, 1)); }

f32 boneAngle(const VxMatrix& f) { return std::atan2(f.m[0][1], f.m[0][0]) * 180.0f / kVxPi; }

// Lives at namespace scope because setQueryService() is given its address. Both ground tests
// assign the callback before registering it, so neither relies on the other having run.
sCollision::QueryService gGround;

}  // namespace

TEST(IKSetup, DefaultsAndAttaching) {
    Skeleton s;
    uCnsIK ik;
    EXPECT_EQ(ik.mJointInfo[0].mJntNo, 1);
    EXPECT_EQ(ik.mJointInfo[2].mJntNo, 3);
    EXPECT_EQ(ik.mJointInfo[3].mJntNo, -1);
    EXPECT_EQ(ik.mJointNum, 3);
    EXPECT_EQ(ik.mEffNo, 2);
    for (s32 i = 0; i < 3; ++i) ik.mJointInfo[i].setJointNo(10 + i);
    EXPECT_EQ(ik.mpParentJnt, nullptr);  // no model yet
    ik.bindModel(&s.model);
    EXPECT_EQ(ik.mpParentJnt, s.joint(10));
    EXPECT_EQ(ik.mJointInfo[1].mCnsJoint.mpParentJnt, s.joint(11));
    EXPECT_EQ(ik.mJointInfo[2].mCnsJoint.mpParentJnt, s.joint(12));
    // The solver itself sits on the root joint, so slot 0's own hook stays unattached while slots
    // 1 and 2 hook their joints.
    EXPECT_EQ(ik.mJointInfo[0].mCnsJoint.mpParentJnt, nullptr);
    EXPECT_EQ(ik.mpEffectorTargetModel, &s.model);

    ik.mJointInfo[3].setJointNo(14);
    EXPECT_EQ(ik.mJointNum, 4);
    EXPECT_EQ(ik.mEffNo, 3);
    // The chain ends at the first empty slot: slots 2 and 3 still hold 12 and 14 here, yet the
    // count drops to 1. The update() below then clears those leftovers, so refilling slot 1 alone
    // does not bring the longer chain back.
    ik.mJointInfo[1].setJointNo(-1);
    EXPECT_EQ(ik.mJointNum, 1);
    EXPECT_EQ(ik.mEffNo, 0);
    ik.update();
    EXPECT_EQ(ik.mJointInfo[2].mJntNo, -1);
    EXPECT_EQ(ik.mJointInfo[3].mJntNo, -1);

    ik.setPriority(300);
    EXPECT_EQ(ik.mPriority, 300u);
    ik.shiftOrigin({10, 0, 0, 0}, {});
    EXPECT_EQ(ik.mEffectorPos.x, 10.0f);
    EXPECT_EQ(ik.mUpVectorPos.x, 10.0f);
    ik.remove();
    EXPECT_EQ(ik.mpParentJnt, nullptr);
}

TEST(IKSetup, TargetJointsAreReportedAsDependencies) {
    Skeleton s;
    uCnsIK ik;
    ik.setModel(&s.model);
    EXPECT_EQ(ik.getDependJointNum(), 0u);
    ik.mEffectorTargetModelEnable = true;
    ik.mEffectorTargetJointNo = 13;
    EXPECT_EQ(ik.getDependJointNum(), 1u);
    // The index 5 lies past the count of 1 and still yields the effector's joint, so a non-null
    // result does not prove that an index was in range.
    EXPECT_EQ(ik.getDependJoint(5), s.joint(13));
    ik.mUpVectorTargetModelEnable = true;
    ik.mUpVectorTargetJointNo = 14;
    EXPECT_EQ(ik.getDependJointNum(), 2u);
    EXPECT_EQ(ik.getDependJoint(0), s.joint(13));
    EXPECT_EQ(ik.getDependJoint(1), s.joint(14));
    // The model has no joint 99, so the effector's entry drops out and the up vector's joint moves
    // from index 1 to index 0. An index is a place among the valid targets, not a fixed role.
    ik.mEffectorTargetJointNo = 99;
    EXPECT_EQ(ik.getDependJoint(0), s.joint(14));
}

TEST(IKSolve, TwoBonesReachTheTargetOnTheBendSide) {
    // Bones 1 and 1, the target 1 from the root: an equilateral triangle,
    // the middle joint 60 degrees off the target line.
    f32 side[2] = {};
    for (bool reverse : {false, true}) {
        Chain c;
        c.ik.mJointInfo[1].mReverse = reverse;
        c.solve({0, 0, 1, 0});
        const VxVector4 p10 = pos(c.s.joint(10)), p11 = pos(c.s.joint(11)), p12 = pos(c.s.joint(12));
        EXPECT_NEAR(dist(p12, {0, 0, 1, 0}), 0.0f, 1e-4f) << reverse;
        EXPECT_NEAR(dist(p11, p10), 1.0f, 1e-4f);
        EXPECT_NEAR(dist(p12, p11), 1.0f, 1e-4f);
        // With three sides of length 1 the middle joint stands over the midpoint of the target
        // line, at z 0.5, and sqrt(1 - 0.25) = 0.866 away from it. The sign of y is left to the
        // check after the loop.
        EXPECT_NEAR(p11.z, 0.5f, 1e-4f);
        EXPECT_NEAR(std::fabs(p11.y), 0.8660254f, 1e-4f);
        EXPECT_NEAR(p11.x, 0.0f, 1e-5f);
        side[reverse] = p11.y;
        EXPECT_EQ(c.ik.mStatus & uCnsIK::STATUS_OUT_OF_REACH, 0u);
        // The root's bone axis turns 60 degrees off the target line, the
        // middle joint's a further 120 degrees back.
        const VxVector4 a0 = boneAxis(c.s.joint(10)), a1 = boneAxis(c.s.joint(11));
        EXPECT_NEAR(vxDot3(a0, {0, 0, 1, 0}), 0.5f, 1e-4f);
        EXPECT_NEAR(vxDot3(a0, a1), -0.5f, 1e-4f);
    }
    // The product is negative only if the two heights have opposite signs, whichever side comes
    // first.
    EXPECT_LT(side[0] * side[1], 0.0f);  // reversed: the other side
}

TEST(IKSolve, TargetsOutOfReachOrDegenerate) {
    const struct {
        u32 joints;
        VxVector4 target;
        bool outOfReach;
    } cases[] = {
        {3, {0, 0, 5, 0}, true},  // beyond reach: stretched along the line
        {3, {0, 0, 0, 0}, false},  // on the root
        {3, {0, 2, 0, 0}, true},  // exactly at full length
        {4, {0, 0, 2, 0}, false},  // three bones
        {4, {0, 0, 7, 0}, true},  // three bones, beyond reach
        {4, {0, 1e-8f, 0, 0}, false},  // three bones, on the root
    };
    for (const auto& c : cases) {
        Chain chain(c.joints);
        chain.solve(c.target);
        // A target at exactly the full length of 2 already counts as out of reach. With three
        // bones the limit is 3, so (0, 0, 2) is within it.
        EXPECT_EQ((chain.ik.mStatus & uCnsIK::STATUS_OUT_OF_REACH) != 0, c.outOfReach) << c.target.z;
        for (u32 no : {10u, 11u, 12u, 14u}) EXPECT_TRUE(finite(chain.s.joint(no)->mWorld)) << no;
        // Bones keep their lengths.
        EXPECT_NEAR(dist(pos(chain.s.joint(11)), pos(chain.s.joint(10))), 1.0f, 1e-4f);
        EXPECT_NEAR(dist(pos(chain.s.joint(12)), pos(chain.s.joint(11))), 1.0f, 1e-4f);
        const u32 eff = c.joints == 4 ? 14u : 12u;
        // The bones have length 1 and number one fewer than the joints. For the target (0, 0, 5)
        // two bones must end at (0, 0, 2); for (0, 0, 7) three bones must end at (0, 0, 3).
        const f32 reach = static_cast<f32>(c.joints - 1);
        if (c.outOfReach) {
            const VxVector4 dirTo = vxNormalize3(c.target);
            EXPECT_NEAR(dist(pos(chain.s.joint(eff)), vxScale(dirTo, reach)), 0.0f, 1e-3f);
        } else if (vxLength3(c.target) > 0.5f) {
            // Targets on the root skip this check; for them finite matrices and unbroken bone
            // lengths are enough.
            EXPECT_NEAR(dist(pos(chain.s.joint(eff)), c.target), 0.0f, 1e-3f);
        }
    }
}

TEST(IKSolve, GuardsLeaveThePose) {
    // Records where joint 12 lies without the solver. It has to run before the variant is applied,
    // and it switches the solver back on so that the variant alone decides the outcome.
    const auto modelPose = [](Chain& c) {
        c.ik.mEnable = false;
        c.s.update();
        c.ik.mEnable = true;
        return pos(c.s.joint(12));
    };
    const auto variants = {0, 1, 2, 3, 4};
    for (int v : variants) {
        Chain c;
        const VxVector4 posed = modelPose(c);
        // A marker: if it survives, the solver returned before writing its status. An unchanged
        // pose alone would not show that.
        c.ik.mStatus = 0x40;
        switch (v) {
            case 0: c.ik.mEnable = false; break;
            case 1: c.ik.mBlendWeight = 0.0f; break;
            case 2: c.ik.mJointInfo[2].setJointNo(11); break;  // twice in the chain
            case 3: c.ik.mJointInfo[2].setJointNo(-1); break;  // two joints
            case 4: c.s.joint(11)->mTrans = {0, 0, 0, 0}; break;  // a bone of no length
        }
        c.solve({0, 0, 1, 0});
        // Variant 4 collapses the bone between joints 10 and 11, which moves joint 12 by itself,
        // so the recorded pose no longer applies and only finite matrices are asked for.
        if (v != 4) {
            EXPECT_NEAR(dist(pos(c.s.joint(12)), posed), 0.0f, 1e-5f) << v;
            EXPECT_EQ(c.ik.mStatus, 0x40u) << v;
        }
        for (u32 no : {10u, 11u, 12u}) EXPECT_TRUE(finite(c.s.joint(no)->mWorld)) << v;
    }
}

TEST(IKSolve, DegenerateAxesGiveNoNaN) {
    for (s32 up : {1, 4}) {  // the up axis on the bone axis
        Chain c;
        // Both codes name the axis that mDir already uses, so the two axes span no bend plane.
        c.ik.mUp = up;
        c.solve({0, 0, 1, 0});
        for (u32 no : {10u, 11u, 12u}) EXPECT_TRUE(finite(c.s.joint(no)->mWorld)) << up;
    }
}

TEST(IKSolve, HalfWeightKeepsTheBoneLengths) {
    Chain c;
    c.ik.mBlendWeight = 0.5f;
    c.ik.mJointInfo[1].mOffset = 0.5f;  // the solved bone is longer than the posed one
    c.solve({0, 0, 1, 0});
    const VxVector4 p10 = pos(c.s.joint(10)), p11 = pos(c.s.joint(11)), p12 = pos(c.s.joint(12));
    EXPECT_NEAR(c.ik.mJointInfo[1].mLen, 1.5f, 1e-5f);
    EXPECT_NEAR(dist(p11, p10), 1.0f, 1e-4f);
    // The second bone has its full solved length of 1.5 at half weight, not the 1.25 between posed
    // and solved. Averaging joint positions would also shorten the bones; turning them does not.
    EXPECT_NEAR(dist(p12, p11), 1.5f, 1e-4f);
    // The root's bone axis lies halfway between the posed and the solved one.
    const VxVector4 now = boneAxis(c.s.joint(10));
    const VxVector4 solved = vxNormalize3(vxRow(c.ik.mJointInfo[0].mResultMat, 1));
    EXPECT_NEAR(vxDot3(now, {0, 1, 0, 0}), vxDot3(now, solved), 1e-4f);
    // Without this the check above would also pass if the solver had not turned the bone at all,
    // as both angles would then be zero.
    EXPECT_LT(vxDot3(now, {0, 1, 0, 0}), 0.999f);
}

TEST(IKSolve, UpPointChoosesTheBendSide) {
    f32 side[2];
    for (int i = 0; i < 2; ++i) {
        Chain c;
        // The point lies beside the middle of the line from root to target, so the two runs differ
        // only in the side it is on.
        c.ik.setUpVectorPos({0, i == 0 ? 5.0f : -5.0f, 0.5f, 0});
        c.solve({0, 0, 1, 0});
        side[i] = pos(c.s.joint(11)).y;
        EXPECT_NEAR(dist(pos(c.s.joint(12)), {0, 0, 1, 0}), 0.0f, 1e-4f);
    }
    EXPECT_LT(side[0] * side[1], 0.0f);
}

TEST(IKSolve, EffectorTargetJoint) {
    Chain c;
    Skeleton other;
    // Written straight into the world matrix; this skeleton is not updated, so the value stands.
    // The point is sqrt(0.25 + 1) = 1.118 from the root, within the reach of 2.
    other.joint(13)->mWorld = rows({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0.5f, 1, 1});
    c.ik.mManipulateEffectorPos = false;
    c.ik.mpEffectorTargetModel = &other.model;
    c.ik.mEffectorTargetModelEnable = true;
    c.ik.mEffectorTargetJointNo = 13;
    c.s.update();
    EXPECT_NEAR(dist(pos(c.s.joint(12)), {0, 0.5f, 1, 0}), 0.0f, 1e-4f);
    // An outside position wins over the target joint.
    c.solve({0, 0, 1, 0});
    EXPECT_NEAR(dist(pos(c.s.joint(12)), {0, 0, 1, 0}), 0.0f, 1e-4f);
}

TEST(IKLimits, JointRotationLimit) {
    uCnsIK ik;
    const VxMatrix r = vxIdentity();
    const struct {
        f32 bone, lo, hi;
        f32 expected;
        bool changed;
    } cases[] = {
        {120, -90, 90, 90, true}, {-120, -90, 90, -90, true},   {45, -90, 90, 45, false},
        {0, 30, 30, 30, true},    {170, -180, 180, 170, false},
    };
    for (const auto& c : cases) {
        VxMatrix f = boneAt(c.bone);
        // An angle outside the range goes to the nearer limit: 120 is 30 away from 90 but 150 from
        // -90. Equal limits pin the bone to that angle, and the full circle leaves 170 as it is.
        EXPECT_EQ(ik.limitJointRotation(&f, r, c.lo, c.hi, nullptr), c.changed) << c.bone;
        EXPECT_NEAR(boneAngle(f), c.expected, 1e-3f) << c.bone;
    }
    // With memory the bone goes back to the side it was last on.
    VxVector4 memory{0, 0, 0, 0};
    VxMatrix f = boneAt(-80);
    // Nothing is clamped at -80, yet the call stores the side in memory. That is why 120 now goes
    // to -90, where it went to 90 without memory; the bone does not flip across the forbidden
    // range.
    EXPECT_FALSE(ik.limitJointRotation(&f, r, -90, 90, &memory));
    f = boneAt(120);
    EXPECT_TRUE(ik.limitJointRotation(&f, r, -90, 90, &memory));
    EXPECT_NEAR(boneAngle(f), -90.0f, 1e-3f);
    // A bone along the plane normal has no angle: left alone.
    f = rows({0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0, 1});
    // The limits leave out 0, so treating the missing angle as 0 would show up as a clamp.
    EXPECT_FALSE(ik.limitJointRotation(&f, r, 10, 20, nullptr));
    EXPECT_TRUE(finite(f));
}

TEST(IKLimits, EffectorPitchAndDistance) {
    uCnsIK ik;
    const VxMatrix l = vxIdentity();
    const f32 s60 = 0.8660254f;
    VxVector4 d{0.5f * 10, 0, -s60 * 10, 0}, t = d;
    VxMatrix o = vxIdentity();
    // The direction is 10 long and pitched 60 degrees from +X towards -Z. The frame stops at 45
    // degrees, and d is projected onto that limited direction, which leaves 10 * cos(60 - 45) =
    // 9.66.
    ik.limitEffector(&o, &d, &t, {0, 1, 0, 0}, nullptr, l, -45, 45, -180, 180, 0, 1000);
    EXPECT_NEAR(o.m[0][0], 0.70710678f, 1e-4f);
    EXPECT_NEAR(o.m[0][2], -0.70710678f, 1e-4f);
    EXPECT_NEAR(vxLength3(d), 10.0f * std::cos(15.0f * kVxPi / 180.0f), 1e-3f);

    // Too near: moved out to the minimum along the limited direction.
    d = {5, 0, 0, 0}, t = d;
    ik.limitEffector(&o, &d, &t, {0, 1, 0, 0}, nullptr, l, -45, 45, -180, 180, 40, 100);
    EXPECT_NEAR(t.x, 40.0f, 1e-4f);
    // Straight along -Z: no in-plane part, no NaN.
    d = {0, 0, -3, 0}, t = d;
    o = vxIdentity();
    ik.limitEffector(&o, &d, &t, {0, 1, 0, 0}, nullptr, l, -45, 45, -90, 90, 0, 100);
    EXPECT_TRUE(finite(o));
    EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(t.z));
}

TEST(IKGround, SegmentTestUnderTheEffector) {
    // Stands in for an endless floor at y 0: a segment hits if it starts at or above it and ends
    // at or below it. The return value is the number of hits.
    gGround.checkLineSegment = [](const VxVector4 seg[2], u8, sCollision::TriangleInfo* out,
                                  const sCollision::Param&) -> s32 {
        if (seg[0].y < 0.0f || seg[1].y > 0.0f) return 0;
        out->mHitPos = {seg[0].x, 0, seg[0].z, 0};
        // The normal has length 2, so mGroundNormal.y comes out as 1 only if checkGround()
        // normalises it.
        out->mPlane = {0, 2, 0, 0};
        return 1;
    };
    sCollision::setQueryService(&gGround);
    uCnsIK ik;
    sCollision::TriangleInfo hit;
    const struct {
        f32 y;
        s32 result;
        f32 after;
    } cases[] = {{15, 2, 15}, {10, 1, 10}, {8, 1, 10}, {40, 0, 40}};
    // The default settings hold the effector 10 above the floor. At 8 it is lifted to 10 and the
    // result is 1, as it is at 10 exactly; 15 gives 2 and stays put; from 40 the segment finds no
    // floor and the result is 0.
    for (const auto& c : cases) {
        VxVector4 p{1, c.y, 2, 0};
        EXPECT_EQ(ik.checkGround(&p, &hit), c.result) << c.y;
        EXPECT_NEAR(p.y, c.after, 1e-5f) << c.y;
    }
    EXPECT_NEAR(ik.mGroundNormal.y, 1.0f, 1e-6f);
    // Keeps this floor away from later tests, and sets up the case below: without a service the
    // result is 0 and the ground distance is huge.
    sCollision::setQueryService(nullptr);
    VxVector4 p{0, 0, 0, 0};
    EXPECT_EQ(ik.checkGround(&p, &hit), 0);
    EXPECT_GT(ik.mGroundDistance, 1e7f);
}

TEST(IKJoint, EffectorTurnsToTheEffectorRotation) {
    Chain c;
    c.ik.mManipulateEffectorRot = true;
    c.ik.mEffectorRot = rotationY(90);
    c.solve({0, 0, 1, 0});
    const VxMatrix& e = c.s.joint(12)->mWorld;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(e.m[r][k], c.ik.mEffectorRot.m[r][k], 1e-3f) << r << k;
    EXPECT_NEAR(dist(pos(c.s.joint(12)), {0, 0, 1, 0}), 0.0f, 1e-4f);
}

TEST(IKJoint, EffectorFitsTheGround) {
    gGround.checkLineSegment = [](const VxVector4 seg[2], u8, sCollision::TriangleInfo* out,
                                  const sCollision::Param&) -> s32 {
        if (seg[0].y < 0.0f || seg[1].y > 0.0f) return 0;
        out->mHitPos = {seg[0].x, 0, seg[0].z, 0};
        out->mPlane = {0, 1, 0, 0};
        return 1;
    };
    sCollision::setQueryService(&gGround);
    Chain c;
    c.ik.mCollisionEnable = true;
    c.ik.mHeelOffset = 0.5f;
    c.ik.mHeelHeight = 1.0f;
    // The effector posed tilted: the fit turns its Y axis onto the normal.
    c.s.joint(12)->mQuat = {0.2588190f, 0, 0, 0.9659258f};
    c.solve({0, 0.2f, 1, 0});
    sCollision::setQueryService(nullptr);
    EXPECT_EQ(c.ik.mStatus & 0xFu, uCnsIK::STATUS_GROUND | uCnsIK::STATUS_NEAR_GROUND | uCnsIK::STATUS_FIT_BLENDED);
    // The lift is written back into mEffectorPos, so the 0.2 handed to solve() is replaced by the
    // heel offset of 0.5.
    EXPECT_NEAR(c.ik.mEffectorPos.y, 0.5f, 1e-5f);
    const VxVector4 up = vxNormalize3(vxRow(c.s.joint(12)->mWorld, 1));
    EXPECT_NEAR(up.y, 1.0f, 1e-4f);
    EXPECT_NEAR(dist(pos(c.s.joint(12)), {0, 0.5f, 1, 0}), 0.0f, 1e-4f);
}

TEST(IKSetup, ResourceFileGivesTheChainAndSettings) {
    rCnsIK file;
    file.mJointNum = 3;
    for (s32 i = 0; i < 3; ++i) file.mJoint[i].mJntNo = 10 + i;
    file.mJoint[1].mReverse = true;
    file.mDir = 1, file.mUp = 2, file.mHeelHeight = -5.0f, file.mPri = 77;
    file.mEffectorTargetModel = true;
    VxMemoryStream out(0x1000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    ASSERT_TRUE(file.save(&out));
    // Copies what was written, up to tell(), not the whole buffer. The bytes are read twice, here
    // and by the wrong class at the end.
    std::vector<u8> bytes(out.getBuffer(), out.getBuffer() + out.tell());
    auto* res = new rCnsIK;
    {
        VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        ASSERT_TRUE(res->load(&in));
    }
    EXPECT_EQ(res->mJoint[2].mJntNo, 12);
    EXPECT_TRUE(res->mJoint[1].mReverse);

    Skeleton s;
    uCnsIK ik;
    ik.bindModel(&s.model);
    // Attaches the chain at once, since the model is already bound; no update() of the solver is
    // needed before the checks.
    ik.setResource(res);
    EXPECT_EQ(ik.mPriority, 77u);
    EXPECT_EQ(ik.mJointNum, 3);
    EXPECT_EQ(ik.mpParentJnt, s.joint(10));
    EXPECT_EQ(ik.mJointInfo[2].mCnsJoint.mpParentJnt, s.joint(12));
    EXPECT_TRUE(ik.mJointInfo[1].mReverse);
    // The negative height in the file is raised to zero.
    EXPECT_EQ(ik.mHeelHeight, 0.0f);
    // With mEffectorTargetModel set in the resource the target model is left null, where
    // bindModel() alone picks the solver's own model.
    EXPECT_EQ(ik.mpEffectorTargetModel, nullptr);
    ik.setEffectorPos({0, 0, 1, 0});
    s.update();
    EXPECT_NEAR(dist(pos(s.joint(12)), {0, 0, 1, 0}), 0.0f, 1e-4f);

    // Another class changes nothing; null drops the resource.
    rCnsMatrix other;
    ik.setResource(&other);
    EXPECT_EQ(ik.getResource(), res);
    ik.setResource(nullptr);
    EXPECT_EQ(ik.getResource(), nullptr);
    // An object file of another format is refused.
    rCnsMatrix m;
    VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    EXPECT_FALSE(m.load(&in));
    ik.remove();
    res->release();
}

}  // namespace constraint_ik_test
