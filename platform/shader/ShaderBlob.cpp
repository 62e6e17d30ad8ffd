/*
 * Converts a Reflection to and from one little-endian block of bytes: a header, the entry tables,
 * an area of NUL-terminated names and the GLSL text. Table entries refer to names by their offset
 * in the name area. The reader checks the header and the section bounds before it follows an
 * offset, and hands out a result only once everything has passed. Reader and writer share
 * checkEntries, so both hold the entries to the same limits and uniqueness rules.
 */
#include "platform/shader/ShaderBlob.h"

#include <string.h>

namespace platform::shader {

namespace {

// Entry sizes in bytes: three 32-bit fields for blocks, pairs and inputs, two 16-bit fields for
// outputs. Reader and writer both step by these, so a change to an entry's layout has to be made
// in both.
constexpr uint32_t kBlockEntry = 12;
constexpr uint32_t kPairEntry = 12;
constexpr uint32_t kInputEntry = 12;
constexpr uint32_t kOutputEntry = 4;
// This limit and the next are inclusive, while the kMax limits on bindings, units, locations and
// colour outputs are exclusive for an index.
constexpr uint32_t kMaxConstantBlockSize = 65536;
constexpr uint32_t kMaxSemanticIndex = 31;

// Built byte by byte, so neither the host's byte order nor the alignment of p matters: the bytes
// 34 12 give 0x1234.
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t get32(const uint8_t* p) {
    // The casts come before the shifts because a byte of 0x80 or more shifted by 24 would not fit
    // a signed int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
        (static_cast<uint32_t>(p[3]) << 24);
}

// Stores the low 16 bits of v. Like put32, it overwrites in place, so the vector must already
// reach past the field.
void put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Half-open ranges [a, a + an) and [b, b + bn) share a byte.
bool overlaps(uint64_t a, uint64_t an, uint64_t b, uint64_t bn) { return an && bn && a < b + bn && b < a + an; }

// More entries than these always repeat a binding, unit, location or output.
bool countsFit(size_t blocks, size_t pairs, size_t inputs, size_t outputs) {
    // The extra output leaves room for one depth output beside the full set of colours.
    return blocks <= kMaxConstantBindings && pairs <= kMaxTextureUnits && inputs <= kMaxInputLocations &&
        outputs <= kMaxColourOutputs + 1;
}

// The rules on entries that both the reader and the writer apply.
BlobError checkEntries(const Reflection& r) {
    // Bounding the counts first also keeps the pairwise comparisons below short.
    if (!countsFit(r.constantBlocks.size(), r.texturePairs.size(), r.inputs.size(), r.outputs.size()))
        return BlobError::BadEntry;
    for (size_t i = 0; i < r.constantBlocks.size(); ++i) {
        const ConstantBlock& b = r.constantBlocks[i];
        if (b.name.empty() || b.size == 0 || b.size > kMaxConstantBlockSize || b.binding >= kMaxConstantBindings)
            return BlobError::BadEntry;
        // Comparing with earlier entries only is enough to look at each pair once. Both the
        // binding and the name must be unique.
        for (size_t j = 0; j < i; ++j)
            if (r.constantBlocks[j].binding == b.binding || r.constantBlocks[j].name == b.name)
                return BlobError::BadEntry;
    }
    for (size_t i = 0; i < r.texturePairs.size(); ++i) {
        const TexturePair& p = r.texturePairs[i];
        // An empty sampler name is allowed, and a texture may appear several times as long as the
        // units differ.
        if (p.texture.empty() || p.unit >= kMaxTextureUnits) return BlobError::BadEntry;
        for (size_t j = 0; j < i; ++j)
            if (r.texturePairs[j].unit == p.unit) return BlobError::BadEntry;
    }
    for (size_t i = 0; i < r.inputs.size(); ++i) {
        const StageInput& in = r.inputs[i];
        if (in.semantic.empty() || in.semanticIndex > kMaxSemanticIndex || in.location >= kMaxInputLocations)
            return BlobError::BadEntry;
        for (size_t j = 0; j < i; ++j) {
            const StageInput& o = r.inputs[j];
            // A semantic may repeat with another index, so TEXCOORD 0 and TEXCOORD 1 can stand
            // side by side, but not at the same location.
            if (o.location == in.location || (o.semanticIndex == in.semanticIndex && o.semantic == in.semantic))
                return BlobError::BadEntry;
        }
    }
    if (!r.outputs.empty() && r.stage != Stage::Pixel) return BlobError::BadEntry;
    for (size_t i = 0; i < r.outputs.size(); ++i) {
        const PixelOutput& o = r.outputs[i];
        if (o.kind == OutputKind::Colour) {
            if (o.index >= kMaxColourOutputs) return BlobError::BadEntry;
        } else if (o.kind != OutputKind::Depth || o.index != 0) {
            return BlobError::BadEntry;
        }
        for (size_t j = 0; j < i; ++j)
            if (r.outputs[j] == o) return BlobError::BadEntry;
    }
    return BlobError::None;
}

// The NUL-terminated, non-empty (unless allowEmpty) name at offset inside
// the name area.
bool readName(const uint8_t* area, uint32_t areaSize, uint32_t offset, bool allowEmpty, std::string* out) {
    // An offset equal to the area's size is refused too, so an empty area holds no name at all,
    // not even an empty one.
    if (offset >= areaSize) return false;
    // The search stops at the end of the area, so a name cannot run on into the bytes behind it.
    // In an area holding NUL, c, b, NUL, offset 1 gives "cb", and offset 0 gives the empty name,
    // which passes only with allowEmpty.
    const void* end = memchr(area + offset, 0, areaSize - offset);
    if (!end) return false;
    const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - (area + offset));
    if (length == 0 && !allowEmpty) return false;
    out->assign(reinterpret_cast<const char*>(area + offset), length);
    return true;
}

}  // namespace

