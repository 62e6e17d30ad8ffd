/*
 * Evaluates keyframe tracks stored as little-endian bytes into floats, integers, vectors, angles
 * and packed colours, and supplies cubic bases for scalars and vectors. A typed evaluator searches
 * the keys for the input time, then hands the result and a small key reader to one shared
 * interpolation routine; linear colours skip that routine and blend bytes. Random ranges are
 * applied as a key is read, so a curve stays continuous only while the caller repeats the same
 * random value. The evaluators do no bounds checks, so resolveTrack has to vet a track in resource
 * data first.
 */
#include "engine/effect/ParticleTrack.h"

#include "engine/base/VxBytes.h"

namespace ParticleTrack {

namespace {

template <u32 N>
struct Val {
    f32 v[N];
};

u32 keyTime(const u8* keys, u32 keySize, u32 i) { return readLE32(keys + size_t{i} * keySize); }

// The search of both variants; the fraction is written by the caller's
// form (float or 8-bit).
template <bool Eight>
void search(KeySearch* out, u32 n, const u8* keys, u32 keySize, bool loop, u32 input) {
    *out = {n, 0, loop, STATE_FIRST, 0.0f, 0};
    // Fewer than two keys leave index 0 with STATE_FIRST; the evaluators test the count before
    // reading that key, so an empty track has no key read.
    if (n < 2) return;
    const u32 first = keyTime(keys, keySize, 0), last = keyTime(keys, keySize, n - 1);
    if (loop && last > first) {
        if (input == first || input == last) return;
        // With keys from 10 to 40 the period is 30: input 55 becomes 10 + 15 = 25 and input 5
        // becomes 40 - 5 = 35.
        const u32 period = last - first;
        if (input < first)
            input = last - ((first - input) % period);
        else if (input > last)
            input = first + ((input - last) % period);
    } else {
        // Without a wrap period a looping track is read like a plain one.
        if (input <= first) return;
        if (input >= last) {
            out->mState = STATE_LAST;
            out->mIndex = n - 1;
            return;
        }
    }
    for (u32 i = 1; i < n; ++i) {
        const u32 t = keyTime(keys, keySize, i);
        if (t == input) {
            out->mState = STATE_ON_KEY;
            out->mIndex = i;
            return;
        }
        if (t > input) {
            // The walk passed key i - 1 because its time is not above input, so t0 <= input < t
            // and the divisor cannot be zero.
            const u32 t0 = keyTime(keys, keySize, i - 1);
            out->mState = STATE_BETWEEN;
            out->mIndex = i - 1;
            // Three frames into a gap of four give 192 in the 8-bit form and 0.75 in the other.
            if constexpr (Eight)
                out->mFraction8 = ((input - t0) << 8) / (t - t0);
            else
                out->mFraction = static_cast<f32>(input - t0) / static_cast<f32>(t - t0);
            return;
        }
    }
    // Unsorted key times: the walk found no later key.
    out->mState = STATE_LAST;
    out->mIndex = n - 1;
}

// Blends the key values around the search result by the kind. `key` gives
// key i's value; answers false for the kinds without a curve (the caller
// then returns its default).
template <u32 N, class KeyFn>
bool interpolate(const KeySearch& s, u32 kind, f32 x, KeyFn key, Val<N>* out) {
    const u32 n = s.mCount, i = s.mIndex;
    if (n == 0) return false;
    // An exact or clamped hit needs no curve, so kinds above 3 still answer a key's value here and
    // fail only between keys.
    if (s.mState != STATE_BETWEEN || kind == 3) {
        *out = key(i);
        return true;
    }
    if (kind > 3) return false;
    const bool loop = s.mLoop;
    // The closing segment of a loop blends toward key 0, not the last key: with 5 keys, segment 3
    // runs from key 3 to key 0. Between two keys n is at least 2, so n - 2 cannot wrap.
    const u32 next = loop && i == n - 2 ? 0 : i + 1;
    auto linear = [&] {
        const Val<N> a = key(i), b = key(next);
        for (u32 c = 0; c < N; ++c) out->v[c] = a.v[c] * (1.0f - x) + b.v[c] * x;
        return true;
    };
    if (kind == 0) return linear();
    if (kind == 1) {
        // The curve leaves key i with this segment's difference as its slope and arrives with the
        // next segment's, hence the third key. Keys 0, 10, 30 at x = 0.5 give m0 = 10, m1 = 20 and
        // a result of 3.75, where a linear blend gives 5.
        u32 n1 = i + 1, n2 = i + 2;
        if (loop) {
            n1 = i >= n - 2 ? 0 : i + 1;
            n2 = n1 < n - 2 ? n1 + 1 : 0;
        } else if (i + 2 >= n) {
            return linear();
        }
        const Val<N> p0 = key(i), p1 = key(n1), p2 = key(n2);
        for (u32 c = 0; c < N; ++c) {
            const f32 m0 = p1.v[c] - p0.v[c], m1 = p2.v[c] - p1.v[c];
            const f32 a = 2.0f * p0.v[c] - 2.0f * p1.v[c] + m0 + m1;
            const f32 b = 3.0f * p1.v[c] - 3.0f * p0.v[c] - 2.0f * m0 - m1;
            out->v[c] = ((a * x + b) * x + m0) * x + p0.v[c];
        }
        return true;
    }
    // Four-key cubic: needs four keys.
    if (n < 4) return linear();
    // k is the window of four keys and s3 the share of it that lies before segment i. The end
    // segments of a plain track lack a neighbour on one side, so the window shifts inward and the
    // segment fills its first or last third instead of the middle one.
    u32 k[4];
    f32 s3;
    if (!loop) {
        if (i == 0) {
            k[0] = 0, k[1] = 1, k[2] = 2, k[3] = 3;
            s3 = 0.0f;
        } else if (i == n - 2) {
            k[0] = i - 2, k[1] = i - 1, k[2] = i, k[3] = i + 1;
            s3 = 0.6666667f;
        } else {
            k[0] = i - 1, k[1] = i, k[2] = i + 1, k[3] = i + 2;
            s3 = 0.33333334f;
        }
    } else {
        // Looped windows leave out the last key and wrap over the rest: with 4 keys, segment 0
        // reads 2, 0, 1, 2 and segment 2 reads 1, 2, 0, 1.
        s3 = 0.33333334f;
        if (i == 0) {
            k[0] = n - 2, k[1] = 0, k[2] = 1, k[3] = 2;
        } else if (i == n - 3) {
            k[0] = i - 1, k[1] = i, k[2] = i + 1, k[3] = 0;
        } else if (i == n - 2) {
            k[0] = i - 1, k[1] = i, k[2] = 0, k[3] = 1;
        } else {
            k[0] = i - 1, k[1] = i, k[2] = i + 1, k[3] = i + 2;
        }
    }
    // The basis meets its keys at 0, 1, 2 and 3, so they count as evenly spaced whatever their
    // times. For x = 0.5, u is 0.5 in a plain track's first segment, 1.5 in a middle one and 2.5
    // in the last.
    const f32 u = (x * 0.33333334f + s3) * 3.0f;
    const Val<N> q0 = key(k[0]), q1 = key(k[1]), q2 = key(k[2]), q3 = key(k[3]);
    for (u32 c = 0; c < N; ++c) {
        f32 co[4];
        fourPointCubic(co, q0.v[c], q1.v[c], q2.v[c], q3.v[c]);
        out->v[c] = evaluateCubic(co, u);
    }
    return true;
}

// Key values by type.
f32 rangedFloat(const u8* at, f32 r) { return readLEF32(at) + readLEF32(at + 4) * r; }

s32 rangedAngle(const u8* at, u32 R) {
    const s32 base = static_cast<s32>(readLE32(at));
    const u32 range = readLE32(at + 4);
    if (range == 0) return base;
    // A full range would make range + 1 wrap to 0 and divide by zero, so R is taken whole.
    // Otherwise base -100, range 200 and R 450 give 450 mod 201 = 48, so -52.
    const u32 extra = range == 0xFFFFFFFFu ? R : R % (range + 1);
    return static_cast<s32>(static_cast<u32>(base) + extra);
}

u32 channel(u32 c, u32 k) { return (c >> (8 * k)) & 0xFF; }

u32 weighted(u32 a, u32 b, u32 w) {
    u32 out = 0;
    for (u32 k = 0; k < 4; ++k) {
        const s32 ca = static_cast<s32>(channel(a, k)), cb = static_cast<s32>(channel(b, k));
        // The difference is signed so that a falling channel works: 200 toward 100 at w = 128 is
        // 200 + (-12800 >> 8) = 150. A weight of 256 reaches b exactly.
        const s32 v = ca + (((cb - ca) * static_cast<s32>(w)) >> 8);
        out |= (static_cast<u32>(v) & 0xFF) << (8 * k);
    }
    return out;
}

u32 colorKey(const u8* keys, u32 i, bool fixed, u32 w) {
    const u8* at = keys + size_t{i} * kColorKey + 4;
    const u32 a = readLE32(at);
    return fixed ? a : weighted(a, readLE32(at + 4), w);
}

u32 colorEvaluate(u32 n, const u8* keys, bool loop, u32 kind, u32 input, u32 w, bool fixed) {
    KeySearch s;
    findTrackKey8(&s, n, keys, kColorKey, loop, input);
    if (n == 0) return 0xFFFFFFFFu;
    if (s.mState != STATE_BETWEEN || kind == 3) return colorKey(keys, s.mIndex, fixed, w);
    if (kind > 3) return 0xFFFFFFFFu;
    if (kind == 0) {
        const u32 next = loop && s.mIndex == n - 2 ? 0 : s.mIndex + 1;
        return blendColor8(colorKey(keys, s.mIndex, fixed, w), colorKey(keys, next, fixed, w), s.mFraction8);
    }
    auto key = [&](u32 i) {
        const u32 c = colorKey(keys, i, fixed, w);
        Val<4> v;
        for (u32 k = 0; k < 4; ++k) v.v[k] = static_cast<f32>(channel(c, k));
        return v;
    };
    Val<4> v;
    // Kinds 1 and 2 between two keys cannot fail, so the answer is dropped. The cubic can swing
    // outside 0 to 255, which the clamped packing absorbs.
    interpolate<4>(s, kind, static_cast<f32>(s.mFraction8) / 256.0f, key, &v);
    return packColorClamped(v.v);
}

f32 scalarEvaluate(u32 n, const u8* keys, bool loop, u32 kind, u32 input, f32 r) {
    KeySearch s;
    findTrackKey(&s, n, keys, kScalarKey, loop, input);
    auto key = [&](u32 i) { return Val<1>{{rangedFloat(keys + size_t{i} * kScalarKey + 4, r)}}; };
    Val<1> v;
    return interpolate<1>(s, kind, s.mFraction, key, &v) ? v.v[0] : 0.0f;
}

u32 vectorEvaluate(VxVector4* out, u32 n, const u8* keys, bool loop, u32 kind, u32 input, const f32 r3[3]) {
    KeySearch s;
    findTrackKey(&s, n, keys, kVectorKey, loop, input);
    auto key = [&](u32 i) {
        const u8* at = keys + size_t{i} * kVectorKey + 4;
        return Val<3>{{rangedFloat(at, r3[0]), rangedFloat(at + 8, r3[1]), rangedFloat(at + 16, r3[2])}};
    };
    Val<3> v;
    if (!interpolate<3>(s, kind, s.mFraction, key, &v)) v = {{0.0f, 0.0f, 0.0f}};
    *out = {v.v[0], v.v[1], v.v[2], 0.0f};
    return s.mState;
}

}  // namespace

const u8* resolveTrack(const u8* base, u32 offset, const u8* end, u32 keySize) {
    // The header must fit before it can be read; its count then sets the room for the keys. Three
    // scalar keys need 4 + 3 x 12 = 40 bytes.
    if (!base || offset == 0 || base + offset < base || end - base < static_cast<ptrdiff_t>(offset) + 4) return nullptr;
    const u8* track = base + offset;
    const u32 n = keyCount(readLE32(track));
    if (end - track < static_cast<ptrdiff_t>(4 + size_t{n} * keySize)) return nullptr;
    return track;
}

void findTrackKey(KeySearch* out, u32 n, const u8* keys, u32 keySize, bool loop, u32 input) {
    search<false>(out, n, keys, keySize, loop, input);
}

void findTrackKey8(KeySearch* out, u32 n, const u8* keys, u32 keySize, bool loop, u32 input) {
    search<true>(out, n, keys, keySize, loop, input);
}

f32 evaluateScalarTrack(const u8* track, u32 input, f32 r) {
    const u32 h = readLE32(track);
    return scalarEvaluate(keyCount(h), track + 4, (h & LOOP) != 0, interpolation(h), input, r);
}

f32 evaluateScalarKeys(u32 n, const u8* keys, bool loop, u32 kind, u32 input, f32 r) {
    return scalarEvaluate(n, keys, loop, kind, input, r);
}

u32 evaluateIntTrack(const u8* track, u32 input, u32 R) {
    const u32 h = readLE32(track);
    const u32 n = keyCount(h);
    const u8* keys = track + 4;
    KeySearch s;
    findTrackKey(&s, n, keys, kIntKey, (h & LOOP) != 0, input);
    auto key = [&](u32 i) {
        const u8* at = keys + size_t{i} * kIntKey + 4;
        return Val<1>{{static_cast<f32>(rangedU16(readLE16(at), readLE16(at + 2), R))}};
    };
    Val<1> v;
    if (!interpolate<1>(s, interpolation(h), s.mFraction, key, &v)) return 0;
    // Truncation toward zero through a 64-bit integer, low 32 bits kept;
    // values beyond its range are held at its ends.
    const f32 f = v.v[0];
    // Casting a float outside the 64-bit range is undefined, hence the limits just inside it. A
    // curve that dips to -1.5 truncates to -1 and comes back as 0xFFFFFFFF.
    const s64 t = f >= 9.2e18f ? INT64_MAX : f <= -9.2e18f ? INT64_MIN : static_cast<s64>(f);
    return static_cast<u32>(static_cast<u64>(t));
}

void evaluateVector2Track(f32 out[2], const u8* track, u32 input, const f32 r2[2]) {
    const u32 h = readLE32(track);
    const u32 n = keyCount(h);
    const u8* keys = track + 4;
    KeySearch s;
    findTrackKey(&s, n, keys, kVector2Key, (h & LOOP) != 0, input);
    auto key = [&](u32 i) {
        const u8* at = keys + size_t{i} * kVector2Key + 4;
        return Val<2>{{rangedFloat(at, r2[0]), rangedFloat(at + 8, r2[1])}};
    };
    Val<2> v;
    if (!interpolate<2>(s, interpolation(h), s.mFraction, key, &v)) v = {{0.0f, 0.0f}};
    out[0] = v.v[0];
    out[1] = v.v[1];
}

void evaluateVectorTrack(VxVector4* out, const u8* track, u32 input, const f32 r3[3], u32* state) {
    const u32 h = readLE32(track);
    const u32 st = vectorEvaluate(out, keyCount(h), track + 4, (h & LOOP) != 0, interpolation(h), input, r3);
    if (state) *state = st;
}

void evaluateVectorKeys(VxVector4* out, u32 n, const u8* keys, bool loop, u32 kind, u32 input, const f32 r3[3]) {
    vectorEvaluate(out, n, keys, loop, kind, input, r3);
}

void evaluateAngleTrack(VxVector4* out, const u8* track, u32 input, const u32 R3[3]) {
    const u32 h = readLE32(track);
    const u32 n = keyCount(h);
    const u8* keys = track + 4;
    KeySearch s;
    findTrackKey(&s, n, keys, kAngleKey, (h & LOOP) != 0, input);
    auto key = [&](u32 i) {
        const u8* at = keys + size_t{i} * kAngleKey + 4;
        return Val<3>{{static_cast<f32>(rangedAngle(at, R3[0])), static_cast<f32>(rangedAngle(at + 8, R3[1])),
                       static_cast<f32>(rangedAngle(at + 16, R3[2]))}};
    };
    Val<3> v;
    // The blend runs in raw angle units and seeks no shorter way round: a linear track from 0 to
    // 4096 passes 2048, or pi, at its middle.
    if (!interpolate<3>(s, interpolation(h), s.mFraction, key, &v)) v = {{0.0f, 0.0f, 0.0f}};
    *out = {v.v[0] * kAngleToRadian, v.v[1] * kAngleToRadian, v.v[2] * kAngleToRadian, 0.0f};
}

void evaluateColorTrack(u32* out, const u8* track, u32 input, u32 w) {
    const u32 h = readLE32(track);
    *out = colorEvaluate(keyCount(h), track + 4, (h & LOOP) != 0, interpolation(h), input, w, (h & FIXED_COLOR) != 0);
}

u32 evaluateColorKeys(u32 n, const u8* keys, bool loop, u32 kind, u32 input, u32 w) {
    return colorEvaluate(n, keys, loop, kind, input, w, false);
}

f32 evaluateFourKeyCurve(const u8* curve, f32 x) {
    const f32 t[4] = {readLEF32(curve), readLEF32(curve + 4), readLEF32(curve + 8), 1.0f};
    const bool loop = readLE32(curve + 12) != 0;
    const f32 y[4] = {readLEF32(curve + 16), readLEF32(curve + 20), readLEF32(curve + 24), readLEF32(curve + 28)};
    if (x <= 0.0f) return y[0];
    if (x >= 1.0f) return loop ? y[0] : y[3];
    // Each row lists the previous, start, end and following key, looped rows after plain ones. A
    // -1 marks a neighbour that does not exist; the tests for rows 0 and 2 below keep it from
    // being used as an index.
    static constexpr s32 kRows[6][4] = {{-1, 0, 1, 2}, {0, 1, 2, 3}, {1, 2, 3, -1},
                                        {2, 0, 1, 2},  {0, 1, 2, 0}, {1, 2, 0, 1}};
    const u32 row = (loop ? 3u : 0u) + (x <= t[1] ? 0u : x <= t[2] ? 1u : 2u);
    const s32 prev = kRows[row][0], cur = kRows[row][1], next = kRows[row][2], next2 = kRows[row][3];
    const f32 tCur = t[cur];
    const f32 tNext = cur == 2 ? 1.0f : t[next];
    const f32 dt = tNext - tCur;
    const f32 yCur = y[cur], yNext = y[next];
    f32 m0 = yNext - yCur;
    if (row != 0) {
        // Before key 0 of a loop comes key 2, one wrap earlier, so that gap is measured from t[2]
        // to 1.
        const f32 dtPrev = (cur == 0 ? 1.0f : tCur) - t[prev];
        m0 = 0.5f * ((yNext - yCur) + (yCur - y[prev]) * dt / dtPrev);
    }
    f32 m1 = yNext - yCur;
    if (row != 2) {
        const f32 dtNext = next == 2 ? 1.0f - t[2] : t[next2] - tNext;
        m1 = 0.5f * ((yNext - yCur) + (y[next2] - yNext) * dt / dtNext);
    }
    const f32 u = (x - tCur) / dt;
    // The cubic meets yCur at u = 0 and yNext at u = 1 whatever the slopes are; between them the
    // slopes can push it past the keys, hence the clamp at the end.
    const f32 a = 2.0f * yCur - 2.0f * yNext + m0 + m1;
    const f32 b = 3.0f * yNext - 3.0f * yCur - 2.0f * m0 - m1;
    const f32 v = ((a * u + b) * u + m0) * u + yCur;
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

u32 packColorClamped(const f32 v[4]) {
    u32 out = 0;
    for (u32 k = 0; k < 4; ++k) {
        const f32 f = v[k];
        // The negated test sends NaN to 0 along with the negatives, so the cast sees only values
        // it can hold; 254.9 becomes 254.
        const u32 b = !(f > 0.0f) ? 0u : f >= 255.0f ? 255u : static_cast<u32>(f);
        out |= b << (8 * k);
    }
    return out;
}

u32 blendColor8(u32 c0, u32 c1, u32 f8) { return weighted(c0, c1, f8); }

// The coefficients solve for a cubic that passes through all four values: 0, 1, 8, 27 give c = 0,
// 0, 0, 1, which is u cubed.
void fourPointCubic(f32 c[4], f32 q0, f32 q1, f32 q2, f32 q3) {
    c[0] = q0;
    c[1] = -1.8333334f * q0 + 3.0f * q1 - 1.5f * q2 + 0.33333334f * q3;
    c[2] = q0 - 2.5f * q1 + 2.0f * q2 - 0.5f * q3;
    c[3] = -0.16666667f * q0 + 0.5f * q1 - 0.5f * q2 + 0.16666667f * q3;
}

// Unlike the four-point fit, this meets only q0 at u = 0 and q3 at u = 1; q1 and q2 just pull on
// it, so it is meant for u from 0 to 1.
void cubicBezier(f32 c[4], f32 q0, f32 q1, f32 q2, f32 q3) {
    c[3] = -q0 + 3.0f * q1 - 3.0f * q2 + q3;
    c[2] = 3.0f * q0 - 6.0f * q1 + 3.0f * q2;
    c[1] = -3.0f * q0 + 3.0f * q1;
    c[0] = q0;
}

namespace {
template <class Basis>
void vectorBasis(VxVector4 c[4], const VxVector4& q0, const VxVector4& q1, const VxVector4& q2, const VxVector4& q3,
                 Basis basis) {
    const f32* p[4] = {&q0.x, &q1.x, &q2.x, &q3.x};
    for (u32 k = 0; k < 4; ++k) {
        f32 co[4];
        basis(co, p[0][k], p[1][k], p[2][k], p[3][k]);
        // The basis works on one component at a time, while c[j] gathers the coefficient of u^j
        // for all four, so the components must lie as consecutive floats from x.
        for (u32 j = 0; j < 4; ++j) (&c[j].x)[k] = co[j];
    }
}
}  // namespace

void cubicCoefficients(VxVector4 c[4], const VxVector4& q0, const VxVector4& q1, const VxVector4& q2,
                       const VxVector4& q3) {
    vectorBasis(c, q0, q1, q2, q3, fourPointCubic);
}

void cubicBezierVector(VxVector4 c[4], const VxVector4& q0, const VxVector4& q1, const VxVector4& q2,
                       const VxVector4& q3) {
    vectorBasis(c, q0, q1, q2, q3, cubicBezier);
}

VxVector4 evaluateCubicVector(const VxVector4 c[4], f32 u) {
    VxVector4 out;
    for (u32 k = 0; k < 4; ++k) {
        const f32 co[4] = {(&c[0].x)[k], (&c[1].x)[k], (&c[2].x)[k], (&c[3].x)[k]};
        (&out.x)[k] = evaluateCubic(co, u);
    }
    return out;
}

u32 readRangedPair(const u8* pair, u32 R) { return rangedU16(readLE16(pair), readLE16(pair + 2), R); }

// The pair follows the 4-byte time; base 10, range 5 and R 13 give 10 + 13 mod 6 = 11.
u32 readRangedKey(const u8* key, u32 R) { return readRangedPair(key + 4, R); }

}  // namespace ParticleTrack
