/*
 * Latches a close request that comes too early, for move() to carry out.
 */
#include "game/satellite/station/uQelCashEntryGUIDisp.h"

VX_DTI_DEFINE(uQelCashEntryGUIDisp, uExtGUIInstantDisp, 0);

uQelCashEntryGUIDisp::~uQelCashEntryGUIDisp() = default;

void uQelCashEntryGUIDisp::requestClose() {
    if (isOpen()) {
        mClosePending = 0;
        close();
    } else {
        mClosePending = 1;
    }
}

void uQelCashEntryGUIDisp::move() {
    uExtGUIInstantDisp::move();
    // Tested after the base move, so an opening finished there is closed in the same frame.
    if (mClosePending && isOpen()) {
        mClosePending = 0;
        close();
    }
}
