/*
 * Puts the center's timer settings into the shared timer class before main runs, and hands out the
 * same settings on request.
 */
#include "game/center/screens/QelCenterTimers.h"

#include "game/center/sound/cQelSoundCenter.h"

namespace {

constexpr s32 kCenterTickSe = 11;

// Both arguments are ignored, so the tick sounds the same for each timer and second.
void tickOnTheCenter(uQelCommonTimerBase&, u32) {
    if (cQelSoundCenter* sound = cQelSoundCenter::getInstance()) sound->playSe(kCenterTickSe);
}

const uQelCommonTimerBase::ProgramSettings kCenterTimers = {
    60,
    &tickOnTheCenter,
    {nullptr, "ct\\cmn\\gui\\timegame", nullptr, nullptr},
    false,
};

const bool kCenterTimersSet = [] {
    uQelCommonTimerBase::sProgram = kCenterTimers;
    return true;
}();

}  // namespace

const uQelCommonTimerBase::ProgramSettings& qelCenterTimerSettings() { return kCenterTimers; }
