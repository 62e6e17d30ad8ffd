// The score record views and the session-info view: child views land on
// their elements and a view over nothing shows nothing.

#include <gtest/gtest.h>

#include "engine/core/VxPropertyList.h"
#include "engine/network/SessionViews.h"

namespace score_views_test {

namespace {

TEST(ScoreViewsTest, UpdaterBindsItsEightOptions) {
    alignas(8) u8 record[nNetwork::UpdaterPtr::kSize] = {};
    nNetwork::UpdaterPtr view;
    {
        VxPropertyList nothing;
        view.registerProperties(&nothing);
        EXPECT_EQ(nothing.findByName("BoardId"), nullptr);
        view.mScoreOptionPtr[0].registerProperties(&nothing);
        EXPECT_EQ(nothing.findByName("Kind"), nullptr);
    }
    view.bind(record);
    for (u32 i = 0; i < nNetwork::UpdaterPtr::kOptions; ++i)
        EXPECT_EQ(view.mScoreOptionPtr[i].mpRecord, record + 144 + 16 * i);
    VxPropertyList list;
    view.registerProperties(&list);
    for (const char* name : {"BoardId", "UniqueId", "Value", "OptionNum", "mScoreOptionPtr"})
        EXPECT_NE(list.findByName(name), nullptr) << name;
    VxPropertyList option;
    view.mScoreOptionPtr[7].registerProperties(&option);
    for (const char* name : {"Kind", "Int8", "Int16", "Int32", "Int64", "Float32", "Float64", "Time"})
        EXPECT_NE(option.findByName(name), nullptr) << name;

    view.bind(nullptr);
    EXPECT_EQ(view.mScoreOptionPtr[3].mpRecord, nullptr);
}

TEST(ScoreViewsTest, SessionInfoBindsItsEightKeys) {
    alignas(8) u8 info[80] = {};
    nNetwork::SearchKeyListPtr view;
    view.bind(info);
    for (u32 i = 0; i < nNetwork::SearchKeyListPtr::kKeys; ++i) EXPECT_EQ(view.mList[i].mpRecord, info + 16 + 8 * i);
    VxPropertyList list;
    view.registerProperties(&list);
    for (const char* name : {"Trace", "Attribute", "GameType", "GameMode", "Num", "mList"})
        EXPECT_NE(list.findByName(name), nullptr) << name;
}

}  // namespace

}  // namespace score_views_test
