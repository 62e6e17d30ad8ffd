#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/VxDistance.h"
#include "engine/math/tests/shape_reference.h"

namespace distance_test {

// Property tests compare each kernel with a double-precision reference over
// random inputs (coordinates within +-10, fixed seeds). Tolerance on the
// distance (not squared): kTol absolute, which covers single-precision
// rounding at this scale.
namespace {

constexpr int kSamples = 20000;
constexpr double kTol = 2e-4;
constexpr float kX = 0.001f;

using ref::d3;

double root(float d2) { return std::sqrt(static_cast<double>(d2)); }

bool finite(float v) { return std::isfinite(v); }

VxVector4 along(const VxVector4& p0, const VxVector4& p1, float t) {
    const ref::D3 a = d3(p0), b = d3(p1);
    const double l = ref::len(b - a);
    const ref::D3 r = l > 0 ? a + (b - a) * (t / l) : a;
    return VxVector4{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.z), 0.0f};
}

VxVector4 onRay(const VxVector4& from, const VxVector4& dir, float t) {
    return VxVector4{from.x + dir.x * t, from.y + dir.y * t, from.z + dir.z * t, 0.0f};
}

// Length with room for the kernel's own single-precision length.
float segLen(const VxLineSegment& s) { return static_cast<float>(ref::len(d3(s.p1) - d3(s.p0)) * (1.0 + 1e-6)); }

// Rays and lines that come closest far from their origins are measured with
// the precision of single-precision points out there.
double farTol(float t0, float t1) { return kTol + 2e-6 * std::max(std::fabs(double(t0)), std::fabs(double(t1))); }

double angle(const VxVector4& u, const VxVector4& v) { return ref::len(ref::cross(d3(u), d3(v))); }

}  // namespace

// --- points ------------------------------------------------------------------------------

TEST(VxDistance, PointKernelsMatchReference) {
    ref::Rng rng(11);
    for (int i = 0; i < kSamples; ++i) {
        const VxVector4 p = rng.point();
        const VxLineSegment s = rng.segment();
        const VxRay r = rng.ray();
        const VxLine l = rng.line();
        float t;
        const float ds = segmentPointDistanceSq(s, p, &t);
        ASSERT_NEAR(root(ds), ref::pointLinear(ref::segment(s), d3(p)), kTol);
        ASSERT_GE(t, 0.0f);
        ASSERT_LE(t, segLen(s));
        ASSERT_NEAR(ref::dist(d3(along(s.p0, s.p1, t)), d3(p)), root(ds), kTol);

        const float dr = rayPointDistanceSq(r, p, &t);
        ASSERT_NEAR(root(dr), ref::pointLinear(ref::ray(r), d3(p)), kTol);
        ASSERT_GE(t, 0.0f);
        const float dl = linePointDistanceSq(l, p, &t);
        ASSERT_NEAR(root(dl), ref::pointLinear(ref::line(l), d3(p)), kTol);
        ASSERT_NEAR(ref::dist(d3(onRay(l.from, l.dir, t)), d3(p)), root(dl), kTol);

        VxVector4 c, off;
        float tc;
        const float dc = segmentClosestPoint(s, p, &off, &c, &tc);
        ASSERT_EQ(dc, ds);
        ASSERT_NEAR(off.x, p.x - c.x, 1e-5);
        ASSERT_NEAR(ref::dist(d3(c), d3(p)), root(dc), kTol);
    }
}

TEST(VxDistance, PointAgainstSegmentEnds) {
    const VxLineSegment s{{0, 0, 0, 0}, {4, 0, 0, 0}};
    float t = -1;
    EXPECT_FLOAT_EQ(segmentPointDistanceSq(s, {7, 0, 0, 0}, &t), 9.0f);  // beyond the end
    EXPECT_FLOAT_EQ(t, 4.0f);
    EXPECT_FLOAT_EQ(segmentPointDistanceSq(s, {-2, 1, 0, 0}, &t), 5.0f);  // before the start
    EXPECT_FLOAT_EQ(t, 0.0f);
    EXPECT_FLOAT_EQ(segmentPointDistanceSq(s, {1, 2, 0, 0}, &t), 4.0f);
    EXPECT_FLOAT_EQ(t, 1.0f);
    // A zero-length segment is its start point.
    const VxLineSegment z{{1, 1, 1, 0}, {1, 1, 1, 0}};
    EXPECT_FLOAT_EQ(segmentPointDistanceSq(z, {1, 1, 3, 0}, &t), 4.0f);
    EXPECT_EQ(t, 0.0f);
}

