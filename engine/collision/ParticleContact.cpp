#include "engine/collision/ParticleContact.h"

#include <algorithm>
#include <cmath>

#include "engine/collision/VxCapsuleSweep.h"
#include "engine/collision/sCollisionScrInfo.h"
#include "engine/math/VxOverlapTriangle.h"
#include "engine/math/VxPointContact.h"
#include "engine/math/VxVectorOps.h"

namespace sCollision {

namespace {

constexpr f32 kTiny = 1.1920929e-7f;

VxVector4 xyz(const VxVector4& v) { return VxVector4{v.x, v.y, v.z, 0.0f}; }

VxVector4 unitOr(const VxVector4& v, const VxVector4& fallback) {
    const f32 lenSq = vxLengthSq3(v);
    return std::sqrt(lenSq) < kTiny ? fallback : vxScale(xyz(v), 1.0f / std::sqrt(lenSq));
}

bool offFace(const VxVector4& n, const VxVector4& contactNormal) {
    return vxLengthSq3(vxAdd(xyz(n), xyz(contactNormal))) >= kTiny;
}

}  // namespace

bool particleSphereTriangle(const VxSphere& sphere, const VxVector4& velocity, const VxTriangle& triangle,
                            const VxVector4& n, VxHitResult* contact, bool* edgeContact) {
    const VxVector4 c{sphere.mCenterX, sphere.mCenterY, sphere.mCenterZ, 0.0f};
    const f32 r = sphere.r;
    const VxVector4 face = xyz(n);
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
        const f32 t = length / vxLength3(v);
        const VxVector4 at = vxAdd(c, vxScale(v, t));
        triangleClosestPoint(triangle, at, &near);
        const VxVector4 p = xyz(near.point);
        result.setHitResult(p, unitOr(vxSub(p, at), vxScale(face, -1.0f)), 0.0f, t, 1);
    }
    if (contact) *contact = result;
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
    if (testTriangleCapsule(triangle, capsule)) {
        f32 distance = 0.0f;
        if (!sweepCapsuleTriangle(capsule, triangle, VxVector4{0, 0, 0, 0}, &distance, &mine, nullptr)) return false;
    } else {
        if (vSq < kTiny) return false;
        if (vxDot3(face, vxScale(v, 1.0f / std::sqrt(vSq))) > 0.0f) return false;
        // The sweep reaches as far as the travel allowed (and at least the
        // length its own motion threshold needs).
        const f32 scale = std::max({1.0f, maxTravel, std::sqrt(0.001f / vSq)});
        f32 distance = 0.0f;
        if (!sweepCapsuleTriangle(capsule, triangle, vxScale(v, scale), &distance, &mine, nullptr)) return false;
        t = distance / std::sqrt(vSq);
        if (t > maxTravel) return false;
    }
    if (travel) *travel = t;
    if (contact) *contact = mine;
    if (faceContact) *faceContact = !offFace(face, mine.normal);
    return true;
}

}  // namespace sCollision
