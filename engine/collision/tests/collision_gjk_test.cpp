/*
 * Tests the GJK solver from the inside out: reducing a simplex to the feature nearest the origin,
 * refusing duplicate support points, turning a simplex back into closest points, and then whole
 * casts between shapes. The casts receive a ConvexPair of untyped shape pointers and a ray that is
 * the first shape's motion negated, so a ray of (-10, 0, 0) moves the capsule by +10 in x. A hit
 * yields param, the fraction of that ray covered before the shapes come within a margin of 0.08.
 * Expected fractions are therefore (gap - 0.08) / length throughout.
 */
#include <gtest/gtest.h>

#include "engine/collision/tests/ConvexTestSupport.h"

#include <cmath>
#include <memory>

#include "engine/collision/VxCollisionGjk.h"
#include "engine/collision/VxGeometry.h"

namespace collision_gjk_test {

namespace {

using convex_test::v3;

// The default tolerance suits the simplex arithmetic, which is nearly exact; the normals of
// iterated casts are compared with a looser 0.02.
void expectVec(const VxVector4& a, const VxVector4& b, float tol = 1e-4f) { convex_test::expectVec(a, b, tol); }

bool finite(const VxHitResult& r) {
    return std::isfinite(r.normal.x) && std::isfinite(r.normal.y) && std::isfinite(r.normal.z) &&
        std::isfinite(r.param);
}

// Tight settings so that the fraction is an answer, not an estimate.
VxCollisionGjk tightGjk() { return VxCollisionGjk(0.00001f, 64, 0.001f, 0.00001f); }

// --- four-vertex step --------------------------------------------------------

VxCollisionGjk::Simplex tetra(const VxVector4& w0, const VxVector4& w1, const VxVector4& w2, const VxVector4& w3) {
    VxCollisionGjk::Simplex s;
    const VxVector4 w[4] = {w0, w1, w2, w3};
    // The tags in a and b are not points whose difference is w. They exist so that a test can see
    // whether a and b were moved along with w when slots are dropped or swapped.
    for (u32 i = 0; i < 4; ++i) {
        s.w[i] = w[i];
        s.a[i] = v3(static_cast<float>(i), 0, 0);  // tags that follow their slot
        s.b[i] = v3(0, static_cast<float>(i), 0);
    }
    s.count = 4;
    return s;
}

TEST(VxCollisionGjkTetrahedron, OriginInsideLeavesSimplexUnchanged) {
    // The four vertices sum to zero, so the origin is the centroid. False here means that the
    // origin is enclosed and there is nothing to reduce.
    auto s = tetra(v3(1, 1, 1), v3(1, -1, -1), v3(-1, 1, -1), v3(-1, -1, 1));
    VxVector4 closest = v3(9, 9, 9);
    EXPECT_FALSE(gjkReduceTetrahedron(s, &closest, s.w[0], s.w[1], s.w[2], s.w[3]));
    EXPECT_EQ(s.count, 4u);
    expectVec(s.w[1], v3(1, -1, -1));
    // The out value keeps what the caller put in when the result is false, so it must not be read
    // as a closest point then.
    expectVec(closest, v3(9, 9, 9));
}

TEST(VxCollisionGjkTetrahedron, ReducesToNearestFeatureInTableOrder) {
    struct Case {
        const char* name;
        VxVector4 w[4];
        VxVector4 closest;
        u32 count;
        u32 slots[3];  // old slot index now in slot 0, 1, 2
    };
    // In the vertex case (1, 1, 1) has squared distance 3 against 6 for the other three. In the
    // last case the origin is the centroid of face 0, so the closest point is zero and the call
    // still returns true: lying on the boundary does not count as inside.
    const Case cases[] = {
        // Three faces give w0 at the same distance: face 0 wins the tie.
        {"vertex", {v3(1, 1, 1), v3(2, 1, 1), v3(1, 2, 1), v3(1, 1, 2)}, v3(1, 1, 1), 1, {0}},
        // Nearest the edge w1-w2 of face 0: kept as (w2, w1).
        {"edge bc", {v3(0, 3, 1), v3(-1, 1, 1), v3(1, 1, 1), v3(0, 2, 3)}, v3(0, 1, 1), 2, {2, 1}},
        // Origin exactly on face 0's plane, inside it: that face sees it.
        {"on face", {v3(-1, -1, 0), v3(2, -1, 0), v3(-1, 2, 0), v3(0, 0, 1)}, v3(0, 0, 0), 3, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = tetra(c.w[0], c.w[1], c.w[2], c.w[3]);
        VxVector4 closest{};
        ASSERT_TRUE(gjkReduceTetrahedron(s, &closest, c.w[0], c.w[1], c.w[2], c.w[3]));
        expectVec(closest, c.closest);
        ASSERT_EQ(s.count, c.count);
        for (u32 i = 0; i < c.count; ++i) {
            expectVec(s.w[i], c.w[c.slots[i]]);
            // For the edge case slot 0 must carry tag 2 and slot 1 tag 1. If a or b kept the old
            // order, the closest points worked out from the simplex would belong to the wrong
            // vertices.
            EXPECT_EQ(s.a[i].x, static_cast<float>(c.slots[i]));
            EXPECT_EQ(s.b[i].y, static_cast<float>(c.slots[i]));
        }
    }
}

TEST(VxCollisionGjkTetrahedron, FlatTetrahedronGivesNoNaN) {
    // All four vertices coincide: no face has a usable point.
    auto s = tetra(v3(1, 1, 1), v3(1, 1, 1), v3(1, 1, 1), v3(1, 1, 1));
    VxVector4 closest{};
    // Either verdict is accepted for a tetrahedron without volume. The point is checked only on
    // true, because on false it stays as the caller set it.
    if (gjkReduceTetrahedron(s, &closest, s.w[0], s.w[1], s.w[2], s.w[3])) {
        EXPECT_TRUE(std::isfinite(closest.x) && std::isfinite(closest.y) && std::isfinite(closest.z));
    }
}

TEST(VxCollisionGjkSimplex, DuplicatesAreRefusedByPointSegmentAndPlane) {
    struct Case {
        const char* name;
        u32 count;
        VxVector4 w;
        bool added;
    };
    // The limits differ by simplex size: 0.01 off the segment's line is refused, yet 0.01 off the
    // triangle's plane is accepted. For a single point the limit lies between 0.0005 and 0.002.
    const Case cases[] = {
        {"near the point", 1, v3(1.0005f, 0, 0), false},
        {"off the point", 1, v3(1.002f, 0, 0), true},
        {"on the segment line", 2, v3(1.5f, 0.01f, 0), false},
        {"off the segment", 2, v3(1.5f, 0.1f, 0), true},
        // In the triangle's plane, even well outside the triangle.
        {"in the plane", 3, v3(9, 9, 0.0005f), false},
        {"off the plane", 3, v3(0.2f, 0.2f, 0.01f), true},
    };
    // The first count entries seed the simplex: a point, a segment along x, or a triangle in z =
    // 0. They are far enough apart for each to be accepted in turn.
    const VxVector4 verts[3] = {v3(1, 0, 0), v3(2, 0, 0), v3(1, 1, 0)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VxCollisionGjk::Simplex s;
        for (u32 i = 0; i < c.count; ++i)
            ASSERT_TRUE(VxCollisionGjk::addSupportPoint(s, verts[i], verts[i], v3(0, 0, 0)));
        // Seeding leaves the flag set, so it is cleared here to show that the next call sets it by
        // itself.
        s.dirty = 0;
        EXPECT_EQ(VxCollisionGjk::addSupportPoint(s, c.w, c.w, v3(0, 0, 0)), c.added);
        EXPECT_EQ(s.count, c.count + (c.added ? 1u : 0u));
        EXPECT_EQ(s.lastSupport.x, c.w.x);  // recorded either way
        // A refused point marks the simplex dirty as well, although its count has not changed.
        EXPECT_EQ(s.dirty, 1);
    }
    VxCollisionGjk::Simplex empty;
    VxVector4 v = v3(5, 5, 5);
    // With no vertices there is no closest point: the call fails and valid is 0.
    EXPECT_FALSE(VxCollisionGjk::solveSimplex(empty, &v, 0));
    EXPECT_EQ(empty.valid, 0);
    // A solved simplex answers again without work until a vertex is added:
    // false (nothing new), with the point it holds.
    VxCollisionGjk::Simplex seg;
    VxCollisionGjk::addSupportPoint(seg, v3(-1, 1, 0), v3(0, 0, 0), v3(0, 0, 0));
    VxCollisionGjk::addSupportPoint(seg, v3(1, 1, 0), v3(0, 0, 0), v3(0, 0, 0));
    // The segment runs from (-1, 1, 0) to (1, 1, 0), so its point nearest the origin is the
    // middle, (0, 1, 0).
    ASSERT_TRUE(VxCollisionGjk::solveSimplex(seg, &v, 0));
    expectVec(v, v3(0, 1, 0));
    // A value that no computation on this segment would give. Getting it back shows that the
    // second call returns the stored point and solves nothing.
    seg.closest = v3(7, 7, 7);
    EXPECT_FALSE(VxCollisionGjk::solveSimplex(seg, &v, 1));
    expectVec(v, v3(7, 7, 7));
}

// --- closest points ----------------------------------------------------------

TEST(VxCollisionGjkClosestPoints, BySimplexSize) {
    const VxVector4 zero = v3(0, 0, 0);
    VxCollisionGjk::Simplex s;
    VxVector4 pA = v3(7, 7, 7), pB = v3(8, 8, 8), sep{}, neg{};

    // Empty simplex: the caller's points stay.
    gjkClosestPoints(s, &pA, &pB, &sep, &neg, zero, zero);
    expectVec(pA, v3(7, 7, 7));
    // sep is pB - pA, here 8 - 7 on each axis, and neg is its negation. Neither is normalised, so
    // a caller that needs a direction has to scale it.
    expectVec(sep, v3(1, 1, 1));
    expectVec(neg, v3(-1, -1, -1));

    // One vertex, shifted by the offsets.
    s.count = 1;
    s.a[0] = v3(1, 0, 0);
    s.b[0] = v3(3, 0, 0);
    // Each offset is added to its own shape's point: (1, 0, 0) + (0, 1, 0) for A and (3, 0, 0) +
    // (0, 0, 1) for B.
    gjkClosestPoints(s, &pA, &pB, &sep, &neg, v3(0, 1, 0), v3(0, 0, 1));
    expectVec(pA, v3(1, 1, 0));
    expectVec(pB, v3(3, 0, 1));

    // Two vertices, both segments collapsed: first A point, second B point.
    s.count = 2;
    s.a[1] = s.a[0];
    s.b[0] = v3(3, 0, 0);
    s.b[1] = v3(3, 0, 0.0001f);
    gjkClosestPoints(s, &pA, &pB, &sep, &neg, zero, zero);
    expectVec(pA, v3(1, 0, 0));
    // B's two points are 0.0001 apart, which still counts as collapsed. The tolerance has to be
    // this small to tell the second point from the first.
    expectVec(pB, v3(3, 0, 0.0001f), 1e-6f);

    // A collapsed, B a segment: nearest point of B's segment to A's point.
    s.b[0] = v3(3, -1, 0);
    s.b[1] = v3(3, 1, 0);
    gjkClosestPoints(s, &pA, &pB, &sep, &neg, zero, zero);
    expectVec(pB, v3(3, 0, 0));

    // Two crossing-over segments a unit apart.
    s.a[0] = v3(-1, 0, 0);
    s.a[1] = v3(1, 0, 0);
    s.b[0] = v3(0.5f, 1, -1);
    s.b[1] = v3(0.5f, 1, 1);
    gjkClosestPoints(s, &pA, &pB, &sep, &neg, zero, zero);
    expectVec(pA, v3(0.5f, 0, 0));
    expectVec(pB, v3(0.5f, 1, 0));
    expectVec(sep, v3(0, 1, 0));

    // Two parallel triangles two apart, B's corner above A's inside.
    s.count = 3;
    s.a[0] = v3(0, 0, 0);
    s.a[1] = v3(4, 0, 0);
    s.a[2] = v3(0, 0, 4);
    // B's lowest corner is at y = 2 and its other two at y = 5. Dropped onto y = 0 it gives (1, 0,
    // 1), which is inside A because 1 + 1 is less than 4.
    s.b[0] = v3(1, 2, 1);
    s.b[1] = v3(1, 5, 1);
    s.b[2] = v3(2, 5, 1);
    gjkClosestPoints(s, &pA, &pB, &sep, &neg, zero, zero);
    expectVec(pA, v3(1, 0, 1));
    expectVec(pB, v3(1, 2, 1));
}

// --- casts -------------------------------------------------------------------

TEST(VxCollisionGjkCast, CapsuleAgainstSphereHitsAtTheGapLessTheMargin) {
    const VxCollisionGjk gjk = tightGjk();
    const VxCapsule capsule{v3(0, 0, 0), v3(0, 1, 0), 0.5f};
    const VxSphere sphere{{v3(5, 0.5f, 0)}};
    VxSphere s1 = sphere;
    s1.r = 1.0f;
    ConvexPair pair{&capsule, &s1, {}, {}};
    VxHitResult ra, rb;
    // Motion +10 in X: gap 5 - 0.5 - 1 = 3.5, touching 0.08 early.
    ASSERT_TRUE(gjk.castCapsuleSphere(pair, v3(-10, 0, 0), &ra, &rb));
    // (3.5 - 0.08) / 10 = 0.342, and both records carry the same fraction.
    EXPECT_NEAR(ra.param, 0.342f, 0.002f);
    EXPECT_NEAR(rb.param, ra.param, 1e-6f);
    expectVec(ra.normal, v3(1, 0, 0), 0.02f);
    expectVec(rb.normal, v3(-1, 0, 0), 0.02f);
    EXPECT_EQ(ra.hit, 1);
    // This cast reports the fraction and the normals only. The point stays zero, so it cannot be
    // used as a contact position.
    EXPECT_EQ(ra.separation, 0.0f);
    expectVec(ra.point, v3(0, 0, 0));
    // Null records: same verdict.
    EXPECT_TRUE(gjk.castCapsuleSphere(pair, v3(-10, 0, 0), nullptr, nullptr));
}

TEST(VxCollisionGjkCast, MissesLeaveRecordsUntouched) {
    const VxCollisionGjk gjk = tightGjk();
    const VxCapsule capsule{v3(0, 0, 0), v3(0, 1, 0), 0.5f};
    VxSphere sphere{{v3(5, 0.5f, 0)}};
    sphere.r = 1.0f;
    ConvexPair pair{&capsule, &sphere, {}, {}};
    struct Case {
        const char* name;
        VxVector4 ray;
    };
    // With the ray negated, the capsule moves 10 away from the sphere, 2 towards it where 3.42 is
    // needed, or 10 along z, where the sphere's centre stays 5 away in x and the radii add up to
    // 1.5.
    const Case cases[] = {
        {"moving apart", v3(10, 0, 0)},
        {"stops short", v3(-2, 0, 0)},
        {"passes beside", v3(0, 0, -10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VxHitResult ra;
        EXPECT_FALSE(gjk.castCapsuleSphere(pair, c.ray, &ra, nullptr));
        // A fresh record still shows hit 0 and kVxFloatMax, so a miss writes nothing.
        // sweepAABBTriangle differs: it resets the records on a miss. Code that reuses a record
        // across these casts has to check the return value.
        EXPECT_EQ(ra.hit, 0);
        EXPECT_EQ(ra.separation, kVxFloatMax);
    }
}

TEST(VxCollisionGjkCast, TouchingAtTheEndOfTheRayHits) {
    const VxCollisionGjk gjk = tightGjk();
    const VxCapsule capsule{v3(0, 0, 0), v3(0, 1, 0), 0.5f};
    VxSphere sphere{{v3(5, 0.5f, 0)}};
    sphere.r = 1.0f;
    ConvexPair pair{&capsule, &sphere, {}, {}};
    VxHitResult ra;
    // Contact comes after 3.42 of the 3.43 travelled, a fraction of about 0.997: close to the end,
    // but never beyond 1.
    ASSERT_TRUE(gjk.castCapsuleSphere(pair, v3(-3.43f, 0, 0), &ra, nullptr));
    EXPECT_GT(ra.param, 0.99f);
    EXPECT_LE(ra.param, 1.0f);
}

TEST(VxCollisionGjkCast, StartWithinMarginOrNoIterationsHitsAtZero) {
    const VxCapsule capsule{v3(0, 0, 0), v3(0, 1, 0), 0.5f};
    VxSphere near{{v3(1.55f, 0.5f, 0)}};  // 0.05 apart: within the margin
    near.r = 1.0f;
    VxSphere far{{v3(5, 0.5f, 0)}};
    far.r = 1.0f;
    struct Case {
        const char* name;
        const VxSphere* sphere;
        u32 limit;
    };
    // With a limit of 0 the far sphere is 3.5 away and is still reported as a hit, because the
    // starting fraction of 0 is returned. An iteration limit of 0 thus makes the verdict
    // meaningless.
    const Case cases[] = {{"within margin", &near, 64}, {"iteration limit 0", &far, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VxCollisionGjk gjk(0.00001f, c.limit, 0.001f, 0.00001f);
        ConvexPair pair{&capsule, c.sphere, {}, {}};
        VxHitResult ra;
        ASSERT_TRUE(gjk.castCapsuleSphere(pair, v3(-10, 0, 0), &ra, nullptr));
        EXPECT_EQ(ra.param, 0.0f);
        // A hit at fraction 0 comes without a normal, so callers must not use it as a direction in
        // that case.
        expectVec(ra.normal, v3(0, 0, 0));
    }
}

TEST(VxCollisionGjkCast, ShortRayRunsAlongPlusXInstead) {
    // With the capsule tolerance a motion of 0.5 towards +X counts as too
    // short: the cast runs as the unit ray (1, 0, 0), i.e. a motion of -1 in X,
    // away from a sphere on the +X side.
    const VxCollisionGjk gjk(0.75f, 64, 0.001f, 0.001f);
    const VxCapsule capsule{v3(0, 0, 0), v3(0, 1, 0), 0.5f};
    VxSphere sphere{{v3(3.5f, 0.5f, 0)}};
    sphere.r = 1.0f;
    ConvexPair pair{&capsule, &sphere, {}, {}};
    EXPECT_FALSE(gjk.castCapsuleSphere(pair, v3(-0.5f, 0, 0), nullptr, nullptr));
    // This sphere settles which way the cast ran: the gap is 2.5 - 0.5 - 1 = 1 on the -X side. The
    // motion of 0.5 towards +X would leave it behind, while the unit ray moves the capsule towards
    // it.
    VxSphere behind{{v3(-2.5f, 0.5f, 0)}};
    behind.r = 1.0f;
    // The pair stores a pointer, so it can be aimed at another shape without being rebuilt, as
    // long as that shape outlives the cast.
    pair.shapeB = &behind;
    EXPECT_TRUE(gjk.castCapsuleSphere(pair, v3(-0.5f, 0, 0), nullptr, nullptr));
}

TEST(VxCollisionGjkCast, CapsuleFallingOntoEachFloorShape) {
    // Capsule bottom 0.5 above y = 0, falling 2: touches at 0.5 - 0.08 = 0.42, fraction 0.21.
    const VxCollisionGjk gjk = tightGjk();
    const VxCapsule capsule{v3(0, 1, 0), v3(0, 2, 0), 0.5f};
    const VxVector4 ray = v3(0, 2, 0);
    const VxAABB box{v3(-5, -1, -5), v3(5, 0, 5)};
    VxOBB obb{vxIdentity(), v3(5, 1, 5)};
    // Row 3 of the matrix holds the translation. Centred at y = -1 with a half height of 1, the
    // box has its top at y = 0 like the other floors.
    obb.coord.m[3][1] = -1.0f;
    const VxTriangle tri{v3(-5, 0, -5), v3(-5, 0, 5), v3(5, 0, 0)};
    QuadPanel quad{};
    quad.corner[0] = v3(-5, 0, -5);
    quad.corner[1] = v3(-5, 0, 5);
    quad.corner[2] = v3(5, 0, -5);
    quad.corner[3] = v3(5, 0, 5);
    // The edges and unit directions repeat what the corners say: edge1 runs from corner 0 to
    // corner 2 and edge2 from corner 0 to corner 1. All of them must change together if the quad
    // is moved or resized.
    quad.edge1 = v3(10, 0, 0);
    quad.edge2 = v3(0, 0, 10);
    quad.dir1 = v3(1, 0, 0);
    quad.dir2 = v3(0, 0, 1);
    RectXZ rect{{{-5, -5}, {-5, 5}, {5, -5}, {5, 5}}, 0.0f};

    struct Case {
        const char* name;
        // The casts share one signature and the shape travels as an untyped pointer, so the
        // compiler cannot catch a row that names the wrong shape. The cast would then read that
        // memory as another type.
        bool (VxCollisionGjk::*cast)(ConvexPair&, VxVector4, VxHitResult*, VxHitResult*) const;
        const void* shape;
    };
    const Case cases[] = {
        {"aabb", &VxCollisionGjk::castCapsuleAABB, &box},         {"obb", &VxCollisionGjk::castCapsuleOBB, &obb},
        {"triangle", &VxCollisionGjk::castCapsuleTriangle, &tri}, {"quad", &VxCollisionGjk::castCapsuleQuad, &quad},
        {"rect", &VxCollisionGjk::castCapsuleRectXZ, &rect},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConvexPair pair{&capsule, c.shape, {}, {}};
        VxHitResult ra, rb;
        ASSERT_TRUE((gjk.*c.cast)(pair, ray, &ra, &rb));
        EXPECT_NEAR(ra.param, 0.21f, 0.002f);
        expectVec(ra.normal, v3(0, -1, 0), 0.02f);
        expectVec(rb.normal, v3(0, 1, 0), 0.02f);
    }
    // The sweep takes the motion itself.
    VxHitResult ra;
    // The motion (0, -2, 0) is the negation of the ray used above, so the same fraction of 0.21 is
    // expected.
    ASSERT_TRUE(gjk.sweepCapsuleRectXZ(capsule, rect, v3(0, -2, 0), &ra, nullptr));
    EXPECT_NEAR(ra.param, 0.21f, 0.002f);
    EXPECT_FALSE(gjk.sweepCapsuleRectXZ(capsule, rect, v3(0, 2, 0), &ra, nullptr));
}

TEST(VxCollisionGjkCast, BoxAgainstTriangleOnCallersSimplex) {
    const VxCollisionGjk gjk = tightGjk();
    const VxAABB box{v3(-1, 1, -1), v3(1, 3, 1)};
    const VxTriangle tri{v3(-5, 0, -5), v3(-5, 0, 5), v3(5, 0, 0)};
    ConvexPair pair{&box, &tri, {}, {}};
    VxCollisionGjk::Simplex s(0.00001f);
    VxHitResult ra;
    ASSERT_TRUE(gjk.castAABBTriangle(pair, v3(0, 4, 0), s, &ra, nullptr));
    EXPECT_NEAR(ra.param, 0.23f, 0.002f);  // gap 1 less the margin, over 4
    expectVec(ra.normal, v3(0, -1, 0), 0.02f);
    // The simplex the cast ended with stays in the caller's object, in the same form that
    // VxCollisionEpa::penetration accepts as its seed.
    EXPECT_GT(s.count, 0u);
}

TEST(VxCollisionGjkCast, GenericCastUsesEachShapesOwnSupport) {
    const VxCollisionGjk gjk = tightGjk();
    VxGeomSphere sphere;
    sphere.mSphere.pos = v3(0, 0, 0);
    sphere.mSphere.r = 1.0f;
    VxGeomAABB box;
    box.mAABB = VxAABB{v3(3, -1, -1), v3(5, 1, 1)};
    // castConvex is given the VxGeometry wrappers, not the bare shapes the typed casts take. The
    // sphere's surface is at x = 1 and the box starts at x = 3, so the fraction is 1.92 / 4 =
    // 0.48.
    ConvexPair pair{&sphere, &box, {}, {}};
    VxHitResult ra, rb;
    ASSERT_TRUE(gjk.castConvex(pair, v3(-4, 0, 0), &ra, &rb));
    EXPECT_NEAR(ra.param, (2.0f - 0.08f) / 4.0f, 0.002f);
    expectVec(ra.normal, v3(1, 0, 0), 0.02f);
    EXPECT_FALSE(gjk.castConvex(pair, v3(4, 0, 0), nullptr, nullptr));
}

TEST(VxCollisionGjkCast, DegenerateShapesStayFinite) {
    const VxCollisionGjk gjk = tightGjk();
    // A capsule with equal ends and radius 0 is a single point. It falls 2 towards triangles lying
    // 1 below it, which gives 0.92 / 2 = 0.46 for the collapsed and the collinear triangle alike.
    const VxCapsule point{v3(0, 0, 0), v3(0, 0, 0), 0.0f};
    const VxTriangle dot{v3(0, -1, 0), v3(0, -1, 0), v3(0, -1, 0)};
    const VxTriangle sliver{v3(-1, -1, 0), v3(0, -1, 0), v3(1, -1, 0)};
    for (const VxTriangle* tri : {&dot, &sliver}) {
        ConvexPair pair{&point, tri, {}, {}};
        VxHitResult ra;
        if (gjk.castCapsuleTriangle(pair, v3(0, 2, 0), &ra, nullptr)) {
            EXPECT_TRUE(finite(ra));
            EXPECT_NEAR(ra.param, 0.46f, 0.01f);
        } else {
            ADD_FAILURE() << "a point falling onto a flat triangle must hit";
        }
        // Coincident start, zero ray.
        pair.shapeB = &point;
        EXPECT_TRUE(gjk.castCapsuleCapsule(pair, v3(0, 0, 0), &ra, nullptr));
        EXPECT_TRUE(finite(ra));
    }
}

TEST(VxCollisionGjkSupport, TriangleTiesAndZeroDirection) {
    const VxTriangle tri{v3(1, 0, 0), v3(1, 1, 0), v3(1, 2, 0)};
    // Q replaces P on a tie but R replaces Q only when it is strictly further, as the third check
    // shows. For the zero direction the products with (1, 1, 1) are 1, 2 and 3, so R wins.
    expectVec(gjkSupportTriangle(tri, v3(1, 0, 0)), v3(1, 1, 0));  // P, Q, R tie: Q
    expectVec(gjkSupportTriangle(tri, v3(0, 0, 0)), v3(1, 2, 0));  // zero d taken as (1, 1, 1)
    const VxTriangle qr{v3(0, 0, 0), v3(1, 0, 0), v3(1, 0, 5)};
    expectVec(gjkSupportTriangle(qr, v3(1, 0, 0)), v3(1, 0, 0));  // R equal to Q: Q stays
}

TEST(VxCollisionGjkObject, ClassRecordMakesDefaultSettings) {
    std::unique_ptr<VxObject> obj(VxCollisionGjk::DTI.newInstance());
    ASSERT_NE(obj, nullptr);
    // newInstance hands back a base pointer that the caller owns. The static cast is valid because
    // the record asked is this class's own.
    auto* gjk = static_cast<VxCollisionGjk*>(obj.get());
    EXPECT_FLOAT_EQ(gjk->touchDistanceSq, 0.002f);
    EXPECT_EQ(gjk->iterationLimit, 64u);
    EXPECT_FLOAT_EQ(gjk->epaAccuracy, 0.001f);
    EXPECT_FLOAT_EQ(gjk->contactTolerance, 0.001f);
    EXPECT_FLOAT_EQ(gjk->mSimplex.tolerance, 0.001f);
    // No support point has been recorded yet, so the field holds an extreme value that ordinary
    // coordinates do not reach.
    EXPECT_EQ(gjk->mSimplex.lastSupport.x, kVxFloatMax);
}

}  // namespace

}  // namespace collision_gjk_test
