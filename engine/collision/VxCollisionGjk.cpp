#include "engine/collision/VxCollisionGjk.h"

#include <cmath>
#include <initializer_list>
#include <memory>

#include "engine/collision/VxCollisionEpa.h"
#include "engine/collision/VxGeomCylinder.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/cGeomConvexHull.h"
#include "engine/math/VxDistance.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxTriangleTriangle.h"
#include "engine/math/VxVectorOps.h"

VX_DTI_DEFINE(VxCollisionGjk, VxObject, 0);

namespace {

const VxVector4 kCollisionGjkZero{0.0f, 0.0f, 0.0f, 0.0f};

VxVector4 unitOrSelf(const VxVector4& v) { return vxNormalize3(v); }

void moveSlot(VxCollisionGjk::Simplex& s, const VxCollisionGjk::Simplex& from, u32 to, u32 slot) {
    s.w[to] = from.w[slot];
    s.a[to] = from.a[slot];
    s.b[to] = from.b[slot];
}

// Keeps the listed slots, in that order.
void keepSlots(VxCollisionGjk::Simplex& s, std::initializer_list<u32> slots) {
    const VxCollisionGjk::Simplex before = s;
    u32 n = 0;
    for (u32 slot : slots) moveSlot(s, before, n++, slot);
    s.count = n;
}

// Slots that remain for a region (0-2 vertex a, b, c; 3-5 edge ab, ac, bc; 6 face).
struct RegionSlots {
    u32 count;
    u32 slot[3];
};

// Reduction of the four-vertex simplex by winning face and region.
constexpr RegionSlots kTetraReduce[4][7] = {
    {{1, {0}}, {1, {1}}, {1, {2}}, {2, {0, 1}}, {2, {0, 2}}, {2, {2, 1}}, {3, {0, 1, 2}}},
    {{1, {0}}, {1, {2}}, {1, {3}}, {2, {0, 2}}, {2, {0, 3}}, {2, {2, 3}}, {3, {0, 3, 2}}},
    {{1, {0}}, {1, {3}}, {1, {1}}, {2, {0, 3}}, {2, {0, 1}}, {2, {3, 1}}, {3, {0, 1, 3}}},
    {{1, {1}}, {1, {3}}, {1, {2}}, {2, {3, 1}}, {2, {2, 1}}, {2, {2, 3}}, {3, {3, 1, 2}}},
};

void keepRegion(VxCollisionGjk::Simplex& s, const RegionSlots& r) {
    const VxCollisionGjk::Simplex before = s;
    for (u32 i = 0; i < r.count; ++i) moveSlot(s, before, i, r.slot[i]);
    s.count = r.count;
}

// Triangle step: same regions, slots kept in their order.
constexpr RegionSlots kTriangleReduce[7] = {{1, {0}},    {1, {1}},    {1, {2}},      {2, {0, 1}},
                                            {2, {0, 2}}, {2, {1, 2}}, {3, {0, 1, 2}}};

// Whether w lies within the duplicate tolerance of the current simplex: of
// its point (per coordinate), of its segment (squared distance) or of its
// triangle's plane.
bool duplicatesSimplex(const VxCollisionGjk::Simplex& s, const VxVector4& w) {
    const float tol = s.tolerance;
    switch (s.count) {
        case 1:
            return std::fabs(w.x - s.w[0].x) <= tol && std::fabs(w.y - s.w[0].y) <= tol &&
                std::fabs(w.z - s.w[0].z) <= tol;
        case 2: {
            const VxLineSegment seg{s.w[0], s.w[1]};
            return segmentPointDistanceSq(seg, w) < tol;
        }
        case 3: {
            const VxVector4 n = vxNormalize3(vxCross3(vxSub3(s.w[1], s.w[0]), vxSub3(s.w[2], s.w[0])));
            return std::fabs(vxDot3(n, vxSub3(w, s.w[0]))) < tol;
        }
        default: return false;
    }
}

// Circumcentre of the triangle; the midpoint of its first edge when it has
// no area. Only a start point.
VxVector4 collisionGjkTriangleCenter(const VxTriangle& tri) {
    const VxVector4 a = vxSub3(tri.p1, tri.p0);
    const VxVector4 b = vxSub3(tri.p2, tri.p0);
    const VxVector4 n = vxCross3(a, b);
    const float den = 2.0f * vxLengthSq3(n);
    if (den < kVxEpsilon) return vxMad3(tri.p0, a, 0.5f);
    const VxVector4 off = vxAdd(vxScale(vxCross3(n, a), vxLengthSq3(b)), vxScale(vxCross3(b, n), vxLengthSq3(a)));
    return vxMad3(tri.p0, off, 1.0f / den);
}

// One routine for every cast; Support(pair, d) stores both support points in
// the pair and returns the widened Minkowski point.
template <typename Support>
bool runCast(ConvexPair& pair, VxVector4 r, VxCollisionGjk::Simplex& s, f32 tolerance, u32 limit, Support support,
             VxHitResult* resultA, VxHitResult* resultB) {
    s.reset();
    // A ray that is not a number moves nowhere known: no impact.
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z)) return false;
    float lambda = 0.0f;
    VxVector4 x = kCollisionGjkZero;
    VxVector4 n = kCollisionGjkZero;
    VxVector4 d{};
    if (vxLengthSq3(r) < tolerance) {
        r = VxVector4{1.0f, 0.0f, 0.0f, 0.0f};
        d = r;
    } else {
        d = vxScale(vxXYZ(r), 1.0f / vxLength3(r));
    }
    VxVector4 p = support(pair, d);
    VxVector4 v = vxSub3(x, p);
    VxVector4 w = kCollisionGjkZero;
    if (vxLengthSq3(v) > tolerance && limit > 0) {
        d = vxScale(v, 1.0f / vxLength3(v));
        p = support(pair, d);
        w = vxSub3(x, p);
        // In single precision the search of one fraction can stall well short
        // of the tolerance when the simplex turns into a sliver (the long
        // sides of a capsule or a box): the sliver's plane swallows new
        // vertices as duplicates and the tetrahedron step hands back the same
        // face. A vertex refused although it still gains along v, and a step
        // that brings v no nearer, restart the simplex at the new vertex. The
        // iteration limit, once used up while still apart, is granted once
        // more. None of this moves the fraction back: every advance stays up
        // to a plane that bounds the shapes, so the cast is never late.
        bool secondRound = true;
        for (u32 i = 0;;) {
            const float vw = vxDot3(v, w);
            bool advanced = false;
            if (vw > 0.0f) {
                const float vr = vxDot3(v, r);
                if (vr >= 0.0f) return false;
                lambda = lambda - vw / vr;
                // The vertices found so far stay, moved with the ray point:
                // a simplex restarted at every advance spends its iterations
                // finding the same feature again (a capsule's side, a box's
                // face) and ends short of the contact.
                const VxVector4 next = vxScale(vxXYZ(r), lambda);
                const VxVector4 shift = vxSub3(next, x);
                for (u32 k = 0; k < s.count; ++k) s.w[k] = vxAdd(s.w[k], shift);
                s.dirty = 1;
                x = next;
                w = vxSub3(x, p);
                if (lambda > 1.0f) return false;
                n = v;
                advanced = true;
            }
            // After an advance the new vertex lies on the plane of the face
            // that the simplex moved with: refused, the moved simplex is
            // solved again on its own.
            if (!VxCollisionGjk::addSupportPoint(s, w, pair.supportA, pair.supportB) && !advanced) {
                const float vv = vxLengthSq3(v);
                const bool gains = vv - vxDot3(v, w) > s.tolerance * std::sqrt(vv);
                if (!gains || s.count <= 1 || vv <= tolerance) break;
                s.reset();
                VxCollisionGjk::addSupportPoint(s, w, pair.supportA, pair.supportB);
            }
            const float before = vxLengthSq3(v);
            if (!VxCollisionGjk::solveSimplex(s, &v, i)) return false;
            if (!advanced && s.count > 1 && vxLengthSq3(v) >= before) {
                s.reset();
                VxCollisionGjk::addSupportPoint(s, w, pair.supportA, pair.supportB);
                VxCollisionGjk::solveSimplex(s, &v, i);
            }
            d = vxLength3(v) < kVxEpsilon ? v : vxScale(v, 1.0f / vxLength3(v));
            if (vxLengthSq3(v) <= tolerance) break;
            p = support(pair, d);
            w = vxSub3(x, p);
            if (++i >= limit) {
                if (!secondRound) break;
                secondRound = false;
                i = 0;
                s.reset();
            }
        }
    }
    n = vxNormalize3(n);
    if (resultA) resultA->setHitResult(kCollisionGjkZero, n, 0.0f, lambda, 1);
    if (resultB) resultB->setHitResult(kCollisionGjkZero, vxScale(n, -1.0f), 0.0f, lambda, 1);
    return true;
}

