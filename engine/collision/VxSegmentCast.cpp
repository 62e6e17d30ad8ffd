/*
 * Casts segments and infinite lines against spheres, boxes, capsules, planes and triangles, and
 * tests lines, segments and rays against discs. Each cast checks its shapes, finds the first
 * crossing, and fills an optional travel and two optional records with opposed normals, one for
 * the moving side and one for the shape. Oriented boxes are handled in the box's own frame and
 * capsules fall back on sphere casts at their ends, so a change to a sphere or box routine reaches
 * those too. Line casts may give negative travel. Some casts fill their outputs on a miss as well,
 * so callers must go by the return value.
 */
#include "engine/collision/VxSegmentCast.h"

#include <cmath>

#include "engine/collision/VxCastRecord.h"
#include "engine/collision/VxContactQuery.h"
#include "engine/collision/VxRayCast.h"
#include "engine/math/VxCast.h"
#include "engine/math/VxDistance.h"
#include "engine/math/VxPointContact.h"
#include "engine/math/VxShapeOps.h"

namespace {

// Compared with r squared minus the squared distance of the line from the centre. Below it the
// line counts as grazing, and the contact is put at the point nearest the centre.
constexpr f32 kSegRootFlat = 1e-4f;
// Compared with 1 - |cos| of the angle between two directions, so lines within about 2.5 degrees
// of each other count as parallel.
constexpr f32 kSegParallel = 0.001f;

VxVector4 segCentreOf(const VxSphere& s) { return VxVector4{s.mCenterX, s.mCenterY, s.mCenterZ, 0.0f}; }

// The radius travels in the fourth component of the position.
VxSphere segSphereAt(const VxVector4& c, f32 r) {
    VxSphere s;
    s.pos = VxVector4{c.x, c.y, c.z, r};
    return s;
}

// The bounds are inclusive, so a point on a face counts as inside.
bool segInBox(const VxAABB& box, const VxVector4& p) {
    return p.x >= box.minpos.x && p.x <= box.maxpos.x && p.y >= box.minpos.y && p.y <= box.maxpos.y &&
        p.z >= box.minpos.z && p.z <= box.maxpos.z;
}

// Length and unit direction of a segment; a segment shorter than the guard
// has the zero direction.
struct SegAxis {
    f32 len;
    VxVector4 dir;
    explicit SegAxis(const VxLineSegment& seg) {
        const VxVector4 d = vxSub3(seg.p1, seg.p0);
        len = vxLength3(d);
        // The guard avoids dividing by a length near zero. len still holds the true length, so
        // callers can test it and leave before they use the zero direction.
        dir = len < kVxEpsilon ? VxVector4{0.0f, 0.0f, 0.0f, 0.0f} : vxScale(d, 1.0f / len);
    }
};

// The segment (already in the box's frame) against an axis-aligned box.
bool segBoxCast(const VxLineSegment& seg, const VxAABB& box, f32* travel, VxHitResult* h1, VxHitResult* h2) {
    const SegAxis ax(seg);
    const bool in0 = segInBox(box, seg.p0), in1 = segInBox(box, seg.p1);
    // With both ends inside no face is crossed, so the contact is placed at the far end with the
    // full length as travel.
    if (in0 && in1) {
        VxHitResult rec;
        collideAABBSegment(box, seg, &rec, nullptr);
        // The static query writes nothing for a segment of zero length in a
        // box of zero size; the point's own distance serves then.
        const f32 s = rec.separation == kVxFloatMax ? 0.0f : rec.separation;
        castPutTravel(travel, ax.len);
        castPut(h1, seg.p1, ax.dir, s, ax.len, 1);
        castPut(h2, seg.p1, castNeg(ax.dir), s, ax.len, 1);
        return true;
    }
    if (ax.len < kVxEpsilon) return false;
    const bool backward = in0;
    // A segment that starts inside and ends outside is cast from its outer end back, so the ray
    // starts outside the box and meets the face where the segment leaves.
    const VxRay ray = backward ? VxRay{seg.p1, castNeg(ax.dir)} : VxRay{seg.p0, ax.dir};
    VxHitResult rec;
    f32 t = 0.0f;
    // The ray has no end, so a hit farther off than the segment is long does not count.
    if (!castRayAABB(ray, box, &t, &rec, nullptr) || t > ax.len) return false;
    const VxVector4 n = backward ? castNeg(rec.normal) : rec.normal;
    castPutTravel(travel, t);
    castPut(h1, rec.point, n, 0.0f, t, 1);
    castPut(h2, rec.point, castNeg(n), 0.0f, 0.0f, 1);
    return true;
}

// The line (origin, unit dir) against the box, from a start moved back by
// three half-diagonals.
bool lineBoxCast(const VxVector4& o, const VxVector4& d, const VxAABB& box, f32* travel, VxHitResult* h1,
                 VxHitResult* h2) {
    const VxVector4 c = vxScale(vxAdd(vxXYZ(box.minpos), vxXYZ(box.maxpos)), 0.5f);
    // The ray starts three half-diagonals behind the box, so that it meets
    // the line's first crossing wherever the box lies along the line: behind
    // the origin by what the box's centre lies behind it, and in multiples
    // of a direction shorter than a unit (a scaled oriented box) by as many
    // more.
    const f32 dl = vxLength3(d);
    // Written with the negation so that a NaN length is refused along with one near zero.
    if (!(dl >= kVxEpsilon)) return false;
    const f32 behind = std::fmax(0.0f, vxDot3(vxSub3(o, c), d) / dl);
    // With the origin 10 past the centre, a half-diagonal of 1 and a unit direction, back is 13
    // and the start lies 3 before the centre. For a direction of length 0.5 it becomes 26
    // multiples, again 13 units.
    const f32 back = (3.0f * vxLength3(vxSub3(box.maxpos, c)) + behind) / std::fmin(dl, 1.0f);
    const VxVector4 s = vxMad3(o, d, -back);
    VxHitResult rec;
    if (!castRayAABB(VxRay{s, d}, box, nullptr, &rec, nullptr)) return false;
    const VxVector4 off = vxSub3(rec.point, o);
    f32 t = vxLength3(off);
    // The length alone has no sign; a crossing that lies against the direction gets a negative
    // travel, such as -3 for one 3 behind the origin.
    if (vxDot3(off, d) < 0.0f) t = -t;
    castPutTravel(travel, t);
    castPut(h1, rec.point, rec.normal, 0.0f, t, 1);
    castPut(h2, rec.point, castNeg(rec.normal), 0.0f, 0.0f, 1);
    return true;
}

// Edge test of a point in the triangle's plane (unnormalised products).
bool segTriangleInside(const VxTriangle& tri, const VxVector4& n, const VxVector4& p) {
    return vxTriangleInside(tri, n, p);
}

}  // namespace

