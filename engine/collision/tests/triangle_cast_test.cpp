// Casts and sweeps against one triangle (ray, segment, line, sphere,
// capsule), measured against the first time of contact that bisection with
// the static distance tests finds: travel, point and normal, a start already
// touching, zero and non-finite motions, triangles without area, and fast
// shapes crossing a thin wall within one step.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/collision/VxCapsuleSweep.h"
#include "engine/collision/VxRayCast.h"
#include "engine/collision/VxSegmentCast.h"
#include "engine/collision/VxSphereSweep.h"
#include "engine/collision/VxTriangleContactQuery.h"
#include "engine/collision/tests/CastOracle.h"
#include "engine/math/VxDistance.h"

namespace triangle_cast_test {

using namespace cast_oracle;

// Faces +y, spanning x, z in [-2, 3] about the origin.
const VxTriangle kFloor{cvec(-2, 0, -2), cvec(-2, 0, 3), cvec(3, 0, -2)};
// A tilted triangle away from the origin.
const VxTriangle kTilted{cvec(1, 1, 0), cvec(2, 3, 1), cvec(0, 2, 3)};

VxVector4 faceNormal(const VxTriangle& t) { return unit3(vxCross3(vxSub3(t.p1, t.p0), vxSub3(t.p2, t.p0))); }

float segDistSq(const VxTriangle& t, const VxVector4& a, const VxVector4& b) {
    return segmentTriangleDistanceSq(t, VxLineSegment{a, b});
}

// Distance along o + d s (|d| = 1, s in [0, len]) to the first point on the triangle.
double rayOracle(const VxTriangle& t, const VxVector4& o, const VxVector4& d, float len) {
    const double f = firstTouchMonotone([&](float g) { return segDistSq(t, o, vxMad3(o, d, len * g)) <= 1e-10f; });
    return f < 0 ? -1.0 : f * len;
}

// Distance along m to the first touch of the sphere moving by m.
double sphereOracle(const VxTriangle& t, const VxSphere& s, const VxVector4& m) {
    const VxVector4 c = centre(s);
    const double f = firstTouchMonotone([&](float g) { return segDistSq(t, c, vxMad3(c, m, g)) <= s.r * s.r; });
    return f < 0 ? -1.0 : f * vxLength3(m);
}

double capsuleOracle(const VxTriangle& t, const VxCapsule& c, const VxVector4& m) {
    const double f = firstTouchScanned([&](float g) {
        const VxCapsule moved{vxMad3(c.p0, m, g), vxMad3(c.p1, m, g), c.r};
        return segmentTriangleDistanceSq(t, moved) <= c.r * c.r;
    });
    return f < 0 ? -1.0 : f * vxLength3(m);
}

struct RayCase {
    const char* name;
    const VxTriangle* tri;
    VxVector4 from;
    VxVector4 dir;  // normalised in the test
};

const RayCase kRayCases[] = {
    {"straight down onto the face", &kFloor, cvec(0, 2, 0), cvec(0, -1, 0)},
    {"oblique from above", &kFloor, cvec(-1, 3, 1), cvec(0.4f, -1, -0.3f)},
    {"from below, onto the back", &kFloor, cvec(0.5f, -1, 0.2f), cvec(0.3f, 1, 0.1f)},
    {"tilted triangle", &kTilted, cvec(-2, 0, -2), cvec(3, 2.2f, 3.2f)},
    {"tilted, from its back", &kTilted, cvec(4, 5, 4), cvec(-3, -2.8f, -2.4f)},
    {"beside the triangle", &kFloor, cvec(5, 2, 5), cvec(0, -1, 0)},
    {"pointing away", &kFloor, cvec(0, 2, 0), cvec(0, 1, 0)},
    {"parallel above", &kFloor, cvec(0, 1, 0), cvec(1, 0, 0)},
};

TEST(TriangleCastTest, RayAndSegmentAgainstTheOracle) {
    constexpr float kLen = 20.0f;
    for (const RayCase& c : kRayCases) {
        SCOPED_TRACE(c.name);
        const VxVector4 d = unit3(c.dir);
        const double want = rayOracle(*c.tri, c.from, d, kLen);
        const VxVector4 n = faceNormal(*c.tri);
        const float side = vxDot3(n, vxSub3(c.from, c.tri->p0)) >= 0 ? 1.0f : -1.0f;

        f32 t = -1.0f;
        VxHitResult h1, h2;
        const bool hit = castRayTriangle(VxRay{c.from, d}, *c.tri, &t, &h1, &h2);
        ASSERT_EQ(hit, want >= 0);
        if (hit) {
            EXPECT_NEAR(t, want, 1e-4 * kLen);
            expectNear3(h1.point, vxMad3(c.from, d, t), 1e-4f, "ray point");
            expectNear3(h1.normal, vxScale(n, -side), 1e-5f, "ray normal points into the face");
            expectNear3(h2.normal, vxScale(n, side), 1e-5f, "triangle normal faces the origin");
            EXPECT_EQ(h1.param, t);
            EXPECT_EQ(h1.hit, 1);
        }

        // The segment of the same path: the same answer while the crossing
        // lies within it, none when it ends short.
        const VxLineSegment seg{c.from, vxMad3(c.from, d, kLen)};
        f32 ts = -1.0f;
        VxHitResult s1, s2;
        ASSERT_EQ(castSegmentTriangle(seg, *c.tri, &ts, &s1, &s2), want >= 0);
        if (want >= 0) {
            EXPECT_NEAR(ts, want, 1e-4 * kLen);
            expectNear3(s1.point, h1.point, 1e-4f, "segment point");
            EXPECT_FALSE(castSegmentTriangle(VxLineSegment{c.from, vxMad3(c.from, d, t * 0.9f)}, *c.tri, nullptr,
                                             nullptr, nullptr));
        }

        // The line reaches the face from either side of its origin.
        f32 tl = 0.0f;
        if (want >= 0) {
            ASSERT_TRUE(castLineTriangle(VxLine{c.from, d}, *c.tri, &tl, nullptr, nullptr));
            EXPECT_NEAR(tl, want, 1e-4 * kLen);
            ASSERT_TRUE(castLineTriangle(VxLine{vxMad3(c.from, d, 2 * t), d}, *c.tri, &tl, nullptr, nullptr));
            EXPECT_NEAR(tl, -t, 1e-4 * kLen);
        }
    }
}

TEST(TriangleCastTest, RayCrossingsAtTheRim) {
    // A crossing outside the triangle misses but leaves the plane hit written;
    // one just outside an edge (product above -0.01) still hits.
    VxHitResult h1;
    f32 t = 0.0f;
    EXPECT_FALSE(castRayTriangle(VxRay{cvec(3, 2, 3), cvec(0, -1, 0)}, kFloor, &t, &h1, nullptr));
    EXPECT_FLOAT_EQ(t, 2.0f);
    expectNear3(h1.point, cvec(3, 0, 3), 1e-6f, "plane crossing kept");
    EXPECT_TRUE(castRayTriangle(VxRay{cvec(-2.001f, 2, 0), cvec(0, -1, 0)}, kFloor, nullptr, nullptr, nullptr));
    EXPECT_FALSE(castRayTriangle(VxRay{cvec(-2.1f, 2, 0), cvec(0, -1, 0)}, kFloor, nullptr, nullptr, nullptr));
}

TEST(TriangleCastTest, SegmentLyingInThePlane) {
    // Crossing the edge x = -2 (from A to B) and the long edge: the nearer
    // line distance wins, the normal is the segment's direction.
    f32 t = 0.0f;
    VxHitResult h1, h2;
    ASSERT_TRUE(castSegmentTriangle(VxLineSegment{cvec(-4, 0, 0), cvec(0, 0, 0)}, kFloor, &t, &h1, &h2));
    EXPECT_NEAR(t, 2.0f, 1e-5f);
    expectNear3(h1.point, cvec(-2, 0, 0), 1e-5f, "edge crossing");
    expectNear3(h1.normal, cvec(1, 0, 0), 1e-6f, "along the segment");
    expectNear3(h2.normal, cvec(-1, 0, 0), 1e-6f, "back along the segment");
    // In the plane but short of every edge.
    EXPECT_FALSE(castSegmentTriangle(VxLineSegment{cvec(-6, 0, 0), cvec(-4, 0, 0)}, kFloor, &t, nullptr, nullptr));
}

struct SweepCase {
    const char* name;
    const VxTriangle* tri;
    VxVector4 centre;
    float r;
    VxVector4 motion;
};

const SweepCase kSphereCases[] = {
    {"falling onto the face", &kFloor, cvec(0, 3, 0), 0.5f, cvec(0, -5, 0)},
    {"rising onto the back", &kFloor, cvec(0.5f, -2, 0.5f), 0.25f, cvec(0.2f, 4, -0.1f)},
    {"sliding onto the edge x = -2", &kFloor, cvec(-4, 0.2f, 0), 0.5f, cvec(4, 0, 0)},
    {"falling beside the long edge", &kFloor, cvec(1.2f, 2, 1.2f), 0.5f, cvec(0, -4, 0)},
    {"onto the corner", &kFloor, cvec(-3, 2, -3), 0.4f, cvec(2, -4, 2)},
    {"passing the corner region towards the far edge", &kFloor, cvec(-2.6f, 0.3f, 3.6f), 0.3f, cvec(1.5f, -0.6f, -4)},
    {"tilted triangle", &kTilted, cvec(-1, 0, -1), 0.3f, cvec(4, 3, 4)},
    {"passing by", &kFloor, cvec(-4, 2, 0), 0.5f, cvec(8, 0, 0)},
    {"moving away", &kFloor, cvec(0, 2, 0), 0.5f, cvec(0, 3, 0)},
    {"stopping short", &kFloor, cvec(0, 3, 0), 0.5f, cvec(0, -2, 0)},
};

void checkSphereHit(const SweepCase& c, f32 t, const VxHitResult& h1, const VxHitResult& h2) {
    const VxVector4 m = c.motion;
    const VxVector4 at = vxMad3(c.centre, unit3(m), t);
    EXPECT_NEAR(vxLength3(vxSub3(h1.point, at)), c.r, 1e-3f) << "the point touches the moved sphere";
    EXPECT_LT(pointTriangleDistanceSq(*c.tri, h1.point), 1e-6f) << "the point lies on the triangle";
    expectNear3(h1.normal, unit3(vxSub3(h1.point, at)), 2e-3f, "normal from the sphere into the triangle");
    expectNear3(h2.normal, vxScale(h1.normal, -1), 1e-6f, "opposite normals");
    EXPECT_EQ(h1.hit, 1);
}

TEST(TriangleCastTest, SphereSweepsAgainstTheOracle) {
    for (const SweepCase& c : kSphereCases) {
        SCOPED_TRACE(c.name);
        const VxSphere s = sphere(c.centre, c.r);
        const double want = sphereOracle(*c.tri, s, c.motion);
        f32 t = -1.0f;
        VxHitResult h1, h2;
        ASSERT_EQ(sweepSphereTriangle(s, *c.tri, c.motion, &t, &h1, &h2), want >= 0);
        if (want < 0) continue;
        EXPECT_NEAR(t, want, 1e-4 * vxLength3(c.motion));
        EXPECT_NEAR(h1.param, t, 1e-6f);
        checkSphereHit(c, t, h1, h2);
    }
}

TEST(TriangleCastTest, SphereSweepBattery) {
    // Seeded random spheres and motions around both triangles: the hit, its
    // travel and its point agree with the oracle every time.
    Dice dice(20261220);
    int hits = 0;
    for (int i = 0; i < 600; ++i) {
        const VxTriangle& tri = i % 2 ? kFloor : kTilted;
        const VxVector4 from = dice.point(-5, 5);
        // Two cases in three aim near the triangle's corners or beyond its rim.
        const VxVector4 aim = vxAdd(i % 3 ? tri.p0 : tri.p1, dice.point(-1.5f, 1.5f));
        const VxVector4 m = i % 3 ? vxScale(vxSub3(aim, from), dice.in(0.5f, 1.5f)) : dice.point(-8, 8);
        SweepCase c{"battery", &tri, from, dice.in(0.05f, 1.0f), m};
        const VxSphere s = sphere(c.centre, c.r);
        if (segmentTriangleDistanceSq(tri, VxLineSegment{c.centre, c.centre}) <= c.r * c.r) continue;
        const double want = sphereOracle(tri, s, c.motion);
        f32 t = -1.0f;
        VxHitResult h1, h2;
        const bool hit = sweepSphereTriangle(s, tri, c.motion, &t, &h1, &h2);
        ASSERT_EQ(hit, want >= 0) << "case " << i;
        if (!hit) continue;
        ++hits;
        ASSERT_NEAR(t, want, 1e-4 * vxLength3(c.motion)) << "case " << i;
        checkSphereHit(c, t, h1, h2);
    }
    EXPECT_GT(hits, 100);  // the battery exercises hits, not only misses
}

TEST(TriangleCastTest, SphereStartingOnTheTriangle) {
    // Already touching: the static contact, travel 0, whatever the motion.
    const VxSphere s = sphere(cvec(0, 0.3f, 0), 0.5f);
    VxHitResult want1, want2;
    ASSERT_TRUE(collideTriangleSphere(kFloor, s, &want2, &want1));
    for (const VxVector4& m : {cvec(0, -3, 0), cvec(0, 3, 0), cvec(2, 0, 0)}) {
        f32 t = -1.0f;
        VxHitResult h1, h2;
        ASSERT_TRUE(sweepSphereTriangle(s, kFloor, m, &t, &h1, &h2));
        EXPECT_EQ(t, 0.0f);
        expectNear3(h1.point, want1.point, 1e-5f, "static contact point");
        EXPECT_NEAR(h1.separation, want1.separation, 1e-5f);
    }
    // Touching the rim from beside the triangle.
    f32 t = -1.0f;
    ASSERT_TRUE(sweepSphereTriangle(sphere(cvec(-2.3f, 0, 0), 0.5f), kFloor, cvec(0, 5, 0), &t, nullptr, nullptr));
    EXPECT_EQ(t, 0.0f);
}

TEST(TriangleCastTest, ZeroNonFiniteAndDegenerate) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const VxCapsule cap{cvec(0, 2, 0), cvec(1, 2, 0), 0.3f};

