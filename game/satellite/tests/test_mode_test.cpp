// A station's test mode: entering and leaving it, the page stack, the text
// screen and page base, the dialogs, the top menu and the credit clear.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "TestModeSupport.h"
#include "engine/render/draw/cDraw.h"
#include "game/satellite/testmode/uQelTestGui.h"
#include "game/satellite/testmode/uQelTestMenuSub.h"
#include "game/satellite/testmode/uQelTestTopMenu.h"
#include "testing/WidgetLayout.h"

using namespace testmode_test;
using Sw = cQelTestServices;

namespace {

class TestMode : public TestModeFixture {
protected:
    // Searches everything recorded so far, without regard to order or count. A test that wants the
    // calls of one step must clear mCalls before that step.
    bool called(const std::string& call) const {
        return std::find(mServices.mCalls.begin(), mServices.mCalls.end(), call) != mServices.mCalls.end();
    }
};

// A page that opens a child or closes on request, and counts its frames.
class TestModeProbe : public uQelTestMenuBase {
public:
    // Counting is all the probe does in its update, so mMoves tells in how many frames the page
    // was moved.
    void updatePage() override { ++mMoves; }
    s32 mMoves = 0;
};

// A page that counts the draws the unit system gives it, in each view.
class DrawProbe : public uQelTestMenuBase {
public:
    // The base draw is not called, so the probe only counts. A draw without a context is left out,
    // as there is no view to count it under.
    void draw(cDraw* context) override {
        if (context) ++mDraws[context->mView];
    }
    // Indexed directly by the context's view number, so a test must keep that number below 14.
    u32 mDraws[14] = {};
};

}  // namespace

// ---- Entering and leaving ----

TEST_F(TestMode, TestEnterStartsTheStationsTestModeAndTheTopMenuEndsIt) {
    frame(3);
    EXPECT_EQ(controller(2)->getState(), cQelTestSatellite::eState::Idle);
    // Entering takes two frames: the first creates the widgets and stops in Starting, the second
    // pushes the top menu and reaches Running.
    mServices.press(2, Sw::SW_ENTER);
    frame();
    EXPECT_EQ(controller(2)->getState(), cQelTestSatellite::eState::Starting);
    ASSERT_NE(controller(2)->getGuiBase(), nullptr);
    EXPECT_EQ(controller(2)->getButton(3)->getPosX(), 1154);
    EXPECT_EQ(controller(2)->getButton(3)->getPosY(), 502);
    frame();
    EXPECT_EQ(controller(2)->getState(), cQelTestSatellite::eState::Running);
    EXPECT_TRUE(controller(2)->isInTest());
    ASSERT_NE(page(2), nullptr);
    EXPECT_NE(page(2)->as<uQelTestTopMenu>(), nullptr);
    EXPECT_EQ(page(2)->getLayer(), 32u);
    EXPECT_EQ(page(2)->getStation(), 2);
    // Link flag 4 marks the seat as being in test mode. It is set on entering and cleared on
    // leaving, and the credit clear further down acts only while it is set.
    EXPECT_TRUE(mServices.mData[0]->testLinkFlag(4));
    for (const char* c : {"2:touch=2", "2:test=1", "2:coinControl=1", "2:coinBlock=1", "2:medalControl=1",
                          "2:medalBlock=1", "2:lamp=0"})
        EXPECT_TRUE(called(c)) << c;
    // The other station plays on.
    EXPECT_EQ(controller(3)->getState(), cQelTestSatellite::eState::Idle);
    EXPECT_FALSE(mServices.mData[1]->testLinkFlag(4));

    // EXIT is the last row: UP from the first row wraps to it.
    press(2, Sw::SW_UP);
    EXPECT_EQ(page(2)->getCursor(), uQelTestTopMenu::ROW_EXIT);
    // Drops the calls made on entering, so those looked for below can only come from leaving.
    mServices.mCalls.clear();
    press(2, Sw::SW_ENTER);  // the close request of this frame's unit pass
    EXPECT_TRUE(controller(2)->isInTest());
    frame();  // served in the next system phase: pop and leave together
    EXPECT_FALSE(controller(2)->isInTest());
    EXPECT_EQ(controller(2)->getState(), cQelTestSatellite::eState::Idle);
    // Leaving also removes the widgets: the base and the buttons read as null again, so code that
    // reaches them through the controller must allow for null outside test mode.
    EXPECT_EQ(controller(2)->getGuiBase(), nullptr);
    EXPECT_EQ(controller(2)->getButton(0), nullptr);
    EXPECT_FALSE(mServices.mData[0]->testLinkFlag(4));
    for (const char* c : {"2:touch=0", "2:test=0", "2:coinControl=0", "2:medalControl=0"}) EXPECT_TRUE(called(c)) << c;
}

