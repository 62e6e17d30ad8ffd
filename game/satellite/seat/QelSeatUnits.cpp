/*
 * Looks up resident resources and puts seat GUI units on a move line with them. References are
 * counted by hand, so each early exit gives back what the lookup took. A unit that cannot be
 * placed is deleted, so callers must go on with the returned pointer and not with the one they
 * passed in.
 */
#include "game/satellite/seat/QelSeatUnits.h"

#include "engine/core/sResource.h"
#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"
#include "game/common/uExtGUI.h"

cResource* qelLookUpResource(const VxDTI* cls, const char* path) {
    sResource* resources = sResource::getInstance();
    cResource* r = resources && path ? resources->getResource(cls, path, sResource::REQ_LOOKUP) : nullptr;
    // The lookup has already taken a reference, which must be given back before a resource of
    // another class is dropped.
    if (r && !r->isKindOf(cls)) {
        r->release();
        r = nullptr;
    }
    return r;
}

rGUI* qelFindResidentLayout(const char* path) { return qelLookUp<rGUI>(path); }

uExtGUI* qelPlaceSeatUnit(uExtGUI* unit, const char* path, u32 line, u32 layer, u32 priority, u32 view, u64 groups) {
    if (!unit) return nullptr;
    rGUI* layout = qelFindResidentLayout(path);
    sUnit* units = sUnit::getInstance();
    if (!layout || !units) {
        if (layout) layout->release();
        delete unit;
        return nullptr;
    }
    unit->setResource(layout);
    layout->release();
    unit->setScreenLayer(layer);
    unit->setPriority(priority);
    unit->setDrawView(view);
    if (!units->addUnit(line, unit, groups)) {
        delete unit;
        return nullptr;
    }
    return unit;
}
