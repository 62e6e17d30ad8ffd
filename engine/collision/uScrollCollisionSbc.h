#pragma once
// Puts a collision mesh resource into the collision system as a registered
// collision object and carries it along with an owner model: with the
// model's position and rotation, with one of its joints, or with a full
// world matrix, optionally offset. Each frame it decides whether the object
// is placed, swept from its last pose, reset or left alone, and it can tie
// the object's active flag to the owner's; it acts on the whole object or
// on one part. Runs on its move line, after its owner's.

#include "engine/collision/uScrollCollision.h"
#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"

class rCollision;
class uModel;
class cResource;

class uScrollCollisionSbc : public uScrollCollision {
    VX_DTI_DECLARE(uScrollCollisionSbc)

public:
    enum LimitMode : u32 { LIMIT_OBJECT = 0, LIMIT_PART_INDEX = 1, LIMIT_PART_ID = 2 };
    enum OffsetMode : u32 { OFFSET_NONE = 0, OFFSET_ADD = 1, OFFSET_ROTATED = 2 };

    uScrollCollisionSbc() = default;
    ~uScrollCollisionSbc() override;

    void registerProperties(VxPropertyList* list) override;
    void move() override;

    // Refused (owner cleared) when the model moves on this unit's line or a
    // later one.
    void setOwner(uModel* model);
    uModel* getOwner() const;
    // Registers the resource as a collision object (keeping the old one's
    // type and group), replacing the one held.
    void setResource(rCollision* resource);
    rCollision* getResource() const { return mpResource; }
    // False without an object or while owner move sync is on.
    bool setObjectActive(bool active);
    bool isObjectActive() const;

    void setUseJointIndex(bool on);
    void setUseJointNo(bool on);
    void connectOn();
    void connectOff();

    // The followed joint, or null (not connected, no model, a joint the
    // model lacks).
    const void* getConnectedJoint() const;
    VxVector4 getPosition() const;
    VxVector4 getRotation() const;
    VxMatrix getWorldMatrix() const;

    s32 mSbcHandle = -1;
    VxVector4 mOffset{0, 0, 0, 0};
    VxVector4 mPos{0, 0, 0, 0};
    VxVector4 mQt{0, 0, 0, 1};
    VxMatrix mWMat = vxIdentity();
    bool mKeepRegistration = false;
    bool mOwnerGiven = false;
    bool mWasActive = false;
    u8 mLastStop = 1;
    bool mConnectModelJoint = false;
    bool mConnectByIndex = false;
    u32 mJointIndex = 0;
    u32 mJointNo = 0;
    u32 mOffsetMode = OFFSET_NONE;
    bool mConnectByNo = false;
    bool mUseWorldMatrix = false;
    bool mEraseWorldMatrixScale = false;
    bool mOwnerMoveSync = true;
    u32 mLimitMode = LIMIT_OBJECT;
    u32 mTargetPartsIndex = 0;
    u32 mTargetPartsID = 0;
    bool mFlgNextForceUpdate = false;
    bool mFlgNextForceResetset = true;

private:
    void applyActive(bool active);
    void moveObject(bool stop);
    void resetObject();
    s32 targetPart() const;
    const VxMatrix* jointMatrix() const;

    VxObject* getOwnerProperty() const;
    void setOwnerProperty(VxObject* owner);
    cResource* getResourceProperty() const;
    void setResourceProperty(cResource* const* resource);
    u32 getSbcType() const;
    void setSbcType(u32 type);
    u32 getSbcGroup() const;
    void setSbcGroup(u32 group);
    bool getSbcActive() const { return isObjectActive(); }
    void setSbcActive(bool on) { setObjectActive(on); }
    bool getUseWorldMatrix() const { return mUseWorldMatrix; }
    void setUseWorldMatrix(bool on) { mUseWorldMatrix = on; }
    bool getOwnerMoveSync() const { return mOwnerMoveSync; }
    void setOwnerMoveSync(bool on) { mOwnerMoveSync = on; }
    bool getUseJointNoFlag() const { return mConnectModelJoint && mConnectByNo; }
    bool getUseJointIndexFlag() const { return mConnectModelJoint && mConnectByIndex; }

    UnitLink mOwner;
    rCollision* mpResource = nullptr;
};
