#pragma once
// The emitter record of an effect: the moving origin that every generator
// of one emitter index emits from and follows. The record keeps the
// emitter block's fixed transform (position at 32, joint number at 44,
// quaternion at 48; the second transform's position at 64, its joint
// number at 76 and quaternion at 80), a random scale drawn at start, a
// start delay and a clock, and, when the block asks for them, vector
// tracks that drive its scale, position and rotation and a motion block
// that turns it from random start angles at a random angular velocity.
// The effect unit hangs the record's local matrix on a parent joint or on
// the effect matrix each step (see uEffect).
//
// The block (rEffectList::kJointBlockSize bytes) further holds random
// scale pairs (base, range) at 8/12, 16/20 and 24/28, an i32 seed at 96
// (negative: random), u16 start delay base and range at 100 and 102, u16
// offsets of the scale, position and rotation tracks at 104, 106 and 108
// and of the motion block at 110 (0: none). Tracks and the motion block
// lie in the list's bytes behind the block.
//
// Records live in the effect's work block and are used by the thread that
// updates their effect.

#include "engine/base/VxTypes.h"
#include "engine/math/VxVector.h"

class uEffect;

class cEffectEmitterRecord {
public:
    // Record flags (bits 0-7 of mFlags).
    static constexpr u32 FLAG_ACTIVE = 0x1;
    static constexpr u32 FLAG_MOTION = 0x2;
    static constexpr u32 FLAG_SCALE_TRACK = 0x10;
    static constexpr u32 FLAG_POSITION_TRACK = 0x20;
    static constexpr u32 FLAG_ROTATION_TRACK = 0x40;
    static constexpr u32 kFollowMask = 0x72;
    static constexpr u32 kFullEvalMask = 0xF0;
    // State word of the effect unit's frame work.
    static constexpr u32 STATE_SECOND_BONE = 0x40;
    static constexpr u32 STATE_FOLLOWS = 0x80;
    static constexpr u32 STATE_MIRROR_REQUEST = 0x100;
    static constexpr u32 STATE_MIRRORED = 0x400;
    static constexpr u32 STATE_SCALED_POSITION = 0x800;
    static constexpr u32 STATE_CAMERA_SPACE = 0x1000;
    static constexpr u32 STATE_FACE_CAMERA = 0x2000;
    // Step flags: bits 0-3 the step state, bit 4 the current motion slot,
    // bit 5 toggled with it, bit 10 mirrored angles.
    static constexpr u32 STEP_STATE_MASK = 0xF;
    static constexpr u32 STEP_START = 0;
    static constexpr u32 STEP_DELAY = 1;
    static constexpr u32 STEP_RUNNING = 2;
    static constexpr u32 STEP_MOTION_SLOT = 0x10;
    static constexpr u32 STEP_STARTED = 0x20;
    static constexpr u32 STEP_MIRRORED = 0x400;

    // Emitter block bytes.
    static constexpr u32 kBlockBytes = 112;
    static constexpr u32 kMotionBlockBytes = 56;
    static constexpr u32 kTrackRandomBytes = 32;
    static constexpr u32 kMotionBytes = 48;

    // The angle slots and angular velocity of a moving record.
    struct Motion {
        VxVector4 mAngle[2];
        VxVector4 mVelocity;
    };
    // The random inputs of the position and rotation tracks.
    struct TrackRandoms {
        VxVector4 mPosition;
        VxVector4 mRotation;
    };

    cEffectEmitterRecord() = default;
    ~cEffectEmitterRecord() { freeExtra(); }
    cEffectEmitterRecord(const cEffectEmitterRecord&) = delete;
    cEffectEmitterRecord& operator=(const cEffectEmitterRecord&) = delete;

