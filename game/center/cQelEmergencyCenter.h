#pragma once
// The center's emergency sea battle, and in its lucky role the lucky challenge: the mode object of both games' controls.
// Its scene is still to come: for now every command it is given completes
// in the frame that sees it, so the controls that drive it run through.
// Frame thread only.

#include "game/common/cQelGameBase.h"

class cQelRoulette;

class cQelEmergencyCenter : public cQelGameBase {
    VX_DTI_DECLARE(cQelEmergencyCenter)

public:
    explicit cQelEmergencyCenter(cQelRoulette* roulette = nullptr) : mpRoulette(roulette) {}
    ~cQelEmergencyCenter() override = default;

    void update() override {
        if (mState != 0) resetStep();
    }
    void setBallNumber(s32 n) { mBallNumber = n; }
    void setBallKind(s32 kind) { mBallKind = kind; }
    // The current kind moves to the last kind; the current becomes -1.
    void clearBallKind() {
        mLastBallKind = mBallKind;
        mBallKind = -1;
    }
    void switchToLucky() { mLucky = 1; }
    // With lucky pending kind 1: one of its four lucky counters reached 3.
    bool isLuckyDone() const { return false; }
    void closeBetMarkers() {}

    u32 mLucky = 0;
    s32 mBallNumber = 0;
    s32 mBallKind = -1;
    s32 mLastBallKind = -1;
    cQelRoulette* mpRoulette;
};