// Support pair of two shape records with support functions SA and SB.
template <typename A, typename B, VxVector4 (*SA)(const A&, const VxVector4&),
          VxVector4 (*SB)(const B&, const VxVector4&)>
VxVector4 supportPair(ConvexPair& pair, const VxVector4& d) {
    pair.supportA = SA(*static_cast<const A*>(pair.shapeA), d);
    pair.supportB = SB(*static_cast<const B*>(pair.shapeB), vxScale(d, -1.0f));
    pair.supportA.w = 0.0f;
    pair.supportB.w = 0.0f;
    return vxMad3(vxSub3(pair.supportA, pair.supportB), d, kVxGjkMargin);
}

VxVector4 supportConvexRef(const VxGeomConvex& shape, const VxVector4& d) { return gjkSupportConvex(shape, d); }

}  // namespace

// --- support points ----------------------------------------------------------

VxVector4 gjkSupportAABB(const VxAABB& box, const VxVector4& d) {
    return {d.x > 0.0f ? box.maxpos.x : box.minpos.x, d.y > 0.0f ? box.maxpos.y : box.minpos.y,
            d.z > 0.0f ? box.maxpos.z : box.minpos.z, 0.0f};
}

VxVector4 gjkSupportCapsule(const VxCapsule& capsule, const VxVector4& d) {
    const VxVector4& end = vxDot3(d, capsule.p0) > vxDot3(d, capsule.p1) ? capsule.p0 : capsule.p1;
    return vxMad3(vxXYZ(end), unitOrSelf(d), capsule.r);
}

VxVector4 gjkSupportSphere(const VxSphere& sphere, const VxVector4& d) {
    return vxMad3(vxXYZ(sphere.pos), unitOrSelf(d), sphere.r);
}

VxVector4 gjkSupportTriangle(const VxTriangle& tri, const VxVector4& dIn) {
    const VxVector4 d = vxLengthSq3(dIn) == 0.0f ? VxVector4{1.0f, 1.0f, 1.0f, 0.0f} : dIn;
    const float dp = vxDot3(d, tri.p0);
    const float dq = vxDot3(d, tri.p1);
    const float dr = vxDot3(d, tri.p2);
    const bool qWins = dq >= dp;
    const float best = qWins ? dq : dp;
    if (dr > best) return vxXYZ(tri.p2);
    return vxXYZ(qWins ? tri.p1 : tri.p0);
}

