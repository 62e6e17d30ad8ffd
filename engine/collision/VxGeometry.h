#pragma once
// Shape objects: registered classes that carry a shape record and its kind
// word, so that code taking "any shape" (the collision queries, zones,
// effects) can dispatch on the kind. Each class constructs itself with its
// kind, the convex margin 0.04 where it has one and 0 in the w words of its
// points; the coordinates are left for the owner to fill. Every shape
// answers its stream form (load, save), its box and bounding sphere, its
// degeneracy, a transformed copy and a copy; the convex ones their support
// points, centre, margin, scaling and translation. Shapes hold no locks: any
// thread may read one that nobody changes meanwhile.
//
// Kind words: 1 line, 2 line segment, 3 ray, 4 plane, 5 sphere, 6 capsule, 7 axis-aligned
// box, 8 oriented box, 9 cylinder, 10 convex hull, 11 triangle, 17 four
// segments side by side, 18 four boxes side by side, 19 line-swept
// sphere, 20 horizontal plane, 21 vertical ray.

#include "engine/core/VxObject.h"
#include "engine/math/VxShape.h"

class VxStreamReader;
class VxStreamWriter;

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

    // The most floats a shape writes.
    static constexpr u32 kMaxStreamFloats = 24;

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

    // Reads the shape data as floats in the kind's stream order (the order
    // save writes). False, with the shape unchanged, when the data runs short
    // or holds a value the shape cannot take (NaN, an infinite coordinate
    // outside the four-box lanes, a negative radius).
    bool load(VxStreamReader& reader);
    void save(VxStreamWriter& writer) const;
    // The box around the shape (w 0); the unit box around the origin for the
    // shapes without a box of their own (ray, vertical ray, line, planes).
    // False only where the shape cannot say (a hull without its resource).
    virtual bool getAABB(VxAABB* out) const;
    // Centre in x, y, z and radius in w; the unit sphere at the origin for
    // the same shapes.
    virtual bool getBoundingSphere(VxSphere* out) const;
    // True when the shape has nothing to test against.
    virtual bool isDegenerate() const { return false; }
    // This shape becomes source (of the same class) mapped by the row-vector
    // matrix; false, unchanged, for a source of another class. The shapes
    // without a mapping (boxes, rays, lines, planes, four-lane shapes) keep
    // their data.
    virtual bool transform(const VxGeometry& source, const VxMatrix& matrix);
    // The other shape's data (same class; w words 0); false, unchanged, otherwise.
    virtual bool copyFrom(const VxGeometry& other);

    // The pairwise queries with this shape as the receiver, as the tables of
    // VxShapeDispatch answer them. Each of the first four families takes
    // the argument's data record (a horizontal plane's VxPlaneXZ, a point's
    // VxVector4) and this shape's record, null when not wanted; a pair
    // without a routine answers false and writes nothing.
    bool testCylinder(const VxCylinder* data) const;
    bool testTriangle(const VxTriangle* data) const;
    bool testPlaneXZ(const VxPlaneXZ* data) const;
    bool testPlane(const VxPlane* data) const;
    bool testOBB(const VxOBB* data) const;
    bool testAABB(const VxAABB* data) const;
    bool testCapsule(const VxCapsule* data) const;
    bool testSphere(const VxSphere* data) const;
    bool testSegment(const VxLineSegment* data) const;
    bool testRay(const VxRay* data) const;
    bool testLine(const VxLine* data) const;
    bool testPoint(const VxVector4* data) const;
    bool collideTriangle(const VxTriangle* data, VxHitResult* out) const;
    bool collidePlaneXZ(const VxPlaneXZ* data, VxHitResult* out) const;
    bool collidePlane(const VxPlane* data, VxHitResult* out) const;
    bool collideOBB(const VxOBB* data, VxHitResult* out) const;
    bool collideAABB(const VxAABB* data, VxHitResult* out) const;
    bool collideCapsule(const VxCapsule* data, VxHitResult* out) const;
    bool collideSphere(const VxSphere* data, VxHitResult* out) const;
    bool collideSegment(const VxLineSegment* data, VxHitResult* out) const;
    bool collideRay(const VxRay* data, VxHitResult* out) const;
    bool collideLine(const VxLine* data, VxHitResult* out) const;
    bool collidePoint(const VxVector4* data, VxHitResult* out) const;
    bool depenetrateOBB(const VxOBB* data, VxHitResult* out) const;
    bool depenetrateAABB(const VxAABB* data, VxHitResult* out) const;
    bool depenetrateCapsule(const VxCapsule* data, VxHitResult* out) const;
    bool depenetrateSphere(const VxSphere* data, VxHitResult* out) const;
    // This shape moving by motion against the argument at rest.
    bool sweepTriangle(const VxTriangle* data, const VxVector4& motion, VxHitResult* out) const;
    bool sweepPlaneXZ(const VxPlaneXZ* data, const VxVector4& motion, VxHitResult* out) const;
    bool sweepPlane(const VxPlane* data, const VxVector4& motion, VxHitResult* out) const;
    bool sweepOBB(const VxOBB* data, const VxVector4& motion, VxHitResult* out) const;
    bool sweepAABB(const VxAABB* data, const VxVector4& motion, VxHitResult* out) const;
    bool sweepCapsule(const VxCapsule* data, const VxVector4& motion, VxHitResult* out) const;
    bool sweepSphere(const VxSphere* data, const VxVector4& motion, VxHitResult* out) const;
    // Both moving: this shape by motion, the argument by argumentMotion.
    bool sweepPairCapsule(const VxCapsule* data, const VxVector4& motion, const VxVector4& argumentMotion,
                          VxHitResult* out, VxHitResult* outArgument) const;
    bool sweepPairSphere(const VxSphere* data, const VxVector4& motion, const VxVector4& argumentMotion,
                         VxHitResult* out, VxHitResult* outArgument) const;
    // The same families with a whole argument shape, by its kind word.
    bool testShape(const VxGeometry& argument) const;
    bool collideShape(const VxGeometry& argument, VxHitResult* out) const;
    bool depenetrateShape(const VxGeometry& argument, VxHitResult* out) const;
    bool sweepShape(const VxGeometry& argument, const VxVector4& motion, VxHitResult* out) const;
    bool sweepShapePair(const VxGeometry& argument, const VxVector4& motion, const VxVector4& argumentMotion,
                        VxHitResult* out, VxHitResult* outArgument) const;

    u32 mType = 0;

