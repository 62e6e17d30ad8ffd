/*
 * Turns a tap into a change request in three stages: a tap on a slot without a bet arms it, a slot
 * reaching kind 1 makes it active, and it ends when no slot has kind 1.
 */
#include "game/satellite/station/cQelGameControlMiniGameChange.h"

#include "engine/app/sMain.h"
#include "game/common/sQelGesture.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(cQelGameControlMiniGameChange, VxObject, 0);

bool cQelGameControlMiniGameChange::isPanelTapped(u32 slot) const {
    const sQelGesture* g = sQelGesture::getInstance();
    return g && g->isPressedSlotButton(static_cast<u32>(mStation), slot, 6);
}

void cQelGameControlMiniGameChange::setEnabled(bool on) {
    // Switching drops a request that is armed but not yet active; an active one survives.
    if (on != mEnabled && mArmed && !mActive) mArmed = false;
    mEnabled = on;
}

void cQelGameControlMiniGameChange::update() {
    if (const sMain* main = sMain::getInstance(); main && main->isFramePaused()) return;
    // Cleared before the enabled test, so a disabled control reports no old tap; a paused frame
    // keeps the last one.
    for (bool& t : mTapped) t = false;
    if (!mEnabled || !mpSeat) return;
    bool selecting = false;
    for (u32 slot = 0; slot < 3; ++slot) selecting = selecting || mpSeat->getUnitKind(slot) == 1;
    if (!mArmed) {
        for (u32 slot = 0; slot < 3; ++slot) {
            if (isPanelTapped(slot) && mpSeat->getUnitBet(slot) == 0) {
                mTapped[slot] = true;
                mArmed = true;
                break;
            }
        }
    } else if (!mActive) {
        if (selecting) mActive = true;
    } else if (!selecting) {
        mArmed = false;
        mActive = false;
    }
}
