#include "engine/collision/VxCapsuleSweep.h"

#include <algorithm>
#include <cmath>

#include "engine/collision/VxCastRecord.h"
#include "engine/collision/VxContactQuery.h"
#include "engine/collision/VxSegmentCast.h"
#include "engine/collision/VxSphereSweep.h"
#include "engine/collision/VxTriangleContactQuery.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxContact.h"
#include "engine/math/VxDistance.h"
#include "engine/math/VxOverlapTriangle.h"
#include "engine/math/VxPointContact.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"

namespace {

constexpr f32 kTinySq = kVxEpsilon;

VxVector4 xyz(const VxVector4& v) { return VxVector4{v.x, v.y, v.z, 0.0f}; }
VxVector4 unitOr(const VxVector4& v, const VxVector4& fallback) {
    const f32 lenSq = vxLengthSq3(v);
    return lenSq < kTinySq ? fallback : vxScale(v, 1.0f / std::sqrt(lenSq));
}

// The length along p0 -> p1 to the point nearest a convex shape: the
// distance to a convex set along a line is convex, so a narrowing search
// finds its minimum.
template <class Dist>
f32 nearestAlong(const VxVector4& p0, const VxVector4& p1, Dist dist) {
    const VxVector4 d = vxSub(p1, p0);
    const f32 len = vxLength3(d);
    const VxVector4 u = vxScale(d, 1.0f / len);
    f32 lo = 0.0f, hi = len;
    for (int i = 0; i < 64; ++i) {
        const f32 a = lo + (hi - lo) / 3.0f, b = hi - (hi - lo) / 3.0f;
        if (dist(vxAdd(p0, vxScale(u, a))) <= dist(vxAdd(p0, vxScale(u, b)))) {
            hi = b;
        } else {
            lo = a;
        }
    }
    return 0.5f * (lo + hi);
}

// The capsule moving by m against a sphere (centre c, radius rs): the first
// contact as the centre moving by -m against the capsule grown by rs. The
// distance along m, the touching point and the normal from the capsule
// toward the sphere.
bool exactRoundSweep(const VxCapsule& capsule, const VxVector4& c, f32 rs, const VxVector4& m, f32* t, VxVector4* point,
                     VxVector4* n) {
    VxHitResult rec;
    const VxCapsule grown{xyz(capsule.p0), xyz(capsule.p1), capsule.r + rs};
    if (!castSegmentCapsule(VxLineSegment{c, vxSub(c, m)}, grown, t, &rec, nullptr)) return false;
    // rec's normal points from the centre's path into the capsule.
    *n = vxScale(xyz(rec.normal), -1.0f);
    *point = vxAdd(c, vxScale(xyz(rec.normal), rs));
    return true;
}

// Two capsules, the first moving by m: the earliest of an end of either
// meeting the other grown by the first's radius, and of the two axes
// passing at the radius sum between their ends.
bool exactCapsulePair(const VxCapsule& a, const VxCapsule& b, const VxVector4& m, f32* t, VxVector4* point,
                      VxVector4* n) {
    const f32 len = vxLength3(m);
    f32 best = kVxFloatMax;
    bool found = false;
    auto take = [&](f32 d, const VxVector4& p, const VxVector4& normal) {
        if (d < best) {
            best = d;
            *point = p;
            *n = normal;
            found = true;
        }
    };
    const VxVector4 ends[2][2] = {{xyz(a.p0), xyz(a.p1)}, {xyz(b.p0), xyz(b.p1)}};
    const VxCapsule growB{ends[1][0], ends[1][1], a.r + b.r};
    const VxCapsule growA{ends[0][0], ends[0][1], a.r + b.r};
    for (const VxVector4& e : ends[0]) {
        VxHitResult rec;
        f32 d = 0.0f;
        if (castSegmentCapsule(VxLineSegment{e, vxAdd(e, m)}, growB, &d, &rec, nullptr))
            take(d, vxAdd(xyz(rec.point), vxScale(xyz(rec.normal), a.r)), xyz(rec.normal));
    }
    for (const VxVector4& f : ends[1]) {
        VxHitResult rec;
        f32 d = 0.0f;
        if (castSegmentCapsule(VxLineSegment{f, vxSub(f, m)}, growA, &d, &rec, nullptr))
            take(d, vxAdd(f, vxScale(xyz(rec.normal), b.r)), vxScale(xyz(rec.normal), -1.0f));
    }
    // The axes' interiors: their distance along the common normal.
    const VxVector4 ua = vxSub(ends[0][1], ends[0][0]), ub = vxSub(ends[1][1], ends[1][0]);
    const VxVector4 cross = vxCross3(ua, ub);
    const f32 crossLen = vxLength3(cross);
    if (crossLen > 1e-6f * vxLength3(ua) * vxLength3(ub)) {
        const VxVector4 n0 = vxScale(cross, 1.0f / crossLen);
        const f32 d0 = vxDot3(n0, vxSub(ends[0][0], ends[1][0]));
        const f32 k = vxDot3(n0, m);
        const f32 reach = a.r + b.r;
        if (std::fabs(d0) > reach && k != 0.0f) {
            const f32 side = d0 > 0.0f ? 1.0f : -1.0f;
            const f32 f = (side * reach - d0) / k;
            if (f >= 0.0f && f <= 1.0f) {
                const VxLineSegment movedA{vxAdd(ends[0][0], vxScale(m, f)), vxAdd(ends[0][1], vxScale(m, f))};
                f32 sa = 0.0f, sb = 0.0f;
                const f32 gap =
                    std::sqrt(segmentSegmentClosest(movedA, VxLineSegment{ends[1][0], ends[1][1]}, &sa, &sb, 0.001f));
                const f32 la = vxLength3(ua);
                // The axes' nearest points lie between their ends only when the
                // segments come as near as the lines.
                if (gap <= reach + 1e-4f * (1.0f + reach)) {
                    const VxVector4 normal = vxScale(n0, -side);
                    const VxVector4 onAxis = vxAdd(movedA.p0, vxScale(ua, sa / la));
                    take(f * len, vxAdd(onAxis, vxScale(normal, a.r)), normal);
                }
            }
        }
    }
    if (found) *t = best;
    return found && best <= len;
}

// A capsule moving by m against a polytope: the earliest of its two end
// spheres swept against the polytope (sweepEnd) and of its axis meeting
// one of the polytope's edges (each a capsule of radius 0).
template <class SweepEnd>
bool exactCapsulePolytope(const VxCapsule& capsule, const VxVector4& m, const VxLineSegment* edges, int count,
                          SweepEnd sweepEnd, f32* t, VxVector4* point, VxVector4* n) {
    f32 best = kVxFloatMax;
    bool found = false;
    for (const VxVector4& end : {xyz(capsule.p0), xyz(capsule.p1)}) {
        VxSphere s;
        s.pos = VxVector4{end.x, end.y, end.z, capsule.r};
        f32 d = 0.0f;
        VxHitResult rec;
        if (sweepEnd(s, &d, &rec) && d < best) {
            best = d;
            *point = xyz(rec.point);
            *n = xyz(rec.normal);
            found = true;
        }
    }
    for (int i = 0; i < count; ++i) {
        f32 d = 0.0f;
        VxVector4 p, nn;
        if (exactCapsulePair(capsule, VxCapsule{edges[i].p0, edges[i].p1, 0.0f}, m, &d, &p, &nn) && d < best) {
            best = d;
            *point = p;
            *n = nn;
            found = true;
        }
    }
    if (found) *t = best;
    return found;
}

// The twelve edges of a box given by its eight corners (bit 0 x, bit 1 y,
// bit 2 z).
void boxEdges(const VxVector4 (&corner)[8], VxLineSegment (&edges)[12]) {
    int k = 0;
    for (int i = 0; i < 8; ++i)
        for (int axis = 0; axis < 3; ++axis)
            if (!(i & (1 << axis))) edges[k++] = VxLineSegment{corner[i], corner[i | (1 << axis)]};
}

VxSphere capsuleEndSphere(const VxCapsule& capsule) {
    VxSphere s;
    s.pos = VxVector4{capsule.p0.x, capsule.p0.y, capsule.p0.z, capsule.r};
    return s;
}

// A capsule sweep: the static test, then the exact first contact. Shape
// supplies staticTest(contact), distance(point) (the squared distance to a
// point, which picks the capsule's sphere of a static contact),
// exact(motion, travel, point, normal) and targetTravel(point, travel), the
// travel of the target's record as the sphere sweep against that target
// gives it.
template <class Shape>
bool sweepCapsule(const VxCapsule& capsule, const VxVector4& motion, f32* distance, VxHitResult* resultCapsule,
                  VxHitResult* resultShape, const Shape& shape) {
    const VxVector4 p0 = xyz(capsule.p0), p1 = xyz(capsule.p1);
    auto sphereCentre = [&](const VxVector4& a, const VxVector4& b) {
        if (vxLengthSq3(vxSub(b, a)) < kTinySq) return p0;
        const f32 s = nearestAlong(a, b, [&](const VxVector4& p) { return shape.distance(p); });
        return vxAdd(p0, vxScale(unitOr(vxSub(p1, p0), VxVector4{0, 0, 0, 0}), s));
    };
    VxContact contact;
    if (shape.staticTest(&contact)) {
        const VxVector4 n = unitOr(xyz(contact.normal), VxVector4{0, 1, 0, 0});
        const VxVector4 c = sphereCentre(p0, p1);
        const VxVector4 onCapsule = vxAdd(c, vxScale(n, capsule.r));
        if (resultCapsule) resultCapsule->setHitResult(onCapsule, n, contact.depth, 0.0f, 1);
        if (resultShape)
            resultShape->setHitResult(vxSub(onCapsule, vxScale(n, contact.depth)), vxScale(n, -1.0f), contact.depth,
                                      0.0f, 1);
        if (distance) *distance = 0.0f;
        return true;
    }
    if (vxLengthSq3(motion) < 0.001f) return false;
    // The first contact in closed form, from the features that can meet.
    f32 travelled = 0.0f;
    VxVector4 point{0.0f, 0.0f, 0.0f, 0.0f}, n{0.0f, 0.0f, 0.0f, 0.0f};
    if (!shape.exact(xyz(motion), &travelled, &point, &n)) return false;
    if (distance) *distance = travelled;
    if (resultCapsule) resultCapsule->setHitResult(point, n, 0.0f, travelled, 1);
    if (resultShape) resultShape->setHitResult(point, vxScale(n, -1.0f), 0.0f, shape.targetTravel(point, travelled), 1);
    return true;
}

}  // namespace

