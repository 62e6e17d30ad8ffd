#pragma once
// Swept tests of a moving capsule against a box, a capsule, an oriented box,
// a sphere or a triangle at rest. A capsule already touching the shape
// answers at once (distance 0). Otherwise a coarse GJK cast finds about when
// the capsule first comes near the shape; the point of its axis nearest the
// shape at that moment picks one sphere of the capsule, and the exact sweep
// of that sphere along the full motion gives the contact. The out distance
// is the length travelled to the contact; the capsule's record gets the
// point on the chosen sphere and the normal towards the shape, the shape's
// record its contact point and the normal back; both are optional.
// Pure functions; any thread.

#include "engine/base/VxTypes.h"
#include "engine/math/VxShape.h"

bool sweepCapsuleAABB(const VxCapsule& capsule, const VxAABB& box, const VxVector4& motion, f32* distance,
                      VxHitResult* resultCapsule, VxHitResult* resultShape);
bool sweepCapsuleCapsule(const VxCapsule& capsule, const VxCapsule& other, const VxVector4& motion, f32* distance,
                         VxHitResult* resultCapsule, VxHitResult* resultShape);
bool sweepCapsuleOBB(const VxCapsule& capsule, const VxOBB& box, const VxVector4& motion, f32* distance,
                     VxHitResult* resultCapsule, VxHitResult* resultShape);
bool sweepCapsuleSphere(const VxCapsule& capsule, const VxSphere& sphere, const VxVector4& motion, f32* distance,
                        VxHitResult* resultCapsule, VxHitResult* resultShape);
bool sweepCapsuleTriangle(const VxCapsule& capsule, const VxTriangle& triangle, const VxVector4& motion, f32* distance,
                          VxHitResult* resultCapsule, VxHitResult* resultShape);
