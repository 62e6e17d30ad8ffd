// The water's reflection and refraction on the null device with the built
// shader package: the standard material drawn inside them takes the water's
// depth clip (and still finds its programs under the mirage's plane pass),
// the surface tells its program whether it is lit, and a water drawn again
// inside its own passes is left out instead of starting them over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Scene.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/shader/sShader2.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sUnit.h"
#include "engine/world/uSkyFog.h"
#include "engine/world/uWater.h"
#include "testing/DrawFixture.h"

namespace water_steps_clip_test {

namespace {

constexpr u32 kRGBA8 = 7;
constexpr u32 kMaterialStd = 0x25FCFA99u;
constexpr u32 kPlaneSwitch = uWater::SLOT_SCENE_CLIP;
constexpr u32 kMirageOn = 0xCE45A9C2u;
constexpr u32 kVertexSwitch = 1240, kRasterSwitch = 1519;

class WaterStepsClip : public drawtest::DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        render->mScreenSize = {64, 32};
    }
    void TearDown() override {
        for (uWater* w : waters) delete w;
        for (rTexture* t : textures) t->release();
        draw->setScene(nullptr);
        DrawFixture::TearDown();
    }

    void sceneView() {
        auto* s = new nDraw::Scene(64, 32, 1, 0, nDraw::Scene::FLAG_READABLE_DEPTH, 0.0f, 0, 1, 1, 0);
        owned.push_back(s);
        draw->setScene(s);
        const VxMatrix view =
            matrixLookAt({0.0f, 100.0f, 300.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
        const s32 viewport[4] = {0, 0, 64, 32};
        draw->setView(view, matrixPerspective(1.0f, 5000.0f, 1.0f, 2.0f), viewport, 1.0f);
        draw->mTargetSize = 64 | 32 << 16;
        draw->setRenderTargetSet(16, false);
    }

    rTexture* texture() {
        auto* r = new rTexture();
        r->setTexture(new nDraw::Texture(8, 8, 1, 1, kRGBA8, 0, 0, nullptr, nullptr));
        textures.push_back(r);
        return r;
    }

    uWater* newWater() {
        auto* w = static_cast<uWater*>(VxDTI::findByName("uWater")->newInstance());
        rTexture* env = texture();
        env->addRef();
        w->mpEnvMap = env;
        w->startup();
        w->move();
        return w;
    }

    // The draws recorded from tag `from` on, sections opened.
    std::vector<const nDraw::DrawRecord*> draws(u32 from) const {
        std::vector<const nDraw::DrawRecord*> out;
        collect(draw->getTags() + from, draw->getTagNum() - from, &out);
        return out;
    }
    static void collect(const nDraw::CommandTag* tags, u32 n, std::vector<const nDraw::DrawRecord*>* out) {
        for (u32 i = 0; i < n; ++i) {
            const auto* r = static_cast<const nDraw::DrawRecord*>(tags[i].record);
            if (!r) continue;
            const u32 kind = nDraw::commandKind(r->header);
            if (kind == nDraw::CMD_SECTION) {
                const auto* s = static_cast<const nDraw::SectionRecord*>(tags[i].record);
                collect(s->tags, s->count, out);
            } else if (kind == nDraw::CMD_DRAW || kind == nDraw::CMD_DRAW_INDEXED) {
                out->push_back(r);
            }
        }
    }
    // The sections recorded from tag `from` on, by name, nested ones too.
    static void sections(const nDraw::CommandTag* tags, u32 n, std::vector<std::string>* out) {
        for (u32 i = 0; i < n; ++i) {
            const auto* r = static_cast<const nDraw::SectionRecord*>(tags[i].record);
            if (!r || nDraw::commandKind(r->header) != nDraw::CMD_SECTION) continue;
            out->push_back(r->name ? r->name : "");
            sections(r->tags, r->count, out);
        }
    }

    static bool reads(const nDraw::DrawRecord* r, const void* object) {
        const auto* c = reinterpret_cast<const sShader2::Combination*>(r->resources->combination);
        for (u32 i = 0; c && i < c->mItemNum; ++i)
            if ((r->resources->values()[i] & ~uintptr_t{15}) == reinterpret_cast<uintptr_t>(object)) return true;
        return false;
    }
    static const f32* blockOf(const nDraw::DrawRecord* r, u32 index) {
        const auto* c = reinterpret_cast<const sShader2::Combination*>(r->resources->combination);
        for (u32 i = 0; c && i < c->mItemNum; ++i)
            if ((c->mpItems[i] & 0xFFFu) == index)
                return reinterpret_cast<const f32*>(r->resources->values()[i] & ~uintptr_t{15});
        return nullptr;
    }

    std::vector<uWater*> waters;
    std::vector<rTexture*> textures;
};

}  // namespace

// The standard material in each of its vertex forms, drawn with the plane
// switch at its own entry, at the water's depth clip (which reads the water
// depth map in the scene depth input) and at the mirage's plane pass, with
// no fog, a colour fog or the sky's fog, and with or without a scene shadow
// map bound: every draw finds its program, and only the clip reads the depth
// map.
TEST_F(WaterStepsClip, StandardMaterialFindsItsProgramsUnderEveryPlaneSwitch) {
    // The water's own maps: plain colour targets, no scene encoding.
    const VxMatrix view =
        matrixLookAt({0.0f, 100.0f, 300.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
    const s32 viewport[4] = {0, 0, 64, 32};
    draw->setView(view, matrixPerspective(1.0f, 5000.0f, 1.0f, 2.0f), viewport, 1.0f);
    auto* target = new nDraw::Texture(64, 32, 1, 1, kRGBA8, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr, nullptr);
    owned.push_back(target);
    draw->setRenderTarget(target->getRenderTargetView(0), nullptr, 0);
    const u32 plain = shader->findObjectByName("VF_pos3f_uv2f");
    const u32 skinned = shader->findObjectByName("VFModelSkin");
    ASSERT_NE(plain, 0u);
    ASSERT_NE(skinned, 0u);
    struct Form {
        const char* what;
        u32 format, stride, slot, word;
    };
    const Form forms[] = {
        {"plain", plain, 20, 0, 0},
        {"skinned, short palette", skinned, 48, kVertexSwitch, 0x20CE04DAu},
        {"skinned, long palette", skinned, 48, kVertexSwitch, 0xF139F4DCu},
        {"raster 1525", plain, 20, kRasterSwitch, 0xD04F95F5u},
        {"raster 1526", plain, 20, kRasterSwitch, 0x6E0C75F6u},
        {"swing sway", plain, 20, kRasterSwitch, 0xAFAD15F0u},
    };
    rTexture* depth = texture();
    nDraw::Texture* map = depth->getTexture();
    rTexture* caustics = texture();
    rTexture* shadowMap = texture();
    // The fog switches as the fog units set them: none, the colour fog by
    // distance, the sky's scene fog.
    constexpr u32 kShadowMap = 3489;
    enum Fog { NO_FOG, COLOUR_FOG, SKY_FOG };
    auto setFog = [&](Fog fog) {
        draw->setFunction(uSkyFog::kSwitchColor, fog == COLOUR_FOG ? 0x16C024C7u : 0u);
        draw->setFunction(uSkyFog::kSwitchColor2, 0);
        if (fog == SKY_FOG) {
            nScreenPass::bindVariant(draw.get(), uSkyFog::kSwitchColor, uSkyFog::kSkyFogObject, uSkyFog::kSkyFogKey);
            nScreenPass::bindVariant(draw.get(), uSkyFog::kSwitchColor2, uSkyFog::kSkyFogObject, uSkyFog::kSkyFogKey2);
        }
    };
    for (const Fog fog : {NO_FOG, COLOUR_FOG, SKY_FOG})
        for (const bool shadowed : {false, true})
            for (const Form& f : forms) {
                SCOPED_TRACE(testing::Message() << "fog " << fog << (shadowed ? ", shadowed" : ""));
                setFog(fog);
                if (shadowed)
                    draw->bindTexture(kShadowMap, shadowMap->getTexture());
                else
                    draw->bindDefault(kShadowMap, kShadowMap);
                for (const u32 plane : {kPlaneSwitch, uWater::kSceneClip.word, kMirageOn}) {
                    SCOPED_TRACE(testing::Message() << f.what << ", plane word 0x" << std::hex << plane);
                    const u32 from = draw->getTagNum();
                    draw->setTechnique(kMaterialStd, 0);
                    draw->setVertexFormat(0, f.format);
                    draw->setFunction(kVertexSwitch, kVertexSwitch);
                    draw->setFunction(kRasterSwitch, kRasterSwitch);
                    if (f.slot) nScreenPass::bindVariant(draw.get(), f.slot, f.word & 0xFFFu, f.word);
                    if (plane == kPlaneSwitch)
                        draw->setFunction(kPlaneSwitch, kPlaneSwitch);
                    else
                        nScreenPass::bindVariant(draw.get(), kPlaneSwitch, plane & 0xFFFu, plane);
                    draw->bindTexture(uWater::TEX_SCENE_DEPTH, map);
                    draw->setPrimitive(4);
                    draw->commitState();
                    if (void* v = draw->allocVertexData(4, f.stride)) std::memset(v, 0, 4 * f.stride);
                    draw->endDraw();
                    const auto recorded = draws(from);
                    ASSERT_EQ(recorded.size(), 1u) << "the program was found";
                    EXPECT_EQ(reads(recorded[0], map), plane == uWater::kSceneClip.word);
                }
                // The clip with the caustics texture bound as well (the passes bind
                // it whenever the water has one).
                const u32 from = draw->getTagNum();
                nScreenPass::bindVariant(draw.get(), kPlaneSwitch, uWater::kSceneClip.index, uWater::kSceneClip.word);
                draw->bindTexture(uWater::TEX_CAUSTICS, caustics->getTexture());
                draw->commitState();
                if (void* v = draw->allocVertexData(4, f.stride)) std::memset(v, 0, 4 * f.stride);
                draw->endDraw();
                draw->bindTexture(uWater::TEX_CAUSTICS, nullptr);
                const auto recorded = draws(from);
                ASSERT_EQ(recorded.size(), 1u) << f.what << ": the program with the caustics was found";
                EXPECT_TRUE(reads(recorded[0], caustics->getTexture()));
            }
}

// The surface's switch block says whether the surface is lit: the lights'
// records are only read then.
TEST_F(WaterStepsClip, SurfaceSwitchBlockCarriesTheLightingSwitch) {
    sceneView();
    uWater* w = newWater();
    waters.push_back(w);
    for (const bool lit : {false, true}) {
        w->mLightingEnable = lit;
        const u32 from = draw->getTagNum();
        draw->mDrawModeAny = 1;
        draw->mView = 0;
        w->draw(draw.get());
        const f32* block = nullptr;
        for (const nDraw::DrawRecord* r : draws(from))
            if (r->resources && r->resources->second == ((uWater::kWaterShader & 0xFFFu) | uWater::PASS_SURFACE << 16))
                block = blockOf(r, uWater::OBJ_SWITCH);
        ASSERT_NE(block, nullptr) << lit;
        EXPECT_EQ(block[9], lit ? 1.0f : 0.0f);
    }
}

// A water with its own reflection and refraction among the scene's units:
// its passes draw the units again, and the water itself is left out there,
// so one draw records one reflection and one refraction.
TEST_F(WaterStepsClip, WaterInsideItsOwnPassesIsLeftOut) {
    sceneView();
    sUnit units(4, 32);
    uWater* w = newWater();
    w->setDynamicReflection(true);
    w->setDynamicRefraction(true);
    ASSERT_TRUE(units.addUnit(1, w, 0));
    units.update();
    draw->mDrawModeAny = 1;
    draw->mView = 0;
    const u32 from = draw->getTagNum();
    w->draw(draw.get());
    std::vector<std::string> names;
    sections(draw->getTags() + from, draw->getTagNum() - from, &names);
    u32 reflections = 0, refractions = 0;
    for (const std::string& n : names) {
        reflections += n == "WaterReflection";
        refractions += n == "WaterRefraction";
    }
    EXPECT_EQ(reflections, 1u);
    EXPECT_EQ(refractions, 1u);
    // Drawn again afterwards, it goes through its passes once more.
    const u32 again = draw->getTagNum();
    w->draw(draw.get());
    names.clear();
    sections(draw->getTags() + again, draw->getTagNum() - again, &names);
    EXPECT_EQ(std::count(names.begin(), names.end(), "WaterReflection"), 1);
}

}  // namespace water_steps_clip_test
