/*
 * Keeps the settings for a uEffect and plays it from a resource list, with move() deciding in each
 * call whether to start, update or end an effect. With mControlFlag zero, setting mEmitFlag starts
 * one effect that then runs by itself. With it nonzero, the started effect stays linked in
 * mEffectLink and takes the settings whose control bits are set on later moves. The effect is
 * placed against a camera, a parent unit or the emitter's own position, in that order of
 * preference. The emitter holds one reference on its list, and kill() and the destructor give it
 * back and take a linked effect down too.
 */
#include "engine/effect/uEffectEmitter.h"

#include <cmath>

#include "engine/core/VxProperty.h"
#include "engine/core/VxPropertyList.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxQuaternion.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uCamera.h"
#include "engine/scene/uCoord.h"

VX_DTI_DEFINE(uEffectEmitter, cUnit, 0);

namespace effect_emitter {

// Accepts null, so the result of a link's get() can be passed straight in.
bool isLiveUnit(const cUnit* u) { return u && u->isActive(); }

// Rows 0-2 of a rotation times the rotation rows of b, b's position kept
// aside (the caller sets it).
VxMatrix rotateBy(const VxMatrix& r, const VxMatrix& b) {
    // Starting from identity leaves row 3 as (0, 0, 0, 1), ready for the caller's position. The
    // rows of b are used unnormalised, so any scale in them carries over. With row vectors, r
    // applies first and b second.
    VxMatrix out = vxIdentity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) out.m[i][j] = r.m[i][0] * b.m[0][j] + r.m[i][1] * b.m[1][j] + r.m[i][2] * b.m[2][j];
    return out;
}

}  // namespace effect_emitter

using effect_emitter::isLiveUnit;

VxVector4 quatToEuler(const VxVector4& q, u32 order) { return matrixToEulerOrder(quaternionToMatrix(q), order); }

uEffectEmitter::uEffectEmitter() {
    if (sEffect* fx = sEffect::getInstance()) mEffectMoveLine = fx->getEmitterLine();
}

uEffectEmitter::~uEffectEmitter() {
    // The qualified call bypasses virtual dispatch, so the linked effect is killed at once
    // whatever mEndType says. Effects started with mControlFlag zero are not linked and are not
    // touched here. After kill() the link and the list are already null, so nothing is released
    // twice.
    if (cUnit* e = mEffectLink.get()) e->cUnit::kill();
    mEffectLink = nullptr;
    if (mpEffectList) mpEffectList->release();
    mpEffectList = nullptr;
}

// ---- Settings ----

void uEffectEmitter::setEffectList(rEffectList* list) {
    // Setting the same list again neither restarts the effect nor touches the reference count. The
    // early return also keeps the release below from dropping the very list that is being set.
    if (list == mpEffectList) return;
    // The running effect was started from the old list, so it is ended before that list's
    // reference goes.
    endEffect();
    if (mpEffectList) mpEffectList->release();
    mpEffectList = list;
    if (list) list->addRef();
}

u32 uEffectEmitter::lineAfterOwn() const {
    const sUnit* units = sUnit::getInstance();
    const u32 last = units && units->getLineCount() > 0 ? units->getLineCount() - 1 : 0;
    const u32 next = getMoveLine() + 1;
    return next < last ? next : last;
}

void uEffectEmitter::setEffectMoveLine(u32 v) {
    // Off every line there is no own line to compare with: startup does.
    if (!isOnLine() || v > getMoveLine())
        mEffectMoveLine = v;
    else
        mEffectMoveLine = lineAfterOwn();
}

void uEffectEmitter::startup() {
    cUnit::startup();
    // Catches a value that the setter accepted unchecked while the unit was on no line.
    if (isOnLine() && mEffectMoveLine <= getMoveLine()) mEffectMoveLine = lineAfterOwn();
}

// The cast needs no kind check because startEffect() links a uEffect. The result may be null or no
// longer active: move() drops dead links first and endEffect() tests for itself.
uEffect* uEffectEmitter::getControlledEffect() const { return static_cast<uEffect*>(mEffectLink.get()); }

