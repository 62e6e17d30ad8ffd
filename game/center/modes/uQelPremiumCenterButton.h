#pragma once
// The premium game's displays on the center display: a station's rule
// button and win counter (turned towards the station), the star and the
// congratulations (two copies for both sides). A display whose layout is
// missing shows nothing and removes itself. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uExtGUIInstantDisp.h"

class uQelPremiumCenterButton : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uQelPremiumCenterButton)

public:
    static constexpr s32 kTurn[6] = {202, 130, 76, 22, 310, 256};
    void setStation(s32 station) { mStation = station; }
    void startup() override;
    void move() override;

    s32 mStation = 0;
};

class uQelPremiumCenterWin : public uExtGUICounterPlus {
    VX_DTI_DECLARE(uQelPremiumCenterWin)

public:
    static constexpr s32 kTurn[6] = {144, 90, 36, 324, 270, 216};
    void setValue(s32 value, s32 station) {
        mWinValue = value;
        mStation = station;
    }
    void startup() override;
    void move() override;
    s32 getDigitStyle() const { return mFigure; }

    s32 mWinValue = 0;
    s32 mStation = 0;
    s32 mShownFrames = 0;
};

class uQelPremiumCenterStar : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uQelPremiumCenterStar)

public:
    void startup() override;
};

class uQelPremiumCenterCongratulations : public cUnit {
    VX_DTI_DECLARE(uQelPremiumCenterCongratulations)

public:
    ~uQelPremiumCenterCongratulations() override;
    void startup() override;

    UnitLink mDisp[2];
};
