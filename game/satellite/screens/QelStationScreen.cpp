/*
 * Puts station screens and notices on a move line and keeps the shown unit in the caller's link.
 * Both ways of adding a unit run alike: the link's old unit is killed first, the unit system and
 * layout are checked, the station's low bit picks draw view and groups, and the link is set last,
 * once addUnit has succeeded. A unit that cannot be added is deleted here, so a caller must not
 * touch it after a false result.
 */
#include "game/satellite/screens/QelStationScreen.h"

#include "engine/core/sResource.h"
#include "engine/gui/rGUI.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "game/common/uExtGUIInstantDisp.h"

s32 qelDigitSequence(u32 value, u32 digit) {
    // Counting the digits first separates inner zeros from leading ones: 305 gives 10005, 10000
    // and 10003 for digits 0 to 2, then 10010. The count starts at 1, so the value 0 still shows
    // 10000.
    u32 shown = 1;
    for (u32 v = value / 10; v != 0; v /= 10) ++shown;
    if (digit >= shown) return 10010;
    for (u32 i = 0; i < digit; ++i) value /= 10;
    return 10000 + static_cast<s32>(value % 10);
}

bool qelHasLayout(const char* path) {
    sResource* resources = sResource::getInstance();
    if (!resources || !path) return false;
    // The lookup's reference is released below, so this tests presence and kind without holding
    // the layout.
    cResource* r = resources->getResource(&rGUI::DTI, path, sResource::REQ_LOOKUP);
    if (!r) return false;
    const bool ok = r->isKindOf(&rGUI::DTI);
    r->release();
    return ok;
}

bool qelAttachStationUnit(UnitLink& link, s32 station, const QelStationScreen& screen, uExtGUI* unit) {
    qelKillUnit(link);
    sUnit* units = sUnit::getInstance();
    if (!units || !qelHasLayout(screen.mPath)) {
        delete unit;
        return false;
    }
    rGUI* layout = uExtGUI::loadGuiResource(screen.mPath);
    unit->setResource(layout);
    layout->release();  // the unit keeps its own reference
    unit->setScreenLayer(screen.mScreenLayer);
    unit->setPriority(screen.mPriority);
    unit->setDrawView(qelStationDrawView(station));
    if (!units->addUnit(screen.mMoveLine, unit, (station & 1) ? screen.mGroupsRight : screen.mGroupsLeft)) {
        delete unit;
        return false;
    }
    link = unit;
    return true;
}

uExtGUIInstantDisp* qelShowStationScreen(UnitLink& link, s32 station, const QelStationScreen& screen) {
    auto* d = new uExtGUIInstantDisp();
    // On failure d has already been deleted, so nothing may use it.
    if (!qelAttachStationUnit(link, station, screen, d)) return nullptr;
    if (screen.mPart) d->setParts(screen.mPart);
    d->open();
    return d;
}

bool qelAddStationNotice(UnitLink& link, s32 station, cUnit* notice, const char* layout, u32 moveLine, u32 groupsLeft,
                         u32 groupsRight) {
    qelKillUnit(link);
    sUnit* units = sUnit::getInstance();
    if (!units || !qelHasLayout(layout)) {
        delete notice;
        return false;
    }
    notice->setDrawView(qelStationDrawView(station));
    if (!units->addUnit(moveLine, notice, (station & 1) ? groupsRight : groupsLeft)) {
        delete notice;
        return false;
    }
    link = notice;
    return true;
}

void qelKillUnit(UnitLink& link) {
    if (cUnit* u = link.get()) u->kill();
    link = nullptr;
}

uExtGUIInstantDisp* qelDisplayOf(const UnitLink& link) {
    cUnit* u = link.get();
    return u ? static_cast<uExtGUIInstantDisp*>(u->asKindOf(&uExtGUIInstantDisp::DTI)) : nullptr;
}
