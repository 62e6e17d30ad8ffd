/*
 * Gives each particle a point or spot light unit and keeps that unit in step with it. emitParticle
 * and stepParticle only compute colour, radii and, for spots, rotation and angles in the
 * particle's two buffer slots. postMove then walks the list, creates a missing light and writes
 * the blended values into it. Spot values live in SpotFields behind the particle record, which
 * exist only when spotLights() holds, so code that touches them tests both that and the particle's
 * light kind.
 */
#include "engine/effect/cParticleGeneratorLight.h"

#include <cmath>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/EffectMath.h"
#include "engine/effect/ParticleDrawOps.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/cEffectEmitterRecord.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/effect/uSynchroLight.h"
#include "engine/math/VxConstants.h"
#include "engine/scene/sUnit.h"

// Registered under the generator base, as every generator family is.
VX_DTI_DEFINE(cParticleGeneratorLight, cParticleGenerator, 0);

namespace {

// A vector too short to normalise is returned at its own length instead of being divided by almost
// zero, so callers may receive a zero direction.
VxVector4 lightNormalisedOrSame(const VxVector4& v) {
    const f32 len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return len >= kVxEpsilon ? VxVector4{v.x / len, v.y / len, v.z / len, 0.0f} : VxVector4{v.x, v.y, v.z, 0.0f};
}

VxVector4 lightLerp3(const VxVector4& a, const VxVector4& b, f32 t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f};
}

f32 lightLerp(f32 a, f32 b, f32 t) { return a + (b - a) * t; }

f32 clampAngle(f32 v) { return v < 0.0f ? 0.0f : v > 180.0f ? 180.0f : v; }

// The colour's RGB scaled by alpha x level / 65025 (w 0).
VxVector4 lightColor(u32 colour, f32 level) {
    // Full alpha (255) at level 1 maps a channel of 255 to 1.0; alpha 128 maps it to about 0.5.
    // The colour's low byte goes to x.
    const f32 e = static_cast<f32>(colour >> 24) * level * cParticleGeneratorLight::kColorScale;
    return {static_cast<f32>(colour & 0xFF) * e, static_cast<f32>((colour >> 8) & 0xFF) * e,
            static_cast<f32>((colour >> 16) & 0xFF) * e, 0.0f};
}

// The shadow groups are handed to the light as the block holds them.
f32 blockWordAsF32(const u8* at) {
    const u32 word = readLE32(at);
    f32 v;
    // The bits are moved unchanged, not converted: a word of 1 does not become 1.0f.
    std::memcpy(&v, &word, 4);
    return v;
}

}  // namespace

bool cParticleGeneratorLight::setup(uEffect* effect, u32 entry, u32 ordinal) {
    if (!cParticleGenerator::setup(effect, entry, ordinal)) return false;
    // A particle block too short for its light kind cannot be read.
    if (!mpParticleParam || mpBodyEnd - mpParticleParam < static_cast<ptrdiff_t>(kPointParamBytes)) return false;
    // Every light needs the point-sized block; a spot must also pass the longer check, since its
    // angles are read from further in.
    const bool spot = spotLights();
    if (spot && mpBodyEnd - mpParticleParam < static_cast<ptrdiff_t>(kSpotParamBytes)) return false;
    // Space for SpotFields is reserved only for spot generators. Calling spotOf on a particle of
    // another generator would reach past its record.
    return setupPool(sizeof(Particle), spot ? sizeof(SpotFields) : 0);
}

void cParticleGeneratorLight::update() {
    if (!mpParticleParam) return;
    beginCycle();
    const u8* P = mpParticleParam;
    if (spotLights()) {
        // Orientation nibbles: cross axis, rotation order, facing.
        const u32 kinds = readLE16(P + 0x7C);
        // Moves three nibbles into bits 16 to 27 and swaps the lower two: 0x0612 becomes
        // 0x06210000. writeLight later takes the spot's axis from bits 20 to 23.
        mDrawFlags = (mDrawFlags & ~0x0FFF0000u) | ((kinds & 0xFu) << 20) | (((kinds >> 4) & 0xFu) << 16) |
            (((kinds >> 8) & 0xFu) << 24);
        if (((kinds >> 8) & 0xFu) != 6) mParticleFlagsInit = static_cast<u16>(mParticleFlagsInit | 0x4000u);
    }
    mDrawType = kDrawType;
    // Replaces the low byte only, so the orientation nibbles set above survive.
    mDrawFlags = (mDrawFlags & ~0xFFu) | P[0x44];
    mStartColorRange[0] = readLE32(P + 0x48);
    mStartColorRange[1] = readLE32(P + 0x4C);
}

