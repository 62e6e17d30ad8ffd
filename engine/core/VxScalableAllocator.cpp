// Index (its sections, in order):
//   Locks
//   Construction and initialisation
//   Sizes and headers
//   Statistics
//   Free lists of a manager
//   Manager level
//   Global level
//   Allocation and free
//   Thread caches
//   Inspection

#include "engine/core/VxScalableAllocator.h"

#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/base/VxAssert.h"
#include "engine/core/VxMemory.h"
#include "platform/sys/Cpu.h"
#include "platform/sys/Thread.h"

VX_DTI_DEFINE(VxScalableAllocator, VxAllocator, 0);

using Chunk = VxScalableAllocator::Chunk;

namespace {
// Values of a header's state word; anything else (0 once a chunk has been
// merged into a neighbour) marks a header that is not a chunk of its own.
// They live in bits 8-23 of the flags word, so that everything a free reads
// and an allocation writes lies in the header's last 16 bytes, one cache line.
constexpr u32 kStateLive = 0xA11Cu;  // handed to a caller
constexpr u32 kStateCached = 0xCAC4u;  // in a thread's cache
constexpr u32 kStateFree = 0xF3EEu;  // on a free list
constexpr u32 kStateSent = 0x5E4Du;  // in a thread's cache, heading a list sent back to its manager
constexpr u32 kStateShift = 8;
constexpr u32 kStateMask = 0xFFFFu << kStateShift;

constexpr u32 kMinSplitUnits = 4;  // a rest smaller than this stays with the chunk
constexpr u32 kScalableAllocatorNil = VxScalableAllocator::kNil;
constexpr u32 kUnit = VxScalableAllocator::kUnit;

// Thread caches: a bin holds about kCacheBinBytes (at least 4 and at most
// 64 chunks), so a cache holds at most about 8 MB.
constexpr u32 kCacheBinBytes = 32 * 1024;
constexpr u32 kMaxCachedUnits = VxScalableAllocator::kMaxCachedUnits;
constexpr u32 kSmallestChunk = 5;  // a request of 0 bytes takes 5 units

constexpr u32 binCapacity(u32 units) {
    if (units < kSmallestChunk) return 0;
    u32 cap = kCacheBinBytes / (units * kUnit);
    return cap < 4 ? 4 : (cap > 64 ? 64 : cap);
}

// Where each bin's slots start in a cache's one array of slots.
struct BinLayout {
    u32 mBase[kMaxCachedUnits + 2];
};
constexpr BinLayout makeBinLayout() {
    BinLayout l{};
    u32 sum = 0;
    for (u32 u = 0; u <= kMaxCachedUnits; ++u) {
        l.mBase[u] = sum;
        sum += binCapacity(u);
    }
    l.mBase[kMaxCachedUnits + 1] = sum;
    return l;
}
constexpr BinLayout kBins = makeBinLayout();
constexpr u32 kCacheSlots = kBins.mBase[kMaxCachedUnits + 1];

// The bins are indexed by any size below 512 units, so that one mask of the
// size word tells a free whether the chunk's size has a bin.
constexpr u32 kBinSizes = 512;
static_assert(kBinSizes > kMaxCachedUnits && (kBinSizes & (kBinSizes - 1)) == 0);

constexpr u32 kFirstLarge = VxScalableAllocator::kMaxCachedUnits + 1;
constexpr u32 kLargeSizes = VxScalableAllocator::kMaxLargeCachedUnits + 1 - kFirstLarge;
constexpr u32 kLargeWords = (kLargeSizes + 63) / 64;

// Alignments the fast path serves: 0, 1, 2, 4, 8 and 16 (bit n for alignment n).
constexpr u32 kSmallAligns = (1u << 0) | (1u << 1) | (1u << 2) | (1u << 4) | (1u << 8) | (1u << 16);

// A bin that ran empty is refilled with up to this many chunks at once.
constexpr u32 kRefill = 16;

// Large chunks of another thread's manager are sent back to it in lists of
// up to this many, one interlocked push a list; all the lists together
// hold no more than the thread's large chunks may take.
constexpr u32 kSendBatch = 8;
// Marks a chunk on its way back whose user pointer lay right after its
// header: nothing of its inside is read when it is freed again, so it may
// carry the list.
constexpr u32 kPlainChunk = 0x80000000u;

inline u32 unitsOf(const Chunk* c) { return c->mSizeWord >> 1; }
inline bool inUse(const Chunk* c) { return (c->mSizeWord & 1) != 0; }
inline u32 kindOf(const Chunk* c) { return c->mFlags & 3; }
inline u32 managerOf(const Chunk* c) { return (c->mFlags >> 2) & 0x1F; }
inline u32 stateOf(const Chunk* c) { return (c->mFlags & kStateMask) >> kStateShift; }
inline void setState(Chunk* c, u32 state) { c->mFlags = (c->mFlags & ~kStateMask) | (state << kStateShift); }

// A cache slot: the chunk's byte offset in the pool (a multiple of 16), and
// its manager (0-based) in the low bits, so that neither needs a shift.
constexpr u32 kSlotManagerMask = 0xFu;
inline u32 slotManager(u32 slot) { return slot & kSlotManagerMask; }

// Free-list number of a size: one list per size below 16 units, then
// sixteen per power of two.
inline u32 listIndex(u32 units) {
    if (units < 16) return units;
    u32 top = 31 - static_cast<u32>(__builtin_clz(units));
    return 16 + (top - 4) * 16 + ((units >> (top - 4)) & 15);
}

// The first list whose every chunk holds at least `units`.
inline u32 listIndexAtLeast(u32 units) {
    if (units < 16) return units;
    u32 top = 31 - static_cast<u32>(__builtin_clz(units));
    return listIndex(units + (1u << (top - 4)) - 1);
}

std::atomic<u64> sScalableAllocatorNextHeapId{1};
std::atomic<u32> sNextThreadNumber{0};

// Guards the links between pools and the threads' caches: creating a cache,
// a pool going away, a thread ending. Never taken while a manager lock is held.
std::mutex& cacheRegistryLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}
}  // namespace

struct VxScalableAllocator::ThreadCache {
    VxScalableAllocator* mpHeap;  // null once the pool is gone (registry lock)
    ThreadCache* mpNextInHeap;  // the pool's caches (registry lock)
    ThreadCache* mpPrevInHeap;
    ThreadCache* mpNextInThread;  // the thread's caches (its own thread only)
    u32 mManager;  // this thread's manager, 0-based
    s64 mPending;  // statistics not yet added to mUsedSize
    s64 mStatisticsStep;  // what mPending may reach before it is added
    bool mExact;  // the creating thread's cache: statistics added at once
    bool mMarked;  // counted in the pool's mOthersAdding, until the cache is flushed or goes away
    // A bin's slots are mSlots[mBase, mLimit); those below mTop are filled.
    // Sixteen bytes, one unit, so that a chunk's size in bytes is also its
    // bin's byte offset in mBins.
    struct Bin {
        u32 mTop;
        u32 mBase;
        u32 mLimit;
        u32 mSpare;
        u32 count() const { return mTop - mBase; }
        u32 capacity() const { return mLimit - mBase; }
    } mBins[kBinSizes];  // by chunk size in units; those above kMaxCachedUnits stay without room
    Bin& binAt(uintptr_t bytes) { return *reinterpret_cast<Bin*>(reinterpret_cast<u8*>(mBins) + bytes); }
    u32 mSlots[kCacheSlots];  // slot values, oldest first within a bin
    // Larger chunks: one per size, found through a bitmap.
    u32 mLargeLimit;  // units the large chunks may take
    u32 mLargeUnits;  // units kept
    u32 mLargeCursor;  // where the next eviction looks first
    u64 mLargeMap[kLargeWords];
    u32 mLarge[kLargeSizes];  // a slot value, or kScalableAllocatorNil
    // Large chunks freed here that belong to another manager, on their way
    // back to it, by offset and size: still in use for the managers as any
    // cached chunk.
    struct Outgoing {
        u32 mCount;
        u32 mUnits;
        u32 mChunks[kSendBatch];  // unit offsets
        u32 mSizes[kSendBatch];  // their units, kPlainChunk added when the user pointer followed the header
    } mOutgoing[kMaxManagers];
};
static_assert(sizeof(VxScalableAllocator::ThreadCache::Bin) == kUnit);

namespace {
// A slot names the pool its cache belongs to; a slot whose pool is named
// with kNoCache added holds no cache: this thread works on the managers
// directly. A slot that names the pool without the mark always has a cache.
struct CacheSlot {
    u64 mHeapId;
    VxScalableAllocator::ThreadCache* mpCache;
};
constexpr u64 kNoCache = u64(1) << 63;  // above every pool's number
// Indexed by the allocator's slot in the allocator table.
// Initial-exec: the engine library is loaded with the program, so its
// thread-local data is reached from the thread pointer without a call.
__attribute__((tls_model("initial-exec"))) thread_local CacheSlot tCacheSlots[kVxAllocatorSlots];
thread_local u32 tThreadNumber = 0;
// Set once the thread has given its caches back at its end: whatever it
// still does then works on the managers directly.
thread_local bool tCachesClosed = false;
}  // namespace

// Returns a thread's caches when it ends.
struct VxScalableCacheOwner {
    VxScalableAllocator::ThreadCache* mpFirst = nullptr;
    ~VxScalableCacheOwner();
    static void release(VxScalableAllocator::ThreadCache* tc);
};

namespace {
thread_local VxScalableCacheOwner tCacheOwner;
}

