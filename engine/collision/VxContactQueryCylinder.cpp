// Cylinder contact queries: the cylinder is always the first shape.

#include <cmath>

#include "engine/collision/VxContactQuery.h"
#include "engine/collision/VxContactQueryDetail.h"
#include "engine/math/VxCast.h"
#include "engine/math/VxDistance.h"
#include "engine/math/VxPointContact.h"

using namespace nContactQueryDetail;

namespace nContactQueryCylinder {

// The direction from p0 to p1 and the distance between them. A point on the axis is p0 plus u
// times a distance between 0 and len.
struct Axis {
    VxVector4 u;
    float len;
};

Axis axisOf(const VxCylinder& c) {
    const VxVector4 d = vxSub3(c.p1, c.p0);
    const float len = vxLength3(d);
    // Coincident ends give a zero direction instead of a division by zero. Stepping along u then
    // stays at p0, and projecting along it leaves a point where it is.
    return Axis{len > 0.0f ? scale3(d, 1.0f / len) : VxVector4{0.0f, 0.0f, 0.0f, 0.0f}, len};
}

// Plane through q at right angles to u, stored so that dot(normal, x) + dist is zero on it. With u
// along +Y and q at height 3, dist is -3.
VxPlane discPlane(const VxVector4& q, const VxVector4& u) {
    VxPlane p;
    p.normal = u;
    p.dist = -vxDot3(u, q);
    return p;
}

// True when the line meets the plane closer than r to centre; a crossing exactly on the rim does
// not count. On failure t and x are still written, so a caller may rely on them only when the
// result is true.
bool lineCrossesDisc(const VxLine& line, const VxPlane& plane, const VxVector4& centre, float r, float* t,
                     VxVector4* x) {
    *t = 0.0f;
    // The parallel test comes first and stops the intersection from being attempted when the line
    // barely approaches the plane, where the parameter would grow without useful precision.
    const bool meets =
        std::fabs(vxDot3(line.dir, plane.normal)) >= kVxShapePlaneParallel && intersectLinePlane(line, plane, t);
    *x = vxMad3(line.from, line.dir, *t);
    return meets && vxDistanceSq3(*x, centre) < r * r;
}

// The ray form of the test above: the plane has to be met by the ray itself, and the same strict
// radius applies.
bool rayCrossesDisc(const VxRay& ray, const VxPlane& plane, const VxVector4& centre, float r, float* t, VxVector4* x) {
    *t = 0.0f;
    const bool meets =
        std::fabs(vxDot3(ray.dir, plane.normal)) >= kVxShapePlaneParallel && intersectRayPlane(ray, plane, t);
    *x = vxMad3(ray.from, ray.dir, *t);
    return meets && vxDistanceSq3(*x, centre) < r * r;
}

bool segmentCrossesDisc(const VxLineSegment& seg, const VxPlane& plane, const VxVector4& centre, float r, float* t,
                        VxVector4* x, float tolerance) {
    *t = 0.0f;
    // The direction has unit length because t is used as a distance from p0 when x is computed.
    const VxVector4 v = unitOrKeep(vxSub3(seg.p1, seg.p0));
    const bool meets = std::fabs(vxDot3(v, plane.normal)) >= kVxShapePlaneParallel &&
        intersectSegmentPlaneParam(seg, plane, t, tolerance);
    *x = vxMad3(seg.p0, v, *t);
    return meets && vxDistanceSq3(*x, centre) < r * r;
}

// Distance from the segment's start to its first crossing of the sphere's
// surface (the exit when the start is inside, the length when both ends are).
bool segmentSphereEntry(const VxLineSegment& seg, const VxVector4& centre, float r, float* dist) {
    const VxVector4 dv = vxSub3(seg.p1, seg.p0);
    const float len = vxLength3(dv);
    const float rr = r * r;
    const bool startIn = vxDistanceSq3(seg.p0, centre) <= rr, endIn = vxDistanceSq3(seg.p1, centre) <= rr;
    // With both ends inside the surface is never crossed, so the full length is the answer.
    if (startIn && endIn) {
        *dist = len;
        return true;
    }
    if (len < kEps) return false;
    const VxVector4 u = scale3(dv, 1.0f / len);
    const VxVector4 m = vxSub3(seg.p0, centre);
    // With u of unit length, the distance t to the surface solves t * t + 2bt + c = 0, so the
    // roots are -b plus or minus sqrt(b * b - c).
    const float b = vxDot3(m, u), c = vxLengthSq3(m) - rr;
    const float disc = b * b - c;
    if (disc < 0.0f) return false;
    const float root = std::sqrt(disc);
    // A start outside takes the smaller root, the entry, and a start inside takes the larger, the
    // exit. Starting 5 from the centre and heading straight for it with r = 2: b = -5, c = 21, the
    // root is 2 and the entry is at 3.
    const float t = startIn ? -b + root : -b - root;
    // The endless line meets the sphere, but not within this segment.
    if (t < 0.0f || t > len) return false;
    *dist = t;
    return true;
}

}  // namespace nContactQueryCylinder

