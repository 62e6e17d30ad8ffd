#pragma once
// Strip point helpers of the generators: curve subdivision of a strip's
// points (each segment fitted by the cubic through four neighbouring
// points, with phantom points at the ends) and the search for the first
// run of segments long enough to draw. Records are 16, 32 or 64 bytes with
// the position (four floats) first.
//
// Pure functions over caller-owned buffers; any thread.

#include "engine/base/VxTypes.h"
#include "engine/math/VxVector.h"

namespace ParticleStrip {

// Writes a + r x (a - 1) records of `stride` bytes (positions only): each
// input point followed by r points inside its segment; a 0 writes nothing.
// Answers the count written.
u32 subdivide(u8* out, u32 stride, const VxVector4* points, u32 a, u32 r);
inline u32 subdivideStrip32(u8* out, const VxVector4* points, u32 a, u32 r) { return subdivide(out, 32, points, a, r); }
inline u32 subdivideStrip64(u8* out, const VxVector4* points, u32 a, u32 r) { return subdivide(out, 64, points, a, r); }

struct Run {
    u32 mFirst;
    u32 mEnd;
};
// The first run of segments whose squared length exceeds (scale x 0.1) x
// scale: true with (first, end); false with (segments, 0) when none does.
bool findWideRun(const u8* records, u32 stride, u32 segments, f32 scale, Run* out);
inline bool findWideRun16(const u8* records, u32 segments, f32 scale, Run* out) {
    return findWideRun(records, 16, segments, scale, out);
}
inline bool findWideRun32(const u8* records, u32 segments, f32 scale, Run* out) {
    return findWideRun(records, 32, segments, scale, out);
}
inline bool findWideRun64(const u8* records, u32 segments, f32 scale, Run* out) {
    return findWideRun(records, 64, segments, scale, out);
}

// A particle's points held in two slots (slot s of point i at
// points[2 i + s]) blended from the previous slot toward the current one
// by t into `out` (w 0); answers n.
u32 blendPoints16(VxVector4* out, const VxVector4* points, u32 n, u32 previous, u32 current, f32 t);
// The kept run of n points: collapsed segments (squared length below the
// float epsilon) at either end dropped. False, with an empty run, when
// fewer than two points remain.
bool trimRun(const VxVector4* points, u32 n, Run* out);
// blendPoints16, then the kept run moved to the start of `out`; answers
// its length (0: nothing to draw).
u32 trimPoints16(VxVector4* out, const VxVector4* points, u32 n, u32 previous, u32 current, f32 t);

// What the strip point writers read of a strip particle: its point count,
// its two slots (position, Euler angles, scale vector, size and length),
// the flag bits that name the slots (bit 24 the current slot is the second,
// bit 25 the other slot is), its direction, its own random counter, its two
// point sets (mPointCount points each; the current set is the second one
// with bit 24) and its own source points (world points of the trail or
// the jitter's base).
struct StripNode {
    static constexpr u32 FLAG_CURRENT_SECOND = 1u << 24;
    static constexpr u32 FLAG_OTHER_SECOND = 1u << 25;
    u32 mFlags = 0;
    u32 mParticleFlags = 0;  // the orientation builders' direction flags
    u8 mPointCount = 0;
    u32 mRandomIndex = 0;
    VxVector4 mDirection{0, 0, 1, 0};
    VxVector4 mPos[2] = {};
    VxVector4 mAngles[2] = {};
    VxVector4 mScale[2] = {{1, 1, 1, 0}, {1, 1, 1, 0}};
    f32 mSize[2] = {1.0f, 1.0f};
    f32 mLength[2] = {0.0f, 0.0f};
    VxVector4* mpPointSets = nullptr;
    const VxVector4* mpSource = nullptr;

