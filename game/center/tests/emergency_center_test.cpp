// The center's sea battle and lucky challenge: the announcer's queue, the
// ball reactions on the Murk's life, the station battle's shells, scores
// and clock, the defeat and its parade, and the lucky challenge's counters,
// comments and winners. The scene is the mode's default (no content) unless
// a test needs to hold a unit back.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <set>
#include <vector>

#include "engine/core/VxRandom.h"
#include "game/center/modes/cQelEmergencyCenter.h"
#include "game/center/modes/cQelEmergencyCenterClear.h"
#include "game/center/sound/cQelLuckySoundQueue.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/sound/cQelSoundQueue.h"
#include "game/center/tests/CenterGameHarness.h"

using namespace center_game_test;

namespace {

// Every voice plays until the test lets it end (voices in mHeld), every
// request is logged in order.
class EmergencyCenterSoundLog : public cQelSoundCenter {
public:
    void playSe(s32 n) override { mCommonSe.push_back(n); }
    void playEventSe(s32 n) override { mSe.push_back(n); }
    void stopEventSe(s32 n) override { mStopped.push_back(n); }
    void playVoice(s32 n) override { mVoices.push_back(n); }
    // Both kinds of voice share one list, so the tests can check the order in which they mix; the
    // offset keeps their numbers apart.
    void playEventVoice(s32 n) override { mVoices.push_back(1000 + n); }
    // A voice counts as done unless the test holds it, even one that was never requested, so by
    // default the mode has no speech to wait for.
    bool isVoiceDone(s32 n) const override { return mHeld.count(n) == 0; }
    bool isEventVoiceDone(s32 n) const override { return mHeld.count(1000 + n) == 0; }
    void playBgm(s32 n) override { mBgm.push_back(n); }
    // The number is dropped and -1 is logged, so a stop followed by music 0 reads as {-1, 0}.
    void stopBgm(s32) override { mBgm.push_back(-1); }
    void setBankSet(s32 set) override { mBank.push_back(set); }
    // Scene voices are logged as 1000 + n.
    std::vector<s32> mVoices, mSe, mStopped, mCommonSe, mBgm, mBank;
    // Uses the numbering of mVoices: to hold scene voice 34 a test puts 1034 in here.
    std::set<s32> mHeld;
};

// Answers the mode's hit draws from a script and lets a test stop the frames, so the outcome of a
// shell is known beforehand.
class Lottery : public cQelEmergencyCenter::Devices {
public:
    bool drawHit(u32 life) override {
        // Logged before the answer is chosen, so a test can check which life the mode passed to
        // the draw.
        mLives.push_back(life);
        // The script is used up from the front: {true, false, true} decides three draws, and
        // mDefault decides the rest.
        if (mScript.empty()) return mDefault;
        const bool r = mScript.front();
        mScript.pop_front();
        return r;
    }
    bool isLuckyBusy() const override { return mBusy; }
    bool isFramePaused() const override { return mPaused; }
    std::deque<bool> mScript;
    std::vector<u32> mLives;
    bool mDefault = true;
    bool mBusy = false;
    bool mPaused = false;
};

// The default scene, with a log of what the mode showed and killed.
class EmergencyCenterSceneLog : public cQelEmergencyCenter::Scene {
public:
    void showClearNotice() override { ++mClearNotices; }
    void showLostNotice() override { ++mLostNotices; }
    // True from the start, so the end of a lost battle waits just in the test that clears
    // mLostSettled.
    bool isLostNoticeSettled() const override { return mLostSettled; }
    void showLuckyResult(s32 outcome, const bool (&won)[cQelEmergencyCenter::kStations]) override {
        mLuckyOutcome = outcome;
        for (u32 s = 0; s < cQelEmergencyCenter::kStations; ++s) mLuckyWon[s] = won[s];
        ++mLuckyResults;
    }
    void showPerfectNotice() override { ++mPerfect; }
    void startWipe(s32 type) override { mWipes.push_back(type); }
    void murkEnterPinch() override {
        // The default scene's own handling still runs; the log adds a count and replaces nothing.
        Scene::murkEnterPinch();
        ++mPinches;
    }
    void murkStartDefeat() override { ++mDefeats; }
    void murkHitReaction() override { ++mReactions; }
    void setCounterValue(s32 v) override { mCounter.push_back(v); }
    void openScore(u32 s) override {
        Scene::openScore(s);
        ++mScoreOpened[s];
    }
    void showScore(u32 s, u32 value, u32 style) override {
        mScores[s] = value;
        mStyles[s] = style;
    }
    void onShellLanded(u32 s, f32, f32, bool effective) override { mLanded.push_back({s, effective}); }
    void closeLuckyPocket() override {
        Scene::closeLuckyPocket();
        ++mPocketClosed;
    }
    cUnit* spawnParadeUnit(s32 kind, f32 radius, s32 layer, u64 groups) override {
        mParade.push_back({mFrame, kind, radius});
        mLayer = layer;
        mGroups = groups;
        // No unit is made: the parade gets null for what it spawns and has to carry on through its
        // schedule all the same.
        return nullptr;
    }
    cUnit* spawnFireworks(s32, u64) override {
        mParade.push_back({mFrame, cQelEmergencyCenterClear::KIND_FIREWORKS, 0.0f});
        return nullptr;
    }
    // The battle's timer as a count of frames from the pair's creation.
    void createPair(cQelEmergencyCenter::Pair p) override {
        Scene::createPair(p);
        // The other pairs must leave the clock alone, or creating one during the battle would
        // start the time again.
        if (p != cQelEmergencyCenter::PAIR_TIMERS) return;
        mTimerFrames = cQelEmergencyCenter::kBattleSeconds * 60;
        mTimerCounting = false;
    }
    void startTimer() override { mTimerCounting = true; }
    // Whole seconds, rounded down: the first counted frame already turns 20 into 19, and the last
    // 59 frames read 0 while isTimerOut is still false.
    u32 getTimerSeconds() const override { return mTimerFrames / 60; }
    // The count is also 0 before the timers are created, so without the check on mTimerCounting
    // the time would be out before it had started.
    bool isTimerOut() const override { return mTimerCounting && mTimerFrames == 0; }
    void update() override {
        ++mFrame;
        // The count is unsigned and must stop at 0; one more step would wrap it to a huge number
        // and the timer would no longer be out.
        if (mTimerCounting && mTimerFrames) --mTimerFrames;
    }

