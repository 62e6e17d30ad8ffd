#pragma once
// A heap whose block headers record the caller's tag and auxiliary value
// and a serial number, with allocation from either end of a free block and
// sub-heaps grouped in releasable arenas. Each heap record keeps its blocks
// in memory order, its free blocks in address order and its used blocks
// newest first. The 56-byte headers link blocks by 32-bit byte offsets
// within the pool.

#include <vector>

#include "engine/core/VxAllocator.h"

class VxExHeapAllocator : public VxAllocator {
    VX_DTI_DECLARE(VxExHeapAllocator)

public:
    static constexpr u32 kHeaderSize = 56;
    static constexpr u32 kMinFreeBlock = 2 * kHeaderSize;  // a smaller remainder stays with the allocation
    static constexpr u16 kMainHeap = 0xFFFF;
    static constexpr u32 kMaxArenas = 16;
    static constexpr u32 kNil = 0xFFFFFFFFu;
    static constexpr u32 kMaxAlign = 0x10000;

    // State word.
    static constexpr u32 STATE_BOTTOM = 0x8000;  // allocated from the bottom of a free block
    static constexpr u32 STATE_FREE = 0x4000;
    static constexpr u32 STATE_AUX_MASK = 0x3FFF;

    struct Block {
        u32 mFreePrev;  // free list, address order (byte offsets)
        u32 mFreeNext;
        u32 mUsedPrev;  // used list, newest first
        u32 mUsedNext;
        u32 mPrev;  // neighbours in memory
        u32 mNext;
        u8* mData;
        u32 mSize;  // requested size rounded to 4; of a free block, the bytes after the header
        u32 mPad;  // bytes before the header that belong to the block
        u32 mState;  // bottom and free bits, auxiliary value, heap identifier << 16
        u16 mArena;  // arena and record index, kMainHeap for the main heap
        u16 mRecord;
        u32 mTag;
        u32 mSerial;
    };
    static_assert(sizeof(Block) == kHeaderSize, "a block header is 56 bytes");

    struct HeapRecord {
        u32 mUsedNewest;
        u32 mFreeFirst;
        u32 mFreeLast;
        u32 mFirst;  // first and last block in memory
        u32 mLast;
        u32 mUsedBytes;
        u32 mMaxUsedBytes;
        u32 mEnd;  // byte offset where the heap's memory ends
        u8* mpRegion;  // a sub-heap's memory, taken from the main heap
    };

    VxExHeapAllocator();
    ~VxExHeapAllocator() override;

    // As the base: no pool.
    bool init(const char* name, u16 type, u32 size, u16 attr) override;
    // With a pool of `size` bytes from the system-memory helper (owned),
    // one free block in the main heap.
    bool initHeap(const char* name, u16 type, u32 size, u16 attr);

    using VxAllocator::alloc;
    using VxAllocator::allocTop;
    // From the bottom, or with allocTop the top, of the first free block of
    // the current heap that holds the size rounded to 4 after the alignment
    // padding. Null when none does, for alignments that are not powers of
    // two or above kMaxAlign, and for sizes whose arithmetic would overflow.
    void* alloc(u32 size, u32 align, u32 tag, u32 aux) override;
    void* allocTop(u32 size, u32 align, u32 tag, u32 aux) override;
    // Pointers that are not live blocks of this heap are refused.
    void free(void* p) override;
    // The rounded size; 0 for a pointer that is not a live block.
    u32 getSize(const void* p) override;

    // Arenas of sub-heaps: `records` heaps of `bytes` each, taken from the
    // main heap (which must be current); the arena's index, or -1.
    s32 addArena(u32 records, u32 bytes);
    // Makes a sub-heap (or, with kMainHeap, the main heap) current.
    bool selectHeap(u16 arena, u16 record);
    bool isArenaEmpty(u32 index) const;
    // Only while the main heap is current: an arena whose heaps hold no
    // block in use goes back to the main heap (true); one with a block in
    // use stays (false); an absent arena counts as released.
    bool releaseArena(u32 index);
    // Releases arenas in order and stops at the first that cannot go.
    bool releaseArenas();

    const Block* getBlock(const void* p) const;

    // Walks every heap (the main heap and each arena's): its blocks in
    // memory order (linked both ways, spans adjacent from the heap's start
    // to its end, no two free blocks side by side), its free list (linked
    // both ways, in address order, exactly the free blocks) and its used
    // list (linked both ways, exactly the used blocks, their sizes adding
    // up to the heap's used bytes). False at the first thing that does not
    // hold. For debug checks and tests.
    bool validate();
    const HeapRecord* getHeapRecord(u16 arena, u16 record) const;
    u16 getHeapId() const { return mHeapId; }
    u32 getSerial() const { return mSerial; }
    u8* getPool() const { return mpPool; }

private:
    struct Arena {
        HeapRecord* mpRecords;
        u32 mCount;
    };

    Block* at(u32 offset) const { return reinterpret_cast<Block*>(mpPool + offset); }
    u32 offsetOf(const Block* b) const { return static_cast<u32>(reinterpret_cast<const u8*>(b) - mpPool); }
    u32 spanStart(const Block* b) const { return offsetOf(b) - b->mPad; }
    u32 spanEnd(const Block* b, const HeapRecord& h) const {
        return b->mNext != kNil ? spanStart(at(b->mNext)) : h.mEnd;
    }
    HeapRecord* current();
    HeapRecord* recordOf(const Block* b);
    void* allocate(u32 size, u32 align, u32 tag, u32 aux, bool top);
    void makeFreeBlock(HeapRecord& h, u32 start, u32 end, u32 prev, u32 next);
    void linkFreeAfter(HeapRecord& h, Block* b, u32 after);
    void unlinkFree(HeapRecord& h, Block* b);
    Block* liveBlock(const void* p) const;
    bool validateHeap(const HeapRecord& h, u16 arena, u16 record, u32 heapStart, std::vector<u8>& seen) const;
    void releasePool();

    u8* mpPool = nullptr;
    u32 mPoolSize = 0;
    HeapRecord mMain{};
    Arena mArenas[kMaxArenas] = {};
    u32 mArenaCount = 0;
    u16 mCurrentArena = kMainHeap;
    u16 mCurrentRecord = 0;
    u16 mHeapId = 0;
    u32 mSerial = 0;
};
