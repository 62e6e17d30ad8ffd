#pragma once
// The center's premium game: the mode object of the premium game's control.
// Its scene is still to come: for now every command it is given completes
// in the frame that sees it, so the controls that drive it run through.
// Frame thread only.

#include "game/common/cQelGameBase.h"

class cQelRoulette;

class cQelPremiumCenter : public cQelGameBase {
    VX_DTI_DECLARE(cQelPremiumCenter)

public:
    explicit cQelPremiumCenter(cQelRoulette* roulette = nullptr) : mpRoulette(roulette) {}
    ~cQelPremiumCenter() override = default;

    void update() override {
        if (mState != 0) resetStep();
    }
    // The premium game's time is over.
    void endTime() { mTimeOver = 1; }
    u8 mTimeOver = 0;
    cQelRoulette* mpRoulette;
};
