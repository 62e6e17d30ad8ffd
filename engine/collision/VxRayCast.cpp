/*
 * Solves ray casts in closed form, as a root along the ray that is then checked against the extent
 * of the shape. Both oriented box casts go through rayCastBox in the box's frame, and the capsule
 * cast combines a cylinder quadratic with line casts of its two end spheres. The vertical casts
 * either build a unit ray and call the general cast or use a shorter form of it in which x and z
 * stay fixed. Input is checked before any output is written, and the functions share no mutable
 * state.
 */
#include "engine/collision/VxRayCast.h"

#include <cmath>

#include "engine/collision/VxCastRecord.h"
#include "engine/collision/VxContactQuery.h"
#include "engine/math/VxDistance.h"
#include "engine/math/VxPointContact.h"
#include "engine/math/VxShapeOps.h"

namespace {

constexpr f32 kRayRootFlat = 1e-4f;  // r^2 - q below this: tangent, one root
// Bound on 1 - |cos| between ray and capsule axis: a ray within about 2.6 degrees of the axis is
// treated as running along it.
constexpr f32 kRayAxisParallel = 0.001f;

VxVector4 rayCentreOf(const VxSphere& s) { return VxVector4{s.mCenterX, s.mCenterY, s.mCenterZ, 0.0f}; }

bool rayCastValid(const VxRay& ray) { return castFinite3(ray.from) && castFinite3(ray.dir); }
// Rejects a direction too short to use but does not measure it against 1; unit length remains the
// caller's duty, since the sphere and capsule roots are distances along dir.
bool rayUnitValid(const VxRay& ray) { return rayCastValid(ray) && vxLengthSq3(ray.dir) >= kVxEpsilon; }

VxSphere raySphereAt(const VxVector4& c, f32 r) {
    VxSphere s;
    // The radius travels in the fourth component of pos, which is why rayCentreOf clears that
    // component before the centre enters vector arithmetic.
    s.pos = VxVector4{c.x, c.y, c.z, r};
    return s;
}

// The box cast in the box's own frame (centre c, half extents e), without
// input checks.
bool rayCastBox(const VxVector4& o, const VxVector4& d, const VxAABB& box, f32* travel, VxHitResult* h1,
                VxHitResult* h2) {
    const VxVector4 c = vxScale(vxAdd(vxXYZ(box.minpos), vxXYZ(box.maxpos)), 0.5f);
    const VxVector4 e = vxSub3(box.maxpos, c);
    const VxVector4 ol = vxSub3(o, c);
    // The bounds are inclusive, so a start exactly on a face looks for the exit face.
    const bool inside = o.x >= box.minpos.x && o.x <= box.maxpos.x && o.y >= box.minpos.y && o.y <= box.maxpos.y &&
        o.z >= box.minpos.z && o.z <= box.maxpos.z;
    const f32 oc[3] = {ol.x, ol.y, ol.z}, dc[3] = {d.x, d.y, d.z}, ec[3] = {e.x, e.y, e.z};
    // At most one face per axis can be the answer, so three tries are enough. Half extent 1,
    // origin -5 and direction +1 on an axis give sign -1, side 5 - 1 = 4, k = -1 and t = 4; from
    // the centre the offset flips, side is 1 and the exit lies at t = 1.
    for (int i = 0; i < 3; ++i) {
        // The axis pointing against the ray, with the offset of the face the
        // ray enters (from outside) or leaves (from inside).
        const f32 sign = dc[i] < 0.0f ? 1.0f : -1.0f;
        const f32 offset = inside ? ec[i] : -ec[i];
        const f32 side = sign * oc[i] + offset;
        const f32 k = sign * dc[i];
        // A negative side means the origin is already past the plane of the entry face, so the ray
        // cannot enter there. A tiny k means the ray runs along the face, and dividing by it would
        // blow up.
        if (side < 0.0f || std::fabs(k) < 1e-5f) continue;
        const f32 t = -side / k;
        if (t < 0.0f) continue;
        // The two axes spanning the face, in cyclic order: for i = 1 they are z and x.
        const int a = (i + 1) % 3, b = (i + 2) % 3;
        const f32 pa = oc[a] + dc[a] * t, pb = oc[b] + dc[b] * t;
        // Also inclusive, so a hit on an edge shared by two faces goes to the axis tried first.
        if (std::fabs(pa) > ec[a] || std::fabs(pb) > ec[b]) continue;
        VxVector4 n{0.0f, 0.0f, 0.0f, 0.0f};
        (&n.x)[i] = sign;
        // The roots were found relative to the centre; adding c returns the point to the frame of
        // the box argument.
        const VxVector4 p = vxAdd(vxMad3(ol, d, t), c);
        // n points against the ray. From outside that is out of the box and must be turned; from
        // inside it already points from the exit face inward.
        const VxVector4 into = inside ? n : castNeg(n);
        castPutTravel(travel, t);
        castPut(h1, p, into, 0.0f, t, 1);
        castPut(h2, p, castNeg(into), 0.0f, 0.0f, 1);
        return true;
    }
    return false;
}

// The capsule cast's end sphere: the line cast of that sphere turned into
// the capsule's records (H1 into the capsule, H2 out of it with the axis
// distance).
bool rayCapSphere(const VxLine& line, const VxCapsule& capsule, const VxVector4& centre, bool exitRoot, f32* t,
                  VxHitResult* rec) {
    VxHitResult r1;
    const bool hit = castLineSphereRoot(line, raySphereAt(centre, capsule.r), exitRoot, t, &r1, nullptr);
    // The normal is still the outward one of castLineSphereRoot here; capAnswer turns it for H1.
    // On a miss rec keeps its old content.
    if (hit) *rec = r1;
    return hit;
}

}  // namespace