// Null for a parent that is gone, inactive or not a uCoord. Callers then place the effect as if no
// parent were set.
uCoord* uEffectEmitter::liveParent() const {
    cUnit* p = mParentLink.get();
    return isLiveUnit(p) && p->isKindOf(&uCoord::DTI) ? static_cast<uCoord*>(p) : nullptr;
}

// ---- Matrices ----

VxMatrix uEffectEmitter::cameraMatrix() const {
    cUnit* given = mCameraLink.get();
    const uCamera* camera =
        isLiveUnit(given) && given->isKindOf(&uCamera::DTI) ? static_cast<const uCamera*>(given) : nullptr;
    // Without a usable camera of its own the emitter takes that of viewport 0. If that is missing
    // too, facing and origin keep their identity values and the result is just mQuat and mOfs.
    if (!camera) {
        const sCamera* cameras = sCamera::getInstance();
        camera = cameras ? cameras->getViewportCamera(0) : nullptr;
    }
    VxVector4 facing{0, 0, 0, 1};
    VxVector4 origin{0, 0, 0, 0};
    if (camera) {
        origin = camera->getWorldEye();
        VxVector4 d = vxSub(camera->getWorldTarget(), origin);
        // Type 1 drops the vertical part of the view direction, so the effect turns with the
        // camera's heading but does not tilt with it.
        if (mCameraConstType == 1) d.y = 0.0f;
        d.w = 0.0f;
        d = vxNormalize3(d);
        const f32 c = d.z;
        // Shortest turn from +z to d: s is twice the cosine of the half angle, so the cross
        // product over s and s / 2 form a unit quaternion. For d = (1, 0, 0), c is 0 and s is
        // 1.414, giving (0, 0.707, 0, 0.707), a quarter turn about y. Near c = -1 the divisor s
        // goes to zero, hence the separate branch.
        if (c >= -0.999f) {
            const f32 s = std::sqrt((c + 1.0f) * 2.0f);
            // (0, 0, 1) x d
            facing = VxVector4{-d.y / s, d.x / s, 0.0f, s * 0.5f};
        } else {
            // A half turn about (0, 0, 1) x (1, 0, 0) = (0, 1, 0).
            facing = VxVector4{0.0f, std::sin(1.5707963705062866f), 0.0f, std::cos(1.5707963705062866f)};
        }
    }
    const VxMatrix rot = quaternionToMatrix(facing);
    VxMatrix m = effect_emitter::rotateBy(quaternionToMatrix(mQuat), rot);
    // The offset is in camera space: mOfs (0, 0, 10) with the eye at (5, 0, 0) looking along +x
    // lands at (15, 0, 0).
    const VxVector4 p = vxAdd(vxTransformVector(mOfs, rot), origin);
    m.m[3][0] = p.x;
    m.m[3][1] = p.y;
    m.m[3][2] = p.z;
    m.m[3][3] = 1.0f;
    return m;
}

// The emitter's rotation and offset taken into the space of the parent or one of its joints. A
// negative jointNo is passed on as -1. With no live parent or no matrix for the joint, identity
// stands in, so mOfs is then read as a world position.
VxMatrix uEffectEmitter::parentMatrix(s32 jointNo) const {
    uCoord* parent = liveParent();
    const VxMatrix* pm = parent ? parent->getWorldMatrix(jointNo >= 0 ? jointNo : -1) : nullptr;
    const VxMatrix b = pm ? *pm : vxIdentity();
    VxMatrix m = effect_emitter::rotateBy(quaternionToMatrix(mQuat), b);
    const VxVector4 p = vxTransformPoint(mOfs, b);
    m.m[3][0] = p.x;
    m.m[3][1] = p.y;
    m.m[3][2] = p.z;
    m.m[3][3] = 1.0f;
    return m;
}

// ---- Frame work ----

