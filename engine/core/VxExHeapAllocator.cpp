/*
 * Carves blocks out of one pool and reaches them through byte offsets kept in their headers.
 * initHeap sets up the pool; allocate searches the free list of the heap that selectHeap made
 * current, while free finds the owning heap from the block's own header, whatever is current.
 * Arenas nest inside: addArena takes their record array and regions from the main heap as ordinary
 * used blocks, and releaseArena frees them the same way. Two free blocks never stand side by side
 * in memory, because free merges them at once.
 */
#include "engine/core/VxExHeapAllocator.h"

#include <atomic>
#include <cstring>
#include <new>

#include "engine/base/VxAssert.h"
#include "engine/core/VxMemory.h"

VX_DTI_DEFINE(VxExHeapAllocator, VxAllocator, 0);

namespace {
constexpr u32 kNil = VxExHeapAllocator::kNil;
constexpr u32 kExHeapAllocatorHeader = VxExHeapAllocator::kHeaderSize;
constexpr u32 kFreeState = VxExHeapAllocator::STATE_BOTTOM | VxExHeapAllocator::STATE_FREE;

// Shared by all instances, which the Guard of one allocator does not cover, hence atomic. Counting
// starts at 1; 0 is what mHeapId holds before initHeap first succeeds.
std::atomic<u16> sNextHeapId{1};
}  // namespace

VxExHeapAllocator::VxExHeapAllocator() = default;

VxExHeapAllocator::~VxExHeapAllocator() { releasePool(); }

// Gives up the pool as a whole, even when blocks or arenas are still in use, so no pointer from
// this heap may be used afterwards. Both init functions call it before initCommon, while mType is
// still the type the old pool was taken under.
void VxExHeapAllocator::releasePool() {
    if (mpPool) {
        // releaseArena refuses while a sub-heap is selected, so the main heap is made current
        // first.
        mCurrentArena = kMainHeap;
        releaseArenas();
        if (mOwnsMemory) freeSystemMemory(mType, mpPool);
    }
    mpPool = nullptr;
    mPoolSize = 0;
    // This leaves the offsets at 0, not kNil, and 0 is a valid offset. Code that walks the lists
    // therefore tests mpPool first, as allocate and validate do.
    mMain = HeapRecord{};
    mArenaCount = 0;
    std::memset(mArenas, 0, sizeof(mArenas));
    mCurrentArena = kMainHeap;
    mCurrentRecord = 0;
}

bool VxExHeapAllocator::init(const char* name, u16 type, u32, u16 attr) {
    releasePool();
    return initCommon(name, type, attr);
}

bool VxExHeapAllocator::initHeap(const char* name, u16 type, u32 size, u16 attr) {
    releasePool();
    if (!initCommon(name, type, attr)) return false;
    // Block starts and heap ends are kept at multiples of 8, which validate relies on for its
    // marks: a size of 1001 gives a pool of 1000 bytes. Anything that rounds below 112 fails.
    u32 usable = size & ~7u;
    if (usable < kMinFreeBlock) return false;
    u8* pool = static_cast<u8*>(allocSystemMemory(type, usable));
    if (!pool) return false;
    mpPool = pool;
    mPoolSize = usable;
    mTotalSize = usable;
    mHeapId = sNextHeapId.fetch_add(1, std::memory_order_relaxed);
    mSerial = 0;
    mMain = HeapRecord{kNil, kNil, kNil, kNil, kNil, 0, 0, usable, nullptr};
    makeFreeBlock(mMain, 0, usable, kNil, kNil);
    linkFreeAfter(mMain, at(0), kNil);
    return true;
}

// ---------------------------------------------------------------------------
// Lists

// A free block over [start, end) between the given neighbours in memory;
// not yet on the free list.
void VxExHeapAllocator::makeFreeBlock(HeapRecord& h, u32 start, u32 end, u32 prev, u32 next) {
    Block* b = at(start);
    b->mFreePrev = b->mFreeNext = kNil;
    b->mUsedPrev = b->mUsedNext = kNil;
    b->mPrev = prev;
    b->mNext = next;
    b->mData = mpPool + start + kExHeapAllocatorHeader;
    b->mSize = end - start - kExHeapAllocatorHeader;
    b->mPad = 0;
    b->mState = kFreeState | (static_cast<u32>(mHeapId) << 16);
    // Free blocks carry these main-heap values even inside a sub-heap. The owner fields count only
    // in used blocks, where allocate fills them in.
    b->mArena = kMainHeap;
    b->mRecord = 0;
    b->mTag = 0;
    b->mSerial = 0;
    if (prev != kNil)
        at(prev)->mNext = start;
    else
        h.mFirst = start;
    if (next != kNil)
        at(next)->mPrev = start;
    else
        h.mLast = start;
}