// A particle without a motion record yields a zero direction, which callers store as it is.
VxVector4 cParticleGeneratorLight::moveDirection(const ParticleRecord* p) const {
    const ParticleMotion* m = motionOf(p);
    return m ? lightNormalisedOrSame(m->mDir) : VxVector4{0, 0, 0, 0};
}

u32 cParticleGeneratorLight::initColor(Particle* p) {
    const u8* track = particleTrack(readLE16(mpParticleParam + 0x46), ParticleTrack::kColorKey);
    if (!track) return pickEmitColor();
    const u32 R = randomInt(&mRandomCounter);
    // Uses the low 8 bits, or bit 8 alone when they are all 0, so the seed lies in 0 to 256:
    // 0x1234 gives 0x34, 0x300 gives 0x100 and 0x200 gives 0.
    const u16 seed = static_cast<u16>((R & 0xFF) ? (R & 0xFF) : (R & 0x100));
    u32 out;
    ParticleTrack::evaluateColorTrack(&out, track, selectTrackInput(track, p), seed);
    // A live track is evaluated again each step with the stored seed, so the particle keeps its
    // random variation for its whole life. A track that is not live only sets the birth colour.
    if (ParticleTrack::isLive(readLE32(track))) p->mFlags |= PARTICLE_COLOR_TRACK;
    p->mColorTrackSeed = seed;
    return out;
}

void cParticleGeneratorLight::initLightKind(Particle* p, const u8* P) {
    p->mLightKind = P[0x45] & 0xF;
    // Bit 0x10 takes precedence: when it is set, bit 0x2 has no effect and the attribute is 0x48.
    if (P[0x40] & 0x10) {
        p->mLightBalance = 1.0f;
        p->mLightMode = 1;
        p->mLightAttr = 0x48;
    } else {
        p->mLightBalance = 0.0f;
        p->mLightMode = 0;
        p->mLightAttr = (P[0x40] & 0x2) ? 0x42 : 0x48;
    }
}

