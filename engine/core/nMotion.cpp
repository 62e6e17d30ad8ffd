/*
 * Evaluates compact key tracks at fractional frames. initCursor turns a stored track's byte
 * offsets into pointers and settles which format is evaluated. evalTrack answers constant tracks
 * from the record itself and sends other formats through kEval to evalKeyed, where seek moves the
 * cursor to the key holding the frame and that key is blended with its successor. Scalar tracks
 * take the same path through kScalar. Evaluation checks no ranges, so checkTrack or
 * checkScalarTrack must have accepted the data before a cursor walks it.
 */
#include "engine/core/nMotion.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nMotion {
namespace {

// Copying through memcpy lets a key start at any byte offset, since nothing holds key offsets to
// an alignment. The bytes are taken in the host's order.
template <class T>
inline T load(const u8* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

// Each constant is 1 / (2^bits - 16) in single precision: 1/65520 for 16 bits, 1/240 for 8, 1/112
// for 7. With the bias of 8 in dq, code 8 gives the fraction 0 and code 2^bits - 8 gives 1.
constexpr f32 kRecip16 = std::bit_cast<f32>(0x37800801u);
constexpr f32 kRecip14 = std::bit_cast<f32>(0x38802008u);
constexpr f32 kRecip11 = std::bit_cast<f32>(0x3a010204u);
constexpr f32 kRecip9 = std::bit_cast<f32>(0x3b042108u);
constexpr f32 kRecip8 = std::bit_cast<f32>(0x3b888889u);
constexpr f32 kRecip7 = std::bit_cast<f32>(0x3c124925u);

// Bounds for a quantised track that names none: the codes' own fraction.
constexpr TrackBounds kUnitBounds{{1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};

// The code turns signed before the bias comes off, so that codes 0 to 7 land just below fraction 0
// instead of wrapping to huge values. With 8 bits, scale 4 and offset -2, code 128 gives (128 - 8)
// / 240 * 4 - 2 = 0.
[[gnu::always_inline]] inline f32 dq(u32 q, f32 recip, const TrackBounds* b, int c) {
    return static_cast<f32>(static_cast<s32>(q) - 8) * recip * b->mScale[c] + b->mOffset[c];
}

// ---- Vector formats: step, duration reader, decoder ----
// (compiled into each format's evaluation, kept in line)

using DurationFn = u32 (*)(const u8* key, const Cursor& c);
using DecodeFn = VxVector4 (*)(const u8* key, const TrackBounds* b);

// A duration of 0 is the end mark, so seek stops at once and never reads the key, which may be
// null here.
[[gnu::always_inline]] inline u32 durNone(const u8*, const Cursor&) { return 0; }
// The duration is stored as an integer, although the three values before it are floats.
[[gnu::always_inline]] inline u32 durF32(const u8* k, const Cursor&) { return load<u32>(k + 12); }
[[gnu::always_inline]] inline u32 durU16(const u8* k, const Cursor&) { return load<u16>(k + 6); }
[[gnu::always_inline]] inline u32 durU8(const u8* k, const Cursor&) { return k[3]; }
// Byte 7 lies above the four 14-bit fields that decQ14 takes from the same 64-bit word (4 * 14 =
// 56 bits).
[[gnu::always_inline]] inline u32 durQ14(const u8* k, const Cursor&) { return k[7]; }
// Four bits limit a key to 15 frames; a longer gap needs further keys.
[[gnu::always_inline]] inline u32 durTop4(const u8* k, const Cursor&) { return load<u32>(k) >> 28; }
[[gnu::always_inline]] inline u32 durQ11(const u8* k, const Cursor&) {
    return static_cast<u32>(load<u16>(k + 4) >> 12);
}
[[gnu::always_inline]] inline u32 durQ9(const u8* k, const Cursor&) { return static_cast<u32>(k[4] >> 4); }
// One key per frame: every key lasts one frame, the last one ends the walk.
[[gnu::always_inline]] inline u32 durFrame(const u8* k, const Cursor& c) { return k == c.mpLast ? 0u : 1u; }

[[gnu::always_inline]] inline VxVector4 decIdentity(const u8*, const TrackBounds*) { return {0.0f, 0.0f, 0.0f, 1.0f}; }
[[gnu::always_inline]] inline VxVector4 decF32(const u8* k, const TrackBounds*) {
    return {load<f32>(k), load<f32>(k + 4), load<f32>(k + 8), 0.0f};
}
[[gnu::always_inline]] inline VxVector4 decQuatF32(const u8* k, const TrackBounds*) {
    return {load<f32>(k), load<f32>(k + 4), load<f32>(k + 8), load<f32>(k + 12)};
}
[[gnu::always_inline]] inline VxVector4 decU16(const u8* k, const TrackBounds* b) {
    return {dq(load<u16>(k), kRecip16, b, 0), dq(load<u16>(k + 2), kRecip16, b, 1),
            dq(load<u16>(k + 4), kRecip16, b, 2), 0.0f};
}
[[gnu::always_inline]] inline VxVector4 decU8(const u8* k, const TrackBounds* b) {
    return {dq(k[0], kRecip8, b, 0), dq(k[1], kRecip8, b, 1), dq(k[2], kRecip8, b, 2), 0.0f};
}
// Extends the sign of a 14-bit field and divides by 4096, for a range from -2 to just under 2.
// 0x1000 gives 1.0; 0x3000 is 12288, becomes -4096 and gives -1.0.
inline f32 signed14(u64 v) {
    s32 f = static_cast<s32>(v & 0x3fffu);
    if (f & 0x2000) f -= 0x4000;
    return static_cast<f32>(f) * (4.0f / 16384.0f);
}
[[gnu::always_inline]] inline VxVector4 decQ14(const u8* k, const TrackBounds*) {
    u64 v = load<u64>(k);
    return {signed14(v >> 42), signed14(v >> 28), signed14(v >> 14), signed14(v)};
}
// The four 7-bit codes fill bits 0 to 27 with x highest, leaving the top four bits to durTop4.
[[gnu::always_inline]] inline VxVector4 decQ7(const u8* k, const TrackBounds* b) {
    u32 v = load<u32>(k);
    return {dq((v >> 21) & 0x7f, kRecip7, b, 0), dq((v >> 14) & 0x7f, kRecip7, b, 1),
            dq((v >> 7) & 0x7f, kRecip7, b, 2), dq(v & 0x7f, kRecip7, b, 3)};
}
// Only x and w are stored, 14 bits each. The other two components come straight from the track's
// offsets, which are 0 with kUnitBounds.
[[gnu::always_inline]] inline VxVector4 decRotX(const u8* k, const TrackBounds* b) {
    u32 v = load<u32>(k);
    return {dq(v & 0x3fff, kRecip14, b, 0), b->mOffset[1], b->mOffset[2], dq((v >> 14) & 0x3fff, kRecip14, b, 3)};
}
[[gnu::always_inline]] inline VxVector4 decRotY(const u8* k, const TrackBounds* b) {
    u32 v = load<u32>(k);
    return {b->mOffset[0], dq(v & 0x3fff, kRecip14, b, 1), b->mOffset[2], dq((v >> 14) & 0x3fff, kRecip14, b, 3)};
}
[[gnu::always_inline]] inline VxVector4 decRotZ(const u8* k, const TrackBounds* b) {
    u32 v = load<u32>(k);
    return {b->mOffset[0], b->mOffset[1], dq(v & 0x3fff, kRecip14, b, 2), dq((v >> 14) & 0x3fff, kRecip14, b, 3)};
}
// Four 11-bit codes run across the 16-bit words, and the top four bits of the third hold the
// duration. For y, the upper five bits of h0 come first: 16 there and 0 in the low six bits of h1
// give 16 << 6 = 1024, which dequantises to 1016 / 2032 = 0.5.
[[gnu::always_inline]] inline VxVector4 decQ11(const u8* k, const TrackBounds* b) {
    u32 h0 = load<u16>(k), h1 = load<u16>(k + 2), h2 = load<u16>(k + 4);
    u32 x = h0 & 0x7ff;
    u32 y = ((h0 >> 11) << 6) | (h1 & 0x3f);
    u32 z = ((h1 >> 6) << 1) | (h2 & 1);
    u32 w = (h2 >> 1) & 0x7ff;
    return {dq(x, kRecip11, b, 0), dq(y, kRecip11, b, 1), dq(z, kRecip11, b, 2), dq(w, kRecip11, b, 3)};
}
// Each code takes its high bits from one byte and its low bits from the next, the share of the
// next byte growing from one bit to four. b0 = 128 with bit 0 of b1 clear gives x = 256, or 248 /
// 496 = 0.5.
[[gnu::always_inline]] inline VxVector4 decQ9(const u8* k, const TrackBounds* b) {
    u32 b0 = k[0], b1 = k[1], b2 = k[2], b3 = k[3], b4 = k[4];
    u32 x = (b0 << 1) | (b1 & 1);
    u32 y = ((b1 >> 1) << 2) | (b2 & 3);
    u32 z = ((b2 >> 2) << 3) | (b3 & 7);
    u32 w = ((b3 >> 3) << 4) | (b4 & 0xf);
    return {dq(x, kRecip9, b, 0), dq(y, kRecip9, b, 1), dq(z, kRecip9, b, 2), dq(w, kRecip9, b, 3)};
}

// The step is the distance in bytes between neighbouring keys. Step 0 must go with a duration
// function that returns 0, or seek would loop without moving.
struct VectorFormat {
    u32 step;
    DurationFn duration;
    DecodeFn decode;
};

// Indexed by the Format value, so the rows must stay in the enum's order. keySize, the checks and
// evalKeyed all read their step from here.
constexpr VectorFormat kVector[kFormatCount] = {
    {0, durNone, decIdentity}, {0, durNone, decIdentity},  {0, durNone, decIdentity}, {16, durF32, decF32},
    {8, durU16, decU16},       {4, durU8, decU8},          {8, durQ14, decQ14},       {4, durTop4, decQ7},
    {12, durFrame, decF32},    {16, durFrame, decQuatF32}, {0, durNone, decIdentity}, {4, durTop4, decRotX},
    {4, durTop4, decRotY},     {4, durTop4, decRotZ},      {6, durQ11, decQ11},       {5, durQ9, decQ9},
};

// Formats renormalised when read alone, and formats blended as quaternions.
constexpr u32 kRenormalised = (1u << 6) | (1u << 7) | (1u << 11) | (1u << 12) | (1u << 13) | (1u << 14) | (1u << 15);
// Format 9 is blended and normalised like the other quaternions, but a frame that falls exactly on
// a key returns it as stored.
constexpr u32 kQuaternion = kRenormalised | (1u << 9);
// Formats whose keys exist (the cursor falls back to none without key data).
constexpr u32 kKeyed = ~((1u << 0) | (1u << 1) | (1u << 2) | (1u << 10)) & 0xffffu;

// The negated comparison also catches NaN. A zero, NaN or overflowing length yields the identity,
// so no division by zero reaches a pose.
inline VxVector4 normalised(const VxVector4& q) {
    f32 len2 = vxDot4(q, q);
    if (!(len2 > 0.0f) || !std::isfinite(len2)) return {0.0f, 0.0f, 0.0f, 1.0f};
    return vxScale(q, 1.0f / std::sqrt(len2));
}

// ---- Scalar formats ----

using ScalarDurationFn = u32 (*)(const u8* key);
using ScalarDecodeFn = f32 (*)(const u8* key, const ScalarTrack* t);

u32 sdurNone(const u8*) { return 0; }
u32 sdurF32(const u8* k) { return load<u32>(k + 4); }
u32 sdurU16(const u8* k) { return load<u16>(k + 2); }
u32 sdurU8(const u8* k) { return k[1]; }
f32 sdecZero(const u8*, const ScalarTrack*) { return 0.0f; }
f32 sdecConst(const u8*, const ScalarTrack* t) { return t->mOffset; }
f32 sdecF32(const u8* k, const ScalarTrack*) { return load<f32>(k); }
f32 sdecU16(const u8* k, const ScalarTrack* t) {
    return static_cast<f32>(static_cast<s32>(load<u16>(k)) - 8) * kRecip16 * t->mScale + t->mOffset;
}
f32 sdecU8(const u8* k, const ScalarTrack* t) {
    return static_cast<f32>(static_cast<s32>(k[0]) - 8) * kRecip8 * t->mScale + t->mOffset;
}

// The decoder takes the whole track, because a scalar track keeps its scale and offset in its own
// record instead of a bounds record.
struct ScalarFormat {
    u32 step;
    ScalarDurationFn duration;
    ScalarDecodeFn decode;
};

// Format 1 holds the value 0 at every frame; its keys would last one frame
// each without an end mark, so it is evaluated without walking them.
constexpr ScalarFormat kScalar[kScalarFormatCount] = {
    {0, sdurNone, sdecZero}, {0, sdurNone, sdecZero}, {0, sdurNone, sdecConst},
    {8, sdurF32, sdecF32},   {4, sdurU16, sdecU16},   {2, sdurU8, sdecU8},
};

// The key search shared by both track kinds. Returns t; moves key and time.
template <class DurFn>
inline f32 seek(const u8** key, f32* time, const u8* first, u32 step, f32 frame, DurFn dur) {
    // NaN fails every ordered comparison below, so it is evaluated as frame 0.
    if (std::isnan(frame)) frame = 0.0f;
    // Going back, the walk restarts at the first key when the frame is nearer to 0 than to the
    // current key. From time 40, frame 10 restarts (30 > 10), while frame 30 steps back key by
    // key.
    if (frame<*time&& * time - frame> frame) {
        *key = first;
        *time = 0.0f;
    }
    if (frame >= *time) {
        // With durations 10, 5 and 0, frame 12 passes the first key and stops on the second at
        // time 10, returning (12 - 10) / 5 = 0.4.
        u32 d = dur(*key);
        while (d != 0) {
            f32 fd = static_cast<f32>(d);
            if (*time + fd > frame) return (frame - *time) / fd;
            *time += fd;
            *key += step;
            d = dur(*key);
        }
        // The key with duration 0 carries a value of its own, which holds for all later frames.
        // Returning 0 keeps the caller from reading past it.
        return 0.0f;
    }
    for (;;) {
        // A frame before the start, such as a negative one, holds the first key.
        if (*key == first) {
            *time = 0.0f;
            return 0.0f;
        }
        *key -= step;
        // Keys have a fixed size, so the previous one is one step back, and its own duration tells
        // where it starts.
        f32 fd = static_cast<f32>(dur(*key));
        *time -= fd;
        if (frame >= *time) return fd > 0.0f ? (frame - *time) / fd : 0.0f;
    }
}

}  // namespace

u32 keySize(u32 format) { return format < kFormatCount ? kVector[format].step : 0; }
// Keys of format 1 occupy 4 bytes, although kScalar gives step 0 because evaluation never walks
// them.
u32 scalarKeySize(u32 format) {
    if (format == 1) return 4;
    return format < kScalarFormatCount ? kScalar[format].step : 0;
}
bool usesBounds(u32 format) {
    return format == FORMAT_U16 || format == FORMAT_U8 || format == FORMAT_QUAT7 ||
        (format > 9 && format < kFormatCount);
}
bool isQuaternion(u32 format) { return format < kFormatCount && ((kQuaternion >> format) & 1u) != 0; }

f32 reciprocal(u32 bits) {
    switch (bits) {
        case 16: return kRecip16;
        case 14: return kRecip14;
        case 11: return kRecip11;
        case 9: return kRecip9;
        case 8: return kRecip8;
        case 7: return kRecip7;
        default: return 0.0f;
    }
}

VxVector4 decodeKey(u32 format, const u8* key, const TrackBounds* bounds) {
    if (format >= kFormatCount) return {0.0f, 0.0f, 0.0f, 1.0f};
    return kVector[format].decode(key, bounds ? bounds : &kUnitBounds);
}

u32 keyDuration(u32 format, const u8* key) {
    if (format >= kFormatCount) return 0;
    if (isPerFrame(format)) return 1;
    // An empty cursor is enough: only durFrame looks at it, and the per-frame formats have
    // returned by now.
    Cursor c{};
    return kVector[format].duration(key, c);
}

u32 scalarKeyDuration(u32 format, const u8* key) {
    if (format == 1) return 1;
    return format < kScalarFormatCount ? kScalar[format].duration(key) : 0;
}

namespace {
// Testing the offset first keeps size - offset from wrapping. With size 100, offset 90 and 16
// bytes, the room left is 10 and the range is refused.
inline bool inside(u64 offset, u64 bytes, u32 size) { return offset <= size && bytes <= size - offset; }

// Keys from `offset` on, `step` bytes each, up to the one whose duration is 0.
template <class DurFn>
bool keyRunInside(const u8* base, u32 size, u64 offset, u32 step, DurFn duration) {
    // The end key must fit whole, since its value is decoded too. A run without an end mark fails
    // once the offset leaves the data, which needs a step above 0.
    for (;; offset += step) {
        if (!inside(offset, step, size)) return false;
        if (duration(base + offset) == 0) return true;
    }
}
}  // namespace

bool checkTrack(const Track& t, const u8* base, u32 size, u32 keyCount) {
    const u32 format = t.mFormat;
    if (format >= kFormatCount) return false;
    // The bounds are read in place as floats, hence the 4-byte alignment; keys need none.
    if (usesBounds(format) && t.mBoundsOffset != 0 &&
        ((t.mBoundsOffset & 3u) != 0 || !inside(t.mBoundsOffset, sizeof(TrackBounds), size)))
        return false;
    const u32 step = keySize(format);
    if (step == 0 || t.mKeyOffset == 0) return true;
    // Per-frame keys carry no end mark, so the frame count alone limits them. The same count must
    // go to initCursor, which derives the last key from it.
    if (isPerFrame(format)) return keyCount != 0 && inside(t.mKeyOffset, u64{keyCount} * step, size);
    return keyRunInside(base, size, t.mKeyOffset, step, [format](const u8* k) { return keyDuration(format, k); });
}

bool checkScalarTrack(const ScalarTrack& t, const u8* base, u32 size) {
    const u32 format = t.mFormatWord & 0xffu;
    if (format >= kScalarFormatCount) return false;
    // Formats 0-2 are evaluated without reading keys.
    if (format < 3 || t.mKeyOffset == 0) return true;
    // The scan starts at the key offset and reads each duration only after the key is known to
    // fit.
    return keyRunInside(base, size, t.mKeyOffset, kScalar[format].step,
                        [format](const u8* k) { return scalarKeyDuration(format, k); });
}

void initCursor(Cursor* cursor, const Track* track, const u8* base, u32 keyCount) {
    *cursor = Cursor{};
    cursor->mpTrack = track;
    cursor->mTime = 0.0f;
    cursor->mFormat = FORMAT_NONE;
    if (!track) return;
    cursor->mWeight = track->mWeight;
    u32 format = track->mFormat;
    const u8* keys = (base && track->mKeyOffset != 0) ? base + track->mKeyOffset : nullptr;
    if (format >= kFormatCount) format = FORMAT_NONE;
    // A keyed format without key data becomes FORMAT_NONE and evaluates to the identity, so
    // evalKeyed never decodes through a null key.
    if (((kKeyed >> format) & 1u) != 0 && !keys) format = FORMAT_NONE;
    cursor->mFormat = format;
    cursor->mpKey = keys;
    cursor->mpFirst = keys;
    // durFrame compares against this pointer to end the walk. A count of 0 is taken as 1, which
    // makes the first key the last.
    if (keys && isPerFrame(format))
        cursor->mpLast = keys + static_cast<size_t>(keyCount ? keyCount - 1 : 0) * kVector[format].step;
    cursor->mpBounds = &kUnitBounds;
    // The pointer aims into the resource's block, so the block must outlive the cursor. Tracks
    // without bounds keep kUnitBounds, and the decoders need no null test.
    if (base && usesBounds(format) && track->mBoundsOffset != 0)
        cursor->mpBounds = reinterpret_cast<const TrackBounds*>(base + track->mBoundsOffset);
}

void initScalarCursor(ScalarCursor* cursor, const ScalarTrack* track, const u8* base) {
    *cursor = ScalarCursor{};
    cursor->mpTrack = track;
    if (!track) return;
    u32 format = track->mFormatWord & 0xffu;
    const u8* keys = (base && track->mKeyOffset != 0) ? base + track->mKeyOffset : nullptr;
    // Unknown formats and keyed ones without keys evaluate to 0. Formats 1 and 2 stay as they are,
    // since neither reads a key.
    if (format >= kScalarFormatCount || (format >= 3 && !keys)) format = 0;
    cursor->mFormat = format;
    cursor->mpKey = keys;
    cursor->mpFirst = keys;
}

namespace {

// One keyed format's evaluation, its key reader and decoder known here so
// that they are compiled into it (through the table's pointers each decoded
// key came back in two halves and was read again whole from memory).
#if defined(__SSE2__)
// The two formats a crowd's tracks mostly use, decoded and interpolated four
// components at a time: each lane with the operations of the scalar decoder
// and interpolation in the same order (the same rounding), the four-term
// sums of the dot products added left to right as vxDot4 adds them.

// The integer codes of a key, lane by lane (lane 3 of a vector key unused).
[[gnu::always_inline]] inline __m128i codesQ11(const u8* k) {
    // The bit layout is that of decQ11, and both must change together or results would differ
    // between builds with and without SSE2.
    const u32 h0 = load<u16>(k), h1 = load<u16>(k + 2), h2 = load<u16>(k + 4);
    return _mm_setr_epi32(static_cast<s32>(h0 & 0x7ff), static_cast<s32>(((h0 >> 11) << 6) | (h1 & 0x3f)),
                          static_cast<s32>(((h1 >> 6) << 1) | (h2 & 1)), static_cast<s32>((h2 >> 1) & 0x7ff));
}
[[gnu::always_inline]] inline __m128i codesU16(const u8* k) {
    // The 8 in lane 3 cancels the bias, so that lane comes out as mOffset[3] until the caller
    // masks it.
    return _mm_setr_epi32(load<u16>(k), load<u16>(k + 2), load<u16>(k + 4), 8);
}
// dq on four lanes: (code - 8) * recip * scale + offset.
[[gnu::always_inline]] inline __m128 dq4(__m128i codes, f32 recip, const TrackBounds* b) {
    const __m128 f = _mm_cvtepi32_ps(_mm_sub_epi32(codes, _mm_set1_epi32(8)));
    // The unaligned loads are needed because checkTrack asks for only 4-byte alignment of the
    // bounds.
    return _mm_add_ps(_mm_mul_ps(_mm_mul_ps(f, _mm_set1_ps(recip)), _mm_loadu_ps(b->mScale)), _mm_loadu_ps(b->mOffset));
}
// ((a0 b0 + a1 b1) + a2 b2) + a3 b3 in lane 0.
[[gnu::always_inline]] inline __m128 dot4(__m128 a, __m128 b) {
    const __m128 p = _mm_mul_ps(a, b);
    __m128 s = _mm_add_ss(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1)));
    s = _mm_add_ss(s, _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2)));
    return _mm_add_ss(s, _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3)));
}
// normalised() on a vector.
[[gnu::always_inline]] inline void storeNormalised(__m128 q, VxVector4* out) {
    const f32 len2 = _mm_cvtss_f32(dot4(q, q));
    if (!(len2 > 0.0f) || !std::isfinite(len2)) {
        *out = {0.0f, 0.0f, 0.0f, 1.0f};
        return;
    }
    // This store needs a 16-byte-aligned target, so evalTrack's output must be aligned to that.
    _mm_store_ps(&out->x, _mm_mul_ps(q, _mm_set1_ps(1.0f / std::sqrt(len2))));
}
[[gnu::always_inline]] inline __m128 lerp(__m128 a, __m128 b, f32 t) {
    return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), _mm_set1_ps(t)));
}
#endif