    struct Spawn {
        u32 frame;
        s32 kind;
        f32 radius;
        // Radii are compared exactly, which holds because the parade passes on plain constants and
        // computes nothing with them.
        bool operator==(const Spawn&) const = default;
    };
    struct Landing {
        u32 station;
        bool effective;
    };
    s32 mLostNotices = 0, mLuckyResults = 0, mLuckyOutcome = -1;
    bool mLostSettled = true;
    std::array<bool, 6> mLuckyWon = {};
    s32 mClearNotices = 0, mPerfect = 0, mPinches = 0, mDefeats = 0, mReactions = 0, mPocketClosed = 0;
    std::vector<s32> mWipes, mCounter;
    u32 mScoreOpened[6] = {}, mScores[6] = {}, mStyles[6] = {};
    std::vector<Landing> mLanded;
    std::vector<Spawn> mParade;
    u32 mFrame = 0;
    s32 mLayer = 0;
    u64 mGroups = 0;
    u32 mTimerFrames = 0;
    bool mTimerCounting = false;
};

// Holds one mode with its logs. The mode is declared last, so it is destroyed first, while the
// data, sound, devices and scene it points to still exist.
struct SeaFixture : ::testing::Test {
    Blocks b;
    EmergencyCenterSoundLog sound;
    Lottery lottery;
    EmergencyCenterSceneLog scene;
    // A fixed seed makes the drawn comments the same from run to run.
    VxRandom rng{77};
    cQelEmergencyCenter mode{nullptr, &b.data};

