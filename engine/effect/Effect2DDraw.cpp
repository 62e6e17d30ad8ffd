#include "engine/effect/Effect2DDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/Effect2DKinds.h"
#include "engine/effect/EffectDraw.h"
#include "engine/effect/ParticleDrawOps.h"
#include "engine/effect/rEffect2D.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/math/VxSinTable.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/cPrim.h"

namespace Effect2DDraw {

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

u32 sortKey(u32 layer, u32 priority, u32 sortValue) {
    return (layer << 27) | ((priority & 0x7FFFu) << 12) | (sortValue & 0xFFFu);
}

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

f32 wrapAxis(f32 x, u32 size) {
    if (size == 0 || !std::isfinite(x)) return x;
    const f32 t = std::trunc(x);
    // Far outside any screen: the remainder of the float is taken.
    if (std::fabs(t) > 1.0e9f) return std::fmod(x, static_cast<f32>(size));
    const s64 ti = static_cast<s64>(t);
    const s64 w = size;
    if (ti < 0) return static_cast<f32>(w - ((-ti) % w)) + (x - t);
    if (ti > w) return (x - t) + static_cast<f32>(ti % w);
    return x;
}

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
    for (u32 i = 0; i < nx; ++i)
        for (u32 j = 0; j < ny; ++j) {
            out[n][0] = xs[i];
            out[n++][1] = ys[j];
        }
    out[n][0] = x;
    out[n++][1] = y;
    return n;
}

void spriteTexels(s32 fx, s32 fy, s32 fw, s32 fh, u32 typeWord, s32 (*uv)[2]) {
    s32 uL = fx, uR = fx + fw, vT = fy, vB = fy + fh;
    if (typeWord & TYPE_MIRROR_U) {
        uL = fx + fw - 1;
        uR = fx - 1;
    }
    if (typeWord & TYPE_MIRROR_V) {
        vT = fy + fh - 1;
        vB = fy - 1;
    }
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
// nominal size; false when the table does not hold it.
bool frameRecord(const rEffectAnim* anim, u32 pattern, s32 frame, s32 rect[4], s32 nominal[2]) {
    if (!anim || frame < 0) return false;
    const u8* t = anim->getData();
    const u64 size = anim->getDataSize();
    const u64 row = u64{pattern} * 32;
    if (!t || row + 32 > size) return false;
    const u64 at = u64{readLE32(t + row)} + u64{static_cast<u32>(frame)} * 24;
    if (static_cast<u32>(frame) >= readLE16(t + row + 4) || at + 24 > size) return false;
    for (u32 i = 0; i < 4; ++i) rect[i] = readLE16(t + at + 2 * i);
    nominal[0] = readLE16(t + row + 28);
    nominal[1] = readLE16(t + row + 30);
    return true;
}

}  // namespace

void spriteCorners(f32 x, f32 y, f32 w, f32 h, f32 px, f32 py, f32 kx, f32 ky, f32 fw, f32 fh, u32 angleIndex,
                   f32 (*out)[2]) {
    const f32 cs = gSinTable.mSin[(angleIndex + 1024) & 0xFFF], sn = gSinTable.mSin[angleIndex & 0xFFF];
    const f32 cx = x - px * w + px * kx, cy = y - py * h + py * ky;
    const f32 rel[4][2] = {{-px, -py}, {fw - px, -py}, {-px, fh - py}, {fw - px, fh - py}};
    for (u32 i = 0; i < 4; ++i) {
        const f32 a = rel[i][0] * kx, b = rel[i][1] * ky;
        out[i][0] = cx + a * cs - b * sn;
        out[i][1] = cy + a * sn + b * cs;
    }
}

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

void drawEmitter(cEffect2DEmitter& e, cDraw* draw, cPrim* c, s32 unitAlpha, u32 pass, const View& view) {
    if (!c || pass > 2 || !(e.mState & cEffect2DEmitter::STATE_DRAWN) || !e.mpLiveHead) return;
    const u8* clip = e.kindBlockAt(readLE16(e.mpKindBlock + K_CLIP), kClipBytes);
    if (clip && (e.mPassState[pass] & 0x60000000u) && draw) {
        if (auto* r = static_cast<u32*>(draw->allocCommand(kClipBytes))) {
            std::memcpy(&r[0], &e.mClipLo, 4);
            std::memcpy(&r[1], &e.mClipHi, 4);
            r[2] = readLE32(clip);
            r[3] = readLE32(clip + 16);
            r[4] = readLE32(clip + 20);
            r[5] = readLE32(clip + 28);
            r[6] = r[7] = 0;
            c->mParams.mParam[1] = r;
        }
    }
    if (e.mKind == cEffect2DEmitter::Sprite) drawSprites(e, draw, c, unitAlpha, pass, view);
}