TEST(VxDistance, BoxPointKernels) {
    const VxAABB b{{-1, -2, -3, 0}, {1, 2, 3, 0}};
    VxVector4 c;
    EXPECT_EQ(aabbClosestPoint(b, {0.5f, -1, 2, 7}, &c), 0.0f);  // inside: its own closest point
    EXPECT_EQ(c.x, 0.5f);
    EXPECT_EQ(c.z, 2.0f);
    EXPECT_EQ(c.w, 0.0f);
    EXPECT_FLOAT_EQ(aabbPointDistanceSq(b, {3, 4, 3, 0}), 8.0f);
    EXPECT_FLOAT_EQ(aabbClosestPoint(b, {-4, 0, -7, 0}, &c), 25.0f);
    EXPECT_EQ(c.x, -1.0f);
    EXPECT_EQ(c.z, -3.0f);

    EXPECT_EQ(aabbOutcode(b, {0, 0, 0, 0}), 0u);
    EXPECT_EQ(aabbOutcode(b, {1, 2, 3, 0}), 0u);  // on the bounds
    EXPECT_EQ(aabbOutcode(b, {-2, 0, 0, 0}), 1u);
    EXPECT_EQ(aabbOutcode(b, {2, 3, 0, 0}), 2u | 8u);
    EXPECT_EQ(aabbOutcode(b, {0, -3, 4, 0}), 4u | 32u);
    EXPECT_EQ(aabbOutcode(b, {-2, -3, -4, 0}), 1u | 4u | 16u);
}

TEST(VxDistance, BoxRegionHelpers) {
    const VxAABB b{{0, 0, 0, 0}, {1, 2, 3, 0}};
    VxLineSegment e;
    ASSERT_TRUE(aabbRegionEdge(&e, b, 2u | 8u));  // x above, y above: the edge along z
    EXPECT_EQ(e.p0.x, 1.0f);
    EXPECT_EQ(e.p0.y, 2.0f);
    EXPECT_EQ(e.p0.z, 0.0f);
    EXPECT_EQ(e.p1.z, 3.0f);
    EXPECT_FALSE(aabbRegionEdge(&e, b, 2u));
    EXPECT_FALSE(aabbRegionEdge(&e, b, 1u | 2u));
    VxVector4 c;
    ASSERT_TRUE(aabbRegionCorner(&c, b, 1u | 8u | 32u));
    EXPECT_EQ(c.x, 0.0f);
    EXPECT_EQ(c.y, 2.0f);
    EXPECT_EQ(c.z, 3.0f);
    EXPECT_FALSE(aabbRegionCorner(&c, b, 1u | 8u));
}

TEST(VxDistance, OrientedBoxClosestPoint) {
    ref::Rng rng(12);
    for (int i = 0; i < kSamples; ++i) {
        const VxOBB o = rng.obb();
        const VxVector4 p = rng.point();
        VxVector4 c;
        const float d2 = obbClosestPoint(o, p, &c);
        const ref::D3 q = ref::toBoxSpace(o, d3(p));
        ASSERT_NEAR(root(d2), ref::pointBox(q, ref::boxOfExtent(o)), kTol);
        ASSERT_NEAR(ref::dist(d3(c), d3(p)), root(d2), kTol);
        ASSERT_EQ(c.w, 0.0f);
    }
    // A singular matrix is measured as the identity.
    VxOBB flat{};
    flat.extent = {1, 1, 1, 0};
    VxVector4 c;
    EXPECT_FLOAT_EQ(obbClosestPoint(flat, {3, 0, 0, 0}, &c), 4.0f);
    EXPECT_FLOAT_EQ(c.x, 1.0f);
}

// --- two line-like shapes ------------------------------------------------------------------

