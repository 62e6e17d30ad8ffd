// The shape emission of the primitive-model generator: row colours, the
// tiling of the texture rectangle over the cells, the view-angle and edge
// fades, the writing of one cell as its own primitive, and the plane, band
// and spheroid builders.

#include <cmath>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/cParticleGeneratorPrimModel.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxCurve.h"
#include "engine/math/VxSinTable.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/render/primitive/sPrimitive.h"

namespace {

// Any of these bits in mDrawState2 makes emitShapeCell hand the context's mParams to the draw
// record; without them it passes null.
constexpr u32 kSnapshotMask = 0xF88900A0u;
constexpr u32 kEdgeFade = 1u << 19;
constexpr u8 kPlainOrder[4] = {0, 1, 2, 3};
// Read as a strip, the plain order splits a quad along corners 1-2 and this one along 0-3, with
// the same winding. Where the edge fade leaves only corner 0 or only corner 3 visible, the 0-3
// split lets both triangles reach that corner; the other split would make one of them fully
// transparent.
constexpr u8 kTurnedOrder[4] = {1, 3, 0, 2};

// Points are row vectors, so the translation is the matrix's fourth row. The input's w is not read
// and the result's w is 0.
VxVector4 transformPoint(const VxMatrix& m, const VxVector4& p) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2], 0.0f};
}

// Directions leave out the translation row. A scaling matrix changes their length, so the callers
// normalise the result.
VxVector4 turnVector(const VxMatrix& m, const VxVector4& p) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0], p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2], 0.0f};
}

// A vector shorter than kVxEpsilon comes back at its own length rather than being divided by
// almost zero, so the result is not guaranteed to be a unit vector.
VxVector4 normalised(const VxVector4& v) {
    const f32 len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len < kVxEpsilon) return {v.x, v.y, v.z, 0.0f};
    return {v.x / len, v.y / len, v.z / len, 0.0f};
}

VxVector4 lerp3(const VxVector4& a, const VxVector4& b, f32 t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f};
}

// A local point (radial sine, radial cosine, axial) placed by the shape
// axis: 0 (h, c, s); 1 (s, h, c); other (c, s, h).
VxVector4 placeByAxis(u32 axis, f32 s, f32 c, f32 h) {
    if (axis == 0) return {h, c, s, 0.0f};
    if (axis == 1) return {s, h, c, 0.0f};
    return {c, s, h, 0.0f};
}

// The factor is in 256ths: alpha 200 with factor 128 gives 100, and factor 256 keeps the alpha
// exactly. The colour bits below the alpha stay as they are.
u32 scaleAlpha(u32 colour, s32 factor) {
    const u32 a = static_cast<u32>((static_cast<s32>(colour >> 24) * factor) >> 8) & 0xFFu;
    return (colour & 0x00FFFFFFu) | (a << 24);
}

}  // namespace

// The per-call state every builder shares: the rectangle, the ranges, the
// tiling and the edge fade.
struct cParticleGeneratorPrimModel::ShapeWriter {
    // These are references to the caller's objects, so a writer must not outlive the build call
    // that creates it.
    cParticleGeneratorPrimModel& g;
    cPrim* c;
    const PrimModelParticle& p;
    const ShapeDrawValues& v;
    bool textured;
    // N and R count the cells of the whole shape across and down. The first and last values are
    // inclusive cell indices, so a shape may be built only in part.
    u32 N, R, firstCol, lastCol, firstRow, lastRow, uRepeat, vRepeat, axis, viewFlags;
    bool edgeFade;
    bool transposed = false;
    f32 uv[8] = {};
    f32 viewInner = 0, viewOuter = 0, ease[2] = {};
    // Corners 0 and 1 lie on the cell's first row boundary, 2 and 3 on the next one; 0 and 2 share
    // one column boundary, 1 and 3 the other. The same four records serve every cell, so whatever
    // a cell does not rewrite carries over from the one before.
    ShapeCorner q[4];

