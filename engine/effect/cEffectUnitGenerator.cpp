/*
 * Spawns child effects for a master effect on a schedule. setup reads the unit entry's blocks and
 * packs the mode word; each step asks a schedule how many births are due, creates that many
 * children, copies the master's settings to them, places them through placeChild and starts them
 * with a serial and a birth fraction. The children's particles go through initUnitParticle and
 * moveUnitParticle, which run the base class's particle code on records passed in. The run flags
 * and the master's mChildCount together decide when the generator ends.
 */
#include "engine/effect/cEffectUnitGenerator.h"

#include "engine/base/VxBytes.h"
#include "engine/effect/cEffectEmitterRecord.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/scene/sUnit.h"

VX_DTI_DEFINE(cEffectUnitGenerator, cParticleGenerator, 0);

namespace {
// The free-flight motion kinds read this much of their block.
constexpr u32 kMotionBytes = 0x4C;
}  // namespace

bool cEffectUnitGenerator::setup(uEffect* effect, u32 entry, u32 ordinal) {
    mpEffect = effect;
    mEntryIndex = static_cast<u16>(entry);
    mOrdinal = static_cast<u16>(ordinal);
    const rEffectList* list = effect ? effect->getEffectList() : nullptr;
    // The unit entry sits at the index equal to the list's entry count. Without a complete one
    // setup fails, with the effect and index fields already assigned.
    const rEffectList::EntryResources* record = list ? list->getEntry(list->getListNum()) : nullptr;
    if (!record || !record->isComplete()) return false;
    mpBodyEnd = list->getBody() + list->getBodySize();
    mpManagerParam = list->getUnitEmitterBlock();
    mpMotionParam = list->getUnitMoveBlock();
    mpParticleParam = mpSubParam = nullptr;
    const u32 schedule = list->getUnitGeneratorType();
    u32 motion = list->getUnitMoveType();
    // A motion block too short for its kind moves nothing.
    if ((motion == 1 || motion == 2) && (!mpMotionParam || mpBodyEnd - mpMotionParam < kMotionBytes)) motion = 0;
    // Schedule 2 with motion 1 packs to 0x11921B: kind 0x1B, schedule in bits 8-11, appear kind 9
    // in 12-15 and the motion twice, in 16-19 and 20-23. The motion may have been set to 0 just
    // above, and mMotionStride uses that same value so the two agree.
    mMode = kKind | (schedule << 8) | (kAppearNone << 12) | (motion << 16) | (motion << 20);
    takeMotionOrientation();
    mRecordSize = static_cast<u16>(kRecordBytes);
    mMotionStride = particleRecordSize(motion);
    mQuality = static_cast<u8>(effect->getParticleVolume());
    if (const u8* a = mpManagerParam) {
        mEmitOptions = readLE32(a + 8);
        mSeed = static_cast<u16>(readLE32(a + 16) & 0xFFFFu);
        // The children's placement kind, and whether their serials count
        // the cycles or the children, as the ordinary generators read them.
        mDrawFlags = (mDrawFlags & ~PLACEMENT_MASK) | ((readLE32(a + 0x30) & 0xFu) << 12);
        mEmitFlags = (mEmitFlags & ~(1u << 25)) | ((readLE16(a + 0x7A) & 1u) << 25);
    }
    // Both counters start at the seed before the start values are drawn. restart does the same, so
    // a rerun begins from the same counters.
    mRandomCounter = mMotionRandomIndex = mSeed;
    drawStartValues();
    return true;
}

void cEffectUnitGenerator::update() {
    // State 0 marks an emission not yet set up, so calls in other states change nothing. restart
    // sets that state and calls this at once.
    if (mpManagerParam && mEmitState == 0) resetEmission();
}

void cEffectUnitGenerator::restart() {
    cParticleGenerator::restart();
    mRunFlags = (mRunFlags & ~(RUN_END | RUN_RELEASE | RUN_CUT | RUN_ACTIVE)) | RUN_ACTIVE;
    mEmitState = 0;
    mRandomCounter = mMotionRandomIndex = mSeed;
    mSpawned = mCycles = mStepCount = 0;
    drawStartValues();
    update();
}

