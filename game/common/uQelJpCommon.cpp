/*
 * Registers the jackpot base classes and counts a value's decimal digits, stopping at 6: 1234567
 * also gives 6.
 */
#include "game/common/uQelJpCommon.h"

VX_DTI_DEFINE(uQelJpCommon, cUnit, 0);
VX_DTI_DEFINE(uQelJpNotice, uQelJpCommon, 0);
VX_DTI_DEFINE(uQelJpUI, uQelJpCommon, 0);

s32 uQelJpCommon::getDigitCount(u32 value) {
    if (value < 10) return 1;
    if (value < 100) return 2;
    if (value < 1000) return 3;
    if (value < 10000) return 4;
    if (value < 100000) return 5;
    return 6;
}
