// Containment, weights, contacts and overlap tests of the zone shapes, and
// the outline analysis of the floor outline.
#include <cmath>
#include <utility>

#include "engine/math/VxDistance.h"
#include "engine/math/VxOverlap.h"
#include "engine/math/VxPointContact.h"
#include "engine/math/VxShapeOps.h"
#include "engine/zone/ShapeInfo.h"

namespace nZone {

namespace {

VxVector4 queryV3(float x, float y, float z) { return VxVector4{x, y, z, 0.0f}; }

// Boxes overlap when no axis separates them. The comparisons are inclusive, so boxes that merely
// share a face count: x ranges 0..1 and 1..2 overlap.
bool boxesOverlap(const VxAABB& a, const VxAABB& b) {
    return a.minpos.x <= b.maxpos.x && b.minpos.x <= a.maxpos.x && a.minpos.y <= b.maxpos.y &&
        b.minpos.y <= a.maxpos.y && a.minpos.z <= b.maxpos.z && b.minpos.z <= a.maxpos.z;
}

// Checks in XZ that q lies on the same side of all three edges. This works for one winding only,
// the one whose normal points up, which getTriangle provides. For (x,z) corners (0,0), (0,1),
// (1,0) the point (0.25,0.25) gives 0.25, 0.5 and 0.25, so it is inside. A point on an edge gives
// 0 and is accepted.
bool pointInTriangleXZ(const VxVector4& q, const VxTriangle& t) {
    const VxVector4* c[3] = {&t.p0, &t.p1, &t.p2};
    for (int i = 0; i < 3; ++i) {
        const VxVector4& a = *c[i];
        const VxVector4& b = *c[(i + 1) % 3];
        const float e = (q.x - a.x) * (b.z - a.z) - (q.z - a.z) * (b.x - a.x);
        if (e < 0.0f) return false;
    }
    return true;
}

// Unnormalised barycentric weights of P in the triangle (A, B, C).
struct Bary {
    // Scaled by den, u is the weight of B, w that of C, and den - u - w that of A. Leaving out the
    // division lets callers compare signs and sums even when den is 0 for a flat triangle.
    float den, u, w;
};

Bary bary(const VxVector4& a, const VxVector4& b, const VxVector4& c, const VxVector4& p) {
    const VxVector4 ab = vxSub3(b, a), ac = vxSub3(c, a), ap = vxSub3(p, a);
    const float d00 = vxDot3(ab, ab), d01 = vxDot3(ab, ac), d11 = vxDot3(ac, ac);
    const float d20 = vxDot3(ap, ab), d21 = vxDot3(ap, ac);
    return Bary{d00 * d11 - d01 * d01, d20 * d11 - d21 * d01, d21 * d00 - d20 * d01};
}

// Neighbours and opposite vertex of each vertex, as (A, B, C).
constexpr int kWedge[4][3] = {{1, 3, 2}, {0, 2, 3}, {1, 3, 0}, {0, 2, 1}};

// A vertex passes when it lies across the line through its two neighbours from the opposite
// vertex, between the extensions of that vertex's edges. In the unit square, vertex 0 has den 1, u
// 1 and w -1 and passes; pulled in to (0.9,0.9) it gets w = 0.8 and fails.
bool vertexPasses(const VxVector4* v, int i) {
    const Bary b = bary(v[kWedge[i][0]], v[kWedge[i][1]], v[kWedge[i][2]], v[i]);
    return b.den >= b.u + b.w && b.u >= 0.0f && b.w < 0.0f;
}

// Linear falloff from a core of radius * k to the full radius; d2 is a squared distance. With
// radius 10, k 0.5 and distance 8 the result is 1 - (8 - 5) / (10 - 5) = 0.4. Callers deal with k
// >= 1 beforehand, as the divisor would otherwise reach zero.
float sphereLikeWeight(float d2, float radius, float k) {
    if (d2 >= radius * radius) return 0.0f;
    const float r2 = (radius * k) * (radius * k);
    if (d2 <= r2) return 1.0f;
    return 1.0f - (std::sqrt(d2) - std::sqrt(r2)) / (std::sqrt(radius * radius) - std::sqrt(r2));
}

// Weight of a box with an inner core: 1 in the core, falling to 0 where the
// line from the core's nearest point through p leaves the outer box.
template <class Box>
float boxWeight(const Box& inner, const Box& outer, const VxVector4& p,
                float (*closest)(const Box&, const VxVector4&, VxVector4*),
                bool (*entry)(const Box&, const VxLine&, VxHitResult*)) {
    VxVector4 q;
    const float d2 = closest(inner, p, &q);
    // A distance of zero means p is inside the core or on its surface.
    if (d2 <= 0.0f) return 1.0f;
    VxHitResult hit;
    // The result of entry is ignored, so the point is given a defined value beforehand.
    hit.point = queryV3(0.0f, 0.0f, 0.0f);
    // The direction runs from p towards the core, so the place where the line enters the outer box
    // lies on p's side. With the core ending at 2, the outer box at 4 and p at 3 along one axis,
    // the distances are 1 and 2 and the weight is 0.5.
    entry(outer, VxLine{q, vxNormalize3(vxSub3(q, p))}, &hit);
    const float e2 = vxDistanceSq3(hit.point, q);
    // p is on or beyond the outer surface.
    if (d2 >= e2) return 0.0f;
    const float e = std::sqrt(e2);
    return e > 0.0f ? 1.0f - std::sqrt(d2) / e : 0.0f;
}

// Quad (a, b, c, d) as the triangles (a, b, d) and (a, d, c); the nearer wins.
void quadClosest(const VxVector4& a, const VxVector4& b, const VxVector4& c, const VxVector4& d, const VxVector4& p,
                 float* dist, VxVector4* q) {
    // Going round the quad the corners come in the order a, b, d, c, and a-d is the shared
    // diagonal. Callers must pass them that way for the triangles to tile it. The distance handed
    // back is plain, not squared.
    VxHitResult r0, r1;
    triangleClosestPoint(VxTriangle{a, b, d}, p, &r0);
    triangleClosestPoint(VxTriangle{a, d, c}, p, &r1);
    if (r1.separation < r0.separation) r0 = r1;
    *dist = r0.separation;
    *q = r0.point;
}

// Pair of triangles hit by the ray; the first triangle's hit takes precedence.
bool quadRay(const VxTriangle& t0, const VxTriangle& t1, const VxRay& ray, VxVector4* x) {
    // On a miss x is left untouched, so the caller's earlier value survives.
    VxHitResult r;
    if (rayTriangleHit(t0, ray, &r)) {
        *x = r.point;
        return true;
    }
    if (rayTriangleHit(t1, ray, &r)) {
        *x = r.point;
        return true;
    }
    return false;
}

// Looks for the outline edge nearest to p with the whole outline laid flat at height y. bestD2 is
// squared and serves as both input and output: an edge must be strictly nearer than the caller's
// starting value. won is only ever set, so the caller must clear it first.
void edgeContact(const VxVector4& p, const VxVector4* v, float y, float* bestD2, VxVector4* bestQ, bool* won) {
    for (int i = 0; i < 4; ++i) {
        const VxLineSegment e{queryV3(v[i].x, y, v[i].z), queryV3(v[(i + 1) & 3].x, y, v[(i + 1) & 3].z)};
        VxVector4 closest;
        const float d2 = segmentClosestPoint(e, p, nullptr, &closest, nullptr);
        if (d2 < *bestD2) {
            *bestD2 = d2;
            *bestQ = closest;
            *won = true;
        }
    }
}

}  // namespace

// ---- Containment -----------------------------------------------------------

bool ShapeInfoAABB::containsPoint(const VxVector4& p) const {
    return mAABB.minpos.x <= p.x && p.x <= mAABB.maxpos.x && mAABB.minpos.y <= p.y && p.y <= mAABB.maxpos.y &&
        mAABB.minpos.z <= p.z && p.z <= mAABB.maxpos.z;
}
bool ShapeInfoOBB::containsPoint(const VxVector4& p) const { return obbContainsPoint(mOBB, p); }
bool ShapeInfoSphere::containsPoint(const VxVector4& p) const { return sphereContainsPoint(mSphere, p); }
bool ShapeInfoCapsule::containsPoint(const VxVector4& p) const { return capsuleContainsPoint(mCapsule, p); }
bool ShapeInfoCylinder::containsPoint(const VxVector4& p) const { return cylinderContainsPoint(mCylinder, p); }
bool ShapeInfoLine::containsPoint(const VxVector4& p) const {
    return segmentNearPoint(VxLineSegment{Position0, Position1}, p, kVxEpsilon);
}
bool ShapeInfoPoint::containsPoint(const VxVector4& p) const { return vxDistanceSq3(mPos, p) < kVxEpsilon; }

bool ShapeInfoArea::containsPoint(const VxVector4& p) const {
    // The cheap height test runs before the outline test; floor and top both belong to the shape.
    return mBottom <= p.y && p.y <= mBottom + mHeight && containsPointXZ(p);
}

bool ShapeInfoPanel::containsPoint(const VxVector4& p) const {
    return pointOnTriangle(getTriangle(0), p, true, 0.001f) || pointOnTriangle(getTriangle(1), p, true, 0.001f);
}

bool ShapeInfoCone::containsPoint(const VxVector4& p) const {
    const float b = mPos.y, h = mHeight;
    if (p.y < b || p.y > b + h) return false;
    const float dx = p.x - mPos.x, dz = p.z - mPos.z;
    const float d2 = dx * dx + dz * dz;
    // Quick rejection with the wider radius, before the division by the height.
    const float rMax = std::fmax(mTopRadius, mBottomRadius);
    if (d2 > rMax * rMax) return false;
    // A cone of almost no height is treated as a disc of the wider radius, which also avoids
    // dividing by zero below.
    if (h <= kVxEpsilon) return true;
    // Radius at the height of p. With bottom 4, top 2 and height 10, a point 5 up sees radius 3;
    // at distance 3.5 it gets past the wider-radius test but is rejected here.
    const float r = (p.y - b) / h * (mTopRadius - mBottomRadius) + mBottomRadius;
    return r * r >= d2;
}

// ---- Area outline ----------------------------------------------------------

VxTriangle ShapeInfoArea::getTriangle(u32 index) const {
    // Splits the outline in two. Status 0 cuts along diagonal 0-2 and status 1 along 1-3. For
    // status 2 and 3 two opposite edges cross at x, and the triangles are the two lobes meeting
    // there. Any non-zero index selects the second triangle.
    const VxVector4* v = mVertex;
    const VxVector4& x = mConcaveCrossPos;
    const u32 status = mFlgConvex ? 0u : mConcaveStatus;
    VxTriangle t;
    const bool second = index != 0;
    switch (status) {
        case 1: t = second ? VxTriangle{v[0], v[3], v[1]} : VxTriangle{v[1], v[3], v[2]}; break;
        case 2: t = second ? VxTriangle{v[0], v[1], x} : VxTriangle{x, v[3], v[2]}; break;
        case 3: t = second ? VxTriangle{v[0], x, v[3]} : VxTriangle{x, v[2], v[1]}; break;
        default: t = second ? VxTriangle{v[0], v[2], v[1]} : VxTriangle{v[0], v[3], v[2]}; break;
    }
    const VxVector4 n = vxNormalize3(vxCross3(vxSub3(t.p1, t.p0), vxSub3(t.p2, t.p0)));
    // Turns the triangle so that its normal points up, the winding pointInTriangleXZ depends on.
    if (n.y < 0.0f) std::swap(t.p1, t.p2);
    return t;
}

bool ShapeInfoArea::containsPointXZ(const VxVector4& p) const {
    return pointInTriangleXZ(p, getTriangle(0)) || pointInTriangleXZ(p, getTriangle(1));
}

bool ShapeInfoArea::isOutlineConvex() const {
    for (int i = 0; i < 4; ++i)
        if (!vertexPasses(mVertex, i)) return false;
    return true;
}

// Decides how getTriangle splits the outline, so it has to run again when a vertex change alters
// the outline's form. Crossing edges are looked for first; what remains is an outline with a dent,
// which needs only the right diagonal.
void ShapeInfoArea::analyseOutline() {
    mFlgConvex = isOutlineConvex();
    mConcaveStatus = 0;
    if (mFlgConvex) return;
    float s = 0.0f;
    // Edges 0-3 and 1-2 practically touch, so the outline is crossed there.
    if (segmentSegmentClosest(VxLineSegment{mVertex[0], mVertex[3]}, VxLineSegment{mVertex[1], mVertex[2]}, &s, nullptr,
                              0.001f) < kVxEpsilon) {
        mConcaveStatus = 2;
        // s is applied as a length along the unit direction from vertex 0.
        mConcaveCrossPos = vxMad3(mVertex[0], vxNormalize3(vxSub3(mVertex[3], mVertex[0])), s);
        return;
    }
    // The same test for the other pair of opposite edges, 0-1 and 2-3.
    if (segmentSegmentClosest(VxLineSegment{mVertex[0], mVertex[1]}, VxLineSegment{mVertex[2], mVertex[3]}, &s, nullptr,
                              0.001f) < kVxEpsilon) {
        mConcaveStatus = 3;
        mConcaveCrossPos = vxMad3(mVertex[0], vxNormalize3(vxSub3(mVertex[1], mVertex[0])), s);
        return;
    }
    if (vertexPasses(mVertex, 1) && vertexPasses(mVertex, 3)) return;
    // Assume the dent is at vertex 1 or 3, where diagonal 1-3 stays inside the outline. The loop
    // below returns to diagonal 0-2 if the dent is at 0 or 2.
    mConcaveStatus = 1;
    for (int i : {0, 2}) {
        const Bary b = bary(mVertex[kWedge[i][0]], mVertex[kWedge[i][1]], mVertex[kWedge[i][2]], mVertex[i]);
        // Both neighbours having negative weight marks the tip opposite a dent. With (x,z)
        // vertices (0,1), (-2,0), (0,4), (2,0) the dent is vertex 0: vertex 0 gives den 256, u 96,
        // w 64 and does not match, vertex 2 gives den 16, u -24, w 64 and does, so the status
        // becomes 0.
        if (b.den < b.u + b.w && b.u < 0.0f) {
            mConcaveStatus = 0;
            return;
        }
    }
}

void ShapeInfoArea::updateCrossPos() {
    // Only status 2 and 3 use a crossing point.
    if (mFlgConvex || mConcaveStatus < 2) return;
    // Picks the same edge pairs as analyseOutline: 0-3 with 1-2 for status 2, 0-1 with 2-3 for
    // status 3. The status itself is not decided again, only the point is refreshed after the
    // vertices have moved.
    const int a1 = mConcaveStatus == 2 ? 3 : 1;
    const int b0 = mConcaveStatus == 2 ? 1 : 2;
    const int b1 = mConcaveStatus == 2 ? 2 : 3;
    const VxVector4 dirA = vxNormalize3(vxSub3(mVertex[a1], mVertex[0]));
    float t = 0.0f;
    // The edges are treated as endless lines, so t is the distance from vertex 0 along dirA.
    lineLineClosest(VxLine{mVertex[0], dirA}, VxLine{mVertex[b0], vxNormalize3(vxSub3(mVertex[b1], mVertex[b0]))}, &t,
                    nullptr, 0.001f);
    mConcaveCrossPos = vxMad3(mVertex[0], dirA, t);
}

// ---- Weights ---------------------------------------------------------------

f32 ShapeInfoSphere::getWeight(const VxVector4& p) const {
    // With a decay of 1 or more the core fills the whole shape and no falloff band is left to
    // divide by, so plain containment answers.
    if (mDecay >= 1.0f) return containment(p);
    return sphereLikeWeight(vxDistanceSq3(p, getCenterPos()), mSphere.r, mDecay);
}

f32 ShapeInfoCapsule::getWeight(const VxVector4& p) const {
    if (mDecay >= 1.0f) return containment(p);
    // Distance is measured to the axis segment, which gives the rounded ends the same falloff as
    // the side.
    const float d2 = segmentPointDistanceSq(VxLineSegment{mCapsule.p0, mCapsule.p1}, p);
    const float R = mCapsule.r;
    if (d2 >= R * R) return 0.0f;
    const float r = R * mDecay;
    if (d2 <= r * r) return 1.0f;
    return 1.0f - (std::sqrt(d2) - r) / (R - r);
}

f32 ShapeInfoCylinder::getWeight(const VxVector4& p) const {
    if (mDecay >= 1.0f) return containment(p);
    return sphereLikeWeight(segmentPointDistanceSq(VxLineSegment{mCylinder.p0, mCylinder.p1}, p), mCylinder.r, mDecay);
}

f32 ShapeInfoCone::getWeight(const VxVector4& p) const {
    const float k = mDecay;
    if (k >= 1.0f) return containment(p);
    const float h = mHeight;
    const float t = (p.y - mPos.y) / h;
    // Outer radius and core radius at the height of p. With bottom 4, top 2, decay 0.5 and p
    // halfway up they are 3 and 1.5, so a point 2.25 from the axis weighs 1 - 0.75 / 1.5 = 0.5.
    const float ro = mBottomRadius * (1.0f - t) + mTopRadius * t;
    const float ri = mTopRadius * k * t + mBottomRadius * k * (1.0f - t);
    const float d2 = segmentPointDistanceSq(VxLineSegment{mPos, queryV3(mPos.x, mPos.y + h, mPos.z)}, p);
    if (ri * ri >= d2) return 1.0f;
    const float w = 1.0f - (std::sqrt(d2) - ri) / (ro - ri);
    return w < 0.0f ? 0.0f : w;
}

f32 ShapeInfoAABB::getWeight(const VxVector4& p) const {
    // With extended decay on, mDecay covers the x axis alone, so it cannot settle the matter for y
    // and z.
    if (!mIsEnableExtendedDecay && mDecay >= 1.0f) return containment(p);
    const VxVector4 c = getCenterPos();
    const float kx = mDecay;
    const float ky = mIsEnableExtendedDecay ? mDecayY : mDecay;
    const float kz = mIsEnableExtendedDecay ? mDecayZ : mDecay;
    // Shrinks each face towards the centre by its axis factor: a range 0..10 with factor 0.5
    // becomes 2.5..7.5.
    const VxAABB inner{queryV3(c.x + (mAABB.minpos.x - c.x) * kx, c.y + (mAABB.minpos.y - c.y) * ky,
                               c.z + (mAABB.minpos.z - c.z) * kz),
                       queryV3(c.x + (mAABB.maxpos.x - c.x) * kx, c.y + (mAABB.maxpos.y - c.y) * ky,
                               c.z + (mAABB.maxpos.z - c.z) * kz)};
    return boxWeight(inner, mAABB, p, aabbClosestPoint, lineAABBEntry);
}

f32 ShapeInfoOBB::getWeight(const VxVector4& p) const {
    if (!mIsEnableExtendedDecay && mDecay >= 1.0f) return containment(p);
    // The extents are measured from the box centre, so scaling them is enough to get a concentric
    // core with the same axes.
    VxOBB inner = mOBB;
    inner.extent.x *= mDecay;
    inner.extent.y *= mIsEnableExtendedDecay ? mDecayY : mDecay;
    inner.extent.z *= mIsEnableExtendedDecay ? mDecayZ : mDecay;
    return boxWeight(inner, mOBB, p, obbClosestPoint, lineOBBEntry);
}

f32 ShapeInfoArea::getWeight(const VxVector4& p) const {
    const float k = mDecay;
    if (k >= 1.0f) return containment(p);
    // The core is this prism scaled about the origin and then moved back until the centres
    // coincide. An x range 2..6 with k = 0.5 becomes 1..3, and the shift of 2 makes it 3..5.
    ShapeInfoArea inner;
    inner.copyFrom(*this);
    for (auto& v : inner.mVertex) v = vxScale(v, k);
    // Crossed outlines take a triangle corner from this point, so it must shrink with the
    // vertices.
    inner.mConcaveCrossPos = vxScale(inner.mConcaveCrossPos, k);
    inner.mBottom *= k;
    inner.mHeight *= k;
    inner.move(vxSub3(getCenterPos(), inner.getCenterPos()));
    if (inner.mBottom <= p.y && p.y <= inner.mBottom + inner.mHeight && inner.containsPointXZ(p)) return 1.0f;

    // Nearest point on the inner prism: the sides, then the nearer cap.
    VxVector4 B[4], T[4];
    for (int i = 0; i < 4; ++i) {
        B[i] = inner.mVertex[i];
        T[i] = queryV3(B[i].x, B[i].y + inner.mHeight, B[i].z);
    }
    // g is the smallest distance so far and q the point on the core that gave it.
    float g = kVxFloatMax;
    VxVector4 q = queryV3(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) & 3;
        float d;
        VxVector4 c;
        // The order top, bottom, next top, next bottom matches the corner order quadClosest
        // expects.
        quadClosest(T[i], B[i], T[j], B[j], p, &d, &c);
        if (d < g) {
            g = d;
            q = c;
        }
    }
    float dTop, dBottom;
    VxVector4 cTop, cBottom;
    quadClosest(T[0], T[1], T[3], T[2], p, &dTop, &cTop);
    quadClosest(B[1], B[0], B[3], B[2], p, &dBottom, &cBottom);
    if (dBottom > dTop) {
        if (dTop < g) {
            g = dTop;
            q = cTop;
        }
    } else if (dBottom < g) {
        g = dBottom;
        q = cBottom;
    }

