// Minigame 2's notice unit and its lines navigation: the announcements'
// looks, the chance display's timing, line effects replacing each other,
// and the navigation replaying its look when its value changes.

#include <gtest/gtest.h>

#include <vector>

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/scene/sUnit.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/satellite/minigames/uExtGUIMG2ForAllBingoNavi.h"
#include "game/satellite/minigames/uQelMinigame2Notice.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

namespace {

// Steps the notice unit frame by frame and checks which display units it holds, the look each was
// given and the cues it played, then checks its line placements and the lines navigation. The
// fixture puts a recording notice into a unit scheduler; a test calls a show method, steps frames
// with run and reads the outcome through the getters. GUI and layouts are created once for the
// suite, while scheduler, notice and cue list are new for each test. The layouts all share the
// parts listed here.
LayoutDesc partsDesc() {
    LayoutDesc d;
    d.mParts = {"insanm", "insmlt", "inseff", "insnum_1", "insnum_2"};
    return d;
}

// Appends each cue number to a list of the test in place of playing it, so a test can check both
// the number and the order. The list belongs to the fixture; the notice keeps only a pointer.
class CueNotice : public uQelMinigame2Notice {
public:
    explicit CueNotice(std::vector<s32>* cues) : mpCues(cues) {}
    void playCue(s32 cue) override { mpCues->push_back(cue); }
    std::vector<s32>* mpCues;
};

class Minigame2Notice : public WidgetTest {
protected:
    static void SetUpTestSuite() {
        sGui = new sGUI(sGUI::Values{64, 4096, 4096, 1});
        sResources = new Resources();
        for (const char* p :
             {"st\\mini\\mini2\\gui\\chance_start", "st\\mini\\mini2\\gui\\chance_end",
              "st\\mini\\mini2\\gui\\chance_cnt", "eff\\mini2\\gui\\eff_line", "eff\\mini2\\gui\\eff_line01",
              "eff\\mini2\\gui\\eff_line01_a", "eff\\mini2\\gui\\eff_bingo", "eff\\mini2\\gui\\eff_line00",
              "eff\\mini2\\gui\\eff_line00_a", "eff\\mini2\\gui\\eff_8line_begin", "st\\mini\\mini2\\gui\\call_bingo",
              "st\\mini\\mini2\\gui\\cnt_nm_kira", "st\\mini\\mini2\\gui\\cnt_nm_kira_2",
              "st\\mini\\mini2\\gui\\call_round", "st\\mini\\mini2\\gui\\navi_allbingo",
              "st\\mini\\mini2\\gui\\cnt_nm"})
            sResources->put(p, partsDesc());
    }
    // The layouts go before the GUI, the reverse of the order they were created in.
    static void TearDownTestSuite() {
        delete sResources;
        delete sGui;
    }
    void SetUp() override {
        mNotice = new CueNotice(&mCues);
        mNotice->setDrawView(0x8);
        mUnits.addUnit(8, mNotice, 1ull << 21);
        run();
    }
    // One frame is both passes in this order. SetUp runs one such frame, so each test starts with
    // a notice that has already been stepped.
    void run(u32 n = 1) {
        for (u32 i = 0; i < n; ++i) {
            mUnits.update();
            mUnits.updatePassB();
        }
    }
    // A missing unit gives -1, which matches no expected look, so the check fails without reading
    // through null. The cast is unchecked: pass only units that are uExtGUIInstantDisp.
    static s32 itemOf(uExtGUI* u) { return u ? static_cast<uExtGUIInstantDisp*>(u)->getItemValueA() : -1; }

    static inline sGUI* sGui = nullptr;
    static inline Resources* sResources = nullptr;
    sUnit mUnits{16, 64};
    std::vector<s32> mCues;
    CueNotice* mNotice = nullptr;
};

}  // namespace

