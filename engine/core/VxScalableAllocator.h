#pragma once
// The allocator behind the engine's named heaps. One pool in two levels: a
// global pool of large chunks kept in ascending order of size, from which up
// to eight managers take segments, and inside each segment the manager's own
// chunks. Each manager has its own lock; the global lock is taken inside a
// manager's lock only while a segment is taken or given back.
//
// Sizes are counted in units of 16 bytes. Every chunk starts with a header of
// three units; its links are 32-bit unit offsets from the pool start, so the
// header keeps that size in a 64-bit build.
//
// The thread that initialised the heap works on the managers directly, as
// described above, and its changes to mUsedSize and mMaxUsedSize are made at
// once; with setCreatorCache it keeps a cache like the others, its
// statistics still added at once. Every other thread has a cache per heap
// and its own manager:
// - freed chunks of up to kMaxCachedUnits units wait in bins by exact size,
//   larger ones up to kMaxLargeCachedUnits one per size, for the thread's
//   next requests; neither takes a lock. The cache holds at most about a
//   32nd of the pool. Chunks in a cache stay in use as far as the managers
//   are concerned.
// - such a larger chunk of another manager is not kept: it goes back, in
//   short lists, to that manager's chunks given back, from which the thread
//   that works on the manager takes it into its own cache. Its pages stay
//   with the thread that touched them. A list travels as one entry, its
//   first chunk naming the others, so that taking it in reads one chunk.
//   The lists on their way hold no more than the large chunks may take.
// - segments that its frees empty stay with their manager, at most
//   kKeptSegments per manager, instead of going back to the global pool.
// - it collects its changes to the statistics and adds them to mUsedSize
//   (interlocked) once they reach kStatisticsStep bytes or, when that is
//   more, the bytes its large chunks may take, so the figure lags by about
//   what the thread's cache holds.
// The creating thread's own adds take no interlocked instruction while no
// other thread adds or, having added, still holds its cache unflushed
// (addUsed in the source tells how).
// A thread gives its cached chunks, the kept segments and its statistics
// back when it ends (or on flushThreadCache), and a request that would fail
// first takes back its own cache and every kept segment. Once the threads
// with caches have ended, the statistics are exact and the pool is as the
// managers alone would have left it.

#include <atomic>

#include "engine/core/VxAllocator.h"

class VxScalableAllocator : public VxAllocator {
    VX_DTI_DECLARE(VxScalableAllocator)

public:
    static constexpr u32 kUnit = 16;
    static constexpr u32 kHeaderUnits = 3;
    static constexpr u32 kMaxManagers = 8;
    static constexpr u32 kGranularityCount = 9;
    static constexpr u32 kNil = 0xFFFFFFFFu;
    // Chunks of up to this many units are kept in the threads' caches by
    // their exact size.
    static constexpr u32 kMaxCachedUnits = 256;
    // Larger chunks up to this many units (a request of 64 KB) are kept too,
    // one per size; a request takes a kept chunk at most an eighth larger
    // than it asks for.
    static constexpr u32 kMaxLargeCachedUnits = 4104;
    // What one thread's cache may hold: a 32nd of the pool, the large
    // chunks a quarter of that and at most 4 MB.
    static constexpr u32 kCacheShare = 32;
    static constexpr u32 kMaxLargeCacheBytes = 4 * 1024 * 1024;
    static constexpr u32 kStatisticsStep = 256 * 1024;

    // Segment granularity in units, by index.
    static constexpr u32 kGranularity[kGranularityCount] = {1, 256, 512, 1024, 2048, 3072, 4096, 6144, 8192};

    // Chunk kinds (flags word bits 0-1).
    enum Kind : u32 { KIND_TAIL = 0, KIND_CHUNK = 1, KIND_SEGMENT = 2 };

