// The roulette's commands against the wheel and the link data: entry once
// per command, the ball-in waiting for the pocket the control hands over
// (with a sweep first when one is asked for), the queued ball-in of the
// lucky challenge, the boss counts, and the commands that complete at once.
// The pockets run their kind changes without their model resources.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/center/mechanics/sQelCenterSerialInterface.h"
#include "game/center/roulette/cQelRoulette.h"
#include "game/center/roulette/uQelRoulettePocket.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/center/tests/CenterGameHarness.h"

namespace {

class RecordingSound : public cQelSoundCenter {
public:
    void playSe(s32 n) override { mSe.push_back(n); }
    void playVoice(s32 n) override { mVoices.push_back(n); }
    bool isVoiceDone(s32) const override { return true; }
    std::vector<s32> mSe, mVoices;
};

using center_game_test::Blocks;

struct RouletteFixture : ::testing::Test {
    Blocks b;
    RecordingSound sound;
    cQelRoulette roulette{&b.data};
    std::vector<std::unique_ptr<uQelRoulettePocket>> pockets;

    // Pockets the test moves itself (no unit manager runs here).
    void addPockets() {
        for (u32 i = 0; i < cQelRoulette::kPockets; ++i) {
            pockets.push_back(std::make_unique<uQelRoulettePocket>());
            pockets.back()->setKindNow(static_cast<s32>(b.data.getPrevPocketValue(i)));
            roulette.mPocket[i] = pockets.back().get();
        }
    }
    void frame() {
        roulette.update();
        for (auto& p : pockets) p->move();
    }
    // Frames until the command completes (false after `limit`).
    bool runUntilDone(int limit = 2000) {
        for (int f = 0; f < limit; ++f) {
            frame();
            if (roulette.isIdle()) return true;
        }
        return false;
    }
    ~RouletteFixture() override {
        for (auto& link : roulette.mPocket) link = nullptr;
    }
};

TEST_F(RouletteFixture, CommandsWithoutWorkCompleteAtOnceAndRunTheirEntryAgain) {
    for (s32 command : {4, 6, 11, 35, 45, 72, 85, 99}) {
        ASSERT_TRUE(roulette.requestStep(command));
        frame();
        EXPECT_TRUE(roulette.isIdle()) << command;
        EXPECT_EQ(roulette.getState(), 0) << command;
    }
    // Ball-in twice in a row: the second request runs its entry again.
    roulette.setBallIn(3, 3, false);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(roulette.requestStep(38));
        EXPECT_FALSE(roulette.requestStep(38));  // one command at a time
        EXPECT_TRUE(runUntilDone()) << round;
    }
}

TEST_F(RouletteFixture, BallInWaitsForThePocketAndSweepsFirstWhenAsked) {
    roulette.setGameType(9);
    EXPECT_EQ(roulette.mGameType, 1);
    roulette.requestSweep();
    roulette.requestStep(7);
    for (int f = 0; f < 200; ++f) frame();
    EXPECT_FALSE(roulette.isIdle());  // no ball yet
    EXPECT_TRUE(roulette.isSweepDone());
    int sweeps = 0;
    for (s32 se : sound.mSe) sweeps += se == 8;
    EXPECT_EQ(sweeps, 9);  // one sound per pocket pair
    roulette.setBallIn(4, 4, false);
    EXPECT_EQ(roulette.mBallQueue[0], 4);
    EXPECT_TRUE(runUntilDone());
    EXPECT_EQ(roulette.mBallQueue[0], -1);
}

TEST_F(RouletteFixture, NormalBallInShowsTheKindThenTheDrawnKindsAndTheBossTakesTheTarget) {
    for (u32 i = 0; i < 18; ++i) {
        b.data.setPrevPocketValue(i, i % 4);
        b.data.setPocketValue(i, (i + 1) % 4);
    }
    addPockets();
    roulette.setGameType(1);
    roulette.setBossTakesPocket(true);
    roulette.setBallIn(2, 5, false);
    roulette.setBallKind(3);
    roulette.requestStep(7);
    for (int f = 0; f < 10; ++f) frame();
    for (u32 i = 0; i < 18; ++i)
        if (i != 2) {
            EXPECT_EQ(pockets[i]->getKind(), 3) << i;
        }
    EXPECT_TRUE(runUntilDone());
    for (u32 i = 0; i < 18; ++i) {
        if (i == 5) {
            EXPECT_TRUE(pockets[i]->isBossPocket());
        } else {
            EXPECT_EQ(pockets[i]->getKind(), static_cast<s32>((i + 1) % 4)) << i;
        }
    }
}

