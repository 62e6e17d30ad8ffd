/*
 * Draws the live particles of a 2D effect emitter for one pass as sprites, strips or model parts.
 * drawEmitter picks the path by kind; each path settles the priority once, then walks the particle
 * list and blends the previous and current copy of each particle by the view's fraction. Sprites
 * and strips are repeated at wrapped screen edges by wrapCopies and written as 32-byte vertices,
 * with a draw record for each copy. Model parts are drawn between beginModelView and endModelView
 * on the primitive context.
 */
#include "engine/effect/Effect2DDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/Effect2DKinds.h"
#include "engine/effect/EffectDraw.h"
#include "engine/effect/ParticleDrawOps.h"
#include "engine/effect/PolylinePoints.h"
#include "engine/effect/rEffect2D.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxSinTable.h"
#include "engine/model/rModel.h"
#include "engine/model/uBaseModel.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/render/texture/rTexture.h"

namespace Effect2DDraw {

// False means that the emitter is not drawn, and *priority is then left untouched. A sum of
// exactly 0x7FFF becomes 0, while anything above it is held at 0x7FFE: 0x7FF0 + 0x0F gives 0,
// 0x7FF0 + 0x10 gives 0x7FFE.
bool drawPriority(s64 order, s64 ownerPriority, u32* priority) {
    s64 p = order + ownerPriority;
    if (p < 0) return false;
    if (p == 0x7FFF)
        p = 0;
    else if (p > 0x7FFE)
        p = 0x7FFE;
    *priority = static_cast<u32>(p);
    return true;
}

// The layer takes bits 27-31, the priority bits 12-26 and the sort value bits 0-11, so a higher
// field always outweighs those below it. Layer 1, priority 2, value 3 gives 0x08002003. The masks
// keep a large value from spilling into its neighbour.
u32 sortKey(u32 layer, u32 priority, u32 sortValue) {
    return (layer << 27) | ((priority & 0x7FFFu) << 12) | (sortValue & 0xFFFu);
}

// Blends the four bytes separately so that no carry crosses between channels. f runs from 0
// (previous) to 256 (exactly current). The shift rounds down, also for falling values: 255 to 0 at
// 128 gives 127.
u32 blendColour(u32 previous, u32 current, s32 f) {
    u32 out = 0;
    for (u32 shift = 0; shift < 32; shift += 8) {
        const s32 a = static_cast<s32>((previous >> shift) & 0xFF);
        const s32 b = static_cast<s32>((current >> shift) & 0xFF);
        const s32 v = a + (((b - a) * f) >> 8);
        out |= (static_cast<u32>(v) & 0xFFu) << shift;
    }
    return out;
}

// Brings a position onto a screen of the given size while keeping its fraction. A size of 0 or a
// value that is not finite comes back unchanged.
f32 wrapAxis(f32 x, u32 size) {
    if (size == 0 || !std::isfinite(x)) return x;
    const f32 t = std::trunc(x);
    // Far outside any screen: the remainder of the float is taken.
    if (std::fabs(t) > 1.0e9f) return std::fmod(x, static_cast<f32>(size));
    const s64 ti = static_cast<s64>(t);
    const s64 w = size;
    // For size 640, -10.5 becomes 629.5. An exact multiple such as -640 becomes 640 and not 0, so
    // the result can equal the size itself.
    if (ti < 0) return static_cast<f32>(w - ((-ti) % w)) + (x - t);
    if (ti > w) return (x - t) + static_cast<f32>(ti % w);
    return x;
}

// Lists the positions at which a shape must be drawn so that what leaves one screen edge enters at
// the opposite one. The box is relative to the position. On a 640 wide screen, x = 630 with a box
// of -20..20 reaches 650, so a copy at -10 is added. Bit 0 of wrap turns on the horizontal axis,
// bit 1 the vertical.
u32 wrapCopies(u32 wrap, f32 x, f32 y, const Box& box, u32 width, u32 height, f32 (*out)[2]) {
    const bool h = (wrap & 1u) && width != 0, v = (wrap & 2u) && height != 0;
    if (h) x = wrapAxis(x, width);
    if (v) y = wrapAxis(y, height);
    const f32 w = static_cast<f32>(width), hh = static_cast<f32>(height);
    f32 xs[2], ys[2];
    u32 nx = 0, ny = 0;
    if (h) {
        if (x + box.mLeft < 0.0f) xs[nx++] = x + w;
        if (x + box.mRight > w) xs[nx++] = x - w;
    }
    if (v) {
        if (y + box.mTop < 0.0f) ys[ny++] = y + hh;
        if (y + box.mBottom > hh) ys[ny++] = y - hh;
    }
    u32 n = 0;
    for (u32 i = 0; i < nx; ++i) {
        out[n][0] = xs[i];
        out[n++][1] = y;
    }
    for (u32 j = 0; j < ny; ++j) {
        out[n][0] = x;
        out[n++][1] = ys[j];
    }
    // Shapes that cross edges on both axes also need the diagonal copies. With two on each axis
    // the total is 2 + 2 + 4 + 1 = 9, so out must have room for nine entries.
    for (u32 i = 0; i < nx; ++i)
        for (u32 j = 0; j < ny; ++j) {
            out[n][0] = xs[i];
            out[n++][1] = ys[j];
        }
    // The position itself comes last and is added even without wrapping, so the count is at least
    // 1.
    out[n][0] = x;
    out[n++][1] = y;
    return n;
}

void spriteTexels(s32 fx, s32 fy, s32 fw, s32 fh, u32 typeWord, s32 (*uv)[2]) {
    s32 uL = fx, uR = fx + fw, vT = fy, vB = fy + fh;
    // Mirrored ranges run backwards over the same texels: a frame at 64 that is 32 wide goes from
    // 64 to 96 normally and from 95 to 63 mirrored.
    if (typeWord & TYPE_MIRROR_U) {
        uL = fx + fw - 1;
        uR = fx - 1;
    }
    if (typeWord & TYPE_MIRROR_V) {
        vT = fy + fh - 1;
        vB = fy - 1;
    }
    // Rotation lets v change across the quad and u change down it. For u 64..96 and v 0..32 the
    // four corners become (95, 0), (96, 32), (64, 0) and (65, 32).
    const bool rotate = (typeWord & TYPE_ROTATE) != 0;
    const s32 r[4][2] = {
        {rotate ? uR - 1 : uL, vT}, {uR, rotate ? vB : vT}, {uL, rotate ? vT : vB}, {rotate ? uL + 1 : uR, vB}};
    for (u32 i = 0; i < 4; ++i) {
        uv[i][0] = r[i][0];
        uv[i][1] = r[i][1];
    }
}

}  // namespace Effect2DDraw

