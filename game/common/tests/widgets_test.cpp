// The extended GUI widgets on small layouts: lookups, the display's
// states and sequences, item rows and variables, the counters' digits,
// the button, and layouts taken from the resource cache.

#include <gtest/gtest.h>

#include "engine/gui/cGUIInstNull.h"
#include "engine/gui/cGUIVariable.h"
#include "game/common/cExtGUIVariable.h"
#include "game/common/uExtGUIButton.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

namespace {

class Widgets : public WidgetTest {};

LayoutDesc displaySpec() {
    LayoutDesc s;
    s.mParts = {"insanm", "insmlt"};
    s.mOthers = {{"plain", &cGUIInstNull::DTI}};
    s.mVars = {{"tone", &cGUIVarInt::DTI},
               {"color", &cExtGUIVarColor::DTI},
               {"look", &cExtGUIVarMultiple::DTI},
               {"color2", &cExtGUIVarColor::DTI}};
    return s;
}

}  // namespace

TEST_F(Widgets, LookupsFindPartsItemsAndVariablesOfTheirClassOnly) {
    uExtGUIInstantDisp d;
    bind(d, displaySpec());
    ASSERT_NE(d.findAnimationPart("insanm"), nullptr);
    for (const char* name : {"plain", "missing", "", static_cast<const char*>(nullptr)})
        EXPECT_EQ(d.findAnimationPart(name), nullptr) << (name ? name : "null");
    cGUIInstAnimation* part = d.findAnimationPart("insmlt");
    EXPECT_NE(uExtGUI::findItem(part, "setmlt"), nullptr);
    EXPECT_EQ(uExtGUI::findItem(part, "root"), nullptr);  // an object of another class
    EXPECT_EQ(uExtGUI::findItem(part, "none"), nullptr);
    EXPECT_EQ(uExtGUI::findItem(nullptr, "setmlt"), nullptr);
    uExtGUI::setItemSequence(part, "setmlt", 10023);
    EXPECT_EQ(item(uExtGUI::findItem(part, "setmlt")), 10023);
    d.setPartSequenceByName("insmlt", 10021);
    EXPECT_EQ(seq(part), 10021);
    // The first variable of the class, in layout order.
    auto* color = static_cast<cGUIVariable*>(d.findVariableByClass(&cExtGUIVarColor::DTI));
    ASSERT_NE(color, nullptr);
    EXPECT_STREQ(color->mpName, "color");
    EXPECT_EQ(d.findVariableByClass(&cExtGUIVarFigure::DTI), nullptr);
    // Empty and absent parts count as ended.
    EXPECT_TRUE(d.isPartAnimationEnd(""));
    EXPECT_TRUE(d.isPartAnimationEnd("missing"));
    // The variable classes are found by name and made through their records.
    for (const char* name : {"cExtGUIVarColor", "cExtGUIVarFigure", "cExtGUIVarMultiple"}) {
        const VxDTI* dti = VxDTI::findByName(name);
        ASSERT_NE(dti, nullptr) << name;
        VxObject* v = dti->newInstance();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(static_cast<cGUIVarInt*>(v)->mMaxValue, 100000);
        delete v;
    }
    EXPECT_EQ(VxDTI::findByName("uExtGUI")->newInstance(), nullptr);
}

