/*
 * Runs a 2D particle emitter from little-endian blocks of a resource and keeps its particles in a
 * fixed pool of equal records, linked into a live and a free list. initEmitterPool has to come
 * first, since setupEmitter needs the owner and the record stride to check an entry. After that
 * each stepEmitter call asks nextEmissionCount for the births, hands new records to the birth
 * kernel and live ones to the update kernel, and answers whether the emitter goes on. Random
 * values come from one running table index; a restart rewinds it to mSeed.
 */
#include "engine/effect/cEffect2DEmitter.h"

#include <cmath>

#include "engine/base/VxBytes.h"
#include "engine/effect/Effect2DKinds.h"
#include "engine/effect/ParticleRandomTable.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/rEffect2D.h"
#include "engine/math/VxSinTable.h"

namespace {

// Header fields.
constexpr u32 kHeaderBytes = 112;
// Byte offsets into the header block. The count, burst, delay and length fields are pairs of
// 16-bit values, a base and a range added to it.
constexpr u32 H_SEED = 12;
constexpr u32 H_OFFSET = 16;
constexpr u32 H_START_DELAY = 28;
constexpr u32 H_COUNT = 32;
constexpr u32 H_BURSTS = 36;
constexpr u32 H_BURST_LENGTH = 40;
constexpr u32 H_GAP_LENGTH = 44;
constexpr u32 H_BURST_RAMP = 48;
constexpr u32 H_GAP_RAMP = 52;
constexpr u32 H_WRAP = 56;
constexpr u32 H_JOINT = 60;
constexpr u32 H_FLAGS = 82;
constexpr u32 H_COUNT_TRACK = 96;
constexpr u32 H_SHAPE_TRACK = 100;
constexpr u32 H_ANGLE = 104;
// Kind block fields (the part every kind shares).
constexpr u32 kKindBytes = 74;
constexpr u32 K_FLAGS = 24;
constexpr u32 K_COLOUR_A = 32;
constexpr u32 K_CLIP = 72;
constexpr u32 kClipBytes = 32;
// Envelope block: the hold word of modes 1, 2, 5 and 6.
constexpr u32 E_HOLD = 12;
// Entries follow one another from byte 448 with four words each, one per block: the mode in the
// low byte, the block's offset in the upper 24 bits.
constexpr u32 kEntryList = 448;
constexpr u32 kEntryBytes = 16;

}  // namespace

u32 cEffect2DEmitter::baseSize(u32 kind) {
    static constexpr u32 sizes[] = {192, 192, 160, 128, 224};
    return kind < 5 ? sizes[kind] : 0;
}

u32 cEffect2DEmitter::envelopeSize(u32 envMode) {
    if (envMode >= 1 && envMode <= 6) return 16;
    return envMode == 7 || envMode == 8 ? 48 : 0;
}

u32 cEffect2DEmitter::motionSize(u32 motionMode) { return motionMode == 1 || motionMode == 2 ? 64 : 16; }

// ---- Pool ----

void cEffect2DEmitter::initEmitterPool(Effect2DOwner* owner, u32 capacity, u32 stride, u8* pool) {
    mpOwner = owner;
    mStride = static_cast<u16>(stride);
    mCapacity = static_cast<u16>(capacity);
    mpPool = pool;
    mState = STATE_ACTIVE | STATE_DRAWN | STATE_RUN;
    mOrder = mEntryNo = 0xFFFF;
    mpResource = nullptr;
    mpHeader = mpKindBlock = mpEnvBlock = mpMotionBlock = nullptr;
    mKindOffset = mEnvOffset = mMotionOffset = 0;
    mLiveCount = 0;
    mEmitMode = mEnvMode = mMotionMode = 0;
    mKind = None;
    mpLiveHead = mpLiveTail = nullptr;
    mpFreeHead = mpFreeTail = nullptr;
    // An unusable pool leaves both lists empty, so allocParticle answers null and no particle is
    // born.
    if (!pool || capacity == 0 || stride < sizeof(cEffect2DParticle)) return;
    for (u32 i = 0; i < capacity; ++i) {
        cEffect2DParticle* p = recordAt(i);
        p->mSlot = static_cast<u16>(i);
        p->mStatus &= ~cEffect2DParticle::STATUS_LIVE;
        p->mpPrev = i ? recordAt(i - 1) : nullptr;
        p->mpNext = i + 1 < capacity ? recordAt(i + 1) : nullptr;
    }
    mpFreeHead = recordAt(0);
    mpFreeTail = recordAt(capacity - 1);
}

