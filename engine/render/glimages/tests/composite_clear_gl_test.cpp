// The scene composite of a scene that holds its clear alone, on the GL back
// end: a range-compressed scene (the renderer's scene attributes, plain
// eight-bit targets, the sRGB output) whose camera background is opaque
// black composes opaque black over the whole final target, and a clear of
// that target stands in for the full-screen pass. What a frame draws into
// the scene keeps the composite; what it draws over the final target after
// the composite is drawn over the clear as it was over the composite.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/render/device/CommandList.h"
#include "engine/render/device/Scene.h"
#include "engine/render/draw/ScenePasses.h"
#include "engine/render/draw/cDraw.h"
#include "testing/GlRenderFixture.h"

namespace composite_clear_gl_test {

using namespace glrender;

constexpr u32 kTags = 8192;
constexpr u32 kW = 32, kH = 32;
constexpr u32 kBlack = 0xFF000000u;
// The camera's background (A B G R), grey: 128 of 255 in every channel
// before the renderer's sRGB output decodes it into the plain targets
// (56 of 255).
constexpr u32 kGrey = 0xFF808080u;
constexpr int kPlainGrey = 56;

// The draws left in `tags` (and in the sections among them).
u32 drawsIn(const nDraw::CommandTag* tags, u32 count) {
    u32 n = 0;
    for (u32 i = 0; tags && i < count; ++i) {
        const auto* header = static_cast<const u32*>(tags[i].record);
        if (!header) continue;
        const u32 kind = nDraw::commandKind(*header);
        if (kind == nDraw::CMD_SECTION) {
            const auto* section = static_cast<const nDraw::SectionRecord*>(tags[i].record);
            n += drawsIn(section->tags, section->count);
        } else if (kind <= nDraw::CMD_DRAW_INDEXED_INSTANCED) {
            ++n;
        }
    }
    return n;
}

class CompositeClearGl : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make(1);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(render->mSRGBEnable);
        render->mScreenSize = {kW, kH};
    }
    void TearDown() override {
        if (scene) scene->release();
        scene = nullptr;
        GlRenderFixture::TearDown();
    }

    void makeScene(u32 background) {
        if (scene) scene->release();
        const u32 flags = sRender::kDefaultSceneAttribute | nDraw::Scene::FLAG_LINEAR_TARGETS;
        scene = new nDraw::Scene(kW, kH, 1, 0, flags, 0.0f, background, 1, 1, 0);
        ASSERT_NE(scene->mpRTPostTarget, nullptr);
    }

    enum class Unit { None, IntoTheScene, IntoTheSceneBlack, OverTheFinalTarget };

    struct Frame {
        Image picture;
        u32 draws;
    };

    // A frame of the scene's passes and what `unit` draws after them: into
    // the scene's main target (a clear of a square there, as a unit draws in
    // the main pass) or over the final target after the composite (a clear
    // of a square in the 2D set). The final target read back, and the draws
    // the frame ran.
    Frame frame(Unit unit) {
        render->beginFrame();
        auto d = std::make_unique<cDraw>();
        std::vector<nDraw::CommandTag> tags(kTags);
        d->beginFrame(tags.data(), kTags);
        const s32 whole[4] = {0, 0, static_cast<s32>(kW), static_cast<s32>(kH)};
        d->setView(vxIdentity(), vxIdentity(), whole, 1.0f);
        d->mTargetSize = kW | kH << 16;
        d->mDrawModeMask = 1;
        drawScenePasses(d.get(), scene, 1, "Scene");
        if (unit != Unit::None) {
            d->setRenderTargetSet(unit == Unit::OverTheFinalTarget ? 23 : 12, false);
            d->mSortWord = (d->mSortWord & 0x1Fu) | 100u << 5;
            const s32 square[4] = {8, 8, 16, 16};
            d->setViewport(square);
            const f32 red[4] = {1.0f, 0.0f, 0.0f, 1.0f}, black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            d->clear(0xF, unit == Unit::IntoTheSceneBlack ? black : red, 1.0f, 0);
            d->setViewport(whole);
        }
        EXPECT_EQ(d->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
        d->closeSection();
        const u32 n = d->finish();
        render->endFrame();
        const u32 draws = drawsIn(d->getTags(), n);
        render->executeList(d->getTags(), n);
        EXPECT_TRUE(noDriverError());
        return {readBack(scene->mpRTPostTarget->getHandle()), draws};
    }

    nDraw::Scene* scene = nullptr;
};

TEST_F(CompositeClearGl, AnUndrawnBlackSceneIsClearedNotComposed) {
    struct Case {
        const char* what;
        u32 background;
        Unit unit;
        bool composed;  // the composite drawn
        int inside[3];  // the square's colour
        int outside[3];
    };
    const Case cases[] = {
        {"black, nothing drawn", kBlack, Unit::None, false, {0, 0, 0}, {0, 0, 0}},
        {"black, drawn over the final target", kBlack, Unit::OverTheFinalTarget, false, {255, 0, 0}, {0, 0, 0}},
        {"black, drawn into the scene", kBlack, Unit::IntoTheScene, true, {255, 0, 0}, {0, 0, 0}},
        {"grey, nothing drawn",
         kGrey,
         Unit::None,
         true,
         {kPlainGrey, kPlainGrey, kPlainGrey},
         {kPlainGrey, kPlainGrey, kPlainGrey}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeScene(c.background);
        ASSERT_FALSE(HasFatalFailure());
        frame(c.unit);  // the targets' first use
        const Frame f = frame(c.unit);
        // The composite is the one draw of the scene passes here.
        EXPECT_EQ(f.draws, c.composed ? 1u : 0u);
        EXPECT_TRUE(isColour(f.picture, 12, 12, c.inside[0], c.inside[1], c.inside[2], 255, 1));
        EXPECT_TRUE(isColour(f.picture, 2, 2, c.outside[0], c.outside[1], c.outside[2], 255, 1));
        EXPECT_TRUE(isColour(f.picture, 31, 31, c.outside[0], c.outside[1], c.outside[2], 255, 1));
    }
}

// The clear leaves the final target byte for byte as the composite of the
// black clear does (a black square drawn into the scene keeps the
// composite), with and without a unit's draw over it.
TEST_F(CompositeClearGl, TheClearIsTheCompositeByteForByte) {
    makeScene(kBlack);
    ASSERT_FALSE(HasFatalFailure());
    frame(Unit::IntoTheSceneBlack);
    const Frame composed = frame(Unit::IntoTheSceneBlack);
    const Frame cleared = frame(Unit::None);
    ASSERT_EQ(cleared.picture.rgba.size(), composed.picture.rgba.size());
    EXPECT_LT(cleared.draws, composed.draws);
    size_t differing = 0;
    for (size_t i = 0; i < cleared.picture.rgba.size(); ++i)
        differing += cleared.picture.rgba[i] != composed.picture.rgba[i];
    EXPECT_EQ(differing, 0u);
}

}  // namespace composite_clear_gl_test
