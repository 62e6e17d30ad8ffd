#pragma once
// The command list a frame's GPU work is recorded as: command records in the
// render system's frame command memory (or in a command cache), ordered by
// arrays of tags, and the four blocks every draw names. The recorder writes
// them, a few drawing routines write records of their own, and
// sRender::executeCommandList turns them into device calls one frame later.
//
// Every writer uses these structures; addresses are full pointers, so the
// records are wider than 32-bit words would make them, the same for every
// writer and the executor. The first word of every record is its header:
//   bits 0-14 sequence number (not read by the executor), bit 15 set by some
//   direct writers, bits 16-19 the kind, bits 20-31 the state-change log
//   position (not read by the executor).
//
// Records and blocks are written by the frame thread (and job workers
// between fork and join) and read by the executing thread after the start
// event; nobody changes them while they execute.

#include "engine/base/VxTypes.h"

namespace platform::gpu {
class Shader;
class InputLayout;
class Buffer;
}  // namespace platform::gpu

namespace nDraw {
class RenderTargetView;
class DepthStencilView;
class BlendState;
class DepthStencilState;
class RasterizerState;
class VertexBuffer;
class IndexBuffer;
class Texture;
class Query;
class SamplerState;

// Record kinds (bits 16-19 of the header).
enum CommandKind : u32 {
    CMD_DRAW = 0,
    CMD_DRAW_INDEXED = 1,
    CMD_DRAW_INSTANCED = 2,
    CMD_DRAW_INDEXED_INSTANCED = 3,
    CMD_CLEAR = 4,
    CMD_COPY = 5,
    CMD_SECTION = 6,
    CMD_QUERY = 7,
    CMD_EMPTY = 10,  // a draw whose shader failed; kinds 8-15 do nothing
};

inline constexpr u32 commandHeader(u32 kind, u32 sequence = 0) { return ((kind & 0xF) << 16) | (sequence & 0x7FFF); }
inline constexpr u32 commandKind(u32 header) { return (header >> 16) & 0xF; }

// One sort entry: a key (the executor ignores it) and a record.
struct CommandTag {
    u32 key;
    const void* record;
};

// Target word bits of the render-state block.
constexpr u32 TARGET_COUNT_MASK = 0x7;
constexpr u32 TARGET_DIRTY = 0x8;
constexpr u32 TARGET_HALF_RESOLUTION = 0x200;

struct RenderStateBlock {
    RenderTargetView* colour[4];
    DepthStencilView* depth;
    u32 targetWord;  // bits 0-2 colour targets in use, bit 9 half resolution
    s32 viewport[4][4];  // x0, y0, x1, y1
    u32 viewportCount;  // 1-4
    s32 halfViewport[4];
    s32 scissor[4][4];
    u32 scissorCount;  // 0-4
    s32 halfScissor[4];
    u16 targetWidth;
    u16 targetHeight;
};

// State word bits of the output-merger block.
constexpr u32 OM_STENCIL_REF_MASK = 0xFF;
constexpr u32 OM_RASTER_VARIANT = 0x100;

struct OutputMergerBlock {
    u32 blendFactor;  // red in the lowest byte
    u32 stateWord;  // bits 0-7 stencil reference, bit 8 rasterizer variant, 9-11 the recorder's
    BlendState* blend;  // null: the blend state stays as it is
    DepthStencilState* depthStencil;  // never null
    RasterizerState* rasterizer;  // never null
};

struct VertexBindingBlock {
    VertexBuffer* buffers[4];
    u8 strides[4];
    u32 offsets[4];
    u8 flags[4];  // recorder's per-stream flags, not read by the executor
    IndexBuffer* indexBuffer;  // 16-bit indices
    u32 further;
};

// A compiled combination of stage programs, as the shader system builds
// it: output flags, the binding words of each stage, the programs, the
// input layout and the item list whose bound values a draw supplies.
struct ShaderCombination {
    // Output flags.
    static constexpr u32 OUTPUT_DEPTH = 0x100;  // the pixel stage writes depth
    static constexpr u32 OUTPUT_DISCARD = 0x200;  // the pixel program discards

