#pragma once
// A range of a payout table: lower and upper bound, centre, and whether a
// draw over it is bell-shaped (else uniform). In a table file it is 16
// little-endian bytes: three f32 and a flag byte with three of padding.

#include "engine/base/VxTypes.h"

class VxRandom;

struct cQelPayoutRange {
    static constexpr u32 kFileSize = 16;

    f32 mLower = 0.0f;
    f32 mUpper = 0.0f;
    f32 mCentre = 0.0f;
    u8 mBell = 0;

    // From the table bytes (16 readable bytes).
    static cQelPayoutRange read(const u8* p);
    // A negative lower bound becomes 0, reversed bounds are swapped, a
    // centre of 0 becomes the middle, a centre outside the bounds the
    // nearest bound.
    void normalise();
    // A draw about the centre, within the bounds; u is the generator's
    // uniform draw, or the bell-shaped one when the flag is set.
    f32 draw(VxRandom& random) const;
    // The draw truncated; the upper bound itself only when both bounds meet.
    s32 drawInt(VxRandom& random) const;
};
