#include "engine/collision/VxCollisionMpr.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/collision/VxCastRecord.h"
#include "engine/collision/VxCollisionGjk.h"
#include "engine/collision/VxContactQuery.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxContact.h"
#include "engine/math/VxOverlap.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxTriangleTriangle.h"
#include "engine/math/VxVectorOps.h"

VX_DTI_DEFINE(VxCollisionMpr, VxObject, 0);

namespace {

struct Vertex {
    VxVector4 w;
    VxVector4 a;  // support of A in -d
    VxVector4 b;  // support of B in d
};

VxVector4 collisionMprUnitOrSelf(const VxVector4& v) { return vxNormalize3(v); }

template <typename B, VxVector4 (*SB)(const B&, const VxVector4&)>
bool mprSweep(const VxAABB& boxA, const B& shapeB, const VxVector4& centreB, const VxVector4& motionA,
              const VxVector4& motionB, float tol, u32 limit, VxHitResult& resultA, VxHitResult& resultB) {
    const VxVector4 centreA = vxScale(vxAdd(vxXYZ(boxA.minpos), vxXYZ(boxA.maxpos)), 0.5f);
    const VxVector4 c = vxSub3(centreB, centreA);
    const VxVector4 r = vxSub3(motionB, motionA);
    // A motion that is not a number reaches nothing.
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z)) return false;
    float lambda = 0.0f;
    auto S = [&](const VxVector4& d) {
        Vertex v;
        v.a = gjkSupportAABB(boxA, vxScale(d, -1.0f));
        v.b = SB(shapeB, d);
        v.b.w = 0.0f;
        v.w = vxMad3(vxSub3(v.b, v.a), r, lambda);
        return v;
    };
    VxVector4 v0 = vxMad3(c, r, lambda);
    VxVector4 n = collisionMprUnitOrSelf(vxScale(v0, -1.0f));
    Vertex v1{}, v2{}, v3{};
    VxVector4 p{0.0f, 0.0f, 0.0f, 0.0f};
    for (u32 pass = 0; pass < limit; ++pass) {
        v1 = S(n);
        v2 = v1;
        v3 = v1;
        const VxVector4 k = vxCross3(v1.w, v0);
        if (vxLengthSq3(k) < tol) {
            const float s = vxDot3(n, r);
            if (s <= 0.0f) return false;
            const float next = lambda - vxDot3(v1.w, n) / s;
            if (next > 1.0f) return false;
            if (next - lambda < kVxEpsilon) {
                lambda = next;
                p = n;
                break;
            }
            lambda = next;
            if (vxLengthSq3(vxMad3(vxSub3(v1.b, v1.a), r, lambda)) < tol) {
                resultA.setHitResult(vxMad3(v1.a, motionA, lambda), vxScale(n, -1.0f), 0.0f, lambda, 1);
                resultB.setHitResult(vxMad3(v1.b, motionB, lambda), n, 0.0f, lambda, 1);
                return true;
            }
            v0 = vxMad3(c, r, lambda);
            n = collisionMprUnitOrSelf(vxScale(v0, -1.0f));
            continue;
        }
        v2 = S(collisionMprUnitOrSelf(k));
        // Portal discovery.
        bool found = false;
        for (u32 i = 0; i < limit && !found; ++i) {
            const VxVector4 m = collisionMprUnitOrSelf(vxCross3(vxSub3(v2.w, v0), vxSub3(v1.w, v0)));
            if (vxDot3(m, v0) > 0.0f) {
                std::swap(v1, v2);
                continue;
            }
            v3 = S(m);
            const VxVector4 t = vxCross3(v3.w, v0);
            if (vxDot3(t, v2.w) >= 0.0f) {
                if (vxDot3(t, v1.w) <= 0.0f)
                    found = true;
                else
                    v2 = v3;
            } else {
                v1 = v3;
            }
        }
        // Portal refinement.
        for (u32 i = 0; i < limit; ++i) {
            p = collisionMprUnitOrSelf(vxCross3(vxSub3(v3.w, v1.w), vxSub3(v2.w, v1.w)));
            const Vertex v4 = S(p);
            if (vxDot3(p, vxSub3(v4.w, v1.w)) < tol) break;
            const VxVector4 t = vxCross3(n, v4.w);
            if (vxDot3(t, v1.w) >= 0.0f) {
                if (vxDot3(t, v3.w) >= 0.0f)
                    v1 = v4;
                else
                    v2 = v4;
            } else {
                if (vxDot3(t, v2.w) >= 0.0f)
                    v3 = v4;
                else
                    v1 = v4;
            }
        }
        // Advance the time of impact.
        const float e = vxDot3(p, v1.w);
        if (e >= 0.0f) break;
        if (vxDot3(p, vxMad3(v1.w, r, 1.0f - lambda)) < 0.0f) return false;
        const float next = lambda - e / vxDot3(p, r);
        if (!(next <= 1.0f)) return false;
        if (next - lambda < kVxEpsilon) {
            lambda = next;
            break;
        }
        lambda = next;
        v0 = vxMad3(c, r, lambda);
        n = collisionMprUnitOrSelf(vxScale(v0, -1.0f));
    }
    const VxVector4 shiftA = vxScale(vxXYZ(motionA), lambda);
    const VxVector4 shiftB = vxScale(vxXYZ(motionB), lambda);
    const VxTriangle triA{vxAdd(v1.a, shiftA), vxAdd(v2.a, shiftA), vxAdd(v3.a, shiftA)};
    const VxTriangle triB{vxAdd(v1.b, shiftB), vxAdd(v2.b, shiftB), vxAdd(v3.b, shiftB)};
    VxVector4 pA{}, pB{};
    triangleTriangleClosest(triA, triB, &pA, &pB);
    resultA.setHitResult(pA, vxScale(p, -1.0f), 0.0f, lambda, 1);
    resultB.setHitResult(pB, p, 0.0f, lambda, 1);
    return true;
}