TEST_F(TestMode, TheTestButtonIsIgnoredWithoutAStationOrWhileTheAttendantIsCalled) {
    // Index 0 of the per-seat arrays belongs to station 2, the first station of this PC, and index
    // 1 to station 3.
    mServices.mAttendant[0] = true;
    press(2, Sw::SW_ENTER, 1);
    frame(2);
    EXPECT_EQ(controller(2)->getState(), cQelTestSatellite::eState::Idle);

    sQelTestSatellite second;  // not the instance: no controllers of its own
    EXPECT_EQ(second.getTestSatellite(0), nullptr);

    // This controller has services but was given no station, so even a press waiting for station 0
    // must not start it.
    cQelTestSatellite lone;
    lone.setServices(&mServices);
    mServices.press(0, Sw::SW_ENTER);
    lone.update();
    EXPECT_EQ(lone.getState(), cQelTestSatellite::eState::Idle);
}

TEST_F(TestMode, BothStationsOfThePcRunTheirOwnStacks) {
    mServices.press(2, Sw::SW_ENTER);
    mServices.press(3, Sw::SW_ENTER);
    frame(2);
    ASSERT_TRUE(controller(2)->isInTest());
    ASSERT_TRUE(controller(3)->isInTest());
    EXPECT_EQ(page(3)->getLayer(), 2048u);
    // CANCEL on the top menu ends the test mode just as EXIT does, here for station 3 alone.
    press(3, Sw::SW_CANCEL);
    frame();
    EXPECT_FALSE(controller(3)->isInTest());
    EXPECT_TRUE(controller(2)->isInTest());
    EXPECT_TRUE(mServices.mData[0]->testLinkFlag(4));
    EXPECT_FALSE(mServices.mData[1]->testLinkFlag(4));
}

// A frame's views draw with the draw context's reset draw-mode masks: the
// pages of each station are drawn by the unit system's draw pass in their
// station's view only (the left station's 0x20, the right one's 0x800).
TEST_F(TestMode, EachStationsPagesAreDrawnInItsOwnViewByTheUnitDrawPass) {
    DrawProbe* probes[2] = {};
    for (s32 station : {2, 3}) {
        enter(station);
        // Stations 2 and 3 map to probes 0 and 1. Each probe lies over the top menu of its own
        // station's stack.
        probes[station - 2] = openOnTop<DrawProbe>(station);
    }
    mUnits.update();  // the unit system starts the pages (their draw view)
    cDraw context;
    context.resetState();
    for (u32 view = 0; view < 14; ++view) {
        context.mView = static_cast<u8>(view);
        mUnits.draw(&context);
    }
    for (u32 i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The view number is the bit of the station's layer mask: 1 << 5 is 0x20 for the left
        // station, 1 << 11 is 0x800 for the right one.
        const u32 own = i == 0 ? 5 : 11;
        // Checks both directions: one draw in the own view, and none in the other thirteen, which
        // would put a page on the neighbour's screen.
        for (u32 view = 0; view < 14; ++view) EXPECT_EQ(probes[i]->mDraws[view], view == own ? 1u : 0u) << view;
    }
}

// ---- The page stack ----

TEST_F(TestMode, AChildIsOnTopNextFrameAndItsParentResumesUnchangedWhenItCloses) {
    enter(2);
    uQelTestMenuBase* top = page(2);
    // Moves the cursor off its starting row, so that a page which resumes can be told from one
    // that was set up anew.
    top->setCursor(4);
    auto* child = new TestModeProbe();
    // openPage only files a request; the controller pushes the child in the next frame. The 7 is
    // handed to the child as its argument, and the parent keeps its own -1.
    ASSERT_TRUE(top->openPage(child, 7));
    EXPECT_FALSE(top->openPage(child, 7));  // one request at a time
    frame();
    ASSERT_EQ(page(2), child);
    EXPECT_EQ(controller(2)->getDepth(), 2u);
    EXPECT_EQ(child->getArgument(), 7);
    EXPECT_EQ(top->getArgument(), -1);
    EXPECT_FALSE(top->isOpenRequested());
    EXPECT_FALSE(top->isOnLine());  // neither moved nor drawn
    EXPECT_TRUE(child->isOnLine());
    EXPECT_EQ(child->getLayer(), 32u);
    EXPECT_EQ(child->getPriority(), 16);
    EXPECT_EQ(child->mMoves, 1);  // its first move in the frame it was pushed

    // Closing is a request as well, accepted once and served in the next frame.
    EXPECT_TRUE(child->requestClose());
    EXPECT_FALSE(child->requestClose());
    frame();
    EXPECT_EQ(page(2), top);
    EXPECT_TRUE(top->isOnLine());
    EXPECT_EQ(top->getCursor(), 4);
    // The popped child is killed, not deleted on the spot: the unit system still holds it as a
    // dying unit, so the test must not delete it.
    EXPECT_EQ(child->getState(), cUnit::STATE_DYING);
}

