/*
 * Answers whether two shapes overlap, or fills the contact record of the first one, by switching
 * on the kinds of both. testShape and collideShape take two geometries, turn the second into a
 * kind tag plus an untyped pointer to its data, and pass them to test or collide. Those two fetch
 * the receiver's data, refuse null or invalid data, and pick one function per receiver type, which
 * switches again on the argument kind and calls the query for that pair. A convex hull argument
 * leaves this path early and goes to the GJK solver. The tag is the only record of what an untyped
 * pointer refers to, so tag and data must travel together. Nothing is kept between calls.
 */
#include "engine/collision/VxShapeDispatch.h"

#include <cmath>

#include "engine/collision/VxCollisionGjk.h"
#include "engine/collision/VxContactQuery.h"
#include "engine/collision/VxCylinderOverlap.h"
#include "engine/collision/VxGeomCylinder.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/VxSimplexCylinder.h"
#include "engine/collision/VxTriangleContactQuery.h"
#include "engine/collision/cDynamicBVHCollision.h"
#include "engine/math/VxCast.h"
#include "engine/math/VxDistance.h"
#include "engine/math/VxOverlap.h"
#include "engine/math/VxOverlapTriangle.h"
#include "engine/math/VxPointContact.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxTriangleTriangle.h"

namespace nShapeDispatch {

// Compared with squared distances in distanceRecord, so there it stands for a gap of about
// 0.000345. Two shapes 0.0002 apart give 4e-8 and hit; at 0.001 apart they give 1e-6 and miss. The
// thin pairs among the overlap tests pass the same constant as their tolerance, because shapes
// without volume would hardly ever meet exactly in float arithmetic.
constexpr float kThinTolerance = 1.1920929e-7f;

// Reads untyped shape data as T. There is no check: T must be the type that the accompanying kind
// or geometry type stands for, as laid down by shapeData and validArgument. The reference points
// at the caller's data and lives no longer than that.
template <typename T>
const T& as(const void* p) {
    return *static_cast<const T*>(p);
}

// The record of a line-like receiver, built from its parameter.
bool paramRecord(VxHitResult* out, float param, bool hit) {
    // The record is optional; without one the caller still gets the answer.
    if (out) {
        // Only the parameter and the closing flag carry information. Both vectors are zero, so a
        // line-like receiver's record gives no contact point or normal; the caller has to derive
        // the point from the parameter.
        const VxVector4 zero{0.0f, 0.0f, 0.0f, 0.0f};
        // Written on a miss too, with the flag 0, so a changed record is no sign of a hit. Rely on
        // the return value or the flag.
        out->setHitResult(zero, zero, 0.0f, param, hit ? 1 : 0);
    }
    return hit;
}

// A closest-distance test of two line-like shapes or a point: hit below kThinTolerance.
bool distanceRecord(VxHitResult* out, float d2, float param) { return paramRecord(out, param, d2 < kThinTolerance); }

// Compares the range of signed heights the cylinder covers above the plane with zero. Both the
// plane's normal and the axis must be of unit length for the heights and the reach to be in the
// same measure.
bool testCylinderPlane(const VxCylinder& c, const VxPlane& p) {
    // Signed heights of the two cap centres; the plane is where dot(normal, p) + dist is zero.
    const float h0 = vxDot3(p.normal, c.p0) + p.dist, h1 = vxDot3(p.normal, c.p1) + p.dist;
    const VxVector4 u = vxNormalize3(vxSub3(c.p1, c.p0));
    // Cosine of the angle between the axis and the plane's normal; its sign does not matter, as
    // only the square is used.
    const float k = vxDot3(p.normal, u);
    // How far a cap's rim rises above or drops below its centre along the normal: the radius times
    // the sine of that angle. An upright cylinder (k = 1) has reach 0, one lying parallel to the
    // plane (k = 0) has the full radius, and k = 0.6 with radius 2 gives 1.6. The fmax keeps
    // rounding that lifts k * k just over 1 from feeding a negative number to sqrt.
    const float reach = c.r * std::sqrt(std::fmax(0.0f, 1.0f - k * k));
    // Overlap when the lowest point is not above the plane and the highest is not below it;
    // touching counts. With cap heights 1 and 3 and reach 0.5 the range is 0.5 to 3.5, which
    // misses; with reach 1 it starts at 0 and hits.
    return std::fmin(h0, h1) - reach <= 0.0f && std::fmax(h0, h1) + reach >= 0.0f;
}

// Overlap of a cylinder receiver (or the cylinder argument of any receiver)
// with the other shape's data.
bool testCylinderWith(const VxCylinder& c, VxShapeDispatch::ArgKind kind, const void* d) {
    using K = VxShapeDispatch;
    // The cylinder goes first in each call, whichever side it came from. Receivers of other types
    // come here with the roles swapped, passing their own data as d and their own kind as the tag.
    switch (kind) {
        case K::ARG_CYLINDER: return testCylinderCylinder(c, as<VxCylinder>(d));
        case K::ARG_TRIANGLE: return testTriangleCylinder(c, as<VxTriangle>(d));
        case K::ARG_PLANE: return testCylinderPlane(c, as<VxPlane>(d));
        case K::ARG_OBB: return testOBBCylinder(c, as<VxOBB>(d));
        case K::ARG_AABB: return testAABBCylinder(c, as<VxAABB>(d));
        // The contact query doubles as the overlap test: both record pointers are null and only
        // the returned bool is used. The ray and line cases below do the same.
        case K::ARG_CAPSULE: return collideCylinderCapsule(c, as<VxCapsule>(d), nullptr, nullptr);
        case K::ARG_SPHERE: return testSphereCylinder(c, as<VxSphere>(d));
        case K::ARG_SEGMENT: return testCylinderSegment(c, as<VxLineSegment>(d));
        case K::ARG_RAY: return collideCylinderRay(c, as<VxRay>(d), nullptr, nullptr);
        case K::ARG_LINE: return collideCylinderLine(c, as<VxLine>(d), nullptr, nullptr);
        case K::ARG_POINT: return cylinderContainsPoint(c, as<VxVector4>(d));
        default: return false;
    }
}

// Data the queries accept: finite, with non-negative radii and ordered boxes.
bool validArgument(VxShapeDispatch::ArgKind kind, const void* d) {
    using K = VxShapeDispatch;
    // The tag selects the type that d is read as, so a wrong tag reads foreign memory as a shape.
    // d must not be null; test and collide check that before they call.
    switch (kind) {
        case K::ARG_CYLINDER: return contactShapeValid(as<VxCylinder>(d));
        case K::ARG_TRIANGLE: return contactShapeValid(as<VxTriangle>(d));
        case K::ARG_PLANE_XZ: return contactShapeValid(as<VxPlaneXZ>(d));
        case K::ARG_PLANE: return contactShapeValid(as<VxPlane>(d));
        case K::ARG_OBB: return contactShapeValid(as<VxOBB>(d));
        case K::ARG_AABB: return contactShapeValid(as<VxAABB>(d));
        case K::ARG_CAPSULE: return contactShapeValid(as<VxCapsule>(d));
        case K::ARG_SPHERE: return contactShapeValid(as<VxSphere>(d));
        case K::ARG_SEGMENT: return contactShapeValid(as<VxLineSegment>(d));
        case K::ARG_RAY: return contactShapeValid(as<VxRay>(d));
        case K::ARG_LINE: return contactShapeValid(as<VxLine>(d));
        // A point is a bare VxVector4 rather than a shape type, hence the separate validity
        // function.
        case K::ARG_POINT: return contactPointValid(as<VxVector4>(d));
        // ARG_COUNT, the answer of argKindOf for a type without a kind, ends here and is refused.
        default: return false;
    }
}

// Maps the receiver's type to the argument kind with the same data layout and reuses
// validArgument, so a shape meets the same conditions on either side of a query. The pairs of type
// and layout must agree with shapeData, which supplied d.
bool validReceiver(const VxGeometry& g, const void* d) {
    using K = VxShapeDispatch;
    switch (g.getType()) {
        case VxGeometry::TYPE_SPHERE: return validArgument(K::ARG_SPHERE, d);
        case VxGeometry::TYPE_CAPSULE:
        // Both types store a VxCapsule, so they share one kind here, in argKindOf and in the
        // dispatch switches.
        case VxGeometry::TYPE_LINE_SWEPT_SPHERE: return validArgument(K::ARG_CAPSULE, d);
        case VxGeometry::TYPE_AABB: return validArgument(K::ARG_AABB, d);
        case VxGeometry::TYPE_OBB: return validArgument(K::ARG_OBB, d);
        case VxGeometry::TYPE_TRIANGLE: return validArgument(K::ARG_TRIANGLE, d);
        case VxGeometry::TYPE_CYLINDER: return validArgument(K::ARG_CYLINDER, d);
        case VxGeometry::TYPE_LINE_SEGMENT: return validArgument(K::ARG_SEGMENT, d);
        case VxGeometry::TYPE_RAY: return validArgument(K::ARG_RAY, d);
        case VxGeometry::TYPE_LINE: return validArgument(K::ARG_LINE, d);
        case VxGeometry::TYPE_PLANE: return validArgument(K::ARG_PLANE, d);
        case VxGeometry::TYPE_PLANE_XZ: return validArgument(K::ARG_PLANE_XZ, d);
        // This type exists only as a receiver and has no argument kind to borrow, so its fields
        // are checked here. The direction is a single float and is only required to be finite.
        case VxGeometry::TYPE_RAY_Y: {
            const VxRayY& y = as<VxRayY>(d);
            return std::isfinite(y.from.x) && std::isfinite(y.from.y) && std::isfinite(y.from.z) &&
                std::isfinite(y.dir);
        }
        // Types without a case, the convex hull among them, are refused, so test and collide
        // answer false for them as receivers.
        default: return false;
    }
}

// Asks the closest-point query for its verdict alone; the two null pointers decline the points
// themselves.
bool testTriangleTriangle(const VxTriangle& a, const VxTriangle& b) {
    return closestPointsTriangleTriangle(a, b, nullptr, nullptr);
}

}  // namespace nShapeDispatch

