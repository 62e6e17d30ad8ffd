// The screen-space capture: its textures through size changes and a
// render-target resource, the units it draws, and the passes and quad it
// records.
#include <gtest/gtest.h>

#include "engine/render/primitive/sPrimitive.h"
#include "engine/scene/sUnit.h"
#include "engine/world/tests/scenefx_fixture.h"
#include "engine/world/uScreenSpace.h"

namespace {

// Counts the draws it is asked for.
class Counted : public cUnit {
public:
    // Leaves the draw context untouched, so the count shows purely whether drawScene chose the
    // unit.
    void draw(cDraw*) override { ++drawn; }
    u32 drawn = 0;
};

TEST(ScreenSpace, TexturesFollowSizeAndRenderTarget) {
    uScreenSpace unit;
    EXPECT_EQ(unit.getColorTarget(), nullptr) << "none before startup";
    // The colour, depth and temporary textures appear here. The distortion texture waits until
    // distortion is enabled.
    unit.startup();
    ASSERT_NE(unit.getColorTarget(), nullptr);
    EXPECT_EQ(unit.getColorTarget()->getWidth(), 512u);
    EXPECT_EQ(unit.getDepthTarget()->getHeight(), 512u);
    ASSERT_NE(unit.getTempColor(), nullptr);
    EXPECT_EQ(unit.getDistortionTex(), nullptr);

    // The property is an index, not a size in pixels: 0 selects 128.
    unit.setTextureSizeProperty(0);
    EXPECT_EQ(unit.getColorTarget()->getWidth(), 128u);
    unit.setDistortionEnabled(true);
    ASSERT_NE(unit.getDistortionTex(), nullptr);
    EXPECT_EQ(unit.getDistortionTex()->getWidth(), 128u);

    auto* rt = new rTexture();
    // The test keeps one reference of its own, so the count shows what the unit takes and gives
    // back, and the resource outlives its use by the unit.
    rt->mRefCount = 1;
    rt->setTexture(new nDraw::Texture(64, 32, 1, 1, 7, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr, nullptr));
    unit.setRenderTarget(rt);
    EXPECT_EQ(rt->mRefCount, 2);
    // The unit drops its own colour texture while a render target is set, since the resource takes
    // its place. The depth and distortion textures are rebuilt to match its 64 x 32.
    EXPECT_EQ(unit.getColorTarget(), nullptr);
    EXPECT_EQ(unit.getDepthTarget()->getWidth(), 64u);
    EXPECT_EQ(unit.getDistortionTex()->getHeight(), 32u);
    unit.setTextureSizeProperty(3);
    EXPECT_EQ(unit.getTextureSize(), 0u) << "ignored while a render target is set";
    // Going back to own textures uses the last accepted size index, 0, and not the 3 that was
    // ignored.
    unit.setRenderTarget(nullptr);
    EXPECT_EQ(rt->mRefCount, 1);
    ASSERT_NE(unit.getColorTarget(), nullptr);
    EXPECT_EQ(unit.getColorTarget()->getWidth(), 128u);
    rt->release();

    // Index 5 means no textures of its own; the capture then works on the scene's targets.
    unit.setTextureSizeProperty(5);
    EXPECT_EQ(unit.getColorTarget(), nullptr);
    EXPECT_EQ(unit.getDistortionTex(), nullptr);
}

TEST(ScreenSpace, DrawsTheUnitsItsViewAndModeChoose) {
    sUnit units(4, 8);
    units.getLine(0)->setDraw(true);
    units.getLine(1)->setDraw(false);
    struct Case {
        u32 views, mode, line;
        bool drawn;
    };
    // A unit is drawn if it shares a view bit with the mask below, has the right draw mode and
    // sits on a line that is drawn. The second case fails on the view, the third on the mode and
    // the fourth on the line; the last passes through bit 3 alone.
    const Case cases[] = {{1u << 7, 1, 0, true},
                          {1u << 2, 1, 0, false},
                          {1u << 7, 2, 0, false},
                          {1u << 7, 1, 1, false},
                          {1u << 3, 1, 0, true}};
    std::vector<Counted*> made;
    for (const Case& c : cases) {
        auto* u = new Counted();
        u->setDrawView(c.views);
        u->mDrawMode = c.mode;
        EXPECT_TRUE(units.addUnit(c.line, u, 0));
        made.push_back(u);
    }
    auto* fresh = new Counted();  // stays new: never drawn
    fresh->mDrawMode = 1;
    fresh->setDrawView(1u << 7);
    // The update takes the units added so far out of their new state. Adding the last unit after
    // it leaves that one new, and drawing must skip it although its view, mode and line all fit.
    units.update();
    EXPECT_TRUE(units.addUnit(0, fresh, 0));
    uScreenSpace unit;
    unit.mSceneView = (1u << 7) | (1u << 3);
    cDraw draw;
    unit.drawScene(&draw);
    // The units were pushed in the order of the cases, so one index serves both.
    for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(made[i]->drawn, cases[i].drawn ? 1u : 0u) << i;
    EXPECT_EQ(fresh->drawn, 0u);
}

using ScreenSpaceDrawTest = scenefxtest::SceneFxFixture;

TEST_F(ScreenSpaceDrawTest, OwnTargetsPassesAndQuad) {
    // Has to exist before the quad is submitted further down; its second argument makes room for
    // 1000 tags.
    sPrimitive primitives(0x100000, 1000 * nPrim::kTagSize);
    draw->setScene(scene(64, 64, 0));
    const s32 viewport[4] = {0, 0, 64, 64};
    draw->setView(vxIdentity(), vxIdentity(), viewport, 1.0f);
    uScreenSpace unit;
    unit.startup();
    struct Case {
        bool fxaa, depthToAlpha;
        u32 draws;
    };
    // FXAA and the copy of depth to alpha add one full-screen draw each, so both together give 2
    // and neither gives 0.
    for (const Case c : {Case{false, false, 0}, Case{true, false, 1}, Case{false, true, 1}, Case{true, true, 2}}) {
        newFrame();
        draw->setScene(scene(64, 64, 0));
        draw->setView(vxIdentity(), vxIdentity(), viewport, 1.0f);
        unit.mFXAA = c.fxaa, unit.mDepthToAlpha = c.depthToAlpha;
        // Returns true when the pass went into the unit's own targets. The next test gets false
        // for null targets.
        EXPECT_TRUE(unit.scenePass(draw.get(), unit.getColorTarget(), unit.getDepthTarget()));
        EXPECT_FALSE(shaderFailed()) << c.fxaa << c.depthToAlpha;
        ASSERT_EQ(sections().size(), 1u);
        EXPECT_STREQ(sections()[0]->name, "Screen Space");
        EXPECT_EQ(draws().size(), c.draws) << c.fxaa << c.depthToAlpha;
        EXPECT_EQ(executedDraws(), c.draws);
    }
    // A quad needs an open frame, a layer and a context for the unit's pass, set up in this order.
    // submitQuad then adds its tag to that context.
    primitives.beginFrame();
    ASSERT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
    cPrim* context = primitives.beginContext(draw.get(), unit.mPass, &unit);
    ASSERT_NE(context, nullptr);
    // Counted relative to the start, since the context may already hold tags of its own.
    const u32 before = context->mTagList.getTotal();
    EXPECT_TRUE(unit.submitQuad(draw.get(), unit.getColorTarget()));
    EXPECT_EQ(context->mTagList.getTotal(), before + 1);
    unit.mDepth = -1;
    EXPECT_FALSE(unit.submitQuad(draw.get(), unit.getColorTarget())) << "a negative depth shows no quad";
}

TEST_F(ScreenSpaceDrawTest, SceneTargetsWithoutOwnTextures) {
    uScreenSpace unit;
    unit.setTextureSizeProperty(5);
    unit.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), 0u) << "no scene targets: nothing";
    draw->setScene(scene(64, 64, 0));
    const s32 viewport[4] = {0, 0, 64, 64};
    draw->setView(vxIdentity(), vxIdentity(), viewport, 1.0f);
    // Null targets send the pass to the scene's own targets. The section is still recorded, but
    // the result is false.
    EXPECT_FALSE(unit.scenePass(draw.get(), nullptr, nullptr));
    ASSERT_EQ(sections().size(), 1u);
    EXPECT_EQ(draws().size(), 0u);
    // The pass sits in the key's bits from 27 up; 23 is where the section is sorted.
    EXPECT_EQ(draw->getTags()[0].key >> 27, 23u);
}

}  // namespace
