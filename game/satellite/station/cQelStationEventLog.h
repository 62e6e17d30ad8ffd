#pragma once
// The operator's log of a station's game events, one short line each on
// the standard output: the game the station runs (the main game, a special
// mode, the settle between games) and a boss battle it takes part in within
// its main game, a bet placed on a slot, the stakes given back to the
// credit (a round cut short by an interrupt, or found at start), the slots
// the seat's views show as they change, a dice
// turn, the seat's dice stock and its piece's square, a win and a finished
// hopper payout, with the seat's credit after each (the slots' minigames
// log their own play and payout). The station's control hands it what it
// sees once per frame; the log compares with the last frame and writes
// what changed; the stakes given back it is told of as they go. Frame
// thread only.

#include "engine/base/VxTypes.h"

class cQelGameControlSatellite;

class cQelStationEventLog {
public:
    static constexpr u32 kUnits = 3;

    // Looks at the station after its frame and writes its new events.
    void observe(const cQelGameControlSatellite& station);
    // The station's stakes went back to its credit (nothing when none did).
    void stakesReturned(s32 station, u32 medals, u32 credit);

    // The name of a station state in the log ("main", "lucky", ...), null
    // for a state the log does not name.
    static const char* stateName(s32 state);
    // Writes one line of the log at once (the log may be a file).
    static void line(const char* format, ...) __attribute__((format(printf, 1, 2)));

private:
    bool mStarted = false;
    s32 mState = -1;
    bool mBoss = false;
    s32 mDiceState = -1;
    s32 mDiceStock = -1;
    s32 mDiceSquare = -1;
    u32 mStock[kUnits] = {};
    u32 mView[kUnits] = {0, 1, 2};  // the slot in the main, upper and lower view
    u32 mWin = 0;
    u32 mPayoutPending = 0;
    u32 mPayoutLargest = 0;
};
