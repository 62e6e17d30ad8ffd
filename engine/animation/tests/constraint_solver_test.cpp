/*
 * Checks the smaller constraints, mostly by writing joint world matrices by hand, calling apply()
 * on one joint and comparing the result with a matrix worked out beforehand. Other tests bind a
 * constraint to a model and let Skeleton's update() pose the joints and run what is attached,
 * which covers attaching, detaching and the order in a joint's chain. move() is the per-frame step
 * in which constraints drop dead models and the eyeball unit passes its settings on to its parts.
 * Zero rows, NaN and huge targets recur throughout, with finite output as the requirement.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/animation/rConstraint.h"
#include "engine/animation/tests/CnsFixture.h"
#include "engine/animation/uCnsJointOffset.h"
#include "engine/animation/uCnsLookAt.h"
#include "engine/animation/uCnsLookAtEyeball.h"
#include "engine/animation/uCnsMatrix.h"
#include "engine/animation/uCnsParent.h"
#include "engine/animation/uCnsParentN.h"
#include "engine/animation/uCnsRotateLimit.h"
#include "engine/animation/uCnsScaleNormalize.h"
#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxVectorOps.h"

namespace constraint_solver_test {

using namespace cnstest;

namespace {

// Takes the matrix by value, so the caller's copy is unchanged. Only row 3 is replaced; rotation
// and scale in the other rows stay.
VxMatrix at(VxMatrix m, f32 x, f32 y, f32 z) {
    vxSetRow(m, 3, {x, y, z, 1});
    return m;
}

const f32 kNaN = std::numeric_limits<f32>::quiet_NaN();

}  // namespace

// ---- Scale normalise ----

TEST(ScaleNormalize, NormalisesTheAxisRowsInTheModelPass) {
    const struct {
        VxVector4 scale;
        VxVector4 rowLengths;
    } cases[] = {{{2, 3, 0.5f, 0}, {1, 1, 1, 0}}, {{0, 3, 1, 0}, {0, 1, 1, 0}}, {{1, 1, 1, 0}, {1, 1, 1, 0}}};
    // The second case has a zero row, which cannot be normalised: it must stay at length 0 and not
    // turn into NaN. Row 3 is no axis, so joint 12 keeps its height of 2.
    for (const auto& c : cases) {
        Skeleton s;
        uCnsScaleNormalize n;
        n.bindModel(&s.model);
        n.setJointNo(12);
        n.mBlendWeight = 0.0f;  // the weight plays no part
        s.joint(12)->mScale = c.scale;
        s.update();
        const VxMatrix& w = s.joint(12)->mWorld;
        for (int r = 0; r < 3; ++r) EXPECT_NEAR(vxLength4(vxRow(w, r)), (&c.rowLengths.x)[r], 1e-5f) << r;
        EXPECT_NEAR(w.m[3][1], 2.0f, 1e-5f);
        EXPECT_TRUE(finite(w));
    }
}

TEST(ScaleNormalize, DisabledOrUnknownJoint) {
    Skeleton s;
    uCnsScaleNormalize n;
    n.setJointNo(12);  // no model yet: the number is kept
    EXPECT_EQ(n.mJointNo, 12u);
    EXPECT_EQ(n.mpParentJnt, nullptr);
    n.bindModel(&s.model);
    EXPECT_EQ(n.mpParentJnt, s.joint(12));
    // A number the model lacks is refused and the old attachment stays. Before a model is bound,
    // as above, the number is stored unchecked and looked up in bindModel().
    n.setJointNo(7);  // the model lacks it: nothing changes
    EXPECT_EQ(n.mJointNo, 12u);
    EXPECT_EQ(n.mpParentJnt, s.joint(12));
    n.setEnable(false);
    s.joint(12)->mScale = {2, 2, 2, 0};
    s.update();
    EXPECT_NEAR(vxLength4(vxRow(s.joint(12)->mWorld, 0)), 2.0f, 1e-5f);
}

// ---- Rotate limit ----

TEST(RotateLimit, ClampsTheSelectedAxesInTheParentFrame) {
    // The parent is turned so that clamping in world space would give a different result from
    // clamping in the parent's frame.
    const VxMatrix parent = at(rotationY(90), 0, 1, 0);
    const struct {
        u32 axis, order;
        VxMatrix local, expected;
    } cases[] = {
        {1, 3, rotationX(50), rotationX(30)},  // X clamped
        {1, 3, rotationY(50), rotationY(50)},  // Y not selected
        {7, 3, rotationX(-50), rotationX(-30)},  // the lower limit
        {2, 0, rotationY(50), rotationY(30)},  // another order
        {7, 5, rotationX(20), rotationX(20)},  // inside the limits
        {7, 7, rotationX(50), rotationX(50)},  // no order: only blended
    };
    // The axis value is a bit mask: 1 selects X, 2 selects Y and 7 all three. With mask 1 a turn
    // of 50 degrees about X becomes 30, while the same turn about Y passes through. An order of 7
    // names no rotation order, so nothing is clamped.
    for (const auto& c : cases) {
        Skeleton s;
        uCnsRotateLimit r;
        r.mAxis = static_cast<u8>(c.axis);
        r.mOrder = static_cast<u8>(c.order);
        r.setRotMax({30, 30, 30, 0});
        r.setRotMin({-30, -30, -30, 0});
        s.joint(11)->mWorld = parent;
        // World is local times parent. Joint 11 has to be written as well, because the limit works
        // out the local rotation from the parent's world matrix.
        s.joint(12)->mWorld = vxMul(at(c.local, 0, 1, 0), parent);
        r.apply(s.joint(12), &s.model);
        EXPECT_TRUE(matrixNear(s.joint(12)->mWorld, vxMul(at(c.expected, 0, 1, 0), parent)))
            << "axis " << c.axis << " order " << c.order;
    }
}

TEST(RotateLimit, LeavesRootsDisabledAndZeroWeight) {
    Skeleton s;
    uCnsRotateLimit r;
    r.setRotMax({10, 10, 10, 0});
    r.setRotMin({-10, -10, -10, 0});
    const VxMatrix bent = at(rotationX(50), 0, 2, 0);
    s.joint(10)->mWorld = bent;
    // Joint 10 has no parent and hence no parent frame to limit in, so its 50 degrees stay
    // although the limit is 10.
    r.apply(s.joint(10), &s.model);
    EXPECT_TRUE(matrixNear(s.joint(10)->mWorld, bent));
    s.joint(12)->mWorld = bent;
    r.setEnable(false);
    r.apply(s.joint(12), &s.model);
    EXPECT_TRUE(matrixNear(s.joint(12)->mWorld, bent));
    r.setEnable(true);
    r.mBlendWeight = 0.0f;
    r.apply(s.joint(12), &s.model);
    EXPECT_TRUE(matrixNear(s.joint(12)->mWorld, bent));
    // A singular parent gives no NaN.
    s.joint(11)->mWorld = rows({0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 1});
    r.mBlendWeight = 1.0f;
    r.apply(s.joint(12), &s.model);
    EXPECT_TRUE(finite(s.joint(12)->mWorld));
}

TEST(RotateLimit, LimitPropertiesAreDegreesClampedToAHalfTurn) {
    uCnsRotateLimit r;
    // The upper limits are held to 0 to 180 degrees and the lower ones to -180 to 0, so the
    // unturned pose lies inside them whatever is passed in. Here 200 becomes 180, -10 becomes 0,
    // and the stored values are radians; w is cleared.
    r.setRotMax({200, -10, 90, 5});
    EXPECT_NEAR(r.mRotMax.x, kVxPi, 1e-6f);
    EXPECT_EQ(r.mRotMax.y, 0.0f);
    EXPECT_NEAR(r.mRotMax.z, kVxPi / 2, 1e-6f);
    EXPECT_EQ(r.mRotMax.w, 0.0f);
    const VxVector4 back = r.getRotMax();
    EXPECT_NEAR(back.x, 180.0f, 1e-3f);
    EXPECT_NEAR(back.z, 90.0f, 1e-3f);
    r.setRotMin({10, -200, -45, 0});
    EXPECT_EQ(r.mRotMin.x, 0.0f);
    EXPECT_NEAR(r.mRotMin.y, -kVxPi, 1e-6f);
    EXPECT_NEAR(r.mRotMin.z, -kVxPi / 4, 1e-6f);
}

TEST(RotateLimit, ResourceAttachesAtTheNextUpdate) {
    Skeleton s;
    auto* res = new rCnsRotateLimit;
    res->mData = {12, 0, 1, {0.5f, 0.5f, 0.5f, 0}, {-0.5f, -0.5f, -0.5f, 0}};
    res->mPri = 7;
    uCnsRotateLimit r;
    r.setModel(&s.model);
    // Copies the settings but attaches nothing, even with the model already set; update() looks
    // the joint up.
    r.setResource(res);
    EXPECT_EQ(r.mpParentJnt, nullptr);
    EXPECT_EQ(r.mPriority, 7u);
    EXPECT_EQ(r.mOrder, 0);
    EXPECT_EQ(r.mAxis, 1);
    r.update();
    EXPECT_EQ(r.mpParentJnt, s.joint(12));
    r.mJointNo = 99;
    // An unknown number written straight into the field detaches the limit at the next update.
    r.update();
    EXPECT_EQ(r.mpParentJnt, nullptr);
    r.setResource(nullptr);
    EXPECT_EQ(r.getResource(), nullptr);
    res->release();
}

// ---- Look-at ----

TEST(LookAt, AimsTheLookAxisAndKeepsTheUpAxis) {
    const f32 h = 0.70710678f;
    const struct {
        u32 dir, up;
        VxVector4 target;
        VxMatrix expected;
    } cases[] = {
        {2, 1, {10, 0, 10, 0}, rows({h, 0, -h, 0}, {0, 1, 0, 0}, {h, 0, h, 0}, {0, 0, 0, 1})},
        {5, 1, {10, 0, 10, 0}, rows({-h, 0, h, 0}, {0, 1, 0, 0}, {-h, 0, -h, 0}, {0, 0, 0, 1})},
        {0, 2, {0, 10, 0, 0}, rows({0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1})},
        // The target on the up axis: too close to tell, the joint stays.
        {2, 1, {0, 10, 0, 0}, vxIdentity()},
        // Look and up on one axis: nothing to build.
        {1, 1, {10, 0, 10, 0}, vxIdentity()},
    };
    // The codes 0 to 2 point row X, Y or Z at the target, and 3 to 5 point the same rows away from
    // it. For the target (10, 0, 10), code 2 gives row 2 as (h, 0, h) and code 5 gives (-h, 0,
    // -h).
    for (const auto& c : cases) {
        Skeleton s;
        uCnsLookAt l;
        l.setDir(c.dir);
        l.setUp(c.up);
        // No target model is set, so the position is taken as world space.
        l.mTargetPos = c.target;
        s.joint(10)->mWorld = vxIdentity();
        l.apply(s.joint(10), &s.model);
        EXPECT_TRUE(matrixNear(s.joint(10)->mWorld, c.expected)) << "dir " << c.dir << " up " << c.up;
    }
}

TEST(LookAt, KeepsScaleAndBlendsByWeight) {
    Skeleton s;
    uCnsLookAt l;
    l.mTargetPos = {10, 0, 10, 0};
    s.joint(10)->mWorld = rows({2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1});
    l.apply(s.joint(10), &s.model);
    // The rows had length 2 before; aiming must replace their directions and keep their lengths.
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(vxLength4(vxRow(s.joint(10)->mWorld, r)), 2.0f, 1e-5f);

    l.mBlendWeight = 0.5f;
    s.joint(10)->mWorld = vxIdentity();
    l.apply(s.joint(10), &s.model);
    // The full aim turns 45 degrees about Y, so half the weight turns 22.5. A straight mix of the
    // rows would need renormalising to stay at unit length.
    const f32 a = 22.5f * kVxPi / 180.0f;
    EXPECT_NEAR(s.joint(10)->mWorld.m[2][0], std::sin(a), 1e-5f);
    EXPECT_NEAR(s.joint(10)->mWorld.m[2][2], std::cos(a), 1e-5f);
}

TEST(LookAt, TargetsInAnotherModel) {
    Skeleton s, t;
    uCnsLookAt l;
    l.bindModel(&s.model);
    l.setJointNo(10);
    l.setTargetModel(&t.model);
    EXPECT_EQ(l.getDependJointNum(), 1u);
    // The target joint's space: joint 12 of the target sits at (0, 2, 0).
    t.joint(12)->mWorld = at(vxIdentity(), 10, 0, 10);
    l.setTargetJointNo(12);
    EXPECT_EQ(l.getDependJoint(0), t.joint(12));
    s.joint(10)->mWorld = vxIdentity();
    l.apply(s.joint(10), &s.model);
    EXPECT_NEAR(l.mTargetWorldPos.x, 10.0f, 1e-5f);
    EXPECT_NEAR(s.joint(10)->mWorld.m[2][0], 0.70710678f, 1e-5f);

    // Without a target joint the model's position only is added.
    l.setTargetJointNo(255);
    l.mTargetPos = {1, 0, 0, 0};
    s.joint(10)->mWorld = vxIdentity();
    l.apply(s.joint(10), &s.model);
    // Wrapping both points in translation matrices lets matrixNear() compare three coordinates at
    // once.
    EXPECT_TRUE(matrixNear(at(vxIdentity(), l.mTargetWorldPos.x, l.mTargetWorldPos.y, l.mTargetWorldPos.z),
                           at(vxIdentity(), 1, 0, 0)));
    // The world position through a joint and back.
    l.setTargetJointNo(13);
    t.joint(13)->mWorld = at(rotationY(90), 5, 0, 0);
    // The joint is turned by 90 degrees, so a world offset along Z becomes one along its X axis.
    // The setter converts into joint space and the getter back; leaving the rotation out of one of
    // them would return another point.
    l.setTargetWorldPos({5, 0, 3, 0});
    const VxVector4 w = l.getTargetWorldPos();
    EXPECT_NEAR(w.x, 5.0f, 1e-5f);
    EXPECT_NEAR(w.z, 3.0f, 1e-5f);

    // A dead target model is dropped: the target is in world space again.
    t.model.kill();
    // The dead model is let go in move(), so one call has to pass before the pointer is null and
    // the dependency gone.
    l.move();
    EXPECT_EQ(l.mpTargetModel, nullptr);
    EXPECT_EQ(l.getDependJointNum(), 0u);
    l.remove();
}

TEST(LookAt, AxisCodesAndWorldShift) {
    uCnsLookAt l;
    EXPECT_EQ(l.mAxisFlags, 0x142u);
    // The code 7 is stored in mDir but names no axis, so mAxisFlags keeps its value. Later calls
    // with valid codes rebuild the flags.
    l.setDir(7);
    EXPECT_EQ(l.mDir, 7);
    EXPECT_EQ(l.mAxisFlags, 0x142u);
    l.setUp(3);
    EXPECT_EQ(l.mAxisFlags, 0x49u);
    l.setDir(4);
    EXPECT_EQ(l.mAxisFlags, 0xa9u);
    l.mTargetPos = {1, 2, 3, 0};
    // With no target model the position is a world position and has to move with the origin: 1 +
    // 10 gives 11.
    l.shiftOrigin({10, 20, 30, 0}, {});
    EXPECT_EQ(l.mTargetPos.x, 11.0f);
    EXPECT_EQ(l.mTargetPos.z, 33.0f);
}

TEST(LookAt, NoNaNFromDegenerateInput) {
    Skeleton s;
    uCnsLookAt l;
    // The first target lies on the joint itself and gives no direction. The second overflows when
    // its length is squared, as 1e60 does not fit in an f32. The third carries NaN in directly.
    // The joint is reset before each so that one result cannot spoil the next.
    for (const VxVector4& target : {VxVector4{0, 0, 0, 0}, VxVector4{1e30f, 0, 1e30f, 0}, VxVector4{kNaN, 0, 1, 0}}) {
        l.mTargetPos = target;
        s.joint(10)->mWorld = vxIdentity();
        l.apply(s.joint(10), &s.model);
        EXPECT_TRUE(finite(s.joint(10)->mWorld)) << target.x;
    }
}

// ---- Matrix ----

TEST(MatrixConstraint, ImposesTheMatrixBySwitchesAndWeight) {
    const VxMatrix imposed = at(rotationX(90), 0, 2, 0);
    const VxMatrix own = at(vxIdentity(), 0, 2, 0);
    const struct {
        f32 weight;
        bool trans, rot;
        VxMatrix expected;
    } cases[] = {
        {1.0f, true, true, imposed}, {1.0f, false, true, at(rotationX(90), 0, 2, 0)}, {1.0f, false, false, own},
        {0.0f, true, true, own},     {0.5f, true, true, at(rotationX(45), 0, 2, 0)},
    };
    for (const auto& c : cases) {
        Skeleton s;
        uCnsMatrix m;
        // With mApplyTrans off the matrix holds the position (7, 7, 7), which must not show up:
        // the joint is expected to stay at (0, 2, 0).
        m.mMat = c.trans ? imposed : at(rotationX(90), 7, 7, 7);
        m.mBlendWeight = c.weight;
        m.mApplyTrans = c.trans;
        m.mApplyRot = c.rot;
        s.joint(11)->mWorld = at(vxIdentity(), 0, 1, 0);
        s.joint(12)->mWorld = own;
        m.apply(s.joint(12), &s.model);
        EXPECT_TRUE(matrixNear(s.joint(12)->mWorld, c.expected)) << c.weight << c.trans << c.rot;
    }
}

TEST(MatrixConstraint, FullWeightIsExactAndTheMatrixFollowsTheOrigin) {
    Skeleton s;
    uCnsMatrix m;
    // Returns false because there is no model to search yet, but the number is kept and
    // bindModel() attaches with it.
    EXPECT_FALSE(m.setJointNo(12));
    EXPECT_EQ(m.mJointNo, 12u);
    m.bindModel(&s.model);
    EXPECT_EQ(m.mpParentJnt, s.joint(12));
    m.mMat = at(rotationY(33), 3, 4, 5);
    s.update();
    // The tolerance is zero: at full weight the matrix has to arrive unchanged, with no rounding
    // from a blend.
    EXPECT_TRUE(matrixNear(s.joint(12)->mWorld, m.mMat, 0.0f));
    m.shiftOrigin({1, 1, 1, 0}, {});
    EXPECT_EQ(m.mMat.m[3][0], 4.0f);
    // A singular parent: no NaN.
    m.mBlendWeight = 0.5f;
    s.joint(11)->mWorld = rows({0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 1});
    m.apply(s.joint(12), &s.model);
    EXPECT_TRUE(finite(s.joint(12)->mWorld));
    m.remove();
}

// ---- Eyeball ----

namespace {

// Converts nothing; it marks at the call that the numbers are in degrees.
VxVector4 degrees(const VxVector4& v) { return v; }

}  // namespace

TEST(Eyeball, LimitsFollowTheEyeLimitsAndTheWeight) {
    Skeleton s;
    uCnsLookAtEyeball e;
    e.bindModel(&s.model);
    e.setLEyeJointNo(11);
    e.setREyeJointNo(13);
    e.setLimitInside(20), e.setLimitOutside(30), e.setLimitUp(10), e.setLimitDown(15);
    // The setters above store the eye limits; move() works them out for the two rotate limits, so
    // the values are read after it.
    e.move();
    const auto near3 = [](const VxVector4& a, const VxVector4& b) {
        for (int k = 0; k < 3; ++k) EXPECT_NEAR((&a.x)[k], (&b.x)[k], 1e-3f) << k;
    };
    // Up and down become the lower and upper X limits. Inside and outside are mirrored between the
    // eyes: the left eye turns from -20 to 30 about Y and the right one from -30 to 20.
    near3(e.mRotLimitL.getRotMin(), degrees({-10, -20, -180, 0}));
    near3(e.mRotLimitL.getRotMax(), degrees({15, 30, 180, 0}));
    near3(e.mRotLimitR.getRotMin(), degrees({-10, -30, -180, 0}));
    near3(e.mRotLimitR.getRotMax(), degrees({15, 20, 180, 0}));

    // Half weight: X halved, Y (and Z) quartered; Z does not shrink over
    // frames and is whole again at full weight.
    e.mBlendImmediate = true;
    e.mBlend = 0.5f;
    e.move();
    // Repeated calls would shrink the limits further if each worked from the last result. They
    // have to stay at the values for half weight: 10 * 0.5 = 5 for X, 20 * 0.25 = 5 for Y and 180
    // * 0.25 = 45 for Z.
    for (int i = 0; i < 5; ++i) e.move();
    near3(e.mRotLimitL.getRotMin(), degrees({-5, -5, -45, 0}));
    near3(e.mRotLimitR.getRotMax(), degrees({7.5f, 5, 45, 0}));
    e.mBlend = 1.0f;
    e.move();
    e.move();
    near3(e.mRotLimitL.getRotMax(), degrees({15, 30, 180, 0}));
    e.remove();
}

TEST(Eyeball, AimsBothEyesWithinTheLimitsInTheModelPass) {
    Skeleton s;
    uCnsLookAtEyeball e;
    e.bindModel(&s.model);
    e.setLEyeJointNo(13);
    e.setREyeJointNo(11);
    e.setLimitUp(10);
    // Eye 13 sits at (1, 0, 0); the target is up and ahead at 45 degrees.
    e.setTargetPos({1, 10, 10, 0});
    // move() comes first so that the look-ats and limits have the target and settings before the
    // model pass applies them.
    e.move();
    s.update();
    const VxMatrix& eye = s.joint(13)->mWorld;
    // The target would need 45 degrees upwards, but the limit stops the eye at 10, so its Z row
    // ends at (0, 0.174, 0.985).
    const f32 a = 10.0f * kVxPi / 180.0f;
    EXPECT_NEAR(eye.m[2][1], std::sin(a), 1e-4f);
    EXPECT_NEAR(eye.m[2][2], std::cos(a), 1e-4f);
    EXPECT_NEAR(eye.m[3][0], 1.0f, 1e-5f);

    // Off: the eyes follow the model's pose again.
    e.setEnable(false);
    // The switch reaches the look-ats and limits through move(), so the eyes are not released
    // until it has run.
    e.move();
    s.update();
    EXPECT_TRUE(matrixNear(s.joint(13)->mWorld, at(vxIdentity(), 1, 0, 0)));
    e.remove();
}

TEST(Eyeball, ResourceSettingsAndLists) {
    Skeleton s;
    auto* res = new rCnsLookAtEyeball;
    res->mREyeJointNo = 11;
    res->mLEyeJointNo = 13;
    res->mRotLimitUp = 200;  // out of range: kept at its old value
    res->mRotLimitDown = 40;
    res->mTargetPos = {1, 2, 3, 0};
    uCnsLookAtEyeball e;
    e.bindModel(&s.model);
    e.setResource(res);
    // The two numbers cross over: the resource's mREyeJointNo goes to the unit's mLEyeJointNo and
    // the other way round. Code that fills a resource has to allow for this.
    EXPECT_EQ(e.mLEyeJointNo, 11u);
    EXPECT_EQ(e.mREyeJointNo, 13u);
    EXPECT_EQ(e.mLimitUp, 180.0f);
    EXPECT_EQ(e.mLimitDown, 40.0f);
    EXPECT_EQ(e.mLookAtR.mTargetPos.z, 3.0f);
    // A value out of range is ignored and not clamped, so the limit stays at 180; uCnsRotateLimit,
    // by contrast, clamps.
    e.setLimitUp(-5);
    EXPECT_EQ(e.mLimitUp, 180.0f);
    e.setLimitUp(90);
    EXPECT_EQ(e.mLimitUp, 90.0f);

    e.update();
    // Each eye: its look-at, then its limit; the owner sits on the eye set last.
    auto* hook = dynamic_cast<uConstraint::cConstraint*>(s.joint(11)->mpConstraint);
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(hook->getConstraint(), &e.mLookAtL);
    EXPECT_EQ(e.mLookAtL.mpNextCns, &e.mRotLimitL);
    EXPECT_EQ(e.mpParentJnt, s.joint(13));
    // Has to detach the unit and its four parts. They are members of the unit, which is destroyed
    // before the skeleton, so a hook left on a joint would point at freed objects.
    e.remove();
    for (uConstraint* c :
         std::initializer_list<uConstraint*>{&e, &e.mLookAtL, &e.mLookAtR, &e.mRotLimitL, &e.mRotLimitR})
        EXPECT_EQ(c->mpParentJnt, nullptr);
    EXPECT_EQ(s.joint(11)->mpConstraint, nullptr);
    EXPECT_EQ(s.joint(13)->mpConstraint, nullptr);
    res->release();
}

// ---- Parent ----

TEST(ParentConstraint, TakesWhatTheAttributeSays) {
    // The parent joint: turned 90 degrees about Y, rows of length 3, at (5, 6, 7).
    VxMatrix p = at(rotationY(90), 5, 6, 7);
    for (int r = 0; r < 3; ++r) vxSetRow(p, r, vxScale(vxRow(p, r), 3.0f));
    VxMatrix own = at(vxIdentity(), 0, 2, 0);
    for (int r = 0; r < 3; ++r) vxSetRow(own, r, vxScale(vxRow(own, r), 2.0f));
    VxMatrix orient2 = at(rotationY(90), 0, 2, 0), scale3 = at(vxIdentity(), 0, 2, 0);
    for (int r = 0; r < 3; ++r) {
        vxSetRow(orient2, r, vxScale(vxRow(orient2, r), 2.0f));
        vxSetRow(scale3, r, vxScale(vxRow(scale3, r), 3.0f));
    }
    const struct {
        u32 attr;
        VxMatrix expected;
    } cases[] = {
        {7, p}, {1, at(own, 5, 6, 7)}, {2, orient2}, {4, scale3}, {6, at(p, 0, 2, 0)}, {8, own}, {15, own}, {0, own},
    };
    // Bit 1 takes the position, 2 the orientation and 4 the scale. Attribute 2 therefore gives the
    // parent's axes at the joint's own length of 2, and 6 gives everything but the position. With
    // bit 8 set nothing is taken, even in 15 where the lower three bits are set too.
    for (const auto& c : cases) {
        Skeleton s, parent;
        uCnsParent cns;
        cns.mpParentModel = &parent.model;
        cns.mpParentJoint = 13;
        cns.mAttr = static_cast<u16>(c.attr);
        parent.joint(13)->mWorld = p;
        s.joint(12)->mWorld = own;
        cns.apply(s.joint(12), &s.model);
        EXPECT_TRUE(matrixNear(s.joint(12)->mWorld, c.expected)) << c.attr;
    }
}

TEST(ParentConstraint, JointsWeightsAndTheParentsLife) {
    Skeleton s, parent;
    uCnsParent cns;
    cns.bindModel(&s.model);
    EXPECT_EQ(cns.mpParentJnt, nullptr);  // update does not attach
    // The number is cut to eight bits: 300 - 256 = 44. The model has no such joint, so nothing is
    // attached.
    cns.setJointNo(300);
    EXPECT_EQ(cns.mJointNo, 44);
    EXPECT_EQ(cns.mpParentJnt, nullptr);
    cns.setJointNo(12);
    EXPECT_EQ(cns.mpParentJnt, s.joint(12));

    cns.mpParentModel = &parent.model;
    // A parent joint that the parent model lacks is not reported as a dependency.
    cns.mpParentJoint = 99;
    EXPECT_EQ(cns.getDependJointNum(), 0u);
    cns.mpParentJoint = 13;
    EXPECT_EQ(cns.getDependJoint(0), parent.joint(13));
    parent.joint(13)->mWorld = at(vxIdentity(), 4, 0, 0);
    // Joint 12 is posed at (0, 2, 0) and the parent joint is at (4, 0, 0), so half the weight puts
    // it at (2, 1, 0).
    cns.mBlendWeight = 0.5f;
    s.update();
    EXPECT_NEAR(s.joint(12)->mWorld.m[3][0], 2.0f, 1e-5f);
    EXPECT_NEAR(s.joint(12)->mWorld.m[3][1], 1.0f, 1e-5f);
    // A dead parent model is dropped: the joint follows its own pose again.
    parent.model.kill();
    cns.move();
    EXPECT_EQ(cns.mpParentModel, nullptr);
    s.update();
    EXPECT_NEAR(s.joint(12)->mWorld.m[3][0], 0.0f, 1e-5f);
    cns.remove();
}

TEST(ParentConstraint, ZeroRowsGiveNoNaN) {
    Skeleton s, parent;
    uCnsParent cns;
    cns.mpParentModel = &parent.model;
    cns.mpParentJoint = 13;
    // Orientation and scale both work with row lengths, which are zero here for the parent and
    // also for row 0 of the joint.
    parent.joint(13)->mWorld = rows({0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1});
    for (u16 attr : {2, 4}) {
        cns.mAttr = attr;
        s.joint(12)->mWorld = rows({0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 2, 0, 1});
        cns.apply(s.joint(12), &s.model);
        EXPECT_TRUE(finite(s.joint(12)->mWorld)) << attr;
    }
}

// ---- Multi-parent ----

TEST(MultiParent, ResourcePairsAndAttributeOrder) {
    Skeleton s, parent;
    std::vector<u8> bytes;
    // Six little-endian words come first, and then one byte per joint: all node joints, followed
    // by all parent joints. The bytes 11, 12, 13, 14 thus pair 11 with 13 and 12 with 14.
    for (u32 v : {rCnsParentN::kMagic, 0u, 0u, 1000u, 2u, 2u}) {
        bytes.resize(bytes.size() + 4);
        // The pointer is taken after the resize, which may have moved the buffer.
        writeLE32(bytes.data() + bytes.size() - 4, v);
    }
    bytes.insert(bytes.end(), {11, 12, 13, 14});
    auto* res = new rCnsParentN;
    VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    ASSERT_TRUE(res->load(&stream));

    uCnsParentN cns;
    cns.bindModel(&s.model);
    cns.setResource(res);
    ASSERT_EQ(cns.getNodeNum(), 2u);
    EXPECT_EQ(cns.getParentNode(0)->mJointNo, 11u);
    EXPECT_EQ(cns.getParentNode(0)->mParentJointNo, 13);
    EXPECT_EQ(cns.getParentNode(1)->mParentJointNo, 14);
    EXPECT_EQ(cns.mAttr, 2u);
    EXPECT_FALSE(cns.mAttached);  // the next update attaches
    // Setting the parent model attaches the nodes straight away, without waiting for an update.
    // The unit itself counts as attached to the first node's joint.
    cns.setParentModel(&parent.model);
    EXPECT_TRUE(cns.mAttached);
    EXPECT_EQ(cns.mpParentJnt, s.joint(11));
    EXPECT_EQ(cns.getNodeDependJoint(1, 0), parent.joint(14));

    // mAttr 2: the position only.
    parent.joint(13)->mWorld = at(rotationY(90), 7, 0, 0);
    parent.joint(14)->mWorld = at(rotationY(90), 8, 0, 0);
    s.update();
    EXPECT_TRUE(matrixNear(s.joint(11)->mWorld, at(vxIdentity(), 7, 0, 0)));
    EXPECT_TRUE(matrixNear(s.joint(12)->mWorld, at(vxIdentity(), 8, 0, 0)));
    // mAttr 1: the orientation only, and a disabled unit still applies.
    cns.mAttr = 1;
    cns.setEnable(false);
    s.update();
    EXPECT_TRUE(matrixNear(s.joint(11)->mWorld, at(rotationY(90), 0, 1, 0)));

    // A dead parent model is dropped at the next move.
    parent.model.kill();
    cns.move();
    EXPECT_EQ(cns.mpParentModel, nullptr);
    s.update();
    EXPECT_TRUE(matrixNear(s.joint(11)->mWorld, at(vxIdentity(), 0, 1, 0)));
    cns.remove();
    EXPECT_EQ(s.joint(11)->mpConstraint, nullptr);
    EXPECT_EQ(s.joint(12)->mpConstraint, nullptr);
    res->release();
}

TEST(MultiParent, JointsNodesAndFailedAttach) {
    Skeleton s;
    uCnsParentN cns;
    cns.bindModel(&s.model);
    EXPECT_FALSE(cns.mAttached);  // no nodes
    uModel::Joint* joints[] = {s.joint(12), s.joint(13)};
    // The joints become the nodes' joints and their parent joints alike, so node 1 has 13 for
    // both.
    cns.setJoints(joints, 2);
    EXPECT_EQ(cns.getNodeNum(), 2u);
    EXPECT_EQ(cns.getParentNode(1)->mJointNo, 13u);
    EXPECT_EQ(cns.getParentNode(1)->mParentJointNo, 13);
    cns.update();
    EXPECT_TRUE(cns.mAttached);
    // A node whose joint the model lacks: nothing stays attached.
    cns.getParentNode(1)->mJointNo = 99;
    // Attaching is all or nothing: node 0 is still valid, but its hook on joint 12 is taken off
    // again because node 1 cannot be attached.
    cns.update();
    EXPECT_FALSE(cns.mAttached);
    EXPECT_EQ(s.joint(12)->mpConstraint, nullptr);
    cns.setNodeNum(0);
    EXPECT_EQ(cns.getNodeNum(), 0u);
}

// ---- Joint offset ----

TEST(JointOffset, OffsetsInTheParentFrame) {
    // The joint's local row 0 of length 2; the parent at (0, 1, 0) turned
    // 90 degrees about Y.
    const VxMatrix parent = at(rotationY(90), 0, 1, 0);
    VxMatrix local = at(vxIdentity(), 0, 1, 0);
    vxSetRow(local, 0, {2, 0, 0, 0});
    const struct {
        VxVector4 rot, scl, trans;
        u32 order;
        f32 weight;
        VxMatrix expectedLocal;
    } cases[] = {
        {{0, 0, 0, 0}, {1, 1, 1, 0}, {0, 0, 0, 0}, 0, 1.0f, local},  // defaults
        {{0, 0, 0, 0},
         {1.5f, 1, 1, 0},
         {0, 0, 0, 0},
         0,
         1.0f,  //
         rows({3, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 1})},  // scale
        {{0, 0, 0, 0},
         {1, 1, 1, 0},
         {0, 0, 4, 0},
         3,
         0.5f,  //
         rows({2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 1, 2, 1})},  // half the move
        {{90, 0, 0, 0},
         {1, 1, 1, 0},
         {0, 0, 0, 0},
         0,
         1.0f,  //
         rows({2, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 1, 0, 1})},  // turned about X
        {{90, 0, 0, 0}, {1, 1, 1, 0}, {0, 0, 0, 0}, 0, 0.0f, local},  // weight 0
        {{90, 0, 0, 0},
         {2, 2, 2, 0},
         {1, 1, 1, 0},
         9,
         1.0f,  //
         rows({4, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {1, 2, 1, 1})},  // no order: no turn
    };
    // Scale multiplies the row lengths, 2 * 1.5 = 3, and the move is weighted, 4 * 0.5 = 2. The
    // order 9 names no rotation order, so the turn is dropped while scale and move still apply:
    // (0, 1, 0) + (1, 1, 1) gives (1, 2, 1), which shows that the joint's own scale does not
    // stretch the move.
    for (const auto& c : cases) {
        Skeleton s;
        uCnsJointOffset o;
        o.mRot = c.rot, o.mScl = c.scl, o.mTrans = c.trans, o.mOrder = c.order, o.mBlendWeight = c.weight;
        s.joint(11)->mWorld = parent;
        s.joint(12)->mWorld = vxMul(local, parent);
        o.apply(s.joint(12), &s.model);
        // The expected matrix is written in the parent's frame and multiplied by the parent here,
        // so an offset applied along world axes would fail.
        EXPECT_TRUE(matrixNear(s.joint(12)->mWorld, vxMul(c.expectedLocal, parent))) << c.order << " " << c.weight;
    }
}

TEST(JointOffset, DisabledZeroRowsAndTheModelPass) {
    Skeleton s;
    uCnsJointOffset o;
    o.mScl = {2, 2, 2, 0};
    o.setEnable(false);
    // Row 0 is zero and gives no direction to scale or turn. The same matrix serves both runs: the
    // disabled one must leave row 1 at length 1, the enabled one must stay finite.
    s.joint(12)->mWorld = rows({0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 2, 0, 1});
    o.apply(s.joint(12), &s.model);
    EXPECT_EQ(s.joint(12)->mWorld.m[1][1], 1.0f);
    o.setEnable(true);
    o.apply(s.joint(12), &s.model);
    EXPECT_TRUE(finite(s.joint(12)->mWorld));

    o.bindModel(&s.model);
    o.setJointNo(12);
    EXPECT_EQ(o.mpParentJnt, s.joint(12));
    o.mScl = {1, 1, 1, 0};
    // The parent is not turned in the default pose, so a move of 1 along X appears as 1 in world
    // space as well.
    o.mTrans = {1, 0, 0, 0};
    s.update();
    EXPECT_NEAR(s.joint(12)->mWorld.m[3][0], 1.0f, 1e-5f);
    o.remove();
}

}  // namespace constraint_solver_test
