/*
 * Gives the zone code one virtual interface for asking where a point, segment or box lies relative
 * to a form, and how strongly the form acts there. The public placement calls are thin wrappers:
 * the get... form hands the caller's shape to a protected kernel, the in-place form hands the
 * kernel `this`, so a class states its placement once. Euler placements pass their angles through
 * eulerAngles first. A class's read and write start with ShapeInfoBase's, which keeps the decay
 * and the native flag in front of the class's own fields. ShapeInfoArea also holds results derived
 * from its vertices, which have to be renewed when the outline changes.
 */
#pragma once
// Zone shapes: the form of a zone and the weight that falls from 1 in its
// core to 0 at its boundary. One class per kind of form; every layout
// element owns or borrows exactly one. The operations follow the order of
// the shape interface: copy and translate, type, the point, segment and box
// queries, the bounds and centre, the twelve placement operations and the
// weight.

#include "engine/core/VxObject.h"
#include "engine/math/VxShape.h"

class VxStreamWriter;

namespace nZone {

class ZoneReader;

// The overrides every shape with a form declares.
#define ZONE_SHAPE_FORM_OVERRIDES                                                                                      \
    void registerProperties(VxPropertyList* list) override;                                                            \
    bool copyFrom(const ShapeInfoBase& other) override;                                                                \
    void translate(const VxVector4& offset) override;                                                                  \
    bool containsPoint(const VxVector4& point) const override;                                                         \
    bool intersectsAABB(const VxAABB& box) const override;                                                             \
    bool getContact(const VxVector4& point, VxHitResult* out) const override;                                          \
    bool read(ZoneReader& in) override;                                                                                \
    void write(VxStreamWriter& out) const override;                                                                    \
    bool hasAABB() const override { return true; }                                                                     \
    void getAABB(VxAABB* out) const override;                                                                          \
    void setCenterPos(const VxVector4& pos) override;

// Acts as a shape without form as well as the common base: it has no bounds, and TYPE_BASE is its
// type. A derived class overrides what its form can answer and inherits the rest, so a query left
// out of a derived class gets the answer given here.
class ShapeInfoBase : public VxObject {
    VX_DTI_DECLARE(ShapeInfoBase)

public:
    // The numbers are written out, so a new kind can be added without moving the others. Each
    // class returns its own value from getShapeType, and that value tells which class a
    // ShapeInfoBase pointer may be cast to.
    enum ShapeType : u32 {
        TYPE_BASE = 0,
        TYPE_AREA = 1,
        TYPE_AABB = 2,
        TYPE_OBB = 3,
        TYPE_SPHERE = 4,
        TYPE_CAPSULE = 5,
        TYPE_CYLINDER = 6,
        TYPE_POINT = 7,
        TYPE_LINE = 8,
        TYPE_PANEL = 9,
        TYPE_CONE = 10,
        TYPE_GLOBAL = 11,
    };

    ShapeInfoBase() = default;
    void registerProperties(VxPropertyList* list) override;

    // `other` is of the receiver's class. mIsNativeData is never copied.
    virtual bool copyFrom(const ShapeInfoBase& other);
    // Separate from move: this is a virtual of its own, which the form classes override, while
    // move runs the placeTranslate kernel. A class that changes how it shifts must keep both in
    // step.
    virtual void translate(const VxVector4& offset);
    virtual u32 getShapeType() const { return TYPE_BASE; }
    virtual bool containsPoint(const VxVector4& point) const;
    // Not part of ZONE_SHAPE_FORM_OVERRIDES, so a class with a form has to declare its own
    // override or it keeps this one. ShapeInfoCone keeps this one.
    virtual bool intersectsSegment(const VxLineSegment& seg) const;
    virtual bool intersectsAABB(const VxAABB& box) const;
    // Fills the record and returns its inside flag (Base: false, untouched).
    virtual bool getContact(const VxVector4& point, VxHitResult* out) const;
    // The shape's record of the zone file: mDecay, mIsNativeData, then the
    // class's own fields. read reports a short record.
    virtual bool read(ZoneReader& in);
    virtual void write(VxStreamWriter& out) const;
    // The override macro turns this to true, so only Base and Global, which do not use the macro,
    // report no box. Ask it before relying on getAABB.
    virtual bool hasAABB() const { return false; }
    virtual void getAABB(VxAABB* out) const;
    // Independent of hasAABB: ShapeInfoPoint has a box but no bounding sphere, so one flag cannot
    // stand in for the other.
    virtual bool hasBoundingSphere() const { return false; }
    virtual void getBoundingSphere(VxSphere* out) const;
    virtual VxVector4 getCenterPos() const;
    virtual void setCenterPos(const VxVector4& pos);

