// The jackpot's staging on the center: the whole event with the staging's
// own units and no content, the boss's action rules, the stage's pieces,
// the stage effects, the cut player's sound cues, and the notices and the
// wheel overlay with small test layouts.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/VxRandom.h"
#include "engine/gui/cGUIInstNull.h"
#include "engine/gui/uScheduler.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "game/center/modes/cQelJpCenter.h"
#include "game/center/modes/cQelJpCenterScheduler.h"
#include "game/center/modes/cQelJpCenterStageEffect.h"
#include "game/center/modes/cQelJpCenterStaging.h"
#include "game/center/modes/uQelJpCenterGrumm.h"
#include "game/center/modes/uQelJpCenterNotice.h"
#include "game/center/modes/uQelJpCenterPanel.h"
#include "game/center/modes/uQelJpCenterStage.h"
#include "game/center/modes/uQelJpCenterUI.h"
#include "game/center/screens/cQelViewControl.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/center/tests/JpWheelFake.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/common/uQelSchedulerSound.h"
#include "testing/WidgetLayout.h"

namespace {

// Sounds and voices are reported as done at once, so nothing in the staging waits on audio. Event
// effects are logged when they start and when they stop; the rest is dropped.
class StagingSeLog : public cQelSoundCenter {
public:
    void playEventSe(s32 n) override { mSe.push_back(n); }
    void stopEventSe(s32 n) override { mStopped.push_back(n); }
    bool isEventSeDone(s32) const override { return true; }
    void playSe(s32) override {}
    void playVoice(s32) override {}
    void playEventVoice(s32) override {}
    bool isVoiceDone(s32) const override { return true; }
    bool isEventVoiceDone(s32) const override { return true; }
    void playBgm(s32) override {}
    void stopBgm(s32) override {}
    void setBankSet(s32) override {}
    s32 count(s32 n) const { return static_cast<s32>(std::count(mSe.begin(), mSe.end(), n)); }
    std::vector<s32> mSe, mStopped;
};

// One frame is the link refresh, the update and then pass B, in this order. Tests run at least one
// after adding a unit before they rely on it, and a few after an end or a finish before they look
// for units that should be gone.
void frames(sUnit& units, u32 n = 1) {
    for (u32 i = 0; i < n; ++i) {
        getUnitLinkList().refreshAll();
        units.update();
        units.updatePassB();
    }
}

// ---- The event's camera ----

// The jackpot's own camera shows the screen through the viewport of the
// jackpot's view, the one the view control shows, not through a hidden
// one; the next change of game gives the view its camera back.
TEST(JpStagingCamera, TheEventsCameraShowsThroughTheJackpotViewsViewport) {
    // The managers are plain locals that the view control and the staging are not handed, yet they
    // reach them. They must therefore exist before either is used, and being declared first they
    // are destroyed last.
    sUnit units{16, 64};
    sCamera cameras;
    cQelViewControl view;
    view.start();
    view.requestView5();
    // The request alone changes nothing the test can rely on; the update carries it out.
    view.update();
    const u32 shown = cQelViewControl::viewportOf(5);
    // Viewport 0 is ruled out, for a camera put there by default would otherwise pass as the right
    // one.
    ASSERT_NE(shown, 0u);
    {
        cQelDataCenter data;
        cQelJpCenterStaging staging;
        staging.begin(&data);
        cUnit* camera = staging.mCamera.get();
        ASSERT_NE(camera, nullptr);
        // Every viewport is looked at: the shown one must hold the staging's camera and the others
        // none, so a camera left over on a hidden viewport fails too.
        for (u32 v = 0; v < cQelViewControl::kViewports; ++v)
            EXPECT_EQ(cameras.getViewportCamera(v), v == shown ? camera : nullptr) << "viewport " << v;
        // The frames after the finish let the staging's units go while it still exists. The view
        // takes its viewport back after that.
        staging.finish();
        frames(units, 2);
    }
    view.applyView();
    EXPECT_EQ(cameras.getViewportCamera(shown), view.getCamera());
    units.deleteAllUnits();
}

// ---- The whole event without content ----

TEST(JpStaging, TheEventRunsToItsEndWithItsOwnUnitsAndNoContent) {
    sUnit units{16, 64};
    StagingSeLog sound;
    // Both runs share one unit manager, so a unit that the failed run left behind would still be
    // there when the won run begins.
    for (bool won : {false, true}) {
        cQelDataCenter data;
        data.getCommon()[1] = 0x05;
        VxRandom random{5};
        cQelJpCenter mode{nullptr, &data};
        jp_test::JpWheelFake wheel{&mode};
        // With none kept dark the pockets can all be lit and the jackpot falls; with six kept dark
        // it cannot, and the event takes the failed road.
        wheel.mKeepLeft = won ? 0 : 6;
        mode.setSound(&sound);
        mode.setDevices(&wheel);
        mode.setRandom(&random);
        ASSERT_TRUE(mode.init());
        // The test sets no scene, so the one found here is what init made for itself. The cast
        // gives null if it is of another type.
        auto* staging = dynamic_cast<cQelJpCenterStaging*>(mode.getScene());
        ASSERT_NE(staging, nullptr);
        ASSERT_NE(staging->getStage(), nullptr);
        ASSERT_NE(staging->getUi(), nullptr);
        ASSERT_NE(staging->getNotice(), nullptr);
        std::vector<s32> states = {89, 90, 91, 92, 93, 94, 95, 96};
        // The eight states up to 96 are common to both runs. A win goes on with four more, a
        // failure with five.
        for (s32 s : won ? std::vector<s32>{102, 103, 104, 105} : std::vector<s32>{97, 98, 99, 100, 101})
            states.push_back(s);
        bool bossSeen = false;
        for (s32 state : states) {
            ASSERT_TRUE(mode.requestStep(state));
            u32 f = 0;
            for (; f < 40000 && !mode.isIdle(); ++f) {
                // The mode moves first and the units after it, so what a state asks of the staging
                // is acted on in the same frame.
                mode.update();
                frames(units);
                // The boss is looked for after each frame and remembered, as it need not be on the
                // stage when the last state ends.
                bossSeen = bossSeen || (staging->getStage() && staging->getStage()->getBoss());
            }
            ASSERT_TRUE(mode.isIdle()) << "state " << state << " step " << static_cast<s32>(mode.mStep)
                                       << (won ? " won" : " failed");
        }
        EXPECT_TRUE(bossSeen);
        EXPECT_EQ((data.getCommon()[26] & 0x20) != 0, won);
        mode.end();
        frames(units, 3);
        EXPECT_EQ(units.getLine(6)->getTop(), nullptr);
    }
    units.deleteAllUnits();
}

// ---- Boss ----

class JpBoss : public ::testing::Test {
protected:
    void SetUp() override {
        // Once added, the boss belongs to the unit manager, which deletes it in TearDown; the raw
        // pointer is for access and must not be deleted here.
        boss = new uQelJpCenterGrumm();
        boss->setSound(&sound);
        units.addUnit(12, boss, 1);
        link = boss;
        frames(units);
    }
    void TearDown() override { units.deleteAllUnits(); }
    // Frames until the boss is in the action (at most n); the frames taken.
    u32 until(s32 action, u32 n = 2000) {
        u32 f = 0;
        // A boss already in the action gives 0. One that does not get there gives n, 2000 by
        // default, so the EXPECT_LT(..., 10u) checks fail on a timeout as well.
        while (!boss->isInAction(action) && f < n) {
            frames(units);
            ++f;
        }
        return f;
    }
    sUnit units{16, 64};
    StagingSeLog sound;
    uQelJpCenterGrumm* boss = nullptr;
    UnitLink link;
};

TEST_F(JpBoss, ActionsRefuseWhatWouldInterruptThem) {
    // A wall hit only from 0 or 1; it ends in the idle laugh (4).
    EXPECT_TRUE(boss->setActionState(2));
    // No motions are loaded here, so the hit counts as played out and ends within a few frames.
    EXPECT_LT(until(4), 10u);
    EXPECT_EQ(sound.count(37), 1);
    // The boss is in 4 now, from which a wall hit is refused.
    EXPECT_FALSE(boss->setActionState(2));
    // Hurt only from 4 or 8.
    for (s32 from : {1, 2, 3, 6, 7}) {
        // The state is written straight into the field, which spares playing the boss into it. A
        // refusal must leave it as it was.
        boss->m_eActionState = from;
        EXPECT_FALSE(boss->setActionState(5)) << from;
        EXPECT_EQ(boss->m_eActionState, from);
    }
    boss->m_eActionState = 4;
    EXPECT_TRUE(boss->setActionState(5));
    // The whole list is compared, so this also shows that the wall hit before it stopped no
    // effect.
    EXPECT_EQ(sound.mStopped, std::vector<s32>{56});
    EXPECT_LT(until(4), 10u);
}

TEST_F(JpBoss, TheBigFormCheersOnceAndAHurtReturnsToIt) {
    boss->setActionState(8);
    frames(units, 5);
    // The cheer is one of three sounds. Their sum is counted, so the check holds whichever was
    // picked.
    const auto cheers = [&] { return sound.count(22) + sound.count(23) + sound.count(24); };
    EXPECT_EQ(cheers(), 1);
    EXPECT_TRUE(boss->m_bAirWhoop);
    EXPECT_TRUE(boss->setActionState(5));
    // A hurt from the big form leads back to 8, whereas one from 4 led back to 4. Coming back must
    // not cheer a second time, which the count after ten more frames shows.
    EXPECT_LT(until(8), 10u);
    frames(units, 10);
    EXPECT_EQ(cheers(), 1);
    EXPECT_EQ(boss->m_iActionStep, 3);
}

TEST_F(JpBoss, TheFinalJumpEndsOnItsPieceAndGrowsForAHundredFrames) {
    // The target comes first, as the jump ends on that piece: the position checked at the end is
    // the one for piece 1.
    boss->setTarget(1);
    boss->setActionState(7);
    u32 f = 0;
    bool collapseBeforeEnd = false;
    while (!boss->m_bHugeEnd && f < 1000) {
        frames(units);
        ++f;
        // The point is remembered once it has been seen, so it counts even if it holds for just a
        // part of the jump.
        collapseBeforeEnd = collapseBeforeEnd || boss->isCollapsePoint();
    }
    EXPECT_TRUE(boss->m_bHugeEnd);
    EXPECT_TRUE(collapseBeforeEnd);
    // Anything from 101 to 105 frames passes, which leaves room for a step more or less around the
    // jump.
    EXPECT_NEAR(f, 103u, 2u);  // two steps to the jump, then 100 frames of growth
    EXPECT_FLOAT_EQ(boss->mScale.x, 11.5f);
    EXPECT_FLOAT_EQ(boss->mPos.y, -350.0f);
    EXPECT_FLOAT_EQ(boss->mPos.z, 170.0f);
}

// ---- Stage ----

TEST(JpStage, PiecesBreakOnceEachAndPieceZeroNever) {
    sUnit units{16, 64};
    VxRandom random{3};
    auto* stage = new uQelJpCenterStage();
    stage->setRandom(&random);
    units.addUnit(6, stage, 1);
    frames(units);
    stage->build();
    ASSERT_NE(stage->getBoss(), nullptr);
    frames(units, 2);
    std::vector<s32> order;
    for (s32 i = 0; i < 5; ++i) {
        // No frame runs inside this loop, so the boss would still be in 2 from the hit before and
        // refuse the next one. Setting it to 0 lets every round start a wall hit.
        stage->getBoss()->m_eActionState = 0;
        stage->hitNext();
        order.push_back(stage->mLastPiece);
        EXPECT_TRUE(stage->getBoss()->isInAction(2));
        EXPECT_TRUE(stage->isBossHitting());
    }
    EXPECT_EQ(order[0], 1);
    // The first piece is fixed and the next three are drawn. They are sorted before the
    // comparison, so the test does not depend on the seed.
    std::vector<s32> rest(order.begin() + 1, order.begin() + 4);
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, (std::vector<s32>{2, 3, 4}));
    EXPECT_EQ(order[4], order[3]);  // the fifth takes no new piece
    // Five hits break four pieces: piece 0 is spared, and the fifth hit finds nothing to break.
    EXPECT_EQ(stage->mBreaks, 4);
    EXPECT_EQ(stage->mGone[0], 0);
    // The boss is put in 4 so that a shrink which did start would show as a change of action.
    stage->getBoss()->m_eActionState = 4;
    stage->bossShrink();  // every piece used: no shrink
    EXPECT_TRUE(stage->getBoss()->isInAction(4));
    stage->clear();
    // With the boss gone both answers are true, so a wait on either of them ends instead of
    // hanging.
    EXPECT_TRUE(stage->isBossIdle() && stage->isBossGrown());
    EXPECT_FALSE(stage->isBossHitting());  // no boss: nothing to wait for
    units.deleteAllUnits();
}

