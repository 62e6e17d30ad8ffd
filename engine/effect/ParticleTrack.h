#pragma once
// Keyframe tracks of the particle parameter blocks: a header word and a
// short run of keys, each key a time (u32, in frames of the clock the
// caller picks) and a value given as base and random range. The
// evaluators are pure functions of (track, input time, random value): a
// particle that keeps its random value sees one smooth curve through its
// own randomised keys.
//
// Header: bits 0-7 key count, bit 9 (colour tracks) one fixed colour per
// key, bits 24-26 input source (read by the caller), bits 27-29
// interpolation (0 linear, 1 Hermite, 2 four-key cubic, 3 step, others
// give the type's default between keys), bit 30 loop, bit 31 evaluated
// only at birth.
//
// Tracks live in resource data: resolveTrack answers a track only when its
// header and all its keys lie inside the given bytes. Tracks whose kind
// cannot be evaluated as stored (a four-key cubic of fewer than four keys,
// a loop whose first and last key share one time, no keys at all) are
// evaluated as linear, without wrapping, or give the type's default.
//
// No state; any thread.

#include "engine/base/VxTypes.h"
#include "engine/math/VxVector.h"

namespace ParticleTrack {

// Key sizes in bytes by track type.
constexpr u32 kScalarKey = 12;
constexpr u32 kIntKey = 8;
constexpr u32 kVector2Key = 20;
constexpr u32 kVectorKey = 28;
constexpr u32 kAngleKey = 28;
constexpr u32 kColorKey = 12;

constexpr u32 FIXED_COLOR = 1u << 9;
constexpr u32 LOOP = 1u << 30;
constexpr u32 EVALUATE_ONCE = 1u << 31;

// Angle units per radian and back (4096 units a turn).
constexpr f32 kAngleToRadian = 0.0015339808f;

// Search states.
enum : u32 { STATE_BETWEEN = 0, STATE_ON_KEY = 1, STATE_FIRST = 2, STATE_LAST = 3 };

struct KeySearch {
    u32 mCount;
    u32 mIndex;
    bool mLoop;
    u32 mState;
    f32 mFraction;  // findTrackKey
    u32 mFraction8;  // findTrackKey8: 0-255
};

inline u32 keyCount(u32 header) { return header & 0xFF; }
inline u32 inputSource(u32 header) { return (header >> 24) & 7; }
inline u32 interpolation(u32 header) { return (header >> 27) & 7; }
inline bool isLive(u32 header) { return (header & EVALUATE_ONCE) == 0; }

// The track at base + offset when its header and keys fit before `end`;
// null for offset 0 or a track that does not fit.
const u8* resolveTrack(const u8* base, u32 offset, const u8* end, u32 keySize);

void findTrackKey(KeySearch* out, u32 n, const u8* keys, u32 keySize, bool loop, u32 input);
void findTrackKey8(KeySearch* out, u32 n, const u8* keys, u32 keySize, bool loop, u32 input);

f32 evaluateScalarTrack(const u8* track, u32 input, f32 r);
u32 evaluateIntTrack(const u8* track, u32 input, u32 R);
void evaluateVector2Track(f32 out[2], const u8* track, u32 input, const f32 r2[2]);
// w = 0; *state (when given) receives the key search state.
void evaluateVectorTrack(VxVector4* out, const u8* track, u32 input, const f32 r3[3], u32* state = nullptr);
// Radians, w = 0.
void evaluateAngleTrack(VxVector4* out, const u8* track, u32 input, const u32 R3[3]);
// w: the random weight 0-256 between each key's two colours.
void evaluateColorTrack(u32* out, const u8* track, u32 input, u32 w);

// Explicit forms: the key count, keys, loop and kind given apart from a
// header. The colour form has no fixed-colour mode.
f32 evaluateScalarKeys(u32 n, const u8* keys, bool loop, u32 kind, u32 input, f32 r);
void evaluateVectorKeys(VxVector4* out, u32 n, const u8* keys, bool loop, u32 kind, u32 input, const f32 r3[3]);
u32 evaluateColorKeys(u32 n, const u8* keys, bool loop, u32 kind, u32 input, u32 w);

// The 32-byte four-key envelope curve (f32 t0, t1, t2, u32 loop, f32 y0-y3)
// at normalised time x; the result lies in [0, 1].
f32 evaluateFourKeyCurve(const u8* curve, f32 x);

// Each value truncated toward zero, clamped to 0-255, packed in order
// (value 0 in the low byte).
u32 packColorClamped(const f32 v[4]);

// Per-byte blend of two packed colours: c0 + (((c1 - c0) x f8) >> 8).
u32 blendColor8(u32 c0, u32 c1, u32 f8);

// Polynomial bases, c[0] + c[1] u + c[2] u^2 + c[3] u^3.
void fourPointCubic(f32 c[4], f32 q0, f32 q1, f32 q2, f32 q3);
void cubicBezier(f32 c[4], f32 q0, f32 q1, f32 q2, f32 q3);
// The cubic through four points taken at the parameters 0, 1, 2 and 3
// (c0 + c1 t + c2 t^2 + c3 t^3, each of the four components alike).
void cubicCoefficients(VxVector4 c[4], const VxVector4& q0, const VxVector4& q1, const VxVector4& q2,
                       const VxVector4& q3);
void cubicBezierVector(VxVector4 c[4], const VxVector4& q0, const VxVector4& q1, const VxVector4& q2,
                       const VxVector4& q3);
inline f32 evaluateCubic(const f32 c[4], f32 u) { return c[0] + u * (c[1] + u * (c[2] + u * c[3])); }
VxVector4 evaluateCubicVector(const VxVector4 c[4], f32 u);

// The ranged readers: base + R mod (range + 1), or base when range is 0.
inline u32 rangedU16(u16 base, u16 range, u32 R) { return range ? base + R % (u32{range} + 1) : base; }
// A {u16 base, u16 range} pair.
u32 readRangedPair(const u8* pair, u32 R);
// An 8-byte {u32 time, u16 base, u16 range} key.
u32 readRangedKey(const u8* key, u32 R);

}  // namespace ParticleTrack
