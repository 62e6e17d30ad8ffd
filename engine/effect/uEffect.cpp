// Index (its sections, in order):
//   Starting
//   Parent and list
//   Building
//   Frame work
//   Events
//   Drawing
//   Callbacks for the generators
//   Joints
//   Properties

#include "engine/effect/uEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "engine/app/sMain.h"
#include "engine/base/VxBytes.h"
#include "engine/collision/sCollisionQuery.h"
#include "engine/core/VxProperty.h"
#include "engine/core/VxPropertyList.h"
#include "engine/effect/EffectMath.h"
#include "engine/effect/cEffectEmitterRecord.h"
#include "engine/effect/cEffectUnitGenerator.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxShapeOps.h"
#include "engine/model/uModel.h"
#include "engine/render/draw/cDraw.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uCamera.h"
#include "engine/sound/sSound.h"

VX_DTI_DEFINE(uEffect, uBaseEffect, 0);

namespace {

bool isModelUnit(const uCoord* unit) { return unit->isKindOf(&uModel::DTI); }

// The mirror joint of the bone's joint (its symmetry index), when it has one.
const VxMatrix* modelMirrorMatrix(uCoord* unit, s32 boneNo) {
    // The cast is unchecked. getJointMatrix calls this hook only while STATE_MODEL_PARENT is set,
    // and attachParent sets that bit from the isModel hook, so replacement hooks have to agree
    // with each other about the unit's type.
    auto* model = static_cast<uModel*>(unit);
    const uModel::Joint* joint = model->findJoint(static_cast<u32>(boneNo));
    if (!joint || joint->mSymmetry == uModel::kNoJoint) return nullptr;
    const uModel::Joint* mirror = model->getJoint(joint->mSymmetry);
    return mirror ? &mirror->getWorldMatrix() : nullptr;
}

constexpr uEffect::ModelHooks kModelHooks{&isModelUnit, &modelMirrorMatrix};
// One copy serves all effects, so setModelHooks changes how each of them treats its parent from
// then on. Either pointer may be null: without isModel no parent counts as a model, and without
// mirrorMatrix the bone's own matrix is used.
uEffect::ModelHooks gModelHooks = kModelHooks;

// Indexed by the type byte of a list entry, so the order is part of the data format and the size
// has to agree with the bound in generatorClassName. Different types may share a class: 1 and 12
// both give the polyline generator.
constexpr const char* kGeneratorClasses[27] = {
    "cParticleGeneratorBillboard",     "cParticleGeneratorPolyline",
    "cParticleGeneratorPolygon",       "cParticleGeneratorTexline",
    "cParticleGeneratorLine",          "cParticleGeneratorModel",
    "cParticleGeneratorPrimModel",     "cParticleGeneratorLensFlare",
    "cParticleGeneratorMassBillboard", "cParticleGeneratorFilter",
    "cParticleGeneratorLight",         "cParticleGeneratorHit",
    "cParticleGeneratorPolyline",      "cParticleGeneratorTexline",
    "cParticleGeneratorLine",          "cParticleGeneratorPolygonStrip",
    "cParticleGeneratorCustom",        "cParticleGeneratorClothPolygon",
    "cParticleGeneratorAdhesion",      "cParticleGeneratorBillboardStrip",
    "cParticleGeneratorSizeBillboard", "cParticleGeneratorLightShaft",
    "cParticleGeneratorPoint",         "cParticleGeneratorAxisPolygon",
    "cParticleGeneratorForce",         "cParticleNode",
    "cParticleGeneratorTrail",
};

// 1 and 16 both give 16, 17 gives 32. Zero stays zero, so a generator without work memory takes no
// room in the block that allocJoints lays out.
constexpr u32 align16(u32 n) { return (n + 15u) & ~15u; }

// Selects the scratch buffer in sEffect that belongs to the calling thread. Without an sMain,
// index 0 is used.
s32 callingThreadIndex() {
    sMain* main = sMain::getInstance();
    return main ? main->getJobThreadIndex() : 0;
}

bool isLive(const cUnit* u) { return u && u->isActive(); }

void normalizeRows(VxMatrix& m, f32 lengths[3]) {
    for (int r = 0; r < 3; ++r) {
        const VxVector4 row = vxRow(m, r);
        const f32 len = std::sqrt(vxDot4(row, row));
        lengths[r] = len;
        // A row shorter than the epsilon is left as it is, since dividing by it would blow up. Its
        // length is still reported, so a caller that folds the lengths into a scale still gets the
        // collapsed axis.
        if (len >= kVxEpsilon)
            for (int c = 0; c < 4; ++c) m.m[r][c] /= len;
    }
}

// rows 0-2 of a times the 3x3 of b; row 3 zero.
VxMatrix rows3(const VxMatrix& a, const VxMatrix& b) {
    VxMatrix out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) out.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return out;
}

}  // namespace

void uEffect::setModelHooks(const ModelHooks& hooks) { gModelHooks = hooks; }

void uEffect::resetModelHooks() { gModelHooks = kModelHooks; }

const char* uEffect::generatorClassName(u32 type, bool lite) {
    if (type > 26) return nullptr;
    // Four types have a lite class. For the others the flag has no effect and the ordinary table
    // decides.
    if (lite) {
        if (type == 0) return "cParticleGeneratorLiteBillboard";
        if (type == 1) return "cParticleGeneratorLitePolyline";
        if (type == 2) return "cParticleGeneratorLitePolygon";
        if (type == 25) return "cParticleNodeInfinite";
    }
    return kGeneratorClasses[type];
}

const VxDTI* uEffect::findGeneratorClass(u32 type, bool lite) {
    const char* name = generatorClassName(type, lite);
    // Null stands both for a type out of range and for a name without a registered class.
    // createGenerators treats the two alike and ends with MODE_ERROR_ALLOC.
    return name ? VxDTI::findByName(name) : nullptr;
}

uEffect::uEffect() {
    mModeFlags = 0x100001;
    if (sEffect* fx = sEffect::getInstance()) mSerial = fx->nextSerial();
}

// The generators and the joint block are held through raw pointers, and the records were made with
// placement new, so they have to be released by hand here.
uEffect::~uEffect() { destroyGenerators(); }

// ---- Starting ----

void uEffect::startCommon(u32 groups, u32 materials) {
    // Runs before setEffectList in each start variant, because the build reads both masks to
    // choose entries. Clearing the master matters for a unit that is started again: otherwise it
    // would build as a child of its former group.
    mGroupFlag = groups;
    mMaterialFlag = materials;
    mpMasterEffect = nullptr;
    mChildIndex = -1;
    mChainDepth = 0;
}

bool uEffect::start(rEffectList* list, u32 groups, u32 materials) {
    startCommon(groups, materials);
    return setEffectList(list);
}

bool uEffect::startFree(rEffectList* list, u32 groups, u32 materials, const VxVector4& quat, const VxVector4& pos,
                        u32 order) {
    startCommon(groups, materials);
    // Placement comes before the list, since setEffectList normally builds at once and setupJoints
    // already computes the joint matrices from it.
    placeFree(quat, pos, order);
    // The four bits from bit 24 hold the axis type. This start gives a rotation and no direction,
    // so the field is set to kNoDirection; the WithDir variants pass their axis type to the
    // placement call instead.
    mPacked = (mPacked & ~0x0F000000u) | (kNoDirection << 24);
    return setEffectList(list);
}

bool uEffect::startWithMatrix(rEffectList* list, u32 groups, u32 materials, const VxMatrix& matrix,
                              const VxVector4& offset, u32 order) {
    startCommon(groups, materials);
    placeByMatrix(matrix, offset, order);
    mPacked = (mPacked & ~0x0F000000u) | (kNoDirection << 24);
    return setEffectList(list);
}

bool uEffect::startAttached(rEffectList* list, u32 groups, u32 materials, const VxVector4& quat, uCoord* parent,
                            s32 jointNo, const VxVector4& offset, u32 order) {
    startCommon(groups, materials);
    placeAttached(quat, parent, jointNo, offset, order);
    mPacked = (mPacked & ~0x0F000000u) | (kNoDirection << 24);
    return setEffectList(list);
}

bool uEffect::startFreeWithDir(rEffectList* list, u32 groups, u32 materials, const VxVector4& dir, const VxVector4& pos,
                               u32 order, u32 axisType) {
    startCommon(groups, materials);
    placeFreeWithDir(dir, pos, order, axisType);
    return setEffectList(list);
}

bool uEffect::startAttachedWithDir(rEffectList* list, u32 groups, u32 materials, const VxVector4& dir, uCoord* parent,
                                   s32 jointNo, const VxVector4& offset, u32 order, u32 axisType) {
    startCommon(groups, materials);
    placeAttachedWithDir(dir, parent, jointNo, offset, order, axisType);
    return setEffectList(list);
}

bool uEffect::startAsChild(rEffectList* list, u32 groups, u32 materials, uEffect* master, s32 childIndex,
                           f32 startFraction) {
    startCommon(groups, materials);
    // The master is known before the build, which takes its group serial.
    mpMasterEffect = master;
    mChildIndex = childIndex;
    // The fraction is stored with eight fractional bits in the low twelve bits of mChainTrigger:
    // 0.5 becomes 128, and 16 or more stops at 4095. Negative values and NaN fail the f > 0 test
    // and give 0. The top four bits belong to the chain trigger; readChainOptions rewrites those
    // and keeps these, so updateAsChild can read the fraction after the build.
    const f32 f = startFraction * 256.0f;
    const u32 fixed = f > 0.0f ? (f < 4095.0f ? static_cast<u32>(f) : 4095u) : 0u;
    mChainTrigger = static_cast<u16>((mChainTrigger & 0xF000u) | fixed);
    return setEffectList(list);
}

