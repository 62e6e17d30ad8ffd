/*
 * Checks readBlob and writeBlob from both sides: reflections built here are written and read back,
 * and blobs laid out by hand with Bytes are read without the writer taking part. The two refusal
 * tests start from a valid program, apply one patch per table row and expect a given error code or
 * a false return. Reads go through readExact, which hands over a block of just the size under
 * test. The patch offsets for malformed blobs depend on the entries of pixelReflection, so the two
 * must change together.
 */
#include "platform/shader/ShaderBlob.h"

#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

using namespace platform::shader;

namespace {

// Little-endian bytes written field by field, so that the known blobs below
// pin the layout independently of the writer.
struct Bytes {
    std::vector<uint8_t> b;
    // Only the low 8 bits are kept, so u16 and u32 can pass shifted values unmasked: u16(0x0102)
    // appends 02 01.
    Bytes& u8(uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Bytes& u16(uint32_t v) { return u8(v).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v).u16(v >> 16); }
    // Appends the NUL too, so a name of n characters puts the next name n + 1 bytes further on.
    Bytes& str(const char* s) {
        for (; *s; ++s) u8(static_cast<uint8_t>(*s));
        return u8(0);
    }
};

// The malformed cases patch this program's blob at offsets that follow from its counts: 2 blocks
// take 24 bytes, 3 pairs take 36, and with no inputs the outputs begin 60 bytes into the tables.
// Adding or removing a block, pair or input shifts them.
Reflection pixelReflection() {
    Reflection r;
    r.stage = Stage::Pixel;
    r.discards = true;
    r.constantBlocks = {{"CBScreen", 32, 2}, {"CBMaterial", 256, 5}};
    r.texturePairs = {{"tDiffuse", "sLinear", 0}, {"tShadow", "sCompare", 3}, {"tLookup", "", 7}};
    r.outputs = {{OutputKind::Colour, 0}, {OutputKind::Colour, 2}, {OutputKind::Depth, 0}};
    r.glsl = "#version 450 core\nvoid main() { discard; }\n";
    return r;
}

// TEXCOORD occurs with indexes 0 and 1, which is allowed because name and index count together;
// the writer test sets the second index to 0 to get a repeat.
Reflection vertexReflection() {
    Reflection r;
    r.stage = Stage::Vertex;
    r.constantBlocks = {{"CBWorld", 64, 0}};
    r.inputs = {{"POSITION", 0, 0}, {"TEXCOORD", 0, 1}, {"TEXCOORD", 1, 2}};
    r.glsl = "#version 450 core\nvoid main() {}\n";
    return r;
}

// Uses EXPECT because gtest's ASSERT macros return without a value and so need a void function.
std::vector<uint8_t> written(const Reflection& r) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(writeBlob(r, &out));
    return out;
}

// Reads from a heap block of exactly the blob's size, so that a read past
// its end is an overrun the address sanitizer sees.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// size may be smaller than bytes.size(), to cut a blob short, but never larger, as memcpy reads
// that many bytes from the vector.
BlobError readExact(const std::vector<uint8_t>& bytes, size_t size, Reflection* out = nullptr) {
    // At size 0 one byte is allocated but readBlob is still told 0; the copy is skipped, as data()
    // of an empty vector may be null.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    if (size) memcpy(copy.get(), bytes.data(), size);
    return readBlob(copy.get(), size, out);
}

}  // namespace

TEST(ShaderBlob, WrittenBlobsReadBackEqual) {
    Reflection compute;
    compute.stage = Stage::Compute;
    compute.glsl = "";
    for (const Reflection& r : {pixelReflection(), vertexReflection(), compute}) {
        const std::vector<uint8_t> blob = written(r);
        Reflection back;
        ASSERT_EQ(readExact(blob, blob.size(), &back), BlobError::None) << stageName(r.stage);
        EXPECT_EQ(back, r) << stageName(r.stage);
    }
}

