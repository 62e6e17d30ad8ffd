// The settings pages of the test mode: what each writes into the shared
// settings records, the limits of every value, and that a cancelled edit
// keeps the old value.

#include <gtest/gtest.h>

#include "TestModeSupport.h"
#include <ctime>

#include "game/satellite/testmode/uQelTestMenuSub.h"
#include "game/satellite/testmode/uQelTestSettingClock.h"
#include "game/satellite/testmode/uQelTestSettingGame.h"
#include "game/satellite/testmode/uQelTestSettingLent.h"
#include "game/satellite/testmode/uQelTestSettingMenu.h"
#include "game/satellite/testmode/uQelTestSettingPayout.h"
#include "game/satellite/testmode/uQelTestSettingSound.h"
#include "game/satellite/testmode/uQelTestSettingSystem.h"
#include "game/satellite/testmode/uQelTestTopMenu.h"

using namespace testmode_test;
using Sw = cQelTestServices;

namespace {

class Settings : public TestModeFixture {
protected:
    // Returns the shared record itself, not a copy: values set through it are what the pages read,
    // and what the pages commit is seen here. Stations count from 0.
    cQelRecordPayout* payoutRecord(u32 station) { return mServices.mPayout.getPayout(station); }
};

}  // namespace

// ---- Setting menu ----

TEST_F(Settings, TheTopMenuOpensTheSettingMenuOnceTheRightIsHeldAndTheMenuGivesItBack) {
    enter(2);
    for (int i = 0; i < 5; ++i) press(2, kSwDown);
    press(2, kSwEnter);
    // The menu does not open in the frame of the key press, because the configuration right has to
    // be granted first.
    frame(3);
    auto* menu = page(2)->as<uQelTestSettingMenu>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(mServices.getHolder(Sw::RIGHT_CONFIG), 2);
    EXPECT_EQ(menu->getCursor(), 0);
    press(2, kSwUp);  // wraps to the last row
    EXPECT_EQ(menu->getCursor(), uQelTestSettingMenu::ROW_RESET);
    press(2, kSwCancel);
    frame();
    EXPECT_NE(page(2)->as<uQelTestTopMenu>(), nullptr);
    EXPECT_EQ(mServices.getHolder(Sw::RIGHT_CONFIG), -1);
    // The right must be given back exactly once; a second release could take it from a station
    // that got it in the meantime.
    EXPECT_EQ(mServices.mReleases[Sw::RIGHT_CONFIG], 1u);
}

TEST_F(Settings, TheClockRowIsSkippedWhileAnotherStationHoldsTheClockRight) {
    auto* menu = openOnTop<uQelTestSettingMenu>(2);
    // The cursor is put on the clock row before another station takes the right, to show that a
    // row which becomes unavailable also pushes the cursor off it.
    menu->setCursor(uQelTestSettingMenu::ROW_CLOCK);
    mServices.mRights[Sw::RIGHT_CLOCK].mHolder = 4;
    frame();
    EXPECT_EQ(menu->getCursor(), uQelTestSettingMenu::ROW_GAME);
    // Moving down from the game row passes over the clock row and lands on the reset row.
    press(2, kSwDown);
    EXPECT_EQ(menu->getCursor(), uQelTestSettingMenu::ROW_RESET);

    // A request that is never granted: 30 frames, then the list again.
    mServices.mRights[Sw::RIGHT_CLOCK].mHolder = -1;
    // A grant that needs 1000 frames cannot arrive within the 30 the menu waits, so the request
    // runs into its limit.
    mServices.mGrantAfter = 1000;
    frame();
    press(2, kSwUp);
    ASSERT_EQ(menu->getCursor(), uQelTestSettingMenu::ROW_CLOCK);
    press(2, kSwEnter);
    EXPECT_EQ(menu->getPageState(), stateNumber(uQelTestSettingMenu::eState::ClockWait));
    frame(30);
    EXPECT_EQ(menu->getPageState(), stateNumber(uQelTestSettingMenu::eState::List));
    // Giving up keeps the cursor on the clock row, so the operator can simply press ENTER again.
    EXPECT_EQ(menu->getCursor(), uQelTestSettingMenu::ROW_CLOCK);
    EXPECT_EQ(page(2), menu);
}

