/*
 * Gives a particle its starting colour, vertex value, size, texture scroll and rotation, advances
 * them step by step, and supplies the draw side with a sort key, material and texture. A start
 * value comes from a key track of the parameter block if there is one, otherwise from a base plus
 * a random share of a range. For a live track the birth code sets a flag and keeps the random
 * input, often in the field that otherwise holds the speed; the step code tests the flag before
 * using that field. Stepped values mostly sit in two slots, previous and current.
 */
#include "engine/effect/cParticleGenerator.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/EffectDraw.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/SynchroLink.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxVectorOps.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/render/texture/rTexture.h"

// The birth and step stages every family shares: size, vertex value and
// the start colour, each from its track of the particle block or from its
// base and range.

f32 cParticleGenerator::pf(u32 offset) const { return readLEF32(mpParticleParam + offset); }

// Without a colour track the seed is left as the caller had it and the colour comes from
// pickEmitColor. With one, the colour is evaluated at birth, and the flag for refreshBaseColor is
// set only if the track is live.
u32 cParticleGenerator::initBaseColor(ParticleRecord* p, u16* seed) {
    const u8* colour =
        usesTracks() ? particleTrack(readLE16(mpParticleParam + 0x42), ParticleTrack::kColorKey) : nullptr;
    if (!colour) return pickEmitColor();
    // The seed spans 0 to 256 inclusive: a low byte of zero falls back to bit 8. So 0x1234 gives
    // 0x34, 0x300 gives 0x100 and 0x200 gives 0.
    const u32 R = randomInt(&mRandomCounter);
    *seed = static_cast<u16>((R & 0xFF) ? (R & 0xFF) : (R & 0x100));
    u32 out;
    ParticleTrack::evaluateColorTrack(&out, colour, selectTrackInput(colour, p), *seed);
    if (ParticleTrack::isLive(readLE32(colour))) p->mFlags |= PARTICLE_COLOR_TRACK;
    return out;
}

// The seed must be the one initBaseColor stored, or the particle would jump to another colour of
// the track's range. Without the flag or the track, the colour keeps its value.
void cParticleGenerator::refreshBaseColor(const ParticleRecord* p, u32* colour, u16 seed) const {
    if (!(p->mFlags & PARTICLE_COLOR_TRACK)) return;
    if (const u8* track = particleTrack(readLE16(mpParticleParam + 0x42), ParticleTrack::kColorKey))
        ParticleTrack::evaluateColorTrack(colour, track, selectTrackInput(track, p), seed);
}

// Writes both slots alike, so the first step has a valid previous value. The fixed-point form has
// 8 fraction bits: 1.5 becomes 384, and the track's upper limit of 127 becomes 32512.
void cParticleGenerator::initVertexValue(ParticleRecord* p) {
    f32 value;
    const u8* track =
        usesTracks() ? particleTrack(readLE16(mpParticleParam + 0x38), ParticleTrack::kScalarKey) : nullptr;
    if (track) {
        const f32 r = randomFloat(&mRandomCounter);
        value = ParticleTrack::evaluateScalarTrack(track, selectTrackInput(track, p), r);
        value = value < 0.0f ? 0.0f : value > 127.0f ? 127.0f : value;
        // Kept so that updateVertexValue evaluates the live track with the same random input.
        p->mVertexValueInput = r;
        if (ParticleTrack::isLive(readLE32(track))) p->mFlags |= PARTICLE_VERTEX_TRACK;
    } else {
        value = randomFloat(&mRandomCounter) * mVertexValueRange + mVertexValueBase;
    }
    p->mVertexValueF = value;
    p->mVertexValue[0] = p->mVertexValue[1] = static_cast<s32>(value * 256.0f);
}

// Without a live track the float stays as it was at birth, but the current slot is still written
// from it.
void cParticleGenerator::updateVertexValue(ParticleRecord* p) {
    if (p->mFlags & PARTICLE_VERTEX_TRACK) {
        if (const u8* track = particleTrack(readLE16(mpParticleParam + 0x38), ParticleTrack::kScalarKey)) {
            const f32 v = ParticleTrack::evaluateScalarTrack(track, selectTrackInput(track, p), p->mVertexValueInput);
            p->mVertexValueF = v < 0.0f ? 0.0f : v > 127.0f ? 127.0f : v;
        }
    }
    p->mVertexValue[p->current()] = static_cast<s32>(p->mVertexValueF * 256.0f);
}

