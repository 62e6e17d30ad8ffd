/*
 * Checks how packed vertex element words become device input elements, and how float data is
 * stored through them. el() builds a word, an InputLayout joins neighbouring runs of such words
 * into device elements, and the tables compare formats, offsets and stride. emitElements() is also
 * called directly, to show that it appends to a shared table through a running count. Further
 * tests cover layouts that come out invalid, and writeElement(), which converts floats to the
 * stored type and returns how many it consumed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/render/shader/InputLayout.h"
#include "platform/gpu/Types.h"

namespace input_layout_test {

using nDraw::InputLayout;
using platform::gpu::Format;
using platform::gpu::InputRate;

namespace {

// The offset comes before the source index here, while makeElementWord() takes the source first,
// so mind the order when copying calls.
InputLayout::Element el(u32 type, u32 count, u32 offset, bool instance = false, u32 source = 0) {
    return {0, InputLayout::makeElementWord(type, count, source, offset, instance)};
}

struct Expect {
    Format format;
    u32 offset;
};

}  // namespace

TEST(InputLayoutTest, RunsBecomeDeviceElements) {
    struct Case {
        const char* what;
        std::vector<InputLayout::Element> elements;
        std::vector<Expect> descs;
        u32 stride;
    };
    // Runs are measured in four-byte words. Float3 + float2 is five words, split as four plus one,
    // hence Rgba32Float at 0 and R32Float at 16 whatever the two attributes were. Five 16-bit
    // components take 10 bytes, which round up to a stride of 12.
    const Case cases[] = {
        {"float3 + float2 join", {el(1, 3, 0), el(1, 2, 12)}, {{Format::Rgba32Float, 0}, {Format::R32Float, 16}}, 20},
        {"float3 + colour", {el(1, 3, 0), el(10, 4, 12)}, {{Format::Rgb32Float, 0}, {Format::Rgba8Unorm, 12}}, 16},
        {"a gap word splits a run", {el(1, 2, 0), el(1, 1, 12)}, {{Format::Rg32Float, 0}, {Format::R32Float, 12}}, 16},
        {"five 16-bit components", {el(5, 5, 0)}, {{Format::Rgba16Snorm, 0}, {Format::Rg16Snorm, 8}}, 12},
        {"half pair", {el(2, 2, 4)}, {{Format::Rg16Float, 4}}, 8},
        {"eight bytes of 8-bit values", {el(8, 8, 0)}, {{Format::Rgba8Uint, 0}, {Format::Rgba8Uint, 4}}, 8},
        {"packed normals, one per word",
         {el(11, 2, 0), el(14, 1, 8)},
         {{Format::Rgb10A2Unorm, 0}, {Format::Rgb10A2Unorm, 4}, {Format::Rgba8Unorm, 8}},
         12},
        {"types that describe nothing", {el(0, 3, 0), el(15, 2, 0), el(1, 0, 0)}, {}, 0},
    };
    for (const Case& c : cases) {
        InputLayout layout(c.elements.data(), static_cast<u32>(c.elements.size()));
        ASSERT_TRUE(layout.isValid()) << c.what;
        ASSERT_EQ(layout.getDescCount(), c.descs.size()) << c.what;
        EXPECT_EQ(layout.getStride(), c.stride) << c.what;
        for (u32 i = 0; i < c.descs.size(); ++i) {
            const platform::gpu::InputElementDesc& d = layout.getDescs()[i];
            EXPECT_EQ(d.format, c.descs[i].format) << c.what << " " << i;
            EXPECT_EQ(d.byteOffset, c.descs[i].offset) << c.what << " " << i;
            // The semantic goes with the position in the device table, not with the attribute the
            // data came from.
            EXPECT_STREQ(d.semanticName, InputLayout::semanticName(i));
            EXPECT_EQ(d.inputSlot, 0u);
        }
    }
    InputLayout first(cases[0].elements.data(), 2);
    EXPECT_STREQ(first.getDescs()[1].semanticName, "NORMAL");
    EXPECT_EQ(first.getElementCount(), 2u);
    EXPECT_NE(first.mCRC, 0u);
    InputLayout second(cases[1].elements.data(), 2);
    EXPECT_NE(first.mCRC, second.mCRC);
}

TEST(InputLayoutTest, RunsAppendAfterTheElementsBeforeThem) {
    platform::gpu::InputElementDesc descs[InputLayout::kMaxDescs];
    u32 n = 0;
    // Three float words, then two words of per-instance 16-bit values.
    ASSERT_TRUE(InputLayout::emitElements(InputLayout::TYPE_FLOAT, 0, 3, false, descs, &n));
    // n carries over from the first call, so this element lands at index 1. Two words hold four
    // 16-bit values, hence one Rgba16Snorm.
    ASSERT_TRUE(InputLayout::emitElements(InputLayout::TYPE_SHORT_NORM, 12, 2, true, descs, &n));
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(descs[0].format, Format::Rgb32Float);
    EXPECT_EQ(descs[1].format, Format::Rgba16Snorm);
    EXPECT_EQ(descs[1].byteOffset, 12u);
    EXPECT_STREQ(descs[1].semanticName, "NORMAL");
    EXPECT_EQ(descs[1].rate, InputRate::PerInstance);
    EXPECT_EQ(descs[1].instanceStepRate, 1u);
    EXPECT_EQ(descs[0].instanceStepRate, 0u);
    // Packed words take one element each, until the table is full.
    EXPECT_FALSE(InputLayout::emitElements(InputLayout::TYPE_COLOR, 20, 20, false, descs, &n));
    // Two entries were taken before the call for 20 more: it fills the table to the end, keeps
    // those entries in the count and returns false.
    EXPECT_EQ(n, InputLayout::kMaxDescs);
}

TEST(InputLayoutTest, InstanceDataAndRefusedLayouts) {
    // The second element follows without a gap and has the same type, but its rate differs, so the
    // two stay apart.
    const InputLayout::Element inst[] = {el(1, 4, 0), el(1, 4, 16, true)};
    InputLayout layout(inst, 2);
    ASSERT_TRUE(layout.isValid());
    ASSERT_EQ(layout.getDescCount(), 2u);
    EXPECT_EQ(layout.getDescs()[0].rate, InputRate::PerVertex);
    EXPECT_EQ(layout.getDescs()[1].rate, InputRate::PerInstance);
    EXPECT_EQ(layout.getDescs()[1].instanceStepRate, 1u);
    EXPECT_TRUE(layout.isPerInstance());

    // Past byte 256 (the offset field reaches 511), and 17 device elements.
    const InputLayout::Element far[] = {el(1, 2, 252)};
    // 252 + 8 bytes ends at 260 and is refused; the single float at 252 below ends exactly at 256
    // and is accepted.
    InputLayout tooLong(far, 1);
    EXPECT_FALSE(tooLong.isValid());
    EXPECT_EQ(tooLong.getDescCount(), 0u);
    const InputLayout::Element fits[] = {el(1, 1, 252)};
    EXPECT_TRUE(InputLayout(fits, 1).isValid());
    std::vector<InputLayout::Element> many;
    // Floats and four-byte colours alternate so that no neighbours join. The last offset is 64,
    // far below 256, which leaves the count of 17 as the reason for the refusal.
    for (u32 i = 0; i < 17; ++i) many.push_back(el(i % 2 ? 10 : 1, i % 2 ? 4 : 1, 4 * i));
    EXPECT_FALSE(InputLayout(many.data(), 17).isValid());
    many.pop_back();
    EXPECT_TRUE(InputLayout(many.data(), 16).isValid());
    // A default-built layout is invalid, unlike one built from elements that describe nothing,
    // which is valid with stride 0.
    EXPECT_FALSE(InputLayout().isValid());
}

TEST(InputLayoutTest, WriteElementConvertsEachStorageType) {
    const f32 inf = std::numeric_limits<f32>::infinity();
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    struct Case {
        const char* what;
        u32 type;
        u32 count;
        std::vector<f32> source;
        std::vector<u8> bytes;
        u32 consumed;
    };
    // Values are clamped, then truncated toward zero: 0.5 * 255 = 127.5 is stored as 127.
    // Normalised signed types stop at -32767 (0x8001) or -127 (0x81), while plain integers reach
    // -32768 (0x8000). A signed normal stores x * 511 + 511, so 1, -1 and 0 become 1022, 0 and 511
    // in ten bits each, with the top two bits set.
    const Case cases[] = {
        {"float", 1, 1, {1.0f}, {0, 0, 0x80, 0x3F}, 1},
        {"snorm16 1.5", 5, 1, {1.5f}, {0xFF, 0x7F}, 1},
        {"snorm16 -1", 5, 1, {-1.0f}, {0x01, 0x80}, 1},
        {"unorm16 nan", 6, 1, {nan}, {0, 0}, 1},
        {"sint16 clamps", 3, 2, {-40000.0f, 1.9f}, {0x00, 0x80, 0x01, 0x00}, 2},
        {"uint16 clamps", 4, 1, {70000.0f}, {0xFF, 0xFF}, 1},
        {"snorm8 -2", 9, 1, {-2.0f}, {0x81}, 1},
        {"sint8", 7, 2, {-200.0f, 5.5f}, {0x80, 5}, 2},
        {"uint8", 8, 1, {300.0f}, {0xFF}, 1},
        {"unorm8", 10, 1, {0.5f}, {127}, 1},
        {"range 1.0", 13, 1, {1.0f}, {127}, 1},
        {"half 65536 is infinity", 2, 1, {65536.0f}, {0x00, 0x7C}, 1},
        {"half -inf", 2, 1, {-inf}, {0x00, 0xFC}, 1},
        {"half one", 2, 1, {1.0f}, {0x00, 0x3C}, 1},
        {"half denormal 2^-15", 2, 1, {std::ldexp(1.0f, -15)}, {0x00, 0x02}, 1},
        {"half smallest denormal 2^-24", 2, 1, {-std::ldexp(1.0f, -24)}, {0x01, 0x80}, 1},
        {"half underflow 2^-26", 2, 1, {-std::ldexp(1.0f, -26)}, {0x00, 0x00}, 1},
        {"signed normal", 11, 1, {1.0f, -1.0f, 0.0f}, {0xFE, 0x03, 0xF0, 0xDF}, 3},
        {"unsigned normal", 12, 1, {1.0f, 0.0f, 2.0f}, {0xFF, 0x03, 0xF0, 0xFF}, 3},
        {"colour", 14, 1, {1.0f, 0.0f, 0.5f, -1.0f}, {0xFF, 0x00, 0x7F, 0x00}, 4},
        {"count 0", 1, 0, {1.0f}, {}, 0},
        {"type 15", 15, 1, {1.0f}, {}, 0},
    };
    for (const Case& c : cases) {
        u8 vertex[16];
        // The 0xEE filling exposes stray writes: the bytes just before and just after the expected
        // output must still hold it.
        std::memset(vertex, 0xEE, sizeof vertex);
        const InputLayout::Element e = el(c.type, c.count, 4);
        EXPECT_EQ(InputLayout::writeElement(vertex, e, c.source.data()), c.consumed) << c.what;
        for (u32 i = 0; i < c.bytes.size(); ++i) EXPECT_EQ(vertex[4 + i], c.bytes[i]) << c.what << " byte " << i;
        EXPECT_EQ(vertex[3], 0xEE) << c.what;
        EXPECT_EQ(vertex[4 + c.bytes.size()], 0xEE) << c.what;
    }
    // The source index counts floats, or groups of three or four.
    const f32 source[] = {9, 9, 9, 9, 9, 9, 0.25f, 1, 1, 1, 1, 1};
    u8 vertex[8] = {};
    // Type 10 counts floats, so index 6 reads 0.25 and stores 63. Type 12 counts groups of three,
    // so index 2 starts at the same float; 0.25 * 1023 = 255.75 leaves 0xFF in the low ten bits.
    EXPECT_EQ(InputLayout::writeElement(vertex, el(10, 1, 0, false, 6), source), 1u);
    EXPECT_EQ(vertex[0], 63);
    EXPECT_EQ(InputLayout::writeElement(vertex, el(12, 1, 0, false, 2), source), 3u);
    EXPECT_EQ(u32{vertex[0]} | u32{vertex[1]} << 8 | u32{vertex[2]} << 16 | u32{vertex[3]} << 24, 0xFFFFFCFFu);
    EXPECT_EQ(InputLayout::writeElement(vertex, el(14, 1, 4, false, 1), source + 3), 4u);  // floats 7-10
    EXPECT_EQ(vertex[4], 255);
}

}  // namespace input_layout_test