using namespace nShapeDispatch;

// Translates a geometry type into the tag that goes with its data. A type without a tag gives
// ARG_COUNT, which callers must treat as no answer rather than use as a kind. The hull is one of
// these, which is why testShape and collideShape look for it before calling this.
VxShapeDispatch::ArgKind VxShapeDispatch::argKindOf(u32 type) {
    switch (type) {
        case VxGeometry::TYPE_LINE: return ARG_LINE;
        case VxGeometry::TYPE_LINE_SEGMENT: return ARG_SEGMENT;
        case VxGeometry::TYPE_RAY: return ARG_RAY;
        case VxGeometry::TYPE_PLANE: return ARG_PLANE;
        case VxGeometry::TYPE_SPHERE: return ARG_SPHERE;
        case VxGeometry::TYPE_CAPSULE:
        case VxGeometry::TYPE_LINE_SWEPT_SPHERE: return ARG_CAPSULE;
        case VxGeometry::TYPE_AABB: return ARG_AABB;
        case VxGeometry::TYPE_OBB: return ARG_OBB;
        case VxGeometry::TYPE_TRIANGLE: return ARG_TRIANGLE;
        case VxGeometry::TYPE_PLANE_XZ: return ARG_PLANE_XZ;
        default: return ARG_COUNT;
    }
}