bool cParticleGeneratorLight::emitParticle(ParticleRecord* record, EmitInfo* info) {
    if (!cParticleGenerator::emitParticle(record, info)) return false;
    auto* p = static_cast<Particle*>(record);
    const u8* P = mpParticleParam;
    // The light kind must be known before the spot branch below tests it.
    initLightKind(p, P);
    // Must come before the colour, because lightColor scales by the mVertexValueF it sets up.
    initVertexValue(p);
    p->mColorTrackSeed = 0;
    p->mBaseColor = initColor(p);
    // Only the written colour is faded. mBaseColor stays unfaded, so each step can apply the
    // current fade afresh instead of fading an already faded colour.
    const u32 faded = ParticleDraw::applyAppearFadeByKind(p->mBaseColor, info->mUserValue, (mMode >> 12) & 0xF);
    p->mLightColor[0] = p->mLightColor[1] = lightColor(faded, p->mVertexValueF);
    const f32 s = initParticleSize(p, 0.0f);
    // The base radii and their steps are kept without size or scale, which are multiplied in for
    // each slot. Base 100 with size 0.5 and scale 2 is written as 100. Each draw advances the
    // random counter, so the order of these lines decides which value gets which number.
    p->mBaseInnerRadius = randomFloat(&mRandomCounter) * pf(0x54) + pf(0x50);
    p->mBaseOuterRadius = randomFloat(&mRandomCounter) * pf(0x64) + pf(0x60);
    p->mInnerRadiusStep = randomFloat(&mRandomCounter) * pf(0x5C) + pf(0x58);
    p->mOuterRadiusStep = randomFloat(&mRandomCounter) * pf(0x6C) + pf(0x68);
    p->mInnerRadius[0] = p->mInnerRadius[1] = mSizeScale * s * p->mBaseInnerRadius;
    p->mOuterRadius[0] = p->mOuterRadius[1] = mSizeScale * s * p->mBaseOuterRadius;
    // A step that is not a number counts as one that is not 0.
    if (p->mInnerRadiusStep != 0.0f || p->mOuterRadiusStep != 0.0f) p->mFlags |= FLAG_RADIUS_STEP;
    if (p->mLightKind == 1 && spotLights()) {
        SpotFields* f = spotOf(p);
        VxVector4 angle{}, speed{};
        // When a track supplies the angles, speed holds the track's inputs and not a rate;
        // stepParticle hands mRotationSpeed back to the track in that case. This is why the track
        // and spin flags exclude each other.
        if (drawTrackedVector(p, readLE16(P + 0x7E), 0x80, &angle, &speed)) {
            p->mFlags |= FLAG_ROTATION_TRACK;
        } else {
            speed = drawRangedVector(0x98);
            // Without a speed the flag stays clear, and steps simply carry the rotation over.
            if (speed.x != 0.0f || speed.y != 0.0f || speed.z != 0.0f) p->mFlags |= FLAG_SPIN;
        }
        angle.w = speed.w = 0.0f;
        f->mRotation[0] = f->mRotation[1] = angle;
        f->mRotationSpeed = speed;
        f->mDirection[0] = f->mDirection[1] = moveDirection(p);
        f->mCone[0] = f->mCone[1] = randomFloat(&mRandomCounter) * pf(0xB4) + pf(0xB0);
        f->mSpread[0] = f->mSpread[1] = randomFloat(&mRandomCounter) * pf(0xC4) + pf(0xC0);
        f->mConeStep = randomFloat(&mRandomCounter) * pf(0xBC) + pf(0xB8);
        f->mSpreadStep = randomFloat(&mRandomCounter) * pf(0xCC) + pf(0xC8);
        // Set only if an angle changes, so constant cones skip the clamped addition in steps.
        if (f->mConeStep != 0.0f || f->mSpreadStep != 0.0f) p->mFlags |= FLAG_ANGLE_STEP;
    }
    return (p->mBufferSelect & ParticleRecord::SELECT_DRAWN) != 0;
}

bool cParticleGeneratorLight::stepParticle(ParticleRecord* record) {
    auto* p = static_cast<Particle*>(record);
    const u32 cur = p->current(), prev = p->previous();
    updateVertexValue(p);
    if (p->mFlags & PARTICLE_COLOR_TRACK) {
        // If the track cannot be found, mBaseColor keeps its last value and the light holds that
        // colour.
        if (const u8* track = particleTrack(readLE16(mpParticleParam + 0x46), ParticleTrack::kColorKey))
            ParticleTrack::evaluateColorTrack(&p->mBaseColor, track, selectTrackInput(track, p), p->mColorTrackSeed);
    }
    const u32 colour = (p->mDirFlags & ParticleRecord::DIR_APPEAR)
        ? ParticleDraw::applyAppearFadeByKind(p->mBaseColor, *appearOf(p), (mMode >> 12) & 0xF)
        : p->mBaseColor;
    p->mLightColor[cur] = lightColor(colour, p->mVertexValueF);
    if ((p->mFlags & (PARTICLE_SIZE_SPEED | PARTICLE_SIZE_TRACK)) && !stepParticleSize(p, 0.0f)) return false;
    if (p->mFlags & FLAG_RADIUS_STEP) {
        // With base 5 and step -2 the radius runs 5, 3, 1, 0 and then stays at 0. One radius at 0
        // does not end the light while the other is above it, and a light without radius steps is
        // not tested at all.
        p->mBaseInnerRadius += p->mInnerRadiusStep;
        p->mBaseOuterRadius += p->mOuterRadiusStep;
        if (p->mBaseInnerRadius < 0.0f) p->mBaseInnerRadius = 0.0f;
        if (p->mBaseOuterRadius < 0.0f) p->mBaseOuterRadius = 0.0f;
        // Both radii shrunk to nothing: the light is gone.
        if (p->mBaseInnerRadius == 0.0f && p->mBaseOuterRadius == 0.0f) return false;
    }
    p->mInnerRadius[cur] = p->mBaseInnerRadius * p->mSize[cur] * mSizeScale;
    p->mOuterRadius[cur] = p->mBaseOuterRadius * p->mSize[cur] * mSizeScale;
    // Point lights end here; the fields used below do not exist behind their records.
    if (p->mLightKind != 1 || !spotLights()) return true;
    SpotFields* f = spotOf(p);
    // Copied first, so the rotation holds when neither track nor spin writes it.
    f->mRotation[cur] = f->mRotation[prev];
    if (p->mFlags & FLAG_ROTATION_TRACK) {
        if (const u8* track = particleTrack(readLE16(mpParticleParam + 0x7E), ParticleTrack::kVectorKey)) {
            ParticleTrack::evaluateVectorTrack(&f->mRotation[cur], track, selectTrackInput(track, p),
                                               &f->mRotationSpeed.x);
            f->mRotation[cur].w = 0.0f;
        }
    } else if (p->mFlags & FLAG_SPIN) {
        f->mRotation[cur] = vxAdd(f->mRotation[prev], f->mRotationSpeed);
        f->mRotation[cur].w = 0.0f;
    }
    f->mDirection[cur] = moveDirection(p);
    const bool follows = (mpJoint && (mpJoint->mState & cEffectEmitterRecord::STATE_FOLLOWS)) || (mFlags2 & FLAG2_LINK);
    // For a generator that follows its joint or link, both slots take the new direction, so
    // writeLight does not blend from the direction held before the move.
    if (follows) f->mDirection[prev] = f->mDirection[cur];
    if (p->mFlags & FLAG_ANGLE_STEP) {
        // Angles stop at 0 and 180 instead of wrapping: 175 with a step of 10 gives 180 and stays
        // there.
        f->mCone[cur] = clampAngle(f->mCone[prev] + f->mConeStep);
        f->mSpread[cur] = clampAngle(f->mSpread[prev] + f->mSpreadStep);
    } else {
        f->mCone[cur] = f->mCone[prev];
        f->mSpread[cur] = f->mSpread[prev];
    }
    return true;
}