    u32 outputFlags;  // bits 0-7 targets written, bit 8 depth, bit 9 discard
    const u32* bindingWords;
    // Per stage (vertex, pixel, geometry, hull, domain, compute): byte 0
    // binding words of the stage, byte 1 samplers, byte 2 textures, byte 3
    // constant blocks.
    u32 stageDescriptor[6];
    platform::gpu::Shader* programs[6];
    platform::gpu::InputLayout* inputLayout;
    const u32* items;  // object indices (low 12 bits)
    u32 itemCount;
};

// Binding word fields.
inline constexpr u32 bindingItem(u32 word) { return word & 0x3FF; }
inline constexpr u32 bindingObject(u32 word) { return (word >> 10) & 0xFFF; }
inline constexpr u32 bindingPoint(u32 word) { return word >> 26; }
inline constexpr u32 makeBindingWord(u32 item, u32 object, u32 point) {
    return (item & 0x3FF) | ((object & 0xFFF) << 10) | ((point & 0x3F) << 26);
}

struct ResourceBindingRecord {
    u32 shaderKey;  // bits 21-28 the primitive code
    u32 second;
    const ShaderCombination* combination;
    // Followed by one value per item of the combination, in item order:
    // constant data address (16-byte aligned; the low four bits are
    // ignored), sampler state object or texture object.
    const uintptr_t* values() const { return reinterpret_cast<const uintptr_t*>(this + 1); }
    uintptr_t* values() { return reinterpret_cast<uintptr_t*>(this + 1); }
    // Bytes of a record with n values.
    static constexpr u32 sizeFor(u32 n) {
        return static_cast<u32>(sizeof(ResourceBindingRecord) + n * sizeof(uintptr_t));
    }
};

inline constexpr u32 primitiveCode(u32 shaderKey) { return (shaderKey >> 21) & 0xFF; }

// The header and the four blocks every draw record starts with.
struct DrawBlocks {
    u32 header;
    const RenderStateBlock* renderState;
    const OutputMergerBlock* outputMerger;
    const ResourceBindingRecord* resources;
    const VertexBindingBlock* vertices;
};

// Draw and DrawIndexed; Draw does not read `base`.
struct DrawRecord : DrawBlocks {
    u32 count;  // vertices or indices
    u32 start;  // first vertex or index (16-bit indices)
    s32 base;  // base vertex of indexed draws
};

struct DrawInstancedRecord : DrawBlocks {
    u32 count;
    u32 start;
    u32 instanceCount;
    u32 startInstance;
};

struct DrawIndexedInstancedRecord : DrawBlocks {
    u32 count;
    u32 start;
    s32 base;
    u32 instanceCount;
    u32 startInstance;
};

// Clear flags.
constexpr u32 CLEAR_COLOUR_MASK = 0xF;
constexpr u32 CLEAR_DEPTH = 0x10;
constexpr u32 CLEAR_STENCIL = 0x20;

struct ClearRecord {
    u32 header;
    u32 flags;  // bits 0-3 colour slots, bit 4 depth, bit 5 stencil
    f32 depth;
    s32 stencil;  // the low byte is used
    f32 colour[4];
    const DrawRecord* quad;  // draws the same clear
};

constexpr u32 kCopyIntoTarget = 8;

struct CopyRecord {
    u32 header;
    // The copy's destination; with sourceSlot kCopyIntoTarget its source,
    // copied into colour target 0 (rect and destX, destY as for the others).
    Texture* dest;
    u32 destSubresource;
    u32 sourceSlot;  // 0-3 colour slot, 4-7 the depth target, kCopyIntoTarget
    s32 rect[4];  // x0, y0, x1, y1
    u32 destX;
    u32 destY;
    const DrawRecord* quad;  // its render-state block names the source targets
};

struct SectionRecord {
    u32 header;
    const char* name;
    const CommandTag* tags;
    u32 count;
};

struct QueryRecord {
    u32 header;
    u32 mark;  // 0 begin, else end
    Query* query;
};

}  // namespace nDraw