    // Placement; `out` is of the receiver's class and receives only the
    // fields the matching in-place form changes.
    void getTranslated(ShapeInfoBase* out, const VxVector4& offset) const { placeTranslate(out, offset); }
    // Passes this shape as its own target, so the kernel reads and writes the same object. A
    // kernel must therefore finish reading a field before it overwrites it.
    void move(const VxVector4& offset) { placeTranslate(this, offset); }
    void getRotated(ShapeInfoBase* out, const VxMatrix& rotation) const { placeRotate(out, rotation); }
    void rotate(const VxMatrix& rotation) { placeRotate(this, rotation); }
    // Unlike the matrix forms this is not inline, and the angles go through the virtual
    // eulerAngles, so an Area drops its tilt here but receives the full matrix when getRotated is
    // called directly.
    void getRotatedEuler(ShapeInfoBase* out, const VxVector4& angles) const;
    void rotateEuler(const VxVector4& angles);
    void getTransformed(ShapeInfoBase* out, const VxMatrix& matrix) const { placeTransform(out, matrix); }
    void transform(const VxMatrix& matrix) { placeTransform(this, matrix); }
    void getTransformedEuler(ShapeInfoBase* out, const VxVector4& angles, const VxVector4& pos) const;
    void transformEuler(const VxVector4& angles, const VxVector4& pos);
    void getTransformedQuat(ShapeInfoBase* out, const VxVector4& quat, const VxVector4& pos) const;
    void transformQuat(const VxVector4& quat, const VxVector4& pos);

    // 0 to 1; never changes the shape.
    virtual f32 getWeight(const VxVector4& point) const;

    // Rotation of the Euler angles (x, y, z radians), rows as the engine's.
    // Square root of the largest squared length of the first three rows.
    static f32 scaleFactor(const VxMatrix& m);

    // First field of the stored record. The box classes add separate Y and Z decays beside it.
    f32 mDecay = 1.0f;
    // Stored as one byte after mDecay; on reading, only the value 1 gives true. Since a copy
    // leaves it alone, the receiver keeps its own flag.
    bool mIsNativeData = false;

protected:
    // The placement kernels; `out` may be this shape.
    virtual void placeTranslate(ShapeInfoBase* out, const VxVector4& offset) const;
    // Area, OBB, Capsule, Cylinder, Line and Panel override this. AABB, Sphere, Point and Cone
    // have no field for an orientation and use this version, as does Global.
    virtual void placeRotate(ShapeInfoBase* out, const VxMatrix& rotation) const;
    // A form class overrides this even where it leaves placeRotate alone, because a matrix also
    // carries a position.
    virtual void placeTransform(ShapeInfoBase* out, const VxMatrix& matrix) const;
    // The angles the Euler placements use (the Area keeps only Y).
    virtual VxVector4 eulerAngles(const VxVector4& angles) const { return angles; }
    // Weight without falloff: the inside test becomes 1 or 0 with nothing between. containsPoint
    // is virtual, so the call uses the test of the actual class.
    f32 containment(const VxVector4& point) const { return containsPoint(point) ? 1.0f : 0.0f; }
};

// An upright prism: four vertices give the outline in XZ, mBottom the floor and mHeight the extent
// along Y. The outline may be concave, and the findings about that are kept in fields beside the
// vertices, so vertex changes should go through setVertex.
class ShapeInfoArea : public ShapeInfoBase {
    VX_DTI_DECLARE(ShapeInfoArea)

public:
    ShapeInfoArea();
    // The macro contains no access specifier, so it must stand below public:. It covers neither
    // the segment test nor the bounding sphere nor the weight, which follow by hand.
    ZONE_SHAPE_FORM_OVERRIDES
    u32 getShapeType() const override { return TYPE_AREA; }
    bool intersectsSegment(const VxLineSegment& seg) const override;
    bool hasBoundingSphere() const override { return true; }
    void getBoundingSphere(VxSphere* out) const override;
    VxVector4 getCenterPos() const override;
    f32 getWeight(const VxVector4& point) const override;

    // The mask wraps the index instead of checking it: 4 gives vertex 0 and 5 gives vertex 1, so
    // the array is never overrun.
    VxVector4 getVertex(u32 i) const { return mVertex[i & 3]; }
    // Keeps the vertex on the floor and analyses the outline again.
    void setVertex(u32 i, VxVector4 point);
    // Same work as setVertex with the value first and the index last. Forwarding means this path
    // renews the outline analysis too.
    void setVertexProp(VxVector4 point, u32 i) { setVertex(i, point); }
    u32 getVertexCount() const { return 4; }
    f32 getBottom() const { return mBottom; }
    void setBottom(f32 bottom);
    f32 getHeight() const { return mHeight; }
    void setHeight(f32 height);

