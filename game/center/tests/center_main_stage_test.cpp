// The normal game's stage with its units: the character walking round the
// wheel at its one speed, arriving, idling and reacting; the bet-time
// markers turned to their stations; the start and perfect notices the
// commands wait on; the stage's timelines by stage; and the stage's end
// removing all of it.

#include <gtest/gtest.h>

#include <vector>

#include "engine/effect/uEffect.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/rScheduler.h"
#include "engine/gui/rSchedulerWriter.h"
#include "engine/gui/uScheduler.h"
#include "engine/scene/sUnit.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/stage/cQelCenterMain.h"
#include "game/center/stage/uQelCenterMainBetTime.h"
#include "game/center/stage/uQelCenterMainChara.h"
#include "game/center/tests/CenterUnitFrames.h"
#include "game/common/uQelSchedulerSound.h"
#include "testing/TempTree.h"
#include "testing/WidgetLayout.h"

namespace center_main_stage_test {

using namespace widget_test;

// Stands in for the center's sound so that nothing needs to be played. Music numbers are kept in
// the order they were asked for, which lets a test check both which music was requested and how
// often; sound effects are dropped because no test here looks at them.
class MusicLog : public cQelSoundCenter {
public:
    void playBgm(s32 n) override { mBgm.push_back(n); }
    void playSe(s32) override {}
    std::vector<s32> mBgm;
};

struct MainStage : center_units_test::UnitFrames {
    sGUI gui{sGUI::Values{64, 4096, 4096, 1}};
    Resources resources;
    MusicLog sound;

