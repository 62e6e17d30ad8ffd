/*
 * Serves allocations from one reserved address range, cut into blocks that follow each other
 * without gaps. alloc() takes a free block from the size-class lists, commits the pages it is
 * about to hand out, then splits off what it does not need; free() checks the pointer, merges the
 * block with free neighbours and decommits the whole pages inside. Neighbour links, class lists,
 * page bitmap and mUsedSize describe the same range and must change together, which both do under
 * Guard. Until a setup() has succeeded, alloc() returns null.
 */
#include "engine/core/VxVirtualAllocator.h"

#include <cstring>

#include "engine/core/VxMemory.h"
#include "platform/vm/VirtualMemory.h"

VX_DTI_DEFINE(VxVirtualAllocator, VxAllocator, 0);

namespace {
constexpr u32 kVirtualAllocatorNil = VxVirtualAllocator::kNil;
constexpr u32 kHeaderUnits = VxVirtualAllocator::kHeaderSize / VxVirtualAllocator::kUnit;
// Three units are the 32-byte header and 16 bytes of room, the least that makes a usable block.
constexpr u32 kMinBlockUnits = 3;  // a smaller remainder stays with the allocation
}  // namespace

// Bytes of 0xFF make each head kNil, an empty list; 0 would mean the block at the base.
VxVirtualAllocator::VxVirtualAllocator() { std::memset(mHeads, 0xFF, sizeof(mHeads)); }

VxVirtualAllocator::~VxVirtualAllocator() { releaseAll(); }

void VxVirtualAllocator::releaseAll() {
    if (mpBase && mOwnsRange) platform::vm::release(mpBase);
    if (mpBitmap) freeSystemMemory(0, mpBitmap);
    mpBase = nullptr;
    mpBitmap = nullptr;
    mOwnsRange = 0;
    mCommittedPages = mLimitPages = mCommitLimit = mReservationSize = 0;
    std::memset(mHeads, 0xFF, sizeof(mHeads));
}

bool VxVirtualAllocator::init(const char* name, u16 type, u32 commitLimit, u16 attr) {
    return setup(name, type, commitLimit, kDefaultReservation, nullptr, attr);
}

bool VxVirtualAllocator::initWithMemory(const char* name, u16, u32 commitLimit, u32 reservationSize, void* range) {
    return setup(name, 0, commitLimit, reservationSize, range, ATTR_LOCK_MULTITHREAD);
}

bool VxVirtualAllocator::initReserved(const char* name, u16 type, u32 commitLimit, u32 reservationSize) {
    return setup(name, type, commitLimit, reservationSize, nullptr, ATTR_LOCK_MULTITHREAD);
}

bool VxVirtualAllocator::setup(const char* name, u16 type, u32 commitLimit, u32 reservationSize, void* range,
                               u16 attr) {
    releaseAll();
    if (!initCommon(name, type, attr)) return false;
    u32 pages = reservationSize / kPageSize;  // whole pages only
    // The limit rounds up to whole pages in 64 bits: 100000 becomes 131072, and a limit above
    // 0xFFFF0000 becomes 4 GB, which the next line refuses because mCommitLimit cannot hold it.
    u64 limit = (static_cast<u64>(commitLimit) + kPageSize - 1) / kPageSize * kPageSize;
    if (pages == 0 || limit == 0 || limit > 0xFFFFFFFFull) return false;
    if (range && reinterpret_cast<uintptr_t>(range) % kUnit != 0) return false;
    u8* bitmap = static_cast<u8*>(allocSystemMemory(0, (pages + 7) / 8));
    if (!bitmap) return false;
    u8* base = static_cast<u8*>(range);
    if (!base) {
        base = static_cast<u8*>(platform::vm::reserve(static_cast<size_t>(pages) * kPageSize));
        if (!base) {
            freeSystemMemory(0, bitmap);
            return false;
        }
        mOwnsRange = 1;
    } else {
        mOwnsMemory = 0;
    }
    // commitRange() works from these fields, so they are set before the first commit; from here on
    // a failure is undone by releaseAll().
    mpBase = base;
    mpBitmap = bitmap;
    mReservationSize = pages * kPageSize;
    mCommitLimit = static_cast<u32>(limit);
    mLimitPages = mCommitLimit / kPageSize;
    mTotalSize = mCommitLimit;
    // The first page holds the first header.
    if (!commitRange(reinterpret_cast<uintptr_t>(base), reinterpret_cast<uintptr_t>(base) + kHeaderSize)) {
        releaseAll();
        return false;
    }
    Block* whole = at(0);
    whole->mPrev = whole->mNext = kVirtualAllocatorNil;
    whole->mUsed = kHeaderUnits;
    whole->mFree = mReservationSize / kUnit - kHeaderUnits;
    whole->mSelf = nullptr;
    file(whole);
    mUsedSize = mMaxUsedSize = kHeaderSize;
    return true;
}

