/*
 * Stores a disable that arrives in the hidden phase; move hands it to the base class before that
 * frame's base step runs.
 */
#include "game/satellite/minigames/uQelMinigameButton.h"

VX_DTI_DEFINE(uQelMinigameButton, uExtGUIButton, 0);

void uQelMinigameButton::setEnable(bool on) {
    if (!on && getPhase() == PHASE_HIDDEN) {
        mPendingValue = 0;
        mPending = 1;
        return;
    }
    mPending = 0;
    uExtGUIButton::setEnable(on);
}

void uQelMinigameButton::move() {
    if (mPending && isEnabled()) {
        mPending = 0;
        uExtGUIButton::setEnable(mPendingValue != 0);
    }
    uExtGUIButton::move();
}
