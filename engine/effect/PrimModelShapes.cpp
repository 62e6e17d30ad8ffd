// The shape emission of the primitive-model generator: row colours, the
// tiling of the texture rectangle over the cells, the edge fade, the
// writing of one cell as its own primitive, and the plane builders.

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/cParticleGeneratorPrimModel.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/render/primitive/sPrimitive.h"

namespace {

constexpr u32 kSnapshotMask = 0xF88900A0u;
constexpr u32 kEdgeFade = 1u << 19;

VxVector4 transformPoint(const VxMatrix& m, f32 x, f32 y, f32 z) {
    return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
            x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
            x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2], 0.0f};
}

VxVector4 lerp3(const VxVector4& a, const VxVector4& b, f32 t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f};
}

}  // namespace

u32 cParticleGeneratorPrimModel::computeRowColor(const PrimModelParticle& p, const ShapeDrawValues& v, u32 rows,
                                                 u32 row) {
    if (p.mColorBMode == 0) return v.mColorA;
    const s32 f = computeFadeRatio(p.mColorBMode, p.mGradientPoint, static_cast<s32>(rows), static_cast<s32>(row));
    u32 out = 0;
    for (u32 s = 0; s < 32; s += 8) {
        const s32 a = static_cast<s32>((v.mColorA >> s) & 0xFFu), b = static_cast<s32>((v.mColorB >> s) & 0xFFu);
        out |= (static_cast<u32>(a + (((b - a) * f) >> 8)) & 0xFFu) << s;
    }
    return out;
}

bool cParticleGeneratorPrimModel::emitShapeQuad(cPrim* c, const PrimModelParticle& p, const ShapeCorner q[4],
                                                const u8 order[4], const ShapeDrawValues& v, bool textured) {
    s32 key = v.mDepth;
    if (key == 0x7FFF) key = computeDrawDepthKey(c, q[order[0]].mPos);
    if (key < 0) return false;
    if (key > 0x7FFE) key = 0x7FFE;
    auto* out = static_cast<u8*>(reservePrimVertices(&c->mVertexWindow, 128));
    if (!out) return false;
    const u8 last = static_cast<u8>(((p.mFlags >> 16) & 0xFFu) - 128u);
    for (u32 k = 0; k < 4; ++k) {
        const ShapeCorner& s = q[order[k]];
        u8* w = out + 32 * k;
        const f32 pos[3] = {s.mPos.x, s.mPos.y, s.mPos.z};
        std::memcpy(w, pos, 12);
        writeLE32(w + 12, s.mColor);
        if (textured) {
            writeLE16(w + 16, static_cast<u16>(static_cast<s32>(s.mU * 4096.0f)));
            writeLE16(w + 18, static_cast<u16>(static_cast<s32>(s.mV * 4096.0f)));
        }
        writeLE16(w + 20, static_cast<u16>(v.mShading + 32768u));
        writeLE16(w + 22, s.mLevel);
        w[31] = last;
    }
    c->mVertexWindow.commit();
    u32 code, header, elements;
    if (textured) {
        const bool indexed = (p.mDrawState2 & (1u << 27)) && (p.mDrawState2 & (1u << 11));
        code = indexed ? 19u : 3u;
        elements = indexed ? 6u : 4u;
        header = (p.mDrawState & ~(0x3FFu << 16)) | ((c->mStateIndex & 0x3FFu) << 16);
    } else {
        code = 3;
        elements = 6;
        header = p.mDrawState & ~(0x1Cu | 0x3FFu << 16);
    }
    nPrim::Record r;
    initPrimDrawRecord(&r, code, header, p.mDrawState2, makePrimSortKey(c->mTargetSet, key, c->mObjectId),
                       &c->mVertexWindow, (p.mDrawState2 & kSnapshotMask) ? &c->mParams : nullptr, out, 0, 4, elements);
    if (pushDrawCommands(&c->mTagList, &r, 1) != 0) return false;
    ++mDrawnNum;
    return true;
}

