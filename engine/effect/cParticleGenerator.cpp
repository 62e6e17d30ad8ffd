// Index (its sections, in order):
//   Pool
//   Random draws
//   Emission schedule
//   Colours and thinning
//   Appear envelope
//   Frame
//   Births
//   Moves
//   Volume

#include "engine/effect/cParticleGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/base/VxBytes.h"
#include "engine/effect/EffectMath.h"
#include "engine/effect/LinkLines.h"
#include "engine/effect/ParticleFade.h"
#include "engine/effect/ParticleRandomTable.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/ParticleView.h"
#include "engine/effect/StrandKernels.h"
#include "engine/effect/cEffectEmitterRecord.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxSinTable.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/uCamera.h"

// A generator turns one entry of an effect list into live particles. setup reads the entry's
// blocks and packs the chosen kinds into mMode, setupPool sizes the memory from those kinds, and
// allocatePool threads the slots into a free list, so the three run in that order. After that
// stepGenerator asks a schedule how many births are due and takes slots for them, while
// moveParticles moves the live ones, steps their envelopes and returns finished slots. The live
// and free lists share the same records, so a record sits in one list at a time.
VX_DTI_DEFINE(cParticleGenerator, cParticleManager, VxDTI::ATTR_ABSTRACT);

namespace {

// Rounds up to the next multiple of 16 and leaves exact multiples alone: 1 gives 16, 16 gives 16,
// 17 gives 32.
u32 generatorAlign16(u32 v) { return (v + 15u) & ~15u; }

// Appear record bytes by appear kind.
u16 appearStride(u32 kind) { return static_cast<u16>(cParticleManager::envelopeSize(kind)); }

// Bytes of a block that lie before the body's end.
bool has(const u8* block, const u8* end, u32 bytes) { return block && end - block >= static_cast<ptrdiff_t>(bytes); }

// Manager block bytes this code reads; motion block bytes of the
// free-flight kinds; appear block bytes of the fade kinds.
constexpr u32 kManagerBytes = 0xB8;
// These are minimum sizes. setup drops a motion or appear kind to 0 when its block is shorter, so
// later code can read the fields of a chosen kind without checking again.
constexpr u32 kGeneratorMotionBytes = 0x4C;
constexpr u32 kAppearBytes = 20;
constexpr u32 kCurveAppearBytes = 40;
constexpr u32 kTrackAppearBytes = 8;

}  // namespace

// The pool is carved up by byte strides, not typed arrays, so the struct sizes are pinned here. A
// member that changes one of them stops the build instead of shifting the layout.
static_assert(sizeof(cParticleGenerator::AppearFade) == 16, "the fade envelope fills its appear record");
static_assert(sizeof(cParticleGenerator::AppearCurve) == 48, "the curve envelope fills its appear record");
static_assert(sizeof(cParticleGenerator::AppearTrack) == 16, "the track envelope fills its appear record");

// The order matters. Releasing the particles walks records in the pool and kills attached units
// through mpUnitLinks, so both must still exist at that point and are freed afterwards.
cParticleGenerator::~cParticleGenerator() {
    stopVibration();
    if ((mFlags & FLAG_SOUND) && mpEffect) mpEffect->stopGeneratorSe(this);
    mFlags &= ~FLAG_SOUND;
    releaseAllParticles();
    delete[] mpUnitLinks;
    mpUnitLinks = nullptr;
    if (mpPool) vxObjectFree(&cParticleGenerator::DTI, mpPool);
    mpPool = nullptr;
    if (mpMotionWork) vxObjectFree(&cParticleGenerator::DTI, mpMotionWork);
    mpMotionWork = nullptr;
}

// Returns false when the entry has no complete resource record or when the motion work cannot be
// set up. Blocks that are too short are not failures: their kind falls back to 0 and the generator
// still runs.
bool cParticleGenerator::setup(uEffect* effect, u32 entry, u32 ordinal) {
    mpEffect = effect;
    mEntryIndex = static_cast<u16>(entry);
    mOrdinal = static_cast<u16>(ordinal);
    const rEffectList* list = effect ? effect->getEffectList() : nullptr;
    const rEffectList::EntryResources* record = list ? list->getEntry(entry) : nullptr;
    if (!record || !record->isComplete()) return false;
    mJointIndex = static_cast<u16>(entry < list->getListNum() ? (list->getEntryWord(entry, 0) & 0xFF) : 0);
    mpEmitStrip = record->mpEmitStrip;
    mpPathStrip = record->mpPathStrip;
    // An entry with resources but no words in the list keeps only its strips. Its block pointers,
    // mode and capacity are not filled in from here.
    if (entry >= list->getListNum()) return true;

    // Set before the blocks are examined, because each has check below measures against this end.
    mpBodyEnd = list->getBody() + list->getBodySize();
    mpManagerParam = list->getEntryBlock(entry, 0, kManagerBytes);
    // These three blocks are requested with a size of 1, so their fields are read only after a has
    // check for the bytes needed.
    mpParticleParam = list->getEntryBlock(entry, 1, 1);
    mpSubParam = list->getEntryBlock(entry, 2, 1);
    mpMotionParam = list->getEntryBlock(entry, 3, 1);
    const u32 w1 = list->getEntryWord(entry, 1), w2 = list->getEntryWord(entry, 2), w3 = list->getEntryWord(entry, 3);
    u32 motion = w3 & 0xF;
    // A motion block too short for its kind moves nothing.
    if ((motion == 1 || motion == 2) && !has(mpMotionParam, mpBodyEnd, kGeneratorMotionBytes)) motion = 0;
    if (motion == 8 && !has(mpMotionParam, mpBodyEnd, kSpiralBlockBytes)) motion = 0;
    // The path kinds need their whole block; a strand path also its strand
    // settings.
    if (motion >= 3 && motion <= 6 &&
        !has(mpMotionParam, mpBodyEnd, motion == 4 ? kStrandPathBlockBytes : kPathBlockBytes))
        motion = 0;
    // The stage equals the motion kind unless bit 24 of the motion block's first word is set,
    // which sends kinds 1, 2 and 8 to stages 9, 10 and 11. A kind already dropped to 0 stays at
    // stage 0.
    u32 stage = motion;
    takeMotionOrientation();
    if (mpMotionParam && has(mpMotionParam, mpBodyEnd, 4) && (readLE32(mpMotionParam) & (1u << 24))) {
        if (motion == 1) stage = 9;
        if (motion == 2) stage = 10;
        if (motion == 8) stage = 11;
    }
    u32 appear = (w2 >> 4) & 0xF;
    if (isFadeKind(appear) && !has(mpSubParam, mpBodyEnd, kAppearBytes)) appear = 0;
    if (isCurveKind(appear) && !has(mpSubParam, mpBodyEnd, kCurveAppearBytes)) appear = 0;
    if (isTrackKind(appear) && !has(mpSubParam, mpBodyEnd, kTrackAppearBytes)) appear = 0;
    // Bits 0-7 come from word 1, bits 8-11 from word 2, then come appear (12-15), motion (16-19)
    // and stage (20-23). Appear 2 with motion 8 and stage 11 gives 0xB82000 in the upper fields.
    // The rest of the class decodes its kinds from here, so the fallbacks above must be settled
    // first.
    mMode = (w1 & 0xFF) | ((w2 & 0xF) << 8) | (appear << 12) | (motion << 16) | (stage << 20);
    // The owner's colour hook: bits 0-3 of the particle block's word +0x18.
    if (has(mpParticleParam, mpBodyEnd, 0x1C)) mMode |= (readLE32(mpParticleParam + 0x18) & 0xFu) << 24;
    mQuality = static_cast<u8>(effect->getParticleVolume());

    const u8* a = mpManagerParam;
    if (a) {
        mEmitOptions = readLE32(a + 8);
        u32 capacity = readLE16(a + 0x0C);
        // Lower quality shrinks the pool along with the births. The sum is the base plus range of
        // the births per step, and the limits 3 and 1 match the masks in thinEmitCount. The pool
        // keeps a little more than the quarter or half that is emitted: a capacity of 100 becomes
        // 31 at quality 0 and 56 at quality 1.
        if (!(mEmitOptions & OPTION_FULL_QUALITY)) {
            const u32 sum = u32{readLE16(a + 0x48)} + readLE16(a + 0x4A);
            if (mQuality == 0 && sum > 3) capacity = capacity * 5 / 16;
            if (mQuality == 1 && sum > 1) capacity = capacity * 9 / 16;
        }
        mMaxCount = static_cast<u16>(capacity);
        // Bits 8-11 hold the level kind that getThinningMask looks up later.
        mDrawFlags = (mDrawFlags & ~0xF00u) | (((readLE32(a + 0x30) >> 4) & 0xF) << 8);
        // Bit 25 decides which serial stepGenerator gives a birth: the batch number when set, the
        // running particle count when clear.
        mEmitFlags = (mEmitFlags & ~(1u << 25)) | ((readLE16(a + 0x7A) & 1u) << 25);
    }
    // The seed comes before the draws. mMotionRandomIndex is copied from it, and restartParticles
    // rewinds both counters to the same value.
    pickSeed(a, a ? kManagerBytes : 0u);
    initCulling(a, a ? static_cast<u32>(mpBodyEnd - a) : 0u, false);
    mMotionRandomIndex = mSeed;
    drawStartValues();
    return setupMotionWork();
}

