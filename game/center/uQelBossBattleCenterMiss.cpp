/*
 * Drives the "result_bad" pair through qelBossNoticePair, stepping it each frame until it reports
 * the end and the unit kills itself.
 */
#include "game/center/uQelBossBattleCenterMiss.h"

#include "game/center/uQelBossBattleNoticePair.h"

VX_DTI_DEFINE(uQelBossBattleCenterMiss, cUnit, 0);

uQelBossBattleCenterMiss::~uQelBossBattleCenterMiss() { qelBossNoticePair::kill(mDisplay); }

void uQelBossBattleCenterMiss::startup() {
    mHasLayout = qelBossNoticePair::open(mDisplay, "ct\\boss\\ntc\\gui\\result_bad", 1600, getUnitGroup());
}

void uQelBossBattleCenterMiss::move() {
    if (qelBossNoticePair::step(mDisplay, mHasLayout, mFrames, kShownFrames)) kill();
}

// The copies are units of their own, so they are taken down before this one goes.
void uQelBossBattleCenterMiss::kill() {
    qelBossNoticePair::kill(mDisplay);
    cUnit::kill();
}
