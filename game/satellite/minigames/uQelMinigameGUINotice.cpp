/*
 * Gives three display classes the same frame-counted timing through one shared template, run
 * before each base class's own step.
 */
#include "game/satellite/minigames/uQelMinigameGUINotice.h"

VX_DTI_DEFINE(uQelMinigameGUINotice, uExtGUIInstantDisp, 0);
VX_DTI_DEFINE(uQelMinigameGUINoticeCounter, uExtGUISimpleCounter, 0);
VX_DTI_DEFINE(uQelMinigameGUINoticeCounterPlus, uExtGUICounterPlus, 0);

namespace {

// The delay and the duration of a timed display, one frame.
template <class D>
void stepTimes(D& display, s32* delay, s32& duration) {
    // A delay of 3 opens the display on the third move; 0 means no timed opening.
    if (delay && *delay != 0 && --*delay == 0) display.open();
    // Frames count only while the display is open, so the delay does not shorten them. The -1 set
    // by endShow stops the count.
    if (display.isOpen() && duration > 0 && --duration == 0) display.endShow();
}

}  // namespace

void uQelMinigameGUINotice::endShow() {
    mDuration = -1;
    close();
}

void uQelMinigameGUINotice::move() {
    stepTimes(*this, &mOpenDelay, mDuration);
    uExtGUIInstantDisp::move();
}

void uQelMinigameGUINoticeCounter::endShow() {
    mDuration = -1;
    close();
}

void uQelMinigameGUINoticeCounter::move() {
    stepTimes(*this, &mOpenDelay, mDuration);
    uExtGUISimpleCounter::move();
}

void uQelMinigameGUINoticeCounterPlus::endShow() {
    mDuration = -1;
    close();
}

void uQelMinigameGUINoticeCounterPlus::move() {
    stepTimes(*this, nullptr, mDuration);
    uExtGUICounterPlus::move();
}
