// Each center mode from its start to its result on the null device, with
// its own units on the unit manager: the order of the units it puts up, the
// timelines it starts and what it sends to the stations (a table of
// expected events per mode), and the medals and points the stations are
// given against the ledger of what was drawn for them. The resource set
// holds only a few layouts here: every unit whose resource is missing is
// reported and left out, and each mode still runs to its result.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/VxRandom.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/rEffectListWriter.h"
#include "engine/gui/rSchedulerWriter.h"
#include "engine/model/uModel.h"
#include "engine/scene/sUnit.h"
#include "game/center/modes/cQelBossBattleCenterScheduler.h"
#include "game/center/modes/cQelEmergencyCenter.h"
#include "game/center/modes/cQelEmergencyCenterScene.h"
#include "game/center/modes/cQelJpCenter.h"
#include "game/center/modes/cQelJpCenterScheduler.h"
#include "game/center/modes/cQelJpCenterStageEffect.h"
#include "game/center/modes/cQelPremiumCenter.h"
#include "game/center/modes/cQelPremiumCenterScene.h"
#include "game/center/modes/uQelEmergencyCenterMurk.h"
#include "game/center/roulette/cQelRoulette.h"
#include "game/center/roulette/uQelRouletteBallIn.h"
#include "game/center/roulette/uQelRouletteDraskGeneration.h"
#include "game/center/screens/QelCenterUnits.h"
#include "game/center/screens/cQelViewControl.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/stage/cQelCenterMain.h"
#include "game/center/stage/uQelCenterMainBetTime.h"
#include "game/center/tests/CenterGameHarness.h"
#include "game/center/tests/CenterSceneLog.h"
#include "game/center/tests/CenterUnitFrames.h"
#include "game/center/tests/JpWheelFake.h"
#include "testing/AnimFixture.h"
#include "testing/TempTree.h"
#include "testing/WidgetLayout.h"

namespace center_mode_scenes_test {

using center_game_test::Blocks;
using center_scene_test::SceneLog;

using center_game_test::QuietSound;

// Layouts and empty timelines of the given length in a temporary resource
// folder, loaded so that the units' lookups find them.
class SceneResources {
public:
    SceneResources() { mResources.setRootDirectory(mTree.root().c_str()); }
    ~SceneResources() {
        for (cResource* r : mHeld) r->release();
    }
    void put(const char* path, const widget_test::LayoutDesc& desc) {
        write(path, "gui", widget_test::buildLayout(desc), &rGUI::DTI);
    }
    // With `model`, a track of a model unit (on line 12).
    void putTimeline(const char* path, u32 frames, bool model = false) {
        rSchedulerWriter w;
        w.mEndFrame = frames;
        if (model) {
            rSchedulerWriter::TrackDesc track;
            track.mKind = rScheduler::KIND_UNIT;
            track.mArg = 12;
            track.mName = "model";
            track.mElement = uModel::DTI.getId();
            ASSERT_TRUE(w.addTrack(track));
        }
        std::vector<u8> bytes;
        ASSERT_TRUE(w.build(&bytes));
        write(path, "sdl", bytes, &rScheduler::DTI);
    }
    // An effect list without entries.
    void putEffectList(const char* path) {
        rEffectListWriter w;
        std::vector<u8> bytes;
        ASSERT_TRUE(w.build(&bytes));
        write(path, "efl", bytes, &rEffectList::DTI);
    }
    // A model of one joint and a motion list of the given motions, each
    // played once (no loop).
    void putModel(const char* model, const char* motions, std::initializer_list<u32> frames) {
        std::vector<u8> bytes;
        ASSERT_TRUE(animtest::skeleton({{0, rModel::kNoJoint, {0.0f, 0.0f, 0.0f, 0.0f}}}).build(&bytes));
        write(model, "mod", bytes, &rModel::DTI);
        rMotionListWriter w;
        for (u32 n : frames) {
            rMotionListWriter::MotionDesc m;
            m.mFrameNum = n;
            ASSERT_TRUE(w.addMotion(&m));
        }
        ASSERT_TRUE(w.build(&bytes));
        write(motions, "lmt", bytes, &rMotionList::DTI);
    }

private:
    void write(const char* path, const char* ext, const std::vector<u8>& bytes, const VxDTI* type) {
        std::string file = path;
        for (char& c : file)
            if (c == '\\') c = '/';
        const std::string data(bytes.begin(), bytes.end());
        ASSERT_TRUE(mTree.write("nativeDX11/" + file + "." + ext, data));
        ASSERT_TRUE(mTree.write("resource/" + file + "." + ext, data));
        cResource* r = mResources.getResource(type, path, sResource::REQ_LOAD_NOW);
        ASSERT_NE(r, nullptr) << path;
        mHeld.push_back(r);
    }
    testing_fs::TempTree mTree;
    sResource mResources;
    std::vector<cResource*> mHeld;
};

struct ModeScene : center_units_test::UnitFrames {
    sGUI gui{sGUI::Values{64, 4096, 4096, 1}};
    SceneResources resources;
    QuietSound sound;
    Blocks b;
    SceneLog log;