    // Where the ray from the inner point through p leaves the outer prism.
    for (int i = 0; i < 4; ++i) {
        // The corner arrays are reused for the outer prism from here on; the core is represented
        // only by g and q.
        B[i] = mVertex[i];
        T[i] = queryV3(B[i].x, B[i].y + mHeight, B[i].z);
    }
    // p is outside the core at this point, so the ray has a direction to follow.
    const VxRay ray{q, vxNormalize3(vxSub3(p, q))};
    VxVector4 x = queryV3(0.0f, 0.0f, 0.0f);
    bool hit = false;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) & 3;
        VxVector4 xi;
        if (quadRay(VxTriangle{T[j], B[j], B[i]}, VxTriangle{T[j], B[i], T[i]}, ray, &xi)) {
            x = xi;
            hit = true;
        }
    }
    // The caps are tried only if no side was hit, and a hit on the top keeps the floor from being
    // tested.
    if (!hit && !quadRay(VxTriangle{T[3], T[2], T[1]}, VxTriangle{T[3], T[1], T[0]}, ray, &x))
        quadRay(VxTriangle{B[2], B[3], B[0]}, VxTriangle{B[2], B[0], B[1]}, ray, &x);
    // g is p's distance from the core, divided by the width of the falloff band along the ray.
    // Once p is past the outer surface the ratio exceeds 1 and the clamp gives 0.
    const float w = 1.0f - g / std::sqrt(vxDistanceSq3(x, q));
    return w < 0.0f ? 0.0f : w;
}