// Returns the size it stored, never below the minimum for an ordinary number. A track that is not
// live sets only the start size; the speed then still comes from the block's range at +0x30 and
// +0x34.
f32 cParticleGenerator::initParticleSize(ParticleRecord* p, f32 minimum) {
    f32 size, speed = 0.0f;
    bool drewSpeed = true;
    const u8* track =
        usesTracks() ? particleTrack(readLE16(mpParticleParam + 0x3A), ParticleTrack::kScalarKey) : nullptr;
    if (track) {
        const f32 r = randomFloat(&mRandomCounter);
        const f32 v = ParticleTrack::evaluateScalarTrack(track, selectTrackInput(track, p), r);
        size = v > minimum ? v : minimum;
        if (ParticleTrack::isLive(readLE32(track))) {
            p->mFlags |= PARTICLE_SIZE_TRACK;
            // For a live track this field holds the random input, not a speed. Clearing drewSpeed
            // keeps it from being overwritten below and keeps PARTICLE_SIZE_SPEED from being set
            // for it.
            p->mSizeSpeed = r;
            drewSpeed = false;
        } else {
            speed = randomFloat(&mRandomCounter) * pf(0x34) + pf(0x30);
        }
    } else {
        const f32 v = randomFloat(&mRandomCounter) * pf(0x2C) + pf(0x28);
        size = v > minimum ? v : minimum;
        speed = randomFloat(&mRandomCounter) * pf(0x34) + pf(0x30);
    }
    if (drewSpeed) {
        if (speed != 0.0f) p->mFlags |= PARTICLE_SIZE_SPEED;
        p->mSizeSpeed = speed;
    }
    p->mSize[0] = p->mSize[1] = size;
    return size;
}

// Returns false only when a speed has taken the size below the minimum; a tracked size is clamped
// and still returns true.
bool cParticleGenerator::stepParticleSize(ParticleRecord* p, f32 minimum) {
    if (p->mFlags & PARTICLE_SIZE_TRACK) {
        if (const u8* track = particleTrack(readLE16(mpParticleParam + 0x3A), ParticleTrack::kScalarKey)) {
            const f32 v = ParticleTrack::evaluateScalarTrack(track, selectTrackInput(track, p), p->mSizeSpeed);
            p->mSize[p->current()] = v > minimum ? v : minimum;
        }
        return true;
    }
    // With no speed there is nothing to write, as initParticleSize gave both slots the same size.
    if (!(p->mFlags & PARTICLE_SIZE_SPEED)) return true;
    // The old speed is added before it is damped. With size 1.0, speed -0.4, factor 0.5 and
    // minimum 0.5, the first step gives 0.6 and speed -0.2; the second reaches 0.4, stores 0.5 and
    // returns false.
    f32 v = p->mSize[p->previous()] + p->mSizeSpeed;
    bool ok = true;
    if (v < minimum) {
        v = minimum;
        ok = false;
    }
    p->mSizeSpeed *= pf(0x1C);
    p->mSize[p->current()] = v;
    return ok;
}