TEST_F(Widgets, DisplayOpensShowsReplaysAndClosesThroughItsSequences) {
    uExtGUIInstantDisp d;
    d.open();  // nothing without a layout
    EXPECT_EQ(d.getPhase(), 0);
    bind(d, displaySpec());
    d.setParts("insanm", "", "insmlt");
    cGUIInstAnimation* a = d.getPart(0);
    cGUIInstAnimation* m = d.getPart(2);
    ASSERT_TRUE(a && m);
    EXPECT_EQ(d.getPart(1), nullptr);
    d.close();
    d.replay();
    EXPECT_EQ(d.getPhase(), 0);  // neither acts while hidden

    d.open();
    EXPECT_TRUE(d.isOpening());
    EXPECT_TRUE(d.isPlaying());
    EXPECT_EQ(seq(a), 2);
    EXPECT_EQ(seq(m), 2);
    // The opening waits for the parts to start and then to end.
    frame(d);
    EXPECT_TRUE(d.isOpening());
    EXPECT_GT(until(d, [&] { return d.isOpen(); }), kFrames - 2);
    EXPECT_EQ(seq(a), 1);
    EXPECT_FALSE(d.isOpenRestart());

    d.replay();
    EXPECT_TRUE(d.isOpenRestart());
    EXPECT_TRUE(d.isOpen());
    EXPECT_EQ(seq(a), 10013);
    d.replay();  // again while replaying: still 10013
    EXPECT_EQ(seq(m), 10013);
    until(d, [&] { return !d.isOpenRestart(); });
    EXPECT_EQ(d.getPhase(), 2);
    EXPECT_EQ(seq(a), 1);

    d.close();
    EXPECT_EQ(d.getPhase(), 4);
    EXPECT_EQ(seq(a), 3);
    until(d, [&] { return d.isClosed(); });
    EXPECT_TRUE(d.isClosed());
    EXPECT_FALSE(d.isPlaying());
    // Closed stays closed until a layout is bound anew; no auto-kill here.
    d.open();
    frame(d, 3);
    EXPECT_TRUE(d.isClosed());
    EXPECT_TRUE(d.isActive());
    d.setAutoKill(true);
    frame(d);
    EXPECT_EQ(d.getState(), cUnit::STATE_DYING);
}

TEST_F(Widgets, ARebindResetsTheDisplayAndItOpensAgain) {
    uExtGUIInstantDisp d;
    bind(d, displaySpec());
    d.setParts("insanm");
    d.open();
    until(d, [&] { return d.isOpen(); });
    d.close();
    until(d, [&] { return d.isClosed(); });
    bind(d, displaySpec());
    EXPECT_EQ(d.getPhase(), 0);
    EXPECT_EQ(d.getPart(), nullptr);  // parts are cleared with the binding
    d.setParts("insanm");
    d.open();
    EXPECT_TRUE(d.isPlaying());
    EXPECT_LT(until(d, [&] { return d.isOpen(); }), 50u);
}

TEST_F(Widgets, ADisplayWithoutPartsOpensAndClosesInOneFrameEach) {
    uExtGUIInstantDisp d;
    bind(d, displaySpec());
    d.open();
    frame(d);
    EXPECT_TRUE(d.isOpen());
    EXPECT_TRUE(d.isShownAnimationEnd());
    d.close();
    frame(d);
    EXPECT_TRUE(d.isClosed());
}

TEST_F(Widgets, ItemRowsAndVariablesCarryTheCallersLooks) {
    uExtGUIInstantDisp d;
    bind(d, displaySpec());
    d.setParts("insanm", "insmlt");
    d.findItemInParts("setmlt", 10021);
    d.setSubItemSequence("setnum", 10005);
    cGUIObjChildAnimationRoot* a0 = d.getItemA(0);
    ASSERT_NE(a0, nullptr);
    EXPECT_EQ(item(a0), 10021);
    EXPECT_EQ(item(d.getItemA(1)), 10021);
    EXPECT_EQ(item(d.getItemB(1)), 10005);
    d.setItemValue(10024);
    EXPECT_EQ(item(d.getItemA(1)), 10024);
    // Playing a sequence applies both rows again.
    a0->setChildSequenceId(1);
    d.getItemB(0)->setChildSequenceId(1);
    d.playSequence(10020, false);
    EXPECT_EQ(item(a0), 10024);
    EXPECT_EQ(item(d.getItemB(0)), 10005);
    // showParts switches the parts only.
    a0->setChildSequenceId(1);
    d.showParts(10022);
    EXPECT_EQ(seq(d.getPart(1)), 10022);
    EXPECT_EQ(item(a0), 1);
    // An unassigned part keeps its old row entry.
    d.setPart(1, "");
    d.findItemInParts("setnum", 10001);
    EXPECT_EQ(item(d.getItemA(1)), 10001);
    EXPECT_EQ(d.getItemA(1), uExtGUI::findItem(d.findAnimationPart("insmlt"), "setmlt"));
    d.setPart(7, "insanm");  // outside 0 to 3: ignored
    // Colour and multiple go to the first variable of their class.
    d.setColor(4);
    d.setMultiple(2);
    EXPECT_EQ(static_cast<cGUIVarInt*>(d.findVariableByName("color"))->mValue, 4);
    EXPECT_EQ(static_cast<cGUIVarInt*>(d.findVariableByName("color2"))->mValue, 0);
    EXPECT_EQ(static_cast<cGUIVarInt*>(d.findVariableByName("look"))->mValue, 2);
    EXPECT_EQ(static_cast<cGUIVarInt*>(d.findVariableByName("tone"))->mValue, 0);
    // A layout without them: nothing happens.
    uExtGUIInstantDisp bare;
    LayoutDesc s;
    s.mParts = {"insanm"};
    bind(bare, s);
    bare.setColor(3);
    bare.setMultiple(3);
}

