// The station game control: start-up, the change of game and its factory,
// the decision from the center code, the suspend reasons and the interrupt
// sequence, and the station phase it answers. The seat's blocks are the
// test's own; no unit system runs, so wipes and screens are absent and count
// as done at once.

#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "game/common/QelLinkCodec.h"
#include "game/common/cQelArchive.h"
#include "game/satellite/dice/cQelDiceControl.h"
#include "game/satellite/mechanics/cQelLedControl.h"
#include "game/satellite/mechanics/sQelSerial.h"
#include "game/satellite/modes/cQelBossBattleControlSatellite2.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/station/cQelGameControlSatellite.h"
#include "game/satellite/station/cQelGameSelectControl.h"
#include "game/satellite/station/cQelMainGameControlSatellite.h"
#include "game/satellite/station/cQelModeControlSatellite.h"
#include "testing/Eventually.h"
#include "tools/board_sim/LampBoard.h"

using namespace qelLink;

namespace {

// An archive list with nothing in it: loaded at once.
class EmptyList : public cQelArchive {
public:
    explicit EmptyList(u32* count) : mpCount(count) { ++*mpCount; }
    ~EmptyList() override { --*mpCount; }
    void makeList() override {}
    u32 getCount() const override { return 0; }
    u32* mpCount;
};

class Station : public cQelGameControlSatellite {
public:
    explicit Station(s32 station) : cQelGameControlSatellite(station) {}
    cQelArchive* createArchive(const char*) override { return new EmptyList(&mLists); }
    void setHopperPayoutEnabled(bool on) override {
        mHopper = on;
        cQelGameControlSatellite::setHopperPayoutEnabled(on);
    }
    s32 lamp() const { return mLampPattern; }
    u32 mLists = 0;
    bool mHopper = true;
};

class StationControl : public ::testing::Test {
protected:
    // The special modes need their resources; these tests follow the
    // controls without them (the modes have tests of their own).
    static constexpr cQelGameBaseSatellite::eModeKind kSpecialModes[] = {
        cQelGameBaseSatellite::MODE_BOSS_BATTLE, cQelGameBaseSatellite::MODE_EMERGENCY,
        cQelGameBaseSatellite::MODE_JP_CHALLENGE, cQelGameBaseSatellite::MODE_JP_WAIT,
        cQelGameBaseSatellite::MODE_PREMIUM};
    void SetUp() override {
        for (u32 i = 0; i < 5; ++i) mSpecialCreators[i] = cQelGameBaseSatellite::setCreator(kSpecialModes[i], nullptr);
        initSettingsBlock(mSettings);
        resetCommonBlock(mCommon);
        initStationWord(mWord);
        resetStationBlock(mBlock);
        mpSeat = new cQelDataSatellite(kStation, mSettings, mCommon, mWord, mBlock);
        mpCommonData = new cQelDataCommonSatellite(mSettings, mCommon);
        mpControl = new Station(kStation);
        mpControl->setDataSources(mpSeat, mpCommonData);
        mpControl->init();
        mpControl->start();
    }
    void TearDown() override {
        mpControl->end();
        delete mpControl;
        delete mpCommonData;
        delete mpSeat;
        for (u32 i = 0; i < 5; ++i) cQelGameBaseSatellite::setCreator(kSpecialModes[i], mSpecialCreators[i]);
    }
    void frames(u32 n) {
        for (u32 i = 0; i < n; ++i) mpControl->update();
    }
    // Runs frames until the condition holds; false after 1000 frames.
    bool until(const std::function<bool()>& done) {
        for (u32 i = 0; i < 1000; ++i) {
            if (done()) return true;
            mpControl->update();
        }
        return done();
    }
    void code(u8 c) { mCommon[com::kPhases + kStation] = c; }
    void select(bool on) { mCommon[com::kParticipants] = on ? u8(1u << kStation) : u8(0); }
    u8 phase() const { return mBlock[blk::kPhase]; }
    bool atState(s32 state, s32 sub) const { return mpControl->getState() == state && mpControl->getSubState() == sub; }
    // Start-up to the settled standby main game, then the center's go.
    void toMainGame() {
        ASSERT_TRUE(until([&] { return mpControl->isFirstChangeDone(); }));
        code(1);
        frames(2);
        code(3);
        ASSERT_TRUE(until([&] { return mpControl->getState() == 3; }));
    }