protected:
    // The addresses of the shape's floats in stream order (one address may
    // come twice); the count. None by default.
    virtual u32 streamSlots(f32** slots);
    // Whether loaded values fit the shape: every value finite by default.
    virtual bool acceptStream(const f32* values, u32 count) const;
    bool sameClass(const VxGeometry& other) const { return other.getDTI() == getDTI(); }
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

    // The farthest point of the shape along d (any length, not zero) with
    // the margin (getMargin) added along d.
    VxVector4 support(const VxVector4& d) const;
    // The same without the margin; the origin by default.
    virtual VxVector4 coreSupport(const VxVector4& d) const;
    // A point inside the shape, where the solvers start; the origin by default.
    virtual VxVector4 getCenter() const;

    // The same operations writing to an out point: support and coreSupport
    // as above; supportOut the support point reached through
    // coreSupportOut; coreSupportOut the core point, returning out.
    void support(VxVector4* out, const VxVector4& d) const;
    VxVector4* supportOut(VxVector4* out, const VxVector4& d) const;
    void coreSupport(VxVector4* out, const VxVector4& d) const { *out = coreSupport(d); }
    VxVector4* coreSupportOut(VxVector4* out, const VxVector4& d) const;
    void getCenter(VxVector4* out) const { *out = getCenter(); }
    void setMargin(f32 margin) { mMargin = margin; }
    f32 getMargin() const { return mMargin; }
    // Multiplies the size of the shape (nothing by default).
    virtual void scale(f32 factor);
    // Moves the shape (nothing by default).
    virtual void translate(const VxVector4& offset);

    f32 mMargin = kDefaultMargin;
};