// Instantiated once per format. Since f is a compile-time constant, the key reader and decoder can
// be inlined, and the branches for other formats drop out.
template <u32 F>
void evalKeyed(Cursor* c, f32 frame, VxVector4* out) {
    constexpr VectorFormat f = kVector[F];
    const Cursor& cc = *c;
    // seek updates the cursor's key and time in place, so the next frame starts from there. The
    // lambda passes the cursor along for durFrame, which needs mpLast.
    f32 t = seek(&c->mpKey, &c->mTime, c->mpFirst, f.step, frame, [&](const u8* k) { return f.duration(k, cc); });
#if defined(__SSE2__)
    if constexpr (F == FORMAT_QUAT11) {
        const __m128 a = dq4(codesQ11(c->mpKey), kRecip11, c->mpBounds);
        // At t = 0 the next key must not be touched: on the end key nothing need follow it.
        if (t == 0.0f) return storeNormalised(a, out);
        __m128 b = dq4(codesQ11(c->mpKey + f.step), kRecip11, c->mpBounds);
        // q and -q are the same rotation. A negative dot product means that the stored signs
        // differ, and blending without the flip would turn the long way round.
        if (_mm_cvtss_f32(dot4(a, b)) < 0.0f) b = _mm_mul_ps(b, _mm_set1_ps(-1.0f));
        return storeNormalised(lerp(a, b, t), out);
    }
    if constexpr (F == FORMAT_U16) {
        // Lane 3 is no component: 0.
        const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
        // The mask clears the offset left in lane 3, matching the 0 that decU16 puts there.
        const __m128 a = _mm_and_ps(dq4(codesU16(c->mpKey), kRecip16, c->mpBounds), xyz);
        if (t == 0.0f) return _mm_store_ps(&out->x, a);
        const __m128 b = _mm_and_ps(dq4(codesU16(c->mpKey + f.step), kRecip16, c->mpBounds), xyz);
        return _mm_store_ps(&out->x, _mm_and_ps(lerp(a, b, t), xyz));
    }
#endif
    VxVector4 a = f.decode(c->mpKey, c->mpBounds);
    constexpr u32 bit = 1u << F;
    // Keys of the quantised quaternion formats are only roughly unit length, so they are
    // normalised even without a blend.
    if (t == 0.0f) {
        *out = (kRenormalised & bit) ? normalised(a) : a;
        return;
    }
    VxVector4 b = f.decode(c->mpKey + f.step, c->mpBounds);
    if constexpr ((kQuaternion & bit) != 0) {
        if (vxDot4(a, b) < 0.0f) b = vxScale(b, -1.0f);
        *out = normalised(vxAdd(a, vxScale(vxSub(b, a), t)));
        return;
    }
    *out = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f};
}

