// The center's boss battle without its content: the intro's order of
// units and voices, the balls' attacks and what they do to the boss life
// and the attack levels in the common block, the rage, the defeat with its
// roll call, the boss's swell and segment loss, the gauges' state, and the
// notices' times.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/VxRandom.h"
#include "engine/gui/cGUIInstNull.h"
#include "engine/gui/cGUIVariable.h"
#include "engine/math/VxConstants.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "game/center/modes/cQelBossBattleCenter.h"
#include "game/center/modes/cQelBossBattleCenterUI.h"
#include "game/center/modes/uQelBossBattleCenterChallenge.h"
#include "game/center/modes/uQelBossBattleCenterMiss.h"
#include "game/center/modes/uQelBossBattleUnitCharacter.h"
#include "game/center/modes/uQelBossBattleUnitSorri.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/tests/CenterGameHarness.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "testing/WidgetLayout.h"

using namespace center_game_test;

namespace {

// Every request in order, with the frame it was made in. Voices are over
// at once unless the test holds them.
class SoundLog : public cQelSoundCenter {
public:
    // Scene and common requests use separate kinds because their numbers overlap: a scene effect
    // and a common effect with the same number are different sounds.
    enum Kind { SCENE_SE, COMMON_SE, SCENE_VOICE, COMMON_VOICE, BGM, BGM_STOP };
    struct Entry {
        Kind kind;
        s32 number;
        u32 frame;
    };
    void playSe(s32 n) override { log(COMMON_SE, n); }
    void playEventSe(s32 n) override { log(SCENE_SE, n); }
    // Stops of scene effects are not recorded, so the log cannot show how long an effect lasted.
    void stopEventSe(s32) override {}
    void playVoice(s32 n) override { log(COMMON_VOICE, n); }
    bool isVoiceDone(s32 n) const override { return mHeld.count(n) == 0; }
    void playEventVoice(s32 n) override { log(SCENE_VOICE, n); }
    // The offset keeps the two voice ranges apart in one set: holding common voice 5 leaves scene
    // voice 5, stored as 1005, free to finish.
    bool isEventVoiceDone(s32 n) const override { return mHeld.count(1000 + n) == 0; }
    void playBgm(s32 n) override { log(BGM, n); }
    // Logged under the same kind as playBgm, so a test checks which music was asked for and not
    // through which call.
    void playEventBgm(s32 n) override { log(BGM, n); }
    void stopBgm(s32 n) override { log(BGM_STOP, n); }
    void setBankSet(s32 set) override { mBankSet = set; }

    std::vector<s32> numbers(Kind kind) const {
        std::vector<s32> out;
        for (const Entry& e : mLog)
            if (e.kind == kind) out.push_back(e.number);
        return out;
    }
    // Gives one frame number per request, so the size also tells how often the sound was asked
    // for. The result is empty when it was not requested.
    std::vector<u32> framesOf(Kind kind, s32 number) const {
        std::vector<u32> out;
        for (const Entry& e : mLog)
            if (e.kind == kind && e.number == number) out.push_back(e.frame);
        return out;
    }
    bool has(Kind kind, s32 n) const { return !framesOf(kind, n).empty(); }
    void clear() { mLog.clear(); }

