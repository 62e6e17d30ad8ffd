// The desert pitfall's falling medal piles, with coins of the test whose
// fall lasts a set number of frames: coins fall one after another, each
// landing grows the tile's counter by its share, the last sets the counter
// to the tile's medals and ends the batch, and only a few landings sound.

#include <gtest/gtest.h>

#include <vector>

#include "game/satellite/minigames/cQelMinigame4CoinDrops.h"

namespace {

class Drops : public cQelMinigame4CoinDrops {
public:
    static constexpr f32 kEnd = 30.0f;
    struct Coin {
        bool visible = false;
        f32 frame = 0.0f;
    };
    // One frame of the coins' motions, then of the batches.
    void frame(bool hasBet = true) {
        for (Coin& c : coins)
            if (c.visible && c.frame < kEnd) c.frame += 1.0f;
        update(hasBet);
    }
    void playCoin(s32 coin, f32 from) override {
        coins[coin] = {true, from};
        ++played;
    }
    void hideCoin(s32 coin) override { coins[coin].visible = false; }
    bool isCoinVisible(s32 coin) const override { return coins[coin].visible; }
    bool isCoinMotionEnd(s32 coin) const override { return coins[coin].frame >= kEnd; }
    f32 getCoinFrame(s32 coin) const override { return coins[coin].frame; }
    void showTileCoin(s32 tile) override { pile[tile] = true; }
    void setCounter(s32 tile) override { setTo.push_back(tile); }
    void addCounter(s32 tile, u32 medals) override { counter[tile] += medals; }
    void playLanding() override { ++landings; }

    Coin coins[kCoins];
    bool pile[kTiles] = {};
    u32 counter[kTiles] = {};
    std::vector<s32> setTo;
    s32 played = 0;
    s32 landings = 0;
};

void runOut(Drops& d, bool hasBet = true) {
    for (int i = 0; i < 200 && !d.isIdle(); ++i) d.frame(hasBet);
}

TEST(Minigame4CoinDrops, ABatchFallsCoinByCoinAndEndsOnTheTilesMedals) {
    Drops d;
    u32 added[16] = {};
    added[5] = 20;  // 8 coins of 2 (the rest shows when the counter is set)
    added[9] = 3;  // 3 coins of 1
    EXPECT_EQ(d.startAdded(added, false), 23u);
    EXPECT_EQ(d.record(5).count, 8);
    EXPECT_EQ(d.record(5).perCoin, 2u);
    EXPECT_EQ(d.record(9).count, 3);
    EXPECT_EQ(d.record(9).index, 0);
    EXPECT_EQ(d.record(0).index, -1);
    EXPECT_EQ(d.played, 2);
    EXPECT_EQ(d.getStartFrame(), 15.0f);

    // The next coin of a tile starts 3 frames after the one before.
    d.frame();
    d.frame();
    EXPECT_EQ(d.played, 2);
    d.frame();
    EXPECT_EQ(d.played, 4);
    EXPECT_EQ(d.record(5).index, 1);

    runOut(d);
    EXPECT_TRUE(d.isIdle());
    EXPECT_EQ(d.played, 11);
    EXPECT_EQ(d.counter[5], 14u);  // seven coins add their share
    EXPECT_EQ(d.counter[9], 2u);
    EXPECT_EQ(d.setTo, (std::vector<s32>{9, 5}));  // the last coins set it, the short batch first
    EXPECT_TRUE(d.pile[5]);
    EXPECT_TRUE(d.pile[9]);
    EXPECT_FALSE(d.pile[0]);
    EXPECT_EQ(d.landings, Drops::kSoundCredit);
}

TEST(Minigame4CoinDrops, InstantBatchesStartTheirFallFromTheTopAndWithoutABetTheCounterIsLeft) {
    Drops d;
    d.start(2, 1, 1, 3, true);
    EXPECT_EQ(d.getStartFrame(), 0.0f);
    EXPECT_EQ(d.coins[16].frame, 0.0f);
    EXPECT_EQ(d.landings, 0);
    runOut(d, false);
    EXPECT_TRUE(d.isIdle());
    EXPECT_TRUE(d.setTo.empty());
    EXPECT_TRUE(d.pile[2]);
    EXPECT_EQ(d.landings, 4);  // a fall that reaches the landing frame sounds
}

TEST(Minigame4CoinDrops, OutOfRangeBatchesAreIgnored) {
    Drops d;
    d.start(-1, 5, 2, 3, false);
    d.start(16, 5, 2, 3, false);
    d.start(3, 5, 0, 3, false);
    EXPECT_TRUE(d.isIdle());
    EXPECT_EQ(d.played, 0);
    d.start(3, 40, 12, 3, false);  // more than 8 coins: 8
    EXPECT_EQ(d.record(3).count, 8);
    EXPECT_EQ(d.record(3).perCoin, 5u);
    runOut(d);
    EXPECT_TRUE(d.isIdle());
}

}  // namespace
