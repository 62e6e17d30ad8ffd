#pragma once
// Continuous portal refinement for a moving axis-aligned box A against
// another convex shape B: portal discovery and refinement on B - A,
// alternated with advancing the time of impact along the relative motion
// until the origin reaches the portal. No margin is added. Each sweep writes
// both records on a contact: the nearest points of the two shapes' portal
// triangles at the time of impact, normals from A towards B on A's record
// and back on B's, separation 0, param = the fraction of the motion, hit 1.

#include "engine/core/VxObject.h"
#include "engine/math/VxShape.h"

class VxCollisionMpr : public VxObject {
    VX_DTI_DECLARE(VxCollisionMpr)

public:
    VxCollisionMpr() = default;
    VxCollisionMpr(f32 tolerance, u32 iterationLimit) : mTolerance(tolerance), mIterationLimit(iterationLimit) {}

    bool sweepAABBAABB(const VxAABB& a, const VxAABB& b, const VxVector4& motionA, const VxVector4& motionB,
                       VxHitResult& resultA, VxHitResult& resultB) const;
    bool sweepAABBCapsule(const VxAABB& a, const VxCapsule& b, const VxVector4& motionA, const VxVector4& motionB,
                          VxHitResult& resultA, VxHitResult& resultB) const;
    bool sweepAABBOBB(const VxAABB& a, const VxOBB& b, const VxVector4& motionA, const VxVector4& motionB,
                      VxHitResult& resultA, VxHitResult& resultB) const;
    bool sweepAABBSphere(const VxAABB& a, const VxSphere& b, const VxVector4& motionA, const VxVector4& motionB,
                         VxHitResult& resultA, VxHitResult& resultB) const;

    f32 mTolerance = 0.001f;
    u32 mIterationLimit = 64;
};
