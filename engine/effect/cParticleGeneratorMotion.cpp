// The motion kinds of the particle generator base: the births of the
// motion records, the step routines by stage kind, and the collision of
// particles in motion state 1 with the floor plane or the scene, with the
// bounce and stop hit effects.

#include <cmath>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/collision/sCollisionHit.h"
#include "engine/effect/EffectMath.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/SpiralKernels.h"
#include "engine/effect/cEffectEmitterRecord.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/scene/sUnit.h"

namespace particle_motion {

constexpr f32 kTiny = 1.1920929e-7f;

// A null pointer fails, and so does a block that starts past the end, because the pointer
// difference is signed and goes negative. With 16 bytes left, a request for 16 passes and one for
// 17 fails.
bool fits(const u8* block, const u8* end, u32 bytes) {
    return block && end && end - block >= static_cast<ptrdiff_t>(bytes);
}

// A vector shorter than kTiny comes back undivided, so a particle at rest yields a near-zero
// direction instead of a division by zero. Callers that need unit length must allow for that. The
// w component is cleared either way.
VxVector4 unitOrSame(const VxVector4& v) {
    const f32 len = std::sqrt(vxDot3(v, v));
    return len < kTiny ? VxVector4{v.x, v.y, v.z, 0.0f} : VxVector4{v.x / len, v.y / len, v.z / len, 0.0f};
}

VxVector4 madd(const VxVector4& a, const VxVector4& b, f32 s) {
    return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, 0.0f};
}

// mMotionFlags packs several fields: the state under STATE_MASK, single flag bits, the bounces
// left in bits 8 to 15, the frames to skip in bits 16 to 23 and the force channel in bits 24 to
// 31. Three bounces and five skipped frames add 0x00050300. Each setter clears its own field
// before writing, so the others survive.
u8 bounceCount(const ParticleMotion* m) { return static_cast<u8>(m->mMotionFlags >> 8); }
void setBounceCount(ParticleMotion* m, u32 n) { m->mMotionFlags = (m->mMotionFlags & ~0xFF00u) | ((n & 0xFF) << 8); }
u8 skipFrames(const ParticleMotion* m) { return static_cast<u8>(m->mMotionFlags >> 16); }
void setSkipFrames(ParticleMotion* m, u32 n) { m->mMotionFlags = (m->mMotionFlags & ~0xFF0000u) | ((n & 0xFF) << 16); }
// The new state is ORed in unmasked, so it must lie within STATE_MASK or it would set bits of the
// other fields.
void setState(ParticleMotion* m, u32 state) {
    m->mMotionFlags = (m->mMotionFlags & ~ParticleMotion::STATE_MASK) | state;
}
u32 stateOf(const ParticleMotion* m) { return m->mMotionFlags & ParticleMotion::STATE_MASK; }

// Set at birth when the collision block has a nonzero radius change per step, which may also be
// negative. testCollision clears it once the radius passes its upper limit.
constexpr u32 RADIUS_GROWING = 0x10;

}  // namespace particle_motion

using namespace particle_motion;

// ---- Births ----

const u8* cParticleGenerator::collisionBlock() const {
    // The eight bytes cover the 16-bit offset at byte 6, which counts from the start of the motion
    // block. Zero means the particles do not collide. A block that would run past the body end is
    // treated the same way, so callers only have to test for null.
    if (!fits(mpMotionParam, mpBodyEnd, 8)) return nullptr;
    const u32 offset = readLE16(mpMotionParam + 6);
    if (offset == 0) return nullptr;
    const u8* c = mpMotionParam + offset;
    return fits(c, mpBodyEnd, kCollisionBlockBytes) ? c : nullptr;
}

// Clears the whole flag word, so it has to run before anything else stores a state or flag in it.
// Its random draws come from the same index as the later birth routines, so moving this call would
// change the values they get.
void cParticleGenerator::initMotionCollision(ParticleMotion* m) {
    m->mMotionFlags = 0;
    m->mRadius = m->mRestitution = 0.0f;
    m->mMotionParam = 0.0f;
    if (const u8* c = collisionBlock()) {
        setState(m, ParticleMotion::STATE_COLLIDING);
        setSkipFrames(m, c[2]);
        const u32 bounces = randomPick(&mMotionRandomIndex, readLE16(c + 0x18), readLE16(c + 0x1A));
        // The count is stored in eight bits. Without the clamp, 256 would be masked to 0 and the
        // particle would stop at its first contact instead of bouncing.
        setBounceCount(m, bounces > 0xFF ? 0xFFu : bounces);
        // The value is a base plus a random share of a spread: base 0.3, spread 0.4 and a draw of
        // 0.5 give 0.5. Nothing is drawn for a particle without bounces, since only bounceParticle
        // uses the restitution.
        m->mRestitution = bounces ? randomFloat(&mMotionRandomIndex) * readLEF32(c + 0x14) + readLEF32(c + 0x10) : 0.0f;
        m->mRadius = readLEF32(c + 8);
        if (readLEF32(c + 4) != 0.0f) m->mMotionFlags |= RADIUS_GROWING;
    } else {
        setState(m, ParticleMotion::STATE_MOVING);
    }
    const u8* d = mpMotionParam;
    if (fits(d, mpBodyEnd, 0x10)) {
        // The bit works inverted: a clear bit 1 in the header asks for the gravity step to be
        // multiplied by the vertical axis scale.
        if (!(readLE32(d) & 2u)) m->mMotionFlags |= ParticleMotion::GRAVITY_Y_SCALED;
        // The byte at offset 4 becomes the force channel that applyForceChannel reads back from
        // the top byte. Zero switches the force off. mMotionParam is handed to the effect along
        // with it.
        m->mMotionFlags |= u32{d[4]} << 24;
        m->mMotionParam = randomFloat(&mMotionRandomIndex) * readLEF32(d + 0xC) + readLEF32(d + 8);
    }
}

