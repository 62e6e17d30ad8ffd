/*
 * Keeps the state of a 16-tile board and the pure rules around it, with no units or drawing. Lines
 * are pressed into a column mask or a row mask, depending on the active line set, and the tiles
 * where both masks cross are then dropped and stepped down until they are pits. Random numbers
 * come from the caller, so draws can be repeated.
 */
#include "game/satellite/minigames/cQelMinigame4Board.h"

#include "engine/core/VxRandom.h"

void cQelMinigame4Board::reset() {
    for (Floor& f : mFloors) f = Floor{};
    mLineSet = 0;
    mColumnMask = 0;
    mRowMask = 0;
}

bool cQelMinigame4Board::isOnLine(s32 tile, s32 line) const {
    if (tile < 0 || tile >= kTiles || line < 0 || line > 3) return false;
    return mLineSet == 0 ? (tile & 3) == line : (tile >> 2) == 3 - line;
}

// Only the mask is cleared; the tiles' lit flags stay as they are.
void cQelMinigame4Board::clearActiveMask() {
    if (mLineSet == 0)
        mColumnMask = 0;
    else
        mRowMask = 0;
}

void cQelMinigame4Board::pressLine(s32 line) {
    if (line < 0 || line > 3) return;
    for (s32 t = 0; t < kTiles; ++t)
        if (isOnLine(t, line)) mFloors[t].lit = true;
    if (mLineSet == 0)
        mColumnMask |= 1u << line;
    else
        mRowMask |= 1u << line;
}

// Unlighting comes first, so a tile where a marked column and row cross ends up lit.
void cQelMinigame4Board::relightFloors() {
    for (s32 t = 0; t < kTiles; ++t) {
        const bool onColumn = ((mColumnMask >> (t & 3)) & 1u) != 0;
        const bool onRow = ((mRowMask >> (3 - (t >> 2))) & 1u) != 0;
        if (mLineSet == 1 ? onRow : onColumn) mFloors[t].lit = false;
    }
    for (s32 t = 0; t < kTiles; ++t) {
        const bool onColumn = ((mColumnMask >> (t & 3)) & 1u) != 0;
        const bool onRow = ((mRowMask >> (3 - (t >> 2))) & 1u) != 0;
        if (mLineSet == 1 ? onColumn : onRow) mFloors[t].lit = true;
    }
}

cQelMinigame4Board::Drop cQelMinigame4Board::dropFloors(s32 draskJrFloor) {
    Drop drop;
    for (s32 t = 0; t < kTiles; ++t) {
        if (((mColumnMask >> (t & 3)) & 1u) == 0 || ((mRowMask >> (3 - (t >> 2))) & 1u) == 0) continue;
        Floor& f = mFloors[t];
        // A crossing that is already a pit is reported separately and adds nothing to the count or
        // winnings.
        if (f.state == FLOOR_PIT) {
            drop.pits.push_back(t);
            continue;
        }
        if (f.state != FLOOR_STANDING) continue;
        f.state = FLOOR_FALLING;
        ++drop.count;
        drop.dropped.push_back(t);
        drop.medals += f.medals;
        drop.dice += f.dice;
        // Emptied once added to the drop, so the prizes cannot be won twice.
        f.medals = 0;
        f.dice = 0;
        if (t == draskJrFloor) drop.draskJrFell = true;
    }
    return drop;
}

// Advances the fall by one step per call; true means nothing is falling any more, including when
// nothing was.
bool cQelMinigame4Board::updateFallingFloors() {
    bool none = true;
    for (Floor& f : mFloors) {
        if (f.state != FLOOR_FALLING) continue;
        f.height -= kFallStep;
        if (f.height <= kPitDepth)
            f.state = FLOOR_PIT;
        else
            none = false;
    }
    return none;
}

s32 cQelMinigame4Board::countStandingFloors() const {
    s32 n = 0;
    for (const Floor& f : mFloors) n += f.state == FLOOR_STANDING ? 1 : 0;
    return n;
}

// Bit j is set when line j of the active set crosses a marked line of the other set at a tile with
// a prize or at draskJrFloor.
u32 cQelMinigame4Board::hintMarks(s32 draskJrFloor) const {
    u32 marks = 0;
    const bool toRows = mLineSet == 1;
    const u32 marked = toRows ? mColumnMask : mRowMask;
    for (s32 m = 0; m < 4; ++m) {
        if (((marked >> m) & 1u) == 0) continue;
        for (s32 j = 0; j < 4; ++j) {
            const s32 t = toRows ? tileOf(m, j) : tileOf(j, m);
            const Floor& f = mFloors[t];
            if (t == draskJrFloor || f.medals != 0 || f.dice != 0) marks |= 1u << j;
        }
    }
    return marks;
}

std::vector<s32> cQelMinigame4Board::emptyTiles() const {
    std::vector<s32> tiles;
    for (s32 t = 0; t < kTiles; ++t)
        if (mFloors[t].medals == 0) tiles.push_back(t);
    return tiles;
}

// Finds the position whose entry equals the result: with order {2, 0, 3, 1}, result 3 gives
// position 2.
s32 cQelMinigame4Board::playModeOf(s32 result, const s32 (&order)[4]) {
    if (result == 5) return PLAY_ALL;
    for (s32 p = 0; p < 4; ++p)
        if (result >= 0 && result < 4 && order[p] == result) return p;
    return PLAY_NONE;
}

// For a bet of 100, 49 gives none, 50 to 99 fair, and 100 or more cheer.
cQelMinigame4Board::Verdict cQelMinigame4Board::verdictOf(u32 bet, u32 totalWin) {
    if (bet == 0 || totalWin < bet / 2) return VERDICT_NONE;
    return totalWin < bet ? VERDICT_FAIR : VERDICT_CHEER;
}

void cQelMinigame4Board::shuffleOrder(s32 (&order)[4], VxRandom& random) {
    for (s32 p = 0; p < 4; ++p) order[p] = p;
    // Only swaps are made, so the order remains a permutation of 0-3.
    for (s32 p = 0; p < 4; ++p) {
        const u32 other = random.next() & 3u;
        const s32 kept = order[p];
        order[p] = order[other];
        order[other] = kept;
    }
}

const s32 (&cQelMinigame4Board::idlePattern(u32 drawn))[4] {
    static constexpr s32 kPatterns[3][4] = {{0, 2, 6, 9}, {3, 10, 11, 13}, {1, 2, 8, 15}};
    return kPatterns[drawn % 3];
}

s32 cQelMinigame4Board::chooseDraskJrFloor(u32 drawn, bool fixed, u32 setting) const {
    const std::vector<s32> empty = emptyTiles();
    // This check precedes the fixed setting too, and keeps the modulo below from dividing by zero.
    if (empty.empty()) return -1;
    // A setting that names no tile is not followed.
    if (fixed && setting < static_cast<u32>(kTiles)) return static_cast<s32>(setting);
    return empty[drawn % empty.size()];
}