VxVector4 capsuleCentre(const VxCapsule& cap) { return vxMad3(vxXYZ(cap.p0), vxSub3(cap.p1, cap.p0), 0.5f); }

}  // namespace

bool VxCollisionMpr::sweepAABBAABB(const VxAABB& a, const VxAABB& b, const VxVector4& motionA, const VxVector4& motionB,
                                   VxHitResult& resultA, VxHitResult& resultB) const {
    const VxVector4 centre = vxScale(vxAdd(vxXYZ(b.minpos), vxXYZ(b.maxpos)), 0.5f);
    return mprSweep<VxAABB, gjkSupportAABB>(a, b, centre, motionA, motionB, mTolerance, mIterationLimit, resultA,
                                            resultB);
}

bool VxCollisionMpr::sweepAABBCapsule(const VxAABB& a, const VxCapsule& b, const VxVector4& motionA,
                                      const VxVector4& motionB, VxHitResult& resultA, VxHitResult& resultB) const {
    return mprSweep<VxCapsule, gjkSupportCapsule>(a, b, capsuleCentre(b), motionA, motionB, mTolerance, mIterationLimit,
                                                  resultA, resultB);
}

bool VxCollisionMpr::sweepAABBOBB(const VxAABB& a, const VxOBB& b, const VxVector4& motionA, const VxVector4& motionB,
                                  VxHitResult& resultA, VxHitResult& resultB) const {
    return mprSweep<VxOBB, gjkSupportOBB>(a, b, vxXYZ(vxRow(b.coord, 3)), motionA, motionB, mTolerance, mIterationLimit,
                                          resultA, resultB);
}

bool VxCollisionMpr::sweepAABBSphere(const VxAABB& a, const VxSphere& b, const VxVector4& motionA,
                                     const VxVector4& motionB, VxHitResult& resultA, VxHitResult& resultB) const {
    return mprSweep<VxSphere, gjkSupportSphere>(a, b, vxXYZ(b.pos), motionA, motionB, mTolerance, mIterationLimit,
                                                resultA, resultB);
}

// --- swept tests of a moving box ---------------------------------------------

