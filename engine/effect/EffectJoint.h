#pragma once
// The joint record of an effect: the moving frame that every generator of
// one joint-table slot emits from and follows. Its local transform is the
// fixed transform of its joint block (position at 32, joint number at 44,
// quaternion at 48; the second bone's position at 64, its joint number at
// 76 and quaternion at 80); the effect unit hangs it on a parent bone or
// on the effect matrix each step (see uEffect).
//
// Records live in the effect's joint buffer and are used by the thread
// that updates their effect.

#include "engine/base/VxTypes.h"
#include "engine/math/VxVector.h"

class uEffect;

class EffectJoint {
public:
    // Flag word.
    static constexpr u32 FLAG_ACTIVE = 0x1;
    static constexpr u32 kFollowMask = 0x72;
    static constexpr u32 kFullEvalMask = 0xF0;
    // State word.
    static constexpr u32 STATE_SECOND_BONE = 0x40;
    static constexpr u32 STATE_FOLLOWS = 0x80;
    static constexpr u32 STATE_MIRROR_REQUEST = 0x100;
    static constexpr u32 STATE_MIRRORED = 0x400;
    static constexpr u32 STATE_SCALED_POSITION = 0x800;
    static constexpr u32 STATE_CAMERA_SPACE = 0x1000;
    static constexpr u32 STATE_FACE_CAMERA = 0x2000;

    // Reads the joint block of slot jointNo (may be null: the identity).
    void init(uEffect* effect, u32 jointNo, u32 index, const u8* block);
    // The single joint of unit-generator mode.
    void initUnitGenerator(uEffect* effect, const u8* block) { init(effect, 0, 0, block); }
    bool setup();
    void prepare();
    void prepare2() {}
    // The start of a step: the joint's scale back to its base.
    void timeStep() { mScale = mBaseScale; }
    void postStep() {}
    // The local transform: the block's fixed rotation and position.
    VxMatrix localTransform() const;
    VxMatrix localTransformFull(f32 rate) const;
    VxMatrix localTransform2() const;
    void release() {}

    u32 getKind() const { return (mFlags >> 16) & 0xF; }
    bool keepsReferenceScale() const { return ((mFlags >> 20) & 0xF) != 0; }
    u32 getSecondKind() const { return (mFlags >> 24) & 0xF; }
    u32 getSecondRelation() const { return (mFlags >> 28) & 0xF; }
    VxVector4 position() const { return {mMatrix.m[3][0], mMatrix.m[3][1], mMatrix.m[3][2], 0.0f}; }
    // The world matrix with rows 0-2 multiplied by the x, y and z scale.
    VxMatrix getScaledJointMatrix() const;

    VxMatrix mMatrix = vxIdentity();
    VxMatrix mMatrix2 = vxIdentity();
    s32 mBoneNo = -1;
    s32 mBoneNo2 = -1;
    VxVector4 mOffset{0, 0, 0, 0};
    VxVector4 mQuat{0, 0, 0, 1};
    VxVector4 mOffset2{0, 0, 0, 0};
    VxVector4 mQuat2{0, 0, 0, 1};
    VxVector4 mPrevPos{0, 0, 0, 0};
    VxVector4 mPosChange{0, 0, 0, 0};
    VxVector4 mScale{1, 1, 1, 0};
    VxVector4 mBaseScale{1, 1, 1, 0};
    f32 mMaxScale = 1.0f;
    const u8* mpBlock = nullptr;
    uEffect* mpEffect = nullptr;
    u32 mFlags = 0;
    u32 mState = 0;
    u16 mLife = 0;
    u16 mLifeCount = 0;
    u16 mJointNo = 0;
    u16 mIndex = 0;
    u32 mBuffSize = 0;
};
