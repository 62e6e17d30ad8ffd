#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "engine/core/VxScalableAllocator.h"

namespace scalable_allocator_test {

namespace {
using Chunk = VxScalableAllocator::Chunk;

u32 unitsOf(const Chunk* c) { return c->mSizeWord >> 1; }
u32 managerOf(const Chunk* c) { return (c->mFlags >> 2) & 0x1F; }
uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Everything the lists and counters of a heap say, for before/after comparisons.
struct Snapshot {
    std::vector<u32> global;
    std::vector<VxScalableAllocator::ManagerInfo> managers;
    u32 used = 0;

    explicit Snapshot(const VxScalableAllocator& h) {
        global.resize(h.getGlobalFreeSizes(nullptr, 0));
        h.getGlobalFreeSizes(global.data(), static_cast<u32>(global.size()));
        for (u32 i = 0; i < h.getManagerCount(); ++i) managers.push_back(h.getManagerInfo(i));
        used = h.mUsedSize;
    }
    bool operator==(const Snapshot& o) const {
        if (global != o.global || used != o.used || managers.size() != o.managers.size()) return false;
        for (size_t i = 0; i < managers.size(); ++i) {
            const auto &a = managers[i], &b = o.managers[i];
            if (a.mInUseCount != b.mInUseCount || a.mInUseUnits != b.mInUseUnits || a.mFreeCount != b.mFreeCount ||
                a.mFreeUnits != b.mFreeUnits || a.mBytesInUse != b.mBytesInUse)
                return false;
        }
        return true;
    }
};

void expectWhole(const VxScalableAllocator& h) {
    EXPECT_TRUE(h.verify());
    EXPECT_EQ(h.getGlobalFreeCount(), 1u);
    EXPECT_EQ(h.getGlobalFreeUnits(), h.getPoolUnits());
    EXPECT_EQ(h.mUsedSize, 0u);
    for (u32 i = 0; i < h.getManagerCount(); ++i) {
        auto m = h.getManagerInfo(i);
        EXPECT_EQ(m.mInUseCount, 0u);
        EXPECT_EQ(m.mBytesInUse, 0u);
        EXPECT_EQ(m.mFreeCount, 0u);
    }
}
}  // namespace

TEST(VxScalableAllocatorTest, InitialisationSettings) {
    VxScalableAllocator h;
    EXPECT_EQ(h.alloc(16, 16), nullptr);  // no pool before an initialiser
    ASSERT_TRUE(h.init("Plain", 0, 1000001, 6));
    EXPECT_EQ(h.mTotalSize, 1000016u);  // rounded up to 16
    EXPECT_EQ(h.getPoolUnits(), 1000016u / 16);
    EXPECT_EQ(h.getManagerCount(), 8u);
    EXPECT_EQ(h.getGranularity(), 4096u);
    EXPECT_EQ(h.getPad(), 4u);
    EXPECT_TRUE(h.ownsMemory());
    for (u32 i = 0; i < 8; ++i) {
        auto m = h.getManagerInfo(i);
        EXPECT_EQ(m.mIndex, i + 1);
        EXPECT_EQ(std::string(m.mName), "Manager-" + std::to_string(i + 1));
    }
    expectWhole(h);
    EXPECT_EQ(h.allocTop(16, 16), nullptr);

    VxScalableAllocator few;
    ASSERT_TRUE(few.initHeap("Few", 0, 4096, VxAllocator::ATTR_PAD8, 0, 3));
    EXPECT_EQ(few.getPad(), 8u);
    EXPECT_EQ(few.getGranularity(), 1u);
    EXPECT_EQ(std::string(few.getManagerInfo(7).mName), "Manager-8");  // all eight are named

    VxScalableAllocator empty;
    ASSERT_TRUE(empty.initHeap("Empty", 0, 0, 0, 6, 8));
    EXPECT_FALSE(empty.hasPool());
    EXPECT_EQ(empty.alloc(1, 16), nullptr);
    empty.free(&empty);
    VxScalableAllocator never;
    std::thread([&] {  // a thread that has no cache for either
        EXPECT_EQ(empty.alloc(1, 16), nullptr);
        EXPECT_EQ(never.alloc(1, 16), nullptr);
        alignas(16) u8 block[64] = {};
        empty.free(block + 48);
        never.free(block + 48);
    })
        .join();

    VxScalableAllocator bad;
    EXPECT_FALSE(bad.initHeap("Bad", 0, 4096, 0, 9, 8));
    EXPECT_FALSE(bad.initHeap("Bad", 0, 4096, 0, 0, 0));
    EXPECT_FALSE(bad.initHeap("Bad", 0, 4096, 0, 0, 9));
    EXPECT_FALSE(bad.initHeap("Bad", 7, 4096, 0, 0, 1));  // memory kind the helper refuses
    EXPECT_FALSE(bad.hasPool());
}

TEST(VxScalableAllocatorTest, WorkedRequestFigures) {
    VxScalableAllocator h;
    ASSERT_TRUE(h.initHeap("Figures", 0, 1 << 20, 6, 6, 8));
    u8* p = static_cast<u8*>(h.alloc(100, 16));
    ASSERT_NE(p, nullptr);
    const Chunk* c = h.getChunk(p);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(unitsOf(c), 11u);  // 176 bytes, header included
    EXPECT_EQ(addr(p) - addr(c), 48u);
    u32 back;
    std::memcpy(&back, p - 4, 4);
    EXPECT_EQ(back, 48u);
    EXPECT_EQ(h.getSize(p), 100u);
    EXPECT_EQ(h.mUsedSize, 176u);
    EXPECT_EQ(h.mMaxUsedSize, 176u);
    EXPECT_EQ(c->mFlags & 3, 1u);
    EXPECT_EQ(c->mFlags >> 26, h.getAllocatorIndex() & 0x3F);
    std::memset(p, 0xEE, 100);

    // Alignment 64: the back offset sits in the word before the pointer.
    u8* q = static_cast<u8*>(h.alloc(200, 64));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(addr(q) % 64, 0u);
    const Chunk* cq = h.getChunk(q);
    ASSERT_NE(cq, nullptr);
    std::memcpy(&back, q - 4, 4);
    EXPECT_EQ(back, addr(q) - addr(cq));
    const u32 qUnits = unitsOf(cq);
    EXPECT_EQ(qUnits, ((200u + 4 + 127) & ~63u) / 16 + 3);
    EXPECT_LE(addr(q) + 200, addr(cq) + unitsOf(cq) * 16);
    EXPECT_EQ(h.getSize(q), 200u);
    EXPECT_EQ(h.mUsedSize, 176u + qUnits * 16);

    for (u32 align : {128u, 4096u}) {
        void* r = h.alloc(10, align);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(addr(r) % align, 0u);
        h.free(r);
    }
    h.free(p);
    h.free(q);
    EXPECT_EQ(h.mMaxUsedSize, 176u + qUnits * 16 + (((10u + 4 + 2 * 4096 - 1) & ~4095u) / 16 + 3) * 16);
    expectWhole(h);
}

TEST(VxScalableAllocatorTest, PadOfEightWithItsAttribute) {
    struct Case {
        u16 attr;
        u32 size;
        u32 units;
    } cases[] = {
        {0, 105, 11},
        {VxAllocator::ATTR_PAD8, 105, 12},
        {0, 0, 5},
        {VxAllocator::ATTR_PAD8, 0, 5},
        {0, 12, 5},
        {0, 13, 6},
        {VxAllocator::ATTR_PAD8, 8, 5},
        {VxAllocator::ATTR_PAD8, 9, 6},
    };
    for (const Case& k : cases) {
        VxScalableAllocator h;
        ASSERT_TRUE(h.initHeap("Pad", 0, 1 << 16, k.attr, 6, 8));
        void* p = h.alloc(k.size, 16);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(unitsOf(h.getChunk(p)), k.units) << "size " << k.size << " attr " << k.attr;
        h.free(p);
    }
}

TEST(VxScalableAllocatorTest, SystemSettingsGiveExactSegments) {
    VxScalableAllocator h;
    ASSERT_TRUE(h.initHeap("System", 4, 1 << 20, 6, 0, 1));
    u32 pool = h.getPoolUnits();
    std::vector<void*> ptrs;
    u32 taken = 0;
    for (u32 size : {1u, 100u, 1000u, 64u, 5000u}) {
        void* p = h.alloc(size, 16);
        ASSERT_NE(p, nullptr);
        const Chunk* c = h.getChunk(p);
        EXPECT_EQ(managerOf(c), 1u);
        u32 a = ((size + 4 + 31) & ~15u) / 16;
        taken += a + 6;  // the segment: its header and the chunk, nothing more
        EXPECT_EQ(unitsOf(c), a + 3);
        EXPECT_EQ(h.getGlobalFreeUnits(), pool - taken);
        EXPECT_EQ(h.getManagerInfo(0).mFreeCount, 0u);  // no tails
        ptrs.push_back(p);
    }
    EXPECT_TRUE(h.verify());
    // Freed out of order: each segment goes back and merges with its free neighbours.
    for (size_t i : {1u, 3u, 0u, 4u, 2u}) h.free(ptrs[i]);
    expectWhole(h);
}

TEST(VxScalableAllocatorTest, ManagerChoiceAndAllocationFromAManager) {
    VxScalableAllocator h;
    ASSERT_TRUE(h.initHeap("Choice", 0, 1 << 22, 6, 6, 8));
    std::vector<void*> ptrs;
    for (u32 size : {1u, 32u, 63u}) {
        void* p = h.alloc(size, 16);
        EXPECT_EQ(managerOf(h.getChunk(p)), 8u) << "small requests share the last manager";
        ptrs.push_back(p);
    }
    std::vector<int> hits(9, 0);
    for (u32 i = 0; i < 70; ++i) {
        void* p = h.alloc(64 + i * 16, 16);
        u32 m = managerOf(h.getChunk(p));
        ASSERT_GE(m, 1u);
        ASSERT_LE(m, 7u);
        ++hits[m];
        ptrs.push_back(p);
    }
    for (u32 m = 1; m <= 7; ++m) EXPECT_GT(hits[m], 0) << "manager " << m;

    for (u32 i = 0; i < 8; ++i) {
        void* p = h.allocFromManager(500, i, 16, 0, 0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(managerOf(h.getChunk(p)), i + 1);
        ptrs.push_back(p);
    }
    EXPECT_EQ(h.allocFromManager(16, 8, 16, 0, 0), nullptr);
    EXPECT_TRUE(h.verify());
    for (void* p : ptrs) h.free(p);
    expectWhole(h);
}

TEST(VxScalableAllocatorTest, SplitRulesAtBothLevels) {
    // A free chunk whose rest would be under 4 units is given whole.
    VxScalableAllocator h;
    ASSERT_TRUE(h.initHeap("Split", 0, 1 << 20, 6, 6, 2));
    void* a = h.allocFromManager(180, 0, 16, 0, 0);  // 16 units
    void* b = h.allocFromManager(180, 0, 16, 0, 0);  // keeps a's chunk from merging
    u32 aUnits = unitsOf(h.getChunk(a));
    ASSERT_EQ(aUnits, 16u);
    h.free(a);
    void* c = h.allocFromManager(130, 0, 16, 0, 0);  // 13 units: a rest of 3
    ASSERT_EQ(c, a);
    EXPECT_EQ(unitsOf(h.getChunk(c)), 16u);
    EXPECT_EQ(h.mUsedSize, 2 * 16u * 16);
    h.free(c);
    void* d = h.allocFromManager(115, 0, 16, 0, 0);  // 12 units: a rest of 4 is split off
    ASSERT_EQ(d, a);
    EXPECT_EQ(unitsOf(h.getChunk(d)), 12u);
    EXPECT_TRUE(h.verify());
    h.free(d);
    h.free(b);
    expectWhole(h);

    // A global chunk whose excess is under the granularity is taken whole.
    VxScalableAllocator g;
    ASSERT_TRUE(g.initHeap("Global", 0, (4096 + 100) * 16, 6, 6, 8));
    void* p = g.alloc(100, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(g.getGlobalFreeCount(), 0u);
    g.free(p);
    expectWhole(g);

    // With a granularity of one unit the excess must reach 3 units.
    VxScalableAllocator s;
    ASSERT_TRUE(s.initHeap("One", 0, (14 + 2) * 16, 6, 0, 1));
    void* e = s.alloc(100, 16);  // a = 8: a segment of 14 units, 2 left
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(s.getGlobalFreeCount(), 0u);
    s.free(e);
    expectWhole(s);
}

TEST(VxScalableAllocatorTest, AllFreedPoolEndsAsOneChunk) {
    VxScalableAllocator h;
    ASSERT_TRUE(h.initHeap("Churn", 0, 8 << 20, 6, 6, 8));
    std::mt19937 rng(7);
    std::vector<std::pair<u8*, u32>> live;
    u64 expected = 0;
    for (int round = 0; round < 4000; ++round) {
        if (live.empty() || rng() % 3 != 0) {
            u32 size = rng() % 3 == 0 ? rng() % 20000 : rng() % 300;
            u32 align = 16u << (rng() % 3);
            u8* p = static_cast<u8*>(h.alloc(size, align));
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(addr(p) % align, 0u);
            std::memset(p, static_cast<int>(round), size);
            live.emplace_back(p, size);
            expected += unitsOf(h.getChunk(p)) * 16;
        } else {
            size_t i = rng() % live.size();
            auto [p, size] = live[i];
            ASSERT_EQ(h.getSize(p), size);
            expected -= unitsOf(h.getChunk(p)) * 16;
            h.free(p);
            live[i] = live.back();
            live.pop_back();
        }
        ASSERT_EQ(h.mUsedSize, expected);
    }
    ASSERT_TRUE(h.verify());
    u64 perManager = 0;
    for (u32 i = 0; i < 8; ++i) perManager += h.getManagerInfo(i).mBytesInUse;
    EXPECT_EQ(perManager, expected);
    std::shuffle(live.begin(), live.end(), rng);
    for (auto [p, size] : live) h.free(p);
    expectWhole(h);
    EXPECT_GE(h.mMaxUsedSize, expected);
}

TEST(VxScalableAllocatorTest, GlobalHolesOfManySizesStayInOrderAndAreFound) {
    // Segments of one granularity (4 KB) for requests up to 64 KB, freed in
    // random order: the global list holds holes of many sizes, several of a
    // size class and of a size, which each segment request searches and
    // each returned segment joins. verify() checks the order and the list's
    // index of size classes.
    VxScalableAllocator h;
    ASSERT_TRUE(h.initHeap("Holes", 0, 16 << 20, 6, 1, 8));
    std::mt19937 rng(11);
    std::vector<u8*> live;
    u32 mostHoles = 0;
    for (int round = 0; round < 3000; ++round) {
        if (live.size() < 40 || rng() % 2 == 0) {
            u8* p = static_cast<u8*>(h.alloc(1 + rng() % 65536, 16));
            ASSERT_NE(p, nullptr) << round;
            live.push_back(p);
        } else {
            const size_t i = rng() % live.size();
            h.free(live[i]);
            live[i] = live.back();
            live.pop_back();
        }
        mostHoles = std::max(mostHoles, h.getGlobalFreeCount());
        if (round % 25 == 0) {
            ASSERT_TRUE(h.verify()) << round;
        }
    }
    EXPECT_GT(mostHoles, 20u);
    const Snapshot s(h);
    EXPECT_TRUE(std::is_sorted(s.global.begin(), s.global.end()));
    for (u8* p : live) h.free(p);
    expectWhole(h);
}

TEST(VxScalableAllocatorTest, ExhaustionReturnsNullAndChangesNothing) {
    for (u32 granularity : {0u, 1u, 6u}) {
        VxScalableAllocator h;
        ASSERT_TRUE(h.initHeap("Small", 0, 64 * 1024, 6, granularity, 4));
        std::vector<void*> ptrs;
        std::mt19937 rng(granularity);
        for (;;) {
            u32 size = 16 + rng() % 2000;
            Snapshot before(h);
            void* p = h.alloc(size, 16);
            if (!p) {
                EXPECT_TRUE(Snapshot(h) == before) << "granularity " << granularity;
                break;
            }
            ptrs.push_back(p);
        }
        EXPECT_GT(ptrs.size(), 10u);
        Snapshot full(h);
        EXPECT_EQ(h.alloc(60000, 16), nullptr);
        EXPECT_EQ(h.allocFromManager(60000, 2, 16, 0, 0), nullptr);
        EXPECT_TRUE(Snapshot(h) == full);
        EXPECT_TRUE(h.verify());
        // Freeing one makes room again for a request of its size.
        u32 size = h.getSize(ptrs.back());
        h.free(ptrs.back());
        ptrs.pop_back();
        void* again = h.alloc(size, 16);
        EXPECT_NE(again, nullptr);
        ptrs.push_back(again);
        for (void* p : ptrs) h.free(p);
        expectWhole(h);
    }
}

TEST(VxScalableAllocatorTest, AFittingChunkDeepInItsListIsFound) {
    // One manager, one segment that is the whole pool, every unit in use.
    VxScalableAllocator h;
    ASSERT_TRUE(h.initHeap("Deep", 0, 4096 * 16, 6, 6, 1));
    void* wide = h.alloc(480, 16);  // 35 units
    std::vector<void*> narrow, fill;
    fill.push_back(h.alloc(100, 16));
    for (int i = 0; i < 4; ++i) {
        narrow.push_back(h.alloc(470, 16));  // 34 units, the same free list as 35
        fill.push_back(h.alloc(100, 16));
    }
    ASSERT_EQ(unitsOf(h.getChunk(wide)), 35u);
    ASSERT_EQ(unitsOf(h.getChunk(narrow[0])), 34u);
    while (void* p = h.alloc(16, 16)) fill.push_back(p);
    EXPECT_EQ(h.getGlobalFreeCount(), 0u);
    // The wide chunk goes to the list first, so it ends up fifth.
    h.free(wide);
    for (void* p : narrow) h.free(p);
    EXPECT_EQ(h.alloc(480, 16), wide);
    EXPECT_EQ(h.alloc(480, 16), nullptr);
    EXPECT_TRUE(h.verify());
    h.free(wide);
    for (void* p : fill) h.free(p);
    expectWhole(h);
}

TEST(VxScalableAllocatorTest, BadRequestsGiveNull) {
    VxScalableAllocator h;
    ASSERT_TRUE(h.initHeap("Bad", 0, 1 << 20, 6, 6, 8));
    Snapshot before(h);
    EXPECT_EQ(h.alloc(0xFFFFFFFFu, 16), nullptr);
    EXPECT_EQ(h.alloc(0xFFFFFFF0u, 0x80000000u), nullptr);
    EXPECT_EQ(h.alloc(16, 0x80000000u), nullptr);
    EXPECT_EQ(h.alloc(16, 24), nullptr);  // not a power of two
    EXPECT_EQ(h.alloc(1 << 20, 16), nullptr);  // larger than the pool
    EXPECT_TRUE(Snapshot(h) == before);
    void* p = h.alloc(16, 0);  // alignment 0 counts as 16
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(addr(p) % 16, 0u);
    h.free(p);
    expectWhole(h);
}

// The same refusals whether the free goes to the managers or would land in
// the thread's cache; a copy of a live header inside a chunk, naming no
// manager of the heap, is refused too.
TEST(VxScalableAllocatorTest, RefusesForeignFreeAndRepeatedFrees) {
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "with a cache" : "on the managers");
        VxScalableAllocator h, other;
        ASSERT_TRUE(h.initHeap("Mine", 0, 1 << 20, 6, 6, 2));
        ASSERT_TRUE(other.initHeap("Other", 0, 1 << 20, 6, 6, 2));
        h.setCreatorCache(cached);
        u8* p = static_cast<u8*>(h.allocFromManager(100, 0, 16, 0, 0));
        u8* q = static_cast<u8*>(h.allocFromManager(100, 0, 16, 0, 0));
        u8* foreign = static_cast<u8*>(other.alloc(100, 16));
        ASSERT_TRUE(p && q && foreign);
        alignas(16) u8 stack[64] = {};

        Snapshot before(h);
        h.free(stack + 16);  // not in the pool
        h.free(foreign);  // another heap's allocation
        h.free(p + 16);  // inside a chunk
        h.free(p + 1);  // misaligned
        h.free(p + 8);
        h.free(p - 48);  // a chunk header
        for (u32 manager : {0u, 3u}) {
            Chunk fake;
            std::memcpy(&fake, p - sizeof(Chunk), sizeof(Chunk));
            fake.mFlags = (fake.mFlags & ~(0x1Fu << 2)) | (manager << 2);
            std::memcpy(p + 16, &fake, sizeof(Chunk));
            h.free(p + 16 + sizeof(Chunk));
        }
        EXPECT_TRUE(Snapshot(h) == before);
        EXPECT_EQ(h.getSize(p + 16), 0u);
        EXPECT_EQ(h.getSize(stack + 16), 0u);
        EXPECT_EQ(h.getSize(nullptr), 0u);

        h.free(p);
        Snapshot once(h);
        h.free(p);  // twice: the chunk is on a free list or in the cache now
        EXPECT_TRUE(Snapshot(h) == once);
        EXPECT_EQ(h.getSize(p), 0u);
        h.free(q);  // without a cache p's free chunk absorbs q; p's old header is no chunk of its own
        Snapshot merged(h);
        h.free(q);
        h.free(p);
        EXPECT_TRUE(Snapshot(h) == merged);
        h.flushThreadCache();
        expectWhole(h);
        other.free(foreign);
    }
}

TEST(VxScalableAllocatorTest, CallerMemoryIsNotOwned) {
    alignas(16) static u8 memory[256 * 1024];
    VxScalableAllocator h;
    EXPECT_FALSE(h.initWithMemory("Odd", memory + 8, 4096, 0, 0, 1));
    EXPECT_FALSE(h.initWithMemory("Null", nullptr, 4096, 0, 0, 1));
    ASSERT_TRUE(h.initWithMemory("Caller", memory, sizeof(memory), 0, 1, 4));
    EXPECT_FALSE(h.ownsMemory());
    EXPECT_EQ(h.getType(), 0u);
    u8* p = static_cast<u8*>(h.alloc(1000, 16));
    ASSERT_NE(p, nullptr);
    EXPECT_GE(p, memory);
    EXPECT_LT(p, memory + sizeof(memory));
    h.free(p);
    expectWhole(h);
}

namespace {
// Threads other than the heap's initialiser go through their caches.
void churn(VxScalableAllocator& h, u32 seed, int rounds, u32 maxSize, std::vector<void*>& handOff, std::mutex& handLock,
           std::atomic<int>& failures) {
    std::mt19937 rng(seed);
    std::vector<std::pair<u8*, u32>> live;
    for (int i = 0; i < rounds; ++i) {
        u32 size = rng() % maxSize;
        u8* p = static_cast<u8*>(h.alloc(size, 16u << (rng() % 2)));
        if (!p) {
            ++failures;
            continue;
        }
        u8 mark = static_cast<u8>(seed + i);
        std::memset(p, mark, size);
        live.emplace_back(p, size | (u32(mark) << 24));
        if (live.size() > 64 || rng() % 4 == 0) {
            size_t k = rng() % live.size();
            auto [q, tagged] = live[k];
            live[k] = live.back();
            live.pop_back();
            u32 qs = tagged & 0xFFFFFF;
            if (h.getSize(q) != qs || (qs && q[qs - 1] != static_cast<u8>(tagged >> 24))) ++failures;
            if (rng() % 2) {
                h.free(q);
            } else {
                std::lock_guard<std::mutex> lock(handLock);
                handOff.push_back(q);  // freed later by another thread
            }
        }
        if (i % 64 == 0) {
            std::vector<void*> mine;
            {
                std::lock_guard<std::mutex> lock(handLock);
                mine.swap(handOff);
            }
            for (void* q : mine) h.free(q);
        }
    }
    for (auto [q, tagged] : live) h.free(q);
}

// The creating thread's churn beside the workers: small chunks, at most 32
// held at once; what it still holds at the end is returned.
std::vector<void*> churnOnTheCreatingThread(VxScalableAllocator& h, std::atomic<int>& failures) {
    std::vector<void*> live;
    for (u32 i = 0; i < 400000; ++i) {
        if (live.size() < 32) {
            live.push_back(h.alloc(16 + i % 500, 16));
            if (!live.back()) ++failures;
        } else {
            h.free(live[i % live.size()]);
            live[i % live.size()] = live.back();
            live.pop_back();
        }
    }
    return live;
}
}  // namespace

TEST(VxScalableAllocatorTest, ManyThreadsWithCrossThreadFrees) {
    for (u32 managers : {8u, 3u, 1u}) {
        VxScalableAllocator h;
        ASSERT_TRUE(h.initHeap("Stress", 0, 64 << 20, 6, managers == 1 ? 0 : 6, managers));
        std::vector<void*> handOff;
        std::mutex handLock;
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (u32 t = 0; t < 8; ++t)
            threads.emplace_back(churn, std::ref(h), t * 97 + managers, 20000, t % 2 ? 300u : 5000u, std::ref(handOff),
                                 std::ref(handLock), std::ref(failures));
        // The initialising thread takes part too.
        churn(h, 1234, 5000, 2000, handOff, handLock, failures);
        for (auto& t : threads) t.join();
        for (void* q : handOff) h.free(q);
        EXPECT_EQ(failures.load(), 0);
        expectWhole(h);
        EXPECT_GT(h.mMaxUsedSize, 0u);
        EXPECT_LE(h.mMaxUsedSize, h.mTotalSize);
    }
}

TEST(VxScalableAllocatorTest, StatisticsOfAThreadAreExactOnceFlushed) {
    VxScalableAllocator h;
    ASSERT_TRUE(h.initHeap("Worker", 0, 1 << 20, 6, 6, 8));
    std::vector<void*> ptrs;
    std::thread worker([&] {
        for (int i = 0; i < 10; ++i) ptrs.push_back(h.alloc(100, 16));
        h.free(ptrs.back());
        ptrs.pop_back();
        h.flushThreadCache();
        EXPECT_EQ(h.mUsedSize, 9u * 176);
        u32 inUse = 0;
        for (u32 i = 0; i < 8; ++i) inUse += h.getManagerInfo(i).mBytesInUse;
        EXPECT_EQ(inUse, 9u * 176);
    });
    worker.join();
    EXPECT_EQ(h.mUsedSize, 9u * 176);
    EXPECT_TRUE(h.verify());
    for (void* p : ptrs) h.free(p);  // freed by the initialising thread
    expectWhole(h);
}

TEST(VxScalableAllocatorTest, ThreadOutlivesItsHeap) {
    std::mutex lock;
    std::condition_variable cv;
    int step = 0;
    auto waitFor = [&](int s) {
        std::unique_lock<std::mutex> l(lock);
        cv.wait(l, [&] { return step >= s; });
    };
    auto advance = [&] {
        std::lock_guard<std::mutex> l(lock);
        ++step;
        cv.notify_all();
    };
    auto first = std::make_unique<VxScalableAllocator>();
    ASSERT_TRUE(first->initHeap("First", 0, 1 << 20, 6, 6, 8));
    u32 slot = first->getAllocatorIndex();
    std::unique_ptr<VxScalableAllocator> second;
    bool secondOk = false;
    std::thread worker([&] {
        void* p = first->alloc(64, 16);
        first->free(p);  // cached in this thread
        advance();  // 1: the heap may go
        waitFor(2);  // a new heap has the same slot
        void* q = second->alloc(64, 16);
        secondOk = q != nullptr;
        second->free(q);
    });
    waitFor(1);
    first.reset();
    second = std::make_unique<VxScalableAllocator>();
    ASSERT_TRUE(second->initHeap("Second", 0, 1 << 20, 6, 6, 8));
    EXPECT_EQ(second->getAllocatorIndex(), slot);
    advance();
    worker.join();
    EXPECT_TRUE(secondOk);
    expectWhole(*second);
}

TEST(VxScalableAllocatorTest, AWorkersCacheGoesBackBeforeARequestFails) {
    VxScalableAllocator h;
    ASSERT_TRUE(h.initHeap("Reuse", 0, 1 << 20, 6, 6, 4));
    std::thread worker([&] {
        // Small and large chunks freed by this thread stay in its cache or
        // with its manager as kept empty segments...
        std::vector<void*> ptrs;
        for (u32 size : {100u, 3000u, 20000u, 150000u}) {
            for (int i = 0; i < 3; ++i) ptrs.push_back(h.alloc(size, 16));
        }
        for (void* p : ptrs) ASSERT_NE(p, nullptr);
        for (void* p : ptrs) h.free(p);
        // ...and a request that needs the whole pool still gets it.
        void* big = h.alloc(h.mTotalSize - 256 * 16, 16);
        EXPECT_NE(big, nullptr);
        h.free(big);
    });
    worker.join();
    expectWhole(h);
}

TEST(VxScalableAllocatorTest, ASmallHeapsCacheHoldsLittle) {
    // A thread that stays alive with a full cache leaves most of a 1 MB heap
    // to the others.
    VxScalableAllocator h;
    ASSERT_TRUE(h.initHeap("Area", 3, 1 << 20, 6, 6, 8));
    std::mutex lock;
    std::condition_variable cv;
    bool cached = false, done = false;
    std::thread worker([&] {
        std::vector<void*> ptrs;
        for (int round = 0; round < 20; ++round) {
            for (u32 size = 16; size <= 8000; size += 48) ptrs.push_back(h.alloc(size, 16));
            for (void* p : ptrs) h.free(p);
            ptrs.clear();
        }
        std::unique_lock<std::mutex> l(lock);
        cached = true;
        cv.notify_all();
        cv.wait(l, [&] { return done; });
    });
    {
        std::unique_lock<std::mutex> l(lock);
        cv.wait(l, [&] { return cached; });
    }
    u64 got = 0;
    std::vector<void*> mine;
    while (void* p = h.alloc(4000, 16)) {
        mine.push_back(p);
        got += 4000;
    }
    EXPECT_GT(got, (1u << 20) * 9 / 10);
    for (void* p : mine) h.free(p);
    {
        std::lock_guard<std::mutex> l(lock);
        done = true;
        cv.notify_all();
    }
    worker.join();
    expectWhole(h);
}

// One worker frees the large chunks of another, more than its cache keeps,
// and stays alive: what it lets go goes back to the first one's manager,
// whose next requests find it there. Every chunk is handed out once (the
// marks of all that are live stay intact), and the pool ends whole.
TEST(VxScalableAllocatorTest, LargeChunksFreedForAnotherThreadServeItsNextRequests) {
    VxScalableAllocator h;
    ASSERT_TRUE(h.initHeap("Handed", 0, 8 << 20, 6, 6, 4));  // a cache keeps 64 KB of large chunks
    std::mutex lock;
    std::condition_variable cv;
    std::vector<void*> handed;
    bool freed = false, done = false;
    std::atomic<int> failures{0};
    auto size = [](u32 i) { return 8000 + i * 16; };  // each size once
    std::thread owner([&] {
        std::vector<void*> first;
        for (u32 i = 0; i < 40; ++i) first.push_back(h.alloc(size(i), 16));
        std::thread freer([&] {
            for (void* p : first) h.free(p);
            std::unique_lock<std::mutex> l(lock);
            freed = true;
            cv.notify_all();
            cv.wait(l, [&] { return done; });
        });
        {
            std::unique_lock<std::mutex> l(lock);
            cv.wait(l, [&] { return freed; });
        }
        std::vector<u8*> again;
        for (u32 round = 0; round < 2; ++round) {
            for (u32 i = 0; i < 40; ++i) {
                u8* p = static_cast<u8*>(h.alloc(size(i), 16));
                if (!p || h.getSize(p) != size(i)) {
                    ++failures;
                    continue;
                }
                std::memset(p, static_cast<int>(again.size() + 1), size(i));
                again.push_back(p);
            }
        }
        for (size_t k = 0; k < again.size(); ++k) {
            const u32 n = h.getSize(again[k]);
            for (u32 b = 0; b < n; b += 997)
                if (again[k][b] != static_cast<u8>(k + 1)) ++failures;
            if (again[k][n - 1] != static_cast<u8>(k + 1)) ++failures;
        }
        for (u8* p : again) h.free(p);
        {
            std::lock_guard<std::mutex> l(lock);
            done = true;
            cv.notify_all();
        }
        freer.join();
    });
    owner.join();
    EXPECT_EQ(failures.load(), 0);
    expectWhole(h);
}

// Large chunks that one thread frees for another go back to the thread
// that allocated them: the freeing thread's next requests of those sizes
// get other chunks, the allocating thread's own next requests get them.
// Freeing them again on the way is refused. With alignment 16 the list
// travels as one entry, with 64 linked.
TEST(VxScalableAllocatorTest, LargeChunksFreedOnAnotherThreadGoBackToTheirOwner) {
    for (u32 align : {16u, 64u}) {
        SCOPED_TRACE(align);
        VxScalableAllocator h;
        ASSERT_TRUE(h.initHeap("Owner", 0, 64 << 20, 6, 6, 4));
        auto size = [](u32 i) { return 5000 + i * 16; };  // a full list of eight sizes, each once
        std::vector<void*> first;
        std::vector<void*> freersOwn;
        std::thread owner([&] {
            for (u32 i = 0; i < 8; ++i) first.push_back(h.alloc(size(i), align));
            std::thread freer([&] {
                for (void* p : first) h.free(p);
                for (void* p : first) h.free(p);  // refused
                for (u32 i = 0; i < 8; ++i) freersOwn.push_back(h.alloc(size(i), align));
                for (void* p : freersOwn) h.free(p);
            });
            freer.join();
            std::vector<void*> again;
            for (u32 i = 0; i < 8; ++i) again.push_back(h.alloc(size(i), align));
            for (u32 i = 0; i < 8; ++i) {
                EXPECT_EQ(again[i], first[i]) << "size " << size(i);
                EXPECT_EQ(h.getSize(again[i]), size(i));
                EXPECT_EQ(reinterpret_cast<uintptr_t>(again[i]) % align, 0u);
            }
            for (void* p : again) h.free(p);
        });
        owner.join();
        for (void* p : freersOwn) EXPECT_EQ(std::find(first.begin(), first.end(), p), first.end());
        expectWhole(h);
    }
}

// Fewer chunks than a list holds wait on the freeing thread; they are not
// live there (a second free is refused) and go back when the thread ends,
// flushes its cache, or asks for more than the pool has left without them.
TEST(VxScalableAllocatorTest, LargeChunksOnTheirWayBackAreGivenBack) {
    enum class Then { End, Flush, AskForThePool };
    for (Then then : {Then::End, Then::Flush, Then::AskForThePool}) {
        SCOPED_TRACE(static_cast<int>(then));
        VxScalableAllocator h;
        ASSERT_TRUE(h.initHeap("Pending", 0, 64 << 20, 6, 6, 4));
        std::vector<void*> chunks;
        std::thread owner([&] {
            for (int i = 0; i < 3; ++i) chunks.push_back(h.alloc(5000, 16));
        });
        owner.join();
        std::thread freer([&] {
            for (void* p : chunks) h.free(p);
            EXPECT_EQ(h.getSize(chunks[0]), 0u);
            h.free(chunks[0]);  // refused: it waits to go back
            if (then == Then::Flush) {
                h.flushThreadCache();
                EXPECT_EQ(h.mUsedSize, 0u);
                EXPECT_TRUE(h.verify());
            } else if (then == Then::AskForThePool) {
                void* big = h.alloc(h.mTotalSize - 256 * 16, 16);
                EXPECT_NE(big, nullptr);
                h.free(big);
            }
        });
        freer.join();
        expectWhole(h);
    }
}

TEST(VxScalableAllocatorTest, LargeChunkChurnOnAWorkerEndsWhole) {
    VxScalableAllocator h;
    ASSERT_TRUE(h.initHeap("Large", 0, 32 << 20, 6, 6, 2));
    std::thread worker([&] {
        std::mt19937 rng(3);
        std::vector<void*> live(64, nullptr);
        for (int i = 0; i < 20000; ++i) {
            size_t k = rng() % live.size();
            h.free(live[k]);
            u32 size = rng() % 4 == 0 ? 60000 + rng() % 200000 : 4000 + rng() % 60000;
            live[k] = h.alloc(size, 16u << (rng() % 3));
            ASSERT_NE(live[k], nullptr);
            static_cast<u8*>(live[k])[size - 1] = 1;
        }
        for (void* p : live) h.free(p);
    });
    worker.join();
    expectWhole(h);
}

TEST(VxScalableAllocatorTest, CreatingThreadWithACacheKeepsExactStatistics) {
    VxScalableAllocator h;
    ASSERT_TRUE(h.initHeap("Creator", 0, 1 << 20, 6, 6, 8));
    h.setCreatorCache(true);
    std::vector<void*> ptrs;
    for (int i = 0; i < 10; ++i) {
        ptrs.push_back(h.alloc(100, 16));
        ASSERT_NE(ptrs.back(), nullptr);
        EXPECT_EQ(h.mUsedSize, static_cast<u32>(ptrs.size()) * 176);
    }
    void* last = ptrs.back();
    h.free(last);
    ptrs.pop_back();
    EXPECT_EQ(h.mUsedSize, 9u * 176);
    EXPECT_EQ(h.mMaxUsedSize, 10u * 176);
    // The chunk waits in the cache, still in use for its manager, and
    // serves the next request of its size.
    u32 inUse = 0;
    for (u32 i = 0; i < 8; ++i) inUse += h.getManagerInfo(i).mInUseCount;
    EXPECT_GE(inUse, 10u);
    EXPECT_TRUE(h.verify());
    void* again = h.alloc(100, 16);
    EXPECT_EQ(again, last);
    EXPECT_EQ(h.mUsedSize, 10u * 176);
    h.free(again);
    // Turned off, the cache goes back and the thread works on the managers.
    h.setCreatorCache(false);
    for (void* p : ptrs) h.free(p);
    EXPECT_EQ(h.mUsedSize, 0u);
    expectWhole(h);
    void* direct = h.alloc(100, 16);
    inUse = 0;
    for (u32 i = 0; i < 8; ++i) inUse += h.getManagerInfo(i).mInUseCount;
    EXPECT_EQ(inUse, 1u);
    h.free(direct);
    expectWhole(h);
}

// The creating thread's adds, without an interlocked instruction, and other
// threads' adds at once: none may be lost. The workers flush after every
// request and free, so that their adds meet the creating thread's often.
TEST(VxScalableAllocatorTest, CreatingThreadsAddsMeetOtherThreadsAdds) {
    VxScalableAllocator h;
    ASSERT_TRUE(h.initHeap("Meeting", 0, 8 << 20, 6, 6, 8));
    h.setCreatorCache(true);
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (u32 t = 0; t < 3; ++t)
        workers.emplace_back([&, t] {
            for (u32 i = 0; !stop.load(std::memory_order_relaxed) || i < 2000; ++i) {
                void* p = h.alloc(64 + (i + t) % 900, 16);
                if (!p) ++failures;
                h.flushThreadCache();
                h.free(p);
                h.flushThreadCache();
            }
        });
    std::vector<void*> live = churnOnTheCreatingThread(h, failures);
    stop = true;
    for (auto& w : workers) w.join();
    for (void* p : live) h.free(p);
    EXPECT_EQ(failures.load(), 0);
    h.setCreatorCache(false);
    expectWhole(h);
    EXPECT_LE(h.mMaxUsedSize, h.mTotalSize);
}

// Workers whose statistics reach the step by themselves (they hold many
// chunks at once) keep adding interlocked between flushes of their caches,
// and flush in turn, while the creating thread adds without an interlocked
// instruction whenever none of them is marked: no add may be lost.
TEST(VxScalableAllocatorTest, WorkersAddingAtTheStepMeetTheCreatingThread) {
    VxScalableAllocator h;
    ASSERT_TRUE(h.initHeap("Drifting", 0, 64 << 20, 6, 6, 8));
    h.setCreatorCache(true);
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (u32 t = 0; t < 3; ++t)
        workers.emplace_back([&, t] {
            std::vector<void*> held;
            for (u32 round = 0; !stop.load(std::memory_order_relaxed) || round < 20; ++round) {
                // About 1 MB held: the pending figure passes the step several times.
                for (u32 i = 0; i < 1000; ++i) {
                    held.push_back(h.alloc(1000 + (i + t) % 24, 16));
                    if (!held.back()) ++failures;
                }
                for (void* p : held) h.free(p);
                held.clear();
                if (round % 2) h.flushThreadCache();  // lowers the mark; the next add raises it again
            }
        });
    std::vector<void*> live = churnOnTheCreatingThread(h, failures);
    stop = true;
    for (auto& w : workers) w.join();
    for (void* p : live) h.free(p);
    EXPECT_EQ(failures.load(), 0);
    h.setCreatorCache(false);
    expectWhole(h);
    EXPECT_LE(h.mMaxUsedSize, h.mTotalSize);
}

}  // namespace scalable_allocator_test
