// The engine's byte reader: little-endian values at any position, reads
// that do not fit, and the size checks parsers make before they allocate.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/base/VxBytes.h"

namespace {

const u8 kBytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x00, 0x00, 0x80, 0x3F, 0xFE};

TEST(ByteReader, ReadsLittleEndianValuesInOrder) {
    VxByteReader r(kBytes, sizeof kBytes);
    EXPECT_EQ(r.u8v(), 0x01u);
    EXPECT_EQ(r.u16v(), 0x0302u);  // at an odd offset
    EXPECT_EQ(r.u32v(), 0x07060504u);
    EXPECT_EQ(r.tell(), 7u);
    ASSERT_TRUE(r.seek(0));
    EXPECT_EQ(r.u64v(), 0x0807060504030201ull);
    EXPECT_EQ(r.f32v(), 1.0f);
    EXPECT_EQ(r.s16v(), 0);  // one byte left: fails
    EXPECT_FALSE(r.ok());
    VxByteReader last(kBytes, sizeof kBytes);
    ASSERT_TRUE(last.seek(12));
    EXPECT_EQ(last.u8v(), 0xFEu);
    EXPECT_EQ(last.left(), 0u);
}

// The free writers put each value low byte first at any offset, and the
// readers give back the same value (a float's bits exactly: -0, a NaN's
// payload, a denormal).
TEST(ByteReader, WritersPutLowByteFirstAndReadersGiveItBack) {
    u8 b[11] = {};
    writeLE16(b + 1, 0xA1B2);
    writeLE32(b + 3, 0x0A0B0C0Du);
    const u8 expect[7] = {0x00, 0xB2, 0xA1, 0x0D, 0x0C, 0x0B, 0x0A};
    EXPECT_EQ(std::memcmp(b, expect, sizeof expect), 0);
    EXPECT_EQ(readLE16(b + 1), 0xA1B2u);
    EXPECT_EQ(readLE32(b + 3), 0x0A0B0C0Du);

    u8 w[9] = {};
    writeLE64(w + 1, 0x0102030405060708ull);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(w[1 + i], 8 - i) << i;
    EXPECT_EQ(readLE64(w + 1), 0x0102030405060708ull);
    writeLE64(w, ~0ull);
    EXPECT_EQ(readLE64(w), ~0ull);

    for (const u32 bits : {0x3F800000u, 0x80000000u, 0x7FC01234u, 0xFF800001u, 0x00000001u}) {
        f32 f;
        std::memcpy(&f, &bits, 4);
        u8 o[5] = {};
        writeLEF32(o + 1, f);
        EXPECT_EQ(readLE32(o + 1), bits);
        const f32 back = readLEF32(o + 1);
        u32 backBits;
        std::memcpy(&backBits, &back, 4);
        EXPECT_EQ(backBits, bits);
    }
}

TEST(ByteReader, AReadThatDoesNotFitTakesNothingAndTheFailureStays) {
    const struct {
        const char* name;
        size_t at;  // where the read starts
        size_t width;  // bytes it wants
    } cases[] = {
        {"u16 at the last byte", 12, 2}, {"u32 three short", 10, 4}, {"u64 one short", 6, 8}, {"u8 at the end", 13, 1}};
    for (const auto& c : cases) {
        VxByteReader r(kBytes, sizeof kBytes);
        ASSERT_TRUE(r.seek(c.at)) << c.name;
        const u64 v = c.width == 1 ? r.u8v() : c.width == 2 ? r.u16v() : c.width == 4 ? r.u32v() : r.u64v();
        EXPECT_EQ(v, 0u) << c.name;
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.tell(), c.at) << c.name;  // nothing taken
        // Later reads fail too, even ones that would fit.
        ASSERT_TRUE(r.seek(0)) << c.name;
        EXPECT_EQ(r.u8v(), 0u) << c.name;
        EXPECT_EQ(r.take(0), nullptr) << c.name;
    }
    VxByteReader r(kBytes, sizeof kBytes);
    EXPECT_FALSE(r.seek(sizeof kBytes + 1));
    EXPECT_FALSE(r.ok());
}

TEST(ByteReader, FitsRefusesCountsWhoseProductWouldOverflow) {
    VxByteReader r(kBytes, sizeof kBytes);
    ASSERT_TRUE(r.seek(1));
    EXPECT_TRUE(r.fits(3, 4));
    EXPECT_FALSE(r.fits(4, 4));
    EXPECT_TRUE(r.fits(0, 1u << 30));
    EXPECT_TRUE(r.fits(std::numeric_limits<u64>::max(), 0));
    // 2^62 items of 4 bytes wrap to 0 when multiplied.
    EXPECT_FALSE(r.fits(u64{1} << 62, 4));
    u8 out[4] = {};
    EXPECT_TRUE(r.bytes(out, 4));
    EXPECT_EQ(out[3], 0x05u);
    EXPECT_EQ(r.left(), 8u);
}

}  // namespace
