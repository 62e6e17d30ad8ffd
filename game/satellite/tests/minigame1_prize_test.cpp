// Minigame 1's prizes: the payout object's prize queue, the prizes a
// collected Mystro block or block hands out, P-balls and FREE balls, bomb
// balls for the next refill, the turn's settlement and the challenge field.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/VxRandom.h"
#include "engine/gui/sGUI.h"
#include "engine/scene/sUnit.h"
#include "game/common/uQelWipeSatellite.h"
#include "game/satellite/minigames/cQelMiniGameSound.h"
#include "game/satellite/minigames/cQelMinigame1Field.h"
#include "game/satellite/records/cQelPayoutMinigames.h"
#include "game/satellite/records/cQelPayoutSatellite.h"
#include "game/satellite/tests/MinigameTestSupport.h"
#include "game/satellite/tests/PayoutTestSupport.h"
#include "testing/WidgetLayout.h"

namespace {

using Minigame1PrizeBall = cQelMinigame1Ball;
using Payout = cQelPayoutMinigame1;

// The field keeps the address of the fixture's payout, so whatever the field draws or settles can
// be read back from mPayout. Members are destroyed in reverse order: mField goes before the payout
// it points to, and mSystem before the link it was given.
class Prizes : public ::testing::Test {
protected:
    void SetUp() override {
        // With a fixed seed the random draws repeat from run to run. A test that wants several
        // outcomes reseeds for itself.
        gRandom.seed(99);
        mField.setPayout(&mPayout);
    }
    void checker() { mField.checker(); }
    Minigame1PrizeBall* put(s32 c, s32 r, s32 kind, s32 mark = 0, bool bomb = false) {
        return mField.put(c, r, kind, mark, bomb);
    }

    PayoutNoLink mLink;
    cQelPayoutSatellite mSystem{&mLink};
    Payout mPayout;
    CueField mField;
};

}  // namespace

TEST_F(Prizes, TheQueueHandsOutTheLastPrizeFirstAndKeepsAChallengeForLast) {
    mPayout.mBet = 100;
    s32 kind = 0, amount = 0;
    // kind starts at 0, which is the medal kind, so the check after this one also shows that a
    // failed pop writes PRIZE_NONE.
    EXPECT_FALSE(mPayout.popResult(kind, amount));
    EXPECT_EQ(kind, Payout::PRIZE_NONE);
    // Only one result can be drawn at a time: weight 1 on it.
    auto drawOnly = [&](u32 j) {
        for (f32& w : mPayout.mPrizeWeight) w = 0.0f;
        mPayout.mPrizeWeight[j] = 1.0f;
        for (u32 k = 1; k < j; ++k) mPayout.mPrizeWeight[k] = 0.0f;
        mPayout.drawResults(1);
    };
    drawOnly(5);  // half the bet in medals
    drawOnly(8);  // bomb balls
    drawOnly(9);  // a challenge behind other prizes takes the head
    ASSERT_EQ(mPayout.getPrizeCount(), 3u);
    // Index 0 is the head and popResult takes from the other end, so the prize held here leaves on
    // the third and last pop.
    EXPECT_EQ(mPayout.getPrize(0).mKind, Payout::PRIZE_CHALLENGE);
    EXPECT_TRUE(mPayout.popResult(kind, amount));
    EXPECT_EQ(kind, Payout::PRIZE_PBALL);
    EXPECT_TRUE(mPayout.popResult(kind, amount));
    EXPECT_EQ(kind, Payout::PRIZE_BOMB);
    EXPECT_TRUE(mPayout.popResult(kind, amount));
    EXPECT_EQ(kind, Payout::PRIZE_CHALLENGE);
    // A medal share that rounds to nothing is a P-ball.
    mPayout.mBet = 4;
    drawOnly(4);
    EXPECT_TRUE(mPayout.popResult(kind, amount));
    EXPECT_EQ(kind, Payout::PRIZE_PBALL);
    mPayout.mBet = 10;
    drawOnly(7);
    EXPECT_TRUE(mPayout.popResult(kind, amount));
    EXPECT_EQ(kind, 0);
    // Result 7 pays twice the bet: 2 x 10 = 20 medals, under kind 0.
    EXPECT_EQ(amount, 20);
}