// Returns a pointer into the shape object itself, not a copy: it is valid only while the shape
// lives and must not be freed. What it points to has to match the type that validReceiver and the
// per-receiver functions read for the same geometry type; a new type needs its case in all of
// these places.
const void* VxShapeDispatch::shapeData(const VxGeometry& shape) {
    switch (shape.getType()) {
        case VxGeometry::TYPE_LINE: return &static_cast<const VxGeomLine&>(shape).mLine;
        case VxGeometry::TYPE_LINE_SEGMENT: return &static_cast<const VxGeomLineSegment&>(shape).mLineSegment;
        case VxGeometry::TYPE_RAY: return &static_cast<const VxGeomRay&>(shape).mRay;
        case VxGeometry::TYPE_PLANE: return &static_cast<const VxGeomPlane&>(shape).mPlane;
        case VxGeometry::TYPE_SPHERE: return &static_cast<const VxGeomSphere&>(shape).mSphere;
        case VxGeometry::TYPE_CAPSULE:
        case VxGeometry::TYPE_LINE_SWEPT_SPHERE: return &static_cast<const VxGeomCapsule&>(shape).mCapsule;
        case VxGeometry::TYPE_AABB: return &static_cast<const VxGeomAABB&>(shape).mAABB;
        case VxGeometry::TYPE_OBB: return &static_cast<const VxGeomOBB&>(shape).mOBB;
        case VxGeometry::TYPE_CYLINDER: return &static_cast<const VxGeomCylinder&>(shape).mCylinder;
        case VxGeometry::TYPE_TRIANGLE: return &static_cast<const VxGeomTriangle&>(shape).mTriangle;
        case VxGeometry::TYPE_PLANE_XZ: return &static_cast<const VxGeomPlaneXZ&>(shape).mPlaneXZ;
        case VxGeometry::TYPE_RAY_Y: return &static_cast<const VxGeomRayY&>(shape).mRayY;
        // Null marks a type whose data cannot be handed on untyped, such as the convex hull. test
        // and collide turn it into false before anything reads it.
        default: return nullptr;
    }
}