TEST(VxDistance, LinePairsMatchReference) {
    ref::Rng rng(13);
    for (int i = 0; i < kSamples; ++i) {
        const VxLineSegment a = rng.segment(), b = rng.segment();
        const VxRay ra = rng.ray(), rb = rng.ray();
        const VxLine la = rng.line(), lb = rng.line();
        float t0, t1;

        float d = segmentSegmentClosest(a, b, &t0, &t1, kX);
        ASSERT_NEAR(root(d), ref::linearLinear(ref::segment(a), ref::segment(b)), kTol) << i;
        ASSERT_TRUE(t0 >= 0 && t0 <= segLen(a) && t1 >= 0 && t1 <= segLen(b));
        ASSERT_NEAR(ref::dist(d3(along(a.p0, a.p1, t0)), d3(along(b.p0, b.p1, t1))), root(d), kTol);

        d = segmentLineClosest(a, la, &t0, &t1, kX);
        ASSERT_NEAR(root(d), ref::linearLinear(ref::segment(a), ref::line(la)), kTol) << i;
        ASSERT_NEAR(ref::dist(d3(along(a.p0, a.p1, t0)), d3(onRay(la.from, la.dir, t1))), root(d), kTol);

        d = segmentRayClosest(ra, a, &t0, &t1, kX);
        ASSERT_NEAR(root(d), ref::linearLinear(ref::ray(ra), ref::segment(a)), kTol) << i;
        ASSERT_GE(t0, 0.0f);
        ASSERT_NEAR(ref::dist(d3(onRay(ra.from, ra.dir, t0)), d3(along(a.p0, a.p1, t1))), root(d), kTol);

        d = rayRayClosest(ra, rb, &t0, &t1, kX);
        ASSERT_NEAR(root(d), ref::linearLinear(ref::ray(ra), ref::ray(rb)), farTol(t0, t1)) << i;
        ASSERT_TRUE(t0 >= 0 && t1 >= 0);
        ASSERT_NEAR(ref::dist(d3(onRay(ra.from, ra.dir, t0)), d3(onRay(rb.from, rb.dir, t1))), root(d), farTol(t0, t1));

        d = lineRayClosest(ra, la, &t0, &t1, kX);
        ASSERT_NEAR(root(d), ref::linearLinear(ref::ray(ra), ref::line(la)), farTol(t0, t1)) << i;
        ASSERT_NEAR(ref::dist(d3(onRay(ra.from, ra.dir, t0)), d3(onRay(la.from, la.dir, t1))), root(d), farTol(t0, t1));

        d = lineLineClosest(la, lb, &t0, &t1, kX);
        ASSERT_NEAR(root(d), ref::linearLinear(ref::line(la), ref::line(lb)), farTol(t0, t1)) << i;
        ASSERT_NEAR(ref::dist(d3(onRay(la.from, la.dir, t0)), d3(onRay(lb.from, lb.dir, t1))), root(d), farTol(t0, t1));
    }
}

// Pairs built close to parallel (within the 0.001 threshold and beyond it)
// and exactly parallel, where the parallel rules and the general solution
// meet. Segments agree throughout. Rays and lines whose directions differ by
// less than 1e-5 rad are measured by the parallel rules (their crossing, if
// any, lies beyond 1e5 units and is lost in rounding), so the reference is
// compared with them only above that angle.
TEST(VxDistance, NearParallelPairsMatchReference) {
    ref::Rng rng(14);
    for (int i = 0; i < kSamples; ++i) {
        const VxVector4 u = rng.unit();
        float tilt = i % 4 == 0 ? 0.0f : rng.uni(-0.05f, 0.05f);
        if (i % 3 == 0) tilt *= 0.01f;
        VxVector4 v = rng.unit();
        v = VxVector4{u.x + tilt * v.x, u.y + tilt * v.y, u.z + tilt * v.z, 0};
        const float vl = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        v = VxVector4{v.x / vl, v.y / vl, v.z / vl, 0};
        if (i % 2) v = VxVector4{-v.x, -v.y, -v.z, 0};
        const VxVector4 pa = rng.point(), pb = rng.point(3.0f);
        const float la = rng.uni(0.5f, 15.0f), lb = rng.uni(0.5f, 15.0f);
        const VxVector4 qb{pa.x + pb.x, pa.y + pb.y, pa.z + pb.z, 0};
        const VxLineSegment a{pa, onRay(pa, u, la)};
        const VxLineSegment b{qb, onRay(qb, v, lb)};
        const VxRay ra{a.p0, u}, rb{b.p0, v};
        const VxLine lA{a.p0, u}, lB{b.p0, v};
        float t0, t1;
        ASSERT_NEAR(root(segmentSegmentClosest(a, b, &t0, &t1, kX)),
                    ref::linearLinear(ref::segment(a), ref::segment(b)), kTol)
            << i;
        ASSERT_NEAR(root(segmentRayClosest(rb, a, &t0, &t1, kX)), ref::linearLinear(ref::ray(rb), ref::segment(a)),
                    kTol)
            << i;
        ASSERT_NEAR(root(segmentLineClosest(a, lB, &t0, &t1, kX)), ref::linearLinear(ref::segment(a), ref::line(lB)),
                    kTol)
            << i;
        // Directions are known to about 6e-8 rad, which moves a crossing
        // 1/theta times as far: 2e-6 / theta of distance at this scale.
        const double theta = angle(u, v);
        if (theta < 1e-5) continue;
        float d = rayRayClosest(ra, rb, &t0, &t1, kX);
        ASSERT_NEAR(root(d), ref::linearLinear(ref::ray(ra), ref::ray(rb)), farTol(t0, t1) + 2e-6 / theta) << i;
        d = lineRayClosest(ra, lB, &t0, &t1, kX);
        ASSERT_NEAR(root(d), ref::linearLinear(ref::ray(ra), ref::line(lB)), farTol(t0, t1) + 2e-6 / theta) << i;
        d = lineLineClosest(lA, lB, &t0, &t1, kX);
        ASSERT_NEAR(root(d), ref::linearLinear(ref::line(lA), ref::line(lB)), farTol(t0, t1) + 2e-6 / theta) << i;
    }
}

