// The bokeh filter: its tap patterns, work textures, the composite's source
// rectangle and the passes it records on the null device.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/VxProperty.h"
#include "engine/core/VxPropertyList.h"
#include "engine/postfx/tests/FilterFixture.h"
#include "engine/postfx/uBokehFilter.h"
#include "engine/render/device/Scene.h"
#include "engine/render/draw/ScreenPass.h"

namespace {

class BokehTest : public filtertest::FilterFixture {
protected:
    // These tests need the reduction flag besides a readable depth, so both go into the scene's
    // flags here.
    void sceneOf(u32 w, u32 h) { sceneView(w, h, nDraw::Scene::FLAG_READABLE_DEPTH | nDraw::Scene::FLAG_REDUCTION); }
    // The colour target of every draw recorded since `from`, in order.
    std::vector<const nDraw::Texture*> drawTargets(u32 from) const {
        std::vector<const nDraw::Texture*> out;
        for (const nDraw::CommandTag* t : drawTags(from)) {
            // A draw without a render state or a colour target still adds an entry, a null one.
            // The list therefore has one entry for each draw, and its order can be compared with
            // the expected passes.
            const auto* r = static_cast<const nDraw::DrawRecord*>(t->record);
            out.push_back(r->renderState && r->renderState->colour[0] ? r->renderState->colour[0]->getTexture()
                                                                      : nullptr);
        }
        return out;
    }
};

}  // namespace

TEST_F(BokehTest, TapPatternsFromPresetsAndTheGrid) {
    uBokehFilter bokeh;
    EXPECT_EQ(bokeh.mPriority, 16u);
    // `pattern` is written to mPattern before movePassB() and `patternAfter` is what the call
    // leaves there, since building the taps can change the mask.
    struct Case {
        u32 preset, pattern, count, patternAfter;
        f32 first[2], last[2];
    };
    // A mask uses its low 25 bits as a 5 x 5 grid, where bit b stands for x = 1 - 0.5 * (b % 5)
    // and y = 1 - 0.5 * (b / 5). In 0x00EFFFEE the corner bits 0, 4, 20 and 24 are clear, which
    // leaves 21 taps from bit 1 at (0.5, 1) to bit 23 at (-0.5, -1). A mask with none of the 25
    // bits set gets bit 12, the centre, so there is at least one tap; the bits above the grid are
    // kept, as 0xFE000000 turning into 0xFE001000 shows.
    const Case cases[] = {
        {0, 0x00EFFFEEu, 21, 0x00EFFFEEu, {0.5f, 1.0f}, {-0.5f, -1.0f}},
        {1, 0, 25, 0, {1.0f, 1.0f}, {-1.0f, -1.0f}},
        {2, 0, 19, 0, {0.0f, 0.0f}, {-0.4330127f, 0.25f}},
        {3, 0, 1, 0x1000u, {0.0f, 0.0f}, {0.0f, 0.0f}},
        {5, 0x01FFFFFFu, 25, 0x01FFFFFFu, {1.0f, 1.0f}, {-1.0f, -1.0f}},
        {5, 0xFE000000u, 1, 0xFE001000u, {0.0f, 0.0f}, {0.0f, 0.0f}},
        // The default mask gives the grid without its corners, as preset 0.
        {4, 0x00EFFFEEu, 21, 0x00EFFFEEu, {0.5f, 1.0f}, {-0.5f, -1.0f}},
    };
    for (const Case& c : cases) {
        // Both fields are set anew for each case, because movePassB() may have rewritten mPattern
        // in the one before.
        bokeh.mPreset = c.preset, bokeh.mPattern = c.pattern;
        bokeh.movePassB();
        ASSERT_EQ(bokeh.mTapCount, c.count) << c.preset << " " << c.pattern;
        EXPECT_EQ(bokeh.mPattern, c.patternAfter) << c.preset;
        EXPECT_EQ(bokeh.mTapPattern[0][0], c.first[0]) << c.preset;
        EXPECT_EQ(bokeh.mTapPattern[0][1], c.first[1]) << c.preset;
        EXPECT_EQ(bokeh.mTapPattern[c.count - 1][0], c.last[0]) << c.preset;
        EXPECT_EQ(bokeh.mTapPattern[c.count - 1][1], c.last[1]) << c.preset;
    }
    // The hexagon's second ring.
    bokeh.mPreset = 2;
    bokeh.movePassB();
    EXPECT_EQ(bokeh.mTapPattern[1][0], 0.8660254f);
    EXPECT_EQ(bokeh.mTapPattern[7][1], 0.75f);
    // The own list: no blur-method properties, the tap table indexed.
    VxPropertyList list;
    bokeh.registerProperties(&list);
    EXPECT_EQ(list.findByName("mType"), nullptr);
    EXPECT_EQ(list.findByName("mbGSDOF"), nullptr);
    ASSERT_NE(list.findByName("mTapPattern"), nullptr);
    ASSERT_NE(list.findByName("mCorrectReductionNoise"), nullptr);
}

