#include "game/satellite/records/QelSeatSources.h"

#include "game/satellite/flow/sQelSystem.h"

void QelSeatSources::takeSeatSources(s32 station) {
    if (sQelSystem* system = sQelSystem::getInstance()) {
        mpSeat = system->getDataSatellite(static_cast<u32>(station));
        mpCommon = system->getDataCommon();
    }
}
