/*
 * Tests a pool allocator that keeps its bookkeeping inside the pool, as chained block headers
 * counted in units of 16 bytes. Each block records its own used units and the free units behind
 * it, so an allocation is cut from some block's free units and a free hands both figures to the
 * block before. The tests check this arithmetic, the choice of block, refused requests and frees,
 * and the heap's own consistency check. A heap serves nothing until init or initWithMemory has
 * succeeded.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/VxHeapAllocator.h"

namespace heap_allocator_test {

namespace {
uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
constexpr u32 kPool = 64 * 1024;
// Free units of an empty heap: the first block's 32-byte header comes off, so (65536 - 32) / 16 =
// 4094.
constexpr u32 kAllFree = (kPool - 32) / 16;
}  // namespace

TEST(VxHeapAllocatorTest, RequestFiguresAndTheFirstBlock) {
    VxHeapAllocator h;
    ASSERT_TRUE(h.init("Heap", 0, kPool, 0));
    EXPECT_TRUE(h.ownsMemory());
    EXPECT_EQ(h.getFirstBlockFree(), kAllFree);
    EXPECT_EQ(h.mTotalSize, kPool);
    EXPECT_EQ(h.getCalledNo(), 0u);
    EXPECT_EQ(h.mRealSize, 0u);
    EXPECT_EQ(h.mBreakNo, 0u);

    u8* p = static_cast<u8*>(h.alloc(100, 16));
    ASSERT_NE(p, nullptr);
    const VxHeapAllocator::Block* b = h.getBlock(p);
    ASSERT_NE(b, nullptr);
    // The 47 is 32 bytes of header plus 15 for rounding up to whole units, and the alignment is
    // added as reserve: 163 / 16 = 10.
    EXPECT_EQ(b->mUsed, (100u + 16 + 47) / 16);  // 10 units
    EXPECT_EQ(b->mPad, 0u);
    // The new block takes over the free units behind it, 4094 - 10 = 4084, which leaves the first
    // block with none.
    EXPECT_EQ(b->mFree, kAllFree - 10);
    EXPECT_EQ(h.getFirstBlockFree(), 0u);
    EXPECT_EQ(h.getSize(p), 100u);
    EXPECT_EQ(h.mUsedSize, 160u);
    EXPECT_EQ(addr(p) % 16, 0u);
    std::memset(p, 0x5A, 100);

    u8* q = static_cast<u8*>(h.alloc(10, 256));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(addr(q) % 256, 0u);
    const VxHeapAllocator::Block* bq = h.getBlock(q);
    // A large alignment pushes the header up inside its block, so mPad has to come off the
    // header's address to get the block's real start.
    EXPECT_EQ(addr(bq) - bq->mPad, addr(b) - b->mPad + b->mUsed * 16u);  // starts where p's used part ends
    EXPECT_EQ(bq->mUsed, (10u + 256 + 47) / 16);
    EXPECT_EQ(h.getSize(q), 10u);
    EXPECT_EQ(h.allocTop(16, 16), nullptr);
    EXPECT_TRUE(h.validate());
    h.free(q);
    h.free(p);
    EXPECT_EQ(h.getFirstBlockFree(), kAllFree);
    EXPECT_EQ(h.mUsedSize, 0u);
}

// The blocks take 22 and 50 units and leave 4022. Freeing a first gives its 22 to the first block,
// and b's 50 + 4022 follow. Freeing b first gives 4072 to a, which passes them on with its own 22.
// Both ways must end at 4094.
TEST(VxHeapAllocatorTest, AdjacentBlocksFreedInEitherOrder) {
    for (bool firstFirst : {true, false}) {
        VxHeapAllocator h;
        ASSERT_TRUE(h.init("Order", 0, kPool, 0));
        void* a = h.alloc(300, 16);
        void* b = h.alloc(700, 64);
        ASSERT_TRUE(a && b);
        h.free(firstFirst ? a : b);
        h.free(firstFirst ? b : a);
        EXPECT_EQ(h.getFirstBlockFree(), kAllFree) << firstFirst;
        EXPECT_EQ(h.mUsedSize, 0u);
        EXPECT_TRUE(h.validate()) << firstFirst;
    }
}

TEST(VxHeapAllocatorTest, LowestAddressFirstInOrderedClasses) {
    VxHeapAllocator h;
    ASSERT_TRUE(h.init("Classes", 0, kPool, 0));
    void* blocks[5];
    for (void*& p : blocks) p = h.alloc(1000, 16);  // 66 units each: class 6 once freed
    // The higher block is freed first, so a list that simply hands out the latest or the earliest
    // freed block cannot pass both checks below by accident of address.
    h.free(blocks[3]);
    h.free(blocks[1]);
    EXPECT_TRUE(h.validate());
    // Blocks 0 and 2 now carry 66 free units each; the lower one is cut first.
    EXPECT_EQ(h.alloc(1000, 16), blocks[1]);
    EXPECT_EQ(h.alloc(1000, 16), blocks[3]);
    // A request that fits no class-6 block moves on to the large remainder.
    void* big = h.alloc(2000, 16);
    // The request needs (2000 + 16 + 47) / 16 = 128 units, and both 66-unit gaps are filled again,
    // so it must lie behind the last block.
    ASSERT_NE(big, nullptr);
    EXPECT_GT(addr(big), addr(blocks[4]));
    EXPECT_TRUE(h.validate());
}

TEST(VxHeapAllocatorTest, ExhaustionAndBadRequests) {
    VxHeapAllocator h;
    ASSERT_TRUE(h.init("Small", 0, 4096, 0));
    EXPECT_EQ(h.alloc(4096, 16), nullptr);
    EXPECT_EQ(h.alloc(16, 24), nullptr);  // not a power of two
    EXPECT_EQ(h.alloc(16, 0x10000), nullptr);  // beyond the 16-bit padding
    // In 32 bits 0xFFFFFFFF + 16 + 47 wraps to 62, which would pass for a request of 3 units.
    EXPECT_EQ(h.alloc(0xFFFFFFFFu, 16), nullptr);  // arithmetic would overflow the pool
    EXPECT_EQ(h.mUsedSize, 0u);
    std::vector<void*> all;
    while (void* p = h.alloc(100, 16)) all.push_back(p);
    // 254 units hold 25 blocks of 10, and the 4 units left over are too few for another.
    EXPECT_EQ(all.size(), (4096u - 32) / 16 / 10);
    for (void* p : all) h.free(p);
    EXPECT_EQ(h.getFirstBlockFree(), (4096u - 32) / 16);

    VxHeapAllocator none;
    EXPECT_EQ(none.alloc(16, 16), nullptr);
    // After the 32-byte header only 8 bytes remain, less than one unit.
    EXPECT_FALSE(none.init("Tiny", 0, 40, 0));
    EXPECT_FALSE(none.init("Kind", 7, 4096, 0));
}

TEST(VxHeapAllocatorTest, RefusesWhatIsNoLiveBlock) {
    VxHeapAllocator h;
    ASSERT_TRUE(h.init("Refuse", 0, kPool, 0));
    u8* a = static_cast<u8*>(h.alloc(100, 16));
    u8* b = static_cast<u8*>(h.alloc(100, 16));
    u32 used = h.mUsedSize;
    // The alignment and the offset of 32 make this pointer look plausible: it is on a 16-byte
    // boundary with room for a header in front, so only the header's content or the address range
    // can give it away.
    alignas(16) u8 outside[64] = {};
    h.free(outside + 32);
    h.free(a + 16);  // inside a block
    h.free(a + 1);
    h.free(a - 32);  // the first block's user area: never freed
    EXPECT_EQ(h.mUsedSize, used);
    h.free(a);
    h.free(a);  // twice
    EXPECT_EQ(h.mUsedSize, used - 160);
    // A freed block reports size 0, while its live neighbour keeps its figures.
    EXPECT_EQ(h.getSize(a), 0u);
    EXPECT_EQ(h.getSize(b), 100u);
    EXPECT_TRUE(h.validate());  // the refused frees broke nothing
    h.free(b);
    EXPECT_EQ(h.getFirstBlockFree(), kAllFree);
}

TEST(VxHeapAllocatorTest, CallerMemoryZeroFillAndProperties) {
    alignas(16) static u8 memory[8192];
    // Filled with ones so that the heap cannot depend on the caller's memory being zero.
    std::memset(memory, 0xFF, sizeof(memory));
    VxHeapAllocator h;
    ASSERT_TRUE(h.initWithMemory("Caller", 0, sizeof(memory), memory));
    EXPECT_FALSE(h.ownsMemory());
    EXPECT_EQ(h.getAttr(), VxAllocator::ATTR_LOCK_MULTITHREAD);
    u8* p = static_cast<u8*>(h.alloc(200, 16));
    ASSERT_GE(p, memory);
    h.setAttr(VxAllocator::ATTR_ZERO_FILL);
    h.free(p);
    // Dirties the freed user bytes, so zeros found after the next alloc come from the fill and not
    // from memory that happened to be clean.
    std::memset(p, 0xEE, 200);
    p = static_cast<u8*>(h.alloc(200, 16));
    for (u32 i = 0; i < 200; ++i) ASSERT_EQ(p[i], 0) << i;
    h.free(p);

    VxHeapAllocator helper;
    // With a null pointer the heap gets its own memory, as ownsMemory confirms.
    ASSERT_TRUE(helper.initWithMemory("Helper", 0, 8192, nullptr));
    EXPECT_TRUE(helper.ownsMemory());
    EXPECT_EQ(helper.alloc(8192 - 32, 16), nullptr);  // 513 units, 510 free
    EXPECT_NE(helper.alloc(8192 - 96, 16), nullptr);  // 509 units
}

// Each case breaks one link or figure of a heap with three blocks, one of
// them freed; validate must report every one.
TEST(VxHeapAllocatorTest, ValidateReportsABrokenHeap) {
    using Block = VxHeapAllocator::Block;
    struct Case {
        const char* name;
        void (*breakIt)(Block* a, Block* b, Block* c);
    };
    const Case cases[] = {
        {"memory link back", [](Block*, Block* b, Block*) { b->mPrev += 1; }},
        {"memory link forward", [](Block* a, Block*, Block*) { a->mNext = 0; }},
        {"used units", [](Block*, Block* b, Block*) { b->mUsed += 1; }},
        {"free units", [](Block*, Block*, Block* c) { c->mFree -= 1; }},
        {"padding", [](Block*, Block* b, Block*) { b->mPad = 16; }},
        {"class link back", [](Block*, Block*, Block* c) { c->mClassPrev = c->mClassNext; }},
        {"filed twice or not at all", [](Block* a, Block*, Block*) { a->mFree = 1; }},
    };
    for (const Case& k : cases) {
        VxHeapAllocator h;
        // A new heap for each case, because the damage of one case would hide whether the next is
        // detected.
        ASSERT_TRUE(h.init("Broken", 0, kPool, 0));
        void* pa = h.alloc(100, 16);
        void* pb = h.alloc(200, 16);
        void* pc = h.alloc(300, 16);
        void* pd = h.alloc(300, 16);
        h.free(pd);  // c now carries the pool's free units
        // Proves the heap is sound before the damage, so the failure below can only come from
        // breakIt.
        ASSERT_TRUE(h.validate()) << k.name;
        auto block = [&](void* p) { return const_cast<Block*>(h.getBlock(p)); };
        k.breakIt(block(pa), block(pb), block(pc));
        EXPECT_FALSE(h.validate()) << k.name;
    }
}

}  // namespace heap_allocator_test
