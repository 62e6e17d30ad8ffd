// Height fields: loading and saving, the triangles of a quad, quads spanning
// many cells reported once, and height fields in the system's segment query.

#include <gtest/gtest.h>

#include "engine/base/VxBytes.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/rCollisionHeightField.h"
#include "engine/collision/rCollisionWriter.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/core/VxMemoryStream.h"

namespace height_field_test {

namespace {

using rCollisionWriter::HeightQuad;

// A 4 x 4 field over [0, 4] x [0, 4]: one flat quad at height 0 over the
// cells x 0..1 (all z), and one quad per cell over x 2..3 rising with x.
std::vector<u8> sampleField(u8 diagonal = 0) {
    // Heights go in row by row, z outside and x inside, 5 x 5 = 25 vertices for 4 x 4 cells. Along
    // x they read 0, 0, 0, 1, 2, so the ground at x = 3.5 is 1.5 high.
    std::vector<float> heights;
    for (int z = 0; z <= 4; ++z)
        for (int x = 0; x <= 4; ++x) heights.push_back(x <= 2 ? 0.0f : static_cast<float>(x - 2));
    // The flat quad goes in first and so is quad 0, which the tests below name directly. Its
    // attribute indices {0, 0} select the first record, value 1; the slope's {1, 1} select the
    // second, value 2.
    std::vector<HeightQuad> quads = {{0, 0, 2, 4, diagonal, {0, 0}, {1, 1}}};
    for (s16 x = 2; x < 4; ++x)
        for (s16 z = 0; z < 4; ++z)
            quads.push_back({x, z, static_cast<s16>(x + 1), static_cast<s16>(z + 1), diagonal, {1, 1}, {1, 1}});
    return rCollisionWriter::writeHeightField({0, -1, 0, 0}, {4, 3, 4, 0}, 4, 4, heights, quads, {1, 2});
}

// The bytes come by value, so the stream reads a private copy that is gone when the function
// returns.
bool load(rCollisionHeightField& field, std::vector<u8> bytes) {
    VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return field.load(&stream);
}

// Appends each reported index without dropping repeats, so a quad reported twice shows up as a
// longer vector.
int countQuad(void* user, s32, s32, s32 quad, void*, const cGridCollision::QueryStamp*) {
    static_cast<std::vector<s32>*>(user)->push_back(quad);
    return 0;
}

}  // namespace

TEST(HeightFieldTest, ALoadedFieldSavesByteForByte) {
    const std::vector<u8> bytes = sampleField();
    rCollisionHeightField field;
    ASSERT_TRUE(load(field, bytes));
    // One flat quad plus 2 x 4 single-cell quads.
    EXPECT_EQ(field.getQuadCount(), 9u);
    // A query between load and save changes only stamps, which are not stored.
    VxGeomAABB all;
    all.mAABB = {{-1, -1, -1, 0}, {5, 5, 5, 0}};
    std::vector<s32> seen;
    field.query(&all, &seen, &countQuad, nullptr);
    EXPECT_EQ(field.write(), bytes);
    // A field that was never loaded must refuse to save.
    rCollisionHeightField empty;
    VxMemoryStream out(256, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    EXPECT_FALSE(empty.save(&out));
}

TEST(HeightFieldTest, AQuadOverManyCellsIsReportedOncePerQuery) {
    rCollisionHeightField field;
    ASSERT_TRUE(load(field, sampleField()));
    VxGeomAABB flat;
    // Cells are 1 x 1, and the 0.1 margins keep the box out of the slope cells that begin at x =
    // 2.
    flat.mAABB = {{0.1f, -1, 0.1f, 0}, {1.9f, 1, 3.9f, 0}};  // the eight cells of quad 0
    std::vector<s32> seen;
    field.query(&flat, &seen, &countQuad, nullptr);
    EXPECT_EQ(seen, std::vector<s32>{0});
    // A nested query over the same quad reports it once too.
    struct Nest {
        rCollisionHeightField* mpField;
        const VxGeometry* mpShape;
        std::vector<s32> mOuter, mInner;
        static int outer(void* u, s32, s32, s32 quad, void*, const cGridCollision::QueryStamp*) {
            auto* n = static_cast<Nest*>(u);
            n->mOuter.push_back(quad);
            // Runs while the outer query is still going through the eight cells of quad 0. If the
            // inner query upset the outer one's record of reported quads, a later cell would
            // report quad 0 again and both vectors would grow.
            n->mpField->query(n->mpShape, &n->mInner, &countQuad, nullptr);
            return 0;
        }
    } nest{&field, &flat, {}, {}};
    field.query(&flat, &nest, &Nest::outer, nullptr);
    EXPECT_EQ(nest.mOuter, std::vector<s32>{0});
    EXPECT_EQ(nest.mInner, std::vector<s32>{0});
}

TEST(HeightFieldTest, TheDiagonalChoosesTheTriangles) {
    for (u8 diagonal : {0, 1}) {
        rCollisionHeightField field;
        ASSERT_TRUE(load(field, sampleField(diagonal)));
        VxVector4 t0[3], t1[3];
        ASSERT_TRUE(field.getTriangle(t0, 0, 0));
        ASSERT_TRUE(field.getTriangle(t1, 0, 1));
        // Corners of quad 0: c00 (0, 0), c01 (0, 4), c10 (2, 0), c11 (2, 4).
        const float expect0[3][2] = {{0, 0}, {2, 4}, {2, 0}}, expect1[3][2] = {{0, 0}, {0, 4}, {2, 4}};
        const float expectD0[3][2] = {{0, 4}, {2, 0}, {0, 0}}, expectD1[3][2] = {{0, 4}, {2, 4}, {2, 0}};
        for (int i = 0; i < 3; ++i) {
            const auto& e0 = diagonal ? expectD0 : expect0;
            const auto& e1 = diagonal ? expectD1 : expect1;
            EXPECT_EQ(t0[i].x, e0[i][0]) << int(diagonal) << i;
            EXPECT_EQ(t0[i].z, e0[i][1]) << int(diagonal) << i;
            EXPECT_EQ(t1[i].x, e1[i][0]) << int(diagonal) << i;
            EXPECT_EQ(t1[i].z, e1[i][1]) << int(diagonal) << i;
        }
        // Both indices are one past the end: the quads run 0 to 8, the triangles 0 to 1.
        EXPECT_FALSE(field.getTriangle(t0, 9, 0));
        EXPECT_FALSE(field.getTriangle(t0, 0, 2));
    }
}

TEST(HeightFieldTest, DamagedFilesAreRefused) {
    const std::vector<u8> good = sampleField();
    // Comes to 262. The cell items start 64 bytes earlier, at 198, which is where the last case
    // writes.
    const size_t quads = 20 + 46 + 16 * 8 + 4 + 16 * 4;  // header, grid block (16 cells, 16 items), then the quads
    const struct {
        const char* what;
        size_t at;
        u32 value;
        int width;
    } cases[] = {
        {"version", 4, 0x77cf9565, 4},
        {"a corner past the heights", quads + 64, 9, 2},
        {"an attribute index past the records", quads + 12, 5, 2},
        {"fewer heights than vertices", 16, 24, 4},
        {"a cell naming a missing quad", 20 + 46 + 16 * 8 + 4, 99, 4},
    };
    // Each case damages a fresh copy in one place, so a refusal can only come from that value. The
    // width picks a 32-bit or 16-bit write, which leaves the neighbouring bytes intact.
    for (const auto& c : cases) {
        std::vector<u8> bytes = good;
        if (c.width == 4)
            writeLE32(bytes.data() + c.at, c.value);
        else
            writeLE16(bytes.data() + c.at, static_cast<u16>(c.value));
        rCollisionHeightField field;
        EXPECT_FALSE(load(field, bytes)) << c.what;
        // A refused load must also leave the field empty, not half filled.
        EXPECT_EQ(field.getQuadCount(), 0u) << c.what;
    }
    // Cuts the file at every eleventh length, starting with no bytes at all; n stays below the
    // full size, so every prefix is incomplete.
    for (size_t n = 0; n < good.size(); n += 11) {
        rCollisionHeightField field;
        EXPECT_FALSE(load(field, std::vector<u8>(good.begin(), good.begin() + static_cast<long>(n)))) << n;
    }
}

TEST(HeightFieldTest, SegmentQueriesHitRegisteredHeightFields) {
    auto* field = new rCollisionHeightField();
    ASSERT_TRUE(load(*field, sampleField()));
    {
        // The inner scope ends the system's life before the field is released below.
        sCollision::System sys;
        EXPECT_EQ(sys.getHeightFields().add(field, 0xffffffffu, 0), 0);
        const struct {
            float x, z;
            int code;
            float y;
            u32 attribute;
        } cases[] = {
            {1.0f, 1.0f, 1, 0.0f, 1},  // the flat quad
            {3.5f, 2.5f, 1, 1.5f, 2},  // the 45° slope: its normal's y is 0.707, ground
            {9.0f, 9.0f, 0, 0.0f, 0},  // off the field
        };
        for (const auto& c : cases) {
            // The segment drops straight down, so x and z stay fixed and the hit's y is the ground
            // height there.
            const VxVector4 seg[2] = {{c.x, 10, c.z, 1}, {c.x, -10, c.z, 1}};
            sCollision::TriangleInfo hit;
            EXPECT_EQ(sys.checkLineSegment(seg, 0, &hit, sCollision::Param()), c.code) << c.x;
            // A miss is checked by its code alone; there is no hit to look into.
            if (!c.code) continue;
            EXPECT_EQ(hit.mHeightFieldIndex, 0);
            EXPECT_NEAR(hit.mHitPos.y, c.y, 1e-5f) << c.x;
            EXPECT_EQ(hit.getHitAttribute(), c.attribute) << c.x;
            VxVector4 a, b, t;
            EXPECT_TRUE(hit.getHitTriangle(a, b, t));
        }
        sCollision::Param excluded;
        // Kind and object together name the registered field. The segment at (1, 1) hit it in the
        // first case above, so a result of 0 here comes from the exclusion.
        excluded.mExcludeKind = 4;
        excluded.mExcludeObject = sys.getHeightField(0);
        const VxVector4 seg[2] = {{1, 10, 1, 1}, {1, -10, 1, 1}};
        EXPECT_EQ(sys.checkLineSegment(seg, 0, nullptr, excluded), 0);
        sCollision::Param onlySecond;
        // The flat quad under this segment has attribute 1, and 1 & 2 is 0, so the mask filters it
        // out.
        onlySecond.mAttributeMask = 2;
        EXPECT_EQ(sys.checkLineSegment(seg, 0, nullptr, onlySecond), 0);
        sys.reset();
        EXPECT_EQ(sys.getHeightFieldNum(), 0u);
    }
    field->release();
}

}  // namespace height_field_test
