// The box sweeps against a sphere, an oriented box, a box and a capsule
// hand their travel to the caller's travel output, the same distance along
// the motion as the box's record holds; a miss leaves the output alone.

#include <gtest/gtest.h>

#include <functional>

#include "engine/collision/VxCollisionMpr.h"
#include "engine/collision/tests/CastOracle.h"

namespace box_sweep_travel_test {

using cast_oracle::cvec;

using Sweep = std::function<bool(const VxAABB&, const VxVector4&, f32*, VxHitResult*, VxHitResult*)>;

TEST(BoxSweepTravel, TheTravelOutputIsTheBoxRecordsTravel) {
    const VxSphere sphere = cast_oracle::sphere(cvec(5, 0.2f, 0), 1.0f);
    const VxAABB target{cvec(4, -1, -1), cvec(6, 1, 1)};
    VxOBB obb;
    obb.coord = VxMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 0, 0, 1}}};
    obb.extent = VxVector4{1, 1, 1, 0};
    const VxCapsule capsule{cvec(5, -1, 0), cvec(5, 1, 0), 1.0f};
    struct Case {
        const char* what;
        Sweep sweep;
    } cases[] = {
        {"sphere",
         [&](const VxAABB& b, const VxVector4& m, f32* t, VxHitResult* h1, VxHitResult* h2) {
             return sweepAABBSphere(b, sphere, m, t, h1, h2);
         }},
        {"oriented box",
         [&](const VxAABB& b, const VxVector4& m, f32* t, VxHitResult* h1, VxHitResult* h2) {
             return sweepAABBOBB(b, obb, m, t, h1, h2);
         }},
        {"box",
         [&](const VxAABB& b, const VxVector4& m, f32* t, VxHitResult* h1, VxHitResult* h2) {
             return sweepAABBAABB(b, target, m, t, h1, h2);
         }},
        {"capsule",
         [&](const VxAABB& b, const VxVector4& m, f32* t, VxHitResult* h1, VxHitResult* h2) {
             return sweepAABBCapsule(b, capsule, m, t, h1, h2);
         }},
    };
    const VxAABB box{cvec(-1, -1, -1), cvec(1, 1, 1)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Face to face after 3 of the motion's 10.
        f32 travel = -1.0f;
        VxHitResult h1, h2;
        ASSERT_TRUE(c.sweep(box, cvec(10, 0, 0), &travel, &h1, &h2));
        EXPECT_NEAR(travel, 3.0f, 0.01f);
        EXPECT_EQ(travel, h1.param);
        // Already touching: travel 0.
        travel = -1.0f;
        const VxAABB near{cvec(2.5f, -1, -1), cvec(4.5f, 1, 1)};
        ASSERT_TRUE(c.sweep(near, cvec(10, 0, 0), &travel, &h1, &h2));
        EXPECT_EQ(travel, 0.0f);
        // Moving away: no hit, the output untouched.
        travel = -1.0f;
        EXPECT_FALSE(c.sweep(box, cvec(-10, 0, 0), &travel, &h1, &h2));
        EXPECT_EQ(travel, -1.0f);
        // Without outputs.
        EXPECT_TRUE(c.sweep(box, cvec(10, 0, 0), nullptr, nullptr, nullptr));
    }
}

}  // namespace box_sweep_travel_test
