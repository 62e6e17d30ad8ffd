// The light shaft's beam volume: frustum corners, the near-plane cut and
// its cap, the triangle count and the beam parameter block.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/effect/uLightShaft.h"
#include "engine/math/VxConstants.h"

namespace {

// A beam along -Y from (0, 200, 0) to the origin, seen from far away.
uLightShaft::Volume farView(const uLightShaft& s) {
    uLightShaft::Volume v{};
    EXPECT_TRUE(s.buildVolume({0.0f, 100.0f, -5000.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, 1.0f, &v));
    return v;
}

TEST(LightShaft, Defaults) {
    uLightShaft s;
    EXPECT_EQ(s.mNumPlane, 16u);
    EXPECT_EQ(s.mLSNear, 10.0f);
    EXPECT_EQ(s.mLSFar, 200.0f);
    EXPECT_EQ(s.mLSFov, 30.0f);
    EXPECT_EQ(s.mDecayStart, 150.0f);
    EXPECT_EQ(s.mPosition.y, 200.0f);
    EXPECT_EQ(s.getDrawMode(), 1u);
    EXPECT_EQ(s.getCookieTexture(), nullptr);
}

TEST(LightShaft, VerticalBeamCornersLieAtNearAndFar) {
    uLightShaft s;
    const uLightShaft::Volume v = farView(s);
    EXPECT_EQ(v.mCutCount, 0u);
    EXPECT_EQ(v.mCapCount, 0u);
    // Near corners 10 below the light, far corners 200 below.
    for (u32 i = 0; i < 4; ++i) EXPECT_NEAR(v.mCorner[i].y, 190.0f, 1e-2f) << i;
    for (u32 i = 4; i < 8; ++i) EXPECT_NEAR(v.mCorner[i].y, 0.0f, 1e-2f) << i;
    // Half the far square: tan(15 degrees) x 200.
    const f32 half = std::tan(15.0f * kVxPi / 180.0f) * 200.0f;
    EXPECT_NEAR(std::fabs(v.mCorner[7].x), half, 1e-2f);
    EXPECT_NEAR(std::fabs(v.mCorner[7].z), half, 1e-2f);
    // Six whole faces: twelve triangles.
    EXPECT_EQ(v.mIndexCount, 36u);
    // c5: the direction down; c6: fade from 150 to 200.
    EXPECT_NEAR(v.mBlock[21], -1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(150.0f * v.mBlock[24] + v.mBlock[25], 1.0f);
    EXPECT_FLOAT_EQ(200.0f * v.mBlock[24] + v.mBlock[25], 0.0f);
    // Every face plane has the volume's centre on its inner side.
    VxVector4 c{};
    for (const VxVector4& p : v.mCorner) c = vxAdd(c, vxScale(p, 0.125f));
    for (u32 f = 0; f < 6; ++f) {
        const f32* pl = v.mBlock + 32 + 4 * f;
        EXPECT_LT(pl[0] * c.x + pl[1] * c.y + pl[2] * c.z + pl[3], 0.0f) << f;
    }
}

TEST(LightShaft, FarNotBeyondNearUsesNearPlusOneAndNoFade) {
    uLightShaft s;
    s.mLSNear = 50.0f;
    s.mLSFar = 20.0f;
    const uLightShaft::Volume v = farView(s);
    for (u32 i = 4; i < 8; ++i) EXPECT_NEAR(v.mCorner[i].y, 200.0f - 51.0f, 1e-2f) << i;
    // mDecayStart 150 is not below 20: no fade.
    EXPECT_EQ(v.mBlock[24], 0.0f);
    EXPECT_EQ(v.mBlock[25], 1.0f);
}

TEST(LightShaft, CameraInsideTheBeamGetsACap) {
    uLightShaft s;
    // Looking down the beam from inside it, 5 below the near corners: they
    // lie behind the cut plane.
    uLightShaft::Volume v{};
    ASSERT_TRUE(s.buildVolume({0.0f, 185.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f, 0.0f}, 1.0f, &v));
    EXPECT_EQ(v.mCutCount, 4u);
    EXPECT_EQ(v.mCapCount, 4u);
    // Faces: far 6, four sides with two cut corners 6 each, near 0; cap 6.
    EXPECT_EQ(v.mIndexCount, 6u + 4u * 6u + 6u);
    for (u32 i = 0; i < v.mCapCount; ++i) EXPECT_NEAR(v.mCap[i].y, 185.0f - 2.0f, 1e-3f);
    // Every index names a corner that is kept or a cap point.
    for (u32 i = 0; i < v.mIndexCount; ++i) {
        const u16 k = v.mIndex[i];
        EXPECT_TRUE(k >= 8 ? k < 8 + v.mCapCount : !v.mCut[k]) << i;
    }
    // The cap triangles face the camera.
    const u32 capStart = v.mIndexCount - 6;
    for (u32 t = capStart; t < v.mIndexCount; t += 3) {
        const VxVector4 a = v.mCap[v.mIndex[t] - 8], b = v.mCap[v.mIndex[t + 1] - 8], c = v.mCap[v.mIndex[t + 2] - 8];
        EXPECT_GE(vxCross3(vxSub(b, a), vxSub(c, a)).y, 0.0f);
    }
    // Everything behind the camera: nothing to draw.
    EXPECT_FALSE(s.buildVolume({0.0f, -100.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f, 0.0f}, 1.0f, &v));
}

TEST(LightShaft, RegionMapsClipSpaceWithYDown) {
    uLightShaft s;
    s.mRegion = {0.25f, 0.5f, 0.75f, 1.0f};
    const uLightShaft::Volume v = farView(s);
    // The light's axis (clip 0, 0) maps to the region's centre.
    const VxVector4 onAxis{0.0f, 100.0f, 0.0f, 1.0f};
    VxMatrix m;
    std::memcpy(&m.m[0][0], v.mBlock, 64);
    VxVector4 q;
    f32* o = &q.x;
    for (u32 c = 0; c < 4; ++c)
        o[c] = onAxis.x * m.m[0][c] + onAxis.y * m.m[1][c] + onAxis.z * m.m[2][c] + onAxis.w * m.m[3][c];
    EXPECT_NEAR(q.x / q.w, 0.5f, 1e-4f);
    EXPECT_NEAR(q.y / q.w, 0.75f, 1e-4f);
}

}  // namespace
