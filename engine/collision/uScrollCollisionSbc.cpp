/*
 * Ties a collision mesh registered with sCollision::System to an owner uModel, or to one joint of
 * it, and passes the owner's motion on to the mesh. setResource obtains the handle that the rest
 * of the code works through, and a negative handle means there is no registration. Each move()
 * works out the pose, compares it with the one stored last time and reserves a move or a reset
 * only when needed. Depending on mLimitMode the unit drives the whole object or a single part, and
 * depending on mUseWorldMatrix it sends a matrix or a position with a quaternion.
 */
#include "engine/collision/uScrollCollisionSbc.h"

#include <cmath>

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxVectorOps.h"
#include "engine/model/uModel.h"

VX_DTI_DEFINE(uScrollCollisionSbc, uScrollCollision, 0);

namespace {

VxVector4 rotate(const VxVector4& v, const VxVector4& q) { return vxTransformVector(v, quaternionToMatrix(q)); }

// Compares component by component, so a quaternion and its negation count as different although
// they mean the same rotation. That costs one extra move and nothing more.
bool differs(const VxVector4& a, const VxVector4& b) {
    return std::fabs(a.x - b.x) > kVxEpsilon || std::fabs(a.y - b.y) > kVxEpsilon ||
        std::fabs(a.z - b.z) > kVxEpsilon || std::fabs(a.w - b.w) > kVxEpsilon;
}

}  // namespace

uScrollCollisionSbc::~uScrollCollisionSbc() {
    sCollision::System* sys = sCollision::getInstance();
    // With mKeepRegistration set the mesh stays in the system after this unit is gone; only the
    // unit's own reference to the resource is given up.
    if (sys && mSbcHandle >= 0 && !mKeepRegistration) sys->unregisterSbc(mSbcHandle);
    if (mpResource) mpResource->release();
}

void uScrollCollisionSbc::registerProperties(VxPropertyList* list) {
    uScrollCollision::registerProperties(list);
    list->addAccessor<VX_TYPE_CLASSREF, &uScrollCollisionSbc::getOwnerProperty, &uScrollCollisionSbc::setOwnerProperty>(
        this, "Owner", 0x100000u);
    list->addAccessorCustom<&uScrollCollisionSbc::getResourceProperty, &uScrollCollisionSbc::setResourceProperty>(
        this, "Resource(rCollision)", "resource");
    list->addMember<VX_TYPE_S32>(this, "SbcHandle", &mSbcHandle, 0x20000u);
    list->addMember<VX_TYPE_VECTOR3>(this, "Offset", &mOffset);
    list->addMember<VX_TYPE_VECTOR3>(this, "Pos", &mPos);
    list->addMember<VX_TYPE_QUATERNION>(this, "Qt", &mQt);
    list->addMember<VX_TYPE_MATRIX44>(this, "WMat", &mWMat);
    // This is the active state of the previous move(). Clearing it makes the next active frame
    // count as a fresh start, which sends the pose even if it has not changed.
    list->addMember<VX_TYPE_BOOL>(this, "Move", &mWasActive);
    list->addMember<VX_TYPE_BOOL>(this, "ConnectModelJoint(IO)", &mConnectModelJoint);
    // Bound to the same field as the entry above, as are the JointIndex and UseJointNo pairs
    // below; a write through either name changes both.
    list->addMember<VX_TYPE_BOOL>(this, "ConnectEnable", &mConnectModelJoint, 0x20000u);
    list->addMember<VX_TYPE_BOOL>(this, "ConnectModelJointIndex(IO)", &mConnectByIndex);
    list->addMember<VX_TYPE_U32>(this, "UseJointIndex(IO)", &mJointIndex);
    list->addMember<VX_TYPE_U32>(this, "JointIndex", &mJointIndex, 0x20000u);
    list->addMember<VX_TYPE_U32>(this, "UseJointNo(IO)", &mJointNo);
    list->addMember<VX_TYPE_U32>(this, "UseJointNo", &mJointNo, 0x20000u);
    list->addMember<VX_TYPE_U32>(this, "OffsetMode", &mOffsetMode);
    list->addMember<VX_TYPE_BOOL>(this, "ConnectJointNo(IO)", &mConnectByNo);
    list->addAccessor<VX_TYPE_BOOL, &uScrollCollisionSbc::getUseWorldMatrix, &uScrollCollisionSbc::setUseWorldMatrix>(
        this, "UseJointWorldMatrix", 0x20000u);
    list->addMember<VX_TYPE_BOOL>(this, "EraseWorldMatrixScale", &mEraseWorldMatrixScale);
    list->addAccessor<VX_TYPE_BOOL, &uScrollCollisionSbc::getOwnerMoveSync, &uScrollCollisionSbc::setOwnerMoveSync>(
        this, "OwnerMoveSyncEnable");
    list->addMember<VX_TYPE_U32>(this, "LimitMode", &mLimitMode);
    list->addMember<VX_TYPE_U32>(this, "TargetPartsIndex", &mTargetPartsIndex);
    list->addMember<VX_TYPE_U32>(this, "TargetPartsID", &mTargetPartsID);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgNextForceUpdate", &mFlgNextForceUpdate, 0x20000u);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgNextForceResetset", &mFlgNextForceResetset, 0x20000u);
    list->addAccessor<VX_TYPE_U32, &uScrollCollisionSbc::getSbcType, &uScrollCollisionSbc::setSbcType>(this, "SbcType");
    list->addAccessor<VX_TYPE_U32, &uScrollCollisionSbc::getSbcGroup, &uScrollCollisionSbc::setSbcGroup>(this,
                                                                                                         "SbcGroup");
    list->addAccessor<VX_TYPE_BOOL, &uScrollCollisionSbc::getSbcActive, &uScrollCollisionSbc::setSbcActive>(
        this, "Sbc Active");
    list->addAccessor<VX_TYPE_BOOL, &uScrollCollisionSbc::getUseJointNoFlag, &uScrollCollisionSbc::setUseJointNo>(
        this, "UseJointNo(Flag)", 0x20000u);
    list->addAccessor<VX_TYPE_BOOL, &uScrollCollisionSbc::getUseJointIndexFlag, &uScrollCollisionSbc::setUseJointIndex>(
        this, "UseJointIndex(Flag)", 0x20000u);
    list->addEvent<&uScrollCollisionSbc::connectOn>(this, "Connect ON");
    list->addEvent<&uScrollCollisionSbc::connectOff>(this, "Connect OFF");
}