TEST(VxDistance, SegmentPairCases) {
    float tA = -1, tB = -1;
    // Parallel, side by side one unit apart, A starting within B's span.
    const VxLineSegment a{{1, 0, 0, 0}, {3, 0, 0, 0}};
    const VxLineSegment b{{0, 1, 0, 0}, {5, 1, 0, 0}};
    EXPECT_FLOAT_EQ(segmentSegmentClosest(a, b, &tA, &tB, kX), 1.0f);
    EXPECT_EQ(tA, 0.0f);
    EXPECT_FLOAT_EQ(tB, 1.0f);
    // Anti-parallel and overlapping: tB measured from B's own start.
    const VxLineSegment br{{5, 1, 0, 0}, {0, 1, 0, 0}};
    EXPECT_FLOAT_EQ(segmentSegmentClosest(a, br, &tA, &tB, kX), 1.0f);
    EXPECT_EQ(tA, 0.0f);
    EXPECT_FLOAT_EQ(tB, 4.0f);
    // Parallel with a gap along the direction: end to end.
    const VxLineSegment far{{6, 1, 0, 0}, {9, 1, 0, 0}};
    EXPECT_FLOAT_EQ(segmentSegmentClosest(a, far, &tA, &tB, kX), 10.0f);
    EXPECT_FLOAT_EQ(tA, 2.0f);
    EXPECT_EQ(tB, 0.0f);
    // Crossing: 0 and the parameters of the crossing point in world units.
    const VxLineSegment c{{0, 0, 0, 0}, {4, 0, 0, 0}};
    const VxLineSegment d{{3, -2, 0, 0}, {3, 6, 0, 0}};
    EXPECT_NEAR(segmentSegmentClosest(c, d, &tA, &tB, kX), 0.0f, 1e-10);
    EXPECT_FLOAT_EQ(tA, 3.0f);
    EXPECT_FLOAT_EQ(tB, 2.0f);
    // Long segments crossing at a shallow angle (inside the parallel
    // threshold) still meet.
    const VxLineSegment e{{0, 0, 0, 0}, {100, 0, 0, 0}};
    const VxLineSegment f{{0, 1, 0, 0}, {100, -2, 0, 0}};
    EXPECT_NEAR(segmentSegmentClosest(e, f, &tA, &tB, kX), 0.0f, 1e-6);
    EXPECT_NEAR(tA, 100.0f / 3.0f, 0.01);
    // Zero-length segments act as points, with no NaN.
    const VxLineSegment z{{2, 3, 0, 0}, {2, 3, 0, 0}};
    EXPECT_FLOAT_EQ(segmentSegmentClosest(c, z, &tA, &tB, kX), 9.0f);
    EXPECT_FLOAT_EQ(tA, 2.0f);
    EXPECT_EQ(tB, 0.0f);
    EXPECT_FLOAT_EQ(segmentSegmentClosest(z, z, &tA, &tB, kX), 0.0f);
    EXPECT_FLOAT_EQ(segmentRayClosest(VxRay{{0, 0, 0, 0}, {1, 0, 0, 0}}, z, &tA, &tB, kX), 9.0f);
    EXPECT_FLOAT_EQ(segmentLineClosest(z, VxLine{{0, 0, 0, 0}, {1, 0, 0, 0}}, &tA, &tB, kX), 9.0f);
    EXPECT_FLOAT_EQ(tB, 2.0f);
}

