/*
 * Plays one entry of an effect list as particles, one for each vertex that setVertices can read
 * from its resource. Choosing a list or an entry number runs prepareEntry, which checks the
 * entry's blocks and lets setupEntry derive the seed and draw settings from them. initParticle
 * then draws a particle's starting values from those blocks and the shared random index, and move
 * steps the pattern animation frame by frame. List and vertices can be set in either order:
 * mReinitRequest makes the next prepared move start existing particles afresh.
 */
#include "engine/effect/uSimpleEffect.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/base/VxBytes.h"
#include "engine/core/VxAllocator.h"
#include "engine/core/VxPropertyList.h"
#include "engine/effect/EffectMath.h"
#include "engine/effect/ParticleRandomTable.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rVertices.h"
#include "engine/effect/sEffect.h"

VX_DTI_DEFINE(uSimpleEffect, uBaseEffect, 0);

namespace {

// Bytes of the parameter block each playable generator type reads.
u32 paramBytesFor(u32 type) {
    // These sizes cover the highest offsets read for the type, such as 388 + 4 for type 0, so
    // later reads of the block need no checks of their own. Zero marks a type that prepareEntry
    // refuses.
    switch (type) {
        case 0: return 392;
        case 2: return 496;
        case 20: return 424;
        default: return 0;
    }
}

// A float to an integer by truncation, kept defined for values out of range.
s32 truncS32(f32 f) {
    // NaN fails the comparison with itself and gives 0. The limit 2147483520 is the largest float
    // below 2^31; casting anything beyond the integer range is undefined.
    if (!(f == f)) return 0;
    if (f >= 2147483520.0f) return 2147483520;
    if (f <= -2147483520.0f) return -2147483520;
    return static_cast<s32>(f);
}

// Moves the pattern frame by the step: loops when asked, else holds the
// last frame (or the first, going backwards).
void stepPattern(uSimpleEffect::PatternAnim& a) {
    // The upper half of the word holds the pattern number. Of the lower bits, 1 lets the animation
    // run, 2 makes it loop and 4 plays it backwards.
    const u32 flags = a.mFlags & 0xFFFF;
    if (!(flags & 1u)) return;
    const f32 count = static_cast<f32>(a.mFrameNum ? a.mFrameNum : 1);
    if (flags & 4u) {
        a.mFrame -= a.mStep;
        if (a.mFrame < 0.0f) {
            if (flags & 2u) {
                a.mFrame += count;
                if (a.mFrame < 0.0f) a.mFrame = 0.0f;
            } else {
                a.mFrame = 0.0f;
            }
        }
    } else {
        a.mFrame += a.mStep;
        if (a.mFrame >= count) {
            if (flags & 2u) {
                // With 8 frames, frame 7.5 and step 1 the sum 8.5 wraps to 0.5. One subtraction is
                // enough because reduceStep has already brought the step below the frame count.
                a.mFrame -= count;
                if (a.mFrame >= count) a.mFrame = 0.0f;
            } else {
                // Stops just short of the frame count: with 8 frames the value is about 7.99999,
                // which still truncates to frame 7, and the next step ends up here again.
                a.mFrame = static_cast<f32>(a.mLastFrame) + 0.99999f;
            }
        }
    }
}

}  // namespace

uSimpleEffect::uSimpleEffect() { mStateFlags &= ~STATE_BUILT; }

uSimpleEffect::~uSimpleEffect() {
    clearParticles();
    if (mpVertices) mpVertices->release();
    mpVertices = nullptr;
}

uSimpleEffect* uSimpleEffect::create() { return static_cast<uSimpleEffect*>(DTI.newInstance()); }

// ---- Properties ----

cResource* uSimpleEffect::getEffectListProperty() const { return mpEffectList; }

// A resource of another class is treated like null, so it clears the list instead of being cast
// wrongly.
void uSimpleEffect::setEffectListProperty(cResource* const* resource) {
    cResource* r = resource ? *resource : nullptr;
    setEffectList(r && r->isKindOf(&rEffectList::DTI) ? static_cast<rEffectList*>(r) : nullptr);
}

cResource* uSimpleEffect::getVerticesProperty() const { return mpVertices; }

void uSimpleEffect::setVerticesProperty(cResource* const* resource) {
    cResource* r = resource ? *resource : nullptr;
    setVertices(r && r->isKindOf(&rVertices::DTI) ? static_cast<rVertices*>(r) : nullptr);
}

