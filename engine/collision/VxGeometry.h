#pragma once
// Shape objects: registered classes that carry a shape record and its kind
// word, so that code taking "any shape" (the collision queries, zones,
// effects) can dispatch on the kind. Each class constructs itself with its
// kind, the convex margin 0.04 where it has one and 0 in the w words of its
// points; the coordinates are left for the owner to fill.
//
// Kind words: 1 line, 2 line segment, 3 ray, 4 plane, 5 sphere, 6 capsule, 7 axis-aligned
// box, 8 oriented box, 9 cylinder, 10 convex hull, 11 triangle, 17 four
// segments side by side, 18 four boxes side by side, 19 line-swept
// sphere, 20 horizontal plane, 21 vertical ray.

#include "engine/core/VxObject.h"
#include "engine/math/VxShape.h"

class VxGeometry : public VxObject {
    VX_DTI_DECLARE(VxGeometry)

public:
    enum Type : u32 {
        TYPE_LINE = 1,
        TYPE_LINE_SEGMENT = 2,
        TYPE_RAY = 3,
        TYPE_PLANE = 4,
        TYPE_SPHERE = 5,
        TYPE_CAPSULE = 6,
        TYPE_AABB = 7,
        TYPE_OBB = 8,
        TYPE_CYLINDER = 9,
        TYPE_CONVEX_HULL = 10,
        TYPE_TRIANGLE = 11,
        TYPE_LINE_SEGMENT4 = 17,
        TYPE_AABB4 = 18,
        TYPE_LINE_SWEPT_SPHERE = 19,
        TYPE_PLANE_XZ = 20,
        TYPE_RAY_Y = 21,
    };

    VxGeometry() = default;
    explicit VxGeometry(u32 type) : mType(type) {}

    // "mType" (u32, read only, left out of class descriptions).
    void registerProperties(VxPropertyList* list) override;

    u32 getType() const { return mType; }

    // A new shape of the kind with its default data (a line up the y axis
    // through the origin, a segment of 100 along x, a ray up y, the plane
    // y = 0, spheres, capsules, cylinders and boxes of size 100, an identity
    // oriented box, a triangle (0, 0, 0), (0, 100, 0), (100, 0, 0), a swept
    // sphere of radius 100 at the origin); the four-lane kinds come with
    // their data unset. Null for any other kind.
    static VxGeometry* create(u32 type);

    u32 mType = 0;
};

// Shapes with a margin (every one starts with 0.04).
class VxGeomConvex : public VxGeometry {
    VX_DTI_DECLARE(VxGeomConvex)

public:
    static constexpr f32 kDefaultMargin = 0.04f;

    VxGeomConvex() = default;
    explicit VxGeomConvex(u32 type) : VxGeometry(type) {}
    // "mType", then "mMargin".
    void registerProperties(VxPropertyList* list) override;

    f32 mMargin = kDefaultMargin;
};

class VxGeomLineSegment : public VxGeomConvex {
    VX_DTI_DECLARE(VxGeomLineSegment)

public:
    VxGeomLineSegment();
    VxGeomLineSegment(const VxVector4& p0, const VxVector4& p1);
    void registerProperties(VxPropertyList* list) override;
    VxLineSegment mLineSegment;
};

class VxGeomRay : public VxGeometry {
    VX_DTI_DECLARE(VxGeomRay)

public:
    VxGeomRay();
    void registerProperties(VxPropertyList* list) override;
    VxRay mRay;
};

class VxGeomSphere : public VxGeomConvex {
    VX_DTI_DECLARE(VxGeomSphere)

public:
    VxGeomSphere() : VxGeomConvex(TYPE_SPHERE) {}
    void registerProperties(VxPropertyList* list) override;
    VxSphere mSphere;
};

class VxGeomCapsule : public VxGeomConvex {
    VX_DTI_DECLARE(VxGeomCapsule)

public:
    VxGeomCapsule();
    void registerProperties(VxPropertyList* list) override;
    VxCapsule mCapsule;
};

