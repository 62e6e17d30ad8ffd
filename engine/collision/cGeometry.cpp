/*
 * Computes boxes, bounding spheres, copies, default shapes and pair tests for the shape kinds, and
 * implements the objects that hold one shape with its cached box. The helpers switch on getType
 * and cast to the matching class, so kind and class have to agree. A geometry gets its shape
 * through setShape, setShapeKind or the property setter; LocalAllocate then decides whether
 * releaseShape deletes it, and update refreshes GeometryAABB. The expansion applies the same
 * owned-or-shared rule to a user object through AutoDelete.
 */
#include "engine/collision/cGeometry.h"

#include <algorithm>
#include <cmath>

#include "engine/collision/VxCollisionGjk.h"
#include "engine/collision/VxGeomCylinder.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/VxShapeDispatch.h"
#include "engine/collision/cGeomConvexHull.h"
#include "engine/collision/cGeometryRay.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxBounding.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxVectorOps.h"

namespace {
// Keeps a.w, so translateShape can move a stored point without touching whatever its fourth float
// holds.
VxVector4 addXyz(const VxVector4& a, const VxVector4& b) { return VxVector4{a.x + b.x, a.y + b.y, a.z + b.z, a.w}; }
}  // namespace

namespace nCollision {

VX_DTI_DEFINE_NAMED(cObjectBase, "nCollision::cObjectBase", VxObject, 0);
VX_DTI_DEFINE_NAMED(cGeometry, "nCollision::cGeometry", cObjectBase, 0);
VX_DTI_DEFINE_NAMED(cGeometryExpansion, "nCollision::cGeometryExpansion", cGeometry, 0);

namespace {

// Limit for squared lengths: the pair tests treat a vector shorter than the square root of
// kVxEpsilon as zero, since it gives no reliable direction.
constexpr f32 kEpsilonSq = kVxEpsilon;

// Clears w, which in a sphere's position carries the radius, so that it cannot reach boxes or new
// points.
VxVector4 xyz(const VxVector4& v) { return VxVector4{v.x, v.y, v.z, 0.0f}; }

VxVector4 vmin(const VxVector4& a, const VxVector4& b) {
    return VxVector4{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z), 0.0f};
}

VxVector4 vmax(const VxVector4& a, const VxVector4& b) {
    return VxVector4{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z), 0.0f};
}

// Box around the points, widened by grow on each side. points[0] is read before the loop, so count
// must be at least 1. A capsule from (0,0,0) to (0,2,0) with radius 0.5 gives (-0.5,-0.5,-0.5) to
// (0.5,2.5,0.5).
VxAABB pointsBox(const VxVector4* points, int count, f32 grow) {
    VxAABB box{xyz(points[0]), xyz(points[0])};
    for (int i = 1; i < count; ++i) {
        box.minpos = vmin(box.minpos, points[i]);
        box.maxpos = vmax(box.maxpos, points[i]);
    }
    const VxVector4 g{grow, grow, grow, 0.0f};
    box.minpos = vxSub(box.minpos, g);
    box.maxpos = vxAdd(box.maxpos, g);
    return box;
}

template <class T>
void copyShapeAs(VxGeometry* to, const VxGeometry& from) {
    *static_cast<T*>(to) = static_cast<const T&>(from);
}

// The solid kinds whose pairs have their own contact routine in both orders.
bool isClosedFormSolid(u32 kind) {
    switch (kind) {
        case VxGeometry::TYPE_SPHERE:
        case VxGeometry::TYPE_CAPSULE:
        case VxGeometry::TYPE_LINE_SWEPT_SPHERE:
        case VxGeometry::TYPE_AABB:
        case VxGeometry::TYPE_OBB: return true;
        default: return false;
    }
}

bool hasClosedForm(u32 a, u32 b) {
    if (isClosedFormSolid(a)) return isClosedFormSolid(b) || b == VxGeometry::TYPE_TRIANGLE;
    return a == VxGeometry::TYPE_TRIANGLE && isClosedFormSolid(b);
}

