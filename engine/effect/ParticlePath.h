#pragma once
// Travel of particles that do not fly freely: along the emitter's basis
// axis, along a polyline held in the generator's path attachment, and the
// arc-length tables and look-ups of curved paths. The results carry 1024
// (END_REACHED) when the particle has passed the end of its path. Also the
// motion records of the path motion kinds (3 strip, 4 strand path, 5 track
// path, 6 axis), which live in a generator's pool.
//
// Pure functions over caller-owned data; any thread. The records are used
// by the thread that steps their generator.

#include <cstddef>

#include "engine/base/VxTypes.h"
#include "engine/math/VxVector.h"

// The motion record of the path kinds 3, 5 and 6: the head the free-flight
// kinds share up to the travelled distance (one per position slot), then
// the first 32 bytes of the birth's emission context (the base offset and
// the strip sample), the angles that turn the path offset, and the kind's
// tail: the strip kind's second distance pair and its step count and index,
// or the track path's random point. A particle released from its path is
// read as a free-flight record, whose velocity and acceleration overlay the
// context copy.
struct ParticlePathMotion {
    // mTrackFlags bits of the path kinds.
    static constexpr u16 ON_PATH = 0x1;
    static constexpr u16 TURNED = 0x2;
    static constexpr u16 ANGLE_TRACK = 0x10;
    static constexpr u16 ANGLE_TRACK_INTEGER = 0x20;
    static constexpr u16 STRIP_FORWARD = 0x800;
    static constexpr u16 STRIP_BACKWARD = 0x1000;

    VxVector4 mDir;
    u32 mMotionFlags;
    f32 mMotionParam;
    f32 mRadius;
    f32 mRestitution;
    f32 mSpeed;
    f32 mAccelScale;
    f32 mGravityStep;
    f32 mGravity;
    f32 mDirInput[3];
    f32 mSpeedInput;
    f32 mGravityInput;
    u16 mTrackFlags;
    u16 mMotionTimer;
    f32 mDistance[2];
    VxVector4 mInfoOffset;
    u32 mStripWord;
    u16 mStripElement;
    u16 mStripCount;
    f32 mStripParam;
    f32 mStripParam2;
    VxVector4 mAngles;
    struct StripTail {
        f32 mStripOffset[2];
        u16 mRepeatCount;
        u16 mRepeatIndex;
    };
    union {
        StripTail mStrip;
        f32 mPathInput[3];
    };
};

// The motion record of the strand path (kind 4): the same head, then the
// birth's offset and the angles of the offset.
struct ParticleStrandPathMotion {
    VxVector4 mDir;
    u32 mMotionFlags;
    f32 mMotionParam;
    f32 mRadius;
    f32 mRestitution;
    f32 mSpeed;
    f32 mAccelScale;
    f32 mGravityStep;
    f32 mGravity;
    f32 mDirInput[3];
    f32 mSpeedInput;
    f32 mGravityInput;
    u16 mTrackFlags;
    u16 mMotionTimer;
    f32 mDistance[2];
    VxVector4 mOffsetCopy;
    VxVector4 mAngles;
};

static_assert(sizeof(ParticlePathMotion) == 144, "the strip and track path records fill their stride");
static_assert(sizeof(ParticleStrandPathMotion) == 112, "the strand path record fills its stride");
static_assert(offsetof(ParticlePathMotion, mDistance) == 72 && offsetof(ParticlePathMotion, mAngles) == 112,
              "the path record keeps the shared head");
static_assert(offsetof(ParticleStrandPathMotion, mAngles) == 96, "the strand path angles follow its offset");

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
f32 pathParameterAtLength(const f32* table, u32 end, f32 x, f32 start);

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
