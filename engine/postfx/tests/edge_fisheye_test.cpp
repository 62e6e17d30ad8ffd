// The edge anti-aliasing and fish-eye filters: where they draw, what they
// copy first, the programs and constants they select.
#include <gtest/gtest.h>

#include "engine/postfx/tests/FilterFixture.h"
#include "engine/postfx/uEdgeAntiAliasingFilter.h"
#include "engine/postfx/uFishEyeFilter.h"
#include "engine/render/device/Scene.h"

namespace {

// Checks two filters that read the image they also write, and so need a copy of it. The tests draw
// into a small scene and compare the order of copy and draw commands, the sort key, the colour
// target, the selected programs and the constants. The edge filter is run on one object through
// several settings, so each step starts from what the earlier ones left set; the fish-eye filter
// has a single path.
class EdgeFishEyeTest : public filtertest::FilterFixture {
protected:
    void sceneOf(u32 flags) {
        // Readable depth is on in each scene made here; the caller adds further flags.
        draw->setScene(scene(64, 32, nDraw::Scene::FLAG_READABLE_DEPTH | flags));
        const s32 viewport[4] = {0, 0, 64, 32};
        draw->setViewport(viewport);
    }
    // Kinds of the commands since `from`: 0 draw, 5 copy.
    std::vector<u32> kinds(u32 from) const {
        std::vector<u32> out;
        for (u32 i = from; i < draw->getTagNum(); ++i)
            out.push_back(nDraw::commandKind(*static_cast<const u32*>(draw->getTags()[i].record)));
        return out;
    }
};

}  // namespace

TEST_F(EdgeFishEyeTest, EdgeFilterPlacesCopiesAndSelects) {
    uEdgeAntiAliasingFilter edge;
    EXPECT_EQ(edge.mPriority, 0x7FFFFFEu);
    edge.draw(draw.get());
    // Compared with 0 and not with a noted start, because nothing has been recorded in this test
    // yet.
    EXPECT_EQ(draw->getTagNum(), 0u) << "no scene";
    sceneOf(0);
    struct Case {
        bool transparent;
        s32 edgeType, smoothType;
        u32 key;
        std::vector<u32> commands;
        u32 variant, object;
    };
    const Case cases[] = {
        {true, 0, 0, 18u << 27 | 0x7FFFFFFu, {5, 0}, 0xA7D2D84Fu, 0x0000084Du},
        {false, 1, 1, 14u << 27 | 0x7FFFFFEu, {5, 0}, 0x2B08C850u, 0x6808984Eu},
        // Out of the two-entry tables: kind 0.
        {false, 5, -1, 14u << 27 | 0x7FFFFFEu, {5, 0}, 0xA7D2D84Fu, 0x0000084Du},
    };
    for (const Case& c : cases) {
        edge.mEnableTransparent = c.transparent;
        edge.mEdgeDetectionType = c.edgeType, edge.mAntiAliasingType = c.smoothType;
        const u32 start = draw->getTagNum();
        edge.draw(draw.get());
        EXPECT_EQ(kinds(start), c.commands) << c.transparent;
        const auto d = drawTags(start);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0]->key, c.key) << c.transparent;
        const auto* r = static_cast<const nDraw::DrawRecord*>(d[0]->record);
        // The transparent pass has its key in set 18 but writes the colour texture of set 17; the
        // opaque pass uses set 14 for both.
        const u32 set = c.transparent ? 17 : 14;
        EXPECT_EQ(r->renderState->colour[0]->getTexture(), draw->getScene()->getSetTexture(set, 0)) << set;
        EXPECT_EQ(draw->getBinding(uEdgeAntiAliasingFilter::OBJ_PASS_VARIANT).mKey, c.variant);
        EXPECT_EQ(draw->getBinding(uEdgeAntiAliasingFilter::OBJ_EDGE).mKey, c.object);
        EXPECT_EQ(draw->mPassFlags & cDraw::PASS_EDGE_SMOOTHING, cDraw::PASS_EDGE_SMOOTHING);
    }
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
    const f32* b = block(uEdgeAntiAliasingFilter::OBJ_BLOCK);
    ASSERT_NE(b, nullptr);
    // The test sets none of these three constants; the filter supplies them.
    EXPECT_EQ(b[0], 4.0f);
    EXPECT_EQ(b[1], 0.00001f);
    EXPECT_EQ(b[2], 0.5f);

    // A reduced HDR scene is smoothed first and copied after.
    sceneOf(nDraw::Scene::FLAG_REDUCTION);
    edge.mEnableTransparent = true;
    u32 start = draw->getTagNum();
    edge.draw(draw.get());
    EXPECT_EQ(kinds(start), (std::vector<u32>{0, 5}));

    // The edge weights into the work texture instead, without a copy after.
    auto* weights = new nDraw::Texture(64, 32, 1, 1, 7, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr, nullptr);
    edge.mpTempTexture = weights;
    // The check mode needs mpTempTexture set first, as that texture becomes the colour target in
    // place of the scene's.
    edge.mCheckEdgeWeight = true;
    start = draw->getTagNum();
    edge.draw(draw.get());
    EXPECT_EQ(kinds(start), (std::vector<u32>{0}));
    EXPECT_EQ(static_cast<const nDraw::DrawRecord*>(drawTags(start)[0]->record)->renderState->colour[0]->getTexture(),
              weights);
    EXPECT_EQ(draw->getBinding(uEdgeAntiAliasingFilter::OBJ_PASS_VARIANT).mKey, 0x87D14851u);
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
    draw->setScene(nullptr);
}

TEST_F(EdgeFishEyeTest, FishEyeDrawsFromACopyOfItsTarget) {
    uFishEyeFilter eye;
    EXPECT_EQ(eye.mPriority, 4160u);
    sceneOf(0);
    eye.mCurvature = 0.75f;
    const u32 start = draw->getTagNum();
    eye.draw(draw.get());
    // The copy has to come first, because the draw samples the image it is about to overwrite.
    EXPECT_EQ(kinds(start), (std::vector<u32>{5, 0}));
    EXPECT_EQ(drawTags(start)[0]->key, 22u << 27 | 4160u);
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
    EXPECT_EQ(block(uFishEyeFilter::OBJ_BLOCK)[0], 0.75f);
    // Of the two recorded commands only the draw counts here, not the copy.
    EXPECT_EQ(executedDraws(), 1u);
    draw->setScene(nullptr);
}
