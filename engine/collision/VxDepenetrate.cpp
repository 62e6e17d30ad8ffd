/*
 * Answers overlap questions by running the matching contact query and dropping pairs that are
 * apart. Each function wraps its query in a lambda and passes it to overlapOnly, which does the
 * filtering and hands the records on. Where a query takes its shapes in another order, the lambda
 * swaps them, so callers keep the order of the signature.
 */
#include "engine/collision/VxDepenetrate.h"

#include "engine/collision/VxContactQuery.h"

namespace nDepenetrate {

// Runs the pair's contact query into local records and hands them on only
// for an overlapping (or touching) pair.
template <typename Query>
bool overlapOnly(Query query, VxHitResult* first, VxHitResult* second) {
    // Local records leave the caller's untouched when the pair is apart, and give the test below a
    // separation to read even when the caller passes null.
    VxHitResult a, b;
    // Only the first record's separation is tested: 0.25 answers false, while 0 and -0.25 go on.
    if (!query(&a, &b) || a.separation > 0.0f) return false;
    if (first) first->copyHitResultPoints(a);
    if (second) second->copyHitResultPoints(b);
    return true;
}

}  // namespace nDepenetrate

bool depenetrateSphereSphere(const VxSphere& a, const VxSphere& b, VxHitResult* resultA, VxHitResult* resultB) {
    return nDepenetrate::overlapOnly(
        [&](VxHitResult* ra, VxHitResult* rb) { return collideSphereSphere(a, b, ra, rb); }, resultA, resultB);
}

bool depenetrateCapsuleSphere(const VxCapsule& capsule, const VxSphere& sphere, VxHitResult* resultCapsule,
                              VxHitResult* resultSphere) {
    return nDepenetrate::overlapOnly(
        [&](VxHitResult* rc, VxHitResult* rs) { return collideCapsuleSphere(capsule, sphere, rc, rs); }, resultCapsule,
        resultSphere);
}

bool depenetrateCapsuleCapsule(const VxCapsule& a, const VxCapsule& b, VxHitResult* resultA, VxHitResult* resultB) {
    return nDepenetrate::overlapOnly(
        [&](VxHitResult* ra, VxHitResult* rb) { return collideCapsuleCapsule(a, b, ra, rb); }, resultA, resultB);
}

bool depenetrateAABBSphere(const VxAABB& box, const VxSphere& sphere, VxHitResult* resultBox,
                           VxHitResult* resultSphere) {
    // The query takes the sphere first, so shapes and records swap together; the separation tested
    // is still the box's.
    return nDepenetrate::overlapOnly(
        [&](VxHitResult* rb, VxHitResult* rs) { return collideSphereAABB(sphere, box, rs, rb); }, resultBox,
        resultSphere);
}

bool depenetrateOBBSphere(const VxOBB& box, const VxSphere& sphere, VxHitResult* resultBox, VxHitResult* resultSphere) {
    return nDepenetrate::overlapOnly(
        [&](VxHitResult* rb, VxHitResult* rs) { return collideOBBSphere(box, sphere, rb, rs); }, resultBox,
        resultSphere);
}

bool depenetrateCapsuleAABB(const VxCapsule& capsule, const VxAABB& box, VxHitResult* resultCapsule,
                            VxHitResult* resultBox) {
    // Box first in the query, capsule first here: rb and rc must swap with the shapes, or each
    // result would describe the other shape.
    return nDepenetrate::overlapOnly(
        [&](VxHitResult* rc, VxHitResult* rb) { return collideAABBCapsule(box, capsule, rb, rc); }, resultCapsule,
        resultBox);
}

bool depenetrateCapsuleOBB(const VxCapsule& capsule, const VxOBB& box, VxHitResult* resultCapsule,
                           VxHitResult* resultBox) {
    return nDepenetrate::overlapOnly(
        [&](VxHitResult* rc, VxHitResult* rb) { return collideOBBCapsule(box, capsule, rb, rc); }, resultCapsule,
        resultBox);
}
