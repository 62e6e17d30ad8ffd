// The data log and error log pages: what they list, in which order, and
// the reset of the center-pocket counts.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "TestModeSupport.h"
#include "game/common/cQelRecordInspection.h"
#include "game/common/cQelRecordLog.h"
#include "game/common/cQelSatelliteErrorData.h"
#include "game/satellite/testmode/uQelTestDataLog.h"
#include "game/satellite/testmode/uQelTestDebug.h"
#include "game/satellite/testmode/uQelTestErrorLog.h"
#include "game/satellite/testmode/uQelTestTopMenu.h"

using namespace testmode_test;
using Sw = cQelTestServices;

namespace {

class Logs : public TestModeFixture {
protected:
    // A last game of station 2 (seat 0).
    cQelRecordSatelliteLastGame* addGame(s32 kind, s32 status, s64 when) {
        const u8 message[20] = {};
        cQelRecordSatelliteLastGame* r = mServices.mGameLog.addLastGameLog(2, message, when);
        r->mKind = kind;
        r->mStatus = status;
        return r;
    }
    std::string at(s32 col, s32 row) {
        const char* t = page(2)->findText(col, row);
        return t ? t : "";
    }
};

}  // namespace

TEST_F(Logs, TheLastGameListShowsOnlyRecordedGamesAndOpensTheChosenOnesDetail) {
    addGame(1, 0, 1000)->mMinigameBet[0] = 30;
    addGame(2, 2, 2000)->mBossBattleWin = 7;  // boss game, INVALID:ERROR
    cQelRecordSatelliteLastGame* m = addGame(7, 0, 3000);
    m->mEmergencyState = 2;
    m->mEmergencyBet = 5;
    m->mEmergencyWin = 9;
    m->mMinigameBet[1] = 10;
    auto* list = openOnTop<uQelTestDataSatelliteLastGame>(2);
    frame();
    EXPECT_EQ(list->getRecordCount(), 3);
    EXPECT_EQ(list->getItems()[3].mVisible, 1);
    EXPECT_EQ(list->getItems()[4].mVisible, 0);
    // Newest first: the NORMAL-M game with its final attack.
    EXPECT_NE(at(9, 9).find("NORMAL-M  SUCCESS"), std::string::npos) << at(9, 9);
    EXPECT_NE(at(9, 9).find("  15       9"), std::string::npos) << at(9, 9);
    EXPECT_EQ(at(37, 9), "F");
    EXPECT_EQ(at(37, 11), "");
    keys(2, {kSwDown, kSwDown, kSwDown, kSwDown});  // rows 4 to 10 are skipped: round to RETURN
    EXPECT_EQ(list->getCursor(), 0);

    keys(2, {kSwDown, kSwDown, kSwEnter});  // the second newest: the boss game
    frame();
    auto* detail = page(2)->as<uQelTestDataSatelliteLastGameLog>();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->mListRow, 1);
    EXPECT_EQ(at(57, 13), "BOSS                 0");  // not SUCCESS: blank result, no win
    EXPECT_EQ(at(9, 37), "");
    press(2, kSwCancel);
    frame();
    EXPECT_EQ(page(2), list);
}

TEST_F(Logs, CreditLogListsNewestFirstWithTheChange) {
    for (u32 i = 0; i < 12; ++i) mServices.mGameLog.addCreditLog(2, 1, 100 + i, 0, 1000 + i);
    openOnTop<uQelTestDataSatelliteMedal>(2);
    frame();
    EXPECT_NE(at(9, 10).find("CLEAR                        111 ->      0(  -111)"), std::string::npos) << at(9, 10);
    EXPECT_NE(at(9, 28).find("102 ->"), std::string::npos) << at(9, 28);
}

TEST_F(Logs, TheCenterPocketResetTakesTheRightWaitsAndGivesItBack) {
    auto* p = openOnTop<uQelTestDataCenterNormalGame>(2);
    cQelRecordInspectionCenterPocket* pocket = mServices.mInspection.getCenterPocket();
    pocket->mDate = 500;
    mServices.mIn = 61;
    mServices.mTries = 1234;
    frame();
    const cQelStringInfo* line = p->findEntry("    1234       61");
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line->getText(), "    1234       61     4.9%");
    EXPECT_EQ(line->getColor(), uQelTestDrawString::kRed);

    keys(2, {kSwDown, kSwEnter});
    EXPECT_EQ(p->getResetState(), 1);
    frame(3);
    EXPECT_EQ(p->getResetState(), 2);
    frame(45);
    EXPECT_EQ(p->getResetState(), 3);
    EXPECT_EQ(mServices.mClearRequests, (std::vector<bool>{true}));
    press(2, kSwCancel);  // no input while waiting for the center
    EXPECT_EQ(page(2), p);
    pocket->mDate = 900;  // the center has reset the counts
    frame();
    EXPECT_EQ(p->getResetState(), 4);
    EXPECT_EQ(mServices.mClearRequests, (std::vector<bool>{true, false}));
    EXPECT_EQ(mServices.getHolder(Sw::RIGHT_CENTER_POCKET_CLEAR), -1);
    frame();
    EXPECT_EQ(p->getResetState(), 0);

    // Held by another station: the row cannot be chosen.
    mServices.mRights[Sw::RIGHT_CENTER_POCKET_CLEAR].mHolder = 5;
    frame(2);
    EXPECT_EQ(p->getCursor(), 0);
    press(2, kSwDown);
    EXPECT_EQ(p->getCursor(), 0);
}

