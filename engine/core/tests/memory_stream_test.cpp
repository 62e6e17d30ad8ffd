/*
 * Tests a stream over a block of memory, either its own, which may grow by doubling, or a
 * caller's, which stays fixed and is not freed. A counting allocator stands in for the heap, so
 * the tests can see how often the stream asks for memory, make requests fail and check that blocks
 * are returned. Two rules run through the cases: a write that does not fit is refused whole and
 * leaves the position alone, while reads and seeks are clamped to the data.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxMemoryStream.h"

namespace memory_stream_test {

namespace {

// Serves from malloc and counts; refuses every request after a given number,
// and can hand out a stand-in block for requests too large to be real.
class CountingAllocator : public VxAllocator {
public:
    using VxAllocator::alloc;
    void* alloc(u32 size, u32, u32, u32) override {
        ++mRequests;
        mLastRequest = size;
        // The constructor's own request counts too, so a limit of 1 lets the stream be created and
        // refuses its first growth.
        if (mRequests > mAllowed) return nullptr;
        if (size >= mStandInFrom) {
            ++mLive;
            // The caller gets only 64 real bytes, whatever it asked for, so a test using this must
            // not let the stream touch the block's contents.
            return mStandIn;
        }
        ++mLive;
        // malloc(0) may return null, which a stream would take for a refusal.
        return std::malloc(size ? size : 1);
    }
    void free(void* p) override {
        if (!p) return;
        --mLive;
        ++mFrees;
        if (p != mStandIn) std::free(p);
    }
    u32 getSize(const void*) override { return 0; }

    u32 mAllowed = 1000;
    u32 mRequests = 0;
    u32 mLastRequest = 0;
    int mLive = 0;
    int mFrees = 0;
    u32 mStandInFrom = 0xFFFFFFFFu;
    u8 mStandIn[64] = {};
};

// Since 31 is odd, the values repeat only after 256 bytes (7, 38, 69 and so on), so a copy shifted
// by a few bytes does not compare equal.
std::vector<u8> pattern(size_t n) {
    std::vector<u8> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<u8>(i * 31 + 7);
    return v;
}

}  // namespace

TEST(VxMemoryStreamTest, GrowingStreamDoublesPastItsCapacity) {
    CountingAllocator heap;
    {
        VxMemoryStream s(4096, VxMemoryStream::FLAG_READ | VxMemoryStream::FLAG_GROW, &heap);
        const std::vector<u8> data = pattern(10000);
        // FLAG_GROW is enough for writing here; FLAG_WRITE is not set. The capacity goes from 4096
        // past 8192 to 16384 before memory is requested, hence one further request.
        EXPECT_EQ(s.write(data.data(), 10000), 10000u);
        EXPECT_EQ(s.getSize(), 16384u);  // a growing stream reports its capacity
        EXPECT_EQ(s.tell(), 10000u);
        EXPECT_FALSE(s.hasOverflowed());
        EXPECT_EQ(heap.mRequests, 2u);  // one move, not one per doubling
        EXPECT_EQ(std::memcmp(s.getBuffer(), data.data(), 10000), 0);

        // Bytes before the position survive a later growth.
        s.seek(100, VxStream::ORIGIN_BEGIN);
        const std::vector<u8> more(20000, 0xAB);
        EXPECT_EQ(s.write(more.data(), 20000), 20000u);
        // The write ends at 100 + 20000 = 20100, beyond 16384, so the capacity doubles once more.
        EXPECT_EQ(s.getSize(), 32768u);
        EXPECT_EQ(std::memcmp(s.getBuffer(), data.data(), 100), 0);
        EXPECT_EQ(s.getBuffer()[100], 0xAB);
        EXPECT_EQ(s.getBuffer()[20099], 0xAB);

        s.seek(0, VxStream::ORIGIN_BEGIN);
        u8 back[8];
        EXPECT_EQ(s.read(back, 8), 8u);
        EXPECT_EQ(std::memcmp(back, data.data(), 8), 0);
    }
    EXPECT_EQ(heap.mLive, 0);  // destruction frees the block
}

// Three ways growth can fail. Doubling 0 gets nowhere. A write of 65 at position 64 needs 129
// bytes, and the request for it is refused. Doubling 0xC0000000 would wrap to 0x80000000 in 32
// bits, below what is needed.
TEST(VxMemoryStreamTest, GrowthThatCannotHappenFailsTheWrite) {
    struct Case {
        const char* what;
        u32 capacity;
        u32 allowed;  // allocations that succeed
        u32 standInFrom;  // requests this large get a stand-in block
        u32 position;  // bytes before the end
        u32 count;
    } cases[] = {
        {"capacity 0", 0, 1000, 0xFFFFFFFFu, 0, 1},
        {"allocator refuses", 64, 1, 0xFFFFFFFFu, 0, 65},
        {"doubling past 4 GB", 0xC0000000u, 1000, 0x10000000u, 1, 2},
    };
    for (const Case& c : cases) {
        CountingAllocator heap;
        heap.mAllowed = c.allowed;
        heap.mStandInFrom = c.standInFrom;
        VxMemoryStream s(c.capacity, VxMemoryStream::FLAG_GROW, &heap);
        // An offset from the end counts backwards, so 1 puts the position on the last byte and a
        // write of 2 passes the end by one.
        if (c.capacity != 0) s.seek(c.position, VxStream::ORIGIN_END);
        const u32 before = s.tell();
        const u32 requests = heap.mRequests;
        const std::vector<u8> data(c.count, 1);
        EXPECT_EQ(s.write(data.data(), c.count), 0u) << c.what;
        if (c.capacity != 0) {
            EXPECT_TRUE(s.hasOverflowed()) << c.what;  // without a block it is not writable
        }
        EXPECT_EQ(s.tell(), before) << c.what;
        EXPECT_EQ(s.getSize(), c.capacity) << c.what;
        if (c.capacity != 0xC0000000u) {
            EXPECT_LE(heap.mRequests, requests + 1) << c.what;
        } else {
            EXPECT_EQ(heap.mRequests, requests) << c.what;  // refused before asking
        }
    }
}

TEST(VxMemoryStreamTest, FixedStreamRefusesAnOverlongWriteWhole) {
    u8 block[16] = {};
    VxMemoryStream s(block, sizeof(block),
                     VxMemoryStream::FLAG_READ | VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    EXPECT_EQ(s.getFlags() & VxMemoryStream::FLAG_GROW, 0u);  // a caller's block never grows
    EXPECT_EQ(s.write("abc", 3), 3u);
    const std::vector<u8> data(17, 0xEE);
    // 3 + 14 = 17 is one byte too many. The write of 13 below fills the block exactly and shows
    // that an earlier overflow does not block later writes.
    EXPECT_EQ(s.write(data.data(), 14), 0u);
    EXPECT_TRUE(s.hasOverflowed());
    EXPECT_EQ(s.tell(), 3u);
    EXPECT_EQ(block[3], 0);  // nothing of it was written
    EXPECT_EQ(s.write(data.data(), 13), 13u);
    EXPECT_EQ(s.tell(), 16u);

    VxMemoryStream fresh(block, sizeof(block), VxMemoryStream::FLAG_WRITE);
    EXPECT_EQ(fresh.write(data.data(), 17), 0u);
    EXPECT_TRUE(fresh.hasOverflowed());
    EXPECT_EQ(fresh.tell(), 0u);
}

TEST(VxMemoryStreamTest, CallersBlockIsNeverFreed) {
    CountingAllocator heap;
    u8 block[32];
    {
        // Even with no size given and the growing flag kept by the caller.
        VxMemoryStream s(block, 0, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
        EXPECT_EQ(s.write("x", 1), 0u);  // size 0: no room, and no growing
        s.close();
        EXPECT_EQ(s.getBuffer(), nullptr);
    }
    {
        // A fixed stream over its own block frees it.
        VxMemoryStream s(64, VxMemoryStream::FLAG_READ | VxMemoryStream::FLAG_WRITE, &heap);
        EXPECT_EQ(heap.mLive, 1);
        // The source holds only 32 bytes; the size check refuses the write before anything is
        // copied, so they are not read past their end.
        EXPECT_EQ(s.write(block, 65), 0u);
        EXPECT_TRUE(s.hasOverflowed());
    }
    EXPECT_EQ(heap.mLive, 0);
}

TEST(VxMemoryStreamTest, ReadsClampToTheData) {
    const std::vector<u8> data = pattern(10);
    // The cast is acceptable because without FLAG_WRITE the stream does not modify the constant
    // data.
    VxMemoryStream s(const_cast<u8*>(data.data()), 10, VxMemoryStream::FLAG_READ);
    EXPECT_TRUE(s.isReadable());
    EXPECT_FALSE(s.isWritable());
    EXPECT_TRUE(s.isSeekable());
    EXPECT_FALSE(s.isAsync());
    u8 out[16] = {};
    EXPECT_EQ(s.read(out, 4), 4u);
    // Asks for 16 with 6 left and gets those 6 at once, since this stream has no asynchronous
    // reads.
    EXPECT_EQ(s.readAsync(out + 4, 16), 6u);
    EXPECT_EQ(std::memcmp(out, data.data(), 10), 0);
    EXPECT_EQ(s.read(out, 1), 0u);
    EXPECT_EQ(s.write("a", 1), 0u);

    VxMemoryStream empty(const_cast<u8*>(data.data()), 0, VxMemoryStream::FLAG_READ);
    // FLAG_READ is not enough: with no bytes there is nothing to read.
    EXPECT_FALSE(empty.isReadable());
    EXPECT_EQ(empty.read(out, 1), 0u);
}

// Origin 0 counts from the start, 1 from the position, and 2 backwards from the end, so offset 6
// gives 16 - 6 = 10. Results are clamped to 0 and 16: offset -5 from the end would be 21 and gives
// 16. Any other origin returns 0, which is then not the position.
TEST(VxMemoryStreamTest, SeekOrigins) {
    u8 block[16];
    VxMemoryStream s(block, 16, VxMemoryStream::FLAG_READ);
    struct Case {
        s64 offset;
        s32 origin;
        u32 start;
        u32 want;
    } cases[] = {
        {5, 0, 0, 5},  {40, 0, 0, 16}, {-3, 0, 9, 0}, {4, 1, 9, 13}, {10, 1, 9, 16}, {-4, 1, 9, 5}, {-20, 1, 9, 0},
        {6, 2, 0, 10}, {16, 2, 3, 0},  {20, 2, 3, 0}, {0, 2, 3, 16}, {-5, 2, 3, 16}, {1, 3, 7, 0},  {1, -1, 7, 0},
    };
    for (const Case& c : cases) {
        s.seek(c.start, VxStream::ORIGIN_BEGIN);
        EXPECT_EQ(s.seek(c.offset, c.origin), c.want) << c.offset << " " << c.origin;
        if (c.origin >= 0 && c.origin <= 2) {
            EXPECT_EQ(s.tell(), c.want);
        } else {
            EXPECT_EQ(s.tell(), c.start);  // other origins do not move
        }
    }
}

TEST(VxMemoryStreamTest, ResizeGrowsOnlyGrowingStreams) {
    CountingAllocator heap;
    VxMemoryStream s(16, VxMemoryStream::FLAG_GROW, &heap);
    s.write("0123456789", 10);
    // A smaller size is ignored, so the ten bytes already written are not cut.
    s.resize(8);
    EXPECT_EQ(s.getSize(), 16u);
    s.resize(100);
    // resize sets exactly the size asked for; doubling, as write does, would give 128.
    EXPECT_EQ(s.getSize(), 100u);
    EXPECT_EQ(std::memcmp(s.getBuffer(), "0123456789", 10), 0);
    EXPECT_EQ(s.tell(), 10u);

    u8 block[16];
    VxMemoryStream fixed(block, 16, VxMemoryStream::FLAG_WRITE);
    fixed.resize(100);
    EXPECT_EQ(fixed.getSize(), 16u);
}

TEST(VxMemoryStreamTest, DefaultConstructionGrowsFromTemporaryMemory) {
    VxMemoryStream s;
    EXPECT_EQ(s.getFlags(), VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    EXPECT_EQ(s.getSize(), 4096u);
    EXPECT_TRUE(s.isWritable());
    EXPECT_FALSE(s.isReadable());
    const std::vector<u8> data = pattern(5000);
    EXPECT_EQ(s.write(data.data(), 5000), 5000u);
    // 5000 bytes exceed the default 4096, so one doubling is enough.
    EXPECT_EQ(s.getSize(), 8192u);
    s.close();
    EXPECT_EQ(s.getBuffer(), nullptr);
    EXPECT_EQ(s.getSize(), 0u);
    EXPECT_EQ(s.tell(), 0u);
    EXPECT_FALSE(s.isWritable());

    // Creating the stream through its type record must give the same default capacity as the plain
    // constructor.
    VxObject* made = VxMemoryStream::DTI.newInstance();
    ASSERT_NE(made, nullptr);
    VxMemoryStream* fromRecord = made->as<VxMemoryStream>();
    ASSERT_NE(fromRecord, nullptr);
    EXPECT_EQ(fromRecord->getSize(), 4096u);
    delete made;
}

}  // namespace memory_stream_test
