// The premium game's units: a throw's hit frame, a coin's flight and win
// counter, and the premium game played on its units without content.

#include <gtest/gtest.h>

#include <deque>

#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "game/center/modes/cQelPremiumCenter.h"
#include "game/center/modes/cQelPremiumCenterScene.h"
#include "game/center/modes/uQelCenterPocketChest.h"
#include "game/center/modes/uQelPremiumCenterButton.h"
#include "game/center/modes/uQelPremiumCenterChara.h"
#include "game/center/modes/uQelPremiumCenterPocket.h"
#include "game/center/tests/CenterGameHarness.h"
#include "game/center/tests/CenterUnitFrames.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

namespace {

struct PremiumUnits : center_units_test::UnitFrames {
    sGUI gui{sGUI::Values{64, 4096, 4096, 1}};
    Resources resources;
};

TEST_F(PremiumUnits, AThrowHitsAtItsTwentySecondFrameAndStaysDoneUntilReset) {
    auto* c = new uQelPremiumCenterRumbo();
    ASSERT_TRUE(units.addUnit(12, c, 0));
    frame();
    EXPECT_EQ(c->getIdleMotion(), 31);
    c->startAction();
    int hitAt = -1;
    // Frames are counted from 1 after startAction(). hitAt keeps the last frame that reports a
    // hit, so a hit flag held for a second frame would give 23 and fail.
    for (int f = 1; f <= 40; ++f) {
        frame();
        if (c->isHitFrame()) hitAt = f;
    }
    EXPECT_EQ(hitAt, 22);
    EXPECT_TRUE(c->isActionDone());
    EXPECT_TRUE(c->isActive());
    // Done is a held state: it outlasts any number of idle frames, and the unit stays active until
    // resetAction().
    frame(100);
    EXPECT_TRUE(c->isActionDone());
    c->resetAction();
    EXPECT_FALSE(c->isActive());
}

TEST_F(PremiumUnits, ACoinShowsItsTierOnOneDigitAndGoesOnceItsCounterIsGone) {
    LayoutDesc cnt;
    cnt.mParts = {"insanm", "insnum_1", "insnum_2"};
    cnt.mItems = {"setnum", "Null_rot"};
    resources.put("ct\\jp\\pre\\ntc\\gui\\ntc_cnt", cnt);
    for (s32 tier : {1, 9}) {
        auto* coin = new uQelCenterPocketCoin();
        coin->setup(3, tier, 0);
        ASSERT_TRUE(units.addUnit(12, coin, 0));
        // The link is what the test checks at the end, because the coin itself is gone by then and
        // its raw pointer must not be used.
        UnitLink link(coin);
        frame(36);
        ASSERT_EQ(coin->mStep, uQelCenterPocketCoin::Step::ShowWin) << tier;
        auto* win = coin->mWin.get()->as<uQelPremiumCenterWin>();
        ASSERT_NE(win, nullptr);
        frame();
        EXPECT_EQ(win->getValue(), static_cast<u32>(tier));
        EXPECT_EQ(win->getDigitStyle(), 1) << tier;
        win->kill();  // killed from outside: its link drops as the frame ends
        frame();
        // The coin still found its counter during the frame of the kill, so it leaves ShowWin one
        // frame later, and is removed in the frame after Done.
        EXPECT_EQ(coin->mStep, uQelCenterPocketCoin::Step::ShowWin);
        frame();
        EXPECT_EQ(coin->mStep, uQelCenterPocketCoin::Step::Done);
        frame();
        EXPECT_EQ(link.get(), nullptr);
    }
}

class PremiumUnitsPrizes : public cQelPremiumCenter::Devices {
public:
    // At 216 degrees pocket 0 faces station 0, so the throw hits its lower neighbour, pocket 17.
    f32 getWheelAngle() const override { return 216.0f * kVxDegToRad; }
    // Prizes count from 0 and coin tiers from 1, so prize 4 pays tier 5.
    s32 drawPrize(u32) override { return 4; }
};

TEST_F(PremiumUnits, AShotOnTheUnitsSceneThrowsHitsThePocketAndPaysAtTheHitFrame) {
    center_game_test::Blocks b;
    PremiumUnitsPrizes prizes;
    cQelPremiumCenter mode(nullptr, &b.data);
    mode.setDevices(&prizes);
    ASSERT_TRUE(mode.init());
    frame();
    ASSERT_TRUE(mode.requestStep(111));
    // Bit 0 of byte 1 in a station's 152-byte block is its shot request; here the station is 0.
    b.blocks[152 * 0 + 1] |= 1;
    int paidAt = -1;
    for (int f = 0; f < 60 && paidAt < 0; ++f) {
        mode.update();
        frame();
        // Byte 2 of a station's 8-byte word holds the coin tier, so index 2 belongs to station 0.
        if (b.words[2] != 0) paidAt = f;
    }
    EXPECT_EQ(b.words[2], 5);  // a coin of tier 5
    // Paying at the request would give a value near 0. A prize that is never paid leaves -1, which
    // fails here too.
    EXPECT_GE(paidAt, 20);
    cUnit* pocket = nullptr;
    for (cUnit* u = units.getLine(12)->getTop(); u; u = u->getNext())
        if (auto* p = u->as<uQelPremiumCenterPocket>(); p && p->getHits() > 0) pocket = p;
    EXPECT_NE(pocket, nullptr);
    mode.end();
    frame(2);
    // Units may still be linked in the line after end(), but none of them may be active.
    for (cUnit* u = units.getLine(12)->getTop(); u; u = u->getNext())
        EXPECT_NE(u->getState(), cUnit::STATE_ACTIVE) << u->getName();
}

}  // namespace
