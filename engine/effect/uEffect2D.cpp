/*
 * Plays a 2D effect resource as a unit. start() picks the entries that match the group and
 * material masks, builds one emitter with its particle pool for each in a single memory block, and
 * sets them up from the resource. On the unit passes move() handles late starts and kill numbers,
 * while update() follows the parent, turns elapsed time into whole effect frames and steps every
 * active emitter that many times. Emitters see the unit through mOwner, which syncOwner() refills
 * before they are stepped. draw() turns camera distance into an alpha, works out the screen scale
 * and origin, and hands each emitter to Effect2DDraw. The unit ends, or sleeps in scheduler mode,
 * once no emitter is left alive.
 */
#include "engine/effect/uEffect2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "engine/app/sMain.h"
#include "engine/base/VxBytes.h"
#include "engine/core/VxPropertyList.h"
#include "engine/effect/Effect2DDraw.h"
#include "engine/effect/ParticleView.h"
#include "engine/effect/rEffect2D.h"
#include "engine/effect/sEffect.h"
#include "engine/model/rModel.h"
#include "engine/model/uBaseModel.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/sPrimitive.h"

VX_DTI_DEFINE(uEffect2D, uCoord, 0);

namespace {

// Data block fields.
constexpr u32 D_DRAW_MODE = 0;
constexpr u32 D_TARGET_SET = 1;
// 16 bits: 0x1 turns the distance fade on, 0x2 makes the view bits count, and 0x400 and 0x800
// replace the near and far ramps of the fade with a hard cut.
constexpr u32 D_FLAGS = 2;
constexpr u32 D_PRIORITY = 4;
constexpr u32 D_BASE_COLOUR = 8;
constexpr u32 D_NORMAL_COLOUR = 12;
constexpr u32 D_MASK_ALPHA = 29;
constexpr u32 D_VIEW_BITS = 30;
// Four floats in rising order of distance: invisible up to the first, full from the second to the
// third, invisible again from the fourth (see fadeAt).
constexpr u32 D_FADE = 48;
// The entry list starts right where the settings end, so both constants have to move together.
constexpr u32 kSettingsBytes = 448;
constexpr u32 kEffect2DEntryList = 448;
constexpr u32 kEffect2DEntryBytes = 16;

f32 effect2DMainFps() {
    sMain* main = sMain::getInstance();
    return main ? main->mFps : 60.0f;
}

// Rounds up to a multiple of 16: 1000 gives 1008, 1008 stays. The sum is made in 64 bits but the
// result is cut to 32, so callers keep the input below that range.
u32 effect2DAlign16(u64 n) { return static_cast<u32>((n + 15) & ~u64{15}); }

// Turns the data's one-byte code into the primitive system's target set number. Any code other
// than 1 to 3, 0 included, takes 17.
u32 targetSetOf(u32 code) {
    switch (code) {
        case 1: return 23;
        case 2: return 19;
        case 3: return 15;
        default: return 17;
    }
}

// Bytes each particle carries for its envelope. Mode 0 and unknown modes carry none.
u32 envelopeAreaSize(u32 mode) {
    if (mode >= 1 && mode <= 6) return 16;
    return mode == 7 || mode == 8 ? 48 : 0;
}

// Bytes each particle carries for its motion. Unlike the envelope, mode 0 is a real mode here and
// takes 16 bytes.
u32 motionAreaSize(u32 mode) {
    if (mode == 0 || mode == 3) return 16;
    return mode == 1 || mode == 2 ? 64 : 0;
}

// The births and steps of the entries' kinds.
bool birthKernel(cEffect2DEmitter& e, cEffect2DParticle& p, void*) { return e.birthParticle(p); }

// Both kernels ignore the context pointer; they only forward to the particle's own emitter.
bool updateKernel(cEffect2DEmitter& e, cEffect2DParticle& p, void*) { return e.stepParticle(p); }

}  // namespace

uEffect2D::uEffect2D() {
    mDrawMode = 0;
    mBaseFps = effect2DMainFps();
    const sEffect* fx = sEffect::getInstance();
    // The size adjust type sits in a 4-bit field and is 3 (the smaller of the two screen ratios,
    // see screenScale) when there is no effect system.
    mStateWord = (1u << STATE_PATH_SHIFT) | (((fx ? fx->mDefaultSizeAdjustType : 3u) & 0xF) << STATE_SIZE_ADJUST_SHIFT);
    mKernels = {&birthKernel, &updateKernel, this};
}

uEffect2D::~uEffect2D() {
    // Emitters are set up from the resource and keep a pointer to it, so they go before its
    // reference is dropped.
    destroyEmitters();
    if (mpEffect2D) mpEffect2D->release();
    mpEffect2D = nullptr;
}

// ---- Sizing ----

u32 uEffect2D::getKindExtraSize(u32 kind, const u8* params) {
    // Extra bytes per particle for the entry's kind. Kinds 1 to 3 hold a type nibble and a point
    // count n: with n = 5, type 1 takes 16 * 5 + 32 = 112 bytes, type 2 takes 96, and any other
    // type 24 * 5 = 120, rounded up to 128. A count of 0 takes nothing. Reads params unchecked, so
    // the caller must have tested the range, as getEntrySize does.
    if (!params || kind == 0 || kind > 4) return 0;
    if (kind == 4) return readLE32(params + 280) != 0 ? 32 : 0;
    const u32 at = kind == 3 ? 80 : 368;
    const u32 c = params[at] & 0xF, n = params[at + 1];
    if (n == 0) return 0;
    if (c == 1) return 16 * n + 32;
    if (c == 2) return 16 * n + 16;
    return effect2DAlign16(24 * n);
}

