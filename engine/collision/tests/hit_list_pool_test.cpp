// The hit-list pool: runs of blocks handed out first-fit, lists growing in
// place or moving, and free runs merging.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/collision/sCollisionHit.h"
#include "engine/collision/sCollisionHitListPool.h"

namespace hit_list_pool_test {

using sCollision::HitListPool;
using sCollision::SbcInfoList;

namespace {

constexpr u32 kBlock = 832;

u32 blockOf(const HitListPool& pool, const u8* p) { return static_cast<u32>((p - pool.getRegion()) / kBlock); }

}  // namespace

TEST(HitListPoolTest, TheSystemsRegionGives157BlocksInOneFreeRun) {
    HitListPool pool;
    ASSERT_TRUE(pool.setUp(131072, kBlock));
    EXPECT_EQ(pool.getBlockCount(), 157u);
    EXPECT_EQ(pool.getHeader(0).mLength, 157u);
    EXPECT_EQ(pool.getHeader(0).mInUse, 0u);
    HitListPool none;
    EXPECT_FALSE(none.setUp(100, kBlock));
    EXPECT_EQ(none.allocate(1), nullptr);
}

TEST(HitListPoolTest, RequestsTakeWholeBlocksAndRecordTheFreeBytes) {
    HitListPool pool;
    ASSERT_TRUE(pool.setUp(10 * kBlock, kBlock));
    u8* one = pool.allocate(832);
    u8* two = pool.allocate(833);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(pool.getHeader(0).mLength, 1u);
    EXPECT_EQ(pool.getHeader(0).mFreeBytes, 0u);
    EXPECT_EQ(blockOf(pool, two), 1u);
    EXPECT_EQ(pool.getHeader(1).mLength, 2u);
    EXPECT_EQ(pool.getHeader(1).mFreeBytes, 831u);
    EXPECT_EQ(pool.getHeader(3).mLength, 7u);  // the rest stays one free run
    EXPECT_EQ(pool.allocate(8 * kBlock), nullptr);
}

TEST(HitListPoolTest, AListUsesItsFreeBytesThenGrowsInPlaceOrMoves) {
    HitListPool pool;
    ASSERT_TRUE(pool.setUp(10 * kBlock, kBlock));
    SbcInfoList list;
    const u32 e = SbcInfoList::kEntrySize;
    ASSERT_TRUE(pool.grow(list, 0, e));
    u8* first = list.mpEntries;
    for (u32 used = e; used < 16 * e; used += e) {
        ASSERT_TRUE(pool.grow(list, used, e));
        EXPECT_EQ(list.mpEntries, first);  // within the first block
    }
    EXPECT_EQ(pool.getHeader(0).mFreeBytes, 0u);
    EXPECT_EQ(pool.getHeader(0).mLength, 1u);
    // The next run is free: the list grows in place and keeps its address.
    ASSERT_TRUE(pool.grow(list, 16 * e, e));
    EXPECT_EQ(list.mpEntries, first);
    EXPECT_EQ(pool.getHeader(0).mLength, 2u);
    EXPECT_EQ(pool.getHeader(0).mFreeBytes, 2 * kBlock - 17 * e);
    EXPECT_EQ(pool.getHeader(2).mLength, 8u);
    EXPECT_EQ(pool.getHeader(2).mInUse, 0u);
    // Something behind it: the list moves and its entries come along.
    std::memset(first, 0x5a, 17 * e);
    u8* blocker = pool.allocate(1);
    ASSERT_EQ(blockOf(pool, blocker), 2u);
    u32 used = 17 * e;
    while (pool.getHeader(0).mFreeBytes >= e) {
        ASSERT_TRUE(pool.grow(list, used, e));
        used += e;
    }
    ASSERT_TRUE(pool.grow(list, used, e));
    EXPECT_NE(list.mpEntries, first);
    EXPECT_EQ(blockOf(pool, list.mpEntries), 3u);
    EXPECT_EQ(list.mpEntries[17 * e - 1], 0x5a);
    EXPECT_EQ(pool.getHeader(0).mInUse, 0u);  // the old run is free again
}

TEST(HitListPoolTest, FreedRunsMergeForwardAtOnceAndBackwardWhenWalkedOver) {
    HitListPool pool;
    ASSERT_TRUE(pool.setUp(6 * kBlock, kBlock));
    u8* a = pool.allocate(kBlock);
    u8* b = pool.allocate(kBlock);
    u8* c = pool.allocate(kBlock);
    ASSERT_TRUE(a && b && c);
    pool.free(a);  // b after it is in use: a stays alone
    pool.free(b);  // b does not merge with a before it
    EXPECT_EQ(pool.getHeader(0).mLength, 1u);
    EXPECT_EQ(pool.getHeader(1).mLength, 1u);
    pool.free(c);  // c merges with the free rest behind it
    EXPECT_EQ(pool.getHeader(2).mLength, 4u);
    EXPECT_EQ(pool.getHeader(2).mInUse, 0u);
    // A request too large for a alone walks over a and b and merges them.
    u8* d = pool.allocate(2 * kBlock);
    EXPECT_EQ(d, a);
    EXPECT_EQ(pool.getHeader(0).mLength, 2u);
    EXPECT_EQ(pool.getHeader(0).mInUse, 1u);
    // A long enough free run is taken as it is.
    EXPECT_EQ(pool.allocate(kBlock), c);
    pool.free(nullptr);
}

TEST(HitListPoolTest, AFullPoolRefusesToGrowAndTheListKeepsItsEntries) {
    HitListPool pool;
    ASSERT_TRUE(pool.setUp(2 * kBlock, kBlock));
    SbcInfoList list;
    const u32 e = SbcInfoList::kEntrySize;
    ASSERT_TRUE(pool.grow(list, 0, 16 * e));
    u8* other = pool.allocate(1);
    ASSERT_NE(other, nullptr);
    list.mpEntries[0] = 7;
    u8* before = list.mpEntries;
    EXPECT_FALSE(pool.grow(list, 16 * e, e));
    EXPECT_EQ(list.mpEntries, before);
    EXPECT_EQ(list.mpEntries[0], 7);
    SbcInfoList foreign;
    u8 outside[64];
    foreign.mpEntries = outside;
    EXPECT_FALSE(pool.grow(foreign, 16, 16));
}

TEST(HitListPoolTest, ReleaseWithoutACollisionSystemLeavesTheListAsItWas) {
    u8 entries[SbcInfoList::kEntrySize];
    SbcInfoList list;
    list.mpEntries = entries;
    list.mCount = 1;
    list.release();
    EXPECT_EQ(list.mpEntries, entries);
    EXPECT_EQ(list.mCount, 1);
}

}  // namespace hit_list_pool_test