    static constexpr u32 kStation = 3;
    u8 mSettings[kSettingsBlockSize] = {};
    u8 mCommon[kCommonBlockSize] = {};
    u8 mWord[kStationWordSize] = {};
    u8 mBlock[kStationBlockSize] = {};
    cQelDataSatellite* mpSeat = nullptr;
    cQelDataCommonSatellite* mpCommonData = nullptr;
    Station* mpControl = nullptr;
    cQelGameBaseSatellite::Creator mSpecialCreators[5] = {};
};

TEST_F(StationControl, StartUpBuildsTheStandbyMainGameAndSettles) {
    EXPECT_FALSE(mpControl->isFirstChangeDone());
    ASSERT_TRUE(until([&] { return mpControl->isFirstChangeDone(); }));
    EXPECT_EQ(mpControl->getCurrentGameType(), 9);
    EXPECT_EQ(mpControl->getState(), 2);
    EXPECT_FALSE(mpControl->isChangeBusy());
    ASSERT_NE(mpControl->getMainGameControl(), nullptr);
    EXPECT_NE(mpControl->getDiceControl(), nullptr);
    EXPECT_TRUE(mpControl->getGameSelectControl()->isEnabled());
    EXPECT_EQ(mpControl->mLists, 7u);  // minigames 1-6 and cash
    frames(1);
    EXPECT_EQ(phase(), 2);
    EXPECT_TRUE(atState(2, 17));
    EXPECT_EQ(mpControl->lamp(), 1);
    // The center's go.
    code(1);
    frames(1);
    EXPECT_EQ(phase(), 1);
    EXPECT_TRUE(atState(2, 18));
    // A code outside the table keeps it polling.
    code(77);
    frames(5);
    EXPECT_TRUE(atState(2, 18));
    code(3);
    frames(1);
    EXPECT_EQ(mpControl->getState(), 3);
    EXPECT_EQ(mpControl->getCurrentGameType(), 1);
}

TEST_F(StationControl, StockAtStartUpShowsForExactly150FramesAndReturnsToCredit) {
    mpSeat->addCredit(100);
    ASSERT_TRUE(mpSeat->addUnitBet(0, 30));
    const u32 credit = mpSeat->getCredit();
    frames(1);
    EXPECT_TRUE(atState(0, 9));
    EXPECT_EQ(mpSeat->getTotalStock(), 0u);
    EXPECT_EQ(mpSeat->getCredit(), credit + 30);
    frames(149);
    EXPECT_TRUE(atState(0, 9));
    frames(1);
    EXPECT_TRUE(atState(0, 10));
}

// A station whose first change stands on one step (here a wipe that never
// covers) tells the operator's log once what it waits for; a start that goes
// through tells nothing.
class StuckWipeStation : public Station {
public:
    using Station::Station;
    bool isWipeCovered() const override { return false; }
};

TEST_F(StationControl, AChangeHeldOnOneStepTellsOnceWhatItWaitsFor) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(until([&] { return mpControl->isFirstChangeDone(); }));
    frames(2 * cQelGameControlSatellite::kLongStepFrames);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("has held step"), std::string::npos);

    StuckWipeStation stuck(kStation);
    stuck.setDataSources(mpSeat, mpCommonData);
    stuck.init();
    stuck.start();
    testing::internal::CaptureStdout();
    for (u32 i = 0; i < 3 * cQelGameControlSatellite::kLongStepFrames; ++i) stuck.update();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(stuck.getState(), cQelGameControlSatellite::STATE_CHANGE);
    const std::string line = "station ST4: state 1 has held step 11 for 900 frames (game 0, requested 9; archives "
                             "loaded, view mode -1, wipe covered no, wipe clear yes, mode control ready, dice ready, "
                             "cockpit idle)\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find("has held step"), log.rfind("has held step")) << log;
    stuck.end();
}