TEST_F(Settings, AllSettingResetWritesEveryFactoryValueOnlyWhenConfirmed) {
    auto* menu = openOnTop<uQelTestSettingMenu>(2);
    cQelRecordConfigGame* game = mServices.mGame.getGame();
    cQelRecordConfigSystem* system = mServices.mSystem.getSystem();
    // These three differ from the factory values, so an early write would be noticed after the
    // cancelled dialog.
    payoutRecord(5)->mRate = 77;
    game->mMaxBet = 300;
    system->mMaxCredit = 2000;

    menu->setCursor(uQelTestSettingMenu::ROW_RESET);
    press(2, kSwEnter);
    ASSERT_NE(menu->getDialog(), nullptr);
    // The dialog opens on CANCEL. Moving down and up again ends there, so ENTER must refuse the
    // reset.
    keys(2, {kSwDown, kSwUp, kSwEnter});  // CANCEL: nothing written
    frame();
    EXPECT_EQ(menu->getDialog(), nullptr);
    EXPECT_EQ(payoutRecord(5)->mRate, 77);
    EXPECT_EQ(game->mMaxBet, 300);

    // The menu cursor is still on the reset row, so ENTER opens the dialog a second time.
    press(2, kSwEnter);
    keys(2, {kSwDown, kSwEnter});  // OK
    frame();
    EXPECT_EQ(menu->getPageState(), stateNumber(uQelTestSettingMenu::eState::List));
    for (u32 s = 0; s < 6; ++s) {
        EXPECT_EQ(payoutRecord(s)->mRate, 90);
        EXPECT_EQ(payoutRecord(s)->mPeriod, 5000);
        EXPECT_EQ(payoutRecord(s)->mTendency, 1);
        // The counter goes up with a rate write. A value of 1 shows that the confirmed reset wrote
        // the rate once and the cancelled one did not.
        EXPECT_EQ(payoutRecord(s)->mRateChanges, 1);
        for (u32 l = 0; l < 8; ++l) EXPECT_EQ(mServices.mSound.getStationVolume(s)->mLevel[l], 6);
        EXPECT_EQ(game->mMinBet[s], 10);
        EXPECT_EQ(game->mJackpotMax[s], 500000u);
        EXPECT_EQ(game->mBeginner[s], 1);
        EXPECT_EQ(game->mWinMinBet[s], 20);
        EXPECT_EQ(game->mSmallBet[s], 0);
        EXPECT_EQ(game->mPlayMode[s], 0);
    }
    // The nine center levels do not share one default: the first six are 5 and the last three 6.
    const u8 center[9] = {5, 5, 5, 5, 5, 5, 6, 6, 6};
    for (u32 l = 0; l < 9; ++l) EXPECT_EQ(mServices.mSound.getCenterVolume()->mLevel[l], center[l]) << l;
    EXPECT_EQ(game->mMaxBet, 1000);
    for (u32 d = 0; d < 7; ++d) EXPECT_EQ(game->mBetTimeDay[d], 20);
    EXPECT_EQ(system->mMaxCredit, 10000u);
    EXPECT_EQ(system->mMaxPayout, 1000u);
    EXPECT_EQ(system->mPayoutInterrupt, 1);
    EXPECT_EQ(system->mClosingLead, 30);
    EXPECT_EQ(system->mUpdate, 1);
    cQelRecordConfigExchange* exchange = mServices.mExchange.getExchange();
    EXPECT_EQ(exchange->mCredits, 20);
    EXPECT_EQ(exchange->mBonusCount, 5);
    EXPECT_EQ(exchange->mBonusCredits, 100);
    EXPECT_EQ(exchange->mBonusEnabled, 0);
}

// ---- Payout ----

TEST_F(Settings, ThePayoutMenuOpensTheChosenStationsPage) {
    openOnTop<uQelTestSettingPayoutMenu>(2);
    keys(2, {kSwDown, kSwDown, kSwDown, kSwDown, kSwEnter});  // SATELLITE 3
    frame();
    auto* p = page(2)->as<uQelTestSettingPayout>();
    ASSERT_NE(p, nullptr);
    // The page argument is the station number from 0, so the row for SATELLITE 3 passes 2.
    EXPECT_EQ(p->getArgument(), 2);
    EXPECT_EQ(p->findEntry("[SATELLITE 3 PAYOUT SETTING]") != nullptr, true);
}

TEST_F(Settings, PayoutValuesStopAtTheirLimitsAndAreWrittenOnlyAfterConfirmation) {
    // Rate and period start one step below the point where they stop and the tendency at its
    // maximum, so the key presses below run into each limit.
    payoutRecord(3)->mRate = 99;
    payoutRecord(3)->mPeriod = 9500;
    payoutRecord(3)->mTendency = 2;
    auto* p = openOnTop<uQelTestSettingPayout>(2, 3);
    EXPECT_EQ(p->getNow(0), 99);

    // Rate: 99 -> 100, and no further.
    keys(2, {kSwDown, kSwEnter, kSwUp, kSwUp, kSwUp});
    // The edited value lives in the page. The record keeps 99 until the dialog is confirmed.
    EXPECT_EQ(p->getSet(0), 100);
    press(2, kSwEnter);
    ASSERT_TRUE(p->isConfirming());
    keys(2, {kSwUp, kSwDown, kSwDown});  // input goes to the dialog; its cursor on OK
    press(2, kSwEnter);
    frame();
    EXPECT_FALSE(p->isConfirming());
    EXPECT_EQ(payoutRecord(3)->mRate, 100);
    EXPECT_EQ(payoutRecord(3)->mRateChanges, 1);
    EXPECT_EQ(payoutRecord(2)->mRate, 0);  // only the target station

    // Period keeps its remainder: 9500 -> 10500, then stays.
    keys(2, {kSwDown, kSwEnter, kSwUp, kSwUp});
    EXPECT_EQ(p->getSet(1), 10500);
    press(2, kSwEnter);
    // ENTER without moving takes the row the dialog opens on. The edited value falls back to the
    // record's 9500, so the screen does not show a period that was never stored.
    keys(2, {kSwEnter});  // the dialog's CANCEL row
    frame();
    EXPECT_EQ(payoutRecord(3)->mPeriod, 9500);
    EXPECT_EQ(p->getSet(1), 9500);
    EXPECT_EQ(p->getPageState(), 0);

    // Tendency stays within 0 to 2; CANCEL while editing keeps the old one.
    keys(2, {kSwDown, kSwEnter, kSwUp});
    EXPECT_EQ(p->getSet(2), 2);
    // Three moves from 2 pass 1 and 0, and the last is ignored instead of wrapping round to 2.
    keys(2, {kSwDown, kSwDown, kSwDown});
    EXPECT_EQ(p->getSet(2), 0);
    press(2, kSwCancel);
    EXPECT_EQ(p->getSet(2), 2);
    EXPECT_EQ(p->getPageState(), 0);
    EXPECT_EQ(payoutRecord(3)->mTendency, 2);
}