// Projects the centre on the line and steps back or forward by half the chord. With h = 10, q = 9
// and r = 5 the half chord is sqrt(25 - 9) = 4, so the entry is at 6 and the exit at 14. No sign
// test is made on the travel; callers that need a point ahead of the origin, such as
// castRayCapsule, test it themselves.
bool castLineSphereRoot(const VxLine& line, const VxSphere& sphere, bool exitRoot, f32* travel, VxHitResult* h1,
                        VxHitResult* h2) {
    if (!castFinite3(line.from) || !castFinite3(line.dir) || !contactShapeValid(sphere)) return false;
    const VxVector4 c = rayCentreOf(sphere);
    f32 h = 0.0f;
    const f32 q = linePointDistanceSq(line, c, &h);
    const f32 r2 = sphere.r * sphere.r;
    if (r2 < q) return false;
    // Near tangency the two roots are merged into the point closest to the centre.
    f32 f = r2 - q > kRayRootFlat ? std::sqrt(r2 - q) : 0.0f;
    if (exitRoot) f = -f;
    const f32 t = h - f;
    const VxVector4 p = vxMad3(line.from, line.dir, t);
    const VxVector4 n = castUnit(vxSub3(p, c));
    castPutTravel(travel, t);
    castPut(h1, p, n, 0.0f, t, 1);
    castPut(h2, p, castNeg(n), 0.0f, 0.0f, 1);
    return true;
}

bool castRaySphere(const VxRay& ray, const VxSphere& sphere, f32* travel, VxHitResult* h1, VxHitResult* h2) {
    if (!rayUnitValid(ray) || !contactShapeValid(sphere)) return false;
    const VxVector4 c = rayCentreOf(sphere);
    const f32 r2 = sphere.r * sphere.r;
    // Must be known before the test of h: a centre behind the origin is a miss from outside, but
    // from inside the ray still has to leave the sphere.
    const bool inside = vxDistanceSq3(ray.from, c) <= r2;
    f32 h = 0.0f;
    const f32 q = linePointDistanceSq(VxLine{ray.from, ray.dir}, c, &h);
    if (h < 0.0f && !inside) return false;
    if (r2 < q) return false;
    f32 f = r2 - q > kRayRootFlat ? std::sqrt(r2 - q) : 0.0f;
    // From inside the far root is taken: the ray reports where it leaves.
    if (h < 0.0f || inside) f = -f;
    // A start at the centre of a sphere of radius 2 has h = 0 and f = -2, so it leaves at t = 2.
    const f32 t = h - f;
    const VxVector4 p = vxMad3(ray.from, ray.dir, t);
    const VxVector4 n = castUnit(vxSub3(p, c));
    castPutTravel(travel, t);
    // H1's normal points toward the centre even when the ray is leaving, the reverse of what
    // castLineSphereRoot writes to its h1.
    castPut(h1, p, castNeg(n), 0.0f, t, 1);
    castPut(h2, p, n, 0.0f, 0.0f, 1);
    return true;
}

