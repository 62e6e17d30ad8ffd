// The center device pages: ball maintenance on the center test channel,
// the network test and the mechanics status counts.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TestModeSupport.h"
#include "game/satellite/uQelTestCenterDevice.h"

using namespace testmode_test;
using Sw = cQelTestServices;

namespace {

constexpr u32 D = Sw::SW_DOWN;
constexpr u32 E = Sw::SW_ENTER;
constexpr u32 C = Sw::SW_CANCEL;

using CenterDevice = BlockSeatFixture;

}  // namespace

TEST_F(CenterDevice, ABallInAMainPocketStirsUntilNineHundredQuietFrames) {
    auto* p = openOnTop<uQelTestMaintenanceCenBallMaintenance>(2);
    frame();
    mServices.mMechanics.mCount[4] = 1;
    frame(2);
    EXPECT_EQ(command(), 7);
    finish();
    frame();
    EXPECT_EQ(p->getPageState(), 0);
    EXPECT_TRUE(p->isAutoStirring());
    frame(500);
    mServices.mMechanics.mCount[9] = 1;  // a second ball prolongs it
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
    keys(2, {D, E});
    frame();
    EXPECT_EQ(command(), 41);
    frame(3);
    EXPECT_FALSE(p->isShooting());  // not before the answer
    finish();
    frame();
    EXPECT_TRUE(p->isShooting());
    press(2, D);
    EXPECT_FALSE(p->isShooting());
    frame();
    EXPECT_EQ(command(), 2);
    EXPECT_EQ(p->getCursor(), 2);
}

TEST_F(CenterDevice, CancelDuringEntryAbortsAndLeavesAfterTheAnswer) {
    auto* p = openOnTop<uQelTestMaintenanceCenBallMaintenance>(2);
    keys(2, {D, D, E});
    frame();
    finish();
    frame();
    ASSERT_TRUE(p->isEntering());
    press(2, C);
    frame();
    EXPECT_EQ(command(), 2);
    EXPECT_EQ(page(2), p);
    finish();
    frame(2);
    EXPECT_NE(page(2), p);
}

TEST_F(CenterDevice, ACenterErrorIsClearedOnlyWhenItsSecondsHaveRunOut) {
    auto* p = openOnTop<uQelTestMaintenanceCenBallMaintenance>(2);
    mServices.mCenterError[0] = 30;
    mServices.mErrorSeconds = 5;
    frame();
    EXPECT_STREQ(p->findText(8, 7), "PLEASE WAIT :  5");
    auto cleared = [&] {
        return std::count(mServices.mCalls.begin(), mServices.mCalls.end(), std::string("2:clearError=30"));
    };
    press(2, C);
    EXPECT_EQ(cleared(), 0);
    mServices.mErrorSeconds = 0;
    press(2, C);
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
    mServices.mMechanics.mCount[30] = 70000;
    auto* p = openOnTop<uQelTestMaintenanceCenMechaStatus>(2);
    EXPECT_EQ(command(), 50);
    mServices.mMechanics.mCount[30] = 71000;  // a thousand changes show as 000
    mServices.mMechanics.mCount[0] = 3;
    frame();
    EXPECT_EQ(p->getCounters().mChanges[30], 0u);
    EXPECT_EQ(p->getCounters().mChanges[0], 3u);
    EXPECT_STREQ(p->findText(19, 14), " 1 OFF 003");
    keys(2, {D, E});
    EXPECT_EQ(p->getCounters().mChanges[0], 0u);
}

TEST_F(CenterDevice, TheNetworkPageShowsUnknownForWhatADownLinkCannotSee) {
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