// Gives the particle count of an entry and the bytes of one particle. On false the outputs are
// left untouched, and start() then refuses the whole effect. Offsets are added in 64 bits so that
// a large one cannot wrap past the range tests.
bool uEffect2D::getEntrySize(u32 entry, u32* count, u32* size) const {
    if (!mpEffect2D || !mpEffect2D->getData() || entry >= mpEffect2D->getEntryCount()) return false;
    const u8* data = mpEffect2D->getData();
    const u32 bytes = mpEffect2D->getDataSize();
    const u64 at = kEffect2DEntryList + u64{entry} * kEffect2DEntryBytes;
    if (at + kEffect2DEntryBytes > bytes) return false;
    // Words are packed: the low byte is a kind or mode and the upper 24 bits an offset from the
    // start of the data. w0 leads to the entry header, w1 to the kind parameters.
    const u32 w0 = readLE32(data + at), w1 = readLE32(data + at + 4);
    const u32 w2 = readLE32(data + at + 8), w3 = readLE32(data + at + 12);
    const u32 kind = w1 & 0xFF;
    // The header needs 12 bytes because the particle count is read at +8; offset 0 means there is
    // no header.
    if (kind > 4 || (w0 >> 8) == 0 || (w0 >> 8) + u64{12} > bytes) return false;
    // The sizing reads up to +284 of the kind parameters (kind 4) or the
    // pair at +368 (kinds 1, 2); a block that ends sooner sizes as none.
    const u8* kindParams = nullptr;
    if ((w1 >> 8) != 0) {
        // Each limit is the last field getKindExtraSize reads plus its width: 280 + 4, 80 + 2 or
        // 368 + 2. An offset of 0 skips this, leaves kindParams null and adds no extra bytes,
        // while a range that overruns the data fails the entry.
        const u64 need = kind == 4 ? 284 : (kind == 3 ? 82 : 370);
        if ((w1 >> 8) + need > bytes) return false;
        kindParams = data + (w1 >> 8);
    }
    *count = readLE32(data + (w0 >> 8) + 8);
    *size = cEffect2DEmitter::baseSize(kind) + getKindExtraSize(kind, kindParams) + envelopeAreaSize(w2 & 0xFF) +
        motionAreaSize(w3 & 0xFF);
    return true;
}

bool uEffect2D::isEntryEnabled(u32 entry) const {
    if (!mpEffect2D || !mpEffect2D->getData() || entry >= mpEffect2D->getEntryCount()) return false;
    const u8* data = mpEffect2D->getData();
    const u32 bytes = mpEffect2D->getDataSize();
    const u64 at = kEffect2DEntryList + u64{entry} * kEffect2DEntryBytes;
    if (at + kEffect2DEntryBytes > bytes) return false;
    const u32 base = readLE32(data + at) >> 8;
    if (base == 0 || base + u64{8} > bytes) return false;
    // Both masks must share at least one bit with the unit's. An entry with group mask 4 plays
    // when mGroupFlag is 6, but not when it is 3; an entry with a zero mask never plays.
    return (readLE32(data + base) & mGroupFlag) != 0 && (readLE32(data + base + 4) & mMaterialFlag) != 0;
}

// ---- Resource and start ----

void uEffect2D::setResource(rEffect2D* resource) {
    // The old emitters still point to the old resource, so they are destroyed before it is
    // released.
    destroyEmitters();
    mStateWord &= ~(STATE_STARTED | STATE_TARGETS);
    if (mpEffect2D) mpEffect2D->release();
    mpEffect2D = resource;
    if (!resource) {
        mModeFlags |= MODE_ERROR_NO_DATA;
        mBaseFps = effect2DMainFps();
        return;
    }
    resource->addRef();
    mBaseFps = resource->getBaseFps();
    // The fixed settings are read only when the data covers all of them; otherwise the priority
    // and view mask keep their values.
    if (const u8* data = resource->getData(); data && resource->getDataSize() >= kSettingsBytes) {
        mDrawPriority = readLE32(data + D_PRIORITY);
        if (readLE16(data + D_FLAGS) & 0x2) setDrawView(readLE16(data + D_VIEW_BITS) & 0x3FFF);
    }
    // In scheduler mode the start is left to the next move(), which starts any unit that has a
    // resource but is not started. A start that fails here is tried again there, and a second
    // failure ends the unit.
    if (!(mModeFlags & MODE_SCHEDULER)) start();
}

void uEffect2D::resetTime() {
    // Clears the sleep, restart, terminate and error bits but keeps the modes chosen by the user,
    // such as scheduler, timer control and world position. The first-frame bit makes the next
    // stepTime() run the pre-roll.
    mModeFlags = static_cast<u16>(
        (mModeFlags &
         ~(MODE_SLEEP | MODE_RESTART | MODE_TERMINATE | MODE_ERROR_SETUP | MODE_ERROR_ALLOC | MODE_ERROR_NO_DATA)) |
        MODE_FIRST_FRAME);
    // Exactly one whole frame is put in store; stepTime() takes it off again on the first frame.
    mTimeInterpolationRate = 1.0f;
    mTimeInterpolationFix = 256;
    mTimer = 0;
    mLifeCount = mLifeFrame;
}

