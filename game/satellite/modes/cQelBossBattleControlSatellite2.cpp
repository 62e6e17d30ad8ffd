/*
 * Drives one station's boss battle mode: createMode replaces the old mode with a fresh one, update
 * calls its init each frame until that returns true and calls its update from the next frame on,
 * and destroyMode resets the pocket and the prepared flag.
 */
#include "game/satellite/modes/cQelBossBattleControlSatellite2.h"

#include "game/satellite/seat/cQelGameBaseSatellite.h"

VX_DTI_DEFINE(cQelBossBattleControlSatellite2, cQelGameControlBase, 0);

cQelBossBattleControlSatellite2::~cQelBossBattleControlSatellite2() { destroyMode(); }

void cQelBossBattleControlSatellite2::update() {
    if (mSuspended || !mpMode) return;
    if (mPrepared)
        mpMode->update();
    else
        mPrepared = mpMode->init();
}

void cQelBossBattleControlSatellite2::suspend() {
    mSuspendRequest = true;
    if (mpMode) mpMode->suspend();
}

void cQelBossBattleControlSatellite2::resume() {
    mResumeRequest = true;
    if (mpMode) mpMode->resume();
}

void cQelBossBattleControlSatellite2::createMode() {
    destroyMode();
    cQelGameBaseSatellite::cCreateArgs args;
    args.mStation = mStation;
    args.mpView = mpView;
    mpMode = cQelGameBaseSatellite::create(cQelGameBaseSatellite::MODE_BOSS_BATTLE, args);
}

void cQelBossBattleControlSatellite2::destroyMode() {
    cQelGameBaseSatellite::destroy(mpMode);
    mLastPocket = -1;
    mPrepared = false;
}

// The pocket is remembered even when there is no mode to attack with it.
void cQelBossBattleControlSatellite2::setPocket(s32 pocket) {
    if (mpMode) mpMode->setAttack(pocket);
    mLastPocket = pocket;
}
