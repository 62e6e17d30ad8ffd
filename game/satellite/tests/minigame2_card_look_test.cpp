// What minigame 2's card shows: ball scales by roll, the roulette on the
// next roll's cells, complete and reach lines when a turn is prepared,
// clearing and refilling, the item cells' blink; the cockpit's reach,
// lines and dice-chance parts; the game's scene units.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/minigames/cQelMinigame2.h"
#include "game/satellite/minigames/cQelMinigame2Field.h"
#include "game/satellite/minigames/cQelMinigame2UI.h"
#include "game/satellite/minigames/uExtGUIMG2ForAllBingoNavi.h"
#include "game/satellite/minigames/uQelMinigame2.h"
#include "game/satellite/minigames/uQelMinigame2Notice.h"
#include "game/satellite/minigames/uQelMinigameButton.h"
#include "game/satellite/records/cQelPayoutMinigames.h"
#include "game/satellite/tests/minigame2_slot_fixture.h"

namespace {

using Field = cQelMinigame2Field;

// The cue log is never cleared, so count() gives the number of plays since the field was made. A
// test that needs a fresh count makes a new field.
class CardCueField : public cQelMinigame2Field {
public:
    void playCue(s32 cue) override { mCues.push_back(cue); }
    s32 count(s32 cue) const { return static_cast<s32>(std::count(mCues.begin(), mCues.end(), cue)); }
    std::vector<s32> mCues;
};

// Both lists run row by row over the 3x3 card. In cells, 0 is an empty cell, 1 to 4 are ball kinds
// and 6 is an item cell. In scripts, each entry is the roll that fills the cell, counted from 1,
// with 0 for a cell that no roll fills. Nothing checks the length, so pass nine of each.
void setCard(Field& f, std::initializer_list<s32> cells, std::initializer_list<s32> scripts) {
    std::copy(cells.begin(), cells.end(), f.mCell);
    std::copy(scripts.begin(), scripts.end(), f.mScript);
}

// State 16 with sub-state 0 is the start of a turn's preparation. The single update runs it, so
// looks, lines and reach can be read straight after the call.
void prepare(Field& f, s32 turn) {
    f.mTurn = turn;
    f.mState = 16;
    f.mSubState = 0;
    f.update();
}

}  // namespace

TEST(Minigame2CardLook, LaterRollsAreSmallerUntilTheyAreNextExceptInAChanceStage) {
    Field f;
    setCard(f, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {3, 1, 2, 1, 2, 1, 2, 1, 2});
    // Cell 0 is filled by roll 3, and the next roll is mTurn + 1. At turns 0 and 1 the roll is
    // still ahead and the ball stays at 0.4; at turn 2 it is next and grows to 0.5.
    const std::pair<s32, f32> turns[] = {{0, 0.4f}, {1, 0.4f}, {2, 0.5f}};
    for (auto [turn, scale] : turns) {
        prepare(f, turn);
        EXPECT_EQ(f.getLook(0).mScale, scale) << turn;
    }
    // In a chance stage the ball has its full 0.5 already at turn 0, two rolls early.
    f.mChance = 2;
    prepare(f, 0);
    EXPECT_EQ(f.getLook(0).mScale, 0.5f);
}

TEST(Minigame2CardLook, RouletteHidesTheNumbersUntilARollWithABallStopsIt) {
    Field f;
    setCard(f, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 2, 2, 2, 2, 2, 2, 2});
    prepare(f, 0);
    EXPECT_TRUE(f.getLook(0).has(Field::PART_NEXT + 1));  // shown during the wait
    // Thirty frames take the card past the wait in which the number is shown and into the spinning
    // wheel.
    for (s32 i = 0; i < 30; ++i) f.update();
    const Field::Look& look = f.getLook(0);
    EXPECT_FALSE(look.has(Field::PART_NEXT + 1));
    EXPECT_TRUE(look.has(1));  // faces 1 and 2 after the first turn of the wheel
    EXPECT_TRUE(look.has(2));
    EXPECT_EQ(std::string(Field::kSparkleName[look.mSparkle]), "in_garvo");
    EXPECT_FALSE(f.getLook(1).has(1));  // not a next-roll cell

    // The argument counts from 0 and the kinds from 1, so drop(1) puts a ball of kind 2 in cell 0.
    f.drop(1);
    EXPECT_FALSE(f.mRouletteOn);
    EXPECT_TRUE(f.getLook(0).has(Field::PART_KIND + 2));
    for (s32 p : {1, 2, 3, 4, 14}) EXPECT_FALSE(f.getLook(0).has(p)) << p;
}

