#pragma once
// A view frustum of six planes tested against boxes, oriented boxes and
// spheres.
//
// Each plane is (nx, ny, nz, d) with the signed distance n . p + d of a
// point p; the inside is positive. Plane order: bottom, top, left, right,
// near, far. A frustum built without a far plane sets mNoFarPlane, and every
// test then uses only the first five planes.

#include "engine/base/VxTypes.h"
#include "engine/math/VxShape.h"
#include "engine/math/VxVector.h"

struct alignas(16) VxFrustum {
    enum Plane { kBottom = 0, kTop, kLeft, kRight, kNear, kFar, kPlaneCount };

    VxVector4 mPlanes[kPlaneCount];
    u8 mNoFarPlane;

    // Camera-space frustum (the camera looks along -z) of a vertical field of
    // view (radians) and an aspect ratio (width / height), without a far
    // plane. Its sixth plane holds the near distance and is not used.
    void frustumFromFov(float fovY, float aspect, float nearDist);
    // The same with a far plane.
    void frustumFromFovFar(float fovY, float aspect, float nearDist, float farDist);

    // Copies the planes and the no-far-plane flag of another frustum.
    void copyFrustum(const VxFrustum& other);

    // Moves every used plane with the matrix (points p' = p * m) and
    // renormalises it. A singular matrix leaves the planes where they are.
    void transformFrustum(const VxMatrix& m);

    // False when the shape lies wholly outside one used plane; a shape exactly
    // touching a plane from outside passes the box tests and fails the sphere
    // test.
    bool frustumTestBox(const VxAABB& box) const;
    bool frustumTestOrientedBox(const VxOBB& box) const;
    bool frustumTestSphere(const VxSphere& sphere) const;

    int usedPlaneCount() const { return mNoFarPlane ? kPlaneCount - 1 : kPlaneCount; }
};
