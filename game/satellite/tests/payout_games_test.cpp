// The per-game payout objects' own rules, with the common table's block
// built in the test and no game flow (so no seat data is settled).

#include <gtest/gtest.h>

#include <string.h>

#include "engine/base/VxBytes.h"
#include "game/common/rQelPayoutMinigameCommon.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/records/cQelPayoutManagedData.h"
#include "game/satellite/records/cQelPayoutSatellite.h"
#include "game/satellite/tests/PayoutTestSupport.h"

namespace {

// Checks the arithmetic and the commits of single payout objects by setting their fields by hand
// and calling the steps directly. A fresh common table is built for each test, and its raw block
// goes to setupFrom, so a test that alters the table does so before that call. The objects are not
// handed mPayout, yet what they commit turns up in its managed data, under the station and the
// entry of the game. mLink stands before mPayout because mPayout is constructed with its address.
class PayoutGames : public ::testing::Test {
protected:
    void SetUp() override { mCommon = new rQelPayoutMinigameCommon(); }
    void TearDown() override { delete mCommon; }
    const u8* block() const { return mCommon->getBlock(); }
    PayoutNoLink mLink;
    cQelPayoutSatellite mPayout{&mLink};
    rQelPayoutMinigameCommon* mCommon = nullptr;
};

}  // namespace

TEST_F(PayoutGames, LuckyChallengeSteps) {
    // The raw values sit on and just beside the steps: 49.9 drops to 30 while 50.0 earns 50, and
    // amounts above 100 stay at 100.
    struct Case {
        f32 raw;
        s32 bonus;
    };
    for (const Case& c : {Case{49.9f, 30}, Case{4.9f, 0}, Case{5.0f, 5}, Case{100.0f, 100}, Case{250.0f, 100},
                          Case{10.5f, 10}, Case{50.0f, 50}})
        EXPECT_EQ(c.bonus, cQelPayoutLuckyChallenge::stepBonus(c.raw)) << c.raw;

    cQelPayoutLuckyChallenge lucky;
    lucky.setupFrom(0, block());  // win odds 1.8, bonus odds 0.2, split 0.3
    lucky.mBet4[0] = 100;
    lucky.mBet4[2] = 500;
    lucky.mBet = 600;
    EXPECT_TRUE(lucky.judge());
    // A bet of 100 wins 100 x 1.8 = 180. Its bonus of 100 x 0.2 = 20 is split 14 to 6, and each
    // part then drops to its step, 10 and 5. The bet of 500 splits 70 to 30 and keeps 50 and 30,
    // so the total is 10 + 5 + 50 + 30 = 95.
    EXPECT_EQ(180, lucky.mWin4[0]);
    EXPECT_EQ(10, lucky.mFirstBonus[0]);  // 14
    EXPECT_EQ(5, lucky.mSecondBonus[0]);  // 6
    EXPECT_EQ(50, lucky.mFirstBonus[2]);  // 70
    EXPECT_EQ(30, lucky.mSecondBonus[2]);  // 30
    EXPECT_EQ(95, lucky.mTotalBonus);
    EXPECT_EQ(600, lucky.mBetCopy);
    lucky.addCount();
    lucky.addCount();
    EXPECT_EQ(13, lucky.countedBonus(10.0f));
    lucky.addCount();
    lucky.addCount();  // past the third chance an amount counts once
    EXPECT_EQ(10, lucky.countedBonus(10.0f));

    cQelPayoutLuckyChallenge2 two;
    two.setupFrom(1, block());
    two.addBet(1, 50);
    two.mCounter[3] = 40;  // the second character's percentage
    EXPECT_TRUE(two.judge());
    // The character's win is held at a hundred times the scale of the total, 4000 against 40.
    EXPECT_EQ(4000, two.mWin4[1]);
    EXPECT_EQ(40, two.mTotalWin);
    EXPECT_EQ(50u, two.mBet);
    two.mCounter[6] = 1;  // void
    two.judge();
    EXPECT_EQ(0, two.mTotalWin);
}

TEST_F(PayoutGames, BossBattleAndJackpotChallenge) {
    cQelPayoutBossBattle boss;
    boss.setupFrom(2, block());
    boss.setRank(2, 500);
    boss.mAttackPoints = 7;
    boss.judge();
    EXPECT_EQ(5, boss.mUnitValue);
    // The product is the unit value times the attack points, 5 x 7. A jackpot clears it on the
    // next judge, although 7 points were set.
    EXPECT_EQ(35, boss.mProduct);
    boss.mJackpot = true;
    boss.judge();
    EXPECT_EQ(0, boss.mProduct);
    EXPECT_EQ(0, boss.mCountedPoints);

    cQelPayoutJpChallenge jp;
    jp.setupFrom(2, block());  // ratio 0.01
    jp.setRank(1, 7);
    EXPECT_EQ(0, jp.mUnitValue);  // 7 x 0.01
    jp.mRatio = 0.5f;
    // The ratio is applied inside setRank, so a changed ratio needs a second call; 7 x 0.5 = 3.5
    // is cut to 3.
    jp.setRank(1, 7);
    EXPECT_EQ(3, jp.mUnitValue);
    jp.mRatio = 0.0f;
    jp.mHits = 4;
    jp.judge();
    // With a ratio of 0, judge replaces the earlier 3 by a unit value of 2, and 2 x 4 hits gives
    // 8.
    EXPECT_EQ(2, jp.mUnitValue);
    EXPECT_EQ(8, jp.mProduct);
}