void uEffectEmitter::move() {
    if (mParentLink.get() && !isLiveUnit(mParentLink.get())) mParentLink = nullptr;
    // mHadEffect tells an effect that ended by itself from one not started yet. In the first case
    // a controlled emitter turns mEmitFlag off; otherwise the empty link would make the code below
    // start the effect again. endEffect() clears mHadEffect, so an effect ended that way leaves
    // mEmitFlag alone, and a new list starts playing on the next move.
    if (mHadEffect && !isLiveUnit(mEffectLink.get())) {
        mEffectLink = nullptr;
        mHadEffect = false;
        if (mControlFlag != 0) mEmitFlag = false;
    }
    if (!mpEffectList) return;
    if (!mEmitFlag) {
        // Without CONTROL_END_ON_CLEAR the linked effect plays on, but takes no more settings
        // while mEmitFlag is off.
        if (mControlFlag != 0 && (mControlFlag & CONTROL_END_ON_CLEAR)) endEffect();
        return;
    }
    if (mControlFlag == 0) {
        // An effect can still be linked here from a time when mControlFlag was nonzero.
        endEffect();
        // Cleared whether or not the start succeeds, so each request makes one attempt. A
        // controlled emitter instead tries again on its next move while nothing is linked.
        mEmitFlag = false;
        startEffect();
        return;
    }
    if (uEffect* e = getControlledEffect())
        controlEffect(e);
    else
        startEffect();
}

// Copies just the settings whose control bit is set; the others stay as the effect has them.
void uEffectEmitter::controlEffect(uEffect* e) {
    const u32 c = mControlFlag;
    // A one-time request: the flag is used up here, and stays pending while its control bit is
    // off.
    if ((c & CONTROL_CHAIN_RESET) && mChainResetFlag) {
        e->setMode(uBaseEffect::MODE_CHAIN_RESET, true);
        mChainResetFlag = false;
    }
    if (c & CONTROL_DRAW) e->setDraw(mEffectTrans);
    if (c & CONTROL_DRAW_MODE) e->setDrawMode(mEffectDrawMode);
    if (c & CONTROL_PARENT_NO) e->mParentNo = mParentNo;
    if (c & CONTROL_CHILD_LOOP) e->mChildLoopFrame = mChildLoopFrame;
    if (c & CONTROL_CHILD_LIFE) e->mChildLifeFrame = mChildLifeFrame;
    if (c & CONTROL_CHILD_WAIT) e->mChildWaitFrame = mChildWaitFrame;
    if (c & CONTROL_PLAY_SPEED) e->mDeltaTimeCoef = mPlaySpeed;
    // The timer is pushed only into an effect in timer control mode, which startEffect() sets from
    // mTimerControlMode.
    if ((c & CONTROL_TIMER) && e->hasMode(uBaseEffect::MODE_TIMER_CONTROL)) e->mTimer = mTimer;
    if (c & CONTROL_PARTICLE_SCALE) {
        e->mParticleScale = mParticleScale;
        e->mParticle3DScale = mParticle3DScale;
    }
    if (c & CONTROL_SCALE) e->mScale = mGeneratorScale;
    // Comes after the CONTROL_PARENT_NO step because it reads the joint number from the effect,
    // which that step may just have changed.
    if (c & CONTROL_PLACEMENT) placeControlled(e, e->mParentNo);
}

// Follows the same order of choice as startEffect(). The matrix cases return early because mQuat
// is already part of the matrix; the others set the orientation at the end.
void uEffectEmitter::placeControlled(uEffect* e, s32 jointNo) {
    if (mCameraConstType != 0) {
        e->placeByMatrix(cameraMatrix(), VxVector4{0, 0, 0, 0}, mOrder);
        return;
    }
    if (uCoord* parent = liveParent()) {
        if (mParentConstType == 0) {
            // The effect was started attached to the parent, so only the offset from it is
            // refreshed.
            e->mOfs = mOfs;
        } else if (mParentConstType == 1) {
            e->placeByMatrix(parentMatrix(jointNo), VxVector4{0, 0, 0, 0}, mOrder);
            return;
        } else {
            const VxMatrix* pm = parent->getWorldMatrix(jointNo >= 0 ? jointNo : -1);
            // If the joint has no matrix, the effect keeps its last position.
            if (pm) e->mPos = VxVector4{pm->m[3][0], pm->m[3][1], pm->m[3][2], 0.0f};
        }
    } else {
        e->mPos = mPos;
    }
    if (mAxisType != uBaseEffect::kNoDirection)
        e->setDir(mDir);
    else
        e->mQuat = mQuat;
}

