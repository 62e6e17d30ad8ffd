// The center's director and its ball game over frames: the start into the
// title, the title's change into a normal game without a new control, a
// whole normal game of twenty balls answered by six stations, the early
// end on a boss pocket, the revival of the last pocket of a kind, the
// holds and the restart, and the title's idle voices.

#include <gtest/gtest.h>

#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uOrthoCamera.h"
#include "game/center/control/cQelCommonGameControlCenter.h"
#include "game/center/control/cQelGameControlCenter.h"
#include "game/center/modes/cQelEmergencyCenter.h"
#include "game/center/modes/cQelLuckyChallengeControlCenter.h"
#include "game/center/screens/QelCenterTimers.h"
#include "game/center/screens/cQelViewControl.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/stage/cQelCenterTimerPair.h"
#include "game/center/stage/cQelSatelliteGameManager.h"
#include "game/center/tests/CenterGameHarness.h"
#include "testing/WidgetLayout.h"

using namespace center_game_test;

namespace {

class VoiceLog : public cQelSoundCenter {
public:
    void playVoice(s32 n) override { mVoices.push_back(n); }
    std::vector<s32> mVoices;
};

struct DirectorFixture : ::testing::Test {
    sUnit units{16, 32};
    sGUI gui{sGUI::Values{64, 4096, 4096, 1}};
    widget_test::Resources resources;
    Blocks b;
    Stations stations{b};
    ScriptedDevices devices;
    VoiceLog sound;
    cQelGameControlCenter control{nullptr, &b.data};

