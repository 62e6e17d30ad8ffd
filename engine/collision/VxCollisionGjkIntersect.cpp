// The general convex test of two shape objects: the convex-distance search
// on their Minkowski difference without margin.

#include <cmath>

#include "engine/collision/VxCastRecord.h"
#include "engine/collision/VxCollisionGjk.h"
#include "engine/collision/VxGeometry.h"
#include "engine/math/VxShapeOps.h"

namespace {

// A shape whose centre or extreme points along the axes are not finite
// numbers takes no part in the search.
bool convexFinite(const VxGeomConvex& shape) {
    if (!castFinite3(shape.getCenter())) return false;
    for (int axis = 0; axis < 3; ++axis) {
        VxVector4 d{0.0f, 0.0f, 0.0f, 0.0f};
        (axis == 0 ? d.x : axis == 1 ? d.y : d.z) = 1.0f;
        if (!castFinite3(gjkSupportConvex(shape, d)) || !castFinite3(gjkSupportConvex(shape, vxScale(d, -1.0f))))
            return false;
    }
    return true;
}

}  // namespace

bool VxCollisionGjk::intersect(const VxGeomConvex& a, const VxGeomConvex& b, VxHitResult* resultA,
                               VxHitResult* resultB) const {
    if (!convexFinite(a) || !convexFinite(b)) return false;
    Simplex s(contactTolerance);
    s.reset();
    const VxVector4 start{1.0f, 0.0f, 0.0f, 0.0f};
    const VxVector4 firstA = gjkSupportConvex(a, start), firstB = gjkSupportConvex(b, vxScale(start, -1.0f));
    VxVector4 v = vxSub3(firstA, firstB);
    bool overlap = false;
    const float tol = touchDistanceSq;
    for (u32 i = 0; i < iterationLimit; ++i) {
        const float vv = vxLengthSq3(v);
        if (vv <= tol * tol) {
            overlap = true;
            break;
        }
        const VxVector4 d = vxScale(v, -1.0f);
        const VxVector4 pa = gjkSupportConvex(a, d), pb = gjkSupportConvex(b, v);
        const VxVector4 w = vxSub3(pa, pb);
        // No support point gets nearer the origin than v: v is the distance.
        if (vv - vxDot3(v, w) <= tol * std::sqrt(vv)) break;
        if (!addSupportPoint(s, w, pa, pb)) break;
        if (!solveSimplex(s, &v, i)) break;
        if (s.count >= 4) {
            overlap = true;
            break;
        }
    }
    if (!resultA && !resultB) return overlap;
    if (overlap) {
        // Overlapping shapes get their penetration from the polytope
        // expansion, on a solver of the same tolerances.
        VxCollisionGjk solver(touchDistanceSq, iterationLimit, epaAccuracy, contactTolerance);
        VxHitResult localA, localB;
        if (solver.penetrateConvex(a, b, &localA, &localB)) {
            if (resultA) resultA->copyHitResultPoints(localA);
            if (resultB) resultB->copyHitResultPoints(localB);
            return true;
        }
    }
    VxVector4 pA{0.0f, 0.0f, 0.0f, 0.0f}, pB{0.0f, 0.0f, 0.0f, 0.0f};
    const VxVector4 zero{0.0f, 0.0f, 0.0f, 0.0f};
    if (s.count > 0) {
        gjkClosestPoints(s, &pA, &pB, nullptr, nullptr, zero, zero);
    } else {
        // The first support pair was already the nearest: the search ended
        // before it took a point.
        pA = firstA;
        pB = firstB;
    }
    const VxVector4 d = vxSub3(pB, pA);
    const float dist = overlap ? 0.0f : vxLength3(d);
    const VxVector4 n = vxNormalize3(d);
    const u8 hit = overlap ? 1 : 0;
    if (resultA) resultA->setHitResult(pA, n, dist, 0.0f, hit);
    if (resultB) resultB->setHitResult(pB, vxScale(n, -1.0f), dist, 0.0f, hit);
    return overlap;
}
