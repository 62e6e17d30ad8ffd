// The multi god-rays filter: submitted blocks get the work textures of
// their mode (named after the multi filter), keep them from frame to frame,
// rank point lights by their distance and draw through the shared pass.
#include <gtest/gtest.h>

#include "engine/postfx/tests/FilterFixture.h"
#include "engine/postfx/uMultiGodRaysFilter.h"
#include "engine/render/device/Scene.h"

namespace {

struct Source {
    uMultiFilter::EntryHeader header;
    alignas(16) uGodRaysFilter::Param param;
};

Source submission(u32 key, f32 distance) {
    Source s{};
    s.header.mViewMask = 0x3FFF;
    s.header.mRankKey1 = key;
    s.header.mSourceKey[0] = s.header.mSourceKey[1] = key;
    for (f32& i : s.header.mIntensity) i = 1.0f;
    s.param.reset();
    s.param.mFlags |= uGodRaysFilter::FLAG_USE_POINT;
    s.param.mPoint = {0.0f, 0.0f, -distance, 0.0f};
    return s;
}

class MultiGodRaysTest : public filtertest::FilterFixture {};

}  // namespace

TEST_F(MultiGodRaysTest, EntriesKeepTheirTexturesAndRankByDistance) {
    render->mScreenSize = {256, 128};
    sceneView(256, 128, nDraw::Scene::FLAG_READABLE_DEPTH | nDraw::Scene::FLAG_BLOOM);
    draw->mDrawModeMask = 1;

    auto* filter = static_cast<uMultiGodRaysFilter*>(VxDTI::findByName("uMultiGodRaysFilter")->newInstance());
    ASSERT_NE(filter, nullptr);
    filter->setDrawView(0x1);
    ASSERT_TRUE(filter->setEntryCapacity(2));
    const Source near = submission(1, 12000.0f), far = submission(2, 15000.0f);
    ASSERT_TRUE(filter->addEntry(&near));
    ASSERT_TRUE(filter->addEntry(&far));
    auto* first = static_cast<uGodRaysFilter::Param*>(filter->getParam(0));
    ASSERT_NE(first->mpFinal, nullptr) << "a slot makes the textures of its mode";
    ASSERT_NE(first->mpBlur[0], nullptr);
    EXPECT_EQ(first->mpBlur[2], nullptr);
    EXPECT_TRUE(first->mpBlur[0]->isPooled());

    const u32 start = draw->getTagNum();
    filter->draw(draw.get());
    // Key 2 ranks first, faded to half at 15000.
    EXPECT_EQ(filter->getRank(0).mIndex, 1);
    EXPECT_FLOAT_EQ(filter->getRank(0).mIntensity, 0.5f);
    EXPECT_EQ(drawTags(start).size(), 6u) << "one effect: five ray passes and the composite";
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);

    // The next frame's submission from another source keeps the complete
    // textures of the slot.
    nDraw::Texture* kept = first->mpFinal;
    filter->move();
    filter->move();
    ASSERT_TRUE(filter->addEntry(&far));
    EXPECT_EQ(first->mpFinal, kept);
    // A block switched to another mode gets that mode's textures.
    Source mapped = submission(3, 100.0f);
    mapped.param.mFlags &= ~uGodRaysFilter::FLAG_MODE_MASK;
    ASSERT_TRUE(filter->addEntry(&mapped));
    auto* second = static_cast<uGodRaysFilter::Param*>(filter->getParam(1));
    ASSERT_NE(second->mpBlur[4], nullptr);
    EXPECT_EQ(second->mpBlur[4]->getHeight(), 16u);
    filter->kill();
    delete filter;
    draw->setScene(nullptr);
}
