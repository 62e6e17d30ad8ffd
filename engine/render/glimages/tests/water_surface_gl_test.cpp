// The water surface on the GL back end: a scene cleared to blue is covered
// by the water's grid seen from above at a slant. The surface refracts the
// scene copy (blue, through its water mask) and reflects a red environment
// picture, mixed by the Fresnel term: the water is purple, redder toward
// the horizon where the view grazes the surface, and the sky above the
// horizon keeps its blue.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"
#include "engine/world/uWater.h"
#include "testing/GlRenderFixture.h"

namespace water_surface_gl_test {

using namespace glrender;

namespace {

constexpr u32 kWidth = 96, kHeight = 64, kTags = 4096;

class WaterSurfaceGl : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make();
        ASSERT_FALSE(HasFatalFailure());
        render->mScreenSize = {kWidth, kHeight};
        scene = new nDraw::Scene(kWidth, kHeight, 0, 0, nDraw::Scene::FLAG_READABLE_DEPTH, 0.0f, 0, 1, 1, 0);
        ASSERT_NE(scene->mpRTMainTarget, nullptr);
        std::vector<u8> red(8 * 8 * 4);
        for (size_t i = 0; i < red.size(); i += 4) {
            red[i] = 255;
            red[i + 3] = 255;
        }
        env = new rTexture();
        env->setTexture(new nDraw::Texture(8, 8, 1, 1, 7, 0, 0, nullptr, red.data()));
        water.reset(static_cast<uWater*>(VxDTI::findByName("uWater")->newInstance()));
        water->mpEnvMap = env;
        env->addRef();
        water->mVolumeBlendEnable = false;
        water->mWaterMaskEnable = false;
        water->startup();
        water->move();
    }

    void TearDown() override {
        water.reset();
        if (env) env->release();
        if (scene) scene->release();
        GlRenderFixture::TearDown();
    }

    Image drawWater() {
        render->beginFrame();
        auto draw = std::make_unique<cDraw>();
        std::vector<nDraw::CommandTag> tags(kTags);
        draw->beginFrame(tags.data(), kTags);
        draw->setScene(scene);
        draw->setRenderTargetSet(16, false);
        draw->mTargetSize = kWidth | kHeight << 16;
        const VxMatrix view =
            matrixLookAt({0.0f, 150.0f, 500.0f, 1.0f}, {0.0f, 0.0f, -300.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
        const VxMatrix projection = matrixPerspective(1.0f, 5000.0f, 0.9f, static_cast<f32>(kWidth) / kHeight);
        const s32 viewport[4] = {0, 0, static_cast<s32>(kWidth), static_cast<s32>(kHeight)};
        draw->setView(view, projection, viewport, 1.0f);
        // The scene: blue everywhere, far away.
        draw->mSortWord = 0;
        const f32 blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        draw->clear(0x3F, blue, 1.0f, 0);
        draw->mDrawModeAny = 1;
        draw->mView = 0;
        water->draw(draw.get());
        const u32 n = draw->finish();
        render->endFrame();
        render->executeList(draw->getTags(), n);
        EXPECT_TRUE(noDriverError());
        return readBack(scene->mpRTMainTarget->getHandle());
    }

    nDraw::Scene* scene = nullptr;
    rTexture* env = nullptr;
    std::unique_ptr<uWater> water;
};

const u8* pixel(const Image& image, u32 x, u32 y) {
    return &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
}

}  // namespace

TEST_F(WaterSurfaceGl, FresnelMixesReflectionOverRefraction) {
    const Image image = drawWater();
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    EXPECT_TRUE(matchesReference("water_surface", image, 3, 8));
    // The sky: untouched blue.
    const u8* sky = pixel(image, kWidth / 2, 1);
    EXPECT_EQ(sky[0], 0);
    EXPECT_EQ(sky[1], 0);
    EXPECT_EQ(sky[2], 255);
    // The water near the camera (bottom row) and far away (just below the
    // horizon): both red and blue; the far water reflects more.
    const u8* nearWater = pixel(image, kWidth / 2, kHeight - 2);
    EXPECT_GT(nearWater[0], 40);
    EXPECT_GT(nearWater[2], 40);
    EXPECT_LT(nearWater[1], 20);
    u32 farRow = 0;
    for (u32 y = 0; y < kHeight; ++y) {
        if (pixel(image, kWidth / 2, y)[0] > 20) {
            farRow = y;
            break;
        }
    }
    ASSERT_GT(farRow, 2u) << "the horizon lies below the top rows";
    const u8* farWater = pixel(image, kWidth / 2, farRow + 1);
    EXPECT_GT(farWater[0], nearWater[0]) << "more reflection at a grazing view";
    EXPECT_LT(farWater[2], nearWater[2]);
}

}  // namespace water_surface_gl_test
