// The won-medals-and-dice notice: its displays, their looks and places,
// the order of its steps and sounds, its hold times and its end.

#include <gtest/gtest.h>

#include "engine/gui/cGUIVariable.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "game/common/cExtGUIVariable.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uQelNoticeGetMedalDice.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

namespace {

// Logs every overridden hook into one list in call order, so a single comparison checks sounds and
// hooks against each other. The overrides don't call the base versions.
class Notice : public uQelNoticeGetMedalDiceCommon {
public:
    void playSe(s32 se) override { mLog.push_back("se " + std::to_string(mSeat) + " " + std::to_string(se)); }
    // The step is read at the moment of the call, so the entry "medal shown 10" also pins the hook
    // to step 10, before the notice moves on to 11.
    void onMedalShown() override { mLog.push_back("medal shown " + std::to_string(getStep())); }
    void onMedalClose() override { mLog.push_back("medal close"); }
    void onDiceClose() override { mLog.push_back("dice close"); }
    void launchTarget(cUnit*) override { mLog.push_back("launch"); }
    std::vector<std::string> mLog;
};

// The GUI and the layouts are shared by the whole suite, while the unit list is new for each test,
// so no notice or display carries over.
class MedalDice : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sGui = new sGUI(sGUI::Values{64, 4096, 4096, 1});
        sResources = new Resources();
        LayoutDesc s;
        s.mParts = {"insanm",   "insmlt",   "fig_win",  "fig_num1", "fig_num2",
                    "fig_num3", "fig_num4", "fig_num5", "fig_num6"};
        s.mItems = {"num", "setmlt"};
        s.mVars = {{"size", &cExtGUIVarMultiple::DTI, 9}, {"figure", &cExtGUIVarFigure::DTI}};
        // One layout serves all eight paths: the tests tell the displays apart by resource path,
        // not by content.
        for (const char* name : {"get_mdl_nm", "get_mdl_sp", "get_mdl_base1", "get_mdl_base2", "get_mdl_base3",
                                 "get_dim", "get_dice", "get_dice_x"})
            sResources->put(std::string("st\\cmn\\gui\\") + name, s);
    }
    static void TearDownTestSuite() {
        delete sResources;
        delete sGui;
    }
    // No frame runs here, so a test can still set medals, dice and options before startup reads
    // them. The view 32 and the group 1 << 18 are what the counter must take over, and seat 1
    // shows up in the sound log.
    Notice* add() {
        auto* n = new Notice();
        n->setDrawView(32);
        n->setSeat(1);
        mUnits.addUnit(uQelNoticeGetMedalDice::kMoveLine, n, 1ull << 18);
        return n;
    }
    void frame(u32 n = 1) {
        for (u32 i = 0; i < n; ++i) {
            mUnits.update();
            mUnits.updatePassB();
        }
    }
    // Frames until the notice reaches the step (at most 1000); the frames taken.
    u32 until(Notice* n, s32 step) {
        // A step already reached gives 0. If it is never reached, 1000 frames run and the failing
        // check still counts, so the result is 1001; nothing fails here, and the caller's next
        // expectation has to notice.
        u32 k = 0;
        while (n->getStep() != step && k++ < 1000) frame();
        return k;
    }
    // A missing display or resource gives an empty string, so the comparison fails instead of the
    // test crashing.
    static std::string path(uExtGUIInstantDisp* d) { return d && d->getResource() ? d->getResource()->getPath() : ""; }

    static inline sGUI* sGui = nullptr;
    static inline Resources* sResources = nullptr;
    sUnit mUnits{16, 64};
};

}  // namespace