TEST(Minigame2CardLook, LinesCompleteBeforeAnyRollPlayTheirCueWhenTheTurnIsPrepared) {
    CardCueField f;
    // Item cells complete the top row before the first roll.
    setCard(f, {6, 6, 6, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 2, 3, 2, 3, 1});
    prepare(f, 0);
    EXPECT_EQ(f.count(230), 1);
    CardCueField open;
    // The top row is full here too, but with kinds 1, 2 and 3, so no line is complete and the cue
    // stays silent.
    setCard(open, {1, 2, 3, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 2, 3, 2, 3, 1});
    prepare(open, 0);
    EXPECT_EQ(open.count(230), 0);
}

TEST(Minigame2CardLook, ReachMarksTheNextRollCellsByKind) {
    CardCueField f;
    // Cells 0 and 1 hold kind 2; cell 2 is next: kind 2 completes the row.
    setCard(f, {2, 2, 0, 1, 3, 4, 4, 1, 0}, {0, 0, 1, 0, 0, 0, 0, 0, 2});
    prepare(f, 0);
    // Kind k sets bit k - 1, so kind 2 gives 1 << 1. The column (4 and an empty cell) and the
    // diagonal (3 and 4) through cell 2 add no bits.
    EXPECT_EQ(f.mReach[2], 1u << 1);
    EXPECT_TRUE(f.mHasReach);
    EXPECT_EQ(f.count(201), 1);
    // The next roll's redraw gives the cell its plain look back.
    f.drop(3);
    // drop(3) puts kind 4 in the cell. The row stays incomplete, so the reach goes away without a
    // line.
    EXPECT_EQ(f.mReach[2], 0u);
    EXPECT_FALSE(f.mHasReach);
}

TEST(Minigame2CardLook, AFullCardClearsAndRefillsFromAbove) {
    CardCueField f;
    setCard(f, {1, 2, 3, 3, 1, 2, 2, 3, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 1});
    f.drop(3);  // kind 4 fills the card without a line
    s32 frame = 0, cue205 = -1, cue206 = -1, refilled = -1;
    while (frame < 200 && refilled < 0) {
        f.update();
        ++frame;
        // Only the first frame of each cue is kept; the test for a negative value stops later
        // frames from overwriting it.
        if (cue205 < 0 && f.count(205)) cue205 = frame;
        if (cue206 < 0 && f.count(206)) cue206 = frame;
        // mRefilling also reads false before the refill begins, so the end counts only once cue
        // 206 has been heard.
        if (cue206 > 0 && !f.mRefilling) refilled = frame;
    }
    ASSERT_GT(cue205, 0);
    // 35 - 11 = 24 frames of clearing, plus the one frame before it starts, make 25.
    EXPECT_EQ(cue205, 25);  // 35 frames of clearing from the frame after the roll, cue at 11 left
    EXPECT_EQ(cue206 - cue205, 11);
    // The fall begins in the frame of cue 206 itself, so 17 frames end 16 later: 25 + 11 = 36, and
    // 36 + 16 = 52.
    EXPECT_EQ(refilled - cue206, 16);  // balls fall in over 17 frames
    EXPECT_EQ(f.getLook(0).mRise, 0.0f);
    EXPECT_EQ(f.getLook(0).mParts, 1u);  // reset to the empty ball
}