// Builds everything or nothing. Sizes are checked for all enabled entries before the old emitters
// are destroyed, and one bad entry refuses the effect. A failure after the allocation goes through
// destroyEmitters, so no half-built emitter stays behind.
bool uEffect2D::start() {
    resetTime();
    const u32 n = mpEffect2D && mpEffect2D->getData() ? mpEffect2D->getEntryCount() : 0;
    std::vector<u32> enabled;
    for (u32 k = 0; k < n; ++k)
        if (isEntryEnabled(k)) enabled.push_back(k);
    if (enabled.empty()) {
        mModeFlags |= MODE_ERROR_NO_DATA;
        return false;
    }
    const u32 e = static_cast<u32>(enabled.size());
    std::vector<u32> counts(e), sizes(e);
    // The block holds the emitter array first, then one pool per emitter, each part rounded up to
    // 16 bytes. Ten particles of 100 bytes add 1008.
    u64 total = effect2DAlign16(u64{sizeof(cEffect2DEmitter)} * e);
    for (u32 j = 0; j < e; ++j) {
        if (!getEntrySize(enabled[j], &counts[j], &sizes[j])) {
            mModeFlags |= MODE_ERROR_NO_DATA;
            return false;
        }
        // A pool is addressed by 16-bit slots and strides.
        if (counts[j] > 0xFFFF || sizes[j] > 0xFFFF) {
            mModeFlags |= MODE_ERROR_NO_DATA;
            return false;
        }
        // With both factors at most 0xFFFF the product is at most 0xFFFE0001, so the 32-bit result
        // of the rounding loses nothing; the running total is kept in 64 bits.
        total += effect2DAlign16(u64{counts[j]} * sizes[j]);
    }
    destroyEmitters();
    // A total beyond 32 bits is treated as a failed allocation, since mGeneratorBuffSize could not
    // hold it.
    void* block = total <= 0xFFFFFFFFu ? vxObjectTryAlloc(&DTI, static_cast<size_t>(total), 16) : nullptr;
    if (!block) {
        mGeneratorNum = mGeneratorMoveNum = 0;
        mGeneratorBuffSize = 0;
        mModeFlags |= MODE_ERROR_ALLOC;
        return false;
    }
    std::memset(block, 0, static_cast<size_t>(total));
    mpBlock = block;
    mpEmitters = static_cast<cEffect2DEmitter*>(block);
    // destroyEmitters runs this many destructors, so the loop below constructs every emitter
    // before the first step that can fail.
    mGeneratorNum = mGeneratorMoveNum = static_cast<u16>(e);
    mGeneratorBuffSize = static_cast<u32>(total);
    mScratchSize = 0;
    // The emitters are handed a pointer to mOwner, so it is filled before they are given it.
    syncOwner();
    u8* pool = static_cast<u8*>(block) + effect2DAlign16(u64{sizeof(cEffect2DEmitter)} * e);
    for (u32 j = 0; j < e; ++j) {
        ::new (&mpEmitters[j]) cEffect2DEmitter();
        mpEmitters[j].initEmitterPool(&mOwner, counts[j], sizes[j], pool);
        // Must advance by the same rounded size that was added to the total above, or the last
        // pool would run past the block.
        pool += effect2DAlign16(u64{counts[j]} * sizes[j]);
    }
    if (mpEffect2D->getRenderTargetCount() != 0)
        mStateWord |= STATE_TARGETS;
    else
        mStateWord &= ~STATE_TARGETS;
    if (!prepareTargets()) {
        destroyEmitters();
        return false;
    }
    const rEffect2D::EntryResources* entries = mpEffect2D->getEntries();
    for (u32 j = 0; j < e; ++j) {
        const u32 k = enabled[j];
        u32 kind = 5;
        u32 kindExtra = 0;
        const u8* data = mpEffect2D->getData();
        const u32 w1 = readLE32(data + kEffect2DEntryList + k * kEffect2DEntryBytes + 4);
        kind = w1 & 0xFF;
        // No range test is needed here: getEntrySize has already accepted this entry with the same
        // offset.
        if ((w1 >> 8) != 0) kindExtra = getKindExtraSize(kind, data + (w1 >> 8));
        const bool ready = entries && entries[k].isReady();
        // k is the entry's number in the resource and j the emitter's in this unit. They differ
        // once an entry is disabled: with entries 0 and 2 enabled, emitter 1 plays entry 2.
        if (!ready || !mpEmitters[j].setupEmitter(mpEffect2D, k, j, kindExtra)) {
            mModeFlags |= MODE_ERROR_SETUP;
            destroyEmitters();
            return false;
        }
    }
    // Read only after the last setup. destroyEmitters zeroed it earlier in this start, so the
    // value comes from these emitters alone.
    mScratchSize = mOwner.mScratchSize;
    mStateWord |= STATE_STARTED;
    return true;
}

// Takes the draw settings from the data. Reads them without a null test; start() gets here only
// after finding an enabled entry, which needs the data.
bool uEffect2D::prepareTargets() {
    const u8* data = mpEffect2D->getData();
    if (!(mStateWord & STATE_TARGETS)) {
        mDrawMode = data[D_DRAW_MODE];
        mTargetSet = static_cast<u8>(targetSetOf(data[D_TARGET_SET]));
        mStateWord = (mStateWord & ~(3u << STATE_PATH_SHIFT)) | (1u << STATE_PATH_SHIFT);
    } else {
        // Drawing into render targets needs the renderer's output targets,
        // which this unit does not request: such an effect does not start.
        return false;
    }
    // These come from the data on every start, so values set through the properties last only
    // until the next one.
    mRTBaseMapColor = readLE32(data + D_BASE_COLOUR);
    mRTNormalMapColor = readLE32(data + D_NORMAL_COLOUR);
    mRTMaskMapAlpha = data[D_MASK_ALPHA];
    return true;
}