    u32 currentSlot() const { return (mFlags & FLAG_CURRENT_SECOND) ? 1u : 0u; }
    u32 otherSlot() const { return (mFlags & FLAG_OTHER_SECOND) ? 1u : 0u; }
    // The point set of a slot (the current set is the second with bit 24).
    VxVector4* pointSet(u32 slot) const { return mpPointSets + size_t{slot} * mPointCount; }
};

// The strip point output of the line-like draws: a particle's points held
// in two slots (slot s of point i at points[2 i + s]) into records of
// `stride` bytes (16, 32 or 64; the position, four floats, at the head of
// each, w 0, the rest left to the caller), answering the count written.
// `scratch` holds at least n points (four for a trimmed run widened).
// blendPoints: blended from the previous slot toward the current by t.
u32 blendPoints(u8* out, u32 stride, const VxVector4* points, u32 n, u32 previous, u32 current, f32 t);
inline u32 blendPoints32(u8* out, const VxVector4* points, u32 n, u32 previous, u32 current, f32 t) {
    return blendPoints(out, 32, points, n, previous, current, t);
}
inline u32 blendPoints64(u8* out, const VxVector4* points, u32 n, u32 previous, u32 current, f32 t) {
    return blendPoints(out, 64, points, n, previous, current, t);
}
// blendPoints for fewer than four points; else the blended points
// subdivided by `subdivisions` points in every segment: n + subdivisions x
// (n - 1).
u32 smoothPoints(u8* out, u32 stride, const VxVector4* points, u32 n, u32 previous, u32 current, f32 t,
                 u32 subdivisions, VxVector4* scratch);
inline u32 smoothPoints32(u8* out, const VxVector4* points, u32 n, u32 previous, u32 current, f32 t, u32 subdivisions,
                          VxVector4* scratch) {
    return smoothPoints(out, 32, points, n, previous, current, t, subdivisions, scratch);
}
inline u32 smoothPoints64(u8* out, const VxVector4* points, u32 n, u32 previous, u32 current, f32 t, u32 subdivisions,
                          VxVector4* scratch) {
    return smoothPoints(out, 64, points, n, previous, current, t, subdivisions, scratch);
}
// The blended points' kept run (trimRun) from the start of `out`; 0 when
// fewer than two points are kept.
u32 trimPoints(u8* out, u32 stride, const VxVector4* points, u32 n, u32 previous, u32 current, f32 t,
               VxVector4* scratch);
inline u32 trimPoints32(u8* out, const VxVector4* points, u32 n, u32 previous, u32 current, f32 t, VxVector4* scratch) {
    return trimPoints(out, 32, points, n, previous, current, t, scratch);
}
inline u32 trimPoints64(u8* out, const VxVector4* points, u32 n, u32 previous, u32 current, f32 t, VxVector4* scratch) {
    return trimPoints(out, 64, points, n, previous, current, t, scratch);
}
// trimPoints for fewer than four points; else the kept run subdivided, a
// run of two (A, B) first widened to A, A + (B - A) / 3, A + 2 (B - A) / 3,
// B and one of three (A, B, C) to A, A + 2 (B - A) / 3, C + 2 (B - C) / 3, C.
u32 trimSmoothPoints(u8* out, u32 stride, const VxVector4* points, u32 n, u32 previous, u32 current, f32 t,
                     u32 subdivisions, VxVector4* scratch);
inline u32 trimSmoothPoints32(u8* out, const VxVector4* points, u32 n, u32 previous, u32 current, f32 t,
                              u32 subdivisions, VxVector4* scratch) {
    return trimSmoothPoints(out, 32, points, n, previous, current, t, subdivisions, scratch);
}
inline u32 trimSmoothPoints64(u8* out, const VxVector4* points, u32 n, u32 previous, u32 current, f32 t,
                              u32 subdivisions, VxVector4* scratch) {
    return trimSmoothPoints(out, 64, points, n, previous, current, t, subdivisions, scratch);
}
// A trail's n history points (a ring whose newest point is at `head`),
// newest first, unblended: copied, or subdivided as smoothPoints does.
u32 copyTrailHistory(u8* out, u32 stride, const VxVector4* history, u32 head, u32 n);
u32 smoothTrailHistory(u8* out, u32 stride, const VxVector4* history, u32 head, u32 n, u32 subdivisions,
                       VxVector4* scratch);

// The jitter settings of a strip: the amplitude vector, the flags (bit 8
// ease the jitter toward the ends, bit 9 keep it within a segment's
// length) and the ease curve's two control values.
struct StripJitter {
    static constexpr u32 EASE = 1u << 8;
    static constexpr u32 WITHIN_SEGMENT = 1u << 9;
    VxVector4 mAmplitude{0, 0, 0, 0};
    u32 mFlags = 0;
    f32 mEase[2] = {0.0f, 0.0f};
};
// The jitter's ease curve 3a x (1 - x)^2 + 3b x^2 (1 - x) + x^3.
f32 jitterEase(f32 x, f32 a, f32 b);

}  // namespace ParticleStrip
