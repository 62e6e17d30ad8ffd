// The normal game's stage: its commands wait on what they should (the
// ball's kind, the boss generation, the closing of the bet time), and the
// stage's music follows the bet time, the start, the last ball and the
// boss music.

#include <gtest/gtest.h>

#include <vector>

#include "game/center/roulette/cQelRoulette.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/stage/cQelCenterMain.h"
#include "game/center/state/cQelDataCenter.h"

namespace {

class CenterStageMusicLog : public cQelSoundCenter {
public:
    void playBgm(s32 n) override { mBgm.push_back(n); }
    std::vector<s32> mBgm;
};

TEST(CenterStage, CommandsWaitOnTheBallKindTheBetTimeAndTheBossGeneration) {
    CenterStageMusicLog sound;
    cQelCenterMain stage;
    ASSERT_TRUE(stage.init());
    stage.requestStep(7);
    for (int f = 0; f < 10; ++f) stage.update();
    EXPECT_FALSE(stage.isIdle());  // no ball kind yet
    stage.setBallKind(3);
    stage.update();
    EXPECT_TRUE(stage.isIdle());

    stage.requestStep(12);  // without a roulette: at once
    stage.update();
    EXPECT_TRUE(stage.isIdle());
    EXPECT_TRUE(stage.mStreamChanged);

    stage.requestStep(2);
    stage.update();
    EXPECT_EQ(stage.mStep, cQelCenterMain::BetTime::Shown);
    EXPECT_FALSE(stage.isIdle());
    stage.closeBetTime();
    stage.update();
    EXPECT_TRUE(stage.isIdle());
    EXPECT_EQ(sound.mBgm.back(), 0);

    // The next ball restarts the stage music the boss generation stopped;
    // the last ball has its own.
    stage.mStreamNo = 21;
    stage.mBallCount = 20;
    stage.setBallKind(-1);
    stage.requestStep(7);
    stage.update();
    EXPECT_EQ(sound.mBgm, std::vector<s32>({0, 21, 14}));
    EXPECT_FALSE(stage.mStreamChanged);
}

TEST(CenterStage, Command12WaitsForTheRoulettesBossGeneration) {
    alignas(8) u8 center[cQelDataCenter::kCenterDataSize] = {};
    u8 common[44] = {}, blocks[6 * 152] = {}, words[48] = {};
    cQelDataCenter data{center, common, blocks, words};
    cQelRoulette roulette{&data};
    cQelCenterMain stage{&roulette};
    stage.init();
    stage.requestStep(12);
    roulette.requestStep(12);
    stage.update();
    EXPECT_FALSE(stage.isIdle());  // the roulette has not generated yet
    for (int f = 0; f < 10 && !stage.isIdle(); ++f) {
        roulette.update();
        stage.update();
    }
    EXPECT_TRUE(stage.isIdle());
    for (int f = 0; f < 10 && !roulette.isIdle(); ++f) roulette.update();
    EXPECT_TRUE(roulette.isIdle());
    EXPECT_FALSE(roulette.isDraskGenerated());
}

TEST(CenterStage, StageAndBossMusic) {
    CenterStageMusicLog sound;
    cQelCenterMain stage;
    for (s32 st : {0, 1, 2}) {
        stage.mStage = st;
        for (int i = 0; i < 50; ++i) {
            stage.pickStageMusic();
            const s32 n = stage.mStreamNo;
            static constexpr s32 kMusic[3][3] = {{1, 4, 16}, {6, 21, 22}, {7, 20, 24}};
            const s32* m = kMusic[st];
            EXPECT_TRUE(n == m[0] || n == m[1] || n == m[2]) << n;
        }
    }
    stage.setBossMusic(true);
    const s32 boss = stage.mStreamNo;
    EXPECT_TRUE(boss == 23 || boss == 14);
    const size_t played = sound.mBgm.size();
    stage.setBossMusic(true);  // already on: nothing
    EXPECT_EQ(sound.mBgm.size(), played);
    stage.setBossMusic(false);
    EXPECT_FALSE(stage.mBossStream);
    EXPECT_EQ(sound.mBgm.size(), played + 1);
}

}  // namespace