const char* stageName(Stage stage) {
    switch (stage) {
        case Stage::Vertex: return "vertex";
        case Stage::Pixel: return "pixel";
        case Stage::Geometry: return "geometry";
        case Stage::Hull: return "hull";
        case Stage::Domain: return "domain";
        case Stage::Compute: return "compute";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new stage is not handled.
    return "?";
}

const char* blobErrorText(BlobError error) {
    switch (error) {
        case BlobError::None: return "no error";
        case BlobError::TooShort: return "blob too short";
        case BlobError::BadMagic: return "not a shader blob (bad magic)";
        case BlobError::BadVersion: return "unknown blob version";
        case BlobError::BadStage: return "unknown stage";
        case BlobError::BadFlags: return "bad flags";
        case BlobError::BadSize: return "size field differs from the blob's size";
        case BlobError::BadTables: return "entry tables outside the blob";
        case BlobError::BadNames: return "name area outside the blob";
        case BlobError::BadName: return "bad name offset or unterminated name";
        case BlobError::BadText: return "bad GLSL text";
        case BlobError::BadEntry: return "entry outside its limits or repeated";
    }
    return "?";
}

// On any error *out is left as it was. A null out is allowed and makes the call a pure check.
BlobError readBlob(const void* data, size_t size, Reflection* out) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (!p || size < kBlobHeaderSize) return BlobError::TooShort;
    if (get32(p) != kBlobMagic) return BlobError::BadMagic;
    if (get16(p + 0x04) != kBlobVersion) return BlobError::BadVersion;
    const uint8_t stage = p[0x06];
    if (stage >= kStageCount) return BlobError::BadStage;
    const uint8_t flags = p[0x07];
    // Bit 0 says that the shader discards pixels, so it is valid for the pixel stage only; any
    // other bit is refused.
    if ((flags & ~1u) != 0 || ((flags & 1u) && stage != static_cast<uint8_t>(Stage::Pixel))) return BlobError::BadFlags;
    const uint32_t blobSize = get32(p + 0x08);
    // A size field of 100 with 90 bytes given means a cut-off blob, TooShort; with 110 bytes given
    // there are extra bytes, BadSize.
    if (blobSize > size) return BlobError::TooShort;
    if (blobSize != size) return BlobError::BadSize;

    const uint32_t blocks = get16(p + 0x0C), pairs = get16(p + 0x0E), inputs = get16(p + 0x10),
                   outputs = get16(p + 0x12);
    // Checked before the tables are sized and the vectors allocated, so a wild count costs
    // nothing.
    if (!countsFit(blocks, pairs, inputs, outputs)) return BlobError::BadEntry;
    // Offsets and sizes are held in 64 bits so that their sums cannot wrap: 0xFFFFFFF0 + 0x20
    // would come to 0x10 in 32 bits and pass the bounds checks.
    const uint64_t tablesOffset = get32(p + 0x14);
    const uint64_t tablesSize = static_cast<uint64_t>(blocks) * kBlockEntry +
        static_cast<uint64_t>(pairs) * kPairEntry + static_cast<uint64_t>(inputs) * kInputEntry +
        static_cast<uint64_t>(outputs) * kOutputEntry;
    const uint64_t namesOffset = get32(p + 0x18), namesSize = get32(p + 0x1C);
    const uint64_t textOffset = get32(p + 0x20), textLength = get32(p + 0x24);

    if (namesOffset < kBlobHeaderSize || namesOffset + namesSize > size) return BlobError::BadNames;
    // Tables without entries have size 0 and so overlap nothing, but their offset must still be
    // aligned and within bounds.
    if (tablesOffset < kBlobHeaderSize || tablesOffset % 4 != 0 || tablesOffset + tablesSize > size ||
        overlaps(tablesOffset, tablesSize, namesOffset, namesSize))
        return BlobError::BadTables;
    // The added 1 is the terminating NUL, which textLength does not count.
    if (textOffset < kBlobHeaderSize || textOffset + textLength + 1 > size ||
        overlaps(textOffset, textLength + 1, tablesOffset, tablesSize))
        return BlobError::BadText;
    const char* text = reinterpret_cast<const char*>(p + textOffset);
    // The bounds check above makes text[textLength] readable. Refusing a NUL inside the text keeps
    // the stored length equal to the length a C string function would find.
    if (text[textLength] != '\0' || memchr(text, 0, textLength) != nullptr) return BlobError::BadText;

    // Everything is read into a local value, so a failure half way through leaves the caller's
    // object alone.
    Reflection r;
    r.stage = static_cast<Stage>(stage);
    r.discards = (flags & 1u) != 0;
    const uint8_t* names = p + namesOffset;
    const uint32_t areaSize = static_cast<uint32_t>(namesSize);
    // One cursor runs through all four tables, which follow each other without gaps: blocks,
    // pairs, inputs, outputs. The loops must keep this order, the same as in writeBlob.
    const uint8_t* e = p + tablesOffset;
    r.constantBlocks.resize(blocks);
    for (ConstantBlock& b : r.constantBlocks) {
        if (!readName(names, areaSize, get32(e), false, &b.name)) return BlobError::BadName;
        b.size = get32(e + 4);
        b.binding = get32(e + 8);
        e += kBlockEntry;
    }
    r.texturePairs.resize(pairs);
    for (TexturePair& t : r.texturePairs) {
        if (!readName(names, areaSize, get32(e), false, &t.texture) ||
            !readName(names, areaSize, get32(e + 4), true, &t.sampler))
            return BlobError::BadName;
        t.unit = get32(e + 8);
        e += kPairEntry;
    }
    r.inputs.resize(inputs);
    for (StageInput& in : r.inputs) {
        if (!readName(names, areaSize, get32(e), false, &in.semantic)) return BlobError::BadName;
        in.semanticIndex = get32(e + 4);
        in.location = get32(e + 8);
        e += kInputEntry;
    }
    r.outputs.resize(outputs);
    for (PixelOutput& o : r.outputs) {
        const uint16_t kind = get16(e);
        // The kind is checked before the cast, so no value outside the enumeration gets into the
        // result.
        if (kind > static_cast<uint16_t>(OutputKind::Depth)) return BlobError::BadEntry;
        o.kind = static_cast<OutputKind>(kind);
        o.index = get16(e + 2);
        e += kOutputEntry;
    }
    // Ranges and duplicates are checked here, after the entries have been read.
    if (const BlobError error = checkEntries(r); error != BlobError::None) return error;
    r.glsl.assign(text, textLength);
    if (out) *out = std::move(r);
    return BlobError::None;
}

