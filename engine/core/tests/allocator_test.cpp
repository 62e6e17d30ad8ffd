/*
 * Exercises the default heap, the fixed-size block allocator, the table of registered allocators,
 * the conditional lock and the system-memory helpers, mostly by comparing counters before and
 * after calls. Registration slots and the parallel-section flag are process-wide state, so tests
 * that change them put them back or run in a child process. Block counts follow from the size
 * given: one 4-byte stack entry is set aside per block, and what remains is divided into blocks. A
 * freed block must bring both mEmptyPt and mUsedSize back to where they were.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/VxBlockAllocator.h"
#include "engine/core/VxDefaultAllocator.h"
#include "engine/core/VxMemory.h"
#include "engine/core/cSystem.h"

namespace allocator_test {

TEST(VxDefaultAllocatorTest, AlignsAndKeepsTheRequestedSize) {
    VxAllocator* a = getDefaultAllocator();
    EXPECT_STREQ(a->getName(), "Default");
    EXPECT_EQ(a->getAttr(), 0x46);
    EXPECT_EQ(a->getAllocatorIndex(), 0u);
    // The default allocator is shared by the whole process, so its counters are compared with
    // these starting values and not with zero.
    u32 used = a->mUsedSize, total = a->mTotalSize;
    for (u32 align : {1u, 4u, 16u, 32u, 64u, 128u, 4096u}) {
        for (u32 size : {0u, 1u, 100u, 4097u}) {
            void* p = a->alloc(size, align, 0x1234);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u) << "align " << align;
            // Size 0 still yields a usable pointer, and getSize gives back the requested size and
            // not one rounded up for alignment.
            EXPECT_EQ(a->getSize(p), size);
            EXPECT_EQ(a->mUsedSize, used + size);
            std::memset(p, 0xAB, size);
            a->free(p);
            EXPECT_EQ(a->mUsedSize, used);
        }
    }
    EXPECT_EQ(a->mTotalSize, total);
    EXPECT_EQ(a->getAvail(), 0u);
    EXPECT_EQ(a->getSize(nullptr), 0u);
    a->free(nullptr);
}

// Alignments 24 and 3 are not powers of two and yield null. Both allocTop overloads yield null
// even for a valid alignment of 16.
TEST(VxDefaultAllocatorTest, RefusesBadAlignmentAndHasNoTopAllocation) {
    VxAllocator* a = getDefaultAllocator();
    EXPECT_EQ(a->alloc(16, 24), nullptr);
    EXPECT_EQ(a->alloc(16, 3), nullptr);
    EXPECT_EQ(a->allocTop(16, 16), nullptr);
    EXPECT_EQ(a->allocTop(16, 16, 1, 2), nullptr);
}

TEST(VxBlockAllocatorTest, OneMegabyteOfKilobyteBlocks) {
    VxBlockAllocator b;
    ASSERT_TRUE(b.init("Blocks", 0, 1 << 20, 0));
    EXPECT_EQ(b.mBlockSize, 1024u);
    // 1048576 bytes less 4 for each of 1024 possible blocks leaves 1044480, which holds 1020
    // blocks of 1024 bytes. mTotalSize counts just those blocks, not the stack entries.
    EXPECT_EQ(b.mBlockNum, 1020u);
    EXPECT_EQ(b.mEmptyPt, 1020u);
    EXPECT_EQ(b.mTotalSize, 1044480u);
    EXPECT_EQ(b.mUsedSize, 0u);
    EXPECT_TRUE(b.getAttr() & VxAllocator::ATTR_LOCK_MULTITHREAD);
    EXPECT_TRUE(b.ownsMemory());

    u8* first = static_cast<u8*>(b.alloc(1024, 16));
    u8* second = static_cast<u8*>(b.alloc(0, 16));  // zero bytes still take a block
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first - second, 1024);  // highest-addressed block first
    EXPECT_EQ(b.mUsedSize, 2048u);
    EXPECT_EQ(b.getSize(first), 1024u);
    // One byte more than a block is refused, since a request is never spread over two blocks.
    EXPECT_EQ(b.alloc(1025, 16), nullptr);
    EXPECT_EQ(b.allocTop(16, 16), nullptr);

    b.free(first);
    b.free(second);
    EXPECT_EQ(b.mEmptyPt, 1020u);
    EXPECT_EQ(b.mUsedSize, 0u);

    // Draining the allocator until it returns null shows that the two frees above lost no block:
    // 1020 come out and mEmptyPt reaches 0.
    std::vector<void*> all;
    while (void* p = b.alloc(8, 8)) all.push_back(p);
    EXPECT_EQ(all.size(), 1020u);
    EXPECT_EQ(b.mEmptyPt, 0u);
    for (void* p : all) b.free(p);
    EXPECT_EQ(b.mEmptyPt, 1020u);
}

TEST(VxBlockAllocatorTest, RefusesForeignAndRepeatedFrees) {
    alignas(16) static u8 memory[64 * 10];
    VxBlockAllocator b;
    ASSERT_TRUE(b.initBlocks("Caller", 0, sizeof(memory), 64, memory, 0));
    EXPECT_FALSE(b.ownsMemory());
    u32 blocks = b.mBlockNum;
    // 640 bytes less 4 for each of 10 possible blocks leaves 600, and 600 / 64 gives 9 whole
    // blocks. The free stack therefore starts at byte 576 of the caller's memory, the address
    // freed below.
    EXPECT_EQ(blocks, (640u - 4u * 10u) / 64u);

    u8* p = static_cast<u8*>(b.alloc(10, 4));
    ASSERT_NE(p, nullptr);
    // Taken while p is still out, so a refused free shows as no change in either counter.
    u32 empty = b.mEmptyPt, used = b.mUsedSize;

    int outside = 0;
    b.free(&outside);  // not ours
    b.free(p + 1);  // inside a block, not its start
    b.free(memory + 64 * blocks);  // the free-stack area
    EXPECT_EQ(b.mEmptyPt, empty);
    EXPECT_EQ(b.mUsedSize, used);

    b.free(p);
    b.free(p);  // twice
    // A second free that was accepted would push the same block twice, leaving mEmptyPt one above
    // the block count and the block available to two owners.
    EXPECT_EQ(b.mEmptyPt, blocks);
    EXPECT_EQ(b.mUsedSize, 0u);

    // Every block is still handed out exactly once.
    std::vector<void*> all;
    while (void* q = b.alloc(1, 1)) all.push_back(q);
    // Sorting puts equal pointers side by side, so adjacent_find reports a block handed out twice.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all.size(), blocks);
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

TEST(VxBlockAllocatorTest, ZeroFillAndDegenerateSetups) {
    VxBlockAllocator b;
    ASSERT_TRUE(b.initBlocks("Zero", 0, 4096, 256, nullptr, VxAllocator::ATTR_ZERO_FILL));
    u8* p = static_cast<u8*>(b.alloc(256, 16));
    // The block is dirtied before it is freed because fresh memory may be zero anyway; only a
    // reused block shows that alloc clears it.
    std::memset(p, 0xFF, 256);
    b.free(p);
    p = static_cast<u8*>(b.alloc(100, 16));
    for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0) << i;

    VxBlockAllocator tiny;
    // Block sizes 0 and 2 make the setup fail, and an allocator whose setup failed answers alloc
    // with null.
    EXPECT_FALSE(tiny.initBlocks("Tiny", 0, 4096, 0, nullptr, 0));
    EXPECT_FALSE(tiny.initBlocks("Tiny", 0, 4096, 2, nullptr, 0));
    EXPECT_EQ(tiny.alloc(1, 1), nullptr);

    VxBlockAllocator wrongKind;
    EXPECT_FALSE(wrongKind.init("Kind7", 7, 4096, 0));  // the system-memory helper refuses kind 7
}

TEST(VxAllocatorTest, NamesAreCutTo31Characters) {
    VxBlockAllocator b;
    // 40 characters go in and 31 come back.
    ASSERT_TRUE(b.init(std::string(40, 'a').c_str(), 0, 4096, 0));
    EXPECT_EQ(std::string(b.getName()), std::string(31, 'a'));
}

TEST(VxAllocatorTest, SlotsAreReusedAndThe65thIsRefused) {
    VxBlockAllocator a, b, c, d;
    ASSERT_TRUE(a.init("A", 0, 4096, 0));
    ASSERT_TRUE(b.init("B", 0, 4096, 0));
    ASSERT_TRUE(c.init("C", 0, 4096, 0));
    u32 slotB = b.getAllocatorIndex();
    // Slot 0 belongs to the default allocator, so no other allocator may get it.
    EXPECT_NE(slotB, 0u);
    unregisterAllocator(&b);
    EXPECT_EQ(getRegisteredAllocator(slotB), nullptr);
    // The lowest freed slot is between those of A and C, so D landing on it shows that a gap is
    // filled before a new slot is taken.
    ASSERT_TRUE(d.init("D", 0, 4096, 0));
    EXPECT_EQ(d.getAllocatorIndex(), slotB);
    EXPECT_EQ(getRegisteredAllocator(slotB), &d);

    std::vector<std::unique_ptr<VxBlockAllocator>> many;
    // Fills the table until init fails. With the default allocator, A, C and D registered, 60
    // fillers bring it to 64; the assertion ends the loop if the limit is not enforced.
    for (;;) {
        auto x = std::make_unique<VxBlockAllocator>();
        if (!x->init("Filler", 0, 4096, 0)) break;
        many.push_back(std::move(x));
        ASSERT_LE(many.size(), 64u);
    }
    EXPECT_EQ(getRegisteredAllocatorCount(), 64u);
    for (u32 i = 0; i < 64; ++i) EXPECT_NE(getRegisteredAllocator(i), nullptr);
    VxBlockAllocator refused;
    EXPECT_FALSE(refused.init("Refused", 0, 4096, 0));
    // A refused allocator holds no slot and cannot allocate, so failing to register fails the
    // whole init.
    EXPECT_EQ(refused.getAllocatorIndex(), VxAllocator::kNoSlot);
    EXPECT_EQ(refused.alloc(1, 1), nullptr);
    many.clear();  // destruction gives the slots back
    VxBlockAllocator again;
    EXPECT_TRUE(again.init("Again", 0, 4096, 0));
}

namespace {
// Flips the parallel section flags off while it holds the lock.
class FlippingAllocator : public VxBlockAllocator {
public:
    using VxBlockAllocator::alloc;
    // The flag changes between the guard's construction and its destruction. A guard that asked
    // the flag again on leaving would skip the unlock and leave the mutex held.
    void* alloc(u32, u32, u32, u32) override {
        Guard guard(*this);
        setParallelSection(false);
        return nullptr;
    }
    platform::RecursiveMutex& lock() { return mLock; }
};
}  // namespace

TEST(VxAllocatorTest, ConditionalLockReleasesWhatItTook) {
    FlippingAllocator f;
    ASSERT_TRUE(f.init("Flip", 0, 4096, 0));  // attribute 0x0004 is always added
    setParallelSection(true);
    f.alloc(1, 1);
    EXPECT_FALSE(isParallelHeaps());
    std::atomic<bool> free{false};
    // The attempt comes from another thread because a recursive mutex lets its owner in again,
    // which would hide a lock left behind.
    std::thread other([&] {
        if (f.lock().tryLock()) {
            free = true;
            f.lock().unlock();
        }
    });
    other.join();
    EXPECT_TRUE(free);
}

// Four threads each hold at most one of the blocks at a time. The flag is set before they start
// and cleared after they are joined, so it does not change while they allocate; a lost update
// would leave the counters off their starting values.
TEST(VxAllocatorTest, ConditionalLockFollowsTheParallelHeapsFlag) {
    VxBlockAllocator b;
    ASSERT_TRUE(b.init("Threads", 0, 1 << 20, 0));
    setParallelSection(true);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                void* p = b.alloc(64, 16);
                if (p) b.free(p);
            }
        });
    }
    for (auto& t : threads) t.join();
    setParallelSection(false);
    EXPECT_EQ(b.mEmptyPt, b.mBlockNum);
    EXPECT_EQ(b.mUsedSize, 0u);
}

TEST(VxMemoryTest, SystemMemoryKinds) {
    EXPECT_EQ(allocSystemMemory(7, 4096), nullptr);
    for (u32 kind = 0; kind <= 6; ++kind) {
        u8* p = static_cast<u8*>(allocSystemMemory(kind, 10000));
        ASSERT_NE(p, nullptr);
        // Writing the first and last of the 10000 bytes shows that the full size is usable for
        // kinds 0 to 6.
        p[0] = 1;
        p[9999] = 2;
        freeSystemMemory(kind, p);
    }
    freeSystemMemory(7, nullptr);
}

// Runs in a child process, since destroying the allocators would ruin the process for later tests.
// Exit codes 2 to 7 each name the check that failed, and 0 means the default heap still allocates
// afterwards.
TEST(VxMemoryTest, DestroyAllAllocatorsKeepsOnlyTheDefault) {
    EXPECT_EXIT(
        {
            auto* heap = new VxBlockAllocator();
            if (!heap->init("Heap", 0, 4096, 0)) std::exit(2);
            setCategoryAllocator(5, heap);
            destroyAllAllocators();
            if (getCategoryAllocator(0) != getDefaultAllocator()) std::exit(3);
            if (getCategoryAllocator(5) != nullptr) std::exit(4);
            if (getRegisteredAllocatorCount() != 1) std::exit(5);
            // A new allocator takes a fresh slot, not the default's.
            VxBlockAllocator later;
            if (!later.init("Later", 0, 4096, 0) || later.getAllocatorIndex() != 1) std::exit(6);
            void* p = getCategoryAllocator(0)->alloc(10, 16);
            getCategoryAllocator(0)->free(p);
            std::exit(p ? 0 : 7);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace allocator_test
