#include "engine/collision/VxCapsuleSweep.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/collision/VxCastRecord.h"
#include "engine/collision/VxCollisionGjk.h"
#include "engine/collision/VxContactQuery.h"
#include "engine/collision/VxSphereSweep.h"
#include "engine/collision/sCollisionScrInfo.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxContact.h"
#include "engine/math/VxDistance.h"
#include "engine/math/VxOverlapTriangle.h"
#include "engine/math/VxPointContact.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"

namespace {

constexpr f32 kTinySq = kVxEpsilon;
constexpr f32 kNever = 2.0f;  // a fraction past every motion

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

// The first fraction in [0, 1] at which the point o + m t is within r of c.
f32 raySphere(const VxVector4& o, const VxVector4& m, const VxVector4& c, f32 r) {
    const VxVector4 s = vxSub(o, c);
    const f32 a = vxDot3(m, m), b = vxDot3(s, m), cc = vxDot3(s, s) - r * r;
    if (cc <= 0.0f) return 0.0f;
    const f32 disc = b * b - a * cc;
    if (a <= 0.0f || b > 0.0f || disc < 0.0f) return kNever;
    const f32 t = (-b - std::sqrt(disc)) / a;
    return t >= 0.0f && t <= 1.0f ? t : kNever;
}

// The same against the capsule (p, q, r).
f32 rayCapsule(const VxVector4& o, const VxVector4& m, const VxVector4& p, const VxVector4& q, f32 r) {
    f32 best = std::min(raySphere(o, m, p, r), raySphere(o, m, q, r));
    const VxVector4 axis = vxSub(q, p);
    const f32 len = vxLength3(axis);
    if (len * len < kTinySq) return best;
    const VxVector4 u = vxScale(axis, 1.0f / len);
    const VxVector4 s = vxSub(o, p);
    const VxVector4 sp = vxSub(s, vxScale(u, vxDot3(s, u)));
    const VxVector4 mp = vxSub(m, vxScale(u, vxDot3(m, u)));
    const f32 a = vxDot3(mp, mp), b = vxDot3(sp, mp), c = vxDot3(sp, sp) - r * r;
    f32 t = kNever;
    if (c <= 0.0f) {
        t = 0.0f;
    } else if (a > 0.0f && b <= 0.0f && b * b - a * c >= 0.0f) {
        t = (-b - std::sqrt(b * b - a * c)) / a;
    }
    if (t >= 0.0f && t <= 1.0f) {
        const f32 along = vxDot3(vxAdd(s, vxScale(m, t)), u);
        if (along >= 0.0f && along <= len) best = std::min(best, t);
    }
    return best;
}

// The exact sweeps of a sphere (centre o, radius r) by m: the fraction and
// the contact point on the shape, or kNever.
struct SphereHit {
    f32 t = kNever;
    VxVector4 point{0, 0, 0, 0};
};

SphereHit sweepSphereBox(const VxVector4& o, f32 r, const VxVector4& m, const VxAABB& box) {
    SphereHit hit;
    const f32 lo[3] = {box.minpos.x, box.minpos.y, box.minpos.z}, hi[3] = {box.maxpos.x, box.maxpos.y, box.maxpos.z};
    const f32 oc[3] = {o.x, o.y, o.z}, mc[3] = {m.x, m.y, m.z};
    // Faces: the slab entry of the box grown by r, kept when the entry point
    // lies over the face itself.
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            const f32 plane = side ? hi[axis] + r : lo[axis] - r;
            if (std::fabs(mc[axis]) < 1e-12f) continue;
            const f32 t = (plane - oc[axis]) / mc[axis];
            if (t < 0.0f || t > 1.0f || (side ? mc[axis] > 0.0f : mc[axis] < 0.0f)) continue;
            bool over = true;
            for (int k = 0; k < 3; ++k) {
                if (k == axis) continue;
                const f32 v = oc[k] + mc[k] * t;
                over = over && v >= lo[k] && v <= hi[k];
            }
            if (over && t < hit.t) hit.t = t;
        }
    }
    // Edges (their ends cover the corners).
    for (int axis = 0; axis < 3; ++axis) {
        const int k1 = (axis + 1) % 3, k2 = (axis + 2) % 3;
        for (int c = 0; c < 4; ++c) {
            f32 a[3], b[3];
            a[axis] = lo[axis];
            b[axis] = hi[axis];
            a[k1] = b[k1] = (c & 1) ? hi[k1] : lo[k1];
            a[k2] = b[k2] = (c & 2) ? hi[k2] : lo[k2];
            hit.t =
                std::min(hit.t, rayCapsule(o, m, VxVector4{a[0], a[1], a[2], 0}, VxVector4{b[0], b[1], b[2], 0}, r));
        }
    }
    if (hit.t <= 1.0f) aabbClosestPoint(box, vxAdd(o, vxScale(m, hit.t)), &hit.point);
    return hit;
}

VxSphere capsuleEndSphere(const VxCapsule& capsule) {
    VxSphere s;
    s.pos = VxVector4{capsule.p0.x, capsule.p0.y, capsule.p0.z, capsule.r};
    return s;
}

