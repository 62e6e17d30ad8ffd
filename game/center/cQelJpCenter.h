#pragma once
// The center's jackpot challenge: the mode object of the jackpot challenge's control.
// Its scene is still to come: for now every command it is given completes
// in the frame that sees it, so the controls that drive it run through.
// Frame thread only.

#include "game/common/cQelGameBase.h"

class cQelRoulette;

class cQelJpCenter : public cQelGameBase {
    VX_DTI_DECLARE(cQelJpCenter)

public:
    explicit cQelJpCenter(cQelRoulette* roulette = nullptr) : mpRoulette(roulette) {}
    ~cQelJpCenter() override = default;

    void update() override {
        if (mState != 0) resetStep();
    }

    cQelRoulette* mpRoulette;
};
