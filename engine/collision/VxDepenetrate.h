#pragma once
// Penetration queries: for two overlapping shapes, how far and which way
// they must move apart. Each answers true only while the shapes overlap (or
// touch) and then fills the given records as the contact queries do: a point
// on the record's own shape, the unit normal from it towards the other shape
// and the separation, minus the depth; moving the first shape by its normal
// times the separation (or the second by its own) leaves the two touching.
// Apart shapes answer false and write nothing; so do non-finite coordinates,
// negative radii and inverted boxes. Pure functions; any thread.

#include "engine/math/VxShape.h"

bool depenetrateSphereSphere(const VxSphere& a, const VxSphere& b, VxHitResult* resultA, VxHitResult* resultB);
bool depenetrateCapsuleSphere(const VxCapsule& capsule, const VxSphere& sphere, VxHitResult* resultCapsule,
                              VxHitResult* resultSphere);
bool depenetrateCapsuleCapsule(const VxCapsule& a, const VxCapsule& b, VxHitResult* resultA, VxHitResult* resultB);
bool depenetrateAABBSphere(const VxAABB& box, const VxSphere& sphere, VxHitResult* resultBox,
                           VxHitResult* resultSphere);
bool depenetrateOBBSphere(const VxOBB& box, const VxSphere& sphere, VxHitResult* resultBox, VxHitResult* resultSphere);
bool depenetrateCapsuleAABB(const VxCapsule& capsule, const VxAABB& box, VxHitResult* resultCapsule,
                            VxHitResult* resultBox);
bool depenetrateCapsuleOBB(const VxCapsule& capsule, const VxOBB& box, VxHitResult* resultCapsule,
                           VxHitResult* resultBox);