TEST_F(TestMode, TheEighthPageIsRefusedAndRetriedEveryFrame) {
    enter(2);
    // The top menu and six probes make seven pages, the most the stack takes.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(page(2)->openPage(new TestModeProbe(), -1));
        frame();
    }
    ASSERT_EQ(controller(2)->getDepth(), 7u);
    uQelTestMenuBase* seventh = page(2);
    auto* eighth = new TestModeProbe();
    // The page accepts the request even though the stack is full; the refusal comes later, when
    // the controller tries to push.
    ASSERT_TRUE(seventh->openPage(eighth, -1));
    seventh->requestClose();
    frame(3);
    // The open request is served first, refused, and blocks the close.
    EXPECT_EQ(controller(2)->getDepth(), 7u);
    EXPECT_EQ(page(2), seventh);
    EXPECT_TRUE(seventh->isOpenRequested());
    EXPECT_FALSE(controller(2)->pushPage(nullptr));
    // A refused page never entered the stack, so it still belongs to the test. The request has to
    // be cleared before the next frame, since it still names the deleted page.
    delete eighth;
    seventh->clearOpenRequest();
    // With the open request gone, the close asked for earlier is served at last and the depth
    // falls from 7 to 6.
    frame();
    EXPECT_EQ(controller(2)->getDepth(), 6u);
}

TEST_F(TestMode, PoppingAnEmptyStackChangesNothing) {
    cQelTestSatellite c;
    EXPECT_FALSE(c.popPage());
    EXPECT_EQ(c.getDepth(), 0u);
}

TEST_F(TestMode, DestroyingTheSystemInTestModeLeavesNoPageBehind) {
    auto system = std::make_unique<sQelTestSatellite>();
    // Not the instance here (the fixture's is); drive its controller alone.
    EXPECT_EQ(system->getTestSatellite(0), nullptr);
    {
        // The inner scope ends this controller's life while two pages are on its stack, which is
        // what runs the cleanup under test.
        cQelTestSatellite c;
        c.setServices(&mServices);
        c.setStation(4, 32);
        mServices.press(4, Sw::SW_ENTER);
        c.update();
        // Ends the frame of the press between the two updates that lead from Idle through Starting
        // to Running.
        mServices.endFrame();
        c.update();
        ASSERT_TRUE(c.isInTest());
        auto* child = new TestModeProbe();
        c.getCurrentPage()->openPage(child, -1);
        c.update();
        ASSERT_EQ(c.getDepth(), 2u);
        // A covered page is off the unit system's line, so the unit system will not free it and
        // the controller has to.
        ASSERT_FALSE(c.getPage(0)->isOnLine());
        // The destructor deletes the detached top menu and kills the child.
    }
    // The child was still on the line, so it is killed and left there for the unit system to
    // release.
    EXPECT_EQ(mUnits.getLine(cQelTestSatellite::kPageLine)->getTop()->getState(), cUnit::STATE_DYING);
}

// ---- Text screen ----