void uEffectEmitter::startEffect() {
    sEffect* fx = sEffect::getInstance();
    sUnit* units = sUnit::getInstance();
    uEffect* e = fx ? fx->createEffect() : nullptr;
    if (!e) return;
    // Until addUnit() succeeds the new effect belongs to this function, which must delete it on
    // failure. A missing unit manager takes the same path.
    if (!units || !units->addUnit(mEffectMoveLine, e, 0)) {
        delete e;
        return;
    }
    e->setMode(uBaseEffect::MODE_EVENT, mEventMode);
    e->setMode(uBaseEffect::MODE_TIMER_CONTROL, mTimerControlMode);
    e->mDeltaTimeCoef = mPlaySpeed;
    e->mScale = mGeneratorScale;
    e->mParticleScale = mParticleScale;
    e->mParticle3DScale = mParticle3DScale;
    e->setRelationType(mRelationType);
    e->setEndType(mEndType);
    // Outside 1 to 600 the effect keeps its own loop frame: 0 and 601 are both ignored.
    if (mLoopFrame >= 1 && mLoopFrame <= 600) e->mLoopFrame = mLoopFrame;
    e->setLifeFrame(mLifeFrame);
    e->mWaitFrame = mWaitFrame;
    e->mChildLoopFrame = mChildLoopFrame;
    e->mChildLifeFrame = mChildLifeFrame;
    e->mChildWaitFrame = mChildWaitFrame;
    e->setDraw(mEffectTrans);
    e->setDrawMode(mEffectDrawMode);

    const VxVector4 zero{0, 0, 0, 0};
    const bool directed = mAxisType != uBaseEffect::kNoDirection;
    if (mCameraConstType != 0) {
        e->startWithMatrix(mpEffectList, mGroupFlag, mMaterialFlag, cameraMatrix(), zero, mOrder);
    } else if (uCoord* parent = liveParent()) {
        if (mParentConstType == 1) {
            e->startWithMatrix(mpEffectList, mGroupFlag, mMaterialFlag, parentMatrix(mParentNo), zero, mOrder);
        } else if (mParentConstType != 0) {
            // At the offset from the parent's (joint) point, the offset
            // taken once.
            const VxMatrix m = parentMatrix(mParentNo);
            const VxVector4 at{m.m[3][0], m.m[3][1], m.m[3][2], 0.0f};
            if (directed)
                e->startFreeWithDir(mpEffectList, mGroupFlag, mMaterialFlag, mDir, at, mOrder, mAxisType);
            else
                e->startFree(mpEffectList, mGroupFlag, mMaterialFlag, mQuat, at, mOrder);
            // startFree() and startFreeWithDir() take no joint number, so it is stored here for
            // placeControlled(), which is given the effect's own value.
            e->mParentNo = mParentNo;
        } else if (directed) {
            e->startAttachedWithDir(mpEffectList, mGroupFlag, mMaterialFlag, mDir, parent, mParentNo, mOfs, mOrder,
                                    mAxisType);
        } else {
            e->startAttached(mpEffectList, mGroupFlag, mMaterialFlag, mQuat, parent, mParentNo, mOfs, mOrder);
        }
    } else if (directed) {
        e->startFreeWithDir(mpEffectList, mGroupFlag, mMaterialFlag, mDir, mPos, mOrder, mAxisType);
    } else {
        e->startFree(mpEffectList, mGroupFlag, mMaterialFlag, mQuat, mPos, mOrder);
    }
    e->setKillNo(mKillNo);
    // A controlled effect is linked so that later moves can update and end it. An uncontrolled one
    // gets the emitter as its target unit and no link, so several can play at once.
    if (mControlFlag != 0) {
        mEffectLink = e;
        mHadEffect = true;
    } else {
        e->setTargetUnit(this);
    }
}