TEST_F(StationControl, StockScreenDigits) {
    using G = cQelGameControlSatellite;
    EXPECT_EQ(G::getStockDigitSequence(7, 0), 10007);
    for (u32 d = 1; d < 6; ++d) EXPECT_EQ(G::getStockDigitSequence(7, d), 10010) << d;
    const s32 all[6] = {10006, 10005, 10004, 10003, 10002, 10001};
    for (u32 d = 0; d < 6; ++d) EXPECT_EQ(G::getStockDigitSequence(123456, d), all[d]) << d;
    EXPECT_EQ(G::getStockDigitSequence(0, 0), 10000);
    EXPECT_EQ(G::getStockDigitSequence(105, 1), 10000);  // an inner zero shows
    EXPECT_EQ(G::getStockDigitSequence(105, 3), 10010);
}

TEST_F(StationControl, NextGameFromTheCenterCode) {
    struct Case {
        u8 code;
        bool selected;
        bool changeRequest;
        s32 type;
        bool (cQelGameControlSatellite::*decision)() const;
    };
    using G = cQelGameControlSatellite;
    const Case cases[] = {
        {2, false, true, 9, nullptr},
        {3, true, true, 1, nullptr},
        {4, true, true, 4, &G::isBossHere},
        {4, false, true, 1, &G::isBossElsewhere},
        {5, false, true, 1, &G::isSpecialFive},
        {6, true, true, 3, nullptr},
        {6, false, true, 1, &G::isLuckyElsewhere},
        {33, true, true, 5, nullptr},
        {33, false, true, 6, nullptr},
        {53, true, true, 7, nullptr},
        {53, false, true, 1, &G::isPremiumElsewhere},
        {1, true, false, 0, nullptr},
        {11, false, false, 0, nullptr},
    };
    for (const Case& c : cases) {
        mpControl->clearRequests();
        mpControl->clearRequestedGameType();
        code(c.code);
        select(c.selected);
        mpControl->decideNextGame();
        EXPECT_EQ(mpControl->isChangeRequest(), c.changeRequest) << int(c.code);
        EXPECT_EQ(mpControl->getRequestedGameType(), c.type) << int(c.code);
        const bool bytes[] = {mpControl->isBossHere(),         mpControl->isBossElsewhere(),
                              mpControl->isSpecialFive(),      mpControl->isLuckyElsewhere(),
                              mpControl->isPremiumElsewhere(), mpControl->isJackpotElsewhere()};
        u32 set = 0;
        for (bool b : bytes) set += b ? 1u : 0u;
        EXPECT_EQ(set, c.decision ? 1u : 0u) << int(c.code);
        if (c.decision) {
            EXPECT_TRUE((mpControl->*c.decision)()) << int(c.code);
        }
    }
}

TEST_F(StationControl, JackpotElsewhereStaysInTheStandbyMainGameWhileWaitingForAPlayer) {
    ASSERT_TRUE(until([&] { return mpControl->isFirstChangeDone(); }));
    ASSERT_EQ(mpControl->getCurrentGameType(), 9);
    ASSERT_TRUE(mpControl->isWaitingForPlayer());
    code(33);
    select(false);
    mpControl->decideNextGame();
    EXPECT_EQ(mpControl->getRequestedGameType(), 1);
    EXPECT_TRUE(mpControl->isJackpotElsewhere());
}

TEST_F(StationControl, SuspendReasonsKeepTheFirstCodeAndResumeOnlyWhenAllAreClear) {
    // In state 0 nothing counts.
    mpControl->raiseSuspendReason2();
    EXPECT_FALSE(mpControl->isPaused());
    frames(2);
    ASSERT_NE(mpControl->getState(), 0);
    mpControl->raiseSuspendReason4();
    mpControl->raiseSuspendReason3();
    EXPECT_EQ(mpControl->getSuspendReasonCode(), 4);
    EXPECT_TRUE(mpControl->isSuspendRequest());
    mpControl->clearSuspendReason4();
    EXPECT_FALSE(mpControl->isResumeRequest());
    mpControl->clearSuspendReason3();
    EXPECT_TRUE(mpControl->isResumeRequest());
    // The hold names of the error system map onto the reasons.
    mpControl->holdForTestMode();
    EXPECT_TRUE(mpControl->isReasonSet(cQelGameControlSatellite::REASON_1));
    mpControl->holdForAttendant();
    EXPECT_TRUE(mpControl->isHeldForAttendant());
    mpControl->releaseAttendant();
    mpControl->releaseTestMode();
    EXPECT_FALSE(mpControl->isPaused());
    // The hopper's payout and the attendant call both hold reason 3: it
    // stays until neither holds it, whichever lets go first.
    for (const bool payoutFirst : {true, false}) {
        SCOPED_TRACE(payoutFirst ? "the payout ends first" : "the call ends first");
        mpControl->holdForPayout();
        mpControl->holdForAttendant();
        EXPECT_TRUE(mpControl->isReasonSet(cQelGameControlSatellite::REASON_3));
        if (payoutFirst)
            mpControl->releasePayout();
        else
            mpControl->releaseAttendant();
        EXPECT_TRUE(mpControl->isReasonSet(cQelGameControlSatellite::REASON_3));
        if (payoutFirst)
            mpControl->releaseAttendant();
        else
            mpControl->releasePayout();
        EXPECT_FALSE(mpControl->isPaused());
        EXPECT_FALSE(mpControl->isHeldForPayout());
    }
}

