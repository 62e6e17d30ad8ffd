#pragma once
// The boss battle's notice that the boss is defeated (a two-sided banner).
// Frame thread only.

#include "game/center/modes/uQelBossBattleNoticePair.h"

class uQelBossBattleCenterClear : public uQelBossBattleNoticePair {
    VX_DTI_DECLARE(uQelBossBattleCenterClear)

public:
    uQelBossBattleCenterClear();
};