    // A chunk header: twelve 32-bit words.
    struct Chunk {
        u32 mWord0;  // copied along when a chunk is split
        u32 mSegment;  // segment the chunk lies in (unit offset), kNil at the global level
        u32 mUseCount;  // of a segment: its chunks in use
        u32 mWord3;
        u32 mListPrev;  // links in a free list (unit offsets)
        u32 mListNext;
        u32 mNext;  // physical neighbours at the same level
        u32 mPrev;
        u32 mSizeWord;  // bit 0 in use, bits 1-31 size in units, header included
        u32 mFlags;  // kind, manager index << 2, state << 8, allocator index << 26
        u32 mRequested;  // the size the caller asked for
        u32 mBackOffset;  // the word before a 16-byte aligned user pointer
    };
    static_assert(sizeof(Chunk) == kHeaderUnits * kUnit, "a chunk header is three units");

    // What a manager reports about itself.
    struct ManagerInfo {
        char mName[64];
        u32 mIndex;
        u32 mInUseCount;
        u32 mInUseUnits;
        u32 mFreeCount;
        u32 mFreeUnits;
        u32 mBytesInUse;
    };

    VxScalableAllocator();
    ~VxScalableAllocator() override;

    // As initHeap with granularity index 6 and eight managers.
    bool init(const char* name, u16 type, u32 size, u16 attr) override;
    // The caller's memory becomes the pool (not owned; memory kind 0). The
    // memory must be 16-byte aligned.
    bool initWithMemory(const char* name, void* memory, u32 size, u16 attr, u32 granularityIndex, u32 managerCount);
    // The pool comes from the system-memory helper with the memory kind (owned).
    bool initHeap(const char* name, u16 type, u32 size, u16 attr, u32 granularityIndex, u32 managerCount);

    // Tag and auxiliary value are ignored. Null when the pool is exhausted,
    // for an alignment that is not a power of two, and for sizes whose
    // arithmetic would overflow.
    void* alloc(u32 size, u32 align, u32 tag, u32 aux) override;
    // The shorter forms reach the same request without a second virtual call.
    void* alloc(u32 size, u32 align, u32 tag) override;
    void* alloc(u32 size, u32 align) override;
    // From manager managerIndex + 1 (0-based index), then from managers 1 to
    // count in turn; null for an index past the manager count.
    void* allocFromManager(u32 size, u32 managerIndex, u32 align, u32 tag, u32 aux);
    // Pointers outside the pool, chunks not in use and repeated frees are
    // refused and leave every list untouched.
    void free(void* p) override;
    // The requested size; 0 for null or a pointer that is not a live allocation.
    u32 getSize(const void* p) override;

    // Inspection.
    bool hasPool() const { return mpPool != nullptr; }
    u32 getPoolUnits() const { return mPoolUnits; }
    u32 getManagerCount() const { return mManagerCount; }
    u32 getGranularityIndex() const { return mGranularityIndex; }
    u32 getGranularity() const { return mGranularity; }
    u32 getPad() const { return mPad; }
    ManagerInfo getManagerInfo(u32 managerIndex) const;  // 0-based
    u32 getGlobalFreeCount() const;
    u32 getGlobalFreeUnits() const;
    // Sizes (units) of the global free chunks in list order.
    u32 getGlobalFreeSizes(u32* sizes, u32 capacity) const;
    // The chunk header of a live allocation, or null.
    const Chunk* getChunk(const void* p) const;
    // Walks the whole pool under every lock and checks that chunks tile it
    // without gaps, that no two mergeable free chunks are neighbours, that
    // the global list is in ascending order and that every list and counter
    // agrees with the chunks. Threads' caches change chunks without a lock:
    // call it only while no other thread uses the heap.
    bool verify() const;
    // Returns the calling thread's cached chunks to their managers and adds
    // its pending statistics; threads do this by themselves when they end.
    void flushThreadCache();
    // Whether the thread that initialised the heap keeps a cache too (off
    // until turned on). The named heaps turn it on; a heap that stays off
    // works on its managers exactly as that thread's requests and frees
    // arrive.
    void setCreatorCache(bool on);

    struct ThreadCache;

    // The managers' and the global lock: a word that is 0 when free, 1 when
    // held and 2 when held with threads waiting, which sleep on it.
    class Lock {
    public:
        void lock() {
            u32 expected = 0;
            if (!mState.compare_exchange_strong(expected, 1, std::memory_order_acquire)) lockContended();
        }
        void unlock() {
            if (mState.exchange(0, std::memory_order_release) == 2) mState.notify_one();
        }

    private:
        void lockContended();
        std::atomic<u32> mState{0};
    };

