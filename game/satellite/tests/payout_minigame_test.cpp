// What the minigames' payout objects share: the multiplier probabilities
// and draw, point values, and the dice events.

#include <gtest/gtest.h>

#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/records/cQelPayoutManagedData.h"
#include "game/satellite/records/cQelPayoutMinigame.h"
#include "game/satellite/records/cQelPayoutSatellite.h"
#include "game/satellite/tests/PayoutTestSupport.h"

namespace {

class PayoutMinigameGame : public cQelPayoutMinigame {
public:
    PayoutMinigameGame() { mKind = 6; }
    const char* getTablePath() const override { return "st\\payout\\minigame1"; }
    f64 getSpecialScale() const override { return 0.5; }
};

class PayoutMinigame : public ::testing::Test {
protected:
    PayoutNoLink mLink;
    cQelPayoutSatellite mPayout{&mLink};
    rQelPayoutMinigame1 mTable;
};

}  // namespace

TEST_F(PayoutMinigame, MultiplierProbabilities) {
    PayoutMinigameGame plain;
    plain.setupWith(0, 3, mTable, false, 10, 1);
    EXPECT_EQ(3, plain.mParameter);
    EXPECT_NEAR(0.503f, plain.mP[1], 1e-6);  // 1 - 0.497
    f32 expected = 0.0f;
    for (s32 k = 1; k <= 7; ++k) expected += cQelPayoutBase::getPayoutMultiplier(k) * plain.mP[k];
    EXPECT_NEAR(1.0f / expected, plain.mNormaliser, 1e-5);
    EXPECT_FLOAT_EQ(0.2f, plain.mBase);
    EXPECT_EQ(1, plain.mTendency);

    // A factor of 1.5 (a seat far below its rate) raises p2 to p7 by half;
    // p1 never below 0.
    cQelPayoutManagedData* seat = mPayout.getManagedData(0);
    seat->setRate(90);
    seat->entry(0).mBet = seat->entry(6).mBet = 1000000;
    seat->updateRate(0);
    seat->updateRate(6);
    PayoutMinigameGame raised;
    raised.setupWith(0, 0, mTable, false, 10, 0);
    EXPECT_NEAR(0.294f * 1.5f, raised.mP[2], 1e-6);
    EXPECT_NEAR(1.0f - 0.497f * 1.5f, raised.mP[1], 1e-5);
    EXPECT_FLOAT_EQ(1.5f, raised.mFactor);
    PayoutMinigameGame capped;
    capped.setupWith(0, 0, mTable, true, 10, 7);
    EXPECT_EQ(0.0f, capped.mP[1]);
    EXPECT_EQ(0, capped.mTendency);  // tendencies other than 1 and 2 use table 0
    EXPECT_FLOAT_EQ(0.1f, capped.mBase);  // special: scaled

    // The special setting never draws kind 1.
    for (int i = 0; i < 300; ++i) {
        PayoutMinigameGame g;
        g.setupWith(0, 0, mTable, true, 10, 0);
        ASSERT_GE(g.mDrawnKind, 2);
        ASSERT_LE(g.mDrawnKind, 7);
    }
}

TEST_F(PayoutMinigame, ThresholdDecidesTheMultiplier) {
    for (u32 bet : {9u, 10u}) {
        PayoutMinigameGame g;
        g.setupWith(1, 0, mTable, true, 10, 0);
        g.mBet = bet;
        g.mBaseWin = 100;
        g.start();
        g.end();
        if (bet < 10) {
            EXPECT_EQ(0, g.mMultiplier);
            EXPECT_EQ(100u, g.mFinalWin);
        } else {
            EXPECT_EQ(g.mDrawnKind, g.mMultiplier);
            EXPECT_GE(g.mFinalWin, 120u);
        }
    }
    EXPECT_TRUE(mPayout.isMinigamePlayed(1));
}

TEST_F(PayoutMinigame, PointValues) {
    mPayout.getManagedData(0)->setRate(90);
    PayoutMinigameGame g;
    g.setupWith(0, 0, mTable, false, 10, 0);
    g.mNormaliser = 1.0f;
    // (0.9 - 0.1) x 100 / 0.2 x 1 x 2 + 0.5 = 800.5
    EXPECT_EQ(800, g.pointValue(100, 2.0f));
    EXPECT_EQ(0, g.pointValue(0, 2.0f));
    g.mBase = 0.0f;
    EXPECT_EQ(0, g.pointValue(100, 2.0f));
}

TEST_F(PayoutMinigame, DiceEvents) {
    // Threshold 5; events 0-2 always place 21 on slots 1, 2, 3; event 3 never.
    mTable.setS32(0, 5);
    for (u32 i = 0; i < 3; ++i) {
        mTable.setF32(4 + 4 * i, 1.0f);
        mTable.setS32(136 + 4 * i, static_cast<s32>(i + 1));
        mTable.setS32(268 + 4 * i, 21);
    }
    mTable.setF32(400, 1.0f);  // event 0 always appears
    PayoutMinigameGame g;
    g.setupWith(0, 0, mTable, true, 10, 0);
    EXPECT_EQ(0, g.placeDice(4, 0, true));  // below the threshold
    EXPECT_EQ(0, g.mEventsTried);
    EXPECT_EQ(1, g.placeDice(7, 4, true));
    EXPECT_EQ(3, g.mSlotsSet);
    EXPECT_EQ(0, g.mDicePlaced);  // the game's count, not the slots'
    EXPECT_EQ(30, g.mSlot[0].mValue);
    EXPECT_EQ(40, g.mSlot[1].mValue);  // equal to the slot before: raised
    EXPECT_EQ(30, g.mSlot[2].mValue);
    EXPECT_EQ(3, g.mNextEvent);
    // A record with placement probability 0 stays the next one.
    g.placeDice(20, 7, true);
    EXPECT_EQ(3, g.mNextEvent);
    EXPECT_EQ(16, g.mEventsTried);

    // After a placement of 30 on slot 1: 30, 30, 40 become 30, 40, 50 and
    // 30, 30, 30 become 30, 40, 30.
    for (s32 third : {40, 30}) {
        PayoutMinigameGame h;
        h.setupWith(0, 0, mTable, true, 10, 0);
        h.mSlot[1] = {30, 0};
        h.mSlot[2] = {third, 0};
        h.mEvent[0] = {1, 1.0f, 30, 0.0f};
        h.placeDice(5, 4, true);
        EXPECT_EQ(30, h.mSlot[0].mValue);
        EXPECT_EQ(40, h.mSlot[1].mValue);
        EXPECT_EQ(third == 40 ? 50 : 30, h.mSlot[2].mValue);
    }

    // Once at event 32, it serves every later step.
    PayoutMinigameGame k;
    k.setupWith(0, 0, mTable, false, 10, 0);
    for (auto& e : k.mEvent) e = {9, 1.0f, 0, 0.0f};  // slot 9 places nothing
    k.placeDice(45, 0, false);
    EXPECT_EQ(32, k.mNextEvent);
    EXPECT_EQ(0, k.mSlotsSet);
}
