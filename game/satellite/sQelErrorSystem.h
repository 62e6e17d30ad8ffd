#pragma once
// The satellite's error system, so far only what the game link needs: the
// errors raised for a seat through raiseError, a network error once per
// distinct index in a row (the last one kept per seat). Frame thread.

#include <vector>

#include "engine/core/cSystem.h"

class cQelGameControlSatellite;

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
    // A row of the error table whose code is a network error's.
    static bool isNetworkRow(u32 row);

    // The rows raised for the seat, oldest first.
    const std::vector<u32>& getRaised(u32 seat) const { return mRaised[seat & 1]; }
    u32 getLastNetworkError(u32 seat) const { return mLastNetworkError[seat & 1]; }

    // What the game flow asks of the error system. A seat has a board error
    // once any error row has been raised for it; the screens, the link and
    // the log are switched on per station.
    bool hasBoardError(u32 station) const { return !mRaised[station & 1].empty(); }
    void enable() { mEnabled = true; }
    bool isEnabled() const { return mEnabled; }
    void setupSeats(u32 stationA, u32 stationB);
    u32 getSeatStation(u32 seat) const { return mStation[seat & 1]; }
    void enableLink(u32 station) { mLink[station & 1] = true; }
    void showScreen(u32 station) { mScreen[station & 1] = true; }
    void showScreenAll(u32 station) { mScreenAll[station & 1] = true; }
    void startLog(u32 station) { mLog[station & 1] = true; }
    bool isLinkEnabled(u32 seat) const { return mLink[seat & 1]; }
    bool isScreenShown(u32 seat) const { return mScreen[seat & 1]; }
    bool isScreenAllShown(u32 seat) const { return mScreenAll[seat & 1]; }
    bool isLogStarted(u32 seat) const { return mLog[seat & 1]; }
    // The game controls told of errors (either may be null).
    void setListeners(cQelGameControlSatellite* seat0, cQelGameControlSatellite* seat1);
    cQelGameControlSatellite* getListener(u32 seat) const { return mpListener[seat & 1]; }

private:
    static sQelErrorSystem* sInstance;
    std::vector<u32> mRaised[kStations];
    u32 mLastNetworkError[kStations] = {};
    bool mEnabled = false;
    u32 mStation[kStations] = {0, 1};
    bool mLink[kStations] = {};
    bool mScreen[kStations] = {};
    bool mScreenAll[kStations] = {};
    bool mLog[kStations] = {};
    cQelGameControlSatellite* mpListener[kStations] = {};
};