bool sweepCapsuleAABB(const VxCapsule& capsule, const VxAABB& box, const VxVector4& motion, f32* distance,
                      VxHitResult* resultCapsule, VxHitResult* resultShape) {
    if (!contactShapeValid(capsule) || !contactShapeValid(box) || !castMotionValid(motion)) return false;
    // A capsule whose axis has collapsed is its end sphere.
    if (vxLengthSq3(vxSub(capsule.p1, capsule.p0)) < kTinySq)
        return sweepSphereAABB(capsuleEndSphere(capsule), box, motion, distance, resultCapsule, resultShape);
    struct {
        const VxCapsule& capsule;
        const VxAABB& box;
        bool staticTest(VxContact* c) const { return collideCapsuleAABB(capsule, box, c); }
        f32 distance(const VxVector4& p) const { return aabbPointDistanceSq(box, p); }
        f32 targetTravel(const VxVector4&, f32) const { return 0.0f; }
        bool exact(const VxVector4& m, f32* t, VxVector4* point, VxVector4* n) const {
            VxVector4 corner[8];
            for (int i = 0; i < 8; ++i)
                corner[i] = VxVector4{i & 1 ? box.maxpos.x : box.minpos.x, i & 2 ? box.maxpos.y : box.minpos.y,
                                      i & 4 ? box.maxpos.z : box.minpos.z, 0.0f};
            VxLineSegment edges[12];
            boxEdges(corner, edges);
            return exactCapsulePolytope(
                capsule, m, edges, 12,
                [&](const VxSphere& s, f32* d, VxHitResult* rec) {
                    return sweepSphereAABB(s, box, m, d, rec, nullptr);
                },
                t, point, n);
        }
    } shape{capsule, box};
    return sweepCapsule(capsule, motion, distance, resultCapsule, resultShape, shape);
}

