/*
 * Turns one polygon particle into four corners and records them as primitives.
 * PolygonDrawSetup::init decodes the per-draw settings, buildQuad blends the particle's two
 * buffered states into corners, and emitQuad writes vertices and a draw record, either directly or
 * once per visible cell through writeSubdividedQuad. Corners run top left, top right, bottom left,
 * bottom right in texture space, and the later stages rely on that order. Lighting data travels in
 * corner 0 alone, while the emitted colour is taken from corner 3.
 */
#include "engine/effect/PolygonQuad.h"

#include <cmath>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/EffectMath.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/math/VxConstants.h"
#include "engine/render/primitive/sPrimitive.h"

namespace PolygonQuad {

namespace {

// A draw whose mDrawState2 has one or more of these bits set gets the context's mParams attached
// to its record; otherwise the record gets null.
constexpr u32 kTextureSetMask = 0xF88900A0u;

// The w of both inputs is ignored and the result has w = 0. t = 0 gives a, and t = 1 gives b up to
// rounding.
VxVector4 lerp4(const VxVector4& a, const VxVector4& b, f32 t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f};
}

VxVector4 normalised(const VxVector4& v) {
    const f32 len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len < kVxEpsilon) return {v.x, v.y, v.z, 0.0f};
    return {v.x / len, v.y / len, v.z / len, 0.0f};
}

// trunc(x) kept to its low 16 bits (values beyond an integer's reach
// saturate first).
u16 low16(f32 v) {
    // Converting a float outside the range of a 64-bit integer is undefined in C++, hence the
    // limits before the cast. Negative values wrap in two's complement: -1.0 becomes 0xFFFF.
    const s64 t = v >= 9.2e18f ? INT64_MAX : v <= -9.2e18f ? INT64_MIN : static_cast<s64>(v);
    return static_cast<u16>(static_cast<u64>(t) & 0xFFFFu);
}

u8 packByte(f32 c) {
    // The scale with truncation maps 1.0 to 127, -1.0 to -127 and 0.5 to 63. The limits come
    // before the cast, so larger inputs saturate instead of wrapping.
    const f32 v = c * 127.5f;
    return static_cast<u8>(static_cast<s8>(v >= 127.0f ? 127 : v <= -128.0f ? -128 : static_cast<s32>(v)));
}

// The pattern table entry (24 bytes) of the particle's pattern at t, or null.
const u8* patternEntry(const PolygonParticle& p, const BuildInputs& in) {
    if (!in.mpPatternTable) return nullptr;
    // Rows are 32 bytes, with the entry offset at byte 0 and the entry count at byte 4. The sums
    // are done in 64 bits so that a large row or offset can't wrap past the size checks.
    const u64 row = u64{p.mPatternState.mPatternRow} * 32;
    if (row + 8 > in.mPatternTableSize) return nullptr;
    const u8* header = in.mpPatternTable + row;
    const u32 count = readLE16(header + 4);
    if (count == 0) return nullptr;
    const s32 index = ParticleDraw::computeTrackBlend(p.mPatternState, p.mPatternPos[p.previous()],
                                                      p.mPatternPos[p.current()], in.mBlend);
    // A negative index falls back to entry 0 and a large one wraps around the count: with 4
    // entries, index 6 reads entry 2, which starts 48 bytes after the row's offset. That offset
    // counts from the start of the table, not from the row.
    const u64 at = u64{readLE32(header)} + u64{static_cast<u32>(index < 0 ? 0 : index) % count} * 24;
    if (at + 24 > in.mPatternTableSize) return nullptr;
    return in.mpPatternTable + at;
}

}  // namespace

PolygonDrawSetup PolygonDrawSetup::init(const u8* b) {
    PolygonDrawSetup s{};
    for (u32 k = 0; k < 4; ++k) s.mCornerScale[k] = readLEF32(b + 0x1E0 + 4 * k);
    s.mPivot[0] = static_cast<s32>(readLE32(b + 0x60));
    s.mPivot[1] = static_cast<s32>(readLE32(b + 0x64));
    const u32 w = readLE32(b + 0x1A0);
    // Repacks the word into the layout that facing(), pivot() and subdivisions() expect. For w =
    // 0x12340000 the result is 0x10243: facing 3, pivot 4, subdivisions 2, and bit 16 set.
    s.mQuadFlags = ((w >> 20) & 0xFu) | (((w >> 16) & 0xFu) << 4) | (((w >> 24) & 0xFu) << 8) |
        (((w >> 28) & 1u) << 16) | (((w >> 29) & 1u) << 17);
    s.mSubdivideDistance = readLE32(b + 0x1B8);
    // Opaque black is a starting value that isn't read from the block; buildQuad copies whatever
    // mQuadColor holds at that time into the corners.
    s.mQuadColor = 0xFF000000u;
    return s;
}

