#pragma once
// The small bases of the jackpot screens that both programs register:
// uQelJpCommon (the digit count of a value) and the notice and UI bases.
// Frame thread only.

#include "engine/scene/cUnit.h"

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
