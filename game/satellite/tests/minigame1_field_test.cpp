// Minigame 1's ball field: the hit of a roll's face, falls and chains of
// groups, bombs, the collection of bottom-row items, dice marks, refills
// that never complete a line of three, and the roll preview's simulation.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/VxRandom.h"
#include "game/satellite/minigames/cQelMinigame1Field.h"
#include "game/satellite/records/cQelPayoutMinigames.h"
#include "game/satellite/tests/MinigameTestSupport.h"

namespace {

using Ball = cQelMinigame1Ball;

class BallField : public ::testing::Test {
protected:
    void SetUp() override {
        gRandom.seed(1234);
        mField.setPayout(&mPayout);
    }
    void checker() { mField.checker(); }
    Ball* put(s32 c, s32 r, s32 kind, s32 mark = 0, bool bomb = false) { return mField.put(c, r, kind, mark, bomb); }
    // Two resting rows without a group; the marked 1 at (2, 15) holds up a
    // 0 that completes the bottom row 0 0 0 0 once the 1 is gone.
    void fallScenario(bool block) {
        const s32 bottom[8] = {0, 0, 1, 0, 2, 3, 2, 3};
        const s32 above[8] = {1, 2, 0, 1, 3, 2, 3, 2};
        for (s32 c = 0; c < 8; ++c) {
            put(c, 15, bottom[c], c == 2 ? 2 : 0);
            put(c, 14, above[c]);
        }
        put(2, 13, 2);
        if (block) {
            put(6, 15, Ball::KIND_BLOCK);
            put(6, 14, 0);
        }
    }
    s32 kindAt(s32 c, s32 r) const {
        const Ball* b = mField.getBall(c, r);
        return b ? b->mKind : -1;
    }
    // Frames until nothing moves (at most 400); false when it never rests.
    bool settle() {
        for (u32 n = 0; n < 400; ++n) {
            mField.update(1.0f);
            if (mField.isQuiet() && mField.mIdleFrames > 3) return true;
        }
        return false;
    }

    cQelPayoutMinigame1 mPayout;
    CueField mField;
};

}  // namespace

TEST_F(BallField, FacesPickTheirMarks) {
    const s32 marks[] = {2, 4, 1, 3, 5, 6};
    for (s32 f = 0; f < 6; ++f) EXPECT_EQ(cQelMinigame1Field::markOfFace(f), marks[f]) << f;
    EXPECT_EQ(cQelMinigame1Field::markOfFace(9), 0);
}

TEST_F(BallField, AFaceThatHitsNothingEndsTheTurnAtOnce) {
    checker();
    put(0, 15, 1, 2);  // mark 2: face 0
    mField.applyDiceResult(1);
    EXPECT_TRUE(mField.mTurnDone);
    EXPECT_EQ(mField.mLastFace, -1);
    EXPECT_EQ(mField.mChain, 0);
    EXPECT_FALSE(mField.played(102));
}

TEST_F(BallField, FreeBallsGoWithEveryFaceAndFaceFiveTakesEveryMark) {
    struct Case {
        s32 face;
        bool free, mark1, mark3;
        s32 chain;
    };
    for (const Case& k :
         {Case{2, true, true, false, 0}, Case{4, true, false, false, 0}, Case{5, true, true, true, 3}}) {
        SetUp();
        mField.clearGrid();
        checker();
        Ball* f = put(0, 10, Ball::KIND_FREE, Ball::kMarkAny);
        Ball* m1 = put(1, 12, 0, 1);
        Ball* m3 = put(2, 13, 2, 3);
        Ball* above = put(3, 7, 1, 1);  // not in the visible rows
        mField.applyDiceResult(k.face);
        EXPECT_EQ(f->mMatched != 0, k.free) << k.face;
        EXPECT_EQ(m1->mMatched != 0, k.mark1) << k.face;
        EXPECT_EQ(m3->mMatched != 0, k.mark3) << k.face;
        EXPECT_FALSE(above->mMatched);
        EXPECT_EQ(mField.mChain, k.chain);
        EXPECT_FALSE(mField.mTurnDone);
        EXPECT_TRUE(mField.played(102));
    }
}