// Rewrites both slots from the current motion record, so the next writeLight uses this direction
// without blending. Point lights have no direction and are skipped.
void cParticleGeneratorLight::updateChildGenerator() {
    if (!spotLights()) return;
    for (ParticleRecord* p = mpFirst; p; p = p->mpNext) {
        if (static_cast<Particle*>(p)->mLightKind != 1) continue;
        SpotFields* f = spotOf(p);
        f->mDirection[0] = f->mDirection[1] = moveDirection(p);
    }
}

cUnit* cParticleGeneratorLight::getOrCreateLight(ParticleRecord* record) {
    // A light that is still alive is reused, so creation and its one-time settings happen once per
    // attached unit.
    if (isAttachedUnitAlive(record)) return attachedUnit(record);
    sUnit* units = sUnit::getInstance();
    if (!units || !mpEffect) return nullptr;
    auto* p = static_cast<Particle*>(record);
    const bool spot = p->mLightKind == 1 && spotLights();
    uLight* light = spot ? static_cast<uLight*>(new uSynchroSpotLight(mpEffect))
                         : static_cast<uLight*>(new uSynchroPointLight(mpEffect));
    if (!light) return nullptr;
    // Attached before it is handed to the unit system, so after a failure nothing else holds the
    // light and it can be deleted here.
    if (!attachUnit(p, light)) {
        delete light;
        return nullptr;
    }
    sEffect* fx = sEffect::getInstance();
    const bool event = (mpEffect->mModeFlags & uEffect::MODE_EVENT) != 0;
    const u32 line = fx ? (event ? fx->getLightUnitEventLine() : fx->getLightUnitLine()) : (event ? 31u : 30u);
    units->addUnitLike(line, light, mpEffect);
    // The shadow groups are set only at creation; writeLight does not refresh them.
    light->mShadowGroup0 = blockWordAsF32(mpParticleParam + 0x70);
    light->mShadowGroup1 = blockWordAsF32(mpParticleParam + 0x74);
    return light;
}

