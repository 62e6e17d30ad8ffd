/*
 * Shows a station's marker from startup() until its close has played out, when move() removes it.
 * A close asked for while the marker is still opening is remembered and carried out by the first
 * move() that finds it open.
 */
#include "game/center/stage/uQelCenterMainBetTime.h"

#include "engine/gui/rGUI.h"
#include "game/center/screens/QelCenterUnits.h"

VX_DTI_DEFINE(uQelCenterMainBetTime, uExtGUIInstantDisp, 0);

f32 uQelCenterMainBetTime::angleOf(s32 station) {
    // Neighbours lie 54 degrees apart within stations 0-2 and 3-5, with 72 between the two groups,
    // as from 36 down through 0 to 324.
    static constexpr f32 kAngle[6] = {144.0f, 90.0f, 36.0f, 324.0f, 270.0f, 216.0f};
    return station >= 0 && station < 6 ? kAngle[station] : 0.0f;
}

void uQelCenterMainBetTime::startup() {
    rGUI* layout = qelCenterUnits::findLayout(kLayout);
    if (!layout) {
        kill();
        return;
    }
    setResource(layout);
    layout->release();
    setPriority(1000);
    setScreenLayer(20);
    setPosition(qelCenterUnits::kScreenX, qelCenterUnits::kScreenY);
    setParts("insmlt");
    findItemInParts("setmlt", kSeqLook);
    qelCenterUnits::turnObject(this, "Null_rot", angleOf(mStation));
    open();
}

void uQelCenterMainBetTime::closeWhenShown() {
    if (isOpen())
        close();
    else if (!isClosed() && getPhase() != PHASE_CLOSING)
        mClosePending = true;
}

void uQelCenterMainBetTime::move() {
    uExtGUIInstantDisp::move();
    if (mClosePending && isOpen()) {
        mClosePending = false;
        close();
    }
    if (isClosed()) kill();
}
