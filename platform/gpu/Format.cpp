/*
 * Describes pixel formats and packs clear values into texels. Size and compatibility questions are
 * answered from one constant table indexed by the Format value. For a colour, layoutOf() gives the
 * place of each channel, encodeChannel() turns each float into an integer bit pattern and
 * putBits() stores it; depth and stencil skip the layout step. Nothing here keeps mutable state,
 * so results depend on the arguments alone.
 */
#include "platform/gpu/Format.h"

#include <math.h>
#include <string.h>

namespace platform::gpu {

namespace {

// Families: formats that share one storage layout.
enum : uint32_t {
    // Used by the Unknown entry alone; the fit checks refuse Unknown before they compare families.
    kFamNone = 0,
    kFamRgba32,
    kFamRgb32,
    kFamRg32,
    kFamR32,
    kFamRgba16,
    kFamRg16,
    kFamR16,
    kFamRgb10A2,
    kFamRg11B10,
    kFamRgba8,
    // Kept apart from kFamRgba8 although both take 4 bytes: the channel order differs, so a copy
    // between them is refused.
    kFamBgra8,
    kFamBgrx8,
    kFamB5G6R5,
    kFamB5G5R5A1,
    kFamR8,
    kFamA8,
    // Joins the typeless storage format, the depth-stencil format and the two formats that read
    // one part of it.
    kFamR24G8,
    kFamBc1,
    kFamBc2,
    kFamBc3,
    kFamBc4,
    kFamBc5,
};

// name, bytes, block, family, typeless, depth, renderable, vertex, srgb
const FormatInfo kFormats[] = {
    {"UNKNOWN", 0, 1, kFamNone, true, false, false, false, false},
    {"RGBA32_FLOAT", 16, 1, kFamRgba32, false, false, true, true, false},
    {"RGB32_FLOAT", 12, 1, kFamRgb32, false, false, false, true, false},
    {"RG32_FLOAT", 8, 1, kFamRg32, false, false, true, true, false},
    {"R32_FLOAT", 4, 1, kFamR32, false, false, true, true, false},
    {"R32_UINT", 4, 1, kFamR32, false, false, true, true, false},
    {"RGBA16_FLOAT", 8, 1, kFamRgba16, false, false, true, true, false},
    {"RGBA16_UNORM", 8, 1, kFamRgba16, false, false, true, true, false},
    {"RGBA16_SNORM", 8, 1, kFamRgba16, false, false, true, true, false},
    {"RGBA16_UINT", 8, 1, kFamRgba16, false, false, true, true, false},
    {"RGBA16_SINT", 8, 1, kFamRgba16, false, false, true, true, false},
    {"RG16_FLOAT", 4, 1, kFamRg16, false, false, true, true, false},
    {"RG16_UNORM", 4, 1, kFamRg16, false, false, true, true, false},
    {"RG16_SNORM", 4, 1, kFamRg16, false, false, true, true, false},
    {"RG16_UINT", 4, 1, kFamRg16, false, false, true, true, false},
    {"RG16_SINT", 4, 1, kFamRg16, false, false, true, true, false},
    {"R16_FLOAT", 2, 1, kFamR16, false, false, true, true, false},
    {"R16_UNORM", 2, 1, kFamR16, false, false, true, true, false},
    {"R16_UINT", 2, 1, kFamR16, false, false, true, true, false},
    {"RGB10A2_UNORM", 4, 1, kFamRgb10A2, false, false, true, true, false},
    {"RG11B10_FLOAT", 4, 1, kFamRg11B10, false, false, true, false, false},
    {"RGBA8_UNORM", 4, 1, kFamRgba8, false, false, true, true, false},
    {"RGBA8_UNORM_SRGB", 4, 1, kFamRgba8, false, false, true, false, true},
    {"RGBA8_SNORM", 4, 1, kFamRgba8, false, false, true, true, false},
    {"RGBA8_UINT", 4, 1, kFamRgba8, false, false, true, true, false},
    {"RGBA8_SINT", 4, 1, kFamRgba8, false, false, true, true, false},
    {"BGRA8_UNORM", 4, 1, kFamBgra8, false, false, true, true, false},
    {"BGRA8_UNORM_SRGB", 4, 1, kFamBgra8, false, false, true, false, true},
    {"BGRX8_UNORM", 4, 1, kFamBgrx8, false, false, true, false, false},
    {"B5G6R5_UNORM", 2, 1, kFamB5G6R5, false, false, true, false, false},
    {"B5G5R5A1_UNORM", 2, 1, kFamB5G5R5A1, false, false, true, false, false},
    {"R8_UNORM", 1, 1, kFamR8, false, false, true, true, false},
    {"A8_UNORM", 1, 1, kFamA8, false, false, true, false, false},
    {"R24G8_TYPELESS", 4, 1, kFamR24G8, true, false, false, false, false},
    {"D24_UNORM_S8_UINT", 4, 1, kFamR24G8, false, true, false, false, false},
    {"R24_UNORM_X8_TYPELESS", 4, 1, kFamR24G8, false, false, false, false, false},
    {"X24_TYPELESS_G8_UINT", 4, 1, kFamR24G8, false, false, false, false, false},
    {"BC1_UNORM", 8, 4, kFamBc1, false, false, false, false, false},
    {"BC1_UNORM_SRGB", 8, 4, kFamBc1, false, false, false, false, true},
    {"BC2_UNORM", 16, 4, kFamBc2, false, false, false, false, false},
    {"BC2_UNORM_SRGB", 16, 4, kFamBc2, false, false, false, false, true},
    {"BC3_UNORM", 16, 4, kFamBc3, false, false, false, false, false},
    {"BC3_UNORM_SRGB", 16, 4, kFamBc3, false, false, false, false, true},
    {"BC4_UNORM", 8, 4, kFamBc4, false, false, false, false, false},
    {"BC4_SNORM", 8, 4, kFamBc4, false, false, false, false, false},
    {"BC5_SNORM", 16, 4, kFamBc5, false, false, false, false, false},
};
// Catches a missing or extra row but not a misplaced one; rows must stand in the order of the
// Format enum.
static_assert(sizeof(kFormats) / sizeof(kFormats[0]) == static_cast<size_t>(Format::Count));

// How a clear writes one channel.
enum class Enc : uint8_t { Unorm, Snorm, Uint, Sint, Float, Srgb };

// One bit field of a texel, counted from the lowest bit of the first byte.
struct Channel {
    uint8_t source;  // 0-3: red, green, blue, alpha; 4: always zero
    uint8_t offset;  // bit offset in the texel
    uint8_t bits;
    Enc enc;
};

// Only the first count entries are used; the rest are zero-filled padding.
struct Layout {
    uint8_t count;
    Channel channels[4];
};

// Equal channels packed from bit 0 upwards in red, green, blue, alpha order. The casts are needed
// because 2 * bits is an int, which may not narrow inside braces; the largest offset, 3 * 32 = 96,
// fits a byte.
constexpr Layout four(uint8_t bits, Enc enc) {
    return {4,
            {{0, 0, bits, enc},
             {1, bits, bits, enc},
             {2, uint8_t(2 * bits), bits, enc},
             {3, uint8_t(3 * bits), bits, enc}}};
}
constexpr Layout three(uint8_t bits, Enc enc) {
    return {3, {{0, 0, bits, enc}, {1, bits, bits, enc}, {2, uint8_t(2 * bits), bits, enc}, {}}};
}
constexpr Layout two(uint8_t bits, Enc enc) { return {2, {{0, 0, bits, enc}, {1, bits, bits, enc}, {}, {}}}; }
constexpr Layout one(uint8_t bits, Enc enc) { return {1, {{0, 0, bits, enc}, {}, {}, {}}}; }

// False, with *out untouched, for formats that have no colour layout here: Unknown, the
// block-compressed ones and the R24G8 family.
bool layoutOf(Format f, Layout* out) {
    switch (f) {
        case Format::Rgba32Float: *out = four(32, Enc::Float); return true;
        case Format::Rgb32Float: *out = three(32, Enc::Float); return true;
        case Format::Rg32Float: *out = two(32, Enc::Float); return true;
        case Format::R32Float: *out = one(32, Enc::Float); return true;
        case Format::R32Uint: *out = one(32, Enc::Uint); return true;
        case Format::Rgba16Float: *out = four(16, Enc::Float); return true;
        case Format::Rgba16Unorm: *out = four(16, Enc::Unorm); return true;
        case Format::Rgba16Snorm: *out = four(16, Enc::Snorm); return true;
        case Format::Rgba16Uint: *out = four(16, Enc::Uint); return true;
        case Format::Rgba16Sint: *out = four(16, Enc::Sint); return true;
        case Format::Rg16Float: *out = two(16, Enc::Float); return true;
        case Format::Rg16Unorm: *out = two(16, Enc::Unorm); return true;
        case Format::Rg16Snorm: *out = two(16, Enc::Snorm); return true;
        case Format::Rg16Uint: *out = two(16, Enc::Uint); return true;
        case Format::Rg16Sint: *out = two(16, Enc::Sint); return true;
        case Format::R16Float: *out = one(16, Enc::Float); return true;
        case Format::R16Unorm: *out = one(16, Enc::Unorm); return true;
        case Format::R16Uint: *out = one(16, Enc::Uint); return true;
        // Alpha has just 2 bits, so it takes four levels: 0.5 becomes 0.5 * 3 + 0.5 = 2.
        case Format::Rgb10A2Unorm:
            *out = {4,
                    {{0, 0, 10, Enc::Unorm}, {1, 10, 10, Enc::Unorm}, {2, 20, 10, Enc::Unorm}, {3, 30, 2, Enc::Unorm}}};
            return true;
        case Format::Rg11B10Float:
            *out = {3, {{0, 0, 11, Enc::Float}, {1, 11, 11, Enc::Float}, {2, 22, 10, Enc::Float}, {}}};
            return true;
        case Format::Rgba8Unorm: *out = four(8, Enc::Unorm); return true;
        // Alpha stays linear; only the colour channels go through the sRGB curve.
        case Format::Rgba8UnormSrgb:
            *out = {4, {{0, 0, 8, Enc::Srgb}, {1, 8, 8, Enc::Srgb}, {2, 16, 8, Enc::Srgb}, {3, 24, 8, Enc::Unorm}}};
            return true;
        case Format::Rgba8Snorm: *out = four(8, Enc::Snorm); return true;
        case Format::Rgba8Uint: *out = four(8, Enc::Uint); return true;
        case Format::Rgba8Sint: *out = four(8, Enc::Sint); return true;
        // Blue sits in the lowest byte, so the sources run 2, 1, 0, 3. The colour (1, 0.5, 0, 1)
        // is stored as bytes 00 80 FF FF.
        case Format::Bgra8Unorm:
            *out = {4, {{2, 0, 8, Enc::Unorm}, {1, 8, 8, Enc::Unorm}, {0, 16, 8, Enc::Unorm}, {3, 24, 8, Enc::Unorm}}};
            return true;
        case Format::Bgra8UnormSrgb:
            *out = {4, {{2, 0, 8, Enc::Srgb}, {1, 8, 8, Enc::Srgb}, {0, 16, 8, Enc::Srgb}, {3, 24, 8, Enc::Unorm}}};
            return true;
        // Source 4 writes zero to the unused top byte, whatever alpha the caller passes.
        case Format::Bgrx8Unorm:
            *out = {4, {{2, 0, 8, Enc::Unorm}, {1, 8, 8, Enc::Unorm}, {0, 16, 8, Enc::Unorm}, {4, 24, 8, Enc::Unorm}}};
            return true;
        // Red takes the top bits: pure red is 31 << 11 = 0xF800, stored as bytes 00 F8.
        case Format::B5G6R5Unorm:
            *out = {3, {{2, 0, 5, Enc::Unorm}, {1, 5, 6, Enc::Unorm}, {0, 11, 5, Enc::Unorm}, {}}};
            return true;
        case Format::B5G5R5A1Unorm:
            *out = {4, {{2, 0, 5, Enc::Unorm}, {1, 5, 5, Enc::Unorm}, {0, 10, 5, Enc::Unorm}, {3, 15, 1, Enc::Unorm}}};
            return true;
        case Format::R8Unorm: *out = one(8, Enc::Unorm); return true;
        // The single channel reads the colour's alpha, not its red.
        case Format::A8Unorm: *out = {1, {{3, 0, 8, Enc::Unorm}, {}, {}, {}}}; return true;
        default: return false;
    }
}

// Writes the low bits of value one at a time, so a field may straddle bytes: a 6-bit field at
// offset 5 fills bits 5-7 of the first byte and bits 0-2 of the next. Bits outside the field keep
// their value, which lets depth be written without disturbing stencil.
void putBits(uint8_t* texel, uint32_t offset, uint32_t bits, uint64_t value) {
    for (uint32_t i = 0; i < bits; ++i) {
        const uint32_t bit = offset + i;
        const uint8_t mask = static_cast<uint8_t>(1u << (bit & 7));
        if ((value >> i) & 1u)
            texel[bit >> 3] |= mask;
        else
            texel[bit >> 3] &= static_cast<uint8_t>(~mask);
    }
}

float clampf(float x, float lo, float hi) {
    // The negated test is what catches NaN, since every ordered comparison with it is false; x <
    // lo would let it through.
    if (!(x >= lo)) return lo;  // NaN too
    return x > hi ? hi : x;
}

// Copies the bytes because reading a float through an integer pointer breaks the aliasing rules.
uint32_t floatBits(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

// A float with exponent bits (bias 2^(e-1) - 1) and mantissa bits, rounded
// to nearest even; unsigned forms store 0 for negative values.
uint32_t packSmallFloat(float value, uint32_t expBits, uint32_t mantBits, bool hasSign) {
    const uint32_t u = floatBits(value);
    uint32_t sign = hasSign ? (u >> 31) << (expBits + mantBits) : 0;
    const uint32_t expMax = (1u << expBits) - 1;
    // Tested before the negative check, so a NaN with its sign bit set stays NaN in unsigned
    // forms. The top mantissa bit is set because an all-ones exponent with a zero mantissa would
    // mean infinity.
    if (std::isnan(value)) return sign | (expMax << mantBits) | (1u << (mantBits - 1));
    // Looks at the sign bit, so -0 and negative infinity also give 0.
    if (!hasSign && (u >> 31)) return 0;
    const uint32_t absBits = u & 0x7FFFFFFFu;
    if (absBits == 0x7F800000u) return sign | (expMax << mantBits);
    const int32_t bias = (1 << (expBits - 1)) - 1;
    // Rebiases the exponent from 127 to the small format's bias. For a half float 1.0 gives 127 -
    // 127 + 15 = 15, and the result is 15 << 10 = 0x3C00.
    const int32_t exponent = static_cast<int32_t>(absBits >> 23) - 127 + bias;
    uint64_t mantissa = (absBits & 0x7FFFFFu) | 0x800000u;  // with the hidden bit
    uint32_t shift;
    uint32_t expField;
    // From 1 up the result is normal; values too large also pass here and become infinity after
    // rounding.
    if (exponent >= 1) {
        shift = 23 - mantBits;
        expField = static_cast<uint32_t>(exponent);
    } else {
        // Denormal result: the hidden bit moves into the mantissa.
        const int32_t s = static_cast<int32_t>(23 - mantBits) + 1 - exponent;
        // Zeros and denormal inputs lack the hidden bit added above and are far too small, so they
        // give a signed zero. The limit of 40 keeps the shifts below 64 bits wide and loses
        // nothing, as any shift above 24 rounds to zero. For a half float, 2^-24 has exponent -9
        // and s = 13 + 1 + 9 = 23, leaving m = 1, the smallest denormal.
        if (s > 40 || (absBits >> 23) == 0) return sign;
        shift = static_cast<uint32_t>(s);
        expField = 0;
    }
    uint64_t m = mantissa >> shift;
    // The bits shifted out, compared with half a unit of the last kept place, decide the rounding.
    const uint64_t rest = mantissa & ((1ull << shift) - 1);
    const uint64_t half = 1ull << (shift - 1);
    if (rest > half || (rest == half && (m & 1))) ++m;
    // m holds the hidden bit for normal results; a carry out of the mantissa
    // moves the exponent up (which also turns the largest denormal normal).
    uint32_t result;
    if (expField) {
        // Rounding can carry past the hidden bit. As a half float, 65520 gives m = 0x7FF with a
        // tie, rounds to 0x800, is halved to 0x400 and raises the exponent field from 30 to 31,
        // which is infinity. 65504 has no remainder and stays 0x7BFF, the largest finite half.
        if (m >> (mantBits + 1)) {
            m >>= 1;
            ++expField;
        }
        if (expField >= expMax) return sign | (expMax << mantBits);  // overflow: infinity
        result = (expField << mantBits) | static_cast<uint32_t>(m & ((1u << mantBits) - 1));
    } else {
        result = static_cast<uint32_t>(m);  // a carry into bit mantBits makes it the smallest normal
    }
    return sign | result;
}

// Straight line near black, power curve above it. A linear 0.5 becomes about 0.735, which is 188
// in 8 bits. NaN clamps to 0.
float linearToSrgb(float x) {
    x = clampf(x, 0.0f, 1.0f);
    return x <= 0.0031308f ? x * 12.92f : 1.055f * powf(x, 1.0f / 2.4f) - 0.055f;
}

uint64_t encodeChannel(float x, uint32_t bits, Enc enc) {
    // Double precision matters for 24-bit depth: 16777215 + 0.5 would round up to 16777216 in a
    // float and spill out of the field.
    const double maxU = static_cast<double>((1ull << bits) - 1);
    switch (enc) {
        case Enc::Unorm: return static_cast<uint64_t>(clampf(x, 0.0f, 1.0f) * maxU + 0.5);
        case Enc::Srgb: return static_cast<uint64_t>(linearToSrgb(x) * maxU + 0.5);
        // Symmetric range, rounded half away from zero. In 8 bits -1 becomes -127, masked to 0x81;
        // -128 is not produced. NaN clamps to -1 here.
        case Enc::Snorm: {
            const double maxS = static_cast<double>((1ull << (bits - 1)) - 1);
            const double v = clampf(x, -1.0f, 1.0f) * maxS;
            const int64_t r = static_cast<int64_t>(v < 0 ? v - 0.5 : v + 0.5);
            return static_cast<uint64_t>(r) & ((1ull << bits) - 1);
        }
        case Enc::Uint: {
            // Fractions are cut off, so 3.9 gives 3, and in 8 bits 300 gives 255. For 32 bits the
            // float limit rounds up to 2^32, one past the maximum, so the comparison below must
            // catch it before the cast.
            const double v = clampf(x, 0.0f, static_cast<float>(maxU));
            return v >= maxU ? static_cast<uint64_t>(maxU) : static_cast<uint64_t>(v);
        }
        case Enc::Sint: {
            const double hi = static_cast<double>((1ll << (bits - 1)) - 1), lo = -hi - 1;
            // NaN is mapped to 0 by hand, because both range tests are false for it and converting
            // it to an integer is undefined. In 8 bits -3.7 is cut to -3 and masked to 0xFD.
            double v = std::isnan(x) ? 0.0 : static_cast<double>(x);
            v = v < lo ? lo : (v > hi ? hi : v);
            return static_cast<uint64_t>(static_cast<int64_t>(v)) & ((1ull << bits) - 1);
        }
        case Enc::Float:
            if (bits == 32) return floatBits(x);
            if (bits == 16) return floatToHalf(x);
            // The 11-bit and 10-bit channels have no sign: 5 exponent bits, with 6 or 5 left for
            // the mantissa.
            return packSmallFloat(x, 5, bits - 5, false);
    }
    return 0;
}

}  // namespace

// A value past the enum gets the Unknown entry, so the reference is valid for any input and refers
// to static data.
const FormatInfo& formatInfo(Format format) {
    const uint32_t i = static_cast<uint32_t>(format);
    return i < static_cast<uint32_t>(Format::Count) ? kFormats[i] : kFormats[0];
}

// Rounds up to whole blocks. BC1 at width 10 needs (10 + 3) / 4 = 3 blocks of 8 bytes, 24 in all;
// RGBA8 at that width needs 40. Unknown gives 0, its block size of 1 keeping the division valid.
uint32_t formatRowBytes(Format format, uint32_t width) {
    const FormatInfo& f = formatInfo(format);
    return (width + f.block - 1) / f.block * f.bytes;
}

// Rows of blocks rather than pixels for compressed formats: height 10 gives 3 in BC1 and 10 in
// RGBA8.
uint32_t formatRows(Format format, uint32_t height) {
    const FormatInfo& f = formatInfo(format);
    return (height + f.block - 1) / f.block;
}

// A typed texture accepts only its own format, so RGBA8_UNORM cannot be viewed as its sRGB twin. A
// typeless one accepts the typed members of its family: R24G8_TYPELESS can be viewed as
// D24_UNORM_S8_UINT, but not as itself.
bool viewFormatFits(Format texture, Format view) {
    const FormatInfo& t = formatInfo(texture);
    const FormatInfo& v = formatInfo(view);
    if (texture == Format::Unknown || view == Format::Unknown || v.typeless) return false;
    if (texture == view) return true;
    return t.typeless && t.family == v.family;
}

// Looser than the view rule: a shared family is enough even between typed formats, so RGBA8_UNORM
// copies to RGBA8_UNORM_SRGB.
bool copyFormatsFit(Format a, Format b) {
    if (a == Format::Unknown || b == Format::Unknown) return false;
    return a == b || formatInfo(a).family == formatInfo(b).family;
}

ComponentKind formatComponentKind(Format format) {
    switch (format) {
        case Format::R32Uint:
        case Format::Rgba16Uint:
        case Format::Rg16Uint:
        case Format::R16Uint:
        case Format::Rgba8Uint: return ComponentKind::Uint;
        case Format::Rgba16Sint:
        case Format::Rg16Sint:
        case Format::Rgba8Sint: return ComponentKind::Sint;
        // Normalised formats count as Float, like true float ones. The table's vertex flag decides
        // the rest, so sRGB, compressed and depth formats give None.
        default: return formatInfo(format).vertex ? ComponentKind::Float : ComponentKind::None;
    }
}

// The caller provides room for one texel, up to 16 bytes. On false nothing has been written to
// out.
bool encodeColour(Format format, const float colour[4], uint8_t* out) {
    Layout layout;
    if (!layoutOf(format, &layout)) return false;
    memset(out, 0, formatInfo(format).bytes);
    for (uint32_t i = 0; i < layout.count; ++i) {
        const Channel& c = layout.channels[i];
        // Source 4 has to be tested first, as it would index past the four colour values.
        const uint64_t v = c.source < 4 ? encodeChannel(colour[c.source], c.bits, c.enc) : 0;
        putBits(out, c.offset, c.bits, v);
    }
    return true;
}

// Depth fills the low 24 bits and stencil the fourth byte, so clearing one keeps the other: depth
// 0.5 encodes to 0x800000, stored as 00 00 80. With neither flag set the texel is unchanged and
// the result still true.
bool encodeDepthStencil(Format format, uint32_t flags, float depth, uint8_t stencil, uint8_t* texel) {
    if (format != Format::D24UnormS8Uint && format != Format::R24G8Typeless) return false;
    if (flags & kClearDepth) putBits(texel, 0, 24, encodeChannel(depth, 24, Enc::Unorm));
    if (flags & kClearStencil) texel[3] = stencil;
    return true;
}

// Five exponent and ten mantissa bits with a sign: -2.0 gives 0xC000.
uint16_t floatToHalf(float value) { return static_cast<uint16_t>(packSmallFloat(value, 5, 10, true)); }

}  // namespace platform::gpu
