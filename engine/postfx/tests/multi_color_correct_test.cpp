// The multi colour-correction filter: submitted blocks keep their own tone
// maps, their matrices are composed in pass B, the ranking fades them by
// distance, and the best entry is drawn through the shared pass.
#include <gtest/gtest.h>

#include "engine/postfx/tests/FilterFixture.h"
#include "engine/postfx/uMultiColorCorrectFilter.h"
#include "engine/render/device/Scene.h"

namespace multi_color_correct_test {

namespace {

struct Source {
    uMultiFilter::EntryHeader header;
    alignas(16) uColorCorrectFilter::Param param;
};

Source submission(u32 key, f32 distance) {
    Source s{};
    s.header.mViewMask = 0x3FFF;
    s.header.mRankKey1 = key;
    s.header.mSourceKey[0] = s.header.mSourceKey[1] = key;
    for (f32& i : s.header.mIntensity) i = 1.0f;
    s.param.reset();
    s.param.mCorrectorParam[0].mType = 16;
    s.param.mPos = {0.0f, 0.0f, -distance, 0.0f};
    s.param.setFadeRange(10.0f, 20.0f);
    return s;
}

class MultiColorCorrectTest : public filtertest::FilterFixture {};

}  // namespace

TEST_F(MultiColorCorrectTest, EntriesAreComposedRankedAndDrawn) {
    sceneView(64, 32, 0);

    auto* filter = static_cast<uMultiColorCorrectFilter*>(VxDTI::findByName("uMultiColorCorrectFilter")->newInstance());
    ASSERT_NE(filter, nullptr);
    filter->setDrawView(0x1);
    filter->mPriority = 26000;
    ASSERT_TRUE(filter->setEntryCapacity(2));
    const Source near = submission(1, 5.0f), far = submission(2, 15.0f), gone = submission(3, 30.0f);
    ASSERT_TRUE(filter->addEntry(&near));
    ASSERT_TRUE(filter->addEntry(&far));
    EXPECT_FALSE(filter->addEntry(&gone)) << "full";
    auto* first = static_cast<uColorCorrectFilter::Param*>(filter->getParam(0));
    ASSERT_NE(first->mpToneMap, nullptr) << "a slot makes its own tone map";
    EXPECT_EQ(first->mMatrix.m[0][0], 1.0f);
    filter->movePassB();
    EXPECT_EQ(first->mMatrix.m[0][0], -1.0f) << "composed from the block's records";

    const u32 start = draw->getTagNum();
    filter->draw(draw.get());
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
    // Key 2 ranks first (half faded at 15); one entry is drawn.
    EXPECT_EQ(filter->getRank(0).mIndex, 1);
    EXPECT_FLOAT_EQ(filter->getRank(0).mIntensity, 0.5f);
    EXPECT_EQ(drawTags(start).size(), 1u);
    EXPECT_FLOAT_EQ(block(uColorCorrectFilter::OBJ_WEIGHT)[3], 0.5f) << "the view's intensity, faded by the pass";

    // A new frame keeps the slots' tone maps, whatever the source: the
    // tone map is a slot's whole work resource.
    nDraw::Texture* kept = first->mpToneMap;
    filter->move();
    filter->move();
    ASSERT_TRUE(filter->addEntry(&far));
    EXPECT_EQ(first->mpToneMap, kept);
    filter->kill();
    delete filter;
    draw->setScene(nullptr);
}

}  // namespace multi_color_correct_test