// Tears down the emitters and their block; harmless to call when nothing is built. The result is
// always false.
bool uEffect2D::destroyEmitters() {
    // Model units are kept by emitter index and would belong to the wrong emitter after a rebuild.
    mModelUnits.clear();
    if (mpBlock) {
        // The emitters were made by placement new inside the block, so their destructors are
        // called by hand before the block is freed.
        for (u32 j = 0; j < mGeneratorNum; ++j) mpEmitters[j].~cEffect2DEmitter();
        vxObjectFree(&DTI, mpBlock);
    }
    mpBlock = nullptr;
    mpEmitters = nullptr;
    mStateWord &= ~STATE_STARTED;
    mGeneratorNum = mGeneratorMoveNum = 0;
    mScratchSize = 0;
    mOwner.mScratchSize = 0;
    // start() comes through here too, so a kill number has to be set after the start it is meant
    // for.
    setKillNo(0);
    return false;
}

// ---- Ending ----

void uEffect2D::terminate() {
    // The request is cleared first so that a unit that only goes to sleep does not carry it along.
    // In scheduler mode the unit stays and can be restarted; otherwise it is killed.
    mModeFlags &= static_cast<u16>(~MODE_TERMINATE);
    if (mModeFlags & MODE_SCHEDULER)
        setSleep(true);
    else
        kill();
}

// Applies the end type when the life runs out. True means end at once (type 1). Type 0 stops the
// emitters and type 2 only releases their holds; both let the effect go on until update() finds no
// emitter alive. Other types do nothing.
bool uEffect2D::handleLifeEnd() {
    switch (getEndType()) {
        case 0: finish(); return false;
        case 1: return true;
        case 2: keepHoldOff(); return false;
        default: return false;
    }
}

// A unit that has no parent counts as not gone.
bool uEffect2D::parentGone() const {
    const uCoord* parent = getParent();
    return parent && !parent->isActive();
}

// ---- Frame ----

void uEffect2D::syncOwner() {
    mOwner.mScreenPos[0] = mScreenPos[0];
    mOwner.mScreenPos[1] = mScreenPos[1];
    mOwner.mPos = mPos;
    mOwner.mWorldPosMode = (mModeFlags & MODE_WORLD_POS) != 0;
    mOwner.mpParentJoints = nullptr;
    mOwner.mParentJointCount = 0;
    mOwner.mDrawsToTargets = (mStateWord & STATE_TARGETS) != 0;
    mOwner.mTimer = mTimer;
}

void uEffect2D::move() {
    if (!isStarted()) {
        // A unit that has not started yet ends with its parent, whatever its end type.
        if (parentGone()) {
            mModeFlags &= static_cast<u16>(~MODE_TERMINATE);
            attachParent(nullptr);
            terminate();
            return;
        }
        if (mpEffect2D && !start()) {
            mModeFlags &= static_cast<u16>(~MODE_TERMINATE);
            terminate();
            return;
        }
    }
    const sEffect* fx = sEffect::getInstance();
    const u32 kill = getKillNo();
    // Both ends of the range count: with 3 to 8 in the effect system, numbers 3 and 8 end the
    // unit. Number 0 means none and is never matched.
    if (kill != 0 && fx && fx->mKillNoMin <= kill && kill <= fx->mKillNoMax) {
        mModeFlags &= static_cast<u16>(~MODE_TERMINATE);
        terminate();
    }
}

void uEffect2D::stepTime() {
    f32 whole;
    if (mModeFlags & MODE_FIRST_FRAME) {
        mModeFlags &= static_cast<u16>(~MODE_FIRST_FRAME);
        // resetTime() left the rate at 1, so this gives 1 - 1 + mLoopFrame: a loop frame of 30
        // runs 30 steps at once and the effect appears already under way.
        whole = std::trunc(mTimeInterpolationRate) - 1.0f + static_cast<f32>(mLoopFrame);
    } else {
        const sEffect* fx = sEffect::getInstance();
        const f32 fps = fx ? fx->getFps() : effect2DMainFps();
        // Effect frames per game frame. A base of 30 at 60 fps, with both time factors 1, gives
        // 0.5, so one step runs every second frame and the fraction waits in
        // mTimeInterpolationRate.
        f32 rate = fps > 0.0f ? mBaseFps / fps * mDeltaTimeCoef * mDeltaTime : 0.0f;
        // A rate that is not a positive number runs no frames.
        if (!std::isfinite(rate) || rate < 0.0f) rate = 0.0f;
        mTimeInterpolationRate += rate;
        // Also keeps the value within what the integer conversion below can take.
        if (!std::isfinite(mTimeInterpolationRate) || mTimeInterpolationRate > 1.0e6f) mTimeInterpolationRate = 0.0f;
        whole = std::trunc(mTimeInterpolationRate);
    }
    mFrameSteps = static_cast<u8>(static_cast<u32>(static_cast<s64>(whole)) & 0xFF);
    mTimeInterpolationRate -= std::trunc(mTimeInterpolationRate);
    // The fraction left over in 1/256 steps, 0.5 giving 128; draw() passes both forms on so that
    // drawing can fall between two steps.
    mTimeInterpolationFix = static_cast<s32>(mTimeInterpolationRate * 256.0f);
}

