// Waters inside a water's reflection and refraction, on the null device
// with the built shader package: the draw groups of those passes do not
// draw a water's surface, so a second water among the units drawn there
// draws nothing; the water whose passes they are is left out of them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/Scene.h"
#include "engine/render/shader/sShader2.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sUnit.h"
#include "engine/world/uWater.h"
#include "testing/DrawFixture.h"

namespace water_nested_test {

namespace {

constexpr u32 kRGBA8 = 7;
constexpr u32 kSurfaceWord = (uWater::kWaterShader & 0xFFFu) | uWater::PASS_SURFACE << 16;

class WaterNested : public drawtest::DrawFixture {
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
        env->setTexture(new nDraw::Texture(8, 8, 1, 1, kRGBA8, 0, 0, nullptr, nullptr));
    }
    void TearDown() override {
        units.reset();
        env->release();
        draw->setScene(nullptr);
        DrawFixture::TearDown();
    }

    // A water among the units, drawn in the reflection's and the
    // refraction's draw groups.
    uWater* addWater(f32 height) {
        auto* w = static_cast<uWater*>(VxDTI::findByName("uWater")->newInstance());
        env->addRef();
        w->mpEnvMap = env;
        w->mPos = {0.0f, height, 0.0f, 0.0f};
        w->startup();
        w->move();
        w->setDraw(true);
        w->setDisplaySwitch(true);
        w->setDrawView(1);
        w->setDrawMode(2 | 0x800);
        EXPECT_TRUE(units->addUnit(1, w, 0));
        return w;
    }

    struct Found {
        std::string section;  // the innermost named section around it
        const nDraw::DrawRecord* record;
    };
    // The draws recorded from tag `from` on, with their sections.
    std::vector<Found> draws(u32 from) const {
        std::vector<Found> out;
        collect(draw->getTags() + from, draw->getTagNum() - from, "", &out);
        return out;
    }
    static void collect(const nDraw::CommandTag* tags, u32 n, const std::string& in, std::vector<Found>* out) {
        for (u32 i = 0; i < n; ++i) {
            const auto* r = static_cast<const nDraw::DrawRecord*>(tags[i].record);
            if (!r) continue;
            const u32 kind = nDraw::commandKind(r->header);
            if (kind == nDraw::CMD_SECTION) {
                const auto* s = static_cast<const nDraw::SectionRecord*>(tags[i].record);
                collect(s->tags, s->count, s->name ? s->name : "", out);
            } else if (kind == nDraw::CMD_DRAW || kind == nDraw::CMD_DRAW_INDEXED) {
                out->push_back({in, r});
            }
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
    static bool isSurface(const nDraw::DrawRecord* r) { return r->resources && r->resources->second == kSurfaceWord; }

    std::unique_ptr<sUnit> units;
    rTexture* env = nullptr;
};

}  // namespace

// The first water with its reflection and refraction, the second with a
// refraction map of its own and without one: the reflection's and the
// refraction's draw groups have no surface in them, so the second water is
// drawn in neither pass (no surface, no pass of its own), while the first
// water's surface is drawn in the camera's view.
TEST_F(WaterNested, SecondWaterDrawsNothingInTheFirstsPasses) {
    for (const bool ownRefraction : {true, false}) {
        SCOPED_TRACE(ownRefraction ? "second water with its own refraction" : "second water refracting the scene");
        units.reset();
        units = std::make_unique<sUnit>(4, 32);
        uWater* first = addWater(0.0f);
        first->setDynamicReflection(true);
        first->setDynamicRefraction(true);
        uWater* second = addWater(50.0f);
        second->setDynamicRefraction(ownRefraction);
        units->update();
        ASSERT_TRUE(second->isActiveAndDrawOn());

        draw->mDrawModeAny = 1;
        draw->mView = 0;
        const u32 from = draw->getTagNum();
        first->draw(draw.get());
        u32 depthPasses = 0, passSurfaces = 0, ownSurfaces = 0;
        for (const Found& f : draws(from)) {
            if (f.section == "WaterDepth") ++depthPasses;
            if (!isSurface(f.record)) continue;
            if (f.section.empty())
                ++ownSurfaces;
            else
                ++passSurfaces;
        }
        EXPECT_EQ(depthPasses, 2u) << "the first water's two depth passes only";
        EXPECT_EQ(passSurfaces, 0u) << "no surface inside the reflection or the refraction";
        EXPECT_EQ(ownSurfaces, 1u) << "the first water's surface";
    }
}

// A water whose own reflection or refraction map is the colour target is
// inside its own pass, whichever thread draws it (the unit system may hand
// the units of a pass to other threads): it draws nothing there even where
// the draw groups would draw a surface, while a second water does.
TEST_F(WaterNested, WaterDrawingIntoItsOwnMapIsLeftOut) {
    units.reset();
    units = std::make_unique<sUnit>(4, 32);
    uWater* first = addWater(0.0f);
    first->setDynamicReflection(true);
    first->setDynamicRefraction(true);
    uWater* second = addWater(50.0f);
    for (nDraw::Texture* map : {first->mpReflectionMap, first->mpRefractionMap}) {
        ASSERT_NE(map, nullptr);
        draw->setRenderTarget(map->getRenderTargetView(0), first->mpDepthStencil->getDepthStencilView(0), 0);
        draw->mDrawModeAny = 1;
        draw->mView = 0;
        struct Case {
            uWater* water;
            u32 surfaces;
        };
        for (const Case& c : {Case{first, 0u}, Case{second, 1u}}) {
            const u32 from = draw->getTagNum();
            c.water->draw(draw.get());
            u32 n = 0;
            for (const Found& f : draws(from)) n += isSurface(f.record) ? 1u : 0u;
            EXPECT_EQ(n, c.surfaces) << (c.water == first ? "the map's own water" : "another water");
        }
    }
}

}  // namespace water_nested_test
