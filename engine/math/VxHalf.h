#pragma once
// IEEE 754 half floats made from floats by truncation, as vertex data
// stores them. Pure functions; any thread.

#include "engine/base/VxTypes.h"

// One float as a half float: no rounding; exponents past the half range
// give infinity (NaN keeps its top ten mantissa bits, at least bit 0);
// the smallest give denormals, and below those +0 (the sign dropped).
u16 vxFloatToHalf(f32 value);

// A pair of half floats (x first, as a vertex stores them).
struct VxHalf2 {
    u16 x = 0;
    u16 y = 0;

    VxHalf2() = default;
    VxHalf2(f32 a, f32 b) : x(vxFloatToHalf(a)), y(vxFloatToHalf(b)) {}
};
static_assert(sizeof(VxHalf2) == 4);