bool sweepCapsuleOBB(const VxCapsule& capsule, const VxOBB& box, const VxVector4& motion, f32* distance,
                     VxHitResult* resultCapsule, VxHitResult* resultShape) {
    if (!contactShapeValid(capsule) || !contactShapeValid(box) || !castMotionValid(motion)) return false;
    // A capsule whose axis has collapsed is its end sphere.
    if (vxLengthSq3(vxSub(capsule.p1, capsule.p0)) < kTinySq)
        return sweepSphereOBB(capsuleEndSphere(capsule), box, motion, distance, resultCapsule, resultShape);
    struct {
        const VxCapsule& capsule;
        const VxOBB& box;
        bool staticTest(VxContact* c) const { return collideCapsuleOBB(capsule, box, c); }
        f32 distance(const VxVector4& p) const {
            VxVector4 q;
            return obbClosestPoint(box, p, &q);
        }
        f32 targetTravel(const VxVector4&, f32) const { return 0.0f; }
        bool exact(const VxVector4& m, f32* t, VxVector4* point, VxVector4* n) const {
            VxVector4 corner[8];
            for (int i = 0; i < 8; ++i) {
                const VxVector4 local{i & 1 ? box.extent.x : -box.extent.x, i & 2 ? box.extent.y : -box.extent.y,
                                      i & 4 ? box.extent.z : -box.extent.z, 0.0f};
                corner[i] = xyz(vxTransformPoint(local, box.coord));
            }
            VxLineSegment edges[12];
            boxEdges(corner, edges);
            return exactCapsulePolytope(
                capsule, m, edges, 12,
                [&](const VxSphere& s, f32* d, VxHitResult* rec) { return sweepSphereOBB(s, box, m, d, rec, nullptr); },
                t, point, n);
        }
    } shape{capsule, box};
    return sweepCapsule(capsule, motion, distance, resultCapsule, resultShape, shape);
}

