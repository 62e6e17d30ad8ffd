// The shape objects' own pairwise query operations: each hands this shape
// and the argument to the dispatch tables.

#include "engine/collision/VxGeometry.h"
#include "engine/collision/VxShapeDispatch.h"

// Answers yes or no, with no hit details. The ARG_ tag tells the dispatch what kind of shape data
// points to, so tag and pointer type must agree; a new method copied from this one needs both
// changed. data is handed on as it is, without a null check at this level.
bool VxGeometry::testCylinder(const VxCylinder* data) const {
    return VxShapeDispatch::test(*this, VxShapeDispatch::ARG_CYLINDER, data);
}
bool VxGeometry::testTriangle(const VxTriangle* data) const {
    return VxShapeDispatch::test(*this, VxShapeDispatch::ARG_TRIANGLE, data);
}
// This plane has its own struct and its own tag, separate from the general plane below, so the two
// are not interchangeable as arguments.
bool VxGeometry::testPlaneXZ(const VxPlaneXZ* data) const {
    return VxShapeDispatch::test(*this, VxShapeDispatch::ARG_PLANE_XZ, data);
}
bool VxGeometry::testPlane(const VxPlane* data) const {
    return VxShapeDispatch::test(*this, VxShapeDispatch::ARG_PLANE, data);
}
bool VxGeometry::testOBB(const VxOBB* data) const {
    return VxShapeDispatch::test(*this, VxShapeDispatch::ARG_OBB, data);
}
bool VxGeometry::testAABB(const VxAABB* data) const {
    return VxShapeDispatch::test(*this, VxShapeDispatch::ARG_AABB, data);
}
bool VxGeometry::testCapsule(const VxCapsule* data) const {
    return VxShapeDispatch::test(*this, VxShapeDispatch::ARG_CAPSULE, data);
}
bool VxGeometry::testSphere(const VxSphere* data) const {
    return VxShapeDispatch::test(*this, VxShapeDispatch::ARG_SPHERE, data);
}
bool VxGeometry::testSegment(const VxLineSegment* data) const {
    return VxShapeDispatch::test(*this, VxShapeDispatch::ARG_SEGMENT, data);
}
// Ray and line are separate argument kinds with separate structs, so the caller's choice of method
// decides which one is asked about.
bool VxGeometry::testRay(const VxRay* data) const {
    return VxShapeDispatch::test(*this, VxShapeDispatch::ARG_RAY, data);
}
bool VxGeometry::testLine(const VxLine* data) const {
    return VxShapeDispatch::test(*this, VxShapeDispatch::ARG_LINE, data);
}
// A point has no struct of its own and comes as a bare vector, so the tag alone tells the dispatch
// to treat it as a point.
bool VxGeometry::testPoint(const VxVector4* data) const {
    return VxShapeDispatch::test(*this, VxShapeDispatch::ARG_POINT, data);
}

// The collide group adds a result to the yes or no answer. out goes straight to the dispatch:
// nothing here clears or fills it, so what it holds after a false return is decided there.
bool VxGeometry::collideTriangle(const VxTriangle* data, VxHitResult* out) const {
    return VxShapeDispatch::collide(*this, VxShapeDispatch::ARG_TRIANGLE, data, out);
}

bool VxGeometry::collidePlaneXZ(const VxPlaneXZ* data, VxHitResult* out) const {
    return VxShapeDispatch::collide(*this, VxShapeDispatch::ARG_PLANE_XZ, data, out);
}

bool VxGeometry::collidePlane(const VxPlane* data, VxHitResult* out) const {
    return VxShapeDispatch::collide(*this, VxShapeDispatch::ARG_PLANE, data, out);
}

bool VxGeometry::collideOBB(const VxOBB* data, VxHitResult* out) const {
    return VxShapeDispatch::collide(*this, VxShapeDispatch::ARG_OBB, data, out);
}

bool VxGeometry::collideAABB(const VxAABB* data, VxHitResult* out) const {
    return VxShapeDispatch::collide(*this, VxShapeDispatch::ARG_AABB, data, out);
}

bool VxGeometry::collideCapsule(const VxCapsule* data, VxHitResult* out) const {
    return VxShapeDispatch::collide(*this, VxShapeDispatch::ARG_CAPSULE, data, out);
}

bool VxGeometry::collideSphere(const VxSphere* data, VxHitResult* out) const {
    return VxShapeDispatch::collide(*this, VxShapeDispatch::ARG_SPHERE, data, out);
}

bool VxGeometry::collideSegment(const VxLineSegment* data, VxHitResult* out) const {
    return VxShapeDispatch::collide(*this, VxShapeDispatch::ARG_SEGMENT, data, out);
}

bool VxGeometry::collideRay(const VxRay* data, VxHitResult* out) const {
    return VxShapeDispatch::collide(*this, VxShapeDispatch::ARG_RAY, data, out);
}

bool VxGeometry::collideLine(const VxLine* data, VxHitResult* out) const {
    return VxShapeDispatch::collide(*this, VxShapeDispatch::ARG_LINE, data, out);
}

bool VxGeometry::collidePoint(const VxVector4* data, VxHitResult* out) const {
    return VxShapeDispatch::collide(*this, VxShapeDispatch::ARG_POINT, data, out);
}

