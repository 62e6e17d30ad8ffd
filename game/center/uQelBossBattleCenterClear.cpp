/*
 * Hands a unit's life over to qelBossNoticePair: startup opens the two "result_good" copies, move
 * steps them each frame, and the unit kills itself when the step reports the end.
 */
#include "game/center/uQelBossBattleCenterClear.h"

#include "game/center/uQelBossBattleNoticePair.h"

VX_DTI_DEFINE(uQelBossBattleCenterClear, cUnit, 0);

// Covers a unit destroyed without kill(); after kill() the links are empty and this does nothing.
uQelBossBattleCenterClear::~uQelBossBattleCenterClear() { qelBossNoticePair::kill(mDisplay); }

void uQelBossBattleCenterClear::startup() {
    mHasLayout = qelBossNoticePair::open(mDisplay, "ct\\boss\\ntc\\gui\\result_good", 1500, getUnitGroup());
}

void uQelBossBattleCenterClear::move() {
    if (qelBossNoticePair::step(mDisplay, mHasLayout, mFrames, kShownFrames)) kill();
}

void uQelBossBattleCenterClear::kill() {
    qelBossNoticePair::kill(mDisplay);
    cUnit::kill();
}