// Bits 20 to 23 of the mode choose the kind, and moveParticle reads the same bits, so birth and
// step agree on the layout of the record. Without a motion record nothing is set up, and the
// particle then only ages.
void cParticleGenerator::initParticleMotion(ParticleRecord* p, ParticleMotion* m, EmitInfo* info) {
    if (!m) return;
    initMotionCollision(m);
    const u32 kind = (mMode >> 20) & 0xF;
    switch (kind) {
        case 0: initMotionInherit(p, m, info); return;
        case 1: initMotionAccel(p, m); return;
        case 2: initMotionVelocity(p, m); return;
        case 3:
        case 4:
        case 5:
        case 6:
            // A path block cut short holds its particles where they are born.
            if (!fits(mpMotionParam, mpBodyEnd, kind == 4 ? kStrandPathBlockBytes : kPathBlockBytes)) {
                setState(m, ParticleMotion::STATE_HELD);
                return;
            }
            if (kind == 3) initMotionStrip(p, m, info);
            if (kind == 4) initMotionStrandPath(p, m, info);
            if (kind == 5) initMotionTrackPath(p, m, info);
            if (kind == 6) initMotionAxis(p, m, info);
            return;
        case 7:
            if (mpEffect) mpEffect->initCustomMotion(this, p, m);
            return;
        // The velocity part must come first, because both parts draw from one random index. The
        // downcast requires that the record was allocated as a ParticleSpiralMotion, also for kind
        // 11.
        case 8:
            initMotionVelocity(p, m);
            initMotionSpiral(p, static_cast<ParticleSpiralMotion*>(m));
            return;
        case 9: initMotionAccelFast(p, m); return;
        case 10: initMotionVelocityFast(p, m); return;
        case 11:
            initMotionVelocityFast(p, m);
            initMotionSpiral(p, static_cast<ParticleSpiralMotion*>(m));
            return;
        default: return;
    }
}

// Stores the birth offset in the emitter's own space, and moveInherit transforms it again on each
// step. Without emit info the offset and strip values are zero, which puts the particle at the
// origin of the emitter matrix.
void cParticleGenerator::initMotionInherit(ParticleRecord* p, ParticleMotion* m, const EmitInfo* info) {
    auto* r = reinterpret_cast<ParticleInheritMotion*>(m);
    r->mOffset = info ? info->mOffset : VxVector4{0, 0, 0, 0};
    r->mOffset.w = 0.0f;
    r->mStripWord = info ? info->mStripWord : 0u;
    r->mStripElement = info ? info->mStripElement : 0;
    r->mStripCount = info ? info->mStripCount : 0;
    r->mStripParam = info ? info->mStripParam : 0.0f;
    r->mStripParam2 = info ? info->mStripParam2 : 0.0f;
    const u16 dirBits = p->mDirFlags & (ParticleRecord::DIR_HAS_DIRECTION | ParticleRecord::DIR_WORLD);
    // Bits 7 and 8 of the direction flags land in bits 24 and 25 of the strip word. They are kept
    // here because moveParticle resets mDirFlags on each step; moveInherit looks at bit 24 to
    // restore the direction flag.
    r->mStripWord = (r->mStripWord & ~0x3000000u) | (u32{dirBits} >> 7 << 24);
    // The 0x88 bytes reach just past the speed base at 0x80 and its spread at 0x84. If they do not
    // fit, or the particle has no direction, mDir keeps its length.
    if (dirBits && fits(mpManagerParam, mpBodyEnd, 0x88)) {
        const f32 speed =
            randomFloat(&mMotionRandomIndex) * readLEF32(mpManagerParam + 0x84) + readLEF32(mpManagerParam + 0x80);
        r->mDir = {r->mDir.x * speed, r->mDir.y * speed, r->mDir.z * speed, 0.0f};
    }
}

void cParticleGenerator::initMotionAccel(ParticleRecord* p, ParticleMotion* m) { initFreeFlight(p, m, true, false); }

void cParticleGenerator::initMotionVelocity(ParticleRecord* p, ParticleMotion* m) {
    initFreeFlight(p, m, false, false);
}

void cParticleGenerator::initMotionAccelFast(ParticleRecord* p, ParticleMotion* m) { initFreeFlight(p, m, true, true); }

void cParticleGenerator::initMotionVelocityFast(ParticleRecord* p, ParticleMotion* m) {
    initFreeFlight(p, m, false, true);
}

