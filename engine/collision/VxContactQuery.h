#pragma once
// Closed-form contact queries between two shape records: each pair has its
// own routine, which reports exactly one contact as one hit record per
// shape. Conventions shared by every routine:
// - arguments: first shape, second shape, first record, second record; a
//   null record is not written; queries against a point take one record;
// - queries whose second shape is a line or a ray (and some segments) write
//   no record for it and store the parameter along it (a distance from its
//   start) into an optional float instead;
// - a record holds a point on its own shape, the unit normal from its shape
//   toward the other (the two records of a call hold opposite normals), the
//   signed separation (negative on overlap, the same in both records),
//   param 0 and the result in `hit`;
// - the result is true when the shapes touch or overlap.
// Shapes with non-finite coordinates, negative radii or inverted boxes are
// refused: the result is false and no record is written.
// Pure functions of single-precision floats; any thread.

#include "engine/math/VxShape.h"

// --- spheres and capsules --------------------------------------------------
bool collideSphereSphere(const VxSphere& a, const VxSphere& b, VxHitResult* resultA, VxHitResult* resultB);
bool collideSpherePoint(const VxSphere& sphere, const VxVector4& point, VxHitResult* result);
bool collideSphereLine(const VxSphere& sphere, const VxLine& line, VxHitResult* result, float* param);
bool collideSphereSegment(const VxSphere& sphere, const VxLineSegment& seg, VxHitResult* result, float* param);
bool collideSphereRay(const VxSphere& sphere, const VxRay& ray, VxHitResult* result, float* param);
bool collideCapsuleSphere(const VxCapsule& capsule, const VxSphere& sphere, VxHitResult* resultCapsule,
                          VxHitResult* resultSphere);
bool collideCapsuleCapsule(const VxCapsule& a, const VxCapsule& b, VxHitResult* resultA, VxHitResult* resultB);
bool collideCapsulePoint(const VxCapsule& capsule, const VxVector4& point, VxHitResult* result);
bool collideCapsuleLine(const VxCapsule& capsule, const VxLine& line, VxHitResult* result, float* param);
bool collideCapsuleSegment(const VxCapsule& capsule, const VxLineSegment& seg, VxHitResult* result, float* param);
bool collideCapsuleRay(const VxCapsule& capsule, const VxRay& ray, VxHitResult* result, float* param);

// --- boxes against boxes ---------------------------------------------------------
// wantPoints: contact points (else both points are zero); wantSeparated: the
// closest features and the gap of separated boxes (else a separated pair
// returns false and writes nothing).
bool collideAABBAABB(const VxAABB& a, const VxAABB& b, VxHitResult* resultA, VxHitResult* resultB, bool wantPoints,
                     bool wantSeparated);
bool collideAABBOBB(const VxAABB& a, const VxOBB& b, VxHitResult* resultA, VxHitResult* resultB);
bool collideOBBOBB(const VxOBB& a, const VxOBB& b, VxHitResult* resultA, VxHitResult* resultB);

// --- axis-aligned box against points and the round and line-like shapes -----------
bool collideAABBPoint(const VxAABB& box, const VxVector4& point, VxHitResult* result);
bool collideSphereAABB(const VxSphere& sphere, const VxAABB& box, VxHitResult* resultSphere, VxHitResult* resultBox);
// Touching at exactly the radius is no hit here.
bool collideAABBCapsule(const VxAABB& box, const VxCapsule& capsule, VxHitResult* resultBox,
                        VxHitResult* resultCapsule);
bool collideAABBLine(const VxAABB& box, const VxLine& line, VxHitResult* result, float* param);
bool collideAABBRay(const VxAABB& box, const VxRay& ray, VxHitResult* result, float* param);
// A segment through the box is pushed out along its axis of least
// penetration; the parameter is that of the moved segment's nearest point.
bool collideAABBSegment(const VxAABB& box, const VxLineSegment& seg, VxHitResult* result, float* param);

// --- oriented box: the same queries in box space ----------------------------------
bool collideOBBPoint(const VxOBB& box, const VxVector4& point, VxHitResult* result);
bool collideOBBSphere(const VxOBB& box, const VxSphere& sphere, VxHitResult* resultBox, VxHitResult* resultSphere);
bool collideOBBCapsule(const VxOBB& box, const VxCapsule& capsule, VxHitResult* resultBox, VxHitResult* resultCapsule);
bool collideOBBSegment(const VxOBB& box, const VxLineSegment& seg, VxHitResult* result, float* param);
bool collideOBBLine(const VxOBB& box, const VxLine& line, VxHitResult* result, float* param);
bool collideOBBRay(const VxOBB& box, const VxRay& ray, VxHitResult* result, float* param);