// Draws the size factor and the three shape factors that stay fixed until the next restart.
// Without a manager block the members keep their values.
void cParticleGenerator::drawStartValues() {
    const u8* a = mpManagerParam;
    if (!a) return;
    // Each pair is a base followed by a range. A base of 2.0 and a range of 0.5 with a draw of 0.5
    // gives 2.25.
    auto ranged = [&](u32 at) { return randomFloat(&mRandomCounter) * readLEF32(a + at + 4) + readLEF32(a + at); };
    mSizeRandom = ranged(0x40);
    // The declarators are evaluated left to right, so x, y and z take successive draws. Reordering
    // them would change the result for a given seed.
    const f32 x = ranged(0x88), y = ranged(0x90), z = ranged(0x98);
    mShapeScale = {x, y, z, 0.0f};
}

namespace emit_shapes {

// The next float of the caller's sequence (its 16-bit counter), or of the
// generator's own counter.
struct Draw {
    // The index advances before the table is read. When a sequence is given, the generator's own
    // counter stays untouched, and the 16-bit index wraps from 65535 to 0.
    u32* mCounter;
    u16* mSequence;
    f32 operator()() const {
        if (mSequence) return ParticleRandomTable::floatAt(++*mSequence);
        return ParticleRandomTable::floatAt(++*mCounter);
    }
};

// The batch fraction: index i of n spread (both ends for the box rows),
// or a random float for n 0.
f32 batchFraction(u32 index, u32 kind, u32 n, const Draw& draw) {
    // Kinds 1-3 divide a line and need both ends, so n = 4 gives 0, 0.25, 0.5, 0.75 and 1, and
    // index 5 starts again at 0. The other kinds stop at 0.75, since on a ring a fraction of 1
    // would land on the same spot as 0.
    if (n == 0) return draw();
    const u32 m = kind <= 3 ? n + 1 : n;
    return static_cast<f32>(index % m) / static_cast<f32>(n);
}

}  // namespace emit_shapes

// Returns an offset in the emitter's local space, which initParticlePosition then transforms. P
// holds a base and a spread for each axis: the box kinds use only the bases as half extents, the
// others add a random share of the spread. A kind outside 1-8 gives zero and uses up no draw.
VxVector4 cParticleGenerator::computeEmitShapeOffset(u32 index, u32 kind, u32 n, const f32 P[6], u16* sequence) {
    if (kind < 1 || kind > 8) return {0, 0, 0, 0};
    const emit_shapes::Draw draw{&mRandomCounter, sequence};
    const f32 f = emit_shapes::batchFraction(index, kind, n, draw);
    // Maps the fraction from 0..1 to -1..1 so that it can multiply a half extent; 0.25 becomes
    // -0.5.
    const f32 h = 2.0f * f - 1.0f;
    f32 x = 0.0f, y = 0.0f, z = 0.0f;
    switch (kind) {
        // The row axis is spaced by the batch fraction, while each of the other two axes takes its
        // own random position across the box.
        case 1:
        case 2:
        case 3: {
            const f32 r1 = draw(), r2 = draw();
            if (kind == 1) x = h * P[0], y = (2.0f * r1 - 1.0f) * P[2], z = (2.0f * r2 - 1.0f) * P[4];
            if (kind == 2) y = h * P[2], x = (2.0f * r1 - 1.0f) * P[0], z = (2.0f * r2 - 1.0f) * P[4];
            if (kind == 3) z = h * P[4], x = (2.0f * r1 - 1.0f) * P[0], y = (2.0f * r2 - 1.0f) * P[2];
            break;
        }
        case 4:
        case 5:
        case 6: {
            const f32 r1 = draw(), r2 = draw();
            // One minus the sine favours small values: an even draw of 0.5 gives about 0.29, so
            // points gather near the base radius. Both radial axes share v, which keeps a point in
            // proportion on its ellipse.
            const f32 v = 1.0f - tableSin(r1 * kVxHalfPi);
            const f32 angle = kVxTwoPi * f;
            const f32 c = tableCos(angle), s = tableSin(angle);
            if (kind == 4) x = P[0] + r2 * P[1], y = (P[2] + v * P[3]) * c, z = (P[4] + v * P[5]) * s;
            if (kind == 5) y = P[2] + r2 * P[3], x = (P[0] + v * P[1]) * s, z = (P[4] + v * P[5]) * c;
            if (kind == 6) z = P[4] + r2 * P[5], x = (P[0] + v * P[1]) * c, y = (P[2] + v * P[3]) * s;
            break;
        }
        default: {
            // The polar angle runs from pole to pole for kind 7 and stops at the equator for kind
            // 8. A fraction of 0.5 is 90 degrees for the first and 45 degrees for the second.
            const f32 p = kind == 7 ? kVxPi * f : kVxPi * f * 0.5f;
            const f32 u = kVxTwoPi * draw();
            const f32 sr = tableSin(draw() * kVxHalfPi);
            const f32 t = kind == 7 ? 1.0f - sr : sr;
            // The height takes its own draw, so the spread along y is independent of the spread
            // along x and z.
            const f32 r3 = draw();
            const f32 sp = tableSin(p);
            x = (P[0] + t * P[1]) * tableSin(u) * sp;
            y = tableCos(p) * (P[2] + r3 * P[3]);
            z = (P[4] + t * P[5]) * tableCos(u) * sp;
            break;
        }
    }
    return {mShapeScale.x * x, mShapeScale.y * y, mShapeScale.z * z, 0.0f};
}

// Returns null when the block has no track offset. When it returns a track, initParticlePosition
// uses that in place of the six fixed sizes.
const u8* cParticleGenerator::emitShapeTrack() const {
    const u8* a = mpManagerParam;
    if (!a) return nullptr;
    const u32 offset = readLE16(a + 0xB6);
    return offset ? ParticleTrack::resolveTrack(a, offset, mpBodyEnd, ParticleTrack::kVectorKey) : nullptr;
}

// Works like computeEmitShapeOffset, but takes the sizes from a vector track at its current input.
// The random draws come in the same order as in the fixed version.
VxVector4 cParticleGenerator::computeEmitTrackShapeOffset(u32 index, u16* sequence) {
    const u8* a = mpManagerParam;
    const u8* track = emitShapeTrack();
    if (!a || !track) return {0, 0, 0, 0};
    const u32 kind = a[0x78];
    if (kind < 1 || kind > 8) return {0, 0, 0, 0};
    const emit_shapes::Draw draw{&mRandomCounter, sequence};
    const f32 f = emit_shapes::batchFraction(index, kind, readLE16(a + 0xA0), draw);
    const f32 h = 2.0f * f - 1.0f;
    // The weights go into the track evaluation instead of being multiplied onto a base and spread
    // here. The box kinds pass zeros and use the result as half extents, applying their random
    // draws afterwards.
    auto sizes = [&](f32 i0, f32 i1, f32 i2) {
        VxVector4 d{};
        const f32 in[3] = {i0, i1, i2};
        ParticleTrack::evaluateVectorTrack(&d, track, trackInput(track), in);
        return d;
    };
    f32 x = 0.0f, y = 0.0f, z = 0.0f;
    if (kind <= 3) {
        const VxVector4 D = sizes(0, 0, 0);
        const f32 r1 = draw(), r2 = draw();
        if (kind == 1) x = h * D.x, y = (2.0f * r1 - 1.0f) * D.y, z = (2.0f * r2 - 1.0f) * D.z;
        if (kind == 2) y = h * D.y, x = (2.0f * r1 - 1.0f) * D.x, z = (2.0f * r2 - 1.0f) * D.z;
        if (kind == 3) z = h * D.z, x = (2.0f * r1 - 1.0f) * D.x, y = (2.0f * r2 - 1.0f) * D.y;
    } else if (kind <= 6) {
        const f32 v = 1.0f - tableSin(draw() * kVxHalfPi);
        const f32 r = draw();
        const f32 angle = kVxTwoPi * f;
        const f32 c = tableCos(angle), s = tableSin(angle);
        if (kind == 4) {
            // The axis weight r belongs to x here, and the ring weight v to y and z. Kinds 5 and 6
            // move r to y and z in the same way.
            const VxVector4 D = sizes(r, v, v);
            x = D.x, y = c * D.y, z = s * D.z;
        } else if (kind == 5) {
            const VxVector4 D = sizes(v, r, v);
            y = D.y, x = s * D.x, z = c * D.z;
        } else {
            const VxVector4 D = sizes(v, v, r);
            z = D.z, x = c * D.x, y = s * D.y;
        }
    } else {
        const f32 p = kind == 7 ? kVxPi * f : kVxPi * f * 0.5f;
        const f32 u = kVxTwoPi * draw();
        const f32 v = 1.0f - tableSin(draw() * kVxHalfPi);
        const f32 r = draw();
        const VxVector4 D = sizes(v, r, v);
        const f32 sp = tableSin(p);
        x = tableSin(u) * sp * D.x;
        y = tableCos(p) * D.y;
        z = tableCos(u) * sp * D.z;
    }
    return {mShapeScale.x * x, mShapeScale.y * y, mShapeScale.z * z, 0.0f};
}