TEST_F(MedalDice, MedalsThenDiceWithTheirSoundsHoldsAndEnd) {
    Notice* n = add();
    n->setMedals(12345, 0);
    n->setKind(4);
    n->setValue(3);
    n->mSize = 2;
    frame();  // startup makes the displays
    auto* counter = static_cast<uExtGUICounter*>(n->getCounter());
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(path(counter), "st\\cmn\\gui\\get_mdl_nm");
    EXPECT_EQ(counter->getValue(), 12345u);
    EXPECT_EQ(counter->getPriority(), 1300u);
    EXPECT_EQ(counter->getMoveLine(), 13u);
    EXPECT_EQ(counter->getUnitGroup(), 1ull << 18);
    EXPECT_EQ(counter->getDrawView(), 32u);
    EXPECT_EQ(counter->mPos.y, 378.0f);  // size 2
    EXPECT_EQ(path(n->getBase()), "st\\cmn\\gui\\get_mdl_base3");  // look 4: by the count
    EXPECT_EQ(path(n->getDim()), "st\\cmn\\gui\\get_dim");
    EXPECT_EQ(n->getDim()->mPos.y, 378.0f);
    EXPECT_EQ(path(n->getDiceDisp()), "st\\cmn\\gui\\get_dice");
    uExtGUIInstantDisp* x = n->getMultiplier();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->getItemA(0)->getChildSequenceId(), 10022u);  // three dice
    EXPECT_EQ(x->getPriority(), 1400u);

    frame(5);
    EXPECT_EQ(n->getStep(), 0);  // idle until asked
    n->requestOpen();
    until(n, 11);
    // The counter takes five digits.
    frame();
    EXPECT_EQ(counter->findVariableByName("figure")->getIntValue(), 5);
    EXPECT_EQ(until(n, 12), 29u);  // with the frame above, 30 counted down from the step that saw it open
    until(n, 22);
    EXPECT_TRUE(n->isMedalsDone());
    // The medals are already reported done at step 22, 45 frames before step 23.
    EXPECT_EQ(until(n, 23), 45u);
    until(n, 99);
    EXPECT_TRUE(n->isFinished());
    // The whole list is compared, so an extra, repeated or misplaced sound fails too. No "launch"
    // may appear, as this notice was given no target.
    EXPECT_EQ(
        n->mLog,
        (std::vector<std::string>{"se 1 21", "medal shown 10", "medal close", "se 1 81", "se 1 73", "dice close"}));
    // Killing the notice kills its displays.
    UnitLink multiplier(n->getMultiplier());
    // The link is taken while the multiplier lives: it reads null once the unit is gone, where a
    // plain pointer would dangle.
    ASSERT_NE(multiplier.get(), nullptr);
    n->kill();
    frame(6);
    EXPECT_EQ(multiplier.get(), nullptr);
}

// With no medals and no dice set, step 3 has nowhere to go on to: after 30 frames the notice still
// rests there and is not finished.
TEST_F(MedalDice, NeitherMedalsNorDiceStaysAfterTheDimLayerOpened) {
    Notice* n = add();
    frame();
    n->requestOpen();
    frame(30);
    EXPECT_EQ(n->getStep(), 3);
    EXPECT_TRUE(n->getDim()->isOpen());
    EXPECT_FALSE(n->isFinished());
}

// Without medals the path is 1, 3, 20, 21, with the last three in one frame, and the medals count
// as done although none were shown.
TEST_F(MedalDice, DiceWithoutMedalsGoOnInTheSameStepAndTheCommonOneWaitsForItsTarget) {
    Notice* n = add();
    n->setValue(1);
    // Must precede the first frame, in which the displays are made; the dim layer is then never
    // created.
    n->setNoDim(true);
    // Moves the dice display to layer 50 and priority 1100.
    n->setOnTop(true);
    auto* target = new cUnit();
    // The target lives in the same unit list, so the frames below also carry out its kill.
    mUnits.addUnit(2, target, 0);
    n->setTargetUnit(target);
    frame();
    EXPECT_EQ(n->getDim(), nullptr);
    EXPECT_EQ(n->getMultiplier(), nullptr);  // one die: no multiplier
    EXPECT_EQ(n->getDiceDisp()->getScreenLayer(), 50u);
    EXPECT_EQ(n->getDiceDisp()->getPriority(), 1100u);
    n->requestOpen();
    frame();  // 1 -> 3
    frame();  // 3 -> 20 -> 21 in one step
    EXPECT_EQ(n->getStep(), 21);
    EXPECT_TRUE(n->isMedalsDone());
    until(n, 32);
    EXPECT_EQ(n->mLog.back(), "launch");
    // Ten idle frames show that step 32 ends on the target's death and not on a timer.
    frame(10);
    EXPECT_EQ(n->getStep(), 32);  // the target still lives
    target->kill();
    frame(3);
    EXPECT_TRUE(n->isFinished());
}
