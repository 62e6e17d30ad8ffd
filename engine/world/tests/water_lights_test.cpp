// The water surface's switch block marks the light records that are spot
// lights' (their cone is applied to the highlight), as the lights
// themselves choose their lighting programs, on the null device with the
// built shader package.
#include <gtest/gtest.h>

#include <memory>

#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/Scene.h"
#include "engine/render/shader/sShader2.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/uInfiniteLight.h"
#include "engine/scene/uSpotLight.h"
#include "engine/world/uWater.h"
#include "testing/DrawFixture.h"

namespace {

constexpr u32 kSurfaceWord = (uWater::kWaterShader & 0xFFFu) | uWater::PASS_SURFACE << 16;

class WaterLights : public drawtest::DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        render->mScreenSize = {64, 32};
        auto* s = new nDraw::Scene(64, 32, 1, 0, nDraw::Scene::FLAG_READABLE_DEPTH, 0.0f, 0, 1, 1, 0);
        owned.push_back(s);
        draw->setScene(s);
        const VxMatrix view =
            matrixLookAt({0.0f, 100.0f, 300.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
        const s32 viewport[4] = {0, 0, 64, 32};
        draw->setView(view, matrixPerspective(1.0f, 5000.0f, 1.0f, 2.0f), viewport, 1.0f);
        draw->mTargetSize = 64 | 32 << 16;
        draw->setRenderTargetSet(16, false);
        env = new rTexture();
        env->setTexture(new nDraw::Texture(8, 8, 1, 1, 7, 0, 0, nullptr, nullptr));
        water.reset(static_cast<uWater*>(VxDTI::findByName("uWater")->newInstance()));
        env->addRef();
        water->mpEnvMap = env;
        water->mLightingEnable = true;
        water->startup();
        water->move();
    }
    void TearDown() override {
        water.reset();
        env->release();
        draw->setScene(nullptr);
        DrawFixture::TearDown();
    }

    // The surface's switch block with the lights' records in slots 0 and 1.
    std::vector<f32> switches(uLight* a, uLight* b) {
        for (uLight* l : {a, b}) l->movePassB();
        a->writeLightRecord(draw.get(), 0, false);
        b->writeLightRecord(draw.get(), 1, false);
        draw->mDrawModeAny = 1;
        draw->mView = 0;
        const u32 from = draw->getTagNum();
        water->draw(draw.get());
        for (u32 i = from; i < draw->getTagNum(); ++i) {
            const auto* r = static_cast<const nDraw::DrawRecord*>(draw->getTags()[i].record);
            if (!r || !r->resources || r->resources->second != kSurfaceWord) continue;
            const auto* c = reinterpret_cast<const sShader2::Combination*>(r->resources->combination);
            for (u32 k = 0; c && k < c->mItemNum; ++k)
                if ((c->mpItems[k] & 0xFFFu) == uWater::OBJ_SWITCH) {
                    const auto* block = reinterpret_cast<const f32*>(r->resources->values()[k] & ~uintptr_t{15});
                    return std::vector<f32>(block, block + 20);
                }
        }
        return {};
    }

    rTexture* env = nullptr;
    std::unique_ptr<uWater> water;
};

}  // namespace

// Spot lights in each lighting mode, with and without a range box, against
// a point light: only the spots' records are marked, the records after
// them are not.
TEST_F(WaterLights, SwitchBlockMarksTheSpotLightsRecords) {
    for (const s32 mode : {0, 1, 2, 3})
        for (const bool ranged : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << (ranged ? ", ranged" : ""));
            uSpotLight spot;
            uPointLight point;
            spot.mMode = point.mMode = mode;
            spot.setLimitRange(ranged);
            for (const bool spotFirst : {true, false}) {
                const std::vector<f32> b = spotFirst ? switches(&spot, &point) : switches(&point, &spot);
                ASSERT_EQ(b.size(), 20u);
                EXPECT_EQ(b[12], spotFirst ? 1.0f : 0.0f);
                EXPECT_EQ(b[13], spotFirst ? 0.0f : 1.0f);
                for (u32 i = 14; i < 20; ++i) EXPECT_EQ(b[i], 0.0f) << i;
            }
        }
}