    ShapeWriter(cParticleGeneratorPrimModel& gen, cPrim* ctx, const PrimModelParticle& part,
                const ShapeDrawValues& values, bool tex)
        : g(gen), c(ctx), p(part), v(values), textured(tex) {
        const u8* P = g.mpParticleParam;
        N = readLE16(P + 0x180);
        uRepeat = readLE16(P + 0x182);
        firstCol = readLE16(P + 0x184);
        lastCol = readLE16(P + 0x186);
        R = readLE16(P + 0x188);
        vRepeat = readLE16(P + 0x18A);
        firstRow = readLE16(P + 0x18C);
        lastRow = readLE16(P + 0x18E);
        axis = P[0x170] >> 4;
        viewFlags = P[0x173] >> 4;
        viewInner = readLEF32(P + 0x230);
        viewOuter = readLEF32(P + 0x234);
        ease[0] = readLEF32(P + 0x238);
        ease[1] = readLEF32(P + 0x23C);
        edgeFade = (readLE32(P + 4) & kEdgeFade) != 0;
        // The answer tells whether the rectangle is transposed; column tiling then acts on V and
        // row tiling on U. An untextured shape keeps the zeroed rectangle.
        if (textured) transposed = g.getParticleUvRect(p, uv);
        for (ShapeCorner& k : q) k = ShapeCorner{{0, 0, 0, 0}, v.mColorA, static_cast<u16>(v.mLevel), 0.0f, 0.0f};
        for (u32 k = 0; k < 4; ++k) setUv(k, uv[2 * k], uv[2 * k + 1]);
    }
    // Each builder checks this before it divides by N or R, and before points() is used to lay out
    // the work buffer.
    bool valid() const { return N != 0 && R != 0 && firstCol <= lastCol && firstRow <= lastRow; }
    // A run of cells has one more boundary point than cells: columns 2 to 5 are four cells and
    // need five points.
    u32 points() const { return lastCol - firstCol + 2; }
    void setUv(u32 k, f32 u, f32 w) {
        q[k].mU = u;
        q[k].mV = w;
    }
    // The rectangle's corner values along the direction the column tiling
    // acts on (u, or v when transposed), and the other one.
    f32 across(u32 k) const { return transposed ? uv[2 * k + 1] : uv[2 * k]; }
    f32 along(u32 k) const { return transposed ? uv[2 * k] : uv[2 * k + 1]; }
    f32& acrossOf(u32 k) { return transposed ? q[k].mV : q[k].mU; }
    f32& alongOf(u32 k) { return transposed ? q[k].mU : q[k].mV; }
    // The rectangle is cut into uRepeat + 1 slices that start over after the last. With uRepeat 3,
    // column 5 takes slice 1, from 0.25 to 0.5 of the way across. With uRepeat 0 the corners keep
    // what they hold, which is the full rectangle after construction.
    void columnUv(u32 j) {
        if (!textured || uRepeat == 0) return;
        const u32 k = j % (uRepeat + 1);
        const f32 inv = 1.0f / static_cast<f32>(uRepeat + 1);
        const f32 s0 = static_cast<f32>(k) * inv, s1 = static_cast<f32>(k + 1) * inv;
        acrossOf(0) = across(0) + (across(1) - across(0)) * s0;
        acrossOf(1) = across(0) + (across(1) - across(0)) * s1;
        acrossOf(2) = across(2) + (across(3) - across(2)) * s0;
        acrossOf(3) = across(2) + (across(3) - across(2)) * s1;
    }
    // This works as columnUv does, but between corners 0-2 and 1-3 and on the other texture
    // coordinate, so neither step disturbs the other's result.
    void rowUv(u32 r) {
        if (!textured || vRepeat == 0) return;
        const u32 k = r % (vRepeat + 1);
        const f32 inv = 1.0f / static_cast<f32>(vRepeat + 1);
        const f32 t0 = static_cast<f32>(k) * inv, t1 = static_cast<f32>(k + 1) * inv;
        alongOf(0) = along(0) + (along(2) - along(0)) * t0;
        alongOf(2) = along(0) + (along(2) - along(0)) * t1;
        alongOf(1) = along(1) + (along(3) - along(1)) * t0;
        alongOf(3) = along(1) + (along(3) - along(1)) * t1;
    }
    // The texture sub-range of the cell in column j and row r: the column
    // and the row step, each from the rectangle's own values.
    void tileCellUv(u32 j, u32 r) {
        columnUv(j);
        rowUv(r);
    }
    // Rows are coloured at their boundaries, 0 to R. Row r's lower edge and row r + 1's upper edge
    // ask for the same boundary, so the colours meet without a seam. This also undoes the alpha
    // changes left in the corners by the previous cell.
    void rowColors(u32 r) {
        q[0].mColor = q[1].mColor = computeRowColor(p, v, R, r);
        q[2].mColor = q[3].mColor = computeRowColor(p, v, R, r + 1);
    }
    // With N 16, columns 0 to 15 close the ring and leave no side edges; any smaller range has
    // two.
    bool openRing() const { return firstCol > 0 || lastCol + 1 < N; }
    void clear(u32 k) { q[k].mColor &= 0x00FFFFFFu; }
    // The edge fade of a quad cell; answers its write order.
    const u8* fadeShapeEdges(u32 j, u32 r, bool open, bool turned) {
        if (!edgeFade) return kPlainOrder;
        if (open) {
            // With a single column the first test wins and only corners 0 and 2 are cleared.
            // Clearing both sides would hide the whole cell. The row test below works the same
            // way.
            if (j == firstCol) {
                clear(0);
                clear(2);
            } else if (j == lastCol) {
                clear(1);
                clear(3);
            }
        }
        if (r == firstRow) {
            clear(0);
            clear(1);
        } else if (r == lastRow) {
            clear(2);
            clear(3);
        }
        return turned ? kTurnedOrder : kPlainOrder;
    }
    // The view-angle factor 0-256 of a point with a unit normal.
    s32 computeViewAngleAlpha(const VxVector4& point, const VxVector4& normal, const VxVector4& eye) const {
        // The angle is measured between the normal and the direction from the point to the eye, so
        // it varies over the shape even where the normal is constant.
        const VxVector4 d = normalised(vxSub(eye, point));
        f32 cs = d.x * normal.x + d.y * normal.y + d.z * normal.z;
        // Rounding can push the product of two unit vectors slightly past 1, where acos gives NaN.
        cs = cs < -1.0f ? -1.0f : cs > 1.0f ? 1.0f : cs;
        // Without bit 0x2 a surface seen from behind counts the same as one seen from the front.
        if (!(viewFlags & 0x2u)) cs = std::fabs(cs);
        const f32 a = std::acos(cs);
        f32 alpha;
        // Angles are in radians. Testing both limits first means the division is reached only with
        // viewInner below viewOuter, so the divisor is positive. With limits 0.5 and 1.5, an angle
        // of 1.0 enters the ease curve at 0.5.
        if (a <= viewInner)
            alpha = 1.0f;
        else if (a >= viewOuter)
            alpha = 0.0f;
        else
            alpha = evaluateEaseCurve(ease[0], ease[1], (viewOuter - a) / (viewOuter - viewInner));
        // Bit 0x4 turns the fade round, so that the surface facing the eye disappears and the rim
        // stays.
        if (viewFlags & 0x4u) alpha = 1.0f - alpha;
        return static_cast<s32>(alpha * 256.0f);
    }
    // Ring point i (0 <= i < points()) of a ring of radius rho at h.
    VxVector4 ringLocal(u32 i, f32 rho, f32 h, f32* sn = nullptr, f32* cs = nullptr) const {
        // The closing point reuses the angle of point 0 because the integer division can round
        // differently: with N 3, point 0 gives -1365, which masks to 2731, while point 3 would
        // give 2730 and leave a gap in the ring.
        const u32 ii = i == N ? 0u : i;
        // Angles are in 4096ths of a turn, with boundary N / 2 at angle zero. The casts to signed
        // matter because the first half is negative: with N 16, boundary 0 gives -2048, which the
        // mask below turns into 2048.
        const s32 k = (static_cast<s32>(ii + firstCol) - static_cast<s32>(N / 2)) * 4096 / static_cast<s32>(N);
        // The cosine is the sine a quarter turn, 1024 steps, further on. The values handed back
        // through sn and cs are not scaled by the radius.
        const f32 s = gSinTable.mSin[k & 4095], co = gSinTable.mSin[(k + 1024) & 4095];
        if (sn) *sn = s;
        if (cs) *cs = co;
        return placeByAxis(axis, rho * s, rho * co, h);
    }
    bool emitShapeQuad(const u8* order) { return g.emitShapeQuad(c, p, q, order, v, textured); }
    bool emitShapeTriangle(const u8* order) { return g.emitShapeTriangle(c, p, q, order, v, textured); }
};

