#pragma once
// The satellite's test mode. So far what the game flow asks of it: the two stations
// it serves, with their draw-view masks (0x20 for the even station, 0x800 for
// the odd one), and the switch that enables it. Frame thread only.

#include "engine/core/cSystem.h"

class sQelTestSatellite : public cSystem {
    VX_DTI_DECLARE(sQelTestSatellite)

public:
    sQelTestSatellite();
    ~sQelTestSatellite() override;
    // The live instance, or null while none exists.
    static sQelTestSatellite* getInstance() { return sInstance; }

    void setupStations(u32 stationA, u32 stationB) {
        mStation[0] = stationA;
        mStation[1] = stationB;
        mViewMask[0] = (stationA & 1) ? 0x800u : 0x20u;
        mViewMask[1] = (stationB & 1) ? 0x800u : 0x20u;
        mEnabled = true;
    }
    u32 getStation(u32 i) const { return mStation[i & 1]; }
    u32 getViewMask(u32 i) const { return mViewMask[i & 1]; }
    bool isEnabled() const { return mEnabled; }

private:
    static sQelTestSatellite* sInstance;
    u32 mStation[2] = {};
    u32 mViewMask[2] = {};
    bool mEnabled = false;
};
