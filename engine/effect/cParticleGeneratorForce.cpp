/*
 * Drives grass wind from particles: each emitted particle gets its own wind unit, a point, a
 * direction or a line, chosen by the block's force kind. setup sizes the pool for the extra state
 * that kind needs, and emitParticle creates and schedules the unit. stepParticle advances the
 * state in current and previous slots, and postMove blends the two slots by the frame fraction and
 * writes the result into the unit. A particle is tied to its unit, so stepping and posting both
 * check that the unit is still alive.
 */
#include "engine/effect/cParticleGeneratorForce.h"

#include <cmath>

#include "engine/base/VxBytes.h"
#include "engine/effect/EffectMath.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/cEffectEmitterRecord.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/effect/uSynchroGrassWind.h"
#include "engine/math/VxConstants.h"
#include "engine/scene/sUnit.h"

// Registered under the generator base, as every generator family is.
VX_DTI_DEFINE(cParticleGeneratorForce, cParticleGenerator, 0);

namespace {

// A vector shorter than the epsilon keeps its length instead of being divided by nearly zero. (3,
// 0, 4) has length 5 and gives (0.6, 0, 0.8); w is cleared either way.
VxVector4 normalisedOrSame(const VxVector4& v) {
    const f32 len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return len >= kVxEpsilon ? VxVector4{v.x / len, v.y / len, v.z / len, 0.0f} : VxVector4{v.x, v.y, v.z, 0.0f};
}

// Blends per component and does not renormalise, so two unit directions can blend to a shorter
// vector.
VxVector4 forceLerp3(const VxVector4& a, const VxVector4& b, f32 t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f};
}

}  // namespace

bool cParticleGeneratorForce::setup(uEffect* effect, u32 entry, u32 ordinal) {
    if (!cParticleGenerator::setup(effect, entry, ordinal)) return false;
    // A particle block too short for the force fields cannot be read.
    if (!mpParticleParam || mpBodyEnd - mpParticleParam < static_cast<ptrdiff_t>(kParamBytes)) return false;
    u32 extra = 0;
    // Stays 0 for the point and direction kinds; only a line has history.
    mPointCount = 0;
    if (forceKind() == KIND_DIRECTION) {
        extra = sizeof(ForceDirectionState);
    } else if (forceKind() == KIND_LINE) {
        // A line needs a head: a block without history points is refused.
        mPointCount = mpParticleParam[0x81];
        if (mPointCount == 0) return false;
        // Three vector arrays of 16-byte elements per point: two offset slots and one history.
        // Four points take 192 bytes.
        extra = 48 * mPointCount;
    }
    return setupPool(sizeof(Particle), extra);
}

void cParticleGeneratorForce::update() {
    if (!mpParticleParam) return;
    beginCycle();
    mDrawType = kDrawType;
    if (forceKind() == KIND_DIRECTION) {
        const u32 kinds = readLE32(mpParticleParam + 0x88);
        // Moves three 4-bit fields into the draw flags: bits 0-3 go to 20-23, bits 4-7 to 16-19
        // and bits 8-11 to 24-27. A value of 0x612 sets 0x06210000. postMove reads bits 20-23 back
        // as the basis axis.
        mDrawFlags = (mDrawFlags & ~0x0FFF0000u) | ((kinds & 0xFu) << 20) | (((kinds >> 4) & 0xFu) << 16) |
            (((kinds >> 8) & 0xFu) << 24);
        if (((kinds >> 8) & 0xFu) != 6) mParticleFlagsInit = static_cast<u16>(mParticleFlagsInit | 0x4000u);
    }
}

// Without a motion record the direction is the zero vector.
VxVector4 cParticleGeneratorForce::moveDirection(const ParticleRecord* p) const {
    const ParticleMotion* m = motionOf(p);
    return m ? normalisedOrSame(m->mDir) : VxVector4{0, 0, 0, 0};
}

bool cParticleGeneratorForce::follows() const {
    return (mpJoint && (mpJoint->mState & cEffectEmitterRecord::STATE_FOLLOWS)) || (mFlags2 & FLAG2_LINK);
}

