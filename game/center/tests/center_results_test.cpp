// The results' win displays: one per station with an amount, opened when
// the amount arrives, closed when it falls back to 0 (no earlier than 45
// frames after the close request), and the group's end once every shown
// display has finished.

#include <gtest/gtest.h>

#include "engine/gui/cGUIObject.h"
#include "game/center/stage/cQelAdditionalResultGroupCenter.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/center/tests/CenterGameHarness.h"
#include "game/center/tests/CenterUnitFrames.h"
#include "game/common/uExtGUICounter.h"
#include "testing/WidgetLayout.h"

namespace {

using center_game_test::Blocks;

TEST(CenterResults, LightLevelsAndDigits) {
    // The amounts sit on both sides of each threshold: the level is -1 below 500, 0 from 500, 1
    // from 1000 and 2 from 5000. The digits stop at 6, so 4000000000, which has ten digits and
    // would be negative as an s32, still gives level 2 and 6 digits.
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

    // Indexes count from 0 while stations count from 1, so index 2 is station 3 and index 5 below
    // is station 6.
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
    // The group clears its link once the display has finished, which ends the loop; the limit of
    // 200 keeps a display that never closes from hanging the test. The update that requested the
    // close is not counted in frames.
    while (group.mUnit[2] && frames < 200) {
        group.update();
        ++frames;
    }
    EXPECT_GE(frames, 45);
    EXPECT_EQ(group.mUnit[2], nullptr);
    EXPECT_EQ(group.mState, cQelAdditionalResultGroupCenter::STATE_SHOWING);  // station 6 still shows

    // Index 5 still holds its amount of 20, so this close comes from the flag alone and not from
    // an amount falling to 0.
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
    // With an amount present, the pause is the only thing that can keep the group in its waiting
    // state.
    b.setLong44(0, 10);
    cQelAdditionalResultGroupCenter group(&b.data);
    group.mPaused = 1;
    group.update();
    EXPECT_EQ(group.mState, cQelAdditionalResultGroupCenter::STATE_WAITING);
    cQelAdditionalResultUnitCenter unit;
    // Valid indexes are 0 to 5, so 6 is one past the end; the amount of 100 leaves the station as
    // the only reason to finish at once. The second unit turns this round: a valid station with no
    // amount.
    unit.setStation(6, 100);
    unit.update();
    EXPECT_TRUE(unit.isFinished());
    cQelAdditionalResultUnitCenter zero;
    zero.setStation(1, 0);
    zero.update();
    EXPECT_TRUE(zero.isFinished());
}

// With its layout, each win display faces its station and shows the
// amount in its number parts.
struct CenterResultDisplays : center_units_test::UnitFrames {
    sGUI gui{sGUI::Values{64, 4096, 4096, 1}};
    widget_test::Resources resources;
};

TEST_F(CenterResultDisplays, EachDisplayTurnsTowardsItsStationAndShowsTheAmount) {
    widget_test::LayoutDesc d;
    d.mParts = {"insanm", "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5", "insnum_6"};
    d.mItems = {"Null_rot", "setnum"};
    resources.put("ct\\cmn\\ntc\\gui\\result_win", d);
    Blocks b;
    // Each station lies 54 degrees before the one ahead of it, wrapped into 0 to 360: 144, 90, 36,
    // then -18, which is 324.
    const f32 angles[6] = {144.0f, 90.0f, 36.0f, 324.0f, 270.0f, 216.0f};
    // Every station gets a different amount, so a display that reads another station's value
    // fails.
    for (u32 s = 0; s < 6; ++s) b.setLong44(s, 300 + s);
    cQelAdditionalResultGroupCenter group(&b.data);
    group.update();
    group.update();
    frame(3);
    for (u32 s = 0; s < 6; ++s) {
        SCOPED_TRACE(s);
        ASSERT_NE(group.mUnit[s], nullptr);
        // The cast is unchecked, but a null link stays null through it, so the assertion below
        // still catches a missing display.
        auto* display = static_cast<uExtGUICounter*>(group.mUnit[s]->mDisplay.get());
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->getPriority(), 1150u);
        EXPECT_EQ(display->getValue(), 300u + s);
        cGUIObject* o = display->findObjectByName("Null_rot");
        ASSERT_NE(o, nullptr);
        // The rotation is held in radians; 57.29578 is 180 / pi, so about 2.5133 reads as 144
        // degrees.
        EXPECT_NEAR(static_cast<cGUIObj2D*>(o)->mRotation[2] * 57.29578f, angles[s], 1e-3f);
    }
}

}  // namespace