// ---- Pool ----

bool cParticleGenerator::setupPool(u32 recordSize, u32 extraSize) {
    // Lays out one block of memory: n records with their extra areas, then n motion records, n
    // envelopes and, when used, n fade records. It reads mMode and mMaxCount, so setup must have
    // run. On false the pool size is not updated, and no pool should be allocated from it.
    if (recordSize == 0) return false;
    // A record and its extra area must fit the 16-bit stride: a larger one
    // is refused, never cut.
    const u64 stride = ((u64{recordSize} + 15) & ~u64{15}) + ((u64{extraSize} + 15) & ~u64{15});
    // 0xFFF0 is the largest multiple of 16 that fits 16 bits. A 100-byte record with 40 extra
    // bytes takes 112 + 48 = 160.
    if (stride > 0xFFF0u) return false;
    mRecordSize = static_cast<u16>(generatorAlign16(recordSize));
    mRecordStride = static_cast<u16>(stride);
    mMotionStride = particleRecordSize((mMode >> 16) & 0xF);
    mAppearStride = appearStride((mMode >> 12) & 0xF);
    const u64 n = mMaxCount;
    // The offsets are computed in 64 bits because up to 65535 slots of almost 64 KB nearly fill 32
    // bits before the other areas are added.
    const u64 motionOffset = n * mRecordStride;
    const u64 appearOffset = motionOffset + n * mMotionStride;
    const u8* fade = fadeBlock();
    // The fade area exists only when the block asks for an axis per particle. Otherwise the stride
    // is 0 and the area takes no bytes.
    mFadeRecordStride = fade && (readLE32(fade) & ParticleFade::FLAG_PER_PARTICLE) ? sizeof(FadeRecord) : 0;
    const u64 fadeOffset = (appearOffset + n * mAppearStride + 15) & ~u64{15};
    const u64 end = (fadeOffset + n * mFadeRecordStride + 15) & ~u64{15};
    // Checked before the offsets are narrowed to 32 bits, so none of the stored values is cut.
    if (end > 0x7FFFFFFFu) return false;
    mMotionOffset = static_cast<u32>(motionOffset);
    mAppearOffset = static_cast<u32>(appearOffset);
    mFadeRecordOffset = static_cast<u32>(fadeOffset);
    mPoolSize = static_cast<u32>(end);
    return true;
}

// Returns the bytes needed for count elements of a trail type, with a fixed part added for some
// types. Ten elements take 416 bytes for type 1 and 480 for an unlisted type; a count of zero
// needs nothing.
u32 cParticleGenerator::trailBufferSize(u32 count, u32 type, u32 subKind) {
    if (count == 0) return 0;
    switch (type) {
        case 1: return 32 * count + 96;
        case 2: return 48 * count + 48;
        // The strand keeps its own record with its node arrays.
        case 3: return 32 * count + strandRecordBytes(count);
        case 4: return 32 * count + 64;
        // One link record serves every layout; none for an unknown layout.
        case 5: return subKind < 4 ? (u32{sizeof(LinkLines::LinkRecord)} + 15u) & ~15u : 0u;
        case 6: return 48 * count + 144;
        default: return 48 * count;
    }
}

// Checks twice against the body's end: first that the offset field itself can be read, then that
// the whole block it points to fits. An offset of 0 means there is no fade block.
const u8* cParticleGenerator::fadeBlock() const {
    const u8* P = mpParticleParam;
    if (!P || mpBodyEnd - P < 0x40) return nullptr;
    const u32 at = readLE16(P + 0x3E);
    if (at == 0 || mpBodyEnd - P < static_cast<ptrdiff_t>(at + kFadeBlockBytes)) return nullptr;
    return P + at;
}

// Fills the local axis and both world slots. The later updates write only the current slot, so the
// other one needs a value from the start.
void cParticleGenerator::computeFadeAxis(FadeRecord* r, const u8* block, const VxMatrix& m) {
    VxVector4 out[3];
    updateAttachedLightPosition(out, block, block ? kFadeBlockBytes : 0, m);
    r->mLocal = out[0];
    r->mWorld[0] = out[1];
    r->mWorld[1] = out[2];
}

namespace particle_fade_axes {

// Multiplies a row vector by the upper 3x3 part and ignores the translation, as a direction
// requires. The vector (0, 1, 0) returns row 1.
VxVector4 turnedByRows(const VxMatrix& m, const VxVector4& a) {
    VxVector4 w{};
    for (int row = 0; row < 3; ++row) w = vxAdd(w, vxScale(vxRow(m, row), (&a.x)[row]));
    w.w = 0.0f;
    return w;
}

}  // namespace particle_fade_axes

// Writes only the slot that is current for each particle, which leaves the other slot's axis in
// place. It turns the axis by the emitter frame, so beginEmit must have built that first.
void cParticleGenerator::updateParticleFadeAxes() {
    if (!hasFadeRecords() || !mpPool) return;
    for (const ParticleRecord* p = mpFirst; p; p = p->mpNext) {
        FadeRecord* r = fadeRecordOf(p);
        r->mWorld[p->current()] = particle_fade_axes::turnedByRows(mScaledMatrix, r->mLocal);
    }
}

// Does the same as updateParticleFadeAxes, but with a matrix supplied for each particle by the
// callback instead of the shared emitter frame.
void cParticleGenerator::refreshOrientedFadeRecords(ParticleOrientation orientation) {
    if (!hasFadeRecords() || !mpPool) return;
    for (const ParticleRecord* p = mpFirst; p; p = p->mpNext) {
        FadeRecord* r = fadeRecordOf(p);
        r->mWorld[p->current()] = particle_fade_axes::turnedByRows(orientation(this, p), r->mLocal);
    }
}

// Handles the single axis shared by the whole generator. It has no particle to ask, so the slot
// comes from the generator's own state.
void cParticleGenerator::updateFadeAxis() {
    if (!mpFadeAxis) return;
    mpFadeAxis->mWorld[stateSlot()] = particle_fade_axes::turnedByRows(mScaledMatrix, mpFadeAxis->mLocal);
}

// Can be called again without harm, because an existing pool is kept. A generator with no slots
// also succeeds: its lists are empty and takeParticle returns null. False means the allocation
// failed.
bool cParticleGenerator::allocatePool() {
    if (mpPool) return true;
    if (mMaxCount == 0 || mPoolSize == 0) return attachPool(nullptr);
    auto* pool = static_cast<u8*>(vxObjectTryAlloc(&cParticleGenerator::DTI, mPoolSize, 16));
    if (!pool) return false;
    std::memset(pool, 0, mPoolSize);
    return attachPool(pool);
}

