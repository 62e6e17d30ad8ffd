#pragma once
// A heap over a reserved address range that commits 64 KB pages when an
// allocation first touches them and gives back every whole page inside a
// free block. Blocks tile the range; free blocks hang in 16 size-class
// lists. Sizes are counted in units of 16 bytes; the 32-byte headers link
// blocks by 32-bit unit offsets and end with a pointer back to the header,
// in the word before the user data.

#include "engine/core/VxAllocator.h"

class VxVirtualAllocator : public VxAllocator {
    VX_DTI_DECLARE(VxVirtualAllocator)

public:
    static constexpr u32 kUnit = 16;
    static constexpr u32 kHeaderSize = 32;
    static constexpr u32 kPageSize = 64 * 1024;
    static constexpr u32 kClasses = 16;
    static constexpr u32 kDefaultReservation = 0x20000000;  // 512 MB
    static constexpr u32 kMaxAlign = kPageSize;
    static constexpr u32 kNil = 0xFFFFFFFFu;

    struct Block {
        u32 mPrev;  // neighbours in memory (unit offsets from the base)
        u32 mNext;
        u32 mListPrev;  // links in a class list while free
        u32 mListNext;
        u32 mUsed;  // units, header included; a free block uses its header only
        u32 mFree;  // units after the used part
        Block* mSelf;  // the word before the user data
    };
    static_assert(sizeof(Block) == kHeaderSize, "a block header is 32 bytes");

    VxVirtualAllocator();
    ~VxVirtualAllocator() override;

    // Reserves 512 MB; `size` is the commit limit.
    bool init(const char* name, u16 type, u32 commitLimit, u16 attr) override;
    // The caller's range (reserved through the platform's virtual memory,
    // not owned), or a fresh reservation when null; memory kind 0,
    // attributes 0x0004.
    bool initWithMemory(const char* name, u16 unused, u32 commitLimit, u32 reservationSize, void* range);
    // A fresh reservation of the given size; attributes 0x0004.
    bool initReserved(const char* name, u16 type, u32 commitLimit, u32 reservationSize);

    using VxAllocator::alloc;
    // Tag and auxiliary value are dropped. Null when no free block has room,
    // when the commit limit would be passed or the system refuses to commit,
    // and for alignments that are not powers of two or above 64 KB.
    void* alloc(u32 size, u32 align, u32 tag, u32 aux) override;
    // Pointers that are not live blocks of this allocator are refused.
    void free(void* p) override;
    // Used units times 16 minus the header; 0 for a pointer that is not a live block.
    u32 getSize(const void* p) override;

    u32 getCommitLimit() const { return mCommitLimit; }
    u32 getCommittedPages() const { return mCommittedPages; }
    u32 getLimitPages() const { return mLimitPages; }
    u32 getReservationSize() const { return mReservationSize; }
    bool isPageCommitted(u32 page) const;
    u8* getBase() const { return mpBase; }

private:
    Block* at(u32 offset) const { return reinterpret_cast<Block*>(mpBase + static_cast<size_t>(offset) * kUnit); }
    u32 offsetOf(const Block* b) const { return static_cast<u32>((reinterpret_cast<const u8*>(b) - mpBase) / kUnit); }
    static u32 classOf(u32 units);
    void file(Block* b);
    void unfile(Block* b);
    Block* validate(const void* p) const;
    // Commits the pages that [from, to) touches; false, with nothing changed
    // but pages already committed, when the limit or the system refuses.
    bool commitRange(uintptr_t from, uintptr_t to);
    void decommitInside(const Block* b);
    bool setup(const char* name, u16 type, u32 commitLimit, u32 reservationSize, void* range, u16 attr);
    void releaseAll();

    u8* mpBase = nullptr;
    u8 mOwnsRange = 0;
    u32 mHeads[kClasses];
    u8* mpBitmap = nullptr;  // one bit per 64 KB page
    u32 mCommitLimit = 0;
    u32 mReservationSize = 0;
    u32 mLimitPages = 0;
    u32 mCommittedPages = 0;
};