void uSimpleEffect::registerProperties(VxPropertyList* list) {
    // Calls cUnit directly and passes over uBaseEffect, so a property added in uBaseEffect would
    // not appear here unless it is listed below as well.
    cUnit::registerProperties(list);
    using S = uSimpleEffect;
    // The rates and particle counters are results of this class's own work, so they are exposed
    // for reading alone.
    const u32 ro = VxProperty::ATTR_READONLY;
    list->addMember<VX_TYPE_VECTOR3>(this, "mPos", &mPos, VxProperty::ATTR_SCENE);
    list->addAccessor<VX_TYPE_BOOL, &S::getSleepProperty, &S::setSleepProperty>(this, "SleepMode");
    list->addAccessor<VX_TYPE_BOOL, &S::getMode<MODE_SCHEDULER>, &S::setModeProperty<MODE_SCHEDULER>>(this,
                                                                                                      "SchedulerMode");
    list->addAccessor<VX_TYPE_BOOL, &S::getMode<MODE_EVENT>, &S::setModeProperty<MODE_EVENT>>(this, "EventMode");
    list->addAccessor<VX_TYPE_BOOL, &S::getMode<MODE_TIMER_CONTROL>, &S::setModeProperty<MODE_TIMER_CONTROL>>(
        this, "TimerControlMode");
    list->addAccessor<VX_TYPE_BOOL, &S::getMode<MODE_TEXTURE_OMIT>, &S::setModeProperty<MODE_TEXTURE_OMIT>>(
        this, "TextureOmitMode");
    list->addAccessor<VX_TYPE_BOOL, &S::getMode<MODE_VB_INVALID>, &S::setModeProperty<MODE_VB_INVALID>>(
        this, "VBInvalidMode");
    list->addAccessor<VX_TYPE_BOOL, &S::getMode<MODE_NO_FOG>, &S::setModeProperty<MODE_NO_FOG>>(this, "NoFogMode");
    list->addAccessor<VX_TYPE_BOOL, &S::getOfsInvalidProperty, &S::setOfsInvalidProperty>(this, "OfsInvalidMode");
    list->addAccessor<VX_TYPE_F32, &S::getDeltaTimeCoefProperty, &S::setDeltaTimeCoefProperty>(this, "mDeltaTimeCoef");
    list->addMember<VX_TYPE_F32>(this, "mDeltaTimeRate", &mDeltaTimeRate, ro);
    list->addMember<VX_TYPE_F32>(this, "mTimeInterpolationRate", &mTimeInterpolationRate, ro);
    list->addMember<VX_TYPE_F32>(this, "mBaseFps", &mBaseFps, ro);
    list->addAccessor<VX_TYPE_U32, &S::getTimerProperty, &S::setTimerProperty>(this, "mTimer");
    list->addAccessor<VX_TYPE_U32, &S::getLoopFrameProperty, &S::setLoopFrameProperty>(this, "mLoopFrame");
    list->addAccessor<VX_TYPE_U32, &S::getKillNoProperty, &S::setKillNoProperty>(this, "mKillNo");
    list->addAccessor<VX_TYPE_U32, &S::getCullingGroupProperty, &S::setCullingGroupProperty>(this, "mCullingGroup");
    list->addAccessorCustom<&S::getEffectListProperty, &S::setEffectListProperty>(this, "mpEffectList", "resource");
    list->addAccessor<VX_TYPE_U32, &S::getListNoProperty, &S::setListNoProperty>(this, "mListNo");
    list->addAccessorCustom<&S::getVerticesProperty, &S::setVerticesProperty>(this, "mpVertices", "resource");
    list->addMember<VX_TYPE_U32>(this, "mParticleNum", &mParticleNum, ro);
    list->addMember<VX_TYPE_U32>(this, "mParticleCreateNum", &mParticleCreateNum, ro);
    list->addMember<VX_TYPE_U32>(this, "mParticleBuffSize", &mParticleBuffSize, ro);
}

// ---- Entry ----

bool uSimpleEffect::setEffectList(rEffectList* list) {
    // The block pointers refer to data of the old list, so they are cleared before the base class
    // switches lists.
    mStateFlags &= ~STATE_BUILT;
    mSeed = 0;
    mEntryType = kNoEntryType;
    mTargetSet = 17;
    mpEntryResources = nullptr;
    mpEmitterBlock = nullptr;
    mpParamBlock = nullptr;
    mpJointBlock = nullptr;
    const bool set = uBaseEffect::setEffectList(list);
    if (mpEffectList) prepareEntry();
    // Existing particles still carry values drawn from the old entry; move starts them again from
    // the new one.
    if (mParticleNum != 0) mReinitRequest = true;
    return set;
}