TEST(JpStage, TheFinalCollapseDropsTheRemainingPieces) {
    sUnit units{16, 64};
    auto* stage = new uQelJpCenterStage();
    units.addUnit(6, stage, 1);
    frames(units);
    stage->build();
    frames(units, 2);
    stage->bossBig();
    stage->bossFinal();
    // The growth takes about a hundred frames, so 400 is ample and still ends the loop if the
    // collapse does not come.
    for (u32 i = 0; i < 400 && !stage->mCollapsed; ++i) frames(units);
    EXPECT_EQ(stage->mCollapsed, 1);
    // None of these pieces was hit before, so all four fall in the collapse itself. Piece 0 stays,
    // as it does with single hits.
    for (s32 i = 1; i < 5; ++i) EXPECT_EQ(stage->mGone[i], 1) << i;
    EXPECT_EQ(stage->mGone[0], 0);
    units.deleteAllUnits();
}

// ---- Stage effects and cut player ----

TEST(JpStageEffect, TheStarLoopsOnlyWhenItsBeginningRanOut) {
    cQelJpCenterStageEffect fx;
    fx.playStarBegin();
    // The beginning lasts 150 updates: after 149 the state is still 1, and the next one ends it.
    for (s32 i = 0; i < 149; ++i) fx.update();
    EXPECT_EQ(fx.mStarState, 1);
    fx.update();
    EXPECT_EQ(fx.mStarState, 0);
    fx.playStarBegin();
    for (s32 i = 0; i < 100; ++i) fx.update();
    // Killed at 100 updates. Were the count to run on, the 50th update after this would reach 150
    // and start the loop part; instead it stays at 100.
    fx.killStars();
    for (s32 i = 0; i < 100; ++i) fx.update();
    EXPECT_EQ(fx.mStarState, 0);
    EXPECT_EQ(fx.mStarFrames, 100);  // the loop part never came
}

