/*
 * Builds camera-facing quads for particles and records each one as its own primitive.
 * writeBillboardTrailQuads walks the positions and picks colours, while writeSizedQuad draws one
 * quad with an explicit size. Both go through emitBuiltQuad, which drops invisible quads, finds
 * the depth key, reserves vertex memory, has a builder fill it, commits, and pushes the record.
 * The two vertex layouts share bytes 0 to 23 and differ after that, and kBillboardFlag in the
 * record tells them apart.
 */
#include "engine/effect/ParticleKernels.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/ParticleRecord.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/PolylinePoints.h"
#include "engine/render/primitive/sPrimitive.h"

namespace ParticleKernels {

namespace {

// A record carries a parameter set only when its flags hold at least one of these bits.
constexpr u32 kTextureSetMask = 0xF88900A0u;
constexpr u32 kBillboardFlag = 0x400000u;

// Low 16 bits of a truncated float (kept through a 64-bit integer).
u16 low16(f32 v) {
    // Clamped first because converting a float outside the 64-bit range is undefined. Negative
    // values wrap in the low bits: -1.0 gives 0xFFFF.
    const s64 t = v >= 9.2e18f ? INT64_MAX : v <= -9.2e18f ? INT64_MIN : static_cast<s64>(v);
    return static_cast<u16>(static_cast<u64>(t) & 0xFFFFu);
}

}  // namespace

u32 blendColor(u32 c0, u32 c1, f32 f) { return ParticleTrack::blendColor8(c0, c1, static_cast<u32>(f * 256.0f)); }

void buildBillboardQuad(u8 out[4 * kQuadVertexSize], const ParticleRecord& p, const VxVector4& at, u32 colour,
                        const PatternRect& rect, const QuadSnapshot& snap) {
    const u32 u0 = rect.mOrigin & 0xFFFF, v0 = rect.mOrigin >> 16;
    const u32 w = rect.mSize & 0xFFFF, h = rect.mSize >> 16;
    u32 left = u0, right = u0 + w, top = v0, bottom = v0 + h;
    // Mirroring swaps the edges and moves both back one texel: origin 16 and width 8 give left 23
    // and right 15. At origin 0 the right edge wraps and is stored as 0xFFFF.
    if (p.mDrawState & (1u << 26)) {
        left = u0 + w - 1;
        right = u0 - 1;
    }
    if (p.mDrawState & (1u << 27)) {
        top = v0 + h - 1;
        bottom = v0 - 1;
    }
    u32 uv[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    // Runs after the mirroring, so the quarter turn applies to the already flipped edges.
    if (p.mDrawState & (1u << 28)) {
        const u32 turned[4][2] = {{right - 1, top}, {right, bottom}, {left, top}, {left + 1, bottom}};
        std::memcpy(uv, turned, sizeof uv);
    }
    // Corner offsets sent as signed bytes: half the rectangle in 1/4 texel
    // steps about the centre, or the distances from the pivot.
    s32 l, r, t, b;
    // The shift rounds down for negative values too, and y is negated so that up is positive. A 16
    // texel width with pivot 4 gives l -1 and r 3; the same numbers vertically give t 1 and b -3.
    if (snap.mPivotMode) {
        const s32 px = snap.mPivot[0], py = snap.mPivot[1];
        const s32 sw = static_cast<s32>(w), sh = static_cast<s32>(h);
        l = (-px) >> 2;
        r = (sw - px) >> 2;
        t = -((-py) >> 2);
        b = -((sh - py) >> 2);
    } else {
        // Shifting by 3 halves the size and converts to quarter texel steps at once: 32 texels
        // give 4. Widths up to 1023 give at most 127, which still fits the signed byte.
        const s32 cx = static_cast<s32>(w >> 3), cy = static_cast<s32>(h >> 3);
        l = -cx, r = cx, t = cy, b = -cy;
    }
    auto byte = [](s32 v) { return static_cast<s8>(static_cast<u8>(static_cast<u32>(v) & 0xFFu)); };
    const s8 corners[4][2] = {{byte(l), byte(t)}, {byte(r), byte(t)}, {byte(l), byte(b)}, {byte(r), byte(b)}};
    // The factor is 4096 / (2 pi), so a full turn is 4096 steps and the mask wraps whole turns. An
    // angle of -1 radian truncates to -651 and is stored as 3445.
    const u16 angle = static_cast<u16>(static_cast<u16>(static_cast<s16>(low16(snap.mAngle * 651.8986f))) & 0xFFFu);
    const u16 size = low16(snap.mSize * 256.0f);
    const u8 extra = static_cast<u8>(low16(snap.mExtra * 16.0f));
    const u8 pattern = static_cast<u8>(p.mPattern - 128);
    for (u32 k = 0; k < 4; ++k) {
        u8* v = out + k * kQuadVertexSize;
        const f32 pos[3] = {at.x, at.y, at.z};
        std::memcpy(v, pos, 12);
        writeLE32(v + 12, colour);
        writeLE16(v + 16, static_cast<u16>(uv[k][0]));
        writeLE16(v + 18, static_cast<u16>(uv[k][1]));
        writeLE16(v + 20, static_cast<u16>(static_cast<u32>(snap.mShaderWordA) + 0x8000u));
        writeLE16(v + 22, static_cast<u16>(snap.mShaderWordB));
        writeLE16(v + 24, size);
        writeLE16(v + 26, angle);
        v[28] = static_cast<u8>(corners[k][0]);
        v[29] = static_cast<u8>(corners[k][1]);
        v[30] = extra;
        v[31] = pattern;
    }
}

s16 encodeSizedCorner(f32 units) {
    const f32 v = units * kSizedCornerSteps;
    // Written as a negated test so that NaN lands here too and becomes 0. The lower limit is
    // -32767 rather than -32768 because buildSizedQuad negates some results, and 32768 would not
    // fit in 16 signed bits.
    if (!(v > -32767.0f)) return v != v ? 0 : -32767;
    if (v >= 32767.0f) return 32767;
    return static_cast<s16>(v);
}

void buildSizedQuad(u8 out[4 * kQuadVertexSize], const ParticleRecord& p, const VxVector4& at, u32 colour,
                    const PatternRect& rect, const QuadSnapshot& snap, const SizedQuad& sized) {
    // Has to come first: it fills all 32 bytes, and the loop below then replaces bytes 24 to 31,
    // dropping the size and extra values.
    buildBillboardQuad(out, p, at, colour, rect, snap);
    s32 l, r, t, b;
    if (sized.mPivotMode) {
        // A width of 2 with pivot 0.5 gives l -8 and r 24 in sixteenths.
        l = encodeSizedCorner(-sized.mPivotX);
        r = encodeSizedCorner(sized.mWidth - sized.mPivotX);
        t = -encodeSizedCorner(-sized.mPivotY);
        b = -encodeSizedCorner(sized.mHeight - sized.mPivotY);
    } else {
        const s32 hw = encodeSizedCorner(sized.mWidth * 0.5f), hh = encodeSizedCorner(sized.mHeight * 0.5f);
        l = -hw, r = hw, t = hh, b = -hh;
    }
    const s32 cx[4] = {l, r, l, r}, cy[4] = {t, t, b, b};
    const u16 angle = low16(snap.mAngle * 651.8986f);
    for (u32 k = 0; k < 4; ++k) {
        u8* v = out + k * kQuadVertexSize;
        writeLE16(v + 24, angle);
        writeLE16(v + 26, static_cast<u16>(static_cast<u32>(cx[k]) & 0xFFFFu));
        writeLE16(v + 28, static_cast<u16>(static_cast<u32>(cy[k]) & 0xFFFFu));
        writeLE16(v + 30, static_cast<u16>(static_cast<u32>(static_cast<s32>(p.mPattern) - 128) & 0xFFFFu));
    }
}

f32 projectedDepth(const VxMatrix& m, const VxVector4& p) {
    const f32 z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
    // The small constant keeps a w of exactly 0 from dividing by zero.
    const f32 w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3] + 5e-7f;
    return z / w;
}

namespace {

template <class Build>
bool emitBuiltQuad(const ParticleRecord& p, cPrim* c, const VxMatrix& viewProjection, const VxVector4& at, u32 colour,
                   const QuadSnapshot& snap, u32 flagsOr, u32 flagsAnd, Build build) {
    if ((colour >> 24) == 0) return false;
    const f32 d = projectedDepth(viewProjection, at);
    // This form also rejects a NaN depth. The rejections up to the reservation use no vertex
    // memory.
    if (!(d >= 0.0f && d <= 1.0f)) return false;
    s32 key = snap.mDepthKey;
    if (key == 0x7FFF) key = computeDrawDepthKey(c, at);
    if (key < 0) return false;
    // Held one below 0x7FFF, the value that asks for a key per quad.
    if (key > 0x7FFE) key = 0x7FFE;
    auto* v = static_cast<u8*>(reservePrimVertices(&c->mVertexWindow, 4 * kQuadVertexSize));
    if (!v) return false;
    build(v);
    c->mVertexWindow.commit();
    // The AND comes last, so a bit cleared by flagsAnd stays clear even if the particle has it
    // set.
    const u32 flags = (p.mDrawState2 | flagsOr) & flagsAnd;
    const nPrim::ParamSet* params = (flags & kTextureSetMask) ? (snap.mpParams ? snap.mpParams : &c->mParams) : nullptr;
    const u32 kind = (p.mDrawState2 & (1u << 27)) ? 20u : 4u;
    // Clears bits 0 to 4 and 16 to 25, then puts the 10-bit state index into bits 16 to 25. The
    // mirror and turn bits 26 to 28 pass through.
    const u32 header = (p.mDrawState & ~0x03FF001Fu) | ((c->mStateIndex & 0x3FFu) << 16);
    nPrim::Record r;
    initPrimDrawRecord(&r, kind, header, flags, makePrimSortKey(c->mTargetSet, key, c->mObjectId), &c->mVertexWindow,
                       params, v, 0, 4, 6);
    return pushDrawCommands(&c->mTagList, &r, 1) == 0;
}

bool emitQuad(const ParticleRecord& p, cPrim* c, const VxMatrix& viewProjection, const VxVector4& at, u32 colour,
              const PatternRect& rect, const QuadSnapshot& snap) {
    return emitBuiltQuad(p, c, viewProjection, at, colour, snap, kBillboardFlag, ~0u,
                         [&](u8* v) { buildBillboardQuad(v, p, at, colour, rect, snap); });
}

}  // namespace

bool writeSizedQuad(const ParticleRecord& p, cPrim* context, const VxMatrix& viewProjection, const VxVector4& at,
                    const PatternRect& rect, const QuadSnapshot& snap, const SizedQuad& sized) {
    if (!context) return false;
    // Only mColorStart is used here; the fade mode and end colour play no part.
    return emitBuiltQuad(p, context, viewProjection, at, snap.mColorStart, snap, 0u, ~kBillboardFlag,
                         [&](u8* v) { buildSizedQuad(v, p, at, snap.mColorStart, rect, snap, sized); });
}

u32 writeBillboardTrailQuads(const ParticleRecord& p, cPrim* context, const VxMatrix& viewProjection,
                             const VxVector4* positions, u32 count, const PatternRect& rect, const QuadSnapshot& snap) {
    if (!context || count == 0) return 0;
    const u32 fadeKind = snap.mColorFadeMode & 0xF;
    // One colour for every position: nothing when it is transparent.
    if (fadeKind == 0 && (snap.mColorStart >> 24) == 0) return 0;
    auto quad = [&](const VxVector4& at, u32 colour) {
        return emitQuad(p, context, viewProjection, at, colour, rect, snap) ? 1u : 0u;
    };
    auto colourAt = [&](u32 i) {
        if (fadeKind == 0) return snap.mColorStart;
        const f32 w = PolylinePoints::stripGradientWeight(fadeKind, snap.mColorFadePoint, count - 1, i);
        return blendColor(snap.mColorStart, snap.mColorEnd, w);
    };
    u32 drawn = 0;
    const u32 sub = snap.mSubSteps & 0xFF;
    if (sub == 0) {
        for (u32 i = 0; i < count; ++i) drawn += quad(positions[i], colourAt(i));
        return drawn;
    }
    // Sub-step quads between two positions blend their two colours.
    const f32 step = 1.0f / static_cast<f32>(sub + 1);
    // Each segment draws its first position and its sub-steps but not its end, so shared positions
    // are not drawn twice. Three positions with two sub-steps give 2 x 3 + 1 = 7 quads, less the
    // ones that are rejected.
    u32 here = snap.mColorStart;
    for (u32 i = 0; i + 1 < count; ++i) {
        const u32 next = colourAt(i + 1);
        drawn += quad(positions[i], here);
        for (u32 s = 1; s <= sub; ++s) {
            const f32 f = static_cast<f32>(s) * step;
            const VxVector4 at = vxAdd(vxScale(positions[i], 1.0f - f), vxScale(positions[i + 1], f));
            drawn += quad(at, fadeKind ? blendColor(here, next, f) : here);
        }
        here = next;
    }
    // The loop leaves out the last position. With a count of 1 this is the only quad.
    drawn += quad(positions[count - 1], fadeKind ? snap.mColorEnd : snap.mColorStart);
    return drawn;
}

}  // namespace ParticleKernels
