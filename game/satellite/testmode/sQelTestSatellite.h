#pragma once
// The satellite's test mode: one controller per station of this PC (seat 0
// the first station, seat 1 the second), updated in the system phase after
// the error system and before the game flow, and the two scratch pairs the
// touch-setting page works with. Frame thread only.

#include "engine/core/cSystem.h"

class cQelTestSatellite;
class cQelTestServices;

class sQelTestSatellite : public cSystem {
    VX_DTI_DECLARE(sQelTestSatellite)

public:
    sQelTestSatellite();
    ~sQelTestSatellite() override;
    // The live instance, or null while none exists.
    static sQelTestSatellite* getInstance() { return sInstance; }

    void registerProperties(VxPropertyList* list) override;
    void reset() override {}
    void update() override;

    // The two stations of this PC; enables the system.
    void setStations(s32 stationA, s32 stationB);
    void setupStations(u32 stationA, u32 stationB) {
        setStations(static_cast<s32>(stationA), static_cast<s32>(stationB));
    }
    // The controller of the station's seat (station modulo 2); null for a
    // system that is not the instance.
    cQelTestSatellite* getTestSatellite(s32 station) const { return mpTest[static_cast<u32>(station) & 1u]; }

    u32 getTouchSync(s32 station) const { return mTouchSync[static_cast<u32>(station) & 1u]; }
    void setTouchSync(s32 station, u32 value) { mTouchSync[static_cast<u32>(station) & 1u] = value; }
    s32 getTouchResult(s32 station) const { return mTouchResult[static_cast<u32>(station) & 1u]; }
    void setTouchResult(s32 station, s32 value) { mTouchResult[static_cast<u32>(station) & 1u] = value; }

    // The outside the test mode works on; null restores the default. Not
    // owned.
    void setServices(cQelTestServices* services);
    cQelTestServices& getServices() const { return *mpServices; }

    u32 getStation(u32 i) const { return static_cast<u32>(mStations[i & 1]); }
    u32 getViewMask(u32 i) const { return (mStations[i & 1] & 1) ? 0x800u : 0x20u; }
    bool isEnabled() const { return mEnabled; }

private:
    static sQelTestSatellite* sInstance;

    bool mEnabled = false;
    u32 mTouchSync[2] = {};
    s32 mTouchResult[2] = {-1, -1};
    cQelTestSatellite* mpTest[2] = {};
    s32 mStations[2] = {-1, -1};
    cQelTestServices* mpDefaultServices = nullptr;
    cQelTestServices* mpServices = nullptr;
};