VxVector4 gjkSupportOBB(const VxOBB& box, const VxVector4& dIn) {
    const VxVector4 d = vxLengthSq3(dIn) == 0.0f ? VxVector4{1.0f, 1.0f, 1.0f, 0.0f} : dIn;
    // Into box space through the inverse (the identity for a singular box),
    // back through the box matrix itself.
    VxMatrix inv;
    vxInverseOrIdentity(box.coord, &inv);
    const float ext[3] = {box.extent.x, box.extent.y, box.extent.z};
    VxVector4 p = vxXYZ(vxRow(box.coord, 3));
    for (int j = 0; j < 3; ++j) {
        const float local = d.x * inv.m[0][j] + d.y * inv.m[1][j] + d.z * inv.m[2][j];
        p = vxMad3(p, vxRow(box.coord, j), local > 0.0f ? ext[j] : -ext[j]);
    }
    p.w = 0.0f;
    return p;
}

VxVector4 gjkSupportQuad(const QuadPanel& quad, const VxVector4& d) {
    VxVector4 p = vxXYZ(quad.corner[0]);
    if (vxDot3(d, quad.dir1) > 0.0f) p = vxAdd(p, vxXYZ(quad.edge1));
    if (vxDot3(d, quad.dir2) > 0.0f) p = vxAdd(p, vxXYZ(quad.edge2));
    return p;
}

VxVector4 gjkSupportRectXZ(const RectXZ& rect, const VxVector4& d) {
    return {d.x > 0.0f ? rect.corner[2][0] : rect.corner[0][0], rect.y,
            d.z > 0.0f ? rect.corner[3][1] : rect.corner[0][1], 0.0f};
}

VxVector4 gjkSupportConvex(const VxGeomConvex& shape, const VxVector4& d) {
    switch (shape.getType()) {
        case VxGeometry::TYPE_SPHERE: return gjkSupportSphere(static_cast<const VxGeomSphere&>(shape).mSphere, d);
        case VxGeometry::TYPE_CAPSULE:
        case VxGeometry::TYPE_LINE_SWEPT_SPHERE:
            return gjkSupportCapsule(static_cast<const VxGeomCapsule&>(shape).mCapsule, d);
        case VxGeometry::TYPE_CYLINDER: return static_cast<const VxGeomCylinder&>(shape).getSupport(d);
        case VxGeometry::TYPE_AABB: return gjkSupportAABB(static_cast<const VxGeomAABB&>(shape).mAABB, d);
        case VxGeometry::TYPE_OBB: return gjkSupportOBB(static_cast<const VxGeomOBB&>(shape).mOBB, d);
        case VxGeometry::TYPE_TRIANGLE:
            return gjkSupportTriangle(static_cast<const VxGeomTriangle&>(shape).mTriangle, d);
        case VxGeometry::TYPE_CONVEX_HULL: return static_cast<const cGeomConvexHull&>(shape).getSupport(d);
        case VxGeometry::TYPE_LINE_SEGMENT: {
            const VxLineSegment& seg = static_cast<const VxGeomLineSegment&>(shape).mLineSegment;
            return vxXYZ(vxDot3(d, seg.p0) > vxDot3(d, seg.p1) ? seg.p0 : seg.p1);
        }
        default: return kCollisionGjkZero;
    }
}

// --- simplex -----------------------------------------------------------------

VxCollisionGjk::Simplex::Simplex() {
    for (u32 i = 0; i < 6; ++i) w[i] = a[i] = b[i] = kCollisionGjkZero;
    work[0] = work[1] = kCollisionGjkZero;
    reset();
}

VxCollisionGjk::Simplex::Simplex(f32 duplicateTolerance) : Simplex() { tolerance = duplicateTolerance; }

void VxCollisionGjk::Simplex::reset() {
    count = 0;
    closest = kCollisionGjkZero;
    lastSupport = VxVector4{kVxFloatMax, kVxFloatMax, kVxFloatMax, 0.0f};
    valid = 0;
    dirty = 1;
}

VxCollisionGjk::VxCollisionGjk() : VxCollisionGjk(0.002f, 64, 0.001f, 0.001f) {}

VxCollisionGjk::VxCollisionGjk(f32 distanceTolerance, u32 limit, f32 epaTolerance, f32 castTolerance)
    : iterationLimit(limit), touchDistanceSq(distanceTolerance), epaAccuracy(epaTolerance),
      contactTolerance(castTolerance) {
    mSimplex.tolerance = 0.001f;
}

bool VxCollisionGjk::addSupportPoint(Simplex& s, const VxVector4& w, const VxVector4& supportA,
                                     const VxVector4& supportB) {
    s.lastSupport = vxXYZ(w);
    s.dirty = 1;
    if (s.count >= 4 || duplicatesSimplex(s, w)) return false;
    s.w[s.count] = vxXYZ(w);
    s.a[s.count] = vxXYZ(supportA);
    s.b[s.count] = vxXYZ(supportB);
    ++s.count;
    return true;
}

