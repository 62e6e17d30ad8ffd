/*
 * Runs particles that are each drawn as a built shape: a band, a spheroid or a plane, textured or
 * not. Birth fills both slots of a particle's animated values, a step writes the current slot from
 * the previous one, and the draw blends the two by the frame fraction before handing a matrix and
 * the blended values to the builder of the shape kind. The settings are read straight from the
 * entry's particle block at fixed offsets, so setup has to accept the block's length first. The
 * update caches the shape kind, variant and draw type that the draw then relies on, and the work
 * buffer the draw gets is sized from the same block.
 */
#include "engine/effect/cParticleGeneratorPrimModel.h"

#include <cmath>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/ParticleFade.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/ParticleView.h"
#include "engine/effect/PolygonQuad.h"
#include "engine/effect/PolylinePoints.h"
#include "engine/effect/cEffectEmitterRecord.h"
#include "engine/effect/cParticleGeneratorTexline.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxConstants.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/texture/rTexture.h"

// Registered under the generator base, as every generator family is.
VX_DTI_DEFINE(cParticleGeneratorPrimModel, cParticleGenerator, 0);

namespace {

using PM = PrimModelParticle;

// A vector shorter than the epsilon comes back unscaled, so a particle without a direction causes
// no division by zero. Callers cannot count on unit length in that case.
VxVector4 primModelNormalised(const VxVector4& v) {
    const f32 len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len < kVxEpsilon) return {v.x, v.y, v.z, 0.0f};
    return {v.x / len, v.y / len, v.z / len, 0.0f};
}

// The factor is not clamped, and the fourth component is dropped to 0, so a position blended here
// needs its w set again.
VxVector4 primModelLerp3(const VxVector4& a, const VxVector4& b, f32 t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f};
}

// Per channel a + ((b - a) x f >> 8), kept to 8 bits.
u32 blendChannels(u32 a, u32 b, s32 f) {
    // The factor runs from 0 to 256, and 256 gives b exactly. From 200 to 100 at 128 the change is
    // -12800 >> 8 = -50, leaving 150. The shift rounds downwards, so a falling channel may land
    // one lower than an exact blend.
    u32 out = 0;
    for (u32 s = 0; s < 32; s += 8) {
        const s32 ca = static_cast<s32>((a >> s) & 0xFFu), cb = static_cast<s32>((b >> s) & 0xFFu);
        out |= (static_cast<u32>(ca + (((cb - ca) * f) >> 8)) & 0xFFu) << s;
    }
    return out;
}

// Alpha counts in 256ths: 256 keeps the colour's alpha byte as it is, while 255 turns a full 255
// into 254.
u32 scaleAlphaByte(u32 colour, u32 alpha) { return (colour & 0x00FFFFFFu) | ((((colour >> 24) * alpha) >> 8) << 24); }

}  // namespace

// ---- Set-up ----

bool cParticleGeneratorPrimModel::setup(uEffect* effect, u32 entry, u32 ordinal) {
    if (!cParticleGenerator::setup(effect, entry, ordinal)) return false;
    // Later code reads the block at fixed offsets without testing its end, so an entry with a
    // shorter block is refused here.
    if (!mpParticleParam || mpBodyEnd - mpParticleParam < static_cast<ptrdiff_t>(kParamBytes)) return false;
    // The 32 extra bytes hold the texture scroll state, and are added only when the entry names
    // scroll settings at +0x240. emitParticle expects them at the very end of the record.
    return setupPool(sizeof(PrimModelParticle), readLE32(mpParticleParam + 0x240) != 0 ? 32u : 0u);
}

// Bytes of work memory one draw needs. The conditions must match those that pick the builders in
// buildShape and drawPass, or a builder would write past its share.
u32 cParticleGeneratorPrimModel::workSize() const {
    const u8* P = mpParticleParam;
    const s32 first = readLE16(P + 0x184), last = readLE16(P + 0x186);
    const s32 span = last > first ? last - first : 0;
    // Divisions from 2 to 10 give a span of 8 and n = 20, so 320 bytes. A projected spheroid adds
    // 160 and view fading 80, for 560 in all. A reversed or empty range counts as span 0 and still
    // gets 4 entries.
    const u32 n = static_cast<u32>(span) * 2 + 4;
    u32 bytes = 16 * n;
    // Two more floats' worth of bytes per entry, only for the textured spheroid with a variant,
    // the case buildShape sends to the projected builders. The sum is rounded up to 16 to keep the
    // next array aligned.
    if ((P[0x170] & 0xFu) == 3 && P[0x177] != 0) bytes += (8 * n + 15) & ~15u;
    // The same four bits make drawPass hand out the eye position, which selects the view-faded
    // builders.
    if (P[0x173] >> 4) bytes += (4 * n + 15) & ~15u;
    return bytes;
}

