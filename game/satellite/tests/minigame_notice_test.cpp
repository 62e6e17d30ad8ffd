// The minigames' notice unit and small widgets: the message looks by
// kind, the number display, the timed notices and the button that can be
// disabled before it is shown.

#include <gtest/gtest.h>

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/scene/sUnit.h"
#include "game/common/cExtGUIVariable.h"
#include "game/common/uExtGUICounter.h"
#include "game/satellite/minigames/uQelMinigameButton.h"
#include "game/satellite/minigames/uQelMinigameGUINotice.h"
#include "game/satellite/minigames/uQelMinigameNotice2.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

namespace {

// Widgets are built on layouts described in code and stepped frame by frame, with their state read
// back between steps. The notice tests go through notice(), which sets the layout paths, hands the
// unit to mUnits and runs one frame, so the layouts are loaded before a test opens anything. The
// timed notice and the button are bound straight to a layout and stepped on their own, outside
// mUnits. The gui and the resources are made once for the suite and deleted in reverse order.
constexpr const char* kMain = "st\\mini\\test\\gui\\notice_main";
constexpr const char* kNumber = "st\\mini\\test\\gui\\notice_num";

class MinigameNotice : public WidgetTest {
protected:
    static void SetUpTestSuite() {
        sGui = new sGUI(sGUI::Values{64, 4096, 4096, 1});
        sResources = new Resources();
        sResources->put(kMain, desc());
        sResources->put(kNumber, desc());
    }
    static void TearDownTestSuite() {
        delete sResources;
        delete sGui;
    }
    static LayoutDesc desc() {
        LayoutDesc d;
        d.mParts = {"insmlt", "insanm", "a", "b", "insnum_1", "insnum_2"};
        d.mVars = {{"figure", &cExtGUIVarFigure::DTI}};
        return d;
    }
    uQelMinigameNotice2* notice() {
        // Both paths are set before the unit exists and anew for each call: a notice made without
        // setting them gets no layouts, even after an earlier one had them.
        uQelMinigameNotice2::setLayoutPath(0, kMain);
        uQelMinigameNotice2::setLayoutPath(1, kNumber);
        auto* n = new uQelMinigameNotice2();
        n->setDrawView(0x10);
        mUnits.addUnit(8, n, 1ull << 22);
        // The layouts are present only after a frame, so callers get a notice that is ready to
        // open.
        run();
        return n;
    }
    void run(u32 n = 1) {
        for (u32 i = 0; i < n; ++i) {
            mUnits.update();
            mUnits.updatePassB();
        }
    }

    static inline sGUI* sGui = nullptr;
    static inline Resources* sResources = nullptr;
    sUnit mUnits{16, 64};
};

}  // namespace

TEST_F(MinigameNotice, MainMessageLookAndPriorityByKind) {
    uQelMinigameNotice2* n = notice();
    // Pairs of kind and expected look. Kind 4 keeps its own look, giving item value 10024 and
    // priority 2004; 9, 0 and -1 lie outside the looks and fall back to 0, giving 10020 and 2000.
    const std::pair<s32, s32> kinds[] = {{1, 1}, {4, 4}, {8, 8}, {9, 0}, {0, 0}, {-1, 0}};
    for (auto [kind, look] : kinds) {
        n->openMain(kind);
        uExtGUIInstantDisp* d = n->getMain();
        ASSERT_NE(d, nullptr) << kind;
        EXPECT_EQ(d->getItemValueA(), 10020 + look) << kind;
        EXPECT_EQ(d->getPriority(), 2000u + static_cast<u32>(look)) << kind;
        EXPECT_EQ(d->getDrawView(), 0x10u);
    }
    EXPECT_FALSE(n->isMainClosed());
    // The opening gets ten frames to play out before the close, and the close ten more before it
    // is read as finished.
    run(10);
    n->closeMain();
    run(10);
    EXPECT_TRUE(n->isMainClosed());
    n->killMain();
    EXPECT_TRUE(n->isMainClosed());  // none at all
}

