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
    return control.isEndRequest() && ++frames >= 60;
}

void qelCenterControls::runStart(cQelGameControlBase& control, cQelGameBase* mode, bool viewUp, u32& phase, u32& step,
                                 u32& frames) {
    if (phase == 0 && viewUp && startMode(control, mode)) {
        frames = 0;
        phase = 1;
        step = 2;
    } else if (phase == 1 && waitForGo(control, frames)) {
        phase = 2;
        step = 3;
    }
}
