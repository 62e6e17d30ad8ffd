/*
 * Tests a heap that carves blocks out of one pool, each with a 56-byte header in front of its
 * data. The tests read those headers and the free list directly, as offsets from the start of the
 * pool, to check splitting, merging and list order. Arenas are taken from the main heap and
 * divided into sub-heaps, and selectHeap decides which heap the next allocation uses. Many tests
 * end by freeing everything and expecting one free block over the whole pool again, which shows
 * that no bytes were lost.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/VxExHeapAllocator.h"

namespace exheap_allocator_test {

namespace {
using Block = VxExHeapAllocator::Block;
constexpr u32 kNil = VxExHeapAllocator::kNil;
constexpr u32 kPool = 64 * 1024;
uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Free blocks of a heap in list order, as (byte offset, free bytes).
std::vector<std::pair<u32, u32>> freeList(const VxExHeapAllocator& h, u16 arena = VxExHeapAllocator::kMainHeap,
                                          u16 record = 0) {
    std::vector<std::pair<u32, u32>> out;
    const auto* r = h.getHeapRecord(arena, record);
    // Links are byte offsets into the pool, with kNil as the end mark, because offset 0 is a valid
    // block.
    for (u32 o = r->mFreeFirst; o != kNil;) {
        const Block* b = reinterpret_cast<const Block*>(h.getPool() + o);
        out.emplace_back(o, b->mSize);
        o = b->mFreeNext;
    }
    return out;
}
}  // namespace

TEST(VxExHeapAllocatorTest, TheBaseInitialiserSetsNoPool) {
    VxExHeapAllocator h;
    // init succeeds but provides no memory; initHeap in the other tests does. Without a pool,
    // allocations give null, a free of some other address is ignored, and releasing the arenas
    // succeeds because there are none.
    ASSERT_TRUE(h.init("Ex", 0, kPool, 0));
    EXPECT_EQ(h.alloc(16, 16), nullptr);
    EXPECT_EQ(h.allocTop(16, 16), nullptr);
    h.free(&h);
    EXPECT_TRUE(h.releaseArenas());
}

TEST(VxExHeapAllocatorTest, HeadersRecordTagAuxiliaryValueAndSerial) {
    VxExHeapAllocator h;
    ASSERT_TRUE(h.initHeap("Ex", 0, kPool, 0));
    // A new heap is one free block at offset 0; its size leaves out its own header, so 65536 - 56
    // = 65480 bytes.
    EXPECT_EQ(freeList(h), (std::vector<std::pair<u32, u32>>{{0, kPool - 56}}));
    u8* p = static_cast<u8*>(h.alloc(101, 16, 0xC0FFEE, 0x7FFF));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(addr(p) % 16, 0u);
    const Block* b = h.getBlock(p);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->mData, p);
    EXPECT_EQ(b->mSize, 104u);  // rounded to 4
    EXPECT_EQ(b->mTag, 0xC0FFEEu);
    // The auxiliary value 0x7FFF needs 15 bits, so its highest bit is dropped and 0x3FFF remains.
    EXPECT_EQ(b->mState & VxExHeapAllocator::STATE_AUX_MASK, 0x3FFFu);  // 14 bits kept
    EXPECT_TRUE(b->mState & VxExHeapAllocator::STATE_BOTTOM);
    EXPECT_FALSE(b->mState & VxExHeapAllocator::STATE_FREE);
    // The upper half of the state word holds the identifier of the owning heap.
    EXPECT_EQ(b->mState >> 16, h.getHeapId());
    EXPECT_EQ(b->mArena, VxExHeapAllocator::kMainHeap);
    EXPECT_EQ(b->mSerial, 0u);
    EXPECT_EQ(h.getSize(p), 104u);
    EXPECT_EQ(h.mUsedSize, 104u);
    u8* q = static_cast<u8*>(h.alloc(8, 16, 1, 2));
    EXPECT_EQ(h.getBlock(q)->mSerial, 1u);
    // Subtracting the 56-byte header from the data address gives the block's own offset, the form
    // in which the record keeps its newest used block.
    EXPECT_EQ(h.getHeapRecord(VxExHeapAllocator::kMainHeap, 0)->mUsedNewest, static_cast<u32>(q - 56 - h.getPool()));
    h.free(p);
    h.free(q);
    EXPECT_EQ(h.mUsedSize, 0u);
    // The peak is 104 + 8 bytes of data; headers do not count. It stays after both blocks are
    // freed.
    EXPECT_EQ(h.mMaxUsedSize, 112u);
    EXPECT_EQ(freeList(h), (std::vector<std::pair<u32, u32>>{{0, kPool - 56}}));
    const Block* whole = reinterpret_cast<const Block*>(h.getPool());
    // A merged free block must carry nothing over from its former use: the 14 auxiliary bits are
    // zero, and only the two flag bits above them are set.
    EXPECT_EQ(whole->mState & 0xFFFF, 0xC000u);
}

TEST(VxExHeapAllocatorTest, TopAllocationTakesTheTopOfAFreeBlock) {
    VxExHeapAllocator h;
    ASSERT_TRUE(h.initHeap("Top", 0, kPool, 0));
    u8* bottom = static_cast<u8*>(h.alloc(1000, 16));
    u8* top = static_cast<u8*>(h.allocTop(1000, 16, 7, 0));
    ASSERT_TRUE(bottom && top);
    EXPECT_EQ(bottom, h.getPool() + 64);  // header at 8, data at the first 16-byte boundary after it
    EXPECT_EQ(addr(top) % 16, 0u);
    EXPECT_LE(addr(top) + 1000, addr(h.getPool()) + kPool);
    // Together with the check above, this pins the block to the highest aligned place that fits.
    // The data starts at offset 64528 and ends at 65528; one step of 16 higher would pass the
    // pool's end at 65536.
    EXPECT_GT(addr(top) + 1000 + 16, addr(h.getPool()) + kPool);
    EXPECT_FALSE(h.getBlock(top)->mState & VxExHeapAllocator::STATE_BOTTOM);
    // The free block between them keeps its place and shrinks from both ends.
    auto list = freeList(h);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_GT(list[0].first, addr(bottom) + 1000 - addr(h.getPool()) - 8);
    // The free block must reach exactly to the header of the top block, with no gap between them.
    EXPECT_EQ(list[0].first + 56 + list[0].second, addr(top) - 56 - addr(h.getPool()));
    EXPECT_TRUE(h.validate());
    h.free(top);
    h.free(bottom);
    EXPECT_EQ(freeList(h), (std::vector<std::pair<u32, u32>>{{0, kPool - 56}}));
}

TEST(VxExHeapAllocatorTest, SmallRemaindersStayWithTheAllocation) {
    VxExHeapAllocator h;
    ASSERT_TRUE(h.initHeap("Rest", 0, 4096, 0));
    // 4096 - 56 - 3920 = 120 bytes left: a free block of its own.
    void* a = h.alloc(3920, 8);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(freeList(h).size(), 1u);
    h.free(a);
    // 4096 - 56 - 3936 = 104 bytes left: less than two headers, so taken whole.
    void* b = h.alloc(3936, 8);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(freeList(h).empty());
    EXPECT_EQ(h.alloc(8, 8), nullptr);
    EXPECT_EQ(h.allocTop(8, 8), nullptr);
    h.free(b);
    EXPECT_EQ(freeList(h), (std::vector<std::pair<u32, u32>>{{0, 4096 - 56}}));
}

TEST(VxExHeapAllocatorTest, FreeMergesAndFilesInAddressOrder) {
    VxExHeapAllocator h;
    ASSERT_TRUE(h.initHeap("Merge", 0, kPool, 0));
    std::vector<u8*> blocks;
    for (int i = 0; i < 6; ++i) blocks.push_back(static_cast<u8*>(h.alloc(500, 8)));
    // Block 3 is freed before block 1, so a list kept in the order of freeing would differ from
    // one in address order.
    h.free(blocks[3]);
    h.free(blocks[1]);
    auto list = freeList(h);
    ASSERT_EQ(list.size(), 3u);  // blocks 1 and 3 in address order, then the rest
    EXPECT_LT(list[0].first, list[1].first);
    EXPECT_LT(list[1].first, list[2].first);
    EXPECT_TRUE(h.validate());
    h.free(blocks[2]);  // merges with both neighbours
    EXPECT_TRUE(h.validate());
    list = freeList(h);
    ASSERT_EQ(list.size(), 2u);
    // The merged block must end where the header of block 4 begins; it has taken in blocks 1 to 3
    // along with the headers between them.
    EXPECT_EQ(list[0].first + 56 + list[0].second, static_cast<u32>(blocks[4] - 56 - h.getPool()));
    for (int i : {0, 4, 5}) h.free(blocks[i]);
    EXPECT_EQ(freeList(h), (std::vector<std::pair<u32, u32>>{{0, kPool - 56}}));
}

TEST(VxExHeapAllocatorTest, RefusesWhatIsNoLiveBlock) {
    VxExHeapAllocator h, other;
    ASSERT_TRUE(h.initHeap("Refuse", 0, kPool, 0));
    ASSERT_TRUE(other.initHeap("Other", 0, kPool, 0));
    u8* p = static_cast<u8*>(h.alloc(100, 16));
    u8* q = static_cast<u8*>(h.alloc(100, 16));
    u8* foreign = static_cast<u8*>(other.alloc(100, 16));
    // Passing the middle of this array leaves 64 bytes in front of the pointer, so a look at a
    // would-be 56-byte header stays inside the array.
    alignas(16) u8 outside[128] = {};
    u32 used = h.mUsedSize;
    h.free(outside + 64);
    // Addresses inside a live block are not its data start and must be refused, whether aligned or
    // not. The next free passes a real block, but one that belongs to the other heap.
    h.free(p + 8);
    h.free(p + 1);
    h.free(foreign);
    EXPECT_EQ(h.mUsedSize, used);
    EXPECT_TRUE(h.validate());  // the refused frees broke nothing
    h.free(p);
    // A second free of the same block must change nothing. If it were counted again, the used size
    // would be lowered twice and would not end at exactly 0.
    h.free(p);
    h.free(q);
    h.free(q);
    EXPECT_EQ(h.mUsedSize, 0u);
    EXPECT_EQ(h.getSize(p), 0u);
    EXPECT_EQ(freeList(h), (std::vector<std::pair<u32, u32>>{{0, kPool - 56}}));
    // An alignment of 24 is not a power of two.
    EXPECT_EQ(h.alloc(16, 24), nullptr);
    // Adding a header to this size would wrap around in 32 bits and look like a small request.
    EXPECT_EQ(h.alloc(0xFFFFFFFFu, 16), nullptr);
    // The alignment, 131072, is twice the size of the pool.
    EXPECT_EQ(h.alloc(16, 0x20000), nullptr);
}

TEST(VxExHeapAllocatorTest, ArenasAreReleasedOnlyWhenEmpty) {
    VxExHeapAllocator h;
    ASSERT_TRUE(h.initHeap("Arenas", 0, kPool, 0));
    void* mainBlock = h.alloc(64, 16);
    u32 mainUsed = h.mUsedSize;
    // The first argument is the number of sub-heaps and the second their size in bytes. The result
    // is the arena's index, so the two calls give 0 and 1.
    s32 first = h.addArena(2, 4096);
    s32 second = h.addArena(1, 2048);
    ASSERT_EQ(first, 0);
    ASSERT_EQ(second, 1);
    EXPECT_TRUE(h.isArenaEmpty(0));

    // From here on alloc draws from the second sub-heap of arena 0, until another heap is
    // selected.
    ASSERT_TRUE(h.selectHeap(0, 1));
    u8* sub = static_cast<u8*>(h.alloc(300, 16, 9, 3));
    ASSERT_NE(sub, nullptr);
    const Block* b = h.getBlock(sub);
    EXPECT_EQ(b->mArena, 0u);
    EXPECT_EQ(b->mRecord, 1u);
    const auto* record = h.getHeapRecord(0, 1);
    EXPECT_GE(sub, record->mpRegion);
    EXPECT_LT(sub, record->mpRegion + 4096);
    EXPECT_EQ(record->mUsedBytes, 300u);
    EXPECT_TRUE(h.validate());
    u32 withArenas = h.mUsedSize;  // sub-heaps do not count in the main statistics
    EXPECT_FALSE(h.isArenaEmpty(0));
    EXPECT_FALSE(h.releaseArena(0));  // not while a sub-heap is current
    EXPECT_EQ(h.addArena(1, 1024), -1);
    // Arena 0 has two sub-heaps, numbered 0 and 1, so 2 is out of range.
    EXPECT_FALSE(h.selectHeap(0, 2));
    EXPECT_FALSE(h.selectHeap(5, 0));

    ASSERT_TRUE(h.selectHeap(VxExHeapAllocator::kMainHeap, 0));
    EXPECT_FALSE(h.releaseArena(0));  // a block in use
    EXPECT_FALSE(h.releaseArenas());  // stops at arena 0
    // The release stopped at arena 0, so arena 1 must still be there.
    EXPECT_TRUE(h.getHeapRecord(1, 0) != nullptr);
    EXPECT_TRUE(h.releaseArena(7));  // absent
    EXPECT_EQ(h.mUsedSize, withArenas);

    // The block's header names its arena and record, so it goes back to its sub-heap although the
    // main heap is selected now.
    h.free(sub);
    EXPECT_EQ(record->mUsedBytes, 0u);
    EXPECT_TRUE(h.releaseArenas());
    EXPECT_EQ(h.getHeapRecord(0, 0), nullptr);
    // The arenas' own memory came out of the main heap, so releasing them brings its used size
    // back to the figure from before they were added.
    EXPECT_EQ(h.mUsedSize, mainUsed);
    h.free(mainBlock);
    EXPECT_EQ(freeList(h), (std::vector<std::pair<u32, u32>>{{0, kPool - 56}}));
    EXPECT_TRUE(h.validate());
}

// Each case breaks one link or figure of a heap with used blocks, a free
// block between them and a sub-heap; validate must report every one.
TEST(VxExHeapAllocatorTest, ValidateReportsABrokenHeap) {
    // The lambdas capture nothing, so they convert to plain function pointers. Each one receives
    // the headers of all four blocks and damages a single field.
    struct Case {
        const char* name;
        void (*breakIt)(Block* a, Block* gap, Block* c, Block* sub);
    };
    const Case cases[] = {
        {"memory link back", [](Block*, Block*, Block* c, Block*) { c->mPrev = kNil; }},
        {"free link back", [](Block*, Block* gap, Block*, Block*) { gap->mFreePrev = 8; }},
        {"used link back", [](Block* a, Block*, Block*, Block*) { a->mUsedPrev = kNil - 8; }},
        {"used list loses a block", [](Block*, Block*, Block* c, Block*) { c->mUsedNext = kNil; }},
        {"free block size", [](Block*, Block* gap, Block*, Block*) { gap->mSize -= 8; }},
        {"a used block marked free",
         [](Block* a, Block*, Block*, Block*) { a->mState |= VxExHeapAllocator::STATE_FREE; }},
        {"size beyond its span", [](Block* a, Block*, Block*, Block*) { a->mSize += 4096; }},
        {"sub-heap block's record", [](Block*, Block*, Block*, Block* sub) { sub->mRecord = 1; }},
    };
    for (const Case& k : cases) {
        // Every case builds a new heap, because a damaged one cannot be used for the next case.
        VxExHeapAllocator h;
        ASSERT_TRUE(h.initHeap("Broken", 0, kPool, 0));
        void* a = h.alloc(100, 8);
        void* gap = h.alloc(300, 8);
        void* c = h.alloc(100, 8);
        ASSERT_EQ(h.addArena(1, 2048), 0);
        ASSERT_TRUE(h.selectHeap(0, 0));
        void* sub = h.alloc(64, 8);
        ASSERT_TRUE(h.selectHeap(VxExHeapAllocator::kMainHeap, 0));
        // The header is reached by hand from the data address, since the block is no longer live
        // after the free below. Its neighbours a and c stay in use, so it cannot merge and its
        // header stays in place.
        Block* gapBlock = reinterpret_cast<Block*>(static_cast<u8*>(gap) - 56);
        h.free(gap);
        // The heap must pass before it is damaged; only then does the failure below come from the
        // damage.
        ASSERT_TRUE(h.validate()) << k.name;
        auto block = [&](void* p) { return const_cast<Block*>(h.getBlock(p)); };
        k.breakIt(block(a), gapBlock, block(c), block(sub));
        EXPECT_FALSE(h.validate()) << k.name;
    }
}

}  // namespace exheap_allocator_test
