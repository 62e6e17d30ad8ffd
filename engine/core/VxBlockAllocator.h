#pragma once
// Fixed-size blocks from a free stack kept at the end of the managed memory.

#include <memory>

#include "engine/core/VxAllocator.h"

class VxBlockAllocator : public VxAllocator {
    VX_DTI_DECLARE(VxBlockAllocator)

public:
    static constexpr u32 kDefaultBlockSize = 1024;

    VxBlockAllocator();
    ~VxBlockAllocator() override;

    void registerProperties(VxPropertyList* list) override;

    // Blocks of 1024 bytes from memory of the given kind.
    bool init(const char* name, u16 type, u32 size, u16 attr) override;
    // A caller-chosen block size; `memory` null obtains the memory from the
    // system-memory helper, else the caller's memory is managed (not owned).
    // The multithreading lock bit is always added.
    bool initBlocks(const char* name, u16 type, u32 size, u32 blockSize, void* memory, u16 attr);

    using VxAllocator::alloc;
    // One block for any request up to the block size; null for a larger
    // request or when no block is free. Alignment is not consulted.
    void* alloc(u32 size, u32 align, u32 tag, u32 aux) override;
    // Pointers that are not blocks of this allocator, or blocks already
    // free, are refused and leave the free stack untouched.
    void free(void* p) override;
    u32 getSize(const void* p) override;

    bool owns(const void* p) const;

    u32 mBlockSize = 0;
    u32 mBlockNum = 0;
    u32 mEmptyPt = 0;

private:
    void releaseMemory();

    u8* mpBase = nullptr;
    u32 mMemorySize = 0;
    u32* mpStack = nullptr;  // block indices; entry i starts as block i
    std::unique_ptr<u8[]> mpInUse;  // one bit per block
};