cEffect2DParticle* cEffect2DEmitter::allocParticle(u32 serial) {
    cEffect2DParticle* p = mpFreeHead;
    if (!p) return nullptr;
    mpFreeHead = p->mpNext;
    // The tail must not go on pointing at a record that is now live, or freeParticle would link
    // the next free record behind it.
    if (!mpFreeHead) mpFreeTail = nullptr;
    p->mpPrev = mpLiveTail;
    p->mpNext = nullptr;
    if (mpLiveTail)
        mpLiveTail->mpNext = p;
    else
        mpLiveHead = p;
    mpLiveTail = p;
    p->mSerial = static_cast<u16>(serial);
    // A newborn starts with PREVIOUS set and CURRENT clear; stepEmitter flips both bits in each
    // step, so exactly one of them stays set.
    p->mStatus = (p->mStatus & ~cEffect2DParticle::STATUS_CURRENT) | cEffect2DParticle::STATUS_LIVE |
        cEffect2DParticle::STATUS_PREVIOUS;
    p->mAnimFlags = 0;
    p->mAge = 0;
    p->mEnvelope = 1.0f;
    return p;
}

// p has to be on the live list. The answer is its live successor, read before the links are
// rewritten, so a loop can free while it walks. Records join the end of the free list, which makes
// the longest unused one the next to be reused.
cEffect2DParticle* cEffect2DEmitter::freeParticle(cEffect2DParticle* p) {
    cEffect2DParticle* next = p->mpNext;
    if (p->mpPrev)
        p->mpPrev->mpNext = next;
    else
        mpLiveHead = next;
    if (next)
        next->mpPrev = p->mpPrev;
    else
        mpLiveTail = p->mpPrev;
    p->mStatus &= ~cEffect2DParticle::STATUS_LIVE;
    p->mpNext = nullptr;
    p->mpPrev = mpFreeTail;
    if (mpFreeTail)
        mpFreeTail->mpNext = p;
    else
        mpFreeHead = p;
    mpFreeTail = p;
    return next;
}

void cEffect2DEmitter::freeAllParticles() {
    for (cEffect2DParticle* p = mpLiveHead; p;) p = freeParticle(p);
}

// ---- Random draws ----

u32 cEffect2DEmitter::randomInt() { return ParticleRandomTable::integerAt(static_cast<u32>(++mRandom)); }
// The index moves before the read, so the first draw after a reset uses mSeed + 1.
f32 cEffect2DEmitter::randomFloat() { return ParticleRandomTable::floatAt(static_cast<u32>(++mRandom)); }
f32 cEffect2DEmitter::randomRange(const u8* pair) { return readLEF32(pair) + randomFloat() * readLEF32(pair + 4); }
u32 cEffect2DEmitter::randomU16Range(const u8* pair) {
    const u32 base = readLE16(pair), range = readLE16(pair + 2);
    // Drawn even with a range of 0, so the sequence advances by one whatever the data. The range
    // is inclusive: base 10, range 5 and r = 17 give 10 + 17 % 6 = 15.
    const u32 r = randomInt();
    return range ? base + r % (range + 1) : base;
}

// ---- Set-up ----

const u8* cEffect2DEmitter::block(u32 word, u8* mode) const {
    *mode = static_cast<u8>(word & 0xFF);
    // Word 0x1C003 is mode 3 at offset 0x1C0. Offset 0 means no block, though the mode is still
    // reported. The lookup goes through mpResource, which setupEmitter therefore sets first.
    const u32 offset = word >> 8;
    return offset ? mpResource->getData() + offset : nullptr;
}

