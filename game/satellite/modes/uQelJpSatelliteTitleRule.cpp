/*
 * Puts up a layout from a path, priority and frame limit that each constructor merely records:
 * startup binds the layout and opens it, and move times the shown phase and kills the unit once it
 * is closed.
 */
#include "game/satellite/modes/uQelJpSatelliteTitleRule.h"

#include "engine/gui/rGUI.h"

VX_DTI_DEFINE(uQelJpSatelliteDisplay, uExtGUIInstantDisp, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(uQelJpSatelliteTitleRule, uQelJpSatelliteDisplay, 0);
VX_DTI_DEFINE(uQelJpSatelliteJackPot, uQelJpSatelliteDisplay, 0);
VX_DTI_DEFINE(uQelJpSatellitePremiumGame, uQelJpSatelliteDisplay, 0);

uQelJpSatelliteDisplay::uQelJpSatelliteDisplay(const char* path, u32 priority, s32 closeAfter)
    : mpPath(path), mPriorityValue(priority), mCloseAfter(closeAfter) {}

uQelJpSatelliteTitleRule::uQelJpSatelliteTitleRule() : uQelJpSatelliteDisplay("st\\jp\\gui\\title_rule", 1600, 60) {}
uQelJpSatelliteJackPot::uQelJpSatelliteJackPot() : uQelJpSatelliteDisplay("st\\jp\\gui\\get_jp", 1900, -1) {}
uQelJpSatellitePremiumGame::uQelJpSatellitePremiumGame()
    : uQelJpSatelliteDisplay("st\\jp\\gui\\result_get", 2000, -1) {}

void uQelJpSatelliteDisplay::startup() {
    uExtGUIInstantDisp::startup();
    if (!mpPath) return;
    rGUI* layout = uExtGUI::loadGuiResource(mpPath);
    setResource(layout);
    layout->release();
    setPriority(mPriorityValue);
    setScreenLayer(10);
    setParts("insanm");
    open();
}

void uQelJpSatelliteDisplay::move() {
    uExtGUIInstantDisp::move();
    if (isClosed()) {
        kill();
        return;
    }
    if (getPhase() == PHASE_SHOWN) {
        // With a limit of 60, close is called in the 60th move that finds the shown phase. A limit
        // of -1 skips the increment too, so getShownFrames stays 0 for such a display.
        if (mCloseAfter >= 0 && ++mShownFrames >= mCloseAfter) close();
        // The flag is not cleared, so a request made during the in-animation takes effect once the
        // shown phase is reached.
        if (mCloseRequest) close();
    }
}
