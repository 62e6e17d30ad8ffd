/*
 * Keeps collision units in two families of trees, one for still and one for moving units, with a
 * tree per group. Registering and unregistering only queue records by thread slot; update applies
 * both queues and then lets the filed units refresh themselves, while moveUnit refiles a leaf when
 * its unit starts or stops moving. A record belongs to its queue until it is filed and to mEntries
 * afterwards, which decides who deletes it.
 */
#include "engine/collision/sCollisionSbcObject.h"

#include "engine/base/VxAssert.h"
#include "engine/collision/uScrollCollisionGeometry.h"

namespace sCollision {

VX_DTI_DEFINE_NAMED(SbcObject, "sCollision::SbcObject", VxObject, 0);
VX_DTI_DEFINE_NAMED(SbcObject::cRegisterInfo, "sCollision::SbcObject::cRegisterInfo", VxObject, 0);

namespace {
constexpr u32 kCollisionSbcObjectSlots = kCollisionThreadSlotCount;

u32 groupOf(const uScrollCollisionGeometry* unit) { return unit->mFilter.mGroupIndex % SbcObject::kGroups; }
}  // namespace

SbcObject::SbcObject() { mEntries.mAutoDelete = true; }

SbcObject::~SbcObject() {
    // Queued registrations were never filed: the registry owns them too.
    for (u32 s = 0; s < kCollisionSbcObjectSlots; ++s)
        for (cRegisterInfo* info : mRegisterQueues[s]) delete info;
}

// Until flushRegisters runs, the record is in neither mEntries nor a tree. The unit's
// mpRegisterInfo is not set here, so linking it to the returned record is left to the caller.
SbcObject::cRegisterInfo* SbcObject::registerUnit(uScrollCollisionGeometry* unit) {
    if (!unit) return nullptr;
    auto* info = new cRegisterInfo();
    info->mpUnit = unit;
    mRegisterQueues[static_cast<u32>(getThreadSlot())].push_back(info);
    mPendingRegisters.fetch_add(1, std::memory_order_relaxed);
    return info;
}

void SbcObject::requestUnregister(cRegisterInfo* info) {
    if (!info) return;
    // The next flush deletes the record: from here on it and its unit no
    // longer know each other, so neither outlives the other in a pointer.
    uScrollCollisionGeometry* unit = info->mpUnit;
    info->mpUnit = nullptr;
    if (unit && unit->mpRegisterInfo == info) unit->mpRegisterInfo = nullptr;
    if (!info->mRegistered) {
        // Not filed yet: the registration flush drops it.
        info->mDropped = 1;
        return;
    }
    info->mRegistered = 0;
    // Saved now because mpUnit has just been cleared and the flush needs the group to find the
    // tree. With mRegistered at 0, a second call takes the branch above and does not queue the
    // record twice.
    info->mGroupIndex = unit ? static_cast<s32>(groupOf(unit)) : 0;
    mUnregisterQueues[static_cast<u32>(getThreadSlot())].push_back(info);
    mPendingUnregisters.fetch_add(1, std::memory_order_relaxed);
}

// The group must be the one the leaf was filed under, as only the set is read from the record. The
// set ends as SET_NONE, so a repeated call does nothing.
void SbcObject::removeNode(cRegisterInfo* info, u32 group) {
    if (info->mTreeSet != SET_STILL && info->mTreeSet != SET_MOVING) return;
    cDynamicBVHCollision& t = tree(info->mTreeSet, group);
    if (info->mpNode) t.collisionTreeRemove(info->mpNode);
    if (mReleasePools) t.collisionTreePurgePool();
    info->mpNode = nullptr;
    info->mTreeSet = SET_NONE;
}

// The queues are walked and cleared without a lock, so no other thread may be registering
// meanwhile.
void SbcObject::flushRegisters() {
    if (mPendingRegisters.load(std::memory_order_relaxed) < 1) return;
    mPendingRegisters.store(0, std::memory_order_relaxed);
    for (u32 s = 0; s < kCollisionSbcObjectSlots; ++s) {
        for (cRegisterInfo* info : mRegisterQueues[s]) {
            if (info->mDropped || !info->mpUnit) {
                delete info;
                continue;
            }
            info->mRegistered = 1;
            uScrollCollisionGeometry* unit = info->mpUnit;
            // Comes before the insert below, which files the unit under its mCollisionBox.
            unit->updateBounds();
            // A full array grows by 16, so 32 records at capacity 32 make room for 48 before the
            // push.
            if (mEntries.mLength == mEntries.mCapacity) mEntries.reserve(mEntries.mCapacity + 16);
            mEntries.push(info);
            info->mTreeSet = unit->isMoving() ? SET_MOVING : SET_STILL;
            info->mpNode = tree(info->mTreeSet, groupOf(unit)).collisionTreeInsert(unit->mCollisionBox, unit);
        }
        mRegisterQueues[s].clear();
    }
    mReleasePools = 0;
}

void SbcObject::flushUnregisters() {
    if (mPendingUnregisters.load(std::memory_order_relaxed) <= 0) return;
    mPendingUnregisters.store(0, std::memory_order_relaxed);
    for (u32 s = 0; s < kCollisionSbcObjectSlots; ++s) {
        for (cRegisterInfo* info : mUnregisterQueues[s]) {
            removeNode(info, static_cast<u32>(info->mGroupIndex));
            // The entries own their records: removing one deletes it.
            bool filed = false;
            for (u32 i = 0; i < mEntries.getLength() && !filed; ++i) filed = mEntries.get(i) == info;
            if (filed)
                mEntries.remove(info);
            else
                delete info;
        }
        mUnregisterQueues[s].clear();
    }
}

// removeNode resets the set to SET_NONE, so the new set is written after it. The group is taken
// from the unit as it is now and has to match the one the leaf was filed under.
void SbcObject::moveUnit(cRegisterInfo* info) {
    if (!info || !info->mRegistered || !info->mpUnit) return;
    uScrollCollisionGeometry* unit = info->mpUnit;
    const u32 g = groupOf(unit);
    const bool moving = unit->isMoving();
    if (!moving && info->mTreeSet == SET_MOVING) {
        removeNode(info, g);
        info->mpNode = mStillTrees[g].collisionTreeInsert(unit->mCollisionBox, unit);
        info->mTreeSet = SET_STILL;
    } else if (moving && info->mTreeSet != SET_MOVING) {
        removeNode(info, g);
        info->mpNode = mMovingTrees[g].collisionTreeInsert(unit->mCollisionBox, unit);
        info->mTreeSet = SET_MOVING;
    } else if (info->mpNode) {
        tree(info->mTreeSet, g)
            .collisionTreeMove(unit->mCollisionBox, info->mpNode, cDynamicBVHCollision::MOVE_REINSERT);
    }
}

void SbcObject::update() {
    flushRegisters();
    flushUnregisters();
    for (u32 i = 0; i < mEntries.getLength(); ++i) {
        cRegisterInfo* info = getEntry(i);
        // An entry whose unregistration is queued stays here with a null unit until the next
        // flush, so it is skipped.
        if (info && info->mpUnit) info->mpUnit->updateCollision();
    }
    mReleasePools = 0;
    for (u32 g = 0; g < kGroups; ++g) VX_ASSERT(mStillTrees[g].validate() && mMovingTrees[g].validate());
}

void SbcObject::clearQueues() {
    for (u32 g = 0; g < kGroups; ++g) {
        mStillTrees[g].collisionTreePurgePool();
        mMovingTrees[g].collisionTreePurgePool();
    }
    for (u32 s = 0; s < kCollisionSbcObjectSlots; ++s) {
        for (cRegisterInfo* info : mRegisterQueues[s]) {
            // A dropped registration leaves its unit without a record.
            if (info->mpUnit && info->mpUnit->mpRegisterInfo == info) info->mpUnit->mpRegisterInfo = nullptr;
            delete info;
        }
        mRegisterQueues[s].clear();
        // Not deleted here: these records were filed before they were queued, and mEntries still
        // owns them.
        mUnregisterQueues[s].clear();
    }
    mPendingRegisters.store(0, std::memory_order_relaxed);
    mPendingUnregisters.store(0, std::memory_order_relaxed);
}

// Puts units at the origin given rather than adding it: for (10, 0, 5), row 3 of both matrices
// becomes (10, 0, 5, 1), while rows 0 to 2 keep their rotation and scale.
void SbcObject::shiftOrigin(const VxVector4& origin) {
    for (u32 i = 0; i < mEntries.getLength(); ++i) {
        cRegisterInfo* info = getEntry(i);
        uScrollCollisionGeometry* unit = info ? info->mpUnit : nullptr;
        if (!unit) continue;
        // Both matrices are copied before the reserveMatrix and updateCollision calls below can
        // replace what the unit holds.
        VxMatrix current = *unit->mMoveMatrix.getMatrix(nCollision::cScrCollisionMoveMatrix::SLOT_CURRENT);
        VxMatrix previous = *unit->mMoveMatrix.getMatrix(nCollision::cScrCollisionMoveMatrix::SLOT_PREVIOUS);
        for (VxMatrix* m : {&current, &previous}) {
            m->m[3][0] = origin.x;
            m->m[3][1] = origin.y;
            m->m[3][2] = origin.z;
            m->m[3][3] = 1.0f;
        }
        const bool wasStill = !unit->isMoving();
        // A moving unit is given its previous pose first and the current one after it, so the pair
        // is rebuilt in order. A still unit, or one without a valid matrix, gets the current one
        // alone.
        if (unit->mMoveMatrix.mValid && !unit->mMoveMatrix.mStill) {
            unit->reserveMatrix(previous, false);
            unit->updateCollision();
        }
        unit->reserveMatrix(current, wasStill);
        unit->updateCollision();
    }
}

}  // namespace sCollision