bool VxCollisionGjk::solveSimplex(Simplex& s, VxVector4* v, u32 /*iteration*/) {
    if (!s.dirty) {
        if (v) *v = s.closest;
        return s.valid != 0;
    }
    s.dirty = 0;
    VxVector4 closest = kCollisionGjkZero;
    switch (s.count) {
        case 0: s.valid = 0; return false;
        case 1: closest = s.w[0]; break;
        case 2: {
            // The origin's projection on w0-w1: before w0 keeps w0, past w1
            // keeps w1, anywhere on the segment (its ends included) keeps
            // both. Points too close together to give a direction keep w0.
            // The regions are told apart exactly; the closest point is
            // placed along the unit direction, as the casts' accuracy was
            // measured with (the squared form rounds differently and moved
            // a grazing capsule cast past its margin).
            const VxLineSegment seg{s.w[0], s.w[1]};
            float t = 0.0f;
            segmentPointDistanceSq(seg, kCollisionGjkZero, &t);
            const VxVector4 e = vxSub3(s.w[1], s.w[0]);
            const float len = vxLength3(e);
            const float along = -vxDot3(e, s.w[0]);
            if (len < kVxEpsilon || along < 0.0f) {
                keepSlots(s, {0});
                closest = s.w[0];
            } else if (along > vxDot3(e, e)) {
                keepSlots(s, {1});
                closest = s.w[0];
            } else {
                closest = vxMad3(s.w[0], e, t / len);
            }
            break;
        }
        case 3: {
            int region = 6;
            closest = trianglePointClosest(s.w[0], s.w[1], s.w[2], kCollisionGjkZero, &region);
            if (!(vxLengthSq3(closest) < kVxFloatMax)) {
                // Flat triangle: keep its nearest edge.
                float best = kVxFloatMax;
                int bestEdge = 0;
                for (int i = 0; i < 3; ++i) {
                    const VxLineSegment seg{s.w[i], s.w[(i + 1) % 3]};
                    const float d = segmentPointDistanceSq(seg, kCollisionGjkZero);
                    if (d < best) {
                        best = d;
                        bestEdge = i;
                    }
                }
                keepSlots(s, {static_cast<u32>(bestEdge), static_cast<u32>((bestEdge + 1) % 3)});
                s.dirty = 1;
                return solveSimplex(s, v, 0);
            }
            keepRegion(s, kTriangleReduce[region]);
            break;
        }
        default: {
            const VxVector4 w0 = s.w[0], w1 = s.w[1], w2 = s.w[2], w3 = s.w[3];
            if (!gjkReduceTetrahedron(s, &closest, w0, w1, w2, w3)) closest = kCollisionGjkZero;  // origin enclosed
            break;
        }
    }
    // valid stays as it was (cleared): a second solve with no new point
    // answers false, nothing having been added.
    s.closest = vxXYZ(closest);
    s.dirty = 0;
    if (v) *v = s.closest;
    return true;
}

bool gjkReduceTetrahedron(VxCollisionGjk::Simplex& s, VxVector4* closest, const VxVector4& w0, const VxVector4& w1,
                          const VxVector4& w2, const VxVector4& w3) {
    const VxVector4* faces[4][4] = {
        {&w0, &w1, &w2, &w3}, {&w0, &w2, &w3, &w1}, {&w0, &w3, &w1, &w2}, {&w1, &w3, &w2, &w0}};
    bool sees[4] = {};
    bool any = false;
    for (int f = 0; f < 4; ++f) {
        const VxVector4& a = *faces[f][0];
        const VxVector4 n = vxCross3(vxSub3(*faces[f][1], a), vxSub3(*faces[f][2], a));
        const float opposite = vxDot3(vxSub3(*faces[f][3], a), n);
        const float origin = -vxDot3(a, n);
        sees[f] = opposite * origin <= 0.0f;
        any = any || sees[f];
    }
    if (!any) return false;
    float best = kVxFloatMax;
    int bestFace = -1;
    int bestRegion = 6;
    VxVector4 bestPoint = kCollisionGjkZero;
    for (int f = 0; f < 4; ++f) {
        if (!sees[f]) continue;
        int region = 6;
        const VxVector4 p = trianglePointClosest(*faces[f][0], *faces[f][1], *faces[f][2], kCollisionGjkZero, &region);
        const float d = vxLengthSq3(p);
        if (d < kVxFloatMax && d < best) {
            best = d;
            bestFace = f;
            bestRegion = region;
            bestPoint = p;
        }
    }
    if (bestFace < 0) return false;
    if (closest) *closest = vxXYZ(bestPoint);
    keepRegion(s, kTetraReduce[bestFace][bestRegion]);
    return true;
}