void uEffect2D::update() {
    if (!isStarted()) {
        if (parentGone()) {
            mModeFlags &= static_cast<u16>(~MODE_TERMINATE);
            attachParent(nullptr);
            terminate();
        }
        return;
    }
    // Comes before the terminate test because losing the parent with end type 1 sets that bit
    // here, and the unit should end in the same frame.
    updateWorldMatrix();
    if (mModeFlags & MODE_TERMINATE) {
        terminate();
        return;
    }
    // Comes before the sleep test: restart() clears the sleep bit through resetTime(), so a
    // restart request also wakes a sleeping unit.
    if (mModeFlags & MODE_RESTART) restart();
    if (mModeFlags & MODE_SLEEP) return;
    stepTime();
    // A life frame of 0 means no limit. A count of 3 with one step per frame goes 2, 1 and ends on
    // the third frame.
    if (mLifeFrame != 0) {
        if (mLifeCount > mFrameSteps) {
            mLifeCount = static_cast<u16>(mLifeCount - mFrameSteps);
        } else {
            // The count stays 0, so with end types 0 and 2 the end is handled again on each later
            // update until the effect is over.
            mLifeCount = 0;
            if (handleLifeEnd()) {
                terminate();
                return;
            }
        }
    }
    syncOwner();
    for (u32 j = 0; j < mGeneratorNum; ++j)
        if (mpEmitters[j].mState & cEffect2DEmitter::STATE_ACTIVE) mpEmitters[j].refreshEmitterAnchor();
    // All emitters finish one effect frame before any begins the next. In a frame with no step the
    // alive count keeps its last value, so a slow effect is not taken for a finished one.
    for (u32 s = 0; s < mFrameSteps; ++s) {
        u32 alive = 0;
        for (u32 j = 0; j < mGeneratorNum; ++j)
            if ((mpEmitters[j].mState & cEffect2DEmitter::STATE_ACTIVE) && mpEmitters[j].stepEmitter(mKernels)) ++alive;
        mGeneratorMoveNum = static_cast<u16>(alive);
    }
    if (mGeneratorMoveNum == 0) terminate();
    // In timer control mode the timer is left to whoever sets it. Otherwise it grows after the
    // steps, so the emitters saw the value from before this frame.
    if (!(mModeFlags & MODE_TIMER_CONTROL)) mTimer += mFrameSteps;
}

void uEffect2D::updateWorldMatrix() {
    uCoord* parent = getParent();
    if (!parent) return;
    if (parent->isActive()) {
        // Any negative joint number is passed as -1. A null matrix leaves the last position in
        // place.
        const VxMatrix* m = parent->getWorldMatrix(mParentNo < 0 ? -1 : mParentNo);
        if (m) {
            mWorldMatrix = *m;
            mPos = vxVector(m->m[3][0], m->m[3][1], m->m[3][2]);
        }
        return;
    }
    // Detached before the end type is applied, so the loss of a parent is handled once; afterwards
    // the effect stays at its last position.
    attachParent(nullptr);
    switch (getEndType()) {
        case 0: finish(); break;
        case 1: mModeFlags |= MODE_TERMINATE; break;
        case 2: keepHoldOff(); break;
        default: break;
    }
}

void uEffect2D::attachParent(uCoord* unit) {
    uCoord::setParent(unit, mParentNo);
    // Detaching does not clear the mode, so an effect that lost its parent is still drawn at its
    // world position.
    if (unit) mModeFlags |= MODE_WORLD_POS;
}

// ---- Events ----

void uEffect2D::finish() {
    for (u32 j = 0; j < mGeneratorNum; ++j) {
        mpEmitters[j].stopEmitter();
        mpEmitters[j].releaseHold();
    }
}

void uEffect2D::keepHoldOff() {
    for (u32 j = 0; j < mGeneratorNum; ++j) mpEmitters[j].releaseHold();
}

// Reuses the emitters and pools without a new allocation. The alive count is put back to full
// because update() ends the unit when it is 0, even in a frame without steps.
void uEffect2D::restart() {
    for (u32 j = 0; j < mGeneratorNum; ++j) {
        mpEmitters[j].restartEmitter();
        mpEmitters[j].freeAllParticles();
    }
    mGeneratorMoveNum = mGeneratorNum;
    resetTime();
}

void uEffect2D::clear() {
    destroyEmitters();
    mStateWord &= ~(STATE_STARTED | STATE_TARGETS);
    if (mpEffect2D) mpEffect2D->release();
    mpEffect2D = nullptr;
    // Back to all bits set, so the next resource is not filtered by the old masks.
    mGroupFlag = mMaterialFlag = 0xFFFFFFFFu;
}

// ---- Particle hooks ----

void uEffect2D::placeNewParticle(cEffect2DEmitter& e, cEffect2DParticle& p, f32* extra, const f32* start,
                                 const f32* second) {
    // Both position slots get the birth place, so no stale earlier position is left in the other
    // one. A start of (10, 5) with the emitter at (100, 50) gives (110, 55).
    for (u32 b = 0; b < 2; ++b) {
        p.mPosition[b][0] = start[0] + e.mEmitterPos[0];
        p.mPosition[b][1] = start[1] + e.mEmitterPos[1];
    }
    if (extra) {
        extra[0] = second[0];
        // The start is stored without the emitter's position; moveParticleTo reads this layout and
        // adds the current one, so the particle follows a moving emitter.
        extra[1] = second[1];
        extra[2] = start[0];
        extra[3] = start[1];
    }
}

