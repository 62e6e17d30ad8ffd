#pragma once
// The premium game's prizes flying to a station on the center display: a
// chest, and a coin that shows its tier on a win counter when it arrives.
// Each removes itself when its show is over. Frame thread only.

#include "engine/model/uModel.h"
#include "engine/scene/UnitLink.h"

class uQelCenterPocketChest : public uModel {
    VX_DTI_DECLARE(uQelCenterPocketChest)

public:
    void setup(s32 station, s32 delay) {
        mStation = station;
        mDelay = delay;
    }
    void startup() override;
    void move() override;

    // Waits its delay, opens, then goes.
    enum class Step : s32 { Wait, Open, Done };
    Step mStep = Step::Wait;
    s32 mStation = 0;
    s32 mDelay = 0;
};

class uQelCenterPocketCoin : public uModel {
    VX_DTI_DECLARE(uQelCenterPocketCoin)

public:
    void setup(s32 station, s32 tier, s32 delay) {
        mStation = station;
        mTier = tier;
        mFrames = delay;
    }
    void startup() override;
    void move() override;

    // Waits its delay, spins, shows the win until it goes, then goes.
    enum class Step : s32 { Wait, Spin, ShowWin, Done };
    Step mStep = Step::Wait;
    s32 mStation = 0;
    s32 mTier = 1;
    s32 mFrames = 0;
    UnitLink mWin;
};