// Inserts b behind the free block at `after`, or at the front for kNil. The caller must choose
// `after` so that addresses keep ascending; nothing is sorted here.
void VxExHeapAllocator::linkFreeAfter(HeapRecord& h, Block* b, u32 after) {
    u32 self = offsetOf(b);
    u32 before = after != kNil ? at(after)->mFreeNext : h.mFreeFirst;
    b->mFreePrev = after;
    b->mFreeNext = before;
    if (after != kNil)
        at(after)->mFreeNext = self;
    else
        h.mFreeFirst = self;
    if (before != kNil)
        at(before)->mFreePrev = self;
    else
        h.mFreeLast = self;
}

// Also clears b's own links, so a caller that wants b's place in the list must read mFreePrev
// before calling.
void VxExHeapAllocator::unlinkFree(HeapRecord& h, Block* b) {
    if (b->mFreePrev != kNil)
        at(b->mFreePrev)->mFreeNext = b->mFreeNext;
    else
        h.mFreeFirst = b->mFreeNext;
    if (b->mFreeNext != kNil)
        at(b->mFreeNext)->mFreePrev = b->mFreePrev;
    else
        h.mFreeLast = b->mFreePrev;
    b->mFreePrev = b->mFreeNext = kNil;
}

VxExHeapAllocator::HeapRecord* VxExHeapAllocator::current() {
    if (mCurrentArena == kMainHeap) return &mMain;
    if (mCurrentArena >= mArenaCount || !mArenas[mCurrentArena].mpRecords) return nullptr;
    if (mCurrentRecord >= mArenas[mCurrentArena].mCount) return nullptr;
    return &mArenas[mCurrentArena].mpRecords[mCurrentRecord];
}

// Indexes without checks: b must come from liveBlock, which has already tested the arena and
// record numbers.
VxExHeapAllocator::HeapRecord* VxExHeapAllocator::recordOf(const Block* b) {
    if (b->mArena == kMainHeap) return &mMain;
    return &mArenas[b->mArena].mpRecords[b->mRecord];
}

// ---------------------------------------------------------------------------
// Allocation and free

void* VxExHeapAllocator::alloc(u32 size, u32 align, u32 tag, u32 aux) { return allocate(size, align, tag, aux, false); }

void* VxExHeapAllocator::allocTop(u32 size, u32 align, u32 tag, u32 aux) {
    return allocate(size, align, tag, aux, true);
}