TEST_F(StationControl, InterruptFromTheMainGameRebuildsTheStandbyMainGame) {
    toMainGame();
    cQelGameControlBase* oldMain = mpControl->getModeControl();
    ASSERT_NE(oldMain, nullptr);
    mpSeat->addCredit(50);
    ASSERT_TRUE(mpSeat->addUnitBet(1, 20));
    mpControl->raiseSuspendReason2();
    frames(1);
    EXPECT_TRUE(atState(9, 20));
    EXPECT_TRUE(oldMain->isSuspendReported());
    EXPECT_TRUE(oldMain->isEndRequest());
    EXPECT_TRUE(mpSeat->testLinkFlag(0x200));
    EXPECT_TRUE(mpControl->isSuspended());
    // The main game carries out its suspension in its own update.
    frames(1);
    EXPECT_TRUE(atState(9, 21));
    EXPECT_TRUE(mpControl->isPhaseMirroring());
    EXPECT_FALSE(mpControl->mHopper);
    EXPECT_EQ(mpControl->lamp(), 0);
    // It waits for as long as the reason stays.
    frames(50);
    EXPECT_TRUE(atState(9, 21));
    EXPECT_EQ(mpSeat->getTotalStock(), 20u);
    mpControl->clearSuspendReason2();
    testing::internal::CaptureStdout();
    frames(2);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(atState(9, 22));
    EXPECT_EQ(mpSeat->getTotalStock(), 0u);
    // The stake back in the credit is in the operator's log.
    EXPECT_NE(log.find("station ST4: stakes back 20, credit 50\n"), std::string::npos) << log;
    ASSERT_TRUE(until([&] { return mpControl->getState() == 2; }));
    EXPECT_EQ(mpControl->getSubState(), 17);
    EXPECT_EQ(mpControl->getCurrentGameType(), 9);
    EXPECT_FALSE(mpControl->isChangeBusy());
    EXPECT_FALSE(mpSeat->testLinkFlag(0x200));
    EXPECT_TRUE(mpControl->mHopper);
    EXPECT_NE(mpControl->getMainGameControl(), nullptr);
    EXPECT_NE(mpControl->getDiceControl(), nullptr);
    // Mirroring answers the center until its go: the jackpot code also
    // clears the entry flags, code 25 the round's unit results.
    mBlock[blk::kFlags] |= 3;
    code(33);
    frames(1);
    EXPECT_EQ(phase(), 32);
    EXPECT_EQ(mBlock[blk::kFlags] & 3, 0);
    mpSeat->settleMinigame(0, 10, 0, 0);
    ASSERT_EQ(mpSeat->getUnitWin(0), 10u);
    code(25);
    frames(1);
    EXPECT_EQ(phase(), 24);
    EXPECT_EQ(mpSeat->getUnitWin(0), 0u);
    code(12);
    mCommon[com::kEntryCount] = 2;  // no ball in the history yet
    mBlock[blk::kPhase] = 99;
    frames(1);
    EXPECT_EQ(phase(), 99);
    EXPECT_EQ(mBlock[blk::kSubCode], 2);
    code(1);
    frames(1);
    EXPECT_FALSE(mpControl->isPhaseMirroring());
    EXPECT_EQ(phase(), 1);
}

