/*
 * Steps a state machine by at most one case per update, picked by mState * 100 + mSubState, so
 * state 9 with sub-state 53 runs case 953. A normal round end goes through 1, 953, 956 and 957 and
 * comes back to 1. Requests arrive as flags and take effect in update(); the round end completes
 * only after acknowledgeHold() has been called from outside.
 */
#include "game/satellite/cQelMainGameControlSatellite.h"

#include "game/common/cQelDataSatellite.h"
#include "game/satellite/cQelGameControlMiniGameChange.h"

VX_DTI_DEFINE(cQelMainGameControlSatellite, cQelGameControlBase, 0);

cQelMainGameControlSatellite::cQelMainGameControlSatellite(s32 station, cQelDiceControl* dice,
                                                           cQelBossBattleControlSatellite2* boss, cQelViewControl* view,
                                                           cQelCockpitSatellite* cockpit,
                                                           cQelGameControlMiniGameChange* change,
                                                           cQelGameSelectControl* select,
                                                           cQelBeginnerModeControl* beginner)
    : mStation(station), mpDice(dice), mpBoss(boss), mpView(view), mpCockpit(cockpit), mpChange(change),
      mpSelect(select), mpBeginner(beginner) {
    takeSeatSources(station);
}

void cQelMainGameControlSatellite::init() {
    mState = 0;
    mSubState = 0;
}

void cQelMainGameControlSatellite::update() {
    // Suspension: carried out at once; the control waits for the resume.
    if (mSuspendRequest) {
        // A resume asked for before this point is dropped, so only a later one gets past case
        // 1166.
        mSuspendRequest = false;
        mResumeRequest = false;
        mSuspended = true;
        mState = 11;
        mSubState = 66;
    }
    switch (mState * 100 + mSubState) {
        case 0:
            mReady = true;
            mSubState = 1;
            break;
        case 1:
            if (!mEndRequest) return;
            if (mpChange) mpChange->setEnabled(true);
            // With both flags down hasPendingCarry() is false, whichever way the round is left
            // below.
            mStockPresent = false;
            mPremiereCopy = false;
            if (mLeaveForSpecial) {
                // This way out skips the handshake: mEnding, mEnded and mPendingHold are not
                // raised.
                mState = 11;
                mSubState = 67;
                return;
            }
            // The round itself: the station answers the round's end at once.
            mEnding = true;
            mState = 9;
            mSubState = 53;
            break;
        case 953:
            if (!mpSeat || !mpSeat->isCenterCode(1)) return;
            mpSeat->setPhase(1);
            // acknowledgeHold() turns this into mHold, which case 956 waits for; called earlier,
            // it does nothing.
            mPendingHold = true;
            mEnded = true;
            mSubState = 56;
            break;
        case 956:
            if (!mHold) return;
            mLateBet = false;
            mSubState = 57;
            break;
        case 957:
            mHold = false;
            clearRequests();
            // Left set, the request would end the next round as soon as case 1 ran.
            mEndRequest = false;
            mState = 0;
            mSubState = 1;
            break;
        case 1166:
            if (!mResumeRequest) return;
            mSubState = 67;
            break;
        default: break;
    }
}
