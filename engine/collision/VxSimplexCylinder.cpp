#include "engine/collision/VxSimplexCylinder.h"

#include <cmath>
#include <memory>

#include "engine/collision/VxCollisionEpa.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"

namespace nSimplexCylinder {

const VxVector4 kCylZero{0.0f, 0.0f, 0.0f, 0.0f};

// Unit unless shorter than the float guard (then as it is).
VxVector4 unitOrSame(const VxVector4& v) {
    const float length = vxLength3(v);
    return length < kVxEpsilon ? vxXYZ(v) : vxScale(vxXYZ(v), 1.0f / length);
}

VxVector4 midpointOf(const VxCylinder& c) { return vxScale(vxAdd(vxXYZ(c.p0), vxXYZ(c.p1)), 0.5f); }

}  // namespace nSimplexCylinder

VxVector4 cylinderSupport(const VxCylinder& c, const VxVector4& d) {
    const VxVector4& end = vxDot3(d, c.p0) > vxDot3(d, c.p1) ? c.p0 : c.p1;
    const VxVector4 u = nSimplexCylinder::unitOrSame(vxSub3(c.p1, c.p0));
    const VxVector4 q = nSimplexCylinder::unitOrSame(vxMad3(d, u, -vxDot3(d, u)));
    return vxMad3(end, q, c.r);
}

VxVector4 cylinderSupportPair(ConvexPair& pair, const VxVector4& d) {
    pair.supportA = cylinderSupport(*static_cast<const VxCylinder*>(pair.shapeA), d);
    pair.supportB = cylinderSupport(*static_cast<const VxCylinder*>(pair.shapeB), vxScale(vxXYZ(d), -1.0f));
    return vxMad3(vxSub3(pair.supportA, pair.supportB), d, kVxGjkMargin);
}

bool queryCylinders(VxCollisionGjk& solver, const VxCylinder& a, const VxCylinder& b, VxHitResult* hitA,
                    VxHitResult* hitB) {
    VxCollisionGjk::Simplex& s = solver.mSimplex;
    s.reset();
    ConvexPair pair;
    pair.shapeA = &a;
    pair.shapeB = &b;
    VxVector4 v = vxSub3(nSimplexCylinder::midpointOf(a), nSimplexCylinder::midpointOf(b));
    VxVector4 dir = nSimplexCylinder::unitOrSame(vxScale(v, -1.0f));
    VxVector4 w = cylinderSupportPair(pair, dir);
    for (u32 i = 0; i < solver.iterationLimit; ++i) {
        const float vv = vxLengthSq3(v);
        // No real progress towards the origin.
        if (vv - vxDot3(v, w) <= 0.0001f * vv) {
            if (i == 0) VxCollisionGjk::addSupportPoint(s, w, pair.supportA, pair.supportB);
            break;
        }
        if (!VxCollisionGjk::addSupportPoint(s, w, pair.supportA, pair.supportB)) break;
        if (!VxCollisionGjk::solveSimplex(s, &v, i)) return false;
        if (vxLengthSq3(v) < solver.touchDistanceSq) break;
        dir = nSimplexCylinder::unitOrSame(vxScale(v, -1.0f));
        w = cylinderSupportPair(pair, dir);
    }
    if (vxLengthSq3(v) >= solver.touchDistanceSq) {
        if ((hitA || hitB) && s.count > 0) {
            VxVector4 pA = nSimplexCylinder::kCylZero, pB = nSimplexCylinder::kCylZero;
            gjkClosestPoints(s, &pA, &pB, nullptr, nullptr, nSimplexCylinder::kCylZero, nSimplexCylinder::kCylZero);
            const VxVector4 gap = vxSub3(pB, pA);
            const VxVector4 n = nSimplexCylinder::unitOrSame(gap);
            const float length = vxLength3(gap);
            if (hitA) hitA->setHitResult(pA, n, length, 0.0f, 0);
            if (hitB) hitB->setHitResult(pB, vxScale(n, -1.0f), length, 0.0f, 0);
        }
        return false;
    }
    if (!hitA && !hitB) return true;
    return cylinderPenetration(pair, s, solver.epaAccuracy, hitA, hitB);
}

bool testCylinderCylinder(const VxCylinder& a, const VxCylinder& b) {
    VxCollisionGjk solver(0.002f, 64, 0.001f, 0.001f);
    return queryCylinders(solver, a, b, nullptr, nullptr);
}

bool cylinderPenetration(ConvexPair& pair, const VxCollisionGjk::Simplex& simplex, float accuracy, VxHitResult* hitA,
                         VxHitResult* hitB) {
    if (simplex.count == 1) {
        // Faces that lie flat on each other end the search at one point, no
        // polytope can grow from it, yet the cylinders touch there: the
        // point's own search direction (what the margin added to it) is the
        // normal and the witnesses' gap along it the separation.
        const VxVector4 dir = nSimplexCylinder::unitOrSame(vxSub3(simplex.w[0], vxSub3(simplex.a[0], simplex.b[0])));
        if (vxLengthSq3(dir) < kVxEpsilon) return false;
        const float along = vxDot3(vxSub3(simplex.b[0], simplex.a[0]), dir);
        if (hitA) hitA->setHitResult(simplex.a[0], dir, along, 0.0f, 1);
        if (hitB) hitB->setHitResult(simplex.b[0], vxScale(dir, -1.0f), along, 0.0f, 1);
        return true;
    }
    // The expansion itself is the polytope's; the cylinders bring their
    // support step. The work record is too large for a job thread's stack.
    auto polytope = std::make_unique<VxCollisionEpa>(accuracy);
    return polytope->polytopeExpand(pair, cylinderSupportPair, simplex, hitA, hitB);
}
