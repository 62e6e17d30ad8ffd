#pragma once
// The boss battle's notice of a ball in the miss pocket (a two-sided banner).
// Frame thread only.

#include "game/center/modes/uQelBossBattleNoticePair.h"

class uQelBossBattleCenterMiss : public uQelBossBattleNoticePair {
    VX_DTI_DECLARE(uQelBossBattleCenterMiss)

public:
    uQelBossBattleCenterMiss();
};
