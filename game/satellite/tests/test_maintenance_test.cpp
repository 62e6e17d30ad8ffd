// The maintenance menus: the center right, the reset command on the center
// test channel, and the projector and speaker rights.

#include <gtest/gtest.h>

#include "TestModeSupport.h"
#include "game/common/QelLinkCodec.h"
#include "game/satellite/testmode/uQelTestMaintenance.h"
#include "game/satellite/testmode/uQelTestMenuSub.h"
#include "game/satellite/testmode/uQelTestService.h"

using namespace testmode_test;
using Sw = cQelTestServices;

namespace {

using Maintenance = TestModeFixture;

// The seat data of the fixture owns its common block; the test reaches the
// answer byte through a seat built over blocks it holds.
class Channel : public TestModeFixture {
protected:
    void SetUp() override {
        TestModeFixture::SetUp();
        qelLink::initSettingsBlock(mSettings);
        mServices.mData[0] = std::make_unique<cQelDataSatellite>(2, mSettings, mCommon, mWord, mBlock);
    }
    u8 mSettings[qelLink::kSettingsBlockSize] = {};
    u8 mCommon[qelLink::kCommonBlockSize] = {};
    u8 mWord[qelLink::kStationWordSize] = {};
    u8 mBlock[qelLink::kStationBlockSize] = {};
};

}  // namespace

TEST_F(Channel, TheCenterTestMenuOpensAfterConfirmationTheCenterRightAndTheResetAnswer) {
    auto* menu = openOnTop<uQelTestMaintenanceMenu>(2);
    keys(2, {kSwDown, kSwDown, kSwDown, kSwEnter});
    ASSERT_NE(menu->getDialog(), nullptr);
    press(2, kSwEnter);  // CANCEL: no right asked for
    frame();
    EXPECT_EQ(menu->getPageState(), stateNumber(uQelTestMaintenanceMenu::eState::Menu));
    EXPECT_EQ(mServices.mRequests, 0u);

    press(2, kSwEnter);
    keys(2, {kSwDown, kSwEnter});  // OK
    frame(4);
    EXPECT_EQ(mServices.getHolder(Sw::RIGHT_CENTER), 2);
    EXPECT_EQ(menu->getPageState(), stateNumber(uQelTestMaintenanceMenu::eState::Answer));
    EXPECT_EQ(mBlock[47], 1);  // the reset command
    mCommon[32] = 1;  // running
    frame(5);
    EXPECT_EQ(menu->getPageState(), stateNumber(uQelTestMaintenanceMenu::eState::Answer));
    press(2, kSwCancel);  // no input meanwhile
    EXPECT_EQ(page(2), menu);
    mCommon[32] = 101;
    frame(3);
    EXPECT_NE(page(2)->as<uQelTestMaintenanceCenMenu>(), nullptr);
}

TEST_F(Channel, WithACenterErrorTheCenterTestMenuOpensWithoutTheResetCommand) {
    mServices.mCenterError[0] = 30;
    mServices.mRights[Sw::RIGHT_CENTER].mHolder = 2;
    auto* menu = openOnTop<uQelTestMaintenanceMenu>(2);
    keys(2, {kSwDown, kSwDown, kSwDown, kSwEnter, kSwDown, kSwEnter});
    frame(5);
    EXPECT_EQ(mBlock[47], 0);
    EXPECT_NE(page(2), menu);
    EXPECT_NE(page(2)->as<uQelTestMaintenanceCenMenu>(), nullptr);
}

TEST_F(Maintenance, AnotherStationsCenterRightDisablesTheCenterTestMenu) {
    mServices.mRights[Sw::RIGHT_CENTER].mHolder = 3;
    auto* menu = openOnTop<uQelTestMaintenanceMenu>(2);
    frame();
    keys(2, {kSwDown, kSwDown, kSwDown});
    EXPECT_EQ(menu->getCursor(), 4);  // item 3 skipped
    EXPECT_EQ(menu->getItems()[3].mDisabled, 1);
    mServices.mRights[Sw::RIGHT_CENTER].mHolder = -1;
    frame();
    EXPECT_EQ(menu->getItems()[3].mDisabled, 0);
}