bool cParticleGeneratorPrimModel::preparePool() {
    // The work memory is reserved before the pool, so a failed reservation stops the set-up with
    // no pool allocated by this call.
    if (mpEffect && !mpEffect->reserveCount(workSize())) return false;
    return allocatePool();
}

void cParticleGeneratorPrimModel::update() {
    if (!mpParticleParam) return;
    beginCycle();
    const u8* P = mpParticleParam;
    setMatrixKinds(P[0x171] & 0xFu, P[0x171] >> 4);
    // Fading needs both the entry's flag bit and a non-zero value at +0x3E. The draw compares the
    // resulting type with 6 only, so any other type means a faded pass.
    const bool faded = (readLE16(P + 2) & 1u) != 0 && readLE16(P + 0x3E) != 0;
    mDrawType = faded ? 31 : 6;
    mStretchScale = readLEF32(P + 0x25C);
    mShapeKind = P[0x170] & 0xFu;
    mShapeVariant = P[0x177];
    // Only the low byte is replaced; the upper bits hold other draw settings, among them the
    // orientation kinds.
    mDrawFlags = (mDrawFlags & ~0xFFu) | P[0x40];
    mStartColorRange[0] = readLE32(P + 0x48);
    mStartColorRange[1] = readLE32(P + 0x4C);
}

// ---- Birth and steps ----

