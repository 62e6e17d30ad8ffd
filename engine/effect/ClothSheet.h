#pragma once
// The cloth sheet draw: a cloth particle is drawn as a grid of quads
// between its neighbouring columns and rows. The normals pass gives every
// grid point a smooth shading normal from the triangles around it; the draw
// writes every grid cell as one quad of four 32-byte vertices with its own
// primitive draw record and depth key, so that the renderer sorts the cells
// of all transparent objects in one order.
//
// Runs on a draw worker with that worker's own primitive context; writes
// only the caller's grid buffer and the reserved vertex memory.

#include "engine/base/VxTypes.h"
#include "engine/effect/PolygonQuad.h"
#include "engine/math/VxVector.h"

class cPrim;

namespace ClothSheet {

// The per-particle values the generator's draw hands in.
struct DrawParams {
    u32 mColor;
    s32 mDepthKey;  // 0x7FFF: a key per quad from its first corner; negative: nothing drawn
    s32 mShaderWordA;  // sent plus 0x8000 as vertex word A
    u32 mUvTime;  // texture-scroll blend, 0-256 from the other slot toward the current one
    s32 mBlend256;  // 0-256 between the previous and the current copy
    u8 mWithNormals;
};

// The grid buffer of C columns of N points (point (c, k) at entry c·N + k):
// positions[C·N], normals[C·N], then two cell normals per cell,
// 2·(C-1)·(N-1) entries. The vectors a grid of C x N needs.
u32 clothGridVectors(u32 columns, u32 points);

struct NormalJob {
    const VxVector4* mpPositions;
    VxVector4* mpNormals;
    VxVector4* mpCellNormals;
    u32 mCounts;  // bytes: C, N, C - 1, N - 1
};
// Two unit normals per cell, then one unit normal (w 0) per grid point: the
// renormalised sum of the normals of the triangles that touch it.
void computeClothNormals(const NormalJob& job);

// Draws the sheet of a cloth particle (its mClothColumns x mClothPoints
// grid in `grid`, laid out as above); uvRect (u0, v0, u1, v1) may be null.
// Answers the quads recorded.
u32 drawClothSheet(const PolygonParticle& p, cPrim* context, VxVector4* grid, const f32* uvRect,
                   const DrawParams& params);

}  // namespace ClothSheet