// ---- Emitter draws ----

namespace Effect2DDraw {

namespace {

constexpr u32 kStateBlockMask = 0xF88900A0u;
constexpr u32 kQuadBytes = 128;
constexpr u32 kClipBytes = 32;
constexpr u32 K_CLIP = 72;
constexpr u32 H_DEPTH = 24;

// A float to integer cast is undefined for NaN and out-of-range values, so NaN gives 0 and the
// rest is held at 2147483520, the largest float below 2^31.
s32 truncToS32(f32 f) {
    if (!(f == f)) return 0;
    if (f >= 2147483520.0f) return 2147483520;
    if (f <= -2147483520.0f) return -2147483520;
    return static_cast<s32>(f);
}

void writeF32(u8* p, f32 f) { std::memcpy(p, &f, 4); }

// The state block of the context, copied once per draw while the context
// keeps its state.
const nPrim::ParamSet* stateBlock(cDraw* draw, cPrim* c, u32 flags, const nPrim::ParamSet** copy) {
    // Null when the flags need no block. The caller's copy pointer starts as null for each draw
    // call, so all records of one emitter share the block made for the first of them. If the
    // allocation fails the pointer stays null and the next record tries again.
    if (!(flags & kStateBlockMask) || !draw) return nullptr;
    if (!*copy) {
        auto* block = static_cast<nPrim::ParamSet*>(draw->allocCommand(sizeof(nPrim::ParamSet)));
        if (!block) return nullptr;
        copyPrimTextureSet(block, c->mParams);
        *copy = block;
    }
    return *copy;
}

// The frame record of frame `frame` of a pattern, with the pattern's
// nominal size and the normalised rectangle; false when the table does not
// hold it.
bool frameRecord(const rEffectAnim* anim, u32 pattern, s32 frame, s32 rect[4], s32 nominal[2], f32* uv = nullptr) {
    // The table holds a 32-byte row per pattern: the offset of its frames at 0, their number at 4
    // and the nominal size at 28 and 30. Each frame takes 24 bytes, with the texel rectangle first
    // and four floats from byte 8.
    if (!anim || frame < 0) return false;
    const u8* t = anim->getData();
    const u64 size = anim->getDataSize();
    const u64 row = u64{pattern} * 32;
    if (!t || row + 32 > size) return false;
    // Computed in 64 bits so that a large offset from the table cannot wrap round and slip past
    // the size check that follows.
    const u64 at = u64{readLE32(t + row)} + u64{static_cast<u32>(frame)} * 24;
    if (static_cast<u32>(frame) >= readLE16(t + row + 4) || at + 24 > size) return false;
    for (u32 i = 0; i < 4; ++i) rect[i] = readLE16(t + at + 2 * i);
    if (uv)
        for (u32 i = 0; i < 4; ++i) uv[i] = readLEF32(t + at + 8 + 4 * i);
    nominal[0] = readLE16(t + row + 28);
    nominal[1] = readLE16(t + row + 30);
    return true;
}

}  // namespace

// Turns the frame's four corners about the pivot (px, py), given in texels; kx and ky scale texels
// to screen units. At angle 0 the left edge is x - px * w whatever kx is: x = 100, px = 16, w = 2,
// kx = 2 and fw = 32 give edges at 68 and 132.
void spriteCorners(f32 x, f32 y, f32 w, f32 h, f32 px, f32 py, f32 kx, f32 ky, f32 fw, f32 fh, u32 angleIndex,
                   f32 (*out)[2]) {
    // The table has 4096 steps to a turn, so the cosine is the sine 1024 steps further on; the
    // masks wrap the index.
    const f32 cs = gSinTable.mSin[(angleIndex + 1024) & 0xFFF], sn = gSinTable.mSin[angleIndex & 0xFFF];
    const f32 cx = x - px * w + px * kx, cy = y - py * h + py * ky;
    const f32 rel[4][2] = {{-px, -py}, {fw - px, -py}, {-px, fh - py}, {fw - px, fh - py}};
    for (u32 i = 0; i < 4; ++i) {
        const f32 a = rel[i][0] * kx, b = rel[i][1] * ky;
        out[i][0] = cx + a * cs - b * sn;
        out[i][1] = cy + a * sn + b * cs;
    }
}

// Fills all 32 bytes, so the target need not be cleared first. Texture coordinates are whole
// texels here, unlike the 1/4096 units of textured strips.
void writeSpriteVertex(u8* o, f32 x, f32 y, f32 depth, u32 colour, s32 u, s32 v, s32 intensity) {
    writeF32(o, x);
    writeF32(o + 4, y);
    writeF32(o + 8, depth);
    writeLE32(o + 12, colour);
    writeLE16(o + 16, static_cast<u16>(u));
    writeLE16(o + 18, static_cast<u16>(v));
    writeLE16(o + 20, 0x8000);
    writeLE16(o + 22, static_cast<u16>(intensity));
    writeLE16(o + 24, 0x0100);
    writeLE16(o + 26, 0);
    o[28] = 0;
    o[29] = 0;
    o[30] = 0x10;
    o[31] = 0;
}

void drawEmitter(cEffect2DEmitter& e, cDraw* draw, cPrim* c, s32 unitAlpha, u32 pass, const View& view, void* scratch,
                 u32 scratchSize, const uBaseModel* model) {
    // The pass is checked first because it indexes the emitter's, the entry's and the particles'
    // per-pass arrays.
    if (!c || pass > 2 || !(e.mState & cEffect2DEmitter::STATE_DRAWN) || !e.mpLiveHead) return;
    const u8* clip = e.kindBlockAt(readLE16(e.mpKindBlock + K_CLIP), kClipBytes);
    // The clip values must be in c->mParams before any draw function runs, since stateBlock copies
    // those parameters when the first record needs them. If the allocation fails the slot keeps
    // its old value and the draw goes on.
    if (clip && (e.mPassState[pass] & 0x60000000u) && draw) {
        if (auto* r = static_cast<u32*>(draw->allocCommand(kClipBytes))) {
            std::memcpy(&r[0], &e.mClipLo, 4);
            std::memcpy(&r[1], &e.mClipHi, 4);
            r[2] = readLE32(clip);
            r[3] = readLE32(clip + 16);
            r[4] = readLE32(clip + 20);
            r[5] = readLE32(clip + 28);
            r[6] = r[7] = 0;
            c->mParams.mParam[6] = r;  // the alpha-clip slot the state words 0x60000000 read
        }
    }
    // The order of the kind values matters: sprites are taken out first, and every remaining kind
    // up to LineStrip is handled as a strip.
    if (e.mKind == cEffect2DEmitter::Sprite)
        drawSprites(e, draw, c, unitAlpha, pass, view);
    else if (e.mKind <= cEffect2DEmitter::LineStrip)
        drawStrips(e, draw, c, unitAlpha, pass, view, scratch, scratchSize);
    else if (e.mKind == cEffect2DEmitter::ModelPart)
        drawModels(e, draw, c, unitAlpha, pass, view, model);
}

void drawSprites(cEffect2DEmitter& e, cDraw* draw, cPrim* c, s32 unitAlpha, u32 pass, const View& view) {
    const rEffect2D::EntryResources& slot = e.mpResource->getEntries()[e.mEntryNo];
    rTexture* texture = slot.mpTexture[pass];
    if (!texture) return;
    u32 priority;
    if (!drawPriority(e.mOrder, view.mOwnerPriority, &priority)) return;
    nEffectDraw::setPrimDeviceTexture(c, texture->getTexture());
    const u32 key = sortKey(c->mTargetSet, priority, c->mObjectId);
    // A resource of another class leaves this null; frameRecord then refuses every frame and no
    // sprite is drawn.
    const rEffectAnim* anim = slot.mpResource && slot.mpResource->isKindOf(&rEffectAnim::DTI)
        ? static_cast<const rEffectAnim*>(slot.mpResource)
        : nullptr;
    const f32 depth = readLEF32(e.mpHeader + H_DEPTH);
    const f32 px = static_cast<f32>(static_cast<s32>(readLE32(e.mpKindBlock + Effect2DKindBlock::K_PIVOT)));
    const f32 py = static_cast<f32>(static_cast<s32>(readLE32(e.mpKindBlock + Effect2DKindBlock::K_PIVOT + 4)));
    const f32 f = view.mFraction;
    const s32 f256 = view.mFraction256;
    const nPrim::ParamSet* block = nullptr;
    for (cEffect2DParticle* p = e.mpLiveHead; p; p = p->mpNext) {
        const auto& k = *kindFields<Effect2DSpriteFields>(*p);
        const u32 a = p->previous(), b = p->current();
        u32 colour = blendColour(k.mColour[a], k.mColour[b], f256);
        // unitAlpha is a factor with 256 as the whole, so an alpha of 255 at 128 becomes 127.
        // Particles that end at 0 are skipped before any geometry is worked out.
        const u32 alpha = static_cast<u32>((static_cast<s32>(colour >> 24) * unitAlpha) >> 8) & 0xFFu;
        if (alpha == 0) continue;
        colour = (colour & 0x00FFFFFFu) | (alpha << 24);
        const auto lerp = [f](f32 x0, f32 x1) { return x0 + (x1 - x0) * f; };
        const f32 x = lerp(p->mPosition[a][0], p->mPosition[b][0]) * view.mScale[0] + view.mOrigin[0];
        const f32 y = lerp(p->mPosition[a][1], p->mPosition[b][1]) * view.mScale[1] + view.mOrigin[1];
        const f32 w = lerp(k.mWidth[a], k.mWidth[b]) * view.mScale[2];
        const f32 h = lerp(k.mHeight[a], k.mHeight[b]) * view.mScale[2];
        // 651.8986 is 4096 / (2 * pi) and turns radians into table steps. The mask wraps negative
        // angles as well: -1 becomes 4095.
        const u32 angle = static_cast<u32>(truncToS32(lerp(k.mRotation[a], k.mRotation[b]) * 651.8986f)) & 0xFFFu;
        s32 intensity = p->mIntensity[a] + (((p->mIntensity[b] - p->mIntensity[a]) * f256) >> 8);
        // Passes after the first ignore the particle's own colour and intensity: they use white at
        // 256 and keep only the blended alpha.
        if (pass > 0) {
            intensity = 256;
            colour |= 0x00FFFFFFu;
        }
        const s32 frame = ParticleDraw::computeTrackBlend(k.mFrame.mState, k.mFrame.mFrames[a], k.mFrame.mFrames[b], f);
        s32 rect[4], nominal[2];
        // An empty rectangle has to be skipped because its width and height are divisors just
        // below.
        if (!frameRecord(anim, k.mFrame.mState.mPatternRow, frame, rect, nominal) || rect[2] == 0 || rect[3] == 0)
            continue;
        const f32 fw = static_cast<f32>(rect[2]), fh = static_cast<f32>(rect[3]);
        // Scales this frame's texels so that the whole frame covers nominal size times w: nominal
        // 64, w 0.5 and fw 32 give kx = 1 and a quad 32 wide. Frames of different texel sizes in
        // one pattern are thus drawn equally large.
        const f32 kx = static_cast<f32>(nominal[0]) * w / fw, ky = static_cast<f32>(nominal[1]) * h / fh;
        f32 corners[4][2];
        // Worked out around the origin first because wrapCopies needs the box relative to the
        // position; the corners are computed again for each copy.
        spriteCorners(0.0f, 0.0f, w, h, px, py, kx, ky, fw, fh, angle, corners);
        const Box box = rotatedBounds(corners);
        f32 copies[9][2];
        const u32 n = wrapCopies(e.mWrap, x, y, box, view.mScreen[0], view.mScreen[1], copies);
        const u32 word = p->mPassWords[pass][0];
        s32 uv[4][2];
        spriteTexels(rect[0], rect[1], rect[2], rect[3], word, uv);
        const u32 flags = p->mPassWords[pass][1] | 0x400000u;
        // The low five bits are cleared and bits 16-25 replaced by the state index; the other bits
        // of the particle's word pass through.
        const u32 header = (word & ~0x03FF001Fu) | ((c->mStateIndex & 0x3FFu) << 16);
        for (u32 i = 0; i < n; ++i) {
            u8 quad[kQuadBytes];
            spriteCorners(copies[i][0], copies[i][1], w, h, px, py, kx, ky, fw, fh, angle, corners);
            for (u32 v = 0; v < 4; ++v)
                writeSpriteVertex(quad + 32 * v, corners[v][0], corners[v][1], depth, colour, uv[v][0], uv[v][1],
                                  intensity);
            u8* out = static_cast<u8*>(reservePrimVertices(&c->mVertexWindow, kQuadBytes));
            // Only this copy is lost when no vertex memory is left; the loop goes on with the next
            // one.
            if (!out) continue;
            std::memcpy(out, quad, kQuadBytes);
            c->mVertexWindow.commit();
            nPrim::Record rec;
            initPrimDrawRecord(&rec, 0x0D, header, flags, key, &c->mVertexWindow, stateBlock(draw, c, flags, &block),
                               out, 0, 4, 6);
            rec.mWord9 = 0;
            pushDrawCommands(&c->mTagList, &rec, 1);
        }
    }
}

}  // namespace Effect2DDraw