bool cParticleGeneratorPrimModel::emitParticle(ParticleRecord* record, EmitInfo* info) {
    // The base's birth comes first, because the code below reads the particle's flags, slots and
    // motion that it sets up. The final answer says whether the particle is drawn, taken from its
    // select bits.
    if (!cParticleGenerator::emitParticle(record, info)) return false;
    auto* p = static_cast<PM*>(record);
    const u8* P = mpParticleParam;
    p->mGradientPoint = static_cast<u16>(readLE16(P + 0x174));
    p->mColorBMode = static_cast<u8>(readLE16(P + 0x172) & 0xFu);
    // The texture pattern from the entry's table; without one the particle
    // may scroll its texture.
    ParticlePattern::PatternAnimInit pattern{};
    initPatternAnim(p, &pattern);
    u32 tableSize = 0;
    const u8* table = entryPatternTable(&tableSize);
    if (ParticlePattern::startPatternAnimPrimModel(*p, table, tableSize, pattern)) {
        if (const u8* block = scrollBlock(readLE32(P + 0x240))) {
            // The scroll state sits in the last 32 bytes of the record, which setup adds by the
            // same +0x240 field. The offset doubles as a flag: zero tells the step and the texture
            // rectangle that nothing scrolls.
            p->mUvScrollOffset = static_cast<u16>(mRecordStride - 32);
            initUvScroll(p, reinterpret_cast<f32*>(reinterpret_cast<u8*>(p) + p->mUvScrollOffset), block);
        }
    }
    ParticleDraw::setParticleDrawState(*p, P[3], p->mPatternState.mPatternFlags, 0);
    initVertexValue(p);
    const f32 appear = info->mUserValue;
    // The base colour is kept without the appear fade. Each step fades it anew from there, so the
    // fades of successive steps never multiply up.
    p->mBaseColorA = initBaseColor(p, &p->mColorSeedA);
    p->mColorA[0] = p->mColorA[1] = applyAppearFade(p->mBaseColorA, appear);
    if (p->mColorBMode) {
        if (const u8* track = particleTrack(readLE32(P + 0x244), ParticleTrack::kColorKey)) {
            const u32 R = randomInt(&mRandomCounter);
            // The seed is the low byte, or bit 8 alone when that byte is zero: 0x1234 gives 0x34,
            // 0x300 gives 0x100 and 0x200 gives 0. It is stored so that a live track is evaluated
            // with the same input at every step.
            p->mColorSeedB = static_cast<u16>((R & 0xFF) ? (R & 0xFF) : (R & 0x100));
            ParticleTrack::evaluateColorTrack(&p->mBaseColorB, track, selectTrackInput(track, p), p->mColorSeedB);
            // Only a live track is flagged for the step; the colour of any other track is taken
            // once, at birth.
            if (ParticleTrack::isLive(readLE32(track))) p->mFlags |= PM::COLOR_B_TRACK;
        } else {
            const u32 pair[2] = {readLE32(P + 0x178), readLE32(P + 0x17C)};
            p->mBaseColorB = pickColorFrom(pair);
        }
        p->mColorB[0] = p->mColorB[1] = applyAppearFade(p->mBaseColorB, appear);
    } else {
        p->mBaseColorB = p->mBaseColorA;
        p->mColorB[0] = p->mColorB[1] = p->mColorA[p->current()];
    }
    initParticleSize(p, 0.0f);
    VxVector4 start{}, speed{};
    initRandomVectorPair(p, &start, &speed, 0x190, 0x1A8, readLE32(P + 0x24C));
    // Mirroring turns the x scale and its speed together, so a start of 2 growing by 0.5 becomes
    // -2 moving by -0.5 and keeps the same size. With a live scale track the speed field holds the
    // track's random input, which must keep its sign.
    if (p->mFlags & PM::MIRRORED) {
        start.x = -start.x;
        if (!(p->mFlags & PM::SCALE_TRACK)) speed.x = -speed.x;
    }
    p->mScaleVector[0] = p->mScaleVector[1] = start;
    p->mScaleVectorSpeed = speed;
    VxVector4 angle{}, spin{};
    // A true answer means the rotation follows its track, and the spin then holds the track's
    // input. Otherwise the spin is drawn from its range, and flagged only if some axis turns.
    if (drawTrackedVector(p, readLE32(P + 0x248), 0x1C0, &angle, &spin)) {
        p->mFlags |= PM::ROTATION_TRACK;
    } else {
        spin = drawRangedVector(0x1D8);
        if (spin.x != 0.0f || spin.y != 0.0f || spin.z != 0.0f) p->mFlags |= PM::SPIN;
    }
    angle.w = spin.w = 0.0f;
    p->mRotation[0] = p->mRotation[1] = angle;
    p->mRotationSpeed = spin;
    // Shape parameters 0-3: (value base, range, rate base, rate range).
    static constexpr u32 kFields[4][2] = {{0x1F0, 0x200}, {0x1F8, 0x208}, {0x210, 0x220}, {0x218, 0x228}};
    // Each parameter draws its random numbers in order, value before rate, so reordering these
    // lines would change the look of every later draw from the shared counter.
    for (u32 i = 0; i < 4; ++i) {
        f32 value, rate;
        const u8* track = particleTrack(readLE16(P + 0x250 + 2 * i), ParticleTrack::kScalarKey);
        if (track) {
            const f32 r = randomFloat(&mRandomCounter);
            value = ParticleTrack::evaluateScalarTrack(track, selectTrackInput(track, p), r);
            if (ParticleTrack::isLive(readLE32(track))) {
                p->mFlags |= PM::SHAPE_TRACK_0 << i;
                // For a live track the rate field keeps the random input instead of a speed; the
                // parameter's own flag bit tells stepParticle which of the two it finds.
                rate = r;
            } else {
                rate = randomFloat(&mRandomCounter) * pf(kFields[i][1] + 4) + pf(kFields[i][1]);
            }
        } else {
            // With base 1, range 2 and a random value of 0.25 the parameter starts at 1.5.
            value = randomFloat(&mRandomCounter) * pf(kFields[i][0] + 4) + pf(kFields[i][0]);
            rate = randomFloat(&mRandomCounter) * pf(kFields[i][1] + 4) + pf(kFields[i][1]);
        }
        p->mShapeParams[0][i] = p->mShapeParams[1][i] = value;
        p->mShapeRates[i] = rate;
    }
    // A particle without a motion block gets a zero direction, in both slots, so the first blend
    // does not turn it.
    const ParticleMotion* m = motionOf(p);
    p->mDirection[0] = p->mDirection[1] = m ? primModelNormalised(m->mDir) : VxVector4{0, 0, 0, 0};
    return (p->mBufferSelect & ParticleRecord::SELECT_DRAWN) != 0;
}