void uSimpleEffect::setListNo(u32 n) {
    if (n == mListNo) return;
    const u32 count = mpEffectList ? mpEffectList->getListNum() : 0;
    const u32 last = count ? count - 1 : 0;
    // A number past the end wraps instead of being clamped. With five entries, going from 4 to 5
    // gives 0, and stepping down from 0, which arrives as a huge unsigned number, gives 4. Without
    // a list the result is 0.
    if (n > last)
        mListNo = static_cast<u16>(mListNo != 0 ? 0 : last);
    else
        mListNo = static_cast<u16>(n);
    if (mpEffectList) prepareEntry();
    if (mParticleNum != 0) mReinitRequest = true;
}

bool uSimpleEffect::prepareEntry() {
    resetState();
    const rEffectList* list = mpEffectList;
    if (!list || list->getListNum() == 0 || mListNo >= list->getListNum()) {
        mModeFlags |= MODE_ERROR_REFUSED;
        return false;
    }
    // Cleared before the checks, so an entry refused further down leaves no pointers of the
    // previous one behind.
    mStateFlags &= ~STATE_BUILT;
    mSeed = 0;
    mEntryType = kNoEntryType;
    mTargetSet = 17;
    mpEntryResources = nullptr;
    mpEmitterBlock = nullptr;
    mpParamBlock = nullptr;
    mpJointBlock = nullptr;
    const u32 type = list->getEntryWord(mListNo, 1) & 0xFF;
    mEntryType = static_cast<u8>(type);
    const u32 need = paramBytesFor(type);
    const rEffectList::EntryResources* record = list->getEntry(mListNo);
    // Only the three quad types play; a damaged entry, or one whose blocks
    // are missing or too short, is refused as well.
    const u8* param = need ? list->getEntryBlock(mListNo, 1, need) : nullptr;
    const u8* emitter = list->getEntryBlock(mListNo, 0, rEffectList::kEmitterBlockSize);
    const u8* joint = list->getJointBlock(list->getEntryWord(mListNo, 0) & 0xFF);
    if (!need || !record || (record->mMissingFlags & rEffectList::MISSING_DAMAGED) || !param || !emitter || !joint) {
        mModeFlags |= MODE_ERROR_REFUSED;
        return false;
    }
    // The pointers are stored once every check has passed. setupEntry reads through them, and the
    // built flag comes last, after the derived settings exist.
    mpEntryResources = record;
    mpEmitterBlock = emitter;
    mpParamBlock = param;
    mpJointBlock = joint;
    setupEntry();
    mStateFlags |= STATE_BUILT;
    return true;
}

const u8* uSimpleEffect::getExtensionBlock() const {
    const u8* G = mpParamBlock;
    if (!G || !mpEffectList || !(G[2] & 1u)) return nullptr;
    const u32 off = readLE16(G + 62);
    if (off == 0) return nullptr;
    const u8* body = mpEffectList->getBody();
    // The offset counts from the parameter block, not from the body. A block at 1000 with offset
    // 496 gives 1496, and the body must then reach at least 1528 for the 32 bytes to fit. The
    // 64-bit sum cannot wrap.
    const u64 at = static_cast<u64>(G - body) + off;
    if (at + 32 > mpEffectList->getBodySize()) return nullptr;
    return body + at;
}