TEST_F(Prizes, MarkQuotasAimAtTheirTargetsLessTheMarkedBalls) {
    mPayout.mStarted = 1;
    const s32 targets[4] = {5, 6, 7, 8};
    // Four different targets make each quota show which target its colour uses: colour 1 takes the
    // first, 3 the second, 0 the third and 2 the fourth.
    std::copy(targets, targets + 4, mPayout.mMarkTarget);
    mPayout.mBallCount[Payout::BALL_MARKED0 + 0] = 2;  // colour 0 aims at the third target
    mPayout.mBallCount[Payout::BALL_MARKED0 + 3] = 9;  // colour 3 at the second, already past
    mPayout.judge();
    // The third target is 7 and two marked balls are already there, so 7 - 2 = 5 are still wanted.
    EXPECT_EQ(mPayout.mMarkQuota[0], 5);
    EXPECT_EQ(mPayout.mMarkQuota[1], 5);
    EXPECT_EQ(mPayout.mMarkQuota[2], 8);
    // 6 - 9 would be -3; a quota stops at 0 instead of going negative.
    EXPECT_EQ(mPayout.mMarkQuota[3], 0);
}

TEST_F(Prizes, AMystroPrizeIsDrawnWhenCollectedAndGivenWhenShownAndABlockRepeatsIt) {
    mPayout.mBet = 100;
    for (f32& w : mPayout.mPrizeWeight) w = 0.0f;
    mPayout.mPrizeWeight[6] = 1.0f;  // the bet in medals
    checker();
    // The Mystro block goes in at row 15, the bottom row, after checker() has run, and the first
    // update collects it.
    put(3, 15, Minigame1PrizeBall::KIND_MYSTRO);
    mField.update(1.0f);
    EXPECT_EQ(mPayout.getPrizeCount(), 1u);  // drawn at the collection
    // The prize waits in the payout's queue at this point. The field takes it over only when it is
    // shown, which is why the win is still to come.
    EXPECT_EQ(mField.mPrizeKind, Payout::PRIZE_NONE);
    // The loop ends as soon as the win is booked; the limit of 100 frames turns a pickup that
    // never finishes into a failed check instead of a hang.
    for (u32 n = 0; n < 100 && mField.mItemWin == 0; ++n) mField.update(1.0f);
    EXPECT_EQ(mField.mItemWin, 100);
    EXPECT_EQ(mPayout.getPrizeCount(), 0u);
    EXPECT_TRUE(mField.played(116));
    EXPECT_TRUE(mField.played(111));
    // The pickup has to run out before the block goes in, so that the second win can come only
    // from the block.
    for (u32 n = 0; n < 100 && mField.mPickupState != 0; ++n) mField.update(1.0f);
    EXPECT_EQ(mField.mMystroPending, 0);
    EXPECT_EQ(mField.mCollectedCount, 0);

    // A block gives what the last Mystro block gave.
    mField.putBall(5, 15, new Minigame1PrizeBall(Minigame1PrizeBall::KIND_BLOCK, 0, false));
    for (u32 n = 0; n < 200 && mField.mItemWin == 100; ++n) mField.update(1.0f);
    // The block repeats the bet of 100 on top of the first win: 100 + 100 = 200, counted as two
    // medal prizes.
    EXPECT_EQ(mField.mItemWin, 200);
    EXPECT_TRUE(mField.played(109));
    EXPECT_EQ(mPayout.mMedalPrizes, 2u);
}

TEST_F(Prizes, MedalPrizesAddNothingInAGameWithoutBet) {
    cQelMiniGameSound sound;
    // Whether the game runs with a bet is read through the sound object, so this flag alone
    // decides that the 50 medals below are dropped.
    sound.setWithBet(false);
    mField.setSound(&sound);
    mField.mPrizeKind = 0;
    mField.mPrizeAmount = 50;
    // Kind and amount were set by hand, so this call tests the giving of a prize without the queue
    // or the pickup.
    mField.applyPrize();
    EXPECT_EQ(mField.mItemWin, 0);
    EXPECT_EQ(mPayout.mMedalPrizes, 0u);
}