// The overlap tests, one function per receiver kind over the argument kinds.
namespace nShapeDispatchTest {

using enum VxShapeDispatch::ArgKind;

// r is kept beside the typed reference because the cylinder case passes it on untyped, tagged with
// the receiver's own kind.
bool testWithSphere(const void* r, VxShapeDispatch::ArgKind kind, const void* d) {
    const VxSphere& s = as<VxSphere>(r);
    switch (kind) {
        case ARG_CYLINDER: return testCylinderWith(as<VxCylinder>(d), ARG_SPHERE, r);
        case ARG_TRIANGLE: return testTriangleSphere(as<VxTriangle>(d), s);
        // The plane is horizontal at y = -dist, so the height of the centre is y + dist. With dist
        // = -3 and radius 0.5, a centre at y = 2 is 1 away and misses, while one at y = 2.5 just
        // touches and hits.
        case ARG_PLANE_XZ: return std::fabs(s.pos.y + as<VxPlaneXZ>(d).dist) <= s.r;
        case ARG_PLANE: {
            const VxPlane& p = as<VxPlane>(d);
            // The same rule for a plane of any tilt. The absolute value makes it two-sided: a
            // sphere wholly behind the plane is no overlap. The normal must be of unit length,
            // otherwise the height is not comparable with the radius.
            return std::fabs(vxDot3(p.normal, s.pos) + p.dist) <= s.r;
        }
        // This pair has a function for each order: a sphere receiver calls testSphereOBB, a box
        // receiver testOBBSphere. A change to one of them has to be weighed against the other, or
        // the answer may come to depend on which shape is the receiver.
        case ARG_OBB: return testSphereOBB(s, as<VxOBB>(d));
        case ARG_AABB: return testAABBSphere(as<VxAABB>(d), s);
        case ARG_CAPSULE: return testCapsuleSphere(as<VxCapsule>(d), s);
        case ARG_SPHERE: return testSphereSphere(s, as<VxSphere>(d));
        case ARG_SEGMENT: return testSphereSegment(s, as<VxLineSegment>(d));
        case ARG_RAY: return testSphereRay(s, as<VxRay>(d));
        case ARG_LINE: return testSphereLine(s, as<VxLine>(d));
        case ARG_POINT: return testSphereContainsPoint(s, as<VxVector4>(d));
        default: return false;
    }
}

// Dispatches the overlap tests of an axis-aligned box; the box pair and the point are worked out
// in place.
bool testWithAABB(const void* r, VxShapeDispatch::ArgKind kind, const void* d) {
    const VxAABB& b = as<VxAABB>(r);
    switch (kind) {
        case ARG_CYLINDER: return testCylinderWith(as<VxCylinder>(d), ARG_AABB, r);
        case ARG_TRIANGLE: return testTriangleAABB(as<VxTriangle>(d), b);
        case ARG_PLANE: return testAABBPlane(b, as<VxPlane>(d));
        case ARG_OBB: return testOBBAABB(as<VxOBB>(d), b);
        case ARG_AABB: {
            const VxAABB& o = as<VxAABB>(d);
            // The boxes overlap when their ranges overlap on all three axes. Bounds are inclusive:
            // 0 to 1 against 1 to 2 on x counts as touching, while a gap on a single axis is
            // enough for a miss. This relies on min not exceeding max, which the validity check
            // has settled by now.
            return b.minpos.x <= o.maxpos.x && o.minpos.x <= b.maxpos.x && b.minpos.y <= o.maxpos.y &&
                o.minpos.y <= b.maxpos.y && b.minpos.z <= o.maxpos.z && o.minpos.z <= b.maxpos.z;
        }
        case ARG_CAPSULE: return testAABBCapsule(b, as<VxCapsule>(d));
        case ARG_SPHERE: return testAABBSphere(b, as<VxSphere>(d));
        case ARG_SEGMENT: return testAABBSegment(b, as<VxLineSegment>(d));
        case ARG_RAY: return testAABBRay(b, as<VxRay>(d));
        case ARG_LINE: return testAABBLine(b, as<VxLine>(d));
        case ARG_POINT: {
            const VxVector4& p = as<VxVector4>(d);
            // Inclusive as well: a point on a face, edge or corner is inside.
            return p.x >= b.minpos.x && p.x <= b.maxpos.x && p.y >= b.minpos.y && p.y <= b.maxpos.y &&
                p.z >= b.minpos.z && p.z <= b.maxpos.z;
        }
        default: return false;
    }
}

// A segment has no volume, so against other line-like shapes and points the test is one of
// nearness rather than of true overlap.
bool testWithLineSegment(const void* r, VxShapeDispatch::ArgKind kind, const void* d) {
    const VxLineSegment& s = as<VxLineSegment>(r);
    switch (kind) {
        case ARG_CYLINDER: return testCylinderSegment(as<VxCylinder>(d), s);
        case ARG_TRIANGLE: return testSegmentTriangle(as<VxTriangle>(d), s);
        case ARG_PLANE: return testSegmentPlane(s, as<VxPlane>(d));
        case ARG_OBB: return testOBBSegment(as<VxOBB>(d), s);
        case ARG_AABB: return testAABBSegment(as<VxAABB>(d), s);
        case ARG_CAPSULE: return testCapsuleSegment(as<VxCapsule>(d), s);
        case ARG_SPHERE: return testSphereSegment(as<VxSphere>(d), s);
        case ARG_SEGMENT: return testSegmentSegment(s, as<VxLineSegment>(d), kThinTolerance);
        case ARG_RAY: return testSegmentRay(s, as<VxRay>(d));
        case ARG_LINE: return testSegmentLine(s, as<VxLine>(d), kThinTolerance);
        case ARG_POINT: return testSegmentContainsPoint(s, as<VxVector4>(d), kThinTolerance);
        default: return false;
    }
}

// Serves capsules and line-swept spheres alike, since both hand over a VxCapsule. Several of the
// functions called take the other shape first; the order follows their signatures, not the roles
// of receiver and argument.
bool testWithCapsule(const void* r, VxShapeDispatch::ArgKind kind, const void* d) {
    const VxCapsule& c = as<VxCapsule>(r);
    switch (kind) {
        case ARG_CYLINDER: return testCylinderWith(as<VxCylinder>(d), ARG_CAPSULE, r);
        case ARG_TRIANGLE: return testTriangleCapsule(as<VxTriangle>(d), c);
        case ARG_PLANE: return testCapsulePlane(c, as<VxPlane>(d));
        case ARG_OBB: return testCapsuleOBB(c, as<VxOBB>(d));
        case ARG_AABB: return testAABBCapsule(as<VxAABB>(d), c);
        case ARG_CAPSULE: return testCapsuleCapsule(c, as<VxCapsule>(d));
        case ARG_SPHERE: return testCapsuleSphere(c, as<VxSphere>(d));
        case ARG_SEGMENT: return testCapsuleSegment(c, as<VxLineSegment>(d));
        case ARG_RAY: return testCapsuleRay(c, as<VxRay>(d));
        case ARG_LINE: return testCapsuleLine(c, as<VxLine>(d));
        case ARG_POINT: return testCapsuleContainsPoint(c, as<VxVector4>(d));
        default: return false;
    }
}

// Dispatches the overlap tests of an oriented box. The other shape goes first for triangles and
// axis-aligned boxes, the receiver elsewhere, apart from the cylinder case, which swaps the roles
// through testCylinderWith.
bool testWithOBB(const void* r, VxShapeDispatch::ArgKind kind, const void* d) {
    const VxOBB& b = as<VxOBB>(r);
    switch (kind) {
        case ARG_CYLINDER: return testCylinderWith(as<VxCylinder>(d), ARG_OBB, r);
        case ARG_TRIANGLE: return testTriangleOBB(as<VxTriangle>(d), b);
        case ARG_PLANE: return testOBBPlane(b, as<VxPlane>(d));
        case ARG_OBB: return testOBBOBB(b, as<VxOBB>(d));
        case ARG_AABB: return testAABBOBB(as<VxAABB>(d), b);
        case ARG_CAPSULE: return testOBBCapsule(b, as<VxCapsule>(d));
        case ARG_SPHERE: return testOBBSphere(b, as<VxSphere>(d));
        case ARG_SEGMENT: return testOBBSegment(b, as<VxLineSegment>(d));
        case ARG_RAY: return testOBBRay(b, as<VxRay>(d));
        case ARG_LINE: return testOBBLine(b, as<VxLine>(d));
        case ARG_POINT: return testOBBContainsPoint(b, as<VxVector4>(d));
        default: return false;
    }
}

// Dispatches the overlap tests of a triangle. Planes have no case, so they answer false whatever
// their position.
bool testWithTriangle(const void* r, VxShapeDispatch::ArgKind kind, const void* d) {
    const VxTriangle& t = as<VxTriangle>(r);
    switch (kind) {
        case ARG_CYLINDER: return testCylinderWith(as<VxCylinder>(d), ARG_TRIANGLE, r);
        case ARG_TRIANGLE: return testTriangleTriangle(t, as<VxTriangle>(d));
        case ARG_OBB: return testTriangleOBB(t, as<VxOBB>(d));
        case ARG_AABB: return testTriangleAABB(t, as<VxAABB>(d));
        case ARG_CAPSULE: return testTriangleCapsule(t, as<VxCapsule>(d));
        case ARG_SPHERE: return testTriangleSphere(t, as<VxSphere>(d));
        case ARG_SEGMENT: return testSegmentTriangle(t, as<VxLineSegment>(d));
        case ARG_RAY: return testRayTriangle(t, as<VxRay>(d));
        case ARG_LINE: return testTriangleLine(t, as<VxLine>(d));
        case ARG_POINT: return testTriangleContainsPoint(t, as<VxVector4>(d), true, 0.001f);
        default: return false;
    }
}

// Dispatches the overlap tests of a ray. The volume shapes and triangles go first in their calls;
// the ray goes first against planes, other line-like shapes and points.
bool testWithRay(const void* r, VxShapeDispatch::ArgKind kind, const void* d) {
    const VxRay& y = as<VxRay>(r);
    switch (kind) {
        case ARG_CYLINDER: return testCylinderWith(as<VxCylinder>(d), ARG_RAY, r);
        case ARG_TRIANGLE: return testRayTriangle(as<VxTriangle>(d), y);
        case ARG_PLANE: return testRayPlane(y, as<VxPlane>(d));
        case ARG_OBB: return testOBBRay(as<VxOBB>(d), y);
        case ARG_AABB: return testAABBRay(as<VxAABB>(d), y);
        case ARG_CAPSULE: return testCapsuleRay(as<VxCapsule>(d), y);
        case ARG_SPHERE: return testSphereRay(as<VxSphere>(d), y);
        case ARG_SEGMENT: return testRaySegment(y, as<VxLineSegment>(d), kThinTolerance);
        case ARG_RAY: return testRayRay(y, as<VxRay>(d), kThinTolerance);
        case ARG_LINE: return testRayLine(y, as<VxLine>(d), kThinTolerance);
        case ARG_POINT: return testRayContainsPoint(y, as<VxVector4>(d), kThinTolerance);
        default: return false;
    }
}

// Answers triangles, planes and axis-aligned boxes; with the remaining kinds the result is false
// without any geometry being looked at.
bool testWithRayY(const void* r, VxShapeDispatch::ArgKind kind, const void* d) {
    const VxRayY& y = as<VxRayY>(r);
    switch (kind) {
        case ARG_TRIANGLE: return testRayYTriangle(y, as<VxTriangle>(d));
        case ARG_PLANE: return testRayYPlane(y, as<VxPlane>(d));
        case ARG_AABB: return testRayYAABB(y, as<VxAABB>(d));
        default: return false;
    }
}

// Dispatches the overlap tests of an infinite line, in the same pattern as testWithRay.
bool testWithLine(const void* r, VxShapeDispatch::ArgKind kind, const void* d) {
    const VxLine& l = as<VxLine>(r);
    switch (kind) {
        case ARG_CYLINDER: return testCylinderWith(as<VxCylinder>(d), ARG_LINE, r);
        case ARG_TRIANGLE: return testTriangleLine(as<VxTriangle>(d), l);
        case ARG_PLANE: return testLinePlane(l, as<VxPlane>(d));
        case ARG_OBB: return testOBBLine(as<VxOBB>(d), l);
        case ARG_AABB: return testAABBLine(as<VxAABB>(d), l);
        case ARG_CAPSULE: return testCapsuleLine(as<VxCapsule>(d), l);
        case ARG_SPHERE: return testSphereLine(as<VxSphere>(d), l);
        case ARG_SEGMENT: return testLineSegment(l, as<VxLineSegment>(d), kThinTolerance);
        case ARG_RAY: return testLineRay(l, as<VxRay>(d), kThinTolerance);
        case ARG_LINE: return testLineLine(l, as<VxLine>(d), kThinTolerance);
        case ARG_POINT: return testLineContainsPoint(l, as<VxVector4>(d), kThinTolerance);
        default: return false;
    }
}

}  // namespace nShapeDispatchTest