// Stores the optional material and emitter records in the context and returns the sort key: 0 to
// 32767, or -1 when the depth key is negative and flag 0x40 is clear. With a null draw no record
// is written and the sort distance is not applied, but a key is still worked out.
s32 cParticleGenerator::writeDrawParams(cDraw* draw, cPrim* context) const {
    const u8* P = mpParticleParam;
    const ptrdiff_t size = mpBodyEnd - P;
    const u32 materialAt = readLE16(P + 0x3C);
    // Offset 0 means no material. The block must hold 0x1C bytes from there, because the last copy
    // reads 4 bytes at +0x18.
    if (draw && materialAt != 0 && size >= static_cast<ptrdiff_t>(materialAt + 0x1C)) {
        if (auto* r = static_cast<u8*>(draw->allocCommand(32))) {
            const u8* m = P + materialAt;
            // The copies below fill only the first 24 bytes, so the clear is what gives the last 8
            // a defined value.
            std::memset(r, 0, 32);
            std::memcpy(r, m + 8, 8);
            std::memcpy(r + 8, m + 4, 4);
            std::memcpy(r + 12, m + 0x10, 8);
            std::memcpy(r + 20, m + 0x18, 4);
            context->mParams.mParam[kMaterialRecordSlot] = r;
        }
    }
    // In this mode the value counts as 0, so the emitter record is skipped and its slot in the
    // context stays as it was.
    const bool omit = mpEffect && (mpEffect->mModeFlags & uEffect::MODE_TEXTURE_OMIT);
    const u32 value = omit ? 0u : readLE32(P + 8);
    if (draw && value != 0) {
        if (auto* r = static_cast<u8*>(draw->allocCommand(16))) {
            const f32 at[3] = {mScaledMatrix.m[3][0], mScaledMatrix.m[3][1], mScaledMatrix.m[3][2]};
            std::memcpy(r, at, 12);
            writeLE32(r + 12, value);
            context->mParams.mParam[kEmitterRecordSlot] = r;
        }
    }
    const u32 drawFlags = readLE32(P + 4);
    // 0x7FFF is 32767, one above the limit of the other keys, so no other path returns it. The
    // tests run in order of priority: this flag, the blend kind, the fixed key, then depth.
    if (drawFlags & 1u) return 0x7FFF;
    // Blend kind 3 (blend state 15) draws last.
    if (P[1] == 3) return 32766;
    if (drawFlags & 2u) {
        const s32 fixed = static_cast<s32>(readLE16(P + 20));
        return fixed > 32766 ? 32766 : fixed;
    }
    // Flag 0x100 sorts by the effect's position, so generators of one effect that set it share an
    // anchor; otherwise the generator's own position is used.
    VxVector4 at = (drawFlags & 0x100u) && mpEffect
        ? VxVector4{mpEffect->mPos.x, mpEffect->mPos.y, mpEffect->mPos.z, 0.0f}
        : VxVector4{mScaledMatrix.m[3][0], mScaledMatrix.m[3][1], mScaledMatrix.m[3][2], 0.0f};
    // The flag word at +24 takes 4 bytes, hence the need for 28 before it is read.
    if (draw && size >= 28 && (readLE32(P + 24) & (1u << 17))) {
        // Moved back along the view by the block's sort distance.
        const VxMatrix& toWorld = *draw->getInverseViewMatrix();
        const f32 d = readLEF32(P + 16);
        at.x -= d * toWorld.m[2][0];
        at.y -= d * toWorld.m[2][1];
        at.z -= d * toWorld.m[2][2];
    }
    s64 key = computeDrawDepthKey(context, at);
    // This test comes before the bias, so a bias alone can't make the result -1. With flag 0x40 a
    // negative key goes on and is clamped to 0 if it is still negative.
    if (key < 0 && !(drawFlags & 0x40u)) return -1;
    // The bias has 12 fraction bits: 8192 takes 2 off, so key 100 becomes 98. The 64-bit sum
    // leaves room for any bias before the clamp.
    key -= mpEffect ? (s64{mpEffect->mDrawDepthBias} >> 12) : 0;
    return static_cast<s32>(key < 0 ? 0 : key > 32766 ? 32766 : key);
}

// Copies the vertex value's base and range out of the block. initVertexValue reads these copies,
// so a change in the block has no effect on births until they are refreshed.
void cParticleGenerator::beginCycle() {
    if (!mpParticleParam) return;
    mVertexValueBase = pf(0x20);
    mVertexValueRange = pf(0x24);
    if (mpManagerParam && mEmitState == 0) resetEmission();
}

// The size is written only when a table is returned, so callers must test the pointer before they
// use it.
const u8* cParticleGenerator::entryPatternTable(u32* size) const {
    const rEffectList* list = mpEffect ? mpEffect->getEffectList() : nullptr;
    const rEffectList::EntryResources* e = list ? list->getEntry(mEntryIndex) : nullptr;
    const rEffectAnim* anim = e ? e->mpEffectAnim : nullptr;
    if (!anim || !anim->getData() || anim->getDataSize() == 0) return nullptr;
    *size = anim->getDataSize();
    return anim->getData();
}