    void analyseOutline();
    void updateCrossPos();
    bool isOutlineConvex() const;
    VxTriangle getTriangle(u32 index) const;
    bool containsPointXZ(const VxVector4& point) const;

    // Can be negative in memory, in which case the prism hangs below mBottom. The zone file code
    // turns such an area over, so a stored record written from here has a height of zero or more.
    f32 mHeight = 100.0f;
    f32 mBottom = 0.0f;
    VxVector4 mVertex[4];
    // This and the next two fields describe the outline and are stored in the record with it.
    // Writing mVertex directly leaves them describing the former outline until it is analysed
    // again.
    VxVector4 mConcaveCrossPos{0.0f, 0.0f, 0.0f, 0.0f};
    u32 mConcaveStatus = 0;
    bool mFlgConvex = true;

protected:
    void placeTranslate(ShapeInfoBase* out, const VxVector4& offset) const override;
    void placeRotate(ShapeInfoBase* out, const VxMatrix& rotation) const override;
    void placeTransform(ShapeInfoBase* out, const VxMatrix& matrix) const override;
    // One floor height and one height cannot express a tilted prism, so only the turn about Y
    // survives: angles (0.3, 1.2, 0.5) become (0, 1.2, 0).
    VxVector4 eulerAngles(const VxVector4& angles) const override { return VxVector4{0.0f, angles.y, 0.0f, 0.0f}; }
};

// A box along the world axes, given by its two extreme corners. It has no orientation field and no
// rotation kernel of its own; a box that must turn is a ShapeInfoOBB.
class ShapeInfoAABB : public ShapeInfoBase {
    VX_DTI_DECLARE(ShapeInfoAABB)

public:
    // Corner codes: two bits per axis, x lowest; 01 minimum side, 10 maximum side.
    enum Corner : u32 {
        // The digits of a name are x, y, z, while the bits run from x upwards. V100 is 0x16,
        // binary 01 01 10: x takes the maximum side, y and z the minimum side.
        V000 = 0x15,
        V100 = 0x16,
        V010 = 0x19,
        V110 = 0x1A,
        V001 = 0x25,
        V101 = 0x26,
        V011 = 0x29,
        V111 = 0x2A,
    };

    ShapeInfoAABB();
    ZONE_SHAPE_FORM_OVERRIDES
    u32 getShapeType() const override { return TYPE_AABB; }
    bool intersectsSegment(const VxLineSegment& seg) const override;
    bool hasBoundingSphere() const override { return true; }
    void getBoundingSphere(VxSphere* out) const override;
    VxVector4 getCenterPos() const override;
    f32 getWeight(const VxVector4& point) const override;

    VxVector4 getCorner(u32 code) const;
    void setCorner(u32 code, const VxVector4& value);
    // Fixes the corner at compile time, which leaves a getter without parameters; each Code yields
    // a distinct member function that can be named on its own.
    template <u32 Code>
    VxVector4 getCornerProp() const {
        return getCorner(Code);
    }
    // Counterpart of getCornerProp with the same Code, so a pair reads and writes the same corner.
    template <u32 Code>
    void setCornerProp(VxVector4 value) {
        setCorner(Code, value);
    }

    VxAABB mAABB;
    // The Y and Z decays are stored whether or not mIsEnableExtendedDecay is set, so switching the
    // flag off does not lose them in a saved zone.
    f32 mDecayY = 1.0f;
    f32 mDecayZ = 1.0f;
    bool mIsEnableExtendedDecay = false;

protected:
    void placeTranslate(ShapeInfoBase* out, const VxVector4& offset) const override;
    void placeTransform(ShapeInfoBase* out, const VxMatrix& matrix) const override;
};

// A box with its own axes, held as a coordinate matrix and extents. Because the matrix carries the
// orientation, this class has a rotation kernel where the AABB has none.
class ShapeInfoOBB : public ShapeInfoBase {
    VX_DTI_DECLARE(ShapeInfoOBB)

public:
    ShapeInfoOBB();
    ZONE_SHAPE_FORM_OVERRIDES
    u32 getShapeType() const override { return TYPE_OBB; }
    bool intersectsSegment(const VxLineSegment& seg) const override;
    bool hasBoundingSphere() const override { return true; }
    void getBoundingSphere(VxSphere* out) const override;
    VxVector4 getCenterPos() const override;
    f32 getWeight(const VxVector4& point) const override;