// The smallest class i with 2^i at least the units, at most 15.
u32 VxVirtualAllocator::classOf(u32 units) {
    if (units <= 1) return 0;
    // Rounds up to a power of two: 5 units give 32 - clz(4) = 3, since 8 is the first power that
    // holds them. One unit is handled above because clz of 0 is undefined. Class 15 takes
    // everything above 16384 units.
    u32 cls = 32 - static_cast<u32>(__builtin_clz(units - 1));
    return cls < kClasses ? cls : kClasses - 1;
}

// Pushes the block at the front of the list its mFree selects, so mFree must already have its
// final value.
void VxVirtualAllocator::file(Block* b) {
    u32 cls = classOf(b->mFree);
    u32 self = offsetOf(b);
    b->mListPrev = kVirtualAllocatorNil;
    b->mListNext = mHeads[cls];
    if (mHeads[cls] != kVirtualAllocatorNil) at(mHeads[cls])->mListPrev = self;
    mHeads[cls] = self;
}

// Must run before mFree changes: for the first block of a list, the head to repair is found again
// from mFree.
void VxVirtualAllocator::unfile(Block* b) {
    if (b->mListPrev != kVirtualAllocatorNil)
        at(b->mListPrev)->mListNext = b->mListNext;
    else
        mHeads[classOf(b->mFree)] = b->mListNext;
    if (b->mListNext != kVirtualAllocatorNil) at(b->mListNext)->mListPrev = b->mListPrev;
    b->mListPrev = b->mListNext = kVirtualAllocatorNil;
}

bool VxVirtualAllocator::isPageCommitted(u32 page) const {
    return mpBitmap && page < mReservationSize / kPageSize && (mpBitmap[page >> 3] >> (page & 7)) & 1;
}

bool VxVirtualAllocator::commitRange(uintptr_t from, uintptr_t to) {
    uintptr_t base = reinterpret_cast<uintptr_t>(mpBase);
    u32 first = static_cast<u32>((from - base) / kPageSize);
    // The end is exclusive; without the -1 a range ending on a page boundary would commit one page
    // too many.
    u32 last = static_cast<u32>((to - 1 - base) / kPageSize);
    u32 fresh = 0;
    // Counting first lets the limit refuse the request before any page is committed.
    for (u32 page = first; page <= last; ++page) fresh += isPageCommitted(page) ? 0u : 1u;
    if (fresh == 0) return true;
    if (mCommittedPages + fresh > mLimitPages) return false;
    for (u32 page = first; page <= last; ++page) {
        if (isPageCommitted(page)) continue;
        if (!platform::vm::commit(mpBase + static_cast<size_t>(page) * kPageSize, kPageSize)) return false;
        mpBitmap[page >> 3] |= static_cast<u8>(1u << (page & 7));
        ++mCommittedPages;
    }
    return true;
}

