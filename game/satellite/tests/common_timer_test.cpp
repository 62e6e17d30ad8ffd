// The station's timers: digits by size, the switch between blue and red
// digit parts at the limit, the two-frame delay of the shown value, and a
// timer that does not count by itself unless told to.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/uQelCommonTimer.h"

namespace {

class Timer : public uQelCommonBetTimer {
public:
    void selectBlueParts() override { mParts.push_back("blue"); }
    void selectRedParts() override { mParts.push_back("red"); }
    std::vector<std::string> mParts;
};

TEST(CommonTimer, RedAtOrBelowTheLimitAndBlueAbove) {
    Timer t;
    t.setup(false, 10, true, 5);
    t.setTime(6);
    EXPECT_EQ(t.getDigitStyle(), 1);
    EXPECT_TRUE(t.mParts.empty());
    t.setTime(5);
    EXPECT_EQ(t.getDigitStyle(), 11);
    EXPECT_EQ(t.mParts, (std::vector<std::string>{"red"}));
    t.setTime(4);
    EXPECT_EQ(t.mParts.size(), 1u);  // already red
    t.setTime(6);
    EXPECT_EQ(t.getDigitStyle(), 1);
    EXPECT_EQ(t.mParts, (std::vector<std::string>{"red", "blue"}));
}

TEST(CommonTimer, DigitsBySize) {
    Timer t;
    t.setup(false, 0, false, 0);
    const std::pair<u32, s32> rows[] = {{100, 3}, {99, 2}, {10, 2}, {9, 1}, {0, 1}};
    for (auto [value, digits] : rows) {
        t.setTime(value);
        EXPECT_EQ(t.getDigitStyle(), digits) << value;
        EXPECT_EQ(t.getCurrentTime(), value);
    }
}

TEST(CommonTimer, TheShownValueFollowsTwoFramesLater) {
    Timer t;
    t.setup(false, 10, false, 0);
    t.setTime(7);
    EXPECT_NE(t.getValue(), 7u);
    t.movePassB();
    EXPECT_NE(t.getValue(), 7u);
    t.movePassB();
    EXPECT_EQ(t.getValue(), 7u);
}

TEST(CommonTimer, AutoCountWithoutCountKeepsItsFirstTime) {
    Timer t;
    t.setup(true, 20, false, 0);
    EXPECT_EQ(t.getTimeFrame(), 600u);
    EXPECT_FALSE(t.isTimeOut());
    t.setTime(3);  // ignored while counting by itself
    EXPECT_EQ(t.getCurrentTime(), 20u);
    for (int i = 0; i < 40; ++i) t.move();
    EXPECT_EQ(t.getCurrentTime(), 20u);
    EXPECT_EQ(t.getTimeFrame(), 600u);
    t.setup(false, 20, false, 0);
    EXPECT_TRUE(t.isTimeOut());
    EXPECT_EQ(t.getTimeFrame(), 0u);
}

}  // namespace
