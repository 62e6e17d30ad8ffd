/*
 * Tests a particle's sphere or capsule, still or moving, against collision triangles and reports
 * the first contact. The sphere queries share one convention: the contact normal points from the
 * particle towards the surface, so it opposes the face normal, and the depth is negative for an
 * overlap at the start and 0 for a contact met on the way. Times are multiples of the velocity
 * passed in. Results are gathered in locals and stored only once a hit is certain, so a false
 * return leaves the caller's outputs as they were; contact, flag and similar output pointers may
 * be null.
 */
#include "engine/collision/ParticleContact.h"

#include <algorithm>
#include <cmath>

#include "engine/collision/VxCapsuleSweep.h"
#include "engine/collision/VxTriangleContactQuery.h"
#include "engine/collision/sCollisionScrInfo.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxOverlapTriangle.h"
#include "engine/math/VxPointContact.h"
#include "engine/math/VxVectorOps.h"

namespace sCollision {

namespace {

VxVector4 xyz(const VxVector4& v) { return VxVector4{v.x, v.y, v.z, 0.0f}; }

// The fallback comes back unchanged when v is too short to divide by its length.
VxVector4 unitOr(const VxVector4& v, const VxVector4& fallback) {
    const f32 lenSq = vxLengthSq3(v);
    return std::sqrt(lenSq) < kVxEpsilon ? fallback : vxScale(xyz(v), 1.0f / std::sqrt(lenSq));
}

// True when the contact normal is not the reverse of the face normal. For n (0, 1, 0), a contact
// normal (0, -1, 0) sums to zero and is on the face, while (-0.6, -0.8, 0) leaves a squared length
// of 0.4 and is off it.
bool offFace(const VxVector4& n, const VxVector4& contactNormal) {
    return vxLengthSq3(vxAdd(xyz(n), xyz(contactNormal))) >= kVxEpsilon;
}

// Barycentric inside test of p (on the plane) against the triangle.
bool insideHalf(const VxVector4& p, const VxVector4 v[3], const VxVector4& n) {
    // The corners must run counterclockwise seen from the side n points to. A point on an edge
    // counts as inside, and an offset of p along n changes nothing, as it adds no component along
    // n to the cross products.
    for (int i = 0; i < 3; ++i)
        if (vxDot3(vxCross3(vxSub(v[(i + 1) % 3], v[i]), vxSub(p, v[i])), n) < 0.0f) return false;
    return true;
}

// The first fraction in [0, 1] at which the point o + m t comes within r of
// the segment (a, b); false when it never does.
bool pointMeetsEdge(const VxVector4& o, const VxVector4& m, const VxVector4& a, const VxVector4& b, f32 r, f32* t) {
    // Any value above 1 means no contact yet.
    f32 best = 2.0f;
    const VxVector4 e = vxSub(b, a);
    const f32 ee = vxLengthSq3(e);
    for (const VxVector4& end : {a, b}) {
        const VxVector4 s = vxSub(o, end);
        // Solves |s + m t| = r for a sphere around each end, in the form qa t² + 2 qb t + qc = 0.
        // With s (-3, 0, 0), m (4, 0, 0) and r 1 this gives qa 16, qb -12, qc 8, and the earlier
        // root (12 - 4) / 16 = 0.5.
        const f32 qa = vxLengthSq3(m), qb = vxDot3(s, m), qc = vxLengthSq3(s) - r * r;
        if (qc <= 0.0f) {
            best = 0.0f;
            continue;
        }
        const f32 disc = qb * qb - qa * qc;
        // Leaves out a point at rest, one moving away from this end, and a path that misses the
        // sphere.
        if (qa <= 0.0f || qb > 0.0f || disc < 0.0f) continue;
        const f32 root = (-qb - std::sqrt(disc)) / qa;
        if (root >= 0.0f && root <= 1.0f) best = std::min(best, root);
    }
    if (ee >= kVxEpsilon) {
        const VxVector4 s = vxSub(o, a);
        const f32 em = vxDot3(e, m), es = vxDot3(e, s);
        // The same equation for the cylinder around the endless line through a and b, multiplied
        // by ee to avoid a division. For a (0, 0, 0), b (4, 0, 0), o (1, 3, 0), m (0, -4, 0) and r
        // 1: qa 256, qb -192, qc 128, root 0.5.
        const f32 qa = ee * vxLengthSq3(m) - em * em;
        const f32 qb = ee * vxDot3(m, s) - em * es;
        const f32 qc = ee * (vxLengthSq3(s) - r * r) - es * es;
        const f32 disc = qb * qb - qa * qc;
        if (qa > 0.0f && disc >= 0.0f) {
            const f32 root = qc <= 0.0f ? 0.0f : (-qb - std::sqrt(disc)) / qa;
            // Place of the contact along the edge, 0 at a and 1 at b (0.25 in the example above).
            // Outside that range the cylinder hit is not on the segment, and the spheres at the
            // ends decide.
            const f32 along = (em * root + es) / ee;
            if (root >= 0.0f && root <= 1.0f && along >= 0.0f && along <= 1.0f) best = std::min(best, root);
        }
    }
    if (best > 1.0f) return false;
    *t = best;
    return true;
}

VxVector4 edgePoint(const VxVector4& a, const VxVector4& b, const VxVector4& p) {
    const VxVector4 e = vxSub(b, a);
    const f32 ee = vxLengthSq3(e);
    // An edge of almost no length counts as the point a, which also keeps the division below
    // defined.
    if (ee < kVxEpsilon) return a;
    return vxAdd(a, vxScale(e, std::clamp(vxDot3(vxSub(p, a), e) / ee, 0.0f, 1.0f)));
}

}  // namespace

bool particleSphereQuad(const VxSphere& sphere, const VxVector4& velocity, SbcInfo& quad, VxHitResult* contact,
                        f32* signedDistance, bool* flag, VxVector4 corners[3]) {
    const System* system = getInstance();
    const Sbc* sbc = system ? system->getSbc(quad.mSbcIndex) : nullptr;
    if (!sbc || !sbc->mpObject || quad.mPartIndex < 0 || quad.mSubIndex < 0) return false;
    const rCollision& mesh = *sbc->mpObject;
    const rCollision::Part* part = mesh.getPart(static_cast<u32>(quad.mPartIndex));
    const rCollision::Triangle* tris[2] = {nullptr, nullptr};
    if (!part ||
        !mesh.getPrimitiveTriangles(static_cast<u32>(quad.mPartIndex), static_cast<u32>(quad.mSubIndex), &tris[0],
                                    &tris[1]))
        return false;
    VxVector4 v[2][3];
    SbcInfo halves[2] = {quad, quad};
    const int count = tris[1] ? 2 : 1;
    for (int k = 0; k < count; ++k) {
        halves[k].mTriangleRecord = tris[k];
        halves[k].mAttribute = &mesh.getAttributes()[tris[k]->mAttribute];
        // The index counts from the part's first triangle, not from the start of the mesh.
        halves[k].mTriangleIndex = static_cast<s32>(tris[k] - (mesh.getTriangles() + part->mFirstTriangle));
        if (!halves[k].getHitTriangle(v[k][0], v[k][1], v[k][2])) return false;
    }
    // The first half's normal serves for both halves, so the quad is taken as flat; a normal of no
    // length becomes straight up.
    VxVector4 n;
    halves[0].getMovedFaceNormal(&n);
    n = unitOr(n, VxVector4{0, 1, 0, 0});
    const f32 d = -vxDot3(n, v[0][0]);
    const VxVector4 c{sphere.mCenterX, sphere.mCenterY, sphere.mCenterZ, 0.0f};
    const f32 r = sphere.r;
    const VxVector4 m = xyz(velocity);
    // Compared with the squared length, so motion shorter than about 0.032 is handled as standing
    // still.
    const bool moving = vxLengthSq3(m) >= 0.001f;
    if (moving && vxDot3(unitOr(m, m), n) > 0.0f) return false;
    // Signed distance of the centre from the plane, positive in front. A sphere wholly behind the
    // plane is turned away, while one that still reaches it goes on.
    const f32 u = vxDot3(n, c) + d;
    if (u < -r) return false;
    // Anything outside the first half goes to the second when there is one, even a point outside
    // both; the edge handling below deals with that.
    auto pickHalf = [&](const VxVector4& p) { return count == 2 && !insideHalf(p, v[0], n) ? 1 : 0; };
    VxHitResult result;
    bool outcome = false;
    int half = 0;
    if (moving) {
        // The sphere swept to the plane.
        f32 t = 0.0f;
        // The leading point reaches the plane when the centre is r in front of it: u 3, r 1 and dn
        // -4 give t = 0.5. A sphere already touching the plane keeps t 0.
        if (u > r) {
            const f32 dn = vxDot3(n, m);
            if (dn >= 0.0f) return false;
            t = (r - u) / dn;
            if (t > 1.0f) return false;
        }
        const VxVector4 p = vxSub(vxAdd(c, vxScale(m, t)), vxScale(n, r));
        half = pickHalf(p);
        // Touching at the start, a contact keeps its depth.
        if (insideHalf(p, v[half], n)) {
            result.setHitResult(p, vxScale(n, -1.0f), t == 0.0f ? u - r : 0.0f, t, 1);
        } else {
            // Beyond an edge or corner: the exact sweep against the nearest edge.
            int edge = 0;
            f32 nearest = kVxFloatMax;
            for (int i = 0; i < 3; ++i) {
                const f32 dsq = vxLengthSq3(vxSub(edgePoint(v[half][i], v[half][(i + 1) % 3], p), p));
                if (dsq < nearest) {
                    nearest = dsq;
                    edge = i;
                }
            }
            const VxVector4 a = v[half][edge], b = v[half][(edge + 1) % 3];
            f32 te = 0.0f;
            // The plane time does not hold here, since the sphere meets an edge beside its leading
            // point later or not at all.
            if (!pointMeetsEdge(c, m, a, b, r, &te)) return false;
            const VxVector4 at = vxAdd(c, vxScale(m, te));
            const VxVector4 q = edgePoint(a, b, at);
            // Falls back to the reversed face normal when the centre lies on the edge itself.
            const VxVector4 normal = unitOr(vxSub(q, at), vxScale(n, -1.0f));
            const f32 depth = te == 0.0f ? vxLength3(vxSub(q, at)) - r : 0.0f;
            result.setHitResult(vxAdd(at, vxScale(normal, r)), normal, depth, te, 1);
            outcome = !offFace(n, normal);
        }
    } else {
        // A sphere at rest picks the half under its centre, then measures to the nearest point of
        // that triangle, which may be on an edge or corner.
        const VxVector4 projection = vxSub(c, vxScale(n, u));
        half = pickHalf(projection);
        const VxTriangle tri{v[half][0], v[half][1], v[half][2]};
        VxHitResult near;
        triangleClosestPoint(tri, c, &near);
        const VxVector4 p = xyz(near.point);
        const f32 dist = vxLength3(vxSub(p, c));
        if (dist > r) return false;
        result.setHitResult(p, unitOr(vxSub(p, c), vxScale(n, -1.0f)), dist - r, 0.0f, 1);
        // The flag depends on the branch: here it tells that the second half was hit, while for a
        // moving sphere it is set by an edge contact whose normal still opposes the face.
        outcome = half == 1;
    }
    quad.mTriangleRecord = halves[half].mTriangleRecord;
    quad.mAttribute = halves[half].mAttribute;
    quad.mTriangleIndex = halves[half].mTriangleIndex;
    if (contact) *contact = result;
    if (signedDistance) *signedDistance = u;
    if (flag) *flag = outcome;
    if (corners)
        for (int i = 0; i < 3; ++i) corners[i] = v[half][i];
    return true;
}

bool particleSphereTriangle(const VxSphere& sphere, const VxVector4& velocity, const VxTriangle& triangle,
                            const VxVector4& n, VxHitResult* contact, bool* edgeContact) {
    const VxVector4 c{sphere.mCenterX, sphere.mCenterY, sphere.mCenterZ, 0.0f};
    const f32 r = sphere.r;
    const VxVector4 face = xyz(n);
    // n must be of unit length, as this dot product is compared with the radius as a distance.
    if (vxDot3(vxSub(c, xyz(triangle.p0)), face) < -r) return false;
    const VxVector4 v = xyz(velocity);
    VxHitResult near;
    VxHitResult result;
    if (vxLengthSq3(v) < 0.001f) {
        triangleClosestPoint(triangle, c, &near);
        const VxVector4 p = xyz(near.point);
        const f32 d = vxLength3(vxSub(p, c));
        if (d > r) return false;
        result.setHitResult(p, unitOr(vxSub(p, c), vxScale(face, -1.0f)), d - r, 0.0f, 1);
    } else {
        if (vxDot3(v, face) > 0.0f) return false;
        f32 length = 0.0f;
        if (!sweepSphereTriangle(sphere, triangle.p0, triangle.p1, triangle.p2, v, &length)) return false;
        // The sweep answers a length along the path; dividing by the speed turns it into a
        // fraction of the velocity.
        const f32 t = length / vxLength3(v);
        const VxVector4 at = vxAdd(c, vxScale(v, t));
        triangleClosestPoint(triangle, at, &near);
        const VxVector4 p = xyz(near.point);
        // Touching at the start: the contact keeps its depth.
        const f32 separation = t == 0.0f ? vxLength3(vxSub(p, c)) - r : 0.0f;
        result.setHitResult(p, unitOr(vxSub(p, at), vxScale(face, -1.0f)), separation, t, 1);
    }
    if (contact) *contact = result;
    // True for a contact off the face, the opposite sense to faceContact in
    // particleCapsuleTriangle.
    if (edgeContact) *edgeContact = offFace(face, result.normal);
    return true;
}

bool particleCapsuleTriangle(const VxCapsule& capsule, const VxTriangle& triangle, const VxVector4& n,
                             const VxVector4& velocity, f32 maxTravel, f32* travel, VxHitResult* contact,
                             bool* faceContact) {
    const VxVector4 face = xyz(n);
    const VxVector4 v = xyz(velocity);
    const f32 vSq = vxLengthSq3(v);
    VxHitResult mine;
    f32 t = 0.0f;
    // An overlap is reported whatever the direction of motion and with travel 0; only a capsule
    // still clear of the triangle must be moving, and not away from the face. Should the contact
    // test find nothing, a sweep without motion is tried before giving up.
    if (testTriangleCapsule(triangle, capsule)) {
        // Overlapping at the start: the contact test gives the depth.
        VxHitResult onTriangle;
        f32 distance = 0.0f;
        if (!collideTriangleCapsule(triangle, capsule, &onTriangle, &mine) &&
            !sweepCapsuleTriangle(capsule, triangle, VxVector4{0, 0, 0, 0}, &distance, &mine, nullptr))
            return false;
    } else {
        if (vSq < kVxEpsilon) return false;
        if (vxDot3(face, vxScale(v, 1.0f / std::sqrt(vSq))) > 0.0f) return false;
        // The sweep reaches as far as the travel allowed (and at least the
        // length its own motion threshold needs).
        const f32 scale = std::max({1.0f, maxTravel, std::sqrt(0.001f / vSq)});
        f32 distance = 0.0f;
        if (!sweepCapsuleTriangle(capsule, triangle, vxScale(v, scale), &distance, &mine, nullptr)) return false;
        // Divided by the unscaled speed, so t is again in multiples of the velocity. As the
        // stretched sweep can reach past the allowed travel, later hits are dropped: with speed
        // 0.01 and maxTravel 1, a distance of 0.02 gives t 2 and no contact.
        t = distance / std::sqrt(vSq);
        if (t > maxTravel) return false;
    }
    if (travel) *travel = t;
    if (contact) *contact = mine;
    if (faceContact) *faceContact = !offFace(face, mine.normal);
    return true;
}

}  // namespace sCollision