    std::vector<Entry> mLog;
    std::set<s32> mHeld;  // common voices, and scene voices + 1000
    // Advanced by BossBattle::frame after the updates, so requests of one frame share a number.
    // BossUnit's own frame leaves it at 0.
    u32 mFrame = 0;
    s32 mBankSet = -1;

private:
    void log(Kind kind, s32 n) { mLog.push_back({kind, n, mFrame}); }
};

// The flag word of the common block (byte 26) and its defeated bit.
bool defeated(const Blocks& b) { return (b.common[26] & 8) != 0; }

// Runs the whole mode with real units, a logged sound center and a seeded random source. Tests
// post steps or balls, play frames until the mode is idle, and then read the common block, the
// units and the log.
class BossBattle : public ::testing::Test {
protected:
    void SetUp() override {
        b.common[1] = 0x05;  // stations 0 and 2 take part
        // The boss life, here at its full value of 24; half life is therefore 12.
        b.common[28] = 24;
        // A fixed seed makes the run repeatable. Where the mode picks among several lines, the
        // tests still accept each listed choice.
        random.seed(7);
        // Sound and random source are set before init, because init already asks for the bank set
        // and the first music, which the intro test checks.
        mode.setSound(&sound);
        mode.setRandom(&random);
        ASSERT_TRUE(mode.init());
    }
    void TearDown() override {
        // The mode ends first and one more frame lets the units react to it; what is left is then
        // deleted while the mode and the blocks they may refer to still exist.
        mode.end();
        frame();
        units.deleteAllUnits();
    }
    // Plays one game frame: unit links are refreshed, the mode runs, then the units in their two
    // passes. Units that the mode creates or commands are thus updated in the same frame.
    void frame(u32 n = 1) {
        for (u32 i = 0; i < n; ++i) {
            getUnitLinkList().refreshAll();
            mode.update();
            units.update();
            units.updatePassB();
            ++sound.mFrame;
        }
    }
    // Posts the step and plays frames until the mode finishes it; false when
    // it has not finished within the limit.
    bool play(s32 step, u32 limit = 5000) {
        // A refused step fails at once. Otherwise a frame is played before the first idle check,
        // so even a step that ends immediately takes one.
        if (!mode.requestStep(step)) return false;
        for (u32 i = 0; i < limit; ++i) {
            frame();
            if (mode.isIdle()) return true;
        }
        return false;
    }
    // Plays one ball to its end: number, step 38, the opening line, then the pocket as the kind.
    // The kind is cleared afterwards and one frame played, so the next ball starts undecided.
    // Kinds 0 and 1 are attacks by characters 0 and 1, 4 is a miss and 5 an attack by all four.
    bool ball(s32 number, s32 kind, u32 limit = 5000) {
        mode.setBallNumber(number);
        if (!mode.requestStep(38)) return false;
        frame(30);  // the opening line is spoken before the pocket is decided
        mode.setBallKind(kind);
        for (u32 i = 0; i < limit; ++i) {
            frame();
            if (mode.isIdle()) {
                mode.clearBallKind();
                frame();
                return true;
            }
        }
        return false;
    }
    // The arguments follow the index of getLevel, not the setters' names: level 0 lives in center
    // count 1 and level 1 in center count 0. Swapping the first two calls would give the hits to
    // the wrong character.
    void levels(u32 l0, u32 l1, u32 l2, u32 l3) {
        b.data.setCenterCount1(l0);
        b.data.setCenterCount0(l1);
        b.data.setCenterCount2(l2);
        b.data.setCenterCount3(l3);
    }
    // Brings the mode to the point where balls can be played. The log is emptied, so the tests see
    // sounds from after the intro, while the frame counter runs on.
    void intro() {
        ASSERT_TRUE(play(35));
        ASSERT_TRUE(play(36));
        ASSERT_TRUE(play(37));
        sound.clear();
    }
    // Counts active units of the type in one line of the unit system; units that are present but
    // not active are left out.
    u32 count(const VxDTI* type, u32 line) {
        u32 n = 0;
        for (cUnit* u = units.getLine(line)->getTop(); u; u = u->getNext())
            if (u->isKindOf(type) && u->isActive()) ++n;
        return n;
    }