// Overwrites the light's values on each pass, blended between the previous and current slot by the
// frame fraction, so nothing set on these fields elsewhere lasts beyond the next pass.
void cParticleGeneratorLight::writeLight(Particle* p, cUnit* unit) {
    auto* light = static_cast<uLight*>(unit);
    const u32 cur = p->current(), prev = p->previous();
    const f32 t = mFrameFraction;
    const VxVector4 at = lightLerp3(p->mPos[prev], p->mPos[cur], t);
    light->setAttr(p->mLightAttr);
    light->setPriority(mpEffect->mLightPriority);
    light->mBalance = p->mLightBalance;
    light->mMode = p->mLightMode;
    light->mGroup = readLE32(mpParticleParam + 0x08);
    light->mColor = mpEffect->adjustLightColor(this, at, lightLerp3(p->mLightColor[prev], p->mLightColor[cur], t));
    const f32 start = lightLerp(p->mInnerRadius[prev], p->mInnerRadius[cur], t);
    const f32 outer = lightLerp(p->mOuterRadius[prev], p->mOuterRadius[cur], t);
    // Keeps the end beyond the start, so the falloff range is not empty: inner 10 with outer 10 or
    // 4 gives an end of 11.
    const f32 end = outer > start ? outer : start + 1.0f;
    SynchroLightRequest* request;
    // The unit's own type decides the cast, and it agrees with the spot test in getOrCreateLight,
    // so a spot unit implies that SpotFields exist.
    if (light->getDTI() == &uSynchroSpotLight::DTI) {
        auto* spot = static_cast<uSynchroSpotLight*>(light);
        const SpotFields* f = spotOf(p);
        spot->mPos = at;
        spot->mStart = start;
        spot->mEnd = end;
        spot->mCone = lightLerp(f->mCone[prev], f->mCone[cur], t);
        spot->mSpread = lightLerp(f->mSpread[prev], f->mSpread[cur], t);
        spot->mFalloff = 1.0f;
        const VxMatrix m = buildParticleMatrixB(p->mDirFlags, lightLerp3(f->mRotation[prev], f->mRotation[cur], t),
                                                lightLerp3(f->mDirection[prev], f->mDirection[cur], t),
                                                lightLerp(p->mSize[prev], p->mSize[cur], t));
        // The spot shines along one axis of the particle's matrix. The loop applies only the 3x3
        // part, leaving position out, and normalising afterwards removes any scale.
        const VxVector4 a = getBasisVector((mDrawFlags >> 20) & 0xF);
        VxVector4 d{};
        for (u32 k = 0; k < 3; ++k) {
            d.x += (&a.x)[k] * m.m[k][0];
            d.y += (&a.x)[k] * m.m[k][1];
            d.z += (&a.x)[k] * m.m[k][2];
        }
        spot->mDir = lightNormalisedOrSame(d);
        spot->setLink(static_cast<u16>(mpEffect->getUnitGroup()), static_cast<u16>(mpEffect->getLayerMask()));
        request = &spot->mRequest;
    } else {
        auto* point = static_cast<uSynchroPointLight*>(light);
        point->mPos = at;
        point->mStart = start;
        point->mEnd = end;
        point->setLink(static_cast<u16>(mpEffect->getUnitGroup()), static_cast<u16>(mpEffect->getLayerMask()));
        request = &point->mRequest;
    }
    // Shadow kind 8 asks for no shadow.
    const u32 shadow = mpEffect->getCullingGroup();
    request->mShadowOn = shadow != 8 ? 1u : 0u;
    request->mShadowSlot = shadow != 8 ? shadow : 0u;
    // The shadow position is the generator's origin, the translation row of its scaled matrix, so
    // all lights of one generator share it whatever their own positions.
    request->mShadowPosition = {mScaledMatrix.m[3][0], mScaledMatrix.m[3][1], mScaledMatrix.m[3][2], 0.0f};
    // The lights of the effect's own volume, or none.
    SynchroLightSet lights;
    if (fillLightSet(&lights))
        copyLightSet(&request->mLightSet, lights);
    else
        request->mLightSet.clearParts();
}

void cParticleGeneratorLight::postMove() {
    if (!mpParticleParam) return;
    // No step in the loop header: releaseParticle returns the particle to continue with, since the
    // released one must not be read for its next link.
    for (ParticleRecord* p = mpFirst; p;) {
        cUnit* light = getOrCreateLight(p);
        // A particle whose light cannot be made is dropped rather than kept without one.
        if (!light) {
            p = releaseParticle(p);
            continue;
        }
        writeLight(static_cast<Particle*>(p), light);
        p = p->mpNext;
    }
}