// Every animated value must be written to the current slot, even when it does not change, because
// that slot still holds the value of two steps ago. A false answer ends the particle: its pattern
// or its size has run out.
bool cParticleGeneratorPrimModel::stepParticle(ParticleRecord* record) {
    auto* p = static_cast<PM*>(record);
    const u32 cur = p->current(), prev = p->previous();
    const u8* P = mpParticleParam;
    if (p->mBufferSelect & ParticleRecord::SELECT_PATTERN_LIVE) {
        if (!updatePatternAnim(p, &p->mPatternState, p->mPatternInput)) return false;
        p->mPatternPos[cur] = p->mPatternState.mPatternCursor;
    } else {
        p->mPatternPos[cur] = p->mPatternPos[prev];
        // Scrolling is stepped only when no pattern is live, the same precedence getParticleUvRect
        // follows.
        if (p->mUvScrollOffset)
            stepUvScroll(p, reinterpret_cast<f32*>(reinterpret_cast<u8*>(p) + p->mUvScrollOffset),
                         scrollBlock(readLE32(P + 0x240)));
    }
    updateVertexValue(p);
    refreshBaseColor(p, &p->mBaseColorA, p->mColorSeedA);
    if (p->mFlags & PM::COLOR_B_TRACK) {
        if (const u8* track = particleTrack(readLE32(P + 0x244), ParticleTrack::kColorKey))
            ParticleTrack::evaluateColorTrack(&p->mBaseColorB, track, selectTrackInput(track, p), p->mColorSeedB);
    }
    if (p->mDirFlags & ParticleRecord::DIR_APPEAR) {
        // The fade is applied to the base colours, which refreshBaseColor and the second colour's
        // track have just brought up to date, so this has to come after them.
        const f32 a = *appearOf(p);
        p->mColorA[cur] = applyAppearFade(p->mBaseColorA, a);
        p->mColorB[cur] = p->mColorBMode ? applyAppearFade(p->mBaseColorB, a) : p->mColorA[cur];
    } else {
        p->mColorA[cur] = p->mBaseColorA;
        p->mColorB[cur] = p->mBaseColorB;
    }
    if (p->mFlags & (PARTICLE_SIZE_SPEED | PARTICLE_SIZE_TRACK)) {
        if (!stepParticleSize(p, 0.0f)) return false;
    } else {
        p->mSize[cur] = p->mSize[prev];
    }
    if (p->mFlags & PM::SCALE_TRACK) {
        if (const u8* track = particleTrack(readLE32(P + 0x24C), ParticleTrack::kVectorKey))
            ParticleTrack::evaluateVectorTrack(&p->mScaleVector[cur], track, selectTrackInput(track, p),
                                               &p->mScaleVectorSpeed.x);
    } else {
        // Without a live track the scale grows by a constant amount per step, with no decay.
        p->mScaleVector[cur] = vxAdd(p->mScaleVector[prev], p->mScaleVectorSpeed);
    }
    p->mScaleVector[cur].w = 0.0f;
    stepParticleRotation(p, p->mRotation, &p->mRotationSpeed, readLE32(P + 0x248), readLEF32(P + 0x258),
                         PM::ROTATION_TRACK, PM::SPIN);
    for (u32 i = 0; i < 4; ++i) {
        if (p->mFlags & (PM::SHAPE_TRACK_0 << i)) {
            const u8* track = particleTrack(readLE16(P + 0x250 + 2 * i), ParticleTrack::kScalarKey);
            // If the track cannot be found, the previous value is held. Adding the rate would be
            // wrong here, as the field holds a random input.
            p->mShapeParams[cur][i] = track
                ? ParticleTrack::evaluateScalarTrack(track, selectTrackInput(track, p), p->mShapeRates[i])
                : p->mShapeParams[prev][i];
        } else {
            p->mShapeParams[cur][i] = p->mShapeParams[prev][i] + p->mShapeRates[i];
        }
    }
    const ParticleMotion* m = motionOf(p);
    p->mDirection[cur] = m ? primModelNormalised(m->mDir) : VxVector4{0, 0, 0, 0};
    const bool follows = (mpJoint && (mpJoint->mState & cEffectEmitterRecord::STATE_FOLLOWS)) || (mMode & (1u << 29));
    // A particle that follows its joint takes the new direction in both slots, so the draw shows
    // it at once instead of turning towards it over the step.
    if (follows) p->mDirection[prev] = p->mDirection[cur];
    return true;
}

// ---- Shared operations ----