uEffect* uEffect::createChainEffect() { return static_cast<uEffect*>(DTI.newInstance()); }

// ---- Parent and list ----

void uEffect::attachParent(uCoord* unit) {
    uBaseEffect::attachParent(unit);
    // Worked out afresh for each parent, so a null or non-model parent also clears the bit left by
    // an earlier one. The follow bits come after the base call because they depend on whether
    // there is a parent.
    const bool model = unit && gModelHooks.isModel && gModelHooks.isModel(unit);
    mStateFlags = model ? (mStateFlags | STATE_MODEL_PARENT) : (mStateFlags & ~STATE_MODEL_PARENT);
    refreshFollowBits();
}

bool uEffect::setEffectList(rEffectList* list) {
    // The old generators go first, as they belong to the previous list and point into the old
    // joint block. MODE_JOINT_FIX is dropped too, since readChainOptions only ever sets it, from
    // the options of the new list.
    destroyGenerators();
    mModeFlags &= ~MODE_JOINT_FIX;
    uBaseEffect::setEffectList(list);
    readChainOptions();
    // A scheduled unit reports success without being built. STATE_BUILT is clear at this point, so
    // the next move() does the build.
    if (mModeFlags & MODE_SCHEDULER) return true;
    return buildGenerators();
}

void uEffect::readChainOptions() {
    // Switched on for each start and restart so that isFollowing answers true at first even with
    // MODE_JOINT_FIX. update drops it after the first frame that runs a step; from then on fixed
    // joints stay where they are.
    mModeFlags |= MODE_JOINT_UPDATE;
    mChainTrigger &= 0x0FFF;
    const u8* option = mpEffectList ? mpEffectList->getOptionBlock() : nullptr;
    if (!option) return;
    if (option[0] & 8) mModeFlags |= MODE_JOINT_FIX;
    const u8* chain = mpEffectList->getChainRecord();
    if (chain && mpEffectList->getNextList()) {
        // Bits 8 to 11 of the placement word become the top four bits of mChainTrigger: 0x0310
        // gives trigger 3. Trigger 1 is fired by finish, 2 by keepHoldOff and 3 by the countdown
        // in update. Without a next list the trigger stays 0 and none of them fires.
        mChainTrigger = static_cast<u16>((mChainTrigger & 0x0FFF) | (((readLE16(chain + 72) >> 8) & 0xF) << 12));
        mChainCountdown = readLE16(chain + 74);
    }
}

bool uEffect::canChain() const {
    const sEffect* fx = sEffect::getInstance();
    // The depth limits how long a chain of effects may grow. Without an sEffect there is no limit
    // to compare with and chaining is refused.
    return fx && mChainDepth < fx->mChildUnitLevel;
}

void uEffect::setChainDepth(const uEffect* other) {
    if (other) mChainDepth = static_cast<u8>(other->mChainDepth + 1);
}

// Starts the next list as a new unit that takes over this one's place, scale and volumes. preRoll
// is handed on as the new unit's loop frames: 1 from finish and keepHoldOff, more when the
// countdown ran out partway through a frame.
void uEffect::chainNext(u32 preRoll) {
    // The trigger fires at most once per start or restart.
    mChainTrigger &= 0x0FFF;
    const u8* chain = mpEffectList ? mpEffectList->getChainRecord() : nullptr;
    rEffectList* next = mpEffectList ? mpEffectList->getNextList() : nullptr;
    sUnit* units = sUnit::getInstance();
    if (!chain || !next || !canChain() || !units) return;
    uEffect* e = createChainEffect();
    if (!e) return;
    // After this unit on its own move line, with its groups.
    if (!units->addUnitLike(getMoveLine(), e, this)) {
        // The unit manager did not take the unit, so it still belongs to this method and has to be
        // deleted here.
        delete e;
        return;
    }
    // These values are copied before start, because the build inside it already runs each
    // generator's set-up and first update.
    e->mDeltaTimeCoef = mDeltaTimeCoef;
    e->mScale = mScale;
    e->mParticleScale = mParticleScale;
    e->mParticle3DScale = mParticle3DScale;
    e->setLoopFrameProperty(preRoll);
    e->setParticleVolume(getParticleVolume());
    e->setFilterVolume(getFilterVolume());
    e->setLifeFrameVolume(getLifeFrameVolume());
    e->setMode(MODE_TEXTURE_OMIT, hasMode(MODE_TEXTURE_OMIT));

    // The word at 72 packs several choices: bits 0 to 3 the axis type, 4 to 7 the order, 8 to 11
    // the trigger already taken by readChainOptions, and bit 12 a request for free placement.
    // 0x1032 means axis type 2, order 3, no trigger, placed free.
    const u32 placement = readLE16(chain + 72);
    const u32 h = placement & 0xF, order = (placement >> 4) & 0xF;
    // The signed reading makes a negative number mean that no emitter serves as reference. Others
    // are matched against the entry index and not the place in the list, since disabled entries
    // have no generator. When nothing matches, ref stays null and the unit's own rotation, bone
    // and offset are used.
    const s32 entry = static_cast<s32>(readLE32(chain + 76));
    const cEffectEmitterRecord* ref = nullptr;
    if (entry >= 0)
        for (const cParticleGenerator* g = mpGenerators; g; g = g->mpNext)
            if (g->mEntryIndex == static_cast<u32>(entry)) {
                ref = g->mpJoint;
                break;
            }
    VxVector4 dir{};
    if (h != kNoDirection) {
        // With the same axis type the present direction can be passed on as it is. Otherwise the
        // wanted basis vector is turned by the unit's rotation, so the new effect points along
        // that axis of this one.
        if (h == getAxisType()) {
            dir = mDir;
        } else {
            const VxMatrix r = quaternionToMatrix(mQuat);
            const VxVector4 b = getBasisVector(h);
            dir = {b.x * r.m[0][0] + b.y * r.m[1][0] + b.z * r.m[2][0],
                   b.x * r.m[0][1] + b.y * r.m[1][1] + b.z * r.m[2][1],
                   b.x * r.m[0][2] + b.y * r.m[1][2] + b.z * r.m[2][2], 0.0f};
            const f32 len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
            if (len >= kVxEpsilon) dir = {dir.x / len, dir.y / len, dir.z / len, 0.0f};
        }
    }
    uCoord* parent = getLiveParent();
    const VxVector4 quat = ref ? ref->mQuat : mQuat;
    // Without a live parent there is nothing to attach to, so the new unit stands free at this
    // one's position even when the word asks for attachment.
    if ((placement & 0x1000u) || !parent) {
        if (h == kNoDirection) {
            e->placeFree(quat, mPos, order);
            e->setAxisType(kNoDirection);
        } else {
            e->placeFreeWithDir(dir, mPos, mOrder, h);
        }
    } else {
        const s32 bone = ref ? ref->mBoneNo : mParentNo;
        const VxVector4 offset = ref ? ref->mOffset : mOfs;
        if (h == kNoDirection) {
            e->placeAttached(quat, parent, bone, offset, order);
            e->setAxisType(kNoDirection);
        } else {
            e->placeAttachedWithDir(dir, parent, bone, offset, order, h);
        }
    }
    // A zero mask in the chain record means that this unit's mask is inherited; it does not mean
    // an empty selection.
    const u32 groups = readLE32(chain + 64), materials = readLE32(chain + 68);
    e->start(next, groups ? groups : mGroupFlag, materials ? materials : mMaterialFlag);
    e->mUnitAttr |= mUnitAttr;
    e->setDrawView(getDrawView());
    // Has to follow start: destroyGenerators, which runs inside it, puts the kill number back to
    // 0.
    e->setKillNo(getKillNo());
}

void uEffect::resetState() {
    uBaseEffect::resetState();
    // Makes updateAsChild set up its particle slot again at its next call. This method serves both
    // a build and a restart, so a restarted child begins its path anew.
    mModeFlags |= MODE_CHILD_INIT;
    mLifeCount = mLifeFrame;
}

// ---- Building ----

bool uEffect::buildGenerators() {
    resetState();
    if (!mpEffectList || mpEffectList->getListNum() == 0) {
        mModeFlags |= MODE_ERROR_REFUSED;
        return false;
    }
    if (!createGenerators() || !allocJoints() || !setupJoints() || !setupGenerators()) {
        destroyGenerators();
        return false;
    }
    refreshFollowBits();
    mStateFlags |= STATE_BUILT;
    return true;
}

bool uEffect::isEntryEnabled(u32 index) {
    const rEffectList::EntryResources* record = mpEffectList->getEntry(index);
    const sEffect* fx = sEffect::getInstance();
    const u32 traits = getExclusionTrait() | (fx ? fx->mExclusionTrait : 0u);
    // One common bit is enough to shut an entry out, whether it comes from this unit's traits or
    // from those set for all effects in sEffect.
    if (!record || (record->mExclusionMask & traits)) return false;
    if (mpEffectList->getEntryWord(index, 0) < 256) return false;
    // An emitter block cut by the body's end cannot be read: the entry is
    // built and its set-up refuses it (it is marked damaged).
    const u8* emitter = mpEffectList->getEntryBlock(index, 0, rEffectList::kEmitterBlockSize);
    if (!emitter) return true;
    // Each mask has to share at least one bit with the unit's. An emitter with group bits 0x6
    // passes a unit mask of 0x4 but not 0x1, and a zero mask in the emitter passes nothing.
    return (readLE32(emitter) & mGroupFlag) != 0 && (readLE32(emitter + 4) & mMaterialFlag) != 0;
}

