// The station's hardware check pages: inputs, lamps, display patterns,
// speakers, touch markers and the network page.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TestModeSupport.h"
#include "game/satellite/testmode/uQelTestGui.h"
#include "game/satellite/testmode/uQelTestSatCheck.h"
#include "game/satellite/testmode/uQelTestTouchSetting.h"

using namespace testmode_test;
using Sw = cQelTestServices;

namespace {

// TouchSetting at the end also derives from this class, so a change here reaches its tests too.
class SatCheck : public TestModeFixture {
protected:
    // Counts the recorded service calls that match a text of the form station, colon, command,
    // equals sign, value. "2:lampTest=1" therefore counts only what station 2 sent with the value
    // 1.
    long calls(const char* c) const { return mServices.calls(c); }
};

}  // namespace

// ENTER and CANCEL held together arm the exit, and the page closes only once both are up again.
// The keys can thus be tested singly or together without losing the page.
TEST_F(SatCheck, TheInputTestLeavesOnlyAfterTheComboIsReleased) {
    auto* p = openOnTop<uQelTestMaintenanceSatInput>(2);
    mServices.hold(2, Sw::SW_ENTER, true);
    mServices.hold(2, Sw::SW_CANCEL, true);
    frame();
    EXPECT_TRUE(p->isLeaveArmed());
    EXPECT_STREQ(p->findText(12, 11), "TEST/ENTER BUTTON       ON");
    EXPECT_STREQ(p->findText(12, 13), "CANCEL BUTTON           ON");
    // Holding the armed combination for further frames must not close the page.
    frame(3);
    EXPECT_EQ(page(2), p);
    // One key released is not enough: the page has to outlast this frame, because CANCEL is still
    // down.
    mServices.hold(2, Sw::SW_ENTER, false);
    frame();
    EXPECT_EQ(page(2), p);
    mServices.hold(2, Sw::SW_CANCEL, false);
    frame(2);
    EXPECT_NE(page(2), p);
}

TEST_F(SatCheck, LampTestsSwitchOffWithACursorMoveAndOnLeaving) {
    auto* p = openOnTop<uQelTestMaintenanceSatLamp>(2);
    EXPECT_EQ(calls("2:lampTest=1"), 1);
    // Two moves reach row 2, which is lamp index 1, since row 0 has no lamp. Both moves already
    // send "2:ledPattern=0", which the count of 3 further down includes along with the move that
    // ends the test.
    keys(2, {kSwDown, kSwDown, kSwEnter});  // LED
    EXPECT_TRUE(p->isLampOn(1));
    EXPECT_EQ(calls("2:ledPattern=66"), 1);
    press(2, kSwDown);
    EXPECT_FALSE(p->isLampOn(1));
    EXPECT_EQ(calls("2:ledPattern=0"), 3);  // each cursor move switches both off
    EXPECT_STREQ(p->findText(23, 13), "OFF");
    press(2, kSwCancel);
    // The lamp test mode itself is switched off once, on leaving, and not by the cursor moves.
    EXPECT_EQ(calls("2:lampTest=0"), 1);
}

TEST_F(SatCheck, SpeakerTestsStopAndTheRightIsGivenBackOnCancel) {
    mServices.mRights[Sw::RIGHT_SPEAKER].mHolder = 2;
    auto* p = openOnTop<uQelTestMaintenanceSatSpeaker>(2);
    keys(2, {kSwDown, kSwDown, kSwEnter});  // a cursor move stops what runs: tone only
    EXPECT_EQ(mServices.mSe, (std::vector<std::string>{"2:76@10"}));
    // The second ENTER on the same row stops the tone. Clearing the list afterwards drops this
    // start and stop, so the later counts see only what follows.
    press(2, kSwEnter);
    mServices.mSe.clear();
    // The cursor is set directly instead of with keys, because a key move would stop the first
    // tone before the second one starts.
    p->setCursor(1);
    press(2, kSwEnter);
    p->setCursor(2);
    press(2, kSwEnter);
    EXPECT_TRUE(p->isOn(0));
    EXPECT_TRUE(p->isOn(1));
    // The list records stops as well as starts. An exact match with two starts therefore also
    // proves that nothing was stopped in between.
    EXPECT_EQ(mServices.mSe, (std::vector<std::string>{"2:75@10", "2:76@10"}));
    p->setCursor(3);
    press(2, kSwEnter);
    EXPECT_TRUE(mServices.mSpeaker[0]);
    // One CANCEL has to undo everything that runs: the speaker output, both tones with one stop
    // each, and the right, whose holder goes back to -1 for nobody.
    press(2, kSwCancel);
    EXPECT_FALSE(mServices.mSpeaker[0]);
    EXPECT_EQ(std::count(mServices.mSe.begin(), mServices.mSe.end(), std::string("stop 2:75")), 1);
    EXPECT_EQ(std::count(mServices.mSe.begin(), mServices.mSe.end(), std::string("stop 2:76")), 1);
    EXPECT_EQ(mServices.getHolder(Sw::RIGHT_SPEAKER), -1);
}