TEST_F(Settings, CommittingTheSameRateCountsAWriteAndTheAllPageWritesAllSixStations) {
    payoutRecord(1)->mRate = 75;
    auto* p = openOnTop<uQelTestSettingPayout>(2, 1);
    keys(2, {kSwDown, kSwEnter, kSwDown, kSwDown});
    // 75 is the lowest rate, so both moves down leave it unchanged.
    EXPECT_EQ(p->getSet(0), 75);
    keys(2, {kSwEnter, kSwDown});
    press(2, kSwEnter);
    frame();
    EXPECT_EQ(payoutRecord(1)->mRate, 75);
    // The counter counts commits of the rate, not differences: 75 written over 75 still raises it
    // to 1.
    EXPECT_EQ(payoutRecord(1)->mRateChanges, 1);
    press(2, kSwCancel);
    frame();

    // 3000 differs from the 5000 the page starts with. The result of 6000 therefore proves that
    // the step is taken from the page's own value, as 3000 would have led to 4000.
    for (u32 s = 0; s < 6; ++s) payoutRecord(s)->mPeriod = 3000;
    payoutRecord(4)->mRate = 80;
    auto* all = openOnTop<uQelTestSettingPayoutAll>(2);
    EXPECT_EQ(all->getNow(1), 5000);  // the factory values, not the records
    keys(2, {kSwDown, kSwDown, kSwEnter, kSwUp});
    keys(2, {kSwEnter, kSwDown});
    press(2, kSwEnter);
    frame();
    for (u32 s = 0; s < 6; ++s) {
        EXPECT_EQ(payoutRecord(s)->mPeriod, 6000) << s;
        // Writing the period leaves the rate counter alone. Station 1 still has the 1 from the
        // first half of this test and the others stay at 0.
        EXPECT_EQ(payoutRecord(s)->mRateChanges, s == 1 ? 1 : 0) << s;
    }
    // The commit writes only the edited row. If the page wrote all its values, this station's own
    // rate of 80 would be lost.
    EXPECT_EQ(payoutRecord(4)->mRate, 80);
}

// ---- Sound ----

TEST_F(Settings, CenterVolumesStopAtZeroAndTenAndCancelKeepsTheRecord) {
    cQelRecordCenterVolume* v = mServices.mSound.getCenterVolume();
    v->mLevel[cQelSharedMemoryConfigSound::CT_JP_SE] = 9;
    v->mLevel[cQelSharedMemoryConfigSound::CT_SE] = 1;
    auto* p = openOnTop<uQelTestSettingSoundCen>(2);
    // Four moves down reach row 4, which is item 3 because row 0 is not a volume. The level goes
    // from 9 to 10 and ignores the other two presses.
    keys(2, {kSwDown, kSwDown, kSwDown, kSwDown, kSwEnter, kSwUp, kSwUp, kSwUp});  // "JP CHANCE    SE"
    EXPECT_EQ(p->getSet(3), 10);
    press(2, kSwEnter);
    // Volumes have no confirmation dialog: ENTER writes the level and sets the update flag
    // straight away.
    EXPECT_EQ(v->mLevel[cQelSharedMemoryConfigSound::CT_JP_SE], 10);
    EXPECT_EQ(v->mUpdate, 1);

    // Cleared by hand so that the check at the end can tell whether the cancelled edit set it
    // again.
    v->mUpdate = 0;
    p->setCursor(1);
    keys(2, {kSwEnter, kSwDown, kSwDown, kSwDown});
    EXPECT_EQ(p->getSet(0), 0);
    press(2, kSwCancel);
    EXPECT_EQ(p->getSet(0), 1);
    EXPECT_EQ(v->mLevel[cQelSharedMemoryConfigSound::CT_SE], 1);
    EXPECT_EQ(v->mUpdate, 0);
}