bool uEffect::createGenerators() {
    mModeFlags &= ~MODE_UNIT_GENERATOR;
    // The group serial ties children to a master. A leader takes the current frame serial, a child
    // copies the master's, and an effect outside such a group has 0. countChild and update compare
    // the two, so a master that was rebuilt under another serial no longer counts as this child's
    // master.
    const u32 ugType = mpEffectList->getUnitGeneratorType();
    if (ugType == 0 || (mModeFlags & MODE_UG_INVALID)) {
        mGroupSerial = 0;
    } else if (mpMasterEffect) {
        mGroupSerial = mpMasterEffect->mGroupSerial;
    } else {
        mModeFlags |= MODE_UNIT_GENERATOR;
        const sEffect* fx = sEffect::getInstance();
        mGroupSerial = fx ? fx->getFrameSerial() : 0;
    }
    mGeneratorNum = 0;
    const u32 count = mpEffectList->getListNum();
    if (mModeFlags & MODE_UNIT_GENERATOR) {
        u32 enabled = 0;
        // The entries are not built here, since the children do that for themselves. Counting them
        // first spares a unit generator whose children would have nothing to show.
        for (u32 i = 0; i < count; ++i) enabled += isEntryEnabled(i) ? 1u : 0u;
        if (enabled == 0) {
            mModeFlags |= MODE_ERROR_NOTHING;
            return false;
        }
        auto* g = static_cast<cParticleGenerator*>(cEffectUnitGenerator::DTI.newInstance());
        if (!g) {
            mModeFlags |= MODE_ERROR_ALLOC;
            return false;
        }
        // Linked before setup is called, so that destroyGenerators finds and deletes it when setup
        // refuses.
        mpGenerators = g;
        if (!g->setup(this, 0, 0)) {
            mModeFlags |= MODE_ERROR_REFUSED;
            return false;
        }
        mGeneratorNum = 1;
        return true;
    }
    cParticleGenerator** tail = &mpGenerators;
    for (u32 i = 0; i < count; ++i) {
        if (!isEntryEnabled(i)) continue;
        // The type is the low byte of word 1, and any bit from 4 to 7 in word 3 asks for the lite
        // class. A type word of 0x0103 therefore selects type 3.
        const u32 type = mpEffectList->getEntryWord(i, 1) & 0xFF;
        const bool lite = (mpEffectList->getEntryWord(i, 3) & 0xF0) != 0;
        const VxDTI* dti = findGeneratorClass(type, lite);
        // The class is checked before the object is made, which is what allows the static_cast
        // below. A wrong class, an unknown name and a failed allocation all end up as null.
        VxObject* object = dti && dti->isKindOf(&cParticleGenerator::DTI) ? dti->newInstance() : nullptr;
        if (!object) {
            mModeFlags |= MODE_ERROR_ALLOC;
            return false;
        }
        auto* g = static_cast<cParticleGenerator*>(object);
        *tail = g;
        // Already in the list when setup runs, so a refusal leaves no generator that
        // destroyGenerators cannot reach.
        tail = &g->mpNext;
        // setup receives both the entry number and the running ordinal. If entries 0 and 2 are
        // enabled, the second generator gets entry 2 and ordinal 1; getJointWorldMatrix searches
        // by the ordinal.
        if (!g->setup(this, i, mGeneratorNum)) {
            mModeFlags |= MODE_ERROR_REFUSED;
            return false;
        }
        ++mGeneratorNum;
    }
    if (mGeneratorNum == 0) {
        mModeFlags |= MODE_ERROR_NOTHING;
        return false;
    }
    return true;
}

bool uEffect::allocJoints() {
    if (mModeFlags & MODE_UNIT_GENERATOR) {
        void* block = vxObjectTryAlloc(&DTI, sizeof(cEffectEmitterRecord), 16);
        if (!block) {
            mModeFlags |= MODE_ERROR_ALLOC;
            mJointNum = mJointMoveNum = 0;
            mGeneratorBuffSize = 0;
            return false;
        }
        mpBuffer = block;
        // A leader needs a single record and neither generator work nor a child slot, so its block
        // is just that record, constructed in place.
        mpJoints = ::new (block) cEffectEmitterRecord();
        mGeneratorBuffSize = sizeof(cEffectEmitterRecord);
        mJointNum = mJointMoveNum = 1;
        mpJoints->initDefault(this, mpEffectList->getUnitJointBlock());
        mpGenerators->mRecordIndex = 0;
        mpGenerators->mpJoint = mpJoints;
        return true;
    }
    // The scratch table maps a joint number of the list to a record number, with -1 for joints
    // that no generator uses; those get no record. Generators on joints 3, 0 and 3 give joint 3
    // record 0 and joint 0 record 1, so two records serve all three.
    const u32 n = mpEffectList->getJointNum();
    sEffect* fx = sEffect::getInstance();
    auto* table = static_cast<s32*>(fx ? fx->getWorkBuffer(callingThreadIndex(), n * 4) : nullptr);
    if (!table) {
        mModeFlags |= MODE_ERROR_REFUSED;
        return false;
    }
    u32 linkSize = 0;
    if (mpMasterEffect) linkSize = cEffectUnitGenerator::childSlotBytes(mpEffectList->getUnitMoveType());
    for (u32 j = 0; j < n; ++j) table[j] = -1;
    u32 records = 0, workTotal = 0;
    for (cParticleGenerator* g = mpGenerators; g; g = g->mpNext) {
        // Tested before the table is read, because the joint index comes from the data and the
        // table has just n places.
        if (g->mJointIndex >= n) {
            mModeFlags |= MODE_ERROR_REFUSED;
            return false;
        }
        if (table[g->mJointIndex] < 0) table[g->mJointIndex] = static_cast<s32>(records++);
        g->mRecordIndex = static_cast<u16>(table[g->mJointIndex]);
        workTotal += align16(g->mWorkSize);
    }
    // One block holds the records, then each generator's work area, then the child slot, each part
    // rounded up to 16 bytes. The loop that hands out the work areas has to use the same rounding,
    // or the slot would not begin where the last area ends.
    const u32 jointBytes = align16(static_cast<u32>(sizeof(cEffectEmitterRecord)) * records);
    const u32 total = jointBytes + workTotal + align16(linkSize);
    void* block = total ? vxObjectTryAlloc(&DTI, total, 16) : nullptr;
    if (!block) {
        mModeFlags |= MODE_ERROR_ALLOC;
        mJointNum = mJointMoveNum = 0;
        mGeneratorBuffSize = 0;
        return false;
    }
    // Zeroes the work areas and the child slot. It has to come before the constructors, as it
    // would otherwise wipe the values they set in the records.
    std::memset(block, 0, total);
    mpBuffer = block;
    mGeneratorBuffSize = total;
    mpJoints = static_cast<cEffectEmitterRecord*>(block);
    for (u32 k = 0; k < records; ++k) ::new (&mpJoints[k]) cEffectEmitterRecord();
    mJointNum = mJointMoveNum = static_cast<u16>(records);
    for (u32 j = 0; j < n; ++j)
        if (table[j] >= 0)
            mpJoints[table[j]].initFromList(this, j, static_cast<u32>(table[j]), mpEffectList->getJointBlock(j),
                                            mpEffectList->getJointBlockBytes(j));
    u8* work = static_cast<u8*>(block) + jointBytes;
    for (cParticleGenerator* g = mpGenerators; g; g = g->mpNext) {
        g->mpJoint = &mpJoints[g->mRecordIndex];
        if (g->mWorkSize != 0) {
            g->attachWork(work);
            work += align16(g->mWorkSize);
        }
    }
    // The loop has moved the pointer past the last work area, which is where the child slot
    // begins. Only a unit with a master has a nonzero size here.
    mpChildSlot = linkSize ? reinterpret_cast<ParticleRecord*>(work) : nullptr;
    return true;
}

bool uEffect::setupJoints() {
    for (u32 k = 0; k < mJointNum; ++k) {
        cEffectEmitterRecord& j = mpJoints[k];
        if (!j.allocateExtra()) {
            mModeFlags |= MODE_ERROR_ALLOC;
            return false;
        }
        mGeneratorBuffSize += j.mBuffSize;
        j.pickSeed();
        j.start();
        updateJointMatrix(j);
        // The previous position is taken from the matrix just computed, so the first step does not
        // see a jump from the origin as movement.
        j.mPrevPos = j.position();
        j.mPosChange = {0, 0, 0, 0};
        j.mLifeCount = j.mLife;
    }
    return true;
}

bool uEffect::setupGenerators() {
    // Starts from zero because reserveCount only ever raises it. The size kept at the end is the
    // largest single request, and draw asks for a buffer that big.
    mWorkSize = 0;
    for (cParticleGenerator* g = mpGenerators; g; g = g->mpNext) {
        g->preSetup();
        g->update();
        g->prepare();
        if (!g->validate()) {
            mModeFlags |= MODE_ERROR_ALLOC;
            return false;
        }
        mGeneratorBuffSize += g->mBuffSize;
        mUnitAttr |= g->mAttr;
    }
    return true;
}