TEST_F(PayoutGames, PremiumChests) {
    cQelPayoutPremium premium;
    premium.setupFrom(0, block());
    premium.start();
    EXPECT_EQ(1, premium.mHeld);
    premium.mBaseWin = 7;
    premium.drawChests(150);
    EXPECT_EQ(150, premium.mChestCount);
    // The draws are random, so the sums are taken from the chests themselves. The first 100
    // entries must explain the whole win and item count, although 150 chests were asked for.
    u32 fromChests = 0, items = 0;
    for (u32 i = 0; i < 100; ++i) {
        if (premium.mChestKind[i] == 0)
            fromChests += static_cast<u32>(premium.mChestValue[i]);
        else
            ++items;
    }
    EXPECT_EQ(7u + fromChests, premium.mBaseWin);
    EXPECT_EQ(static_cast<s32>(items), premium.mItems[0]);
    // The jump win keeps the base win from before the chests were added.
    EXPECT_EQ(7, premium.mJumpWin);
    premium.judge();
    EXPECT_EQ(premium.mChestValue[0], premium.mCurrentValue);
    EXPECT_EQ(1, premium.mChestIndex);

    // A table whose values are all 0: only (kind 2, value 1) chests.
    cQelPayoutPremium empty;
    // setupFrom gets a bare pointer without a length, so the buffer has the full block size.
    u8 zero[rQelPayoutMinigameCommon::kBlockSize] = {};
    empty.setupFrom(0, zero);
    empty.drawChests(5);
    for (u32 i = 0; i < 5; ++i) {
        EXPECT_EQ(2, empty.mChestKind[i]);
        EXPECT_EQ(1, empty.mChestValue[i]);
    }
    EXPECT_EQ(5, empty.mItems[0]);
    EXPECT_EQ(0u, empty.mBaseWin);
}

TEST_F(PayoutGames, DiceGameResultsCommitEachTime) {
    cQelPayoutDicegame dice;
    mCommon->setF32(0, 5.0f);
    mCommon->setF32(4, 31.0f);
    mCommon->setF32(8, 18.0f);
    dice.setupFrom(1, block());
    u32 total = 0;
    for (int i = 0; i < 500; ++i) {
        const s32 r = dice.drawResult();
        ASSERT_GE(r, 5);
        ASSERT_LE(r, 30);
        ASSERT_EQ(0, r % 5);
        total += static_cast<u32>(r);
    }
    EXPECT_EQ(0u, dice.mBaseWin);
    // Each draw moves its win into the pending entry at once, which leaves the base win at 0 and
    // the entry at the sum of all 500 draws.
    EXPECT_EQ(total, mPayout.getManagedData(1)->getEntry(13).mPendingWin);
    EXPECT_EQ(6, dice.mResultKind);
}

TEST_F(PayoutGames, PremiereGames) {
    cQelPayoutPremiergame1 one;
    one.setupFrom(0, block());  // ratios 0.2, 1.8, 8
    one.mBet = 3;
    one.judge();
    // The odds are ratio x bet: 3 x 0.2 = 0.6 must not fall to 0, 3 x 1.8 = 5.4 gives 5, and 3 x 8
    // gives 24.
    EXPECT_EQ(1, one.mOdds[0]);  // 0.6 becomes 1
    EXPECT_EQ(5, one.mOdds[1]);
    EXPECT_EQ(24, one.mOdds[2]);
    EXPECT_EQ(1, one.mHeld);
    EXPECT_EQ(0, one.getOddsValue(6));

    cQelPayoutPremiergame2 two;
    two.bindStation(1);
    two.start();
    EXPECT_EQ(10, two.mBonus[1000]);
    EXPECT_EQ(0, two.mBonus[0]);
    EXPECT_EQ(0, two.mBonus[15]);
    for (s32 r : two.mJumpResult) EXPECT_TRUE(r == 0 || r == 10 || r == 30 || r == 70) << r;
    EXPECT_EQ(nullptr, two.getClassName());
    two.mBet = 10;
    two.end();
    two.end();  // every call commits
    EXPECT_EQ(20u, mPayout.getManagedData(1)->getEntry(15).mPendingBet);
}

TEST_F(PayoutGames, EmergencyAndChance7CommitOnlyWhatTheyMust) {
    cQelPayoutEmergency e;
    e.setupFrom(0, block());
    e.end();
    EXPECT_EQ(0, e.mEnded);  // nothing to commit: not even ended
    e.mBaseWin = 4;
    // No multiplier is applied here, so the final win is set by hand beside the base win.
    e.mFinalWin = 4;
    e.end();
    EXPECT_EQ(4u, mPayout.getManagedData(0)->getEntry(2).mPendingWin);

    cQelPayoutChance7 c;
    c.mWords[0] = 9;
    c.judge();
    EXPECT_EQ(9, c.mWords[4]);
    c.mBet = 5;
    c.end();
    EXPECT_EQ(0u, mPayout.getManagedData(0)->getEntry(12).mPendingBet);

    cQelPayoutGrummNiBet bet;
    bet.setupFrom(0, block());
    EXPECT_EQ(10, bet.mValue[0]);
    EXPECT_EQ(2, bet.mValue[1]);
    // The emergency game above stays unended in the same state, without bet or win.
    bet.end();  // log-always: committed with nothing
    EXPECT_EQ(1, bet.mEnded);
}
