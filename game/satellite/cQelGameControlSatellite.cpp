/*
 * Runs the start of a station's game control and its hold bits. A requested start takes effect in
 * the next update, which clears the busy state.
 */
#include "game/satellite/cQelGameControlSatellite.h"

VX_DTI_DEFINE(cQelGameControlSatellite, VxObject, 0);

void cQelGameControlSatellite::reset() {
    mHolds = 0;
    mStartRequest = false;
    mStarted = false;
    mBusy = true;
}

void cQelGameControlSatellite::update() {
    if (mStartRequest && !mStarted) {
        mStarted = true;
        mBusy = false;
    }
}

void cQelGameControlSatellite::stop() {
    mStarted = false;
    mStartRequest = false;
}

// Holds and releases count only while the game control runs.
void cQelGameControlSatellite::hold(u32 reason) {
    if (!mStarted) return;
    // The reason is a bit number, not a mask: HOLD_ERROR is 2 and sets the value 4.
    mHolds |= 1u << reason;
}

void cQelGameControlSatellite::release(u32 reason) {
    if (!mStarted) return;
    mHolds &= ~(1u << reason);
}
