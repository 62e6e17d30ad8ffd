#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/math/VxCast.h"
#include "engine/math/tests/shape_reference.h"

// Property tests compare the casts with double-precision references over
// random inputs (fixed seeds). Hit decisions must agree except for grazing
// contacts within kGraze of the boundary; hit distances agree within kTol.
namespace {

constexpr int kSamples = 20000;
constexpr double kTol = 2e-4;
constexpr double kGraze = 1e-4;

using ref::d3;

bool axisNearParallel(const ref::D3& u) {
    return std::fabs(u.x) < 0.001 || std::fabs(u.y) < 0.001 || std::fabs(u.z) < 0.001;
}

// Exact slab interval of a line (unbounded) against the box.
bool lineInterval(const ref::D3& p, const ref::D3& u, const ref::Box& b, double* t0, double* t1) {
    return ref::linearBoxInterval(ref::Linear{p, u, -ref::kInf, ref::kInf}, b, t0, t1);
}

// Signed distance of the triangle's exact inside test: how far outside the
// nearest edge line the point lies (negative inside).
double edgeExcess(ref::D3 q, ref::D3 a, ref::D3 b, ref::D3 c) {
    const ref::D3 n = ref::cross(b - a, c - a);
    const double nl = ref::len(n);
    double worst = -ref::kInf;
    const ref::D3 v[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        const ref::D3 e = v[(i + 1) % 3] - v[i];
        worst = std::max(worst, -ref::dot(ref::cross(e, q - v[i]), n) / (nl * ref::len(e)));
    }
    return worst;
}

double minEdge(const VxTriangle& t) {
    return std::min({ref::len(d3(t.p1) - d3(t.p0)), ref::len(d3(t.p2) - d3(t.p1)), ref::len(d3(t.p0) - d3(t.p2))});
}

}  // namespace

// --- slab casts ----------------------------------------------------------------------------------

TEST(VxCast, SlabCastsMatchReference) {
    ref::Rng rng(21);
    int hits[3] = {0, 0, 0};
    for (int i = 0; i < kSamples; ++i) {
        const VxAABB box = rng.aabb();
        const ref::Box rb = ref::box(box);
        const VxLineSegment s = rng.segment();
        const VxRay r = rng.ray();
        const VxLine l = rng.line();

        // Segment: world-unit parameters along its unit direction.
        {
            const ref::D3 d = d3(s.p1) - d3(s.p0);
            const double len = ref::len(d);
            const ref::D3 u = d * (1.0 / len);
            double t0, t1;
            const bool want = lineInterval(d3(s.p0), u, rb, &t0, &t1) && t1 >= 0 && t0 <= len;
            float t = 0;
            const bool got = intersectAABBSegment(box, s, &t);
            if (!axisNearParallel(u) && ref::linearBox(ref::segment(s), rb) > kGraze && (!want || t1 - t0 > kGraze)) {
                ASSERT_EQ(got, want) << i;
            }
            if (got && want && !axisNearParallel(u)) {
                ASSERT_NEAR(t, t0, kTol) << i;
                hits[0]++;
            }
            ASSERT_EQ(intersectAABBSegment(box, s), got);
        }
        // Ray.
        {
            double t0, t1;
            const bool want = lineInterval(d3(r.from), d3(r.dir), rb, &t0, &t1) && t1 >= 0;
            float t = 0;
            const bool got = intersectAABBRay(box, r, &t);
            if (!axisNearParallel(d3(r.dir)) && ref::linearBox(ref::ray(r), rb) > kGraze &&
                (!want || t1 - t0 > kGraze)) {
                ASSERT_EQ(got, want) << i;
            }
            if (got && want && !axisNearParallel(d3(r.dir))) {
                ASSERT_NEAR(t, t0, kTol) << i;
                hits[1]++;
            }
        }
        // Line.
        {
            double t0, t1;
            const bool want = lineInterval(d3(l.from), d3(l.dir), rb, &t0, &t1);
            float t = 0;
            const bool got = intersectAABBLine(box, l, &t);
            if (!axisNearParallel(d3(l.dir)) && ref::linearBox(ref::line(l), rb) > kGraze &&
                (!want || t1 - t0 > kGraze)) {
                ASSERT_EQ(got, want) << i;
            }
            if (got && want && !axisNearParallel(d3(l.dir))) {
                ASSERT_NEAR(t, t0, kTol) << i;
                hits[2]++;
            }
        }
    }
    EXPECT_GT(hits[0], 500);
    EXPECT_GT(hits[1], 500);
    EXPECT_GT(hits[2], 500);
}

