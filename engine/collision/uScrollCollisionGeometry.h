#pragma once
// Scroll collider: a set of convex shapes authored in a local frame and
// carried through the world by a move matrix that may change every frame (a
// moving platform, a board, a body part that follows a model). The unit
// holds its shape elements, a scroll filter (type and group; the group index
// picks the registry trees), the move matrix and the world box of its active
// elements. It registers with the collision system at start-up and asks for
// removal when killed; the system runs its collision update once a frame.
// It can follow an owner: it dies with it, and with auto-sync it takes the
// owner's position and rotation as its move matrix.
// Frame thread (or the unit's move line) only.

#include "engine/collision/cScrCollisionMoveMatrix.h"
#include "engine/collision/sCollisionSbcObject.h"
#include "engine/collision/uScrollCollision.h"
#include "engine/core/VxArray.h"
#include "engine/math/VxShape.h"
#include "engine/scene/UnitLink.h"

class VxGeomConvex;
class VxGeometry;

class uScrollCollisionGeometry : public uScrollCollision {
    VX_DTI_DECLARE(uScrollCollisionGeometry)

public:
    // One shape element, in the collider's local frame.
    class cGeometryInfo : public VxObject {
        VX_DTI_DECLARE(cGeometryInfo)

    public:
        // A sphere at the origin of radius 100; the collision system's
        // default attribute word (0x3fffffff without a system).
        cGeometryInfo() : cGeometryInfo(nullptr, 0) {}
        cGeometryInfo(uScrollCollisionGeometry* owner, u32 index);
        ~cGeometryInfo() override;
        cGeometryInfo(const cGeometryInfo&) = delete;
        cGeometryInfo& operator=(const cGeometryInfo&) = delete;

        void registerProperties(VxPropertyList* list) override;

        // A new shape of the kind (5, 6, 7, 8 or 11) fitted to the current
        // shape's bounding sphere; other kinds keep the shape.
        void setType(u32 kind);
        u32 getType() const;
        // Takes ownership of the shape.
        void setGeometry(VxGeometry* shape);
        // setType to the shape's kind, then copies its values.
        void copyGeometry(const VxGeometry& shape);
        // Attribute, UserAttr0-3 and the three further words.
        void setAttributes(const u32 block[8]);
        const u32* getAttributes() const { return &Attribute; }

        uScrollCollisionGeometry* mpOwner = nullptr;
        u32 mElementIndex = 0;
        VxGeometry* Geometry = nullptr;
        VxAABB mBounds{};
        u32 Attribute = 0x3fffffffu;
        u32 UserAttr0 = 0, UserAttr1 = 0, UserAttr2 = 0, UserAttr3 = 0;
        u32 mExtraAttr[3] = {0, 0, 0};
        bool Active = true;

    private:
        VxGeometry* getGeometryProperty() const { return Geometry; }
        void setGeometryProperty(VxGeometry* shape) { setGeometry(shape); }
    };

    uScrollCollisionGeometry();
    ~uScrollCollisionGeometry() override;

    void registerProperties(VxPropertyList* list) override;
    // Registers with the running collision system, then updateBounds.
    void startup() override;
    // Asks for removal, then dies (a fixed or finished unit stays as it is).
    void kill() override;
    // Translates every element's shape, unless an owner carries the unit.
    void shiftOrigin(const VxVector4& offset, const VxVector4& total) override;

    // The per-frame step the collision system runs: follows the owner,
    // applies a reserved matrix, refreshes the box and refiles the unit.
    virtual void updateCollision();
    // Element boxes and the unit's world box.
    virtual void updateBounds();
    // The matrix for the next update; stop places the unit without a sweep.
    void reserveMatrix(const VxMatrix& matrix, bool stop);

    void setOwner(VxObject* owner);
    void clearOwner();
    VxObject* getOwner() const;

    // Shrinking deletes elements from the end; growing appends new ones.
    void setGeometryCount(u32 n);
    u32 getGeometryCount() const { return mColliderGeometryArray.getLength(); }
    VxGeometry* getGeometry(u32 i);
    const VxGeometry* getGeometryConst(u32 i) const;
    // Element i; i must be below the count.
    cGeometryInfo* getGeometryInfo(u32 i);
    const cGeometryInfo* getGeometryInfoConst(u32 i) const;
    const VxAABB* getGeometryBounds(u32 i) const;
    const u32* getGeometryAttributes(u32 i) const;
    bool isGeometryActive(u32 i) const;

    const VxAABB& getBounds() const { return mCollisionBox; }
    u8 getScrollGroupIndex() const { return mFilter.mGroupIndex; }
    bool isMoveMatrixSet() const { return mMoveMatrix.mValid != 0; }
    bool isMoveMatrixStop() const { return mMoveMatrix.mStill != 0; }
    bool isMoving() const { return mMoveMatrix.mValid && !mMoveMatrix.mStill; }
    bool matchesFilter(u32 typeMask, u32 groupMask) const { return mFilter.passes(typeMask, groupMask); }
    void copyFilter(const nCollision::cScrCommonFilter& filter) {
        mFilter.mScrType = filter.mScrType;
        mFilter.mGroupMask = filter.mGroupMask;
    }
    void setStopSetControl(bool on) { mFlgStopSetControl = on; }

    VxObject* mpOwner = nullptr;
    VxObject* mpPlusData = nullptr;
    VxArray mColliderGeometryArray;
    // World box of the active elements.
    VxAABB mCollisionBox{};
    nCollision::cScrCommonFilter mFilter;
    nCollision::cScrCollisionMoveMatrix mMoveMatrix;
    VxMatrix mReserveMatrix{};
    bool mFlgReserveResetSet = true;
    bool mFlgReserveMatrixSet = false;
    bool mFlgAutoSync = false;
    bool mFlgAutoSyncEnableMove = false;
    VxVector4* mpLastOwnerPos = nullptr;
    VxVector4* mpLastOwnerQuat = nullptr;
    bool mFlgAlwayUpdate = false;
    bool mFlgUpdateOnce = false;
    bool mFlgStopSet = true;
    bool mFlgEnableOwner = false;
    bool mOwnerIsCoord = false;
    bool mOwnerIsUnit = false;
    bool mFlgStopSetControl = false;
    // The registry this unit is filed in and its record there.
    sCollision::SbcObject* mpRegistry = nullptr;
    sCollision::SbcObject::cRegisterInfo* mpRegisterInfo = nullptr;

private:
    void syncWithOwner();
    void applyReservedMatrix();
    cGeometryInfo* element(u32 i) const { return static_cast<cGeometryInfo*>(mColliderGeometryArray.get(i)); }

    u32 getScrollGroupProperty() const { return mFilter.mGroupMask; }
    void setScrollGroupProperty(u32 mask) { mFilter.setGroup(mask); }
    u8 getScrollGroupIndexProperty() const { return mFilter.mGroupIndex; }
    void setScrollGroupIndexProperty(u8 index) { mFilter.setGroupIndex(index); }
    bool getAutoSyncProperty() const { return mFlgAutoSync; }
    void setAutoSyncProperty(bool on);
    VxMatrix getMoveMatrixProperty() const;
    void setMoveMatrixProperty(const VxMatrix& m);
    void resetMatrix() { mMoveMatrix.setMatrix(nullptr, true, false); }

    // Follows a unit owner's deletion.
    UnitLink mOwnerLink;
};