// Common birth for the four free flight kinds. The accelerated kinds turn mAccelScale into a
// vector along the direction that is added per step. The others use it as a factor: a speed of 2
// with a scale of 0.9 becomes 1.8 after one step. The fast kinds read no tracks and never get the
// follow or timer flags.
void cParticleGenerator::initFreeFlight(ParticleRecord* p, ParticleMotion* m, bool accelerated, bool fast) {
    const u8* d = mpMotionParam;
    // Parameters are stored as pairs, a base followed by a spread. Base 2 and spread 3 with a draw
    // of 0.5 give 3.5.
    auto ranged = [&](f32 r, u32 base) { return r * readLEF32(d + base + 4) + readLEF32(d + base); };
    // Particles that live in the emitter's frame (mode bit 29) jump in
    // their first step and may follow the frame's movement.
    m->mTrackFlags = 0;
    if (mMode & (1u << 29)) {
        m->mTrackFlags = ParticleMotion::TRACK_JUMP;
        // Either bit 3 or bit 5 turns on following, but only bit 5 adds a timer that ends it. The
        // timer length is picked between the two 16-bit values at 0x48 and 0x4A.
        if (!fast && (d[0] & 0x28u)) m->mTrackFlags |= ParticleMotion::TRACK_FOLLOW;
        if (!fast && (d[0] & 0x20u)) {
            m->mTrackFlags |= ParticleMotion::TRACK_TIMER;
            m->mMotionTimer = static_cast<u16>(randomPick(&mMotionRandomIndex, readLE16(d + 0x48), readLE16(d + 0x4A)));
        }
    }
    f32 draws[6];
    VxVector4 dir;
    // A direction track gives angles from three inputs the record keeps:
    // integers for a track of angles (header bit 8), else a vector point.
    const u8* dirTrack = fast ? nullptr : motionTrack(0x38, ParticleTrack::kVectorKey);
    if (dirTrack) {
        const u32 header = readLE32(dirTrack);
        const bool angleForm = (header & 0x100u) != 0;
        for (f32& input : m->mDirInput) {
            if (angleForm) {
                const u32 R = randomInt(&mMotionRandomIndex);
                // The raw bits of the integer are kept in the float slot. trackedDirection copies
                // them out the same way, so the slot must not be treated as a number while the
                // angle form is in use.
                std::memcpy(&input, &R, 4);
            } else {
                input = randomFloat(&mMotionRandomIndex);
            }
        }
        dir = trackedDirection(p, m, dirTrack, angleForm);
        // Only a live track is flagged for evaluation in later steps; otherwise the direction
        // found here stands. The angle flag records which form mDirInput holds, so the step
        // decodes it the way it was stored.
        if (ParticleTrack::isLive(header))
            m->mTrackFlags |= angleForm ? ParticleMotion::TRACK_DIRECTION | ParticleMotion::TRACK_DIRECTION_ANGLES
                                        : ParticleMotion::TRACK_DIRECTION;
    } else {
        // The fast kinds draw all six values here, the last three for speed, acceleration and
        // gravity step. The others draw only the angles now and take the rest further down.
        for (u32 k = 0; k < (fast ? 6u : 3u); ++k) draws[k] = randomFloat(&mMotionRandomIndex);
        const VxVector4 angles{ranged(draws[0], 0x10), ranged(draws[1], 0x18), ranged(draws[2], 0x20), 0.0f};
        dir = directionFromAngles(angles, m->mDir, p->mDirFlags);
    }
    const f32 yScale = (m->mMotionFlags & ParticleMotion::GRAVITY_Y_SCALED) ? mAxisScale.y : 1.0f;
    const f32 gravityCoef = mpEffect ? mpEffect->mGravityCoef : 1.0f;
    m->mGravity = 0.0f;
    if (fast) {
        m->mSpeed = ranged(draws[3], 0x28);
        m->mAccelScale = ranged(draws[4], 0x40);
        m->mGravityStep = ranged(draws[5], 0x30) * gravityCoef * yScale;
    } else {
        // All three values are drawn before the speed track is looked up, so the sequence stays
        // the same with or without that track. The gravity track takes one further draw only if it
        // is present.
        const f32 a = randomFloat(&mMotionRandomIndex), b = randomFloat(&mMotionRandomIndex),
                  c = randomFloat(&mMotionRandomIndex);
        if (const u8* speed = motionTrack(0x3A, ParticleTrack::kScalarKey)) {
            m->mSpeedInput = a;
            m->mSpeed = ParticleTrack::evaluateScalarTrack(speed, selectTrackInput(speed, p), a);
            if (ParticleTrack::isLive(readLE32(speed))) m->mTrackFlags |= ParticleMotion::TRACK_SPEED;
        } else {
            m->mSpeed = ranged(a, 0x28);
        }
        m->mAccelScale = ranged(b, 0x40);
        m->mGravityStep = ranged(c, 0x30) * gravityCoef * yScale;
        if (const u8* gravity = motionTrack(0x3C, ParticleTrack::kScalarKey)) {
            const f32 r = randomFloat(&mMotionRandomIndex);
            m->mGravityInput = r;
            m->mGravity = ParticleTrack::evaluateScalarTrack(gravity, selectTrackInput(gravity, p), r) * mAxisScale.y;
            if (ParticleTrack::isLive(readLE32(gravity))) m->mTrackFlags |= ParticleMotion::TRACK_GRAVITY;
        }
    }
    // Gravity is not part of mVelocity. It builds up separately in mGravity, and the steps
    // subtract it from the y component, which lets the velocity be rescaled or replaced without
    // touching the fall.
    m->mVelocity = vxScale(dir, m->mSpeed);
    m->mVelocity.w = 0.0f;
    if (accelerated) {
        m->mAccel = vxScale(dir, m->mAccelScale);
        m->mAccel.w = 0.0f;
    }
    // The flags and mDir are written last because directionFromAngles above takes their old values
    // as input when there is no direction track.
    p->mDirFlags |= ParticleRecord::DIR_HAS_DIRECTION | ParticleRecord::DIR_WORLD;
    m->mDir = dir;
}

// Adds a spinning offset around a moving centre. The ten floats and the integer are drawn up front
// in a fixed order, so changing that order changes what each parameter receives.
void cParticleGenerator::initMotionSpiral(ParticleRecord* p, ParticleSpiralMotion* m) {
    const u8* d = mpMotionParam;
    f32 s[10];
    for (f32& v : s) v = randomFloat(&mMotionRandomIndex);
    const u32 n = randomInt(&mMotionRandomIndex);
    auto ranged = [&](f32 r, u32 base) { return r * readLEF32(d + base + 4) + readLEF32(d + base); };
    const u32 word = readLE32(d);
    m->centre() = p->mPos[p->current()];
    m->centre().w = 0.0f;
    m->mSpinAngle = {ranged(s[0], 0x50), ranged(s[1], 0x58), ranged(s[2], 0x60), 0.0f};
    m->mSpinSpeed = {ranged(s[3], 0x68), ranged(s[4], 0x70), ranged(s[5], 0x78), 0.0f};
    // A sign flips only if the header allows it and the random bit is also set. With header bits 5
    // and random bits 3 the common bit is 1, so the spin reverses while the phase speed keeps its
    // sign. The three spin axes flip together.
    if (word & n & 1u) m->mSpinSpeed = {-m->mSpinSpeed.x, -m->mSpinSpeed.y, -m->mSpinSpeed.z, 0.0f};
    m->mSpiralRadius = ranged(s[6], 0x90);
    m->mSpiralRadiusSpeed = ranged(s[7], 0x98);
    if (word & n & 2u) m->mSpiralRadiusSpeed = -m->mSpiralRadiusSpeed;
    m->mSpiralPhase = ranged(s[8], 0xA8);
    m->mSpiralPhaseSpeed = ranged(s[9], 0xB0);
    if (word & n & 4u) m->mSpiralPhaseSpeed = -m->mSpiralPhaseSpeed;
    const u32 order = mMatrixFlags & 0xF, axis = (mMatrixFlags >> 4) & 0xF;
    const VxVector4 at = (word & 8u) ? computeSpiralPointOriented(*m, mAxisScale, order, axis)
                                     : computeSpiralPoint(*m, mAxisScale, order);
    // Both position buffers get the point on the spiral, so the particle shows no movement from
    // the centre at birth. The centre was saved above, before this overwrites it.
    p->mPos[0] = p->mPos[1] = at;
}

// ---- Steps ----

