// Contact queries on the cases that decide their conventions: coincident,
// touching and degenerate shapes, the tie rules, refused input, and the
// dispatch table's coverage of every pair.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "engine/collision/VxContactQuery.h"
#include "engine/collision/VxGeomCylinder.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/VxRectContactQuery.h"
#include "engine/collision/VxShapeDispatch.h"
#include "engine/collision/VxTriangleContactQuery.h"
#include "engine/collision/cGeomConvexHull.h"

namespace contact_query_cases_test {

VxVector4 v(float x, float y, float z) { return {x, y, z, 0.0f}; }
VxSphere sphere(VxVector4 c, float r) {
    VxSphere s;
    s.pos = c;
    s.r = r;
    return s;
}
VxPlane plane(VxVector4 n, float d) {
    VxPlane p;
    p.normal = n;
    p.dist = d;
    return p;
}
VxAABB box(VxVector4 lo, VxVector4 hi) { return VxAABB{lo, hi}; }
VxOBB obbOf(const VxMatrix& m, VxVector4 e) {
    VxOBB o;
    o.coord = m;
    o.extent = e;
    return o;
}

void expectVec(const VxVector4& a, VxVector4 b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// A record no query has written.
VxHitResult sentinel() {
    VxHitResult r;
    r.separation = 12345.0f;
    r.param = 777.0f;
    r.hit = 9;
    return r;
}
bool untouched(const VxHitResult& r) { return r.separation == 12345.0f && r.param == 777.0f && r.hit == 9; }

TEST(ContactQueryCases, SpheresAndCapsules) {
    VxHitResult a, b;
    // Same centre: the X axis, minus the radius sum.
    EXPECT_TRUE(collideSphereSphere(sphere(v(1, 2, 3), 1), sphere(v(1, 2, 3), 0.5f), &a, &b));
    expectVec(a.normal, v(1, 0, 0));
    expectVec(b.normal, v(-1, 0, 0));
    EXPECT_FLOAT_EQ(a.separation, -1.5f);
    EXPECT_EQ(b.hit, 1);
    // Exactly touching.
    EXPECT_TRUE(collideSphereSphere(sphere(v(0, 0, 0), 1), sphere(v(3, 0, 0), 2), &a, &b));
    EXPECT_FLOAT_EQ(a.separation, 0.0f);
    expectVec(a.point, v(1, 0, 0));
    expectVec(b.point, v(1, 0, 0));
    // A zero-radius sphere is a point.
    EXPECT_TRUE(collideSphereSphere(sphere(v(0, 0, 0), 1), sphere(v(0.5f, 0, 0), 0), &a, &b));
    EXPECT_FALSE(collideSpherePoint(sphere(v(0, 0, 0), 0), v(0, 0.1f, 0), &a));
    EXPECT_FLOAT_EQ(a.separation, 0.1f);

    // A capsule whose ends coincide is the sphere at p0 in every query.
    const VxCapsule dot{v(1, 0, 0), v(1, 0, 0), 0.5f};
    const VxSphere same = sphere(v(1, 0, 0), 0.5f);
    const VxSphere other = sphere(v(1.2f, 0.7f, 0), 0.4f);
    VxHitResult c, d;
    EXPECT_EQ(collideCapsuleSphere(dot, other, &a, &b), collideSphereSphere(same, other, &c, &d));
    expectVec(a.normal, c.normal);
    EXPECT_FLOAT_EQ(a.separation, c.separation);
    EXPECT_EQ(collideCapsuleCapsule(dot, VxCapsule{v(0, 2, 0), v(0, 2, 0), 0.5f}, &a, &b),
              collideSphereSphere(same, sphere(v(0, 2, 0), 0.5f), &c, &d));
    EXPECT_FLOAT_EQ(a.separation, c.separation);
    EXPECT_EQ(collideCapsulePoint(dot, v(1, 0.3f, 0), &a), collideSpherePoint(same, v(1, 0.3f, 0), &c));
    expectVec(a.point, c.point);
    float t0 = -1, t1 = -2;
    const VxLine line{v(-5, 0.2f, 0), v(1, 0, 0)};
    EXPECT_EQ(collideCapsuleLine(dot, line, &a, &t0), collideSphereLine(same, line, &c, &t1));
    EXPECT_FLOAT_EQ(t0, t1);
    EXPECT_FLOAT_EQ(a.separation, c.separation);

    // A centre on the axis: a unit normal at right angles to the axis.
    const VxCapsule cap{v(0, 0, 0), v(0, 2, 0), 0.5f};
    EXPECT_TRUE(collideCapsuleSphere(cap, sphere(v(0, 1, 0), 0.25f), &a, &b));
    EXPECT_NEAR(std::sqrt(a.normal.x * a.normal.x + a.normal.y * a.normal.y + a.normal.z * a.normal.z), 1.0, 1e-6);
    EXPECT_NEAR(a.normal.y, 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(a.separation, -0.75f);
    // Coincident axes along X: the Y axis and its opposite.
    const VxCapsule alongX{v(-1, 0, 0), v(1, 0, 0), 0.5f};
    EXPECT_TRUE(collideCapsuleCapsule(alongX, alongX, &a, &b));
    expectVec(a.normal, v(0, 1, 0));
    expectVec(b.normal, v(0, -1, 0));
    EXPECT_FLOAT_EQ(a.separation, -1.0f);
    // A zero-length segment is measured as its point.
    float t = -1;
    EXPECT_TRUE(collideSphereSegment(sphere(v(0, 0, 0), 1), VxLineSegment{v(0.5f, 0, 0), v(0.5f, 0, 0)}, &a, &t));
    EXPECT_EQ(t, 0.0f);
    EXPECT_FLOAT_EQ(a.separation, -0.5f);
}

TEST(ContactQueryCases, AxisAlignedBoxes) {
    VxHitResult a, b;
    // Two equal cubes at one place: -Z, minus the edge.
    const VxAABB cube = box(v(-1, -1, -1), v(1, 1, 1));
    EXPECT_TRUE(collideAABBAABB(cube, cube, &a, &b, true, true));
    expectVec(a.normal, v(0, 0, -1));
    EXPECT_FLOAT_EQ(a.separation, -2.0f);
    // Sharing a face: touching.
    EXPECT_TRUE(collideAABBAABB(cube, box(v(1, -1, -1), v(3, 1, 1)), &a, &b, true, true));
    EXPECT_FLOAT_EQ(a.separation, 0.0f);
    expectVec(a.normal, v(1, 0, 0));
    EXPECT_FLOAT_EQ(a.point.x, 1.0f);
    EXPECT_FLOAT_EQ(b.point.x, 1.0f);
    // Apart on X only: the gap along X, no hit.
    EXPECT_FALSE(collideAABBAABB(cube, box(v(1.5f, 0, 0), v(2, 2, 2)), &a, &b, true, true));
    expectVec(a.normal, v(1, 0, 0));
    EXPECT_FLOAT_EQ(a.separation, 0.5f);
    EXPECT_EQ(a.hit, 0);
    EXPECT_FLOAT_EQ(b.point.x - a.point.x, 0.5f);
    // Apart on every axis: corner to corner.
    EXPECT_FALSE(collideAABBAABB(cube, box(v(2, 3, 3), v(4, 4, 4)), &a, &b, true, true));
    EXPECT_NEAR(a.separation, std::sqrt(1.0f + 4.0f + 4.0f), 1e-5);
    expectVec(a.point, v(1, 1, 1));
    expectVec(b.point, v(2, 3, 3));
    // Apart, not asked: nothing written.
    VxHitResult s = sentinel();
    EXPECT_FALSE(collideAABBAABB(cube, box(v(5, 5, 5), v(6, 6, 6)), &s, nullptr, true, false));
    EXPECT_TRUE(untouched(s));
    // A box of zero thickness.
    const VxAABB flat = box(v(-1, 0, -1), v(1, 0, 1));
    EXPECT_TRUE(collideAABBAABB(flat, cube, &a, &b, true, true));
    EXPECT_TRUE(collideAABBPoint(flat, v(0.5f, 0, 0.5f), &a));
    EXPECT_FLOAT_EQ(a.separation, 0.0f);

    // A segment ending on a box of zero thickness touches it, however the
    // slab test rounds.
    const VxAABB sheet = box(v(-1.9531548f, -0.870588243f, 0), v(1.9531548f, 0.870588243f, 0));
    const VxLineSegment onSheet{v(1.55642033f, 2.97465467f, 4.00982666f), v(0, 0.01159692f, 0)};
    float onT = -1;
    EXPECT_TRUE(collideAABBSegment(sheet, onSheet, &a, &onT));
    EXPECT_FLOAT_EQ(a.separation, 0.0f);

    // Points: on a face, at the centre (ties go to Z, the high face).
    EXPECT_TRUE(collideAABBPoint(cube, v(1, 0.2f, 0.3f), &a));
    expectVec(a.normal, v(1, 0, 0));
    EXPECT_FLOAT_EQ(a.separation, 0.0f);
    EXPECT_TRUE(collideAABBPoint(cube, v(0, 0, 0), &a));
    expectVec(a.normal, v(0, 0, 1));
    EXPECT_FLOAT_EQ(a.separation, -1.0f);
    // A sphere whose centre is inside: depth of the centre plus the radius.
    EXPECT_TRUE(collideSphereAABB(sphere(v(0.7f, 0, 0), 0.5f), cube, &a, &b));
    EXPECT_FLOAT_EQ(a.separation, -0.8f);
    // Capsule ends 0.02 apart: a sphere to the box query.
    const VxCapsule shortCap{v(0, 1.4f, 0), v(0.02f, 1.4f, 0), 0.5f};
    EXPECT_TRUE(collideAABBCapsule(cube, shortCap, &a, &b));
    EXPECT_NEAR(a.separation, -0.1f, 1e-5);
    // Touching exactly: the capsule query says no, the sphere query yes.
    EXPECT_FALSE(collideAABBCapsule(cube, VxCapsule{v(-0.5f, 1.5f, 0), v(0.5f, 1.5f, 0), 0.5f}, &a, &b));
    EXPECT_FLOAT_EQ(a.separation, 0.0f);
    EXPECT_TRUE(collideSphereAABB(sphere(v(0, 1.5f, 0), 0.5f), cube, &a, &b));
    // A segment inside the box is pushed out through its side of least penetration.
    float t = -1;
    EXPECT_TRUE(collideAABBSegment(cube, VxLineSegment{v(-0.5f, 0.8f, 0), v(0.5f, 0.8f, 0)}, &a, &t));
    expectVec(a.normal, v(0, 1, 0));
    EXPECT_NEAR(a.separation, -0.2f, 1e-5);
    // A line passing beside: the outside record of its nearest point.
    EXPECT_FALSE(collideAABBLine(cube, VxLine{v(-5, 2, 0), v(1, 0, 0)}, &a, &t));
    EXPECT_EQ(a.hit, 0);
    EXPECT_FLOAT_EQ(a.separation, 1.0f);
    EXPECT_GE(t, 4.0f);
    EXPECT_LE(t, 6.0f);
}

TEST(ContactQueryCases, OrientedBoxes) {
    VxHitResult a, b, c, d;
    // The identity frame at the origin gives the axis-aligned answers.
    const VxOBB unit = obbOf(vxIdentity(), v(1, 2, 3));
    const VxAABB same = box(v(-1, -2, -3), v(1, 2, 3));
    const VxSphere s = sphere(v(1.2f, 0.5f, 0), 0.5f);
    EXPECT_EQ(collideOBBSphere(unit, s, &a, &b), collideSphereAABB(s, same, &d, &c));
    expectVec(a.point, c.point);
    expectVec(a.normal, c.normal);
    EXPECT_FLOAT_EQ(a.separation, c.separation);
    // A zero-determinant frame is taken as the identity.
    VxOBB flat = obbOf(VxMatrix{}, v(1, 1, 1));
    EXPECT_TRUE(collideOBBPoint(flat, v(0.5f, 0, 0), &a));
    // Apart edge to edge: the exact distance of the two edges. A is turned
    // 45 degrees about Z (top edge along Z at y = sqrt 2), B 45 degrees
    // about X (bottom edge along X at y = 3 - sqrt 2).
    const float h = std::sqrt(0.5f);
    VxMatrix ma = vxIdentity(), mb = vxIdentity();
    ma.m[0][0] = h;
    ma.m[0][1] = h;
    ma.m[1][0] = -h;
    ma.m[1][1] = h;
    mb.m[1][1] = h;
    mb.m[1][2] = h;
    mb.m[2][1] = -h;
    mb.m[2][2] = h;
    mb.m[3][1] = 3.0f;
    const VxOBB ea = obbOf(ma, v(1, 1, 1)), eb = obbOf(mb, v(1, 1, 1));
    EXPECT_FALSE(collideOBBOBB(ea, eb, &a, &b));
    EXPECT_NEAR(a.separation, 3.0f - 2.0f * std::sqrt(2.0f), 1e-5);
    expectVec(a.normal, v(0, 1, 0));
    EXPECT_NEAR(b.point.y - a.point.y, a.separation, 1e-5);
    // Face contact: the deepest point of the incident face, moved onto the reference face.
    const VxOBB right = obbOf(vxIdentity(), v(1, 1, 1));
    VxOBB shifted = right;
    shifted.coord.m[3][0] = 1.5f;
    EXPECT_TRUE(collideOBBOBB(right, shifted, &a, &b));
    EXPECT_FLOAT_EQ(a.separation, -0.5f);
    EXPECT_FLOAT_EQ(a.point.x, 1.0f);
    EXPECT_FLOAT_EQ(b.point.x, 0.5f);
    // The axis-aligned form builds the same box.
    EXPECT_TRUE(collideAABBOBB(box(v(-1, -1, -1), v(1, 1, 1)), shifted, &c, &d));
    EXPECT_FLOAT_EQ(c.separation, a.separation);
}

TEST(ContactQueryCases, Planes) {
    VxHitResult a, b;
    const VxPlane up = plane(v(0, 1, 0), 0);
    // Touching at one point: no contact, separation 0.
    EXPECT_FALSE(collideSpherePlane(sphere(v(0, 1, 0), 1), up, &a, &b));
    EXPECT_FLOAT_EQ(a.separation, 0.0f);
    // Wholly behind: normal n toward the plane.
    EXPECT_FALSE(collideSpherePlane(sphere(v(0, -3, 0), 1), up, &a, &b));
    expectVec(a.normal, v(0, 1, 0));
    EXPECT_FLOAT_EQ(a.separation, 2.0f);
    // The horizontal plane answers as the general one.
    VxHitResult c, d;
    EXPECT_EQ(collideSpherePlaneXZ(sphere(v(0, 0.5f, 0), 1), VxPlaneXZ{0.0f}, &a, &b),
              collideSpherePlane(sphere(v(0, 0.5f, 0), 1), up, &c, &d));
    EXPECT_FLOAT_EQ(a.separation, c.separation);
    // A box resting on the plane: no contact, normal -n.
    EXPECT_FALSE(collideAABBPlane(box(v(0, 0, 0), v(1, 1, 1)), up, &a, &b));
    expectVec(a.normal, v(0, -1, 0));
    EXPECT_FLOAT_EQ(a.separation, 0.0f);
    // Straddling, mostly below: the top corner, +Y, minus its height.
    EXPECT_TRUE(collideAABBPlaneXZ(box(v(-1, -3, -1), v(1, 1, 1)), VxPlaneXZ{0.0f}, &a, &b));
    expectVec(a.point, v(-1, 1, -1));
    expectVec(a.normal, v(0, 1, 0));
    EXPECT_FLOAT_EQ(a.separation, -1.0f);
    EXPECT_TRUE(collideOBBPlaneXZ(obbOf(vxIdentity(), v(1, 2, 1)), VxPlaneXZ{-1.0f}, &a, &b));
    EXPECT_FLOAT_EQ(a.separation, -1.0f);
    // Lines, rays and segments report their parameter.
    float t = -1;
    EXPECT_TRUE(collideLinePlane(VxLine{v(0, 0.0005f, 0), v(1, 0, 0)}, up, &t));
    EXPECT_EQ(t, 0.0f);
    EXPECT_FALSE(collideLinePlane(VxLine{v(0, 0.01f, 0), v(1, 0, 0)}, up, &t));
    EXPECT_FALSE(collideLinePlane(VxLine{v(0, -0.01f, 0), v(1, 0, 0)}, up, &t));
    EXPECT_FALSE(collideRayPlane(VxRay{v(0, 1, 0), v(0, 1, 0)}, up, &t));
    EXPECT_EQ(t, 0.0f);
    EXPECT_TRUE(collideRayPlane(VxRay{v(0, 2, 0), v(0, -1, 0)}, up, &t));
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_TRUE(collideSegmentPlaneXZ(VxLineSegment{v(0, -1, 0), v(0, 3, 0)}, VxPlaneXZ{0.0f}, &t));
    EXPECT_EQ(t, 0.0f);
    // A capsule through the plane is pushed out at its nearer end.
    EXPECT_TRUE(collideCapsulePlane(VxCapsule{v(0, -0.2f, 0), v(0, 2, 0), 0.1f}, up, &a, &b));
    expectVec(a.normal, v(0, -1, 0));
    EXPECT_NEAR(a.separation, -0.3f, 1e-5);
    // Points.
    EXPECT_TRUE(collidePlanePoint(up, v(0, 0.0005f, 0), &a));
    EXPECT_FALSE(collidePlaneXZPoint(VxPlaneXZ{0.0f}, v(0, -2, 0), &a));
    expectVec(a.normal, v(0, -1, 0));
    EXPECT_FLOAT_EQ(a.separation, 2.0f);
}

TEST(ContactQueryCases, SegmentAgainstPlane) {
    const VxPlane up = plane(v(0, 1, 0), 0);
    VxHitResult r;
    float d0 = 0, d1 = 0, sd = -1;
    // Parallel within 0.001: p0, n, 0, a hit; farther: p0's foot, toward p0.
    EXPECT_TRUE(collidePlaneSegment(up, VxLineSegment{v(0, 0.0005f, 0), v(2, 0.0005f, 0)}, &d0, &d1, &r, &sd, 0));
    EXPECT_EQ(r.hit, 1);
    EXPECT_FALSE(collidePlaneSegment(up, VxLineSegment{v(0, -1, 0), v(2, -1, 0)}, &d0, &d1, &r, &sd, 0));
    expectVec(r.normal, v(0, -1, 0));
    EXPECT_FLOAT_EQ(r.separation, 1.0f);
    // Mode 0 through the plane: back out at the nearer end.
    const float len = 0.7f;
    EXPECT_TRUE(collidePlaneSegment(up, VxLineSegment{v(0, -0.2f, 0), v(0, 0.5f, 0)}, &d0, &d1, &r, &sd, 0));
    expectVec(r.normal, v(0, 1, 0));
    EXPECT_FLOAT_EQ(r.separation, -0.2f);
    EXPECT_EQ(sd, 0.0f);
    EXPECT_TRUE(collidePlaneSegment(up, VxLineSegment{v(0, -0.5f, 0), v(0, 0.2f, 0)}, &d0, &d1, &r, &sd, 0));
    expectVec(r.normal, v(0, -1, 0));
    EXPECT_FLOAT_EQ(r.separation, -0.2f);
    EXPECT_FLOAT_EQ(sd, len);
    // Mode 1: the crossing point and the deeper end's distance.
    EXPECT_TRUE(collidePlaneSegment(up, VxLineSegment{v(0, -0.2f, 0), v(0, 0.5f, 0)}, &d0, &d1, &r, &sd, 1));
    expectVec(r.point, v(0, 0, 0));
    EXPECT_FLOAT_EQ(r.separation, -0.2f);
    EXPECT_NEAR(sd, 0.2f, 1e-6);
    // The box point query's outside answer; a point inside leaves the record alone.
    VxHitResult s = sentinel();
    EXPECT_TRUE(closestPointsAABBPoint(box(v(-1, -1, -1), v(1, 1, 1)), v(0, 0, 0), &s));
    EXPECT_TRUE(untouched(s));
}

TEST(ContactQueryCases, Cylinders) {
    const VxCylinder cyl{v(0, 0, 0), v(0, 4, 0), 1.0f};
    VxHitResult a, b;
    // On the p0 cap inside the rim: no contact, separation 0.
    EXPECT_FALSE(collideCylinderPoint(cyl, v(0.3f, 0, 0), &a));
    EXPECT_FLOAT_EQ(a.separation, 0.0f);
    // Just below the p1 cap: a cap point.
    EXPECT_FALSE(collideCylinderPoint(cyl, v(0.2f, 3.9995f, 0), &a));
    EXPECT_NEAR(a.separation, 0.0005f, 1e-5);
    // Half-way, 0.5 from the axis: the side, -0.5, radially out.
    EXPECT_TRUE(collideCylinderPoint(cyl, v(0.5f, 2, 0), &a));
    EXPECT_FLOAT_EQ(a.separation, -0.5f);
    expectVec(a.normal, v(1, 0, 0));
    // As near a cap as the side: the cap wins.
    EXPECT_TRUE(collideCylinderPoint(cyl, v(0.5f, 3.5f, 0), &a));
    expectVec(a.normal, v(0, 1, 0));
    // A sphere touching the side exactly.
    EXPECT_TRUE(collideCylinderSphere(cyl, sphere(v(2, 2, 0), 1), &a, &b));
    EXPECT_FLOAT_EQ(a.separation, 0.0f);
    // A line at right angles to the axis: the point query at its nearest point.
    float t = -1;
    VxHitResult p;
    EXPECT_FALSE(collideCylinderLine(cyl, VxLine{v(-5, 2, 3), v(1, 0, 0)}, &a, &t));
    EXPECT_FLOAT_EQ(t, 5.0f);
    collideCylinderPoint(cyl, v(0, 2, 3), &p);
    EXPECT_FLOAT_EQ(a.separation, p.separation);
    // A segment through the side.
    EXPECT_TRUE(collideCylinderSegment(cyl, VxLineSegment{v(-3, 2, 0.2f), v(3, 2, 0.2f)}, &a, &t));
    EXPECT_LT(a.separation, 0.0f);
    // Parallel cylinders through the dispatch (the convex route).
    const VxGeomCylinder c1(cyl), c2(VxCylinder{v(1.5f, 0, 0), v(1.5f, 4, 0), 1.0f});
    const VxGeomCylinder c3(VxCylinder{v(2.5f, 0, 0), v(2.5f, 4, 0), 1.0f});
    EXPECT_TRUE(VxShapeDispatch::test(c1, VxShapeDispatch::ARG_CYLINDER, &c2.mCylinder));
    EXPECT_FALSE(VxShapeDispatch::test(c1, VxShapeDispatch::ARG_CYLINDER, &c3.mCylinder));
    // A ray down the axis from above.
    EXPECT_TRUE(collideCylinderRay(cyl, VxRay{v(0.2f, 6, 0), v(0, -1, 0)}, &a, &t));
}

TEST(ContactQueryCases, Triangles) {
    const VxTriangle tri{v(0, 0, 0), v(2, 0, 0), v(0, 2, 0)};
    VxHitResult a, b;
    // Within 0.001 of the face: its own position and n.
    EXPECT_TRUE(collideTrianglePoint(tri, v(0.5f, 0.5f, 0.0005f), &a));
    expectVec(a.point, v(0.5f, 0.5f, 0.0005f));
    expectVec(a.normal, v(0, 0, 1));
    // Near an edge: the edge point.
    EXPECT_TRUE(collideTrianglePoint(tri, v(1, -0.01f, 0), &a));
    expectVec(a.point, v(1, 0, 0));
    // A sphere 0.0005 short is a hit; a capsule at that distance is not.
    EXPECT_TRUE(collideTriangleSphere(tri, sphere(v(0.5f, 0.5f, 1.0005f), 1), &a, &b));
    EXPECT_FALSE(collideTriangleCapsule(tri, VxCapsule{v(0.5f, 0.5f, 1.0005f), v(0.5f, 0.5f, 3), 1}, &a, &b));
    // A short capsule is the sphere.
    VxHitResult c, d;
    EXPECT_EQ(collideTriangleCapsule(tri, VxCapsule{v(0.5f, 0.5f, 0.5f), v(0.51f, 0.5f, 0.5f), 1}, &a, &b),
              collideTriangleSphere(tri, sphere(v(0.5f, 0.5f, 0.5f), 1), &c, &d));
    EXPECT_FLOAT_EQ(a.separation, c.separation);
    // A segment in the plane touching an edge from outside: false, but a touching record.
    float sd = -1;
    EXPECT_FALSE(collideTriangleSegment(tri, VxLineSegment{v(-1, 0, 0), v(-1, 0, 0)}, &a, &sd));
    EXPECT_FALSE(collideTriangleSegment(tri, VxLineSegment{v(3, -1, 0), v(3, 3, 0)}, &a, &sd));
    // Only p1 inside: p1 and the segment's length.
    EXPECT_TRUE(collideTriangleSegment(tri, VxLineSegment{v(-1, 0.5f, 0), v(0.5f, 0.5f, 0)}, &a, &sd));
    expectVec(a.point, v(0.5f, 0.5f, 0));
    EXPECT_FLOAT_EQ(sd, 1.5f);
    // Crossing the face near an edge: the sideways way out toward that edge.
    EXPECT_TRUE(collideTriangleSegment(tri, VxLineSegment{v(0.5f, 0.05f, -1), v(0.5f, 0.05f, 1)}, &a, &sd));
    EXPECT_NEAR(a.separation, -0.05f, 1e-5);
    // A line parallel to the plane: the point query at its origin, parameter 0.
    float t = -1;
    EXPECT_FALSE(collideTriangleLine(tri, VxLine{v(0.5f, 0.5f, 1), v(1, 0, 0)}, &a, &t));
    EXPECT_EQ(t, 0.0f);
    EXPECT_FLOAT_EQ(a.separation, 1.0f);
    // A ray piercing the face nearer its origin than an edge backs out through the origin.
    EXPECT_TRUE(collideTriangleRay(tri, VxRay{v(0.5f, 0.5f, 0.1f), v(0, 0, -1)}, &a, &t));
    expectVec(a.normal, v(0, 0, -1));
    EXPECT_NEAR(a.separation, -0.1f, 1e-6);
    // A box with a singular frame is taken in the identity frame.
    VxOBB singular;
    singular.coord = VxMatrix{};
    singular.extent = v(0.2f, 0.2f, 0.2f);
    EXPECT_EQ(collideTriangleOBB(tri, singular, &a, &b),
              collideTriangleAABB(tri, box(v(-0.2f, -0.2f, -0.2f), v(0.2f, 0.2f, 0.2f)), &c, &d));
    // A triangle flat on a box's top face.
    EXPECT_TRUE(collideTriangleAABB(VxTriangle{v(-0.5f, 1, -0.5f), v(0.5f, 1, -0.5f), v(0, 1, 0.5f)},
                                    box(v(-1, -1, -1), v(1, 1, 1)), &a, &b));
    EXPECT_FLOAT_EQ(a.separation, 0.0f);
    // Collinear corners: finite answers.
    const VxTriangle line{v(0, 0, 0), v(1, 0, 0), v(2, 0, 0)};
    collideTrianglePoint(line, v(1, 1, 0), &a);
    EXPECT_TRUE(std::isfinite(a.separation));
    collideTriangleAABB(line, box(v(-1, -1, -1), v(1, 1, 1)), &a, &b);
    EXPECT_TRUE(std::isfinite(a.separation) && std::isfinite(a.point.x));

    // A triangle shrunk to a point has no face: a far point or box is not on it.
    const VxTriangle dotTri{v(-4, -4, -4), v(-4, -4, -4), v(-4, -4, -4)};
    EXPECT_FALSE(collideTrianglePoint(dotTri, v(0, 0, 0), &a));
    EXPECT_NEAR(a.separation, std::sqrt(48.0f), 1e-4);
    EXPECT_FALSE(collideTriangleAABB(dotTri, box(v(-1, 1, -1), v(1, 2, 1)), &a, &b));
    EXPECT_GT(a.separation, 5.0f);

    // Triangle pairs: coplanar overlapping, edge-on through the face, apart.
    EXPECT_TRUE(closestPointsTriangleTriangle(tri, VxTriangle{v(1, 1, 0), v(3, 1, 0), v(1, 3, 0)}, &a, &b));
    EXPECT_TRUE(
        closestPointsTriangleTriangle(tri, VxTriangle{v(0.5f, 0.5f, -1), v(0.5f, 0.5f, 1), v(3, 3, 0)}, &a, &b));
    EXPECT_FALSE(closestPointsTriangleTriangle(tri, VxTriangle{v(0, 0, 1), v(2, 0, 1), v(0, 2, 1)}, &a, &b));
    EXPECT_FLOAT_EQ(a.separation, 1.0f);
    expectVec(a.normal, v(0, 0, 1));
}

TEST(ContactQueryCases, TrianglePointIsNearestOnObtuseTriangles) {
    // The region of an obtuse triangle can name an edge that is not the
    // nearest: the answer must be the true distance.
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    for (int i = 0; i < 2000; ++i) {
        const VxTriangle tri{v(0, 0, 0), v(6, 0, 0), v(-1, 0.5f, 0)};
        const VxVector4 p = v(u(gen), u(gen), u(gen) * 0.2f);
        double best = 1e9;
        for (int s = 0; s <= 300; ++s)
            for (int k = 0; s + k <= 300; ++k) {
                const double x = 6.0 * s / 300 - 1.0 * k / 300, y = 0.5 * k / 300;
                best = std::min(best, std::hypot(p.x - x, p.y - y, double(p.z)));
            }
        VxHitResult r;
        collideTrianglePoint(tri, p, &r);
        // Within 0.001 squared of an edge or corner counts as on the triangle.
        if (best * best > 0.0011) {
            ASSERT_NEAR(r.separation, best, 0.02) << i;
        }
    }
}

TEST(ContactQueryCases, BadInputIsRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    VxHitResult a = sentinel(), b = sentinel();
    const VxSphere good = sphere(v(0, 0, 0), 1);
    EXPECT_FALSE(collideSphereSphere(sphere(v(nan, 0, 0), 1), good, &a, &b));
    EXPECT_FALSE(collideSphereSphere(sphere(v(0, 0, 0), -1), good, &a, &b));
    EXPECT_FALSE(collideSphereSphere(sphere(v(0, 0, 0), inf), good, &a, &b));
    EXPECT_FALSE(collideCapsuleCapsule(VxCapsule{v(0, 0, 0), v(inf, 0, 0), 1}, VxCapsule{}, &a, &b));
    EXPECT_FALSE(collideAABBAABB(box(v(1, 1, 1), v(-1, -1, -1)), box(v(-1, -1, -1), v(1, 1, 1)), &a, &b, true, true));
    EXPECT_FALSE(collideSphereAABB(good, box(v(0, 0, 0), v(nan, 1, 1)), &a, &b));
    VxOBB o = obbOf(vxIdentity(), v(1, 1, 1));
    o.coord.m[1][1] = nan;
    EXPECT_FALSE(collideOBBOBB(o, obbOf(vxIdentity(), v(1, 1, 1)), &a, &b));
    EXPECT_FALSE(collideOBBSphere(obbOf(vxIdentity(), v(-1, 1, 1)), good, &a, &b));
    EXPECT_FALSE(collideSpherePlane(good, plane(v(0, nan, 0), 0), &a, &b));
    EXPECT_FALSE(collideCylinderSphere(VxCylinder{v(0, 0, 0), v(0, 1, 0), -1}, good, &a, &b));
    EXPECT_FALSE(
        collideTriangleAABB(VxTriangle{v(0, 0, 0), v(inf, 0, 0), v(0, 1, 0)}, box(v(-1, -1, -1), v(1, 1, 1)), &a, &b));
    EXPECT_FALSE(closestPointsTriangleTriangle(VxTriangle{v(nan, 0, 0), v(1, 0, 0), v(0, 1, 0)},
                                               VxTriangle{v(0, 0, 0), v(1, 0, 0), v(0, 1, 0)}, &a, &b));
    float t = 5.0f;
    EXPECT_FALSE(collideSphereRay(good, VxRay{v(0, 0, 0), v(nan, 0, 0)}, &a, &t));
    EXPECT_FALSE(collideAABBSegment(box(v(-1, -1, -1), v(1, 1, 1)), VxLineSegment{v(0, 0, 0), v(0, inf, 0)}, &a, &t));
    EXPECT_TRUE(untouched(a));
    EXPECT_TRUE(untouched(b));
    EXPECT_EQ(t, 5.0f);
    // The overlap family refuses them through the dispatch too.
    VxGeomOBB bad;
    bad.mOBB = o;
    VxGeomSphere s;
    s.mSphere = good;
    EXPECT_FALSE(VxShapeDispatch::testShape(s, bad));
    EXPECT_FALSE(VxShapeDispatch::testShape(bad, s));
    s.mSphere.r = -2.0f;
    EXPECT_FALSE(VxShapeDispatch::test(s, VxShapeDispatch::ARG_POINT, &good.pos));
    VxHitResult c = sentinel();
    EXPECT_FALSE(VxShapeDispatch::collideShape(bad, s, &c));
    EXPECT_TRUE(untouched(c));
}

// Every shape at the origin, overlapping every other one.
struct Scene {
    VxGeomSphere sphere;
    VxGeomAABB aabb;
    VxGeomLineSegment segment;
    VxGeomCapsule capsule;
    VxGeomOBB obb;
    VxGeomTriangle triangle;
    VxGeomCylinder cylinder;
    VxGeomLineSweptSphere swept;
    VxGeomRay ray;
    VxGeomRayY rayY;
    VxGeomLine line;
    VxGeomPlane plane;
    VxGeomPlaneXZ planeXZ;
    VxGeomAABB4 aabb4;
    VxGeomLineSegment4 segment4;
    VxVector4 point{0.0f, 0.0f, 0.0f, 0.0f};

    Scene() {
        sphere.mSphere = contact_query_cases_test::sphere(v(0, 0, 0), 1);
        aabb.mAABB = box(v(-1, -1, -1), v(1, 1, 1));
        segment.mLineSegment = VxLineSegment{v(-1, -0.1f, 0), v(1, 0.1f, 0)};
        capsule.mCapsule = VxCapsule{v(-0.5f, 0, 0), v(0.5f, 0, 0), 0.5f};
        swept.mCapsule = VxCapsule{v(0, -0.5f, 0), v(0, 0.5f, 0), 0.5f};
        obb.mOBB = obbOf(vxIdentity(), v(1, 1, 1));
        triangle.mTriangle = VxTriangle{v(2, -1, -1), v(-1, 2, -1), v(-1, -1, 2)};
        cylinder.mCylinder = VxCylinder{v(0, -1, 0), v(0, 1, 0), 1.0f};
        ray.mRay = VxRay{v(0, -2, 0), v(0, 1, 0)};
        rayY.mRayY.from = VxVector4{0.0f, 2.0f, 0.0f, -4.0f};
        line.mLine = VxLine{v(0, -1.8f, -2.4f), v(0, 0.6f, 0.8f)};
        plane.mPlane = contact_query_cases_test::plane(v(0, 1, 0), 0);
        planeXZ.mPlaneXZ.dist = 0.0f;
    }

    const void* data(VxShapeDispatch::ArgKind k) const {
        switch (k) {
            case VxShapeDispatch::ARG_CYLINDER: return &cylinder.mCylinder;
            case VxShapeDispatch::ARG_TRIANGLE: return &triangle.mTriangle;
            case VxShapeDispatch::ARG_PLANE_XZ: return &planeXZ.mPlaneXZ;
            case VxShapeDispatch::ARG_PLANE: return &plane.mPlane;
            case VxShapeDispatch::ARG_OBB: return &obb.mOBB;
            case VxShapeDispatch::ARG_AABB: return &aabb.mAABB;
            case VxShapeDispatch::ARG_CAPSULE: return &capsule.mCapsule;
            case VxShapeDispatch::ARG_SPHERE: return &sphere.mSphere;
            case VxShapeDispatch::ARG_SEGMENT: return &segment.mLineSegment;
            case VxShapeDispatch::ARG_RAY: return &ray.mRay;
            case VxShapeDispatch::ARG_LINE: return &line.mLine;
            default: return &point;
        }
    }
};

// Receivers in the tables' column order, and the pairs each refuses, one
// letter per argument kind (cylinder, triangle, plane XZ, plane, OBB, AABB,
// capsule, sphere, segment, ray, line, point): '.' answered, 'x' refused.
struct Column {
    const char* name;
    const VxGeometry* shape;
    const char* overlap;
    const char* contact;
};

TEST(ContactQueryCases, DispatchCoversEveryPairAndRefusesTheRest) {
    const Scene s;
    const Column columns[] = {
        {"sphere", &s.sphere, "............", "x..........."},
        {"aabb", &s.aabb, "..x.........", "x..........."},
        {"segment", &s.segment, "..x.........", "x..........."},
        {"capsule", &s.capsule, "..x.........", "x.x........."},
        {"obb", &s.obb, "..x.........", "x..........."},
        {"triangle", &s.triangle, "..xx........", "xxxx........"},
        {"cylinder", &s.cylinder, "..x.........", "xxxxxx......"},
        {"swept", &s.swept, "..x.........", "x.x........."},
        {"ray", &s.ray, "..x.........", "x.x........."},
        {"rayY", &s.rayY, "x.x.x.xxxxxx", "xxxxxxxxxxxx"},
        {"line", &s.line, "..x.........", "x.x........."},
        {"plane", &s.plane, "xxxxxxxxxxxx", "xxxxxxxxxxxx"},
        {"planeXZ", &s.planeXZ, "xxxxxxxxxxxx", "xxxxxxxxxxxx"},
        {"aabb4", &s.aabb4, "xxxxxxxxxxxx", "xxxxxxxxxxxx"},
        {"segment4", &s.segment4, "xxxxxxxxxxxx", "xxxxxxxxxxxx"},
    };
    for (const Column& c : columns) {
        for (int k = 0; k < VxShapeDispatch::ARG_COUNT; ++k) {
            const auto kind = static_cast<VxShapeDispatch::ArgKind>(k);
            SCOPED_TRACE(testing::Message() << c.name << " argument " << k);
            const bool overlap = VxShapeDispatch::test(*c.shape, kind, s.data(kind));
            VxHitResult r = sentinel();
            const bool contact = VxShapeDispatch::collide(*c.shape, kind, s.data(kind), &r);
            if (c.overlap[k] == 'x') {
                EXPECT_FALSE(overlap);
            } else if (c.shape != &s.rayY) {
                EXPECT_TRUE(overlap);
            }
            if (c.contact[k] == 'x') {
                EXPECT_FALSE(contact);
                EXPECT_TRUE(untouched(r));
            } else {
                EXPECT_TRUE(contact);
                EXPECT_FALSE(untouched(r));
            }
        }
    }
    // Whole shapes: a cylinder argument is not dispatched, the receiver's
    // own cylinder query is; a general convex shape goes to the convex solver
    // for convex receivers only.
    EXPECT_FALSE(VxShapeDispatch::testShape(s.sphere, s.cylinder));
    EXPECT_TRUE(VxShapeDispatch::test(s.sphere, VxShapeDispatch::ARG_CYLINDER, &s.cylinder.mCylinder));
    EXPECT_TRUE(VxShapeDispatch::testShape(s.sphere, s.swept));
    const cGeomConvexHull hull;  // without a hull it is the point at its origin
    EXPECT_TRUE(VxShapeDispatch::testShape(s.sphere, hull));
    EXPECT_FALSE(VxShapeDispatch::testShape(s.ray, hull));
    EXPECT_FALSE(VxShapeDispatch::testShape(s.plane, s.sphere));
    VxGeomSphere far;
    far.mSphere = sphere(v(5, 0, 0), 1);
    EXPECT_FALSE(VxShapeDispatch::testShape(far, hull));
    // Both orders of a pair give the same answer.
    VxHitResult a, b;
    EXPECT_EQ(VxShapeDispatch::collideShape(s.obb, s.capsule, &a), VxShapeDispatch::collideShape(s.capsule, s.obb, &b));
    EXPECT_FLOAT_EQ(a.separation, b.separation);
    // A line-like receiver's record carries its parameter.
    VxHitResult r;
    EXPECT_TRUE(VxShapeDispatch::collideShape(s.ray, s.plane, &r));
    EXPECT_FLOAT_EQ(r.param, 2.0f);
    EXPECT_EQ(r.separation, 0.0f);
}

TEST(ContactQueryCases, ShapeFactoryAndNewClasses) {
    const u32 made[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 17, 18, 19};
    for (u32 type : made) {
        VxGeometry* g = VxGeometry::create(type);
        ASSERT_NE(g, nullptr) << type;
        EXPECT_EQ(g->getType(), type);
        delete g;
    }
    for (u32 type : {0u, 10u, 12u, 13u, 14u, 15u, 16u, 20u, 21u, 22u}) EXPECT_EQ(VxGeometry::create(type), nullptr);
    // A line made by the factory is dispatched as a line.
    VxGeometry* line = VxGeometry::create(VxGeometry::TYPE_LINE);
    VxGeomSphere s;
    s.mSphere = sphere(v(0, 50, 0.5f), 1);
    EXPECT_TRUE(VxShapeDispatch::testShape(s, *line));
    EXPECT_TRUE(VxShapeDispatch::testShape(*line, s));
    delete line;
    VxGeometry* tri = VxGeometry::create(VxGeometry::TYPE_TRIANGLE);
    const VxTriangle& t = static_cast<VxGeomTriangle*>(tri)->mTriangle;
    expectVec(t.p1, v(0, 100, 0));
    delete tri;
    const VxGeomPlaneXZ planeXZ;
    EXPECT_EQ(planeXZ.getType(), 20u);
    VxGeomAABB4 four;
    four.mAABB4.minX = {0, 1, 2, 3};
    four.mAABB4.maxZ = {4, 5, 6, 7};
    EXPECT_FLOAT_EQ(four.getLane(2).minpos.x, 2.0f);
    EXPECT_FLOAT_EQ(four.getLane(3).maxpos.z, 7.0f);
}

TEST(ContactQueryCases, Rectangles) {
    // The unit square in the y = 0 plane: P0 at the origin, u along x, v along z.
    CollisionRect rect;
    rect.p0 = v(0, 0, 0);
    rect.p1 = v(0, 0, 1);
    rect.p2 = v(1, 0, 0);
    rect.p3 = v(1, 0, 1);
    rect.normal = v(0, 1, 0);
    rect.width = 1.0f;
    rect.height = 1.0f;
    rect.u = v(1, 0, 0);
    rect.v = v(0, 0, 1);
    VxHitResult r;
    float sd = -1;
    // Through the inside: the crossing point and its distance along the segment.
    EXPECT_TRUE(collideSegmentCollisionRect(VxLineSegment{v(0.5f, 1, 0.5f), v(0.5f, -1, 0.5f)}, rect, &sd, &r));
    expectVec(r.point, v(0.5f, 0, 0.5f));
    EXPECT_FLOAT_EQ(sd, 1.0f);
    // Beside corner P0, as near its two edges: the second edge (P0-P2) supplies the record.
    EXPECT_FALSE(collideSegmentCollisionRect(VxLineSegment{v(-0.5f, 1, -0.5f), v(-0.5f, -1, -0.5f)}, rect, &sd, &r));
    EXPECT_NEAR(r.separation, 0.5f * std::sqrt(2.0f), 1e-5);
    expectVec(r.point, v(0, 0, 0));
    // Beside edge P2-P3 only.
    EXPECT_FALSE(collideSegmentCollisionRect(VxLineSegment{v(1.5f, 1, 0.5f), v(1.5f, -1, 0.5f)}, rect, &sd, &r));
    EXPECT_NEAR(r.separation, 0.5f, 1e-5);
    expectVec(r.normal, v(1, 0, 0));
    // A sphere whose plane contact lies over the rectangle: code 0 and the plane record.
    int code = -1;
    EXPECT_TRUE(collideSphereCollisionRect(sphere(v(0.5f, 0.2f, 0.5f), 0.5f), rect, &r, &code));
    EXPECT_EQ(code, 0);
    EXPECT_NEAR(r.separation, -0.3f, 1e-6);
    // Over an edge: the edge as a capsule against the centre.
    EXPECT_TRUE(collideSphereCollisionRect(sphere(v(1.2f, 0.1f, 0.5f), 0.5f), rect, &r, &code));
    EXPECT_EQ(code, 2);
    // Past a corner and out of reach.
    EXPECT_FALSE(collideSphereCollisionRect(sphere(v(1.4f, 0.1f, 1.4f), 0.5f), rect, &r, &code));
    EXPECT_EQ(code, 10);
    // Not touching the plane: the code is left alone.
    code = 77;
    EXPECT_FALSE(collideSphereCollisionRect(sphere(v(0.5f, 3, 0.5f), 0.5f), rect, &r, &code));
    EXPECT_EQ(code, 77);

    // The horizontal kind at y = 2: a segment through its inside gets the
    // push-back record and the crossing's distance.
    const CollisionRectXZ xz{{{0, 0}, {0, 1}, {1, 0}, {1, 1}}, 2.0f};
    EXPECT_TRUE(collideSegmentCollisionRectXZ(VxLineSegment{v(0.5f, 2.2f, 0.5f), v(0.5f, 1.5f, 0.5f)}, xz, &sd, &r));
    EXPECT_NEAR(sd, 0.2f, 1e-6);
    EXPECT_NEAR(r.separation, -0.2f, 1e-6);
    expectVec(r.normal, v(0, -1, 0));
    EXPECT_FALSE(collideSegmentCollisionRectXZ(VxLineSegment{v(2, 3, 0.5f), v(2, 1, 0.5f)}, xz, &sd, &r));
    EXPECT_NEAR(r.separation, 1.0f, 1e-6);
}

}  // namespace contact_query_cases_test
