/*
 * Checks the two- and three-bone IK solver by comparing solved joints with positions worked out by
 * hand. Most solving tests build a TinyChain, change its settings, then call solve, which stores
 * the target and runs one model update. Results are read from the joints' world matrices or from
 * the solver's own arrays and flags. The remaining tests call the solver without an update, for
 * axis codes, attaching, the ground check and resource settings. Settings must be in place before
 * the update, because that is when the chain is solved.
 */
#include <gtest/gtest.h>

#include "engine/animation/rConstraint.h"
#include "engine/animation/tests/CnsFixture.h"
#include "engine/animation/uCnsTinyIK.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/math/VxVectorOps.h"

namespace constraint_tiny_ik_test {

using namespace cnstest;

namespace {

VxVector4 pos(const uModel::Joint* j) { return {j->mWorld.m[3][0], j->mWorld.m[3][1], j->mWorld.m[3][2], 0.0f}; }
f32 dist(const VxVector4& a, const VxVector4& b) { return vxLength3(vxSub(a, b)); }

// A tiny IK over 10 - 11 - 12 (- 14), bones of length 1 along +Y, aiming
// at a fixed target.
struct TinyChain {
    // Accepts at most 4 joints, the size of the table below. The fourth joint number is 14, not
    // 13.
    explicit TinyChain(u32 joints = 3) {
        ik.bindModel(&s.model);
        const u32 nos[] = {10, 11, 12, 14};
        for (u32 i = 0; i < joints; ++i) ik.setJointNo(i, nos[i]);
        ik.mAttr |= uCnsTinyIK::ATTR_EFF_POS;
    }
    // Detaches the solver while the skeleton is still alive.
    ~TinyChain() { ik.remove(); }
    void solve(const VxVector4& target) {
        ik.mEffPos = target;
        s.update();
    }
    // Declared before the solver: members are destroyed in reverse order, so the model outlives
    // the constraint bound to it.
    Skeleton s;
    uCnsTinyIK ik;
};

}  // namespace

// Codes 1 to 3 and 5 to 7 pair up as opposite directions of one axis. Swapping dir and up, or
// reversing either, moves the side code by 4: (1, 2) gives 7, while (2, 1) and (5, 2) give 3. A
// zero code, or two codes on the same axis such as (2, 6), gives 0.
TEST(TinyIK, SideAxisCodes) {
    const struct {
        u32 dir, up, side;
    } cases[] = {{1, 2, 7}, {1, 3, 2}, {2, 1, 3}, {2, 3, 5}, {3, 1, 6}, {3, 2, 1},
                 {5, 2, 3}, {2, 6, 0}, {0, 2, 0}, {6, 3, 1}, {2, 7, 1}};
    for (const auto& c : cases) EXPECT_EQ(uCnsTinyIK::calcSideAxis(c.dir, c.up), c.side) << c.dir << " " << c.up;
    uCnsTinyIK ik;
    EXPECT_EQ(ik.getIKSideAxis(), 1u);
    EXPECT_EQ(ik.getFitSideAxis(), 1u);
    ik.setIKDir(2);
    ik.setIKUp(6);
    EXPECT_EQ(ik.getIKSideAxis(), 0u);
}

TEST(TinyIK, AttachesOnTheEffectorOfThreeOrFourJoints) {
    Skeleton s;
    uCnsTinyIK ik;
    ik.bindModel(&s.model);
    ik.setJointNo(0, 10);
    ik.setJointNo(1, 11);
    // Slot 2 is still unset and ends the count, so the joint in slot 3 does not make the chain
    // long enough to attach.
    ik.setJointNo(3, 12);  // {10, 11, 255, 12}: two joints
    EXPECT_EQ(ik.mpParentJnt, nullptr);
    ik.setJointNo(2, 12);
    ik.setJointNo(3, 14);
    EXPECT_EQ(ik.mpParentJnt, s.joint(14));
    EXPECT_NE(ik.mSolveFlags & uCnsTinyIK::SOLVE_ATTACHED, 0u);
    // Bone i runs from slot i to slot i + 1, so index 2 is the last bone of a four-joint chain,
    // from 12 to 14.
    EXPECT_FLOAT_EQ(ik.mBoneLength[2], 1.0f);
    ik.remove();
    EXPECT_EQ(ik.mSolveFlags & uCnsTinyIK::SOLVE_ATTACHED, 0u);
}

TEST(TinyIK, TwoBoneSolves) {
    // The root is at the origin and the straight pose ends at (0, 2, 0). The target (0, 1, 1) is
    // sqrt(2) away, which bends two unit bones at a right angle and leaves two mirrored knees, (0,
    // 1, 0) and (0, 0, 1). At distance 5 the chain only stretches to its full length of 2.
    const struct {
        VxVector4 target;
        u32 attr;
        VxVector4 p1, p2;
    } cases[] = {
        {{0, 1, 1, 0}, 0, {0, 1, 0, 0}, {0, 1, 1, 0}},  // bend
        {{0, 1, 1, 0}, uCnsTinyIK::ATTR_FLIP_KNEE, {0, 0, 1, 0}, {0, 1, 1, 0}},  // the other knee
        {{0, 5, 0, 0}, 0, {0, 1, 0, 0}, {0, 2, 0, 0}},  // out of reach
        {{0, 0, 0, 0}, 0, {0, 1, 0, 0}, {0, 2, 0, 0}},  // on the root: the pose stays
    };
    for (const auto& c : cases) {
        TinyChain t;
        t.ik.mAttr |= c.attr;
        t.solve(c.target);
        EXPECT_NEAR(dist(pos(t.s.joint(11)), c.p1), 0.0f, 1e-4f) << c.target.y << " " << c.attr;
        EXPECT_NEAR(dist(pos(t.s.joint(12)), c.p2), 0.0f, 1e-4f) << c.target.y << " " << c.attr;
        // Covers the rotation rows too, which the position checks above do not read.
        for (u32 no : {10u, 11u, 12u}) EXPECT_TRUE(finite(t.s.joint(no)->mWorld));
        EXPECT_EQ(t.ik.mSolveJointNum, 3u);
    }
    // The joints turn onto their solved bones (+Y axis along the bone).
    TinyChain t;
    t.solve({0, 1, 1, 0});
    // The solved second bone runs from (0, 1, 0) to (0, 1, 1), so the joint's Y row must point
    // along +Z.
    EXPECT_NEAR(t.s.joint(11)->mWorld.m[1][2], 1.0f, 1e-4f);
}

TEST(TinyIK, TooNearFoldsBackThroughTheRoot) {
    TinyChain t;
    // Overrides the length after the constructor has attached the chain. The end can come no
    // nearer to the root than 1 - 0.5 = 0.5, so 0.2 cannot be reached: the first bone points away
    // from the target and the second folds back, ending at z = -0.5.
    t.ik.mBoneLength[1] = 0.5f;  // bones 1 and 0.5, the target 0.2 away
    t.ik.mAttr |= 0;
    t.ik.mEffPos = {0, 0, 0.2f, 0};
    t.s.update();
    EXPECT_NEAR(dist(t.ik.mSolvePos[1], {0, 0, -1, 0}), 0.0f, 1e-5f);
    EXPECT_NEAR(dist(t.ik.mSolvePos[2], {0, 0, -0.5f, 0}), 0.0f, 1e-5f);
}

TEST(TinyIK, ThreeBoneSolves) {
    // The straight pose is 3 long. Targets nearer than that set the push flag, even (0, 2.9, 0.1)
    // at about 2.902, and the one at 10 sets the pull flag.
    const struct {
        VxVector4 target;
        bool reach;
        u32 flag;
    } cases[] = {
        {{0, 1.5f, 1, 0}, true, uCnsTinyIK::SOLVE_PUSH},
        {{0, 10, 0, 0}, false, uCnsTinyIK::SOLVE_PULL},
        {{0, 0.5f, 0.5f, 0}, true, uCnsTinyIK::SOLVE_PUSH},
        {{0, 2.9f, 0.1f, 0}, true, uCnsTinyIK::SOLVE_PUSH},  // nearer than the straight pose
    };
    for (const auto& c : cases) {
        TinyChain t(4);
        t.solve(c.target);
        const VxVector4 p[4] = {t.ik.mSolvePos[0], t.ik.mSolvePos[1], t.ik.mSolvePos[2], t.ik.mSolvePos[3]};
        for (u32 i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(p[i].x + p[i].y + p[i].z)) << i;
        EXPECT_NEAR(dist(p[1], p[0]), 1.0f, 1e-3f) << c.target.y;
        EXPECT_NEAR(dist(p[2], p[1]), 1.0f, 1e-3f) << c.target.y;
        EXPECT_NEAR(dist(p[3], p[2]), 1.0f, 1e-3f) << c.target.y;
        // An unreachable target is checked only for bone lengths, flag and finite values.
        if (c.reach) {
            EXPECT_NEAR(dist(p[3], c.target), 0.0f, 1e-3f) << c.target.y;
        }
        EXPECT_EQ(t.ik.mSolveFlags & (uCnsTinyIK::SOLVE_PUSH | uCnsTinyIK::SOLVE_PULL), c.flag) << c.target.y;
        EXPECT_NEAR(dist(pos(t.s.joint(14)), p[3]), 0.0f, 1e-3f);
        EXPECT_EQ(t.ik.mSolveJointNum, 4u);
    }
}

TEST(TinyIK, GuardsAndBlending) {
    TinyChain off;
    off.ik.mEnable = false;
    off.solve({0, 1, 1, 0});
    EXPECT_NEAR(dist(pos(off.s.joint(12)), {0, 2, 0, 0}), 0.0f, 1e-5f);
    TinyChain zero;
    zero.ik.mBlendWeight = 0.0f;
    zero.solve({0, 1, 1, 0});
    EXPECT_NEAR(dist(pos(zero.s.joint(12)), {0, 2, 0, 0}), 0.0f, 1e-5f);
    // Half weight moving the target: the effector goes half-way.
    TinyChain half;
    // The target moves from the current effector (0, 2, 0) half-way to (0, 0, 2), giving (0, 1,
    // 1), which the chain can reach exactly.
    half.ik.mBlendWeight = 0.5f;
    half.solve({0, 0, 2, 0});
    EXPECT_NEAR(dist(pos(half.s.joint(12)), {0, 1, 1, 0}), 0.0f, 1e-4f);
    // Half weight blending the joints: bones keep their solved lengths.
    TinyChain mix;
    mix.ik.mBlendWeight = 0.5f;
    // Averaging positions would put joint 12 at (0, 1.5, 0.5), only about 0.71 from joint 11 at
    // (0, 1, 0), so the length checks below tell the two methods apart.
    mix.ik.mBlendMode = 0;
    mix.solve({0, 1, 1, 0});
    EXPECT_NEAR(dist(pos(mix.s.joint(11)), pos(mix.s.joint(10))), 1.0f, 1e-4f);
    EXPECT_NEAR(dist(pos(mix.s.joint(12)), pos(mix.s.joint(11))), 1.0f, 1e-4f);
    for (u32 no : {10u, 11u, 12u}) EXPECT_TRUE(finite(mix.s.joint(no)->mWorld));
}

TEST(TinyIK, GroundPlaneLiftsTheTargetAndFitsTheEffector) {
    uCnsTinyIK ik;
    ik.mCollisionMode = 1;
    ik.mGroundLevel = 0.0f;
    VxVector4 t{0, 13, 0, 0};
    // A height of 13 less the default offset of 10 leaves 3 above the plane. State 1 leaves the
    // target alone; state 2 means it was raised to level plus offset, as with 4 becoming 10 below.
    EXPECT_EQ(ik.checkGround(&t), 1u);  // the offset target 3 above the plane
    EXPECT_FLOAT_EQ(ik.mGroundDist, 3.0f);
    EXPECT_FLOAT_EQ(t.y, 13.0f);
    t = {0, 4, 0, 0};
    EXPECT_EQ(ik.checkGround(&t), 2u);
    EXPECT_FLOAT_EQ(t.y, 10.0f);
    EXPECT_FLOAT_EQ(ik.mGroundDist, 0.0f);

    // In a chain: the target below the plane is lifted and the effector's
    // Y axis turned onto the ground normal.
    TinyChain c;
    c.ik.mAttr |= uCnsTinyIK::ATTR_GROUND_CHECK | uCnsTinyIK::ATTR_GROUND_FIT;
    c.ik.mCollisionMode = 1;
    // Level 0.5 plus offset 0.5 lifts the target (0, 0, 1) to (0, 1, 1), the same right-angle bend
    // as in the two-bone test.
    c.ik.mGroundLevel = 0.5f;
    c.ik.mGroundOffset = 0.5f;
    c.ik.mFitMode = 1;
    // A tilt of 30 degrees about X, so the effector's Y axis ends upright only if the fit turns
    // it.
    c.s.joint(12)->mQuat = {0.2588190f, 0, 0, 0.9659258f};
    c.solve({0, 0, 1, 0});
    EXPECT_EQ(c.ik.mGroundState, 2u);
    EXPECT_NEAR(dist(pos(c.s.joint(12)), {0, 1, 1, 0}), 0.0f, 1e-4f);
    EXPECT_NEAR(vxNormalize3(vxRow(c.s.joint(12)->mWorld, 1)).y, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(c.ik.mFitBlendRate, 1.0f);
}

TEST(TinyIK, ResourceFileSettingsAndBinding) {
    rCnsTinyIK file;
    file.mJointNo[0] = 10, file.mJointNo[1] = 11, file.mJointNo[2] = 12;
    file.mIKDir = 2, file.mIKUp = 6, file.mAttr2 = 0x1234, file.mCashRange = 7.0f;
    VxMemoryStream out(0x1000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    ASSERT_TRUE(file.write(&out));
    EXPECT_FALSE(file.save(&out));
    // Copies just the bytes written, up to the stream position, not the whole reserved buffer.
    std::vector<u8> bytes(out.getBuffer(), out.getBuffer() + out.tell());
    auto* res = new rCnsTinyIK;
    {
        VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        ASSERT_TRUE(res->load(&in));
    }
    EXPECT_EQ(res->mJointNo[2], 12u);

    Skeleton s;
    uCnsTinyIK ik;
    ik.bindModel(&s.model);
    ik.mPriority = 55;
    ik.setResource(res);
    // Setting the resource attaches at once, without an update. The file leaves the fourth slot
    // unset, so the effector is slot 2.
    EXPECT_EQ(ik.mpParentJnt, s.joint(12));
    // Bit 0x1000 of the file's 0x1234 does not reach the solver's attributes.
    EXPECT_EQ(ik.mAttr, 0x234u);
    EXPECT_EQ(ik.getIKSideAxis(), 0u);  // both on Y
    EXPECT_EQ(ik.mCashRange, 7.0f);
    EXPECT_EQ(ik.mPriority, 55u);  // not taken from this resource
    // Null through setResource changes nothing; binding null detaches.
    ik.setResource(nullptr);
    EXPECT_EQ(ik.getResource(), res);
    ik.bindResource(nullptr);
    EXPECT_EQ(ik.mpParentJnt, nullptr);
    // Settings already copied from the resource survive the detach.
    EXPECT_EQ(ik.mCashRange, 7.0f);
    res->release();
}

}  // namespace constraint_tiny_ik_test
