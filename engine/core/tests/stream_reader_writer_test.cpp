/*
 * Tests a buffered stream reader and a buffered writer, the latter in little-endian and big-endian
 * form, mostly over an in-memory stream whose bytes, position and request sizes stay open to
 * inspection. Expected output is built byte by byte without the writer, so writer and reader are
 * not merely checked against each other. Buffered bytes reach the stream only on a full buffer, a
 * flush, a close or destruction, so final contents are compared after a close or the end of a
 * scope. The helpers copy values in host order and take the host to be little-endian.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxStreamReader.h"
#include "engine/core/VxStreamWriter.h"
#include "engine/math/VxVector.h"

namespace stream_reader_writer_test {

namespace {

// A stream over a byte vector that records its reads and writes and can be
// made to deliver at most a few bytes per read, or to refuse seeking.
class ByteStream : public VxStream {
public:
    explicit ByteStream(std::vector<u8> data = {}) : mData(std::move(data)) {}

    bool isReadable() const override { return true; }
    bool isWritable() const override { return true; }
    bool isSeekable() const override { return mSeekable; }
    u32 tell() const override { return mPos; }
    u32 getSize() const override { return static_cast<u32>(mData.size()); }
    u32 read(void* buffer, u32 count) override {
        // Records the size asked for, before any clamping, so tests see the caller's request even
        // when fewer bytes are delivered.
        mReads.push_back(count);
        // The comparison keeps the unsigned subtraction from wrapping should mPos lie beyond the
        // data.
        u32 n = mPos < mData.size() ? static_cast<u32>(mData.size()) - mPos : 0;
        if (n > count) n = count;
        if (n > mMaxRead) n = mMaxRead;
        // An empty vector may return a null data(), which memcpy must not be given even for zero
        // bytes.
        if (n != 0) std::memcpy(buffer, mData.data() + mPos, n);
        mPos += n;
        return n;
    }
    u32 write(const void* buffer, u32 count) override {
        mWrites.push_back(count);
        // Only grows. Writing into the middle, as pointer patching does after a seek, overwrites
        // in place and keeps the size.
        if (mData.size() < mPos + count) mData.resize(mPos + count);
        if (count != 0) std::memcpy(mData.data() + mPos, buffer, count);
        mPos += count;
        return count;
    }
    // For ORIGIN_END the offset counts backwards: with 100 bytes, seek(5, ORIGIN_END) lands on 95.
    // Targets are clamped to between 0 and the size. A refused seek returns 0 and leaves mPos
    // where it was.
    u32 seek(s64 offset, s32 origin) override {
        if (!mSeekable) return 0;
        s64 t = origin == ORIGIN_BEGIN ? offset
            : origin == ORIGIN_CURRENT ? mPos + offset
                                       : static_cast<s64>(mData.size()) - offset;
        if (t < 0) t = 0;
        if (t > static_cast<s64>(mData.size())) t = static_cast<s64>(mData.size());
        mPos = static_cast<u32>(t);
        return mPos;
    }

    std::vector<u8> mData;
    u32 mPos = 0;
    // Upper limit for one read; the default lets a full request through.
    u32 mMaxRead = 0xFFFFFFFFu;
    bool mSeekable = true;
    std::vector<u32> mReads;
    std::vector<u32> mWrites;
};

std::vector<u8> bytesOf(std::initializer_list<int> list) {
    std::vector<u8> v;
    for (int b : list) v.push_back(static_cast<u8>(b));
    return v;
}

// Reads four bytes in host order; memcpy avoids an unaligned access. A big-endian 40 in the
// stream, 00 00 00 28, therefore comes back as 0x28000000. The caller must ensure that at + 4 lies
// within the vector.
u32 wordAt(const std::vector<u8>& v, size_t at) {
    u32 w;
    std::memcpy(&w, v.data() + at, 4);
    return w;
}

// The unsigned 16, 32 and 64-bit patterns have no repeated byte, so a wrong byte order cannot go
// unnoticed; the negative values check that signs survive.
struct Values {
    u8 u8v = 0xFE;
    u16 u16v = 0xBEEF;
    u32 u32v = 0xDEADBEEFu;
    u64 u64v = 0x0123456789ABCDEFull;
    s16 s16v = -12345;
    s32 s32v = -123456789;
    s64 s64v = -1234567890123456789ll;
    f32 f32v = -1.5f;
    f64 f64v = 3.141592653589793;
    u32 uintv = 77;
    s32 intv = -77;
};

// Works through the base class reference, so the same calls drive either byte order. The order
// here must match both the expected bytes and the reads in EveryValueKindInBothByteOrders.
void writeAll(VxStreamWriter& w, const Values& v) {
    w.writeU8(v.u8v);
    w.writeU16(v.u16v);
    w.writeU32(v.u32v);
    w.writeU64(v.u64v);
    w.writeS16(v.s16v);
    w.writeS32(v.s32v);
    w.writeS64(v.s64v);
    w.writeF32(v.f32v);
    w.writeF64(v.f64v);
    w.writeUInt(v.uintv);
    w.writeInt(v.intv);
    w.writeFloat3(VxVector4{1.0f, 2.0f, 3.0f, 4.0f});
    w.writeString("name");
}

// The bytes of a value in the given byte order.
template <class T>
void append(std::vector<u8>& out, T value, bool big) {
    u8 b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    // The copy holds the low byte first, so big-endian output walks it backwards: u16 0x2233 is
    // stored as 33 22 and appended as 22 33.
    for (size_t i = 0; i < sizeof(T); ++i) out.push_back(b[big ? sizeof(T) - 1 - i : i]);
}

}  // namespace

TEST(VxStreamWriterTest, EveryValueKindInBothByteOrders) {
    const Values v;
    for (bool big : {false, true}) {
        ByteStream s;
        {
            // Both writers sit on the same stream but only the chosen one is written to; the idle
            // one must add no bytes of its own. The values take 66 bytes, so a 64-byte buffer also
            // has to go out in the middle of the string.
            VxStreamWriter le(&s, 64, 16);
            VxStreamWriterBigEndian be(&s, 64, 16);
            VxStreamWriter& w = big ? static_cast<VxStreamWriter&>(be) : le;
            writeAll(w, v);
            EXPECT_FALSE(w.hasFailed());
            w.close();
        }
        std::vector<u8> want;
        want.push_back(v.u8v);
        append(want, v.u16v, big);
        append(want, v.u32v, big);
        append(want, v.u64v, big);
        append(want, v.s16v, big);
        append(want, v.s32v, big);
        append(want, v.s64v, big);
        append(want, v.f32v, big);
        append(want, v.f64v, big);
        append(want, v.uintv, big);
        append(want, v.intv, big);
        append(want, 1.0f, big);
        append(want, 2.0f, big);
        append(want, 3.0f, big);
        for (char c : std::string("name")) want.push_back(static_cast<u8>(c));
        want.push_back(0);
        EXPECT_EQ(s.mData, want) << (big ? "big-endian" : "little-endian");

        if (big) continue;
        // The reader takes the little-endian bytes back.
        s.mPos = 0;
        // The stream was rewound first because writing left it at the end. With 16 bytes of buffer
        // for 66 bytes of data, values also have to be read across refills.
        VxStreamReader r(&s, 16);
        EXPECT_EQ(r.readU8(), v.u8v);
        EXPECT_EQ(r.readU16(), v.u16v);
        EXPECT_EQ(r.readU32(), v.u32v);
        EXPECT_EQ(r.readU64(), v.u64v);
        EXPECT_EQ(r.readS16(), v.s16v);
        EXPECT_EQ(r.readS32(), v.s32v);
        EXPECT_EQ(r.readS64(), v.s64v);
        EXPECT_EQ(r.readF32(), v.f32v);
        EXPECT_EQ(r.readF64(), v.f64v);
        EXPECT_EQ(r.readUInt(), v.uintv);
        EXPECT_EQ(r.readInt(), v.intv);
        // The nines are markers: w must still hold one after a three-float read.
        VxVector4 vec{9.0f, 9.0f, 9.0f, 9.0f};
        r.readFloat3(&vec);
        EXPECT_EQ(vec.x, 1.0f);
        EXPECT_EQ(vec.y, 2.0f);
        EXPECT_EQ(vec.z, 3.0f);
        EXPECT_EQ(vec.w, 9.0f);  // untouched
        char name[8];
        // The returned length leaves out the terminator, but the reader consumes it, which is why
        // tell() matches the full size below.
        EXPECT_EQ(r.readString(name, sizeof(name)), 4u);
        EXPECT_STREQ(name, "name");
        EXPECT_EQ(r.tell(), want.size());
    }
}

TEST(VxStreamReaderTest, FloatVectors) {
    std::vector<u8> data;
    for (int i = 1; i <= 9; ++i) append(data, static_cast<f32>(i), false);
    ByteStream s(data);
    VxStreamReader r(&s, 64);
    // The sevens in a show that readFloat2 leaves z and w alone; the fives in c show that a failed
    // read really writes zeros.
    VxVector4 a{0, 0, 7, 7}, b{0, 0, 0, 0}, c{5, 5, 5, 5};
    r.readFloat2(&a);
    r.readFloat4(&b);
    EXPECT_EQ((std::vector<float>{a.x, a.y, a.z, a.w}), (std::vector<float>{1, 2, 7, 7}));
    EXPECT_EQ((std::vector<float>{b.x, b.y, b.z, b.w}), (std::vector<float>{3, 4, 5, 6}));
    r.readFloat4(&c);  // only three floats are left: all zeros, nothing consumed
    EXPECT_EQ((std::vector<float>{c.x, c.y, c.z, c.w}), (std::vector<float>{0, 0, 0, 0}));
    // The failed read left 7, 8 and 9 in place. The zero in w comes from that read, since
    // readFloat3 does not write w.
    r.readFloat3(&c);
    EXPECT_EQ((std::vector<float>{c.x, c.y, c.z, c.w}), (std::vector<float>{7, 8, 9, 0}));
}

TEST(VxStreamReaderTest, ShortDataReadsZeroAndConsumesNothing) {
    ByteStream empty;
    VxStreamReader r0(&empty, 64);
    EXPECT_EQ(r0.readU32(), 0u);
    EXPECT_EQ(r0.tell(), 0u);
    EXPECT_EQ(r0.readU8(), 0u);
    char text[4] = "xyz";
    EXPECT_EQ(r0.readString(text, 4), 0u);
    EXPECT_STREQ(text, "");

    // Two bytes left: a 32-bit value is not taken from stale buffer bytes.
    ByteStream s(bytesOf({1, 2, 3, 4, 5, 6}));
    // The first value uses up the whole four-byte buffer, so the second needs a refill that can
    // supply only two bytes. It must leave them unread for readU16, which then gets 0x0605.
    VxStreamReader r(&s, 4);
    EXPECT_EQ(r.readU32(), 0x04030201u);
    EXPECT_EQ(r.readU32(), 0u);
    EXPECT_EQ(r.tell(), 4u);
    EXPECT_EQ(r.readU16(), 0x0605u);
    EXPECT_EQ(r.tell(), 6u);
    EXPECT_EQ(r.readU64(), 0u);
    EXPECT_EQ(r.tell(), 6u);
}

TEST(VxStreamReaderTest, SourceThatDeliversLittleAtATime) {
    // A source that hands out 3 bytes per read never leaves the reader
    // stuck with too few bytes for a value.
    std::vector<u8> data;
    for (u32 i = 0; i < 50; ++i) append(data, i * 0x01010101u, false);
    ByteStream s(data);
    s.mMaxRead = 3;
    VxStreamReader r(&s, 64);
    // One read never covers a four-byte value, so the reader has to keep asking until it has
    // enough. Each value repeats its index in all four bytes, 5 giving 0x05050505, so a lost or
    // doubled byte shows up at the next change of value.
    for (u32 i = 0; i < 50; ++i) ASSERT_EQ(r.readU32(), i * 0x01010101u) << i;
    EXPECT_EQ(r.readU32(), 0u);
}

TEST(VxStreamReaderTest, Strings) {
    // The length is explicit because the data contains NULs, where strlen would stop. The size is
    // the room in the output including its terminator, so 4 keeps three characters. The consumed
    // count includes the NUL if there is one: six letters and a NUL make 7.
    struct Case {
        const char* bytes;
        size_t length;
        u32 size;
        const char* want;
        u32 consumed;
    } cases[] = {
        {"abcdef\0gh", 9, 4, "abc", 7},  // the rest of a long string is dropped
        {"abcdef\0gh", 9, 16, "abcdef", 7},
        {"\0x", 2, 4, "", 1},
        {"tail", 4, 16, "tail", 4},  // no NUL before the end of the data
        {"abcdefghijklmnopqrstuvwxyz\0", 27, 8, "abcdefg", 27},  // across refills
    };
    for (const Case& c : cases) {
        ByteStream s(std::vector<u8>(c.bytes, c.bytes + c.length));
        VxStreamReader r(&s, 16);
        // Must be at least as large as the biggest size in the table, 16.
        char out[16];
        // Filling with a non-zero character makes a missing terminator visible in the string
        // comparison.
        std::memset(out, 'z', sizeof(out));
        EXPECT_EQ(r.readString(out, c.size), std::strlen(c.want)) << c.want;
        EXPECT_STREQ(out, c.want);
        EXPECT_EQ(r.tell(), c.consumed) << c.want;
    }
}

TEST(VxStreamReaderTest, CloseGivesBackTheUnreadBytes) {
    std::vector<u8> data(100);
    // Each byte equals its offset, so a value read below also tells where it was read.
    for (int i = 0; i < 100; ++i) data[i] = static_cast<u8>(i);
    ByteStream s(data);
    {
        // No close() is called here: leaving the scope has to move the stream back from 100 to 3,
        // the reader's own position.
        VxStreamReader r(&s, 4096);
        EXPECT_EQ(r.readU8(), 0);
        EXPECT_EQ(r.readU16(), 0x0201);
        EXPECT_EQ(s.mPos, 100u);  // read ahead
    }
    EXPECT_EQ(s.mPos, 3u);

    // skip, align and seek work in the stream's terms.
    VxStreamReader r(&s, 16);
    // A new reader starts at the stream's current position, not at zero.
    EXPECT_EQ(r.tell(), 3u);
    r.align(8);
    EXPECT_EQ(r.tell(), 8u);
    EXPECT_EQ(r.readU8(), 8);
    // Reading byte 8 left the position at 9, so skipping 20 leads to 29.
    r.skip(20);
    EXPECT_EQ(r.readU8(), 29);
    // Relative to the reader's position of 30, not to the stream's, which is further on because of
    // read-ahead. Buffered bytes must be allowed for, or the result would not be 20.
    EXPECT_EQ(r.seek(-10, VxStream::ORIGIN_CURRENT), 20u);
    EXPECT_EQ(r.readU8(), 20);
    EXPECT_EQ(r.seek(5, VxStream::ORIGIN_END), 95u);
    EXPECT_EQ(r.readU8(), 95);
    // Skipping past the end stops at the size, 100.
    r.skip(1000);
    EXPECT_EQ(r.tell(), 100u);
    r.close();
    EXPECT_EQ(s.mPos, 100u);
}

TEST(VxStreamReaderTest, BlocksBypassTheBuffer) {
    std::vector<u8> data(300);
    for (int i = 0; i < 300; ++i) data[i] = static_cast<u8>(i * 3);
    ByteStream s(data);
    VxStreamReader r(&s, 64);
    EXPECT_EQ(r.readU8(), 0);
    EXPECT_EQ(s.mReads, (std::vector<u32>{64}));
    u8 small[10];
    EXPECT_EQ(r.read(small, 10), 10u);  // from the buffer
    EXPECT_EQ(small[0], 3);
    EXPECT_EQ(s.mReads.size(), 1u);
    u8 big[200];
    EXPECT_EQ(r.read(big, 200), 200u);  // 53 buffered, 147 straight, then a fill of 64
    EXPECT_EQ(s.mReads, (std::vector<u32>{64, 147, 64}));
    EXPECT_EQ(std::memcmp(big, data.data() + 11, 200), 0);
    // 1 + 10 + 200 bytes handed out. The stream itself stands at 275 after the last fill, so
    // tell() has to leave out the 64 unread bytes.
    EXPECT_EQ(r.tell(), 211u);
    u8 rest[200];
    // 300 - 211 = 89: the 64 buffered bytes and the last 25 from the stream.
    EXPECT_EQ(r.read(rest, 200), 89u);  // short at the end of the data
    EXPECT_EQ(std::memcmp(rest, data.data() + 211, 89), 0);
    EXPECT_EQ(r.read(rest, 1), 0u);
}

TEST(VxStreamWriterTest, BufferingAndBlocks) {
    ByteStream s;
    VxStreamWriter w(&s, 16, 4);
    // Four words fill the 16 bytes exactly. A full buffer is not sent until something more
    // arrives, so nothing has been written yet, while tell() already counts the buffered bytes.
    for (u32 i = 0; i < 4; ++i) w.writeU32(i);
    EXPECT_TRUE(s.mWrites.empty());
    EXPECT_EQ(w.tell(), 16u);
    w.writeU32(4);
    EXPECT_EQ(s.mWrites, (std::vector<u32>{16}));
    w.flush();
    EXPECT_EQ(s.mWrites, (std::vector<u32>{16, 4}));

    // A block of the buffer's size flushes (nothing) and goes straight out.
    const std::vector<u8> block(16, 0x5A);
    EXPECT_EQ(w.write(block.data(), 16), 16u);
    EXPECT_EQ(s.mWrites, (std::vector<u32>{16, 4, 16}));
    // One byte below the buffer size is still buffered; the block of 16 above was not.
    EXPECT_EQ(w.write(block.data(), 15), 15u);  // buffered
    EXPECT_EQ(s.mWrites.size(), 3u);
    w.writeU8(1);  // fills the buffer exactly
    EXPECT_EQ(s.mWrites.size(), 3u);
    w.writeU8(2);  // the full buffer goes out first
    EXPECT_EQ(s.mWrites, (std::vector<u32>{16, 4, 16, 16}));

    // The position is 53, after 52 bytes sent and one buffered, so three zero bytes are added to
    // reach 56.
    w.align(8);
    EXPECT_EQ(w.tell(), 56u);
    w.close();
    EXPECT_EQ(s.mData.size(), 56u);
    EXPECT_EQ(s.mData[52], 2);
    EXPECT_EQ(s.mData[53], 0);
    EXPECT_FALSE(w.hasFailed());
}

TEST(VxStreamWriterTest, PointerReferencePatchedInTheBuffer) {
    ByteStream s;
    VxStreamWriter w(&s, 64, 8);
    int a = 0, b = 0;
    w.writeU32(0x11111111);
    // A reference takes four bytes in the stream whatever the size of a pointer, and holds 0 until
    // its target is placed.
    w.writePointerRef(&a);  // placeholder at 4
    w.writeU32(0x22222222);
    // Writes no bytes: it ties the pointer to the current position and fills in the references
    // waiting for it.
    EXPECT_TRUE(w.definePointer(&a));  // placed at 12
    w.writeU32(0x33333333);
    w.writePointerRef(&a);  // known now
    // A repeated or null definition returns false without marking the writer as failed, as the
    // last check confirms.
    EXPECT_FALSE(w.definePointer(&a));  // placed before
    EXPECT_FALSE(w.definePointer(nullptr));
    w.writePointerRef(&b);  // never placed
    w.writePointerRef(nullptr);
    EXPECT_TRUE(s.mWrites.empty());  // everything was still buffered
    w.close();
    EXPECT_EQ(s.mData.size(), 28u);
    EXPECT_EQ(wordAt(s.mData, 4), 12u);
    EXPECT_EQ(wordAt(s.mData, 16), 12u);
    EXPECT_EQ(wordAt(s.mData, 20), 0u);
    EXPECT_EQ(wordAt(s.mData, 24), 0u);
    EXPECT_FALSE(w.hasFailed());
}

TEST(VxStreamWriterTest, PointerReferencePatchedThroughASeek) {
    for (bool big : {false, true}) {
        ByteStream s;
        VxStreamWriter le(&s, 16, 8);
        VxStreamWriterBigEndian be(&s, 16, 8);
        VxStreamWriter& w = big ? static_cast<VxStreamWriter&>(be) : le;
        int a = 0;
        w.writePointerRef(&a);
        w.writePointerRef(&a);  // two pending references
        // Two references and eight words make 40 bytes. With a 16-byte buffer, 32 have gone out
        // and 8 are still held, so patching offsets 0 and 4 has to go through the stream.
        for (u32 i = 0; i < 8; ++i) w.writeU32(0xAAAAAAAA);
        EXPECT_EQ(s.mData.size(), 32u);  // the placeholders went out
        EXPECT_TRUE(w.definePointer(&a));
        // Patching moves the stream to the placeholders. It must return to the end, or the next
        // word would overwrite data already written.
        EXPECT_EQ(s.mPos, 40u);  // back at the end
        EXPECT_EQ(w.tell(), 40u);
        w.writeU32(0xBBBBBBBB);
        w.close();
        ASSERT_EQ(s.mData.size(), 44u);
        // 40 is 0x28; its big-endian bytes read in host order give 0x28000000.
        const u32 want = big ? 0x28000000u : 40u;
        EXPECT_EQ(wordAt(s.mData, 0), want);
        EXPECT_EQ(wordAt(s.mData, 4), want);
        EXPECT_EQ(wordAt(s.mData, 40), 0xBBBBBBBBu);
        EXPECT_FALSE(w.hasFailed());
        le.close();
        be.close();
    }

    // A stream that cannot seek cannot be patched: the writer says so and
    // writes nothing in the wrong place.
    ByteStream s;
    s.mSeekable = false;
    VxStreamWriter w(&s, 16, 8);
    int a = 0;
    w.writePointerRef(&a);
    // The fifth word pushes out the first 16 bytes, placeholder included, so it can no longer be
    // patched in the buffer.
    for (u32 i = 0; i < 4; ++i) w.writeU32(7);
    // The definition itself is accepted; only the failed flag tells that an earlier reference
    // could not be filled in.
    EXPECT_TRUE(w.definePointer(&a));
    EXPECT_TRUE(w.hasFailed());
    w.close();
    EXPECT_EQ(s.mData.size(), 20u);
    EXPECT_EQ(wordAt(s.mData, 0), 0u);
}

TEST(VxStreamWriterTest, PointersDifferingOnlyInTheirHighHalfStayApart) {
    ByteStream s;
    VxStreamWriter w(&s, 64, 8);
    // The addresses share the low half 0x00000010 and are never dereferenced. Brace initialisation
    // needs a 64-bit uintptr_t, as a narrower one could not hold these constants.
    const void* low = reinterpret_cast<const void*>(uintptr_t{0x0000000100000010ull});
    const void* high = reinterpret_cast<const void*>(uintptr_t{0x0000000200000010ull});
    w.writeU32(0);
    EXPECT_TRUE(w.definePointer(low));
    w.writePointerRef(high);  // not the placed one: pending
    w.writePointerRef(low);
    EXPECT_TRUE(w.definePointer(high));
    w.close();
    ASSERT_EQ(s.mData.size(), 12u);
    EXPECT_EQ(wordAt(s.mData, 4), 12u);
    EXPECT_EQ(wordAt(s.mData, 8), 4u);
}

TEST(VxStreamWriterTest, FullTablesRefuseAndMarkTheWriterFailed) {
    ByteStream s;
    // The table size of 2 is what this test exhausts.
    VxStreamWriter w(&s, 64, 2);
    int objects[4] = {};
    EXPECT_TRUE(w.definePointer(&objects[0]));
    EXPECT_TRUE(w.definePointer(&objects[1]));
    EXPECT_FALSE(w.hasFailed());
    EXPECT_FALSE(w.definePointer(&objects[2]));
    EXPECT_TRUE(w.hasFailed());
    w.writePointerRef(&objects[3]);  // no room for a pending entry: 0 stays
    // Still resolved although the writer has failed. Its correct offset is 0, the same value an
    // unresolved reference holds.
    w.writePointerRef(&objects[1]);
    w.close();
    ASSERT_EQ(s.mData.size(), 8u);
    EXPECT_EQ(wordAt(s.mData, 0), 0u);
    EXPECT_EQ(wordAt(s.mData, 4), 0u);  // placed at offset 0

    ByteStream s2;
    VxStreamWriter deep(&s2, 64, 2);
    // The outermost scope takes one of the kScopeCount places, leaving 63 to open.
    for (u32 i = 0; i < VxStreamWriter::kScopeCount - 1; ++i) deep.beginScope();
    EXPECT_FALSE(deep.hasFailed());
    EXPECT_EQ(deep.getScopeDepth(), 63u);
    // A refused scope does not change the depth, so it must not be paired with an endScope(),
    // which would close an enclosing scope instead.
    deep.beginScope();
    EXPECT_TRUE(deep.hasFailed());
    EXPECT_EQ(deep.getScopeDepth(), 63u);
    for (u32 i = 0; i < 63; ++i) deep.endScope();
    EXPECT_EQ(deep.getScopeDepth(), 0u);
}

TEST(VxStreamWriterTest, ScopesCountFromTheirBase) {
    ByteStream s;
    VxStreamWriter w(&s, 64, 8);
    int outer = 0, inner = 0;
    w.writeU32(0);
    EXPECT_TRUE(w.definePointer(&outer));  // offset 4 in the outermost scope
    w.writeU32(0);
    w.beginScope();  // base 8
    w.writePointerRef(&outer);  // not visible here: pending, at 8
    w.writeU32(0);
    EXPECT_TRUE(w.definePointer(&inner));  // offset 16 - 8 = 8
    w.writePointerRef(&inner);  // 8
    // Allowed although outer is already placed, because each scope keeps its own entries. Only the
    // reference made in this scope is filled in.
    EXPECT_TRUE(w.definePointer(&outer));  // resolves the pending one: 20 - 8 = 12
    w.endScope();
    w.writePointerRef(&outer);  // the outer entry again: 4
    // The definition of inner ended with its scope, so this reference finds nothing and stays 0.
    w.writePointerRef(&inner);  // pending in the outer scope
    w.close();
    ASSERT_EQ(s.mData.size(), 28u);
    EXPECT_EQ(wordAt(s.mData, 8), 12u);
    EXPECT_EQ(wordAt(s.mData, 16), 8u);
    EXPECT_EQ(wordAt(s.mData, 20), 4u);
    EXPECT_EQ(wordAt(s.mData, 24), 0u);
    EXPECT_FALSE(w.hasFailed());
}

TEST(VxStreamWriterTest, FormattedRecords) {
    struct Record {
        u8 b;
        u16 w;
        u32 d;
        u64 q;
        const void* l;
        u32 bits;
    };
    static int target = 0;
    // Packed by hand, without the padding the struct would have, since writeFormat reads the
    // fields back to back.
    unsigned char raw[2 * (1 + 2 + 4 + 8 + sizeof(void*) + 4)];
    unsigned char* p = raw;
    for (int i = 0; i < 2; ++i) {
        // Only the first byte differs between the records, which shows that the second pass moved
        // on through the input.
        const Record r{static_cast<u8>(0x10 + i), 0x2233, 0x44556677u, 0x8899AABBCCDDEEFFull, &target, 0xABCDEF1Fu};
        std::memcpy(p, &r.b, 1);
        p += 1;
        std::memcpy(p, &r.w, 2);
        p += 2;
        std::memcpy(p, &r.d, 4);
        p += 4;
        std::memcpy(p, &r.q, 8);
        p += 8;
        std::memcpy(p, &r.l, sizeof(void*));
        p += sizeof(void*);
        std::memcpy(p, &r.bits, 4);
        p += 4;
    }
    for (bool big : {false, true}) {
        ByteStream s;
        {
            VxStreamWriter le(&s, 256, 8);
            VxStreamWriterBigEndian be(&s, 256, 8);
            VxStreamWriter& w = big ? static_cast<VxStreamWriter&>(be) : le;
            // The last argument repeats the format for two records. In the expected bytes x
            // neither takes input nor produces output, and l takes a whole pointer but produces a
            // four-byte reference. The widths in braces start at the low bits and here add up to
            // 32.
            w.writeFormat(raw, "b W x d Q l {4, 28}", 2);
        }
        std::vector<u8> want;
        for (int i = 0; i < 2; ++i) {
            want.push_back(static_cast<u8>(0x10 + i));
            append(want, static_cast<u16>(0x2233), big);
            append(want, 0x44556677u, big);
            append(want, 0x8899AABBCCDDEEFFull, big);
            append(want, 0u, big);  // the pointer is pending
            // Big-endian: the first field (0xF) moves to the top 4 bits.
            append(want, big ? 0xFABCDEF1u : 0xABCDEF1Fu, big);
        }
        EXPECT_EQ(s.mData, want) << big;
    }

    // Bit fields that overrun the word are dropped; an unclosed list ends the format.
    ByteStream s;
    {
        VxStreamWriterBigEndian w(&s, 64, 8);
        // The 8-bit field 0xFF moves to the top. Adding 30 more bits would make 38, so that field
        // is left out and the result is 0xFF000000.
        const u32 words[2] = {0x000000FFu, 0x12345678u};
        w.writeFormat(words, "{8,30}", 1);
        // The low half 0x5678 moves above 0x1234. The D inside the open list must not be acted on,
        // as it would read past the end of words.
        w.writeFormat(words + 1, "{16 16 D", 1);
    }
    std::vector<u8> want;
    append(want, 0xFF000000u, true);
    append(want, 0x56781234u, true);
    EXPECT_EQ(s.mData, want);
}

TEST(VxStreamWriterTest, BigEndianPokes) {
    ByteStream s;
    VxStreamWriterBigEndian w(&s, 64, 8);
    w.writeU32(0);
    w.writeU32(0);
    w.writeU32(0);
    // Pokes overwrite bytes already written and do not move the position, so the total stays at
    // 12.
    w.pokeU32(0, 0x11223344u);
    // Each half lands in host order even in the big-endian writer: 0x55667788 becomes 88 77 66 55,
    // with the first argument at the lower offset.
    w.pokeU64(4, 0x55667788u, 0x99AABBCCu);  // as given, not swapped
    // Offsets 10 to 13 would run past the 12 bytes written, so nothing changes, not even the two
    // bytes that exist.
    w.pokeU32(10, 1);  // not all buffered: ignored
    w.close();
    EXPECT_EQ(s.mData, bytesOf({0x11, 0x22, 0x33, 0x44, 0x88, 0x77, 0x66, 0x55, 0xCC, 0xBB, 0xAA, 0x99}));
}

TEST(VxStreamWriterTest, IntoAGrowingMemoryStream) {
    VxMemoryStream m;
    {
        VxStreamWriter w(&m, 4096, 4096);
        for (u32 i = 0; i < 3000; ++i) w.writeU32(i);
        // Of the 12000 bytes, two full buffers of 4096 have gone out and 3808 are still held.
        EXPECT_EQ(w.getSize(), 8192u);  // the stream's size: buffered bytes are not counted
    }
    EXPECT_EQ(m.tell(), 12000u);
    EXPECT_EQ(m.getSize(), 16384u);
    // The memory stream's size is larger than what was written, so only the 12000 bytes given by
    // tell() are copied. The last word starts at 2999 * 4 = 11996.
    EXPECT_EQ(wordAt(std::vector<u8>(m.getBuffer(), m.getBuffer() + 12000), 11996), 2999u);
}

}  // namespace stream_reader_writer_test