// ---- Owner and resource ----

VxObject* uScrollCollisionSbc::getOwnerProperty() const { return mOwner.get(); }

// An object that is not a uModel clears the owner.
void uScrollCollisionSbc::setOwnerProperty(VxObject* owner) {
    setOwner(owner && owner->isKindOf(&uModel::DTI) ? static_cast<uModel*>(owner) : nullptr);
}

uModel* uScrollCollisionSbc::getOwner() const { return static_cast<uModel*>(mOwner.get()); }

// Clearing the owner does not clear mOwnerGiven, so a unit that once had an owner is ended by its
// next move() unless it is fixed or inactive. A refused model also leaves the unit with no owner,
// not with the previous one.
void uScrollCollisionSbc::setOwner(uModel* model) {
    if (model == getOwner()) return;
    mOwner = model;
    mWasActive = false;
    // A model on no line yet is let through, since there is no order to compare.
    if (model && model->getMoveLine() != kNoLine && model->getMoveLine() >= getMoveLine()) {
        mOwner = nullptr;  // it would move after this unit
        return;
    }
    if (!model) return;
    mOwnerGiven = true;
    // Both getters read the new mOwner, so this has to come after the assignment. It gives the
    // next move() a current pose to compare with in place of the former owner's.
    mPos = getPosition();
    mQt = getRotation();
    sCollision::System* sys = sCollision::getInstance();
    if (sys && mSbcHandle >= 0) sys->setSbcOwner(model, mSbcHandle);
}

cResource* uScrollCollisionSbc::getResourceProperty() const { return mpResource; }

void uScrollCollisionSbc::setResourceProperty(cResource* const* resource) {
    cResource* r = resource ? *resource : nullptr;
    setResource(r && r->isKindOf(&rCollision::DTI) ? static_cast<rCollision*>(r) : nullptr);
}

