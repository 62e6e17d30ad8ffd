#pragma once
// The round's panel of a center ball game, beside its bet timers and round
// the wheel: the game number (the link's game counter) in a strip on the
// inner side of each of the two timers, turned as they are, for the bet
// time; and, once the bets are closed, each present station's bet for the
// round (its three unit bets and its boss bet) in a tag turned to the
// station where its bet-time marker stood, until the round ends. Values
// follow the link data every update. A layout the resource set lacks is
// reported once and its displays are left out. Frame thread only.

#include "engine/scene/UnitLink.h"

class cQelDataCenter;

class cQelCenterRoundPanel {
public:
    static constexpr u32 kStations = 6;
    static constexpr const char* kGameLayout = "ct\\cmn\\gui\\gameno";
    static constexpr const char* kBetLayout = "ct\\cmn\\gui\\stbet";
    // The game counter's byte in the common block.
    static constexpr u32 kGameCounterByte = 33;

    cQelCenterRoundPanel() = default;
    ~cQelCenterRoundPanel() { kill(); }
    cQelCenterRoundPanel(const cQelCenterRoundPanel&) = delete;
    cQelCenterRoundPanel& operator=(const cQelCenterRoundPanel&) = delete;

    // The game number's two strips, on the views and in the groups given.
    void openGame(const cQelDataCenter* data, u32 views, u64 groups);
    void closeGame();
    // The tags of the stations present.
    void openBets(const cQelDataCenter* data, u32 views, u64 groups);
    void closeBets();
    // The shown numbers from the link data.
    void update(const cQelDataCenter* data);
    void kill();

    // A station's bet for the round: its unit bets and its boss bet.
    static u32 betOf(const cQelDataCenter* data, u32 station);
    // The direction of a station's tag, in degrees (that of its marker).
    static f32 angleOf(u32 station);

    UnitLink mGame[2];
    UnitLink mBet[kStations];
};
