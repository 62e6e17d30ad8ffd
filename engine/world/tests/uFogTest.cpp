// The fog kinds' move passes: the volume's world matrix, the fog and
// scattering constant blocks and the shader switches, against hand values.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/device/Texture.h"
#include "engine/scene/rImplicitSurface.h"
#include "engine/world/uColorFog.h"

namespace {

// One reference held by the test; released when the test ends.
struct HeldSurface {
    HeldSurface() : p(new rImplicitSurface) { p->mRefCount = 1; }
    ~HeldSurface() { p->release(); }
    rImplicitSurface* p;
};

TEST(Fog, WorldMatrixFromRotationScaleAndPosition) {
    uColorFog fog;
    EXPECT_EQ(fog.mDrawMode, 1u);
    // A quarter turn about Y: x goes to -z.
    const f32 h = std::sqrt(0.5f);
    // Components run x, y, z, w: the sine and cosine of half of 90 degrees, both 0.7071.
    fog.mQuat = {0.0f, h, 0.0f, h};
    fog.mScale = {2.0f, 3.0f, 4.0f, 0.0f};
    fog.mPos = {10.0f, 20.0f, 30.0f, 0.0f};
    fog.move();
    // Each row is the image of one axis, with the position in the last row. Scale comes before
    // rotation: x, scaled by 2, lands on -z, and z, scaled by 4, lands on +x. In the other order
    // the 2 and the 4 would change places.
    const f32 expect[4][4] = {{0, 0, -2, 0}, {0, 3, 0, 0}, {4, 0, 0, 0}, {10, 20, 30, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(fog.mWorld.m[r][c], expect[r][c], 1e-6) << r << "," << c;
}

TEST(Fog, HeightBlockAndHeightSwitches) {
    uColorFog fog;
    fog.mHeightStart = 100.0f;
    fog.mHeightEnd = 0.0f;
    fog.mHeightColor = {0.5f, 0.25f, 0.125f, 0.0f};
    fog.mHeightDensity = 3.0f;
    fog.mUVScale = 2.0f;
    fog.mUVOffset[0] = 0.5f;
    fog.mUVOffset[1] = -1.0f;
    fog.movePassB();
    EXPECT_FLOAT_EQ(fog.mFogParams[1].x, 100.0f);
    // The reciprocal of end minus start, 1 / (0 - 100) = -0.01. The sign is kept, so a start above
    // the end gives a negative scale.
    EXPECT_FLOAT_EQ(fog.mFogParams[1].y, -0.01f);
    EXPECT_FLOAT_EQ(fog.mFogParams[2].y, 0.25f);
    EXPECT_FLOAT_EQ(fog.mFogParams[2].w, 3.0f);
    // The UV scale is stored times 0.001, while the offsets below go in unchanged.
    EXPECT_FLOAT_EQ(fog.mFogParams[3].x, 0.002f);
    EXPECT_EQ(fog.mFogParams[3].y, 0.0f);  // no height map
    EXPECT_EQ(fog.mFogParams[3].z, 0.5f);
    EXPECT_EQ(fog.mFogParams[3].w, -1.0f);
    fog.mHeightEnd = 100.0f;
    fog.movePassB();
    // Equal heights give 0 instead of a division by zero. The distance scale in the next test has
    // no such guard.
    EXPECT_EQ(fog.mFogParams[1].y, 0.0f);

    HeldSurface shape;
    struct Case {
        s32 type;
        bool shape;
        bool high;
        u32 height;
        u32 pair;
    };
    // Type 3 is the one that looks at the surface: without one it has its own shader for both
    // passes, and with one the precision flag picks between two. The second shader then falls back
    // to the one type 0 uses. An unknown type such as 7 behaves like type 0.
    const Case cases[] = {
        {0, false, false, 0x4a0dc4b5, 0xd683e4b6}, {1, false, false, 0x805264b7, 0x805264b7},
        {2, true, false, 0xe05f34b8, 0xe05f34b8},  {3, false, true, 0x8a91e4b9, 0x8a91e4b9},
        {3, true, true, 0x1b2264bc, 0xd683e4b6},   {3, true, false, 0xab9514ba, 0xd683e4b6},
        {7, true, false, 0x4a0dc4b5, 0xd683e4b6},
    };
    for (const Case& c : cases) {
        fog.mHeightType = c.type;
        fog.mUseHighPrecisionModel = c.high;
        // The surface is set again for each case, to null where the case has none, so nothing
        // carries over from the case before.
        fog.setImplicitSurface(c.shape ? shape.p : nullptr);
        fog.movePassB();
        EXPECT_EQ(fog.mShaderHeight, c.height) << c.type << c.shape << c.high;
        EXPECT_EQ(fog.mShaderHeight2, c.pair) << c.type << c.shape << c.high;
    }
    // One reference is the holder's and one the fog's. The last three cases set the same surface
    // in a row, so setting it again must not add to the count.
    EXPECT_EQ(shape.p->mRefCount, 2);
    fog.setImplicitSurface(nullptr);
    EXPECT_EQ(shape.p->mRefCount, 1);
}

TEST(Fog, ColorFogBlockAndSwitches) {
    uColorFog fog;
    fog.mColor = {0.1f, 0.2f, 0.3f, 0.0f};
    fog.mDensity = 0.5f;
    fog.mStart = 1000.0f;
    fog.mEnd = 3000.0f;
    fog.mDiffuseBlendFactor = 0.75f;
    fog.mDistanceType = 1;
    fog.movePassB();
    EXPECT_FLOAT_EQ(fog.mFogParams[0].z, 0.3f);
    EXPECT_FLOAT_EQ(fog.mFogParams[0].w, 0.5f);
    EXPECT_FLOAT_EQ(fog.mFogParams[1].z, 1000.0f);
    // 1 / (3000 - 1000) = 0.0005.
    EXPECT_FLOAT_EQ(fog.mFogParams[1].w, 0.0005f);
    EXPECT_FLOAT_EQ(fog.mFogParams[4].x, 0.75f);
    // The exponential kinds take the fourth power of the distance scale.
    fog.mDistanceType = 5;
    fog.mExponentDensity = 10.0f;
    fog.movePassB();
    // 0.1 to the fourth power. The range scale of 0.0005 from the previous pass is replaced.
    EXPECT_FLOAT_EQ(fog.mFogParams[1].w, 0.0001f);
    // Equal distances for a range kind: infinite, not guarded.
    fog.mDistanceType = 1;
    fog.mEnd = fog.mStart;
    fog.movePassB();
    EXPECT_TRUE(std::isinf(fog.mFogParams[1].w));

    struct Case {
        s32 colorType;
        s32 distance;
        bool range;
        s32 height;
        u32 color, pair, dist;
    };
    // The first two rows differ only in the range flag: it changes the colour shader and its pair
    // but not the distance shader. Distances outside the known kinds, 9 and -1, take the distance
    // shader of kind 0.
    const Case cases[] = {
        {1, 4, true, 0, 0x2e4234cb, 0x961754d3, 0x4cdd94c4},  {1, 4, false, 0, 0x72e314cc, 0xf5a4a4d4, 0x4cdd94c4},
        {1, 2, true, 0, 0x19e3d4c9, 0x2c23d4d1, 0xf73624c0},  {1, 3, false, 0, 0x311544ca, 0x2f1c54d2, 0xf6e874c1},
        {0, 6, true, 0, 0x16c024c7, 0x5095a4cf, 0xb3dde4c3},  {2, 1, false, 0, 0x6b37d4c8, 0xe97724d0, 0xf94a94bf},
        {0, 0, true, 0, 0x055e34c6, 0x5095a4cf, 0x25f1b4be},  {0, 0, false, 1, 0x6b37d4c8, 0xe97724d0, 0x25f1b4be},
        {1, 9, false, 0, 0x311544ca, 0x2f1c54d2, 0x25f1b4be}, {0, -1, false, 0, 0x6b37d4c8, 0xe97724d0, 0x25f1b4be},
    };
    for (const Case& c : cases) {
        fog.mFogColorType = c.colorType;
        fog.mDistanceType = c.distance;
        fog.mRangeBase = c.range;
        fog.mHeightType = c.height;
        fog.movePassB();
        EXPECT_EQ(fog.mShaderColor, c.color) << c.colorType << "/" << c.distance << "/" << c.range;
        EXPECT_EQ(fog.mShaderColor2, c.pair) << c.colorType << "/" << c.distance << "/" << c.range;
        EXPECT_EQ(fog.mShaderDistance, c.dist) << c.distance;
    }
}

TEST(Fog, ScatteringBlockAgainstHandValues) {
    uLightScatteringFog fog;
    fog.mRaylieghScattering = {2.0f, 1.0f, 10.0f, 0.0f};
    fog.mMeiScattering = {1.0f, 100.0f, 100.0f, 0.0f};
    fog.mMeiDirective = 0.5f;
    fog.mDensity = 2.0f;
    fog.mSunColor = {1.0f, 2.0f, 3.0f, 0.0f};
    // The length is taken from x, y and z alone: 5, which gives 0.6 and 0.8. If the 7 in w
    // counted, the length would be 8.6; w is cleared instead.
    fog.mSunDir = {0.0f, 3.0f, 4.0f, 7.0f};
    fog.movePassB();
    EXPECT_FLOAT_EQ(fog.mFogParams[0].w, 2.0f);
    EXPECT_EQ(fog.mFogParams[0].x, 0.0f);
    EXPECT_FLOAT_EQ(fog.mSunDir.y, 0.6f);
    EXPECT_FLOAT_EQ(fog.mSunDir.z, 0.8f);
    EXPECT_EQ(fog.mSunDir.w, 0.0f);
    // Points into the fog itself, so the same pointer shows the new values after the second
    // movePassB() below.
    const VxVector4* s = fog.mScatterParams;
    // Red: betaR = 1/16, betaM = 1e-5 (M = 1).
    const double bR = 1.0 / 16.0, bM = 1e-5, ext = bR + bM, k = 1.0 / ext;
    // betaR is the input to the power -4, here 2^-4 = 1/16. The sum of both betas is stored
    // negated.
    EXPECT_NEAR(s[0].x, -ext, 1e-7);
    EXPECT_FLOAT_EQ(s[0].w, -1.0f);
    // 0.059683103 is 3 / (16 pi) and 0.07957747 is 1 / (4 pi), the constants of the Rayleigh and
    // Mie phase functions. With g = 0.5 the w entries hold -2g = -1, 1 + g^2 = 1.25 and (1 - g)^2
    // = 0.25.
    EXPECT_NEAR(s[1].x, k * 0.059683103 * bR * 2.0, 1e-5);
    EXPECT_FLOAT_EQ(s[1].w, 1.25f);
    EXPECT_NEAR(s[2].x, k * 0.07957747 * bM * 0.25 * 2.0, 1e-9);
    EXPECT_FLOAT_EQ(s[2].w, 0.25f);
    EXPECT_NEAR(s[3].x, k, 1e-3);
    EXPECT_EQ(s[3].w, 0.0f);
    // Green: M = 100, betaM = 1e-5 / 100^0.84.
    const double gM = 1e-5 / std::pow(100.0, 0.84), gExt = 1.0 + gM;
    EXPECT_NEAR(s[0].y, -gExt, 1e-6);
    // The sun colour divided by the extinction. Green is 2, so this also catches a mix-up of
    // channels that red, with its 1, would hide.
    EXPECT_NEAR(s[3].y, 2.0 / gExt, 1e-5);
    EXPECT_FLOAT_EQ(s[4].y, 0.6f);
    EXPECT_FLOAT_EQ(s[4].z, 0.8f);

    // Isotropic Mie; a zero sun direction stays zero.
    fog.mMeiDirective = 0.0f;
    fog.mSunDir = {0.0f, 0.0f, 0.0f, 0.0f};
    fog.movePassB();
    // With g = 0 the term -2g may come out as negative zero, which still compares equal to 0.
    EXPECT_EQ(s[0].w, 0.0f);
    EXPECT_EQ(s[1].w, 1.0f);
    EXPECT_EQ(s[2].w, 1.0f);
    // Dividing by the zero length would give NaN here, so the normalisation has to leave this
    // vector as it is.
    EXPECT_EQ(fog.mSunDir.y, 0.0f);
}

TEST(Fog, VolumeTexturesAndShapeReferences) {
    HeldSurface shape;
    {
        // The inner scope ends the fog's life before the surface's, so the count can be read once
        // the fog is gone.
        uColorFog fog;
        fog.mpFrontDepth = new nDraw::Texture;
        fog.mpBackDepth = new nDraw::Texture;
        fog.mpBackDepthCopy = new nDraw::Texture;
        fog.setImplicitSurface(shape.p);
        EXPECT_EQ(shape.p->mRefCount, 2);
        // movePassC() decides from the surface and the precision flag which depth textures stay,
        // so it has to run again after either changes.
        fog.movePassC();
        // A shape without high precision: only the back pair goes.
        EXPECT_NE(fog.mpFrontDepth, nullptr);
        EXPECT_EQ(fog.mpBackDepth, nullptr);
        EXPECT_EQ(fog.mpBackDepthCopy, nullptr);
        // High precision needs the back pair too, so a new back texture survives the next pass.
        fog.mUseHighPrecisionModel = true;
        fog.mpBackDepth = new nDraw::Texture;
        fog.movePassC();
        EXPECT_NE(fog.mpBackDepth, nullptr);
        // Without a surface neither side is needed, and the front texture, kept so far, goes as
        // well.
        fog.setImplicitSurface(nullptr);
        fog.movePassC();
        EXPECT_EQ(fog.mpFrontDepth, nullptr);
        EXPECT_EQ(fog.mpBackDepth, nullptr);
        // No pass follows, so the destructor runs while the fog still holds both a texture and a
        // surface.
        fog.mpFrontDepthCopy = new nDraw::Texture;
        fog.setImplicitSurface(shape.p);
    }
    // The fog's reference went with it.
    EXPECT_EQ(shape.p->mRefCount, 1);
}

}  // namespace