    // The single record of an effect without list entries (block may be
    // null: the identity).
    void initDefault(uEffect* effect, const u8* block) { initFromList(effect, 0, 0, block, kBlockBytes); }
    // Reads the block of emitter index `index`; `blockBytes` is how many
    // bytes of the list lie from the block on (a shorter block than
    // kBlockBytes is taken as none; tracks and the motion block count only
    // when they fit).
    void initFromList(uEffect* effect, u32 index, u32 slot, const u8* block, u32 blockBytes);
    // The one extra allocation for the motion and the track randoms; false
    // when it cannot be had.
    bool allocateExtra();
    void freeExtra();
    // The seed from the block (negative: random 0-4095).
    void pickSeed();
    // Transform, motion start angles, random scale, track randoms and the
    // start delay, in this order of random draws.
    void start();
    // One frame of the step state: the start delay counted down (scaled by
    // the effect's step multiplier), then the clock.
    void step();
    // One frame of the motion: slots toggled, the new current slot the old
    // one plus the angular velocity, the velocity damped.
    void integrateMotion();
    // The local matrix and position of the record at the sub-frame
    // fraction, and the scale vector from the random scale (or the scale
    // track). The effect's own scale vector is applied once, by the
    // generators' frame (cParticleGenerator::beginEmit).
    void computeMatrix(VxMatrix* out, VxVector4* position, f32 fraction);
    // The second transform's matrix (its own rotation order); leaves the
    // scale alone.
    void computeSecondMatrix(VxMatrix* out, VxVector4* position) const;
    // The vector track blended between the frame's two inputs by the
    // effect's sub-frame fraction.
    void evaluateVectorBlended(VxVector4* out, const u8* track, const f32 random[3]) const;

    // The start of a step: the scale back to the record's scale vector.
    void timeStep() { mScale = mScaleVector; }
    bool isRunning() const { return (mStepFlags & STEP_STATE_MASK) == STEP_RUNNING; }

    u32 getKind() const { return (mFlags >> 16) & 0xF; }
    bool keepsReferenceScale() const { return ((mFlags >> 20) & 0xF) != 0; }
    u32 getSecondKind() const { return (mFlags >> 24) & 0xF; }
    u32 getSecondRelation() const { return (mFlags >> 28) & 0xF; }
    u32 rotationOrder() const { return (mFlags >> 8) & 0xF; }
    VxVector4 position() const { return {mMatrix.m[3][0], mMatrix.m[3][1], mMatrix.m[3][2], 0.0f}; }
    // The world matrix with rows 0-2 multiplied by the x, y and z scale.
    VxMatrix getScaledJointMatrix() const;
    const u8* track(u32 field) const;
    const Motion* motion() const { return mpMotion; }
    const TrackRandoms* trackRandoms() const { return mpTrackRandoms; }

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
    // The frame's scale (the scale vector times the parent's row lengths),
    // the record's own scale vector and the random scale.
    VxVector4 mScale{1, 1, 1, 0};
    VxVector4 mScaleVector{1, 1, 1, 0};
    VxVector4 mRandomScale{1, 1, 1, 0};
    f32 mMaxScale = 1.0f;
    const u8* mpBlock = nullptr;
    u32 mBlockBytes = 0;
    uEffect* mpEffect = nullptr;
    u32 mFlags = 0;
    u32 mState = 0;
    u32 mStepFlags = 0;
    u16 mSeed = 0;
    u32 mRandomCounter = 0;
    u32 mClock = 0;
    u16 mStartDelay = 0;
    u16 mDelayLeft = 0;
    u16 mLife = 0;
    u16 mLifeCount = 0;
    u16 mJointNo = 0;
    u16 mIndex = 0;
    u32 mBuffSize = 0;

private:
    bool hasBlock() const { return mpBlock != nullptr; }
    const u8* motionBlock() const;
    VxMatrix rotationFromAngles(const VxVector4& angles, u32 order) const;
    VxMatrix rotationFromQuaternion(const VxVector4& q) const;

    u8* mpExtra = nullptr;
    u32 mExtraSize = 0;
    TrackRandoms* mpTrackRandoms = nullptr;
    Motion* mpMotion = nullptr;
};
