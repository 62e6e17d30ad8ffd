// A second water seen in a water's reflection, on the GL back end. The
// first water lies at height 0 with its own reflection; the camera looks
// down on it at a slant, so its reflection is drawn from below the plane.
// The second water, among the scene's units, is drawn into that reflection
// as the scene is: above the first water's plane it is kept, lit by the
// first water's caustics and takes the air fog over the part of its ray
// beyond the plane; below the plane it is in front of the mirror and cut
// away. The first water meets itself in its
// own reflection's units and is left out there.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/glimages/tests/GlRenderFixture.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sUnit.h"
#include "engine/world/uWater.h"

using namespace glrender;

namespace {

constexpr u32 kWidth = 64, kHeight = 64, kTags = 8192;
constexpr u32 kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u, kRed = 0xFF0000FFu;
constexpr u32 kReflectionGroup = 2;

class WaterNestedGl : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make();
        ASSERT_FALSE(HasFatalFailure());
        render->mScreenSize = {kWidth, kHeight};
        scene = new nDraw::Scene(kWidth, kHeight, 0, 0, nDraw::Scene::FLAG_READABLE_DEPTH, 0.0f, 0, 1, 1, 0);
        ASSERT_NE(scene->mpRTMainTarget, nullptr);
        std::vector<u8> black(8 * 8 * 4, 0);
        env = new rTexture();
        env->setTexture(new nDraw::Texture(8, 8, 1, 1, 7, 0, 0, nullptr, black.data()));
        units = std::make_unique<sUnit>(4, 32);

        // The first water: its own reflection at full size, cleared to the
        // air fog's blue.
        first = newWater(0.0f);
        first->mResolution = 2;
        first->setDynamicReflection(true);
        ASSERT_NE(first->mpReflectionMap, nullptr);
        first->mAirFogColor = kBlue;
        // The second: no maps of its own; what it refracts is its water fog's
        // red.
        second = newWater(50.0f);
        second->mWaterFogColor = kRed;
        // No Fresnel: the mirrored camera sees it from below at a graze.
        second->mAboveFresnelFactor = 0.0f;
        second->mAboveFresnelBias = 0.0f;
        for (uWater* w : {first, second}) {
            w->setDraw(true);
            w->setStatusBit14(true);
            w->setDrawView(1);
            w->setDrawMode(kReflectionGroup);
            ASSERT_TRUE(units->addUnit(1, w, 0));
        }
        units->update();
        ASSERT_TRUE(second->isActiveAndDrawOn());
    }

    void TearDown() override {
        units.reset();  // the units go with it
        if (env) env->release();
        if (scene) scene->release();
        GlRenderFixture::TearDown();
    }

    uWater* newWater(f32 height) {
        auto* w = static_cast<uWater*>(VxDTI::findByName("uWater")->newInstance());
        w->mpEnvMap = env;
        env->addRef();
        w->mVolumeBlendEnable = false;
        w->mWaterMaskEnable = false;
        w->mWaveHeight = {0.0f, 0.0f, 0.0f, 0.0f};
        w->mPos = {0.0f, height, 0.0f, 0.0f};
        w->startup();
        w->move();
        return w;
    }

    // The camera's draw of the first water; its reflection map read back.
    Image reflection() {
        render->beginFrame();
        auto draw = std::make_unique<cDraw>();
        std::vector<nDraw::CommandTag> tags(kTags);
        draw->beginFrame(tags.data(), kTags);
        draw->setScene(scene);
        draw->setRenderTargetSet(16, false);
        const VxMatrix view =
            matrixLookAt({0.0f, 300.0f, 300.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
        const s32 viewport[4] = {0, 0, static_cast<s32>(kWidth), static_cast<s32>(kHeight)};
        draw->setView(view, matrixPerspective(1.0f, 5000.0f, 1.2f, 1.0f), viewport, 1.0f);
        draw->mTargetSize = kWidth | kHeight << 16;
        draw->mSortWord = 0;
        const f32 black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        draw->clear(0x3F, black, 1.0f, 0);
        draw->mDrawModeAny = 1;
        draw->mView = 0;
        first->draw(draw.get());
        const u32 n = draw->finish();
        render->endFrame();
        render->executeList(draw->getTags(), n);
        EXPECT_TRUE(noDriverError());
        return readBack(first->mpReflectionMap->getHandle());
    }

    nDraw::Scene* scene = nullptr;
    rTexture* env = nullptr;
    std::unique_ptr<sUnit> units;
    uWater* first = nullptr;
    uWater* second = nullptr;
};

const u8* pixel(const Image& image, u32 x, u32 y) {
    return &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
}

}  // namespace

TEST_F(WaterNestedGl, SecondWaterInTheReflectionIsCutAtThePlaneAndFogged) {
    // Seen from the mirrored camera through the middle of the map, the
    // second water 50 above the plane lies some 490 away, 70 of that beyond
    // the plane.
    auto centre = [&](f32 height, u32 fogColour, f32 fogEnd) {
        second->mPos.y = height;
        second->move();
        first->mAirFogColor = fogColour;
        first->mAirFogStart = 0.0f;
        first->mAirFogEnd = fogEnd;
        const Image image = reflection();
        EXPECT_EQ(image.width, kWidth);
        const u8* p = pixel(image, kWidth / 2, kHeight / 2);
        return std::vector<s32>{p[0], p[1], p[2]};
    };
    const std::vector<s32> clear = centre(50.0f, kBlue, 1.0e6f);
    EXPECT_GT(clear[0], 60) << "above the plane: the second water's red";
    EXPECT_LT(clear[1], 10);
    EXPECT_LT(clear[2], 10) << "not the clear colour";

    // With the first water's caustics above the surface (blue, from a white
    // caustics texture) the second water is lit by them as the scene is.
    std::vector<u8> white(8 * 8 * 4, 255);
    auto* caustics = new rTexture();
    caustics->setTexture(new nDraw::Texture(8, 8, 1, 1, 7, 0, 0, nullptr, white.data()));
    first->mpCausticsTexture = caustics;
    first->mAboveCausticsEnable = true;
    first->mAboveCausticsColor = {0.0f, 0.0f, 1.0f, 1.0f};
    const std::vector<s32> lit = centre(50.0f, kBlue, 1.0e6f);
    EXPECT_GT(lit[2], 200) << "blue caustics added";
    EXPECT_GT(lit[0], clear[0] - 5) << "over the second water's red";
    first->mpCausticsTexture = nullptr;
    first->mAboveCausticsEnable = false;
    caustics->release();

    // Fog from 0 to 140: half of the 70 beyond the plane.
    const std::vector<s32> fogged = centre(50.0f, kGreen, 140.0f);
    EXPECT_GT(fogged[1], 90) << "the air fog's green";
    EXPECT_LT(fogged[1], 170);
    EXPECT_GT(fogged[0], clear[0] * 3 / 10) << "half the red left";
    EXPECT_LT(fogged[0], clear[0] * 7 / 10);

    // Below the plane, in front of the mirror: cut away, the clear colour
    // (the air fog's blue) shows.
    const std::vector<s32> below = centre(-50.0f, kBlue, 1.0e6f);
    EXPECT_LT(below[0], 10);
    EXPECT_GT(below[2], 245);
}
