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

// Swept tests of a moving box against a shape at rest: the static contact
// first (shapes already touching answer at once with distance 0), then the
// portal-refinement sweep. The out distance and both records are optional;
// on a swept contact the box's record carries distance = |motion| x the
// fraction and the shape's record distance 0, and the out distance is left
// as it was.
bool sweepAABBAABB(const VxAABB& box, const VxAABB& shape, const VxVector4& motion, f32* distance,
                   VxHitResult* resultBox, VxHitResult* resultShape);
bool sweepAABBCapsule(const VxAABB& box, const VxCapsule& shape, const VxVector4& motion, f32* distance,
                      VxHitResult* resultBox, VxHitResult* resultShape);
bool sweepAABBOBB(const VxAABB& box, const VxOBB& shape, const VxVector4& motion, f32* distance, VxHitResult* resultBox,
                  VxHitResult* resultShape);
bool sweepAABBSphere(const VxAABB& box, const VxSphere& shape, const VxVector4& motion, f32* distance,
                     VxHitResult* resultBox, VxHitResult* resultShape);
