/*
 * Gives the shape classes their type registration, their property lists and their default
 * instances. Each property list runs from the base class down, so inherited entries come before
 * the shape's own, except for the four-segment shape, which skips its geometry bases. Many shapes
 * list their data twice, once in single parts and once as a whole record, and both entries point
 * at the same storage. The factory at the end maps a kind word to a new object and fills in data
 * where the constructor leaves it open.
 */
#include "engine/collision/VxGeometry.h"

#include "engine/collision/VxGeomCylinder.h"
#include "engine/core/VxPropertyList.h"

// The second argument names the parent class and has to follow the C++ inheritance; the swept
// sphere, for one, hangs under the capsule and not directly under the convex base. The two base
// classes are marked abstract.
VX_DTI_DEFINE(VxGeometry, VxObject, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(VxGeomConvex, VxGeometry, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(VxGeomLineSegment, VxGeomConvex, 0);
VX_DTI_DEFINE(VxGeomRay, VxGeometry, 0);
VX_DTI_DEFINE(VxGeomSphere, VxGeomConvex, 0);
VX_DTI_DEFINE(VxGeomCapsule, VxGeomConvex, 0);
VX_DTI_DEFINE(VxGeomLineSweptSphere, VxGeomCapsule, 0);
VX_DTI_DEFINE(VxGeomAABB, VxGeomConvex, 0);
VX_DTI_DEFINE(VxGeomOBB, VxGeomConvex, 0);
VX_DTI_DEFINE(VxGeomTriangle, VxGeomConvex, 0);
VX_DTI_DEFINE(VxGeomLineSegment4, VxGeomConvex, 0);
VX_DTI_DEFINE(VxGeomRayY, VxGeometry, 0);
VX_DTI_DEFINE(VxGeomLine, VxGeometry, 0);
VX_DTI_DEFINE(VxGeomPlane, VxGeometry, 0);
VX_DTI_DEFINE(VxGeomPlaneXZ, VxGeometry, 0);
VX_DTI_DEFINE(VxGeomAABB4, VxGeometry, 0);

namespace {
// Marks the single parts of a record, as well as the kind and the margin. The whole-record entries
// are added without it, so a shape's data is described once and not a second time piece by piece.
constexpr u32 kMemberAttr = VxProperty::ATTR_NODESC;
// The three floats of a centre whose w word holds a scalar of its own.
f32 (*centre3(f32* x))[3] { return reinterpret_cast<f32(*)[3]>(x); }
}  // namespace

void VxGeometry::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    // Read only because the kind decides how other code treats the object; changing it through a
    // property would make it disagree with the real class.
    list->addMember<VX_TYPE_U32>(this, "mType", &mType, kMemberAttr | VxProperty::ATTR_READONLY);
}

void VxGeomConvex::registerProperties(VxPropertyList* list) {
    VxGeometry::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mMargin", &mMargin, kMemberAttr);
}

// Only the w words are set here. The coordinates must be filled by the owner before the segment is
// used, or passed to the other constructor.
VxGeomLineSegment::VxGeomLineSegment() : VxGeomConvex(TYPE_LINE_SEGMENT) {
    mLineSegment.p0.w = 0.0f;
    mLineSegment.p1.w = 0.0f;
}

VxGeomLineSegment::VxGeomLineSegment(const VxVector4& p0, const VxVector4& p1) : VxGeomConvex(TYPE_LINE_SEGMENT) {
    // Rebuilt component by component so that whatever the caller carries in w is dropped and the
    // stored points keep w at 0.
    mLineSegment.p0 = VxVector4{p0.x, p0.y, p0.z, 0.0f};
    mLineSegment.p1 = VxVector4{p1.x, p1.y, p1.z, 0.0f};
}

void VxGeomLineSegment::registerProperties(VxPropertyList* list) {
    VxGeomConvex::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mLineSegment.p0", &mLineSegment.p0, kMemberAttr);
    list->addMember<VX_TYPE_VECTOR3>(this, "mLineSegment.p1", &mLineSegment.p1, kMemberAttr);
    list->addMember<VX_TYPE_LINESEGMENT>(this, "mLineSegment", &mLineSegment);
}

VxGeomRay::VxGeomRay() : VxGeometry(TYPE_RAY) {
    mRay.from.w = 0.0f;
    mRay.dir.w = 0.0f;
}

void VxGeomRay::registerProperties(VxPropertyList* list) {
    VxGeometry::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mRay.from", &mRay.from, kMemberAttr);
    list->addMember<VX_TYPE_VECTOR3>(this, "mRay.dir", &mRay.dir, kMemberAttr);
    list->addMember<VX_TYPE_RAY>(this, "mRay", &mRay);
}

void VxGeomSphere::registerProperties(VxPropertyList* list) {
    VxGeomConvex::registerProperties(list);
    // Registered as three floats and not as a vector, because the fourth word of pos is the
    // radius, which has its own entry below. Writing the centre through this property thus leaves
    // the radius alone.
    list->addMember<VX_TYPE_FLOAT3>(this, "mSphere.pos", centre3(&mSphere.mCenterX), kMemberAttr);
    list->addMember<VX_TYPE_F32>(this, "mSphere.r", &mSphere.r, kMemberAttr);
    list->addMember<VX_TYPE_SPHERE>(this, "mSphere", &mSphere);
}

// A new capsule is a point at the origin, never what the memory held.
VxGeomCapsule::VxGeomCapsule() : VxGeomConvex(TYPE_CAPSULE) { mCapsule = VxCapsule{}; }

void VxGeomCapsule::registerProperties(VxPropertyList* list) {
    VxGeomConvex::registerProperties(list);
    registerCapsuleProperties(list);
}

// Kept apart from registerProperties so that the capsule entries can be listed without the base
// ones. The entries point into this object, so the list must not be used after the shape is gone.
void VxGeomCapsule::registerCapsuleProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_VECTOR3>(this, "mCapsule.p0", &mCapsule.p0, kMemberAttr);
    list->addMember<VX_TYPE_VECTOR3>(this, "mCapsule.p1", &mCapsule.p1, kMemberAttr);
    list->addMember<VX_TYPE_F32>(this, "mCapsule.r", &mCapsule.r, kMemberAttr);
    list->addMember<VX_TYPE_CAPSULE>(this, "mCapsule", &mCapsule);
}