// Kinds that testShapeOverlap and testShapeSweep cast to VxGeomConvex; a kind whose class does not
// derive from it must not be added. Line-swept spheres and cylinders are not listed, so a sweep
// with one of them and no ray answers false.
bool isConvexKind(u32 kind) {
    switch (kind) {
        case VxGeometry::TYPE_LINE_SEGMENT:
        case VxGeometry::TYPE_SPHERE:
        case VxGeometry::TYPE_CAPSULE:
        case VxGeometry::TYPE_AABB:
        case VxGeometry::TYPE_OBB:
        case VxGeometry::TYPE_TRIANGLE:
        case VxGeometry::TYPE_CONVEX_HULL: return true;
        default: return false;
    }
}

VxVector4 boxCentre(const VxGeometry& shape) {
    VxAABB box{};
    if (!getShapeAABB(shape, &box)) return VxVector4{0.0f, 0.0f, 0.0f, 0.0f};
    return vxScale(vxAdd(box.minpos, box.maxpos), 0.5f);
}

}  // namespace

// --- shape helpers -----------------------------------------------------------

bool getShapeAABB(const VxGeometry& shape, VxAABB* out) {
    // The casts rest on getType alone. A kind without a case returns false with *out untouched, so
    // callers test the result before reading the box.
    switch (shape.getType()) {
        case VxGeometry::TYPE_LINE_SEGMENT: {
            const VxLineSegment& s = static_cast<const VxGeomLineSegment&>(shape).mLineSegment;
            const VxVector4 p[2] = {s.p0, s.p1};
            *out = pointsBox(p, 2, 0.0f);
            return true;
        }
        case VxGeometry::TYPE_SPHERE: {
            const VxSphere& s = static_cast<const VxGeomSphere&>(shape).mSphere;
            const VxVector4 p = xyz(s.pos);
            *out = pointsBox(&p, 1, s.r);
            return true;
        }
        case VxGeometry::TYPE_CAPSULE:
        case VxGeometry::TYPE_LINE_SWEPT_SPHERE: {
            const VxCapsule& c = static_cast<const VxGeomCapsule&>(shape).mCapsule;
            const VxVector4 p[2] = {c.p0, c.p1};
            *out = pointsBox(p, 2, c.r);
            return true;
        }
        case VxGeometry::TYPE_CONVEX_HULL: return static_cast<const cGeomConvexHull&>(shape).getAABB(out);
        case VxGeometry::TYPE_CYLINDER:
            static_cast<const VxGeomCylinder&>(shape).getAABB(out);
            out->minpos.w = 0.0f;
            out->maxpos.w = 0.0f;
            return true;
        case VxGeometry::TYPE_AABB: {
            const VxAABB& b = static_cast<const VxGeomAABB&>(shape).mAABB;
            *out = VxAABB{xyz(b.minpos), xyz(b.maxpos)};
            return true;
        }
        case VxGeometry::TYPE_OBB: {
            const VxOBB& b = static_cast<const VxGeomOBB&>(shape).mOBB;
            // Half size along the world axes. Rows 0 to 2 of coord are the box's axes, and each
            // adds its absolute components times its extent; without fabs, opposite signs would
            // cancel. With extents (2,1,1) turned 45 degrees about z, half.x is 0.707*2 + 0.707*1
            // = 2.121, half.y is the same and half.z is 1.
            VxVector4 half{0.0f, 0.0f, 0.0f, 0.0f};
            const f32 e[3] = {b.extent.x, b.extent.y, b.extent.z};
            for (int i = 0; i < 3; ++i) {
                half.x += std::fabs(b.coord.m[i][0]) * e[i];
                half.y += std::fabs(b.coord.m[i][1]) * e[i];
                half.z += std::fabs(b.coord.m[i][2]) * e[i];
            }
            const VxVector4 c{b.coord.m[3][0], b.coord.m[3][1], b.coord.m[3][2], 0.0f};
            *out = VxAABB{vxSub(c, half), vxAdd(c, half)};
            return true;
        }
        case VxGeometry::TYPE_TRIANGLE: {
            const VxTriangle& t = static_cast<const VxGeomTriangle&>(shape).mTriangle;
            const VxVector4 p[3] = {t.p0, t.p1, t.p2};
            *out = pointsBox(p, 3, 0.0f);
            return true;
        }
        case VxGeometry::TYPE_RAY_Y: {
            const VxRayY& r = static_cast<const VxGeomRayY&>(shape).mRayY;
            // dir is a signed length along y; a negative one puts the second point below from, and
            // pointsBox sorts the two.
            const VxVector4 p[2] = {xyz(r.from), VxVector4{r.from.x, r.from.y + r.dir, r.from.z, 0.0f}};
            *out = pointsBox(p, 2, 0.0f);
            return true;
        }
        case VxGeometry::TYPE_RAY: {
            // Open towards every axis the direction runs along.
            const VxRay& r = static_cast<const VxGeomRay&>(shape).mRay;
            const f32 from[3] = {r.from.x, r.from.y, r.from.z}, dir[3] = {r.dir.x, r.dir.y, r.dir.z};
            f32 lo[3], hi[3];
            // A zero component fails both comparisons and leaves the box flat on that axis. From
            // (1,2,3) with direction (0,-1,0), y runs from -kVxFloatMax to 2, while x stays 1 and
            // z stays 3.
            for (int i = 0; i < 3; ++i) {
                lo[i] = dir[i] < 0.0f ? -kVxFloatMax : from[i];
                hi[i] = dir[i] > 0.0f ? kVxFloatMax : from[i];
            }
            *out = VxAABB{{lo[0], lo[1], lo[2], 0.0f}, {hi[0], hi[1], hi[2], 0.0f}};
            return true;
        }
        case VxGeometry::TYPE_LINE_SEGMENT4: {
            const auto& q = static_cast<const VxGeomLineSegment4&>(shape);
            VxVector4 p[8];
            for (u32 i = 0; i < 4; ++i) {
                const VxLineSegment lane = q.getLane(i);
                p[2 * i] = lane.p0;
                p[2 * i + 1] = lane.p1;
            }
            *out = pointsBox(p, 8, 0.0f);
            return true;
        }
        default: return false;
    }
}