TEST_F(Maintenance, AScreenTestRunsWhileTheProjectorRightIsHeldAndAnyButtonEndsIt) {
    auto* menu = openOnTop<uQelTestMaintenanceCenMenu>(2);
    keys(2, {kSwDown, kSwDown, kSwDown, kSwDown, kSwDown, kSwEnter});  // SCREEN WHITE TEST
    frame(3);
    EXPECT_EQ(menu->getPageState(), stateNumber(uQelTestMaintenanceCenMenu::eState::Showing));
    EXPECT_TRUE(mServices.mProjector[1]);
    EXPECT_FALSE(mServices.mProjector[0]);
    press(2, kSwDown);  // ends the test and moves the cursor
    EXPECT_EQ(menu->getPageState(), stateNumber(uQelTestMaintenanceCenMenu::eState::Menu));
    EXPECT_FALSE(mServices.mProjector[1]);
    EXPECT_EQ(mServices.getHolder(Sw::RIGHT_PROJECTOR), -1);
    EXPECT_EQ(menu->getCursor(), 6);

    // Another station takes the right while this one waits: 30 frames, then
    // the cursor rests on ROULETTE POCKET TEST and nothing is shown.
    mServices.mGrantAfter = 1000;
    press(2, kSwEnter);
    mServices.mRights[Sw::RIGHT_PROJECTOR].mHolder = 5;
    frame(30);
    EXPECT_EQ(menu->getPageState(), stateNumber(uQelTestMaintenanceCenMenu::eState::Menu));
    EXPECT_EQ(menu->getCursor(), 3);
    EXPECT_FALSE(mServices.mProjector[2]);
    press(2, kSwDown);
    EXPECT_EQ(menu->getCursor(), 0);  // the screen tests are disabled
}

TEST_F(Maintenance, TheSpeakerTestWaitsForTheSpeakerRight) {
    auto* menu = openOnTop<uQelTestMaintenanceSatMenu>(2);
    mServices.mGrantAfter = 40;
    keys(2, {kSwDown, kSwDown, kSwDown, kSwDown, kSwEnter});
    EXPECT_EQ(menu->getPageState(), 1);
    EXPECT_EQ(menu->findText(4, 16), nullptr);  // no cursor mark while waiting
    frame(30);
    EXPECT_EQ(menu->getPageState(), 0);
    EXPECT_EQ(menu->getCursor(), 3);
    keys(2, {kSwUp, kSwDown});  // stays selectable: nobody holds it
    EXPECT_EQ(menu->getCursor(), 3);
}

// ---- Service pages ----

namespace {

// The seat over blocks of the test: its credit limit is half the common
// counter of the PC's settings (10000 here), and both reserved rights are
// empty as on a running seat.
class Service : public TestModeFixture {
protected:
    void SetUp() override {
        TestModeFixture::SetUp();
        qelLink::initSettingsBlock(mSettings);
        qelLink::wr32(mBlock, qelLink::blk::kRights, qelLink::kEmptyRight);
        qelLink::wr32(mBlock, qelLink::blk::kRights + 4, qelLink::kEmptyRight);
        mServices.mData[0] = std::make_unique<cQelDataSatellite>(2, mSettings, mCommon, mWord, mBlock);
        mServices.mCommonCounter = 10000;
    }
    u8 mSettings[qelLink::kSettingsBlockSize] = {};
    u8 mCommon[qelLink::kCommonBlockSize] = {};
    u8 mWord[qelLink::kStationWordSize] = {};
    u8 mBlock[qelLink::kStationBlockSize] = {};

    void type(uQelTestServiceDigits* p, std::initializer_list<s32> digits) {
        s32 i = 0;
        for (s32 d : digits) {
            while (p->getDigit(static_cast<u32>(i)) < d) press(2, kSwUp);
            while (p->getDigit(static_cast<u32>(i)) > d) press(2, kSwDown);
            press(2, kSwEnter);
            ++i;
        }
    }
    cQelDataSatellite& seat() { return *mServices.mData[0]; }
};

}  // namespace

