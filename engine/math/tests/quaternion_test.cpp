#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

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

// The products of the unit quaternions i, j, k (b applied first, then a).
TEST(Quaternion, MultiplyIsTheHamiltonProduct) {
    const VxVector4 one{0, 0, 0, 1}, i{1, 0, 0, 0}, j{0, 1, 0, 0}, k{0, 0, 1, 0};
    const VxVector4 minus{0, 0, 0, -1}, mi{-1, 0, 0, 0}, mj{0, -1, 0, 0}, mk{0, 0, -1, 0};
    struct Case {
        const char* name;
        VxVector4 a, b, ab;
    } cases[] = {
        {"1 1", one, one, one}, {"1 i", one, i, i}, {"i i", i, i, minus}, {"i j", i, j, k},  {"j i", j, i, mk},
        {"j k", j, k, i},       {"k j", k, j, mi},  {"k i", k, i, j},     {"i k", i, k, mj},
    };
    for (const Case& c : cases) {
        const VxVector4 r = quaternionMultiply(c.a, c.b);
        EXPECT_EQ(r.x, c.ab.x) << c.name;
        EXPECT_EQ(r.y, c.ab.y) << c.name;
        EXPECT_EQ(r.z, c.ab.z) << c.name;
        EXPECT_EQ(r.w, c.ab.w) << c.name;
    }
    // With row vectors, a b turns as R(b) then R(a): R(a b) = R(b) R(a).
    const VxVector4 a = turn({0, 0.6f, 0.8f, 0}, 70.0f), b = turn({1, 0, 0, 0}, -35.0f);
    const VxMatrix ab = quaternionToMatrix(quaternionMultiply(a, b));
    const VxMatrix ba = vxMul(quaternionToMatrix(b), quaternionToMatrix(a));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(ab.m[r][c], ba.m[r][c], 2e-6f) << r << c;
}

TEST(Quaternion, FrameIsTheRotationPlaced) {
    const VxVector4 q = turn({0, 0.6f, 0.8f, 0}, 50.0f);
    const VxMatrix r = quaternionToMatrix(q), f = quaternionFrame(q, {1, -2, 3, 9}), o = quaternionFrame(q);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(f.m[i][j], r.m[i][j]);
            EXPECT_EQ(o.m[i][j], r.m[i][j]);
        }
        EXPECT_EQ(f.m[i][3], 0.0f);
    }
    EXPECT_EQ(r.m[3][3], 0.0f);
    const float at[4] = {1, -2, 3, 1};
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(f.m[3][j], at[j]);
        EXPECT_EQ(o.m[3][j], j == 3 ? 1.0f : 0.0f);
    }
}

// Each order is the product of the axis rotations in that order, bit for
// bit for finite angles (signed zeros included); a non-finite angle spoils
// only rows 0-2, never row 3 or column 3.
TEST(Quaternion, EulerOrdersAreTheProductsOfTheirAxes) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const VxVector4 angles[] = {{0.3f, -0.7f, 1.1f, 0},   {0, 0, 0, 0},
                                {-0.0f, 0, -0.0f, 0},     {kVxPi, -kVxHalfPi, 2.5f, 0},
                                {4.0f, 1e-30f, -3.9f, 0}, {-kVxPi, kVxPi, kVxHalfPi, 0}};
    for (const VxVector4& a : angles) {
        const VxMatrix x = matrixRotationX(a.x), y = matrixRotationY(a.y), z = matrixRotationZ(a.z);
        const VxMatrix factors[6] = {vxMul(vxMul(x, y), z), vxMul(vxMul(x, z), y), vxMul(vxMul(y, x), z),
                                     vxMul(vxMul(y, z), x), vxMul(vxMul(z, x), y), vxMul(vxMul(z, y), x)};
        for (u32 order = 0; order < 6; ++order) {
            const VxMatrix m = matrixFromEulerOrder(a, order);
            EXPECT_EQ(std::memcmp(&m, &factors[order], sizeof m), 0) << order << " " << a.x << " " << a.y << " " << a.z;
            const VxVector4 q = quaternionFromEuler(a, order), e = quaternionFromMatrix(m);
            EXPECT_EQ(std::memcmp(&q, &e, sizeof q), 0) << order;
        }
    }
    // Written out, the first order is the same matrix where no angle is 0
    // (there a -0 may stand for the product's +0).
    for (const VxVector4& a : {angles[0], angles[3], angles[4], angles[5]}) {
        const VxMatrix w = matrixRotationXYZ(a), p = matrixFromEulerOrder(a, 0);
        EXPECT_EQ(std::memcmp(&w, &p, sizeof w), 0) << a.x << " " << a.y << " " << a.z;
    }
    {
        const VxMatrix w = matrixRotationXYZ({0, 0, 0, 0});
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_EQ(w.m[i][j], i == j ? 1.0f : 0.0f);
    }
    for (u32 order : {6u, 7u, 100u}) {
        const VxMatrix id = matrixFromEulerOrder({1, 2, 3, 0}, order);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_EQ(id.m[i][j], i == j ? 1.0f : 0.0f) << order;
    }
    for (const VxVector4& bad : {VxVector4{nan, 0, 0, 0}, VxVector4{0, inf, 0, 0}, VxVector4{0, 0, -inf, 0}}) {
        for (u32 order = 0; order < 6; ++order) {
            const VxMatrix m = matrixFromEulerOrder(bad, order);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(m.m[3][i], i == 3 ? 1.0f : 0.0f) << order;
                EXPECT_EQ(m.m[i][3], i == 3 ? 1.0f : 0.0f) << order;
            }
        }
    }
}

}  // namespace
