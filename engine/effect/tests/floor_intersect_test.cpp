// The floor plane tests of particle collision: a segment crossing the plane
// and a sphere moving onto it, with the contact point, the normal toward the
// side the test came from and the distance along the movement.

#include <gtest/gtest.h>

#include "engine/effect/EffectMath.h"

namespace floor_intersect_test {

struct Case {
    const char* name;
    bool sphere;
    VxVector4 a;  // segment start or sphere centre
    VxVector4 b;  // segment end or movement
    f32 radius;
    bool hit;
    VxVector4 point;
    f32 normalY;
    f32 distance;
};

TEST(FloorIntersectTest, SegmentsAndSweptSpheresAgainstThePlane) {
    // The plane y = 1 (plane value -1).
    const Case cases[] = {
        {"segment down through", false, {0, 3, 0, 0}, {0, -1, 0, 0}, 0, true, {0, 1, 0, 0}, 1, 2},
        {"segment up through", false, {2, 0, 0, 0}, {2, 2, 4, 0}, 0, true, {2, 1, 2, 0}, -1, 2.2360680f},
        {"segment above", false, {0, 3, 0, 0}, {0, 2, 0, 0}, 0, false, {}, 0, 0},
        {"segment almost level", false, {0, 1.0004f, 0, 0}, {5, 0.9999f, 0, 0}, 0, false, {}, 0, 0},
        {"sphere falls on", true, {0, 4, 0, 0}, {0, -4, 0, 0}, 1, true, {0, 1, 0, 0}, 1, 2},
        {"sphere short of it", true, {0, 4, 0, 0}, {0, -1, 0, 0}, 1, false, {}, 0, 0},
        {"sphere already touching", true, {3, 1.5f, 0, 0}, {0, 0, 0, 0}, 1, true, {3, 1, 0, 0}, 1, 0},
        {"sphere rising from below", true, {0, -2, 0, 0}, {0, 4, 0, 0}, 1, true, {0, 1, 0, 0}, -1, 2},
        {"sphere sliding level", true, {0, 3, 0, 0}, {5, 0.0005f, 0, 0}, 1, false, {}, 0, 0},
    };
    for (const Case& c : cases) {
        FloorHit hit{};
        f32 distance = -1.0f;
        const bool got = c.sphere ? intersectSphereSweepFloor(c.a, c.radius, -1.0f, c.b, &distance, &hit)
                                  : intersectSegmentFloor(c.a, c.b, -1.0f, &distance, &hit);
        ASSERT_EQ(got, c.hit) << c.name;
        if (!got) continue;
        EXPECT_NEAR(hit.mPoint.x, c.point.x, 1e-5f) << c.name;
        EXPECT_NEAR(hit.mPoint.y, c.point.y, 1e-5f) << c.name;
        EXPECT_NEAR(hit.mPoint.z, c.point.z, 1e-5f) << c.name;
        EXPECT_FLOAT_EQ(hit.mNormal.y, c.normalY) << c.name;
        EXPECT_NEAR(distance, c.distance, 1e-5f) << c.name;
        EXPECT_FLOAT_EQ(hit.mDistance, distance) << c.name;
    }
}

}  // namespace floor_intersect_test