void uSimpleEffect::setupEntry() {
    const u8* G = mpParamBlock;
    const u8* E = mpEmitterBlock;
    sEffect* fx = sEffect::getInstance();
    const bool own = (mModeFlags & MODE_EVENT) != 0;
    // The emitter block holds at most this many seeds after byte 16.
    constexpr u32 kSeedMax = (rEffectList::kEmitterBlockSize - 16) / 4;
    u32 count = E[15];
    // The count comes from the data, so it is limited to keep the chosen seed word inside the
    // checked emitter block.
    if (count > kSeedMax) count = kSeedMax;
    u32 slot = 0;
    // With no more than one seed the first word is used and no random number is spent on the
    // choice.
    if (count >= 2) slot = (fx ? fx->random(own) : 0u) % count;
    s32 seed = static_cast<s32>(readLE32(E + 16 + 4 * slot));
    // A negative seed asks for a random one from 0 to 4095. Without an sEffect instance it becomes
    // 0.
    if (seed < 0) seed = static_cast<s32>((fx ? fx->random(own) : 0u) & 4095u);
    mRandomIndex = static_cast<u32>(seed);
    mSeed = static_cast<u16>(seed);

    const u32 flags = readLE32(G + 4);
    // The entry type picks a pair, 0/1, 2/3 or 4/5, and a flag picks within it. The extension bit
    // adds 6, so type 20 with both set gives 5 + 6 = 11, the highest variant.
    u32 variant = 0;
    if (mEntryType == 0)
        variant = (flags & 0x10000u) ? 1 : 0;
    else if (mEntryType == 2)
        variant = (readLE32(G + 416) & 0x00F00000u) ? 3 : 2;
    else
        variant = (flags & 0x10000u) ? 5 : 4;
    const u8* ext = getExtensionBlock();
    if (ext && (readLE16(ext + 2) & 0x2000u)) variant += 6;
    mDrawVariant = static_cast<u8>(variant);

    static constexpr u8 kTargetSets[4] = {17, 21, 19, 15};
    mTargetSet = G[1] < 4 ? kTargetSets[G[1]] : 17;

    mDrawFlags = 0;
    mEffectParam = 0;
    if (!(mModeFlags & MODE_TEXTURE_OMIT)) {
        mEffectParam = readLE32(G + 8);
        if (mEffectParam != 0) mDrawFlags = 0x80;
        if (mpEntryResources->mpTexture[2]) mDrawFlags |= 0x10000;
    }
    // The draw block of these types: the flag word at byte 4, the option
    // byte at byte 2, the variation bytes as its two counts, no switch word.
    mDrawFlags |= computeDrawStateFlags(flags, G[2], G[22], G[23], nullptr);
    mUnitAttr |= G[0];
}

// ---- Particles ----

u32 uSimpleEffect::nextInteger() { return ParticleRandomTable::integerAt(++mRandomIndex); }

f32 uSimpleEffect::nextFloat() { return ParticleRandomTable::floatAt(++mRandomIndex); }

// Both arguments are byte offsets into the parameter block. The result is base + f x range, and
// one random number is used up even when the range is zero.
f32 uSimpleEffect::drawValue(u32 base, u32 range) {
    const f32 f = nextFloat();
    return f * readLEF32(mpParamBlock + range) + readLEF32(mpParamBlock + base);
}

u32 uSimpleEffect::pickStartFrame(const u8* G, u32 r) {
    const u32 base = readLE16(G + 84), range = readLE16(G + 86);
    // The range is inclusive: base 2, range 3 and r = 7 give 2 + 7 % 4 = 5.
    return range ? base + r % (range + 1) : base;
}

uSimpleEffect::Particle* uSimpleEffect::addParticle() {
    void* block = DTI.getAllocator()->alloc(sizeof(Particle), 16);
    if (!block) return nullptr;
    std::memset(block, 0, sizeof(Particle));
    Particle* p = new (block) Particle();
    p->mLocalPos = {0, 0, 0, 0};
    p->mActive = 0;
    p->mpPrev = nullptr;
    // New particles go to the head, so the list runs from newest to oldest.
    p->mpNext = mpParticleTop;
    if (mpParticleTop) mpParticleTop->mpPrev = p;
    mpParticleTop = p;
    // The id comes from the creation count, which clearParticles does not reset, so ids go on
    // rising across a change of vertices.
    p->mId = mParticleCreateNum;
    ++mParticleNum;
    ++mParticleCreateNum;
    mParticleBuffSize = mParticleNum * kParticleBytes;
    // Before an entry is ready there are no blocks to draw from; the particle then stays inactive
    // until reinitParticles reaches it.
    if (isPrepared()) initParticle(p);
    return p;
}

void uSimpleEffect::clearParticles() {
    Particle* p = mpParticleTop;
    while (p) {
        // The link is read first because the particle's memory is gone after the free.
        Particle* next = p->mpNext;
        p->~Particle();
        DTI.getAllocator()->free(p);
        p = next;
    }
    mpParticleTop = nullptr;
    mParticleNum = 0;
    mParticleBuffSize = 0;
}

