/*
 * Turns one emitter block of an effect list into a moving origin: a local rotation and position,
 * with the scale kept apart from the matrix. initFromList reads the block and start draws the
 * random values; allocateExtra and pickSeed belong between the two, since start skips parts that
 * have no storage and draws from wherever the counter stands. After that step runs the start delay
 * and the clock, integrateMotion advances the angles, and computeMatrix combines everything for a
 * sub-frame fraction. Tracks and motion are read from mpBlock at each use, so the list's bytes
 * must stay in place while the record is in use.
 */
#include "engine/effect/cEffectEmitterRecord.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/EffectMath.h"
#include "engine/effect/ParticleRandomTable.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxQuaternion.h"

namespace emitter_record {

VxVector4 vec3(const u8* p) { return {readLEF32(p), readLEF32(p + 4), readLEF32(p + 8), 0.0f}; }
VxVector4 quat(const u8* p) { return {readLEF32(p), readLEF32(p + 4), readLEF32(p + 8), readLEF32(p + 12)}; }
// The pair is a base followed by a range: base 2, range 3 and r 0.5 give 3.5.
f32 ranged(const u8* pair, f32 r) { return r * readLEF32(pair + 4) + readLEF32(pair); }
f32 floatAt(u32 k) { return ParticleRandomTable::floatAt(k); }

// A seed of zero or more keeps its low 16 bits, so 70000 becomes 4464. A negative one takes 12
// random bits, or 0 when there is no sEffect instance.
u32 randomSeed(s32 seed) {
    if (seed >= 0) return static_cast<u32>(seed) & 0xFFFF;
    sEffect* fx = sEffect::getInstance();
    return (fx ? fx->random(false) : 0u) & 0xFFF;
}

// Writes row 3 and the fourth column and leaves the 3x3 rotation alone. Callers build the rotation
// first, because assigning the matrix afterwards would overwrite the position.
void place(VxMatrix* m, const VxVector4& pos) {
    m->m[0][3] = m->m[1][3] = m->m[2][3] = 0.0f;
    m->m[3][0] = pos.x;
    m->m[3][1] = pos.y;
    m->m[3][2] = pos.z;
    m->m[3][3] = 1.0f;
}

}  // namespace emitter_record

using namespace emitter_record;

// The fields are reset before the block is read, so a record can be set up again over an earlier
// use, and a missing or short block leaves an identity record with just the active flag. The extra
// memory goes first because it was sized for the previous block.
void cEffectEmitterRecord::initFromList(uEffect* effect, u32 index, u32 slot, const u8* block, u32 blockBytes) {
    freeExtra();
    mMatrix = mMatrix2 = vxIdentity();
    mBoneNo = mBoneNo2 = -1;
    mOffset = mOffset2 = mPrevPos = mPosChange = {0, 0, 0, 0};
    mQuat = mQuat2 = {0, 0, 0, 1};
    mScale = mScaleVector = mRandomScale = {1, 1, 1, 0};
    mMaxScale = 1.0f;
    mpEffect = effect;
    mJointNo = static_cast<u16>(index);
    mIndex = static_cast<u16>(slot);
    mpBlock = block && blockBytes >= kBlockBytes ? block : nullptr;
    mBlockBytes = mpBlock ? blockBytes : 0;
    mFlags = FLAG_ACTIVE;
    mState = mStepFlags = 0;
    mSeed = 0;
    mRandomCounter = mClock = 0;
    mStartDelay = mDelayLeft = 0;
    mLife = mLifeCount = 0;
    mBuffSize = 0;
    if (!mpBlock) return;
    const u32 w0 = readLE32(block);
    // The block's flag word is regrouped: bits 8-11 and 24-31 stay, 20-23 move to 12-15, 12-15 to
    // 16-19 and 16-19 to 20-23. A word of 0x12345678 gives 0x12453600 plus 1 or 3 in the low bits.
    // start rebuilds the same fields and must agree with this layout.
    mFlags = ((block[4] & 4) ? 3u : 1u) | (w0 & 0xF00u) | (((w0 >> 20) & 0xF) << 12) | (((w0 >> 12) & 0xF) << 16) |
        (((w0 >> 16) & 0xF) << 20) | (w0 & 0xFF000000u);
    mOffset = vec3(block + 32);
    mBoneNo = static_cast<s32>(readLE32(block + 44));
    mQuat = quat(block + 48);
    mOffset2 = vec3(block + 64);
    mBoneNo2 = static_cast<s32>(readLE32(block + 76));
    mQuat2 = quat(block + 80);
}