    void SetUp() override {
        mode.setSound(&sound);
        mode.setDevices(&lottery);
        mode.setScene(&scene);
        mode.setRandom(&rng);
        // The Murk's life lives in the setup byte. It is set before start() calls init(), and the
        // gauge later opens at this 24.
        b.data.setSetupByte(24);
    }
    void start() {
        // A fatal assertion in a helper leaves the helper alone, not the test that called it.
        ASSERT_TRUE(mode.init());
        mode.update();
    }
    // Posts a state and runs frames until it has finished.
    bool play(s32 state, int limit = 5000) {
        // A refused request and a state that runs past the limit both give false, so a caller
        // cannot tell them apart.
        if (!mode.requestStep(state)) return false;
        for (int f = 0; f < limit; ++f) {
            mode.update();
            // Tested after the update, so a limit of 1 demands that the state ends in its very
            // first frame.
            if (mode.isIdle()) return true;
        }
        return false;
    }
    // One ball: its number, the state, then its pocket kind.
    bool ball(s32 n, s32 kind) {
        mode.setBallNumber(n);
        if (!mode.requestStep(58)) return false;
        // Ten frames pass with the number known and the kind not, as while a ball is still
        // rolling; the number voice and the comment on the life belong to this stretch.
        for (int f = 0; f < 10; ++f) mode.update();
        mode.setBallKind(kind);
        for (int f = 0; f < 5000; ++f) {
            mode.update();
            if (mode.isIdle()) return true;
        }
        return false;
    }
    // Searches the whole log and says nothing about order. A test that asks about one ball has to
    // clear mVoices before it.
    bool voiced(s32 v) const { return std::count(sound.mVoices.begin(), sound.mVoices.end(), v) > 0; }
    // Reads the shared life, not the gauge. The two move together on balls but part in the station
    // battle, where hits lower the gauge alone.
    u8 life() const { return b.data.getSetupByte(); }
    bool defeated() const { return b.data.isModeSucceeded(); }
};

// ---- Voice queue ----

TEST(LuckySoundQueue, APauseThenTwoLinesEachStartWhenThePreviousEnds) {
    EmergencyCenterSoundLog sound;
    cQelLuckySoundQueue* q = cQelLuckySoundQueue::create(&sound);
    // Both scene lines are held from the beginning, so neither can end before the test releases
    // it.
    sound.mHeld = {1034, 1019};
    // The third argument picks the kind of entry: 0 a common voice, 1 a scene voice, 2 a pause.
    // The pause's 1 is a second, which is 60 updates.
    q->push(-1, 1, 2);
    q->push(34, 0, 1);
    q->push(19, 0, 1);
    EXPECT_TRUE(sound.mVoices.empty());  // the pause started at once
    // One frame short of the pause's length, to catch a queue that starts the line too early.
    for (int f = 0; f < 59; ++f) q->update();
    EXPECT_TRUE(sound.mVoices.empty());
    q->update();  // the 60th frame ends the pause and starts 34
    EXPECT_EQ(sound.mVoices, std::vector<s32>({1034}));
    q->update();
    EXPECT_EQ(sound.mVoices.size(), 1u);
    sound.mHeld.erase(1034);
    q->update();  // 34 seen idle: 19 starts in the same frame
    EXPECT_EQ(sound.mVoices, std::vector<s32>({1034, 1019}));
    EXPECT_FALSE(q->isEmpty());
    sound.mHeld.clear();
    q->update();
    EXPECT_TRUE(q->isEmpty());
    delete q;
}

TEST(LuckySoundQueue, AVoiceIntoAnEmptyQueueStartsInsidePushAndAFullQueueDropsUntilEmpty) {
    EmergencyCenterSoundLog sound;
    cQelLuckySoundQueue q(&sound);
    q.push(200, 0, 0);
    EXPECT_EQ(sound.mVoices, std::vector<s32>({200}));
    sound.mHeld = {200};
    // With 200 already in, the 40 places take 1 to 39; the pushes of 40 to 44 find no room and are
    // dropped without a sign to the caller.
    for (s32 i = 1; i < 45; ++i) q.push(i, 0, 0);
    EXPECT_EQ(q.mCount, 40u);
    sound.mHeld.clear();
    q.update();  // 200 ends, entry 1 starts: the used count stays at 40
    // One voice has ended, yet 99 is dropped too: the count is of places used, not of voices
    // waiting, and places are free again only when the queue has emptied.
    q.push(99, 0, 0);
    EXPECT_EQ(q.mCount, 40u);
    // Nothing is held now, so the queue drains by itself; the limit of 100 frames keeps a stuck
    // queue from hanging the test.
    for (int f = 0; f < 100 && !q.isEmpty(); ++f) q.update();
    EXPECT_TRUE(q.isEmpty());
    EXPECT_EQ(std::count(sound.mVoices.begin(), sound.mVoices.end(), 99), 0);
    EXPECT_EQ(std::count(sound.mVoices.begin(), sound.mVoices.end(), 44), 0);
    // The voices that played are 200 and 1 to 39.
    EXPECT_EQ(sound.mVoices.size(), 40u);
}

TEST(LuckySoundQueue, SceneLinesPastTheJackpotsRangeStillPlay) {
    EmergencyCenterSoundLog sound;
    cQelLuckySoundQueue lucky(&sound);
    cQelSoundQueue jackpot(&sound);
    lucky.push(300, 0, 1);
    jackpot.pushVoice(300);  // the jackpot's scene lines end at 204
    // The single entry shows both halves: the lucky queue played the line at once, and the
    // jackpot's queue left it out.
    EXPECT_EQ(sound.mVoices, std::vector<s32>({1300}));
}

// ---- Sea battle ----

TEST_F(SeaFixture, TheOpeningBringsTheGaugeAtTheMurksLifeAndTheMusic) {
    start();
    // Bank 2 belongs to the sea battle; the lucky challenge asks for bank 3.
    EXPECT_EQ(sound.mBank, std::vector<s32>({2}));
    ASSERT_TRUE(play(55));
    EXPECT_EQ(scene.getGaugeLife(), 24);
    EXPECT_EQ(scene.getGaugeFull(), 24);
    EXPECT_TRUE(voiced(1026) && voiced(1034) && voiced(1019));
    // The old music is stopped before the new one starts, hence the -1 in front.
    EXPECT_EQ(sound.mBgm, std::vector<s32>({-1, 0}));
    for (u32 i = 0; i < 4; ++i) EXPECT_TRUE(scene.hasShipArrived(i));
    // With the default scene nothing holds these states back, so two frames must be enough for any
    // of them.
    for (s32 s : {56, 59, 60, 61, 57, 62}) EXPECT_TRUE(play(s, 2)) << s;
    EXPECT_EQ(scene.mPerfect, 1);
}

TEST_F(SeaFixture, EachBallKindCostsTheMurkItsShipsShots) {
    // From a life of 24, kinds 0 and 3 cost 2 and kinds 5 and 6 cost 8, while 4 and 9 cost
    // nothing.
    struct Case {
        s32 kind;
        u8 life;
    } cases[] = {{0, 22}, {3, 22}, {5, 16}, {6, 16}, {4, 24}, {9, 24}};
    for (const Case& c : cases) {
        // New data and a new mode for each kind, so the damage of one case does not carry over
        // into the next.
        Blocks fresh;
        cQelEmergencyCenter m{nullptr, &fresh.data};
        EmergencyCenterSceneLog sc;
        m.setSound(&sound);
        m.setScene(&sc);
        m.setRandom(&rng);
        fresh.data.setSetupByte(24);
        ASSERT_TRUE(m.init());
        ASSERT_TRUE(m.requestStep(55));
        for (int f = 0; f < 2000 && !m.isIdle(); ++f) m.update();
        m.setBallNumber(4);
        ASSERT_TRUE(m.requestStep(58));
        for (int f = 0; f < 10; ++f) m.update();
        m.setBallKind(c.kind);
        for (int f = 0; f < 2000 && !m.isIdle(); ++f) m.update();
        EXPECT_TRUE(m.isIdle()) << c.kind;
        EXPECT_EQ(fresh.data.getSetupByte(), c.life) << c.kind;
        EXPECT_EQ(sc.getGaugeLife(), c.life) << c.kind;
        // sc is declared after m and so is destroyed before it; the mode is ended here while its
        // scene still exists.
        m.end();
    }
}

TEST_F(SeaFixture, HalfLifeTurnsToPinchOnceAndZeroLifeDefeatsTheMurk) {
    start();
    ASSERT_TRUE(play(55));
    ASSERT_TRUE(ball(1, 5));  // 16
    ASSERT_TRUE(ball(2, 0));  // 14
    EXPECT_EQ(scene.mPinches, 0);
    // Exactly half already counts: the turn comes at 12 of 24, not first below it.
    ASSERT_TRUE(ball(3, 1));  // 12: half of 24
    EXPECT_EQ(life(), 12);
    EXPECT_EQ(scene.mPinches, 1);
    EXPECT_EQ(sound.mBgm.back(), 1);
    ASSERT_TRUE(ball(4, 2));  // 10
    // The life is still under half, but the turn to pinch is not repeated for a later ball.
    EXPECT_EQ(scene.mPinches, 1);
    // Kind 6 costs 8, so 10 becomes 2. Any life above 0 leaves the Murk undefeated.
    ASSERT_TRUE(ball(5, 6));  // 2
    EXPECT_FALSE(defeated());
    ASSERT_TRUE(ball(6, 3));  // 0
    EXPECT_EQ(life(), 0);
    EXPECT_TRUE(defeated());
    EXPECT_EQ(scene.mDefeats, 1);
    EXPECT_EQ(scene.mWipes, std::vector<s32>({5}));
    EXPECT_EQ(scene.mClearNotices, 1);
    // The defeat also creates the parade, which the mode then owns through mpClear.
    EXPECT_NE(mode.mpClear, nullptr);
    EXPECT_EQ(sound.mBgm.back(), 2);
    // Defeated: the ink attack ends at once.
    EXPECT_TRUE(play(63, 1));
}

TEST_F(SeaFixture, TheCommentWaitsForTheBallNumberVoiceAndFollowsTheLife) {
    start();
    ASSERT_TRUE(play(55));
    sound.mVoices.clear();
    // Held before the state is posted, so the number voice cannot be taken as done in the first
    // frame.
    sound.mHeld = {31};  // ball 3's number voice still plays
    mode.setBallNumber(3);
    ASSERT_TRUE(mode.requestStep(58));
    for (int f = 0; f < 30; ++f) mode.update();
    EXPECT_FALSE(voiced(200));
    sound.mHeld.clear();
    mode.update();
    EXPECT_TRUE(voiced(200));
    // The kind comes only after the comment has been heard, so the comment was chosen by the life
    // before the shots, 24.
    mode.setBallKind(5);  // 16
    for (int f = 0; f < 2000 && !mode.isIdle(); ++f) mode.update();
    // Ball 4, life 16 above half: one of 18, 20, 23. Then 16 -> 8 crosses
    // half: ball 5 says 22.
    sound.mVoices.clear();
    // The comment is chosen at 16, before this ball's 8 points take the life down to 8.
    ASSERT_TRUE(ball(4, 6));
    // The line is drawn at random among three, so the test accepts whichever comes.
    EXPECT_TRUE(voiced(1018) || voiced(1020) || voiced(1023));
    sound.mVoices.clear();
    // Kind 4 costs nothing and keeps the life at 8, so this ball tests the comment alone.
    ASSERT_TRUE(ball(5, 4));
    EXPECT_TRUE(voiced(1022));
    // Written straight into the shared data: a life of 2 is what one ball of kinds 0 to 3 takes,
    // and it has a comment of its own.
    b.data.setSetupByte(2);
    sound.mVoices.clear();
    ASSERT_TRUE(ball(6, 4));
    EXPECT_TRUE(voiced(1031));
}

TEST_F(SeaFixture, AMissingShipDoesNotHoldTheBall) {
    start();
    ASSERT_TRUE(play(55));
    // With the ships gone there is none to wait for; the ball must still finish and cost its 2
    // points, 24 to 22.
    scene.killShips();
    ASSERT_TRUE(ball(2, 1));
    EXPECT_EQ(life(), 22);
}

// ---- Station battle ----

struct BattleFixture : SeaFixture {
    void SetUp() override {
        SeaFixture::SetUp();
        start();
        ASSERT_TRUE(play(55));
    }
    // A station's block is 152 bytes and its press count sits at 0x92, so station 2 writes byte
    // 304 + 146 = 450.
    void press(u32 s, u8 n) { b.blocks[152 * s + 0x92] = n; }
    bool intro() {
        // The battle's opening states in their order; the count down (67) and the battle (68) are
        // posted after them by the tests.
        for (s32 st : {64, 65, 66})
            if (!play(st)) return false;
        return true;
    }
};

TEST_F(BattleFixture, TheCountDownWritesThreeTwoOneZeroAndStandsStillInThePause) {
    ASSERT_TRUE(intro());
    EXPECT_EQ(b.common[37], 20);
    ASSERT_TRUE(mode.requestStep(67));
    std::vector<u8> seen;
    // Set after the request, so the state has been accepted but none of its frames may count.
    lottery.mPaused = true;
    for (int f = 0; f < 300; ++f) mode.update();
    EXPECT_EQ(mode.mPhase, cQelEmergencyCenter::Phase::Enter);
    lottery.mPaused = false;
    for (int f = 0; f < 1000 && !mode.isIdle(); ++f) {
        mode.update();
        // A value is added when it differs from the one before, so the list shows the steps of the
        // count and not its frames.
        if (seen.empty() || seen.back() != b.common[38]) seen.push_back(b.common[38]);
    }
    EXPECT_TRUE(mode.isIdle());
    // The first 0 is the value standing there before the count begins.
    EXPECT_EQ(seen, std::vector<u8>({0, 3, 2, 1, 0}));
    EXPECT_TRUE(voiced(488) && voiced(487) && voiced(486) && voiced(26));
}

TEST_F(BattleFixture, PressesBecomeShellsAndEffectiveHitsScoreThreeAndCostOneLife) {
    ASSERT_TRUE(intro());
    ASSERT_TRUE(play(67));
    // Three presses make three draws, so the script is used up exactly and the false default would
    // make any extra shell harmless.
    lottery.mScript = {true, false, true};
    lottery.mDefault = false;
    press(2, 3);
    ASSERT_TRUE(mode.requestStep(68));
    std::vector<u8> seconds;
    // The battle lasts 20 seconds of 60 frames, 1200 in all; 1400 leaves room for the state to
    // close.
    for (int f = 0; f < 1400 && !mode.isIdle(); ++f) {
        mode.update();
        if (seconds.empty() || seconds.back() != b.common[37]) seconds.push_back(b.common[37]);
    }
    ASSERT_TRUE(mode.isIdle());
    EXPECT_EQ(seconds.front(), 20);
    EXPECT_EQ(seconds.back(), 0);
    // 21 values from 20 down to 0 means that no second was skipped or shown again.
    EXPECT_EQ(seconds.size(), 21u);
    // Scores are words, eight to a station with the score at index 4. Two effective hits at 3
    // points make 6.
    EXPECT_EQ(b.words[8 * 2 + 4], 6);
    EXPECT_EQ(scene.getGaugeLife(), 22);
    EXPECT_EQ(life(), 24);  // the shared life moves only with the balls
    EXPECT_EQ(lottery.mLives, std::vector<u32>({24, 24, 24}));
    // The ineffective shell lands as well; it just brings no points and no damage.
    ASSERT_EQ(scene.mLanded.size(), 3u);
    // The score display is opened once for the station, not again for its second hit.
    EXPECT_EQ(scene.mScoreOpened[2], 1u);
    EXPECT_EQ(scene.mScores[2], 6u);
    // The survivors' result: the cannons retreat, nothing is defeated, and
    // the lost battle's notice holds the result until it has been read.
    ASSERT_TRUE(play(69));
    scene.mLostSettled = false;
    ASSERT_TRUE(mode.requestStep(70));
    for (int f = 0; f < 300; ++f) mode.update();
    EXPECT_FALSE(mode.isIdle());
    EXPECT_EQ(scene.mLostNotices, 1);
    EXPECT_EQ(scene.mClearNotices, 0);
    scene.mLostSettled = true;
    mode.update();
    EXPECT_TRUE(mode.isIdle());
    EXPECT_FALSE(defeated());
    // After a lost battle the cannons still exist in their retreated state, whereas a defeat
    // removes them.
    for (auto* c : mode.mpCannon) EXPECT_EQ(c->mPhase, cQelEmergencyCenter::CannonPhase::Retreated);
}

TEST_F(BattleFixture, ShellsStillFlyingAfterTheBattleCountAndTheEndNoticeDefeats) {
    // Lowers the gauge alone, so two effective hits are enough for a defeat.
    scene.gaugeDamage(22);  // 2 left
    ASSERT_TRUE(intro());
    ASSERT_TRUE(play(67));
    ASSERT_TRUE(mode.requestStep(68));
    mode.update();
    mode.update();
    EXPECT_EQ(mode.mPhase, cQelEmergencyCenter::Phase::BattleLast);  // below 6: straight to the last phase
    // Time runs out before anyone shoots.
    for (int f = 0; f < 1400 && !mode.isIdle(); ++f) mode.update();
    ASSERT_TRUE(mode.isIdle());
    EXPECT_EQ(mode.mAttacksAfterBattle, 1);
    // The battle state has already ended; these presses come after the clock and must still turn
    // into shells.
    press(0, 1);
    press(5, 1);
    mode.update();  // processed with no state posted
    EXPECT_TRUE(mode.mpCannon[0]->hasShells());
    // This state has to wait for the shells in flight. The lottery's default makes both hit, which
    // takes the gauge from 2 to 0.
    ASSERT_TRUE(play(69));
    EXPECT_EQ(scene.getGaugeLife(), 0);
    EXPECT_TRUE(defeated());
    EXPECT_EQ(b.words[4], 3);
    EXPECT_EQ(b.words[8 * 5 + 4], 3);
    ASSERT_TRUE(play(70));
    EXPECT_EQ(scene.mDefeats, 1);
    // The defeat removes the cannons, so the pointers must be cleared; code that runs after state
    // 70 has to allow for null here.
    for (auto* c : mode.mpCannon) EXPECT_EQ(c, nullptr);
    EXPECT_NE(mode.mpClear, nullptr);
    EXPECT_TRUE(voiced(1043) && voiced(1044) && voiced(492));
    EXPECT_EQ(scene.mLostNotices, 0);
}

TEST_F(BattleFixture, ScoreDigitsWidenAtTenAndAHundred) {
    ASSERT_TRUE(intro());
    ASSERT_TRUE(play(67));
    // Starting scores just under the limits: one hit gives 9 and 99, the largest numbers with one
    // and two digits.
    b.words[4] = 6;
    b.words[8 + 4] = 96;
    press(0, 1);
    press(1, 1);
    ASSERT_TRUE(mode.requestStep(68));
    for (int f = 0; f < 200; ++f) mode.update();
    EXPECT_EQ(scene.mScores[0], 9u);
    EXPECT_EQ(scene.mStyles[0], 0u);  // unchanged
    EXPECT_EQ(scene.mScores[1], 99u);
    EXPECT_EQ(scene.mStyles[1], 2u);
    // Two more hits each give 15 and 105, so both displays need one digit more than before.
    press(0, 2);
    press(1, 2);
    for (int f = 0; f < 200; ++f) mode.update();
    EXPECT_EQ(scene.mStyles[0], 2u);
    EXPECT_EQ(scene.mStyles[1], 3u);
}

// A cannon model whose motions run 20 frames each.
class MotionScene : public EmergencyCenterSceneLog {
public:
    void playCannonMotion(u32 s, s32 m) override {
        // Starting a motion puts its frame back to 0, so a repeated fire motion runs its full
        // length again.
        mFrameOf[s] = 0.0f;
        // Motion 1 is the fire motion, counted here for each station.
        if (m == 1) ++mFires[s];
    }
    f32 getCannonMotionFrame(u32 s) const override { return mFrameOf[s]; }
    bool isCannonMotionEnd(u32 s) const override { return mFrameOf[s] >= 20.0f; }
    void update() override {
        EmergencyCenterSceneLog::update();
        for (f32& f : mFrameOf) f += 1.0f;
    }
    f32 mFrameOf[6] = {};
    s32 mFires[6] = {};
};

TEST(EmergencyCannon, QueuedShellsFireOneAfterTheOtherAtTheSeventhFrame) {
    MotionScene scene;
    cQelEmergencyCenter::cQelCannon cannon;
    cannon.setup(3, &scene);
    // Started by hand, as no mode is there to do it; the phase must be Show for the updates to
    // move the cannon in.
    cannon.mStarted = 1;
    cannon.mPhase = cQelEmergencyCenter::CannonPhase::Show;
    for (int f = 0; f < 32; ++f) cannon.update();
    EXPECT_EQ(cannon.mPhase, cQelEmergencyCenter::CannonPhase::Ready);
    // The cannon stands at 75 when ready and at 105 once it has retreated, so it moves inwards to
    // fire.
    EXPECT_FLOAT_EQ(cannon.mRadius, 75.0f);
    std::vector<cQelEmergencyCenter::cQelShell*> shells;
    for (int i = 0; i < 3; ++i) {
        auto* s = new cQelEmergencyCenter::cQelShell();
        s->mStation = 3;
        // The middle shell is ineffective, so three shots should leave a hit count of 2.
        s->mEffective = i != 1;
        s->mpScene = &scene;
        cannon.addShell(s);
        shells.push_back(s);
    }
    int launchedAt[3] = {-1, -1, -1};
    for (int f = 0; f < 400 && cannon.hasShells(); ++f) {
        // The cannon runs before the scene moves its motion on, so it sees frame 0 in the frame
        // after the motion starts.
        cannon.update();
        scene.update();
        // A shell is looked up in the cannon's list before it is read, since the pointer may no
        // longer be valid once the shell has left the list.
        for (int i = 0; i < 3; ++i)
            if (launchedAt[i] < 0 &&
                std::find(cannon.mShells.begin(), cannon.mShells.end(), shells[i]) != cannon.mShells.end() &&
                !shells[i]->mReady)
                launchedAt[i] = f;
    }
    EXPECT_FALSE(cannon.hasShells());
    EXPECT_EQ(cannon.mHitCount, 2);
    // An ineffective shell is fired like the others, with a motion of its own.
    EXPECT_EQ(scene.mFires[3], 3);
    // The next shell leaves only after the fire motion has ended.
    EXPECT_GE(launchedAt[1] - launchedAt[0], 20);
    // 20 frames is the length of the scene's motion, so a smaller gap would mean a shot during the
    // previous fire motion.
    EXPECT_GE(launchedAt[2] - launchedAt[1], 20);
    cannon.mRetreat = 1;
    for (int f = 0; f < 40; ++f) cannon.update();
    EXPECT_EQ(cannon.mPhase, cQelEmergencyCenter::CannonPhase::Retreated);
    EXPECT_FLOAT_EQ(cannon.mRadius, 105.0f);
}

TEST(EmergencyShell, AnIneffectiveShellLandsFartherOutAndOneFromTheCentreLandsAtOnce) {
    struct Case {
        u8 effective;
        // The distance from the centre at which the flight ends, 5 farther out for an ineffective
        // shell.
        f32 radius;
    } cases[] = {{1, 10.0f}, {0, 15.0f}};
    for (const Case& c : cases) {
        EmergencyCenterSceneLog scene;
        cQelEmergencyCenter::cQelCannon cannon;
        cannon.setup(0, &scene);
        cannon.mRadius = 75.0f;
        cQelEmergencyCenter::cQelShell shell;
        shell.mStation = 0;
        shell.mEffective = c.effective;
        shell.launch(cannon);
        // The shell starts 15 closer to the centre than its cannon at 75.
        EXPECT_NEAR(std::hypot(shell.mPos[0], shell.mPos[1]), 60.0f, 1e-3f);
        int frames = 0;
        f32 last = 0.0f;
        while (shell.mInFlight && frames < 500) {
            // Taken before the step, so after the loop it holds the last position still in flight.
            // The landing must lie between the two: last is outside the radius and the end is on
            // or inside it.
            last = std::hypot(shell.mPos[0], shell.mPos[1]);
            shell.fly();
            ++frames;
        }
        EXPECT_TRUE(shell.mFinished);
        EXPECT_GT(last, c.radius);
        EXPECT_LE(std::hypot(shell.mPos[0], shell.mPos[1]), c.radius);
    }
    cQelEmergencyCenter::cQelCannon centre;
    centre.setup(0, nullptr);
    // A cannon at the centre leaves the shell no way to go, so a single step has to finish it
    // instead of letting it fly on.
    centre.mRadius = 0.0f;
    cQelEmergencyCenter::cQelShell shell;
    shell.mEffective = 0;
    shell.launch(centre);
    shell.fly();
    EXPECT_TRUE(shell.mFinished);
}

// ---- Clear parade ----

TEST(EmergencyClearParade, UnitsComeAtTheirFramesAndNothingAfterTheFireworks) {
    EmergencyCenterSceneLog scene;
    cQelEmergencyCenterClear parade(&scene);
    parade.setPlacement(4, 0x800000);
    // Runs 700 frames past the fireworks, so a late or repeated spawn would show up in the list.
    for (int f = 0; f < 2500; ++f) {
        // The parade goes first, so a spawn is stamped with the frame count before it moves on and
        // the first unit reads 0.
        parade.update();
        scene.update();
    }
    using K = cQelEmergencyCenterClear;
    const std::vector<EmergencyCenterSceneLog::Spawn> want = {
        {0, K::KIND_SALVAGE_SHIP, 0.0f}, {250, K::KIND_PELVO, 65.0f},     {450, K::KIND_SUBMARINE_SHIP, 0.0f},
        {580, K::KIND_FINT, 70.0f},      {720, K::KIND_PELVO, 57.0f},     {900, K::KIND_WHITE_SHIP, 0.0f},
        {1030, K::KIND_FINT, 70.0f},     {1040, K::KIND_FINT, 57.0f},     {1200, K::KIND_VARN, 65.0f},
        {1350, K::KIND_MURK_SHIP, 0.0f}, {1520, K::KIND_PELVO, 55.0f},    {1520, K::KIND_PELVO, 75.0f},
        {1650, K::KIND_FINT, 65.0f},     {1800, K::KIND_FIREWORKS, 0.0f},
    };
    EXPECT_EQ(scene.mParade, want);
    // The parade counts the frame of the fireworks, 1800, and then stands still although its
    // updates go on.
    EXPECT_EQ(parade.mFrame, 1801u);
    // spawnFireworks does not log these two, so they come from the last unit before it.
    EXPECT_EQ(scene.mLayer, 4);
    EXPECT_EQ(scene.mGroups, 0x800000u);
}

// ---- Lucky challenge ----

struct LuckyFixture : SeaFixture {
    void setVersion(u32 v) { b.record().mStationModes[0] = static_cast<s32>(v); }
    void SetUp() override {
        SeaFixture::SetUp();
        // Version and mLucky are both set before start(), because init() has to find a lucky
        // challenge from the beginning.
        setVersion(1);
        mode.mLucky = 1;
        start();
        for (s32 st : {72, 73, 74, 75}) ASSERT_TRUE(play(st, 2000)) << st;
    }
    bool luckyBall(s32 n, s32 kind) {
        mode.setBallNumber(n);
        if (!mode.requestStep(80)) return false;
        // One frame with the number alone, so the state has begun before the kind arrives.
        mode.update();
        mode.setBallKind(kind);
        for (int f = 0; f < 3000; ++f) {
            mode.update();
            if (mode.isIdle()) {
                // As the control: the result is taken unless the ball ends
                // the challenge.
                if (kind != 4 && !mode.isLuckyDone()) mode.clearBallKind();
                return true;
            }
        }
        return false;
    }
    // Keeps the order, unlike voiced(): a test notes the size of the log, plays a ball, and
    // compares exactly what was added.
    std::vector<s32> voicesSince(size_t from) const {
        return std::vector<s32>(sound.mVoices.begin() + static_cast<std::ptrdiff_t>(from), sound.mVoices.end());
    }
};

TEST_F(LuckyFixture, ItsOwnObjectStartsTheParadeAndTheTitleCountsDown) {
    // 1 marks a mode that began as a lucky challenge; a sea battle handed over to one keeps 0.
    EXPECT_EQ(mode.mVariant, 1);
    EXPECT_EQ(sound.mBank, std::vector<s32>({3}));
    EXPECT_EQ(sound.mSe.front(), 11);
    EXPECT_EQ(sound.mStopped.front(), 11);
    // The parade is there without any defeat, since no sea battle came before.
    EXPECT_NE(mode.mpClear, nullptr);
    EXPECT_TRUE(voiced(1000) && voiced(1085) && voiced(1065) && voiced(1017));
    EXPECT_EQ(sound.mBgm.back(), 0);
}

TEST_F(LuckyFixture, TheBetTimeEndsWhenItsDisplaysHaveClosed) {
    // One bit for each station: 0x05 sets bits 0 and 2, so station 1 is expected to have no bet
    // display.
    b.common[1] = 0x05;
    ASSERT_TRUE(mode.requestStep(76));
    // The state has to stay open while a display is alive, however many frames pass.
    for (int f = 0; f < 50; ++f) mode.update();
    EXPECT_FALSE(mode.isIdle());
    EXPECT_TRUE(scene.isBetTimeAlive(0) && scene.isBetTimeAlive(2) && !scene.isBetTimeAlive(1));
    mode.closeBetMarkers();
    mode.update();
    EXPECT_TRUE(mode.isIdle());
}

TEST_F(LuckyFixture, CountersAndTheirComments) {
    ASSERT_TRUE(play(78));
    ASSERT_TRUE(play(79));
    EXPECT_TRUE(scene.hasLuckyPocket());
    EXPECT_EQ(sound.mBgm.back(), 3);
    size_t at = sound.mVoices.size();
    ASSERT_TRUE(luckyBall(1, 2));
    // The ball adds one to counter 2, and 140 is the call of that pocket. Its repeat below brings
    // the same call with a different comment.
    EXPECT_EQ(voicesSince(at), std::vector<s32>({441, 1053, 140, 1074}));
    ASSERT_TRUE(play(81));
    at = sound.mVoices.size();
    ASSERT_TRUE(luckyBall(2, 2));  // the same kind again
    EXPECT_EQ(voicesSince(at), std::vector<s32>({30, 140, 1070}));
    ASSERT_TRUE(luckyBall(3, 0));  // (1, 0, 2, 0)
    ASSERT_TRUE(luckyBall(4, 1));  // (1, 1, 2, 0): one still empty
    at = sound.mVoices.size();
    // Kind 5 adds to no counter and has no pocket call, so just the number voice and a comment
    // follow.
    ASSERT_TRUE(luckyBall(5, 5));
    EXPECT_EQ(voicesSince(at), std::vector<s32>({33, 1079}));
    EXPECT_FALSE(mode.isLuckyDone());
    at = sound.mVoices.size();
    // Kind 6 adds one to every counter, (1, 1, 2, 0) to (2, 2, 3, 1); counter 2 reaches 3 and that
    // ends the challenge.
    ASSERT_TRUE(luckyBall(6, 6));  // (2, 2, 3, 1)
    EXPECT_EQ(voicesSince(at), std::vector<s32>({34, 145, 475, 1023, 1086, 139}));
    EXPECT_TRUE(mode.isLuckyDone());
    EXPECT_EQ(mode.mLuckyCount[2], 3u);
    // Winners: stations holding a count of the full counter.
    b.common[1] = 0x3F;
    // A station's counts are two bytes apart from 0x88, so + 4 is counter 2.
    b.blocks[152 * 1 + 0x88 + 4] = 1;
    b.blocks[152 * 4 + 0x88 + 4] = 2;
    b.blocks[152 * 3 + 0x88 + 0] = 1;  // counter 0 is not full
    ASSERT_TRUE(play(84));
    at = sound.mVoices.size();
    ASSERT_TRUE(play(85));
    // A winner is named by voice 229 plus its station index: station 1 gives 230 and station 4
    // gives 233.
    EXPECT_EQ(voicesSince(at), std::vector<s32>({1066, 230, 233, 1005}));
    // With a single full counter the outcome is that counter's index.
    EXPECT_EQ(scene.mLuckyOutcome, 2);
    EXPECT_EQ(scene.mLuckyWon, (std::array<bool, 6>{false, true, false, false, true, false}));
}

// The end notice says what the balls decided: the one character whose
// counter reached 3, several at once, the miss that ended the challenge,
// or (the second version) the balls played out; and the stations that won.
TEST_F(LuckyFixture, TheEndNoticeSaysWhatTheBallsDecided) {
    using M = cQelEmergencyCenter;
    struct Case {
        u32 version;
        u32 counts[4];
        s32 last;
        s32 want;
    } cases[] = {
        {1, {0, 0, 0, 3}, 3, 3},
        {1, {3, 3, 2, 1}, 6, M::LUCKY_SEVERAL},
        {1, {1, 2, 0, 0}, 4, M::LUCKY_MISS},
        {2, {0, 0, 0, 0}, 1, M::LUCKY_PLAYED},
        {2, {0, 0, 0, 0}, 4, M::LUCKY_MISS},
    };
    b.common[1] = 0x3F;
    b.blocks[152 * 0 + 0x88 + 2 * 3] = 1;  // ST1 on counter 3
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        setVersion(c.version);
        // The counters are written directly, so the notice is tested without playing any balls;
        // the last kind goes into mResult for the same reason.
        for (u32 j = 0; j < 4; ++j) mode.mLuckyCount[j] = c.counts[j];
        mode.mResult = c.last;
        // The count of results runs on across the cases, so one more than before is the proof that
        // this case showed its notice.
        const s32 before = scene.mLuckyResults;
        ASSERT_TRUE(play(85));
        EXPECT_EQ(scene.mLuckyResults, before + 1);
        EXPECT_EQ(scene.mLuckyOutcome, c.want);
        // ST1 wins with counter 3 full in the first version; its lucky word
        // (0) wins nothing in the second.
        EXPECT_EQ(scene.mLuckyWon[0], c.version == 1 && c.counts[3] >= 3);
    }
}