// First fit in address order for both directions: the lowest free block that is large enough wins,
// and `top` decides only which end of it is cut. The new block's span covers its alignment padding
// and any remainder too small to stand alone.
void* VxExHeapAllocator::allocate(u32 size, u32 align, u32 tag, u32 aux, bool top) {
    if (align < 8) align = 8;
    if ((align & (align - 1)) != 0 || align > kMaxAlign) return nullptr;
    // Widened to 64 bits so that sizes near the 32-bit limit cannot wrap to a small number; the
    // test against mPoolSize below then rejects them, and the later cast back to u32 loses
    // nothing.
    u64 rounded = (static_cast<u64>(size) + 3) & ~u64(3);
    Guard guard(*this);
    HeapRecord* h = current();
    if (!mpPool || !h || rounded > mPoolSize) return nullptr;
    uintptr_t pool = reinterpret_cast<uintptr_t>(mpPool);
    uintptr_t mask = ~(static_cast<uintptr_t>(align) - 1);
    for (u32 o = h->mFreeFirst; o != kNil; o = at(o)->mFreeNext) {
        Block* f = at(o);
        u32 start = o;
        u32 end = spanEnd(f, *h);
        u32 prev = f->mPrev, next = f->mNext;
        uintptr_t data;
        u32 header, blockStart;
        if (!top) {
            // With the pool on a 16-byte boundary, start 0, end 1024, size 10 and align 16:
            // rounded is 12, data lands at 64, the header at 8 and dataEnd at 80. The 944 bytes
            // left become a free block with mSize 888, and the new block's mPad is 8.
            data = (pool + start + kExHeapAllocatorHeader + align - 1) & mask;
            uintptr_t dataEnd = (data + rounded + 7) & ~uintptr_t(7);
            if (dataEnd > pool + end) continue;
            header = static_cast<u32>(data - kExHeapAllocatorHeader - pool);
            blockStart = start;
            u32 used = static_cast<u32>(dataEnd - pool);
            // A remainder under 112 bytes is not split off; it stays inside this block's span and
            // returns with it on free.
            u32 blockEnd = end - used >= kMinFreeBlock ? used : end;
            // The remainder (if any) keeps f's place in the address-ordered list.
            u32 after = f->mFreePrev;
            // f must leave the list before b is written: the new header can lie on f's header or
            // overlap it, 8 bytes further up for instance, and would destroy the links that
            // unlinkFree reads.
            unlinkFree(*h, f);
            Block* b = at(header);
            b->mPrev = prev;
            b->mNext = next;
            if (prev != kNil)
                at(prev)->mNext = header;
            else
                h->mFirst = header;
            if (next != kNil)
                at(next)->mPrev = header;
            else
                h->mLast = header;
            if (blockEnd != end) {
                makeFreeBlock(*h, blockEnd, end, header, next);
                linkFreeAfter(*h, at(blockEnd), after);
            }
        } else {
            // Guards the subtraction below against wrapping under zero.
            if (pool + end < rounded) continue;
            // Rounding goes down here, so slack falls behind the data: start 0, end 1024, size 10
            // and align 16 put the data at 1008 and the header at 952. The free block below keeps
            // an mSize of 896.
            data = (pool + end - rounded) & mask;
            if (data < pool + start + kExHeapAllocatorHeader) continue;
            header = static_cast<u32>(data - kExHeapAllocatorHeader - pool);
            // In this case the free block only shrinks. Its start is unchanged, so its place in
            // the address-ordered free list stays right and no relinking is needed.
            if (header - start >= kMinFreeBlock) {
                // The free block keeps its lower part.
                blockStart = header;
                f->mSize = header - start - kExHeapAllocatorHeader;
                f->mNext = header;
                Block* b = at(header);
                b->mPrev = start;
                b->mNext = next;
                if (next != kNil)
                    at(next)->mPrev = header;
                else
                    h->mLast = header;
            } else {
                // The piece below the header is too small to stay free, so the block takes the
                // whole span from start and the piece is counted in mPad.
                blockStart = start;
                unlinkFree(*h, f);
                Block* b = at(header);
                b->mPrev = prev;
                b->mNext = next;
                if (prev != kNil)
                    at(prev)->mNext = header;
                else
                    h->mFirst = header;
                if (next != kNil)
                    at(next)->mPrev = header;
                else
                    h->mLast = header;
            }
        }
        Block* b = at(header);
        // The block, its header and its data lie within the free span it was cut from.
        VX_ASSERT(blockStart >= start && header >= blockStart && data + rounded <= pool + end);
        b->mFreePrev = b->mFreeNext = kNil;
        b->mData = reinterpret_cast<u8*>(data);
        b->mSize = static_cast<u32>(rounded);
        b->mPad = header - blockStart;
        // aux is cut to its low 14 bits so it cannot disturb the free and bottom flags. Heap 2,
        // aux 5, from the bottom gives 0x28005.
        b->mState = (top ? 0 : STATE_BOTTOM) | (aux & STATE_AUX_MASK) | (static_cast<u32>(mHeapId) << 16);
        b->mArena = mCurrentArena;
        b->mRecord = mCurrentArena == kMainHeap ? 0 : mCurrentRecord;
        b->mTag = tag;
        b->mSerial = mSerial++;
        b->mUsedPrev = kNil;
        b->mUsedNext = h->mUsedNewest;
        if (h->mUsedNewest != kNil) at(h->mUsedNewest)->mUsedPrev = header;
        h->mUsedNewest = header;
        h->mUsedBytes += b->mSize;
        if (h->mUsedBytes > h->mMaxUsedBytes) h->mMaxUsedBytes = h->mUsedBytes;
        // Sub-heap blocks are left out because their region already counts in full as one used
        // block of the main heap.
        if (h == &mMain) {
            mUsedSize += b->mSize;
            if (mUsedSize > mMaxUsedSize) mMaxUsedSize = mUsedSize;
        }
        return b->mData;
    }
    return nullptr;
}