// ---- Contacts --------------------------------------------------------------

bool ShapeInfoAABB::getContact(const VxVector4& p, VxHitResult* out) const { return aabbPointContact(mAABB, p, out); }
bool ShapeInfoOBB::getContact(const VxVector4& p, VxHitResult* out) const { return obbPointContact(mOBB, p, out); }
bool ShapeInfoSphere::getContact(const VxVector4& p, VxHitResult* out) const {
    return spherePointContact(mSphere, p, out);
}
bool ShapeInfoCapsule::getContact(const VxVector4& p, VxHitResult* out) const {
    return capsulePointContact(mCapsule, p, out);
}
bool ShapeInfoCylinder::getContact(const VxVector4& p, VxHitResult* out) const {
    return cylinderPointContact(mCylinder, p, out);
}

bool ShapeInfoLine::getContact(const VxVector4& p, VxHitResult* out) const {
    VxVector4 closest;
    const float d2 = segmentClosestPoint(VxLineSegment{Position0, Position1}, p, nullptr, &closest, nullptr);
    // The nearest point, direction and distance are filled in on a miss too; only the hit flag
    // depends on p lying practically on the line.
    out->setHitResult(closest, vxNormalize3(vxSub3(p, closest)), std::sqrt(d2), 0.0f, d2 < kVxEpsilon ? 1 : 0);
    return out->hit != 0;
}

