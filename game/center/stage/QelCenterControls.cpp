/*
 * Shared steps that hold a control, start its mode object and time its wait for the go, keeping no
 * state of their own.
 */
#include "game/center/stage/QelCenterControls.h"

#include "engine/scene/sUnit.h"
#include "game/center/roulette/cQelRoulette.h"
#include "game/common/cQelGameControlBase.h"

void qelCenterControls::abort(cQelGameControlBase& control, u32 group, cQelGameBase* mode, cQelRoulette* roulette) {
    if (sUnit* units = sUnit::getInstance()) {
        units->setGroupEnable(group, false);
        units->setGroupEnable(18, false);
    }
    if (mode) mode->suspend();
    if (roulette) roulette->suspend();
    control.setSuspended(true);
}

bool qelCenterControls::startMode(cQelGameControlBase& control, cQelGameBase* mode) {
    if (!mode || !mode->init()) return false;
    control.setReady(true);
    return true;
}

bool qelCenterControls::waitForGo(const cQelGameControlBase& control, u32& frames) {
    // The && stops the count while isEndRequest() is false but does not clear it, so frames must
    // be 0 when the wait begins.
    return control.isEndRequest() && ++frames >= 60;
}