// `field` is the byte position within the block of a u16 offset, which itself counts from the
// block's start. The end passed on is that of the list's bytes, not of the 112-byte block, since
// tracks lie behind it.
const u8* cEffectEmitterRecord::track(u32 field) const {
    if (!hasBlock()) return nullptr;
    const u32 offset = readLE16(mpBlock + field);
    return offset ? ParticleTrack::resolveTrack(mpBlock, offset, mpBlock + mBlockBytes, ParticleTrack::kVectorKey)
                  : nullptr;
}

const u8* cEffectEmitterRecord::motionBlock() const {
    if (!hasBlock()) return nullptr;
    const u32 offset = readLE16(mpBlock + 110);
    // Comparing the offset with mBlockBytes first keeps the unsigned subtraction from wrapping.
    // With 168 bytes an offset of 112 leaves exactly the 56 needed; with 160 it leaves 48 and the
    // motion counts as absent.
    return offset && offset <= mBlockBytes && mBlockBytes - offset >= kMotionBlockBytes ? mpBlock + offset : nullptr;
}

// Track randoms and motion share one allocation in that order, so its size is 0, 32, 48 or 80
// bytes. A scale track needs no room here because its three inputs live in mRandomScale.
bool cEffectEmitterRecord::allocateExtra() {
    freeExtra();
    mFlags &= ~(FLAG_SCALE_TRACK | FLAG_POSITION_TRACK | FLAG_ROTATION_TRACK);
    if (track(104)) mFlags |= FLAG_SCALE_TRACK;
    if (track(106)) mFlags |= FLAG_POSITION_TRACK;
    if (track(108)) mFlags |= FLAG_ROTATION_TRACK;
    u32 motionBytes = 0, trackBytes = 0;
    if (motionBlock()) {
        mFlags |= FLAG_MOTION;
        motionBytes = kMotionBytes;
    }
    if (mFlags & (FLAG_POSITION_TRACK | FLAG_ROTATION_TRACK)) trackBytes = kTrackRandomBytes;
    const u32 size = motionBytes + trackBytes;
    if (size == 0) return true;
    void* block = vxObjectTryAlloc(&uEffect::DTI, size, 16);
    // The flags stay set on failure while both pointers are null, so start and computeMatrix have
    // to test the pointers and not the flags alone.
    if (!block) return false;
    std::memset(block, 0, size);
    mpExtra = static_cast<u8*>(block);
    mExtraSize = size;
    if (trackBytes) mpTrackRandoms = ::new (mpExtra) TrackRandoms();
    if (motionBytes) mpMotion = ::new (mpExtra + trackBytes) Motion();
    return true;
}

// mpTrackRandoms and mpMotion point into mpExtra, so they are cleared rather than freed. With
// mpExtra null a second call frees nothing.
void cEffectEmitterRecord::freeExtra() {
    if (mpExtra) vxObjectFree(&uEffect::DTI, mpExtra);
    mpExtra = nullptr;
    mExtraSize = 0;
    mpTrackRandoms = nullptr;
    mpMotion = nullptr;
}

// The draw counter begins at the seed, so with a seed of zero or more, calling this before start
// makes start read the same table entries again.
void cEffectEmitterRecord::pickSeed() {
    mSeed = static_cast<u16>(hasBlock() ? randomSeed(static_cast<s32>(readLE32(mpBlock + 96))) : 0u);
    mRandomCounter = mSeed;
}

