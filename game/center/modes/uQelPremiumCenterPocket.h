#pragma once
// A wheel pocket of the premium game on the center display: it turns with
// the wheel and plays its hit when a character's throw lands in it. Frame
// thread only.

#include "game/center/roulette/uQelRoulettePocket.h"

class uQelPremiumCenterPocket : public uQelRoulettePocket {
    VX_DTI_DECLARE(uQelPremiumCenterPocket)

public:
    void startup() override;
    void move() override;
    void playHit();
    s32 getHits() const { return mHits; }

private:
    s32 mHits = 0;
};