// Ends the linked effect in the way mEndType selects; a value above 2 leaves it running. The link
// is dropped in every case, so an effect that is still finishing does so on its own and the next
// start makes a new one.
void uEffectEmitter::endEffect() {
    if (uEffect* e = getControlledEffect(); e && isLiveUnit(e)) {
        switch (mEndType) {
            case 0: e->finish(); break;
            case 1: e->kill(); break;
            case 2: e->keepHoldOff(); break;
            default: break;
        }
    }
    mEffectLink = nullptr;
    mHadEffect = false;
}

void uEffectEmitter::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    // Only mPos is shifted, being a world position; mOfs is relative to the camera or parent.
    mPos.x += offset.x;
    mPos.y += offset.y;
    mPos.z += offset.z;
}

void uEffectEmitter::kill() {
    // A unit that Fix protects keeps its effect and its list.
    if (getFix()) return;
    cUnit::kill();
    // Kills the effect directly, without going through mEndType.
    if (cUnit* e = mEffectLink.get()) e->cUnit::kill();
    mEffectLink = nullptr;
    mHadEffect = false;
    if (mpEffectList) mpEffectList->release();
    // With the list null, a later move() returns before it can start anything, and the destructor
    // has no reference left to release.
    mpEffectList = nullptr;
}

// ---- Properties ----

cResource* uEffectEmitter::getEffectListProperty() const { return mpEffectList; }

void uEffectEmitter::setEffectListProperty(cResource* const* resource) {
    cResource* r = resource ? *resource : nullptr;
    // A null resource or one of another kind clears the list, which also ends the running effect.
    setEffectList(r && r->isKindOf(&rEffectList::DTI) ? static_cast<rEffectList*>(r) : nullptr);
}

// The angles are not stored: they are worked out from mQuat in the current mOrder on each read.
// The returned pointer is the caller's scratch, valid only as long as that is.
const VxVector4* uEffectEmitter::getAngleProperty(VxVector4* scratch) const {
    *scratch = quatToEuler(mQuat, mOrder);
    return scratch;
}