// The operations every concrete convex class answers in its own way.
#define VX_GEOM_CONVEX_OPERATIONS                                                                                      \
    bool getAABB(VxAABB* out) const override;                                                                          \
    bool getBoundingSphere(VxSphere* out) const override;                                                              \
    bool transform(const VxGeometry& source, const VxMatrix& matrix) override;                                         \
    bool copyFrom(const VxGeometry& other) override;                                                                   \
    using VxGeomConvex::coreSupport;                                                                                   \
    using VxGeomConvex::getCenter;                                                                                     \
    VxVector4 coreSupport(const VxVector4& d) const override;                                                          \
    VxVector4 getCenter() const override;                                                                              \
    void scale(f32 factor) override;                                                                                   \
    void translate(const VxVector4& offset) override;

class VxGeomLineSegment : public VxGeomConvex {
    VX_DTI_DECLARE(VxGeomLineSegment)

public:
    VxGeomLineSegment();
    VxGeomLineSegment(const VxVector4& p0, const VxVector4& p1);
    void registerProperties(VxPropertyList* list) override;
    VX_GEOM_CONVEX_OPERATIONS
    // |p1 - p0|^2 below 1.1920929e-7.
    bool isDegenerate() const override;
    VxLineSegment mLineSegment;

protected:
    u32 streamSlots(f32** slots) override;
};

class VxGeomRay : public VxGeometry {
    VX_DTI_DECLARE(VxGeomRay)

public:
    VxGeomRay();
    void registerProperties(VxPropertyList* list) override;
    bool copyFrom(const VxGeometry& other) override;
    VxRay mRay;

protected:
    u32 streamSlots(f32** slots) override;
};

class VxGeomSphere : public VxGeomConvex {
    VX_DTI_DECLARE(VxGeomSphere)

public:
    VxGeomSphere() : VxGeomConvex(TYPE_SPHERE) {}
    void registerProperties(VxPropertyList* list) override;
    VX_GEOM_CONVEX_OPERATIONS
    // Radius below 1.1920929e-7.
    bool isDegenerate() const override;
    VxSphere mSphere;

protected:
    u32 streamSlots(f32** slots) override;
    bool acceptStream(const f32* values, u32 count) const override;
};

class VxGeomCapsule : public VxGeomConvex {
    VX_DTI_DECLARE(VxGeomCapsule)

public:
    VxGeomCapsule();
    void registerProperties(VxPropertyList* list) override;
    VX_GEOM_CONVEX_OPERATIONS
    // Lists the capsule's own properties into the list (the swept sphere
    // lists them as its own).
    void registerCapsuleProperties(VxPropertyList* list);
    VxCapsule mCapsule;

protected:
    u32 streamSlots(f32** slots) override;
    bool acceptStream(const f32* values, u32 count) const override;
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
    VX_GEOM_CONVEX_OPERATIONS
    // A box of kind 7 with the margin 0.04 and the corners of the box (w 0).
    void initFromBox(const VxAABB& box);
    VxAABB mAABB;

protected:
    u32 streamSlots(f32** slots) override;
};

class VxGeomOBB : public VxGeomConvex {
    VX_DTI_DECLARE(VxGeomOBB)

public:
    VxGeomOBB();
    void registerProperties(VxPropertyList* list) override;
    VX_GEOM_CONVEX_OPERATIONS
    VxOBB mOBB;

protected:
    u32 streamSlots(f32** slots) override;
};

class VxGeomTriangle : public VxGeomConvex {
    VX_DTI_DECLARE(VxGeomTriangle)

public:
    VxGeomTriangle();
    void registerProperties(VxPropertyList* list) override;
    VX_GEOM_CONVEX_OPERATIONS
    // An edge shorter than the float guard, the two first edges in line, or
    // a cross product of squared length below 1e-4.
    bool isDegenerate() const override;
    VxTriangle mTriangle;

protected:
    u32 streamSlots(f32** slots) override;
};