// The interrupt darkens the seat's lamps, and they stay dark through the
// rebuild and the wait for the center's go, whenever the suspension ends:
// the go lights the call to players on an empty seat, and nothing on a seat
// that holds credit (its round lights it).
TEST_F(StationControl, AResumedSeatStaysDarkUntilTheCentersGo) {
    struct Case {
        u32 credit;
        s32 lampAtGo;
    };
    for (const Case c : {Case{0, 1}, Case{50, 0}}) {
        SCOPED_TRACE(c.credit);
        TearDown();
        SetUp();
        toMainGame();
        ASSERT_EQ(mpControl->lamp(), 1);
        mpSeat->addCredit(c.credit);
        mpControl->raiseSuspendReason2();
        ASSERT_TRUE(until([&] { return atState(9, 21); }));
        EXPECT_EQ(mpControl->lamp(), 0);
        frames(30);
        mpControl->clearSuspendReason2();
        ASSERT_TRUE(until([&] { return atState(2, 17); }));
        EXPECT_EQ(mpControl->lamp(), 0) << "dark while the seat is rebuilt";
        frames(30);
        EXPECT_TRUE(atState(2, 17));
        EXPECT_EQ(mpControl->lamp(), 0) << "dark while it waits for the go";
        code(1);
        frames(1);
        EXPECT_TRUE(atState(2, 18));
        EXPECT_EQ(mpControl->lamp(), c.lampAtGo);
    }
}

TEST_F(StationControl, ASuspensionDuringTheStockScreenRestartsTheInterrupt) {
    toMainGame();
    mpSeat->addCredit(50);
    ASSERT_TRUE(mpSeat->addUnitBet(2, 20));
    mpControl->raiseSuspendReason3();
    frames(2);
    mpControl->clearSuspendReason3();
    ASSERT_TRUE(until([&] { return atState(9, 22); }));
    cQelGameControlBase* mode = mpControl->getModeControl();
    ASSERT_TRUE(mode->isSuspendReported());
    frames(10);
    mpControl->raiseSuspendReason2();
    // Back through 20, which passes at once: the mode control is suspended
    // already and has reported, so nothing more goes to the center.
    frames(1);
    EXPECT_TRUE(atState(9, 21));
    EXPECT_TRUE(mpControl->isSuspended());
    EXPECT_EQ(mpControl->getModeControl(), mode);
    EXPECT_EQ(mpControl->getSuspendReasonCode(), 2);
    frames(5);
    EXPECT_TRUE(atState(9, 21));
    mpControl->clearSuspendReason2();
    ASSERT_TRUE(until([&] { return mpControl->getState() == 2; }));
    EXPECT_EQ(mpControl->getCurrentGameType(), 9);
}

TEST_F(StationControl, ASuspensionDuringAChangeWaitsUntilTheChangeIsOver) {
    ASSERT_TRUE(until([&] { return mpControl->isChangeBusy(); }));
    mpControl->raiseSuspendReason1();
    frames(1);
    EXPECT_TRUE(mpControl->isSuspendRequest());
    EXPECT_NE(mpControl->getState(), 9);
    ASSERT_TRUE(until([&] { return mpControl->getState() == 9; }));
    EXPECT_TRUE(mpControl->isFirstChangeDone());
}

TEST_F(StationControl, ChangesKeepAndDeleteTheRightObjects) {
    ASSERT_TRUE(until([&] { return mpControl->isFirstChangeDone(); }));
    code(1);
    ASSERT_TRUE(until([&] { return atState(2, 18); }));
    cQelDiceControl* dice = mpControl->getDiceControl();
    ASSERT_NE(dice, nullptr);
    // Lucky here: the main game holds its units, then the change keeps the
    // dice control and deletes the main game.
    code(6);
    select(true);
    frames(1);
    EXPECT_TRUE(atState(2, 19));
    EXPECT_TRUE(mpControl->getMainGameControl()->isLeaveForSpecialMode());
    ASSERT_TRUE(until([&] { return mpControl->getState() == 4; }))
        << mpControl->getState() << "." << mpControl->getSubState();
    EXPECT_EQ(mpControl->getCurrentGameType(), 3);
    EXPECT_EQ(mpControl->getDiceControl(), dice);
    EXPECT_NE(mpControl->getModeControl()->as<cQelLuckyChallengeControlSatellite>(), nullptr);
    EXPECT_EQ(mpControl->mLists, 1u);
    // The lucky challenge's relay to its end (no ball: the center ends it
    // after the bet time), then the jackpot here: both controls go.
    for (u8 c : {74, 75, 76, 77, 61, 62, 72}) {
        code(c);
        frames(20);  // the lucky mode takes some frames per step
    }
    EXPECT_EQ(phase(), 71);
    code(1);
    ASSERT_TRUE(until([&] { return mpControl->getSubState() == 16 && mpControl->getModeControl()->isEnded(); }));
    code(33);
    ASSERT_TRUE(until([&] { return mpControl->getState() == 5; }));
    EXPECT_EQ(mpControl->getDiceControl(), nullptr);
    EXPECT_NE(mpControl->getModeControl()->as<cQelJpChallengeControlSatellite>(), nullptr);
    frames(1);
    EXPECT_EQ(phase(), 32);
}

