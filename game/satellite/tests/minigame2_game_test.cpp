// Minigame 2 as its unit control drives it: a round, rolls with and
// without a result, the shuffle offer, and a game that is finished or
// replaced, on small layouts and a seat of the test.

#include <gtest/gtest.h>

#include <algorithm>

#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/minigames/cQelMinigame2.h"
#include "game/satellite/minigames/cQelMinigame2Field.h"
#include "game/satellite/minigames/cQelMinigame2UI.h"
#include "game/satellite/records/cQelPayoutMinigames.h"
#include "game/satellite/tests/minigame2_slot_fixture.h"

namespace {

using Game = Minigame2OnSeat;

using Minigame2Game = SlotGameFixture<Game>;

}  // namespace

TEST_F(Minigame2Game, RoundAndRollsCountedOnThePayoutObject) {
    ASSERT_TRUE(run(4));
    EXPECT_TRUE(mGame->getField()->isCardReady());
    cQelPayoutMinigame2* payout = mGame->getPayout();

    mGame->setResult(2);
    ASSERT_TRUE(run(8));
    EXPECT_TRUE(mGame->isResultAccepted());
    EXPECT_TRUE(mGame->isResultApplied());
    EXPECT_EQ(payout->mCounter[cQelMinigame2::kRollTotal], 1);
    EXPECT_EQ(payout->mCounter[cQelMinigame2::kRollOfResult + 2], 1);
    ASSERT_TRUE(run(11));
    EXPECT_TRUE(mGame->isNextReady());

    // A roll without a result counts only in the total, and the field still
    // plays it.
    mGame->clearResult();
    ASSERT_TRUE(run(8));
    EXPECT_EQ(payout->mCounter[cQelMinigame2::kRollTotal], 2);
    s32 perResult = 0;
    for (u32 r = 0; r < 6; ++r) perResult += payout->mCounter[cQelMinigame2::kRollOfResult + r];
    EXPECT_EQ(perResult, 1);
    EXPECT_EQ(mGame->getField()->mTurn, 2);
}

TEST_F(Minigame2Game, ShuffleOfferFollowsTheLastRollOutsideTheChanceStage) {
    ASSERT_TRUE(run(4));
    mGame->setLastRoll(true);
    frame();
    EXPECT_TRUE(mGame->getUI()->isShuffleOffered());
    mGame->getField()->mChance = 2;
    frame();
    EXPECT_FALSE(mGame->getUI()->isShuffleOffered());
}

// A finished or replaced game answers no request: the field does not step.
TEST_F(Minigame2Game, FinishedGameStopsTheField) {
    ASSERT_TRUE(run(4));
    mGame->requestFinish();
    mGame->setResult(0);
    EXPECT_FALSE(run(8, 10));
    EXPECT_EQ(mGame->getField()->mTurn, 0);
}

TEST_F(Minigame2Game, ReplacedGameStopsTheField) {
    ASSERT_TRUE(run(4));
    mGame->setReplaced();
    mGame->setResult(0);
    EXPECT_FALSE(run(8, 10));
    EXPECT_EQ(mGame->getField()->mTurn, 0);
}

TEST_F(Minigame2Game, EndOfGameRequestStaysPending) {
    ASSERT_TRUE(run(4));
    EXPECT_FALSE(run(20, 50));
    EXPECT_EQ(mGame->getState(), 20);
}

TEST_F(Minigame2Game, ALineIsPaidThroughTheCockpitAndTheRollEnds) {
    ASSERT_TRUE(run(4));
    cQelPayoutMinigame2* payout = mGame->getPayout();
    for (u32 i = 0; i < cQelPayoutMinigame2::kPoints; ++i) payout->mPoint[i] = static_cast<s32>(10 * i);
    cQelMinigame2Field* f = mGame->getField();
    const s32 cells[9] = {2, 2, 0, 1, 3, 4, 3, 4, 1};
    const s32 scripts[9] = {0, 0, 1, 0, 0, 0, 0, 0, 0};
    std::copy(cells, cells + 9, f->mCell);
    std::copy(scripts, scripts + 9, f->mScript);
    f->mTurn = 0;
    mGame->setResult(1);  // kind 2 completes the top row
    ASSERT_TRUE(run(8, 2000));
    EXPECT_EQ(f->mTotalLines, 1);
    EXPECT_EQ(payout->mBaseWin, 10u);
    EXPECT_EQ(f->mLinesToGo, 2);
    ASSERT_TRUE(run(11, 2000));
    EXPECT_TRUE(f->isCardReady());
}
