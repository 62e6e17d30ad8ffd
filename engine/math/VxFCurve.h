#pragma once
// Key-frame curves: the 36-byte curve key and the value of a curve between
// two keys. Pure functions; any thread.

#include "engine/base/VxTypes.h"

struct VxFCurveKey {
    static constexpr u32 kBytes = 36;
    enum Kind : s32 { KIND_DEFAULT = 0, KIND_HOLD = 1, KIND_LINEAR = 2, KIND_BEZIER = 3, KIND_HERMITE = 4 };

    s32 mFrame = 0;
    s32 mKind = 0;
    f32 mValue = 0.0f;
    f32 mTangentOut = 0.0f, mTangentIn = 0.0f;
    f32 mHermiteStart = 0.0f, mHermiteEnd = 0.0f;
    f32 mTimeOut = 0.0f, mTimeIn = 0.0f;

    // The little-endian 36-byte form.
    void read(const u8* p);
    void write(u8* p) const;
};

struct VxFCurve {
    // The curve at frame x between k0 and k1 by k0's kind: 0 the default
    // value d, 1 k0's value, 2 linear, 3 cubic Bezier (its time found by 21
    // bisection steps), 4 Hermite; other kinds give 0. Two keys on the same
    // frame give k0's end of the segment.
    static f32 evaluateKey(f32 x, const VxFCurveKey& k0, const VxFCurveKey& k1, f32 d);
};