TEST(Minigame2CardLook, ItemCellsBlinkHalfOfEverySecond) {
    Field f;
    setCard(f, {6, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 1, 1, 1, 1, 1, 1});
    // The blink runs only while this flag is set. Cell 1 holds an ordinary ball and must stay dark
    // throughout.
    f.mBlink = 1;
    s32 on = 0;
    for (s32 i = 0; i < 60; ++i) {
        f.update();
        on += f.getLook(0).has(Field::PART_ITEM_BLINK) ? 1 : 0;
        EXPECT_FALSE(f.getLook(1).has(Field::PART_ITEM_BLINK));
    }
    // A second is 60 updates, so the part is lit in 30 of them.
    EXPECT_EQ(on, 30);
    f.mBlink = 0;
    // Clearing the flag changes no look by itself; the next update takes the part away.
    f.update();
    EXPECT_FALSE(f.getLook(0).has(Field::PART_ITEM_BLINK));
}

TEST(Minigame2Scene, CameraClampsItsFieldOfViewAndWidensByItsAspect) {
    uQelMinigame2Camera camera;
    camera.mAspect = 1.5f;
    // The first number is the angle set, the second the angle used. At 0 the tangent of the half
    // angle is zero and at 180 it has no bound, so both ends are held just inside; 60 passes
    // unchanged.
    const std::pair<f32, f32> fovs[] = {{0.0f, 0.01f}, {-5.0f, 0.01f}, {180.0f, 179.99f}, {60.0f, 60.0f}};
    for (auto [fov, used] : fovs) {
        camera.mFov = fov;
        VxMatrix m;
        camera.getProjectionMatrix(&m);
        VxMatrix expected = matrixPerspective(camera.mNearPlane, camera.mFarPlane, used * kVxDegToRad, 1.5f);
        // The aspect is already in the perspective matrix, and the camera multiplies both scales
        // by it once more.
        EXPECT_FLOAT_EQ(m.m[0][0], expected.m[0][0] * 1.5f) << fov;
        EXPECT_FLOAT_EQ(m.m[1][1], expected.m[1][1] * 1.5f) << fov;
    }
}

TEST(Minigame2Scene, AUnitMadeByItsRecordDrawsThePanel) {
    // The type record makes the unit and returns it as a base pointer. The test owns it and
    // deletes it at the end.
    VxObject* made = uQelMinigame2::DTI.newInstance();
    ASSERT_NE(made, nullptr);
    auto* scene = static_cast<uQelMinigame2*>(made);
    uQelMinigame2::Panel panel;
    ASSERT_TRUE(scene->getPanel(panel));
    EXPECT_EQ(panel.mCorner[2].x, 20.0f - 40.32f);
    EXPECT_FLOAT_EQ(panel.mCorner[2].y, 177.784f);
    EXPECT_EQ(panel.mColour[3], 80);
    scene->draw(nullptr);
    EXPECT_EQ(scene->getPanelsDrawn(), 1u);
    scene->setPanel(false);
    // With the panel off, drawing still runs but the count stays at 1.
    scene->draw(nullptr);
    EXPECT_EQ(scene->getPanelsDrawn(), 1u);
    delete made;
}

TEST(Minigame2DiceChance, FlightArrivesInItsStepsAndStopsAfterItsHold) {
    cQelMinigame2UI::uQelEffectGUIDiceChance e;
    // The last two arguments are the steps of the flight and the frames it holds at its target: 5
    // moves to arrive, then 2 more before it stops.
    e.setFlight(VxVector4{20.0f, 193.5f, -620.0f, 0.0f}, VxVector4{-8.5f, 192.0f, -620.0f, 0.0f}, 5, 2);
    // A move before start() must not use up a step, or the arrival below would come one move
    // early.
    e.move();
    EXPECT_EQ(e.mStep, 0);  // not started
    e.start();
    for (s32 i = 0; i < 4; ++i) e.move();
    EXPECT_FALSE(e.hasArrived());
    e.move();
    EXPECT_TRUE(e.hasArrived());
    EXPECT_FLOAT_EQ(e.mPos.x, -8.5f);
    EXPECT_FLOAT_EQ(e.mPos.y, 192.0f);
    e.move();
    EXPECT_FALSE(e.isStopped());
    e.move();
    EXPECT_TRUE(e.isStopped());
}

// ---- the game's units and the cockpit's parts, on small layouts ----