void cEffectEmitterRecord::start() {
    mFlags &= ~0xF0u;
    mMatrix = mMatrix2 = vxIdentity();
    if (!mpBlock) {
        mStepFlags = STEP_STARTED;
        mClock = 0;
        return;
    }
    const u8* b = mpBlock;
    const u32 w0 = readLE32(b);
    mOffset = vec3(b + 32);
    mBoneNo = static_cast<s32>(readLE32(b + 44));
    mFlags = (mFlags & ~0xFF00u) | (w0 & 0xF00u) | (((w0 >> 20) & 0xF) << 12);
    if (const u8* m = mpMotion ? motionBlock() : nullptr) {
        // The motion block has a seed of its own and indexes the table from there, so these six
        // draws leave mRandomCounter untouched.
        const u32 s = randomSeed(static_cast<s32>(readLE32(m + 52)));
        auto r = [&](u32 k) { return floatAt(s + k); };
        const VxVector4 angles{ranged(m + 0, r(0)), ranged(m + 8, r(1)), ranged(m + 16, r(2)), 0.0f};
        // Both slots get the start angles, so blending them yields those angles at any fraction
        // until integrateMotion first runs.
        mpMotion->mAngle[0] = mpMotion->mAngle[1] = angles;
        mpMotion->mVelocity = {ranged(m + 24, r(3)), ranged(m + 32, r(4)), ranged(m + 40, r(5)), 0.0f};
        mQuat = quaternionFromEuler(angles, rotationOrder());
    } else {
        mQuat = quat(b + 48);
    }
    mOffset2 = vec3(b + 64);
    mQuat2 = quat(b + 80);
    mFlags = (mFlags & 0xFFFFu) | (((w0 >> 12) & 0xF) << 16) | (((w0 >> 16) & 0xF) << 20) | (w0 & 0xFF000000u);
    const u32 w1 = readLE32(b + 4);
    const u16 h6 = readLE16(b + 6);
    // Assigning the whole word puts the step state back to STEP_START, the motion slot to 0 and
    // clears STEP_MIRRORED. Block bits 4, 0, 1 and 5 land in bits 6, 8, 9 and 11.
    mStepFlags = STEP_STARTED | ((w1 & 0x10u) << 2) | ((w1 & 0x1u) << 8) | ((w1 & 0x2u) << 8) | ((w1 & 0x20u) << 6) |
        ((h6 & 0x3u) ? 0x1000u : 0u) | ((h6 & 0x2u) << 12);
    mClock = 0;

    // Random scale: three draws, or the scale track's three inputs.
    const u32 u = ++mRandomCounter;
    // With a scale track the raw draws are kept as its inputs. From counter 10 the scale takes
    // table entries 11 to 13, a position track 14 to 16, a rotation track 17 to 19 and the delay
    // 20; without those last two tracks the delay takes 14. Adding or moving a draw shifts all
    // that follow.
    if (track(104)) {
        mFlags |= FLAG_SCALE_TRACK;
        mRandomScale = {floatAt(u), floatAt(u + 1), floatAt(u + 2), 0.0f};
    } else {
        mRandomScale = {ranged(b + 8, floatAt(u)), ranged(b + 16, floatAt(u + 1)), ranged(b + 24, floatAt(u + 2)),
                        0.0f};
    }
    mRandomCounter = u + 2;
    if (track(106)) {
        mFlags |= FLAG_POSITION_TRACK;
        if (mpTrackRandoms) {
            mpTrackRandoms->mPosition = {floatAt(u + 5), floatAt(u + 4), floatAt(u + 3), 0.0f};
            mRandomCounter = u + 5;
        }
    }
    if (track(108)) {
        mFlags |= FLAG_ROTATION_TRACK;
        if (mpTrackRandoms) {
            const u32 v = ++mRandomCounter;
            mpTrackRandoms->mRotation = {floatAt(v + 2), floatAt(v + 1), floatAt(v), 0.0f};
            mRandomCounter = v + 2;
        }
    }
    const u32 w = ++mRandomCounter;
    u32 delay = 0;
    if (hasBlock()) {
        const u16 range = readLE16(b + 102);
        // Base 10 and range 5 give 10 to 15, both ends included. A range of 0 skips the table,
        // though the counter has already moved.
        delay = readLE16(b + 100) + (range ? ParticleRandomTable::integerAt(w) % (u32{range} + 1) : 0u);
    }
    // The effect unit's own start delay comes on top; a sum past what the
    // field holds waits the longest it can rather than wrapping short.
    if (mpEffect) delay += mpEffect->mWaitFrame;
    mStartDelay = static_cast<u16>(delay < 0xFFFFu ? delay : 0xFFFFu);
    // With a scale track these are still its raw inputs; computeMatrix later puts the evaluated
    // scale into mScaleVector.
    mScaleVector = mRandomScale;
    mScale = mScaleVector;
    mMaxScale = maxComponent(mScaleVector);
}