TEST(TestText, TextsSitOnTheGridAndGlyphsComeFromTheFontCells) {
    uQelTestDrawString s;
    s.drawText(7, 6, "ABC");
    std::vector<uQelTestDrawString::Glyph> glyphs;
    s.layoutGlyphs(&glyphs);
    ASSERT_EQ(glyphs.size(), 3u);
    // A column is 9 wide and a row 18 high: column 7 gives x = 63, row 6 gives y = 108, and each
    // letter follows 9 further right.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(glyphs[static_cast<size_t>(i)].mX, 63 + 9 * i);
        EXPECT_EQ(glyphs[static_cast<size_t>(i)].mY, 108);
        EXPECT_EQ(glyphs[static_cast<size_t>(i)].mWidth, 9);
    }
    s32 u = 0, v = 0;
    // The cell is the character code less 32, with 56 cells to a row: 'A' is 65 - 32 = 33, and 'z'
    // is 122 - 32 = 90, which is place 34 of the second row.
    uQelTestDrawString::glyphCell('A', &u, &v);  // cell 33
    EXPECT_EQ(u, 33 * 9);
    EXPECT_EQ(v, 0);
    uQelTestDrawString::glyphCell('z', &u, &v);  // cell 90: second row
    EXPECT_EQ(u, (90 - 56) * 9);
    EXPECT_EQ(v, 18);

    struct Case {
        u32 mSjis;
        // Counted in half-width cells, so a full-width glyph covers two of them.
        u32 mCell;
    };
    // Hiragana A (JIS 0x2422), full-width digit 1 (0x2331), an unknown kanji.
    for (Case c : {Case{0x82A0, 102 + 2}, Case{0x8250, 446 + 2}, Case{0x88A0, 0}, Case{0xF040, 0}}) {
        uQelTestDrawString::glyphCell(c.mSjis, &u, &v);
        // Cell 104 is place 48 of row 1, so u = 18 * 24 = 432 and v = 18. A code without a glyph
        // falls back to cell 0, the top left of the font.
        EXPECT_EQ(u, static_cast<s32>(18 * ((c.mCell % 56) / 2))) << std::hex << c.mSjis;
        EXPECT_EQ(v, static_cast<s32>(18 * (c.mCell / 56))) << std::hex << c.mSjis;
    }

    uQelTestDrawString t;
    // The placement's 24 and 14 are the origin in columns and rows, so text at 1, 1 lands on
    // column 25, row 15.
    t.setPlacement(0, 0, 24, 14, 8);
    // The text passes through a format, which turns the doubled percent sign into one. Six glyphs
    // result: the two-byte character counts as one of double width, and the line feed makes none.
    t.drawText(1, 1, "50%% \x88\xA0\nX");
    glyphs.clear();
    t.layoutGlyphs(&glyphs);
    EXPECT_STREQ(t.getTextEntry(0)->getText(), "50% \x88\xA0\nX");
    ASSERT_EQ(glyphs.size(), 6u);
    EXPECT_EQ(glyphs[0].mX, 25 * 9);
    EXPECT_EQ(glyphs[4].mWidth, 18);
    EXPECT_EQ(glyphs[5].mX, 25 * 9);  // the line feed returns to the entry's column
    EXPECT_EQ(glyphs[5].mY, 15 * 18 + 18);
}

TEST(TestText, ListsReportTheirCapacityYetKeepEveryEntryUntilTheDraw) {
    uQelTestDrawString s;
    for (u32 i = 0; i < 128; ++i) EXPECT_TRUE(s.drawText(0, 0, "x"));
    // The false only reports that the list is past its 128 entries; the 129th is stored all the
    // same, as the counts below show. Lines behave alike from the 33rd on.
    EXPECT_FALSE(s.drawText(0, 0, "x"));
    for (u32 i = 0; i < 32; ++i) EXPECT_TRUE(s.drawLine(1, 2, 3, 0xFFFFFFFFu, true));
    EXPECT_FALSE(s.drawLine(1, 2, 3, 0xFFFFFFFFu, false));
    EXPECT_EQ(s.getTextCount(), 129u);
    EXPECT_EQ(s.getLineCount(), 33u);
    EXPECT_EQ(s.getLineEntry(0)->getLength(), 27);
    std::string longText(300, 'a');
    s.drawTextColor(0, 0, 0xFFFFFFFFu, "%s", longText.c_str());
    // A single text is cut to 128 characters, whatever the length of its arguments.
    EXPECT_EQ(std::strlen(s.getTextEntry(129)->getText()), 128u);
    // Drawing empties both lists even without a context, so a page must add its texts anew each
    // frame and a test must read them before the draw.
    s.draw(nullptr);
    EXPECT_EQ(s.getTextCount(), 0u);
    EXPECT_EQ(s.getLineCount(), 0u);
}

// ---- Page base ----

