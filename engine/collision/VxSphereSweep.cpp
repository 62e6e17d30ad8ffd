/*
 * Each sweep shrinks the moving sphere to its centre and grows the target by the radius, so that a
 * ray, a segment or a plane distance gives the travel. Contact at the start is settled before the
 * casts, because a cast that begins inside the grown target would not find a first touch. The
 * point a cast returns is the centre at contact, and one radius along the normal from it lies the
 * touching point. Compound targets hand on to simpler ones: the oriented box to the axis-aligned
 * one, a triangle to its plane and then to its edges. Nothing is kept between calls.
 */
#include "engine/collision/VxSphereSweep.h"

#include <cmath>

#include "engine/collision/VxCastRecord.h"
#include "engine/collision/VxContactQuery.h"
#include "engine/collision/VxRayCast.h"
#include "engine/collision/VxSegmentCast.h"
#include "engine/collision/VxTriangleContactQuery.h"
#include "engine/math/VxDistance.h"
#include "engine/math/VxOverlap.h"
#include "engine/math/VxOverlapTriangle.h"
#include "engine/math/VxShapeOps.h"

namespace {

VxVector4 sweepCentreOf(const VxSphere& s) { return VxVector4{s.mCenterX, s.mCenterY, s.mCenterZ, 0.0f}; }

// The radius travels in the position's w, where the sphere's r reads it; a w already in c is
// dropped.
VxSphere sweepSphereAt(const VxVector4& c, f32 r) {
    VxSphere s;
    s.pos = VxVector4{c.x, c.y, c.z, r};
    return s;
}

void sweepStaticTravel(f32* travel) { castPutTravel(travel, 0.0f); }

// The plane through p0 with the given n. The offset goes into the normal's w so that n . p + w is
// 0 on the plane: for n = (0, 1, 0) and p0 at height 3 it is -3.
VxPlane sweepTrianglePlane(const VxVector4& n, const VxTriangle& tri) {
    VxPlane plane;
    plane.normal = VxVector4{n.x, n.y, n.z, -vxDot3(n, tri.p0)};
    return plane;
}

// The earliest hit of the moving centre against the capsules of radius r
// along the triangle's edges; the chosen record and travel.
bool sweepTriangleEdges(const VxTriangle& tri, const VxVector4& c, f32 r, const VxVector4& motion, f32* bestT,
                        VxHitResult* best) {
    // The path has the motion's full length, so an edge out of reach is no candidate, and t is a
    // distance, not a fraction.
    const VxLineSegment path{c, vxAdd(c, vxXYZ(motion))};
    const VxVector4* corners[3] = {&tri.p0, &tri.p1, &tri.p2};
    bool found = false;
    for (int i = 0; i < 3; ++i) {
        VxHitResult rec;
        f32 t = 0.0f;
        // The sphere touches the edge when its centre reaches this capsule. The round ends cover
        // the corners, so these need no test of their own.
        const VxCapsule edge{vxXYZ(*corners[i]), vxXYZ(*corners[(i + 1) % 3]), r};
        // On a tie, as when the path runs into a shared corner, the earlier edge keeps the record.
        if (castSegmentCapsule(path, edge, &t, &rec, nullptr) && (!found || t < *bestT)) {
            found = true;
            *bestT = t;
            *best = rec;
        }
    }
    return found;
}

}  // namespace

bool sweepSphereSphere(const VxSphere& sphere, const VxSphere& target, const VxVector4& motion, f32* travel,
                       VxHitResult* h1, VxHitResult* h2) {
    if (!contactShapeValid(sphere) || !contactShapeValid(target) || !castMotionValid(motion)) return false;
    const f32 len2 = vxLengthSq3(motion);
    // A motion this short gives no direction to divide out, so it is answered as standing still,
    // touching or not.
    if (testSphereSphere(sphere, target) || len2 < kVxEpsilon) {
        sweepStaticTravel(travel);
        return collideSphereSphere(sphere, target, h1, h2);
    }
    const VxVector4 c = sweepCentreOf(sphere), c2 = sweepCentreOf(target);
    const VxRay ray{c, vxScale(vxXYZ(motion), 1.0f / std::sqrt(len2))};
    VxHitResult r1, r2;
    f32 t = 0.0f;
    // Radii 1 and 2, centres 10 apart and a motion of 8 straight at the target give a grown radius
    // of 3 and t = 7. A ray that misses leaves travel and records unwritten.
    if (!castRaySphere(ray, sweepSphereAt(c2, sphere.r + target.r), &t, &r1, &r2)) return false;
    // The ray has no end, so the motion's length is applied here: 64 > 49 in the example above. A
    // contact exactly at the end of the motion does not count.
    const bool hit = len2 > t * t;
    const VxVector4 p = r1.point;
    // p is the moving centre at contact. One radius of its own towards the target's centre gives
    // the shared surface point, 7 + 1 = 8 along the line in the example.
    const VxVector4 k = vxScale(castUnit(vxSub3(c2, p)), sphere.r);
    const VxVector4 x = vxAdd(p, k);
    castPutTravel(travel, t);
    castPut(h1, x, r1.normal, 0.0f, t, hit ? 1 : 0);
    castPut(h2, x, r2.normal, 0.0f, 0.0f, hit ? 1 : 0);
    return hit;
}