void uScrollCollisionSbc::setResource(rCollision* resource) {
    sCollision::System* sys = sCollision::getInstance();
    // The handle already stands for this resource, so the registration and its settings are kept
    // and only the reference is brought in line.
    if (sys && mSbcHandle >= 0 && resource && sys->getSbcObject(mSbcHandle) == resource) {
        if (resource != mpResource) {
            resource->addRef();
            if (mpResource) mpResource->release();
            mpResource = resource;
        }
        return;
    }
    // Type and group are read before the old registration goes and are handed to the new one, so
    // swapping the mesh keeps them. With no old registration, -1 and 0 are passed.
    s32 type = -1;
    u8 group = 0;
    if (sys && mSbcHandle >= 0 && sys->getSbc(mSbcHandle)) {
        type = static_cast<s32>(sys->getSbcScrType(mSbcHandle));
        group = sys->getSbcScrGroupIndex(mSbcHandle);
        if (!mKeepRegistration) sys->unregisterSbc(mSbcHandle);
    }
    if (mpResource) mpResource->release();
    mpResource = nullptr;
    // The unit forgets the old handle even when mKeepRegistration left it registered.
    mSbcHandle = -1;
    if (!resource || !sys) return;
    mSbcHandle = sys->registerSbc(resource, type, group, true, 0);
    resource->addRef();
    mpResource = resource;
    // An owner set before the resource could not be passed on in setOwner, as there was no handle
    // then.
    if (getOwner() && mSbcHandle >= 0) sys->setSbcOwner(getOwner(), mSbcHandle);
}

// Without a registration this gives 0, which a caller cannot tell from a real type 0. The setter
// drops its value in that case.
u32 uScrollCollisionSbc::getSbcType() const {
    const sCollision::System* sys = sCollision::getInstance();
    return sys && mSbcHandle >= 0 ? sys->getSbcScrType(mSbcHandle) : 0u;
}

void uScrollCollisionSbc::setSbcType(u32 type) {
    if (sCollision::System* sys = sCollision::getInstance(); sys && mSbcHandle >= 0)
        sys->setSbcScrType(mSbcHandle, type);
}

u32 uScrollCollisionSbc::getSbcGroup() const {
    const sCollision::System* sys = sCollision::getInstance();
    return sys && mSbcHandle >= 0 ? sys->getSbcScrGroup(mSbcHandle) : 0u;
}

void uScrollCollisionSbc::setSbcGroup(u32 group) {
    // The value comes before the handle here, the other way round from setSbcScrType. Both are
    // integers, so a swap would still compile.
    if (sCollision::System* sys = sCollision::getInstance(); sys && mSbcHandle >= 0)
        sys->setSbcScrGroup(group, mSbcHandle);
}

// ---- Active flag ----

s32 uScrollCollisionSbc::targetPart() const {
    // Parts are named by their index in the mesh.
    return static_cast<s32>(mLimitMode == LIMIT_PART_ID ? mTargetPartsID : mTargetPartsIndex);
}

// In the part modes this reads the flag of the one target part and says nothing about the object
// as a whole. The part number is compared unsigned, so a negative one turns into a huge value and
// fails the range test.
bool uScrollCollisionSbc::isObjectActive() const {
    const sCollision::System* sys = sCollision::getInstance();
    if (!sys || mSbcHandle < 0) return false;
    if (mLimitMode == LIMIT_OBJECT) return sys->isSbcEnabled(mSbcHandle);
    const sCollision::Sbc* s = sys->getSbc(mSbcHandle);
    const u32 part = static_cast<u32>(targetPart());
    return s && part < s->getPartCount() && s->getPart(part)->mEnabled;
}

// Switches only the object flag or only the target part's flag, matching what isObjectActive reads
// in the same mode.
void uScrollCollisionSbc::applyActive(bool active) {
    sCollision::System* sys = sCollision::getInstance();
    if (!sys || mSbcHandle < 0) return;
    if (mLimitMode == LIMIT_OBJECT) {
        sys->setSbcEnabled(mSbcHandle, active);
    } else {
        sys->setSbcPartEnabled(mSbcHandle, static_cast<u32>(targetPart()), active ? 1 : 0);
    }
}

bool uScrollCollisionSbc::setObjectActive(bool active) {
    // Refused under mOwnerMoveSync, where the flag is meant to follow the owner's state in move().
    if (mSbcHandle < 0 || mOwnerMoveSync) return false;
    // Nothing is forced when the state is already right, so repeated calls do not reserve extra
    // moves.
    if (isObjectActive() == active) return true;
    applyActive(active);
    if (active) {
        // The pose may have changed while the object was off. Both flags together make the next
        // move() send it with the still flag at 1, so the jump is not treated as motion.
        mFlgNextForceUpdate = true;
        mFlgNextForceResetset = true;
    }
    return true;
}

// ---- Connection ----

void uScrollCollisionSbc::setUseJointIndex(bool on) {
    mConnectModelJoint = on;
    mConnectByIndex = on;
    // Connecting by index and by number exclude each other, so the number side is cleared
    // whichever way this is switched.
    mConnectByNo = false;
    mJointNo = 0;
    // When switching on, an index set earlier is kept and used.
    if (!on) mJointIndex = 0;
}

