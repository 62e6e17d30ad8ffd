// Minigame 2's shuffle: arrangements that avoid complete lines, reach
// keeping with the rotation fallback, the fifth shuffle restoring the
// card, the animation's length and a roll held over the animation.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/VxRandom.h"
#include "game/satellite/minigames/cQelMinigame2Field.h"
#include "game/satellite/minigames/cQelMinigame2UI.h"
#include "game/satellite/records/cQelPayoutMinigames.h"
#include "game/satellite/tests/MinigameTestSupport.h"

namespace {

using Minigame2ShuffleField = cQelMinigame2Field;

// A cockpit whose shuffle button the seat touches while mTouch is set.
class TouchUI : public cQelMinigame2UI {
public:
    bool mTouch = false;

protected:
    bool isShuffleTouched() const override { return mTouch; }
};

void applyTargets(const Minigame2ShuffleField& f, const s32* in, s32* out) {
    for (s32 i = 0; i < 9; ++i) out[f.mMove[i].mTarget] = in[i];
}

bool isPermutation(const Minigame2ShuffleField& f) {
    bool seen[9] = {};
    for (const auto& m : f.mMove) {
        if (m.mTarget < 0 || m.mTarget > 8 || seen[m.mTarget]) return false;
        seen[m.mTarget] = true;
    }
    return true;
}

TEST(Minigame2Shuffle, WithoutChanceArrangementsAvoidCompleteLines) {
    const s32 card[9] = {1, 1, 2, 2, 3, 3, 4, 4, 0};
    for (u32 seed = 1; seed <= 50; ++seed) {
        gRandom.seed(seed);
        Minigame2ShuffleField f;
        std::copy(card, card + 9, f.mCell);
        f.shuffle(0.0f, false);
        ASSERT_TRUE(isPermutation(f));
        s32 out[9];
        applyTargets(f, f.mCell, out);
        EXPECT_FALSE(Minigame2ShuffleField::hasCompleteLine(out)) << seed;
    }
}

TEST(Minigame2Shuffle, FifthShuffleRestoresTheCardOfTheLastRoll) {
    gRandom.seed(5);
    Minigame2ShuffleField f;
    const s32 card[9] = {1, 2, 3, 4, 0, 0, 0, 0, 0};
    std::copy(card, card + 9, f.mCell);
    s32 cells[9];
    std::copy(card, card + 9, cells);
    for (int n = 1; n <= 5; ++n) {
        std::copy(cells, cells + 9, f.mCell);
        f.shuffle(1.0f, false);
        s32 out[9];
        applyTargets(f, cells, out);
        std::copy(out, out + 9, cells);
    }
    EXPECT_TRUE(std::equal(cells, cells + 9, card));
}

TEST(Minigame2Shuffle, ReachFallsBackToADifferentRotationEachTime) {
    // No arrangement can keep a reach: nothing is scheduled for the next
    // roll, so every attempt fails and the card turns.
    Minigame2ShuffleField f;
    const s32 card[9] = {1, 2, 3, 4, 1, 2, 3, 4, 0};
    std::copy(card, card + 9, f.mCell);
    s32 last = -1;
    for (u32 seed = 1; seed <= 30; ++seed) {
        gRandom.seed(seed);
        f.mShuffleCount = 0;
        f.shuffle(0.0f, true);
        s32 rotation = -1;
        for (s32 r = 0; r < 3; ++r) {
            bool same = true;
            for (s32 i = 0; i < 9; ++i) same = same && f.mMove[i].mTarget == Minigame2ShuffleField::kRotation[r][i];
            if (same) rotation = r;
        }
        ASSERT_NE(rotation, -1) << seed;
        EXPECT_NE(rotation, last);
        EXPECT_EQ(f.mLastRotation, rotation);
        last = rotation;
    }
}

TEST(Minigame2Shuffle, RotationsMapLinesOntoLines) {
    for (const auto& rot : Minigame2ShuffleField::kRotation)
        for (const auto& line : Minigame2ShuffleField::kLine) {
            bool found = false;
            for (const auto& other : Minigame2ShuffleField::kLine) {
                s32 hits = 0;
                for (s32 c : line)
                    for (s32 o : other) hits += rot[c] == o;
                found = found || hits == 3;
            }
            EXPECT_TRUE(found);
        }
}

TEST(Minigame2Shuffle, TheButtonBuysOneShuffleAtATimeWithTheSeatsCredit) {
    MinigameSeat data;
    cQelPayoutMinigame2 payout;
    payout.mAchievementWin = 30;  // the shuffle's price
    TouchUI ui;
    ui.mUnitIndex = 1;
    ui.setPayout2(&payout);
    ui.setSeatData(data.mSeat.get(), &data.mCommon);
    Minigame2ShuffleField f;
    f.setUI(&ui);
    const s32 card[9] = {1, 2, 3, 4, 0, 0, 0, 0, 0};
    std::copy(card, card + 9, f.mCell);

    // Not offered, or not affordable: nothing is bought.
    ui.mTouch = true;
    ui.update();
    EXPECT_FALSE(ui.isShufflePressed());
    ui.setShuffleOffer(true);
    data.mSeat->addCredit(29);
    ui.update();
    EXPECT_FALSE(ui.isShuffleAffordable());
    EXPECT_FALSE(ui.isShufflePressed());
    // Affordable: one press places the price as a bet and starts a shuffle.
    data.mSeat->addCredit(31);
    ui.update();
    ASSERT_TRUE(ui.isShufflePressed());
    EXPECT_EQ(data.mSeat->getCreditRoom(), 30u);
    EXPECT_EQ(payout.mBet, 30u);
    f.update();
    EXPECT_EQ(f.mState, 1);
    // Until the animation ends no second shuffle is bought.
    while (f.mState == 1) {
        ui.update();
        EXPECT_FALSE(ui.isShufflePressed());
        f.update();
    }
    EXPECT_EQ(data.mSeat->getCreditRoom(), 30u);
    ui.update();
    EXPECT_TRUE(ui.isShufflePressed());
}

TEST(Minigame2Shuffle, AnimationLengthAndHeldRoll) {
    for (u32 seed = 1; seed <= 10; ++seed) {
        gRandom.seed(seed);
        MinigameSeat data;
        data.mSeat->addCredit(100);
        TouchUI ui;
        ui.setSeatData(data.mSeat.get(), &data.mCommon);
        ui.setShuffleOffer(true);
        ui.mTouch = true;
        Minigame2ShuffleField f;
        f.setUI(&ui);
        const s32 card[9] = {1, 2, 3, 4, 0, 0, 0, 0, 0};
        const s32 script[9] = {0, 0, 0, 0, 1, 1, 1, 1, 1};
        std::copy(card, card + 9, f.mCell);
        std::copy(script, script + 9, f.mScript);
        ui.update();
        f.update();
        ASSERT_EQ(f.mState, 1);
        f.drop(2);  // arrives during the animation
        EXPECT_EQ(f.mPendingResult, 2);
        EXPECT_EQ(f.mTurn, 0);
        s32 frames = 0;
        while (f.mState == 1 && frames < 100) {
            f.update();
            ++frames;
        }
        EXPECT_GE(frames, 17);
        EXPECT_LE(frames, 21);
        // The roll was played on the new arrangement: the empty cells, now
        // wherever they moved, hold kind 3.
        EXPECT_EQ(f.mTurn, 1);
        EXPECT_EQ(f.mPendingResult, -1);
        EXPECT_EQ(std::count(f.mCell, f.mCell + 9, 3), 6);
        for (s32 i = 0; i < 9; ++i) EXPECT_NE(f.mCell[i], 0);
    }
}

}  // namespace
