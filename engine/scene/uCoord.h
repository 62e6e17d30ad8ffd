#pragma once
// A unit with a transform: position, rotation (a quaternion with an Euler
// view in one of six rotation orders), scale, an optional parent and the
// local and world matrices (4 x 4, row vectors, translation in row 3).
//
// Rotation orders (mOrder): 0 Rx*Ry*Rz, 1 Rx*Rz*Ry, 2 Ry*Rx*Rz, 3 Ry*Rz*Rx,
// 4 Rz*Rx*Ry, 5 Rz*Ry*Rx; any other order reads as zero angles and writes
// the identity rotation.
//
// The parent is held through a UnitLink: it reads null from the first frame
// start after the parent stopped being new or active, and never points at a
// deleted unit. updateWorldMatrix drops a parent that is no longer new or
// active for good.
//
// Parent modes (mParentFlags), applied to world = local * parent matrix:
//   0 position only: rows 0-2 become the identity
//   1 rotation without scale: rows 0-2 normalised (rows shorter than 2^-23 stay)
//   2 scale without rotation: rows 0-2 become diagonal with the row lengths
//   3 and up: the product unchanged
// and then rows 0, 1, 2 are multiplied by mScale.x, y, z. The base move does
// not update the matrices: derived classes call updateLocalMatrix and then
// updateWorldMatrix when they need them.

#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"

class uCoord : public cUnit {
    VX_DTI_DECLARE(uCoord)

public:
    uCoord();
    ~uCoord() override;

    void registerProperties(VxPropertyList* list) override;
    // Adds the offset to the world matrix's translation, and to mPos only
    // when the unit has no parent.
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;

    // Stores the parent and the parent's matrix number (below 0: the
    // parent's own world matrix), nothing else.
    virtual void setParent(uCoord* parent, s32 parentNo);
    // Rotation of mQuat with mPos in row 3; scale is not part of it.
    virtual void updateLocalMatrix();
    virtual void updateWorldMatrix();
    // The world matrix, for any number.
    virtual const VxMatrix* getWorldMatrix(s32 number);

    // Euler angles of mQuat in the unit's rotation order (w 0).
    VxVector4 getAngle() const;
    // mQuat from Euler angles (x, y, z) in the unit's rotation order.
    void setAngle(const VxVector4& angle);
    // Replaces the y angle of the Euler view.
    void setAngleY(f32 y);

    uCoord* getParent() const { return static_cast<uCoord*>(mParentLink.get()); }
    const VxMatrix& getLocalMatrix() const { return mLocalMatrix; }

    s32 mParentNo = -1;
    u16 mOrder = 4;
    u16 mParentFlags = 3;
    VxVector4 mPos{0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mQuat{0.0f, 0.0f, 0.0f, 1.0f};
    VxVector4 mScale{1.0f, 1.0f, 1.0f, 0.0f};

protected:
    VxMatrix mLocalMatrix = vxIdentity();
    VxMatrix mWorldMatrix = vxIdentity();

private:
    // The "mpParent" property: a new parent, the matrix number kept.
    void setParentProperty(uCoord* parent) { setParent(parent, mParentNo); }
    const VxVector4* getAngleProperty(VxVector4* scratch) const;
    u32 getOrderProperty() const { return mOrder; }
    void setOrderProperty(u32 order) { mOrder = static_cast<u16>(order); }
    u32 getParentFlagsProperty() const { return mParentFlags; }
    void setParentFlagsProperty(u32 flags) { mParentFlags = static_cast<u16>(flags); }

    UnitLink mParentLink;  // mpParent
};