TEST_F(BokehTest, WorkTexturesFollowTheLayerSwitches) {
    // Each work texture is a whole fraction of the screen, rounded down: a quarter is 320 x 180, a
    // fifth 256 x 144, a half 640 x 360, and a third 426 x 240 from 426.67.
    render->mScreenSize = {1280, 720};
    uBokehFilter bokeh;
    bokeh.movePassC();
    struct Size {
        const nDraw::Texture* t;
        u32 w, h;
    };
    ASSERT_NE(bokeh.mpNearReduction1, nullptr);
    ASSERT_NE(bokeh.mpNearReduction2, nullptr);
    ASSERT_NE(bokeh.mpTempTexture[0], nullptr);
    ASSERT_NE(bokeh.mpFarTexture, nullptr);
    for (const Size s : {Size{bokeh.mpNearReduction1, 320, 180}, Size{bokeh.mpNearReduction2, 256, 144},
                         Size{bokeh.mpTempTexture[0], 640, 360}, Size{bokeh.mpFarTexture, 426, 240}}) {
        EXPECT_EQ(s.t->getWidth(), s.w);
        EXPECT_EQ(s.t->getHeight(), s.h);
    }
    EXPECT_EQ(bokeh.mpNearReduction1->getFormat(), 14u);
    EXPECT_EQ(bokeh.mpTempTexture[0]->getFormat(), 2u);
    EXPECT_EQ(bokeh.mpTempTexture[0]->getLevelCount(), 3u);
    EXPECT_EQ(bokeh.mpNearTexture, nullptr) << "the near layer is off by default";
    EXPECT_EQ(bokeh.mpTempTexture[1], nullptr);
    EXPECT_EQ(bokeh.mpTempAccTexture, nullptr);

    // Flipping the switches takes effect at the next movePassC(), which makes the near texture and
    // drops the far one. Both layers have the same size, a third of the screen.
    bokeh.mDisableNear = false;
    bokeh.mDisableFar = true;
    bokeh.movePassC();
    ASSERT_NE(bokeh.mpNearTexture, nullptr);
    EXPECT_EQ(bokeh.mpNearTexture->getWidth(), 426u);
    EXPECT_EQ(bokeh.mpFarTexture, nullptr);

    // The work targets read back by name, last in the list.
    VxPropertyList list;
    bokeh.registerProperties(&list);
    const char* const names[] = {"mTapCount", "mpNearTexture", "mpFarTexture", "mpTempTexture[0]", "mpTempTexture[1]"};
    // Counted back from the end, so properties added ahead of these five do not disturb the check.
    const u32 first = list.getCount() - 5;
    for (u32 i = 0; i < 5; ++i) EXPECT_STREQ(list.getAt(first + i)->getName(), names[i]);
    // After the call above the far texture and the second temporary are null, so this covers
    // references that hold nothing as well. mTapCount is not a reference, which is why the loop
    // starts one entry later and reads names[i + 1].
    const void* held[] = {bokeh.mpNearTexture, bokeh.mpFarTexture, bokeh.mpTempTexture[0], bokeh.mpTempTexture[1]};
    for (u32 i = 0; i < 4; ++i) {
        VxProperty* p = list.getAt(first + 1 + i);
        EXPECT_EQ(p->getType(), VX_TYPE_CLASSREF) << names[i + 1];
        EXPECT_EQ(p->getAttr(), 0x2u) << names[i + 1];
        EXPECT_EQ(static_cast<const void*>(p->getObject()), held[i]) << names[i + 1];
    }
    list.release();
}