void cEffectUnitGenerator::requestStop(bool immediate) {
    // Just an immediate stop drops the hold and, with the cut option, cuts the children. A looping
    // generator asked to stop without urgency goes to state 6 and does not get RUN_END; the other
    // cases end emission in state 5.
    if (immediate) mMode &= ~MODE_HOLD;
    if ((mEmitOptions & OPTION_CUT_ON_STOP) && immediate) mRunFlags |= RUN_CUT;
    if ((mEmitOptions & OPTION_LOOP) && !immediate) {
        mEmitState = 6;
    } else {
        mRunFlags |= RUN_END;
        mEmitState = 5;
    }
}

bool cEffectUnitGenerator::step() {
    if (!(mFlags & FLAG_ALIVE)) return false;
    beginEmit();
    // The schedules' own stop of emission is never the immediate one, which
    // alone cuts the children.
    const u32 cut = mRunFlags & RUN_CUT;
    const u32 n = ((mMode >> 8) & 0xF) == 2 ? scheduleContinuous() : scheduleOneShot();
    mRunFlags = (mRunFlags & ~RUN_CUT) | cut;
    uEffect* owner = mpEffect;
    if (n == 0) {
        // No births this step does not mean the end: the generator stays while children are
        // counted, and after that until both RUN_END and RUN_RUNNING are set. Once FLAG_ALIVE is
        // cleared, later calls return false at the top.
        if (owner && owner->mChildCount != 0) return true;
        if ((mRunFlags & RUN_END) && (mRunFlags & RUN_RUNNING)) {
            mRunFlags &= ~RUN_ACTIVE;
            mFlags &= ~FLAG_ALIVE;
            return false;
        }
        return true;
    }
    sUnit* units = sUnit::getInstance();
    // Births due in a step that stops here are not made up for, and mCycles does not advance.
    if (!owner || !units || !owner->canChain()) return true;
    const rEffectList* list = owner->getEffectList();
    const rEffectList::EntryResources* record = list ? list->getEntry(list->getListNum()) : nullptr;
    for (u32 i = 0; i < n; ++i) {
        uEffect* child = owner->createChainEffect();
        if (!child) continue;
        // Until the unit system accepts the child it still belongs to this loop and is deleted
        // here. Past this point a failed start uses kill instead.
        if (!units->addUnitLike(owner->getMoveLine() + 1, child, owner)) {
            delete child;
            continue;
        }
        child->mDeltaTimeCoef = owner->mDeltaTimeCoef;
        child->mScale = vxVector(owner->mScale.x, owner->mScale.y, owner->mScale.z);
        child->mParticleScale = owner->mParticleScale;
        const VxVector4& s3 = owner->mParticle3DScale;
        child->mParticle3DScale = {s3.x, s3.y, s3.z, 0.0f};
        // The sum is signed so that it can fall below zero without wrapping. A loop frame of 30
        // with 4 steps at sub-step 1 gives 32; a result outside 1 to 600 leaves the child's own
        // loop frame as it was.
        const s32 loop = s32{owner->mChildLoopFrame} + s32{owner->mFrameSteps} - 1 - s32{owner->mSubStep};
        if (loop >= 1 && loop <= 600) child->mLoopFrame = static_cast<u16>(loop);
        child->mLifeFrame = child->mLifeCount = owner->mChildLifeFrame;
        child->mWaitFrame = owner->mChildWaitFrame;
        child->setParticleVolume(owner->getParticleVolume());
        child->setFilterVolume(owner->getFilterVolume());
        child->setLifeFrameVolume(owner->getLifeFrameVolume());
        child->setMode(uEffect::MODE_TEXTURE_OMIT, owner->hasMode(uEffect::MODE_TEXTURE_OMIT));
        placeChild(child, record);
        // With seed 5, two finished cycles and ten children so far, the next serial is 7 when
        // cycles count and 15 when children count. The first way gives all children of one step
        // the same serial. The sum wraps at 16 bits.
        const u32 serial = (mSeed + ((mEmitFlags & (1u << 25)) ? mCycles : mSpawned)) & 0xFFFFu;
        // Births are spread over the step: four children get 0, 0.25, 0.5 and 0.75.
        const f32 fraction = static_cast<f32>(i) / static_cast<f32>(n);
        if (!child->startAsChild(owner->getEffectList(), owner->mGroupFlag, owner->mMaterialFlag, owner,
                                 static_cast<s32>(serial), fraction)) {
            child->kill();
            continue;
        }
        child->setDrawView(owner->getDrawView());
        child->setKillNo(owner->getKillNo());
        child->setChainDepth(owner);
        // A child that failed to start is not counted, so the next one may reuse its serial when
        // children are counted.
        ++mSpawned;
    }
    ++mCycles;
    return true;
}