TEST(ShaderBlob, KnownBlobsGiveTheirBindingsOutputsAndDiscard) {
    // A pixel program: one block, one pair, outputs colour 0, colour 2 and
    // depth, discards. Tables at 40 (12 + 12 + 3 x 4 = 36 bytes), names at
    // 76 ("", "CBScreen" at 1, "tDiffuse" at 10, "sLinear" at 19; 27
    // bytes), text at 103.
    Bytes pixel;
    // Stage 1 with flag bit 0 set is a pixel program that discards; the size is 103 + 21
    // characters of text + 1 for the NUL = 125.
    pixel.u32(0x42485351).u16(1).u8(1).u8(1).u32(125);
    pixel.u16(1).u16(1).u16(0).u16(3).u32(40).u32(76).u32(27).u32(103).u32(21);
    pixel.u32(1).u32(32).u32(2);
    pixel.u32(10).u32(19).u32(4);
    pixel.u16(0).u16(0).u16(0).u16(2).u16(1).u16(0);
    pixel.u8(0).str("CBScreen").str("tDiffuse").str("sLinear");
    pixel.str("void main(){discard;}");
    ASSERT_EQ(pixel.b.size(), 125u);

    // A vertex program: inputs POSITION 0 at location 0 and TEXCOORD 1 at
    // location 3, a block "CBWorld" of 64 bytes at binding 0.
    Bytes vertex;
    // The offsets match the pixel blob's although the parts differ: 12 bytes for the block + 2 x
    // 12 for the inputs = 36 bytes of tables, and 1 + 8 + 9 + 9 = 27 bytes of names, so the text
    // starts at 103 again.
    vertex.u32(0x42485351).u16(1).u8(0).u8(0).u32(0);  // size patched below
    vertex.u16(1).u16(0).u16(2).u16(0).u32(40).u32(76).u32(27).u32(103).u32(13);
    vertex.u32(1).u32(64).u32(0);
    vertex.u32(9).u32(0).u32(0);
    vertex.u32(18).u32(1).u32(3);
    vertex.u8(0).str("CBWorld").str("POSITION").str("TEXCOORD");
    vertex.str("void main(){}");
    // The size is 103 + 13 + 1 = 117 and fits the field's lowest byte; from 256 on the next byte
    // would need patching too.
    vertex.b[8] = static_cast<uint8_t>(vertex.b.size());

    struct Known {
        const char* name;
        std::vector<uint8_t> bytes;
        Reflection expected;
    };
    Reflection p;
    p.stage = Stage::Pixel;
    p.discards = true;
    p.constantBlocks = {{"CBScreen", 32, 2}};
    p.texturePairs = {{"tDiffuse", "sLinear", 4}};
    p.outputs = {{OutputKind::Colour, 0}, {OutputKind::Colour, 2}, {OutputKind::Depth, 0}};
    p.glsl = "void main(){discard;}";
    Reflection v;
    v.stage = Stage::Vertex;
    v.constantBlocks = {{"CBWorld", 64, 0}};
    v.inputs = {{"POSITION", 0, 0}, {"TEXCOORD", 1, 3}};
    v.glsl = "void main(){}";
    const Known known[] = {{"pixel", pixel.b, p}, {"vertex", vertex.b, v}};
    for (const Known& k : known) {
        Reflection r;
        ASSERT_EQ(readExact(k.bytes, k.bytes.size(), &r), BlobError::None) << k.name;
        EXPECT_EQ(r, k.expected) << k.name;
    }
}

TEST(ShaderBlob, EveryShortenedBlobIsRefused) {
    const std::vector<uint8_t> blob = written(pixelReflection());
    // Asks only for a refusal, not for a certain code; the exact-size copy also exposes a read
    // past the shortened end.
    for (size_t size = 0; size < blob.size(); ++size) EXPECT_NE(readExact(blob, size), BlobError::None) << size;
}