TEST_F(LuckyFixture, GeneralCommentsByTheCountersShape) {
    struct Case {
        // The counters before the ball; kind 0 to 3 then adds one, so {1, 2, 2, 1} with kind 0 is
        // judged as (2, 2, 2, 1).
        u32 before[4];
        s32 kind;
        s32 last;
        std::vector<s32> want;  // the voices after the pocket call
    } cases[] = {
        {{0, 0, 0, 0}, 3, -1, {1049}},  // three at 0, one at 1: that one is ahead
        {{1, 1, 1, 1}, 0, 2, {1047}},  // three at 1, one at 2
        {{1, 1, 1, 0}, 5, 1, {1079}},  // (1, 1, 1, 0): counter 3 still empty
        {{1, 2, 2, 1}, 0, 1, {1076, 137}},  // last kind's counter at the top with another
    };
    for (const Case& c : cases) {
        for (u32 j = 0; j < 4; ++j) mode.mLuckyCount[j] = c.before[j];
        mode.mResult = -1;
        mode.mLastResult = c.last;
        mode.setBallNumber(7);
        ASSERT_TRUE(mode.requestStep(80));
        mode.update();
        // Taken after the first frame, which has already logged the number voice, so that voice is
        // left out of the comparison.
        const size_t at = sound.mVoices.size();
        // Set again after the frame that starts the state, so the comment is chosen by the case's
        // own last kind whatever that frame left here.
        mode.mLastResult = c.last;
        mode.setBallKind(c.kind);
        for (int f = 0; f < 3000 && !mode.isIdle(); ++f) mode.update();
        ASSERT_TRUE(mode.isIdle());
        std::vector<s32> got = voicesSince(at);
        // Kinds 0 to 3 are announced first; kind 5 has no call, and erasing here would remove its
        // comment.
        if (c.kind <= 3) got.erase(got.begin());  // the pocket call
        EXPECT_EQ(got, c.want) << c.kind;
    }
}