// Links the slots into the free list in index order. mIndex is set here and stays with the slot,
// because the side arrays are looked up by it.
bool cParticleGenerator::attachPool(u8* pool) {
    mpPool = pool;
    mpFirst = mpLast = nullptr;
    mpFreeFirst = mpFreeLast = nullptr;
    if (!pool) return true;
    ParticleRecord* prev = nullptr;
    for (u32 i = 0; i < mMaxCount; ++i) {
        ParticleRecord* p = recordAt(i);
        p->mpPrev = prev;
        p->mpNext = nullptr;
        p->mIndex = static_cast<u16>(i);
        p->mBufferSelect = static_cast<u8>(p->mBufferSelect & ~ParticleRecord::SELECT_DRAWN);
        if (prev) prev->mpNext = p;
        prev = p;
    }
    if (mMaxCount) {
        mpFreeFirst = recordAt(0);
        // The loop leaves prev on the last slot, which becomes the tail.
        mpFreeLast = prev;
    }
    return true;
}

// Takes the slot at the front of the free list and appends it to the live list, so the live list
// is in order of birth until it is sorted. Returns null when no slot is free, and the caller then
// drops that birth.
ParticleRecord* cParticleGenerator::takeParticle(u32 serial) {
    ParticleRecord* p = mpFreeFirst;
    if (!p) return nullptr;
    mpFreeFirst = p->mpNext;
    if (mpFreeFirst)
        mpFreeFirst->mpPrev = nullptr;
    else
        mpFreeLast = nullptr;
    p->mpPrev = mpLast;
    p->mpNext = nullptr;
    if (mpLast)
        mpLast->mpNext = p;
    else
        mpFirst = p;
    mpLast = p;
    p->mBufferSelect = ParticleRecord::SELECT_PREVIOUS | ParticleRecord::SELECT_DRAWN;
    // The serial is cut to 16 bits, so 65536 becomes 0. The emit shapes use it as the index within
    // a batch.
    p->mSerial = static_cast<u16>(serial);
    p->mPattern = 0;
    p->mAge = 0;
    p->mFlags = mMirrorFlags;
    p->mpAttachedUnit = nullptr;
    return p;
}

// Kills the attached unit, moves the record from the live to the free list and returns the live
// successor, so that a loop can release while it walks. The record must be in the live list.
ParticleRecord* cParticleGenerator::releaseParticle(ParticleRecord* p) {
    // Saved first, because mpNext is overwritten when the record joins the free list.
    ParticleRecord* next = p->mpNext;
    p->mpAttachedUnit = nullptr;
    // Has to run while the link is still set, since it finds the unit to kill through mpUnitLinks.
    releaseAttachedUnit(p);
    // The slot's next particle starts without a unit.
    if (mpUnitLinks && p->mIndex < mUnitLinkCount) mpUnitLinks[p->mIndex] = nullptr;
    if (p->mpPrev)
        p->mpPrev->mpNext = next;
    else
        mpFirst = next;
    if (next)
        next->mpPrev = p->mpPrev;
    else
        mpLast = p->mpPrev;
    // Freed slots go to the tail while births take from the front, so a slot rests as long as
    // possible before it is used again.
    p->mpPrev = mpFreeLast;
    p->mpNext = nullptr;
    if (mpFreeLast)
        mpFreeLast->mpNext = p;
    else
        mpFreeFirst = p;
    mpFreeLast = p;
    return next;
}

// Returns null both for an empty link and when no unit was ever attached and the link array does
// not exist.
cUnit* cParticleGenerator::attachedUnit(const ParticleRecord* p) const {
    return mpUnitLinks && p->mIndex < mUnitLinkCount ? mpUnitLinks[p->mIndex].get() : nullptr;
}

// Although const, it clears the link when it finds a unit that is no longer active, so the next
// call finds no unit at all.
bool cParticleGenerator::isAttachedUnitAlive(const ParticleRecord* p) const {
    cUnit* unit = attachedUnit(p);
    if (unit && unit->isActive()) return true;
    if (unit) mpUnitLinks[p->mIndex] = nullptr;
    return false;
}

// Acts only on an active unit. A link to an inactive one is left for releaseParticle to clear.
void cParticleGenerator::releaseAttachedUnit(const ParticleRecord* p) {
    cUnit* unit = attachedUnit(p);
    if (!unit || !unit->isActive()) return;
    unit->kill();
    mpUnitLinks[p->mIndex] = nullptr;
}

// Creates the link array at the first attachment, so generators that never attach a unit don't pay
// for it. Returns false when there are no slots or no memory, in which case nothing has been
// attached.
bool cParticleGenerator::attachUnit(ParticleRecord* p, cUnit* unit) {
    if (!mpUnitLinks) {
        if (mMaxCount == 0) return false;
        mpUnitLinks = new (std::nothrow) UnitLink[mMaxCount];
        if (!mpUnitLinks) return false;
        mUnitLinkCount = mMaxCount;
    }
    if (p->mIndex >= mUnitLinkCount) return false;
    mpUnitLinks[p->mIndex] = unit;
    return true;
}

void cParticleGenerator::releaseAllParticles() {
    for (ParticleRecord* p = mpFirst; p;) p = releaseParticle(p);
    mLiveCount = 0;
}

// ---- Random draws ----

// ---- Emission schedule ----

u32 cParticleGenerator::thinEmitCount(u32 due) {
    // Thins the births to about a quarter at quality 0 and half at quality 1, spreading the rest
    // over steps with two small counters kept in mEmitFlags: skip in bits 8-15 and carry in bits
    // 16-23. Higher quality passes the count through.
    if (mQuality > 1) return due;
    u32 skip = (mEmitFlags >> 8) & 0xFF, carry = (mEmitFlags >> 16) & 0xFF;
    u32 out = 0;
    const u32 shift = mQuality == 0 ? 2 : 1, mask = (1u << shift) - 1;
    // A skipped step drops its births whatever was due.
    if (skip) {
        --skip;
    } else if (due == 0) {
        out = 0;
    } else if (due <= mask) {
        // Small counts emit one particle and then wait. At quality 0, one due per step yields one
        // birth in every three steps; two due per step yields one birth every second step.
        skip = mQuality == 0 ? 3 - due : 1;
        out = 1;
    } else if (carry) {
        // Adds the remainder kept by the step before. Ten due per step at quality 0 gives 2 and
        // keeps 2, then gives 2 + 2 = 4, and the pattern repeats.
        out = carry + (due >> shift);
        carry = 0;
    } else {
        carry = due & mask;
        out = due >> shift;
    }
    mEmitFlags = (mEmitFlags & ~0xFFFF00u) | (skip << 8) | (carry << 16);
    return out;
}

// A run or pause length: a random pick for progression 0; otherwise the
// base plus the accumulator, which moves on by the progression until the
// length reaches either end of the range.
u16 cParticleGenerator::nextLength(u32 field, f32 progression, f32* accum) {
    // With base 10, range 20 and progression 5 from an accumulator of 0, the lengths are 10, 15,
    // 20, 25 and 30, and then stay at 30. The clamped returns leave the accumulator alone, so it
    // does not run away.
    const u8* a = mpManagerParam;
    const u16 base = readLE16(a + field), range = readLE16(a + field + 2);
    if (progression == 0.0f) return static_cast<u16>(randomPick(&mMotionRandomIndex, base, range));
    const f32 t = std::trunc(static_cast<f32>(base) + *accum);
    if (t < base) return base;
    if (t > static_cast<f32>(u32{base} + range)) return static_cast<u16>(base + range);
    *accum += progression;
    return static_cast<u16>(t);
}

// Reads the manager block without a check, so it may be called only where the block is known to
// exist, as in scheduleContinuous.
void cParticleGenerator::nextRun() { mEmitTimer = nextLength(0x50, readLEF32(mpManagerParam + 0x58), &mRunAccum); }

// Returns false for a pause of zero, so that the caller goes straight to the repeat rule instead
// of counting down from zero.
bool cParticleGenerator::nextPause() {
    mEmitTimer = nextLength(0x54, readLEF32(mpManagerParam + 0x5C), &mPauseAccum);
    return mEmitTimer != 0;
}

void cParticleGenerator::repeatRule() {
    // A count of 0 at this point means repeat without end. A count of 3 gives three runs in all:
    // the first two leave 2 and 1 and start another, the third reaches 0 and stops.
    if (mRepeatLeft == 0) {
        mEmitState = 2;
    } else if (--mRepeatLeft == 0) {
        // The qualified call runs this class's own stop even if a derived class overrides it.
        cParticleGenerator::requestStop(false);
    } else {
        mEmitState = 2;
    }
}

