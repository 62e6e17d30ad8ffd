// The GL forms of the device's formats: storage, client data and vertex
// attributes. BGRA formats keep RGBA storage and move their bytes as BGRA;
// the depth-stencil family is one GL_DEPTH24_STENCIL8 storage whose views
// read depth or stencil.
#include "platform/gpu/gl/GlInternal.h"

namespace platform::gpu::gl {

namespace {

// Answers three lookups for the rest of the back end: the storage and client data form of a
// format, its vertex attribute form, and the GL comparison function. Rows pairing a format with
// its GlFormat are spread, on the first glFormat call, into an array indexed by the enum value, so
// later calls cost a bounds check and an index. glVertexFormat does not read that array but has
// its own switch, so a format can have storage and no attribute form, and one used both ways needs
// an entry in each.
struct Entry {
    Format format;
    GlFormat gl;
};

// Extension enums: a driver without the S3TC extension refuses them as storage.
constexpr GLenum kBc1 = 0x83F1;  // GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
constexpr GLenum kBc2 = 0x83F2;  // GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
constexpr GLenum kBc3 = 0x83F3;  // GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
constexpr GLenum kBc1Srgb = 0x8C4D;  // GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT
constexpr GLenum kBc2Srgb = 0x8C4E;
constexpr GLenum kBc3Srgb = 0x8C4F;

// Values follow GlFormat's field order, and trailing flags left out stay false. After the three
// enums, "false, true" on Bgrx8Unorm sets swizzleAlphaOne, and "false, false, true" on A8Unorm
// sets alphaFromRed. Adding a field in the middle of GlFormat would silently shift these flags.
// Compressed rows have 0 as client format and type, since GL takes their blocks through its
// compressed upload calls, which have no type argument.
const Entry kEntries[] = {
    {Format::Rgba32Float, {GL_RGBA32F, GL_RGBA, GL_FLOAT}},
    {Format::Rgb32Float, {GL_RGB32F, GL_RGB, GL_FLOAT}},
    {Format::Rg32Float, {GL_RG32F, GL_RG, GL_FLOAT}},
    {Format::R32Float, {GL_R32F, GL_RED, GL_FLOAT}},
    {Format::R32Uint, {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT}},
    {Format::Rgba16Float, {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT}},
    {Format::Rgba16Unorm, {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT}},
    {Format::Rgba16Snorm, {GL_RGBA16_SNORM, GL_RGBA, GL_SHORT}},
    {Format::Rgba16Uint, {GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT}},
    {Format::Rgba16Sint, {GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT}},
    {Format::Rg16Float, {GL_RG16F, GL_RG, GL_HALF_FLOAT}},
    {Format::Rg16Unorm, {GL_RG16, GL_RG, GL_UNSIGNED_SHORT}},
    {Format::Rg16Snorm, {GL_RG16_SNORM, GL_RG, GL_SHORT}},
    {Format::Rg16Uint, {GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT}},
    {Format::Rg16Sint, {GL_RG16I, GL_RG_INTEGER, GL_SHORT}},
    {Format::R16Float, {GL_R16F, GL_RED, GL_HALF_FLOAT}},
    {Format::R16Unorm, {GL_R16, GL_RED, GL_UNSIGNED_SHORT}},
    {Format::R16Uint, {GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT}},
    {Format::Rgb10A2Unorm, {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV}},
    {Format::Rg11B10Float, {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV}},
    {Format::Rgba8Unorm, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}},
    {Format::Rgba8UnormSrgb, {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE}},
    {Format::Rgba8Snorm, {GL_RGBA8_SNORM, GL_RGBA, GL_BYTE}},
    {Format::Rgba8Uint, {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE}},
    {Format::Rgba8Sint, {GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE}},
    {Format::Bgra8Unorm, {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE}},
    {Format::Bgra8UnormSrgb, {GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE}},
    {Format::Bgrx8Unorm, {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, true}},
    {Format::B5G6R5Unorm, {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}},
    {Format::B5G5R5A1Unorm, {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}},
    {Format::R8Unorm, {GL_R8, GL_RED, GL_UNSIGNED_BYTE}},
    {Format::A8Unorm, {GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, false, true}},
    {Format::R24G8Typeless, {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, false, false, false, true}},
    {Format::D24UnormS8Uint, {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, false, false, false, true}},
    {Format::R24UnormX8Typeless,
     {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, false, false, false, true}},
    {Format::X24TypelessG8Uint,
     {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, false, false, false, true}},
    {Format::Bc1Unorm, {kBc1, 0, 0, true}},
    {Format::Bc1UnormSrgb, {kBc1Srgb, 0, 0, true}},
    {Format::Bc2Unorm, {kBc2, 0, 0, true}},
    {Format::Bc2UnormSrgb, {kBc2Srgb, 0, 0, true}},
    {Format::Bc3Unorm, {kBc3, 0, 0, true}},
    {Format::Bc3UnormSrgb, {kBc3Srgb, 0, 0, true}},
    {Format::Bc4Unorm, {GL_COMPRESSED_RED_RGTC1, 0, 0, true}},
    {Format::Bc4Snorm, {GL_COMPRESSED_SIGNED_RED_RGTC1, 0, 0, true}},
    {Format::Bc5Snorm, {GL_COMPRESSED_SIGNED_RG_RGTC2, 0, 0, true}},
};

struct Table {
    // Zeroed first, so a format without a row keeps internal 0, the mark of having no GL form.
    GlFormat byFormat[static_cast<size_t>(Format::Count)] = {};
    Table() {
        // Row order is free; if a format were listed twice, the later row would win.
        for (const Entry& e : kEntries) byFormat[static_cast<size_t>(e.format)] = e.gl;
    }
};

}  // namespace