TEST_F(RouletteFixture, QueuedBallInTakesTheHeadIncludingLuckyPockets) {
    roulette.requestStep(80);
    for (int f = 0; f < 20; ++f) frame();
    EXPECT_FALSE(roulette.isIdle());
    roulette.setBallIn(19, 19, false);
    roulette.setBallIn(7, 7, false);
    EXPECT_TRUE(runUntilDone());
    EXPECT_EQ(roulette.mBallQueue[0], 7);
    roulette.requestStep(80);
    EXPECT_TRUE(runUntilDone());
    EXPECT_EQ(roulette.mBallQueue[0], -1);
}

TEST_F(RouletteFixture, BossCountsSoundOnlyInABossBattleWhenTheyChange) {
    roulette.setGameType(4);
    b.data.setCenterCount1(2);
    roulette.requestStep(40);
    frame();
    EXPECT_EQ(sound.mSe, std::vector<s32>({46}));
    EXPECT_EQ(roulette.mBossCount[0], 2u);
    roulette.requestStep(40);  // unchanged: silent
    frame();
    EXPECT_EQ(sound.mSe.size(), 1u);
    b.data.setCenterCount3(1);
    b.data.setModeSucceeded(true);  // the mode's own event: nothing shown
    roulette.requestStep(40);
    frame();
    EXPECT_EQ(sound.mSe.size(), 1u);
}

TEST_F(RouletteFixture, IdleShowEndsWithASweepAfterEndIdleShow) {
    addPockets();
    roulette.requestStep(2);
    for (int f = 0; f < 30; ++f) frame();
    EXPECT_EQ(roulette.mStep, cQelRoulette::Step::IdleWait);
    roulette.endIdleShow();  // during the pause: the pattern is skipped
    EXPECT_EQ(roulette.mPattern, 0);
    EXPECT_TRUE(runUntilDone());
    int sweeps = 0;
    for (s32 se : sound.mSe) sweeps += se == 8;
    EXPECT_EQ(sweeps, 9);
    // Run into a pattern first, then end it: the pattern finishes before
    // the sweep.
    roulette.requestStep(2);
    for (int f = 0; f < 70; ++f) frame();
    EXPECT_EQ(roulette.mStep, cQelRoulette::Step::IdlePattern);
    roulette.endIdleShow();
    EXPECT_TRUE(runUntilDone());
    for (auto& p : pockets) EXPECT_EQ(p->mLift, 0.0f);
}

TEST_F(RouletteFixture, BossGenerationTurnsKind5And6PocketsAndClearsItsFlag) {
    b.data.setPrevPocketValue(3, 5);
    b.data.setPrevPocketValue(9, 6);
    addPockets();
    roulette.requestStep(41);
    frame();
    frame();
    EXPECT_TRUE(roulette.isDraskGenerated());
    EXPECT_TRUE(pockets[3]->isBossPocket());
    EXPECT_TRUE(pockets[9]->isBossPocket());
    EXPECT_FALSE(pockets[4]->isBossPocket());
    EXPECT_TRUE(runUntilDone());
    EXPECT_FALSE(roulette.isDraskGenerated());
}

TEST_F(RouletteFixture, TheWheelAngleComesFromTheMechanics) {
    sQelCenterSerialInterface serial;
    addPockets();
    serial.mpKurun->mAngle = 90.0f - sQelCenterSerialInterface::cKurun::kAngleOffset;
    frame();
    EXPECT_NEAR(roulette.mWheelAngle, 1.5707963f, 1e-5f);
    EXPECT_NEAR(pockets[17]->mWheelAngle, 1.5707963f, 1e-5f);
}

TEST(RoulettePocket, KindChangeSpinAndLift) {
    uQelRoulettePocket p;
    p.setKindNow(2);
    p.setKind(3, false);
    EXPECT_TRUE(p.isChanging());
    p.setKind(1, true);  // ignored while changing, even with force
    EXPECT_EQ(p.getKind(), 3);
    p.move();
    EXPECT_FALSE(p.isChanging());
    EXPECT_TRUE(p.getPartDisp(uQelRoulettePocket::partOfKind(3)));
    EXPECT_FALSE(p.getPartDisp(uQelRoulettePocket::partOfKind(2)));

    p.startSpin(false);
    int frames = 0;
    while (!p.isStill() && frames < 500) {
        p.move();
        ++frames;
    }
    EXPECT_EQ(frames, 120);  // 360 degrees at 3 per frame, ending at 0
    EXPECT_EQ(p.mSpinAngle, 0.0f);

    p.raise();
    for (int f = 0; f < 40; ++f) p.move();
    EXPECT_EQ(p.mLift, 15.0f);
    EXPECT_TRUE(p.isStill());

    p.makeBossPocket();
    EXPECT_TRUE(p.isBossPocket());
    p.setKindNow(9);  // a kind without parts shows part 0
    EXPECT_TRUE(p.getPartDisp(0));
}

}  // namespace