void cParticleGeneratorPrimModel::buildPlaneShape(cPrim* c, const PrimModelParticle& p, void* work, const VxMatrix& m,
                                                  const ShapeDrawValues& v, bool textured) {
    const u8* P = mpParticleParam;
    const u32 N = readLE16(P + 0x180), R = readLE16(P + 0x188);
    const u32 firstCol = readLE16(P + 0x184), lastCol = readLE16(P + 0x186);
    const u32 firstRow = readLE16(P + 0x18C), lastRow = readLE16(P + 0x18E);
    if (N == 0 || R == 0 || lastCol < firstCol || lastRow < firstRow) return;
    const u32 axis = P[0x170] >> 4;
    const u32 points = lastCol - firstCol + 2;
    auto* edgeA = static_cast<VxVector4*>(work);
    VxVector4* edgeB = edgeA + points;
    const s32 half = static_cast<s32>(N / 2);
    const f32 step = 1.0f / static_cast<f32>(N);
    for (u32 i = 0; i < points; ++i) {
        const f32 t = static_cast<f32>(static_cast<s32>(firstCol + i) - half) * step;
        for (u32 e = 0; e < 2; ++e) {
            const f32 w = t * v.mShape[e], a = v.mShape[2 + e];
            VxVector4 local;
            if (axis == 0)
                local = {a, 0.0f, w, 0.0f};
            else if (axis == 1)
                local = {w, a, 0.0f, 0.0f};
            else
                local = {0.0f, w, a, 0.0f};
            (e ? edgeB : edgeA)[i] = transformPoint(m, local.x, local.y, local.z);
        }
    }
    f32 uv[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const bool transposed = textured && getParticleUvRect(p, uv);
    ShapeCorner q[4];
    for (ShapeCorner& k : q) {
        k = ShapeCorner{{0, 0, 0, 0}, v.mColorA, static_cast<u16>(v.mLevel), 0.0f, 0.0f};
    }
    const bool edgeFade = (readLE32(P + 4) & kEdgeFade) != 0;
    const u32 uRepeat = readLE16(P + 0x182), vRepeat = readLE16(P + 0x18A);
    const f32 rowStep = 1.0f / static_cast<f32>(R);
    for (u32 j = firstCol; j <= lastCol; ++j) {
        const u32 a = j - firstCol;
        const VxVector4 A0 = edgeA[a], A1 = edgeA[a + 1], B0 = edgeB[a], B1 = edgeB[a + 1];
        // The column's share of the rectangle (around).
        f32 across[4];
        for (u32 k = 0; k < 4; ++k) across[k] = transposed ? uv[2 * k + 1] : uv[2 * k];
        if (textured && uRepeat) {
            const u32 kk = j % (uRepeat + 1);
            const f32 inv = 1.0f / static_cast<f32>(uRepeat + 1);
            const f32 s0 = static_cast<f32>(kk) * inv, s1 = static_cast<f32>(kk + 1) * inv;
            const f32 c0 = transposed ? uv[1] : uv[0], c1 = transposed ? uv[3] : uv[2];
            const f32 c2 = transposed ? uv[5] : uv[4], c3 = transposed ? uv[7] : uv[6];
            across[0] = c0 + (c1 - c0) * s0;
            across[1] = c0 + (c1 - c0) * s1;
            across[2] = c2 + (c3 - c2) * s0;
            across[3] = c2 + (c3 - c2) * s1;
        }
        for (u32 r = firstRow; r <= lastRow; ++r) {
            const f32 t0 = static_cast<f32>(r) * rowStep, t1 = static_cast<f32>(r + 1) * rowStep;
            q[0].mPos = lerp3(A0, B0, t0);
            q[1].mPos = lerp3(A1, B1, t0);
            q[2].mPos = lerp3(A0, B0, t1);
            q[3].mPos = lerp3(A1, B1, t1);
            const u32 top = computeRowColor(p, v, R, r), bottom = computeRowColor(p, v, R, r + 1);
            q[0].mColor = q[1].mColor = top;
            q[2].mColor = q[3].mColor = bottom;
            if (textured) {
                f32 along[4];
                for (u32 k = 0; k < 4; ++k) along[k] = transposed ? uv[2 * k] : uv[2 * k + 1];
                if (vRepeat) {
                    const u32 kk = r % (vRepeat + 1);
                    const f32 inv = 1.0f / static_cast<f32>(vRepeat + 1);
                    const f32 s0 = static_cast<f32>(kk) * inv, s1 = static_cast<f32>(kk + 1) * inv;
                    const f32 c0 = transposed ? uv[0] : uv[1], c1 = transposed ? uv[2] : uv[3];
                    const f32 c2 = transposed ? uv[4] : uv[5], c3 = transposed ? uv[6] : uv[7];
                    along[0] = c0 + (c2 - c0) * s0;
                    along[2] = c0 + (c2 - c0) * s1;
                    along[1] = c1 + (c3 - c1) * s0;
                    along[3] = c1 + (c3 - c1) * s1;
                }
                for (u32 k = 0; k < 4; ++k) {
                    (transposed ? q[k].mV : q[k].mU) = across[k];
                    (transposed ? q[k].mU : q[k].mV) = along[k];
                }
            }
            u8 order[4] = {0, 1, 2, 3};
            if (edgeFade) {
                auto clear = [&](u32 k) { q[k].mColor &= 0x00FFFFFFu; };
                // The plane has no ring: its column range is always open.
                if (j == firstCol) {
                    clear(0);
                    clear(2);
                } else if (j == lastCol) {
                    clear(1);
                    clear(3);
                }
                if (r == firstRow) {
                    clear(0);
                    clear(1);
                } else if (r == lastRow) {
                    clear(2);
                    clear(3);
                }
                if ((j == firstCol && r == firstRow) || (j == lastCol && r == lastRow)) {
                    const u8 alt[4] = {1, 3, 0, 2};
                    std::memcpy(order, alt, 4);
                }
            }
            emitShapeQuad(c, p, q, order, v, textured);
        }
    }
}