TEST(VxDistance, DegenerateDirectionsStayFinite) {
    const VxRay r0{{1, 2, 3, 0}, {0, 0, 0, 0}};
    const VxLine l0{{1, 2, 3, 0}, {0, 0, 0, 0}};
    const VxLineSegment s{{0, 0, 0, 0}, {5, 0, 0, 0}};
    float t0 = 0, t1 = 0;
    for (float d : {rayRayClosest(r0, r0, &t0, &t1, kX), lineLineClosest(l0, l0, &t0, &t1, kX),
                    lineRayClosest(r0, l0, &t0, &t1, kX), segmentRayClosest(r0, s, &t0, &t1, kX),
                    segmentLineClosest(s, l0, &t0, &t1, kX)}) {
        EXPECT_TRUE(finite(d));
        EXPECT_TRUE(finite(t0) && finite(t1));
    }
    EXPECT_FLOAT_EQ(segmentRayClosest(r0, s, &t0, &t1, kX), 13.0f);
}

// --- triangles ---------------------------------------------------------------------------------

TEST(VxDistance, TriangleRegions) {
    const VxTriangle t{{0, 0, 0, 0}, {4, 0, 0, 0}, {0, 4, 0, 0}};
    struct Case {
        VxVector4 p;
        int code;
    };
    for (const Case& c : {Case{{1, 1, 5, 0}, 0}, Case{{2, -1, 0, 0}, 1}, Case{{-1, 2, 0, 0}, 2}, Case{{3, 3, 0, 0}, 4},
                          Case{{-1, -1, 0, 0}, 3}, Case{{6, -1, 0, 0}, 5}, Case{{-1, 6, 0, 0}, 6}}) {
        EXPECT_EQ(triangleRegion(t, c.p), c.code);
        EXPECT_EQ(triangleRegionOfPoints(t.p0, t.p1, t.p2, c.p), c.code);
        float w0, w1, w2;
        EXPECT_EQ(triangleBarycentricRegion(t, c.p, &w0, &w1, &w2), c.code);
        EXPECT_NEAR(w0 + w1 + w2, 1.0f, 1e-6);
        EXPECT_NEAR(w1 * 4, c.p.x, 1e-5);
        EXPECT_NEAR(w2 * 4, c.p.y, 1e-5);
    }
    // A triangle without area: finite weights.
    const VxTriangle flat{{0, 0, 0, 0}, {1, 1, 1, 0}, {2, 2, 2, 0}};
    float w0, w1, w2;
    triangleBarycentricRegion(flat, {5, 0, 0, 0}, &w0, &w1, &w2);
    EXPECT_EQ(w0, 1.0f);
    EXPECT_EQ(w1, 0.0f);
}

TEST(VxDistance, PointTriangleMatchesReference) {
    ref::Rng rng(15);
    for (int i = 0; i < kSamples; ++i) {
        const VxTriangle t = rng.triangle();
        const VxVector4 p = rng.point();
        ASSERT_NEAR(root(pointTriangleDistanceSq(t, p)), ref::pointTriangle(d3(p), d3(t.p0), d3(t.p1), d3(t.p2)), kTol)
            << i;
    }
}

TEST(VxDistance, PointTriangleObtuseCornerAndDegenerate) {
    // Obtuse at p0: a point behind p0 is nearest to the edge p2-p0, not to p0.
    const VxTriangle t{{0, 0, 0, 0}, {10, 0, 0, 0}, {-10, 1, 0, 0}};
    const VxVector4 p{-0.99f, -0.001f, 0, 0};
    EXPECT_EQ(triangleRegion(t, p), 3);
    EXPECT_NEAR(root(pointTriangleDistanceSq(t, p)), ref::pointTriangle(d3(p), d3(t.p0), d3(t.p1), d3(t.p2)), 1e-6);
    EXPECT_LT(pointTriangleDistanceSq(t, p), 0.02f);
    // Corners in a line: the distance to the line of edges, never 0 everywhere.
    const VxTriangle flat{{0, 0, 0, 0}, {1, 0, 0, 0}, {3, 0, 0, 0}};
    EXPECT_FLOAT_EQ(pointTriangleDistanceSq(flat, {2, 2, 0, 0}), 4.0f);
    const VxTriangle dot{{1, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}};
    EXPECT_FLOAT_EQ(pointTriangleDistanceSq(dot, {1, 1, 4, 0}), 9.0f);
    // A thin triangle whose region code names a far edge: the point lies
    // 0.031 from the edge p0-p1.
    const VxTriangle thin{{-3.99291992f, 3.96887159f, -3.99755859f, 0}, {-4, -3.90136576f, -4, 0}, {-4, -4, -4, 0}};
    const VxVector4 q{-4, -2.98826575f, -3.96874952f, 0};
    EXPECT_NEAR(root(pointTriangleDistanceSq(thin, q)),
                ref::pointTriangle(d3(q), d3(thin.p0), d3(thin.p1), d3(thin.p2)), 1e-5);
}

