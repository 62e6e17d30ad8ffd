// The water's steps on the GL back end: the bubble map fed by the wave
// crests, the depth clip of the scene drawn into the refraction, the
// surface's specular highlight of a scene light, and the ripple filter's
// detail scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/shader/sShader2.h"
#include "engine/render/texture/rTexture.h"
#include "engine/world/uWater.h"
#include "testing/GlRenderFixture.h"

namespace water_steps_gl_test {

using namespace glrender;

namespace {

constexpr u32 kWidth = 64, kHeight = 64, kTags = 8192;
constexpr u32 kMaterialStd = 0x25FCFA99u;

class WaterStepsGl : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make();
        ASSERT_FALSE(HasFatalFailure());
        render->mScreenSize = {kWidth, kHeight};
        std::vector<u8> grey(8 * 8 * 4, 128);
        env = new rTexture();
        env->setTexture(new nDraw::Texture(8, 8, 1, 1, 7, 0, 0, nullptr, grey.data()));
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

    // One frame of recording, then the list run on the device.
    template <class F>
    void frame(F&& record) {
        render->beginFrame();
        auto draw = std::make_unique<cDraw>();
        std::vector<nDraw::CommandTag> tags(kTags);
        draw->beginFrame(tags.data(), kTags);
        record(draw.get());
        const u32 n = draw->finish();
        render->endFrame();
        render->executeList(draw->getTags(), n);
        EXPECT_TRUE(noDriverError());
    }

