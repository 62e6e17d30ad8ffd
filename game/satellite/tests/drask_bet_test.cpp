// The boss bet, stepped as the main game steps it: bets placed in the bet
// time, then the balls of the round. Pocket 4 on the first three balls pays
// rate A times the bet total, on the fourth rate B, later nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/satellite/modes/cQelDraskBet.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"

namespace {

class Bet : public cQelDraskBet {
public:
    Bet() : cQelDraskBet(1) {}
    bool preparePayout(cQelPayoutGrummNiBet* payout) override {
        u8 block[64] = {};
        block[36] = 7;  // rate A
        block[40] = 3;  // rate B
        payout->setupFrom(1, block);
        return true;
    }
    bool isButtonTouched() const override { return mTouch; }
    void setTouchArea(bool on) override { mArea.push_back(on); }
    void playSe(s32 n) override { mSe.push_back(n); }
    bool mTouch = false;
    std::vector<bool> mArea;
    std::vector<s32> mSe;
};

class DraskBet : public ::testing::Test {
protected:
    void SetUp() override {
        seat.addCredit(1000);
        bet.setDataSources(&seat, &common);
        ASSERT_TRUE(bet.init());
    }
    void frames(u32 n) {
        for (u32 i = 0; i < n; ++i) bet.update();
    }
    // Posts a step and runs until the bet is idle again (at most 200 frames).
    bool post(s32 step) {
        if (!bet.requestStep(step)) return false;
        for (u32 i = 0; i < 200 && !bet.isIdle(); ++i) bet.update();
        return bet.isIdle();
    }
    void betTime(u32 presses) {
        frames(1);
        ASSERT_TRUE(bet.requestStep(2));
        frames(3);
        ASSERT_EQ(bet.getSubState(), 3);
        for (u32 i = 0; i < presses; ++i) {
            bet.mTouch = true;
            frames(1);
            bet.mTouch = false;
            frames(1);
        }
        bet.closeBets();
        for (u32 i = 0; i < 50 && bet.getState() == 2 && bet.getSubState() < 19; ++i) bet.update();
    }
    // One round: the balls' pockets, then the end of play and the closing.
    void round(const std::vector<s32>& pockets) {
        // The main game waits for the bet time to be answered.
        for (u32 i = 0; i < 50 && !bet.isIdle(); ++i) bet.update();
        ASSERT_TRUE(post(seat.getBossBet() != 0 ? 4 : 5));
        for (s32 p : pockets) {
            bet.setPocket(p);
            ASSERT_TRUE(post(8)) << p;
            bet.nextBall();
            ASSERT_TRUE(post(11));
        }
        ASSERT_TRUE(post(16));
        ASSERT_TRUE(post(19));
    }
    cQelDataSatellite seat;
    cQelDataCommonSatellite common;
    Bet bet;
};

TEST_F(DraskBet, BetsArePlacedInUnitsOfTheSeatsBetStep) {
    const u32 unit = seat.getBetStep();
    ASSERT_GT(unit, 0u);
    betTime(3);
    EXPECT_EQ(seat.getBossBet(), 3 * unit);
    EXPECT_EQ(bet.mSe, (std::vector<s32>{6, 6, 6}));
    EXPECT_EQ(bet.getSubState(), 5);
    EXPECT_TRUE(bet.isIdle());
    EXPECT_EQ(bet.getPlateSequence(), 10021);
    EXPECT_EQ(bet.mArea, (std::vector<bool>{true, false}));
    EXPECT_EQ(bet.getPayout()->mBet, 3 * unit);
}

TEST_F(DraskBet, PocketFourPaysByTheBallItCameOn) {
    struct Case {
        std::vector<s32> pockets;
        u32 rate;
    };
    const Case cases[] = {
        {{4}, 7}, {{0, 1, 4}, 7}, {{0, 1, 2, 4}, 3}, {{0, 1, 2, 3, 4}, 0}, {{5, 5, 5, 5, 5}, 0},
    };
    for (const Case& c : cases) {
        bet.restart();
        bet.mSe.clear();
        seat.resetGames();
        betTime(2);
        const u32 total = seat.getBossBet();
        ASSERT_GT(total, 0u);
        round(c.pockets);
        EXPECT_EQ(bet.getWin(), c.rate * total) << c.pockets.size();
        EXPECT_EQ(bet.getBallsCounted(), c.pockets.size());
        EXPECT_EQ(bet.getPayout()->mCounterA, static_cast<s32>(c.pockets.size()));
        EXPECT_GE(bet.getSubState(), 23);
        const bool won = c.rate != 0;
        EXPECT_EQ(std::count(bet.mSe.begin(), bet.mSe.end(), 98), won ? 1 : 0);
        // Every later step is answered at once.
        EXPECT_TRUE(post(11));
    }
}

TEST_F(DraskBet, WithoutABetTheFlowGoesStraightToTheClosing) {
    betTime(0);
    EXPECT_EQ(bet.getPlateSequence(), 10025);
    round({4, 4});
    EXPECT_EQ(bet.getWin(), 0u);
    EXPECT_GE(bet.getSubState(), 23);
}

TEST_F(DraskBet, NoBetOnceTheCreditRoomIsBelowTheUnit) {
    const u32 unit = seat.getBetStep();
    ASSERT_TRUE(seat.clearCreditToPaid());
    seat.addCredit(unit - 1);
    betTime(2);
    EXPECT_FALSE(bet.isBetPossible());
    EXPECT_EQ(seat.getBossBet(), 0u);
    EXPECT_TRUE(bet.mSe.empty());
}

TEST(DraskBetPicture, ByBetUnit) {
    const std::pair<u32, s32> rows[] = {{10, 10021},  {20, 10022},  {50, 10023},  {100, 10024}, {200, 10025},
                                        {300, 10026}, {400, 10027}, {500, 10028}, {150, 10020}, {5, 10020}};
    for (auto [unit, picture] : rows) EXPECT_EQ(cQelDraskBet::getButtonPicture(unit), picture) << unit;
}

}  // namespace