// The six lane arrays of four segments as one value: start x, y, z, then
// end x, y, z.
struct alignas(16) VxLineSegment4Lanes {
    VxVector4 startX, startY, startZ;
    VxVector4 endX, endY, endZ;
};

// Four segments side by side, kind 17: lane i runs from (mStartX[i],
// mStartY[i], mStartZ[i]) to (mEndX[i], mEndY[i], mEndZ[i]). Only its box and
// bounding sphere take part in queries.
class VxGeomLineSegment4 : public VxGeomConvex {
    VX_DTI_DECLARE(VxGeomLineSegment4)

public:
    VxGeomLineSegment4() : VxGeomConvex(TYPE_LINE_SEGMENT4) {}
    // Only "mLineSegment4" (the six arrays as one value): no kind word, no
    // margin.
    void registerProperties(VxPropertyList* list) override;
    const VxLineSegment4Lanes* getLanes(VxLineSegment4Lanes* scratch) const;
    void setLanes(const VxLineSegment4Lanes& lanes);
    // The box over every lane.
    bool getAABB(VxAABB* out) const override;
    bool getBoundingSphere(VxSphere* out) const override;
    bool copyFrom(const VxGeometry& other) override;
    // Lane i as a segment (w 0); i must be below 4.
    VxLineSegment getLane(u32 i) const;

    VxVector4 mStartX{}, mStartY{}, mStartZ{};
    VxVector4 mEndX{}, mEndY{}, mEndZ{};

protected:
    u32 streamSlots(f32** slots) override;
};

// Vertical ray: origin in x, y, z and the signed length along y in w.
class VxGeomRayY : public VxGeometry {
    VX_DTI_DECLARE(VxGeomRayY)

public:
    VxGeomRayY() : VxGeometry(TYPE_RAY_Y) {}
    // "from" (float3) and "dir" (f32).
    void registerProperties(VxPropertyList* list) override;
    bool copyFrom(const VxGeometry& other) override;
    VxRayY mRayY;

protected:
    // x, y, z, the length and the length again (the second one read wins).
    u32 streamSlots(f32** slots) override;
};

// Infinite line through a point with a unit direction, kind 1.
class VxGeomLine : public VxGeometry {
    VX_DTI_DECLARE(VxGeomLine)

public:
    VxGeomLine();
    void registerProperties(VxPropertyList* list) override;
    bool copyFrom(const VxGeometry& other) override;
    VxLine mLine;

protected:
    u32 streamSlots(f32** slots) override;
};

// Plane n . p + d = 0, kind 4.
class VxGeomPlane : public VxGeometry {
    VX_DTI_DECLARE(VxGeomPlane)

public:
    VxGeomPlane();
    void registerProperties(VxPropertyList* list) override;
    bool copyFrom(const VxGeometry& other) override;
    VxPlane mPlane;

protected:
    u32 streamSlots(f32** slots) override;
};

// Horizontal plane y + d = 0 with the normal +y, kind 20.
class VxGeomPlaneXZ : public VxGeometry {
    VX_DTI_DECLARE(VxGeomPlaneXZ)

public:
    VxGeomPlaneXZ() : VxGeometry(TYPE_PLANE_XZ) {}
    void registerProperties(VxPropertyList* list) override;
    bool copyFrom(const VxGeometry& other) override;
    VxPlaneXZ mPlaneXZ{0.0f};

protected:
    u32 streamSlots(f32** slots) override;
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
    // The box over every lane.
    bool getAABB(VxAABB* out) const override;
    bool getBoundingSphere(VxSphere* out) const override;
    bool copyFrom(const VxGeometry& other) override;
    // Lane i as a box (w 0); i must be below 4.
    VxAABB getLane(u32 i) const;

    VxAABB4 mAABB4{};

protected:
    u32 streamSlots(f32** slots) override;
    // Unused lanes may hold infinite bounds: only NaN is refused.
    bool acceptStream(const f32* values, u32 count) const override;
};