TEST_F(StationControl, BossHereFromTheStandbyMainGamePlaysTheEntranceWithoutAWipe) {
    ASSERT_TRUE(until([&] { return mpControl->isFirstChangeDone(); }));
    code(1);
    ASSERT_TRUE(until([&] { return atState(2, 18); }));
    cQelGameControlBase* main = mpControl->getModeControl();
    code(4);
    select(true);
    frames(3);
    EXPECT_TRUE(atState(1, 7));
    EXPECT_EQ(phase(), 4);
    ASSERT_TRUE(until([&] { return mpControl->getState() == 3; }));
    EXPECT_EQ(mpControl->getCurrentGameType(), 4);
    EXPECT_EQ(mpControl->getModeControl(), main);  // kept
    EXPECT_EQ(mpControl->getDiceControl(), nullptr);
    EXPECT_TRUE(mpControl->isBossHere());
}

// A seat at the dice board's goal: its flag is latched as the center
// announces the battle at the round's end, and the battle takes it as it
// begins; the battle's settlement then releases the latch and the goal bit.
TEST_F(StationControl, TheBattleAtTheGoalTakesTheLatchedSeatFlag) {
    ASSERT_TRUE(until([&] { return mpControl->isFirstChangeDone(); }));
    mpSeat->setSeatRequest();
    mpSeat->setSeatFlag();
    mpSeat->markSeatFlag();
    ASSERT_NE(mBlock[blk::kFlags] & 4u, 0u) << "the center sees the goal";
    // The center announces the boss battle with this station, and starts it.
    mCommon[com::kMode] = 1;
    select(true);
    code(1);
    ASSERT_TRUE(until([&] { return atState(2, 18); }));
    EXPECT_TRUE(mpSeat->getLatchFlag());
    EXPECT_TRUE(mpSeat->isLatchPending());
    code(4);
    ASSERT_TRUE(until([&] { return mpControl->getState() == 3 && mpControl->getCurrentGameType() == 4; }))
        << mpControl->getState() << "." << mpControl->getSubState();
    EXPECT_TRUE(mpControl->isBossHere());
    EXPECT_EQ(mpSeat->getSeatFlag(), 0) << "taken by the battle";
    EXPECT_FALSE(mpSeat->isLatchPending());
    EXPECT_TRUE(mpSeat->getLatchFlag()) << "held for the battle's jackpot right";
    mpSeat->settleBossBattle(false, 0);
    EXPECT_FALSE(mpSeat->getLatchFlag());
    EXPECT_EQ(mBlock[blk::kFlags] & 4u, 0u) << "no further battle for this goal";
}

TEST_F(StationControl, APremiereStakePlacesThePremiereGameOnTheFirstFreeSlot) {
    ASSERT_TRUE(until([&] { return mpControl->isFirstChangeDone(); }));
    mpSeat->addCredit(100);
    ASSERT_TRUE(mpSeat->addUnitBet(0, 10));  // slot 0 holds stock
    wr16(mBlock, blk::kPremiereStake, 20);
    const u32 kind1 = mpSeat->getUnitKind(1);
    frames(1);
    EXPECT_EQ(mpSeat->getUnitKind(0), 4u);
    EXPECT_EQ(mpSeat->getUnitKind(1), 8u);
    EXPECT_EQ(mpSeat->getReturnKind(1), kind1);
    EXPECT_EQ(mpControl->getMainGameControl()->getBossBet() != nullptr, true);
    // Only one slot takes it.
    frames(2);
    EXPECT_NE(mpSeat->getUnitKind(2), 8u);
    // The interrupt gives the slot its kind back.
    mpControl->raiseSuspendReason1();
    frames(3);
    mpControl->clearSuspendReason1();
    ASSERT_TRUE(until([&] { return mpControl->getState() == 2; }));
    EXPECT_NE(mpSeat->getUnitKind(1), 8u);
}

