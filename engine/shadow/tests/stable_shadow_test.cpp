// The stable cascaded shadow: split distances, the stable light matrices
// and the receive block, against hand-computed values.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxShapeOps.h"
#include "engine/shadow/uStableShadow.h"

namespace stable_shadow_test {

namespace {

VxMatrix cameraAt(f32 x, f32 y, f32 z, f32 yaw = 0.0f) {
    VxMatrix world = {
        {{std::cos(yaw), 0, -std::sin(yaw), 0}, {0, 1, 0, 0}, {std::sin(yaw), 0, std::cos(yaw), 0}, {x, y, z, 1}}};
    VxMatrix view;
    vxInverseOrIdentity(world, &view);
    return view;
}

VxVector4 project(const VxVector4& p, const VxMatrix& m) {
    const VxVector4 q = vxTransformPoint({p.x, p.y, p.z, 1.0f}, m);
    const f32 w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    return {q.x / w, q.y / w, q.z / w, w};
}

}  // namespace

TEST(StableShadow, SplitsBlendLogarithmicAndUniform) {
    uStableShadow shadow;
    struct Case {
        f32 distribution;
        f32 ends[3];
    };
    const Case cases[] = {
        {0.3f, {107.2f, 270.1f, 1000.0f}},
        {0.0f, {10.0f, 100.0f, 1000.0f}},
        {1.0f, {334.0f, 667.0f, 1000.0f}},
    };
    for (const Case& c : cases) {
        shadow.mShadowDistribution = c.distribution;
        f32 from = 0.0f, to = 0.0f;
        for (u32 i = 0; i < 3; ++i) {
            shadow.computeSplit(1.0f, 1000.0f, i, 3, &from, &to);
            EXPECT_NEAR(to, c.ends[i], 0.1f) << c.distribution << " " << i;
        }
    }
    // Custom splits with two cascades: cascade 1 ends at the larger threshold.
    shadow.mCascadeSplitCustomizeEnable = true;
    shadow.mThreshold0 = 0.1f;
    shadow.mThreshold1 = 0.5f;
    f32 from = 0.0f, to = 0.0f;
    shadow.computeSplit(0.0f, 1000.0f, 1, 2, &from, &to);
    EXPECT_NEAR(from, 100.0f, 1e-3f);
    EXPECT_NEAR(to, 500.0f, 1e-3f);
    // A second threshold below the first leaves cascade 1 empty.
    shadow.mThreshold1 = 0.05f;
    shadow.computeSplit(0.0f, 1000.0f, 1, 2, &from, &to);
    EXPECT_EQ(from, to);
    shadow.computeSplit(0.0f, 1000.0f, 0, 1, &from, &to);
    EXPECT_NEAR(to, 1000.0f, 1e-3f);
}

TEST(StableShadow, CascadesEndAtTheShadowViewDistance) {
    uStableShadow shadow;
    const VxMatrix projection = matrixPerspective(1.0f, 20000.0f, kVxHalfPi, 1.0f);
    uStableShadow::Cascade c;
    shadow.computeCascade(cameraAt(0, 0, 0), projection, 1.0f, 2, 3, false, &c);
    EXPECT_NEAR(c.split, 8192.0f, 0.5f);
    shadow.computeCascade(cameraAt(0, 0, 0), matrixPerspective(1.0f, 1000.0f, kVxHalfPi, 1.0f), 1.0f, 0, 3, false, &c);
    EXPECT_NEAR(c.split, 107.2f, 0.1f);
}

TEST(StableShadow, LightMatricesAreStable) {
    uStableShadow shadow;  // light straight above: snaps along x and z
    const VxMatrix projection = matrixPerspective(1.0f, 1000.0f, kVxHalfPi, 1.0f);
    uStableShadow::Cascade a, b;
    shadow.computeCascade(cameraAt(0, 0, 0), projection, 1.0f, 0, 3, false, &a);

    // The sphere of cascade 0: the slice from depth 1 to 107.2 of a square
    // 90-degree frustum; its box is 214.4 wide and high and 106.2 deep.
    const f32 r = std::sqrt(214.4f * 214.4f * 2.0f + 106.2f * 106.2f) * 0.5f;
    EXPECT_NEAR(a.projection.m[0][0], 1.0f / r, 1e-5f);
    // Near 0, far back-forward distance + 2r for a depth map.
    EXPECT_NEAR(a.projection.m[2][2], -1.0f / (4000.0f + 2.0f * r), 1e-8f);

    // Turning the camera in place keeps the radius.
    shadow.computeCascade(cameraAt(0, 0, 0, 0.7f), projection, 1.0f, 0, 3, false, &b);
    EXPECT_NEAR(b.projection.m[0][0], a.projection.m[0][0], 1e-6f);

    // The centre moves in whole texels: within one cell nothing changes,
    // a whole cell further the view moves by one texel.
    const f32 texel = 2.0f * r / 512.0f;
    shadow.computeCascade(cameraAt(texel * 0.4f, 0, 0), projection, 1.0f, 0, 3, false, &b);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(b.view.m[i][j], a.view.m[i][j], 1e-3f) << i << j;
    shadow.computeCascade(cameraAt(-texel, 0, 0), projection, 1.0f, 0, 3, false, &b);
    EXPECT_NEAR(std::fabs(b.view.m[3][0] - a.view.m[3][0]), texel, texel * 0.01f);

    // The light looks down its direction from back-forward + r above.
    VxMatrix lightToWorld;
    vxInverseOrIdentity(a.view, &lightToWorld);
    EXPECT_NEAR(lightToWorld.m[2][1], 1.0f, 1e-5f);  // view z towards the light
    EXPECT_NEAR(lightToWorld.m[3][1], 4000.0f + r, 0.1f);
}

TEST(StableShadow, ReceiveBlockMapsOntoTheAtlasRows) {
    uStableShadow shadow;
    const VxMatrix view = cameraAt(0, 0, 0);
    const VxMatrix projection = matrixPerspective(1.0f, 1000.0f, kVxHalfPi, 1.0f);
    f32 block[uStableShadow::kReceiveFloats] = {};
    shadow.writeReceiveBlock(view, projection, 1.0f, block);
    EXPECT_EQ(block[6], -1.0f);
    EXPECT_NEAR(block[8], 107.2f, 0.1f);
    EXPECT_NEAR(block[9], 270.1f, 0.1f);
    EXPECT_NEAR(block[10], 1000.0f, 0.1f);
    EXPECT_NEAR(block[11], 1.0f / 8192.0f, 1e-9f);
    // A point on the camera axis inside each cascade lands in the middle of
    // that cascade's row.
    const f32 depths[3] = {50.0f, 200.0f, 600.0f};
    for (u32 i = 0; i < 3; ++i) {
        VxMatrix m;
        std::memcpy(&m, block + 12 + 16 * i, sizeof m);
        uStableShadow::Cascade c;
        shadow.computeCascade(view, projection, 1.0f, i, 3, false, &c);
        const VxVector4 centre = {0.0f, 0.0f, -depths[i], 0.0f};
        const VxVector4 uv = project(centre, m);
        EXPECT_NEAR(uv.x, 0.5f, 0.05f) << i;
        EXPECT_GT(uv.y, static_cast<f32>(i) / 3.0f) << i;
        EXPECT_LT(uv.y, static_cast<f32>(i + 1) / 3.0f) << i;
    }
    // Without cascades: one full-height matrix, the others zero.
    shadow.setCascadeEnable(false);
    shadow.writeReceiveBlock(view, projection, 1.0f, block);
    EXPECT_NEAR(block[8], block[10], 1e-3f);
    EXPECT_EQ(block[28], 0.0f);
    EXPECT_EQ(block[59], 0.0f);
    // Two cascades: the third slot repeats cascade 1 one row further down.
    shadow.setCascadeEnable(true);
    shadow.setCascadeMode(2);
    shadow.writeReceiveBlock(view, projection, 1.0f, block);
    EXPECT_EQ(block[9], block[10]);
    EXPECT_NEAR(block[44 + 13] - block[28 + 13], 1.0f / 2.0f, 1e-5f);
}

}  // namespace stable_shadow_test