namespace {

VxVector4 clampToBox(const VxAABB& b, const VxVector4& p) {
    return VxVector4{vxClampf(p.x, b.minpos.x, b.maxpos.x), vxClampf(p.y, b.minpos.y, b.maxpos.y),
                     vxClampf(p.z, b.minpos.z, b.maxpos.z), 0.0f};
}

VxVector4 boxCentre(const VxAABB& b) {
    return VxVector4{(b.minpos.x + b.maxpos.x) * 0.5f, (b.minpos.y + b.maxpos.y) * 0.5f,
                     (b.minpos.z + b.maxpos.z) * 0.5f, 0.0f};
}

// Both records of a static contact: the box's normal points towards the
// shape, the shape's back; separation is the (negative) depth.
void writeStatic(const VxAABB& box, const VxVector4& shapePoint, const VxVector4& normal, f32 separation,
                 VxHitResult* resultBox, VxHitResult* resultShape) {
    if (resultBox) resultBox->setHitResult(clampToBox(box, shapePoint), normal, separation, 0.0f, 1);
    if (resultShape) resultShape->setHitResult(shapePoint, vxScale(normal, -1.0f), separation, 0.0f, 1);
}

VxVector4 directionOr(const VxVector4& d, const VxVector4& fallback) {
    const f32 lenSq = vxLengthSq3(d);
    return lenSq < kVxEpsilon ? fallback : vxScale(d, 1.0f / std::sqrt(lenSq));
}

// The portal search stops once the portal lies within the sweep's tolerance
// of the shapes' surface, and against a round shape that portal is a chord
// inside it: the fraction found may lie past the first touch by that depth
// over the approach speed. It is brought back by bisection with the static
// overlap of the moved box between a fraction where the two are apart and
// one where they touch, to within kRefineStep of the path: the answer then
// never lies before the first touch and after it by less than that.
constexpr float kRefineStep = 1e-5f;

template <class Touches>
float refineFraction(float lambda, Touches touches) {
    float hi = lambda;
    float lo = lambda;
    if (touches(hi)) {
        // Back until apart; at the start they are apart (the static test
        // said so before the sweep ran).
        for (float step = 1e-3f;; step *= 4.0f) {
            lo = std::max(hi - step, 0.0f);
            if (lo <= 0.0f || !touches(lo)) break;
            hi = lo;
        }
        if (lo <= 0.0f && touches(0.0f)) return hi;
    } else {
        // The portal may also stop a hair short: forward until touching,
        // within the motion; a graze that never overlaps keeps the answer.
        for (float step = 1e-3f;; step *= 4.0f) {
            hi = std::min(lo + step, 1.0f);
            if (touches(hi)) break;
            if (hi >= 1.0f) return lambda;
            lo = hi;
        }
    }
    for (int i = 0; i < 40 && hi - lo > kRefineStep; ++i) {
        const float mid = 0.5f * (lo + hi);
        (touches(mid) ? hi : lo) = mid;
    }
    return hi;
}

template <class Sweep, class Touches>
bool finishSweep(const VxVector4& motion, f32* distance, VxHitResult* resultBox, VxHitResult* resultShape, Sweep sweep,
                 Touches touches) {
    if (!castMotionValid(motion) || vxLengthSq3(motion) < kVxEpsilon) return false;
    const VxCollisionMpr mpr(0.001f, 64);
    VxHitResult a, b;
    if (!sweep(mpr, a, b)) return false;
    // The portal search of a shape without thickness can place the contact
    // slightly behind the start; the shapes are apart there (the static
    // test above said so), so the contact is taken at the start. A contact
    // past the motion, or no number at all, is none.
    if (!(a.param <= 1.0f)) return false;
    if (a.param < 0.0f) a.param = 0.0f;
    const float lambda = refineFraction(a.param, touches);
    const VxVector4 shift = vxScale(vxXYZ(motion), lambda - a.param);
    const float travel = vxLength3(motion) * lambda;
    if (distance) *distance = travel;
    if (resultBox) resultBox->setHitResult(vxAdd(vxXYZ(a.point), shift), a.normal, a.separation, travel, 1);
    if (resultShape) resultShape->setHitResult(b.point, b.normal, b.separation, 0.0f, 1);
    return true;
}

VxAABB movedBox(const VxAABB& box, const VxVector4& motion, float lambda) {
    const VxVector4 by = vxScale(vxXYZ(motion), lambda);
    return VxAABB{vxAdd(vxXYZ(box.minpos), by), vxAdd(vxXYZ(box.maxpos), by)};
}

bool boxesOverlap(const VxAABB& a, const VxAABB& b) {
    return a.minpos.x <= b.maxpos.x && b.minpos.x <= a.maxpos.x && a.minpos.y <= b.maxpos.y &&
        b.minpos.y <= a.maxpos.y && a.minpos.z <= b.maxpos.z && b.minpos.z <= a.maxpos.z;
}

}  // namespace