bool cParticleGenerator::moveParticle(ParticleRecord* p, ParticleMotion* m) {
    // Toggling both select bits swaps the two position buffers, so last step's position becomes
    // the previous one. It is then copied into the current slot as the starting point for the step
    // routines. A false return means that the particle has ended.
    p->mBufferSelect ^= ParticleRecord::SELECT_CURRENT | ParticleRecord::SELECT_PREVIOUS;
    const VxVector4 prev = p->mPos[p->previous()];
    p->mPos[p->current()] = {prev.x, prev.y, prev.z, 0.0f};
    ++p->mAge;
    // The direction flags start afresh on each step, and the step routines OR in what applies.
    // Marks such as a jump or a hit therefore do not carry over to the next step.
    p->mDirFlags = mParticleFlagsInit;
    if (!m) return true;
    const u32 stage = (mMode >> 20) & 0xF;
    // The inherit kind is placed whatever its state.
    if (stage == 0) return moveInherit(p, m, false);
    const u32 state = stateOf(m);
    if (state == ParticleMotion::STATE_DEAD) return false;
    if (state == ParticleMotion::STATE_HELD) return true;
    switch (stage) {
        case 1: return moveAccel(p, m);
        case 2: return moveVelocity(p, m, true);
        case 3: return moveStrip(p, m, false);
        case 4: return moveStrandPath(p, m, false);
        case 5: return moveTrackPath(p, m, false);
        case 6: return moveAxis(p, m, false);
        case 7: return moveCustom(p, m, false);
        case 8:
        case 11: {
            auto* s = static_cast<ParticleSpiralMotion*>(m);
            // Between steps the position holds the point on the spiral. The centre is put in its
            // place so that free flight moves the centre, and moveSpiral then turns the result
            // back into a spiral point. Kind 8 leaves collision out of the flight step because the
            // spiral point is what gets tested; kind 11 tests neither.
            p->mPos[p->current()] = s->centre();
            const bool alive = stage == 8 ? moveVelocity(p, m, false) : moveVelocityFast(p, m);
            return alive && moveSpiral(p, s, stage == 8);
        }
        case 9: return moveAccelFast(p, m);
        case 10: return moveVelocityFast(p, m);
        default: return true;
    }
}

// Places existing particles again without ageing them or swapping their buffers. The emitter work
// has to be brought up to date first, since the placement reads its results.
void cParticleGenerator::refreshParticles() {
    beginEmit();
    stepMotionWork(true);
    if (!(mRunFlags & RUN_RUNNING)) return;
    for (ParticleRecord* p = mpFirst; p; p = p->mpNext) replaceParticle(p);
}

void cParticleGenerator::replaceParticle(ParticleRecord* p) {
    p->mDirFlags = mParticleFlagsInit;
    ParticleMotion* m = motionOf(p);
    if (!m) return;
    const u32 state = stateOf(m);
    // Held and dead particles stay where they are, though their direction flags have already been
    // reset above.
    if (state == ParticleMotion::STATE_HELD || state == ParticleMotion::STATE_DEAD) return;
    switch ((mMode >> 16) & 0xF) {
        case 0: moveInherit(p, m, true); return;
        case 1:
        case 2: applyEmitterFollow(p, m); return;
        case 3: moveStrip(p, m, true); return;
        case 4: moveStrandPath(p, m, true); return;
        case 5: moveTrackPath(p, m, true); return;
        case 6: moveAxis(p, m, true); return;
        case 7:
            if (mpEffect) mpEffect->moveCustomParticle(this, p, m, true);
            return;
        case 8: applyEmitterFollowEx(p, static_cast<ParticleSpiralMotion*>(m)); return;
        default: return;
    }
}

// Does not advance the particle by its velocity. It refreshes the direction and flags and, for a
// following particle, adds the joint's movement.
void cParticleGenerator::applyEmitterFollow(ParticleRecord* p, ParticleMotion* m) {
    const VxVector4 step{m->mVelocity.x, m->mVelocity.y - m->mGravity, m->mVelocity.z, 0.0f};
    // A step too short to give a direction leaves the previous one in place, so a particle that
    // comes to rest keeps its facing.
    if (vxLengthSq3(step) > kVxEpsilon) m->mDir = step;
    u32 flags = ParticleRecord::DIR_HAS_DIRECTION | ParticleRecord::DIR_WORLD;
    // The jump flag is used up once and takes the place of the follow in that call, so the joint's
    // movement is first added in a later one.
    if (m->mTrackFlags & ParticleMotion::TRACK_JUMP) {
        m->mTrackFlags = static_cast<u16>(m->mTrackFlags & ~ParticleMotion::TRACK_JUMP);
        flags |= ParticleRecord::DIR_JUMP;
    } else if ((m->mTrackFlags & ParticleMotion::TRACK_FOLLOW) && mpJoint) {
        const VxVector4 move = mpJoint->mPosChange;
        // Both buffers shift by the same amount, which preserves the particle's own movement
        // between them. With x going from 1 to 1.5 and a joint movement of 2, they become 3 and
        // 3.5, still 0.5 apart.
        p->mPos[0] = madd(p->mPos[0], move, 1.0f);
        p->mPos[1] = madd(p->mPos[1], move, 1.0f);
        flags |= ParticleRecord::DIR_JUMP;
    }
    p->mDirFlags = static_cast<u16>(p->mDirFlags | flags);
}

void cParticleGenerator::applyEmitterFollowEx(ParticleRecord* p, ParticleSpiralMotion* m) {
    // This must be read before applyEmitterFollow, which clears the jump flag. Read afterwards, a
    // particle in its jump would seem to follow, and its centre would move while its positions did
    // not.
    const bool follows =
        !(m->mTrackFlags & ParticleMotion::TRACK_JUMP) && (m->mTrackFlags & ParticleMotion::TRACK_FOLLOW);
    applyEmitterFollow(p, m);
    if (follows && mpJoint) m->centre() = madd(m->centre(), mpJoint->mPosChange, 1.0f);
}

// The effect gets a pointer to the position and may displace it. The returned bits are merged into
// the particle's direction flags by the step routines.
u32 cParticleGenerator::applyForceChannel(const ParticleMotion* m, VxVector4* position) {
    const u32 channel = m->mMotionFlags >> 24;
    if (channel == 0 || !mpEffect) return 0;
    const u32 flags = mpEffect->applyForce(channel, m->mMotionParam, mWind, position);
    position->w = 0.0f;
    return flags;
}