TEST(TestPage, ItemsDrawBracketsCursorAndSkipDisabledRowsBothWays) {
    // One item more than the rows built: drawItems is given no row count and still returns 4.
    cQelTestItem items[5];
    const cQelTestItemDef defs[] = {{7, 6, "RETURN"}, {7, 10, "A"}, {7, 12, "B"}, {7, 14, "C"}};
    uQelTestMenuBase::buildItems(items, defs, 4);
    items[2].mDisabled = 1;
    TestModeProbe p;
    EXPECT_EQ(p.drawItems(items, 1, 0, 1, false), 4);
    EXPECT_STREQ(p.findText(3, 6), "[ ]");
    EXPECT_EQ(p.findText(3, 12), nullptr);  // a disabled row has no brackets
    // The cursor mark stands at column 4, inside the brackets that start at column 3. Row 1 has
    // the cursor and is drawn black on white.
    EXPECT_STREQ(p.findText(4, 10), ">");
    const cQelStringInfo* a = p.findEntry("A");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->hasBackground());
    EXPECT_EQ(a->getColor(), uQelTestDrawString::kBlack);
    EXPECT_EQ(a->getBackgroundColor(), uQelTestDrawString::kWhite);
    EXPECT_FALSE(p.findEntry("RETURN")->hasBackground());

    // From row 1 the step skips disabled row 2 to 3, and from 3 it wraps to 0; going back, 3 leads
    // to 1 and 0 wraps to 3.
    EXPECT_EQ(uQelTestMenuBase::nextItem(items, 1, 4), 3);
    EXPECT_EQ(uQelTestMenuBase::nextItem(items, 3, 4), 0);
    EXPECT_EQ(uQelTestMenuBase::prevItem(items, 3, 4), 1);
    EXPECT_EQ(uQelTestMenuBase::prevItem(items, 0, 4), 3);
    // A hidden row is skipped like a disabled one, so from row 1 both 2 and 3 are passed and the
    // cursor wraps to 0.
    items[3].mVisible = 0;
    EXPECT_EQ(uQelTestMenuBase::nextItem(items, 1, 4), 0);
}

TEST(TestPage, TheAnimatedCursorShowsEachMarkForFifteenFrames) {
    cQelTestItem items[2];
    const cQelTestItemDef defs[] = {{7, 6, "RETURN"}};
    uQelTestMenuBase::buildItems(items, defs, 1);
    TestModeProbe p;
    std::string marks;
    for (int i = 0; i < 45; ++i) {
        p.drawItems(items, 0, 0, 3, false);
        // The mark has to be read before the draw, which empties the text list.
        marks += p.findText(4, 6);
        p.draw(nullptr);
    }
    // The first run is one frame short, as if the count stood at 1 on the first draw: 14 + 15 + 15
    // + 1 = 45, the last frame showing that the cycle starts over.
    EXPECT_EQ(marks, std::string(14, '<') + std::string(15, '|') + std::string(15, '>') + "<");
}

TEST(TestPage, LowDigitsKeepTheLastDigits) {
    // Keeping n digits is the remainder by ten to the n, so 0 digits leave 0. The signed form
    // keeps the sign.
    EXPECT_EQ(uQelTestMenuBase::lowDigits(1234567u, 4), 4567u);
    EXPECT_EQ(uQelTestMenuBase::lowDigits(99u, 0), 0u);
    EXPECT_EQ(uQelTestMenuBase::lowDigitsSigned(-1234567, 3), -567);
    EXPECT_EQ(uQelTestMenuBase::lowDigits64(12345678901234ull, 9), 678901234ull);
}

TEST(TestPage, CenterCounterChangesCountModuloAThousandAcrossTheSixteenBitWrap) {
    cQelTestCenterCounters block;
    u32 now[cQelTestCenterCounters::kCount] = {};
    now[0] = 65530;
    now[35] = 70000;
    uQelTestMenuBase::snapshotCenterCounters(&block, now);
    now[0] = 65530 + 12;  // passes 65535
    now[35] = 70000 + 1005;
    // Counter 0 passes 65535 and still counts 12; counter 35 grows by 1005, of which the remainder
    // by 1000 is 5.
    uQelTestMenuBase::updateCenterCounterDeltas(&block, now);
    EXPECT_EQ(block.mChanges[0], 12u);
    EXPECT_EQ(block.mChanges[35], 5u);
    EXPECT_EQ(block.mChanges[1], 0u);
    // The change keeps adding up from the snapshot: 12 + 3 is 15, not the 3 since the last update.
    now[0] += 3;
    uQelTestMenuBase::updateCenterCounterDeltas(&block, now);
    EXPECT_EQ(block.mChanges[0], 15u);
}

