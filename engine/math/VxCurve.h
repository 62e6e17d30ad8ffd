#pragma once
// The engine's two scalar curve types: the ease curve (a cubic Bezier from 0
// to 1 with two inner control values) and the eight-key Hermite curve (keys
// on [0, 1], values clamped to [0, 1]). Pure functions; any thread.

#include "engine/base/VxTypes.h"

// The two inner control values of an ease curve; the ends are 0 and 1.
struct VxEaseCurve {
    f32 mC1 = 1.0f / 3.0f;
    f32 mC2 = 2.0f / 3.0f;
};

// Eight keys x0..x7 rising along [0, 1], then their values y0..y7. The curve
// ends at the first key equal to 1.
struct VxHermiteCurve {
    static constexpr u32 kKeys = 8;
    f32 mX[kKeys] = {};
    f32 mY[kKeys] = {};
};

// (3c1 - 3c2 + 1) x^3 + (3c2 - 6c1) x^2 + 3c1 x; neither x nor the result
// is clamped. Control values 1/3 and 2/3 give the identity.
f32 evaluateEaseCurve(const VxEaseCurve& curve, f32 x);
f32 evaluateEaseCurve(f32 c1, f32 c2, f32 x);

// The value at x, in [0, 1]. Below the first key: the first value. At or
// above 1: the value of the first key equal to 1, when there is one. A key
// that repeats exactly (a segment of width 0) gives that segment its start
// value; the result is never a NaN or an infinity.
f32 evaluateHermiteCurve(const VxHermiteCurve& curve, f32 x);