    // A zero motion answers as the contact test at the start.
    for (const VxVector4& c : {cvec(0, 0.4f, 0), cvec(0, 2, 0), cvec(-2.3f, 0, 0), cvec(-2.6f, 0, 0)}) {
        const VxSphere s = sphere(c, 0.5f);
        const bool touching = collideTriangleSphere(kFloor, s, nullptr, nullptr);
        f32 t = -1.0f;
        EXPECT_EQ(sweepSphereTriangle(s, kFloor, cvec(0, 0, 0), &t, nullptr, nullptr), touching);
        if (touching) {
            EXPECT_EQ(t, 0.0f);
        }
    }
    EXPECT_FALSE(sweepCapsuleTriangle(cap, kFloor, cvec(0, 0, 0), nullptr, nullptr, nullptr));
    EXPECT_FALSE(castSegmentTriangle(VxLineSegment{cvec(0, 1, 0), cvec(0, 1, 0)}, kFloor, nullptr, nullptr, nullptr));

    // Non-finite motions and paths are refused and write nothing.
    for (const VxVector4& bad : {cvec(nan, -4, 0), cvec(0, inf, 0), cvec(0, -4, -inf)}) {
        VxHitResult h1, h2;
        f32 t = -7.0f;
        EXPECT_FALSE(sweepSphereTriangle(sphere(cvec(0, 2, 0), 0.5f), kFloor, bad, &t, &h1, &h2));
        EXPECT_FALSE(sweepCapsuleTriangle(cap, kFloor, bad, &t, &h1, &h2));
        EXPECT_FALSE(castRayTriangle(VxRay{cvec(0, 2, 0), bad}, kFloor, &t, &h1, &h2));
        EXPECT_FALSE(castSegmentTriangle(VxLineSegment{cvec(0, 2, 0), bad}, kFloor, &t, &h1, &h2));
        EXPECT_FALSE(castLineTriangle(VxLine{bad, cvec(0, -1, 0)}, kFloor, &t, &h1, &h2));
        EXPECT_EQ(t, -7.0f);
        EXPECT_EQ(h1.hit, 0);
        EXPECT_EQ(h1.separation, kVxFloatMax);
    }