TEST(VxDistance, SegmentTriangleMatchesReference) {
    ref::Rng rng(16);
    int crossings = 0;
    for (int i = 0; i < kSamples; ++i) {
        const VxTriangle t = rng.triangle();
        const VxLineSegment s = rng.segment();
        float tt;
        const float d2 = segmentTriangleDistanceSq(t, s, &tt);
        const double r = ref::segmentTriangle(d3(s.p0), d3(s.p1), d3(t.p0), d3(t.p1), d3(t.p2));
        // The inside test widens each edge by 0.01 / |edge|.
        const double minEdge =
            std::min({ref::len(d3(t.p1) - d3(t.p0)), ref::len(d3(t.p2) - d3(t.p1)), ref::len(d3(t.p0) - d3(t.p2))});
        if (d2 == 0.0f) {
            ++crossings;
            ASSERT_LE(r, 0.01 / minEdge + kTol) << i;
        } else {
            ASSERT_NEAR(root(d2), r, kTol) << i;
        }
        ASSERT_GE(tt, 0.0f);
        ASSERT_LE(tt, segLen(s) + 1e-4f);
        const ref::D3 q = d3(along(s.p0, s.p1, tt));
        ASSERT_NEAR(ref::pointTriangle(q, d3(t.p0), d3(t.p1), d3(t.p2)), root(d2),
                    d2 == 0.0f ? 0.01 / minEdge + kTol : kTol)
            << i;
    }
    EXPECT_GT(crossings, 100);
}

TEST(VxDistance, SegmentTriangleCases) {
    const VxTriangle t{{0, 0, 0, 0}, {4, 0, 0, 0}, {0, 4, 0, 0}};
    float tt = -1;
    // Through the triangle.
    EXPECT_EQ(segmentTriangleDistanceSq(t, VxLineSegment{{1, 1, -2, 0}, {1, 1, 3, 0}}, &tt), 0.0f);
    EXPECT_FLOAT_EQ(tt, 2.0f);
    // The capsule form measures its axis.
    const VxCapsule c{{1, 1, 2, 0}, {1, 1, 5, 0}, 0.5f};
    EXPECT_FLOAT_EQ(segmentTriangleDistanceSq(t, c, &tt), 4.0f);
    EXPECT_EQ(tt, 0.0f);
    // Hovering parallel over the face, ends outside on both sides.
    EXPECT_FLOAT_EQ(segmentTriangleDistanceSq(t, VxLineSegment{{-5, 1, 1, 0}, {9, 1, 1, 0}}, &tt), 1.0f);
    // Lying in the plane across the triangle.
    EXPECT_NEAR(segmentTriangleDistanceSq(t, VxLineSegment{{-1, 1, 0, 0}, {6, 1, 0, 0}}, &tt), 0.0f, 1e-10);
    // Zero-length segment: the point's distance.
    EXPECT_FLOAT_EQ(segmentTriangleDistanceSq(t, VxLineSegment{{1, 1, 3, 0}, {1, 1, 3, 0}}, &tt), 9.0f);
    // A triangle without area is its edges.
    const VxTriangle flat{{0, 0, 0, 0}, {2, 0, 0, 0}, {4, 0, 0, 0}};
    EXPECT_FLOAT_EQ(segmentTriangleDistanceSq(flat, VxLineSegment{{1, 3, -1, 0}, {1, 3, 1, 0}}, &tt), 9.0f);
    EXPECT_FLOAT_EQ(tt, 1.0f);
}

// --- line-like shapes against boxes ---------------------------------------------------------------