    // The mode is declared last among these members, so it is built after the blocks, sound and
    // random source it points to and is destroyed before them.
    sUnit units{16, 64};
    Blocks b;
    SoundLog sound;
    VxRandom random;
    cQelBossBattleCenter mode{nullptr, &b.data};
};

TEST_F(BossBattle, TheIntroBringsTheBossThenTheFourCharactersAndCallsTheStations) {
    EXPECT_EQ(sound.mBankSet, 1);
    EXPECT_EQ(sound.numbers(SoundLog::BGM), std::vector<s32>{3});
    ASSERT_TRUE(play(35));
    ASSERT_NE(mode.getBoss(), nullptr);
    for (s32 i = 0; i < 4; ++i) {
        ASSERT_NE(mode.getCharacter(i), nullptr) << i;
        EXPECT_TRUE(mode.getCharacter(i)->isDone()) << i;
        EXPECT_EQ(mode.getCharacter(i)->mAction, uQelBossBattleUnitCharacter::A_WALK) << i;
    }
    EXPECT_EQ(mode.getBoss()->mAction, uQelBossBattleUnitSorri::A_WALK);
    // The characters were created one after the other, each once its leader
    // had finished its entrance.
    EXPECT_EQ(mode.getCharacter(1)->mpLeader, mode.getCharacter(0));
    EXPECT_EQ(mode.getCharacter(3)->mpLeader, mode.getCharacter(2));
    // The opening line, then the lines around the roll call of stations 0 and 2.
    const std::vector<s32> common = sound.numbers(SoundLog::COMMON_VOICE);
    // The two calls belong to stations 0 and 2: 229 + 0 and 229 + 2. Station 1 does not take part,
    // so 230 is absent.
    EXPECT_EQ(common, (std::vector<s32>{229, 231}));
    std::vector<s32> scene = sound.numbers(SoundLog::SCENE_VOICE);
    ASSERT_EQ(scene.size(), 6u);
    // The first two lines are random picks, so either choice passes; the four after them are fixed
    // in number and order.
    EXPECT_TRUE(scene[0] == 6 || scene[0] == 14);
    EXPECT_TRUE(scene[1] == 39 || scene[1] == 0);
    EXPECT_EQ(std::vector<s32>(scene.begin() + 2, scene.end()), (std::vector<s32>{33, 44, 32, 41}));
    // The challenge notices have come and gone; they were there for the two stations.
    EXPECT_TRUE(sound.has(SoundLog::SCENE_SE, 42));
    // The links read null once their units are gone, so this shows the notices were removed and
    // not merely hidden.
    for (const UnitLink& n : mode.mChallengeNotice) EXPECT_EQ(n.get(), nullptr);
}

TEST_F(BossBattle, WithNoStationTheRollCallGoesStraightToItsClosingLine) {
    // Replaces the 0x05 of SetUp: with no bit set no station takes part.
    b.common[1] = 0;
    // Posted by hand instead of through play, so that every frame can be inspected on the way.
    mode.requestStep(35);
    u32 notices = 0;
    for (u32 i = 0; i < 5000 && !mode.isIdle(); ++i) {
        frame();
        notices = std::max(notices, count(&uQelBossBattleCenterChallenge::DTI, 13));
    }
    ASSERT_TRUE(mode.isIdle());
    EXPECT_EQ(notices, 0u);
    EXPECT_TRUE(sound.numbers(SoundLog::COMMON_VOICE).empty());
    const std::vector<s32> scene = sound.numbers(SoundLog::SCENE_VOICE);
    EXPECT_NE(std::find(scene.begin(), scene.end(), 44), scene.end());
}

TEST_F(BossBattle, ChallengeNoticesStandForTheTakingPartStationsFor181Frames) {
    mode.requestStep(35);
    u32 most = 0;
    u32 frames = 0;
    for (u32 i = 0; i < 5000 && !mode.isIdle(); ++i) {
        frame();
        const u32 n = count(&uQelBossBattleCenterChallenge::DTI, 13);
        most = std::max(most, n);
        // A frame counts once however many notices stand in it, so two notices shown together give
        // about 181 and not 362.
        if (n) ++frames;
    }
    EXPECT_EQ(most, 2u);
    EXPECT_NEAR(frames, 181u, 1u);  // three seconds
    EXPECT_EQ(uQelBossBattleCenterChallenge::panelAngleOf(4), 270.0f);
    EXPECT_EQ(uQelBossBattleCenterChallenge::panelAngleOf(0), 144.0f);
}

TEST_F(BossBattle, ASingleAttackCountsItsLevelAndRaisesIt) {
    intro();
    levels(3, 0, 0, 0);
    ASSERT_TRUE(ball(1, 0));
    // The level is taken off the life, 24 - 3 = 21, and afterwards the attacker's level goes from
    // 3 to 4. The others stay as they were.
    EXPECT_EQ(b.common[28], 21);
    EXPECT_EQ(mode.getLevel(0), 4u);
    EXPECT_EQ(mode.getLevel(1), 0u);
    // The numbers 1, 2, 3 with their effects, 20 frames apart.
    const u32 first = sound.framesOf(SoundLog::SCENE_SE, 43).at(0);
    // Comparing the whole list also proves that the effect was requested once. If the first number
    // appears at frame f, the second and third follow at f + 20 and f + 40.
    EXPECT_EQ(sound.framesOf(SoundLog::SCENE_SE, 11), std::vector<u32>{first + 20});
    EXPECT_EQ(sound.framesOf(SoundLog::SCENE_SE, 12), std::vector<u32>{first + 40});
    EXPECT_EQ(mode.mpUi->mHitNumber, 3);
    // Ball 1 waited for the ball call before its opening line; then the attack voice.
    const std::vector<s32> scene = sound.numbers(SoundLog::SCENE_VOICE);
    EXPECT_NE(std::find(scene.begin(), scene.end(), 23), scene.end());
    EXPECT_TRUE(scene[0] == 42 || scene[0] == 45 || scene[0] == 47);
    EXPECT_FALSE(defeated(b));
}

TEST_F(BossBattle, ALevelBeyondTheLifeLeavesItAtZeroAndALevelOfFourStaysFour) {
    intro();
    b.common[28] = 30;  // more than the level can take in one go
    levels(4, 0, 0, 0);
    ASSERT_TRUE(ball(1, 0));
    // 30 - 4 = 26: the full level is subtracted, and level 4 is the highest, so it is not raised
    // to 5.
    EXPECT_EQ(b.common[28], 26);
    EXPECT_EQ(mode.getLevel(0), 4u);
    b.common[28] = 2;
    sound.clear();
    // The life is one byte, so a plain 2 - 4 would wrap to 254; it has to stop at 0. The larger
    // limit leaves room for the defeat sequence that now follows.
    ASSERT_TRUE(ball(2, 0, 20000));
    EXPECT_EQ(b.common[28], 0);
    EXPECT_TRUE(defeated(b));
}

TEST_F(BossBattle, StreaksPickTheAttackVoice) {
    intro();
    b.common[28] = 200;  // the battle lasts
    struct Case {
        s32 kind;
        s32 voice;
    };
    s32 n = 1;
    // Repeating a kind moves to the next voice: 23, then 53, then 49, which stays for longer
    // streaks. Changing to kind 1 starts its own streak with 24 and 54.
    for (const Case& c : {Case{0, 23}, Case{0, 53}, Case{0, 49}, Case{0, 49}, Case{1, 24}, Case{1, 54}}) {
        // A hit raises its attacker's level, so the levels are set back to give every case the
        // same start.
        levels(0, 0, 0, 0);
        sound.clear();
        ASSERT_TRUE(ball(n, c.kind)) << n;
        const std::vector<s32> scene = sound.numbers(SoundLog::SCENE_VOICE);
        EXPECT_NE(std::find(scene.begin(), scene.end(), c.voice), scene.end()) << n;
        ++n;
    }
}

TEST_F(BossBattle, AMissShowsItsNoticeAndRaisesNothing) {
    intro();
    levels(1, 1, 1, 1);
    mode.setBallNumber(1);
    mode.requestStep(38);
    frame(3);
    mode.setBallKind(4);
    bool noticed = false;
    bool reacted = false;
    for (u32 i = 0; i < 2000 && !mode.isIdle(); ++i) {
        frame();
        // The notice and the reaction are over by the time the mode is idle, so both are latched
        // while the frames run.
        noticed = noticed || count(&uQelBossBattleCenterMiss::DTI, 12) == 1;
        reacted = reacted || mode.getCharacter(2)->mAction == uQelBossBattleUnitCharacter::A_MISS;
    }
    ASSERT_TRUE(mode.isIdle());
    EXPECT_TRUE(noticed);
    EXPECT_TRUE(reacted);
    EXPECT_TRUE(sound.has(SoundLog::SCENE_SE, 48));
    EXPECT_EQ(b.common[28], 24);
    // With kind 4 no character's level moves, and the life above is still the 24 of SetUp.
    for (s32 i = 0; i < 4; ++i) EXPECT_EQ(mode.getLevel(i), 1u) << i;
}

TEST_F(BossBattle, AllFourAttackInTurnShowingTheRunningTotals) {
    intro();
    levels(1, 2, 3, 4);
    b.common[28] = 20;
    std::vector<s32> shown;
    mode.setBallNumber(4);
    mode.requestStep(38);
    frame(3);
    mode.setBallKind(5);
    s32 last = 0;
    for (u32 i = 0; i < 20000 && !mode.isIdle(); ++i) {
        frame();
        // Records a number when it changes, which gives the running totals 1, 1 + 2 = 3, 3 + 3 = 6
        // and 6 + 4 = 10.
        if (mode.mpUi->mHitNumber != last) {
            last = mode.mpUi->mHitNumber;
            shown.push_back(last);
        }
    }
    ASSERT_TRUE(mode.isIdle());
    EXPECT_EQ(shown, (std::vector<s32>{1, 3, 6, 10}));
    // The four levels are taken off together: 20 - 10 = 10.
    EXPECT_EQ(b.common[28], 10);
    // Each hit's effect by the attacker's own level.
    for (s32 se : {43, 11, 12, 44}) EXPECT_EQ(sound.framesOf(SoundLog::SCENE_SE, se).size(), 1u) << se;
    // Every attacker gains one level, 1 to 2, 2 to 3 and 3 to 4, except the fourth, which is
    // already at the top.
    EXPECT_EQ(mode.getLevel(0), 2u);
    EXPECT_EQ(mode.getLevel(1), 3u);
    EXPECT_EQ(mode.getLevel(2), 4u);
    EXPECT_EQ(mode.getLevel(3), 4u);
    // Only the fourth hit cost segments: 20 -> 10 keeps six.
    EXPECT_EQ(mode.getBoss()->mSegmentCount, 6);
    const std::vector<s32> scene = sound.numbers(SoundLog::SCENE_VOICE);
    for (s32 v : {27, 11, 64}) EXPECT_NE(std::find(scene.begin(), scene.end(), v), scene.end()) << v;
}

TEST_F(BossBattle, CrossingHalfLifeEntersTheRageAndTheNextBallSaysSo) {
    intro();
    // One above half: the level 1 hit of character 0 takes it to 12, which is exactly half of 24
    // and already counts as the crossing.
    b.common[28] = 13;
    levels(1, 1, 0, 0);
    ASSERT_TRUE(ball(4, 0, 20000));
    uQelBossBattleUnitSorri* boss = mode.getBoss();
    EXPECT_EQ(b.common[28], 12);
    EXPECT_TRUE(boss->hasFlag(uQelBossBattleUnitBase::F_RAGE));
    EXPECT_EQ(mode.mBgmNo, 4);
    const std::vector<s32> scene = sound.numbers(SoundLog::SCENE_VOICE);
    const auto rage = std::find(scene.begin(), scene.end(), 66);
    ASSERT_NE(rage, scene.end());
    EXPECT_NE(std::find(rage, scene.end(), 68), scene.end());
    EXPECT_TRUE(sound.has(SoundLog::SCENE_SE, 33));
    EXPECT_EQ(boss->mAction, uQelBossBattleUnitSorri::A_WALK_RAGE);

    // The next ball's opening line names the crossing; its hit walks the boss in rage.
    sound.clear();
    // Kind 1 attacks with character 1, whose level is still 1, so the life goes from 12 to 11.
    ASSERT_TRUE(ball(5, 1, 20000));
    EXPECT_EQ(sound.numbers(SoundLog::SCENE_VOICE).at(0), 67);
    EXPECT_EQ(b.common[28], 11);
    EXPECT_EQ(boss->mAction, uQelBossBattleUnitSorri::A_WALK_RAGE);
}

TEST_F(BossBattle, TheDefeatClearsTheBattleAndLaterBallsAreIgnored) {
    intro();
    // Less than the level 3 hit below, so this ball must end the battle.
    b.common[28] = 2;
    levels(3, 0, 0, 0);
    mode.setBallNumber(4);
    mode.requestStep(38);
    frame(3);
    mode.setBallKind(0);
    bool flagBeforeNotice = true;
    bool noticeSeen = false;
    for (u32 i = 0; i < 20000 && !mode.isIdle(); ++i) {
        frame();
        // The defeated bit is sampled in the first frame in which the notice exists; the bit has
        // to be set by then. As the sample starts out true, noticeSeen is checked separately to
        // show that it was really taken.
        if (mode.mClearNotice.get() && !noticeSeen) {
            noticeSeen = true;
            flagBeforeNotice = defeated(b);
        }
    }
    ASSERT_TRUE(mode.isIdle());
    EXPECT_TRUE(noticeSeen);
    EXPECT_TRUE(flagBeforeNotice);
    EXPECT_EQ(b.common[28], 0);
    EXPECT_TRUE(mode.getBoss()->hasFlag(uQelBossBattleUnitBase::F_DEFEATED));
    for (s32 i = 0; i < 4; ++i) EXPECT_EQ(mode.getCharacter(i), nullptr);
    EXPECT_EQ(mode.mBgmNo, 1);
    EXPECT_TRUE(mode.mpUi->mJpChanceShown);
    // Clear line and finishing blow of Tobin, the result line, the roll call
    // of stations 0 and 2, the closing line and the common closing.
    const std::vector<s32> scene = sound.numbers(SoundLog::SCENE_VOICE);
    const auto clear = std::find(scene.begin(), scene.end(), 81);
    ASSERT_NE(clear, scene.end());
    EXPECT_EQ(std::vector<s32>(clear, scene.end()), (std::vector<s32>{81, 83, 3, 82}));
    EXPECT_EQ(sound.numbers(SoundLog::COMMON_VOICE), (std::vector<s32>{229, 231, 472}));
    EXPECT_TRUE(sound.has(SoundLog::COMMON_SE, 88));
    EXPECT_TRUE(sound.has(SoundLog::SCENE_SE, 40));

    // A later ball changes nothing.
    levels(1, 1, 1, 1);
    sound.clear();
    // The limit of 10 frames is far below a played attack: the ball has to be dropped, not run
    // through. Level 1 would otherwise rise to 2.
    ASSERT_TRUE(ball(5, 1, 10));
    EXPECT_EQ(mode.getLevel(1), 1u);
    // The boss has fallen: it does not leave, and the leave step ends at once.
    ASSERT_TRUE(play(40));
    ASSERT_TRUE(play(42));
    EXPECT_EQ(mode.mPerfectShown, 1);
    // The fallen boss has no exit to play, so the step finishes within three frames.
    ASSERT_TRUE(play(45, 3));
}

TEST_F(BossBattle, TheBossRunsAwayAtTheEndWhenItWasNotBeaten) {
    intro();
    ASSERT_TRUE(play(45, 20000));
    uQelBossBattleUnitSorri* boss = mode.getBoss();
    EXPECT_TRUE(boss->isDone());
    EXPECT_EQ(boss->mAction, uQelBossBattleUnitSorri::A_LEAVE);
    EXPECT_EQ(boss->mPart[7].mRadius, 120.0f);
    const std::vector<s32> scene = sound.numbers(SoundLog::SCENE_VOICE);
    ASSERT_GE(scene.size(), 2u);
    EXPECT_EQ(scene[0], 5);
    EXPECT_TRUE(scene[1] == 80 || scene[1] == 13);  // life 24: no 79
}

TEST_F(BossBattle, StepsWithoutContentOrUnknownFinishAndStoppingHoldsTheMode) {
    // SetUp runs init but not step 35, so there is no boss yet and the leave step has nothing to
    // wait for.
    ASSERT_TRUE(play(45, 3));  // no boss yet
    for (s32 step : {36, 39, 40, 41, 46}) EXPECT_TRUE(play(step, 2)) << step;
    mode.suspend();
    mode.requestStep(36);
    frame(3);
    // Step 36 finished within two frames in the loop above; after suspend it is still open after
    // three.
    EXPECT_FALSE(mode.isIdle());
}

// ---- The boss on its own ----

class BossUnit : public ::testing::Test {
protected:
    // Puts the boss into a unit system without the mode, plays its entrance to the end and sets it
    // standing, so every test starts idle with eight segments and life 24.
    void SetUp() override {
        b.common[28] = 24;
        boss = new uQelBossBattleUnitSorri(true);
        boss->setData(&b.data);
        units.addUnit(11, boss, 0x200000);
        link = boss;
        for (u32 i = 0; i < 2000 && !boss->isDone(); ++i) frame();
        ASSERT_TRUE(boss->isDone());
        frame();
        // The new action takes effect in the next update, hence the frame after it.
        boss->setAction(uQelBossBattleUnitSorri::A_STAND);
        frame();
    }
    // The unit system deletes the boss, so the raw pointer must not be used or deleted afterwards.
    void TearDown() override { units.deleteAllUnits(); }
    void frame(u32 n = 1) {
        for (u32 i = 0; i < n; ++i) {
            getUnitLinkList().refreshAll();
            units.update();
        }
    }
    // Frames until the boss stands again.
    u32 hit(u32 newLife, u32 level) {
        // The new life is stored before the hit, because the boss works out its segments from the
        // life in the block and not from the level passed to onHit.
        b.common[28] = static_cast<u8>(newLife);
        boss->onHit(level);
        u32 n = 0;
        // This frame is not counted, so a hit that is over at once returns 0. The cap of 5000
        // keeps a boss that does not come to rest from hanging the test.
        frame();
        while (!boss->isIdle() && n < 5000) {
            frame();
            ++n;
        }
        return n;
    }

