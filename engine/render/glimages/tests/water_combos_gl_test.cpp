// The water surface's choices on the GL back end, each against the plain
// surface (a red flat environment over the blue scene copy): the scene is
// cleared to blue and the water's grid seen from above at a slant. Each
// choice that shows in the picture moves the near water's colour its own
// way: a green cube environment, the water's own reflection and refraction
// maps (cleared to the air and water fog colours, there being no units to
// draw into them), a detail layer bending the normal, and the three bubble
// kinds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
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

namespace water_combos_gl_test {

using namespace glrender;

namespace {

constexpr u32 kWidth = 96, kHeight = 64, kTags = 8192;

struct Rgb {
    f32 r, g, b;
};

class WaterCombosGl : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make();
        ASSERT_FALSE(HasFatalFailure());
        render->mScreenSize = {kWidth, kHeight};
        scene = new nDraw::Scene(kWidth, kHeight, 0, 0, nDraw::Scene::FLAG_READABLE_DEPTH, 0.0f, 0, 1, 1, 0);
        ASSERT_NE(scene->mpRTMainTarget, nullptr);
    }

    void TearDown() override {
        water.reset();
        for (rTexture* t : textures) t->release();
        if (scene) scene->release();
        GlRenderFixture::TearDown();
    }

public:
    // An 8 x 8 texture of one colour (red, green, blue, alpha bytes); six
    // faces of it for a cube.
    rTexture* solid(u8 r, u8 g, u8 b, u8 a = 255, bool cube = false) {
        const u32 faces = cube ? 6 : 1;
        std::vector<u8> bytes(8 * 8 * 4 * faces);
        for (size_t i = 0; i < bytes.size(); i += 4) {
            bytes[i] = r;
            bytes[i + 1] = g;
            bytes[i + 2] = b;
            bytes[i + 3] = a;
        }
        auto* t = new rTexture();
        t->setTexture(
            new nDraw::Texture(8, 8, 1, faces, 7, 0, cube ? nDraw::Texture::MISC_CUBE : 0u, nullptr, bytes.data()));
        textures.push_back(t);
        return t;
    }

protected:
    // The plain water: red flat environment, scene copy, no volume blend or
    // mask.
    void makeWater() {
        water.reset(static_cast<uWater*>(VxDTI::findByName("uWater")->newInstance()));
        water->mpEnvMap = solid(255, 0, 0);
        water->mpEnvMap->addRef();
        water->mVolumeBlendEnable = false;
        water->mWaterMaskEnable = false;
        water->startup();
    }

    Image drawWater() {
        water->move();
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

    // The mean colour (0 to 255) of the near water: the bottom eight rows.
    static Rgb nearWater(const Image& image) {
        Rgb sum{0.0f, 0.0f, 0.0f};
        u32 n = 0;
        for (u32 y = image.height - 8; y < image.height; ++y)
            for (u32 x = 0; x < image.width; ++x) {
                const u8* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
                sum.r += p[0];
                sum.g += p[1];
                sum.b += p[2];
                ++n;
            }
        return {sum.r / n, sum.g / n, sum.b / n};
    }

    nDraw::Scene* scene = nullptr;
    std::vector<rTexture*> textures;
    std::unique_ptr<uWater> water;
};

}  // namespace

TEST_F(WaterCombosGl, EachChoiceShowsInTheSurface) {
    makeWater();
    const Rgb plain = nearWater(drawWater());
    // The plain water mixes the red reflection over the blue refraction.
    ASSERT_GT(plain.r, 20.0f);
    ASSERT_GT(plain.b, 20.0f);
    ASSERT_LT(plain.g, 10.0f);

    struct Case {
        const char* name;
        std::function<void(WaterCombosGl*, uWater*)> setup;
        std::function<bool(const Rgb&, const Rgb&)> shows;  // (choice, plain)
    };
    const Case cases[] = {
        {"cube environment",
         [](WaterCombosGl* t, uWater* w) {
             w->mpEnvMap->release();
             w->mpEnvMap = t->solid(0, 255, 0, 255, true);
             w->mpEnvMap->addRef();
         },
         [](const Rgb& c, const Rgb& p) { return c.g > 20.0f && c.r < 10.0f && std::abs(c.b - p.b) < 8.0f; }},
        {"own reflection: the air fog grey", [](WaterCombosGl*, uWater* w) { w->setDynamicReflection(true); },
         [](const Rgb& c, const Rgb& p) { return c.g > 10.0f && c.r < p.r; }},
        {"own refraction: the water fog colour", [](WaterCombosGl*, uWater* w) { w->setDynamicRefraction(true); },
         [](const Rgb& c, const Rgb&) { return c.g > 60.0f; }},
        {"one detail layer tilts the normal",
         [](WaterCombosGl* t, uWater* w) {
             w->mpDetailMap = t->solid(255, 128, 0);
             w->mpDetailMap->addRef();
             w->mDetailHeight = 1.0f;
         },
         [](const Rgb& c, const Rgb& p) { return std::abs(c.r - p.r) > 4.0f || std::abs(c.b - p.b) > 4.0f; }},
        {"bubbles added",
         [](WaterCombosGl* t, uWater* w) {
             w->mBubbleEnable = true;
             w->mBubbleMode = 0;
             w->mBubbleEnd = 100000.0f;
             w->mpBubbleTexture = t->solid(0, 200, 0);
             w->mpBubbleTexture->addRef();
         },
         [](const Rgb& c, const Rgb&) { return c.g > 150.0f; }},
        {"two bubble layers: half of each",
         [](WaterCombosGl* t, uWater* w) {
             w->mBubbleEnable = true;
             w->mBubbleMode = 2;
             w->mBubbleEnd = 100000.0f;
             w->mpBubbleTexture = t->solid(0, 200, 0);
             w->mpBubbleTexture->addRef();
             w->mpBubbleTexture2 = t->solid(0, 0, 0, 0);
             w->mpBubbleTexture2->addRef();
         },
         // Half the light of one layer, through the target's gamma.
         [](const Rgb& c, const Rgb&) { return c.g > 140.0f && c.g < 200.0f; }},
        {"masked bubbles through a white mask",
         [](WaterCombosGl* t, uWater* w) {
             w->mBubbleEnable = true;
             w->mBubbleMode = 1;
             w->mBubbleEnd = 100000.0f;
             w->mpBubbleTexture = t->solid(0, 200, 0);
             w->mpBubbleTexture->addRef();
             w->mpBubbleMaskTexture = t->solid(255, 255, 255);
             w->mpBubbleMaskTexture->addRef();
         },
         [](const Rgb& c, const Rgb&) { return c.g > 150.0f; }},
        {"masked bubbles through a black mask: none",
         [](WaterCombosGl* t, uWater* w) {
             w->mBubbleEnable = true;
             w->mBubbleMode = 1;
             w->mBubbleEnd = 100000.0f;
             w->mpBubbleTexture = t->solid(0, 200, 0);
             w->mpBubbleTexture->addRef();
             w->mpBubbleMaskTexture = t->solid(0, 0, 0);
             w->mpBubbleMaskTexture->addRef();
         },
         [](const Rgb& c, const Rgb& p) { return std::abs(c.g - p.g) < 4.0f; }},
    };
    for (const Case& c : cases) {
        makeWater();
        c.setup(this, water.get());
        const Rgb got = nearWater(drawWater());
        EXPECT_TRUE(c.shows(got, plain)) << c.name << ": (" << got.r << ", " << got.g << ", " << got.b << ") against ("
                                         << plain.r << ", " << plain.g << ", " << plain.b << ")";
    }
}

}  // namespace water_combos_gl_test
