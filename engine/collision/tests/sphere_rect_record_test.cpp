// The sphere against a collision rectangle keeps the sphere-plane record
// wherever no edge or corner replaces it: over the rectangle, and when the
// sphere does not reach the rectangle's plane (a miss that still tells how
// far off the plane the sphere is).

#include <gtest/gtest.h>

#include "engine/collision/VxRectContactQuery.h"
#include "engine/collision/tests/CastOracle.h"

namespace sphere_rect_record_test {

using cast_oracle::cvec;

CollisionRect unitSquare() {
    // The unit square in the y = 0 plane: P0 at the origin, u along x, v along z.
    CollisionRect rect;
    rect.p0 = cvec(0, 0, 0);
    rect.p1 = cvec(0, 0, 1);
    rect.p2 = cvec(1, 0, 0);
    rect.p3 = cvec(1, 0, 1);
    rect.normal = cvec(0, 1, 0);
    rect.width = 1.0f;
    rect.height = 1.0f;
    rect.u = cvec(1, 0, 0);
    rect.v = cvec(0, 0, 1);
    return rect;
}

TEST(SphereRectRecord, AMissOfThePlaneWritesThePlaneRecord) {
    const CollisionRect rect = unitSquare();
    struct Case {
        const char* what;
        VxVector4 centre;
        float separation;
        VxVector4 point;
        VxVector4 normal;
    } cases[] = {
        {"above", cvec(0.5f, 3, 0.5f), 2.5f, cvec(0.5f, 2.5f, 0.5f), cvec(0, -1, 0)},
        {"below", cvec(0.5f, -2, 0.5f), 1.5f, cvec(0.5f, -1.5f, 0.5f), cvec(0, 1, 0)},
        {"above, beside it", cvec(4, 3, 0.5f), 2.5f, cvec(4, 2.5f, 0.5f), cvec(0, -1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VxHitResult r;
        int code = 77;
        EXPECT_FALSE(collideSphereCollisionRect(cast_oracle::sphere(c.centre, 0.5f), rect, &r, &code));
        EXPECT_EQ(code, 77);
        EXPECT_EQ(r.hit, 0);
        EXPECT_NEAR(r.separation, c.separation, 1e-5f);
        cast_oracle::expectNear3(r.point, c.point, 1e-5f, "point");
        cast_oracle::expectNear3(r.normal, c.normal, 1e-5f, "normal");
    }
    // Over the rectangle the plane record stands with code 0.
    VxHitResult r;
    int code = -1;
    EXPECT_TRUE(collideSphereCollisionRect(cast_oracle::sphere(cvec(0.5f, 0.2f, 0.5f), 0.5f), rect, &r, &code));
    EXPECT_EQ(code, 0);
    EXPECT_NEAR(r.separation, -0.3f, 1e-6f);
    EXPECT_FALSE(collideSphereCollisionRect(cast_oracle::sphere(cvec(0.5f, 3, 0.5f), 0.5f), rect, nullptr, nullptr));
}

}  // namespace sphere_rect_record_test