TEST_F(Settings, AStationItemSetsAllItsLevelsAndPlaysItsSoundOnTheOperatorsStation) {
    // Station 2 operates the page, and the argument 4 names the station whose levels it edits.
    auto* p = openOnTop<uQelTestSettingSoundSat>(2, 4);
    keys(2, {kSwDown, kSwEnter, kSwDown, kSwDown, kSwDown});
    EXPECT_EQ(p->getSet(cQelSharedMemoryConfigSound::JP_VOICE), 0);  // levels were 0: stays at 0
    keys(2, {kSwUp, kSwUp, kSwUp, kSwEnter});
    cQelRecordSatelliteVolume* target = mServices.mSound.getStationVolume(4);
    // The first row stands for levels 0 to 3 together, so one commit writes all four and leaves
    // the rest at 0.
    for (u32 l : {0u, 1u, 2u, 3u}) EXPECT_EQ(target->mLevel[l], 3) << l;
    for (u32 l : {4u, 5u, 6u, 7u}) EXPECT_EQ(target->mLevel[l], 0) << l;
    EXPECT_EQ(mServices.mSound.getStationVolume(2)->mLevel[0], 0);
    // The sound is played once, at the commit, and not at each step. The entry reads station,
    // effect and level: effect 91 at level 3 on station 2, where the operator can hear it.
    ASSERT_EQ(mServices.mSe.size(), 1u);
    EXPECT_EQ(mServices.mSe[0], "2:91@3");

    // ERROR SE from 0 to 10 and no further, effect 16.
    p->setCursor(4);
    press(2, kSwEnter);
    // Two presses more than the ten steps from 0 to 10, to show that the level stops there.
    for (int i = 0; i < 12; ++i) press(2, kSwUp);
    press(2, kSwEnter);
    EXPECT_EQ(target->mLevel[cQelSharedMemoryConfigSound::ERROR_SE], 10);
    EXPECT_EQ(mServices.mSe.back(), "2:16@10");
}

TEST_F(Settings, TheAllStationsSoundPageStartsAtSixAndWritesEveryStation) {
    // The stations hold 2, yet the page starts at 6, because six records cannot be shown as one
    // value. One step down then writes 5 to all of them.
    for (u32 s = 0; s < 6; ++s)
        mServices.mSound.getStationVolume(s)->mLevel[cQelSharedMemoryConfigSound::SYSTEM_SE] = 2;
    auto* p = openOnTop<uQelTestSettingSoundSatAll>(2);
    EXPECT_EQ(p->getNow(cQelSharedMemoryConfigSound::SYSTEM_SE), 6);
    keys(2, {kSwDown, kSwDown, kSwDown, kSwEnter, kSwDown, kSwEnter});
    for (u32 s = 0; s < 6; ++s)
        EXPECT_EQ(mServices.mSound.getStationVolume(s)->mLevel[cQelSharedMemoryConfigSound::SYSTEM_SE], 5) << s;
    EXPECT_EQ(mServices.mSe.back(), "2:5@5");
}

// ---- Clock ----

namespace {
// Converts a local date and time to seconds, in the machine's own time zone, so the expected
// values do not depend on where the test runs.
s64 localTime(int year, int month, int day, int hour, int minute) {
    tm t{};
    // The tm structure counts years from 1900 and months from 0, while the callers pass them as
    // written on a calendar.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // A negative value lets mktime find out whether summer time applies. With 0, dates in summer
    // could come out an hour off.
    t.tm_isdst = -1;
    return static_cast<s64>(mktime(&t));
}
}  // namespace

TEST_F(Settings, ClockFieldsStayInTheirRangesAndTheDayFollowsTheMonth) {
    // The 31st of January in a leap year is chosen so that both the month and the year change the
    // highest possible day.
    mServices.mClock = localTime(2016, 1, 31, 10, 20);
    auto* p = openOnTop<uQelTestSettingClock>(2);
    using F = uQelTestSettingClock;
    EXPECT_EQ(p->getNow(F::FIELD_YEAR), 2016);
    EXPECT_EQ(p->getNow(F::FIELD_DAY), 31);
    EXPECT_EQ(p->getRequestedTime(), localTime(2016, 1, 31, 10, 20));

    keys(2, {kSwDown, kSwDown, kSwEnter, kSwUp});  // MONTH to February: day 29 in 2016
    EXPECT_EQ(p->getSet(F::FIELD_MONTH), 2);
    EXPECT_EQ(p->getSet(F::FIELD_DAY), 29);
    press(2, kSwEnter);
    keys(2, {kSwUp, kSwEnter, kSwDown});  // YEAR 2015: 28
    EXPECT_EQ(p->getSet(F::FIELD_YEAR), 2015);
    EXPECT_EQ(p->getSet(F::FIELD_DAY), 28);
    // 2015 is the lowest year, so three more moves down change nothing.
    for (int i = 0; i < 3; ++i) press(2, kSwDown);
    EXPECT_EQ(p->getSet(F::FIELD_YEAR), 2015);
    press(2, kSwCancel);  // the year keeps 2016; the shown day stays lowered
    EXPECT_EQ(p->getSet(F::FIELD_YEAR), 2016);
    // Lowering the shown day is not a commit. The stored day is still 31 and would be shown in
    // full again in a month that has it.
    EXPECT_EQ(p->getNow(F::FIELD_DAY), 31);
    frame();
    // The committed day 31 with the committed February is taken as the 29th.
    EXPECT_EQ(p->getRequestedTime(), localTime(2016, 2, 29, 10, 20));

    p->setCursor(5);  // MINUTE
    press(2, kSwEnter);
    // 45 steps from 20 would reach 65. The field stops at 59 and does not carry over into the
    // hour.
    for (int i = 0; i < 45; ++i) press(2, kSwUp);
    EXPECT_EQ(p->getSet(F::FIELD_MINUTE), 59);
    press(2, kSwEnter);
    p->setCursor(4);  // HOUR
    press(2, kSwEnter);
    // 15 steps down from 10 stop at 0 and leave the day alone.
    for (int i = 0; i < 15; ++i) press(2, kSwDown);
    EXPECT_EQ(p->getSet(F::FIELD_HOUR), 0);
    press(2, kSwEnter);
    frame();
    EXPECT_EQ(p->getRequestedTime(), localTime(2016, 2, 29, 0, 59));
}

