/*
 * Checks the byte layout that BitWriter produces, the values and error flags that BitReader
 * returns, and the bit order of BitIO, all over small memory streams. BitWriter fills each byte
 * from its low bit and BitIO from its high bit, so their outputs are not interchangeable. Writers
 * hold back an incomplete byte until finish, which is why the tests finish before they look at the
 * stream. One round trip joins writer and reader; the other cases compare against bytes worked out
 * by hand.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/VxDTI.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/network/BitIO.h"
#include "engine/network/BitReader.h"
#include "engine/network/BitWriter.h"

namespace bit_stream_test {

namespace {

// Copies only up to the stream position, so the unused rest of the buffer does not take part in
// comparisons.
std::vector<u8> bytesOf(VxMemoryStream& s) { return std::vector<u8>(s.getBuffer(), s.getBuffer() + s.tell()); }

TEST(BitWriter, WorkedBytes) {
    struct Case {
        const char* name;
        void (*write)(BitWriter&);
        std::vector<u8> expected;
    };
    // Varints carry seven bits per byte, lowest group first, with the top bit meaning that more
    // follow: 300 is 2 * 128 + 0x2C, hence 0xAC, 0x02. The largest u32 leaves four bits for its
    // fifth byte, 0x0F.
    const Case cases[] = {
        {"one bit", [](BitWriter& w) { w.writeBits(1, 1); }, {0x01}},
        {"varint 300", [](BitWriter& w) { w.writeVarU32(300); }, {0xAC, 0x02}},
        {"varint max", [](BitWriter& w) { w.writeVarU32(0xFFFFFFFFu); }, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {"u32", [](BitWriter& w) { w.writeU32(0x01020304); }, {0x01, 0x02, 0x03, 0x04}},
        {"bit then u16",
         [](BitWriter& w) {
             // The single bit stays pending while the u16 goes straight to the stream, so its byte
             // 0x01 comes last, written by finish.
             w.writeBits(1, 1);
             w.writeU16(0x0A0B);
         },
         {0x0A, 0x0B, 0x01}},
        {"bits across bytes", [](BitWriter& w) { w.writeBits(0x3FF, 10); }, {0xFF, 0x03}},
    };
    for (const Case& c : cases) {
        u8 memory[16] = {};
        VxMemoryStream stream(memory, sizeof(memory), VxMemoryStream::FLAG_WRITE);
        {
            BitWriter w(&stream);
            c.write(w);
            w.finish();
            EXPECT_FALSE(w.hasOverflowed()) << c.name;
        }
        EXPECT_EQ(bytesOf(stream), c.expected) << c.name;
    }
}

TEST(BitWriter, OverflowDropsWholeWrite) {
    u8 memory[3] = {};
    // Three bytes hold the first u16 and leave one free. The second needs two, and not even its
    // first half may land in that last byte, so the position stays at 2.
    VxMemoryStream stream(memory, sizeof(memory), VxMemoryStream::FLAG_WRITE);
    BitWriter w(&stream);
    w.writeU16(0x1234);
    w.writeU16(0x5678);  // does not fit: dropped, flag set
    EXPECT_TRUE(w.hasOverflowed());
    EXPECT_EQ(stream.tell(), 2u);
    EXPECT_EQ(memory[0], 0x12);
    EXPECT_EQ(memory[1], 0x34);
}

// Bits reach the stream only when their byte fills, so a reader agrees with
// the writer where each group of 8 bits is complete (or finished) before the
// next byte-level value; these sequences keep to that.
TEST(BitReader, MixedRoundTrip) {
    u8 memory[64] = {};
    VxMemoryStream out(memory, sizeof(memory), VxMemoryStream::FLAG_WRITE);
    {
        BitWriter w(&out);
        // Three and five bits complete one byte, 0xFD, so it is in the stream before the varint's
        // bytes.
        w.writeBits(5, 3);
        w.writeBits(0x1F, 5);
        w.writeVarU32(300);
        w.writeBits64(0x123456789ABCDEFull, 64);
        w.writeU32(0xDEADBEEF);
        w.writeBytes("abc", 3);
        w.writeBits(0, 1);
        // Pushes out the lone zero bit as a byte of its own; without this the u16 would land ahead
        // of it.
        w.finish();
        w.writeU16(0xBEEF);
        // These six bits never fill a byte, so they reach the stream only when the writer is
        // destroyed. The length must therefore be taken after the block.
        w.writeBits(0x2A, 6);
    }  // finish on destruction
    // The input ends where the writing ended, at 22 bytes, so a reader that consumed too much
    // would raise its error flag.
    VxMemoryStream in(memory, out.tell(), VxMemoryStream::FLAG_READ);
    BitReader r(&in);
    EXPECT_EQ(r.readBits(3), 5u);
    EXPECT_EQ(r.readBits(5), 0x1Fu);
    EXPECT_EQ(r.readVarU32(), 300u);
    EXPECT_EQ(r.readBits64(64), 0x123456789ABCDEFull);
    EXPECT_EQ(r.readU32(), 0xDEADBEEFu);
    char text[3];
    r.readBytes(text, 3);
    EXPECT_EQ(std::string(text, 3), "abc");
    EXPECT_EQ(r.readBits(1), 0u);
    // The reader drops the rest of a finished bit byte by starting a new one.
    BitReader r2(&in);
    EXPECT_EQ(r2.readU16(), 0xBEEF);
    EXPECT_EQ(r2.readBits(6), 0x2Au);
    EXPECT_FALSE(r.hasError());
    EXPECT_FALSE(r2.hasError());
}

TEST(BitReader, ReadsPastTheEndSetTheFlag) {
    struct Case {
        const char* name;
        std::vector<u8> bytes;
        u32 (*read)(BitReader&);
        u32 value;
        bool error;
    };
    // Fixed-size reads keep what they got and take missing bytes as zero: 0x01, 0x02 gives
    // 0x01020000. A broken varint gives 0 instead of a partial value. Its fifth byte may only hold
    // four bits, since 28 are already used, so 0x1F is refused where 0x0F would pass.
    const Case cases[] = {
        {"u32 with two bytes", {0x01, 0x02}, [](BitReader& r) { return r.readU32(); }, 0x01020000, true},
        {"varint 300", {0xAC, 0x02}, [](BitReader& r) { return r.readVarU32(); }, 300, false},
        {"varint cut short", {0xAC}, [](BitReader& r) { return r.readVarU32(); }, 0, true},
        {"varint of six bytes",
         {0x80, 0x80, 0x80, 0x80, 0x80, 0x01},
         [](BitReader& r) { return r.readVarU32(); },
         0,
         true},
        {"varint fifth byte too big",
         {0xFF, 0xFF, 0xFF, 0xFF, 0x1F},
         [](BitReader& r) { return r.readVarU32(); },
         0,
         true},
        {"bits past the end", {0xFF}, [](BitReader& r) { return r.readBits(12); }, 0xFF, true},
        {"empty u16", {}, [](BitReader& r) { return static_cast<u32>(r.readU16()); }, 0, true},
    };
    for (const Case& c : cases) {
        std::vector<u8> bytes = c.bytes;
        // data() of an empty vector may be null, so the stream gets a real address along with size
        // 0.
        u8 dummy = 0;
        VxMemoryStream in(bytes.empty() ? &dummy : bytes.data(), static_cast<u32>(bytes.size()),
                          VxMemoryStream::FLAG_READ);
        BitReader r(&in);
        EXPECT_EQ(c.read(r), c.value) << c.name;
        EXPECT_EQ(r.hasError(), c.error) << c.name;
    }
}

TEST(BitIO, MostSignificantBitFirst) {
    u8 memory[4] = {};
    VxMemoryStream out(memory, sizeof(memory), VxMemoryStream::FLAG_WRITE);
    BitIO io;
    io.open(&out, true);
    io.putBit(1);
    io.finish();
    ASSERT_EQ(out.tell(), 1u);
    // The one bit takes the top position and finish pads the other seven with zeros.
    EXPECT_EQ(memory[0], 0x80);

    // Ten bits, so that the second byte is partial: 10110010 is 0xB2, and 11 padded with six zeros
    // is 0xC0.
    const u32 pattern[] = {1, 0, 1, 1, 0, 0, 1, 0, 1, 1};
    VxMemoryStream out2(memory, sizeof(memory), VxMemoryStream::FLAG_WRITE);
    io.open(&out2, true);
    for (u32 b : pattern) io.putBit(b);
    io.finish();
    ASSERT_EQ(out2.tell(), 2u);
    EXPECT_EQ(memory[0], 0xB2);
    EXPECT_EQ(memory[1], 0xC0);

    VxMemoryStream in(memory, 2, VxMemoryStream::FLAG_READ);
    io.open(&in, false);
    for (u32 b : pattern) EXPECT_EQ(io.getBit(), b);
    EXPECT_FALSE(io.hasError());
    // Ten of the sixteen stored bits are consumed, and the six padding bits still read as valid
    // zeros. The seventeenth read also returns 0, so only the flag tells the end of the data from
    // a real zero bit.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(io.getBit(), 0u);
    EXPECT_FALSE(io.hasError());
    EXPECT_EQ(io.getBit(), 0u);
    EXPECT_TRUE(io.hasError());
}

// No BitIO object is made in this test; the lookup by string has to work from the type's
// registration alone.
TEST(BitIO, RegisteredByName) { EXPECT_NE(VxDTI::findByName("BitIO"), nullptr); }

}  // namespace

}  // namespace bit_stream_test