bool castSegmentSphere(const VxLineSegment& seg, const VxSphere& sphere, f32* travel, VxHitResult* h1,
                       VxHitResult* h2) {
    if (!contactShapeValid(seg) || !contactShapeValid(sphere)) return false;
    const VxVector4 c = segCentreOf(sphere);
    const f32 r2 = sphere.r * sphere.r;
    const SegAxis ax(seg);
    const bool in0 = vxDistanceSq3(seg.p0, c) <= r2, in1 = vxDistanceSq3(seg.p1, c) <= r2;
    if (in0 && in1) {
        // How far p1 lies inside the surface, as a value of zero or less: 0.5 from the centre of a
        // sphere of radius 2 gives -1.5.
        const f32 s = vxLength3(vxSub3(seg.p1, c)) - sphere.r;
        castPutTravel(travel, ax.len);
        castPut(h1, seg.p1, ax.dir, s, ax.len, 1);
        castPut(h2, seg.p1, castNeg(ax.dir), s, ax.len, 1);
        return true;
    }
    if (ax.len < kVxEpsilon) return false;
    // From inside the cast runs back from p1, so it finds the exit point.
    const bool backward = in0;
    const VxVector4 q = backward ? vxXYZ(seg.p1) : vxXYZ(seg.p0);
    const VxVector4 e = backward ? castNeg(ax.dir) : ax.dir;
    f32 h = 0.0f;
    const f32 qd = linePointDistanceSq(VxLine{q, e}, c, &h);
    // The start q is outside the sphere, so a centre behind it means that the whole sphere is
    // behind.
    if (h < 0.0f || qd > r2) return false;
    const f32 f = r2 - qd > kSegRootFlat ? std::sqrt(r2 - qd) : 0.0f;
    // The nearest point to the centre is h along, and half the chord is f. From the origin along x
    // to a sphere at x = 5 with r = 2, h = 5 and f = 2, so contact comes at 3.
    const f32 k = h - f;
    if (k > ax.len) return false;
    const VxVector4 p = vxMad3(q, e, k);
    // Travel counts from p0 even when the cast ran from p1. For a segment of length 10 that starts
    // at the centre of a sphere with r = 2, k is 8 and the travel 2.
    const f32 t = backward ? ax.len - k : k;
    const VxVector4 n = castUnit(vxSub3(p, c));
    castPutTravel(travel, t);
    castPut(h1, p, castNeg(n), 0.0f, t, 1);
    castPut(h2, p, n, 0.0f, t, 1);
    return true;
}