// Decides whether p is the data pointer of a block in use, and returns null otherwise. free,
// getSize and getBlock all depend on it to turn away foreign or already freed pointers.
VxExHeapAllocator::Block* VxExHeapAllocator::liveBlock(const void* p) const {
    uintptr_t u = reinterpret_cast<uintptr_t>(p);
    uintptr_t pool = reinterpret_cast<uintptr_t>(mpPool);
    // The range test comes before the header is read, so the 56 bytes below p are known to lie
    // inside the pool.
    if (!mpPool || (u & 7) != 0 || u < pool + kExHeapAllocatorHeader || u >= pool + mPoolSize) return nullptr;
    Block* b = reinterpret_cast<Block*>(u - kExHeapAllocatorHeader);
    // The header must point back at p, which rejects most pointers into the middle of a block. The
    // state test is still needed, since a free block's mData also points just behind its own
    // header.
    if (b->mData != p || (b->mState & STATE_FREE) || (b->mState >> 16) != mHeapId) return nullptr;
    if (b->mArena != kMainHeap &&
        (b->mArena >= mArenaCount || !mArenas[b->mArena].mpRecords || b->mRecord >= mArenas[b->mArena].mCount))
        return nullptr;
    return b;
}

void VxExHeapAllocator::free(void* p) {
    if (!p) return;
    Guard guard(*this);
    Block* b = liveBlock(p);
    if (!b) return;
    HeapRecord& h = *recordOf(b);
    if (b->mUsedPrev != kNil)
        at(b->mUsedPrev)->mUsedNext = b->mUsedNext;
    else
        h.mUsedNewest = b->mUsedNext;
    if (b->mUsedNext != kNil) at(b->mUsedNext)->mUsedPrev = b->mUsedPrev;
    VX_ASSERT(h.mUsedBytes >= b->mSize);
    h.mUsedBytes -= b->mSize;
    if (&h == &mMain) mUsedSize -= b->mSize;

    // The span, not the header, bounds what is given back, so padding in front and slack behind
    // become usable again. It must be worked out while b's links are intact.
    u32 start = spanStart(b), end = spanEnd(b, h);
    u32 prev = b->mPrev, next = b->mNext;
    bool prevFree = prev != kNil && (at(prev)->mState & STATE_FREE);
    bool nextFree = next != kNil && (at(next)->mState & STATE_FREE);
    // When the merged free block starts below b, this header is left behind as stale bytes.
    // Clearing mData makes liveBlock refuse a second free of the same pointer.
    b->mData = nullptr;  // the header is no block of its own any more
    if (nextFree) {
        // One step each way is enough, since a free neighbour never has another free block beside
        // it.
        Block* n = at(next);
        end = spanEnd(n, h);
        next = n->mNext;
    }
    if (prevFree) {
        // The previous free block grows over this one (and the next).
        Block* pb = at(prev);
        if (nextFree) unlinkFree(h, at(b->mNext));
        // Freeing 200 to 320 between free spans 0 to 200 and 320 to 1000 leaves one block at 0
        // with mSize 944. Its start does not move, so only the next block, if free, had to leave
        // the free list.
        pb->mSize = end - prev - kExHeapAllocatorHeader;
        pb->mNext = next;
        if (next != kNil)
            at(next)->mPrev = prev;
        else
            h.mLast = prev;
        VX_ASSERT(validate());
        return;
    }
    u32 after = kNil;
    if (nextFree) {
        Block* n = at(b->mNext);
        // The merged block inherits the list place of the free block behind it, which saves the
        // search: no free block lies between the two.
        after = n->mFreePrev;
        unlinkFree(h, n);
    } else {
        // With no free neighbour, the list is walked to the last free block below start; `after`
        // stays kNil if there is none.
        for (u32 q = h.mFreeFirst; q != kNil && q < start; q = at(q)->mFreeNext) after = q;
    }
    makeFreeBlock(h, start, end, prev, next);
    linkFreeAfter(h, at(start), after);
    VX_ASSERT(validate());
}

u32 VxExHeapAllocator::getSize(const void* p) {
    Guard guard(*this);
    const Block* b = liveBlock(p);
    return b ? b->mSize : 0;
}

