// The engine's texture format codes: device format, bits per pixel for
// pitches, block compression, sRGB and the default decode and encode
// modes, and the pitches and MSAA samples that follow from them.
#include "engine/render/device/Texture.h"
#include "platform/gpu/Types.h"

namespace nDraw {

namespace {

using F = platform::gpu::Format;

struct FormatEntry {
    F device;
    u8 bits;
    bool block;
    bool srgb;
    u8 decode;  // default decode mode
    u8 encode;  // default encode mode
};

constexpr FormatEntry kFormats[Texture::kFormatCount] = {
    {F::Unknown, 32, false, false, 0, 0},  // 0
    {F::Rgba32Float, 128, false, false, 0, 0},  // 1
    {F::Rgba16Float, 64, false, false, 0, 0},  // 2
    {F::Rgba16Unorm, 64, false, false, 0, 0},  // 3
    {F::Rgba16Snorm, 64, false, false, 0, 0},  // 4
    {F::Rg32Float, 64, false, false, 0, 0},  // 5
    {F::Rgb10A2Unorm, 32, false, false, 0, 0},  // 6
    {F::Rgba8Unorm, 32, false, false, 0, 0},  // 7
    {F::Rgba8Snorm, 32, false, false, 0, 0},  // 8
    {F::Rgba8UnormSrgb, 32, false, true, 0, 0},  // 9
    {F::R16Uint, 16, false, false, 0, 0},  // 10
    {F::Rg16Float, 32, false, false, 0, 0},  // 11
    {F::Rg16Unorm, 32, false, false, 0, 0},  // 12
    {F::Rg16Snorm, 32, false, false, 0, 0},  // 13
    {F::R32Float, 32, false, false, 0, 0},  // 14
    {F::R24G8Typeless, 32, false, false, 0, 0},  // 15: depth-stencil storage
    {F::R16Float, 16, false, false, 0, 0},  // 16
    {F::R16Unorm, 16, false, false, 0, 0},  // 17
    {F::A8Unorm, 8, false, false, 0, 0},  // 18
    {F::Bc1Unorm, 4, true, false, 0, 0},  // 19
    {F::Bc1UnormSrgb, 4, true, true, 0, 0},  // 20
    {F::Bc2Unorm, 8, true, false, 0, 0},  // 21
    {F::Bc2UnormSrgb, 8, true, true, 0, 0},  // 22
    {F::Bc3Unorm, 8, true, false, 0, 0},  // 23
    {F::Bc3UnormSrgb, 8, true, true, 0, 0},  // 24
    {F::Bc4Unorm, 4, true, false, 4, 0},  // 25
    {F::Bc4Snorm, 4, true, false, 0, 0},  // 26
    {F::Bc5Snorm, 8, true, false, 0, 0},  // 27
    {F::B5G6R5Unorm, 16, false, false, 0, 0},  // 28
    {F::B5G5R5A1Unorm, 16, false, false, 0, 0},  // 29
    {F::Bc1Unorm, 4, true, false, 2, 0},  // 30
    {F::Bc5Snorm, 8, true, false, 2, 0},  // 31
    {F::Bc3Unorm, 8, true, false, 8, 0},  // 32
    {F::Bc3Unorm, 8, true, false, 9, 0},  // 33
    {F::Bgrx8Unorm, 32, false, false, 0, 0},  // 34
    {F::Bc3UnormSrgb, 8, true, true, 8, 0},  // 35
    {F::Bc3UnormSrgb, 8, true, true, 9, 0},  // 36
    {F::Bc3Unorm, 8, true, false, 15, 11},  // 37
    {F::Rg11B10Float, 32, false, false, 0, 0},  // 38
    {F::Bgra8Unorm, 32, false, false, 0, 0},  // 39
    {F::Bgra8UnormSrgb, 32, false, true, 0, 0},  // 40
    {F::Bc1Unorm, 4, true, false, 20, 0},  // 41
    {F::Bc3Unorm, 8, true, false, 21, 0},  // 42
    {F::Bc3Unorm, 8, true, false, 22, 0},  // 43
    {F::R8Unorm, 8, false, false, 0, 0},  // 44
    {F::Rgba8Unorm, 32, false, false, 0, 0},  // 45
    {F::Rgb10A2Unorm, 32, false, false, 0, 0},  // 46
    {F::Bc3UnormSrgb, 8, true, true, 24, 0},  // 47
    {F::Unknown, 32, false, false, 0, 0},  // 48
    {F::Unknown, 32, false, false, 0, 0},  // 49
    {F::Unknown, 12, false, false, 0, 0},  // 50: pitch = width x 12 / 8
    {F::Unknown, 16, false, false, 0, 0},  // 51
    {F::Unknown, 8, false, false, 0, 0},  // 52
};

// Codes past the table count as 32 bits and unknown.
const FormatEntry& entry(u32 format) { return kFormats[format < Texture::kFormatCount ? format : 0]; }

constexpr u32 kPackedFormat = 50;

}  // namespace

u32 Texture::formatBitsPerPixel(u32 format) { return entry(format).bits; }
bool Texture::formatIsBlock(u32 format) { return entry(format).block; }
bool Texture::formatIsSRGB(u32 format) { return entry(format).srgb; }
platform::gpu::Format Texture::formatDeviceFormat(u32 format) { return entry(format).device; }

u32 Texture::formatDefaultDecode(u32 format) { return entry(format).decode; }
u32 Texture::formatDefaultEncode(u32 format) { return entry(format).encode; }

Texture::Pitch Texture::getSubresourcePitch(u32 width, u32 height, u32 level, u32 format) {
    const u32 w = level < 32 && (width >> level) ? width >> level : 1;
    const u32 h = level < 32 && (height >> level) ? height >> level : 1;
    const FormatEntry& f = entry(format);
    if (f.block) {
        const u32 blockBytes = f.bits == 4 ? 8 : 16;
        const u32 across = (w + 3) / 4, down = (h + 3) / 4;
        return {blockBytes * (across ? across : 1), down ? down : 1};
    }
    const u64 bits = static_cast<u64>(w) * f.bits;
    if (format == kPackedFormat) return {static_cast<u32>(bits / 8), h};
    return {static_cast<u32>((bits / 8 + 3) & ~u64{3}), h};
}

void Texture::msaaSamples(u32 mode, u32* count, u32* quality) {
    static constexpr u8 kCount[9] = {1, 2, 4, 8, 4, 8, 4, 8, 8};
    static constexpr u8 kQuality[9] = {0, 0, 0, 0, 8, 8, 16, 16, 32};
    *count = mode < 9 ? kCount[mode] : 1;
    *quality = mode < 9 ? kQuality[mode] : 0;
}

}  // namespace nDraw
