/*
 * Packs and unpacks curve keys and evaluates the segment between two of them. The first key's kind
 * picks the formula; the second key supplies its frame, its end value and its incoming handle. The
 * caller chooses the pair, as nothing here searches a key list or clamps x.
 */
#include "engine/math/VxFCurve.h"

#include <bit>

#include "engine/base/VxBytes.h"

namespace {

f32 bezier(f32 a, f32 b, f32 c, f32 d, f32 s) {
    const f32 t = 1.0f - s;
    return t * t * t * a + 3.0f * t * t * s * b + 3.0f * t * s * s * c + s * s * s * d;
}

}  // namespace

void VxFCurveKey::read(const u8* p) {
    mFrame = static_cast<s32>(readLE32(p));
    mKind = static_cast<s32>(readLE32(p + 4));
    mValue = readLEF32(p + 8);
    mTangentOut = readLEF32(p + 12);
    mTangentIn = readLEF32(p + 16);
    mHermiteStart = readLEF32(p + 20);
    mHermiteEnd = readLEF32(p + 24);
    mTimeOut = readLEF32(p + 28);
    mTimeIn = readLEF32(p + 32);
}

void VxFCurveKey::write(u8* p) const {
    writeLE32(p, static_cast<u32>(mFrame));
    writeLE32(p + 4, static_cast<u32>(mKind));
    // The array order must match the offsets in read, or a key would not survive a round trip.
    const f32 v[7] = {mValue, mTangentOut, mTangentIn, mHermiteStart, mHermiteEnd, mTimeOut, mTimeIn};
    for (int i = 0; i < 7; ++i) writeLE32(p + 8 + i * 4, std::bit_cast<u32>(v[i]));
}

f32 VxFCurve::evaluateKey(f32 x, const VxFCurveKey& k0, const VxFCurveKey& k1, f32 d) {
    const f32 f0 = static_cast<f32>(k0.mFrame), f1 = static_cast<f32>(k1.mFrame);
    const f32 span = f1 - f0;
    const f32 u = span != 0.0f ? (x - f0) / span : 0.0f;
    switch (k0.mKind) {
        case VxFCurveKey::KIND_DEFAULT: return d;
        case VxFCurveKey::KIND_HOLD: return k0.mValue;
        // Frames 10 and 20 with values 0 and 5 give u = 0.4 and the value 2 at x = 14; an x
        // outside the keys extrapolates.
        case VxFCurveKey::KIND_LINEAR: return k0.mValue + (k1.mValue - k0.mValue) * u;
        case VxFCurveKey::KIND_BEZIER: {
            // Time handles are offsets from their own key, so mTimeIn is negative for a handle
            // lying before k1. The search below relies on time rising with s.
            const f32 t1 = f0 + k0.mTimeOut, t2 = f1 + k1.mTimeIn;
            f32 lo = 0.0f, hi = 1.0f;
            for (int i = 0; i < 21; ++i) {
                const f32 mid = (lo + hi) * 0.5f;
                if (bezier(f0, t1, t2, f1, mid) < x)
                    lo = mid;
                else
                    hi = mid;
            }
            const f32 s = (lo + hi) * 0.5f;
            return bezier(k0.mValue, k0.mValue + k0.mTangentOut, k1.mValue + k1.mTangentIn, k1.mValue, s);
        }
        case VxFCurveKey::KIND_HERMITE: {
            const f32 u2 = u * u, u3 = u2 * u;
            // Hermite tangents are slopes per frame, hence the factor span; the Bezier ones are
            // plain value offsets.
            const f32 m0 = k0.mTangentOut * span, m1 = k1.mTangentIn * span;
            return (2.0f * u3 - 3.0f * u2 + 1.0f) * k0.mHermiteStart + (u3 - 2.0f * u2 + u) * m0 +
                (-2.0f * u3 + 3.0f * u2) * k1.mHermiteEnd + (u3 - u2) * m1;
        }
        default: return 0.0f;
    }
}
