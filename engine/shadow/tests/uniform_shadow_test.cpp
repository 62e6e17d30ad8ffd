// The uniform shadow: the texel-snapped light view and its receive block.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/math/VxShapeOps.h"
#include "engine/shadow/uUniformShadow.h"

namespace {

// The map centre in world space: the look-at target of the light view.
VxVector4 centreOf(const VxMatrix& view, f32 back) {
    VxMatrix world;
    vxInverseOrIdentity(view, &world);
    // The view looks along -z; the target lies `back` ahead of the eye.
    return {world.m[3][0] - world.m[2][0] * back, world.m[3][1] - world.m[2][1] * back,
            world.m[3][2] - world.m[2][2] * back, 0.0f};
}

}  // namespace

TEST(UniformShadow, CentreMovesInWholeTexels) {
    uUniformShadow shadow;  // straight down: reference axis (0, 0, 1)
    const f32 texel = 3.90625f;  // 2 x 1000 / 512
    VxMatrix view, projection;
    struct Case {
        VxVector4 focus;
        VxVector4 centre;
    };
    const Case cases[] = {
        {{1.0f, 5.0f, 1.0f, 0.0f}, {0.0f, 5.0f, 0.0f, 0.0f}},
        {{3.9f, -7.0f, 3.9f, 0.0f}, {0.0f, -7.0f, 0.0f, 0.0f}},
        {{4.0f, 0.0f, -1.0f, 0.0f}, {texel, 0.0f, -texel, 0.0f}},
    };
    for (const Case& c : cases) {
        shadow.buildLightMatrices(c.focus, &view, &projection);
        const VxVector4 centre = centreOf(view, 4000.0f);
        EXPECT_NEAR(std::fabs(centre.x), std::fabs(c.centre.x), 1e-2f) << c.focus.x;
        EXPECT_NEAR(centre.y, c.centre.y, 1e-2f) << c.focus.x;
        EXPECT_NEAR(std::fabs(centre.z), std::fabs(c.centre.z), 1e-2f) << c.focus.x;
    }
    // Depth runs from 0 one unit ahead of the eye to 1 at 12192.
    EXPECT_NEAR(projection.m[2][2], 1.0f / (1.0f - 12192.0f), 1e-9f);
    EXPECT_EQ(projection.m[0][0], 1.0f / 1000.0f);
}

TEST(UniformShadow, ReceiveBlock) {
    uUniformShadow shadow;
    shadow.mLightDir = {0.0f, 0.6f, 0.8f, 0.0f};
    f32 block[28] = {};
    const VxVector4 focus = {0.0f, 0.0f, 0.0f, 0.0f};
    shadow.writeReceiveBlock(focus, block);
    EXPECT_NEAR(block[6], -0.6f, 1e-6f);
    EXPECT_EQ(block[8], 12192.0f);
    EXPECT_NEAR(block[11], 1.0f / 12192.0f, 1e-10f);
    // The focus lands in the middle of the map, 500 to the side at a quarter.
    VxMatrix m;
    std::memcpy(&m, block + 12, sizeof m);
    const VxVector4 uv = vxTransformPoint({0.0f, 0.0f, 0.0f, 1.0f}, m);
    EXPECT_NEAR(uv.x, 0.5f, 1e-5f);
    EXPECT_NEAR(uv.y, 0.5f, 1e-5f);
    const VxVector4 side = vxTransformPoint({500.0f, 0.0f, 0.0f, 1.0f}, m);
    EXPECT_NEAR(std::fabs(side.x - 0.5f), 0.25f, 1e-5f);
}
