// The game's own widgets on small layouts: sizes and places, the multi
// display, the odds scroll and its counter, the jackpot gauge and the
// effect.

#include <gtest/gtest.h>

#include "engine/gui/cGUIVariable.h"
#include "game/common/cExtGUIVariable.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/common/uQelGUIGauge.h"
#include "game/common/uQelGUIMultiDisp.h"
#include "game/common/uQelGUIOddsScroll.h"
#include "game/common/uQelGUISize.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

namespace {

class GameWidgets : public WidgetTest {};

// The variable starts at 9, a value none of the tested sizes writes, so a test can tell an
// untouched variable from a written one.
LayoutDesc sizedSpec(const VxDTI* sizeClass) {
    LayoutDesc s;
    s.mParts = {"insanm"};
    s.mVars = {{"size", sizeClass, 9}};
    return s;
}

// A missing variable reads as -1, which no test here expects, so it shows up as a failed
// comparison and not as a null access.
s32 varValue(uExtGUI& unit, const char* name) {
    auto* v = unit.findVariableByName(name);
    return v ? v->getIntValue() : -1;
}

}  // namespace

// Sizes 1 to 3 write their own number, the others write 0. The place does not follow from that
// value alone: size 4 writes 0 on both widgets but puts the display at y 464 and the counter at
// 360, which is also where 0 and 7 end up.
TEST_F(GameWidgets, SizesWriteTheirValueAndPlaceTheUnit) {
    struct Case {
        s32 size;
        bool display;
        s32 value;
        f32 x, y;
    };
    const Case cases[] = {{1, true, 1, 384, 256}, {2, true, 2, 640, 378},  {3, false, 3, 640, 256},
                          {4, true, 0, 640, 464}, {4, false, 0, 640, 360}, {0, true, 0, 640, 360},
                          {7, false, 0, 640, 360}};
    for (const Case& c : cases) {
        uQelGUIInstantDispSize d;
        uQelGUICounterSize n;
        uExtGUI& unit = c.display ? static_cast<uExtGUI&>(d) : static_cast<uExtGUI&>(n);
        bind(unit, sizedSpec(&cExtGUIVarMultiple::DTI));
        // Set away from 0 to show that setSize writes the depth too, not only x and y.
        unit.mPos.z = 5.0f;
        if (c.display)
            d.setSize(c.size);
        else
            n.setSize(c.size);
        EXPECT_EQ(varValue(unit, "size"), c.value) << c.size;
        EXPECT_EQ(unit.mPos.x, c.x) << c.size;
        EXPECT_EQ(unit.mPos.y, c.y) << c.size;
        EXPECT_EQ(unit.mPos.z, 0.0f);
    }
}

TEST_F(GameWidgets, ASizeWaitsForALayoutWithAMultipleSizeVariable) {
    uQelGUIInstantDispSize d;
    // Without a layout the size is only remembered, and the unit stays where it was.
    d.setSize(2);
    EXPECT_EQ(d.getSize(), 2);
    EXPECT_EQ(d.mPos.x, 0.0f);
    // A "size" of another class: stored, nothing else.
    bind(d, sizedSpec(&cGUIVarInt::DTI));
    EXPECT_EQ(varValue(d, "size"), 9);
    EXPECT_EQ(d.mPos.x, 0.0f);
    // Bound to a layout that has it: the stored size takes effect.
    bind(d, sizedSpec(&cExtGUIVarMultiple::DTI));
    EXPECT_EQ(varValue(d, "size"), 2);
    EXPECT_EQ(d.mPos.y, 378.0f);
}

// A game widget's play switch (the virtual setPlay, through which the
// "Play" property goes) does nothing: it neither stops nor starts it. Where its layout's flow ends, its playback stops all
// the same, as every layout's does (callers wait for that to take it away),
// and it draws no more.
TEST_F(GameWidgets, AWidgetsPlaybackStopsWhereItsLayoutsFlowEnds) {
    for (const bool ends : {false, true}) {
        SCOPED_TRACE(ends ? "a flow that ends" : "a flow that plays on");
        uExtGUIInstantDisp d;
        LayoutDesc s;
        s.mParts = {"insanm"};
        s.mFlowEnds = ends;
        bind(d, s);
        d.setParts("insanm");
        d.open();
        ASSERT_TRUE(d.isPlaying());
        // Through the base reference the call goes the way an engine caller's would, by the
        // virtual method.
        uGUI& layout = d;
        layout.setPlay(0);
        EXPECT_TRUE(d.isPlaying()) << "the play switch stopped a game widget";
        frame(d, 2 * kFrames + 2);
        EXPECT_EQ(d.isPlaying(), !ends);
        // The current step is null once the flow has ended, so code that reads it after playback
        // must check it first.
        EXPECT_EQ(d.getCurrentStep() != nullptr, !ends);
        layout.setPlay(1);
        EXPECT_EQ(d.isPlaying(), !ends) << "the play switch started a game widget";
    }
}

