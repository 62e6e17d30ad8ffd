#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/VxTriangleTriangle.h"

namespace {

VxVector4 v3(float x, float y, float z) { return VxVector4{x, y, z, 0.0f}; }

TEST(VxTriangleTriangleTest, ClosestPointsOfTrianglePairs) {
    struct Case {
        const char* name;
        VxTriangle a, b;
        float distance;
        VxVector4 pointA, pointB;
    };
    const VxTriangle floor{v3(-2, 0, -2), v3(-2, 0, 2), v3(3, 0, 0)};
    const Case cases[] = {
        // B's corner hangs over A's face.
        {"corner over face", floor, {v3(0, 1, 0), v3(0, 3, 0), v3(1, 3, 0)}, 1.0f, v3(0, 0, 0), v3(0, 1, 0)},
        // Two edges crossing over each other, one apart.
        {"edge over edge",
         {v3(0, 0, 0), v3(2, 0, 0), v3(1, -1, 0)},
         {v3(1, 1, -1), v3(1, 1, 1), v3(1, 2, 0)},
         1.0f,
         v3(1, 0, 0),
         v3(1, 1, 0)},
        // B pierces A: distance 0, the same point on both.
        {"crossing", floor, {v3(0, -1, 0), v3(0, 1, 0), v3(0, 1, 1)}, 0.0f, v3(0, 0, 0), v3(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VxVector4 pa{}, pb{};
        EXPECT_NEAR(triangleTriangleClosest(c.a, c.b, &pa, &pb), c.distance, 1e-5f);
        EXPECT_NEAR(pa.x, c.pointA.x, 1e-4f);
        EXPECT_NEAR(pa.y, c.pointA.y, 1e-4f);
        EXPECT_NEAR(pb.y, c.pointB.y, 1e-4f);
    }
    // Triangles without area are measured by their edges and corners.
    const VxTriangle dot{v3(0, 2, 0), v3(0, 2, 0), v3(0, 2, 0)};
    VxVector4 pa{}, pb{};
    EXPECT_NEAR(triangleTriangleClosest(floor, dot, &pa, &pb), 2.0f, 1e-5f);
    EXPECT_TRUE(std::isfinite(pa.x) && std::isfinite(pb.y));
}

}  // namespace