u32 blendPolygonColor(const PolygonParticle& p, u32 f) { return ParticleDraw::blendParticleColor(p, p.mColor, f); }
VxVector4 blendPolygonDirection(const PolygonParticle& p, f32 t) {
    return lerp4(p.mDirection[p.previous()], p.mDirection[p.current()], t);
}
VxVector4 blendPolygonRotation(const PolygonParticle& p, f32 t) {
    return lerp4(p.mRotation[p.previous()], p.mRotation[p.current()], t);
}
VxVector4 blendScaledAxis(const AxisPolygonParticle& p, f32 t) {
    const u32 a = p.previous(), b = p.current();
    // Each slot's axis is scaled by that slot's own size before blending. Blending axis and size
    // separately would give another result when both change.
    return lerp4(vxScale(p.mAxisU[a], p.mSize[a]), vxScale(p.mAxisU[b], p.mSize[b]), t);
}
VxVector4 blendPosition(const ParticleRecord& p, f32 t) { return lerp4(p.mPos[p.previous()], p.mPos[p.current()], t); }

void textureRect(const PolygonParticle& p, const BuildInputs& in, f32 rect[4], s16 texSize[2]) {
    f32 ua = 0.0f, va = 0.0f, ub = 1.0f, vb = 1.0f;
    const u8* entry = patternEntry(p, in);
    texSize[0] = texSize[1] = 0;
    if (entry) {
        ua = readLEF32(entry + 8);
        va = readLEF32(entry + 12);
        ub = readLEF32(entry + 16);
        vb = readLEF32(entry + 20);
        texSize[0] = static_cast<s16>(readLE16(entry + 4));
        texSize[1] = static_cast<s16>(readLE16(entry + 6));
    } else if (p.mUvStateOffset) {
        // The offset counts bytes from the start of the particle record, and 0 means no scroll
        // state. Four floats lie there, one (u, v) pair per slot, so the offset must suit float
        // alignment.
        const auto* state = reinterpret_cast<const f32*>(reinterpret_cast<const u8*>(&p) + p.mUvStateOffset);
        const u32 cur = p.current(), other = cur ^ 1u;
        f32 uv[2];
        for (u32 k = 0; k < 2; ++k) {
            f32 x = state[2 * other + k] + (state[2 * cur + k] - state[2 * other + k]) * in.mBlend;
            // Brings scrolled values back into -1 to 1 while keeping the fraction: -1.5 becomes
            // 0.5, and 2.25 becomes -0.75 on the next line. The outer limits keep huge values away
            // from the integer cast.
            if (x < -1.0f && x > -1e9f) x += 1.0f - static_cast<f32>(static_cast<s64>(x));
            if (x > 1.0f && x < 1e9f) x -= static_cast<f32>(static_cast<s64>(x)) + 1.0f;
            uv[k] = x;
        }
        ua = uv[0], va = uv[1], ub = ua + 1.0f, vb = va + 1.0f;
    }
    const u32 flags = p.mPatternState.mPatternFlags;
    // Swapping the ends mirrors the texture, whichever source the rectangle came from.
    if (flags & 0x100) std::swap(ua, ub);
    if (flags & 0x200) std::swap(va, vb);
    rect[0] = ua, rect[1] = va, rect[2] = ub, rect[3] = vb;
}