void cParticleGenerator::bindEntryTexture(cPrim* context) const {
    const rEffectList* list = mpEffect ? mpEffect->getEffectList() : nullptr;
    const rEffectList::EntryResources* e = list ? list->getEntry(mEntryIndex) : nullptr;
    // An entry without a texture draws untextured.
    nEffectDraw::setPrimDeviceTexture(context, e && e->mpTexture[0] ? e->mpTexture[0]->getTexture() : nullptr);
}

void cParticleGenerator::bindEntryTextures(cPrim* context) const {
    bindEntryTexture(context);
    writeLightCommand(context);
}

// Does the work of bindEntryTextures, but binds through the scaled call with a factor of 1/256,
// which also needs the draw.
void cParticleGenerator::bindEntryTexturesFixed(cDraw* draw, cPrim* context) const {
    const rEffectList* list = mpEffect ? mpEffect->getEffectList() : nullptr;
    const rEffectList::EntryResources* e = list ? list->getEntry(mEntryIndex) : nullptr;
    nEffectDraw::setPrimScaledTexture(context, draw, e && e->mpTexture[0] ? e->mpTexture[0]->getTexture() : nullptr,
                                      1.0f / 256.0f);
    writeLightCommand(context);
}

// Width over height: 256 by 128 gives 2.0. A missing texture or a zero side gives 1.0, which also
// keeps the division from meeting a zero height.
f32 cParticleGenerator::entryTextureAspect() const {
    const rEffectList* list = mpEffect ? mpEffect->getEffectList() : nullptr;
    const rEffectList::EntryResources* e = list ? list->getEntry(mEntryIndex) : nullptr;
    const rTexture* t = e ? e->mpTexture[0] : nullptr;
    if (!t || t->getWidth() == 0 || t->getHeight() == 0) return 1.0f;
    return static_cast<f32>(t->getWidth()) / static_cast<f32>(t->getHeight());
}

// Offset 0 means no scroll block. The sum is made in 64 bits so that an offset near the 32-bit
// limit can't wrap round and pass the length test.
const u8* cParticleGenerator::scrollBlock(u32 offset) const {
    if (offset == 0 || !mpParticleParam ||
        mpBodyEnd - mpParticleParam < static_cast<ptrdiff_t>(u64{offset} + kScrollBlockBytes))
        return nullptr;
    return mpParticleParam + offset;
}

// k is 0 for U and 1 for V. The track offsets lie past the basic scroll fields, so a block too
// near the body's end for the longer form yields no track, and initUvScroll falls back to the
// ranges.
const u8* cParticleGenerator::scrollTrack(const u8* block, u32 k) const {
    if (!block || !mpBodyEnd || mpBodyEnd - block < static_cast<ptrdiff_t>(kScrollTrackBlockBytes)) return nullptr;
    return particleTrack(readLE32(block + 0x30 + 4 * k), ParticleTrack::kScalarKey);
}

// Tells whether the track of axis k gives a change per step rather than the coordinate itself. It
// needs the longer block, as scrollTrack does.
bool cParticleGenerator::scrollRelative(const u8* block, u32 k) const {
    if (!block || !mpBodyEnd || mpBodyEnd - block < static_cast<ptrdiff_t>(kScrollTrackBlockBytes)) return false;
    return readLE32(block + 0x38 + 4 * k) != 0;
}

