// The draw context: stencil mask groups and nesting, the depth-stencil
// table, colour transforms, the 2D/3D begin and the stack limits.

#include <gtest/gtest.h>

#include "engine/gui/nGUIDraw.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/cDraw.h"

namespace draw_context_test {

namespace {

// Drives the GUI draw context directly, with a recorder that has no frame open, and compares the
// state the context keeps with the state that reaches the recorder. begin resets the context for
// 2D or 3D; after that, stencil masks and colour transforms are pushed and popped in pairs, and
// each change is sent on as states, switches and constant blocks. A mask takes two steps after
// begin: the push selects the state for drawing the shape, and applyStencilMask switches to the
// state for its content. The numeric ids are entries of the engine's state tables and have to
// change together with them.
class DrawContextTest : public ::testing::Test {
protected:
    // The low eight bits of the output merger's state word hold the stencil reference.
    u32 recorderRef() const { return mRecorder.getState().outputMerger.stateWord & 0xFF; }
    // Function and reference the context applied last.
    void expectStencil(u32 func, u32 ref) {
        // The function, the combined state id and the reference are checked both in the context's
        // record of what it sent and, for the reference, in the recorder, so a value that was
        // cached but not sent is noticed.
        EXPECT_EQ(mCtx.mStencilFunc, func);
        EXPECT_EQ(mCtx.mSentDepthStencil, nGUI::Draw::depthStencilId(mCtx.mDepthMode, func));
        EXPECT_EQ(mCtx.mSentStencilRef, ref);
        EXPECT_EQ(recorderRef(), ref);
    }
    cDraw mRecorder;
    nGUI::Draw mCtx;
};

TEST_F(DrawContextTest, BeginPicksTargetSetAndSwitches) {
    mCtx.begin(&mRecorder, false);
    EXPECT_EQ(mCtx.mTargetSet, 23u);
    // The low five bits of the sort word carry the target set.
    EXPECT_EQ(mRecorder.mSortWord & 0x1F, 23u);
    EXPECT_EQ(mCtx.mSwitchModeA, 2316u);
    EXPECT_EQ(mCtx.mSwitchModeB, 2319u);
    EXPECT_EQ(mCtx.mDepthMode, 1u);
    EXPECT_EQ(mCtx.mFlags, 0u);
    EXPECT_EQ(mCtx.mSwitchFixed, 2326u);
    EXPECT_EQ(mCtx.mSwitchColor, 2328u);
    EXPECT_EQ(mCtx.mSwitchMask, 2332u);

    // A second begin needs no closing call and replaces the values of the first.
    mCtx.begin(&mRecorder, true);
    EXPECT_EQ(mCtx.mTargetSet, 17u);
    EXPECT_EQ(mRecorder.mSortWord & 0x1F, 17u);
    EXPECT_EQ(mCtx.mSwitchModeA, 2317u);
    EXPECT_EQ(mCtx.mSwitchModeB, 2320u);
    EXPECT_EQ(mCtx.mDepthMode, 4u);
    EXPECT_EQ(mCtx.mFlags, nGUI::Draw::FLAG_3D);
    EXPECT_EQ(mCtx.mSentDepthStencil, 423u);

    EXPECT_EQ(nGUI::Draw::depthStencilId(2, 1), 429u);
    EXPECT_EQ(nGUI::Draw::depthStencilId(4, 4), 733u);
    // Under depth mode 0, function 3 leads to 422, the state that unmasked 2D draws use.
    EXPECT_EQ(nGUI::Draw::depthStencilId(0, 3), 422u);
}

TEST_F(DrawContextTest, StencilGroupsAndNesting) {
    mCtx.begin(&mRecorder, false);
    mCtx.pushColor({1, 1, 1, 1}, {0, 0, 0, 0});
    mCtx.popColor();
    EXPECT_EQ(mCtx.mStencilClears, 0u);  // no masks, no clear quad
    EXPECT_EQ(mCtx.mStencilFunc, 0u);

    // Two sibling masks: references 1 then 2; one clear only.
    mCtx.pushStencilMask(1);
    expectStencil(1, 1);
    mCtx.applyStencilMask();
    expectStencil(2, 1);
    mCtx.popStencilMask();
    expectStencil(0, 0);  // the group's base
    // A new group takes the next reference instead of clearing: pixels the first mask left at 1 do
    // not match 2.
    mCtx.pushStencilMask(1);
    expectStencil(1, 2);
    mCtx.applyStencilMask();
    expectStencil(2, 2);
    mCtx.popStencilMask();
    EXPECT_EQ(mCtx.mStencilClears, 1u);

    // Nested: the inner shape with function 4 at base + 1, its content
    // function 2 at base + 2; the pop restores level 1.
    mCtx.pushStencilMask(1);
    const u32 base = mCtx.mStencilBase;
    // Two groups have used the values 1 and 2, so this one starts from base 2 and its outer shape
    // writes 3.
    EXPECT_EQ(base, 2u);
    mCtx.applyStencilMask();
    mCtx.pushStencilMask(1);
    // With base 2, the inner shape is drawn against 3, the value of the outer one, and its content
    // is tested against 4.
    expectStencil(4, base + 1);
    mCtx.applyStencilMask();
    expectStencil(2, base + 2);
    mCtx.popStencilMask();
    EXPECT_EQ(mCtx.mStencilLevel, 1u);
    expectStencil(2, base + 1);

    // Kind 4 joins the current region: function 1, the level stays.
    mCtx.pushStencilMask(4);
    expectStencil(1, base + 1);
    EXPECT_EQ(mCtx.mStencilLevel, 1u);
    mCtx.popStencilMask();
    mCtx.popStencilMask();
    expectStencil(0, base);

    // Kind 2 draws its content outside the shape.
    mCtx.pushStencilMask(2);
    mCtx.applyStencilMask();
    // The base is read from the context because the nested group before this one used more than
    // one value.
    expectStencil(3, mCtx.mStencilBase + 1);
    mCtx.popStencilMask();
    mCtx.popStencilMask();  // at depth 0: nothing
    EXPECT_EQ(mCtx.mStencilDepth, 0u);
}

TEST_F(DrawContextTest, StackLimitsAndStencilRestart) {
    mCtx.begin(&mRecorder, false);
    // The masks are nested here, not siblings; the seventeenth exceeds the sixteen levels and is
    // only counted.
    for (u32 i = 0; i < 17; ++i) mCtx.pushStencilMask(1);
    EXPECT_EQ(mCtx.mStencilDepth, 16u);
    EXPECT_EQ(mCtx.mStencilRefused, 1u);
    // Refused pushes are paid back first, so callers can keep pushes and pops balanced without
    // knowing whether a push was accepted. Depth and level stay at 16 after this pop.
    mCtx.popStencilMask();  // pairs with the refused push
    EXPECT_EQ(mCtx.mStencilDepth, 16u);
    EXPECT_EQ(mCtx.mStencilLevel, 16u);
    for (u32 i = 0; i < 16; ++i) mCtx.popStencilMask();
    EXPECT_EQ(mCtx.mStencilDepth, 0u);

    // Past 255 values a new group clears again and starts from 0.
    mCtx.begin(&mRecorder, false);
    // Each pair is a group of its own and uses up one reference, 1 to 255. The next would be 256,
    // which does not fit the eight bits of the reference.
    for (u32 i = 0; i < 255; ++i) {
        mCtx.pushStencilMask(1);
        mCtx.popStencilMask();
    }
    EXPECT_EQ(mCtx.mStencilWrites, 255u);
    EXPECT_EQ(mCtx.mStencilClears, 1u);
    mCtx.pushStencilMask(1);
    EXPECT_EQ(mCtx.mStencilClears, 2u);
    expectStencil(1, 1);
    mCtx.popStencilMask();

    // Colour pushes beyond 16 are refused and paired the same way.
    const f32 half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    const f32 zero[4] = {0, 0, 0, 0};
    for (u32 i = 0; i < 17; ++i) mCtx.pushColor(half, zero);
    EXPECT_EQ(mCtx.mColorDepth, 16u);
    mCtx.popColor();
    EXPECT_EQ(mCtx.mColorDepth, 16u);
    mCtx.popColor();
    EXPECT_EQ(mCtx.mColorDepth, 15u);
}

TEST_F(DrawContextTest, ColourStackComposes) {
    mCtx.begin(&mRecorder, false);
    // begin leaves the visible flag clear; it is pushing and popping colours that updates it.
    EXPECT_FALSE(mCtx.mFlags & nGUI::Draw::FLAG_VISIBLE);
    mCtx.pushColor({0.5f, 1, 2, 1}, {0.1f, 0, 0, 0});
    EXPECT_EQ(mCtx.mSwitchColor, 2329u);
    mCtx.pushColor({2, 0.5f, 1, 0.5f}, {1, 1, 0, 0});
    // The block holds four scales, then four offsets. The inner transform applies first, then the
    // outer one: the scales multiply, 0.5 * 2 = 1 for red, and the inner offset is scaled before
    // the outer one is added, 1 * 0.5 + 0.1 = 0.6.
    const f32 expected[8] = {1, 0.5f, 2, 0.5f, 0.6f, 1, 0, 0};
    for (u32 i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(mCtx.mColorBlock[i], expected[i]) << i;
    mCtx.popColor();
    const f32 first[8] = {0.5f, 1, 2, 1, 0.1f, 0, 0, 0};
    for (u32 i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(mCtx.mColorBlock[i], first[i]) << i;
    mCtx.popColor();
    EXPECT_EQ(mCtx.mSwitchColor, 2328u);

    // Alpha 0 hides, its pop shows again.
    mCtx.pushColor({1, 1, 1, 0}, {0, 0, 0, 0});
    EXPECT_FALSE(mCtx.mFlags & nGUI::Draw::FLAG_VISIBLE);
    mCtx.popColor();
    EXPECT_TRUE(mCtx.mFlags & nGUI::Draw::FLAG_VISIBLE);

    mCtx.setSaturation(true, 0.25f);
    EXPECT_EQ(mCtx.mSwitchSaturation, 2331u);
    // The factor is repeated in the first three components, and the fourth stays 0.
    EXPECT_FLOAT_EQ(mCtx.mSaturationBlock[2], 0.25f);
    EXPECT_EQ(mCtx.mSaturationBlock[3], 0.0f);
    mCtx.setSaturation(false, 0);
    EXPECT_EQ(mCtx.mSwitchSaturation, 2330u);
}

TEST_F(DrawContextTest, FixedReferenceAndTextureMasksWithoutTexture) {
    mCtx.begin(&mRecorder, false);
    mCtx.setFixedStencil(true);
    mCtx.setStencilRef(7);
    expectStencil(1, 7);
    mCtx.pushStencilMask(1);  // masks are off under a fixed reference
    EXPECT_EQ(mCtx.mStencilDepth, 0u);
    // Changing the depth mode selects another state id, 429 for mode 2 with function 1, but keeps
    // the fixed reference.
    mCtx.setDepthMode(2);
    expectStencil(1, 7);
    EXPECT_EQ(mCtx.mSentDepthStencil, 429u);

    mCtx.pushTextureMask(3);  // no mask texture: nothing
    EXPECT_EQ(mCtx.mMaskDepth, 0u);
    EXPECT_EQ(mCtx.mSwitchMaskWrite, 2324u);
}

TEST_F(DrawContextTest, ObjectDrawStateIsSentOnlyWhenItChanges) {
    mCtx.begin(&mRecorder, false);
    const struct {
        u32 n;
        u32 index;
    } blends[] = {{0, 0x173}, {1, 0x176}, {19, 0x2CB}, {21, 0x186}, {22, 0x173}, {1000, 0x173}};
    for (const auto& b : blends) {
        mCtx.setBlendState(b.n);
        EXPECT_EQ(mCtx.mSentBlend, b.index) << b.n;
        EXPECT_EQ(mCtx.mSentBlendWord, 0xFFFFFFFFu);
        EXPECT_EQ(mRecorder.getState().outputMerger.blendFactor, 0xFFFFFFFFu);
    }
    // A stencil shape writes the stencil only, unless the override is on.
    mCtx.pushStencilMask(1);
    mCtx.setBlendState(5);
    EXPECT_EQ(mCtx.mSentBlend, static_cast<u32>(cDraw::OBJ_BLEND_NONE));
    EXPECT_EQ(mRecorder.getState().outputMerger.blendFactor, 0u);
    mCtx.mMaskWriteOverride = 1;
    // The override is looked at when a blend state is set, so the same entry has to be set again
    // to take effect.
    mCtx.setBlendState(5);
    EXPECT_EQ(mCtx.mSentBlend, 0x17Cu);
    mCtx.mMaskWriteOverride = 0;
    mCtx.popStencilMask();

    const struct {
        u32 n;
        bool textured;
        u32 sampler, filter;
    } samplers[] = {{0, true, 0x16C, 0x912}, {1, true, 0x172, 0x913}, {2, false, 0x16B, 0x911},
                    {3, true, 0x171, 0x913}, {2, true, 0x16B, 0x912}, {9, true, 0x16C, 0x911}};
    for (const auto& c : samplers) {
        mCtx.setSamplerState(c.n, c.textured);
        EXPECT_EQ(mCtx.mSentSampler, c.sampler) << c.n;
        EXPECT_EQ(mCtx.mSwitchFilter, c.filter) << c.n;
    }

    // Variants 0-3, 4 as 3; an equal variant sends nothing.
    const u32 technique = nGUI::Draw::TECHNIQUE_GUI & 0xFFF;
    // The technique index sits in the low bits and the pass from bit 16 up. The list ends with
    // variant 0 because the check after it relies on that being the current one.
    for (const auto& [n, pass] : {std::pair<u32, u32>{1, 1}, {4, 3}, {0, 0}}) {
        mCtx.setShaderVariant(n);
        EXPECT_EQ(mRecorder.getState().techniqueWord, technique | pass << 16) << n;
    }
    // The recorder is changed behind the context's back. Since the context still has variant 0 as
    // current, setting it again sends nothing and the word stays 0.
    mRecorder.setTechnique(0, 0);
    mCtx.setShaderVariant(0);
    EXPECT_EQ(mRecorder.getState().techniqueWord, 0u);

    auto* page = new nDraw::Texture();
    int entry = 0;
    // Only the address of entry matters. A changed font page clears the pointer, an unchanged one
    // leaves it alone.
    mCtx.mpTextureEntry = &entry;
    mCtx.setFontTexture(page);
    EXPECT_EQ(mCtx.mpFontTexture, page);
    EXPECT_EQ(mCtx.mpTextureEntry, nullptr);
    mCtx.mpTextureEntry = &entry;
    mCtx.setFontTexture(page);  // current: nothing
    EXPECT_EQ(mCtx.mpTextureEntry, &entry);
    // The context lets go of the page before the test gives up its own reference.
    mCtx.setFontTexture(nullptr);
    EXPECT_EQ(mCtx.mpFontTexture, nullptr);
    page->release();

    // The draw log keeps the last sixteen; a recorder without a frame takes none.
    for (u32 i = 0; i < 20; ++i) mCtx.drawIndexed(i + 1, i, 0);
    EXPECT_EQ(mCtx.getDrawCount(), 20u);
    // Twenty draws were made with counts 1 to 20 and the first four have dropped out, so index 0
    // is the oldest one kept, with count 5. getDrawCount still reports the full twenty.
    EXPECT_EQ(mCtx.getDraw(0).mCount, 5u);
    EXPECT_EQ(mCtx.getDraw(15).mCount, 20u);
    EXPECT_EQ(mCtx.getDraw(15).mKind, nDraw::CMD_DRAW_INDEXED);
    EXPECT_FALSE(mCtx.getDraw(15).mRecorded);
}

}  // namespace

}  // namespace draw_context_test
