#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "engine/core/VxDTI.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/network/BlockBuffer.h"
#include "engine/network/BlockPool.h"
#include "engine/network/ByteCopy.h"

namespace block_pool_test {

using nNetwork::BlockPool;
using nNetwork::BlockQueue;

namespace {

struct PoolMemory {
    alignas(16) u8 bytes[262144];
};

class BlockQueueTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pool.initOver(memory.bytes, sizeof(memory.bytes))); }
    static std::vector<u8> pattern(u32 length, u8 seed) {
        std::vector<u8> v(length);
        for (u32 i = 0; i < length; ++i) v[i] = static_cast<u8>(seed + i * 7);
        return v;
    }

    PoolMemory memory;
    BlockPool pool;
};

TEST(BlockPool, LayoutTakeAndGive) {
    static PoolMemory memory;
    BlockPool pool;
    ASSERT_TRUE(pool.initOver(memory.bytes, sizeof(memory.bytes)));
    EXPECT_FALSE(pool.initOver(memory.bytes, sizeof(memory.bytes)));  // has memory already
    EXPECT_EQ(pool.getBlockCount(), 255u);
    EXPECT_EQ(pool.getFreeCount(), 255u);
    std::vector<void*> blocks;
    while (void* b = pool.take()) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
        EXPECT_GE(static_cast<u8*>(b), memory.bytes + 1024);
        EXPECT_LE(static_cast<u8*>(b) + 1024, memory.bytes + sizeof(memory.bytes));
        blocks.push_back(b);
    }
    EXPECT_EQ(blocks.size(), 255u);
    pool.give(blocks[3]);
    EXPECT_EQ(pool.take(), blocks[3]);
    for (void* b : blocks) pool.give(b);
    EXPECT_EQ(pool.getFreeCount(), 255u);
    // Foreign pointers, pointers inside a block and a second give of a free
    // block change nothing.
    int other = 0;
    pool.give(&other);
    pool.give(static_cast<u8*>(blocks[0]) + 8);
    pool.give(blocks[0]);
    EXPECT_EQ(pool.getFreeCount(), 255u);
    pool.release();
    EXPECT_EQ(pool.take(), nullptr);
}

TEST(ByteCopy, EveryLengthCopiesExactlyItsBytes) {
    // Each length up to past a block's worth of 16-byte moves, at offsets
    // that are not aligned: the bytes arrive and the neighbours stay.
    std::vector<u8> from(400);
    for (size_t i = 0; i < from.size(); ++i) from[i] = static_cast<u8>(i * 7 + 1);
    for (size_t n = 0; n <= 300; ++n) {
        std::vector<u8> to(n + 40, 0xEE);
        nNetwork::copyBytes(to.data() + 19, from.data() + 3, n);
        for (size_t i = 0; i < 19; ++i) ASSERT_EQ(to[i], 0xEE) << n;
        ASSERT_EQ(std::memcmp(to.data() + 19, from.data() + 3, n), 0) << n;
        for (size_t i = 19 + n; i < to.size(); ++i) ASSERT_EQ(to[i], 0xEE) << n;
    }
}

TEST(BlockPool, RegisteredByName) {
    for (const char* name : {"nNetwork::BlockPool", "nNetwork::BlockBuffer", "nNetwork::BlockQueue"})
        EXPECT_NE(VxDTI::findByName(name), nullptr) << name;
}

TEST_F(BlockQueueTest, FourBlocksKeepTwoAsSlack) {
    u32 table[4];
    BlockQueue q;
    ASSERT_TRUE(q.attach(&pool, 4, table));
    // 2,044 stored bytes with the length word: accepted.
    std::vector<u8> a = pattern(2040, 1);
    EXPECT_TRUE(q.push(a.data(), 2040));
    EXPECT_EQ(q.getLength(), 2044u);
    EXPECT_FALSE(q.push(nullptr, 0));  // 2,048 reached: refused
    EXPECT_EQ(q.getLength(), 2044u);
    EXPECT_EQ(q.getCount(), 1);
}