const VxExHeapAllocator::Block* VxExHeapAllocator::getBlock(const void* p) const { return liveBlock(p); }

// ---------------------------------------------------------------------------
// Arenas

s32 VxExHeapAllocator::addArena(u32 records, u32 bytes) {
    Guard guard(*this);
    if (!mpPool || mCurrentArena != kMainHeap || records == 0 || records > kMainHeap || bytes < kMinFreeBlock)
        return -1;
    // Takes the first slot emptied by releaseArena before opening a new one. Indices stay fixed
    // because used blocks store them, so mArenaCount does not shrink on release.
    u32 index = 0;
    while (index < mArenaCount && mArenas[index].mpRecords) ++index;
    if (index == kMaxArenas) return -1;
    auto* array = static_cast<HeapRecord*>(alloc(records * static_cast<u32>(sizeof(HeapRecord)), 8));
    if (!array) return -1;
    u32 usable = bytes & ~7u;
    for (u32 r = 0; r < records; ++r) {
        u8* region = static_cast<u8*>(alloc(usable, 16));
        if (!region) {
            while (r-- > 0) free(array[r].mpRegion);
            free(array);
            return -1;
        }
        u32 start = static_cast<u32>(region - mpPool);
        HeapRecord* h = ::new (&array[r]) HeapRecord{kNil, kNil, kNil, kNil, kNil, 0, 0, start + usable, region};
        makeFreeBlock(*h, start, start + usable, kNil, kNil);
        linkFreeAfter(*h, at(start), kNil);
    }
    // Entered only when all regions are ready. Until then the frees of the failure path, whose
    // asserts run validate, do not meet a half-built arena.
    mArenas[index] = Arena{array, records};
    if (index == mArenaCount) ++mArenaCount;
    VX_ASSERT(validate());
    return static_cast<s32>(index);
}

bool VxExHeapAllocator::selectHeap(u16 arena, u16 record) {
    Guard guard(*this);
    if (arena == kMainHeap) {
        mCurrentArena = kMainHeap;
        mCurrentRecord = 0;
        return true;
    }
    if (arena >= mArenaCount || !mArenas[arena].mpRecords || record >= mArenas[arena].mCount) return false;
    mCurrentArena = arena;
    mCurrentRecord = record;
    return true;
}

bool VxExHeapAllocator::isArenaEmpty(u32 index) const {
    if (index >= mArenaCount || !mArenas[index].mpRecords) return true;
    for (u32 r = 0; r < mArenas[index].mCount; ++r) {
        if (mArenas[index].mpRecords[r].mUsedNewest != kNil) return false;
    }
    return true;
}

// Works only with the main heap current, so the arena being dropped can never be the selected one.
// That test comes first: under a sub-heap, even an absent arena gives false.
bool VxExHeapAllocator::releaseArena(u32 index) {
    Guard guard(*this);
    if (mCurrentArena != kMainHeap) return false;
    if (index >= mArenaCount || !mArenas[index].mpRecords) return true;
    if (!isArenaEmpty(index)) return false;
    Arena arena = mArenas[index];
    // The slot is emptied before the frees: each of them may run validate in its assert, which
    // would otherwise walk records whose regions are already gone. The copy keeps the record array
    // reachable, and it goes last because the loop reads from it.
    mArenas[index] = Arena{nullptr, 0};
    for (u32 r = 0; r < arena.mCount; ++r) free(arena.mpRecords[r].mpRegion);
    free(arena.mpRecords);
    return true;
}

bool VxExHeapAllocator::releaseArenas() {
    for (u32 i = 0; i < mArenaCount; ++i) {
        if (!releaseArena(i)) return false;
    }
    return true;
}

const VxExHeapAllocator::HeapRecord* VxExHeapAllocator::getHeapRecord(u16 arena, u16 record) const {
    if (arena == kMainHeap) return &mMain;
    if (arena >= mArenaCount || !mArenas[arena].mpRecords || record >= mArenas[arena].mCount) return nullptr;
    return &mArenas[arena].mpRecords[record];
}

// ---------------------------------------------------------------------------
// Consistency