bool getShapeBoundingSphere(const VxGeometry& shape, VxSphere* out) {
    // The radius is written after the position because pos.w and r stand for the same float; the
    // other way round, the 0 in w would wipe it.
    auto set = [out](const VxVector4& c, f32 r) {
        out->pos = VxVector4{c.x, c.y, c.z, 0.0f};
        out->r = r;
        return true;
    };
    switch (shape.getType()) {
        case VxGeometry::TYPE_SPHERE: {
            const VxSphere& s = static_cast<const VxGeomSphere&>(shape).mSphere;
            return set(s.pos, s.r);
        }
        case VxGeometry::TYPE_CAPSULE:
        case VxGeometry::TYPE_LINE_SWEPT_SPHERE: {
            const VxCapsule& c = static_cast<const VxGeomCapsule&>(shape).mCapsule;
            // Half the segment's length plus the radius, around its midpoint: ends (0,0,0) and
            // (0,4,0) with radius 1 give centre (0,2,0) and radius 3.
            return set(vxScale(vxAdd(xyz(c.p0), xyz(c.p1)), 0.5f), 0.5f * vxLength3(vxSub(c.p1, c.p0)) + c.r);
        }
        case VxGeometry::TYPE_CONVEX_HULL:
            if (!static_cast<const cGeomConvexHull&>(shape).getBoundingSphere(out)) return false;
            out->pos.w = out->r;
            return true;
        case VxGeometry::TYPE_TRIANGLE:
            triangleBoundingSphere(static_cast<const VxGeomTriangle&>(shape).mTriangle, out);
            out->pos.w = out->r;
            return true;
        // getShapeAABB does give a ray a box, but one reaching to kVxFloatMax, and half its
        // diagonal would be no usable radius. This case keeps the ray out of the default below.
        case VxGeometry::TYPE_RAY: return false;
        default: {
            // Sphere through the corners of the box. It may be larger than the shape needs: a box
            // with sides 2, 2 and 1 has a diagonal of 3 and gives radius 1.5.
            VxAABB box{};
            if (!getShapeAABB(shape, &box)) return false;
            return set(vxScale(vxAdd(box.minpos, box.maxpos), 0.5f), 0.5f * vxLength3(vxSub(box.maxpos, box.minpos)));
        }
    }
}