void VxScalableCacheOwner::release(VxScalableAllocator::ThreadCache* tc) {
    std::lock_guard<std::mutex> lock(cacheRegistryLock());
    if (VxScalableAllocator* heap = tc->mpHeap) {
        heap->drainCache(*tc);
        heap->releaseAllKept();
        heap->flushStatistics(*tc);
        heap->unmarkAdding(*tc);
        if (tc->mpPrevInHeap)
            tc->mpPrevInHeap->mpNextInHeap = tc->mpNextInHeap;
        else
            heap->mpCaches = tc->mpNextInHeap;
        if (tc->mpNextInHeap) tc->mpNextInHeap->mpPrevInHeap = tc->mpPrevInHeap;
        tc->mpHeap = nullptr;
    }
}

VxScalableCacheOwner::~VxScalableCacheOwner() {
    tCachesClosed = true;
    while (VxScalableAllocator::ThreadCache* tc = mpFirst) {
        mpFirst = tc->mpNextInThread;
        release(tc);
        std::free(tc);
    }
    for (auto& slot : tCacheSlots) slot = CacheSlot{0, nullptr};
}

// ---------------------------------------------------------------------------
// Locks

void VxScalableAllocator::Lock::lockContended() {
    // A short spin first: the lock is held only for a few list operations.
    for (int i = 0; i < 64; ++i) {
        u32 expected = 0;
        if (mState.load(std::memory_order_relaxed) == 0 &&
            mState.compare_exchange_weak(expected, 1, std::memory_order_acquire))
            return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    while (mState.exchange(2, std::memory_order_acquire) != 0) mState.wait(2, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// Construction and initialisation

VxScalableAllocator::VxScalableAllocator() {
    for (auto& m : mManagers) std::memset(m.mFreeHeads, 0xFF, sizeof(m.mFreeHeads));
}

VxScalableAllocator::~VxScalableAllocator() { releasePool(); }

bool VxScalableAllocator::init(const char* name, u16 type, u32 size, u16 attr) {
    return initHeap(name, type, size, attr, 6, kMaxManagers);
}

bool VxScalableAllocator::initWithMemory(const char* name, void* memory, u32 size, u16 attr, u32 granularityIndex,
                                         u32 managerCount) {
    return setup(name, 0, size, attr, granularityIndex, managerCount, memory, true);
}

bool VxScalableAllocator::initHeap(const char* name, u16 type, u32 size, u16 attr, u32 granularityIndex,
                                   u32 managerCount) {
    return setup(name, type, size, attr, granularityIndex, managerCount, nullptr, false);
}

void VxScalableAllocator::releasePool() {
    {
        // Caches of other threads keep their memory but no longer reach this pool.
        std::lock_guard<std::mutex> lock(cacheRegistryLock());
        for (ThreadCache* tc = mpCaches; tc; tc = tc->mpNextInHeap) tc->mpHeap = nullptr;
        mpCaches = nullptr;
        // The detached caches' marks go with the pool; until the next
        // initialisation no add is made without an interlocked instruction.
        mOthersAdding.store(1, std::memory_order_relaxed);
    }
    if (mpPool && mOwnsPool) freeSystemMemory(mType, mpPool);
    mpPool = mpPoolEnd = nullptr;
    mOwnsPool = 0;
    mPoolUnits = 0;
    mHeapId = kNoPool;
    mFastLow = mFastUnits = 0;
    mGlobalList = ListHeader{};
    resetGlobalIndex();
    for (auto& m : mManagers) {
        m.mInUseCount = m.mInUseUnits = m.mFreeCount = m.mFreeUnits = m.mBytesInUse = 0;
        m.mTail = kScalableAllocatorNil;
        m.mKeptCount = 0;
        std::memset(m.mFreeMap, 0, sizeof(m.mFreeMap));
        std::memset(m.mFreeHeads, 0xFF, sizeof(m.mFreeHeads));
    }
}

// With callerMemory the pool is `memory` (not owned), else it comes from
// the system-memory helper.
bool VxScalableAllocator::setup(const char* name, u16 type, u32 size, u16 attr, u32 granularityIndex, u32 managerCount,
                                void* memory, bool callerMemory) {
    releasePool();
    if (!initCommon(name, type, attr)) return false;
    if (granularityIndex >= kGranularityCount || managerCount < 1 || managerCount > kMaxManagers) return false;
    mManagerCount = managerCount;
    mGranularityIndex = granularityIndex;
    mGranularity = kGranularity[granularityIndex];
    mRoundRobin.store(0, std::memory_order_relaxed);
    mRequestedSize = size;
    if (callerMemory) mOwnsMemory = 0;

    if (size != 0) {
        u64 rounded = (static_cast<u64>(size) + kUnit - 1) & ~static_cast<u64>(kUnit - 1);
        if (rounded > 0xFFFFFFF0u) return false;  // the statistics are 32-bit
        u8* pool = static_cast<u8*>(memory);
        if (callerMemory) {
            if (!pool || reinterpret_cast<uintptr_t>(pool) % kUnit != 0) return false;
        } else {
            pool = static_cast<u8*>(allocSystemMemory(type, rounded));
            if (!pool) return false;
            mOwnsPool = 1;
        }
        mpPool = pool;
        mpPoolEnd = pool + rounded;
        mPoolUnits = static_cast<u32>(rounded / kUnit);
        mTotalSize = static_cast<u32>(rounded);
        mHeapId = sScalableAllocatorNextHeapId.fetch_add(1, std::memory_order_relaxed);
        mFastLow = reinterpret_cast<uintptr_t>(pool) + sizeof(Chunk);
        mFastUnits = (rounded - sizeof(Chunk)) / kUnit;

        Chunk* whole = at(0);
        std::memset(whole, 0, sizeof(Chunk));
        whole->mSegment = kScalableAllocatorNil;
        whole->mNext = whole->mPrev = kScalableAllocatorNil;
        whole->mSizeWord = mPoolUnits << 1;
        whole->mFlags = KIND_CHUNK | ((mAllocatorIndex & 0x3F) << 26);
        setState(whole, kStateFree);
        insertGlobal(whole);
    }

    mAsymmetric = platform::processBarrier();
    mOthersAdding.store(mAsymmetric ? 0 : 1, std::memory_order_relaxed);
    mPad = (attr & ATTR_PAD8) ? 8 : 4;
    mUnitBias = mPad + 2 * kUnit - 1 + kHeaderUnits * kUnit;
    mLiveFlags = KIND_CHUNK | (kStateLive << kStateShift) | ((mAllocatorIndex & 0x3F) << 26);
    mCacheSlot = mAllocatorIndex & (kVxAllocatorSlots - 1);
    for (u32 i = 0; i < kMaxManagers; ++i) {
        std::snprintf(mManagers[i].mName, sizeof(mManagers[i].mName), "Manager-%u", i + 1);
        mManagers[i].mIndex = i + 1;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Sizes and headers

// Units of the chunk for a request (header included); 0 when the request
// cannot be met by any pool.
u64 VxScalableAllocator::chunkUnitsFor(u32 size, u32 align) const {
    if (align & (align - 1)) return 0;
    u64 a = align < kUnit ? kUnit : align;
    u64 need = (static_cast<u64>(size) + mPad + 2 * a - 1) & ~(a - 1);
    u64 units = need / kUnit + kHeaderUnits;
    return units > mPoolUnits ? 0 : units;
}

// `flags` is the chunk's flags word as it is to be stored, marked live.
void* VxScalableAllocator::finish(Chunk* c, u32 size, u32 align, u32 flags) const {
    uintptr_t a = align < kUnit ? kUnit : align;
    uintptr_t chunk = reinterpret_cast<uintptr_t>(c);
    uintptr_t user = (chunk + a + 47) & ~(a - 1);
    c->mRequested = size;
    c->mFlags = flags;
    *reinterpret_cast<u32*>(user - 4) = static_cast<u32>(user - chunk);
    return reinterpret_cast<void*>(user);
}

VxScalableAllocator::Chunk* VxScalableAllocator::validate(const void* p) const {
    uintptr_t user = reinterpret_cast<uintptr_t>(p);
    uintptr_t pool = reinterpret_cast<uintptr_t>(mpPool);
    if (!mpPool || (user & (kUnit - 1)) != 0 || user < pool + sizeof(Chunk) ||
        user >= reinterpret_cast<uintptr_t>(mpPoolEnd))
        return nullptr;
    u32 back = *reinterpret_cast<const u32*>(user - 4);
    Chunk* c = reinterpret_cast<Chunk*>(user - sizeof(Chunk));
    if (__builtin_expect(back != sizeof(Chunk), 0)) {
        if (back < sizeof(Chunk) || (back & (kUnit - 1)) != 0 || back > user - pool) return nullptr;
        c = reinterpret_cast<Chunk*>(user - back);
    }
    if (stateOf(c) != kStateLive || !inUse(c) || kindOf(c) != KIND_CHUNK) return nullptr;
    u32 m = managerOf(c);
    if (m < 1 || m > mManagerCount) return nullptr;
    u64 units = unitsOf(c);
    if (units < kHeaderUnits + 1 || offsetOf(c) + units > mPoolUnits) return nullptr;
    if (static_cast<u64>(back) + c->mRequested > units * kUnit) return nullptr;
    return c;
}

const VxScalableAllocator::Chunk* VxScalableAllocator::getChunk(const void* p) const { return validate(p); }

u32 VxScalableAllocator::getSize(const void* p) {
    if (!p) return 0;
    const Chunk* c = validate(p);
    return c ? c->mRequested : 0;
}

// ---------------------------------------------------------------------------
// Statistics

// Every thread but the creating one adds to mUsedSize interlocked and raises
// mMaxUsedSize by compare-and-swap (addUsedShared). The creating thread,
// whose statistics are exact and which adds at every request and free,
// instead marks itself adding and, while no other thread is adding, writes
// both with plain loads and stores (addUsedCreator). Another thread first
// raises mOthersAdding, has both marks seen on every thread by a process
// barrier and waits until the creating thread is not adding, so that no
// add is lost either way. Without the barrier every add is interlocked.
//
// The barrier is a system call that interrupts every thread of the process,
// and a thread whose requests and frees drift apart (one that frees what
// others allocated) adds every few hundred requests. A thread with a cache
// therefore leaves its mark raised after its first add and adds interlocked
// from then on; the creating thread adds interlocked meanwhile. The mark is
// lowered when the cache is flushed or goes away with its thread.
void VxScalableAllocator::addUsed(s64 bytes) {
    if (bytes == 0) return;
    if (platform::currentThreadId() == mOwnerThread)
        addUsedCreator(bytes);
    else
        addUsedShared(bytes);
}

// Without the barrier mOthersAdding stays raised by one, so that the same
// test sends the creating thread to the interlocked add.
__attribute__((always_inline)) inline void VxScalableAllocator::addUsedCreator(s64 bytes) {
    mCreatorAdding.store(1, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (mOthersAdding.load(std::memory_order_acquire) == 0) {
        std::atomic_ref<u32> used(mUsedSize);
        const u32 now = used.load(std::memory_order_relaxed) + static_cast<u32>(bytes);
        used.store(now, std::memory_order_relaxed);
        if (bytes > 0 && now <= mTotalSize) {
            std::atomic_ref<u32> peak(mMaxUsedSize);
            if (peak.load(std::memory_order_relaxed) < now) peak.store(now, std::memory_order_relaxed);
        }
        mCreatorAdding.store(0, std::memory_order_release);
        return;
    }
    mCreatorAdding.store(0, std::memory_order_release);
    addUsedLocked(bytes);
}

void VxScalableAllocator::addUsedShared(s64 bytes, ThreadCache* tc) {
    if (!mAsymmetric || (tc && tc->mMarked)) {
        addUsedLocked(bytes);
        return;
    }
    mOthersAdding.fetch_add(1, std::memory_order_seq_cst);
    platform::processBarrier();
    for (u32 spins = 0; mCreatorAdding.load(std::memory_order_acquire) != 0; ++spins) {
        if (spins < 64)
            platform::spinPause();
        else
            platform::sleepMs(0);
    }
    addUsedLocked(bytes);
    if (tc)
        tc->mMarked = true;
    else
        mOthersAdding.fetch_sub(1, std::memory_order_release);
}

void VxScalableAllocator::unmarkAdding(ThreadCache& tc) {
    if (!tc.mMarked) return;
    tc.mMarked = false;
    mOthersAdding.fetch_sub(1, std::memory_order_release);
}

inline void VxScalableAllocator::addUsedLocked(s64 bytes) {
    if (bytes == 0) return;
    std::atomic_ref<u32> used(mUsedSize);
    u32 delta = static_cast<u32>(bytes);
    u32 now = used.fetch_add(delta, std::memory_order_relaxed) + delta;
    if (bytes < 0 || now > mTotalSize) return;  // a value above the pool is a passing lag of other threads
    std::atomic_ref<u32> peak(mMaxUsedSize);
    u32 seen = peak.load(std::memory_order_relaxed);
    while (seen < now && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {}
}

void VxScalableAllocator::flushStatistics(ThreadCache& tc) {
    s64 pending = tc.mPending;
    tc.mPending = 0;
    if (pending == 0) return;
    if (tc.mExact)
        addUsedCreator(pending);
    else
        addUsedShared(pending, &tc);
}

// ---------------------------------------------------------------------------
// Free lists of a manager

void VxScalableAllocator::insertFree(Manager& m, Chunk* c) {
    VX_ASSERT(!inUse(c) && kindOf(c) == KIND_CHUNK);
    u32 units = unitsOf(c);
    u32 list = listIndex(units);
    u32 self = offsetOf(c);
    setState(c, kStateFree);
    c->mListPrev = kScalableAllocatorNil;
    c->mListNext = m.mFreeHeads[list];
    if (c->mListNext != kScalableAllocatorNil) at(c->mListNext)->mListPrev = self;
    m.mFreeHeads[list] = self;
    m.mFreeMap[list >> 6] |= u64(1) << (list & 63);
    ++m.mFreeCount;
    m.mFreeUnits += units;
}

void VxScalableAllocator::removeFree(Manager& m, Chunk* c) {
    u32 units = unitsOf(c);
    VX_ASSERT(stateOf(c) == kStateFree && m.mFreeCount > 0 && m.mFreeUnits >= units);
    u32 list = listIndex(units);
    if (c->mListPrev != kScalableAllocatorNil)
        at(c->mListPrev)->mListNext = c->mListNext;
    else
        m.mFreeHeads[list] = c->mListNext;
    if (c->mListNext != kScalableAllocatorNil) at(c->mListNext)->mListPrev = c->mListPrev;
    if (m.mFreeHeads[list] == kScalableAllocatorNil) m.mFreeMap[list >> 6] &= ~(u64(1) << (list & 63));
    c->mListPrev = c->mListNext = kScalableAllocatorNil;
    --m.mFreeCount;
    m.mFreeUnits -= units;
}

VxScalableAllocator::Chunk* VxScalableAllocator::findFree(Manager& m, u32 units) {
    // The list of the size itself first: a recycled chunk of the same size
    // is the most common fit.
    u32 own = listIndex(units);
    u32 seen = 0;
    u32 o = m.mFreeHeads[own];
    for (; o != kScalableAllocatorNil && seen < 4; o = at(o)->mListNext, ++seen) {
        if (unitsOf(at(o)) >= units) return at(o);
    }
    // Then the first list whose every chunk is large enough.
    u32 list = listIndexAtLeast(units);
    if (list <= own) list = own + 1;
    for (u32 word = list >> 6; word < kFreeMapWords; ++word) {
        u64 bits = m.mFreeMap[word];
        if (word == (list >> 6)) bits &= ~u64(0) << (list & 63);
        if (bits) return at(m.mFreeHeads[word * 64 + static_cast<u32>(__builtin_ctzll(bits))]);
    }
    // Last, the rest of the size's own list.
    for (; o != kScalableAllocatorNil; o = at(o)->mListNext) {
        if (unitsOf(at(o)) >= units) return at(o);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Manager level

void VxScalableAllocator::markInUse(Manager& m, Chunk* c) {
    VX_ASSERT(!inUse(c) && c->mSegment < mPoolUnits);
    u32 units = unitsOf(c);
    c->mSizeWord |= 1;
    c->mFlags = KIND_CHUNK | (m.mIndex << 2) | ((mAllocatorIndex & 0x3F) << 26);
    c->mListPrev = c->mListNext = kScalableAllocatorNil;
    if (at(c->mSegment)->mUseCount++ == 0) forgetKept(m, c->mSegment);
    ++m.mInUseCount;
    m.mInUseUnits += units;
    m.mBytesInUse += units * kUnit;
}

VxScalableAllocator::Chunk* VxScalableAllocator::allocInManager(Manager& m, u32 units) {
    Chunk* c = findFree(m, units);
    if (c) {
        removeFree(m, c);
        u32 have = unitsOf(c);
        if (have >= units + kMinSplitUnits) {
            Chunk* rest = at(offsetOf(c) + units);
            rest->mWord0 = c->mWord0;
            rest->mSegment = c->mSegment;
            rest->mUseCount = 0;
            rest->mSizeWord = (have - units) << 1;
            rest->mFlags = c->mFlags;
            rest->mNext = c->mNext;
            rest->mPrev = offsetOf(c);
            if (rest->mNext != kScalableAllocatorNil) at(rest->mNext)->mPrev = offsetOf(rest);
            c->mNext = offsetOf(rest);
            c->mSizeWord = units << 1;
            insertFree(m, rest);
        }
    } else if (m.mTail != kScalableAllocatorNil && unitsOf(at(m.mTail)) >= units) {
        c = at(m.mTail);
        u32 have = unitsOf(c);
        m.mTail = kScalableAllocatorNil;
        --m.mFreeCount;
        m.mFreeUnits -= have;
        if (have >= units + kMinSplitUnits) {
            Chunk* rest = at(offsetOf(c) + units);
            rest->mWord0 = c->mWord0;
            rest->mSegment = c->mSegment;
            rest->mUseCount = 0;
            rest->mSizeWord = (have - units) << 1;
            rest->mFlags = c->mFlags;  // still the free tail
            rest->mListPrev = rest->mListNext = kScalableAllocatorNil;
            rest->mNext = kScalableAllocatorNil;
            rest->mPrev = offsetOf(c);
            c->mNext = offsetOf(rest);
            c->mSizeWord = units << 1;
            m.mTail = offsetOf(rest);
            ++m.mFreeCount;
            m.mFreeUnits += have - units;
        }
    } else {
        // A new segment of (a + 6) units at least, the wanted size rounded
        // to the granularity.
        u64 a = units - kHeaderUnits;
        u64 g = mGranularity;
        u64 wanted = (a + 5 + g) / g * g;
        if (wanted > mPoolUnits) wanted = mPoolUnits;
        Chunk* seg = takeSegment(static_cast<u32>(a + 6), static_cast<u32>(wanted), m.mIndex);
        if (!seg) return nullptr;  // nothing has changed
        retireTail(m);
        u32 segOff = offsetOf(seg);

        u32 avail = unitsOf(seg) - kHeaderUnits;
        c = at(segOff + kHeaderUnits);
        std::memset(c, 0, sizeof(Chunk));
        c->mSegment = segOff;
        c->mNext = c->mPrev = kScalableAllocatorNil;
        c->mFlags = KIND_CHUNK | (m.mIndex << 2) | ((mAllocatorIndex & 0x3F) << 26);
        if (avail - units < kMinSplitUnits) {
            c->mSizeWord = avail << 1;
        } else {
            c->mSizeWord = units << 1;
            Chunk* tail = at(offsetOf(c) + units);
            std::memset(tail, 0, sizeof(Chunk));
            tail->mSegment = segOff;
            tail->mSizeWord = (avail - units) << 1;
            tail->mFlags = KIND_TAIL | (m.mIndex << 2) | (kStateFree << kStateShift) | ((mAllocatorIndex & 0x3F) << 26);
            tail->mListPrev = tail->mListNext = kScalableAllocatorNil;
            tail->mNext = kScalableAllocatorNil;
            tail->mPrev = offsetOf(c);
            c->mNext = offsetOf(tail);
            m.mTail = offsetOf(tail);
            ++m.mFreeCount;
            m.mFreeUnits += avail - units;
        }
    }
    markInUse(m, c);
    return c;
}

namespace {
// `keep` absorbs its next neighbour `gone`.
inline void absorbNext(Chunk* keep, Chunk* gone, Chunk* afterGone) {
    keep->mSizeWord = ((unitsOf(keep) + unitsOf(gone)) << 1) | (keep->mSizeWord & 1);
    keep->mNext = gone->mNext;
    if (afterGone) afterGone->mPrev = gone->mPrev;
    setState(gone, 0);
}
}  // namespace

void VxScalableAllocator::freeInManager(Manager& m, Chunk* c, bool keepEmpty) {
    if (c->mSegment >= mPoolUnits) return;  // not a header this heap wrote
    u32 units = unitsOf(c);
    VX_ASSERT(inUse(c) && m.mInUseCount > 0 && m.mInUseUnits >= units && at(c->mSegment)->mUseCount > 0);
    c->mSizeWord &= ~1u;
    Chunk* seg = at(c->mSegment);
    --seg->mUseCount;
    --m.mInUseCount;
    m.mInUseUnits -= units;
    m.mBytesInUse -= units * kUnit;

    // The next neighbour: an ordinary free chunk is absorbed; the tail is
    // absorbed and this chunk becomes the tail.
    bool tail = false;
    if (c->mNext != kScalableAllocatorNil) {
        Chunk* n = at(c->mNext);
        if (!inUse(n) && n->mSegment == c->mSegment) {
            if (kindOf(n) == KIND_TAIL) {
                m.mTail = kScalableAllocatorNil;
                --m.mFreeCount;
                m.mFreeUnits -= unitsOf(n);
                tail = true;
            } else {
                removeFree(m, n);
            }
            absorbNext(c, n, n->mNext != kScalableAllocatorNil ? at(n->mNext) : nullptr);
        }
    }

    Chunk* p = c->mPrev != kScalableAllocatorNil ? at(c->mPrev) : nullptr;
    bool merge = p && !inUse(p) && kindOf(p) == KIND_CHUNK && p->mSegment == c->mSegment;
    if (merge) removeFree(m, p);
    if (seg->mUseCount == 0) {
        if (!keepEmpty || m.mKeptCount == kKeptSegments) {
            // Nothing of the segment is in use: it goes back whole.
            setState(c, 0);
            if (p) setState(p, 0);
            returnSegment(seg);
            return;
        }
        m.mKept[m.mKeptCount++] = c->mSegment;  // its inside becomes one free chunk
    }
    if (merge) {
        absorbNext(p, c, c->mNext != kScalableAllocatorNil ? at(c->mNext) : nullptr);
        c = p;
    }
    if (tail) {
        c->mFlags = (c->mFlags & ~3u) | KIND_TAIL;
        setState(c, kStateFree);
        c->mListPrev = c->mListNext = kScalableAllocatorNil;
        m.mTail = offsetOf(c);
        ++m.mFreeCount;
        m.mFreeUnits += unitsOf(c);
    } else {
        c->mFlags = (c->mFlags & ~3u) | KIND_CHUNK;
        insertFree(m, c);
    }
}

void VxScalableAllocator::forgetKept(Manager& m, u32 segment) {
    for (u32 i = 0; i < m.mKeptCount; ++i) {
        if (m.mKept[i] == segment) {
            m.mKept[i] = m.mKept[--m.mKeptCount];
            return;
        }
    }
}

// Gives the manager's kept empty segments back to the global pool.
void VxScalableAllocator::releaseKept(Manager& m) {
    while (m.mKeptCount != 0) {
        Chunk* seg = at(m.mKept[--m.mKeptCount]);
        Chunk* inside = at(offsetOf(seg) + kHeaderUnits);  // free, the whole inside
        if (kindOf(inside) == KIND_TAIL) {
            m.mTail = kScalableAllocatorNil;
            --m.mFreeCount;
            m.mFreeUnits -= unitsOf(inside);
        } else {
            removeFree(m, inside);
        }
        setState(inside, 0);
        returnSegment(seg);
    }
}

bool VxScalableAllocator::releaseAllKept() {
    bool released = false;
    for (u32 i = 0; i < mManagerCount; ++i) {
        Manager& m = mManagers[i];
        LockGuard lock(m.mLock);
        bool remote = m.mRemote.load(std::memory_order_relaxed) != kScalableAllocatorNil;
        collectRemote(m);
        released |= remote || m.mKeptCount != 0;
        releaseKept(m);
    }
    return released;
}

// The tail of the manager's newest segment becomes an ordinary free chunk.
void VxScalableAllocator::retireTail(Manager& m) {
    if (m.mTail == kScalableAllocatorNil) return;
    Chunk* t = at(m.mTail);
    m.mTail = kScalableAllocatorNil;
    --m.mFreeCount;
    m.mFreeUnits -= unitsOf(t);
    Chunk* seg = at(t->mSegment);
    Chunk* p = t->mPrev != kScalableAllocatorNil ? at(t->mPrev) : nullptr;
    bool merge = p && !inUse(p) && kindOf(p) == KIND_CHUNK && p->mSegment == t->mSegment;
    if (merge) removeFree(m, p);
    if (seg->mUseCount == 0) {
        forgetKept(m, t->mSegment);
        setState(t, 0);
        if (p) setState(p, 0);
        returnSegment(seg);
        return;
    }
    if (merge) {
        absorbNext(p, t, nullptr);
        t = p;
    }
    t->mFlags = (t->mFlags & ~3u) | KIND_CHUNK;
    insertFree(m, t);
}

// ---------------------------------------------------------------------------
// Global level

void VxScalableAllocator::resetGlobalIndex() {
    for (u32& h : mGlobalHeads) h = kScalableAllocatorNil;
    for (u64& w : mGlobalMap) w = 0;
}

u32 VxScalableAllocator::firstGlobalFrom(u32 units) const {
    const u32 list = listIndex(units);
    for (u32 word = list >> 6; word < kFreeMapWords; ++word) {
        u64 bits = mGlobalMap[word];
        if (word == (list >> 6)) bits &= ~u64(0) << (list & 63);
        if (bits) return mGlobalHeads[word * 64 + static_cast<u32>(__builtin_ctzll(bits))];
    }
    return kScalableAllocatorNil;
}

void VxScalableAllocator::insertGlobal(Chunk* c) {
    ListHeader& l = mGlobalList;
    VX_ASSERT(!inUse(c));
    u32 self = offsetOf(c);
    u32 units = unitsOf(c);
    setState(c, kStateFree);
    if (l.mFirst == kScalableAllocatorNil) {
        c->mListPrev = c->mListNext = kScalableAllocatorNil;
        l.mFirst = l.mLast = self;
    } else if (units >= unitsOf(at(l.mLast))) {
        c->mListPrev = l.mLast;
        c->mListNext = kScalableAllocatorNil;
        at(l.mLast)->mListNext = self;
        l.mLast = self;
    } else if (units <= unitsOf(at(l.mFirst))) {
        c->mListPrev = kScalableAllocatorNil;
        c->mListNext = l.mFirst;
        at(l.mFirst)->mListPrev = self;
        l.mFirst = self;
    } else {
        // Before the first chunk at least as large. Every chunk ahead of
        // the first one of this size's class is smaller (the classes rise
        // with the size), and one larger than this one lies behind it.
        u32 o = firstGlobalFrom(units);
        while (unitsOf(at(o)) < units) o = at(o)->mListNext;
        Chunk* before = at(o);
        c->mListNext = o;
        c->mListPrev = before->mListPrev;
        at(before->mListPrev)->mListNext = self;
        before->mListPrev = self;
    }
    const u32 list = listIndex(units);
    if (mGlobalHeads[list] == kScalableAllocatorNil || c->mListNext == mGlobalHeads[list]) {
        mGlobalHeads[list] = self;
        mGlobalMap[list >> 6] |= u64(1) << (list & 63);
    }
    ++l.mCount;
    l.mUnits += units;
}

void VxScalableAllocator::removeGlobal(Chunk* c) {
    ListHeader& l = mGlobalList;
    VX_ASSERT(stateOf(c) == kStateFree && l.mCount > 0 && l.mUnits >= unitsOf(c));
    const u32 list = listIndex(unitsOf(c));
    if (mGlobalHeads[list] == offsetOf(c)) {
        // Its class's next chunk, if any, follows it in the list.
        const u32 next = c->mListNext;
        if (next != kScalableAllocatorNil && listIndex(unitsOf(at(next))) == list) {
            mGlobalHeads[list] = next;
        } else {
            mGlobalHeads[list] = kScalableAllocatorNil;
            mGlobalMap[list >> 6] &= ~(u64(1) << (list & 63));
        }
    }
    if (c->mListPrev != kScalableAllocatorNil)
        at(c->mListPrev)->mListNext = c->mListNext;
    else
        l.mFirst = c->mListNext;
    if (c->mListNext != kScalableAllocatorNil)
        at(c->mListNext)->mListPrev = c->mListPrev;
    else
        l.mLast = c->mListPrev;
    c->mListPrev = c->mListNext = kScalableAllocatorNil;
    --l.mCount;
    l.mUnits -= unitsOf(c);
}

// The segment's header is a global-level chunk: the neighbours' merges read
// it under the global lock, so it is marked for its manager here.
VxScalableAllocator::Chunk* VxScalableAllocator::takeSegment(u32 minUnits, u32 wantedUnits, u32 manager) {
    LockGuard lock(mGlobalLock);
    ListHeader& l = mGlobalList;
    Chunk* c = nullptr;
    for (u32 o = firstGlobalFrom(wantedUnits); o != kScalableAllocatorNil; o = at(o)->mListNext) {
        if (unitsOf(at(o)) >= wantedUnits) {
            c = at(o);
            break;
        }
    }
    if (c) {
        removeGlobal(c);
        u32 excess = unitsOf(c) - wantedUnits;
        u32 least = mGranularity == 1 ? kHeaderUnits : mGranularity;
        if (excess >= least) {
            Chunk* rest = at(offsetOf(c) + wantedUnits);
            std::memset(rest, 0, sizeof(Chunk));
            rest->mSegment = kScalableAllocatorNil;
            rest->mSizeWord = excess << 1;
            rest->mFlags = KIND_CHUNK | ((mAllocatorIndex & 0x3F) << 26);
            rest->mNext = c->mNext;
            rest->mPrev = offsetOf(c);
            if (rest->mNext != kScalableAllocatorNil) at(rest->mNext)->mPrev = offsetOf(rest);
            c->mNext = offsetOf(rest);
            c->mSizeWord = wantedUnits << 1;
            insertGlobal(rest);
        }
    } else if (l.mLast != kScalableAllocatorNil && unitsOf(at(l.mLast)) >= minUnits) {
        c = at(l.mLast);
        removeGlobal(c);
    } else {
        return nullptr;
    }
    c->mSizeWord |= 1;
    c->mFlags = KIND_SEGMENT | (manager << 2) | ((mAllocatorIndex & 0x3F) << 26);
    c->mUseCount = 0;
    c->mSegment = kScalableAllocatorNil;
    c->mListPrev = c->mListNext = kScalableAllocatorNil;
    return c;
}

void VxScalableAllocator::returnSegment(Chunk* seg) {
    LockGuard lock(mGlobalLock);
    auto freeGlobal = [](const Chunk* x) { return !inUse(x) && kindOf(x) == KIND_CHUNK && managerOf(x) == 0; };
    seg->mSizeWord &= ~1u;
    seg->mFlags = KIND_CHUNK | ((mAllocatorIndex & 0x3F) << 26);
    seg->mUseCount = 0;
    seg->mSegment = kScalableAllocatorNil;
    if (seg->mNext != kScalableAllocatorNil) {
        Chunk* n = at(seg->mNext);
        if (freeGlobal(n)) {
            removeGlobal(n);
            absorbNext(seg, n, n->mNext != kScalableAllocatorNil ? at(n->mNext) : nullptr);
        }
    }
    if (seg->mPrev != kScalableAllocatorNil) {
        Chunk* p = at(seg->mPrev);
        if (freeGlobal(p)) {
            removeGlobal(p);
            absorbNext(p, seg, seg->mNext != kScalableAllocatorNil ? at(seg->mNext) : nullptr);
            seg = p;
        }
    }
    insertGlobal(seg);
}

// ---------------------------------------------------------------------------
// Allocation and free

u32 VxScalableAllocator::chooseManager(u32 size) {
    if (mManagerCount == 1) return 0;
    if (size < 64) return mManagerCount - 1;
    u32 n = static_cast<u32>(mRoundRobin.fetch_add(1, std::memory_order_relaxed) + 1);
    u32 h = (size * 2654435840u) >> 30;
    return (n + h) % (mManagerCount - 1);
}

// From manager `first`, then from the others in turn; when all fail and
// managers keep empty segments, those go back to the global pool and the
// managers are tried once more.
VxScalableAllocator::Chunk* VxScalableAllocator::allocDirect(u32 units, u32 first, bool tryOthers) {
    {
        Manager& m = mManagers[first];
        LockGuard lock(m.mLock);
        collectRemote(m);
        if (Chunk* c = allocInManager(m, units)) return c;
    }
    if (!tryOthers) return nullptr;
    for (int round = 0; round < 2; ++round) {
        for (u32 i = 0; i < mManagerCount; ++i) {
            if (i == first && round == 0) continue;
            Manager& m = mManagers[i];
            LockGuard lock(m.mLock);
            collectRemote(m);
            if (Chunk* c = allocInManager(m, units)) return c;
        }
        if (!releaseAllKept()) break;
    }
    return nullptr;
}

void VxScalableAllocator::pushRemote(Manager& m, u32 first, u32 last) {
    u32 head = m.mRemote.load(std::memory_order_relaxed);
    do at(last)->mListNext = head;
    while (!m.mRemote.compare_exchange_weak(head, first, std::memory_order_release, std::memory_order_relaxed));
}

// Takes in the chunks other threads gave back (manager lock held).
void VxScalableAllocator::collectRemote(Manager& m) {
    if (m.mRemote.load(std::memory_order_relaxed) == kScalableAllocatorNil) return;
    forEachGivenBack(m.mRemote.exchange(kScalableAllocatorNil, std::memory_order_acquire),
                     [&](Chunk* c, u32) { freeInManager(m, c, true); });
}

// A chunk that a thread's cache lets go: under the lock of the thread's own
// manager, or onto another manager's list of chunks given back.
void VxScalableAllocator::freeFromCache(ThreadCache& tc, Chunk* c) { freeFromCache(tc, c, managerOf(c) - 1); }

// The same for a chunk whose manager (0-based) the caller knows from its slot.
void VxScalableAllocator::freeFromCache(ThreadCache& tc, Chunk* c, u32 index) {
    if (index == tc.mManager) {
        freeDirect(c, true);
        return;
    }
    setState(c, kStateCached);  // a second free of it is refused while it waits
    u32 o = offsetOf(c);
    pushRemote(mManagers[index], o, o);
}

// A large chunk of manager `index` (0-based, not this thread's) joins the
// list on its way back; a full list is pushed onto the manager's chunks
// given back, where its thread takes them into its cache.
void VxScalableAllocator::sendBack(ThreadCache& tc, Chunk* c, u32 index, u32 units, bool plain) {
    ThreadCache::Outgoing& out = tc.mOutgoing[index];
    setState(c, kStateCached);  // a second free of it is refused while it waits
    out.mChunks[out.mCount] = offsetOf(c);
    out.mSizes[out.mCount] = units | (plain ? kPlainChunk : 0);
    out.mUnits += units;
    if (++out.mCount == kSendBatch || out.mUnits >= tc.mLargeLimit / kMaxManagers) sendList(tc, index);
}

// The list goes as one entry: a chunk of it whose inside no later free
// reads carries, right after its header, where the others lie and their
// sizes, so that the thread taking them in reads one chunk instead of
// following a link through each of them (each one a line last written on
// this thread's processor). Without such a chunk they go linked.
void VxScalableAllocator::sendList(ThreadCache& tc, u32 index) {
    ThreadCache::Outgoing& out = tc.mOutgoing[index];
    const u32 n = out.mCount;
    if (n == 0) return;
    out.mCount = out.mUnits = 0;
    u32 head = 0;
    while (head < n && !(out.mSizes[head] & kPlainChunk)) ++head;
    if (head == n) {
        for (u32 i = 0; i + 1 < n; ++i) at(out.mChunks[i])->mListNext = out.mChunks[i + 1];
        pushRemote(mManagers[index], out.mChunks[0], out.mChunks[n - 1]);
        return;
    }
    Chunk* c = at(out.mChunks[head]);
    if (n > 1) {
        auto* record = reinterpret_cast<u32*>(c + 1);
        record[0] = n - 1;
        u32* entry = record + 1;
        for (u32 i = 0; i < n; ++i) {
            if (i == head) continue;
            *entry++ = out.mChunks[i];
            *entry++ = out.mSizes[i] & ~kPlainChunk;
        }
        setState(c, kStateSent);
    }
    pushRemote(mManagers[index], out.mChunks[head], out.mChunks[head]);
}

void VxScalableAllocator::sendOutgoing(ThreadCache& tc) {
    for (u32 i = 0; i < kMaxManagers; ++i) sendList(tc, i);
}

// Calls f(chunk, units) for every chunk of a list taken from a manager's
// chunks given back, the members of a list sent as one entry included.
template <class F>
void VxScalableAllocator::forEachGivenBack(u32 first, F&& f) {
    for (u32 o = first; o != kScalableAllocatorNil;) {
        Chunk* c = at(o);
        o = c->mListNext;
        if (stateOf(c) == kStateSent) {
            const auto* record = reinterpret_cast<const u32*>(c + 1);
            const u32 n = record[0];
            VX_ASSERT(n < kSendBatch);
            u32 members[2 * kSendBatch];
            std::memcpy(members, record + 1, 2 * n * sizeof(u32));  // the calls may change the chunk
            setState(c, kStateCached);
            for (u32 i = 0; i < n; ++i) f(at(members[2 * i]), members[2 * i + 1]);
        }
        f(c, unitsOf(c));
    }
}

void VxScalableAllocator::freeDirect(Chunk* c, bool keepEmpty) {
    Manager& m = mManagers[managerOf(c) - 1];
    LockGuard lock(m.mLock);
    if (!inUse(c)) return;
    freeInManager(m, c, keepEmpty);
}

// The common request: aligned to 16 bytes, from this thread's cache. Only the
// header's last 16 bytes are written, nothing of the chunk is read. Nothing
// here needs a register saved. Every form of the request starts here.
inline void* VxScalableAllocator::allocCached(u32 size, u32 align) {
    const CacheSlot& slot = tCacheSlots[mCacheSlot];
    ThreadCache* tc = slot.mpCache;
    const u64 units = (static_cast<u64>(size) + mUnitBias) >> 4;
    if (__builtin_expect(slot.mHeapId == mHeapId && align <= kUnit && ((kSmallAligns >> align) & 1) &&
                             units <= kMaxCachedUnits,
                         1)) {
        const uintptr_t chunkBytes = units * kUnit;
        ThreadCache::Bin& bin = tc->binAt(chunkBytes);
        u32 top = bin.mTop;
        if (__builtin_expect(top != bin.mBase, 1)) {
            bin.mTop = --top;
            const u32 slotValue = tc->mSlots[top];
            Chunk* c = slotChunk(slotValue);
            c->mRequested = size;
            c->mFlags = mLiveFlags + ((slotManager(slotValue) + 1) << 2);
            c->mBackOffset = sizeof(Chunk);
            const s64 bytes = static_cast<s64>(chunkBytes);
            if (__builtin_expect(tc->mExact, 0))
                addUsedCreator(bytes);
            else
                tc->mPending += bytes;
            return c + 1;
        }
    }
    return allocSlow(size, align);
}

void* VxScalableAllocator::alloc(u32 size, u32 align, u32, u32) { return allocCached(size, align); }

void* VxScalableAllocator::alloc(u32 size, u32 align, u32) { return allocCached(size, align); }

void* VxScalableAllocator::alloc(u32 size, u32 align) { return allocCached(size, align); }

void* VxScalableAllocator::allocSlow(u32 size, u32 align) {
    if (!mpPool) return nullptr;
    u64 units = chunkUnitsFor(size, align);
    if (units == 0) return nullptr;
    ThreadCache* tc = threadCache();
    if (tc) {
        // A cached chunk has exactly the units asked for; its header is not
        // read here, only written.
        Chunk* c;
        u32 flags;
        if (units <= kMaxCachedUnits && tc->mBins[units].count() != 0) {
            ThreadCache::Bin& bin = tc->mBins[units];
            u32 slot = tc->mSlots[--bin.mTop];
            c = slotChunk(slot);
            flags = mLiveFlags | ((slotManager(slot) + 1) << 2);
        } else if (u32 taken = 0; units > kMaxCachedUnits && units <= kMaxLargeCachedUnits &&
                   ((c = takeLarge(*tc, static_cast<u32>(units), flags, taken)) != nullptr ||
                    (adoptRemote(*tc) && (c = takeLarge(*tc, static_cast<u32>(units), flags, taken)) != nullptr))) {
            units = taken;
        } else {
            c = allocForCache(*tc, static_cast<u32>(units));
            if (!c) return nullptr;
            units = unitsOf(c);
            flags = c->mFlags | (kStateLive << kStateShift);
        }
        tc->mPending += static_cast<s64>(units) * kUnit;
        if (tc->mExact || tc->mPending >= tc->mStatisticsStep) flushStatistics(*tc);
        return finish(c, size, align, flags);
    }
    Chunk* c = allocDirect(static_cast<u32>(units), chooseManager(size), true);
    if (!c) return nullptr;
    addUsed(static_cast<s64>(unitsOf(c)) * kUnit);
    return finish(c, size, align, c->mFlags | (kStateLive << kStateShift));
}

void* VxScalableAllocator::allocFromManager(u32 size, u32 managerIndex, u32 align, u32, u32) {
    if (!mpPool || managerIndex >= mManagerCount) return nullptr;
    u64 units = chunkUnitsFor(size, align);
    if (units == 0) return nullptr;
    Chunk* c = allocDirect(static_cast<u32>(units), managerIndex, true);
    ThreadCache* tc = threadCache();
    if (!c && tc) {
        drainCache(*tc);
        c = allocDirect(static_cast<u32>(units), managerIndex, true);
    }
    if (!c) return nullptr;
    s64 bytes = static_cast<s64>(unitsOf(c)) * kUnit;
    if (tc) {
        tc->mPending += bytes;
        if (tc->mExact || tc->mPending >= tc->mStatisticsStep) flushStatistics(*tc);
    } else {
        addUsed(bytes);
    }
    return finish(c, size, align, c->mFlags | (kStateLive << kStateShift));
}

// The common free: a live chunk aligned to 16 bytes into a bin of this
// thread's cache that has room. Everything it reads of the chunk lies in the
// header's last 16 bytes.
void VxScalableAllocator::free(void* p) {
    const CacheSlot& slot = tCacheSlots[mCacheSlot];
    ThreadCache* tc = slot.mpCache;
    const uintptr_t user = reinterpret_cast<uintptr_t>(p);
    // The chunk's byte offset in the pool; turned right by four bits, an
    // offset that is not a multiple of 16 lies above every pool.
    const uintptr_t rel = user - mFastLow;
    if (__builtin_expect(slot.mHeapId == mHeapId && std::rotr(rel, 4) < mFastUnits, 1)) {
        Chunk* c = reinterpret_cast<Chunk*>(user) - 1;
        // The size word and the flags word in one read: in use, a size that
        // has a bin, a live ordinary chunk.
        constexpr u64 kMask = (static_cast<u64>(kStateMask | 3) << 32) | ~static_cast<u32>(2 * kBinSizes - 2);
        constexpr u64 kLive = (static_cast<u64>((kStateLive << kStateShift) | KIND_CHUNK) << 32) | 1;
        static_assert(offsetof(Chunk, mFlags) == offsetof(Chunk, mSizeWord) + 4);
        u64 words;
        std::memcpy(&words, &c->mSizeWord, sizeof(words));
        const u32 flags = static_cast<u32>(words >> 32);
        // The size word of a chunk in use is units * 2 + 1: eight times it,
        // less 8, is the chunk's size in bytes.
        const uintptr_t chunkBytes = (static_cast<uintptr_t>(static_cast<u32>(words)) - 1) * 8;
        const u32 manager = ((flags >> 2) & 0x1F) - 1;
        if (c->mBackOffset == sizeof(Chunk) && (words & kMask) == kLive && manager < mManagerCount) {
            ThreadCache::Bin& bin = tc->binAt(chunkBytes);
            const u32 top = bin.mTop;
            if (__builtin_expect(top != bin.mLimit, 1)) {
                c->mFlags = flags ^ ((kStateLive ^ kStateCached) << kStateShift);
                tc->mSlots[top] = static_cast<u32>(rel) | manager;
                bin.mTop = top + 1;
                const s64 bytes = static_cast<s64>(chunkBytes);
                if (__builtin_expect(tc->mExact, 0))
                    addUsedCreator(-bytes);
                else
                    tc->mPending -= bytes;
                return;
            }
        }
    }
    freeSlow(p);
}

void VxScalableAllocator::freeSlow(void* p) {
    if (!p || !mpPool) return;
    Chunk* c = validate(p);
    if (!c) return;
    u32 units = unitsOf(c);
    ThreadCache* tc = threadCache();
    if (!tc) {
        freeDirect(c, false);
        addUsed(-static_cast<s64>(units) * kUnit);
        return;
    }
    if (units <= kMaxCachedUnits) {
        ThreadCache::Bin& bin = tc->mBins[units];
        if (bin.capacity() == 0) {
            freeFromCache(*tc, c);
        } else {
            if (bin.mTop == bin.mLimit) drainBin(*tc, units, bin.capacity() / 2);
            setState(c, kStateCached);
            tc->mSlots[bin.mTop++] = slotOf(c, managerOf(c) - 1);
        }
    } else if (units <= kMaxLargeCachedUnits) {
        // Another thread's chunk goes back to it: its pages are warm in
        // that thread's caches, not in this one's.
        const u32 index = managerOf(c) - 1;
        if (index == tc->mManager)
            keepLarge(*tc, c, units);
        else
            sendBack(*tc, c, index, units, p == static_cast<const void*>(c + 1));
    } else {
        freeFromCache(*tc, c);
    }
    tc->mPending -= static_cast<s64>(units) * kUnit;
    if (tc->mExact || tc->mPending <= -tc->mStatisticsStep) flushStatistics(*tc);
}

// ---------------------------------------------------------------------------
// Thread caches

VxScalableAllocator::ThreadCache* VxScalableAllocator::threadCache() {
    CacheSlot& slot = tCacheSlots[mCacheSlot];
    if (slot.mHeapId == mHeapId) return slot.mpCache;
    if (slot.mHeapId == (mHeapId | kNoCache)) return nullptr;
    return createThreadCache();
}

VxScalableAllocator::ThreadCache* VxScalableAllocator::createThreadCache() {
    CacheSlot& slot = tCacheSlots[mCacheSlot];
    if (ThreadCache* old = slot.mpCache) {
        // The cache of a pool that is gone (or of an earlier pool in this slot).
        VxScalableCacheOwner::release(old);
        ThreadCache** link = &tCacheOwner.mpFirst;
        while (*link && *link != old) link = &(*link)->mpNextInThread;
        if (*link) *link = old->mpNextInThread;
        std::free(old);
    }
    slot.mHeapId = mHeapId | kNoCache;
    slot.mpCache = nullptr;
    const bool creator = platform::currentThreadId() == mOwnerThread;
    if (tCachesClosed || (creator && !mCreatorCache)) return nullptr;

    auto* tc = static_cast<ThreadCache*>(std::malloc(sizeof(ThreadCache)));
    if (!tc) return nullptr;
    std::memset(tc, 0, sizeof(ThreadCache));
    tc->mExact = creator;
    // The bins' room follows the pool's size: about a 32nd of the pool if
    // some 64 sizes are in use at once.
    u64 budget = static_cast<u64>(mPoolUnits) / kCacheShare;
    for (u32 u = 0; u <= kMaxCachedUnits; ++u) {
        u32 full = kBins.mBase[u + 1] - kBins.mBase[u];
        u64 share = u ? budget / (64ull * u) : 0;
        tc->mBins[u].mBase = tc->mBins[u].mTop = kBins.mBase[u];
        tc->mBins[u].mLimit = kBins.mBase[u] + static_cast<u32>(share < full ? share : full);
    }
    u64 large = budget / 4 < kMaxLargeCacheBytes / kUnit ? budget / 4 : kMaxLargeCacheBytes / kUnit;
    tc->mLargeLimit = static_cast<u32>(large);
    // A thread that frees what others allocated (or the other way round)
    // crosses the step at nearly every large chunk if the step is much
    // smaller than what its cache takes in at once; each add is an
    // interlocked write to the line every thread reads at each call.
    tc->mStatisticsStep = static_cast<s64>(large * kUnit > kStatisticsStep ? large * kUnit : kStatisticsStep);
    std::memset(tc->mLarge, 0xFF, sizeof(tc->mLarge));
    if (tThreadNumber == 0) tThreadNumber = sNextThreadNumber.fetch_add(1, std::memory_order_relaxed) + 1;
    tc->mManager = (tThreadNumber - 1) % mManagerCount;
    {
        std::lock_guard<std::mutex> lock(cacheRegistryLock());
        tc->mpHeap = this;
        tc->mpNextInHeap = mpCaches;
        if (mpCaches) mpCaches->mpPrevInHeap = tc;
        mpCaches = tc;
    }
    tc->mpNextInThread = tCacheOwner.mpFirst;
    tCacheOwner.mpFirst = tc;
    slot.mpCache = tc;
    slot.mHeapId = mHeapId;
    return tc;
}

// A request the thread's cache cannot serve: from the thread's manager, then
// from the others; when all are exhausted the cache goes back first. A bin
// that ran empty is refilled with up to half its room under the same lock.
VxScalableAllocator::Chunk* VxScalableAllocator::allocForCache(ThreadCache& tc, u32 units) {
    if (units <= kMaxCachedUnits && tc.mBins[units].capacity() >= 4) {
        ThreadCache::Bin& bin = tc.mBins[units];
        Manager& m = mManagers[tc.mManager];
        LockGuard lock(m.mLock);
        collectRemoteInto(m, tc);
        if (bin.count() != 0) {  // given back by another thread
            Chunk* c = slotChunk(tc.mSlots[--bin.mTop]);
            setState(c, 0);
            return c;
        }
        Chunk* c = allocInManager(m, units);
        if (c) {
            u32 more = bin.capacity() / 2 < kRefill ? bin.capacity() / 2 : kRefill;
            while (bin.count() < more) {
                Chunk* extra = allocInManager(m, units);
                if (!extra) break;
                if (unitsOf(extra) != units) {  // a whole chunk a little larger: it belongs in another bin
                    freeInManager(m, extra, true);
                    break;
                }
                setState(extra, kStateCached);
                tc.mSlots[bin.mTop++] = slotOf(extra, tc.mManager);
            }
            return c;
        }
    }
    Chunk* c = allocDirect(units, tc.mManager, true);
    if (!c) {
        drainCache(tc);
        c = allocDirect(units, tc.mManager, true);
    }
    return c;
}

// Gives the bin's oldest chunks back to their managers until `keep` remain,
// taking each manager's lock once.
void VxScalableAllocator::drainBin(ThreadCache& tc, u32 units, u32 keep) {
    ThreadCache::Bin& bin = tc.mBins[units];
    u32 n = bin.count();
    if (n <= keep) return;
    u32 give = n - keep;
    u32* slots = tc.mSlots + bin.mBase;
    u32 managers = 0;
    for (u32 i = 0; i < give; ++i) managers |= 1u << slotManager(slots[i]);
    while (managers) {
        u32 index = static_cast<u32>(__builtin_ctz(managers));
        managers &= managers - 1;
        Manager& m = mManagers[index];
        if (index == tc.mManager) {
            LockGuard lock(m.mLock);
            collectRemote(m);
            for (u32 i = 0; i < give; ++i) {
                if (slotManager(slots[i]) == index) freeInManager(m, slotChunk(slots[i]), true);
            }
            continue;
        }
        // Another thread's manager: its chunks go to it as one list, without its lock.
        u32 first = kScalableAllocatorNil, last = kScalableAllocatorNil;
        for (u32 i = 0; i < give; ++i) {
            if (slotManager(slots[i]) != index) continue;
            u32 o = offsetOf(slotChunk(slots[i]));
            at(o)->mListNext = first;
            if (first == kScalableAllocatorNil) last = o;
            first = o;
        }
        pushRemote(m, first, last);
    }
    std::memmove(slots, slots + give, keep * sizeof(u32));
    bin.mTop = bin.mBase + keep;
}

void VxScalableAllocator::drainCache(ThreadCache& tc) {
    for (u32 units = 0; units <= kMaxCachedUnits; ++units) {
        if (tc.mBins[units].count()) drainBin(tc, units, 0);
    }
    if (tc.mLargeUnits) evictLarge(tc, tc.mLargeUnits);
    sendOutgoing(tc);
}

// The smallest kept chunk of `units` to units + units / 8, or null; `taken`
// is its size, known from where it was kept, so that its header is not read.
VxScalableAllocator::Chunk* VxScalableAllocator::takeLarge(ThreadCache& tc, u32 units, u32& flags, u32& taken) {
    u32 first = units - kFirstLarge;
    u32 last = units + units / 8;
    last = (last > kMaxLargeCachedUnits ? kMaxLargeCachedUnits : last) - kFirstLarge;
    for (u32 word = first >> 6; word <= last >> 6; ++word) {
        u64 bits = tc.mLargeMap[word];
        if (word == first >> 6) bits &= ~u64(0) << (first & 63);
        if (word == last >> 6 && (last & 63) != 63) bits &= (u64(1) << ((last & 63) + 1)) - 1;
        if (!bits) continue;
        u32 index = word * 64 + static_cast<u32>(__builtin_ctzll(bits));
        u32 slot = tc.mLarge[index];
        tc.mLarge[index] = kScalableAllocatorNil;
        tc.mLargeMap[word] &= ~(u64(1) << (index & 63));
        taken = index + kFirstLarge;
        tc.mLargeUnits -= taken;
        flags = mLiveFlags | ((slotManager(slot) + 1) << 2);
        return slotChunk(slot);
    }
    return nullptr;
}

// A chunk that another thread gave back to the manager `index` (0-based)
// goes into the cache as it is when a bin or the large chunks have room for
// it: false when they have none.
bool VxScalableAllocator::keepGivenBack(ThreadCache& tc, Chunk* c, u32 index, u32 units) {
    VX_ASSERT(inUse(c) && stateOf(c) == kStateCached && managerOf(c) == index + 1 && unitsOf(c) == units);
    if (units <= kMaxCachedUnits) {
        ThreadCache::Bin& bin = tc.mBins[units];
        if (bin.mTop == bin.mLimit) return false;
        tc.mSlots[bin.mTop++] = slotOf(c, index);
        return true;
    }
    const u32 large = units - kFirstLarge;
    if (units > kMaxLargeCachedUnits || tc.mLarge[large] != kScalableAllocatorNil ||
        tc.mLargeUnits + units > tc.mLargeLimit)
        return false;
    tc.mLarge[large] = slotOf(c, index);
    tc.mLargeMap[large >> 6] |= u64(1) << (large & 63);
    tc.mLargeUnits += units;
    return true;
}

// Takes in the chunks other threads gave back to the manager (its lock
// held): those the cache has room for go there as they are, the others are
// freed.
void VxScalableAllocator::collectRemoteInto(Manager& m, ThreadCache& tc) {
    if (m.mRemote.load(std::memory_order_relaxed) == kScalableAllocatorNil) return;
    forEachGivenBack(m.mRemote.exchange(kScalableAllocatorNil, std::memory_order_acquire), [&](Chunk* c, u32 units) {
        if (!keepGivenBack(tc, c, m.mIndex - 1, units)) freeInManager(m, c, true);
    });
}

// The chunks that other threads gave back to this thread's manager come
// into the cache as they are, without the manager's lock, as far as the
// cache has room (it lets them go again as any other): a request that found
// no chunk in the cache then need not wait for the manager to merge them
// and to cut a new one. The others are freed under the lock. True when a
// chunk came in.
bool VxScalableAllocator::adoptRemote(ThreadCache& tc) {
    Manager& m = mManagers[tc.mManager];
    if (m.mRemote.load(std::memory_order_relaxed) == kScalableAllocatorNil) return false;
    u32 restFirst = kScalableAllocatorNil;
    bool adopted = false;
    forEachGivenBack(m.mRemote.exchange(kScalableAllocatorNil, std::memory_order_acquire), [&](Chunk* c, u32 units) {
        if (keepGivenBack(tc, c, tc.mManager, units)) {
            adopted = true;
        } else {
            c->mListNext = restFirst;
            restFirst = offsetOf(c);
        }
    });
    if (restFirst != kScalableAllocatorNil) {
        LockGuard lock(m.mLock);
        for (u32 o = restFirst; o != kScalableAllocatorNil;) {
            Chunk* c = at(o);
            o = c->mListNext;
            freeInManager(m, c, true);
        }
    }
    return adopted;
}

// Keeps a freed large chunk; an older one of the same size, and others while
// the cache holds too much, go back to their managers.
void VxScalableAllocator::keepLarge(ThreadCache& tc, Chunk* c, u32 units) {
    if (units > tc.mLargeLimit) {
        freeFromCache(tc, c);
        return;
    }
    u32 index = units - kFirstLarge;
    if (const u32 slot = tc.mLarge[index]; slot != kScalableAllocatorNil) {
        tc.mLarge[index] = kScalableAllocatorNil;
        tc.mLargeMap[index >> 6] &= ~(u64(1) << (index & 63));
        tc.mLargeUnits -= units;
        freeFromCache(tc, slotChunk(slot), slotManager(slot));
    }
    if (tc.mLargeUnits + units > tc.mLargeLimit) evictLarge(tc, tc.mLargeUnits + units - tc.mLargeLimit);
    setState(c, kStateCached);
    tc.mLarge[index] = slotOf(c, managerOf(c) - 1);
    tc.mLargeMap[index >> 6] |= u64(1) << (index & 63);
    tc.mLargeUnits += units;
}

// Gives kept large chunks back, from the cursor on, until `units` are freed.
void VxScalableAllocator::evictLarge(ThreadCache& tc, u32 units) {
    u32 freed = 0;
    for (u32 step = 0; step < kLargeWords + 1 && freed < units; ++step) {
        u32 word = tc.mLargeCursor % kLargeWords;
        while (tc.mLargeMap[word] && freed < units) {
            u32 index = word * 64 + static_cast<u32>(__builtin_ctzll(tc.mLargeMap[word]));
            const u32 slot = tc.mLarge[index];
            tc.mLarge[index] = kScalableAllocatorNil;
            tc.mLargeMap[word] &= ~(u64(1) << (index & 63));
            tc.mLargeUnits -= index + kFirstLarge;
            freed += index + kFirstLarge;
            freeFromCache(tc, slotChunk(slot), slotManager(slot));
        }
        if (freed < units) ++tc.mLargeCursor;
    }
}

void VxScalableAllocator::setCreatorCache(bool on) {
    if (on == mCreatorCache) return;
    if (platform::currentThreadId() == mOwnerThread) {
        // The creating thread's cache goes back before it stops using one.
        CacheSlot& slot = tCacheSlots[mCacheSlot];
        if (!on && slot.mHeapId == mHeapId && slot.mpCache) flushThreadCache();
        if ((slot.mHeapId & ~kNoCache) == mHeapId) slot.mHeapId = 0;  // decided afresh at the next request
    }
    mCreatorCache = on;
}

void VxScalableAllocator::flushThreadCache() {
    if (!mpPool) return;
    CacheSlot& slot = tCacheSlots[mCacheSlot];
    if (slot.mHeapId != mHeapId || !slot.mpCache) return;
    drainCache(*slot.mpCache);
    releaseAllKept();
    flushStatistics(*slot.mpCache);
    unmarkAdding(*slot.mpCache);
}

// ---------------------------------------------------------------------------
// Inspection

VxScalableAllocator::ManagerInfo VxScalableAllocator::getManagerInfo(u32 managerIndex) const {
    ManagerInfo info{};
    if (managerIndex >= kMaxManagers) return info;
    const Manager& m = mManagers[managerIndex];
    LockGuard lock(m.mLock);
    std::memcpy(info.mName, m.mName, sizeof(info.mName));
    info.mIndex = m.mIndex;
    info.mInUseCount = m.mInUseCount;
    info.mInUseUnits = m.mInUseUnits;
    info.mFreeCount = m.mFreeCount;
    info.mFreeUnits = m.mFreeUnits;
    info.mBytesInUse = m.mBytesInUse;
    return info;
}

u32 VxScalableAllocator::getGlobalFreeCount() const {
    LockGuard lock(mGlobalLock);
    return mGlobalList.mCount;
}

u32 VxScalableAllocator::getGlobalFreeUnits() const {
    LockGuard lock(mGlobalLock);
    return mGlobalList.mUnits;
}

u32 VxScalableAllocator::getGlobalFreeSizes(u32* sizes, u32 capacity) const {
    LockGuard lock(mGlobalLock);
    u32 n = 0;
    for (u32 o = mGlobalList.mFirst; o != kScalableAllocatorNil; o = at(o)->mListNext) {
        if (n < capacity) sizes[n] = unitsOf(at(o));
        ++n;
    }
    return n;
}

bool VxScalableAllocator::verify() const {
    if (!mpPool) return mGlobalList.mCount == 0;
    auto* self = const_cast<VxScalableAllocator*>(this);
    for (u32 i = 0; i < mManagerCount; ++i) mManagers[i].mLock.lock();
    for (u32 i = 0; i < mManagerCount; ++i) self->collectRemote(self->mManagers[i]);
    mGlobalLock.lock();
    bool ok = [&] {
        // Global level: segments and free chunks tile the pool.
        u32 globalCount = 0, globalUnits = 0;
        u32 mgrFree[kMaxManagers] = {}, mgrFreeUnits[kMaxManagers] = {};
        u32 mgrUse[kMaxManagers] = {}, mgrUseUnits[kMaxManagers] = {};
        u32 prev = kScalableAllocatorNil, off = 0;
        bool prevFree = false;
        while (off < mPoolUnits) {
            const Chunk* g = at(off);
            u32 units = unitsOf(g);
            if (units == 0 || off + units > mPoolUnits || g->mPrev != prev) return false;
            if (g->mNext != (off + units < mPoolUnits ? off + units : kScalableAllocatorNil)) return false;
            if (kindOf(g) == KIND_SEGMENT) {
                u32 mi = managerOf(g);
                if (!inUse(g) || mi < 1 || mi > mManagerCount || g->mSegment != kScalableAllocatorNil) return false;
                prevFree = false;
                // Chunks of the segment.
                u32 c = off + kHeaderUnits, cprev = kScalableAllocatorNil, used = 0;
                bool cprevFree = false;
                while (c < off + units) {
                    const Chunk* x = at(c);
                    u32 xu = unitsOf(x);
                    if (xu < kMinSplitUnits || c + xu > off + units || x->mSegment != off || x->mPrev != cprev)
                        return false;
                    if (x->mNext != (c + xu < off + units ? c + xu : kScalableAllocatorNil)) return false;
                    if (managerOf(x) != mi) return false;
                    if (inUse(x)) {
                        if (kindOf(x) != KIND_CHUNK) return false;
                        if (stateOf(x) != kStateLive && stateOf(x) != kStateCached) return false;
                        ++used;
                        ++mgrUse[mi - 1];
                        mgrUseUnits[mi - 1] += xu;
                        cprevFree = false;
                    } else {
                        if (cprevFree || stateOf(x) != kStateFree) return false;
                        if (kindOf(x) == KIND_TAIL) {
                            if (mManagers[mi - 1].mTail != c || x->mNext != kScalableAllocatorNil) return false;
                        } else if (kindOf(x) != KIND_CHUNK) {
                            return false;
                        }
                        ++mgrFree[mi - 1];
                        mgrFreeUnits[mi - 1] += xu;
                        cprevFree = true;
                    }
                    cprev = c;
                    c += xu;
                }
                if (c != off + units || used != g->mUseCount) return false;
                const Manager& owner = mManagers[mi - 1];
                bool kept = false;
                for (u32 k = 0; k < owner.mKeptCount; ++k) kept |= owner.mKept[k] == off;
                if ((used == 0) != kept) return false;
            } else {
                if (inUse(g) || kindOf(g) != KIND_CHUNK || managerOf(g) != 0 || prevFree) return false;
                if (stateOf(g) != kStateFree) return false;
                ++globalCount;
                globalUnits += units;
                prevFree = true;
            }
            prev = off;
            off += units;
        }
        if (off != mPoolUnits) return false;
        // The global list: ascending, and the same chunks; its index names
        // the first chunk of every class it holds, and no other class.
        u32 n = 0, sum = 0, last = 0;
        u32 classes = 0, marked = 0;
        for (u64 w : mGlobalMap) marked += static_cast<u32>(__builtin_popcountll(w));
        for (u32 o = mGlobalList.mFirst, lp = kScalableAllocatorNil; o != kScalableAllocatorNil;
             lp = o, o = at(o)->mListNext) {
            const Chunk* g = at(o);
            if (g->mListPrev != lp || unitsOf(g) < last || inUse(g)) return false;
            const u32 list = listIndex(unitsOf(g));
            if (n == 0 || list != listIndex(last)) {
                if (mGlobalHeads[list] != o || !(mGlobalMap[list >> 6] & (u64(1) << (list & 63)))) return false;
                ++classes;
            }
            last = unitsOf(g);
            ++n;
            sum += last;
            if (g->mListNext == kScalableAllocatorNil && mGlobalList.mLast != o) return false;
        }
        if (n != globalCount || sum != globalUnits || n != mGlobalList.mCount || sum != mGlobalList.mUnits ||
            classes != marked)
            return false;
        // Every manager's counters and free lists.
        for (u32 i = 0; i < mManagerCount; ++i) {
            const Manager& m = mManagers[i];
            if (m.mFreeCount != mgrFree[i] || m.mFreeUnits != mgrFreeUnits[i]) return false;
            if (m.mInUseCount != mgrUse[i] || m.mInUseUnits != mgrUseUnits[i]) return false;
            if (m.mBytesInUse != mgrUseUnits[i] * kUnit) return false;
            u32 listed = m.mTail != kScalableAllocatorNil ? 1 : 0;
            for (u32 list = 0; list < kFreeLists; ++list) {
                bool bit = (m.mFreeMap[list >> 6] >> (list & 63)) & 1;
                if (bit != (m.mFreeHeads[list] != kScalableAllocatorNil)) return false;
                for (u32 o = m.mFreeHeads[list], lp = kScalableAllocatorNil; o != kScalableAllocatorNil;
                     lp = o, o = at(o)->mListNext) {
                    const Chunk* x = at(o);
                    if (x->mListPrev != lp || inUse(x) || kindOf(x) != KIND_CHUNK || listIndex(unitsOf(x)) != list ||
                        managerOf(x) != i + 1)
                        return false;
                    if (++listed > m.mFreeCount) return false;
                }
            }
            if (listed != m.mFreeCount) return false;
        }
        return true;
    }();
    mGlobalLock.unlock();
    for (u32 i = mManagerCount; i-- > 0;) mManagers[i].mLock.unlock();
    return ok;
}
