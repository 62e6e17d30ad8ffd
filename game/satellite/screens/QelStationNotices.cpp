#include "game/satellite/screens/QelStationNotices.h"

#include "game/common/uQelNotice.h"
#include "game/satellite/flow/cQelSoundSatellite.h"
#include "game/satellite/screens/uQelEffectGUI.h"

void qelStationNoticeSound(s32 seat, s32 se) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance())
        sound->requestSatelliteSe(static_cast<u32>(seat), se);
}

void qelStationNoticeLaunch(cUnit* target) {
    if (auto* icon = dynamic_cast<uQelEffectShootBase*>(target)) icon->placeAtStart();
}

namespace station_notices {
const bool kStationNoticeHooksSet = [] {
    QelNoticeHooks::sSeatSound = &qelStationNoticeSound;
    QelNoticeHooks::sLaunchTarget = &qelStationNoticeLaunch;
    return true;
}();
}  // namespace station_notices
