#pragma once
// Sweeps of a moving sphere or capsule (particles) against a collision
// rectangle, in any orientation or horizontal, optionally one-sided. One
// record, the moving shape's, gets the contact (conventions of
// VxSphereSweep.h); region gets the rectangle region code of the plane
// contact (0 over the face, edge bits 1, 2, 4, 8, corners two bits). A
// one-sided rectangle never reports a shape moving along its normal. A shape
// already touching answers a static contact (negative separation). Nothing
// is written on a miss; non-finite input is refused. Pure functions; any
// thread.

#include "engine/base/VxTypes.h"
#include "engine/collision/VxRectContactQuery.h"
#include "engine/math/VxShape.h"

bool sweepSphereCollisionRect(const VxSphere& sphere, const CollisionRect& rect, const VxVector4& motion,
                              VxHitResult* h1, u32* region, bool oneSided);
bool sweepSphereCollisionRectXZ(const VxSphere& sphere, const CollisionRectXZ& rect, const VxVector4& motion,
                                VxHitResult* h1, u32* region, bool oneSided);
// The capsule's first contact exactly: the earliest of its end spheres'
// sweeps, the rectangle's corners against it and its axis against the
// rectangle's edges.
bool sweepCapsuleCollisionRect(const VxCapsule& capsule, const CollisionRect& rect, const VxVector4& motion,
                               VxHitResult* h1, u32* region, bool oneSided);
bool sweepCapsuleCollisionRectXZ(const VxCapsule& capsule, const CollisionRectXZ& rect, const VxVector4& motion,
                                 VxHitResult* h1, u32* region, bool oneSided);