bool uEffect2D::moveParticleTo(cEffect2DEmitter& e, cEffect2DParticle& p, const f32* source) {
    // Writes the current slot only; the other one is left as it is.
    p.mPosition[p.current()][0] = source[2] + e.mEmitterPos[0];
    p.mPosition[p.current()][1] = source[3] + e.mEmitterPos[1];
    return true;
}

// ---- Draw ----

const uBaseModel* uEffect2D::modelUnit(u32 j) {
    const cEffect2DEmitter& e = mpEmitters[j];
    if (!e.mpResource || e.mEntryNo >= e.mpResource->getEntryCount()) return nullptr;
    cResource* r = e.mpResource->getEntries()[e.mEntryNo].mpResource;
    if (!r || !r->isKindOf(&rModel::DTI)) return nullptr;
    // Sized for all emitters at once, with each unit made on first use. destroyEmitters empties
    // the list.
    if (mModelUnits.size() < mGeneratorNum) mModelUnits.resize(mGeneratorNum);
    if (!mModelUnits[j]) {
        mModelUnits[j] = std::make_unique<uBaseModel>();
        mModelUnits[j]->setModel(static_cast<rModel*>(r));
    }
    return mModelUnits[j].get();
}

void uEffect2D::screenScale(cDraw* draw, f32 scale[3], f32* viewWidth, f32* viewHeight) const {
    const bool targets = (mStateWord & STATE_TARGETS) != 0;
    // Viewport size from the recorder's screen block, the base size from
    // the effect system.
    f32 vw = 0.0f, vh = 0.0f;
    if (const f32* s = draw->getScreenBlock(); s && s[8] > 0.0f && s[9] > 0.0f) {
        // The screen block holds one over the width and height at 8 and 9, so they are inverted
        // back; without them the size stays 0 and no adjustment is made.
        vw = 1.0f / s[8];
        vh = 1.0f / s[9];
    }
    sEffect* fx = sEffect::getInstance();
    // Without an effect system the base equals the viewport, which leaves the plain effect scale.
    const f32 bw = fx ? static_cast<f32>(fx->mDefaultScreenSize[0]) : vw;
    const f32 bh = fx ? static_cast<f32>(fx->mDefaultScreenSize[1]) : vh;
    const f32 s0 = mEffectScale;
    scale[0] = scale[1] = scale[2] = s0;
    const u32 adjust = getSizeAdjustType();
    if (adjust >= 1 && adjust <= 3 && !targets && bw > 0.0f && bh > 0.0f && vw > 0.0f && (vw != bw || vh != bh)) {
        const f32 rw = vw / bw, rh = vh / bh;
        scale[0] = rw * s0;
        scale[1] = rh * s0;
        // The third scale is the uniform one: by width for type 1, by height for type 2, by the
        // smaller ratio for type 3. A 1920 x 720 viewport on a 1280 x 720 base gives ratios 1.5
        // and 1, so 1.5, 1 and 1 times the effect scale.
        scale[2] = adjust == 1 ? scale[0] : (adjust == 2 ? scale[1] : std::min(rw, rh) * s0);
    }
    if (viewWidth) *viewWidth = vw;
    if (viewHeight) *viewHeight = vh;
}

bool uEffect2D::drawOrigin(const cEffect2DEmitter& e, cDraw* draw, f32 origin[2]) const {
    origin[0] = origin[1] = 0.0f;
    // Screen effects and effects drawn into targets keep origin 0; only a world effect is
    // projected.
    if (!(mModeFlags & MODE_WORLD_POS) || (mStateWord & STATE_TARGETS)) return true;
    VxVector4 o;
    draw->projectToScreen(&o, e.mAnchor);
    if (o.w < 0.0f) return false;
    // The entry header's own screen offset is added after the projection, so it does not shrink
    // with distance.
    origin[0] = o.x + readLEF32(e.mpHeader + 16);
    origin[1] = o.y + readLEF32(e.mpHeader + 20);
    return true;
}