// False covers several things: the shapes are apart, the data was refused, or the pair has no
// test. A caller cannot tell these cases from the result.
bool VxShapeDispatch::test(const VxGeometry& receiver, ArgKind kind, const void* d) {
    const void* r = shapeData(receiver);
    // The order matters. The null checks come first because the validity functions read through
    // both pointers, and those run before the dispatch so that the functions below may take
    // finite, well-formed data for granted.
    if (!r || !d || !validReceiver(receiver, r) || !validArgument(kind, d)) return false;
    using namespace nShapeDispatchTest;
    switch (receiver.getType()) {
        case VxGeometry::TYPE_SPHERE: return testWithSphere(r, kind, d);
        case VxGeometry::TYPE_AABB: return testWithAABB(r, kind, d);
        case VxGeometry::TYPE_LINE_SEGMENT: return testWithLineSegment(r, kind, d);
        case VxGeometry::TYPE_CAPSULE:
        case VxGeometry::TYPE_LINE_SWEPT_SPHERE: return testWithCapsule(r, kind, d);
        case VxGeometry::TYPE_OBB: return testWithOBB(r, kind, d);
        case VxGeometry::TYPE_TRIANGLE: return testWithTriangle(r, kind, d);
        case VxGeometry::TYPE_CYLINDER: return testCylinderWith(as<VxCylinder>(r), kind, d);
        case VxGeometry::TYPE_RAY: return testWithRay(r, kind, d);
        case VxGeometry::TYPE_RAY_Y: return testWithRayY(r, kind, d);
        case VxGeometry::TYPE_LINE: return testWithLine(r, kind, d);
        // Planes serve only as arguments: as receivers they pass the validity check but end here.
        default: return false;
    }
}

