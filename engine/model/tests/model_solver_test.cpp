/*
 * Runs the joint solver of uModel on small skeletons and checks where the joints land. A test
 * builds a chain, writes the solver's inputs into the joints (a pole in the first joint's mTrans,
 * a target in a later joint's mTrans and mQuat), then runs either solveJointTypes() or one kernel
 * directly. The solve overwrites those inputs with parent-relative values, so they must be written
 * again before another solve. Positions are mostly checked by multiplying the local values up the
 * parent chain, independently of the mWorld matrices the solver leaves behind. The fixture shares
 * one HookModel among the helpers, and its j() and at() count from the chain's first joint.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/math/VxConstants.h"
#include "engine/math/VxCurve.h"
#include "engine/model/uModel.h"
#include "testing/AnimFixture.h"

using namespace animtest;

namespace {

// Default tolerance of expectNear3 and expectSameRotation. It leaves room for f32 rounding through
// several matrix products and square roots on chains a few units long.
constexpr f32 kTol = 2e-5f;

// A model whose solver hooks record what they are offered and may move the
// target, as a ground or a hand-placing model class would.
class HookModel : public uModel {
public:
    // Both overrides share one recorder and differ only in the counter, so a test can tell whether
    // a leg kernel or a limb kernel asked.
    bool adjustFoot(Joint* joint, VxVector4* point) override { return hook(joint, point, &footCalls); }
    bool adjustLimbEnd(Joint* joint, VxVector4* point) override { return hook(joint, point, &limbCalls); }

    int footCalls = 0;
    int limbCalls = 0;
    // What the last hook call was given: the point argument, and the joint's mWorld as it stood
    // before moveTarget changed it. build() resets the counters but not these two, nor moveTarget.
    VxVector4 point{};
    VxMatrix offered{};
    std::function<void(Joint*)> moveTarget;

private:
    bool hook(Joint* joint, VxVector4* p, int* calls) {
        ++*calls;
        // Both copies must be taken before moveTarget runs, because it edits joint->mWorld in
        // place and the tests compare the target as first offered.
        point = *p;
        offered = joint->mWorld;
        // Without a mover the joint is left as it came and the result is false; true is returned
        // only after moveTarget has had its chance to rewrite the target.
        if (!moveTarget) return false;
        moveTarget(joint);
        return true;
    }
};

VxVector4 v3(f32 x, f32 y, f32 z) { return {x, y, z, 0.0f}; }
// Matrices hold the axes in rows 0 to 2 and the origin in row 3, so a child's frame in outer space
// is child * parent. w is set to 0 to let origins and directions go through the same vector
// helpers.
VxVector4 originOf(const VxMatrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2], 0.0f}; }
VxVector4 rowOf(const VxMatrix& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2], 0.0f}; }
f32 dist(const VxVector4& a, const VxVector4& b) { return vxLength3(vxSub(a, b)); }
VxVector4 pointThrough(const VxVector4& p, const VxMatrix& m) {
    VxVector4 r = vxTransformPoint(p, m);
    // Clears w so that the result compares and subtracts like the vectors from v3() and
    // originOf().
    r.w = 0.0f;
    return r;
}
void expectNear3(const VxVector4& a, const VxVector4& b, f32 tol = kTol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
// Equal up to the sign of the whole quaternion.
void expectSameRotation(const VxVector4& a, const VxVector4& b, f32 tol = kTol) {
    // q and -q describe the same rotation. A negative dot product means the two lie on opposite
    // halves, so b is negated before the components are compared.
    const f32 s = vxDot4(a, b) < 0.0f ? -1.0f : 1.0f;
    expectNear4(a, vxScale(b, s), tol);
}
// The part of a perpendicular to d, normalised.
VxVector4 across(const VxVector4& a, const VxVector4& d) { return vxNormalize3(vxCross3(d, vxCross3(a, d))); }
bool finite4(const VxVector4& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}
VxMatrix turnAbout(f32 x, f32 y, f32 z, f32 degrees) {
    // Goes through Joint::getLocalMatrix so that expected matrices follow the same row layout and
    // turning direction as the joints under test.
    uModel::Joint j;
    j.mQuat = axisAngle(x, y, z, degrees);
    VxMatrix m;
    return *j.getLocalMatrix(&m);
}

struct Solver : ::testing::Test {
    void TearDown() override {
        // The model lets go of the resource before the fixture drops its own reference. resource
        // stays null in a test that never calls build().
        unit.setModel(nullptr);
        if (resource) resource->release();
    }
    void build(const std::vector<JointSpec>& joints) {
        // Tests call this repeatedly in loops, so the previous skeleton is detached and released
        // first; otherwise each round would leave a resource behind.
        if (resource) {
            unit.setModel(nullptr);
            resource->release();
        }
        resource = loadModel(skeleton(joints));
        unit.setModel(resource);
        // Counts start again with each skeleton, which lets a test expect exactly one hook call
        // per solve.
        unit.footCalls = unit.limbCalls = 0;
        ASSERT_EQ(unit.getJointNum(), joints.size());
    }
    // thigh 10 at the origin, then knee 11, (ankle 12,) foot: offsets given.
    void leg(const std::vector<VxVector4>& offsets, u8 thighParent = 255) {
        std::vector<JointSpec> js;
        // An extra joint 9 goes in at index 0 when a parent is wanted, so thighParent can only
        // usefully be 255 (none) or 0. With two offsets and a parent the indices 0 to 3 hold
        // joints 9, 10, 11 and 12.
        if (thighParent != 255) js.push_back({9, 255, v3(0, 0, 0)});
        // Index of joint 10: 0 without a parent, 1 with one. Offset i then belongs to joint 11 +
        // i, whose parent is index first + i, the joint just before it.
        const u8 first = static_cast<u8>(js.size());
        js.push_back({10, thighParent, v3(0, 0, 0)});
        for (size_t i = 0; i < offsets.size(); ++i)
            js.push_back({static_cast<u8>(11 + i), static_cast<u8>(first + i), offsets[i]});
        build(js);
        base = first;
    }
    // Takes a position in the chain, not a joint number: j(0) is the thigh with or without a
    // parent above it. The kernels called directly take the joint number, 10.
    uModel::Joint& j(u32 i) { return *unit.getJoint(base + i); }
    // A joint's frame in solver space, from the local values.
    VxMatrix world(u32 i, const VxMatrix& m = vxIdentity()) {
        VxMatrix w;
        unit.getJoint(i)->getLocalMatrix(&w);
        // Climbs the mParent indices until 255, putting each parent on the right, and applies the
        // base matrix last. mWorld is not read, so a wrong local rotation or translation shows up
        // here even if the solver's own matrices look right.
        for (u32 p = unit.getJoint(i)->mParent; p != 255; p = unit.getJoint(p)->mParent) {
            VxMatrix l;
            w = vxMul(w, *unit.getJoint(p)->getLocalMatrix(&l));
        }
        return vxMul(w, m);
    }
    VxMatrix chainWorld(u32 i, const VxMatrix& m = vxIdentity()) { return world(base + i, m); }
    VxVector4 at(u32 i, const VxMatrix& m = vxIdentity()) { return originOf(chainWorld(i, m)); }

    struct Snapshot {
        std::vector<VxVector4> quat, trans;
        std::vector<VxMatrix> worlds;
    };
    // Copies the rotation, translation and world matrix of each joint by value, so later solves
    // cannot alter the record.
    Snapshot snapshot() {
        Snapshot s;
        for (u32 i = 0; i < unit.getJointNum(); ++i) {
            s.quat.push_back(unit.getJoint(i)->mQuat);
            s.trans.push_back(unit.getJoint(i)->mTrans);
            s.worlds.push_back(unit.getJoint(i)->mWorld);
        }
        return s;
    }
    void expectUnchanged(const Snapshot& s) {
        for (u32 i = 0; i < unit.getJointNum(); ++i) {
            // Compares bytes rather than values: a joint that was solved and came back almost the
            // same, or with a zero of the other sign, still counts as changed.
            EXPECT_EQ(0, std::memcmp(&s.quat[i], &unit.getJoint(i)->mQuat, sizeof(VxVector4))) << i;
            EXPECT_EQ(0, std::memcmp(&s.trans[i], &unit.getJoint(i)->mTrans, sizeof(VxVector4))) << i;
            EXPECT_EQ(0, std::memcmp(&s.worlds[i], &unit.getJoint(i)->mWorld, sizeof(VxMatrix))) << i;
        }
    }
    void expectFinite() {
        for (u32 i = 0; i < unit.getJointNum(); ++i) {
            const uModel::Joint& jt = *unit.getJoint(i);
            EXPECT_TRUE(finite4(jt.mQuat)) << i;
            EXPECT_TRUE(finite4(jt.mTrans)) << i;
            // All four rows are checked, so a bad axis in mWorld is caught even when the origin is
            // finite.
            for (int r = 0; r < 4; ++r) EXPECT_TRUE(finite4(rowOf(jt.mWorld, r))) << i;
        }
    }

    rModel* resource = nullptr;
    HookModel unit;
    // Index of the chain's first joint, set by leg(). Tests that call build() directly address
    // joints by plain index instead.
    u32 base = 0;
    const VxMatrix id = vxIdentity();
};

}  // namespace

// ---- Joint local frames ----

TEST(ModelSolverFrames, LocalMatrixRoundTripsRotationsOfEveryBranch) {
    // The half turns have trace -1 and w = 0, so w cannot serve as the divisor when the matrix is
    // read back and the largest diagonal element has to be used; one turn per axis reaches each of
    // those choices. The 200 degree turn has a negative w, cos(100), which is why the comparison
    // ignores the overall sign.
    const VxVector4 quats[] = {
        {0, 0, 0, 1},
        axisAngle(1, 0, 0, 90),
        axisAngle(0.267261f, 0.534522f, 0.801784f, 170),
        axisAngle(1, 0, 0, 180),
        axisAngle(0, 1, 0, 180),
        axisAngle(0, 0, 1, 180),
        axisAngle(0.6f, 0, 0.8f, 200),
    };
    for (const VxVector4& q : quats) {
        uModel::Joint a, b;
        a.mQuat = q;
        a.mTrans = {1, -2, 3, 0};
        VxMatrix m;
        EXPECT_EQ(a.getLocalMatrix(&m), &m);
        EXPECT_EQ(m.m[0][3], 0.0f);
        EXPECT_EQ(m.m[3][3], 1.0f);
        m.m[3][3] = 7.0f;  // not read
        b.setLocalMatrix(m);
        expectSameRotation(b.mQuat, q);
        // The translation must come back bit for bit in value, with tolerance 0, since it is only
        // copied and not computed.
        expectNear4(b.mTrans, {1, -2, 3, 0}, 0.0f);
    }
}

TEST(ModelSolverFrames, EqualDiagonalWithoutTracePicksX) {
    // A third of a turn about (1, 1, 1): zero diagonal, trace 0.
    VxMatrix m = vxIdentity();
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 0.0f;
    // These rows send X to Y, Y to Z and Z to X. With a zero diagonal the leading component is
    // sqrt(1) / 2 = 0.5, and the others are 1 / (4 * 0.5) = 0.5. The exact comparison also fixes
    // the sign: all four must be positive.
    m.m[0][1] = m.m[1][2] = m.m[2][0] = 1.0f;
    uModel::Joint j;
    j.setLocalMatrix(m);
    expectNear4(j.mQuat, {0.5f, 0.5f, 0.5f, 0.5f}, 0.0f);
}

// ---- The solver stage ----

TEST_F(Solver, WaistAdjustmentFollowsTheGroundTiltAtALimitedRate) {
    // The expected values follow a goal of curve(1 - plane.y) * factor - offset, approached by at
    // most speed per call. With factor 0, offset -5 and speed 2 the goal is 5, reached as 2, 4, 5
    // and then held. From 0.5 down to -1 is a change of 1.5, within the speed, so one call is
    // enough.
    struct Case {
        const char* name;
        VxVector4 plane;
        f32 factor, offset, speed, start;
        std::vector<f32> values;
    } cases[] = {
        {"flat ground", {0, 1, 0, 0}, 1.0f, 0.0f, 2.0f, 0.0f, {0.0f, 0.0f}},
        {"rising in steps", {0, 1, 0, 0}, 0.0f, -5.0f, 2.0f, 0.0f, {2.0f, 4.0f, 5.0f, 5.0f}},
        {"falling in one step", {0, 1, 0, 0}, 0.0f, 1.0f, 2.0f, 0.5f, {-1.0f}},
        {"no speed freezes", {0, 1, 0, 0}, 0.0f, -5.0f, 0.0f, 0.25f, {0.25f, 0.25f}},
        {"curve near identity", {0, 0.8f, 0, 0}, 1.0f, 0.0f, 2.0f, 0.0f, {0.19999808f}},
        {"ground upside down", {0, -1, 0, 0}, 1.0f, 0.0f, 2.0f, 0.0f, {2.0f, evaluateEaseCurve(0.33333f, 0.66666f, 2)}},
    };
    // For plane.y = 0.8 the curve's input is 0.2: 3 * 0.33333 * 0.2 * 0.64 + 3 * 0.66666 * 0.04 *
    // 0.8 + 0.008 = 0.19999808. For plane.y = -1 the input is 2, outside 0 to 1, and is not
    // clamped; the result is slightly above 2, so the first call stops at the speed limit of 2 and
    // the second arrives.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build({{0, 255, v3(0, 3, 0)}, {1, 0, v3(0, 1, 0)}});
        unit.mBasePlane = c.plane;
        unit.mWaistAdjustFactor = c.factor;
        unit.mWaistOffset = c.offset;
        unit.mWaistAdjustSpeed = c.speed;
        unit.mWaistAdjust = c.start;
        // mTrans is not restored between calls, so the lowering adds up. In the rising case the
        // root goes from 3 to 1, -3, -8 and -13.
        f32 rootY = 3.0f;
        for (f32 v : c.values) {
            unit.solveJointTypes();
            EXPECT_NEAR(unit.mWaistAdjust, v, 1e-6f);
            // The root is lowered by the new value on every call.
            rootY -= unit.mWaistAdjust;
            EXPECT_NEAR(unit.getJoint(0)->mTrans.y, rootY, 1e-5f);
        }
    }
}

TEST_F(Solver, ModelWithoutJointsIsLeftAlone) {
    // The offset would call for an adjustment of 5, so a value still at 0 shows that the stage
    // left before the waist step.
    unit.mWaistOffset = -5.0f;
    unit.solveJointTypes();
    EXPECT_EQ(unit.mWaistAdjust, 0.0f);
}

TEST_F(Solver, KernelsSeeTheBaseMatrixLoweredByTheWaist) {
    leg({v3(0, -1, 0), v3(0, -1, 0)});
    unit.mUnscaledLocal = turnAbout(0, 1, 0, 90);
    unit.mUnscaledLocal.m[3][0] = 4.0f;
    // An offset of -0.5 gives a waist adjustment of 0.5. The hip is therefore at y = -0.5, and the
    // foot's local -1.5 becomes -2.0 in solver space. The x of 4 comes from the base matrix.
    unit.mWaistOffset = -0.5f;
    j(0).mType = 7;
    j(2).mTrans = {0, -1.5f, 0, 0};
    unit.solveJointTypes();
    EXPECT_EQ(unit.footCalls, 1);
    // The foot's target is its local pose in the rotated, lowered space.
    expectNear3(originOf(unit.offered), {4, -2.0f, 0, 0});
    expectNear3(unit.point, {4, -0.5f, 0, 0});
    // The hook receives the hip as a point, so w is 1 and a matrix applied to it would include the
    // translation.
    EXPECT_EQ(unit.point.w, 1.0f);
}

TEST_F(Solver, RotationInverseBlend) {
    struct Case {
        const char* name;
        VxVector4 parent, own;
        f32 weight;
        VxVector4 expected;
    };
    const VxVector4 p = axisAngle(0, 1, 0, 90), q = axisAngle(1, 0, 0, 30);
    // The blend goes from the joint's own rotation at weight 0 to parent^-1 (x) own at weight 1.
    // There the parent's turn cancels and the joint's rotation in model space is just its own. A
    // zero parent quaternion has no inverse, and the joint must then keep its rotation instead of
    // dividing by zero.
    const Case cases[] = {
        {"full weight undoes the parent", p, q, 1.0f,
         [&] {
             VxVector4 r = {-p.x, -p.y, -p.z, p.w};
             // p^-1 (x) q for a unit p.
             return VxVector4{
                 r.w * q.x + q.w * r.x + (r.y * q.z - r.z * q.y), r.w * q.y + q.w * r.y + (r.z * q.x - r.x * q.z),
                 r.w * q.z + q.w * r.z + (r.x * q.y - r.y * q.x), r.w * q.w - (r.x * q.x + r.y * q.y + r.z * q.z)};
         }()},
        {"zero parent at half weight keeps the rotation", {0, 0, 0, 0}, q, 0.5f, q},
        {"zero parent at full weight keeps the rotation", {0, 0, 0, 0}, q, 1.0f, q},
        {"no weight", p, q, 0.0f, q},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build({{0, 255, v3(0, 0, 0)}, {1, 0, v3(0, 1, 0)}, {2, 255, v3(0, 0, 0)}});
        unit.mRotInverseWeight = c.weight;
        unit.getJoint(0)->mQuat = c.parent;
        unit.getJoint(1)->mQuat = c.own;
        unit.getJoint(1)->mAttr = uModel::Joint::ATTR_ROT_INVERSE;
        unit.getJoint(1)->mType = 19;  // no kernel, still blended
        unit.getJoint(2)->mQuat = q;  // no parent: nothing to undo
        unit.getJoint(2)->mAttr = uModel::Joint::ATTR_ROT_INVERSE;
        unit.solveJointTypes();
        expectNear4(unit.getJoint(1)->mQuat, c.expected);
        // expectNear4 pins the signs, and this states the rule behind them: the result stays on
        // the same half as the joint's own quaternion, so the blend takes the short way.
        EXPECT_GE(vxDot4(unit.getJoint(1)->mQuat, c.own), 0.0f);
        expectNear4(unit.getJoint(2)->mQuat, q, 0.0f);
    }
}

TEST_F(Solver, MoveSolvesTheLegsTheMotionMarks) {
    // Pelvis 0 two above the ground; a leg of thigh 1, knee 2, foot 3. The
    // motion makes the thigh a two-bone leg (type 7 or 8) and places the
    // foot's target in model space.
    build({{0, 255, v3(0, 2, 0)}, {1, 0, v3(0, 0, 0)}, {2, 1, v3(0, -1, 0)}, {3, 2, v3(0, -1, 0)}});
    // The distance from hip to target is sqrt(0.36 + 1.96), about 1.52, which is within the two
    // unit bones, so the foot must land exactly.
    const VxVector4 target = v3(0.6f, 0.6f, 0.0f), hip = v3(0, 2, 0);
    VxVector4 knees[2];
    for (u8 type : {7, 8}) {
        MotionDesc m;
        m.mFrameNum = 11;
        // The first track sets the thigh's rotation and carries the solver type, the second gives
        // the pole along Z, the third the foot's target. No type is written into the joint by
        // hand: it has to arrive through move().
        m.mTracks = {constant(0, 1, {0, 0, 0, 1}, 1.0f, type), constant(1, 1, v3(0, 0, 1)), constant(1, 3, target)};
        rMotionList* list = loadList({m});
        unit.setMotionList(0, list);
        unit.setMotion(0, 0, 0, 0, 0, uModel::ATTR_ROOT_STILL);
        unit.move();
        // The list is taken out of the model before the test drops its own reference, and the next
        // round loads a fresh one for the other type.
        unit.setMotionList(0, nullptr);
        list->release();
        EXPECT_EQ(unit.mSolverJoints, 1);
        EXPECT_EQ(unit.getJoint(1)->mType, type);
        expectNear3(originOf(unit.getJoint(3)->mWorld), target);
        const VxVector4 knee = originOf(unit.getJoint(2)->mWorld);
        EXPECT_NEAR(dist(knee, hip), 1.0f, kTol);
        EXPECT_NEAR(dist(knee, target), 1.0f, kTol);
        // The hinge is the pole (Z): the knee bends in the X-Y plane.
        EXPECT_NEAR(knee.z, 0.0f, kTol);
        knees[type - 7] = knee;
    }
    // The two sides bend the knee to opposite sides of the hip-foot line.
    const VxVector4 line = vxNormalize3(vxSub(target, hip));
    // The sign of this cross product tells on which side of the line the knee lies. The product of
    // the two is negative only when the sides differ.
    const f32 s0 = vxCross3(line, vxSub(knees[0], hip)).z, s1 = vxCross3(line, vxSub(knees[1], hip)).z;
    EXPECT_LT(s0 * s1, 0.0f);
}

// Every kernel, on chains missing their last joint: nothing changes and no
// hook runs.
TEST_F(Solver, ChainMissingAJointIsUntouched) {
    struct Case {
        u8 type;
        u32 joints;
    };
    const Case cases[] = {{3, 4},  {5, 3},  {7, 3},  {11, 4}, {13, 4}, {15, 4}, {17, 3}, {21, 3},
                          {23, 3}, {29, 4}, {35, 3}, {41, 3}, {42, 3}, {43, 3}, {48, 4}, {50, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // joints counts the parent and the thigh as well, so two fewer offsets are needed. Type 7
        // with 3 joints gives parent, thigh and knee, with no foot to carry a target.
        std::vector<VxVector4> offsets(c.joints - 2, v3(0, -1, 0));
        leg(offsets, 0);
        j(0).mType = c.type;
        j(0).mTrans = {0, 0, 1, 0};
        // Taken after the type and the pole are written, so any difference found later comes from
        // the solve.
        const Snapshot before = snapshot();
        unit.footCalls = unit.limbCalls = 0;
        unit.solveJointTypes();
        expectUnchanged(before);
        EXPECT_EQ(unit.footCalls + unit.limbCalls, 0);
    }
}

// Every kernel on degenerate chains: zero-length bones, targets on the
// chain's root, poles that are zero or along the limb. Nothing turns into
// NaN or infinity.
TEST_F(Solver, DegenerateChainsStayFinite) {
    struct Setup {
        const char* name;
        VxVector4 bone, pole, target;
        f32 length;
    } setups[] = {
        {"zero bones", v3(0, 0, 0), v3(0, 0, 1), v3(0, -1, 0), 1.0f},
        {"everything zero", v3(0, 0, 0), v3(0, 0, 0), v3(0, 0, 0), 0.0f},
        {"target on the root", v3(0, -1, 0), v3(0, 0, 1), v3(0, 0, 0), 0.0f},
        {"zero pole", v3(0, -1, 0), v3(0, 0, 0), v3(0.3f, -1, 0), 1.0f},
        {"pole along the limb", v3(0, -1, 0), v3(0, -1, 0), v3(0, -1.5f, 0), 1.5f},
        {"bone along the hinge axis", v3(0, 0, -1), v3(0, 0, 1), v3(0, 0, -1.5f), 1.5f},
    };
    for (const Setup& s : setups) {
        // The range also passes types without a kernel, such as 19, which have to be harmless too.
        // With 6 setups and 49 types this makes 294 solves.
        for (u32 type = 3; type <= 51; ++type) {
            SCOPED_TRACE(testing::Message() << s.name << " type " << type);
            // Three offsets give the longest chain the kernels here use. Shorter kernels read
            // their target from j(2) and longer ones from j(3), so both receive it below.
            leg({s.bone, s.bone, s.bone}, 0);
            j(0).mType = static_cast<u8>(type);
            j(0).mTrans = s.pole;
            // Sends the thigh through the rotation blend as well as through its kernel.
            j(0).mAttr = uModel::Joint::ATTR_ROT_INVERSE;
            j(2).mTrans = s.target;
            j(3).mTrans = s.target;
            j(2).mLength = j(3).mLength = s.length;
            unit.solveJointTypes();
            expectFinite();
        }
    }
}

// ---- Axis legs ----

TEST_F(Solver, AxisLegWorkedExamples) {
    struct Case {
        u8 type;
        VxVector4 thigh, knee, foot;
    };
    // Sine and cosine of 22.5 degrees, and of 45 degrees: the half angles of a 45 and a 90 degree
    // turn. Two unit bones with the foot sqrt(2) away form a right angle at the knee, so the thigh
    // turns 45, the knee 90 back the other way, and the foot 45 again, which adds up to no turn.
    const f32 a = 0.38268343f, b = 0.92387953f, c = 0.70710678f;
    const Case cases[] = {
        {23, {-a, 0, 0, b}, {c, 0, 0, c}, {-a, 0, 0, b}},
        {24, {a, 0, 0, b}, {-c, 0, 0, c}, {a, 0, 0, b}},
        {27, {0, 0, a, b}, {0, 0, -c, c}, {0, 0, a, b}},
    };
    for (const Case& k : cases) {
        // Type + 12 is expected to give the same pose as the type itself: 35 like 23, 36 like 24
        // and 39 like 27.
        for (u8 type : {k.type, static_cast<u8>(k.type + 12)}) {
            SCOPED_TRACE(static_cast<int>(type));
            leg({v3(0, -1, 0), v3(0, -1, 0)});
            j(2).mTrans = v3(0, -std::sqrt(2.0f), 0);
            // Calls the kernel directly with the joint number, so mType is not consulted and no
            // waist adjustment or rotation blend takes part.
            unit.solveAxisLeg(id, 10, type);
            expectSameRotation(j(0).mQuat, k.thigh);
            expectSameRotation(j(1).mQuat, k.knee);
            expectSameRotation(j(2).mQuat, k.foot);
            expectNear4(j(0).mTrans, {0, 0, 0, 0});
            expectNear4(j(1).mTrans, {0, -1, 0, 0});
            expectNear4(j(2).mTrans, {0, -1, 0, 0});
            // The foot ends on its target with the target's orientation.
            expectNear3(at(2), v3(0, -std::sqrt(2.0f), 0));
            expectSameRotation(j(2).mQuat, k.foot);
            EXPECT_EQ(unit.footCalls, 1);
        }
    }
    // Types 23 and 24 bend the knee to opposite sides.
    leg({v3(0, -1, 0), v3(0, -1, 0)});
    j(2).mTrans = v3(0, -std::sqrt(2.0f), 0);
    unit.solveAxisLeg(id, 10, 23);
    // The thigh turns -45 degrees about X, which carries its (0, -1, 0) bone to (0, -c, c), so the
    // knee moves towards +Z.
    expectNear3(at(1), v3(0, -c, c));
}

TEST_F(Solver, AxisLegOutOfReachStretchesAndFoldsWhenTooClose) {
    leg({v3(0, -1, 0), v3(0, -1, 0)});
    // The reach is 1 + 1 = 2 and the target lies at 3. The leg straightens and the foot stops at
    // 2; the joint offsets stay at their rest length.
    j(2).mTrans = v3(0, -3, 0);
    unit.solveAxisLeg(id, 10, 23);
    for (u32 i = 0; i < 3; ++i) expectSameRotation(j(i).mQuat, {0, 0, 0, 1});
    expectNear4(j(1).mTrans, {0, -1, 0, 0});
    expectNear4(j(2).mTrans, {0, -1, 0, 0});
    expectNear3(originOf(j(2).mWorld), v3(0, -2, 0));

    // Closer than |L1 - L2|: the shin folds back onto the thigh.
    leg({v3(0, -1, 0), v3(0, -0.5f, 0)});
    // With bones of 1 and 0.5 the nearest reachable distance is 0.5, and 0.2 is below it. The knee
    // then makes a half turn, whose quaternion has w = 0, and the thigh keeps pointing at the
    // target.
    j(2).mTrans = v3(0, -0.2f, 0);
    unit.solveAxisLeg(id, 10, 23);
    expectSameRotation(j(0).mQuat, {0, 0, 0, 1});
    EXPECT_NEAR(std::fabs(j(1).mQuat.w), 0.0f, kTol);
    expectNear3(at(1), v3(0, -1, 0));
}

TEST_F(Solver, AxisLegFollowsTheParentAndTheThighsHinge) {
    // The thigh hangs from a parent turned a quarter about Y and moved; the
    // hinge is the rest frame's X (for type 23) turned by parent and thigh.
    struct Case {
        VxVector4 thighQuat, hinge;
    } cases[] = {{{0, 0, 0, 1}, v3(0, 0, -1)}, {axisAngle(0, 1, 0, -90), v3(1, 0, 0)}};
    // A quarter turn about Y takes X to -Z, the first case's hinge. In the second the thigh's own
    // -90 degrees cancels the parent, which leaves X.
    for (const Case& c : cases) {
        leg({v3(0, -1, 0), v3(0, -1, 0)}, 0);
        unit.getJoint(0)->mQuat = axisAngle(0, 1, 0, 90);
        unit.getJoint(0)->mTrans = v3(2, 0, 0);
        j(0).mQuat = c.thighQuat;
        const VxVector4 target = v3(2.3f, -1.2f, 0.4f), hip = v3(2, 0, 0);
        j(2).mTrans = target;
        unit.solveAxisLeg(id, 10, 23);
        const VxVector4 knee = at(1);
        EXPECT_NEAR(dist(knee, hip), 1.0f, kTol);
        expectNear3(at(2), target);
        // The hinge need not be square to the line from hip to foot, so only its part across that
        // line counts; the knee must lie in the plane perpendicular to it.
        EXPECT_NEAR(vxDot3(vxSub(knee, hip), across(c.hinge, vxSub(hip, target))), 0.0f, kTol);
    }
}

TEST_F(Solver, AxisLegWithAnkleWorkedExample) {
    const f32 a = 0.38268343f, b = 0.92387953f, c = 0.70710678f;
    for (u8 type : {29, 30}) {
        SCOPED_TRACE(static_cast<int>(type));
        leg({v3(0, -1, 0), v3(0, -1, 0), v3(0, 0, 0.2f)});
        // The target keeps its orientation, so the ankle belongs 0.2 behind the foot, at (0,
        // -sqrt(2), 0). That gives the same right-angled triangle as in the leg without an ankle.
        j(3).mTrans = v3(0, -std::sqrt(2.0f), 0.2f);
        unit.solveAxisLegAnkle(id, 10, type);
        const f32 s = type == 29 ? 1.0f : -1.0f;
        expectSameRotation(j(0).mQuat, {-a * s, 0, 0, b});
        expectSameRotation(j(1).mQuat, {c * s, 0, 0, c});
        expectSameRotation(j(2).mQuat, {-a * s, 0, 0, b});
        expectSameRotation(j(3).mQuat, {0, 0, 0, 1});
        expectNear4(j(1).mTrans, {0, -1, 0, 0});
        expectNear4(j(2).mTrans, {0, -1, 0, 0});
        expectNear4(j(3).mTrans, {0, 0, 0.2f, 0});
        expectNear3(at(1), v3(0, -c, c * s));
        expectNear3(at(2), v3(0, -std::sqrt(2.0f), 0));
        expectNear3(at(3), v3(0, -std::sqrt(2.0f), 0.2f));
    }
    // Out of reach the ankle hangs at the straight shin's end and the foot
    // keeps its target frame.
    leg({v3(0, -1, 0), v3(0, -1, 0), v3(0, 0, 0.2f)});
    j(3).mTrans = v3(0, -3, 0.2f);
    unit.solveAxisLegAnkle(id, 10, 29);
    expectNear3(at(2), v3(0, -2, 0));
    expectNear3(originOf(j(2).mWorld), v3(0, -2, 0));
    // The ankle stops at -2 while the foot stays at -3, so the foot's local translation takes up
    // the gap.
    expectNear3(at(3), v3(0, -3, 0.2f));
}

// ---- Two-bone legs ----

struct TwoBoneCase {
    VxVector4 target;
    bool reach;
};

TEST_F(Solver, TwoBoneLegReachesOrStraightens) {
    const TwoBoneCase cases[] = {
        {v3(0.3f, -1.5f, 0.2f), true},
        {v3(0.0f, -0.2f, 0.0f), true},  // folded completely
        {v3(0.5f, -3.0f, 0.0f), false},
        {v3(0.0f, -2.0f, 0.0f), false},  // exactly at full length
    };
    // The first target is about 1.54 away, inside the reach of 2, and the third about 3.04. A
    // target at exactly 2 takes the out-of-reach path, yet ends in the same place because a
    // straight leg just touches it.
    for (const TwoBoneCase& c : cases) {
        for (u8 type : {7, 8, 9, 10}) {
            SCOPED_TRACE(testing::Message() << type << " " << c.target.y);
            leg({v3(0, -1, 0), v3(0, -1, 0)});
            j(0).mTrans = v3(0, 0, 1);
            j(2).mTrans = c.target;
            // With no type set yet, the stage must run no kernel, and it leaves the pole and the
            // target in place for the real solve below.
            unit.solveJointTypes();
            EXPECT_EQ(unit.footCalls, 0);
            j(0).mType = type;
            unit.solveJointTypes();
            EXPECT_EQ(unit.footCalls, 1);
            const VxVector4 knee = at(1), foot = at(2);
            EXPECT_NEAR(dist(knee, v3(0, 0, 0)), 1.0f, kTol);
            // The thigh's mTrans held the pole before the solve and must hold the joint's offset
            // afterwards, or the pole would displace the hip.
            expectNear4(j(0).mTrans, {0, 0, 0, 0});
            expectNear4(j(1).mTrans, {0, -1, 0, 0});
            // The hinge is the pole's part across the leg.
            EXPECT_NEAR(vxDot3(knee, across(v3(0, 0, 1), c.target)), 0.0f, kTol);
            if (c.reach) {
                expectNear3(foot, c.target);
                // The target at 0.2 is left out here, so only the foot's position is required when
                // the leg is folded up.
                if (std::fabs(c.target.y) > 0.5f) {
                    EXPECT_NEAR(dist(knee, c.target), 1.0f, kTol);
                    // Puts the foot's rest offset through the knee's frame. at(2) alone would also
                    // pass if the foot's mTrans had been stretched to meet the target.
                    expectNear3(pointThrough(j(2).mOffset, chainWorld(1)), c.target);
                }
            } else {
                const VxVector4 end = vxScale(vxNormalize3(c.target), 2.0f);
                expectNear3(foot, end);
                expectNear3(originOf(j(2).mWorld), end);
            }
        }
    }
}

TEST_F(Solver, TwoBoneLegSignsMirrorTheBend) {
    VxVector4 knee[4];
    VxMatrix thigh[4];
    for (u8 type : {7, 8, 9, 10}) {
        leg({v3(0, -1, 0), v3(0, -1, 0)});
        j(0).mTrans = v3(0, 0, 1);
        j(2).mTrans = v3(0.3f, -1.5f, 0.2f);
        // The signs for 7, 8, 9 and 10 are (1, 1), (-1, 1), (1, -1) and (-1, -1). The knee's side
        // follows their product, so 7 matches 10 and 8 matches 9; the second sign also gives the
        // thigh a half turn about its own Y.
        unit.solveTwoBoneLeg(id, 10, type == 7 || type == 9 ? 1.0f : -1.0f, type <= 8 ? 1.0f : -1.0f, 0);
        knee[type - 7] = at(1);
        thigh[type - 7] = chainWorld(0);
    }
    // 7 and 10 (8 and 9): same knee, thigh X and Z turned over.
    expectNear3(knee[0], knee[3]);
    expectNear3(knee[1], knee[2]);
    expectNear3(rowOf(thigh[0], 0), vxScale(rowOf(thigh[3], 0), -1.0f));
    expectNear3(rowOf(thigh[0], 2), vxScale(rowOf(thigh[3], 2), -1.0f));
    expectNear3(rowOf(thigh[0], 1), rowOf(thigh[3], 1));
    // 7 and 8: opposite sides.
    EXPECT_GT(dist(knee[0], knee[1]), 0.1f);
}

TEST_F(Solver, TwoBoneLegWithPolePointBendsInItsPlane) {
    leg({v3(0, -1, 0), v3(0, -1, 0)});
    const VxVector4 pole = v3(1, -0.5f, 1), target = v3(0.3f, -1.5f, 0.2f);
    j(0).mTrans = pole;
    j(2).mTrans = target;
    j(0).mType = 41;
    unit.solveJointTypes();
    // For type 41 the pole is a point rather than a direction. Hip, pole and target span the bend
    // plane, and as the hip is at the origin their cross product is its normal.
    const VxVector4 normal = vxCross3(pole, target);
    EXPECT_NEAR(vxDot3(at(1), vxNormalize3(normal)), 0.0f, kTol);
    expectNear3(at(2), target);
}

TEST_F(Solver, TwoBoneLegReachesTheGroundTheModelFinds) {
    // The model puts the foot on the ground at y = -1.2, turned.
    leg({v3(0, -1, 0), v3(0, -1, 0)}, 0);
    unit.getJoint(0)->mTrans = v3(0, 0.5f, 0);
    j(0).mOffset = v3(0.2f, 0, 0);
    j(0).mTrans = v3(0, 0, 1);
    j(2).mTrans = v3(0.2f, -1.5f, 0.3f);
    const VxMatrix ground = turnAbout(1, 0, 0, 20);
    unit.moveTarget = [&](uModel::Joint* joint) {
        // Saved before the multiplication, because vxMul turns the translation row along with the
        // axes. Only the height is meant to change; x and z are put back.
        const VxVector4 p = originOf(joint->mWorld);
        joint->mWorld = vxMul(joint->mWorld, ground);
        joint->mWorld.m[3][0] = p.x, joint->mWorld.m[3][1] = -1.2f, joint->mWorld.m[3][2] = p.z;
    };
    // The offered target is about 2.02 from the hip at (0.2, 0.5, 0), just out of reach, and the
    // moved one about 1.73. Landing on it shows that the reach is worked out after the hook.
    unit.solveTwoBoneLeg(id, 10, 1.0f, 1.0f, 0);
    expectNear3(unit.point, v3(0.2f, 0.5f, 0));
    const VxMatrix foot = chainWorld(2);
    expectNear3(originOf(foot), v3(0.2f, -1.2f, 0.3f));
    expectNear3(rowOf(foot, 1), rowOf(ground, 1));
    EXPECT_NEAR(dist(at(1), v3(0.2f, 0.5f, 0)), 1.0f, kTol);
}

TEST_F(Solver, JointNumbersWrapAround) {
    // Thigh 254: knee 255, foot 0. Thigh 255: knee 0, foot 1.
    for (u8 first : {254, 255}) {
        // The numbers are u8, so 254 + 2 becomes 0 and 255 + 1 becomes 0. The kernel has to wrap
        // in the same way when it looks for the knee and the foot.
        build({{first, 255, v3(0, 0, 0)},
               {static_cast<u8>(first + 1), 0, v3(0, -1, 0)},
               {static_cast<u8>(first + 2), 1, v3(0, -1, 0)}});
        unit.getJoint(0)->mTrans = v3(0, 0, 1);
        unit.getJoint(2)->mTrans = v3(0.3f, -1.5f, 0);
        unit.getJoint(0)->mType = 7;
        unit.solveJointTypes();
        EXPECT_EQ(unit.footCalls, 1);
        expectNear3(originOf(world(2)), v3(0.3f, -1.5f, 0));
    }
}

TEST_F(Solver, TwoBoneLegOnTheXAxis) {
    struct Case {
        u8 type;
        f32 bone;  // offsets along X
        VxVector4 target;
        bool closes;
    } cases[] = {
        {43, -1.0f, v3(0.2f, -1.5f, 0.3f), true},
        {42, 1.0f, v3(0.2f, -1.5f, 0.3f), true},
        {43, 1.0f, v3(0.2f, -1.5f, 0.3f), false},
    };
    // Type 43 expects bones along -X and type 42 along +X. In the third case the bones point the
    // wrong way for the type: the foot's local translation still puts it on the target, but the
    // shin's rest offset ends elsewhere.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        leg({v3(c.bone, 0, 0), v3(c.bone, 0, 0)});
        j(0).mTrans = v3(0, 0, 1);
        j(2).mTrans = c.target;
        j(0).mType = c.type;
        unit.solveJointTypes();
        EXPECT_NEAR(dist(at(1), v3(0, 0, 0)), 1.0f, kTol);
        expectNear3(at(2), c.target);
        // The hinge is the joints' Z axis.
        expectNear3(rowOf(chainWorld(0), 2), rowOf(chainWorld(1), 2));
        const VxVector4 landed = pointThrough(j(2).mOffset, chainWorld(1));
        if (c.closes)
            expectNear3(landed, c.target);
        else
            EXPECT_GT(dist(landed, c.target), 0.1f);
    }
    // Out of reach the thigh's X points at the target for side -1 and away
    // from it for side +1.
    for (u8 type : {42, 43}) {
        leg({v3(1, 0, 0), v3(1, 0, 0)});
        j(0).mTrans = v3(0, 0, 1);
        j(2).mTrans = v3(0, -3, 0);
        // Passes the side itself: -1 for the pass labelled 42 and +1 for 43. The target is
        // straight down, so the thigh's X must come out as (0, -1, 0) or (0, 1, 0).
        unit.solveTwoBoneLegX(id, 10, type == 42 ? -1.0f : 1.0f);
        expectNear3(rowOf(chainWorld(0), 0), v3(0, type == 42 ? -1.0f : 1.0f, 0));
    }
}

TEST_F(Solver, ThreeBoneLegSharesTheBend) {
    leg({v3(0, -0.6f, 0), v3(0, -0.6f, 0), v3(0, -0.8f, 0)});
    const VxVector4 target = v3(0.2f, -1.4f, 0.3f);
    j(0).mTrans = v3(0, 0, 1);
    j(3).mTrans = target;
    j(0).mType = 11;
    unit.solveJointTypes();
    // The upper two bones are first treated as one straight segment of 0.6 + 0.6 = 1.2 against the
    // last 0.8, which fixes the ankle 1.2 from the hip. The knee is then moved off that segment
    // while keeping its 0.6 from the hip.
    EXPECT_NEAR(dist(at(2), v3(0, 0, 0)), 1.2f, kTol);
    expectNear3(at(3), target);
    expectNear3(pointThrough(j(3).mOffset, chainWorld(2)), target);
    EXPECT_NEAR(dist(at(1), at(0)), 0.6f, kTol);
    // The knee leaves the straight upper segment, so the ankle's offset
    // from it stretches.
    EXPECT_GT(dist(j(2).mTrans, j(2).mOffset), 1e-3f);

    // A thigh offset on its parent's X axis stays where it is.
    leg({v3(0, -0.6f, 0), v3(0, -0.6f, 0), v3(0, -0.8f, 0)});
    j(0).mOffset = v3(0.5f, 0, 0);
    j(0).mTrans = v3(0, 0, 1);
    j(3).mTrans = target;
    unit.solveThreeBoneLeg(id, 10, 1.0f, 1.0f);
    expectNear3(at(0), v3(0.5f, 0, 0));

    // Out of reach: no turns.
    leg({v3(0, -0.6f, 0), v3(0, -0.6f, 0), v3(0, -0.8f, 0)});
    j(0).mOffset = v3(0, 0.1f, 0);
    j(0).mTrans = v3(0, 0, 1);
    j(3).mTrans = v3(0, -5, 0);
    unit.solveThreeBoneLeg(id, 10, -1.0f, 1.0f);
    expectNear4(j(0).mTrans, j(0).mOffset);
    expectSameRotation(j(1).mQuat, {0, 0, 0, 1});
    // The hip sits at 0.1 and the bones total 0.6 + 0.6 + 0.8 = 2.0, so the straight leg ends at
    // -1.9.
    expectNear3(at(3), v3(0, 0.1f - 2.0f, 0));
}

TEST_F(Solver, SplitKneeMovesTheExcessBendToTheAnkle) {
    // A 60 degree knee: 10 degrees over the limit, so the knee turns 53 and
    // the ankle 9.5; the ankle slides so that the foot still lands.
    for (u8 type : {13, 14}) {
        SCOPED_TRACE(static_cast<int>(type));
        leg({v3(0, -1, 0), v3(0, -0.5f, 0), v3(0, -0.5f, 0)});
        // Thigh 1, shin 0.5 + 0.5 and distance sqrt(3) make a triangle with 120 degrees at the
        // knee, hence the 60 degree bend. The turns of 53 and 9.5 add up to 62.5, not 60, so the
        // foot lands only because the ankle's translation gives way.
        const VxVector4 target = v3(0, -std::sqrt(3.0f), 0);
        j(0).mTrans = v3(1, 0, 0);
        j(3).mTrans = target;
        j(0).mType = type;
        unit.solveJointTypes();
        const f32 s = type == 13 ? 1.0f : -1.0f;
        // The turns are about the joints' own X (the hinge, mirrored by side).
        expectSameRotation(j(1).mQuat, axisAngle(1, 0, 0, 53), 1e-5f);
        expectSameRotation(j(2).mQuat, axisAngle(1, 0, 0, 9.5f), 1e-5f);
        expectNear3(at(3), target);
        expectNear4(j(1).mTrans, {0, -1, 0, 0});
        expectNear4(j(3).mTrans, {0, -0.5f, 0, 0});
        EXPECT_GT(dist(j(2).mTrans, j(2).mOffset), 1e-3f);
        // The thigh leaves the hip-foot line by half the bend, 30 degrees, so the knee is 0.5 off
        // it, to the side given by the type.
        EXPECT_NEAR(at(1).z, -s * std::sin(kVxPi / 6.0f), kTol);
    }
    // Below the limit nothing moves to the ankle.
    leg({v3(0, -1, 0), v3(0, -0.5f, 0), v3(0, -0.5f, 0)});
    j(0).mTrans = v3(1, 0, 0);
    // At 1.9 the bend is 2 * acos(0.95), about 36 degrees, which stays under the 50 degree limit.
    j(3).mTrans = v3(0, -1.9f, 0);
    unit.solveSplitKneeLeg(id, 10, 1.0f, 1.0f);
    expectSameRotation(j(2).mQuat, {0, 0, 0, 1});
    expectNear4(j(2).mTrans, {0, -0.5f, 0, 0});
    expectNear3(at(3), v3(0, -1.9f, 0));
    // Out of reach the leg is straight, offsets kept.
    j(3).mTrans = v3(0, -4, 0);
    // The chain from the previous solve is used again. That solve replaced the foot's target with
    // local values, so both position and rotation are written anew.
    j(3).mQuat = {0, 0, 0, 1};
    unit.solveSplitKneeLeg(id, 10, 1.0f, 1.0f);
    expectNear3(at(3), v3(0, -2, 0));
    expectNear4(j(2).mTrans, {0, -0.5f, 0, 0});
    expectNear4(j(3).mTrans, {0, -0.5f, 0, 0});
}

TEST_F(Solver, AnkleTargetLegPutsTheAnkleAboveTheFootTarget) {
    VxVector4 knees[2];
    for (u8 type : {3, 4}) {
        SCOPED_TRACE(static_cast<int>(type));
        leg({v3(0, -1, 0), v3(0, -1, 0), v3(0, 0, 0.2f)});
        const VxVector4 target = v3(0.1f, -1.4f, 0.3f);
        j(0).mTrans = v3(1, 0, 0);
        j(2).mTrans = target;  // the ankle carries the foot's target
        j(0).mType = type;
        unit.solveJointTypes();
        // The foot sits 0.2 along Z from the ankle and the target is not turned, so the ankle's
        // place is the target less that offset: z = 0.3 - 0.2 = 0.1.
        const VxVector4 ankle = v3(0.1f, -1.4f, 0.1f);
        expectNear3(at(2), ankle);
        expectNear3(at(3), target);
        EXPECT_NEAR(dist(at(1), v3(0, 0, 0)), 1.0f, kTol);
        EXPECT_NEAR(dist(at(1), ankle), 1.0f, kTol);
        knees[type - 3] = at(1);
    }
    EXPECT_GT(dist(knees[0], knees[1]), 0.1f);

    // Out of reach the ankle hangs at the straight leg's end; the foot keeps
    // its place relative to it.
    leg({v3(0, -1, 0), v3(0, -1, 0), v3(0, 0, 0.2f)});
    j(0).mTrans = v3(1, 0, 0);
    j(2).mTrans = v3(0, -4, 0.2f);
    unit.solveAnkleTargetLeg(id, 10, 1.0f, 1.0f);
    expectSameRotation(j(1).mQuat, {0, 0, 0, 1});
    expectNear3(at(2), v3(0, -2, 0));
    // Unlike the axis leg with an ankle, the foot does not stay on its distant target here: it
    // follows the ankle to -2 and keeps its 0.2 offset.
    expectNear3(at(3), v3(0, -2, 0.2f));
}

// ---- Limbs ----

TEST_F(Solver, SeparateBendJointCarriesTheBend) {
    for (u8 type : {15, 16, 48, 49}) {
        SCOPED_TRACE(static_cast<int>(type));
        const f32 side = type == 15 || type == 48 ? 1.0f : -1.0f;
        // The bones run along -X for side 1 and +X for side -1. The bend joint has no offset, so
        // it shares the middle joint's origin and can take the bend as a turn of its own.
        leg({v3(-side, 0, 0), v3(0, 0, 0), v3(-side, 0, 0)}, 0);
        j(0).mTrans = v3(0, 0, 1);
        j(0).mQuat = axisAngle(1, 0, 0, 40);
        j(3).mTrans = v3(0.6f, -0.8f, 0);
        // mTrans (0.6, -0.8, 0) is a unit direction from the parent's origin and mLength its
        // distance: 1.5 times it gives (0.9, -1.2, 0).
        j(3).mLength = 1.5f;
        j(0).mType = type;
        unit.solveJointTypes();
        EXPECT_EQ(unit.limbCalls, 1);
        const VxVector4 target = v3(0.9f, -1.2f, 0);
        expectNear3(originOf(unit.offered), target);
        expectNear3(at(3), target);
        // The middle joint keeps the upper's solved axes; the bend joint
        // sits on it and only turns about Y.
        EXPECT_NEAR(dist(at(1), v3(0, 0, 0)), 1.0f, kTol);
        expectNear4(j(2).mTrans, {0, 0, 0, 0});
        EXPECT_NEAR(j(2).mQuat.x, 0.0f, kTol);
        EXPECT_NEAR(j(2).mQuat.z, 0.0f, kTol);
        expectNear3(pointThrough(j(3).mOffset, chainWorld(2)), target);
        if (type < 48) {
            EXPECT_NEAR(at(1).z, 0.0f, kTol);  // bend plane across the pole
        }
    }
    // Out of reach, and an end length of 0 aims at the parent's origin.
    leg({v3(-1, 0, 0), v3(0, 0, 0), v3(-1, 0, 0)}, 0);
    j(0).mTrans = v3(0, 0, 1);
    j(3).mTrans = v3(0.6f, -0.8f, 0);
    j(3).mLength = 3.0f;
    unit.solveLimbSeparateBend(id, 10, 1.0f, 0);
    expectSameRotation(j(2).mQuat, {0, 0, 0, 1});
    // A distance of 3 exceeds the two unit bones, so the limb is straight and ends at twice the
    // direction: (1.2, -1.6, 0).
    expectNear3(at(3), v3(1.2f, -1.6f, 0));
    unit.getJoint(0)->mTrans = v3(0, 1, 0);
    // The previous solve left a local translation in j(3).mTrans, but a length of 0 cancels
    // whatever direction is there and only the parent's origin remains.
    j(3).mLength = 0.0f;
    unit.solveLimbSeparateBend(id, 10, 1.0f, 0);
    expectNear3(originOf(unit.offered), v3(0, 1, 0));
}

TEST_F(Solver, LimbAlignEndReachesAndAlignsTheEnd) {
    for (u8 type : {17, 18, 50, 51}) {
        SCOPED_TRACE(static_cast<int>(type));
        const f32 side = type == 17 || type == 50 ? 1.0f : -1.0f;
        leg({v3(-side, 0, 0), v3(-side, 0, 0)});
        j(0).mTrans = v3(0, 0, 1);
        j(2).mTrans = v3(0.6f, -0.8f, 0);
        j(2).mQuat = axisAngle(0, 1, 0, 30);
        j(0).mType = type;
        unit.solveJointTypes();
        const VxVector4 target = v3(0.6f, -0.8f, 0);
        expectNear3(at(2), target);
        // Both bones and the distance to the target are 1, so the three joints form an equilateral
        // triangle.
        EXPECT_NEAR(dist(at(1), v3(0, 0, 0)), 1.0f, kTol);
        EXPECT_NEAR(dist(at(1), target), 1.0f, kTol);
        expectNear4(j(2).mTrans, j(2).mOffset);
        const VxMatrix end = chainWorld(2);
        // Types 17 and 50 turn the end's X axis to that of the target's rotation. Types 18 and 51
        // drop the target's rotation and leave the end unturned in its parent.
        if (type == 17 || type == 50) {
            expectNear3(rowOf(end, 0), rowOf(turnAbout(0, 1, 0, 30), 0));
        } else {
            expectSameRotation(j(2).mQuat, {0, 0, 0, 1});
        }
    }
}

TEST_F(Solver, LimbTargetDirectionIsNotTurnedByTheModel) {
    leg({v3(-1, 0, 0), v3(-1, 0, 0)});
    j(0).mTrans = v3(0, 0, 1);
    j(2).mTrans = v3(0.6f, -0.8f, 0);
    VxMatrix base = turnAbout(0, 1, 0, 90);
    base.m[3][2] = 3.0f;
    unit.solveLimbAlignEnd(base, 10, 1.0f, 1, 0);
    // The base's translation moves the target to z = 3, but its quarter turn does not touch the
    // direction; turned, the target would be at (0, -0.8, 2.4). The axes offered to the hook do
    // follow the base.
    expectNear3(originOf(unit.offered), v3(0.6f, -0.8f, 3.0f));
    expectNear3(rowOf(unit.offered, 0), rowOf(base, 0));
    expectNear3(at(2, base), v3(0.6f, -0.8f, 3.0f));
}

TEST_F(Solver, LimbKeepsTheUpperJointsTurnWithinItsFrame) {
    VxVector4 middle[2], end[2];
    VxMatrix upper[2];
    for (int k = 0; k < 2; ++k) {
        leg({v3(-1, 0, 0), v3(-1, 0, 0)});
        j(0).mTrans = v3(0, 0, 1);
        j(0).mQuat = k ? axisAngle(1, 0, 0, 90) : VxVector4{0, 0, 0, 1};
        j(2).mTrans = v3(0.6f, -0.8f, 0);
        unit.solveLimbAlignEnd(id, 10, 1.0f, 1, 0);
        middle[k] = at(1);
        end[k] = at(2);
        upper[k] = chainWorld(0);
    }
    expectNear3(middle[0], middle[1]);
    expectNear3(end[0], end[1]);
    // The extra turn goes on the left of the solved frame, so it acts in the joint's own axes.
    // Being about X, the bone's direction, it twists the upper joint without moving the middle or
    // the end.
    const VxMatrix turned = vxMul(turnAbout(1, 0, 0, 90), upper[0]);
    for (int r = 0; r < 3; ++r) expectNear3(rowOf(upper[1], r), rowOf(turned, r));
}

TEST_F(Solver, LimbPoleFrameReadsThePoleInTheChosenFrame) {
    // A parent at the origin turned a half about Y: the pole read in the
    // parent's frame turns with it, the grandparent's does not.
    auto solve = [&](u8 type, const VxVector4& parentQuat, const VxVector4& pole) {
        leg({v3(-1, 0, 0), v3(-1, 0, 0)}, 0);
        unit.getJoint(0)->mQuat = parentQuat;
        j(0).mTrans = pole;
        j(2).mTrans = v3(0.6f, -0.8f, 0.2f);
        j(2).mLength = 1.0f;
        j(0).mType = type;
        unit.solveJointTypes();
        return at(1);
    };
    const VxVector4 half = axisAngle(0, 1, 0, 180), none{0, 0, 0, 1}, pole = v3(0, 0, 1);
    // Type 5 ignores the parent's half turn, so it matches type 21 under an unturned parent. Type
    // 21 reads the pole through the parent, where the half turn about Y makes (0, 0, 1) into (0,
    // 0, -1).
    expectNear3(solve(5, half, pole), solve(21, none, pole));
    expectNear3(solve(21, half, pole), solve(21, none, v3(0, 0, -1)));
    EXPECT_GT(dist(solve(5, half, pole), solve(21, half, pole)), 0.1f);
    // With an unturned parent both frames agree, so this pair must bend the same way.
    expectNear3(solve(44, none, pole), solve(46, none, pole));

    // The target is scaled by the end's length, the bend uses its offset.
    leg({v3(-1, 0, 0), v3(-1, 0, 0)}, 0);
    unit.getJoint(0)->mTrans = v3(0, 1, 0);
    j(0).mTrans = v3(0, 0, 1);
    j(2).mTrans = v3(0.6f, -0.8f, 0);
    j(2).mLength = 1.5f;
    unit.solveLimbPoleFrame(id, 10, 1.0f, 0, 0);
    // The parent's origin at y = 1 plus 1.5 * (0.6, -0.8, 0) gives (0.9, -0.2, 0).
    expectNear3(originOf(unit.offered), v3(0.9f, 1 - 1.2f, 0));
    expectNear3(at(2), v3(0.9f, 1 - 1.2f, 0));
    EXPECT_NEAR(dist(at(1), v3(0, 1, 0)), 1.0f, kTol);
}