bool castRayAABB(const VxRay& ray, const VxAABB& box, f32* travel, VxHitResult* h1, VxHitResult* h2) {
    if (!rayCastValid(ray) || !contactShapeValid(box)) return false;
    return rayCastBox(vxXYZ(ray.from), vxXYZ(ray.dir), box, travel, h1, h2);
}

bool castRayOBB(const VxRay& ray, const VxOBB& box, f32* travel, VxHitResult* h1, VxHitResult* h2) {
    if (!rayCastValid(ray) || !contactShapeValid(box)) return false;
    const CastBoxFrame frame(box);
    if (!rayCastBox(frame.pointIn(ray.from), frame.vectorIn(ray.dir), castBoxOfExtents(box), travel, h1, h2))
        return false;
    // The records are carried back to world space, while travel stays as rayCastBox measured it.
    // This comes after the hit test because a miss leaves the records unwritten.
    frame.carryBack(h1);
    frame.carryBack(h2);
    return true;
}

// Intersects the infinite cylinder about the axis first, then replaces each root that falls beyond
// an end of the axis by a root of that end's sphere. Rays along the axis are split off beforehand
// because the quadratic degenerates for them.
bool castRayCapsule(const VxRay& ray, const VxCapsule& capsule, f32* travel, VxHitResult* h1, VxHitResult* h2) {
    if (!rayUnitValid(ray) || !contactShapeValid(capsule)) return false;
    const VxVector4 a = vxXYZ(capsule.p0), b = vxXYZ(capsule.p1);
    const VxVector4 o = vxXYZ(ray.from), d = vxXYZ(ray.dir);
    const VxVector4 w = vxSub3(b, a);
    // An axis this short has no usable direction, and scaling by 1 / len would blow up; the
    // capsule is then the sphere at p0, and H2's param is 0 as in castRaySphere.
    if (vxLengthSq3(w) < kVxEpsilon) return castRaySphere(ray, raySphereAt(a, capsule.r), travel, h1, h2);
    const bool inside = capsuleContainsPoint(capsule, o);
    const f32 len = vxLength3(w);
    const VxVector4 u = vxScale(w, 1.0f / len);
    const f32 r2 = capsule.r * capsule.r;
    const VxLine line{o, d};
    const f32 ud = vxDot3(u, d);

    // Writes an end-sphere answer in the capsule's convention; H2's travel
    // is the axis distance of the point, or 0 along the axis.
    auto capAnswer = [&](const VxHitResult& rec, f32 t, bool hit, bool alongAxis) {
        // A missed end sphere still gets its travel and points written here, with the hit flag 0.
        const u8 flag = hit ? 1 : 0;
        castPutTravel(travel, t);
        castPut(h1, rec.point, castNeg(rec.normal), 0.0f, t, flag);
        castPut(h2, rec.point, rec.normal, 0.0f, alongAxis ? 0.0f : castCapsuleAxisDistance(capsule, rec.point), flag);
        return hit;
    };

    if (1.0f - std::fabs(ud) <= kRayAxisParallel) {
        // Lines farther apart than the radius miss the end spheres too, so neither needs casting.
        if (lineLineClosest(line, VxLine{a, u}, nullptr, nullptr, kRayAxisParallel) > r2) return false;
        // From outside the ray enters at the end it meets first, from inside it leaves at the end
        // it runs toward: along +u that is a from outside and b from inside, along -u the reverse.
        const VxVector4 cap = inside == (ud >= 0.0f) ? b : a;
        VxHitResult rec;
        f32 t = 0.0f;
        // A negative root means the capsule lies behind the origin.
        if (!rayCapSphere(line, capsule, cap, inside, &t, &rec) || t < 0.0f) return false;
        return capAnswer(rec, t, true, true);
    }

    // The infinite cylinder about the axis.
    const VxVector4 m = vxSub3(o, a);
    // The equation is qa t^2 + 2 qb t + qc = 0, multiplied by the squared axis length to avoid a
    // division. For an axis from (0, 0, 0) to (0, 10, 0), radius 1, origin (-5, 5, 0) and
    // direction +x: qa = 100, qb = -500, qc = 2400, disc = 10000, and the roots are 4 and 6.
    const f32 wd = vxDot3(w, d), mw = vxDot3(m, w), l2 = len * len;
    const f32 qa = l2 - wd * wd;
    const f32 qb = vxDot3(d, m) * l2 - mw * wd;
    const f32 qc = (vxDot3(m, m) - r2) * l2 - mw * mw;
    const f32 disc = qb * qb - qa * qc;
    // The whole capsule lies within the infinite cylinder, so missing that misses the end spheres
    // as well. The test of qa guards the division below.
    if (disc < 0.0f || qa <= 0.0f) return false;
    const f32 root = std::sqrt(disc);
    f32 t[2] = {(-qb - root) / qa, (root - qb) / qa};
    bool onCap[2] = {false, false}, capHit[2] = {false, false};
    f32 s[2] = {0.0f, 0.0f};
    VxVector4 p[2];
    VxHitResult capRec[2];
    bool exitRoot = false;
    for (int k = 0; k < 2; ++k) {
        // Relies on the first pass having finished, since t[0] may have been replaced by an
        // end-sphere root. A negative t[0] means the entry is behind the origin, so the second
        // pass has to look for the exit of its end sphere.
        if (k == 1 && t[0] < 0.0f) exitRoot = true;
        p[k] = vxMad3(o, d, t[k]);
        s[k] = vxDot3(u, vxSub3(p[k], a));
        // s is the distance of the root's point along the axis from p0; the side wall counts only
        // strictly between 0 and len.
        if (s[k] <= 0.0f || s[k] >= len) {
            onCap[k] = true;
            f32 tc = t[k];
            capHit[k] = rayCapSphere(line, capsule, s[k] <= 0.0f ? a : b, exitRoot, &tc, &capRec[k]);
            if (capHit[k]) {
                t[k] = tc;
            } else {
                // With no root on the sphere, t[k] stays the cylinder's and the record takes the
                // cylinder's point to match it.
                capRec[k].point = p[k];
            }
        }
    }
    if (t[0] < 0.0f && t[1] < 0.0f) return false;
    int k = 0;
    // Takes the nearer root that is not behind the origin, the second one on a tie: {-3, 2} picks
    // 2, {4, 6} picks 4.
    if (t[0] < 0.0f || (t[1] >= 0.0f && t[1] <= t[0])) k = 1;
    if (onCap[k]) return capAnswer(capRec[k], t[k], capHit[k], false);
    // From the wall point straight to the axis, hence into the capsule.
    const VxVector4 n = castUnit(vxSub3(vxMad3(a, u, s[k]), p[k]));
    castPutTravel(travel, t[k]);
    castPut(h1, p[k], n, 0.0f, t[k], 1);
    castPut(h2, p[k], castNeg(n), 0.0f, castCapsuleAxisDistance(capsule, p[k]), 1);
    return true;
}