// The contact queries, one function per receiver kind over the argument kinds;
// a line-like receiver answers with its parameter.
namespace nShapeDispatchCollide {

using enum VxShapeDispatch::ArgKind;

// The pair functions take one record per shape, in the order of their shape arguments. out goes in
// the sphere's slot and null in the other, so the slot moves with the order: second after a
// triangle, first before a plane. Passing out in the wrong slot would give the caller the other
// shape's record.
bool collideWithSphere(const void* r, VxShapeDispatch::ArgKind kind, const void* d, VxHitResult* out) {
    const VxSphere& s = as<VxSphere>(r);
    switch (kind) {
        case ARG_TRIANGLE: return collideTriangleSphere(as<VxTriangle>(d), s, nullptr, out);
        case ARG_PLANE_XZ: return collideSpherePlaneXZ(s, as<VxPlaneXZ>(d), out, nullptr);
        case ARG_PLANE: return collideSpherePlane(s, as<VxPlane>(d), out, nullptr);
        case ARG_OBB: return collideOBBSphere(as<VxOBB>(d), s, nullptr, out);
        case ARG_AABB: return collideSphereAABB(s, as<VxAABB>(d), out, nullptr);
        case ARG_CAPSULE: return collideCapsuleSphere(as<VxCapsule>(d), s, nullptr, out);
        case ARG_SPHERE: return collideSphereSphere(s, as<VxSphere>(d), out, nullptr);
        case ARG_SEGMENT: return collideSphereSegment(s, as<VxLineSegment>(d), out, nullptr);
        case ARG_RAY: return collideSphereRay(s, as<VxRay>(d), out, nullptr);
        case ARG_LINE: return collideSphereLine(s, as<VxLine>(d), out, nullptr);
        // A point gets no record of its own, so this form has a single slot.
        case ARG_POINT: return collideSpherePoint(s, as<VxVector4>(d), out);
        default: return false;
    }
}

// Dispatches the contact queries of an axis-aligned box, with out in the box's slot.
bool collideWithAABB(const void* r, VxShapeDispatch::ArgKind kind, const void* d, VxHitResult* out) {
    const VxAABB& b = as<VxAABB>(r);
    switch (kind) {
        case ARG_TRIANGLE: return collideTriangleAABB(as<VxTriangle>(d), b, nullptr, out);
        case ARG_PLANE_XZ: return collideAABBPlaneXZ(b, as<VxPlaneXZ>(d), out, nullptr);
        case ARG_PLANE: return collideAABBPlane(b, as<VxPlane>(d), out, nullptr);
        case ARG_OBB: return collideAABBOBB(b, as<VxOBB>(d), out, nullptr);
        case ARG_AABB: return collideAABBAABB(b, as<VxAABB>(d), out, nullptr, true, true);
        case ARG_CAPSULE: return collideAABBCapsule(b, as<VxCapsule>(d), out, nullptr);
        // The function that collideWithSphere calls for the same pair, with the record slots
        // exchanged: there the sphere's record is wanted, here the box's.
        case ARG_SPHERE: return collideSphereAABB(as<VxSphere>(d), b, nullptr, out);
        case ARG_SEGMENT: return collideAABBSegment(b, as<VxLineSegment>(d), out, nullptr);
        case ARG_RAY: return collideAABBRay(b, as<VxRay>(d), out, nullptr);
        case ARG_LINE: return collideAABBLine(b, as<VxLine>(d), out, nullptr);
        case ARG_POINT: return collideAABBPoint(b, as<VxVector4>(d), out);
        default: return false;
    }
}

// Contact queries for capsules and line-swept spheres; out follows the capsule's place in each
// call.
bool collideWithCapsule(const void* r, VxShapeDispatch::ArgKind kind, const void* d, VxHitResult* out) {
    const VxCapsule& c = as<VxCapsule>(r);
    switch (kind) {
        case ARG_TRIANGLE: return collideTriangleCapsule(as<VxTriangle>(d), c, nullptr, out);
        case ARG_PLANE: return collideCapsulePlane(c, as<VxPlane>(d), out, nullptr);
        case ARG_OBB: return collideOBBCapsule(as<VxOBB>(d), c, nullptr, out);
        case ARG_AABB: return collideAABBCapsule(as<VxAABB>(d), c, nullptr, out);
        case ARG_CAPSULE: return collideCapsuleCapsule(c, as<VxCapsule>(d), out, nullptr);
        case ARG_SPHERE: return collideCapsuleSphere(c, as<VxSphere>(d), out, nullptr);
        case ARG_SEGMENT: return collideCapsuleSegment(c, as<VxLineSegment>(d), out, nullptr);
        case ARG_RAY: return collideCapsuleRay(c, as<VxRay>(d), out, nullptr);
        case ARG_LINE: return collideCapsuleLine(c, as<VxLine>(d), out, nullptr);
        case ARG_POINT: return collideCapsulePoint(c, as<VxVector4>(d), out);
        default: return false;
    }
}

// Contact queries for an oriented box. collideAABBOBB below also serves collideWithAABB, which
// asks it for the first record instead of the second.
bool collideWithOBB(const void* r, VxShapeDispatch::ArgKind kind, const void* d, VxHitResult* out) {
    const VxOBB& b = as<VxOBB>(r);
    switch (kind) {
        case ARG_TRIANGLE: return collideTriangleOBB(as<VxTriangle>(d), b, nullptr, out);
        case ARG_PLANE_XZ: return collideOBBPlaneXZ(b, as<VxPlaneXZ>(d), out, nullptr);
        case ARG_PLANE: return collideOBBPlane(b, as<VxPlane>(d), out, nullptr);
        case ARG_OBB: return collideOBBOBB(b, as<VxOBB>(d), out, nullptr);
        case ARG_AABB: return collideAABBOBB(as<VxAABB>(d), b, nullptr, out);
        case ARG_CAPSULE: return collideOBBCapsule(b, as<VxCapsule>(d), out, nullptr);
        case ARG_SPHERE: return collideOBBSphere(b, as<VxSphere>(d), out, nullptr);
        case ARG_SEGMENT: return collideOBBSegment(b, as<VxLineSegment>(d), out, nullptr);
        case ARG_RAY: return collideOBBRay(b, as<VxRay>(d), out, nullptr);
        case ARG_LINE: return collideOBBLine(b, as<VxLine>(d), out, nullptr);
        case ARG_POINT: return collideOBBPoint(b, as<VxVector4>(d), out);
        default: return false;
    }
}

// The triangle is the first shape in each of these calls, so out is the first record throughout.
// Kinds without a case return false and leave out as it was.
bool collideWithTriangle(const void* r, VxShapeDispatch::ArgKind kind, const void* d, VxHitResult* out) {
    const VxTriangle& tr = as<VxTriangle>(r);
    switch (kind) {
        case ARG_OBB: return collideTriangleOBB(tr, as<VxOBB>(d), out, nullptr);
        case ARG_AABB: return collideTriangleAABB(tr, as<VxAABB>(d), out, nullptr);
        case ARG_CAPSULE: return collideTriangleCapsule(tr, as<VxCapsule>(d), out, nullptr);
        case ARG_SPHERE: return collideTriangleSphere(tr, as<VxSphere>(d), out, nullptr);
        case ARG_SEGMENT: return collideTriangleSegment(tr, as<VxLineSegment>(d), out, nullptr);
        case ARG_RAY: return collideTriangleRay(tr, as<VxRay>(d), out, nullptr);
        case ARG_LINE: return collideTriangleLine(tr, as<VxLine>(d), out, nullptr);
        case ARG_POINT: return collideTrianglePoint(tr, as<VxVector4>(d), out);
        default: return false;
    }
}

// Answers capsules, spheres, the line-like kinds and points. For other kinds it returns false with
// out unwritten, although testCylinderWith does answer them, so a true overlap test is no promise
// of a contact record.
bool collideWithCylinder(const void* r, VxShapeDispatch::ArgKind kind, const void* d, VxHitResult* out) {
    const VxCylinder& c = as<VxCylinder>(r);
    switch (kind) {
        case ARG_CAPSULE: return collideCylinderCapsule(c, as<VxCapsule>(d), out, nullptr);
        case ARG_SPHERE: return collideCylinderSphere(c, as<VxSphere>(d), out, nullptr);
        case ARG_SEGMENT: return collideCylinderSegment(c, as<VxLineSegment>(d), out, nullptr);
        case ARG_RAY: return collideCylinderRay(c, as<VxRay>(d), out, nullptr);
        case ARG_LINE: return collideCylinderLine(c, as<VxLine>(d), out, nullptr);
        case ARG_POINT: return collideCylinderPoint(c, as<VxVector4>(d), out);
        default: return false;
    }
}

// Works in two ways. Against planes, triangles and volumes the pair function gives the verdict and
// fills t, and the shared exit at the end writes the record. Against thin shapes and points the
// squared distance decides through distanceRecord. Either way the record holds the segment's own
// parameter, not the other shape's.
bool collideWithLineSegment(const void* r, VxShapeDispatch::ArgKind kind, const void* d, VxHitResult* out) {
    // Starts at zero so that the record is defined even if a query leaves the parameter unset on a
    // miss.
    float t = 0.0f;
    const VxLineSegment& s = as<VxLineSegment>(r);
    bool hit = false;
    switch (kind) {
        case ARG_TRIANGLE: hit = collideTriangleSegment(as<VxTriangle>(d), s, nullptr, &t); break;
        case ARG_PLANE_XZ: hit = collideSegmentPlaneXZ(s, as<VxPlaneXZ>(d), &t); break;
        case ARG_PLANE: hit = collidePlaneSegment(as<VxPlane>(d), s, nullptr, nullptr, nullptr, &t, 1); break;
        case ARG_OBB: hit = collideOBBSegment(as<VxOBB>(d), s, nullptr, &t); break;
        case ARG_AABB: hit = collideAABBSegment(as<VxAABB>(d), s, nullptr, &t); break;
        case ARG_CAPSULE: hit = collideCapsuleSegment(as<VxCapsule>(d), s, nullptr, &t); break;
        case ARG_SPHERE: hit = collideSphereSegment(as<VxSphere>(d), s, nullptr, &t); break;
        // Returns directly, so unlike a miss in the cases above it does not touch the record.
        case ARG_CYLINDER: return false;
        case ARG_SEGMENT: {
            float u = 0.0f;
            // u receives the other segment's parameter, which is needed for the call but then
            // dropped.
            const float d2 = segmentSegmentClosest(s, as<VxLineSegment>(d), &t, &u, 0.001f);
            return distanceRecord(out, d2, t);
        }
        case ARG_RAY: {
            float u = 0.0f;
            // The ray is the first shape here although the function's name starts with the
            // segment, so the receiver's parameter is the second output. Exchanging &u and &t
            // would compile and silently report the ray's parameter.
            const float d2 = segmentRayClosest(as<VxRay>(d), s, &u, &t, 0.001f);
            return distanceRecord(out, d2, t);
        }
        case ARG_LINE: {
            float u = 0.0f;
            const float d2 = segmentLineClosest(s, as<VxLine>(d), &t, &u, 0.001f);
            return distanceRecord(out, d2, t);
        }
        case ARG_POINT: {
            const float d2 = segmentPointDistanceSq(s, as<VxVector4>(d), &t);
            return distanceRecord(out, d2, t);
        }
        default: return false;
    }
    // Shared exit of the cases that set hit; a miss also writes the record, with its flag 0.
    return paramRecord(out, t, hit);
}

// The same two ways as collideWithLineSegment, with t as the ray's parameter.
bool collideWithRay(const void* r, VxShapeDispatch::ArgKind kind, const void* d, VxHitResult* out) {
    float t = 0.0f;
    const VxRay& y = as<VxRay>(r);
    bool hit = false;
    switch (kind) {
        case ARG_TRIANGLE: hit = collideTriangleRay(as<VxTriangle>(d), y, nullptr, &t); break;
        case ARG_PLANE: hit = collideRayPlane(y, as<VxPlane>(d), &t); break;
        case ARG_OBB: hit = collideOBBRay(as<VxOBB>(d), y, nullptr, &t); break;
        case ARG_AABB: hit = collideAABBRay(as<VxAABB>(d), y, nullptr, &t); break;
        case ARG_CAPSULE: hit = collideCapsuleRay(as<VxCapsule>(d), y, nullptr, &t); break;
        case ARG_SPHERE: hit = collideSphereRay(as<VxSphere>(d), y, nullptr, &t); break;
        case ARG_SEGMENT: {
            float u = 0.0f;
            // The same call as in collideWithLineSegment, but now the ray is the receiver, so t is
            // the first output and u the second.
            const float d2 = segmentRayClosest(y, as<VxLineSegment>(d), &t, &u, 0.001f);
            return distanceRecord(out, d2, t);
        }
        case ARG_RAY: {
            float u = 0.0f;
            const float d2 = rayRayClosest(y, as<VxRay>(d), &t, &u, 0.001f);
            return distanceRecord(out, d2, t);
        }
        case ARG_LINE: {
            float u = 0.0f;
            // Takes the ray before the line, against the order in its name; t therefore comes
            // first here and second in collideWithLine.
            const float d2 = lineRayClosest(y, as<VxLine>(d), &t, &u, 0.001f);
            return distanceRecord(out, d2, t);
        }
        case ARG_POINT: {
            const float d2 = rayPointDistanceSq(y, as<VxVector4>(d), &t);
            return distanceRecord(out, d2, t);
        }
        default: return false;
    }
    return paramRecord(out, t, hit);
}

// The same two ways again, with t as the line's parameter.
bool collideWithLine(const void* r, VxShapeDispatch::ArgKind kind, const void* d, VxHitResult* out) {
    float t = 0.0f;
    const VxLine& l = as<VxLine>(r);
    bool hit = false;
    switch (kind) {
        case ARG_TRIANGLE: hit = collideTriangleLine(as<VxTriangle>(d), l, nullptr, &t); break;
        case ARG_PLANE: hit = collideLinePlane(l, as<VxPlane>(d), &t); break;
        case ARG_OBB: hit = collideOBBLine(as<VxOBB>(d), l, nullptr, &t); break;
        case ARG_AABB: hit = collideAABBLine(as<VxAABB>(d), l, nullptr, &t); break;
        case ARG_CAPSULE: hit = collideCapsuleLine(as<VxCapsule>(d), l, nullptr, &t); break;
        case ARG_SPHERE: hit = collideSphereLine(as<VxSphere>(d), l, nullptr, &t); break;
        case ARG_SEGMENT: {
            float u = 0.0f;
            // The segment is the first shape in this call, so the line's parameter is the second
            // output.
            const float d2 = segmentLineClosest(as<VxLineSegment>(d), l, &u, &t, 0.001f);
            return distanceRecord(out, d2, t);
        }
        case ARG_RAY: {
            float u = 0.0f;
            // The ray is the first shape, so t is again the second output; in the line pair below
            // the receiver leads and t is the first.
            const float d2 = lineRayClosest(as<VxRay>(d), l, &u, &t, 0.001f);
            return distanceRecord(out, d2, t);
        }
        case ARG_LINE: {
            float u = 0.0f;
            const float d2 = lineLineClosest(l, as<VxLine>(d), &t, &u, 0.001f);
            return distanceRecord(out, d2, t);
        }
        case ARG_POINT: {
            const float d2 = linePointDistanceSq(l, as<VxVector4>(d), &t);
            return distanceRecord(out, d2, t);
        }
        default: return false;
    }
    return paramRecord(out, t, hit);
}

}  // namespace nShapeDispatchCollide

