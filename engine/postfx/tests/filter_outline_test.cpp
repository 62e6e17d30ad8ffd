// The outline filter on the null device: the work targets of the image
// types, the constant blocks, and the passes of the direct and image
// outlines with and without their filter chain.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/postfx/tests/FilterFixture.h"
#include "engine/postfx/uOutlineFilter.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/TextureView.h"

namespace filter_outline_test {

namespace {

constexpr u32 kSceneFlags = nDraw::Scene::FLAG_READABLE_DEPTH;

class OutlineTest : public filtertest::FilterFixture {
protected:
    static u32 setOf(const nDraw::CommandTag* t) { return t->key >> 27; }
    static const nDraw::Texture* targetOf(const nDraw::CommandTag* t) {
        const nDraw::RenderTargetView* v = static_cast<const nDraw::DrawRecord*>(t->record)->renderState->colour[0];
        return v ? v->getTexture() : nullptr;
    }
};

}  // namespace

TEST_F(OutlineTest, WorkTargetsFollowTheType) {
    render->mScreenSize = {64, 32};
    uOutlineFilter outline;
    EXPECT_EQ(outline.mPriority, 0u);
    EXPECT_EQ(outline.mpTemp1, nullptr);
    outline.setOutlineType(3);
    ASSERT_NE(outline.mpTemp1, nullptr);
    EXPECT_EQ(outline.mpTemp1->getWidth(), 64u);
    EXPECT_EQ(outline.mpTempMini2->getHeight(), 16u);
    EXPECT_TRUE(outline.mpTemp2->isPooled());
    const nDraw::Texture* kept = outline.mpTemp1;
    outline.setOutlineType(3);
    EXPECT_EQ(outline.mpTemp1, kept);
    outline.setOutlineType(2);
    EXPECT_EQ(outline.mpTemp1, nullptr);
    EXPECT_EQ(outline.mpTempMini1, nullptr);
}

TEST_F(OutlineTest, ConstantBlocksOfTheDefaultFilter) {
    sceneView(64, 32, kSceneFlags);
    uOutlineFilter outline;
    outline.mColor[0] = {0.5f, 0.25f, 0.0f, 1.0f};
    outline.mDetector[1].mType = 2;
    outline.mDetector[1].mDepthBias = 0.5f;
    outline.mDetector[2].mType = 4;
    outline.mDetector[3].mDepthEnd = 0.0f;
    const u32 start = draw->getTagNum();
    outline.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), start) << "type 0 draws no pass";
    const f32* b = block(uOutlineFilter::OBJ_CONSTANTS);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b[1], 255.0f * 0.003921569f);
    EXPECT_FLOAT_EQ(b[3], 1.0f / 300.0f);
    EXPECT_TRUE(std::isinf(b[15])) << "an empty depth range";
    EXPECT_EQ(b[17], 0.5f);
    EXPECT_EQ(b[16], 0.0f);
    EXPECT_EQ(b[24], 0.5f) << "colours 1-3 repeat colour 0";
    EXPECT_EQ(b[33], 0.25f);
    EXPECT_FLOAT_EQ(b[37], 1.0f / 10000.0f);
    // 2 pixels over a 32-pixel viewport through projection [1][1] = 1.
    EXPECT_FLOAT_EQ(b[39], 0.125f);
    const f32* w = block(uOutlineFilter::OBJ_WEIGHTS);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::vector<f32>(w, w + 8), (std::vector<f32>{0, 1, 1, 0, 0, 0, 1, 0}));
    draw->setScene(nullptr);
}

TEST_F(OutlineTest, ImageOutlinePasses) {
    render->mScreenSize = {64, 32};
    struct Case {
        s32 filterType;
        u32 level;
        s32 detector0;
        u32 draws;  // before the composite
    };
    // No detector: the mask is cleared; a detector pass otherwise; the chain adds pass A, a halving for kinds 3 and 4,
    // B and C.
    for (const Case& c : {Case{0, 0, 0, 0}, Case{0, 0, 1, 1}, Case{1, 1, 3, 4}, Case{3, 0, 2, 4}, Case{4, 2, 1, 5}}) {
        // Each case records in a frame of its own: running the list closes
        // the frame and gives its vertex memory back.
        newFrame();
        sceneView(64, 32, kSceneFlags);
        uOutlineFilter outline;
        outline.setOutlineType(3);
        outline.mFilterType = c.filterType;
        outline.mFilterLevel = c.level;
        outline.mDetector[0].mType = c.detector0;
        outline.mFadeEnable = c.level == 2;
        const u32 start = draw->getTagNum();
        outline.draw(draw.get());
        // The mask's passes run in the "Outline" section; the composite
        // follows it at the filter's place.
        const auto d = drawTags(start);
        ASSERT_EQ(d.size(), 1u) << c.filterType << "/" << c.detector0;
        EXPECT_EQ(setOf(d.back()), 22u);
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u) << c.filterType;
        EXPECT_EQ(executedDraws(), c.draws + 1) << c.filterType << "/" << c.detector0;
        draw->setScene(nullptr);
    }
}

TEST_F(OutlineTest, DirectOutline) {
    render->mScreenSize = {64, 32};
    sceneView(64, 32, kSceneFlags);
    uOutlineFilter outline;
    outline.setOutlineType(2);
    outline.mCompositeType = 1;
    outline.mMultiColor = true;
    const u32 start = draw->getTagNum();
    outline.draw(draw.get());
    const auto d = drawTags(start);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]->key, 22u << 27);
    const f32* w = block(uOutlineFilter::OBJ_WEIGHTS);
    EXPECT_EQ(std::vector<f32>(w, w + 8), (std::vector<f32>{1, 1, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
    draw->setScene(nullptr);
}

TEST_F(OutlineTest, GeometryOutlineLeavesTheContextAsItFoundIt) {
    sceneView(64, 32, kSceneFlags);
    uOutlineFilter outline;
    outline.setOutlineType(1);
    outline.mGeometryIDTest = true;
    const u16 mask = draw->mDrawModeMask;
    const u32 winding = draw->getState().outputMerger.stateWord & nDraw::OM_RASTER_VARIANT;
    outline.draw(draw.get());
    EXPECT_EQ(draw->mDrawModeMask, mask);
    EXPECT_EQ(draw->getState().outputMerger.stateWord & nDraw::OM_RASTER_VARIANT, winding);
    EXPECT_EQ(draw->mSortWord & 0x1Fu, 17u) << "the outline's set stays selected";
    const u32* words = reinterpret_cast<const u32*>(block(uOutlineFilter::OBJ_CONSTANTS));
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words[40], 1u) << "the ID test";
    EXPECT_EQ(words[41], 1u) << "the geometry outline";
    draw->setScene(nullptr);
}

}  // namespace filter_outline_test