// The plane is the set of points with dot(n, p) + dist = 0. For n = (0, 1, 0), dist = -2, an
// origin at y = 5 and dir (0, -1, 0): e = 3, k = -1, t = 3. A ray heading away from the plane gets
// a negative t and misses.
bool castRayPlane(const VxRay& ray, const VxPlane& plane, f32* travel, VxHitResult* h1, VxHitResult* h2) {
    if (!rayCastValid(ray) || !contactShapeValid(plane)) return false;
    const VxVector4 n = vxXYZ(plane.normal);
    const f32 k = vxDot3(ray.dir, n);
    if (std::fabs(k) < 1e-5f) return false;
    const f32 e = vxDot3(n, ray.from) + plane.dist;
    const f32 t = -e / k;
    if (t < 0.0f) return false;
    // The side the ray starts on; an origin on the plane counts as the front.
    const VxVector4 side = e >= 0.0f ? n : castNeg(n);
    const VxVector4 p = vxMad3(ray.from, ray.dir, t);
    castPutTravel(travel, t);
    castPut(h1, p, castNeg(side), 0.0f, t, 1);
    castPut(h2, p, side, 0.0f, t, 1);
    return true;
}

// The plane cast with the normal fixed to +y, so the plane lies at y = -dist. Its parallel limit
// of 0.001 is coarser than the 1e-5 of castRayPlane.
bool castRayPlaneXZ(const VxRay& ray, const VxPlaneXZ& plane, f32* travel, VxHitResult* h1, VxHitResult* h2) {
    if (!rayCastValid(ray) || !contactShapeValid(plane)) return false;
    if (std::fabs(ray.dir.y) < 0.001f) return false;
    const f32 e = plane.dist + ray.from.y;
    const f32 t = -e / ray.dir.y;
    if (t < 0.0f) return false;
    const VxVector4 side{0.0f, e >= 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f};
    const VxVector4 p = vxMad3(ray.from, ray.dir, t);
    castPutTravel(travel, t);
    castPut(h1, p, castNeg(side), 0.0f, t, 1);
    castPut(h2, p, side, 0.0f, t, 1);
    return true;
}

