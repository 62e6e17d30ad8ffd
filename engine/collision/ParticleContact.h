#pragma once
// The contact kernels the particles use against collision faces: a moving
// or resting sphere against a triangle, and a moving capsule against a
// triangle with a limit on how far it may travel. Pure functions; any
// thread.

#include "engine/base/VxTypes.h"
#include "engine/math/VxShape.h"

namespace sCollision {

class SbcInfo;

// Sphere (centre and radius) moving by velocity against the triangle with
// face normal n. The contact's normal points from the sphere to the face;
// edgeContact tells a contact off the face's interior (its normal not -n).
// A sphere wholly behind the face, or moving away from it, has none.
bool particleSphereTriangle(const VxSphere& sphere, const VxVector4& velocity, const VxTriangle& triangle,
                            const VxVector4& n, VxHitResult* contact, bool* edgeContact);

// Capsule moving by velocity against the triangle with face normal n, at
// most maxTravel (a fraction of velocity) far: the travel to the contact
// (0 when it already overlaps), the contact, and whether it lies on the
// face (normal -n).
bool particleCapsuleTriangle(const VxCapsule& capsule, const VxTriangle& triangle, const VxVector4& n,
                             const VxVector4& velocity, f32 maxTravel, f32* travel, VxHitResult* contact,
                             bool* faceContact);

// Sphere (centre and radius) moving by velocity (resting below a squared
// speed of 0.001) against the mesh quad the hit-info record names (its
// object, part and primitive). Picks the half the contact lies on and
// writes its triangle and attribute into the record; answers the contact,
// the centre's signed distance from the quad's plane, a flag (moving: the
// contact lies beyond the half's edges with a normal other than the face's;
// resting: the centre lies over the second half) and the half's corners.
// Faces come in world space. Edges carry no flags in this mesh format, so
// every edge takes the exact edge sweep.
bool particleSphereQuad(const VxSphere& sphere, const VxVector4& velocity, SbcInfo& quad, VxHitResult* contact,
                        f32* signedDistance, bool* flag, VxVector4 corners[3]);

}  // namespace sCollision