// ---- Strips ----

namespace Effect2DDraw {

namespace {

constexpr u32 kStripVertex = 32;

// Rounds up to a multiple of 16: 17 gives 32, 32 stays 32.
u32 align16(u32 n) { return (n + 15) & ~15u; }

// nearbyint follows the current rounding mode; in the default mode halves go to the even
// neighbour, so 2.5 gives 2. truncToS32 then takes care of NaN and range.
s32 roundToS32(f32 f) { return truncToS32(std::nearbyint(f)); }

u32 argbAlpha(u32 c) { return c >> 24; }

// Scales only the alpha byte with 256 as the whole and leaves the colour bytes as they are.
u32 withAlpha(u32 c, s32 unitAlpha) {
    const u32 a = static_cast<u32>((static_cast<s32>(c >> 24) * unitAlpha) >> 8) & 0xFFu;
    return (c & 0x00FFFFFFu) | (a << 24);
}

}  // namespace

// Writes n pairs of x and y, still relative to the particle's position. The position is added when
// the vertices are written, so the same points serve all wrapped copies.
u32 blendPoints(cEffect2DEmitter& e, cEffect2DParticle& p, f32* out, u32 n, f32 f, f32 sx, f32 sy) {
    const f32* a = e.pointOffsets(p, p.previous());
    const f32* b = e.pointOffsets(p, p.current());
    for (u32 i = 0; i < n; ++i) {
        out[2 * i] = (a[2 * i] + (b[2 * i] - a[2 * i]) * f) * sx;
        out[2 * i + 1] = (a[2 * i + 1] + (b[2 * i + 1] - a[2 * i + 1]) * f) * sy;
    }
    return n;
}

// Trimming comes after scaling, so its distance threshold is measured in scaled units and the same
// strip may be trimmed differently under another view scale.
u32 blendPointsTrimmed(cEffect2DEmitter& e, cEffect2DParticle& p, f32* out, u32 n, f32 f, f32 sx, f32 sy) {
    blendPoints(e, p, out, n, f, sx, sy);
    return trimPoints(out, n);
}

// Strips of fewer than four points are not subdivided and keep their number. Otherwise the blended
// points go to input first, because subdivide reads its source while it writes out.
u32 subdividePoints(cEffect2DEmitter& e, cEffect2DParticle& p, f32* out, f32* input, u32 n, u32 S, f32 f, f32 sx,
                    f32 sy) {
    if (n < 4) return blendPoints(e, p, out, n, f, sx, sy);
    blendPoints(e, p, input, n, f, sx, sy);
    return subdivide(out, input, n, S);
}

u32 subdividePointsTrimmed(cEffect2DEmitter& e, cEffect2DParticle& p, f32* out, f32* input, u32 n, u32 S, f32 f, f32 sx,
                           f32 sy) {
    u32 m = blendPointsTrimmed(e, p, input, n, f, sx, sy);
    if (m < 2) return 0;
    if (m == 2 || m == 3) {
        // Padded to the four points the cubic needs.
        const f32 p0[2] = {input[0], input[1]}, p1[2] = {input[2], input[3]};
        const f32 pl[2] = {input[2 * m - 2], input[2 * m - 1]};
        for (u32 x = 0; x < 2; ++x) {
            // Two points are padded at thirds of the line: 0 and 9 become 0, 3, 6, 9. With three,
            // the middle one is replaced by the points two thirds of the way to it from either
            // end: 0, 6, 12 become 0, 4, 8, 12.
            if (m == 2) {
                input[2 + x] = p0[x] + (p1[x] - p0[x]) / 3.0f;
                input[4 + x] = p0[x] + (p1[x] - p0[x]) * 2.0f / 3.0f;
            } else {
                input[2 + x] = p0[x] + (p1[x] - p0[x]) * 2.0f / 3.0f;
                input[4 + x] = pl[x] + (p1[x] - pl[x]) * 2.0f / 3.0f;
            }
            input[6 + x] = pl[x];
        }
        m = 4;
    }
    return subdivide(out, input, m, S);
}

// Starts from the first corner and not from zero, so the box is tight even when all the corners
// lie to one side of the origin.
Box rotatedBounds(const f32 (*corners)[2]) {
    Box box{corners[0][0], corners[0][1], corners[0][0], corners[0][1]};
    for (u32 i = 1; i < 4; ++i) {
        box.mLeft = std::min(box.mLeft, corners[i][0]);
        box.mRight = std::max(box.mRight, corners[i][0]);
        box.mTop = std::min(box.mTop, corners[i][1]);
        box.mBottom = std::max(box.mBottom, corners[i][1]);
    }
    return box;
}

// Starts from a zero box, so the result always takes in the particle's own position even when all
// points lie to one side of it.
Box pointBounds(const f32* points, u32 n) {
    Box box{0, 0, 0, 0};
    for (u32 i = 0; i < n; ++i) {
        box.mLeft = std::min(box.mLeft, points[2 * i]);
        box.mRight = std::max(box.mRight, points[2 * i]);
        box.mTop = std::min(box.mTop, points[2 * i + 1]);
        box.mBottom = std::max(box.mBottom, points[2 * i + 1]);
    }
    return box;
}

// Grows all four sides by the larger width, since a ribbon can run in any direction and its width
// then spreads along either axis.
Box pointBoundsWidened(const f32* points, u32 n, f32 headWidth, f32 tailWidth) {
    const Box box = pointBounds(points, n);
    const f32 grow = std::max(headWidth, tailWidth);
    return {box.mLeft - grow, box.mTop - grow, box.mRight + grow, box.mBottom + grow};
}

// Keeps one unbroken run of points and moves it to the front of the array. Steps with a squared
// length of 0.1 or less count as standing still. With x values 0, 0, 0, 5, 10, 10, 20 the result
// is 0, 5, 10: the repeated start is dropped, and the first short step after movement ends the
// run, so 20 is lost.
u32 trimPoints(f32* p, u32 n) {
    u32 first = 0;
    for (first = 1; first < n; ++first) {
        const f32 dx = p[2 * first] - p[2 * first - 2], dy = p[2 * first + 1] - p[2 * first - 1];
        if (dx * dx + dy * dy > 0.1f) break;
    }
    // No step was long enough, or there were fewer than two points: there is nothing to draw.
    if (first >= n) return 0;
    u32 last = first;
    while (last + 1 < n) {
        const f32 dx = p[2 * last + 2] - p[2 * last], dy = p[2 * last + 3] - p[2 * last + 1];
        // Written as a negation so that a NaN distance also ends the run.
        if (!(dx * dx + dy * dy > 0.1f)) break;
        ++last;
    }
    const u32 from = first - 1, count = last - from + 1;
    // Source and target can overlap when the run moves by less than its own length, hence memmove.
    std::memmove(p, p + 2 * from, sizeof(f32) * 2 * count);
    return count;
}

// Puts s extra points into each span and keeps the given ones, so n points become n + (n - 1) * s:
// 4 points with s = 2 give 10. out must not overlap p. A single point is copied, and none gives 0.
u32 subdivide(f32* out, const f32* p, u32 n, u32 s) {
    if (n < 2) {
        if (n) std::memcpy(out, p, sizeof(f32) * 2);
        return n;
    }
    u32 w = 0;
    for (u32 k = 0; k + 1 < n; ++k) {
        f32 a[2], b[2], c[2], d[2];
        for (u32 x = 0; x < 2; ++x) {
            b[x] = p[2 * k + x];
            c[x] = p[2 * (k + 1) + x];
            // The end spans lack an outer neighbour, so one is made by mirroring: points at 10 and
            // 14 get a neighbour at 6 before them. With only two points this yields a straight
            // line.
            a[x] = k == 0 ? 2.0f * p[x] - p[2 + x] : p[2 * (k - 1) + x];
            d[x] = k + 2 < n ? p[2 * (k + 2) + x] : 2.0f * p[2 * (n - 1) + x] - p[2 * (n - 2) + x];
        }
        out[2 * w] = b[0];
        out[2 * w + 1] = b[1];
        ++w;
        for (u32 m = 1; m <= s; ++m) {
            // The cubic passes through a, b, c and d at t = 0, 1, 2 and 3, so the span from b to c
            // is t = 1..2. With s = 3 the new points lie at 1.25, 1.5 and 1.75.
            const f32 t = 1.0f + static_cast<f32>(m) / static_cast<f32>(s + 1);
            for (u32 x = 0; x < 2; ++x) {
                const f32 A = a[x];
                const f32 B = -11.0f / 6.0f * a[x] + 3.0f * b[x] - 1.5f * c[x] + d[x] / 3.0f;
                const f32 C = a[x] - 2.5f * b[x] + 2.0f * c[x] - 0.5f * d[x];
                const f32 D = -a[x] / 6.0f + 0.5f * b[x] - 0.5f * c[x] + d[x] / 6.0f;
                out[2 * w + x] = A + t * (B + t * (C + t * D));
            }
            ++w;
        }
    }
    out[2 * w] = p[2 * (n - 1)];
    out[2 * w + 1] = p[2 * (n - 1) + 1];
    return w + 1;
}

namespace {

// The drawn points of one strip into control (input holds the blended
// control points while they are subdivided): S subdivisions a span, the
// trimmed points only when trim is set. Their number; 0 for none.
u32 stripPoints(cEffect2DEmitter& e, cEffect2DParticle& p, f32* control, f32* input, u32 pn, u32 S, bool trim, f32 f,
                f32 sx, f32 sy) {
    if (S == 0)
        return trim ? blendPointsTrimmed(e, p, control, pn, f, sx, sy) : blendPoints(e, p, control, pn, f, sx, sy);
    return trim ? subdividePointsTrimmed(e, p, control, input, pn, S, f, sx, sy)
                : subdividePoints(e, p, control, input, pn, S, f, sx, sy);
}

// One drawn point of a strip: its colour, width and texture coordinates.
struct StripPoint {
    u32 colour;
    // width is filled in only for ribbons, u and v only for textured strips; for the other kinds
    // they hold whatever the scratch memory held.
    f32 width, u, v;
};
// The colour and width gradients of one strip.
struct StripShade {
    // A gradient of 0 means none: every point then takes the head's colour, and with widthGradient
    // 0 the head's width.
    u32 head, tail, gradient, param, widthGradient, wparam;
    f32 hw, tw;
};

// The records of a strip's count points. fillLinePoints: each point's
// colour, the head colour or, with a gradient, between the head and the
// tail by the gradient's weight; false when nothing is visible (the head's
// alpha 0, or both alphas 0 with a gradient). fillTexturedPoints: the same
// and the texture coordinates along the frame's rectangle (uvRect).
// fillRibbonPoints: the colours and each point's width, the head width or,
// with a width gradient, between the head and the tail width.
bool fillLinePoints(StripPoint* rec, u32 count, const StripShade& shade) {
    if (shade.gradient == 0 ? argbAlpha(shade.head) == 0 : (argbAlpha(shade.head) == 0 && argbAlpha(shade.tail) == 0))
        return false;
    // count must be at least 1, or this would wrap; drawStrips skips strips without points before
    // it comes here.
    const u32 last = count - 1;
    // The weight is a fraction and blendColour wants 256 as the whole, hence the factor.
    for (u32 i = 0; i < count; ++i)
        rec[i].colour = shade.gradient
            ? blendColour(
                  shade.head, shade.tail,
                  truncToS32(PolylinePoints::stripGradientWeight(shade.gradient, shade.param, last, i) * 256.0f))
            : shade.head;
    return true;
}

bool fillTexturedPoints(StripPoint* rec, u32 count, const StripShade& shade, u32 frameFlags, const f32 uvRect[4]) {
    if (!fillLinePoints(rec, count, shade)) return false;
    const u32 last = count - 1;
    const bool rotate = (frameFlags & 0x1000) != 0, mirrorU = (frameFlags & 0x100) != 0,
               mirrorV = (frameFlags & 0x200) != 0;
    f32 u0, u1, v0, v1;
    // A rotated frame lets u run along the strip at a fixed v; otherwise v runs along it at a
    // fixed u. A strip is a single line, so the other coordinate stays constant.
    if (rotate) {
        u0 = mirrorU ? uvRect[2] : uvRect[0];
        u1 = mirrorU ? uvRect[0] : uvRect[2];
        v0 = v1 = uvRect[3];
    } else {
        u0 = u1 = uvRect[0];
        v0 = mirrorV ? uvRect[3] : uvRect[1];
        v1 = mirrorV ? uvRect[1] : uvRect[3];
    }
    for (u32 i = 0; i < count; ++i) {
        const f32 t = i == 0 ? 0.0f : (i == last ? 1.0f : static_cast<f32>(i) / static_cast<f32>(count));
        rec[i].u = u0 + (u1 - u0) * t;
        rec[i].v = v0 + (v1 - v0) * t;
    }
    return true;
}

bool fillRibbonPoints(StripPoint* rec, u32 count, const StripShade& shade) {
    if (!fillLinePoints(rec, count, shade)) return false;
    const u32 last = count - 1;
    for (u32 i = 0; i < count; ++i)
        rec[i].width = shade.widthGradient ? shade.hw +
                (shade.tw - shade.hw) * PolylinePoints::stripGradientWeight(shade.widthGradient, shade.wparam, last, i)
                                           : shade.hw;
    return true;
}

// A ribbon vertex's texel, half width and tangent: side 0 or 1 of point i
// of last + 1, the texels running from (uS, uE, vS, vE) in texels.
void writeRibbonTexel(u8* o, u32 side, u32 i, u32 last, bool rotate, const s32 texels[4], f32 width,
                      const f32* control) {
    // A strip of one point has last = 0; the test avoids dividing by it.
    const f32 t = last ? static_cast<f32>(i) / static_cast<f32>(last) : 0.0f;
    s32 u, v;
    if (!rotate) {
        u = side ? texels[1] : texels[0];
        v = truncToS32(static_cast<f32>(texels[2]) + static_cast<f32>(texels[3] - texels[2]) * t);
    } else {
        v = side ? texels[3] : texels[2];
        // Rotated, u runs from the end of the frame back to its start, one texel apart between the
        // sides: for 64..96, side 0 goes from 95 to 64 and side 1 from 96 to 65. These are the
        // same corners that spriteTexels gives a rotated sprite.
        const f32 from = static_cast<f32>(side ? texels[1] : texels[1] - 1);
        const f32 to = static_cast<f32>(side ? texels[0] + 1 : texels[0]);
        u = truncToS32(from + (to - from) * t);
    }
    writeLE16(o + 16, static_cast<u16>(u));
    writeLE16(o + 18, static_cast<u16>(v));
    // Both vertices of a point share one position and differ in the sign of this value, held in
    // sixteenths: a width of 2.5 gives -40 and 40.
    writeLE16(o + 24, static_cast<u16>(roundToS32(width * (side ? 16.0f : -16.0f))));
    // Tangent along the strip.
    const u32 i0 = i == 0 ? 0 : (i == last ? last - 1 : i - 1);
    // Inner points take the direction between their two neighbours, end points that of their only
    // span. With a single point both indices are 0 and the tangent stays zero, which the length
    // test below lets through undivided.
    const u32 i1 = i == 0 ? std::min(1u, last) : (i == last ? last : i + 1);
    f32 tx = control[2 * i1] - control[2 * i0], ty = control[2 * i1 + 1] - control[2 * i0 + 1];
    const f32 len = std::sqrt(tx * tx + ty * ty);
    if (len >= kVxEpsilon) {
        tx /= len;
        ty /= len;
    }
    // +1 x 127.5 rounds to 128, past a signed byte: kept at 127.
    o[28] = static_cast<u8>(static_cast<s8>(std::clamp(roundToS32(tx * 127.5f), -128, 127)));
    o[29] = static_cast<u8>(static_cast<s8>(std::clamp(roundToS32(ty * 127.5f), -128, 127)));
    o[30] = 0;
    o[31] = 0x80;
}

}  // namespace

void drawStrips(cEffect2DEmitter& e, cDraw* draw, cPrim* c, s32 unitAlpha, u32 pass, const View& view, void* scratch,
                u32 scratchSize) {
    const u8* s = e.stripFields();
    if (!s || !scratch) return;
    const u32 word = readLE16(s + Effect2DKindBlock::S_WORD);
    // The high byte is the number of control points and bits 4-7 the subdivisions per span: 0x0A30
    // means 10 points with 3 extra in each span.
    const u32 n = word >> 8, S = (word >> 4) & 0xF;
    // The scratch must be at least what drawScratchSize asks for this word, as the records and
    // both point arrays are laid out in it.
    if (n == 0 || cEffect2DEmitter::drawScratchSize(word) > scratchSize) return;
    const u32 kind = e.mKind;
    const bool ribbon = kind == cEffect2DEmitter::Ribbon;
    const rEffect2D::EntryResources& slot = e.mpResource->getEntries()[e.mEntryNo];
    u32 stateIndex = 0;
    // Line strips use no texture and keep a state index of 0.
    if (kind != cEffect2DEmitter::LineStrip) {
        rTexture* texture = slot.mpTexture[pass];
        if (!texture) return;
        nEffectDraw::setPrimDeviceTexture(c, texture->getTexture());
        stateIndex = c->mStateIndex;
    }
    u32 priority;
    if (!drawPriority(e.mOrder, view.mOwnerPriority, &priority)) return;
    const u32 key = sortKey(c->mTargetSet, priority, c->mObjectId);
    const rEffectAnim* anim = slot.mpResource && slot.mpResource->isKindOf(&rEffectAnim::DTI)
        ? static_cast<const rEffectAnim*>(slot.mpResource)
        : nullptr;
    const bool trim = (readLE32(e.mpKindBlock + 24) & (1u << 17)) != 0;
    const u32 gradient = s[Effect2DKindBlock::S_GRADIENT] & 0xF, gradientParam = s[Effect2DKindBlock::S_GRADIENT_PARAM];
    const u32 widthGradient = s[Effect2DKindBlock::S_WIDTH_GRADIENT] & 0xF,
              widthParam = s[Effect2DKindBlock::S_WIDTH_PARAM];
    const f32 depth = readLEF32(e.mpHeader + H_DEPTH);
    const f32 f = view.mFraction, sx = view.mScale[0], sy = view.mScale[1], sw = view.mScale[2];
    const s32 f256 = view.mFraction256;
    // Scratch: the drawn points after the control points' own records.
    const u32 maxPoints = S ? n + (n - 1) * S : n;
    u8* base = static_cast<u8*>(scratch);
    f32* control = reinterpret_cast<f32*>(base + align16(maxPoints * 64));
    f32* input = reinterpret_cast<f32*>(base + align16(maxPoints * 64) + align16(maxPoints * 8));
    const nPrim::ParamSet* block = nullptr;
    for (cEffect2DParticle* p = e.mpLiveHead; p; p = p->mpNext) {
        // The particle's own count is held to the emitter's n.
        const u32 pn = std::min<u32>(p->mPointCount, n);
        if (pn == 0) continue;
        // Points.
        const u32 count = stripPoints(e, *p, control, input, pn, S, trim, f, sx, sy);
        if (count == 0) continue;
        // Colours.
        const Effect2DStripColours* colours = ribbon
            ? &kindFields<Effect2DRibbonFields>(*p)->mColours
            : (kind == cEffect2DEmitter::TexturedStrip ? &kindFields<Effect2DTexturedStripFields>(*p)->mColours
                                                       : &kindFields<Effect2DLineStripFields>(*p)->mColours);
        const u32 a = p->previous(), b = p->current();
        const u32 head = withAlpha(blendColour(colours->mHead[a], colours->mHead[b], f256), unitAlpha);
        const u32 tail = withAlpha(blendColour(colours->mTail[a], colours->mTail[b], f256), unitAlpha);
        const u32 last = count - 1;
        // The gradient parameters count control points, while the fill functions count drawn ones.
        // With 10 control points and 37 drawn, a parameter of 3 becomes 3 * 36 / 9 = 12. A single
        // control point would divide by zero, so the value is then taken as it is.
        const u32 param = n > 1 ? gradientParam * last / (n - 1) : gradientParam;
        const u32 wparam = n > 1 ? widthParam * last / (n - 1) : widthParam;
        const s32 intensity = p->mIntensity[a] + (((p->mIntensity[b] - p->mIntensity[a]) * f256) >> 8);
        // Position and wrapping.
        const f32 x = (p->mPosition[a][0] + (p->mPosition[b][0] - p->mPosition[a][0]) * f) * sx + view.mOrigin[0];
        const f32 y = (p->mPosition[a][1] + (p->mPosition[b][1] - p->mPosition[a][1]) * f) * sy + view.mOrigin[1];
        f32 hw = 0.0f, tw = 0.0f;
        if (ribbon) {
            const auto& r = *kindFields<Effect2DRibbonFields>(*p);
            hw = (r.mHeadWidth[a] + (r.mHeadWidth[b] - r.mHeadWidth[a]) * f) * sw;
            tw = (r.mTailWidth[a] + (r.mTailWidth[b] - r.mTailWidth[a]) * f) * sw;
        }
        // The box is relative to the particle's position, as wrapCopies expects. Ribbons are
        // widened because their control points are only the centre line.
        const Box box = ribbon ? pointBoundsWidened(control, count, hw, tw) : pointBounds(control, count);
        f32 copies[9][2];
        const u32 nc = wrapCopies(e.mWrap, x, y, box, view.mScreen[0], view.mScreen[1], copies);
        // Texture coordinates.
        s32 rect[4] = {0, 0, 0, 0}, nominal[2];
        f32 uvRect[4] = {0, 0, 0, 0};
        u32 frameFlags = 0;
        if (kind != cEffect2DEmitter::LineStrip) {
            const Effect2DFrameAnim& fr = ribbon ? kindFields<Effect2DRibbonFields>(*p)->mFrame
                                                 : kindFields<Effect2DTexturedStripFields>(*p)->mFrame;
            frameFlags = fr.mState.mPatternFlags;
            const s32 frame = ParticleDraw::computeTrackBlend(fr.mState, fr.mFrames[a], fr.mFrames[b], f);
            // Without a frame there is no texture rectangle, so the particle is skipped. This also
            // happens when the entry's resource was not an rEffectAnim.
            if (!frameRecord(anim, fr.mState.mPatternRow, frame, rect, nominal, uvRect)) continue;
        }
        const bool rotate = (frameFlags & 0x1000) != 0, mirrorU = (frameFlags & 0x100) != 0,
                   mirrorV = (frameFlags & 0x200) != 0;
        // Per-point records: colour, width, texture coordinates.
        auto* rec = reinterpret_cast<StripPoint*>(base);
        const StripShade shade{head, tail, gradient, param, widthGradient, wparam, hw, tw};
        const bool visible = ribbon                   ? fillRibbonPoints(rec, count, shade)
            : kind == cEffect2DEmitter::TexturedStrip ? fillTexturedPoints(rec, count, shade, frameFlags, uvRect)
                                                      : fillLinePoints(rec, count, shade);
        if (!visible) continue;
        const u32 perPoint = ribbon ? 2 : 1;
        const u32 bytes = count * perPoint * kStripVertex;
        const u32 word1 = p->mPassWords[pass][0];
        const u32 flags = p->mPassWords[pass][1] | (ribbon ? 0x400000u : 0u);
        const u32 header = (word1 & ~0x03FF001Fu) | ((stateIndex & 0x3FFu) << 16);
        // Ribbon texels.
        const s32 fx = rect[0], fy = rect[1], fw = rect[2], fh = rect[3];
        // Mirrored ranges start at the last texel and end one before the first, as in
        // spriteTexels.
        const s32 uS = mirrorU ? fx + fw - 1 : fx, uE = mirrorU ? fx - 1 : fx + fw;
        const s32 vS = mirrorV ? fy + fh - 1 : fy, vE = mirrorV ? fy - 1 : fy + fh;
        const s32 texels[4] = {uS, uE, vS, vE};
        // The copies share colours, widths and texture coordinates; only the offset added to each
        // point differs.
        for (u32 k = 0; k < nc; ++k) {
            u8* out = static_cast<u8*>(reservePrimVertices(&c->mVertexWindow, bytes));
            if (!out) continue;
            // None of the strip kinds writes all 32 bytes of a vertex, so the rest is set to zero
            // here.
            std::memset(out, 0, bytes);
            for (u32 i = 0; i < count; ++i) {
                const StripPoint& r = rec[i];
                const f32 px = control[2 * i] + copies[k][0], py = control[2 * i + 1] + copies[k][1];
                for (u32 side = 0; side < perPoint; ++side) {
                    u8* o = out + (i * perPoint + side) * kStripVertex;
                    writeF32(o, px);
                    writeF32(o + 4, py);
                    writeF32(o + 8, depth);
                    writeLE32(o + 12, r.colour);
                    writeLE16(o + 20, 0x8000);
                    writeLE16(o + 22, static_cast<u16>(intensity));
                    if (kind == cEffect2DEmitter::TexturedStrip) {
                        // Textured strips carry normalised coordinates in 1/4096 units, so 1.0
                        // becomes 4096; ribbons store whole texels instead.
                        writeLE16(o + 16, static_cast<u16>(truncToS32(r.u * 4096.0f)));
                        writeLE16(o + 18, static_cast<u16>(truncToS32(r.v * 4096.0f)));
                    } else if (ribbon) {
                        writeRibbonTexel(o, side, i, last, rotate, texels, r.width, control);
                    }
                }
            }
            c->mVertexWindow.commit();
            nPrim::Record r;
            initPrimDrawRecord(&r, ribbon ? 0x0A : 0x09, header, flags, key, &c->mVertexWindow,
                               stateBlock(draw, c, flags, &block), out, 0, count * perPoint, count * perPoint + 2);
            r.mWord9 = 0;
            pushDrawCommands(&c->mTagList, &r, 1);
        }
    }
}

}  // namespace Effect2DDraw