void uEffect2D::draw(cDraw* draw) {
    if (!draw || !isStarted() || !mpEmitters || !mpEffect2D || isSleep()) return;
    const VxVector4 eye = ParticleView::getViewTranslation(draw);
    const f32 dx = mPos.x - eye.x, dy = mPos.y - eye.y, dz = mPos.z - eye.z;
    // Alpha runs from 0 to 256. fadeAt can exceed that when mAlphaRate is above 1, hence the
    // limit; at 0 or less nothing is set up at all.
    const s32 unitAlpha = std::min(fadeAt(std::sqrt(dx * dx + dy * dy + dz * dz)), 256);
    if (unitAlpha <= 0) return;
    sPrimitive* prim = sPrimitive::getInstance();
    cPrim* c = prim ? prim->beginContext(draw, mTargetSet, this) : nullptr;
    if (!c) return;
    const bool targets = (mStateWord & STATE_TARGETS) != 0;
    Effect2DDraw::View view;
    f32 vw = 0.0f, vh = 0.0f;
    screenScale(draw, view.mScale, &vw, &vh);
    const u8* data = mpEffect2D->getData();
    if (!data) return;
    const u32 refW = readLE16(data + 24), refH = readLE16(data + 26);
    // The data's reference size counts only when both sides are non-zero; otherwise the viewport
    // size is used.
    view.mScreen[0] = refW && refH ? refW : static_cast<u32>(vw);
    view.mScreen[1] = refW && refH ? refH : static_cast<u32>(vh);
    view.mFraction = std::clamp(mTimeInterpolationRate, 0.0f, 1.0f);
    view.mFraction256 = std::clamp(mTimeInterpolationFix, 0, 256);
    view.mOwnerPriority = static_cast<s32>(mDrawPriority);
    const u32 passes = targets ? std::clamp(mOwner.mPassCount & 0xFu, 1u, 3u) : 1u;
    // The strips' scratch for this frame (none: the strips are not drawn).
    sEffect* fx = sEffect::getInstance();
    // Taken from the slice of the worker that runs this draw, so units drawn on different workers
    // do not share it.
    void* scratch =
        mScratchSize && fx ? fx->getWorkBuffer(static_cast<s32>(draw->getWorkerIndex()), mScratchSize) : nullptr;
    for (u32 j = 0; j < mGeneratorNum; ++j) {
        cEffect2DEmitter& e = mpEmitters[j];
        // Skips emitters without a header, which drawOrigin reads, or without a kind block.
        if (!e.mpHeader || !e.mpKindBlock) continue;
        if (!drawOrigin(e, draw, view.mOrigin)) continue;  // behind the camera
        const uBaseModel* model = e.mKind == cEffect2DEmitter::ModelPart ? modelUnit(j) : nullptr;
        for (u32 pass = 0; pass < passes; ++pass)
            Effect2DDraw::drawEmitter(e, draw, c, unitAlpha, pass, view, scratch, scratch ? mScratchSize : 0, model);
    }
}

// ---- Unit operations ----

bool uEffect2D::getBoundingSphere(VxVector4* sphere) {
    *sphere = vxVector(mPos.x, mPos.y, mPos.z, 100.0f);
    // The radius is a fixed 100 around mPos and does not follow the spread of the particles.
    return true;
}

const char* uEffect2D::getName() {
    if (!mpEffect2D) return DTI.getName();
    const char* path = mpEffect2D->getPath();
    const char* slash = std::strrchr(path, '\\');
    // The part of the path after the last backslash, or the whole path when it has none. The
    // pointer leads into the resource's path, so do not keep it beyond the resource.
    return slash ? slash + 1 : path;
}

void uEffect2D::shiftOrigin(const VxVector4& offset, const VxVector4& second) {
    (void)second;
    // The position, the matrix and the emitter anchors must move by the same offset, or a world
    // effect would be projected from its old place until the next update.
    mPos.x += offset.x;
    mPos.y += offset.y;
    mPos.z += offset.z;
    mWorldMatrix.m[3][0] += offset.x;
    mWorldMatrix.m[3][1] += offset.y;
    mWorldMatrix.m[3][2] += offset.z;
    for (u32 j = 0; j < mGeneratorNum; ++j) {
        mpEmitters[j].mAnchor.x += offset.x;
        mpEmitters[j].mAnchor.y += offset.y;
        mpEmitters[j].mAnchor.z += offset.z;
    }
}

// Alpha (256 is full) at distance d. With fade distances 10, 20, 50 and 70 and an alpha rate of 1,
// both 15 and 60 give 128. The ramps never divide by zero: each is reached only when d lies
// strictly between its two limits. Without data or the fade flag the distance is ignored.
s32 uEffect2D::fadeAt(f32 d) const {
    const f32 a = mAlphaRate;
    const u8* data = mpEffect2D ? mpEffect2D->getData() : nullptr;
    if (!data || !(readLE16(data + D_FLAGS) & 0x1)) return static_cast<s32>(a * 256.0f);
    const u16 flags = readLE16(data + D_FLAGS);
    const f32 fs = readLEF32(data + D_FADE), ns = readLEF32(data + D_FADE + 4);
    const f32 ne = readLEF32(data + D_FADE + 8), fe = readLEF32(data + D_FADE + 12);
    if (d <= fs || d >= fe) return 0;
    if (d < ns) return (flags & 0x400) ? 0 : static_cast<s32>(a * (d - fs) / (ns - fs) * 256.0f);
    if (d <= ne) return static_cast<s32>(a * 256.0f);
    return (flags & 0x800) ? 0 : static_cast<s32>(a * (1.0f - (d - ne) / (fe - ne)) * 256.0f);
}

// ---- Properties ----

cResource* uEffect2D::getResourceProperty() const { return mpEffect2D; }

void uEffect2D::setResourceProperty(cResource* const* resource) {
    cResource* r = resource ? *resource : nullptr;
    // A resource of another class is treated as null, which drops the current effect and sets the
    // no-data error bit.
    setResource(r && r->isKindOf(&rEffect2D::DTI) ? static_cast<rEffect2D*>(r) : nullptr);
}

