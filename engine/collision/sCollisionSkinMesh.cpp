/*
 * Keeps one record for each registered uDynamicSbc unit, skins the units that take part and files
 * their boxes in a tree. A record waits in its thread slot's queue, moves to mEntries at a flush,
 * and gets a tree node when the update first places it. Removals wait in queues of their own. The
 * update runs both flushes first, registrations before removals, then works in one loop or in
 * three with jobs run between them.
 */
#include "engine/collision/sCollisionSkinMesh.h"

#include "engine/app/sMain.h"
#include "engine/base/VxAssert.h"
#include "engine/collision/uDynamicSbc.h"

namespace sCollision {

VX_DTI_DEFINE_NAMED(cSbcSkinMesh, "sCollision::cSbcSkinMesh", VxObject, 0);
VX_DTI_DEFINE_NAMED(cSbcSkinMesh::cRegisterInfo, "sCollision::cSbcSkinMesh::cRegisterInfo", VxObject, 0);

namespace {
constexpr u32 kCollisionSkinMeshSlots = kCollisionThreadSlotCount;
}  // namespace

cSbcSkinMesh::cSbcSkinMesh() { mEntries.mAutoDelete = true; }

cSbcSkinMesh::~cSbcSkinMesh() {
    // Records still queued are not in mEntries, so they are deleted here; flushed ones have left
    // these queues, so none is deleted twice.
    for (u32 s = 0; s < kCollisionSkinMeshSlots; ++s)
        for (cRegisterInfo* info : mRegisterQueues[s]) delete info;
}

cSbcSkinMesh::cRegisterInfo* cSbcSkinMesh::registerUnit(VxObject* unit) {
    // Comparing ids for equality also turns away derived classes, and the static_cast below relies
    // on this test.
    if (!unit || unit->getDTI()->getId() != uDynamicSbc::DTI.getId()) return nullptr;
    auto* info = new cRegisterInfo();
    info->mpUnit = static_cast<uDynamicSbc*>(unit);
    mRegisterQueues[static_cast<u32>(getThreadSlot())].push_back(info);
    mPendingRegisters.fetch_add(1, std::memory_order_relaxed);
    return info;
}

void cSbcSkinMesh::requestUnregister(cRegisterInfo* info) {
    if (!info) return;
    // Only the flag changes now; the record stays in mEntries and the tree until flushUnregisters
    // takes it out and deletes it.
    info->mRegistered = 0;
    mUnregisterQueues[static_cast<u32>(getThreadSlot())].push_back(info);
    mPendingUnregisters.fetch_add(1, std::memory_order_relaxed);
}

void cSbcSkinMesh::flushRegisters() {
    if (mPendingRegisters.load(std::memory_order_relaxed) <= 0) return;
    mPendingRegisters.store(0, std::memory_order_relaxed);
    for (u32 s = 0; s < kCollisionSkinMeshSlots; ++s) {
        for (cRegisterInfo* info : mRegisterQueues[s]) {
            info->mRegistered = 1;
            // Room grows by 16 only when the array is full: at length 16 and capacity 16 it asks
            // for 32.
            if (mEntries.mLength == mEntries.mCapacity) mEntries.reserve(mEntries.mCapacity + 16);
            mEntries.push(info);
        }
        mRegisterQueues[s].clear();
    }
    mResetMark = 0;
}

void cSbcSkinMesh::flushUnregisters() {
    if (mPendingUnregisters.load(std::memory_order_relaxed) <= 0) return;
    mPendingUnregisters.store(0, std::memory_order_relaxed);
    for (u32 s = 0; s < kCollisionSkinMeshSlots; ++s) {
        for (cRegisterInfo* info : mUnregisterQueues[s]) {
            // The node goes first, because the record holding its pointer is deleted below. A
            // record that was never placed has no node.
            if (info->mpNode) mTree.collisionTreeRemove(info->mpNode);
            info->mpNode = nullptr;
            bool filed = false;
            for (u32 i = 0; i < mEntries.getLength() && !filed; ++i) filed = mEntries.get(i) == info;
            if (filed) {
                mEntries.remove(info);  // the entries own their records
                continue;
            }
            // Removal asked before the registration was flushed: the record
            // leaves its queue now, so it is never filed for a unit that is
            // going away.
            for (u32 t = 0; t < kCollisionSkinMeshSlots; ++t) {
                auto& queue = mRegisterQueues[t];
                for (auto it = queue.begin(); it != queue.end(); ++it) {
                    if (*it != info) continue;
                    queue.erase(it);
                    mPendingRegisters.fetch_sub(1, std::memory_order_relaxed);
                    delete info;
                    // The erase invalidated the iterator, so this loop must end here; the null
                    // then stops the search through the other slots.
                    info = nullptr;
                    break;
                }
                if (!info) break;
            }
        }
        mUnregisterQueues[s].clear();
    }
}

bool cSbcSkinMesh::takesPart(const cRegisterInfo* info) const {
    const uDynamicSbc* unit = info->mpUnit;
    return unit && unit->getMove();  // active, with the move switch (0x400) on
}

// Call this after the unit's updateSkin, since it files the box as it stands. The first call
// inserts a node and later ones move it.
void cSbcSkinMesh::place(cRegisterInfo* info) {
    uDynamicSbc* unit = info->mpUnit;
    if (info->mpNode)
        mTree.collisionTreeMove(unit->mCollisionBox, info->mpNode, cDynamicBVHCollision::MOVE_REINSERT);
    else
        info->mpNode = mTree.collisionTreeInsert(unit->mCollisionBox, unit);
}

void cSbcSkinMesh::update() {
    flushRegisters();
    flushUnregisters();
    sMain* main = sMain::getInstance();
    if (!main || main->getJobThreadNum() <= 1) {
        for (u32 i = 0; i < mEntries.getLength(); ++i) {
            cRegisterInfo* info = getEntry(i);
            // A unit that sits out keeps its node, with the box from its last placement.
            if (!takesPart(info)) continue;
            info->mpUnit->mFlgMultiThread = 0;
            info->mpUnit->updateSkin(true, true, true, true);
            place(info);
        }
        VX_ASSERT(mTree.validate());
        return;
    }
    // Skin stage, tree stage, bounds stage: each over every unit, the jobs
    // the first two queue run together before the next stage.
    bool any = false;
    for (u32 i = 0; i < mEntries.getLength(); ++i) {
        cRegisterInfo* info = getEntry(i);
        if (!takesPart(info)) continue;
        info->mpUnit->mFlgMultiThread = 1;
        info->mpUnit->updateSkin(true, false, false, false);
        any = true;
    }
    VX_ASSERT(any || mTree.validate());
    // With no unit taking part there are no stages to run, but the flushes may have changed the
    // tree, hence the check above.
    if (!any) return;
    main->runJobs(sMain::JOB_ARG);
    for (u32 i = 0; i < mEntries.getLength(); ++i) {
        cRegisterInfo* info = getEntry(i);
        if (!takesPart(info)) continue;
        info->mpUnit->mFlgMultiThread = 1;
        info->mpUnit->updateSkin(false, true, false, false);
    }
    main->runJobs(sMain::JOB_ARG);
    for (u32 i = 0; i < mEntries.getLength(); ++i) {
        cRegisterInfo* info = getEntry(i);
        if (!takesPart(info)) continue;
        info->mpUnit->mFlgMultiThread = 1;
        info->mpUnit->updateSkin(false, false, true, true);
        // The tree is shared by all units, so boxes are placed one by one in this loop, not from
        // the jobs.
        place(info);
    }
    VX_ASSERT(mTree.validate());
}

}  // namespace sCollision
