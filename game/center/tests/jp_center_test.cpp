// The jackpot chance on the center: the announcer's queue, the pocket sheet
// with its special pockets and bonus balls, the reach, the opening lottery
// and the states as the game control requests them, over frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "engine/core/VxRandom.h"
#include "game/center/modes/cQelJpCenter.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/sound/cQelSoundQueue.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/center/tests/JpWheelFake.h"

using jp_test::JpWheelFake;

namespace {

// Voices play until the test finishes them; effects finish at once.
class JpCenterSoundLog : public cQelSoundCenter {
public:
    void playEventSe(s32 n) override { mSe.push_back(n); }
    void stopEventSe(s32) override {}
    bool isEventSeDone(s32) const override { return true; }
    void playSe(s32 n) override { mCommonSe.push_back(n); }
    // A common voice is logged as 1000 + n, so that it shares one ordered list with the event
    // voices without being mistaken for one: common voice 7 shows as 1007, event voice 5 as 5.
    void playVoice(s32 n) override { mVoices.push_back(1000 + n); }
    void playEventVoice(s32 n) override { mVoices.push_back(n); }
    bool isVoiceDone(s32 n) const override { return mAutoFinish || !playing(1000 + n); }
    bool isEventVoiceDone(s32 n) const override { return mAutoFinish || !playing(n); }
    void stopAllVoice() override { ++mVoiceStops; }
    void playBgm(s32 n) override { mBgm.push_back(n); }
    void stopBgm(s32) override {}
    void setBankSet(s32 set) override { mBank = set; }

    // Just the newest line can be playing. finishCurrent stores the list's length: with one line
    // logged, mFinished goes from 0 to 1 and the line is over, and the next push makes the size 2,
    // so the new line plays again.
    bool playing(s32 v) const { return !mVoices.empty() && mVoices.back() == v && mFinished < mVoices.size(); }
    void finishCurrent() { mFinished = mVoices.size(); }
    s32 count(const std::vector<s32>& list, s32 n) const {
        return static_cast<s32>(std::count(list.begin(), list.end(), n));
    }

    std::vector<s32> mSe, mCommonSe, mVoices, mBgm;
    size_t mFinished = 0;
    // While this is true every voice counts as done when asked, so waits on speech cost next to
    // nothing. Tests that need a line to hold the queue set it to false and call finishCurrent
    // themselves.
    bool mAutoFinish = true;
    s32 mVoiceStops = 0;
    s32 mBank = -1;
};

class JpCenterSceneLog : public cQelJpCenter::Scene {
public:
    void bossHurt() override { ++mHurts; }
    void lightPocket(s32 p) override { mLit.push_back(p); }
    void playWall() override {
        // mWall is inherited, not declared here. Setting it keeps the wall standing after the
        // call, and mWalls counts how often the reach asked for it.
        mWall = true;
        ++mWalls;
    }
    void playCut(s32 c) override { mCuts.push_back(c); }
    void showNotice(s32 kind, s32 balls) override {
        if (kind == NOTICE_BALL_SHOT) mBallShots.push_back(balls);
    }
    s32 mHurts = 0, mWalls = 0;
    std::vector<s32> mLit, mCuts, mBallShots;
};

struct JpFixture : ::testing::Test {
    // The order of the members matters: the mode takes the address of data and the wheel that of
    // the mode, so each must be built before its user and is destroyed after it.
    cQelDataCenter data;
    JpCenterSoundLog sound;
    JpCenterSceneLog scene;
    VxRandom random{77};
    cQelJpCenter mode{nullptr, &data};
    JpWheelFake wheel{&mode};
    u8* common = data.getCommon();