bool sweepSphereCapsule(const VxSphere& sphere, const VxCapsule& capsule, const VxVector4& motion, f32* travel,
                        VxHitResult* h1, VxHitResult* h2) {
    if (!contactShapeValid(sphere) || !contactShapeValid(capsule) || !castMotionValid(motion)) return false;
    if (vxLengthSq3(motion) < 0.001f) {
        sweepStaticTravel(travel);
        // This query takes the capsule first, so the records go in swapped; the overlap branch
        // below does the same.
        return collideCapsuleSphere(capsule, sphere, h2, h1);
    }
    // An axis this short has no usable direction, so the capsule is swept as the sphere around p0.
    if (vxDistanceSq3(capsule.p0, capsule.p1) < kVxEpsilon)
        return sweepSphereSphere(sphere, sweepSphereAt(capsule.p0, capsule.r), motion, travel, h1, h2);
    if (testCapsuleSphere(capsule, sphere)) {
        collideCapsuleSphere(capsule, sphere, h2, h1);
        sweepStaticTravel(travel);
        // testCapsuleSphere has already decided the contact, so both records are marked as hits
        // whatever the record query put there.
        if (h1) h1->hit = 1;
        if (h2) h2->hit = 1;
        return true;
    }
    const VxVector4 c = sweepCentreOf(sphere);
    const VxCapsule grown{capsule.p0, capsule.p1, capsule.r + sphere.r};
    VxHitResult r1, r2;
    f32 t = 0.0f;
    if (!castSegmentCapsule(VxLineSegment{c, vxAdd(c, vxXYZ(motion))}, grown, &t, &r1, &r2)) return false;
    if (t * t > vxLengthSq3(motion)) return false;
    // Both cast points are the moving centre on the grown surface. r1's normal points into the
    // capsule and r2's out of it, so the opposite signs lead to the same touching point.
    const VxVector4 x1 = vxMad3(r1.point, r1.normal, sphere.r);
    const VxVector4 x2 = vxMad3(r2.point, r2.normal, -sphere.r);
    castPutTravel(travel, t);
    castPut(h1, x1, r1.normal, 0.0f, t, 1);
    castPut(h2, x2, r2.normal, 0.0f, castCapsuleAxisDistance(capsule, x2), 1);
    return true;
}

