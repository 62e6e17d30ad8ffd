/*
 * Connects the wipes' seat sound to the sound system during static initialisation. The instance is
 * looked up at each call, and without one the request is dropped.
 */
#include "game/satellite/screens/QelStationWipes.h"

#include "game/common/uQelWipeSatellite.h"
#include "game/satellite/sound/cQelSoundSatellite.h"

void qelStationWipeSound(u32 seat, s32 se) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance()) sound->requestSatelliteSe(seat, se);
}

namespace station_wipes {
const bool kStationWipeSoundSet = [] {
    uQelWipeSatellite::sSeatSound = &qelStationWipeSound;
    return true;
}();
}  // namespace station_wipes
