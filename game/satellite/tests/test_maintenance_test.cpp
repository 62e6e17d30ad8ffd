// The maintenance menus: the center right, the reset command on the center
// test channel, and the projector and speaker rights.

#include <gtest/gtest.h>

#include "TestModeSupport.h"
#include "game/common/QelLinkCodec.h"
#include "game/satellite/uQelTestMaintenance.h"
#include "game/satellite/uQelTestMenuSub.h"

using namespace testmode_test;
using Sw = cQelTestServices;

namespace {

constexpr u32 D = Sw::SW_DOWN;
constexpr u32 U = Sw::SW_UP;
constexpr u32 E = Sw::SW_ENTER;
constexpr u32 C = Sw::SW_CANCEL;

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
    keys(2, {D, D, D, E});
    ASSERT_NE(menu->getDialog(), nullptr);
    press(2, E);  // CANCEL: no right asked for
    frame();
    EXPECT_EQ(menu->getPageState(), uQelTestMaintenanceMenu::STATE_MENU);
    EXPECT_EQ(mServices.mRequests, 0u);

    press(2, E);
    keys(2, {D, E});  // OK
    frame(4);
    EXPECT_EQ(mServices.getHolder(Sw::RIGHT_CENTER), 2);
    EXPECT_EQ(menu->getPageState(), uQelTestMaintenanceMenu::STATE_ANSWER);
    EXPECT_EQ(mBlock[47], 1);  // the reset command
    mCommon[32] = 1;  // running
    frame(5);
    EXPECT_EQ(menu->getPageState(), uQelTestMaintenanceMenu::STATE_ANSWER);
    press(2, C);  // no input meanwhile
    EXPECT_EQ(page(2), menu);
    mCommon[32] = 101;
    frame(3);
    EXPECT_NE(page(2)->as<uQelTestMaintenanceCenMenu>(), nullptr);
}

TEST_F(Channel, WithACenterErrorTheCenterTestMenuOpensWithoutTheResetCommand) {
    mServices.mCenterError[0] = 30;
    mServices.mRights[Sw::RIGHT_CENTER].mHolder = 2;
    auto* menu = openOnTop<uQelTestMaintenanceMenu>(2);
    keys(2, {D, D, D, E, D, E});
    frame(5);
    EXPECT_EQ(mBlock[47], 0);
    EXPECT_NE(page(2), menu);
    EXPECT_NE(page(2)->as<uQelTestMaintenanceCenMenu>(), nullptr);
}

TEST_F(Maintenance, AnotherStationsCenterRightDisablesTheCenterTestMenu) {
    mServices.mRights[Sw::RIGHT_CENTER].mHolder = 3;
    auto* menu = openOnTop<uQelTestMaintenanceMenu>(2);
    frame();
    keys(2, {D, D, D});
    EXPECT_EQ(menu->getCursor(), 4);  // item 3 skipped
    EXPECT_EQ(menu->getItems()[3].mDisabled, 1);
    mServices.mRights[Sw::RIGHT_CENTER].mHolder = -1;
    frame();
    EXPECT_EQ(menu->getItems()[3].mDisabled, 0);
}

TEST_F(Maintenance, AScreenTestRunsWhileTheProjectorRightIsHeldAndAnyButtonEndsIt) {
    auto* menu = openOnTop<uQelTestMaintenanceCenMenu>(2);
    keys(2, {D, D, D, D, D, E});  // SCREEN WHITE TEST
    frame(3);
    EXPECT_EQ(menu->getPageState(), uQelTestMaintenanceCenMenu::STATE_SHOWING);
    EXPECT_TRUE(mServices.mProjector[1]);
    EXPECT_FALSE(mServices.mProjector[0]);
    press(2, D);  // ends the test and moves the cursor
    EXPECT_EQ(menu->getPageState(), uQelTestMaintenanceCenMenu::STATE_MENU);
    EXPECT_FALSE(mServices.mProjector[1]);
    EXPECT_EQ(mServices.getHolder(Sw::RIGHT_PROJECTOR), -1);
    EXPECT_EQ(menu->getCursor(), 6);

    // Another station takes the right while this one waits: 30 frames, then
    // the cursor rests on ROULETTE POCKET TEST and nothing is shown.
    mServices.mGrantAfter = 1000;
    press(2, E);
    mServices.mRights[Sw::RIGHT_PROJECTOR].mHolder = 5;
    frame(30);
    EXPECT_EQ(menu->getPageState(), uQelTestMaintenanceCenMenu::STATE_MENU);
    EXPECT_EQ(menu->getCursor(), 3);
    EXPECT_FALSE(mServices.mProjector[2]);
    press(2, D);
    EXPECT_EQ(menu->getCursor(), 0);  // the screen tests are disabled
}

TEST_F(Maintenance, TheSpeakerTestWaitsForTheSpeakerRight) {
    auto* menu = openOnTop<uQelTestMaintenanceSatMenu>(2);
    mServices.mGrantAfter = 40;
    keys(2, {D, D, D, D, E});
    EXPECT_EQ(menu->getPageState(), 1);
    EXPECT_EQ(menu->findText(4, 16), nullptr);  // no cursor mark while waiting
    frame(30);
    EXPECT_EQ(menu->getPageState(), 0);
    EXPECT_EQ(menu->getCursor(), 3);
    keys(2, {U, D});  // stays selectable: nobody holds it
    EXPECT_EQ(menu->getCursor(), 3);
}
