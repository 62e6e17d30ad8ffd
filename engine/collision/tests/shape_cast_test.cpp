// Ray, vertical-ray, segment and line casts against spheres, boxes, oriented
// boxes, capsules and planes, measured against the first contact that
// bisection with the static distance tests finds (and, from inside, the last
// point inside): travel, point and normal; then the rules for starts inside,
// ties, parallel paths and the disc tests.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/collision/VxRayCast.h"
#include "engine/collision/VxSegmentCast.h"
#include "engine/collision/tests/CastOracle.h"
#include "engine/math/VxDistance.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxVectorOps.h"

namespace shape_cast_test {

using namespace cast_oracle;

// A rotated, moved box: 30 degrees about y, then 20 about x, centre (1, 2, -1).
VxOBB turnedBox() {
    const float a = 30 * kVxDegToRad, b = 20 * kVxDegToRad;
    const VxVector4 x{std::cos(a), 0, -std::sin(a), 0};
    const VxVector4 y0{0, 1, 0, 0};
    const VxVector4 z0{std::sin(a), 0, std::cos(a), 0};
    const VxVector4 y = vxAdd(vxScale(y0, std::cos(b)), vxScale(z0, std::sin(b)));
    const VxVector4 z = vxSub(vxScale(z0, std::cos(b)), vxScale(y0, std::sin(b)));
    VxOBB box;
    box.coord = VxMatrix{{{x.x, x.y, x.z, 0}, {y.x, y.y, y.z, 0}, {z.x, z.y, z.z, 0}, {1, 2, -1, 1}}};
    box.extent = VxVector4{1.0f, 0.5f, 0.75f, 0};
    return box;
}

VxVector4 intoBox(const VxOBB& box, const VxVector4& p) {
    VxMatrix inv;
    vxInverseOrIdentity(box.coord, &inv);
    return vxXYZ(vxTransformPoint(p, inv));
}

VxAABB localBox(const VxOBB& box) { return VxAABB{vxScale(vxXYZ(box.extent), -1), vxXYZ(box.extent)}; }

// One target: its squared distance to a segment (0 when they meet) and its
// outward normal at a surface point.
struct Target {
    const char* name;
    std::function<float(const VxVector4&, const VxVector4&)> distSq;
    std::function<VxVector4(const VxVector4&)> outward;
    std::function<bool(const VxRay&, f32*, VxHitResult*, VxHitResult*)> ray;
    std::function<bool(const VxLineSegment&, f32*, VxHitResult*, VxHitResult*)> segment;
    std::function<bool(const VxLine&, f32*, VxHitResult*, VxHitResult*)> line;
};

VxVector4 boxOutward(const VxAABB& b, const VxVector4& p) {
    const float d[6] = {std::fabs(p.x - b.minpos.x), std::fabs(p.x - b.maxpos.x), std::fabs(p.y - b.minpos.y),
                        std::fabs(p.y - b.maxpos.y), std::fabs(p.z - b.minpos.z), std::fabs(p.z - b.maxpos.z)};
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (d[i] < d[best]) best = i;
    VxVector4 n{0, 0, 0, 0};
    (&n.x)[best / 2] = best % 2 ? 1.0f : -1.0f;
    return n;
}

const VxSphere kBall = sphere(cvec(1, 1, 1), 1.5f);
const VxAABB kBox{cvec(-1, 0, -2), cvec(2, 1, 1)};
const VxCapsule kCapsule{cvec(-1, 0, 0), cvec(2, 1, 0.5f), 0.6f};
const VxOBB kTurned = turnedBox();

std::vector<Target> targets() {
    std::vector<Target> t;
    t.push_back(
        {"sphere",
         [](const VxVector4& a, const VxVector4& b) {
             const float d = std::sqrt(segmentPointDistanceSq(VxLineSegment{a, b}, centre(kBall))) - kBall.r;
             return d <= 0 ? 0.0f : d * d;
         },
         [](const VxVector4& p) { return unit3(vxSub3(p, centre(kBall))); },
         [](const VxRay& r, f32* t, VxHitResult* a, VxHitResult* b) { return castRaySphere(r, kBall, t, a, b); },
         [](const VxLineSegment& s, f32* t, VxHitResult* a, VxHitResult* b) {
             return castSegmentSphere(s, kBall, t, a, b);
         },
         [](const VxLine& l, f32* t, VxHitResult* a, VxHitResult* b) { return castLineSphere(l, kBall, t, a, b); }});
    t.push_back(
        {"box",
         [](const VxVector4& a, const VxVector4& b) {
             return segmentAABBDistanceSq(kBox, VxLineSegment{a, b});
         },
         [](const VxVector4& p) { return boxOutward(kBox, p); },
         [](const VxRay& r, f32* t, VxHitResult* a, VxHitResult* b) { return castRayAABB(r, kBox, t, a, b); },
         [](const VxLineSegment& s, f32* t, VxHitResult* a, VxHitResult* b) {
             return castSegmentAABB(s, kBox, t, a, b);
         },
         [](const VxLine& l, f32* t, VxHitResult* a, VxHitResult* b) { return castLineAABB(l, kBox, t, a, b); }});
    t.push_back(
        {"oriented box",
         [](const VxVector4& a, const VxVector4& b) {
             return segmentAABBDistanceSq(localBox(kTurned), VxLineSegment{intoBox(kTurned, a), intoBox(kTurned, b)});
         },
         [](const VxVector4& p) {
             return unit3(vxTransformVector(boxOutward(localBox(kTurned), intoBox(kTurned, p)), kTurned.coord));
         },
         [](const VxRay& r, f32* t, VxHitResult* a, VxHitResult* b) { return castRayOBB(r, kTurned, t, a, b); },
         [](const VxLineSegment& s, f32* t, VxHitResult* a, VxHitResult* b) {
             return castSegmentOBB(s, kTurned, t, a, b);
         },
         [](const VxLine& l, f32* t, VxHitResult* a, VxHitResult* b) { return castLineOBB(l, kTurned, t, a, b); }});
    t.push_back(
        {"capsule",
         [](const VxVector4& a, const VxVector4& b) {
             const float d =
                 std::sqrt(segmentSegmentClosest(VxLineSegment{a, b}, VxLineSegment{kCapsule.p0, kCapsule.p1}, nullptr,
                                                 nullptr, 0.001f)) -
                 kCapsule.r;
             return d <= 0 ? 0.0f : d * d;
         },
         [](const VxVector4& p) {
             VxVector4 off, closest;
             float s = 0;
             segmentClosestPoint(VxLineSegment{kCapsule.p0, kCapsule.p1}, p, &off, &closest, &s);
             return unit3(vxSub3(p, closest));
         },
         [](const VxRay& r, f32* t, VxHitResult* a, VxHitResult* b) { return castRayCapsule(r, kCapsule, t, a, b); },
         [](const VxLineSegment& s, f32* t, VxHitResult* a, VxHitResult* b) {
             return castSegmentCapsule(s, kCapsule, t, a, b);
         },
         [](const VxLine& l, f32* t, VxHitResult* a, VxHitResult* b) {
             return castLineCapsule(l, kCapsule, t, a, b);
         }});
    return t;
}

// First distance along o + d s, s in [0, len], at which the path meets the
// target; -1 for none.
double entryOracle(const Target& t, const VxVector4& o, const VxVector4& d, float len) {
    const double f = firstTouchMonotone([&](float g) { return t.distSq(o, vxMad3(o, d, len * g)) <= 1e-12f; });
    return f < 0 ? -1 : f * len;
}

// From inside: the last distance still inside, found from the far end back.
double exitOracle(const Target& t, const VxVector4& o, const VxVector4& d, float len) {
    const VxVector4 end = vxMad3(o, d, len);
    const double f = firstTouchMonotone([&](float g) { return t.distSq(end, vxMad3(end, d, -len * g)) <= 1e-12f; });
    return f < 0 ? -1 : (1 - f) * len;
}

TEST(ShapeCastTest, RaysSegmentsAndLinesAgainstTheOracle) {
    // Seeded rays from outside aimed near each target, and rays from inside.
    constexpr float kLen = 30.0f;
    int hits = 0, inside = 0;
    for (const Target& target : targets()) {
        SCOPED_TRACE(target.name);
        Dice dice(7);
        for (int i = 0; i < 300; ++i) {
            const bool fromInside = i % 4 == 0;
            const VxVector4 o = fromInside ? vxAdd(cvec(0.8f, 0.6f, 0.3f), dice.point(-0.3f, 0.3f))
                                           : vxAdd(cvec(1, 1, 0), vxScale(unit3(dice.point(-1, 1)), 8));
            const VxVector4 aim = vxAdd(cvec(0.5f, 0.5f, 0), dice.point(-3, 3));
            const VxVector4 d = unit3(fromInside ? dice.point(-1, 1) : vxSub3(aim, o));
            const bool startsIn = target.distSq(o, o) <= 0;
            if (fromInside != startsIn) continue;
            const double want = startsIn ? exitOracle(target, o, d, kLen) : entryOracle(target, o, d, kLen);
            f32 t = -1;
            VxHitResult h1, h2;
            const bool hit = target.ray(VxRay{o, d}, &t, &h1, &h2);
            ASSERT_EQ(hit, want >= 0) << "ray " << i;
            if (!hit) continue;
            startsIn ? ++inside : ++hits;
            ASSERT_NEAR(t, want, 1e-4 * kLen) << "ray " << i;
            expectNear3(h1.point, vxMad3(o, d, t), 2e-4f, "point on the ray");
            expectNear3(h1.normal, vxScale(target.outward(h1.point), -1), 2e-3f, "H1 into the target");
            expectNear3(h2.normal, target.outward(h1.point), 2e-3f, "H2 out of the target");
            EXPECT_EQ(h1.hit, 1);
            EXPECT_EQ(h1.param, t);
            if (startsIn) continue;

            // The segment of the same path agrees while the contact lies on it.
            f32 ts = -1;
            VxHitResult s1;
            ASSERT_TRUE(target.segment(VxLineSegment{o, vxMad3(o, d, kLen)}, &ts, &s1, nullptr)) << i;
            EXPECT_NEAR(ts, t, 1e-4 * kLen);
            expectNear3(s1.point, h1.point, 1e-4f * kLen, "segment point");
            EXPECT_FALSE(target.segment(VxLineSegment{o, vxMad3(o, d, t * 0.95f)}, &ts, nullptr, nullptr)) << i;
            // The line finds the same entry from its origin and from beyond it.
            f32 tl = 0;
            ASSERT_TRUE(target.line(VxLine{o, d}, &tl, nullptr, nullptr));
            EXPECT_NEAR(tl, t, 1e-4 * kLen);
        }
    }
    EXPECT_GT(hits, 100);
    EXPECT_GT(inside, 40);
}

TEST(ShapeCastTest, StartsInsideAndOnTheSurface) {
    f32 t = 0;
    VxHitResult h1, h2;
    // Inside a sphere: the exit, H1's normal pointing back into the sphere.
    ASSERT_TRUE(castRaySphere(VxRay{centre(kBall), cvec(1, 0, 0)}, kBall, &t, &h1, &h2));
    EXPECT_FLOAT_EQ(t, 1.5f);
    expectNear3(h1.normal, cvec(-1, 0, 0), 1e-6f, "into the sphere");
    // Tangent: the foot of the perpendicular.
    ASSERT_TRUE(castRaySphere(VxRay{cvec(-3, 2.5f, 1), cvec(1, 0, 0)}, kBall, &t, &h1, nullptr));
    expectNear3(h1.point, cvec(1, 2.5f, 1), 1e-5f, "tangent point");
    // A start exactly on a box face counts as inside: the far face answers.
    ASSERT_TRUE(castRayAABB(VxRay{cvec(0, 1, 0), cvec(0, -1, 0)}, kBox, &t, &h1, nullptr));
    EXPECT_FLOAT_EQ(t, 1.0f);
    expectNear3(h1.normal, cvec(0, 1, 0), 0, "exit face, into the box");
    // Through an edge exactly: x wins over y.
    ASSERT_TRUE(castRayAABB(VxRay{cvec(-2, 2, 0), cvec(1, -1, 0)}, kBox, &t, &h1, nullptr));
    expectNear3(h1.normal, cvec(1, 0, 0), 0, "x face first");
    // Parallel to a face pair: that pair never answers.
    EXPECT_FALSE(castRayAABB(VxRay{cvec(-2, 2, 0), cvec(1, 0, 0)}, kBox, &t, nullptr, nullptr));

    // Along a capsule's axis: from outside the near end, from inside the far end.
    const VxCapsule upright{cvec(0, 0, 0), cvec(0, 2, 0), 0.5f};
    ASSERT_TRUE(castRayCapsule(VxRay{cvec(0, -3, 0), cvec(0, 1, 0)}, upright, &t, &h1, &h2));
    EXPECT_NEAR(t, 2.5f, 1e-5f);
    expectNear3(h1.normal, cvec(0, 1, 0), 1e-5f, "into the capsule");
    ASSERT_TRUE(castRayCapsule(VxRay{cvec(0, 1, 0), cvec(0, 1, 0)}, upright, &t, &h1, &h2));
    EXPECT_NEAR(t, 1.5f, 1e-5f);
    EXPECT_EQ(h2.param, 0.0f);  // the end sphere cast along the axis: no axis distance
    // A capsule with both ends equal is its sphere.
    const VxCapsule dot{centre(kBall), centre(kBall), kBall.r};
    f32 ts = 0;
    ASSERT_TRUE(castRayCapsule(VxRay{cvec(-5, 1.2f, 1), cvec(1, 0, 0)}, dot, &t, nullptr, nullptr));
    ASSERT_TRUE(castRaySphere(VxRay{cvec(-5, 1.2f, 1), cvec(1, 0, 0)}, kBall, &ts, nullptr, nullptr));
    EXPECT_FLOAT_EQ(t, ts);

    // Segments: both ends inside give travel L at p1 with the static separation.
    const VxLineSegment within{cvec(0.5f, 0.5f, 1), cvec(1.5f, 0.5f, 1)};
    ASSERT_TRUE(castSegmentSphere(within, kBall, &t, &h1, &h2));
    EXPECT_FLOAT_EQ(t, 1.0f);
    expectNear3(h1.point, within.p1, 0, "p1");
    expectNear3(h1.normal, cvec(1, 0, 0), 0, "along the segment");
    EXPECT_NEAR(h1.separation, std::sqrt(0.5f) - 1.5f, 1e-5f);
    ASSERT_TRUE(castSegmentAABB(VxLineSegment{cvec(0, 0.5f, 0), cvec(1, 0.5f, 0)}, kBox, &t, &h1, nullptr));
    EXPECT_FLOAT_EQ(t, 1.0f);
    EXPECT_LT(h1.separation, 0.0f);
    // Out of a sphere: the exit, travel from p0. Out of a box: travel from p1
    // and the exit face's normal turned along the segment.
    ASSERT_TRUE(castSegmentSphere(VxLineSegment{centre(kBall), cvec(4, 1, 1)}, kBall, &t, &h1, nullptr));
    EXPECT_NEAR(t, 1.5f, 1e-5f);
    ASSERT_TRUE(castSegmentAABB(VxLineSegment{cvec(0, 0.5f, 0), cvec(5, 0.5f, 0)}, kBox, &t, &h1, nullptr));
    EXPECT_NEAR(t, 3.0f, 1e-5f);
    expectNear3(h1.point, cvec(2, 0.5f, 0), 1e-5f, "exit point");
    expectNear3(h1.normal, cvec(1, 0, 0), 0, "along the segment");
    // A segment ending short of the sphere misses.
    EXPECT_FALSE(castSegmentSphere(VxLineSegment{cvec(-5, 1, 1), cvec(-0.6f, 1, 1)}, kBall, &t, nullptr, nullptr));
    // Parallel to a capsule's axis within the radius: the near end sphere;
    // ending short of it misses.
    ASSERT_TRUE(castSegmentCapsule(VxLineSegment{cvec(0.2f, -3, 0), cvec(0.2f, 5, 0)}, upright, &t, &h1, nullptr));
    EXPECT_NEAR(t, 3 - std::sqrt(0.25f - 0.04f), 1e-5f);
    EXPECT_FALSE(
        castSegmentCapsule(VxLineSegment{cvec(0.2f, -3, 0), cvec(0.2f, -0.6f, 0)}, upright, &t, nullptr, nullptr));
    // A segment starting inside a capsule answers the static contact.
    ASSERT_TRUE(castSegmentCapsule(VxLineSegment{cvec(0.1f, 1, 0), cvec(3, 1, 0)}, upright, &t, &h1, &h2));
    EXPECT_LT(h1.separation, 0.0f);
    expectNear3(h2.normal, vxScale(h1.normal, -1), 1e-6f, "opposite normals");
}

TEST(ShapeCastTest, PlanesAndTheVerticalRay) {
    VxPlane plane;
    plane.normal = VxVector4{0, 0.6f, 0.8f, -2};
    f32 t = 0;
    VxHitResult h1, h2;
    // From behind, pointing at the plane: a hit with H2 facing the origin.
    ASSERT_TRUE(castRayPlane(VxRay{cvec(0, 0, 0), cvec(0, 0, 1)}, plane, &t, &h1, &h2));
    EXPECT_FLOAT_EQ(t, 2.5f);
    expectNear3(h2.normal, cvec(0, -0.6f, -0.8f), 1e-6f, "faces the origin");
    EXPECT_FLOAT_EQ(h2.param, 2.5f);
    EXPECT_FALSE(castRayPlane(VxRay{cvec(0, 0, 0), cvec(0, 0, -1)}, plane, &t, nullptr, nullptr));
    EXPECT_FALSE(castRayPlane(VxRay{cvec(0, 0, 0), cvec(1, 0, 0)}, plane, &t, nullptr, nullptr));
    // The line parallel to the plane: no hit, the origin written with travel 0.
    h1 = VxHitResult{};
    t = 5;
    EXPECT_FALSE(castLinePlane(VxLine{cvec(1, 2, 3), cvec(1, 0, 0)}, plane, &t, &h1, nullptr));
    EXPECT_EQ(t, 0.0f);
    expectNear3(h1.point, cvec(1, 2, 3), 0, "origin");
    ASSERT_TRUE(castLinePlane(VxLine{cvec(0, 0, 10), cvec(0, 0, 1)}, plane, &t, nullptr, nullptr));
    EXPECT_FLOAT_EQ(t, -7.5f);

    // Horizontal planes, for the ray and the vertical ray (travel in units of dy).
    const VxPlaneXZ floor{1.0f};  // y = -1
    ASSERT_TRUE(castRayPlaneXZ(VxRay{cvec(0, 2, 0), unit3(cvec(0, -1, 1))}, floor, &t, &h1, nullptr));
    EXPECT_NEAR(t, 3 * std::sqrt(2.0f), 1e-5f);
    VxRayY down;
    down.from = VxVector4{0.5f, 3, 0.5f, -2};
    ASSERT_TRUE(castRayYPlaneXZ(down, floor, &t, &h1, nullptr));
    EXPECT_FLOAT_EQ(t, 2.0f);
    expectNear3(h1.point, cvec(0.5f, -1, 0.5f), 0, "floor point");
    ASSERT_TRUE(castSegmentPlaneXZ(VxLineSegment{cvec(0, 2, 0), cvec(0, -2, 0)}, floor, &t, nullptr, nullptr));
    EXPECT_FLOAT_EQ(t, 3.0f);
    EXPECT_FALSE(castSegmentPlaneXZ(VxLineSegment{cvec(0, 2, 0), cvec(0, 0, 0)}, floor, &t, nullptr, nullptr));

    // The vertical ray matches the ray along (0, -1, 0) for the round shapes,
    // and travels in units of dy for the boxes.
    for (const VxVector4& x : {cvec(0.5f, 5, 0.5f), cvec(1.2f, 5, 0.2f), cvec(-0.5f, 5, -1)}) {
        VxRayY ry;
        ry.from = VxVector4{x.x, x.y, x.z, -2};
        const VxRay r{x, cvec(0, -1, 0)};
        f32 a = 0, b = 0;
        EXPECT_EQ(castRayYSphere(ry, kBall, &a, nullptr, nullptr), castRaySphere(r, kBall, &b, nullptr, nullptr));
        EXPECT_FLOAT_EQ(a, b);
        EXPECT_EQ(castRayYCapsule(ry, kCapsule, &a, nullptr, nullptr),
                  castRayCapsule(r, kCapsule, &b, nullptr, nullptr));
        EXPECT_FLOAT_EQ(a, b);
        EXPECT_EQ(castRayYAABB(ry, kBox, &a, nullptr, nullptr), castRayAABB(r, kBox, &b, nullptr, nullptr));
        EXPECT_FLOAT_EQ(a * 2, b);
        EXPECT_EQ(castRayYOBB(ry, kTurned, &a, nullptr, nullptr), castRayOBB(r, kTurned, &b, nullptr, nullptr));
        EXPECT_NEAR(a * 2, b, 1e-5f);
    }

    // A singular box matrix is the box about the world origin.
    VxOBB flat = kTurned;
    flat.coord = VxMatrix{};
    ASSERT_TRUE(castRayOBB(VxRay{cvec(-5, 0, 0), cvec(1, 0, 0)}, flat, &t, nullptr, nullptr));
    EXPECT_FLOAT_EQ(t, 4.0f);
}

TEST(ShapeCastTest, LinesReachBoxesAtAnyDistance) {
    f32 t = 0;
    // Ahead at any distance.
    EXPECT_TRUE(castLineAABB(VxLine{cvec(-1000, 0.5f, 0), cvec(1, 0, 0)}, kBox, &t, nullptr, nullptr));
    EXPECT_NEAR(t, 999.0f, 1e-2f);
    // Behind: within three half-diagonals (about 6.2 here) and beyond.
    ASSERT_TRUE(castLineAABB(VxLine{cvec(5, 0.5f, 0), cvec(1, 0, 0)}, kBox, &t, nullptr, nullptr));
    EXPECT_NEAR(t, -6.0f, 1e-5f);
    ASSERT_TRUE(castLineAABB(VxLine{cvec(12, 0.5f, 0), cvec(1, 0, 0)}, kBox, &t, nullptr, nullptr));
    EXPECT_NEAR(t, -13.0f, 1e-5f);
    // A line through a capsule's side, from behind its origin.
    const VxCapsule upright{cvec(0, 0, 0), cvec(0, 2, 0), 0.5f};
    ASSERT_TRUE(castLineCapsule(VxLine{cvec(3, 1, 0), cvec(1, 0, 0)}, upright, &t, nullptr, nullptr));
    EXPECT_NEAR(t, -3.5f, 1e-5f);
}

TEST(ShapeCastTest, Discs) {
    VxPlane plane;
    plane.normal = VxVector4{0, 1, 0, -1};  // y = 1
    const VxVector4 c = cvec(0, 1, 0);
    struct Case {
        const char* name;
        VxVector4 from;
        VxVector4 dir;
        bool line, ray, segment;
    };
    const Case cases[] = {
        {"through the middle", cvec(0.2f, 3, 0), cvec(0, -1, 0), true, true, true},
        {"crossing behind the ray", cvec(0.2f, -1, 0), cvec(0, -1, 0), true, false, false},
        {"exactly on the rim", cvec(2, 3, 0), cvec(0, -1, 0), false, false, false},
        {"lying in the plane", cvec(-3, 1, 0), cvec(1, 0, 0), false, false, false},
        {"outside the rim", cvec(2.5f, 3, 0), cvec(0, -1, 0), false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(testLineDisc(VxLine{k.from, k.dir}, plane, c, 2.0f), k.line);
        EXPECT_EQ(testRayDisc(VxRay{k.from, k.dir}, plane, c, 2.0f), k.ray);
        EXPECT_EQ(testSegmentDisc(VxLineSegment{k.from, vxMad3(k.from, k.dir, 2.5f)}, plane, c, 2.0f), k.segment);
    }
    f32 t = 0;
    VxVector4 p;
    ASSERT_TRUE(intersectSegmentDisc(VxLineSegment{cvec(0.5f, 3, 0), cvec(0.5f, 0, 0)}, plane, c, 2.0f, &t, &p, 0));
    EXPECT_FLOAT_EQ(t, 2.0f);
    expectNear3(p, cvec(0.5f, 1, 0), 0, "crossing");
}

TEST(ShapeCastTest, NonFiniteInputIsRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const VxVector4 bad = cvec(nan, 0, 0);
    VxHitResult h;
    f32 t = -3;
    EXPECT_FALSE(castRaySphere(VxRay{cvec(0, 0, 0), bad}, kBall, &t, &h, nullptr));
    EXPECT_FALSE(castRayAABB(VxRay{bad, cvec(1, 0, 0)}, kBox, &t, &h, nullptr));
    EXPECT_FALSE(castRayCapsule(VxRay{cvec(-5, 0, 0), bad}, kCapsule, &t, &h, nullptr));
    EXPECT_FALSE(castSegmentCapsule(VxLineSegment{cvec(-5, 0, 0), bad}, kCapsule, &t, &h, nullptr));
    EXPECT_FALSE(castSegmentOBB(VxLineSegment{bad, cvec(1, 0, 0)}, kTurned, &t, &h, nullptr));
    EXPECT_FALSE(castLineCapsule(VxLine{cvec(-5, 0, 0), bad}, kCapsule, &t, &h, nullptr));
    VxRayY ry;
    ry.from = VxVector4{0, 5, 0, nan};
    EXPECT_FALSE(castRayYAABB(ry, kBox, &t, &h, nullptr));
    EXPECT_FALSE(castRaySphere(VxRay{cvec(-5, 1, 1), cvec(0, 0, 0)}, kBall, &t, &h, nullptr)) << "zero direction";
    EXPECT_EQ(t, -3.0f);
    EXPECT_EQ(h.hit, 0);
}

}  // namespace shape_cast_test