const u8* uSimpleEffect::findFrameRecord(const Particle& p) const {
    const rEffectAnim* anim = mpEntryResources ? mpEntryResources->mpEffectAnim : nullptr;
    if (!anim || !anim->getData()) return nullptr;
    const u8* table = anim->getData();
    const u64 size = anim->getDataSize();
    // The table has one 32-byte row per pattern, whose first word is the offset of that pattern's
    // 24-byte frame records. Pattern 2 at frame 3.7 reads row 64 and then adds 3 x 24 = 72 to the
    // offset found there. A row or record outside the data gives null.
    const u64 row = u64{p.getPattern()} * 32;
    if (row + 8 > size) return nullptr;
    const f32 f = p.mDrawFrame;
    // Written as a negated comparison so that NaN is refused too, before the cast to an integer.
    if (!(f >= 0.0f) || f >= 65536.0f) return nullptr;
    const u64 at = u64{readLE32(table + row)} + u64{static_cast<u32>(f)} * 24;
    if (at + 24 > size) return nullptr;
    return table + at;
}

namespace {
// Frame count of a pattern of the entry's animation, 1 without one.
u32 patternFrameCount(const rEffectList::EntryResources* r, u32 pattern) {
    const rEffectAnim* anim = r ? r->mpEffectAnim : nullptr;
    if (!anim || !anim->getData()) return 1;
    const u64 row = u64{pattern} * 32;
    if (row + 8 > anim->getDataSize()) return 1;
    const u32 n = readLE16(anim->getData() + row + 4);
    // At least 1, because callers divide by the count and subtract 1 from it.
    return n ? n : 1;
}

// The step reduced to the frame count: a - trunc(a / count) x count.
f32 reduceStep(f32 a, u32 count) {
    const f32 c = static_cast<f32>(count);
    const f32 q = a / c;
    if (!std::isfinite(q)) return 0.0f;
    // Drops whole cycles and keeps the sign: a step of 10.5 over 4 frames becomes 2.5, which shows
    // the same frame when looping. stepPattern counts on this to wrap just once.
    return a - std::trunc(q) * c;
}
}  // namespace

// Fills in everything but the position, id and links, so it serves new and restarted particles
// alike. The order of the random draws is part of the result: moving, adding or removing one
// changes the values drawn after it for the same seed.
void uSimpleEffect::initParticle(Particle* p) {
    const u8* G = mpParamBlock;
    p->mActive = 1;
    const u32 start = pickStartFrame(G, nextInteger());
    const u32 flags = randomFlipFlags(readLE16(G + 80), &mRandomIndex) & 0xFFFF;
    const u32 i = nextInteger();
    const u32 pattern = G[83] ? G[82] + i % (u32{G[83]} + 1) : G[82];
    const u32 count = patternFrameCount(mpEntryResources, pattern);
    // Flags and pattern number share one word, the pattern in the upper half; the mask keeps it
    // from spilling out.
    p->mAnim.mFlags = flags | ((pattern & 0xFFFF) << 16);
    p->mAnim.mFrameNum = static_cast<u16>(count);
    p->mAnim.mLastFrame = static_cast<u16>(count - 1);
    p->mAnim.mFrame = static_cast<f32>(start);
    p->mAnim.mStep = reduceStep(readLEF32(G + 88) * mTimeScale, count);
    p->mDrawFrame = static_cast<f32>(start);

    ParticleDrawRecord rec{0, 0};
    packParticleSortKey(rec, G[3], flags, mDrawFlags);
    p->mPrimWord = rec.mSort & 0x1FFFFFFFu;
    p->mDrawFlags = mDrawFlags;

    const f32 f = nextFloat();
    // Fixed point with 8 fraction bits: 1.5 is stored as 384.
    p->mFactor = static_cast<u16>(truncS32((f * readLEF32(G + 36) + readLEF32(G + 32)) * 256.0f));

    const u32 colours[2] = {readLE32(G + 72), readLE32(G + 76)};
    p->mColor = pickRandomColor(colours, G[64], &mRandomIndex);
    p->mAlphaRequest = 0;
    p->mAlpha = static_cast<f32>(p->mColor >> 24);
    p->mAlphaFactor = 1.0f;

    if (mModeFlags & MODE_VB_INVALID)
        p->mVariation = 0;
    else
        p->mVariation = static_cast<u8>(G[22] + (G[23] ? nextInteger() % G[23] : 0u));

    p->mRot[0] = p->mRot[1] = p->mRot[2] = p->mRot[3] = 0.0f;
    switch (mEntryType) {
        case 0:
            p->mRot[2] = drawValue(368, 372);
            // This type draws its two sizes independently; the other two types multiply both by a
            // common scale.
            p->mSize[0] = drawValue(40, 44);
            p->mSize[1] = drawValue(384, 388);
            break;
        case 2: {
            p->mRot[0] = drawValue(368, 372);
            p->mRot[1] = drawValue(376, 380);
            p->mRot[2] = drawValue(384, 388);
            // One scale drawn for both sizes, so their proportion does not depend on it.
            const f32 s = drawValue(40, 44);
            p->mSize[0] = drawValue(448, 452) * s;
            p->mSize[1] = drawValue(456, 460) * s;
            break;
        }
        default: {
            p->mRot[2] = drawValue(368, 372);
            const f32 s = drawValue(40, 44);
            p->mSize[0] = drawValue(384, 388) * s;
            p->mSize[1] = drawValue(400, 404) * s;
            // For this type the first two slots are not drawn values but the finished sizes times
            // two factors of the block, so they must be set after the sizes.
            p->mRot[0] = p->mSize[0] * readLEF32(G + 416);
            p->mRot[1] = readLEF32(G + 420) * p->mSize[1];
            break;
        }
    }
}