void gjkClosestPoints(const VxCollisionGjk::Simplex& s, VxVector4* pointA, VxVector4* pointB, VxVector4* separation,
                      VxVector4* negatedSeparation, const VxVector4& offsetA, const VxVector4& offsetB) {
    VxVector4 A[4];
    VxVector4 B[4];
    const u32 n = s.count < 4 ? s.count : 4;
    for (u32 i = 0; i < n; ++i) {
        A[i] = vxAdd(vxXYZ(s.a[i]), vxXYZ(offsetA));
        B[i] = vxAdd(vxXYZ(s.b[i]), vxXYZ(offsetB));
    }
    VxVector4 pA = *pointA;
    VxVector4 pB = *pointB;
    switch (n) {
        case 0: break;
        case 1:
            pA = A[0];
            pB = B[0];
            break;
        case 2: {
            const VxVector4 ea = vxSub3(A[1], A[0]);
            const VxVector4 eb = vxSub3(B[1], B[0]);
            const bool flatA = vxLengthSq3(ea) < kVxEpsilon;
            const bool flatB = vxLengthSq3(eb) < kVxEpsilon;
            const VxLineSegment sa{A[0], A[1]};
            const VxLineSegment sb{B[0], B[1]};
            if (flatA && flatB) {
                pA = A[0];
                pB = B[1];
            } else if (flatA) {
                float t = 0.0f;
                segmentPointDistanceSq(sb, A[0], &t);
                pA = A[0];
                pB = vxMad3(B[0], vxNormalize3(eb), t);
            } else if (flatB) {
                float t = 0.0f;
                segmentPointDistanceSq(sa, B[0], &t);
                pB = B[0];
                pA = vxMad3(A[0], vxNormalize3(ea), t);
            } else {
                float tA = 0.0f;
                float tB = 0.0f;
                segmentSegmentClosest(sa, sb, &tA, &tB, 0.001f);
                pA = vxMad3(A[0], vxNormalize3(ea), tA);
                pB = vxMad3(B[0], vxNormalize3(eb), tB);
            }
            break;
        }
        case 3: triangleTriangleClosest(VxTriangle{A[0], A[1], A[2]}, VxTriangle{B[0], B[1], B[2]}, &pA, &pB); break;
        default: {
            static constexpr u32 kFaces[4][3] = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
            float best = kVxFloatMax;
            for (const auto& fb : kFaces) {
                const VxTriangle tb{B[fb[0]], B[fb[1]], B[fb[2]]};
                for (const auto& fa : kFaces) {
                    VxVector4 qa{};
                    VxVector4 qb{};
                    const float d = triangleTriangleClosest(VxTriangle{A[fa[0]], A[fa[1]], A[fa[2]]}, tb, &qa, &qb);
                    if (d < best) {
                        best = d;
                        pA = qa;
                        pB = qb;
                    }
                }
            }
            break;
        }
    }
    pA.w = 0.0f;
    pB.w = 0.0f;
    *pointA = pA;
    *pointB = pB;
    if (separation) *separation = vxSub3(pB, pA);
    if (negatedSeparation) *negatedSeparation = vxSub3(pA, pB);
}

// --- casts -------------------------------------------------------------------

#define VX_GJK_CAST(Name, A, B, SA, SB)                                                                                \
    bool VxCollisionGjk::Name(ConvexPair& pair, VxVector4 ray, Simplex& s, VxHitResult* resultA, VxHitResult* resultB) \
        const {                                                                                                        \
        return runCast(pair, ray, s, touchDistanceSq, iterationLimit, supportPair<A, B, SA, SB>, resultA, resultB);    \
    }

VX_GJK_CAST(castCapsuleCapsule, VxCapsule, VxCapsule, gjkSupportCapsule, gjkSupportCapsule)
VX_GJK_CAST(castCapsuleAABB, VxCapsule, VxAABB, gjkSupportCapsule, gjkSupportAABB)
VX_GJK_CAST(castCapsuleOBB, VxCapsule, VxOBB, gjkSupportCapsule, gjkSupportOBB)
VX_GJK_CAST(castCapsuleQuad, VxCapsule, QuadPanel, gjkSupportCapsule, gjkSupportQuad)
VX_GJK_CAST(castCapsuleRectXZ, VxCapsule, RectXZ, gjkSupportCapsule, gjkSupportRectXZ)
VX_GJK_CAST(castCapsuleSphere, VxCapsule, VxSphere, gjkSupportCapsule, gjkSupportSphere)
VX_GJK_CAST(castCapsuleTriangle, VxCapsule, VxTriangle, gjkSupportCapsule, gjkSupportTriangle)
VX_GJK_CAST(castAABBTriangle, VxAABB, VxTriangle, gjkSupportAABB, gjkSupportTriangle)
VX_GJK_CAST(castConvex, VxGeomConvex, VxGeomConvex, supportConvexRef, supportConvexRef)
#undef VX_GJK_CAST

#define VX_GJK_CAST_FRESH(Name)                                                                                        \
    bool VxCollisionGjk::Name(ConvexPair& pair, VxVector4 ray, VxHitResult* resultA, VxHitResult* resultB) const {     \
        Simplex s(contactTolerance);                                                                                   \
        return Name(pair, ray, s, resultA, resultB);                                                                   \
    }

VX_GJK_CAST_FRESH(castCapsuleCapsule)
VX_GJK_CAST_FRESH(castCapsuleAABB)
VX_GJK_CAST_FRESH(castCapsuleOBB)
VX_GJK_CAST_FRESH(castCapsuleQuad)
VX_GJK_CAST_FRESH(castCapsuleRectXZ)
VX_GJK_CAST_FRESH(castCapsuleSphere)
VX_GJK_CAST_FRESH(castCapsuleTriangle)
VX_GJK_CAST_FRESH(castConvex)
#undef VX_GJK_CAST_FRESH

bool VxCollisionGjk::sweepCapsuleRectXZ(const VxCapsule& capsule, const RectXZ& rect, const VxVector4& motion,
                                        VxHitResult* resultA, VxHitResult* resultB) const {
    ConvexPair pair;
    pair.shapeA = &capsule;
    pair.shapeB = &rect;
    return castCapsuleRectXZ(pair, vxScale(vxXYZ(motion), -1.0f), resultA, resultB);
}

// --- box against triangle ----------------------------------------------------

