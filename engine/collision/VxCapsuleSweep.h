#pragma once
// Swept tests of a moving capsule against a box, a capsule, an oriented box,
// a sphere or a triangle at rest. A capsule already touching the shape
// answers at once (distance 0), and so does a motion shorter than about
// 0.03 (false). Otherwise the first contact comes in closed form from the
// features that can meet first: the capsule's end spheres swept against the
// shape, its axis passing the shape's edges or axis, and the shape's corners
// reaching its side. A capsule whose axis has collapsed sweeps as its end
// sphere. The out distance is the length travelled to the contact; both
// records (optional) get the touching point, the capsule's the normal
// towards the shape and the shape's the normal back. Non-finite input and
// triangles without area are refused. Pure functions; any thread.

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
