/*
 * Hands the shared two-sided banner another layout and priority 1600.
 */
#include "game/center/modes/uQelBossBattleCenterMiss.h"

VX_DTI_DEFINE(uQelBossBattleCenterMiss, cUnit, 0);

uQelBossBattleCenterMiss::uQelBossBattleCenterMiss()
    : uQelBossBattleNoticePair("ct\\boss\\ntc\\gui\\result_bad", 1600) {}