bool writeBlob(const Reflection& r, std::vector<uint8_t>* out) {
    // Cleared first, and filled only after the last check, so a false return leaves *out empty.
    out->clear();
    // The same stage and discard rules that readBlob applies, so that it does not refuse what is
    // written here.
    if (static_cast<uint32_t>(r.stage) >= kStageCount || (r.discards && r.stage != Stage::Pixel)) return false;
    if (checkEntries(r) != BlobError::None) return false;
    if (memchr(r.glsl.data(), 0, r.glsl.size()) != nullptr) return false;

    // The name area starts with a NUL that every empty name points at.
    std::vector<uint8_t> names(1, 0);
    bool nameHasNul = false;
    // Appends the name with its NUL and returns its offset. The first name lands at 1, and after
    // "cb0" the next one starts at 5. Equal names are stored once for each use.
    auto addName = [&](const std::string& name) -> uint32_t {
        if (name.empty()) return 0;
        // Only noted here, since the return value is the offset; the check after the tables turns
        // it into a failure.
        if (memchr(name.data(), 0, name.size()) != nullptr) nameHasNul = true;
        const uint32_t at = static_cast<uint32_t>(names.size());
        names.insert(names.end(), name.begin(), name.end());
        names.push_back(0);
        return at;
    };

    const uint64_t tablesSize = r.constantBlocks.size() * kBlockEntry + r.texturePairs.size() * kPairEntry +
        r.inputs.size() * kInputEntry + r.outputs.size() * kOutputEntry;
    // Sized in full beforehand, because the put functions do not grow the vector.
    std::vector<uint8_t> tables(tablesSize);
    size_t at = 0;
    for (const ConstantBlock& b : r.constantBlocks) {
        put32(tables, at, addName(b.name));
        put32(tables, at + 4, b.size);
        put32(tables, at + 8, b.binding);
        at += kBlockEntry;
    }
    for (const TexturePair& t : r.texturePairs) {
        put32(tables, at, addName(t.texture));
        put32(tables, at + 4, addName(t.sampler));
        put32(tables, at + 8, t.unit);
        at += kPairEntry;
    }
    for (const StageInput& in : r.inputs) {
        put32(tables, at, addName(in.semantic));
        put32(tables, at + 4, in.semanticIndex);
        put32(tables, at + 8, in.location);
        at += kInputEntry;
    }
    for (const PixelOutput& o : r.outputs) {
        put16(tables, at, static_cast<uint16_t>(o.kind));
        put16(tables, at + 2, o.index);
        at += kOutputEntry;
    }
    // Such a name would come back cut off at its first NUL.
    if (nameHasNul) return false;

    // The sections follow the header as tables, names, text. One block named "cb0" takes 12 bytes
    // of table and 5 of names, so the text starts 17 bytes after the header.
    const uint64_t tablesOffset = kBlobHeaderSize;
    const uint64_t namesOffset = tablesOffset + tablesSize;
    const uint64_t textOffset = namesOffset + names.size();
    const uint64_t total = textOffset + r.glsl.size() + 1;
    // The size and all offsets are stored in 32 bits.
    if (total > 0xFFFFFFFFu) return false;

    // The zero fill also supplies the NUL behind the text, which is never written separately.
    out->assign(total, 0);
    put32(*out, 0x00, kBlobMagic);
    put16(*out, 0x04, kBlobVersion);
    (*out)[0x06] = static_cast<uint8_t>(r.stage);
    (*out)[0x07] = r.discards ? 1 : 0;
    put32(*out, 0x08, static_cast<uint32_t>(total));
    put16(*out, 0x0C, static_cast<uint32_t>(r.constantBlocks.size()));
    put16(*out, 0x0E, static_cast<uint32_t>(r.texturePairs.size()));
    put16(*out, 0x10, static_cast<uint32_t>(r.inputs.size()));
    put16(*out, 0x12, static_cast<uint32_t>(r.outputs.size()));
    put32(*out, 0x14, static_cast<uint32_t>(tablesOffset));
    put32(*out, 0x18, static_cast<uint32_t>(namesOffset));
    put32(*out, 0x1C, static_cast<uint32_t>(names.size()));
    put32(*out, 0x20, static_cast<uint32_t>(textOffset));
    put32(*out, 0x24, static_cast<uint32_t>(r.glsl.size()));
    // An empty vector may have a null data pointer, which memcpy must not be given. The names need
    // no such test, as they hold at least the leading NUL.
    if (!tables.empty()) memcpy(out->data() + tablesOffset, tables.data(), tables.size());
    memcpy(out->data() + namesOffset, names.data(), names.size());
    if (!r.glsl.empty()) memcpy(out->data() + textOffset, r.glsl.data(), r.glsl.size());
    return true;
}

}  // namespace platform::shader
