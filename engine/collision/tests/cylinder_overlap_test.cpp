// Cylinder overlaps against the sampled oracle through the shape dispatch
// in both orders, the cases at caps and rims, and the cylinder pair's
// search and penetration records.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "engine/collision/VxCylinderOverlap.h"
#include "engine/collision/VxGeomCylinder.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/VxShapeDispatch.h"
#include "engine/collision/VxSimplexCylinder.h"
#include "engine/collision/tests/ShapeOracleSupport.h"

namespace cylinder_overlap_test {

using namespace shape_oracle;

VxVector4 cylPoint(float x, float y, float z) { return VxVector4{x, y, z, 0.0f}; }

// One family: a random other shape, its oracle, the argument kind and the
// data the cylinder receiver is handed.
struct CylinderFamily {
    const char* name;
    std::function<std::unique_ptr<VxGeometry>(Rng&, Shape&)> make;
    VxShapeDispatch::ArgKind kind;
    double slack;  // the gap within which either answer is allowed
};

template <typename G, typename R>
std::unique_ptr<VxGeometry> cylinderOtherOf(const R& record, R G::*member) {
    auto g = std::make_unique<G>();
    (*g).*member = record;
    return g;
}

TEST(CylinderOverlap, PairsMatchSampledOracleInBothOrders) {
    const CylinderFamily families[] = {
        {"aabb",
         [](Rng& r, Shape& s) {
             const VxAABB b = r.aabb();
             s = aabbShape(b);
             return cylinderOtherOf(b, &VxGeomAABB::mAABB);
         },
         VxShapeDispatch::ARG_AABB, 2e-2},
        {"obb",
         [](Rng& r, Shape& s) {
             const VxOBB b = r.obb();
             s = obbShape(b);
             return cylinderOtherOf(b, &VxGeomOBB::mOBB);
         },
         VxShapeDispatch::ARG_OBB, 2e-2},
        {"triangle",
         [](Rng& r, Shape& s) {
             const VxTriangle t = r.triangle();
             s = triangleShape(t);
             return cylinderOtherOf(t, &VxGeomTriangle::mTriangle);
         },
         VxShapeDispatch::ARG_TRIANGLE, 2e-2},
        {"sphere",
         [](Rng& r, Shape& s) {
             const VxSphere b = r.sphere();
             s = sphereShape(b);
             return cylinderOtherOf(b, &VxGeomSphere::mSphere);
         },
         VxShapeDispatch::ARG_SPHERE, 2e-2},
        // Cylinder pairs touch through the search's margin and touch distance.
        {"cylinder",
         [](Rng& r, Shape& s) {
             const VxCylinder c = r.cylinder();
             s = cylinderShape(c);
             return std::unique_ptr<VxGeometry>(new VxGeomCylinder(c));
         },
         VxShapeDispatch::ARG_CYLINDER, 0.13},
    };
    for (const CylinderFamily& f : families) {
        Rng rng(110);
        int hits = 0, misses = 0;
        for (int i = 0; i < 160; ++i) {
            const VxGeomCylinder cylinder(rng.cylinder());
            if (vxLength3(vxSub(cylinder.mCylinder.p1, cylinder.mCylinder.p0)) < 0.05f) continue;
            const Shape cylinderOracle = cylinderShape(cylinder.mCylinder);
            Shape otherOracle;
            const std::unique_ptr<VxGeometry> other = f.make(rng, otherOracle);
            const double gap = sampledGap(cylinderOracle, otherOracle);
            const bool forward = VxShapeDispatch::test(cylinder, f.kind, VxShapeDispatch::shapeData(*other));
            const bool backward = VxShapeDispatch::test(*other, VxShapeDispatch::ARG_CYLINDER, &cylinder.mCylinder);
            SCOPED_TRACE(testing::Message() << f.name << " case " << i << " gap " << gap);
            if (gap < -f.slack) {
                EXPECT_TRUE(forward);
                EXPECT_TRUE(backward);
                ++hits;
            } else if (gap > f.slack) {
                EXPECT_FALSE(forward);
                EXPECT_FALSE(backward);
                ++misses;
            }
        }
        EXPECT_GT(hits, 20) << f.name;
        EXPECT_GT(misses, 20) << f.name;
    }
}

TEST(CylinderOverlap, CapsRimsAndSides) {
    // A unit cylinder up y from 0 to 2.
    const VxCylinder c{cylPoint(0, 0, 0), cylPoint(0, 2, 0), 1.0f};
    auto box = [](VxVector4 lo, VxVector4 hi) { return VxAABB{lo, hi}; };
    auto sphere = [](VxVector4 centre, float r) {
        VxSphere s;
        s.pos = VxVector4{centre.x, centre.y, centre.z, r};
        return s;
    };
    auto tri = [](VxVector4 a, VxVector4 b, VxVector4 d) { return VxTriangle{a, b, d}; };
    struct Case {
        const char* what;
        std::function<bool()> test;
        bool expected;
    };
    const float s2 = std::sqrt(0.5f);
    const Case cases[] = {
        {"box touching only the end cap's rim",
         [&] { return testAABBCylinder(c, box(cylPoint(s2, 2, s2), cylPoint(2, 3, 2))); }, true},
        {"box beyond the cap along the axis, outside the radius",
         [&] { return testAABBCylinder(c, box(cylPoint(0.8f, 2.1f, 0.8f), cylPoint(2, 3, 2))); }, false},
        {"box across the cap disc away from the radius towards its nearest point",
         [&] { return testAABBCylinder(c, box(cylPoint(-0.5f, -1, -2), cylPoint(0.5f, 0.001f, -0.2f))); }, true},
        {"box beside the side", [&] { return testAABBCylinder(c, box(cylPoint(1, 0.5f, -1), cylPoint(2, 1, 1))); },
         true},
        {"box just off the side",
         [&] { return testAABBCylinder(c, box(cylPoint(1.01f, 0.5f, -1), cylPoint(2, 1, 1))); }, false},
        {"sphere beside the middle at the radius sum",
         [&] { return testSphereCylinder(c, sphere(cylPoint(1.5f, 1, 0), 0.5f)); }, true},
        {"sphere beyond the cap reaching the disc",
         [&] { return testSphereCylinder(c, sphere(cylPoint(0.5f, 2.4f, 0), 0.5f)); }, true},
        {"sphere beyond the rim not reaching it",
         [&] { return testSphereCylinder(c, sphere(cylPoint(1.4f, 2.4f, 0), 0.5f)); }, false},
        {"triangle along the axis line beyond the end cap",
         [&] {
             return testTriangleCylinder(c, tri(cylPoint(0, 2.5f, 0), cylPoint(0.1f, 4, 0), cylPoint(-0.1f, 4, 0)));
         },
         false},
        {"triangle whose face alone cuts the side",
         [&] {
             return testTriangleCylinder(c,
                                         tri(cylPoint(0.5f, -10, -10), cylPoint(0.5f, 10, -10), cylPoint(0.5f, 0, 10)));
         },
         true},
        {"triangle through the axis",
         [&] { return testTriangleCylinder(c, tri(cylPoint(-3, 1, -3), cylPoint(3, 1, -3), cylPoint(0, 1, 3))); },
         true},
        {"triangle with a corner inside",
         [&] { return testTriangleCylinder(c, tri(cylPoint(0.2f, 1, 0), cylPoint(5, 1, 0), cylPoint(5, 2, 3))); },
         true},
        {"triangle beside the cylinder",
         [&] { return testTriangleCylinder(c, tri(cylPoint(1.2f, -1, -1), cylPoint(1.2f, 3, -1), cylPoint(3, 1, 2))); },
         false},
    };
    for (const Case& k : cases) EXPECT_EQ(k.test(), k.expected) << k.what;

    // A box without depth (faces without area) 0.11 beside a slanted
    // cylinder's side, beyond the reach of the cap's radius.
    const VxCylinder slanted{cylPoint(-0.794918776f, -0.435294151f, -0.105424643f),
                             cylPoint(-2.56026554f, 0.673060179f, -1.68335998f), 0.993501246f};
    const VxAABB flat{cylPoint(-1.7032578f, -1.02200341f, 0.744380951f),
                      cylPoint(0.0068513751f, -0.457602739f, 0.744380951f)};
    EXPECT_FALSE(testAABBCylinder(slanted, flat));
    VxAABB nearer = flat;
    nearer.minpos.z = nearer.maxpos.z = 0.5f;  // lowered into the side
    EXPECT_TRUE(testAABBCylinder(slanted, nearer));

    // A turned box 0.25 beside a cylinder's start cap, which the convex
    // search in the box's frame takes for overlapping.
    VxOBB turned;
    const float rows[4][4] = {{-0.491871953f, 0.119930506f, 0.862368107f, 0},
                              {0.750709593f, -0.443282366f, 0.48983258f, 0},
                              {0.441018432f, 0.88832289f, 0.128005087f, 0},
                              {0.767360926f, -1.49704742f, -2.95559621f, 1}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) turned.coord.m[i][j] = rows[i][j];
    turned.extent = cylPoint(0.0782177448f, 0.381780714f, 0.376501113f);
    const VxCylinder wide{cylPoint(-0.133989573f, -0.974547863f, -2.98864722f),
                          cylPoint(-1.33527124f, 2.10341024f, -0.820462465f), 1.43262756f};
    EXPECT_FALSE(testOBBCylinder(wide, turned));
    turned.coord.m[3][1] += 0.4f;  // moved up into the cap
    EXPECT_TRUE(testOBBCylinder(wide, turned));

    // An oriented box turned 45 degrees about y, its corner towards the side.
    VxOBB o;
    o.coord = vxIdentity();
    o.coord.m[0][0] = s2;
    o.coord.m[0][2] = -s2;
    o.coord.m[2][0] = s2;
    o.coord.m[2][2] = s2;
    o.extent = cylPoint(0.5f, 0.5f, 0.5f);
    o.coord.m[3][1] = 1.0f;
    o.coord.m[3][0] = 1.0f + s2 - 0.01f;  // corner just inside the side
    EXPECT_TRUE(testOBBCylinder(c, o));
    o.coord.m[3][0] = 1.0f + s2 + 0.01f;
    EXPECT_FALSE(testOBBCylinder(c, o));
}

TEST(CylinderOverlap, CylinderPairSearchAndPenetration) {
    // Parallel unit cylinders side by side along x.
    auto beside = [](float gap) { return VxCylinder{cylPoint(2.0f + gap, 0, 0), cylPoint(2.0f + gap, 3, 0), 1.0f}; };
    const VxCylinder a{cylPoint(0, 0, 0), cylPoint(0, 3, 0), 1.0f};
    EXPECT_FALSE(testCylinderCylinder(a, beside(0.2f)));
    EXPECT_TRUE(testCylinderCylinder(a, beside(0.1f)));  // within the margin and touch distance
    EXPECT_TRUE(testCylinderCylinder(a, beside(-0.5f)));
    EXPECT_TRUE(testCylinderCylinder(a, a));

    // Overlapping by 0.3: both records the same depth, opposite normals, hit 1.
    VxCollisionGjk solver(0.002f, 64, 0.001f, 0.001f);
    VxHitResult ra, rb;
    ASSERT_TRUE(queryCylinders(solver, a, beside(-0.3f), &ra, &rb));
    EXPECT_NEAR(ra.separation, -0.3f, 0.01f);
    EXPECT_EQ(ra.separation, rb.separation);
    EXPECT_NEAR(ra.normal.x, 1.0f, 0.01f);
    EXPECT_NEAR(rb.normal.x, -1.0f, 0.01f);
    EXPECT_EQ(ra.hit, 1);
    EXPECT_EQ(rb.hit, 1);
    EXPECT_NEAR(ra.point.x, 1.0f, 0.01f);
    EXPECT_NEAR(rb.point.x, 0.7f, 0.01f);

    // Touching only through the margin: a contact, with the gap as a
    // separation and the normals still towards each other.
    ASSERT_TRUE(queryCylinders(solver, a, beside(0.05f), &ra, &rb));
    EXPECT_NEAR(ra.separation, 0.05f, 0.01f);
    EXPECT_NEAR(ra.normal.x, 1.0f, 0.01f);
    EXPECT_NEAR(rb.normal.x, -1.0f, 0.01f);

    // Apart: the closest points, the gap and hit 0.
    ASSERT_FALSE(queryCylinders(solver, a, beside(0.5f), &ra, &rb));
    EXPECT_NEAR(ra.separation, 0.5f, 0.01f);
    EXPECT_NEAR(ra.point.x, 1.0f, 0.01f);
    EXPECT_NEAR(rb.point.x, 1.5f, 0.01f);
    EXPECT_NEAR(ra.normal.x, 1.0f, 0.01f);
    EXPECT_NEAR(rb.normal.x, -1.0f, 0.01f);
    EXPECT_EQ(ra.hit, 0);

    // End to end along the axis, overlapping by 0.25.
    const VxCylinder above{cylPoint(0, 2.75f, 0), cylPoint(0, 5, 0), 1.0f};
    ASSERT_TRUE(queryCylinders(solver, a, above, &ra, &rb));
    EXPECT_NEAR(ra.separation, -0.25f, 0.01f);
    EXPECT_NEAR(ra.normal.y, 1.0f, 0.01f);
}

}  // namespace cylinder_overlap_test