u32 cParticleGeneratorPrimModel::computeRowColor(const PrimModelParticle& p, const ShapeDrawValues& v, u32 rows,
                                                 u32 row) {
    // Mode 0 means one colour for all rows, and mColorB is not read.
    if (p.mColorBMode == 0) return v.mColorA;
    const s32 f = computeFadeRatio(p.mColorBMode, p.mGradientPoint, static_cast<s32>(rows), static_cast<s32>(row));
    u32 out = 0;
    // Each byte is blended by itself in signed arithmetic, since b may be below a. From 200 to 100
    // with f 64, the step is -6400 >> 8 = -25 and the result is 175.
    for (u32 s = 0; s < 32; s += 8) {
        const s32 a = static_cast<s32>((v.mColorA >> s) & 0xFFu), b = static_cast<s32>((v.mColorB >> s) & 0xFFu);
        out |= (static_cast<u32>(a + (((b - a) * f) >> 8)) & 0xFFu) << s;
    }
    return out;
}

bool cParticleGeneratorPrimModel::emitShapeCell(cPrim* c, const PrimModelParticle& p, const ShapeCorner* q,
                                                const u8* order, u32 count, const ShapeDrawValues& v, bool textured) {
    // A depth of 0x7FFF asks for a key of the cell's own, taken at the first corner in write
    // order, so the order can affect sorting as well as the split.
    s32 key = v.mDepth;
    if (key == 0x7FFF) key = computeDrawDepthKey(c, q[order[0]].mPos);
    // A negative key drops the cell before any vertex space is reserved.
    if (key < 0) return false;
    if (key > 0x7FFE) key = 0x7FFE;
    // Each vertex takes 32 bytes. If the window has no room the cell is not drawn and false is
    // returned.
    auto* out = static_cast<u8*>(reservePrimVertices(&c->mVertexWindow, 32 * count));
    if (!out) return false;
    // Bits 16-23 of the flags are rebased by 128, wrapping within a byte: 128 becomes 0 and 0
    // becomes 128.
    const u8 last = static_cast<u8>(((p.mFlags >> 16) & 0xFFu) - 128u);
    for (u32 k = 0; k < count; ++k) {
        const ShapeCorner& s = q[order[k]];
        u8* w = out + 32 * k;
        const f32 pos[3] = {s.mPos.x, s.mPos.y, s.mPos.z};
        std::memcpy(w, pos, 12);
        writeLE32(w + 12, s.mColor);
        if (textured) {
            // Texture coordinates are stored as fixed point with 4096 to the unit, so 0.5 becomes
            // 2048. The cast through s32 keeps negative coordinates defined; they end up in two's
            // complement.
            writeLE16(w + 16, static_cast<u16>(static_cast<s32>(s.mU * 4096.0f)));
            writeLE16(w + 18, static_cast<u16>(static_cast<s32>(s.mV * 4096.0f)));
        }
        // Adding 32768 and keeping 16 bits flips the top bit, so 0 is stored as 32768.
        writeLE16(w + 20, static_cast<u16>(v.mShading + 32768u));
        writeLE16(w + 22, s.mLevel);
        w[31] = last;
    }
    c->mVertexWindow.commit();
    u32 code, header, elements;
    if (textured) {
        // The indexed form needs both bits. A quad then takes six elements, two triangles, and a
        // triangle takes three.
        const bool indexed = (p.mDrawState2 & (1u << 27)) && (p.mDrawState2 & (1u << 11));
        code = indexed ? 19u : 3u;
        elements = indexed ? (count == 4 ? 6u : 3u) : 4u;
        // The ten bits from bit 16 are replaced by the context's state index. The untextured
        // branch clears them instead, together with bits 2-4.
        header = (p.mDrawState & ~(0x3FFu << 16)) | ((c->mStateIndex & 0x3FFu) << 16);
    } else {
        code = 3;
        elements = 6;
        header = p.mDrawState & ~(0x1Cu | 0x3FFu << 16);
    }
    nPrim::Record r;
    initPrimDrawRecord(&r, code, header, p.mDrawState2, makePrimSortKey(c->mTargetSet, key, c->mObjectId),
                       &c->mVertexWindow, (p.mDrawState2 & kSnapshotMask) ? &c->mParams : nullptr, out, 0, count,
                       elements);
    // Zero means success here. Only cells whose record was pushed are counted in mDrawnNum.
    if (pushDrawCommands(&c->mTagList, &r, 1) != 0) return false;
    ++mDrawnNum;
    return true;
}