TEST(VxCast, SlabCastCases) {
    const VxAABB b{{0, 0, 0, 0}, {2, 2, 2, 0}};
    float t = 99;
    // Starting inside: a hit with a negative entry distance.
    EXPECT_TRUE(intersectAABBSegment(b, VxLineSegment{{1, 1, 1, 0}, {5, 1, 1, 0}}, &t));
    EXPECT_FLOAT_EQ(t, -1.0f);
    EXPECT_TRUE(intersectAABBRay(b, VxRay{{1, 1, 1, 0}, {0, -1, 0, 0}}, &t));
    EXPECT_FLOAT_EQ(t, -1.0f);
    // Parallel to a face: outside the slab misses; inside it hits where the other axes allow.
    EXPECT_FALSE(intersectAABBRay(b, VxRay{{-1, 3, 1, 0}, {1, 0, 0, 0}}));
    EXPECT_TRUE(intersectAABBRay(b, VxRay{{-1, 1, 1, 0}, {1, 0, 0, 0}}, &t));
    EXPECT_FLOAT_EQ(t, 1.0f);
    EXPECT_FALSE(intersectAABBRay(b, VxRay{{3, 1, 1, 0}, {1, 0, 0, 0}}));  // box behind
    EXPECT_TRUE(intersectAABBLine(b, VxLine{{3, 1, 1, 0}, {1, 0, 0, 0}}, &t));
    EXPECT_FLOAT_EQ(t, -3.0f);
    // A segment that stops short, and one that starts past the box.
    EXPECT_FALSE(intersectAABBSegment(b, VxLineSegment{{-3, 1, 1, 0}, {-0.5f, 1, 1, 0}}));
    EXPECT_TRUE(intersectAABBSegment(b, VxLineSegment{{-3, 1, 1, 0}, {0, 1, 1, 0}}, &t));  // touching
    EXPECT_FLOAT_EQ(t, 3.0f);
    // Zero-length segments: a point test with distance 0.
    t = 99;
    EXPECT_TRUE(intersectAABBSegment(b, VxLineSegment{{1, 1, 1, 0}, {1, 1, 1, 0}}, &t));
    EXPECT_EQ(t, 0.0f);
    EXPECT_FALSE(intersectAABBSegment(b, VxLineSegment{{3, 1, 1, 0}, {3, 1, 1, 0}}, &t));
    // A ray without direction is its origin: finite entry distance 0.
    t = 99;
    EXPECT_TRUE(intersectAABBRay(b, VxRay{{1, 1, 1, 0}, {0, 0, 0, 0}}, &t));
    EXPECT_EQ(t, 0.0f);
    EXPECT_FALSE(intersectAABBRay(b, VxRay{{3, 1, 1, 0}, {0, 0, 0, 0}}, &t));
    // A component below 0.001 counts as parallel to that slab, even where the
    // ray would reach the slab far from its origin.
    EXPECT_FALSE(intersectAABBRay(b, VxRay{{-100, 2.05f, 1, 0}, {0.9999995f, -0.0009f, 0, 0}}));
}

// --- plane casts ----------------------------------------------------------------------------------

TEST(VxCast, PlaneCastsMatchReference) {
    ref::Rng rng(22);
    for (int i = 0; i < kSamples; ++i) {
        const VxVector4 n = rng.unit();
        VxPlane plane{{n.x, n.y, n.z, rng.uni(-5, 5)}};
        const ref::D3 rn = d3(plane.normal);
        auto side = [&](ref::D3 p) { return ref::dot(rn, p) + plane.dist; };

        const VxLineSegment s = rng.segment();
        const double s0 = side(d3(s.p0)), s1 = side(d3(s.p1));
        float dist = -1;
        VxHitResult hs, hp;
        const bool got = intersectSegmentPlane(s, plane, &dist, &hs, &hp);
        if (std::fabs(s0) > kGraze && std::fabs(s1) > kGraze) {
            ASSERT_EQ(got, (s0 < 0) != (s1 < 0)) << i;
        }
        if (got) {
            const double f = s0 / (s0 - s1);
            const ref::D3 hit = d3(s.p0) + (d3(s.p1) - d3(s.p0)) * f;
            ASSERT_NEAR(dist, f * ref::len(d3(s.p1) - d3(s.p0)), kTol) << i;
            ASSERT_NEAR(ref::dist(d3(hs.point), hit), 0.0, kTol) << i;
            ASSERT_EQ(hs.hit, 1);
            ASSERT_EQ(hp.hit, 1);
            ASSERT_EQ(hs.separation, 0.0f);
            ASSERT_EQ(hs.param, dist);
            // The plane's record faces p0's side; the segment's the other way.
            ASSERT_GE(ref::dot(d3(hp.normal), d3(s.p0) - hit), -kTol);
            ASSERT_FLOAT_EQ(hs.normal.x, -hp.normal.x);
        }

        const VxRay r = rng.ray();
        const double dn = ref::dot(rn, d3(r.dir));
        float t = 0;
        const bool rayHit = intersectRayPlane(r, plane, &t);
        if (std::fabs(dn) >= 1e-4) {
            const double want = -side(d3(r.from)) / dn;
            ASSERT_NEAR(t, want, kTol * std::max(1.0, std::fabs(want))) << i;
            if (std::fabs(want) > kGraze) {
                ASSERT_EQ(rayHit, want >= 0) << i;
            }
        }
        const VxLine l{r.from, r.dir};
        float tl = 0;
        if (std::fabs(dn) >= 1e-4) {
            ASSERT_TRUE(intersectLinePlane(l, plane, &tl));
            ASSERT_NEAR(tl, t, 1e-6 * std::max(1.0f, std::fabs(t)));
        }
        float tp = 0;
        const bool paramHit = intersectSegmentPlaneParam(s, plane, &tp, kVxEpsilon);
        if (std::fabs(s0) > kGraze && std::fabs(s1) > kGraze && std::fabs(s0 - s1) > 1e-3) {
            ASSERT_EQ(paramHit, (s0 < 0) != (s1 < 0)) << i;
        }
        if (paramHit) {
            ASSERT_NEAR(tp, s0 / (s0 - s1) * ref::len(d3(s.p1) - d3(s.p0)), kTol * 10) << i;
        }
    }
}

