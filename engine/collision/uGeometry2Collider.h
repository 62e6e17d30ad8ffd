#pragma once
// Puts the geometry of one uGeometry2 into the collision system's collider
// pass: the geometries become the parts of the collider's own node, which
// registers each frame as an active collider (told what it hits), a passive
// one (can be hit) or both, as the list's cColliderNodeParam add-on or the
// force flags say. Contacts reported by the pass are kept as records, per
// list index of the pass, until the next move of an active collider.
// The collider pass may call the contact callback from a job thread, but
// never for one collider from two threads at once.

#include "engine/collision/VxArrayEx.h"
#include "engine/collision/cAllocaterIntermediate.h"
#include "engine/collision/cCollisionNode.h"
#include "engine/collision/cOwnerSystem.h"
#include "engine/collision/uGeometry2Base.h"
#include "engine/math/VxShape.h"

class uGeometry2;
class uGeometry2Group;

// How a geometry list registers with the collider pass.
class cColliderNodeParam : public nCollision::cAllocaterIntermediate {
    VX_DTI_DECLARE(cColliderNodeParam)

public:
    cColliderNodeParam() = default;
    ~cColliderNodeParam() override;
    cColliderNodeParam(const cColliderNodeParam&) = delete;
    cColliderNodeParam& operator=(const cColliderNodeParam&) = delete;
    void registerProperties(VxPropertyList* list) override;

    u32 mColliderType = 0xFFFFFFFFu;
    bool mFlgUseActive = false;
    bool mFlgUsePassive = true;
    bool mFlgUsePush = false;
    u32 mGroup = 0xFFFFFFFFu;
    u32 mAttribute = 0xFFFFFFFFu;
    u32 mActiveUseFunctionID = 1;
    VxObject* mpUserDataPtr = nullptr;
    bool mFlgAutoDeleteUserDataPtr = false;

private:
    u16 getVersion() const { return 1; }
};

// The attribute of one geometry's part.
class cColliderGeometryParam : public nCollision::cAllocaterIntermediate {
    VX_DTI_DECLARE(cColliderGeometryParam)

public:
    void registerProperties(VxPropertyList* list) override;
    u32 mAttribute = 0xFFFFFFFFu;

private:
    u16 getVersion() const { return 1; }
};

class uGeometry2Collider : public uGeometry2Base {
    VX_DTI_DECLARE(uGeometry2Collider)

public:
    static constexpr u32 kListsPerRow = 41;

    // One contact the collider pass reported.
    class cContactInfo : public VxObject {
        VX_DTI_DECLARE(cContactInfo)

    public:
        void registerProperties(VxPropertyList* list) override;

        nCollision::cCollisionNodeObject* mpHitActiveNode = nullptr;
        nCollision::cCollisionNodeObject* mpHitPassiveNode = nullptr;
        s32 mHitActiveNodeGeometryIndex = -1;
        s32 mHitPassiveNodeGeometryIndex = -1;
        VxVector4 mPos{0, 0, 0, 0};
        VxVector4 mNormal{0, 0, 0, 0};
        f32 mDistance = 0.0f;
        f32 mToi = 0.0f;
        bool mFind = false;
    };

    // What a node part was registered from.
    class cNodeGeometryInfo : public VxObject {
        VX_DTI_DECLARE(cNodeGeometryInfo)

    public:
        void registerProperties(VxPropertyList* list) override;
        nCollision::cGeometry* mpRegistGeometry = nullptr;
        cColliderGeometryParam* mpRegistGeometryParam = nullptr;
    };

    using OwnerNotify = void (VxObject::*)(nCollision::cCollisionNodeObject* node);

    uGeometry2Collider();
    ~uGeometry2Collider() override;
    uGeometry2Collider(const uGeometry2Collider&) = delete;
    uGeometry2Collider& operator=(const uGeometry2Collider&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void move() override;

    void setAttachGeometry(uGeometry2* unit);
    uGeometry2* getAttachGeometry() const { return mpAttachGeometry; }
    // The node's parts from the unit's geometries, its group and attribute
    // from the list's node parameter.
    void rebuildNode();

    u32 getType() const;
    u32 getActiveUseFunctionID() const;
    bool wantsActive() const;
    bool wantsPassive() const;
    // Every contact record deleted; rows and lists stay.
    void clearContacts();
    // Rows of kListsPerRow lists until list index `index` exists.
    void growContactTable(u32 index);
    // The contact records of one list of the pass (null when none).
    VxArray* getContactList(u32 index) const;
    // The collider pass's event: 0 a contact (kept under the pass's list
    // index), 3 the end of the step (the owner notification).
    void onColliderEvent(u32 code, nCollision::cCollisionNodeObject* node, nCollision::cCollisionNodeObject* other,
                         VxHitResult* contact, u32 userValue, s32 a5, s32 nodeGeometry, s32 otherGeometry, s32 a8);
    // The pass's list index that contacts are filed under.
    u32 currentListIndex() const;

    VxObject* mpOwner = nullptr;
    OwnerNotify mpOwnerNotify = nullptr;
    uGeometry2* mpAttachGeometry = nullptr;
    nCollision::cCollisionNodeObject mColliderNode;
    cColliderNodeParam* mpRegistNodeParam = nullptr;
    VxArray mHitNodeArrayArray;
    bool mFlgForceRegistActive = false;
    bool mFlgForceRegistPassive = false;
    bool mFlgUseResourceType = false;
    u32 mDefaultType = 0xFFFFFFFFu;
    bool mFlgUseResourceAttribute = false;
    u32 mDefaultAttribute = 0xFFFFFFFFu;
    bool mFlgUseResourceActiveUseFunctionID = false;
    u32 mDefaultActiveUseFunctionID = 1;

private:
    u32 mUniqueGroup = 0;
    VxObject* getAttachProperty() const;
    void setAttachProperty(VxObject* object);
};

// One collider per unit of a uGeometry2Group, moved by this unit.
class uGeometry2GroupCollider : public uGeometry2Base {
    VX_DTI_DECLARE(uGeometry2GroupCollider)

public:
    uGeometry2GroupCollider();
    ~uGeometry2GroupCollider() override;
    uGeometry2GroupCollider(const uGeometry2GroupCollider&) = delete;
    uGeometry2GroupCollider& operator=(const uGeometry2GroupCollider&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void move() override;
    void draw(cDraw* draw) override;

    void setGroupUnit(uGeometry2Group* group);
    uGeometry2Group* getGroupUnit() const { return mpGeometryGroupUnit; }
    void rebuildColliders();
    u32 getColliderCount() const { return mNodeArray.getLength(); }
    uGeometry2Collider* getCollider(u32 i) const;
    void setOwner(VxObject* owner) { mOwnerSystem.setOwner(owner); }

    nCollisionUtil::cOwnerSystem mOwnerSystem;
    uGeometry2Group* mpGeometryGroupUnit = nullptr;
    bool mFlgRegistCollider = true;
    VxArray mNodeArray;
    VxCollisionUtil::VxDtiObject mColliderDTI;

private:
    VxObject* getGroupProperty() const;
    void setGroupProperty(VxObject* object);
};
