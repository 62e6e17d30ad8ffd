#pragma once
// The three self-contained displays of the jackpot challenge: the title
// rule (closes itself 60 frames after its in-animation), the jackpot won
// (closes on request) and the premium game won (never closes by itself).
// Each loads its layout at start-up, opens and kills itself once closed.

#include "game/common/uExtGUIInstantDisp.h"

class uQelJpSatelliteDisplay : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uQelJpSatelliteDisplay)

public:
    void startup() override;
    void move() override;
    void requestClose() { mCloseRequest = true; }
    s32 getShownFrames() const { return mShownFrames; }

protected:
    uQelJpSatelliteDisplay(const char* path, u32 priority, s32 closeAfter);
    uQelJpSatelliteDisplay() = default;
    const char* mpPath = nullptr;
    u32 mPriorityValue = 0;
    s32 mCloseAfter = -1;  // shown frames after the in-animation; -1 never
    s32 mShownFrames = 0;
    bool mCloseRequest = false;
};

class uQelJpSatelliteTitleRule : public uQelJpSatelliteDisplay {
    VX_DTI_DECLARE(uQelJpSatelliteTitleRule)

public:
    uQelJpSatelliteTitleRule();
};

class uQelJpSatelliteJackPot : public uQelJpSatelliteDisplay {
    VX_DTI_DECLARE(uQelJpSatelliteJackPot)

public:
    uQelJpSatelliteJackPot();
};

class uQelJpSatellitePremiumGame : public uQelJpSatelliteDisplay {
    VX_DTI_DECLARE(uQelJpSatellitePremiumGame)

public:
    uQelJpSatellitePremiumGame();
};