    void SetUp() override {
        widget_test::LayoutDesc desc;
        desc.mParts = {"insanm"};
        resources.put(cQelGameControlCenter::kCoverLayout, desc);
        resources.put(cQelGameControlCenter::kTitleLogoLayout, desc);
        resources.put(qelCenterTimerSettings().mLayout[uQelCommonTimerBase::LAYOUT_GAME], desc);
        cQelGameControlCenter::setRouletteFactory(makeBareRoulette);
        b.record().mSettingsCopy.mTodayBetTime = 3;  // today's bet time
        control.init();
    }
    void TearDown() override {
        control.end();
        cQelGameControlCenter::setRouletteFactory(nullptr);
        units.deleteAllUnits();
    }
    void frame() {
        stations.step();
        control.update();
        units.update();
        units.updatePassB();
        getUnitLinkList().refreshAll();
    }
    template <class Pred>
    bool runUntil(Pred pred, int limit = 40000) {
        for (int f = 0; f < limit; ++f) {
            if (pred()) return true;
            frame();
        }
        return pred();
    }
    cQelCommonGameControlCenter* common() const {
        return control.getControl() && control.getControl()->isKindOf(&cQelCommonGameControlCenter::DTI)
            ? static_cast<cQelCommonGameControlCenter*>(control.getControl())
            : nullptr;
    }
};

TEST_F(DirectorFixture, StartsOnlyWhenAllowedAndRunsIntoTheTitle) {
    for (int f = 0; f < 5; ++f) frame();
    EXPECT_EQ(control.mState, cQelGameControlCenter::State::Start);
    EXPECT_EQ(control.mStep, cQelGameControlCenter::Step::Enter);
    control.allowStart();
    frame();
    frame();
    EXPECT_EQ(control.mState, cQelGameControlCenter::State::Start);
    frame();  // the third update after allowStart
    EXPECT_EQ(control.mState, cQelGameControlCenter::State::Change);
    EXPECT_EQ(control.getRequestedGameType(), cQelGameControlCenter::TYPE_TITLE);
    EXPECT_EQ(b.common[2], 0x02);  // commands reset
    EXPECT_FALSE(control.isFirstGameReady());
    ASSERT_TRUE(runUntil([&] { return control.mState == cQelGameControlCenter::State::Title; }));
    EXPECT_TRUE(control.isFirstGameReady());
    EXPECT_EQ(control.mGameType, cQelGameControlCenter::TYPE_TITLE);
    ASSERT_NE(common(), nullptr);
    EXPECT_EQ(common()->mKind, cQelCommonGameControlCenter::kNormal);
    EXPECT_NE(control.getArchive(cQelGameControlCenter::AR_ROULETTE), nullptr);
    EXPECT_NE(control.getArchive(cQelGameControlCenter::AR_NORMAL), nullptr);
}

TEST_F(DirectorFixture, TitleBecomesANormalGameWithTheSameControlAndAWholeGameRuns) {
    control.allowStart();
    ASSERT_TRUE(runUntil([&] { return control.mState == cQelGameControlCenter::State::Title; }));
    cQelGameControlBase* titleControl = control.getControl();
    ASSERT_TRUE(runUntil([&] { return control.mState == cQelGameControlCenter::State::Normal; }));
    EXPECT_EQ(control.getControl(), titleControl);  // no change of game
    EXPECT_EQ(control.mGameType, cQelGameControlCenter::TYPE_NORMAL);
    EXPECT_EQ(b.common[2], 0x03);
    // Balls go round the field; none lands in a boss pocket.
    for (int i = 0; i < 40; ++i) devices.mPockets.push_back(-1);
    auto* game = common();
    ASSERT_NE(game, nullptr);
    // Pick for each ball a pocket that is not a boss pocket now.
    int balls = 0;
    ASSERT_TRUE(runUntil(
        [&] {
            if (game->mPhase == cQelCommonGameControlCenter::Phase::Ball &&
                game->mStep == cQelCommonGameControlCenter::Step::LaunchBall && devices.mPockets.front() == -1) {
                for (u32 p = 0; p < 18; ++p)
                    if (b.data.getPrevPocketValue(p) != 4) {
                        devices.mPockets.front() = static_cast<s32>(p);
                        break;
                    }
                ++balls;
            }
            return control.mState != cQelGameControlCenter::State::Normal;
        },
        200000));
    EXPECT_EQ(game->mBall, 20u);
    EXPECT_EQ(balls, 20);
    EXPECT_EQ(devices.mCalibrations, 1);
    for (u32 s = 0; s < 6; ++s) EXPECT_EQ(b.ballCount(s), 0);  // the next game was announced
    EXPECT_EQ(control.mState, cQelGameControlCenter::State::Change);
}

// The wheel held by a lucky result that the last round's stop left and no
// game took: each game about to begin (the first from the title, each next
// one at its start) releases it before it waits for the wheel, and plays its
// first ball.
TEST_F(DirectorFixture, EachGameReleasesALeftLuckyResultThatHoldsTheWheelBeforeItPlays) {
    struct HeldWheel : ScriptedDevices {
        bool isWheelReady() override { return !mLeft; }
        void releaseLeftLucky() override {
            if (mLeft) ++mReleases;
            mLeft = false;
        }
        bool mLeft = false;
        int mReleases = 0;
    };
    HeldWheel held;  // in the place of the fixture's devices while it lives
    control.allowStart();
    ASSERT_TRUE(runUntil([&] { return control.mState == cQelGameControlCenter::State::Title; }));
    held.mLeft = true;
    ASSERT_TRUE(runUntil([&] { return control.mState == cQelGameControlCenter::State::Normal; }))
        << "the title never went on to the game";
    EXPECT_EQ(held.mReleases, 1);
    auto* game = common();
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(runUntil([&] {
        return game->mPhase == cQelCommonGameControlCenter::Phase::BeforeFirstBall &&
            game->mStep == cQelCommonGameControlCenter::Step::StartGame;
    }));
    held.mLeft = true;
    ASSERT_TRUE(runUntil([&] { return game->mPhase == cQelCommonGameControlCenter::Phase::Ball; }))
        << "the game stood at its start";
    EXPECT_EQ(held.mReleases, 2);
}

TEST_F(DirectorFixture, ABossPocketEndsTheGameEarly) {
    control.allowStart();
    ASSERT_TRUE(runUntil([&] { return control.mState == cQelGameControlCenter::State::Normal; }));
    auto* game = common();
    // Ball 1 only arms the boss's take-over; from ball 2 on the pocket where
    // the hit kind moved to becomes a boss pocket (no kind is unique, so no
    // revival). Ball 3 is sent to that boss pocket.
    devices.mPockets = {0, 1};
    ASSERT_TRUE(runUntil([&] {
        return game->mBall == 2 && game->mPhase == cQelCommonGameControlCenter::Phase::Ball &&
            game->mStep == cQelCommonGameControlCenter::Step::LaunchBall;
    }));
    s32 boss = -1;
    for (u32 p = 0; p < 18; ++p)
        if (b.data.getPrevPocketValue(p) == 4) boss = static_cast<s32>(p);
    ASSERT_GE(boss, 0);
    EXPECT_EQ(boss, game->mHitPocket);
    devices.mPockets = {boss};
    ASSERT_TRUE(runUntil([&] {
        return game->mPhase == cQelCommonGameControlCenter::Phase::Results ||
            control.mState != cQelGameControlCenter::State::Normal;
    }));
    EXPECT_EQ(game->mBall, 3u);
    EXPECT_TRUE(game->isEnding());
    EXPECT_EQ(devices.mCalibrations, 1);
}

// A station that never counts the boss pocket's ball holds the game after
// it (the results wait for every station's count): the operator's log names
// the step, the ball and that station, once, and says when the game went on.
TEST_F(DirectorFixture, AStepThatStandsNamesItsWaitInTheLogAndWhenItWentOn) {
    control.allowStart();
    ASSERT_TRUE(runUntil([&] { return control.mState == cQelGameControlCenter::State::Normal; }));
    auto* game = common();
    devices.mPockets = {0, 1};
    ASSERT_TRUE(runUntil([&] {
        return game->mBall == 2 && game->mPhase == cQelCommonGameControlCenter::Phase::Ball &&
            game->mStep == cQelCommonGameControlCenter::Step::LaunchBall;
    }));
    devices.mPockets = {game->mHitPocket};
    ASSERT_TRUE(runUntil([&] { return game->mStep == cQelCommonGameControlCenter::Step::DecideNextBall; }));
    ASSERT_EQ(game->mLottery.mPocketKind, 4);
    // ST3 misses the last ball: its count stays at 2.
    b.blocks[152 * 2 + 3] = 2;
    testing::internal::CaptureStdout();
    for (u32 f = 0; f < cQelCommonGameControlCenter::kLongWaitFrames * 2; ++f) frame();
    const std::string held = testing::internal::GetCapturedStdout();
    EXPECT_EQ(game->mStep, cQelCommonGameControlCenter::Step::DecideNextBall);
    const std::string line = "cQelCommonGameControlCenter: the normal game has stood 7200 frames in phase 4, step 22, "
                             "ball 3, pocket kind 4: roulette idle";
    EXPECT_NE(held.find(line), std::string::npos) << held;
    EXPECT_NE(held.find("ST2 0c/0b/3, ST3 0c/0b/2, ST4 0c/0b/3"), std::string::npos) << held;
    EXPECT_EQ(held.find("has stood", held.find("has stood") + 1), std::string::npos) << held;  // once
    testing::internal::CaptureStdout();
    b.blocks[152 * 2 + 3] = 3;
    ASSERT_TRUE(runUntil([&] { return game->mPhase == cQelCommonGameControlCenter::Phase::Results; }));
    const std::string on = testing::internal::GetCapturedStdout();
    EXPECT_NE(on.find("frames in phase 4, step 22: now phase 8, step 50, ball 3"), std::string::npos) << on;
}

TEST_F(DirectorFixture, TheLastPocketOfAKindIsRevived) {
    control.allowStart();
    ASSERT_TRUE(runUntil([&] { return control.mState == cQelGameControlCenter::State::Normal; }));
    auto* game = common();
    devices.mPockets = {0};
    ASSERT_TRUE(runUntil([&] {
        return game->mBall == 1 && game->mPhase == cQelCommonGameControlCenter::Phase::Ball &&
            game->mStep == cQelCommonGameControlCenter::Step::LaunchBall;
    }));
    // Leave exactly one pocket of kind 2 on the field and send ball 2 there.
    s32 only = -1;
    for (u32 p = 0; p < 18; ++p) {
        if (b.data.getPrevPocketValue(p) == 2) {
            if (only < 0)
                only = static_cast<s32>(p);
            else
                b.data.setPrevPocketValue(p, 1);
        }
    }
    ASSERT_GE(only, 0);
    devices.mPockets = {only};
    ASSERT_TRUE(runUntil([&] {
        return game->mStep == cQelCommonGameControlCenter::Step::WaitRevival ||
            game->mStep == cQelCommonGameControlCenter::Step::DecideNextBall;
    }));
    EXPECT_EQ(game->mStep, cQelCommonGameControlCenter::Step::WaitRevival);  // the revival runs
}

TEST_F(DirectorFixture, HoldsSuspendAndOnlyTheLastClearRestartsIntoTheTitle) {
    control.raiseHold1();  // ignored in state 0
    EXPECT_FALSE(control.isSuspendRequest());
    control.allowStart();
    ASSERT_TRUE(runUntil([&] { return control.mState == cQelGameControlCenter::State::Normal; }));
    control.raiseHold1();
    control.raiseHold2();
    control.raiseHold3();
    frame();
    EXPECT_EQ(control.mState, cQelGameControlCenter::State::ForcedStop);
    ASSERT_TRUE(runUntil([&] { return control.mStep == cQelGameControlCenter::Step::WaitResumed; }));
    control.clearHold1();
    control.clearHold3();
    for (int f = 0; f < 100; ++f) frame();
    EXPECT_EQ(control.mStep, cQelGameControlCenter::Step::WaitResumed);
    EXPECT_TRUE(control.isSuspended());
    control.clearHold2();
    ASSERT_TRUE(runUntil([&] { return control.mState == cQelGameControlCenter::State::Title; }));
    ASSERT_NE(common(), nullptr);
    EXPECT_EQ(common()->mKind, cQelCommonGameControlCenter::kNormal);
    EXPECT_EQ(control.mGameType, cQelGameControlCenter::TYPE_NORMAL);
}

TEST_F(DirectorFixture, TitleQueuesItsIdleVoicesEveryThreeMinutes) {
    b.record().mSettingsCopy.mEcoMode = 1;
    for (u32 s = 0; s < 6; ++s) b.setLinkFlags(s, 1 | 16);  // nobody playing
    control.allowStart();
    ASSERT_TRUE(runUntil([&] {
        return control.mState == cQelGameControlCenter::State::Title &&
            control.mStep == cQelGameControlCenter::Step::WaitNextGame;
    }));
    sound.mVoices.clear();
    for (u32 f = 0; f < cQelGameControlCenter::kTitleFrames; ++f) frame();
    EXPECT_EQ(control.mTitleCycles, 1u);
    EXPECT_EQ(sound.mVoices, std::vector<s32>({338}));
    for (u32 f = 0; f < cQelGameControlCenter::kTitleFrames + 1; ++f) frame();
    EXPECT_EQ(sound.mVoices, std::vector<s32>({338, 338, 228}));
    EXPECT_EQ(control.mState, cQelGameControlCenter::State::Title);
}

TEST_F(DirectorFixture, AnEmergencyWithItsEventGoesIntoTheLuckyChallengeWithItsModeObject) {
    control.allowStart();
    ASSERT_TRUE(runUntil([&] { return control.mState == cQelGameControlCenter::State::Normal; }));
    devices.mEmergency = true;  // the normal game's emergency draw says yes
    for (u32 st = 0; st < 6; ++st) b.blocks[152 * st + 0x48] = 1;  // every station bets
    ASSERT_TRUE(runUntil([&] { return control.mState == cQelGameControlCenter::State::Emergency; }, 400000));
    EXPECT_EQ(control.mGameType, cQelGameControlCenter::TYPE_EMERGENCY);
    auto* emergency = common();
    ASSERT_NE(emergency, nullptr);
    EXPECT_EQ(emergency->mKind, cQelCommonGameControlCenter::kEmergency);
    cQelGameBase* mode = emergency->getMode();
    b.data.setModeSucceeded(true);  // the sea battle's own event
    ASSERT_TRUE(runUntil([&] { return control.mState != cQelGameControlCenter::State::Emergency; }, 400000));
    EXPECT_EQ(control.mState, cQelGameControlCenter::State::Lucky);  // no change of game, no wipe
    EXPECT_EQ(control.mGameType, cQelGameControlCenter::TYPE_EMERGENCY);
    ASSERT_NE(control.getControl(), nullptr);
    ASSERT_TRUE(control.getControl()->isKindOf(&cQelLuckyChallengeControlCenter::DTI));
    auto* lucky = static_cast<cQelLuckyChallengeControlCenter*>(control.getControl());
    EXPECT_EQ(static_cast<cQelGameBase*>(lucky->mpMode), mode);
    EXPECT_EQ(lucky->mTakenOver, 1);
    EXPECT_EQ(lucky->mpMode->mLucky, 1u);
}

TEST_F(DirectorFixture, Ball7RunsTheCentrePocketEventAndALuckyPocketPlaysTheSameBallAgain) {
    control.allowStart();
    ASSERT_TRUE(runUntil([&] { return control.mState == cQelGameControlCenter::State::Normal; }));
    auto* game = common();
    // Ball 1 falls into a lucky pocket: it does not count, the wheel goes
    // to move 1 again and the same ball number is played once more.
    devices.mPockets = {19};
    ASSERT_TRUE(runUntil([&] { return game->mStep == cQelCommonGameControlCenter::Step::OpenBossNotice; }));
    EXPECT_EQ(game->mBall, 0u);
    EXPECT_EQ(devices.mLed.back(), 51);
    ASSERT_TRUE(runUntil([&] {
        return game->mStep == cQelCommonGameControlCenter::Step::WaitBallIn && game->mMoveNumber == 1u &&
            devices.mMove == 1u;
    }));
    EXPECT_EQ(game->mBall, 0u);
    EXPECT_EQ(game->mLottery.mLuckyStopped, 0);
    // Balls 1-7 into pockets that are no boss pockets; after ball 7 the
    // centre-pocket event stops the lucky device once.
    ASSERT_TRUE(runUntil(
        [&] {
            if (game->mPhase == cQelCommonGameControlCenter::Phase::Ball &&
                game->mStep == cQelCommonGameControlCenter::Step::LaunchBall && devices.mPockets.empty()) {
                for (u32 p = 0; p < 18; ++p)
                    if (b.data.getPrevPocketValue(p) != 4) {
                        devices.mPockets.push_back(static_cast<s32>(p));
                        break;
                    }
            }
            return game->mBall == 7u && game->mStep == cQelCommonGameControlCenter::Step::StopLuckyDevice;
        },
        200000));
    ASSERT_TRUE(runUntil([&] { return game->mLottery.mLuckyStopped != 0; }));
    EXPECT_EQ(devices.mLed.back(), 49);
    ASSERT_TRUE(runUntil([&] { return game->mPhase == cQelCommonGameControlCenter::Phase::AfterBall; }));
    EXPECT_EQ(devices.mLed.back(), 50);
}

// The normal game's bet time runs on its timers: once every station has
// answered, the seconds of today's bet time go to the common block one by
// one, sixty frames each, and the bet closes when they run out.
TEST_F(DirectorFixture, TheBetTimeCountsTodaysSecondsIntoTheCommonBlock) {
    control.allowStart();
    ASSERT_TRUE(runUntil([&] { return control.mState == cQelGameControlCenter::State::Normal; }));
    auto* game = common();
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(runUntil([&] { return game->mStep == cQelCommonGameControlCenter::Step::WaitLastSecond; }));
    ASSERT_NE(game->mTimers.getTimerB(), nullptr);
    EXPECT_TRUE(game->mTimers.getTimerB()->isOpen());
    std::vector<u8> shown;
    int frames = 0;
    while (game->mStep != cQelCommonGameControlCenter::Step::WaitBetClosed && frames < 1000) {
        if (shown.empty() || shown.back() != b.common[10]) shown.push_back(b.common[10]);
        frame();
        ++frames;
    }
    EXPECT_EQ(shown, (std::vector<u8>{3, 2, 1, 0}));
    EXPECT_GE(frames, 180);
    EXPECT_LE(frames, 182);
    EXPECT_EQ(b.common[2], 0x08);  // the bet closed on every station
}

// The bet timers as the controls hold them: B counts at sixty frames a
// second and A shows what B counts; a pair without its layout stands as
// shown and run out at once instead of holding the game.
TEST_F(DirectorFixture, TheTimerPairCountsOnBAndShowsOnA) {
    cQelCenterTimerPair pair;
    pair.create(3, false, 2, 0x200000);
    ASSERT_NE(pair.getTimerB(), nullptr);
    ASSERT_NE(pair.getTimerA(), nullptr);
    EXPECT_EQ(pair.getTimerB()->getFlags() & cUnit::FLAG_DISPLAY, 0u);  // hidden
    EXPECT_FALSE(pair.isActive());  // new until the unit system has run them
    frame();
    ASSERT_TRUE(pair.isActive());
    pair.open(true);
    ASSERT_TRUE(runUntil([&] { return pair.isOpen(); }, 600));
    EXPECT_EQ(pair.getCurrentTime(), 3u);
    frame();
    EXPECT_EQ(pair.getCurrentTime(), 3u);  // not counting until told
    pair.setCount(true);
    std::vector<u32> shownOnA;
    int frames = 0;
    while (!pair.isTimeOut() && frames < 1000) {
        frame();
        ++frames;
        if (shownOnA.empty() || shownOnA.back() != pair.getTimerA()->getCurrentTime())
            shownOnA.push_back(pair.getTimerA()->getCurrentTime());
    }
    EXPECT_EQ(frames, 180);
    EXPECT_EQ(shownOnA, (std::vector<u32>{2, 1, 0}));
    pair.close();
    ASSERT_TRUE(runUntil([&] { return pair.isClosed(); }, 600));
    pair.kill();
    EXPECT_FALSE(pair.exists());
}

TEST(CenterGameControl, ATimerPairWithoutItsLayoutStandsAsRunOut) {
    sUnit units{16, 32};
    widget_test::Resources empty;  // no timer layout
    cQelCenterTimerPair missing;
    missing.create(20, true, 1, 0x80000);
    EXPECT_TRUE(missing.exists());
    EXPECT_TRUE(missing.isActive());
    EXPECT_TRUE(missing.isOpen());
    EXPECT_TRUE(missing.isTimeOut());
    EXPECT_TRUE(missing.isClosed());
}

TEST(CenterGameControl, WipeKindsAndArchivesByType) {
    for (s32 t = 0; t < 10; ++t) {
        for (s32 x : {6, 8}) {
            EXPECT_EQ(cQelGameControlCenter::wipeKindOf(x, t), 13);
            EXPECT_EQ(cQelGameControlCenter::wipeKindOf(t, x), 13);
        }
        EXPECT_EQ(cQelGameControlCenter::wipeKindOf(t, 0), 13);
    }
    EXPECT_EQ(cQelGameControlCenter::wipeKindOf(0, 9), 4);
    EXPECT_EQ(cQelGameControlCenter::wipeKindOf(5, 7), 2);
    EXPECT_EQ(cQelGameControlCenter::wipeKindOf(2, 3), 4);
    EXPECT_EQ(cQelGameControlCenter::wipeKindOf(-1, 3), 13);
    using G = cQelGameControlCenter;
    EXPECT_TRUE(G::usesArchive(3, G::AR_EMERGENCY));
    EXPECT_TRUE(G::usesArchive(2, G::AR_LUCKY));
    EXPECT_FALSE(G::usesArchive(9, G::AR_BOSS));
    EXPECT_FALSE(G::usesArchive(6, G::AR_ROULETTE));
    for (s32 t : {1, 2, 3, 4, 5, 7, 9}) EXPECT_TRUE(G::usesArchive(t, G::AR_ROULETTE));
}

// A mode's own camera takes viewport 0 and goes with its mode (a boss
// battle's, a jackpot's); the next change of game shows the current view
// with the view control's camera again, though the view has not changed.
struct ViewedDirector : DirectorFixture {
    sCamera cameras;
    cQelViewControl view;
};

TEST_F(ViewedDirector, AChangeOfGameGivesTheCurrentViewItsCameraAgain) {
    view.start();
    control.mpOwner = &view;
    auto* modeCamera = new uOrthoCamera();
    ASSERT_TRUE(units.addUnit(10, modeCamera, 0));
    cameras.setViewportCamera(0, modeCamera);
    cameras.getViewport(2).mVisible = true;
    modeCamera->kill();
    frame();
    EXPECT_EQ(cameras.getViewportCamera(0), nullptr);

    control.allowStart();
    ASSERT_TRUE(runUntil([&] { return control.mState == cQelGameControlCenter::State::Title; }));
    EXPECT_EQ(view.getView(), 0u);
    ASSERT_NE(view.getCamera(), nullptr);
    EXPECT_EQ(cameras.getViewportCamera(0), view.getCamera());
    for (u32 v = 0; v < cQelViewControl::kViewports; ++v) EXPECT_EQ(cameras.getViewport(v).mVisible, v == 0) << v;
}

}  // namespace