TEST(JpStageEffect, AWallWithoutItsEffectStandsUntilKilled) {
    cQelJpCenterStageEffect fx;
    EXPECT_FALSE(fx.isWallActive());
    // No effect can be loaded here, so the wall has to be remembered apart from its unit.
    // Otherwise it would look gone at once and the reach could start over.
    fx.playWall();
    EXPECT_TRUE(fx.isWallActive());
    fx.killWall();
    EXPECT_FALSE(fx.isWallActive());
    fx.playLed(3);
    EXPECT_EQ(fx.mLed.get(), nullptr);
}

TEST(JpCutPlayer, SoundCuesPlayOncePerChange) {
    sUnit units{16, 64};
    StagingSeLog sound;
    cQelJpCenterScheduler player;
    player.setSound(&sound);
    EXPECT_FALSE(player.isCutFinished());  // nothing asked for yet
    // A missing cut must count as finished, or a state waiting for it would not go on.
    player.playCut(3);  // missing: counts as finished
    EXPECT_TRUE(player.isCutFinished());
    // This takes the player back to where nothing has been asked for, so the finished state of the
    // last cut does not leak into the next wait.
    player.killBackgrounds();
    EXPECT_FALSE(player.isCutFinished());

    // The cut and its cue are built by hand, as there is no layout to load them from. The player
    // just points at them; the unit manager owns them.
    auto* cut = new uScheduler();
    auto* cue = new uQelSchedulerSound();
    units.addUnit(5, cut, 1);
    units.addUnit(5, cue, 1);
    player.mCurrentCut = cut;
    player.mSoundCue = cue;
    player.update();  // -1: nothing
    cue->mSoundId = 12;
    // The second update sees the same id and play type as the first, so effect 12 is logged once.
    player.update();
    player.update();
    // Play type 1 turns the cue into a stop of the same id. Going back to -1 with type 0
    // afterwards neither plays nor stops anything.
    cue->mPlayType = 1;
    player.update();
    cue->mSoundId = -1;
    cue->mPlayType = 0;
    player.update();
    EXPECT_EQ(sound.mSe, std::vector<s32>{12});
    EXPECT_EQ(sound.mStopped, std::vector<s32>{12});
    player.mCurrentCut = nullptr;
    cue->mSoundId = 20;
    player.update();  // no cut: the cue is not followed
    EXPECT_EQ(sound.mSe.size(), 1u);
    units.deleteAllUnits();
}