// Gives back every whole page that lies inside the free block, after its header.
void VxVirtualAllocator::decommitInside(const Block* b) {
    uintptr_t base = reinterpret_cast<uintptr_t>(mpBase);
    uintptr_t from = reinterpret_cast<uintptr_t>(b) + kHeaderSize;
    uintptr_t to = reinterpret_cast<uintptr_t>(b) + static_cast<uintptr_t>(b->mUsed + b->mFree) * kUnit;
    // Rounds up at the start and down at the end, so the pages holding this header and the next
    // block's header stay. A block at the base has its data at offset 32, which gives first = 1.
    u32 first = static_cast<u32>((from - base + kPageSize - 1) / kPageSize);
    u32 end = static_cast<u32>((to - base) / kPageSize);
    for (u32 page = first; page < end; ++page) {
        if (!isPageCommitted(page)) continue;
        if (!platform::vm::decommit(mpBase + static_cast<size_t>(page) * kPageSize, kPageSize)) continue;
        mpBitmap[page >> 3] &= static_cast<u8>(~(1u << (page & 7)));
        --mCommittedPages;
    }
}

void* VxVirtualAllocator::alloc(u32 size, u32 align, u32, u32) {
    if (align < kUnit) align = kUnit;
    if ((align & (align - 1)) != 0 || align > kMaxAlign) return nullptr;
    u64 bytes = size == 0 ? 1 : size;
    // Size 100 with alignment 16 becomes 112 bytes, 7 data units and 9 with the header; size 0
    // still gets a block of its own.
    bytes = (bytes + align - 1) / align * align;
    u64 request = (bytes + kUnit - 1) / kUnit;  // data units
    u8* user = nullptr;
    {
        Guard guard(*this);
        if (!mpBase || request + kHeaderUnits > mReservationSize / kUnit) return nullptr;
        u32 need = static_cast<u32>(request) + kHeaderUnits;
        Block* from = nullptr;
        u32 pad = 0;  // units before the new block that stay a free block
        // The first class can hold blocks smaller than the request, as class i spans 2^(i-1)+1 to
        // 2^i units, so each candidate is measured.
        for (u32 cls = classOf(static_cast<u32>(request)); cls < kClasses && !from; ++cls) {
            for (u32 o = mHeads[cls]; o != kVirtualAllocatorNil; o = at(o)->mListNext) {
                Block* b = at(o);
                uintptr_t h = reinterpret_cast<uintptr_t>(b);
                u32 p = 0;
                if ((h + kHeaderSize) % align != 0) {
                    // The gap before an aligned block must hold a free block of its own, hence the
                    // extra 3 units. With the old header at a multiple of 256 and alignment 256,
                    // the user address becomes header + 256, p is 14 and the new header lies at
                    // +224.
                    uintptr_t u = (h + kHeaderSize + kMinBlockUnits * kUnit + align - 1) & ~(uintptr_t(align) - 1);
                    p = static_cast<u32>((u - kHeaderSize - h) / kUnit);
                }
                if (static_cast<u64>(b->mUsed) + b->mFree >= static_cast<u64>(p) + need) {
                    from = b;
                    pad = p;
                    break;
                }
            }
        }
        if (!from) return nullptr;

        u32 total = from->mUsed + from->mFree;
        u32 rest = total - pad - need;
        Block* b = reinterpret_cast<Block*>(reinterpret_cast<u8*>(from) + static_cast<size_t>(pad) * kUnit);
        uintptr_t end = reinterpret_cast<uintptr_t>(b) + static_cast<uintptr_t>(need) * kUnit;
        // Commits before any list or link changes, so a refusal leaves the blocks as they were.
        // The remainder's header is included, as it is written below.
        if (!commitRange(reinterpret_cast<uintptr_t>(b), end + (rest >= kMinBlockUnits ? kHeaderSize : 0)))
            return nullptr;

        unfile(from);
        // mUsedSize counts allocated blocks whole and free blocks by their header. Taking 9 units
        // from a larger block without padding gives -32 + 32 + 144 = 144.
        s64 used = -static_cast<s64>(kHeaderSize);  // the free block's header
        u32 next = from->mNext;
        if (pad) {
            from->mUsed = kHeaderUnits;
            from->mFree = pad - kHeaderUnits;
            from->mNext = offsetOf(b);
            b->mPrev = offsetOf(from);
            file(from);
            used += kHeaderSize;
        } else {
            b->mPrev = from->mPrev;
        }
        b->mUsed = need;
        b->mFree = 0;
        b->mNext = next;
        b->mListPrev = b->mListNext = kVirtualAllocatorNil;
        b->mSelf = b;
        if (rest >= kMinBlockUnits) {
            Block* r = reinterpret_cast<Block*>(end);
            r->mPrev = offsetOf(b);
            r->mNext = next;
            r->mUsed = kHeaderUnits;
            r->mFree = rest - kHeaderUnits;
            r->mSelf = nullptr;
            b->mNext = offsetOf(r);
            if (next != kVirtualAllocatorNil) at(next)->mPrev = offsetOf(r);
            file(r);
            used += kHeaderSize;
        } else {
            // One or two units are too few for a block; they stay with this one, uncounted by
            // getSize(), and come back in free().
            b->mFree = rest;
            if (next != kVirtualAllocatorNil) at(next)->mPrev = offsetOf(b);
        }
        used += static_cast<s64>(b->mUsed + b->mFree) * kUnit;
        mUsedSize += static_cast<u32>(used);
        if (mUsedSize > mMaxUsedSize) mMaxUsedSize = mUsedSize;
        user = reinterpret_cast<u8*>(b) + kHeaderSize;
    }
    if (mAttr & ATTR_ZERO_FILL) std::memset(user, 0, size);
    return user;
}

