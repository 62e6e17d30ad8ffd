#pragma once
// The small records that every scroll-collision object carries: its filter
// (scroll type and group) and its move matrix (the world matrix of this
// frame, of the previous frame and half-way between, each with its
// inverse), so that swept tests can run against one frame's motion.

#include "engine/core/VxObject.h"
#include "engine/math/VxVector.h"

namespace nCollision {

class cScrCommonFilter : public VxObject {
    VX_DTI_DECLARE(cScrCommonFilter)

public:
    // The lowest set bit of the mask becomes the group (group 0 for 0).
    void setGroup(u32 mask);
    // Indices of 32 and above keep the index but get the mask 1.
    void setGroupIndex(u8 index);
    // A query's masks pass the filter when both share a bit with it.
    bool passes(u32 scrTypeMask, u32 scrGroupMask) const {
        return (scrTypeMask & mScrType) != 0 && (scrGroupMask & mGroupMask) != 0;
    }

    // "mScrType", "ScrGroup" (the mask, written through setGroup) and
    // "ScrGroup(Index)" (written through setGroupIndex).
    void registerProperties(VxPropertyList* list) override;
    // The same three values under the owner's labels; the group and its
    // index carry attribute 0x10000, so copies that skip it leave them.
    void registerLabeledProperties(VxPropertyList* list, const char* typeLabel, const char* groupLabel,
                                   const char* indexLabel);
    u32 getGroupProperty() const { return mGroupMask; }
    u32 getGroupIndexProperty() const { return mGroupIndex; }
    void setGroupIndexProperty(u32 index) { setGroupIndex(static_cast<u8>(index)); }
    u8 getGroupIndexByte() const { return mGroupIndex; }

    u32 mScrType = 0xFFFFFFFFu;
    u32 mGroupMask = 1;
    u8 mGroupIndex = 0;
};

class cScrCollisionMoveMatrix : public VxObject {
    VX_DTI_DECLARE(cScrCollisionMoveMatrix)

public:
    enum Slot : u32 { SLOT_CURRENT = 0, SLOT_HALFWAY = 1, SLOT_PREVIOUS = 2 };
    enum Transition : int {
        KEPT = 0,
        PLACED_STILL = 1,
        REMOVED_STILL = 2,
        PLACED_MOVING = 3,
        REMOVED_MOVING = 4,
        STARTED_MOVING = 5,
        STOPPED_MOVING = 6,
    };

    cScrCollisionMoveMatrix();

    // Places the object (null: it leaves and the record resets). With
    // detectStill, a matrix equal to the current one within 2^-23 per
    // element (or the first placement) counts as a placement without
    // motion; otherwise still says so. A still placement makes all three
    // slots the new matrix; a move keeps the old current matrix as the
    // previous one and puts the half-way matrix between them.
    int setMatrix(const VxMatrix* m, bool still, bool detectStill);
    // No matrix, still, every slot the identity.
    void reset();
    // The slot's matrix and its inverse (rigid unless mFullInverse).
    void setSlotMatrix(const VxMatrix& m, u32 slot);

    const VxMatrix* getMatrix(u32 slot) const { return &mMatrix[slot < 3 ? slot : 0]; }
    const VxMatrix* getInvMatrix(u32 slot) const { return &mInvMatrix[slot < 3 ? slot : 0]; }

    u8 mValid = 0;
    u8 mStill = 1;
    u8 mForceStill = 1;
    u8 mFullInverse = 0;

private:
    VxMatrix mMatrix[3];
    VxMatrix mInvMatrix[3];
};

// The rigid inverse: transposed rotation, negated rotated translation.
VxMatrix vxRigidInverse(const VxMatrix& m);
// The engine-wide identity that cleared hit records point at.
const VxMatrix* collisionIdentity();

}  // namespace nCollision