bool assignShape(VxGeometry* to, const VxGeometry& from) {
    // The class record is compared as well as the kind, because copyShapeAs casts without a check
    // of its own.
    if (!to || to->getType() != from.getType() || to->getDTI() != from.getDTI()) return false;
    switch (from.getType()) {
        case VxGeometry::TYPE_LINE_SEGMENT: copyShapeAs<VxGeomLineSegment>(to, from); return true;
        case VxGeometry::TYPE_RAY: copyShapeAs<VxGeomRay>(to, from); return true;
        case VxGeometry::TYPE_SPHERE: copyShapeAs<VxGeomSphere>(to, from); return true;
        case VxGeometry::TYPE_CAPSULE: copyShapeAs<VxGeomCapsule>(to, from); return true;
        case VxGeometry::TYPE_LINE_SWEPT_SPHERE: copyShapeAs<VxGeomLineSweptSphere>(to, from); return true;
        case VxGeometry::TYPE_CYLINDER: copyShapeAs<VxGeomCylinder>(to, from); return true;
        case VxGeometry::TYPE_CONVEX_HULL: copyShapeAs<cGeomConvexHull>(to, from); return true;
        case VxGeometry::TYPE_AABB: copyShapeAs<VxGeomAABB>(to, from); return true;
        case VxGeometry::TYPE_OBB: copyShapeAs<VxGeomOBB>(to, from); return true;
        case VxGeometry::TYPE_TRIANGLE: copyShapeAs<VxGeomTriangle>(to, from); return true;
        case VxGeometry::TYPE_RAY_Y: copyShapeAs<VxGeomRayY>(to, from); return true;
        case VxGeometry::TYPE_LINE_SEGMENT4: copyShapeAs<VxGeomLineSegment4>(to, from); return true;
        default: return false;
    }
}

VxGeometry* cloneShape(const VxGeometry& shape) {
    // The new object comes from the shape's own class record, so it matches in assignShape. If the
    // kind has no case there, the object is deleted again and the result is null; otherwise the
    // caller owns the copy.
    VxObject* object = shape.getDTI()->newInstance();
    if (!object) return nullptr;
    auto* copy = static_cast<VxGeometry*>(object);
    if (!assignShape(copy, shape)) {
        delete object;
        return nullptr;
    }
    return copy;
}

