// The reflective shadow map: its setters, the light it follows, the light
// view fitted around the camera, and the map and indirect lighting passes
// it records.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/sRender.h"
#include "engine/scene/uInfiniteLight.h"
#include "engine/world/tests/scenefx_fixture.h"
#include "engine/world/uReflectiveShadowMap.h"

namespace {

TEST(ReflectiveShadowMap, MapSizeInStepsOf32) {
    uReflectiveShadowMap unit;
    EXPECT_EQ(unit.mDrawMode, 1u);
    // A small texture placed by hand makes a release visible: the pointer turns null when the
    // buffers are dropped.
    unit.mRSMBuffer0 = new nDraw::Texture(8, 8, 1, 1, 7, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr, nullptr);
    // Sizes are rounded up to a multiple of 32. 100 becomes 128, which is the size the unit
    // already has, so the buffers survive; 129 becomes 160 and they are released.
    unit.setMapSize(100);
    EXPECT_EQ(unit.getMapSize(), 128u);
    EXPECT_NE(unit.mRSMBuffer0, nullptr) << "the same size releases nothing";
    unit.setMapSize(129);
    EXPECT_EQ(unit.getMapSize(), 160u);
    EXPECT_EQ(unit.mRSMBuffer0, nullptr);
}

TEST(ReflectiveShadowMap, ReductionRatioAndAccumulationBlend) {
    struct Case {
        u32 setting;
        f32 halfInverse;
    };
    // The value is half the reduction divisor: 2, 2.5, 3 and 4 stand for a quarter, a fifth, a
    // sixth and an eighth of the size. The out-of-range setting 7 falls back to a quarter, like 0.
    for (const Case c : {Case{0, 2.0f}, Case{1, 2.5f}, Case{2, 3.0f}, Case{3, 4.0f}, Case{7, 2.0f}}) {
        uReflectiveShadowMap unit;
        unit.setReductionRatio(c.setting);
        unit.movePassC();
        EXPECT_NEAR(unit.mHalfInverseRatio, c.halfInverse, 1e-5f) << c.setting;
    }
    EXPECT_EQ(uReflectiveShadowMap::accumulationBlend(1, 3), 616u);
    EXPECT_EQ(uReflectiveShadowMap::accumulationBlend(2, 3), 617u);
    EXPECT_EQ(uReflectiveShadowMap::accumulationBlend(2, 1), 615u);
    EXPECT_EQ(uReflectiveShadowMap::accumulationBlend(1, 1), 421u);
}

TEST(ReflectiveShadowMap, FollowsOnlyDirectionalLights) {
    uReflectiveShadowMap unit;
    uInfiniteLight sun;
    sun.mDir = vxVector(0.6f, 0.8f, 0.0f);
    sun.mColor = vxVector(0.5f, 0.25f, 1.0f);
    unit.setTargetLight(&sun);
    unit.movePassB();
    EXPECT_TRUE(unit.mTargetLightEnable);
    // The light's direction is copied without a change of sign, so it points towards the light.
    EXPECT_EQ(unit.mLightDir.x, 0.6f);
    EXPECT_EQ(unit.mLightColor.y, 0.25f);

    // A light of another kind stays assigned but switches the effect off. The last direction is
    // kept, which leaves the stored value usable.
    uPointLight lamp;
    unit.setTargetLight(&lamp);
    unit.movePassB();
    EXPECT_FALSE(unit.mTargetLightEnable);
    EXPECT_EQ(unit.mLightDir.x, 0.6f) << "the direction stays";

    lamp.kill();
    // The dead light is dropped by the next movePassB, not at the moment it is killed.
    unit.movePassB();
    EXPECT_EQ(unit.getTargetLight(), nullptr);
}

TEST(ReflectiveShadowMap, LightViewFittedAroundTheNearFrustum) {
    uReflectiveShadowMap unit;
    unit.mLightDir = vxVector(0, 1, 0);
    // A camera at the origin looking along -z, 90 degrees, near 1, far 20000.
    const VxMatrix projection = matrixPerspective(1.0f, 20000.0f, kVxHalfPi, 1.0f);
    uReflectiveShadowMap::LightView light;
    // The camera's far plane of 20000 would spread the map too thinly, so the fit cuts the frustum
    // at the view distance.
    unit.fitLightView(vxIdentity(), projection, &light);
    // Far corners pulled to the view distance: x, y within +-6000, z from -1 to -6000.
    const f64 r = std::sqrt(6000.0 * 6000.0 * 2.0 + 2999.5 * 2999.5);
    // The light view covers a sphere around the cut frustum. Its centre lies halfway in depth, at
    // z = -3000.5, so the far corners are 6000, 6000 and 2999.5 away along the axes and the radius
    // is about 9000. An orthographic width of 2r puts 2 / 2r = 1 / r in the first element.
    EXPECT_NEAR(light.projection.m[0][0], 1.0 / r, 1e-7);
    // Light from above: the up candidate is +z, the view's up column (0, 0, 1).
    EXPECT_NEAR(light.view.m[0][1], 0.0f, 1e-6f);
    // A light along y cannot use +y as its up vector, since the two are parallel and give no right
    // axis.
    EXPECT_NEAR(light.view.m[2][1], 1.0f, 1e-6f);

    unit.mLightDir = vxVector(1, 0, 0);
    unit.fitLightView(vxIdentity(), projection, &light);
    EXPECT_NEAR(light.view.m[1][1], 1.0f, 1e-6f) << "a sideways light keeps +y up";
}

class RSMDrawTest : public scenefxtest::SceneFxFixture {
protected:
    // The order matters: the screen size must be known and the light picked up by movePassB before
    // movePassC builds the textures. With the default reduction to a quarter, 64 pixels give a
    // buffer 16 wide.
    void prepare(uReflectiveShadowMap& unit, uInfiniteLight& sun) {
        render->mScreenSize = {64, 64};
        unit.setTargetLight(&sun);
        unit.movePassB();
        unit.movePassC();
        ASSERT_TRUE(unit.hasAllTextures());
        EXPECT_EQ(unit.mGBufferReduction->getWidth(), 16u);
    }
    void view(u32 flags) {
        draw->setScene(scene(64, 64, flags));
        const s32 viewport[4] = {0, 0, 64, 64};
        draw->setView(vxIdentity(), matrixPerspective(1.0f, 1000.0f, 1.0f, 1.0f), viewport, 1.0f);
    }
    // Copies the names in recording order, so comparing the vectors checks the order as well as
    // the contents.
    std::vector<std::string> sectionNames() const {
        std::vector<std::string> out;
        for (const auto* s : sections()) out.push_back(s->name);
        return out;
    }
};

TEST_F(RSMDrawTest, MapAndIndirectPasses) {
    uReflectiveShadowMap unit;
    uInfiniteLight sun;
    prepare(unit, sun);
    constexpr u32 kDeferred = nDraw::Scene::FLAG_DEFERRED | nDraw::Scene::FLAG_READABLE_DEPTH;
    struct Case {
        u32 flags;
        bool indirect;
        u32 type, blur;
        std::vector<std::string> sections;
        u32 draws;
    };
    // The map section is recorded in all five cases, while indirect lighting also needs its switch
    // and a deferred scene. The five draws belong to the lighting, as the cases without it have 0.
    // Gather type and blur size may pick other shaders but must not change the number of draws.
    const Case cases[] = {
        {kDeferred, true, 0, 1, {"ReflectiveShadowMapScene", "Indirect diffuse lighting"}, 5},
        {kDeferred, true, 5, 0, {"ReflectiveShadowMapScene", "Indirect diffuse lighting"}, 5},
        {kDeferred, true, 2, 9, {"ReflectiveShadowMapScene", "Indirect diffuse lighting"}, 5},
        {kDeferred, false, 0, 1, {"ReflectiveShadowMapScene"}, 0},
        {nDraw::Scene::FLAG_READABLE_DEPTH, true, 0, 1, {"ReflectiveShadowMapScene"}, 0},
    };
    // One unit serves all the cases, so the options are set anew in each and the frame is
    // restarted before counting.
    for (const Case& c : cases) {
        newFrame();
        view(c.flags);
        unit.mIndirectLighting = c.indirect;
        unit.mGatherType = c.type;
        unit.mBlurSize = c.blur;
        unit.mUpsamplingType = c.type;
        unit.draw(draw.get());
        EXPECT_FALSE(shaderFailed());
        EXPECT_EQ(sectionNames(), c.sections) << c.flags << " " << c.indirect;
        EXPECT_EQ(draws().size(), c.draws);
        EXPECT_EQ(executedDraws(), c.draws) << c.type << " " << c.blur;
    }

    // Outside a main scene section nothing is recorded.
    newFrame();
    view(kDeferred);
    draw->mDrawModeAny = 0x4000;
    unit.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), 0u);
}

