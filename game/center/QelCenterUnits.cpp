/*
 * Helpers that look up a layout, turn a null object inside it and attach child units, each
 * reporting failure by its return value so that the caller can go on without the part.
 */
#include "game/center/QelCenterUnits.h"

#include <cstdio>

#include "engine/core/sResource.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/scene/sUnit.h"

namespace qelCenterUnits {

rGUI* findLayout(const char* path) {
    sResource* resources = sResource::getInstance();
    cResource* r = resources && path ? resources->getResource(&rGUI::DTI, path, sResource::REQ_LOOKUP) : nullptr;
    // The lookup's result may be of another class; its reference is given back here because the
    // caller gets null.
    if (r && !r->isKindOf(&rGUI::DTI)) {
        r->release();
        r = nullptr;
    }
    if (!r) std::fprintf(stderr, "center event: layout not found [%s]; it is not shown\n", path ? path : "");
    return static_cast<rGUI*>(r);
}

bool turnObject(uGUI* gui, const char* name, f32 degrees) {
    cGUIObject* o = gui ? gui->findObjectByName(name) : nullptr;
    auto* null = o ? o->as<cGUIObjNull>() : nullptr;
    if (!null) return false;
    null->setRotationDeg(degrees);
    return true;
}

bool addChild(cUnit* parent, cUnit* child, u32 line) {
    sUnit* units = sUnit::getInstance();
    if (!child) return false;
    if (parent) child->setDrawView(parent->getDrawView());
    // Without a parent the child joins group 0. After false the caller must not touch the child
    // pointer.
    if (!units || !units->addUnit(line, child, parent ? parent->getUnitGroup() : 0)) {
        delete child;
        return false;
    }
    return true;
}

}  // namespace qelCenterUnits
