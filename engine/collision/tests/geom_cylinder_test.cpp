/*
 * Checks the cylinder shape against values worked out by hand: bounds, centre, support points,
 * transform, conversion from a capsule, and point and segment tests. Each case builds its record
 * through cylinder(), and vectors are compared by expectNear(), which also demands a w of exactly
 * zero.
 */
#include <gtest/gtest.h>

#include "engine/collision/VxGeomCylinder.h"

namespace geom_cylinder_test {

namespace {

VxCylinder cylinder(VxVector4 a, VxVector4 b, f32 r) {
    VxCylinder c{};
    c.p0 = a;
    c.p1 = b;
    c.r = r;
    return c;
}

void expectNear(const VxVector4& got, const VxVector4& want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
    EXPECT_EQ(got.w, 0.0f);
}

}  // namespace

TEST(GeomCylinder, RecordBoundsAndCentre) {
    // The end points go in with w = 9, so the zero w checked below shows that the constructor
    // clears it.
    VxGeomCylinder c(cylinder({0, 0, 0, 9}, {0, 4, 0, 9}, 1.0f));
    EXPECT_EQ(c.getType(), 9u);
    EXPECT_EQ(c.mCylinder.p0.w, 0.0f);
    VxAABB box;
    c.getAABB(&box);
    // The box grows by the radius along the axis too: y runs from 0 - 1 to 4 + 1, although the
    // flat ends stop at 0 and 4.
    expectNear(box.minpos, {-1, -1, -1, 0});
    expectNear(box.maxpos, {1, 5, 1, 0});
    expectNear(c.getCenter(), {0, 2, 0, 0});
}

TEST(GeomCylinder, SupportPoints) {
    struct Case {
        const char* mWhat;
        VxCylinder mShape;
        VxVector4 mDir;
        VxVector4 mWant;
    };
    const Case cases[] = {
        // Base is the end farther along d; then the radius across the axis.
        {"side", cylinder({0, 0, 0, 0}, {0, 4, 0, 0}, 2.0f), {1, 1, 0, 0}, {2, 4, 0, 0}},
        {"lower end", cylinder({0, 0, 0, 0}, {0, 4, 0, 0}, 2.0f), {0, -1, 3, 0}, {0, 0, 2, 0}},
        // Parallel to the axis: no radial part, the end point itself.
        {"parallel", cylinder({0, 0, 0, 0}, {0, 4, 0, 0}, 2.0f), {0, 1, 0, 0}, {0, 4, 0, 0}},
        // Tie between the ends: end point 1.
        {"tie", cylinder({0, 0, 0, 0}, {0, 4, 0, 0}, 1.0f), {0, 0, 1, 0}, {0, 4, 1, 0}},
        // Zero length: axis left as is, the end plus the radius along d.
        {"zero length", cylinder({1, 1, 1, 0}, {1, 1, 1, 0}, 2.0f), {0, 3, 4, 0}, {1, 1 + 1.2f, 1 + 1.6f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        expectNear(VxGeomCylinder(c.mShape).getSupport(c.mDir), c.mWant);
    }
}

TEST(GeomCylinder, TransformScalesRadiusByLongestRow) {
    VxGeomCylinder source(cylinder({1, 0, 0, 0}, {0, 1, 0, 0}, 0.5f));
    // The rows have lengths 2, 3 and 1, so the radius becomes 0.5 * 3 = 1.5, while p0 maps to (2,
    // 0, 0) + (10, 20, 30).
    const VxMatrix m{{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}};
    VxGeomCylinder c;
    c.transform(source, m);
    expectNear(c.mCylinder.p0, {12, 20, 30, 0});
    expectNear(c.mCylinder.p1, {10, 23, 30, 0});
    EXPECT_FLOAT_EQ(c.mCylinder.r, 1.5f);
}

TEST(GeomCylinder, CopyAndPointTests) {
    VxGeomCapsule capsule;
    capsule.mCapsule.p0 = {0, 0, 0, 0};
    capsule.mCapsule.p1 = {0, 2, 0, 0};
    capsule.mCapsule.r = 1.0f;
    VxGeomCylinder c;
    ASSERT_TRUE(c.copyFrom(capsule));
    EXPECT_EQ(c.mCylinder.r, 1.0f);
    VxGeomSphere sphere;
    EXPECT_FALSE(c.copyFrom(sphere));
    EXPECT_TRUE(c.intersectsPoint({0.5f, 1, 0, 0}));
    // This point lies one radius beyond p1, where the source capsule's round end would reach; the
    // cylinder ends flat at y = 2.
    EXPECT_FALSE(c.intersectsPoint({0, 3, 0, 0}));
    EXPECT_TRUE(c.intersectsLineSegment({{-2, 1, 0, 0}, {2, 1, 0, 0}}));
    VxHitResult hit;
    EXPECT_TRUE(c.contactPoint({0.5f, 1, 0, 0}, &hit));
    EXPECT_EQ(hit.hit, 1);
}

}  // namespace geom_cylinder_test