// A capsule sweep: the static test, the coarse cast, the sphere, the exact
// sweep. Shape supplies staticTest(contact), cast(gjk, pair, ray, record),
// distance(point) and sweep(centre, r, motion) -> SphereHit.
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
    const VxCollisionGjk gjk(0.75f, 64, 0.001f, 0.001f);
    VxHitResult coarse;
    coarse.separation = kVxFloatMax;
    if (!shape.cast(gjk, vxScale(xyz(motion), -1.0f), &coarse)) return false;
    const f32 t = coarse.param;
    const VxVector4 m = xyz(motion);
    const VxVector4 centre = sphereCentre(vxAdd(p0, vxScale(m, t)), vxAdd(p1, vxScale(m, t)));
    const SphereHit hit = shape.sweep(centre, capsule.r, m);
    if (hit.t > 1.0f) return false;
    const VxVector4 at = vxAdd(centre, vxScale(m, hit.t));
    const VxVector4 n = unitOr(vxSub(hit.point, at), unitOr(m, VxVector4{0, 1, 0, 0}));
    const f32 travelled = hit.t * vxLength3(m);
    if (distance) *distance = travelled;
    if (resultCapsule) resultCapsule->setHitResult(vxAdd(at, vxScale(n, capsule.r)), n, 0.0f, travelled, 1);
    if (resultShape) resultShape->setHitResult(hit.point, vxScale(n, -1.0f), 0.0f, travelled, 1);
    return true;
}

}  // namespace

bool sweepCapsuleAABB(const VxCapsule& capsule, const VxAABB& box, const VxVector4& motion, f32* distance,
                      VxHitResult* resultCapsule, VxHitResult* resultShape) {
    if (!contactShapeValid(capsule) || !contactShapeValid(box) || !castFinite3(motion)) return false;
    // A capsule whose axis has collapsed is its end sphere.
    if (vxLengthSq3(vxSub(capsule.p1, capsule.p0)) < kTinySq)
        return sweepSphereAABB(capsuleEndSphere(capsule), box, motion, distance, resultCapsule, resultShape);
    struct {
        const VxCapsule& capsule;
        const VxAABB& box;
        bool staticTest(VxContact* c) const { return collideCapsuleAABB(capsule, box, c); }
        bool cast(const VxCollisionGjk& gjk, const VxVector4& ray, VxHitResult* rec) const {
            ConvexPair pair;
            pair.shapeA = &capsule;
            pair.shapeB = &box;
            return gjk.castCapsuleAABB(pair, ray, rec, nullptr);
        }
        f32 distance(const VxVector4& p) const { return aabbPointDistanceSq(box, p); }
        SphereHit sweep(const VxVector4& o, f32 r, const VxVector4& m) const { return sweepSphereBox(o, r, m, box); }
    } shape{capsule, box};
    return sweepCapsule(capsule, motion, distance, resultCapsule, resultShape, shape);
}

bool sweepCapsuleOBB(const VxCapsule& capsule, const VxOBB& box, const VxVector4& motion, f32* distance,
                     VxHitResult* resultCapsule, VxHitResult* resultShape) {
    if (!contactShapeValid(capsule) || !contactShapeValid(box) || !castFinite3(motion)) return false;
    // A capsule whose axis has collapsed is its end sphere.
    if (vxLengthSq3(vxSub(capsule.p1, capsule.p0)) < kTinySq)
        return sweepSphereOBB(capsuleEndSphere(capsule), box, motion, distance, resultCapsule, resultShape);
    struct {
        const VxCapsule& capsule;
        const VxOBB& box;
        bool staticTest(VxContact* c) const { return collideCapsuleOBB(capsule, box, c); }
        bool cast(const VxCollisionGjk& gjk, const VxVector4& ray, VxHitResult* rec) const {
            ConvexPair pair;
            pair.shapeA = &capsule;
            pair.shapeB = &box;
            return gjk.castCapsuleOBB(pair, ray, rec, nullptr);
        }
        f32 distance(const VxVector4& p) const {
            VxVector4 q;
            return obbClosestPoint(box, p, &q);
        }
        SphereHit sweep(const VxVector4& o, f32 r, const VxVector4& m) const {
            // In the box's frame the box is axis-aligned.
            VxMatrix inv;
            vxInverseOrIdentity(box.coord, &inv);
            const VxVector4 lo = xyz(vxTransformPoint(o, inv));
            const VxVector4 lm = vxTransformVector(m, inv);
            const VxAABB local{vxScale(xyz(box.extent), -1.0f), xyz(box.extent)};
            SphereHit hit = sweepSphereBox(lo, r, lm, local);
            if (hit.t <= 1.0f) hit.point = xyz(vxTransformPoint(hit.point, box.coord));
            return hit;
        }
    } shape{capsule, box};
    return sweepCapsule(capsule, motion, distance, resultCapsule, resultShape, shape);
}

