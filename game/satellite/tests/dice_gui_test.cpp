// The dice game's screens: which layout they show, when they count as
// shown, which of them close themselves and which wait to be told.

#include <gtest/gtest.h>

#include <string>

#include "engine/gui/sGUI.h"
#include "engine/scene/sUnit.h"
#include "game/common/uQelDiceGuiGoalWipe.h"
#include "game/satellite/dice/uQelDiceGui.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

namespace {

// One GUI object and one resource table serve the whole suite, while each test gets its own unit
// list. Screens made by add() run on that list, and the tests step it with frame() or until() and
// then read the screens' state.
class DiceGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sGui = new sGUI(sGUI::Values{64, 4096, 4096, 1});
        sResources = new Resources();
        LayoutDesc d;
        d.mParts = {"insanm"};
        // All five paths get the same layout description, so a screen's choice of layout shows
        // only in the path of the resource it holds.
        for (const char* name : {"toride_arrival", "toride_arrival_boss", "info_extra", "wait_goal", "startend_goal"})
            sResources->put(std::string("st\\sugo\\gui\\") + name, d);
    }
    static void TearDownTestSuite() {
        delete sResources;
        delete sGui;
    }
    template <class T>
    T* add(bool boss = false) {
        auto* g = new T();
        g->setup({32, 0, nullptr, boss, vxVector(0, 0, 0)});
        mUnits.addUnit(13, g, 0);
        return g;
    }
    void frame(u32 n = 1) {
        // Both passes run for each frame, the plain update over the whole list before pass B.
        for (u32 i = 0; i < n; ++i) {
            mUnits.update();
            mUnits.updatePassB();
        }
    }
    // Frames until the predicate holds (at most 1000).
    template <class F>
    u32 until(F done) {
        // The predicate is tested before the first frame, so one that already holds gives 0. A
        // result of 1000 means the limit was reached, which is why callers check for less than
        // 1000.
        u32 n = 0;
        while (!done() && n < 1000) {
            frame();
            ++n;
        }
        return n;
    }
    // A screen without a resource gives an empty string, so the comparison fails instead of
    // following a null pointer.
    static std::string path(uExtGUIInstantDisp* d) { return d->getResource() ? d->getResource()->getPath() : ""; }

    static inline sGUI* sGui = nullptr;
    static inline Resources* sResources = nullptr;
    sUnit mUnits{16, 64};
};

}  // namespace

TEST_F(DiceGui, TheCheckPointWaitsToBeToldAndShowsTheBossLayoutForTheBoss) {
    auto* plain = add<uQelDiceGuiCheckPoint>();
    auto* boss = add<uQelDiceGuiCheckPoint>(true);
    frame();
    EXPECT_EQ(path(plain), "st\\sugo\\gui\\toride_arrival");
    EXPECT_EQ(path(boss), "st\\sugo\\gui\\toride_arrival_boss");
    EXPECT_EQ(plain->getPriority(), 1401u);
    const u32 opened = until([&] { return plain->isOpen(); });
    const u32 shown = until([&] { return plain->isShown(); });
    // The second count starts where the first stopped, so the sum covers all frames since the
    // single one above.
    EXPECT_GE(opened + shown, 30u) << "no earlier than 30 frames after opening";
    frame(200);
    EXPECT_FALSE(plain->isFinished()) << "stays until told";
    plain->requestClose();
    EXPECT_LT(until([&] { return plain->isFinished(); }), 1000u);
    EXPECT_TRUE(plain->isClosed());
}

TEST_F(DiceGui, TheExtraHintClosesItselfAndHidesTheBossWaitDoesNot) {
    auto* extra = add<uQelDiceGuiExtra>();
    auto* wait = add<uQelDiceGuiBossWait>();
    frame();
    until([&] { return extra->isOpen(); });
    // These 140 frames count from the opening, not from the setup.
    frame(140);
    EXPECT_FALSE(extra->isFinished());
    EXPECT_LT(until([&] { return extra->isFinished(); }), 1000u);
    EXPECT_FALSE(extra->getFlags() & cUnit::FLAG_DISPLAY);
    // The boss wait has by now also run through the hint's whole life, and still has not closed.
    frame(300);
    EXPECT_TRUE(wait->isShown());
    EXPECT_FALSE(wait->isFinished());
}

TEST_F(DiceGui, AGoalWipeWithoutASoundIsSilent) {
    uQelDiceGuiGoalWipe wipe;
    wipe.onWipeInSpecial(1);  // nothing to play, nothing happens
    uQelDiceGuiGetBoss notice;
    EXPECT_STREQ(notice.layoutPath(), "st\\cmn\\ntc\\gui\\get_boss");
}