const u8* cEffect2DEmitter::kindBlockAt(u32 offset, u32 bytes) const {
    if (!mpKindBlock || offset == 0) return nullptr;
    const u8* data = mpResource->getData();
    // Offsets count from the kind block, not from the start of the data. The 64-bit sum cannot
    // wrap, so a huge offset fails the size test.
    const u64 at = u64(mpKindBlock - data) + offset;
    return at + bytes <= mpResource->getDataSize() ? data + at : nullptr;
}

const u8* cEffect2DEmitter::headerAt(u32 offset, u32 bytes) const {
    if (!mpHeader || offset == 0) return nullptr;
    const u8* data = mpResource->getData();
    const u64 at = u64(mpHeader - data) + offset;
    return at + bytes <= mpResource->getDataSize() ? data + at : nullptr;
}

bool cEffect2DEmitter::setupEmitter(const rEffect2D* resource, u32 entryNo, u32 orderValue, u32 kindArea) {
    if (!resource || !resource->getData() || entryNo >= resource->getEntryCount() || !mpOwner) return false;
    if (resource->getEntries()[entryNo].mMissingFlags & 0xFFFF) return false;
    const u8* data = resource->getData();
    const u32 size = resource->getDataSize();
    const u64 entryAt = kEntryList + u64{entryNo} * kEntryBytes;
    if (entryAt + kEntryBytes > size) return false;
    mpResource = resource;
    mOrder = static_cast<u16>(orderValue);
    mEntryNo = static_cast<u16>(entryNo);
    // Every block must lie inside the data with the bytes read of it.
    const u32 need[4] = {kHeaderBytes, kKindBytes, 20, 16};
    const u8* blocks[4];
    u8 modes[4];
    for (u32 w = 0; w < 4; ++w) {
        const u32 word = readLE32(data + entryAt + 4 * w);
        blocks[w] = block(word, &modes[w]);
        if (blocks[w] && (word >> 8) + u64{need[w]} > size) return false;
    }
    mEmitMode = modes[0];
    mKind = modes[1];
    mEnvMode = modes[2];
    mMotionMode = modes[3];
    mpHeader = blocks[0];
    mpKindBlock = blocks[1];
    mpEnvBlock = blocks[2];
    mpMotionBlock = blocks[3];
    if (!mpHeader || !mpKindBlock || mKind > ModelPart) return false;
    // The kind's own fields must lie inside the data too.
    if (static_cast<u64>(mpKindBlock - data) + Effect2DKindBlock::kindBlockBytes(mKind) > size) return false;
    mWrap = readLE32(mpHeader + H_WRAP);
    // A record is laid out as base, kind area, envelope, motion. Kind 2 with a kind area of 48,
    // envelope mode 1 and motion mode 1 gives offsets 160, 208 and 224 and ends at 288, which the
    // stride must hold. A kind or envelope offset of 0 means that part is absent.
    const u32 base = baseSize(mKind), env = envelopeSize(mEnvMode);
    mKindOffset = static_cast<u16>(kindArea ? base : 0);
    mEnvOffset = static_cast<u16>(env ? base + kindArea : 0);
    mMotionOffset = static_cast<u16>(base + kindArea + env);
    // A pool laid out for a smaller record cannot hold this entry's.
    if (u32{mMotionOffset} + motionSize(mMotionMode) > mStride) return false;
    if (const u8* strip = stripFields()) {
        // The point list must fit the kind area, and outlines and lines
        // need their shape block.
        const u32 word = readLE16(strip + Effect2DKindBlock::S_WORD);
        const u32 mode = word & 0xF, points = word >> 8;
        if (points) {
            // For 5 points mode 1 needs 112 bytes, mode 2 needs 96, and other modes 120 rounded up
            // to 128.
            const u32 area = mode == 1 ? 16 * points + 32 : (mode == 2 ? 16 * points + 16 : (24 * points + 15) & ~15u);
            if (kindArea < area) return false;
            if ((mode == 1 || mode == 2) && !shapeBlock(mode)) return false;
        }
    }
    // A model entry that scrolls its texture needs its scroll block and the
    // scroll area.
    if (mKind == ModelPart && readLE32(mpKindBlock + Effect2DKindBlock::M_SCROLL) && (!scrollBlock() || kindArea < 32))
        return false;
    initEmitterState();
    reserveDrawScratch();
    return true;
}

