/*
 * Collects raised error rows per seat and keeps the switches and listeners that the game flow
 * sets. Rows are only ever added, so a seat that has had one error goes on reporting a board
 * error.
 */
#include "game/satellite/sQelErrorSystem.h"

#include "game/common/cQelSatelliteErrorData.h"

VX_DTI_DEFINE(sQelErrorSystem, cSystem, 0);

bool sQelErrorSystem::isNetworkRow(u32 row) {
    return cQelSatelliteErrorData::isNetworkCode(cQelSatelliteErrorData().getErrorNumber(row));
}

sQelErrorSystem* sQelErrorSystem::sInstance = nullptr;

sQelErrorSystem::sQelErrorSystem() { sInstance = this; }

sQelErrorSystem::~sQelErrorSystem() {
    if (sInstance == this) sInstance = nullptr;
}

void sQelErrorSystem::raiseError(u32 station, u32 row) {
    if (row == 0) return;
    const u32 seat = station & 1;
    if (isNetworkRow(row)) {
        // Other rows do not reset the memory: network row 51, an ordinary row, then 51 again
        // queues 51 only once.
        if (mLastNetworkError[seat] == row) return;
        mLastNetworkError[seat] = row;
    }
    mRaised[seat].push_back(row);
}

void sQelErrorSystem::setupSeats(u32 stationA, u32 stationB) {
    mStation[0] = stationA;
    mStation[1] = stationB;
}

void sQelErrorSystem::setListeners(cQelGameControlSatellite* seat0, cQelGameControlSatellite* seat1) {
    mpListener[0] = seat0;
    mpListener[1] = seat1;
}