TEST_F(BokehTest, LayerSourceRectangleWidensToWholeLayerTexels) {
    struct Case {
        u32 cw, ch;
        f32 frac[4];
        u32 wt, ht;
        s32 expected[4];
    };
    // The edges move outwards to multiples of 3 pixels, the size of a layer texel. A right edge at
    // 1000 becomes ceil(1000 / 3) * 3 = 334 * 3 = 1002, a left edge at 100 becomes 33 * 3 = 99 and
    // a top edge at 50 becomes 16 * 3 = 48. A right edge at 1280 would reach 427 * 3 = 1281 and is
    // cut back to the target's 1280.
    const Case cases[] = {
        {1280, 720, {0.0f, 0.0f, 1.0f, 1.0f}, 1280, 720, {0, 0, 1280, 720}},
        {1280, 720, {0.0f, 0.0f, 1000.0f / 1280.0f, 1.0f}, 1280, 720, {0, 0, 1002, 720}},
        {1280, 720, {100.0f / 1280.0f, 50.0f / 720.0f, 1.0f, 1.0f}, 1280, 720, {99, 48, 1280, 720}},
        // Bounded by the pass target.
        {1282, 722, {0.0f, 0.0f, 1.0f, 1.0f}, 1280, 720, {0, 0, 1280, 720}},
    };
    for (const Case& c : cases) {
        s32 out[4];
        // `frac` holds the left, top, right and bottom edges as fractions of the cw x ch size,
        // while the result is in pixels and bounded by wt x ht.
        uBokehFilter::layerSourceRect(c.cw, c.ch, c.frac, c.wt, c.ht, out);
        for (u32 k = 0; k < 4; ++k) EXPECT_EQ(out[k], c.expected[k]) << c.cw << " " << k;
    }
}