// Fills state as U and V of slot 0, U and V of slot 1, then the two speeds or track inputs, a
// zero, and the speed's damping factor. Returns true when a live track has interpolation kind 3.
bool cParticleGenerator::initUvScroll(ParticleRecord* p, f32 state[8], const u8* b) {
    constexpr u32 speedFlag[2] = {UV_SCROLL_U_SPEED, UV_SCROLL_V_SPEED};
    constexpr u32 trackFlag[2] = {UV_SCROLL_U_TRACK, UV_SCROLL_V_TRACK};
    // Cleared first because the loop only sets bits; a flag left over would make stepUvScroll
    // treat a speed as a track input or the reverse.
    p->mFlags &= ~(UV_SCROLL_U_SPEED | UV_SCROLL_V_SPEED | UV_SCROLL_U_TRACK | UV_SCROLL_V_TRACK);
    bool stepped = false;
    for (u32 k = 0; k < 2; ++k) {
        // U: start at +0/+4, speed at +0x10/+0x14; V: +8/+0xC and +0x18/+0x1C.
        auto start = [&](f32 r) { return r * readLEF32(b + 8 * k + 4) + readLEF32(b + 8 * k); };
        auto speedFrom = [&](f32 r) { return r * readLEF32(b + 0x10 + 8 * k + 4) + readLEF32(b + 0x10 + 8 * k); };
        const f32 r = randomFloat(&mRandomCounter);
        const u8* track = scrollTrack(b, k);
        const bool relative = scrollRelative(b, k);
        f32 value, speed;
        if (track && ParticleTrack::isLive(readLE32(track))) {
            const f32 v = ParticleTrack::evaluateScalarTrack(track, selectTrackInput(track, p), r);
            // A relative live track gives only changes, so the start must come from the range, at
            // the cost of a second random draw.
            value = relative ? start(randomFloat(&mRandomCounter)) : v;
            speed = r;
            p->mFlags |= trackFlag[k];
            if (ParticleTrack::interpolation(readLE32(track)) == 3) stepped = true;
            state[k] = state[2 + k] = value;
            state[4 + k] = speed;
            continue;
        }
        // A track that is not live is evaluated just this once: a relative one supplies the
        // constant speed, any other the start position.
        if (track) {
            const f32 v = ParticleTrack::evaluateScalarTrack(track, selectTrackInput(track, p), r);
            if (relative) {
                value = start(randomFloat(&mRandomCounter));
                speed = v;
            } else {
                value = v;
                speed = speedFrom(randomFloat(&mRandomCounter));
            }
        } else {
            value = start(r);
            speed = speedFrom(randomFloat(&mRandomCounter));
        }
        state[k] = state[2 + k] = value;
        state[4 + k] = speed;
        if (speed != 0.0f) p->mFlags |= speedFlag[k];
    }
    state[6] = 0.0f;
    state[7] = readLEF32(b + 0x20);
    return stepped;
}

// The flags decide how state[4 + k] is read, so initUvScroll must have filled the state and set
// the flags first.
void cParticleGenerator::stepUvScroll(const ParticleRecord* p, f32 state[8], const u8* block) const {
    const u32 cur = p->current(), prev = cur ^ 1u;
    for (u32 k = 0; k < 2; ++k) {
        f32& now = state[2 * cur + k];
        f32& before = state[2 * prev + k];
        const u8* track =
            (p->mFlags & (k == 0 ? UV_SCROLL_U_TRACK : UV_SCROLL_V_TRACK)) ? scrollTrack(block, k) : nullptr;
        if (track) {
            // The speed's place holds the track's random input.
            const f32 d = ParticleTrack::evaluateScalarTrack(track, selectTrackInput(track, p), state[4 + k]);
            if (!scrollRelative(block, k)) {
                now = d;
                continue;
            }
            now = before + d;
        } else if (p->mFlags & (k == 0 ? UV_SCROLL_U_SPEED : UV_SCROLL_V_SPEED)) {
            now = before + state[4 + k];
            state[4 + k] *= state[7];
        } else {
            // An axis with neither track nor speed never moves, and both slots already hold its
            // start value.
            continue;
        }
        // Both slots move by whole turns together, so the value stays small
        // and the step between the slots is kept.
        if (now > 2.0f && before > 2.0f) {
            now -= 2.0f;
            before -= 2.0f;
        } else if (now < -2.0f && before < -2.0f) {
            now += 2.0f;
            before += 2.0f;
        }
    }
}

// Returns true only for a live track, and only then writes the input. A tracked value is held at
// zero or above; one from the base and range is taken as it comes.
bool cParticleGenerator::drawTrackedValue(const ParticleRecord* p, u32 trackOffset, u32 base, u32 range, bool useTrack,
                                          f32* value, f32* input) {
    const u8* track = useTrack ? particleTrack(trackOffset, ParticleTrack::kScalarKey) : nullptr;
    if (!track) {
        *value = randomFloat(&mRandomCounter) * pf(range) + pf(base);
        return false;
    }
    const f32 r = randomFloat(&mRandomCounter);
    const f32 v = ParticleTrack::evaluateScalarTrack(track, selectTrackInput(track, p), r);
    *value = v > 0.0f ? v : 0.0f;
    if (!ParticleTrack::isLive(readLE32(track))) return false;
    *input = r;
    return true;
}

