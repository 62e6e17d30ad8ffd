#pragma once
// The board rules of minigame 4, the desert pitfall: 4 x 4 floor tiles
// (tile = column + 4 x row, row 0 the far row), the marked columns and
// rows, what drops where they cross and what the dropped tiles held. Row
// switch k belongs to row 3 - k. The scene (tile models, coins, dice, the
// characters) follows these states; the payout object decides the medals.
// Frame thread only.

#include <vector>

#include "engine/base/VxTypes.h"

class VxRandom;

class cQelMinigame4Board {
public:
    static constexpr s32 kTiles = 16;
    static constexpr f32 kFallStep = 4.0f;
    static constexpr f32 kPitDepth = -220.0f;
    enum FloorState : s32 { FLOOR_STANDING = 0, FLOOR_FALLING = 1, FLOOR_PIT = 2 };

    struct Floor {
        s32 state = FLOOR_STANDING;
        u32 medals = 0;
        s32 dice = 0;
        bool lit = false;
        f32 height = 0.0f;
    };

    // What one drop of the crossing tiles did.
    struct Drop {
        s32 count = 0;  // tiles that started falling
        u32 medals = 0;  // medals they held
        s32 dice = 0;  // dice they held
        bool draskJrFell = false;  // the boss's son's tile was among them
        std::vector<s32> dropped;  // the tiles, in index order
        std::vector<s32> pits;  // crossings that were pits already
    };

    // How a roll is played: 0-3 the position of the one character that
    // jumps, 4 all four jump, 5 nobody. Result 5 is everyone, 4 no one,
    // 0-3 the character kind (found in the order of the positions); any
    // other result plays as nobody.
    enum PlayMode : s32 { PLAY_ALL = 4, PLAY_NONE = 5 };
    // The mode is one character's position.
    static constexpr bool isOneCharacter(s32 mode) { return mode < PLAY_ALL; }
    static s32 playModeOf(s32 result, const s32 (&order)[4]);
    // What the characters show after a roll nobody plays: nothing below
    // half the bet (or without a bet), their fair-result motion below the
    // bet, else their cheer.
    enum Verdict : s32 { VERDICT_NONE, VERDICT_FAIR, VERDICT_CHEER };
    static Verdict verdictOf(u32 bet, u32 totalWin);

    // The characters' places at the start of a game: kinds 0-3 at positions
    // 0-3, each position then swapped with a drawn one.
    static void shuffleOrder(s32 (&order)[4], VxRandom& random);
    // The four tiles that get a medal each when the game starts without a
    // bet: one of three patterns by the drawn value.
    static const s32 (&idlePattern(u32 drawn))[4];
    // Where the boss's son lands: a drawn tile without medals, or the fixed
    // one when asked for and it names a tile; -1 when no tile is empty.
    s32 chooseDraskJrFloor(u32 drawn, bool fixed, u32 setting) const;

    // Tile where column c meets row switch k.
    static s32 tileOf(s32 column, s32 rowSwitch) { return column + 4 * (3 - rowSwitch); }

    // Everything standing and unlit, columns active, nothing marked.
    void reset();

    s32 getLineSet() const { return mLineSet; }
    void setLineSet(s32 set) { mLineSet = set & 1; }
    u32 getColumnMask() const { return mColumnMask; }
    u32 getRowMask() const { return mRowMask; }
    // Switch of line i of the active set: i for columns, i + 4 for rows.
    s32 getSwitchIndex(s32 line) const { return mLineSet == 0 ? line : line + 4; }
    // Whether the tile lies on line i of the active set.
    bool isOnLine(s32 tile, s32 line) const;

    void clearActiveMask();
    // Marks line i of the active set and lights its four tiles.
    void pressLine(s32 line);
    // The lights for the line set now in mLineSet (the coming one): the
    // tiles of its marked lines go dark, those of the other set's lit.
    void relightFloors();
    // Drops the standing tiles where marked columns and rows cross; their
    // medals and dice are won and cleared. draskJrFloor is -1 without him.
    Drop dropFloors(s32 draskJrFloor);
    // One frame of the falling tiles; true when none falls.
    bool updateFallingFloors();
    s32 countStandingFloors() const;
    // The hint marks of the coming set: mark j when a tile on line j of it
    // that crosses a line just marked holds medals, dice or the boss's son.
    u32 hintMarks(s32 draskJrFloor) const;
    // Tiles without medals, pits included, in index order.
    std::vector<s32> emptyTiles() const;

    Floor& floor(s32 tile) { return mFloors[tile & 15]; }
    const Floor& floor(s32 tile) const { return mFloors[tile & 15]; }

private:
    Floor mFloors[kTiles];
    s32 mLineSet = 0;
    u32 mColumnMask = 0;
    u32 mRowMask = 0;
};