// ---- Counters ----

namespace {

LayoutDesc counterSpec(bool figure, u32 figureInit = 0) {
    LayoutDesc s;
    s.mParts = {"insanm", "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5", "insnum_6"};
    if (figure) s.mVars = {{"figure", &cExtGUIVarFigure::DTI, figureInit}};
    return s;
}

template <class C>
std::vector<s32> digitItems(C& c, u32 count) {
    std::vector<s32> out;
    for (u32 i = 0; i < count; ++i) {
        const std::string name = "insnum_" + std::to_string(i + 1);
        auto* it = uExtGUI::findItem(c.findAnimationPart(name.c_str()), "setnum");
        out.push_back(it ? static_cast<s32>(it->getChildSequenceId()) : -2);
    }
    return out;
}

}  // namespace

TEST_F(Widgets, CounterDigitsFollowTheValueInTheirRules) {
    struct Case {
        bool simple;
        u32 parts;
        u32 value;
        std::vector<s32> expected;  // units first
    };
    const Case cases[] = {
        {false, 3, 0, {10000, 10000, 10000}},
        {true, 3, 0, {10000, 10010, 10010}},
        {true, 4, 1000, {10000, 10000, 10000, 10001}},
        {true, 4, 105, {10005, 10000, 10001, 10010}},
        {false, 6, 1234567, {10007, 10006, 10005, 10004, 10003, 10002}},
        {false, 4, 42, {10002, 10004, 10000, 10000}},
    };
    const char* names[6] = {"insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5", "insnum_6"};
    for (const Case& c : cases) {
        const char* p[6] = {};
        for (u32 i = 0; i < c.parts; ++i) p[i] = names[i];
        std::vector<s32> got;
        if (c.simple) {
            uExtGUISimpleCounter counter;
            bind(counter, counterSpec(false));
            counter.setParts("insanm");
            counter.setNumberParts("setnum", p[0], p[1], p[2], p[3], p[4], p[5]);
            counter.setDigitCount(static_cast<s32>(c.parts));
            counter.setValue(c.value == 0 ? 1 : c.value);  // 0 is the start value: show it after a change
            counter.setValue(c.value);
            counter.open();
            got = digitItems(counter, c.parts);
        } else {
            uExtGUICounter counter;
            bind(counter, counterSpec(false));
            counter.setParts("insanm");
            counter.setNumberParts("setnum", p[0], p[1], p[2], p[3], p[4], p[5]);
            counter.setValue(c.value);
            frame(counter);
            counter.open();
            got = digitItems(counter, c.parts);
        }
        EXPECT_EQ(got, c.expected) << (c.simple ? "simple " : "counter ") << c.value;
    }
}

TEST_F(Widgets, CounterChangesWhileClosedSetDigitsAndThePlusReplaysWhileShown) {
    uExtGUICounter plain;
    uExtGUICounterPlus plus;
    for (uExtGUICounter* c : {&plain, static_cast<uExtGUICounter*>(&plus)}) {
        bind(*c, counterSpec(false));
        c->setParts("insanm");
        c->setNumberParts("setnum", "insnum_1", "insnum_2");
        c->setValue(7);
        frame(*c);  // the flow's first step has not started: the digits wait
        frame(*c);
        EXPECT_EQ(c->getShownValue(), 7u);
        EXPECT_EQ(digitItems(*c, 2), (std::vector<s32>{10007, 10000}));
        EXPECT_EQ(c->getPhase(), 0);  // closed: no replay
        c->open();
        until(*c, [&] { return c->isOpen(); });
        ASSERT_TRUE(c->isOpen());
        c->setValue(35);
        frame(*c);
        EXPECT_EQ(c->getShownValue(), 35u);
        EXPECT_EQ(digitItems(*c, 2), (std::vector<s32>{10005, 10003}));
    }
    // Only the plus replays, on its parts and its digit parts.
    EXPECT_TRUE(plus.isOpenRestart());
    EXPECT_EQ(seq(plus.getPart()), 10013);
    EXPECT_EQ(seq(plus.findAnimationPart("insnum_2")), 10013);
    EXPECT_FALSE(plain.isOpenRestart());
    EXPECT_EQ(seq(plain.getPart()), 1);
}

