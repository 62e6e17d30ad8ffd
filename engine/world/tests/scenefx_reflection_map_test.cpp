// The planar reflection map: the mirrored camera, the blur kernel, and the
// passes it records with and without the blur.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxShapeOps.h"
#include "engine/world/tests/scenefx_fixture.h"
#include "engine/world/uReflectionMap.h"

namespace {

// The camera at eye looking at the origin: its eye and inverse view.
VxMatrix inverseViewOf(const VxVector4& eye) {
    // The eye must not be straight above or below the origin, where the viewing direction would be
    // parallel to the up vector.
    const VxMatrix view = matrixLookAt(eye, vxVector(0, 0, 0, 1), vxVector(0, 1, 0));
    VxMatrix inverse{};
    vxInverseOrIdentity(view, &inverse);
    return inverse;
}

// The eye a view matrix (rows R, U, B, translation) stands at.
VxVector4 eyeOf(const VxMatrix& v) {
    VxMatrix inverse{};
    vxInverseOrIdentity(v, &inverse);
    // Row 3 of an inverse view is the eye's position. A singular view would be answered with the
    // identity and so read as an eye at the origin.
    return vxRow(inverse, 3);
}

TEST(ReflectionMap, MirroredCamera) {
    uReflectionMap unit;
    EXPECT_EQ(unit.mDrawMode, 1u);
    const f32 eye[3] = {0, 5, -10};
    const VxMatrix iv = inverseViewOf(vxVector(0, 5, -10, 1));
    // With the default plane, through the origin and facing up, the eye's height 5 becomes -5
    // while x and z stay.
    const VxMatrix v = unit.mirroredView(eye, iv);
    const VxVector4 e = eyeOf(v);
    EXPECT_NEAR(e.x, 0, 1e-4f);
    EXPECT_NEAR(e.y, -5, 1e-4f);
    EXPECT_NEAR(e.z, -10, 1e-4f);
    for (int i = 0; i < 3; ++i) {
        // A view matrix keeps its axes in columns and the inverse view keeps them in rows, hence
        // the swapped indices.
        EXPECT_NEAR(v.m[i][0], iv.m[0][i], 1e-6f) << "right axis kept";
        const f32 mirrored = i == 1 ? -iv.m[2][i] : iv.m[2][i];
        EXPECT_NEAR(v.m[i][2], mirrored, 1e-6f) << "backward axis mirrored";
    }

    // A plane through y = 1, and a normal of length 2 that is used as set.
    unit.mPos = vxVector(0, 1, 0);
    // The eye is 4 above the plane y = 1, so it moves down by 8: 5 - 8 = -3.
    EXPECT_NEAR(eyeOf(unit.mirroredView(eye, iv)).y, -3, 1e-4f);
    unit.mPos = vxVector(0, 0, 0);
    // The normal enters twice without being normalised: the distance is 5 * 2 = 10 and the shift 2
    // * 10 * 2 = 40, giving 5 - 40 = -35. A true mirror image needs a unit normal.
    unit.mNormal = vxVector(0, 2, 0);
    EXPECT_NEAR(eyeOf(unit.mirroredView(eye, iv)).y, -35, 1e-3f);
}

TEST(ReflectionMap, BlurKernel) {
    f32 o[7], w[7];
    // Offsets are (i - taps / 2) / size with integer division, so three taps sit at -1, 0 and 1
    // texels. Weights follow exp(-x * x / (2 * 2 * 2)), which is exp(-0.125) one texel out, and
    // are scaled to add up to 1.
    uReflectionMap::blurKernel(3, 2.0f, 64, o, w);
    EXPECT_FLOAT_EQ(o[0], -1.0f / 64);
    EXPECT_FLOAT_EQ(o[1], 0.0f);
    EXPECT_FLOAT_EQ(o[2], 1.0f / 64);
    const f32 side = std::exp(-0.125f);
    EXPECT_NEAR(w[1], 1.0f / (1.0f + 2.0f * side), 1e-6f);
    EXPECT_NEAR(w[0], side * w[1], 1e-6f);
    EXPECT_FLOAT_EQ(w[0], w[2]);

    // An even count is not centred: four taps sit at -2, -1, 0 and 1. The centre is index 2, so 1
    // and 3 match and index 0 weighs least.
    uReflectionMap::blurKernel(4, 2.0f, 32, o, w);
    EXPECT_FLOAT_EQ(o[0], -2.0f / 32);
    EXPECT_FLOAT_EQ(o[3], 1.0f / 32);
    EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0f, 1e-6f);
    EXPECT_GT(w[1], w[0]);
    EXPECT_FLOAT_EQ(w[1], w[3]);
}

using ReflectionMapDrawTest = scenefxtest::SceneFxFixture;

TEST_F(ReflectionMapDrawTest, SectionWithClearAndBlurPasses) {
    draw->setScene(scene(64, 64, 0));
    const s32 viewport[4] = {0, 0, 64, 64};
    draw->setView(vxIdentity(), vxIdentity(), viewport, 1.0f);
    uReflectionMap unit;
    unit.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), 0u) << "no texture: nothing";

    rTexture* map = targetResource(32, 16, 1);
    // Setting the map also builds the depth buffer and the blur's temporary texture, both in the
    // map's size.
    unit.setReflectionMap(map);
    ASSERT_NE(unit.getDepthStencil(), nullptr);
    ASSERT_NE(unit.getTempTexture(), nullptr);
    EXPECT_EQ(unit.getTempTexture()->getWidth(), 32u);
    EXPECT_EQ(unit.getDepthStencil()->getHeight(), 16u);
    // 1 and 8 lie just outside the range 2 to 7 in which the blur runs; the section is still
    // recorded for them.
    for (const u32 taps : {1u, 3u, 7u, 8u}) {
        newFrame();
        draw->setScene(scene(64, 64, 0));
        draw->setView(vxIdentity(), vxIdentity(), viewport, 1.0f);
        unit.mBlurTap = taps;
        unit.draw(draw.get());
        EXPECT_FALSE(shaderFailed()) << taps;
        ASSERT_EQ(sections().size(), 1u);
        EXPECT_STREQ(sections()[0]->name, "uReflectionMap");
        const u32 blurs = taps >= 2 && taps <= 7 ? 2 : 0;
        const auto d = draws();
        ASSERT_EQ(d.size(), blurs) << taps;
        if (blurs) {
            // The first pass reads the map and writes the temporary texture, the second writes
            // back. Two textures are needed because a pass cannot sample the target it renders to.
            EXPECT_EQ(d[0]->renderState->colour[0], unit.getTempTexture()->getRenderTargetView(0));
            EXPECT_EQ(d[1]->renderState->colour[0], map->getTexture()->getRenderTargetView(0));
        }
        EXPECT_EQ(draw->getSectionDepth(), 0u);
        EXPECT_GE(executedDraws(), blurs) << taps;  // the clear draws too
    }
    unit.setReflectionMap(nullptr);
    EXPECT_EQ(unit.getTempTexture(), nullptr);
}

}  // namespace