bool sweepSphereAABB(const VxSphere& sphere, const VxAABB& box, const VxVector4& motion, f32* travel, VxHitResult* h1,
                     VxHitResult* h2) {
    if (!contactShapeValid(sphere) || !contactShapeValid(box) || !castMotionValid(motion)) return false;
    const f32 len2 = vxLengthSq3(motion);
    if (len2 < 0.001f) {
        sweepStaticTravel(travel);
        return collideSphereAABB(sphere, box, h1, h2);
    }
    {
        // Local records keep the caller's h1 and h2 untouched if there is no contact yet and the
        // sweep then misses.
        VxHitResult s1, s2;
        if (collideSphereAABB(sphere, box, &s1, &s2)) {
            sweepStaticTravel(travel);
            castPut(h1, s1.point, s1.normal, s1.separation, 0.0f, 1);
            castPut(h2, s2.point, s2.normal, s2.separation, 0.0f, 1);
            return true;
        }
    }
    const f32 r = sphere.r;
    const f32 len = std::sqrt(len2);
    const VxVector4 d = vxScale(vxXYZ(motion), 1.0f / len);
    const VxVector4 c = sweepCentreOf(sphere);
    // The grown box has square edges and corners where the sphere's true reach is rounded. Its
    // entry point therefore settles faces directly, but for edges and corners it just picks the
    // region that is cast again below.
    const VxAABB grown{VxVector4{box.minpos.x - r, box.minpos.y - r, box.minpos.z - r, 0.0f},
                       VxVector4{box.maxpos.x + r, box.maxpos.y + r, box.maxpos.z + r, 0.0f}};
    // The ray starts two radii behind the centre, because the centre may already be in a square
    // corner of the grown box while the sphere still clears the real one. Its t is therefore 2r
    // longer than the travel.
    const VxVector4 s = vxMad3(c, d, -2.0f * r);
    if (s.x >= grown.minpos.x && s.x <= grown.maxpos.x && s.y >= grown.minpos.y && s.y <= grown.maxpos.y &&
        s.z >= grown.minpos.z && s.z <= grown.maxpos.z)
        return false;
    VxHitResult face;
    f32 t = 0.0f;
    if (!castRayAABB(VxRay{s, d}, grown, &t, &face, nullptr) || t > 2.0f * r + len) return false;
    const VxRay ray{c, d};
    const unsigned code = aabbOutcode(box, face.point);
    // Each pair of bits belongs to one axis, so this counts the axes on which the entry point lies
    // outside the ungrown box: one means a face, two an edge, three a corner. For a box from 0 to
    // 10 and r = 1, (-1, 5, 5) is a face, (-1, -0.5, 5) an edge and (-1, -0.5, 10.5) a corner.
    const int bits = ((code & 3) != 0) + ((code & 12) != 0) + ((code & 48) != 0);
    // A point cannot be beyond both ends of one axis, so such a code names no region.
    if ((code & 3) == 3 || (code & 12) == 12 || (code & 48) == 48) return false;
    f32 n = 0.0f;
    VxHitResult chosen;
    if (bits == 1) {
        // Taking off the run-up leaves the distance from the real centre: t = 9 with r = 2 is a
        // travel of 5.
        n = t - 2.0f * r;
        chosen = face;
    } else if (bits == 2 || bits == 3) {
        bool found = false;
        f32 best = kVxFloatMax;
        auto tryCapsule = [&](const VxVector4& a, const VxVector4& b) {
            VxHitResult rec;
            f32 tc = 0.0f;
            // These rays start at the real centre, so tc is the travel itself and is held against
            // len without the 2r.
            if (castRayCapsule(ray, VxCapsule{a, b, r}, &tc, &rec, nullptr) && tc <= len && tc <= best) {
                best = tc;
                chosen = rec;
                found = true;
            }
        };
        if (bits == 2) {
            VxLineSegment edge;
            if (!aabbRegionEdge(&edge, box, code)) return false;
            tryCapsule(edge.p0, edge.p1);
        } else {
            VxVector4 corner;
            if (!aabbRegionCorner(&corner, box, code)) return false;
            // The corner sphere, and the three edges meeting at the corner:
            // the path may graze an edge before it reaches the corner. Like
            // every candidate, the corner counts only within the motion.
            VxHitResult rec;
            f32 tc = 0.0f;
            if (castRaySphere(ray, sweepSphereAt(corner, r), &tc, &rec, nullptr) && tc <= len) {
                best = tc;
                chosen = rec;
                found = true;
            }
            const f32 lo[3] = {box.minpos.x, box.minpos.y, box.minpos.z};
            const f32 hi[3] = {box.maxpos.x, box.maxpos.y, box.maxpos.z};
            // Each edge runs from the corner to the opposite end of one axis. The comparison is
            // exact, so it relies on the corner carrying the box's own coordinates.
            for (int axis = 0; axis < 3; ++axis) {
                VxVector4 other = corner;
                const f32 at = (&corner.x)[axis];
                (&other.x)[axis] = at == lo[axis] ? hi[axis] : lo[axis];
                tryCapsule(corner, other);
            }
        }
        if (!found) return false;
        n = best;
    } else {
        return false;
    }
    // A negative n means the face was entered during the run-up, behind the real centre: the
    // sphere is already past it.
    if (n < 0.0f) return false;
    const VxVector4 x = vxMad3(chosen.point, chosen.normal, r);
    castPutTravel(travel, n);
    castPut(h1, x, chosen.normal, 0.0f, n, 1);
    castPut(h2, x, castNeg(chosen.normal), 0.0f, 0.0f, 1);
    return true;
}

