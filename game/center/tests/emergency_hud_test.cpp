// The sea battle's screen units: the life gauge's numbers, bar and colours
// on hits, its end after hiding, with and without its layouts; the lucky
// title's settling; notices without their animation; and the units scene
// carrying a sea battle's ball onto the gauge.

#include <gtest/gtest.h>

#include "engine/gui/cGUIVariable.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "game/center/modes/cQelEmergencyCenter.h"
#include "game/center/modes/cQelEmergencyCenterScene.h"
#include "game/center/modes/uQelEmergencyCenterEntry.h"
#include "game/center/modes/uQelEmergencyCenterHpGauge.h"
#include "game/center/modes/uQelLuckyChallengeCenterTitle.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/tests/CenterGameHarness.h"
#include "game/center/tests/CenterUnitFrames.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uQelGUIMultiDisp.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

namespace {

// Runs the sea battle's screen units frame by frame and reads their fields back to check numbers,
// looks and lifetimes. A test first decides which layouts exist in resources, then adds a unit to
// the inherited unit system and advances it with frame(). Units can delete themselves, so a test
// that expects an end holds a UnitLink and waits for it to read null instead of touching the raw
// pointer. The last test puts the mode itself in charge, so that a ball's damage reaches the gauge
// through the mode and its scene.
struct HudFixture : center_units_test::UnitFrames {
    sGUI gui{sGUI::Values{64, 4096, 4096, 1}};
    Resources resources;