bool sweepCapsuleSphere(const VxCapsule& capsule, const VxSphere& sphere, const VxVector4& motion, f32* distance,
                        VxHitResult* resultCapsule, VxHitResult* resultShape) {
    if (!contactShapeValid(capsule) || !contactShapeValid(sphere) || !castMotionValid(motion)) return false;
    // A capsule whose axis has collapsed is its end sphere.
    if (vxLengthSq3(vxSub(capsule.p1, capsule.p0)) < kTinySq)
        return sweepSphereSphere(capsuleEndSphere(capsule), sphere, motion, distance, resultCapsule, resultShape);
    struct {
        const VxCapsule& capsule;
        const VxSphere& sphere;
        VxVector4 centre() const { return VxVector4{sphere.mCenterX, sphere.mCenterY, sphere.mCenterZ, 0.0f}; }
        bool staticTest(VxContact* c) const { return collideCapsuleSphere(capsule, sphere, c); }
        f32 distance(const VxVector4& p) const { return vxLengthSq3(vxSub(p, centre())); }
        f32 targetTravel(const VxVector4&, f32) const { return 0.0f; }
        // The sphere's centre moving back by m against the capsule grown by
        // the sphere's radius.
        bool exact(const VxVector4& m, f32* t, VxVector4* point, VxVector4* n) const {
            return exactRoundSweep(capsule, centre(), sphere.r, m, t, point, n);
        }
    } shape{capsule, sphere};
    return sweepCapsule(capsule, motion, distance, resultCapsule, resultShape, shape);
}