bool sweepAABBAABB(const VxAABB& box, const VxAABB& shape, const VxVector4& motion, f32* distance,
                   VxHitResult* resultBox, VxHitResult* resultShape) {
    // Shapes that are not finite numbers meet nothing.
    if (!contactShapeValid(box) || !contactShapeValid(shape)) return false;
    const f32 over[3] = {std::min(box.maxpos.x, shape.maxpos.x) - std::max(box.minpos.x, shape.minpos.x),
                         std::min(box.maxpos.y, shape.maxpos.y) - std::max(box.minpos.y, shape.minpos.y),
                         std::min(box.maxpos.z, shape.maxpos.z) - std::max(box.minpos.z, shape.minpos.z)};
    if (over[0] >= 0.0f && over[1] >= 0.0f && over[2] >= 0.0f) {
        int axis = 0;
        for (int i = 1; i < 3; ++i)
            if (over[i] < over[axis]) axis = i;
        const VxVector4 d = vxSub(boxCentre(shape), boxCentre(box));
        const f32 c[3] = {d.x, d.y, d.z};
        VxVector4 n{0, 0, 0, 0};
        (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = c[axis] < 0.0f ? -1.0f : 1.0f;
        writeStatic(box, clampToBox(shape, boxCentre(box)), n, -over[axis], resultBox, resultShape);
        if (distance) *distance = 0.0f;
        return true;
    }
    return finishSweep(
        motion, distance, resultBox, resultShape,
        [&](const VxCollisionMpr& m, VxHitResult& a, VxHitResult& b) {
            return m.sweepAABBAABB(box, shape, motion, VxVector4{0, 0, 0, 0}, a, b);
        },
        [&](float t) { return boxesOverlap(movedBox(box, motion, t), shape); });
}

bool sweepAABBCapsule(const VxAABB& box, const VxCapsule& shape, const VxVector4& motion, f32* distance,
                      VxHitResult* resultBox, VxHitResult* resultShape) {
    // Shapes that are not finite numbers meet nothing.
    if (!contactShapeValid(box) || !contactShapeValid(shape)) return false;
    VxContact c;
    if (collideCapsuleAABB(shape, box, &c)) {
        const VxVector4 n = vxScale(vxXYZ(c.normal), -1.0f);  // from the box towards the capsule
        const VxVector4 mid = vxScale(vxAdd(vxXYZ(shape.p0), vxXYZ(shape.p1)), 0.5f);
        writeStatic(box, vxSub(clampToBox(box, mid), vxScale(n, c.depth)), n, c.depth, resultBox, resultShape);
        if (distance) *distance = 0.0f;
        return true;
    }
    return finishSweep(
        motion, distance, resultBox, resultShape,
        [&](const VxCollisionMpr& m, VxHitResult& a, VxHitResult& b) {
            return m.sweepAABBCapsule(box, shape, motion, VxVector4{0, 0, 0, 0}, a, b);
        },
        [&](float t) { return testAABBCapsule(movedBox(box, motion, t), shape); });
}

bool sweepAABBOBB(const VxAABB& box, const VxOBB& shape, const VxVector4& motion, f32* distance, VxHitResult* resultBox,
                  VxHitResult* resultShape) {
    // Shapes that are not finite numbers meet nothing.
    if (!contactShapeValid(box) || !contactShapeValid(shape)) return false;
    if (testAABBOBB(box, shape)) {
        const VxVector4 centre{shape.coord.m[3][0], shape.coord.m[3][1], shape.coord.m[3][2], 0.0f};
        const VxVector4 n = directionOr(vxSub(centre, boxCentre(box)), VxVector4{0, 1, 0, 0});
        writeStatic(box, centre, n, 0.0f, resultBox, resultShape);
        if (distance) *distance = 0.0f;
        return true;
    }
    return finishSweep(
        motion, distance, resultBox, resultShape,
        [&](const VxCollisionMpr& m, VxHitResult& a, VxHitResult& b) {
            return m.sweepAABBOBB(box, shape, motion, VxVector4{0, 0, 0, 0}, a, b);
        },
        [&](float t) { return testAABBOBB(movedBox(box, motion, t), shape); });
}

bool sweepAABBSphere(const VxAABB& box, const VxSphere& shape, const VxVector4& motion, f32* distance,
                     VxHitResult* resultBox, VxHitResult* resultShape) {
    // Shapes that are not finite numbers meet nothing.
    if (!contactShapeValid(box) || !contactShapeValid(shape)) return false;
    VxContact c;
    if (collideSphereAABB(shape, box, &c)) {
        const VxVector4 n = vxScale(vxXYZ(c.normal), -1.0f);  // from the box towards the sphere
        const VxVector4 centre{shape.mCenterX, shape.mCenterY, shape.mCenterZ, 0.0f};
        writeStatic(box, vxSub(centre, vxScale(n, shape.r)), n, c.depth, resultBox, resultShape);
        if (distance) *distance = 0.0f;
        return true;
    }
    return finishSweep(
        motion, distance, resultBox, resultShape,
        [&](const VxCollisionMpr& m, VxHitResult& a, VxHitResult& b) {
            return m.sweepAABBSphere(box, shape, motion, VxVector4{0, 0, 0, 0}, a, b);
        },
        [&](float t) { return testAABBSphere(movedBox(box, motion, t), shape); });
}
