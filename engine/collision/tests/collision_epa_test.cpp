/*
 * Runs box-against-triangle queries through the GJK solver, from clear separation through overlap
 * to a moving box, and then drives the polytope expansion class by hand. Most queries take the
 * unit box and a flat triangle from floorAt, so the expected answers follow from heights alone.
 * The later tests bypass the solver: they fill a seed simplex or the vertex array themselves and
 * look at the seed check, the two side predicates and the live face list. A solver or expansion
 * object is built inside each test, so no state carries over between tests.
 */
#include <gtest/gtest.h>

#include "engine/collision/tests/ConvexTestSupport.h"

#include <cmath>
#include <memory>

#include "engine/collision/VxCollisionEpa.h"
#include "engine/collision/VxCollisionGjk.h"

namespace collision_epa_test {

namespace {

using convex_test::v3;

void expectVec(const VxVector4& a, const VxVector4& b, float tol = 1e-3f) { convex_test::expectVec(a, b, tol); }

// The settings of the box shape's own sweep.
VxCollisionGjk boxGjk() { return VxCollisionGjk(0.0001f, 64, 0.001f, 0.001f); }

const VxAABB kUnitBox{v3(-1, -1, -1), v3(1, 1, 1)};
// The signed gap to kUnitBox is y - 1: floorAt(3) lies 2 above the box's top and floorAt(0.9) cuts
// 0.1 into it. At x = 1 the triangle still reaches 2 to either side in z, so the box's whole
// footprint lies inside it and no triangle edge affects the result.
VxTriangle floorAt(float y) { return VxTriangle{v3(-5, y, -5), v3(-5, y, 5), v3(5, y, 0)}; }

TEST(VxCollisionBoxTriangle, ApartGivesClosestPointsAndSeparation) {
    VxCollisionGjk gjk = boxGjk();
    const VxTriangle tri = floorAt(3.0f);
    VxHitResult rb, rt;
    EXPECT_FALSE(gjk.intersectAABBTriangle(kUnitBox, tri, &rb, &rt));
    EXPECT_NEAR(rb.point.y, 1.0f, 1e-3f);
    EXPECT_NEAR(rt.point.y, 3.0f, 1e-3f);
    // The two facing surfaces are parallel, so the closest pair is not unique. The test therefore
    // asks that both points share x and z and that x stays on the box, not for one fixed position.
    EXPECT_NEAR(rb.point.x, rt.point.x, 1e-3f);
    EXPECT_NEAR(rb.point.z, rt.point.z, 1e-3f);
    EXPECT_LE(std::fabs(rb.point.x), 1.0f + 1e-3f);
    EXPECT_NEAR(rb.separation, 2.0f, 1e-3f);
    EXPECT_NEAR(rt.separation, 2.0f, 1e-3f);
    // Each normal points from its own shape towards the other one, so the two are opposite.
    expectVec(rb.normal, v3(0, 1, 0));
    expectVec(rt.normal, v3(0, -1, 0));
    // The records are filled in although the call returned false, so hit, not a written point,
    // tells the two outcomes apart.
    EXPECT_EQ(rb.hit, 0);
    EXPECT_EQ(rt.hit, 0);
    EXPECT_FALSE(gjk.intersectAABBTriangle(kUnitBox, tri, nullptr, nullptr));
}

TEST(VxCollisionBoxTriangle, OverlapGivesPenetrationContact) {
    VxCollisionGjk gjk = boxGjk();
    const VxTriangle tri = floorAt(0.9f);
    EXPECT_TRUE(gjk.intersectAABBTriangle(kUnitBox, tri, nullptr, nullptr));
    VxHitResult rb, rt;
    ASSERT_TRUE(gjk.intersectAABBTriangle(kUnitBox, tri, &rb, &rt));
    // The margin widens the polytope but the points come from the shapes.
    EXPECT_NEAR(rb.point.y, 1.0f, 1e-3f);
    EXPECT_NEAR(rt.point.y, 0.9f, 1e-3f);
    // 0.9 - 1.0 = -0.1: overlap shows in the sign of the separation, while the normals keep the
    // directions they have when the shapes are apart.
    EXPECT_NEAR(rb.separation, -0.1f, 1e-3f);
    EXPECT_NEAR(rt.separation, -0.1f, 1e-3f);
    expectVec(rb.normal, v3(0, 1, 0), 0.01f);
    expectVec(rt.normal, v3(0, -1, 0), 0.01f);
    EXPECT_EQ(rb.hit, 1);
    EXPECT_EQ(rt.hit, 1);
}

TEST(VxCollisionBoxTriangle, SweepHitsMissesAndStartsInContact) {
    VxCollisionGjk gjk = boxGjk();
    const VxAABB raised{v3(-1, 1, -1), v3(1, 3, 1)};
    const VxTriangle tri = floorAt(0.0f);
    VxHitResult rb, rt;
    ASSERT_TRUE(gjk.sweepAABBTriangle(raised, tri, v3(0, -4, 0), &rb, &rt, false));
    // (1 - 0.08) / 4 = 0.23: the box stops with its underside 0.08 above the triangle.
    EXPECT_NEAR(rb.param, 0.23f, 0.002f);  // gap 1 less the margin, over 4
    EXPECT_NEAR(rb.point.y, 1.0f - 4.0f * rb.param, 0.01f);  // on the moved box
    EXPECT_NEAR(rt.point.y, 0.0f, 1e-3f);
    expectVec(rb.normal, v3(0, -1, 0), 0.02f);
    expectVec(rt.normal, v3(0, 1, 0), 0.02f);
    EXPECT_EQ(rb.hit, 1);

    // The records still hold the hit from above, so these checks prove that a missed sweep
    // overwrites them: vectors and separation zero, and param 1 for the full motion.
    EXPECT_FALSE(gjk.sweepAABBTriangle(raised, tri, v3(0, 4, 0), &rb, &rt, false));
    for (const VxHitResult* r : {&rb, &rt}) {
        expectVec(r->point, v3(0, 0, 0));
        expectVec(r->normal, v3(0, 0, 0));
        EXPECT_EQ(r->separation, 0.0f);
        EXPECT_EQ(r->param, 1.0f);
        EXPECT_EQ(r->hit, 0);
    }

    // Already overlapping: the cast's own records, or the penetration contact.
    const VxTriangle inside = floorAt(0.9f);
    // The last argument selects what a start in overlap reports. With false the point stays zero
    // and param is 0; with true the records carry the same contact as intersectAABBTriangle.
    ASSERT_TRUE(gjk.sweepAABBTriangle(kUnitBox, inside, v3(0, -1, 0), &rb, &rt, false));
    EXPECT_EQ(rb.param, 0.0f);
    EXPECT_EQ(rb.hit, 1);
    expectVec(rb.point, v3(0, 0, 0));
    ASSERT_TRUE(gjk.sweepAABBTriangle(kUnitBox, inside, v3(0, -1, 0), &rb, &rt, true));
    EXPECT_NEAR(rb.separation, -0.1f, 1e-3f);
    EXPECT_NEAR(rb.point.y, 1.0f, 1e-3f);
}

TEST(VxCollisionBoxTriangle, DegenerateShapesStayFinite) {
    VxCollisionGjk gjk = boxGjk();
    const VxAABB flat{v3(0, 0, 0), v3(0, 0, 0)};
    const VxTriangle dot{v3(0, 0, 0), v3(0, 0, 0), v3(0, 0, 0)};
    VxHitResult rb, rt;
    // Box and triangle are both the single point at the origin. Whether that counts as a hit is
    // left open; the numbers only have to be finite.
    gjk.intersectAABBTriangle(flat, dot, &rb, &rt);
    EXPECT_TRUE(std::isfinite(rb.point.x) && std::isfinite(rb.normal.x) && std::isfinite(rb.separation));
    gjk.sweepAABBTriangle(flat, dot, v3(0, 0, 0), &rb, &rt, true);
    EXPECT_TRUE(std::isfinite(rb.point.x) && std::isfinite(rb.normal.x) && std::isfinite(rb.param));
}

// --- polytope pieces -----------------------------------------------------------

TEST(VxCollisionEpaTest, SeedNeedsTwoToFourVerticesAroundTheOrigin) {
    const VxTriangle tri = floorAt(0.9f);
    ConvexPair pair{&kUnitBox, &tri, {}, {}};
    VxCollisionGjk::Simplex s;
    s.count = 1;
    VxHitResult rb;
    auto epa = std::make_unique<VxCollisionEpa>();
    // One vertex spans no volume or direction to expand from, so the call fails and the fresh
    // record keeps its hit of 0 and its separation of kVxFloatMax.
    EXPECT_FALSE(epa->penetration(pair, s, &rb, nullptr));
    EXPECT_EQ(rb.hit, 0);
    EXPECT_EQ(rb.separation, kVxFloatMax);

    // Origin on a face of the seed tetrahedron: only touching, no result.
    s.count = 4;
    // The first three vertices lie in y = 0 with the origin inside their triangle, so that face is
    // at distance zero.
    s.w[0] = v3(-1, 0, -1);
    s.w[1] = v3(1, 0, -1);
    s.w[2] = v3(0, 0, 1);
    s.w[3] = v3(0, 1, 0);
    // A new object makes sure nothing of the first attempt is left in the polytope.
    epa = std::make_unique<VxCollisionEpa>();
    EXPECT_FALSE(epa->initPolytope(pair, s));
}

TEST(VxCollisionEpaTest, ContainmentIsStrict) {
    // The face b, c, d lies in the plane x + y + z = 1. The origin (sum 0) and a (sum -3) are on
    // the same side, so the first call is true; (1, 1, 1) has sum 3 and lies across the plane.
    const VxVector4 a = v3(-1, -1, -1), b = v3(3, -1, -1), c = v3(-1, 3, -1), d = v3(-1, -1, 3);
    EXPECT_TRUE(polytopeFaceVisible(a, b, c, d));
    EXPECT_FALSE(polytopeFaceVisible(v3(0, 0, 0), b, c, d));  // origin at a corner
    EXPECT_FALSE(polytopeFaceVisible(v3(1, 1, 1), b, c, d));
    // The first three points span y = 1 with the origin below: a fourth point at y = -2 shares its
    // side, one at y = 2 does not.
    EXPECT_TRUE(polytopeSameSide(v3(0, 1, 0), v3(1, 1, 0), v3(0, 1, 1), v3(5, -2, 5)));
    EXPECT_FALSE(polytopeSameSide(v3(0, 1, 0), v3(1, 1, 0), v3(0, 1, 1), v3(5, 2, 5)));
}

TEST(VxCollisionEpaTest, FacesRefuseDegenerateAndNearestTakesFirstOfEqual) {
    auto epa = std::make_unique<VxCollisionEpa>();
    epa->mW[0] = v3(0, 1, 0);
    epa->mW[1] = v3(1, 1, 0);
    epa->mW[2] = v3(0, 1, 1);
    epa->mW[3] = v3(0, -1, 0);
    epa->mW[4] = v3(1, -1, 0);
    epa->mW[5] = v3(0, -1, 1);
    epa->mW[6] = v3(2, 1, 0);
    // The vertices are written straight into mW, so the count has to be set by hand to match.
    // Vertices 0 to 2 lie in y = 1 and 3 to 5 in y = -1, which gives two faces at equal distance
    // from the origin.
    epa->mVertexCount = 7;
    EXPECT_EQ(epa->polytopeAddFace(0, 1, 6), nullptr);  // collinear
    VxCollisionEpa::Face* upper = epa->polytopeAddFace(0, 1, 2);
    VxCollisionEpa::Face* lower = epa->polytopeAddFace(3, 4, 5);
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    EXPECT_FLOAT_EQ(upper->distanceSq, 1.0f);
    EXPECT_EQ(epa->polytopeNearestFace(), 0u);
    // A retired face is swept to the free list and the last one takes its slot.
    upper->retired = 1;
    // The index is 0 again but means another face now, which is why mLive[0] is compared with
    // lower below. An index from polytopeNearestFace must not be kept across a later call.
    EXPECT_EQ(epa->polytopeNearestFace(), 0u);
    EXPECT_EQ(epa->mLiveCount, 1u);
    EXPECT_EQ(epa->mLive[0], lower);
    EXPECT_EQ(epa->mFreeCount, 1u);
}

}  // namespace

}  // namespace collision_epa_test
