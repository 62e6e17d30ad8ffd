#pragma once
// The drawing rules that every 2D effect kind shares: the sort key and
// priority of a primitive command, the blend of a packed colour between a
// particle's two buffers, the screen wrapping of a drawn item with its
// copies across the edges, and the texel corners of a sprite quad.

#include "engine/base/VxTypes.h"
#include "engine/math/VxVector.h"

class cDraw;
class cPrim;
class cEffect2DEmitter;
struct cEffect2DParticle;
class uBaseModel;

namespace Effect2DDraw {

// Type-word bits of a sprite's pass word.
constexpr u32 TYPE_MIRROR_U = 1u << 26;
constexpr u32 TYPE_MIRROR_V = 1u << 27;
constexpr u32 TYPE_ROTATE = 1u << 28;

// The draw priority of an emitter (its order plus the owner's draw
// priority): 0x7FFF stands for 0 and larger values keep to 0x7FFE. False
// when the priority is negative (the emitter is not drawn).
bool drawPriority(s64 order, s64 ownerPriority, u32* priority);
// The sort key of a command: layer, priority and the context's sort value.
u32 sortKey(u32 layer, u32 priority, u32 sortValue);

// Each byte of the colour from previous to current by f (0-256).
u32 blendColour(u32 previous, u32 current, s32 f);

// A position moved into the screen [0, size] along one axis; a size of 0
// leaves it.
f32 wrapAxis(f32 x, u32 size);

struct Box {
    f32 mLeft, mTop, mRight, mBottom;  // relative to the item's position
};
// The box of a sprite's four corners.
Box rotatedBounds(const f32 (*corners)[2]);
// The box of a strip's n points (x, y pairs), holding the strip's own
// position (0, 0); widened on every side by the larger width for ribbons.
Box pointBounds(const f32* points, u32 n);
Box pointBoundsWidened(const f32* points, u32 n, f32 headWidth, f32 tailWidth);

// The positions an item is drawn at: the copies across the edges that its
// box reaches (horizontal, vertical, then the corners) and last its own,
// all after wrapping the position into the screen on the axes that `wrap`
// enables (bit 0 horizontal, bit 1 vertical). Answers the count, 1 to 9
// (out holds 9 pairs).
u32 wrapCopies(u32 wrap, f32 x, f32 y, const Box& box, u32 width, u32 height, f32 (*out)[2]);

// The texel coordinates of a sprite quad's corners (top-left, top-right,
// bottom-left, bottom-right) for a frame rectangle and the type word's
// mirror and rotate bits.
void spriteTexels(s32 fx, s32 fy, s32 fw, s32 fh, u32 typeWord, s32 (*uv)[2]);

// The corners (top-left, top-right, bottom-left, bottom-right) of a sprite
// quad drawn at (x, y) with size (w, h): the frame rectangle (fw, fh) in
// texels scaled by (kx, ky) about the pivot (px, py), turned by the angle
// index (4096 steps a turn).
void spriteCorners(f32 x, f32 y, f32 w, f32 h, f32 px, f32 py, f32 kx, f32 ky, f32 fw, f32 fh, u32 angleIndex,
                   f32 (*out)[2]);

// One 32-byte vertex of a sprite quad.
void writeSpriteVertex(u8* out, f32 x, f32 y, f32 depth, u32 colour, s32 u, s32 v, s32 intensity);

// What the unit hands every emitter draw: the origin and screen scaling,
// the wrapping screen size, the sub-step fraction and its priority.
struct View {
    f32 mOrigin[2] = {0, 0};
    f32 mScale[3] = {1, 1, 1};  // sx, sy, s
    u32 mScreen[2] = {0, 0};
    f32 mFraction = 1.0f;
    s32 mFraction256 = 256;
    s64 mOwnerPriority = 0;
};

// Draws one emitter in one pass (0-2) into the primitive context; the
// recorder `draw` gives command memory for state blocks and the alpha-clip
// record (null: none are written). unitAlpha is 0-256.
// Strips need the unit's scratch (at least the emitter's reserved size).
void drawEmitter(cEffect2DEmitter& e, cDraw* draw, cPrim* c, s32 unitAlpha, u32 pass, const View& view,
                 void* scratch = nullptr, u32 scratchSize = 0, const uBaseModel* model = nullptr);
// The sprites of an emitter.
void drawSprites(cEffect2DEmitter& e, cDraw* draw, cPrim* c, s32 unitAlpha, u32 pass, const View& view);

// The strips of an emitter (kinds 1-3).
void drawStrips(cEffect2DEmitter& e, cDraw* draw, cPrim* c, s32 unitAlpha, u32 pass, const View& view, void* scratch,
                u32 scratchSize);

// The model-part matrix: the scale, then the rotation from Euler angles in
// the given order.
VxMatrix modelPartMatrix(const f32 scale[3], const VxVector4& rotation, u32 order);
// What one model part is drawn with.
struct ModelPart {
    s32 mRect[4];  // screen rectangle x0, y0, x1, y1
    VxMatrix mWorld;
    u8 mColour[4];  // r, g, b, a
    u32 mIntensity;
    f32 mScroll[2];
};
// The draw values of a model particle; false when it is not drawn.
bool modelPartValues(const cEffect2DEmitter& e, cEffect2DParticle& p, s32 unitAlpha, u32 pass, const View& view,
                     ModelPart* out);
// The model parts of an emitter through the context's model view, drawn
// with the unit's model object (null: nothing is drawn).
void drawModels(cEffect2DEmitter& e, cDraw* draw, cPrim* c, s32 unitAlpha, u32 pass, const View& view,
                const uBaseModel* model);

// A strip particle's n point offsets blended between its buffers at f and
// scaled by (sx, sy) into out; answers n.
u32 blendPoints(cEffect2DEmitter& e, cEffect2DParticle& p, f32* out, u32 n, f32 f, f32 sx, f32 sy);
// The blended points trimmed to their first moving run (trimPoints).
u32 blendPointsTrimmed(cEffect2DEmitter& e, cEffect2DParticle& p, f32* out, u32 n, f32 f, f32 sx, f32 sy);
// The blended points (in `input`) smoothed by S points a segment into out;
// fewer than 4 points are only blended.
u32 subdividePoints(cEffect2DEmitter& e, cEffect2DParticle& p, f32* out, f32* input, u32 n, u32 S, f32 f, f32 sx,
                    f32 sy);
// The trimmed points smoothed; a trimmed run of 2 or 3 points is padded to
// 4 first, fewer than 2 give 0.
u32 subdividePointsTrimmed(cEffect2DEmitter& e, cEffect2DParticle& p, f32* out, f32* input, u32 n, u32 S, f32 f, f32 sx,
                           f32 sy);

// Strip points: n points p (x, y pairs) smoothed by s cubic points in every
// segment; answers n + (n - 1) * s.
u32 subdivide(f32* out, const f32* p, u32 n, u32 s);
// Keeps the first run of points whose steps are longer than sqrt(0.1),
// from the point before its first long step to its last point, moved to
// the front; answers their count (0 when there is no long step).
u32 trimPoints(f32* p, u32 n);

}  // namespace Effect2DDraw
