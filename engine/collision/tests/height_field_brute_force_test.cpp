// Height fields against a plain loop over every triangle of the field: a
// seeded rough field of small and large quads, random slanted segments
// through the system's segment query, and random boxes through the
// field's own grid query, each compared with the loop's answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/rCollisionHeightField.h"
#include "engine/collision/rCollisionWriter.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/math/VxVectorOps.h"

namespace height_field_brute_force_test {

using rCollisionWriter::HeightQuad;

constexpr u16 kCells = 16;
constexpr float kSize = 32.0f;  // cells of 2 x 2

// Heights in [0, 4]; the cells are tiled greedily by 2 x 2 quads where
// they fit and the dice say so, else by 1 x 1 quads, each with a random
// diagonal; one quad in twelve lacks its second triangle.
std::vector<u8> roughField(u32 seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> height(0.0f, 4.0f);
    std::vector<float> heights;
    for (int i = 0; i < (kCells + 1) * (kCells + 1); ++i) heights.push_back(height(rng));
    std::vector<bool> taken(kCells * kCells, false);
    std::vector<HeightQuad> quads;
    for (s16 z = 0; z < kCells; ++z)
        for (s16 x = 0; x < kCells; ++x) {
            if (taken[static_cast<size_t>(x + z * kCells)]) continue;
            s16 span = 1;
            if (x + 1 < kCells && z + 1 < kCells && !taken[static_cast<size_t>(x + 1 + z * kCells)] && rng() % 3 == 0)
                span = 2;
            for (s16 dz = 0; dz < span; ++dz)
                for (s16 dx = 0; dx < span; ++dx) taken[static_cast<size_t>(x + dx + (z + dz) * kCells)] = true;
            HeightQuad q{
                x,      z,     static_cast<s16>(x + span), static_cast<s16>(z + span), static_cast<u8>(rng() % 2),
                {0, 1}, {1, 1}};
            if (rng() % 12 == 0) q.mPresent[1] = 0;
            quads.push_back(q);
        }
    return rCollisionWriter::writeHeightField({0, -1, 0, 0}, {kSize, 5, kSize, 0}, kCells, kCells, heights, quads,
                                              {1, 2});
}

bool load(rCollisionHeightField& field, std::vector<u8> bytes) {
    VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return field.load(&stream);
}

// Where the segment p + t (q - p), t in [0, 1], meets the plane of the
// triangle inside its edges, or -1. The edge terms are the cross products of
// the edges with the point, as the system weighs them; slack widens them.
// One-sided, only a segment against the front of the face counts.
float segmentTriangle(const VxVector4& p, const VxVector4& q, const VxVector4 t[3], float slack, bool twoSided) {
    const VxVector4 n = vxNormalize3(vxCross3(vxSub(t[1], t[0]), vxSub(t[2], t[0])));
    const VxVector4 d = vxSub(q, p);
    const float dn = vxDot3(d, n);
    if (std::fabs(dn) < 1e-6f || (!twoSided && dn > 0.0f)) return -1.0f;
    const float at = vxDot3(vxSub(t[0], p), n) / dn;
    if (at < 0.0f || at > 1.0f) return -1.0f;
    const VxVector4 hit = vxAdd(p, vxScale(d, at));
    for (int i = 0; i < 3; ++i)
        if (vxDot3(vxCross3(vxSub(t[i], hit), vxSub(t[(i + 1) % 3], t[i])), n) < -slack) return -1.0f;
    return at;
}

bool boxesOverlap(const VxAABB& a, const VxAABB& b) {
    return a.minpos.x < b.maxpos.x && b.minpos.x < a.maxpos.x && a.minpos.y < b.maxpos.y && b.minpos.y < a.maxpos.y &&
        a.minpos.z < b.maxpos.z && b.minpos.z < a.maxpos.z;
}

VxAABB triangleBounds(const VxVector4 t[3]) {
    VxAABB b{t[0], t[0]};
    for (int i = 1; i < 3; ++i) {
        b.minpos = {std::min(b.minpos.x, t[i].x), std::min(b.minpos.y, t[i].y), std::min(b.minpos.z, t[i].z), 0};
        b.maxpos = {std::max(b.maxpos.x, t[i].x), std::max(b.maxpos.y, t[i].y), std::max(b.maxpos.z, t[i].z), 0};
    }
    return b;
}

struct Collect {
    const rCollisionHeightField* mpField;
    VxAABB mBox;
    std::set<s32> mQuads;
    // The exact test the owner of a grid query makes: a present triangle
    // of the quad whose bounds overlap the box.
    static int quad(void* self, s32, s32, s32 quad, void*, const cGridCollision::QueryStamp*) {
        auto* c = static_cast<Collect*>(self);
        const rCollisionHeightField::Quad* q = c->mpField->getQuad(static_cast<u32>(quad));
        for (u32 t = 0; t < 2; ++t) {
            VxVector4 tri[3];
            if (q->mPresent[t] && c->mpField->getTriangle(tri, static_cast<u32>(quad), t) &&
                boxesOverlap(triangleBounds(tri), c->mBox))
                c->mQuads.insert(quad);
        }
        return 0;
    }
};

TEST(HeightFieldBruteForceTest, SegmentQueriesFindTheNearestTriangleTheLoopFinds) {
    auto* field = new rCollisionHeightField();
    ASSERT_TRUE(load(*field, roughField(41)));
    {
        sCollision::System sys;
        sys.getHeightFields().add(field, 0xffffffffu, 0);
        std::mt19937 rng(1234);
        std::uniform_real_distribution<float> across(-4.0f, kSize + 4.0f), above(6.0f, 10.0f), below(-3.0f, -1.0f);
        u32 hits = 0, agreed = 0;
        // Mode 0 takes faces from both sides (a segment that went under
        // the ground through a missing triangle meets one from behind),
        // mode 1 only from their front.
        for (int i = 0; i < 1000; ++i) {
            const bool twoSided = i % 2 == 0;
            const VxVector4 seg[2] = {{across(rng), above(rng), across(rng), 1},
                                      {across(rng), below(rng), across(rng), 1}};
            // The system takes a face a little past its edges (an edge term
            // down to -0.1): its nearest hit lies between the loop's answers
            // without and with that slack, and equals them where they agree.
            float exact = 2.0f, loose = 2.0f;
            for (u32 q = 0; q < field->getQuadCount(); ++q) {
                VxVector4 t[2][3], c00, c01, c10, c11;
                ASSERT_TRUE(field->getQuadTriangles(t[0], t[1], c00, c01, c10, c11, q));
                for (u32 k = 0; k < 2; ++k) {
                    if (!field->getQuad(q)->mPresent[k]) continue;
                    const float at = segmentTriangle(vxXYZ(seg[0]), vxXYZ(seg[1]), t[k], 0.0f, twoSided);
                    if (at >= 0.0f) exact = std::min(exact, at);
                    const float near = segmentTriangle(vxXYZ(seg[0]), vxXYZ(seg[1]), t[k], 0.1f, twoSided);
                    if (near >= 0.0f) loose = std::min(loose, near);
                }
            }
            sCollision::TriangleInfo hit;
            const s32 code = sys.checkLineSegment(seg, twoSided ? 0 : 1, &hit, sCollision::Param());
            if (exact <= 1.0f) {
                ASSERT_NE(code, 0) << "segment " << i;
            }
            if (loose > 1.0f) {
                ASSERT_EQ(code, 0) << "segment " << i;
            }
            if (!code) continue;
            ++hits;
            const VxVector4 from = vxXYZ(seg[0]), way = vxSub(vxXYZ(seg[1]), vxXYZ(seg[0]));
            const float along = vxDot3(vxSub(vxXYZ(hit.mHitPos), from), way) / vxDot3(way, way);
            EXPECT_GE(along, loose - 1e-4f) << "segment " << i;
            if (exact <= 1.0f) {
                EXPECT_LE(along, exact + 1e-4f) << "segment " << i;
            }
            if (std::fabs(exact - loose) < 1e-6f) {
                ++agreed;
                const VxVector4 expect = vxAdd(from, vxScale(way, exact));
                EXPECT_NEAR(hit.mHitPos.x, expect.x, 1e-3f) << "segment " << i;
                EXPECT_NEAR(hit.mHitPos.y, expect.y, 1e-3f) << "segment " << i;
                EXPECT_NEAR(hit.mHitPos.z, expect.z, 1e-3f) << "segment " << i;
            }
            // The face the hit names carries the stored normal of its cell's quad.
            const VxVector4 n = field->getNormal(static_cast<u32>(hit.mCellX), static_cast<u32>(hit.mCellZ),
                                                 static_cast<u32>(hit.mCellTriangle));
            EXPECT_GT(n.y, 0.0f) << "segment " << i;
        }
        // The seeds give both outcomes in plenty.
        EXPECT_GT(hits, 300u);
        EXPECT_LT(hits, 1000u);
        EXPECT_GT(agreed, hits * 9 / 10);
    }
    field->release();
}

TEST(HeightFieldBruteForceTest, BoxQueriesReportEveryQuadTheLoopFindsOnce) {
    rCollisionHeightField field;
    ASSERT_TRUE(load(field, roughField(77)));
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> across(-4.0f, kSize + 4.0f), up(-2.0f, 6.0f), extent(0.1f, 6.0f);
    for (int i = 0; i < 1000; ++i) {
        const VxVector4 lo{across(rng), up(rng), across(rng), 0};
        VxGeomAABB box;
        box.mAABB = {lo, {lo.x + extent(rng), lo.y + extent(rng), lo.z + extent(rng), 0}};
        std::set<s32> expect;
        for (u32 q = 0; q < field.getQuadCount(); ++q)
            for (u32 t = 0; t < 2; ++t) {
                VxVector4 tri[3];
                ASSERT_TRUE(field.getTriangle(tri, q, t));
                if (field.getQuad(q)->mPresent[t] && boxesOverlap(triangleBounds(tri), box.mAABB))
                    expect.insert(static_cast<s32>(q));
            }
        Collect collect{&field, box.mAABB, {}};
        field.query(&box, &collect, &Collect::quad, nullptr);
        EXPECT_EQ(collect.mQuads, expect) << "box " << i;
    }
}

TEST(HeightFieldBruteForceTest, NormalsAndCornersFollowTheQuadOfTheCell) {
    rCollisionHeightField field;
    ASSERT_TRUE(load(field, roughField(5)));
    for (u32 z = 0; z < kCells; ++z)
        for (u32 x = 0; x < kCells; ++x) {
            const s32 quad = field.getCellQuad(x, z);
            ASSERT_GE(quad, 0);
            const rCollisionHeightField::Quad* q = field.getQuad(static_cast<u32>(quad));
            EXPECT_TRUE(q->mX0 <= static_cast<s32>(x) && static_cast<s32>(x) < q->mX1);
            EXPECT_TRUE(q->mZ0 <= static_cast<s32>(z) && static_cast<s32>(z) < q->mZ1);
            VxVector4 t[2][3], c00, c01, c10, c11;
            ASSERT_TRUE(field.getQuadTriangles(t[0], t[1], c00, c01, c10, c11, static_cast<u32>(quad)));
            EXPECT_FLOAT_EQ(c00.x, 2.0f * q->mX0);
            EXPECT_FLOAT_EQ(c11.z, 2.0f * q->mZ1);
            EXPECT_FLOAT_EQ(c01.x, c00.x);
            EXPECT_FLOAT_EQ(c10.z, c00.z);
            for (u32 k = 0; k < 2; ++k) {
                const VxVector4 n = vxNormalize3(vxCross3(vxSub(t[k][1], t[k][0]), vxSub(t[k][2], t[k][0])));
                const VxVector4 stored = field.getNormal(x, z, k);
                EXPECT_NEAR(stored.x, n.x, 1e-5f);
                EXPECT_NEAR(stored.y, n.y, 1e-5f);
                EXPECT_NEAR(stored.z, n.z, 1e-5f);
            }
        }
    EXPECT_EQ(field.getNormal(0, 0, 2).y, 0.0f);
    VxVector4 t[2][3], c;
    EXPECT_FALSE(field.getQuadTriangles(t[0], t[1], c, c, c, c, field.getQuadCount()));
}

}  // namespace height_field_brute_force_test
