// The jackpot challenge's screens on small test layouts: the level board's
// layout by the held value, the added-ball balloon, the result tally's
// timing, the figure panel by digits and the self-closing displays.

#include <gtest/gtest.h>

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/scene/sUnit.h"
#include "game/common/cExtGUIVariable.h"
#include "game/common/uQelJpCommon.h"
#include "game/satellite/modes/uQelJpSatelliteNotice.h"
#include "game/satellite/modes/uQelJpSatelliteTitleRule.h"
#include "game/satellite/modes/uQelJpSatelliteUI.h"
#include "game/satellite/tests/SpecialModeSupport.h"

using namespace widget_test;

namespace {

// Puts a case's own held value behind the screen: seat() answers with the record given at
// construction, and the mode's sounds do nothing. The record is only borrowed, so its SpecialSeat
// has to outlive the unit.
class SpecialJpScreensUI : public uQelJpSatelliteUI {
public:
    explicit SpecialJpScreensUI(cQelDataSatellite* s) : mpSeatData(s) {}

protected:
    cQelDataSatellite* seat() const override { return mpSeatData; }
    void playModeSe(s32) override {}
    cQelDataSatellite* mpSeatData;
};

class SpecialJpScreensNotice : public uQelJpSatelliteNotice {
public:
    explicit SpecialJpScreensNotice(cQelDataSatellite* s) : mpSeatData(s) {}

protected:
    cQelDataSatellite* seat() const override { return mpSeatData; }
    void playModeSe(s32) override {}
    void playSatelliteSe(s32) override {}
    cQelDataSatellite* mpSeatData;
};

class JpScreens : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        LayoutDesc s;
        s.mParts = {"insanm",         "insmlt",       "insanm_base",  "insanm_bln",   "insnum_plus", "insnum_1",
                    "insnum_2",       "insnum_3",     "insnum_4",     "insnum_5",     "insnum_6",    "fig_win",
                    "fig_num1",       "fig_num2",     "insanm_GLD",   "insanm_SIL",   "insanm_NOM",  "insnum_point_1",
                    "insnum_point_2", "insnum_win_1", "insnum_win_2", "insnum_win_3", "insnum_win_4"};
        s.mItems = {"setnum", "setmlt", "num"};
        s.mVars = {{"size", &cExtGUIVarMultiple::DTI, 9}};
        for (u32 d = 10000; d <= 10010; ++d) s.mSequences.push_back(d);
        SpecialLayouts::setUp(
            {"st\\cmn\\gui\\jplvboard_3",   "st\\cmn\\gui\\jplvboard_4",   "st\\cmn\\gui\\jplvboard_5",
             "st\\cmn\\gui\\jplvboard_6",   "st\\jp\\gui\\jpc_pkcnt",      "st\\jp\\gui\\jpc_ballcnt",
             "st\\jp\\gui\\jpc_ballplus",   "st\\jp\\gui\\win_flm",        "st\\jp\\gui\\win_num",
             "st\\cmn\\gui\\result_bad",    "st\\cmn\\gui\\navi",          "st\\cmn\\sceneeff\\gui\\dim",
             "st\\cmn\\gui\\get_mdl_sp",    "st\\cmn\\gui\\get_mdl_base1", "st\\cmn\\gui\\get_mdl_base2",
             "st\\cmn\\gui\\get_mdl_base3", "st\\jp\\gui\\title",          "st\\jp\\gui\\rule",
             "st\\jp\\gui\\serifu_intro",   "st\\jp\\gui\\result_jp",      "st\\jp\\gui\\jpc_ntc_ball",
             "st\\jp\\gui\\result_base",    "st\\jp\\gui\\result_pk",      "st\\jp\\gui\\result_win",
             "st\\jp\\gui\\result_total",   "st\\jp\\gui\\title_rule"},
            s);
    }
    static void TearDownTestSuite() { SpecialLayouts::tearDown(); }
    void frame(u32 n = 1) { runFrames<cQelGameBaseSatellite>(nullptr, units, n); }
    // Returns the unit in its own type after one frame, so tests can read what start-up made.
    // Whatever start-up depends on, such as the held value, must be set before this call.
    template <class T>
    T* add(T* unit) {
        units.addUnit(13, unit, 1ull << 18);
        frame();  // start-up
        return unit;
    }
    static std::string path(cUnit* u) {
        auto* g = dynamic_cast<uGUI*>(u);
        return g && g->getResource() ? g->getResource()->getPath() : "";
    }
    // Gives -1 for a null unit, another unit type or a part that isn't found. A sequence of
    // 0xFFFFFFFF reads as -1 too, because of the cast.
    static s32 seq(cUnit* u, const char* part) {
        auto* g = dynamic_cast<uExtGUI*>(u);
        cGUIInstAnimation* p = g ? g->findAnimationPart(part) : nullptr;
        return p ? static_cast<s32>(p->getSequence()) : -1;
    }

    sUnit units{16, 64};
    SpecialSeat seat{0};
};

}  // namespace