TEST_F(Widgets, CounterWritesItsDigitStyleBeforeItsDigits) {
    uExtGUICounter c;
    bind(c, counterSpec(true, 5));
    c.setNumberParts("setnum", "insnum_1");
    c.setValue(3);
    frame(c);  // the style (never set: 0) goes to the variable first
    auto* figure = static_cast<cGUIVarInt*>(c.findVariableByName("figure"));
    EXPECT_EQ(figure->mValue, 0);
    EXPECT_EQ(c.getShownValue(), 0u);
    frame(c);
    EXPECT_EQ(c.getShownValue(), 3u);
    c.setDigitStyle(12);
    c.setValue(4);
    frame(c);
    EXPECT_EQ(figure->mValue, 12);
    EXPECT_EQ(c.getShownValue(), 3u);
    frame(c);
    EXPECT_EQ(c.getShownValue(), 4u);
    // A jump of the layout's flow holds the digits until the new step has
    // started.
    c.open();
    frame(c);  // the start jump raises the refresh
    EXPECT_TRUE(c.isFlowRefresh());
    c.setValue(8);
    frame(c);  // the play step has started: cleared, digits updated
    EXPECT_FALSE(c.isFlowRefresh());
    EXPECT_EQ(c.getShownValue(), 8u);
}

TEST_F(Widgets, TheOpeningWaitsForTheStyledDigitPartsUnlessTheStyleIs99) {
    for (s32 style : {2, 99}) {
        uExtGUICounter c;
        bind(c, counterSpec(true));
        c.setParts("insanm");
        c.setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3");
        c.setDigitStyle(style);
        frame(c, 2);
        c.open();
        frame(c);  // the flow executes every part again
        // The tens digit part stands still: it never starts.
        c.findAnimationPart("insnum_2")->mFlags &= ~cGUIInstance::FLAG_EXECUTE;
        frame(c, 10);
        EXPECT_EQ(c.isOpen(), style == 99) << style;
    }
    // The simple counter waits for as many digit parts as it was told.
    for (s32 count : {1, 2}) {
        uExtGUISimpleCounter c;
        bind(c, counterSpec(false));
        c.setParts("insanm");
        c.setNumberParts("setnum", "insnum_1", "insnum_2");
        c.setDigitCount(count);
        c.open();
        frame(c);
        c.findAnimationPart("insnum_2")->mFlags &= ~cGUIInstance::FLAG_EXECUTE;
        frame(c, 10);
        EXPECT_EQ(c.isOpen(), count == 1) << count;
    }
}

TEST_F(Widgets, SimpleCounterReplaysOnChangeOnlyWhenAskedAndShown) {
    uExtGUISimpleCounter c;
    bind(c, counterSpec(false));
    c.setParts("insanm");
    c.setNumberParts("setnum", "insnum_1", "insnum_2");
    c.setReplayOnChange(true);
    c.setValue(5);  // hidden: digits at once
    EXPECT_EQ(digitItems(c, 2), (std::vector<s32>{10005, 10010}));
    c.open();
    until(c, [&] { return c.isOpen(); });
    c.setValue(5);
    EXPECT_FALSE(c.isOpenRestart());  // unchanged: nothing
    c.setValue(61);
    EXPECT_TRUE(c.isOpenRestart());
    EXPECT_EQ(digitItems(c, 2), (std::vector<s32>{10001, 10006}));
}

// ---- Button ----