    // The extent is half the box's size along its own Y axis, so an extent.y of 50 gives a height
    // of 100.
    f32 getHeight() const { return 2.0f * mOBB.extent.y; }
    // Keeps the face on the box's -Y side; a negative height is ignored.
    void setHeight(f32 height);

    VxOBB mOBB;
    f32 mDecayY = 1.0f;
    f32 mDecayZ = 1.0f;
    bool mIsEnableExtendedDecay = false;

protected:
    void placeTranslate(ShapeInfoBase* out, const VxVector4& offset) const override;
    void placeRotate(ShapeInfoBase* out, const VxMatrix& rotation) const override;
    void placeTransform(ShapeInfoBase* out, const VxMatrix& matrix) const override;
};

// A turn about its centre leaves a sphere unchanged, and the class has no rotation kernel of its
// own.
class ShapeInfoSphere : public ShapeInfoBase {
    VX_DTI_DECLARE(ShapeInfoSphere)

public:
    ShapeInfoSphere();
    ZONE_SHAPE_FORM_OVERRIDES
    u32 getShapeType() const override { return TYPE_SPHERE; }
    bool intersectsSegment(const VxLineSegment& seg) const override;
    bool hasBoundingSphere() const override { return true; }
    void getBoundingSphere(VxSphere* out) const override;
    VxVector4 getCenterPos() const override;
    f32 getWeight(const VxVector4& point) const override;

    VxSphere mSphere;

protected:
    void placeTranslate(ShapeInfoBase* out, const VxVector4& offset) const override;
    void placeTransform(ShapeInfoBase* out, const VxMatrix& matrix) const override;
};

// Capsule and cylinder share their record layout and their placement.
class ShapeInfoCapsule : public ShapeInfoBase {
    VX_DTI_DECLARE(ShapeInfoCapsule)

public:
    ShapeInfoCapsule();
    ZONE_SHAPE_FORM_OVERRIDES
    u32 getShapeType() const override { return TYPE_CAPSULE; }
    bool intersectsSegment(const VxLineSegment& seg) const override;
    bool hasBoundingSphere() const override { return true; }
    void getBoundingSphere(VxSphere* out) const override;
    VxVector4 getCenterPos() const override;
    f32 getWeight(const VxVector4& point) const override;

    VxCapsule mCapsule;

protected:
    void placeTranslate(ShapeInfoBase* out, const VxVector4& offset) const override;
    void placeRotate(ShapeInfoBase* out, const VxMatrix& rotation) const override;
    void placeTransform(ShapeInfoBase* out, const VxMatrix& matrix) const override;
};

// Has the same fields as the capsule, two axis ends and a radius, but is a class of its own rather
// than a subclass. A change to one class's record or placement must be made in the other as well.
class ShapeInfoCylinder : public ShapeInfoBase {
    VX_DTI_DECLARE(ShapeInfoCylinder)

public:
    ShapeInfoCylinder();
    ZONE_SHAPE_FORM_OVERRIDES
    u32 getShapeType() const override { return TYPE_CYLINDER; }
    bool intersectsSegment(const VxLineSegment& seg) const override;
    bool hasBoundingSphere() const override { return true; }
    void getBoundingSphere(VxSphere* out) const override;
    VxVector4 getCenterPos() const override;
    f32 getWeight(const VxVector4& point) const override;

    VxCylinder mCylinder;

protected:
    void placeTranslate(ShapeInfoBase* out, const VxVector4& offset) const override;
    void placeRotate(ShapeInfoBase* out, const VxMatrix& rotation) const override;
    void placeTransform(ShapeInfoBase* out, const VxMatrix& matrix) const override;
};

// A position without volume. It can be tested and placed like other forms, but its weight is 0
// everywhere, even at mPos itself.
class ShapeInfoPoint : public ShapeInfoBase {
    VX_DTI_DECLARE(ShapeInfoPoint)

public:
    ShapeInfoPoint() = default;
    ZONE_SHAPE_FORM_OVERRIDES
    u32 getShapeType() const override { return TYPE_POINT; }
    bool intersectsSegment(const VxLineSegment& seg) const override;
    VxVector4 getCenterPos() const override { return mPos; }
    f32 getWeight(const VxVector4&) const override { return 0.0f; }

