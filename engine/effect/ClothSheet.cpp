/*
 * Draws a cloth particle's grid of points as textured quads. drawClothSheet first lets
 * computeClothNormals fill the normal sections of the grid buffer, then works out the texture
 * range and the values shared by the vertices, and finally writes a quad and a draw record for
 * each cell it can place. Points are indexed column * points + point throughout, and
 * clothGridVectors gives the buffer size this layout needs. Positions must be in the buffer before
 * the draw; the normals behind them are overwritten.
 */
#include "engine/effect/ClothSheet.h"

#include <cmath>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/PolylinePoints.h"
#include "engine/math/VxConstants.h"
#include "engine/render/primitive/sPrimitive.h"

namespace ClothSheet {

namespace {

constexpr u32 kTextureSetMask = 0xF88900A0u;
constexpr u32 kQuadBytes = 128;

VxVector4 sub(const VxVector4& a, const VxVector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
VxVector4 cross(const VxVector4& a, const VxVector4& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
VxVector4 unit(const VxVector4& a) {
    const f32 l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    // A vector too short to give a direction comes back undivided, so a collapsed triangle adds
    // almost nothing to a normal and never causes a division by zero.
    if (l < kVxEpsilon) return {a.x, a.y, a.z, 0.0f};
    return {a.x / l, a.y / l, a.z / l, 0.0f};
}

// trunc(x) kept to its low 16 bits (values beyond an integer's reach
// saturate first).
u16 low16(f32 v) {
    // Converting a float outside the range of s64 is undefined, so both ends are caught before the
    // cast.
    const s64 t = v >= 9.2e18f ? INT64_MAX : v <= -9.2e18f ? INT64_MIN : static_cast<s64>(v);
    // Negative values keep their two's complement bits: -0.25 * 4096 = -1024 is stored as 0xFC00.
    return static_cast<u16>(static_cast<u64>(t) & 0xFFFFu);
}

u8 packByte(f32 c) {
    // Maps -1..1 onto a signed byte by truncation: 1.0 gives 127.5 and is held at 127, -1.0 gives
    // -127.
    const f32 v = c * 127.5f;
    return static_cast<u8>(static_cast<s8>(v >= 127.0f ? 127 : v <= -128.0f ? -128 : static_cast<s32>(v)));
}

// What every vertex of the sheet shares.
struct Shared {
    u32 mColor;
    u16 mWordA;
    u16 mWordB;
    u8 mParity;
    u8 mPattern;
    bool mNormals;
};

void writeVertex(u8* out, const VxVector4& pos, f32 u, f32 v, const VxVector4& normal, const VxVector4& tangent,
                 const Shared& s) {
    const f32 xyz[3] = {pos.x, pos.y, pos.z};
    std::memcpy(out, xyz, 12);
    writeLE32(out + 12, s.mColor);
    writeLE16(out + 16, low16(u * 4096.0f));
    writeLE16(out + 18, low16(v * 4096.0f));
    writeLE16(out + 20, s.mWordA);
    writeLE16(out + 22, s.mWordB);
    // Bytes 24 to 30 are written only when normals are wanted; byte 31 is written in both cases.
    if (s.mNormals) {
        out[24] = packByte(normal.x);
        out[25] = packByte(normal.y);
        out[26] = packByte(normal.z);
        out[27] = s.mParity;
        out[28] = packByte(tangent.x);
        out[29] = packByte(tangent.y);
        out[30] = packByte(tangent.z);
    }
    out[31] = s.mPattern;
}

// The texture range (u0, v0, u1, v1) of the sheet.
void textureRange(const PolygonParticle& p, const f32* uvRect, const DrawParams& params, f32 r[4]) {
    // A rectangle from the caller wins over the particle's scroll state, and without either the
    // full 0..1 range is used. The mirror flags below apply to whichever was chosen.
    if (uvRect) {
        std::memcpy(r, uvRect, 4 * sizeof(f32));
    } else if (p.mUvStateOffset != 0) {
        f32 state[4];
        // mUvStateOffset counts bytes from the start of the particle itself, and 0 means it has no
        // scroll state.
        std::memcpy(state, reinterpret_cast<const u8*>(&p) + p.mUvStateOffset, sizeof state);
        const f32 zero[2] = {0.0f, 0.0f};
        f32 uv[2];
        PolylinePoints::lerpUvPair(state, p.current(), static_cast<f32>(params.mUvTime) / 256.0f, zero, uv);
        r[0] = uv[0];
        r[1] = uv[1];
        r[2] = uv[0] + 1.0f;
        r[3] = uv[1] + 1.0f;
    } else {
        r[0] = r[1] = 0.0f;
        r[2] = r[3] = 1.0f;
    }
    const u16 flags = p.mPatternState.mPatternFlags;
    if (flags & 0x100) std::swap(r[0], r[2]);
    if (flags & 0x200) std::swap(r[1], r[3]);
}

// Position i of n along a range: the last one takes the end exactly.
f32 along(f32 from, f32 to, u32 i, u32 n) {
    // This also covers n of 1, where the division below would be by zero. With n = 5 over 0..1, i
    // = 1 gives 0.25.
    if (i + 1 >= n) return to;
    return from + static_cast<f32>(i) * (to - from) / static_cast<f32>(n - 1);
}

}  // namespace

u32 clothGridVectors(u32 columns, u32 points) {
    // The test keeps columns - 1 and points - 1 from wrapping below zero. For 4 columns of 5
    // points the result is 40 + 2 * 12 = 64 vectors.
    const u32 cells = (columns > 1 && points > 1) ? (columns - 1) * (points - 1) : 0;
    return 2 * columns * points + 2 * cells;
}

void computeClothNormals(const NormalJob& job) {
    const u32 cols = job.mCounts & 0xFF;
    const u32 pts = job.mCounts >> 8 & 0xFF;
    const VxVector4* P = job.mpPositions;
    VxVector4* out = job.mpNormals;
    // Cleared first because the loop below only adds. A grid without cells thus still leaves with
    // defined, zero normals.
    for (u32 i = 0; i < cols * pts; ++i) out[i] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (cols < 2 || pts < 2) return;
    auto at = [pts](u32 c, u32 k) { return c * pts + k; };
    auto addTo = [out](u32 i, const VxVector4& n) {
        out[i].x += n.x;
        out[i].y += n.y;
        out[i].z += n.z;
    };
    for (u32 c = 0; c + 1 < cols; ++c)
        for (u32 k = 0; k + 1 < pts; ++k) {
            const VxVector4& a = P[at(c, k)];
            const VxVector4& b = P[at(c + 1, k)];
            const VxVector4& d = P[at(c, k + 1)];
            const VxVector4& e = P[at(c + 1, k + 1)];
            // The cell is split along the diagonal from b to d. The operands are ordered so that
            // both triangles face the same way: on a flat cell with columns along +x and points
            // along +y both normals are (0, 0, -1).
            const VxVector4 n1 = unit(cross(sub(d, b), sub(b, a)));
            const VxVector4 n2 = unit(cross(sub(b, d), sub(d, e)));
            VxVector4* cell = job.mpCellNormals + 2 * (c * (pts - 1) + k);
            cell[0] = n1;
            cell[1] = n2;
            // Unit normals are added, so a triangle counts the same whatever its area. Points b
            // and d belong to both triangles of the cell, a and e to one each.
            addTo(at(c, k), n1);
            addTo(at(c + 1, k), n1);
            addTo(at(c, k + 1), n1);
            addTo(at(c, k + 1), n2);
            addTo(at(c + 1, k), n2);
            addTo(at(c + 1, k + 1), n2);
        }
    for (u32 i = 0; i < cols * pts; ++i) out[i] = unit(out[i]);
}

u32 drawClothSheet(const PolygonParticle& p, cPrim* context, VxVector4* grid, const f32* uvRect,
                   const DrawParams& params) {
    const u32 cols = p.mClothColumns;
    const u32 pts = p.mClothPoints;
    if (!context || !grid || cols == 0 || pts == 0) return 0;
    const VxVector4* P = grid;
    VxVector4* normals = grid + cols * pts;
    // Runs before the size test below, so the normals are filled even for a grid that yields no
    // quad.
    computeClothNormals(
        {P, normals, normals + cols * pts, cols | pts << 8 | ((cols - 1) & 0xFF) << 16 | ((pts - 1) & 0xFF) << 24});
    if (cols < 2 || pts < 2) return 0;

    f32 r[4];
    textureRange(p, uvRect, params, r);
    const bool turned = (p.mPatternState.mPatternFlags & 0x1000) != 0;
    const s64 prev = p.mVertexValue[p.previous()];
    const s64 cur = p.mVertexValue[p.current()];
    Shared s;
    s.mColor = params.mColor;
    s.mWordA = static_cast<u16>(static_cast<u32>(params.mShaderWordA) + 0x8000u);
    // Blended in 64 bits with 256 as the whole, then cut to 16 bits: from 100 to 200 at 128 gives
    // 150.
    s.mWordB = static_cast<u16>(static_cast<u64>(prev + (((cur - prev) * params.mBlend256) >> 8)) & 0xFFFFu);
    s.mParity = p.mMirrorParity;
    s.mPattern = static_cast<u8>(p.mPattern - 128);
    s.mNormals = params.mWithNormals != 0;
    const f32 sign = p.mTangentSign;
    auto tangent = [sign](const VxVector4& from, const VxVector4& to) {
        const VxVector4 t = unit(sub(to, from));
        return VxVector4{t.x * sign, t.y * sign, t.z * sign, 0.0f};
    };
    auto uvOf = [&](u32 c, u32 k, f32* u, f32* v) {
        // When turned, v runs across the columns and u runs backwards along the points, which
        // rotates the texture a quarter turn.
        if (!turned) {
            *u = along(r[0], r[2], c, cols);
            *v = along(r[1], r[3], k, pts);
        } else {
            *v = along(r[1], r[3], c, cols);
            *u = along(r[2], r[0], k, pts);
        }
    };
    const u32 kind = ((p.mDrawState2 >> 27) & 1u) && ((p.mDrawState2 >> 11) & 1u) ? 19u : 3u;
    // Clears bits 0-4 and 16-25, then puts the context's 10-bit state index into bits 16-25.
    const u32 header = (p.mDrawState & ~0x03FF001Fu) | ((context->mStateIndex & 0x3FFu) << 16);
    const nPrim::ParamSet* textures = (p.mDrawState2 & kTextureSetMask) ? &context->mParams : nullptr;

    u32 drawn = 0;
    for (u32 c = 0; c + 1 < cols; ++c) {
        for (u32 k = 1; k < pts; ++k) {
            const u32 cc[4] = {c, c + 1, c, c + 1};
            const u32 kk[4] = {k - 1, k - 1, k, k};
            const VxVector4& first = P[c * pts + k - 1];
            s32 key = params.mDepthKey;
            if (key == 0x7FFF) key = computeDrawDepthKey(context, {first.x, first.y, first.z, 0.0f});
            if (key < 0) continue;
            // Keys stop at 0x7FFE because 0x7FFF is the request for a key per quad.
            if (key > 0x7FFE) key = 0x7FFE;
            auto* v = static_cast<u8*>(reservePrimVertices(&context->mVertexWindow, kQuadBytes));
            // Without vertex memory only this cell is left out; the loop goes on and the answer
            // does not count it.
            if (!v) continue;
            for (u32 q = 0; q < 4; ++q) {
                const u32 ci = cc[q], ki = kk[q];
                VxVector4 t;
                // Either way the tangent follows the direction of rising u in an unmirrored range:
                // across the columns, or from point k back to k - 1 when turned.
                if (!turned)
                    t = tangent(P[c * pts + ki], P[(c + 1) * pts + ki]);
                else
                    t = tangent(P[ci * pts + k], P[ci * pts + k - 1]);
                f32 u = 0.0f, w = 0.0f;
                uvOf(ci, ki, &u, &w);
                writeVertex(v + 32 * q, P[ci * pts + ki], u, w, normals[ci * pts + ki], t, s);
            }
            context->mVertexWindow.commit();
            nPrim::Record rec;
            initPrimDrawRecord(&rec, kind, header, p.mDrawState2,
                               makePrimSortKey(context->mTargetSet, key, context->mObjectId), &context->mVertexWindow,
                               textures, v, 0, 4, kind == 19 ? 6 : 4);
            if (pushDrawCommands(&context->mTagList, &rec, 1) == 0) ++drawn;
        }
    }
    return drawn;
}

}  // namespace ClothSheet