void uEffectEmitter::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    using E = uEffectEmitter;
    list->addMember<VX_TYPE_BOOL>(this, "mEmitFlag", &mEmitFlag);
    list->addMember<VX_TYPE_U32>(this, "mControlFlag", &mControlFlag);
    list->addIndexedAccessor<VX_TYPE_BOOL, &E::getGroupBit, &E::setGroupBit, &E::bitCount>(this, "Group");
    list->addIndexedAccessor<VX_TYPE_BOOL, &E::getMaterialBit, &E::setMaterialBit, &E::bitCount>(this, "Material");
    // Goes through an accessor rather than the bare member so that a change ends the old effect
    // and keeps the reference counts right.
    list->addAccessorCustom<&E::getEffectListProperty, &E::setEffectListProperty>(this, "mpEffectList", "resource");
    list->addAccessor<VX_TYPE_U32, &E::getEffectMoveLineProperty, &E::setEffectMoveLineProperty>(this,
                                                                                                 "mEffectMoveLine");
    list->addAccessor<VX_TYPE_U32, &E::getNarrow<&E::mKillNo>, &E::setNarrow<&E::mKillNo>>(this, "mKillNo");
    list->addMember<VX_TYPE_BOOL>(this, "mEventMode", &mEventMode);
    list->addMember<VX_TYPE_BOOL>(this, "mSyncUpdateMode", &mSyncUpdateMode);
    list->addMember<VX_TYPE_BOOL>(this, "mTimerControlMode", &mTimerControlMode);
    list->addMember<VX_TYPE_BOOL>(this, "mUGInvalidMode", &mUGInvalidMode);
    list->addAccessor<VX_TYPE_CLASSREF, &E::getParentProperty, &E::setParentProperty>(this, "mpParent",
                                                                                      VxProperty::ATTR_REFERENCE);
    list->addAccessor<VX_TYPE_CLASSREF, &E::getCameraProperty, &E::setCameraProperty>(this, "mpCamera",
                                                                                      VxProperty::ATTR_REFERENCE);
    list->addAccessor<VX_TYPE_U32, &E::getNarrow<&E::mParentConstType>, &E::setNarrow<&E::mParentConstType>>(
        this, "mParentConstType");
    list->addAccessor<VX_TYPE_U32, &E::getNarrow<&E::mCameraConstType>, &E::setNarrow<&E::mCameraConstType>>(
        this, "mCameraConstType");
    list->addAccessor<VX_TYPE_U32, &E::getNarrow<&E::mOrder>, &E::setNarrow<&E::mOrder>>(this, "mOrder");
    list->addAccessor<VX_TYPE_U32, &E::getNarrow<&E::mAxisType>, &E::setNarrow<&E::mAxisType>>(this, "mAxisType");
    list->addAccessor<VX_TYPE_U32, &E::getNarrow<&E::mRelationType>, &E::setNarrow<&E::mRelationType>>(this,
                                                                                                       "mRelationType");
    list->addAccessor<VX_TYPE_U32, &E::getNarrow<&E::mEndType>, &E::setNarrow<&E::mEndType>>(this, "mEndType");
    list->addAccessor<VX_TYPE_U32, &E::getNarrow<&E::mLoopFrame>, &E::setNarrow<&E::mLoopFrame>>(this, "mLoopFrame");
    list->addAccessor<VX_TYPE_U32, &E::getNarrow<&E::mLifeFrame>, &E::setNarrow<&E::mLifeFrame>>(this, "mLifeFrame");
    list->addAccessor<VX_TYPE_U32, &E::getNarrow<&E::mWaitFrame>, &E::setNarrow<&E::mWaitFrame>>(this, "mWaitFrame");
    list->addMember<VX_TYPE_BOOL>(this, "mChainResetFlag", &mChainResetFlag);
    list->addMember<VX_TYPE_BOOL>(this, "mEffectTrans", &mEffectTrans);
    list->addAccessor<VX_TYPE_U32, &E::getNarrow<&E::mEffectDrawMode>, &E::setNarrow<&E::mEffectDrawMode>>(
        this, "mEffectDrawMode");
    list->addMember<VX_TYPE_S32>(this, "mParentNo", &mParentNo);
    list->addMember<VX_TYPE_F32>(this, "mPlaySpeed", &mPlaySpeed);
    list->addAccessor<VX_TYPE_U32, &E::getNarrow<&E::mChildLoopFrame>, &E::setNarrow<&E::mChildLoopFrame>>(
        this, "mChildLoopFrame");
    list->addAccessor<VX_TYPE_U32, &E::getNarrow<&E::mChildLifeFrame>, &E::setNarrow<&E::mChildLifeFrame>>(
        this, "mChildLifeFrame");
    list->addAccessor<VX_TYPE_U32, &E::getNarrow<&E::mChildWaitFrame>, &E::setNarrow<&E::mChildWaitFrame>>(
        this, "mChildWaitFrame");
    list->addMember<VX_TYPE_U32>(this, "mTimer", &mTimer);
    list->addMember<VX_TYPE_F32>(this, "mParticleScale", &mParticleScale);
    list->addMember<VX_TYPE_VECTOR3>(this, "mParticle3DScale", &mParticle3DScale);
    list->addMember<VX_TYPE_VECTOR3>(this, "mGeneratorScale", &mGeneratorScale);
    list->addMember<VX_TYPE_VECTOR3>(this, "mPos", &mPos);
    list->addMember<VX_TYPE_VECTOR3>(this, "mOfs", &mOfs);
    list->addMember<VX_TYPE_QUATERNION>(this, "mQuat", &mQuat);
    // Not saved, because it is another view of mQuat, which is registered just above.
    list->addAccessor<VX_TYPE_VECTOR3, &E::getAngleProperty, &E::setAngleProperty>(this, "mAngle",
                                                                                   VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_VECTOR3>(this, "mDir", &mDir);
    list->addMember<VX_TYPE_BOOL>(this, "mShowMatrix", &mShowMatrix);
    list->addMember<VX_TYPE_F32>(this, "mShowSize", &mShowSize);
}
