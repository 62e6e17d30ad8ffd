// The selection a slot shows while it has no game: its three displays on
// small layouts, their unit groups, and the unit control replacing it once
// the seat's kind for the slot names a game.

#include <gtest/gtest.h>

#include <memory>

#include "engine/gui/cGUIObject.h"
#include "engine/scene/sUnit.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/common/uQelGUIMultiDisp.h"
#include "game/satellite/minigames/cQelMinigameObject.h"
#include "game/satellite/minigames/cQelMinigameSelect.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/station/cQelMinigameUnitControl.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

namespace {

// The selection is created and initialised directly in the first tests, and through a unit control
// driven by the seat's kinds in the last. Creation needs the layouts registered beforehand, and
// init() then makes the three displays, which live in the unit system until release(). Neither the
// selection nor the control is a unit, so tests update them by hand next to frame().
class MinigameSelect : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sGui = new sGUI(sGUI::Values{64, 4096, 4096, 1}); }
    static void TearDownTestSuite() {
        delete sGui;
        sGui = nullptr;
    }
    void putLayouts(bool withEffect = true) {
        LayoutDesc d;
        d.mParts = {"insmlt"};
        d.mItems = {"setmlt"};
        mResources.put(cQelMinigameSelect::kWaitLayout, d);
        mResources.put(cQelMinigameSelect::kFlameLayout, d);
        // Leaving out this one layout is enough to make creation fail, which the test of the empty
        // slot relies on.
        if (withEffect) mResources.put(cQelMinigameSelect::kFlameEffectLayout, d);
    }
    void frame() {
        mUnits.update();
        mUnits.updatePassB();
    }

    static inline sGUI* sGui = nullptr;
    // Unlike the gui, the resources belong to each test, so layouts put by one cannot hide the
    // missing effect layout in another.
    Resources mResources;
    sUnit mUnits{24, 64};
};

TEST_F(MinigameSelect, ShowsTheWaitDisplayAndTheFlameFrameOfTheSlot) {
    putLayouts();
    struct Case {
        s32 station, unit;
    };
    // Even and odd stations are both covered, since the side bits depend on the parity, and slots
    // other than 0 as well.
    for (const Case c : {Case{0, 0}, Case{0, 2}, Case{3, 1}}) {
        SCOPED_TRACE(c.station * 10 + c.unit);
        // create() returns the general game type, which the test owns; the selection is reached by
        // a checked cast.
        std::unique_ptr<cQelGameBaseSatellite> mode(cQelMinigameSelect::create(c.station, c.unit));
        ASSERT_NE(mode, nullptr);
        auto* select = mode->as<cQelMinigameSelect>();
        ASSERT_NE(select, nullptr);
        EXPECT_FALSE(select->isBetShown());
        // The bet becomes shown through init(), not through creation.
        ASSERT_TRUE(select->init());
        EXPECT_TRUE(select->isBetShown());

        auto* wait = cQelMinigameObject::linked<uExtGUIInstantDisp>(UnitLink(select->getWait()));
        auto* flame = cQelMinigameObject::linked<uQelGUIMultiDisp>(UnitLink(select->getFlame()));
        ASSERT_NE(wait, nullptr);
        ASSERT_NE(flame, nullptr);
        ASSERT_NE(select->getFlameEffect(), nullptr);
        EXPECT_EQ(wait->getItemA(0)->getChildSequenceId(), 10021u);
        EXPECT_EQ(flame->getItemA(0)->getChildSequenceId(), 10027u);
        // No frame has run since init(), so the wait display may still be opening; either phase
        // will do.
        EXPECT_TRUE(wait->isOpening() || wait->isOpen());

        // The seat's side and the minigame screen bit, no slot bit.
        const u64 side = (c.station & 1) ? 0x280000ull : 0x140000ull;
        const u32 view = cQelMinigameObject::viewMaskOf(c.station, c.unit);
        for (cUnit* u : {select->getWait(), select->getFlame(), select->getFlameEffect()}) {
            // For station 3, which is odd, this is 0x280000 | 0x20000 = 0x2a0000; for station 0 it
            // is 0x160000.
            EXPECT_EQ(u->getUnitGroup(), side | 0x20000ull);
            EXPECT_EQ(u->getUnitGroup() & 0x3800000ull, 0u);
            // The view of the slot must be included in full, but further view bits are allowed.
            EXPECT_EQ(u->getDrawView() & view, view);
        }

        // It stays as it is: no requests answered, nothing ends by itself.
        for (int i = 0; i < 30; ++i) {
            select->update();
            frame();
        }
        EXPECT_NE(select->getWait(), nullptr);
        // With the two expected flags masked out, a bit left over would mean that the selection
        // had raised a request or an end during the 30 frames.
        EXPECT_EQ(select->getFlags() & ~(cQelMinigameBase::FLAG_INITIAL | cQelMinigameBase::FLAG_BET_SHOWN), 0u);

        select->release();
        // The pointers are null as soon as release() returns; the frame after these checks steps
        // the unit system before the next case makes its own displays.
        EXPECT_EQ(select->getWait(), nullptr);
        EXPECT_EQ(select->getFlame(), nullptr);
        EXPECT_EQ(select->getFlameEffect(), nullptr);
        frame();
    }
}

TEST_F(MinigameSelect, WithoutItsScreensTheSlotStaysEmpty) {
    putLayouts(false);
    EXPECT_EQ(cQelMinigameSelect::create(0, 0), nullptr);
    cQelGameBaseSatellite::cCreateArgs args;
    // The general factory gives null for the same reason, so a caller going by mode has to expect
    // an empty slot too.
    EXPECT_EQ(cQelGameBaseSatellite::create(cQelGameBaseSatellite::MODE_MINIGAME_SELECT, args), nullptr);
}

TEST_F(MinigameSelect, TheUnitControlReplacesItOnceTheSlotHasAKind) {
    putLayouts();
    cQelDataSatellite seat;
    seat.setUnitKind(0, 1);
    cQelMinigameUnitControl control(0, 0, &seat);
    // The control needs a few updates to get from its start to state 1, where it holds the
    // selection.
    for (int i = 0; i < 4; ++i) {
        control.update();
        frame();
    }
    ASSERT_EQ(control.getState(), 1);
    ASSERT_NE(control.getMinigame(), nullptr);
    EXPECT_TRUE(control.getMinigame()->isKindOf(&cQelMinigameSelect::DTI));
    EXPECT_TRUE(control.isBetShownByGame());
    // While the kind stays the same, further updates must neither leave state 1 nor drop the
    // selection.
    for (int i = 0; i < 10; ++i) control.update();
    EXPECT_EQ(control.getState(), 1);
    EXPECT_TRUE(control.isHolding());

    // A kind without a game of this set: the selection leaves all the same.
    seat.setUnitKind(0, 6);
    control.update();
    // One update is enough to notice the new kind: the state goes back to 0 and kind 6 is taken
    // over together.
    EXPECT_EQ(control.getState(), 0);
    EXPECT_EQ(control.getKind(), 6u);
    for (int i = 0; i < 10; ++i) {
        control.update();
        frame();
    }
    // Having no game at all is accepted as well, so null is tested first; what must not remain is
    // the selection, or state 1.
    EXPECT_TRUE(control.getMinigame() == nullptr || !control.getMinigame()->isKindOf(&cQelMinigameSelect::DTI));
    EXPECT_NE(control.getState(), 1);
}

}  // namespace