void cEffect2DEmitter::initEmitterState() {
    const s32 seed = static_cast<s32>(readLE32(mpHeader + H_SEED));
    mRandom = seed;
    // A negative seed asks the owner for a random one, cut to 0..4095; without a random source it
    // becomes 0.
    if (seed < 0) {
        const u32 r = mpOwner->mpRandomSource ? mpOwner->mpRandomSource(mpOwner->mpRandomContext) : 0u;
        mRandom = static_cast<s32>(r & 0xFFF);
    }
    mState = static_cast<u16>(mState & ~(STATE_COUNT_TRACK | STATE_SHAPE_TRACK));
    // Kept for resetEmitterRandom, which rewinds to it at the end of this method, so the draws in
    // between (delay, angle, count input) do not shift the sequence that the births start from.
    mSeed = static_cast<u16>(mRandom);
    mEmitterFlags = static_cast<u8>((mEmitterFlags & ~FLAG_TOGGLE_A) | FLAG_TOGGLE_B);
    if (readLE16(mpHeader + H_FLAGS) & 1u)
        mEmitterFlags |= FLAG_SERIAL_STEPS;
    else
        mEmitterFlags = static_cast<u8>(mEmitterFlags & ~FLAG_SERIAL_STEPS);
    mStartDelay = static_cast<u16>(randomU16Range(mpHeader + H_START_DELAY));
    mEmitTime = 0;
    const f32 angle = randomRange(mpHeader + H_ANGLE);
    const f32 c = tableCos(angle), s = tableSin(angle);
    mMatrix = vxIdentity();
    mMatrix.m[0][0] = c;
    mMatrix.m[0][1] = s;
    mMatrix.m[1][0] = -s;
    mMatrix.m[1][1] = c;
    mAnchor = {0, 0, 0, 0};
    mEmitterPos[0] = mpOwner->mScreenPos[0] + readLEF32(mpHeader + H_OFFSET);
    mEmitterPos[1] = mpOwner->mScreenPos[1] + readLEF32(mpHeader + H_OFFSET + 4);
    if (readLE32(mpHeader + H_COUNT_TRACK)) {
        mRandomInt = static_cast<s32>(randomInt());
        mState |= STATE_COUNT_TRACK;
    }
    if (readLE32(mpHeader + H_SHAPE_TRACK)) mState |= STATE_SHAPE_TRACK;
    const u32 flags = readLE32(mpKindBlock + K_FLAGS);
    mEmitterFlags = static_cast<u8>((mEmitterFlags & 0xF0u) | ((flags >> 8) & 0xFu));
    // The draw state of each pass from the kind block's pass flags.
    const u8* clip = kindBlockAt(readLE16(mpKindBlock + K_CLIP), kClipBytes);
    const u32 passes = mpOwner->mPassCount & 0xFu;
    for (u32 i = 0; i < 3; ++i) {
        u32 w = 0;
        if (i < passes) {
            const u32 f = readLE32(mpKindBlock + 8 * i);
            // Bit 0 works inverted: its absence sets 0x40. A pass word of 0x1 gives a state of 0x8
            // when the owner does not draw to targets, and 0 when it does.
            if (!(f & 0x1)) w |= 0x40;
            if (f & 0x2) w |= 0x1;
            if (f & 0x4) w |= 0x2;
            if ((f & 0x8) || !mpOwner->mDrawsToTargets) w |= 0x8;
            if ((f & 0x10) && mpOwner->mDrawsToTargets) w |= 0x200001;
            if (f & 0x40) w |= 0x4;
            if ((f & 0x20) && clip) w |= readLE32(clip) == 1 ? 0x20000000u : 0x40000000u;
        }
        mPassState[i] = w;
    }
    mColourMode = static_cast<u8>(flags & 0xFF);
    mpColourPair = mpKindBlock + K_COLOUR_A;
    mColourA = readLE32(mpColourPair);
    mColourB = readLE32(mpColourPair + 4);
    mpColourPair2 = mpColourPair;
    const u8* strip = stripFields();
    if (strip && (strip[Effect2DKindBlock::S_GRADIENT] & 0xF))
        mpColourPair2 = strip + Effect2DKindBlock::S_TAIL_COLOURS;
    mColourA2 = readLE32(mpColourPair2);
    mColourB2 = readLE32(mpColourPair2 + 4);
    resetEmitterRandom();
}

