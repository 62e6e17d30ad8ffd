/*
 * Drives one station's special game mode through a small state machine: 0 prepares the mode, 1
 * waits for an end request, 2 waits for the seat's center code, and 8 is the resting state after
 * an end or a suspension. The base class does all the stepping, and the derived controls mostly
 * just choose the mode kind.
 */
#include "game/satellite/cQelSpecialModeControls.h"

#include "engine/scene/sUnit.h"
#include "game/common/cQelDataSatellite.h"

VX_DTI_DEFINE(cQelModeControlSatellite, cQelGameControlBase, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(cQelLuckyChallengeControlSatellite, cQelModeControlSatellite, 0);
VX_DTI_DEFINE(cQelJpChallengeControlSatellite, cQelModeControlSatellite, 0);
VX_DTI_DEFINE(cQelJpWaitControlSatellite, cQelModeControlSatellite, 0);
VX_DTI_DEFINE(cQelPremiumGameControlSatellite, cQelModeControlSatellite, 0);

cQelModeControlSatellite::cQelModeControlSatellite(s32 station, cQelGameBaseSatellite::eModeKind kind)
    : mStation(station), mKind(kind) {
    takeSeatSources(station);
}

cQelModeControlSatellite::~cQelModeControlSatellite() { cQelGameBaseSatellite::destroy(mpMode); }

void cQelModeControlSatellite::init() {
    // A repeated call keeps the existing mode and only tries its preparation again.
    if (!mpMode) {
        cQelGameBaseSatellite::cCreateArgs args;
        args.mStation = mStation;
        mpMode = cQelGameBaseSatellite::create(mKind, args);
    }
    // A mode that is not built in counts as prepared: the control follows
    // the end handshake without it.
    if (!mpMode || mpMode->init()) {
        // A mode prepared here gets its first update at once; otherwise the state stays 0 and
        // update() retries the preparation.
        if (mpMode) mpMode->update();
        mReady = true;
        mState = 1;
    }
}

void cQelModeControlSatellite::update() {
    // A suspend request alone stays pending until an end request joins it. State 8 then skips the
    // end handshake, so mEnded is not set on this path.
    if (mSuspendRequest && mEndRequest) {
        if (!mSuspended) {
            if (sUnit* units = sUnit::getInstance())
                units->setGroupEnable(20u + (static_cast<u32>(mStation) & 1u), false);
            if (mpMode) mpMode->suspend();
        }
        mSuspendRequest = false;
        mResumeRequest = false;
        mSuspended = true;
        mState = 8;
    }
    switch (mState) {
        case 0:
            if (mpMode && mpMode->init()) {
                mReady = true;
                mState = 1;
            }
            break;
        case 1:
            if (!mEndRequest) break;
            mEnding = true;
            mState = 2;
            break;
        case 2:
            if (!mpSeat || !mpSeat->isCenterCode(1)) break;
            mpSeat->setPhase(1);
            mEnded = true;
            mState = 8;
            break;
        default: break;
    }
    if (mReady && mpMode && !mSuspended) mpMode->update();
}

cQelLuckyChallengeControlSatellite::cQelLuckyChallengeControlSatellite(s32 station, cQelCockpitSatellite* cockpit)
    : cQelModeControlSatellite(station, cQelGameBaseSatellite::MODE_LUCKY_2), mpCockpit(cockpit) {}

void cQelLuckyChallengeControlSatellite::init() {
    // The kind must be settled before the base init, which creates the mode from mKind.
    if (mpSeat && mpSeat->getLuckyVersion() == 1) mKind = cQelGameBaseSatellite::MODE_LUCKY_1;
    cQelModeControlSatellite::init();
}
