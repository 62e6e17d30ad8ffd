// The center announcer: the voice queue plays its entries one after the
// other (after a start delay when one is set), and the lotteries fill it by
// game kind, ball, pocket and their draws.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/VxRandom.h"
#include "game/center/sound/cQelCenterVoiceQueue.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/stage/cQelCenterVoiceLottery.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/center/tests/CenterGameHarness.h"

namespace {

// Records the voices asked for; a voice plays out when the test says so.
class CenterVoiceRecordingSound : public cQelSoundCenter {
public:
    // The voice counts as playing until finish() or stopAllVoice() resets mPlaying, so a test
    // decides on which run the queue sees it end.
    void playVoice(s32 number) override {
        mPlayed.push_back(number);
        mPlaying = number;
    }
    // Compares numbers only: while 10 plays, isVoiceDone(11) is already true, and after finish()
    // even 10 is done.
    bool isVoiceDone(s32 number) const override { return number != mPlaying; }
    void stopAllVoice() override {
        ++mStops;
        mPlaying = -1;
    }
    void finish() { mPlaying = -1; }

    std::vector<s32> mPlayed;
    // -1 stands for silence, so a voice numbered -1 could not be told apart from none.
    s32 mPlaying = -1;
    int mStops = 0;
};

using center_game_test::Blocks;

// Lists the queued voices in slot order without the empty slots (-1). Gaps vanish, so a test that
// cares about the exact slot reads mVoice directly.
std::vector<s32> entries(const cQelCenterVoiceQueue& q) {
    std::vector<s32> out;
    for (s32 v : q.mVoice)
        if (v != -1) out.push_back(v);
    return out;
}

TEST(CenterVoiceQueue, PlaysInOrderAfterTheDelayThenEmpties) {
    CenterVoiceRecordingSound sound;
    cQelCenterVoiceQueue q;
    q.set(0, 10);
    q.set(1, 11);
    // With a delay of 3, run 1 just enters the delaying state, runs 2 and 3 count, and run 4
    // counts the third frame and starts voice 10 at once.
    q.mDelay = 3;
    q.run(&sound);  // idle -> delaying
    EXPECT_EQ(q.mState, cQelCenterVoiceQueue::STATE_DELAYING);
    q.run(&sound);
    q.run(&sound);
    EXPECT_TRUE(sound.mPlayed.empty());
    q.run(&sound);  // third counted frame
    EXPECT_EQ(sound.mPlayed, std::vector<s32>({10}));
    q.run(&sound);  // still playing
    EXPECT_EQ(sound.mPlayed.size(), 1u);
    sound.finish();
    // The run that finds voice 10 done also starts 11: no idle run lies between them and the delay
    // is not served again.
    q.run(&sound);
    EXPECT_EQ(sound.mPlayed, std::vector<s32>({10, 11}));
    sound.finish();
    q.run(&sound);
    EXPECT_TRUE(q.isIdle());
    EXPECT_EQ(q.mIndex, 0u);
    EXPECT_EQ(q.firstEmpty(), 0u);
    q.run(&sound);  // an empty queue does nothing
    EXPECT_EQ(sound.mPlayed.size(), 2u);
}

TEST(CenterVoiceQueue, WithoutDelayTheFirstVoiceStartsAtOnceAndEightIsTheEnd) {
    CenterVoiceRecordingSound sound;
    cQelCenterVoiceQueue q;
    for (u32 i = 0; i < 8; ++i) q.set(i, static_cast<s32>(100 + i));
    q.set(8, 999);  // beyond the queue: dropped
    // Eight runs start voices 100 to 107, one per run since each is finished at once. It takes a
    // ninth run to notice the end and go idle.
    for (int f = 0; f < 8; ++f) {
        q.run(&sound);
        sound.finish();
    }
    EXPECT_EQ(sound.mPlayed.size(), 8u);
    q.run(&sound);
    EXPECT_TRUE(q.isIdle());
    EXPECT_EQ(sound.mPlayed.back(), 107);
}

// Wires a lottery to test data, the recording sound and a generator seeded with 77. gtest builds a
// new fixture for each test, so the draws start from the same point every time.
struct LotteryFixture : ::testing::Test {
    Blocks b;
    CenterVoiceRecordingSound sound;
    VxRandom random{77};
    cQelCenterVoiceLottery lot;
    void SetUp() override {
        lot.mpData = &b.data;
        lot.mpSound = &sound;
        lot.mpRandom = &random;
    }
    // The next draw of a copy of the generator, as u.
    f32 peek(u32 ahead = 0) const {
        // Works on a copy, so peeking does not advance the lottery's own generator. Call it before
        // the voice method whose draw it predicts.
        VxRandom r = random;
        for (u32 i = 0; i < ahead; ++i) r.next();
        // The factor is about 1/2^32, which brings a 32-bit draw into 0 to 1: 2147483648 gives
        // about 0.5.
        return static_cast<f32>(r.next()) * 2.3283064e-10f;
    }
};

TEST_F(LotteryFixture, BetTimeAndGameEndByKind) {
    lot.betTimeStartVoice();
    EXPECT_EQ(entries(lot.mVoice), std::vector<s32>({483}));
    const f32 u = peek();
    lot.betTimeVoiceA();
    // The bounds are cumulative, giving shares of 35, 20, 35 and 10 percent; u = 0.5 picks 480.
    // The voice replaces the 483 queued before.
    const s32 want = u <= 0.35f ? 479 : u <= 0.55f ? 480 : u <= 0.9f ? 481 : 482;
    EXPECT_EQ(entries(lot.mVoice), std::vector<s32>({want}));
    // The boss pass starts with 214 and 216 still queued from the emergency pass, so the empty
    // result shows that the call clears the queue rather than just adding nothing.
    for (s32 kind : {cQelCenterVoiceLottery::kEmergency, cQelCenterVoiceLottery::kBoss}) {
        lot.mKind = kind;
        lot.betTimeStartVoice();
        EXPECT_TRUE(entries(lot.mVoice).empty());
        lot.betTimeVoiceA();
        EXPECT_TRUE(entries(lot.mVoice).empty());
        lot.gameEndVoice();
        EXPECT_EQ(entries(lot.mVoice), std::vector<s32>({214, 216}));
    }
}

TEST_F(LotteryFixture, BetTimeVoiceBAddsOnlyBehindAtMostOneVoice) {
    lot.mVoice.set(0, 483);
    lot.mVoice.set(1, 1);
    lot.betTimeVoiceB();
    EXPECT_EQ(entries(lot.mVoice), std::vector<s32>({483, 1}));  // two queued: nothing added
    lot.mVoice.clear();
    lot.mVoice.set(0, 483);
    lot.betTimeVoiceB();
    const auto e = entries(lot.mVoice);
    // How many voices follow depends on the draw, so only a minimum is checked. ASSERT ends the
    // test here if nothing was added.
    ASSERT_GE(e.size(), 2u);
    EXPECT_EQ(e[0], 483);
}

TEST_F(LotteryFixture, LastCallOnlyWhenIdle) {
    // The entry is never run; waiting in the queue is enough to hold the last call back.
    lot.mVoice.set(0, 5);
    lot.lastCallVoice();
    EXPECT_EQ(entries(lot.mVoice), std::vector<s32>({5}));
    lot.mVoice.clear();
    const f32 u = peek();
    lot.lastCallVoice();
    EXPECT_EQ(entries(lot.mVoice), std::vector<s32>({u <= 0.7f ? 20 : 21}));
}

TEST_F(LotteryFixture, BallVoiceNumberAndSpecialModesWithoutFlag3) {
    lot.ballVoice(0);
    EXPECT_TRUE(entries(lot.mVoice).empty());
    lot.ballVoice(21);
    EXPECT_TRUE(entries(lot.mVoice).empty());
    for (u32 n = 2; n <= 20; ++n) {
        lot.ballVoice(n);
        // Balls 2 to 20 map to n + 28, so 9 gives 37. Ball 1 is left out because it breaks the
        // pattern: its voice is 27, not 29.
        EXPECT_EQ(lot.mVoice.mVoice[0], static_cast<s32>(n + 28)) << n;
        EXPECT_NE(lot.mVoice.mVoice[1], -1) << n;  // the normal game adds a comment
    }
    lot.mKind = cQelCenterVoiceLottery::kBoss;
    lot.ballVoice(1);
    EXPECT_EQ(entries(lot.mVoice), std::vector<s32>({27}));
    lot.mKind = cQelCenterVoiceLottery::kEmergency;
    lot.ballVoice(9);
    EXPECT_EQ(entries(lot.mVoice), std::vector<s32>({37}));
    // In the emergency mode the number stands alone until the mode has succeeded; then a second
    // voice joins it.
    b.data.setModeSucceeded(true);
    lot.ballVoice(9);
    EXPECT_EQ(entries(lot.mVoice).size(), 2u);
}

TEST_F(LotteryFixture, UnseenKindVoiceNeverWhenAllKindsWereHit) {
    for (u32 k = 0; k < 4; ++k) lot.mKindSeen[k] = 1;
    EXPECT_EQ(lot.unseenCount(), 0u);
    // 8 is the answer for "no unseen kind", outside the kinds 0 to 3.
    EXPECT_EQ(lot.lastUnseenKind(), 8);
    lot.mLuckyStopped = 1;
    for (int i = 0; i < 300; ++i) {
        for (u32 n : {6u, 8u, 9u, 10u}) {
            lot.ballVoice(n);
            // Checks all slots, not just the comment slot, for the voices 452 to 455.
            for (s32 v : lot.mVoice.mVoice) EXPECT_TRUE(v < 452 || v > 455) << v;
        }
    }
    // One unseen kind (kind 1) and a draw at or below 0.2 names it.
    lot.mKindSeen[1] = 0;
    bool named = false;
    // Stops at the first hit. The fixed seed makes the number of tries the same on every run.
    for (int i = 0; i < 300 && !named; ++i) {
        lot.ballVoice(6);
        named = lot.mVoice.mVoice[1] == 454;
    }
    EXPECT_TRUE(named);
}

TEST_F(LotteryFixture, PocketVoiceWhileVoicesPlayCutsInOnlyForTheBoss) {
    lot.mVoice.set(0, 30);
    lot.mVoice.run(&sound);  // playing
    lot.mPocketKind = 2;
    lot.pocketVoice(5);
    EXPECT_EQ(entries(lot.mVoice), std::vector<s32>({30}));
    EXPECT_EQ(sound.mStops, 0);
    // Pocket kind 4 stops the sounding voice and rewrites the queue from slot 0, so 30 is gone and
    // 432 waits behind a delay.
    lot.mPocketKind = 4;
    lot.pocketVoice(5);
    EXPECT_EQ(sound.mStops, 1);
    EXPECT_EQ(lot.mVoice.mVoice[0], 432);
    EXPECT_EQ(lot.mVoice.mDelay, 60u);
    EXPECT_NE(lot.mVoice.mVoice[1], -1);  // the boss comment follows
}

TEST_F(LotteryFixture, PocketVoiceByKindInTheSpecialModes) {
    // Indexed by pocket kind: kind 4 expects 147. Each pass finds the previous voice still queued,
    // so a single entry also proves that it was replaced.
    static constexpr s32 kWant[7] = {137, 143, 139, 141, 147, 145, 146};
    lot.mKind = cQelCenterVoiceLottery::kEmergency;
    for (s32 k = 0; k < 7; ++k) {
        lot.mPocketKind = k;
        lot.pocketVoice(4);
        EXPECT_EQ(entries(lot.mVoice), std::vector<s32>({kWant[k]})) << k;
    }
    lot.mKind = cQelCenterVoiceLottery::kNormal;
    lot.mPocketKind = 0;
    lot.pocketVoice(20);  // voices still waiting: a plain pocket leaves them
    EXPECT_EQ(entries(lot.mVoice), std::vector<s32>({146}));
    lot.mVoice.clear();
    lot.pocketVoice(20);
    EXPECT_EQ(entries(lot.mVoice), std::vector<s32>({137, 431}));
    lot.mVoice.clear();
    lot.pocketVoice(2);  // balls up to 3 add nothing further
    EXPECT_EQ(entries(lot.mVoice), std::vector<s32>({137}));
}

TEST_F(LotteryFixture, ReshotAndLuckyPocket) {
    lot.reshotVoice(0);
    EXPECT_TRUE(entries(lot.mVoice).empty());
    lot.reshotVoice(21);
    EXPECT_TRUE(entries(lot.mVoice).empty());
    lot.reshotVoice(19);
    // Ball numbers outside 1 to 20 queue nothing, while 19 gives two voices.
    EXPECT_EQ(entries(lot.mVoice), std::vector<s32>({370, 81}));
    lot.mVoice.run(&sound);  // busy
    lot.luckyPocketVoice();
    // The lucky pocket cuts in on the playing 370 and also drops the waiting 81.
    EXPECT_EQ(entries(lot.mVoice), std::vector<s32>({345, 332}));
    EXPECT_EQ(sound.mStops, 1);
}

TEST_F(LotteryFixture, ResultsVoiceByTheHighestLevel) {
    lot.resultsVoice();
    EXPECT_TRUE(entries(lot.mVoice).empty());
    // A slot is named from 1000 upwards, as voice 229 + slot: slot 2 gives 231 and slot 4 gives
    // 233, while 999 in slot 1 stays silent. The closing voice follows the highest value, 428 for
    // 4999 and 430 for 10000.
    b.setLong44(1, 999);
    b.setLong44(2, 1000);
    b.setLong44(4, 4999);
    lot.resultsVoice();
    EXPECT_EQ(entries(lot.mVoice), std::vector<s32>({248, 231, 233, 428}));
    for (u32 s = 0; s < 6; ++s) b.setLong44(s, 10000);
    lot.resultsVoice();
    // The opening voice, six slots and the closing voice fill the queue's eight entries exactly;
    // one more would be dropped.
    EXPECT_EQ(entries(lot.mVoice), std::vector<s32>({248, 229, 230, 231, 232, 233, 234, 430}));
    lot.mKind = cQelCenterVoiceLottery::kBoss;
    lot.resultsVoice();
    EXPECT_TRUE(entries(lot.mVoice).empty());
}

TEST_F(LotteryFixture, SameSeedSameVoices) {
    // The seed must match the fixture's, and neither generator may have drawn before the loop.
    VxRandom other{77};
    cQelCenterVoiceLottery twin;
    twin.mpData = &b.data;
    twin.mpRandom = &other;
    for (u32 n = 1; n <= 20; ++n) {
        lot.ballVoice(n);
        twin.ballVoice(n);
        // Comparing after each ball also catches a differing number of draws, since that would
        // shift the picks for later balls.
        EXPECT_EQ(entries(lot.mVoice), entries(twin.mVoice)) << n;
    }
}

}  // namespace
