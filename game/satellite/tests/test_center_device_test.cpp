// The center device pages: ball maintenance on the center test channel,
// the network test and the mechanics status counts.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestModeSupport.h"
#include "game/satellite/testmode/uQelTestCenterDevice.h"
#include "game/satellite/testmode/uQelTestRoulette.h"

using namespace testmode_test;
using Sw = cQelTestServices;

namespace {

// The cover and the three lucky pocket lifters stand down.
class CenterDevice : public BlockSeatFixture {
protected:
    // The tests that run the automatic test call this before they open the page. The sensors are
    // plain flags here, so they hold until a test changes them.
    void lowered() {
        using namespace qelTestSensor;
        mServices.mMechanics.mSensor[kCoverDown] = true;
        for (u32 n = 1; n <= 3; ++n) mServices.mMechanics.mSensor[liftDown(n)] = true;
    }
};

}  // namespace

TEST_F(CenterDevice, ABallInAMainPocketStirsUntilNineHundredQuietFrames) {
    auto* p = openOnTop<uQelTestMaintenanceCenBallMaintenance>(2);
    frame();
    // A ball shows only as a rise in a pocket's count, so the first frame above runs while the
    // count is still unchanged.
    mServices.mMechanics.mCount[4] = 1;
    frame(2);
    EXPECT_EQ(command(), 7);
    // The answer ends the wait for command 7 but not the stirring: the page is back in state 0 and
    // still stirs.
    finish();
    frame();
    EXPECT_EQ(p->getPageState(), 0);
    EXPECT_TRUE(p->isAutoStirring());
    frame(500);
    mServices.mMechanics.mCount[9] = 1;  // a second ball prolongs it
    // 500 + 899 quiet frames are well over 900, yet 7 is still the last command sent, because the
    // second ball started the count again. The three frames after that carry it past 900, and 8
    // goes out.
    frame(899);
    EXPECT_EQ(command(), 7);
    frame(3);
    EXPECT_EQ(command(), 8);
    finish();
    frame();
    EXPECT_FALSE(p->isAutoStirring());
}

TEST_F(CenterDevice, ShootingStartsOnTheAnswerAndDownAbortsIt) {
    auto* p = openOnTop<uQelTestMaintenanceCenBallMaintenance>(2);
    keys(2, {kSwDown, kSwEnter});
    frame();
    EXPECT_EQ(command(), 41);
    frame(3);
    EXPECT_FALSE(p->isShooting());  // not before the answer
    finish();
    frame();
    EXPECT_TRUE(p->isShooting());
    // One press does two things: it ends the shooting at once, with command 2 following in the
    // next frame, and it moves the cursor from row 1 to row 2.
    press(2, kSwDown);
    EXPECT_FALSE(p->isShooting());
    frame();
    EXPECT_EQ(command(), 2);
    EXPECT_EQ(p->getCursor(), 2);
}

TEST_F(CenterDevice, CancelDuringEntryAbortsAndLeavesAfterTheAnswer) {
    auto* p = openOnTop<uQelTestMaintenanceCenBallMaintenance>(2);
    keys(2, {kSwDown, kSwDown, kSwEnter});
    frame();
    finish();
    frame();
    ASSERT_TRUE(p->isEntering());
    press(2, kSwCancel);
    frame();
    EXPECT_EQ(command(), 2);
    // The page stays open while command 2 is unanswered; only the answer lets it go.
    EXPECT_EQ(page(2), p);
    finish();
    frame(2);
    // Only the address is compared, as the page has been left by now and p must not be read
    // through.
    EXPECT_NE(page(2), p);
}

TEST_F(CenterDevice, ACenterErrorIsClearedOnlyWhenItsSecondsHaveRunOut) {
    auto* p = openOnTop<uQelTestMaintenanceCenBallMaintenance>(2);
    mServices.mCenterError[0] = 30;
    mServices.mErrorSeconds = 5;
    frame();
    EXPECT_STREQ(p->findText(8, 7), "PLEASE WAIT :  5");
    // Counts the clear calls for error 30, so that a press that sends none and a press that sends
    // exactly one can be told apart.
    auto cleared = [&] {
        return std::count(mServices.mCalls.begin(), mServices.mCalls.end(), std::string("2:clearError=30"));
    };
    press(2, kSwCancel);
    EXPECT_EQ(cleared(), 0);
    mServices.mErrorSeconds = 0;
    press(2, kSwCancel);
    // Calling the clear does not end it: command 1 goes out in the next frame, and the page stays
    // in clearing until that is answered.
    EXPECT_TRUE(p->getError().mClearing);
    EXPECT_EQ(cleared(), 1);
    frame();
    EXPECT_EQ(command(), 1);
    EXPECT_STREQ(p->findText(8, 7), "PLEASE WAIT FOR ERROR CANCEL");
    finish();
    frame(2);
    EXPECT_FALSE(p->getError().mClearing);
    EXPECT_EQ(p->findText(8, 7), nullptr);
}