TEST(VxCast, PlaneCastCases) {
    const VxPlane ground{{0, 1, 0, 0}};
    float d = -1;
    VxHitResult hs, hp;
    // Ending exactly on the plane: f = 1.
    EXPECT_TRUE(intersectSegmentPlane(VxLineSegment{{0, 2, 0, 0}, {0, 0, 0, 0}}, ground, &d, &hs, &hp));
    EXPECT_FLOAT_EQ(d, 2.0f);
    EXPECT_EQ(hp.normal.y, 1.0f);
    EXPECT_EQ(hs.normal.y, -1.0f);
    // From below, the plane's record turns to face p0.
    EXPECT_TRUE(intersectSegmentPlane(VxLineSegment{{0, -1, 0, 0}, {0, 3, 0, 0}}, ground, &d, &hs, &hp));
    EXPECT_EQ(hp.normal.y, -1.0f);
    EXPECT_FLOAT_EQ(d, 1.0f);
    // Parallel: distance output 3.4028235e38.
    EXPECT_FALSE(intersectSegmentPlane(VxLineSegment{{0, 1, 0, 0}, {5, 1, 0, 0}}, ground, &d));
    EXPECT_EQ(d, 3.4028235e38f);
    // Lines: parallel off the plane misses, in the plane meets it.
    float t = 0;
    EXPECT_FALSE(intersectLinePlane(VxLine{{0, 1, 0, 0}, {1, 0, 0, 0}}, ground, &t));
    EXPECT_EQ(t, 3.4028235e38f);
    EXPECT_TRUE(intersectLinePlane(VxLine{{0, 0, 0, 0}, {1, 0, 0, 0}}, ground, &t));
    // Rays pointing away miss.
    EXPECT_FALSE(intersectRayPlane(VxRay{{0, 1, 0, 0}, {0, 1, 0, 0}}, ground, &t));
    EXPECT_TRUE(intersectRayPlane(VxRay{{0, 1, 0, 0}, {0, -1, 0, 0}}, ground, &t));
    EXPECT_FLOAT_EQ(t, 1.0f);
    // Segment crossing within the tolerance of its end.
    EXPECT_TRUE(intersectSegmentPlaneParam(VxLineSegment{{0, 2, 0, 0}, {0, 0, 0, 0}}, ground, &t, kVxEpsilon));
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_FALSE(intersectSegmentPlaneParam(VxLineSegment{{0, 2, 0, 0}, {0, 0.5f, 0, 0}}, ground, &t, kVxEpsilon));
    EXPECT_FLOAT_EQ(t, 2.0f);
    // Zero-length segment: no direction, no crossing, no NaN.
    EXPECT_FALSE(intersectSegmentPlaneParam(VxLineSegment{{0, 0, 0, 0}, {0, 0, 0, 0}}, ground, &t, kVxEpsilon));
    EXPECT_EQ(t, 3.4028235e38f);
}

// --- triangle casts ------------------------------------------------------------------------------

