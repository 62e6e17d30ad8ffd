/*
 * Reduces each volume to a core, a point or a segment, plus a radius, and compares the nearest
 * core points with the radii. Round shapes meet in contactPoints once their nearest points are
 * picked; boxes go through contactBox, where a sphere is a segment of zero length. Oriented boxes
 * are handled in their own frame, and contactOBB turns the normal back. The contact is written
 * only when the result is true; on false the caller's record keeps its old values.
 */
#include "engine/math/VxContact.h"

#include <algorithm>
#include <cmath>

#include "engine/math/VxConstants.h"

namespace {

// Stands in when core points coincide and give no direction; with a negative depth it pushes the
// first volume towards +y.
const VxVector4 kFallbackNormal{0.0f, -1.0f, 0.0f, 0.0f};

VxVector4 xyz(const VxVector4& v) { return {v.x, v.y, v.z, 0.0f}; }
VxVector4 lerp(const VxVector4& a, const VxVector4& b, float t) { return xyz(vxAdd(a, vxScale(vxSub(b, a), t))); }

float closestOnSegment(const VxVector4& a0, const VxVector4& a1, const VxVector4& p) {
    const VxVector4 d = vxSub(a1, a0);
    const float l2 = vxDot3(d, d);
    // A segment too short to divide by counts as its start point.
    return l2 > kVxEpsilon ? std::clamp(vxDot3(vxSub(p, a0), d) / l2, 0.0f, 1.0f) : 0.0f;
}

// The closest points of two segments (either may be a point).
void closestSegments(const VxVector4& p0, const VxVector4& p1, const VxVector4& q0, const VxVector4& q1, VxVector4* a,
                     VxVector4* b) {
    const VxVector4 d1 = vxSub(p1, p0), d2 = vxSub(q1, q0), r = vxSub(p0, q0);
    const float a11 = vxDot3(d1, d1), a22 = vxDot3(d2, d2), f = vxDot3(d2, r);
    float s = 0.0f, t = 0.0f;
    if (a11 <= kVxEpsilon && a22 <= kVxEpsilon) {
    } else if (a11 <= kVxEpsilon) {
        t = std::clamp(f / a22, 0.0f, 1.0f);
    } else {
        const float c = vxDot3(d1, r);
        if (a22 <= kVxEpsilon) {
            s = std::clamp(-c / a11, 0.0f, 1.0f);
        } else {
            const float e = vxDot3(d1, d2), den = a11 * a22 - e * e;
            // For parallel segments den is near 0 and no single pair is nearest, so s starts at p0
            // and t follows from it.
            s = den > kVxEpsilon ? std::clamp((e * f - c * a22) / den, 0.0f, 1.0f) : 0.0f;
            t = (e * s + f) / a22;
            // When t leaves the second segment it is held at that end, and s is solved again
            // because the earlier s belonged to the unclamped t.
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a11, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((e - c) / a11, 0.0f, 1.0f);
            }
        }
    }
    *a = lerp(p0, p1, s);
    *b = lerp(q0, q1, t);
}

// Contact of a swept sphere's core point pa (radius ra) and the other
// shape's core point pb (radius rb).
bool contactPoints(const VxVector4& pa, float ra, const VxVector4& pb, float rb, VxContact* out) {
    const VxVector4 d = xyz(vxSub(pb, pa));
    const float dist2 = vxDot3(d, d), reach = ra + rb;
    // Exact touching is no contact. With centres 3 apart and radii 2 and 2, 9 < 16 passes and
    // depth is 3 - 4 = -1.
    if (dist2 >= reach * reach) return false;
    const float dist = std::sqrt(dist2);
    out->normal = dist > kVxEpsilon ? vxScale(d, 1.0f / dist) : kFallbackNormal;
    out->depth = dist - reach;
    return true;
}

VxVector4 clampToBox(const VxVector4& p, const VxVector4& lo, const VxVector4& hi) {
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y), std::clamp(p.z, lo.z, hi.z), 0.0f};
}

