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

// v turned about the unit axis u by the rotation of half angle pi / 3 (a
// third of a turn), as a quaternion would turn it.
VxVector4 thirdTurn(const VxVector4& v, const VxVector4& u) {
    const float c = std::cos(2.0f * 1.0471975511965976f), s = std::sin(2.0f * 1.0471975511965976f);
    VxVector4 r = vxAdd(vxScale(vxXYZ(v), c), vxScale(vxCross3(u, v), s));
    r = vxMad3(r, u, vxDot3(u, v) * (1.0f - c));
    return r;
}

// The polytope's vertex arrays, filled through its public record.
void pushCylinderVertex(VxCollisionEpa& p, const VxVector4& w, const VxVector4& a, const VxVector4& b) {
    p.mW[p.mVertexCount] = vxXYZ(w);
    p.mA[p.mVertexCount] = vxXYZ(a);
    p.mB[p.mVertexCount] = vxXYZ(b);
    ++p.mVertexCount;
}

VxVector4 addCylinderPolytopeVertex(VxCollisionEpa& p, ConvexPair& pair, const VxVector4& d) {
    const VxVector4 w = cylinderSupportPair(pair, d);
    pushCylinderVertex(p, w, pair.supportA, pair.supportB);
    return vxXYZ(w);
}

// The starting tetrahedron from the search's final simplex, its four faces
// linked to one another.
bool buildInitialPolytope(VxCollisionEpa& p, ConvexPair& pair, const VxCollisionGjk::Simplex& s) {
    switch (s.count) {
        case 2: {
            const VxVector4 d = unitOrSame(vxSub3(s.w[1], s.w[0]));
            const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
            VxVector4 axis{0.0f, 1.0f, 0.0f, 0.0f};
            if (az <= std::fmin(ax, ay))
                axis = VxVector4{0.0f, 0.0f, 1.0f, 0.0f};
            else if (ax < ay)
                axis = VxVector4{1.0f, 0.0f, 0.0f, 0.0f};
            const VxVector4 e1 = vxCross3(d, axis);
            const VxVector4 e2 = thirdTurn(e1, d);
            const VxVector4 e3 = thirdTurn(e2, d);
            addCylinderPolytopeVertex(p, pair, e1);
            addCylinderPolytopeVertex(p, pair, e2);
            addCylinderPolytopeVertex(p, pair, e3);
            if (polytopeFaceVisible(p.mW[0], p.mW[1], p.mW[2], s.w[0]))
                pushCylinderVertex(p, s.w[0], s.a[0], s.b[0]);
            else if (polytopeFaceVisible(p.mW[0], p.mW[1], p.mW[2], s.w[1]))
                pushCylinderVertex(p, s.w[1], s.a[1], s.b[1]);
            else
                return false;
            break;
        }
        case 3: {
            for (u32 i = 0; i < 3; ++i) pushCylinderVertex(p, s.w[i], s.a[i], s.b[i]);
            VxVector4 n = unitOrSame(vxCross3(vxSub3(s.w[1], s.w[0]), vxSub3(s.w[2], s.w[0])));
            if (!(vxDot3(n, s.w[0]) < 0.0f)) n = vxScale(n, -1.0f);
            const VxVector4 w = cylinderSupportPair(pair, n);
            if (!polytopeFaceVisible(s.w[0], s.w[1], s.w[2], w)) return false;
            pushCylinderVertex(p, w, pair.supportA, pair.supportB);
            break;
        }
        case 4:
            for (u32 i = 0; i < 4; ++i) pushCylinderVertex(p, s.w[i], s.a[i], s.b[i]);
            if (!polytopeFaceVisible(p.mW[0], p.mW[1], p.mW[2], p.mW[3])) return false;
            break;
        default: return false;
    }
    using Face = VxCollisionEpa::Face;
    Face* f0 = p.polytopeAddFace(0, 1, 2);
    Face* f1 = p.polytopeAddFace(0, 3, 1);
    Face* f2 = p.polytopeAddFace(0, 2, 3);
    Face* f3 = p.polytopeAddFace(1, 3, 2);
    if (!f0 || !f1 || !f2 || !f3) return false;
    auto link = [](Face* f, Face* a, u8 ea, Face* b, u8 eb, Face* c, u8 ec) {
        f->neighbour[0] = a;
        f->edgeIndex[0] = ea;
        f->neighbour[1] = b;
        f->edgeIndex[1] = eb;
        f->neighbour[2] = c;
        f->edgeIndex[2] = ec;
    };
    link(f0, f1, 2, f3, 2, f2, 0);
    link(f1, f2, 2, f3, 0, f0, 0);
    link(f2, f0, 2, f3, 1, f1, 0);
    link(f3, f1, 1, f2, 1, f0, 1);
    return true;
}

