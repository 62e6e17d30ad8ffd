#pragma once
// The shader blob: one compiled stage program as the project's shader tool
// writes it, the GLSL text with a reflection table that tells the renderer
// what the program binds and reads.
//
// Layout (little-endian; offsets from the start of the blob):
//   0x00 u32  magic "QSHB"
//   0x04 u16  version (1)
//   0x06 u8   stage (Stage)
//   0x07 u8   flags: bit 0 the program discards pixels (pixel stage only)
//   0x08 u32  size of the whole blob
//   0x0C u16  constant blocks     0x0E u16 texture pairs
//   0x10 u16  stage inputs        0x12 u16 pixel outputs
//   0x14 u32  offset of the entry tables (blocks, pairs, inputs, outputs,
//             one after the other, each entry 4-byte aligned)
//   0x18 u32  offset of the name area   0x1C u32 size of the name area
//   0x20 u32  offset of the GLSL text   0x24 u32 length of the text (its
//             NUL terminator follows it and is not counted)
// Entries:
//   constant block (12): u32 name, u32 size in bytes, u32 binding
//   texture pair   (12): u32 texture name, u32 sampler name, u32 unit
//   stage input    (12): u32 semantic name, u32 semantic index, u32 location
//   pixel output    (4): u16 kind (0 colour target, 1 depth), u16 index
// Names are offsets into the name area, each a NUL-terminated text inside
// it. A texture and the sampler that samples it share one unit (the
// sampler name may be empty: texel reads without a sampler).

#include "platform/shader/Stage.h"

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace platform::shader {

constexpr uint32_t kBlobMagic = 0x42485351;  // "QSHB"
constexpr uint16_t kBlobVersion = 1;
constexpr uint32_t kBlobHeaderSize = 0x28;

// Limits of what a blob may name; the device offers exactly these.
constexpr uint32_t kMaxTextureUnits = 16;  // texture and sampler units per stage
constexpr uint32_t kMaxConstantBindings = 14;  // constant block bindings per stage
constexpr uint32_t kMaxInputLocations = 32;  // vertex input locations
constexpr uint32_t kMaxColourOutputs = 8;  // colour targets a pixel program writes

struct ConstantBlock {
    std::string name;
    uint32_t size = 0;  // bytes
    uint32_t binding = 0;
    bool operator==(const ConstantBlock&) const = default;
};

struct TexturePair {
    std::string texture;
    std::string sampler;  // empty: no sampler
    uint32_t unit = 0;
    bool operator==(const TexturePair&) const = default;
};

struct StageInput {
    std::string semantic;  // "POSITION", "TEXCOORD", ...
    uint32_t semanticIndex = 0;
    uint32_t location = 0;
    bool operator==(const StageInput&) const = default;
};

enum class OutputKind : uint16_t { Colour = 0, Depth = 1 };

struct PixelOutput {
    OutputKind kind = OutputKind::Colour;
    uint16_t index = 0;  // colour target number; 0 for depth
    bool operator==(const PixelOutput&) const = default;
};

// Everything a blob holds.
struct Reflection {
    Stage stage = Stage::Vertex;
    bool discards = false;
    std::vector<ConstantBlock> constantBlocks;
    std::vector<TexturePair> texturePairs;
    std::vector<StageInput> inputs;
    std::vector<PixelOutput> outputs;
    std::string glsl;
    bool operator==(const Reflection&) const = default;
};

// Why a blob was refused.
enum class BlobError : uint8_t {
    None = 0,
    TooShort,  // fewer bytes than the header, or than the header's size
    BadMagic,
    BadVersion,
    BadStage,
    BadFlags,  // unknown flag bits, or discard on a stage other than pixel
    BadSize,  // the header's size differs from the bytes given
    BadTables,  // entry tables outside the blob or overlapping the header or names
    BadNames,  // name area outside the blob or overlapping the header
    BadName,  // a name offset outside the area, an unterminated or empty name
    BadText,  // GLSL text outside the blob, unterminated or holding a NUL
    BadEntry,  // a binding, unit, location, size or output outside its limits,
    // twice the same one, or outputs on a stage other than pixel
};

// A short text for the error ("bad magic", ...).
const char* blobErrorText(BlobError error);

// Reads a blob; on success *out holds its contents. Never reads outside
// [data, data + size). out may be null (only checks).
BlobError readBlob(const void* data, size_t size, Reflection* out);

// Writes a blob. False (and *out emptied) when the reflection cannot be
// written as one that readBlob accepts: an entry outside its limits or
// repeated, or a name or text holding a NUL.
bool writeBlob(const Reflection& reflection, std::vector<uint8_t>* out);

}  // namespace platform::shader