    // The camera 300 above the water looking down at a slant.
    static void camera(cDraw* draw, VxMatrix* view, VxMatrix* projection) {
        *view = matrixLookAt({0.0f, 300.0f, 300.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
        *projection = matrixPerspective(1.0f, 5000.0f, 1.2f, 1.0f);
        const s32 viewport[4] = {0, 0, static_cast<s32>(kWidth), static_cast<s32>(kHeight)};
        draw->setView(*view, *projection, viewport, 1.0f);
        draw->mTargetSize = kWidth | kHeight << 16;
    }

    // Texels of a four-float texture: red of each.
    std::vector<f32> readRed(nDraw::Texture* texture) {
        using namespace platform::gpu;
        std::vector<f32> out;
        Texture* source = texture->getHandle();
        TextureDesc d;
        source->getDesc(&d);
        TextureDesc sd = d;
        sd.usage = Usage::Staging;
        sd.bindFlags = 0;
        sd.cpuAccess = kCpuRead;
        sd.mipLevels = 1;
        sd.sampleCount = 1;
        Texture* staging = nullptr;
        EXPECT_EQ(device->createTexture(sd, nullptr, &staging), Result::Ok);
        if (!staging) return out;
        Context* context = render->getDeviceContext();
        context->copySubresourceRegion(staging, 0, 0, 0, 0, source, 0, nullptr);
        MappedSubresource m;
        if (context->map(staging, 0, MapType::Read, &m) == Result::Ok) {
            for (u32 y = 0; y < d.height; ++y) {
                const auto* row = reinterpret_cast<const f32*>(static_cast<const u8*>(m.data) + y * m.rowPitch);
                for (u32 x = 0; x < d.width; ++x) out.push_back(row[4 * x]);
            }
            context->unmap(staging, 0);
        }
        staging->release();
        return out;
    }

    void refractionTargets() {
        water->mResolution = 2;
        water->setDynamicRefraction(true);
        ASSERT_NE(water->mpWaterDepth, nullptr);
        ASSERT_NE(water->mpRefractionMap, nullptr);
        ASSERT_NE(water->mpDepthStencil, nullptr);
    }
    Image drawThroughSurface(bool clip);

    rTexture* env = nullptr;
    nDraw::Scene* scene = nullptr;
    std::unique_ptr<uWater> water;
};

const u8* pixel(const Image& image, u32 x, u32 y) {
    return &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
}

}  // namespace

// Each bubble-map step (a view other than 0 and 2) feeds the wave surface
// from the wave crests: after some steps the surface holds heights above 0
// where the crests are and none elsewhere; flat water feeds nothing.
TEST_F(WaterStepsGl, BubbleMapRisesUnderTheWaveCrests) {
    water->mBubbleEnable = true;
    water->mBubbleMapEnable = true;
    water->mBubbleMaskBlendFactor = 0.5f;
    water->mWaveHeight = {20.0f, 0.0f, 0.0f, 0.0f};
    water->mWaveScale = {400.0f, 1.0f, 1.0f, 1.0f};
    struct Case {
        const char* what;
        f32 height;
        bool rises;
    };
    for (const Case& c : {Case{"waves", 20.0f, true}, Case{"flat", 0.0f, false}}) {
        SCOPED_TRACE(c.what);
        water->mWaveHeight.x = c.height;
        water->mBubbleMapEnable = false;
        water->move();  // the old surfaces go
        water->mBubbleMapEnable = true;
        water->move();
        ASSERT_NE(water->mpWaveSurface[0], nullptr);
        ASSERT_NE(water->mpWaveSurface[1], nullptr);
        for (u32 step = 0; step < 6; ++step)
            frame([&](cDraw* draw) {
                VxMatrix view, projection;
                camera(draw, &view, &projection);
                draw->mDrawModeAny = 1;
                draw->mView = 1;
                water->draw(draw);
            });
        const std::vector<f32> heights = readRed(water->mpWaveSurface[water->mWaveSurfaceIndex & 1u]);
        ASSERT_EQ(heights.size(), static_cast<size_t>(uWater::kWaveSurfaceSize * uWater::kWaveSurfaceSize));
        const f32 top = *std::max_element(heights.begin(), heights.end());
        const f32 bottom = *std::min_element(heights.begin(), heights.end());
        if (c.rises) {
            EXPECT_GT(top, 0.2f) << "the crests feed the surface";
            EXPECT_LT(top, 2.0f) << "the damped surface stays near the crests' height";
            const size_t flat = static_cast<size_t>(
                std::count_if(heights.begin(), heights.end(), [](f32 h) { return std::abs(h) < 0.05f; }));
            EXPECT_GT(flat, heights.size() / 8) << "the troughs feed nothing";
        } else {
            EXPECT_EQ(top, 0.0f);
            EXPECT_EQ(bottom, 0.0f);
        }
    }
}

// Two quads of the standard material drawn into the water's refraction as
// its pass draws the scene: the water depth map first, then the quads with
// the plane switch at the water's clip (or at its own entry) and the water
// fog written as the pass writes it. The left quad lies 60 above the
// water, the right one 60 below it.
Image WaterStepsGl::drawThroughSurface(bool clip) {
    const u32 format = sShader2::getInstance()->findObjectByName("VF_pos3f_uv2f");
    EXPECT_NE(format, 0u);
    frame([&](cDraw* draw) {
        VxMatrix view, projection;
        camera(draw, &view, &projection);
        const s32 viewport[4] = {0, 0, static_cast<s32>(kWidth), static_cast<s32>(kHeight)};
        water->drawWaterDepth(draw, water->mpWaterDepth, view, projection, viewport);
        draw->setRenderTarget(water->mpRefractionMap->getRenderTargetView(0),
                              water->mpDepthStencil->getDepthStencilView(0), 0);
        draw->setView(view, projection, viewport, 1.0f);
        const f32 black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        draw->clear(63, black, 1.0f, 0);
        water->setFogConstants(draw, 1);
        water->setCausticsConstants(draw, 1);
        draw->bindTexture(uWater::TEX_CAUSTICS,
                          water->mpCausticsTexture ? water->mpCausticsTexture->as<rTexture>()->getTexture() : nullptr);
        if (f32* b = draw->writeConstantBlock(uWater::OBJ_WORLD, 12)) {
            std::memset(b, 0, 12 * sizeof(f32));
            b[0] = b[5] = b[10] = 1.0f;
        }
        if (clip)
            nScreenPass::bindVariant(draw, uWater::SLOT_SCENE_CLIP, uWater::kSceneClip.index, uWater::kSceneClip.word);
        else
            draw->setFunction(uWater::SLOT_SCENE_CLIP, uWater::SLOT_SCENE_CLIP);
        draw->bindTexture(uWater::TEX_SCENE_DEPTH, water->mpWaterDepth);
        draw->useBlendObject(uWater::OBJ_BLEND_SCREEN);
        draw->useRasterizerObject(uWater::OBJ_RASTER_SCREEN);
        draw->useDepthStencilObject(uWater::OBJ_DEPTH_TEST);
        draw->setTechnique(kMaterialStd, 0);
        draw->setVertexFormat(0, format);
        draw->setPrimitive(4);
        draw->commitState();
        if (auto* v = static_cast<f32*>(draw->allocVertexData(8, 20))) {
            const f32 quads[8][5] = {
                {-200, 60, -200, 0.9f, 0.9f}, {-10, 60, -200, 0.9f, 0.9f}, {-200, 60, 200, 0.9f, 0.9f},
                {-10, 60, 200, 0.9f, 0.9f},   {10, -60, -200, 0.9f, 0.9f}, {200, -60, -200, 0.9f, 0.9f},
                {10, -60, 200, 0.9f, 0.9f},   {200, -60, 200, 0.9f, 0.9f},
            };
            std::memcpy(v, quads, sizeof quads);
        }
        draw->endDraw();
    });
    return readBack(water->mpRefractionMap->getHandle());
}

// With the clip, the quad above the water (in front of the surface for a
// camera above) is clipped and the one below kept; without it both show.
TEST_F(WaterStepsGl, DepthClipKeepsOnlyWhatLiesBeyondTheSurface) {
    refractionTargets();
    ASSERT_FALSE(HasFatalFailure());
    water->mWaterFogEnd = 1.0e6f;  // next to no fog
    for (const bool clip : {false, true}) {
        SCOPED_TRACE(clip ? "clipped" : "plain");
        const Image image = drawThroughSurface(clip);
        ASSERT_EQ(image.width, kWidth);
        const u8* above = pixel(image, kWidth / 4, kHeight / 2);
        const u8* below = pixel(image, 3 * kWidth / 4, kHeight / 2);
        EXPECT_GT(below[0], 200) << "below the water: kept";
        if (clip)
            EXPECT_EQ(above[0], 0) << "above the water: clipped";
        else
            EXPECT_GT(above[0], 200) << "without the clip it shows";
    }
}

// What the clip keeps takes the water fog over its path under the surface:
// the quad 60 below the water, seen at a slant through it (some 85 units
// of water), is mostly fog colour with a fog ramp of 0 to 100, and hardly
// changed with one of 0 to 1000 (a tenth of the way).
TEST_F(WaterStepsGl, ClippedSceneTakesTheWaterFogBeyondTheSurface) {
    refractionTargets();
    ASSERT_FALSE(HasFatalFailure());
    water->mWaterFogColor = 0xFF00FF00u;  // green
    water->mWaterFogStart = 0.0f;
    water->mWaterFogEnd = 100.0f;
    const Image thick = drawThroughSurface(true);
    water->mWaterFogEnd = 1000.0f;
    const Image thin = drawThroughSurface(true);
    const u8* a = pixel(thick, 3 * kWidth / 4, kHeight / 2);
    const u8* b = pixel(thin, 3 * kWidth / 4, kHeight / 2);
    EXPECT_LT(a[0], 80) << "the quad's red mostly fogged away";
    EXPECT_GT(a[1], 200);
    EXPECT_GT(b[0], 180) << "a tenth of the ramp leaves most of it";
    EXPECT_LT(b[0], 225);
}

// With the below caustics on, what the clip keeps under the water is lit by
// them (blue caustics here); with them off, or without a caustics texture,
// it is not.
TEST_F(WaterStepsGl, ClippedSceneUnderTheWaterTakesTheCaustics) {
    refractionTargets();
    ASSERT_FALSE(HasFatalFailure());
    water->mWaterFogEnd = 1.0e6f;
    water->mBelowCausticsColor = {0.0f, 0.0f, 1.0f, 1.0f};
    std::vector<u8> white(8 * 8 * 4, 255);
    auto* caustics = new rTexture();
    caustics->setTexture(new nDraw::Texture(8, 8, 1, 1, 7, 0, 0, nullptr, white.data()));
    water->mpCausticsTexture = caustics;
    struct Case {
        const char* what;
        bool on;
        bool lit;
    };
    for (const Case& c : {Case{"on", true, true}, Case{"off", false, false}}) {
        SCOPED_TRACE(c.what);
        water->mBelowCausticsEnable = c.on;
        const Image image = drawThroughSurface(true);
        const u8* below = pixel(image, 3 * kWidth / 4, kHeight / 2);
        EXPECT_GT(below[0], 200) << "red as the quad's own";
        if (c.lit)
            EXPECT_GT(below[2], 200) << "blue caustics added";
        else
            EXPECT_LT(below[2], 140) << "the quad's own blue";
    }
    water->mpCausticsTexture = nullptr;
    water->mBelowCausticsEnable = true;
    const Image without = drawThroughSurface(true);
    EXPECT_LT(pixel(without, 3 * kWidth / 4, kHeight / 2)[2], 140) << "no caustics texture";
    caustics->release();
}

// A white directional light from straight above lights the surface's
// specular highlight; without the lighting switch the same records show
// nothing. (The scene system would gather the records; here they are
// written as it would leave them.)
TEST_F(WaterStepsGl, LitSurfaceShowsTheSpecularHighlight) {
    scene = new nDraw::Scene(kWidth, kHeight, 0, 0, nDraw::Scene::FLAG_READABLE_DEPTH, 0.0f, 0, 1, 1, 0);
    ASSERT_NE(scene->mpRTMainTarget, nullptr);
    water->mWaveHeight = {0.0f, 0.0f, 0.0f, 0.0f};
    water->mLightSpecularShininess = 10.0f;
    water->move();
    constexpr u32 kLightRecords = 523;
    auto drawn = [&](bool lit) {
        water->mLightingEnable = lit;
        frame([&](cDraw* draw) {
            draw->setScene(scene);
            draw->setRenderTargetSet(16, false);
            VxMatrix view, projection;
            camera(draw, &view, &projection);
            draw->mSortWord = 0;
            const f32 black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            draw->clear(0x3F, black, 1.0f, 0);
            if (f32* b = draw->writeConstantBlock(kLightRecords, 384)) {
                std::memset(b, 0, 384 * sizeof(f32));
                b[5] = 1.0f;  // towards the light: straight up
                b[8] = b[9] = b[10] = 1.0f;  // white
            }
            draw->mDrawModeAny = 1;
            draw->mView = 0;
            water->draw(draw);
        });
        return readBack(scene->mpRTMainTarget->getHandle());
    };
    const Image unlit = drawn(false);
    const Image lit = drawn(true);
    ASSERT_EQ(lit.width, kWidth);
    const u8* dark = pixel(unlit, kWidth / 2, kHeight / 2);
    const u8* bright = pixel(lit, kWidth / 2, kHeight / 2);
    for (u32 k = 0; k < 3; ++k) EXPECT_GT(bright[k], dark[k] + 40) << "channel " << k;
    // Toward the horizon the view grazes the surface and the highlight
    // fades: less is added at the top of the water than at the bottom.
    const u8* nearLit = pixel(lit, kWidth / 2, kHeight - 2);
    const u8* nearDark = pixel(unlit, kWidth / 2, kHeight - 2);
    EXPECT_GT(nearLit[1] - nearDark[1], bright[1] - dark[1]);
}

// One ripple sprite whose frame rises across x: the ripple map's normals
// lean against the slope, and the detail scale steepens them.
TEST_F(WaterStepsGl, RippleDetailScaleSteepensTheRippleNormals) {
    std::vector<u8> ramp(16 * 16 * 4, 255);
    for (u32 y = 0; y < 16; ++y)
        for (u32 x = 0; x < 16; ++x) ramp[(y * 16 + x) * 4] = static_cast<u8>(x * 16);
    auto* animation = new rTexture();
    animation->setTexture(new nDraw::Texture(16, 16, 1, 1, 7, 0, 0, nullptr, ramp.data()));
    // One sequence whose frame 0 is the whole texture.
    std::vector<u8> table(32 + 24, 0);
    const u32 offset = 32;
    std::memcpy(table.data(), &offset, 4);
    const s16 rect[4] = {0, 0, 16, 16};
    std::memcpy(table.data() + 32, rect, sizeof rect);
    animation->setFrameTable(table.data(), static_cast<u32>(table.size()));
    water->mpRippleAnimationTexture = animation;
    animation->addRef();  // the water's; the test keeps its own
    water->setRippleMapSize(64);
    water->setRippleNum(1);
    water->setRippleEnable(true);
    ASSERT_NE(water->mpRippleMap, nullptr);
    uWater::Ripple& r = water->mpRipple[0];
    animation->addRef();
    r.animation = animation;
    r.fade.sequence = 0;
    r.fade.value = 0.0f;
    r.x = r.z = 0.0f;
    r.halfWidth = r.halfDepth = 50.0f;
    r.strength = 0.01f;

    auto lean = [&](f32 detail) {
        water->mRippleDetailScale = detail;
        frame([&](cDraw* draw) {
            // The ripple projection of the screen: straight down on 200 x 200.
            const VxMatrix view =
                matrixLookAt({0.0f, 1000.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f});
            const s32 viewport[4] = {0, 0, static_cast<s32>(kWidth), static_cast<s32>(kHeight)};
            draw->setView(view, matrixOrthographic(200.0f, 200.0f, 16.0f, 2000.0f), viewport, 1.0f);
            draw->mTargetSize = kWidth | kHeight << 16;
            water->drawRipples(draw);
        });
        const Image image = readBack(water->mpRippleMap->getHandle());
        return std::abs(static_cast<s32>(pixel(image, 32, 32)[0]) - 128);
    };
    const s32 plain = lean(1.0f);
    const s32 steep = lean(4.0f);
    EXPECT_GT(plain, 2) << "the slope leans the normal";
    EXPECT_GT(steep, plain + 4) << "the detail scale steepens it";
    EXPECT_LT(steep, 128);
    animation->release();
}

}  // namespace water_steps_gl_test
