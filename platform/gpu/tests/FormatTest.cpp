// The bytes a clear writes for each plain format, and pitches.
#include "platform/gpu/Format.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform::gpu;

// Checks the format helpers on fixed values, without a device. Clear colours run through a table
// of formats and expected bytes, covering rounding, clamping and channel order. The other tests
// pin down the conversion of floats to halves, then which formats may view or copy one another and
// how rows are counted for block formats.
TEST(GpuFormat, ClearColoursEncodeToTheFormatsBytes) {
    struct Case {
        Format format;
        float colour[4];
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {Format::Rgba8Unorm, {1.0f, 0.5f, 0.0f, 2.0f}, {255, 128, 0, 255}},
        {Format::Rgba8UnormSrgb, {0.5f, 0.0f, 1.0f, 0.5f}, {188, 0, 255, 128}},
        {Format::Bgra8Unorm, {1.0f, 0.5f, 0.0f, 1.0f}, {0, 128, 255, 255}},
        {Format::Bgrx8Unorm, {1.0f, 0.0f, 0.0f, 1.0f}, {0, 0, 255, 0}},
        {Format::Rgba8Snorm, {-1.0f, 1.0f, 0.0f, -0.5f}, {0x81, 0x7F, 0, 0xC0}},
        {Format::Rgba16Float, {1.0f, -2.0f, 0.0f, 65520.0f}, {0x00, 0x3C, 0x00, 0xC0, 0, 0, 0x00, 0x7C}},
        {Format::Rg11B10Float, {1.0f, 0.0f, 1.0f, 0.0f}, {0xC0, 0x03, 0x00, 0x78}},
        {Format::Rgb10A2Unorm, {1.0f, 0.0f, 0.0f, 1.0f}, {0xFF, 0x03, 0x00, 0xC0}},
        {Format::R32Float, {1.0f, 0, 0, 0}, {0x00, 0x00, 0x80, 0x3F}},
        {Format::B5G6R5Unorm, {1.0f, 0.0f, 1.0f, 0.0f}, {0x1F, 0xF8}},
        {Format::A8Unorm, {0.0f, 0.0f, 0.0f, 1.0f}, {255}},
        {Format::Rgba16Uint, {70000.0f, 3.7f, -1.0f, 0.0f}, {0xFF, 0xFF, 3, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        uint8_t out[16] = {};
        ASSERT_TRUE(encodeColour(c.format, c.colour, out)) << formatName(c.format);
        EXPECT_EQ(std::vector<uint8_t>(out, out + formatInfo(c.format).bytes), c.bytes) << formatName(c.format);
    }
    uint8_t out[16];
    const float black[4] = {};
    EXPECT_FALSE(encodeColour(Format::Bc1Unorm, black, out));
    EXPECT_FALSE(encodeColour(Format::D24UnormS8Uint, black, out));
}

TEST(GpuFormat, HalvesRoundToNearestEven) {
    EXPECT_EQ(floatToHalf(0.0f), 0x0000);
    EXPECT_EQ(floatToHalf(-0.0f), 0x8000);
    EXPECT_EQ(floatToHalf(6.103515625e-05f), 0x0400);  // smallest normal
    EXPECT_EQ(floatToHalf(5.9604644775390625e-08f), 0x0001);  // smallest denormal
    EXPECT_EQ(floatToHalf(1.0e-8f), 0x0000);
    EXPECT_EQ(floatToHalf(65504.0f), 0x7BFF);
    EXPECT_EQ(floatToHalf(65520.0f), 0x7C00);  // rounds up past the largest
    // Halves just above 1 are 1/1024 apart. 1/2048 lies midway between 0x3C00 and 0x3C01 and goes
    // down to the even one; 3/2048 lies midway between 0x3C01 and 0x3C02 and goes up.
    EXPECT_EQ(floatToHalf(1.0f + 1.0f / 2048), 0x3C00);  // tie: to even
    EXPECT_EQ(floatToHalf(1.0f + 3.0f / 2048), 0x3C02);
}

TEST(GpuFormat, ViewsAndCopiesKeepToTheFamily) {
    EXPECT_TRUE(viewFormatFits(Format::R24G8Typeless, Format::D24UnormS8Uint));
    // A typeless format describes storage, so it does not serve as the format of a view, even on
    // itself.
    EXPECT_FALSE(viewFormatFits(Format::R24G8Typeless, Format::R24G8Typeless));
    EXPECT_FALSE(viewFormatFits(Format::Rgba8Unorm, Format::Rgba8UnormSrgb));
    EXPECT_TRUE(copyFormatsFit(Format::Rgba8Unorm, Format::Rgba8UnormSrgb));
    EXPECT_FALSE(copyFormatsFit(Format::Rgba8Unorm, Format::Bgra8Unorm));
    // Ten texels need three blocks of four, at 8 bytes a block; a height of 1 still takes a whole
    // row of blocks.
    EXPECT_EQ(formatRowBytes(Format::Bc1Unorm, 10), 24u);
    EXPECT_EQ(formatRows(Format::Bc3Unorm, 1), 1u);
    EXPECT_EQ(formatRowBytes(Format::Rgba16Float, 3), 24u);
}