// --- planes (two-sided: a shape touches a plane only while it straddles it) --------
bool collideSpherePlane(const VxSphere& sphere, const VxPlane& plane, VxHitResult* resultSphere,
                        VxHitResult* resultPlane);
bool collideSpherePlaneXZ(const VxSphere& sphere, const VxPlaneXZ& plane, VxHitResult* resultSphere,
                          VxHitResult* resultPlane);
bool collideCapsulePlane(const VxCapsule& capsule, const VxPlane& plane, VxHitResult* resultCapsule,
                         VxHitResult* resultPlane);
bool collideAABBPlane(const VxAABB& box, const VxPlane& plane, VxHitResult* resultBox, VxHitResult* resultPlane);
bool collideAABBPlaneXZ(const VxAABB& box, const VxPlaneXZ& plane, VxHitResult* resultBox, VxHitResult* resultPlane);
bool collideOBBPlane(const VxOBB& box, const VxPlane& plane, VxHitResult* resultBox, VxHitResult* resultPlane);
bool collideOBBPlaneXZ(const VxOBB& box, const VxPlaneXZ& plane, VxHitResult* resultBox, VxHitResult* resultPlane);
bool collidePlanePoint(const VxPlane& plane, const VxVector4& point, VxHitResult* result);
bool collidePlaneXZPoint(const VxPlaneXZ& plane, const VxVector4& point, VxHitResult* result);
bool collideLinePlane(const VxLine& line, const VxPlane& plane, float* param);
bool collideRayPlane(const VxRay& ray, const VxPlane& plane, float* param);
bool collideSegmentPlaneXZ(const VxLineSegment& seg, const VxPlaneXZ& plane, float* param);

// --- triangle against axis-aligned box --------------------------------------------
bool collideTriangleAABB(const VxTriangle& tri, const VxAABB& box, VxHitResult* resultTri, VxHitResult* resultBox);

// --- cylinders (always the first shape) --------------------------------------------
bool collideCylinderPoint(const VxCylinder& cylinder, const VxVector4& point, VxHitResult* result);
bool collideCylinderSphere(const VxCylinder& cylinder, const VxSphere& sphere, VxHitResult* resultCylinder,
                           VxHitResult* resultSphere);
bool collideCylinderCapsule(const VxCylinder& cylinder, const VxCapsule& capsule, VxHitResult* resultCylinder,
                            VxHitResult* resultCapsule);
bool collideCylinderLine(const VxCylinder& cylinder, const VxLine& line, VxHitResult* result, float* param);
bool collideCylinderSegment(const VxCylinder& cylinder, const VxLineSegment& seg, VxHitResult* result, float* param);
bool collideCylinderRay(const VxCylinder& cylinder, const VxRay& ray, VxHitResult* result, float* param);

// --- shared pieces -------------------------------------------------------------------
// Segment against plane. d0, d1: signed distances of the ends. mode 0 pushes
// a segment stuck through the plane back at its nearer end; mode 1 reports
// the crossing point. The record describes the plane's side; segDist is the
// distance from p0 to the reported segment point.
bool collidePlaneSegment(const VxPlane& plane, const VxLineSegment& seg, float* d0, float* d1, VxHitResult* result,
                         float* segDist, int mode);
// Outside answer of a point against a box: true (record untouched) when the
// point lies in the box.
bool closestPointsAABBPoint(const VxAABB& box, const VxVector4& point, VxHitResult* result);
// The part of the reference axis (X, or Y when u runs along X) at right
// angles to the unit axis u, normalised.
VxVector4 contactPerpendicular(const VxVector4& u);
// Shape records the queries accept: finite, non-negative radii, ordered boxes.
bool contactShapeValid(const VxSphere& s);
bool contactShapeValid(const VxCapsule& c);
bool contactShapeValid(const VxCylinder& c);
bool contactShapeValid(const VxAABB& b);
bool contactShapeValid(const VxOBB& b);
bool contactShapeValid(const VxTriangle& t);
bool contactShapeValid(const VxLineSegment& s);
bool contactShapeValid(const VxLine& l);
bool contactShapeValid(const VxRay& r);
bool contactShapeValid(const VxPlane& p);
bool contactShapeValid(const VxPlaneXZ& p);
bool contactPointValid(const VxVector4& p);