// The states fall through, so a delay of 2 makes two calls return early and the third sets the
// clock to 1. With no delay the first call already does so.
void cEffectEmitterRecord::step() {
    switch (mStepFlags & STEP_STATE_MASK) {
        case STEP_START: {
            mClock = 0;
            const f32 coef = mpEffect ? mpEffect->mDeltaTimeCoef : 1.0f;
            // The whole part of the coefficient counts: 2.5 with a delay of 10 waits 20 calls.
            // Below 1 the multiplier is 0 and there is no wait.
            const u32 multiplier = coef >= 1.0f && coef < 65536.0f ? static_cast<u32>(coef) : 0u;
            mDelayLeft = static_cast<u16>(multiplier * mStartDelay);
            mStepFlags = (mStepFlags & ~STEP_STATE_MASK) | STEP_DELAY;
            [[fallthrough]];
        }
        case STEP_DELAY:
            if (mDelayLeft > 0) {
                --mDelayLeft;
                return;
            }
            mStepFlags = (mStepFlags & ~STEP_STATE_MASK) | STEP_RUNNING;
            [[fallthrough]];
        default: ++mClock; break;
    }
}

void cEffectEmitterRecord::integrateMotion() {
    const u32 previous = (mStepFlags & STEP_MOTION_SLOT) ? 1u : 0u;
    // The slot flips even without motion storage, so the flag bits behave alike for each record.
    mStepFlags ^= STEP_MOTION_SLOT | STEP_STARTED;
    if (!mpMotion) return;
    const u32 current = previous ^ 1u;
    // The velocity is copied before damping, so the angle moves by the undamped value: velocity 4
    // and damping 0.5 take an angle from 0 to 4, 6 and 7.
    const VxVector4 v = mpMotion->mVelocity;
    const VxVector4 a = mpMotion->mAngle[previous];
    mpMotion->mAngle[current] = {a.x + v.x, a.y + v.y, a.z + v.z, 0.0f};
    if (const u8* m = motionBlock()) {
        const f32 damping = readLEF32(m + 48);
        mpMotion->mVelocity = {v.x * damping, v.y * damping, v.z * damping, 0.0f};
    }
}

void cEffectEmitterRecord::evaluateVectorBlended(VxVector4* out, const u8* track, const f32 random[3]) const {
    // The track's first word picks its time base, with the record's own clock as the default; an
    // effect without a master uses its own timer in case 3. That word is read at once, so `track`
    // must not be null.
    u32 input = mClock;
    const uEffect* e = mpEffect;
    switch (ParticleTrack::inputSource(readLE32(track))) {
        case 2: input = e ? e->mTimer : 0; break;
        case 3: input = e ? (e->mpMasterEffect ? e->mpMasterEffect->mTimer : e->mTimer) : 0; break;
        case 4: {
            const sEffect* fx = sEffect::getInstance();
            input = fx ? fx->getFrameSerial() : 0;
            break;
        }
        default: break;
    }
    VxVector4 a{}, b{};
    ParticleTrack::evaluateVectorTrack(&a, track, input, random);
    ParticleTrack::evaluateVectorTrack(&b, track, input + 1, random);
    // Samples 2 and 4 at rate 0.25 give 2.5. Without an effect the rate of 1 picks the later
    // sample.
    const f32 f = e ? e->mTimeInterpolationRate : 1.0f;
    *out = {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f, 0.0f};
}