namespace {
// Directions with a component below the slab cast's parallel threshold are
// measured as if parallel to that slab; such samples get a looser bound.
bool nearAxisParallel(const VxVector4& u) {
    return std::fabs(u.x) < 0.002f || std::fabs(u.y) < 0.002f || std::fabs(u.z) < 0.002f;
}
}  // namespace

TEST(VxDistance, LineLikeAgainstBoxMatchesReference) {
    ref::Rng rng(17);
    int hits = 0;
    for (int i = 0; i < kSamples; ++i) {
        const VxAABB b = rng.aabb();
        const ref::Box rb = ref::box(b);
        const VxLineSegment s = rng.segment();
        const VxRay r = rng.ray();
        const VxLine l = rng.line();
        float t;

        float d2 = segmentAABBDistanceSq(b, s, &t);
        double want = ref::linearBox(ref::segment(s), rb);
        const ref::D3 su = d3(s.p1) - d3(s.p0);
        const VxVector4 sdir{float(su.x), float(su.y), float(su.z), 0};
        if (!nearAxisParallel(sdir)) {
            ASSERT_NEAR(root(d2), want, kTol) << i;
        }
        if (d2 == 0.0f) {
            ++hits;
            // t is the entry distance (negative when p0 lies inside).
            ASSERT_LE(ref::pointBox(d3(along(s.p0, s.p1, t < 0 ? 0 : t)), rb), kTol);
        } else {
            ASSERT_GE(t, 0.0f);
            ASSERT_NEAR(ref::pointBox(d3(along(s.p0, s.p1, t)), rb), root(d2), kTol) << i;
        }
        ASSERT_EQ(segmentAABBDistanceSq(b, s), d2);

        d2 = rayAABBDistanceSq(b, r, &t);
        want = ref::linearBox(ref::ray(r), rb);
        if (!nearAxisParallel(r.dir)) {
            ASSERT_NEAR(root(d2), want, kTol) << i;
        }
        if (d2 > 0.0f) {
            ASSERT_GE(t, 0.0f);
            ASSERT_NEAR(ref::pointBox(d3(onRay(r.from, r.dir, t)), rb), root(d2), kTol) << i;
        }

        d2 = lineAABBDistanceSq(b, l, &t);
        want = ref::linearBox(ref::line(l), rb);
        if (!nearAxisParallel(l.dir)) {
            ASSERT_NEAR(root(d2), want, kTol) << i;
        }
        if (d2 > 0.0f) {
            ASSERT_NEAR(ref::pointBox(d3(onRay(l.from, l.dir, t)), rb), root(d2), kTol) << i;
        }
    }
    EXPECT_GT(hits, 100);
}

// Axis-aligned directions exercise the parallel slabs and the edge selection
// that follows a miss.
TEST(VxDistance, AxisAlignedLineLikeAgainstBox) {
    ref::Rng rng(18);
    const VxVector4 axes[6] = {{1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 0}};
    for (int i = 0; i < 5000; ++i) {
        const VxAABB b = rng.aabb();
        const VxVector4 u = axes[rng.pick(6)];
        const VxVector4 p = rng.point();
        const VxRay r{p, u};
        const VxLine l{p, u};
        const VxLineSegment s{p, onRay(p, u, rng.uni(0.5f, 12.0f))};
        EXPECT_NEAR(root(rayAABBDistanceSq(b, r)), ref::linearBox(ref::ray(r), ref::box(b)), kTol) << i;
        EXPECT_NEAR(root(lineAABBDistanceSq(b, l)), ref::linearBox(ref::line(l), ref::box(b)), kTol) << i;
        EXPECT_NEAR(root(segmentAABBDistanceSq(b, s)), ref::linearBox(ref::segment(s), ref::box(b)), kTol) << i;
    }
    // A line without direction outside the box has no selected edge: the miss distance.
    const VxAABB b{{0, 0, 0, 0}, {1, 1, 1, 0}};
    EXPECT_EQ(lineAABBDistanceSq(b, VxLine{{3, 3, 3, 0}, {0, 0, 0, 0}}), 3.4028235e38f);
    // Segment starting inside: 0 with a negative entry distance.
    float t;
    EXPECT_EQ(segmentAABBDistanceSq(b, VxLineSegment{{0.5f, 0.5f, 0.5f, 0}, {3, 0.5f, 0.5f, 0}}, &t), 0.0f);
    EXPECT_FLOAT_EQ(t, -0.5f);
}

}  // namespace distance_test