// Fills out for the receiver only. Refused data and pairs without a query return false before out
// is touched, while a miss may still write it, as line-like receivers do. Clear the record
// beforehand if its old content could be mistaken for a result.
bool VxShapeDispatch::collide(const VxGeometry& receiver, ArgKind kind, const void* d, VxHitResult* out) {
    const void* r = shapeData(receiver);
    // The same gate as in test: null checks before the validity functions, which read through both
    // pointers.
    if (!r || !d || !validReceiver(receiver, r) || !validArgument(kind, d)) return false;
    using namespace nShapeDispatchCollide;
    switch (receiver.getType()) {
        case VxGeometry::TYPE_SPHERE: return collideWithSphere(r, kind, d, out);
        case VxGeometry::TYPE_AABB: return collideWithAABB(r, kind, d, out);
        case VxGeometry::TYPE_CAPSULE:
        case VxGeometry::TYPE_LINE_SWEPT_SPHERE: return collideWithCapsule(r, kind, d, out);
        case VxGeometry::TYPE_OBB: return collideWithOBB(r, kind, d, out);
        case VxGeometry::TYPE_TRIANGLE: return collideWithTriangle(r, kind, d, out);
        case VxGeometry::TYPE_CYLINDER: return collideWithCylinder(r, kind, d, out);
        case VxGeometry::TYPE_LINE_SEGMENT: return collideWithLineSegment(r, kind, d, out);
        case VxGeometry::TYPE_RAY: return collideWithRay(r, kind, d, out);
        case VxGeometry::TYPE_LINE: return collideWithLine(r, kind, d, out);
        default: return false;
    }
}