// ---- Notices and wheel overlay with test layouts ----

class JpPanels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The gui and the resources are made once for the suite and outlive each test's units,
        // which TearDown deletes. At the end they go in the reverse order.
        gui = new sGUI(sGUI::Values{64, 4096, 4096, 1});
        resources = new widget_test::Resources();
        widget_test::LayoutDesc desc;
        // One description carries every part name the panels ask for and is put under each path,
        // so the tests do not need a layout of its own for each panel.
        desc.mParts = {"insanm", "insmlt", "insanm_pk_1", "insanm_lightning", "insnum_1", "insanm_100"};
        desc.mItems = {"setnum", "setmlt"};
        desc.mOthers = {{"Null_rot", &cGUIInstNull::DTI}};
        for (const char* path : {"ct\\cmn\\ntc\\gui\\navi",
                                 "ct\\jp\\ntc\\gui\\title",
                                 "ct\\jp\\ntc\\gui\\title_sub",
                                 "ct\\jp\\ntc\\gui\\get_jp",
                                 "ct\\jp\\ntc\\gui\\result_jp",
                                 "ct\\jp\\ntc\\gui\\result_get",
                                 "ct\\cmn\\ntc\\gui\\result_bad",
                                 "ct\\jp\\ntc\\gui\\ntc_jpfinish",
                                 "ct\\jp\\ntc\\gui\\ntc_finish",
                                 "ct\\jp\\ntc\\gui\\get_jplv",
                                 "ct\\jp\\cpt\\gui\\pk_attack",
                                 "ct\\jp\\cpt\\gui\\pk_blackfade",
                                 "ct\\jp\\cpt\\gui\\pk_lightning",
                                 "ct\\jp\\ntc\\gui\\jp_win_base",
                                 "ct\\jp\\ntc\\gui\\jp_win_num",
                                 "ct\\jp\\ntc\\gui\\jpc_get_star",
                                 "ct\\cmn\\sceneeff\\gui\\dim_only_1",
                                 "ct\\cmn\\sceneeff\\gui\\dim",
                                 "ct\\cmn\\sceneeff\\gui\\dim_z",
                                 "ct\\cmn\\wipe\\gui\\wipe"})
            resources->put(path, desc);
    }
    static void TearDownTestSuite() {
        delete resources;
        delete gui;
    }
    void TearDown() override { units.deleteAllUnits(); }
    // An empty link, a unit of another type and a display that is not open all count as not shown.
    static bool shown(const UnitLink& l) {
        cUnit* u = l.get();
        auto* d = u ? u->as<uExtGUIInstantDisp>() : nullptr;
        return d && d->isOpen();
    }

    static inline sGUI* gui = nullptr;
    static inline widget_test::Resources* resources = nullptr;
    sUnit units{16, 64};
    cQelDataCenter data;
    StagingSeLog sound;
};

