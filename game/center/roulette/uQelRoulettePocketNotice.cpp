/*
 * Binds a notice to its layout and keeps it turned to an angle that may be set before the layout
 * is loaded.
 */
#include "game/center/roulette/uQelRoulettePocketNotice.h"

#include "engine/gui/cGUIObject.h"
#include "engine/gui/rGUI.h"
#include "game/center/screens/QelCenterUnits.h"

VX_DTI_DEFINE(uQelRoulettePocketNotice, uExtGUIInstantDisp, VxDTI::ATTR_ABSTRACT);

bool uQelRoulettePocketNotice::bindLayout(const char* path) {
    rGUI* layout = qelCenterUnits::findLayout(path);
    if (!layout) return false;
    setResource(layout);
    layout->release();
    setPosition(qelCenterUnits::kScreenX, qelCenterUnits::kScreenY);
    cGUIObject* o = findObjectByName("Null_rot");
    // A missing object, or one of another type, leaves mpRot null; setAngle then only stores the
    // angle.
    mpRot = o && o->as<cGUIObjNull>() ? o : nullptr;
    return true;
}

void uQelRoulettePocketNotice::setAngle(f32 degrees) {
    mAngle = degrees;
    if (mpRot) static_cast<cGUIObjNull*>(mpRot)->setRotationDeg(degrees);
}

void uQelRoulettePocketNotice::startup() {
    uExtGUIInstantDisp::startup();
    if (!setup()) {
        kill();
        return;
    }
    // Applies the angle stored before setup had found the object to turn.
    setAngle(mAngle);
}

void uQelRoulettePocketNotice::move() {
    uExtGUIInstantDisp::move();
    if (isClosed()) kill();
}