void buildQuad(const PolygonParticle& p, PolygonCorner quad[4], const VxMatrix& m, const PolygonDrawSetup& s,
               const BuildInputs& in) {
    f32 rect[4];
    s16 texSize[2];
    textureRect(p, in, rect, texSize);
    const f32 ua = rect[0], va = rect[1], ub = rect[2], vb = rect[3];
    // A table entry may have a texel size of zero, so the corner builder gets null, not a zero
    // size, to tell that there is no entry.
    const bool entry = patternEntry(p, in) != nullptr;
    const u32 flags = p.mPatternState.mPatternFlags;
    const u32 prev = p.previous(), cur = p.current();
    const f32 w = p.mScaleX[prev] + (p.mScaleX[cur] - p.mScaleX[prev]) * in.mBlend;
    const f32 h = p.mScaleY[prev] + (p.mScaleY[cur] - p.mScaleY[prev]) * in.mBlend;
    VxVector4 pos[4];
    buildQuadCorners(pos, s.pivot(), in.mPlaneKind, s.mPivot, s.mCornerScale, m, w, h, entry ? texSize : nullptr,
                     flags);
    const s32 v0 = p.mVertexValue[prev], v1 = p.mVertexValue[cur];
    // The product is taken in 64 bits so it can't overflow, and the shift rounds down: from 10 to
    // 5 at blend 128, -640 >> 8 is -3, giving 7.
    const u16 value =
        static_cast<u16>(static_cast<u32>(v0 + static_cast<s32>((s64{v1 - v0} * s64{in.mBlend256}) >> 8)));
    const f32 us[4] = {ua, ub, ua, ub}, vs[4] = {va, va, vb, vb};
    for (u32 k = 0; k < 4; ++k) {
        PolygonCorner& c = quad[k];
        c.mPos[0] = pos[k].x, c.mPos[1] = pos[k].y, c.mPos[2] = pos[k].z;
        c.mColor = s.mQuadColor;
        c.mValue = value;
        c.mParity = 0;
        c.mU = us[k];
        c.mV = vs[k];
        c.mNormal = c.mTangent = {0, 0, 0, 0};
    }
    if (in.mLit) {
        const VxVector4 b = getBasisVector(in.mPlaneKind);
        VxVector4 n{};
        // Carries the plane's basis vector through the matrix by summing its rows, each weighted
        // by one component. Row 3 is left out because a normal has no position.
        for (int r = 0; r < 3; ++r) n = vxAdd(n, vxScale(vxRow(m, r), (&b.x)[r]));
        quad[0].mNormal = normalised(n);
        // The tangent follows the top edge, from corner 0 to corner 1, and mTangentSign can
        // reverse it.
        const VxVector4 t{pos[1].x - pos[0].x, pos[1].y - pos[0].y, pos[1].z - pos[0].z, 0.0f};
        quad[0].mTangent = vxScale(normalised(t), p.mTangentSign);
        quad[0].mTangent.w = 0.0f;
        quad[0].mParity = p.mMirrorParity;
    }
}

bool emitQuad(cPrim* c, s32 k0, const ParticleRecord& p, const PolygonCorner quad[4], u32 drawValue, bool lit) {
    s32 key = k0;
    // 0x7FFF is a marker, not a depth, so it must be replaced before the clamp below would turn it
    // into 0x7FFE.
    if (key == 0x7FFF) key = computeDrawDepthKey(c, {quad[0].mPos[0], quad[0].mPos[1], quad[0].mPos[2], 0.0f});
    if (key < 0) return false;
    if (key > 0x7FFE) key = 0x7FFE;
    auto* v = static_cast<u8*>(reservePrimVertices(&c->mVertexWindow, 128));
    if (!v) return false;
    u8 normal[3] = {}, tangent[3] = {};
    if (lit)
        for (u32 k = 0; k < 3; ++k) {
            normal[k] = packByte((&quad[0].mNormal.x)[k]);
            tangent[k] = packByte((&quad[0].mTangent.x)[k]);
        }
    // The bias moves zero to the middle of the 16-bit range: a drawValue of 5 is stored as 0x8005.
    const u16 word = low16(static_cast<f32>(drawValue) + 32768.0f);
    const u8 pattern = static_cast<u8>(p.mPattern - 128);
    for (u32 k = 0; k < 4; ++k) {
        u8* out = v + 32 * k;
        std::memcpy(out, quad[k].mPos, 12);
        // One colour serves the whole quad; writeSubdividedQuad tests the alpha of this same
        // corner before it emits a cell.
        writeLE32(out + 12, quad[3].mColor);
        // Texture coordinates are fixed point with 4096 steps per unit: 0.5 is stored as 2048 and
        // -0.75 as 0xF400.
        writeLE16(out + 16, low16(quad[k].mU * 4096.0f));
        writeLE16(out + 18, low16(quad[k].mV * 4096.0f));
        writeLE16(out + 20, word);
        writeLE16(out + 22, quad[k].mValue);
        // Unlit quads carry zeros there, never what the window held before.
        std::memcpy(out + 24, normal, 3);
        out[27] = lit ? quad[0].mParity : 0;
        std::memcpy(out + 28, tangent, 3);
        out[31] = pattern;
    }
    // The commit comes before the push, so when the push fails the function returns false with the
    // commit already made.
    c->mVertexWindow.commit();
    const u32 kind = ((p.mDrawState2 >> 27) & 1u) && ((p.mDrawState2 >> 11) & 1u) ? 19u : 3u;
    // Clears bits 0-4 and 16-25 of the particle's state, then puts the context's 10-bit state
    // index into bits 16-25.
    const u32 header = (p.mDrawState & ~0x03FF001Fu) | ((c->mStateIndex & 0x3FFu) << 16);
    nPrim::Record r;
    initPrimDrawRecord(&r, kind, header, p.mDrawState2, makePrimSortKey(c->mTargetSet, key, c->mObjectId),
                       &c->mVertexWindow, (p.mDrawState2 & kTextureSetMask) ? &c->mParams : nullptr, v, 0, 4,
                       kind == 19 ? 6 : 4);
    return pushDrawCommands(&c->mTagList, &r, 1) == 0;
}