bool castRayTriangle(const VxRay& ray, const VxTriangle& tri, f32* travel, VxHitResult* h1, VxHitResult* h2) {
    if (!rayCastValid(ray) || !contactShapeValid(tri)) return false;
    const VxVector4 n = vxTriangleNormal(tri);
    // A triangle without area has no face to hit.
    if (!vxTriangleNormalUsable(n)) return false;
    const f32 k = vxDot3(n, ray.dir);
    if (std::fabs(k) < 1e-5f) return false;
    // Signed distance of the origin from the triangle's plane, taken through p0.
    const f32 e = vxDot3(n, ray.from) - vxDot3(n, tri.p0);
    const f32 t = -e / k;
    if (t < 0.0f) return false;
    const VxVector4 side = e >= 0.0f ? n : castNeg(n);
    const VxVector4 p = vxMad3(ray.from, ray.dir, t);
    castPutTravel(travel, t);
    castPut(h1, p, castNeg(side), 0.0f, t, 1);
    castPut(h2, p, side, 0.0f, t, 1);
    return vxTriangleInside(tri, n, p);
}

// --- the vertical ray -----------------------------------------------------------

namespace {

bool rayYCastValid(const VxRayY& ray) { return castFinite3(ray.from) && std::isfinite(ray.dir); }
// Keeps just the sign of dir: -7 becomes (0, -1, 0) and 0 counts as up. Travel found with this ray
// is therefore a plain distance.
VxRay rayUnitOf(const VxRayY& ray) {
    return VxRay{VxVector4{ray.mFromX, ray.mFromY, ray.mFromZ, 0.0f},
                 VxVector4{0.0f, ray.dir < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f}};
}

}  // namespace

bool castRayYSphere(const VxRayY& ray, const VxSphere& sphere, f32* travel, VxHitResult* h1, VxHitResult* h2) {
    // Has to run before rayUnitOf, which would turn a NaN dir into +1 and hide it from
    // castRaySphere's own check.
    if (!rayYCastValid(ray)) return false;
    return castRaySphere(rayUnitOf(ray), sphere, travel, h1, h2);
}