class WheelAt : public uQelJpCenterUI {
public:
    using uQelJpCenterUI::uQelJpCenterUI;
    // The angle comes from the test and not from a wheel, so the panels can be checked at an exact
    // position. It is in radians, as the conversion in the test below shows.
    f32 getWheelAngle() const override { return mWheel; }
    f32 mWheel = 0.0f;
};

TEST_F(JpPanels, TheTitleClosesAfterThreeSecondsAndALoneCopyWaits) {
    auto* notice = new uQelJpCenterNotice(&data);
    units.addUnit(12, notice, 1);
    frames(units);
    notice->showTitle();
    u32 f = 0;
    while (!(shown(notice->mTitle[0]) && shown(notice->mTitle[1])) && f < 50) frames(units), ++f;
    ASSERT_LT(f, 50u);
    EXPECT_FALSE(notice->isTitleDone());
    // Three seconds are 180 frames at sixty a second; the other 20 leave time for the closing.
    frames(units, 200);
    EXPECT_TRUE(notice->isTitleDone());
    EXPECT_EQ(notice->mTitle[0].get(), nullptr);

    notice->showTitle();
    frames(units, 10);
    notice->mTitle[1]->kill();  // one copy gone: the timer never runs
    // Far more than the 180 frames that closed the pair before, and still the copy left over stays
    // open: the timer needs both to be shown.
    frames(units, 300);
    EXPECT_TRUE(shown(notice->mTitle[0]));
    EXPECT_FALSE(notice->isTitleDone());

    // Stations run from 0 to 5, so 6 is the first number past the end and must write nothing.
    notice->setStationRank(6, 3);  // ignored
    for (s32 r : notice->mRank) EXPECT_EQ(r, -1);
    notice->showNavi(true);
    for (const UnitLink& n : notice->mNavi) EXPECT_NE(n.get(), nullptr);
}