// ---- Model parts ----

namespace Effect2DDraw {

// Multiplies row r of the rotation by scale[r]. Only the upper 3 x 3 part is touched, so the
// fourth row and column stay as matrixFromEulerOrder left them.
VxMatrix modelPartMatrix(const f32 scale[3], const VxVector4& rotation, u32 order) {
    VxMatrix m = matrixFromEulerOrder(rotation, order);
    for (u32 r = 0; r < 3; ++r)
        for (u32 k = 0; k < 3; ++k) m.m[r][k] *= scale[r];
    return m;
}

// Gathers what drawModels needs for one particle. False means that its alpha came to 0; this is
// settled before the first write, so *out is then unchanged.
bool modelPartValues(const cEffect2DEmitter& e, cEffect2DParticle& p, s32 unitAlpha, u32 pass, const View& view,
                     ModelPart* out) {
    const auto& k = *kindFields<Effect2DModelFields>(p);
    const u32 a = p.previous(), b = p.current();
    const f32 f = view.mFraction;
    u32 colour = withAlpha(blendColour(k.mColour[a], k.mColour[b], view.mFraction256), unitAlpha);
    if (argbAlpha(colour) == 0) return false;
    out->mIntensity =
        static_cast<u32>(p.mIntensity[a] + (((p.mIntensity[b] - p.mIntensity[a]) * view.mFraction256) >> 8));
    if (pass > 0) {
        colour |= 0x00FFFFFFu;
        out->mIntensity = 256;
    }
    // Splits the packed colour with its alpha byte last: 0x80FF4020 is stored as FF, 40, 20, 80.
    out->mColour[0] = static_cast<u8>(colour >> 16);
    out->mColour[1] = static_cast<u8>(colour >> 8);
    out->mColour[2] = static_cast<u8>(colour);
    out->mColour[3] = static_cast<u8>(colour >> 24);
    const f32 x = (p.mPosition[a][0] + (p.mPosition[b][0] - p.mPosition[a][0]) * f) * view.mScale[0] + view.mOrigin[0];
    const f32 y = (p.mPosition[a][1] + (p.mPosition[b][1] - p.mPosition[a][1]) * f) * view.mScale[1] + view.mOrigin[1];
    // The far edges are the near edges plus the full size, so an odd size loses nothing to the
    // halving: size 51 around 100 gives 75 to 126.
    const s32 size = truncToS32(readLEF32(e.mpKindBlock + Effect2DKindBlock::M_DRAW_SIZE) * view.mScale[2]);
    const s32 half = size / 2, ix = truncToS32(x), iy = truncToS32(y);
    out->mRect[0] = ix - half;
    out->mRect[1] = iy - half;
    out->mRect[2] = ix - half + size;
    out->mRect[3] = iy - half + size;
    out->mScroll[0] = out->mScroll[1] = 0.0f;
    // An offset of 0 means no scroll state, and the scroll stays at zero. Otherwise it counts
    // bytes from the start of the particle, and the state's two slots are blended toward the
    // current one.
    if (k.mScrollOffset) {
        const auto* st =
            reinterpret_cast<const Effect2DScrollState*>(reinterpret_cast<const u8*>(&p) + k.mScrollOffset);
        const f32 state[4] = {st->mOffset[0][0], st->mOffset[0][1], st->mOffset[1][0], st->mOffset[1][1]};
        const f32 zero[2] = {0.0f, 0.0f};
        PolylinePoints::lerpUvPair(state, b, f, zero, out->mScroll);
    }
    f32 scale[3];
    VxVector4 rotation{0, 0, 0, 0};
    // The fourth scale entry is a common factor: it is blended by itself and then multiplied into
    // all three axes.
    const f32 sw = k.mScale[a][3] + (k.mScale[b][3] - k.mScale[a][3]) * f;
    for (u32 i = 0; i < 3; ++i) scale[i] = (k.mScale[a][i] + (k.mScale[b][i] - k.mScale[a][i]) * f) * sw;
    rotation.x = k.mRotation[a][0] + (k.mRotation[b][0] - k.mRotation[a][0]) * f;
    rotation.y = k.mRotation[a][1] + (k.mRotation[b][1] - k.mRotation[a][1]) * f;
    rotation.z = k.mRotation[a][2] + (k.mRotation[b][2] - k.mRotation[a][2]) * f;
    out->mWorld = modelPartMatrix(scale, rotation, k.mOrder);
    return true;
}

// The fixed perspective camera the model parts are drawn with: the eye
// 500 in front of the origin, looking at it with Y up.
const cPrim::ModelView Effect2DModelCamera{{0, 0, -500.0f, 0}, {0, 0, 0, 0}, {0, 1.0f, 0, 0}, 1.0f, 1000.0f, 45.0f};

void drawModels(cEffect2DEmitter& e, cDraw* draw, cPrim* c, s32 unitAlpha, u32 pass, const View& view,
                const uBaseModel* model) {
    const rModel* rm = model ? model->getModel() : nullptr;
    if (!draw || !rm) return;
    u32 priority;
    if (!drawPriority(e.mOrder, view.mOwnerPriority, &priority)) return;
    // Every early return stands before this call and the loop only skips particles, so each
    // beginModelView is matched by the endModelView at the end.
    c->beginModelView(draw, model, VxVector4{0, 0, 0, 100.0f}, readLE32(e.mpKindBlock + Effect2DKindBlock::M_MODE),
                      Effect2DModelCamera, static_cast<f32>(priority));
    for (cEffect2DParticle* p = e.mpLiveHead; p; p = p->mpNext) {
        ModelPart part;
        if (!modelPartValues(e, *p, unitAlpha, pass, view, &part)) continue;
        const auto& k = *kindFields<Effect2DModelFields>(*p);
        // An index past the model's part table falls back to part number 0.
        const u32 partNo = k.mPartIndex < rm->getPartNum() ? rm->getParts()[k.mPartIndex].mPartNo : 0;
        // A part no primitive has draws the first primitive.
        const s32 primitive = rm->findPrimitiveByPart(partNo);
        // Compared as unsigned, so a negative answer becomes a very large number and is skipped
        // along with an index past the end.
        if (static_cast<u32>(primitive) >= rm->getPrimitiveNum()) continue;
        c->drawModelInRect(draw, part.mRect, static_cast<u32>(primitive), part.mWorld, part.mColour, part.mIntensity,
                           p->mPassWords[pass][0], p->mPassWords[pass][1], static_cast<s32>(priority), nullptr, false);
    }
    c->endModelView(draw);
}

}  // namespace Effect2DDraw