VxGeomAABB::VxGeomAABB() : VxGeomConvex(TYPE_AABB) {
    mAABB.minpos.w = 0.0f;
    mAABB.maxpos.w = 0.0f;
}

void VxGeomAABB::registerProperties(VxPropertyList* list) {
    VxGeomConvex::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mAABB.minpos", &mAABB.minpos, kMemberAttr);
    list->addMember<VX_TYPE_VECTOR3>(this, "mAABB.maxpos", &mAABB.maxpos, kMemberAttr);
    list->addMember<VX_TYPE_AABB>(this, "mAABB", &mAABB);
}

// The coordinate matrix is not set here; create gives it the identity, and any other owner has to
// fill it before use.
VxGeomOBB::VxGeomOBB() : VxGeomConvex(TYPE_OBB) { mOBB.extent.w = 0.0f; }

void VxGeomOBB::registerProperties(VxPropertyList* list) {
    VxGeomConvex::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mOBB.extent", &mOBB.extent, kMemberAttr);
    list->addMember<VX_TYPE_MATRIX44>(this, "mOBB.coord", &mOBB.coord, kMemberAttr);
    list->addMember<VX_TYPE_OBB>(this, "mOBB", &mOBB);
}

VxGeomTriangle::VxGeomTriangle() : VxGeomConvex(TYPE_TRIANGLE) {
    mTriangle.p0.w = 0.0f;
    mTriangle.p1.w = 0.0f;
    mTriangle.p2.w = 0.0f;
}

