#pragma once
// Particle draw kernels. writeBillboardTrailQuads turns one particle's
// positions and its blended draw values into camera-facing quads: every
// quad is four 32-byte vertices at the quad's centre, each carrying its
// corner code, size, rotation and texture rectangle, and the particle
// vertex shader expands them. Each quad is its own primitive record with
// its own 15-bit depth key, so the renderer's sort orders the quads of all
// generators back to front.
//
// Runs on a draw worker with that worker's primitive context; it reads the
// particle and the snapshot only.

#include "engine/base/VxTypes.h"
#include "engine/math/VxVector.h"

class cPrim;
struct ParticleRecord;
namespace nPrim {
struct ParamSet;
}

namespace ParticleKernels {

constexpr u32 kQuadVertexSize = 32;

// The particle's draw values blended between its last two steps.
struct QuadSnapshot {
    f32 mSize;
    f32 mAngle;  // radians
    f32 mExtra;  // 0-15.9375, sent in 1/16 steps
    u32 mColorStart;
    u32 mColorEnd;
    u32 mShaderWordB;
    s32 mDepthKey;  // 0x7FFF: a key per quad; negative: nothing drawn
    s32 mShaderWordA;
    u32 mSubSteps;  // extra quads between two positions
    // Pivot mode: the quad hangs from (mPivot[0], mPivot[1]) texels from the
    // rectangle's top-left instead of its centre.
    bool mPivotMode;
    s32 mPivot[2];
    // The colour along the positions: 0 mColorStart at every one, else the
    // fade kind of the strip gradient anchored at mColorFadePoint, from
    // mColorStart toward mColorEnd.
    u32 mColorFadeMode;
    u32 mColorFadePoint;
    // The texture set the quads carry in place of the context's own (a
    // copy in the view's command memory), or null.
    const nPrim::ParamSet* mpParams;
};

// The texture rectangle: u0 | v0 << 16 and width | height << 16, in texels.
struct PatternRect {
    u32 mOrigin;
    u32 mSize;
};

// The four vertices of one quad at `at` (corners top-left, top-right,
// bottom-left, bottom-right).
void buildBillboardQuad(u8 out[4 * kQuadVertexSize], const ParticleRecord& p, const VxVector4& at, u32 colour,
                        const PatternRect& rect, const QuadSnapshot& snap);

// The sized form: explicit width, height and pivot (in world units) travel
// as 16-bit corner offsets in sixteenths of a unit, so that quads smaller
// than a unit keep their size; the angle unmasked in 16 bits; the centred
// form when pivotMode is false.
struct SizedQuad {
    f32 mWidth;
    f32 mHeight;
    f32 mPivotX;
    f32 mPivotY;
    bool mPivotMode;
};
// Steps of a unit in a sized quad's corner offsets; the vertex program
// divides by the same.
inline constexpr f32 kSizedCornerSteps = 16.0f;
// A corner offset in those steps, truncated toward zero and held to the
// 16-bit range (an offset beyond 2047 units stops there).
s16 encodeSizedCorner(f32 units);
void buildSizedQuad(u8 out[4 * kQuadVertexSize], const ParticleRecord& p, const VxVector4& at, u32 colour,
                    const PatternRect& rect, const QuadSnapshot& snap, const SizedQuad& sized);
// One sized quad; answers whether it was recorded.
bool writeSizedQuad(const ParticleRecord& p, cPrim* context, const VxMatrix& viewProjection, const VxVector4& at,
                    const PatternRect& rect, const QuadSnapshot& snap, const SizedQuad& sized);

// Depth of a point in the view-projection matrix, or a value outside 0-1
// for a point behind the eye or beyond the far plane.
f32 projectedDepth(const VxMatrix& viewProjection, const VxVector4& p);

// Draws the quads of one particle at `count` positions (at least 1),
// coloured by the snapshot's fade kind; answers the quads recorded.
u32 writeBillboardTrailQuads(const ParticleRecord& p, cPrim* context, const VxMatrix& viewProjection,
                             const VxVector4* positions, u32 count, const PatternRect& rect, const QuadSnapshot& snap);

// Byte-wise blend of two packed colours by f in [0, 1].
u32 blendColor(u32 c0, u32 c1, f32 f);

}  // namespace ParticleKernels
