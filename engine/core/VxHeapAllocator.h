#pragma once
// A segregated-fit heap over one memory block. Every block is a used part
// (its header first) followed by the free units that the next allocation
// may cut from; blocks with free units hang in one of 17 size-class lists,
// all linked into one chain in class order. A free gives the block's units
// to its predecessor in memory. Sizes are counted in units of 16 bytes; the
// 32-byte headers link blocks by 32-bit unit offsets within the pool.

#include "engine/core/VxAllocator.h"

class VxHeapAllocator : public VxAllocator {
    VX_DTI_DECLARE(VxHeapAllocator)

public:
    static constexpr u32 kUnit = 16;
    static constexpr u32 kHeaderSize = 32;
    static constexpr u32 kClasses = 17;
    static constexpr u32 kMaxAlign = 0x8000;  // the padding is kept in 16 bits

    struct Block {
        u32 mPrev;  // previous and next block in memory (unit offsets)
        u32 mNext;
        u32 mClassNext;  // links in the chain of class lists
        u32 mClassPrev;
        u32 mUsed;  // units from the end of the previous block's used part, header included
        u32 mFree;  // units that follow the used part
        u16 mPad;  // bytes from the end of the previous block's used part to this header
        u16 mSlack;  // used bytes minus requested bytes
        u32 mCounter;
    };
    static_assert(sizeof(Block) == kHeaderSize, "a block header is 32 bytes");

    VxHeapAllocator();
    ~VxHeapAllocator() override;

    void registerProperties(VxPropertyList* list) override;

    // The pool comes from the system-memory helper (owned).
    bool init(const char* name, u16 type, u32 size, u16 attr) override;
    // The caller's memory (16-byte aligned, not owned), or the helper's
    // when null; attributes 0x0004.
    bool initWithMemory(const char* name, u16 type, u32 size, void* memory);

    using VxAllocator::alloc;
    // Tag and auxiliary value are dropped. Null when no block has room, for
    // an alignment that is not a power of two or above kMaxAlign, and for
    // sizes whose arithmetic would overflow.
    void* alloc(u32 size, u32 align, u32 tag, u32 aux) override;
    // Pointers that are not live blocks of this heap are refused.
    void free(void* p) override;
    // The requested size; 0 for a pointer that is not a live block.
    u32 getSize(const void* p) override;

    // The counter word of the pool's first block ("CalledNo").
    u32 getCalledNo() const;
    // Free units of the pool's first block.
    u32 getFirstBlockFree() const;
    const Block* getBlock(const void* p) const;

    // Walks the whole heap: the blocks in memory order (linked both ways,
    // each starting where its predecessor's units end, the last ending at
    // the pool's end, the used bytes adding up) and the chain of class
    // lists (linked both ways, sentinels in order, every block in the class
    // of its free units and every block with free units filed once). False
    // at the first thing that does not hold. For debug checks and tests.
    bool validate();

    u32 mRealSize = 0;
    u32 mBreakNo = 0;

private:
    struct Link {
        u32 mClassNext;
        u32 mClassPrev;
    };

    static constexpr u32 kSentinel = 0xFFFFFF00u;  // ids of the chain's sentinels
    static constexpr u32 kEnd = kSentinel + kClasses;

    Block* at(u32 offset) const { return reinterpret_cast<Block*>(mpPool + static_cast<size_t>(offset) * kUnit); }
    u32 offsetOf(const Block* b) const { return static_cast<u32>((reinterpret_cast<const u8*>(b) - mpPool) / kUnit); }
    u32& nextOf(u32 id);
    u32& prevOf(u32 id);
    static u32 classOf(u32 freeUnits);
    void file(Block* b);
    void unfile(Block* b);
    Block* liveBlock(const void* p) const;
    bool setup(const char* name, u16 type, u32 size, u16 attr, void* memory);
    void releasePool();

    u8* mpPool = nullptr;
    u32 mPoolUnits = 0;
    Link mSentinels[kClasses + 1];
};