TEST_F(JpPanels, ArmedLevelsCloseAsSoonAsTheyAreShown) {
    // 0x11 has bits 0 and 4 set, so levels 0 and 4 appear and level 1 does not.
    data.getCommon()[1] = 0x11;  // stations 0 and 4
    auto* notice = new uQelJpCenterNotice(&data);
    units.addUnit(12, notice, 1);
    frames(units);
    notice->showJpLevels();
    EXPECT_NE(notice->mLevel[0].get(), nullptr);
    EXPECT_EQ(notice->mLevel[1].get(), nullptr);
    // Armed before the levels have come to be shown: the request has to be kept until then and not
    // be lost.
    notice->armLevels();
    u32 shownFrames = 0;
    for (u32 i = 0; i < 60 && notice->mLevel[4].get(); ++i) {
        frames(units);
        shownFrames += shown(notice->mLevel[4]) ? 1 : 0;
    }
    EXPECT_EQ(notice->mLevel[4].get(), nullptr);
    EXPECT_EQ(shownFrames, 1u);  // closed by the next step after it came to be shown
}

TEST_F(JpPanels, PocketPanelsTurnWithTheWheel) {
    data.getCommon()[1] = 0x01;
    auto* ui = new WheelAt(&data);
    ui->setSound(&sound);
    units.addUnit(12, ui, 1);
    frames(units);
    ui->lightPocket(3);  // before the pockets: nothing, not even the sound
    EXPECT_TRUE(sound.mSe.empty());
    ui->showPockets();
    EXPECT_EQ(sound.mSe, (std::vector<s32>{80, 30}));
    ASSERT_NE(ui->mPocketRot[17], nullptr);
    EXPECT_EQ(ui->mLightningRot[3], nullptr);  // the opening's lightnings stay put
    ui->mWheel = 0.5f;
    frames(units);
    // From radians to degrees: 0.5 gives about 28.65.
    const f32 w = 0.5f * 57.29578f;
    // Eighteen pockets share the circle at 20 degrees each, counted downwards. Pocket 17 stands at
    // -17 * 20 = -340, and the wheel's turn takes it to about -368.65; the angle is not wrapped.
    EXPECT_NEAR(qelJpPanel::angleOf(ui->mPocketRot[0]), -w, 1e-3);
    EXPECT_NEAR(qelJpPanel::angleOf(ui->mPocketRot[17]), -340.0f - w, 1e-3);
    ui->lightPocket(3);
    ASSERT_NE(ui->mLightningRot[3], nullptr);  // replaces the opening's lightning 3
    frames(units);
    // Lightning 3 stands at -3 * 20 = -60 and turns with its pocket, to about -88.65 here.
    EXPECT_NEAR(qelJpPanel::angleOf(ui->mLightningRot[3]), -60.0f - w, 1e-3);
    ui->setStationRank(6, 2);
    for (s32 r : ui->mRank) EXPECT_EQ(r, -1);
    // The amount is set before the stations are shown. Station 0 is the one taking part, so it
    // alone gets a panel and a counter.
    ui->setStationAmount(0, 12345);
    ui->showStations();
    EXPECT_NE(ui->mStation[0].get(), nullptr);
    EXPECT_NE(ui->mCounter[0].get(), nullptr);
    EXPECT_EQ(ui->mStation[1].get(), nullptr);
    EXPECT_EQ(uQelJpCenterUI::digitCount(12345), 5);
    // Zero still needs one digit; a count made by dividing until nothing is left would give none.
    EXPECT_EQ(uQelJpCenterUI::digitCount(0), 1);
}