using namespace nContactQueryCylinder;

bool collideCylinderPoint(const VxCylinder& cylinder, const VxVector4& point, VxHitResult* result) {
    if (!contactShapeValid(cylinder) || !contactPointValid(point)) return false;
    const Axis ax = axisOf(cylinder);
    // A cylinder without length has no side: it is answered as its disc at p0.
    float t = 0.0f;
    segmentPointDistanceSq(VxLineSegment{cylinder.p0, cylinder.p1}, point, &t);
    const float r = cylinder.r;
    // The nearest axis point is an end, so the point lies beyond a cap and the answer is on that
    // cap's disc. pp drops the point onto the cap plane, and a pp outside the disc is pulled in to
    // the rim. With r = 2, a cap at height 10 and the point (5, 14, 0), k is (2, 10, 0), the
    // separation 5 and the normal (0.6, 0.8, 0).
    if (t <= 0.0f || t >= ax.len - kNear) {
        const VxVector4& c = t <= 0.0f ? cylinder.p0 : cylinder.p1;
        const VxVector4 pp = vxMad3(point, ax.u, -vxDot3(vxSub3(point, c), ax.u));
        const VxVector4 w = vxSub3(pp, c);
        const VxVector4 k = vxLengthSq3(w) > r * r ? vxMad3(c, unitOrKeep(w), r) : pp;
        put(result, k, unitOrKeep(vxSub3(point, k)), vxLength3(vxSub3(point, k)), false);
        return false;
    }
    // Between the caps, q is the foot of the point on the axis and dd its distance from the axis;
    // s is the matching point on the side.
    const VxVector4 q = vxMad3(cylinder.p0, ax.u, t);
    const VxVector4 off = vxSub3(point, q);
    const float dd = vxLength3(off);
    const VxVector4 n = dd >= kEps ? scale3(off, 1.0f / dd) : off;
    const VxVector4 s = vxMad3(q, n, r);
    if (r > dd) {
        // Only the nearer cap can be the shorter way out, so the other is not examined.
        const bool top = t > ax.len * 0.5f;
        const VxVector4 m = top ? ax.u : neg3(ax.u);
        const VxVector4& capCentre = top ? cylinder.p1 : cylinder.p0;
        // e and b are both negative depths, and the larger one is the shorter way out. With r = 2,
        // dd = 0.5 and the point 1 below the top, e = -1 beats b = -1.5, and the contact moves up
        // onto the cap. On equal depth the cap wins.
        const float e = vxDot3(vxSub3(point, capCentre), m);
        const float b = dd - r;
        if (e >= b)
            put(result, vxMad3(point, m, -e), m, e, true);
        else
            put(result, s, n, b, true);
        return true;
    }
    put(result, s, n, dd - r, false);
    return false;
}

bool collideCylinderSphere(const VxCylinder& cylinder, const VxSphere& sphere, VxHitResult* resultCylinder,
                           VxHitResult* resultSphere) {
    if (!contactShapeValid(cylinder) || !contactShapeValid(sphere)) return false;
    VxHitResult t;
    // The return value is not used: a centre outside the cylinder may still be within the sphere's
    // radius. A centre 1 deep with radius 0.5 gives a separation of -1.5.
    collideCylinderPoint(cylinder, sphere.pos, &t);
    const float sep = t.separation - sphere.r;
    const bool hit = sphere.r >= t.separation;
    put(resultCylinder, t.point, t.normal, sep, hit);
    put(resultSphere, vxMad3(sphere.pos, t.normal, -sphere.r), neg3(t.normal), sep, hit);
    return hit;
}

