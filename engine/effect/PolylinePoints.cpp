/*
 * Fills in the colour, width, value and texture data of a polyline's points, and expands narrow
 * points into an indexed vertex strip. The point writers share fillPoints, which blends the
 * particle's two buffered states and spreads start and end values along the line using
 * stripGradientWeight. Positions aren't written here: they must already be in the points before
 * writeWidePointsUv measures segments or writeStorePoints derives tangents. A false result from a
 * point writer means the line is fully transparent, and its points and rectangle are left
 * untouched.
 */
#include "engine/effect/PolylinePoints.h"

#include <cmath>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/math/VxConstants.h"

namespace PolylinePoints {

// Returns the share of the end value at one point, 0 for the start value and 1 for the end value.
// With last = 4 and point = 1, kind 2 gives 0, 1, 2/3, 1/3, 0 and kind 3 gives 0, 0, 1/3, 2/3, 1.
// The first point gets 0 for every kind.
f32 stripGradientWeight(u32 kind, u32 point, u32 last, u32 index) {
    if (index == 0 || kind == 0) return 0.0f;
    const f32 i = static_cast<f32>(index), l = static_cast<f32>(last), q = static_cast<f32>(point);
    switch (kind) {
        case 1: return index < last ? i / l : 1.0f;
        case 2:
            // Tested before the fade point, so the last point returns to the start value even when
            // the fade point is the last one.
            if (index == last) return 0.0f;
            if (index < point) return i / q;
            // Past the fade point (which then lies before the last point).
            if (index > point) return index < last ? (l - i) / (l - q) : 0.0f;
            return 1.0f;
        case 3:
            if (index <= point) return 0.0f;
            // The divisor can't be zero, because index lies strictly between point and last here.
            return index < last ? (i - q) / (l - q) : 1.0f;
        case 4: return index < point ? i / q : 1.0f;
        default: return 1.0f;
    }
}

namespace {

u32 blendPair(const PolylineParticle& p, u32 which, u32 f) {
    return ParticleTrack::blendColor8(p.mLineColor[p.previous()][which], p.mLineColor[p.current()][which], f);
}

// A fade point given for the stored points, moved onto n drawn points.
u32 scaledPoint(u32 point, u32 stored, u32 n) {
    // One stored point has no span to scale over.
    if (stored < 2 || n == 0) return point;
    // Scales by spans, not by point counts, so first and last points map onto each other. Point 2
    // of 5 stored points lands on point 4 of 9 drawn ones. The division rounds down.
    return (n - 1) * point / (stored - 1);
}

template <class Point>
bool fillPoints(const PolylineParticle& p, Point* pts, u32 a, u32 n, bool scaled, const LineBlend& b, f32* w0out) {
    const u32 S = blendStartColor(p, b.mBlend256), E = blendEndColor(p, b.mBlend256);
    // a is a fade factor where 256 leaves alpha as it is: an alpha of 255 stays 255 at 256 and
    // becomes 127 at 128.
    const u32 A = ((S >> 24) * a) >> 8;
    const u32 B = (((E >> 24) * a) & 0xFFFFu) / 256u;
    const u32 last = n ? n - 1 : 0;
    // Without a colour fade the end colour plays no part, so a transparent start colour alone is
    // enough to skip the line.
    if (p.mColorFadeMode == 0) {
        if ((A & 0xFFu) == 0) return false;
        const u32 c = (S & 0x00FFFFFFu) | ((A & 0xFFu) << 24);
        for (u32 i = 0; i < n; ++i) pts[i].mColor = c;
    } else {
        // With a fade, one visible end is enough to draw, so both alphas must be zero to skip.
        if ((A & 0xFFu) == 0 && (B & 0xFFu) == 0) return false;
        const u32 P = scaled ? scaledPoint(p.mColorFadePoint, p.mPointCount, n) : p.mColorFadePoint;
        for (u32 i = 0; i < n; ++i) {
            // The weight becomes an integer from 0 to 256 so that the channels can be mixed with a
            // shift. From 200 to 100 at weight 0.25, u is 64 and -6400 >> 8 is -25, giving 175.
            const s32 u = static_cast<s32>(stripGradientWeight(p.mColorFadeMode, P, last, i) * 256.0f);
            u32 c = 0;
            for (u32 k = 0; k < 24; k += 8) {
                const s32 s = static_cast<s32>((S >> k) & 0xFFu), e = static_cast<s32>((E >> k) & 0xFFu);
                c |= (static_cast<u32>(s + (((e - s) * u) >> 8)) & 0xFFu) << k;
            }
            // A and B already include the fade factor, so it isn't applied again here.
            const s32 alpha = static_cast<s32>(A) + (((static_cast<s32>(B) - static_cast<s32>(A)) * u) >> 8);
            pts[i].mColor = c | ((static_cast<u32>(alpha) & 0xFFu) << 24);
        }
    }
    const u16 value = static_cast<u16>(static_cast<u32>(ParticleDraw::blendVertexValue(p, b.mBlend256)));
    const u32 cur = p.current(), prev = p.previous();
    const f32 W0 = p.mWidth[prev] + (p.mWidth[cur] - p.mWidth[prev]) * b.mBlend;
    // Bits 8-11 hold the gradient kind and the low byte the fade point. Width and colour can thus
    // fade in different ways along the same line.
    const u32 kind = (p.mWidthFade >> 8) & 0xFu;
    if (kind) {
        const f32 W1 = p.mEndWidth[prev] + (p.mEndWidth[cur] - p.mEndWidth[prev]) * b.mBlend;
        const u32 Q = scaled ? scaledPoint(p.mWidthFade & 0xFFu, p.mPointCount, n) : (p.mWidthFade & 0xFFu);
        for (u32 i = 0; i < n; ++i) pts[i].mWidth = W0 + stripGradientWeight(kind, Q, last, i) * (W1 - W0);
    } else {
        for (u32 i = 0; i < n; ++i) pts[i].mWidth = W0;
    }
    for (u32 i = 0; i < n; ++i) pts[i].mValue = value;
    *w0out = W0;
    return true;
}

void currentRect(const PolylineParticle& p, const LineBlend& b, u32 rect[2]) {
    // Set first, so that without a pattern table the caller still gets a defined, empty rectangle.
    rect[0] = rect[1] = 0;
    if (!b.mpPatternTable) return;
    const s32 index = ParticleDraw::computeTrackBlend(p.mPatternState, p.mPatternPos[p.previous()],
                                                      p.mPatternPos[p.current()], b.mBlend);
    ParticleDraw::patternRect(b.mpPatternTable, b.mPatternTableSize, p.mPatternState.mPatternRow,
                              index < 0 ? 0u : static_cast<u32>(index), rect);
}

template <class Point>
bool writeTextured(const PolylineParticle& p, Point* pts, u32 a, u32 n, bool scaled, const LineBlend& b, u32 rect[2]) {
    f32 w0;
    // Returning before currentRect saves the pattern lookup for an invisible line.
    if (!fillPoints(p, pts, a, n, scaled, b, &w0)) return false;
    currentRect(p, b, rect);
    return true;
}

}  // namespace

u32 blendStartColor(const PolylineParticle& p, u32 f) { return blendPair(p, 0, f); }
u32 blendEndColor(const PolylineParticle& p, u32 f) { return blendPair(p, 1, f); }

void lerpUvPair(const f32 state[4], u32 slot, f32 f, const f32 offset[2], f32 out[2]) {
    const f32* pair = state + 2 * (slot & 1u);
    const f32* other = state + 2 * ((slot & 1u) ^ 1u);
    for (u32 k = 0; k < 2; ++k) {
        // The offset is added before wrapping, so the sum is what ends up between -1 and 1. Offset
        // 0.5, pairs 0.75 and 1.25 and f = 0.5 sum to 1.5, which wraps to -0.5.
        f32 x = offset[k] + other[k] + (pair[k] - other[k]) * f;
        // Values beyond what an integer holds are left as they are.
        if (x < -1.0f && x > -1e9f) x += 1.0f - static_cast<f32>(static_cast<s64>(x));
        if (x > 1.0f && x < 1e9f) x -= static_cast<f32>(static_cast<s64>(x)) + 1.0f;
        out[k] = x;
    }
}

bool writeNarrowPoints(const PolylineParticle& p, NarrowPoint* pts, u32 a, const LineBlend& b, u32 rect[2]) {
    // The stored point count is drawn as it is, so the fade points need no scaling. pts must have
    // room for mPointCount points.
    return writeTextured(p, pts, a, p.mPointCount, false, b, rect);
}
bool writeWidePoints(const PolylineParticle& p, WidePoint* pts, u32 a, const LineBlend& b, u32 rect[2]) {
    return writeTextured(p, pts, a, p.mPointCount, false, b, rect);
}
bool writeNarrowPointsN(const PolylineParticle& p, NarrowPoint* pts, u32 a, u32 n, const LineBlend& b, u32 rect[2]) {
    // n may differ from the stored count, so the fade points are moved onto the n drawn points.
    return writeTextured(p, pts, a, n, true, b, rect);
}
bool writeWidePointsN(const PolylineParticle& p, WidePoint* pts, u32 a, u32 n, const LineBlend& b, u32 rect[2]) {
    return writeTextured(p, pts, a, n, true, b, rect);
}

bool writeWidePointsUv(const PolylineParticle& p, WidePoint* pts, u32 a, u32 n, const LineBlend& b, const f32* scroll) {
    f32 w0;
    if (!fillPoints(p, pts, a, n, true, b, &w0)) return false;
    // A line without width has no length in texture repeats.
    const f32 step = w0 > 0.0f ? p.mUvScale / w0 : 0.0f;
    f32 u = 0.0f, v = 1.0f;
    if (scroll) {
        const f32 zero[2] = {0.0f, 0.0f};
        f32 uv[2];
        lerpUvPair(scroll, p.current(), b.mBlend, zero, uv);
        // Wrapped scroll values can be negative; adding 1 keeps the fraction and puts u between 0
        // and 1. v gets one more unit, matching the starting value of 1 used without scrolling.
        u = uv[0] < 0.0f ? uv[0] + 1.0f : uv[0];
        v = (uv[1] < 0.0f ? uv[1] + 1.0f : uv[1]) + 1.0f;
    }
    for (u32 i = 0; i < n; ++i) {
        if (i > 0) {
            const f32 dx = pts[i].mPos[0] - pts[i - 1].mPos[0], dy = pts[i].mPos[1] - pts[i - 1].mPos[1],
                      dz = pts[i].mPos[2] - pts[i - 1].mPos[2];
            // u grows with the distance travelled, measured in line widths: with mUvScale 1 and
            // width 2, a segment of length 4 adds 2. The start width is used for the whole line,
            // even when the width fades.
            u += std::sqrt(dx * dx + dy * dy + dz * dz) * step;
            // The negated test also catches NaN, which would pass an ordinary greater-than check
            // and spread to the points after it.
            if (!(u <= 255.0f)) u = 255.0f;
        }
        pts[i].mU = u;
        pts[i].mV = v;
    }
    return true;
}

VxVector4 pointTangent(const u8* points, u32 stride, u32 n, u32 i) {
    if (n < 2) return {0, 0, 0, 0};
    // Inner points use the direction between their two neighbours, while the ends use their single
    // segment. With n = 4, point 1 spans points 0 to 2 and point 3 spans points 2 to 3.
    const u32 from = i == 0 ? 0 : (i + 1 >= n ? n - 2 : i - 1);
    const u32 to = i == 0 ? 1 : (i + 1 >= n ? n - 1 : i + 1);
    f32 a[3], c[3];
    // Reads the first 12 bytes of each point, so a point type passed here must begin with its
    // position.
    std::memcpy(a, points + size_t{from} * stride, 12);
    std::memcpy(c, points + size_t{to} * stride, 12);
    VxVector4 d{c[0] - a[0], c[1] - a[1], c[2] - a[2], 0.0f};
    const f32 len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (len >= kVxEpsilon) d = {d.x / len, d.y / len, d.z / len, 0.0f};
    return d;
}

void packTangent(s8 out[3], const VxVector4& d) {
    const f32 c[3] = {d.x, d.y, d.z};
    for (u32 k = 0; k < 3; ++k) {
        const f32 v = c[k] * 127.5f;
        out[k] = static_cast<s8>(v >= 127.0f ? 127 : v <= -128.0f ? -128 : static_cast<s32>(v));
    }
}

void patternRectEdges(const u32 rect[2], f32 top[4], f32 bottom[4]) {
    // Each word packs two 16-bit values, the lower one horizontal. Position (16, 32) with size
    // (64, 8) gives a top edge from (16, 32) to (80, 32) and a bottom edge at y = 40.
    const f32 x = static_cast<f32>(rect[0] & 0xFFFFu), y = static_cast<f32>(rect[0] >> 16);
    const f32 w = static_cast<f32>(rect[1] & 0xFFFFu), h = static_cast<f32>(rect[1] >> 16);
    top[0] = x, top[1] = y, top[2] = x + w, top[3] = y;
    bottom[0] = x, bottom[1] = y + h, bottom[2] = x + w, bottom[3] = y + h;
}

u32 writeStorePoints(PointStore* store, const NarrowPoint* pts, u32 n, const u32 rect[2]) {
    // Both capacity checks come before the first write, so a refused line leaves the store
    // unchanged. The sums use 64 bits and can't wrap.
    if (u64{store->mVertexCount} + 2 * u64{n} > store->mVertexCapacity) return STORE_NO_VERTICES;
    if (u64{store->mIndexCount} + 2 * u64{n} + 1 > store->mIndexCapacity) return STORE_NO_INDICES;
    f32 top[4], bottom[4];
    patternRectEdges(rect, top, bottom);
    // A single point has no span, and 1 avoids dividing by zero.
    const f32 span = n > 1 ? static_cast<f32>(n - 1) : 1.0f;
    const f32 dTop[2] = {(top[2] - top[0]) / span, (top[3] - top[1]) / span};
    const f32 dBottom[2] = {(bottom[2] - bottom[0]) / span, (bottom[3] - bottom[1]) / span};
    auto s16of = [](f32 v) {
        return static_cast<u16>(static_cast<u32>(v > 32767.0f ? 32767 : v < -32768.0f ? -32768 : static_cast<s32>(v)));
    };
    u8* out = store->mpVertices + size_t{store->mVertexCount} * 32;
    u16* ix = store->mpIndices + store->mIndexCount;
    for (u32 i = 0; i < n; ++i) {
        s8 t[3];
        packTangent(t, pointTangent(reinterpret_cast<const u8*>(pts), sizeof(NarrowPoint), n, i));
        const f32 fi = static_cast<f32>(i);
        const f32 uv[2][2] = {{top[0] + dTop[0] * fi, top[1] + dTop[1] * fi},
                              {bottom[0] + dBottom[0] * fi, bottom[1] + dBottom[1] * fi}};
        for (u32 side = 0; side < 2; ++side) {
            u8* v = out + (2 * size_t{i} + side) * 32;
            // The whole point is copied first and the fields after it are overwritten, so this
            // order matters. Colour and position remain as the point had them.
            std::memcpy(v, &pts[i], 32);
            writeLE16(v + 18, s16of(pts[i].mWidth));
            writeLE16(v + 20, s16of(uv[side][0]));
            writeLE16(v + 22, s16of(uv[side][1]));
            for (u32 k = 0; k < 3; ++k) v[24 + k] = static_cast<u8>(t[k]);
            // Both vertices of a pair share one position; the sign of this factor is what tells
            // the two sides of the line apart.
            const f32 sideFactor = side ? 16.0f : -16.0f;
            std::memcpy(v + 28, &sideFactor, 4);
        }
        *ix++ = static_cast<u16>(store->mVertexCount + 2 * i);
        *ix++ = static_cast<u16>(store->mVertexCount + 2 * i + 1);
    }
    *ix = 0xFFFF;
    // The counts move on only after the data is written. Three points starting at vertex 10 write
    // indices 10 to 15 and a closing 0xFFFF, which separates this strip from the next, and add 6
    // and 7 to the counts.
    store->mVertexCount += 2 * n;
    store->mIndexCount += 2 * n + 1;
    return STORE_DONE;
}

}  // namespace PolylinePoints