VxGeometry* makeShapeOfKind(u32 kind, const VxVector4& cIn, f32 r) {
    // The centre may arrive with a radius in w, as from cGeometry::setShapeKind; xyz keeps that
    // out of the new points. The caller owns the result. Rays, vertical rays and four-segment
    // shapes have no case and give null.
    const VxVector4 c = xyz(cIn);
    const VxVector4 up{0.0f, r, 0.0f, 0.0f};
    switch (kind) {
        case VxGeometry::TYPE_LINE_SEGMENT: return new VxGeomLineSegment(vxAdd(c, up), vxSub(c, up));
        case VxGeometry::TYPE_SPHERE: {
            auto* s = new VxGeomSphere();
            s->mSphere.pos = VxVector4{c.x, c.y, c.z, r};
            return s;
        }
        case VxGeometry::TYPE_CAPSULE: {
            auto* s = new VxGeomCapsule();
            // The ends lie r above and below c, and the caps add r more: around the origin with r
            // 1 the axis runs from y 1 to y -1 and the capsule is 4 high.
            s->mCapsule.p0 = vxAdd(c, up);
            s->mCapsule.p1 = vxSub(c, up);
            s->mCapsule.r = r;
            return s;
        }
        // c and r are not used: the hull stays as its constructor leaves it.
        case VxGeometry::TYPE_CONVEX_HULL: return new cGeomConvexHull();
        case VxGeometry::TYPE_CYLINDER: {
            VxCylinder record{vxAdd(c, up), vxSub(c, up), r};
            return new VxGeomCylinder(record);
        }
        case VxGeometry::TYPE_LINE_SWEPT_SPHERE: {
            auto* s = new VxGeomLineSweptSphere();
            s->mCapsule.p0 = vxAdd(c, up);
            s->mCapsule.p1 = vxSub(c, up);
            s->mCapsule.r = r;
            return s;
        }
        case VxGeometry::TYPE_AABB: {
            auto* s = new VxGeomAABB();
            const VxVector4 h{r, r, r, 0.0f};
            s->mAABB.minpos = vxSub(c, h);
            s->mAABB.maxpos = vxAdd(c, h);
            return s;
        }
        case VxGeometry::TYPE_OBB: {
            auto* s = new VxGeomOBB();
            s->mOBB.coord = vxIdentity();
            s->mOBB.coord.m[3][0] = c.x;
            s->mOBB.coord.m[3][1] = c.y;
            s->mOBB.coord.m[3][2] = c.z;
            s->mOBB.extent = VxVector4{r, r, r, 0.0f};
            return s;
        }
        case VxGeometry::TYPE_TRIANGLE: {
            auto* s = new VxGeomTriangle();
            s->mTriangle.p0 = VxVector4{c.x + r, c.y, c.z, 0.0f};
            s->mTriangle.p1 = VxVector4{c.x, c.y + r, c.z, 0.0f};
            s->mTriangle.p2 = VxVector4{c.x, c.y, c.z + r, 0.0f};
            return s;
        }
        default: return nullptr;
    }
}

bool testShapeOverlap(const VxGeometry& a, const VxGeometry& b, VxHitResult* resultA, VxHitResult* resultB) {
    // testRayShape takes the ray first, so when the ray is b the shapes and the records are
    // swapped together, and each record still belongs to its own shape.
    if (isRayKind(a.getType())) return testRayShape(a, b, resultA, resultB);
    if (isRayKind(b.getType())) return testRayShape(b, a, resultB, resultA);
    if (hasClosedForm(a.getType(), b.getType())) {
        // The pair's own routine, through the shape dispatch.
        if (!resultA && !resultB) return VxShapeDispatch::testShape(a, b);
        // A run fills one record, so the routine runs again with the shapes swapped to get B's.
        // The first run alone decides the answer.
        VxHitResult ta, tb;
        if (!VxShapeDispatch::collideShape(a, b, &ta)) return false;
        VxShapeDispatch::collideShape(b, a, &tb);
        if (resultA) resultA->copyHitResultPoints(ta);
        if (resultB) resultB->copyHitResultPoints(tb);
        return true;
    }
    if (!isConvexKind(a.getType()) || !isConvexKind(b.getType())) return false;
    const auto& ca = static_cast<const VxGeomConvex&>(a);
    const auto& cb = static_cast<const VxGeomConvex&>(b);
    const VxVector4 centreA = boxCentre(a);
    const VxVector4 centreB = boxCentre(b);
    // The search steps along -v, at first from A's box centre towards B's. Coinciding centres
    // would leave no direction, so the x axis is taken instead.
    VxVector4 v = vxSub(centreA, centreB);
    if (vxLengthSq3(v) < kEpsilonSq) v = VxVector4{1.0f, 0.0f, 0.0f, 0.0f};
    VxCollisionGjk::Simplex s;
    VxVector4 pa{}, pb{};
    bool overlap = false;
    // Each pass takes A's farthest point along d and B's farthest point against it. Their
    // difference w belongs to the difference of the two shapes, which contains the origin exactly
    // when they overlap. The cap of 64 passes keeps rounding from making the search endless;
    // running out counts as no overlap.
    for (u32 i = 0; i < 64; ++i) {
        const VxVector4 d = vxNormalize3(vxScale(xyz(v), -1.0f));
        pa = gjkSupportConvex(ca, d);
        pb = gjkSupportConvex(cb, vxScale(d, -1.0f));
        const VxVector4 w = vxSub(pa, pb);
        // w is the farthest the difference reaches along d, and a negative dot means it stops
        // short of the origin. If A ends at x 1 and B starts at x 3, d (1,0,0) gives w.x = 1 - 3 =
        // -2.
        if (vxDot3(w, d) < 0.0f) break;  // d separates the shapes
        if (!VxCollisionGjk::addSupportPoint(s, w, pa, pb)) break;
        VxCollisionGjk::solveSimplex(s, &v, i);
        if (vxLengthSq3(v) < 1e-10f) {
            overlap = true;
            break;
        }
    }
    if (!overlap) return false;
    // The contact direction is the line between the box centres, or up when they coincide. Each
    // point is the shape's farthest one towards the other; the search's own pa and pb are not
    // used.
    VxVector4 n = vxSub(centreB, centreA);
    n = vxLengthSq3(n) < kEpsilonSq ? VxVector4{0.0f, 1.0f, 0.0f, 0.0f} : vxNormalize3(n);
    if (resultA) resultA->setHitResult(gjkSupportConvex(ca, n), n, 0.0f, 0.0f, 1);
    if (resultB) {
        const VxVector4 back = vxScale(n, -1.0f);
        resultB->setHitResult(gjkSupportConvex(cb, back), back, 0.0f, 0.0f, 1);
    }
    return true;
}