// Word 0x530 means 5 points with 3 more in each segment: 48 bytes for the given points, then 5 + 4
// x 3 = 17 points at 144 + 1088 bytes, 1280 in all. Each array is rounded up to 16 bytes on its
// own.
u32 cEffect2DEmitter::drawScratchSize(u32 stripWord) {
    u32 points = (stripWord >> 8) & 0xFF;
    const u32 s = (stripWord >> 4) & 0xF;
    u32 bytes = 0;
    if (s && points) {
        bytes += (points * 8 + 15) & ~15u;
        points += (points - 1) * s;
    }
    if (points) bytes += ((points * 8 + 15) & ~15u) + ((points * 64 + 15) & ~15u);
    return bytes;
}

void cEffect2DEmitter::reserveDrawScratch() {
    const u8* strip = stripFields();
    if (!strip) return;
    const u32 bytes = drawScratchSize(readLE16(strip + Effect2DKindBlock::S_WORD));
    if (mpOwner->mScratchSize < bytes) mpOwner->mScratchSize = bytes;
}

void cEffect2DEmitter::resetEmitterRandom() {
    mRandom = mSeed;
    mBurstRamp = mGapRamp = 0.0f;
    if (mEmitMode == 1 && mpHeader) {
        // A falling ramp starts at the top: rampLength adds this value to the base, so the first
        // length is base + range. A rising ramp starts from 0, at the base.
        if (readLEF32(mpHeader + H_BURST_RAMP) < 0.0f) mBurstRamp = readLE16(mpHeader + H_BURST_LENGTH + 2);
        if (readLEF32(mpHeader + H_GAP_RAMP) < 0.0f) mGapRamp = readLE16(mpHeader + H_GAP_LENGTH + 2);
    }
    const bool holdMode = mEnvMode == 1 || mEnvMode == 2 || mEnvMode == 5 || mEnvMode == 6;
    const bool hold = holdMode ? (mpEnvBlock && (readLE32(mpEnvBlock + E_HOLD) & 1u)) : true;
    mEmitterFlags = static_cast<u8>(hold ? (mEmitterFlags | FLAG_HOLD) : (mEmitterFlags & ~FLAG_HOLD));
}

// Live particles are left alone. The start delay and the emitter's angle are not drawn again; the
// same delay simply runs once more.
void cEffect2DEmitter::restartEmitter() {
    mState = static_cast<u16>((mState | STATE_ACTIVE | STATE_DRAWN | STATE_RUN) & ~STATE_FINISHED);
    mEmitState = EMIT_START;
    resetEmitterRandom();
}

// Only the births end here; particles still alive go on until they die, and stepEmitter then
// switches the emitter off.
void cEffect2DEmitter::stopEmitter() {
    mState |= STATE_FINISHED;
    mEmitState = EMIT_FINISHED;
}

// ---- Steps ----

void cEffect2DEmitter::refreshEmitterAnchor() {
    if (!mpHeader) return;
    if (mpOwner->mWorldPosMode) {
        const s32 joint = static_cast<s32>(readLE32(mpHeader + H_JOINT));
        if (mpOwner->mpParentJoints && joint >= 0 && static_cast<u32>(joint) < mpOwner->mParentJointCount) {
            const VxMatrix& m = mpOwner->mpParentJoints[joint];
            mAnchor = {m.m[3][0], m.m[3][1], m.m[3][2], 0.0f};
        } else {
            mAnchor = {mpOwner->mPos.x, mpOwner->mPos.y, mpOwner->mPos.z, 0.0f};
        }
    }
    mEmitterPos[0] = mpOwner->mScreenPos[0] + readLEF32(mpHeader + H_OFFSET);
    mEmitterPos[1] = mpOwner->mScreenPos[1] + readLEF32(mpHeader + H_OFFSET + 4);
}