bool sweepCapsuleSphere(const VxCapsule& capsule, const VxSphere& sphere, const VxVector4& motion, f32* distance,
                        VxHitResult* resultCapsule, VxHitResult* resultShape) {
    if (!contactShapeValid(capsule) || !contactShapeValid(sphere) || !castFinite3(motion)) return false;
    // A capsule whose axis has collapsed is its end sphere.
    if (vxLengthSq3(vxSub(capsule.p1, capsule.p0)) < kTinySq)
        return sweepSphereSphere(capsuleEndSphere(capsule), sphere, motion, distance, resultCapsule, resultShape);
    struct {
        const VxCapsule& capsule;
        const VxSphere& sphere;
        VxVector4 centre() const { return VxVector4{sphere.mCenterX, sphere.mCenterY, sphere.mCenterZ, 0.0f}; }
        bool staticTest(VxContact* c) const { return collideCapsuleSphere(capsule, sphere, c); }
        bool cast(const VxCollisionGjk& gjk, const VxVector4& ray, VxHitResult* rec) const {
            ConvexPair pair;
            pair.shapeA = &capsule;
            pair.shapeB = &sphere;
            return gjk.castCapsuleSphere(pair, ray, rec, nullptr);
        }
        f32 distance(const VxVector4& p) const { return vxLengthSq3(vxSub(p, centre())); }
        SphereHit sweep(const VxVector4& o, f32 r, const VxVector4& m) const {
            SphereHit hit;
            hit.t = raySphere(o, m, centre(), r + sphere.r);
            if (hit.t <= 1.0f) {
                const VxVector4 at = vxAdd(o, vxScale(m, hit.t));
                hit.point = vxAdd(centre(), vxScale(unitOr(vxSub(at, centre()), VxVector4{0, 1, 0, 0}), sphere.r));
            }
            return hit;
        }
    } shape{capsule, sphere};
    return sweepCapsule(capsule, motion, distance, resultCapsule, resultShape, shape);
}

bool sweepCapsuleCapsule(const VxCapsule& capsule, const VxCapsule& other, const VxVector4& motion, f32* distance,
                         VxHitResult* resultCapsule, VxHitResult* resultShape) {
    if (!contactShapeValid(capsule) || !contactShapeValid(other) || !castFinite3(motion)) return false;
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
        bool cast(const VxCollisionGjk& gjk, const VxVector4& ray, VxHitResult* rec) const {
            ConvexPair pair;
            pair.shapeA = &capsule;
            pair.shapeB = &other;
            return gjk.castCapsuleCapsule(pair, ray, rec, nullptr);
        }
        f32 distance(const VxVector4& p) const {
            return segmentPointDistanceSq(VxLineSegment{xyz(other.p0), xyz(other.p1)}, p);
        }
        SphereHit sweep(const VxVector4& o, f32 r, const VxVector4& m) const {
            SphereHit hit;
            hit.t = rayCapsule(o, m, xyz(other.p0), xyz(other.p1), r + other.r);
            if (hit.t <= 1.0f) {
                const VxVector4 at = vxAdd(o, vxScale(m, hit.t));
                VxVector4 offset, closest;
                f32 s;
                segmentClosestPoint(VxLineSegment{xyz(other.p0), xyz(other.p1)}, at, &offset, &closest, &s);
                hit.point = vxAdd(xyz(closest), vxScale(unitOr(vxSub(at, closest), VxVector4{0, 1, 0, 0}), other.r));
            }
            return hit;
        }
    } shape{capsule, other};
    return sweepCapsule(capsule, motion, distance, resultCapsule, resultShape, shape);
}

bool sweepCapsuleTriangle(const VxCapsule& capsule, const VxTriangle& triangle, const VxVector4& motion, f32* distance,
                          VxHitResult* resultCapsule, VxHitResult* resultShape) {
    if (!contactShapeValid(capsule) || !contactShapeValid(triangle) || !castFinite3(motion)) return false;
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
        bool cast(const VxCollisionGjk& gjk, const VxVector4& ray, VxHitResult* rec) const {
            ConvexPair pair;
            pair.shapeA = &capsule;
            pair.shapeB = &triangle;
            return gjk.castCapsuleTriangle(pair, ray, rec, nullptr);
        }
        f32 distance(const VxVector4& p) const {
            VxHitResult near;
            triangleClosestPoint(triangle, p, &near);
            return vxLengthSq3(vxSub(xyz(near.point), p));
        }
        SphereHit sweep(const VxVector4& o, f32 r, const VxVector4& m) const {
            SphereHit hit;
            VxSphere s;
            s.pos = VxVector4{o.x, o.y, o.z, r};
            f32 length = 0.0f;
            if (!sCollision::sweepSphereTriangle(s, triangle.p0, triangle.p1, triangle.p2, m, &length)) return hit;
            const f32 len = vxLength3(m);
            hit.t = len > 0.0f ? length / len : 0.0f;
            VxHitResult near;
            triangleClosestPoint(triangle, vxAdd(o, vxScale(m, hit.t)), &near);
            hit.point = xyz(near.point);
            return hit;
        }
    } shape{capsule, triangle};
    return sweepCapsule(capsule, motion, distance, resultCapsule, resultShape, shape);
}