s32 cParticleGeneratorPrimModel::computeFadeRatio(u32 kind, s32 a, s32 b, s32 v) {
    // The ratio runs from 0 to 256. A zero v gives 0 for every kind, before any division,
    // including the default kinds that otherwise answer 256.
    if (v == 0) return 0;
    switch (kind) {
        case 0: return 0;
        case 1: return v < b ? v * 256 / b : 256;
        case 2:
            // Kind 2 rises to a and falls to b. With a = 2 and b = 6, v = 1 gives 128, 2 gives
            // 256, 4 gives 128 and 6 gives 0. The end is tested first, so 0 wins when a and b are
            // equal and v reaches them.
            if (v == b) return 0;
            if (v < a) return v * 256 / a;
            if (v == a) return 256;
            return (b - v) * 256 / (b - a);
        case 3: return v <= a ? 0 : (v - a) * 256 / (b - a);
        case 4: return v < a ? v * 256 / a : 256;
        default: return 256;
    }
}

const u8* cParticleGeneratorPrimModel::findPatternFrame(const PrimModelParticle& p, const u8* table, u32 tableSize,
                                                        f32 t) {
    if (!table) return nullptr;
    const s32 i =
        ParticleDraw::computeTrackBlend(p.mPatternState, p.mPatternPos[p.previous()], p.mPatternPos[p.current()], t);
    // The sums are made in 64 bits so that a large row or offset cannot wrap round and pass the
    // bounds tests. Row 2 starts at byte 64; if it holds offset 200, frame 3 is at 272 and the
    // table must have at least 296 bytes.
    const u64 rowAt = u64{p.mPatternState.mPatternRow} * 32;
    if (rowAt + 4 > tableSize) return nullptr;
    // A negative blend index is treated as the first frame.
    const u64 entry = u64{readLE32(table + rowAt)} + u64{i < 0 ? 0u : static_cast<u32>(i)} * 24;
    if (entry + 24 > tableSize) return nullptr;
    return table + entry;
}

bool cParticleGeneratorPrimModel::getParticleUvRect(const PrimModelParticle& p, f32 out[8]) const {
    // The whole texture is the rectangle for a particle that has neither a live pattern nor a
    // scroll.
    f32 uA = 0.0f, vA = 0.0f, uB = 1.0f, vB = 1.0f;
    if (p.mBufferSelect & ParticleRecord::SELECT_PATTERN_LIVE) {
        // The running pattern's frame rectangle (the whole texture when
        // the frame lies outside the table).
        u32 tableSize = 0;
        const u8* table = entryPatternTable(&tableSize);
        if (const u8* frame = findPatternFrame(p, table, tableSize, mFrameFraction)) {
            uA = readLEF32(frame + 8);
            vA = readLEF32(frame + 12);
            uB = readLEF32(frame + 16);
            vB = readLEF32(frame + 20);
        }
    } else if (p.mUvScrollOffset) {
        const auto* state = reinterpret_cast<const f32*>(reinterpret_cast<const u8*>(&p) + p.mUvScrollOffset);
        const f32 zero[2] = {0.0f, 0.0f};
        f32 uv[2];
        PolylinePoints::lerpUvPair(state, p.current(), mFrameFraction, zero, uv);
        uA = uv[0];
        vA = uv[1];
        uB = uA + 1.0f;
        vB = vA + 1.0f;
    }
    const u16 flags = p.mPatternState.mPatternFlags;
    // The flips swap the edges before the corners are laid out, so they act on the texture's own
    // axes whether or not the quarter turn below applies.
    if (flags & 0x100) std::swap(uA, uB);
    if (flags & 0x200) std::swap(vA, vB);
    // Turned layout: corner 0 takes (uB, vA) instead of (uA, vA), and the others follow round. The
    // true answer tells the caller that u and v have changed places along the shape.
    if (flags & 0x1000) {
        const f32 t[8] = {uB, vA, uB, vB, uA, vA, uA, vB};
        std::memcpy(out, t, sizeof t);
        return true;
    }
    const f32 t[8] = {uA, vA, uB, vA, uA, vB, uB, vB};
    std::memcpy(out, t, sizeof t);
    return false;
}

