/*
 * Turns a strip's points into fixed-stride records and finds the part of a strip worth drawing.
 * The point writers share one path: the two interleaved slots of each point are blended, collapsed
 * ends may be trimmed, and the result goes to the records directly or through the caller's scratch
 * buffer into the subdivider, which fits a cubic from ParticleTrack to each segment. Trail history
 * takes the same last step once unrolled from its ring. Nothing is kept between calls and no
 * capacity is checked, so the caller sizes the buffers.
 */
#include "engine/effect/ParticleStrip.h"

#include <cstring>

#include "engine/effect/ParticleTrack.h"
#include "engine/math/VxConstants.h"

namespace ParticleStrip {

namespace {

void put(u8* out, u32 stride, u32 index, const VxVector4& p) {
    std::memcpy(out + size_t{index} * stride, &p, sizeof(VxVector4));
}
// The position alone at the head of a record: x, y and z, and w 0 in a
// 16-byte record; the rest of a larger record is the caller's.
void putPosition(u8* out, u32 stride, u32 index, const VxVector4& p) {
    const f32 xyzw[4] = {p.x, p.y, p.z, 0.0f};
    std::memcpy(out + size_t{index} * stride, xyzw, stride == 16 ? 16 : 12);
}
VxVector4 positionAt(const u8* records, u32 stride, u32 index) {
    VxVector4 p;
    std::memcpy(&p, records + size_t{index} * stride, sizeof(VxVector4));
    return p;
}

}  // namespace

// The output must not overlap the points, since with r above 0 the writes run ahead of points
// still to be read. Four points with r = 2 give 4 + 2 x 3 = 10 records.
u32 subdivide(u8* out, u32 stride, const VxVector4* points, u32 a, u32 r) {
    if (a == 0) return 0;
    u32 n = 0;
    for (u32 k = 0; k + 1 < a; ++k) {
        // The window around segment k: a phantom before the first point, and
        // the point before the last in place of the one after it. A
        // two-point strip takes both rules and reads only its two points.
        const VxVector4 before = k == 0 ? vxSub(vxScale(points[0], 2.0f), points[1]) : points[k - 1];
        const VxVector4 after = k + 2 < a ? points[k + 2] : points[a - 2];
        VxVector4 c[4];
        ParticleTrack::cubicCoefficients(c, before, points[k], points[k + 1], after);
        put(out, stride, n++, points[k]);
        for (u32 j = 1; j <= r; ++j) {
            // The fit places points[k] at 1 and points[k + 1] at 2, so only that middle stretch is
            // sampled: r = 3 gives 1.25, 1.5 and 1.75.
            VxVector4 p = ParticleTrack::evaluateCubicVector(c, 1.0f + static_cast<f32>(j) / static_cast<f32>(r + 1));
            // The fit would curve w as well; inserted points take the w of their segment's start
            // instead.
            p.w = points[k].w;
            put(out, stride, n++, p);
        }
    }
    put(out, stride, n++, points[a - 1]);
    return n;
}

bool findWideRun(const u8* records, u32 stride, u32 segments, f32 scale, Run* out) {
    const f32 threshold = (scale * 0.1f) * scale;
    auto wide = [&](u32 i) {
        const VxVector4 d = vxSub(positionAt(records, stride, i + 1), positionAt(records, stride, i));
        return vxDot3(d, d) > threshold;
    };
    u32 i = 0;
    while (i < segments && !wide(i)) ++i;
    if (i == segments) {
        *out = {segments, 0};
        return false;
    }
    // The run stops at the first short segment and later wide ones go unreported: short, wide,
    // wide, short, wide gives {1, 3}.
    u32 j = i + 1;
    while (j < segments && wide(j)) ++j;
    *out = {i, j};
    return true;
}

u32 blendPoints16(VxVector4* out, const VxVector4* points, u32 n, u32 previous, u32 current, f32 t) {
    for (u32 i = 0; i < n; ++i) {
        const VxVector4& a = points[2 * i + previous];
        const VxVector4& b = points[2 * i + current];
        out[i] = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f};
    }
    return n;
}

bool trimRun(const VxVector4* points, u32 n, Run* out) {
    auto collapsed = [&](u32 a, u32 b) {
        const VxVector4 d{points[a].x - points[b].x, points[a].y - points[b].y, points[a].z - points[b].z, 0.0f};
        return vxDot3(d, d) < kVxEpsilon;
    };
    // The size test comes first, so end - 2 cannot wrap for n of 0 or 1. Only the ends are
    // trimmed; a collapsed segment between kept ones stays.
    u32 first = 0, end = n;
    while (end - first >= 2 && collapsed(end - 1, end - 2)) --end;
    while (end - first >= 2 && collapsed(first, first + 1)) ++first;
    if (end - first < 2) {
        *out = {0, 0};
        return false;
    }
    *out = {first, end};
    return true;
}

