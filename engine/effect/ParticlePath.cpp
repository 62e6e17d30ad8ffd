/*
 * Turns a travelled distance into a place on a path. alongAxis and alongPolyline answer with an
 * offset and an end flag. The two arc length functions fill tables of running chord lengths, and
 * each returns its total so that it can be the start of the next segment. pathParameterAtLength
 * reads such a table backwards, from length to parameter.
 */
#include "engine/effect/ParticlePath.h"

#include <cmath>

#include "engine/effect/ParticleTrack.h"

namespace ParticlePath {

namespace {
f32 distance3(const VxVector4& a, const VxVector4& b) { return vxLength3(vxSub(a, b)); }
}  // namespace

Travel alongAxis(const VxVector4& axis, f32 d, f32 max, bool looping) {
    Travel t{{0, 0, 0, 0}, 0};
    if (d < 0.0f || d > max) {
        t.mResult = END_REACHED;
        // With max 10, a distance of 12 stops at 10, or stays 12 when looping; both report the
        // end. A distance of exactly max does not.
        if (!looping) d = d < 0.0f ? 0.0f : max;
    }
    t.mOffset = {axis.x * d, axis.y * d, axis.z * d, 0.0f};
    return t;
}

Travel alongPolyline(const VxVector4* points, u32 count, f32 length, f32 d, const VxVector4& ownerPosition) {
    Travel t{{ownerPosition.x, ownerPosition.y, ownerPosition.z, 0.0f}, 0};
    if (!points || count == 0) return t;
    if (d < length) {
        f32 previous = 0.0f;
        for (u32 k = 0; k + 1 < count; ++k) {
            const VxVector4 seg = vxSub(points[k + 1], points[k]);
            const f32 len = vxLength3(seg);
            const f32 sum = previous + len;
            // Zero-length segments are skipped, which avoids dividing by 0. For points at 0, 4 and
            // 10 on a line, d 7 falls in the second segment with f 0.5.
            if (sum > d && len > 0.0f) {
                const f32 f = (d - previous) / len;
                t.mOffset = vxAdd(t.mOffset, vxAdd(points[k], vxScale(seg, f)));
                t.mOffset.w = 0.0f;
                return t;
            }
            previous = sum;
        }
    }
    // At or past the end (or a path whose points are shorter than its
    // stated length): the last point.
    t.mOffset = vxAdd(t.mOffset, points[count - 1]);
    t.mOffset.w = 0.0f;
    t.mResult = END_REACHED;
    return t;
}

f32 pathParameterAtLength(const f32* table, u32 end, f32 x, f32 start) {
    // The search starts at the whole part of start and never looks back, so start must not lie
    // beyond the answer. With table {2, 5, 9}, x 3 gives 1 + 1/3.
    u32 i = start > 0.0f ? static_cast<u32>(start) : 0;
    f32 b = i == 0 ? 0.0f : table[i - 1];
    for (; i < end; ++i) {
        if (x < table[i]) {
            const f32 span = table[i] - b;
            return static_cast<f32>(i) + (span > 0.0f ? (x - b) / span : 0.0f);
        }
        b = table[i];
    }
    return static_cast<f32>(end);
}

f32 hermiteArcLengths(f32* out, const VxVector4& p0, const VxVector4& p1, const VxVector4& p2, f32 start, u32 s) {
    if (s == 0) return start;
    const VxVector4 m0 = vxSub(p1, p0);
    const VxVector4 m1 = vxSub(p2, p1);
    f32 total = start;
    VxVector4 last = p0;
    for (u32 k = 1; k < s; ++k) {
        const f32 t = static_cast<f32>(k) / static_cast<f32>(s);
        const f32 t2 = t * t, t3 = t2 * t;
        const f32 h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
        const VxVector4 p = vxAdd(vxAdd(vxScale(p0, h00), vxScale(m0, h10)), vxAdd(vxScale(p1, h01), vxScale(m1, h11)));
        total += distance3(p, last);
        out[k - 1] = total;
        last = p;
    }
    // The last chord ends on p1 itself, so the table closes exactly at the segment's end.
    total += distance3(p1, last);
    out[s - 1] = total;
    return total;
}

f32 cubicArcLengths(f32* out, const VxVector4 window[4], u32 segment, f32 start, u32 s) {
    if (s == 0) return start;
    VxVector4 c[4];
    ParticleTrack::cubicCoefficients(c, window[0], window[1], window[2], window[3]);
    f32 total = start;
    // The cubic is evaluated at the path's own parameter, not at 0 to 1: segment 2 with s 4
    // samples 2.25, 2.5, 2.75 and 3.
    VxVector4 last = ParticleTrack::evaluateCubicVector(c, static_cast<f32>(segment));
    for (u32 k = 1; k <= s; ++k) {
        const VxVector4 p = ParticleTrack::evaluateCubicVector(
            c, static_cast<f32>(segment) + static_cast<f32>(k) / static_cast<f32>(s));
        total += distance3(p, last);
        out[k - 1] = total;
        last = p;
    }
    return total;
}

f32 wrapDistance(f32 d, f32 total) {
    if (!(total > 0.0f)) return 0.0f;
    // The remainder keeps the sign of d, so negatives get one total added: with total 10, 23 gives
    // 3 and -3 gives 7.
    f32 w = d - std::trunc(d / total) * total;
    if (w < 0.0f) w += total;
    // Adding total to a tiny negative can round up to total itself, which has to count as 0.
    return w >= total ? 0.0f : w;
}

}  // namespace ParticlePath
