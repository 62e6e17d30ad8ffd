/*
 * Converts a float to a half by taking its bits apart and choosing a case by the biased exponent.
 */
#include "engine/math/VxHalf.h"

#include <cstring>

u16 vxFloatToHalf(f32 value) {
    u32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    const u32 sign = (bits >> 16) & 0x8000u;
    const u32 e = (bits >> 23) & 0xFFu;
    const u32 mantissa = bits & 0x7FFFFFu;
    if (e == 255 && mantissa != 0) {
        const u32 top = mantissa >> 13;
        return static_cast<u16>(sign | 0x7C00u | (top ? top : 1u));
    }
    if (e > 142) return static_cast<u16>(sign | 0x7C00u);
    // Rebiasing from 127 to 15 is an add of 16 in the 5-bit exponent field.
    if (e >= 113) return static_cast<u16>(sign | (((bits >> 13) + 0x4000u) & 0x7FFFu));
    // Denormal result: the implicit leading bit is made explicit, then shifted into place. 2^-15
    // has e = 112 and gives 0x200.
    if (e >= 102) return static_cast<u16>(sign | (((mantissa | 0x800000u) >> (113 - e)) >> 13));
    return 0;
}