    // Triangles without area are never hit, whatever crosses them.
    const VxTriangle collinear{cvec(-1, 0, 0), cvec(0, 0, 0), cvec(1, 0, 0)};
    const VxTriangle point{cvec(0, 0, 0), cvec(0, 0, 0), cvec(0, 0, 0)};
    for (const VxTriangle& tri : {collinear, point}) {
        EXPECT_FALSE(castRayTriangle(VxRay{cvec(0, 2, 0), cvec(0, -1, 0)}, tri, nullptr, nullptr, nullptr));
        EXPECT_FALSE(castSegmentTriangle(VxLineSegment{cvec(0, 2, 0), cvec(0, -2, 0)}, tri, nullptr, nullptr, nullptr));
        EXPECT_FALSE(castLineTriangle(VxLine{cvec(0, 2, 0), cvec(0, -1, 0)}, tri, nullptr, nullptr, nullptr));
        EXPECT_FALSE(sweepSphereTriangle(sphere(cvec(0, 2, 0), 0.5f), tri, cvec(0, -4, 0), nullptr, nullptr, nullptr));
        // Even a capsule lying across it, or one barely moving.
        EXPECT_FALSE(sweepCapsuleTriangle(VxCapsule{cvec(0, -1, 0), cvec(0, 1, 0), 0.5f}, tri, cvec(0, 1e-30f, 0),
                                          nullptr, nullptr, nullptr));
        EXPECT_FALSE(sweepCapsuleTriangle(cap, tri, cvec(0, -4, 0), nullptr, nullptr, nullptr));
        EXPECT_FALSE(sweepSphereMeshTriangle(sphere(cvec(0, 2, 0), 0.5f), tri, cvec(0, 1, 0), cvec(0, -4, 0), nullptr,
                                             true, true, true));
    }
}