TEST_F(StationControl, PhaseAcknowledgementTable) {
    using G = cQelGameControlSatellite;
    const std::pair<u32, s32> rows[] = {{0, -1},  {1, 1},   {10, 10}, {11, -1}, {12, 11}, {13, -1}, {14, 13},
                                        {15, -1}, {16, 15}, {25, 24}, {26, -1}, {32, -1}, {33, 32}, {59, 58},
                                        {60, -1}, {61, 60}, {64, 63}, {65, -1}, {66, 65}, {77, 76}, {78, -1}};
    for (auto [code, answer] : rows) EXPECT_EQ(G::getAcknowledgement(code), answer) << code;
}

TEST_F(StationControl, WipeTableAndArchiveRelease) {
    using G = cQelGameControlSatellite;
    EXPECT_EQ(G::getWipeType(0, 9), 7);
    EXPECT_EQ(G::getWipeType(1, 4), 2);
    EXPECT_EQ(G::getWipeType(4, 1), 2);
    EXPECT_EQ(G::getWipeType(9, 3), 3);
    EXPECT_EQ(G::getWipeType(7, 7), 11);
    EXPECT_EQ(G::getWipeType(-1, 3), 11);
    mpControl->loadArchives(4);
    EXPECT_EQ(mpControl->mLists, 8u);
    mpControl->releaseArchives(4, 4);
    EXPECT_EQ(mpControl->mLists, 8u);
    mpControl->releaseArchives(4, 1);
    EXPECT_EQ(mpControl->mLists, 7u);
    EXPECT_EQ(mpControl->getArchive(G::ARC_BOSS), nullptr);
    mpControl->releaseArchives(1, 5);
    EXPECT_EQ(mpControl->mLists, 0u);
}

}  // namespace

// The station's lamp patterns reach the simulated lamp board through the
// serial system's lamp board: the attract pattern in standby (a running
// light on every lamp of the seat), dark once the main game is suspended.
TEST_F(StationControl, TheStationsLampPatternsReachTheLampBoard) {
    tools::LampBoard board;
    ASSERT_TRUE(board.open());
    setenv("QEL_SERIAL_COM1", "/nonexistent/station-lamp-com1", 1);
    setenv("QEL_SERIAL_COM2", board.devicePath().c_str(), 1);
    {
        nQelSatellite::sQelSerial serial;
        serial.openBoards();
        cQelLedControl* led = serial.getLedControl();
        ASSERT_NE(led, nullptr);
        auto pumpUntil = [&](auto done) {
            return testing_wait::eventually([&] {
                board.pump();
                return done();
            });
        };
        const u32 first = (kStation & 1) * 9;  // the seat's nine channels
        auto lit = [&] {
            u32 n = 0;
            for (u32 j = first; j < first + 9; ++j) n += board.colour(j) != 0 ? 1 : 0;
            return n;
        };

        ASSERT_TRUE(until([&] { return mpControl->isFirstChangeDone(); }));
        frames(1);
        ASSERT_TRUE(atState(2, 17));
        ASSERT_EQ(mpControl->lamp(), 1);
        EXPECT_TRUE(pumpUntil([&] { return led->getPlaying(kStation) == 1 && lit() == 9; })) << lit();
        EXPECT_EQ(led->getPlaying(kStation ^ 1), -1) << "the other seat stays as it was";

        code(1);
        frames(2);
        code(3);
        ASSERT_TRUE(until([&] { return mpControl->getState() == 3; }));
        mpSeat->addCredit(50);
        ASSERT_TRUE(mpSeat->addUnitBet(1, 20));
        mpControl->raiseSuspendReason2();
        frames(2);
        ASSERT_TRUE(atState(9, 21));
        ASSERT_EQ(mpControl->lamp(), 0);
        EXPECT_TRUE(pumpUntil([&] { return led->getPlaying(kStation) == 0 && lit() == 0; })) << lit();
    }
    unsetenv("QEL_SERIAL_COM1");
    unsetenv("QEL_SERIAL_COM2");
}