TEST(TestPage, CenterPocketCautionAtRatesOfFiveAndThirtyPercentFromAThousandTries) {
    struct Case {
        u32 mIn, mTries;
        bool mShown;
    };
    // Below 1000 tries no rate gives a caution. From there it shows at 5% or less and at 30% or
    // more: 50 and 300 of 1000 are in, 51 and 299 are out.
    for (Case c : {Case{50, 999, false}, Case{0, 999, false}, Case{50, 1000, true}, Case{300, 1000, true},
                   Case{51, 1000, false}, Case{299, 1000, false}, Case{0, 1000, true}, Case{5000, 1000, true}})
        EXPECT_EQ(uQelTestMenuBase::isCenterPocketCaution(c.mIn, c.mTries), c.mShown) << c.mIn << "/" << c.mTries;
    // 20000 in 1000 tries would be 2000%; the rate is capped at 999.9.
    EXPECT_FLOAT_EQ(uQelTestMenuBase::centerPocketRate(20000, 1000), 999.9f);
}

TEST_F(TestMode, StatusLinesShowVersionErrorAndLockInputAfterANetworkError) {
    enter(2);
    uQelTestMenuBase* top = page(2);
    mServices.mError[0] = 1203;
    mServices.mErrorText = "HOPPER";
    mServices.mIn = 0;
    // No ball in 1000 tries is a rate of 0%, which brings up the caution line expected below.
    mServices.mTries = 1000;
    top->addStatusLines();
    EXPECT_STREQ(top->findText(125, 1), "VERSION. 1.00H");
    // The error text is right-aligned: its 11 characters start at column 127 so that they end just
    // before column 138.
    EXPECT_STREQ(top->findText(138 - 11, 3), "1203:HOPPER");
    EXPECT_NE(top->findEntry("CAUTION IN RATE"), nullptr);
    EXPECT_TRUE(top->isInputEnabled());
    // Clears the texts of the first pass, so what is found below comes from the second.
    top->draw(nullptr);

    mServices.mBoardError[0] = 4001;
    top->addStatusLines();
    EXPECT_NE(top->findEntry("CAN NOT OPERATED"), nullptr);
    EXPECT_FALSE(top->isInputEnabled());
    // The lock is kept by the page, not read from the error each time, so clearing the error does
    // not give the input back.
    mServices.mBoardError[0] = 0;  // cleared: the lock stays
    press(2, Sw::SW_DOWN);
    EXPECT_EQ(top->getCursor(), 0);

    // A dialog adds no status lines and is not locked by the same board error, so it can still be
    // answered.
    uQelTestMenuSub dialog;
    dialog.setPlacement(32, 2, 24, 14, 8);
    mServices.mBoardError[0] = 4001;
    dialog.addStatusLines();
    EXPECT_EQ(dialog.getTextCount(), 0u);
    EXPECT_TRUE(dialog.isInputEnabled());
}

TEST_F(TestMode, ATapCountsAsThePanelButtonAndPlaysTheButtonsPressedLook) {
    enter(2);
    mServices.tap(2, Sw::kAreaDown);
    frame();
    EXPECT_EQ(page(2)->getCursor(), 1);
    // The tap moves the cursor like the panel's DOWN and gives type 2, the pressed look, to the
    // matching button alone.
    EXPECT_EQ(controller(2)->getButton(Sw::SW_DOWN)->getType(), 2);
    EXPECT_EQ(controller(2)->getButton(Sw::SW_UP)->getType(), 0);

    mServices.hold(2, Sw::SW_ENTER, true);
    EXPECT_FALSE(page(2)->isReturnCombo(true));
    // The combination needs ENTER and CANCEL held together; ENTER alone was not enough.
    mServices.hold(2, Sw::SW_CANCEL, true);
    EXPECT_TRUE(page(2)->isReturnCombo(true));
    EXPECT_FALSE(page(2)->isNoInput(true));
    mServices.hold(2, Sw::SW_ENTER, false);
    mServices.hold(2, Sw::SW_CANCEL, false);
    EXPECT_TRUE(page(2)->isNoInput(true));
    mServices.tap(2, Sw::kAreaUp);
    // The argument decides whether taps count as input: the same tap is seen with true and
    // overlooked with false.
    EXPECT_FALSE(page(2)->isNoInput(true));
    EXPECT_TRUE(page(2)->isNoInput(false));
}

// ---- Widgets ----