TEST_F(Widgets, ButtonEnablesDisablesPressesAndHides) {
    uExtGUIButton b;
    LayoutDesc s;
    s.mParts = {"insanm", "insnum_1", "insnum_2"};
    s.mVars = {{"figure", &cExtGUIVarFigure::DTI}};
    b.press();
    b.setEnable(false);
    EXPECT_EQ(b.getPhase(), 0);
    bind(b, s);
    b.setParts("insanm");
    b.setItemSequenceInParts("setmlt", 10022);
    b.setNumberParts("setnum", "insnum_1", "insnum_2");
    b.setNumber(48);
    EXPECT_EQ(digitItems(b, 2), (std::vector<s32>{10008, 10004}));
    cGUIInstAnimation* part = b.findAnimationPart("insanm");
    b.open();
    EXPECT_TRUE(b.isEnabled());
    EXPECT_EQ(seq(part), 1);
    frame(b, 2);
    b.setEnable(false);
    EXPECT_EQ(b.getPhase(), 2);
    EXPECT_EQ(seq(part), 7);
    b.press();  // disabled: nothing
    EXPECT_EQ(b.getPhase(), 2);
    b.setEnable(true);
    EXPECT_EQ(seq(part), 1);
    b.press();
    EXPECT_EQ(b.getPhase(), 3);
    EXPECT_EQ(seq(part), 10012);
    EXPECT_EQ(seq(b.findAnimationPart("insnum_2")), 10012);
    EXPECT_EQ(item(uExtGUI::findItem(part, "setmlt")), 10022);
    const u32 n = until(b, [&] { return b.isEnabled(); });
    EXPECT_GE(n, kFrames - 1);
    EXPECT_EQ(seq(part), 1);
    // hide of a pressed button stops it at once.
    b.press();
    frame(b);
    b.hide();
    EXPECT_EQ(b.getPhase(), 0);
    EXPECT_FALSE(b.isPlaying());
    EXPECT_EQ(seq(part), 10012);
    // The figure variable and the digits again.
    b.setFigure(2);
    EXPECT_EQ(static_cast<cGUIVarInt*>(b.findVariableByName("figure"))->mValue, 2);
    // A rebind keeps the number; the old digit parts went with the old
    // layout, so nothing reaches them any more.
    bind(b, s);
    EXPECT_EQ(b.getNumber(), 48u);
    EXPECT_EQ(b.getPhase(), 0);
    b.setParts("insanm");
    b.open();
    b.press();
    b.setNumber(7);
    EXPECT_EQ(digitItems(b, 1), (std::vector<s32>{1}));  // the new layout's items were not touched
    b.setNumberParts("setnum", "insnum_1");
    b.setFigure(1);
    EXPECT_EQ(digitItems(b, 1), (std::vector<s32>{10007}));
}

TEST_F(Widgets, CountersDropTheDigitPartsOfALayoutTheyLetGo) {
    uExtGUICounter c;
    uExtGUISimpleCounter simple;
    bind(c, counterSpec(false));
    bind(simple, counterSpec(false));
    c.setNumberParts("setnum", "insnum_1");
    simple.setNumberParts("setnum", "insnum_1");
    bind(c, counterSpec(false));
    bind(simple, counterSpec(false));
    c.setValue(5);
    frame(c, 2);
    simple.setValue(5);
    c.open();
    simple.open();
    frame(c, 5);
    frame(simple, 5);
    EXPECT_EQ(digitItems(c, 1), (std::vector<s32>{1}));
    EXPECT_EQ(digitItems(simple, 1), (std::vector<s32>{1}));
}

// ---- Layouts from the resource cache ----

TEST_F(Widgets, LayoutsComeFromTheCacheOnlyAndAMissIsFatal) {
    Resources resources;
    LayoutDesc s;
    s.mParts = {"insanm"};
    resources.put("st\\cmn\\gui\\sample", s);
    rGUI* layout = uExtGUI::loadGuiResource("st\\cmn\\gui\\sample");
    ASSERT_NE(layout, nullptr);
    uExtGUIInstantDisp d;
    d.setResource(layout);
    layout->release();
    d.setParts("insanm");
    EXPECT_NE(d.getPart(), nullptr);
    EXPECT_EXIT(uExtGUI::loadGuiResource("st\\cmn\\gui\\absent"), testing::ExitedWithCode(1),
                "リソースが読み込めませんでした \\[st.cmn.gui.absent\\]");
}