namespace {

// Grows the simplex of a search that ended touching until it encloses the
// origin: true with a tetrahedron around it. The support of A - B is taken
// along -d, as in runIntersect; a search point at the origin itself turns to
// the simplex's normal (a triangle) or across it (a point or a segment).
bool encloseOrigin(const VxCollisionGjk& gjk, VxCollisionGjk::Simplex& t, ConvexPair& pair,
                   VxCollisionEpa::Support support) {
    VxVector4 v = t.closest;
    for (u32 i = 0; i < gjk.iterationLimit; ++i) {
        if (t.count == 4) return vxLengthSq3(v) == 0.0f;
        VxVector4 d = v;
        if (vxLength3(d) < kVxEpsilon) {
            if (t.count == 3) {
                d = vxCross3(vxSub3(t.w[1], t.w[0]), vxSub3(t.w[2], t.w[0]));
            } else {
                const VxVector4 e = t.count == 2 ? vxSub3(t.w[1], t.w[0]) : VxVector4{1.0f, 0.0f, 0.0f, 0.0f};
                d = vxCross3(
                    e, std::fabs(e.x) < 0.6f ? VxVector4{1.0f, 0.0f, 0.0f, 0.0f} : VxVector4{0.0f, 1.0f, 0.0f, 0.0f});
            }
        }
        if (vxLength3(d) < kVxEpsilon) return false;
        d = vxNormalize3(d);
        const VxVector4 w = support(pair, vxScale(d, -1.0f));
        if (!VxCollisionGjk::addSupportPoint(t, w, pair.supportA, pair.supportB)) return false;
        if (!VxCollisionGjk::solveSimplex(t, &v, i)) return false;
    }
    return false;
}

// The static search of a pair on the object's simplex, from v = centre of A
// - centre of B, with the support of A - B taken along -d (margin included);
// overlap hands the simplex to the polytope expansion with the same support.
bool runIntersect(const VxCollisionGjk& gjk, VxCollisionGjk::Simplex& s, ConvexPair& pair, VxVector4 v,
                  VxCollisionEpa::Support support, VxHitResult* resultA, VxHitResult* resultB) {
    s.reset();
    // Shapes about the same centre start along x: a zero direction would
    // give the origin itself as the first point, from which the search
    // cannot turn.
    if (!(vxLength3(v) >= kVxEpsilon)) v = VxVector4{1.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 d = vxLength3(v) < kVxEpsilon ? v : vxScale(v, 1.0f / vxLength3(v));
    VxVector4 w = support(pair, vxScale(d, -1.0f));
    for (u32 i = 0; i < gjk.iterationLimit; ++i) {
        const float vv = vxLengthSq3(v);
        if (vv - vxDot3(v, w) <= 0.0001f * vv) {
            if (i == 0) VxCollisionGjk::addSupportPoint(s, w, pair.supportA, pair.supportB);
            break;
        }
        if (!VxCollisionGjk::addSupportPoint(s, w, pair.supportA, pair.supportB)) break;
        if (!VxCollisionGjk::solveSimplex(s, &v, i)) return false;
        if (vxLengthSq3(v) < gjk.touchDistanceSq) break;
        d = vxLength3(v) < kVxEpsilon ? v : vxScale(v, 1.0f / vxLength3(v));
        w = support(pair, vxScale(d, -1.0f));
    }
    if (vxLengthSq3(v) >= gjk.touchDistanceSq) {
        if (!resultA && !resultB) return false;
        VxVector4 pA = kCollisionGjkZero;
        VxVector4 pB = kCollisionGjkZero;
        gjkClosestPoints(s, &pA, &pB, nullptr, nullptr, kCollisionGjkZero, kCollisionGjkZero);
        const VxVector4 sep = vxSub3(pB, pA);
        const float len = vxLength3(sep);
        const VxVector4 n = vxNormalize3(sep);
        if (resultA) resultA->setHitResult(pA, n, len, 0.0f, 0);
        if (resultB) resultB->setHitResult(pB, vxScale(n, -1.0f), len, 0.0f, 0);
        return false;
    }
    if (!resultA && !resultB) return true;
    auto epa = std::make_unique<VxCollisionEpa>(gjk.epaAccuracy);
    VxHitResult localA;
    VxHitResult localB;
    bool found = epa->polytopeExpand(pair, support, s, &localA, &localB);
    if (!found) {
        // The search stops as soon as the origin lies within the tolerance
        // of its simplex, which then need not enclose the origin (a sphere at
        // a box's corner or edge): the expansion has nothing to start from
        // although the shapes overlap. The search goes on from there until
        // its simplex encloses the origin, and the expansion starts again.
        VxCollisionGjk::Simplex t = s;
        if (encloseOrigin(gjk, t, pair, support)) {
            localA = VxHitResult{};
            localB = VxHitResult{};
            found = epa->polytopeExpand(pair, support, t, &localA, &localB);
        }
    }
    if (resultA) resultA->copyHitResultPoints(localA);
    if (resultB) resultB->copyHitResultPoints(localB);
    return found;
}

// A point inside a convex shape: the mean of its supports along the axes.
VxVector4 convexInnerPoint(const VxGeomConvex& shape) {
    VxVector4 sum = kCollisionGjkZero;
    for (int axis = 0; axis < 3; ++axis) {
        VxVector4 d = kCollisionGjkZero;
        (axis == 0 ? d.x : axis == 1 ? d.y : d.z) = 1.0f;
        sum = vxAdd(sum, gjkSupportConvex(shape, d));
        sum = vxAdd(sum, gjkSupportConvex(shape, vxScale(d, -1.0f)));
    }
    return vxScale(vxXYZ(sum), 1.0f / 6.0f);
}

// The answer of a sweep whose motion is too short to cast: touching shapes
// hit at fraction 0 with the penetration contact (when wanted, written by
// penetration()) or with the records of a cast that starts within the
// margin; shapes apart get the miss records.
template <class Penetration>
bool staticAnswer(bool touching, bool wantPenetration, VxHitResult* resultA, VxHitResult* resultB,
                  Penetration penetration) {
    if (touching && wantPenetration) {
        penetration();
        return true;
    }
    const u8 hit = touching ? 1 : 0;
    const float param = touching ? 0.0f : 1.0f;
    if (resultA) resultA->setHitResult(kCollisionGjkZero, kCollisionGjkZero, 0.0f, param, hit);
    if (resultB) resultB->setHitResult(kCollisionGjkZero, kCollisionGjkZero, 0.0f, param, hit);
    return touching;
}

// The simplex of the shapes' nearest points seen from the ray point x: a
// plain distance search that keeps x fixed. The contact of a cast whose own
// simplex ended apart (restarted on its way, or out of iterations) is taken
// from here instead.
template <typename Support>
void searchNearest(ConvexPair& pair, const VxVector4& x, const VxVector4& start, VxCollisionGjk::Simplex& t,
                   f32 tolerance, u32 limit, Support support) {
    t.reset();
    VxVector4 d = vxLength3(start) < kVxEpsilon ? VxVector4{1.0f, 0.0f, 0.0f, 0.0f} : vxNormalize3(start);
    VxVector4 w = vxSub3(x, support(pair, d));
    VxVector4 v = w;
    for (u32 i = 0; i < limit; ++i) {
        if (!VxCollisionGjk::addSupportPoint(t, w, pair.supportA, pair.supportB)) break;
        if (!VxCollisionGjk::solveSimplex(t, &v, i)) return;
        const float vv = vxLengthSq3(v);
        if (vv <= tolerance) break;
        d = vxScale(v, 1.0f / std::sqrt(vv));
        w = vxSub3(x, support(pair, d));
        if (vv - vxDot3(v, w) <= 1e-6f * vv) break;
    }
}

// The contact points of a finished cast: the weights of the search point v
// in its simplex carried over to the support points of A (moved by offsetA)
// and of B. A search restarted on its way leaves a simplex whose point
// triangles need not face each other, so the points come from the weights,
// not from the nearest points of those triangles. The full simplex (the
// origin enclosed) takes the nearest points of the stored triangles.
void castContactPoints(const VxCollisionGjk::Simplex& s, const VxVector4& v, const VxVector4& offsetA,
                       VxVector4* pointA, VxVector4* pointB) {
    float weight[3] = {1.0f, 0.0f, 0.0f};
    if (s.count == 2) {
        const VxVector4 e = vxSub3(s.w[1], s.w[0]);
        const float ee = vxLengthSq3(e);
        const float t = ee > 0.0f ? std::fmin(std::fmax(vxDot3(vxSub3(v, s.w[0]), e) / ee, 0.0f), 1.0f) : 0.0f;
        weight[0] = 1.0f - t;
        weight[1] = t;
    } else if (s.count == 3) {
        const VxVector4 e1 = vxSub3(s.w[1], s.w[0]);
        const VxVector4 e2 = vxSub3(s.w[2], s.w[0]);
        const VxVector4 q = vxSub3(v, s.w[0]);
        const float a = vxDot3(e1, e1), b = vxDot3(e1, e2), c = vxDot3(e2, e2);
        const float den = a * c - b * b;
        if (den > 0.0f) {
            const float u = (c * vxDot3(q, e1) - b * vxDot3(q, e2)) / den;
            const float t = (a * vxDot3(q, e2) - b * vxDot3(q, e1)) / den;
            weight[0] = 1.0f - u - t;
            weight[1] = u;
            weight[2] = t;
        }
    } else if (s.count >= 4) {
        gjkClosestPoints(s, pointA, pointB, nullptr, nullptr, offsetA, kCollisionGjkZero);
        return;
    }
    VxVector4 pA = kCollisionGjkZero;
    VxVector4 pB = kCollisionGjkZero;
    for (u32 i = 0; i < s.count && i < 3; ++i) {
        pA = vxMad3(pA, s.a[i], weight[i]);
        pB = vxMad3(pB, s.b[i], weight[i]);
    }
    *pointA = vxAdd(vxXYZ(pA), vxXYZ(offsetA));
    *pointB = vxXYZ(pB);
}

}  // namespace

bool VxCollisionGjk::intersectAABBTriangle(const VxAABB& box, const VxTriangle& tri, VxHitResult* resultBox,
                                           VxHitResult* resultTri) {
    ConvexPair pair;
    pair.shapeA = &box;
    pair.shapeB = &tri;
    const VxVector4 boxCentre = vxScale(vxAdd(vxXYZ(box.minpos), vxXYZ(box.maxpos)), 0.5f);
    return runIntersect(*this, mSimplex, pair, vxSub3(boxCentre, collisionGjkTriangleCenter(tri)),
                        supportPairAABBTriangle, resultBox, resultTri);
}

bool VxCollisionGjk::penetrate(const VxOBB& box, const VxTriangle& tri, VxHitResult* hitA, VxHitResult* hitB) {
    ConvexPair pair;
    pair.shapeA = &box;
    pair.shapeB = &tri;
    return runIntersect(*this, mSimplex, pair, vxSub3(vxXYZ(vxRow(box.coord, 3)), collisionGjkTriangleCenter(tri)),
                        supportPairOBBTriangle, hitA, hitB);
}

bool VxCollisionGjk::penetrateConvex(const VxGeomConvex& a, const VxGeomConvex& b, VxHitResult* hitA,
                                     VxHitResult* hitB) {
    ConvexPair pair;
    pair.shapeA = &a;
    pair.shapeB = &b;
    return runIntersect(*this, mSimplex, pair, vxSub3(convexInnerPoint(a), convexInnerPoint(b)), convexSupportPair,
                        hitA, hitB);
}

bool VxCollisionGjk::rayCast(ConvexPair& pair, VxVector4 ray, Simplex& s, VxHitResult* hitA, VxHitResult* hitB) const {
    return runCast(pair, ray, s, touchDistanceSq, iterationLimit, supportPairOBBTriangle, hitA, hitB);
}

bool VxCollisionGjk::castShapes(const VxOBB& box, const VxTriangle& tri, const VxVector4& displacement,
                                VxHitResult* hitA, VxHitResult* hitB, bool wantPenetration) {
    ConvexPair pair;
    pair.shapeA = &box;
    pair.shapeB = &tri;
    if (!(vxLengthSq3(displacement) >= touchDistanceSq)) {
        if (staticAnswer(penetrate(box, tri, nullptr, nullptr), wantPenetration, hitA, hitB,
                         [&] { penetrate(box, tri, hitA, hitB); }))
            return true;
        if (hitA) *hitA = VxHitResult{};
        if (hitB) *hitB = VxHitResult{};
        return false;
    }
    Simplex s(contactTolerance);
    VxHitResult localA;
    VxHitResult localB;
    if (!rayCast(pair, vxScale(vxXYZ(displacement), -1.0f), s, &localA, &localB)) {
        if (hitA) *hitA = VxHitResult{};
        if (hitB) *hitB = VxHitResult{};
        return false;
    }
    const float lambda = localA.param;
    if (lambda == 0.0f) {
        if (wantPenetration) {
            penetrate(box, tri, hitA, hitB);
        } else {
            if (hitA) hitA->copyHitResultPoints(localA);
            if (hitB) hitB->copyHitResultPoints(localB);
        }
        return true;
    }
    if (vxLengthSq3(s.closest) > touchDistanceSq)
        searchNearest(pair, vxScale(vxXYZ(displacement), -lambda), localA.normal, s, touchDistanceSq, iterationLimit,
                      supportPairOBBTriangle);
    VxVector4 pA = kCollisionGjkZero;
    VxVector4 pB = kCollisionGjkZero;
    castContactPoints(s, s.closest, vxScale(vxXYZ(displacement), lambda), &pA, &pB);
    if (hitA) hitA->setHitResult(pA, localA.normal, 0.0f, lambda, 1);
    if (hitB) hitB->setHitResult(pB, localB.normal, 0.0f, lambda, 1);
    return true;
}

bool VxCollisionGjk::sweepAABBTriangle(const VxAABB& box, const VxTriangle& tri, const VxVector4& motion,
                                       VxHitResult* resultBox, VxHitResult* resultTri, bool penetrationContact) {
    ConvexPair pair;
    pair.shapeA = &box;
    pair.shapeB = &tri;
    // A motion too short to cast (or not a number) answers as the static
    // test at the start: the cast would run along +X instead and find what
    // lies off the path.
    if (!(vxLengthSq3(motion) >= touchDistanceSq)) {
        return staticAnswer(intersectAABBTriangle(box, tri, nullptr, nullptr), penetrationContact, resultBox, resultTri,
                            [&] { intersectAABBTriangle(box, tri, resultBox, resultTri); });
    }
    Simplex s(contactTolerance);
    VxHitResult localBox;
    VxHitResult localTri;
    if (!castAABBTriangle(pair, vxScale(vxXYZ(motion), -1.0f), s, &localBox, &localTri)) {
        if (resultBox) resultBox->setHitResult(kCollisionGjkZero, kCollisionGjkZero, 0.0f, 1.0f, 0);
        if (resultTri) resultTri->setHitResult(kCollisionGjkZero, kCollisionGjkZero, 0.0f, 1.0f, 0);
        return false;
    }
    const float lambda = localBox.param;
    if (lambda == 0.0f) {
        if (penetrationContact) {
            intersectAABBTriangle(box, tri, resultBox, resultTri);
        } else {
            if (resultBox) resultBox->copyHitResultPoints(localBox);
            if (resultTri) resultTri->copyHitResultPoints(localTri);
        }
        return true;
    }
    if (vxLengthSq3(s.closest) > touchDistanceSq)
        searchNearest(pair, vxScale(vxXYZ(motion), -lambda), localBox.normal, s, touchDistanceSq, iterationLimit,
                      supportPair<VxAABB, VxTriangle, gjkSupportAABB, gjkSupportTriangle>);
    VxVector4 pA = kCollisionGjkZero;
    VxVector4 pB = kCollisionGjkZero;
    castContactPoints(s, s.closest, vxScale(vxXYZ(motion), lambda), &pA, &pB);
    if (resultBox) resultBox->setHitResult(pA, localBox.normal, 0.0f, lambda, 1);
    if (resultTri) resultTri->setHitResult(pB, localTri.normal, 0.0f, lambda, 1);
    return true;
}

void QuadPanel::set(const VxVector4& p0, const VxVector4& p1, const VxVector4& p2, const VxVector4& p3,
                    const VxVector4& normal) {
    corner[0] = vxXYZ(p0);
    corner[1] = vxXYZ(p1);
    corner[2] = vxXYZ(p2);
    corner[3] = vxXYZ(p3);
    plane = VxVector4{normal.x, normal.y, normal.z, -vxDot3(normal, corner[0])};
    edge1 = vxSub(corner[2], corner[0]);
    edge2 = vxSub(corner[1], corner[0]);
    length1 = vxLength3(edge1);
    length2 = vxLength3(edge2);
    // A zero edge keeps its zero direction.
    dir1 = length1 > 0.0f ? vxScale(edge1, 1.0f / length1) : edge1;
    dir2 = length2 > 0.0f ? vxScale(edge2, 1.0f / length2) : edge2;
}
