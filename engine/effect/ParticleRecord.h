#pragma once
// The records of one particle in a generator's pool: the record head that
// every generator family begins its particle with, and the motion record
// of the free-flight motion kinds. Values the draw interpolates are kept
// twice: bit 0 of mBufferSelect names the slot of the current step, bit 1
// the slot of the previous one; both flip at every step.
//
// Records live in their generator's pool and are used by the thread that
// steps or draws that generator.

#include "engine/base/VxTypes.h"
#include "engine/math/VxVector.h"

class uEffect;

struct ParticleRecord {
    // mBufferSelect bits.
    static constexpr u8 SELECT_CURRENT = 0x1;
    static constexpr u8 SELECT_PREVIOUS = 0x2;
    static constexpr u8 SELECT_DRAWN = 0x4;
    static constexpr u8 SELECT_PATTERN_LIVE = 0x8;
    // mDirFlags bits.
    static constexpr u16 DIR_APPEAR = 0x40;
    static constexpr u16 DIR_HAS_DIRECTION = 0x80;
    static constexpr u16 DIR_WORLD = 0x100;
    static constexpr u16 DIR_JUMP = 0x800;

    ParticleRecord* mpPrev;
    ParticleRecord* mpNext;
    u16 mIndex;
    u16 mSerial;
    u16 mDirFlags;
    u8 mPattern;
    u8 mBufferSelect;
    u32 mFlags;
    u32 mAge;
    u32 mDrawState;
    u32 mDrawState2;
    VxVector4 mPos[2];
    f32 mSize[2];
    f32 mSizeSpeed;
    s32 mVertexValue[2];
    f32 mVertexValueF;
    f32 mVertexValueInput;
    uEffect* mpAttachedUnit;

    u32 current() const { return mBufferSelect & SELECT_CURRENT; }
    u32 previous() const { return (mBufferSelect >> 1) & 1u; }
};

// The head of every motion record, then the fields of the free-flight
// kinds (accelerated kind 1 uses mAccel, damped kind 2 ends before it).
struct ParticleMotion {
    // mMotionFlags byte 0: bits 0-1 state.
    static constexpr u32 STATE_MASK = 0x3;
    static constexpr u32 STATE_HELD = 0;
    static constexpr u32 STATE_COLLIDING = 1;
    static constexpr u32 STATE_MOVING = 2;
    static constexpr u32 STATE_DEAD = 3;
    static constexpr u32 GRAVITY_Y_SCALED = 0x4;
    // mTrackFlags.
    static constexpr u16 TRACK_DIRECTION = 0x10;
    static constexpr u16 TRACK_DIRECTION_ANGLES = 0x20;
    static constexpr u16 TRACK_SPEED = 0x40;
    static constexpr u16 TRACK_GRAVITY = 0x80;
    static constexpr u16 TRACK_JUMP = 0x100;
    static constexpr u16 TRACK_FOLLOW = 0x200;
    static constexpr u16 TRACK_TIMER = 0x400;

    VxVector4 mDir;
    u32 mMotionFlags;
    f32 mMotionParam;
    f32 mRadius;
    f32 mRestitution;
    f32 mSpeed;
    f32 mAccelScale;
    f32 mGravityStep;
    f32 mGravity;
    f32 mDirInput[3];
    f32 mSpeedInput;
    f32 mGravityInput;
    u16 mTrackFlags;
    u16 mMotionTimer;
    f32 mDistance[2];
    VxVector4 mVelocity;
    VxVector4 mAccel;
};

// The motion record of the spiral kinds (motion kind 8): the damped
// kind's head and velocity, the spiral centre in the place of mAccel, then
// the spin angles and their speeds, the radius and the phase with theirs.
struct ParticleSpiralMotion : ParticleMotion {
    VxVector4 mSpinAngle;
    VxVector4 mSpinSpeed;
    f32 mSpiralRadius;
    f32 mSpiralRadiusSpeed;
    f32 mSpiralPhase;
    f32 mSpiralPhaseSpeed;

    VxVector4& centre() { return mAccel; }
    const VxVector4& centre() const { return mAccel; }
};

// The motion record of the inherit kind (motion kind 0): the head, then
// the first 32 bytes of the birth's emission context (the local offset,
// the strip word, element and count, and the two strip parameters).
struct ParticleInheritMotion {
    VxVector4 mDir;
    u32 mMotionFlags;
    f32 mMotionParam;
    f32 mRadius;
    f32 mRestitution;
    VxVector4 mOffset;
    u32 mStripWord;
    u16 mStripElement;
    u16 mStripCount;
    f32 mStripParam;
    f32 mStripParam2;
};

// The bytes of a particle's motion record (its record of the particle
// kind) by motion kind; 0 for the kinds that keep none.
inline u16 particleRecordSize(u32 kind) {
    switch (kind) {
        case 0:
        case 7: return 64;
        case 1:
        case 4: return 112;
        case 2: return 96;
        case 3:
        case 5: return 144;
        case 6: return 128;
        case 8: return 160;
        default: return 0;
    }
}

static_assert(sizeof(ParticleMotion) == 112, "the accelerated motion record fills its stride");
static_assert(sizeof(ParticleSpiralMotion) == 160, "the spiral motion record fills its stride");
static_assert(sizeof(ParticleInheritMotion) == 64, "the inherit motion record fills its stride");
static_assert(offsetof(ParticleMotion, mAccel) == 96, "the damped motion record ends before the acceleration");