bool cParticleGeneratorForce::emitParticle(ParticleRecord* record, EmitInfo* info) {
    if (!cParticleGenerator::emitParticle(record, info)) return false;
    auto* p = static_cast<Particle*>(record);
    const u8* P = mpParticleParam;
    // Copied into the particle because postMove picks its cast by this value; it must keep
    // matching the class of the unit created below.
    p->mForceKind = P[0x80];
    p->mPointCount = static_cast<u8>(mPointCount);
    p->mWindGroup = readLE32(P + 0x84);
    // The start scale: a direction wind's strength follows it.
    initParticleSize(p, 0.0f);
    sUnit* units = sUnit::getInstance();
    // setup lets kinds past the line through, so they are refused here, which leaves the last
    // branch below to the line alone.
    if (!units || !mpEffect || p->mForceKind > KIND_LINE) return false;
    uGrassEffect* wind = nullptr;
    const rEffectList* list = mpEffect->getEffectList();
    const rEffectList::EntryResources* e = list ? list->getEntry(mEntryIndex) : nullptr;
    cResource* resource = e ? e->mpGrassWind : nullptr;
    if (p->mForceKind == KIND_POINT) {
        auto* w = new uSynchroGrassWindPoint(mpEffect);
        if (w) w->setResource(resource);
        wind = w;
    } else if (p->mForceKind == KIND_DIRECTION) {
        auto* w = new uSynchroGrassWindDirection(mpEffect);
        if (w) w->setResource(resource);
        wind = w;
    } else {
        auto* w = new uSynchroGrassWindLine(mpEffect);
        if (w) w->setResource(resource);
        wind = w;
    }
    if (!wind) return false;
    // Until the attachment succeeds the new unit belongs to this function, so a failure deletes
    // it. Scheduling comes afterwards, so a deleted unit was never added to a line.
    if (!attachUnit(p, wind)) {
        delete wind;
        return false;
    }
    sEffect* fx = sEffect::getInstance();
    const bool event = (mpEffect->mModeFlags & uEffect::MODE_EVENT) != 0;
    // Event effects use a separate line from ordinary ones; 31 and 30 stand in when there is no
    // effect system.
    const u32 line = fx ? (event ? fx->getReservedLine7() : fx->getReservedLine6()) : (event ? 31u : 30u);
    units->addUnitLike(line, wind, mpEffect);
    if (p->mForceKind == KIND_DIRECTION) {
        ForceDirectionState* d = directionOf(p);
        VxVector4 angle{}, speed{};
        if (drawTrackedVector(p, readLE32(P + 0x8C), 0x90, &angle, &speed)) {
            p->mFlags |= FLAG_ROTATION_TRACK;
        } else {
            speed = drawRangedVector(0xA8);
            // A zero speed leaves the flag clear, so the step just carries the rotation over.
            if (speed.x != 0.0f || speed.y != 0.0f || speed.z != 0.0f) p->mFlags |= FLAG_SPIN;
        }
        d->setRotation(angle, speed);
        d->setDirection(moveDirection(p));
    } else if (p->mForceKind == KIND_LINE) {
        const VxVector4 at = p->mPos[p->current()];
        const ForceLineState state = lineStateOf(p);
        for (u32 i = 0; i < mPointCount; ++i) {
            state.mOffsets[0][i] = state.mOffsets[1][i] = {0.0f, 0.0f, 0.0f, 0.0f};
            // Every history point starts at the birth position, so a new line has no length and
            // grows as the particle moves.
            state.mHistory[i] = {at.x, at.y, at.z, 0.0f};
        }
    }
    return (p->mBufferSelect & ParticleRecord::SELECT_DRAWN) != 0;
}

