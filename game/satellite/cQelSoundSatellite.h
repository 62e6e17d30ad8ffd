#pragma once
// The satellite's sound requests by seat. For now it keeps what was asked
// (the last effect and a count per station); the banks and voices come with
// the game's sound system. Frame thread only.

#include "engine/base/VxTypes.h"

class cQelSoundSatellite {
public:
    static constexpr u32 kStations = 6;

    cQelSoundSatellite();
    ~cQelSoundSatellite();
    cQelSoundSatellite(const cQelSoundSatellite&) = delete;
    cQelSoundSatellite& operator=(const cQelSoundSatellite&) = delete;

    // The live instance, or null: requests then go nowhere.
    static cQelSoundSatellite* getInstance() { return sInstance; }

    // Asks for sound effect se at the station's seat.
    void requestSatelliteSe(u32 station, s32 se);
    // Stops every sound of the station's seat.
    void stopSeatSounds(u32 station);

    s32 getLastSe(u32 station) const { return station < kStations ? mLastSe[station] : -1; }
    u32 getSeCount(u32 station) const { return station < kStations ? mSeCount[station] : 0; }
    u32 getStopCount(u32 station) const { return station < kStations ? mStopCount[station] : 0; }

private:
    static cQelSoundSatellite* sInstance;
    s32 mLastSe[kStations] = {-1, -1, -1, -1, -1, -1};
    u32 mSeCount[kStations] = {};
    u32 mStopCount[kStations] = {};
};