    void put(std::initializer_list<const char*> paths, const char* part = "insanm") {
        widget_test::LayoutDesc d;
        d.mParts = {part};
        d.mItems = {"Null_rot", "setmlt"};
        d.mSequences.push_back(10026);
        d.mSequences.push_back(10027);
        for (const char* p : paths) resources.put(p, d);
    }
    // What the mode put up in its update, then what its units made in
    // theirs.
    void step() {
        log.look(units, b.common, b.words);
        frame();
        log.look(units, b.common, b.words);
    }
    // Runs the mode object's command to its end, frame by frame.
    template <class Mode, class Each>
    bool run(Mode& mode, s32 command, Each each, int limit = 20000) {
        if (!mode.requestStep(command)) return false;
        for (int f = 0; f < limit; ++f) {
            each();
            mode.update();
            step();
            if (mode.isIdle()) return true;
        }
        return false;
    }
    template <class Mode>
    bool run(Mode& mode, s32 command, int limit = 20000) {
        return run(
            mode, command, [] {}, limit);
    }
};

// ---- Roulette round: the stage and the roulette ----

TEST_F(ModeScene, ARouletteRoundPutsUpTheStageTheBallAndTheBoss) {
    put({uQelCenterMainBetTime::kLayout, uQelRouletteBallIn::kIconLayout, uQelRouletteBallIn::kGlowLayout,
         uQelRouletteDraskGeneration::kLayout, "ct\\cmn\\ntc\\gui\\startend_start"},
        "insmlt");
    for (const char* t : {cQelCenterMain::backgroundOf(0), cQelCenterMain::windmillOf(0), cQelCenterMain::kCrowd[0],
                          cQelCenterMain::kCrowd[1]})
        resources.putTimeline(t, 120);
    cQelRoulette roulette{&b.data};
    cQelCenterMain stage{&roulette};
    roulette.setGameType(1);
    ASSERT_TRUE(roulette.init());
    ASSERT_TRUE(stage.init());
    step();
    auto both = [&](s32 command, auto each) {
        EXPECT_TRUE(roulette.requestStep(command));
        EXPECT_TRUE(stage.requestStep(command));
        for (int f = 0; f < 20000 && !(roulette.isIdle() && stage.isIdle()); ++f) {
            each();
            roulette.update();
            stage.update();
            step();
        }
        return roulette.isIdle() && stage.isIdle();
    };
    auto none = [] {};
    int frames = 0;
    // The bet time ends when the control closes it.
    ASSERT_TRUE(both(cQelCenterMain::kBetTime, [&] {
        if (++frames == 30) {
            stage.closeBetTime();
            roulette.endIdleShow();
        }
    }));
    ASSERT_TRUE(both(cQelCenterMain::kGameStart, none));
    for (s32 ball = 0; ball < 2; ++ball) {
        frames = 0;
        stage.setBallKind(-1);
        ASSERT_TRUE(both(cQelCenterMain::kBall, [&] {
            if (++frames == 40) {
                roulette.setBallIn(3 + ball, 3 + ball, false);
                roulette.setBallKind(ball);
                stage.setBallKind(ball);
            }
        }));
    }
    ASSERT_TRUE(both(cQelCenterMain::kBossGeneration, none));
    const std::vector<std::string> expected = {
        "timeline ct\\adv\\demo01\\bg\\sch\\center_stage",
        "timeline ct\\adv\\demo01\\bg\\sch\\center_stage_fusya",
        "timeline ct\\adv\\demo01\\adv_mob\\sch\\adv_mob_00",
        "timeline ct\\adv\\demo01\\adv_mob\\sch\\adv_mob_01",
        "uQelRouletteBallIn",
        "uQelCenterMainTobin",
        "uQelCenterMainBetTime",
        "uQelCenterNoticeStart",
        "uExtGUIInstantDisp ct\\cmn\\ntc\\gui\\ntc_win",
        "uExtGUIInstantDisp ct\\cmn\\ntc\\gui\\ntc_win_glow",
        "uExtGUIInstantDisp ct\\cmn\\ntc\\gui\\ntc_win_glow",
        "uQelRouletteDraskGeneration",
        "uExtGUIInstantDisp ct\\cmn\\ntc\\gui\\ntc_pk",
    };
    EXPECT_TRUE(log.holds(expected));
    EXPECT_EQ(log.count("uQelCenterMainBetTime"), 6u);
    stage.end();
    roulette.end();
    frame(3);
}

// ---- Sea battle with its station battle ----

class ScriptedHits : public cQelEmergencyCenter::Devices {
public:
    bool drawHit(u32) override {
        const bool hit = mNext++ % 3 != 2;  // two of every three shells
        return hit;
    }
    bool isLuckyBusy() const override { return false; }
    bool isFramePaused() const override { return false; }
    u32 mNext = 0;
};

// The sea battle's content (its notices, its opening's timeline and, unless
// left out, the station battle's timers) and its station count.
void putSeaBattle(ModeScene& t, bool timers = true) {
    t.put({"ct\\cmn\\ntc\\gui\\startend_start", "ct\\cmn\\ntc\\gui\\startend_end"}, "insmlt");
    if (timers) t.put({cQelEmergencyCenterScene::kTimerLayout});
    t.resources.putTimeline("ct\\kinkyu\\sch\\kinkyu_op", 90);
    t.b.data.setSetupByte(24);
}

// The sea battle on the scripted shells, from its opening to its countdown.
void toCountdown(ModeScene& t, cQelEmergencyCenter& mode, ScriptedHits& hits, VxRandom& random) {
    mode.setSound(&t.sound);
    mode.setDevices(&hits);
    mode.setRandom(&random);
    ASSERT_TRUE(mode.init());
    t.step();
    ASSERT_TRUE(t.run(mode, cQelEmergencyCenter::kOpening));
    for (s32 st : {cQelEmergencyCenter::kBattleIntro, cQelEmergencyCenter::kFinalCall, cQelEmergencyCenter::kCannons,
                   cQelEmergencyCenter::kCountdown})
        ASSERT_TRUE(t.run(mode, st)) << st;
}

TEST_F(ModeScene, ASeaBattleWithItsStationBattleScoresWhatItsShellsHit) {
    putSeaBattle(*this);
    ScriptedHits hits;
    VxRandom random{9};
    cQelEmergencyCenter mode{nullptr, &b.data};
    toCountdown(*this, mode, hits, random);
    if (HasFatalFailure()) return;
    // Stations 1 and 4 press attack five and three times.
    u32 frames = 0;
    auto presses = [&] {
        ++frames;
        if (frames <= 5) b.blocks[152 * 1 + 0x92] = static_cast<u8>(frames);
        if (frames <= 3) b.blocks[152 * 4 + 0x92] = static_cast<u8>(frames);
    };
    ASSERT_TRUE(run(mode, cQelEmergencyCenter::kBattle, presses));
    ASSERT_TRUE(run(mode, cQelEmergencyCenter::kEndNotice));
    ASSERT_TRUE(run(mode, cQelEmergencyCenter::kResult));
    // The ledger: three points for each effective shell, none for the rest.
    EXPECT_EQ(hits.mNext, 8u);
    EXPECT_EQ(b.words[8 * 1 + 4], 3 * 4);  // shells 0, 1, 3, 4 of 0-4 hit... in the draw order
    const u32 total = b.words[8 * 1 + 4] + b.words[8 * 4 + 4];
    u32 effective = 0;
    for (u32 i = 0; i < hits.mNext; ++i) effective += i % 3 != 2;
    EXPECT_EQ(total, 3 * effective);
    const std::vector<std::string> expected = {
        "timeline ct\\kinkyu\\sch\\kinkyu_op",
        "uQelEmergencyCenterMurk",
        "uQelEmergencyCenterBattleShipTobin",
        "uQelEmergencyCenterBattleShipGarvo",
        "uQelEmergencyCenterBattleShipSelka",
        "uQelEmergencyCenterBattleShipRumbo",
        "uQelEmergencyCenterHpGauge",
        "uModel",  // the first cannon
        "uQelCommonGameTimer ct\\cmn\\gui\\timegame",
        "uQelCommonGameTimer ct\\cmn\\gui\\timegame",
        "common[37]=20",
        "common[38]=3",
        "common[38]=2",
        "uExtGUIInstantDisp ct\\cmn\\ntc\\gui\\startend_start",
        "common[38]=1",
        "common[38]=0",
        "common[37]=19",  // the timer's first counted frame shows 1199 / 60
        "word1[4]=3",
        "common[37]=0",
        "uExtGUIInstantDisp ct\\cmn\\ntc\\gui\\startend_end",
    };
    EXPECT_TRUE(log.holds(expected));
    mode.end();
    frame(3);
}

// Without the timer layout the station battle has no time to count: it is
// over at once and the sea battle goes on to its result.
TEST_F(ModeScene, AStationBattleWithoutItsTimersEndsAtOnce) {
    putSeaBattle(*this, false);
    ScriptedHits hits;
    VxRandom random{9};
    cQelEmergencyCenter mode{nullptr, &b.data};
    toCountdown(*this, mode, hits, random);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(run(mode, cQelEmergencyCenter::kBattle, 60));
    EXPECT_EQ(b.common[37], 0);
    ASSERT_TRUE(run(mode, cQelEmergencyCenter::kEndNotice));
    ASSERT_TRUE(run(mode, cQelEmergencyCenter::kResult));
    mode.end();
    frame(3);
}

// A battle that no station takes part in is lost: the Murk survives, and the
// results' ink attack is where it leaves. Its motions are those of the built
// content, four and no ink motion among them; the ink still comes and the
// sea battle's results end.
TEST_F(ModeScene, ALostSeaBattleEndsInTheInkAttackWithoutTheInkMotion) {
    putSeaBattle(*this);
    resources.putModel("chr\\npc\\murk\\mod\\murk_m0", "chr\\npc\\murk\\mot_60fps\\murk", {60, 30, 60, 40});
    ScriptedHits hits;
    VxRandom random{9};
    cQelEmergencyCenter mode{nullptr, &b.data};
    toCountdown(*this, mode, hits, random);
    if (HasFatalFailure()) return;
    for (s32 st : {cQelEmergencyCenter::kBattle, cQelEmergencyCenter::kEndNotice, cQelEmergencyCenter::kResult})
        ASSERT_TRUE(run(mode, st)) << st;
    EXPECT_EQ(hits.mNext, 0u);  // not a shell
    EXPECT_FALSE(b.data.isModeSucceeded());
    ASSERT_TRUE(run(mode, cQelEmergencyCenter::kInk));
    const uQelEmergencyCenterMurk* murk = nullptr;
    for (cUnit* u = units.getLine(12)->getTop(); u && !murk; u = u->getNext()) murk = u->as<uQelEmergencyCenterMurk>();
    ASSERT_NE(murk, nullptr);
    EXPECT_NE(murk->getModel(), nullptr);
    EXPECT_FALSE(murk->getDraw());  // gone in its ink
    mode.end();
    frame(3);
}

// The roulette's ball-in notice goes once the ball's pocket has been
// called, before the ships fire, and when the sea battle hands over to the
// lucky challenge: it does not stay up over the Murk's defeat or the clear
// notice.
TEST_F(ModeScene, TheSeaBattleTakesTheRoulettesBallNoticeDown) {
    putSeaBattle(*this);
    put({uQelRouletteBallIn::kIconLayout, uQelRouletteBallIn::kGlowLayout}, "insmlt");
    cQelRoulette roulette{&b.data};
    roulette.setGameType(2);
    ASSERT_TRUE(roulette.init());
    ScriptedHits hits;
    VxRandom random{9};
    cQelEmergencyCenter mode{&roulette, &b.data};
    mode.setSound(&sound);
    mode.setDevices(&hits);
    mode.setRandom(&random);
    ASSERT_TRUE(mode.init());
    step();
    ASSERT_TRUE(run(mode, cQelEmergencyCenter::kOpening));
    auto shown = [&] {
        roulette.getBallIn()->show(1, 0.0f);
        step();
        return !roulette.getBallIn()->isWindowGone();
    };
    ASSERT_TRUE(shown());
    mode.setBallNumber(4);
    bool goneBeforeTheShips = false;
    u32 frames = 0;
    const bool ended = run(mode, cQelEmergencyCenter::kBall, [&] {
        if (++frames == 10) mode.setBallKind(1);
        const bool fired = mode.mPhase == cQelEmergencyCenter::Phase::WaitShipsHit;
        if (fired && !goneBeforeTheShips) goneBeforeTheShips = roulette.getBallIn()->isWindowGone();
    });
    EXPECT_TRUE(ended);
    EXPECT_TRUE(goneBeforeTheShips);
    ASSERT_TRUE(shown());
    mode.clearEventNotices();
    step();
    EXPECT_TRUE(roulette.getBallIn()->isWindowGone());
    mode.end();
    roulette.end();
    frame(3);
}

// ---- Jackpot ----

// Everything the jackpot puts up (its staging's units, the cuts and their
// tracks, the stage effects, the boss and what it spawns, the notices and
// their copies) draws in the jackpot view's viewport alone, in the
// jackpot's group.
TEST_F(ModeScene, AJackpotChanceStagesItsCutsAndNoticesAndSendsItsCount) {
    put({"ct\\jp\\ntc\\gui\\jpc_ntc_ball", "ct\\jp\\ntc\\gui\\jpc_ntc_shoot"});
    for (const char* t : {"ct\\jp\\sch\\op\\op_top_all", "ct\\jp\\sch\\op\\op_below_all", "ct\\jp\\sch\\cut004\\cut004",
                          "ct\\jp\\sch\\result_bg\\result_bg"})
        resources.putTimeline(t, 30, true);
    for (s32 e : {6, 7, 8, 12, 13, 14}) resources.putEffectList(cQelJpCenterStageEffect::pathOf(e));
    VxRandom random{5};
    b.common[1] = 0x05;
    cQelJpCenter mode{nullptr, &b.data};
    jp_test::JpWheelFake wheel{&mode};
    wheel.mKeepLeft = 0;
    mode.setSound(&sound);
    mode.setDevices(&wheel);
    mode.setRandom(&random);
    ASSERT_TRUE(mode.init());
    step();
    for (s32 state : {89, 90, 91, 92, 93, 94, 95, 96, 102, 103, 104, 105})
        ASSERT_TRUE(run(mode, state, 40000)) << state;
    EXPECT_NE(b.common[26] & 0x20, 0);  // won
    const std::vector<std::string> expected = {
        // One frame's new units come in the order of their lines.
        "uQelJpCenterStage",
        "uQelJpCenterCamera",
        "uHemiSphereLight",
        "uQelJpCenterUI",
        "uQelJpCenterNotice",
        "common[34]=18",
        "timeline ct\\jp\\sch\\op\\op_below_all",
        "timeline ct\\jp\\sch\\cut004\\cut004",
        "uQelJpCenterGrumm",
        "uQelCenterNoticeBallShot",
        "uExtGUIInstantDisp ct\\jp\\ntc\\gui\\jpc_ntc_shoot",
        "common[34]=0",
        "timeline ct\\jp\\sch\\result_bg\\result_bg",
    };
    EXPECT_TRUE(log.holds(expected));
    EXPECT_GE(log.count("uEffect"), 3u);
    EXPECT_TRUE(
        log.allPlaced(1u << cQelViewControl::viewportOf(5), qelCenterUnits::groupMask(qelCenterUnits::kGroupJackpot)));
    mode.end();
    frame(3);
}

// ---- Lucky challenge ----

class CallLog : public QuietSound {
public:
    void playVoice(s32 n) override { mCommon.push_back(n); }
    std::vector<s32> mCommon;
};

TEST_F(ModeScene, ALuckyChallengeCountsItsBallsAndCallsItsWinners) {
    put({uQelCenterMainBetTime::kLayout, "ct\\cmn\\ntc\\gui\\startend_start"}, "insmlt");
    CallLog calls;
    VxRandom random{4};
    b.record().mStationModes[0] = 1;  // version 1
    b.common[1] = 0x3F;
    cQelEmergencyCenter mode{nullptr, &b.data};
    mode.mLucky = 1;
    mode.setSound(&calls);
    mode.setRandom(&random);
    ASSERT_TRUE(mode.init());
    step();
    for (s32 st : {72, 73, 74, 75}) ASSERT_TRUE(run(mode, st)) << st;
    u32 frames = 0;
    ASSERT_TRUE(run(mode, cQelEmergencyCenter::kLuckyBetTime, [&] {
        if (++frames == 30) mode.closeBetMarkers();
    }));
    for (s32 st : {77, 78, 79}) ASSERT_TRUE(run(mode, st)) << st;
    // Three balls of kind 2 fill counter 2.
    for (s32 ball = 1; ball <= 3; ++ball) {
        mode.setBallNo(ball);
        bool given = false;
        ASSERT_TRUE(run(mode, cQelEmergencyCenter::kLuckyBall, [&] {
            if (!given) {
                given = true;
                return;
            }
            if (mode.mResult == -1) mode.onBallResult(2);
        }));
        if (!mode.isLuckyCountReached()) {
            mode.takeResult();
            ASSERT_TRUE(run(mode, cQelEmergencyCenter::kLuckyBallCleared));
        }
    }
    EXPECT_TRUE(mode.isLuckyCountReached());
    // The stations holding a count of the full counter win: 1 and 4.
    b.blocks[152 * 1 + 0x88 + 4] = 1;  // counter 2
    b.blocks[152 * 4 + 0x88 + 4] = 3;
    b.blocks[152 * 3 + 0x88 + 0] = 1;
    const size_t before = calls.mCommon.size();
    ASSERT_TRUE(run(mode, cQelEmergencyCenter::kLuckyClose));
    ASSERT_TRUE(run(mode, cQelEmergencyCenter::kLuckyResults));
    std::vector<s32> winners;
    for (size_t i = before; i < calls.mCommon.size(); ++i)
        if (calls.mCommon[i] >= 229 && calls.mCommon[i] <= 234) winners.push_back(calls.mCommon[i] - 229);
    EXPECT_EQ(winners, std::vector<s32>({1, 4}));
    const std::vector<std::string> expected = {
        "uQelLuckyChallengeCenterTitle",
        "uQelCenterMainBetTime",
        "uQelLuckyChallengeCenterPocket",
    };
    EXPECT_TRUE(log.holds(expected));
    EXPECT_EQ(log.count("uQelCenterMainBetTime"), 6u);
    mode.end();
    frame(3);
}

// ---- Premium game ----

class ScriptedPrizes : public cQelPremiumCenter::Devices {
public:
    f32 getWheelAngle() const override { return 0.0f; }
    s32 drawPrize(u32 station) override {
        const s32 r = mScript.empty() ? -1 : mScript.front();
        if (!mScript.empty()) mScript.pop_front();
        mDrawn.push_back({station, r});
        return r;
    }
    std::deque<s32> mScript;
    std::vector<std::pair<u32, s32>> mDrawn;
};

// Everything the premium game puts up (characters, pockets, the stage's
// timeline and its tracks, notices, buttons, prizes) draws in the premium
// view's viewport alone, in the premium game's group.
TEST_F(ModeScene, APremiumGameCarriesEachDrawnPrizeToItsStation) {
    put({"ct\\jp\\pre\\ntc\\gui\\title", "ct\\cmn\\ntc\\gui\\startend_end"});
    put({"ct\\cmn\\ntc\\gui\\startend_start"}, "insmlt");
    resources.putTimeline(cQelPremiumCenterScene::kTimeline, 600, true);
    ScriptedPrizes prizes;
    prizes.mScript = {3, 9, 0, 8, -1, 9};
    cQelPremiumCenter mode{nullptr, &b.data};
    mode.setSound(&sound);
    mode.setDevices(&prizes);
    ASSERT_TRUE(mode.init());
    step();
    ASSERT_TRUE(run(mode, cQelPremiumCenter::kTitle));
    ASSERT_TRUE(run(mode, cQelPremiumCenter::kCountDown));
    // Every station shoots once, then releases; the game's time then ends.
    u32 frames = 0;
    auto shots = [&] {
        ++frames;
        for (u32 s = 0; s < 6; ++s) {
            u8& flags = b.blocks[152 * s + 1];
            if (frames == 5 + 10 * s) flags = static_cast<u8>(flags | 1);
            if (frames == 8 + 10 * s) flags = static_cast<u8>(flags & ~1);
            if (b.words[8 * s + 1] & 2) flags = static_cast<u8>(flags | 2);
        }
        if (frames == 200) mode.endTime();
    };
    ASSERT_TRUE(run(mode, cQelPremiumCenter::kPlay, shots));
    ASSERT_TRUE(run(mode, cQelPremiumCenter::kClose));
    // The ledger of the draws against the stations' words.
    u32 coins[6] = {}, chests[6] = {};
    for (const auto& [s, r] : prizes.mDrawn) {
        if (r >= 0 && r <= 8) coins[s] += static_cast<u32>(r + 1);
        if (r == 9) ++chests[s];
    }
    EXPECT_EQ(prizes.mDrawn.size(), 6u);
    for (u32 s = 0; s < 6; ++s) {
        EXPECT_EQ(b.words[8 * s + 2], coins[s]) << s;
        EXPECT_EQ(b.words[8 * s + 3], chests[s]) << s;
    }
    const std::vector<std::string> expected = {
        "uQelCenterNoticeTitle",
        "common[38]=3",
        "common[38]=2",
        "common[38]=1",
        "uQelCenterNoticeStart",
        "common[38]=0",
        "uQelPremiumCenterButton",
        "uQelCenterPocketCoin",
        "word0[2]=4",
        "uQelCenterPocketChest",
        "word1[3]=1",
        "word3[2]=9",
        "word5[3]=1",
        "uQelCenterNoticeEnd",
    };
    EXPECT_TRUE(log.holds(expected));
    EXPECT_TRUE(
        log.allPlaced(1u << cQelViewControl::viewportOf(6), qelCenterUnits::groupMask(qelCenterUnits::kGroupPremium)));
    mode.end();
    frame(3);
}

}  // namespace center_mode_scenes_test

