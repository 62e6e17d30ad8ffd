#pragma once
// The satellite's error system, so far only what the game link needs: the
// errors raised for a seat through raiseError, a network error once per
// distinct index in a row (the last one kept per seat). Frame thread.

#include <vector>

#include "engine/core/cSystem.h"

class sQelErrorSystem : public cSystem {
    VX_DTI_DECLARE(sQelErrorSystem)

public:
    static constexpr u32 kStations = 2;

    sQelErrorSystem();
    ~sQelErrorSystem() override;

    // The live error system, or null while none exists.
    static sQelErrorSystem* getInstance() { return sInstance; }

    // Raises the error table row for the seat of the station (bit 0 of the
    // station number). Row 0 does nothing; a network row (51-58) equal to
    // the last network row raised for the seat does nothing.
    void raiseError(u32 station, u32 row);
    static bool isNetworkRow(u32 row) { return row >= 51 && row <= 58; }

    // The rows raised for the seat, oldest first.
    const std::vector<u32>& getRaised(u32 seat) const { return mRaised[seat & 1]; }
    u32 getLastNetworkError(u32 seat) const { return mLastNetworkError[seat & 1]; }

private:
    static sQelErrorSystem* sInstance;
    std::vector<u32> mRaised[kStations];
    u32 mLastNetworkError[kStations] = {};
};