TEST_F(Settings, MachineRestartSendsTheTimeOnlyWhenAcceptedAndClosingGivesTheRightBack) {
    // The page opens here without the menu, so the test has to set the holder that the menu would
    // have obtained.
    mServices.mRights[Sw::RIGHT_CLOCK].mHolder = 2;
    mServices.mClock = localTime(2020, 5, 6, 7, 8);
    auto* p = openOnTop<uQelTestSettingClock>(2);
    p->setCursor(6);
    press(2, kSwEnter);
    ASSERT_NE(p->getDialog(), nullptr);
    press(2, kSwEnter);  // CANCEL row
    frame();
    EXPECT_EQ(p->getPageState(), stateNumber(uQelTestSettingClock::eState::List));
    EXPECT_TRUE(mServices.mClockTimes.empty());
    // Refusing the restart returns to the list, and the page keeps the right because the clock can
    // still be edited.
    EXPECT_EQ(mServices.getHolder(Sw::RIGHT_CLOCK), 2);

    press(2, kSwEnter);
    keys(2, {kSwDown, kSwEnter});
    frame();
    EXPECT_EQ(p->getPageState(), stateNumber(uQelTestSettingClock::eState::Restart));
    ASSERT_EQ(mServices.mClockTimes.size(), 1u);
    // The time sent is the one on the page, here unchanged since it was opened.
    EXPECT_EQ(mServices.mClockTimes[0], localTime(2020, 5, 6, 7, 8));
    ASSERT_NE(p->getNotice(), nullptr);
    press(2, kSwCancel);  // no more input
    EXPECT_EQ(page(2), p);

    // Station 2 still holds the right at this point, so a release by station 3's page would take
    // it from the wrong holder.
    auto* q = openOnTop<uQelTestSettingClock>(3);
    press(3, kSwCancel);
    frame();
    EXPECT_NE(page(3), q);
    EXPECT_EQ(mServices.mReleases[Sw::RIGHT_CLOCK], 0u);  // station 3 did not hold it
    // The same steps again, now with station 3 as the holder: closing the page has to free the
    // right.
    mServices.mRights[Sw::RIGHT_CLOCK].mHolder = 3;
    openOnTop<uQelTestSettingClock>(3);
    press(3, kSwCancel);
    EXPECT_EQ(mServices.getHolder(Sw::RIGHT_CLOCK), -1);
}

// ---- System ----

