// The implicit surface resource over good and broken files.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/render/device/Buffer.h"
#include "engine/scene/rImplicitSurface.h"

namespace r_implicit_surface_test {

namespace {

// Each test writes a whole surface file into a byte vector, loads it through a memory stream and
// checks the resulting primitives and buffers. build() emits a 12-byte header, the primitive
// records, then a vertex and an index block that each follow their own size word; loadBytes()
// hands the result to the surface. One test loads well-formed files, the other cuts or patches
// such files and checks that a refused load leaves the earlier contents in place. The fields here
// stand in the order build() writes them.
struct Prim {
    f32 max[3];
    f32 min[3];
    // With the six floats above, these five words make a record of 24 + 20 = 44 bytes, the size
    // the truncation offsets below count on.
    u32 start, count, base, stride, shader;
};

void put32(std::vector<u8>& out, u32 v) {
    u8 b[4];
    writeLE32(b, v);
    out.insert(out.end(), b, b + 4);
}

// Copies the bit pattern instead of converting the value, so 1.0f goes out as its four IEEE bytes.
void putF(std::vector<u8>& out, f32 f) {
    u32 bits;
    std::memcpy(&bits, &f, 4);
    put32(out, bits);
}

// The defaults give a header that loads, so a test passes magic or version just to break it.
// Without primitives or blocks the result is 12 + 4 + 4 = 20 bytes.
std::vector<u8> build(const std::vector<Prim>& prims, u32 vertexBytes, u32 indexBytes, u32 magic = 0x6e5f5349,
                      u32 version = 0) {
    std::vector<u8> out;
    put32(out, magic);
    put32(out, version);
    put32(out, static_cast<u32>(prims.size()));
    for (const Prim& p : prims) {
        for (f32 f : p.max) putF(out, f);
        for (f32 f : p.min) putF(out, f);
        for (u32 v : {p.start, p.count, p.base, p.stride, p.shader}) put32(out, v);
    }
    put32(out, vertexBytes);
    for (u32 i = 0; i < vertexBytes; ++i) out.push_back(static_cast<u8>(i));
    put32(out, indexBytes);
    for (u32 i = 0; i < indexBytes; ++i) out.push_back(static_cast<u8>(0x80 + i));
    return out;
}

bool loadBytes(rImplicitSurface& s, std::vector<u8> bytes) {
    VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return s.load(&stream);
}

// The second record uses indices 6 to 8, so together they need 9 indices. That is 18 bytes of
// two-byte indices, while 16 bytes hold 8 and make the file fail.
const Prim kTwo[] = {
    {{1.0f, 2.0f, 3.0f}, {-1.0f, -2.0f, -3.0f}, 0, 6, 0, 12, 0x12345001},
    {{5.0f, 5.0f, 5.0f}, {4.0f, 4.0f, 4.0f}, 6, 3, 4, 12, 0},
};

TEST(ImplicitSurface, LoadsPrimitivesAndBuffers) {
    rImplicitSurface s;
    EXPECT_EQ(s.mAttr, 16u);
    EXPECT_STREQ(s.getExtension(), "is");
    ASSERT_TRUE(loadBytes(s, build({kTwo[0], kTwo[1]}, 48, 18)));
    ASSERT_EQ(s.getPrimitiveNum(), 2u);
    const auto* p = s.getPrimitive(0);
    // Stored maximum first in the file.
    EXPECT_EQ(p->mBoxMax.x, 1.0f);
    EXPECT_EQ(p->mBoxMax.z, 3.0f);
    EXPECT_EQ(p->mBoxMin.y, -2.0f);
    // A record holds three floats per corner, so w is filled in by the load.
    EXPECT_EQ(p->mBoxMin.w, 0.0f);
    EXPECT_EQ(p->mStartIndex, 0u);
    EXPECT_EQ(p->mIndexCount, 6u);
    EXPECT_EQ(p->mStride, 12u);
    // No shader package: no object of that hash.
    EXPECT_EQ(p->mShaderId, 0u);
    EXPECT_EQ(s.getPrimitive(1)->mBaseVertex, 4u);
    // An index equal to the count gives null.
    EXPECT_EQ(s.getPrimitive(2), nullptr);
    ASSERT_NE(s.getVertexBuffer(), nullptr);
    ASSERT_NE(s.getIndexBuffer(), nullptr);
    EXPECT_EQ(s.getVertexBuffer()->getSize(), 48u);
    EXPECT_EQ(s.getIndexBuffer()->getSize(), 18u);

    // No primitives: both blocks are still read.
    rImplicitSurface empty;
    ASSERT_TRUE(loadBytes(empty, build({}, 8, 4)));
    EXPECT_EQ(empty.getPrimitiveNum(), 0u);
    EXPECT_EQ(empty.getVertexBuffer()->getSize(), 8u);
}

TEST(ImplicitSurface, BrokenFilesAreRefusedAndKeepWhatWasLoaded) {
    // Offsets in this file: count at 8, records at 12 and 56, vertex size at 100, vertex data at
    // 104, index size at 152, index data from 156 to 174. The cuts below are sums of these parts.
    const std::vector<u8> good = build({kTwo[0], kTwo[1]}, 48, 18);
    struct Case {
        const char* name;
        std::vector<u8> bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"wrong magic", build({}, 0, 0, 0x6e5f5348)},
        {"version 1", build({}, 0, 0, 0x6e5f5349, 1)},
        {"no count", std::vector<u8>(good.begin(), good.begin() + 8)},
        {"count beyond the records", std::vector<u8>(good.begin(), good.begin() + 12 + 44 + 10)},
        {"vertex block short", std::vector<u8>(good.begin(), good.begin() + 12 + 88 + 4 + 20)},
        {"no index size", std::vector<u8>(good.begin(), good.begin() + 12 + 88 + 4 + 48)},
        {"index block short", std::vector<u8>(good.begin(), good.end() - 1)},
        {"primitive past the indices", build({kTwo[0], kTwo[1]}, 48, 16)},
    };
    // A huge count with nothing behind it takes no memory for it.
    cases.push_back({"huge count", build({}, 0, 0)});
    writeLE32(cases.back().bytes.data() + 8, 0xFFFFFFFFu);
    std::vector<u8> hugeBlock = build({}, 0, 0);
    // With no records the vertex size sits right after the header, and its data would start at
    // byte 16. 16 + 0xFFFFFFF0 wraps to 0 in 32 bits, so an end computed that way would look in
    // range.
    writeLE32(hugeBlock.data() + 12, 0xFFFFFFF0u);
    cases.push_back({"huge vertex size", hugeBlock});

    for (const Case& c : cases) {
        rImplicitSurface s;
        // Starts from a loaded surface whose values differ from those in the broken files, so a
        // partly applied load would show.
        ASSERT_TRUE(loadBytes(s, build({kTwo[1]}, 24, 18))) << c.name;
        EXPECT_FALSE(loadBytes(s, c.bytes)) << c.name;
        ASSERT_EQ(s.getPrimitiveNum(), 1u) << c.name;
        EXPECT_EQ(s.getPrimitive(0)->mBoxMax.x, 5.0f) << c.name;
        EXPECT_EQ(s.getVertexBuffer()->getSize(), 24u) << c.name;
    }
    rImplicitSurface fresh;
    EXPECT_FALSE(loadBytes(fresh, build({}, 0, 0, 0x6e5f5349, 1)));
    EXPECT_EQ(fresh.getVertexBuffer(), nullptr);
    EXPECT_EQ(fresh.getPrimitive(0), nullptr);
}

}  // namespace

}  // namespace r_implicit_surface_test
