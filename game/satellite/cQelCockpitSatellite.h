#pragma once
// A seat's cockpit. So far its station and an empty GUI: the flow creates
// it, builds and releases its GUI and steps it. Frame thread only.

#include "engine/base/VxTypes.h"

class cQelCockpitSatellite {
public:
    virtual ~cQelCockpitSatellite() = default;
    void setStation(u32 station) { mStation = station; }
    u32 getStation() const { return mStation; }
    virtual void createGui() { mGui = true; }
    virtual void releaseGui() { mGui = false; }
    virtual void update() {}
    bool hasGui() const { return mGui; }

private:
    u32 mStation = 0;
    bool mGui = false;
};
