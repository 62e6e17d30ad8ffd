/*
 * Checks the overlap tests in two ways: random shapes are compared with the double-precision
 * reference in ref, and hand-made cases pin down contact, degenerate shapes and the contents of
 * hit records. In the random tests a reference distance and the reach it must not exceed go
 * through within, and expectVerdict compares the outcome with the tested function unless it is too
 * close to call. Oriented boxes are handled by moving the other shape into the box's own space,
 * where the box is axis-aligned. Checks that two argument orders or two routes agree have no such
 * margin and must hold even for touching pairs.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/VxOverlap.h"
#include "engine/math/tests/shape_reference.h"

namespace overlap_test {

// Property tests compare every overlap test with a double-precision
// predicate over random inputs (fixed seeds), skipping pairs within kBand of
// touching, where single-precision rounding may decide either way. Both
// argument orders are checked for every pair that has two functions and for
// every pair of like shapes.
namespace {

constexpr int kSamples = 20000;
constexpr double kBand = 1e-3;

using ref::d3;

// True/false when clear of the band, else no verdict.
enum class Want { No, Yes, Either };
// Overlap means distance <= reach, give or take kBand. With reach 3, a distance of 2.99 is Yes,
// 3.01 is No and 3.0005 is Either. With reach 0, Yes needs a distance below -kBand, so it arises
// only from signed gaps such as obbGap's.
Want within(double distance, double reach) {
    if (distance < reach - kBand) return Want::Yes;
    if (distance > reach + kBand) return Want::No;
    return Want::Either;
}

// Compares nothing for Either. The sample index in the message tells which loop pass failed.
void expectVerdict(Want w, bool got, const char* what, int i) {
    if (w == Want::Either) return;
    EXPECT_EQ(got, w == Want::Yes) << what << " sample " << i;
}

VxSphere sphereAt(const VxVector4& p, float r) { return VxSphere{{p.x, p.y, p.z, r}}; }

// Separating-axis gap of two oriented boxes in double (the largest gap over
// the fifteen axes; positive when apart).
double obbGap(const VxOBB& a, const VxOBB& b) {
    ref::D3 A[3], B[3];
    for (int i = 0; i < 3; ++i) {
        A[i] = ref::D3{a.coord.m[i][0], a.coord.m[i][1], a.coord.m[i][2]};
        B[i] = ref::D3{b.coord.m[i][0], b.coord.m[i][1], b.coord.m[i][2]};
    }
    // Centre of b minus centre of a, both read from row 3 of the box matrix.
    const ref::D3 d = ref::D3{b.coord.m[3][0], b.coord.m[3][1], b.coord.m[3][2]} -
        ref::D3{a.coord.m[3][0], a.coord.m[3][1], a.coord.m[3][2]};
    const double ea[3] = {a.extent.x, a.extent.y, a.extent.z}, eb[3] = {b.extent.x, b.extent.y, b.extent.z};
    double best = -ref::kInf;
    // Measures the gap along one axis: the centre distance projected on it, less the projected
    // half sizes of both boxes. Two cubes of half size 1 with centres 1.5 apart along x give 1.5 -
    // 2 = -0.5.
    auto test = [&](ref::D3 l) {
        const double ll = ref::len(l);
        // The cross product of parallel edges is almost zero and defines no axis. Skipping it
        // avoids scaling rounding noise up to unit length.
        if (ll < 1e-6) return;
        l = l * (1.0 / ll);
        double r = 0;
        for (int i = 0; i < 3; ++i) r += ea[i] * std::fabs(ref::dot(A[i], l)) + eb[i] * std::fabs(ref::dot(B[i], l));
        // Keeps the largest gap, since one axis with a positive gap is enough to separate the
        // boxes.
        best = std::max(best, std::fabs(ref::dot(d, l)) - r);
    };
    for (int i = 0; i < 3; ++i) {
        test(A[i]);
        test(B[i]);
        for (int j = 0; j < 3; ++j) test(ref::cross(A[i], B[j]));
    }
    return best;
}

// The same box in oriented form with unturned axes. A span of 1 to 3 becomes centre 2 and half
// size 1.
VxOBB obbOf(const VxAABB& b) {
    VxOBB o;
    o.coord = vxIdentity();
    o.coord.m[3][0] = (b.minpos.x + b.maxpos.x) / 2;
    o.coord.m[3][1] = (b.minpos.y + b.maxpos.y) / 2;
    o.coord.m[3][2] = (b.minpos.z + b.maxpos.z) / 2;
    o.extent = {(b.maxpos.x - b.minpos.x) / 2, (b.maxpos.y - b.minpos.y) / 2, (b.maxpos.z - b.minpos.z) / 2, 0};
    return o;
}

// Slab verdict of a linear span against a box: the span's distance from it.
Want slabVerdict(const ref::Linear& l, const ref::Box& b) {
    double t0, t1;
    // Yes needs a clear stretch inside the box, so a graze at a corner or edge does not count as
    // one. t0 and t1 are read only after the call has reported an interval.
    if (ref::linearBoxInterval(l, b, &t0, &t1) && t1 - t0 > kBand * ref::len(l.u) + 1e-9) return Want::Yes;
    // Without such a stretch the distance decides: above kBand it is No, otherwise the pair is
    // left open.
    return within(ref::linearBox(l, b), 0.0);
}

// True when some component is under 0.2 percent of the length, so the direction runs almost
// parallel to one of the box's faces. (1, 0.001, 1) qualifies, as 0.001 is below 0.0028. Callers
// leave such samples out of the reference comparison.
bool nearAxisParallel(const ref::D3& u) {
    const double l = ref::len(u);
    return std::fabs(u.x) < 0.002 * l || std::fabs(u.y) < 0.002 * l || std::fabs(u.z) < 0.002 * l;
}

}  // namespace

TEST(VxOverlap, SphereAndCapsuleFamilyMatchReference) {
    // One generator feeds all draws of the test, so adding, removing or reordering a draw changes
    // the samples that follow.
    ref::Rng rng(31);
    for (int i = 0; i < kSamples; ++i) {
        const VxSphere s = sphereAt(rng.point(), rng.uni(0.1f, 4.0f));
        const VxSphere s2 = sphereAt(rng.point(), rng.uni(0.1f, 4.0f));
        const VxCapsule c{rng.point(), rng.point(), rng.uni(0.1f, 3.0f)};
        const VxCapsule c2{rng.point(), rng.point(), rng.uni(0.1f, 3.0f)};
        const VxAABB box = rng.aabb();
        const VxOBB obb = rng.obb();
        const VxLineSegment seg = rng.segment();
        const VxRay ray = rng.ray();
        const VxLine line = rng.line();
        // A capsule is treated as the segment between its end points; its radius is added to the
        // reach.
        const ref::Linear axis = ref::segment(VxLineSegment{c.p0, c.p1});
        const ref::Linear axis2 = ref::segment(VxLineSegment{c2.p0, c2.p1});

        expectVerdict(within(ref::dist(d3(s.pos), d3(s2.pos)), s.r + s2.r), testSphereSphere(s, s2), "sphere/sphere",
                      i);
        // This holds without a band: even where rounding may decide either way, both argument
        // orders must decide alike.
        EXPECT_EQ(testSphereSphere(s, s2), testSphereSphere(s2, s));
        expectVerdict(within(ref::pointBox(d3(s.pos), ref::box(box)), s.r), testAABBSphere(box, s), "aabb/sphere", i);
        // The sphere's centre is moved into the box's space and its radius used as it stands,
        // which needs box axes of unit length.
        const Want so = within(ref::pointBox(ref::toBoxSpace(obb, d3(s.pos)), ref::boxOfExtent(obb)), s.r);
        expectVerdict(so, testSphereOBB(s, obb), "sphere/obb", i);
        expectVerdict(so, testOBBSphere(obb, s), "obb/sphere", i);
        EXPECT_EQ(testSphereOBB(s, obb), testOBBSphere(obb, s));
        expectVerdict(within(ref::pointLinear(axis, d3(s.pos)), c.r + s.r), testCapsuleSphere(c, s), "capsule/sphere",
                      i);
        expectVerdict(within(ref::pointLinear(ref::segment(seg), d3(s.pos)), s.r), testSphereSegment(s, seg),
                      "sphere/seg", i);
        expectVerdict(within(ref::pointLinear(ref::ray(ray), d3(s.pos)), s.r), testSphereRay(s, ray), "sphere/ray", i);
        expectVerdict(within(ref::pointLinear(ref::line(line), d3(s.pos)), s.r), testSphereLine(s, line), "sphere/line",
                      i);

        expectVerdict(within(ref::linearLinear(axis, axis2), c.r + c2.r), testCapsuleCapsule(c, c2), "capsule/capsule",
                      i);
        EXPECT_EQ(testCapsuleCapsule(c, c2), testCapsuleCapsule(c2, c)) << i;
        if (!nearAxisParallel(axis.u)) {
            expectVerdict(within(ref::linearBox(axis, ref::box(box)), c.r), testAABBCapsule(box, c), "aabb/capsule", i);
            // The direction is the difference of two transformed points, so the box's translation
            // cancels out. The range 0 to 1 keeps it a segment.
            const ref::Linear local{ref::toBoxSpace(obb, axis.p),
                                    ref::toBoxSpace(obb, axis.p + axis.u) - ref::toBoxSpace(obb, axis.p), 0, 1};
            // A direction that is oblique in world space can still line up with the turned box, so
            // the filter is applied again.
            if (!nearAxisParallel(local.u)) {
                const Want co = within(ref::linearBox(local, ref::boxOfExtent(obb)), c.r);
                expectVerdict(co, testCapsuleOBB(c, obb), "capsule/obb", i);
                expectVerdict(co, testOBBCapsule(obb, c), "obb/capsule", i);
            }
        }
        // Stands outside both filters, so the two orders are compared for the skipped directions
        // as well.
        EXPECT_EQ(testCapsuleOBB(c, obb), testOBBCapsule(obb, c)) << i;
        expectVerdict(within(ref::linearLinear(axis, ref::segment(seg)), c.r), testCapsuleSegment(c, seg),
                      "capsule/seg", i);
        expectVerdict(within(ref::linearLinear(axis, ref::ray(ray)), c.r), testCapsuleRay(c, ray), "capsule/ray", i);
        expectVerdict(within(ref::linearLinear(axis, ref::line(line)), c.r), testCapsuleLine(c, line), "capsule/line",
                      i);

        const VxVector4 p = rng.point();
        expectVerdict(within(ref::dist(d3(p), d3(s.pos)), s.r), testSphereContainsPoint(s, p), "sphere/point", i);
        expectVerdict(within(ref::pointLinear(axis, d3(p)), c.r), testCapsuleContainsPoint(c, p), "capsule/point", i);
    }
}

// A capsule whose axis has (almost) no length behaves as the sphere at p0 in
// every test.
TEST(VxOverlap, DegenerateCapsulesActAsSpheres) {
    ref::Rng rng(32);
    for (int i = 0; i < kSamples; ++i) {
        const VxVector4 p = rng.point();
        const float r = rng.uni(0.1f, 4.0f);
        // Exactly zero, or a squared length just under 1.1920929e-7.
        const VxVector4 q = i % 2 ? p : VxVector4{p.x + 2e-4f, p.y + 2e-4f, p.z, 0};
        // The offset of 2e-4 in x and y gives a squared length of about 8e-8. Even samples use it,
        // odd ones repeat p exactly.
        const VxCapsule cap{p, q, r};
        const VxSphere sph = sphereAt(p, r);
        const VxSphere other = sphereAt(rng.point(), rng.uni(0.1f, 4.0f));
        const VxCapsule otherCap{rng.point(), rng.point(), rng.uni(0.1f, 3.0f)};
        const VxAABB box = rng.aabb();
        const VxOBB obb = rng.obb();
        const VxLineSegment seg = rng.segment();
        const VxRay ray = rng.ray();
        const VxLine line = rng.line();
        const VxVector4 pt = rng.point();
        // No band is used from here on: the capsule has to give the sphere's verdict in each case,
        // however close. ASSERT ends the test at the first mismatch.
        ASSERT_EQ(testCapsuleSphere(cap, other), testSphereSphere(sph, other)) << i;
        ASSERT_EQ(testCapsuleCapsule(cap, otherCap), testCapsuleSphere(otherCap, sph)) << i;
        ASSERT_EQ(testCapsuleCapsule(otherCap, cap), testCapsuleSphere(otherCap, sph)) << i;
        // Both capsules are degenerate here, so the pair has to fall through to the sphere against
        // sphere verdict.
        ASSERT_EQ(testCapsuleCapsule(cap, VxCapsule{other.pos, other.pos, other.r}), testSphereSphere(sph, other)) << i;
        ASSERT_EQ(testAABBCapsule(box, cap), testAABBSphere(box, sph)) << i;
        ASSERT_EQ(testCapsuleOBB(cap, obb), testSphereOBB(sph, obb)) << i;
        ASSERT_EQ(testOBBCapsule(obb, VxCapsule{p, p, r}), testOBBSphere(obb, sph)) << i;
        ASSERT_EQ(testCapsuleSegment(cap, seg), testSphereSegment(sph, seg)) << i;
        ASSERT_EQ(testCapsuleRay(cap, ray), testSphereRay(sph, ray)) << i;
        ASSERT_EQ(testCapsuleLine(cap, line), testSphereLine(sph, line)) << i;
        ASSERT_EQ(testCapsuleContainsPoint(cap, pt), testSphereContainsPoint(sph, pt)) << i;
    }
}

TEST(VxOverlap, TouchingCounts) {
    // The centres are 3 apart and the radii add up to 1 + 2 = 3. Whole numbers like these are
    // exact in float, so contact can be tested without a band.
    const VxSphere a{{0, 0, 0, 1}}, b{{3, 0, 0, 2}};
    EXPECT_TRUE(testSphereSphere(a, b));
    EXPECT_FALSE(testSphereSphere(a, VxSphere{{3.0001f, 0, 0, 2}}));
    const VxAABB box{{1, -1, -1, 0}, {2, 1, 1, 0}};
    EXPECT_TRUE(testAABBSphere(box, a));
    // The axis lies at y = 2, so its end (0, 2, 0) is 2 from the unit sphere's centre, equal to 1
    // + 1.
    const VxCapsule c{{0, 2, 0, 0}, {4, 2, 0, 0}, 1};
    EXPECT_TRUE(testCapsuleSphere(c, a));
    // The axes lie at y = 2 and y = -1, 3 apart, which is the sum of the radii 1 and 2.
    EXPECT_TRUE(testCapsuleCapsule(c, VxCapsule{{0, -1, 0, 0}, {4, -1, 0, 0}, 2}));
    EXPECT_TRUE(testCapsuleContainsPoint(c, {2, 3, 0, 0}));
    EXPECT_TRUE(testSphereContainsPoint(a, {0, 1, 0, 0}));
    EXPECT_TRUE(testSphereSegment(a, VxLineSegment{{-1, 1, 0, 0}, {1, 1, 0, 0}}));
    // The line passes the sphere at x = 0, behind its given point x = 5, and still counts. The ray
    // from the same point below does not.
    EXPECT_TRUE(testSphereLine(a, VxLine{{5, 1, 0, 0}, {1, 0, 0, 0}}));
    EXPECT_TRUE(testSphereRay(a, VxRay{{-5, 1, 0, 0}, {1, 0, 0, 0}}));
    EXPECT_FALSE(testSphereRay(a, VxRay{{5, 1, 0, 0}, {1, 0, 0, 0}}));
    // Boxes sharing a face.
    const VxOBB u = obbOf(VxAABB{{0, 0, 0, 0}, {1, 1, 1, 0}});
    EXPECT_TRUE(testOBBOBB(u, obbOf(VxAABB{{1, 0, 0, 0}, {2, 1, 1, 0}})));
    // The plane equation is n . p + dist = 0, so dist = -1 with normal +y is y = 1, the top face.
    // With -1.001 the plane clears the box.
    EXPECT_TRUE(testAABBPlane(VxAABB{{0, 0, 0, 0}, {1, 1, 1, 0}}, VxPlane{{0, 1, 0, -1}}));
    EXPECT_TRUE(testOBBPlane(u, VxPlane{{0, 1, 0, -1}}));
    EXPECT_FALSE(testOBBPlane(u, VxPlane{{0, 1, 0, -1.001f}}));
}

TEST(VxOverlap, BoxFamilyMatchesReference) {
    ref::Rng rng(33);
    int overlaps = 0;
    for (int i = 0; i < kSamples; ++i) {
        const VxOBB a = rng.obb(), b = rng.obb();
        const VxAABB box = rng.aabb();
        // The gap is signed, so Yes here means the boxes overlap by more than kBand on the axis of
        // least overlap.
        const double gap = obbGap(a, b);
        const Want w = within(gap, 0.0);
        expectVerdict(w, testOBBOBB(a, b), "obb/obb", i);
        EXPECT_EQ(testOBBOBB(a, b), testOBBOBB(b, a)) << i;
        overlaps += testOBBOBB(a, b);
        const Want wa = within(obbGap(obbOf(box), b), 0.0);
        expectVerdict(wa, testAABBOBB(box, b), "aabb/obb", i);
        EXPECT_EQ(testAABBOBB(box, b), testOBBAABB(b, box)) << i;

        // The filling form gives the same verdict and consistent records.
        VxHitResult ra, rb;
        // The fourth argument asks to stop at the first separating axis and the fifth to fill the
        // records. With false and true the records are complete for separate boxes too.
        const bool filled = intersectOBBOBB(a, b, &ra, &rb, false, true);
        ASSERT_EQ(filled, testOBBOBB(a, b));
        ASSERT_EQ(ra.hit, filled ? 1 : 0);
        ASSERT_EQ(rb.hit, ra.hit);
        ASSERT_NEAR(ref::len(d3(ra.normal)), 1.0, 1e-5);
        // Both records describe one contact: hit flag and separation are the same and the normal
        // is reversed.
        ASSERT_FLOAT_EQ(rb.normal.y, -ra.normal.y);
        ASSERT_EQ(ra.separation, rb.separation);
        // A separation of exactly 0 is a hit, in line with contact counting elsewhere.
        ASSERT_EQ(filled, ra.separation <= 0.0f);
        // The normal points from A toward B.
        const ref::D3 dc{b.coord.m[3][0] - a.coord.m[3][0], b.coord.m[3][1] - a.coord.m[3][1],
                         b.coord.m[3][2] - a.coord.m[3][2]};
        ASSERT_GE(ref::dot(dc, d3(ra.normal)), -1e-5);

        // Line-like shapes against both box kinds.
        const VxLineSegment s = rng.segment();
        const VxRay r = rng.ray();
        const VxLine l = rng.line();
        const ref::Box rb0 = ref::box(box);
        if (!nearAxisParallel(ref::segment(s).u)) {
            expectVerdict(slabVerdict(ref::segment(s), rb0), testAABBSegment(box, s), "aabb/seg", i);
        }
        if (!nearAxisParallel(d3(r.dir)))
            expectVerdict(slabVerdict(ref::ray(r), rb0), testAABBRay(box, r), "aabb/ray", i);
        if (!nearAxisParallel(d3(l.dir))) {
            expectVerdict(slabVerdict(ref::line(l), rb0), testAABBLine(box, l), "aabb/line", i);
        }
        const ref::Box ext = ref::boxOfExtent(a);
        // Takes a span into the space of box a and keeps its parameter range, so a ray stays open
        // at one end and a line at both.
        auto local = [&](const ref::Linear& x) {
            const ref::D3 o = ref::toBoxSpace(a, x.p);
            return ref::Linear{o, ref::toBoxSpace(a, x.p + x.u) - o, x.lo, x.hi};
        };
        const ref::Linear ls = local(ref::segment(s)), lr = local(ref::ray(r)), ll = local(ref::line(l));
        if (!nearAxisParallel(ls.u)) expectVerdict(slabVerdict(ls, ext), testOBBSegment(a, s), "obb/seg", i);
        if (!nearAxisParallel(lr.u)) expectVerdict(slabVerdict(lr, ext), testOBBRay(a, r), "obb/ray", i);
        if (!nearAxisParallel(ll.u)) expectVerdict(slabVerdict(ll, ext), testOBBLine(a, l), "obb/line", i);

        // Planes.
        const VxVector4 n = rng.unit();
        const VxPlane plane{{n.x, n.y, n.z, rng.uni(-8, 8)}};
        // c is the box's centre and h its half size, both worked out in double.
        const ref::D3 c = (d3(box.minpos) + d3(box.maxpos)) * 0.5, h = d3(box.maxpos) - c;
        // How far the box extends from its centre along the normal. It meets the plane when the
        // centre's distance is no larger than this.
        const double reach = std::fabs(n.x) * h.x + std::fabs(n.y) * h.y + std::fabs(n.z) * h.z;
        expectVerdict(within(std::fabs(ref::dot(d3(n), c) + plane.dist), reach), testAABBPlane(box, plane),
                      "aabb/plane", i);
        const ref::D3 ac{a.coord.m[3][0], a.coord.m[3][1], a.coord.m[3][2]};
        double oreach = 0;
        for (int k = 0; k < 3; ++k) {
            const double e = k == 0 ? a.extent.x : (k == 1 ? a.extent.y : a.extent.z);
            // The same reach for a turned box, with the normal projected on the box's own axes
            // instead of on x, y and z.
            oreach += e * std::fabs(ref::dot(d3(n), ref::D3{a.coord.m[k][0], a.coord.m[k][1], a.coord.m[k][2]}));
        }
        expectVerdict(within(std::fabs(ref::dot(d3(n), ac) + plane.dist), oreach), testOBBPlane(a, plane), "obb/plane",
                      i);

        // Containment.
        const VxVector4 p = rng.point(6.0f);
        expectVerdict(within(ref::pointBox(ref::toBoxSpace(a, d3(p)), ext), 0.0), testOBBContainsPoint(a, p),
                      "obb/point", i);
    }
    // Guards the test itself: if nearly all random pairs were apart, the overlap branch would
    // hardly be exercised.
    EXPECT_GT(overlaps, 1000);
}

TEST(VxOverlap, SeparatingAxisRecords) {
    const VxOBB a = obbOf(VxAABB{{-1, -1, -1, 0}, {1, 1, 1, 0}});
    // B starts at x = 0.5 and A ends at x = 1, so they overlap by 0.5 along x, less than the full
    // 2 along y and z. That makes x the reported axis.
    const VxOBB b = obbOf(VxAABB{{0.5f, -1, -1, 0}, {2.5f, 1, 1, 0}});
    VxHitResult ra, rb;
    EXPECT_TRUE(intersectOBBOBB(a, b, &ra, &rb, false, true));
    EXPECT_FLOAT_EQ(ra.separation, -0.5f);
    EXPECT_EQ(ra.normal.x, 1.0f);
    EXPECT_EQ(rb.normal.x, -1.0f);
    EXPECT_FLOAT_EQ(rb.point.x, 0.5f);  // B's deepest point into A
    EXPECT_FLOAT_EQ(ra.point.x, 1.0f);  // on A's face
    EXPECT_EQ(ra.hit, 1);
    EXPECT_EQ(ra.param, 0.0f);
    // Apart along X: not a hit, positive separation.
    const VxOBB far = obbOf(VxAABB{{3, -1, -1, 0}, {5, 1, 1, 0}});
    EXPECT_FALSE(intersectOBBOBB(a, far, &ra, &rb, false, true));
    // The centres are 4 apart and the half sizes add up to 2, leaving 2. The record points lie on
    // the facing sides, x = 1 and x = 3.
    EXPECT_FLOAT_EQ(ra.separation, 2.0f);
    EXPECT_FLOAT_EQ(rb.point.x - ra.point.x, 2.0f);
    EXPECT_EQ(ra.hit, 0);
    // Stopping at the first separating axis leaves the records but their flags alone.
    ra.hit = 1;
    // An arbitrary marker value that the early exit must leave in place, while the hit flag is
    // still cleared.
    ra.separation = 42.0f;
    EXPECT_FALSE(intersectOBBOBB(a, far, &ra, &rb, true, false));
    EXPECT_EQ(ra.hit, 0);
    EXPECT_EQ(ra.separation, 42.0f);
    // Edge against edge: B turned 45 degrees about Z and X, lying across A's top edge.
    VxOBB e = a;
    // Together the three rows set below form unit, mutually perpendicular axes, as a pure rotation
    // needs.
    const float h = std::sqrt(0.5f);
    e.coord.m[0][0] = h;
    e.coord.m[0][1] = h;
    e.coord.m[0][2] = 0;
    e.coord.m[1][0] = -0.5f;
    e.coord.m[1][1] = 0.5f;
    e.coord.m[1][2] = h;
    e.coord.m[2][0] = 0.5f;
    e.coord.m[2][1] = -0.5f;
    e.coord.m[2][2] = h;
    e.coord.m[3][0] = 2.4f;
    e.coord.m[3][1] = 2.4f;
    e.coord.m[3][2] = 0.0f;
    const bool hit = intersectOBBOBB(a, e, &ra, &rb, false, true);
    // The expected verdict comes from the reference. Along B's first axis the gap is 3.39 - 1.41 -
    // 1 = 0.98, so the boxes are apart and the records must still hold finite points and a unit
    // normal.
    EXPECT_EQ(hit, obbGap(a, e) <= 0);
    EXPECT_NEAR(ref::len(d3(ra.normal)), 1.0, 1e-6);
    EXPECT_TRUE(std::isfinite(ra.point.x) && std::isfinite(rb.point.z));
}

TEST(VxOverlap, OrientedBoxCases) {
    // A singular matrix is the axis-aligned box of its half sizes around the origin.
    VxOBB flat{};
    flat.extent = {1, 2, 3, 0};
    EXPECT_TRUE(testOBBContainsPoint(flat, {0.5f, -1.5f, 2.5f, 0}));
    EXPECT_FALSE(testOBBContainsPoint(flat, {1.5f, 0, 0, 0}));
    // The box ends at x = 1 and the sphere reaches down to 2 - 1 = 1, so they touch; a centre at
    // 2.1 leaves a gap of 0.1.
    EXPECT_TRUE(testSphereOBB(VxSphere{{2, 0, 0, 1.0f}}, flat));
    EXPECT_FALSE(testSphereOBB(VxSphere{{2.1f, 0, 0, 1.0f}}, flat));
    EXPECT_TRUE(testOBBSegment(flat, VxLineSegment{{-5, 0, 0, 0}, {5, 0, 0, 0}}));
    // A point exactly on a face is contained.
    VxOBB o = obbOf(VxAABB{{1, 1, 1, 0}, {3, 5, 7, 0}});
    EXPECT_TRUE(testOBBContainsPoint(o, {3, 2, 2, 0}));
    // A corner lies on three faces at once and is contained as well.
    EXPECT_TRUE(testOBBContainsPoint(o, {1, 1, 1, 0}));
    EXPECT_FALSE(testOBBContainsPoint(o, {3.001f, 2, 2, 0}));
    // A scaled box scales the sphere's radius with it.
    VxOBB big = obbOf(VxAABB{{-1, -1, -1, 0}, {1, 1, 1, 0}});
    for (int k = 0; k < 3; ++k) big.coord.m[k][k] = 2.0f;  // spans [-2, 2]
    // The box ends at x = 2, a distance of 0.9 from the centre. In box space that is 0.45, which
    // has to be compared with a radius of 0.5, not 1.
    EXPECT_TRUE(testSphereOBB(VxSphere{{2.9f, 0, 0, 1.0f}}, big));
    EXPECT_FALSE(testSphereOBB(VxSphere{{3.1f, 0, 0, 1.0f}}, big));
    EXPECT_TRUE(testOBBRay(big, VxRay{{-5, 1.9f, 0, 0}, {1, 0, 0, 0}}));
    EXPECT_FALSE(testOBBRay(big, VxRay{{-5, 2.1f, 0, 0}, {1, 0, 0, 0}}));
    EXPECT_TRUE(testOBBLine(big, VxLine{{5, 0, 0, 0}, {1, 0, 0, 0}}));
    // The capsule's axis runs 0.5 away from the face x = 2, so a radius of 0.6 reaches it and 0.4
    // does not.
    EXPECT_TRUE(testOBBCapsule(big, VxCapsule{{2.5f, -5, 0, 0}, {2.5f, 5, 0, 0}, 0.6f}));
    EXPECT_FALSE(testOBBCapsule(big, VxCapsule{{2.5f, -5, 0, 0}, {2.5f, 5, 0, 0}, 0.4f}));
}

TEST(VxOverlap, ThinShapesMatchReference) {
    ref::Rng rng(34);
    // A generous threshold so that random pairs fall on both sides.
    const float x = 1.0f;
    for (int i = 0; i < kSamples; ++i) {
        const VxLineSegment a = rng.segment(), b = rng.segment();
        const VxRay ra = rng.ray(), rb = rng.ray();
        const VxLine la = rng.line(), lb = rng.line();
        // The threshold of the thin-shape tests is a squared distance, so the reference distance
        // is squared first. A distance of 0.9 gives 0.81, below 1.
        auto verdict = [&](double d) { return within(d * d, x); };
        expectVerdict(verdict(ref::linearLinear(ref::segment(a), ref::segment(b))), testSegmentSegment(a, b, x),
                      "seg/seg", i);
        EXPECT_EQ(testSegmentSegment(a, b, x), testSegmentSegment(b, a, x)) << i;
        const Want sl = verdict(ref::linearLinear(ref::segment(a), ref::line(la)));
        expectVerdict(sl, testSegmentLine(a, la, x), "seg/line", i);
        // The same pair through the function with the roles swapped; both must agree even inside
        // the band.
        EXPECT_EQ(testSegmentLine(a, la, x), testLineSegment(la, a, x));
        expectVerdict(verdict(ref::linearLinear(ref::ray(ra), ref::segment(a))), testRaySegment(ra, a, x), "ray/seg",
                      i);
        // testSegmentRay takes no threshold; it has to behave like testRaySegment called with
        // kVxEpsilon.
        EXPECT_EQ(testSegmentRay(a, ra), testRaySegment(ra, a, kVxEpsilon));
        const Want lr = verdict(ref::linearLinear(ref::ray(ra), ref::line(la)));
        expectVerdict(lr, testLineRay(la, ra, x), "line/ray", i);
        EXPECT_EQ(testLineRay(la, ra, x), testRayLine(ra, la, x));
        expectVerdict(verdict(ref::linearLinear(ref::line(la), ref::line(lb))), testLineLine(la, lb, x), "line/line",
                      i);
        EXPECT_EQ(testLineLine(la, lb, x), testLineLine(lb, la, x)) << i;
        expectVerdict(verdict(ref::linearLinear(ref::ray(ra), ref::ray(rb))), testRayRay(ra, rb, x), "ray/ray", i);
        EXPECT_EQ(testRayRay(ra, rb, x), testRayRay(rb, ra, x)) << i;

        const VxVector4 p = rng.point();
        expectVerdict(verdict(ref::pointLinear(ref::segment(a), d3(p))), testSegmentContainsPoint(a, p, x), "seg/point",
                      i);
        expectVerdict(verdict(ref::pointLinear(ref::ray(ra), d3(p))), testRayContainsPoint(ra, p, x), "ray/point", i);
        expectVerdict(verdict(ref::pointLinear(ref::line(la), d3(p))), testLineContainsPoint(la, p, x), "line/point",
                      i);
    }
}

TEST(VxOverlap, ThinShapeCases) {
    const float x = kVxEpsilon;
    const VxLineSegment a{{0, 0, 0, 0}, {4, 0, 0, 0}};
    EXPECT_TRUE(testSegmentSegment(a, VxLineSegment{{2, -1, 0, 0}, {2, 1, 0, 0}}, x));  // crossing
    // The gap of 0.001 squares to 1e-6, which is still above kVxEpsilon, so parallel neighbours
    // are told apart.
    EXPECT_FALSE(
        testSegmentSegment(a, VxLineSegment{{0, 0.001f, 0, 0}, {4, 0.001f, 0, 0}}, x));  // parallel, 0.001 apart
    EXPECT_TRUE(testSegmentSegment(a, VxLineSegment{{4, 0, 0, 0}, {6, 2, 0, 0}}, x));  // sharing an end
    EXPECT_TRUE(testSegmentRay(a, VxRay{{2, -3, 0, 0}, {0, 1, 0, 0}}));
    // The ray starts below the segment and points further down; its supporting line would cross,
    // the ray does not.
    EXPECT_FALSE(testSegmentRay(a, VxRay{{2, -3, 0, 0}, {0, -1, 0, 0}}));
    EXPECT_TRUE(testLineLine(VxLine{{0, 0, 0, 0}, {1, 0, 0, 0}}, VxLine{{5, 5, 0, 0}, {0, 1, 0, 0}}, x));
    EXPECT_TRUE(testRayRay(VxRay{{0, 0, 0, 0}, {1, 0, 0, 0}}, VxRay{{5, 5, 0, 0}, {0, -1, 0, 0}}, x));
    // Turned upward, the second ray comes no nearer than its start, 5 above the first ray.
    EXPECT_FALSE(testRayRay(VxRay{{0, 0, 0, 0}, {1, 0, 0, 0}}, VxRay{{5, 5, 0, 0}, {0, 1, 0, 0}}, x));
    EXPECT_TRUE(testSegmentContainsPoint(a, {3, 0, 0, 0}, x));
    // The point lies behind the ray's start, so the nearest point is the start itself, 1 away. The
    // line below extends both ways and contains it.
    EXPECT_FALSE(testRayContainsPoint(VxRay{{0, 0, 0, 0}, {1, 0, 0, 0}}, {-1, 0, 0, 0}, x));
    EXPECT_TRUE(testLineContainsPoint(VxLine{{0, 0, 0, 0}, {1, 0, 0, 0}}, {-1, 0, 0, 0}, x));
    // Zero-length and zero-direction inputs give a plain verdict.
    const VxLineSegment z{{3, 0, 0, 0}, {3, 0, 0, 0}};
    // A segment with equal ends acts as the point (3, 0, 0), which lies on a.
    EXPECT_TRUE(testSegmentSegment(a, z, x));
    EXPECT_TRUE(testSegmentSegment(z, a, x));
    EXPECT_FALSE(testSegmentSegment(a, VxLineSegment{{3, 1, 0, 0}, {3, 1, 0, 0}}, x));
    // Without a direction the first ray is just its start, 1 away from the second ray.
    EXPECT_FALSE(testRayRay(VxRay{{0, 1, 0, 0}, {0, 0, 0, 0}}, VxRay{{0, 0, 0, 0}, {1, 0, 0, 0}}, x));
}

TEST(VxOverlap, PlaneCases) {
    // The plane y = 0 with its normal up, so the signed distance of a point is simply its y.
    const VxPlane ground{{0, 1, 0, 0}};
    // Capsule: in front beyond its radius misses; the mirror image behind overlaps.
    EXPECT_FALSE(testCapsulePlane(VxCapsule{{0, 2, 0, 0}, {3, 2.5f, 0, 0}, 1}, ground));
    // Capsules are tested against the half space behind the plane: the lowest signed distance has
    // to be at most the radius, and -2.5 is far below 1.
    EXPECT_TRUE(testCapsulePlane(VxCapsule{{0, -2, 0, 0}, {3, -2.5f, 0, 0}, 1}, ground));
    EXPECT_TRUE(testCapsulePlane(VxCapsule{{0, 1, 0, 0}, {3, 5, 0, 0}, 1}, ground));  // touching
    EXPECT_TRUE(testCapsulePlane(VxCapsule{{0, 2, 0, 0}, {0, -2, 0, 0}, 0.1f}, ground));  // crossing
    // The lower end is at y = 2, beyond the radius of 1. The next capsule ends at 1.5 with a
    // radius of 1.5 and so touches.
    EXPECT_FALSE(testCapsulePlane(VxCapsule{{0, 5, 0, 0}, {0, 2, 0, 0}, 1}, ground));  // pointing at it, short
    EXPECT_TRUE(testCapsulePlane(VxCapsule{{0, 5, 0, 0}, {0, 1.5f, 0, 0}, 1.5f}, ground));
    EXPECT_FALSE(testCapsulePlane(VxCapsule{{0, 5, 0, 0}, {4, 5, 0, 0}, 1}, ground));  // parallel
    // A degenerate capsule uses the absolute distance: behind the plane it misses.
    EXPECT_FALSE(testCapsulePlane(VxCapsule{{0, -2, 0, 0}, {0, -2, 0, 0}, 1}, ground));
    // With no axis the rule is |distance| <= radius: |-1| equals 1 and touches, while -2 above
    // misses.
    EXPECT_TRUE(testCapsulePlane(VxCapsule{{0, -1, 0, 0}, {0, -1, 0, 0}, 1}, ground));
    // Segment lying in the plane does not overlap it; a line lying in it does.
    EXPECT_FALSE(testSegmentPlane(VxLineSegment{{0, 0, 0, 0}, {5, 0, 0, 0}}, ground));
    EXPECT_TRUE(testLinePlane(VxLine{{0, 0, 0, 0}, {1, 0, 0, 0}}, ground));
    // Parallel to the plane but 1 above it, so they do not meet, unlike the line that lies in it.
    EXPECT_FALSE(testLinePlane(VxLine{{0, 1, 0, 0}, {1, 0, 0, 0}}, ground));
    EXPECT_TRUE(testLinePlane(VxLine{{0, 1, 0, 0}, {0.6f, 0.8f, 0, 0}}, ground));
    EXPECT_TRUE(testSegmentPlane(VxLineSegment{{0, 1, 0, 0}, {0, -1, 0, 0}}, ground));
    EXPECT_TRUE(testSegmentPlane(VxLineSegment{{0, 1, 0, 0}, {0, 0, 0, 0}}, ground));  // ends on it
    // The line through these points would reach the plane, but the segment stops at y = 1.
    EXPECT_FALSE(testSegmentPlane(VxLineSegment{{0, 2, 0, 0}, {0, 1, 0, 0}}, ground));
    EXPECT_FALSE(testSegmentPlane(VxLineSegment{{0, 0, 0, 0}, {0, 0, 0, 0}}, ground));  // no direction
    // Ray pointing away misses; toward it hits.
    EXPECT_FALSE(testRayPlane(VxRay{{0, 1, 0, 0}, {0, 1, 0, 0}}, ground));
    EXPECT_TRUE(testRayPlane(VxRay{{0, 1, 0, 0}, {0, -1, 0, 0}}, ground));
    // The sign of the fourth component sets the direction along y: negative goes down from y = 1
    // to the plane, positive goes up and away.
    EXPECT_TRUE(testRayYPlane(VxRayY{{0, 1, 0, -2}}, ground));
    EXPECT_FALSE(testRayYPlane(VxRayY{{0, 1, 0, 2}}, ground));
    EXPECT_TRUE(testRayYPlane(VxRayY{{0, -1, 0, 2}}, ground));
    EXPECT_FALSE(testRayYPlane(VxRayY{{0, 1, 0, -2}}, VxPlane{{1, 0, 0, 0}}));  // vertical plane: parallel

    // Random capsules against random planes: the half-space rule.
    ref::Rng rng(35);
    for (int i = 0; i < kSamples; ++i) {
        const VxVector4 n = rng.unit();
        const VxPlane pl{{n.x, n.y, n.z, rng.uni(-5, 5)}};
        const VxCapsule c{rng.point(), rng.point(), rng.uni(0.1f, 3.0f)};
        // Signed distances of the capsule's ends. The distance changes linearly along the axis, so
        // the smaller one is the lowest of the whole axis.
        const double s0 = ref::dot(d3(n), d3(c.p0)) + pl.dist, s1 = ref::dot(d3(n), d3(c.p1)) + pl.dist;
        expectVerdict(within(std::min(s0, s1), c.r), testCapsulePlane(c, pl), "capsule/plane", i);
        const VxLineSegment s{c.p0, c.p1};
        // An end within the band could round to either side, so those segments are skipped; for
        // the rest, overlap means the ends lie on opposite sides.
        if (std::fabs(s0) > kBand && std::fabs(s1) > kBand) {
            EXPECT_EQ(testSegmentPlane(s, pl), (s0 < 0) != (s1 < 0)) << i;
        }
    }
}

}  // namespace overlap_test
