// The water surface's highlight of a spot light on the GL back end: the
// light hangs 200 above the water and looks straight down. A point light
// at the same place lights the surface under it and well to the side; the
// spot lights only what lies inside its cone, fades across the cone's soft
// edge, and a spot looking away lights nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/texture/rTexture.h"
#include "engine/world/uWater.h"
#include "testing/GlRenderFixture.h"

namespace water_spot_gl_test {

using namespace glrender;

namespace {

constexpr u32 kWidth = 64, kHeight = 64, kTags = 4096;
constexpr u32 kLightRecords = 523;
// Lighting programs as the lights choose them: a spot light's and a point
// light's (no range box, exact).
constexpr u32 kSpotProgram = 0x6967C522u, kPointProgram = 0xF6B6551Au;

// One light record, as the light units leave it: position, direction,
// colour, the distance ramp and (spot) the cone, the fall-off exponent.
struct Light {
    u32 program;
    VxVector4 dir;
    f32 cone, spread;  // degrees, spot only
};

class WaterSpotGl : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make();
        ASSERT_FALSE(HasFatalFailure());
        render->mScreenSize = {kWidth, kHeight};
        scene = new nDraw::Scene(kWidth, kHeight, 0, 0, nDraw::Scene::FLAG_READABLE_DEPTH, 0.0f, 0, 1, 1, 0);
        ASSERT_NE(scene->mpRTMainTarget, nullptr);
        std::vector<u8> grey(8 * 8 * 4, 64);
        env = new rTexture();
        env->setTexture(new nDraw::Texture(8, 8, 1, 1, 7, 0, 0, nullptr, grey.data()));
        water.reset(static_cast<uWater*>(VxDTI::findByName("uWater")->newInstance()));
        water->mpEnvMap = env;
        env->addRef();
        water->mVolumeBlendEnable = false;
        water->mWaterMaskEnable = false;
        water->mWaveHeight = {0.0f, 0.0f, 0.0f, 0.0f};
        water->mLightSpecularShininess = 2.0f;
        water->startup();
        water->move();
        view = matrixLookAt({0.0f, 300.0f, 300.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
        projection = matrixPerspective(1.0f, 5000.0f, 1.2f, 1.0f);
    }

    void TearDown() override {
        water.reset();
        if (env) env->release();
        if (scene) scene->release();
        GlRenderFixture::TearDown();
    }

    // The surface with one light record (none: lighting off).
    Image drawn(const Light* light) {
        water->mLightingEnable = light != nullptr;
        render->beginFrame();
        auto draw = std::make_unique<cDraw>();
        std::vector<nDraw::CommandTag> tags(kTags);
        draw->beginFrame(tags.data(), kTags);
        draw->setScene(scene);
        draw->setRenderTargetSet(16, false);
        const s32 viewport[4] = {0, 0, static_cast<s32>(kWidth), static_cast<s32>(kHeight)};
        draw->setView(view, projection, viewport, 1.0f);
        draw->mTargetSize = kWidth | kHeight << 16;
        draw->mSortWord = 0;
        const f32 black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        draw->clear(0x3F, black, 1.0f, 0);
        if (f32* b = draw->writeConstantBlock(kLightRecords, 384)) {
            std::memset(b, 0, 384 * sizeof(f32));
            if (light) {
                const f32 record[20] = {
                    0.0f,         200.0f,         0.0f,         0.0f,  // position
                    light->dir.x, light->dir.y,   light->dir.z, 0.0f,  // direction
                    1.0f,         1.0f,           1.0f,         1.0f,  // white
                    0.0f,         1.0f / 2000.0f, -8.0f,        1.0f,  // ramp; a point light's neutral cone
                    1.0f,         0.0f,           0.0f,         0.0f,  // fall-off exponent
                };
                std::memcpy(b, record, sizeof record);
                if (light->program == kSpotProgram) {
                    const f32 co = std::cos(light->cone * 0.5f * kVxDegToRad);
                    const f32 ci = std::cos((light->cone - light->spread) * 0.5f * kVxDegToRad);
                    b[14] = co;
                    b[15] = 1.0f / std::fmax(ci - co, kVxEpsilon);
                }
            }
        }
        draw->setFunction(sScene::OBJ_LIGHT_SLOT_SWITCH, light ? light->program : 0u);
        draw->mDrawModeAny = 1;
        draw->mView = 0;
        water->draw(draw.get());
        const u32 n = draw->finish();
        render->endFrame();
        render->executeList(draw->getTags(), n);
        EXPECT_TRUE(noDriverError());
        return readBack(scene->mpRTMainTarget->getHandle());
    }

    // The pixel that shows the water at world (x, 0, z).
    void at(f32 x, f32 z, u32* px, u32* py) const {
        const VxMatrix m = vxMul(view, projection);
        f32 c[4];
        for (u32 j = 0; j < 4; ++j) c[j] = x * m.m[0][j] + z * m.m[2][j] + m.m[3][j];
        *px = static_cast<u32>((c[0] / c[3] * 0.5f + 0.5f) * static_cast<f32>(kWidth));
        *py = static_cast<u32>((0.5f - c[1] / c[3] * 0.5f) * static_cast<f32>(kHeight));
    }

    // How much the light adds to the green of the water at world (x, 0, z).
    static s32 added(const Image& lit, const Image& unlit, u32 px, u32 py) {
        const size_t i = (static_cast<size_t>(py) * lit.width + px) * 4 + 1;
        return static_cast<s32>(lit.rgba[i]) - static_cast<s32>(unlit.rgba[i]);
    }

    nDraw::Scene* scene = nullptr;
    rTexture* env = nullptr;
    std::unique_ptr<uWater> water;
    VxMatrix view, projection;
};

}  // namespace

TEST_F(WaterSpotGl, SpotHighlightStaysInsideItsCone) {
    const Image unlit = drawn(nullptr);
    ASSERT_EQ(unlit.width, kWidth);
    // Under the light (inside any of the cones below); 150 to the side, 37
    // degrees off the light's axis; 60 to the side, 16.7 degrees off it.
    u32 ux, uy, sx, sy, ex, ey;
    at(0.0f, 0.0f, &ux, &uy);
    at(150.0f, 0.0f, &sx, &sy);
    at(60.0f, 0.0f, &ex, &ey);
    ASSERT_LT(sx, kWidth);
    const VxVector4 down = {0.0f, -1.0f, 0.0f, 0.0f}, up = {0.0f, 1.0f, 0.0f, 0.0f};

    const Light point = {kPointProgram, down, 0.0f, 0.0f};
    const Image pointLit = drawn(&point);
    EXPECT_GT(added(pointLit, unlit, ux, uy), 60) << "a point light under itself";
    EXPECT_GT(added(pointLit, unlit, sx, sy), 30) << "and to the side";

    struct Case {
        const char* what;
        Light light;
        bool under, side;
    };
    const Case cases[] = {
        {"a 40 degree cone", {kSpotProgram, down, 40.0f, 10.0f}, true, false},
        {"a 100 degree cone reaches the side", {kSpotProgram, down, 100.0f, 10.0f}, true, true},
        {"a spot looking away", {kSpotProgram, up, 40.0f, 10.0f}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Image image = drawn(&c.light);
        const s32 under = added(image, unlit, ux, uy), side = added(image, unlit, sx, sy);
        if (c.under)
            EXPECT_GE(under, added(pointLit, unlit, ux, uy) - 2) << "inside the cone as the point light";
        else
            EXPECT_LE(under, 1);
        if (c.side)
            EXPECT_GT(side, 30);
        else
            EXPECT_LE(side, 1) << "outside the cone: nothing, where the point light lights";
    }

    // A 36 degree cone with 8 degrees of soft edge: 16.7 degrees off the
    // axis lies on the edge (between 14 and 18 degrees): lit, but less
    // than the point light lights it.
    const Light edge = {kSpotProgram, down, 36.0f, 8.0f};
    const Image soft = drawn(&edge);
    const s32 full = added(pointLit, unlit, ex, ey), faded = added(soft, unlit, ex, ey);
    EXPECT_GT(faded, 2);
    EXPECT_LT(faded, full - 5);
}

}  // namespace water_spot_gl_test