// The low three bits of the track's fourth byte choose the clock. Codes outside 1-4 mean the
// particle's age, or the emitter's time when no particle is given.
u32 cEffect2DEmitter::trackInput(const u8* track, const cEffect2DParticle* p) const {
    switch (track[3] & 7u) {
        case 1: return mEmitTime;
        case 2:
        case 3: return mpOwner->mTimer;
        case 4: return mpOwner->mGlobalFrame;
        default: return p ? p->mAge : mEmitTime;
    }
}

// A ramp other than 0 replaces the random draw by a value that moves by ramp per call, held within
// base and base + range. Base 10, range 6 and ramp -2 give 16, 14, 12, 10 and then stay at 10,
// because accum stops changing once the sum leaves the range.
u16 cEffect2DEmitter::rampLength(const u8* pair, f32 ramp, f32* accum) {
    if (ramp == 0.0f) return static_cast<u16>(randomU16Range(pair));
    const s32 base = readLE16(pair), range = readLE16(pair + 2);
    const s32 v = static_cast<s32>(std::trunc(static_cast<f32>(base) + *accum));
    if (v < base) return static_cast<u16>(base);
    if (v > base + range) return static_cast<u16>(base + range);
    *accum += ramp;
    return static_cast<u16>(v);
}

void cEffect2DEmitter::finishBurst() {
    // A burst count that starts at 0 never reaches the finish, so the emitter repeats without end;
    // a count of 2 finishes after the second burst.
    if (mBurstsLeft > 0 && --mBurstsLeft == 0) {
        mState |= STATE_FINISHED;
        mEmitState = EMIT_FINISHED;
    } else {
        mEmitState = EMIT_BURST_SETUP;
    }
    ++mEmitTime;
}

// One call is one step: a state that ends in continue hands over to the next within the same step,
// a return ends the step. A burst length of 3 with a gap of 2 gives three steps of births and then
// two without.
u32 cEffect2DEmitter::nextEmissionCount() {
    const bool single = mEmitMode == 0;
    for (;;) {
        switch (mEmitState) {
            case EMIT_START:
                mEmitTime = mEmitSteps = mEmitted = 0;
                mCountdown = static_cast<s16>(mStartDelay);
                mEmitState = EMIT_DELAY;
                continue;
            case EMIT_DELAY:
                // A delay of 3 gives three empty steps and starts the first burst on the fourth;
                // mEmitTime stands still meanwhile.
                if (mCountdown > 0) {
                    --mCountdown;
                    return 0;
                }
                mBurstsLeft = static_cast<s16>(single ? 1u : randomU16Range(mpHeader + H_BURSTS));
                mEmitState = EMIT_BURST_SETUP;
                continue;
            case EMIT_BURST_SETUP:
                mCountdown = static_cast<s16>(
                    single ? 1u
                           : rampLength(mpHeader + H_BURST_LENGTH, readLEF32(mpHeader + H_BURST_RAMP), &mBurstRamp));
                mEmitState = EMIT_BURST;
                continue;
            case EMIT_BURST: {
                u32 count = 1;
                if (!single) {
                    const u8* track = (mState & STATE_COUNT_TRACK)
                        ? ParticleTrack::resolveTrack(mpHeader, readLE32(mpHeader + H_COUNT_TRACK),
                                                      mpResource->getData() + mpResource->getDataSize(),
                                                      ParticleTrack::kIntKey)
                        : nullptr;
                    count = track
                        ? ParticleTrack::evaluateIntTrack(track, trackInputEmitter(track), static_cast<u32>(mRandomInt))
                        : randomU16Range(mpHeader + H_COUNT);
                }
                // Lowered only after the count has been taken, so even a burst length of 0 gives
                // one step of births.
                if (--mCountdown > 0) {
                    ++mEmitTime;
                    return count;
                }
                if (single) {
                    mState |= STATE_FINISHED;
                    ++mEmitTime;
                    mEmitState = EMIT_FINISHED;
                    return count;
                }
                mCountdown =
                    static_cast<s16>(rampLength(mpHeader + H_GAP_LENGTH, readLEF32(mpHeader + H_GAP_RAMP), &mGapRamp));
                // The gap length is set in the burst's last step; with 0 the next burst starts on
                // the following step.
                if (mCountdown > 0) {
                    ++mEmitTime;
                    mEmitState = EMIT_GAP;
                    return count;
                }
                finishBurst();
                return count;
            }
            case EMIT_GAP:
                if (--mCountdown > 0) {
                    ++mEmitTime;
                    return 0;
                }
                finishBurst();
                return 0;
            default: ++mEmitTime; return 0;
        }
    }
}