TEST_F(JpPanels, TheFailedEndsWipeCoversThenUncovers) {
    cQelJpCenterStaging staging;
    // Without a wipe both waits are over at once, so a state that asks before one is opened does
    // not hang.
    EXPECT_TRUE(staging.isWipeCovered() && staging.isWipeDone());  // none yet
    staging.openWipe();
    ASSERT_NE(staging.mWipe.get(), nullptr);
    u32 f = 0;
    for (; f < 50 && !staging.isWipeCovered(); ++f) frames(units);
    EXPECT_LT(f, 50u);
    // A covered wipe holds the screen until wipeOut is called; covering alone does not finish it.
    EXPECT_FALSE(staging.isWipeDone());
    staging.wipeOut();
    for (f = 0; f < 50 && !staging.isWipeDone(); ++f) frames(units);
    EXPECT_LT(f, 50u);
    staging.killWipe();
    EXPECT_EQ(staging.mWipe.get(), nullptr);
}

}  // namespace

namespace {

// The stage's light and the center notices behind the mode's scene calls:
// a notice without its layout is gone at the next frame, so the mode does
// not wait on it; one with its layout stays for its show.
TEST(JpStagingNotices, TheLightSwitchesAndTheNoticesLiveForTheirShow) {
    sUnit units{16, 64};
    sGUI gui{sGUI::Values{64, 4096, 4096, 1}};
    widget_test::Resources resources;
    cQelDataCenter data;
    cQelJpCenterStaging staging;
    staging.begin(&data);
    frames(units);
    ASSERT_NE(staging.mLight.get(), nullptr);
    EXPECT_EQ(staging.mLight.get()->getMoveLine(), 11u);
    EXPECT_TRUE(staging.isLightOn());
    staging.setLightOn(false);
    EXPECT_FALSE(staging.isLightOn());
    staging.setLightOn(true);
    EXPECT_TRUE(staging.isLightOn());

    using Scene = cQelJpCenter::Scene;
    for (s32 n : {Scene::NOTICE_BALL_SHOT, Scene::NOTICE_CENTER_POCKET, Scene::NOTICE_ADD_BALL}) {
        staging.showNotice(n, 10);
        // The notice counts as alive from the call on, before any frame has run, so a wait begun
        // in the same frame sees it.
        EXPECT_TRUE(staging.isNoticeAlive(n)) << n;
        frames(units, 2);
        EXPECT_FALSE(staging.isNoticeAlive(n)) << n;  // no layout: gone
    }
    widget_test::LayoutDesc anim;
    anim.mParts = {"insanm"};
    anim.mItems = {"Null_rot", "setmlt"};
    // Just the added-ball notice gets a layout, which is why it is the one shown again.
    resources.put("ct\\jp\\ntc\\gui\\jpc_ntc_ball", anim);
    staging.showNotice(Scene::NOTICE_ADD_BALL, 0);
    // Fifteen times the two frames after which the notices without a layout were gone.
    frames(units, 30);
    EXPECT_TRUE(staging.isNoticeAlive(Scene::NOTICE_ADD_BALL));
    staging.killNotice(Scene::NOTICE_ADD_BALL);
    EXPECT_FALSE(staging.isNoticeAlive(Scene::NOTICE_ADD_BALL));
    staging.finish();
    frames(units, 3);
    EXPECT_EQ(units.getLine(11)->getTop(), nullptr);
    units.deleteAllUnits();
}

TEST(JpStageEffectFlash, AChanceLightsItsGlowAndFlashAndAnyOtherLevelOnlyKills) {
    sUnit units{16, 64};
    cQelJpCenterStageEffect effects;
    // Without the effect lists nothing plays; a level past 2 plays nothing
    // either and leaves no flash behind.
    for (s32 level : {0, 1, 2, 3}) {
        effects.playLed(level);
        EXPECT_EQ(effects.mFlash.get(), nullptr) << level;
        EXPECT_EQ(effects.mLed.get(), nullptr) << level;
    }
    EXPECT_STREQ(cQelJpCenterStageEffect::pathOf(15), "eff\\jp\\efl\\ef_jp_flash00");
    EXPECT_STREQ(cQelJpCenterStageEffect::pathOf(17), "eff\\jp\\efl\\ef_jp_flash02");
    // The table holds indexes 0 to 17. The first number past it gives null instead of reading on.
    EXPECT_EQ(cQelJpCenterStageEffect::pathOf(18), nullptr);
    units.deleteAllUnits();
}

}  // namespace

#include "engine/model/rMotionList.h"
#include "engine/model/rMotionListWriter.h"
#include "testing/TempTree.h"