// A segment (p0, p1; radius r) against a box (lo, hi) in the box's frame.
bool contactBox(const VxVector4& p0, const VxVector4& p1, float r, const VxVector4& lo, const VxVector4& hi,
                VxContact* out) {
    // The distance from the segment's points to the box is convex along
    // the segment: a ternary search finds its smallest value.
    const auto gap = [&](float t) {
        const VxVector4 pt = lerp(p0, p1, t);
        const VxVector4 d = vxSub(clampToBox(pt, lo, hi), pt);
        return vxDot3(d, d);
    };
    float a = 0.0f, b = 1.0f;
    // Each round keeps two thirds of the range, so about 40 rounds reach 1e-7. On a tie the lower
    // part stays, so a segment wholly inside the box ends at p0.
    for (int k = 0; k < 60 && b - a > 1e-7f; ++k) {
        const float m1 = a + (b - a) / 3.0f, m2 = b - (b - a) / 3.0f;
        if (gap(m1) <= gap(m2))
            b = m2;
        else
            a = m1;
    }
    const VxVector4 p = lerp(p0, p1, (a + b) * 0.5f);
    const VxVector4 q = clampToBox(p, lo, hi);
    const VxVector4 d = xyz(vxSub(q, p));
    const float dist2 = vxDot3(d, d);
    if (dist2 > kVxEpsilon) {
        if (dist2 >= r * r) return false;
        const float dist = std::sqrt(dist2);
        out->normal = vxScale(d, 1.0f / dist);
        out->depth = dist - r;
        return true;
    }
    // The core is inside: out through the nearest face.
    int axis = 0;
    float best = 3.4028235e38f, sign = 1.0f;
    for (int k = 0; k < 3; ++k) {
        const float c = (&p.x)[k], below = c - (&lo.x)[k], above = (&hi.x)[k] - c;
        if (below < best) best = below, axis = k, sign = -1.0f;
        if (above < best) best = above, axis = k, sign = 1.0f;
    }
    VxVector4 n{0, 0, 0, 0};
    (&n.x)[axis] = -sign;  // towards the box: against the way out
    out->normal = n;
    // The way out is the distance to the face plus the radius. In a box from -1 to 1, p = (0.8, 0,
    // 0) with r 0.5 has best 0.2 towards +x: normal (-1, 0, 0) and depth -0.7 move p to x 1.5, r
    // beyond the face.
    out->depth = -(best + r);
    return true;
}

// Rows 0 to 2 serve as the box's axes and row 3 as its centre. The axes must be perpendicular and
// of unit length, or distances here would not compare with r.
VxVector4 toBox(const VxOBB& box, const VxVector4& p) {
    const VxVector4 d = xyz(vxSub(p, vxRow(box.coord, 3)));
    return {vxDot3(d, vxRow(box.coord, 0)), vxDot3(d, vxRow(box.coord, 1)), vxDot3(d, vxRow(box.coord, 2)), 0.0f};
}

bool contactOBB(const VxVector4& p0, const VxVector4& p1, float r, const VxOBB& box, VxContact* out) {
    const VxVector4 e = xyz(box.extent);
    // The extents are half sizes and must not be negative, as std::clamp needs lo <= hi.
    if (!contactBox(toBox(box, p0), toBox(box, p1), r, vxScale(e, -1.0f), e, out)) return false;
    const VxVector4 n = out->normal;
    out->normal = xyz(vxAdd(vxAdd(vxScale(vxRow(box.coord, 0), n.x), vxScale(vxRow(box.coord, 1), n.y)),
                            vxScale(vxRow(box.coord, 2), n.z)));
    return true;
}

}  // namespace

bool collideSphereSphere(const VxSphere& a, const VxSphere& b, VxContact* out) {
    return contactPoints(a.pos, a.r, b.pos, b.r, out);
}

bool collideSphereCapsule(const VxSphere& a, const VxCapsule& b, VxContact* out) {
    return contactPoints(a.pos, a.r, lerp(b.p0, b.p1, closestOnSegment(b.p0, b.p1, a.pos)), b.r, out);
}

bool collideCapsuleSphere(const VxCapsule& a, const VxSphere& b, VxContact* out) {
    // The capsule's point goes first because the normal runs from the first point to the second.
    return contactPoints(lerp(a.p0, a.p1, closestOnSegment(a.p0, a.p1, b.pos)), a.r, b.pos, b.r, out);
}

bool collideCapsuleCapsule(const VxCapsule& a, const VxCapsule& b, VxContact* out) {
    VxVector4 pa, pb;
    closestSegments(a.p0, a.p1, b.p0, b.p1, &pa, &pb);
    return contactPoints(pa, a.r, pb, b.r, out);
}

bool collideSphereAABB(const VxSphere& a, const VxAABB& box, VxContact* out) {
    return contactBox(a.pos, a.pos, a.r, box.minpos, box.maxpos, out);
}

bool collideCapsuleAABB(const VxCapsule& a, const VxAABB& box, VxContact* out) {
    return contactBox(a.p0, a.p1, a.r, box.minpos, box.maxpos, out);
}

bool collideSphereOBB(const VxSphere& a, const VxOBB& box, VxContact* out) {
    return contactOBB(a.pos, a.pos, a.r, box, out);
}

bool collideCapsuleOBB(const VxCapsule& a, const VxOBB& box, VxContact* out) {
    return contactOBB(a.p0, a.p1, a.r, box, out);
}