bool collideCylinderCapsule(const VxCylinder& cylinder, const VxCapsule& capsule, VxHitResult* resultCylinder,
                            VxHitResult* resultCapsule) {
    if (!contactShapeValid(cylinder) || !contactShapeValid(capsule)) return false;
    VxHitResult t;
    // The capsule is treated as its core segment thickened by r. Where the segment passes through
    // the cylinder t.separation is negative, so subtracting r deepens the overlap.
    collideCylinderSegment(cylinder, VxLineSegment{capsule.p0, capsule.p1}, &t, nullptr);
    const float sep = t.separation - capsule.r;
    const bool hit = capsule.r >= t.separation;
    put(resultCylinder, t.point, t.normal, sep, hit);
    put(resultCapsule, vxMad3(t.point, t.normal, sep), neg3(t.normal), sep, hit);
    return hit;
}

bool collideCylinderLine(const VxCylinder& cylinder, const VxLine& line, VxHitResult* result, float* param) {
    if (!contactShapeValid(cylinder) || !contactShapeValid(line)) return false;
    const Axis ax = axisOf(cylinder);
    float s = 0.0f, t = 0.0f;
    segmentLineClosest(VxLineSegment{cylinder.p0, cylinder.p1}, line, &s, &t, kNear);
    const VxVector4 q = vxMad3(cylinder.p0, ax.u, s);
    float t2 = 0.0f;
    VxVector4 x;
    // The disc is the cylinder's cross-section at the axis point nearest the line. Crossing it
    // proves a hit, and the depth is taken to the side: a crossing 0.5 from the axis with r = 2
    // gives -1.5. The parameter becomes t2, the crossing, in place of the nearest point.
    if (lineCrossesDisc(line, discPlane(q, ax.u), q, cylinder.r, &t2, &x)) {
        if (param) *param = t2;
        const VxVector4 n = unitOrKeep(vxSub3(x, q));
        put(result, vxMad3(q, n, cylinder.r), n, vxLength3(vxSub3(x, q)) - cylinder.r, true);
        return true;
    }
    if (param) *param = t;
    // Reached by lines that miss the disc and by lines parallel to it, so the point query may
    // still report a hit.
    return collideCylinderPoint(cylinder, vxMad3(line.from, line.dir, t), result);
}