// Used by the destructor, by a change of list and after a failed build, so it has to work on a
// unit that is empty or half built. Every pointer and count is reset, which makes a second call
// harmless.
void uEffect::destroyGenerators() {
    for (cParticleGenerator* g = mpGenerators; g;) {
        // Read before the delete, since the link lives inside the generator being removed. The
        // generators go before the joints because they point at the records and work areas in the
        // block freed below.
        cParticleGenerator* next = g->mpNext;
        delete g;
        g = next;
    }
    mpGenerators = nullptr;
    for (u32 k = 0; k < mJointNum; ++k) {
        mpJoints[k].~cEffectEmitterRecord();
    }
    if (mpBuffer) vxObjectFree(&DTI, mpBuffer);
    mpBuffer = nullptr;
    mpJoints = nullptr;
    mpChildSlot = nullptr;
    mStateFlags &= ~STATE_BUILT;
    mJointNum = mJointMoveNum = mGeneratorNum = mGeneratorMoveNum = 0;
    mWorkSize = 0;
    setKillNo(0);
}

// ---- Frame work ----

bool uEffect::checkLinks() {
    if (mpMasterEffect && !isLive(mpMasterEffect)) {
        mpMasterEffect = nullptr;
        return false;
    }
    bool ok = true;
    // mHasParent remembers that a parent was given, so an effect that never had one passes while
    // one whose parent has gone does not.
    if (mHasParent && !getLiveParent()) ok = false;
    if (hasLostTargetUnit()) {
        setTargetUnit(nullptr);
        ok = false;
    }
    return ok;
}

void uEffect::move() {
    if (!(mStateFlags & STATE_BUILT)) {
        if (!checkLinks()) {
            terminate();
            return;
        }
        // A unit without a list just waits here; it is neither built nor ended.
        if (!mpEffectList) return;
        if (!buildGenerators()) {
            terminate();
            return;
        }
    }
    const sEffect* fx = sEffect::getInstance();
    const u16 kill = getKillNo();
    // Kill number 0 is exempt from the range. Both ends count: with a minimum of 5 and a maximum
    // of 8, units numbered 5 and 8 end as well.
    if (kill != 0 && fx && fx->mKillNoMin <= kill && kill <= fx->mKillNoMax) terminate();
}

void uEffect::countChild() {
    if (!(mStateFlags & STATE_BUILT)) {
        if (!checkLinks()) terminate();
        return;
    }
    if (mModeFlags & MODE_UNIT_GENERATOR) {
        // The leader sets the count to zero and its children then add themselves one by one, so it
        // has to run before them in this pass or their counts are lost.
        mChildCount = 0;
        return;
    }
    if (!mpMasterEffect) return;
    // The serial test catches a master that is alive but has been rebuilt for another group since
    // this child was made. Such a child is killed, as its particle would be moved by a generator
    // that did not create it.
    if (isLive(mpMasterEffect) && mpMasterEffect->mGroupSerial == mGroupSerial && mpMasterEffect->mpGenerators)
        ++mpMasterEffect->mChildCount;
    else
        kill();
}

// The child's particle record lies in this unit's own block, yet the master's generator sets it up
// and moves it. The result replaces the position that updateWorldMatrix gave the unit earlier in
// the same update.
void uEffect::updateAsChild() {
    uEffect* master = mpMasterEffect;
    if (!master || !mpChildSlot || !(master->mModeFlags & MODE_UNIT_GENERATOR) || !master->mpGenerators) return;
    // Compared for the exact class, since the cast below relies on the unit generator's own
    // members.
    if (master->mpGenerators->getDTI() != &cEffectUnitGenerator::DTI) return;
    auto* ug = static_cast<cEffectUnitGenerator*>(master->mpGenerators);
    ParticleRecord* p = mpChildSlot;
    ParticleMotion* m = ug->mMotionStride ? cEffectUnitGenerator::childMotion(p) : nullptr;
    if (mModeFlags & MODE_CHILD_INIT) {
        std::memset(static_cast<void*>(p), 0, cEffectUnitGenerator::kRecordBytes);
        if (m) std::memset(static_cast<void*>(m), 0, ug->mMotionStride);
        p->mIndex = p->mSerial = static_cast<u16>(mChildIndex);
        // The first slot is current after the first move.
        p->mBufferSelect = ParticleRecord::SELECT_PREVIOUS | ParticleRecord::SELECT_DRAWN;
        u16 random = static_cast<u16>(mChildIndex);
        // Turns the stored start fraction back into a float: 128 becomes 0.5.
        ug->initUnitParticle(p, m, static_cast<f32>(mChainTrigger & 0xFFFu) / 256.0f, &random);
        mModeFlags = (mModeFlags & ~MODE_CHILD_INIT) | MODE_CHILD_RUNNING;
    }
    // The remaining steps are dropped once the particle has ended, so it is not moved beyond its
    // end.
    for (u32 s = 0; s < mFrameSteps && !(p->mFlags & cEffectUnitGenerator::PARTICLE_ENDED); ++s) {
        mSubStep = static_cast<u16>(s);
        ug->moveUnitParticle(p, m);
    }
    if ((p->mFlags & cEffectUnitGenerator::PARTICLE_ENDED) || (ug->mRunFlags & cParticleGenerator::RUN_CUT)) {
        // The ended state lasts over the following frames, so this bit makes finish run once and
        // not on each of them.
        if (mModeFlags & MODE_CHILD_RUNNING) {
            finish();
            mModeFlags &= ~MODE_CHILD_RUNNING;
        }
    } else if (ug->mRunFlags & cEffectUnitGenerator::RUN_RELEASE) {
        keepHoldOff();
    }
    const VxVector4& a = p->mPos[p->previous()];
    const VxVector4& b = p->mPos[p->current()];
    // Places the unit between the last two steps: with x going from 2 to 4 and a rate of 0.25, it
    // stands at 2.5. Frames between steps therefore still show smooth motion.
    const f32 t = mTimeInterpolationRate;
    mPos = vxVector(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
    if (getAxisType() != kNoDirection) {
        if (m && (p->mDirFlags & ParticleRecord::DIR_HAS_DIRECTION)) {
            VxVector4 v = m->mVelocity;
            const f32 len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            if (len >= kVxEpsilon) v = {v.x / len, v.y / len, v.z / len, 0.0f};
            // Without DIR_WORLD the velocity is relative to the master's joint, so the joint's
            // rotation turns it into a world direction. The joint's position has no part in this.
            if (!(p->mDirFlags & ParticleRecord::DIR_WORLD) && master->mpJoints) {
                const VxMatrix& j = master->mpJoints[0].mMatrix;
                v = {v.x * j.m[0][0] + v.y * j.m[1][0] + v.z * j.m[2][0],
                     v.x * j.m[0][1] + v.y * j.m[1][1] + v.z * j.m[2][1],
                     v.x * j.m[0][2] + v.y * j.m[1][2] + v.z * j.m[2][2], 0.0f};
            }
            setDir(v);
        }
        const VxMatrix r = quaternionToMatrix(mQuat);
        for (int row = 0; row < 3; ++row)
            for (int c = 0; c < 4; ++c) mEffectMatrix.m[row][c] = r.m[row][c];
    }
    mEffectMatrix.m[3][0] = mPos.x;
    mEffectMatrix.m[3][1] = mPos.y;
    mEffectMatrix.m[3][2] = mPos.z;
    mEffectMatrix.m[3][3] = 1.0f;
    const f32 scale[3] = {mScale.x, mScale.y, mScale.z};
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 4; ++c) mWorldMatrix.m[row][c] = mEffectMatrix.m[row][c] * scale[row];
    for (int c = 0; c < 4; ++c) mWorldMatrix.m[3][c] = mEffectMatrix.m[3][c];
}

// One frame of the effect: links are checked, a child takes over its master's state, the unit is
// placed, and then mFrameSteps steps are spent on joints and generators. Placement comes before
// the sleep test, so a sleeping effect still follows what it is attached to while its time stands
// still.
void uEffect::update() {
    if (!(mStateFlags & STATE_BUILT)) {
        if (!checkLinks()) terminate();
        return;
    }
    if (hasLostTargetUnit()) {
        setTargetUnit(nullptr);
        terminate();
        return;
    }
    if (mpMasterEffect) {
        uEffect* m = mpMasterEffect;
        if (!isLive(m) || m->mGroupSerial != mGroupSerial || !m->mpGenerators) {
            terminate();
            return;
        }
        // A child copies drawing, sleep, time factor and scale from its master each frame, so
        // values set on the child itself do not last.
        setDraw(m->getState() == STATE_ACTIVE && (m->getFlags() & kDrawOnMask) == kDrawOnMask);
        setSleep(m->isSleep());
        mDeltaTimeCoef = m->mDeltaTimeCoef;
        mScale = vxVector(m->mScale.x, m->mScale.y, m->mScale.z);
        mParticleScale = m->mParticleScale;
    }
    updateWorldMatrix();
    // Tested after the placement, so that a request raised while the unit is being placed takes
    // effect in the same frame.
    if (mModeFlags & MODE_TERMINATE) {
        terminate();
        return;
    }
    const u32 visibility = updateVisibility();
    // Result 2 only asks the generators to stop, and the frame goes on so that living particles
    // can run out. Result 3 ends the unit at once.
    if (visibility == 2) finish();
    if (visibility == 3) {
        terminate();
        return;
    }
    // Comes before the time advance, so the steps of this frame already belong to the new run.
    if (mModeFlags & MODE_RESTART) restart();
    if (isSleep()) return;
    updateDeltaTimeRate();
    advanceTime();
    if (mLifeFrame != 0) {
        // The comparison keeps the unsigned count from wrapping: 10 with 3 steps gives 7, while 2
        // with 3 steps goes to 0. If handleLifeEnd lets the effect go on and the count stays at 0,
        // it is asked again next frame.
        if (mLifeCount > mFrameSteps) {
            mLifeCount = static_cast<u16>(mLifeCount - mFrameSteps);
        } else {
            mLifeCount = 0;
            if (handleLifeEnd()) {
                terminate();
                return;
            }
        }
    }
    if (mModeFlags & MODE_UNIT_GENERATOR) {
        preUpdateUnitGenerator();
        for (u32 s = 0; s < mFrameSteps; ++s) {
            mSubStep = static_cast<u16>(s);
            // Joints move before the generator, which then works from this step's emitter
            // position. They are retired after it, because that depends on whether the generator
            // is still alive.
            updateJoints();
            mGeneratorMoveNum = mpGenerators && mpGenerators->step() ? 1 : 0;
            retireJoints();
        }
    } else {
        preUpdateGenerators();
        // Has to come before the joints are updated, since joints without a parent bone take
        // mEffectMatrix as their reference.
        if (mpMasterEffect && mpChildSlot) updateAsChild();
        // A frame may pass without a whole step. Following joints and the generators that depend
        // on them are still brought up to the new placement, so the effect does not lag behind its
        // parent.
        if (mFrameSteps == 0) {
            updateFollowJoints();
            updateGeneratorsIdle();
        }
        for (u32 s = 0; s < mFrameSteps; ++s) {
            mSubStep = static_cast<u16>(s);
            updateJoints();
            updateGeneratorsStep();
            retireJoints();
        }
        finishGeneratorsFrame();
    }
    if (mGeneratorMoveNum == 0) terminate();
    // Kept through frames without a step, so the first joint update is not lost when an effect
    // starts on such a frame.
    if (mFrameSteps != 0) mModeFlags &= ~(MODE_JOINT_UPDATE | MODE_CHAIN_RESET);
    if (!(mModeFlags & MODE_TIMER_CONTROL)) mTimer += mFrameSteps;
    if ((mChainTrigger >> 12) == 3) {
        if (mChainCountdown > mFrameSteps)
            mChainCountdown = static_cast<u16>(mChainCountdown - mFrameSteps);
        else
            chainNext(static_cast<u32>(mFrameSteps - mChainCountdown + 1));
    }
}

