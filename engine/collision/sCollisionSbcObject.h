#pragma once
// Registry of the scroll-collision units: for each of the 32 scroll groups
// one tree of units at rest and one of moving units; a unit changes trees
// only when its motion state changes. Registrations and removals may be
// requested from any thread (each thread slot has its own queues); they take
// effect when the registry is flushed on the frame thread, which alone
// changes the trees.

#include <atomic>
#include <vector>

#include "engine/collision/CollisionThreadSlot.h"
#include "engine/collision/cDynamicBVHCollision.h"
#include "engine/core/VxArray.h"

class uScrollCollisionGeometry;

namespace sCollision {

class SbcObject : public VxObject {
    VX_DTI_DECLARE(SbcObject)

public:
    static constexpr u32 kGroups = 32;
    enum TreeSet : s32 { SET_NONE = -1, SET_STILL = 0, SET_MOVING = 1 };

    class cRegisterInfo : public VxObject {
        VX_DTI_DECLARE(cRegisterInfo)

    public:
        u8 mRegistered = 0;
        uScrollCollisionGeometry* mpUnit = nullptr;
        cDynamicBVHCollision::Node* mpNode = nullptr;
        s32 mTreeSet = SET_NONE;
        s32 mGroupIndex = 0;
        // Removal was asked for before the registration was flushed.
        u8 mDropped = 0;
    };

    SbcObject();
    ~SbcObject() override;
    SbcObject(const SbcObject&) = delete;
    SbcObject& operator=(const SbcObject&) = delete;

    // Queues the unit on the calling thread's slot; the unit keeps the info.
    cRegisterInfo* registerUnit(uScrollCollisionGeometry* unit);
    // Queues the record's removal and unlinks it from its unit at once: the
    // next flush deletes it.
    void requestUnregister(cRegisterInfo* info);
    // Files the unit's current box in the tree its motion state calls for.
    void moveUnit(cRegisterInfo* info);
    // Flushes, then runs every unit's collision update.
    void update();
    void flushRegisters();
    void flushUnregisters();
    // Drops every queued request and frees the trees' node pools.
    void clearQueues();
    void shiftOrigin(const VxVector4& origin);

    u32 getEntryNum() const { return mEntries.getLength(); }
    cRegisterInfo* getEntry(u32 index) const { return static_cast<cRegisterInfo*>(mEntries.get(index)); }
    const cDynamicBVHCollision& getTree(u32 group, bool moving) const {
        return moving ? mMovingTrees[group % kGroups] : mStillTrees[group % kGroups];
    }

    u8 mEnabled = 1;
    u8 mReleasePools = 0;

private:
    cDynamicBVHCollision& tree(s32 set, u32 group) {
        return set == SET_MOVING ? mMovingTrees[group % kGroups] : mStillTrees[group % kGroups];
    }
    void removeNode(cRegisterInfo* info, u32 group);

    VxArray mEntries;
    std::atomic<s32> mPendingRegisters{0};
    std::atomic<s32> mPendingUnregisters{0};
    std::vector<cRegisterInfo*> mRegisterQueues[kCollisionThreadSlotCount];
    std::vector<cRegisterInfo*> mUnregisterQueues[kCollisionThreadSlotCount];
    cDynamicBVHCollision mStillTrees[kGroups];
    cDynamicBVHCollision mMovingTrees[kGroups];
};

}  // namespace sCollision
