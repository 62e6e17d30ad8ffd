// The control of one game unit, with a minigame of the test's own that
// answers every step at once: the first load, the selection, the steps of a
// round, the return to the selection when the stock is used up, and the
// three balls of the premiere game.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/satellite/minigames/cQelMinigameBase.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/station/cQelMinigameUnitControl.h"

namespace {

std::vector<s32>* gSteps = nullptr;
bool gOverAfterFirstRound = false;
// How the probe fails a ball's steps: it takes the pocket in and never
// ends the step, ends it without raising its flags, or never ends the next
// round's step.
enum class Stall { NONE, POCKET_HELD, POCKET_UNFLAGGED, NEXT_HELD };
Stall gStall = Stall::NONE;

struct MinigameUnitProbe : cQelMinigameBase {
    MinigameUnitProbe(s32 station, s32 unit) : cQelMinigameBase(station, unit) {}
    void update() override {
        if (getState() == 0) return;
        if (gSteps) gSteps->push_back(getState());
        if (getState() == 8 && gStall != Stall::POCKET_UNFLAGGED) {
            setResultAccepted();
            setResultApplied();
            if (gStall == Stall::POCKET_HELD) return;
        }
        if (getState() == 11) {
            if (gStall == Stall::NEXT_HELD) return;
            setNextReady();
        }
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
            mOld[k] = B::setCreator(static_cast<B::eModeKind>(k), [](const B::cCreateArgs& a) -> B* {
                return new MinigameUnitProbe(a.mStation, a.mIndex);
            });
        seat.addCredit(1000);
    }
    void TearDown() override {
        for (u32 k = B::MODE_MINIGAME_SELECT; k <= B::MODE_PREMIERE_GAME; ++k)
            B::setCreator(static_cast<B::eModeKind>(k), mOld[k]);
        gSteps = nullptr;
        gOverAfterFirstRound = false;
        gStall = Stall::NONE;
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

// A minigame that fails a ball's step holds the unit (and the main game
// with it) for two minutes; then the unit ends the step, counts its flags
// as raised and goes on, and the operator's log names the game, the step
// and the sub-state once. Until then nothing of the wait is cut short.
TEST_F(MinigameUnit, AMinigameThatFailsABallsStepHoldsTheUnitTwoMinutes) {
    struct Case {
        Stall stall;
        s32 step, subState;
    };
    const Case cases[] = {
        {Stall::POCKET_HELD, 8, cQelMinigameUnitControl::PLAY_WAIT_POCKET_DONE},
        {Stall::POCKET_UNFLAGGED, 8, cQelMinigameUnitControl::PLAY_WAIT_ACCEPTED},
        {Stall::NEXT_HELD, 11, cQelMinigameUnitControl::PLAY_WAIT_NEXT_READY},
    };
    const u32 bound = cQelMinigameUnitControl::kLongStepFrames;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subState);
        gStall = c.stall;
        cQelMinigameUnitControl u(2, 2, &seat);
        for (int i = 0; i < 4; ++i) u.update();
        u.setEndRequest(true);
        for (s32 p : {2, 3, 4, 5, 6}) phase(u, p);
        u.setLastPocket(1);
        testing::internal::CaptureStdout();
        // The pocket's phase; a next round's step comes from the pocket done.
        phase(u, 7, c.step == 8 ? bound - 10 : 20);
        if (c.step == 11) {
            ASSERT_TRUE(u.isPocketDone());
            phase(u, 7, bound - 30);
        }
        EXPECT_EQ(u.getSubState(), c.subState);
        EXPECT_FALSE(c.step == 8 ? u.isPocketDone() : u.isPocketHandled());
        phase(u, 7, 20);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(c.step == 8 ? u.isPocketDone() : u.isPocketHandled());
        const std::string line = "station ST3: slot 2: minigame 1 has held step " + std::to_string(c.step) +
            " for 3600 frames (without a bet, sub-state " + std::to_string(c.subState) + "); the slot goes on\n";
        EXPECT_EQ(log, line);
        // The next ball's steps reach the game again.
        u.setBallNumber(1);
        phase(u, 6);
        EXPECT_EQ(u.getSubState(), cQelMinigameUnitControl::PLAY_BALL);
        EXPECT_TRUE(u.getMinigame()->isIdle());
    }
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
    EXPECT_TRUE(seat.getPremiereBit());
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
    EXPECT_FALSE(seat.getPremiereBit());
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