// The mirror of setUseJointIndex: a number set earlier survives switching on. Switching off leaves
// mConnectByIndex alone, which has no effect while mConnectModelJoint is false.
void uScrollCollisionSbc::setUseJointNo(bool on) {
    mConnectModelJoint = on;
    mConnectByNo = on;
    if (on) mConnectByIndex = false;
    if (!on) mJointNo = 0;
    mJointIndex = 0;
}

// Connects to joint number 0; set mJointNo afterwards to choose another. mJointIndex is left as it
// is, since it is not read in this mode.
void uScrollCollisionSbc::connectOn() {
    mConnectModelJoint = true;
    mConnectByNo = true;
    mConnectByIndex = false;
    mJointNo = 0;
}

void uScrollCollisionSbc::connectOff() {
    mConnectModelJoint = false;
    mConnectByNo = false;
    mConnectByIndex = false;
    mJointNo = 0;
    mJointIndex = 0;
}

// Null means the model itself is followed, and the pose getters below all fall back to it. Index
// wins over number if both flags are set, and index 255 stands for no joint.
const void* uScrollCollisionSbc::getConnectedJoint() const {
    const uModel* model = getOwner();
    if (!model || !mConnectModelJoint) return nullptr;
    if (mConnectByIndex) return mJointIndex != 255 ? model->getJoint(mJointIndex) : nullptr;
    if (mConnectByNo) return model->findJoint(mJointNo);
    return nullptr;
}

// The pointer leads into the model's joint, so callers copy from it at once and do not keep it.
const VxMatrix* uScrollCollisionSbc::jointMatrix() const {
    const auto* joint = static_cast<const uModel::Joint*>(getConnectedJoint());
    return joint ? &joint->getWorldMatrix() : nullptr;
}

VxVector4 uScrollCollisionSbc::getRotation() const {
    const uModel* model = getOwner();
    // Without an owner this is the identity quaternion, whose w is 1; all zeros would not be a
    // rotation.
    if (!model) return VxVector4{0, 0, 0, 1};
    if (const VxMatrix* m = jointMatrix()) return quaternionFromMatrix(*m);
    return model->mQuat;
}

VxVector4 uScrollCollisionSbc::getPosition() const {
    const uModel* model = getOwner();
    if (!model) return VxVector4{0, 0, 0, 0};
    const VxMatrix* m = jointMatrix();
    // Row 3 of the matrix holds the translation.
    VxVector4 p = m ? VxVector4{m->m[3][0], m->m[3][1], m->m[3][2], 0.0f} : vxXYZ(model->mPos);
    if (mOffsetMode == OFFSET_ADD) p = vxAdd(p, vxXYZ(mOffset));
    // The offset is turned with the owner here. At position (10, 0, 0), with a half turn about Y
    // and an offset of (0, 0, 2), OFFSET_ADD gives (10, 0, 2) and OFFSET_ROTATED gives (10, 0,
    // -2).
    if (mOffsetMode == OFFSET_ROTATED) p = vxAdd(p, rotate(vxXYZ(mOffset), getRotation()));
    return p;
}

VxMatrix uScrollCollisionSbc::getWorldMatrix() const {
    uModel* model = getOwner();
    if (!model) return vxIdentity();
    const VxMatrix* jm = jointMatrix();
    VxMatrix m = jm ? *jm : *model->getWorldMatrix(-1);
    // Scale is taken out before the offset is applied, because OFFSET_ROTATED builds on these
    // rows. With an axis scaled by 3, an offset of 2 along it moves the mesh by 2 when the scale
    // is erased and by 6 when it is not.
    if (mEraseWorldMatrixScale) {
        for (int r = 0; r < 3; ++r) {
            const f32 len = std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]);
            // A row of nearly zero length has no direction to keep and would blow up in the
            // division, so it stays as it is.
            if (len < kVxEpsilon) continue;
            for (int c = 0; c < 3; ++c) m.m[r][c] /= len;
        }
    }
    if (mOffsetMode == OFFSET_ADD) {
        m.m[3][0] += mOffset.x, m.m[3][1] += mOffset.y, m.m[3][2] += mOffset.z;
    } else if (mOffsetMode == OFFSET_ROTATED) {
        for (int c = 0; c < 3; ++c) m.m[3][c] += mOffset.x * m.m[0][c] + mOffset.y * m.m[1][c] + mOffset.z * m.m[2][c];
    }
    return m;
}

// ---- Frame ----