bool testShapeSweep(const VxGeometry& a, const VxVector4& motionA, const VxGeometry& b, const VxVector4& motionB,
                    VxHitResult* resultA, VxHitResult* resultB) {
    // A ray already stands for a path: its sweep is its ray test.
    if (isRayKind(a.getType())) return testRayShape(a, b, resultA, resultB);
    if (isRayKind(b.getType())) return testRayShape(b, a, resultB, resultA);
    if (!isConvexKind(a.getType()) || !isConvexKind(b.getType())) return false;
    // Two motions are reduced to one. With A moving (3,0,0) and B moving (1,0,0), relative is
    // (2,0,0), and castConvex gets (-2,0,0), B's motion as seen from A.
    const VxVector4 relative = vxSub(xyz(motionA), xyz(motionB));
    if (vxLengthSq3(relative) < kEpsilonSq) return testShapeOverlap(a, b, resultA, resultB);
    ConvexPair pair;
    pair.shapeA = static_cast<const VxGeomConvex*>(&a);
    pair.shapeB = static_cast<const VxGeomConvex*>(&b);
    const VxCollisionGjk gjk;
    return gjk.castConvex(pair, vxScale(relative, -1.0f), resultA, resultB);
}

// --- cObjectBase -------------------------------------------------------------

void cObjectBase::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "Active", &Active);
}

// --- cGeometry ---------------------------------------------------------------

cGeometry::~cGeometry() { releaseShape(); }

// The order of entries matters. LocalAllocate comes ahead of Geometry because setShapeProperty
// turns down a shape until the flag is set, and Geometry stays last because
// cGeometryJoint::registerProperties looks for it at the end of the list.
void cGeometry::registerProperties(VxPropertyList* list) {
    list->addAccessor<VX_TYPE_U32, &cGeometry::getShapeKind, &cGeometry::setShapeKind>(this, "Type", 0x820000u);
    cObjectBase::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "LocalAllocate", &LocalAllocate, 0x10000u);
    list->addMember<VX_TYPE_AABB>(this, "GeometryAABB", &GeometryAABB, 0x20000000u);
    list->addAccessor<VX_TYPE_CLASSREF, &cGeometry::getShapeProperty, &cGeometry::setShapeProperty>(this, "Geometry",
                                                                                                    0x840000u);
}

u32 cGeometry::getShapeKind() const { return Geometry ? Geometry->getType() : 0u; }

void cGeometry::releaseShape() {
    // A shared shape is dropped without being deleted. LocalAllocate stays as it is:
    // setShapeProperty stores an owned shape right after this call and counts on the flag still
    // being true.
    if (Geometry && LocalAllocate) delete Geometry;
    Geometry = nullptr;
}

void cGeometry::setShapeProperty(VxGeometry* shape) {
    // Reached while a geometry made through its class record loads its
    // properties ("LocalAllocate" comes first): only an owned shape is taken,
    // and one held before is released rather than leaked.
    if (!LocalAllocate || !shape || shape == Geometry) return;
    releaseShape();
    Geometry = shape;
    onShapeChanged();
}