TEST(TriangleCastTest, FastShapesDoNotTunnelThroughAThinWall) {
    // A wall of two triangles in the plane x = 5; the shapes move 100 times
    // their size in one step and must stop at its surface.
    const VxTriangle wallA{cvec(5, -3, -3), cvec(5, 3, -3), cvec(5, -3, 3)};
    const VxTriangle wallB{cvec(5, 3, 3), cvec(5, -3, 3), cvec(5, 3, -3)};
    const float r = 0.05f;
    const VxVector4 m = cvec(100 * 2 * r, 0.3f, -0.2f);
    const VxVector4 start = cvec(0, 0.1f, 0.2f);
    bool sphereHit = false, capsuleHit = false;
    for (const VxTriangle& wall : {wallA, wallB}) {
        f32 t = 0.0f;
        VxHitResult h1;
        if (sweepSphereTriangle(sphere(start, r), wall, m, &t, &h1, nullptr)) {
            sphereHit = true;
            EXPECT_NEAR(h1.point.x, 5.0f, 1e-4f);
            EXPECT_NEAR(vxMad3(start, unit3(m), t).x, 5.0f - r, 1e-4f);
        }
        // A capsule of length 2r across the motion.
        const VxCapsule cap{start, vxAdd(start, cvec(0, 2 * r, 0)), r};
        if (sweepCapsuleTriangle(cap, wall, m, &t, &h1, nullptr)) {
            capsuleHit = true;
            EXPECT_NEAR(h1.point.x, 5.0f, 1e-3f);
            EXPECT_NEAR(t, capsuleOracle(wall, cap, m), 1e-4 * vxLength3(m));
        }
    }
    EXPECT_TRUE(sphereHit);
    EXPECT_TRUE(capsuleHit);
}

