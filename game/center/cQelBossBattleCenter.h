#pragma once
// The center's boss battle: the mode object of the boss battle's control.
// Its scene is still to come: for now every command it is given completes
// in the frame that sees it, so the controls that drive it run through.
// Frame thread only.

#include "game/common/cQelGameBase.h"

class cQelRoulette;

class cQelBossBattleCenter : public cQelGameBase {
    VX_DTI_DECLARE(cQelBossBattleCenter)

public:
    explicit cQelBossBattleCenter(cQelRoulette* roulette = nullptr) : mpRoulette(roulette) {}
    ~cQelBossBattleCenter() override = default;

    void update() override {
        if (mState != 0) resetStep();
    }
    void setBallNumber(s32 n) { mBallNumber = n; }
    void setBallKind(s32 kind) { mBallKind = kind; }
    void clearBallKind() { mBallKind = -1; }
    // The result step at the end of the game.
    void endResults() { mResultsEnded = 1; }

    s32 mBallNumber = 0;
    s32 mBallKind = -1;
    u8 mResultsEnded = 0;
    cQelRoulette* mpRoulette;
};