void cGeometry::setShape(VxGeometry* shape, bool copyShape) {
    if (!shape) {
        clearShape();
        return;
    }
    if (copyShape) {
        // An owned shape of the same class takes the new values in place, so pointers to it stay
        // valid. onShapeChanged is not called on this path.
        if (Geometry && LocalAllocate && Geometry->getType() == shape->getType() && assignShape(Geometry, *shape))
            return;
        // Copied before the old shape goes, because shape may be the held one. If no copy can be
        // made, the geometry ends up without a shape.
        VxGeometry* copy = cloneShape(*shape);
        releaseShape();
        Geometry = copy;
        LocalAllocate = true;
        onShapeChanged();
        return;
    }
    // With equal pointers, releasing could delete the very shape that is about to be kept.
    if (shape != Geometry) releaseShape();
    Geometry = shape;
    LocalAllocate = false;
}

void cGeometry::clearShape() {
    releaseShape();
    LocalAllocate = false;
}

void cGeometry::updateAABB() {
    if (!Geometry) return;
    // The box is built apart and stored on success, so a shape without a box leaves the last
    // GeometryAABB standing.
    VxAABB box{};
    if (!getShapeAABB(*Geometry, &box)) return;
    GeometryAABB.minpos = xyz(box.minpos);
    GeometryAABB.maxpos = xyz(box.maxpos);
}

void cGeometry::update() {
    if (Active) updateAABB();
}

void cGeometry::copy(const cObjectBase& other) {
    if (!other.isKindOf(&cGeometry::DTI) || &other == this) return;
    const auto& g = static_cast<const cGeometry&>(other);
    Active = g.Active;
    // The other geometry's ownership picks the mode: an owned shape is copied, a shared one is
    // shared again, and a missing one clears this geometry.
    setShape(g.Geometry, g.LocalAllocate);
    GeometryAABB = g.GeometryAABB;
}

void cGeometry::setShapeKind(u32 kind) {
    if (Geometry && LocalAllocate && Geometry->getType() == kind) return;
    VxSphere bound{};
    // The radius goes in through w and is read back as bound.r. The default is set again when the
    // old shape has no bounding sphere, in case the failed call wrote part of it.
    bound.pos = VxVector4{0.0f, 0.0f, 0.0f, 50.0f};
    if (Geometry && !getShapeBoundingSphere(*Geometry, &bound)) bound.pos = VxVector4{0.0f, 0.0f, 0.0f, 50.0f};
    VxGeometry* made = makeShapeOfKind(kind, bound.pos, bound.r);
    releaseShape();
    Geometry = made;
    LocalAllocate = true;
    onShapeChanged();
}

// --- cGeometryExpansion ------------------------------------------------------

cGeometryExpansion::~cGeometryExpansion() {
    if (AutoDelete) delete mpUserPtr;
}

u32 cGeometryExpansion::getUserPtrAddr() const { return static_cast<u32>(reinterpret_cast<uintptr_t>(mpUserPtr)); }

void cGeometryExpansion::registerProperties(VxPropertyList* list) {
    cGeometry::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "Attribute", &Attribute);
    list->addMember<VX_TYPE_U32>(this, "Attribute(Bit)", &Attribute, 0x20000u);
    list->addAccessor<VX_TYPE_U32, &cGeometryExpansion::getUserPtrAddr>(this, "UserPtrAddr", 0x830000u);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpUserPtr", &mpUserPtr);
    list->addMember<VX_TYPE_U32>(this, "UserID", &UserID);
    list->addMember<VX_TYPE_BOOL>(this, "AutoDelete", &AutoDelete);
}

void cGeometryExpansion::setUserPtr(VxObject* object) {
    // Setting the held object again must not delete it. AutoDelete is not changed, so it applies
    // to the new object too.
    if (object == mpUserPtr) return;
    if (AutoDelete) delete mpUserPtr;
    mpUserPtr = object;
}