void VxGeomTriangle::registerProperties(VxPropertyList* list) {
    VxGeomConvex::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mTriangle.p0", &mTriangle.p0, kMemberAttr);
    list->addMember<VX_TYPE_VECTOR3>(this, "mTriangle.p1", &mTriangle.p1, kMemberAttr);
    list->addMember<VX_TYPE_VECTOR3>(this, "mTriangle.p2", &mTriangle.p2, kMemberAttr);
    list->addMember<VX_TYPE_TRIANGLE>(this, "mTriangle", &mTriangle);
}

void VxGeomLineSegment4::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    // The lanes are six separate members with no single record to point at, so the value passes
    // through a getter and setter pair instead of an address.
    list->addAccessor<VX_TYPE_LINESEGMENT4, &VxGeomLineSegment4::getLanes, &VxGeomLineSegment4::setLanes>(
        this, "mLineSegment4");
}

// Returns the caller's scratch, not internal storage: the pointer lives as long as scratch does,
// and changes to it reach the shape only through setLanes.
const VxLineSegment4Lanes* VxGeomLineSegment4::getLanes(VxLineSegment4Lanes* scratch) const {
    *scratch = VxLineSegment4Lanes{mStartX, mStartY, mStartZ, mEndX, mEndY, mEndZ};
    return scratch;
}

// Replaces all four segments at once. The field order matches getLanes, so a value read there and
// set here gives the same lanes back.
void VxGeomLineSegment4::setLanes(const VxLineSegment4Lanes& lanes) {
    mStartX = lanes.startX;
    mStartY = lanes.startY;
    mStartZ = lanes.startZ;
    mEndX = lanes.endX;
    mEndY = lanes.endY;
    mEndZ = lanes.endZ;
}

// Each array holds one coordinate of all four segments, so a segment is gathered by taking
// component i from each of the six. With mStartX (1, 2, 3, 4), lane 2 starts at x 3.
VxLineSegment VxGeomLineSegment4::getLane(u32 i) const {
    const auto lane = [i](const VxVector4& v) {
        const f32 lanes[4] = {v.x, v.y, v.z, v.w};
        // The mask keeps the read inside the array, so an index of 5 wraps round to lane 1 instead
        // of failing.
        return lanes[i & 3u];
    };
    VxLineSegment s;
    s.p0 = VxVector4{lane(mStartX), lane(mStartY), lane(mStartZ), 0.0f};
    s.p1 = VxVector4{lane(mEndX), lane(mEndY), lane(mEndZ), 0.0f};
    return s;
}

// Starts as the y axis, so the direction has unit length from the beginning.
VxGeomLine::VxGeomLine() : VxGeometry(TYPE_LINE) {
    mLine.from = VxVector4{0.0f, 0.0f, 0.0f, 0.0f};
    mLine.dir = VxVector4{0.0f, 1.0f, 0.0f, 0.0f};
}

void VxGeomLine::registerProperties(VxPropertyList* list) {
    VxGeometry::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mLine.from", &mLine.from, kMemberAttr);
    list->addMember<VX_TYPE_VECTOR3>(this, "mLine.dir", &mLine.dir, kMemberAttr);
    list->addMember<VX_TYPE_LINE>(this, "mLine", &mLine);
}

VxGeomPlane::VxGeomPlane() : VxGeometry(TYPE_PLANE) {
    // With n . p + d = 0 this is the plane y = 0, facing up.
    mPlane.normal = VxVector4{0.0f, 1.0f, 0.0f, 0.0f};
    mPlane.dist = 0.0f;
}

void VxGeomPlane::registerProperties(VxPropertyList* list) {
    VxGeometry::registerProperties(list);
    list->addMember<VX_TYPE_PLANE>(this, "mPlane", &mPlane);
}

void VxGeomRayY::registerProperties(VxPropertyList* list) {
    VxGeometry::registerProperties(list);
    // Origin and length are listed under plain names with no whole-record entry beside them, so
    // unlike the parts of other shapes they do not carry kMemberAttr.
    list->addMember<VX_TYPE_FLOAT3>(this, "from", centre3(&mRayY.mFromX));
    list->addMember<VX_TYPE_F32>(this, "dir", &mRayY.dir);
}