TEST_F(CenterDevice, MechanicsStatusCountsChangesFromItsSnapshotAndSendsFifty) {
    // Set before the page opens, so the snapshot starts from 70000 and the later 71000 is a change
    // of 1000, of which three digits keep 000.
    mServices.mMechanics.mCount[30] = 70000;
    auto* p = openOnTop<uQelTestMaintenanceCenMechaStatus>(2);
    EXPECT_EQ(command(), 50);
    mServices.mMechanics.mCount[30] = 71000;  // a thousand changes show as 000
    mServices.mMechanics.mCount[0] = 3;
    frame();
    EXPECT_EQ(p->getCounters().mChanges[30], 0u);
    EXPECT_EQ(p->getCounters().mChanges[0], 3u);
    EXPECT_STREQ(p->findText(19, 14), " 1 OFF 003");
    // The count itself stays at 3, so the 0 comes from the page starting its comparison afresh.
    keys(2, {kSwDown, kSwEnter});
    EXPECT_EQ(p->getCounters().mChanges[0], 0u);
}

TEST_F(CenterDevice, TheNetworkPageShowsUnknownForWhatADownLinkCannotSee) {
    // PC 2 is the one with satellites 3-4. With the link down its own line reads NG, while what
    // lies across the link reads UNKNOWN; with the link up each line gets a real result.
    mServices.mPc = 2;
    mServices.mNetworkDown = true;
    auto* p = openOnTop<uQelTestMaintenanceCenCom>(3);
    frame();
    EXPECT_STREQ(p->findText(8, 12), "SATELLITE 1-2 PC                UNKNOWN");
    EXPECT_STREQ(p->findText(8, 13), "SATELLITE 3-4 PC                NG");
    EXPECT_STREQ(p->findText(8, 19), "ROULETTE I/O PCB                UNKNOWN");
    mServices.mNetworkDown = false;
    frame();
    EXPECT_STREQ(p->findText(8, 12), "SATELLITE 1-2 PC                NG");
    EXPECT_STREQ(p->findText(8, 13), "SATELLITE 3-4 PC                OK");
    EXPECT_STREQ(p->findText(8, 20), "CENTER MAIN I/O PCB             OK");
}

// ---- Roulette tests ----

TEST_F(CenterDevice, TheTurnTableRunsUntilAButtonAndThenTheCursorMoves) {
    auto* p = openOnTop<uQelTestMaintenanceCenRoulette>(2);
    EXPECT_EQ(command(), 50);
    keys(2, {kSwDown, kSwDown, kSwEnter});  // TURN TABLE
    EXPECT_EQ(command(), 3);
    finish();
    frame();
    EXPECT_EQ(p->getPageState(), 20);
    // While the table runs, the press only sends the stop. The cursor stays on row 2 until the
    // answer, then makes the move to row 3.
    press(2, kSwDown);
    EXPECT_EQ(command(), 4);
    EXPECT_EQ(p->getCursor(), 2);
    finish();
    frame();
    EXPECT_FALSE(p->isRunning(uQelTestMaintenanceCenRoulette::ROW_TURN_TABLE));
    EXPECT_EQ(p->getCursor(), 3);
}

TEST_F(CenterDevice, LampTestsSwitchWithoutWaitingAndACursorMoveTurnsThemOff) {
    auto* p = openOnTop<uQelTestMaintenanceCenRoulette>(2);
    p->setCursor(uQelTestMaintenanceCenRoulette::ROW_LAMP1);
    // No command is answered in this test, so each new one replaces the last: 47 lights lamp 1, 48
    // lamp 2, and 46 puts out either.
    press(2, kSwEnter);
    EXPECT_EQ(command(), 47);
    press(2, kSwDown);
    EXPECT_EQ(command(), 46);  // the move turns lamp 1 off again
    press(2, kSwEnter);
    EXPECT_EQ(command(), 48);
    EXPECT_TRUE(p->isLampOn(2));
    EXPECT_STREQ(p->findText(38, 19), " ON");
    press(2, kSwUp);
    EXPECT_EQ(command(), 46);
    frame();
    EXPECT_FALSE(p->isLampOn(2));
    EXPECT_STREQ(p->findText(38, 19), "OFF");
}