bool castSegmentAABB(const VxLineSegment& seg, const VxAABB& box, f32* travel, VxHitResult* h1, VxHitResult* h2) {
    if (!contactShapeValid(seg) || !contactShapeValid(box)) return false;
    return segBoxCast(seg, box, travel, h1, h2);
}

bool castSegmentOBB(const VxLineSegment& seg, const VxOBB& box, f32* travel, VxHitResult* h1, VxHitResult* h2) {
    if (!contactShapeValid(seg) || !contactShapeValid(box)) return false;
    const CastBoxFrame frame(box);
    const VxAABB local = castBoxOfExtents(box);
    const VxLineSegment inBox{frame.pointIn(seg.p0), frame.pointIn(seg.p1)};
    // The limit is on the squared length, so a segment shorter than about 0.03 is treated as the
    // point p0 and gets a static answer with travel 0.
    if (vxDistanceSq3(seg.p0, seg.p1) > 0.001f) {
        if (!segBoxCast(inBox, local, travel, h1, h2)) return false;
        // The box cast worked in the box's frame, so its records must be carried back before the
        // caller sees them.
        frame.carryBack(h1);
        frame.carryBack(h2);
        return true;
    }
    VxHitResult rec;
    if (!collideAABBPoint(local, inBox.p0, &rec)) return false;
    frame.carryBack(&rec);
    castPutTravel(travel, 0.0f);
    if (h2) h2->copyHitResultPoints(rec);
    castPut(h1, seg.p0, castNeg(rec.normal), rec.separation, 0.0f, 1);
    return true;
}

