#include "engine/collision/VxCapsuleBoxSweep.h"

#include <cmath>

#include "engine/collision/VxCastRecord.h"
#include "engine/collision/VxCollisionGjk.h"
#include "engine/collision/VxContactQuery.h"
#include "engine/collision/VxSphereSweep.h"
#include "engine/math/VxShapeOps.h"

bool sweepAABBPlane(const VxAABB& box, const VxPlane& plane, const VxVector4& motion, f32* travel, VxHitResult* h1,
                    VxHitResult* h2) {
    if (!contactShapeValid(box) || !contactShapeValid(plane) || !castFinite3(motion)) return false;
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
    if (!contactShapeValid(box) || !contactShapeValid(tri) || !castFinite3(motion)) return false;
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
    const f32 f = s1.param, g = s1.separation;
    if (f == 0.0f && g == 0.0f && vxLengthSq3(s1.normal) == 0.0f) {
        // Contact at the start without a direction: the static records.
        castPutTravel(travel, 0.0f);
        castPut(h1, staticBox.point, staticBox.normal, 0.0f, 0.0f, 1);
        castPut(h2, staticTri.point, staticTri.normal, 0.0f, 0.0f, 1);
        return true;
    }
    const f32 t = std::sqrt(len2) * f;
    castPutTravel(travel, t);
    castPut(h1, s1.point, s1.normal, g, t, 1);
    castPut(h2, s2.point, s2.normal, s2.separation, 0.0f, 1);
    return true;
}
