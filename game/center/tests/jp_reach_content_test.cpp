// The jackpot's reach with the built content on the null device: the wall
// effect the reach puts up stands while pockets are left, so the reach
// (the music stopped, its sound, the stage thrown off) comes once however
// long the chance goes on.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/VxRandom.h"
#include "engine/core/sResource.h"
#include "engine/effect/rEffect2D.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/scene/sUnit.h"
#include "game/center/modes/cQelJpCenter.h"
#include "game/center/modes/cQelJpCenterStageEffect.h"
#include "game/center/tests/CenterGameHarness.h"
#include "game/center/tests/CenterUnitFrames.h"
#include "game/center/tests/JpWheelFake.h"

namespace jp_reach_content_test {

class ReachSound : public center_game_test::QuietSound {
public:
    void playEventSe(s32 n) override { mSe.push_back(n); }
    void stopBgm(s32) override { ++mStops; }
    std::vector<s32> mSe;
    int mStops = 0;
};

struct BuiltJackpot : center_units_test::UnitFrames {
    sResource resources;
    sEffect effects;
    std::vector<cResource*> held;

    // The stage effects as the content tool built them (the rest of the
    // jackpot's things are left out, each reported).
    void SetUp() override {
        resources.setRootDirectory(QEL_CONTENT_ROOT);
        for (s32 i = 0; i < 18; ++i) {
            const VxDTI* type = i < 15 ? &rEffectList::DTI : &rEffect2D::DTI;
            cResource* r = resources.getResource(type, cQelJpCenterStageEffect::pathOf(i), sResource::REQ_LOAD_NOW);
            ASSERT_NE(r, nullptr) << cQelJpCenterStageEffect::pathOf(i);
            held.push_back(r);
        }
    }
    void TearDown() override {
        center_units_test::UnitFrames::TearDown();
        for (cResource* r : held) r->release();
    }
};

// The wall alone: once played it stands, its sparks raining, for ten
// seconds of frames.
TEST_F(BuiltJackpot, TheWallStandsUntilKilled) {
    cQelJpCenterStageEffect fx;
    fx.playWall();
    ASSERT_NE(fx.mWall.get(), nullptr);
    int stood = 0;
    while (stood < 600 && fx.isWallActive()) {
        frame();
        ++stood;
    }
    EXPECT_EQ(stood, 600);
    // It stood playing: its generator alive through every frame.
    auto* wall = fx.mWall.get() ? fx.mWall->as<uEffect>() : nullptr;
    ASSERT_NE(wall, nullptr);
    EXPECT_GE(wall->mTimer, 599u);
    EXPECT_EQ(wall->mGeneratorMoveNum, 1u);
    fx.killWall();
    frame();
    EXPECT_FALSE(fx.isWallActive());
}

// The first chance held with three pockets left (the wheel takes no
// launch): the scan runs every frame, and the reach comes once.
TEST_F(BuiltJackpot, TheReachStartsOnceWhileTheWallHolds) {
    center_game_test::Blocks b;
    b.common[1] = 0x02;
    cQelJpCenter mode{nullptr, &b.data};
    jp_test::JpWheelFake wheel{&mode};
    wheel.mHoldLaunch = true;
    ReachSound sound;
    VxRandom random{3};
    mode.setSound(&sound);
    mode.setDevices(&wheel);
    mode.setRandom(&random);
    ASSERT_TRUE(mode.init());
    frame();
    for (u32 p = 0; p < 15; ++p) mode.mLit[p] = 1;
    ASSERT_TRUE(mode.requestStep(95));
    for (int f = 0; f < 600; ++f) {
        mode.update();
        frame();
    }
    EXPECT_EQ(mode.mReach, 1);
    EXPECT_EQ(sound.mStops, 1);
    int reachSounds = 0;
    for (s32 n : sound.mSe) reachSounds += n == 54;
    EXPECT_EQ(reachSounds, 1);
    mode.end();
    frame(3);
}

}  // namespace jp_reach_content_test
