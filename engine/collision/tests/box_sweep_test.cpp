// Swept tests of a moving box against boxes, capsules, oriented boxes and
// spheres: the static answer for shapes already touching, short and
// receding motions, the time and distance of a swept contact and the two
// records' normals.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/collision/VxCollisionMpr.h"

namespace box_sweep_test {

namespace {

VxAABB unitBox() { return VxAABB{{0, 0, 0, 0}, {1, 1, 1, 0}}; }

VxSphere sphereAt(float x, float y, float z, float r) {
    VxSphere s;
    s.pos = VxVector4{x, y, z, r};
    return s;
}

TEST(BoxSweepTest, TouchingShortAndReceding) {
    f32 distance = -1.0f;
    VxHitResult box, shape;
    EXPECT_TRUE(
        sweepAABBSphere(unitBox(), sphereAt(1.2f, 0.5f, 0.5f, 0.5f), VxVector4{5, 0, 0, 0}, &distance, &box, &shape));
    EXPECT_EQ(distance, 0.0f);
    EXPECT_GT(box.normal.x, 0.9f);  // towards the sphere
    EXPECT_LT(shape.normal.x, -0.9f);

    const VxSphere far = sphereAt(4, 0.5f, 0.5f, 0.5f);
    EXPECT_FALSE(sweepAABBSphere(unitBox(), far, VxVector4{1e-4f, 0, 0, 0}, &distance, nullptr, nullptr));
    EXPECT_FALSE(sweepAABBSphere(unitBox(), far, VxVector4{-5, 0, 0, 0}, nullptr, nullptr, nullptr));
    EXPECT_FALSE(sweepAABBSphere(unitBox(), far, VxVector4{1, 0, 0, 0}, nullptr, nullptr, nullptr));  // too short
}

TEST(BoxSweepTest, SweptContacts) {
    const VxVector4 motion{4, 0, 0, 0};
    VxHitResult box, shape;
    f32 distance = -1.0f;

    ASSERT_TRUE(sweepAABBSphere(unitBox(), sphereAt(4, 0.5f, 0.5f, 0.5f), motion, &distance, &box, &shape));
    EXPECT_EQ(distance, box.param);  // the travel output gets the box record's travel
    EXPECT_NEAR(box.param, 2.5f, 1e-2f);
    EXPECT_EQ(shape.param, 0.0f);
    EXPECT_NEAR(box.normal.x, -shape.normal.x, 1e-5f);

    const VxAABB other{{3, 0, 0, 0}, {4, 1, 1, 0}};
    ASSERT_TRUE(sweepAABBAABB(unitBox(), other, motion, nullptr, &box, &shape));
    EXPECT_NEAR(box.param, 2.0f, 1e-2f);

    VxCapsule capsule;
    capsule.p0 = VxVector4{3, -2, 0.5f, 0};
    capsule.p1 = VxVector4{3, 2, 0.5f, 0};
    capsule.r = 0.5f;
    ASSERT_TRUE(sweepAABBCapsule(unitBox(), capsule, motion, nullptr, &box, &shape));
    EXPECT_NEAR(box.param, 1.5f, 1e-2f);

    VxOBB obb;
    obb.coord = vxIdentity();
    obb.coord.m[3][0] = 4.0f, obb.coord.m[3][1] = 0.5f, obb.coord.m[3][2] = 0.5f;
    obb.extent = VxVector4{0.5f, 0.5f, 0.5f, 0};
    ASSERT_TRUE(sweepAABBOBB(unitBox(), obb, motion, nullptr, &box, nullptr));
    EXPECT_NEAR(box.param, 2.5f, 1e-2f);

    // Touching exactly at the end of the motion.
    const VxAABB end{{3, 0, 0, 0}, {4, 1, 1, 0}};
    ASSERT_TRUE(sweepAABBAABB(unitBox(), end, VxVector4{2, 0, 0, 0}, nullptr, &box, nullptr));
    EXPECT_NEAR(box.param, 2.0f, 1e-3f);
}

}  // namespace

// A flat box passing a point sphere just beside its face: the portal search
// of a box without thickness found a contact behind the start (a negative
// travel). The contact is reported within the motion, at about the travel
// that closes the gap.
TEST(BoxSweepTest, AFlatBoxNeverReportsAContactBehindItsStart) {
    const VxAABB flat{{-3.9954834f, -5.5315175f, -4.0073547f, 0}, {-3.9954834f, -2.4665294f, -3.9926453f, 0}};
    const VxVector4 motion{-8, -8, -8, 0};
    VxHitResult box, shape;
    if (sweepAABBSphere(flat, sphereAt(-4, -4, -4, 0), motion, nullptr, &box, &shape)) {
        EXPECT_GE(box.param, 0.0f);
        EXPECT_LE(box.param, 0.02f);  // the gap of 0.0045 in x closes after a travel of about 0.008
    }
}

}  // namespace box_sweep_test