VxMatrix cEffectEmitterRecord::rotationFromAngles(const VxVector4& angles, u32 order) const {
    VxVector4 a = angles;
    if (mStepFlags & STEP_MIRRORED) a = {a.x, -a.y, -a.z, 0.0f};
    return matrixFromEulerOrder(a, order);
}

VxMatrix cEffectEmitterRecord::rotationFromQuaternion(const VxVector4& q) const {
    // Negating the second and third Euler angles of a rotation in any order
    // mirrors it through the X axis: the quaternion (x, -y, -z, w).
    const bool mirrored = (mStepFlags & STEP_MIRRORED) != 0;
    VxMatrix m = quaternionToMatrix({q.x, mirrored ? -q.y : q.y, mirrored ? -q.z : q.z, q.w});
    m.m[3][3] = 1.0f;
    return m;
}

// The matrix gets rotation and position, while the scale goes to mScaleVector and mMaxScale. A
// track replaces the fixed value instead of adding to it, and mirroring affects the rotation but
// not the position.
void cEffectEmitterRecord::computeMatrix(VxMatrix* out, VxVector4* position, f32 fraction) {
    VxVector4 s = mRandomScale;
    const u8* scaleTrack = (mFlags & FLAG_SCALE_TRACK) ? track(104) : nullptr;
    if (scaleTrack) {
        const f32 r[3] = {mRandomScale.x, mRandomScale.y, mRandomScale.z};
        evaluateVectorBlended(&s, scaleTrack, r);
    }
    mScaleVector = {s.x, s.y, s.z, 0.0f};
    mMaxScale = maxComponent(mScaleVector);

    VxVector4 pos = mOffset;
    const u8* positionTrack = (mFlags & FLAG_POSITION_TRACK) && mpTrackRandoms ? track(106) : nullptr;
    if (positionTrack) {
        const VxVector4& q = mpTrackRandoms->mPosition;
        const f32 r[3] = {q.x, q.y, q.z};
        evaluateVectorBlended(&pos, positionTrack, r);
    }
    pos.w = 0.0f;

    const u32 order = rotationOrder();
    const u8* rotationTrack = (mFlags & FLAG_ROTATION_TRACK) && mpTrackRandoms ? track(108) : nullptr;
    VxMatrix m;
    // A rotation track wins over the motion, and the motion over the fixed quaternion.
    if (rotationTrack) {
        const VxVector4& q = mpTrackRandoms->mRotation;
        const f32 r[3] = {q.x, q.y, q.z};
        VxVector4 angles{};
        evaluateVectorBlended(&angles, rotationTrack, r);
        m = rotationFromAngles(angles, order);
    } else if (mpMotion) {
        // The slot bit names the angles written last and the other slot holds those before: 4 then
        // 8 at fraction 0.25 give 5.
        const u32 current = (mStepFlags & STEP_MOTION_SLOT) ? 1u : 0u;
        const VxVector4 a = mpMotion->mAngle[current ^ 1u], b = mpMotion->mAngle[current];
        m = rotationFromAngles(
            {a.x + (b.x - a.x) * fraction, a.y + (b.y - a.y) * fraction, a.z + (b.z - a.z) * fraction, 0.0f}, order);
    } else {
        m = rotationFromQuaternion(mQuat);
    }
    place(&m, pos);
    *out = m;
    if (position) *position = pos;
}

// Built from the fixed second quaternion and offset alone; tracks and motion have no part in it.
void cEffectEmitterRecord::computeSecondMatrix(VxMatrix* out, VxVector4* position) const {
    VxMatrix m = rotationFromQuaternion(mQuat2);
    const VxVector4 pos{mOffset2.x, mOffset2.y, mOffset2.z, 0.0f};
    place(&m, pos);
    *out = m;
    if (position) *position = pos;
}

VxMatrix cEffectEmitterRecord::getScaledJointMatrix() const {
    VxMatrix out = mMatrix;
    const f32 s[3] = {mScale.x, mScale.y, mScale.z};
    // Row 3 is left out so that the scale stretches the axes without moving the origin.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) out.m[r][c] *= s[r];
    return out;
}
