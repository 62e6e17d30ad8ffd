// The results' win displays: one per station with an amount, opened when
// the amount arrives, closed when it falls back to 0 (no earlier than 45
// frames after the close request), and the group's end once every shown
// display has finished.

#include <gtest/gtest.h>

#include "game/center/flow/cQelDataCenter.h"
#include "game/center/stage/cQelAdditionalResultGroupCenter.h"
#include "game/center/tests/CenterGameHarness.h"

namespace {

using center_game_test::Blocks;

TEST(CenterResults, LightLevelsAndDigits) {
    struct Case {
        u32 amount;
        s32 level;
        u32 digits;
    } cases[] = {{1, -1, 1},   {499, -1, 3}, {500, 0, 3},   {999, 0, 3},    {1000, 1, 4},
                 {4999, 1, 4}, {5000, 2, 4}, {99999, 2, 5}, {100000, 2, 6}, {4000000000u, 2, 6}};
    for (const Case& c : cases) {
        EXPECT_EQ(cQelAdditionalResultUnitCenter::lightLevelOf(c.amount), c.level) << c.amount;
        EXPECT_EQ(cQelAdditionalResultUnitCenter::digitsOf(c.amount), c.digits) << c.amount;
    }
}

TEST(CenterResults, DisplaysFollowTheAmountsAndTheGroupEnds) {
    Blocks b;
    cQelAdditionalResultGroupCenter group(&b.data);
    group.update();
    EXPECT_EQ(group.mState, cQelAdditionalResultGroupCenter::STATE_SHOWING);
    for (int f = 0; f < 100; ++f) group.update();  // nobody has an amount: it waits
    EXPECT_EQ(group.mState, cQelAdditionalResultGroupCenter::STATE_SHOWING);
    EXPECT_EQ(group.mUnit[0], nullptr);

    b.setLong44(2, 700);
    group.update();
    ASSERT_NE(group.mUnit[2], nullptr);
    EXPECT_EQ(group.mUnit[2]->mState, cQelAdditionalResultUnitCenter::STATE_SHOWN);
    EXPECT_EQ(group.mUnit[2]->mAmount, 700u);
    b.setLong44(5, 20);  // arrives later, gets its display later
    group.update();
    ASSERT_NE(group.mUnit[5], nullptr);

    b.setLong44(2, 0);
    group.update();  // close requested
    EXPECT_EQ(group.mUnit[2]->mState, cQelAdditionalResultUnitCenter::STATE_CLOSING);
    int frames = 0;
    while (group.mUnit[2] && frames < 200) {
        group.update();
        ++frames;
    }
    EXPECT_GE(frames, 45);
    EXPECT_EQ(group.mUnit[2], nullptr);
    EXPECT_EQ(group.mState, cQelAdditionalResultGroupCenter::STATE_SHOWING);  // station 6 still shows

    group.mActive = 0;  // the control closes everything
    group.update();
    EXPECT_EQ(group.mState, cQelAdditionalResultGroupCenter::STATE_CLOSING);
    for (int f = 0; f < 100 && group.mState != cQelAdditionalResultGroupCenter::STATE_DONE; ++f) group.update();
    EXPECT_EQ(group.mState, cQelAdditionalResultGroupCenter::STATE_DONE);
    EXPECT_EQ(group.mEnded, 1);
    for (auto* unit : group.mUnit) EXPECT_EQ(unit, nullptr);
}

TEST(CenterResults, PausedGroupAndUnitWithoutStationDoNothing) {
    Blocks b;
    b.setLong44(0, 10);
    cQelAdditionalResultGroupCenter group(&b.data);
    group.mPaused = 1;
    group.update();
    EXPECT_EQ(group.mState, cQelAdditionalResultGroupCenter::STATE_WAITING);
    cQelAdditionalResultUnitCenter unit;
    unit.setStation(6, 100);
    unit.update();
    EXPECT_TRUE(unit.isFinished());
    cQelAdditionalResultUnitCenter zero;
    zero.setStation(1, 0);
    zero.update();
    EXPECT_TRUE(zero.isFinished());
}

}  // namespace