bool cParticleGeneratorPrimModel::buildParticleDrawValues(const PrimModelParticle& p, ShapeDrawValues* out, f32 t,
                                                          u32 t256, u32 alpha) const {
    const s32 f = static_cast<s32>(t256);
    out->mColorA = scaleAlphaByte(blendChannels(p.mColorA[p.previous()], p.mColorA[p.current()], f), alpha);
    out->mColorB = scaleAlphaByte(blendChannels(p.mColorB[p.previous()], p.mColorB[p.current()], f), alpha);
    // Tested after the fade has been multiplied in. The particle is skipped only if both colours
    // are fully transparent, since the shape may run from one to the other.
    if ((out->mColorA >> 24) == 0 && (out->mColorB >> 24) == 0) return false;
    // The levels are widened to 64 bits so that their difference times the factor cannot overflow.
    const s64 l0 = p.mVertexValue[p.previous()], l1 = p.mVertexValue[p.current()];
    out->mLevel = static_cast<s32>(l0 + (((l1 - l0) * f) >> 8));
    for (u32 i = 0; i < 4; ++i) {
        const f32 a = p.mShapeParams[p.previous()][i], b = p.mShapeParams[p.current()][i];
        out->mShape[i] = a + (b - a) * t;
    }
    return true;
}

VxVector4 cParticleGeneratorPrimModel::getParticleScaleVector(const PrimModelParticle& p, f32 t) const {
    // Size and scale are multiplied within each slot and the products blended. Sizes 1 and 3 with
    // scales 2 and 4 give 2 and 12, so 7 at halfway; blending them apart would give 6.
    const VxVector4 a = vxScale(p.mScaleVector[p.previous()], p.mSize[p.previous()]);
    const VxVector4 b = vxScale(p.mScaleVector[p.current()], p.mSize[p.current()]);
    return primModelLerp3(a, b, t);
}

void cParticleGeneratorPrimModel::lerpBandSegment(ShapeCorner out[4], const VxVector4 ends[4], const s32 fades[4],
                                                  u32 i, f32 step) {
    // The two halves are the near and far edge of segment i. With i = 2 and a step of 0.25 they
    // lie at 0.5 and 0.75, and segment 3 begins at the same 0.75, so neighbours meet without a
    // gap.
    for (u32 half = 0; half < 2; ++half) {
        const f32 f = static_cast<f32>(i + half) * step;
        const s32 k = static_cast<s32>(f * 256.0f);
        for (u32 side = 0; side < 2; ++side) {
            ShapeCorner& c = out[2 * half + side];
            const VxVector4& from = ends[side];
            const VxVector4& to = ends[2 + side];
            const VxVector4 at = primModelLerp3(from, to, f);
            c.mPos = {at.x, at.y, at.z, c.mPos.w};
            // The first two entries of ends and fades are the start of each side, the last two its
            // end. A fade from 256 to 0 gives 128 at k = 128.
            const s32 F = fades[side] + (((fades[2 + side] - fades[side]) * k) >> 8);
            // The fade multiplies the alpha already in the corner, so the caller must set the
            // corner colours anew for each segment or they would fade twice.
            const u32 a = static_cast<u32>(static_cast<s32>(c.mColor >> 24) * F >> 8) & 0xFFu;
            c.mColor = (c.mColor & 0x00FFFFFFu) | (a << 24);
        }
    }
}

// ---- Draw ----

void cParticleGeneratorPrimModel::buildShape(cPrim* c, const PrimModelParticle& p, void* work, const VxMatrix& m,
                                             const ShapeDrawValues& v, const VxVector4* eye) {
    switch (mShapeKind) {
        case 0:
            if (eye)
                buildUntexturedBandShapeViewFaded(c, p, work, m, v, *eye);
            else
                buildUntexturedBandShape(c, p, work, m, v);
            break;
        case 1:
            if (eye)
                buildBandShapeViewFaded(c, p, work, m, v, *eye);
            else
                buildBandShape(c, p, work, m, v);
            break;
        case 2:
            if (eye)
                buildUntexturedSpheroidShapeViewFaded(c, p, work, m, v, *eye);
            else
                buildUntexturedSpheroidShape(c, p, work, m, v);
            break;
        case 3:
            // The variant is tested before the eye, as each spheroid builder comes in a plain and
            // a view-faded form.
            if (mShapeVariant != 0 && eye)
                buildProjectedSpheroidShapeViewFaded(c, p, work, m, v, *eye);
            else if (mShapeVariant != 0)
                buildProjectedSpheroidShape(c, p, work, m, v);
            else if (eye)
                buildSpheroidShapeViewFaded(c, p, work, m, v, *eye);
            else
                buildSpheroidShape(c, p, work, m, v);
            break;
        // A plane never fades by view angle.
        case 4: buildUntexturedPlaneShape(c, p, work, m, v); break;
        case 5: buildPlaneShape(c, p, work, m, v); break;
        default: break;
    }
}

