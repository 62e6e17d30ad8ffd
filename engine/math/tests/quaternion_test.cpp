#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/VxConstants.h"
#include "engine/math/VxQuaternion.h"

namespace {

// A turn of `degrees` about a unit axis, written as the quaternion with the
// sign the largest-diagonal method gives: the component of the dominant
// diagonal element positive, w free.
struct TurnCase {
    const char* name;
    VxVector4 axis;
    float degrees;
    VxVector4 rows;  // what quaternionFromRows gives
};

VxVector4 turn(const VxVector4& axis, float degrees) {
    const float h = degrees * kVxDegToRad * 0.5f, s = std::sin(h);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(h)};
}

const float kR = std::sqrt(0.5f);

const TurnCase kTurns[] = {
    {"identity", {1, 0, 0, 0}, 0.0f, {0, 0, 0, 1}},
    {"quarter about x (trace)", {1, 0, 0, 0}, 90.0f, {kR, 0, 0, kR}},
    {"quarter about y (trace)", {0, 1, 0, 0}, 90.0f, {0, kR, 0, kR}},
    {"quarter back about z (trace)", {0, 0, 1, 0}, -90.0f, {0, 0, -kR, kR}},
    {"half about x (x dominant)", {1, 0, 0, 0}, 180.0f, {1, 0, 0, 0}},
    {"half about y (y dominant)", {0, 1, 0, 0}, 180.0f, {0, 1, 0, 0}},
    {"half about z (z dominant)", {0, 0, 1, 0}, 180.0f, {0, 0, 1, 0}},
    {"half about x = -y (tie, x wins)", {kR, -kR, 0, 0}, 180.0f, {kR, -kR, 0, 0}},
    {"half about y = z (tie, y wins)", {0, kR, kR, 0}, 180.0f, {0, kR, kR, 0}},
    // Past a half turn the dominant component stays positive and w turns
    // negative; quaternionFromMatrix then negates the whole.
    {"200 about x", {1, 0, 0, 0}, 200.0f, {std::sin(100.0f * kVxDegToRad), 0, 0, std::cos(100.0f * kVxDegToRad)}},
    {"-200 about y", {0, 1, 0, 0}, -200.0f, {0, std::sin(100.0f * kVxDegToRad), 0, -std::cos(100.0f * kVxDegToRad)}},
    {"220 about z", {0, 0, 1, 0}, 220.0f, {0, 0, std::sin(110.0f * kVxDegToRad), std::cos(110.0f * kVxDegToRad)}},
};

TEST(Quaternion, FromRowsAndFromMatrixOverTurns) {
    for (const TurnCase& c : kTurns) {
        const VxMatrix m = quaternionToMatrix(turn(c.axis, c.degrees));
        const VxVector4 rows = quaternionFromRows(m);
        EXPECT_NEAR(rows.x, c.rows.x, 1e-6f) << c.name;
        EXPECT_NEAR(rows.y, c.rows.y, 1e-6f) << c.name;
        EXPECT_NEAR(rows.z, c.rows.z, 1e-6f) << c.name;
        EXPECT_NEAR(rows.w, c.rows.w, 1e-6f) << c.name;

        // The same rotation with w kept at or above 0, bit for bit the rows
        // result or its negation.
        const VxVector4 q = quaternionFromMatrix(m);
        const float sign = rows.w < 0.0f ? -1.0f : 1.0f;
        EXPECT_EQ(q.x, sign * rows.x) << c.name;
        EXPECT_EQ(q.y, sign * rows.y) << c.name;
        EXPECT_EQ(q.z, sign * rows.z) << c.name;
        EXPECT_EQ(q.w, sign * rows.w) << c.name;
        EXPECT_GE(q.w, 0.0f) << c.name;

        // Either sign turns back into the matrix it came from.
        for (const VxVector4& back : {rows, q}) {
            const VxMatrix r = quaternionToMatrix(back);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) EXPECT_NEAR(r.m[i][j], m.m[i][j], 2e-6f) << c.name << " " << i << j;
        }
    }
}

}  // namespace