TEST(VxCast, TriangleCastsMatchReference) {
    ref::Rng rng(23);
    int hits = 0;
    for (int i = 0; i < kSamples; ++i) {
        const VxTriangle tri = rng.triangle();
        const ref::D3 a = d3(tri.p0), b = d3(tri.p1), c = d3(tri.p2);
        const ref::D3 n = ref::cross(b - a, c - a);
        if (ref::len(n) < 0.5) continue;  // thin slivers belong to the degenerate cases
        const double widen = 0.01 / minEdge(tri) + kTol;

        // Ray.
        const VxRay r = rng.ray();
        const double v = ref::dot(n, d3(r.dir)) / ref::len(n);
        if (std::fabs(v) > 1e-3) {
            const double want = -ref::dot(n, d3(r.from) - a) / ref::dot(n, d3(r.dir));
            const ref::D3 q = d3(r.from) + d3(r.dir) * want;
            const double excess = edgeExcess(q, a, b, c);
            VxVector4 p;
            float t = -1;
            const bool got = intersectRayTriangle(tri, r, &p, &t);
            if (want >= kGraze && (excess < -kGraze || excess > widen)) {
                ASSERT_EQ(got, excess <= 0) << i;
            }
            if (want < -kGraze) {
                ASSERT_FALSE(got) << i;
            }
            if (got) {
                ++hits;
                ASSERT_NEAR(t, want, kTol * std::max(1.0, std::fabs(want)) / std::fabs(v)) << i;
                ASSERT_NEAR(ref::dist(d3(p), q), 0.0, kTol / std::fabs(v)) << i;
                ASSERT_LE(excess, widen) << i;
            }
            ASSERT_EQ(testRayTriangle(tri, r), got);
            // The line through the same points.
            const bool lineGot = testTriangleLine(tri, VxLine{r.from, r.dir});
            if (excess < -kGraze || excess > widen) {
                ASSERT_EQ(lineGot, excess <= 0) << i;
            }
        }

        // Segment.
        const VxLineSegment s = rng.segment();
        double f;
        const bool crosses = ref::segmentCrossesTriangle(d3(s.p0), d3(s.p1), a, b, c, &f);
        VxVector4 p;
        float t = -1;
        const bool got = intersectSegmentTriangle(tri, s, &p, &t);
        const double gap = ref::segmentTriangle(d3(s.p0), d3(s.p1), a, b, c);
        if (crosses) {
            const double len = ref::len(d3(s.p1) - d3(s.p0));
            const double sv = std::fabs(ref::dot(n, d3(s.p1) - d3(s.p0))) / (ref::len(n) * len);
            if (sv > 1e-3 && f > kGraze && f < 1 - kGraze &&
                edgeExcess(d3(s.p0) + (d3(s.p1) - d3(s.p0)) * f, a, b, c) < -kGraze) {
                ASSERT_TRUE(got) << i;
                ASSERT_NEAR(t, f * len, kTol / sv) << i;
            }
        } else if (gap > widen) {
            ASSERT_FALSE(got) << i;
        }
        ASSERT_EQ(testSegmentTriangle(tri, s), got);
    }
    EXPECT_GT(hits, 500);
}