    void SetUp() override {
        // Bits 0 to 5 stand for the six stations. They must be set before init, which reads them
        // to learn who takes part.
        common[1] = 0x3F;
        mode.setSound(&sound);
        mode.setScene(&scene);
        mode.setDevices(&wheel);
        mode.setRandom(&random);
        ASSERT_TRUE(mode.init());
    }
    // Requests the state and runs frames until it is done; false when it
    // is not done within the limit.
    bool play(s32 state, int limit = 5000) {
        // A refused request gives false as well, so ASSERT_TRUE(play(...)) covers both a refusal
        // and a state that hangs.
        if (!mode.requestStep(state)) return false;
        for (int f = 0; f < limit; ++f) {
            mode.update();
            if (mode.isIdle()) return true;
        }
        return false;
    }
    void litAllBut(s32 dark) {
        // The lit pockets are the low numbers: litAllBut(5) lights 0 to 12 and leaves 13 to 17
        // dark, so scripts must aim at the top numbers to light something new.
        for (s32 p = 0; p < 18 - dark; ++p) mode.mLit[p] = 1;
    }
};

// ---- Voice queue ----

TEST(JpSoundQueue, StartsAtOnceWhenIdleAndWaitsForTheLineBefore) {
    JpCenterSoundLog sound;
    sound.mAutoFinish = false;
    cQelSoundQueue q(&sound);
    q.pushVoice(5);
    q.pushCommon(7);
    EXPECT_EQ(sound.mVoices, std::vector<s32>({5}));
    for (int i = 0; i < 10; ++i) q.update();
    EXPECT_EQ(sound.mVoices, std::vector<s32>({5}));
    sound.finishCurrent();
    q.update();
    EXPECT_EQ(sound.mVoices, std::vector<s32>({5, 1007}));
    sound.finishCurrent();
    q.update();
    EXPECT_TRUE(q.isEmpty());
}

TEST(JpSoundQueue, APauseOfOneSecondStartsTheNextVoiceOnTheSixtiethUpdate) {
    JpCenterSoundLog sound;
    cQelSoundQueue q(&sound);
    q.pushPause(1);
    q.pushVoice(9);
    // This loop makes 59 updates. The one after it ends the pause and starts the voice in the same
    // call, so no frame is lost between the two.
    for (int i = 1; i < 60; ++i) q.update();
    EXPECT_TRUE(sound.mVoices.empty());
    q.update();
    EXPECT_EQ(sound.mVoices, std::vector<s32>({9}));
}

TEST(JpSoundQueue, APauseOfNoLengthEndsRatherThanHoldingTheQueue) {
    JpCenterSoundLog sound;
    cQelSoundQueue q(&sound);
    q.pushPause(0);
    q.update();
    EXPECT_TRUE(q.isEmpty());
}

TEST(JpSoundQueue, CutKeepsOnlyThePlayingLineAndEmptiesAPause) {
    JpCenterSoundLog sound;
    sound.mAutoFinish = false;
    cQelSoundQueue q(&sound);
    q.pushVoice(1);
    q.pushVoice(2);
    q.pushVoice(3);
    // Voice 1 is playing and stays; 2 and 3 are dropped. Voice 4 then queues behind 1, which makes
    // two entries.
    q.cut();
    q.pushVoice(4);
    EXPECT_EQ(q.mUsed, 2u);
    sound.finishCurrent();
    q.update();
    EXPECT_EQ(sound.mVoices, std::vector<s32>({1, 4}));

    cQelSoundQueue paused(&sound);
    paused.pushPause(3);
    paused.pushVoice(8);
    // Here the entry in front is a pause, which has no sound to let finish, so the cut removes it
    // too and the next voice starts as it is pushed.
    paused.cut();
    EXPECT_TRUE(paused.isEmpty());
    paused.pushVoice(6);
    EXPECT_EQ(sound.mVoices.back(), 6);
}

TEST(JpSoundQueue, PushesAfterFiftyAreLostUntilTheQueueRunsEmpty) {
    JpCenterSoundLog sound;
    cQelSoundQueue q(&sound);
    q.pushPause(100);
    // The pause takes entry 0 and voices 1 to 49 fill entries 1 to 49. Voices 50 to 59 find the
    // queue full and leave no trace. No update runs, so nothing is taken out in between.
    for (s32 i = 1; i < 60; ++i) q.pushVoice(i);
    EXPECT_EQ(q.mUsed, 50u);
    EXPECT_EQ(q.mEntries[49].voice, 49);
}

// ---- States and the sheet ----

TEST_F(JpFixture, StatesWithoutAHandlerAreDoneInTheirFirstFrame) {
    for (s32 state : {91, 101, 88, 106, 500}) {
        ASSERT_TRUE(mode.requestStep(state)) << state;
        mode.update();
        EXPECT_TRUE(mode.isIdle()) << state;
    }
}

TEST_F(JpFixture, InitReadsTheTakingPartStationsAndSwitchesTheSoundScene) {
    common[1] = 0x05;
    // A second mode is needed because the fixture's own has already read 0x3F. The value 0x05 has
    // bits 0 and 2 set, so station 1 stays out, with rank -1 and amount 0.
    cQelJpCenter other(nullptr, &data);
    other.setSound(&sound);
    ASSERT_TRUE(other.init());
    EXPECT_EQ(sound.mBank, 4);
    EXPECT_EQ(other.mTakesPart[0], 1);
    EXPECT_EQ(other.mTakesPart[1], 0);
    EXPECT_EQ(other.mTakesPart[2], 1);
    EXPECT_EQ(other.mRank[1], -1);
    EXPECT_EQ(other.mAmount[1], 0);
}

TEST_F(JpFixture, ASecondBallInALitPocketLightsNothingAndTheBossIsHitOnlyForNewPockets) {
    // Five results, one new pocket: the repeats of 4 and the numbers 25 and -1 count as seen but
    // light nothing, so 18 dark pockets become 17.
    wheel.mScript = {4, 4, 25, -1, 4};
    ASSERT_TRUE(mode.requestStep(95));
    mode.update();  // entry launches the first burst; the scan runs
    EXPECT_EQ(scene.mLit, std::vector<s32>({4}));
    EXPECT_EQ(scene.mHurts, 1);
    EXPECT_EQ(sound.count(sound.mSe, 54), 1);
    EXPECT_EQ(common[34], 17);
    EXPECT_EQ(mode.mResultsSeen, 5);
    // Another scan over the same five results must not hit the boss again; mResultsSeen already
    // stands at 5.
    mode.update();
    EXPECT_EQ(scene.mHurts, 1);
}

// The wheel still holds the last game's balls when the first chance begins,
// and its count starts again once its board takes the event's first launch:
// none of the old balls lights a pocket or banks a bonus, and none of the
// event's own is passed over.
TEST_F(JpFixture, TheFirstChanceTakesItsOwnBallsAndNoneOfTheLastGames) {
    // Two ordinary pockets and a special one are left over, so a scan that took old results would
    // show up both in the lit list and in mSpecialHits.
    wheel.mResults = {2, 7, 19};
    wheel.mHoldLaunch = true;
    wheel.mScript = {10, 11, 12, 13, 14};
    ASSERT_TRUE(mode.requestStep(95));
    mode.update();  // the first burst asked for
    mode.update();
    EXPECT_TRUE(scene.mLit.empty());
    EXPECT_EQ(mode.mSpecialHits, 0);
    EXPECT_EQ(common[34], 18);
    wheel.startGame();
    mode.update();
    wheel.land();
    mode.update();
    EXPECT_EQ(scene.mLit, std::vector<s32>({10, 11, 12, 13, 14}));
    // The 18 dark pockets less the event's own five.
    EXPECT_EQ(common[34], 13);
}

TEST_F(JpFixture, SpecialPocketsBankFiveBallsEachAndAFourthIsIgnored) {
    // The first three balls bank 5 each, which makes 15. The second 18 is the fourth special hit
    // and adds nothing to the count, the stock or the lamps.
    wheel.mScript = {18, 20, 19, 18, 3};
    ASSERT_TRUE(mode.requestStep(95));
    mode.update();
    EXPECT_EQ(mode.mSpecialHits, 3);
    EXPECT_EQ(mode.mBonusStock, 15);
    EXPECT_EQ(common[36], 15);
    EXPECT_EQ(mode.mSpecialOrder[0], 0);
    EXPECT_EQ(mode.mSpecialOrder[1], 2);
    EXPECT_EQ(mode.mSpecialOrder[2], 1);
    EXPECT_EQ(sound.count(sound.mSe, 62), 3);
    ASSERT_EQ(wheel.mLamps.size(), 3u);
    EXPECT_EQ(wheel.mLamps.back().pattern, 55);
    // The sum is compared, not the single lamps, so the check does not depend on which parameter
    // belongs to which pocket.
    EXPECT_EQ(wheel.mLamps.back().p1 + wheel.mLamps.back().p2 + wheel.mLamps.back().p3, 3);
}

TEST_F(JpFixture, TheReachStartsOnceAndItsMusicFollowsSixtyOneFramesLater) {
    litAllBut(5);
    // Balls 13 and 14 bring the five dark pockets down to three, which starts the reach. The three
    // repeats of 13 change nothing.
    wheel.mScript = {13, 14, 13, 13, 13};
    ASSERT_TRUE(mode.requestStep(95));
    mode.update();
    EXPECT_EQ(common[34], 3);
    EXPECT_EQ(scene.mWalls, 1);
    EXPECT_EQ(mode.mReach, 1);
    EXPECT_EQ(mode.mBgmChange, 3);
    EXPECT_EQ(sound.mVoices.back(), 158);  // three left
    // The request's own frame counts as the first of the sixty-one.
    for (int f = 0; f < 59; ++f) mode.update();
    // One update before the loop and 59 in it make 60, so the music is still due; the next update
    // is the sixty-first.
    EXPECT_EQ(sound.count(sound.mBgm, 26), 0);
    mode.update();
    EXPECT_EQ(sound.count(sound.mBgm, 26), 1);
    // A further pocket goes while the wall stands. The reach condition still holds then, but the
    // wall must not be put up a second time.
    wheel.mScript = {15};
    for (int f = 0; f < 200; ++f) mode.update();
    EXPECT_EQ(scene.mWalls, 1);
}

TEST_F(JpFixture, TheLastPocketWinsTheJackpotAndTheFirstChanceSkipsThePresentation) {
    litAllBut(1);
    wheel.mScript = {17};
    ASSERT_TRUE(mode.requestStep(95));
    mode.update();
    EXPECT_EQ(common[34], 0);
    // Bit 0x20 marks the jackpot as won; after a failed event it stays clear.
    EXPECT_EQ(common[26] & 0x20, 0x20);
    EXPECT_EQ(mode.mStep, cQelJpCenter::Step::Won);
    for (int f = 0; f < 10 && !mode.isIdle(); ++f) mode.update();
    EXPECT_TRUE(mode.isIdle());
    EXPECT_EQ(sound.count(sound.mSe, 49), 0);  // no star presentation
}

TEST_F(JpFixture, AWinInTheSecondChanceShowsTheStarBeforeItEnds) {
    // The first chance has to run to its end before the pockets are lit, so that the winning ball
    // falls in state 96, where the star is shown.
    ASSERT_TRUE(play(95, 20000));
    litAllBut(1);
    wheel.mScript = {17};
    ASSERT_TRUE(play(96, 20000));
    EXPECT_EQ(common[34], 0);
    EXPECT_EQ(sound.count(sound.mSe, 49), 1);
    EXPECT_EQ(sound.count(sound.mSe, 69), 1);
    EXPECT_EQ(wheel.mLamps.back().pattern, 59);
}

TEST_F(JpFixture, TheOpeningLotteryLightsThreeDifferentPocketsFromTheSeed) {
    ASSERT_TRUE(play(93));
    EXPECT_EQ(scene.mLit.size(), 3u);
    EXPECT_EQ(std::set<s32>(scene.mLit.begin(), scene.mLit.end()).size(), 3u);
    EXPECT_EQ(common[34], 15);
    // The same seed draws the same pockets.
    VxRandom again{77};
    // This holds as long as neither init nor the lottery draws a number before the first pocket.
    // An extra draw earlier on would shift the result.
    const s32 a = static_cast<s32>(again.next() % 18);
    EXPECT_EQ(scene.mLit[0], a);
}

TEST_F(JpFixture, TheBestStationTakesTheLowerNumberOnATieAndSetsTheSide) {
    struct Case {
        u8 takes[6];
        s32 amount[6];
        s32 best, side, cut, both;
    } cases[] = {
        {{1, 1, 1, 0, 0, 0}, {100, 300, 300, 0, 0, 0}, 1, 1, 4, 1},
        {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0, 0, 5, 0},
        {{0, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 50, 80}, 5, 0, 5, 0},
        {{1, 0, 1, 0, 0, 0}, {90, 0, 10, 0, 0, 0}, 0, 0, 5, 1},
    };
    for (const Case& c : cases) {
        // A new mode per case, without init: init would read the stations from the common block
        // and overwrite the table's values.
        cQelJpCenter m(nullptr, &data);
        JpCenterSceneLog s;
        m.setScene(&s);
        m.setSound(&sound);
        m.setDevices(&wheel);
        m.setRandom(&random);
        for (u32 i = 0; i < 6; ++i) {
            m.mTakesPart[i] = c.takes[i];
            m.mAmount[i] = c.amount[i];
        }
        // Row one ties stations 1 and 2 at 300, and 1 wins. Row two has nobody and falls back to
        // 0. Row three picks 5 with 80 against 50, row four 0 with 90 against 10.
        s32 best = -1, amount = 0;
        m.findBest(best, amount);
        EXPECT_EQ(best, c.best);
        ASSERT_TRUE(m.requestStep(93));
        m.update();
        EXPECT_EQ(m.mSide, c.side);
        // The cut follows the side: cut 4 goes with side 1, cut 5 with side 0.
        EXPECT_EQ(s.mCuts.front(), c.cut);
        EXPECT_EQ(m.mBothSides, c.both);
    }
}

TEST_F(JpFixture, ThreeSpecialPocketsGiveThreeBonusesAndTheEventEndsAfterFortyFiveBalls) {
    // Three special pockets bank 15 balls on top of the 30 of the ordinary bursts, which gives the
    // 45 checked below: 10 + 10 + 10 + 5 + 5 + 5.
    wheel.mScript = {18, 19, 20};
    // Eight pockets are kept dark, so no jackpot cuts the event short before the bonus balls are
    // used up.
    wheel.mKeepLeft = 8;
    ASSERT_TRUE(play(95, 20000));
    ASSERT_TRUE(play(96, 20000));
    ASSERT_TRUE(play(97, 20000));
    ASSERT_TRUE(play(98, 20000));
    ASSERT_TRUE(play(99, 40000));
    EXPECT_EQ(mode.mFed, 45);
    EXPECT_EQ(wheel.getLaunchedCount(), 45u);
    EXPECT_EQ(mode.mBallLimit, 45);
    EXPECT_EQ(common[36], 0);
    EXPECT_EQ(common[35], 0);
    EXPECT_EQ(scene.mBallShots, std::vector<s32>({10, 10, 10, 5, 5, 5}));
    EXPECT_EQ(sound.count(sound.mVoices, 183), 3);
    for (s32 l : mode.mSpecialLamp) EXPECT_EQ(l, 2);
    EXPECT_EQ(common[34], 8);
}

TEST_F(JpFixture, TheFailedEndAndTheClearedResultRunToTheirEnd) {
    wheel.mKeepLeft = 6;
    for (s32 state : {89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101}) ASSERT_TRUE(play(state, 40000)) << state;
    EXPECT_EQ(common[34], 6);
    EXPECT_EQ(common[26] & 0x20, 0);
    EXPECT_GE(wheel.mStops, 1);

    cQelJpCenter won(nullptr, &data);
    won.setSound(&sound);
    won.setDevices(&wheel);
    ASSERT_TRUE(won.init());
    for (s32 state : {102, 103, 104, 105}) {
        ASSERT_TRUE(won.requestStep(state));
        int f = 0;
        // The loop is written out because play() drives the fixture's own mode, not this one.
        for (; f < 5000 && !won.isIdle(); ++f) won.update();
        EXPECT_TRUE(won.isIdle()) << state;
    }
}

TEST_F(JpFixture, TheResultAnnouncerWaitsASecondForOneStationAndRaisesTheRecord) {
    struct Case {
        u8 bits;
        s32 updatesTo76;  // each queued line takes one frame here
    } cases[] = {{0x01, 62}, {0x03, 5}};
    for (const Case& c : cases) {
        JpCenterSoundLog s;
        s.mAutoFinish = true;
        cQelJpCenter m(nullptr, &data);
        m.setSound(&s);
        m.setDevices(&wheel);
        // The bits are spread by hand, as init is not called: 0x01 gives station 0 alone, 0x03
        // stations 0 and 1.
        for (u32 i = 0; i < 6; ++i) m.mTakesPart[i] = (c.bits >> i) & 1;
        m.mAmount[0] = 6000;
        data.mMaxValue = 0;
        ASSERT_TRUE(m.requestStep(103));
        int f = 0;
        // The limit turns an effect that is missing into a failed count below instead of an
        // endless loop.
        while (s.count(s.mSe, 76) == 0 && f < 1000) {
            m.update();
            ++f;
        }
        EXPECT_EQ(f, c.updatesTo76) << int(c.bits);
        for (int i = 0; i < 2000 && !m.isIdle(); ++i) m.update();
        EXPECT_TRUE(m.isIdle());
        EXPECT_EQ(data.mMaxValue, 6000u);
        EXPECT_EQ(s.count(s.mVoices, 187), 1);
    }
}

}  // namespace
