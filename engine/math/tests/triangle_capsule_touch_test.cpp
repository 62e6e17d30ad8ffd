// The triangle-capsule overlap counts a capsule as touching while the
// squared distance of its axis from the triangle exceeds the squared radius
// by at most 0.001, as the triangle-sphere test does; a capsule with an axis
// that short is its start sphere.

#include <gtest/gtest.h>

#include "engine/math/VxOverlapTriangle.h"

namespace triangle_capsule_touch_test {

VxVector4 v(float x, float y, float z) { return VxVector4{x, y, z, 0.0f}; }

TEST(TriangleCapsuleTouch, WithinTheSlackOfTheSquaredRadius) {
    const VxTriangle tri{v(-2, -2, 0), v(2, -2, 0), v(0, 2, 0)};
    struct Case {
        const char* what;
        VxCapsule capsule;
        bool overlap;
    } cases[] = {
        // Surface 0.01 above: 0.03^2 - 0.02^2 = 0.0005.
        {"thin, 0.01 away", {v(-1, 0, 0.03f), v(1, 0, 0.03f), 0.02f}, true},
        // 1.0004^2 - 1 = 0.0008.
        {"wide, 0.0004 away", {v(-1, 0, 1.0004f), v(1, 0, 1.0004f), 1.0f}, true},
        // 1.01^2 - 1 = 0.0201.
        {"wide, 0.01 away", {v(-1, 0, 1.01f), v(1, 0, 1.01f), 1.0f}, false},
        {"through the plane", {v(0, 0, -1), v(0, 0, 1), 0.1f}, true},
        {"end 0.01 above", {v(0, 0, 0.03f), v(0, 0, 2), 0.02f}, true},
        {"end 0.1 above", {v(0, 0, 0.12f), v(0, 0, 2), 0.02f}, false},
        {"short axis, 0.01 away", {v(0, 0, 0.03f), v(0.01f, 0, 0.03f), 0.02f}, true},
        {"no axis, 0.01 away", {v(0, 0, 0.03f), v(0, 0, 0.03f), 0.02f}, true},
        {"no axis, far", {v(0, 0, 0.5f), v(0, 0, 0.5f), 0.02f}, false},
        {"beside the edge", {v(3, 0, -1), v(3, 0, 1), 0.5f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(testTriangleCapsule(tri, c.capsule), c.overlap);
    }
}

}  // namespace triangle_capsule_touch_test