// The colours array holds count values for one slot followed by count values for the other, hence
// the index slot * count + k. The local array has room for two, so count must not exceed 2.
void cParticleGenerator::adjustOwnerColors(ParticleRecord* p, u32* colours, u32 count, bool birth) {
    if (!mpEffect) return;
    // The current slot's colours and vertex value go to the effect and
    // come back; at birth into both slots.
    const u32 cur = p->current(), prev = p->previous();
    u32 c[2] = {colours[cur * count], count > 1 ? colours[cur * count + 1] : 0u};
    s32 value = p->mVertexValue[cur];
    mpEffect->convertColors(this, c, count, &value);
    for (u32 k = 0; k < count; ++k) {
        colours[cur * count + k] = c[k];
        if (birth) colours[prev * count + k] = c[k];
    }
    p->mVertexValue[cur] = value;
    if (birth) p->mVertexValue[prev] = value;
}

cResource* cParticleGenerator::soundResource() const {
    const rEffectList* list = mpEffect ? mpEffect->getEffectList() : nullptr;
    const rEffectList::EntryResources* entry = list ? list->getEntry(mEntryIndex) : nullptr;
    return entry ? entry->mpSoundRequest : nullptr;
}

// Starts the entry's vibration and sound once the start delay is over. The flags keep a looping
// generator from starting them again each time it returns to this point.
void cParticleGenerator::startEntryEffects() {
    const rEffectList* list = mpEffect ? mpEffect->getEffectList() : nullptr;
    const rEffectList::EntryResources* entry = list ? list->getEntry(mEntryIndex) : nullptr;
    if (!entry) return;
    if (!(mFlags & FLAG_VIBRATION)) {
        const VxVector4 at = mpJoint ? mpJoint->position() : VxVector4{0, 0, 0, 0};
        // Without a joint, the vibration starts at the origin with bone number -1.
        startVibration(mpManagerParam, mpManagerParam ? kManagerBytes : 0u, entry->mpVibration, at,
                       mpJoint ? mpJoint->mBoneNo : -1);
    }
    if (soundResource() && !(mFlags & FLAG_SOUND)) {
        // The request number at 0x3C; bits 0-1 of the word at 0x3E: a
        // fixed position, stop without asking.
        const u8* a = mpManagerParam;
        // Packs the request number into bits 0-15 and the two options into bits 16-17. The word
        // and the flag are set before the request, because the effect is handed this generator and
        // can read them from it.
        if (a) mSoundWord = readLE16(a + 0x3C) | ((readLE16(a + 0x3E) & 0x3u) << 16);
        mFlags |= FLAG_SOUND;
        mpEffect->requestGeneratorSe(this);
    }
}

// Returns the births due in this step from a small state machine: 0 resets, 1 waits for the start,
// 2 picks a run length, 3 emits, 4 pauses and 6 waits before a loop. The early states fall
// through, so with no delay the first births come in the same step.
u32 cParticleGenerator::scheduleContinuous() {
    if (!mpManagerParam) return 0;
    const u8* a = mpManagerParam;
    const bool running = (mRunFlags & RUN_RUNNING) != 0;
    switch (mEmitState) {
        case 0:
            mStepCount = mCycles = mSpawned = 0;
            mEmitTimer = mpJoint ? mpJoint->mStartDelay : 0;
            mEmitFlags &= ~0xFFFF00u;
            mEmitState = 1;
            [[fallthrough]];
        case 1:
            if (!running) return 0;
            // A delay of 2 gives two steps without births, and the third one emits.
            if (mEmitTimer) {
                --mEmitTimer;
                return 0;
            }
            startEntryEffects();
            mRepeatLeft = static_cast<s16>(randomPick(&mMotionRandomIndex, readLE16(a + 0x4C), readLE16(a + 0x4E)));
            mEmitState = 2;
            [[fallthrough]];
        case 2:
            nextRun();
            mEmitState = 3;
            [[fallthrough]];
        case 3: {
            if (!running) return 0;
            // The count is drawn before the timer is stepped, so the final step of a run still
            // returns its births even when the repeat rule ends the emission.
            u32 n = randomPick(&mMotionRandomIndex, readLE16(a + 0x48), readLE16(a + 0x4A));
            if (!(mEmitOptions & OPTION_FULL_QUALITY)) n = thinEmitCount(n);
            --mEmitTimer;
            // A run of 3 and a pause of 2 give three emitting steps followed by two silent ones.
            if (mEmitTimer == 0) {
                if (nextPause())
                    mEmitState = 4;
                else
                    repeatRule();
            }
            ++mStepCount;
            return n;
        }
        case 4:
            if (!running) return 0;
            --mEmitTimer;
            if (mEmitTimer == 0) repeatRule();
            ++mStepCount;
            return 0;
        // A looping generator comes here after a stop. It draws a gap and returns to the waiting
        // state, where a new repeat count is drawn as well; the counters reset in state 0 carry
        // on.
        case 6:
            mEmitTimer = static_cast<u16>(randomPick(&mMotionRandomIndex, readLE16(a + 0xAC), readLE16(a + 0xAE)));
            mEmitState = 1;
            ++mStepCount;
            return 0;
        // State 5 ends up here: nothing more is born, but the steps are still counted while the
        // remaining particles finish.
        default: ++mStepCount; return 0;
    }
}

// Uses the same state numbers as scheduleContinuous, without runs or pauses: one birth, then a
// stop. With the loop option that stop leads to state 6, so the single birth repeats after each
// gap.
u32 cParticleGenerator::scheduleOneShot() {
    if (!mpManagerParam) return 0;
    const u8* a = mpManagerParam;
    switch (mEmitState) {
        case 0:
            mStepCount = mCycles = mSpawned = 0;
            mEmitTimer = mpJoint ? mpJoint->mStartDelay : 0;
            mEmitState = 1;
            [[fallthrough]];
        case 1:
            if (!(mRunFlags & RUN_RUNNING)) return 0;
            if (mEmitTimer) {
                --mEmitTimer;
                return 0;
            }
            startEntryEffects();
            mEmitState = 3;
            [[fallthrough]];
        case 3:
            // The stop sets the next state before the birth is returned, so the following call
            // cannot emit again from state 3.
            cParticleGenerator::requestStop(false);
            ++mStepCount;
            return 1;
        case 5: ++mStepCount; return 0;
        case 6:
            mEmitTimer = static_cast<u16>(randomPick(&mMotionRandomIndex, readLE16(a + 0xAC), readLE16(a + 0xAE)));
            mEmitState = 1;
            ++mStepCount;
            return 0;
        default: return 0;
    }
}

// A plain stop of a looping generator only leads to the next round; an immediate stop ends it for
// good and also drops the hold.
void cParticleGenerator::requestStop(bool immediate) {
    if (immediate) mMode &= ~MODE_HOLD;
    if (mEmitOptions & OPTION_CUT_ON_STOP) mRunFlags |= RUN_CUT;
    if ((mEmitOptions & OPTION_LOOP) && !immediate) {
        mEmitState = 6;
    } else {
        // RUN_RUNNING is set together with RUN_END because stepGenerator finishes only when both
        // are set. A generator stopped before it ever started can therefore still end.
        mRunFlags |= RUN_END | RUN_RUNNING;
        mEmitState = 5;
    }
}

void cParticleGenerator::resetEmission() {
    const u32 appear = (mMode >> 12) & 0xF;
    // Fade kinds take the hold from bit 0 of their block, and setup has already made sure the
    // block is long enough. The other kinds hold by default.
    const bool hold = isFadeKind(appear) ? (readLE32(mpSubParam + 12) & 1u) != 0 : true;
    mMode = hold ? (mMode | MODE_HOLD) : (mMode & ~MODE_HOLD);
    mRunAccum = mPauseAccum = 0.0f;
    if (const u8* a = mpManagerParam) {
        // With a negative progression the accumulator starts at the full range, so lengths begin
        // at base + range and shrink towards the base.
        if (readLEF32(a + 0x58) < 0.0f) mRunAccum = readLE16(a + 0x52);
        if (readLEF32(a + 0x5C) < 0.0f) mPauseAccum = readLE16(a + 0x56);
    }
}

// ---- Colours and thinning ----

ParticleRecord* cParticleGenerator::pickRandomPattern(ParticleRecord* p) {
    // Base 4 with range 3 picks 4, 5 or 6. A range of 0 returns the base without a draw, which
    // also avoids a division by zero. The particle block must exist.
    const u8 base = mpParticleParam[0x16], range = mpParticleParam[0x17];
    p->mPattern = range ? static_cast<u8>(base + randomInt(&mRandomCounter) % range) : base;
    return p;
}