u32 trimPoints16(VxVector4* out, const VxVector4* points, u32 n, u32 previous, u32 current, f32 t) {
    blendPoints16(out, points, n, previous, current, t);
    Run run{};
    if (!trimRun(out, n, &run)) return 0;
    const u32 k = run.mEnd - run.mFirst;
    // The run slides down within one buffer, where source and target can overlap, so memcpy would
    // not do.
    if (run.mFirst) std::memmove(out, out + run.mFirst, k * sizeof(VxVector4));
    return k;
}

u32 blendPoints(u8* out, u32 stride, const VxVector4* points, u32 n, u32 previous, u32 current, f32 t) {
    for (u32 i = 0; i < n; ++i) {
        const VxVector4& a = points[2 * i + previous];
        const VxVector4& b = points[2 * i + current];
        putPosition(out, stride, i, {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f});
    }
    return n;
}

u32 smoothPoints(u8* out, u32 stride, const VxVector4* points, u32 n, u32 previous, u32 current, f32 t,
                 u32 subdivisions, VxVector4* scratch) {
    if (n < 4) return blendPoints(out, stride, points, n, previous, current, t);
    blendPoints16(scratch, points, n, previous, current, t);
    return subdivide(out, stride, scratch, n, subdivisions);
}

u32 trimPoints(u8* out, u32 stride, const VxVector4* points, u32 n, u32 previous, u32 current, f32 t,
               VxVector4* scratch) {
    const u32 k = trimPoints16(scratch, points, n, previous, current, t);
    for (u32 i = 0; i < k; ++i) putPosition(out, stride, i, scratch[i]);
    return k;
}

u32 trimSmoothPoints(u8* out, u32 stride, const VxVector4* points, u32 n, u32 previous, u32 current, f32 t,
                     u32 subdivisions, VxVector4* scratch) {
    if (n < 4) return trimPoints(out, stride, points, n, previous, current, t, scratch);
    u32 k = trimPoints16(scratch, points, n, previous, current, t);
    if (k < 2) return 0;
    auto at = [](const VxVector4& a, const VxVector4& b, f32 f) {
        return VxVector4{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f, 0.0f};
    };
    if (k == 2) {
        // Copies are taken first because the widening overwrites scratch[1]. A at 0 and B at 3
        // become 0, 1, 2, 3.
        const VxVector4 a = scratch[0], b = scratch[1];
        scratch[0] = a, scratch[1] = at(a, b, 1.0f / 3.0f), scratch[2] = at(a, b, 2.0f / 3.0f), scratch[3] = b;
        k = 4;
    } else if (k == 3) {
        // B itself gives way to two points on either side of it: 0, 3, 6 becomes 0, 2, 4, 6.
        const VxVector4 a = scratch[0], b = scratch[1], c = scratch[2];
        scratch[0] = a, scratch[1] = at(a, b, 2.0f / 3.0f), scratch[2] = at(c, b, 2.0f / 3.0f), scratch[3] = c;
        k = 4;
    }
    return subdivide(out, stride, scratch, k, subdivisions);
}

u32 copyTrailHistory(u8* out, u32 stride, const VxVector4* history, u32 head, u32 n) {
    for (u32 i = 0; i < n; ++i) {
        // Adding n before subtracting i keeps the unsigned index from going below zero: n = 5 and
        // head = 1 reads 1, 0, 4, 3, 2.
        const VxVector4& h = history[(head + n - i) % n];
        putPosition(out, stride, i, {h.x, h.y, h.z, 0.0f});
    }
    return n;
}

u32 smoothTrailHistory(u8* out, u32 stride, const VxVector4* history, u32 head, u32 n, u32 subdivisions,
                       VxVector4* scratch) {
    if (n < 4) return copyTrailHistory(out, stride, history, head, n);
    copyTrailHistory(reinterpret_cast<u8*>(scratch), sizeof(VxVector4), history, head, n);
    return subdivide(out, stride, scratch, n, subdivisions);
}

f32 jitterEase(f32 x, f32 a, f32 b) {
    // A cubic Bezier from 0 to 1 with a and b as inner control values: a = 1/3 and b = 2/3 give x
    // back, while a = b = 0 gives x cubed.
    const f32 y = 1.0f - x;
    return 3.0f * a * x * y * y + 3.0f * b * x * x * y + x * x * x;
}

}  // namespace ParticleStrip