// A capsule from where a sphere was (p0) to where it is (p1), kind 19.
class VxGeomLineSweptSphere : public VxGeomCapsule {
    VX_DTI_DECLARE(VxGeomLineSweptSphere)

public:
    VxGeomLineSweptSphere() { mType = TYPE_LINE_SWEPT_SPHERE; }
};

class VxGeomAABB : public VxGeomConvex {
    VX_DTI_DECLARE(VxGeomAABB)

public:
    VxGeomAABB();
    void registerProperties(VxPropertyList* list) override;
    VxAABB mAABB;
};

class VxGeomOBB : public VxGeomConvex {
    VX_DTI_DECLARE(VxGeomOBB)

public:
    VxGeomOBB();
    void registerProperties(VxPropertyList* list) override;
    VxOBB mOBB;
};

class VxGeomTriangle : public VxGeomConvex {
    VX_DTI_DECLARE(VxGeomTriangle)

public:
    VxGeomTriangle();
    void registerProperties(VxPropertyList* list) override;
    VxTriangle mTriangle;
};

// Four segments side by side, kind 17: lane i runs from (mStartX[i],
// mStartY[i], mStartZ[i]) to (mEndX[i], mEndY[i], mEndZ[i]). Only its box and
// bounding sphere take part in queries.
class VxGeomLineSegment4 : public VxGeomConvex {
    VX_DTI_DECLARE(VxGeomLineSegment4)

public:
    VxGeomLineSegment4() : VxGeomConvex(TYPE_LINE_SEGMENT4) {}
    void registerProperties(VxPropertyList* list) override;
    // Lane i as a segment (w 0); i must be below 4.
    VxLineSegment getLane(u32 i) const;

    VxVector4 mStartX{}, mStartY{}, mStartZ{};
    VxVector4 mEndX{}, mEndY{}, mEndZ{};
};

// Vertical ray: origin in x, y, z and the signed length along y in w.
class VxGeomRayY : public VxGeometry {
    VX_DTI_DECLARE(VxGeomRayY)

public:
    VxGeomRayY() : VxGeometry(TYPE_RAY_Y) {}
    VxRayY mRayY;
};

// Infinite line through a point with a unit direction, kind 1.
class VxGeomLine : public VxGeometry {
    VX_DTI_DECLARE(VxGeomLine)

public:
    VxGeomLine();
    void registerProperties(VxPropertyList* list) override;
    VxLine mLine;
};

// Plane n . p + d = 0, kind 4.
class VxGeomPlane : public VxGeometry {
    VX_DTI_DECLARE(VxGeomPlane)

public:
    VxGeomPlane();
    void registerProperties(VxPropertyList* list) override;
    VxPlane mPlane;
};

// Horizontal plane y + d = 0 with the normal +y, kind 20.
class VxGeomPlaneXZ : public VxGeometry {
    VX_DTI_DECLARE(VxGeomPlaneXZ)

public:
    VxGeomPlaneXZ() : VxGeometry(TYPE_PLANE_XZ) {}
    void registerProperties(VxPropertyList* list) override;
    VxPlaneXZ mPlaneXZ{0.0f};
};

// Four boxes side by side as six 4-lane arrays: lane i spans (minX[i],
// minY[i], minZ[i]) to (maxX[i], maxY[i], maxZ[i]).
struct alignas(16) VxAABB4 {
    VxVector4 minX, minY, minZ;
    VxVector4 maxX, maxY, maxZ;
};

// Four boxes side by side, kind 18. Only its bounds take part in queries.
class VxGeomAABB4 : public VxGeometry {
    VX_DTI_DECLARE(VxGeomAABB4)

public:
    VxGeomAABB4() : VxGeometry(TYPE_AABB4) {}
    void registerProperties(VxPropertyList* list) override;
    // Lane i as a box (w 0); i must be below 4.
    VxAABB getLane(u32 i) const;

    VxAABB4 mAABB4{};
};