void drawSprites(cEffect2DEmitter& e, cDraw* draw, cPrim* c, s32 unitAlpha, u32 pass, const View& view) {
    const rEffect2D::EntryResources& slot = e.mpResource->getEntries()[e.mEntryNo];
    rTexture* texture = slot.mpTexture[pass];
    if (!texture) return;
    u32 priority;
    if (!drawPriority(e.mOrder, view.mOwnerPriority, &priority)) return;
    nEffectDraw::setPrimStateEntry(c, texture, nullptr, nullptr, nullptr);
    const u32 key = sortKey(c->mTargetSet, priority, c->mObjectId);
    const rEffectAnim* anim = slot.mpResource && slot.mpResource->isKindOf(&rEffectAnim::DTI)
        ? static_cast<const rEffectAnim*>(slot.mpResource)
        : nullptr;
    const f32 depth = readLEF32(e.mpHeader + H_DEPTH);
    const f32 px = static_cast<f32>(static_cast<s32>(readLE32(e.mpKindBlock + Effect2DKind::K_PIVOT)));
    const f32 py = static_cast<f32>(static_cast<s32>(readLE32(e.mpKindBlock + Effect2DKind::K_PIVOT + 4)));
    const f32 f = view.mFraction;
    const s32 f256 = view.mFraction256;
    const nPrim::ParamSet* block = nullptr;
    for (cEffect2DParticle* p = e.mpLiveHead; p; p = p->mpNext) {
        const auto& k = *kindFields<Effect2DSpriteFields>(*p);
        const u32 a = p->previous(), b = p->current();
        u32 colour = blendColour(k.mColour[a], k.mColour[b], f256);
        const u32 alpha = static_cast<u32>((static_cast<s32>(colour >> 24) * unitAlpha) >> 8) & 0xFFu;
        if (alpha == 0) continue;
        colour = (colour & 0x00FFFFFFu) | (alpha << 24);
        const auto lerp = [f](f32 x0, f32 x1) { return x0 + (x1 - x0) * f; };
        const f32 x = lerp(p->mPosition[a][0], p->mPosition[b][0]) * view.mScale[0] + view.mOrigin[0];
        const f32 y = lerp(p->mPosition[a][1], p->mPosition[b][1]) * view.mScale[1] + view.mOrigin[1];
        const f32 w = lerp(k.mWidth[a], k.mWidth[b]) * view.mScale[2];
        const f32 h = lerp(k.mHeight[a], k.mHeight[b]) * view.mScale[2];
        const u32 angle = static_cast<u32>(truncToS32(lerp(k.mRotation[a], k.mRotation[b]) * 651.8986f)) & 0xFFFu;
        s32 intensity = p->mIntensity[a] + (((p->mIntensity[b] - p->mIntensity[a]) * f256) >> 8);
        if (pass > 0) {
            intensity = 256;
            colour |= 0x00FFFFFFu;
        }
        const s32 frame = ParticleDraw::computeTrackBlend(k.mFrame.mState, k.mFrame.mFrames[a], k.mFrame.mFrames[b], f);
        s32 rect[4], nominal[2];
        if (!frameRecord(anim, k.mFrame.mState.mPatternRow, frame, rect, nominal) || rect[2] == 0 || rect[3] == 0)
            continue;
        const f32 fw = static_cast<f32>(rect[2]), fh = static_cast<f32>(rect[3]);
        const f32 kx = static_cast<f32>(nominal[0]) * w / fw, ky = static_cast<f32>(nominal[1]) * h / fh;
        f32 corners[4][2];
        spriteCorners(0.0f, 0.0f, w, h, px, py, kx, ky, fw, fh, angle, corners);
        Box box{corners[0][0], corners[0][1], corners[0][0], corners[0][1]};
        for (const auto& q : corners) {
            box.mLeft = std::min(box.mLeft, q[0]);
            box.mRight = std::max(box.mRight, q[0]);
            box.mTop = std::min(box.mTop, q[1]);
            box.mBottom = std::max(box.mBottom, q[1]);
        }
        f32 copies[9][2];
        const u32 n = wrapCopies(e.mWrap, x, y, box, view.mScreen[0], view.mScreen[1], copies);
        const u32 word = p->mPassWords[pass][0];
        s32 uv[4][2];
        spriteTexels(rect[0], rect[1], rect[2], rect[3], word, uv);
        const u32 flags = p->mPassWords[pass][1] | 0x400000u;
        const u32 header = (word & ~0x03FF001Fu) | ((c->mStateIndex & 0x3FFu) << 16);
        for (u32 i = 0; i < n; ++i) {
            u8 quad[kQuadBytes];
            spriteCorners(copies[i][0], copies[i][1], w, h, px, py, kx, ky, fw, fh, angle, corners);
            for (u32 v = 0; v < 4; ++v)
                writeSpriteVertex(quad + 32 * v, corners[v][0], corners[v][1], depth, colour, uv[v][0], uv[v][1],
                                  intensity);
            u8* out = static_cast<u8*>(reservePrimVertices(&c->mVertexWindow, kQuadBytes));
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
