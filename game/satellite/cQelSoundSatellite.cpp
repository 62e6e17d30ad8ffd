/*
 * Records sound requests in arrays indexed by station and ignores a station of 6 or more.
 * Destroying an older object does not clear a newer live instance.
 */
#include "game/satellite/cQelSoundSatellite.h"

cQelSoundSatellite* cQelSoundSatellite::sInstance = nullptr;

cQelSoundSatellite::cQelSoundSatellite() { sInstance = this; }

cQelSoundSatellite::~cQelSoundSatellite() {
    if (sInstance == this) sInstance = nullptr;
}

void cQelSoundSatellite::requestSatelliteSe(u32 station, s32 se) {
    if (station >= kStations) return;
    mLastSe[station] = se;
    ++mSeCount[station];
}

void cQelSoundSatellite::stopSeatSounds(u32 station) {
    if (station < kStations) ++mStopCount[station];
}