TEST_F(Prizes, APBallRemovesItsColourAsOneChainStep) {
    checker();
    // The arguments are kind, mark, bomb and count. A colour ball with no mark and no bomb flag
    // comes in as a P-ball.
    mField.addIncoming(1, 0, false, 1);
    ASSERT_NE(mField.getIncoming(0), nullptr);
    EXPECT_TRUE(mField.getIncoming(0)->mPBall);
    // 5 frames to its spot, 20 in the pause.
    for (u32 n = 0; n < 40 && mField.mIncomingCount != 0; ++n) mField.update(1.0f);
    EXPECT_EQ(mField.mIncomingCount, 0);
    EXPECT_TRUE(mField.played(137));
    // However many balls of the colour go, the chain grows by one.
    EXPECT_EQ(mField.mChain, 1);
    for (s32 r = 8; r <= 15; ++r)
        for (s32 c = 0; c < 8; ++c) {
            const Minigame1PrizeBall* b = mField.getBall(c, r);
            if (b && b->mKind == 1) {
                // Balls being removed stay in the grid in their vanish state, so they can still be
                // checked here; a cell that is already null is skipped.
                EXPECT_EQ(b->mState, Minigame1PrizeBall::ST_VANISH) << c << "," << r;
            }
        }
}

TEST_F(Prizes, FreeBallsLandOnColourBallsBelowRowEight) {
    // The landing cells are random, so twenty seeds are tried, each on a cleared and newly filled
    // grid.
    for (u32 seed = 1; seed <= 20; ++seed) {
        gRandom.seed(seed);
        mField.clearGrid();
        checker();
        mField.addIncoming(Minigame1PrizeBall::KIND_FREE, Minigame1PrizeBall::kMarkAny, false, 3);
        for (u32 n = 0; n < 10; ++n) mField.stepIncoming();  // they reach their slots
        // The balls must have reached their slots before this flag is set; placeIncoming() then
        // sends them to their cells.
        mField.mIncomingCheck = 1;
        mField.placeIncoming();
        for (s32 i = 0; i < mField.mIncomingCount; ++i) {
            const Minigame1PrizeBall* f = mField.getIncoming(i);
            // Only a ball on its way to a cell has a target row to check; the others are passed
            // over.
            if (f->mState != Minigame1PrizeBall::ST_MOVE_LONG) continue;
            EXPECT_GE(f->mRow, 9) << seed;
        }
        for (u32 n = 0; n < 40 && mField.mIncomingCount != 0; ++n) mField.stepIncoming();
        s32 free = 0;
        for (s32 r = 8; r <= 15; ++r)
            for (s32 c = 0; c < 8; ++c)
                if (mField.getBall(c, r)->mKind == Minigame1PrizeBall::KIND_FREE) {
                    // The lower field starts at row 8, but that row never receives a FREE ball.
                    EXPECT_GE(r, 9);
                    EXPECT_EQ(mField.getBall(c, r)->mMark, Minigame1PrizeBall::kMarkAny);
                    ++free;
                }
        // Three balls came in, yet only one landing is required.
        EXPECT_GE(free, 1) << seed;
        while (mField.mIncomingCount > 0) mField.stepIncoming(), mField.placeIncoming();
    }
}

TEST_F(Prizes, BombBallsBecomeBombsInTheNextRefill) {
    // The bomb flag makes these two balls of colour 2 a promise for later: placing them raises
    // mBombsPending, and no bomb exists until refill().
    mField.addIncoming(2, 0, true, 2);
    for (u32 n = 0; n < 10; ++n) mField.stepIncoming();
    mField.mIncomingCheck = 1;
    mField.placeIncoming();
    EXPECT_EQ(mField.mBombsPending, 2);
    for (u32 n = 0; n < 40 && mField.mIncomingCount != 0; ++n) mField.stepIncoming();
    EXPECT_EQ(mField.mIncomingCount, 0);
    mField.refill();
    s32 bombs = 0;
    // refill() fills rows 0 to 7, above the playing rows, so the new bombs are looked for there.
    for (s32 r = 0; r < 8; ++r)
        for (s32 c = 0; c < 8; ++c)
            if (const Minigame1PrizeBall* b = mField.getBall(c, r); b && b->mBomb) ++bombs;
    EXPECT_EQ(bombs, 2);
    EXPECT_EQ(mField.mBombsPending, 0);
}