TEST_F(Settings, SystemValuesStepThroughTheirTablesAndAreWrittenOnCommit) {
    cQelRecordConfigSystem* r = mServices.mSystem.getSystem();
    r->mMaxCredit = 3000;  // not in the table: shown as its first entry
    r->mMaxPayout = 1000;
    r->mClosingMinute = 3;
    r->mClosingLead = 60;
    r->mPayoutInterrupt = 1;
    auto* p = openOnTop<uQelTestSettingSystem>(2);
    using S = uQelTestSettingSystem;
    // The page works with table positions, not amounts, so getNow and getSet return an index here.
    EXPECT_EQ(p->getNow(S::ROW_MAX_CREDIT), 0);
    EXPECT_STREQ(p->findText(33, 10), " 1000                ( 10000 )");
    // Showing the first entry in place of an unknown amount must not write it: the record keeps
    // 3000 until the operator commits.
    EXPECT_EQ(r->mMaxCredit, 3000u);

    keys(2, {kSwDown, kSwEnter});
    // More presses than the table has steps, to reach its last entry at index 7.
    for (int i = 0; i < 10; ++i) press(2, kSwUp);
    EXPECT_EQ(p->getSet(S::ROW_MAX_CREDIT), 7);  // 99999, no further
    press(2, kSwEnter);
    EXPECT_EQ(r->mMaxCredit, 99999u);
    EXPECT_EQ(r->mUpdate, 1);

    r->mUpdate = 0;
    keys(2, {kSwDown, kSwEnter, kSwDown, kSwDown, kSwCancel});  // payout 1000 -> 400, cancelled
    EXPECT_EQ(r->mMaxPayout, 1000u);
    // Cancelling brings back index 2, the position of 1000, which was two steps above the 400
    // reached while editing.
    EXPECT_EQ(p->getSet(S::ROW_MAX_PAYOUT), 2);
    EXPECT_EQ(r->mUpdate, 0);

    p->setCursor(S::ROW_INTERRUPT);
    keys(2, {kSwEnter, kSwUp, kSwDown, kSwUp, kSwEnter});  // toggles three times: off
    EXPECT_EQ(r->mPayoutInterrupt, 0);

    p->setCursor(S::ROW_MINUTE);
    keys(2, {kSwEnter, kSwDown});
    EXPECT_EQ(p->getSet(S::ROW_MINUTE), 0);  // 3 steps down to 0, not below
    // 13 steps of five minutes from 0 would give 65. The value stops at 55, the last step within
    // the hour.
    for (int i = 0; i < 13; ++i) press(2, kSwUp);
    EXPECT_EQ(p->getSet(S::ROW_MINUTE), 55);
    press(2, kSwEnter);
    EXPECT_EQ(r->mClosingMinute, 55);

    p->setCursor(S::ROW_LEAD);
    keys(2, {kSwEnter, kSwUp, kSwDown, kSwDown, kSwEnter});
    EXPECT_EQ(r->mClosingLead, 30);
}

// ---- Game ----

TEST_F(Settings, MaxBetKeepsItsRemainderAndTheJackpotMaximumGoesToAllStations) {
    cQelRecordConfigGame* r = mServices.mGame.getGame();
    r->mMaxBet = 150;
    r->mJackpotMax[0] = 90000;
    // An odd value on one station shows that the commit overwrites every station's maximum,
    // whatever it was before.
    r->mJackpotMax[3] = 7;
    auto* p = openOnTop<uQelTestSettingGame>(2);
    keys(2, {kSwDown, kSwEnter, kSwUp});
    // A step is 100 and keeps the odd 50: 150 becomes 250, and two steps down lead through 150 to
    // 50.
    EXPECT_EQ(p->getMaxBetSet(), 250);
    keys(2, {kSwDown, kSwDown});
    EXPECT_EQ(p->getMaxBetSet(), 50);
    press(2, kSwDown);
    // Another step would fall below zero, so it is refused and not cut to 0.
    EXPECT_EQ(p->getMaxBetSet(), 50);
    press(2, kSwCancel);
    EXPECT_EQ(r->mMaxBet, 150);
    keys(2, {kSwEnter});
    // Nine of the twelve presses count: eight lead from 150 to 950 and the ninth to 1050, after
    // which the value no longer rises.
    for (int i = 0; i < 12; ++i) press(2, kSwUp);
    EXPECT_EQ(p->getMaxBetSet(), 1050);  // 150 keeps its remainder past 1000 once
    press(2, kSwEnter);
    EXPECT_EQ(r->mMaxBet, 1050);

    keys(2, {kSwDown, kSwEnter, kSwUp, kSwUp, kSwUp, kSwEnter});
    for (u32 s = 0; s < 6; ++s) EXPECT_EQ(r->mJackpotMax[s], 500000u) << s;
    keys(2, {kSwEnter, kSwUp});
    // This is the position in the jackpot table, not the amount.
    EXPECT_EQ(p->getJackpotSet(), 11);
}

TEST_F(Settings, EasyPlayForAllSwitchesEveryStationAndTheAllRowStartsOnAgain) {
    cQelRecordConfigGame* r = mServices.mGame.getGame();
    for (u8& b : r->mBeginner) b = 1;
    auto* p = openOnTop<uQelTestSettingBeginnerMode>(2);
    // The row for all stations starts at on, so a single step switches it to off before the
    // commit.
    keys(2, {kSwDown, kSwEnter, kSwUp, kSwEnter});
    for (u32 s = 0; s < 6; ++s) EXPECT_EQ(r->mBeginner[s], 0) << s;
    frame();
    // The row for all stations goes back to on and does not show the state of the stations, which
    // are all off now. Rows 1 to 6 do follow their records.
    EXPECT_EQ(p->getNow(0), 1);
    EXPECT_EQ(p->getNow(3), 0);
    // From row 1, two moves lead to row 3, which is SATELLITE 2 and record index 1.
    keys(2, {kSwDown, kSwDown, kSwEnter, kSwDown, kSwEnter});  // station 2 on again
    EXPECT_EQ(r->mBeginner[1], 1);
    EXPECT_EQ(r->mBeginner[2], 0);
    r->mBeginner[5] = 1;  // another machine: shown at once
    frame();
    EXPECT_EQ(p->getNow(6), 1);
}