TEST_F(CenterDevice, ARaisedLifterKeepsTheCoverAndTheCenterPocketFromClosing) {
    using namespace qelTestSensor;
    mServices.mMechanics.mSensor[kCoverDown] = false;  // cover open
    mServices.mMechanics.mSensor[liftDown(1)] = true;
    mServices.mMechanics.mSensor[liftDown(2)] = false;  // lifter 2 up
    mServices.mMechanics.mSensor[liftDown(3)] = true;
    auto* p = openOnTop<uQelTestMaintenanceCenRoulette>(2);
    frame();
    EXPECT_TRUE(p->isCoverOpen());
    EXPECT_TRUE(p->isLifterUp(2));
    // The cover is held by the raised lifter, but that lifter's own row stays enabled so it can
    // still be operated.
    EXPECT_EQ(p->getItems()[uQelTestMaintenanceCenRoulette::ROW_COVER].mDisabled, 1);
    EXPECT_EQ(p->getItems()[uQelTestMaintenanceCenRoulette::ROW_LIFTER2].mDisabled, 0);
    press(2, kSwCancel);
    frame();
    auto* a = openOnTop<uQelTestMaintenanceCenRouletteAuto>(2);
    frame();
    EXPECT_EQ(a->getItems()[uQelTestMaintenanceCenRouletteAuto::ROW_POCKET].mDisabled, 1);
}

TEST_F(CenterDevice, APocketTestOfTenSetsSendsOneThenTheBallsTenTimes) {
    lowered();
    auto* p = openOnTop<uQelTestMaintenanceCenRouletteAuto>(2);
    finish();  // the status view's 50
    keys(2, {kSwDown, kSwEnter, kSwUp, kSwUp, kSwDown, kSwEnter});  // 5 balls per set
    keys(2, {kSwDown, kSwEnter, kSwDown, kSwEnter});  // 10 sets
    // The cursor stands on row 2 after the sets, so two more steps reach row 4, the same row the
    // next test reaches with four.
    keys(2, {kSwDown, kSwDown, kSwEnter});  // AUTO TEST
    std::vector<u8> sent;
    // The center: each new command runs a frame, its balls pass the ball
    // counter, then it finishes.
    for (int f = 0; f < 400 && p->isRunningTest(); ++f) {
        // An answer is the command plus 100. After 1 is answered the byte holds 101, so 25 counts
        // as new until it becomes 125. This works because 1 and 25 alternate; the same command
        // twice running would look already answered.
        if (command() != 0 && mCommon[32] != command() + 100) {
            sent.push_back(command());
            // The five balls are counted before the frame and the answer, so the page has seen the
            // whole set when it ends: 10 sets of 5 give 50.
            mServices.mBallCount += command() == 25 ? 5 : 0;
            frame();
            finish();
        }
        frame();
    }
    EXPECT_FALSE(p->isRunningTest());
    std::vector<u8> expected;
    for (int i = 0; i < 10; ++i) {
        expected.push_back(1);
        expected.push_back(25);
    }
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(p->getSetsDone(), 10u);
    EXPECT_EQ(p->getBallsShot(), 50u);
}

TEST_F(CenterDevice, CancelDuringASetAbortsAndLeaves) {
    lowered();
    auto* p = openOnTop<uQelTestMaintenanceCenRouletteAuto>(2);
    keys(2, {kSwDown, kSwDown, kSwDown, kSwDown, kSwEnter});  // AUTO TEST, non-stop
    frame();
    finish();  // 101
    frame(2);
    // The ball setting is left alone here, and the set goes out as 30 instead of the 25 sent for
    // five balls.
    EXPECT_EQ(command(), 30);
    press(2, kSwCancel);
    frame();
    EXPECT_EQ(command(), 2);
    finish();
    frame(2);
    EXPECT_NE(page(2), p);
}
