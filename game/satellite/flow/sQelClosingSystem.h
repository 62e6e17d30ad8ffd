#pragma once
// The closing-time announcement. So far what the game flow asks of it: its two
// stations and the switch that enables it. Frame thread only.

#include "engine/core/cSystem.h"

class sQelClosingSystem : public cSystem {
    VX_DTI_DECLARE(sQelClosingSystem)

public:
    sQelClosingSystem();
    ~sQelClosingSystem() override;
    // The live instance, or null while none exists.
    static sQelClosingSystem* getInstance() { return sInstance; }

    void setupStations(u32 stationA, u32 stationB) {
        mStation[0] = stationA;
        mStation[1] = stationB;
    }
    void enable() { mEnabled = true; }
    u32 getStation(u32 i) const { return mStation[i & 1]; }
    bool isEnabled() const { return mEnabled; }

private:
    static sQelClosingSystem* sInstance;
    u32 mStation[2] = {};
    bool mEnabled = false;
};