TEST(LogAverage, AverageBallsOfADay) {
    u32 g[18] = {};
    EXPECT_FLOAT_EQ(uQelTestDataCenterNormalGame::averageBalls(g), 0.0f);
    g[0] = 4;
    EXPECT_FLOAT_EQ(uQelTestDataCenterNormalGame::averageBalls(g), 3.0f);
    g[17] = 4;
    EXPECT_FLOAT_EQ(uQelTestDataCenterNormalGame::averageBalls(g), 11.5f);
}

TEST_F(Logs, ErrorListsTenAPageNewestFirstAndThePageCounterWraps) {
    for (u16 i = 1; i <= 12; ++i) mServices.mErrorLog.addErrorLog(2, i, 1000 + i);
    auto* p = openOnTop<uQelTestErrorSat>(2);
    frame();
    EXPECT_EQ(at(12, 10), "01/04");
    EXPECT_EQ(at(9, 14).substr(0, 2), "00");
    EXPECT_NE(at(9, 32), "");
    const std::string newest = at(9, 14);
    keys(2, {kSwDown, kSwEnter});
    EXPECT_EQ(p->getLogPage(), 1);
    frame();
    EXPECT_EQ(at(9, 14).substr(0, 2), "10");
    EXPECT_EQ(at(9, 16).substr(0, 2), "11");
    EXPECT_EQ(at(9, 18), "");
    keys(2, {kSwEnter, kSwEnter, kSwEnter});
    EXPECT_EQ(p->getLogPage(), 0);
    frame();
    EXPECT_EQ(at(9, 14), newest);

    // Past the fortieth record the newest is still entry 00.
    for (u16 i = 13; i <= 45; ++i) mServices.mErrorLog.addErrorLog(2, i, 1000 + i);
    frame();
    EXPECT_NE(at(9, 14), newest);
    char expected[16];
    std::snprintf(expected, sizeof expected, "00  %04u  ", cQelSatelliteErrorData().getErrorNumber(45));
    EXPECT_EQ(at(9, 14).substr(0, 10), expected);
}

// ---- Debug pages ----

TEST_F(Logs, SoundSetAllWritesEveryVolumeAndTheOneShotRowsHide) {
    auto* sound = openOnTop<uQelTestDebugSoundSetAll>(2);
    keys(2, {kSwDown, kSwDown, kSwDown, kSwEnter});  // SET VOLUME 4
    for (u32 l = 0; l < 9; ++l) EXPECT_EQ(mServices.mSound.getCenterVolume()->mLevel[l], 4);
    keys(2, {Sw::SW_UP, Sw::SW_UP, kSwEnter});  // SET MUTE
    for (u32 s = 0; s < 6; ++s)
        for (u32 l = 0; l < 8; ++l) EXPECT_EQ(mServices.mSound.getStationVolume(s)->mLevel[l], 0);
    EXPECT_EQ(page(2), sound);

    // ENABLE asks the center for its emergency once: the seat's request
    // number moves by one, and the page offers the row no more.
    cQelDataSatellite& seat = *mServices.mData[0];
    EXPECT_EQ(seat.getEmergencyRequests(), 0);
    auto* emergency = openOnTop<uQelTestDebugEmergencyEnable>(2);
    keys(2, {kSwDown, kSwEnter});
    EXPECT_TRUE(emergency->isEnabled());
    EXPECT_EQ(emergency->getCursor(), 0);
    EXPECT_EQ(seat.getEmergencyRequests(), 1);
    press(2, kSwDown);
    EXPECT_EQ(emergency->getCursor(), 0);  // the row is gone
    keys(2, {kSwDown, kSwEnter});
    EXPECT_EQ(seat.getEmergencyRequests(), 1);
    EXPECT_EQ(mServices.mData[1]->getEmergencyRequests(), 0);

    seat.setBoardPosition(40);
    openOnTop<uQelTestDebugTobinGoalMove>(2);
    keys(2, {kSwDown, kSwEnter});
    EXPECT_EQ(seat.getBoardPosition(), 99);
    frame();
    EXPECT_EQ(page(2)->findText(7, 10), nullptr);  // at the goal only RETURN shows
}

// The trade-show menu opens from the top menu by the seat's payout button;
// its BOSS BATTLE row leads to the goal move, which puts the seat's piece on
// the goal, and CANCEL comes back to the top menu. Outside the test mode
// the button opens nothing.
TEST_F(Logs, ThePayoutButtonOnTheTopMenuOpensTheTradeShowMenu) {
    mServices.pressPayout(2);
    frame(2);
    EXPECT_FALSE(controller(2)->isInTest());
    enter(2);
    ASSERT_NE(page(2)->as<uQelTestTopMenu>(), nullptr);
    mServices.pressPayout(2);
    frame(2);
    ASSERT_NE(page(2)->as<uQelTestExpoMenu>(), nullptr);
    // The other station of the PC stays out of its test mode.
    EXPECT_FALSE(controller(3)->isInTest());

    cQelDataSatellite& seat = *mServices.mData[0];
    seat.setBoardPosition(40);
    keys(2, {kSwDown, kSwEnter});
    frame();
    ASSERT_NE(page(2)->as<uQelTestDebugTobinGoalMove>(), nullptr);
    keys(2, {kSwDown, kSwEnter});
    EXPECT_EQ(seat.getBoardPosition(), 99);
    keys(2, {kSwEnter});  // RETURN: back to the trade-show menu
    frame();
    ASSERT_NE(page(2)->as<uQelTestExpoMenu>(), nullptr);
    press(2, kSwCancel);
    frame();
    EXPECT_NE(page(2)->as<uQelTestTopMenu>(), nullptr);
}