TEST_F(GameWidgets, MultiDisplayPlaysItsPartsInStep) {
    uQelGUIMultiDisp m;
    LayoutDesc s;
    s.mParts = {"a", "b"};
    bind(m, s);
    // A part the layout does not have still takes up its position: "b" stays at index 2 and is not
    // moved down to 1.
    m.setParts("a", "missing", "b");
    m.setItemSequenceInParts("setmlt", 10021);
    ASSERT_NE(m.getItemA(0), nullptr);
    EXPECT_EQ(m.getItemA(0)->getChildSequenceId(), 10021u);
    // Gives the items already found in the parts another sequence, without looking them up by name
    // again.
    m.setSubSequence(10023);
    EXPECT_EQ(m.getItemA(2)->getChildSequenceId(), 10023u);
    // Its play switch is the engine's.
    m.setPlay(1);
    EXPECT_TRUE(m.isPlaying());
    m.playSequence(2, true);
    EXPECT_EQ(seq(m.getPart(0)), 2);
    EXPECT_EQ(seq(m.getPart(2)), 2);
    EXPECT_FALSE(m.isAnimationEnd());  // not running yet
    // The count of frames shows that the end is not reported early: it takes at least kFrames, and
    // fewer than 50.
    u32 n = until(m, [&] { return m.isAnimationEnd(); });
    EXPECT_GE(n, kFrames);
    EXPECT_LT(n, 50u);
    // A rebind clears parts and items.
    bind(m, s);
    EXPECT_EQ(m.getPart(0), nullptr);
    // With no parts there is nothing to wait for, so the animation counts as ended and a caller
    // waiting for it is not held up.
    EXPECT_TRUE(m.isAnimationEnd());
}

// The scroll goes from hidden (phase 0) through entering (1) to shown, from there through
// scrolling (6) back to shown, and by leaving to closed. Each stage plays its own sequence on the
// part: 2 to enter, 1 while shown, 10021 to scroll, 10022 to leave and 10020 to come back. A call
// that does not fit the present stage is ignored.
TEST_F(GameWidgets, OddsScrollEntersScrollsByItsStepAndLeaves) {
    uQelGUIOddsScroll o;
    o.open();
    EXPECT_EQ(o.getPhase(), 0);  // no layout
    LayoutDesc s;
    s.mParts = {"insanm"};
    bind(o, s);
    o.setParts("insanm");
    o.setStep(40);
    o.mPos.y = 100.0f;
    o.open();
    EXPECT_EQ(o.getPhase(), 1);
    EXPECT_TRUE(o.isPlaying());
    EXPECT_EQ(seq(o.getPart(0)), 2);
    until(o, [&] { return o.isShown(); });
    ASSERT_TRUE(o.isShown());
    EXPECT_EQ(seq(o.getPart(0)), 1);
    o.scroll();
    o.scroll();  // the first step has not ended: ignored
    EXPECT_EQ(o.getPhase(), 6);
    EXPECT_EQ(seq(o.getPart(0)), 10021);
    until(o, [&] { return o.isShown(); });
    // Only one step of 40 was added to 100; had the second scroll counted, this would be 180.
    EXPECT_EQ(o.mPos.y, 140.0f);
    o.leave();
    EXPECT_EQ(seq(o.getPart(0)), 10022);
    until(o, [&] { return o.isClosed(); });
    EXPECT_TRUE(o.isClosed());
    EXPECT_FALSE(o.isPlaying());
    o.open();  // only from hidden
    EXPECT_TRUE(o.isClosed());
    o.reopen();  // from closed: the re-entry sequence
    EXPECT_EQ(o.getPhase(), 3);
    EXPECT_EQ(seq(o.getPart(0)), 10020);
    until(o, [&] { return o.isShown(); });
    EXPECT_TRUE(o.isShown());
}

