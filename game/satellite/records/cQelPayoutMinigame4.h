#pragma once
// Minigame 4's payout object, the desert pitfall: the medals on the 16
// tiles of the board (each tile open or closed for medals and for dice, at
// most 999 medals a tile), the medal drops that fill the tiles as the bet
// grows, when a pit is stepped on and when the board is refilled, the dice
// kinds of the tiles and the draw of the boss's son. Frame thread only.

#include "game/common/cQelPayoutRange.h"
#include "game/satellite/records/cQelPayoutMinigame.h"

class cQelPayoutMinigame4 : public cQelPayoutMinigame {
    VX_DTI_DECLARE(cQelPayoutMinigame4)

public:
    static constexpr s32 kTiles = 16;
    static constexpr s32 kTileCap = 999;

    cQelPayoutMinigame4() { mKind = 9; }

    const char* getTablePath() const override { return "st\\payout\\minigame4"; }
    const VxDTI* getTableClass() const override;
    const char* getGameName() const override { return "砂漠の落とし穴"; }
    s32 getCounterValue() const override { return 0; }
    // Before the start: the medals of the bet added since the last call,
    // then the dice events. After it, once: the dice of the placed events
    // go to tiles open for dice.
    bool judge() override;

    void clearAdded();
    // Spreads the amount over the tiles open for medals; returns the medals
    // placed. The fraction left over is kept for the next drop.
    u32 distribute(f32 amount, f32 chunk, bool strict, s32 spread);
    // A stepped pit: closes the tiles whose entry is negative and, when
    // drawn, drops medals on the others; returns the medals placed.
    u32 pitLottery();
    // The board after every tile dropped: all tiles open and empty; either
    // the boss's son comes (his tile closed, 0 returned) or new medals fall.
    u32 refill();

    s32 mMedal[kTiles] = {};  // -1 closed
    u32 mAdded[kTiles] = {};
    s32 mDiceKind[kTiles] = {};  // -1 none
    u8 mMedalOpen[kTiles] = {};
    u8 mDiceOpen[kTiles] = {};
    s32 mDraskJrTile = -1;
    u8 mDraskJrDrawn = 0;  // the last refill drew the boss's son
    s32 mDropped = 0;
    s32 mDraskJrAppeared = 0;
    s32 mDraskJrJackpots = 0;
    s32 mRefills = 0;
    s32 mRolls = 0;
    s32 mResultCount[6] = {};
    f32 mPool = 0.0f;
    u32 mPreviousBet = 0;
    u8 mDiceDealt = 0;

    // Tunables from the table.
    f32 mDropScale = 1.0f;
    f32 mSpreadRatio = 0.0f;
    cQelPayoutRange mRangeA;
    f32 mChunk = 0.0f;
    u8 mStrict = 0;
    cQelPayoutRange mPitRate;  // range C
    f32 mPitChunk = 0.0f;
    u8 mPitStrict = 0;
    cQelPayoutRange mPitChance;  // range B
    cQelPayoutRange mSpread;  // range D
    f32 mRefillRate = 0.0f;
    f32 mDraskJrChanceHigh = 0.0f;  // A: at a bet of 1000
    f32 mDraskJrChanceLow = 0.0f;  // B: at a bet of 0

protected:
    void readTable(const rQelPayoutMinigame& table) override;
    void writeOwnLogHeader(VxStream* stream) override;
    void writeOwnLogColumns(VxStream* stream) override;

private:
    s32 drawSpread() const;
    s32 randomTile() const;
};