bool cParticleGeneratorPrimModel::emitShapeQuad(cPrim* c, const PrimModelParticle& p, const ShapeCorner q[4],
                                                const u8 order[4], const ShapeDrawValues& v, bool textured) {
    return emitShapeCell(c, p, q, order, 4, v, textured);
}

// The order names three of the four corners; the one left out is never read, so it may hold values
// from an earlier cell.
bool cParticleGeneratorPrimModel::emitShapeTriangle(cPrim* c, const PrimModelParticle& p, const ShapeCorner q[4],
                                                    const u8 order[3], const ShapeDrawValues& v, bool textured) {
    return emitShapeCell(c, p, q, order, 3, v, textured);
}

// Both column edges are transformed once per boundary point, and the rows are then blended between
// them. The transform is affine, so this gives the same points as transforming every row. The work
// buffer must hold 2 x points() vectors.
void cParticleGeneratorPrimModel::buildPlaneCells(cPrim* c, const PrimModelParticle& p, void* work, const VxMatrix& m,
                                                  const ShapeDrawValues& v, bool textured) {
    ShapeWriter w(*this, c, p, v, textured);
    if (!w.valid()) return;
    const u32 P = w.points();
    auto* edgeA = static_cast<VxVector4*>(work);
    VxVector4* edgeB = edgeA + P;
    const s32 half = static_cast<s32>(w.N / 2);
    const f32 step = 1.0f / static_cast<f32>(w.N);
    for (u32 i = 0; i < P; ++i) {
        // The offset is centred on the shape: with N 4 the points run from -0.5 to 0.5. mShape[0]
        // and [1] scale it into the widths of the two edges, and [2] and [3] place the edges along
        // the axis.
        const f32 t = static_cast<f32>(static_cast<s32>(w.firstCol + i) - half) * step;
        edgeA[i] = transformPoint(m, placeByAxis(w.axis, t * v.mShape[0], 0.0f, v.mShape[2]));
        edgeB[i] = transformPoint(m, placeByAxis(w.axis, t * v.mShape[1], 0.0f, v.mShape[3]));
    }
    const f32 rowStep = 1.0f / static_cast<f32>(w.R);
    for (u32 j = w.firstCol; j <= w.lastCol; ++j) {
        const u32 a = j - w.firstCol;
        for (u32 r = w.firstRow; r <= w.lastRow; ++r) {
            const f32 t0 = static_cast<f32>(r) * rowStep, t1 = static_cast<f32>(r + 1) * rowStep;
            w.q[0].mPos = lerp3(edgeA[a], edgeB[a], t0);
            w.q[1].mPos = lerp3(edgeA[a + 1], edgeB[a + 1], t0);
            w.q[2].mPos = lerp3(edgeA[a], edgeB[a], t1);
            w.q[3].mPos = lerp3(edgeA[a + 1], edgeB[a + 1], t1);
            // Colours must be written before fadeShapeEdges, which clears alpha in the same corner
            // records.
            w.rowColors(r);
            w.tileCellUv(j, r);
            // The plane has no ring: its column range is always open.
            const bool turned = (j == w.firstCol && r == w.firstRow) || (j == w.lastCol && r == w.lastRow);
            // The result is ignored, so a cell that is dropped does not stop the cells after it.
            w.emitShapeQuad(w.fadeShapeEdges(j, r, true, turned));
        }
    }
}