// The step's address doubles as the place for a live track's random input. The result tells which
// it holds: TRACKED_LIVE for an input, TRACKED_STEP for a non-zero step, 0 for a step of zero.
u32 cParticleGenerator::drawTrackedValueAndStep(const ParticleRecord* p, u32 trackOffset, u32 base, u32 range,
                                                u32 stepBase, u32 stepRange, bool useTrack, f32* value, f32* step) {
    if (drawTrackedValue(p, trackOffset, base, range, useTrack, value, step)) return TRACKED_LIVE;
    *step = randomFloat(&mRandomCounter) * pf(stepRange) + pf(stepBase);
    return *step != 0.0f ? TRACKED_STEP : 0u;
}

// Expects three pairs of floats, base then range, 8 bytes per axis: x at +0, y at +8, z at +0x10.
// The w stays 0.
VxVector4 cParticleGenerator::drawRangedVector(u32 offset) {
    VxVector4 v{};
    for (u32 k = 0; k < 3; ++k) (&v.x)[k] = randomFloat(&mRandomCounter) * pf(offset + 8 * k + 4) + pf(offset + 8 * k);
    return v;
}

// After a live track, spin holds the track's three random inputs and PARTICLE_ROTATION_TRACK is
// set; otherwise it is a turn per step, flagged only if some axis is non-zero.
void cParticleGenerator::computeInitialRotation(ParticleRecord* p, VxVector4* angle, VxVector4* spin, u32 angleRanges,
                                                u32 spinRanges, u32 trackOffset) {
    *spin = {};
    VxVector4 inputs{};
    if (drawTrackedVector(p, trackOffset, angleRanges, angle, &inputs)) {
        p->mFlags |= PARTICLE_ROTATION_TRACK;
        *spin = inputs;
    } else {
        *spin = drawRangedVector(spinRanges);
        if (spin->x != 0.0f || spin->y != 0.0f || spin->z != 0.0f) p->mFlags |= PARTICLE_SPIN;
    }
    if (mMirrorFlags & 0x4000u) {
        angle->y = -angle->y, angle->z = -angle->z;
        // Only a real spin is mirrored. Track inputs must stay as drawn, since stepVectorPair
        // evaluates with them and mirrors the result itself.
        if (p->mFlags & PARTICLE_SPIN) spin->y = -spin->y, spin->z = -spin->z;
    }
    angle->w = spin->w = 0.0f;
}

// Works as computeInitialRotation does, without mirroring: rate receives either the live track's
// inputs or a drawn rate, and PARTICLE_VECTOR_TRACK tells them apart.
void cParticleGenerator::initRandomVectorPair(ParticleRecord* p, VxVector4* start, VxVector4* rate, u32 startRanges,
                                              u32 rateRanges, u32 trackOffset) {
    VxVector4 inputs{};
    if (drawTrackedVector(p, trackOffset, startRanges, start, &inputs)) {
        *rate = inputs;
        p->mFlags |= PARTICLE_VECTOR_TRACK;
    } else {
        *rate = drawRangedVector(rateRanges);
    }
    start->w = rate->w = 0.0f;
}

