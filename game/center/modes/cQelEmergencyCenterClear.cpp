/*
 * Steps a frame counter through a fixed schedule and has the scene spawn the unit of each entry
 * whose frame comes up. The links it keeps, one per entry, let the destructor kill what is still
 * alive.
 */
#include "game/center/modes/cQelEmergencyCenterClear.h"

#include "engine/scene/cUnit.h"

VX_DTI_DEFINE(cQelEmergencyCenterClear, VxObject, 0);

const cQelEmergencyCenterClear::Entry cQelEmergencyCenterClear::kSchedule[kEntries] = {
    {0, KIND_SALVAGE_SHIP, 0.0f}, {250, KIND_PELVO, 65.0f},     {450, KIND_SUBMARINE_SHIP, 0.0f},
    {580, KIND_FINT, 70.0f},      {720, KIND_PELVO, 57.0f},     {900, KIND_WHITE_SHIP, 0.0f},
    {1030, KIND_FINT, 70.0f},     {1040, KIND_FINT, 57.0f},     {1200, KIND_VARN, 65.0f},
    {1350, KIND_MURK_SHIP, 0.0f}, {1520, KIND_PELVO, 55.0f},    {1520, KIND_PELVO, 75.0f},
    {1650, KIND_FINT, 65.0f},     {1800, KIND_FIREWORKS, 0.0f},
};

cQelEmergencyCenterClear::~cQelEmergencyCenterClear() {
    for (UnitLink& link : mUnit)
        if (cUnit* u = link.get()) u->kill();
}

void cQelEmergencyCenterClear::update() {
    for (u32 i = 0; i < kEntries; ++i) {
        const Entry& e = kSchedule[i];
        if (e.frame != mFrame || !mpScene) continue;
        if (e.kind == KIND_FIREWORKS) {
            if (cUnit* old = mUnit[i].get()) old->kill();
            mUnit[i] = mpScene->spawnFireworks(mLayer, mGroups);
        } else if (!mUnit[i].get()) {
            mUnit[i] = mpScene->spawnParadeUnit(e.kind, e.radius, mLayer, mGroups);
        }
    }
    // The counter comes to rest at 1801, one past the last entry, so the fireworks of frame 1800
    // are made once and not again on later calls.
    if (mFrame <= kLastFrame) ++mFrame;
}