// The side faces are parallel to the ray, so just the top or bottom can answer. For a box from y =
// 0 to 2, an origin at y = 10 and dir -2: side = 9 - 1 = 8, k = -2, t = 4, and the point is at y =
// 2.
bool castRayYAABB(const VxRayY& ray, const VxAABB& box, f32* travel, VxHitResult* h1, VxHitResult* h2) {
    if (!rayYCastValid(ray) || !contactShapeValid(box)) return false;
    const VxVector4 o{ray.mFromX, ray.mFromY, ray.mFromZ, 0.0f};
    const VxVector4 c = vxScale(vxAdd(vxXYZ(box.minpos), vxXYZ(box.maxpos)), 0.5f);
    const VxVector4 e = vxSub3(box.maxpos, c);
    const bool inside = o.x >= box.minpos.x && o.x <= box.maxpos.x && o.y >= box.minpos.y && o.y <= box.maxpos.y &&
        o.z >= box.minpos.z && o.z <= box.maxpos.z;
    const f32 ny = ray.dir < 0.0f ? 1.0f : -1.0f;
    const f32 side = ny * (o.y - c.y) + (inside ? e.y : -e.y);
    const f32 k = ny * ray.dir;
    if (side < 0.0f || std::fabs(k) < 1e-5f) return false;
    const f32 t = -side / k;
    if (t < 0.0f) return false;
    // x and z do not change along the ray, so the origin itself is tested against the footprint,
    // edges included.
    if (std::fabs(o.x - c.x) > e.x || std::fabs(o.z - c.z) > e.z) return false;
    const VxVector4 p{o.x, o.y + ray.dir * t, o.z, 0.0f};
    const VxVector4 into{0.0f, inside ? ny : -ny, 0.0f, 0.0f};
    castPutTravel(travel, t);
    castPut(h1, p, into, 0.0f, t, 1);
    castPut(h2, p, castNeg(into), 0.0f, 0.0f, 1);
    return true;
}

bool castRayYOBB(const VxRayY& ray, const VxOBB& box, f32* travel, VxHitResult* h1, VxHitResult* h2) {
    if (!rayYCastValid(ray) || !contactShapeValid(box)) return false;
    const CastBoxFrame frame(box);
    const VxVector4 o = frame.pointIn(VxVector4{ray.mFromX, ray.mFromY, ray.mFromZ, 0.0f});
    // The box's rotation can tilt the ray, so the general box cast is needed. dir keeps its
    // length, which leaves travel in multiples of it.
    const VxVector4 d = frame.vectorIn(VxVector4{0.0f, ray.dir, 0.0f, 0.0f});
    if (!rayCastBox(o, d, castBoxOfExtents(box), travel, h1, h2)) return false;
    frame.carryBack(h1);
    frame.carryBack(h2);
    return true;
}

bool castRayYCapsule(const VxRayY& ray, const VxCapsule& capsule, f32* travel, VxHitResult* h1, VxHitResult* h2) {
    if (!rayYCastValid(ray)) return false;
    return castRayCapsule(rayUnitOf(ray), capsule, travel, h1, h2);
}

bool castRayYPlaneXZ(const VxRayY& ray, const VxPlaneXZ& plane, f32* travel, VxHitResult* h1, VxHitResult* h2) {
    if (!rayYCastValid(ray) || !contactShapeValid(plane)) return false;
    if (std::fabs(ray.dir) < 0.001f) return false;
    // With dist = -3 the plane is at y = 3; from y = 7 with dir -2, e = 4 and t = 2.
    const f32 e = plane.dist + ray.mFromY;
    const f32 t = -e / ray.dir;
    if (t < 0.0f) return false;
    const VxVector4 side{0.0f, e >= 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f};
    const VxVector4 p{ray.mFromX, ray.mFromY + ray.dir * t, ray.mFromZ, 0.0f};
    castPutTravel(travel, t);
    castPut(h1, p, castNeg(side), 0.0f, t, 1);
    castPut(h2, p, side, 0.0f, t, 1);
    return true;
}