bool sweepSphereOBB(const VxSphere& sphere, const VxOBB& box, const VxVector4& motion, f32* travel, VxHitResult* h1,
                    VxHitResult* h2) {
    if (!contactShapeValid(sphere) || !contactShapeValid(box) || !castMotionValid(motion)) return false;
    if (vxLengthSq3(motion) < 0.001f) {
        sweepStaticTravel(travel);
        return collideOBBSphere(box, sphere, h2, h1);
    }
    const CastBoxFrame frame(box);
    // One radius has to serve all directions, so the longest row decides. Rows with squared
    // lengths 1, 1 and 4 turn a radius of 0.5 into 1.
    f32 scale2 = 0.0f;
    for (int row = 0; row < 3; ++row) {
        const VxVector4 v = vxRow(frame.toBox, row);
        const f32 l2 = vxDot4(v, v);
        if (l2 > scale2) scale2 = l2;
    }
    const VxSphere local = sweepSphereAt(frame.pointIn(sphere.pos), sphere.r * std::sqrt(scale2));
    if (!sweepSphereAABB(local, castBoxOfExtents(box), frame.vectorIn(motion), travel, h1, h2)) return false;
    frame.carryBack(h1);
    frame.carryBack(h2);
    return true;
}

bool sweepSpherePlane(const VxSphere& sphere, const VxPlane& plane, const VxVector4& motion, f32* travel,
                      VxHitResult* h1, VxHitResult* h2) {
    if (!contactShapeValid(sphere) || !contactShapeValid(plane) || !castMotionValid(motion)) return false;
    if (collideSpherePlane(sphere, plane, h1, h2)) {
        sweepStaticTravel(travel);
        return true;
    }
    const VxVector4 n = vxXYZ(plane.normal);
    const VxVector4 m = vxXYZ(motion);
    const f32 g = vxDot3(m, n);
    // g is the divisor below. It is not divided by the motion's length, so a very short motion
    // counts as parallel whatever its direction.
    if (std::fabs(g) < 1e-4f) {
        const VxVector4 zero{0.0f, 0.0f, 0.0f, 0.0f};
        castPut(h1, zero, zero, 0.0f, 0.0f, 0);
        castPut(h2, zero, zero, 0.0f, 0.0f, 0);
        return false;
    }
    const VxVector4 c = sweepCentreOf(sphere);
    const f32 e = vxDot3(n, c) + plane.dist;
    const f32 r = sphere.r;
    const bool front = e >= 0.0f;
    // f is the share of the motion after which the centre is one radius from the plane, on the
    // side it started from. With the normal +y through the origin, the centre at height 5, r = 1
    // and a motion of 8 straight down, e = 5, g = -8 and f = 0.5: the centre is then at height 1
    // and t is 4.
    const f32 f = (front ? e - r : e + r) / -g;
    const VxVector4 x = vxMad3(vxMad3(c, m, f), n, front ? -r : r);
    const VxVector4 side = front ? n : castNeg(n);
    const bool hit = f >= 0.0f && f <= 1.0f;
    // A motion away from the plane makes f negative and t with it; both still reach the caller,
    // with hit 0.
    const f32 t = std::sqrt(vxLengthSq3(m)) * f;
    castPutTravel(travel, t);
    castPut(h1, x, castNeg(side), 0.0f, t, hit ? 1 : 0);
    castPut(h2, x, side, 0.0f, 0.0f, hit ? 1 : 0);
    return hit;
}

bool sweepSpherePlaneXZ(const VxSphere& sphere, const VxPlaneXZ& plane, const VxVector4& motion, f32* travel,
                        VxHitResult* h1, VxHitResult* h2) {
    if (!contactShapeValid(sphere) || !contactShapeValid(plane) || !castMotionValid(motion)) return false;
    // The normal is +y, so e is the height of the centre above the plane: with dist = -2 the plane
    // lies at y = 2.
    const f32 e = plane.dist + sphere.mCenterY;
    const f32 r = sphere.r;
    if (r >= std::fabs(e)) {
        collideSpherePlaneXZ(sphere, plane, h1, h2);
        sweepStaticTravel(travel);
        return true;
    }
    // A level motion leaves travel and records as they were, unlike the parallel case in
    // sweepSpherePlane.
    if (std::fabs(motion.y) < 0.001f) return false;
    const bool front = e >= 0.0f;
    const f32 f = (front ? e - r : e + r) / -motion.y;
    const VxVector4 x{sphere.mCenterX + motion.x * f, sphere.mCenterY + motion.y * f + (front ? -r : r),
                      sphere.mCenterZ + motion.z * f, 0.0f};
    const VxVector4 side{0.0f, front ? 1.0f : -1.0f, 0.0f, 0.0f};
    const bool hit = f >= 0.0f && f <= 1.0f;
    const f32 t = vxLength3(vxXYZ(motion)) * f;
    castPutTravel(travel, t);
    castPut(h1, x, castNeg(side), 0.0f, t, hit ? 1 : 0);
    castPut(h2, x, side, 0.0f, 0.0f, hit ? 1 : 0);
    return hit;
}

