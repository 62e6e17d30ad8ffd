/*
 * Checks the ease curve, the eight-key Hermite curve and the projection of lights onto nine
 * spherical harmonic coefficients per colour channel. Each test builds its own curve or
 * coefficient arrays, so no state passes between tests. The Hermite tests fill all eight keys
 * before evaluating, and where the value between keys is not pinned down they check only that it
 * stays within [0, 1].
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/VxCurve.h"
#include "engine/math/VxLightSH.h"

TEST(EaseCurve, ThirdsAreTheIdentityAndOthersFollowTheCubic) {
    // 1.5 and -0.5 are included to show that the identity also holds outside [0, 1].
    for (f32 x : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f, 1.5f, -0.5f})
        EXPECT_NEAR(evaluateEaseCurve(1.0f / 3, 2.0f / 3, x), x, 1e-6f);
    // c1 = 0, c2 = 1: 3x^2 - 2x^3 (smoothstep); no clamping outside [0, 1].
    EXPECT_NEAR(evaluateEaseCurve(0.0f, 1.0f, 0.25f), 0.15625f, 1e-6f);
    // 3 * 4 - 2 * 8 = -4, which a clamped input or result could not give.
    EXPECT_NEAR(evaluateEaseCurve(0.0f, 1.0f, 2.0f), -4.0f, 1e-5f);
    EXPECT_FLOAT_EQ(evaluateEaseCurve(VxEaseCurve{0.2f, 0.9f}, 1.0f), 1.0f);
}

TEST(HermiteCurve, HitsItsKeysAndClamps) {
    VxHermiteCurve c;
    // Only the first three keys shape the curve; the rest repeat x = 1 to fill the eight slots.
    const f32 xs[8] = {0.0f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    const f32 ys[8] = {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 8; ++i) c.mX[i] = xs[i], c.mY[i] = ys[i];
    EXPECT_FLOAT_EQ(evaluateHermiteCurve(c, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(evaluateHermiteCurve(c, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(evaluateHermiteCurve(c, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(evaluateHermiteCurve(c, 3.0f), 0.0f);
    const f32 mid = evaluateHermiteCurve(c, 0.25f);
    EXPECT_GT(mid, 0.0f);
    EXPECT_LE(mid, 1.0f);

    // Below the first key: the first value, even outside [0, 1].
    VxHermiteCurve low = c;
    low.mX[0] = 0.1f;
    low.mY[0] = -3.0f;
    EXPECT_FLOAT_EQ(evaluateHermiteCurve(low, 0.05f), -3.0f);
}

TEST(HermiteCurve, KeysThatNeverReachXUseSegmentZeroClamped) {
    VxHermiteCurve c;
    // The keys lie on y = x and end at 0.7, so inside the last segment the result must equal x.
    for (int i = 0; i < 8; ++i) c.mX[i] = 0.1f * static_cast<f32>(i), c.mY[i] = 0.1f * static_cast<f32>(i);
    // x = 0.95 lies beyond every key and no key is 1: segment 0 extended.
    const f32 v = evaluateHermiteCurve(c, 0.95f);
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
    // The last segment (keys 6 and 7) reads no key past the eighth.
    EXPECT_NEAR(evaluateHermiteCurve(c, 0.65f), 0.65f, 1e-5f);
}

TEST(HermiteCurve, RepeatedKeysStayFinite) {
    struct Case {
        f32 keys[8];
        f32 values[8];
        f32 x;
        f32 want;  // below 0: only finite and within [0, 1]
    };
    // In the case at x = 0.5 two keys share that position with values 1 and 0, and the value of
    // the first is expected.
    const Case cases[] = {
        // Every key 0: segment 0 has width 0 and gives its start value.
        {{0, 0, 0, 0, 0, 0, 0, 0}, {0.25f, 0.75f, 0, 0, 0, 0, 0, 0}, 0.5f, 0.25f},
        // A repeated inner key beside the segment evaluated.
        {{0, 0.5f, 0.5f, 1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}, 0.25f, -1.0f},
        {{0, 0.5f, 0.5f, 1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}, 0.75f, -1.0f},
        {{0, 0.5f, 0.5f, 1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}, 0.5f, 1.0f},
        // The last segment with x7 below 1 reads nothing past the keys.
        {{0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f}, {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f}, 0.69f, 0.69f},
    };
    for (const Case& c : cases) {
        VxHermiteCurve curve;
        for (int i = 0; i < 8; ++i) curve.mX[i] = c.keys[i], curve.mY[i] = c.values[i];
        const f32 v = evaluateHermiteCurve(curve, c.x);
        EXPECT_TRUE(std::isfinite(v)) << c.x;
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
        // A negative want is a marker, not a value to compare.
        if (c.want >= 0.0f) {
            EXPECT_NEAR(v, c.want, 1e-5f) << c.x;
        }
    }
}

TEST(LightSH, DirectionalAlongZAndHemisphere) {
    f32 r[9], g[9], b[9];
    projectDirectionalLightSH(vxVector(0, 0, 1), vxVector(1, 1, 1), r, g, b);
    // Along +Z only the coefficients 0, 2 and 6 remain. The first is 0.282095 * 2.956793 =
    // 0.834096, and white light makes the three channels equal.
    const f32 want[9] = {0.834096f, 0, 1.444698f, 0, 0, 0, 1.865098f, 0, 0};
    for (int k = 0; k < 9; ++k) {
        EXPECT_NEAR(r[k], want[k], 1e-5f) << k;
        EXPECT_NEAR(g[k], want[k], 1e-5f) << k;
        EXPECT_NEAR(b[k], want[k], 1e-5f) << k;
    }
    projectDirectionalLightSH(vxVector(1, 0, 0), vxVector(2, 0, 0.5f), r, g, b);
    // The X direction shows up in coefficient 3 with a negative sign, scaled by the red intensity
    // of 2.
    EXPECT_NEAR(r[3], -0.488603f * 2.956793f * 2.0f, 1e-5f);
    EXPECT_NEAR(r[8], 0.546274f * 2.956793f * 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(g[0], 0.0f);
    EXPECT_NEAR(b[0], 0.282095f * 2.956793f * 0.5f, 1e-6f);

    projectHemisphereLightSH(vxVector(0, 1, 0), vxVector(1, 0.5f, 0), vxVector(0, 0.5f, 1), r, g, b);
    // Coefficient 0 takes the mean of the two colours, (1 + 0) / 2 for red, while coefficient 1
    // takes half their difference. Green is 0.5 in both, so its difference vanishes, and blue gets
    // the opposite sign to red.
    EXPECT_NEAR(r[0], 0.5f * 5.317363f, 1e-5f);
    EXPECT_NEAR(r[1], 0.5f * -2.0466514f * 1.5000013f, 1e-5f);
    EXPECT_FLOAT_EQ(g[1], 0.0f);
    EXPECT_NEAR(b[1], -0.5f * -2.0466514f * 1.5000013f, 1e-5f);
    // Compared without tolerance: these coefficients must be exactly zero.
    for (int k = 4; k < 9; ++k) EXPECT_EQ(r[k], 0.0f);
}