// The low bits of the draw flags choose the method: a blend with one weight, a blend with a weight
// for each byte, one of the two ends, or just the low colour. Only the last uses up no random
// number.
u32 cParticleGenerator::pickColorFrom(const u32 range[2]) {
    const u32 low = range[0], high = range[1];
    const u32 mode = mDrawFlags & 0xFF;
    if (mode & 0xF) {
        if (mode & 0x10) {
            u32 out = 0;
            f32 r[4];
            for (f32& v : r) v = randomFloat(&mRandomCounter);
            // Byte 0 blends with the fourth draw, byte 3 with the first.
            for (u32 k = 0; k < 4; ++k)
                out |= ParticleTrack::blendColor8(low, high, static_cast<u32>(r[3 - k] * 256.0f)) & (0xFFu << (8 * k));
            return out;
        }
        // A single weight for all four bytes keeps the result on the straight line between the two
        // colours; the branch above lets the bytes vary separately.
        return ParticleTrack::blendColor8(low, high, static_cast<u32>(randomFloat(&mRandomCounter) * 256.0f));
    }
    if (mode & 0x20) return (randomInt(&mRandomCounter) & 1u) ? low : high;
    return low;
}

u32 cParticleGenerator::applyAppearFade(u32 colour, f32 appear) {
    const f32 a = static_cast<f32>(colour >> 24) * appear;
    // Clamps before converting, since converting a float outside the integer's range is undefined.
    // The negated test also sends NaN to 0. An alpha of 200 at an envelope of 0.5 becomes 100.
    const u32 alpha = !(a > 0.0f) ? 0u : a >= 255.0f ? 255u : static_cast<u32>(a);
    return (colour & 0x00FFFFFFu) | (alpha << 24);
}

// Chooses the level from the distance between the eye and the emitter, so all particles of a
// generator share one mask. Kind 6 switches thinning off.
u32 cParticleGenerator::getThinningMask(const cDraw* draw) const {
    const u32 kind = (mDrawFlags >> 8) & 0xF;
    const sEffect* fx = sEffect::getInstance();
    if (kind == 6 || !fx || !draw) return 0;
    const VxVector4 eye = ParticleView::getViewPosition(draw);
    const VxVector4 at{mScaledMatrix.m[3][0], mScaledMatrix.m[3][1], mScaledMatrix.m[3][2], 0.0f};
    return fx->getLodLevel(kind, vxLength3(vxSub(at, eye))) & 3u;
}

// Returns the particle to visit next in both cases, which is why the pass loops below have no step
// of their own.
ParticleRecord* cParticleGenerator::keepAppearing(ParticleRecord* p, bool alive) {
    if (!alive) return releaseParticle(p);
    p->mDirFlags |= ParticleRecord::DIR_APPEAR;
    return p->mpNext;
}

// The passes of the fade, track, delayed fade and curve kinds: each step of
// a particle's envelope is cParticleManager::updateLife.
void cParticleGenerator::stepAppearPass12() {
    for (ParticleRecord* p = mpFirst; p;) p = keepAppearing(p, updateLife(p));
}

void cParticleGenerator::stepAppearPass34() {
    for (ParticleRecord* p = mpFirst; p;) p = keepAppearing(p, updateLife(p));
}

void cParticleGenerator::stepAppearPass56() {
    // The delayed fades step like the plain ones once their delay is over.
    for (ParticleRecord* p = mpFirst; p;) p = keepAppearing(p, updateLife(p));
}

void cParticleGenerator::stepAppearPass78() {
    for (ParticleRecord* p = mpFirst; p;) p = keepAppearing(p, updateLife(p));
}

const u8* cParticleGenerator::lifeTrack(u32 offset) const { return particleTrack(offset, ParticleTrack::kScalarKey); }

s32 cParticleGenerator::remainingLife(const ParticleRecord* p) const {
    return cParticleManager::remainingLife((mMode >> 12) & 0xF, appearOf(p));
}

// Returns whether any particle is left. Appear kinds not listed here have no envelope to step, so
// this pass ends none of their particles.
bool cParticleGenerator::stepAppearPass() {
    switch ((mMode >> 12) & 0xF) {
        case 1:
        case 2: stepAppearPass12(); break;
        case 3:
        case 4: stepAppearPass34(); break;
        case 5:
        case 6: stepAppearPass56(); break;
        case 7:
        case 8: stepAppearPass78(); break;
        default: break;
    }
    return mpFirst != nullptr;
}

bool cParticleGenerator::isVisible(cDraw* draw) {
    const VxVector4 at{mScaledMatrix.m[3][0], mScaledMatrix.m[3][1], mScaledMatrix.m[3][2], 0.0f};
    return !isCulled(draw, at, mSizeScale);
}

// A viewport without a camera counts as culled, and a generator without tests never is once a
// camera exists. Only the emitter's position is tested, with the radius and box enlarged by the
// size scale.
bool cParticleGenerator::isCulledInViewport(u32 viewport) const {
    const sCamera* cameras = sCamera::getInstance();
    const uCamera* camera = cameras ? cameras->getViewportCamera(viewport) : nullptr;
    if (!camera) return true;
    if (!mCullTests) return false;
    const sCamera::Viewport& view = cameras->getViewport(viewport);
    const VxVector4 at{mScaledMatrix.m[3][0], mScaledMatrix.m[3][1], mScaledMatrix.m[3][2], 0.0f};
    const f32 s = mSizeScale;
    if (mCullTests & CULL_DISTANCE) {
        const VxVector4 eye = camera->getWorldEye();
        const VxVector4 d{at.x - eye.x, at.y - eye.y, at.z - eye.z, 0.0f};
        // Compares squared lengths, so no square root is needed.
        if (vxDot3(d, d) > mCullDistance2) return true;
    }
    if ((mCullTests & CULL_SPHERE) && view.isSphereVisible(at, mCullRadius * s)) return false;
    if ((mCullTests & CULL_BOX) &&
        view.isAabbVisible(vxAdd(at, vxScale(mCullBoxMin, s)), vxAdd(at, vxScale(mCullBoxMax, s))))
        return false;
    // Sphere and box are alternatives: seeing either one is enough. With only the distance test
    // set, a generator within range reaches this line and is not culled.
    return (mCullTests & (CULL_SPHERE | CULL_BOX)) != 0;
}

u32 cParticleGenerator::updateVisibility() {
    // An ending generator is not paused unless it is held, so that its last particles can run out
    // while it is out of sight.
    const bool pausable = !(mFlags & FLAG_ENDING) || (mMode & MODE_HOLD);
    const u32 mode = mpEffect ? mpEffect->getBoundaryType() : 0u;
    if (!mCullTests) {
        const bool paused = mpEffect && (mpEffect->mStateFlags >> 28) == 1 && pausable;
        mFlags = paused ? (mFlags & ~FLAG_ACTIVE) : (mFlags | FLAG_ACTIVE);
        return paused ? VISIBILITY_PAUSED : VISIBILITY_NONE;
    }
    if (mode == 0) return VISIBLE;
    bool invisible = true;
    // Stops at the first viewport that sees the emitter. mpEffect can be used here because a mode
    // other than 0 comes only from an effect.
    for (u32 i = 0; i < sCamera::kViewports && invisible; ++i)
        if ((mpEffect->getDrawView() & (1u << i)) && !isCulledInViewport(i)) invisible = false;
    switch (mode) {
        case 1:
            if (invisible && pausable) {
                mFlags &= ~FLAG_ACTIVE;
                return VISIBILITY_PAUSED;
            }
            mFlags |= FLAG_ACTIVE;
            return VISIBLE;
        case 2:
        // Modes 2 and 3 keep the generator active and return the mode itself as the visibility
        // code.
        case 3: mFlags |= FLAG_ACTIVE; return invisible ? mode : VISIBLE;
        default: return VISIBLE;
    }
}

// ---- Frame ----

