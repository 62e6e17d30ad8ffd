#pragma once
// Collision objects that belong to something: the root cObjectBase and the
// geometries a collision node holds. A geometry wraps one shape (any
// VxGeometry), may own it, and caches the shape's box; the expansion adds an
// attribute mask, a user identifier and a user object. Shape helpers used by
// the nodes (boxes, copies, default shapes by kind, pair tests) live here too.
// No locks: one thread works on one geometry at a time.

#include "engine/core/VxObject.h"
#include "engine/math/VxShape.h"

class VxGeometry;
class VxStreamReader;
class VxStreamWriter;

namespace nCollision {

// Root of the collision objects and the geometries.
class cObjectBase : public VxObject {
    VX_DTI_DECLARE(cObjectBase)

public:
    cObjectBase() = default;
    // "Active" bool.
    void registerProperties(VxPropertyList* list) override;

    // The compact binary form (little-endian): here the Active byte; each
    // class appends its own fields. A byte read past the end of the data
    // reads as 0.
    virtual bool read(VxStreamReader* reader);
    virtual bool write(VxStreamWriter* writer);
    virtual void update() {}
    virtual void copy(const cObjectBase& other) { Active = other.Active; }
    virtual bool isActive() const { return Active; }
    virtual void setActive(bool active) { Active = active; }

    bool Active = true;
};

class cGeometry : public cObjectBase {
    VX_DTI_DECLARE(cGeometry)

public:
    cGeometry() = default;
    ~cGeometry() override;
    cGeometry(const cGeometry&) = delete;
    cGeometry& operator=(const cGeometry&) = delete;

    // "Type", "Active", "LocalAllocate", "GeometryAABB", "Geometry".
    void registerProperties(VxPropertyList* list) override;

    // Active, the shape's class id (0 none) and its own form, the box.
    // Reading replaces the shape by one of the class read (owned, also when
    // there is none); false for a class id that is no shape class.
    bool read(VxStreamReader* reader) override;
    bool write(VxStreamWriter* writer) override;
    // updateAABB when active.
    void update() override;
    // From another geometry: Active, its shape (copied when it owns it,
    // shared otherwise) and its box.
    void copy(const cObjectBase& other) override;

    // The shape's box, w cleared; nothing without a shape.
    virtual void updateAABB();
    virtual void onShapeChanged() {}
    // A shape of the kind, sized from the old shape's bounding sphere
    // (centre 0, radius 50 without one); an unknown kind leaves no shape.
    virtual void setShapeKind(u32 kind);

    // With copyShape the geometry owns a copy (assigned in place onto an
    // owned shape of the same kind); without it the geometry refers to the
    // shape. A null shape clears.
    void setShape(VxGeometry* shape, bool copyShape);
    void clearShape();
    VxGeometry* getShape() const { return Geometry; }
    u32 getShapeKind() const;

    VxGeometry* Geometry = nullptr;
    bool LocalAllocate = false;
    VxAABB GeometryAABB{};

private:
    void releaseShape();
    VxGeometry* getShapeProperty() const { return Geometry; }
    void setShapeProperty(VxGeometry* shape);
};

class cGeometryExpansion : public cGeometry {
    VX_DTI_DECLARE(cGeometryExpansion)

public:
    cGeometryExpansion() = default;
    ~cGeometryExpansion() override;

    void registerProperties(VxPropertyList* list) override;
    // The geometry's form, Attribute, UserID, AutoDelete, then the user
    // object: its class id (0 none) and the object as an object file.
    bool read(VxStreamReader* reader) override;
    bool write(VxStreamWriter* writer) override;
    // The geometry's copy, then Attribute, UserID and the user pointer
    // (AutoDelete stays).
    void copy(const cObjectBase& other) override;
    // Deletes the old user object when owned and different.
    void setUserPtr(VxObject* object);

    u32 Attribute = 0xFFFFFFFFu;
    u32 UserID = 0xFFFFFFFFu;
    VxObject* mpUserPtr = nullptr;
    bool AutoDelete = false;

private:
    u32 getUserPtrAddr() const;
};

// Shape helpers.
// The shape's axis-aligned box (w 0); a ray's box is open (+-3.4028235e38)
// towards the axes its direction runs along; false for other kinds without
// one.
bool getShapeAABB(const VxGeometry& shape, VxAABB* out);
// The shape's bounding sphere; false for unbounded kinds (a ray among them).
bool getShapeBoundingSphere(const VxGeometry& shape, VxSphere* out);
// A new shape of the same class holding the same values, or null.
VxGeometry* cloneShape(const VxGeometry& shape);
// Moves a shape by the offset's x, y and z; other kinds stay.
void translateShape(VxGeometry* shape, const VxVector4& offset);
// Copies the values of a shape of the same kind; false otherwise.
bool assignShape(VxGeometry* to, const VxGeometry& from);
// A shape's own binary form: its kind word, the margin of a convex shape,
// then its points and sizes as four-float vectors. Reading fails on a kind
// word other than the shape's own (or for a class without a form here).
bool writeShape(VxStreamWriter* writer, const VxGeometry& shape);
bool readShape(VxStreamReader* reader, VxGeometry* shape);
// An object (its class id, 0 for none, then the object as an object file)
// as the collision objects carry their user objects.
bool writeUserObject(VxStreamWriter* writer, VxObject* object, u16 formatId);
// True with *out null for id 0; false for an id of no class, a class that
// makes no object or a file that does not load (nothing is kept then). The
// file's format id is formatIdOf(the new object), 0 without it.
bool readUserObject(VxStreamReader* reader, VxObject** out, u16 (*formatIdOf)(VxObject*) = nullptr);
// A shape of the kind sized around c with radius r, or null for a kind this
// engine has no shape for.
VxGeometry* makeShapeOfKind(u32 kind, const VxVector4& c, f32 r);
// True when the two convex shapes overlap; the records (either may be null)
// get a contact point on each shape and the direction from A to B. Pairs of
// spheres, capsules, boxes and triangles with a solid run their own contact
// routine through the shape dispatch (VxShapeDispatch.h); the other convex
// pairs the convex-distance search. A ray or vertical ray on either side runs
// its ray test (cGeometryRay.h).
bool testShapeOverlap(const VxGeometry& a, const VxGeometry& b, VxHitResult* resultA, VxHitResult* resultB);
// True when A moving by motionA meets B moving by motionB; param is the
// fraction of the motion at the first touch. With a ray or vertical ray on
// either side the motions are not used: the ray test answers.
bool testShapeSweep(const VxGeometry& a, const VxVector4& motionA, const VxGeometry& b, const VxVector4& motionB,
                    VxHitResult* resultA, VxHitResult* resultB);

}  // namespace nCollision