// Uses the inputs saved at birth, so each particle keeps its own random variation while the track
// advances. The zero direction and flags passed on mean that the angles alone decide the result.
VxVector4 cParticleGenerator::trackedDirection(const ParticleRecord* p, const ParticleMotion* m, const u8* track,
                                               bool angleForm) const {
    VxVector4 angles;
    if (angleForm) {
        u32 R[3];
        std::memcpy(R, m->mDirInput, sizeof(R));
        ParticleTrack::evaluateAngleTrack(&angles, track, selectTrackInput(track, p), R);
    } else {
        ParticleTrack::evaluateVectorTrack(&angles, track, selectTrackInput(track, p), m->mDirInput);
    }
    angles.w = 0.0f;
    return directionFromAngles(angles, VxVector4{0.0f, 0.0f, 0.0f, 0.0f}, 0);
}

bool cParticleGenerator::moveAccel(ParticleRecord* p, ParticleMotion* m) { return stepFreeFlight(p, m, true, true); }

bool cParticleGenerator::moveVelocity(ParticleRecord* p, ParticleMotion* m, bool collide) {
    return stepFreeFlight(p, m, false, collide);
}

// Moves with the velocity left by the last step and only then updates it for the next. With an
// upward velocity of 1, no starting gravity, no decay and a gravity step of 0.1, the first two
// steps rise by 1 and 0.9.
bool cParticleGenerator::stepFreeFlight(ParticleRecord* p, ParticleMotion* m, bool accelerated, bool collide) {
    const u32 state = stateOf(m);
    if (state == ParticleMotion::STATE_HELD) return true;
    if (state == ParticleMotion::STATE_DEAD) return false;
    const VxVector4 prev = p->mPos[p->current()];
    const VxVector4 s0{m->mVelocity.x, m->mVelocity.y - m->mGravity, m->mVelocity.z, 0.0f};
    // A timer of 2 lasts through two steps and clears the flags in the third, before the follow
    // code at the end is reached. A timer drawn as 0 clears them in the first step, together with
    // the jump.
    if (m->mTrackFlags & ParticleMotion::TRACK_TIMER) {
        if (m->mMotionTimer == 0)
            m->mTrackFlags = static_cast<u16>(
                m->mTrackFlags &
                ~(ParticleMotion::TRACK_JUMP | ParticleMotion::TRACK_FOLLOW | ParticleMotion::TRACK_TIMER));
        else
            --m->mMotionTimer;
    }
    VxVector4 q = vxAdd(prev, s0);
    q.w = 0.0f;
    if (vxLengthSq3(s0) > kVxEpsilon) m->mDir = s0;
    u32 flags = ParticleRecord::DIR_HAS_DIRECTION | ParticleRecord::DIR_WORLD;
    flags |= applyForceChannel(m, &q);
    const u8* dirTrack =
        (m->mTrackFlags & ParticleMotion::TRACK_DIRECTION) ? motionTrack(0x38, ParticleTrack::kVectorKey) : nullptr;
    if (dirTrack) {
        const VxVector4 d =
            trackedDirection(p, m, dirTrack, (m->mTrackFlags & ParticleMotion::TRACK_DIRECTION_ANGLES) != 0);
        if (m->mTrackFlags & ParticleMotion::TRACK_SPEED) {
            if (const u8* speed = motionTrack(0x3A, ParticleTrack::kScalarKey))
                m->mSpeed = ParticleTrack::evaluateScalarTrack(speed, selectTrackInput(speed, p), m->mSpeedInput);
        }
        // A live direction track replaces the velocity outright, so whatever had built up in the
        // vector is discarded and only mSpeed carries over.
        m->mVelocity = vxScale(d, m->mSpeed);
        m->mVelocity.w = 0.0f;
    } else if (m->mTrackFlags & ParticleMotion::TRACK_SPEED) {
        if (const u8* speed = motionTrack(0x3A, ParticleTrack::kScalarKey)) {
            m->mSpeed = ParticleTrack::evaluateScalarTrack(speed, selectTrackInput(speed, p), m->mSpeedInput);
            // A speed track on its own keeps the current heading and changes just the length. A
            // zero velocity has no heading and stays zero whatever the track says.
            m->mVelocity = vxScale(unitOrSame(m->mVelocity), m->mSpeed);
            m->mVelocity.w = 0.0f;
        }
    }
    if (m->mTrackFlags & ParticleMotion::TRACK_GRAVITY) {
        if (const u8* gravity = motionTrack(0x3C, ParticleTrack::kScalarKey))
            m->mGravity = ParticleTrack::evaluateScalarTrack(gravity, selectTrackInput(gravity, p), m->mGravityInput) *
                mAxisScale.y;
    }
    if (accelerated) {
        m->mVelocity = vxAdd(m->mVelocity, m->mAccel);
    } else {
        // The stored speed decays along with the vector. Otherwise a direction track without a
        // speed track would rebuild the velocity at full speed on the next step and lose the
        // decay.
        m->mSpeed *= m->mAccelScale;
        m->mVelocity = vxScale(m->mVelocity, m->mAccelScale);
    }
    m->mVelocity.w = 0.0f;
    m->mGravity += m->mGravityStep;
    if (collide && stateOf(m) == ParticleMotion::STATE_COLLIDING) {
        // Holds the already updated velocity with gravity included, while prev and s0 describe the
        // movement just made. The unswept tests take their direction from this vector, and a
        // bounce overwrites it.
        VxVector4 out{m->mVelocity.x, m->mVelocity.y - m->mGravity, m->mVelocity.z, 0.0f};
        const u32 hit = testCollision(m, prev, s0, &q, &out);
        // testCollision returns this when a shrinking radius falls below zero. A particle that
        // dies by contact takes another path: it gets the dead state, is still placed here, and
        // ends on its next step.
        if (hit & HIT_DEAD) return false;
        flags |= hit & ~HIT_DEAD;
        // After a contact these tracks no longer apply. Left on, their next evaluation would
        // overwrite the speed and gravity that result from the hit.
        if (hit & HIT_CONTACT)
            m->mTrackFlags =
                static_cast<u16>(m->mTrackFlags & ~(ParticleMotion::TRACK_SPEED | ParticleMotion::TRACK_GRAVITY));
        if (hit & HIT_BOUNCED) {
            m->mVelocity = out;
            // The rebound is reflected from a movement that already contained the fall. Keeping
            // the old gravity would subtract it a second time.
            m->mGravity = 0.0f;
        }
    }
    p->mPos[p->current()] = {q.x, q.y, q.z, 0.0f};
    // The first step returns before the follow, so the joint's movement is not added to a particle
    // that was just born in the frame.
    if (m->mTrackFlags & ParticleMotion::TRACK_JUMP) {
        m->mTrackFlags = static_cast<u16>(m->mTrackFlags & ~ParticleMotion::TRACK_JUMP);
        p->mDirFlags = static_cast<u16>(p->mDirFlags | flags | ParticleRecord::DIR_JUMP);
        return true;
    }
    if ((m->mTrackFlags & ParticleMotion::TRACK_FOLLOW) && mpJoint) {
        const VxVector4 move = mpJoint->mPosChange;
        p->mPos[0] = madd(p->mPos[0], move, 1.0f);
        p->mPos[1] = madd(p->mPos[1], move, 1.0f);
        flags |= ParticleRecord::DIR_JUMP;
    }
    p->mDirFlags = static_cast<u16>(p->mDirFlags | flags);
    return true;
}