bool sweepSphereTriangle(const VxSphere& sphere, const VxTriangle& tri, const VxVector4& motion, f32* travel,
                         VxHitResult* h1, VxHitResult* h2) {
    if (!contactShapeValid(sphere) || !contactShapeValid(tri) || !castMotionValid(motion)) return false;
    const VxVector4 n = vxTriangleNormal(tri);
    if (!vxTriangleNormalUsable(n)) return false;
    VxHitResult rec;
    f32 t = 0.0f;
    // The triangle lies in its plane, so a sphere that does not reach the plane within the motion
    // cannot reach the triangle. On success rec holds the sphere's record, with the distance
    // travelled as param.
    if (!sweepSpherePlane(sphere, sweepTrianglePlane(n, tri), motion, &t, &rec, nullptr)) return false;
    const int region = trianglePointRegion(tri, rec.point);
    bool onFace = false;
    if (region == 0) {
        // A param of 0 marks a plane touched from the start. That record describes the plane, so
        // the triangle's own static contact replaces it.
        if (rec.param == 0.0f) collideTriangleSphere(tri, sphere, nullptr, &rec);
        onFace = true;
    } else if (sphere.r > rec.param && collideTriangleSphere(tri, sphere, nullptr, &rec)) {
        // The plane contact is off the face, yet the sphere overlaps the rim from the start: a
        // contact without travel.
        onFace = true;
        t = 0.0f;
    }
    if (onFace) {
        rec.hit = 1;
        castPutTravel(travel, rec.param);
        if (h1) h1->copyHitResultPoints(rec);
        castPut(h2, rec.point, castNeg(rec.normal), rec.separation, 0.0f, 1);
        return true;
    }
    // The plane contact lies off the face: the sphere meets the rim first, on
    // whichever edge its path reaches earliest.
    if (!sweepTriangleEdges(tri, sweepCentreOf(sphere), sphere.r, motion, &t, &rec)) return false;
    const VxVector4 x = vxMad3(rec.point, rec.normal, sphere.r);
    castPutTravel(travel, t);
    castPut(h1, x, rec.normal, rec.separation, t, 1);
    castPut(h2, x, castNeg(rec.normal), rec.separation, t, 1);
    return true;
}

bool sweepSphereMeshTriangle(const VxSphere& sphere, const VxTriangle& tri, const VxVector4& n, const VxVector4& motion,
                             VxHitResult* h1, bool edgeAB, bool edgeBC, bool edgeCA) {
    if (!contactShapeValid(sphere) || !contactShapeValid(tri) || !castFinite3(n) || !castMotionValid(motion))
        return false;
    if (!vxTriangleNormalUsable(vxTriangleNormal(tri))) return false;
    VxHitResult rec;
    // The plane uses the mesh's n, not the normal computed from the corners, so a plane contact is
    // reported along n.
    if (!sweepSpherePlane(sphere, sweepTrianglePlane(vxXYZ(n), tri), motion, nullptr, &rec, nullptr)) return false;
    const int region = trianglePointRegion(tri, rec.point);
    auto answer = [&](bool hit) {
        if (hit && h1) h1->copyHitResultPoints(rec);
        return hit;
    };
    if (region == 0) return answer(true);
    if (testTriangleSphere(tri, sphere)) {
        if (rec.param == 0.0f) collideTriangleSphere(tri, sphere, nullptr, &rec);
        return answer(true);
    }
    if (vxLengthSq3(motion) < kVxEpsilon) return answer(collideTriangleSphere(tri, sphere, nullptr, &rec));
    // AB serves regions 1 and 3, BC regions 4 and 5, CA regions 2 and 6. A corner region is thus
    // tested against one of its two edges.
    const VxVector4 *a = &tri.p0, *b = &tri.p1;
    bool rounded = edgeAB;
    if (region == 4 || region == 5) {
        a = &tri.p1;
        b = &tri.p2;
        rounded = edgeBC;
    } else if (region == 2 || region == 6) {
        a = &tri.p2;
        b = &tri.p0;
        rounded = edgeCA;
    }
    if (rounded) {
        const VxVector4 c = sweepCentreOf(sphere);
        if (!castSegmentCapsule(VxLineSegment{c, vxAdd(c, vxXYZ(motion))}, VxCapsule{vxXYZ(*a), vxXYZ(*b), sphere.r},
                                nullptr, &rec, nullptr))
            return false;
        rec.point = vxMad3(rec.point, rec.normal, sphere.r);
        return answer(true);
    }
    // Without rounding there is no capsule to cast against: the plane record stands if its point
    // is within about 0.032, the root of 0.001, of the edge.
    return answer(segmentPointDistanceSq(VxLineSegment{*a, *b}, rec.point) < 0.001f);
}
