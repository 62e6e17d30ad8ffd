#include "engine/effect/ParticleStrip.h"

#include <cstring>

#include "engine/effect/ParticleTrack.h"
#include "engine/math/VxConstants.h"

namespace ParticleStrip {

namespace {

void put(u8* out, u32 stride, u32 index, const VxVector4& p) {
    std::memcpy(out + size_t{index} * stride, &p, sizeof(VxVector4));
}
VxVector4 positionAt(const u8* records, u32 stride, u32 index) {
    VxVector4 p;
    std::memcpy(&p, records + size_t{index} * stride, sizeof(VxVector4));
    return p;
}

}  // namespace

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
        ParticleTrack::fourPointCubicVector(c, before, points[k], points[k + 1], after);
        put(out, stride, n++, points[k]);
        for (u32 j = 1; j <= r; ++j) {
            VxVector4 p = ParticleTrack::evaluateCubicVector(c, 1.0f + static_cast<f32>(j) / static_cast<f32>(r + 1));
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
    if (run.mFirst) std::memmove(out, out + run.mFirst, k * sizeof(VxVector4));
    return k;
}

f32 jitterEase(f32 x, f32 a, f32 b) {
    const f32 y = 1.0f - x;
    return 3.0f * a * x * y * y + 3.0f * b * x * x * y + x * x * x;
}

}  // namespace ParticleStrip
