/*
 * Looks up both data pointers through the flow singleton; without one, pointers set earlier stay
 * as they are.
 */
#include "game/satellite/records/QelSeatSources.h"

#include "game/satellite/state/cQelSatelliteFlowServices.h"

void QelSeatSources::takeSeatSources(s32 station) {
    if (cQelSatelliteFlowServices* system = cQelSatelliteFlowServices::getInstance()) {
        mpSeat = system->getDataSatellite(static_cast<u32>(station));
        mpCommon = system->getDataCommon();
    }
}