void uScrollCollisionSbc::resetObject() {
    // The handle is not tested here or in moveObject; move() returns before calling either one
    // when it is negative.
    sCollision::System* sys = sCollision::getInstance();
    if (!sys) return;
    if (mLimitMode == LIMIT_OBJECT) {
        sys->reserveResetSbc(mSbcHandle);
    } else {
        sys->reserveResetSbcPart(mSbcHandle, static_cast<u32>(targetPart()));
    }
}

void uScrollCollisionSbc::moveObject(bool stop) {
    sCollision::System* sys = sCollision::getInstance();
    if (!sys) return;
    // The system takes the still flag as a number. The pose sent is the stored one, so the caller
    // must update mWMat, or mPos and mQt, beforehand.
    const s32 still = stop ? 1 : 0;
    const bool whole = mLimitMode == LIMIT_OBJECT;
    const u32 part = static_cast<u32>(targetPart());
    if (mUseWorldMatrix) {
        if (whole) {
            sys->reserveMoveSbc(mSbcHandle, mWMat, still);
        } else {
            sys->reserveMoveSbcPart(mSbcHandle, part, mWMat, still);
        }
    } else if (whole) {
        sys->reserveMoveSbc(mSbcHandle, mPos, mQt, still);
    } else {
        sys->reserveMoveSbcPart(mSbcHandle, part, mPos, mQt, still);
    }
}

void uScrollCollisionSbc::move() {
    uModel* owner = getOwner();
    // A unit that never had an owner is not ended here; it just waits at the next test.
    if (mOwnerGiven && (!owner || owner->getState() >= STATE_DYING)) {
        if (!getFix() && isActive()) uScrollCollision::kill();
        return;
    }
    if (!owner) return;
    if (mSbcHandle < 0) {
        mWasActive = false;
        return;
    }
    // The owner must be in the active state and also have its move flag set; a paused model
    // therefore counts as inactive.
    const bool active = owner->getState() == STATE_ACTIVE && (owner->getFlags() & FLAG_MOVE) != 0;
    // Under sync the mesh is switched on and off with the owner. While it is off the stored pose
    // is not updated, and the cleared mWasActive makes the first frame back send a move or a
    // reset.
    if (!mKeepRegistration && mOwnerMoveSync) {
        applyActive(active);
        if (!active) {
            mWasActive = false;
            return;
        }
    }
    bool changed = false, identity = false;
    VxMatrix m{};
    VxVector4 p{}, q{};
    if (mUseWorldMatrix) {
        m = getWorldMatrix();
        const VxMatrix id = vxIdentity();
        identity = true;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                // Change is judged with a tolerance so that rounding noise does not trigger moves,
                // while identity below must match exactly.
                changed = changed || std::fabs(m.m[r][c] - mWMat.m[r][c]) > kVxEpsilon;
                identity = identity && m.m[r][c] == id.m[r][c];
            }
    } else {
        p = getPosition();
        q = getRotation();
        changed = differs(p, mPos) || differs(q, mQt);
        identity =
            p.x == 0.0f && p.y == 0.0f && p.z == 0.0f && q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f;
    }
    bool reset = false;
    u8 stop = 1;
    // Real motion needs two active frames in a row, which keeps the first placement from counting
    // as a movement. Only the position and quaternion form clears the still flag; the matrix form
    // sends its moves with it set.
    if (active && mWasActive && changed) {
        stop = mUseWorldMatrix ? 1 : 0;
    } else if (active && identity) {
        reset = true;
    }
    // A forced update overrides the choice above; mFlgNextForceResetset is read only together with
    // it.
    if (mFlgNextForceUpdate) stop = mFlgNextForceResetset ? 1 : 0;
    // Stored before moveObject, which sends these members and not the locals.
    if (mUseWorldMatrix) {
        mWMat = m;
    } else {
        mPos = p;
        mQt = q;
    }
    // The still flag changing is a reason to send by itself. Away from identity in quaternion
    // form, an owner that appears, moves for one frame and then rests sends still 1, then 0, then
    // 1 once more, and after that nothing. An inactive owner that is not synced still has its pose
    // changes sent, with still at 1.
    if (reset) {
        resetObject();
    } else if (mFlgNextForceUpdate || changed || stop != mLastStop || (active && !mWasActive)) {
        moveObject(stop != 0);
    }
    mLastStop = stop;
    mWasActive = active;
    // The early returns above skip this, so a forced update stays pending until a frame gets as
    // far as sending it.
    mFlgNextForceUpdate = false;
}