TEST(VxCast, TriangleCastCases) {
    const VxTriangle t{{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};  // normal +z
    VxVector4 p;
    float d = -1;
    // In the plane, crossing an edge: hits at the crossing, t stays at the miss distance.
    EXPECT_TRUE(intersectSegmentTriangle(t, VxLineSegment{{0.25f, -1, 0, 0}, {0.25f, 0.5f, 0, 0}}, &p, &d));
    EXPECT_NEAR(p.x, 0.25f, 1e-6);
    EXPECT_NEAR(p.y, 0.0f, 1e-3);
    EXPECT_EQ(d, 3.4028235e38f);
    // In the plane, wholly inside: hits at its start.
    EXPECT_TRUE(intersectSegmentTriangle(t, VxLineSegment{{0.1f, 0.1f, 0, 0}, {0.3f, 0.2f, 0, 0}}, &p, &d));
    EXPECT_EQ(p.x, 0.1f);
    EXPECT_EQ(p.y, 0.1f);
    // Parallel above the plane misses.
    EXPECT_FALSE(intersectSegmentTriangle(t, VxLineSegment{{0.1f, 0.1f, 1, 0}, {0.3f, 0.2f, 1, 0}}, &p, &d));
    // Through the face.
    EXPECT_TRUE(intersectSegmentTriangle(t, VxLineSegment{{0.2f, 0.2f, 2, 0}, {0.2f, 0.2f, -1, 0}}, &p, &d));
    EXPECT_FLOAT_EQ(d, 2.0f);
    EXPECT_TRUE(testSegmentTriangle(t, VxLineSegment{{0.2f, 0.2f, 2, 0}, {0.2f, 0.2f, -1, 0}}, &p));
    EXPECT_FLOAT_EQ(p.z, 0.0f);
    // A point 0.005 outside a unit edge still counts as inside.
    EXPECT_TRUE(testTriangleContainsPoint(t, {0.5f, -0.005f, 0, 0}, true, 0.001f));
    EXPECT_FALSE(testTriangleContainsPoint(t, {0.5f, -0.02f, 0, 0}, true, 0.001f));
    EXPECT_FALSE(testTriangleContainsPoint(t, {0.2f, 0.2f, 0.01f, 0}, true, 0.001f));
    EXPECT_TRUE(testTriangleContainsPoint(t, {0.2f, 0.2f, 0.01f, 0}, false, 0.001f));
    // A ray from behind the plane pointing away misses.
    EXPECT_FALSE(intersectRayTriangle(t, VxRay{{0.2f, 0.2f, -1, 0}, {0, 0, -1, 0}}, &p, &d));
    EXPECT_TRUE(intersectRayTriangle(t, VxRay{{0.2f, 0.2f, -1, 0}, {0, 0, 1, 0}}, &p, &d));
    EXPECT_FLOAT_EQ(d, 1.0f);
    // A ray parallel to the plane: miss with the miss distance.
    EXPECT_FALSE(intersectRayTriangle(t, VxRay{{-1, 0.2f, 0, 0}, {1, 0, 0, 0}}, &p, &d));
    EXPECT_EQ(d, 3.4028235e38f);
    // A line lying in the triangle's plane is reported as no hit; off the plane, parallel, also none.
    EXPECT_FALSE(testTriangleLine(t, VxLine{{-1, 0.2f, 0, 0}, {1, 0, 0, 0}}));
    EXPECT_FALSE(testTriangleLine(t, VxLine{{-1, 0.2f, 1, 0}, {1, 0, 0, 0}}));
    EXPECT_TRUE(testTriangleLine(t, VxLine{{0.2f, 0.2f, 5, 0}, {0, 0, 1, 0}}));
}

// The ray's edge tolerance is 0.01 along the unit normal's edge values, so it
// widens each edge by 0.01 / |edge| whatever the triangle's size, winding or
// the ray's slant: just inside that margin is a hit, just beyond it a miss.
TEST(VxCast, RayEdgeToleranceFollowsEachEdgeAtEveryScale) {
    struct Edge {
        float mx, my;  // the edge's midpoint on the unit triangle
        float ox, oy;  // outward unit direction
        float length;  // on the unit triangle
    };
    const float h = std::sqrt(0.5f);
    const Edge edges[3] = {{0.5f, 0, 0, -1, 1}, {0.5f, 0.5f, h, h, 2 * h}, {0, 0.5f, -1, 0, 1}};
    for (const float scale : {0.1f, 1.0f, 10.0f}) {
        for (const bool flipped : {false, true}) {
            VxTriangle tri{{0, 0, 0, 0}, {scale, 0, 0, 0}, {0, scale, 0, 0}};
            if (flipped) std::swap(tri.p1, tri.p2);
            for (const Edge& e : edges) {
                const float widen = 0.01f / (e.length * scale);
                for (const float slant : {0.0f, 0.5f}) {
                    for (const float factor : {0.5f, 2.0f}) {
                        const float x = e.mx * scale + e.ox * widen * factor;
                        const float y = e.my * scale + e.oy * widen * factor;
                        // From 4 above the plane, through (x, y, 0).
                        const VxVector4 dir = vxNormalize3(VxVector4{slant, 0, -1, 0});
                        const float back = 4.0f / -dir.z;
                        const VxRay ray{{x - dir.x * back, y, 4, 0}, dir};
                        VxVector4 p{};
                        float t = 0;
                        const bool hit = intersectRayTriangle(tri, ray, &p, &t);
                        EXPECT_EQ(hit, factor < 1.0f) << scale << " " << flipped << " " << e.mx << " " << slant;
                        EXPECT_NEAR(t, back, 1e-4f * back);
                        if (hit) {
                            EXPECT_NEAR(p.x, x, 1e-4f * scale);
                        }
                    }
                }
            }
        }
    }
}

TEST(VxCast, DegenerateTrianglesNeverHit) {
    const VxTriangle flat{{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}};
    const VxTriangle dot{{1, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}};
    VxVector4 p{7, 7, 7, 0};
    float d = 0;
    for (const VxTriangle& t : {flat, dot}) {
        EXPECT_FALSE(intersectRayTriangle(t, VxRay{{0.5f, 1, 0, 0}, {0, -1, 0, 0}}, &p, &d));
        EXPECT_FALSE(testTriangleLine(t, VxLine{{0.5f, 1, 0, 0}, {0, -1, 0, 0}}));
        EXPECT_FALSE(testTriangleContainsPoint(t, {5, 5, 5, 0}, false, 0.001f));
        EXPECT_FALSE(intersectSegmentTriangle(t, VxLineSegment{{5, 5, 5, 0}, {6, 5, 5, 0}}, &p, &d));
        EXPECT_FALSE(testRayYTriangle(VxRayY{{0.5f, 1, 0, -1}}, t));
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(d));
    }
    // A segment crossing the collapsed edge still meets it.
    EXPECT_TRUE(intersectSegmentTriangle(flat, VxLineSegment{{0.5f, -1, 0, 0}, {0.5f, 1, 0, 0}}, &p, &d));
    EXPECT_NEAR(p.y, 0.0f, 1e-3);
}

namespace {

// The ray cast worked through in double precision, one step after the
// other: unit normal n (left as it is when shorter than 1.1920929e-7),
// parallel when |n . dir| < 0.00001 (t the miss distance), t = -(n . from -
// n . p0) / (n . dir), no hit behind the origin, and the inside test with
// its 0.01 tolerance on each edge's ((b - a) x (p - a)) . n.
struct RayTriangleAnswer {
    bool hit;
    bool parallel;
    double t;
    ref::D3 point;
};

RayTriangleAnswer rayTriangleAnswer(const VxTriangle& tri, const VxRay& ray) {
    const ref::D3 a = d3(tri.p0), b = d3(tri.p1), c = d3(tri.p2), from = d3(ray.from), dir = d3(ray.dir);
    ref::D3 n = ref::cross(b - a, c - a);
    if (ref::len(n) >= 1.1920929e-7) n = n * (1.0 / ref::len(n));
    const double v = ref::dot(n, dir);
    if (std::fabs(v) < 0.00001) return {false, true, 3.4028235e38, {}};
    const double t = -(ref::dot(n, from) - ref::dot(n, a)) / v;
    const ref::D3 p = from + dir * t;
    bool inside = t >= 0;
    const ref::D3 corner[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        const ref::D3 e = corner[(i + 1) % 3] - corner[i];
        inside = inside && ref::dot(ref::cross(e, p - corner[i]), n) >= -0.01;
    }
    return {inside, false, t, p};
}

}  // namespace