using EvalFn = void (*)(Cursor* c, f32 frame, VxVector4* out);

// Expands to one evalKeyed instance per format number, in order, so the format itself is the
// index.
template <u32... F>
constexpr std::array<EvalFn, sizeof...(F)> evalTable(std::integer_sequence<u32, F...>) {
    return {&evalKeyed<F>...};
}

constexpr std::array<EvalFn, kFormatCount> kEval = evalTable(std::make_integer_sequence<u32, kFormatCount>{});

}  // namespace

// The cursor must come from initCursor, which keeps mFormat below kFormatCount; kEval is indexed
// without a further check.
void evalTrack(Cursor* c, f32 frame, VxVector4* out) {
    const Track* track = c->mpTrack;
    if (!track) {
        *out = {0.0f, 0.0f, 0.0f, 1.0f};
        return;
    }
    __builtin_prefetch(track);
    // A prefetch is only a hint and does not fault, so a null key pointer is harmless here.
    __builtin_prefetch(c->mpKey);
    u32 format = c->mFormat;
    // Constants come back exactly as stored, without normalising, and leave the cursor where it
    // is.
    if (format == FORMAT_CONSTANT || format == FORMAT_CONSTANT2) {
        *out = {track->mConstant[0], track->mConstant[1], track->mConstant[2], track->mConstant[3]};
        return;
    }
    kEval[format](c, frame, out);
}

VxVector4 evalTrack(Cursor* c, f32 frame) {
    VxVector4 v;
    evalTrack(c, frame, &v);
    return v;
}

f32 evalScalarTrack(ScalarCursor* c, f32 frame) {
    const ScalarTrack* track = c->mpTrack;
    if (!track) return 0.0f;
    u32 format = c->mFormat;
    // Format 2 needs no walk: its value is the offset field.
    if (format == 2) return track->mOffset;
    const ScalarFormat& f = kScalar[format];
    f32 t = seek(&c->mpKey, &c->mTime, c->mpFirst, f.step, frame, f.duration);
    f32 a = f.decode(c->mpKey, track);
    // As with vector tracks, the following key is read only when the frame lies between two keys.
    // Values 2 and 6 at t = 0.25 blend to 2 * 0.75 + 6 * 0.25 = 3.
    if (t == 0.0f) return a;
    f32 b = f.decode(c->mpKey + f.step, track);
    return a * (1.0f - t) + b * t;
}

}  // namespace nMotion