void cEffectUnitGenerator::placeChild(uEffect* child, const rEffectList::EntryResources* record) const {
    const uEffect* owner = mpEffect;
    const u32 kind = placementKind();
    // The frame record of the unit joint block; without a block the master
    // itself stands in for it.
    const cEffectEmitterRecord* frame = mpJoint && mpJoint->mpBlock ? mpJoint : nullptr;
    // These are the bits cEffectEmitterRecord::rotationOrder reads.
    const u32 relation = frame ? (frame->mFlags >> 8) & 0xFu : owner->mOrder;
    const VxVector4 quat = frame ? frame->mQuat : owner->mQuat;
    uCoord* parent = owner->getLiveParent();
    // Children hang on the master's parent only when the unit entry is
    // bound to a strip or a model of it.
    const bool bound = record && (record->mpEmitStrip || record->mpModel);
    if (parent && bound) {
        const s32 bone = frame ? frame->mBoneNo : owner->mParentNo;
        const VxVector4 offset = frame ? frame->mOffset : owner->mOfs;
        if (kind == uEffect::kNoDirection) {
            child->placeAttached(quat, parent, bone, offset, relation);
            child->setAxisType(uEffect::kNoDirection);
        } else {
            child->placeAttachedWithDir(owner->mDir, parent, bone, offset, relation, kind);
        }
    } else if (kind == uEffect::kNoDirection) {
        child->placeFree(quat, owner->mPos, relation);
        child->setAxisType(uEffect::kNoDirection);
    } else {
        child->placeFreeWithDir(owner->mDir, owner->mPos, relation, kind);
    }
}

void cEffectUnitGenerator::initUnitParticle(ParticleRecord* p, ParticleMotion* m, f32 fraction, u16* random) {
    // The child's counter stands in for the generator's motion counter, so
    // that a child's birth does not depend on its siblings'.
    const u32 own = mMotionRandomIndex;
    // The counter is lent to the base class for the two calls below, then its low 16 bits go back
    // to the child and the generator's own value is restored. Leaving out the restore would let
    // one child's draws shift those of the next.
    mMotionRandomIndex = *random;
    EmitInfo info{};
    info.mUserValue = 1.0f;
    info.mSubStep = fraction;
    // A rejected position skips the motion setup, so the motion record of an ended particle is not
    // initialised here.
    if (initParticlePosition(p, m, &info))
        initParticleMotion(p, m, &info);
    else
        p->mFlags |= PARTICLE_ENDED;
    *random = static_cast<u16>(mMotionRandomIndex);
    mMotionRandomIndex = own;
}

bool cEffectUnitGenerator::moveUnitParticle(ParticleRecord* p, ParticleMotion* m) {
    // The birth's direction bits stay with the particle.
    const u16 direction = p->mDirFlags & (ParticleRecord::DIR_HAS_DIRECTION | ParticleRecord::DIR_WORLD);
    const bool alive = moveParticle(p, m);
    // The saved bits are added back after the move, so moveParticle can set direction bits but
    // cannot take away those from birth.
    p->mDirFlags = static_cast<u16>(p->mDirFlags | direction);
    if (!alive) p->mFlags |= PARTICLE_ENDED;
    return alive;
}