bool sweepCapsuleCapsule(const VxCapsule& capsule, const VxCapsule& other, const VxVector4& motion, f32* distance,
                         VxHitResult* resultCapsule, VxHitResult* resultShape) {
    if (!contactShapeValid(capsule) || !contactShapeValid(other) || !castMotionValid(motion)) return false;
    // Collapsed axes are end spheres.
    const bool pointP = vxLengthSq3(vxSub(capsule.p1, capsule.p0)) < kTinySq;
    const bool pointQ = vxLengthSq3(vxSub(other.p1, other.p0)) < kTinySq;
    if (pointP && pointQ)
        return sweepSphereSphere(capsuleEndSphere(capsule), capsuleEndSphere(other), motion, distance, resultCapsule,
                                 resultShape);
    if (pointP)
        return sweepSphereCapsule(capsuleEndSphere(capsule), other, motion, distance, resultCapsule, resultShape);
    if (pointQ)
        return sweepCapsuleSphere(capsule, capsuleEndSphere(other), motion, distance, resultCapsule, resultShape);
    struct {
        const VxCapsule& capsule;
        const VxCapsule& other;
        bool staticTest(VxContact* c) const { return collideCapsuleCapsule(capsule, other, c); }
        f32 distance(const VxVector4& p) const {
            return segmentPointDistanceSq(VxLineSegment{xyz(other.p0), xyz(other.p1)}, p);
        }
        f32 targetTravel(const VxVector4& p, f32) const { return castCapsuleAxisDistance(other, p); }
        bool exact(const VxVector4& m, f32* t, VxVector4* point, VxVector4* n) const {
            return exactCapsulePair(capsule, other, m, t, point, n);
        }
    } shape{capsule, other};
    return sweepCapsule(capsule, motion, distance, resultCapsule, resultShape, shape);
}

bool sweepCapsuleTriangle(const VxCapsule& capsule, const VxTriangle& triangle, const VxVector4& motion, f32* distance,
                          VxHitResult* resultCapsule, VxHitResult* resultShape) {
    if (!contactShapeValid(capsule) || !contactShapeValid(triangle) || !castMotionValid(motion)) return false;
    // A triangle without area has no face to touch.
    if (!vxTriangleNormalUsable(vxTriangleNormal(triangle))) return false;
    // A capsule whose axis has collapsed is its end sphere.
    if (vxLengthSq3(vxSub(capsule.p1, capsule.p0)) < kTinySq)
        return sweepSphereTriangle(capsuleEndSphere(capsule), triangle, motion, distance, resultCapsule, resultShape);
    struct {
        const VxCapsule& capsule;
        const VxTriangle& triangle;
        bool staticTest(VxContact* c) const {
            if (!testTriangleCapsule(triangle, capsule)) return false;
            const VxVector4 mid = vxScale(vxAdd(xyz(capsule.p0), xyz(capsule.p1)), 0.5f);
            VxHitResult near;
            triangleClosestPoint(triangle, mid, &near);
            c->normal = unitOr(vxSub(xyz(near.point), mid), VxVector4{0, -1, 0, 0});
            c->depth = 0.0f;
            return true;
        }
        f32 distance(const VxVector4& p) const {
            VxHitResult near;
            triangleClosestPoint(triangle, p, &near);
            return vxLengthSq3(vxSub(xyz(near.point), p));
        }
        // A contact on the face carries no travel; one on an edge carries the
        // edge cast's.
        f32 targetTravel(const VxVector4& p, f32 t) const { return trianglePointRegion(triangle, p) == 0 ? 0.0f : t; }
        bool exact(const VxVector4& m, f32* t, VxVector4* point, VxVector4* n) const {
            const VxLineSegment edges[3] = {{xyz(triangle.p0), xyz(triangle.p1)},
                                            {xyz(triangle.p1), xyz(triangle.p2)},
                                            {xyz(triangle.p2), xyz(triangle.p0)}};
            return exactCapsulePolytope(
                capsule, m, edges, 3,
                [&](const VxSphere& s, f32* d, VxHitResult* rec) {
                    return sweepSphereTriangle(s, triangle, m, d, rec, nullptr);
                },
                t, point, n);
        }
    } shape{capsule, triangle};
    return sweepCapsule(capsule, motion, distance, resultCapsule, resultShape, shape);
}