TEST_F(Settings, BetUnitsWriteTableValuesToTheirStationsOrAll) {
    cQelRecordConfigGame* r = mServices.mGame.getGame();
    r->mMinBet[1] = 15;  // not in the table: shown as 5
    auto* p = openOnTop<uQelTestSettingBetEntry>(2);
    using B = uQelTestSettingBetEntry;
    EXPECT_EQ(p->getNow(B::KIND_ENTRY, 2), 0);
    EXPECT_EQ(B::kindOf(9), B::KIND_ENTRY);
    // Four rows belong to each group after the first row, so row 9 gives (9 - 1) / 4 = 2 with no
    // remainder: the first kind of group 2. Group 0 is all stations and group 2 is SATELLITE 2.
    // Row 12 is the last of the same group.
    EXPECT_EQ(B::groupOf(9), 2u);
    EXPECT_EQ(B::kindOf(12), B::KIND_CHALLENGE);

    p->setCursor(9);  // SATELLITE2 ENTRY BET
    // ENTER twice commits without a step. The page writes the entry it shows, so the unknown 15
    // becomes 5.
    keys(2, {kSwEnter, kSwEnter});
    EXPECT_EQ(r->mMinBet[1], 5);
    keys(2, {kSwEnter, kSwUp, kSwUp, kSwUp, kSwUp, kSwEnter});
    EXPECT_EQ(r->mMinBet[1], 50);
    // Only the chosen station is written; station 0 still has the 0 it started with.
    EXPECT_EQ(r->mMinBet[0], 0);

    p->setCursor(3);  // ALL: BET FOR WIN UP
    keys(2, {kSwEnter, kSwUp, kSwUp, kSwUp, kSwEnter});
    for (u32 s = 0; s < 6; ++s) EXPECT_EQ(r->mWinMinBet[s], 30) << s;
    p->setCursor(2);  // ALL: BET UNIT
    keys(2, {kSwEnter, kSwUp, kSwUp, kSwEnter});
    for (u32 s = 0; s < 6; ++s) EXPECT_EQ(r->mSmallBet[s], 1) << s;
    p->setCursor(24);  // SATELLITE5 CHALLENGE MODE
    // Two moves up from 0 end on 1, so this value stops at its end instead of toggling as the
    // payout interrupt row does.
    keys(2, {kSwEnter, kSwUp, kSwUp, kSwEnter});
    EXPECT_EQ(r->mPlayMode[4], 1);
    EXPECT_EQ(r->mPlayMode[3], 0);
    p->setCursor(23);
    keys(2, {kSwEnter, kSwDown, kSwDown, kSwDown, kSwCancel});
    // Row 23 is the same station's bet for win up. It keeps the 30 that the row for all stations
    // wrote earlier.
    EXPECT_EQ(r->mWinMinBet[4], 30);
}

TEST_F(Settings, BetTimesStepByFiveBetweenTwentyAndSixtyPerDayOrEveryDay) {
    cQelRecordConfigGame* r = mServices.mGame.getGame();
    for (u8& d : r->mBetTimeDay) d = 20;
    auto* p = openOnTop<uQelTestSettingBetTime>(2);
    keys(2, {kSwDown, kSwEnter});
    // Ten steps of five from 20 would give 70, so the last two are ignored.
    for (int i = 0; i < 10; ++i) press(2, kSwUp);
    EXPECT_EQ(p->getSet(0), 60);
    press(2, kSwEnter);
    for (u32 d = 0; d < 7; ++d) EXPECT_EQ(r->mBetTimeDay[d], 60) << d;
    // The week is listed with Sunday last, but the record has it as day 0. Row 8 is therefore item
    // 7 and must write index 0, not 7.
    p->setCursor(8);  // SUN: record day 0
    keys(2, {kSwEnter});
    for (int i = 0; i < 10; ++i) press(2, kSwDown);
    EXPECT_EQ(p->getSet(7), 20);
    press(2, kSwEnter);
    EXPECT_EQ(r->mBetTimeDay[0], 20);
    EXPECT_EQ(r->mBetTimeDay[1], 60);
    EXPECT_EQ(p->getNow(0), 20);  // the every-day row starts from 20
    EXPECT_EQ(p->getNow(1), 60);
}

// ---- Medal rental ----

TEST(LentPreview, MedalsForOneToFiveCoins) {
    std::vector<u32> premium, plain;
    for (u32 n = 1; n <= 5; ++n) {
        // The arguments are the coins, the medals per coin, whether the premium applies, the coins
        // it needs and the medals it then gives.
        premium.push_back(uQelTestSettingLent::medalsFor(n, 20, true, 3, 70));
        plain.push_back(uQelTestSettingLent::medalsFor(n, 20, false, 3, 70));
    }
    // The third coin completes the premium and gives 70 instead of 60. Coins beyond it count at
    // the normal rate: 4 coins give 70 + 20 = 90 and 5 give 110.
    EXPECT_EQ(premium, (std::vector<u32>{20, 40, 70, 90, 110}));
    EXPECT_EQ(plain, (std::vector<u32>{20, 40, 60, 80, 100}));
    // A premium price of 0 coins can never be completed, so the normal rate applies: 4 * 20 = 80.
    EXPECT_EQ(uQelTestSettingLent::medalsFor(4, 20, true, 0, 70), 80u);
}