bool ShapeInfoPoint::getContact(const VxVector4& p, VxHitResult* out) const {
    const VxVector4 d = vxSub3(p, mPos);
    const float len = vxLength3(d);
    out->setHitResult(mPos, vxNormalize3(d), len, 0.0f, len < kVxEpsilon ? 1 : 0);
    return out->hit != 0;
}

bool ShapeInfoPanel::getContact(const VxVector4& p, VxHitResult* out) const {
    VxHitResult second;
    // Both triangles are evaluated before the results are combined, because the nearer one may be
    // the second even when the first reports a hit.
    const bool h0 = triangleClosestPoint(getTriangle(0), p, out);
    const bool h1 = triangleClosestPoint(getTriangle(1), p, &second);
    if (out->separation > second.separation) *out = second;
    return h0 || h1;
}

bool ShapeInfoArea::getContact(const VxVector4& p, VxHitResult* out) const {
    const float b = mBottom, top = mBottom + mHeight;
    const bool over = containsPointXZ(p);
    if (p.y > top || p.y < b) {
        const bool above = p.y > top;
        const float capY = above ? top : b;
        if (over) {
            // The plane faces away from the prism: with the top at 5 it is (0,1,0,-5), which is
            // zero at y = 5 and grows upwards. The floor uses the downward normal in the same way.
            planePointContact(VxPlane{{{0.0f, above ? 1.0f : -1.0f, 0.0f, above ? -top : b}}}, p, out);
        } else {
            float best = kVxFloatMax;
            VxVector4 q = p;
            bool won = false;
            // Beside the prism as well as above or below it, so the nearest point lies on the rim
            // of that cap.
            edgeContact(p, mVertex, capY, &best, &q, &won);
            out->setHitResult(q, vxNormalize3(vxSub3(q, p)), std::sqrt(best), 0.0f, 0);
        }
        out->param = 0.0f;
        // Sets the hit flag afresh for both branches, replacing what the calls above stored.
        out->hit = out->separation < kVxEpsilon ? 1 : 0;
        return out->hit != 0;
    }
    float best = kVxFloatMax;
    if (over) {
        VxHitResult top0, bottom0;
        planePointContact(VxPlane{{{0.0f, -1.0f, 0.0f, b}}}, p, &bottom0);
        planePointContact(VxPlane{{{0.0f, 1.0f, 0.0f, -top}}}, p, &top0);
        *out = top0.separation < bottom0.separation ? top0 : bottom0;
        // Squared, because edgeContact compares squared distances. A side wall then replaces the
        // cap only if it is strictly nearer.
        best = out->separation * out->separation;
    } else {
        out->point = queryV3(p.x, p.y, p.z);
    }
    VxVector4 q;
    bool won = false;
    // Laying the outline at p's own height makes this the horizontal distance to the side walls.
    edgeContact(p, mVertex, p.y, &best, &q, &won);
    if (won) {
        out->setHitResult(q, vxNormalize3(vxSub3(q, p)), std::sqrt(best), 0.0f, over ? 1 : 0);
    } else {
        out->hit = 1;
        out->param = 0.0f;
    }
    // Inside the prism the separation is stored as a negative depth: a wall 2 away has best = 4, a
    // separation of 2, and ends up as -2.
    if (out->hit) {
        out->normal = vxScale(out->normal, -1.0f);
        out->normal.w = 0.0f;
        out->separation = -out->separation;
    }
    return out->hit != 0;
}