// A table of rays and triangles chosen around the places where the answer
// turns: vertices and edges, the edge tolerance just inside and beyond
// (on a unit, a large and a tilted triangle, either winding), origins on
// the plane and behind it, directions parallel and just not parallel,
// degenerate triangles and values that are not numbers. Each row gives the
// expected hit; the distance and point are the double-precision answer's,
// the point is written only for a hit distance of 0 or more, and the form
// chosen for the processor, the baseline one and the test without outputs
// agree on every row.
TEST(VxCast, RayTriangleAnswersAroundTheirEdges) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const VxTriangle unit{{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};  // normal +z
    const VxTriangle flipped{{0, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}};
    const VxTriangle large{{0, 0, 0, 0}, {100, 0, 0, 0}, {0, 100, 0, 0}};
    const VxTriangle tilted{{1, 2, 3, 0}, {4, 2, 5, 0}, {2, 6, 1, 0}};
    const VxTriangle collinear{{0, 0, 0, 0}, {1, 1, 1, 0}, {2, 2, 2, 0}};
    const VxTriangle point{{3, 3, 3, 0}, {3, 3, 3, 0}, {3, 3, 3, 0}};
    const VxVector4 down{0, 0, -1, 0}, up{0, 0, 1, 0};
    const VxVector4 tiltedMid = vxScale(vxAdd(vxAdd(tilted.p0, tilted.p1), tilted.p2), 1.0f / 3.0f);
    const VxVector4 tiltedFrom{-4, 1, 2, 0};
    auto above = [&](float x, float y) { return VxVector4{x, y, 2, 0}; };
    // A direction nearly in the plane: |n . dir| just above and just below 0.00001.
    const VxVector4 grazing = vxNormalize3(VxVector4{1, 0, -0.00002f, 0});
    const VxVector4 flat = vxNormalize3(VxVector4{1, 0, -0.000005f, 0});
    struct Row {
        const char* what;
        VxTriangle tri;
        VxRay ray;
        bool hit;
    } rows[] = {
        {"through the face", unit, {above(0.25f, 0.25f), down}, true},
        {"from below", unit, {{0.25f, 0.25f, -3, 0}, up}, true},
        {"slanted", unit, {{1.25f, 0.25f, 1, 0}, vxNormalize3(VxVector4{-1, 0, -1, 0})}, true},
        {"pointing away", unit, {above(0.25f, 0.25f), up}, false},
        {"origin on the plane", unit, {{0.25f, 0.25f, 0, 0}, down}, true},
        {"origin on the plane, outside", unit, {{2, 2, 0, 0}, down}, false},
        {"vertex p0", unit, {above(0, 0), down}, true},
        {"vertex p1", unit, {above(1, 0), down}, true},
        {"vertex p2", unit, {above(0, 1), down}, true},
        {"on edge p0-p1", unit, {above(0.5f, 0), down}, true},
        {"on edge p1-p2", unit, {above(0.5f, 0.5f), down}, true},
        {"0.005 beyond edge p0-p1", unit, {above(0.5f, -0.005f), down}, true},
        {"0.02 beyond edge p0-p1", unit, {above(0.5f, -0.02f), down}, false},
        {"0.005 beyond edge p2-p0", unit, {above(-0.005f, 0.5f), down}, true},
        {"0.02 beyond edge p2-p0", unit, {above(-0.02f, 0.5f), down}, false},
        {"0.005 beyond edge p1-p2", unit, {above(0.5035f, 0.5035f), down}, true},
        {"0.02 beyond edge p1-p2", unit, {above(0.515f, 0.515f), down}, false},
        {"beyond two edges at a corner", unit, {above(-0.005f, -0.005f), down}, true},
        {"beyond a vertex, past the tolerance", unit, {above(1.02f, -0.005f), down}, false},
        {"far beside", unit, {above(5, 5), down}, false},
        {"flipped winding, inside", flipped, {above(0.25f, 0.25f), down}, true},
        {"flipped winding, 0.005 beyond", flipped, {above(0.5f, -0.005f), down}, true},
        {"flipped winding, 0.02 beyond", flipped, {above(0.5f, -0.02f), down}, false},
        {"flipped winding, pointing away", flipped, {above(0.25f, 0.25f), up}, false},
        {"large, 0.00005 beyond a 100 edge", large, {above(50, -0.00005f), down}, true},
        {"large, 0.005 beyond a 100 edge", large, {above(50, -0.005f), down}, false},
        {"tilted, through the middle", tilted, {tiltedFrom, vxNormalize3(vxSub(tiltedMid, tiltedFrom))}, true},
        {"tilted, beside",
         tilted,
         {tiltedFrom, vxNormalize3(vxSub(vxAdd(tiltedMid, {0, 0, 9, 0}), tiltedFrom))},
         false},
        {"parallel in the plane", unit, {{-1, 0.2f, 0, 0}, {1, 0, 0, 0}}, false},
        {"parallel above", unit, {{-1, 0.2f, 1, 0}, {1, 0, 0, 0}}, false},
        {"just not parallel", unit, {vxSub({0.25f, 0.25f, 0, 0}, vxScale(grazing, 10)), grazing}, true},
        {"just parallel", unit, {vxSub({0.25f, 0.25f, 0, 0}, vxScale(flat, 10)), flat}, false},
        {"collinear corners", collinear, {{1, 0, 1, 0}, {-1, 0, 0, 0}}, false},
        {"coincident corners", point, {{3, 3, 5, 0}, down}, false},
        {"origin not a number", unit, {{nan, 0.25f, 2, 0}, down}, false},
        {"direction not a number", unit, {above(0.25f, 0.25f), {0, nan, -1, 0}}, false},
        {"direction all not a number", unit, {above(0.25f, 0.25f), {nan, nan, nan, 0}}, false},
        {"corner not a number",
         VxTriangle{{0, 0, 0, 0}, {1, nan, 0, 0}, {0, 1, 0, 0}},
         {above(0.25f, 0.25f), down},
         false},
        {"origin infinite", unit, {{0.25f, 0.25f, inf, 0}, down}, false},
    };
    auto bits = [](float f) {
        u32 b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const RayTriangleAnswer want = rayTriangleAnswer(row.tri, row.ray);
        const VxVector4 untouched{7, 7, 7, 7};
        VxVector4 p = untouched;
        float t = -1;
        const bool hit = intersectRayTriangle(row.tri, row.ray, &p, &t);
        EXPECT_EQ(hit, row.hit);
        EXPECT_EQ(testRayTriangle(row.tri, row.ray), hit);
        VxVector4 pb = untouched;
        float tb = -1;
        EXPECT_EQ(intersectRayTriangleBaseline(row.tri, row.ray, &pb, &tb), hit);
        EXPECT_EQ(bits(t), bits(tb));
        EXPECT_EQ(std::memcmp(&p, &pb, sizeof p), 0);
        EXPECT_EQ(hit, want.hit);
        if (want.parallel) {
            EXPECT_EQ(t, 3.4028235e38f);
            EXPECT_EQ(std::memcmp(&p, &untouched, sizeof p), 0);
            continue;
        }
        if (!std::isfinite(want.t)) continue;  // values that are not numbers: only the miss counts
        EXPECT_NEAR(t, want.t, 1e-5 * std::max(1.0, std::fabs(want.t)));
        if (want.t < 0) {
            EXPECT_EQ(std::memcmp(&p, &untouched, sizeof p), 0);
        } else {
            EXPECT_NEAR(ref::dist(d3(p), want.point), 0.0, 1e-5 * std::max(1.0, want.t));
            EXPECT_EQ(p.w, 0.0f);
        }
    }
}