TEST_F(LuckyFixture, TheThirdLuckyPocketClosesTheDisplayOnce) {
    ASSERT_TRUE(play(78));
    ASSERT_TRUE(play(79));
    size_t at = sound.mVoices.size();
    // Four balls, one more than the display needs, to show that the fourth does not close it or
    // speak its lines again.
    for (s32 n = 1; n <= 4; ++n) ASSERT_TRUE(luckyBall(n, 7));
    const std::vector<s32> got = voicesSince(at);
    EXPECT_EQ(std::count(got.begin(), got.end(), 1018), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), 1054), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), 1055), 1);
    EXPECT_EQ(scene.mPocketClosed, 1);
}

TEST_F(LuckyFixture, VersionTwoWinnersByTheirLuckyWordAndNoneAfterAMiss) {
    // SetUp began with version 1; the change still takes effect, so the version is read when a
    // state runs and not kept from init().
    setVersion(2);
    b.common[1] = 0x3F;
    // In this version a station wins by the word at 0x88 not being 0, with no regard to which
    // pockets came.
    b.blocks[152 * 2 + 0x88] = 1;
    b.blocks[152 * 2 + 0x90] = 9;
    ASSERT_TRUE(luckyBall(1, 1));
    EXPECT_EQ(mode.mLuckyCount[1], 0u);  // version 2 keeps no counters
    ASSERT_TRUE(play(84));
    size_t at = sound.mVoices.size();
    ASSERT_TRUE(play(85));
    EXPECT_EQ(voicesSince(at), std::vector<s32>({1066, 231, 1005}));
    EXPECT_EQ(scene.mLuckyOutcome, cQelEmergencyCenter::LUCKY_PLAYED);
    EXPECT_EQ(scene.mLuckyWon, (std::array<bool, 6>{false, false, true, false, false, false}));
    ASSERT_TRUE(luckyBall(2, 4));
    ASSERT_TRUE(play(84));
    at = sound.mVoices.size();
    // After a miss there is nobody to name, so the state ends in one frame without a voice, but
    // the scene still gets the outcome.
    EXPECT_TRUE(play(85, 1));
    EXPECT_TRUE(voicesSince(at).empty());
    EXPECT_EQ(scene.mLuckyOutcome, cQelEmergencyCenter::LUCKY_MISS);
    EXPECT_EQ(scene.mLuckyWon, (std::array<bool, 6>{}));
}

TEST_F(SeaFixture, AWonSeaBattleHandedToTheLuckyChallengeKeepsItsParade) {
    start();
    ASSERT_TRUE(play(55));
    ASSERT_TRUE(ball(1, 5));
    ASSERT_TRUE(ball(2, 5));
    // 24 less 8, 8 and 8: the third ball brings the life to 0 and creates the parade.
    ASSERT_TRUE(ball(3, 6));
    ASSERT_TRUE(defeated());
    cQelEmergencyCenterClear* parade = mode.mpClear;
    ASSERT_NE(parade, nullptr);
    mode.switchToLucky();
    EXPECT_EQ(mode.mVariant, 0);
    ASSERT_TRUE(play(72));
    EXPECT_EQ(sound.mBank.back(), 3);
    EXPECT_EQ(sound.mStopped.back(), 2);
    // The same object as before, not a new one, so the parade goes on from its frame instead of
    // starting again.
    EXPECT_EQ(mode.mpClear, parade);
    mode.end();
    // end() gives the parade up and clears the pointer; the saved parade must not be used from
    // here on.
    EXPECT_EQ(mode.mpClear, nullptr);
}

}  // namespace