bool ShapeInfoCone::getContact(const VxVector4& p, VxHitResult* out) const {
    const float y0 = mPos.y, h = mHeight, top = y0 + h;
    const float rb = mBottomRadius, rt = mTopRadius;
    const float dx = p.x - mPos.x, dz = p.z - mPos.z;
    const float t = std::sqrt(dx * dx + dz * dz);
    if (p.y > top || p.y < y0) {
        const bool above = p.y > top;
        const float R = above ? rt : rb;
        const float capY = above ? top : y0;
        VxVector4 c = queryV3(p.x, capY, p.z);
        // Outside the cap disc the point is pulled back to its rim. For dx 3, dz 4 and R 2.5, t is
        // 5 and the offset becomes (1.5, 2). Within the disc, p projects straight onto the cap.
        if (R < t) {
            const float sx = t < kVxEpsilon ? dx : dx * R / t;
            const float sz = t < kVxEpsilon ? dz : dz * R / t;
            c = queryV3(mPos.x + sx, capY, mPos.z + sz);
        }
        const VxVector4 d = vxSub3(p, c);
        out->setHitResult(c, vxNormalize3(d), vxLength3(d), 0.0f, 0);
        return false;
    }
    // Unit direction away from the axis; practically on the axis the tiny offset is kept as it is
    // instead of being divided by almost zero.
    const VxVector4 n = t < kVxEpsilon ? queryV3(dx, 0.0f, dz) : queryV3(dx / t, 0.0f, dz / t);
    const float s = (p.y - y0) / h;
    const float r = (rt - rb) * s + rb;
    // Negative inside the wall. With bottom 4, top 2, height 10 and p 5 up at distance 2, r is 3
    // and ds is -1, and side is the wall point at the same height.
    const float ds = t - r;
    const VxVector4 side = vxMad3(p, n, -ds);
    if (t > r) {
        out->setHitResult(side, vxNormalize3(vxSub3(p, side)), ds, 0.0f, 0);
        return false;
    }
    VxVector4 cand;
    float cd;
    // Past the narrower radius a vertical line from p meets the sloping wall before one of the
    // caps. With equal radii this cannot happen, because t is no greater than r here.
    if (t > std::fmin(rb, rt)) {
        const VxVector4 rim = vxMad3(mPos, n, rb);
        float e = 0.0f;
        // e is the distance straight down from p to the wall line: positive when the wall is
        // below, negative when it is above. With bottom 2, top 4, height 10 and p 5 up at distance
        // 2.5, the wall is 2.5 below.
        lineLineClosest(VxLine{p, queryV3(0.0f, -1.0f, 0.0f)}, VxLine{rim, vxNormalize3(vxSub3(side, rim))}, &e,
                        nullptr, 0.001f);
        if (e > 0.0f) {
            // The wall below competes with the top cap, and the shorter way out is kept as a
            // negative depth.
            if (e < top - p.y) {
                cand = queryV3(p.x, p.y - e, p.z);
                cd = -e;
            } else {
                cand = queryV3(p.x, top, p.z);
                cd = -(top - p.y);
            }
        } else if (e > y0 - p.y) {
            cand = queryV3(p.x, p.y - e, p.z);
            cd = e;
        } else {
            cand = queryV3(p.x, y0, p.z);
            cd = y0 - p.y;
        }
    } else if (s > 0.5f) {
        cand = queryV3(p.x, top, p.z);
        cd = -(top - p.y);
    } else {
        cand = queryV3(p.x, y0, p.z);
        cd = y0 - p.y;
    }
    // Depths are negative, so the one closer to zero is the shorter way out. A vertical depth of
    // -2.5 loses to a side depth of -0.5, and a tie goes to the side.
    if (!(cd > ds)) {
        cand = side;
        cd = ds;
    }
    out->setHitResult(cand, vxNormalize3(vxSub3(p, cand)), cd, 0.0f, 1);
    return true;
}

