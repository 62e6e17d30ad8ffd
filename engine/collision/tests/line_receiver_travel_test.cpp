// The contact queries of the line-like receivers (segment, ray, line)
// against the line-like arguments and a point: the record's travel is the
// receiver's parameter at the closest approach, whichever argument kind
// gives it.

#include <gtest/gtest.h>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/VxShapeDispatch.h"
#include "engine/collision/tests/CastOracle.h"

namespace line_receiver_travel_test {

using cast_oracle::cvec;
using K = VxShapeDispatch;

// Arguments crossing the x axis at x: perpendicular to it, along y.
struct Crossing {
    VxLineSegment segment;
    VxRay ray;
    VxLine line;
    VxVector4 point;
    explicit Crossing(float x)
        : segment{cvec(x, -1, 0), cvec(x, 1, 0)}, ray{cvec(x, -1, 0), cvec(0, 1, 0)}, line{cvec(x, -2, 0),
                                                                                           cvec(0, 1, 0)},
          point(cvec(x, 0, 0)) {}
    const void* of(K::ArgKind k) const {
        switch (k) {
            case K::ARG_SEGMENT: return &segment;
            case K::ARG_RAY: return &ray;
            case K::ARG_LINE: return &line;
            default: return &point;
        }
    }
};

TEST(LineReceiverTravel, TravelIsTheReceiversParameterAtTheCrossing) {
    VxGeomLineSegment segment;
    segment.mLineSegment = VxLineSegment{cvec(0, 0, 0), cvec(5, 0, 0)};
    VxGeomRay ray;
    ray.mRay = VxRay{cvec(0, 0, 0), cvec(1, 0, 0)};
    VxGeomLine line;
    line.mLine = VxLine{cvec(0, 0, 0), cvec(1, 0, 0)};
    struct Case {
        const char* receiverName;
        const VxGeometry& receiver;
        K::ArgKind kind;
        float x;  // where the argument crosses; the travel due
    } cases[] = {
        {"segment", segment, K::ARG_SEGMENT, 2.5f},
        {"segment", segment, K::ARG_RAY, 1.5f},
        {"segment", segment, K::ARG_LINE, 4.0f},
        {"segment", segment, K::ARG_POINT, 2.5f},
        {"ray", ray, K::ARG_SEGMENT, 2.0f},
        {"ray", ray, K::ARG_RAY, 7.0f},
        {"ray", ray, K::ARG_LINE, 0.5f},
        {"ray", ray, K::ARG_POINT, 3.0f},
        {"line", line, K::ARG_SEGMENT, 2.0f},
        {"line", line, K::ARG_RAY, 6.0f},
        {"line", line, K::ARG_LINE, -1.5f},
        {"line", line, K::ARG_POINT, -4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.receiverName << " against kind " << c.kind);
        const Crossing arg(c.x);
        VxHitResult out;
        ASSERT_TRUE(K::collide(c.receiver, c.kind, arg.of(c.kind), &out));
        EXPECT_EQ(out.hit, 1);
        EXPECT_NEAR(out.param, c.x, 1e-5f);
        EXPECT_EQ(out.separation, 0.0f);
    }
}

// An argument that passes beside the receiver is no hit, and the record
// still carries the receiver's parameter of the closest approach.
TEST(LineReceiverTravel, APassingArgumentIsNoHitWithItsParameter) {
    VxGeomRay ray;
    ray.mRay = VxRay{cvec(0, 0, 0), cvec(1, 0, 0)};
    const VxVector4 point = cvec(3, 0.5f, 0);
    VxHitResult out;
    EXPECT_FALSE(K::collide(ray, K::ARG_POINT, &point, &out));
    EXPECT_EQ(out.hit, 0);
    EXPECT_NEAR(out.param, 3.0f, 1e-5f);
}

}  // namespace line_receiver_travel_test