void uSimpleEffect::reinitParticles() {
    // Recounted from the list itself; the creation count stays as it is because no particle is
    // made here.
    mParticleNum = 0;
    for (Particle* p = mpParticleTop; p; p = p->mpNext) {
        initParticle(p);
        ++mParticleNum;
    }
    mParticleBuffSize = mParticleNum * kParticleBytes;
}

void uSimpleEffect::setVertices(rVertices* vertices) {
    clearParticles();
    if (mpVertices) mpVertices->release();
    mpVertices = vertices;
    if (vertices) {
        vertices->addRef();
        const u8* data = vertices->getData();
        const u32 n = vertices->getVertexNum();
        // The loop ends at the last vertex that lies wholly inside the data, even if the resource
        // states a larger number, and also when a particle cannot be allocated.
        for (u32 k = 0; data && k < n && u64{k + 1} * rVertices::kVertexSize <= vertices->getDataSize(); ++k) {
            Particle* p = addParticle();
            if (!p) break;
            const u8* v = data + u64{k} * rVertices::kVertexSize;
            // Set after addParticle, which zeroes the position; initParticle leaves it alone, so
            // it survives later restarts.
            p->mLocalPos = {readLEF32(v), readLEF32(v + 4), readLEF32(v + 8), 0.0f};
        }
    }
    // Without a list the particles could not be given starting values; the request leaves that to
    // a later move.
    if (!mpEffectList) mReinitRequest = true;
}

// ---- Frame ----

void uSimpleEffect::move() {
    if (!isPrepared()) return;
    const sEffect* fx = sEffect::getInstance();
    const u32 kill = getKillNo();
    // Kill number 0 opts out; otherwise both ends of the range count as a match.
    if (kill != 0 && fx && fx->mKillNoMin <= kill && kill <= fx->mKillNoMax) {
        terminate();
        return;
    }
    // Handled before the sleep test, so a sleeping unit still takes over a new entry.
    if (mReinitRequest) {
        reinitParticles();
        mReinitRequest = false;
    }
    if (isSleep()) return;
    updateDeltaTimeRate();
    advanceTime();
    // Set before the loop because updateParticle scales the animation step by it.
    mTimeScale = mDeltaTimeRate;
    for (Particle* p = mpParticleTop; p; p = p->mpNext)
        if (p->mActive) updateParticle(p);
    // Under timer control the timer is left to whoever sets it from outside.
    if (!(mModeFlags & MODE_TIMER_CONTROL)) mTimer += mFrameSteps;
}

void uSimpleEffect::updateParticle(Particle* p) {
    const u32 count = p->mAnim.mFrameNum ? p->mAnim.mFrameNum : 1;
    // Worked out again each frame because the time scale can change, so the step from initParticle
    // is just a starting value.
    p->mAnim.mStep = reduceStep(readLEF32(mpParamBlock + 88) * mTimeScale, count);
    stepPattern(p->mAnim);
    p->mDrawFrame = p->mAnim.mFrame;
    if (p->mAlphaRequest) {
        p->mAlphaRequest = 0;
        // The factor applies to the alpha saved at the start, not to the current colour, so
        // repeated requests do not add up: alpha 200 with factor 0.5 gives 100 each time.
        const u32 a = static_cast<u32>(truncS32(p->mAlpha * p->mAlphaFactor)) & 0xFFu;
        p->mColor = (p->mColor & 0x00FFFFFFu) | (a << 24);
    }
}

void uSimpleEffect::shiftOrigin(const VxVector4& offset, const VxVector4& second) {
    // The particles sit relative to mPos and follow it.
    uBaseEffect::shiftOrigin(offset, second);
}
