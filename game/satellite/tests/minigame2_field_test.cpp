// Minigame 2's bingo card: the line rules with wild balls and item cells,
// cards and chance cards, a roll's evaluation and the round that follows
// it, the lines norm and the chance stage, item cells from held dice, the
// win booked for new lines, and the shuffle of the card between rolls.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/VxRandom.h"
#include "game/satellite/minigames/cQelMinigame2Field.h"
#include "game/satellite/minigames/cQelMinigame2UI.h"
#include "game/satellite/records/cQelPayoutMinigames.h"

namespace {

using Minigame2FieldUnderTest = cQelMinigame2Field;

// A field whose held dice the test sets.
class DiceField : public cQelMinigame2Field {
public:
    s32 mDice = 0;

protected:
    s32 getDiceCount() const override { return mDice; }
};

void setCells(Minigame2FieldUnderTest& f, std::initializer_list<s32> cells, std::initializer_list<s32> scripts = {}) {
    std::copy(cells.begin(), cells.end(), f.mCell);
    if (scripts.size() == 9) std::copy(scripts.begin(), scripts.end(), f.mScript);
}

// Steps frames until the field waits in state 0 (or the frame limit).
s32 runToIdle(Minigame2FieldUnderTest& f, s32 limit = 400) {
    s32 frames = 0;
    do {
        f.update();
        ++frames;
    } while (f.mState != 0 && frames < limit);
    return frames;
}

TEST(Minigame2Lines, CompleteLinesWithWildContents) {
    struct Case {
        s32 a, b, c;
        bool complete;
    } cases[] = {
        {2, 2, 6, true}, {2, 3, 6, false}, {5, 6, 5, true},  {6, 6, 6, true},
        {1, 1, 1, true}, {0, 1, 1, false}, {0, 0, 0, false}, {5, 5, 4, true},
    };
    for (const Case& c : cases) {
        const s32 cells[9] = {c.a, c.b, c.c, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(Minigame2FieldUnderTest::isLineComplete(cells, 0, 1, 2), c.complete) << c.a << c.b << c.c;
    }
}

TEST(Minigame2Lines, CountWithKindFilterAndItemCells) {
    // Top row all wild; left column 1 1 1 via the wild corner; the middle
    // row 2 2 item.
    const s32 cells[9] = {5, 6, 5, 1, 2, 2, 1, 4, 3};
    s32 on[9];
    u8 lines[8];
    EXPECT_EQ(Minigame2FieldUnderTest::countLines(cells, on, lines, 0), 2);  // rows 0 and column 0
    EXPECT_TRUE(lines[0]);
    EXPECT_TRUE(lines[3]);
    EXPECT_EQ(on[4], 0);
    // The wild row counts whatever the kind; the column only for kind 1.
    EXPECT_EQ(Minigame2FieldUnderTest::countLines(cells, nullptr, nullptr, 3), 1);
    EXPECT_EQ(Minigame2FieldUnderTest::countLines(cells, nullptr, nullptr, 1), 2);
    // An item cell on two counted lines counts once.
    const s32 items[9] = {6, 2, 2, 2, 3, 3, 2, 4, 1};
    EXPECT_EQ(Minigame2FieldUnderTest::countLines(items, nullptr, lines, 0), 2);
    EXPECT_EQ(Minigame2FieldUnderTest::countItemCellsInLines(items, lines), 1);
}

TEST(Minigame2Lines, CompleteLineAndReachTests) {
    const s32 open[9] = {1, 2, 3, 3, 1, 2, 2, 3, 4};
    EXPECT_FALSE(Minigame2FieldUnderTest::hasCompleteLine(open));
    const s32 done[9] = {1, 2, 3, 3, 6, 3, 2, 1, 4};  // middle row 3, item, 3
    EXPECT_TRUE(Minigame2FieldUnderTest::hasCompleteLine(done));
    // A reach needs a cell of the next roll on the line.
    Minigame2FieldUnderTest f;
    const s32 cells[9] = {1, 1, 0, 2, 3, 4, 3, 4, 2};
    const s32 nextRoll[9] = {0, 0, 1, 0, 0, 0, 0, 0, 0};
    const s32 later[9] = {0, 0, 2, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(f.hasReachNextRoll(cells, nextRoll));
    EXPECT_FALSE(f.hasReachNextRoll(cells, later));
}

TEST(Minigame2Card, ChanceCardOfGroupZeroAndItsRolls) {
    // The prefilled centre and a roll of its kind complete all eight lines,
    // another kind only the four lines that avoid the centre.
    for (bool sameKind : {true, false}) {
        gRandom.seed(7);
        Minigame2FieldUnderTest f;
        f.mChance = 3;
        f.startRound();
        EXPECT_EQ(f.mCell[4], f.mChanceKind + 1);
        EXPECT_EQ(f.mScript[4], 2);
        runToIdle(f);
        ASSERT_TRUE(f.isCardReady());
        const s32 result = sameKind ? f.mChanceKind : (f.mChanceKind + 1) % 4;
        f.drop(result);
        f.update();
        EXPECT_EQ(f.mNewLines, sameKind ? 8 : 4);
    }
}

TEST(Minigame2Card, NormalCardTakesItsScriptAndPrefillsZeros) {
    gRandom.seed(3);
    Minigame2FieldUnderTest f;
    f.makeCard();  // without a payout object: script 0, unturned
    for (s32 i = 0; i < 9; ++i) EXPECT_EQ(f.mScript[i], Minigame2FieldUnderTest::kScript[0][i]);
    EXPECT_TRUE(std::all_of(f.mCell, f.mCell + 9, [](s32 v) { return v == 0; }));
}

TEST(Minigame2Card, HeldDiceBecomeItemCellsAtMostThree) {
    for (s32 held : {3, 5}) {
        DiceField f;
        f.mDice = held;
        f.startRound();
        EXPECT_EQ(f.mItemCount, 3);
        runToIdle(f);
        // Script 0's item cells 7, 2, 3 are wild and need no ball.
        for (s32 c : {7, 2, 3}) {
            EXPECT_EQ(f.mCell[c], Minigame2FieldUnderTest::CELL_ITEM) << c;
            EXPECT_EQ(f.mScript[c], 0) << c;
        }
        EXPECT_EQ(std::count(f.mCell, f.mCell + 9, Minigame2FieldUnderTest::CELL_ITEM), 3);
        EXPECT_TRUE(f.isCardReady());
        EXPECT_TRUE(f.isTurnDone());
    }
}

TEST(Minigame2Round, RollWithoutBallKeepsTheSameCellsScheduled) {
    Minigame2FieldUnderTest f;
    f.startRound();
    runToIdle(f);
    f.drop(4);
    EXPECT_EQ(f.mTurn, 1);
    runToIdle(f);
    EXPECT_TRUE(f.isDropDone());
    EXPECT_EQ(f.mTurn, 0);
    EXPECT_TRUE(std::all_of(f.mCell, f.mCell + 9, [](s32 v) { return v == 0; }));
    f.drop(0);  // roll 1's cells (2, 5, 6 of script 0) now get kind 1
    EXPECT_EQ(f.mCell[2], 1);
    EXPECT_EQ(f.mCell[5], 1);
    EXPECT_EQ(f.mCell[6], 1);
}

TEST(Minigame2Round, ResultOutsideTheKindsLeavesCellsEmptyButCounts) {
    Minigame2FieldUnderTest f;
    f.startRound();
    runToIdle(f);
    f.drop(-1);
    EXPECT_EQ(f.mTurn, 1);
    EXPECT_TRUE(std::all_of(f.mCell, f.mCell + 9, [](s32 v) { return v == 0; }));
    runToIdle(f);
    EXPECT_EQ(f.mTurn, 1);
    f.prepareNextRoll();
    EXPECT_EQ(f.mState, 16);
}

TEST(Minigame2Round, ManyLinesAtOnceMeetTheNormAndStartTheChanceStage) {
    gRandom.seed(11);
    cQelPayoutMinigame2 payout;
    for (u32 i = 0; i < cQelPayoutMinigame2::kPoints; ++i) payout.mPoint[i] = static_cast<s32>(10 * i);
    payout.mStarted = 1;  // the round preparation keeps the table from now on
    cQelMinigame2UI ui;
    ui.setPayout2(&payout);
    Minigame2FieldUnderTest f;
    f.setPayout(&payout);
    f.setUI(&ui);
    f.mState = 0;
    setCells(f, {2, 2, 2, 2, 0, 2, 2, 2, 2}, {0, 0, 0, 0, 1, 0, 0, 0, 0});
    f.drop(1);  // the centre gets kind 2: all eight lines
    runToIdle(f);
    EXPECT_EQ(f.mNewLines, 8);
    EXPECT_EQ(f.mTotalLines, 8);
    EXPECT_EQ(f.mLinesToGo, 5);  // met (not below 0), then the next norm
    EXPECT_EQ(f.mChance, 3);
    EXPECT_EQ(payout.mBaseWin, 80u);
    EXPECT_EQ(payout.mFinalWin, 80u);
    EXPECT_EQ(payout.mLineCount[0][8], 1u);
    EXPECT_TRUE(f.isDropDone());
    // The next card is a chance card.
    f.prepareNextRoll();
    EXPECT_EQ(f.mState, 13);
    runToIdle(f);
    EXPECT_TRUE(f.isTurnDone());
    EXPECT_EQ(std::count(f.mScript, f.mScript + 9, 2) + std::count(f.mScript, f.mScript + 9, 1), 9);
}

TEST(Minigame2Round, LinesPayOnlyTheNewPartOfTheTableAndItemDice) {
    cQelPayoutMinigame2 payout;
    for (u32 i = 0; i < cQelPayoutMinigame2::kPoints; ++i) payout.mPoint[i] = static_cast<s32>(i * i);
    payout.mStarted = 1;
    cQelMinigame2UI ui;
    ui.setPayout2(&payout);
    Minigame2FieldUnderTest f;
    f.setPayout(&payout);
    f.setUI(&ui);
    setCells(f, {1, 1, 0, 2, 3, 4, 3, 4, 6}, {0, 0, 1, 0, 0, 0, 0, 0, 0});
    f.drop(0);  // the top row
    runToIdle(f);
    EXPECT_EQ(payout.mBaseWin, 1u);
    EXPECT_EQ(f.mLinesToGo, 2);
    setCells(f, {1, 2, 0, 3, 2, 4, 6, 4, 6}, {0, 0, 1, 0, 0, 0, 0, 0, 0});
    f.mTurn = 0;
    f.drop(1);  // the bottom row 6 4 6 and the anti-diagonal 2 2 6
    runToIdle(f);
    EXPECT_EQ(f.mTotalLines, 3);
    EXPECT_EQ(payout.mBaseWin, 9u);  // 1 + (9 - 1)
    EXPECT_EQ(payout.mDiceAcquired, 2);
    EXPECT_EQ(ui.getLineWin(3), 0);  // already paid
}

TEST(Minigame2Round, FullCardWithoutLineUsesAChanceCard) {
    cQelPayoutMinigame2 payout;
    Minigame2FieldUnderTest f;
    f.setPayout(&payout);
    f.mChance = 2;
    setCells(f, {1, 2, 3, 3, 0, 2, 2, 3, 4}, {0, 0, 0, 0, 1, 0, 0, 0, 0});
    f.drop(0);  // centre 1: no line, full
    runToIdle(f);
    EXPECT_EQ(f.mNewLines, 0);
    EXPECT_EQ(f.mChance, 1);
    EXPECT_EQ(payout.mLineCount[1][0], 1u);
    f.prepareNextRoll();
    EXPECT_EQ(f.mState, 13);
    // The last chance card ends the stage.
    f.mState = 0;
    setCells(f, {1, 2, 3, 3, 0, 2, 2, 3, 4}, {0, 0, 0, 0, 1, 0, 0, 0, 0});
    f.mTurn = 0;
    f.drop(0);
    runToIdle(f);
    EXPECT_EQ(f.mChance, 0);
    f.prepareNextRoll();
    EXPECT_EQ(f.mState, 17);
    runToIdle(f);
    EXPECT_EQ(f.mChance, -1);
}

}  // namespace
