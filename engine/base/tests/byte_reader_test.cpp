// The engine's byte reader: little-endian values at any position, reads
// that do not fit, and the size checks parsers make before they allocate.

#include <gtest/gtest.h>

#include <cstdint>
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
