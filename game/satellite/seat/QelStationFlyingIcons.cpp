/*
 * Connects the shared flying icons to the satellite. A static initialiser fills the function table
 * uQelEffectShootBase::sProgram with the four qelStationIcon functions, which reach the seat's
 * data, views and sounds through the singletons at each call. Separately, qelInstallFlyingIcons()
 * gives cQelSeatUnits the functions that make the cockpit's icons.
 */
#include "game/satellite/seat/QelStationFlyingIcons.h"

#include "game/common/uQelEffectGUI.h"
#include "game/satellite/screens/cQelViewControl.h"
#include "game/satellite/seat/cQelSeatUnits.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"

cQelSeatWins* qelStationIconSeatData(u32 seat) {
    const cQelSatelliteFlowServices* system = cQelSatelliteFlowServices::getInstance();
    // Null while the flow services do not exist, so users of the table have to check for it.
    return system ? system->getDataSatellite(seat) : nullptr;
}

s32 qelStationIconSlotView(u32 seat, u32 slot) {
    const cQelSatelliteFlowServices* system = cQelSatelliteFlowServices::getInstance();
    const cQelViewControl* view = system ? system->getViewControl() : nullptr;
    // View 0 is also the answer when the services or the view control are missing.
    return view ? view->getMiniViewRole(seat, slot) : 0;
}

void qelStationIconSound(u32 seat, s32 se) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance()) sound->requestSatelliteSe(seat, se);
}

void qelStationIconJingle(u32 seat, s32 jingle) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance()) sound->requestSatelliteJingle(seat, jingle);
}

namespace station_flying_icons {
// The value itself carries nothing; the constant exists so that its initialiser runs at program
// start and fills the table without an explicit call. The functions look up their singletons only
// when called, so none of those has to exist yet.
const bool kStationFlyingIconsSet = [] {
    uQelEffectShootBase::ProgramServices& program = uQelEffectShootBase::sProgram;
    program.mSeatData = &qelStationIconSeatData;
    program.mSlotView = &qelStationIconSlotView;
    program.mSeatSound = &qelStationIconSound;
    program.mSeatJingle = &qelStationIconJingle;
    return true;
}();
}  // namespace station_flying_icons

// ---- The seat units' flying icons ----

// Each is made standing still: the notice that shows the win launches it
// from its start (qelLaunchNoticeTarget), so it neither flies nor lands
// before the player has seen what it carries.

namespace qel_flying_icons {

// Like the two makers below, returns a new icon that is on no move line yet; adding it is left to
// the caller. Movement is switched off after start(), so the icon is set up for its station but
// waits there.
cUnit* makeJpFromBoss(s32 station) {
    auto* icon = new uQelEffectGUIGetJpFromBoss();
    icon->start(static_cast<u32>(station));
    icon->setMove(false);
    return icon;
}

cUnit* makeGetDice(s32 station) {
    auto* icon = new uQelEffectGUIGetDice();
    icon->start(static_cast<u32>(station), 0);
    icon->setMove(false);
    return icon;
}

cUnit* makeGetDicePremium(s32 station) {
    auto* icon = new uQelEffectGUIGetDicePremium();
    icon->start(static_cast<u32>(station), 0);
    icon->setMove(false);
    return icon;
}

}  // namespace qel_flying_icons

void qelInstallFlyingIcons(bool on) {
    // Null in a maker's place removes it, so one function serves for both installing and removing.
    cQelSeatUnits::setIconMaker(cQelSeatUnits::ICON_JP_FROM_BOSS, on ? &qel_flying_icons::makeJpFromBoss : nullptr);
    cQelSeatUnits::setIconMaker(cQelSeatUnits::ICON_GET_DICE, on ? &qel_flying_icons::makeGetDice : nullptr);
    cQelSeatUnits::setIconMaker(cQelSeatUnits::ICON_GET_DICE_PREMIUM,
                                on ? &qel_flying_icons::makeGetDicePremium : nullptr);
}
