#pragma once
// The normal game's stage on the center screen (also the title between
// games): the mode object of the normal game's control, driven by the same
// numbered commands as the roulette. It keeps the kind and number of the
// current ball, the stage drawn for the game and the music state.
//
// The stage's timelines, character and bet-time markers are still to come:
// every command completes in the frame that sees it. Frame thread only.

#include "game/common/cQelGameBase.h"

class cQelRoulette;

class cQelCenterMain : public cQelGameBase {
    VX_DTI_DECLARE(cQelCenterMain)

public:
    explicit cQelCenterMain(cQelRoulette* roulette = nullptr) : mpRoulette(roulette) {}
    ~cQelCenterMain() override = default;

    void update() override;

    void setBallKind(s32 kind) { mBallKind = kind; }
    // The bet-time markers close (mStep 2).
    void closeBetTime() {
        if (mStep == 1) mStep = 2;
    }
    void setBossMusic(bool on) {
        mStreamChanged = on;
        mBossStream = on;
    }

    cQelRoulette* mpRoulette;
    s32 mLastState = 0;
    s32 mStep = 0;
    s32 mBallKind = -1;
    s32 mStreamNo = 1;
    s32 mStage = 0;
    bool mStreamChanged = false;
    bool mBossStream = false;
    s32 mBallCount = 0;
};