TEST(JpDigits, CountByValue) {
    struct Case {
        u32 value;
        s32 digits;
    };
    for (const Case& c :
         {Case{0, 1}, Case{9, 1}, Case{10, 2}, Case{999, 3}, Case{1000, 4}, Case{99999, 5}, Case{100000, 6}})
        EXPECT_EQ(c.digits, uQelJpCommon::getDigitCount(c.value)) << c.value;
}

TEST_F(JpScreens, TheLevelBoardPicksItsLayoutByTheHeldValue) {
    struct Case {
        u32 value;
        const char* layout;
    };
    for (const Case& c : {Case{999, "jplvboard_3"}, Case{1000, "jplvboard_4"}, Case{100000, "jplvboard_6"}}) {
        SpecialSeat s(0);
        // Register, then accept, and both before add(): the layout is read back right after the
        // start-up frame, so a value set later would miss this check.
        s.data->registerRight(3, c.value, 0);
        s.data->acceptReservedEntry();
        SpecialJpScreensUI* ui = add(new SpecialJpScreensUI(s.data));
        EXPECT_EQ(std::string("st\\cmn\\gui\\") + c.layout, path(ui->getLevelBoard())) << c.value;
        EXPECT_EQ(10023, seq(ui->getLevelBoard(), "insanm_base"));
        // insnum_4 is the thousands digit: 1000 gives 1 and expects 10001, while 100000 gives 100
        // % 10 = 0 and expects 10000, a zero that is shown and not left out.
        if (c.value >= 1000)
            EXPECT_EQ(10000 + static_cast<s32>(c.value / 1000 % 10), seq(ui->getLevelBoard(), "insnum_4"));
        else
            EXPECT_EQ(-1, seq(ui->getLevelBoard(), "insnum_4"));  // three digits only
        // The board run: done after 150 frames.
        ui->startLevelBoard();
        // Pins the end to a single frame: 148 frames after the start the board still runs, and the
        // next one finishes it.
        frame(148);
        EXPECT_FALSE(ui->isLevelBoardDone());
        frame();
        EXPECT_TRUE(ui->isLevelBoardDone());
        // s ends with this pass while the unit points to its record, so the unit is killed and
        // given a frame to go first.
        ui->kill();
        frame();
    }
}

// The sequence depends on the new count against the last one: 0 to 3 plays 10020, 3 to 5 plays
// 10021, 5 to 2 plays 10022 and 2 to 0 plays 10023. One balloon unit serves until the count
// reaches zero; a later count needs a new getBalloon().
TEST_F(JpScreens, TheAddedBallBalloonGrowsShrinksAndGoes) {
    SpecialJpScreensUI* ui = add(new SpecialJpScreensUI(seat.data));
    ui->setAddedBalls(3);
    cUnit* balloon = ui->getBalloon();
    ASSERT_NE(nullptr, balloon);
    EXPECT_EQ(10020, seq(balloon, "insanm_bln"));
    frame(10);
    EXPECT_EQ(1, seq(balloon, "insanm_bln"));
    ui->setAddedBalls(5);
    EXPECT_EQ(10021, seq(balloon, "insanm_bln"));
    frame(10);
    ui->setAddedBalls(2);
    EXPECT_EQ(10022, seq(balloon, "insanm_bln"));
    frame(10);
    ui->setAddedBalls(0);
    EXPECT_EQ(10023, seq(balloon, "insanm_bln"));
    frame(3);
    EXPECT_EQ(nullptr, ui->getBalloon());
    ui->setAddedBalls(1);
    EXPECT_NE(nullptr, ui->getBalloon());
}