// ---- Segments --------------------------------------------------------------

bool ShapeInfoAABB::intersectsSegment(const VxLineSegment& s) const { return testAABBSegment(mAABB, s); }
bool ShapeInfoOBB::intersectsSegment(const VxLineSegment& s) const { return testOBBSegment(mOBB, s); }
bool ShapeInfoSphere::intersectsSegment(const VxLineSegment& s) const { return testSphereSegment(mSphere, s); }
bool ShapeInfoCapsule::intersectsSegment(const VxLineSegment& s) const { return testCapsuleSegment(mCapsule, s); }
bool ShapeInfoCylinder::intersectsSegment(const VxLineSegment& s) const { return testCylinderSegment(mCylinder, s); }
bool ShapeInfoLine::intersectsSegment(const VxLineSegment& s) const {
    return testSegmentSegment(VxLineSegment{Position0, Position1}, s, kVxEpsilon);
}
bool ShapeInfoPoint::intersectsSegment(const VxLineSegment& s) const { return segmentNearPoint(s, mPos, kVxEpsilon); }
bool ShapeInfoPanel::intersectsSegment(const VxLineSegment& s) const {
    return testTriangleSegment(getTriangle(0), s) || testTriangleSegment(getTriangle(1), s);
}

bool ShapeInfoArea::intersectsSegment(const VxLineSegment& s) const {
    const float top = mBottom + mHeight;
    if (s.p0.y < mBottom || s.p0.y > top || s.p1.y < mBottom || s.p1.y > top) return false;
    // One end inside the outline is enough; the edge loop is for segments that have both ends
    // outside it.
    if (containsPointXZ(s.p0) || containsPointXZ(s.p1)) return true;
    // The sign tells on which side of the line a-b the point q lies, seen in XZ.
    auto cross = [](const VxVector4& a, const VxVector4& b, const VxVector4& q) {
        return (b.x - a.x) * (q.z - a.z) - (b.z - a.z) * (q.x - a.x);
    };
    for (int i = 0; i < 4; ++i) {
        const VxVector4& a = mVertex[i];
        const VxVector4& b = mVertex[(i + 1) & 3];
        const float e0 = cross(s.p0, s.p1, a), e1 = cross(s.p0, s.p1, b);
        const float s0 = cross(a, b, s.p0), s1 = cross(a, b, s.p1);
        // Requires a real crossing: each segment must have its ends strictly on opposite sides of
        // the other. From (x,z) (-1,1) to (3,1) against edge (0,0)-(0,2) the values are -4, 4 and
        // 2, -6. Merely touching an edge or running along it gives a zero and does not count.
        if (((e0 > 0.0f && e1 < 0.0f) || (e0 < 0.0f && e1 > 0.0f)) &&
            ((s0 > 0.0f && s1 < 0.0f) || (s0 < 0.0f && s1 > 0.0f)))
            return true;
    }
    return false;
}