bool collideCylinderSegment(const VxCylinder& cylinder, const VxLineSegment& seg, VxHitResult* result, float* param) {
    if (!contactShapeValid(cylinder) || !contactShapeValid(seg)) return false;
    const Axis ax = axisOf(cylinder);
    const VxVector4& a = seg.p0;
    const VxVector4& b = seg.p1;
    const float segLen = vxLength3(vxSub3(b, a));
    // A segment too short to have a direction gets a zero v. That makes f zero below, so the
    // segment is answered as a single point.
    const VxVector4 v = segLen >= kEps ? scale3(vxSub3(b, a), 1.0f / segLen) : VxVector4{0.0f, 0.0f, 0.0f, 0.0f};
    float s = 0.0f, t = 0.0f;
    segmentSegmentClosest(VxLineSegment{cylinder.p0, cylinder.p1}, seg, &s, &t, kNear);
    const VxVector4 q = vxMad3(cylinder.p0, ax.u, s);
    const VxVector4 k = vxMad3(a, v, t);
    const float f = vxDot3(v, ax.u);
    const float r = cylinder.r;
    // At right angles to the axis the segment lies along the disc plane and has no single crossing
    // with it, so its point nearest the axis is used instead.
    if (std::fabs(f) <= kEps) {
        if (param) *param = t;
        return collideCylinderPoint(cylinder, k, result);
    }
    float t2 = 0.0f;
    VxVector4 x;
    if (segmentCrossesDisc(seg, discPlane(q, ax.u), q, r, &t2, &x, 0.1f)) {
        if (param) *param = t2;
        float w;
        VxVector4 nn;
        // A crossing practically on the axis has no radial direction of its own. One is made by
        // projecting a reference point into the disc plane, and w = 0 makes the side depth the
        // full radius, -r.
        if (vxDistanceSq3(x, q) <= kEps) {
            w = 0.0f;
            VxVector4 g = v;
            if (f >= 0.999f) {
                for (int i = 0; i < 3; ++i)
                    if (comp(ax.u, i) < 0.999f) {
                        g = axisVector(i);
                        break;
                    }
            }
            const VxVector4 ref = vxMad3(a, g, 2.0f);
            const VxVector4 proj = vxMad3(ref, ax.u, -vxDot3(vxSub3(ref, q), ax.u));
            nn = unitOrKeep(vxSub3(proj, q));
        } else {
            w = vxLength3(vxSub3(x, q));
            nn = scale3(vxSub3(x, q), 1.0f / w);
        }
        const VxVector4 h = vxMad3(q, nn, r);
        const float dSide = w - r;
        // End caps: an end inside the cylinder may leave through its cap.
        int end = -1;
        float capValue = -kVxFloatMax;
        VxVector4 capNormal{0.0f, 0.0f, 0.0f, 0.0f}, capCentre{0.0f, 0.0f, 0.0f, 0.0f};
        // An end inside the cylinder is measured to the cap toward which the rest of the segment
        // runs, since that end has to travel farthest to clear it. If the segment rises (f > 0), a
        // is its lower end: with the top at 10 and a at height 7, val is -3. For b the choice is
        // reversed.
        for (int e = 0; e < 2; ++e) {
            const VxVector4& p = e == 0 ? a : b;
            if (!cylinderContainsPoint(cylinder, p)) continue;
            const bool topCap = e == 0 ? f > 0.0f : f <= 0.0f;
            const VxVector4 m = topCap ? ax.u : neg3(ax.u);
            const VxVector4& cc = topCap ? cylinder.p1 : cylinder.p0;
            const float val = vxDot3(vxSub3(p, cc), m);
            if (end < 0 || val > capValue) {
                end = e;
                capValue = val;
                capNormal = m;
                capCentre = cc;
            }
        }
        // The cap is used only when it is no deeper than the side; without an end inside, the side
        // is the only choice.
        if (end < 0 || capValue < dSide) {
            put(result, h, nn, dSide, true);
        } else {
            const VxVector4& p = end == 0 ? a : b;
            // Replaces the crossing parameter stored earlier, because the contact now belongs to
            // an end: 0 for a, the full length for b.
            if (param) *param = end == 0 ? 0.0f : segLen;
            put(result, vxMad3(p, capNormal, -vxDot3(vxSub3(p, capCentre), capNormal)), capNormal, capValue, true);
        }
        return true;
    }
    // The nearest axis point lies clear of both ends, so the contact is on the side and its normal
    // is radial.
    if (s > kNear && s < ax.len - kNear) {
        if (param) *param = t;
        const VxVector4 n = unitOrKeep(vxSub3(k, q));
        put(result, vxMad3(q, n, r), n, vxLength3(vxSub3(k, q)) - r, false);
        return false;
    }
    // The nearest axis point is an end of the cylinder, which leaves three candidates: the rim
    // point facing the segment, and either end of the segment if it stands over the cap disc.
    const bool atP0 = s <= kNear;
    const VxVector4& c = atP0 ? cylinder.p0 : cylinder.p1;
    const VxVector4 capN = atP0 ? neg3(ax.u) : ax.u;
    // Drops a point along the axis onto the cap plane; da and db below are the heights removed by
    // doing so.
    const auto project = [&](const VxVector4& p) { return vxMad3(p, ax.u, -vxDot3(vxSub3(p, c), ax.u)); };
    const VxVector4 ha = project(a), hb = project(b);
    const float da = std::fabs(vxDot3(vxSub3(a, c), ax.u)), db = std::fabs(vxDot3(vxSub3(b, c), ax.u));
    const bool overA = vxDistanceSq3(ha, c) < r * r, overB = vxDistanceSq3(hb, c) < r * r;
    const VxVector4 rim = vxMad3(c, unitOrKeep(vxSub3(project(k), c)), r);
    float tm = 0.0f;
    const float em = std::sqrt(segmentPointDistanceSq(seg, rim, &tm));
    // The rim is the starting answer, and an end over the disc replaces it only when strictly
    // nearer. With r = 2, an end 0.5 from the axis and 3 above the cap is 3 from the cap but about
    // 3.35 from the rim.
    VxVector4 point = rim, normal = unitOrKeep(vxSub3(vxMad3(a, v, tm), rim));
    float value = em, par = tm;
    if (overA && da < value) {
        point = ha;
        normal = capN;
        value = da;
        par = 0.0f;
    }
    // value may already hold a's height, so b has to beat both the rim and a.
    if (overB && db < value) {
        point = hb;
        normal = capN;
        value = db;
        par = segLen;
    }
    if (param) *param = par;
    put(result, point, normal, value, false);
    return false;
}