    class LockGuard {
    public:
        explicit LockGuard(Lock& lock) : mLock(lock) { mLock.lock(); }
        ~LockGuard() { mLock.unlock(); }
        LockGuard(const LockGuard&) = delete;
        LockGuard& operator=(const LockGuard&) = delete;

    private:
        Lock& mLock;
    };

private:
    // Free chunks of a manager are filed by size: sizes below 16 units one
    // list per size, above that sixteen lists per power of two.
    static constexpr u32 kFreeLists = 16 + 25 * 16;
    static constexpr u32 kFreeMapWords = (kFreeLists + 63) / 64;
    // Segments emptied by frees of threads with caches stay with their
    // manager up to this number, so that churn does not take and give back
    // a segment under the global lock each time.
    static constexpr u32 kKeptSegments = 2;

    struct ListHeader {
        u32 mFirst = kNil;
        u32 mLast = kNil;
        u32 mCount = 0;
        u32 mUnits = 0;
    };

    struct alignas(64) Manager {
        mutable Lock mLock;
        char mName[64] = {};
        u32 mInUseCount = 0;
        u32 mInUseUnits = 0;
        u32 mFreeCount = 0;  // free chunks, the tail included
        u32 mFreeUnits = 0;
        u32 mIndex = 0;  // 1 to 8
        u32 mSpare = 0;
        u32 mBytesInUse = 0;
        u32 mTail = kNil;  // the free tail of the newest segment
        u32 mKeptCount = 0;  // empty segments kept back from the global pool
        u32 mKept[kKeptSegments] = {};
        // Chunks that other threads' caches gave back, linked through their
        // list links; taken in by whoever next holds the lock. On a line of
        // its own: the other threads write it, the owner's every list
        // change reads the map.
        alignas(64) std::atomic<u32> mRemote{kNil};
        alignas(64) u64 mFreeMap[kFreeMapWords] = {};
        u32 mFreeHeads[kFreeLists];
    };

    friend struct VxScalableCacheOwner;

    Chunk* at(u32 offset) const { return reinterpret_cast<Chunk*>(mpPool + static_cast<size_t>(offset) * kUnit); }
    u32 offsetOf(const Chunk* c) const {
        return static_cast<u32>((reinterpret_cast<uintptr_t>(c) - reinterpret_cast<uintptr_t>(mpPool)) / kUnit);
    }
    // A thread cache's slot: the chunk's byte offset with its manager (0-based) in the low four bits.
    Chunk* slotChunk(u32 slot) const { return reinterpret_cast<Chunk*>(mpPool + (slot & ~(kUnit - 1))); }
    u32 slotOf(const Chunk* c, u32 manager) const {
        return static_cast<u32>(reinterpret_cast<const u8*>(c) - mpPool) | manager;
    }

    bool setup(const char* name, u16 type, u32 size, u16 attr, u32 granularityIndex, u32 managerCount, void* memory,
               bool callerMemory);
    void releasePool();
    u64 chunkUnitsFor(u32 size, u32 align) const;
    u32 chooseManager(u32 size);
    Chunk* validate(const void* p) const;
    __attribute__((always_inline)) void* allocCached(u32 size, u32 align);
    __attribute__((noinline)) void* allocSlow(u32 size, u32 align);
    __attribute__((noinline)) void freeSlow(void* p);
    void* finish(Chunk* c, u32 size, u32 align, u32 flags) const;

    // Manager level (manager lock held).
    Chunk* allocInManager(Manager& m, u32 units);
    void freeInManager(Manager& m, Chunk* c, bool keepEmpty);
    void forgetKept(Manager& m, u32 segment);
    void releaseKept(Manager& m);
    bool releaseAllKept();
    void retireTail(Manager& m);
    void insertFree(Manager& m, Chunk* c);
    void removeFree(Manager& m, Chunk* c);
    Chunk* findFree(Manager& m, u32 units);
    void markInUse(Manager& m, Chunk* c);
    Chunk* allocDirect(u32 units, u32 first, bool tryOthers);
    void freeDirect(Chunk* c, bool keepEmpty);
    void freeFromCache(ThreadCache& tc, Chunk* c);
    void freeFromCache(ThreadCache& tc, Chunk* c, u32 index);
    void sendBack(ThreadCache& tc, Chunk* c, u32 index, u32 units, bool plain);
    void sendList(ThreadCache& tc, u32 index);
    void sendOutgoing(ThreadCache& tc);
    template <class F>
    void forEachGivenBack(u32 first, F&& f);
    void pushRemote(Manager& m, u32 first, u32 last);
    void collectRemote(Manager& m);

