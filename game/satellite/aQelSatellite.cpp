/*
 * Passes the area's start and its resource release on to sQelSystem, and skips that call when
 * there is no system.
 */
#include "game/satellite/aQelSatellite.h"

#include "game/satellite/sQelSystem.h"

VX_DTI_DEFINE(aQelSatellite, cArea, 0);

void aQelSatellite::start() {
    if (sQelSystem* system = sQelSystem::getInstance()) system->start();
}

void aQelSatellite::releaseResource() {
    if (sQelSystem* system = sQelSystem::getInstance()) system->releaseStationObjects();
    cArea::releaseResource();
}