bool cParticleGeneratorForce::stepParticle(ParticleRecord* record) {
    auto* p = static_cast<Particle*>(record);
    // A particle whose wind unit is gone fails its step before any state is touched.
    if (!isAttachedUnitAlive(p)) return false;
    const u32 cur = p->current(), prev = p->previous();
    if (p->mFlags & (PARTICLE_SIZE_SPEED | PARTICLE_SIZE_TRACK)) stepParticleSize(p, 0.0f);
    if (p->mForceKind == KIND_LINE) {
        const ForceLineState line = lineStateOf(p);
        VxVector4* h = line.mHistory;
        const VxVector4 at = p->mPos[cur];
        // Shifts from the oldest point down so that no entry is overwritten before it is copied.
        // The unsigned count minus one relies on setup refusing zero points.
        for (u32 i = mPointCount - 1; i > 0; --i) h[i] = h[i - 1];
        h[0] = {at.x, at.y, at.z, 0.0f};
        VxVector4* o = line.mOffsets[cur];
        // Offsets are kept relative to the particle. With three points and x positions 10, 20, 30
        // on successive steps, the offsets are 0, -10, -20, which puts the tail at 10.
        for (u32 i = 0; i < mPointCount; ++i) o[i] = {h[i].x - at.x, h[i].y - at.y, h[i].z - at.z, 0.0f};
        return true;
    }
    if (p->mForceKind == KIND_DIRECTION) {
        ForceDirectionState* d = directionOf(p);
        // Carries the last rotation over first, so a particle with neither track nor spin, or
        // whose track is not found, holds its angle.
        d->mRotation[cur] = d->mRotation[prev];
        if (p->mFlags & FLAG_ROTATION_TRACK) {
            if (const u8* track = particleTrack(readLE32(mpParticleParam + 0x8C), ParticleTrack::kVectorKey)) {
                ParticleTrack::evaluateVectorTrack(&d->mRotation[cur], track, selectTrackInput(track, p),
                                                   &d->mRotationSpeed.x);
                d->mRotation[cur].w = 0.0f;
            }
        } else if (p->mFlags & FLAG_SPIN) {
            d->mRotation[cur] = vxAdd(d->mRotation[prev], d->mRotationSpeed);
            d->mRotation[cur].w = 0.0f;
        }
        d->mDirection[cur] = moveDirection(p);
        // When following, both slots get the same direction, so postMove's blend yields the
        // current one with no lag from the previous step.
        if (follows()) d->mDirection[prev] = d->mDirection[cur];
    }
    return true;
}

// Reads the move direction again for every direction particle, outside the normal step; the other
// kinds keep no direction.
void cParticleGeneratorForce::updateChildGenerator() {
    if (!mpParticleParam || forceKind() != KIND_DIRECTION) return;
    for (ParticleRecord* p = mpFirst; p; p = p->mpNext)
        if (static_cast<Particle*>(p)->mForceKind == KIND_DIRECTION) directionOf(p)->setDirection(moveDirection(p));
}

void cParticleGeneratorForce::postMove() {
    if (!mpParticleParam) return;
    // 0 selects the previous slot and 1 the current: a value going from 2 to 6 at 0.25 gives 3.
    const f32 t = mFrameFraction;
    for (ParticleRecord* r = mpFirst; r; r = r->mpNext) {
        auto* p = static_cast<Particle*>(r);
        if (!isAttachedUnitAlive(p)) continue;
        cUnit* unit = attachedUnit(p);
        const u32 cur = p->current(), prev = p->previous();
        if (p->mForceKind == KIND_POINT) {
            static_cast<uSynchroGrassWindPoint*>(unit)->setPoint(forceLerp3(p->mPos[prev], p->mPos[cur], t));
        } else if (p->mForceKind == KIND_DIRECTION) {
            const ForceDirectionState* d = directionOf(p);
            // Rotation, direction and size are each blended before the matrix is built, rather
            // than blending two finished matrices.
            const VxMatrix m = buildParticleMatrixB(p->mDirFlags, forceLerp3(d->mRotation[prev], d->mRotation[cur], t),
                                                    forceLerp3(d->mDirection[prev], d->mDirection[cur], t),
                                                    p->mSize[prev] + (p->mSize[cur] - p->mSize[prev]) * t);
            // The chosen basis axis is turned by the matrix, which also takes in the particle's
            // size.
            const VxVector4 a = getBasisVector((mDrawFlags >> 20) & 0xF);
            static_cast<uSynchroGrassWindDirection*>(unit)->setDirection(vxTransformVector(a, m));
        } else {
            const ForceLineState line = lineStateOf(p);
            const VxVector4* oc = line.mOffsets[cur];
            const VxVector4* op = line.mOffsets[prev];
            const u32 last = mPointCount - 1;
            // Each slot's offset is added to that same slot's position before blending. Only the
            // newest and oldest points reach the unit; those between just delay the tail.
            const VxVector4 head = forceLerp3(vxAdd(p->mPos[prev], op[0]), vxAdd(p->mPos[cur], oc[0]), t);
            const VxVector4 tail = forceLerp3(vxAdd(p->mPos[prev], op[last]), vxAdd(p->mPos[cur], oc[last]), t);
            static_cast<uSynchroGrassWindLine*>(unit)->setEnds(head, tail);
        }
        static_cast<uGrassWind*>(unit)->mWindGroup = p->mWindGroup;
    }
}
