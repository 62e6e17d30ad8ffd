// The station's coin, medal and hopper tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TestModeSupport.h"
#include "game/satellite/testmode/uQelTestSatDevice.h"

using namespace testmode_test;
using Sw = cQelTestServices;

namespace {

class SatDevice : public TestModeFixture {
protected:
    long calls(const char* c) const { return mServices.calls(c); }
};

}  // namespace

TEST_F(SatDevice, TheCoinCountGrowsUntilClearedAndCancelClosesTheBlockerAndLeaves) {
    auto* p = openOnTop<uQelTestMaintenanceSatCoin>(2);
    keys(2, {kSwDown, kSwEnter});
    EXPECT_TRUE(p->isBlockerOpen());
    EXPECT_EQ(calls("2:coinBlock=0"), 1);
    // Each value is added to the total: 7 and then 120 make 127. A page that showed only the
    // latest reading would end at 120.
    mServices.mTestCount[Sw::DEVICE_COIN] = 7;
    frame();
    mServices.mTestCount[Sw::DEVICE_COIN] = 120;
    frame();
    EXPECT_EQ(p->getCount(), 127u);
    EXPECT_STREQ(p->findText(8, 13), "SWITCH      OFF (COUNT 127)");
    keys(2, {kSwDown, kSwEnter});
    EXPECT_EQ(p->getCount(), 0u);
    // CANCEL closes the blocker at once, while the page itself goes only with the next frame.
    press(2, kSwCancel);
    EXPECT_FALSE(p->isBlockerOpen());
    EXPECT_GE(calls("2:coinBlock=1"), 2);  // closed again (the first was the test mode's)
    frame();
    EXPECT_NE(page(2), p);
}

TEST_F(SatDevice, AnErrorWithSecondsLeftLetsCancelLeaveInsteadOfClearing) {
    // The error code is what the clear call carries, so 12 appears again in "2:clearError=12".
    mServices.mDeviceError[Sw::DEVICE_MEDAL] = 12;
    mServices.mErrorSeconds = 3;
    auto* p = openOnTop<uQelTestMaintenanceSatMedal>(2);
    frame();
    EXPECT_STREQ(p->findText(8, 7), "PLEASE WAIT :  3");
    // With 3 seconds left the error cannot be cleared yet, so CANCEL leaves the page and sends no
    // clear call.
    press(2, kSwCancel);
    EXPECT_EQ(calls("2:clearError=12"), 0);
    frame();
    EXPECT_NE(page(2), p);

    // With no seconds left the same key clears the error and the page stays open. A second CANCEL
    // would be needed to leave.
    mServices.mErrorSeconds = 0;
    auto* q = openOnTop<uQelTestMaintenanceSatMedal>(2);
    frame();
    press(2, kSwCancel);
    EXPECT_EQ(calls("2:clearError=12"), 1);
    EXPECT_EQ(page(2), q);
}

TEST_F(SatDevice, TheHopperPageStaysUntilTheHopperHasStopped) {
    auto* p = openOnTop<uQelTestMaintenanceSatHopper>(2);
    keys(2, {kSwDown, kSwEnter});
    EXPECT_TRUE(p->isRunRequested());
    frame();
    // CANCEL only asks the hopper to stop. The page waits for the running state to end, so the
    // operator does not leave a hopper that is still paying out.
    press(2, kSwCancel);
    EXPECT_EQ(calls("2:hopper=0"), 1);
    frame(5);
    EXPECT_EQ(page(2), p);  // still running
    mServices.mHopperRunning = false;
    frame(2);
    EXPECT_NE(page(2), p);
}
