#pragma once
// Flat-capped cylinder shape object (kind 9): the zone system builds its
// query geometry from it. Besides the data it answers its bounds, a
// transformed copy, its centre, its convex support point and the point and
// segment tests of the math layer. Any thread; no shared state.

#include "engine/collision/VxGeometry.h"

class VxGeomCylinder : public VxGeomConvex {
    VX_DTI_DECLARE(VxGeomCylinder)

public:
    static constexpr u32 TYPE_CYLINDER = 9;

    // An empty cylinder (all zero).
    VxGeomCylinder();
    // From a plain record; w words become 0.
    explicit VxGeomCylinder(const VxCylinder& record);

    void registerProperties(VxPropertyList* list) override;

    // The box of the two end points grown by the radius.
    bool getAABB(VxAABB* out) const override;
    // Midpoint, half the length plus the radius.
    bool getBoundingSphere(VxSphere* out) const override;
    // This cylinder becomes `source` transformed by the row-vector matrix:
    // end points through the matrix, the radius scaled by the longest of the
    // three axis rows (all four components counted).
    bool transform(const VxGeometry& source, const VxMatrix& matrix) override;
    // End points and radius of another cylinder or a capsule; false (and
    // nothing changed) for any other shape.
    bool copyFrom(const VxGeometry& other) override;
    // Midpoint of the end points, w 0.
    VxVector4 getCenter() const override;
    // The point of the cylinder farthest along d: the end cap whose centre
    // lies farther along d, out by the radius across the axis.
    VxVector4 getSupport(const VxVector4& d) const;
    using VxGeomConvex::coreSupport;
    using VxGeomConvex::getCenter;
    VxVector4 coreSupport(const VxVector4& d) const override { return getSupport(d); }
    // End points and radius multiplied.
    void scale(f32 factor) override;
    void translate(const VxVector4& offset) override;

    bool intersectsPoint(const VxVector4& point) const;
    bool intersectsLineSegment(const VxLineSegment& segment) const;
    // Fills the caller's record from the cylinder's point contact.
    bool contactPoint(const VxVector4& point, VxHitResult* out) const;

    VxCylinder mCylinder;

protected:
    u32 streamSlots(f32** slots) override;
    bool acceptStream(const f32* values, u32 count) const override;
};
