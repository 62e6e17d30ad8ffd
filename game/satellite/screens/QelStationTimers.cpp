/*
 * Copies the station's settings into the shared timer class during static initialisation. The tick
 * hook stays silent for a timer whose sound is off, and while no sound system exists.
 */
#include "game/satellite/screens/QelStationTimers.h"

#include "game/satellite/sound/cQelSoundSatellite.h"

namespace {

constexpr s32 kStationTickSe = 64;

void tickOnTheStation(uQelCommonTimerBase& timer, u32) {
    if (!timer.usesSound()) return;
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance())
        sound->requestSatelliteSe(static_cast<u32>(timer.getSatelliteNo()), kStationTickSe);
}

const uQelCommonTimerBase::ProgramSettings kStationTimers = {
    30,
    &tickOnTheStation,
    {"st\\cmn\\gui\\timebet", "st\\cmn\\gui\\timegame", "st\\cmn\\cpt\\gui\\timecont",
     "st\\cont\\cmn\\cpt\\gui\\timecont"},
    true,
};

// kStationTimers is defined above in the same file, so it is initialised before this copy is made.
const bool kStationTimersSet = [] {
    uQelCommonTimerBase::sProgram = kStationTimers;
    return true;
}();

}  // namespace

const uQelCommonTimerBase::ProgramSettings& qelStationTimerSettings() { return kStationTimers; }