// ---- Boxes -----------------------------------------------------------------

bool ShapeInfoAABB::intersectsAABB(const VxAABB& box) const { return boxesOverlap(mAABB, box); }
bool ShapeInfoOBB::intersectsAABB(const VxAABB& box) const { return testAABBOBB(box, mOBB); }
bool ShapeInfoSphere::intersectsAABB(const VxAABB& box) const { return testAABBSphere(box, mSphere); }
bool ShapeInfoCapsule::intersectsAABB(const VxAABB& box) const { return testAABBCapsule(box, mCapsule); }
bool ShapeInfoCylinder::intersectsAABB(const VxAABB& box) const {
    // The capsule of the same axis and radius holds the cylinder; a box near
    // an end cap may be reported although it only touches the capsule's cap.
    return testAABBCapsule(box, VxCapsule{mCylinder.p0, mCylinder.p1, mCylinder.r});
}
bool ShapeInfoLine::intersectsAABB(const VxAABB& box) const {
    return testAABBSegment(box, VxLineSegment{Position0, Position1});
}
bool ShapeInfoPoint::intersectsAABB(const VxAABB& box) const {
    return box.minpos.x <= mPos.x && mPos.x <= box.maxpos.x && box.minpos.y <= mPos.y && mPos.y <= box.maxpos.y &&
        box.minpos.z <= mPos.z && mPos.z <= box.maxpos.z;
}

// Compares bounding boxes only, so a box near a corner can be reported without touching the shape:
// for an upright cone of radius 2 on the origin, a box starting at x = z = 1.9 overlaps the bounds
// although it is about 2.69 from the axis.
#define ZONE_OWN_BOX_TEST(Class)                                                                                       \
    bool Class::intersectsAABB(const VxAABB& box) const {                                                              \
        VxAABB own;                                                                                                    \
        getAABB(&own);                                                                                                 \
        return boxesOverlap(own, box);                                                                                 \
    }
ZONE_OWN_BOX_TEST(ShapeInfoArea)
ZONE_OWN_BOX_TEST(ShapeInfoCone)
ZONE_OWN_BOX_TEST(ShapeInfoPanel)
#undef ZONE_OWN_BOX_TEST

}  // namespace nZone
