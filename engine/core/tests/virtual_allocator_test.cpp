/*
 * Drives VxVirtualAllocator through its ways of starting up and checks which pages are committed
 * and how many bytes count as used after allocations and frees. An allocator without live blocks
 * stands at 32 used bytes and one committed page, and several tests end by checking a return to
 * that state. One test makes commits fail through a global hook, and another hands in a range that
 * it reserved itself and releases afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/VxVirtualAllocator.h"
#include "platform/vm/VirtualMemory.h"

namespace virtual_allocator_test {

namespace {
constexpr u32 kPage = VxVirtualAllocator::kPageSize;
uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Index of the page that holds p, counted from the base. p must not lie below the base, because
// the difference is unsigned.
u32 pageOf(const VxVirtualAllocator& v, const void* p) {
    return static_cast<u32>((addr(p) - addr(v.getBase())) / kPage);
}

bool refuseEverything(size_t) { return true; }
}  // namespace

TEST(VxVirtualAllocatorTest, InitialisationReservesAndCommitsTheFirstPage) {
    VxVirtualAllocator v;
    ASSERT_TRUE(v.init("Virtual", 0, 1000000, 0));
    EXPECT_EQ(v.getReservationSize(), 0x20000000u);
    // 1000000 / 65536 is about 15.3, so the limit becomes 16 pages, which is 1048576 bytes.
    EXPECT_EQ(v.getCommitLimit(), 1048576u);  // rounded up to 64 KB
    EXPECT_EQ(v.getLimitPages(), 16u);
    EXPECT_EQ(v.getCommittedPages(), 1u);
    EXPECT_TRUE(v.isPageCommitted(0));
    EXPECT_FALSE(v.isPageCommitted(1));
    EXPECT_EQ(v.mUsedSize, 32u);
    EXPECT_EQ(v.mMaxUsedSize, 32u);

    u8* p = static_cast<u8*>(v.alloc(100, 16));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, v.getBase() + 32);  // right after the block's header
    // 100 is rounded up to units of 16 bytes: 7 * 16 = 112.
    EXPECT_EQ(v.getSize(p), 112u);  // 7 units of data
    void* back;
    // The 8 bytes in front of the data hold a pointer to the block's header, which here starts 32
    // bytes before the data.
    std::memcpy(&back, p - 8, sizeof(back));
    EXPECT_EQ(back, p - 32);
    EXPECT_EQ(v.mUsedSize, 144u + 32);  // the block, and the header of the free rest
    v.free(p);
    EXPECT_EQ(v.mUsedSize, 32u);
    // The peak of 144 + 32 = 176 stays on record after the free.
    EXPECT_EQ(v.mMaxUsedSize, 176u);
    EXPECT_EQ(v.getSize(nullptr), 0u);
    EXPECT_EQ(v.allocTop(16, 16), nullptr);
}

TEST(VxVirtualAllocatorTest, CommitLimitRefusesAndChangesNothing) {
    VxVirtualAllocator v;
    ASSERT_TRUE(v.init("Limit", 0, 1 << 20, 0));
    void* a = v.alloc(900 * 1024, 16);  // pages 0 to 14
    ASSERT_NE(a, nullptr);
    // The 32-byte header and 921600 bytes of data end at 921632. With the header of the free rest
    // behind them that is a little over 14 pages, so 15 are committed.
    EXPECT_EQ(v.getCommittedPages(), 15u);
    u32 used = v.mUsedSize;
    EXPECT_EQ(v.alloc(200 * 1024, 16), nullptr);  // would need a 17th page
    EXPECT_EQ(v.getCommittedPages(), 15u);
    EXPECT_EQ(v.mUsedSize, used);
    // b's header starts at 921632 and its data ends at 1024064, about 15.6 pages in, so the 16th
    // page is enough.
    void* b = v.alloc(100 * 1024, 16);  // up to page 16 at most: exactly the limit
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(v.getCommittedPages(), 16u);
    // Writing the whole block shows that its pages are really there: an uncommitted one would
    // fault.
    std::memset(b, 1, 100 * 1024);
    v.free(a);
    v.free(b);
    EXPECT_EQ(v.mUsedSize, 32u);
    EXPECT_EQ(v.getCommittedPages(), 1u);  // everything but the first header's page went back
}

TEST(VxVirtualAllocatorTest, FreeDecommitsTheWholePagesInsideTheFreeBlock) {
    VxVirtualAllocator v;
    ASSERT_TRUE(v.init("Pages", 0, 16 << 20, 0));
    u8* a = static_cast<u8*>(v.alloc(10 * 1024, 16));
    u8* b = static_cast<u8*>(v.alloc(128 * 1024, 16));
    u8* c = static_cast<u8*>(v.alloc(10 * 1024, 16));
    ASSERT_TRUE(a && b && c);
    std::memset(b, 0xAB, 128 * 1024);
    u32 before = v.getCommittedPages();
    // The freed block runs from b's header to c's header; the pages wholly
    // after its own header and before c's go back.
    uintptr_t from = addr(b), to = addr(c) - 32;
    u32 whole = 0;
    // b's data starts at offset 10304 and c's header at 141376. Only page 1, bytes 65536 to
    // 131071, lies wholly between them, so whole becomes 1.
    for (uintptr_t page = (from - addr(v.getBase()) + kPage - 1) / kPage; (page + 1) * kPage <= to - addr(v.getBase());
         ++page)
        ++whole;
    ASSERT_GE(whole, 1u);
    v.free(b);
    EXPECT_EQ(v.getCommittedPages(), before - whole);
    EXPECT_FALSE(v.isPageCommitted(pageOf(v, b) + 1));
    EXPECT_TRUE(v.isPageCommitted(pageOf(v, a)));
    EXPECT_TRUE(v.isPageCommitted(pageOf(v, c)));
    // Taken again, the pages come back fresh.
    u8* again = static_cast<u8*>(v.alloc(128 * 1024, 16));
    ASSERT_EQ(again, b);
    EXPECT_EQ(v.getCommittedPages(), before);
    // This byte was set to 0xAB before the free. It lies at offset 10304 + 65536 + 100 = 75940,
    // inside the page that was given back, so it must read as zero now.
    EXPECT_EQ(again[kPage + 100], 0);
    v.free(a);
    v.free(again);
    v.free(c);
    EXPECT_EQ(v.mUsedSize, 32u);
}

TEST(VxVirtualAllocatorTest, Alignments) {
    VxVirtualAllocator v;
    ASSERT_TRUE(v.initReserved("Align", 0, 8 << 20, 4 << 20));
    EXPECT_EQ(v.getAttr(), VxAllocator::ATTR_LOCK_MULTITHREAD);
    std::vector<void*> ptrs;
    for (u32 align : {1u, 16u, 64u, 4096u, 65536u}) {
        void* p = v.alloc(1000, align);
        ASSERT_NE(p, nullptr) << align;
        EXPECT_EQ(addr(p) % align, 0u) << align;
        // Above 16 the size grows to a multiple of the alignment, so 1000 bytes at 64 give 1024
        // and at 4096 give 4096. Up to 16 it is a multiple of 16, hence 1008.
        EXPECT_EQ(v.getSize(p), align > 16 ? (1000 + align - 1) / align * align : 1008u);
        ptrs.push_back(p);
    }
    EXPECT_EQ(v.alloc(1000, 131072), nullptr);  // above a page: refused
    EXPECT_EQ(v.alloc(1000, 48), nullptr);  // not a power of two
    // A size this close to the top of 32 bits must not wrap round to a small one when header and
    // rounding are added.
    EXPECT_EQ(v.alloc(0xFFFFFFFFu, 16), nullptr);
    for (void* p : ptrs) v.free(p);
    EXPECT_EQ(v.mUsedSize, 32u);
    void* whole = v.alloc((4 << 20) - 64, 16);  // the whole range is one block again
    EXPECT_NE(whole, nullptr);
}

TEST(VxVirtualAllocatorTest, RefusesWhatIsNoLiveBlock) {
    VxVirtualAllocator v;
    ASSERT_TRUE(v.initReserved("Refuse", 0, 8 << 20, 8 << 20));
    u8* p = static_cast<u8*>(v.alloc(5000, 16));
    u8* q = static_cast<u8*>(v.alloc(5000, 16));
    u32 used = v.mUsedSize;
    alignas(16) u8 outside[64] = {};
    v.free(outside + 32);
    // p + 16 is aligned like a block but is not the start of one, so alignment alone cannot decide
    // what is accepted.
    v.free(p + 16);
    v.free(p + 1);
    v.free(v.getBase() + 7 * 1024 * 1024);  // an uncommitted page: refused without touching it
    EXPECT_EQ(v.getSize(v.getBase() + 7 * 1024 * 1024), 0u);
    EXPECT_EQ(v.mUsedSize, used);
    v.free(q);
    v.free(q);  // twice
    v.free(p);
    v.free(p);
    EXPECT_EQ(v.mUsedSize, 32u);
}

TEST(VxVirtualAllocatorTest, RefusedCommitGivesNull) {
    VxVirtualAllocator v;
    ASSERT_TRUE(v.initReserved("Refused", 0, 8 << 20, 8 << 20));
    platform::vm::setCommitFaultHook(&refuseEverything);
    void* p = v.alloc(200 * 1024, 16);
    // The hook is global, so it is taken out right after the one call, before an assertion could
    // leave the test.
    platform::vm::setCommitFaultHook(nullptr);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(v.getCommittedPages(), 1u);
    EXPECT_EQ(v.mUsedSize, 32u);
    // The same request succeeds now, so the failed commit left nothing behind that blocks a later
    // one.
    EXPECT_NE(v.alloc(200 * 1024, 16), nullptr);
}

TEST(VxVirtualAllocatorTest, CallerRangeIsNotReleased) {
    void* range = platform::vm::reserve(4 << 20);
    ASSERT_NE(range, nullptr);
    {
        VxVirtualAllocator v;
        ASSERT_TRUE(v.initWithMemory("Caller", 5, 1 << 20, 4 << 20, range));
        EXPECT_EQ(v.getType(), 0u);
        EXPECT_FALSE(v.ownsMemory());
        u8* p = static_cast<u8*>(v.alloc(1000, 16));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p, static_cast<u8*>(range) + 32);
        v.setAttr(VxAllocator::ATTR_ZERO_FILL);
        std::memset(p, 0xCD, 1000);
        // The first page stays committed across the free, so the 0xCD bytes do not vanish with it;
        // the zeros read below have to come from the fill.
        v.free(p);
        p = static_cast<u8*>(v.alloc(1000, 16));
        for (u32 i = 0; i < 1000; ++i) ASSERT_EQ(p[i], 0);
    }
    EXPECT_TRUE(platform::vm::release(range));  // still the caller's

    VxVirtualAllocator bad;
    // 1000 bytes do not hold even one 64 KB page.
    EXPECT_FALSE(bad.initReserved("NoPages", 0, 1 << 20, 1000));
    EXPECT_FALSE(bad.initReserved("NoLimit", 0, 0, 1 << 20));
    // After a failed initialisation an allocation has to give null.
    EXPECT_EQ(bad.alloc(16, 16), nullptr);
}

}  // namespace virtual_allocator_test
