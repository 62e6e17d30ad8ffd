// The lucky challenge's stage units: the chests' sinking and rising by
// hits, their sizes, the coins, and the camera's blend between cuts.

#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "game/satellite/modes/uQelLuckyChallengeStage.h"

namespace {

class Chest : public uQelLuckyChallengeSatelliteChest {
public:
    void requestLuckySe(s32 n) override { mLog.push_back(n); }
    void stopLuckySe(s32 n) override { mLog.push_back(-n); }
    std::vector<s32> mLog;
};

class LuckyStage : public ::testing::Test {
protected:
    void frame() {
        mUnits.update();
        mUnits.updatePassB();
    }
    // Moves until the chest rests; the moves taken.
    u32 untilRest(Chest* chest) {
        u32 n = 0;
        do {
            frame();
            ++n;
        } while (!chest->isAtRest() && n < 1000);
        return n;
    }
    sUnit mUnits{16, 64};
};

TEST_F(LuckyStage, ChestsSinkRiseByHitsAndAreSalvagedAtTheThird) {
    auto* chest = new Chest();
    chest->bind(nullptr, 2, 1);
    mUnits.addUnit(11, chest, 1);
    frame();  // its first move
    EXPECT_EQ(untilRest(chest) + 1, 291u);  // passes -580 and is set back
    EXPECT_FLOAT_EQ(chest->getHeight(), -580.0f);
    chest->rise();
    EXPECT_EQ(untilRest(chest), 35u);
    EXPECT_FLOAT_EQ(chest->getHeight(), -440.0f);
    chest->rise();
    chest->rise();  // still rising: ignored
    untilRest(chest);
    EXPECT_EQ(chest->getHits(), 2u);
    EXPECT_FLOAT_EQ(chest->getHeight(), -290.0f);
    EXPECT_FALSE(chest->isSalvaged());
    chest->rise();
    untilRest(chest);
    EXPECT_TRUE(chest->isSalvaged());
    EXPECT_FLOAT_EQ(chest->getHeight(), -150.0f);
    chest->rise();  // a fourth hit does nothing
    frame();
    EXPECT_EQ(chest->getHits(), 3u);
    EXPECT_TRUE(chest->isAtRest());
}

TEST_F(LuckyStage, ChestSizesGrowAndReplayOnlyWhenForced) {
    Chest chest;
    chest.setSize(1, false);
    EXPECT_EQ(chest.getSize(), 1u);
    EXPECT_EQ(chest.mLog, (std::vector<s32>{-21, 21}));
    chest.setSize(1, false);
    chest.setSize(0, false);
    EXPECT_EQ(chest.mLog.size(), 2u);
    chest.setSize(1, true);  // the level-up replays
    EXPECT_EQ(chest.mLog.size(), 4u);
    chest.setSize(2, false);
    EXPECT_EQ(chest.getSize(), 2u);
}

TEST_F(LuckyStage, CoinsSpinAndGoOnceCollected) {
    auto* coin = new uQelLuckyChallengeSatelliteCoin();
    UnitLink link;
    link = coin;
    mUnits.addUnit(12, coin, 1);
    for (u32 i = 0; i < 180; ++i) frame();
    EXPECT_FLOAT_EQ(coin->getSpin(), 0.0f);  // 180 moves of 2 degrees wrap to 0
    coin->collect();
    EXPECT_TRUE(coin->isCollected());
    for (u32 i = 0; i < 3 && link.get(); ++i) frame();
    EXPECT_EQ(link.get(), nullptr);  // no collect effect to wait for
}

TEST_F(LuckyStage, ACameraBlendLastsSixtyThreeMoves) {
    uQelLuckyChallengeSatelliteCamera camera;
    camera.changeCut(0);  // the current cut: nothing
    EXPECT_FALSE(camera.isBlending());
    camera.changeCut(2);
    EXPECT_TRUE(camera.isBlending());
    EXPECT_EQ(camera.mCut, 2u);
    u32 n = 0;
    while (camera.isBlending() && n < 100) {
        camera.mDeltaTime = 2.0f;  // the step does not scale with the frame
        camera.move();
        ++n;
    }
    EXPECT_EQ(n, 63u);
    EXPECT_FLOAT_EQ(camera.getBlend(), 1.0f);
}

}  // namespace