namespace {

using Minigame2CardLookGame = Minigame2OnSeat;

class Minigame2Parts : public SlotGameFixture<Minigame2CardLookGame> {
protected:
    static void SetUpTestSuite() {
        // The test framework calls only the most derived SetUpTestSuite, so the base's has to be
        // called by hand, and first, because the layouts below go into its sResources.
        SlotGameFixture<Minigame2CardLookGame>::SetUpTestSuite();
        widget_test::LayoutDesc d;
        // One description with the part names of all these layouts serves for each of them, so no
        // layout lacks a part that its unit looks up.
        d.mParts = {"insanm", "insmlt", "inseff", "insnum_1", "insnum_2", "insnum_3"};
        for (const char* n :
             {"ballflm", "shufflebtn", "navi_first", "navi_reachbase", "navi_reachball", "sign_allbingo",
              "sign_cnt_base", "sign_cnt_clear", "sign_cnt_line", "chance_start", "chance_end", "chance_cnt",
              "call_bingo", "cnt_nm_kira", "cnt_nm_kira_2", "call_round", "navi_allbingo", "cnt_nm"})
            sResources->put(std::string("st\\mini\\mini2\\gui\\") + n, d);
        for (const char* n :
             {"eff_line", "eff_line01", "eff_line01_a", "eff_bingo", "eff_line00", "eff_line00_a", "eff_8line_begin"})
            sResources->put(std::string("eff\\mini2\\gui\\") + n, d);
    }
    // A missing unit gives -1, which fails the comparison instead of crashing. The cast is
    // unchecked, so pass only units of the instant display type.
    static s32 item(uExtGUI* u) { return u ? static_cast<uExtGUIInstantDisp*>(u)->getItemValueA() : -1; }
};

}  // namespace

TEST_F(Minigame2Parts, GameMakesItsNoticeSceneWithoutPanelAndItsOwnCamera) {
    ASSERT_NE(mGame->getNotice(), nullptr);
    ASSERT_NE(mGame->getScene(), nullptr);
    // A unit made from its record has its panel on; the game turns it off for its own scene.
    EXPECT_FALSE(mGame->getScene()->isPanelOn());
    ASSERT_NE(mGame->getCamera(), nullptr);
    EXPECT_TRUE(mGame->getCamera()->isKindOf(&uQelMinigame2Camera::DTI));
    EXPECT_NE(mGame->getUI()->getBallFrame(), nullptr);
    EXPECT_NE(mGame->getUI()->getLinesNavi(), nullptr);
}

TEST_F(Minigame2Parts, ReachNavigationPacksTheKindsAndStaysAwayInAChanceStage) {
    cQelMinigame2UI* ui = mGame->getUI();
    // The first argument is followed by one value per kind, with -1 for none. The values 2 and 0
    // move up into balls 0 and 1 without a gap, and each look is 10020 plus the value.
    ui->showReach(2, -1, 2, -1, 0);
    ASSERT_NE(ui->getReachBase(), nullptr);
    ASSERT_NE(ui->getReachBall(0), nullptr);
    ASSERT_NE(ui->getReachBall(1), nullptr);
    EXPECT_EQ(ui->getReachBall(2), nullptr);
    EXPECT_EQ(item(ui->getReachBall(0)), 10022);
    EXPECT_EQ(item(ui->getReachBall(1)), 10020);
    EXPECT_EQ(ui->getReachBall(0)->mPos.x, 0.0f);
    // Packed balls stand 56 units apart, counted by their place in the row and not by their kind.
    EXPECT_EQ(ui->getReachBall(1)->mPos.x, 56.0f);
    for (u32 i = 0; i < 10; ++i) frame();
    ui->hideReach();
    for (u32 i = 0; i < 20; ++i) frame();
    EXPECT_EQ(ui->getReachBase(), nullptr);  // killed once closed
    EXPECT_EQ(ui->getReachBall(0), nullptr);

    // A turn with a reach shows the navigation, except in a chance stage.
    Field* f = mGame->getField();
    // -1 means no chance stage. It comes first, so the second pass also needs the navigation of
    // the first to be closed and gone.
    for (s32 chance : {-1, 2}) {
        f->mChance = chance;
        setCard(*f, {2, 2, 0, 1, 3, 4, 4, 1, 0}, {0, 0, 1, 0, 0, 0, 0, 0, 2});
        prepare(*f, 0);
        // The field finds the reach in both passes; only the cockpit's display depends on the
        // chance stage.
        EXPECT_TRUE(f->mHasReach);
        EXPECT_EQ(ui->getReachBase() != nullptr, chance == -1) << chance;
        for (u32 i = 0; i < 10; ++i) frame();
        ui->hideReach();
        for (u32 i = 0; i < 20; ++i) frame();
    }
}