bool castSegmentCapsule(const VxLineSegment& seg, const VxCapsule& capsule, f32* travel, VxHitResult* h1,
                        VxHitResult* h2) {
    if (!contactShapeValid(seg) || !contactShapeValid(capsule)) return false;
    const VxVector4 a = vxXYZ(capsule.p0), b = vxXYZ(capsule.p1);
    const VxVector4 w = vxSub3(b, a);
    // Without this a capsule whose ends coincide would divide by a length near zero when u is
    // formed.
    if (vxLengthSq3(w) < kVxEpsilon) return castSegmentSphere(seg, segSphereAt(a, capsule.r), travel, h1, h2);
    // Handled first because the code below counts on a start outside the capsule: it takes the
    // first root and the end that faces the start.
    if (capsuleContainsPoint(capsule, seg.p0)) {
        VxHitResult rec;
        f32 t = 0.0f;
        collideCapsuleSegment(capsule, seg, &rec, &t);
        castPutTravel(travel, t);
        if (h2) h2->copyHitResultPoints(rec);
        castPut(h1, rec.point, castNeg(rec.normal), rec.separation, 0.0f, 1);
        return true;
    }
    const SegAxis ax(seg);
    if (ax.len < kVxEpsilon) return false;
    const f32 la = vxLength3(w);
    const VxVector4 u = vxScale(w, 1.0f / la);
    const VxVector4 e = ax.dir;
    const VxVector4 p0 = vxXYZ(seg.p0);
    const f32 r2 = capsule.r * capsule.r;
    VxVector4 cap;
    f32 axial = 0.0f;
    if (1.0f - std::fabs(vxDot3(u, e)) <= kSegParallel) {
        // segmentSegmentClosest gives a squared distance, hence the comparison with r2.
        // Near-parallel lines must not reach the quadratic, whose leading term qa goes to zero
        // there.
        if (r2 < segmentSegmentClosest(VxLineSegment{a, b}, seg, nullptr, nullptr, kSegParallel)) return false;
        // Travelling from a towards b, the segment meets the sphere at a first, and the other way
        // round.
        cap = vxDot3(u, e) > 0.0f ? a : b;
    } else {
        const VxVector4 m = vxSub3(p0, a);
        const f32 we = vxDot3(w, e), mw = vxDot3(m, w), l2 = la * la;
        // The squared distance from the endless axis is set equal to r squared and multiplied by
        // l2 to avoid a division. qb is half the linear term, so the roots are (-qb -+ sqrt(disc))
        // / qa. With a at the origin, b = (0, 0, 2), r = 1, p0 = (-5, 0, 1) and e along x: qa = 4,
        // qb = -20, qc = 96, disc = 16 and t = 4.
        const f32 qa = l2 - we * we;
        const f32 qb = vxDot3(e, m) * l2 - mw * we;
        const f32 qc = (vxDot3(m, m) - r2) * l2 - mw * mw;
        const f32 disc = qb * qb - qa * qc;
        if (disc < 0.0f || qa <= 0.0f) return false;
        const f32 num = -qb - std::sqrt(disc);
        const f32 t = num == 0.0f ? 0.0f : num / qa;
        const VxVector4 p = vxMad3(p0, e, t);
        // s is the place of the crossing along the axis. A line that enters the endless cylinder
        // beyond an end can enter the capsule only through that end's sphere, so the cast moves on
        // to it.
        const f32 s = vxDot3(u, vxSub3(p, a));
        if (s <= 0.0f) {
            cap = a;
        } else if (s >= la) {
            cap = b;
            axial = la;
        } else {
            // Here, between the ends, the crossing is on the capsule's real side and only has to
            // lie within the segment, both ends included.
            if (t < 0.0f || t > ax.len) return false;
            const VxVector4 n = castUnit(vxSub3(p, vxMad3(a, u, s)));
            castPutTravel(travel, t);
            castPut(h1, p, castNeg(n), 0.0f, t, 1);
            castPut(h2, p, n, 0.0f, castCapsuleAxisDistance(capsule, p), 1);
            return true;
        }
    }
    // An end sphere: the contact must lie strictly inside the segment.
    f32 t = 0.0f;
    const bool cast = castRaySphere(VxRay{p0, e}, segSphereAt(cap, capsule.r), &t, h1, h2);
    const bool hit = cast && t > 0.0f && t < ax.len;
    // From here on the outputs are written on a miss as well, with hit set to 0 and, if the ray
    // missed the sphere, a travel of 0.
    if (!cast) t = 0.0f;
    castPutTravel(travel, t);
    if (h1) {
        h1->param = t;
        h1->separation = 0.0f;
        h1->hit = hit ? 1 : 0;
    }
    if (h2) {
        h2->param = axial;
        h2->separation = 0.0f;
        h2->hit = hit ? 1 : 0;
    }
    return hit;
}

bool castSegmentPlaneXZ(const VxLineSegment& seg, const VxPlaneXZ& plane, f32* travel, VxHitResult* h1,
                        VxHitResult* h2) {
    if (!contactShapeValid(seg) || !contactShapeValid(plane)) return false;
    const f32 dy = seg.p1.y - seg.p0.y;
    if (std::fabs(dy) < 0.001f) return false;
    const f32 e = plane.dist + seg.p0.y;
    // e is the height of p0 over the plane y = -dist and g the fraction of the segment to the
    // crossing. With dist = -1, p0.y = 3 and p1.y = -1, e = 2, dy = -4 and g = 0.5.
    const f32 g = -e / dy;
    if (g < 0.0f || g > 1.0f) return false;
    // The normals depend on the side the segment starts from; a start exactly on the plane counts
    // as above.
    const VxVector4 side{0.0f, e >= 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f};
    const f32 t = g * vxLength3(vxSub3(seg.p1, seg.p0));
    const VxVector4 p = vxMad3(seg.p0, vxSub3(seg.p1, seg.p0), g);
    castPutTravel(travel, t);
    castPut(h1, p, castNeg(side), 0.0f, t, 1);
    castPut(h2, p, side, 0.0f, t, 1);
    return true;
}

