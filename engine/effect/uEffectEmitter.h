#pragma once
// A unit that starts effect units from an effect list with settings held
// as properties; made through its class record (a unit track of a
// timeline, for one) and driven only by its properties. Setting
// "mEmitFlag" fires. With a control word of 0 (one-shot) every set starts
// a new effect and the flag clears at once; the effects live on by
// themselves and end when the emitter ends. With a control word (bits
// below) one set starts one effect and keeps it: while the flag stays set
// the settings the bits select are copied into it every frame, its end
// clears the flag, and with bit 0 clearing the flag ends it. The emitter
// draws nothing.
//
// Runs in the move pass of its own line; the effects it starts go on a
// later line, so its writes into the controlled effect come before that
// effect's own step.

#include "engine/math/VxQuaternion.h"
#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"

class cResource;
class rEffectList;
class uEffect;
class uCoord;

// The Euler angles of a quaternion's rotation in rotation order 0-5 (any
// other order: zeros); quaternionFromEuler is the way back.
VxVector4 quatToEuler(const VxVector4& q, u32 order);

class uEffectEmitter : public cUnit {
    VX_DTI_DECLARE(uEffectEmitter)

public:
    // Control word bits: what the controlled effect takes every frame.
    static constexpr u32 CONTROL_END_ON_CLEAR = 1u << 0;
    static constexpr u32 CONTROL_CHAIN_RESET = 1u << 1;
    static constexpr u32 CONTROL_DRAW = 1u << 2;
    static constexpr u32 CONTROL_DRAW_MODE = 1u << 3;
    static constexpr u32 CONTROL_PARENT_NO = 1u << 4;
    static constexpr u32 CONTROL_CHILD_LOOP = 1u << 5;
    static constexpr u32 CONTROL_CHILD_LIFE = 1u << 6;
    static constexpr u32 CONTROL_CHILD_WAIT = 1u << 7;
    static constexpr u32 CONTROL_PLAY_SPEED = 1u << 8;
    static constexpr u32 CONTROL_TIMER = 1u << 9;
    static constexpr u32 CONTROL_PARTICLE_SCALE = 1u << 10;
    static constexpr u32 CONTROL_SCALE = 1u << 11;
    static constexpr u32 CONTROL_PLACEMENT = 1u << 12;

    uEffectEmitter();
    ~uEffectEmitter() override;

    void registerProperties(VxPropertyList* list) override;

    // ---- cUnit ----
    void startup() override;
    void move() override;
    void movePassB() override {}
    void movePassC() override {}
    void draw(cDraw*) override {}
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;
    void kill() override;

    void setEffectList(rEffectList* list);
    rEffectList* getEffectList() const { return mpEffectList; }
    // v when it lies after the emitter's own line, else the line after
    // that, at most the unit manager's last.
    void setEffectMoveLine(u32 v);
    u32 getEffectMoveLine() const { return mEffectMoveLine; }
    uEffect* getControlledEffect() const;
    cUnit* getParentUnit() const { return mParentLink.get(); }
    void setParentUnit(cUnit* unit) { mParentLink = unit; }
    void setCamera(cUnit* unit) { mCameraLink = unit; }

    // The matrix that faces the camera, and the parent's joint matrix with
    // the emitter's rotation and offset.
    VxMatrix cameraMatrix() const;
    VxMatrix parentMatrix(s32 jointNo) const;

    bool mEmitFlag = false;
    bool mEventMode = true;
    bool mSyncUpdateMode = false;
    bool mTimerControlMode = false;
    bool mUGInvalidMode = false;
    bool mEffectTrans = true;
    bool mChainResetFlag = false;
    bool mShowMatrix = false;
    u32 mControlFlag = 0;
    u16 mKillNo = 0;
    u32 mGroupFlag = ~0u;
    u32 mMaterialFlag = ~0u;
    u8 mParentConstType = 0;
    u8 mCameraConstType = 0;
    u8 mEffectDrawMode = 1;
    s32 mParentNo = -1;
    u8 mOrder = 4;
    u8 mAxisType = 6;
    u8 mRelationType = 0;
    u8 mEndType = 0;
    u16 mLoopFrame = 1;
    u16 mLifeFrame = 0;
    u16 mWaitFrame = 0;
    u16 mChildLoopFrame = 1;
    u16 mChildLifeFrame = 0;
    u16 mChildWaitFrame = 0;
    f32 mPlaySpeed = 1.0f;
    u32 mTimer = 0;
    f32 mParticleScale = 1.0f;
    VxVector4 mParticle3DScale{1, 1, 1, 0};
    VxVector4 mGeneratorScale{1, 1, 1, 0};
    VxVector4 mPos{0, 0, 0, 0};
    VxVector4 mOfs{0, 0, 0, 0};
    VxVector4 mQuat{0, 0, 0, 1};
    VxVector4 mDir{0, 0, 1, 0};
    f32 mShowSize = 20.0f;

private:
    void startEffect();
    void endEffect();
    void controlEffect(uEffect* e);
    void placeControlled(uEffect* e, s32 jointNo);
    uCoord* liveParent() const;
    // The line after the emitter's own, at most the last one.
    u32 lineAfterOwn() const;

    // Property accessors.
    template <auto Member>
    u32 getNarrow() const {
        return static_cast<u32>(this->*Member);
    }
    template <auto Member>
    void setNarrow(u32 v) {
        this->*Member = static_cast<std::remove_reference_t<decltype(this->*Member)>>(v);
    }
    u32 getEffectMoveLineProperty() const { return mEffectMoveLine; }
    void setEffectMoveLineProperty(u32 v) { setEffectMoveLine(v); }
    cResource* getEffectListProperty() const;
    void setEffectListProperty(cResource* const* resource);
    cUnit* getParentProperty() const { return mParentLink.get(); }
    void setParentProperty(cUnit* unit) { mParentLink = unit; }
    cUnit* getCameraProperty() const { return mCameraLink.get(); }
    void setCameraProperty(cUnit* unit) { mCameraLink = unit; }
    const VxVector4* getAngleProperty(VxVector4* scratch) const;
    void setAngleProperty(const VxVector4& angles) { mQuat = quaternionFromEuler(angles, mOrder); }
    bool getGroupBit(u32 i) const { return i < 32 && ((mGroupFlag >> i) & 1u) != 0; }
    void setGroupBit(bool on, u32 i) {
        if (i < 32) mGroupFlag = on ? (mGroupFlag | (1u << i)) : (mGroupFlag & ~(1u << i));
    }
    bool getMaterialBit(u32 i) const { return i < 32 && ((mMaterialFlag >> i) & 1u) != 0; }
    void setMaterialBit(bool on, u32 i) {
        if (i < 32) mMaterialFlag = on ? (mMaterialFlag | (1u << i)) : (mMaterialFlag & ~(1u << i));
    }
    u32 bitCount() const { return 32; }

    u32 mEffectMoveLine = 8;
    rEffectList* mpEffectList = nullptr;
    UnitLink mParentLink;
    UnitLink mCameraLink;
    // The controlled effect (controlled mode only).
    UnitLink mEffectLink;
    // A controlled effect was started and not yet seen to end (the link
    // alone reads null once it has).
    bool mHadEffect = false;
};