VxVirtualAllocator::Block* VxVirtualAllocator::validate(const void* p) const {
    uintptr_t u = reinterpret_cast<uintptr_t>(p);
    uintptr_t base = reinterpret_cast<uintptr_t>(mpBase);
    if (!mpBase || (u & (kUnit - 1)) != 0 || u < base + kHeaderSize || u >= base + mReservationSize) return nullptr;
    // The header's page must be committed before anything of it is read.
    if (!isPageCommitted(static_cast<u32>((u - kHeaderSize - base) / kPageSize))) return nullptr;
    Block* b = reinterpret_cast<Block*>(u - kHeaderSize);
    // A live block has at least 3 used units and points to itself; alloc() sets mSelf last among
    // its own fields and free() clears it.
    if (b->mSelf != b || b->mUsed <= kHeaderUnits) return nullptr;
    return b;
}

void VxVirtualAllocator::free(void* p) {
    if (!p) return;
    Guard guard(*this);
    Block* b = validate(p);
    if (!b) return;
    s64 used = -static_cast<s64>(b->mUsed + b->mFree) * kUnit + kHeaderSize;
    b->mFree += b->mUsed - kHeaderUnits;
    b->mUsed = kHeaderUnits;
    b->mSelf = nullptr;
    // Merge with a free next block, then let a free previous block take this one.
    if (b->mNext != kVirtualAllocatorNil) {
        Block* n = at(b->mNext);
        // Free blocks are never left side by side, so looking at one neighbour on each side is
        // enough.
        if (n->mUsed == kHeaderUnits) {
            unfile(n);
            b->mFree += n->mUsed + n->mFree;
            b->mNext = n->mNext;
            if (n->mNext != kVirtualAllocatorNil) at(n->mNext)->mPrev = offsetOf(b);
            n->mUsed = 0;
            used -= kHeaderSize;
        }
    }
    if (b->mPrev != kVirtualAllocatorNil) {
        Block* pb = at(b->mPrev);
        if (pb->mUsed == kHeaderUnits) {
            // Unfiled before it grows, since its class follows from mFree; file(b) below puts the
            // merged block in its new class.
            unfile(pb);
            pb->mFree += b->mUsed + b->mFree;
            pb->mNext = b->mNext;
            if (b->mNext != kVirtualAllocatorNil) at(b->mNext)->mPrev = offsetOf(pb);
            b->mUsed = 0;
            b = pb;
            used -= kHeaderSize;
        }
    }
    mUsedSize = static_cast<u32>(static_cast<s64>(mUsedSize) + used);
    decommitInside(b);
    file(b);
}

u32 VxVirtualAllocator::getSize(const void* p) {
    Guard guard(*this);
    const Block* b = validate(p);
    return b ? b->mUsed * kUnit - kHeaderSize : 0;
}