bool castSegmentTriangle(const VxLineSegment& seg, const VxTriangle& tri, f32* travel, VxHitResult* h1,
                         VxHitResult* h2) {
    if (!contactShapeValid(seg) || !contactShapeValid(tri)) return false;
    const VxVector4 n = vxTriangleNormal(tri);
    // A triangle without area has no usable normal, and both the plane and the inside test depend
    // on one.
    if (!vxTriangleNormalUsable(n)) return false;
    VxPlane plane;
    plane.normal = VxVector4{n.x, n.y, n.z, -vxDot3(n, tri.p0)};
    VxHitResult rec;
    f32 t = 0.0f;
    bool result = false;
    if (intersectSegmentPlane(seg, plane, &t, &rec, nullptr)) {
        result = segTriangleInside(tri, n, rec.point);
    } else {
        const VxVector4 d = vxSub3(seg.p1, seg.p0);
        // The plane test also fails for a segment lying in the plane. Only one that is nearly
        // parallel to it, and starts within 0.001 of it, goes on to the edges.
        if (std::fabs(vxDot3(n, d)) >= 1e-5f || std::fabs(vxDot3(n, seg.p0) + plane.dist) > 0.001f) return false;
        // The segment lies in the plane: the edge crossing nearest its line.
        const SegAxis ax(seg);
        const VxVector4* corners[3] = {&tri.p0, &tri.p1, &tri.p2};
        f32 best = kVxFloatMax;
        // Keeps this value if none of the edges passes the tests below, and it is then written as
        // the travel of a miss.
        t = kVxFloatMax;
        for (int i = 0; i < 3; ++i) {
            const VxVector4 v = vxXYZ(*corners[i]);
            const VxVector4 edge = vxSub3(*corners[(i + 1) % 3], v);
            const f32 elen = vxLength3(edge);
            if (elen < kVxEpsilon || ax.len < kVxEpsilon) continue;
            const VxVector4 ue = vxScale(edge, 1.0f / elen);
            f32 x = 0.0f, y = 0.0f;
            const f32 d2 = lineLineClosest(VxLine{seg.p0, ax.dir}, VxLine{v, ue}, &x, &y, kSegParallel);
            // Both directions have unit length, so x and y are distances and can be held against
            // the lengths of the segment and the edge.
            if (d2 < best && x >= 0.0f && x <= ax.len && y >= 0.0f && y <= elen) {
                best = d2;
                t = x;
                rec.setHitResult(vxMad3(v, ue, y), ax.dir, 0.0f, x, 1);
                result = true;
            }
        }
    }
    // Also reached when the plane was crossed outside the triangle; the records then describe that
    // plane point although the result is false.
    castPutTravel(travel, t);
    if (h1) h1->copyHitResultPoints(rec);
    castPut(h2, rec.point, castNeg(rec.normal), rec.separation, 0.0f, rec.hit);
    return result;
}

// --- lines -------------------------------------------------------------------------

bool castLineSphere(const VxLine& line, const VxSphere& sphere, f32* travel, VxHitResult* h1, VxHitResult* h2) {
    if (!contactShapeValid(line) || !contactShapeValid(sphere)) return false;
    const VxVector4 c = segCentreOf(sphere);
    f32 h = 0.0f;
    const f32 q = linePointDistanceSq(line, c, &h);
    const f32 r2 = sphere.r * sphere.r;
    if (r2 < q) return false;
    const f32 f = r2 - q > kSegRootFlat ? std::sqrt(r2 - q) : 0.0f;
    // A line has no start, so the sign of t is not tested. With the centre 5 behind the origin and
    // r = 2, h = -5 and t = -7.
    const f32 t = h - f;
    const VxVector4 p = vxMad3(line.from, line.dir, t);
    const VxVector4 n = castUnit(vxSub3(p, c));
    castPutTravel(travel, t);
    castPut(h1, p, castNeg(n), 0.0f, t, 1);
    castPut(h2, p, n, 0.0f, 0.0f, 1);
    return true;
}

bool castLineAABB(const VxLine& line, const VxAABB& box, f32* travel, VxHitResult* h1, VxHitResult* h2) {
    if (!contactShapeValid(line) || !contactShapeValid(box)) return false;
    return lineBoxCast(vxXYZ(line.from), vxXYZ(line.dir), box, travel, h1, h2);
}

bool castLineOBB(const VxLine& line, const VxOBB& box, f32* travel, VxHitResult* h1, VxHitResult* h2) {
    if (!contactShapeValid(line) || !contactShapeValid(box)) return false;
    const CastBoxFrame frame(box);
    // The frame may change the length of the direction, which lineBoxCast allows for.
    if (!lineBoxCast(frame.pointIn(line.from), frame.vectorIn(line.dir), castBoxOfExtents(box), travel, h1, h2))
        return false;
    frame.carryBack(h1);
    frame.carryBack(h2);
    return true;
}

