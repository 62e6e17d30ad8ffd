#pragma once
// The link line kernels: a line particle may be drawn as a line that links
// it to a target point, as a rope hanging between them, an arc, a crackling
// bolt or a plain straight segment. Each particle keeps a point list that
// one of these kernels rebuilds every frame; the generator's line writers
// turn the points into geometry.
//
// Free functions on one particle's point list and link record; run by the
// generator's update on its own thread.

#include "engine/base/VxTypes.h"
#include "engine/math/VxVector.h"

namespace LinkLines {

// Link kinds.
constexpr u8 KIND_ROPE = 0;
constexpr u8 KIND_CURVE = 1;
constexpr u8 KIND_NOISE = 2;
constexpr u8 KIND_STRAIGHT = 3;

// One particle's point list: n points, followed for the rope and noise
// kinds by n vectors of per-point state (rope velocities, noise offsets).
struct LinkList {
    u8 mKind;
    u8 mLinkPointCount;
    u8 mReserved[6];
    VxVector4* mpLinkPoints;

    VxVector4* state() const { return mpLinkPoints + mLinkPointCount; }
};
static_assert(sizeof(LinkList) == 16, "a link list entry is 16 bytes");

// The link record of a particle; the double-buffered fields hold two
// copies, the buffer bit naming the current one.
struct LinkExtra {
    VxVector4 mLinkDirStart[2];
    VxVector4 mLinkDirEnd[2];
    VxVector4 mLinkNoiseScale[2];
    f32 mLinkLength[2];
    f32 mLinkBend;
    u8 mLinkArc;
    u8 mReserved;
    u16 mLinkNoiseFlags;  // bit 0: new noise offsets on the next build
    u16 mLinkPin;  // 0x80 target end pinned; with it 0x40 both ends
    u16 mLinkPreSteps;
    f32 mLinkForce;
    f32 mLinkDamping;
    f32 mLinkStiffness;
    f32 mLinkNoiseAmount[3];
    u32 mLinkRandomIndex;
    f32 mLinkWindScale;
    f32 mLinkWindFalloff;
};

// A link particle's point block (point kind 5): the link's anchor in the
// emitter frame's space first, the kernels' record, then what the link's
// birth and steps keep: the curve's angles and spin (or the angle track's
// inputs), the rope's local force directions and the random points of
// their tracks, the noise scale's change per step (or its track's inputs),
// the rope's length change per step (or its track's random input) and
// smoothing, and the rope's release and the noise's renewal countdowns.
struct LinkRecord {
    VxVector4 mLinkTarget;
    LinkExtra mExtra;
    VxVector4 mLinkAngles;
    VxVector4 mLinkSpin;
    VxVector4 mLinkDirStartLocal;
    VxVector4 mLinkDirEndLocal;
    VxVector4 mLinkStartInput;
    VxVector4 mLinkEndInput;
    VxVector4 mLinkNoiseRate;
    f32 mLinkLengthSpeed;
    f32 mLinkSmoothing;
    u32 mLinkReleaseTimer;
    u32 mLinkNoiseTimer;
};
// mLinkPin bits besides the pinned ends: the length grows by its speed, the
// length track is live, the start and end direction tracks are live.
constexpr u16 PIN_LENGTH_SPEED = 0x2;
constexpr u16 PIN_LENGTH_TRACK = 0x4;
constexpr u16 PIN_START_TRACK = 0x8;
constexpr u16 PIN_END_TRACK = 0x10;
constexpr u16 PIN_BOTH = 0x40;
constexpr u16 PIN_TARGET = 0x80;

// The link settings of the generator resource.
struct LinkSettings {
    u16 mFlags;  // bit 0 curve amplitude by link length; 8 noise envelope; 9 noise limited to the segment length
    f32 mEase[2];  // control values of the noise envelope's ease curve
};

// Bytes of point storage a list of the kind needs (0 for unknown kinds).
u32 linkListBytes(u32 kind, u32 n);
void initLinkList(LinkList* entry, VxVector4* storage, u8 kind, u8 n);

void placeLinkRope(LinkList& list, const LinkExtra& extra, const VxVector4& start, const VxVector4& end, f32 scale,
                   u32 buffer, f32 blend);
void initLinkRope(LinkList& list, const LinkExtra& extra, const VxVector4& start, const VxVector4& end, f32 scale,
                  u32 buffer, f32 blend);
void initLinkRopeWind(LinkList& list, const LinkExtra& extra, const VxVector4& start, const VxVector4& end, f32 scale,
                      u32 buffer, f32 blend, const VxVector4& wind);
void stepLinkRope(LinkList& list, const LinkExtra& extra, const VxVector4& start, const VxVector4& end, f32 scale,
                  u32 buffer, f32 blend, f32 dt);
void stepLinkRopeWind(LinkList& list, const LinkExtra& extra, const VxVector4& start, const VxVector4& end, f32 scale,
                      u32 buffer, f32 blend, f32 dt, const VxVector4& wind);

void buildLinkCurve(LinkList& list, const LinkSettings& settings, const LinkExtra& extra, const VxVector4& start,
                    const VxVector4& target, f32 scale, u32 buffer, f32 blend);
void buildLinkStraight(LinkList& list, const VxVector4& start, const VxVector4& target);
void buildLinkNoise(LinkList& list, const LinkSettings& settings, LinkExtra& extra, const VxVector4& start,
                    const VxVector4& target, f32 scale, u32 buffer, f32 blend);

// Adds move to every point; answers the point count.
u32 shiftLinkPoints(LinkList& list, const VxVector4& move);

}  // namespace LinkLines