TEST_F(RSMDrawTest, IndirectBlock) {
    uReflectiveShadowMap unit;
    unit.setMapSize(256);
    unit.mGatherSize = 10.0f;
    uReflectiveShadowMap::LightView light;
    light.view = vxIdentity();
    light.projection = vxIdentity();
    f32 b[uReflectiveShadowMap::kBlockWords];
    unit.writeIndirectBlock(b, light);
    // The size is stored along with its reciprocal: 1 / 256 = 0.00390625.
    EXPECT_EQ(b[32], 256.0f);
    EXPECT_EQ(b[35], 0.00390625f);
    // Half of the gather size, 10 / 2.
    EXPECT_EQ(b[39], 5.0f);
    // With an identity light the first 16 words are just the step from clip space to texture
    // coordinates: u = 0.5x + 0.5 and v falls as y rises. So x = -1 gives u = 0 and x = 1 gives u
    // = 1.
    EXPECT_EQ(b[0], 0.5f);
    EXPECT_EQ(b[5], -0.5f);
    EXPECT_EQ(b[12], 0.5f);
    light.projection.m[2][2] = 0.0f;  // T of determinant 0: the identity as its inverse
    unit.writeIndirectBlock(b, light);
    // Words 16 to 31 hold the inverse. In a 4 x 4 matrix stored in a row, the diagonal sits at 0,
    // 5, 10 and 15, the multiples of 5.
    for (u32 i = 0; i < 16; ++i) EXPECT_EQ(b[16 + i], i % 5 == 0 ? 1.0f : 0.0f) << i;
}

}  // namespace
