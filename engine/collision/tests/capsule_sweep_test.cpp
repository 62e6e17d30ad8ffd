// Swept tests of a moving capsule: shapes already touching, short and
// receding motions, the travelled distance to each kind of shape and the
// records' normals, and a capsule whose ends coincide.

#include <gtest/gtest.h>

#include "engine/collision/VxCapsuleSweep.h"

namespace capsule_sweep_test {

namespace {

VxCapsule upright(float x, float z, float r) {
    VxCapsule c;
    c.p0 = VxVector4{x, -1, z, 0};
    c.p1 = VxVector4{x, 2, z, 0};
    c.r = r;
    return c;
}

const VxAABB kBox{{0, 0, 0, 0}, {1, 1, 1, 0}};

TEST(CapsuleSweepTest, TouchingShortAndReceding) {
    f32 distance = -1.0f;
    VxHitResult mine, theirs;
    EXPECT_TRUE(sweepCapsuleAABB(upright(1.2f, 0.5f, 0.5f), kBox, VxVector4{4, 0, 0, 0}, &distance, &mine, &theirs));
    EXPECT_EQ(distance, 0.0f);
    EXPECT_LT(mine.normal.x, -0.9f);  // towards the box
    EXPECT_GT(theirs.normal.x, 0.9f);

    EXPECT_FALSE(sweepCapsuleAABB(upright(3, 0.5f, 0.5f), kBox, VxVector4{-0.01f, 0, 0, 0}, nullptr, nullptr, nullptr));
    EXPECT_FALSE(sweepCapsuleAABB(upright(3, 0.5f, 0.5f), kBox, VxVector4{4, 0, 0, 0}, nullptr, nullptr, nullptr));
}

TEST(CapsuleSweepTest, TravelToEachShape) {
    const VxVector4 left{-4, 0, 0, 0};
    f32 distance = -1.0f;
    VxHitResult mine, theirs;
    ASSERT_TRUE(sweepCapsuleAABB(upright(3, 0.5f, 0.5f), kBox, left, &distance, &mine, &theirs));
    EXPECT_NEAR(distance, 1.5f, 1e-3f);
    EXPECT_NEAR(theirs.point.x, 1.0f, 1e-3f);
    EXPECT_NEAR(mine.normal.x, -1.0f, 1e-3f);
    EXPECT_NEAR(theirs.normal.x, 1.0f, 1e-3f);

    VxOBB obb;
    obb.coord = vxIdentity();
    obb.extent = VxVector4{0.5f, 0.5f, 0.5f, 0};
    ASSERT_TRUE(sweepCapsuleOBB(upright(3, 0, 0.5f), obb, left, &distance, nullptr, nullptr));
    EXPECT_NEAR(distance, 2.0f, 1e-3f);

    VxSphere sphere;
    sphere.pos = VxVector4{0, 0.5f, 0, 0.5f};
    ASSERT_TRUE(sweepCapsuleSphere(upright(3, 0, 0.5f), sphere, left, &distance, nullptr, nullptr));
    EXPECT_NEAR(distance, 2.0f, 1e-3f);

    ASSERT_TRUE(sweepCapsuleCapsule(upright(3, 0, 0.5f), upright(0, 0, 0.25f), left, &distance, nullptr, nullptr));
    EXPECT_NEAR(distance, 2.25f, 1e-3f);

    // Lying capsule falling onto a floor triangle.
    VxCapsule lying;
    lying.p0 = VxVector4{-1, 3, 0, 0};
    lying.p1 = VxVector4{1, 3, 0, 0};
    lying.r = 0.5f;
    const VxTriangle floor{{-5, 0, -5, 0}, {0, 0, 5, 0}, {5, 0, -5, 0}};
    ASSERT_TRUE(sweepCapsuleTriangle(lying, floor, VxVector4{0, -5, 0, 0}, &distance, &mine, &theirs));
    EXPECT_NEAR(distance, 2.5f, 1e-3f);
    EXPECT_NEAR(theirs.point.y, 0.0f, 1e-4f);

    // Ends that coincide: a sphere at the first end.
    VxCapsule point;
    point.p0 = point.p1 = VxVector4{3, 0.5f, 0.5f, 0};
    point.r = 0.5f;
    ASSERT_TRUE(sweepCapsuleAABB(point, kBox, left, &distance, nullptr, nullptr));
    EXPECT_NEAR(distance, 1.5f, 1e-3f);
}

}  // namespace

}  // namespace capsule_sweep_test