bool collideCylinderRay(const VxCylinder& cylinder, const VxRay& ray, VxHitResult* result, float* param) {
    if (!contactShapeValid(cylinder) || !contactShapeValid(ray)) return false;
    const Axis ax = axisOf(cylinder);
    float s = 0.0f, t = 0.0f;
    // This helper takes the ray first, so t, the distance along the ray, precedes s, the distance
    // along the axis.
    segmentRayClosest(ray, VxLineSegment{cylinder.p0, cylinder.p1}, &t, &s, kNear);
    const VxVector4 q = vxMad3(cylinder.p0, ax.u, s);
    const VxPlane plane = discPlane(q, ax.u);
    const float r = cylinder.r;
    float t2 = 0.0f;
    VxVector4 x;
    const bool crosses = rayCrossesDisc(ray, plane, q, r, &t2, &x);
    // The ray's start moved along the axis into the disc plane; from there to x is the ray's path
    // as seen in the cross-section.
    const VxVector4 fromOnPlane = vxMad3(ray.from, ax.u, -vxDot3(vxSub3(ray.from, q), ax.u));
    if (crosses) {
        if (param) *param = t2;
        const VxVector4 n = unitOrKeep(vxSub3(x, q));
        const VxVector4 h = vxMad3(q, n, r);
        const float y = vxLength3(vxSub3(x, q)) - r;
        float entry = 0.0f;
        bool haveEntry = false;
        VxVector4 e = ray.from;
        float candidate = 0.0f;
        if (cylinderContainsPoint(cylinder, ray.from)) {
            haveEntry = segmentSphereEntry(VxLineSegment{fromOnPlane, x}, q, r, &entry);
            e = ray.from;
            candidate = entry;
            haveEntry = true;
        } else if (segmentSphereEntry(VxLineSegment{fromOnPlane, x}, q, r, &entry)) {
            // Projection keeps proportions, so the fraction covered in the plane also holds along
            // the ray: an entry 3 into a span of 5 puts e at 0.6 of the way from the start to x.
            const float span = vxLength3(vxSub3(x, fromOnPlane));
            const float frac = span > 0.0f ? entry / span : 0.0f;
            e = vxMad3(ray.from, vxSub3(x, ray.from), frac);
            candidate = vxLength3(vxSub3(e, ray.from));
            haveEntry = true;
        }
        const bool topCap = vxDot3(ax.u, ray.dir) >= 0.999f;
        const VxVector4 m = topCap ? ax.u : neg3(ax.u);
        const VxVector4& cc = topCap ? cylinder.p1 : cylinder.p0;
        const float ev = vxDot3(vxSub3(e, cc), m);
        // The cap answer needs a ray that does not run against the cap's normal, and a point e
        // that lies below the cap but no deeper than the side depth y. Otherwise the side contact
        // at the disc crossing stands, with t2 as its parameter.
        if (haveEntry && vxDot3(m, ray.dir) >= 0.0f && y <= ev && ev < 0.0f) {
            if (param) *param = candidate;
            put(result, vxMad3(e, m, -ev), m, ev, true);
        } else {
            put(result, h, n, y, true);
        }
        return true;
    }
    // Not through the disc: the point query at the ray's point nearest the
    // axis. (The point where the path in the disc plane meets the sphere
    // round q lies on the side itself and would report every such ray as
    // touching.)
    if (param) *param = t;
    return collideCylinderPoint(cylinder, vxMad3(ray.from, ray.dir, t), result);
}