TEST_F(GameWidgets, AHiddenStartRunsTheLayoutWhileTheUnitStandsStill) {
    uQelGUIOddsScroll o;
    LayoutDesc s;
    s.mParts = {"insanm"};
    bind(o, s);
    o.setParts("insanm");
    // The layout starts playing while the unit neither moves nor is drawn; open then only has to
    // switch the two flags on.
    o.startHidden();
    EXPECT_TRUE(o.isPrestarted());
    EXPECT_TRUE(o.isPlaying());
    EXPECT_FALSE(o.getFlags() & cUnit::FLAG_MOVE);
    EXPECT_FALSE(o.getFlags() & cUnit::FLAG_DISPLAY);
    o.open();
    EXPECT_TRUE(o.getFlags() & cUnit::FLAG_MOVE);
    EXPECT_TRUE(o.getFlags() & cUnit::FLAG_DISPLAY);
    until(o, [&] { return o.isShown(); });
    o.leave();
    until(o, [&] { return o.isClosed(); });
    // Leaving switches the unit off again; the layout keeps running.
    EXPECT_FALSE(o.getFlags() & cUnit::FLAG_MOVE);
    // Here a prestarted widget differs from an ordinary one, whose playback stops when it closes.
    EXPECT_TRUE(o.isPlaying());
}

TEST_F(GameWidgets, OddsScrollCounterShowsItsNumberAndWaitsForItsStyledDigits) {
    uQelGUIOddsScrollCounter o;
    LayoutDesc s;
    s.mParts = {"insanm", "insnum_1", "insnum_2"};
    s.mVars = {{"figure", &cExtGUIVarFigure::DTI, 2}};
    bind(o, s);
    o.setParts("insanm");
    o.setNumberParts("setnum", "insnum_1", "insnum_2");
    // Each digit selects sequence 10000 plus itself. The ones are in the first number part and the
    // tens in the second, so 73 gives 10003 and 10007.
    o.setValue(73);
    auto digit = [&](const char* part) {
        return uExtGUI::findItem(o.findAnimationPart(part), "setnum")->getChildSequenceId();
    };
    EXPECT_EQ(digit("insnum_1"), 10003u);
    EXPECT_EQ(digit("insnum_2"), 10007u);
    o.open();
    EXPECT_EQ(seq(o.findAnimationPart("insnum_2")), 2);
    frame(o);
    // Stops the tens part from running, so its entry animation can never end. With two figures in
    // use the widget waits for it and stays in phase 1.
    o.findAnimationPart("insnum_2")->mFlags &= ~cGUIInstance::FLAG_EXECUTE;
    frame(o, 10);
    EXPECT_EQ(o.getPhase(), 1);  // the tens digit never started
    // With one figure the tens part is no longer waited for. The rest has finished by now, so a
    // single frame is enough to be shown.
    o.setFigure(1);
    EXPECT_EQ(varValue(o, "figure"), 1);
    frame(o);
    EXPECT_TRUE(o.isShown());
}

// A layout variable is taken only if both its name and its class fit: "gauge" as a float and
// "flow" as an integer. Binding again looks both up afresh, so the pointers of the earlier layout
// do not stay behind when the classes are swapped.
TEST_F(GameWidgets, JackpotGaugeKeepsItsVariablesOnlyOfTheirClasses) {
    LayoutDesc s;
    s.mParts = {"Board", "Name", "Other"};
    s.mVars = {{"gauge", &cGUIVarFloat::DTI}, {"flow", &cGUIVarInt::DTI}};
    uQelGUIGaugeJackpot g;
    bind(g, s);
    EXPECT_NE(g.mpGaugeVar, nullptr);
    EXPECT_NE(g.mpFlowVar, nullptr);
    // The sequence goes to the parts "Board" and "Name"; other parts of the layout keep theirs.
    g.setSequence(10021);
    EXPECT_EQ(seq(g.findAnimationPart("Board")), 10021);
    EXPECT_EQ(seq(g.findAnimationPart("Name")), 10021);
    EXPECT_NE(seq(g.findAnimationPart("Other")), 10021);
    s.mVars = {{"gauge", &cGUIVarInt::DTI}, {"flow", &cGUIVarFloat::DTI}};
    bind(g, s);
    EXPECT_EQ(g.mpGaugeVar, nullptr);
    EXPECT_EQ(g.mpFlowVar, nullptr);
    // The base gauge is registered by name but cannot be made from it, so code that creates
    // widgets by class name must expect null. The jackpot gauge can be made, and the caller
    // deletes it.
    EXPECT_EQ(VxDTI::findByName("uQelGUIGauge")->newInstance(), nullptr);
    VxObject* made = VxDTI::findByName("uQelGUIGaugeJackpot")->newInstance();
    EXPECT_NE(made, nullptr);
    delete made;

    uQelGUIEffect e;
    e.setColor(3);  // no layout: nothing
    LayoutDesc fx;
    fx.mVars = {{"c", &cExtGUIVarColor::DTI}};
    bind(e, fx);
    e.setColor(3);
    EXPECT_EQ(varValue(e, "c"), 3);
}