bool VxExHeapAllocator::validate() {
    Guard guard(*this);
    if (!mpPool) return true;
    // One mark per 8-byte step of the pool: 1 a used block's header, 2 a
    // free block's.
    std::vector<u8> seen(mPoolSize / 8 + 1, 0);
    // `seen` is shared by all heaps, so a header claimed by two of them fails as well. The main
    // heap's byte count must also agree with the allocator-wide mUsedSize.
    if (!validateHeap(mMain, kMainHeap, 0, 0, seen) || mMain.mUsedBytes != mUsedSize) return false;
    if (mArenaCount > kMaxArenas) return false;
    for (u32 a = 0; a < mArenaCount; ++a) {
        const Arena& arena = mArenas[a];
        if (!arena.mpRecords) continue;
        for (u32 r = 0; r < arena.mCount; ++r) {
            const HeapRecord& h = arena.mpRecords[r];
            const uintptr_t region = reinterpret_cast<uintptr_t>(h.mpRegion);
            const uintptr_t pool = reinterpret_cast<uintptr_t>(mpPool);
            if (region < pool || region >= pool + mPoolSize) return false;
            if (!validateHeap(h, static_cast<u16>(a), static_cast<u16>(r), static_cast<u32>(region - pool), seen))
                return false;
        }
    }
    return true;
}

bool VxExHeapAllocator::validateHeap(const HeapRecord& h, u16 arena, u16 record, u32 heapStart,
                                     std::vector<u8>& seen) const {
    if (h.mEnd > mPoolSize || heapStart >= h.mEnd) return false;
    auto inside = [&](u32 o) {
        return o != kNil && o >= heapStart && o + kExHeapAllocatorHeader <= h.mEnd && (o & 7) == 0;
    };
    // No more headers than this fit into the heap, which bounds the walk when links are damaged:
    // 1000 bytes give a limit of 18.
    const u32 limit = (h.mEnd - heapStart) / kExHeapAllocatorHeader + 1;
    // Memory order.
    u32 freeCount = 0, usedCount = 0, steps = 0;
    u32 prev = kNil;
    u32 expectStart = heapStart;
    bool prevFree = false;
    for (u32 o = h.mFirst; o != kNil; o = at(o)->mNext) {
        if (!inside(o) || ++steps > limit || seen[o / 8]) return false;
        const Block* b = at(o);
        // Each span must begin exactly where the last one ended, so gaps and overlaps both show up
        // here.
        if (b->mPrev != prev || spanStart(b) != expectStart || (b->mState >> 16) != mHeapId) return false;
        if (b->mData != mpPool + o + kExHeapAllocatorHeader) return false;
        const u32 end = spanEnd(b, h);
        if (end > h.mEnd || end < o + kExHeapAllocatorHeader + b->mSize) return false;
        const bool isFree = (b->mState & STATE_FREE) != 0;
        if (isFree) {
            // A free block has no padding and fills its span; two in a row mean that a merge was
            // missed.
            if (prevFree || b->mPad != 0 || b->mSize != end - o - kExHeapAllocatorHeader) return false;
            ++freeCount;
        } else {
            if (b->mArena != arena || b->mRecord != record) return false;
            ++usedCount;
        }
        seen[o / 8] = isFree ? 2 : 1;
        prevFree = isFree;
        expectStart = end;
        prev = o;
    }
    if (prev != h.mLast || expectStart != h.mEnd) return false;
    // The free list: address order, exactly the free blocks.
    prev = kNil;
    steps = 0;
    for (u32 o = h.mFreeFirst; o != kNil; o = at(o)->mFreeNext) {
        // Marks of 2 and strictly rising offsets rule out foreign and repeated entries, so a final
        // count equal to freeCount proves that the list holds exactly the free blocks.
        if (!inside(o) || ++steps > freeCount || seen[o / 8] != 2) return false;
        if (at(o)->mFreePrev != prev || (prev != kNil && prev >= o)) return false;
        prev = o;
    }
    if (prev != h.mFreeLast || steps != freeCount) return false;
    // The used list: exactly the used blocks.
    prev = kNil;
    steps = 0;
    // Summed in 64 bits so that damaged sizes cannot wrap round to the expected total.
    u64 usedBytes = 0;
    for (u32 o = h.mUsedNewest; o != kNil; o = at(o)->mUsedNext) {
        if (!inside(o) || ++steps > usedCount || seen[o / 8] != 1) return false;
        if (at(o)->mUsedPrev != prev) return false;
        usedBytes += at(o)->mSize;
        prev = o;
    }
    return steps == usedCount && usedBytes == h.mUsedBytes;
}
