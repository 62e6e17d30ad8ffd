/*
 * Builds a small collision-object file in memory, field by field, and checks how the loader and
 * writer treat it. The byte builder is the reference: the round-trip test loads its bytes, reads
 * the parts, shapes and records back, then demands identical bytes from the writer. The failure
 * tests start from the same bytes and cut or patch them at fixed offsets, so a change in the
 * layout has to be carried into those offsets too. Each load goes through a read-only stream over
 * a temporary copy of the bytes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/collision/CollisionBytes.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/rCollisionObj.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"

namespace collision_object_resource_test {

namespace {

using nCollisionBytes::put32;
using nCollisionBytes::putF;

void floats(std::vector<u8>& out, std::initializer_list<f32> values) {
    for (f32 v : values) putF(out, v);
}

// Magic, version, two records, then two parts: one with a shape of every
// kind the format knows, one without shapes.
std::vector<u8> sampleFile(u32 magic = 0x0063626fu, u32 version = rCollisionObj::kVersion) {
    std::vector<u8> b;
    put32(b, magic);
    put32(b, version);
    put32(b, 2);  // records
    put32(b, 2);  // parts
    // Two records of 32 bytes filled with 0 to 63, so a byte's value is its offset and record 1
    // has to begin with 32.
    for (u8 i = 0; i < 64; ++i) b.push_back(i);
    put32(b, 5);  // shapes
    put32(b, 0xABCD0001u);
    // Bounds are the minimum and then the maximum corner, each padded to four floats; the 6 is
    // maxpos.z.
    floats(b, {-1, -2, -3, 0, 4, 5, 6, 0});
    // One word per shape, all stored ahead of the first shape, so shape i is paired with the value
    // 10 + i.
    for (u32 v = 10; v < 15; ++v) put32(b, v);
    put32(b, 5);
    // The fourth float of a sphere is its radius, 0.5, whereas the capsule below carries its
    // radius as a ninth float after two padded points.
    floats(b, {1, 2, 3, 0.5f});
    put32(b, 6);
    floats(b, {0, 0, 0, 0, 0, 2, 0, 0, 0.25f});
    put32(b, 7);
    floats(b, {-1, -1, -1, 0, 1, 1, 1, 0});
    put32(b, 8);
    // The matrix comes row by row with the translation in its fourth row, so m[3][1] reads 4; the
    // padded half extents follow.
    floats(b, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1, 0.5f, 0.5f, 0.5f, 0});
    put32(b, 11);
    floats(b, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0});
    put32(b, 0);  // second part: no shapes
    put32(b, 7);
    floats(b, {0, 0, 0, 0, 0, 0, 0, 0});
    return b;
}

// The bytes are taken by value and vanish on return. Callers inspect obj afterwards, so what they
// read must not depend on this buffer.
bool load(rCollisionObj& obj, std::vector<u8> bytes) {
    VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return obj.load(&stream);
}

TEST(CollisionObjectResourceTest, LoadsPartsShapesAndRecordsAndWritesTheSameBytes) {
    const std::vector<u8> bytes = sampleFile();
    rCollisionObj obj;
    EXPECT_STREQ(obj.getExtension(), "obc");
    EXPECT_EQ(obj.mAttr, 22u);
    ASSERT_TRUE(load(obj, bytes));
    EXPECT_EQ(obj.getPartsNum(), 2u);
    EXPECT_EQ(obj.getRecordCount(), 2u);
    EXPECT_EQ(obj.getRecord(1)[0], 32);
    EXPECT_EQ(obj.getRecord(2), nullptr);
    const rCollisionObj::cPartsData* part = obj.getPart(0);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->mPartWord, 0xABCD0001u);
    EXPECT_EQ(part->mBounds.maxpos.z, 6.0f);
    ASSERT_EQ(part->getShapeNum(), 5u);
    const u32 kinds[] = {5, 6, 7, 8, 11};
    for (u32 i = 0; i < 5; ++i) {
        EXPECT_EQ(part->getShape(i)->getType(), kinds[i]);
        // The margin is not among the bytes written above, so 0.04 has to be supplied when the
        // shape is made.
        EXPECT_EQ(static_cast<const VxGeomConvex*>(part->getShape(i))->mMargin, 0.04f);
        EXPECT_EQ(part->mShapeValues[i], 10 + i);
    }
    EXPECT_EQ(static_cast<const VxGeomSphere*>(part->getShape(0))->mSphere.r, 0.5f);
    EXPECT_EQ(static_cast<const VxGeomCapsule*>(part->getShape(1))->mCapsule.r, 0.25f);
    EXPECT_EQ(static_cast<const VxGeomOBB*>(part->getShape(3))->mOBB.coord.m[3][1], 4.0f);
    EXPECT_EQ(obj.getPart(1)->getShapeNum(), 0u);
    EXPECT_TRUE(obj.getPart(1)->mShapeValues.empty());
    EXPECT_EQ(obj.getPart(2), nullptr);

    std::vector<u8> written;
    ASSERT_TRUE(obj.write(written));
    EXPECT_EQ(written, bytes);
    VxMemoryStream out(4096, VxMemoryStream::FLAG_GROW);
    EXPECT_TRUE(obj.save(&out));

    VxPropertyList list;
    obj.registerProperties(&list);
    EXPECT_EQ(list.findByName("mPartsNum")->getU32(), 2u);
    EXPECT_EQ(list.findByName("mVersion")->getU32(), rCollisionObj::kVersion);
}

TEST(CollisionObjectResourceTest, HeaderCases) {
    // Any magic; no parts at all.
    std::vector<u8> empty;
    put32(empty, 0xFFFFFFFFu);
    put32(empty, rCollisionObj::kVersion);
    put32(empty, 0);
    put32(empty, 0);
    rCollisionObj obj;
    ASSERT_TRUE(load(obj, empty));
    EXPECT_EQ(obj.mMagic, 0xFFFFFFFFu);
    EXPECT_EQ(obj.getPartsNum(), 0u);

    // Another version: refused, the header words kept, no parts; writing it
    // gives the two words and false.
    rCollisionObj wrong;
    EXPECT_FALSE(load(wrong, sampleFile(1, rCollisionObj::kVersion + 1)));
    EXPECT_EQ(wrong.mMagic, 1u);
    EXPECT_EQ(wrong.getPartsNum(), 0u);
    std::vector<u8> written;
    EXPECT_FALSE(wrong.write(written));
    EXPECT_EQ(written.size(), 8u);
}

TEST(CollisionObjectResourceTest, BrokenFilesFailWithoutParts) {
    const std::vector<u8> good = sampleFile();
    // Every truncation fails.
    for (size_t size = 0; size < good.size(); ++size) {
        rCollisionObj obj;
        EXPECT_FALSE(load(obj, std::vector<u8>(good.begin(), good.begin() + static_cast<long>(size)))) << size;
        EXPECT_EQ(obj.getPartsNum(), 0u);
        EXPECT_EQ(obj.getPart(0), nullptr);
    }
    struct Patch {
        const char* name;
        size_t offset;
        u32 value;
    };
    // Header of 16 bytes, 64 of records, 40 for the part's count, word and eight bounds floats,
    // then five shape words: the first shape type is at byte 140.
    const size_t firstShapeType = 16 + 64 + 40 + 5 * 4;
    // The counts are far larger than the bytes that follow. 0x40000000 words of four bytes come to
    // 2^32 bytes, which wraps to 0 in 32 bits, so a size check on a wrapped product would let it
    // through.
    const Patch patches[] = {
        {"unknown shape type", firstShapeType, 9},
        {"record count beyond the data", 8, 0xFFFFFFFFu},
        {"part count beyond the data", 12, 0x7FFFFFFFu},
        {"shape count beyond the data", 16 + 64, 0x40000000u},
    };
    for (const Patch& p : patches) {
        SCOPED_TRACE(p.name);
        std::vector<u8> bytes = good;
        writeLE32(bytes.data() + p.offset, p.value);
        rCollisionObj obj;
        EXPECT_FALSE(load(obj, bytes));
        EXPECT_EQ(obj.getPartsNum(), 0u);
    }
    // A failed load after a good one leaves no parts behind.
    rCollisionObj obj;
    ASSERT_TRUE(load(obj, good));
    EXPECT_FALSE(load(obj, std::vector<u8>(good.begin(), good.end() - 1)));
    EXPECT_EQ(obj.getPartsNum(), 0u);
}

}  // namespace

}  // namespace collision_object_resource_test