bool cParticleGenerator::moveAccelFast(ParticleRecord* p, ParticleMotion* m) { return stepFreeFlightFast(p, m, true); }

bool cParticleGenerator::moveVelocityFast(ParticleRecord* p, ParticleMotion* m) {
    return stepFreeFlightFast(p, m, false);
}

// The short form of the step: it handles force, velocity, gravity and the jump mark, with no
// tracks, timer, follow or collision. The particle moves by the old velocity before that is
// updated.
bool cParticleGenerator::stepFreeFlightFast(ParticleRecord* p, ParticleMotion* m, bool accelerated) {
    const u32 state = stateOf(m);
    if (state == ParticleMotion::STATE_HELD) return true;
    if (state == ParticleMotion::STATE_DEAD) return false;
    const VxVector4 prev = p->mPos[p->current()];
    const VxVector4 s{m->mVelocity.x, m->mVelocity.y - m->mGravity, m->mVelocity.z, 0.0f};
    if (vxLengthSq3(s) > kVxEpsilon) m->mDir = s;
    VxVector4 q{prev.x + s.x, prev.y + s.y, prev.z + s.z, 0.0f};
    u32 flags = ParticleRecord::DIR_HAS_DIRECTION | ParticleRecord::DIR_WORLD;
    flags |= applyForceChannel(m, &q);
    if (accelerated) {
        m->mVelocity = vxAdd(m->mVelocity, m->mAccel);
    } else {
        m->mSpeed *= m->mAccelScale;
        m->mVelocity = vxScale(m->mVelocity, m->mAccelScale);
    }
    m->mVelocity.w = 0.0f;
    m->mGravity += m->mGravityStep;
    p->mPos[p->current()] = {q.x, q.y, q.z, 0.0f};
    if (m->mTrackFlags & ParticleMotion::TRACK_JUMP) {
        m->mTrackFlags = static_cast<u16>(m->mTrackFlags & ~ParticleMotion::TRACK_JUMP);
        flags |= ParticleRecord::DIR_JUMP;
    }
    p->mDirFlags = static_cast<u16>(p->mDirFlags | flags);
    return true;
}

// Rebuilds the position from the stored offset and the current emitter matrix, so nothing
// accumulates from step to step. The old position is read first because both buffers are
// overwritten below, and the collision test needs it as its start.
bool cParticleGenerator::moveInherit(ParticleRecord* p, ParticleMotion* m, bool replaceOnly) {
    auto* r = reinterpret_cast<ParticleInheritMotion*>(m);
    const VxVector4 old = p->mPos[p->current()];
    const VxVector4 local{r->mOffset.x, r->mOffset.y, r->mOffset.z, 0.0f};
    VxVector4 at = vxTransformPoint(local, mScaledMatrix);
    at.w = 0.0f;
    p->mPos[0] = p->mPos[1] = at;
    u32 flags = (r->mStripWord & (1u << 24)) ? ParticleRecord::DIR_HAS_DIRECTION : 0u;
    // A mere replacement is marked as a jump and skips collision, so it uses up neither bounces
    // nor skip frames.
    if (replaceOnly) {
        p->mDirFlags = static_cast<u16>(p->mDirFlags | flags | ParticleRecord::DIR_JUMP);
        return true;
    }
    if (stateOf(m) == ParticleMotion::STATE_COLLIDING) {
        const VxVector4 step{at.x - old.x, at.y - old.y, at.z - old.z, 0.0f};
        VxVector4 q = at, out = step;
        const u32 hit = testCollision(m, old, step, &q, &out);
        if (hit & HIT_DEAD) return false;
        flags |= hit & ~HIT_DEAD;
    }
    p->mDirFlags = static_cast<u16>(p->mDirFlags | flags);
    return true;
}

bool cParticleGenerator::moveCustom(ParticleRecord* p, ParticleMotion* m, bool replaceOnly) {
    const u32 state = stateOf(m);
    if (state == ParticleMotion::STATE_HELD) return true;
    if (state == ParticleMotion::STATE_DEAD) return false;
    // Without an effect the particle lives on. Otherwise only the low byte of the result counts,
    // so a result of 0x100 ends the particle.
    return !mpEffect || (mpEffect->moveCustomParticle(this, p, m, replaceOnly) & 0xFF) != 0;
}