TEST_F(Service, ServiceCreditAsksToConfirmOrRefusesAboveTheLimitAndLogsWhatItGrants) {
    enter(2);  // test mode: the seat operations act
    seat().addCredit(4000);
    auto* p = openOnTop<uQelTestMaintenanceServiceCredit>(2);
    keys(2, {kSwDown, kSwEnter});
    type(p, {0, 1, 0, 0, 1});  // 4000 + 1001 > 5000
    ASSERT_NE(p->getLimitNotice(), nullptr);
    EXPECT_EQ(p->getPageState(), 3);
    press(2, kSwEnter);  // the notice closes
    frame();
    EXPECT_EQ(p->getPageState(), 0);
    EXPECT_EQ(p->getEntry(), 0);

    press(2, kSwEnter);
    type(p, {0, 1, 0, 0, 0});
    ASSERT_NE(p->getConfirm(), nullptr);
    press(2, kSwEnter);  // NO
    frame();
    EXPECT_EQ(seat().getCredit(), 4000u);
    EXPECT_TRUE(mServices.mCreditLogs.empty());

    press(2, kSwEnter);
    type(p, {0, 1, 0, 0, 0});
    keys(2, {kSwDown, kSwEnter});  // YES
    frame();
    EXPECT_EQ(seat().getCredit(), 5000u);
    ASSERT_EQ(mServices.mCreditLogs.size(), 1u);
    EXPECT_EQ(mServices.mCreditLogs[0], (std::vector<s32>{2, 4, 4000, 5000}));
}

TEST_F(Service, CancelOnTheFirstDigitKeepsTheEntryAndAZeroEntryOpensNothing) {
    enter(2);
    auto* p = openOnTop<uQelTestMaintenanceServiceCredit>(2);
    keys(2, {kSwDown, kSwEnter});
    type(p, {0, 0, 0, 0, 0});
    EXPECT_EQ(p->getPageState(), 0);
    EXPECT_EQ(p->getConfirm(), nullptr);
    press(2, kSwEnter);
    keys(2, {kSwUp, kSwEnter, kSwUp, kSwUp, kSwCancel, kSwCancel});
    EXPECT_EQ(p->getPageState(), 0);
    EXPECT_EQ(p->getEntry(), 0);  // nothing committed yet
}

TEST_F(Service, DiceStopAtTenAndTheJpChanceAtOne) {
    enter(2);
    for (int i = 0; i < 9; ++i) seat().testAddDice();
    auto* dice = openOnTop<uQelTestMaintenanceServiceDice>(2);
    keys(2, {kSwDown, kSwEnter});
    EXPECT_EQ(seat().getDiceStock(), 10);
    frame(2);
    EXPECT_EQ(dice->getCursor(), 0);
    press(2, kSwDown);
    EXPECT_EQ(dice->getCursor(), 0);  // the row is disabled at the limit
    press(2, kSwCancel);
    frame();

    seat().testSetGauge(400);  // a gauge with its rank
    auto* jp = openOnTop<uQelTestMaintenanceServiceJp>(2);
    keys(2, {kSwDown, kSwEnter});
    frame();
    EXPECT_EQ(jp->getStock(), 1);
    EXPECT_EQ(jp->getCursor(), 0);
}

TEST_F(Service, TheJpCountTakesWholeHundredsFromThreeHundredFiftyToTheLimit) {
    enter(2);
    mServices.mGame.getGame()->mJackpotMax[2] = 500000;
    auto* p = openOnTop<uQelTestMaintenanceServiceJpCount>(2);
    keys(2, {kSwDown, kSwEnter});
    type(p, {0, 0, 0, 3});  // 300: refused, stays on the fourth digit
    EXPECT_EQ(p->getPageState(), 1);
    EXPECT_EQ(p->getDigitCursor(), 3);
    press(2, kSwUp);
    press(2, kSwEnter);  // 400
    EXPECT_EQ(p->getPageState(), 0);
    EXPECT_EQ(seat().getJpGaugeValue(), 398u);

    press(2, kSwCancel);
    frame();
    auto* clear = openOnTop<uQelTestMaintenanceServiceJpClear>(2);
    keys(2, {kSwDown, kSwEnter, kSwDown, kSwEnter});
    frame();
    EXPECT_EQ(clear->getDialog(), nullptr);
    EXPECT_EQ(seat().getJpGaugeValue(), 350u);
}