TEST_F(Settings, TheNormalCountIsTypedDigitByDigitAndOnlyOneToAHundredIsTaken) {
    cQelRecordConfigExchange* r = mServices.mExchange.getExchange();
    r->mCredits = 20;
    auto* p = openOnTop<uQelTestSettingLent>(2);
    keys(2, {kSwDown, kSwEnter});  // digits 0 2 0
    EXPECT_EQ(p->getDigits()[1], 2);
    // The middle digit goes from 2 to 0. The last one is at 0 already and ignores the moves down
    // instead of wrapping to 9, so the number typed is 000.
    keys(2, {kSwDown, kSwDown, kSwEnter, kSwDown, kSwDown, kSwDown, kSwEnter});  // 0 0 0
    press(2, kSwEnter);
    EXPECT_EQ(p->getPageState(), 1);  // refused: stays on the last digit
    EXPECT_EQ(p->getDigitIndex(), 2);
    EXPECT_EQ(r->mCredits, 20);
    // CANCEL goes back one digit at a time, so two presses lead from the last digit to the first
    // without ending the edit.
    keys(2, {kSwCancel, kSwCancel});  // back to the first digit
    EXPECT_EQ(p->getDigitIndex(), 0);
    // The digits typed so far are kept. Raising the first and the last turns 000 into 101, one
    // above the highest count allowed.
    keys(2, {kSwUp, kSwEnter, kSwEnter, kSwUp, kSwEnter});  // 1 0 1
    EXPECT_EQ(p->getPageState(), 1);
    EXPECT_EQ(r->mCredits, 20);
    // The refused entry is still on its last digit, so one step down gives 100, which is accepted
    // and written.
    keys(2, {kSwDown, kSwEnter});  // 1 0 0
    EXPECT_EQ(p->getPageState(), 0);
    EXPECT_EQ(r->mCredits, 100);
    EXPECT_EQ(r->mUpdate, 1);
    EXPECT_EQ(p->getNormalNow(), 100u);
}

TEST_F(Settings, PremiumRowsNeedThePremiumAndItsCountStaysWithinThePricesLimits) {
    cQelRecordConfigExchange* r = mServices.mExchange.getExchange();
    r->mCredits = 20;
    r->mBonusCount = 5;
    r->mBonusCredits = 500;
    r->mBonusEnabled = 0;
    auto* p = openOnTop<uQelTestSettingLent>(2);
    frame();
    // Rows 1 and 2 take a move each, and the third passes over the two premium rows and wraps to
    // row 0.
    keys(2, {kSwDown, kSwDown, kSwDown});  // premium rows are skipped: back to RETURN
    EXPECT_EQ(p->getCursor(), 0);
    keys(2, {kSwDown, kSwDown, kSwEnter, kSwUp, kSwEnter});  // premium on: writes price and count with the flag
    EXPECT_EQ(r->mBonusEnabled, 1);
    EXPECT_EQ(r->mBonusCount, 5);
    EXPECT_EQ(r->mBonusCredits, 500);
    frame();

    // Price 5 -> 2: the count is lowered to 300 with it.
    keys(2, {kSwDown, kSwEnter, kSwDown, kSwDown, kSwDown, kSwDown});
    // The price goes 5, 4, 3, 2 and ignores the fourth move: 2 is the lowest price.
    EXPECT_EQ(p->getPriceSet(), 2u);
    press(2, kSwEnter);
    EXPECT_EQ(r->mBonusCount, 2);
    EXPECT_EQ(r->mBonusCredits, 300);

    // With price 2 and normal 20: 39 is refused, 40 taken, 301 refused.
    keys(2, {kSwDown, kSwEnter});
    // The accepted number comes last because it ends the edit; after a refusal the page stays open
    // for the next one. The lower limit is what the coins would give without the premium, 2 * 20 =
    // 40.
    const u8 typed[][3] = {{0, 3, 9}, {3, 0, 1}, {0, 4, 0}};
    for (const auto& t : typed) {
        while (p->getDigitIndex() > 0) press(2, kSwCancel);
        // The digits still show the previous attempt, so each one is moved up or down until it
        // matches. The third ENTER offers the whole number.
        for (int d = 0; d < 3; ++d) {
            while (p->getDigits()[d] < t[d]) press(2, kSwUp);
            while (p->getDigits()[d] > t[d]) press(2, kSwDown);
            press(2, kSwEnter);
        }
    }
    // State 0 shows that the edit has ended, which only an accepted number can do.
    EXPECT_EQ(p->getPageState(), 0);
    EXPECT_EQ(r->mBonusCredits, 40);

    // Switching premium off keeps both values.
    p->setCursor(2);
    // Only the flag changes, so the operator finds the price of 2 and the count of 40 again when
    // the premium is switched back on.
    keys(2, {kSwEnter, kSwDown, kSwEnter});
    EXPECT_EQ(r->mBonusEnabled, 0);
    EXPECT_EQ(r->mBonusCount, 2);
    EXPECT_EQ(r->mBonusCredits, 40);
}