// On entry the current position holds the centre that free flight has just moved. Angle, radius
// and phase each advance by their old speed before that speed is multiplied by its decay, so the
// decay first shows in the following step.
bool cParticleGenerator::moveSpiral(ParticleRecord* p, ParticleSpiralMotion* m, bool collide) {
    const u8* d = mpMotionParam;
    m->centre() = p->mPos[p->current()];
    m->centre().w = 0.0f;
    const VxVector4 spinDecay{readLEF32(d + 0x80), readLEF32(d + 0x84), readLEF32(d + 0x88), 0.0f};
    m->mSpinAngle = vxAdd(m->mSpinAngle, m->mSpinSpeed);
    m->mSpinAngle.w = 0.0f;
    m->mSpinSpeed = {m->mSpinSpeed.x * spinDecay.x, m->mSpinSpeed.y * spinDecay.y, m->mSpinSpeed.z * spinDecay.z, 0.0f};
    m->mSpiralRadius += m->mSpiralRadiusSpeed;
    m->mSpiralRadiusSpeed *= readLEF32(d + 0xA0);
    m->mSpiralPhase += m->mSpiralPhaseSpeed;
    m->mSpiralPhaseSpeed *= readLEF32(d + 0xB8);
    const u32 order = mMatrixFlags & 0xF, axis = (mMatrixFlags >> 4) & 0xF;
    VxVector4 at = (readLE32(d) & 8u) ? computeSpiralPointOriented(*m, mAxisScale, order, axis)
                                      : computeSpiralPoint(*m, mAxisScale, order);
    if (collide && stateOf(m) == ParticleMotion::STATE_COLLIDING) {
        // The previous buffer still holds the last spiral point, including any shift from
        // following the joint, so the test covers the visible path and not the path of the centre.
        const VxVector4 prev = p->mPos[p->previous()];
        const VxVector4 step{at.x - prev.x, at.y - prev.y, at.z - prev.z, 0.0f};
        VxVector4 out = step;
        const u32 hit = testCollision(m, prev, step, &at, &out);
        if (hit & HIT_DEAD) return false;
        if (hit & HIT_CONTACT)
            m->mTrackFlags =
                static_cast<u16>(m->mTrackFlags & ~(ParticleMotion::TRACK_SPEED | ParticleMotion::TRACK_GRAVITY));
        p->mDirFlags = static_cast<u16>(p->mDirFlags | (hit & ~HIT_DEAD));
    }
    p->mPos[p->current()] = {at.x, at.y, at.z, 0.0f};
    return true;
}

// ---- Collision ----

u32 cParticleGenerator::testCollision(ParticleMotion* m, const VxVector4& prev, const VxVector4& step,
                                      VxVector4* position, VxVector4* velocityOut) {
    const u8* c = collisionBlock();
    if (!c) return 0;
    // The radius changes even in frames whose test is skipped. Starting at 1 with a change of 0.5
    // and an allowance of 1.2, it goes 1.5, 2.0, then is cut to 2.2 and stops changing. With a
    // change of -0.4 it goes 0.6, 0.2, then below zero, which ends the particle.
    if (m->mMotionFlags & RADIUS_GROWING) {
        f32 r = m->mRadius + readLEF32(c + 4);
        if (r < 0.0f) return HIT_DEAD;
        const f32 limit = readLEF32(c + 8) + readLEF32(c + 0xC);
        if (r > limit) {
            r = limit;
            m->mMotionFlags &= ~RADIUS_GROWING;
        }
        m->mRadius = r;
    }
    // Counts down the frames drawn from the block at birth. Until they are used up, the particle
    // passes through whatever it meets.
    if (const u8 skip = skipFrames(m)) {
        setSkipFrames(m, skip - 1u);
        return 0;
    }
    return (readLE32(c) & 0x4000u) ? collideWithFloor(m, prev, step, position, velocityOut)
                                   : collideWithScene(m, prev, step, position, velocityOut);
}

u32 cParticleGenerator::collideWithFloor(ParticleMotion* m, const VxVector4& prev, const VxVector4& step,
                                         VxVector4* position, VxVector4* velocityOut) {
    const u8* c = collisionBlock();
    const u32 word = readLE32(c);
    const f32 radius = mSizeScale * m->mRadius;
    // The swept sphere needs both its header bit and a radius worth sweeping; a tiny one falls
    // back to the segment test.
    const bool swept = (word & 0x1000u) && radius > 1e-5f;
    // The floor height is relative to the emitter matrix's translation, so the plane rises and
    // sinks with the emitter.
    const f32 height = mScaledMatrix.m[3][1] + readLEF32(c + 0x20);
    FloorHit hit{};
    if (swept) {
        // The sphere from the previous position over the movement; it
        // stops with its centre a radius off the plane.
        if (!intersectSphereSweepFloor(prev, radius, -height, vxSub(*position, prev), nullptr, &hit)) return 0;
        *position = madd(hit.mPoint, hit.mNormal, radius);
    } else {
        // The movement lengthened by the radius at both ends.
        const VxVector4 d = unitOrSame(*velocityOut);
        if (!intersectSegmentFloor(madd(prev, d, -radius), madd(*position, d, radius), -height, nullptr, &hit))
            return 0;
    }
    u32 flags;
    // The count is checked before bounceParticle lowers it. A particle with one bounce left
    // therefore rebounds now and takes the stop branch at its next contact.
    if (bounceCount(m) > 0) {
        flags = bounceParticle(m, hit.mPoint, hit.mNormal, step, radius, swept, position, velocityOut);
        playHitEffect(true, hit.mNormal, hit.mPoint);
    } else {
        flags = stopParticle(m, hit.mPoint, hit.mNormal, radius, swept, position);
        playHitEffect(false, hit.mNormal, hit.mPoint);
    }
    return flags | HIT_CONTACT;
}

// Does the same work as the floor test, but asks the effect for a hit against the scene. Without
// an effect nothing can be hit.
u32 cParticleGenerator::collideWithScene(ParticleMotion* m, const VxVector4& prev, const VxVector4& step,
                                         VxVector4* position, VxVector4* velocityOut) {
    if (!mpEffect) return 0;
    const u8* c = collisionBlock();
    const u32 word = readLE32(c);
    const f32 radius = mSizeScale * m->mRadius;
    const bool swept = (word & 0x1000u) && radius > 1e-5f;
    sCollision::TriangleInfo hit;
    u32 result;
    if (swept) {
        result = mpEffect->checkSphereSweep(prev, *position, radius, &hit);
    } else {
        const VxVector4 d = unitOrSame(*velocityOut);
        VxVector4 segment[2] = {madd(prev, d, -radius), madd(*position, d, radius)};
        segment[0].w = segment[1].w = 1.0f;
        result = mpEffect->checkSegmentHit(segment, &hit);
    }
    // Only the low two bits of the result signal a hit. The hit data is read after this check and
    // not before it.
    if ((result & 3u) == 0) return 0;
    const VxVector4 normal = unitOrSame({hit.mPlane.x, hit.mPlane.y, hit.mPlane.z, 0.0f});
    const VxVector4 hitPoint{hit.mHitPos.x, hit.mHitPos.y, hit.mHitPos.z, 0.0f};
    // Moves the centre a radius away from the surface. bounceParticle and stopParticle rely on
    // this and do not place a swept particle from the hit point themselves.
    if (swept) *position = madd(hitPoint, normal, radius);
    u32 flags;
    if (bounceCount(m) > 0) {
        flags = bounceParticle(m, hitPoint, normal, step, radius, swept, position, velocityOut);
        playHitEffect(true, normal, hitPoint);
    } else {
        flags = stopParticle(m, hitPoint, normal, radius, swept, position);
        playHitEffect(false, normal, hitPoint);
    }
    return flags | HIT_CONTACT;
}