    // Registers the layouts the bet-time, notice and fade steps look up; it has to run before the
    // stage's init. The character test drives its unit without a stage and does not call it.
    void putLayouts() {
        LayoutDesc mlt;
        mlt.mParts = {"insmlt"};
        mlt.mItems = {"Null_rot", "setmlt"};
        // Copied before its part name changes, so the animated layouts keep the same two items,
        // among them the Null_rot whose rotation the bet-time test reads.
        LayoutDesc anim = mlt;
        anim.mParts = {"insanm"};
        resources.put(uQelCenterMainBetTime::kLayout, mlt);
        resources.put("ct\\cmn\\ntc\\gui\\startend_start", mlt);
        resources.put("ct\\cmn\\ntc\\gui\\result_achieve", anim);
        resources.put(cQelCenterMain::kFadeLayout, anim);
    }
    // Frames of the stage with the units, until it completes its command.
    int run(cQelCenterMain& stage, int limit = 600) {
        // The stage is updated before the units on each pass, and the passes are counted. A return
        // below the limit proves the command completed; a result equal to the limit is treated as
        // a time-out by the callers. A stage that is already idle gives 0.
        int n = 0;
        while (!stage.isIdle() && n < limit) {
            stage.update();
            frame();
            ++n;
        }
        return n;
    }
};

TEST_F(MainStage, TheCharacterWalksAtHalfADegreeArrivesIdlesAndWaits) {
    auto* chara = new uQelCenterMainTobin();
    ASSERT_TRUE(units.addUnit(12, chara, 0x80000));
    UnitLink link(chara);
    // Pockets lie 20 degrees apart, so 40 degrees has to come out as pocket 2 after the next
    // frame. That pocket is the start of the first walk below.
    chara->mAngle = 40.0f;
    frame();
    EXPECT_EQ(chara->mPocket, 2);
    EXPECT_EQ(chara->mLayer, 1);
    EXPECT_TRUE(chara->isReady());
    struct Case {
        s32 pocket;
        f32 speed;
        f32 tilt;
    };
    // Forward when the way is at most half a turn, else back.
    for (const Case c : {Case{5, 0.5f, 90.0f}, Case{17, -0.5f, -90.0f}, Case{11, -0.5f, -90.0f}}) {
        // Read before the move is ordered, because the expected distance counts from the old
        // pocket. Each case starts where the previous one arrived: 2 to 5, 5 to 17, then 17 to 11.
        const s32 from = chara->mPocket;
        chara->moveToPocket(c.pocket);
        EXPECT_EQ(chara->mMode, uQelCenterMainChara::MODE_WALK);
        EXPECT_EQ(chara->mAction, uQelCenterMainChara::ACT_WALK);  // never the slow walk
        EXPECT_EQ(chara->mSpeed, c.speed);
        EXPECT_EQ(chara->mTilt, c.tilt);
        EXPECT_EQ(chara->getMotionNo(), 56u);
        // The signed way in degrees, wrapped to agree with the walking direction. From 5 to 17 the
        // plain difference is 240; walking back makes it -120, which takes 240 frames at half a
        // degree. From 2 to 5 it is 60 degrees and 120 frames.
        f32 d = static_cast<f32>((c.pocket - from) * 20);
        if (c.speed > 0.0f && d < 0.0f) d += 360.0f;
        if (c.speed < 0.0f && d > 0.0f) d -= 360.0f;
        const int frames = static_cast<int>(std::fabs(d) / 0.5f);
        // Stopping one frame short pins the arrival to the exact frame: still walking here,
        // arrived and exactly on the pocket's angle one frame later.
        frame(frames - 1);
        EXPECT_EQ(chara->mMode, uQelCenterMainChara::MODE_WALK) << c.pocket;
        frame(1);
        EXPECT_EQ(chara->mMode, uQelCenterMainChara::MODE_ARRIVED) << c.pocket;
        EXPECT_FLOAT_EQ(chara->mAngle, static_cast<f32>(c.pocket * 20));
        EXPECT_EQ(chara->getMotionNo(), 65u);
        // A lean of 90 degrees at 5 a frame needs 18 frames to reach zero.
        frame(18);  // the lean comes back 5 degrees a frame, then an idle
        EXPECT_EQ(chara->mTilt, 0.0f);
        EXPECT_EQ(chara->mAction, uQelCenterMainChara::ACT_DONE);
        EXPECT_EQ(chara->mWait, 180);
        frame();
        EXPECT_EQ(chara->mMode, uQelCenterMainChara::MODE_WAIT);
        EXPECT_FALSE(chara->isReady());
        frame(180);
        EXPECT_TRUE(chara->isReady());
    }
    // Reactions: the win and the boss pocket play their second motion and
    // wait; the boss generation waits for the boss to show.
    chara->reactWin();
    EXPECT_EQ(chara->getMotionNo(), 33u);
    frame();
    EXPECT_EQ(chara->getMotionNo(), 34u);
    EXPECT_EQ(chara->mWait, 180);
    // Ordered while the win's wait of 180 has not run down, so a new reaction takes over without
    // waiting for the last one to finish.
    chara->reactBossGeneration();
    frame(5);
    EXPECT_EQ(chara->mAction, uQelCenterMainChara::ACT_BOSS_GENERATION);
    chara->reactBossShown();
    EXPECT_EQ(chara->getMotionNo(), 59u);
    EXPECT_EQ(chara->mWait, 90);
}

TEST(CenterMainCharaMotions, RumboIsOneLowerInMostRoles) {
    uQelCenterMainRumbo rumbo;
    uQelCenterMainSelka selka;
    EXPECT_EQ(rumbo.motionWalk(), 55u);
    EXPECT_EQ(selka.motionWalk(), 56u);
    // Expected idle motions for actions 4 to 10, indexed by action minus 4. The first role uses
    // motion 16 for both characters; the other six are one lower for Rumbo, such as 32 against 31.
    const u32 tobin[7] = {16, 32, 52, 55, 61, 64, 38};
    const u32 rum[7] = {16, 31, 51, 54, 60, 63, 37};
    for (s32 a = 4; a <= 10; ++a) {
        EXPECT_EQ(selka.motionIdle(a), tobin[a - 4]);
        EXPECT_EQ(rumbo.motionIdle(a), rum[a - 4]);
    }
    EXPECT_EQ(rumbo.motionBossPocket(), 56u);
    EXPECT_STREQ(rumbo.modelPath(), "chr\\pc\\rumbo\\mod\\rumbo_m3");
}

TEST_F(MainStage, BetTimeMarkersFaceTheirStationsAndTheCommandEndsWhenTheyAreGone) {
    putLayouts();
    cQelCenterMain stage;
    ASSERT_TRUE(stage.init());
    ASSERT_NE(stage.getChara(0), nullptr);
    EXPECT_EQ(stage.getChara(0)->getDTI(), &uQelCenterMainTobin::DTI);
    EXPECT_NE(stage.mFade.get(), nullptr);
    ASSERT_TRUE(stage.requestStep(cQelCenterMain::kBetTime));
    stage.update();
    frame();
    // Stations s and 5 - s mirror each other, so their angles add up to 360: 144 and 216, 90 and
    // 270, 36 and 324.
    const f32 angles[6] = {144.0f, 90.0f, 36.0f, 324.0f, 270.0f, 216.0f};
    for (u32 s = 0; s < 6; ++s) {
        auto* m = static_cast<uQelCenterMainBetTime*>(stage.mBetTime[s].get());
        ASSERT_NE(m, nullptr) << s;
        cGUIObject* o = m->findObjectByName("Null_rot");
        ASSERT_NE(o, nullptr);
        // The rotation is held in radians; the factor turns it into degrees for the comparison.
        EXPECT_NEAR(static_cast<cGUIObj2D*>(o)->mRotation[2] * 57.29578f, angles[s], 1e-3f);
        EXPECT_EQ(m->getPriority(), 1000u);
    }
    EXPECT_EQ(sound.mBgm, std::vector<s32>{0});
    // The bet-time command does not end by itself during these frames; it completes only after
    // closeBetTime, once the markers have gone.
    for (int f = 0; f < 20; ++f) {
        stage.update();
        frame();
    }
    EXPECT_FALSE(stage.isIdle());
    stage.closeBetTime();
    EXPECT_LT(run(stage), 600);
    for (const UnitLink& l : stage.mBetTime) EXPECT_EQ(l.get(), nullptr);

    // The start notice: the stage music once it is gone.
    ASSERT_TRUE(stage.requestStep(cQelCenterMain::kGameStart));
    stage.update();
    frame();
    EXPECT_NE(stage.mStartNotice.get(), nullptr);
    EXPECT_LT(run(stage), 600);
    // The log still holds the bet-time music, so the start notice has added exactly one request.
    EXPECT_EQ(sound.mBgm.size(), 2u);

    // A ball: the character reacts to the kind.
    ASSERT_TRUE(stage.requestStep(cQelCenterMain::kBall));
    // The kind is set between the request and the update, since the update is what picks the
    // reaction. This command completes within that single update, with no unit frame needed.
    stage.setBallKind(4);
    stage.update();
    EXPECT_TRUE(stage.isIdle());
    EXPECT_EQ(stage.getChara(0)->mAction, uQelCenterMainChara::ACT_BOSS_POCKET);

    // The perfect notice: done once shown for its time.
    ASSERT_TRUE(stage.requestStep(cQelCenterMain::kPerfect));
    stage.update();
    EXPECT_EQ(stage.getChara(0)->mAction, uQelCenterMainChara::ACT_PERFECT);
    frame();
    EXPECT_NE(stage.mPerfectNotice.get(), nullptr);
    EXPECT_LT(run(stage), 600);

    stage.end();
    // The links are checked after two more unit frames, not directly after end.
    frame(2);
    EXPECT_EQ(stage.getChara(0), nullptr);
    EXPECT_EQ(stage.mPerfectNotice.get(), nullptr);
    EXPECT_EQ(stage.mFade.get(), nullptr);
}

TEST(CenterMainTimelines, StageTwoHasNoWindmill) {
    EXPECT_STREQ(cQelCenterMain::backgroundOf(0), "ct\\adv\\demo01\\bg\\sch\\center_stage");
    EXPECT_STREQ(cQelCenterMain::windmillOf(1), "ct\\adv\\demo01\\bg2\\sch\\center_stage2_fusya");
    EXPECT_STREQ(cQelCenterMain::backgroundOf(2), "st\\jp\\bg\\premium\\sch\\premium_game");
    // Callers must test for null before using the result as a path, as the timeline setup below
    // does.
    EXPECT_EQ(cQelCenterMain::windmillOf(2), nullptr);
}

// The stage's timelines, each with an effect track and a sound-cue track.
class StageTimelines {
public:
    StageTimelines() {
        mResources.setRootDirectory(mTree.root().c_str());
        rSchedulerWriter w;
        w.mEndFrame = 60;
        rSchedulerWriter::TrackDesc effect;
        effect.mKind = rScheduler::KIND_UNIT;
        effect.mArg = 14;
        effect.mName = "effect";
        effect.mElement = uEffect::DTI.getId();
        EXPECT_TRUE(w.addTrack(effect));
        // A copy of the effect track that differs only in name and element type, so the tests tell
        // the two tracks apart by type.
        rSchedulerWriter::TrackDesc cue = effect;
        cue.mName = "cue";
        cue.mElement = uQelSchedulerSound::DTI.getId();
        EXPECT_TRUE(w.addTrack(cue));
        std::vector<u8> bytes;
        EXPECT_TRUE(w.build(&bytes));
        const std::string data(bytes.begin(), bytes.end());
        for (s32 stage = 0; stage < 3; ++stage)
            for (const char* path : {cQelCenterMain::backgroundOf(stage), cQelCenterMain::windmillOf(stage),
                                     cQelCenterMain::kCrowd[0], cQelCenterMain::kCrowd[1]}) {
                if (!path) continue;
                std::string file = path;
                // Files are written with forward slashes, while the lookup keeps the backslash
                // path the stage itself uses.
                for (char& c : file)
                    if (c == '\\') c = '/';
                EXPECT_TRUE(mTree.write("nativeDX11/" + file + ".sdl", data));
                EXPECT_TRUE(mTree.write("resource/" + file + ".sdl", data));
                // Loaded, so that the stage's lookups find them.
                if (cResource* r = mResources.getResource(&rScheduler::DTI, path, sResource::REQ_LOAD_NOW))
                    mHeld.push_back(r);
            }
    }
    // Gives back one reference per successful load. This body runs before the members are
    // destroyed, so the resource manager still exists, and the file tree, declared first, outlives
    // them both.
    ~StageTimelines() {
        for (cResource* r : mHeld) r->release();
    }

private:
    testing_fs::TempTree mTree;
    sResource mResources;
    std::vector<cResource*> mHeld;
};

struct MainStageTimelines : center_units_test::UnitFrames {
    StageTimelines timelines;
    MusicLog sound;
};

// Every track joins the stage's group; stage 2, on the premium game's
// background, has no windmill and does not draw that background's effects.
TEST_F(MainStageTimelines, TracksJoinTheStagesGroupAndStageTwoHidesItsBackgroundsEffects) {
    for (s32 stageNo : {0, 2}) {
        SCOPED_TRACE(stageNo);
        cQelCenterMain stage;
        // Set before init, which chooses the timelines by stage number.
        stage.mStage = stageNo;
        ASSERT_TRUE(stage.init());
        EXPECT_EQ(stage.mWindmill.get() == nullptr, stageNo == 2);
        frame();
        stage.update();
        for (UnitLink* link : {&stage.mStageTimeline, &stage.mWindmill, &stage.mCrowd[0], &stage.mCrowd[1]}) {
            auto* t = static_cast<uScheduler*>(link->get());
            // Stage 2 has no windmill, so its link is null and is passed over.
            if (!t) continue;
            ASSERT_EQ(t->getUnitTrackNum(), 2u);
            for (u32 i = 0; i < 2; ++i) {
                cUnit* u = t->getTrackObject(i);
                ASSERT_NE(u, nullptr);
                EXPECT_NE(u->getUnitGroup() & cQelCenterMain::kGroup, 0u);
                // Only one track is hidden: the effect of stage 2's background. The sound cue on
                // that same timeline and the crowd's effects stay drawn, as does everything in
                // stage 0.
                const bool hidden = stageNo == 2 && link == &stage.mStageTimeline && u->isKindOf(&uEffect::DTI);
                EXPECT_EQ(u->getDraw(), !hidden);
            }
        }
        // Both passes share one set of units, so the first stage is ended and given two frames
        // before the next is built.
        stage.end();
        frame(2);
    }
}

}  // namespace center_main_stage_test