VxVector4 uEffect::adjustFilterColor(cParticleGenerator*, const VxVector4&, const VxVector4& colour) { return colour; }

VxVector4 uEffect::adjustLightColor(cParticleGenerator*, const VxVector4&, const VxVector4& colour) {
    // The light's fourth component is cleared, while adjustFilterColor hands its colour back
    // complete.
    return {colour.x, colour.y, colour.z, 0.0f};
}

void uEffect::preUpdateGenerators() {
    // Each step overwrites this value, but on a frame without steps updateFollowJoints adds to it.
    // A leftover from the frame before would then be counted twice.
    for (u32 k = 0; k < mJointNum; ++k) mpJoints[k].mPosChange = {0, 0, 0, 0};
    for (cParticleGenerator* g = mpGenerators; g; g = g->mpNext) g->preStep();
}

void uEffect::preUpdateUnitGenerator() {
    if (mJointNum) mpJoints[0].mPosChange = {0, 0, 0, 0};
    if (mpGenerators) mpGenerators->preStep();
}

void uEffect::updateGeneratorsStep() {
    u16 alive = 0;
    for (cParticleGenerator* g = mpGenerators; g; g = g->mpNext)
        if ((g->mFlags & cParticleGenerator::FLAG_ALIVE) && g->step()) ++alive;
    mGeneratorMoveNum = alive;
}

void uEffect::updateGeneratorsIdle() {
    for (cParticleGenerator* g = mpGenerators; g; g = g->mpNext) {
        if (!(g->mFlags & cParticleGenerator::FLAG_ALIVE)) continue;
        // Without a step only a generator on a following joint, or one with a link, can have been
        // displaced, so the others are left alone.
        const bool follows = g->mpJoint && (g->mpJoint->mState & cEffectEmitterRecord::STATE_FOLLOWS);
        if (follows || (g->mFlags2 & cParticleGenerator::FLAG2_LINK)) g->updateChildGenerator();
    }
}

void uEffect::finishGeneratorsFrame() {
    for (cParticleGenerator* g = mpGenerators; g; g = g->mpNext)
        if (g->mFlags & cParticleGenerator::FLAG_ALIVE) g->postMove();
}

// ---- Events ----

void uEffect::finish() {
    // The chain starts before the stop request, while the generators it may take its placement
    // from are still untouched. chainNext clears the trigger, so a second finish starts nothing
    // more.
    if ((mChainTrigger >> 12) == 1) chainNext(1);
    // This does not end the unit. It goes on until no generator reports itself alive, and update
    // then terminates it.
    for (cParticleGenerator* g = mpGenerators; g; g = g->mpNext) g->requestStop(true);
}

void uEffect::keepHoldOff() {
    if ((mChainTrigger >> 12) == 2) chainNext(1);
    for (cParticleGenerator* g = mpGenerators; g; g = g->mpNext) {
        g->mFlags2 &= ~cParticleGenerator::FLAG2_HOLD;
        g->mFlags |= cParticleGenerator::FLAG_HOLD_OFF;
    }
}

// Runs the effect again with the joints and generators it already has, so nothing is allocated and
// nothing can fail here.
void uEffect::restart() {
    for (u32 k = 0; k < mJointNum; ++k) {
        cEffectEmitterRecord& j = mpJoints[k];
        j.mState &= ~0xFu;
        // Revives the joints that retireJoints switched off in the last run; without this they
        // would be skipped in each step.
        j.mFlags |= cEffectEmitterRecord::FLAG_ACTIVE;
        j.mLifeCount = j.mLife;
    }
    mJointMoveNum = mJointNum;
    for (cParticleGenerator* g = mpGenerators; g; g = g->mpNext) g->restart();
    mGeneratorMoveNum = mGeneratorNum;
    // The chain trigger was cleared if it fired, so it is read from the list again, along with the
    // flag that lets fixed joints follow at first.
    readChainOptions();
    resetState();
}

void uEffect::clear() {
    destroyGenerators();
    uBaseEffect::clear();
    mChildIndex = -1;
    // All bits set, so the next build rejects no entry by these masks unless the entry's own mask
    // is 0.
    mGroupFlag = mMaterialFlag = ~0u;
    mChainDepth = 0;
}

f32 uEffect::adjustParticleValue(cParticleGenerator*, const VxVector4&, f32 value) { return value; }

void uEffect::adjustParticleColors(cParticleGenerator*, u32*, u32, s32*) {}

// ---- Drawing ----