// Replaces the removed face by a fan of new faces from vertex n to the
// horizon; false when a face cannot be made.
bool stitchHorizon(VxCollisionEpa& p, u32 n) {
    using Face = VxCollisionEpa::Face;
    Face* first = nullptr;
    Face* previous = nullptr;
    for (u32 i = 0; i < p.mSilhouetteCount; ++i) {
        Face* g = p.mSilhouette[i].face;
        const u8 e = p.mSilhouette[i].edge;
        Face* nf = p.polytopeAddFace(g->v[(e + 1u) % 3u], g->v[e], n);
        if (!nf) return false;
        g->neighbour[e] = nf;
        g->edgeIndex[e] = 0;
        nf->neighbour[0] = g;
        nf->edgeIndex[0] = e;
        if (previous) {
            previous->neighbour[1] = nf;
            previous->edgeIndex[1] = 2;
            nf->neighbour[2] = previous;
            nf->edgeIndex[2] = 1;
        } else {
            first = nf;
        }
        previous = nf;
    }
    previous->neighbour[1] = first;
    previous->edgeIndex[1] = 2;
    first->neighbour[2] = previous;
    first->edgeIndex[2] = 1;
    return true;
}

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
    for (u32 i = 0; i < solver.mIterationLimit; ++i) {
        const float vv = vxLengthSq3(v);
        // No real progress towards the origin.
        if (vv - vxDot3(v, w) <= 0.0001f * vv) {
            if (i == 0) VxCollisionGjk::addSupportPoint(s, w, pair.supportA, pair.supportB);
            break;
        }
        if (!VxCollisionGjk::addSupportPoint(s, w, pair.supportA, pair.supportB)) break;
        if (!VxCollisionGjk::solveSimplex(s, &v, i)) return false;
        if (vxLengthSq3(v) < solver.mDistanceTolerance) break;
        dir = nSimplexCylinder::unitOrSame(vxScale(v, -1.0f));
        w = cylinderSupportPair(pair, dir);
    }
    if (vxLengthSq3(v) >= solver.mDistanceTolerance) {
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
    return cylinderPenetration(pair, s, solver.mEpaTolerance, hitA, hitB);
}

bool testCylinderCylinder(const VxCylinder& a, const VxCylinder& b) {
    VxCollisionGjk solver(0.002f, 64, 0.001f, 0.001f);
    return queryCylinders(solver, a, b, nullptr, nullptr);
}

