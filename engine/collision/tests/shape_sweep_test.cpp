// Sweeps of a moving sphere, capsule and box against the other shapes and
// against collision rectangles, measured against the first contact that
// bisection with the static distance tests finds: travel, touching point and
// normal; then starts already touching, zero and non-finite motions, motions
// away and past, and fast shapes crossing thin walls within one step.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/collision/VxCapsuleBoxSweep.h"
#include "engine/collision/VxCapsuleSweep.h"
#include "engine/collision/VxContactQuery.h"
#include "engine/collision/VxRectSweep.h"
#include "engine/collision/VxSphereSweep.h"
#include "engine/collision/tests/CastOracle.h"
#include "engine/math/VxDistance.h"
#include "engine/math/VxOverlapTriangle.h"
#include "engine/math/VxVectorOps.h"

namespace shape_sweep_test {

using namespace cast_oracle;

// A box turned 35 degrees about z with its centre at (1, 0, 0). Rows 0 to 2 of the matrix are its
// axes and row 3 its position. The extents are half sizes: in its own frame the box reaches from
// -extent to +extent.
VxOBB turned() {
    const float a = 35 * kVxDegToRad;
    VxOBB box;
    box.coord =
        VxMatrix{{{std::cos(a), std::sin(a), 0, 0}, {-std::sin(a), std::cos(a), 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}}};
    box.extent = VxVector4{1.0f, 0.5f, 0.8f, 0};
    return box;
}

const VxSphere kBall = sphere(cvec(1, 1, 0), 1.0f);
const VxCapsule kCapsule{cvec(-1, 0, 0), cvec(2, 1, 0.5f), 0.5f};
const VxAABB kBox{cvec(-1, 0, -1), cvec(1.5f, 1, 0.5f)};
const VxOBB kTurned = turned();
// The plane 0.8y + 0.6z - 1 = 0. Its normal has length 1, since 0.64 + 0.36 = 1, and planeSide
// relies on that to give a true distance.
const VxPlane kPlane = [] {
    VxPlane p;
    p.normal = VxVector4{0, 0.8f, 0.6f, -1};
    return p;
}();

// Takes a world point into the frame of kTurned, where the box is axis-aligned and the plain box
// distance applies; the centre (1, 0, 0) goes to the origin. The matrix turns and shifts without
// scaling, so distances measured there hold in the world as well.
VxVector4 toBox(const VxVector4& p) {
    VxMatrix inv;
    vxInverseOrIdentity(kTurned.coord, &inv);
    return vxXYZ(vxTransformPoint(p, inv));
}

// Signed distance to kPlane, positive on the side the normal points to: (0, 5, 0) gives 0.8 * 5 -
// 1 = 3.
float planeSide(const VxVector4& p) { return vxDot3(kPlane.normal, p) + kPlane.dist; }

// Squared distance of a segment to the target's core and the radius the
// target adds to it; the distance of a point to the target's surface.
struct Target {
    const char* name;
    // Added to the moving sphere's radius before comparing with the core distance. The ball's core
    // is its centre and the capsule's its axis; boxes and planes are their own core and add 0.
    float radius;
    // Takes a segment so that it can measure the whole path covered so far. A segment with equal
    // ends gives the distance of a single position.
    std::function<float(const VxLineSegment&)> coreDistSq;
    std::function<float(const VxVector4&)> surface;
    std::function<bool(const VxSphere&, const VxVector4&, f32*, VxHitResult*, VxHitResult*)> sweep;
};

// Pairs each sphere sweep with static distance functions, from which the expected answer is worked
// out. The lambdas capture nothing and reach the targets as namespace constants, so they stay
// valid after this function returns.
std::vector<Target> targets() {
    std::vector<Target> t;
    t.push_back({"sphere", kBall.r, [](const VxLineSegment& s) { return segmentPointDistanceSq(s, centre(kBall)); },
                 [](const VxVector4& p) { return std::fabs(vxLength3(vxSub3(p, centre(kBall))) - kBall.r); },
                 [](const VxSphere& s, const VxVector4& m, f32* t, VxHitResult* a, VxHitResult* b) {
                     // In this lambda and those like it, t is the travel pointer and hides the
                     // vector of the same name.
                     return sweepSphereSphere(s, kBall, m, t, a, b);
                 }});
    t.push_back({"capsule", kCapsule.r,
                 [](const VxLineSegment& s) {
                     return segmentSegmentClosest(s, VxLineSegment{kCapsule.p0, kCapsule.p1}, nullptr, nullptr, 0.001f);
                 },
                 [](const VxVector4& p) {
                     return std::fabs(std::sqrt(segmentPointDistanceSq(VxLineSegment{kCapsule.p0, kCapsule.p1}, p)) -
                                      kCapsule.r);
                 },
                 [](const VxSphere& s, const VxVector4& m, f32* t, VxHitResult* a, VxHitResult* b) {
                     return sweepSphereCapsule(s, kCapsule, m, t, a, b);
                 }});
    t.push_back({"box", 0.0f, [](const VxLineSegment& s) { return segmentAABBDistanceSq(kBox, s); },
                 [](const VxVector4& p) { return std::sqrt(aabbPointDistanceSq(kBox, p)); },
                 [](const VxSphere& s, const VxVector4& m, f32* t, VxHitResult* a, VxHitResult* b) {
                     return sweepSphereAABB(s, kBox, m, t, a, b);
                 }});
    t.push_back({"oriented box", 0.0f,
                 [](const VxLineSegment& s) {
                     // The box in its own frame; the segment's ends are brought there by toBox
                     // before measuring.
                     const VxAABB local{vxScale(vxXYZ(kTurned.extent), -1), vxXYZ(kTurned.extent)};
                     return segmentAABBDistanceSq(local, VxLineSegment{toBox(s.p0), toBox(s.p1)});
                 },
                 [](const VxVector4& p) {
                     const VxAABB local{vxScale(vxXYZ(kTurned.extent), -1), vxXYZ(kTurned.extent)};
                     return std::sqrt(aabbPointDistanceSq(local, toBox(p)));
                 },
                 [](const VxSphere& s, const VxVector4& m, f32* t, VxHitResult* a, VxHitResult* b) {
                     return sweepSphereOBB(s, kTurned, m, t, a, b);
                 }});
    t.push_back({"plane", 0.0f,
                 [](const VxLineSegment& s) {
                     const float a = planeSide(s.p0), b = planeSide(s.p1);
                     // Ends on different sides mean that the path crosses the plane, so the
                     // distance is 0. Otherwise the nearer end decides, because signed distance
                     // changes linearly along a segment: ends at 3 and 1 give min(9, 1) = 1.
                     if ((a <= 0) != (b <= 0)) return 0.0f;
                     return std::min(a * a, b * b);
                 },
                 [](const VxVector4& p) { return std::fabs(planeSide(p)); },
                 [](const VxSphere& s, const VxVector4& m, f32* t, VxHitResult* a, VxHitResult* b) {
                     return sweepSpherePlane(s, kPlane, m, t, a, b);
                 }});
    t.push_back({"horizontal plane", 0.0f,
                 [](const VxLineSegment& s) {
                     // VxPlaneXZ{0.5f} is the plane y = -0.5, hence the signed distance y + 0.5.
                     const float a = s.p0.y + 0.5f, b = s.p1.y + 0.5f;
                     if ((a <= 0) != (b <= 0)) return 0.0f;
                     return std::min(a * a, b * b);
                 },
                 [](const VxVector4& p) { return std::fabs(p.y + 0.5f); },
                 [](const VxSphere& s, const VxVector4& m, f32* t, VxHitResult* a, VxHitResult* b) {
                     return sweepSpherePlaneXZ(s, VxPlaneXZ{0.5f}, m, t, a, b);
                 }});
    return t;
}

TEST(ShapeSweepTest, SphereSweepsAgainstTheOracle) {
    int hits = 0;
    for (const Target& target : targets()) {
        SCOPED_TRACE(target.name);
        // Seeded anew for each target, and the draws come before any case is skipped. Each target
        // thus meets the same 400 throws, and adding or reordering targets leaves the others'
        // cases as they were.
        Dice dice(11);
        for (int i = 0; i < 400; ++i) {
            // Starts 3 to 7 away from a point amid the targets and aims near it. The motion is 0.3
            // to 1.6 times the way to the aim, so some spheres stop short and others go past,
            // which gives hits as well as misses.
            const VxVector4 from = vxAdd(cvec(0.5f, 0.5f, 0), vxScale(unit3(dice.point(-1, 1)), dice.in(3, 7)));
            const float r = dice.in(0.05f, 1.0f);
            const VxVector4 aim = vxAdd(cvec(0.5f, 0.5f, 0), dice.point(-2.5f, 2.5f));
            const VxVector4 m = vxScale(vxSub3(aim, from), dice.in(0.3f, 1.6f));
            const VxSphere s = sphere(from, r);
            const float reach = (r + target.radius) * (r + target.radius);
            // Starts already touching are left to the next test, since the sweep then answers with
            // the static contact at travel 0.
            if (target.coreDistSq(VxLineSegment{from, from}) <= reach) continue;
            // The path up to g contains every shorter path, so once it touches it keeps touching,
            // and bisection is allowed. The sphere's position at g alone would not do: past the
            // target it is clear again.
            const double f = firstTouchMonotone([&](float g) {
                return target.coreDistSq(VxLineSegment{from, vxMad3(from, m, g)}) <= reach;
            });
            f32 t = -1;
            VxHitResult h1, h2;
            const bool hit = target.sweep(s, m, &t, &h1, &h2);
            // The oracle gives a negative fraction when the path never touches, so this catches
            // false hits and false misses alike.
            ASSERT_EQ(hit, f >= 0) << "case " << i;
            if (!hit) continue;
            ++hits;
            const float len = vxLength3(m);
            // The oracle gives a fraction of the motion and the sweep a length: f = 0.5 on a
            // motion of length 6 must come out as 3. The tolerance grows with the path for the
            // same reason.
            ASSERT_NEAR(t, f * len, 1e-4 * len) << "case " << i;
            EXPECT_NEAR(h1.param, t, 1e-6f);
            // The sphere's centre at the moment of contact. The point must lie one radius from it
            // and also on the target, which pins it down from both sides.
            const VxVector4 at = vxMad3(from, unit3(m), t);
            EXPECT_NEAR(vxLength3(vxSub3(h1.point, at)), r, 2e-3f) << "on the moved sphere, case " << i;
            EXPECT_LT(target.surface(h1.point), 2e-3f) << "on the target, case " << i;
            expectNear3(h1.normal, unit3(vxSub3(h1.point, at)), 5e-3f, "from the sphere into the target");
            expectNear3(h2.normal, vxScale(h1.normal, -1), 1e-5f, "opposite normals");
            EXPECT_EQ(h1.hit, 1);
        }
    }
    // Keeps the test from passing with hardly any comparison made; six targets with 400 throws
    // give at most 2400.
    EXPECT_GT(hits, 600);
}

TEST(ShapeSweepTest, SpheresStartingInContactOrNotMoving) {
    // Already touching: the static contact with travel 0, whatever the motion.
    const VxSphere onBall = sphere(cvec(2.5f, 1, 0), 0.5f);  // exactly at the radius sum
    VxHitResult want, h1, h2;
    f32 t = -1;
    ASSERT_TRUE(collideSphereSphere(onBall, kBall, &want, nullptr));
    // The motion leads away from the ball, yet the contact at the start still counts.
    ASSERT_TRUE(sweepSphereSphere(onBall, kBall, cvec(3, 0, 0), &t, &h1, &h2));
    EXPECT_EQ(t, 0.0f);
    expectNear3(h1.point, want.point, 1e-6f, "static point");
    EXPECT_TRUE(sweepSphereCapsule(sphere(cvec(0, 0.6f, 0), 0.3f), kCapsule, cvec(0, 3, 0), &t, nullptr, nullptr));
    EXPECT_EQ(t, 0.0f);
    // The face is at x = 1.5 and the sphere reaches back to 1.3, so it overlaps the box while
    // moving away from it.
    EXPECT_TRUE(sweepSphereAABB(sphere(cvec(1.6f, 0.5f, 0), 0.3f), kBox, cvec(3, 0, 0), &t, &h1, nullptr));
    EXPECT_EQ(t, 0.0f);
    // The centre is slightly behind the plane, at 0.8 * 1.2 - 1 = -0.04, well within the radius;
    // moving out along the normal doesn't cancel the contact.
    EXPECT_TRUE(sweepSpherePlane(sphere(cvec(0, 1.2f, 0), 0.5f), kPlane, cvec(0, 5, 0), &t, nullptr, nullptr));
    EXPECT_EQ(t, 0.0f);

    // A zero motion answers as the contact test at the start.
    for (const VxVector4& c : {cvec(2.2f, 1, 0), cvec(4, 1, 0), cvec(1.7f, 0.5f, 0), cvec(-3, -3, -3)}) {
        // For the ball, the first centre is 1.2 away, under the radius sum of 1.4, and the second
        // is 3 away, so the equality is checked for a true and a false answer.
        const VxSphere s = sphere(c, 0.4f);
        const VxVector4 zero = cvec(0, 0, 0);
        EXPECT_EQ(sweepSphereSphere(s, kBall, zero, &t, nullptr, nullptr),
                  collideSphereSphere(s, kBall, nullptr, nullptr));
        EXPECT_EQ(sweepSphereCapsule(s, kCapsule, zero, &t, nullptr, nullptr),
                  collideCapsuleSphere(kCapsule, s, nullptr, nullptr));
        EXPECT_EQ(sweepSphereAABB(s, kBox, zero, &t, nullptr, nullptr), collideSphereAABB(s, kBox, nullptr, nullptr));
        EXPECT_EQ(sweepSphereOBB(s, kTurned, zero, &t, nullptr, nullptr),
                  collideOBBSphere(kTurned, s, nullptr, nullptr));
        EXPECT_EQ(sweepSpherePlane(s, kPlane, zero, &t, nullptr, nullptr),
                  collideSpherePlane(s, kPlane, nullptr, nullptr));
    }

    // Past the motion: the sphere-sphere sweep still writes its contact, hit 0;
    // the plane sweep writes its (negative) travel when moving away.
    h1 = VxHitResult{};
    // The spheres would touch with the centre at x = 2.5, after a travel of 2.5, but the motion is
    // 1 long. The answer is false although travel and record are filled, so a caller must go by
    // the answer or the hit field.
    EXPECT_FALSE(sweepSphereSphere(sphere(cvec(5, 1, 0), 0.5f), kBall, cvec(-1, 0, 0), &t, &h1, nullptr));
    EXPECT_NEAR(t, 2.5f, 1e-5f);
    EXPECT_EQ(h1.hit, 0);
    // The sphere's surface is 1.4 - 0.5 = 0.9 in front of the plane and it moves away at 0.8 per
    // unit, so the touch lies 0.9 / 0.8 = 1.125 behind the start.
    EXPECT_FALSE(sweepSpherePlane(sphere(cvec(0, 3, 0), 0.5f), kPlane, cvec(0, 1, 0), &t, &h1, nullptr));
    EXPECT_LT(t, 0.0f);
    // Parallel to the plane: both records cleared.
    h1.point = cvec(9, 9, 9);
    EXPECT_FALSE(sweepSpherePlane(sphere(cvec(0, 3, 0), 0.5f), kPlane, cvec(1, 0, 0), &t, &h1, nullptr));
    expectNear3(h1.point, cvec(0, 0, 0), 0, "cleared");
    // Beside a box and moving away, the start moved back lies in the grown box.
    EXPECT_FALSE(sweepSphereAABB(sphere(cvec(2.0f, 0.5f, 0), 0.4f), kBox, cvec(3, 0, 0), &t, nullptr, nullptr));
    // A corner contact counts only within the motion, however near.
    const VxVector4 corner = cvec(1.5f, 1, 0.5f);
    // The centre starts 2 out along the diagonal with radius 0.5, so the corner is reached after
    // 1.5. A motion of 1.49 must miss and one of 1.51 must hit.
    const VxVector4 dir = unit3(cvec(1, 1, 1));
    EXPECT_FALSE(
        sweepSphereAABB(sphere(vxMad3(corner, dir, 2.0f), 0.5f), kBox, vxScale(dir, -1.49f), &t, &h1, nullptr));
    ASSERT_TRUE(sweepSphereAABB(sphere(vxMad3(corner, dir, 2.0f), 0.5f), kBox, vxScale(dir, -1.51f), &t, &h1, nullptr));
    EXPECT_NEAR(t, 1.5f, 1e-5f);
    expectNear3(h1.point, corner, 1e-5f, "the corner");
}

TEST(ShapeSweepTest, NonFiniteMotionsAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A motion whose squared length overflows counts as non-finite too.
    for (const VxVector4& bad : {cvec(nan, 0, 0), cvec(0, -inf, 0), cvec(0, -7e22f, 1e19f)}) {
        // In the third motion each component is finite, but 7e22 squared is 4.9e45, beyond the
        // float range, so its squared length comes out infinite.
        const VxSphere s = sphere(cvec(4, 1, 0), 0.5f);
        VxHitResult h1;
        f32 t = -2;
        EXPECT_FALSE(sweepSphereSphere(s, kBall, bad, &t, &h1, nullptr));
        EXPECT_FALSE(sweepSphereCapsule(s, kCapsule, bad, &t, &h1, nullptr));
        EXPECT_FALSE(sweepSphereAABB(s, kBox, bad, &t, &h1, nullptr));
        EXPECT_FALSE(sweepSphereOBB(s, kTurned, bad, &t, &h1, nullptr));
        EXPECT_FALSE(sweepSpherePlane(s, kPlane, bad, &t, &h1, nullptr));
        EXPECT_FALSE(sweepSpherePlaneXZ(s, VxPlaneXZ{0.5f}, bad, &t, &h1, nullptr));
        const VxCapsule cap{cvec(4, 0, 0), cvec(4, 1, 0), 0.3f};
        EXPECT_FALSE(sweepCapsuleSphere(cap, kBall, bad, &t, &h1, nullptr));
        EXPECT_FALSE(sweepCapsuleCapsule(cap, kCapsule, bad, &t, &h1, nullptr));
        EXPECT_FALSE(sweepCapsuleAABB(cap, kBox, bad, &t, &h1, nullptr));
        EXPECT_FALSE(sweepCapsuleOBB(cap, kTurned, bad, &t, &h1, nullptr));
        const VxAABB box{cvec(3, 0, 0), cvec(4, 1, 1)};
        EXPECT_FALSE(sweepAABBPlane(box, kPlane, bad, &t, &h1, nullptr));
        EXPECT_FALSE(sweepAABBTriangle(box, VxTriangle{cvec(0, 0, 0), cvec(0, 0, 1), cvec(1, 0, 0)}, bad, &t, &h1,
                                       nullptr, 0.0001f, 0.001f));
        // A refused sweep writes nothing. The twelve calls share t and the record, so a write by
        // any one of them that changed the travel or the hit field for good shows here.
        EXPECT_EQ(t, -2.0f);
        EXPECT_EQ(h1.hit, 0);
    }
}

// With both ends equal a capsule has no axis direction, so its sweeps must match those of a sphere
// with the same centre and radius. The travels are compared whatever the answer, which means that
// the two routines must also agree in what they write on a miss.
TEST(ShapeSweepTest, CollapsedCapsulesSweepAsSpheres) {
    const VxCapsule dot{cvec(4, 1, 0.2f), cvec(4, 1, 0.2f), 0.4f};
    const VxSphere s = sphere(dot.p0, dot.r);
    const VxVector4 m = cvec(-5, 0.3f, 0);
    // A triangle in the plane x = 0, across the path of the sphere that starts at x = 4 and moves
    // 5 towards it.
    const VxTriangle tri{cvec(0, -2, -2), cvec(0, 3, -2), cvec(0, -2, 3)};
    f32 a = 0, b = 0;
    EXPECT_EQ(sweepCapsuleSphere(dot, kBall, m, &a, nullptr, nullptr),
              sweepSphereSphere(s, kBall, m, &b, nullptr, nullptr));
    EXPECT_FLOAT_EQ(a, b);
    EXPECT_EQ(sweepCapsuleCapsule(dot, kCapsule, m, &a, nullptr, nullptr),
              sweepSphereCapsule(s, kCapsule, m, &b, nullptr, nullptr));
    EXPECT_FLOAT_EQ(a, b);
    EXPECT_EQ(sweepCapsuleAABB(dot, kBox, m, &a, nullptr, nullptr), sweepSphereAABB(s, kBox, m, &b, nullptr, nullptr));
    EXPECT_FLOAT_EQ(a, b);
    EXPECT_EQ(sweepCapsuleOBB(dot, kTurned, m, &a, nullptr, nullptr),
              sweepSphereOBB(s, kTurned, m, &b, nullptr, nullptr));
    EXPECT_FLOAT_EQ(a, b);
    EXPECT_EQ(sweepCapsuleTriangle(dot, tri, m, &a, nullptr, nullptr),
              sweepSphereTriangle(s, tri, m, &b, nullptr, nullptr));
    EXPECT_FLOAT_EQ(a, b);
    // A capsule of length moving against a collapsed one sweeps against its sphere.
    const VxCapsule stick{cvec(4, 0, 0), cvec(4, 2, 0), 0.3f};
    // The ball written as a capsule without length, so that here the target is the collapsed one.
    const VxCapsule ballCap{centre(kBall), centre(kBall), kBall.r};
    EXPECT_EQ(sweepCapsuleCapsule(stick, ballCap, m, &a, nullptr, nullptr),
              sweepCapsuleSphere(stick, kBall, m, &b, nullptr, nullptr));
    EXPECT_FLOAT_EQ(a, b);
}

TEST(ShapeSweepTest, CapsuleSweepsAgainstTheOracle) {
    // Seeded capsules thrown at each round shape and box: the first contact
    // agrees with the scanned overlap test within 1e-4 of the path.
    const VxAABB local{vxScale(vxXYZ(kTurned.extent), -1), vxXYZ(kTurned.extent)};
    struct CapsuleTarget {
        const char* name;
        // Static overlap of the capsule at one position with the target, in terms of the distance
        // from its axis.
        std::function<bool(const VxCapsule&)> touches;
        std::function<bool(const VxCapsule&, const VxVector4&, f32*)> sweep;
    };
    const CapsuleTarget targets[] = {
        {"sphere",
         [](const VxCapsule& c) {
             return segmentPointDistanceSq(VxLineSegment{c.p0, c.p1}, centre(kBall)) <=
                 (c.r + kBall.r) * (c.r + kBall.r);
         },
         [](const VxCapsule& c, const VxVector4& m, f32* t) {
             return sweepCapsuleSphere(c, kBall, m, t, nullptr, nullptr);
         }},
        {"capsule",
         [](const VxCapsule& c) {
             return segmentSegmentClosest(VxLineSegment{c.p0, c.p1}, VxLineSegment{kCapsule.p0, kCapsule.p1}, nullptr,
                                          nullptr, 0.001f) <= (c.r + kCapsule.r) * (c.r + kCapsule.r);
         },
         [](const VxCapsule& c, const VxVector4& m, f32* t) {
             return sweepCapsuleCapsule(c, kCapsule, m, t, nullptr, nullptr);
         }},
        {"box",
         [](const VxCapsule& c) {
             return segmentAABBDistanceSq(kBox, VxLineSegment{c.p0, c.p1}) <= c.r * c.r;
         },
         [](const VxCapsule& c, const VxVector4& m, f32* t) {
             return sweepCapsuleAABB(c, kBox, m, t, nullptr, nullptr);
         }},
        {"oriented box",
         [&](const VxCapsule& c) {
             // Captures the local box by reference, which holds because the table is used within
             // this test alone. Both ends go into the box's frame, where the distances are
             // unchanged.
             return segmentAABBDistanceSq(local, VxLineSegment{toBox(c.p0), toBox(c.p1)}) <= c.r * c.r;
         },
         [](const VxCapsule& c, const VxVector4& m, f32* t) {
             return sweepCapsuleOBB(c, kTurned, m, t, nullptr, nullptr);
         }},
    };
    for (const CapsuleTarget& target : targets) {
        SCOPED_TRACE(target.name);
        // One seed for each target again, so that the capsules thrown at them are the same.
        Dice dice(17);
        int hits = 0;
        for (int i = 0; i < 60; ++i) {
            const VxVector4 a = vxAdd(cvec(0.5f, 0.5f, 0), vxScale(unit3(dice.point(-1, 1)), dice.in(3.5f, 6)));
            const VxCapsule c{a, vxAdd(a, dice.point(-1.2f, 1.2f)), dice.in(0.1f, 0.6f)};
            const VxVector4 m = vxScale(vxSub3(vxAdd(cvec(0.5f, 0.5f, 0), dice.point(-2, 2)), a), dice.in(0.6f, 1.4f));
            if (target.touches(c)) continue;
            // The overlap is asked for one position at a time, and a capsule may enter the target
            // and leave it again before the motion ends. The answer is not monotone in g, so the
            // path is scanned for the first touch instead of bisected from its ends.
            const double f = firstTouchScanned([&](float g) {
                return target.touches(VxCapsule{vxMad3(c.p0, m, g), vxMad3(c.p1, m, g), c.r});
            });
            f32 t = -1;
            const bool hit = target.sweep(c, m, &t);
            ASSERT_EQ(hit, f >= 0) << "case " << i;
            if (!hit) continue;
            ++hits;
            EXPECT_NEAR(t, f * vxLength3(m), 1e-4 * vxLength3(m)) << "case " << i;
        }
        // Out of at most 60 throws for each target; fewer hits would mean that the travel is
        // hardly checked.
        EXPECT_GT(hits, 15);
    }
}

TEST(ShapeSweepTest, FastShapesDoNotTunnelThroughThinBoxes) {
    // A wall 0.01 thick; sphere and capsule of size 0.1 moving 10 per step.
    const VxAABB wall{cvec(5, -3, -3), cvec(5.01f, 3, 3)};
    const VxSphere s = sphere(cvec(0, 0.1f, 0), 0.05f);
    // The motion ends near x = 10, far behind the wall, so a test of the start and end positions
    // would find nothing.
    const VxVector4 m = cvec(10, 0.2f, 0.1f);
    f32 t = 0;
    VxHitResult h1;
    ASSERT_TRUE(sweepSphereAABB(s, wall, m, &t, &h1, nullptr));
    EXPECT_NEAR(h1.point.x, 5.0f, 1e-4f);
    // Travel is measured along the motion; times the x part of its direction it gives the way
    // along x, which is 5 less the radius 0.05.
    EXPECT_NEAR(t * unit3(m).x, 4.95f, 1e-4f);
    const VxCapsule cap{cvec(0, 0, 0), cvec(0, 0.1f, 0), 0.05f};
    ASSERT_TRUE(sweepCapsuleAABB(cap, wall, m, &t, &h1, nullptr));
    EXPECT_NEAR(t * unit3(m).x, 4.95f, 1e-3f);
    // The same wall as a plane.
    VxPlane plane;
    // The plane -x + 5 = 0, that is x = 5 with its front towards the start, where the signed
    // distance is positive.
    plane.normal = VxVector4{-1, 0, 0, 5};
    ASSERT_TRUE(sweepSpherePlane(s, plane, m, &t, &h1, nullptr));
    EXPECT_NEAR(h1.point.x, 5.0f, 1e-5f);
}

TEST(ShapeSweepTest, BoxesAgainstPlanesAndTriangles) {
    const VxAABB box{cvec(-0.5f, 2, -0.25f), cvec(0.5f, 3, 0.25f)};
    f32 t = 0;
    VxHitResult h1, h2;
    // Resting on the plane: the static contact.
    VxPlane floor;
    // The floor is y = 2. The box swept next reaches from 1.9 to 2.9 and so crosses it before
    // moving.
    floor.normal = VxVector4{0, 1, 0, -2};
    EXPECT_TRUE(sweepAABBPlane(VxAABB{cvec(-0.5f, 1.9f, 0), cvec(0.5f, 2.9f, 1)}, floor, cvec(0, -1, 0), &t, &h1, &h2));
    EXPECT_EQ(t, 0.0f);
    // Moving towards a tilted plane: travel to contact, the point on the
    // nearest corner 0.001 short of the plane.
    Dice dice(5);
    for (int i = 0; i < 50; ++i) {
        VxPlane p;
        // The normal leans at random from straight up while the motion goes mostly down, so that
        // the box approaches the front of the plane.
        const VxVector4 n = unit3(vxAdd(cvec(0, 1, 0), dice.point(-0.7f, 0.7f)));
        p.normal = VxVector4{n.x, n.y, n.z, 0.5f};
        const VxVector4 m = vxAdd(cvec(0, -8, 0), dice.point(-2, 2));
        const VxVector4 corners[8] = {cvec(-0.5f, 2, -0.25f), cvec(0.5f, 2, -0.25f), cvec(-0.5f, 3, -0.25f),
                                      cvec(0.5f, 3, -0.25f),  cvec(-0.5f, 2, 0.25f), cvec(0.5f, 2, 0.25f),
                                      cvec(-0.5f, 3, 0.25f),  cvec(0.5f, 3, 0.25f)};
        // A box meets a plane with a corner first. Under a straight motion each corner's signed
        // distance is linear in g, so a corner that starts in front and passes the plane stays
        // behind it, and bisection is allowed.
        const double f = firstTouchMonotone([&](float g) {
            for (const VxVector4& c : corners)
                if (vxDot3(n, vxMad3(c, m, g)) + p.dist <= 0) return true;
            return false;
        });
        const bool hit = sweepAABBPlane(box, p, m, &t, &h1, &h2);
        ASSERT_EQ(hit, f >= 0) << i;
        if (!hit) continue;
        EXPECT_NEAR(t, f * vxLength3(m), 1e-4 * vxLength3(m)) << i;
        // The point stays back 0.001 along the motion, not along the normal. Its height above the
        // plane is therefore 0.001 times the cosine of the angle between them: the full 0.001 for
        // a straight approach, less for a slanting one.
        EXPECT_NEAR(vxDot3(n, h1.point) + p.dist, 0.001f * -vxDot3(n, unit3(m)), 2e-4f) << i;
    }
    // Parallel to the plane: a miss.
    EXPECT_FALSE(sweepAABBPlane(box, floor, cvec(3, 0.00005f, 0), &t, nullptr, nullptr));
    // This plane is y = 1 and the box's lower face is at y = 2, so it touches after 1 of the
    // motion's 2.
    EXPECT_TRUE(sweepAABBPlaneXZ(box, VxPlaneXZ{-1.0f}, cvec(0, -2, 0), &t, nullptr, nullptr));
    EXPECT_NEAR(t, 1.0f, 1e-5f);

    // Against a triangle: the static contact, a clear hit and a miss, and a
    // motion too short for the solver.
    const VxTriangle tri{cvec(-2, 0, -2), cvec(-2, 0, 3), cvec(3, 0, -2)};
    ASSERT_TRUE(sweepAABBTriangle(box, tri, cvec(0.1f, -4, 0), &t, &h1, &h2, 0.0001f, 0.001f));
    // The triangle lies in y = 0 and the box comes down over its inside, so the lower face alone
    // decides: 2 - 4g = 0 gives g = 0.5, half the motion.
    const double f = firstTouchMonotone([&](float g) { return box.minpos.y - 4 * g <= 0; });
    EXPECT_NEAR(t, f * vxLength3(cvec(0.1f, -4, 0)), 1e-4f * vxLength3(cvec(0.1f, -4, 0)));
    // The second record belongs to the triangle, so its point lies in the triangle's plane.
    EXPECT_NEAR(h2.point.y, 0.0f, 1e-3f);
    // The box spans y = 0 at the start, so rising out of the triangle still reports the static
    // contact.
    EXPECT_TRUE(sweepAABBTriangle(VxAABB{cvec(0, -0.1f, 0), cvec(1, 0.5f, 1)}, tri, cvec(0, 1, 0), &t, &h1, &h2,
                                  0.0001f, 0.001f));
    EXPECT_EQ(t, 0.0f);
    EXPECT_FALSE(sweepAABBTriangle(box, tri, cvec(0, 4, 0), &t, nullptr, nullptr, 0.0001f, 0.001f));
    EXPECT_FALSE(sweepAABBTriangle(box, tri, cvec(0, -0.0003f, 0), &t, nullptr, nullptr, 0.0001f, 0.001f));
    // A triangle without area is never hit.
    EXPECT_FALSE(sweepAABBTriangle(box, VxTriangle{cvec(-2, 0, 0), cvec(0, 0, 0), cvec(2, 0, 0)}, cvec(0, -4, 0), &t,
                                   nullptr, nullptr, 0.0001f, 0.001f));
}

TEST(ShapeSweepTest, BoxTriangleSweepsAgainstTheOracle) {
    // Seeded boxes thrown at a tilted triangle: the first contact agrees with
    // the scanned overlap test, the point lies on the triangle and on the
    // moved box; boxes passing close by (within the solver's margin) miss.
    const VxTriangle tri{cvec(-2, -1, -1), cvec(1, 2, -0.5f), cvec(0.5f, -0.5f, 2)};
    Dice dice(21);
    int hits = 0, misses = 0;
    for (int i = 0; i < 200; ++i) {
        const VxVector4 c = vxScale(unit3(dice.point(-1, 1)), dice.in(3, 5));
        const VxVector4 h = cvec(dice.in(0.1f, 0.8f), dice.in(0.1f, 0.8f), dice.in(0.1f, 0.8f));
        const VxAABB box{vxSub3(c, h), vxAdd(c, h)};
        const VxVector4 m = vxScale(vxSub3(dice.point(-1.5f, 1.5f), c), dice.in(0.5f, 1.5f));
        // Boxes overlapping at the start would report travel 0, which the scan for a first touch
        // is not meant to check.
        if (testTriangleAABB(tri, box)) continue;
        // Tests the moved box at single positions. It can pass through the triangle and be clear
        // again, so this needs the scan and not bisection.
        const double f = firstTouchScanned([&](float g) {
            const VxVector4 d = vxScale(m, g);
            return testTriangleAABB(tri, VxAABB{vxAdd(box.minpos, d), vxAdd(box.maxpos, d)});
        });
        f32 t = -1;
        VxHitResult h1, h2;
        const bool hit = sweepAABBTriangle(box, tri, m, &t, &h1, &h2, 0.0001f, 0.001f);
        ASSERT_EQ(hit, f >= 0) << "case " << i;
        if (!hit) {
            ++misses;
            continue;
        }
        ++hits;
        const float len = vxLength3(m);
        ASSERT_NEAR(t, f * len, 1e-4 * len) << "case " << i;
        // The limits are squared distances: 1e-8 stands for 1e-4 in length. The second record's
        // point must lie on the triangle and the first one's on the box.
        EXPECT_LT(pointTriangleDistanceSq(tri, h2.point), 1e-8f) << "case " << i;
        // Travel over length is the fraction of the motion done at contact, which places the box
        // where it touches.
        const VxVector4 d = vxScale(m, t / len);
        EXPECT_LT(aabbPointDistanceSq(VxAABB{vxAdd(box.minpos, d), vxAdd(box.maxpos, d)}, h1.point), 1e-8f);
        EXPECT_GT(vxDot3(h1.normal, m), 0.0f) << "the normal faces the motion, case " << i;
    }
    // Both counts are guarded, because a routine that answered the same for each throw would
    // otherwise be checked on one side only.
    EXPECT_GT(hits, 40);
    EXPECT_GT(misses, 20);
    // Passing 0.05 beside the triangle's plane: no contact.
    const VxTriangle floor{cvec(-2, 0, -2), cvec(-2, 0, 3), cvec(3, 0, -2)};
    EXPECT_FALSE(sweepAABBTriangle(VxAABB{cvec(-5, 0.05f, 0), cvec(-4, 1, 1)}, floor, cvec(8, 0, 0), nullptr, nullptr,
                                   nullptr, 0.0001f, 0.001f));
}

// A rectangle leaning about x: P0 at (-1, 0, -1), width 3 along u = x,
// height 2 along v (up and back).
CollisionRect leaning() {
    CollisionRect r;
    r.u = cvec(1, 0, 0);
    r.v = unit3(cvec(0, 1, 0.5f));
    r.width = 3;
    r.height = 2;
    r.p0 = cvec(-1, 0, -1);
    // The corners follow from p0, the two directions and the sizes, so that the redundant fields
    // agree with each other: p1 lies along v, p2 along u and p3 opposite p0.
    r.p1 = vxMad3(r.p0, r.v, r.height);
    r.p2 = vxMad3(r.p0, r.u, r.width);
    r.p3 = vxMad3(r.p2, r.v, r.height);
    // The order of the factors matters: x cross v gives about (0, -0.447, 0.894). Exchanged, they
    // would turn the normal round, and with it the side from which the one-sided sweeps report
    // hits.
    r.normal = unit3(vxCross3(r.u, r.v));
    return r;
}

// Splits the rectangle along the diagonal p1-p2 into two triangles that cover it. The nearer half
// gives the distance to the whole.
float rectDistSq(const CollisionRect& r, const VxLineSegment& s) {
    return std::min(segmentTriangleDistanceSq(VxTriangle{r.p0, r.p1, r.p2}, s),
                    segmentTriangleDistanceSq(VxTriangle{r.p1, r.p3, r.p2}, s));
}

TEST(ShapeSweepTest, SpheresAgainstCollisionRectangles) {
    const CollisionRect rect = leaning();
    Dice dice(3);
    int hits = 0, rim = 0;
    for (int i = 0; i < 400; ++i) {
        // The rectangle's middle, rounded: p0 + 1.5u + 1v is about (0.5, 0.894, -0.553).
        const VxVector4 mid = cvec(0.5f, 0.9f, -0.55f);
        const VxVector4 from = vxAdd(mid, vxScale(unit3(dice.point(-1, 1)), dice.in(2, 5)));
        const float r = dice.in(0.05f, 0.6f);
        const VxVector4 m = vxScale(vxSub3(vxAdd(mid, dice.point(-2.5f, 2.5f)), from), dice.in(0.5f, 1.5f));
        if (rectDistSq(rect, VxLineSegment{from, from}) <= r * r) continue;
        // Measures the path covered so far, as in the sphere test above, so that touching is
        // monotone and can be bisected.
        const double f = firstTouchMonotone([&](float g) {
            return rectDistSq(rect, VxLineSegment{from, vxMad3(from, m, g)}) <= r * r;
        });
        VxHitResult h1;
        u32 region = 99;
        const bool hit = sweepSphereCollisionRect(sphere(from, r), rect, m, &h1, &region, false);
        ASSERT_EQ(hit, f >= 0) << "case " << i;
        if (!hit) continue;
        ++hits;
        // Region 0 is a contact on the face; the others are on an edge or a corner. Counting them
        // makes sure that the rounded border is exercised and not just the plane.
        rim += region != 0;
        const float len = vxLength3(m);
        ASSERT_NEAR(h1.param, f * len, 1e-4 * len) << "case " << i;
        const VxVector4 at = vxMad3(from, unit3(m), h1.param);
        EXPECT_NEAR(vxLength3(vxSub3(h1.point, at)), r, 2e-3f) << "case " << i;
        EXPECT_LT(rectDistSq(rect, VxLineSegment{h1.point, h1.point}), 1e-5f) << "case " << i;
        // One-sided: a sphere moving along the normal is never reported.
        const bool along = vxDot3(rect.normal, m) > 0;
        EXPECT_EQ(sweepSphereCollisionRect(sphere(from, r), rect, m, nullptr, nullptr, true), !along);
    }
    EXPECT_GT(hits, 80);
    EXPECT_GT(rim, 20);

    // Falling onto the middle: region 0 and the plane contact.
    VxHitResult h1;
    u32 region = 99;
    // Starts 2 off the face with radius 0.5, so that the contact comes after 1.5 of the 3 moved.
    const VxVector4 over = vxMad3(cvec(0.5f, 0.9f, -0.55f), rect.normal, 2);
    ASSERT_TRUE(sweepSphereCollisionRect(sphere(over, 0.5f), rect, vxScale(rect.normal, -3), &h1, &region, true));
    EXPECT_EQ(region, 0u);
    EXPECT_NEAR(h1.param, 1.5f, 1e-5f);
    // Already touching the edge P0-P2 beside the rectangle: a contact at the
    // centre facing the edge, with a negative separation.
    const VxVector4 beside = vxMad3(cvec(0.5f, 0, -1), rect.v, -0.2f);
    ASSERT_TRUE(sweepSphereCollisionRect(sphere(beside, 0.3f), rect, vxScale(rect.normal, -1), &h1, &region, false));
    EXPECT_EQ(region, 4u);
    expectNear3(h1.point, beside, 1e-5f, "at the centre");
    expectNear3(h1.normal, rect.v, 1e-5f, "towards the edge");
    EXPECT_NEAR(h1.separation, -0.1f, 1e-5f);
}

TEST(ShapeSweepTest, HorizontalRectanglesAndCapsules) {
    CollisionRectXZ flat;
    // Pairs of x and z in the corner order of the leaning rectangle: 1 and 2 are the neighbours of
    // 0, and 3 lies opposite it. The two triangles below share the diagonal from 1 to 2.
    const float xz[4][2] = {{-1, -1}, {-1, 2}, {2, -1}, {2, 2}};
    for (int i = 0; i < 4; ++i) {
        flat.corner[i][0] = xz[i][0];
        flat.corner[i][1] = xz[i][1];
    }
    flat.y = 0.5f;
    const VxTriangle halfA{cvec(-1, 0.5f, -1), cvec(-1, 0.5f, 2), cvec(2, 0.5f, -1)};
    const VxTriangle halfB{cvec(-1, 0.5f, 2), cvec(2, 0.5f, 2), cvec(2, 0.5f, -1)};
    // The nearer of the two halves, as in rectDistSq, for the rectangle at height 0.5.
    auto flatDistSq = [&](const VxLineSegment& s) {
        return std::min(segmentTriangleDistanceSq(halfA, s), segmentTriangleDistanceSq(halfB, s));
    };
    Dice dice(9);
    int hits = 0;
    for (int i = 0; i < 300; ++i) {
        const VxVector4 from = vxAdd(cvec(0.5f, 0.5f, 0.5f), vxScale(unit3(dice.point(-1, 1)), dice.in(2, 5)));
        const float r = dice.in(0.05f, 0.6f);
        const VxVector4 m = vxScale(vxSub3(vxAdd(cvec(0.5f, 0.5f, 0.5f), dice.point(-2.5f, 2.5f)), from), 1.2f);
        if (flatDistSq(VxLineSegment{from, from}) <= r * r) continue;
        const double f = firstTouchMonotone([&](float g) {
            return flatDistSq(VxLineSegment{from, vxMad3(from, m, g)}) <= r * r;
        });
        VxHitResult h1;
        u32 region = 0;
        const bool hit = sweepSphereCollisionRectXZ(sphere(from, r), flat, m, &h1, &region, false);
        ASSERT_EQ(hit, f >= 0) << "case " << i;
        if (!hit) continue;
        ++hits;
        ASSERT_NEAR(h1.param, f * vxLength3(m), 1e-4 * vxLength3(m)) << "case " << i;
        // This rectangle faces up, so a one-sided sweep drops hits whose motion rises. Level
        // motion, with y exactly 0, is still reported.
        EXPECT_EQ(sweepSphereCollisionRectXZ(sphere(from, r), flat, m, nullptr, nullptr, true), m.y <= 0);
    }
    EXPECT_GT(hits, 60);

    // Capsules: lying on the rectangle, the static contact; falling flat or
    // tilted, the first contact of the scanned oracle.
    VxHitResult h1;
    u32 region = 0;
    // The axis lies 0.2 above the rectangle and the radius is 0.3, so the separation must be 0.2 -
    // 0.3 = -0.1.
    ASSERT_TRUE(sweepCapsuleCollisionRectXZ(VxCapsule{cvec(0, 0.7f, 0), cvec(1, 0.7f, 0), 0.3f}, flat, cvec(0, -1, 0),
                                            &h1, &region, false));
    EXPECT_NEAR(h1.separation, -0.1f, 1e-5f);
    const VxCapsule cases[] = {
        {cvec(0, 3, 0), cvec(1, 3, 0.5f), 0.3f},
        {cvec(0, 2, 0), cvec(0.5f, 3, 0.5f), 0.25f},
        {cvec(-2, 2, 0), cvec(-2, 3, 0.5f), 0.3f},
    };
    // Each motion belongs to the capsule with the same index. The third capsule starts beside the
    // rectangle, at x = -2 where the border is x = -1, and drifts inwards as it falls.
    const VxVector4 moves[] = {cvec(0, -4, 0), cvec(0.5f, -4, 0.2f), cvec(1.5f, -3, 0)};
    for (int i = 0; i < 3; ++i) {
        const VxCapsule& c = cases[i];
        // The capsule is tested at one position after another and could leave the rectangle again,
        // so this scans.
        const double f = firstTouchScanned([&](float g) {
            return flatDistSq(VxLineSegment{vxMad3(c.p0, moves[i], g), vxMad3(c.p1, moves[i], g)}) <= c.r * c.r;
        });
        const bool hit = sweepCapsuleCollisionRectXZ(c, flat, moves[i], &h1, &region, false);
        ASSERT_EQ(hit, f >= 0) << i;
        if (hit) {
            EXPECT_NEAR(h1.param, f * vxLength3(moves[i]), 1e-4 * vxLength3(moves[i])) << i;
        }
    }
    const CollisionRect rect = leaning();
    // The ends are 2 and 2.2 off along the normal from points near the face, so the stick comes
    // down leaning and one end arrives first.
    const VxCapsule stick{vxMad3(cvec(0, 1, -0.5f), rect.normal, 2), vxMad3(cvec(1, 1.2f, -0.4f), rect.normal, 2.2f),
                          0.2f};
    const VxVector4 m = vxScale(rect.normal, -4);
    const double f = firstTouchScanned([&](float g) {
        return rectDistSq(rect, VxLineSegment{vxMad3(stick.p0, m, g), vxMad3(stick.p1, m, g)}) <= stick.r * stick.r;
    });
    ASSERT_TRUE(sweepCapsuleCollisionRect(stick, rect, m, &h1, &region, true));
    // The motion is 4 long, so f * 4 is the travel and 4e-4 the usual 1e-4 of the path.
    EXPECT_NEAR(h1.param, f * 4, 4e-4f);
    // Turned round, the motion runs with the normal and leads away from the rectangle, so there is
    // nothing to report.
    EXPECT_FALSE(sweepCapsuleCollisionRect(stick, rect, vxScale(m, -1), &h1, &region, true));
}

TEST(ShapeSweepTest, MeshTrianglesRoundOnlyFlaggedEdges) {
    const VxTriangle tri{cvec(-2, 0, -2), cvec(-2, 0, 3), cvec(3, 0, -2)};
    const VxVector4 n = cvec(0, 1, 0);
    VxHitResult h1;
    // Over the face: the plane contact.
    ASSERT_TRUE(sweepSphereMeshTriangle(sphere(cvec(0, 2, 0), 0.5f), tri, n, cvec(0, -3, 0), &h1, false, false, false));
    // From height 2 the sphere of radius 0.5 touches the plane after 1.5.
    EXPECT_NEAR(h1.param, 1.5f, 1e-5f);
    // The plane contact just outside the unflagged edge x = -2 still counts;
    // farther out it does not, unless the edge is rounded.
    EXPECT_TRUE(
        sweepSphereMeshTriangle(sphere(cvec(-2.02f, 2, 0), 0.5f), tri, n, cvec(0, -3, 0), &h1, false, false, false));
    // The centre passes 0.3 outside the edge. That is less than the radius, so the sphere does
    // reach the edge, but the three flags are off and the edge is not rounded.
    EXPECT_FALSE(
        sweepSphereMeshTriangle(sphere(cvec(-2.3f, 2, 0), 0.5f), tri, n, cvec(0, -3, 0), &h1, false, false, false));
    ASSERT_TRUE(
        sweepSphereMeshTriangle(sphere(cvec(-2.3f, 2, 0), 0.5f), tri, n, cvec(0, -3, 0), &h1, true, true, true));
    // With the edges rounded the contact is on the edge itself, straight across from the centre.
    // The sphere touches when its centre is sqrt(0.25 - 0.09) = 0.4 above the plane, lower than
    // the 0.5 of a face contact.
    EXPECT_NEAR(h1.point.x, -2.0f, 1e-4f);
    EXPECT_NEAR(h1.point.y, 0.0f, 1e-4f);
}

}  // namespace shape_sweep_test