TEST(TestGui, APressedButtonPlaysItsPressedLookOnceThenItsNormalLook) {
    sGUI gui(sGUI::Values{64, 4096, 4096, 1});
    widget_test::Resources resources;
    widget_test::LayoutDesc d;
    d.mParts = {"insmlt", "insanm"};
    d.mSequences.push_back(10026);
    // Both widgets get the same layout description here, stored before either one starts up.
    resources.put(uQelTestGuiButton::kLayout, d);
    resources.put(uQelTestGuiBase::kLayout, d);

    uQelTestGuiButton b;
    b.setup(32, 2, 0, 3, 1154, 502);
    b.startup();
    EXPECT_EQ(b.getPriority(), 8520u);
    EXPECT_EQ(b.getScreenLayer(), 50u);
    auto* part = b.findAnimationPart("insmlt");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->getSequence(), 1);
    // Type 2 works as a one-time request: the next frame starts the pressed look, puts the type
    // back to 0, and leaves state 1 to show that the look is playing.
    b.setType(2);
    widget_test::frame(b);
    EXPECT_EQ(part->getSequence(), 10012);
    EXPECT_EQ(uExtGUI::findItem(part, "setmlt")->getChildSequenceId(), 10023u);
    EXPECT_EQ(b.getAnimState(), 1);
    EXPECT_EQ(b.getType(), 0);
    // Limited to 20 frames, so a look that does not end fails the next check instead of hanging
    // the test.
    for (int i = 0; i < 20 && b.getAnimState() == 1; ++i) widget_test::frame(b);
    EXPECT_EQ(b.getAnimState(), 0);
    EXPECT_EQ(part->getSequence(), 1);

    uQelTestGuiBase base;
    base.setup(32, 2, 0);
    base.startup();
    base.setPattern(6);
    EXPECT_EQ(base.findAnimationPart("insanm")->getSequence(), 10026);
    EXPECT_EQ(base.getPattern(), 6);
}

// ---- Dialogs ----

TEST_F(TestMode, DialogsAnswerByRowAndIgnoreTheFirstFramesInput) {
    struct Case {
        const char* mName;
        // A plain function pointer, which the lambdas below can fill because they capture nothing.
        // Each call makes a fresh dialog, so no cursor or answer carries over between cases.
        uQelTestMenuSub* (*mMake)();
        std::vector<u32> mKeys;  // one per frame after the delay
        bool mAccepted;
    };
    auto yesNo = []() -> uQelTestMenuSub* { return new uQelTestMenuSub(); };
    auto cancelOk = []() -> uQelTestMenuSub* { return new uQelTestMenuSubCancel(); };
    auto close = []() -> uQelTestMenuSub* { return new uQelTestMenuSubConfirm(); };
    // NO is the starting row of the yes/no dialog, so ENTER alone declines and DOWN leads to YES.
    // CANCEL declines from any row there, but counts as accepting where there is only a message to
    // close.
    const Case cases[] = {
        {"enter on NO", yesNo, {Sw::SW_ENTER}, false},
        {"enter on YES", yesNo, {Sw::SW_DOWN, Sw::SW_ENTER}, true},
        {"cancel on YES", yesNo, {Sw::SW_DOWN, Sw::SW_CANCEL}, false},
        {"enter on OK", cancelOk, {Sw::SW_UP, Sw::SW_ENTER}, true},
        {"cancel accepts a message", close, {Sw::SW_CANCEL}, true},
        {"enter closes a message", close, {Sw::SW_ENTER}, true},
    };
    for (const Case& c : cases) {
        uQelTestMenuSub* d = c.mMake();
        d->setup(32, 2, 24, 14, 8, "THIS GAME IS STOP! OK ?", 25, 6);
        // From here the unit system holds the dialog, which is why the loop ends it with kill()
        // and does not delete it.
        mUnits.addUnit(cQelTestSatellite::kDialogLine, d, 0);
        mServices.press(2, Sw::SW_ENTER);  // the press that opened it
        // The dialog's first frame still sees the press that opened it; taking that as input would
        // answer the dialog before anyone could read it.
        frame();
        EXPECT_FALSE(d->isAnswered()) << c.mName;
        for (u32 k : c.mKeys) press(2, k);
        EXPECT_TRUE(d->isAnswered()) << c.mName;
        EXPECT_EQ(d->isAccepted(), c.mAccepted) << c.mName;
        d->kill();
    }
    uQelTestMenuSub d;
    std::string longMessage(80, 'm');
    d.setup(32, 2, 7, 25, 8, longMessage.c_str(), 28, 6);
    // A message of 80 characters is cut to 59.
    EXPECT_EQ(std::strlen(d.getMessage()), 59u);
    EXPECT_TRUE(d.isBoxEnabled());
    EXPECT_TRUE(d.isStatusHidden());
}

// ---- Top menu and credit clear ----

