/*
 * Derives boxes, bounding spheres and nearest points from simple shapes and copies shapes field by
 * field. Both box functions share one helper, and the triangle's sphere is built around
 * triangleCenter().
 */
#include "engine/math/VxBounding.h"

#include <cmath>

#include "engine/math/VxDistance.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"

namespace {

// Grows the box of both end points by the radius on each axis. From (0,0,0) to (0,10,0) with
// radius 2, y runs from -2 to 12, so a flat-ended cylinder gets a box longer than itself.
void capsuleBox(const VxVector4& p0, const VxVector4& p1, float r, VxAABB* out) {
    const VxVector4 grow{r, r, r, 0.0f};
    out->minpos = vxSub(vxMin3(p0, p1), grow);
    out->maxpos = vxAdd(vxMax3(p0, p1), grow);
}

}  // namespace

void computeCylinderAABB(const VxCapsule& capsule, VxAABB* out) { capsuleBox(capsule.p0, capsule.p1, capsule.r, out); }

void computeCylinderAABB(const VxCylinder& cylinder, VxAABB* out) {
    capsuleBox(cylinder.p0, cylinder.p1, cylinder.r, out);
}

float segmentNearestParam(const VxLineSegment& seg, const VxVector4& point) {
    float t = 0.0f;
    segmentPointDistanceSq(seg, point, &t);
    return t;
}

VxVector4 triangleCenter(const VxTriangle& tri) {
    // The circumcentre: where the perpendicular bisectors of the two edges
    // leaving p0 meet, each bisector running in the triangle's plane.
    const VxVector4 e1 = vxSub3(tri.p1, tri.p0);
    const VxVector4 e2 = vxSub3(tri.p2, tri.p0);
    const VxVector4 mid1 = vxMad3(tri.p0, e1, 0.5f);
    const VxVector4 mid2 = vxMad3(tri.p0, e2, 0.5f);
    const VxVector4 n = vxNormalize3(vxCross3(e1, e2));
    const VxVector4 d1 = vxCross3(n, e1);
    const VxVector4 d2 = vxCross3(n, e2);
    // An edge of almost no length gives no bisector direction, so the midpoint of p0 and p1 is
    // returned.
    if (vxLength3(d1) < kVxEpsilon || vxLength3(d2) < kVxEpsilon) return mid1;

    const VxLine a{mid1, vxNormalize3(d1)};
    const VxLine b{mid2, vxNormalize3(d2)};
    float ta = 0.0f;
    float tb = 0.0f;
    lineLineClosest(a, b, &ta, &tb, kVxShapeParallel);
    // Both bisectors lie in one plane and meet, so the parameter on the first is enough. Corners
    // (0,0,0), (4,0,0) and (0,3,0) give (2,1.5,0).
    return vxMad3(a.from, a.dir, ta);
}

void triangleBoundingSphere(const VxTriangle& tri, VxSphere* out) {
    const VxVector4 c = triangleCenter(tri);
    // The largest corner distance, so that the sphere holds every corner even
    // where the centre falls back to an edge midpoint.
    float r2 = vxDistanceSq3(c, tri.p0);
    r2 = std::fmax(r2, vxDistanceSq3(c, tri.p1));
    r2 = std::fmax(r2, vxDistanceSq3(c, tri.p2));
    // The radius goes into w; for those corners it is 2.5.
    out->pos = VxVector4{c.x, c.y, c.z, std::sqrt(r2)};
}

void copyVector3Pair(VxAABB* out, const VxAABB& source) {
    out->minpos = vxXYZ(source.minpos);
    out->maxpos = vxXYZ(source.maxpos);
}

void copyObbShape(VxOBB* out, const VxOBB& source) {
    out->coord = source.coord;
    out->extent = vxXYZ(source.extent);
}

void copyCapsuleShape(VxCapsule* out, const VxCapsule& source) {
    out->p0 = vxXYZ(source.p0);
    out->p1 = vxXYZ(source.p1);
    out->r = source.r;
}
