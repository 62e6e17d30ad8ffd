#pragma once
// The convex-distance search between two flat-capped cylinders and its
// penetration stage. The search runs on the solver's simplex record with the
// cylinders' own support pair; their Minkowski difference is widened by
// kVxGjkMargin (0.08) along every search direction, so two cylinders count
// as touching once their surfaces are within that margin plus the square
// root of the solver's touch distance. When they touch and records are
// wanted, the polytope expansion measures how deep they go. No state beyond
// the caller's solver object; any thread, one solver per thread.

#include "engine/collision/VxCollisionGjk.h"

// The support of cylinder A (pair.shapeA, a VxCylinder) along d and of
// cylinder B (pair.shapeB) along -d, stored in the pair; returns the widened
// Minkowski point supportA - supportB + kVxGjkMargin * d.
VxVector4 cylinderSupportPair(ConvexPair& pair, const VxVector4& d);
// The point of the cylinder farthest along d: the end whose centre lies
// farther along d (p1 on a tie), out by the radius across the axis.
VxVector4 cylinderSupport(const VxCylinder& cylinder, const VxVector4& d);

// The search between the two cylinders on the solver's simplex (reset
// first), with its iteration limit and touch distance. Apart: false; given
// records get their own closest point, the unit normal towards the other
// shape, the gap as separation (within the margin), param 0 and hit 0.
// Touching: true without records; with records the penetration stage's
// answer, the records filled as it gives.
bool queryCylinders(VxCollisionGjk& solver, const VxCylinder& a, const VxCylinder& b, VxHitResult* hitA,
                    VxHitResult* hitB);
// Overlap of two cylinders through a solver of (0.002, 64, 0.001, 0.001).
bool testCylinderCylinder(const VxCylinder& a, const VxCylinder& b);

// The polytope expansion on the final simplex of a cylinder search: true
// with both records (either may be null) holding the contact point on its
// shape, the normal out of it towards the other (record A -n, record B n
// with n from A's point to B's), separation minus the depth, param 0 and hit
// 1 (cylinders that touch only through the margin get their gap as a
// positive separation). A one-point simplex (faces flat on each other) gives
// that point's witnesses and search direction. False, records untouched,
// for a start that does not enclose the origin, a polytope that reaches its
// vertex limit or a final face without area.
bool cylinderPenetration(ConvexPair& pair, const VxCollisionGjk::Simplex& simplex, float accuracy, VxHitResult* hitA,
                         VxHitResult* hitB);