TEST_F(TestMode, TheSettingMenuWaitsForTheConfigRightAndGivesUpAfterThirtyFrames) {
    enter(2);
    auto* top = page(2)->as<uQelTestTopMenu>();
    ASSERT_NE(top, nullptr);
    for (int i = 0; i < 5; ++i) press(2, Sw::SW_DOWN);
    ASSERT_EQ(top->getCursor(), uQelTestTopMenu::ROW_SETTING);

    // Granted after 40 frames: too late.
    mServices.mGrantAfter = 40;
    press(2, Sw::SW_ENTER);
    EXPECT_TRUE(top->isWaitingForRight());
    EXPECT_EQ(top->findText(4, 17), nullptr);  // no cursor mark while waiting
    press(2, Sw::SW_DOWN);  // no input while waiting
    EXPECT_EQ(top->getCursor(), uQelTestTopMenu::ROW_SETTING);
    // The DOWN press above took one frame of the wait, so these 28 bring it to 29 and the next
    // frame is the thirtieth.
    frame(28);
    EXPECT_TRUE(top->isWaitingForRight());
    frame();
    EXPECT_FALSE(top->isWaitingForRight());
    // After giving up, the cursor goes to EXIT, and the depth of 1 shows that no page was opened.
    EXPECT_EQ(top->getCursor(), uQelTestTopMenu::ROW_EXIT);
    EXPECT_EQ(controller(2)->getDepth(), 1u);
}

TEST_F(TestMode, AnotherStationsSettingMenuDisablesTheItemAndMovesTheCursorOff) {
    enter(2);
    auto* top = page(2)->as<uQelTestTopMenu>();
    for (int i = 0; i < 5; ++i) press(2, Sw::SW_DOWN);
    // The right is held by station 5, outside this PC; -1, set further down, stands for no holder.
    mServices.mRights[Sw::RIGHT_CONFIG].mHolder = 5;
    frame(2);  // the frame that sees the holder moves the cursor; the next draws the row without brackets
    EXPECT_EQ(top->getCursor(), uQelTestTopMenu::ROW_EXIT);
    EXPECT_EQ(top->findText(3, 17), nullptr);
    // Both ways the cursor passes over the disabled row between MAINTENANCE and EXIT.
    press(2, Sw::SW_UP);
    EXPECT_EQ(top->getCursor(), uQelTestTopMenu::ROW_MAINTENANCE);
    press(2, Sw::SW_DOWN);
    EXPECT_EQ(top->getCursor(), uQelTestTopMenu::ROW_EXIT);
    mServices.mRights[Sw::RIGHT_CONFIG].mHolder = -1;
    frame(2);
    EXPECT_STREQ(top->findText(3, 17), "[ ]");
}

TEST_F(TestMode, CreditClearClearsTheTotalOnceAndLogsIt) {
    cQelDataSatellite& seat = *mServices.mData[0];
    seat.addCredit(100);
    ASSERT_TRUE(seat.addUnitBet(0, 20));  // 80 free, 20 staked
    enter(2);
    press(2, Sw::SW_ENTER);  // CREDIT CLEAR
    frame();
    auto* clear = page(2)->as<uQelTestCreditClear>();
    ASSERT_NE(clear, nullptr);
    seat.addCredit(20);
    frame();
    // The total includes the stake: 80 + 20 free and 20 staked make 120.
    EXPECT_EQ(clear->getTotalCredit(), 120u);
    EXPECT_STREQ(clear->findText(25, 11), "  120  ->  0");
    press(2, Sw::SW_DOWN);
    press(2, Sw::SW_ENTER);
    EXPECT_EQ(clear->getTotalCredit(), 0u);
    ASSERT_EQ(mServices.mCreditLogs.size(), 1u);
    // The entry holds the station first, and the total before and after the clear last.
    EXPECT_EQ(mServices.mCreditLogs[0], (std::vector<s32>{2, 1, 120, 0}));
    // With nothing left to clear, a second ENTER writes no further log entry.
    press(2, Sw::SW_ENTER);
    EXPECT_EQ(mServices.mCreditLogs.size(), 1u);
    EXPECT_STREQ(clear->findText(25, 11), "    0  ->  0");

    // Outside test mode nothing is cleared.
    seat.setLinkFlag(4, false);
    seat.addCredit(30);
    // With the flag off, ENTER leaves the 30 credits in place and the log at one entry.
    press(2, Sw::SW_ENTER);
    EXPECT_EQ(clear->getTotalCredit(), 30u);
    EXPECT_EQ(mServices.mCreditLogs.size(), 1u);
    seat.setLinkFlag(4, true);

    press(2, Sw::SW_CANCEL);
    frame();
    EXPECT_NE(page(2)->as<uQelTestTopMenu>(), nullptr);
}