// The band is the straight surface between two rings, of radius mShape[0] at height [2] and radius
// [1] at height [3]. A null eye turns the view fade off.
void cParticleGeneratorPrimModel::buildBandCells(cPrim* c, const PrimModelParticle& p, void* work, const VxMatrix& m,
                                                 const ShapeDrawValues& v, bool textured, const VxVector4* eye) {
    ShapeWriter w(*this, c, p, v, textured);
    if (!w.valid()) return;
    const u32 P = w.points();
    auto* ring1 = static_cast<VxVector4*>(work);
    VxVector4* ring2 = ring1 + P;
    // The work buffer holds two rings of vectors followed by two runs of factors, one entry per
    // point in each. The factor runs are touched only when there is an eye.
    auto* f1 = reinterpret_cast<s32*>(ring2 + P);
    s32* f2 = f1 + P;
    const f32 s0 = v.mShape[0], s1 = v.mShape[1], s2 = v.mShape[2], s3 = v.mShape[3];
    f32 radial = 0.0f, axial = 0.0f;
    if (eye) {
        // The normal must be at right angles to the band's slope. Equal radii make it purely
        // radial and equal heights purely axial, which also avoids dividing by a tiny dh. For
        // radii 1 to 3 over heights 0 to 4, dr is 2 and axial is 4 / 4, negated once: (2, -1)
        // against the slope (2, 4) gives 0.
        const f32 dr = std::fabs(s1 - s0), dh = std::fabs(s3 - s2);
        if (dr < 0.01f) {
            radial = 1.0f;
        } else if (dh < 0.01f) {
            axial = 1.0f;
        } else {
            radial = dr;
            axial = dr * dr / dh;
            if (s0 > s1) axial = -axial;
            if (s3 > s2) axial = -axial;
        }
    }
    for (u32 i = 0; i < P; ++i) {
        f32 sn = 0.0f, cs = 0.0f;
        ring1[i] = transformPoint(m, w.ringLocal(i, s0, s2, &sn, &cs));
        ring2[i] = transformPoint(m, w.ringLocal(i, s1, s3));
        if (eye) {
            // One normal per column serves both rings because the side is straight. The factors
            // still differ, since each ring point sees the eye in another direction.
            const VxVector4 n = normalised(turnVector(m, placeByAxis(w.axis, radial * sn, radial * cs, axial)));
            f1[i] = w.computeViewAngleAlpha(ring1[i], n, *eye);
            f2[i] = w.computeViewAngleAlpha(ring2[i], n, *eye);
        }
    }
    const f32 rowStep = 1.0f / static_cast<f32>(w.R);
    const bool open = w.openRing();
    for (u32 j = w.firstCol; j <= w.lastCol; ++j) {
        const u32 a = j - w.firstCol;
        for (u32 r = w.firstRow; r <= w.lastRow; ++r) {
            const f32 t0 = static_cast<f32>(r) * rowStep, t1 = static_cast<f32>(r + 1) * rowStep;
            w.rowColors(r);
            w.tileCellUv(j, r);
            w.q[0].mPos = lerp3(ring1[a], ring2[a], t0);
            w.q[1].mPos = lerp3(ring1[a + 1], ring2[a + 1], t0);
            w.q[2].mPos = lerp3(ring1[a], ring2[a], t1);
            w.q[3].mPos = lerp3(ring1[a + 1], ring2[a + 1], t1);
            if (eye) {
                const s32 T0 = static_cast<s32>(t0 * 256.0f), T1 = static_cast<s32>(t1 * 256.0f);
                const u32 pt[4] = {a, a + 1, a, a + 1};
                const s32 T[4] = {T0, T0, T1, T1};
                for (u32 k = 0; k < 4; ++k) {
                    // The factor is blended between the rings in 256ths: from 256 to 0 at t 0.25,
                    // T is 64 and F is 192. It multiplies the alpha that rowColors has just set;
                    // without that reset it would build up from cell to cell.
                    const s32 F = f1[pt[k]] + (((f2[pt[k]] - f1[pt[k]]) * T[k]) >> 8);
                    w.q[k].mColor = scaleAlpha(w.q[k].mColor, F);
                }
            }
            const bool turned = (j == w.firstCol && r == w.firstRow) || (j == w.lastCol && r == w.lastRow);
            w.emitShapeQuad(w.fadeShapeEdges(j, r, open, turned));
        }
    }
}

