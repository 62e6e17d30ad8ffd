#include "engine/collision/VxCapsuleBoxSweep.h"

#include <cmath>

#include "engine/collision/VxCastRecord.h"
#include "engine/collision/VxCollisionGjk.h"
#include "engine/collision/VxContactQuery.h"
#include "engine/collision/VxSegmentCast.h"
#include "engine/collision/VxSphereSweep.h"
#include "engine/math/VxShapeOps.h"

namespace {

// The first contact of the box moving by m against the triangle, from the
// features that can meet first: a box corner reaching the face, a triangle
// corner reaching a box face, or a box edge crossing a triangle edge. The
// fraction of m, the contact point and the normal from the box toward the
// triangle; false when nothing meets within m.
bool boxTriangleFeatures(const VxAABB& box, const VxTriangle& tri, const VxVector4& m, f32* fraction, VxVector4* point,
                         VxVector4* normal) {
    const f32 len = vxLength3(m);
    bool found = false;
    f32 best = 2.0f;
    auto take = [&](f32 f, const VxVector4& p, const VxVector4& n) {
        if (f >= 0.0f && f <= 1.0f && f < best) {
            best = f;
            *point = p;
            *normal = n;
            found = true;
        }
    };
    VxVector4 corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = VxVector4{i & 1 ? box.maxpos.x : box.minpos.x, i & 2 ? box.maxpos.y : box.minpos.y,
                               i & 4 ? box.maxpos.z : box.minpos.z, 0.0f};
    // Box corners onto the triangle.
    for (const VxVector4& c : corners) {
        VxHitResult rec;
        f32 t = 0.0f;
        if (castSegmentTriangle(VxLineSegment{c, vxAdd(c, m)}, tri, &t, &rec, nullptr))
            take(t / len, rec.point, rec.normal);
    }
    // Triangle corners onto the box, moving the other way.
    const VxVector4 v[3] = {vxXYZ(tri.p0), vxXYZ(tri.p1), vxXYZ(tri.p2)};
    for (const VxVector4& p : v) {
        VxHitResult rec;
        f32 t = 0.0f;
        if (castSegmentAABB(VxLineSegment{p, vxSub3(p, m)}, box, &t, &rec, nullptr))
            take(t / len, p, castNeg(rec.normal));  // the corner itself, where the moved box meets it
    }
    // Box edges across triangle edges: e0 + s a + f m = q0 + u b.
    for (int i = 0; i < 8; ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            const int j = i | (1 << axis);
            if (j == i) continue;
            const VxVector4 e0 = corners[i], a = vxSub3(corners[j], e0);
            for (int k = 0; k < 3; ++k) {
                const VxVector4 q0 = v[k], b = vxSub3(v[(k + 1) % 3], q0);
                const VxVector4 nb = castNeg(b);
                const f32 det = vxDot3(a, vxCross3(m, nb));
                if (std::fabs(det) < 1e-9f * vxLength3(a) * len * vxLength3(b) || det == 0.0f) continue;
                const VxVector4 rhs = vxSub3(q0, e0);
                const f32 sa = vxDot3(rhs, vxCross3(m, nb)) / det;
                const f32 f = vxDot3(a, vxCross3(rhs, nb)) / det;
                const f32 u = vxDot3(a, vxCross3(m, rhs)) / det;
                if (sa < 0.0f || sa > 1.0f || u < 0.0f || u > 1.0f) continue;
                VxVector4 n = castUnit(vxCross3(a, b));
                if (vxDot3(n, m) < 0.0f) n = castNeg(n);
                take(f, vxMad3(q0, b, u), n);
            }
        }
    }
    if (found) *fraction = best;
    return found;
}

}  // namespace

bool sweepAABBPlane(const VxAABB& box, const VxPlane& plane, const VxVector4& motion, f32* travel, VxHitResult* h1,
                    VxHitResult* h2) {
    if (!contactShapeValid(box) || !contactShapeValid(plane) || !castMotionValid(motion)) return false;
    if (collideAABBPlane(box, plane, h1, h2)) {
        castPutTravel(travel, 0.0f);
        return true;
    }
    const VxVector4 c = vxScale(vxAdd(vxXYZ(box.minpos), vxXYZ(box.maxpos)), 0.5f);
    const VxVector4 h = vxSub3(box.maxpos, c);
    const f32 radius =
        std::fabs(plane.mNormalX) * h.x + std::fabs(plane.mNormalY) * h.y + std::fabs(plane.mNormalZ) * h.z;
    VxSphere s;
    s.pos = VxVector4{c.x, c.y, c.z, radius};
    f32 t = 0.0f;
    if (!sweepSpherePlane(s, plane, motion, &t, nullptr, nullptr)) return false;
    // The box moved to 0.001 short of the contact gives the contact point.
    const VxVector4 step = vxScale(castUnit(vxXYZ(motion)), t - 0.001f);
    const VxAABB moved{vxXYZ(vxAdd(box.minpos, step)), vxXYZ(vxAdd(box.maxpos, step))};
    VxHitResult rec;
    collideAABBPlane(moved, plane, &rec, nullptr);
    castPutTravel(travel, t);
    castPut(h1, rec.point, rec.normal, 0.0f, t, 1);
    castPut(h2, rec.point, castNeg(rec.normal), 0.0f, 0.0f, 1);
    return true;
}

bool sweepAABBPlaneXZ(const VxAABB& box, const VxPlaneXZ& plane, const VxVector4& motion, f32* travel, VxHitResult* h1,
                      VxHitResult* h2) {
    if (!contactShapeValid(plane)) return false;
    VxPlane p;
    p.normal = VxVector4{0.0f, 1.0f, 0.0f, plane.dist};
    return sweepAABBPlane(box, p, motion, travel, h1, h2);
}

bool sweepAABBTriangle(const VxAABB& box, const VxTriangle& tri, const VxVector4& motion, f32* travel, VxHitResult* h1,
                       VxHitResult* h2, f32 distanceTolerance, f32 castTolerance) {
    if (!contactShapeValid(box) || !contactShapeValid(tri) || !castMotionValid(motion)) return false;
    if (!vxTriangleNormalUsable(vxTriangleNormal(tri))) return false;
    VxHitResult staticTri, staticBox;
    if (collideTriangleAABB(tri, box, &staticTri, &staticBox)) {
        castPutTravel(travel, 0.0f);
        if (h1) h1->copyHitResultPoints(staticBox);
        if (h2) h2->copyHitResultPoints(staticTri);
        return true;
    }
    const f32 len2 = vxLengthSq3(motion);
    if (len2 < kVxEpsilon) return false;
    VxCollisionGjk gjk(distanceTolerance, 64, 0.001f, castTolerance);
    VxHitResult s1, s2;
    if (!gjk.sweepAABBTriangle(box, tri, motion, &s1, &s2, false)) return false;
    // The solver counts shapes within its margin as touching, so its hit may
    // come early or be no contact at all: the exact first contact of the
    // features decides.
    f32 exact = 0.0f;
    VxVector4 point, normal;
    if (!boxTriangleFeatures(box, tri, vxXYZ(motion), &exact, &point, &normal)) return false;
    const f32 t = std::sqrt(len2) * exact;
    castPutTravel(travel, t);
    castPut(h1, point, normal, 0.0f, t, 1);
    castPut(h2, point, castNeg(normal), 0.0f, 0.0f, 1);
    return true;
}