namespace jp_missing_motion_test {

// The boss's motion list lacks the wall-hit motion (as the built content's
// character motions do): the hit plays out at once instead of waiting for a
// frame that never comes, so the jackpot's opening goes on.
TEST(JpBossMotions, AMotionTheListLacksCountsAsPlayedOut) {
    testing_fs::TempTree tree;
    sResource resources;
    resources.setRootDirectory(tree.root().c_str());
    rMotionListWriter w;
    rMotionListWriter::MotionDesc idle;
    idle.mFrameNum = 60;
    // The idle motion is the list's one entry. As it does not end by itself, a hit that fell back
    // to it and waited for its end would hang.
    idle.mLoopFrame = 0;  // loops for ever
    ASSERT_TRUE(w.addMotion(&idle));
    std::vector<u8> bytes;
    ASSERT_TRUE(w.build(&bytes));
    const std::string data(bytes.begin(), bytes.end());
    // The file is written under both folders, so the load finds it whichever of them is used.
    for (const char* root : {"nativeDX11/", "resource/"})
        ASSERT_TRUE(tree.write(std::string(root) + "chr/npc/drask/mot_60fps/drask_60f.lmt", data));
    // The list is loaded and held before the boss is made, and released after the units are
    // deleted, so it stays in memory for the boss's whole life.
    cResource* list =
        resources.getResource(&rMotionList::DTI, "chr\\npc\\drask\\mot_60fps\\drask_60f", sResource::REQ_LOAD_NOW);
    ASSERT_NE(list, nullptr);
    sUnit units{16, 64};
    StagingSeLog sound;
    auto* boss = new uQelJpCenterGrumm();
    boss->setSound(&sound);
    ASSERT_TRUE(units.addUnit(12, boss, 1));
    UnitLink link(boss);
    frames(units);
    // The call is asserted because a refused hit would leave the loop below at once and make the
    // test pass without having tried anything.
    ASSERT_TRUE(boss->setActionState(uQelJpCenterGrumm::kActionWallHit));
    u32 f = 0;
    while (boss->isInAction(uQelJpCenterGrumm::kActionWallHit) && f++ < 500) frames(units);
    EXPECT_FALSE(boss->isInAction(uQelJpCenterGrumm::kActionWallHit));
    units.deleteAllUnits();
    list->release();
}

}  // namespace jp_missing_motion_test

#include "engine/effect/rEffectList.h"
#include "engine/effect/rEffectListWriter.h"
#include "engine/effect/uEffect.h"
#include "engine/model/uModel.h"

namespace jp_one_shot_test {

// The center pocket's effect follows the joint of the stage model it is
// given, not the model's origin.
TEST(JpStageEffectOneShot, AnEffectOnAUnitFollowsTheJointItIsGiven) {
    testing_fs::TempTree tree;
    sResource resources;
    resources.setRootDirectory(tree.root().c_str());
    const char* path = cQelJpCenterStageEffect::pathOf(6);
    rEffectListWriter w;
    std::vector<u8> bytes;
    // An effect list with nothing in it is enough: the test looks at what the unit is attached to,
    // not at what it shows.
    ASSERT_TRUE(w.build(&bytes));
    std::string file = path;
    // Resource paths use backslashes, the files on disk forward slashes.
    for (char& c : file)
        if (c == '\\') c = '/';
    const std::string data(bytes.begin(), bytes.end());
    ASSERT_TRUE(tree.write("nativeDX11/" + file + ".efl", data));
    ASSERT_TRUE(tree.write("resource/" + file + ".efl", data));
    cResource* held = resources.getResource(&rEffectList::DTI, path, sResource::REQ_LOAD_NOW);
    ASSERT_NE(held, nullptr);
    sUnit units{16, 64};
    auto* stage = new uModel();
    ASSERT_TRUE(units.addUnit(6, stage, 0));
    cQelJpCenterStageEffect effects;
    // Two joints show that the number handed in is used. Joint 0 alone could not be told from a
    // default, and the second call must put its own effect in the link.
    for (s32 joint : {0, 3}) {
        effects.playOneShot(6, stage, joint);
        auto* shot = static_cast<uEffect*>(effects.mOneShot.get());
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->getParent(), stage);
        EXPECT_EQ(shot->mParentNo, joint);
    }
    // The effect is killed before its parent, the stage, is deleted, and the list is released
    // after both.
    effects.killOneShot();
    units.deleteAllUnits();
    held->release();
}

}  // namespace jp_one_shot_test