TEST_F(SatCheck, ATouchClosesTheColourBarsAndTheButtonsShowAgain) {
    openOnTop<uQelTestMaintenanceSatLcdColor>(2);
    uQelTestGuiButton* b = controller(2)->getButton(0);
    // The colour bars need the whole screen, so the button's display flag is cleared while the
    // page is open. It must come back when the page closes, or the operator is left without
    // buttons.
    EXPECT_EQ(b->getFlags() & cUnit::FLAG_DISPLAY, 0u);
    EXPECT_EQ(controller(2)->getGuiBase()->getPattern(), 0);  // no layout in this test: the pattern is not shown
    mServices.tap(2, Sw::kAreaScreen);
    frame(2);
    EXPECT_NE(b->getFlags() & cUnit::FLAG_DISPLAY, 0u);
    // The cast gives null when the page on top is of another type, so this shows that the colour
    // page has gone.
    EXPECT_EQ(page(2)->as<uQelTestMaintenanceSatLcdColor>(), nullptr);
}

TEST_F(SatCheck, TouchMarkersFollowTheTestAndTheNetworkPageNamesThePcsStations) {
    openOnTop<uQelTestMaintenanceSatTouch>(2);
    frame(2);
    EXPECT_EQ(calls("2:markers=1"), 1);
    press(2, kSwCancel);
    EXPECT_EQ(calls("2:markers=0"), 1);
    // Lets the touch page close before the next page is opened on the same station.
    frame();
    auto* com = openOnTop<uQelTestMaintenanceSatCom>(2);
    frame();
    // Station numbers start at 0 in the code and at 1 on the screen, so station 2 shows the pair 3
    // - 4.
    EXPECT_STREQ(com->findText(7, 16), " SATELLITE 3 - 4 I/O PCB (COM1)");
}

// ---- Touch panel setting ----

TEST(TouchSwap, TheStoredFlagForEachPairOfResults) {
    // The result for the left side, the result for the right side and the flag expected from them.
    struct Case {
        s32 mLeft, mRight, mSwap;
    };
    // A -1 on either side gives -1. Otherwise the flag is 1 when at least one side is 1 and
    // neither is 0: (1,2) and (2,1) give 1, while (1,0) and (2,2) give 0.
    for (Case c : {Case{0, 0, 0}, Case{0, 2, 0}, Case{1, 0, 0}, Case{1, 1, 1}, Case{1, 2, 1}, Case{2, 0, 0},
                   Case{2, 1, 1}, Case{2, 2, 0}, Case{-1, 0, -1}, Case{0, -1, -1}})
        EXPECT_EQ(uQelTestMaintenanceSatTouchSetting::swapFor(c.mLeft, c.mRight), c.mSwap) << c.mLeft << c.mRight;
}

namespace {
class TouchSetting : public SatCheck {
protected:
    // Both stations of the PC on the page; touches on the given stations'
    // panels for the left and then the right side.
    void run(s32 leftTouch, s32 rightTouch) {
        // Both pages have to be open before the test starts: state 1 is expected on both stations
        // before the first touch.
        auto* a = openOnTop<uQelTestMaintenanceSatTouchSetting>(2);
        auto* b = openOnTop<uQelTestMaintenanceSatTouchSetting>(3);
        frame(2);
        // A failed ASSERT returns from this function only. The test that called it goes on with
        // its own checks, so look at the first failure reported.
        ASSERT_EQ(a->getPageState(), 1);
        ASSERT_EQ(b->getPageState(), 1);
        mServices.tap(leftTouch, Sw::kAreaScreen);
        frame(2);
        EXPECT_EQ(a->getPageState(), 2);
        frame(100);  // 3 s at 30 frames a second
        ASSERT_EQ(a->getPageState(), 4);
        mServices.tap(rightTouch, Sw::kAreaScreen);
        frame(2);
        frame(100);
        frame(3);
        // The page closes by itself after the second wait; no key is pressed in the whole run.
        EXPECT_NE(page(2), a);
    }
};
}  // namespace

TEST_F(TouchSetting, PanelsInOrderStoreNoSwap) {
    run(2, 3);
    // Either station may send the flag, so the two counts are added instead of expecting the call
    // from one of them.
    EXPECT_GE(calls("2:swap=0") + calls("3:swap=0"), 1);
    EXPECT_FALSE(mServices.mSwap);
}

TEST_F(TouchSetting, SwappedPanelsStoreTheSwapWhateverTheCurrentFlag) {
    // Station 3's panel answers for the left side and station 2's for the right, the reverse of
    // the run above.
    run(3, 2);
    EXPECT_TRUE(mServices.mSwap);
    mServices.mCalls.clear();
    run(2, 3);  // with the flag set, the same physical order reads swapped again
    EXPECT_TRUE(mServices.mSwap);
}

TEST_F(TouchSetting, TheSamePanelForBothSidesFailsTheRightSide) {
    auto* a = openOnTop<uQelTestMaintenanceSatTouchSetting>(2);
    openOnTop<uQelTestMaintenanceSatTouchSetting>(3);
    frame(2);
    mServices.tap(2, Sw::kAreaScreen);
    // Two frames for the touch to be taken and 100 for the wait, as in run().
    frame(102);
    mServices.tap(2, Sw::kAreaScreen);
    frame(2);
    // The right side fails although a panel was touched, because panel 2 has already answered for
    // the left. The page reports this with the same text as a time-out.
    EXPECT_EQ(a->getPageState(), 6);
    EXPECT_NE(a->findEntry("RIGHT SIDE SATELLITE WAS TIME-OUT"), nullptr);
}