TEST_F(Minigame2Parts, LinesCounterThenNavigationValueByLinesToGo) {
    cQelMinigame2UI* ui = mGame->getUI();
    ui->setLineCount(3, false);  // builds the counter
    ASSERT_NE(ui->getLinesCounter(), nullptr);
    // Two lines to go give value 1, one line gives 2, and three or more give 0.
    const std::pair<s32, s32> values[] = {{2, 1}, {1, 2}, {3, 0}, {5, 0}};
    for (auto [n, value] : values) {
        ui->setLineCount(n, false);
        EXPECT_EQ(ui->getLinesNavi()->mValue, value) << n;
    }
    ui->showAllLinesSign(true);
    ASSERT_NE(ui->getAllLinesSign(), nullptr);
    // The sign takes the place of the navigation, which is removed and not just hidden.
    EXPECT_EQ(ui->getLinesNavi(), nullptr);
    // The look is 10020 + n - 1, and n = 0 shares the look of n = 1.
    const std::pair<s32, s32> chance[] = {{0, 10020}, {1, 10020}, {2, 10021}, {3, 10022}};
    for (auto [n, look] : chance) {
        ui->setLineCount(n, true);
        EXPECT_EQ(item(ui->getAllLinesSign()), look) << n;
    }
}

TEST_F(Minigame2Parts, ShuffleButtonIsShownDisabledWhenTheCreditIsShort) {
    cQelMinigame2UI* ui = mGame->getUI();
    mGame->getPayout()->mAchievementWin = 30;
    // Ten credits are too few to pay for a shuffle with an achievement win of 30.
    mSeat->addCredit(10);
    ui->setShuffleOffer(true);
    frame();
    uQelMinigameButton* button = ui->getShuffleButton();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(ui->isShuffleAffordable());
    // The button needs some frames before its enabled state can be read.
    for (u32 i = 0; i < 10; ++i) frame();
    EXPECT_FALSE(button->isEnabled());
    ui->setShuffleOffer(false);
    frame();
    EXPECT_EQ(button->getFlags() & cUnit::FLAG_DISPLAY, 0u);  // hidden, kept
    EXPECT_EQ(ui->getShuffleButton(), button);
}

TEST_F(Minigame2Parts, DiceFlyToTheItemCellsAndTheCockpitWaitsForThem) {
    cQelMinigame2UI* ui = mGame->getUI();
    // Cells are numbered from 1 here, so 9 is the last cell of the card and 0 means no item. Two
    // dice fly and the third effect is never made.
    const s32 cells[3] = {1, 9, 0};
    ui->setItemCells(cells);
    ui->showDiceChanceEffect();
    ASSERT_NE(ui->getDiceEffect(0), nullptr);
    ASSERT_NE(ui->getDiceEffect(1), nullptr);
    EXPECT_EQ(ui->getDiceEffect(2), nullptr);
    EXPECT_FLOAT_EQ(ui->getDiceEffect(1)->mTo.x, -8.5f);
    EXPECT_FLOAT_EQ(ui->getDiceEffect(1)->mTo.y, 192.0f);
    EXPECT_FALSE(ui->isDiceChanceIdle());
    for (u32 i = 0; i < 6; ++i) frame();
    // Six frames see both dice to their cells, after which the cockpit no longer holds up the
    // game.
    EXPECT_TRUE(ui->isDiceChanceIdle());
}