namespace nShapeDispatch {

// Lists the types that convexRoute may cast to VxGeomConvex. A type added here must derive from
// that class, since the static_cast does not check it and would otherwise be undefined behaviour.
// Rays, lines and planes are unbounded and stay out.
bool convexReceiver(u32 type) {
    switch (type) {
        case VxGeometry::TYPE_LINE_SEGMENT:
        case VxGeometry::TYPE_SPHERE:
        case VxGeometry::TYPE_CAPSULE:
        case VxGeometry::TYPE_AABB:
        case VxGeometry::TYPE_OBB:
        case VxGeometry::TYPE_CONVEX_HULL:
        case VxGeometry::TYPE_TRIANGLE:
        case VxGeometry::TYPE_LINE_SWEPT_SPHERE: return true;
        default: return false;
    }
}

// Runs GJK on a receiver and a hull. The caller must already have established that the argument is
// a convex hull, because only the receiver's type is checked here.
bool convexRoute(const VxGeometry& receiver, const VxGeometry& argument, VxHitResult* out) {
    if (!convexReceiver(receiver.getType())) return false;
    // Built anew on each call, so no solver state is shared between queries.
    const VxCollisionGjk gjk(0.002f, 64, 0.001f, 0.001f);
    // The receiver goes first and its record is the one asked for, in keeping with collide. out is
    // null when testShape calls, which wants only the verdict.
    return gjk.intersect(static_cast<const VxGeomConvex&>(receiver), static_cast<const VxGeomConvex&>(argument), out,
                         nullptr);
}

}  // namespace nShapeDispatch

// The hull is looked for first: argKindOf has no kind for it, so the check after that would turn
// each hull away. Receiver and argument are not interchangeable here. A sphere receiver with a
// hull argument goes to GJK, whereas a hull receiver with a sphere argument reaches test, finds no
// shape data and answers false.
bool VxShapeDispatch::testShape(const VxGeometry& receiver, const VxGeometry& argument) {
    if (argument.getType() == VxGeometry::TYPE_CONVEX_HULL) return convexRoute(receiver, argument, nullptr);
    const ArgKind kind = argKindOf(argument.getType());
    if (kind == ARG_COUNT) return false;
    return test(receiver, kind, shapeData(argument));
}

// Follows the same route as testShape, with the receiver's record added. When the argument has no
// kind, or the receiver is not convex and the argument is a hull, it returns false and out keeps
// its old content.
bool VxShapeDispatch::collideShape(const VxGeometry& receiver, const VxGeometry& argument, VxHitResult* out) {
    if (argument.getType() == VxGeometry::TYPE_CONVEX_HULL) return convexRoute(receiver, argument, out);
    const ArgKind kind = argKindOf(argument.getType());
    if (kind == ARG_COUNT) return false;
    return collide(receiver, kind, shapeData(argument), out);
}
