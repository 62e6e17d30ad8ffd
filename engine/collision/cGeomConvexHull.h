#pragma once
// Convex hull shape (kind 10): a hull resource placed in the world by a 4x4
// transform (row vectors) after a local offset. It answers the convex shape
// queries: support point (a greedy walk on the hull's vertex graph from
// vertex 0), box and bounding sphere; pair tests go through the support-
// based solvers. Any thread may query; setters need the shape to themselves.

#include "engine/collision/VxGeometry.h"

class cResource;
class rConvexHull;

class cGeomConvexHull : public VxGeomConvex {
    VX_DTI_DECLARE(cGeomConvexHull)

public:
    cGeomConvexHull();
    ~cGeomConvexHull() override;
    cGeomConvexHull(const cGeomConvexHull&) = delete;
    // Transform, inverse, offset and hull (one reference taken).
    cGeomConvexHull& operator=(const cGeomConvexHull& other);

    // "Resource", "Transform".
    void registerProperties(VxPropertyList* list) override;

    // The zero vector without a hull or vertices.
    VxVector4 getSupport(const VxVector4& d) const;
    using VxGeomConvex::coreSupport;
    using VxGeomConvex::getCenter;
    VxVector4 coreSupport(const VxVector4& d) const override { return getSupport(d); }
    // The centre of the bounding sphere; the origin without a hull.
    VxVector4 getCenter() const override;
    // False (nothing written) without a hull.
    bool getAABB(VxAABB* out) const override;
    bool getBoundingSphere(VxSphere* out) const override;
    // This transform becomes the source's times m.
    void transform(const cGeomConvexHull& source, const VxMatrix& m);
    bool transform(const VxGeometry& source, const VxMatrix& m) override;
    // The transform and its inverse; offset and hull stay.
    void copyFrom(const cGeomConvexHull& source);
    bool copyFrom(const VxGeometry& other) override;

    void setTransform(const VxMatrix& m);
    const VxMatrix& getTransform() const { return mTransform; }
    void setResource(rConvexHull* hull);
    rConvexHull* getResource() const { return mpHull; }

    VxVector4 mOffset{0, 0, 0, 0};
    VxMatrix mTransform = vxIdentity();
    VxMatrix mInverse = vxIdentity();
    rConvexHull* mpHull = nullptr;

private:
    VxVector4 mapPoint(const VxVector4& p) const;
    cResource* getResourceProperty() const;
    void setResourceProperty(cResource* const* resource);
    VxMatrix getTransformProperty() const { return mTransform; }
};