TEST(ShaderBlob, MalformedBlobsAreRefusedWithTheirCode) {
    const std::vector<uint8_t> good = written(pixelReflection());
    // Reads the low 16 bits of each offset, enough while the blob stays under 64 KiB. The tables
    // are taken to start right after the header.
    const uint32_t tables = 0x28, names = good[0x18] | (good[0x19] << 8), text = good[0x20] | (good[0x21] << 8);
    struct Case {
        const char* name;
        void (*patch)(std::vector<uint8_t>&, uint32_t tables, uint32_t names, uint32_t text);
        BlobError expected;
    };
    // Where a patch breaks two rules, the expected code also fixes which check comes first. Stage
    // 0 makes both the discard flag and the outputs wrong, and BadFlags must win. 15 blocks exceed
    // the 14 bindings and also lengthen the tables by 13 x 12 = 156 bytes, and BadEntry must win.
    // 32 inputs are still within their limit, so their 384 bytes of entries fail as BadTables
    // instead.
    const Case cases[] = {
        {"magic", [](std::vector<uint8_t>& b, uint32_t, uint32_t, uint32_t) { b[0] = 'X'; }, BlobError::BadMagic},
        {"version", [](std::vector<uint8_t>& b, uint32_t, uint32_t, uint32_t) { b[4] = 2; }, BlobError::BadVersion},
        {"stage", [](std::vector<uint8_t>& b, uint32_t, uint32_t, uint32_t) { b[6] = 6; }, BlobError::BadStage},
        {"unknown flag", [](std::vector<uint8_t>& b, uint32_t, uint32_t, uint32_t) { b[7] |= 2; }, BlobError::BadFlags},
        {"discard on a vertex program", [](std::vector<uint8_t>& b, uint32_t, uint32_t, uint32_t) { b[6] = 0; },
         BlobError::BadFlags},
        {"size larger than the bytes",
         [](std::vector<uint8_t>& b, uint32_t, uint32_t, uint32_t) {
             // A header that claims one byte more than was given means a cut-off blob, a different
             // code from the next case, where a byte is left over.
             put32(b, 8, static_cast<uint32_t>(b.size() + 1));
         },
         BlobError::TooShort},
        {"size smaller than the bytes",
         [](std::vector<uint8_t>& b, uint32_t, uint32_t, uint32_t) {
             put32(b, 8, static_cast<uint32_t>(b.size() - 1));
         },
         BlobError::BadSize},
        {"tables in the header", [](std::vector<uint8_t>& b, uint32_t, uint32_t, uint32_t) { put32(b, 0x14, 8); },
         BlobError::BadTables},
        {"tables past the end",
         [](std::vector<uint8_t>& b, uint32_t, uint32_t, uint32_t) { put32(b, 0x14, 0xFFFFFFF0u); },
         BlobError::BadTables},
        {"tables not aligned", [](std::vector<uint8_t>& b, uint32_t, uint32_t, uint32_t) { put32(b, 0x14, 0x2A); },
         BlobError::BadTables},
        {"names past the end",
         [](std::vector<uint8_t>& b, uint32_t, uint32_t, uint32_t) { put32(b, 0x1C, 0xFFFFFFFFu); },
         BlobError::BadNames},
        {"name offset outside the area",
         [](std::vector<uint8_t>& b, uint32_t t, uint32_t, uint32_t) { put32(b, t, 5000); }, BlobError::BadName},
        {"unterminated name",
         [](std::vector<uint8_t>& b, uint32_t, uint32_t n, uint32_t) {
             // The area ends at the last name's NUL: end it one byte early.
             const uint32_t size = b[0x1C] | (b[0x1D] << 8);
             put32(b, 0x1C, size - 1);
             (void)n;
         },
         BlobError::BadName},
        {"empty texture name", [](std::vector<uint8_t>& b, uint32_t t, uint32_t, uint32_t) { put32(b, t + 2 * 12, 0); },
         BlobError::BadName},
        {"text unterminated",
         [](std::vector<uint8_t>& b, uint32_t, uint32_t, uint32_t x) {
             // The text comes last in the blob, so the final byte is its terminator.
             b[b.size() - 1] = 'x';
             (void)x;
         },
         BlobError::BadText},
        {"text holding a NUL", [](std::vector<uint8_t>& b, uint32_t, uint32_t, uint32_t x) { b[x + 2] = 0; },
         BlobError::BadText},
        {"text over the tables", [](std::vector<uint8_t>& b, uint32_t t, uint32_t, uint32_t) { put32(b, 0x20, t); },
         BlobError::BadText},
        {"constant binding past the last",
         [](std::vector<uint8_t>& b, uint32_t t, uint32_t, uint32_t) { put32(b, t + 8, 14); }, BlobError::BadEntry},
        {"two blocks at one binding",
         [](std::vector<uint8_t>& b, uint32_t t, uint32_t, uint32_t) { put32(b, t + 12 + 8, 2); }, BlobError::BadEntry},
        {"texture unit past the last",
         [](std::vector<uint8_t>& b, uint32_t t, uint32_t, uint32_t) { put32(b, t + 24 + 8, 16); },
         BlobError::BadEntry},
        {"output kind unknown", [](std::vector<uint8_t>& b, uint32_t t, uint32_t, uint32_t) { b[t + 24 + 36] = 7; },
         BlobError::BadEntry},
        {"colour output past the last",
         [](std::vector<uint8_t>& b, uint32_t t, uint32_t, uint32_t) { b[t + 24 + 36 + 2] = 8; }, BlobError::BadEntry},
        {"more blocks than bindings", [](std::vector<uint8_t>& b, uint32_t, uint32_t, uint32_t) { b[0x0C] = 15; },
         BlobError::BadEntry},
        {"counts beyond the blob", [](std::vector<uint8_t>& b, uint32_t, uint32_t, uint32_t) { b[0x10] = 32; },
         BlobError::BadTables},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        c.patch(bad, tables, names, text);
        EXPECT_EQ(readExact(bad, bad.size()), c.expected) << c.name;
        EXPECT_STRNE(blobErrorText(c.expected), "?");
    }
}