    // Global level (global lock taken inside).
    Chunk* takeSegment(u32 minUnits, u32 wantedUnits, u32 manager);
    void returnSegment(Chunk* segment);
    void insertGlobal(Chunk* c);
    void removeGlobal(Chunk* c);

    // Statistics.
    void addUsed(s64 bytes);  // from whichever thread calls
    void addUsedCreator(s64 bytes);  // from the thread that initialised the heap
    void addUsedShared(s64 bytes, ThreadCache* tc = nullptr);  // from any other thread (with its cache)
    void unmarkAdding(ThreadCache& tc);  // lowers the cache's mark in mOthersAdding
    void addUsedLocked(s64 bytes);

    // Thread caches.
    ThreadCache* threadCache();
    ThreadCache* createThreadCache();
    Chunk* allocForCache(ThreadCache& tc, u32 units);
    void drainBin(ThreadCache& tc, u32 units, u32 keep);
    void drainCache(ThreadCache& tc);
    Chunk* takeLarge(ThreadCache& tc, u32 units, u32& flags, u32& taken);
    bool adoptRemote(ThreadCache& tc);
    bool keepGivenBack(ThreadCache& tc, Chunk* c, u32 index, u32 units);
    void collectRemoteInto(Manager& m, ThreadCache& tc);
    void keepLarge(ThreadCache& tc, Chunk* c, u32 units);
    void evictLarge(ThreadCache& tc, u32 units);
    void flushStatistics(ThreadCache& tc);

    u8* mpPool = nullptr;
    u8* mpPoolEnd = nullptr;
    u8 mOwnsPool = 0;
    u32 mRequestedSize = 0;
    u32 mPoolUnits = 0;
    u32 mManagerCount = 1;
    u32 mGranularityIndex = 0;
    u32 mGranularity = 1;
    u8 mPad = 4;
    // A 16-byte aligned request of n bytes takes (n + mUnitBias) / 16 units, header included.
    u64 mUnitBias = 4 + 2 * kUnit - 1 + kHeaderUnits * kUnit;
    // New for every initialisation; names this pool in the threads' caches.
    // Without a pool it is kNoPool, which no thread's slot ever holds.
    static constexpr u64 kNoPool = ~u64(0);
    u64 mHeapId = kNoPool;
    uintptr_t mFastLow = 0;  // the lowest user pointer of the pool
    uintptr_t mFastUnits = 0;  // user pointers lie below mFastLow + mFastUnits * kUnit
    u32 mLiveFlags = 0;  // flags word of a live chunk, the manager index left out
    u32 mCacheSlot = 0;  // this heap's entry in the threads' tables of caches
    bool mCreatorCache = false;
    std::atomic<s32> mRoundRobin{0};
    bool mAsymmetric = false;  // the creating thread's adds take no interlocked instruction
    // Set while the creating thread adds without one, and while other
    // threads add or keep their mark (their count, plus one without the
    // barrier or a pool).
    alignas(64) std::atomic<u32> mCreatorAdding{0};
    std::atomic<u32> mOthersAdding{1};

    alignas(64) mutable Lock mGlobalLock;
    ListHeader mGlobalList;
    // An index into the global list, which stays in ascending order of
    // size: per size class of the managers' lists, the first global chunk
    // of that class (kNil for none), and a bit per class that has one. An
    // insertion or a search starts at its class instead of the list's front.
    u32 mGlobalHeads[kFreeLists];
    u64 mGlobalMap[kFreeMapWords] = {};
    void resetGlobalIndex();
    // The first global chunk of the class of `units` or of a larger class.
    u32 firstGlobalFrom(u32 units) const;
    Manager mManagers[kMaxManagers];
    ThreadCache* mpCaches = nullptr;  // the threads' caches of this pool (under the cache registry lock)
};