TEST_F(BokehTest, DefaultPassesAndTheirConstants) {
    uBokehFilter bokeh;
    bokeh.mFocal = 10.0f, bokeh.mNear = 2.0f, bokeh.mFar = 50.0f;
    const u32 start = draw->getTagNum();
    bokeh.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), start) << "no scene";

    sceneOf(240, 120);
    // draw() relies on the results of these two calls: the tap table from movePassB() and the work
    // textures from movePassC().
    bokeh.movePassB();
    bokeh.movePassC();
    bokeh.mMipBias = 0.25f;
    bokeh.draw(draw.get());
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
    const nDraw::Texture* chain = bokeh.mpTempTexture[0];
    const nDraw::Texture* sceneTarget = draw->getScene()->getSetTexture(22, 0);
    // The chain has three levels and each is a draw of its own, so its texture appears three
    // times. The far layer is gathered next and the composite writes the scene target last. The
    // near layer is off by default and adds no draw.
    EXPECT_EQ(drawTargets(start),
              (std::vector<const nDraw::Texture*>{chain, chain, chain, bokeh.mpFarTexture, sceneTarget}));
    for (const nDraw::CommandTag* t : drawTags(start)) EXPECT_EQ(t->key, 22u << 27 | 16u);
    // The lens terms are the blur method's.
    EXPECT_NEAR(bokeh.mCoCScale, 0.1f, 1e-5f);
    EXPECT_NEAR(bokeh.mCoCBias, 6.6f, 1e-3f);
    // The far taps: x scaled by the chain's aspect (60 / 120).
    const f32* taps = block(uBokehFilter::OBJ_TAPS);
    ASSERT_NE(taps, nullptr);
    // The first eight floats are parameters and the taps follow from index 8, four floats apart.
    // The first tap of preset 0 is (0.5, 1), so its x is 0.5 * 0.01 * 0.5, the last factor being
    // the aspect, and its y is 1 * 0.01.
    EXPECT_EQ(taps[0], 0.25f);
    EXPECT_EQ(taps[1], 0.5f);
    EXPECT_EQ(taps[2], 10.0f);
    EXPECT_EQ(taps[3], 0.25f);
    EXPECT_EQ(taps[4], 0.0f);
    EXPECT_FLOAT_EQ(taps[8], 0.5f * 0.01f * 0.5f);
    EXPECT_FLOAT_EQ(taps[9], 0.01f);
    EXPECT_EQ(draw->getBinding(nScreenPass::kPresetSlot).mKey, nScreenPass::presetKey(21));
    // Block 680 with the lens rows, as the blur method's type 0.
    const f32* dof = block(uDOFFilter::OBJ_DOF);
    ASSERT_NE(dof, nullptr);
    EXPECT_FLOAT_EQ(dof[4], 0.527837f / 120.0f);
    EXPECT_NEAR(dof[44], 0.1f, 1e-5f);
    EXPECT_EQ(executedDraws(), 5u);

    // In stereo the filter records nothing, even with its scene, taps and textures all in place.
    // The switch belongs to the render object and not to the filter, so it is turned back
    // afterwards.
    render->setStereo(true);
    const u32 before = draw->getTagNum();
    bokeh.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), before);
    render->setStereo(false);
    draw->setScene(nullptr);
}

TEST_F(BokehTest, NearLayerAndTheDirectFarGather) {
    sceneOf(240, 120);
    uBokehFilter bokeh;
    bokeh.mDisableNear = false;
    // Without the far reduction the far layer has no texture of its own to go through, which
    // changes the list of targets below.
    bokeh.mUseFarReduction = false;
    bokeh.mPreset = 2;
    bokeh.mScaleNear = 2.0f;
    bokeh.movePassB();
    bokeh.movePassC();
    const u32 start = draw->getTagNum();
    bokeh.draw(draw.get());
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
    const nDraw::Texture* chain = bokeh.mpTempTexture[0];
    const nDraw::Texture* sceneTarget = draw->getScene()->getSetTexture(22, 0);
    // The near layer takes three draws, two reductions and the gather. The far gather writes
    // straight to the scene target, so that target appears twice and mpFarTexture not at all.
    EXPECT_EQ(drawTargets(start),
              (std::vector<const nDraw::Texture*>{chain, chain, chain, bokeh.mpNearReduction1, bokeh.mpNearReduction2,
                                                  bokeh.mpNearTexture, sceneTarget, sceneTarget}));
    // 19 taps: preset program 19, and the block written last is the near
    // one (the direct far gather writes none of its own).
    EXPECT_EQ(draw->getBinding(nScreenPass::kPresetSlot).mKey, nScreenPass::presetKey(19));
    const f32* taps = block(uBokehFilter::OBJ_TAPS);
    ASSERT_NE(taps, nullptr);
    // Tap 18 is the last of the hexagon, (-0.4330127, 0.25), and starts at float 8 + 4 * 18 = 80.
    // Its offsets are doubled by mScaleNear, and only x takes the aspect of 0.5.
    EXPECT_FLOAT_EQ(taps[8 + 4 * 18], 2.0f * -0.4330127f * 0.01f * 0.5f);
    EXPECT_FLOAT_EQ(taps[9 + 4 * 18], 2.0f * 0.25f * 0.01f);
    EXPECT_EQ(executedDraws(), 8u);
    draw->setScene(nullptr);
}