TEST_F(BlockQueueTest, EntryStraddlingBlocksReadsBack) {
    BlockQueue q;
    ASSERT_TRUE(q.attach(&pool, 0, nullptr));
    EXPECT_EQ(q.getBlockMax(), 256u);
    std::vector<u8> first = pattern(996, 3), second = pattern(1000, 9);
    ASSERT_TRUE(q.push(first.data(), 996));  // the second entry starts at 1,000
    ASSERT_TRUE(q.push(second.data(), 1000));
    EXPECT_EQ(q.seek(1), 1000);
    std::vector<u8> out(1000);
    EXPECT_EQ(q.peek(out.data(), 1000), 1000u);
    EXPECT_EQ(out, second);
    const u8 header[2] = {0xEE, 0xFF};
    EXPECT_TRUE(q.overwrite(header, 2));
    EXPECT_FALSE(q.overwrite(out.data(), 1001));
    u8 memoryOut[1100];
    VxMemoryStream s(memoryOut, sizeof(memoryOut), VxMemoryStream::FLAG_WRITE);
    EXPECT_TRUE(q.peekToStream(&s));
    EXPECT_EQ(s.tell(), 1000u);
    second[0] = 0xEE;
    second[1] = 0xFF;
    EXPECT_EQ(std::vector<u8>(memoryOut, memoryOut + 1000), second);
    EXPECT_EQ(q.seek(0), 996);
    EXPECT_EQ(q.seek(2), -1);
    EXPECT_EQ(q.seek(-1), -1);

    std::vector<u8> small(10);
    EXPECT_FALSE(q.pop(small.data(), 10));  // too short: the entry stays
    EXPECT_EQ(q.getCount(), 2);
    ASSERT_TRUE(q.pop(out.data(), 1000));
    EXPECT_EQ(std::vector<u8>(out.begin(), out.begin() + 996), first);
    ASSERT_TRUE(q.pop(out.data(), 1000));
    EXPECT_EQ(out, second);
    EXPECT_FALSE(q.pop(out.data(), 1000));
    EXPECT_TRUE(q.isEmpty());
    // The pool had 255 blocks; the table and the data blocks are out.
    EXPECT_LT(pool.getFreeCount(), 254u);
    q.clear();
    EXPECT_EQ(pool.getFreeCount(), 254u);  // only the table is still out
}

// Entry sizes whose total with the length words passes 32 bits are refused,
// not wrapped to a small reservation.
TEST_F(BlockQueueTest, EntryTotalsPastThirtyTwoBitsAreRefused) {
    BlockQueue q;
    ASSERT_TRUE(q.attach(&pool, 0, nullptr));
    EXPECT_FALSE(q.reserveEntries(0xFFFFFFFCu, 2));
    EXPECT_FALSE(q.reserveEntries(8ull + 0xFFFFFFF8u, 2));
    EXPECT_FALSE(q.push(nullptr, 0xFFFFFFFCu));
    EXPECT_EQ(q.getCount(), 0);
    EXPECT_TRUE(q.reserveEntries(100, 2));
}

TEST_F(BlockQueueTest, ExhaustedPoolLeavesTheQueueUnchanged) {
    u32 table[128];
    BlockQueue q;
    ASSERT_TRUE(q.attach(&pool, 128, table));
    std::vector<void*> held;
    while (pool.getFreeCount() > 1) held.push_back(pool.take());
    std::vector<u8> a = pattern(600, 5);
    ASSERT_TRUE(q.push(a.data(), 600));  // the one free block
    const u32 length = q.getLength();
    EXPECT_FALSE(q.push(a.data(), 600));  // needs a second block
    EXPECT_EQ(q.getLength(), length);
    EXPECT_EQ(q.getCount(), 1);
    std::vector<u8> out(600);
    ASSERT_TRUE(q.pop(out.data(), 600));
    EXPECT_EQ(out, a);
    for (void* b : held) pool.give(b);
}

// A long run of pushes and pops of many lengths through a small ring:
// blocks recycle from head to tail and the data stays intact; at the end
// every block is back in the pool.
TEST_F(BlockQueueTest, RingRecyclesBlocksUnderLoad) {
    u32 table[8];
    BlockQueue q;
    ASSERT_TRUE(q.attach(&pool, 8, table));
    std::deque<std::vector<u8>> expected;
    u32 seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int step = 0; step < 20000; ++step) {
        if ((next() >> 16) % 2 != 0) {
            const u32 length = (next() >> 8) % 1500;
            std::vector<u8> v = pattern(length, static_cast<u8>(step));
            if (q.push(v.data(), length)) {
                expected.push_back(std::move(v));
            } else {
                ASSERT_GE((q.getLength() + length + 4) / 1024 + 2, 8u);
            }
        } else {
            // Pops come in bursts, so several blocks are read between two
            // reserves and the ring wraps onto blocks not yet recycled.
            for (u32 burst = 1 + (next() >> 12) % 6; burst > 0 && !expected.empty(); --burst) {
                std::vector<u8> out(1500);
                ASSERT_TRUE(q.pop(out.data(), 1500));
                out.resize(expected.front().size());
                ASSERT_EQ(out, expected.front()) << step;
                expected.pop_front();
            }
        }
        ASSERT_EQ(q.getCount(), static_cast<s32>(expected.size()));
        ASSERT_GE(pool.getFreeCount(), 255u - 8u);
    }
    while (q.drop()) {}
    q.clear();
    EXPECT_EQ(pool.getFreeCount(), 255u);
}

}  // namespace

}  // namespace block_pool_test