void cGeometryExpansion::copy(const cObjectBase& other) {
    if (!other.isKindOf(&cGeometryExpansion::DTI) || &other == this) return;
    cGeometry::copy(other);
    const auto& g = static_cast<const cGeometryExpansion&>(other);
    Attribute = g.Attribute;
    UserID = g.UserID;
    // The user object stays owned by the other geometry: sharing it must not
    // make both delete it.
    if (g.mpUserPtr != mpUserPtr) {
        if (AutoDelete) delete mpUserPtr;
        mpUserPtr = g.mpUserPtr;
        if (g.AutoDelete) AutoDelete = false;
    }
}

// --- Shape helpers (continued) ----------------------------------------------

// Moves a shape by the offset's x, y and z.
void translateShape(VxGeometry* g, const VxVector4& d) {
    switch (g->getType()) {
        case VxGeometry::TYPE_LINE_SEGMENT: {
            VxLineSegment& s = static_cast<VxGeomLineSegment*>(g)->mLineSegment;
            s.p0 = addXyz(s.p0, d);
            s.p1 = addXyz(s.p1, d);
            break;
        }
        case VxGeometry::TYPE_SPHERE: {
            VxSphere& s = static_cast<VxGeomSphere*>(g)->mSphere;
            // Moved by component so that the radius, which shares the vector with the centre,
            // keeps its value.
            s.mCenterX += d.x, s.mCenterY += d.y, s.mCenterZ += d.z;
            break;
        }
        case VxGeometry::TYPE_CAPSULE:
        case VxGeometry::TYPE_LINE_SWEPT_SPHERE: {
            VxCapsule& c = static_cast<VxGeomCapsule*>(g)->mCapsule;
            c.p0 = addXyz(c.p0, d);
            c.p1 = addXyz(c.p1, d);
            break;
        }
        case VxGeometry::TYPE_CYLINDER: {
            VxCylinder& c = static_cast<VxGeomCylinder*>(g)->mCylinder;
            c.p0 = addXyz(c.p0, d);
            c.p1 = addXyz(c.p1, d);
            break;
        }
        case VxGeometry::TYPE_AABB: {
            VxAABB& b = static_cast<VxGeomAABB*>(g)->mAABB;
            b.minpos = addXyz(b.minpos, d);
            b.maxpos = addXyz(b.maxpos, d);
            break;
        }
        case VxGeometry::TYPE_OBB: {
            VxOBB& b = static_cast<VxGeomOBB*>(g)->mOBB;
            b.coord.m[3][0] += d.x, b.coord.m[3][1] += d.y, b.coord.m[3][2] += d.z;
            break;
        }
        case VxGeometry::TYPE_TRIANGLE: {
            VxTriangle& t = static_cast<VxGeomTriangle*>(g)->mTriangle;
            t.p0 = addXyz(t.p0, d);
            t.p1 = addXyz(t.p1, d);
            t.p2 = addXyz(t.p2, d);
            break;
        }
        case VxGeometry::TYPE_LINE_SEGMENT4: {
            auto* q = static_cast<VxGeomLineSegment4*>(g);
            // The four segments are stored by coordinate, with the four start x values in one
            // vector and so on, so one component of d is repeated across the lanes.
            for (VxVector4* v : {&q->mStartX, &q->mEndX}) *v = vxAdd(*v, VxVector4{d.x, d.x, d.x, d.x});
            for (VxVector4* v : {&q->mStartY, &q->mEndY}) *v = vxAdd(*v, VxVector4{d.y, d.y, d.y, d.y});
            for (VxVector4* v : {&q->mStartZ, &q->mEndZ}) *v = vxAdd(*v, VxVector4{d.z, d.z, d.z, d.z});
            break;
        }
        case VxGeometry::TYPE_CONVEX_HULL: {
            auto* h = static_cast<cGeomConvexHull*>(g);
            VxMatrix m = h->getTransform();
            m.m[3][0] += d.x, m.m[3][1] += d.y, m.m[3][2] += d.z;
            h->setTransform(m);
            break;
        }
        default: break;
    }
}

}  // namespace nCollision
