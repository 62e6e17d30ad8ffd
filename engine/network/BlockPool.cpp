/*
 * Hands out fixed 1 KB blocks from one piece of memory, which init or initOver sets up and release
 * gives up. The numbers of free blocks circulate through the ring: take reads at mRingRead, give
 * writes at mRingWrite, and equal positions mean that no block is free. take, give and release
 * hold mLock while they move these positions.
 */
#include "engine/network/BlockPool.h"

#include "engine/core/VxAllocator.h"

namespace nNetwork {

VX_DTI_DEFINE_NAMED(BlockPool, "nNetwork::BlockPool", VxObject, 0);

BlockPool::~BlockPool() { release(); }

bool BlockPool::init(VxAllocator* allocator, u32 size) {
    if (mpRing || !allocator) return false;
    void* memory = allocator->alloc(size, 16);
    if (!memory) return false;
    if (!initOver(memory, size)) {
        allocator->free(memory);
        return false;
    }
    // Set after initOver has succeeded, which leaves ownership alone; release frees the memory
    // only when both fields are set.
    mOwnsMemory = true;
    mpAllocator = allocator;
    return true;
}

bool BlockPool::initOver(void* memory, u32 size) {
    if (mpRing || !memory) return false;
    const u32 ringSize = size / kBlockSize;
    // The ring, then the blocks from the next 16-byte boundary.
    const uintptr_t base = reinterpret_cast<uintptr_t>(memory);
    // With an aligned base and size 10240 the ring has 10 entries in 40 bytes, so the blocks start
    // at offset 48 and (10240 - 48) / 1024 gives 9 of them.
    const uintptr_t blocks = (base + static_cast<uintptr_t>(ringSize) * 4 + 15) & ~static_cast<uintptr_t>(15);
    const u64 used = blocks - base;
    const u32 count = used < size ? static_cast<u32>((size - used) / kBlockSize) : 0;
    mpRing = static_cast<u32*>(memory);
    mpBlockBase = reinterpret_cast<u8*>(blocks);
    mMemorySize = size;
    mRingSize = ringSize;
    // The ring always has one more entry than there are blocks, so a full
    // ring never looks empty.
    mBlockCount = count;
    for (u32 i = 0; i < count; ++i) mpRing[i] = i;
    mRingRead = 0;
    mRingWrite = count;
    return true;
}

void* BlockPool::take() {
    platform::ScopedLock guard(mLock);
    if (mRingRead == mRingWrite || mRingSize == 0) return nullptr;
    const u32 index = mpRing[mRingRead];
    mRingRead = (mRingRead + 1) % mRingSize;
    return mpBlockBase + static_cast<size_t>(index) * kBlockSize;
}

void BlockPool::give(void* block) {
    const s32 index = indexOf(block);
    if (index < 0) return;
    platform::ScopedLock guard(mLock);
    // Every block already free: a second give of the same block would wrap
    // the ring onto itself and lose all of them.
    if ((mRingWrite + mRingSize - mRingRead) % mRingSize >= mBlockCount) return;
    mpRing[mRingWrite] = static_cast<u32>(index);
    mRingWrite = (mRingWrite + 1) % mRingSize;
}

u32 BlockPool::getFreeCount() {
    platform::ScopedLock guard(mLock);
    if (mRingSize == 0) return 0;
    return (mRingWrite + mRingSize - mRingRead) % mRingSize;
}

s32 BlockPool::indexOf(const void* block) const {
    const u8* p = static_cast<const u8*>(block);
    // The lower bound comes before the subtraction, because a negative distance cast to size_t
    // would become a huge offset.
    if (!p || !mpBlockBase || p < mpBlockBase) return -1;
    const size_t offset = static_cast<size_t>(p - mpBlockBase);
    // An address inside a block is refused too: offset 1500 leaves 476 over, while 2048 is block
    // 2.
    if (offset % kBlockSize != 0 || offset / kBlockSize >= mBlockCount) return -1;
    return static_cast<s32>(offset / kBlockSize);
}

void BlockPool::release() {
    platform::ScopedLock guard(mLock);
    // The ring sits at the very start of the memory, so its address is the one alloc returned.
    if (mOwnsMemory && mpAllocator && mpRing) mpAllocator->free(mpRing);
    mpRing = nullptr;
    mpBlockBase = nullptr;
    mMemorySize = mRingSize = mBlockCount = mRingRead = mRingWrite = 0;
    mOwnsMemory = false;
    mpAllocator = nullptr;
}

}  // namespace nNetwork
