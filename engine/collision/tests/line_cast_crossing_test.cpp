// The infinite line's casts against boxes, oriented boxes and capsules find
// the line's first crossing of the shape, wherever the shape lies along the
// line: far ahead of its origin, far behind it, or around it (the crossing
// then lies behind the origin, at a negative travel).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/collision/VxSegmentCast.h"
#include "engine/collision/tests/CastOracle.h"
#include "engine/math/VxDistance.h"

namespace line_cast_crossing_test {

using cast_oracle::cvec;

// The cases start at most 150 units from their shape's middle, so each crossing falls inside the
// scan. A case placed farther out needs a larger reach, or the oracle will report that it found
// nothing.
constexpr float kReach = 200.0f;  // the oracle scans the line from -kReach to +kReach

// The signed distance of the first point of the line inside the shape.
double firstCrossing(const VxLine& line, const std::function<bool(const VxVector4&)>& inside) {
    // The scan's parameter g runs from 0 to 1 and is mapped to a travel from -200 to 200, with 0.5
    // at the line's origin. Spread over 400 units, 40000 steps are 0.01 apart, which is within the
    // tolerance of 0.02 used below.
    const double f = cast_oracle::firstTouchScanned(
        [&](float g) { return inside(vxMad3(line.from, line.dir, -kReach + 2.0f * kReach * g)); }, 40000);
    // When nothing is found the result is the largest float, which no travel comes near, so a
    // badly placed case fails instead of passing unnoticed.
    return f < 0.0 ? kVxFloatMax : -kReach + 2.0 * kReach * f;
}

// With a unit direction the travel is a distance in world units. The slanted direction (3, 1, 0)
// would otherwise count each unit of travel as about 3.16.
VxLine lineAlong(const VxVector4& from, const VxVector4& dir) { return VxLine{from, vxNormalize3(dir)}; }

TEST(LineCastCrossing, BoxesAnywhereAlongTheLine) {
    const VxAABB box{cvec(-1, -2, -1), cvec(1, 2, 1)};
    const auto inBox = [&](const VxVector4& p) { return aabbPointDistanceSq(box, p) == 0.0f; };
    // The first crossing is the one met first along the direction, not the one nearest the origin.
    // From x = 3 heading along +x, the box from -1 to 1 is entered at x = -1, so the travel is -4
    // and not -2.
    struct Case {
        const char* what;
        VxLine line;
    } cases[] = {
        {"ahead", lineAlong(cvec(-5, 0.5f, 0), cvec(1, 0, 0))},
        {"far ahead", lineAlong(cvec(-150, 0.5f, 0), cvec(1, 0.001f, 0))},
        {"just behind", lineAlong(cvec(3, 0.5f, 0), cvec(1, 0, 0))},
        {"far behind", lineAlong(cvec(40, 0.5f, 0.2f), cvec(1, 0, 0))},
        {"far behind, slanted", lineAlong(cvec(60, 20.5f, 0.2f), cvec(3, 1, 0))},
        {"around the origin", lineAlong(cvec(0.5f, 0.5f, 0), cvec(0, 1, 0))},
        {"around, slanted", lineAlong(cvec(0.2f, -1.5f, 0.3f), cvec(1, 2, -0.5f))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double due = firstCrossing(c.line, inBox);
        f32 travel = 0.0f;
        VxHitResult h1, h2;
        ASSERT_TRUE(castLineAABB(c.line, box, &travel, &h1, &h2));
        EXPECT_NEAR(travel, due, 0.02);
        EXPECT_EQ(h1.param, travel);
        cast_oracle::expectNear3(h1.point, vxMad3(c.line.from, c.line.dir, travel), 1e-3f, "point");
        // Travel is measured along the line only, so the record for the box keeps a parameter of
        // 0.
        EXPECT_EQ(h2.param, 0.0f);
    }
    f32 travel = 0.0f;
    // The line runs parallel to x at y = 3, above the box's top at 2, so it misses at any travel.
    // Both hit records may be null.
    EXPECT_FALSE(castLineAABB(lineAlong(cvec(40, 3, 0), cvec(1, 0, 0)), box, &travel, nullptr, nullptr));
}

TEST(LineCastCrossing, OrientedBoxesThatScaleTheLine) {
    // Axes of length 3: the line's direction in box space is a third of it.
    VxOBB obb;
    // Axes of length 3 with an extent of 1 make a box reaching 3 units each way from x = 10, so it
    // spans 7 to 13. The test below states these world bounds directly and does not go through the
    // matrix.
    obb.coord = VxMatrix{{{3, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 3, 0}, {10, 0, 0, 1}}};
    obb.extent = VxVector4{1, 1, 1, 0};
    const auto inObb = [&](const VxVector4& p) {
        return std::fabs(p.x - 10) <= 3 && std::fabs(p.y) <= 3 && std::fabs(p.z) <= 3;
    };
    struct Case {
        const char* what;
        VxLine line;
    } cases[] = {
        {"ahead", lineAlong(cvec(0, 0.5f, 0), cvec(1, 0, 0))},
        {"around the origin", lineAlong(cvec(12, 0.5f, 0), cvec(1, 0, 0))},
        {"behind", lineAlong(cvec(30, 0.5f, 0), cvec(1, 0, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double due = firstCrossing(c.line, inObb);
        f32 travel = 0.0f;
        VxHitResult h1;
        ASSERT_TRUE(castLineOBB(c.line, obb, &travel, &h1, nullptr));
        // The point is compared in world space. From x = 0 the box is met after 7 units, and a
        // distance left in box space would put the point at about 2.33.
        cast_oracle::expectNear3(h1.point, vxMad3(c.line.from, c.line.dir, static_cast<float>(due)), 0.02f,
                                 "first crossing");
    }
}

TEST(LineCastCrossing, CapsulesAnywhereAlongTheLine) {
    const VxCapsule capsule{cvec(0, -2, 0), cvec(0, 2, 0), 1.0f};
    // A capsule is every point within the radius of its segment. Comparing squares gives the same
    // answer without a root.
    const auto inCapsule = [&](const VxVector4& p) {
        return segmentPointDistanceSq(VxLineSegment{capsule.p0, capsule.p1}, p) <= capsule.r * capsule.r;
    };
    // The cases cover the side, the round ends and lines parallel to the axis. For the cap ahead,
    // the line passes 0.5 above the segment's end and 0.2 beside it. It enters at x = -sqrt(1 -
    // 0.25 - 0.04), about -0.84, so the travel from -5 is about 4.16.
    struct Case {
        const char* what;
        VxLine line;
    } cases[] = {
        {"side ahead", lineAlong(cvec(-5, 0.5f, 0.2f), cvec(1, 0, 0))},
        {"side far behind", lineAlong(cvec(50, 0.5f, 0.2f), cvec(1, 0, 0))},
        {"side around the origin", lineAlong(cvec(0.3f, 0.5f, 0), cvec(1, 0, 0))},
        {"cap ahead", lineAlong(cvec(-5, 2.5f, 0.2f), cvec(1, 0, 0))},
        {"cap far behind", lineAlong(cvec(50, -2.5f, 0.2f), cvec(1, 0, 0))},
        {"cap around the origin", lineAlong(cvec(0.2f, 2.6f, 0), cvec(1, 0, 0))},
        {"along the axis, ahead", lineAlong(cvec(0.2f, -20, 0), cvec(0, 1, 0))},
        {"along the axis, far behind", lineAlong(cvec(0.2f, 40, 0), cvec(0, 1, 0))},
        {"along the axis, inside", lineAlong(cvec(0.2f, 1, 0), cvec(0, 1, 0))},
        {"against the axis, far behind", lineAlong(cvec(0.2f, -40, 0), cvec(0, -1, 0))},
        {"slanted, far behind", lineAlong(cvec(40, 20.5f, 0.1f), cvec(2, 1, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double due = firstCrossing(c.line, inCapsule);
        f32 travel = 0.0f;
        VxHitResult h1, h2;
        ASSERT_TRUE(castLineCapsule(c.line, capsule, &travel, &h1, &h2));
        EXPECT_NEAR(travel, due, 0.02);
        EXPECT_EQ(h1.param, travel);
        cast_oracle::expectNear3(h1.point, vxMad3(c.line.from, c.line.dir, travel), 1e-3f, "point");
        EXPECT_EQ(h1.hit, 1);
        EXPECT_EQ(h2.hit, 1);
    }
    f32 travel = 0.0f;
    // Both lines pass 1.5 from the axis, outside the radius of 1. The second is parallel to the
    // axis, so it meets neither the side nor a cap.
    EXPECT_FALSE(castLineCapsule(lineAlong(cvec(40, 0, 1.5f), cvec(1, 0, 0)), capsule, &travel, nullptr, nullptr));
    EXPECT_FALSE(castLineCapsule(lineAlong(cvec(1.5f, 40, 0), cvec(0, 1, 0)), capsule, &travel, nullptr, nullptr));
}

}  // namespace line_cast_crossing_test