TEST(VxCast, RayFromNonFiniteOriginNeverHitsTriangle) {
    // The triangle is sound and the direction crosses its plane, so the
    // weights of the hit are computed and come out NaN: none of them passes.
    const VxTriangle tri{{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const VxVector4 origins[] = {{nan, 0.2f, 1, 0}, {0.2f, nan, 1, 0}, {inf, 0.2f, 1, 0}, {0.2f, 0.2f, -inf, 0}};
    for (const VxVector4& from : origins) {
        VxVector4 p{};
        float t = 0;
        EXPECT_FALSE(intersectRayTriangle(tri, VxRay{from, {0, 0, -1, 0}}, &p, &t)) << from.x << " " << from.z;
        EXPECT_FALSE(testRayTriangle(tri, VxRay{from, {0, 0, -1, 0}}));
    }
}

TEST(VxCast, RayTriangleSameBitsOnEveryInstructionSet) {
    // The form chosen for this processor against the baseline one: hit,
    // distance and point bit for bit, over rays aimed across the edges (where
    // the tolerance decides), random rays, slivers, directions in the plane
    // and fourth components that are not 0.
    auto bits = [](float f) {
        u32 b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    ref::Rng rng(25);
    int hits = 0;
    for (int i = 0; i < kSamples; ++i) {
        VxTriangle tri = rng.triangle();
        if (i % 7 == 0) tri.p2 = vxAdd(tri.p0, vxScale(vxSub(tri.p1, tri.p0), rng.uni(-2, 2)));  // a sliver
        VxRay ray = rng.ray();
        if (i % 2 == 0) {
            // Through a point near an edge, from a random side.
            const float w = rng.uni(-0.05f, 1.05f), u = rng.uni(-0.02f, 0.02f);
            const VxVector4 edge = vxAdd(tri.p0, vxScale(vxSub(tri.p1, tri.p0), w));
            const VxVector4 aim = vxAdd(edge, vxScale(vxSub(tri.p2, tri.p0), u));
            ray.dir = vxNormalize3(vxSub(aim, ray.from));
        }
        if (i % 11 == 0) ray.dir = vxNormalize3(vxSub(tri.p1, tri.p0));  // in the plane's direction
        if (i % 5 == 0) {
            // The fourth components take no part.
            tri.p1.w = rng.uni(-3, 3);
            ray.from.w = 1.0f;
            ray.dir.w = -2.0f;
        }
        VxVector4 pa{1, 2, 3, 4}, pb{1, 2, 3, 4};
        float ta = -1, tb = -1;
        const bool a = intersectRayTriangle(tri, ray, &pa, &ta);
        const bool b = intersectRayTriangleBaseline(tri, ray, &pb, &tb);
        ASSERT_EQ(a, b) << i;
        ASSERT_EQ(bits(ta), bits(tb)) << i;
        ASSERT_EQ(bits(pa.x), bits(pb.x)) << i;
        ASSERT_EQ(bits(pa.y), bits(pb.y)) << i;
        ASSERT_EQ(bits(pa.z), bits(pb.z)) << i;
        ASSERT_EQ(bits(pa.w), bits(pb.w)) << i;
        hits += a;
    }
    EXPECT_GT(hits, kSamples / 20);
}

TEST(VxCast, VerticalRayAgainstTriangles) {
    // Upward-facing: (p1 - p0) x (p2 - p0) has positive y.
    const VxTriangle up{{0, 0, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}};
    const VxTriangle down{{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}};
    float t = -1;
    VxHitResult hr, ht;
    EXPECT_TRUE(intersectRayYTriangle(VxRayY{{0.2f, 5, 0.2f, -1}}, up, &t, &hr, &ht));
    EXPECT_FLOAT_EQ(t, 5.0f);
    EXPECT_FLOAT_EQ(hr.point.y, 0.0f);
    EXPECT_EQ(hr.point.x, 0.2f);
    EXPECT_EQ(ht.normal.y, 1.0f);  // toward the ray's origin
    EXPECT_EQ(hr.normal.y, -1.0f);
    EXPECT_EQ(hr.param, 5.0f);
    EXPECT_EQ(hr.hit, 1);
    // t is in units of dir.
    EXPECT_TRUE(intersectRayYTriangle(VxRayY{{0.2f, 5, 0.2f, -2}}, up, &t));
    EXPECT_FLOAT_EQ(t, 2.5f);
    // From below pointing up.
    EXPECT_TRUE(intersectRayYTriangle(VxRayY{{0.2f, -3, 0.2f, 1}}, up, &t, &hr, &ht));
    EXPECT_FLOAT_EQ(t, 3.0f);
    EXPECT_EQ(ht.normal.y, -1.0f);
    // Pointing away, outside in XZ, or against a downward-facing triangle: no hit.
    EXPECT_FALSE(testRayYTriangle(VxRayY{{0.2f, 5, 0.2f, 1}}, up));
    EXPECT_FALSE(testRayYTriangle(VxRayY{{0.8f, 5, 0.8f, -1}}, up));
    EXPECT_FALSE(testRayYTriangle(VxRayY{{0.2f, 5, 0.2f, -1}}, down));
    EXPECT_FALSE(testRayYTriangle(VxRayY{{0.2f, 5, 0.2f, 0}}, up));

    // Random upward triangles agree with the general ray cast.
    ref::Rng rng(24);
    int hits = 0;
    for (int i = 0; i < kSamples; ++i) {
        VxTriangle tri = rng.triangle();
        const ref::D3 n = ref::cross(d3(tri.p1) - d3(tri.p0), d3(tri.p2) - d3(tri.p0));
        if (n.y < 0) std::swap(tri.p1, tri.p2);
        if (std::fabs(n.y) < 0.3 * ref::len(n) || ref::len(n) < 1.0) continue;
        const double widen = 0.05 / minEdge(tri);
        const VxVector4 o = rng.point();
        const float dir = rng.uni(-3, 3);
        float ty;
        const bool gotY = intersectRayYTriangle(VxRayY{{o.x, o.y, o.z, dir}}, tri, &ty);
        VxVector4 p;
        float tr;
        const VxRay ray{o, {0, dir < 0 ? -1.0f : 1.0f, 0, 0}};
        const bool gotR = intersectRayTriangle(tri, ray, &p, &tr);
        // The XZ edge test has no tolerance; away from the edges both agree.
        const ref::D3 q{o.x, 0, o.z};
        ref::D3 a = d3(tri.p0), b = d3(tri.p1), c = d3(tri.p2);
        a.y = b.y = c.y = 0;
        const double excess = edgeExcess(q, a, b, c);
        if (std::fabs(dir) > 0.01f && std::fabs(excess) > widen) {
            ASSERT_EQ(gotY, gotR) << i;
        }
        if (gotY && gotR) {
            ++hits;
            ASSERT_NEAR(ty * std::fabs(dir), tr, kTol * std::max(1.0f, tr));
        }
    }
    EXPECT_GT(hits, 500);
}
