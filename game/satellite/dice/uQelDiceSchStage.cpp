/*
 * Starts its timeline paused and hidden, and lets it run only after claimDiceTracks has given the
 * track units the seat's view and groups.
 */
#include "game/satellite/dice/uQelDiceSchStage.h"

#include "engine/gui/rScheduler.h"
#include "game/satellite/dice/QelDiceSeat.h"
#include "game/satellite/dice/uQelDiceSchStage05.h"

VX_DTI_DEFINE(uQelDiceSchStage, uScheduler, 0);

rScheduler* loadSchedulerOrDie(const char* path) {
    return static_cast<rScheduler*>(loadResourceOrDie(&rScheduler::DTI, path));
}

void uQelDiceSchStage::setup(const Setup& s) {
    mView = s.mView;
    mpPath = s.mPath;
    mStation = s.mStation;
}

void uQelDiceSchStage::startup() {
    rScheduler* timeline = loadSchedulerOrDie(mpPath);
    setScheduler(timeline);
    timeline->release();
    setDrawView(mView);
    setDisplaySwitch(false);
    setPause(true);
    mLoop = true;
}

void uQelDiceSchStage::move() {
    uScheduler::move();
    // mBound limits the claim to a single pass; later moves end here and just advance the
    // timeline.
    if (mBound) return;
    claimDiceTracks(this, mView, mStation);
    setPause(false);
    mBound = 1;
}
