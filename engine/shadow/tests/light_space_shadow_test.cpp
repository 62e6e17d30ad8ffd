// The light-space perspective shadow: the shadowed range and the fitted
// light matrices.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/shadow/uLightSpaceShadow.h"

namespace {

// Projects a point and does the perspective divide. The w is worked out from the matrix's fourth
// column, as the point is a row vector with w = 1, and is returned in the last member.
VxVector4 clip(const VxVector4& p, const VxMatrix& m) {
    const VxVector4 q = vxTransformPoint({p.x, p.y, p.z, 1.0f}, m);
    const f32 w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    return {q.x / w, q.y / w, q.z / w, w};
}

}  // namespace

TEST(LightSpaceShadow, RangeShrinksAsTheViewLinesUpWithTheLight) {
    uLightSpaceShadow shadow;
    f32 n = 0.0f, f = 0.0f;
    const VxVector4 up = {0.0f, 1.0f, 0.0f, 0.0f};
    const VxVector4 side = {0.0f, 0.0f, 1.0f, 0.0f};
    // Defaults: P[1][1] x view distance x pers rate, whatever the alignment.
    for (const VxVector4& backward : {up, side}) {
        // The default maximum reduction takes nothing off, which is why both directions give the
        // same far value.
        shadow.computeRange(1.0f, 1.0f, backward, 0.5f, &n, &f);
        EXPECT_EQ(n, 1.0f);
        EXPECT_NEAR(f, 4096.0f, 1e-2f);
    }
    // Half the range when looking straight along the light.
    shadow.mLSMMaxReduction = 0.5f;
    shadow.computeRange(1.0f, 1.0f, up, 0.5f, &n, &f);
    // The reduction applies to the length of the range, not to the far value: 4096 - 1 = 4095 is
    // halved and the near value of 1 added back, giving 2048.5.
    EXPECT_NEAR(f, 0.5f * 4095.0f + 1.0f, 0.1f);
    // At a right angle to the light nothing is cut, although the reduction is still set.
    shadow.computeRange(1.0f, 1.0f, side, 0.5f, &n, &f);
    EXPECT_NEAR(f, 4096.0f, 1e-2f);
    shadow.mAdjustNearPlane = true;
    shadow.computeRange(1.0f, 1.0f, side, 0.5f, &n, &f);
    EXPECT_EQ(n, 16.0f);
    // The default curve is the identity.
    EXPECT_NEAR(shadow.evaluateReductionCurve(0.25f), 0.25f, 1e-4f);
}

TEST(LightSpaceShadow, CascadeSlicesOverlapByATenth) {
    uLightSpaceShadow shadow;
    // Fractions of the whole range. Each later slice starts at 0.9 of the previous slice's end:
    // 0.9 x 0.25 = 0.225. A depth of 0.08 therefore lies in both of the first two slices, 0 to
    // 0.0833 and 0.075 to 0.25.
    const f32 expected[3][2] = {{0.0f, 1.0f / 12.0f}, {0.9f / 12.0f, 0.25f}, {0.225f, 1.0f}};
    for (u32 i = 0; i < 3; ++i) {
        f32 from = 0.0f, to = 0.0f;
        shadow.cascadeSlice(i, &from, &to);
        EXPECT_NEAR(from, expected[i][0], 1e-6f) << i;
        EXPECT_NEAR(to, expected[i][1], 1e-6f) << i;
    }
}

TEST(LightSpaceShadow, BodyIsFittedIntoClipSpace) {
    uLightSpaceShadow shadow;  // light straight above, camera looking along -z
    const VxMatrix projection = matrixPerspective(1.0f, 10000.0f, kVxHalfPi, 1.0f);
    struct Case {
        VxVector4 lightDir;
    };
    const Case cases[] = {{{0.0f, 1.0f, 0.0f, 0.0f}}, {{0.0f, 0.6f, 0.8f, 0.0f}}, {{0.6f, 0.8f, 0.0f, 0.0f}}};
    for (const Case& c : cases) {
        shadow.mLightDir = c.lightDir;
        VxMatrix view, proj;
        shadow.buildLightSpaceMatrices(vxIdentity(), projection, 10.0f, 1000.0f, &view, &proj);
        // View comes first in the product because points are multiplied from the left.
        const VxMatrix m = vxMul(view, proj);
        // Start values beyond any expected result, so the first corner replaces them.
        f32 lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
        for (f32 d : {10.0f, 1000.0f})
            for (f32 sx : {-1.0f, 1.0f})
                for (f32 sy : {-1.0f, 1.0f}) {
                    // The eight corners of the view body. At 90 degrees and a square aspect the
                    // half width equals the depth, so depth 10 gives x and y of ±10. The camera
                    // matrix is the identity, so these are world positions as well.
                    const VxVector4 p = clip({sx * d, sy * d, -d, 0.0f}, m);
                    const f32 v[3] = {p.x, p.y, p.z};
                    for (int k = 0; k < 3; ++k) {
                        lo[k] = std::fmin(lo[k], v[k]);
                        hi[k] = std::fmax(hi[k], v[k]);
                    }
                }
        // x and y span exactly -1..1; depth stays within 0..1 (the near end
        // lies behind what is kept towards the light).
        EXPECT_NEAR(lo[0], -1.0f, 1e-3f) << c.lightDir.z;
        EXPECT_NEAR(hi[0], 1.0f, 1e-3f) << c.lightDir.z;
        EXPECT_NEAR(lo[1], -1.0f, 1e-3f) << c.lightDir.z;
        EXPECT_NEAR(hi[1], 1.0f, 1e-3f) << c.lightDir.z;
        // The lower bound is an inequality on purpose: the corners need not reach 0, while the far
        // end has to meet 1.
        EXPECT_GE(lo[2], -1e-4f) << c.lightDir.z;
        EXPECT_NEAR(hi[2], 1.0f, 1e-3f) << c.lightDir.z;
    }
}

TEST(LightSpaceShadow, ViewAlongTheLightStaysFinite) {
    uLightSpaceShadow shadow;
    shadow.mLightDir = {0.0f, 0.0f, 1.0f, 0.0f};  // the camera looks straight at it
    VxMatrix view, proj;
    // The light direction equals the camera's backward axis, so their cross product is zero and
    // normalising it would divide by zero. The matrices need another axis in this case; no
    // particular values are expected, just finite ones.
    shadow.buildLightSpaceMatrices(vxIdentity(), matrixPerspective(1.0f, 10000.0f, kVxHalfPi, 1.0f), 10.0f, 1000.0f,
                                   &view, &proj);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            EXPECT_TRUE(std::isfinite(view.m[i][j])) << i << j;
            EXPECT_TRUE(std::isfinite(proj.m[i][j])) << i << j;
        }
}
