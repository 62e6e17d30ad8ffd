// The desert pitfall's board: which lines a press marks and lights, what
// drops where marked columns and rows cross, what the dropped tiles held,
// falling into pits, the hint marks of the coming line set and the tiles
// the boss's son may land on.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/VxRandom.h"
#include "game/satellite/minigames/cQelMinigame4Board.h"

namespace {

using TileBoard = cQelMinigame4Board;

u32 litMask(const TileBoard& b) {
    u32 m = 0;
    for (s32 t = 0; t < TileBoard::kTiles; ++t)
        if (b.floor(t).lit) m |= 1u << t;
    return m;
}

void fall(TileBoard& b) {
    for (int i = 0; i < 100 && !b.updateFallingFloors(); ++i) {}
}

TEST(Minigame4Board, PressingALineMarksAndLightsItsTiles) {
    struct Case {
        s32 set, line;
        u32 lit, columns, rows;
        s32 switchIndex;
    };
    const Case cases[] = {
        {0, 0, 0x1111, 0x1, 0, 0},
        {0, 3, 0x8888, 0x8, 0, 3},
        {1, 0, 0xf000, 0, 0x1, 4},  // row switch 0 is the near row 3
        {1, 3, 0x000f, 0, 0x8, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set * 10 + c.line);
        TileBoard b;
        b.reset();
        b.setLineSet(c.set);
        b.pressLine(c.line);
        EXPECT_EQ(litMask(b), c.lit);
        EXPECT_EQ(b.getColumnMask(), c.columns);
        EXPECT_EQ(b.getRowMask(), c.rows);
        EXPECT_EQ(b.getSwitchIndex(c.line), c.switchIndex);
    }
    TileBoard b;
    b.reset();
    b.pressLine(4);
    b.pressLine(-1);
    EXPECT_EQ(b.getColumnMask(), 0u);
    EXPECT_EQ(litMask(b), 0u);
}

TEST(Minigame4Board, AColumnAloneDropsNothingAndTheCrossingRowDropsAndPays) {
    TileBoard b;
    b.reset();
    b.floor(TileBoard::tileOf(1, 2)).medals = 30;  // tile 5
    b.floor(TileBoard::tileOf(1, 2)).dice = 2;
    b.floor(TileBoard::tileOf(2, 2)).medals = 7;  // tile 6, not on a marked column
    b.pressLine(1);
    TileBoard::Drop first = b.dropFloors(-1);
    EXPECT_EQ(first.count, 0);
    EXPECT_EQ(b.countStandingFloors(), 16);

    // The next roll plays on the rows.
    b.setLineSet(1);
    b.relightFloors();
    EXPECT_EQ(litMask(b), 0x2222u);  // the marked column stays lit for the rows
    b.clearActiveMask();
    b.pressLine(2);
    TileBoard::Drop drop = b.dropFloors(-1);
    ASSERT_EQ(drop.count, 1);
    EXPECT_EQ(drop.dropped, std::vector<s32>{5});
    EXPECT_EQ(drop.medals, 30u);
    EXPECT_EQ(drop.dice, 2);
    EXPECT_FALSE(drop.draskJrFell);
    EXPECT_EQ(b.floor(5).medals, 0u);
    EXPECT_EQ(b.floor(5).dice, 0);
    EXPECT_EQ(b.floor(6).medals, 7u);
    EXPECT_EQ(b.floor(5).state, TileBoard::FLOOR_FALLING);
    EXPECT_EQ(b.countStandingFloors(), 15);

    // It falls 4 a frame and becomes a pit at -220.
    for (int i = 0; i < 54; ++i) EXPECT_FALSE(b.updateFallingFloors()) << i;
    EXPECT_TRUE(b.updateFallingFloors());
    EXPECT_EQ(b.floor(5).state, TileBoard::FLOOR_PIT);

    // Crossing it again steps on the pit: nothing drops, the pit is named.
    TileBoard::Drop again = b.dropFloors(-1);
    EXPECT_EQ(again.count, 0);
    EXPECT_EQ(again.pits, std::vector<s32>{5});
}

TEST(Minigame4Board, AllLinesDropEveryCrossingAndTheBossSonFallsWithHisTile) {
    TileBoard b;
    b.reset();
    for (s32 i = 0; i < 4; ++i) b.pressLine(i);
    b.setLineSet(1);
    b.pressLine(0);  // the near row: tiles 12 to 15
    TileBoard::Drop drop = b.dropFloors(14);
    EXPECT_EQ(drop.dropped, (std::vector<s32>{12, 13, 14, 15}));
    EXPECT_TRUE(drop.draskJrFell);
    fall(b);
    EXPECT_EQ(b.countStandingFloors(), 12);
    b.pressLine(3);
    EXPECT_FALSE(b.dropFloors(14).draskJrFell);  // his tile is a pit by now
}

TEST(Minigame4Board, HintMarksFollowTheTilesOnTheMarkedLines) {
    TileBoard b;
    b.reset();
    b.pressLine(2);  // column 2 marked
    b.floor(TileBoard::tileOf(2, 1)).medals = 5;  // row switch 1
    b.floor(TileBoard::tileOf(2, 3)).dice = 1;  // row switch 3
    b.floor(TileBoard::tileOf(1, 0)).medals = 9;  // another column: no mark
    b.setLineSet(1);
    EXPECT_EQ(b.hintMarks(-1), 0xau);
    EXPECT_EQ(b.hintMarks(TileBoard::tileOf(2, 0)), 0xbu);  // the boss's son counts

    // From rows back to columns: row switch 1 marked.
    TileBoard r;
    r.reset();
    r.setLineSet(1);
    r.pressLine(1);
    r.floor(TileBoard::tileOf(0, 1)).medals = 1;
    r.floor(TileBoard::tileOf(3, 1)).dice = 1;
    r.floor(TileBoard::tileOf(3, 2)).medals = 1;  // another row
    r.setLineSet(0);
    EXPECT_EQ(r.hintMarks(-1), 0x9u);
}

TEST(Minigame4Board, RelightingForTheComingSetDarkensItsOldLines) {
    TileBoard b;
    b.reset();
    b.setLineSet(1);
    b.pressLine(3);  // row 0 (tiles 0-3)
    b.setLineSet(0);
    b.pressLine(0);  // column 0
    // Coming set rows: the old row goes dark, the marked column stays lit.
    b.setLineSet(1);
    b.relightFloors();
    EXPECT_EQ(litMask(b), 0x1111u);
    // Coming set columns: the marked column goes dark, the marked row is lit.
    b.setLineSet(0);
    b.relightFloors();
    EXPECT_EQ(litMask(b), 0x000fu);
}

TEST(Minigame4Board, TheBossSonOnlyLandsOnTilesWithoutMedals) {
    TileBoard b;
    b.reset();
    for (s32 t = 0; t < TileBoard::kTiles; ++t) b.floor(t).medals = t % 3 == 0 ? 0u : 4u;
    const std::vector<s32> empty = b.emptyTiles();
    EXPECT_EQ(empty, (std::vector<s32>{0, 3, 6, 9, 12, 15}));
    for (u32 drawn = 0; drawn < 12; ++drawn) EXPECT_EQ(b.chooseDraskJrFloor(drawn, false, 0), empty[drawn % 6]);
    // A fixed tile is followed whatever was drawn, unless it names no tile.
    EXPECT_EQ(b.chooseDraskJrFloor(4, true, 7), 7);
    EXPECT_EQ(b.chooseDraskJrFloor(4, true, 16), empty[4]);
    for (s32 t = 0; t < TileBoard::kTiles; ++t) b.floor(t).medals = 1;
    EXPECT_TRUE(b.emptyTiles().empty());
    EXPECT_EQ(b.chooseDraskJrFloor(0, true, 3), -1);
}

TEST(Minigame4Board, TheStartingOrderIsAPermutationOfTheFourCharacters) {
    bool moved = false;
    for (u32 seed = 1; seed <= 20; ++seed) {
        VxRandom random(seed);
        s32 order[4] = {-1, -1, -1, -1};
        TileBoard::shuffleOrder(order, random);
        u32 seen = 0;
        for (s32 k : order) {
            ASSERT_GE(k, 0);
            ASSERT_LT(k, 4);
            seen |= 1u << k;
        }
        EXPECT_EQ(seen, 0xfu) << seed;
        moved = moved || order[0] != 0 || order[1] != 1 || order[2] != 2;
        // The same seed, the same order.
        VxRandom again(seed);
        s32 twice[4] = {};
        TileBoard::shuffleOrder(twice, again);
        EXPECT_TRUE(std::equal(order, order + 4, twice)) << seed;
    }
    EXPECT_TRUE(moved);
}

TEST(Minigame4Board, TheIdleStartPatternsAreDrawnByThree) {
    const s32 expected[3][4] = {{0, 2, 6, 9}, {3, 10, 11, 13}, {1, 2, 8, 15}};
    for (u32 drawn : {0u, 1u, 2u, 3u, 7u, 0xffffffffu}) {
        const s32(&p)[4] = TileBoard::idlePattern(drawn);
        EXPECT_TRUE(std::equal(p, p + 4, expected[drawn % 3])) << drawn;
    }
}

TEST(Minigame4Board, TheRollResultPicksWhoJumps) {
    const s32 order[4] = {2, 0, 3, 1};  // kinds at positions 0-3
    struct Case {
        s32 result, mode;
    };
    for (const Case c : {Case{0, 1}, Case{1, 3}, Case{2, 0}, Case{3, 2}, Case{4, TileBoard::PLAY_NONE},
                         Case{5, TileBoard::PLAY_ALL}, Case{-1, TileBoard::PLAY_NONE}, Case{9, TileBoard::PLAY_NONE}})
        EXPECT_EQ(TileBoard::playModeOf(c.result, order), c.mode) << c.result;
}

TEST(Minigame4Board, TheVerdictAfterANoJumpRollFollowsTheWinAgainstTheBet) {
    struct Case {
        u32 bet, win;
        TileBoard::Verdict verdict;
    };
    const Case cases[] = {
        {0, 50, TileBoard::VERDICT_NONE},   {100, 49, TileBoard::VERDICT_NONE},   {100, 50, TileBoard::VERDICT_FAIR},
        {100, 99, TileBoard::VERDICT_FAIR}, {100, 100, TileBoard::VERDICT_CHEER}, {101, 50, TileBoard::VERDICT_FAIR},
        {1, 0, TileBoard::VERDICT_FAIR},    {3, 500, TileBoard::VERDICT_CHEER},
    };
    for (const Case& c : cases) EXPECT_EQ(TileBoard::verdictOf(c.bet, c.win), c.verdict) << c.bet << " " << c.win;
}

}  // namespace