// Reflects the movement about the normal and scales it by the restitution. A step of (3, -4, 0) on
// a floor with normal (0, 1, 0) has length 5; with restitution 0.5 it leaves as (1.5, 2, 0).
u32 cParticleGenerator::bounceParticle(ParticleMotion* m, const VxVector4& hitPoint, const VxVector4& normal,
                                       const VxVector4& step, f32 radius, bool swept, VxVector4* position,
                                       VxVector4* velocityOut) {
    const f32 len = std::sqrt(vxDot3(step, step));
    const VxVector4 d = len < kTiny ? VxVector4{step.x, step.y, step.z, 0.0f}
                                    : VxVector4{step.x / len, step.y / len, step.z / len, 0.0f};
    const f32 nd = vxDot3(normal, d);
    const f32 k = m->mRestitution * len;
    *velocityOut = {(d.x - 2.0f * nd * normal.x) * k, (d.y - 2.0f * nd * normal.y) * k,
                    (d.z - 2.0f * nd * normal.z) * k, 0.0f};
    // A swept particle already sits one radius off the surface and gains half a radius more. An
    // unswept one is placed from the hit point with an extra 0.1, which keeps it off the surface
    // even with a zero radius.
    if (swept)
        *position = madd(*position, normal, radius * 0.5f);
    else
        *position = madd(hitPoint, normal, radius + 0.1f);
    // Callers must make sure that a bounce is left. From zero the subtraction would wrap, and the
    // mask would store 255.
    setBounceCount(m, bounceCount(m) - 1u);
    const u8* c = collisionBlock();
    return (c && (readLE32(c) & 0x2000u)) ? HIT_BOUNCED | HIT_BOUNCE_REPORT : HIT_BOUNCED;
}

u32 cParticleGenerator::stopParticle(ParticleMotion* m, const VxVector4& hitPoint, const VxVector4& normal, f32 radius,
                                     bool swept, VxVector4* position) {
    const u8* c = collisionBlock();
    const u32 word = c ? readLE32(c) : 0u;
    // The low byte picks what happens at the last contact: 0 ends the particle, 1 freezes it at
    // the surface, and 2 lets it fly on without further tests. Other values leave it colliding, so
    // it can reach this point again on the next step.
    switch (word & 0xFF) {
        case 0:
            if (!swept) *position = madd(hitPoint, normal, radius);
            setState(m, ParticleMotion::STATE_DEAD);
            break;
        case 1:
            if (!swept) *position = madd(hitPoint, normal, radius);
            setState(m, ParticleMotion::STATE_HELD);
            break;
        case 2: setState(m, ParticleMotion::STATE_MOVING); break;
        default: break;
    }
    // The marks are independent of the stop kind and go back to the step routine, which merges
    // them into the direction flags. A word of 0x501 holds the particle and sets marks B and A.
    u32 marks = 0;
    if (word & 0x100u) marks |= HIT_MARK_B;
    if (word & 0x200u) marks |= HIT_MARK_C;
    if (word & 0x400u) marks |= HIT_MARK_A;
    return marks;
}

// Child list 0 serves bounces and list 1 serves stops, each with its own record. The record's
// offset counts from the collision block, not the motion block, and zero means that no effect is
// played.
void cParticleGenerator::playHitEffect(bool bounce, const VxVector4& normal, const VxVector4& hitPoint) {
    const u8* c = collisionBlock();
    if (!c || !mpEffect) return;
    const rEffectList* list = mpEffect->getEffectList();
    const rEffectList::EntryResources* entry = list ? list->getEntry(mEntryIndex) : nullptr;
    rEffectList* effect = entry ? entry->mpChildList[bounce ? 0 : 1] : nullptr;
    const u32 offset = readLE16(c + (bounce ? 0x1C : 0x1E));
    if (!effect || offset == 0 || !fits(c + offset, mpBodyEnd, kHitRecordBytes)) return;
    const u8* record = c + offset;
    const u32 groups = readLE32(record + 0x40), materials = readLE32(record + 0x44);
    const u32 place = readLE32(record + 0x48);
    // A zero group or material mask falls back to the one of the owning effect. The placement word
    // holds two 4-bit values: 0x25 passes 2 as the first and 5 as the second.
    spawnHitEffect(effect, groups ? groups : mpEffect->mGroupFlag, materials ? materials : mpEffect->mMaterialFlag,
                   normal, hitPoint, (place >> 4) & 0xF, place & 0xF);
}

uEffect* cParticleGenerator::spawnHitEffect(rEffectList* list, u32 groups, u32 materials, const VxVector4& normal,
                                            const VxVector4& hitPoint, u32 placeA, u32 placeB) {
    uEffect* owner = mpEffect;
    sUnit* units = sUnit::getInstance();
    if (!owner || !list || !owner->canChain() || !units) return nullptr;
    uEffect* e = owner->createChainEffect();
    if (!e) return nullptr;
    // Until the unit is accepted it belongs to this function, which is why a refusal deletes it.
    // After this point it is not deleted here.
    if (!units->addUnitLike(owner->getMoveLine(), e, owner)) {
        delete e;
        return nullptr;
    }
    // The owner's timing, scales and volumes are copied before startAtHit, so they are already in
    // place when the new effect starts.
    e->mDeltaTimeCoef = owner->mDeltaTimeCoef;
    e->mScale = {owner->mScale.x, owner->mScale.y, owner->mScale.z, 0.0f};
    e->mParticleScale = owner->mParticleScale;
    e->setKillNo(owner->getKillNo());
    e->setParticleVolume(owner->getParticleVolume());
    e->setFilterVolume(owner->getFilterVolume());
    e->setLifeFrameVolume(owner->getLifeFrameVolume());
    e->setMode(uEffect::MODE_TEXTURE_OMIT, owner->hasMode(uEffect::MODE_TEXTURE_OMIT));
    e->startAtHit(list, groups, materials, normal, hitPoint, placeA, placeB);
    // ORed in after the start, so the owner's attribute bits are added without clearing those the
    // new effect already has.
    e->mUnitAttr |= owner->mUnitAttr;
    e->setDrawView(owner->getDrawView());
    e->setChainDepth(owner);
    return e;
}