// Tries hold, then track, then spin, and otherwise carries the previous value over. A flagged
// track that can't be found falls through to the spin test.
void cParticleGenerator::stepVectorPair(ParticleRecord* p, VxVector4* current, const VxVector4& previous,
                                        VxVector4* change, u32 trackOffset, f32 factor) {
    if (p->mDirFlags & DIR_HOLD) {
        // Clearing the flags makes the hold last: later steps find neither a track nor a spin to
        // resume.
        p->mFlags &= ~(PARTICLE_SPIN | PARTICLE_ROTATION_TRACK);
        *current = vxXYZ(previous);
        return;
    }
    if (p->mFlags & PARTICLE_ROTATION_TRACK) {
        if (const u8* track = particleTrack(trackOffset, ParticleTrack::kVectorKey)) {
            ParticleTrack::evaluateVectorTrack(current, track, selectTrackInput(track, p), &change->x);
            if (mMirrorFlags & 0x4000u) current->y = -current->y, current->z = -current->z;
            current->w = 0.0f;
            return;
        }
    }
    if (p->mFlags & PARTICLE_SPIN) {
        *current = vxXYZ(vxAdd(previous, *change));
        // A bounce that asks to be reported also takes the bounce's
        // restitution off the change.
        f32 f = factor;
        // For example, factor 0.9 and restitution 0.5 leave 0.45 of the change. The current value
        // above has already taken the undamped change, so the loss shows from the next step.
        if (p->mDirFlags & HIT_BOUNCE_REPORT) {
            if (const ParticleMotion* m = motionOf(p)) f *= m->mRestitution;
        }
        *change = vxScale(*change, f);
        change->w = 0.0f;
        return;
    }
    *current = vxXYZ(previous);
}

// The flag bits are parameters, so particle families that keep them in different places can share
// this step.
void cParticleGenerator::stepParticleRotation(ParticleRecord* p, VxVector4 rotation[2], VxVector4* speed,
                                              u32 trackOffset, f32 damping, u32 trackFlag, u32 spinFlag) {
    const u32 cur = p->current(), prev = p->previous();
    // Copied first so that a particle with no flag, or whose track can't be found, keeps its
    // rotation.
    rotation[cur] = rotation[prev];
    if (p->mFlags & trackFlag) {
        if (const u8* track = particleTrack(trackOffset, ParticleTrack::kVectorKey)) {
            ParticleTrack::evaluateVectorTrack(&rotation[cur], track, selectTrackInput(track, p), &speed->x);
            rotation[cur].w = 0.0f;
        }
    } else if (p->mFlags & spinFlag) {
        rotation[cur] = vxAdd(rotation[prev], *speed);
        rotation[cur].w = 0.0f;
        *speed = vxScale(*speed, damping);
        speed->w = 0.0f;
    }
}

// Returns true only for a live track, and only then writes the inputs; the value is written either
// way.
bool cParticleGenerator::drawTrackedVector(const ParticleRecord* p, u32 trackOffset, u32 ranges, VxVector4* value,
                                           VxVector4* inputs) {
    const u8* track = usesTracks() ? particleTrack(trackOffset, ParticleTrack::kVectorKey) : nullptr;
    if (!track) {
        *value = drawRangedVector(ranges);
        return false;
    }
    f32 r[3];
    // One draw per axis, all made before the evaluation, which takes the three together.
    for (f32& x : r) x = randomFloat(&mRandomCounter);
    ParticleTrack::evaluateVectorTrack(value, track, selectTrackInput(track, p), r);
    if (!ParticleTrack::isLive(readLE32(track))) return false;
    *inputs = {r[0], r[1], r[2], 0.0f};
    return true;
}

// ---- Light set and copies ----

bool cParticleGenerator::fillLightSet(SynchroLightSet* out) const {
    VolumeInfo volume;
    if (!(getVolumeInfo(&volume) & 1u)) return false;
    out->mSphereOn = volume.mHasSphere;
    out->mSegmentOn = volume.mHasBox;
    out->mPointOn = volume.mHasValue;
    if (volume.mHasSphere) out->mSphere = {volume.mCentre.x, volume.mCentre.y, volume.mCentre.z, volume.mRadius};
    if (volume.mHasBox) {
        out->mSegment[0] = volume.mBoxMin;
        out->mSegment[1] = volume.mBoxMax;
    }
    if (volume.mHasValue) out->mPoint = {volume.mCentre.x, volume.mCentre.y, volume.mCentre.z, volume.mValue};
    out->mKind = volume.mVolumeGroup;
    return true;
}

// Both arrays must hold at least 12 floats, and neither pointer may be null.
void cParticleGenerator::copyFloatArray12(f32* destination, const f32* source) {
    for (u32 i = 0; i < 12; ++i) destination[i] = source[i];
}