void cParticleGenerator::beginEmit() {
    // Rebuilds the emitter frame for this step. Births, culling and fade axes read mScaledMatrix,
    // so this has to run before them.
    f32 s = (mpEffect ? mpEffect->mParticleScale : 1.0f) * mSizeRandom;
    const VxVector4 s3 = mpEffect ? mpEffect->mParticle3DScale : VxVector4{1, 1, 1, 0};
    VxVector4 axis{s3.x * s, s3.y * s, s3.z * s, 0.0f};
    VxMatrix frame = vxIdentity();
    if (mpJoint) {
        frame = mpJoint->mMatrix;
        // The joint's scale enters twice: its largest component in the uniform size scale, and its
        // separate components in the axis scale.
        if (!mpJoint->keepsReferenceScale()) {
            s *= mpJoint->mMaxScale;
            axis = {axis.x * mpJoint->mScale.x, axis.y * mpJoint->mScale.y, axis.z * mpJoint->mScale.z, 0.0f};
        }
    }
    mSizeScale = s;
    const sEffect* fx = sEffect::getInstance();
    mWind = fx ? VxVector4{fx->mForceVec.x, fx->mForceVec.y, fx->mForceVec.z, 0.0f} : VxVector4{0, 0, 0, 0};
    const f32 a[3] = {axis.x, axis.y, axis.z};
    // Each row is multiplied by its own axis scale, so the scale acts along the emitter's local
    // axes before the rotation. The translation row is copied unscaled.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) mScaledMatrix.m[r][c] = frame.m[r][c] * a[r];
    for (int r = 0; r < 3; ++r) mScaledMatrix.m[r][3] = 0.0f;
    for (int c = 0; c < 4; ++c) mScaledMatrix.m[3][c] = frame.m[3][c];
    mAxisScale = axis;
}

// ---- Births ----

bool cParticleGenerator::initParticlePosition(ParticleRecord* p, ParticleMotion* m, EmitInfo* info) {
    // Emitted from the emitter's shape (or at the frame's translation),
    // without a direction.
    VxVector4 at{mScaledMatrix.m[3][0], mScaledMatrix.m[3][1], mScaledMatrix.m[3][2], 0.0f};
    // A shape kind outside 1-8 leaves the particle at the emitter's origin.
    const u8* a = mpManagerParam;
    if (a && a[0x78] >= 1 && a[0x78] <= 8) {
        f32 size[6];
        for (u32 k = 0; k < 6; ++k) size[k] = readLEF32(a + 0x60 + 4 * k);
        const VxVector4 offset = emitShapeTrack()
            ? computeEmitTrackShapeOffset(p->mSerial)
            : computeEmitShapeOffset(p->mSerial, a[0x78], readLE16(a + 0xA0), size);
        at = vxTransformPoint(offset, mScaledMatrix);
        at.w = 0.0f;
        // Keeps the offset in local space, before the transform, for the steps that follow in this
        // birth.
        info->mOffset = offset;
    } else {
        info->mOffset = {0, 0, 0, 0};
    }
    VxVector4 dir{0, 0, 0, 0};
    u16 dirFlags = 0;
    // A successful strip sample replaces the position from the shape; a failed one leaves that
    // position in place.
    if (emitStrip()) {
        VxVector4 sample, normal;
        bool world = false;
        if (sampleEmitStrip(info, &sample, &normal, p->mSerial, &world)) {
            // World samples are already in place, and transforming them would apply the emitter
            // frame twice.
            at = world ? sample : vxTransformPoint(sample, mScaledMatrix);
            at.w = 0.0f;
            // The sample's normal gives the direction unless the placement
            // keeps the shape's (none here).
            if (!(stripPlacement() & 0x400u)) {
                dir = world ? normal : vxNormalize3(vxTransformVector(normal, mScaledMatrix));
                dir.w = 0.0f;
                dirFlags = ParticleRecord::DIR_HAS_DIRECTION | (world ? ParticleRecord::DIR_WORLD : 0);
            }
        }
    }
    // Both slots get the same position, so the first step doesn't see a jump from the slot's
    // previous particle.
    p->mPos[0] = p->mPos[1] = at;
    if (m) m->mDir = dir;
    p->mDirFlags = static_cast<u16>(mParticleFlagsInit | dirFlags);
    return true;
}

// Returns vectors shorter than the epsilon unchanged instead of dividing by a length near zero, so
// the result is not always of unit length.
VxVector4 cParticleGenerator::unitOrSame(const VxVector4& v) {
    const f32 len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len < kVxEpsilon) return {v.x, v.y, v.z, 0.0f};
    return {v.x / len, v.y / len, v.z / len, 0.0f};
}

// Sources 1-4 take their input from the generator. Any other source uses the particle's age, or
// the step count when there is no particle.
u32 cParticleGenerator::selectTrackInput(const u8* track, const ParticleRecord* p) const {
    const u32 source = ParticleTrack::inputSource(readLE32(track));
    if (source >= 1 && source <= 4) return trackInput(track);
    return p ? p->mAge : mStepCount;
}

const u8* cParticleGenerator::particleTrack(u32 offset, u32 keySize) const {
    return ParticleTrack::resolveTrack(mpParticleParam, offset, mpBodyEnd, keySize);
}

// The 16-bit value at the field is an offset from the start of the motion block, not of the body.
const u8* cParticleGenerator::motionTrack(u32 field, u32 keySize) const {
    if (!mpMotionParam) return nullptr;
    return ParticleTrack::resolveTrack(mpMotionParam, readLE16(mpMotionParam + field), mpBodyEnd, keySize);
}

// The position comes first because it writes the direction into the motion record that
// initParticleMotion then receives. False tells the caller to give the slot back.
bool cParticleGenerator::emitParticle(ParticleRecord* p, EmitInfo* info) {
    ParticleMotion* m = motionOf(p);
    if (!initParticlePosition(p, m, info)) return false;
    initParticleMotion(p, m, info);
    info->mUserValue = initLife(p);
    return true;
}

// ---- Moves ----

bool cParticleGenerator::moveParticles() {
    // The count stays at 0 until stepGenerator counts the live list again after the births.
    mLiveCount = 0;
    if (!(mRunFlags & RUN_RUNNING) || !mpFirst) return false;
    for (ParticleRecord* p = mpFirst; p;) {
        // Particles that end while moving are released here, before the envelope pass, so they are
        // not aged once more.
        if (moveParticle(p, motionOf(p)))
            p = p->mpNext;
        else
            p = releaseParticle(p);
    }
    return stepAppearPass();
}

// Builds the frame, advances the motion work, emits what is due and then recounts. Returns false
// once emission has ended and no particle is left.
bool cParticleGenerator::stepGenerator() {
    mStateFlags ^= 1u << 8;
    beginEmit();
    stepMotionWork(false);
    const u32 c = ((mMode >> 8) & 0xF) == 1 ? scheduleOneShot() : scheduleContinuous();
    for (u32 i = 0; i < c; ++i) {
        // With the batch serial, all births of one step share a number; otherwise each successful
        // birth has its own. When the pool is empty, the birth is dropped and mSpawned does not
        // advance.
        ParticleRecord* p = takeParticle((mEmitFlags & (1u << 25)) ? mCycles : mSpawned);
        if (!p) continue;
        EmitInfo info{};
        info.mUserValue = 1.0f;
        // Spreads the births over the step: four births get 0, 0.25, 0.5 and 0.75.
        info.mSubStep = static_cast<f32>(i) / static_cast<f32>(c);
        if (emitParticle(p, &info))
            ++mSpawned;
        else
            releaseParticle(p);
    }
    if (c > 0) ++mCycles;
    updateFadeAxis();
    sortParticles();
    u32 live = 0;
    for (const ParticleRecord* p = mpFirst; p; p = p->mpNext) ++live;
    mLiveCount = static_cast<u16>(live);
    applyMarkFlag();
    const u32 old = mRunFlags;
    mRunFlags &= ~(RUN_CUT | (1u << 30));
    // Tested after the births and the recount, so a generator that emitted its last particle in
    // this very step is still kept.
    if (mLiveCount == 0 && (old & RUN_END) && (old & RUN_RUNNING)) {
        mRunFlags &= ~RUN_ACTIVE;
        mFlags &= ~FLAG_ALIVE;
        return false;
    }
    return true;
}

void cParticleGenerator::takeMotionOrientation() {
    if (!has(mpMotionParam, mpBodyEnd, 8)) return;
    const u32 w4 = readLE32(mpMotionParam + 4);
    // Bits 12-15 of the word go to the low four bits and bits 4-7 to the next four: 0x5030 gives
    // 0x35.
    mMatrixFlags = (mMatrixFlags & ~0xFFu) | ((w4 >> 12) & 0xFu) | (((w4 >> 4) & 0xFu) << 4);
}

void cParticleGenerator::applyMarkFlag() {
    for (ParticleRecord* p = mpFirst; p; p = p->mpNext)
        p->mDrawState2 = mMarkFlag ? (p->mDrawState2 | DRAW2_MARKED) : (p->mDrawState2 & ~DRAW2_MARKED);
}

