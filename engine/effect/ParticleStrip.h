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

}  // namespace ParticleStrip