bool cylinderPenetration(ConvexPair& pair, const VxCollisionGjk::Simplex& simplex, float accuracy, VxHitResult* hitA,
                         VxHitResult* hitB) {
    using Face = VxCollisionEpa::Face;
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
    // The work record is too large for a job thread's stack.
    auto polytope = std::make_unique<VxCollisionEpa>(accuracy);
    VxCollisionEpa& p = *polytope;
    if (!nSimplexCylinder::buildInitialPolytope(p, pair, simplex)) return false;
    VxVector4 previousPoint{kVxFloatMax, kVxFloatMax, kVxFloatMax, 0.0f};
    Face chosen{};
    VxVector4 chosenDir = nSimplexCylinder::kCylZero;
    bool haveChosen = false;
    for (u32 i = 0; i < VxCollisionEpa::kMaxIterations; ++i) {
        const u32 k = p.polytopeNearestFace();
        if (p.mLiveCount == 0) break;
        Face* f = p.mLive[k];
        chosen = *f;
        haveChosen = true;
        const VxVector4 dir = f->d > 0.0f ? vxScale(f->normal, -1.0f) : f->normal;
        chosenDir = dir;
        const VxVector4 w = cylinderSupportPair(pair, dir);
        if (std::fabs(w.x - previousPoint.x) <= kVxEpsilon && std::fabs(w.y - previousPoint.y) <= kVxEpsilon &&
            std::fabs(w.z - previousPoint.z) <= kVxEpsilon)
            break;
        if (vxDot3(w, dir) - std::sqrt(f->distanceSq) < accuracy) break;
        p.mLive[k] = p.mLive[--p.mLiveCount];
        f->retired = 1;
        if (p.mFreeCount < VxCollisionEpa::kMaxFaces) p.mFree[p.mFreeCount++] = f;
        if (p.mVertexCount >= VxCollisionEpa::kMaxVertices) return false;
        const u32 n = p.mVertexCount;
        nSimplexCylinder::pushCylinderVertex(p, w, pair.supportA, pair.supportB);
        p.mSilhouetteCount = 0;
        bool walked = true;
        for (u32 e = 0; e < 3 && walked; ++e) walked = p.polytopeSilhouette(f, e, w);
        if (!walked || p.mSilhouetteCount == 0) break;
        if (!nSimplexCylinder::stitchHorizon(p, n)) break;
        if (p.mLiveCount == 0) break;
        previousPoint = w;
    }
    if (!haveChosen) return false;

    // The nearest point of the last face in weights of its three vertices.
    const VxVector4& v0 = p.mW[chosen.v[0]];
    const VxVector4 e1 = vxSub3(p.mW[chosen.v[1]], v0);
    const VxVector4 e2 = vxSub3(p.mW[chosen.v[2]], v0);
    const VxVector4 q = vxSub3(chosen.closest, v0);
    const VxVector4 n2 = vxCross3(chosen.normal, e2);
    const VxVector4 n1 = vxCross3(chosen.normal, e1);
    const float g1 = vxDot3(n2, e1);
    const float g2 = vxDot3(n1, e2);
    if (std::fabs(g1) < kVxEpsilon || std::fabs(g2) < kVxEpsilon) return false;
    const float u = vxDot3(n2, q) / g1;
    const float t = vxDot3(n1, q) / g2;
    const u16* iv = chosen.v;
    const VxVector4 pA =
        vxMad3(vxMad3(p.mA[iv[0]], vxSub3(p.mA[iv[1]], p.mA[iv[0]]), u), vxSub3(p.mA[iv[2]], p.mA[iv[0]]), t);
    const VxVector4 pB =
        vxMad3(vxMad3(p.mB[iv[0]], vxSub3(p.mB[iv[1]], p.mB[iv[0]]), u), vxSub3(p.mB[iv[2]], p.mB[iv[0]]), t);
    const VxVector4 gap = vxSub3(pB, pA);
    const float depth = vxLength3(gap);
    const VxVector4 n = nSimplexCylinder::unitOrSame(gap);
    // Cylinders that touch only through the margin lie apart along the
    // face's direction: their gap is a separation, not a depth, and each
    // normal still points towards the other cylinder.
    if (vxDot3(gap, chosenDir) > 0.0f) {
        if (hitA) hitA->setHitResult(pA, n, depth, 0.0f, 1);
        if (hitB) hitB->setHitResult(pB, vxScale(n, -1.0f), depth, 0.0f, 1);
        return true;
    }
    if (hitA) hitA->setHitResult(pA, vxScale(n, -1.0f), -depth, 0.0f, 1);
    if (hitB) hitB->setHitResult(pB, n, -depth, 0.0f, 1);
    return true;
}
