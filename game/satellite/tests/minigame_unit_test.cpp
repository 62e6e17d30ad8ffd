// The control of one game unit, with a minigame of the test's own that
// answers every step at once: the first load, the selection, the steps of a
// round, the return to the selection when the stock is used up, and the
// three balls of the premiere game.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/satellite/flow/cQelDataSatellite.h"
#include "game/satellite/minigames/cQelMinigameBase.h"
#include "game/satellite/station/cQelMinigameUnitControl.h"

namespace {

std::vector<s32>* gSteps = nullptr;
bool gOverAfterFirstRound = false;
bool gHoldPocket = false;  // the probe takes the pocket in and never ends it

struct Probe : cQelMinigameBase {
    Probe(s32 station, s32 unit) : cQelMinigameBase(station, unit) {}
    void update() override {
        if (getState() == 0) return;
        if (gSteps) gSteps->push_back(getState());
        if (getState() == 8) {
            setResultAccepted();
            setResultApplied();
            if (gHoldPocket) return;
        }
        if (getState() == 11) setNextReady();
        if (getState() == 26 && gOverAfterFirstRound) mOver = true;
        resetStep();
    }
    bool isGameOver() const override { return mOver; }
    bool mOver = false;
};

class MinigameUnit : public ::testing::Test {
protected:
    using B = cQelGameBaseSatellite;
    void SetUp() override {
        gSteps = &steps;
        for (u32 k = B::MODE_MINIGAME_SELECT; k <= B::MODE_PREMIERE_GAME; ++k)
            mOld[k] = B::setCreator(static_cast<B::eModeKind>(k),
                                    [](const B::cCreateArgs& a) -> B* { return new Probe(a.mStation, a.mIndex); });
        seat.addCredit(1000);
    }
    void TearDown() override {
        for (u32 k = B::MODE_MINIGAME_SELECT; k <= B::MODE_PREMIERE_GAME; ++k)
            B::setCreator(static_cast<B::eModeKind>(k), mOld[k]);
        gSteps = nullptr;
        gOverAfterFirstRound = false;
        gHoldPocket = false;
    }
    void phase(cQelMinigameUnitControl& u, s32 p, u32 frames = 3) {
        u.setRoundPhase(p);
        for (u32 i = 0; i < frames; ++i) u.update();
    }
    B::Creator mOld[B::MODE_KIND_COUNT] = {};
    std::vector<s32> steps;
    cQelDataSatellite seat;
};

TEST_F(MinigameUnit, ARoundWithABetTurnsPhasesIntoSteps) {
    cQelMinigameUnitControl u(0, 1, &seat);
    EXPECT_EQ(u.getKind(), 3u);
    for (int i = 0; i < 4; ++i) u.update();
    ASSERT_TRUE(u.isReady());
    ASSERT_EQ(u.getState(), 2);
    u.setEndRequest(true);
    testing::internal::CaptureStdout();  // the operator's log of the round
    phase(u, 2);
    EXPECT_TRUE(u.isBetOpen());
    phase(u, 3);
    ASSERT_TRUE(seat.addUnitBet(1, 30));
    phase(u, 4);
    EXPECT_TRUE(u.isBetClosed());
    EXPECT_TRUE(u.hasBet());
    phase(u, 5);
    EXPECT_TRUE(u.isResultShown());
    // Two balls, the second in pocket 4.
    for (s32 pocket : {1, 4}) {
        u.setBallsLaunched(u.getMinigame() ? 1 : 0);
        phase(u, 6);
        u.setLastPocket(pocket);
        phase(u, 7, 4);  // the step, two flag reads, the minigame idle
        EXPECT_TRUE(u.isPocketDone()) << pocket;
        u.setBallNumber(1);
        phase(u, pocket == 4 ? 8 : 6);
    }
    phase(u, 9);
    EXPECT_TRUE(u.isWinCounted());
    phase(u, 10);
    phase(u, 11);
    phase(u, 12);
    EXPECT_TRUE(u.isClosed());
    EXPECT_EQ(steps, (std::vector<s32>{2, 4, 8, 11, 8, 16, 17, 18, 19}));
    // The log names the game by its number: kind 3 is minigame 2.
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("station ST1: minigame 2 plays on slot 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("station ST1: minigame 2 paid on slot 1, credit 970\n"), std::string::npos) << log;
    phase(u, 2);
    EXPECT_EQ(u.getState(), 0);
}

// A minigame that takes a pocket in and never ends it holds the unit (the
// main game waits for it); the operator's log names the game, the step and
// the sub-state once, after two minutes of it.
TEST_F(MinigameUnit, AMinigameHoldingItsPocketStepIsLoggedOnce) {
    gHoldPocket = true;
    cQelMinigameUnitControl u(2, 2, &seat);
    for (int i = 0; i < 4; ++i) u.update();
    u.setEndRequest(true);
    for (s32 p : {2, 3, 4, 5, 6}) phase(u, p);
    u.setLastPocket(1);
    testing::internal::CaptureStdout();
    phase(u, 7, cQelMinigameUnitControl::kLongStepFrames + 600);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(u.getSubState(), cQelMinigameUnitControl::PLAY_WAIT_POCKET_DONE);
    EXPECT_FALSE(u.isPocketDone());
    const std::string line =
        "station ST3: slot 2: minigame 1 has held step 8 for 3600 frames (without a bet, sub-state 18)\n";
    EXPECT_EQ(log, line);
}

TEST_F(MinigameUnit, KindOneWaitsInTheSelectionUntilTheSeatNamesAKind) {
    seat.setUnitKind(0, 1);
    cQelMinigameUnitControl u(0, 0, &seat);
    for (int i = 0; i < 6; ++i) u.update();
    EXPECT_EQ(u.getState(), 1);
    EXPECT_TRUE(u.isHolding());
    for (int i = 0; i < 5; ++i) u.update();
    EXPECT_EQ(u.getState(), 1);
    seat.setUnitKind(0, 6);
    for (int i = 0; i < 8; ++i) u.update();
    EXPECT_EQ(u.getState(), 2);
    EXPECT_EQ(u.getKind(), 6u);
    EXPECT_EQ(seat.getSlotGameKind(0), 6u);
}

TEST_F(MinigameUnit, AUsedUpUnitAskingToBeReplacedReturnsToTheSelection) {
    cQelMinigameUnitControl u(0, 2, &seat);
    for (int i = 0; i < 4; ++i) u.update();
    ASSERT_EQ(u.getState(), 2);
    u.getMinigame()->setChangeRequested();
    u.update();
    EXPECT_EQ(u.getState(), 0);
    EXPECT_EQ(u.getKind(), 1u);
    EXPECT_EQ(seat.getReturnKind(2), 2u);
}

TEST_F(MinigameUnit, ThePremiereGamePlaysThreeBalls) {
    seat.setUnitKind(0, 8);
    seat.setReturnKind(0, 5);
    cQelMinigameUnitControl u(0, 0, &seat);
    for (int i = 0; i < 4; ++i) u.update();
    ASSERT_EQ(u.getState(), 3);
    u.setEndRequest(true);
    phase(u, 3, 5);
    EXPECT_TRUE(seat.getLinkStateBit3());
    for (s32 pocket : {0, 2, 3}) {
        phase(u, 6);
        u.setLastPocket(pocket);
        phase(u, 7);
        phase(u, 8);
    }
    phase(u, 2, 2);
    EXPECT_EQ(steps, (std::vector<s32>{24, 26, 27, 28, 29}));
    EXPECT_EQ(u.getState(), 0);
    EXPECT_EQ(seat.getUnitKind(0), 5u);
    EXPECT_FALSE(seat.getLinkStateBit3());
}

}  // namespace

TEST_F(MinigameUnit, APremiereRoundThatEndsTheGameGoesStraightToTheResult) {
    gOverAfterFirstRound = true;
    seat.setUnitKind(0, 8);
    seat.setReturnKind(0, 5);
    cQelMinigameUnitControl u(0, 0, &seat);
    for (int i = 0; i < 4; ++i) u.update();
    u.setEndRequest(true);
    phase(u, 3, 5);
    phase(u, 6);
    u.setLastPocket(4);
    phase(u, 7);
    phase(u, 8);
    phase(u, 2, 2);
    EXPECT_EQ(steps, (std::vector<s32>{24, 26, 29}));
    EXPECT_EQ(seat.getUnitKind(0), 5u);
}
