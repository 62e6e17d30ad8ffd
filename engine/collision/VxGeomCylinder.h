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
    void getAABB(VxAABB* out) const;
    // This cylinder becomes `source` transformed by the row-vector matrix:
    // end points through the matrix, the radius scaled by the longest of the
    // three axis rows (all four components counted).
    void transform(const VxGeomCylinder& source, const VxMatrix& matrix);
    // End points and radius of another cylinder or a capsule; false (and
    // nothing changed) for any other shape.
    bool copyFrom(const VxGeometry& other);
    // Midpoint of the end points, w 0.
    VxVector4 getCenter() const;
    // The point of the cylinder farthest along d.
    VxVector4 getSupport(const VxVector4& d) const;

    bool intersectsPoint(const VxVector4& point) const;
    bool intersectsLineSegment(const VxLineSegment& segment) const;
    // Fills the caller's record from the cylinder's point contact.
    bool contactPoint(const VxVector4& point, VxHitResult* out) const;

    VxCylinder mCylinder;
};