void cEffect2DEmitter::updateClipRange() {
    const u8* clip = kindBlockAt(readLE16(mpKindBlock + K_CLIP), kClipBytes);
    if (!clip) return;
    const u8* data = mpResource->getData();
    const u8* track = ParticleTrack::resolveTrack(mpKindBlock, readLE32(clip + 28), data + mpResource->getDataSize(),
                                                  ParticleTrack::kScalarKey);
    if (!track) return;
    u32 t = trackInputEmitter(track);
    // Clock 1 is used as it is, the others one step back; a time of 0 stays 0, because t is
    // unsigned and would wrap.
    if (t != 0 && (track[3] & 7u) != 1) --t;
    f32 lo = ParticleTrack::evaluateScalarTrack(track, t, 0.0f);
    f32 hi = ParticleTrack::evaluateScalarTrack(track, t, 1.0f);
    // Leaves 0 <= lo <= hi <= 1: values of 0.6 and 0.4 become 0.6 and 0.6.
    lo = lo < 0.0f ? 0.0f : (lo > 1.0f ? 1.0f : lo);
    if (lo > hi)
        hi = lo;
    else if (hi > 1.0f)
        hi = 1.0f;
    mClipLo = lo;
    mClipHi = hi;
}

bool cEffect2DEmitter::stepEmitter(const Kernels& k) {
    mEmitterFlags ^= FLAG_TOGGLE_A | FLAG_TOGGLE_B;
    const u32 n = nextEmissionCount();
    if (n > 0) {
        for (u32 i = 0; i < n; ++i) {
            // Either all births of a step share the step's number, or each takes the number of
            // births accepted so far, in which case a refused birth does not use its number up.
            const u32 serial = (mEmitterFlags & FLAG_SERIAL_STEPS) ? mEmitSteps : mEmitted;
            cEffect2DParticle* p = allocParticle(serial);
            if (!p) continue;  // a full pool skips the birth
            if (k.mpBirth(*this, *p, k.mpContext))
                ++mEmitted;
            else
                freeParticle(p);
        }
        ++mEmitSteps;
    }
    mLiveCount = 0;
    // Newborns are already on the list, so they get their first update in the step of their birth,
    // at age 1.
    for (cEffect2DParticle* p = mpLiveHead; p;) {
        p->mStatus ^= cEffect2DParticle::STATUS_CURRENT | cEffect2DParticle::STATUS_PREVIOUS;
        p->mPosition[p->current()][0] = p->mPosition[p->previous()][0];
        p->mPosition[p->current()][1] = p->mPosition[p->previous()][1];
        ++p->mAge;
        p->mStatus &= ~cEffect2DParticle::STATUS_STEP_MASK;
        // Counted before the update, so a particle that dies in this step still counts and the
        // emitter ends in the next step at the earliest.
        ++mLiveCount;
        p = k.mpUpdate(*this, *p, k.mpContext) ? p->mpNext : freeParticle(p);
    }
    updateClipRange();
    if (mLiveCount > 0) return true;
    // Having no live particles is not the end while bursts are still to come; only a finished
    // emitter is switched off and answers false.
    if (mState & STATE_FINISHED) {
        mState = static_cast<u16>(mState & ~(STATE_ACTIVE | STATE_DRAWN | STATE_RUN));
        return false;
    }
    return true;
}
