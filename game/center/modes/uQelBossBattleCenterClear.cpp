/*
 * Gives the shared two-sided banner its layout path and priority 1500.
 */
#include "game/center/modes/uQelBossBattleCenterClear.h"

VX_DTI_DEFINE(uQelBossBattleCenterClear, cUnit, 0);

uQelBossBattleCenterClear::uQelBossBattleCenterClear()
    : uQelBossBattleNoticePair("ct\\boss\\ntc\\gui\\result_good", 1500) {}