// The reference points into static data, so callers may keep it. An unlisted or out-of-range
// format gives an entry with internal 0, which callers have to test for.
const GlFormat& glFormat(Format format) {
    // Built by the first call; the language makes this happen once even when several threads
    // arrive together.
    static const Table table;
    static const GlFormat none{};
    const auto i = static_cast<size_t>(format);
    return i < static_cast<size_t>(Format::Count) ? table.byFormat[i] : none;
}

// The enum value is the index, so this array must keep the order of Comparison: value 3 gives
// GL_LEQUAL.
GLenum glComparison(Comparison c) {
    static const GLenum k[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    const auto i = static_cast<uint32_t>(c);
    // The 8 is the array's length and has to change with it. A value beyond it lets everything
    // pass.
    return i < 8 ? k[i] : GL_ALWAYS;
}

// On false, size and type are left unwritten, while normalized and integer are already reset.
// Callers must check the result before using the first two.
bool glVertexFormat(Format format, GLint* size, GLenum* type, GLboolean* normalized, bool* integer) {
    *normalized = GL_FALSE;
    *integer = false;
    switch (format) {
        case Format::Rgba32Float: *size = 4, *type = GL_FLOAT; return true;
        case Format::Rgb32Float: *size = 3, *type = GL_FLOAT; return true;
        case Format::Rg32Float: *size = 2, *type = GL_FLOAT; return true;
        case Format::R32Float: *size = 1, *type = GL_FLOAT; return true;
        // With integer set, the attribute has to be specified through GL's integer pointer or
        // format call; the ordinary one would convert the values to float.
        case Format::R32Uint: *size = 1, *type = GL_UNSIGNED_INT, *integer = true; return true;
        case Format::Rgba16Float: *size = 4, *type = GL_HALF_FLOAT; return true;
        // Normalised: 65535 reaches the shader as 1.0, where the Uint case below delivers the
        // integer 65535.
        case Format::Rgba16Unorm: *size = 4, *type = GL_UNSIGNED_SHORT, *normalized = GL_TRUE; return true;
        case Format::Rgba16Snorm: *size = 4, *type = GL_SHORT, *normalized = GL_TRUE; return true;
        case Format::Rgba16Uint: *size = 4, *type = GL_UNSIGNED_SHORT, *integer = true; return true;
        case Format::Rgba16Sint: *size = 4, *type = GL_SHORT, *integer = true; return true;
        case Format::Rg16Float: *size = 2, *type = GL_HALF_FLOAT; return true;
        case Format::Rg16Unorm: *size = 2, *type = GL_UNSIGNED_SHORT, *normalized = GL_TRUE; return true;
        case Format::Rg16Snorm: *size = 2, *type = GL_SHORT, *normalized = GL_TRUE; return true;
        case Format::Rg16Uint: *size = 2, *type = GL_UNSIGNED_SHORT, *integer = true; return true;
        case Format::Rg16Sint: *size = 2, *type = GL_SHORT, *integer = true; return true;
        case Format::R16Float: *size = 1, *type = GL_HALF_FLOAT; return true;
        case Format::R16Unorm: *size = 1, *type = GL_UNSIGNED_SHORT, *normalized = GL_TRUE; return true;
        case Format::R16Uint: *size = 1, *type = GL_UNSIGNED_SHORT, *integer = true; return true;
        // One 32-bit word holds all four components; GL requires size 4 (or GL_BGRA) with this
        // packed type.
        case Format::Rgb10A2Unorm:
            *size = 4, *type = GL_UNSIGNED_INT_2_10_10_10_REV, *normalized = GL_TRUE;
            return true;
        case Format::Rgba8Unorm: *size = 4, *type = GL_UNSIGNED_BYTE, *normalized = GL_TRUE; return true;
        case Format::Rgba8Snorm: *size = 4, *type = GL_BYTE, *normalized = GL_TRUE; return true;
        case Format::Rgba8Uint: *size = 4, *type = GL_UNSIGNED_BYTE, *integer = true; return true;
        case Format::Rgba8Sint: *size = 4, *type = GL_BYTE, *integer = true; return true;
        // GL takes GL_BGRA in place of a component count, meaning four components with red and
        // blue swapped, and accepts it only with normalisation on. So size is not always a number
        // to compute byte widths from.
        case Format::Bgra8Unorm: *size = GL_BGRA, *type = GL_UNSIGNED_BYTE, *normalized = GL_TRUE; return true;
        case Format::R8Unorm: *size = 1, *type = GL_UNSIGNED_BYTE, *normalized = GL_TRUE; return true;
        // Formats that have storage but no attribute form here also land on this line, such as
        // Rg11B10Float, the sRGB, depth-stencil and compressed ones.
        default: return false;
    }
}

}  // namespace platform::gpu::gl
