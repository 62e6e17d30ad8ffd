/*
 * Runs a particle node whose particles are never stored: draw recomputes them from the seed, a
 * shared phase and four curves. setupBlocks must bind the data blocks before init, which loads the
 * node values from them, and allocate takes its emitter size from the capacity set there. After
 * that, prepare supplies matrix and scale, update drives the run state and the life envelope,
 * advance moves the phase, and draw reads what they left. The infinite variant keeps this control
 * flow, but fills a simulated emitter once per begin and afterwards moves its clock, matrix and
 * colours.
 */
#include "engine/effect/cParticleNode.h"

#include <algorithm>
#include <cmath>

#include "engine/base/VxBytes.h"
#include "engine/effect/GpuDirectEmitters.h"
#include "engine/effect/ParticleRandomTable.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxSinTable.h"

VX_DTI_DEFINE(cParticleNode, cParticleManager, 0);
VX_DTI_DEFINE(cParticleNodeInfinite, cParticleNode, 0);

namespace {

// Block A offsets.
constexpr u32 A_FLAGS = 8;
constexpr u32 A_CAPACITY = 12;
constexpr u32 A_RATE_BASE = 0x40;
constexpr u32 A_RATE_RANGE = 0x44;
constexpr u32 A_RESTART_DELAY = 0xAC;
// Block B offsets.
constexpr u32 B_DRAW_ID = 3;
constexpr u32 B_SIZE_BASE = 0x20;
constexpr u32 B_SIZE_RANGE = 0x24;
constexpr u32 B_BLEND_FLAGS = 0x50;
constexpr u32 B_ATLAS_GROUP = 0x52;
constexpr u32 B_ATLAS_ENTRY = 0x54;
constexpr u32 B_MAX_PATTERN = 0x5C;
// Four curves of four points, 16 bytes a point, fill 224 to 479, right up to B_NODE_WORD at 0x1E0
// (480). In order they are the centre, the extent, the colour with alpha, and size, rotation and
// pattern.
constexpr u32 B_CURVES = 224;
constexpr u32 B_NODE_WORD = 0x1E0;
constexpr u32 B_REPEAT_COUNT = 0x1E2;
constexpr u32 B_CYCLE_LENGTH = 0x1E4;
constexpr u32 B_BASIS = 0x1E8;
constexpr u32 B_SHAPE = 0x1E9;

f32 tableFloat(u32 index) { return ParticleRandomTable::floatAt(index); }

// The sine and cosine through the engine's table, the angle rounded to the
// nearest step.
f32 sinOf(f32 a) { return tableSin(a); }
f32 cosOf(f32 a) { return tableCos(a); }

f32 clampf(f32 v, f32 lo, f32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

cParticleNode::~cParticleNode() {
    if (mpEmitter) nGpuDirect::releaseEmitter(mpEmitter);
}

// Quality 0 keeps 5/16 of the particles and quality 1 keeps 9/16; a capacity of 100 becomes 31 or
// 56. The result is at least 1: a capacity of 3 at quality 0 gives 15 >> 4 = 0 and is raised to 1.
u16 cParticleNode::scaleCapacity(u16 capacity, u32 quality, bool fullQuality) {
    u32 n = capacity;
    if (!fullQuality) {
        if (quality == 0)
            n = (n * 5) >> 4;
        else if (quality == 1)
            n = (n * 9) >> 4;
    }
    return static_cast<u16>(n ? n : 1);
}

// Fails before any member changes when block A or B is missing or short. The block pointers are
// kept, not copied, so the blocks must outlive the node's use of them.
bool cParticleNode::setupBlocks(const u8* blockA, u32 sizeA, const u8* blockB, u32 sizeB, u32 quality, const u8* blockC,
                                u32 sizeC, u32 lifeKind) {
    if (!blockA || !blockB || sizeA < kBlockASize || sizeB < kBlockBSize) return false;
    // The envelope's block C: 20 bytes for the fades, 40 for the curves, 8
    // for the tracks.
    u32 life = lifeKind & 0xF;
    const u32 need = isFadeKind(life) ? 20u : isCurveKind(life) ? 40u : isTrackKind(life) ? 8u : 0u;
    // A missing or short block C does not fail the setup: the life kind falls back to 0, whose
    // alpha stays 1. loadHold relies on this, since it reads mpSubParam for the fade kinds without
    // a null check.
    if (need && (!blockC || sizeC < need)) life = 0;
    mpSubParam = life ? blockC : nullptr;
    mMode = (mMode & ~(0xFu << 12)) | (life << 12);
    mpBlockA = blockA;
    mpBlockB = blockB;
    mBlockBSize = sizeB;
    // The result may be ignored: without a draw block, drawBlock() returns null and draw skips
    // setDrawBlock.
    loadDrawBlock(blockB, sizeB);
    mQuality = static_cast<u8>(quality);
    const bool full = (readLE32(blockA + A_FLAGS) & 0x4) != 0;
    mCapacity = scaleCapacity(readLE16(blockA + A_CAPACITY), quality, full);
    mActive = mCapacity;
    switch (blockB[1]) {
        case 1: mBlendState = 23; break;
        case 2: mBlendState = 19; break;
        case 3: mBlendState = 15; break;
        default: mBlendState = 17; break;
    }
    return true;
}

// The counter moves before the read, so the first draw after init uses table entry seed + 1.
f32 cParticleNode::nextRandomFloat() { return tableFloat(++mRandomCounter); }
u32 cParticleNode::nextRandomInt() { return ParticleRandomTable::integerAt(++mRandomCounter); }

// Takes two random draws in a fixed order, rate then size, so a given seed gives the same node.
// Swapping them or adding one between would change the look of existing effects.
void cParticleNode::loadNodeData() {
    const u8* a = mpBlockA;
    const u8* b = mpBlockB;
    mRateFactor = nextRandomFloat() * readLEF32(a + A_RATE_RANGE) + readLEF32(a + A_RATE_BASE);
    const f32 r = nextRandomFloat();
    // 8.8 fixed point: a scale of 1.5 is stored as 384. The cast goes through s32 because
    // converting a negative float straight to an unsigned type is undefined.
    mSizeScale =
        static_cast<u16>(static_cast<s32>((r * readLEF32(b + B_SIZE_RANGE) + readLEF32(b + B_SIZE_BASE)) * 256.0f));
    mRate = 1.0f;
    for (u32 c = 0; c < 4; ++c)
        for (u32 k = 0; k < 4; ++k) {
            const u8* p = b + B_CURVES + (c * 4 + k) * 16;
            mCurves[c][k] = {readLEF32(p), readLEF32(p + 4), readLEF32(p + 8), readLEF32(p + 12)};
        }
    const u16 blend = readLE16(b + B_BLEND_FLAGS);
    // The draw id goes in from bit 5 up, and blend flag bits 8, 9 and 12 move to bits 26, 27 and
    // 28.
    mDrawWord = (u32{b[B_DRAW_ID]} << 5) | ((blend & 0x100) ? 1u << 26 : 0) | ((blend & 0x200) ? 2u << 26 : 0) |
        ((blend & 0x1000) ? 4u << 26 : 0);
    mCycleLength = readLE16(b + B_CYCLE_LENGTH);
    // The phase gains 2 / cycle per unit of frameStep: a cycle of 60 takes 30 units to raise it by
    // 1. A cycle of 0 would divide by zero and takes a speed of 1 instead.
    mPhaseSpeed = mCycleLength ? 2.0f / static_cast<f32>(mCycleLength) : 1.0f;
    mRepeatCount = readLE16(b + B_REPEAT_COUNT);
    mBasis = b[B_BASIS];
    const f32 maxPattern = readLEF32(b + B_MAX_PATTERN);
    // Limited to 0-255 before the cast, since a float outside the range of u8 has no defined
    // conversion.
    mMaxPattern = maxPattern > 0.0f ? static_cast<u8>(maxPattern < 255.0f ? maxPattern : 255.0f) : 0;
    mShape = b[B_SHAPE];
}

// Without block B the run state is reset but no node data is loaded.
void cParticleNode::init(u16 seed, u16 textureWidth, const u8* atlas, u32 atlasSize, u16 textureHeight) {
    mTextureWidth = textureWidth;
    mTextureHeight = textureHeight ? textureHeight : textureWidth;
    mSeed = seed;
    mRandomCounter = seed;
    mFlags = FLAG_ALIVE;
    mRunState = STATE_START;
    mAlpha = 1.0f;
    mAlive = true;
    mStepCount = 0;
    loadHold();
    if (!mpBlockB) return;
    loadNodeData();
    // Without an atlas: the whole texture width, one pattern.
    mPatternX = 0;
    mPatternY = 0;
    mPatternWidth = textureWidth;
    mPatternColumns = 1;
    mPatternCount = 1;
    const u32 word = readLE32(mpBlockB + B_NODE_WORD);
    // Both bits are cleared first so that a second init does not inherit them; applyAtlas sets the
    // group bit again only when the group lies inside the atlas.
    mNodeFlags = static_cast<u8>(mNodeFlags & ~(NODE_PHASE_ZERO | NODE_ATLAS_GROUP));
    if (atlas) applyAtlas(atlas, atlasSize, (word & 0x2) != 0);
    if (word & 0x1) mNodeFlags |= NODE_PHASE_ZERO;
    // Bit 0 is the curve basis and bit 1 says that the patterns come from a whole group. draw adds
    // 4 for a wrapping pass and tests these bits.
    mVariant = static_cast<u8>((mBasis ? 1 : 0) | ((mNodeFlags & NODE_ATLAS_GROUP) ? 2 : 0));
    // Comes after loadNodeData because the run's start depends on the repeat count and on the
    // phase flag read above.
    resetRun();
}

void cParticleNode::applyAtlas(const u8* atlas, u32 atlasSize, bool wholeGroup) {
    // Groups of 32 bytes: u32 offset of the entry table, then i32 x at 16,
    // i32 y at 20, u16 columns, count and width at 24, 26 and 28; entries of
    // 24 bytes begin with i16 x, i16 y and u16 width. A group or entry
    // outside the atlas leaves the defaults.
    const u32 group = mpBlockB[B_ATLAS_GROUP];
    const u64 at = u64{group} * 32;
    if (at + 32 > atlasSize) return;
    const u8* g = atlas + at;
    if (wholeGroup) {
        mNodeFlags |= NODE_ATLAS_GROUP;
        mPatternX = static_cast<s32>(readLE32(g + 16));
        mPatternY = static_cast<s32>(readLE32(g + 20));
        mPatternColumns = readLE16(g + 24);
        mPatternCount = readLE16(g + 26);
        mPatternWidth = readLE16(g + 28);
        return;
    }
    // Summed in 64 bits so that a large offset cannot wrap round and pass the bounds check below,
    // which covers the six bytes read.
    const u64 entry = u64{readLE32(g)} + u64{readLE16(mpBlockB + B_ATLAS_ENTRY)} * 24;
    if (entry + 6 > atlasSize) return;
    // The cast through s16 keeps the sign: 0xFFFF becomes -1, not 65535.
    mPatternX = static_cast<s16>(readLE16(atlas + entry));
    mPatternY = static_cast<s16>(readLE16(atlas + entry + 2));
    mPatternWidth = readLE16(atlas + entry + 4);
    mPatternColumns = 1;
    mPatternCount = 1;
}

// A repeat count of 0 runs endlessly; a count of 3 leaves 2 repeats after the first pass. Starting
// at phase -1 lets the particles appear one by one, as each needs table value + phase to reach 0;
// starting at 0 shows them spread over their lives at once.
void cParticleNode::repeatReset() {
    if (mRepeatCount) {
        mNodeFlags = static_cast<u8>(mNodeFlags & ~NODE_ENDLESS);
        mRepeatsLeft = static_cast<u16>(mRepeatCount - 1);
    } else {
        mNodeFlags |= NODE_ENDLESS;
        mRepeatsLeft = 0;
    }
    mPhase = (mNodeFlags & NODE_PHASE_ZERO) ? 0.0f : -1.0f;
    for (f32& w : mViewWeights) w = 1.0f;
}

// Calling it again keeps the existing emitter, whose size stays the capacity of the first
// successful call.
bool cParticleNode::allocate() {
    if (!mpEmitter) mpEmitter = nGpuDirect::createEmitter(mCapacity);
    return mpEmitter != nullptr;
}

void cParticleNode::loadHold() {
    // The fades hold until stopped by block C's word 12 bit 0; every other
    // kind holds.
    const u32 life = (mMode >> 12) & 0xF;
    const bool hold = isFadeKind(life) ? (readLE32(mpSubParam + 12) & 1u) != 0 : true;
    mMode = hold ? (mMode | MODE_HOLD) : (mMode & ~MODE_HOLD);
}

// Track offsets count from the start of block B, and its end is passed along as the limit for the
// track.
const u8* cParticleNode::lifeTrack(u32 offset) const {
    if (!mpBlockB) return nullptr;
    return ParticleTrack::resolveTrack(mpBlockB, offset, mpBlockB + mBlockBSize, ParticleTrack::kScalarKey);
}

// One particle record stands for the whole node: its envelope supplies the alpha that draw applies
// to every particle. The age goes up before updateLife because a track may take it as input.
bool cParticleNode::stepLife() {
    ParticleRecord* p = workParticle();
    // The slots flip; the new current position starts as the previous one.
    p->mBufferSelect =
        static_cast<u8>(p->mBufferSelect ^ (ParticleRecord::SELECT_CURRENT | ParticleRecord::SELECT_PREVIOUS));
    p->mPos[p->current()] = p->mPos[p->previous()];
    p->mPos[p->current()].w = 0.0f;
    p->mDirFlags = 0;
    ++p->mAge;
    const bool alive = updateLife(p);
    if (alive) p->mDirFlags |= ParticleRecord::DIR_APPEAR;
    mAlpha = *envelopeOf(p);
    return alive;
}

// Keeps the rate and size drawn at init. The hold bit and repeat count are read again from the
// blocks because stop may have cleared the one and overwritten the other.
void cParticleNode::restart() {
    mFlags = FLAG_ALIVE;
    mRunState = STATE_START;
    mAlive = true;
    mAlpha = 1.0f;
    mStepCount = 0;
    loadHold();
    if (mpBlockB) mRepeatCount = readLE16(mpBlockB + B_REPEAT_COUNT);
    resetRun();
}

// Block A's flag bit 1 turns a stop into a wait followed by a new start, unless endHolds is set.
// Bit 0 also asks for the fade-out to begin now.
void cParticleNode::stop(bool endHolds) {
    // Ending the holds lets held particles fade out.
    if (endHolds) mMode &= ~MODE_HOLD;
    const u32 blockFlags = mpBlockA ? readLE32(mpBlockA + A_FLAGS) : 0;
    if (blockFlags & 0x1) mFlags |= FLAG_FADE_NOW;
    if (!(blockFlags & 0x2) || endHolds) {
        mFlags |= FLAG_STOPPING | 0x4;
        mRunState = STATE_STOPPING;
        if (mNodeFlags & NODE_ENDLESS) {
            // Let the running pass complete.
            mNodeFlags = static_cast<u8>(mNodeFlags & ~NODE_ENDLESS);
            // With 1 of 2 repeats left the current pass still wraps, and one last pass follows in
            // which particles finish the life they are in and are not reborn.
            mRepeatCount = 2;
            mRepeatsLeft = 1;
        }
    } else {
        mRunState = STATE_WAITING;
    }
}

// Matrix and rate are rebuilt from the arguments on every call, so the scale does not build up
// from frame to frame. Rows 0-2 are scaled and row 3, the translation, is left alone.
void cParticleNode::prepare(f32 timeScale, f32 emitterScale, const VxMatrix& emitterMatrix,
                            const VxVector4& emitterScaleVector, bool scaleByEmitter) {
    mRate = mRateFactor * timeScale;
    mNodeMatrix = emitterMatrix;
    mEmitterScale = emitterScaleVector;
    if (scaleByEmitter) {
        const f32 s[3] = {emitterScaleVector.x, emitterScaleVector.y, emitterScaleVector.z};
        for (u32 r = 0; r < 3; ++r)
            for (u32 c = 0; c < 4; ++c) mNodeMatrix.m[r][c] *= s[r];
        mRate *= emitterScale;
    }
    updateAlphaRange(mpBlockB, mBlockBSize);
    mFlags |= FLAG_PREPARED;
}

// The cases fall through on purpose: with a start delay of 0, a single call goes from start to the
// first life step. With a delay of 2, two calls count down and the third begins. Returns false
// once a stopped node has nothing active.
bool cParticleNode::update(u16 startDelay) {
    switch (mRunState) {
        case STATE_START:
            mDelay = startDelay;
            mRunState = STATE_DELAY;
            [[fallthrough]];
        case STATE_DELAY:
            if (mDelay > 0) {
                --mDelay;
                break;
            }
            mRunState = STATE_BEGIN;
            [[fallthrough]];
        case STATE_BEGIN:
            beginPass();
            resetParticle(workParticle());
            mRunState = STATE_RUNNING;
            [[fallthrough]];
        case STATE_RUNNING:
        case STATE_STOPPING: {
            mAlive = stepLife();
            const bool passing = (mNodeFlags & NODE_ENDLESS) || mRepeatsLeft != 0 || mPhase < 1.0f;
            // All or nothing: either the full capacity or 0. If the passes run out while the
            // envelope still holds, nothing is drawn, yet update keeps returning true until the
            // node is stopped.
            mActive = (mAlive && (mFlags & FLAG_ACTIVE) && passing) ? mCapacity : 0;
            // A finished envelope stops the node itself. As mActive is already 0 here, a node that
            // does not wait for a new start ends in this same call.
            if (!mAlive) stop(false);
            break;
        }
        case STATE_WAITING: {
            // The restart delay is picked here, but its countdown starts with the next update.
            const u32 R = nextRandomInt();
            mDelay = static_cast<u16>(mpBlockA ? ParticleTrack::readRangedPair(mpBlockA + A_RESTART_DELAY, R) : 0);
            mRunState = STATE_DELAY;
            break;
        }
        default: break;
    }
    // Cleared after the life step, so a fade request made by stop between updates reaches a single
    // step.
    mFlags &= ~(FLAG_FADE_NOW | (1u << 30));
    ++mStepCount;
    if (mActive == 0 && (mFlags & FLAG_STOPPING) && (mFlags & 0x4)) {
        mFlags &= ~0x7u;
        return false;
    }
    return true;
}

// A phase of 1.25 with 2 repeats left becomes 0.25 with 1 left. Once no repeats are left the phase
// is not wrapped and runs past 1, which is how update sees the end.
void cParticleNode::advance(f32 frameStep) {
    if (mRunState != STATE_RUNNING && mRunState != STATE_STOPPING) return;
    mPhase += frameStep * mPhaseSpeed;
    if (mNodeFlags & NODE_ENDLESS) {
        mPhase -= std::trunc(mPhase);
        return;
    }
    if (mRepeatsLeft != 0 && mPhase >= 1.0f) {
        const f32 whole = std::trunc(mPhase);
        mPhase -= whole;
        // Compared before subtracting because a long step can span more passes than are left:
        // phase 2.3 with 1 left gives 0, where the subtraction would wrap the u16.
        mRepeatsLeft =
            whole >= static_cast<f32>(mRepeatsLeft) ? 0 : static_cast<u16>(mRepeatsLeft - static_cast<u16>(whole));
    }
}

// Must follow prepare, which overwrites the whole matrix.
void cParticleNode::shiftOrigin(const VxVector4& v) {
    mNodeMatrix.m[3][0] += v.x;
    mNodeMatrix.m[3][1] += v.y;
    mNodeMatrix.m[3][2] += v.z;
}

VxVector4 cParticleNode::evaluateCurve(const VxVector4 points[4], u8 basis, f32 u) {
    VxVector4 c[4];
    if (basis == 0) {
        ParticleTrack::cubicBezierVector(c, points[0], points[1], points[2], points[3]);
        return ParticleTrack::evaluateCubicVector(c, u);
    }
    ParticleTrack::cubicCoefficients(c, points[0], points[1], points[2], points[3]);
    // In this basis the parameter runs from 0 to 3 over the four points, so u = 0.5 is evaluated
    // at 1.5.
    return ParticleTrack::evaluateCubicVector(c, 3.0f * u);
}

bool cParticleNode::drawGate(const DrawPass& pass) const {
    return mActive != 0 && (mRunState == STATE_RUNNING || mRunState == STATE_STOPPING) && mRate != 0.0f &&
        mAlpha != 0.0f && !pass.mCulled;
}

u32 cParticleNode::draw(cDraw* drawContext, const DrawPass& pass, u32 sortKey) {
    if (!mpEmitter || !drawGate(pass)) return 0;
    const f32 weight = pass.mViewport < kViewports ? mViewWeights[pass.mViewport] : 1.0f;
    // The view weight thins the particles: 100 active at 0.5 draws 50. The highest indices drop
    // out, while the rest keep their table entries and so do not jump.
    const u32 n = static_cast<u32>(static_cast<f32>(mActive) * weight);
    if (n == 0) return 0;

    const bool endless = (mNodeFlags & NODE_ENDLESS) != 0;
    const u32 index = mVariant + ((endless || (mRepeatsLeft > 0 && mRepeatsLeft < mRepeatCount)) ? 4u : 0u);
    const bool wrapping = (index & 4) != 0;
    const bool withPattern = (index & 2) != 0;
    // A draw weight of 256 counts as full: alpha 0.5 at weight 128 gives 0.25.
    const f32 alphaScale = mAlpha * static_cast<f32>(pass.mDrawWeight) / 256.0f;

    u32 added = 0;
    bool begun = false;
    for (u32 g = n; g >= 1; --g) {
        // The table entry gives each particle its own offset in the cycle. With 0.5 at phase 0.8,
        // t is 1.3 and a wrapping pass shows the particle at u = 0.3 of its next life; with a
        // negative t it is not yet born.
        const f32 t = tableFloat(mSeed + g) + mPhase;
        const f32 u = t - std::trunc(t);
        bool accept;
        if (wrapping)
            accept = u >= 0.0f;
        else if (mRepeatsLeft != 0)
            accept = t >= 0.0f;
        else
            accept = t < 1.0f && (mRepeatCount != 1 || t >= 0.0f);
        if (!accept) continue;

        const VxVector4 colour = evaluateCurve(mCurves[2], mBasis, u);
        const f32 ch[3] = {clampf(colour.x, 0.0f, 255.0f), clampf(colour.y, 0.0f, 255.0f),
                           clampf(colour.z, 0.0f, 255.0f)};
        const u32 alpha = static_cast<u32>(clampf(colour.w, 0.0f, 255.0f) * alphaScale);
        // Tested before begin, so a frame without visible particles leaves the emitter untouched.
        if ((alpha & 0xFF) == 0) continue;

        if (!begun) {
            if (mpEmitter->begin(drawContext) != 0) return 0;
            begun = true;
        }

        const VxVector4 size = evaluateCurve(mCurves[3], mBasis, u);
        GpuParticleRecord rec{};
        rec.mColor = static_cast<u32>(ch[0]) | (static_cast<u32>(ch[1]) << 8) | (static_cast<u32>(ch[2]) << 16) |
            ((alpha & 0xFF) << 24);
        rec.mSize = static_cast<u16>(static_cast<s32>(size.x * mRate * 256.0f));
        // A full turn is 4096 steps: half a turn is 2048. A quarter turn backwards is -1024, whose
        // low 12 bits read 3072, the same angle.
        rec.mRotation = static_cast<u16>(static_cast<s32>(size.y * 4096.0f / kVxTwoPi));
        if (withPattern) {
            const f32 z = size.z < 0.0f ? 0.0f : std::trunc(size.z);
            rec.mPattern = static_cast<u16>(z > static_cast<f32>(mMaxPattern) ? mMaxPattern : static_cast<u32>(z));
        }
        rec.mSizeScale = mSizeScale;

        const VxVector4 c = evaluateCurve(mCurves[0], mBasis, u);
        const VxVector4 e = evaluateCurve(mCurves[1], mBasis, u);
        // Read by index without moving mRandomCounter, so a particle keeps its place relative to
        // the curves on every draw.
        const u32 base = mSeed + 2 * g;
        VxVector4 local;
        if (mShape == 0) {
            local = {c.x + (2.0f * tableFloat(base) - 1.0f) * e.x, c.y + (2.0f * tableFloat(base + 2) - 1.0f) * e.y,
                     c.z + (2.0f * tableFloat(base + 4) - 1.0f) * e.z, 0.0f};
        } else {
            // Places the point inside an ellipsoid with the half-axes e around c. Taking the sine
            // of the random value crowds the points towards the outside.
            const f32 theta = kVxPi * tableFloat(base);
            const f32 phi = kVxTwoPi * tableFloat(base + 2);
            const f32 s = sinOf(kVxPi * 0.5f * tableFloat(base + 4));
            const f32 h = sinOf(kVxPi * 0.5f * tableFloat(base + 6));
            local = {c.x + e.x * (2.0f * s - 1.0f) * sinOf(phi) * sinOf(theta), c.y + h * e.y * cosOf(theta),
                     c.z + e.z * (2.0f * s - 1.0f) * cosOf(phi) * sinOf(theta), 0.0f};
        }
        const VxVector4 world = vxTransformPoint(local, mNodeMatrix);
        rec.x = world.x;
        rec.y = world.y;
        rec.z = world.z;
        // Only accepted records are counted, so submit is given the number the emitter really
        // took.
        if (mpEmitter->add(drawContext, rec)) ++added;
    }
    if (!begun) return 0;
    GpuParticleGrid grid;
    grid.mpTextures = mpTextures;
    grid.mOriginX = mPatternX;
    grid.mOriginY = mPatternY;
    grid.mWidth = mPatternWidth;
    grid.mColumns = mPatternColumns;
    grid.mCount = mPatternCount;
    mpEmitter->setGrid(drawContext, grid);
    if (const u8* block = drawBlock()) mpEmitter->setDrawBlock(drawContext, block, mDrawBlockSize);
    mpEmitter->submit(drawContext, mBlendState, added, mDrawWord, mDrawState, sortKey);
    return added;
}

// ---- The node simulated on the GPU ----

namespace {
constexpr u32 B_START_SIZE = 0x28;
constexpr u32 B_START_SIZE_RANGE = 0x2C;
// Shares its offset with B_ATLAS_ENTRY: the simulated node reads the low byte there as its first
// pattern.
constexpr u32 B_PATTERN_BASE = 0x54;
constexpr u32 B_PATTERN_RANGE = 0x56;
constexpr u32 B_LIFE_RANGE = 0x1E6;
constexpr u32 B_SPEED_BASE = 0x1F0;
constexpr u32 B_SPEED_RANGE = 0x1F4;
constexpr f32 kTimeWrap = 65535.0f;
}  // namespace

cParticleNodeInfinite::~cParticleNodeInfinite() {
    if (mpSimulated) nGpuDirect::releaseSimulatedEmitter(mpSimulated);
}

// The base emitter is not created here, so the base destructor has nothing to release for this
// kind.
bool cParticleNodeInfinite::allocate() {
    if (!mpSimulated) mpSimulated = nGpuDirect::createSimulatedEmitter(mCapacity);
    return mpSimulated != nullptr;
}

// Ignores the block's repeat count: this kind is endless until stop clears the flag.
void cParticleNodeInfinite::resetRun() {
    mNodeFlags |= NODE_ENDLESS;
    mRepeatsLeft = 0;
    for (f32& w : mViewWeights) w = 1.0f;
}

void cParticleNodeInfinite::beginPass() {
    resetRun();
    spawnOnGpu();
}

void cParticleNode::setEmitterTexture(GpuSimulatedEmitter* e) const {
    e->mpTexture = mpTextures;
    const u32 columns = mPatternColumns ? mPatternColumns : 1;
    // Rounded up so that the last row may be partly filled: 10 patterns in 4 columns make 3 rows
    // and 12 cells.
    const u32 rows = std::max<u32>((u32{mPatternCount} + columns - 1) / columns, 1);
    const u32 cells = columns * rows;
    e->mColumns = static_cast<u16>(columns);
    e->mRows = static_cast<u16>(rows);
    e->mPatternCount = static_cast<u16>(mPatternCount == 0 || mPatternCount > cells ? cells : mPatternCount);
    const f32 iw = mTextureWidth ? 1.0f / static_cast<f32>(mTextureWidth) : 0.0f;
    const f32 ih = mTextureHeight ? 1.0f / static_cast<f32>(mTextureHeight) : 0.0f;
    // The grid's edges as fractions of the texture. With x 64, width 32 and 4 columns in a 256
    // wide texture, left is 0.25 and right 0.75. Cells are square, so the width also sets the row
    // height.
    e->mRect[0] = static_cast<f32>(mPatternX) * iw;
    e->mRect[1] = static_cast<f32>(mPatternY) * ih;
    e->mRect[2] = static_cast<f32>(mPatternX + static_cast<s32>(columns * mPatternWidth)) * iw;
    e->mRect[3] = static_cast<f32>(mPatternY + static_cast<s32>(rows * mPatternWidth)) * ih;
}

// Uses mEmitterScale and mRate, so prepare has to run before the update that begins the pass. The
// sizes are fixed here: a later rate does not resize particles, though a rate of 0 still hides
// them in drawGate.
void cParticleNodeInfinite::spawnOnGpu() {
    GpuSimulatedEmitter* e = mpSimulated;
    if (!e || !mpBlockB) return;
    const u8* b = mpBlockB;
    e->mTimeLimit = kTimeWrap;
    e->mMode[0] = 3;
    e->mMode[1] = 1;
    e->mBezierBasis = mBasis == 0;
    setEmitterTexture(e);
    const f32 half[3] = {mEmitterScale.x * 0.5f, mEmitterScale.y * 0.5f, mEmitterScale.z * 0.5f};
    for (u32 k = 0; k < 4; ++k) {
        const VxVector4& c = mCurves[0][k];
        const VxVector4& x = mCurves[1][k];
        const f32 cv[4] = {c.x, c.y, c.z, c.w};
        const f32 xv[4] = {x.x * half[0], x.y * half[1], x.z * half[2], x.w};
        for (u32 j = 0; j < 4; ++j) {
            e->mCurve[0][k][j] = cv[j];
            e->mCurve[1][k][j] = xv[j];
        }
    }

    const f32 sizeA = readLEF32(b + B_START_SIZE) * mPatternWidth * mRate;
    const f32 sizeB = (readLEF32(b + B_START_SIZE) + readLEF32(b + B_START_SIZE_RANGE)) * mPatternWidth * mRate;
    // Put in order because the range may be negative: start 1, range -0.5, width 32 and rate 1
    // give 16 to 32, and a table value of 0.5 picks 24.
    const f32 lo = sizeA < sizeB ? sizeA : sizeB, hi = sizeA < sizeB ? sizeB : sizeA;
    const u16 lifeRange = readLE16(b + B_LIFE_RANGE);
    const u16 patternRange = readLE16(b + B_PATTERN_RANGE);
    for (u32 i = 0; i < mCapacity; ++i) {
        auto r = [&](u32 k) { return tableFloat(mSeed + i + k); };
        auto q = [&](u32 k) { return tableFloat(mSeed + 2 * i + k); };
        GpuSimulatedParticle p{};
        if (mShape == 0) {
            p.mOffset[0] = 2.0f * q(0) - 1.0f;
            p.mOffset[1] = 2.0f * q(2) - 1.0f;
            p.mOffset[2] = 2.0f * q(4) - 1.0f;
        } else {
            const f32 theta = kVxPi * q(0), phi = kVxTwoPi * q(2);
            const f32 s = sinOf(kVxPi * 0.5f * q(4)), h = sinOf(kVxPi * 0.5f * q(6));
            p.mOffset[0] = (2.0f * s - 1.0f) * sinOf(phi) * sinOf(theta);
            p.mOffset[1] = h * cosOf(theta);
            p.mOffset[2] = (2.0f * s - 1.0f) * cosOf(phi) * sinOf(theta);
        }
        p.mColor = 0xFFFFFFFFu;
        p.mSize = static_cast<u16>(static_cast<s32>(r(3) * (hi - lo) + lo));
        // A cycle of 60 with a range of 30 and a table value of 0.5 lives 75.
        p.mLife = static_cast<u16>(mCycleLength + static_cast<u32>(r(4) * static_cast<f32>(lifeRange)));
        // Start ages are spread over the cycle so that the particles do not all begin together.
        p.mStartAge = static_cast<u16>(static_cast<u32>(r(0) * static_cast<f32>(mCycleLength)));
        p.mPattern = static_cast<u8>(
            ParticleTrack::rangedU16(b[B_PATTERN_BASE], patternRange, ParticleRandomTable::integerAt(mSeed + i + 5)));
        p.mFlag = 1;
        p.mSpeed = r(6) * readLEF32(b + B_SPEED_RANGE) + readLEF32(b + B_SPEED_BASE);
        p.mSizeScale = mSizeScale;
        if (e->addParticle(p) != 0) break;
    }
}

void cParticleNodeInfinite::advance(f32 frameStep) {
    if (mRunState != STATE_RUNNING && mRunState != STATE_STOPPING) return;
    cParticleNode::advance(frameStep);
    if (!mpSimulated) return;
    // Twice the step, matching the 2 / cycle phase speed set in loadNodeData.
    f32 t = mpSimulated->mTime + frameStep * 2.0f;
    t -= std::floor(t / kTimeWrap) * kTimeWrap;
    // A tiny negative time plus 65535 can round to exactly 65535 in a float; this brings it back
    // to 0 and keeps the clock below the limit.
    mpSimulated->mTime = t >= kTimeWrap ? 0.0f : t;
    // Copied on every running step, so prepare and shiftOrigin must come first to show in the same
    // frame.
    for (u32 rr = 0; rr < 4; ++rr)
        for (u32 c = 0; c < 4; ++c) mpSimulated->mWorld[rr][c] = mNodeMatrix.m[rr][c];
}

u32 cParticleNodeInfinite::draw(cDraw* drawContext, const DrawPass& pass, u32 sortKey) {
    if (!mpSimulated || !drawGate(pass)) return 0;
    const f32 weight = pass.mViewport < kViewports ? mViewWeights[pass.mViewport] : 1.0f;
    const u32 n = static_cast<u32>(static_cast<f32>(mCapacity) * weight);
    if (n == 0) return 0;
    const f32 alphaScale = mAlpha * static_cast<f32>(pass.mDrawWeight) / 256.0f;
    // Scaling the alpha of the four control points scales the whole curve, because a curve is
    // linear in its points. The node can thus fade without touching its particles.
    for (u32 i = 0; i < 4; ++i) {
        const VxVector4& c = mCurves[2][i];
        const f32 colour[4] = {c.x, c.y, c.z, c.w * alphaScale};
        nGpuDirect::setColorPoint(mpSimulated, i, colour);
    }
    mpSimulated->submit(drawContext, mBlendState, n, mDrawWord, mDrawState, sortKey);
    return n;
}