TEST(TriangleCastTest, CapsuleSweepsAgainstTheOracle) {
    struct CapsuleCase {
        const char* name;
        VxCapsule capsule;
        VxVector4 motion;
    };
    const CapsuleCase cases[] = {
        {"lying, falling onto the face", {cvec(-1, 2, 0), cvec(1, 2, 0.5f), 0.3f}, cvec(0, -4, 0)},
        {"standing, falling onto the face", {cvec(0, 1, 0), cvec(0, 3, 0), 0.25f}, cvec(0.2f, -3, 0.1f)},
        {"sliding into the edge x = -2", {cvec(-4, -0.5f, 0), cvec(-4, 0.5f, 1), 0.3f}, cvec(4, 0, 0)},
        {"tilted, from below", {cvec(0, -2, 0), cvec(0.5f, -1.5f, 0.5f), 0.2f}, cvec(0, 4, 0)},
        {"passing by", {cvec(-4, 2, 0), cvec(-4, 3, 0), 0.3f}, cvec(8, 0, 0)},
        {"collapsed to a sphere", {cvec(0, 3, 0), cvec(0, 3, 0), 0.5f}, cvec(0, -5, 0)},
    };
    for (const CapsuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const double want = capsuleOracle(kFloor, c.capsule, c.motion);
        f32 t = -1.0f;
        VxHitResult h1, h2;
        ASSERT_EQ(sweepCapsuleTriangle(c.capsule, kFloor, c.motion, &t, &h1, &h2), want >= 0);
        if (want < 0) continue;
        EXPECT_NEAR(t, want, 1e-4 * vxLength3(c.motion));
        EXPECT_LT(pointTriangleDistanceSq(kFloor, h2.point), 1e-5f) << "the triangle's point lies on it";
        const VxVector4 shift = vxScale(unit3(c.motion), t);
        const VxCapsule at{vxAdd(c.capsule.p0, shift), vxAdd(c.capsule.p1, shift), c.capsule.r};
        EXPECT_NEAR(segmentPointDistanceSq(VxLineSegment{at.p0, at.p1}, h1.point), c.capsule.r * c.capsule.r, 2e-3f)
            << "the capsule's point lies on the moved capsule";
    }
}

}  // namespace triangle_cast_test