    // Must run before a gauge is added, so that its layouts are there when it looks for them. The
    // variables "gauge" and "flow" have to stay in the bar's list, because gaugeVar and flowVar
    // use the lookup's result without a null check.
    void putGauge() {
        LayoutDesc bar;
        bar.mParts = {"base", "bar", "plus"};
        bar.mItems = {"setbar", "Null_rot"};
        bar.mVars = {{"gauge", &cGUIVarFloat::DTI}, {"flow", &cGUIVarInt::DTI}};
        LayoutDesc num;
        num.mParts = {"insnum_WHT_1", "insnum_WHT_2", "insnum_RED_1", "insnum_RED_2"};
        num.mItems = {"setnum_WHT", "setnum_RED", "Null_rot"};
        LayoutDesc sub;
        sub.mParts = {"insmlt"};
        sub.mItems = {"Null_rot"};
        resources.put("ct\\rlt\\kinkyu\\cpt\\gui\\gauge", bar);
        resources.put("ct\\rlt\\kinkyu\\cpt\\gui\\gauge_num", num);
        resources.put("ct\\rlt\\kinkyu\\cpt\\gui\\gauge_sub", sub);
    }
    // Life is set before the unit is added, so the first frame already builds the gauge with its
    // numbers. That frame is run here because the halves' displays are filled only once the unit
    // has moved.
    uQelEmergencyCenterHpGauge* newGauge(s32 life, s32 full) {
        auto* g = new uQelEmergencyCenterHpGauge();
        g->setLife(life, full);
        EXPECT_TRUE(units.addUnit(12, g, 0x400000));
        frame();
        return g;
    }
    static f32 gaugeVar(uQelEmergencyCenterHpGauge* g, u32 h) {
        auto* b = g->mHalf[h].mBar.get()->as<uExtGUIInstantDisp>();
        return b->findVariableByName("gauge")->as<cGUIVarFloat>()->mValue;
    }
    static s32 flowVar(uQelEmergencyCenterHpGauge* g, u32 h) {
        auto* b = g->mHalf[h].mBar.get()->as<uExtGUIInstantDisp>();
        return b->findVariableByName("flow")->getIntValue();
    }
    // The looks seen in these tests are 10020 for the plain bar, 10022 just after a hit and 10021
    // for the red bar, reached at 12 of 24.
    static s32 barLook(uQelEmergencyCenterHpGauge* g, u32 h) {
        auto* b = g->mHalf[h].mBar.get()->as<uExtGUIInstantDisp>();
        return b->getItemValueA();
    }
    // Gives null when the half has no such number, so a caller can assert on it before reading a
    // value.
    static uExtGUICounterPlus* num(uQelEmergencyCenterHpGauge* g, u32 h, bool full) {
        cUnit* u = (full ? g->mHalf[h].mFull : g->mHalf[h].mLife).get();
        return u ? u->as<uExtGUICounterPlus>() : nullptr;
    }
};

TEST_F(HudFixture, TheGaugeShowsHitsNumbersAtOnceAndTheRedBarAfterItsDelay) {
    putGauge();
    auto* g = newGauge(24, 24);
    for (u32 h = 0; h < 2; ++h) {
        ASSERT_NE(g->mHalf[h].mBar.get(), nullptr);
        ASSERT_NE(num(g, h, true), nullptr);
        ASSERT_NE(g->mHalf[h].mFrame.get(), nullptr);
        EXPECT_EQ(barLook(g, h), 10020);
        // The test layouts write the float range as integer bits.
        auto* var = g->mHalf[h].mBar.get()->as<uExtGUIInstantDisp>()->findVariableByName("gauge")->as<cGUIVarFloat>();
        // The gauge is written as a percentage, so 0 to 1000 leaves room for values such as 22 /
        // 24 * 100 = 91.67.
        var->mMinValue = 0.0f;
        var->mMaxValue = 1000.0f;
    }
    EXPECT_EQ(num(g, 0, false)->getValue(), 24u);
    g->damage(2);
    EXPECT_EQ(g->getLife(), 22);
    EXPECT_EQ(num(g, 1, false)->getValue(), 22u);
    EXPECT_EQ(num(g, 1, true)->getValue(), 124u);  // last two digits stay 24
    EXPECT_EQ(flowVar(g, 0), 2);
    EXPECT_EQ(barLook(g, 0), 10022);
    EXPECT_NEAR(gaugeVar(g, 1), 22.0f / 24.0f * 100.0f, 1e-3f);
    // Sixty frames outlast the hit look, so the next hit starts from the plain bar again.
    frame(60);
    EXPECT_EQ(barLook(g, 0), 10020);
    g->damage(10);  // 12: half of 24
    frame(30);
    EXPECT_EQ(barLook(g, 1), 10022);  // still the hit look
    frame(30);
    EXPECT_EQ(barLook(g, 1), 10021);  // red once the delay has run out
    // A hit of 0 replays the bar but leaves the numbers.
    const u32 fullShown = num(g, 0, true)->getValue();
    g->damage(0);
    EXPECT_EQ(num(g, 0, true)->getValue(), fullShown);
    EXPECT_EQ(barLook(g, 0), 10022);
    // The hit is larger than the 12 left: life stops at 0 instead of going to -28, and a further
    // hit keeps it there.
    g->damage(40);
    EXPECT_EQ(g->getLife(), 0);
    g->damage(1);
    EXPECT_EQ(g->getLife(), 0);
    UnitLink link(g);
    g->hide();
    // The cap of 60 frames turns a gauge that never ends into a failed check instead of an endless
    // loop.
    for (int f = 0; f < 60 && link.get(); ++f) frame();
    EXPECT_EQ(link.get(), nullptr);
}

TEST_F(HudFixture, WithoutItsLayoutsTheGaugeKeepsItsLifeAndGoesWhenHidden) {
    auto* g = newGauge(24, 24);
    UnitLink link(g);
    // Life is counted apart from the displays: 24 - 5 = 19 even though there is no bar or number
    // to show it.
    g->damage(5);
    EXPECT_EQ(g->getLife(), 19);
    frame(5);
    EXPECT_NE(link.get(), nullptr);
    g->hide();
    frame(2);
    EXPECT_EQ(link.get(), nullptr);
    auto* empty = newGauge(0, 0);  // no full life: no division by it
    empty->damage(1);
    EXPECT_EQ(empty->getLife(), 0);
}

TEST_F(HudFixture, TheLuckyTitleSettlesOnItsHundredAndTwentiethShownFrameAndGoesWhenClosed) {
    LayoutDesc title;
    title.mParts = {"insanm"};
    title.mItems = {"Null_rot"};
    resources.put("ct\\rlt\\lucky\\ntc\\gui\\title", title);
    auto* t = new uQelLuckyChallengeCenterTitle();
    ASSERT_TRUE(units.addUnit(12, t, 0x800000));
    UnitLink link(t);
    frame();
    auto* first = t->mDisp[0].get()->as<uExtGUIInstantDisp>();
    while (!first->isOpen()) frame();
    const s32 before = t->mShownFrames;
    // Brings the count to exactly 119 whatever it was when the title opened: from 1, for example,
    // 118 more frames. The single frame after it is then the 120th, which settles the title.
    frame(119 - before);
    EXPECT_FALSE(t->isSettled());
    frame();
    EXPECT_TRUE(t->isSettled());
    EXPECT_NE(t->mpRot[1], nullptr);
    t->close();
    for (int f = 0; f < 30 && link.get(); ++f) frame();
    EXPECT_EQ(link.get(), nullptr);
}

TEST_F(HudFixture, NoticesWithoutTheirAnimationOrLayoutGo) {
    LayoutDesc plain;
    plain.mParts = {"other"};
    resources.put("ct\\rlt\\kinkyu\\ntc\\gui\\call_appear", plain);
    // The links are made straight from the new units because both notices are expected to delete
    // themselves within two frames.
    UnitLink entry(new uQelEmergencyCenterEntry());
    ASSERT_TRUE(units.addUnit(12, entry.get(), 0));
    UnitLink rule(new uQelEmergencyCenterRule());
    ASSERT_TRUE(units.addUnit(13, rule.get(), 0));
    frame(2);
    EXPECT_EQ(entry.get(), nullptr);
    EXPECT_EQ(rule.get(), nullptr);
}

TEST_F(HudFixture, TheUnitsSceneCarriesABallOntoTheGaugeUnit) {
    putGauge();
    center_game_test::Blocks b;
    // The setup byte carries the life into the battle: it starts at 24, and the ball below takes
    // it to 16.
    b.data.setSetupByte(24);
    cQelSoundCenter sound;
    cQelEmergencyCenter mode{nullptr, &b.data};
    mode.setSound(&sound);
    ASSERT_TRUE(mode.init());  // a unit system runs: the mode makes its scene
    auto* scene = dynamic_cast<cQelEmergencyCenterScene*>(mode.getScene());
    ASSERT_NE(scene, nullptr);
    // Runs one step of the mode until it is idle again; a kind of -1 means a step without a ball.
    // The ball's number is set before the step is requested, but its kind only on the eleventh
    // pass, while the step is already waiting. A failed assertion in here leaves only the lambda,
    // not the test.
    auto run = [&](s32 state, s32 kind) {
        if (kind >= 0) mode.setBallNumber(4);
        ASSERT_TRUE(mode.requestStep(state));
        for (int f = 0; f < 3000 && !mode.isIdle(); ++f) {
            if (kind >= 0 && f == 10) mode.setBallKind(kind);
            // The mode moves first, so the units see its changes in the same pass.
            mode.update();
            frame();
        }
        ASSERT_TRUE(mode.isIdle()) << state;
    };
    run(55, -1);
    run(58, 5);
    EXPECT_EQ(b.data.getSetupByte(), 16);
    uQelEmergencyCenterHpGauge* gauge = nullptr;
    for (cUnit* u = units.getLine(12)->getTop(); u; u = u->getNext())
        if (auto* g = u->as<uQelEmergencyCenterHpGauge>()) gauge = g;
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->getLife(), 16);
    mode.end();
    frame(3);
    for (cUnit* u = units.getLine(12)->getTop(); u; u = u->getNext())
        EXPECT_NE(u->getState(), cUnit::STATE_ACTIVE) << u->getName();
}

}  // namespace