void VxGeomPlaneXZ::registerProperties(VxPropertyList* list) {
    VxGeometry::registerProperties(list);
    list->addMember<VX_TYPE_PLANE_XZ>(this, "mPlaneXZ", &mPlaneXZ);
}

void VxGeomAABB4::registerProperties(VxPropertyList* list) {
    VxGeometry::registerProperties(list);
    list->addMember<VX_TYPE_AABB4>(this, "mAABB4", &mAABB4);
}

// Gathers one component from each of the six arrays, as the four-segment shape does, with the
// index wrapped in the same way.
VxAABB VxGeomAABB4::getLane(u32 i) const {
    const auto lane = [i](const VxVector4& v) {
        const f32 lanes[4] = {v.x, v.y, v.z, v.w};
        return lanes[i & 3u];
    };
    VxAABB b;
    b.minpos = VxVector4{lane(mAABB4.minX), lane(mAABB4.minY), lane(mAABB4.minZ), 0.0f};
    b.maxpos = VxVector4{lane(mAABB4.maxX), lane(mAABB4.maxY), lane(mAABB4.maxZ), 0.0f};
    return b;
}

// The object comes from new and belongs to the caller, who must delete it. Kinds whose constructor
// already sets usable data are returned directly; the others are filled in first.
VxGeometry* VxGeometry::create(u32 type) {
    const auto p = [](f32 x, f32 y, f32 z) { return VxVector4{x, y, z, 0.0f}; };
    switch (type) {
        case TYPE_LINE: return new VxGeomLine();
        case TYPE_LINE_SEGMENT: return new VxGeomLineSegment(p(0, 0, 0), p(100, 0, 0));
        case TYPE_RAY: {
            auto* g = new VxGeomRay();
            g->mRay = VxRay{p(0, 0, 0), p(0, 1, 0)};
            return g;
        }
        case TYPE_PLANE: return new VxGeomPlane();
        case TYPE_SPHERE: {
            auto* g = new VxGeomSphere();
            // The fourth component is the radius, so this one assignment sets both centre and
            // size.
            g->mSphere.pos = VxVector4{0.0f, 0.0f, 0.0f, 100.0f};
            return g;
        }
        case TYPE_CAPSULE: {
            auto* g = new VxGeomCapsule();
            // The length of 100 counts only the axis; with a cap of radius 100 at each end the
            // capsule spans y from -100 to 200.
            g->mCapsule = VxCapsule{p(0, 0, 0), p(0, 100, 0), 100.0f};
            return g;
        }
        case TYPE_AABB: {
            auto* g = new VxGeomAABB();
            // The value 100 is the half size, so the box measures 200 along each edge. The
            // oriented box below has the same size, its extent being measured from the centre.
            g->mAABB = VxAABB{p(-100, -100, -100), p(100, 100, 100)};
            return g;
        }
        case TYPE_OBB: {
            auto* g = new VxGeomOBB();
            g->mOBB.coord = vxIdentity();
            g->mOBB.extent = p(100, 100, 100);
            return g;
        }
        case TYPE_CYLINDER: return new VxGeomCylinder(VxCylinder{p(0, 0, 0), p(0, 100, 0), 100.0f});
        case TYPE_TRIANGLE: {
            auto* g = new VxGeomTriangle();
            g->mTriangle = VxTriangle{p(0, 0, 0), p(0, 100, 0), p(100, 0, 0)};
            return g;
        }
        case TYPE_LINE_SEGMENT4: return new VxGeomLineSegment4();
        case TYPE_AABB4: return new VxGeomAABB4();
        case TYPE_LINE_SWEPT_SPHERE: {
            auto* g = new VxGeomLineSweptSphere();
            // Both ends coincide, so the sweep has no length and the shape is a plain sphere until
            // an owner moves one end.
            g->mCapsule = VxCapsule{p(0, 0, 0), p(0, 0, 0), 100.0f};
            return g;
        }
        // Convex hull, horizontal plane and vertical ray have a kind word but no case here, so
        // they end up here along with unknown numbers. Callers must check for null.
        default: return nullptr;
    }
}