TEST(ShaderBlob, WriterRefusesWhatTheReaderWouldRefuse) {
    struct Case {
        const char* name;
        void (*patch)(Reflection&);
    };
    // Each patch breaks one rule and leaves the rest valid: location 32 is the first past 0 to 31,
    // and the repeated semantic keeps its own location 2. The strings with a NUL pass their
    // length, since one built from the pointer alone would end at the NUL.
    const Case cases[] = {
        {"discard on a vertex program", [](Reflection& r) { r.discards = true; }},
        {"input location past the last", [](Reflection& r) { r.inputs[0].location = 32; }},
        {"two inputs at one location", [](Reflection& r) { r.inputs[1].location = 0; }},
        {"one semantic twice", [](Reflection& r) { r.inputs[2].semanticIndex = 0; }},
        {"an empty block name", [](Reflection& r) { r.constantBlocks[0].name.clear(); }},
        {"a block of 0 bytes", [](Reflection& r) { r.constantBlocks[0].size = 0; }},
        {"outputs on a vertex program",
         [](Reflection& r) {
             r.outputs = {{OutputKind::Colour, 0}};
         }},
        {"a name holding a NUL", [](Reflection& r) { r.inputs[0].semantic = std::string("PO\0S", 4); }},
        {"text holding a NUL", [](Reflection& r) { r.glsl = std::string("a\0b", 3); }},
    };
    for (const Case& c : cases) {
        Reflection r = vertexReflection();
        c.patch(r);
        // Starts with three bytes, so that an empty vector afterwards shows writeBlob cleared it
        // and did not merely leave it alone.
        std::vector<uint8_t> out(3, 1);
        EXPECT_FALSE(writeBlob(r, &out)) << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
    }
}
