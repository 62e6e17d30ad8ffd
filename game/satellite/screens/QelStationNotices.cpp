/*
 * Installs the shared notices' sound hook during static initialisation. Each call looks up the
 * sound system again and drops the request when there is none.
 */
#include "game/satellite/screens/QelStationNotices.h"

#include "game/common/uQelNotice.h"
#include "game/satellite/sound/cQelSoundSatellite.h"

void qelStationNoticeSound(s32 seat, s32 se) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance())
        sound->requestSatelliteSe(static_cast<u32>(seat), se);
}

namespace station_notices {
const bool kStationNoticeSoundSet = [] {
    QelNoticeHooks::sSeatSound = &qelStationNoticeSound;
    return true;
}();
}  // namespace station_notices
