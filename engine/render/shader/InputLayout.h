#pragma once
// One vertex stream's layout as the shader package describes it (a vertex
// format object), turned once into device input element descriptions.
//
// An element of the package is 8 bytes: the semantic name (a string offset
// of the package, not used here) and the element word:
//   bits 6-10  storage type 1-14 (0 and 15+ describe nothing)
//   bits 11-17 component count
//   bits 18-21 source index (in floats for types 1-10 and 13, in groups of
//              three floats for 11-12, of four for 14)
//   bits 22-30 byte offset in the vertex
//   bit 31     per-instance data
//
// The vertex is mapped byte by byte, then walked in 4-byte words: words of
// one storage type (and one rate: per vertex or per instance) in a row form
// a run, and each run becomes device
// elements (floats split 4, 3, 2, 1; 16-bit values in fours, the rest in
// twos; 8-bit values in fours; packed types one element per word). Each
// device element takes the next name of the semantic table.
//
// A layout whose elements end past byte 256 or need more than 16 device
// elements does not fit the fixed tables: it is refused (isValid() false, no
// descriptions), and nothing naming it resolves.
//
// Built on the frame thread when the shader system starts; read-only after.

#include "engine/render/device/Resource.h"

namespace platform::gpu {
struct InputElementDesc;
}

namespace nDraw {

class InputLayout : public Resource {
    VX_DTI_DECLARE(InputLayout)

public:
    static constexpr u32 kMaxDescs = 16;
    static constexpr u32 kMaxVertexBytes = 256;
    static constexpr u32 kSemanticCount = 16;

    // Storage types.
    enum : u32 {
        TYPE_FLOAT = 1,
        TYPE_HALF = 2,
        TYPE_SHORT = 3,
        TYPE_USHORT = 4,
        TYPE_SHORT_NORM = 5,
        TYPE_USHORT_NORM = 6,
        TYPE_BYTE = 7,
        TYPE_UBYTE = 8,
        TYPE_BYTE_NORM = 9,
        TYPE_UBYTE_NORM = 10,
        TYPE_NORMAL_SIGNED = 11,
        TYPE_NORMAL_UNSIGNED = 12,
        TYPE_RANGE = 13,
        TYPE_COLOR = 14,
    };

    // A package element as stored.
    struct Element {
        u32 mSemantic;
        u32 mWord;
    };

    static u32 elementType(u32 word) { return (word >> 6) & 0x1F; }
    static u32 elementCount(u32 word) { return (word >> 11) & 0x7F; }
    static u32 elementSource(u32 word) { return (word >> 18) & 0xF; }
    static u32 elementOffset(u32 word) { return (word >> 22) & 0x1FF; }
    static bool elementInstance(u32 word) { return (word >> 31) != 0; }
    // The word of an element.
    static u32 makeElementWord(u32 type, u32 count, u32 source, u32 offset, bool instance);
    // Bytes an element takes in the vertex: 4 per component for the packed
    // types 11, 12 and 14, else components x bytes per component; 0 for a
    // type that describes nothing.
    static u32 elementSize(u32 word);
    // Bytes per component of a storage type (0 outside 1-14).
    static u32 componentBytes(u32 type);

    // The semantic table: POSITION, NORMAL, TANGENT, BINORMAL (index 0),
    // TEXCOORD 0-11.
    static const char* semanticName(u32 index);
    static u32 semanticIndex(u32 index);

    // Empty: no elements, not valid.
    InputLayout() = default;
    InputLayout(const Element* elements, u32 count);
    ~InputLayout() override;

    bool isValid() const { return mValid; }
    // Device descriptions (input slot 0); null for an invalid layout.
    const platform::gpu::InputElementDesc* getDescs() const { return mpDescs; }
    u32 getDescCount() const { return mDescNum; }
    const Element* getElements() const { return mpElements; }
    u32 getElementCount() const { return mElementNum; }
    u32 getStride() const { return mStride; }
    bool isPerInstance() const { return mInstance != 0; }

    // Writes one element of a vertex from floats: the values start at the
    // element's source index in `source` and are converted to its storage
    // type; the vertex must hold the element's bytes. The number of floats
    // consumed (0 for a count of 0 or a type outside 1-14).
    static u32 writeElement(void* vertex, const Element& element, const f32* source);
    // Appends the device elements of one run of `words` 4-byte words of a
    // storage type starting at a byte offset (one rate): floats split 4, 3,
    // 2, 1; 16-bit values in fours while at least 3 remain, else twos; 8-bit
    // values in fours; packed types one element per word. Each takes the
    // next semantic of the table. False when more than kMaxDescs would be
    // needed (the descriptions written so far stay).
    static bool emitElements(u32 type, u32 offset, u32 words, bool instance, platform::gpu::InputElementDesc* descs,
                             u32* descNum);
    // IEEE half from a float, truncating.
    static u16 floatToHalf(f32 value);

private:
    bool build(const Element* elements, u32 count);

    platform::gpu::InputElementDesc* mpDescs = nullptr;
    u32 mDescNum = 0;
    Element* mpElements = nullptr;
    u32 mElementNum = 0;
    u32 mStride = 0;
    u8 mInstance = 0;
    bool mValid = false;
    void* mpBlock = nullptr;
};

}  // namespace nDraw