void uEffect::draw(cDraw* draw) {
    // A leader draws nothing itself, because its children are units of their own and draw their
    // parts.
    if (!mpEffectList || isSleep() || (mModeFlags & MODE_UNIT_GENERATOR)) return;
    if (mpMasterEffect) {
        uEffect* m = mpMasterEffect;
        // A child with a valid master is hidden along with it. If the link is no longer valid this
        // test is passed over, and the next update decides the child's end.
        if (isLive(m) && m->mGroupSerial == mGroupSerial && m->mpGenerators && !m->isActiveAndDrawOn()) return;
    }
    if (testViewCulling(draw)) return;
    // The factor becomes fixed point with 256 as full strength: 0.5 gives 128. Anything under
    // 1/256 becomes 0, and the work of sorting and drawing is saved.
    const u32 alpha = static_cast<u32>(getTransparency(draw->mView) * 256.0f);
    if (alpha == 0) return;
    void* work = nullptr;
    if (mWorkSize != 0) {
        sEffect* fx = sEffect::getInstance();
        // Taken by worker index, so views drawn at the same time on different workers do not write
        // into each other's scratch memory.
        work = fx ? fx->getWorkBuffer(static_cast<s32>(draw->getWorkerIndex()), mWorkSize) : nullptr;
    }
    // The visible generators from the farthest to the nearest (their sort
    // keys ascending; equal keys keep the list's order).
    struct Keyed {
        u32 key;
        cParticleGenerator* g;
    };
    Keyed local[32];
    std::vector<Keyed> more;
    Keyed* order = local;
    u32 n = 0;
    for (cParticleGenerator* g = mpGenerators; g; g = g->mpNext) {
        if (!g->isVisible(draw)) continue;
        // Up to 32 generators are sorted on the stack. The 33rd moves them all to the vector, and
        // a null order marks that state for the rest of the loop.
        if (n == 32 && order == local) {
            more.assign(local, local + n);
            order = nullptr;
        }
        const Keyed k{g->computeSortKey(draw), g};
        if (order)
            order[n] = k;
        else
            more.push_back(k);
        ++n;
    }
    // Taken only now because push_back may move the vector's storage, so an earlier pointer could
    // be left dangling.
    if (!order) order = more.data();
    std::stable_sort(order, order + n, [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    for (u32 i = 0; i < n; ++i) order[i].g->draw(draw, alpha, work);
}

bool uEffect::getBoundingSphere(VxVector4* sphere) {
    *sphere = {mPos.x, mPos.y, mPos.z, mBoundRadius};
    return true;
}

void uEffect::shiftOrigin(const VxVector4& offset, const VxVector4& second) {
    uBaseEffect::shiftOrigin(offset, second);
    const VxVector4 o = vxVector(offset.x, offset.y, offset.z);
    // Both slots move by the same amount, so the interpolation between them does not show the
    // shift as motion.
    if (mpChildSlot) {
        mpChildSlot->mPos[0] = vxAdd(mpChildSlot->mPos[0], o);
        mpChildSlot->mPos[1] = vxAdd(mpChildSlot->mPos[1], o);
    }
    for (u32 k = 0; k < mJointNum; ++k) {
        cEffectEmitterRecord& j = mpJoints[k];
        if (!(j.mFlags & cEffectEmitterRecord::FLAG_ACTIVE)) continue;
        for (int c = 0; c < 3; ++c) {
            j.mMatrix.m[3][c] += (&o.x)[c];
            j.mMatrix2.m[3][c] += (&o.x)[c];
        }
        // Moved along with the matrix, or the next step would take the shift of the origin for a
        // movement of the emitter.
        j.mPrevPos = vxAdd(j.mPrevPos, o);
    }
    for (cParticleGenerator* g = mpGenerators; g; g = g->mpNext)
        if (g->mFlags & cParticleGenerator::FLAG_ALIVE) g->addEmitterMove(o);
}

// ---- Callbacks for the generators ----

u32 uEffect::applyForce(u32 kind, f32 factor, const VxVector4& direction, VxVector4* vector) {
    // Kind 1 adds the direction times the factor to the vector: a factor of 2 along (0, 1, 0) adds
    // 2 to y. Other kinds leave the vector as it is.
    if (kind == 1) {
        vector->x += direction.x * factor;
        vector->y += direction.y * factor;
        vector->z += direction.z * factor;
        vector->w = 0.0f;
    }
    return 0;
}

u32 uEffect::checkSegmentHit(const VxVector4 segment[2], sCollision::TriangleInfo* out) {
    // A segment of almost no length has no usable direction, so it counts as no hit without asking
    // the collision system. The epsilon is compared with the squared length.
    if (vxLengthSq3(vxSub(segment[1], segment[0])) < kVxEpsilon) return 0;
    const sEffect* fx = sEffect::getInstance();
    if (!fx) return 0;
    // A local copy, so that naming this unit as the asker does not change the parameters shared by
    // all effects.
    sCollision::Param param(fx->getCollisionParam());
    param.mpAsker = this;
    return static_cast<u32>(sCollision::checkLineSegment(segment, 0, out, param));
}

u32 uEffect::checkSphereSweep(const VxVector4& start, const VxVector4& end, f32 radius, sCollision::TriangleInfo* out) {
    const sEffect* fx = sEffect::getInstance();
    if (!fx) return 0;
    // Copied for the same reason as in checkSegmentHit. There is no length test here, so a sweep
    // that stays in place is still passed on with its radius.
    sCollision::Param param(fx->getCollisionParam());
    param.mpAsker = this;
    return static_cast<u32>(sCollision::checkSphereSweep(start, end, radius, out, param));
}

bool uEffect::startAtHit(rEffectList* list, u32 groups, u32 materials, const VxVector4& normal,
                         const VxVector4& hitPoint, u32 placeA, u32 placeB) {
    const u32 axis = placeB & 0xF, order = placeA & 0xF;
    VxVector4 dir = normal;
    const f32 len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    if (len >= kVxEpsilon) dir = {dir.x / len, dir.y / len, dir.z / len, 0.0f};
    // A hit always gives a direction, so an axis value of kNoDirection or above is replaced by 2.
    // The placement survives the start below, because startCommon does not touch it.
    placeFreeWithDir(dir, hitPoint, order, axis < kNoDirection ? axis : 2);
    return start(list, groups, materials);
}

bool uEffect::reserveCount(u32 size) {
    // Keeps the maximum and not the sum, since draw hands the same buffer to one generator after
    // another: requests of 100, 300 and 200 leave 300. The larger size is kept even when it does
    // not fit, and MODE_WORK_OVERFLOW then records the failure.
    if (size > mWorkSize) mWorkSize = size;
    const sEffect* fx = sEffect::getInstance();
    if (fx && mWorkSize <= fx->getTempBuffSize()) return true;
    mModeFlags |= MODE_WORK_OVERFLOW;
    return false;
}

void uEffect::requestGeneratorSe(cParticleGenerator* g) {
    cResource* request = g->soundResource();
    sSound* sound = sSound::getInstance();
    if (!request || !sound) return;
    const s32 number = static_cast<s32>(g->mSoundWord & 0xFFFF);
    // The unit's address identifies the owner of the sound. stopGeneratorSe has to pass the same
    // request, number and owner to reach the sound started here.
    const intptr_t owner = reinterpret_cast<intptr_t>(this);
    if (g->mSoundWord & cParticleGenerator::SOUND_FIXED) {
        const VxVector4 p = g->mpJoint ? g->mpJoint->position() : mPos;
        // The position travels as the raw bits of three floats, hence the memcpy in place of a
        // conversion to integers. The last two words stay 0.
        u32 words[5] = {};
        std::memcpy(&words[0], &p.x, 4);
        std::memcpy(&words[1], &p.y, 4);
        std::memcpy(&words[2], &p.z, 4);
        sound->playSeAtPosition(request, number, owner, words);
    } else {
        sound->playSeOnJoint(request, number, owner, this, g->mRecordIndex);
    }
}

void uEffect::stopGeneratorSe(cParticleGenerator* g) {
    cResource* request = g->soundResource();
    sSound* sound = sSound::getInstance();
    if (!request || !sound) return;
    const s32 number = static_cast<s32>(g->mSoundWord & 0xFFFF);
    const intptr_t owner = reinterpret_cast<intptr_t>(this);
    // MODE_SE_STOP decides first and passes true. Otherwise the sound is stopped with false, and
    // unless SOUND_STOP_ALWAYS is set, only after a voice has been found for it.
    if (mModeFlags & MODE_SE_STOP) {
        sound->stopSe(request, number, owner, true);
    } else if ((g->mSoundWord & cParticleGenerator::SOUND_STOP_ALWAYS) || sound->findSeVoice(request, number, owner)) {
        sound->stopSe(request, number, owner, false);
    }
}

// ---- Joints ----

const VxMatrix* uEffect::getJointWorldMatrix(s32 n) {
    if (n >= 0 && n < mGeneratorNum)
        for (cParticleGenerator* g = mpGenerators; g; g = g->mpNext)
            if (g->mOrdinal == n && g->mpJoint) return &g->mpJoint->mMatrix;
    return &mWorldMatrix;
}

// Here the number is a bone of the parent. Without a parent, for a negative number or for a bone
// the parent cannot supply, the unit's unscaled mEffectMatrix stands in, so callers get a usable
// matrix in each case.
const VxMatrix* uEffect::getJointMatrix(s32 boneNo, bool mirrorRequest) {
    uCoord* parent = getLiveParent();
    if (!parent || boneNo < 0) return &mEffectMatrix;
    if ((mStateFlags & STATE_MODEL_PARENT) && (mModeFlags & MODE_PARENT_SYMMETRY) && mirrorRequest &&
        gModelHooks.mirrorMatrix)
        if (const VxMatrix* m = gModelHooks.mirrorMatrix(parent, boneNo)) return m;
    const VxMatrix* m = parent->getWorldMatrix(boneNo);
    return m ? m : &mEffectMatrix;
}

bool uEffect::isFollowing() const {
    if (mStateFlags & STATE_DETACHED) return false;
    // Joints follow their reference all the time unless MODE_JOINT_FIX is set. Fixed joints follow
    // only while MODE_JOINT_UPDATE is still on, and a detached effect no longer follows at all.
    return (mModeFlags & MODE_JOINT_UPDATE) || !(mModeFlags & MODE_JOINT_FIX);
}

void uEffect::refreshFollowBits() {
    for (u32 k = 0; k < mJointNum; ++k) {
        cEffectEmitterRecord& j = mpJoints[k];
        // A joint follows by the unit's mode, by its own flags, or by a bit in its data block that
        // counts only with a parent or a master. The answer is stored per joint, so this has to
        // run again when one of those inputs changes, as attachParent and buildGenerators do.
        bool follows = (mModeFlags & MODE_CONST_UPDATE) != 0 || (j.mFlags & cEffectEmitterRecord::kFollowMask) != 0 ||
            (j.mpBlock && (j.mpBlock[4] & 8) && (mHasParent || mpMasterEffect));
        j.mState = follows ? (j.mState | cEffectEmitterRecord::STATE_FOLLOWS)
                           : (j.mState & ~cEffectEmitterRecord::STATE_FOLLOWS);
    }
}

void uEffect::updateJoints() {
    const bool following = isFollowing();
    for (u32 k = 0; k < mJointNum; ++k) {
        cEffectEmitterRecord& j = mpJoints[k];
        if (!(j.mFlags & cEffectEmitterRecord::FLAG_ACTIVE)) continue;
        j.step();
        j.integrateMotion();
        j.timeStep();
        // Read after the joint's own step calls, so mPosChange holds just the move that
        // updateJointMatrix makes. It is 0 while the joints are not following.
        const VxVector4 before = j.position();
        if (following) updateJointMatrix(j);
        j.mPosChange = vxSub(j.position(), before);
    }
}

// Several generators may share a record, so a joint is free only when the last living one on it
// has gone.
bool uEffect::jointInUse(u32 record) const {
    for (const cParticleGenerator* g = mpGenerators; g; g = g->mpNext)
        if ((g->mFlags & cParticleGenerator::FLAG_ALIVE) && g->mRecordIndex == record) return true;
    return false;
}

void uEffect::retireJoints() {
    mJointMoveNum = 0;
    for (u32 k = 0; k < mJointNum; ++k) {
        cEffectEmitterRecord& j = mpJoints[k];
        if (!(j.mFlags & cEffectEmitterRecord::FLAG_ACTIVE)) continue;
        j.mPrevPos = j.position();
        if (jointInUse(k))
            ++mJointMoveNum;
        else
            j.mFlags &= ~cEffectEmitterRecord::FLAG_ACTIVE;
    }
}

void uEffect::updateFollowJoints() {
    const bool following = isFollowing();
    for (u32 k = 0; k < mJointNum; ++k) {
        cEffectEmitterRecord& j = mpJoints[k];
        if (!(j.mFlags & cEffectEmitterRecord::FLAG_ACTIVE) || !(j.mState & cEffectEmitterRecord::STATE_FOLLOWS))
            continue;
        const VxVector4 pos = j.position(), change = j.mPosChange;
        if (following) updateJointMatrix(j);
        // Adds the new move to the change already recorded: with a position of 5, a change of 1
        // and a new position of 7, the result is 7 - (5 - 1) = 3.
        j.mPosChange = vxSub(j.position(), vxSub(pos, change));
    }
}

// Combines the joint's local matrix with its reference, a parent bone or the effect matrix.
// Rotation and position go into mMatrix with rows of unit length, while the scale is normally kept
// apart in mScale. A kind 3 joint takes its local matrix unchanged, and a kind 2 joint uses the
// reference for its position but keeps its own rotation.
void uEffect::updateJointMatrix(cEffectEmitterRecord& j) {
    f32 sign = 1.0f;
    if ((mStateFlags & STATE_MODEL_PARENT) && (mModeFlags & MODE_PARENT_SYMMETRY) &&
        (j.mState & cEffectEmitterRecord::STATE_MIRROR_REQUEST)) {
        j.mState |= cEffectEmitterRecord::STATE_MIRRORED;
        sign = -1.0f;
    } else {
        j.mState &= ~cEffectEmitterRecord::STATE_MIRRORED;
    }
    const bool mirror = (j.mState & cEffectEmitterRecord::STATE_MIRROR_REQUEST) != 0;
    if (sign < 0.0f)
        j.mStepFlags |= cEffectEmitterRecord::STEP_MIRRORED;
    else
        j.mStepFlags &= ~cEffectEmitterRecord::STEP_MIRRORED;
    VxMatrix local;
    j.computeMatrix(&local, nullptr, mTimeInterpolationRate);
    j.mScale = j.mScaleVector;
    if (j.getKind() == 3) {
        j.mMatrix = local;
    } else {
        const VxMatrix* ref = getJointMatrix(j.mBoneNo, mirror);
        VxMatrix r = ref ? *ref : vxIdentity();
        // The reference's scale moves out of its rows into the joint's scale: a bone scaled by 2
        // and a joint scale of 1.5 give 3. When the joint keeps the reference scale, it stays in r
        // and still stretches the local position below.
        if (!j.keepsReferenceScale()) {
            f32 len[3];
            normalizeRows(r, len);
            j.mScale = {j.mScale.x * len[0], j.mScale.y * len[1], j.mScale.z * len[2], 0.0f};
            j.mMaxScale = maxComponent(j.mScale);
        }
        VxVector4 lp{local.m[3][0], local.m[3][1], local.m[3][2], 0};
        if (j.mState & cEffectEmitterRecord::STATE_SCALED_POSITION)
            lp = {lp.x * j.mScale.x, lp.y * j.mScale.y, lp.z * j.mScale.z, 0};
        // A mirrored joint uses the partner bone's matrix, so its offset along x has to change
        // sides as well.
        lp.x *= sign;
        VxMatrix out = j.getKind() == 2 ? local : rows3(local, r);
        if (j.getKind() != 2) {
            f32 unused[3];
            // A reference scale that was kept would otherwise remain in these rows, and the
            // rotation would stretch whatever is built on it.
            normalizeRows(out, unused);
        }
        const VxVector4 p = vxTransformPoint(lp, r);
        out.m[0][3] = out.m[1][3] = out.m[2][3] = 0.0f;
        out.m[3][0] = p.x;
        out.m[3][1] = p.y;
        out.m[3][2] = p.z;
        out.m[3][3] = 1.0f;
        j.mMatrix = out;
    }
    if (j.mState & cEffectEmitterRecord::STATE_SECOND_BONE) {
        VxMatrix local2;
        j.computeSecondMatrix(&local2, nullptr);
        if (j.getSecondKind() == 3) {
            j.mMatrix2 = local2;
        } else {
            const VxMatrix* ref2 = getJointMatrix(j.mBoneNo2, mirror);
            VxMatrix r2 = ref2 ? *ref2 : vxIdentity();
            // Starts from the scale already worked out for the first bone. Relations 0 and 2 strip
            // the second bone's scale from its rows, but only relation 0 multiplies it in: 3 with
            // a second bone scaled by 2 gives 6.
            VxVector4 scale = j.mScale;
            const u32 relation = j.getSecondRelation();
            if (relation == 0 || relation == 2) {
                f32 len[3];
                normalizeRows(r2, len);
                if (relation == 0) scale = {scale.x * len[0], scale.y * len[1], scale.z * len[2], 0.0f};
            }
            VxVector4 lp{local2.m[3][0] * scale.x, local2.m[3][1] * scale.y, local2.m[3][2] * scale.z, 0};
            lp.x *= sign;
            VxMatrix out = j.getSecondKind() == 2 ? local2 : rows3(local2, r2);
            const VxVector4 p = vxTransformPoint(lp, r2);
            out.m[3][0] = p.x;
            out.m[3][1] = p.y;
            out.m[3][2] = p.z;
            out.m[3][3] = 1.0f;
            j.mMatrix2 = out;
        }
    } else {
        // Without a second bone both matrices are the same, so code that reads the second needs no
        // test of its own.
        j.mMatrix2 = j.mMatrix;
    }
    // Comes last because it rewrites both matrices, which have to be finished by then.
    if (j.mState & cEffectEmitterRecord::STATE_CAMERA_SPACE) applyViewJoint(j);
}

void uEffect::applyViewJoint(cEffectEmitterRecord& j) {
    const sCamera* cameras = sCamera::getInstance();
    if (!cameras) return;
    // The first viewport in the view mask that has a camera decides, and the loop returns after
    // it. Joints hold one matrix for all views, so later viewports cannot have their own.
    for (u32 i = 0; i < kViewports; ++i) {
        if (!(getDrawView() & (1u << i))) continue;
        uCamera* camera = cameras->getViewportCamera(i);
        if (!camera) continue;
        VxMatrix view;
        camera->getViewMatrix(&view);
        if (j.mState & cEffectEmitterRecord::STATE_FACE_CAMERA) {
            // Z toward the eye, keeping the position.
            for (VxMatrix* m : {&j.mMatrix, &j.mMatrix2}) {
                const VxVector4 pos{m->m[3][0], m->m[3][1], m->m[3][2], 0};
                const VxVector4 z = vxNormalize3(vxSub(camera->getWorldEye(), pos));
                const VxVector4 x = vxNormalize3(vxCross3(camera->mCameraUp, z));
                // z and x are of unit length and at right angles, so their cross product needs no
                // normalising.
                const VxVector4 y = vxCross3(z, x);
                vxSetRow(*m, 0, x);
                vxSetRow(*m, 1, y);
                vxSetRow(*m, 2, z);
            }
        } else {
            VxMatrix inv;
            // The joint matrices are taken as relative to the camera, and the inverse of the view
            // matrix carries them into the world.
            vxInverseOrIdentity(view, &inv);
            j.mMatrix = vxMul(j.mMatrix, inv);
            j.mMatrix2 = vxMul(j.mMatrix2, inv);
        }
        return;
    }
}

// ---- Properties ----

cResource* uEffect::getEffectListProperty() const { return mpEffectList; }

void uEffect::setEffectListProperty(cResource* const* resource) {
    cResource* r = resource ? *resource : nullptr;
    // A null pointer, a null resource and a resource of another class all become a null list.
    // setEffectList then removes what was built, so an unsuitable value does not leave the old
    // effect running.
    setEffectList(r && r->isKindOf(&rEffectList::DTI) ? static_cast<rEffectList*>(r) : nullptr);
}

void uEffect::registerProperties(VxPropertyList* list) {
    // Calls the version of uCoord and not that of uBaseEffect, so the properties of the base
    // effect are listed here along with this class's own.
    uCoord::registerProperties(list);
    using B = uBaseEffect;
    // For values the effect works out for itself; they can be inspected but are not meant to be
    // written through the list.
    const u32 ro = VxProperty::ATTR_READONLY;
    list->addAccessor<VX_TYPE_BOOL, &uEffect::getSleepProperty, &uEffect::setSleepProperty>(this, "SleepMode");
    list->addAccessor<VX_TYPE_BOOL, &uEffect::getMode<B::MODE_SCHEDULER>, &uEffect::setModeProperty<B::MODE_SCHEDULER>>(
        this, "SchedulerMode");
    list->addAccessor<VX_TYPE_BOOL, &uEffect::getMode<B::MODE_EVENT>, &uEffect::setModeProperty<B::MODE_EVENT>>(
        this, "EventMode");
    list->addAccessor<VX_TYPE_BOOL, &uEffect::getMode<B::MODE_TIMER_CONTROL>,
                      &uEffect::setModeProperty<B::MODE_TIMER_CONTROL>>(this, "TimerControlMode");
    list->addAccessor<VX_TYPE_BOOL, &uEffect::getMode<B::MODE_UG_INVALID>,
                      &uEffect::setModeProperty<B::MODE_UG_INVALID>>(this, "UGInvalidMode");
    list->addAccessor<VX_TYPE_BOOL, &uEffect::getMode<B::MODE_CONST_UPDATE>,
                      &uEffect::setModeProperty<B::MODE_CONST_UPDATE>>(this, "ConstUpdateMode");
    list->addAccessor<VX_TYPE_BOOL, &uEffect::getMode<B::MODE_SE_STOP>, &uEffect::setModeProperty<B::MODE_SE_STOP>>(
        this, "SeStopMode");
    list->addAccessor<VX_TYPE_BOOL, &uEffect::getMode<B::MODE_TEXTURE_OMIT>,
                      &uEffect::setModeProperty<B::MODE_TEXTURE_OMIT>>(this, "TextureOmitMode");
    list->addAccessor<VX_TYPE_BOOL, &uEffect::getMode<B::MODE_VB_INVALID>,
                      &uEffect::setModeProperty<B::MODE_VB_INVALID>>(this, "VBInvalidMode");
    list->addAccessor<VX_TYPE_BOOL, &uEffect::getMode<B::MODE_NO_FOG>, &uEffect::setModeProperty<B::MODE_NO_FOG>>(
        this, "NoFogMode");
    list->addAccessor<VX_TYPE_BOOL, &uEffect::getMode<B::MODE_PARENT_SYMMETRY>,
                      &uEffect::setModeProperty<B::MODE_PARENT_SYMMETRY>>(this, "ParentSymmetryMode");
    list->addAccessor<VX_TYPE_BOOL, &uEffect::getMode<B::MODE_JOINT_FIX>, &uEffect::setModeProperty<B::MODE_JOINT_FIX>>(
        this, "JointFixMode");
    list->addAccessor<VX_TYPE_BOOL, &uEffect::getMode<B::MODE_RESTART>, &uEffect::setModeProperty<B::MODE_RESTART>>(
        this, "RestartFlag");
    list->addAccessor<VX_TYPE_BOOL, &uEffect::getMode<B::MODE_CHAIN_RESET>,
                      &uEffect::setModeProperty<B::MODE_CHAIN_RESET>>(this, "ChainResetFlag");
    list->addAccessor<VX_TYPE_BOOL, &uEffect::getMode<B::MODE_JOINT_UPDATE>,
                      &uEffect::setModeProperty<B::MODE_JOINT_UPDATE>>(this, "JointUpdateFlag");
    list->addMember<VX_TYPE_F32>(this, "mDeltaTimeCoef", &mDeltaTimeCoef);
    list->addMember<VX_TYPE_F32>(this, "mDeltaTimeRate", &mDeltaTimeRate, ro);
    list->addMember<VX_TYPE_F32>(this, "mTimeInterpolationRate", &mTimeInterpolationRate, ro);
    list->addMember<VX_TYPE_F32>(this, "mBaseFps", &mBaseFps, ro);
    list->addAccessor<VX_TYPE_U32, &uEffect::getAxisTypeProperty, &uEffect::setAxisTypeProperty>(this, "mAxisType");
    list->addAccessor<VX_TYPE_U32, &uEffect::getRelationTypeProperty, &uEffect::setRelationTypeProperty>(
        this, "mRelationType");
    list->addAccessor<VX_TYPE_U32, &uEffect::getEndTypeProperty, &uEffect::setEndTypeProperty>(this, "mEndType");
    list->addAccessor<VX_TYPE_U32, &uEffect::getTimerProperty, &uEffect::setTimerProperty>(this, "mTimer");
    list->addMember<VX_TYPE_F32>(this, "mParticleScale", &mParticleScale);
    list->addMember<VX_TYPE_VECTOR3>(this, "mParticle3DScale", &mParticle3DScale);
    list->addAccessor<VX_TYPE_U32, &uEffect::getLoopFrameProperty, &uEffect::setLoopFrameProperty>(this, "mLoopFrame");
    list->addAccessor<VX_TYPE_U32, &uEffect::getLifeFrameProperty, &uEffect::setLifeFrameProperty>(this, "mLifeFrame");
    list->addMember<VX_TYPE_U16>(this, "mWaitFrame", &mWaitFrame);
    list->addMember<VX_TYPE_U16>(this, "mChildLoopFrame", &mChildLoopFrame);
    list->addMember<VX_TYPE_U16>(this, "mChildLifeFrame", &mChildLifeFrame);
    list->addMember<VX_TYPE_U16>(this, "mChildWaitFrame", &mChildWaitFrame);
    list->addMember<VX_TYPE_VECTOR3>(this, "mOfs", &mOfs);
    list->addAccessor<VX_TYPE_VECTOR3, &uEffect::getDirProperty, &uEffect::setDirProperty>(this, "mDir");
    list->addAccessor<VX_TYPE_U32, &uEffect::getKillNoProperty, &uEffect::setKillNoProperty>(this, "mKillNo");
    list->addAccessor<VX_TYPE_U32, &uEffect::getParticleVolumeProperty, &uEffect::setParticleVolumeProperty>(
        this, "mParticleVolume");
    list->addAccessor<VX_TYPE_U32, &uEffect::getExclusionTraitProperty, &uEffect::setExclusionTraitProperty>(
        this, "mExclusionTrait");
    list->addAccessor<VX_TYPE_U32, &uEffect::getFilterVolumeProperty, &uEffect::setFilterVolumeProperty>(
        this, "mFilterVolume");
    list->addAccessor<VX_TYPE_U32, &uEffect::getLifeFrameVolumeProperty, &uEffect::setLifeFrameVolumeProperty>(
        this, "mLifeFrameVolume");
    list->addAccessor<VX_TYPE_U32, &uEffect::getCullingGroupProperty, &uEffect::setCullingGroupProperty>(
        this, "mCullingGroup");
    list->addAccessor<VX_TYPE_U32, &uEffect::getLightPriorityProperty, &uEffect::setLightPriorityProperty>(
        this, "mLightPriority");
    list->addMember<VX_TYPE_F32>(this, "mGravityCoef", &mGravityCoef);
    list->addMember<VX_TYPE_F32>(this, "mWaitFrameCoef", &mWaitFrameCoef);
    list->addAccessor<VX_TYPE_U32, &uEffect::getBoundaryTypeProperty, &uEffect::setBoundaryTypeProperty>(
        this, "mBoundaryType");
    list->addAccessor<VX_TYPE_F32, &uEffect::getTransparencyProperty, &uEffect::setTransparencyProperty>(
        this, "mTransparency");
    list->addMember<VX_TYPE_S32>(this, "mDrawDepthBias", &mDrawDepthBias);
    list->addIndexedAccessor<VX_TYPE_BOOL, &uEffect::getGroupBit, &uEffect::setGroupBit, &uEffect::bitCount>(this,
                                                                                                             "Group");
    list->addIndexedAccessor<VX_TYPE_BOOL, &uEffect::getMaterialBit, &uEffect::setMaterialBit, &uEffect::bitCount>(
        this, "Material");
    list->addMember<VX_TYPE_U32>(this, "mGroupFlag", &mGroupFlag);
    list->addMember<VX_TYPE_U32>(this, "mMaterialFlag", &mMaterialFlag);
    // Setting this property goes through setEffectList and rebuilds the effect at once unless it
    // is scheduled. The build reads the group and material masks, so code that applies the
    // properties in this order has the masks in place first.
    list->addAccessorCustom<&uEffect::getEffectListProperty, &uEffect::setEffectListProperty>(this, "mpEffectList",
                                                                                              "resource");
    list->addEvent<&uEffect::finishEvent>(this, "Finish");
    list->addEvent<&uEffect::restartEvent>(this, "Restart");
    list->addEvent<&uEffect::clearEvent>(this, "Clear");
    list->addEvent<&uEffect::keepHoldOffEvent>(this, "KeepHoldOff");
    // The counters below are given without a setter, since they follow from the build and the
    // steps.
    list->addAccessor<VX_TYPE_U32, &uEffect::getGeneratorNumProperty>(this, "mGeneratorNum", ro);
    list->addAccessor<VX_TYPE_U32, &uEffect::getGeneratorMoveNumProperty>(this, "mGeneratorMoveNum", ro);
    list->addAccessor<VX_TYPE_U32, &uEffect::getJointNumProperty>(this, "mJointNum", ro);
    list->addAccessor<VX_TYPE_U32, &uEffect::getJointMoveNumProperty>(this, "mJointMoveNum", ro);
    list->addAccessor<VX_TYPE_U32, &uEffect::getGeneratorBuffSizeProperty>(this, "mGeneratorBuffSize", ro);
    list->addAccessor<VX_TYPE_BOOL, &uEffect::getTessEnable, &uEffect::setTessEnable>(this, "mTessEnable");
    list->addMember<VX_TYPE_F32>(this, "mTessTextureLevel", &mTessTextureLevel);
    list->addMember<VX_TYPE_F32>(this, "mTessEdgeDivision", &mTessEdgeDivision);
    list->addMember<VX_TYPE_F32>(this, "mTessInnerDivision", &mTessInnerDivision);
    list->addMember<VX_TYPE_F32>(this, "mTessPositiveHeight", &mTessPositiveHeight);
    list->addMember<VX_TYPE_F32>(this, "mTessNegativeHeight", &mTessNegativeHeight);
    list->addMember<VX_TYPE_F32>(this, "mTessDepthMask", &mTessDepthMask);
    list->addMember<VX_TYPE_F32>(this, "mTessCenter", &mTessCenter);
    list->addMember<VX_TYPE_F32>(this, "mTessDisplaceRatio", &mTessDisplaceRatio);
    list->addMember<VX_TYPE_F32>(this, "mTessSurfaceNormal", &mTessSurfaceNormal);
}
