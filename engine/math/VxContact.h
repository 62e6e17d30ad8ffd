#pragma once
// Contact tests between a moving volume (a sphere or a capsule) and another
// shape: whether they overlap and, when they do, the contact normal and the
// depth for the first volume. The normal points from the first volume
// towards the other shape; the depth is negative while they overlap, so
// adding normal x depth to the first volume's position separates them.
// Coincident centres get a fixed normal rather than none. Pure functions;
// any thread.

#include "engine/math/VxShape.h"

struct VxContact {
    VxVector4 normal{0, 0, 0, 0};
    float depth = 0.0f;
};

bool collideSphereSphere(const VxSphere& a, const VxSphere& b, VxContact* out);
bool collideSphereCapsule(const VxSphere& a, const VxCapsule& b, VxContact* out);
bool collideCapsuleSphere(const VxCapsule& a, const VxSphere& b, VxContact* out);
bool collideCapsuleCapsule(const VxCapsule& a, const VxCapsule& b, VxContact* out);
bool collideSphereAABB(const VxSphere& a, const VxAABB& box, VxContact* out);
bool collideCapsuleAABB(const VxCapsule& a, const VxAABB& box, VxContact* out);
bool collideSphereOBB(const VxSphere& a, const VxOBB& box, VxContact* out);
bool collideCapsuleOBB(const VxCapsule& a, const VxOBB& box, VxContact* out);