// The depenetrate group takes four argument kinds, the two boxes, the capsule and the sphere, and
// passes its result on in the same way as the collide group.
bool VxGeometry::depenetrateOBB(const VxOBB* data, VxHitResult* out) const {
    return VxShapeDispatch::depenetrate(*this, VxShapeDispatch::ARG_OBB, data, out);
}

bool VxGeometry::depenetrateAABB(const VxAABB* data, VxHitResult* out) const {
    return VxShapeDispatch::depenetrate(*this, VxShapeDispatch::ARG_AABB, data, out);
}

bool VxGeometry::depenetrateCapsule(const VxCapsule* data, VxHitResult* out) const {
    return VxShapeDispatch::depenetrate(*this, VxShapeDispatch::ARG_CAPSULE, data, out);
}

bool VxGeometry::depenetrateSphere(const VxSphere* data, VxHitResult* out) const {
    return VxShapeDispatch::depenetrate(*this, VxShapeDispatch::ARG_SPHERE, data, out);
}

// The sweep group adds a motion, which goes on unchanged, neither normalised nor checked for zero.
// Segments, rays, lines and points have no sweep method here, so they serve as arguments for test
// and collide.
bool VxGeometry::sweepTriangle(const VxTriangle* data, const VxVector4& motion, VxHitResult* out) const {
    return VxShapeDispatch::sweep(*this, VxShapeDispatch::ARG_TRIANGLE, data, motion, out);
}

bool VxGeometry::sweepPlaneXZ(const VxPlaneXZ* data, const VxVector4& motion, VxHitResult* out) const {
    return VxShapeDispatch::sweep(*this, VxShapeDispatch::ARG_PLANE_XZ, data, motion, out);
}

bool VxGeometry::sweepPlane(const VxPlane* data, const VxVector4& motion, VxHitResult* out) const {
    return VxShapeDispatch::sweep(*this, VxShapeDispatch::ARG_PLANE, data, motion, out);
}

bool VxGeometry::sweepOBB(const VxOBB* data, const VxVector4& motion, VxHitResult* out) const {
    return VxShapeDispatch::sweep(*this, VxShapeDispatch::ARG_OBB, data, motion, out);
}

bool VxGeometry::sweepAABB(const VxAABB* data, const VxVector4& motion, VxHitResult* out) const {
    return VxShapeDispatch::sweep(*this, VxShapeDispatch::ARG_AABB, data, motion, out);
}

bool VxGeometry::sweepCapsule(const VxCapsule* data, const VxVector4& motion, VxHitResult* out) const {
    return VxShapeDispatch::sweep(*this, VxShapeDispatch::ARG_CAPSULE, data, motion, out);
}

bool VxGeometry::sweepSphere(const VxSphere* data, const VxVector4& motion, VxHitResult* out) const {
    return VxShapeDispatch::sweep(*this, VxShapeDispatch::ARG_SPHERE, data, motion, out);
}

// Both sides move here, and each has its own result. The two motions share a type, as do the two
// results, so swapping either pair still compiles; keep this shape's value ahead of the
// argument's.
bool VxGeometry::sweepPairCapsule(const VxCapsule* data, const VxVector4& motion, const VxVector4& argumentMotion,
                                  VxHitResult* out, VxHitResult* outArgument) const {
    return VxShapeDispatch::sweepPair(*this, VxShapeDispatch::ARG_CAPSULE, data, motion, argumentMotion, out,
                                      outArgument);
}

bool VxGeometry::sweepPairSphere(const VxSphere* data, const VxVector4& motion, const VxVector4& argumentMotion,
                                 VxHitResult* out, VxHitResult* outArgument) const {
    return VxShapeDispatch::sweepPair(*this, VxShapeDispatch::ARG_SPHERE, data, motion, argumentMotion, out,
                                      outArgument);
}

// The argument is a shape object here, so no ARG_ tag is passed and the dispatch has to work out
// its kind from the object. This shape goes first and the argument second, an order the other
// whole-shape queries below keep too.
bool VxGeometry::testShape(const VxGeometry& argument) const { return VxShapeDispatch::testShape(*this, argument); }

bool VxGeometry::collideShape(const VxGeometry& argument, VxHitResult* out) const {
    return VxShapeDispatch::collideShape(*this, argument, out);
}

// Unlike depenetrateOBB and its neighbours, this accepts any shape class as the argument; whether
// the pair is handled is left to the dispatch, whose answer is returned as it is.
bool VxGeometry::depenetrateShape(const VxGeometry& argument, VxHitResult* out) const {
    return VxShapeDispatch::depenetrateShape(*this, argument, out);
}

bool VxGeometry::sweepShape(const VxGeometry& argument, const VxVector4& motion, VxHitResult* out) const {
    return VxShapeDispatch::sweepShape(*this, argument, motion, out);
}

// The whole-shape form of the two-motion sweep, with the same order: this shape's motion and
// result come before those of the argument.
bool VxGeometry::sweepShapePair(const VxGeometry& argument, const VxVector4& motion, const VxVector4& argumentMotion,
                                VxHitResult* out, VxHitResult* outArgument) const {
    return VxShapeDispatch::sweepShapePair(*this, argument, motion, argumentMotion, out, outArgument);
}
