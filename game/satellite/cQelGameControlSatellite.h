#pragma once
// The game control of one station. For now only the attendant hold that the
// mechanics interface asks for: the station's game waits while the
// attendant is called. The modes and the other holds come with the station
// game control's own work. Frame thread only.

#include "engine/core/VxObject.h"

class cQelGameControlSatellite : public VxObject {
    VX_DTI_DECLARE(cQelGameControlSatellite)

public:
    cQelGameControlSatellite() = default;
    explicit cQelGameControlSatellite(s32 station) : mStation(station) {}

    virtual void holdForAttendant() { mAttendantHold = true; }
    virtual void releaseAttendant() { mAttendantHold = false; }
    bool isHeldForAttendant() const { return mAttendantHold; }
    s32 getStation() const { return mStation; }

private:
    s32 mStation = -1;
    bool mAttendantHold = false;
};
