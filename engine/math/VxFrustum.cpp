/*
 * Builds camera-space frustum planes, moves them by a matrix and culls shapes against them. The
 * tests share one scheme: they walk the used planes and reject at the first one with the whole
 * shape behind it. A shape near a frustum corner can therefore pass although it lies outside,
 * since no single plane rejects it.
 */
#include "engine/math/VxFrustum.h"

#include <cmath>

#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"

namespace {

// Plane through the origin with the given normal, normalised.
VxVector4 sidePlane(float nx, float ny, float nz) { return vxNormalize3(VxVector4{nx, ny, nz, 0.0f}); }

// Signed distance of the farthest box corner along the plane normal.
inline float boxReach(const VxVector4& plane, const VxVector4& centre, const VxVector4& half) {
    // The centre's distance plus the half size projected on the normal: plane (1, 0, 0, 0), centre
    // x -3 and half size 2 give -1, so the whole box is outside.
    return plane.x * centre.x + plane.y * centre.y + plane.z * centre.z + plane.w + std::fabs(plane.x) * half.x +
        std::fabs(plane.y) * half.y + std::fabs(plane.z) * half.z;
}

}  // namespace

void VxFrustum::frustumFromFovFar(float fovY, float aspect, float nearDist, float farDist) {
    const float t = std::tan(fovY * 0.5f);
    // The side planes pass through the eye. With a 90 degree field of view t is 1 and the bottom
    // plane keeps y > z, which at z = -5 means y > -5.
    mPlanes[kBottom] = sidePlane(0.0f, 1.0f, -t);
    mPlanes[kTop] = sidePlane(0.0f, -1.0f, -t);
    mPlanes[kLeft] = sidePlane(1.0f, 0.0f, -t * aspect);
    mPlanes[kRight] = sidePlane(-1.0f, 0.0f, -t * aspect);
    mPlanes[kNear] = VxVector4{0.0f, 0.0f, -1.0f, -nearDist};
    mPlanes[kFar] = VxVector4{0.0f, 0.0f, 1.0f, farDist};
    mNoFarPlane = 0;
}

void VxFrustum::frustumFromFov(float fovY, float aspect, float nearDist) {
    frustumFromFovFar(fovY, aspect, nearDist, nearDist);
    // Must follow the call above, which clears the flag.
    mNoFarPlane = 1;
}

void VxFrustum::copyFrustum(const VxFrustum& other) {
    for (int i = 0; i < kPlaneCount; ++i) mPlanes[i] = other.mPlanes[i];
    mNoFarPlane = other.mNoFarPlane;
}

void VxFrustum::transformFrustum(const VxMatrix& m) {
    VxMatrix inv;
    // A singular matrix, or one too close to singular to divide by, moves nothing.
    const float det = vxInverseOrIdentity(m, &inv);
    if (!std::isfinite(det) || !std::isfinite(1.0f / det)) inv = vxIdentity();
    const int used = usedPlaneCount();
    for (int i = 0; i < used; ++i) {
        // Points move by m, so planes move by the inverse applied as a column; this keeps n . p +
        // d unchanged for a moved point before the rescaling.
        const VxVector4 p = vxMulColumn(inv, mPlanes[i]);
        const float len = vxLength3(p);
        mPlanes[i] = len < kVxEpsilon ? p : vxScale(p, 1.0f / len);
    }
}

bool VxFrustum::frustumTestBox(const VxAABB& box) const {
    const VxVector4 centre = vxScale(vxAdd(box.minpos, box.maxpos), 0.5f);
    const VxVector4 half = vxSub(box.maxpos, centre);
    const int used = usedPlaneCount();
    for (int i = 0; i < used; ++i) {
        if (boxReach(mPlanes[i], centre, half) < 0.0f) return false;
    }
    return true;
}

bool VxFrustum::frustumTestOrientedBox(const VxOBB& box) const {
    const VxVector4 origin{0.0f, 0.0f, 0.0f, 0.0f};
    const int used = usedPlaneCount();
    for (int i = 0; i < used; ++i) {
        // The plane in the box's own space, where the box spans -extent..+extent.
        const VxVector4 local = vxMulColumn(box.coord, mPlanes[i]);
        // Only the sign matters here, so a plane stretched by a scaled box matrix needs no
        // renormalising.
        if (boxReach(local, origin, box.extent) < 0.0f) return false;
    }
    return true;
}

bool VxFrustum::frustumTestSphere(const VxSphere& sphere) const {
    const int used = usedPlaneCount();
    for (int i = 0; i < used; ++i) {
        // This compares a true distance with the radius, so it depends on the planes having unit
        // normals.
        if (vxDot3(mPlanes[i], sphere.pos) + mPlanes[i].w <= -sphere.r) return false;
    }
    return true;
}