bool castLineCapsule(const VxLine& line, const VxCapsule& capsule, f32* travel, VxHitResult* h1, VxHitResult* h2) {
    if (!contactShapeValid(line) || !contactShapeValid(capsule)) return false;
    const VxVector4 a = vxXYZ(capsule.p0), b = vxXYZ(capsule.p1);
    const VxVector4 w = vxSub3(b, a);
    if (vxLengthSq3(w) < kVxEpsilon) return castLineSphere(line, segSphereAt(a, capsule.r), travel, h1, h2);
    const f32 la = vxLength3(w);
    const VxVector4 u = vxScale(w, 1.0f / la);
    const VxVector4 o = vxXYZ(line.from), d = vxXYZ(line.dir);
    // The start lies 3r + La behind the origin and, for a capsule behind
    // the origin, as much farther as its farther end lies behind it: the
    // end sphere cast from there meets the line's first crossing.
    const f32 behind = std::fmax(0.0f, std::fmax(vxDot3(vxSub3(o, a), d), vxDot3(vxSub3(o, b), d)));
    // For r = 1 and ends 6 and 4 behind the origin, la = 2 and behind = 6, so back = 11. The end
    // sphere is then met at 4 from the start, which is -7 from the origin.
    const f32 back = 3.0f * capsule.r + la + behind;
    const VxVector4 s0 = vxMad3(o, d, -back);
    const f32 r2 = capsule.r * capsule.r;
    VxVector4 p;
    if (1.0f - std::fabs(vxDot3(d, u)) <= kSegParallel) {
        if (lineLineClosest(VxLine{a, u}, VxLine{s0, d}, nullptr, nullptr, kSegParallel) > r2) return false;
        // The moved-back start lies beyond the end that the line reaches first, so the value of s
        // computed from it selects that end's sphere.
        p = s0;
    } else {
        const VxVector4 m = vxSub3(o, a);
        const f32 wd = vxDot3(w, d), mw = vxDot3(m, w), l2 = la * la;
        // The same quadratic as in castSegmentCapsule, but taken from the line's origin, so this
        // root needs no correction by back.
        const f32 qa = l2 - wd * wd;
        const f32 qb = vxDot3(d, m) * l2 - mw * wd;
        const f32 qc = (vxDot3(m, m) - r2) * l2 - mw * mw;
        const f32 disc = qb * qb - qa * qc;
        if (disc < 0.0f || qa <= 0.0f) return false;
        const f32 num = -qb - std::sqrt(disc);
        p = vxMad3(o, d, num == 0.0f ? 0.0f : num / qa);
    }
    const f32 s = vxDot3(u, vxSub3(p, a));
    if (s <= 0.0f || s >= la) {
        VxHitResult rec;
        f32 t = 0.0f;
        const bool hit = castLineSphere(VxLine{s0, d}, segSphereAt(s <= 0.0f ? a : b, capsule.r), &t, &rec, nullptr);
        if (!hit) return false;
        // The sphere cast measured from s0; taking back off gives the travel from the line's own
        // origin.
        t -= back;
        castPutTravel(travel, t);
        castPut(h1, rec.point, rec.normal, 0.0f, t, 1);
        castPut(h2, rec.point, castNeg(rec.normal), 0.0f, castCapsuleAxisDistance(capsule, rec.point), 1);
        return true;
    }
    const VxVector4 off = vxSub3(p, o);
    f32 t = vxLength3(off);
    // A side crossing behind the origin must come out negative, as it does in the end sphere case.
    if (vxDot3(castUnit(off), d) < 0.0f) t = -t;
    const VxVector4 n = castUnit(vxSub3(p, vxMad3(a, u, s)));
    castPutTravel(travel, t);
    castPut(h1, p, castNeg(n), 0.0f, t, 1);
    castPut(h2, p, n, 0.0f, castCapsuleAxisDistance(capsule, p), 1);
    return true;
}

