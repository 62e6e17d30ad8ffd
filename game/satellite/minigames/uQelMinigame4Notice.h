#pragma once
// The desert pitfall's notices over its board: the medal counter above
// each tile (its look follows the medals against the bet), the markers
// beside the switches, the marker on a stepped pit, the boss's son's
// balloon, the board-cleared display and the jackpot display. Tile
// positions are projected to the slot's screen with the matrix the game
// gives. Frame thread only.

#include "engine/math/VxVector.h"
#include "game/satellite/minigames/uQelMinigameNotice2.h"

class uQelMinigame4Notice : public uQelMinigameNotice2 {
    VX_DTI_DECLARE(uQelMinigame4Notice)

public:
    static constexpr s32 kTiles = 16;
    enum Style : s32 { STYLE_NORMAL, STYLE_SP, STYLE_EX };
    enum Layout : u32 { L_BALLOON, L_MISS, L_COUNTER, L_MARKER, L_CLEARED, L_COUNT };

    uQelMinigame4Notice() = default;
    ~uQelMinigame4Notice() override;

    void startup() override;
    void move() override;

    void setScreenMatrix(const VxMatrix& m) { mScreenMatrix = m; }
    // The screen point of a world point (w 0 gives the origin).
    VxVector4 project(const VxVector4& world) const;
    // Row scale of a tile, far row first: 1.0, 0.9, 0.8, 0.7.
    static f32 rowScale(s32 tile) { return 1.0f - 0.1f * static_cast<f32>((tile & 15) / 4); }
    // The counter's look for a value against the bet.
    static Style styleOf(u32 value, u32 bet);

    // Markers at the column switches (set 1) or the row switches (set 0).
    void showMarkers(s32 set, bool m0, bool m1, bool m2, bool m3);
    void closeMarkersExcept(s32 position);
    bool isMarkerShown(s32 position) const { return position >= 0 && position < 4 && mMarkerShown[position]; }

    void setTileCounter(u32 value, s32 tile, const VxVector4& worldPos);
    void addTileCounter(u32 value, s32 tile, const VxVector4& worldPos);
    void removeTileCounter(s32 tile);
    void setBet(u32 bet);
    bool hasTileCounter(s32 tile) const { return tile >= 0 && tile < kTiles && mCounterShown[tile]; }
    u32 getTileCounter(s32 tile) const { return tile >= 0 && tile < kTiles ? mCounterValue[tile] : 0u; }
    Style getTileStyle(s32 tile) const { return tile >= 0 && tile < kTiles ? mCounterStyle[tile] : STYLE_NORMAL; }

    void showPitMarker(s32 tile, const VxVector4& worldPos);
    void showDraskJrBalloon();
    void showBoardCleared();
    void showJackpot(u32 amount, bool keep);
    void setCountersVisible(bool on);
    bool areCountersVisible() const { return mCountersVisible; }

    bool isBoardClearedGone() const { return !mCleared.get(); }
    bool isBalloonGone() const { return !mBalloon.get(); }
    bool isJackpotGone() const { return !mJackpot.get(); }
    bool isJackpotOpen() const;
    f32 getBalloonTime() const { return mBalloonTime; }

private:
    void restyle(s32 tile);
    uExtGUICounterPlus* counter(s32 tile) const;

    rGUI* mpOwnLayout[L_COUNT] = {};
    UnitLink mBalloon;
    UnitLink mCleared;
    UnitLink mMarkers[4];
    UnitLink mCounters[kTiles];
    UnitLink mPits[kTiles];
    UnitLink mJackpot;
    VxMatrix mScreenMatrix = vxIdentity();
    u32 mBet = 0;
    u8 mJackpotKeep = 0;
    f32 mBalloonTime = 0.0f;
    u32 mCounterValue[kTiles] = {};
    Style mCounterStyle[kTiles] = {};
    bool mCounterShown[kTiles] = {};
    bool mMarkerShown[4] = {};
    bool mCountersVisible = true;
};
