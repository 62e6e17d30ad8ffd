#pragma once
// What the device knows of each format: sizes for pitches, compatibility of
// views and copies, and the bytes a clear writes.

#include "platform/gpu/Types.h"

#include <stdint.h>

namespace platform::gpu {

struct FormatInfo {
    const char* name;
    uint32_t bytes;  // per texel, or per 4 x 4 block for block formats
    uint32_t block;  // texels per block side: 1, or 4 for block formats
    uint32_t family;  // formats of one family share a storage layout
    bool typeless;  // storage only: no view or clear can use it as it is
    bool depth;  // a depth-stencil target format
    bool renderable;  // a colour target format
    bool vertex;  // usable in an input element
    bool srgb;
};

// The entry of a format; Format::Unknown's for values outside the list.
const FormatInfo& formatInfo(Format format);
inline const char* formatName(Format format) { return formatInfo(format).name; }

// Bytes of a row of texels (of blocks) width texels wide, and the number of
// such rows in height texels.
uint32_t formatRowBytes(Format format, uint32_t width);
uint32_t formatRows(Format format, uint32_t height);

// A view of format view on a texture of format texture: the same format,
// or, on a typeless texture, a typed format of its family.
bool viewFormatFits(Format texture, Format view);
// Copies and resolves between the two keep the bytes: one family.
bool copyFormatsFit(Format a, Format b);

// Kinds of component for matching vertex inputs.
enum class ComponentKind : uint8_t { None, Float, Sint, Uint };
ComponentKind formatComponentKind(Format format);

// Writes the bytes of one texel of the colour (red, green, blue, alpha) in
// the format into out (formatInfo(format).bytes bytes); false for formats
// a clear cannot fill (block, typeless and depth formats).
bool encodeColour(Format format, const float colour[4], uint8_t* out);
// The same for a depth-stencil format, in place in one texel: the depth
// value and the stencil byte where flags (kClearDepth, kClearStencil) ask
// for them, the rest of the texel kept. False for other formats.
bool encodeDepthStencil(Format format, uint32_t flags, float depth, uint8_t stencil, uint8_t* texel);

// IEEE half of a float, rounded to nearest even.
uint16_t floatToHalf(float value);

}  // namespace platform::gpu
