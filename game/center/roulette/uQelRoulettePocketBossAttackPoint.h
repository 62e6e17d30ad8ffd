#pragma once
// The boss's attack-point count over one roulette pocket in a boss battle:
// two digit items of "ct\boss\ntc\gui\atkpoint". A count that grows replays
// the notice's opening and lifts it 50 above its neighbours until the
// replay is over. Counts of 17 and more leave the digits as they were.
//
// Created and removed by its pocket. Frame thread only.

#include "game/center/roulette/uQelRoulettePocketNotice.h"

class uQelRoulettePocketBossAttackPoint : public uQelRoulettePocketNotice {
    VX_DTI_DECLARE(uQelRoulettePocketBossAttackPoint)

public:
    static constexpr const char* kLayout = "ct\\boss\\ntc\\gui\\atkpoint";
    static constexpr u32 kRaise = 50;

    explicit uQelRoulettePocketBossAttackPoint(u8 count = 1) : mCount(count) {}

    bool setup() override;
    void move() override;
    // The count shown; see the head of the file.
    void setCount(u32 count);

    u8 mCount = 1;
    bool mRaise = false;

private:
    void showDigits();
};