void uEffect2D::registerProperties(VxPropertyList* list) {
    // Goes straight to cUnit's properties, so the position and parent entries are listed here.
    cUnit::registerProperties(list);
    const u32 ro = VxProperty::ATTR_READONLY;
    using U = uEffect2D;
    list->addMember<VX_TYPE_VECTOR3>(this, "mPos", &mPos);
    list->addMember<VX_TYPE_S32>(this, "mParentNo", &mParentNo);
    list->addAccessor<VX_TYPE_CLASSREF, &U::getParentProperty, &U::setParentProperty>(this, "mpParent");
    list->addMember<VX_TYPE_FLOAT2>(this, "mScreenPos", &mScreenPos);
    list->addAccessor<VX_TYPE_BOOL, &U::getModeProperty<MODE_SLEEP>, &U::setModeProperty<MODE_SLEEP>>(this,
                                                                                                      "SleepMode");
    list->addAccessor<VX_TYPE_BOOL, &U::getModeProperty<MODE_SCHEDULER>, &U::setModeProperty<MODE_SCHEDULER>>(
        this, "SchedulerMode");
    list->addAccessor<VX_TYPE_BOOL, &U::getModeProperty<MODE_EVENT>, &U::setModeProperty<MODE_EVENT>>(this,
                                                                                                      "EventMode");
    list->addAccessor<VX_TYPE_BOOL, &U::getModeProperty<MODE_TIMER_CONTROL>, &U::setModeProperty<MODE_TIMER_CONTROL>>(
        this, "TimerControlMode");
    list->addAccessor<VX_TYPE_BOOL, &U::getModeProperty<MODE_WORLD_POS>, &U::setModeProperty<MODE_WORLD_POS>>(
        this, "WorldPosMode");
    // Setting this only raises the request; the restart itself runs in the next update() of a
    // started unit.
    list->addAccessor<VX_TYPE_BOOL, &U::getModeProperty<MODE_RESTART>, &U::setModeProperty<MODE_RESTART>>(
        this, "RestartFlag");
    list->addAccessor<VX_TYPE_F32, &U::getDeltaTimeCoefProperty, &U::setDeltaTimeCoefProperty>(this, "mDeltaTimeCoef");
    list->addMember<VX_TYPE_F32>(this, "mBaseFps", &mBaseFps, ro);
    list->addMember<VX_TYPE_F32>(this, "mTimeInterpolationRate", &mTimeInterpolationRate, ro);
    list->addAccessor<VX_TYPE_U32, &U::getEndTypeProperty, &U::setEndTypeProperty>(this, "mEndType");
    list->addAccessor<VX_TYPE_U32, &U::getTimerProperty, &U::setTimerProperty>(this, "mTimer");
    list->addAccessor<VX_TYPE_U32, &U::getLoopFrameProperty, &U::setLoopFrameProperty>(this, "mLoopFrame");
    list->addAccessor<VX_TYPE_U32, &U::getLifeFrameProperty, &U::setLifeFrameProperty>(this, "mLifeFrame");
    list->addAccessor<VX_TYPE_U32, &U::getWaitFrameProperty, &U::setWaitFrameProperty>(this, "mWaitFrame");
    list->addAccessor<VX_TYPE_U32, &U::getKillNoProperty, &U::setKillNoProperty>(this, "mKillNo");
    list->addAccessor<VX_TYPE_U32, &U::getSizeAdjustTypeProperty, &U::setSizeAdjustTypeProperty>(this,
                                                                                                 "mSizeAdjustType");
    list->addMember<VX_TYPE_F32>(this, "mEffectScale", &mEffectScale);
    list->addMember<VX_TYPE_U32>(this, "mDrawPriority", &mDrawPriority);
    list->addMember<VX_TYPE_F32>(this, "mAlphaRate", &mAlphaRate);
    // The bits and the whole masks below show the same values. start() picks the entries by them,
    // so a change does not alter emitters already built.
    list->addIndexedAccessor<VX_TYPE_BOOL, &U::getGroupBit, &U::setGroupBit, &U::bitCount>(this, "Group");
    list->addIndexedAccessor<VX_TYPE_BOOL, &U::getMaterialBit, &U::setMaterialBit, &U::bitCount>(this, "Material");
    list->addMember<VX_TYPE_U32>(this, "mGroupFlag", &mGroupFlag);
    list->addMember<VX_TYPE_U32>(this, "mMaterialFlag", &mMaterialFlag);
    // Setting this goes through setResource, which rebuilds the effect and, outside scheduler
    // mode, starts it at once.
    list->addAccessorCustom<&U::getResourceProperty, &U::setResourceProperty>(this, "mpEffect2D", "resource");
    list->addEvent<&U::finishEvent>(this, "Finish");
    list->addEvent<&U::restartEvent>(this, "Restart");
    list->addEvent<&U::clearEvent>(this, "Clear");
    list->addEvent<&U::keepHoldOffEvent>(this, "KeepHoldOff");
    list->addAccessor<VX_TYPE_U32, &U::getGeneratorNumProperty>(this, "mGeneratorNum", ro);
    list->addAccessor<VX_TYPE_U32, &U::getGeneratorMoveNumProperty>(this, "mGeneratorMoveNum", ro);
    list->addAccessor<VX_TYPE_U32, &U::getGeneratorBuffSizeProperty>(this, "mGeneratorBuffSize", ro);
    list->addMember<VX_TYPE_COLOR>(this, "mRTBaseMapColor", &mRTBaseMapColor);
    list->addMember<VX_TYPE_COLOR>(this, "mRTNormalMapColor", &mRTNormalMapColor);
    list->addAccessor<VX_TYPE_U32, &U::getMaskAlphaProperty, &U::setMaskAlphaProperty>(this, "mRTMaskMapAlpha");
}
