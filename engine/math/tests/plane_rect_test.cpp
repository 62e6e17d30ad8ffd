/*
 * Checks the rectangle, segment and capsule builders against values worked out by hand, or against
 * geometric rules where the plane is tilted. Each test fills its own local struct through a
 * builder, then reads the fields directly or through the center and size helpers, which should
 * give back the builder's inputs. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/VxPlaneRect.h"

namespace plane_rect_test {

namespace {

// The default w of 0 means a call with three numbers still checks w, which catches an input w
// leaking into a result. A failure is reported at these lines, not at the caller's.
void expectVec(const VxVector4& v, float x, float y, float z, float w = 0.0f) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
    EXPECT_NEAR(v.w, w, 1e-5f);
}

}  // namespace

TEST(PlaneRect, CollisionRectangleFacingUp) {
    VxRect3dCollision r;
    r.mReserved[0] = 7.0f;
    r.mReserved[1] = 8.0f;
    clearRect3dCollision(r);
    // Both w inputs are 9 so that a leak would show: the plane's w must come out as -dot(normal,
    // center) = 0, and the corners' w as 0.
    buildRect3dCollision(r, {0, 1, 0, 9}, {0, 0, 0, 9}, 2.0f, 4.0f);
    // Corner order is (-,-), (-,+), (+,-), (+,+) along the first and second edge. So mEdge1 is
    // corner 2 minus corner 0, and mEdge2 is corner 1 minus corner 0.
    expectVec(r.mCorner[0], -1, 0, -2);
    expectVec(r.mCorner[1], -1, 0, 2);
    expectVec(r.mCorner[2], 1, 0, -2);
    expectVec(r.mCorner[3], 1, 0, 2);
    expectVec(r.mPlane, 0, 1, 0, 0);
    expectVec(r.mEdge1, 2, 0, 0);
    expectVec(r.mEdge2, 0, 0, 4);
    EXPECT_FLOAT_EQ(r.mLength1, 2.0f);
    EXPECT_FLOAT_EQ(r.mLength2, 4.0f);
    expectVec(r.mDir1, 1, 0, 0);
    expectVec(r.mDir2, 0, 0, 1);
    EXPECT_EQ(r.mReserved[0], 7.0f);  // left as they were
    EXPECT_EQ(r.mReserved[1], 8.0f);

    expectVec(rectCollisionCenter(r), 0, 0, 0);
    float sx, sy;
    rectCollisionSize(r, sx, sy);
    EXPECT_FLOAT_EQ(sx, 2.0f);
    EXPECT_FLOAT_EQ(sy, 4.0f);
}

TEST(PlaneRect, CollisionRectangleInOtherPlanes) {
    struct Case {
        VxVector4 normal;
        VxVector4 center;
    };
    // Keeps the slanted normal at unit length, since h*h + h*h = 1.
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {{0, -1, 0, 0}, {1, 2, 3, 0}},  // the half-turn case
        {{1, 0, 0, 0}, {0, 5, 0, 0}},
        {{0, 0, -1, 0}, {-2, 0, 1, 0}},
        {{h, h, 0, 0}, {3, 3, 3, 0}},
    };
    for (const Case& c : cases) {
        VxRect3dCollision r{};
        buildRect3dCollision(r, c.normal, c.center, 3.0f, 5.0f);
        EXPECT_NEAR(r.mLength1, 3.0f, 1e-5f);
        EXPECT_NEAR(r.mLength2, 5.0f, 1e-5f);
        // The edges lie in the plane and are square to each other.
        EXPECT_NEAR(vxDot3(r.mEdge1, c.normal), 0.0f, 1e-5f);
        EXPECT_NEAR(vxDot3(r.mEdge2, c.normal), 0.0f, 1e-5f);
        EXPECT_NEAR(vxDot3(r.mEdge1, r.mEdge2), 0.0f, 1e-5f);
        // For the first case dot(normal, center) is -2, so w is 2, and a corner at y = 2 gives -2
        // + 2 = 0 below.
        EXPECT_NEAR(r.mPlane.w, -vxDot3(c.normal, c.center), 1e-5f);
        for (const VxVector4& corner : r.mCorner) {
            EXPECT_NEAR(vxDot3(corner, c.normal) + r.mPlane.w, 0.0f, 1e-5f);
            EXPECT_EQ(corner.w, 0.0f);
        }
        const VxVector4 center = rectCollisionCenter(r);
        expectVec(center, c.center.x, c.center.y, c.center.z);
        EXPECT_NEAR(vxLength3(r.mDir1), 1.0f, 1e-5f);
        EXPECT_NEAR(vxLength3(r.mDir2), 1.0f, 1e-5f);
    }
    // Facing down: the x axis turns over, the z axis stays.
    VxRect3dCollision r{};
    buildRect3dCollision(r, {0, -1, 0, 0}, {0, 0, 0, 0}, 2.0f, 4.0f);
    expectVec(r.mDir1, -1, 0, 0);
    expectVec(r.mDir2, 0, 0, 1);
    expectVec(r.mPlane, 0, -1, 0, 0);
}

TEST(PlaneRect, CollisionRectangleOfSizeZeroKeepsAUnitDirection) {
    VxRect3dCollision r{};
    buildRect3dCollision(r, {0, 1, 0, 0}, {1, 1, 1, 0}, 0.0f, 2.0f);
    EXPECT_EQ(r.mLength1, 0.0f);
    // With a length of 0 the direction can't be had by dividing edge by length (0/0 is NaN), yet
    // it must still be the unit x axis.
    expectVec(r.mDir1, 1, 0, 0);
    expectVec(r.mDir2, 0, 0, 1);
    for (const VxVector4& corner : r.mCorner) EXPECT_EQ(corner.x, 1.0f);
}

TEST(PlaneRect, XZRectangleCornersAndReadBack) {
    VxRect3dXZ r;
    r.mReserved[0] = 1.5f;
    buildRect3dXZ(r, 10.0f, 20.0f, 4.0f, 6.0f, 2.5f);
    // Center plus or minus half the size: 10 ± 2 in x and 20 ± 3 in z, in the same corner order as
    // the collision rectangle.
    const float corners[4][2] = {{8, 17}, {8, 23}, {12, 17}, {12, 23}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(r.mCorner[i][0], corners[i][0]);
        EXPECT_FLOAT_EQ(r.mCorner[i][1], corners[i][1]);
    }
    EXPECT_FLOAT_EQ(r.mHeight, 2.5f);
    EXPECT_EQ(r.mReserved[0], 1.5f);
    float x, z;
    rectXZCenter(r, x, z);
    EXPECT_FLOAT_EQ(x, 10.0f);
    EXPECT_FLOAT_EQ(z, 20.0f);
    rectXZSize(r, x, z);
    EXPECT_FLOAT_EQ(x, 4.0f);
    EXPECT_FLOAT_EQ(z, 6.0f);
}

TEST(PlaneRect, Rect3dAndTwoPointValues) {
    VxRect3d r;
    buildRect3d(r, {0, 0, 1, 5}, {7, 8, 9, 5}, 2.0f, 3.0f);
    const float expected[8] = {0, 0, 1, 2, 7, 8, 9, 3};
    // Reads the struct as eight floats in a row, which pins its layout: normal, first size,
    // position, second size. The sizes sit in the fourth slots, where the inputs' w of 5 must not
    // appear.
    const float* words = &r.mNormalX;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(words[i], expected[i]) << i;

    VxLineSegment s;
    initSegmentValue(s, {1, 2, 3, 4}, {5, 6, 7, 8});
    // The input w values 4 and 8 must be dropped, as the default w of 0 is checked here and for
    // the capsule.
    expectVec(s.p0, 1, 2, 3);
    expectVec(s.p1, 5, 6, 7);
    VxCapsule c;
    initCapsuleValue(c, {1, 2, 3, 4}, {5, 6, 7, 8}, 0.5f);
    expectVec(c.p0, 1, 2, 3);
    expectVec(c.p1, 5, 6, 7);
    EXPECT_EQ(c.r, 0.5f);
}

}  // namespace plane_rect_test
