/*
 * Plays one looping timeline for a dice station and puts the units it spawns on that station's
 * view and groups. setup must come before startup, which loads the stored path and leaves the
 * timeline paused. The first move binds the units, lifts the pause and sets mBound, so later moves
 * only advance the timeline.
 */
#include "game/satellite/uQelDiceSchStage.h"

#include "engine/gui/rScheduler.h"
#include "engine/scene/sUnit.h"
#include "game/satellite/QelDiceSeat.h"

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
    setStatusBit14(false);
    setPause(true);
    mLoop = true;
}

void uQelDiceSchStage::move() {
    uScheduler::move();
    if (mBound) return;
    sUnit* units = sUnit::getInstance();
    // Station parity picks one group of each pair: station 2 gives groups 18 and 20, station 3
    // gives 19 and 21. Group 22 is common to both.
    const u32 odd = static_cast<u32>(mStation) & 1u;
    for (u32 i = 0; i < getUnitTrackNum(); ++i) {
        cUnit* u = getTrackObject(i);
        if (!u || !u->isKindOf(&cUnit::DTI)) continue;
        u->setDrawView(mView);
        if (!units) continue;
        units->addUnitToGroup(u, 22);
        units->addUnitToGroup(u, 18 + odd);
        units->addUnitToGroup(u, 20 + odd);
    }
    setPause(false);
    mBound = 1;
}