u32 writeSubdividedQuad(cPrim* c, const ParticleRecord& p, const PolygonCorner quad[4], u32 drawValue, s32 k0, u32 n,
                        bool lit) {
    // n counts the cuts, not the cells: n = 2 gives steps of one third and nine cells, and n = 0
    // gives the whole quad as one cell.
    const f32 s = 1.0f / static_cast<f32>(n + 1);
    auto at = [&](u32 k) { return VxVector4{quad[k].mPos[0], quad[k].mPos[1], quad[k].mPos[2], 0.0f}; };
    const VxVector4 P0 = at(0), P1 = at(1), P2 = at(2), P3 = at(3);
    const VxVector4 dTop = vxScale(vxSub(P1, P0), s), dBottom = vxScale(vxSub(P3, P2), s);
    const f32 ua = quad[0].mU, va = quad[0].mV, ub = quad[1].mU, vb = quad[2].mV;
    const f32 du = (ub - ua) * s, dv = (vb - va) * s;
    PolygonCorner cell[4];
    // Colour, value, parity, normal and tangent come from corner 0 for the whole grid; the loops
    // change position and texture coordinates only.
    for (PolygonCorner& k : cell) k = quad[0];
    VxVector4 top = P0, bottom = P2;
    f32 u = ua;
    u32 drawn = 0;
    for (u32 a = 0; a <= n; ++a) {
        // The last column takes the exact corners instead of the summed steps, so rounding can't
        // pull the outer edge away from the quad. The last row does the same below.
        const VxVector4 top2 = a < n ? vxAdd(top, dTop) : P1, bottom2 = a < n ? vxAdd(bottom, dBottom) : P3;
        const f32 u2 = a < n ? u + du : ub;
        VxVector4 upperL = top, upperR = top2;
        f32 v = va;
        for (u32 b = 0; b <= n; ++b) {
            const f32 f = s * static_cast<f32>(b + 1);
            const VxVector4 lowerL = b < n ? vxAdd(top, vxScale(vxSub(bottom, top), f)) : bottom;
            const VxVector4 lowerR = b < n ? vxAdd(top2, vxScale(vxSub(bottom2, top2), f)) : bottom2;
            const f32 v2 = b < n ? v + dv : vb;
            const VxVector4 corners[4] = {upperL, upperR, lowerL, lowerR};
            const f32 us[4] = {u, u2, u, u2}, vs[4] = {v, v, v2, v2};
            for (u32 k = 0; k < 4; ++k) {
                cell[k].mPos[0] = corners[k].x, cell[k].mPos[1] = corners[k].y, cell[k].mPos[2] = corners[k].z;
                cell[k].mU = us[k];
                cell[k].mV = vs[k];
            }
            // With k0 = 0x7FFF each emitted cell gets a depth key from its own first corner. Cells
            // that fail to record aren't counted, and the loop goes on.
            if ((cell[3].mColor >> 24) != 0 && emitQuad(c, k0, p, cell, drawValue, lit)) ++drawn;
            // The lower edge is reused as the next upper edge, so neighbouring cells share
            // identical positions and leave no cracks.
            upperL = lowerL;
            upperR = lowerR;
            v = v2;
        }
        top = top2;
        bottom = bottom2;
        u = u2;
    }
    return drawn;
}

}  // namespace PolygonQuad