bool castLinePlane(const VxLine& line, const VxPlane& plane, f32* travel, VxHitResult* h1, VxHitResult* h2) {
    if (!contactShapeValid(line) || !contactShapeValid(plane)) return false;
    const VxVector4 n = vxXYZ(plane.normal);
    // k is the rate at which the line nears the plane. Close to zero the line is parallel, and the
    // outputs are still written, with travel 0 and the hit flag 0.
    const f32 k = vxDot3(line.dir, n);
    const bool hit = std::fabs(k) >= 1e-5f;
    f32 t = 0.0f;
    if (hit) {
        const f32 e = vxDot3(n, line.from) + plane.dist;
        // e is the height of the origin over the plane: with e = 6 and k = -0.5 the crossing is at
        // t = 12. An origin practically on the plane gives exactly 0.
        t = std::fabs(e) <= kVxEpsilon ? 0.0f : -e / k;
    }
    const VxVector4 p = vxMad3(line.from, line.dir, t);
    const u8 flag = hit ? 1 : 0;
    castPutTravel(travel, t);
    castPut(h1, p, castNeg(n), 0.0f, t, flag);
    castPut(h2, p, n, 0.0f, 0.0f, flag);
    return hit;
}

bool castLineTriangle(const VxLine& line, const VxTriangle& tri, f32* travel, VxHitResult* h1, VxHitResult* h2) {
    if (!contactShapeValid(line) || !contactShapeValid(tri)) return false;
    const VxVector4 n = vxTriangleNormal(tri);
    if (!vxTriangleNormalUsable(n)) return false;
    VxPlane plane;
    plane.normal = VxVector4{n.x, n.y, n.z, -vxDot3(n, tri.p0)};
    VxHitResult rec;
    if (!castLinePlane(line, plane, travel, &rec, nullptr)) return false;
    if (h1) h1->copyHitResultPoints(rec);
    castPut(h2, rec.point, castNeg(rec.normal), 0.0f, 0.0f, rec.hit);
    // Travel and records are filled before this test, so they hold the plane crossing even if it
    // falls outside the triangle.
    return segTriangleInside(tri, n, rec.point);
}

// --- discs ----------------------------------------------------------------------------

bool intersectLineDisc(const VxLine& line, const VxPlane& plane, const VxVector4& centre, f32 radius, f32* param,
                       VxVector4* point) {
    f32 t = 0.0f;
    const bool crossing = intersectLinePlane(line, plane, &t);
    const VxVector4 p = vxMad3(line.from, line.dir, t);
    if (param) *param = t;
    if (point) *point = p;
    // The distance is measured in space, so centre has to lie in the plane for radius to be the
    // disc's: a centre 3 off the plane with radius 5 would act as a disc of radius 4. A point
    // exactly on the rim is a miss.
    return crossing && radius * radius > vxDistanceSq3(p, centre);
}

bool intersectSegmentDisc(const VxLineSegment& seg, const VxPlane& plane, const VxVector4& centre, f32 radius,
                          f32* param, VxVector4* point, f32 tolerance) {
    f32 t = 0.0f;
    const bool crossing = intersectSegmentPlaneParam(seg, plane, &t, tolerance);
    // The direction is made unit length first, so t is used as a distance from p0 and not as a
    // fraction of the segment.
    const VxVector4 p = vxMad3(seg.p0, vxNormalize3(vxSub3(seg.p1, seg.p0)), t);
    if (param) *param = t;
    if (point) *point = p;
    return crossing && radius * radius > vxDistanceSq3(p, centre);
}

bool intersectRayDisc(const VxRay& ray, const VxPlane& plane, const VxVector4& centre, f32 radius, f32* param,
                      VxVector4* point) {
    f32 t = 0.0f;
    const bool crossing = intersectRayPlane(ray, plane, &t);
    // With t still at 0 the point is the ray's start; param and point are filled on a miss too.
    const VxVector4 p = vxMad3(ray.from, ray.dir, t);
    if (param) *param = t;
    if (point) *point = p;
    return crossing && radius * radius > vxDistanceSq3(p, centre);
}

bool testLineDisc(const VxLine& line, const VxPlane& plane, const VxVector4& centre, f32 radius) {
    return intersectLineDisc(line, plane, centre, radius, nullptr, nullptr);
}

bool testSegmentDisc(const VxLineSegment& seg, const VxPlane& plane, const VxVector4& centre, f32 radius) {
    // The tolerance matters only to the plane test and does not widen the disc.
    return intersectSegmentDisc(seg, plane, centre, radius, nullptr, nullptr, kVxEpsilon);
}

bool testRayDisc(const VxRay& ray, const VxPlane& plane, const VxVector4& centre, f32 radius) {
    return intersectRayDisc(ray, plane, centre, radius, nullptr, nullptr);
}
