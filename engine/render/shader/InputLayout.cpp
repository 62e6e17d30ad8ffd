/*
 * Turns the elements of a vertex stream into device input descriptions and converts float data
 * into the same storage types. The constructor hashes the elements, then build() paints each
 * element's type into a byte map, walks that map in words and hands every finished run to
 * emitElements. Only when everything fits does it copy elements and descriptions into one
 * allocated block, which the destructor frees. writeElement works apart from any layout object: it
 * needs only an element word, a vertex and the source floats.
 */
#include "engine/render/shader/InputLayout.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/base/VxBytes.h"
#include "engine/core/VxAllocator.h"
#include "engine/math/VxHalf.h"
#include "platform/gpu/Types.h"

VX_DTI_DEFINE_NAMED(nDraw::InputLayout, "nDraw::InputLayout", nDraw::Resource, 0);

namespace gpu = platform::gpu;

namespace nDraw {

namespace {

// Indexed by the position of a device element in the finished list, so moving an entry renames the
// inputs of every layout that reaches it.
constexpr const char* kSemanticNames[InputLayout::kSemanticCount] = {
    "POSITION", "NORMAL",   "TANGENT",  "BINORMAL", "TEXCOORD", "TEXCOORD", "TEXCOORD", "TEXCOORD",
    "TEXCOORD", "TEXCOORD", "TEXCOORD", "TEXCOORD", "TEXCOORD", "TEXCOORD", "TEXCOORD", "TEXCOORD"};

// The value held to [low, high]; NaN gives low, so no conversion below
// ever sees a value outside its target's range.
f32 clampTo(f32 x, f32 low, f32 high) {
    if (!(x >= low)) return low;
    return x > high ? high : x;
}

u32 packTen(const f32* v, bool isSigned) {
    // The top two bits are set, so the two-bit fourth component reads as 1.
    u32 word = 0xC0000000u;
    for (u32 i = 0; i < 3; ++i) {
        // Signed input is shifted before scaling: -1 gives 0, 0 gives 511 and 1 gives 1022.
        // Unsigned input uses the full range, with 1 giving 1023.
        const u32 bits = isSigned ? static_cast<u32>((clampTo(v[i], -1.0f, 1.0f) + 1.0f) * 511.0f)
                                  : static_cast<u32>(clampTo(v[i], 0.0f, 1.0f) * 1023.0f);
        word |= (bits & 0x3FF) << (10 * i);
    }
    return word;
}

gpu::Format runFormat(u32 type, u32 components) {
    switch (type) {
        case InputLayout::TYPE_FLOAT:
            return components >= 4 ? gpu::Format::Rgba32Float
                : components == 3  ? gpu::Format::Rgb32Float
                : components == 2  ? gpu::Format::Rg32Float
                                   : gpu::Format::R32Float;
        // There is no three-component 16-bit format, so three values are read through the
        // four-component one. The same holds for the other 16-bit types below.
        case InputLayout::TYPE_HALF: return components >= 3 ? gpu::Format::Rgba16Float : gpu::Format::Rg16Float;
        case InputLayout::TYPE_SHORT: return components >= 3 ? gpu::Format::Rgba16Sint : gpu::Format::Rg16Sint;
        case InputLayout::TYPE_USHORT: return components >= 3 ? gpu::Format::Rgba16Uint : gpu::Format::Rg16Uint;
        case InputLayout::TYPE_SHORT_NORM: return components >= 3 ? gpu::Format::Rgba16Snorm : gpu::Format::Rg16Snorm;
        case InputLayout::TYPE_USHORT_NORM: return components >= 3 ? gpu::Format::Rgba16Unorm : gpu::Format::Rg16Unorm;
        case InputLayout::TYPE_BYTE: return gpu::Format::Rgba8Sint;
        case InputLayout::TYPE_UBYTE: return gpu::Format::Rgba8Uint;
        case InputLayout::TYPE_BYTE_NORM: return gpu::Format::Rgba8Snorm;
        case InputLayout::TYPE_NORMAL_SIGNED:
        case InputLayout::TYPE_NORMAL_UNSIGNED: return gpu::Format::Rgb10A2Unorm;
        default: return gpu::Format::Rgba8Unorm;  // 10, 13, 14
    }
}

}  // namespace

u32 InputLayout::makeElementWord(u32 type, u32 count, u32 source, u32 offset, bool instance) {
    // Each field is masked to its width, so a value too large is cut, not refused: a count of 128
    // becomes 0. Type 1, count 3, source 0, offset 12, per vertex gives 0x40 | 0x1800 | 0x3000000
    // = 0x03001840.
    return (type & 0x1F) << 6 | (count & 0x7F) << 11 | (source & 0xF) << 18 | (offset & 0x1FF) << 22 |
        (instance ? 0x80000000u : 0u);
}

u32 InputLayout::componentBytes(u32 type) {
    if (type == 1 || type == 11 || type == 12 || type == 14) return 4;
    if (type >= 2 && type <= 6) return 2;
    if ((type >= 7 && type <= 10) || type == 13) return 1;
    return 0;
}

u32 InputLayout::elementSize(u32 word) { return elementCount(word) * componentBytes(elementType(word)); }

const char* InputLayout::semanticName(u32 index) { return index < kSemanticCount ? kSemanticNames[index] : ""; }

// The first four names are used once and keep index 0; from entry 4 the index counts up, so entry
// 6 is TEXCOORD 2.
u32 InputLayout::semanticIndex(u32 index) { return index >= 4 && index < kSemanticCount ? index - 4 : 0; }

InputLayout::InputLayout(const Element* elements, u32 count) {
    // A null list counts as empty. Unlike a default-constructed layout, an empty one built here is
    // valid, with no descriptions and stride 0.
    if (!elements) count = 0;
    // The identity of the layout: its elements as the package stores them.
    if (count) {
        // The words are written out in little-endian order before hashing, so the checksum does
        // not depend on the byte order of the machine.
        u8* bytes = new (std::nothrow) u8[static_cast<size_t>(count) * 8];
        if (bytes) {
            for (u32 i = 0; i < count; ++i) {
                writeLE32(bytes + 8 * i, elements[i].mSemantic);
                writeLE32(bytes + 8 * i + 4, elements[i].mWord);
            }
            updateCRC(bytes, count * 8);
            delete[] bytes;
        }
    }
    mValid = build(elements, count);
    if (!mValid) {
        mpDescs = nullptr;
        mDescNum = 0;
    }
}

InputLayout::~InputLayout() {
    if (mpBlock) {
        // Elements and descriptions share this block, so one free releases both. A layout that was
        // empty or refused has no block.
        if (VxAllocator* allocator = DTI.getAllocator()) allocator->free(mpBlock);
    }
}

bool InputLayout::emitElements(u32 type, u32 offset, u32 words, bool instance, gpu::InputElementDesc* descs,
                               u32* descNum) {
    const u32 bytes = componentBytes(type);
    if (bytes == 0) return true;
    // The run is measured in whole words, so padding inside its last word counts as values: three
    // 16-bit values occupy two words and are treated as four.
    u32 left = words * 4 / bytes;
    while (left > 0) {
        // A run of 7 floats is taken as 4 and then 3. A run of three words of 16-bit values holds
        // 6 and is taken as 4 and then 2.
        u32 take;
        if (type == TYPE_FLOAT)
            take = left >= 4 ? 4 : left;
        else if (bytes == 2)
            take = left >= 3 ? 4 : 2;
        else
            take = bytes == 1 ? 4 : 1;  // 8-bit values in fours; packed types one per word
        if (*descNum >= kMaxDescs) return false;
        gpu::InputElementDesc& d = descs[*descNum];
        // Name and index come from the number of descriptions written so far, which is why the
        // counter is raised only after the entry is filled.
        d.semanticName = semanticName(*descNum);
        d.semanticIndex = semanticIndex(*descNum);
        d.format = runFormat(type, take);
        d.inputSlot = 0;
        d.byteOffset = offset;
        d.rate = instance ? gpu::InputRate::PerInstance : gpu::InputRate::PerVertex;
        d.instanceStepRate = instance ? 1 : 0;
        ++*descNum;
        // Taking the smaller of the two keeps the unsigned `left` from wrapping past zero.
        const u32 used = take < left ? take : left;
        offset += used * bytes;
        left -= used;
    }
    return true;
}

bool InputLayout::build(const Element* elements, u32 count) {
    // Zero marks a byte no element covers, which works because type 0 describes nothing.
    u8 typeMap[kMaxVertexBytes] = {};
    u8 instanceMap[kMaxVertexBytes] = {};
    u32 end = 0;
    for (u32 i = 0; i < count; ++i) {
        const u32 word = elements[i].mWord;
        const u32 size = elementSize(word);
        if (size == 0) continue;
        const u32 offset = elementOffset(word);
        // An element may end exactly at byte 256: offset 252 with 4 bytes passes, 253 is refused.
        // This must come before the memset calls, which write into arrays of that size.
        if (offset + size > kMaxVertexBytes) return false;
        // Where elements overlap, the later one in the list overwrites the bytes of the earlier.
        std::memset(typeMap + offset, static_cast<int>(elementType(word)), size);
        std::memset(instanceMap + offset, elementInstance(word) ? 1 : 0, size);
        if (offset + size > end) end = offset + size;
    }

    // Walk the words; each finished run appends its device elements.
    gpu::InputElementDesc descs[kMaxDescs];
    u32 descNum = 0;
    const u32 words = (end + 3) / 4;
    u32 runType = 0, runStart = 0, runWords = 0;
    bool runInstance = false;
    u8 lastInstance = 0;
    // A gap or a run without words emits nothing and succeeds; false means the description table
    // is full.
    auto finishRun = [&]() {
        return runType == 0 || runWords == 0 || emitElements(runType, runStart, runWords, runInstance, descs, &descNum);
    };
    // Neighbouring elements of one type merge. Two float triples at offsets 0 and 12 form a run of
    // six words, which becomes device elements of 4 and 2 floats, not 3 and 3.
    for (u32 w = 0; w < words; ++w) {
        u32 type = 0;
        u8 instance = 0;
        // The first covered byte decides for the whole word, so any other type further into the
        // same word is ignored.
        for (u32 b = 0; b < 4; ++b)
            if (typeMap[4 * w + b]) {
                type = typeMap[4 * w + b];
                instance = instanceMap[4 * w + b];
                break;
            }
        // Gaps do not change this, so the layout's rate is that of the last covered word in the
        // vertex, whatever the order of the element list.
        if (type != 0) lastInstance = instance;
        // A change between per-vertex and per-instance data ends a run too.
        if (type == runType && type != 0 && (instance != 0) == runInstance) {
            ++runWords;
            continue;
        }
        if (!finishRun()) return false;
        runType = type;
        runStart = 4 * w;
        runWords = type ? 1 : 0;
        runInstance = instance != 0;
    }
    // The last run is still open when the loop ends.
    if (!finishRun()) return false;

    // One block: the copied elements, then the descriptions.
    const size_t elementBytes = (static_cast<size_t>(count) * sizeof(Element) + 15) & ~static_cast<size_t>(15);
    const size_t total = elementBytes + descNum * sizeof(gpu::InputElementDesc);
    if (total > 0) {
        VxAllocator* allocator = DTI.getAllocator();
        mpBlock = allocator ? allocator->alloc(static_cast<u32>(total), 16) : nullptr;
        if (!mpBlock) return false;
        u8* block = static_cast<u8*>(mpBlock);
        mpElements = reinterpret_cast<Element*>(block);
        for (u32 i = 0; i < count; ++i) mpElements[i] = elements[i];
        mpDescs = reinterpret_cast<gpu::InputElementDesc*>(block + elementBytes);
        for (u32 i = 0; i < descNum; ++i) new (&mpDescs[i]) gpu::InputElementDesc(descs[i]);
    }
    mElementNum = count;
    mDescNum = descNum;
    // The stride comes from the furthest element end, rounded up to a word: an end of 14 gives 16.
    mStride = (end + 3) & ~3u;
    mInstance = lastInstance;
    return true;
}

u16 InputLayout::floatToHalf(f32 value) { return vxFloatToHalf(value); }

u32 InputLayout::writeElement(void* vertex, const Element& element, const f32* source) {
    const u32 word = element.mWord;
    const u32 type = elementType(word), count = elementCount(word);
    if (count == 0 || componentBytes(type) == 0 || !vertex || !source) return 0;
    u8* out = static_cast<u8*>(vertex) + elementOffset(word);
    // Floats read per component: the packed normals take three, a colour four, the other types
    // one. The source index counts in these groups, so index 2 of a colour starts at float 8.
    const u32 group = (type == TYPE_NORMAL_SIGNED || type == TYPE_NORMAL_UNSIGNED) ? 3 : type == TYPE_COLOR ? 4 : 1;
    const f32* in = source + elementSource(word) * group;
    for (u32 c = 0; c < count; ++c) {
        const f32 x = in[c * group];
        switch (type) {
            case TYPE_FLOAT: {
                u32 bits;
                std::memcpy(&bits, &x, sizeof bits);
                writeLE32(out + 4 * c, bits);
                break;
            }
            case TYPE_HALF: writeLE16(out + 2 * c, floatToHalf(x)); break;
            case TYPE_SHORT:
                // Conversion cuts toward zero, so 1.9 is stored as 1. Going through the signed
                // type keeps the two's complement bits: -1 is stored as 0xFFFF.
                writeLE16(out + 2 * c, static_cast<u16>(static_cast<s16>(clampTo(x, -32768.0f, 32767.0f))));
                break;
            case TYPE_USHORT: writeLE16(out + 2 * c, static_cast<u16>(clampTo(x, 0.0f, 65535.0f))); break;
            case TYPE_SHORT_NORM:
                // Scaling by 32767 makes the range symmetric: -1 gives -32767, and -32768 is not
                // produced.
                writeLE16(out + 2 * c, static_cast<u16>(static_cast<s16>(clampTo(x, -1.0f, 1.0f) * 32767.0f)));
                break;
            case TYPE_USHORT_NORM: writeLE16(out + 2 * c, static_cast<u16>(clampTo(x, 0.0f, 1.0f) * 65535.0f)); break;
            case TYPE_BYTE: out[c] = static_cast<u8>(static_cast<s8>(clampTo(x, -128.0f, 127.0f))); break;
            case TYPE_UBYTE: out[c] = static_cast<u8>(clampTo(x, 0.0f, 255.0f)); break;
            case TYPE_BYTE_NORM: out[c] = static_cast<u8>(static_cast<s8>(clampTo(x * 127.0f, -127.0f, 127.0f))); break;
            case TYPE_UBYTE_NORM: out[c] = static_cast<u8>(clampTo(x, 0.0f, 1.0f) * 255.0f); break;
            case TYPE_NORMAL_SIGNED: writeLE32(out + 4 * c, packTen(in + 3 * c, true)); break;
            case TYPE_NORMAL_UNSIGNED: writeLE32(out + 4 * c, packTen(in + 3 * c, false)); break;
            // Squeezes an open-ended positive range into a byte: 0 gives 0, 1 gives 0.5 and so
            // 127, 3 gives 0.75 and so 191.
            case TYPE_RANGE: out[c] = static_cast<u8>(clampTo(x / (x + 1.0f), 0.0f, 1.0f) * 255.0f); break;
            case TYPE_COLOR: {
                u32 packed = 0;
                for (u32 k = 0; k < 4; ++k)
                    packed |= static_cast<u32>(clampTo(in[4 * c + k], 0.0f, 1.0f) * 255.0f) << (8 * k);
                writeLE32(out + 4 * c, packed);
                break;
            }
            default: break;
        }
    }
    // Floats, not components: two packed normals consume 6.
    return count * group;
}

}  // namespace nDraw
