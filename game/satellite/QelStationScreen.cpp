/*
 * Shows a layout as a display unit for one station and tracks it through a UnitLink that the
 * caller owns. Showing a screen kills what the link held, checks the layout, fills in the new
 * unit, adds it to the unit system and only then links and opens it.
 */
#include "game/satellite/QelStationScreen.h"

#include "engine/core/sResource.h"
#include "engine/gui/rGUI.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "game/common/uExtGUIInstantDisp.h"

bool qelHasLayout(const char* path) {
    sResource* resources = sResource::getInstance();
    if (!resources || !path) return false;
    cResource* r = resources->getResource(&rGUI::DTI, path, sResource::REQ_LOOKUP);
    if (!r) return false;
    const bool ok = r->isKindOf(&rGUI::DTI);
    r->release();
    return ok;
}

uExtGUIInstantDisp* qelShowStationScreen(UnitLink& link, s32 station, const QelStationScreen& screen) {
    // The old screen goes before the checks, so a failed call leaves the link empty rather than
    // still showing the earlier screen.
    qelKillUnit(link);
    sUnit* units = sUnit::getInstance();
    if (!units || !qelHasLayout(screen.mPath)) return nullptr;
    auto* d = new uExtGUIInstantDisp();
    rGUI* layout = uExtGUI::loadGuiResource(screen.mPath);
    d->setResource(layout);
    layout->release();  // the display keeps its own reference
    d->setScreenLayer(screen.mScreenLayer);
    d->setPriority(screen.mPriority);
    d->setDrawView(qelStationDrawView(station));
    if (screen.mPart) d->setParts(screen.mPart);
    if (!units->addUnit(screen.mMoveLine, d, (station & 1) ? screen.mGroupsRight : screen.mGroupsLeft)) {
        // A unit that was not added has no other owner, so it is deleted here and never reaches
        // the link.
        delete d;
        return nullptr;
    }
    link = d;
    d->open();
    return d;
}

void qelKillUnit(UnitLink& link) {
    if (cUnit* u = link.get()) u->kill();
    link = nullptr;
}

uExtGUIInstantDisp* qelDisplayOf(const UnitLink& link) {
    cUnit* u = link.get();
    return u ? static_cast<uExtGUIInstantDisp*>(u->asKindOf(&uExtGUIInstantDisp::DTI)) : nullptr;
}
