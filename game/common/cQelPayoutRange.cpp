/*
 * Draws a random payout between two bounds around a centre, uniformly or from a bell curve, as a
 * float or as an integer.
 */
#include "game/common/cQelPayoutRange.h"

#include "engine/base/VxBytes.h"
#include "engine/core/VxRandom.h"

namespace {
// The generator's next value times 2^-32: [0, 1).
f32 uniform(VxRandom& random) { return static_cast<f32>(static_cast<f64>(random.next()) * (1.0 / 4294967296.0)); }
}  // namespace

cQelPayoutRange cQelPayoutRange::read(const u8* p) {
    cQelPayoutRange r;
    r.mLower = readLEF32(p);
    r.mUpper = readLEF32(p + 4);
    r.mCentre = readLEF32(p + 8);
    r.mBell = p[12];
    return r;
}

void cQelPayoutRange::normalise() {
    if (mLower < 0.0f) mLower = 0.0f;
    if (mLower > mUpper) {
        const f32 t = mLower;
        mLower = mUpper;
        mUpper = t;
    }
    // A centre of zero means none was given and becomes the midpoint.
    if (mCentre == 0.0f) mCentre = (mLower + mUpper) * 0.5f;
    if (mCentre < mLower) mCentre = mLower;
    if (mCentre > mUpper) mCentre = mUpper;
}

f32 cQelPayoutRange::draw(VxRandom& random) const {
    const f32 lo = mLower < mUpper ? mLower : mUpper;
    const f32 hi = mLower < mUpper ? mUpper : mLower;
    if (lo > mCentre) return lo;
    if (mCentre > hi) return hi;
    const f32 below = mCentre - lo;
    const f32 above = hi - mCentre;
    // The nearer bound sets the spread on both sides: bounds 10 and 40 with centre 20 give values
    // from 10 to 30.
    const f32 w = below < above ? below : above;
    const f32 u = mBell ? VxRandom::getGaussian01() : uniform(random);
    const f32 v = (u - 0.5f) * w * 2.0f + mCentre;
    if (v <= lo) return lo;
    return v < hi ? v : hi;
}

s32 cQelPayoutRange::drawInt(VxRandom& random) const {
    const s32 v = static_cast<s32>(draw(random));
    // Tested first so that equal bounds return that bound; otherwise the upper one is excluded,
    // and 2 to 5 yields at most 4.
    if (static_cast<f32>(v) == mLower) return v;
    if (static_cast<f32>(v) == mUpper) return v - 1;
    return v;
}
