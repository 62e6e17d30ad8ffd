#pragma once
// A geometry attached to a model: its shape (Geometry) is given in the
// space of a model joint or of the model itself, and the geometry keeps the
// same shape in world space (mpAttachGeometry, of the local shape's class),
// which is what the collision tests see. The attach mode says how the shape
// follows the joints:
//   0, 2  transformed by the attach matrices (mode 0: the model's own)
//   1     moved by their translations, axes kept
//   3     placed on their translations
//   4     spheres transformed, capsules spanned between the two joints,
//         other shapes kept as they are
//   5+    spheres transformed by the identity, other shapes kept
// A line-swept sphere spans from where its point was at the previous update
// to where it is now. The world setters invert the mapping, so an editor can
// place the world shape and store the local one that yields it.
// One thread works on one geometry at a time.

#include "engine/collision/cGeometry.h"
#include "engine/math/VxShape.h"

class uModel;

namespace nCollision {

class cGeometryJoint : public cGeometry {
    VX_DTI_DECLARE(cGeometryJoint)

public:
    static constexpr u32 kNoJoint = 0xFFFFFFFFu;

    // World value of the capsule, the cylinder and the swept line.
    using Capsule = VxCapsule;

    cGeometryJoint() = default;
    ~cGeometryJoint() override;

    void registerProperties(VxPropertyList* list) override;

    // World update then its box, when active and with a shape.
    void update() override;
    // From another joint geometry: the geometry's copy, the world shape, the
    // attach settings, the free object, the model.
    void copy(const cObjectBase& other) override;
    // Becoming active refreshes the world shape.
    void setActive(bool active) override;
    // The box of the world shape.
    void updateAABB() override;
    // Rebuilds mpAttachGeometry from the local shape.
    void onShapeChanged() override;
    // The default shape of the kind (centre 0, radius 1), owned; nothing
    // when the geometry owns a shape of the kind already.
    void setShapeKind(u32 kind) override;
    virtual void copyWith(const cGeometryJoint& other, bool copyFree, bool copyFreeObject);

    // A new free object of the class (none for null); nothing when the free
    // object already has it.
    void setFreeObjectClass(VxDTI* dti);

    // ---- World shape ----
    VxMatrix getAttachMatrix(u32 jointNo) const;
    VxVector4 getAttachScale() const;
    f32 getAttachUniformScale() const;

    VxSphere getWorldSphere() const;
    Capsule getWorldCapsule() const;
    Capsule getWorldCylinder() const;
    Capsule getWorldSweptLine() const;
    VxSphere getWorldSweptSphere() const;
    VxOBB getWorldOBB() const;
    void setWorldSphere(const VxSphere& world);
    void setWorldCapsule(const Capsule& world);
    void setWorldCylinder(const Capsule& world);
    void setWorldSweptLine(const Capsule& world);
    void setWorldSweptSphere(const VxSphere& world);
    void setWorldOBB(const VxOBB& world);
    VxVector4 getWorldCenter() const;
    void setWorldCenter(const VxVector4& point);

    void updateWorldGeometry();
    // Collapses a swept sphere onto its present position.
    void resetSweep();

    u8 getAttachMode() const { return mAttachMode; }
    void setAttachMode(u8 mode) { mAttachMode = mode; }

    VxGeometry* mpAttachGeometry = nullptr;
    u8 mAttachMode = 0;
    u32 mJointNo[2] = {kNoJoint, kNoJoint};
    bool mUseModelScale = true;
    u32 Free0 = 0, Free1 = 0, Free2 = 0, Free3 = 0;
    VxObject* mpFreeObject = nullptr;
    VxVector4 mBeforeAttachPos0{0, 0, 0, 0};
    uModel* mpModel = nullptr;
    u32 ID = 0xFFFFFFFFu;

private:
    u32 getAttachModeProperty() const { return mAttachMode; }
    void setAttachModeProperty(u32 mode) { mAttachMode = static_cast<u8>(mode); }
    VxCylinder getWorldCylinderProperty() const;
    void setWorldCylinderProperty(const VxCylinder& value);
    u32 localKind() const { return getShapeKind(); }
    VxVector4 mapPoint(const VxVector4& p, const VxMatrix& m) const;
    VxVector4 unmapPoint(const VxVector4& p, const VxMatrix& m) const;
    Capsule capsuleLike(u32 kind, bool bothOnJoint0) const;
    void setCapsuleLike(u32 kind, const Capsule& world, bool bothOnJoint0);
    void copyFreeObjectFrom(const cGeometryJoint& other);
};

// Copies each property of from into the matching record of to (both of one
// class, same list order); false when the classes differ.
bool copyObjectProperties(const VxObject* from, VxObject* to);

}  // namespace nCollision