TEST_F(Prizes, SettlementBooksTheWinAndTheDiceItems) {
    mField.mDiceItems[0] = Minigame1PrizeBall::KIND_DICE;
    mField.mDiceItems[1] = Minigame1PrizeBall::KIND_DICE;
    mField.mDiceItemCount = 2;
    mField.mChainTotal = 7;
    mPayout.mStarted = 1;
    mField.settle(30, false);
    EXPECT_EQ(mPayout.mBaseWin, 30u);
    EXPECT_EQ(mPayout.mFinalWin, 30u);
    EXPECT_EQ(mPayout.mDiceWon, 2u);
    EXPECT_EQ(mPayout.mChainTotal, 7u);
    // The bins are indexed by chain length: a total of 7 adds one to bin 7.
    EXPECT_EQ(mPayout.mChainBins[7], 1u);
    // Booking empties the item list, count and slots both, so the two dice are not left over for
    // the next turn.
    EXPECT_EQ(mField.mDiceItemCount, 0);
    EXPECT_EQ(mField.mDiceItems[0], Minigame1PrizeBall::KIND_EMPTY);
}

TEST_F(Prizes, TheChallengeFieldIsAChequerboardAndTheOldFieldComesBack) {
    checker();
    Minigame1PrizeBall* old = mField.getBall(4, 12);
    // The return value is a face, not a mark; markOfFace() turns it into the mark that the balls
    // carry.
    const s32 face = mField.buildChallengeField(true);
    const s32 mark = cQelMinigame1Field::markOfFace(face);
    EXPECT_TRUE(mField.isChallengeUp());
    s32 hit = 0;
    for (s32 r = 0; r < 8; ++r)
        for (s32 c = 0; c < 8; ++c) {
            const Minigame1PrizeBall* b = mField.getBall(c, r);
            ASSERT_NE(b, nullptr);
            EXPECT_TRUE(b->isFalling());
            hit += b->mMark == mark;
            EXPECT_EQ(b->mMark != 0, (r + c) % 2 == 0);
        }
    // Marks sit where row + column is even, 32 of the 64 cells, so a count of 32 means that they
    // all match the face.
    EXPECT_EQ(hit, 32);
    for (s32 r = 8; r <= 15; ++r)
        for (s32 c = 0; c < 8; ++c) EXPECT_EQ(mField.getBall(c, r), nullptr);
    mField.restoreField();
    // The same pointer comes back: the old balls are set aside during the challenge and neither
    // copied nor rebuilt.
    EXPECT_EQ(mField.getBall(4, 12), old);
    EXPECT_EQ(mField.getBall(0, 0), nullptr);
}

TEST_F(Prizes, TheChallengeCoversTheSlotWithItsWipeAndGoesOnToItsPlay) {
    // The wipe covers only once it has bound its layout; a challenge whose
    // wipe never covered stayed at its build for good, and the station's
    // roll with it.
    sGUI gui(sGUI::Values{64, 4096, 4096, 1});
    widget_test::Resources layouts;
    widget_test::LayoutDesc wipe;
    wipe.mParts = {"insmlt_mini"};
    // The layout must be registered before the challenge starts, since the wipe has to find it by
    // this name in order to bind.
    layouts.put(uQelWipeSatellite::layoutOf(1), wipe);
    sUnit units{24, 64};
    checker();
    mField.mChallengeState = cQelMinigame1Field::CHALLENGE_BEGIN;
    for (u32 n = 0; n < 200 && mField.mChallengeState != cQelMinigame1Field::CHALLENGE_PLAY; ++n) {
        mField.stepChallenge(1.0f);
        // Both unit passes run after each challenge step, because the wipe is a unit and does not
        // advance through stepChallenge() alone.
        units.update();
        units.updatePassB();
    }
    EXPECT_EQ(mField.mChallengeState, cQelMinigame1Field::CHALLENGE_PLAY);
}
