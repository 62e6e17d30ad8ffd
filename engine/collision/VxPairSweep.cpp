/*
 * Turns the sweep of two moving shapes into the sweep of one: the second is held still while the
 * first travels by the difference of the motions. The public functions each wrap a sweep against a
 * resting target in a lambda and hand it to pairSweep, which checks the motions, runs the sweep
 * and carries both contacts to where the second shape is at the touch.
 */
#include "engine/collision/VxPairSweep.h"

#include "engine/collision/VxCapsuleSweep.h"
#include "engine/collision/VxCastRecord.h"
#include "engine/collision/VxSphereSweep.h"

namespace {

// Runs the sweep by the relative motion and carries its records to the
// moment of touching.
template <class Sweep>
bool pairSweep(const VxVector4& motionA, const VxVector4& motionB, VxHitResult* resultA, VxHitResult* resultB,
               Sweep sweep) {
    if (!castMotionValid(motionA) || !castMotionValid(motionB)) return false;
    const VxVector4 relative = vxSub3(motionA, motionB);
    VxHitResult ra, rb;
    f32 travel = 0.0f;
    // The sweep fills local records, so the caller's records stay untouched on a miss.
    if (!sweep(relative, &travel, &ra, &rb)) return false;
    const f32 len = vxLength3(relative);
    // Equal motions leave len at 0; a hit is then a touch at the start, and the division is
    // skipped. The clamp keeps rounding in travel from pushing the fraction outside 0 to 1.
    const f32 f = len > 0.0f ? vxClampf(travel / len, 0.0f, 1.0f) : 0.0f;
    // The sweep's contact lies in the second shape's frame at rest.
    const VxVector4 shift = vxScale(vxXYZ(motionB), f);
    // With motionA (4, 0, 0) and motionB (-4, 0, 0) the relative motion is 8 long; a travel of 2
    // gives f = 0.25 and a shift of (-1, 0, 0). Normals and separation carry over because the
    // motions are pure translations.
    if (resultA) resultA->setHitResult(vxAdd(ra.point, shift), ra.normal, ra.separation, f, 1);
    if (resultB) resultB->setHitResult(vxAdd(rb.point, shift), rb.normal, rb.separation, f, 1);
    return true;
}

}  // namespace

bool sweepPairSphereSphere(const VxSphere& a, const VxSphere& b, const VxVector4& motionA, const VxVector4& motionB,
                           VxHitResult* resultA, VxHitResult* resultB) {
    return pairSweep(motionA, motionB, resultA, resultB,
                     [&](const VxVector4& m, f32* t, VxHitResult* x, VxHitResult* y) {
                         return sweepSphereSphere(a, b, m, t, x, y);
                     });
}

bool sweepPairSphereCapsule(const VxSphere& a, const VxCapsule& b, const VxVector4& motionA, const VxVector4& motionB,
                            VxHitResult* resultA, VxHitResult* resultB) {
    return pairSweep(motionA, motionB, resultA, resultB,
                     [&](const VxVector4& m, f32* t, VxHitResult* x, VxHitResult* y) {
                         return sweepSphereCapsule(a, b, m, t, x, y);
                     });
}

bool sweepPairCapsuleSphere(const VxCapsule& a, const VxSphere& b, const VxVector4& motionA, const VxVector4& motionB,
                            VxHitResult* resultA, VxHitResult* resultB) {
    return pairSweep(motionA, motionB, resultA, resultB,
                     [&](const VxVector4& m, f32* t, VxHitResult* x, VxHitResult* y) {
                         return sweepCapsuleSphere(a, b, m, t, x, y);
                     });
}

bool sweepPairCapsuleCapsule(const VxCapsule& a, const VxCapsule& b, const VxVector4& motionA, const VxVector4& motionB,
                             VxHitResult* resultA, VxHitResult* resultB) {
    return pairSweep(motionA, motionB, resultA, resultB,
                     [&](const VxVector4& m, f32* t, VxHitResult* x, VxHitResult* y) {
                         return sweepCapsuleCapsule(a, b, m, t, x, y);
                     });
}