void cParticleGenerator::restartParticles() {
    // Clears run bits 0-2 and bit 31, then marks the generator active again.
    mRunFlags = (mRunFlags & 0x7FFFFFF8u) | RUN_ACTIVE;
    mEmitState = 0;
    // Rewinding both counters before the start values are drawn makes each restart replay the same
    // random sequence, including the size and shape factors.
    mRandomCounter = mMotionRandomIndex = mSeed;
    drawStartValues();
    mStateFlags &= ~STATE_MOTION_WORK;
    if (mpManagerParam) resetEmission();
    releaseAllParticles();
    mFlags |= FLAG_ALIVE;
}

// Moves everything by the same amount without making it look like motion: both position slots
// shift, so the difference between them stays as it was.
void cParticleGenerator::moveGeneratorAndParticles(const VxVector4& v) {
    for (int c = 0; c < 3; ++c) mScaledMatrix.m[3][c] += (&v.x)[c];
    const VxVector4 d{v.x, v.y, v.z, 0.0f};
    for (ParticleRecord* p = mpFirst; p; p = p->mpNext) {
        p->mPos[0] = vxAdd(p->mPos[0], d);
        p->mPos[1] = vxAdd(p->mPos[1], d);
    }
    // The path strand hangs from the emitter: its root moves along, so the
    // next step does not take the move for a swing of the root.
    if (StrandRecord* r = pathStrand()) r->mRootLast = vxAdd(r->mRootLast, d);
    moveParticleRecords(v);
}

void cParticleGenerator::moveParticleRecords(const VxVector4& v) {
    // Only motion kind 8 keeps a centre of its own, and the cast below is valid for that kind
    // alone.
    if (((mMode >> 16) & 0xF) != 8) return;
    const VxVector4 d{v.x, v.y, v.z, 0.0f};
    for (ParticleRecord* p = mpFirst; p; p = p->mpNext) {
        if (ParticleMotion* m = motionOf(p)) {
            VxVector4& c = static_cast<ParticleSpiralMotion*>(m)->centre();
            c = vxAdd(c, d);
        }
    }
}

// Also shifts the stored trail points, which would otherwise stay behind and stretch the trail.
void cParticleGenerator::moveTrailParticles(const VxVector4& v, PointCountOf pointsOf) {
    moveGeneratorAndParticles(v);
    const VxVector4 d{v.x, v.y, v.z, 0.0f};
    for (ParticleRecord* p = mpFirst; p; p = p->mpNext) {
        if (mpLinkLists) {
            LinkLines::shiftLinkPoints(mpLinkLists[p->mIndex], d);
            continue;
        }
        // The points lie directly after the record, in its extra area, with one set for each of
        // the two slots, hence twice the count.
        auto* pts = reinterpret_cast<VxVector4*>(reinterpret_cast<u8*>(p) + mRecordSize);
        for (u32 i = 0; i < 2u * pointsOf(p); ++i) pts[i] = vxAdd(pts[i], d);
    }
}

// ---- Volume ----

u32 cParticleGenerator::getVolumeInfo(VolumeInfo* out) const {
    *out = VolumeInfo{};
    // The result is cleared before these checks, so a return of 0 leaves an empty volume.
    const rEffectList* list = mpEffect ? mpEffect->getEffectList() : nullptr;
    if (!list) return 0;
    const u32 owner = list->getFlagWord();
    const bool shared = (owner & rEffectList::FLAG_SHARED_VOLUME) != 0;
    const u8* block = nullptr;
    // The shared flag selects one block for the whole list; otherwise each generator finds its own
    // through an offset in its manager block.
    if (shared) {
        block = list->getVolumeBlock();
    } else if (mpManagerParam) {
        block = list->getBodyBlock(readLE32(mpManagerParam + kVolumeOffsetField), rEffectList::kVolumeBlockSize);
    }
    if (!block) return 0;
    const u32 kinds = readLE32(block) & (VOLUME_SPHERE | VOLUME_BOX | VOLUME_VALUE);
    if (kinds == 0) return 0;
    // The list's block sits at the effect's position unscaled; the
    // generator's own follows the emitter frame and its scale.
    const VxVector4 at = shared ? VxVector4{mpEffect->mPos.x, mpEffect->mPos.y, mpEffect->mPos.z, 0.0f}
                                : VxVector4{mScaledMatrix.m[3][0], mScaledMatrix.m[3][1], mScaledMatrix.m[3][2], 0.0f};
    const f32 s = shared ? 1.0f : mSizeScale;
    // Corners are offsets from the centre, multiplied by the same uniform scale as the radius.
    auto corner = [&](u32 field) {
        return VxVector4{at.x + readLEF32(block + field) * s, at.y + readLEF32(block + field + 4) * s,
                         at.z + readLEF32(block + field + 8) * s, 0.0f};
    };
    if (kinds & VOLUME_SPHERE) {
        out->mCentre = at;
        out->mRadius = readLEF32(block + 4) * s;
        out->mHasSphere = 1;
    }
    if (kinds & VOLUME_BOX) {
        out->mBoxMin = corner(8);
        out->mBoxMax = corner(20);
        out->mHasBox = 1;
    }
    if (kinds & VOLUME_VALUE) {
        out->mCentre = at;
        out->mValue = readLEF32(block + 32);
        out->mHasValue = 1;
    }
    // The group is bits 20-23 of the flag word; bits 28-31 return in bits 8-11 beside a 1 for
    // success. A word of 0x30500000 gives group 5 and returns 0x301.
    out->mVolumeGroup = static_cast<u8>((owner >> 20) & 0xF);
    return 1u | (((owner >> 28) & 0xFu) << 8);
}

// ---- Multi-point sizes and trails ----

u32 cParticleGenerator::trailBytesPerParticle(u32 kind, u32 points) {
    // Kinds 0 and 2 need two 16-byte vectors for each point, the others one: 8 points take 256 or
    // 128 bytes.
    return points * ((kind == 0 || kind == 2) ? 32u : 16u);
}

static_assert(sizeof(cParticleGenerator::TrailDescriptor) == 16, "a trail descriptor is 16 bytes");

// Lays a descriptor for each slot at the front of the caller's buffer and the points behind them.
// The buffer remains the caller's, as the destructor does not free it. The count is stored in 8
// bits, so points must not exceed 255.
void cParticleGenerator::setupTrails(u32 kind, u32 points, u32 bytes, void* at) {
    mpTrails = nullptr;
    if (bytes == 0 || !at) return;
    const u32 stride = trailBytesPerParticle(kind, points);
    // A buffer that is too small leaves trails off, and recordTrails then does nothing. With 100
    // slots, kind 1 and 8 points, 100 * (128 + 16) = 14400 bytes are needed.
    if (u64{mMaxCount} * (u64{stride} + sizeof(TrailDescriptor)) > bytes) return;
    std::memset(at, 0, bytes);
    auto* d = static_cast<TrailDescriptor*>(at);
    u8* storage = static_cast<u8*>(at) + size_t{mMaxCount} * sizeof(TrailDescriptor);
    for (u32 i = 0; i < mMaxCount; ++i) {
        d[i].mKind = static_cast<u8>(kind);
        d[i].mCount = static_cast<u8>(points);
        d[i].mpPoints = reinterpret_cast<VxVector4*>(storage + size_t{i} * stride);
    }
    mpTrails = d;
}

// Fills the trail with one position, so a new particle does not draw a line from where the slot's
// previous one ended. The count is limited to what the descriptor holds.
void cParticleGenerator::resetTrail(u32 slot, u32 points, const VxVector4& at) {
    TrailDescriptor* t = trailOf(slot);
    if (!t) return;
    const u32 n = points < t->mCount ? points : t->mCount;
    t->mHead = 0;
    for (u32 i = 0; i < n; ++i) t->mpPoints[i] = at;
}

void cParticleGenerator::recordTrails() {
    if (!mpTrails) return;
    for (ParticleRecord* r = mpFirst; r; r = r->mpNext) {
        TrailDescriptor& t = mpTrails[r->mIndex];
        // Skips empty trails, which would otherwise divide by zero in the next line.
        if (t.mCount == 0) continue;
        // The points form a ring. The head moves before the write, so it marks the newest point:
        // with 4 points it goes from 3 back to 0 and overwrites the oldest.
        t.mHead = static_cast<u16>((t.mHead + 1u) % t.mCount);
        t.mpPoints[t.mHead] = r->mPos[r->current()];
    }
}
