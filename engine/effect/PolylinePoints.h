#pragma once
// The particle record of the polyline generators and the point writers of
// their draws. A draw first puts one particle's point positions into a
// scratch run of point records; a writer then fills in every point's
// colour (a fade from the particle's start to its end colour along the
// line), width (likewise), vertex value and either its texture U and V or
// the particle's pattern rectangle. The store writer moves finished narrow
// points into a shared point buffer as two vertices each.
//
// Double-buffered values are blended from the previous slot toward the
// current one by the generator's blend fractions.
//
// Pure functions over caller-owned records; any thread.

#include "engine/base/VxTypes.h"
#include "engine/effect/ParticleDrawOps.h"
#include "engine/effect/ParticleRecord.h"

struct PolylineParticle : ParticleRecord {
    // mFlags bits.
    static constexpr u32 WIDTH_STEP = 0x1;
    static constexpr u32 END_WIDTH_STEP = 0x2;
    static constexpr u32 START_COLOR_TRACK = 0x20000;
    static constexpr u32 END_COLOR_TRACK = 0x40000;
    static constexpr u32 WIDTH_TRACK = 0x1000000;
    static constexpr u32 END_WIDTH_TRACK = 0x2000000;

    ParticleDraw::PatternState mPatternState;
    f32 mPatternPos[2];
    f32 mPatternInput;  // the pattern track's random input
    u32 mLineColor[2][2];  // per slot: start, end
    f32 mWidth[2];
    f32 mEndWidth[2];
    u32 mStartColorRaw;
    u32 mEndColorRaw;
    u16 mStartColorInput;
    u16 mEndColorInput;
    f32 mUvScale;
    f32 mWidthValue;
    f32 mWidthStep;  // or the live width track's random input
    f32 mEndWidthValue;
    f32 mEndWidthStep;
    u16 mUvStateOffset;  // 0: no texture-scroll state
    u8 mPointKind;
    u8 mPointCount;
    u8 mColorFadePoint;
    u8 mColorFadeMode;
    u8 mPointLayout;
    u8 mReserved;
    u16 mWidthFade;  // bits 0-7 fade point, 8-11 fade kind
};

namespace PolylinePoints {

// 64-byte point of the draws that write their own vertices.
struct WidePoint {
    f32 mPos[3];
    u32 mColor;
    f32 mWidth;
    u16 mValue;
    u16 mReserved;
    f32 mU;
    f32 mV;
    u8 mRoom[32];
};
// 32-byte point of the buffer-fed draws.
struct NarrowPoint {
    f32 mPos[3];
    u32 mColor;
    u16 mValue;
    u16 mReserved[3];
    s8 mTangent[3];
    u8 mReserved2;
    f32 mWidth;
};
static_assert(sizeof(WidePoint) == 64 && sizeof(NarrowPoint) == 32, "point records keep their sizes");

// What the writers read of the generator: its blend fractions and the
// entry's pattern table (null without one).
struct LineBlend {
    f32 mBlend;
    u32 mBlend256;
    const u8* mpPatternTable;
    u32 mPatternTableSize;
};

// Weight 0..1 of point `index` of a line whose last index is `last` by the
// fade kind (1 ramp to the end, 2 up to the fade point and down again, 3
// ramp from the fade point, 4 ramp to the fade point, 5-15 full, 0 none).
f32 stripGradientWeight(u32 kind, u32 point, u32 last, u32 index);
// The start (or end) colour of mLineColor blended by f (0-256).
u32 blendStartColor(const PolylineParticle& p, u32 f);
u32 blendEndColor(const PolylineParticle& p, u32 f);
// The texture-scroll state's (u, v) of `slot` blended from the other slot
// by f, plus the offset, each wrapped into -1..1.
void lerpUvPair(const f32 state[4], u32 slot, f32 f, const f32 offset[2], f32 out[2]);

// The writers: false when the particle is invisible (its start and end
// alpha scaled by `a`, 0-256, both 0). The textured ones give the pattern
// rectangle (u0 | v0 << 16, width | height << 16).
bool writeNarrowPoints(const PolylineParticle& p, NarrowPoint* pts, u32 a, const LineBlend& b, u32 rect[2]);
bool writeWidePoints(const PolylineParticle& p, WidePoint* pts, u32 a, const LineBlend& b, u32 rect[2]);
bool writeNarrowPointsN(const PolylineParticle& p, NarrowPoint* pts, u32 a, u32 n, const LineBlend& b, u32 rect[2]);
bool writeWidePointsN(const PolylineParticle& p, WidePoint* pts, u32 a, u32 n, const LineBlend& b, u32 rect[2]);
// `scroll`: the particle's texture-scroll state, or null.
bool writeWidePointsUv(const PolylineParticle& p, WidePoint* pts, u32 a, u32 n, const LineBlend& b, const f32* scroll);

// Tangent of point i of n positions `stride` bytes apart: the neighbours'
// difference, normalised unless shorter than 2^-23; zero for one point.
VxVector4 pointTangent(const u8* points, u32 stride, u32 n, u32 i);
// trunc(component x 127.5) of x, y, z as signed bytes.
void packTangent(s8 out[3], const VxVector4& direction);
// Top edge (x, y)-(x + w, y) and bottom edge (x, y + h)-(x + w, y + h) of
// a rectangle, as (x0, y0, x1, y1) each.
void patternRectEdges(const u32 rect[2], f32 top[4], f32 bottom[4]);

// The shared point buffer of one draw slot: 32-byte vertices and 16-bit
// strip indices.
struct PointStore {
    u8* mpVertices;
    u32 mVertexCount;
    u32 mVertexCapacity;
    u16* mpIndices;
    u32 mIndexCount;
    u32 mIndexCapacity;
};
enum : u32 { STORE_DONE = 0, STORE_NO_VERTICES = 4, STORE_NO_INDICES = 7 };
// Two vertices per point and the strip's indices with a restart index.
u32 writeStorePoints(PointStore* store, const NarrowPoint* pts, u32 n, const u32 rect[2]);

}  // namespace PolylinePoints
