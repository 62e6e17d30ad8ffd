// The convex casts and sweeps against an oracle of their own: the time at
// which the moving shape first comes within the cast's margin of the other,
// found by bisection on the distance kernels of the math library (the
// distance of two convex shapes along a straight motion is convex in time,
// so a ternary search finds its least value and a bisection the first
// crossing before it). Seeded cases; each checks the first-hit time, the
// normal and, where the cast gives one, the hit point.

#include <gtest/gtest.h>

#include "engine/collision/tests/ConvexTestSupport.h"

#include <cmath>
#include <random>

#include "engine/collision/VxCapsuleSweep.h"
#include "engine/collision/VxCollisionGjk.h"
#include "engine/collision/VxCollisionMpr.h"
#include "engine/math/VxDistance.h"
#include "engine/math/VxOverlap.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxTriangleTriangle.h"
#include "engine/math/VxVectorOps.h"

namespace convex_cast_oracle_test {

namespace convex_oracle_test {

using convex_test::v3;

// Nearest points of the two shapes' cores (segments, boxes, triangles,
// points) and their distance less the radii.
struct Closest {
    float gap = 0.0f;
    VxVector4 onA{};
    VxVector4 onB{};
};

VxVector4 at(const VxLineSegment& s, float t) {
    const VxVector4 d = vxSub3(s.p1, s.p0);
    const float len = vxLength3(d);
    return len > 0.0f ? vxMad3(vxXYZ(s.p0), d, t / len) : vxXYZ(s.p0);
}

VxLineSegment moved(const VxLineSegment& s, const VxVector4& by) {
    return {vxAdd(vxXYZ(s.p0), by), vxAdd(vxXYZ(s.p1), by)};
}

VxAABB moved(const VxAABB& b, const VxVector4& by) { return {vxAdd(vxXYZ(b.minpos), by), vxAdd(vxXYZ(b.maxpos), by)}; }

VxVector4 clampInto(const VxAABB& b, const VxVector4& p) {
    return v3(std::fmin(std::fmax(p.x, b.minpos.x), b.maxpos.x), std::fmin(std::fmax(p.y, b.minpos.y), b.maxpos.y),
              std::fmin(std::fmax(p.z, b.minpos.z), b.maxpos.z));
}

Closest segmentPoint(const VxLineSegment& s, const VxVector4& p) {
    float t = 0.0f;
    const float d = std::sqrt(segmentPointDistanceSq(s, p, &t));
    return {d, at(s, t), p};
}

Closest segmentSegment(const VxLineSegment& a, const VxLineSegment& b) {
    float ta = 0.0f, tb = 0.0f;
    const float d = std::sqrt(segmentSegmentClosest(a, b, &ta, &tb, 0.001f));
    return {d, at(a, ta), at(b, tb)};
}

Closest segmentBox(const VxLineSegment& s, const VxAABB& b) {
    float t = 0.0f;
    const float d = std::sqrt(segmentAABBDistanceSq(b, s, &t));
    const VxVector4 p = at(s, std::fmax(t, 0.0f));
    return {d, p, clampInto(b, p)};
}

Closest segmentTriangle(const VxLineSegment& s, const VxTriangle& tri) {
    float t = 0.0f;
    const float d = std::sqrt(segmentTriangleDistanceSq(tri, s, &t));
    const VxVector4 p = at(s, t);
    return {d, p, vxXYZ(trianglePointClosest(tri.p0, tri.p1, tri.p2, p, nullptr))};
}

// Box against triangle: the nearest pair lies on a box edge or a triangle
// edge.
Closest boxTriangle(const VxAABB& b, const VxTriangle& tri) {
    Closest best{kVxFloatMax, {}, {}};
    const VxVector4 lo = b.minpos, hi = b.maxpos;
    for (int e = 0; e < 12; ++e) {
        const int axis = e / 4, k = e % 4;
        VxVector4 p = lo, q = lo;
        float* pc[3] = {&p.x, &p.y, &p.z};
        float* qc[3] = {&q.x, &q.y, &q.z};
        const float hv[3] = {hi.x, hi.y, hi.z};
        const int u = (axis + 1) % 3, w = (axis + 2) % 3;
        if (k & 1) *pc[u] = *qc[u] = hv[u];
        if (k & 2) *pc[w] = *qc[w] = hv[w];
        *qc[axis] = hv[axis];
        const Closest c = segmentTriangle({p, q}, tri);
        if (c.gap < best.gap) best = c;
    }
    const VxVector4 v[3] = {tri.p0, tri.p1, tri.p2};
    for (int e = 0; e < 3; ++e) {
        const Closest c = segmentBox({v[e], v[(e + 1) % 3]}, b);
        if (c.gap < best.gap) best = {c.gap, c.onB, c.onA};
    }
    return best;
}

// World point into the frame of an oriented box with orthonormal rows.
VxVector4 toBox(const VxOBB& o, const VxVector4& p) {
    const VxVector4 d = vxSub3(p, vxRow(o.coord, 3));
    return v3(vxDot3(d, vxRow(o.coord, 0)), vxDot3(d, vxRow(o.coord, 1)), vxDot3(d, vxRow(o.coord, 2)));
}

VxVector4 fromBox(const VxOBB& o, const VxVector4& p) {
    VxVector4 r = vxXYZ(vxRow(o.coord, 3));
    r = vxMad3(r, vxRow(o.coord, 0), p.x);
    r = vxMad3(r, vxRow(o.coord, 1), p.y);
    return vxMad3(r, vxRow(o.coord, 2), p.z);
}

VxAABB boxSpace(const VxOBB& o) {
    return {v3(-o.extent.x, -o.extent.y, -o.extent.z), v3(o.extent.x, o.extent.y, o.extent.z)};
}

Closest segmentOBB(const VxLineSegment& s, const VxOBB& o) {
    const Closest c = segmentBox({toBox(o, s.p0), toBox(o, s.p1)}, boxSpace(o));
    return {c.gap, fromBox(o, c.onA), fromBox(o, c.onB)};
}

Closest obbTriangle(const VxOBB& o, const VxTriangle& tri) {
    const Closest c = boxTriangle(boxSpace(o), {toBox(o, tri.p0), toBox(o, tri.p1), toBox(o, tri.p2)});
    return {c.gap, fromBox(o, c.onA), fromBox(o, c.onB)};
}

// First time in [0, 1] at which gap(t) <= margin; -1 when never.
template <class Gap>
float firstTouch(Gap gap, float margin) {
    if (gap(0.0f).gap <= margin) return 0.0f;
    float lo = 0.0f, hi = 1.0f;
    for (int i = 0; i < 100; ++i) {
        const float a = lo + (hi - lo) / 3.0f, b = hi - (hi - lo) / 3.0f;
        if (gap(a).gap < gap(b).gap)
            hi = b;
        else
            lo = a;
    }
    float least = 0.5f * (lo + hi);
    if (gap(least).gap > margin) {
        if (gap(1.0f).gap > margin) return -1.0f;
        least = 1.0f;
    }
    float before = 0.0f;
    for (int i = 0; i < 60; ++i) {
        const float mid = 0.5f * (before + least);
        (gap(mid).gap <= margin ? least : before) = mid;
    }
    return least;
}

VxVector4 unitBetween(const Closest& c) { return vxNormalize3(vxSub3(c.onB, c.onA)); }

// Seeded shapes around the origin.
struct Maker {
    std::mt19937 rng;
    explicit Maker(unsigned seed) : rng(seed) {}
    float uni(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    VxVector4 point(float r) { return v3(uni(-r, r), uni(-r, r), uni(-r, r)); }
    VxVector4 unit() {
        for (;;) {
            const VxVector4 p = point(1.0f);
            const float l = vxLength3(p);
            if (l > 0.2f && l <= 1.0f) return vxScale(p, 1.0f / l);
        }
    }
    VxCapsule capsule() {
        const VxVector4 c = point(0.3f), axis = vxScale(unit(), uni(0.2f, 0.8f));
        return {vxAdd(c, axis), vxSub3(c, axis), uni(0.2f, 0.5f)};
    }
    VxAABB box() {
        const VxVector4 c = point(0.3f), h = v3(uni(0.2f, 0.8f), uni(0.2f, 0.8f), uni(0.2f, 0.8f));
        return {vxSub3(c, h), vxAdd(c, h)};
    }
    VxOBB obb() {
        // Rows of a rotation from a random unit quaternion.
        float q[4] = {uni(-1, 1), uni(-1, 1), uni(-1, 1), uni(-1, 1)};
        const float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (float& x : q) x /= n;
        const float x = q[0], y = q[1], z = q[2], w = q[3];
        VxOBB o{vxIdentity(), v3(uni(0.2f, 0.8f), uni(0.2f, 0.8f), uni(0.2f, 0.8f))};
        const float rows[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
                                  {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
                                  {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) o.coord.m[r][c] = rows[r][c];
        const VxVector4 c = point(0.3f);
        o.coord.m[3][0] = c.x;
        o.coord.m[3][1] = c.y;
        o.coord.m[3][2] = c.z;
        return o;
    }
    VxSphere sphere() {
        VxSphere s{};
        s.pos = point(0.3f);
        s.r = uni(0.2f, 0.6f);
        return s;
    }
    VxTriangle triangle() {
        const VxVector4 c = point(0.3f);
        return {vxAdd(c, vxScale(unit(), 0.9f)), vxAdd(c, vxScale(unit(), 0.9f)), vxAdd(c, vxScale(unit(), 0.9f))};
    }
    // A start well away from the other shape, and a motion that passes near
    // it (or past it).
    void path(VxVector4* start, VxVector4* motion) {
        *start = vxScale(unit(), uni(3.0f, 5.0f));
        const VxVector4 aim = point(0.8f);
        *motion = vxScale(vxSub3(aim, *start), uni(1.1f, 1.6f));
    }
};

VxCapsule moved(const VxCapsule& c, const VxVector4& by) {
    return {vxAdd(vxXYZ(c.p0), by), vxAdd(vxXYZ(c.p1), by), c.r};
}

VxLineSegment axis(const VxCapsule& c) { return {c.p0, c.p1}; }

// ---- the GJK casts: first touch within the margin --------------------------

enum class Target { Sphere, Capsule, Box, OrientedBox, Triangle };

struct CastCase {
    VxCapsule capsule;
    VxVector4 motion;
    Target target;
    VxSphere sphere;
    VxCapsule other;
    VxAABB box;
    VxOBB obb;
    VxTriangle tri;
};

Closest capsuleGap(const CastCase& c, float t) {
    const VxCapsule a = moved(c.capsule, vxScale(c.motion, t));
    Closest k{};
    switch (c.target) {
        case Target::Sphere: k = segmentPoint(axis(a), vxXYZ(c.sphere.pos)), k.gap -= c.sphere.r; break;
        case Target::Capsule: k = segmentSegment(axis(a), axis(c.other)), k.gap -= c.other.r; break;
        case Target::Box: k = segmentBox(axis(a), c.box); break;
        case Target::OrientedBox: k = segmentOBB(axis(a), c.obb); break;
        case Target::Triangle: k = segmentTriangle(axis(a), c.tri); break;
    }
    k.gap -= a.r;
    return k;
}

bool castOf(const VxCollisionGjk& gjk, const CastCase& c, VxHitResult* ra, VxHitResult* rb) {
    ConvexPair pair;
    pair.shapeA = &c.capsule;
    const VxVector4 ray = vxScale(c.motion, -1.0f);
    switch (c.target) {
        case Target::Sphere: pair.shapeB = &c.sphere; return gjk.castCapsuleSphere(pair, ray, ra, rb);
        case Target::Capsule: pair.shapeB = &c.other; return gjk.castCapsuleCapsule(pair, ray, ra, rb);
        case Target::Box: pair.shapeB = &c.box; return gjk.castCapsuleAABB(pair, ray, ra, rb);
        case Target::OrientedBox: pair.shapeB = &c.obb; return gjk.castCapsuleOBB(pair, ray, ra, rb);
        case Target::Triangle: pair.shapeB = &c.tri; return gjk.castCapsuleTriangle(pair, ray, ra, rb);
    }
    return false;
}

CastCase makeCastCase(Maker& m, Target target) {
    CastCase c{};
    c.target = target;
    VxVector4 start{};
    m.path(&start, &c.motion);
    c.capsule = moved(m.capsule(), start);
    c.sphere = m.sphere();
    c.other = m.capsule();
    c.box = m.box();
    c.obb = m.obb();
    c.tri = m.triangle();
    return c;
}

// With a tight tolerance the cast lands on the first touch within the
// margin: never after it (a cast advances only to planes that bound the
// shapes, so nothing tunnels), and before it by no more than 1e-4 of the
// path, grazing paths included. Its normal is the direction between the
// nearest points there.
TEST(ConvexCastOracle, CapsuleCastsMeetTheFirstTouchWithinTheMargin) {
    const VxCollisionGjk gjk(1e-9f, 64, 0.001f, 1e-7f);
    const Target targets[] = {Target::Sphere, Target::Capsule, Target::Box, Target::OrientedBox, Target::Triangle};
    for (Target target : targets) {
        Maker m(17u + static_cast<unsigned>(target));
        int hits = 0, misses = 0;
        for (int i = 0; i < 200; ++i) {
            const CastCase c = makeCastCase(m, target);
            const float expected = firstTouch([&](float t) { return capsuleGap(c, t); }, kVxGjkMargin);
            VxHitResult ra, rb;
            const bool hit = castOf(gjk, c, &ra, &rb);
            SCOPED_TRACE(testing::Message() << "target " << static_cast<int>(target) << " case " << i);
            if (hit != (expected >= 0.0f)) {
                float least = kVxFloatMax;
                for (int k = 0; k <= 400; ++k) least = std::fmin(least, capsuleGap(c, k / 400.0f).gap);
                EXPECT_NEAR(least, kVxGjkMargin, 2e-3f) << "oracle " << expected << " cast " << ra.param;
                continue;
            }
            if (!hit) {
                ++misses;
                continue;
            }
            ++hits;
            const float length = vxLength3(c.motion);
            EXPECT_LE(ra.param * length, expected * length + 1e-4f * length);
            EXPECT_GE(ra.param * length, expected * length - 1e-4f * length);
            if (expected > 0.0f) {
                const VxVector4 n = unitBetween(capsuleGap(c, expected));
                EXPECT_GT(vxDot3(ra.normal, n), 0.99f);
                convex_test::expectVec(rb.normal, vxScale(ra.normal, -1.0f), 1e-6f);
            }
        }
        // The seeded paths give both outcomes for every target.
        EXPECT_GT(hits, 20);
        EXPECT_GT(misses, 5);
    }
}

// With the coarse settings of the swept capsule tests the cast stops once
// the search vector is within the square root of its tolerance: the
// fraction is an estimate that lies before the touch by at most that
// distance over the approach speed, never after it.
TEST(ConvexCastOracle, CoarseCastIsAnEarlyEstimate) {
    const VxCollisionGjk gjk(0.75f, 64, 0.001f, 0.001f);
    Maker m(5);
    for (int i = 0; i < 200; ++i) {
        const CastCase c = makeCastCase(m, static_cast<Target>(i % 5));
        const float expected = firstTouch([&](float t) { return capsuleGap(c, t); }, kVxGjkMargin);
        VxHitResult ra;
        if (!castOf(gjk, c, &ra, nullptr)) {
            EXPECT_LT(expected, 0.0f) << "case " << i;
            continue;
        }
        if (expected < 0.0f) continue;  // a coarse cast may stop near a path that misses
        EXPECT_LE(ra.param, expected + 1e-5f) << "case " << i;
    }
}

// ---- the box against a triangle ---------------------------------------------

struct BoxTriangleCase {
    VxAABB box;
    VxOBB obb;
    VxTriangle tri;
    VxVector4 motion;
};

BoxTriangleCase makeBoxTriangleCase(Maker& m) {
    BoxTriangleCase c{};
    VxVector4 start{};
    m.path(&start, &c.motion);
    c.box = moved(m.box(), start);
    c.obb = m.obb();
    c.obb.coord.m[3][0] += start.x;
    c.obb.coord.m[3][1] += start.y;
    c.obb.coord.m[3][2] += start.z;
    c.tri = m.triangle();
    return c;
}

VxOBB moved(const VxOBB& o, const VxVector4& by) {
    VxOBB r = o;
    r.coord.m[3][0] += by.x;
    r.coord.m[3][1] += by.y;
    r.coord.m[3][2] += by.z;
    return r;
}

// Both box forms: the fraction, the normal, and points on the moved box and
// on the triangle that lie the margin apart along the normal.
TEST(ConvexCastOracle, BoxSweepsAgainstTrianglesMeetTheFirstTouch) {
    VxCollisionGjk gjk(1e-9f, 64, 0.001f, 1e-7f);
    Maker m(99);
    int hits = 0;
    for (int i = 0; i < 300; ++i) {
        const BoxTriangleCase c = makeBoxTriangleCase(m);
        const float length = vxLength3(c.motion);
        SCOPED_TRACE(testing::Message() << "case " << i);
        for (int oriented = 0; oriented < 2; ++oriented) {
            auto gap = [&](float t) {
                const VxVector4 by = vxScale(c.motion, t);
                return oriented ? obbTriangle(moved(c.obb, by), c.tri) : boxTriangle(moved(c.box, by), c.tri);
            };
            const float expected = firstTouch(gap, kVxGjkMargin);
            VxHitResult ra, rb;
            const bool hit = oriented ? gjk.castShapes(c.obb, c.tri, c.motion, &ra, &rb, true)
                                      : gjk.sweepAABBTriangle(c.box, c.tri, c.motion, &ra, &rb, true);
            if (hit != (expected >= 0.0f)) {
                // Only a path that grazes the margin may go either way.
                float least = kVxFloatMax;
                for (int k = 0; k <= 400; ++k) least = std::fmin(least, gap(k / 400.0f).gap);
                EXPECT_NEAR(least, kVxGjkMargin, 2e-3f) << "oriented " << oriented << " oracle " << expected;
                continue;
            }
            if (!hit || expected == 0.0f) continue;
            ++hits;
            EXPECT_LE(ra.param * length, expected * length + 1e-4f * length) << "oriented " << oriented;
            EXPECT_GE(ra.param * length, expected * length - 1e-4f * length) << "oriented " << oriented;
            const Closest k = gap(expected);
            EXPECT_GT(vxDot3(ra.normal, unitBetween(k)), 0.98f) << "oriented " << oriented;
            // The points: on the moved box and on the triangle, the margin
            // apart.
            EXPECT_NEAR(vxLength3(vxSub3(rb.point, ra.point)), kVxGjkMargin, 2e-3f) << "oriented " << oriented;
            EXPECT_NEAR(pointTriangleDistanceSq(c.tri, rb.point), 0.0f, 1e-5f);
            const VxVector4 onBox = oriented ? toBox(moved(c.obb, vxScale(c.motion, expected)), ra.point)
                                             : vxSub3(ra.point, vxScale(c.motion, expected));
            const VxAABB local = oriented ? boxSpace(c.obb) : c.box;
            EXPECT_LT(aabbPointDistanceSq(local, onBox), 1e-5f) << "oriented " << oriented;
        }
    }
    EXPECT_GT(hits, 100);
}

// ---- the portal sweeps of a moving box: first touch, no margin -------------

enum class BoxTarget { Box, Capsule, OrientedBox, Sphere };

struct PortalCase {
    VxAABB box;
    VxVector4 motion;
    BoxTarget target;
    VxAABB other;
    VxCapsule capsule;
    VxOBB obb;
    VxSphere sphere;
};

// Overlap at time t by the static tests of the math library.
bool touchesAt(const PortalCase& c, float t) {
    const VxAABB a = moved(c.box, vxScale(c.motion, t));
    switch (c.target) {
        case BoxTarget::Box:
            return a.minpos.x <= c.other.maxpos.x && c.other.minpos.x <= a.maxpos.x && a.minpos.y <= c.other.maxpos.y &&
                c.other.minpos.y <= a.maxpos.y && a.minpos.z <= c.other.maxpos.z && c.other.minpos.z <= a.maxpos.z;
        case BoxTarget::Capsule: return testAABBCapsule(a, c.capsule);
        case BoxTarget::OrientedBox: return testAABBOBB(a, c.obb);
        case BoxTarget::Sphere: return testAABBSphere(a, c.sphere);
    }
    return false;
}

// The first overlap by bisection over samples of the path.
float firstOverlap(const PortalCase& c) {
    if (touchesAt(c, 0.0f)) return 0.0f;
    const int samples = 4000;
    for (int i = 1; i <= samples; ++i) {
        const float t = static_cast<float>(i) / samples;
        if (!touchesAt(c, t)) continue;
        float lo = static_cast<float>(i - 1) / samples, hi = t;
        for (int k = 0; k < 40; ++k) {
            const float mid = 0.5f * (lo + hi);
            (touchesAt(c, mid) ? hi : lo) = mid;
        }
        return hi;
    }
    return -1.0f;
}

bool sweepOf(const PortalCase& c, f32* distance, VxHitResult* rb, VxHitResult* rs) {
    switch (c.target) {
        case BoxTarget::Box: return sweepAABBAABB(c.box, c.other, c.motion, distance, rb, rs);
        case BoxTarget::Capsule: return sweepAABBCapsule(c.box, c.capsule, c.motion, distance, rb, rs);
        case BoxTarget::OrientedBox: return sweepAABBOBB(c.box, c.obb, c.motion, distance, rb, rs);
        case BoxTarget::Sphere: return sweepAABBSphere(c.box, c.sphere, c.motion, distance, rb, rs);
    }
    return false;
}

// The swept box meets each shape at the first overlap to within 1e-4 of
// the path, round shapes included (where the last portal's plane lies
// inside the curved surface). The box's normal points at the shape, the
// shape's record points back.
TEST(ConvexCastOracle, PortalSweepsMeetTheFirstOverlap) {
    const BoxTarget targets[] = {BoxTarget::Box, BoxTarget::Capsule, BoxTarget::OrientedBox, BoxTarget::Sphere};
    for (BoxTarget target : targets) {
        Maker m(300u + static_cast<unsigned>(target));
        int hits = 0;
        for (int i = 0; i < 150; ++i) {
            PortalCase c{};
            c.target = target;
            VxVector4 start{};
            m.path(&start, &c.motion);
            c.box = moved(m.box(), start);
            c.other = m.box();
            c.capsule = m.capsule();
            c.obb = m.obb();
            c.sphere = m.sphere();
            const float expected = firstOverlap(c);
            VxHitResult rb, rs;
            const bool hit = sweepOf(c, nullptr, &rb, &rs);
            SCOPED_TRACE(testing::Message() << "target " << static_cast<int>(target) << " case " << i);
            ASSERT_EQ(hit, expected >= 0.0f) << "oracle " << expected;
            if (!hit) continue;
            ++hits;
            const float length = vxLength3(c.motion);
            EXPECT_GE(rb.param, expected * length - 1e-4f * length);
            EXPECT_LE(rb.param, expected * length + 1e-4f * length);
            EXPECT_EQ(rs.param, 0.0f);
            convex_test::expectVec(rs.normal, vxScale(rb.normal, -1.0f), 1e-6f);
            // The box approaches along its normal, and its point lies on the
            // box at the time of impact.
            EXPECT_GT(vxDot3(rb.normal, c.motion), 0.0f);
            const VxAABB there = moved(c.box, vxScale(c.motion, expected));
            EXPECT_LT(aabbPointDistanceSq(there, rb.point), 1e-4f);
        }
        EXPECT_GT(hits, 30);
    }
}

// ---- the swept capsule tests: the exact sweep of the chosen sphere ----------

// The swept capsule tests report the exact sweep of the one sphere of the
// capsule that the coarse cast picks. With the axis across the motion and a
// sphere as target, the axis point nearest the target stays the same along
// the path, so the answer is exact: distance to 1e-4 of the path length and
// the normal along the nearest points. Against the other shapes it may be
// late (another part of the axis touches first), never early; a capsule
// whose picked sphere misses while another part of it passes through the
// shape is not asked about here.
TEST(ConvexCastOracle, CapsuleSweepsMeetTheFirstOverlap) {
    Maker m(4242);
    int hits = 0;
    for (int i = 0; i < 400; ++i) {
        CastCase c = makeCastCase(m, static_cast<Target>(i % 5));
        // The axis across the motion, and the shapes small beside the axis.
        const VxVector4 u = vxNormalize3(c.motion);
        const VxVector4 mid = vxScale(vxAdd(vxXYZ(c.capsule.p0), vxXYZ(c.capsule.p1)), 0.5f);
        VxVector4 half = vxSub3(c.capsule.p1, mid);
        half = vxSub3(half, vxScale(u, vxDot3(half, u)));
        c.capsule.p0 = vxSub3(mid, half);
        c.capsule.p1 = vxAdd(mid, half);
        const float expected = firstTouch([&](float t) { return capsuleGap(c, t); }, 0.0f);
        VxHitResult rc, rs;
        f32 distance = -1.0f;
        bool hit = false;
        switch (c.target) {
            case Target::Sphere: hit = sweepCapsuleSphere(c.capsule, c.sphere, c.motion, &distance, &rc, &rs); break;
            case Target::Capsule: hit = sweepCapsuleCapsule(c.capsule, c.other, c.motion, &distance, &rc, &rs); break;
            case Target::Box: hit = sweepCapsuleAABB(c.capsule, c.box, c.motion, &distance, &rc, &rs); break;
            case Target::OrientedBox: hit = sweepCapsuleOBB(c.capsule, c.obb, c.motion, &distance, &rc, &rs); break;
            case Target::Triangle: hit = sweepCapsuleTriangle(c.capsule, c.tri, c.motion, &distance, &rc, &rs); break;
        }
        SCOPED_TRACE(testing::Message() << "target " << i % 5 << " case " << i);
        if (!hit) {
            if (expected >= 0.0f && c.target == Target::Sphere) {
                // Only a graze may be missed.
                float least = kVxFloatMax;
                for (int k = 0; k <= 200; ++k) least = std::fmin(least, capsuleGap(c, k / 200.0f).gap);
                EXPECT_GT(least, -0.02f);
            }
            continue;
        }
        ASSERT_GE(expected, 0.0f) << "hit reported where the oracle finds none";
        ++hits;
        const float length = vxLength3(c.motion);
        EXPECT_GE(distance, expected * length - 1e-4f * length);
        if (c.target == Target::Sphere) {
            EXPECT_NEAR(distance, expected * length, 1e-4f * length);
            const Closest k = capsuleGap(c, expected);
            EXPECT_GT(vxDot3(rc.normal, unitBetween(k)), 0.999f);
        }
    }
    EXPECT_GT(hits, 100);
}

// ---- bad moves -----------------------------------------------------------------

// A motion that is not a number finds nothing in any cast or sweep, and
// leaves the cast's records as they were; shapes that touch at the start
// still answer from the static test, which does not use the motion.
TEST(ConvexCastOracle, MotionsThatAreNotNumbersAreRefused) {
    const float nan = std::nanf("");
    const VxVector4 bad[] = {v3(nan, 0, 0), v3(0, 0, nan), v3(INFINITY, 1, 0), v3(1, -INFINITY, 0)};
    const VxCapsule cap{v3(-5, 0, 0), v3(-4, 0, 0), 0.5f};
    VxSphere sphere{};
    sphere.pos = v3(0, 0, 0);
    sphere.r = 1.0f;
    const VxAABB box{v3(-1, -1, -1), v3(1, 1, 1)};
    const VxAABB farBox{v3(-9, -1, -1), v3(-7, 1, 1)};
    const VxTriangle tri{v3(0, -1, -1), v3(0, 1, -1), v3(0, 0, 1)};
    const VxOBB obb{vxIdentity(), v3(1, 1, 1)};
    const VxOBB farObb = [] {
        VxOBB o{vxIdentity(), v3(1, 1, 1)};
        o.coord.m[3][0] = -8.0f;
        return o;
    }();
    VxCollisionGjk gjk;
    const VxCollisionGjk tight(1e-9f, 64, 0.001f, 1e-7f);
    for (const VxVector4& motion : bad) {
        ConvexPair pair;
        pair.shapeA = &cap;
        pair.shapeB = &sphere;
        VxHitResult untouched;
        untouched.param = 7.0f;
        VxHitResult ra = untouched;
        EXPECT_FALSE(tight.castCapsuleSphere(pair, vxScale(motion, -1.0f), &ra, nullptr));
        EXPECT_EQ(ra.param, 7.0f);
        EXPECT_FALSE(sweepCapsuleSphere(cap, sphere, motion, nullptr, nullptr, nullptr));
        EXPECT_FALSE(sweepCapsuleTriangle(cap, tri, motion, nullptr, nullptr, nullptr));
        EXPECT_FALSE(sweepAABBSphere(farBox, sphere, motion, nullptr, nullptr, nullptr));
        EXPECT_FALSE(sweepAABBOBB(farBox, obb, motion, nullptr, nullptr, nullptr));
        VxHitResult rb;
        EXPECT_FALSE(gjk.sweepAABBTriangle(farBox, tri, motion, &rb, nullptr, true));
        EXPECT_EQ(rb.hit, 0);
        EXPECT_FALSE(gjk.castShapes(farObb, tri, motion, nullptr, nullptr, true));
        // Touching at the start: the static answer stands.
        f32 distance = -1.0f;
        EXPECT_TRUE(sweepAABBSphere(box, sphere, motion, &distance, nullptr, nullptr));
        EXPECT_EQ(distance, 0.0f);
    }
}

// A zero motion answers as the contact test at the start: shapes that
// touch hit at distance 0, shapes apart miss.
TEST(ConvexCastOracle, ZeroMotionAnswersAsTheStaticTest) {
    const VxVector4 zero = v3(0, 0, 0);
    VxSphere sphere{};
    sphere.pos = v3(0, 0, 0);
    sphere.r = 1.0f;
    const VxTriangle tri{v3(0.8f, -1, -1), v3(0.8f, 1, -1), v3(0.8f, 0, 1)};
    struct Case {
        float x;  // where the capsule's and the box's near side starts
        bool touches;
    };
    const Case cases[] = {{0.5f, true}, {1.5f, false}};
    VxCollisionGjk gjk;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.x);
        const VxCapsule cap{v3(k.x + 0.5f, 0, 0), v3(k.x + 2.0f, 0, 0), 0.5f};
        const VxAABB box{v3(k.x, -0.5f, -0.5f), v3(k.x + 1.0f, 0.5f, 0.5f)};
        f32 distance = -1.0f;
        EXPECT_EQ(sweepCapsuleSphere(cap, sphere, zero, &distance, nullptr, nullptr), k.touches);
        EXPECT_EQ(sweepCapsuleTriangle(cap, tri, zero, nullptr, nullptr, nullptr), k.touches);
        EXPECT_EQ(sweepAABBSphere(box, sphere, zero, nullptr, nullptr, nullptr), k.touches);
        if (k.touches) {
            EXPECT_EQ(distance, 0.0f);
        }
        VxHitResult rb, rt;
        EXPECT_EQ(gjk.sweepAABBTriangle(box, tri, zero, &rb, &rt, true), k.touches);
        if (k.touches) {
            EXPECT_EQ(rb.param, 0.0f);
            EXPECT_LT(rb.separation, 0.0f);  // the penetration contact
        }
    }
}

}  // namespace convex_oracle_test

}  // namespace convex_cast_oracle_test