TEST_F(BallField, AHitBallFallsInAndItsGroupClearsAsTheNextChain) {
    fallScenario(false);
    mField.applyDiceResult(0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(mField.mChain, 2);
    EXPECT_EQ(mField.mChainTotal, 2);
    // Cues: the hit, chain 1, the landing, chain 2.
    std::vector<s32> order;
    for (s32 cue : mField.mCues)
        if (cue == 102 || cue == 155 || cue == 103 || cue == 140) order.push_back(cue);
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(std::vector<s32>(order.begin(), order.begin() + 4), (std::vector<s32>{102, 155, 103, 140}));
    // What stood above came down in its column.
    const s32 bottom[8] = {1, 2, 2, 1, 2, 3, 2, 3};
    for (s32 c = 0; c < 8; ++c) EXPECT_EQ(kindAt(c, 15), bottom[c]) << c;
    for (s32 c = 0; c < 4; ++c) EXPECT_EQ(kindAt(c, 14), -1) << c;
    EXPECT_EQ(kindAt(2, 13), -1);
}

TEST_F(BallField, ABombSparesRowEightItemsAndFarCells) {
    checker();
    put(3, 10, Ball::KIND_BOMB);
    Ball* top = put(3, 8, 0);  // (0,-2): row 8 is never hit
    Ball* block = put(4, 10, Ball::KIND_BLOCK);  // (1,0): an item
    Ball* diag = put(2, 9, 1);  // (-1,-1)
    Ball* far = put(3, 13, 1);  // (0,3): out of reach
    Ball* reach = put(5, 10, 2);  // (2,0)
    mField.update(1.0f);
    EXPECT_EQ(mField.getBall(3, 10)->mState, Ball::ST_VANISH);
    EXPECT_EQ(diag->mState, Ball::ST_VANISH);
    EXPECT_EQ(reach->mState, Ball::ST_VANISH);
    EXPECT_NE(top->mState, Ball::ST_VANISH);
    EXPECT_NE(block->mState, Ball::ST_VANISH);
    EXPECT_NE(far->mState, Ball::ST_VANISH);
    EXPECT_EQ(mField.mChain, 1);
    EXPECT_TRUE(mField.played(131));
}

TEST_F(BallField, AClearedBombBallBecomesABombThatBlastsAsTheNextChain) {
    checker();
    Ball* b = put(4, 12, 1, 4, true);
    mField.applyDiceResult(1);  // mark 4
    for (u32 n = 0; n < 40 && b->mKind != Ball::KIND_BOMB; ++n) mField.update(1.0f);
    ASSERT_EQ(mField.getBall(4, 12), b);
    EXPECT_EQ(b->mKind, Ball::KIND_BOMB);
    EXPECT_EQ(mField.mChain, 1);
    mField.update(1.0f);
    EXPECT_EQ(b->mState, Ball::ST_VANISH);
    EXPECT_EQ(mField.mChain, 2);
    EXPECT_TRUE(mField.played(131));
}

TEST_F(BallField, BottomRowItemsAreCollectedAsAChainStep) {
    checker();
    put(5, 15, Ball::KIND_DICE);
    mField.update(1.0f);
    EXPECT_EQ(mField.getBall(5, 15), nullptr);
    ASSERT_NE(mField.getCollected(0), nullptr);
    EXPECT_EQ(mField.getCollected(0)->mState, Ball::ST_LEAVE);
    EXPECT_EQ(mField.mDiceCollected, 1);
    EXPECT_EQ(mField.mChain, 1);
    EXPECT_TRUE(mField.played(108));
}

TEST_F(BallField, ABlockIsTakenOnlyOnceSeenAtTheBottom) {
    checker();
    put(2, 15, Ball::KIND_BLOCK);
    mField.update(1.0f);
    EXPECT_NE(mField.getBall(2, 15), nullptr);
    EXPECT_TRUE(mField.mBlockAtBottom);
    mField.update(1.0f);
    EXPECT_EQ(mField.getBall(2, 15), nullptr);
    EXPECT_EQ(mField.mBlocksPending, 1);
    EXPECT_TRUE(mField.mCollecting);
}

// Every collected slot holds a Mystro block waiting for its pickup and one
// more stands in the bottom row: the pickup, which waits for a quiet field,
// still runs (the item below waits for the slot it frees), so the blocks
// are taken one after another and the turn can end.
TEST_F(BallField, AFullCollectedListStillPicksUpItsMystroBlocks) {
    for (s32 i = 0; i < cQelMinigame1Field::kCollected; ++i) mField.park(i, Ball::KIND_MYSTRO);
    put(3, 15, Ball::KIND_MYSTRO);
    mField.mMystroReady = 1;
    ASSERT_FALSE(mField.isQuiet());
    bool picked = false;
    for (u32 n = 0; n < 200 && !picked; ++n) {
        mField.update(1.0f);
        picked = mField.mpPickupItem != nullptr;
    }
    EXPECT_TRUE(picked);
    for (u32 n = 0; n < 400 && mField.getBall(3, 15); ++n) mField.update(1.0f);
    EXPECT_EQ(mField.getBall(3, 15), nullptr);  // taken into the slot freed
    EXPECT_EQ(mField.mCollectedCount, cQelMinigame1Field::kCollected);
}

TEST_F(BallField, MarksTakeTwoInTheBottomRowAndOneAbove) {
    checker();
    mPayout.mMarkQuota[0] = 20;
    mPayout.mMarkQuota[1] = 1;
    mField.assignMarks();
    s32 perRow[16] = {}, colour1 = 0;
    for (s32 r = 8; r <= 15; ++r)
        for (s32 c = 0; c < 8; ++c) {
            const Ball* b = mField.getBall(c, r);
            if (b->mMark == 1) ++perRow[r];
            if (b->mMark == 2) ++colour1;
            if (b->mMark != 0) {
                EXPECT_EQ(b->mMark, b->mKind + 1);
            }
        }
    EXPECT_EQ(perRow[15], 2);
    for (s32 r = 8; r < 15; ++r) EXPECT_EQ(perRow[r], 1) << r;
    EXPECT_EQ(colour1, 1);
    EXPECT_TRUE(mField.played(101));
    EXPECT_FALSE(mField.mMarksPending);
}

TEST_F(BallField, RefilledBallsNeverCompleteALineOrCornerOfThree) {
    for (u32 seed = 1; seed <= 40; ++seed) {
        gRandom.seed(seed);
        mField.clearGrid();
        // A few old balls at the bottom the new ones must respect.
        put(0, 15, 0);
        put(1, 15, 0);
        put(7, 15, 3);
        put(7, 14, 3);
        mField.refill();
        // The new balls wait in rows 0-7, each in the column of its cell: the
        // landed picture: rows 8-15 of the new balls are rows 0-7 now.
        s32 picture[8][16];
        for (s32 c = 0; c < 8; ++c)
            for (s32 r = 8; r <= 15; ++r) {
                const Ball* old = mField.getBall(c, r);
                const Ball* fresh = mField.getBall(c, r - 8);
                picture[c][r] = old ? old->mKind : fresh ? fresh->mKind : -1;
            }
        for (s32 r = 8; r <= 15; ++r)
            for (s32 c = 0; c < 8; ++c) {
                const s32 k = picture[c][r];
                if (k < 0 || k > 3) continue;
                if (c + 2 < 8) {
                    EXPECT_FALSE(picture[c + 1][r] == k && picture[c + 2][r] == k) << seed;
                }
                if (r + 2 <= 15) {
                    EXPECT_FALSE(picture[c][r + 1] == k && picture[c][r + 2] == k) << seed;
                }
                if (c + 1 < 8 && picture[c + 1][r] == k) {
                    const bool corner = (r > 8 && (picture[c][r - 1] == k || picture[c + 1][r - 1] == k)) ||
                        (r < 15 && (picture[c][r + 1] == k || picture[c + 1][r + 1] == k));
                    EXPECT_FALSE(corner) << seed << " at " << c << "," << r;
                }
            }
        EXPECT_TRUE(mField.mMarksPending);
    }
}

TEST_F(BallField, ThePreviewSimulatesPassesWithoutCountingItems) {
    fallScenario(true);
    EXPECT_EQ(mField.simulateFace(0), 2);  // the hit, then the row of four
    EXPECT_EQ(mField.simulateFace(1), 1);  // nothing hit; the block alone does not count
    // Nothing changed on the real grid.
    EXPECT_EQ(kindAt(2, 15), 1);
    EXPECT_FALSE(mField.getBall(2, 15)->mMatched);
    mField.showPreview();
    EXPECT_EQ(mField.mPreviewFace[0], 0);
    EXPECT_EQ(mField.mPreviewCount[0], 2);
}

TEST_F(BallField, MystroAndDiceItemsDropIntoFreeColumns) {
    checker();
    for (s32 c = 0; c < 8; ++c) put(c, 7, 0);
    EXPECT_FALSE(mField.spawnMystroBlock());  // row 7 full
    EXPECT_FALSE(mField.dropDiceItem(true));
    mField.putBall(4, 7, nullptr);
    EXPECT_TRUE(mField.dropDiceItem(false));
    EXPECT_EQ(kindAt(4, 7), Ball::KIND_DICE);
    EXPECT_FALSE(mField.getBall(4, 7)->mVisible);
    EXPECT_EQ(mField.mDiceColumns, 1u << 4);
    EXPECT_EQ(mPayout.mDicePlaced, 1);
}
