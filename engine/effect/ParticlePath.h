#pragma once
// Travel of particles that do not fly freely: along the emitter's basis
// axis, along a polyline held in the generator's path attachment, and the
// arc-length tables and look-ups of curved paths. The results carry 1024
// (END_REACHED) when the particle has passed the end of its path.
//
// Pure functions over caller-owned data; any thread.

#include "engine/base/VxTypes.h"
#include "engine/math/VxVector.h"

namespace ParticlePath {

constexpr u32 END_REACHED = 1024;

struct Travel {
    VxVector4 mOffset;  // the particle's offset, or the world position for polylines
    u32 mResult;  // 0 or END_REACHED
};

// The offset along `axis` at distance d of a path of length `max`: past
// either end the result is END_REACHED and, unless the path loops, the
// offset stops at that end.
Travel alongAxis(const VxVector4& axis, f32 d, f32 max, bool looping);

// The point at distance d along a polyline of `count` points (length
// `length`), moved by the owner's world position; the last point (and
// END_REACHED) once d reaches the length. No points: the owner position.
Travel alongPolyline(const VxVector4* points, u32 count, f32 length, f32 d, const VxVector4& ownerPosition);

// The curve parameter at arc length x of a cumulative table (entries
// 0..end-1), searching from `start`; end when x lies beyond the table.
f32 parameterAtLength(const f32* table, u32 end, f32 x, f32 start);

// Cumulative chord lengths, continuing from `start`, of s samples of the
// Hermite segment from p0 to p1 (tangents p1 - p0 and p2 - p1); out gets
// s entries, the last one the total including the chord to p1. Answers the
// total.
f32 hermiteArcLengths(f32* out, const VxVector4& p0, const VxVector4& p1, const VxVector4& p2, f32 start, u32 s);
// The same over the cubic through the four window points (at parameters
// 0-3), sampled from `segment` to segment + 1.
f32 cubicArcLengths(f32* out, const VxVector4 window[4], u32 segment, f32 start, u32 s);

// Bytes of a table of s samples for each of n segments, rounded up to 16.
inline u32 lengthTableSize(u32 segments, u32 samples) { return ((segments * samples * 4) + 15) & ~15u; }

// A closed path's distance wrapped into [0, total).
f32 wrapDistance(f32 d, f32 total);

}  // namespace ParticlePath