namespace center_mode_scenes_test {

TEST(CenterMissingResources, EachMissingPathIsReportedOnce) {
    const u32 before = qelCenterUnits::missingReported();
    for (int i = 0; i < 3; ++i) qelCenterUnits::reportMissing("test", "ct\\test\\missing_once");
    qelCenterUnits::reportMissing("test", "ct\\test\\missing_twice");
    EXPECT_EQ(qelCenterUnits::missingReported(), before + 2);
}

// A resource that an event's units miss is reported for that event: the
// jackpot's cut, the premium game's stage timeline and the boss battle's
// timelines each under its own name.
TEST(CenterMissingResources, EachEventReportsItsOwnMissingResources) {
    testing_fs::TempTree empty;
    sResource resources;
    resources.setRootDirectory(empty.root().c_str());
    sUnit units{16, 64};
    cQelJpCenterScheduler cuts;
    cQelPremiumCenterScene premium;
    cQelBossBattleCenterScheduler boss;
    struct Case {
        const char* who;
        const char* path;
        std::function<void()> load;
    };
    const Case cases[] = {
        {"jackpot", cQelJpCenterScheduler::cutPath(3), [&] { cuts.playCut(3); }},
        {"premium", cQelPremiumCenterScene::kTimeline, [&] { premium.start(); }},
        {"boss battle", "ct\\boss\\bg\\sch\\sorr_gimmick_op", [&] { boss.init(); }},
    };
    for (const Case& c : cases) {
        c.load();
        const char* who = qelCenterUnits::missingReportedBy(c.path);
        ASSERT_NE(who, nullptr) << c.path;
        EXPECT_STREQ(who, c.who) << c.path;
    }
    units.deleteAllUnits();
}

}  // namespace center_mode_scenes_test
