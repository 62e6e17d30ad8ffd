#pragma once
// The small bases of the jackpot screens: uQelJpCommon (the digit count of
// a value), the notice and UI bases, the ball counter's own class and the
// jackpot camera. Frame thread only.

#include "engine/scene/cUnit.h"
#include "engine/scene/uFreeCamera.h"
#include "game/common/uExtGUICounter.h"

class uQelJpCommon : public cUnit {
    VX_DTI_DECLARE(uQelJpCommon)

public:
    uQelJpCommon() = default;
    // 1 below 10, 2 below 100, 3 below 1000, 4 below 10000, 5 up to 99999,
    // 6 above.
    static s32 getDigitCount(u32 value);
};

class uQelJpNotice : public uQelJpCommon {
    VX_DTI_DECLARE(uQelJpNotice)

public:
    uQelJpNotice() = default;
};

class uQelJpUI : public uQelJpCommon {
    VX_DTI_DECLARE(uQelJpUI)

public:
    uQelJpUI() = default;

protected:
    u32 mWord0 = 0;
    u32 mWord1 = 0;
};

// The ball counter of the jackpot challenge.
class uGUIJpBallNum : public uExtGUICounterPlus {
    VX_DTI_DECLARE(uGUIJpBallNum)

public:
    uGUIJpBallNum() = default;
};

// The view of the jackpot challenge until a cut brings its own camera.
class uQelJpSatelliteCamera : public uFreeCamera {
    VX_DTI_DECLARE(uQelJpSatelliteCamera)

public:
    uQelJpSatelliteCamera();
};
