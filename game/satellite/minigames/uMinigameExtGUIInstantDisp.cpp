/*
 * Adds two optional steps around the base move: a one-time close before it and a kill after it.
 */
#include "game/satellite/minigames/uMinigameExtGUIInstantDisp.h"

VX_DTI_DEFINE(uMinigameExtGUIInstantDisp, uExtGUIInstantDisp, 0);

void uMinigameExtGUIInstantDisp::move() {
    if (mCloseWhenOpen && isOpen()) {
        close();
        // Cleared after use, so a later opening stays open unless asked again.
        mCloseWhenOpen = 0;
    }
    uExtGUIInstantDisp::move();
    if (mKillWhenClosed && isClosed()) kill();
}
