// The triangle-box contact: the triangle's contact point lies on the
// triangle and the box's on the box, for triangles lying on a face of the
// box, resting on it by an edge or a corner, or cutting into it.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/collision/VxContactQuery.h"
#include "engine/collision/VxTriangleContactQuery.h"
#include "engine/math/VxDistance.h"
#include "engine/math/VxShapeOps.h"

namespace triangle_box_contact_point_test {

VxVector4 v(float x, float y, float z) { return VxVector4{x, y, z, 0.0f}; }

TEST(TriangleBoxContactPoint, ThePointsLieOnTheirShapes) {
    const VxAABB box{v(-1, -1, -1), v(1, 1, 1)};
    struct Case {
        const char* what;
        VxTriangle tri;
        bool hit;
        float separation;
    } cases[] = {
        {"flat on the top, a corner over it", {v(0.5f, 1, 0.5f), v(3, 1, 0.5f), v(0.5f, 1, 3)}, true, 0.0f},
        {"flat on the top, an edge over it", {v(-0.5f, 1, 0.5f), v(3, 1, 0.5f), v(0.5f, 1, 3)}, true, 0.0f},
        {"flat on the top, around it", {v(-5, 1, -5), v(5, 1, -5), v(0, 1, 5)}, true, 0.0f},
        {"flat above the top", {v(0.5f, 1.5f, 0.5f), v(3, 1.5f, 0.5f), v(0.5f, 1.5f, 3)}, false, 0.5f},
        {"standing on an edge", {v(-3, 1, 0), v(3, 1, 0), v(0, 4, 0)}, true, 0.0f},
        {"beside a corner", {v(2, 2, 2), v(4, 2, 2), v(2, 4, 2)}, false, std::sqrt(3.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VxHitResult rt, rb;
        EXPECT_EQ(collideTriangleAABB(c.tri, box, &rt, &rb), c.hit);
        EXPECT_NEAR(rt.separation, c.separation, 1e-4f);
        EXPECT_LT(pointTriangleDistanceSq(c.tri, rt.point), 1e-8f);
        EXPECT_LT(aabbPointDistanceSq(box, rb.point), 1e-8f);
        EXPECT_NEAR(std::sqrt(vxLengthSq3(vxSub3(rb.point, rt.point))), std::fabs(c.separation), 1e-4f);
    }
}

}  // namespace triangle_box_contact_point_test