TEST_F(MinigameNotice, ANoticeTakesOnlyThePathsSetForIt) {
    uQelMinigameNotice2* first = notice();
    // The first notice must have both layouts, otherwise the nulls of the second would prove
    // nothing.
    ASSERT_NE(first->getLayout(0), nullptr);
    ASSERT_NE(first->getLayout(1), nullptr);
    // Another game's notice that sets no paths loads none of the first's.
    auto* second = new uQelMinigameNotice2();
    mUnits.addUnit(8, second, 1ull << 22);
    run();
    for (u32 i = 0; i < uQelMinigameNotice2::kLayouts; ++i) EXPECT_EQ(second->getLayout(i), nullptr) << i;
}

TEST_F(MinigameNotice, NumberHiddenForOneWhenAsked) {
    uQelMinigameNotice2* n = notice();
    n->showNumber(1, "a", "b", true);
    // The hidden number still exists as a unit; just its display flag is off, so the pointer is
    // checked before the flags.
    ASSERT_NE(n->getNumber(), nullptr);
    EXPECT_EQ(n->getNumber()->getFlags() & cUnit::FLAG_DISPLAY, 0u);
    n->showNumber(2, "a", "b", true);
    EXPECT_NE(n->getNumber()->getFlags() & cUnit::FLAG_DISPLAY, 0u);
    EXPECT_EQ(n->getNumber()->getValue(), 2u);
    // The same value 1 is shown when the last argument is false, so hiding needs both the value
    // and the request.
    n->showNumber(1, "a", "b", false);
    EXPECT_NE(n->getNumber()->getFlags() & cUnit::FLAG_DISPLAY, 0u);
}

TEST_F(MinigameNotice, TimedNoticeOpensAfterItsDelayAndClosesAfterItsDuration) {
    uQelMinigameGUINotice d;
    bind(d, desc());
    d.setParts("insanm");
    d.setOpenDelay(3);
    d.setDuration(2);
    // With a delay of 3, two frames leave the notice hidden and the third starts the opening.
    frame(d, 2);
    EXPECT_EQ(d.getPhase(), uExtGUIInstantDisp::PHASE_HIDDEN);
    frame(d);
    EXPECT_EQ(d.getPhase(), uExtGUIInstantDisp::PHASE_OPENING);
    // The length of the opening is not fixed here; the duration of 2 counts from the open state,
    // so one more frame is still open and the second starts the close.
    until(d, [&] { return d.isOpen(); });
    frame(d);
    EXPECT_TRUE(d.isOpen());
    frame(d);
    EXPECT_EQ(d.getPhase(), uExtGUIInstantDisp::PHASE_CLOSING);
    // The duration is used up by the close and returns to -1, so it has to be set again for
    // another timed showing.
    EXPECT_EQ(d.getDuration(), -1);

    uQelMinigameGUINotice forever;
    bind(forever, desc());
    forever.setParts("insanm");
    // Without a duration the notice has no end of its own and stays open through all 40 frames.
    forever.open();
    frame(forever, 40);
    EXPECT_TRUE(forever.isOpen());
}

TEST_F(MinigameNotice, ADisableBeforeTheButtonIsShownWaitsUntilItIsEnabled) {
    uQelMinigameButton b;
    bind(b, desc());
    b.setParts("insanm");
    b.setEnable(false);
    EXPECT_TRUE(b.hasPendingEnable());
    b.open();
    // open() leaves the request waiting: the button still reads as enabled here, and the next
    // frame applies the disable.
    EXPECT_TRUE(b.isEnabled());
    frame(b);
    EXPECT_EQ(b.getPhase(), uExtGUIButton::PHASE_DISABLED);
    // A later enable replaces a request still waiting.
    uQelMinigameButton c;
    bind(c, desc());
    c.setParts("insanm");
    c.setEnable(false);
    c.setEnable(true);
    c.open();
    frame(c);
    EXPECT_TRUE(c.isEnabled());
}