TEST_F(JpScreens, TheTallyOpensItsPanelsInTurnAndClosesThemTogether) {
    SpecialJpScreensNotice* n = add(new SpecialJpScreensNotice(seat.data));
    n->showResult(3, 40, 120);
    // The frame each panel is asked to open and the frame it is open: the
    // next panel is asked 15 (then 25) frames after the one before opened.
    u32 asked[4] = {}, open[4] = {};
    u32 frameNo = 0;
    while (!n->isTallyComplete() && frameNo < 500) {
        frame();
        ++frameNo;
        // Zero in the arrays means not seen yet, which works because frameNo is raised before the
        // panels are read and so starts at 1. Each entry keeps its first frame only.
        for (u32 i = 0; i < 4; ++i) {
            auto* p = dynamic_cast<uExtGUIInstantDisp*>(n->getTallyPanel(i));
            if (p && p->getPhase() != uExtGUIInstantDisp::PHASE_HIDDEN && !asked[i]) asked[i] = frameNo;
            if (p && p->isOpen() && !open[i]) open[i] = frameNo;
        }
    }
    ASSERT_TRUE(n->isTallyComplete());
    // The subtraction is unsigned, so a panel asked before its predecessor had opened wraps to a
    // huge number and fails.
    EXPECT_EQ(15u, asked[1] - open[0]);
    EXPECT_EQ(15u, asked[2] - open[1]);
    EXPECT_EQ(25u, asked[3] - open[2]);
    u32 k = 0;
    while (n->getTallyState() == 5 && k < 500) frame(), ++k;
    // k counts the frames run while the state was 5. The next loop goes on from this k, so its
    // limit of 1000 covers both waits.
    EXPECT_EQ(120u, k);
    while (!n->isTallyRemoved() && k < 1000) frame(), ++k;
    EXPECT_TRUE(n->isTallyRemoved());
    EXPECT_FALSE(n->isTallyComplete());
}

TEST_F(JpScreens, TheFigurePanelFollowsTheDigitsAndWaitsForTheResult) {
    struct Case {
        u32 value;
        const char* panel;
    };
    for (const Case& c : {Case{7, "get_mdl_base1"}, Case{250, "get_mdl_base2"}, Case{5000, "get_mdl_base3"}}) {
        SpecialSeat s(0);
        s.data->registerRight(3, c.value, 0);
        s.data->acceptReservedEntry();
        SpecialJpScreensNotice* n = add(new SpecialJpScreensNotice(s.data));
        n->showJackpotResult(0);
        u32 k = 0;
        while (!n->getFigurePanel() && k++ < 100) frame();
        EXPECT_EQ(std::string("st\\cmn\\gui\\") + c.panel, path(n->getFigurePanel())) << c.value;
        frame(200);  // the result still shows: the figure stays
        EXPECT_NE(nullptr, n->getFigurePanel());
        // The figure's life hangs on the result and not on a timer: 200 frames left it standing,
        // and after this close it goes within 50.
        n->closeJackpotResult();
        frame(50);
        EXPECT_EQ(nullptr, n->getFigurePanel());
        n->kill();
        frame();
    }
}

TEST_F(JpScreens, TheTitleRuleClosesItselfSixtyFramesAfterItsOpening) {
    auto* d = add(new uQelJpSatelliteTitleRule());
    // The display ends by itself, so d can dangle in the last loop. The link is asked there
    // instead, and an empty link counts as gone just like an inactive unit.
    UnitLink link(d);
    u32 k = 0;
    while (!d->isOpen() && k++ < 100) frame();
    // The opening frame and these 58 make 59, one short of the sixty; the single frame after the
    // checks starts the closing.
    frame(58);  // the frame it opened counts as the first
    EXPECT_FALSE(d->isClosed());
    EXPECT_NE(uExtGUIInstantDisp::PHASE_CLOSING, d->getPhase());
    frame();
    EXPECT_EQ(uExtGUIInstantDisp::PHASE_CLOSING, d->getPhase());
    k = 0;
    while (link.get() && link.get()->isActive() && k++ < 100) frame();
    EXPECT_TRUE(!link.get() || !link.get()->isActive());
}
