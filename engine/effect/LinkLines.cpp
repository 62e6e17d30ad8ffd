/*
 * Builds and moves the point lists behind link lines. Ropes are simulated: placeLinkRope lays out
 * points and velocities, and each step goes on from what the last one left, so a rope must be
 * placed before it is stepped. Curve, straight and noise lists are rebuilt from their two ends on
 * each call; noise builds the curve first and then adds offsets kept behind the points. The
 * storage comes from the caller and must hold the bytes linkListBytes gives for the kind and
 * count.
 */
#include "engine/effect/LinkLines.h"

#include <cmath>

#include "engine/effect/ParticleRandomTable.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxCurve.h"
#include "engine/math/VxSinTable.h"

namespace LinkLines {

namespace {

VxVector4 add(const VxVector4& a, const VxVector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
VxVector4 sub(const VxVector4& a, const VxVector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
VxVector4 mul(const VxVector4& a, f32 k) { return {a.x * k, a.y * k, a.z * k, 0.0f}; }
VxVector4 mulEach(const VxVector4& a, const VxVector4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, 0.0f}; }
VxVector4 cross(const VxVector4& a, const VxVector4& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
f32 length(const VxVector4& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
// A vector shorter than kVxEpsilon comes back unchanged, not divided by a near-zero length, so the
// result may not have unit length.
VxVector4 unit(const VxVector4& a) {
    const f32 l = length(a);
    return l < kVxEpsilon ? a : mul(a, 1.0f / l);
}

// X(blend): the previous copy toward the current one.
VxVector4 blended(const VxVector4 v[2], u32 buffer, f32 blend) {
    const VxVector4& cur = v[buffer & 1];
    const VxVector4& prev = v[(buffer & 1) ^ 1];
    return add(prev, mul(sub(cur, prev), blend));
}
f32 blended(const f32 v[2], u32 buffer, f32 blend) {
    const f32 cur = v[buffer & 1];
    const f32 prev = v[(buffer & 1) ^ 1];
    return prev + (cur - prev) * blend;
}

f32 fraction(u32 i, u32 n) { return n > 1 ? static_cast<f32>(i) / static_cast<f32>(n - 1) : 0.0f; }

// Points 1 .. n-2 evenly between points 0 and n-1.
void spread(VxVector4* p, u32 n) {
    for (u32 i = 1; i + 1 < n; ++i) p[i] = add(p[0], mul(sub(p[n - 1], p[0]), fraction(i, n)));
}

struct RopeStep {
    f32 h;
    f32 g;
    f32 stiffness;
    bool wind;
    VxVector4 w;  // wind times its scale
    f32 falloff;
};

// One free point against its neighbour toward the pinned side; k is the
// wind reduction index of the walk.
void stepPoint(VxVector4& p, VxVector4& v, const VxVector4& neighbour, const VxVector4& force, const RopeStep& s,
               u32 k) {
    v = add(v, mul(force, s.g));
    VxVector4 d = sub(neighbour, p);
    f32 l = length(d);
    if (l > s.h) v = add(v, mul(d, (l - s.h) / l * s.stiffness));
    p = add(p, v);
    // Wind shifts the position and not the velocity, so it has to come before the length
    // correction that brings the segment back to h.
    if (s.wind) p = add(p, mul(s.w, 1.0f - static_cast<f32>(k) * s.falloff));
    d = sub(neighbour, p);
    l = length(d);
    // The correction works in both directions and leaves the segment at length h: with l 3 and h
    // 2, q is 1/3 and the point moves 1 toward its neighbour. The same shift times the stiffness
    // feeds the velocity for the next step. Coinciding points give no direction and are left
    // alone.
    if (l > 1e-8f) {
        const f32 q = (l - s.h) / l;
        p = add(p, mul(d, q));
        v = add(v, mul(d, q * s.stiffness));
    }
}

void ropeStep(LinkList& list, const LinkExtra& e, const VxVector4& start, const VxVector4& end, f32 scale, u32 buffer,
              f32 blend, f32 dt, bool wind, const VxVector4& w) {
    const u32 n = list.mLinkPointCount;
    // One point makes no segment; the division by n - 1 and the walk starting at n - 2 rely on
    // this exit.
    if (n < 2) return;
    VxVector4* p = list.mpLinkPoints;
    VxVector4* v = list.state();
    RopeStep s{blended(e.mLinkLength, buffer, blend) * scale / static_cast<f32>(n - 1),
               e.mLinkForce * dt,
               e.mLinkStiffness,
               wind,
               mul(w, e.mLinkWindScale),
               e.mLinkWindFalloff};
    for (u32 i = 0; i < n; ++i) v[i] = mul(v[i], e.mLinkDamping);
    const bool targetPinned = (e.mLinkPin & 0x80) != 0;
    const bool bothPinned = targetPinned && (e.mLinkPin & 0x40) != 0;
    const VxVector4 dirStart = blended(e.mLinkDirStart, buffer, blend);
    const VxVector4 dirEnd = blended(e.mLinkDirEnd, buffer, blend);
    // Pinned ends are written before the walk, because a point is solved against a neighbour
    // already in its new place.
    if (!targetPinned || bothPinned) p[0] = start;
    if (targetPinned) p[n - 1] = end;
    if (!targetPinned) {
        // The wind index k falls to 0 at the free end, which takes the full wind; the others take
        // 1 - k * falloff of it. Point 1 of 5 has k 3.
        for (u32 i = 1; i < n; ++i) stepPoint(p[i], v[i], p[i - 1], dirStart, s, (n - 1) - i);
    } else if (!bothPinned) {
        for (u32 i = n - 1; i-- > 0;) stepPoint(p[i], v[i], p[i + 1], dirEnd, s, i);
    } else {
        // With both ends held, interior points are stepped twice, so force and wind act on them
        // twice per call. The pass from the start runs last and sets its segments to length h,
        // which leaves any remaining length error in the segment next to the target.
        for (u32 i = n - 2; i >= 1; --i) stepPoint(p[i], v[i], p[i + 1], dirEnd, s, i);
        for (u32 i = 1; i + 1 < n; ++i) stepPoint(p[i], v[i], p[i - 1], dirStart, s, (n - 1) - i);
    }
}

VxVector4 hermite(const VxVector4& p0, const VxVector4& p1, const VxVector4& m0, const VxVector4& m1, f32 u) {
    const f32 u2 = u * u, u3 = u2 * u;
    const f32 h00 = 2 * u3 - 3 * u2 + 1, h01 = 3 * u2 - 2 * u3, h10 = u3 - 2 * u2 + u, h11 = u3 - u2;
    return add(add(mul(p0, h00), mul(m0, h10)), add(mul(p1, h01), mul(m1, h11)));
}

// Turns v from the frame whose +Z runs along dir into the world.
VxVector4 fromLinkFrame(const VxVector4& v, const VxVector4& dir) {
    const f32 k = dir.z;
    // Close to the opposite direction s nears 0 and can't be divided by, so a fixed half turn is
    // used.
    if (k < -0.999f) return {-v.x, v.y, -v.z, 0.0f};  // half turn about Y
    const f32 s = std::sqrt((1.0f + k) * 2.0f);
    const f32 w = s / 2.0f;
    // u and w form the quaternion of the shortest turn from +Z to dir, which must have unit
    // length. A near-zero dir gives a near-zero u, and v comes back almost unchanged.
    const VxVector4 u = mul(cross({0, 0, 1, 0}, dir), 1.0f / s);
    const VxVector4 t = mul(cross(u, v), 2.0f);
    return add(add(v, mul(t, w)), cross(u, t));
}

}  // namespace

u32 linkListBytes(u32 kind, u32 n) {
    switch (kind) {
        case KIND_ROPE:
        case KIND_NOISE: return n * 32;
        case KIND_CURVE:
        case KIND_STRAIGHT: return n * 16;
        default: return 0;
    }
}

// Sets only the entry; the storage keeps its contents until a place or build call fills it. The
// count decides where state() begins, so it must not change while the state is in use.
void initLinkList(LinkList* entry, VxVector4* storage, u8 kind, u8 n) {
    *entry = LinkList{};
    entry->mKind = kind;
    entry->mLinkPointCount = n;
    entry->mpLinkPoints = storage;
}

void placeLinkRope(LinkList& list, const LinkExtra& e, const VxVector4& start, const VxVector4& end, f32 scale,
                   u32 buffer, f32 blend) {
    const u32 n = list.mLinkPointCount;
    if (n == 0) return;
    VxVector4* p = list.mpLinkPoints;
    VxVector4* v = list.state();
    const VxVector4 zero{0, 0, 0, 0};
    const VxVector4 dirStart = blended(e.mLinkDirStart, buffer, blend);
    const VxVector4 dirEnd = blended(e.mLinkDirEnd, buffer, blend);
    const f32 lr = blended(e.mLinkLength, buffer, blend) * scale;
    const bool targetPinned = (e.mLinkPin & 0x80) != 0;
    if (!targetPinned) {
        const VxVector4 vel = mul(dirStart, e.mLinkForce);
        p[0] = start;
        // The rope starts straight at full length along the force. A negative mLinkForce turns it
        // round; a zero one puts all points on start.
        p[n - 1] = add(start, mul(unit(vel), lr));
        spread(p, n);
        for (u32 i = 0; i < n; ++i) v[i] = vel;
        v[0] = zero;
        if (n == 1) p[0] = start;
    } else if ((e.mLinkPin & 0x40) == 0) {
        const VxVector4 vel = mul(dirEnd, e.mLinkForce);
        p[n - 1] = end;
        p[0] = add(end, mul(unit(vel), lr));
        spread(p, n);
        for (u32 i = 0; i < n; ++i) v[i] = vel;
        v[n - 1] = zero;
        if (n == 1) p[0] = end;
    } else {
        p[0] = start;
        p[n - 1] = end;
        for (u32 i = 1; i + 1 < n; ++i) {
            const f32 r = fraction(i, n);
            p[i] = add(start, mul(sub(end, start), r));
            v[i] = add(mul(dirStart, e.mLinkForce), mul(sub(dirEnd, dirStart), e.mLinkForce * r));
        }
        v[0] = zero;
        v[n - 1] = zero;
    }
}

void initLinkRope(LinkList& list, const LinkExtra& e, const VxVector4& start, const VxVector4& end, f32 scale,
                  u32 buffer, f32 blend) {
    placeLinkRope(list, e, start, end, scale, buffer, blend);
    // Each pre-step is a full step with dt 1 and the same ends, so the rope settles from its
    // straight layout before the call returns.
    for (u32 k = 0; k < e.mLinkPreSteps; ++k) stepLinkRope(list, e, start, end, scale, buffer, blend, 1.0f);
}

void initLinkRopeWind(LinkList& list, const LinkExtra& e, const VxVector4& start, const VxVector4& end, f32 scale,
                      u32 buffer, f32 blend, const VxVector4& wind) {
    placeLinkRope(list, e, start, end, scale, buffer, blend);
    for (u32 k = 0; k < e.mLinkPreSteps; ++k) stepLinkRopeWind(list, e, start, end, scale, buffer, blend, 1.0f, wind);
}

void stepLinkRope(LinkList& list, const LinkExtra& e, const VxVector4& start, const VxVector4& end, f32 scale,
                  u32 buffer, f32 blend, f32 dt) {
    ropeStep(list, e, start, end, scale, buffer, blend, dt, false, {0, 0, 0, 0});
}

void stepLinkRopeWind(LinkList& list, const LinkExtra& e, const VxVector4& start, const VxVector4& end, f32 scale,
                      u32 buffer, f32 blend, f32 dt, const VxVector4& wind) {
    ropeStep(list, e, start, end, scale, buffer, blend, dt, true, wind);
}

void buildLinkCurve(LinkList& list, const LinkSettings& settings, const LinkExtra& e, const VxVector4& start,
                    const VxVector4& target, f32 scale, u32 buffer, f32 blend) {
    const u32 n = list.mLinkPointCount;
    if (n == 0) return;
    VxVector4* p = list.mpLinkPoints;
    const VxVector4 span = sub(target, start);
    // With bit 0 the bulge grows with the link: mLinkBend 0.25 over a span of 8 gives 2. Otherwise
    // it follows scale.
    const f32 a = (settings.mFlags & 1) ? e.mLinkBend * length(span) : e.mLinkBend * scale;
    const VxVector4 b = blended(e.mLinkDirStart, buffer, blend);
    p[0] = start;
    if (n == 1) return;
    p[n - 1] = target;
    // The curve reaches this point at t 0.5; both Hermite halves use the same tangent there, so
    // they join smoothly.
    const VxVector4 mid = add(mul(add(start, target), 0.5f), mul(b, a));
    const VxVector4 half = mul(span, 0.5f);
    for (u32 i = 1; i + 1 < n; ++i) {
        const f32 t = fraction(i, n);
        if (e.mLinkArc) {
            p[i] = add(add(start, mul(span, t)), mul(b, a * tableSin(kVxPi * t)));
        } else if (t < 0.5f) {
            p[i] = hermite(start, mid, sub(mid, start), half, 2.0f * t);
        } else {
            p[i] = hermite(mid, target, half, sub(target, mid), 2.0f * (t - 0.5f));
        }
    }
}

void buildLinkStraight(LinkList& list, const VxVector4& start, const VxVector4& target) {
    const u32 n = list.mLinkPointCount;
    if (n == 0) return;
    VxVector4* p = list.mpLinkPoints;
    p[0] = start;
    if (n == 1) return;
    p[n - 1] = target;
    spread(p, n);
}

void buildLinkNoise(LinkList& list, const LinkSettings& settings, LinkExtra& e, const VxVector4& start,
                    const VxVector4& target, f32 scale, u32 buffer, f32 blend) {
    buildLinkCurve(list, settings, e, start, target, scale, buffer, blend);
    const u32 n = list.mLinkPointCount;
    if (n < 3) {
        e.mLinkNoiseFlags &= static_cast<u16>(~1u);
        return;
    }
    VxVector4* p = list.mpLinkPoints;
    VxVector4* offsets = list.state();
    // Without bit 0 the offsets of an earlier build are used again. initLinkList does not clear
    // them, so the first build needs the bit set unless the storage was zeroed.
    if (e.mLinkNoiseFlags & 1) {
        for (u32 i = 1; i + 1 < n; ++i) {
            f32 r[3];
            for (f32& x : r) {
                // Three draws per interior point, 9 for a list of 5; the index stays in the
                // record, so the next renewal continues from there.
                e.mLinkRandomIndex = (e.mLinkRandomIndex + 1) & ParticleRandomTable::kMask;
                x = ParticleRandomTable::floatAt(e.mLinkRandomIndex) - 0.5f;
            }
            offsets[i] = {r[0], r[1], r[2], 0.0f};
        }
        const VxVector4 amount{e.mLinkNoiseAmount[0], e.mLinkNoiseAmount[1], e.mLinkNoiseAmount[2], 0.0f};
        VxVector4 amp = mul(mulEach(amount, blended(e.mLinkNoiseScale, buffer, blend)), scale);
        // Bit 9 cuts amp to the mean segment length and keeps its direction: 4 points with
        // segments adding up to 12 give a mean of 4, so an amp of length 6 is scaled by 2/3.
        if (settings.mFlags & 0x200) {
            f32 sum = 0.0f;
            for (u32 i = 1; i < n; ++i) sum += length(sub(p[i], p[i - 1]));
            const f32 mean = sum / static_cast<f32>(n - 1);
            const f32 l = length(amp);
            if (l > mean && l > 0.0f) amp = mul(amp, mean / l);
        }
        const f32 c = static_cast<f32>(n - 1) / 2.0f;
        const VxVector4 dir = unit(sub(p[n - 1], p[0]));
        for (u32 i = 1; i + 1 < n; ++i) {
            VxVector4 o = mulEach(offsets[i], amp);
            if (settings.mFlags & 0x100) {
                const f32 fi = static_cast<f32>(i);
                // x rises from 0 at one end to 1 in the middle and falls again: with 5 points c is
                // 2, and points 1 to 3 get 0.5, 1 and 0.5.
                const f32 x = fi < c ? fi / c : 1.0f - (fi - c) / c;
                o = mul(o, evaluateEaseCurve(settings.mEase[0], settings.mEase[1], x));
            }
            // Stored already turned to the link's direction, so between renewals the offsets keep
            // their world direction even if the link swings.
            offsets[i] = fromLinkFrame(o, dir);
        }
        e.mLinkNoiseFlags &= static_cast<u16>(~1u);
    }
    for (u32 i = 1; i + 1 < n; ++i) p[i] = add(p[i], offsets[i]);
}

u32 shiftLinkPoints(LinkList& list, const VxVector4& move) {
    // Velocities and noise offsets are relative, so they stay valid and are not moved.
    for (u32 i = 0; i < list.mLinkPointCount; ++i) list.mpLinkPoints[i] = add(list.mpLinkPoints[i], move);
    return list.mLinkPointCount;
}

}  // namespace LinkLines
