#pragma once
// The screen passes the post-process filters record, and that the shadow
// maps and several scene units share: the preset kernel programs, the
// full-screen quad writers, the Gaussian kernel and the fades of the
// light-dependent filters. They touch only the draw context given to them
// and read-only tables, so any recording thread may call them.

#include "engine/base/VxTypes.h"
#include "engine/math/VxVector.h"

class cDraw;
namespace nDraw {
class Texture;
}

namespace nScreenPass {

// The preset kernel programs: parameter 1161 set to entry 1161 + n, the
// screen program that sums n taps of the pass constants (n = 0 to 32).
constexpr u32 kPresetSlot = 1161;
constexpr u32 kPresetNum = 33;
// The quad formats: x, y, u, v (16 bytes); x, y, u, v, s, t, w (28 bytes).
constexpr u32 kQuadFormat = 0xD6C17009u;
constexpr u32 kQuadFormatEx = 0x97C15006u;
constexpr u32 kQuadStride = 16;
constexpr u32 kQuadStrideEx = 28;
constexpr u32 kTriangleStrip = 4;

// Preset n (33 and above: preset 32); nothing when it is bound already.
void setPresetShader(cDraw* draw, u32 preset);
// The key a preset is bound with.
u32 presetKey(u32 preset);

// One quad over the current viewport whose texture coordinates map the
// source rectangle (left, top, right, bottom in pixels) of a texture of the
// given size. The first rectangle is not read. With a context that is not
// recording no vertices are written; the state changes stay.
void drawScreenQuad(cDraw* draw, const s32 ignored[4], const s32 source[4], const s32 size[2]);
// The viewport, then drawScreenQuad.
void drawScreenPass(cDraw* draw, const s32 viewport[4], const s32 source[4], const s32 size[2]);
// The viewport, then one quad in the 28-byte format: u, v from the source
// rectangle, s, t from (s0, t0) to (s1, t1), and w in every vertex.
void drawScreenPassEx(cDraw* draw, const s32 viewport[4], const s32 source[4], const s32 size[2], f32 w, f32 s0, f32 t0,
                      f32 s1, f32 t1);
// One quad in the 28-byte format moved in clip space by (-offsetX,
// +offsetY), u, v over the whole texture; the viewport stays.
void drawShiftedQuadEx(cDraw* draw, f32 offsetX, f32 offsetY, f32 w, f32 s0, f32 t0, f32 s1, f32 t1);

// count tap offsets (spread / textureSize per tap, centred: an even count
// runs from -count/2 to count/2 - 1) and Gaussian weights of the tap
// distance, normalised to sum 1. A count of 0 leaves both untouched.
void buildGaussianKernel(u32 count, f32* offsets, f32* weights, u32 textureSize, f32 spread, f32 sigma);

// From 1 inside the inner angle between the view vector and the direction
// to minimum beyond the outer one (radians); two-sided also looks along
// -view and keeps the larger (or, with takeSmaller, the smaller) fade.
f32 computeAngleFade(f32 minimum, f32 innerAngle, f32 outerAngle, bool twoSided, bool takeSmaller,
                     const VxVector4& view, const VxVector4& direction);
// From 1 inside the viewport to minimum at margin pixels outside it; 0 for
// a point behind the camera.
f32 computeScreenEdgeFade(const cDraw* draw, f32 minimum, f32 margin, const VxVector4& point);

// x faded by the distance from the current eye to pos: whole up to start,
// scaled down linearly to none at end, none beyond end (and beyond start
// when start is not below end).
f32 distanceFade(const cDraw* draw, const VxVector4& pos, f32 start, f32 end, f32 x);
// The direction from pos to the eye of the current view (row 3 of the
// inverse view matrix), normalised unless shorter than 1.1920929e-7.
VxVector4 eyeDirectionFrom(const cDraw* draw, const VxVector4& pos);

// The render size the filters map the viewport through: the scene's main
// colour target, whatever target the context has bound when asked; the
// context's target size when it has no scene.
void renderSize(const cDraw* draw, u32* width, u32* height);

// The context's viewport v, its half vh (every coordinate halved) and the
// clamp rectangle of v's texel centres in a texture of width x height.
void halfViewport(const cDraw* draw, u32 width, u32 height, s32 v[4], s32 vh[4], f32 clamp[4]);
// count rounds of the five-tap Gaussian (spread, sigma 1) over the two
// half-size work targets: across from targets[0] into targets[1] (pass
// variant 1893), then down back into targets[0] (1894), each with the
// kernel block 510 holding the clamp rectangle, over the viewport half.
// Texture A and the pass variant are the slots it binds.
void drawSeparableBlur(cDraw* draw, nDraw::Texture* const targets[2], const s32 half[4], const f32 clamp[4], u32 count,
                       f32 spread);

// The raster fields of the context's state word as screen passes want
// them (comparison 7, reference 0, bit 19 on, the test off); nothing when
// they are so.
void setScreenRaster(cDraw* draw);

// Slot `slot` bound to the package's default of `entry` with the key the
// entry is selected by; nothing when the package has no such entry.
void bindVariant(cDraw* draw, u32 slot, u32 entry, u32 key);
// The blend state the context holds at state object `object`, with all
// samples enabled.
void useBlendBinding(cDraw* draw, u32 object);
// The standard screen-pass states: the blend state held at `blendObject`,
// the screen depth-stencil state (422, reference 0), the screen rasterizer
// (431) and the raster fields of the state word.
void useScreenStates(cDraw* draw, u32 blendObject);
// A work texture of one array slice: a render target whose size follows the
// render size, or one of the given usage and misc flags; null for a zero
// size or when it cannot be had.
nDraw::Texture* workTarget(u32 w, u32 h, u32 levels, u32 format);
nDraw::Texture* workTexture(u32 w, u32 h, u32 format, s32 usage, u32 misc);
// Releases a held texture and clears the reference.
void releaseTexture(nDraw::Texture*& t);
// The 32-bit pattern of all ones as a float (the quads' w of "every
// sample").
f32 allOnes();

inline f32 saturate(f32 v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace nScreenPass