void cParticleGeneratorPrimModel::drawPass(cDraw* draw, u32 alpha, void* work, bool faded) {
    const u8* P = mpParticleParam;
    ParticleFade::DrawFade fade{};
    if (faded && !loadDrawFade(draw, &fade)) return;
    DrawStart start;
    if (!beginParticleDraw(draw, &start)) return;
    cPrim* c = start.mpContext;
    // The entry's texture: the device texture itself, not a holder of one.
    if (mShapeKind == 1 || mShapeKind == 3 || mShapeKind == 5) bindEntryTextures(c);
    ShapeDrawValues v{};
    v.mDepth = start.mDepthKey;
    v.mShading = readLE32(P + 0x0C);
    const f32 t = mFrameFraction;
    const u32 t256 = mFrameWord;
    u32 a = alpha;
    // A fade that is not per particle is worked out once, at the generator's own place, and a zero
    // result drops the whole draw.
    if (faded && !fade.perParticle()) {
        a = fade.atFrame(mScaledMatrix, alpha);
        if (a == 0) return;
    }
    const u32 billboard = P[0x173] & 0xFu;
    const bool orientFirst = (P[0x176] & 0x10u) != 0, lookAt = (P[0x176] & 0x20u) != 0;
    VxMatrix B = vxIdentity();
    VxVector4 U{};
    if (billboard) {
        B = ParticleView::getCameraToWorldMatrix(draw);
        // The camera's second row is taken before applyBillboardAxis changes B, because the
        // look-at form needs the unaltered axis.
        U = vxRow(B, 1);
        const f32 len = std::sqrt(U.x * U.x + U.y * U.y + U.z * U.z + U.w * U.w);
        if (len >= kVxEpsilon) U = vxScale(U, 1.0f / len);
        ParticleView::applyBillboardAxis(B, billboard);
    }
    // The view-faded bands and spheroids take the eye position.
    const VxVector4 eye = ParticleView::getViewPosition(draw);
    const VxVector4* viewEye = (P[0x173] >> 4) != 0 ? &eye : nullptr;
    for (const ParticleRecord* r = ParticleDraw::findFirstDrawn(mpFirst, start.mMask); r;
         r = cParticleGeneratorTexline::findNextDrawableParticle(r, start.mMask)) {
        const auto& p = *static_cast<const PM*>(r);
        const VxVector4 pos = PolygonQuad::blendPosition(p, t);
        u32 pa = a;
        // The per-particle fade starts from the alpha passed in, at the blended position, and a
        // fully faded particle is left out before its matrix is built.
        if (faded && fade.perParticle()) {
            pa = fade.at(pos, alpha);
            if (pa == 0) continue;
        }
        if (!buildParticleDrawValues(p, &v, t, t256, pa)) continue;
        const VxVector4 rotation = primModelLerp3(p.mRotation[p.previous()], p.mRotation[p.current()], t);
        const VxVector4 direction = primModelLerp3(p.mDirection[p.previous()], p.mDirection[p.current()], t);
        VxMatrix M = buildParticleMatrix(p.mDirFlags, rotation, direction, getParticleScaleVector(p, t), 0);
        if (billboard) {
            if (lookAt) {
                // Look-at rebuilds the facing for each particle from its position, so B from the
                // last particle is not kept. It takes precedence over the order bit.
                ParticleView::applyLookAtKind(B, pos, U, billboard);
                M = vxMul(M, B);
            } else if (orientFirst) {
                // Vectors are rows here, so the left matrix acts first: this form faces the camera
                // before the particle's scale and rotation, the other after them.
                M = vxMul(B, M);
            } else {
                M = vxMul(M, B);
            }
        }
        // The position goes in after the products, which would otherwise turn it along with the
        // shape.
        vxSetRow(M, 3, {pos.x, pos.y, pos.z, 1.0f});
        buildShape(c, p, work, M, v, viewEye);
    }
}

void cParticleGeneratorPrimModel::draw(cDraw* draw, u32 alpha, void* work) {
    mDrawnNum = 0;
    // The count is cleared before these tests, so a draw that is turned away leaves 0. Kinds above
    // 5 have no builder in buildShape, and a missing work buffer would leave the builders nowhere
    // to write.
    if (!work || !mpFirst || !mpParticleParam || mShapeKind > 5) return;
    drawPass(draw, alpha, work, mDrawType != 6);
}