TEST_F(Minigame2Notice, RoundAndChanceKindLooksAndTheirLimits) {
    mNotice->showRound(3);
    ASSERT_NE(mNotice->getRound(), nullptr);
    EXPECT_EQ(itemOf(mNotice->getRound()), 10023);
    EXPECT_EQ(mNotice->getRound()->getPriority(), 2400u);
    EXPECT_EQ(mNotice->getRound()->getDrawView(), 0x8u);
    // A round out of range does not leave the old one standing: the unit shown for round 3 must be
    // gone. In range the look is 10020 plus the number, as 3 gives 10023.
    mNotice->showRound(10);
    EXPECT_EQ(mNotice->getRound(), nullptr);

    mNotice->showChanceKind(2);
    EXPECT_EQ(itemOf(mNotice->getChanceKind()), 10022);
    mNotice->showChanceKind(5);
    EXPECT_EQ(mNotice->getChanceKind(), nullptr);
}

TEST_F(Minigame2Notice, ChanceStartClosesOneFrameAfterItOpensAndCountStaysFifteenFrames) {
    mNotice->showChance(3);
    EXPECT_EQ(mCues, std::vector<s32>{220});
    auto* start = static_cast<uExtGUIInstantDisp*>(mNotice->getChance());
    ASSERT_NE(start, nullptr);
    // The limit of 50 frames turns a display that never opens into a failed assertion instead of
    // an endless loop.
    u32 frames = 0;
    while (!start->isOpen() && frames < 50) run(), ++frames;
    ASSERT_TRUE(start->isOpen());
    run();
    EXPECT_EQ(start->getPhase(), uExtGUIInstantDisp::PHASE_CLOSING);
    EXPECT_EQ(mNotice->getChanceFrames(), 16);

    mNotice->showChance(2);
    EXPECT_EQ(mCues.back(), 221);
    auto* count = static_cast<uExtGUIInstantDisp*>(mNotice->getChance());
    EXPECT_EQ(count->getItemValueA(), 10021);
    while (!count->isOpen()) run();
    // Counts the frames stepped while the display is open, including the one that ends it, so the
    // fifteenth step must be the one that leaves the open state.
    u32 shown = 0;
    while (count->isOpen()) run(), ++shown;
    EXPECT_EQ(shown, 15u);
    run(20);
    EXPECT_EQ(mNotice->getChance(), nullptr);  // killed once closed

    mNotice->showChance(0);
    EXPECT_EQ(mCues.back(), 222);
    mNotice->showChance(7);
    EXPECT_EQ(mNotice->getChance(), nullptr);
}

TEST_F(Minigame2Notice, LineEffectsReplaceEachOtherAndClearAsTold) {
    mNotice->showLineReach(6);
    // Kept only to compare addresses; it is not read through after the second call, which replaces
    // the unit.
    cUnit* first = mNotice->getLineReach(6);
    mNotice->showLineReach(6);
    ASSERT_NE(mNotice->getLineReach(6), nullptr);
    EXPECT_NE(mNotice->getLineReach(6), first);
    EXPECT_EQ(mNotice->getLineReach(6)->getPriority(), 11u);

    mNotice->showLineComplete(1, true);
    mNotice->showLineComplete(7, false);
    EXPECT_NE(mNotice->getLineComplete(1), nullptr);
    EXPECT_NE(mNotice->getBingoLayer(1), nullptr);
    EXPECT_EQ(mNotice->getBingoLayer(7), nullptr);
    EXPECT_EQ(mNotice->getBingoLayer(1)->getPriority(), 13u);

    // The reach has to be fully open before the clear, because that is the case under test: it
    // passes through closing and needs more frames to vanish, while the completed line and its
    // bingo layer are gone at once.
    auto* reach = static_cast<uExtGUIInstantDisp*>(mNotice->getLineReach(6));
    while (!reach->isOpen()) run();
    mNotice->clearLineEffects();
    EXPECT_EQ(reach->getPhase(), uExtGUIInstantDisp::PHASE_CLOSING);  // an open reach closes first
    EXPECT_EQ(mNotice->getLineComplete(1), nullptr);
    EXPECT_EQ(mNotice->getBingoLayer(1), nullptr);
    run(20);
    EXPECT_EQ(mNotice->getLineReach(6), nullptr);

    // No clear is called here; the effect has to end by itself within the 20 frames.
    mNotice->showLineCounted(2);
    ASSERT_NE(mNotice->getLineCounted(2), nullptr);
    run(20);
    EXPECT_EQ(mNotice->getLineCounted(2), nullptr);  // gone once played
}