// Rows run from pole to pole. Only the two ring boundaries around the current row are kept, in
// buffers that swap roles each row. The first and last rows of the full shape are triangles that
// meet in a pole, and the rows between are quads.
void cParticleGeneratorPrimModel::buildSpheroidCells(cPrim* c, const PrimModelParticle& p, void* work,
                                                     const VxMatrix& m, const ShapeDrawValues& v, bool textured,
                                                     bool projected, const VxVector4* eye) {
    ShapeWriter w(*this, c, p, v, textured);
    if (!w.valid()) return;
    const u32 P = w.points();
    // The work buffer holds two rings of vectors, then four floats per point if projected, then
    // two factors per point if there is an eye.
    VxVector4* rings[2] = {static_cast<VxVector4*>(work), static_cast<VxVector4*>(work) + P};
    auto* extra = reinterpret_cast<f32*>(rings[1] + P);
    f32* uvs[2] = {extra, extra + 2 * P};  // projected (U, V) per point
    s32* factors[2];
    factors[0] = reinterpret_cast<s32*>(projected ? extra + 4 * P : extra);
    factors[1] = factors[0] + P;
    const f32 s0 = v.mShape[0], s2 = v.mShape[2], s3 = v.mShape[3];
    // The normal matrix of the view fade.
    VxMatrix nm = m;
    if (eye) {
        // Dividing a row by its squared length inverts its scale: (0, 2, 0, 0) becomes (0, 0.5, 0,
        // 0). A row shorter than 0.01 would blow up, so it is replaced by 100, the inverse of that
        // limit, on its diagonal. The work is done on a copy because positions still need m
        // itself.
        for (u32 r = 0; r < 3; ++r) {
            const f32 l2 =
                nm.m[r][0] * nm.m[r][0] + nm.m[r][1] * nm.m[r][1] + nm.m[r][2] * nm.m[r][2] + nm.m[r][3] * nm.m[r][3];
            if (std::sqrt(l2) < 0.01f) {
                for (u32 k = 0; k < 4; ++k) nm.m[r][k] = k == r ? 100.0f : 0.0f;
            } else {
                for (u32 k = 0; k < 4; ++k) nm.m[r][k] /= l2;
            }
        }
    }
    const f32 latStep = kVxPi * (1.0f / static_cast<f32>(w.R));
    auto computeRing = [&](u32 boundary, u32 slot) {
        // The boundary's angle from the top pole is rounded to a table step. With R 4, boundary 2
        // lies at step 1024, so sp is 1 and cp is 0: the equator.
        const f32 x = static_cast<f32>(boundary) * latStep * VxSinTable::kStepsPerRadian;
        const s32 k = static_cast<s32>(std::nearbyint(x)) & 4095;
        const f32 sp = gSinTable.mSin[k], cp = gSinTable.mSin[(k + 1024) & 4095];
        for (u32 i = 0; i < P; ++i) {
            f32 sn = 0.0f, cs = 0.0f;
            const VxVector4 local = w.ringLocal(i, s0 * sp, s2 * cp + s3, &sn, &cs);
            rings[slot][i] = transformPoint(m, local);
            // Only the projected mapping has room for the (U, V): otherwise
            // the view factors lie where they would go.
            if (projected) {
                // The point is seen along the shape axis, which maps the unit disc to 0..1 with
                // the poles at 0.5. Both halves of the shape fall on the same disc.
                uvs[slot][2 * i] = (sn * sp + 1.0f) * 0.5f;
                uvs[slot][2 * i + 1] = (cs * sp + 1.0f) * 0.5f;
            }
            if (eye)
                factors[slot][i] = w.computeViewAngleAlpha(rings[slot][i], normalised(turnVector(nm, local)), *eye);
        }
    };
    // The poles lie in neither ring buffer, so their factor is worked out on the spot.
    auto poleFactor = [&](const VxVector4& local, const VxVector4& world) {
        return eye ? w.computeViewAngleAlpha(world, normalised(turnVector(nm, local)), *eye) : 256;
    };
    // The projected mapping of a corner from its point's (U, V).
    auto project = [&](u32 k, f32 U, f32 V) {
        // U runs along the rectangle edge the corner belongs to, 0-1 or 2-3, and V along 0-2 or
        // 1-3.
        w.q[k].mU = k < 2 ? w.uv[0] + (w.uv[2] - w.uv[0]) * U : w.uv[4] + (w.uv[6] - w.uv[4]) * U;
        w.q[k].mV = (k == 0 || k == 2) ? w.uv[1] + (w.uv[5] - w.uv[1]) * V : w.uv[3] + (w.uv[7] - w.uv[3]) * V;
    };
    u32 lower = 1;  // the buffer the ring computed last lies in
    // Slot 1 is where the loop's first pass looks for its upper ring. A range starting at row 0
    // has the pole there and needs no ring.
    if (w.firstRow > 0) computeRing(w.firstRow, 1);
    const bool open = w.openRing();
    for (u32 r = w.firstRow; r <= w.lastRow; ++r) {
        // Last row's lower ring becomes this row's upper one and the other buffer is overwritten,
        // so each boundary is computed once. From row 0 the rings go to slots 0, 1, 0 and so on.
        // The final boundary is the pole and gets no ring.
        const u32 upper = lower;
        lower ^= 1u;
        if (r + 1 < w.R) computeRing(r + 1, lower);
        const VxVector4* U = rings[upper];
        const VxVector4* L = rings[lower];
        const u32 top = computeRowColor(p, v, w.R, r), bottom = computeRowColor(p, v, w.R, r + 1);
        for (u32 j = w.firstCol; j <= w.lastCol; ++j) {
            const u32 a = j - w.firstCol;
            // Colours are set again for every column because the fades below change them in place.
            w.q[0].mColor = w.q[1].mColor = top;
            w.q[2].mColor = w.q[3].mColor = bottom;
            if (textured && !projected) {
                w.rowUv(r);
                // The caps store a midpoint U in their pole corner. Without a fresh U for each
                // cell it would feed the next average: corners at 0 and 1 give 0.5, then 0.25.
                if (w.uRepeat)
                    w.columnUv(j);
                else
                    for (u32 k = 0; k < 4; ++k) w.q[k].mU = w.uv[2 * k];
            }
            if (r == 0) {
                // Top cap: the pole is corner 1.
                const VxVector4 local = placeByAxis(w.axis, 0.0f, 0.0f, s3 + s2);
                w.q[1].mPos = transformPoint(m, local);
                w.q[2].mPos = L[a];
                w.q[3].mPos = L[a + 1];
                if (projected) {
                    project(1, 0.5f, 0.5f);
                    project(2, uvs[lower][2 * a], uvs[lower][2 * a + 1]);
                    project(3, uvs[lower][2 * a + 2], uvs[lower][2 * a + 3]);
                } else if (textured) {
                    // The pole is one point shared by the whole column, so it takes the U halfway
                    // between the column's sides.
                    w.q[1].mU = (w.q[0].mU + w.q[1].mU) * 0.5f;
                }
                if (eye) {
                    w.q[1].mColor = scaleAlpha(w.q[1].mColor, poleFactor(local, w.q[1].mPos));
                    w.q[2].mColor = scaleAlpha(w.q[2].mColor, factors[lower][a]);
                    w.q[3].mColor = scaleAlpha(w.q[3].mColor, factors[lower][a + 1]);
                }
                if (w.edgeFade) {
                    if (open && j == w.firstCol)
                        w.clear(2);
                    else if (j == w.lastCol)
                        w.clear(3);
                }
                static constexpr u8 kTop[3] = {2, 1, 3};
                w.emitShapeTriangle(kTop);
                continue;
            }
            if (r + 1 == w.R) {
                // Bottom cap: the pole is corner 2.
                const VxVector4 local = placeByAxis(w.axis, 0.0f, 0.0f, s3 - s2);
                w.q[0].mPos = U[a];
                w.q[1].mPos = U[a + 1];
                w.q[2].mPos = transformPoint(m, local);
                if (projected) {
                    project(0, uvs[upper][2 * a], uvs[upper][2 * a + 1]);
                    project(1, uvs[upper][2 * a + 2], uvs[upper][2 * a + 3]);
                    project(2, 0.5f, 0.5f);
                } else if (textured) {
                    w.q[2].mU = (w.q[2].mU + w.q[3].mU) * 0.5f;
                }
                if (eye) {
                    w.q[0].mColor = scaleAlpha(w.q[0].mColor, factors[upper][a]);
                    w.q[1].mColor = scaleAlpha(w.q[1].mColor, factors[upper][a + 1]);
                    w.q[2].mColor = scaleAlpha(w.q[2].mColor, poleFactor(local, w.q[2].mPos));
                }
                if (w.edgeFade) {
                    if (open && j == w.firstCol)
                        w.clear(0);
                    else if (j == w.lastCol)
                        w.clear(1);
                    // When the range starts with this row, its ring side is an open rim and fades
                    // too.
                    if (r == w.firstRow) {
                        w.clear(0);
                        w.clear(1);
                    }
                }
                static constexpr u8 kBottom[3] = {0, 1, 2};
                w.emitShapeTriangle(kBottom);
                continue;
            }
            w.q[0].mPos = U[a];
            w.q[1].mPos = U[a + 1];
            w.q[2].mPos = L[a];
            w.q[3].mPos = L[a + 1];
            if (projected) {
                project(0, uvs[upper][2 * a], uvs[upper][2 * a + 1]);
                project(1, uvs[upper][2 * a + 2], uvs[upper][2 * a + 3]);
                project(2, uvs[lower][2 * a], uvs[lower][2 * a + 1]);
                project(3, uvs[lower][2 * a + 2], uvs[lower][2 * a + 3]);
            }
            if (eye) {
                w.q[0].mColor = scaleAlpha(w.q[0].mColor, factors[upper][a]);
                w.q[1].mColor = scaleAlpha(w.q[1].mColor, factors[upper][a + 1]);
                w.q[2].mColor = scaleAlpha(w.q[2].mColor, factors[lower][a]);
                w.q[3].mColor = scaleAlpha(w.q[3].mColor, factors[lower][a + 1]);
            }
            const bool turned = (j == w.firstCol && r == w.lastRow) || (j == w.lastCol && r == w.firstRow);
            w.emitShapeQuad(w.fadeShapeEdges(j, r, open, turned));
        }
    }
}
