#pragma once
// Sweeps of two moving round shapes (spheres and capsules), each with its
// own motion over the same step: the first touch of the moving first shape
// against the second, found as the sweep by the relative motion. The records
// (first shape's, second shape's; both optional) hold the contact at the
// moment of touching, in world space, with the normals of VxSphereSweep.h;
// their param is the fraction of the step at which the shapes touch (0 when
// they touch at the start). Non-finite input is refused (false, nothing
// written). Pure functions; any thread.

#include "engine/math/VxShape.h"

bool sweepPairSphereSphere(const VxSphere& a, const VxSphere& b, const VxVector4& motionA, const VxVector4& motionB,
                           VxHitResult* resultA, VxHitResult* resultB);
bool sweepPairSphereCapsule(const VxSphere& a, const VxCapsule& b, const VxVector4& motionA, const VxVector4& motionB,
                            VxHitResult* resultA, VxHitResult* resultB);
bool sweepPairCapsuleSphere(const VxCapsule& a, const VxSphere& b, const VxVector4& motionA, const VxVector4& motionB,
                            VxHitResult* resultA, VxHitResult* resultB);
bool sweepPairCapsuleCapsule(const VxCapsule& a, const VxCapsule& b, const VxVector4& motionA, const VxVector4& motionB,
                             VxHitResult* resultA, VxHitResult* resultB);