    VxVector4 mPos{0.0f, 0.0f, 0.0f, 0.0f};

protected:
    void placeTranslate(ShapeInfoBase* out, const VxVector4& offset) const override;
    void placeTransform(ShapeInfoBase* out, const VxMatrix& matrix) const override;
};

// A segment between two ends, with no thickness and so no weight. By default it is 100 long,
// centred on the origin along X.
class ShapeInfoLine : public ShapeInfoBase {
    VX_DTI_DECLARE(ShapeInfoLine)

public:
    ShapeInfoLine() = default;
    ZONE_SHAPE_FORM_OVERRIDES
    u32 getShapeType() const override { return TYPE_LINE; }
    bool intersectsSegment(const VxLineSegment& seg) const override;
    bool hasBoundingSphere() const override { return true; }
    void getBoundingSphere(VxSphere* out) const override;
    VxVector4 getCenterPos() const override;
    f32 getWeight(const VxVector4&) const override { return 0.0f; }

    VxVector4 Position0{-50.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 Position1{50.0f, 0.0f, 0.0f, 0.0f};

protected:
    void placeTranslate(ShapeInfoBase* out, const VxVector4& offset) const override;
    void placeRotate(ShapeInfoBase* out, const VxMatrix& rotation) const override;
    void placeTransform(ShapeInfoBase* out, const VxMatrix& matrix) const override;
};

// A four-sided surface handled as two triangles. It has no core for a weight to fall from, so
// getWeight returns 0 for any point.
class ShapeInfoPanel : public ShapeInfoBase {
    VX_DTI_DECLARE(ShapeInfoPanel)

public:
    ShapeInfoPanel();
    ZONE_SHAPE_FORM_OVERRIDES
    u32 getShapeType() const override { return TYPE_PANEL; }
    bool intersectsSegment(const VxLineSegment& seg) const override;
    bool hasBoundingSphere() const override { return true; }
    void getBoundingSphere(VxSphere* out) const override;
    VxVector4 getCenterPos() const override;
    f32 getWeight(const VxVector4&) const override { return 0.0f; }

    VxTriangle getTriangle(u32 index) const;
    // Swaps vertex 1 and vertex 3.
    void reverseDirection();
    // Rotates the vertex order by one, moving the split diagonal.
    void shiftDiagonal();

    // The order matters: it decides which way the panel faces and which diagonal splits it.
    // Swapping 1 and 3 turns the walk 0, 1, 2, 3 into 0, 3, 2, 1.
    VxVector4 mVertex[4];

protected:
    void placeTranslate(ShapeInfoBase* out, const VxVector4& offset) const override;
    void placeRotate(ShapeInfoBase* out, const VxMatrix& rotation) const override;
    void placeTransform(ShapeInfoBase* out, const VxMatrix& matrix) const override;
};

// An upright form with a separate radius at each end, so equal radii make a cylinder. There is no
// axis field, hence no rotation kernel; the segment test is also the base class's.
class ShapeInfoCone : public ShapeInfoBase {
    VX_DTI_DECLARE(ShapeInfoCone)

public:
    ShapeInfoCone() = default;
    ZONE_SHAPE_FORM_OVERRIDES
    u32 getShapeType() const override { return TYPE_CONE; }
    bool hasBoundingSphere() const override { return true; }
    void getBoundingSphere(VxSphere* out) const override;
    VxVector4 getCenterPos() const override;
    f32 getWeight(const VxVector4& point) const override;

    f32 getHeight() const { return mHeight; }
    void setHeight(f32 height);

    // The members are declared in the order of the stored record, with mPos between the two radii.
    // By default the top is twice as wide as the bottom.
    f32 mHeight = 100.0f;
    f32 mTopRadius = 100.0f;
    VxVector4 mPos{0.0f, 0.0f, 0.0f, 0.0f};
    f32 mBottomRadius = 50.0f;

protected:
    void placeTranslate(ShapeInfoBase* out, const VxVector4& offset) const override;
    void placeTransform(ShapeInfoBase* out, const VxMatrix& matrix) const override;
};

// Covers all space: the point, segment and box tests are constant true. It has no bounds to report
// and no fields of its own, so its record is just the base part. The origin serves as its centre
// because there is no real one.
class ShapeInfoGlobal : public ShapeInfoBase {
    VX_DTI_DECLARE(ShapeInfoGlobal)

public:
    ShapeInfoGlobal() = default;
    u32 getShapeType() const override { return TYPE_GLOBAL; }
    bool containsPoint(const VxVector4&) const override { return true; }
    bool intersectsSegment(const VxLineSegment&) const override { return true; }
    bool intersectsAABB(const VxAABB&) const override { return true; }
    bool getContact(const VxVector4& point, VxHitResult* out) const override;
    VxVector4 getCenterPos() const override { return VxVector4{0.0f, 0.0f, 0.0f, 0.0f}; }
};

}  // namespace nZone

#undef ZONE_SHAPE_FORM_OVERRIDES