TEST(Minigame2LineGeometry, RowsTurnColumnsMoveDiagonalsTilt) {
    struct Case {
        s32 line;
        f32 deg, x, y;
        f32 bdeg, bx, by;
    };
    const Case cases[] = {
        {0, 90, 0, -105, 0, 0, -105},  {1, 90, 0, 0, 0, 0, 0}, {2, 90, 0, 105, 0, 0, 105},
        {3, 0, -107, 0, -90, -107, 0}, {4, 0, 0, 0, 0, 0, 0},  {5, 0, 107, 0, -90, 107, 0},
        {6, -45, 0, 0, 0, 0, 0},       {7, 45, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto g = uQelMinigame2Notice::lineGeometry(c.line);
        const auto b = uQelMinigame2Notice::bingoGeometry(c.line);
        EXPECT_EQ(g.mDegrees, c.deg) << c.line;
        EXPECT_EQ(g.mX, c.x) << c.line;
        EXPECT_EQ(g.mY, c.y) << c.line;
        EXPECT_EQ(b.mDegrees, c.bdeg) << c.line;
        EXPECT_EQ(b.mX, c.bx) << c.line;
        EXPECT_EQ(b.mY, c.by) << c.line;
    }
}

class BingoNavi : public WidgetTest {};

TEST_F(BingoNavi, ShownLookFollowsTheValue) {
    uExtGUIMG2ForAllBingoNavi n;
    bind(n, partsDesc());
    n.setParts("insanm");
    n.open();
    n.mValue = 1;  // changed while opening
    until(n, [&] { return n.isOpen(); });
    EXPECT_EQ(seq(n.getPart()), 10021);
    // The look already shows value 1, yet the last value is still 0, so the next frame sees a
    // difference and plays the same look again.
    EXPECT_EQ(n.mLastValue, 0);
    frame(n);
    EXPECT_EQ(n.mLastValue, 1);  // played once more

    n.mValue = 2;
    frame(n);
    EXPECT_EQ(seq(n.getPart()), 10022);
    // Sequence 1 serves as a marker: had the unchanged value 2 been replayed, the part would be
    // back at 10022.
    n.getPart()->setSequence(1);
    n.mValue = 2;
    frame(n);
    EXPECT_EQ(seq(n.getPart()), 1);  // the same value plays nothing

    n.close();
    until(n, [&] { return n.isClosed(); });
    frame(n, 3);
    EXPECT_TRUE(n.isClosed());  // without auto-kill it stays closed
    EXPECT_TRUE(n.isAlive());
}

TEST(BingoNaviRecords, BothListTheLayoutUnitAsParentAndTheOtherIsMadeByName) {
    EXPECT_EQ(uExtGUIMG2ForAllBingoNavi::DTI.getParent(), &uExtGUI::DTI);
    VxDTI* now = VxDTI::findByName("uExtGUIMG2NowAllBingoNavi");
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->getParent(), &uExtGUI::DTI);
    // This test has no fixture to provide a GUI, so it makes its own before creating the unit, and
    // the unit is deleted while that GUI still exists.
    sGUI gui{sGUI::Values{16, 1024, 1024, 1}};
    VxObject* made = now->newInstance();
    ASSERT_NE(made, nullptr);
    delete made;
}
