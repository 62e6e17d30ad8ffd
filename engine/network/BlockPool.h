#pragma once
// The network layer's pool of 1 KB blocks. All queued data of the protocols,
// forward queues and callback queues lives in blocks drawn from one pool, so
// no allocation happens per message. The free blocks are kept as indices in
// a ring at the front of the pool's memory; the blocks follow, 16-byte
// aligned. A pool over 262,144 bytes has a ring of 256 entries and 255
// blocks. Take and give may be called from any thread.

#include "engine/core/VxObject.h"
#include "platform/sys/Mutex.h"

class VxAllocator;

namespace nNetwork {

class BlockPool : public VxObject {
    VX_DTI_DECLARE(BlockPool)

public:
    static constexpr u32 kBlockSize = 1024;

    BlockPool() = default;
    ~BlockPool() override;

    // Only when the pool has no memory yet: size bytes from the allocator,
    // which the pool frees on release. False when it has memory already or
    // the allocation fails.
    bool init(VxAllocator* allocator, u32 size);
    // Over the caller's memory (16-byte aligned), which the pool never frees.
    bool initOver(void* memory, u32 size);
    // A free block, or null when none is left.
    void* take();
    // Back to the ring. A pointer that is not one of this pool's blocks is
    // ignored.
    void give(void* block);
    // Frees the memory when the pool owns it; the pool is empty after.
    void release();

    u32 getBlockCount() const { return mBlockCount; }
    u32 getFreeCount();
    // Block number i (0 .. count - 1), or null.
    void* getBlock(u32 index) const {
        return index < mBlockCount ? mpBlockBase + static_cast<size_t>(index) * kBlockSize : nullptr;
    }
    // The number of a block of this pool, or -1.
    s32 indexOf(const void* block) const;

private:
    u32* mpRing = nullptr;
    u8* mpBlockBase = nullptr;
    u32 mMemorySize = 0;
    u32 mRingSize = 0;
    u32 mBlockCount = 0;
    u32 mRingRead = 0;
    u32 mRingWrite = 0;
    bool mOwnsMemory = false;
    VxAllocator* mpAllocator = nullptr;
    platform::RecursiveMutex mLock;
};

}  // namespace nNetwork
