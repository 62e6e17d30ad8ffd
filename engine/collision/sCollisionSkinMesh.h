#pragma once
// Registry of the skinned dynamic collision meshes: one tree of their boxes,
// and the per-frame skin update, run over the job threads when the main
// system has more than one. Registration and removal may be asked from any
// thread (queues per thread slot); the tree is changed only by the flushes
// and the update on the frame thread.

#include <atomic>
#include <vector>

#include "engine/collision/CollisionThreadSlot.h"
#include "engine/collision/cDynamicBVHCollision.h"
#include "engine/core/VxArray.h"

class uDynamicSbc;

namespace sCollision {

class cSbcSkinMesh : public VxObject {
    VX_DTI_DECLARE(cSbcSkinMesh)

public:
    class cRegisterInfo : public VxObject {
        VX_DTI_DECLARE(cRegisterInfo)

    public:
        u8 mRegistered = 0;
        uDynamicSbc* mpUnit = nullptr;
        cDynamicBVHCollision::Node* mpNode = nullptr;
    };

    cSbcSkinMesh();
    ~cSbcSkinMesh() override;
    cSbcSkinMesh(const cSbcSkinMesh&) = delete;
    cSbcSkinMesh& operator=(const cSbcSkinMesh&) = delete;

    // Only units whose class is exactly uDynamicSbc; null otherwise.
    cRegisterInfo* registerUnit(VxObject* unit);
    void requestUnregister(cRegisterInfo* info);
    void update();
    void flushRegisters();
    void flushUnregisters();
    const cDynamicBVHCollision& getTree() const { return mTree; }
    void releasePool() { mTree.collisionTreePurgePool(); }

    u32 getEntryNum() const { return mEntries.getLength(); }
    cRegisterInfo* getEntry(u32 index) const { return static_cast<cRegisterInfo*>(mEntries.get(index)); }

    u8 mEnabled = 1;
    u8 mResetMark = 0;

private:
    void place(cRegisterInfo* info);
    bool takesPart(const cRegisterInfo* info) const;

    VxArray mEntries;
    std::atomic<s32> mPendingRegisters{0};
    std::atomic<s32> mPendingUnregisters{0};
    std::vector<cRegisterInfo*> mRegisterQueues[kCollisionThreadSlotCount];
    std::vector<cRegisterInfo*> mUnregisterQueues[kCollisionThreadSlotCount];
    cDynamicBVHCollision mTree;
};

}  // namespace sCollision
