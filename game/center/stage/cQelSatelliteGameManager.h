#pragma once
// The center game control's companion: tests of the six stations' answers
// in their blocks, and a per-station two-step exchange (command 0x18, wait
// for answer 0x17, command 0x19, wait for answer 0x18) that the results of
// a game start for all six at once. Frame thread only.

#include "engine/core/VxObject.h"

class cQelDataCenter;

class cQelSatelliteGameManager : public VxObject {
    VX_DTI_DECLARE(cQelSatelliteGameManager)

public:
    static constexpr u32 kStations = 6;

    explicit cQelSatelliteGameManager(cQelDataCenter* data = nullptr) : mpData(data) {}
    ~cQelSatelliteGameManager() override = default;

    // Every station's block reports that state.
    bool areAllStations(u8 code) const;
    bool areAllStationsIn17or18() const;
    bool areAllStationsIn18() const { return areAllStations(0x18); }
    // Byte 3 (the ball count) of every station's block equals n.
    bool areAllBallCounts(u32 n) const;
    void startExchange(u32 s) {
        if (s < kStations) mExchange[s] = Exchange::SendCommand18;
    }
    void startAllExchanges() {
        for (u32 s = 0; s < kStations; ++s) startExchange(s);
    }
    void update();

    cQelDataCenter* getData() const { return mpData; }

    // A station's closing exchange: command 0x18 until it answers 0x17,
    // then 0x19 until it answers 0x18.
    enum class Exchange : s32 { Idle, SendCommand18, WaitState17, SendCommand19, WaitState18 };
    Exchange mExchange[kStations] = {};

private:
    cQelDataCenter* mpData;
};
