/*
 * Serves requests with blocks of one fixed size cut from a single memory region. The indices of
 * free blocks form a stack stored behind the block area, and a separate bitmap marks the blocks in
 * use. alloc pops an index and sets its bit; free checks the pointer and the bit before pushing
 * the index back. Both change this state under the Guard, and initBlocks must have succeeded
 * before alloc can return a block.
 */
#include "engine/core/VxBlockAllocator.h"

#include <cstring>

#include "engine/core/VxMemory.h"
#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(VxBlockAllocator, VxAllocator, 0);

VxBlockAllocator::VxBlockAllocator() = default;

VxBlockAllocator::~VxBlockAllocator() { releaseMemory(); }

void VxBlockAllocator::releaseMemory() {
    if (mpBase && mOwnsMemory) freeSystemMemory(mType, mpBase);
    mpBase = nullptr;
    mpStack = nullptr;
    mpInUse.reset();
    mBlockNum = mEmptyPt = 0;
}

bool VxBlockAllocator::init(const char* name, u16 type, u32 size, u16 attr) {
    return initBlocks(name, type, size, kDefaultBlockSize, nullptr, attr);
}

bool VxBlockAllocator::initBlocks(const char* name, u16 type, u32 size, u32 blockSize, void* memory, u16 attr) {
    // Must come before initCommon, which overwrites the mType and mOwnsMemory that decide how the
    // previous region is released.
    releaseMemory();
    if (!initCommon(name, type, static_cast<u16>(attr | ATTR_LOCK_MULTITHREAD))) return false;
    if (blockSize < 4) return false;  // a block must at least hold its stack word
    u8* base = static_cast<u8*>(memory);
    if (!base) {
        base = static_cast<u8*>(allocSystemMemory(type, size));
        if (!base) return false;
    } else {
        mOwnsMemory = 0;
    }
    // n stack words of 4 bytes live behind the block area.
    u32 n = size / blockSize;
    // Size 1000 with 32-byte blocks gives n = 31, an area of 876 and 27 blocks. The stack needs 27
    // words and has room for 31. A block size of at least 4 keeps 4 * n within the size.
    u32 area = size - 4 * n;
    u32 blocks = area / blockSize;
    std::unique_ptr<u8[]> inUse(new (std::nothrow) u8[(blocks + 7) / 8 + 1]());
    if (!inUse) {
        if (mOwnsMemory) freeSystemMemory(type, base);
        return false;
    }
    // The fields are set only now that nothing can fail, so a failed init leaves the allocator
    // without blocks.
    mpBase = base;
    mMemorySize = size;
    mBlockSize = blockSize;
    mTotalSize = area;
    mBlockNum = mEmptyPt = blocks;
    mpStack = reinterpret_cast<u32*>(base + area);
    // alloc pops from the end, so the highest index goes out first: 26 when there are 27 blocks.
    for (u32 i = 0; i < blocks; ++i) mpStack[i] = i;
    mpInUse = std::move(inUse);
    return true;
}

bool VxBlockAllocator::owns(const void* p) const {
    auto addr = reinterpret_cast<uintptr_t>(p);
    auto base = reinterpret_cast<uintptr_t>(mpBase);
    return mpBase && addr >= base && addr < base + static_cast<uintptr_t>(mBlockNum) * mBlockSize &&
        (addr - base) % mBlockSize == 0;
}

void* VxBlockAllocator::alloc(u32 size, u32, u32, u32) {
    u8* block = nullptr;
    {
        Guard guard(*this);
        if (size > mBlockSize || mEmptyPt == 0) return nullptr;
        u32 index = mpStack[--mEmptyPt];
        mpInUse[index >> 3] |= static_cast<u8>(1u << (index & 7));
        // Usage is counted in whole blocks: a 10-byte request from 32-byte blocks adds 32.
        mUsedSize += mBlockSize;
        block = mpBase + static_cast<size_t>(index) * mBlockSize;
    }
    // The block already belongs to this caller, so clearing it needs no lock. Only the requested
    // bytes are zeroed, not the rest of the block.
    if (mAttr & ATTR_ZERO_FILL) std::memset(block, 0, size);
    return block;
}

void VxBlockAllocator::free(void* p) {
    if (!p) return;
    Guard guard(*this);
    if (!owns(p)) return;
    u32 index = static_cast<u32>((static_cast<u8*>(p) - mpBase) / mBlockSize);
    u8 bit = static_cast<u8>(1u << (index & 7));
    // A block whose bit is clear is already free. Pushing its index again would hand the same
    // block to two callers, so the call is ignored.
    if (!(mpInUse[index >> 3] & bit) || mEmptyPt >= mBlockNum) return;
    mpInUse[index >> 3] &= static_cast<u8>(~bit);
    mpStack[mEmptyPt++] = index;
    mUsedSize -= mBlockSize;
}

u32 VxBlockAllocator::getSize(const void*) { return mBlockSize; }

void VxBlockAllocator::registerProperties(VxPropertyList* list) {
    VxAllocator::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mBlockNum", &mBlockNum, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U32>(this, "mBlockSize", &mBlockSize, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U32>(this, "mEmptyPt", &mEmptyPt, VxProperty::ATTR_READONLY);
}