    sUnit units{16, 64};
    Blocks b;
    // No setter hands this log to the boss, yet its sound requests arrive here, so the log has to
    // be alive while the boss runs.
    SoundLog sound;
    uQelBossBattleUnitSorri* boss = nullptr;
    UnitLink link;
};

TEST_F(BossUnit, TheSwellPeaksAtFrameSevenAndIsGoneAtFourteen) {
    b.common[28] = 17;  // a segment goes: the hit lasts
    boss->onHit(1);
    std::vector<f32> swell;
    for (u32 i = 0; i < 15; ++i) {
        frame();
        swell.push_back(boss->mSwell);
    }
    // The list starts at 0, so index 6 is the seventh frame after the hit and index 13 the
    // fourteenth. Index 3 below lies on the way up.
    EXPECT_FLOAT_EQ(swell[6], 1.248f);
    EXPECT_FLOAT_EQ(swell[13], 1.0f);
    EXPECT_GT(swell[3], 1.0f);
}

TEST_F(BossUnit, SegmentsAreLostByLifeOneAfterTheOther) {
    // 19 -> 17: one segment, 180 frames after the hit motion (none here) ended.
    b.common[28] = 17;
    boss->onHit(2);
    // Life 17 allows seven segments, but the eighth stays for the whole delay and goes within the
    // next two frames.
    frame(180);
    EXPECT_EQ(boss->mSegmentCount, 8);
    frame(2);
    EXPECT_EQ(boss->mSegmentCount, 7);
    frame(2);
    EXPECT_TRUE(boss->isIdle());
    // Losing a segment must not remove the boss unit itself.
    EXPECT_EQ(link.get(), boss);
    const u32 frames = hit(5, 3);  // 13 -> 5 with seven left: two, the second at once
    EXPECT_EQ(boss->mSegmentCount, 5);
    // Two segments go in under 190 frames, so they share one delay of 180; a delay for each would
    // need 360.
    EXPECT_LT(frames, 190u);
    EXPECT_LE(hit(4, 1), 1u);  // still five: over at once
    EXPECT_FALSE(boss->hasFlag(uQelBossBattleUnitBase::F_DIGEST));
}

TEST_F(BossUnit, InAChainOnlyTheFinishingHitCostsSegments) {
    boss->setChainFinish(false);
    hit(10, 3);
    // Life 10 calls for six segments, but a hit inside the chain leaves the count alone.
    EXPECT_EQ(boss->mSegmentCount, 8);
    boss->setChainFinish(true);
    hit(9, 1);
    // The finishing hit catches up on the whole chain: life 9 also means six segments, so two go
    // now.
    EXPECT_EQ(boss->mSegmentCount, 6);
}

TEST_F(BossUnit, LeaveAfterDefeatDoesNothing) {
    boss->defeat();
    frame();
    EXPECT_TRUE(boss->hasFlag(uQelBossBattleUnitBase::F_DEFEATED));
    boss->leave();
    // The request to leave must not replace the defeat action that is already under way.
    EXPECT_EQ(boss->mRequestedAction, uQelBossBattleUnitSorri::A_DEFEAT);
    for (u32 i = 0; i < 400 && !boss->isDone(); ++i) frame();
    EXPECT_TRUE(boss->isDone());
    EXPECT_EQ(boss->mLook, uQelBossBattleUnitSorri::LOOK_GONE);
    EXPECT_EQ(sound.numbers(SoundLog::SCENE_SE).back(), 24);
}

TEST(BossBattleUnits, TheTailAndItsFollowersKeepTheirDistance) {
    uQelBossBattleUnitSorri growing(true);
    growing.mAngle = 100.0f;
    // The tail lies one first gap and seven segment gaps behind the head: 7.746 + 70.909 = 78.656,
    // so a head at 100 puts it at about 21.34 degrees.
    EXPECT_FLOAT_EQ(growing.getTailAngle(), 100.0f - (7.7463884f + 7.0f * 10.129893f));
    // The place behind the tail is one gap further, 88.786 degrees. The sign follows the
    // constructor's flag: negative for true, positive for false.
    EXPECT_FLOAT_EQ(growing.getTailOffset(), -(8.0f * 10.129893f + 7.7463884f));
    uQelBossBattleUnitSorri falling(false);
    falling.mAngle = 100.0f;
    EXPECT_FLOAT_EQ(falling.getTailOffset(), 8.0f * 10.129893f + 7.7463884f);
    struct Case {
        u32 life;
        s32 segments;
    };
    // The pairs test both edges of each step. Six points of life carry one segment on top of four,
    // rounded up: 19 / 6 gives 4 and so 8 segments, 18 / 6 gives 3 and so 7.
    for (const Case& c : {Case{24, 8}, Case{19, 8}, Case{18, 7}, Case{13, 7}, Case{12, 6}, Case{7, 6}, Case{6, 5},
                          Case{1, 5}, Case{0, 4}})
        EXPECT_EQ(uQelBossBattleUnitSorri::segmentsForLife(c.life), c.segments) << c.life;
}

// ---- Screen layer ----

TEST(BossBattleUi, TheGaugeFollowsTheLife) {
    sUnit units{16, 64};
    Blocks b;
    b.common[28] = 13;
    cQelBossBattleCenterUI ui(&b.data);
    ui.setBoss(nullptr);
    ui.update();
    const cQelBossBattleCenterUI::Gauge& g = ui.mGauge[0];
    // The low byte of the status keeps the life last taken over; the flags tested below sit above
    // it.
    EXPECT_EQ(g.mStatus & 0xFF, 13u);
    EXPECT_EQ(g.mFullValue, 24u);
    b.common[28] = 12;  // half: both halves turn red
    ui.update();
    EXPECT_NE(g.mStatus & cQelBossBattleCenterUI::G_LOW, 0u);
    EXPECT_EQ(g.mFullStyle, 12);
    EXPECT_EQ(g.mLifeStyle, 12);
    EXPECT_EQ(ui.mGauge[1].mFullStyle, 12);
    EXPECT_EQ(g.mFullValue, 124u);  // the toggle flips with every change
    b.common[28] = 3;  // critical: the bar keeps flashing
    ui.update();
    ui.update();
    // The value moves between 24 and 124 when the life changes: 24 at 13, 124 at 12, 24 again at
    // 3. The second update at the same life does not flip it.
    EXPECT_EQ(g.mFullValue, 24u);
    EXPECT_EQ(g.mLifeStyle, 11);
    EXPECT_NE(g.mStatus & cQelBossBattleCenterUI::G_ANIMATING, 0u);
    EXPECT_NE(g.mStatus & cQelBossBattleCenterUI::G_CRITICAL, 0u);
    b.common[28] = 0;
    ui.update();
    EXPECT_EQ(g.mStatus & cQelBossBattleCenterUI::G_ANIMATING, 0u);
    ui.clear();
    // A new life after clear must not reach the gauge, whose stored life stays 0.
    b.common[28] = 5;
    ui.update();
    EXPECT_EQ(g.mStatus & 0xFF, 0u);  // closed gauges follow no more
}

TEST(BossBattleUi, HitNumbersOutsideOneToSixteenShowNothing) {
    struct Case {
        s32 number;
        s32 layout;
    };
    // Covers both ends of the range and one number just outside each: 0 and 17 have no layout, 1
    // and 16 do.
    for (const Case& c : {Case{0, -1}, Case{1, 3}, Case{3, 5}, Case{4, 6}, Case{7, 7}, Case{16, 8}, Case{17, -1}})
        EXPECT_EQ(cQelBossBattleCenterUI::hitLayoutOf(c.number), c.layout) << c.number;
    sUnit units{16, 64};
    Blocks b;
    cQelBossBattleCenterUI ui(&b.data);
    ui.showHit(17, 0.0f);
    ui.showHit(0, 0.0f);
    EXPECT_EQ(ui.mHitNumber, 0);
    EXPECT_TRUE(ui.isHitDone());
    ui.showHit(16, 30.0f);
    EXPECT_EQ(ui.mHitNumber, 16);
    // The number is accepted, but no layout resource is registered in this test. A hit without its
    // layout must count as done, or a mode waiting for it would hang.
    EXPECT_TRUE(ui.isHitDone());  // no layout: nothing stays up
}

// ---- Notices with their layouts ----

TEST(BossBattleNotices, AChallengeNoticeFacesItsStationAndClosesAfter181ShownFrames) {
    sGUI gui{sGUI::Values{64, 4096, 4096, 1}};
    widget_test::Resources resources;
    widget_test::LayoutDesc desc;
    desc.mParts = {"insanm"};
    desc.mOthers = {{"Null_rot", &cGUIInstNull::DTI}};
    resources.put("ct\\boss\\ntc\\gui\\challenge_ntc", desc);
    sUnit units{16, 64};
    auto* notice = new uQelBossBattleCenterChallenge(4);
    units.addUnit(13, notice, 0x200000);
    // The notice removes itself when it has closed, which would leave the raw pointer dangling.
    // The link turns null instead and ends the loop.
    UnitLink link(notice);
    u32 shown = 0;
    f32 turn = 0.0f;
    for (u32 i = 0; i < 400 && link.get(); ++i) {
        getUnitLinkList().refreshAll();
        units.update();
        units.updatePassB();
        if (cUnit* u = link.get()) {
            auto* n = u->as<uQelBossBattleCenterChallenge>();
            // Frames before the notice is open and while it is closing are not counted.
            if (n->isOpen()) ++shown;
            // If the instance were missing, the turn would stay 0 and the angle check below would
            // fail.
            if (auto* rot = cQelBossBattleCenterUI::asGuiNull(n->findNamedInstance("Null_rot")))
                turn = rot->mRotation[2];
        }
    }
    EXPECT_EQ(link.get(), nullptr);
    EXPECT_EQ(shown, 180u);  // it closes in its 181st shown step
    // The layout is rotated in radians: station 4 at 270 degrees gives about 4.712.
    EXPECT_NEAR(turn, 270.0f * kVxDegToRad, 1e-4);
    units.deleteAllUnits();
}

TEST(BossBattleNotices, TheGaugeFrameTurnsRedAtHalfLifeAndFillsByTheLife) {
    sGUI gui{sGUI::Values{64, 4096, 4096, 1}};
    widget_test::Resources resources;
    widget_test::LayoutDesc desc;
    desc.mParts = {"base", "bar", "plus", "gauge", "insmlt"};
    desc.mVars = {{"gauge", &cGUIVarFloat::DTI}, {"flow", &cGUIVarInt::DTI}};
    // One description serves all three gauge layouts, so it carries the parts and variables of
    // each.
    for (const char* path :
         {"ct\\boss\\cpt\\gui\\gauge", "ct\\boss\\cpt\\gui\\gauge_num", "ct\\boss\\cpt\\gui\\gauge_sub"})
        resources.put(path, desc);
    sUnit units{16, 64};
    Blocks b;
    b.common[28] = 13;
    cQelBossBattleCenterUI ui(&b.data);
    ui.init();
    ui.setBoss(nullptr);
    // The screen layer runs before the units, so a life change reaches the frame's variables and
    // is worked into the layout in the same step.
    auto step = [&](u32 n) {
        for (u32 i = 0; i < n; ++i) {
            getUnitLinkList().refreshAll();
            ui.update();
            units.update();
            units.updatePassB();
        }
    };
    // The layouts need some frames to load and open before the gauges are ready.
    step(10);
    EXPECT_TRUE(ui.isGaugeReady());
    auto* frame = ui.mGauge[1].mFrame->as<uExtGUIInstantDisp>();
    ASSERT_NE(frame, nullptr);
    auto* gaugeVar = static_cast<cGUIVarFloat*>(frame->findVariableByName("gauge"));
    gaugeVar->mMinValue = 0.0f;  // the test layout writes no float range
    gaugeVar->mMaxValue = 100.0f;
    // Reads the variable again at every call, so the same lambda serves before and after the life
    // changes.
    auto gauge = [&] { return gaugeVar->mValue; };
    step(1);
    // 13 of 24 fills the bar to about 54.17 percent; 12 of 24 below gives exactly 50 and switches
    // the frame to its red sequence.
    EXPECT_NEAR(gauge(), 13.0f / 24.0f * 100.0f, 1e-3);
    b.common[28] = 12;
    step(1);
    EXPECT_EQ(frame->findAnimationPart("base")->getSequence(), 10021);
    EXPECT_NEAR(gauge(), 50.0f, 1e-3);
    EXPECT_EQ(static_cast<cGUIVarInt*>(frame->findVariableByName("flow"))->mValue, 2);
    ui.setGaugeVisible(false);
    // Hiding the gauges turns off drawing and leaves the unit in place.
    EXPECT_FALSE(frame->getDraw());
    ui.clear();
    step(20);
    EXPECT_TRUE(frame->isClosed() || ui.mGauge[1].mFrame.get() == nullptr);
    units.deleteAllUnits();
}

}  // namespace
