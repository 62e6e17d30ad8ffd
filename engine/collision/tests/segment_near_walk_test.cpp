// The segment query's walk of a four-wide stored tree near the segment: a
// face whose edge tolerance reaches far outside its leaf box is still hit
// where the segment's box reaches it, and a plain mesh gives the same hits
// as the same mesh over a two-wide tree, which is walked by the box.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/collision/sCollisionSystem.h"
#include "engine/math/VxVectorOps.h"
#include "testing/CollisionMeshSupport.h"

namespace segment_near_walk_test {

using namespace collision_test;

struct Scene {
    explicit Scene(const std::vector<rCollisionWriter::Part>& parts, u32 nodeKind) {
        mesh = makeMesh(parts, nodeKind);
        if (mesh) system->registerSbc(mesh, -1, 0, true, 0);
    }
    ~Scene() {
        system.reset();
        if (mesh) mesh->release();
    }
    // The result word and the hit of one segment query.
    s32 cast(const VxVector4& from, const VxVector4& to, sCollision::TriangleInfo& out) const {
        const VxVector4 segment[2] = {from, to};
        return system->checkLineSegment(segment, 0, &out, sCollision::Param());
    }

    std::unique_ptr<sCollision::System> system = std::make_unique<sCollision::System>();
    rCollision* mesh = nullptr;
};

// A small rolling terrain of unit cells, upward faces.
rCollisionWriter::Part terrain(u32 cells) {
    rCollisionWriter::Part p;
    for (u32 z = 0; z <= cells; ++z)
        for (u32 x = 0; x <= cells; ++x) {
            const f32 fx = static_cast<f32>(x), fz = static_cast<f32>(z);
            p.mVertices.push_back({fx, std::sin(fx * 0.7f) * std::cos(fz * 0.5f), fz, 0.0f});
        }
    const u32 row = cells + 1;
    for (u32 z = 0; z < cells; ++z)
        for (u32 x = 0; x < cells; ++x) {
            const auto a = static_cast<u16>(z * row + x), b = static_cast<u16>(a + 1), c = static_cast<u16>(a + row),
                       d = static_cast<u16>(c + 1);
            p.mTriangles.push_back({{a, c, b}, 1});
            p.mTriangles.push_back({{b, c, d}, 1});
        }
    return p;
}

// A face with legs of 0.02 takes hits up to about five units outside its
// edges. The segment below passes 1.5 units from the face's box on x and z,
// yet its box, grown by 1, holds the face: the query finds the hit.
TEST(SegmentNearWalkTest, TinyFaceIsHitFarOutsideItsBoxWhereTheSegmentBoxReachesIt) {
    rCollisionWriter::Part p;
    p.mVertices = {{0, 0, 0, 0}, {0, 0, 0.02f, 0}, {0.02f, 0, 0, 0}};
    p.mTriangles = {{{0, 1, 2}, 1}};
    for (u32 kind : {1u, 2u}) {
        Scene scene({p}, kind);
        ASSERT_NE(scene.mesh, nullptr);
        sCollision::TriangleInfo hit;
        EXPECT_NE(scene.cast({5, 1, -2, 0}, {-2, -1, 5, 0}, hit), 0) << "kind " << kind;
        EXPECT_NEAR(hit.mHitPos.x, 1.5f, 1e-4f) << "kind " << kind;
        EXPECT_NEAR(hit.mHitPos.z, 1.5f, 1e-4f) << "kind " << kind;
    }
}

// Random segments over a terrain: the four-wide tree's walk near the segment
// and the two-wide tree's walk by the segment's box agree on every result
// word, hit point, distance and face.
TEST(SegmentNearWalkTest, TerrainHitsAreTheSameAsTheBoxWalks) {
    const Scene wide({terrain(40)}, 1), dual({terrain(40)}, 2);
    ASSERT_NE(wide.mesh, nullptr);
    ASSERT_NE(dual.mesh, nullptr);
    std::mt19937 rng(93);
    std::uniform_real_distribution<f32> pos(-2, 42), off(-6, 6), top(-2, 8);
    u32 hits = 0;
    for (int i = 0; i < 2000; ++i) {
        const f32 x = pos(rng), z = pos(rng);
        const VxVector4 from{x, top(rng), z, 0}, to{x + off(rng), top(rng) - 6.0f, z + off(rng), 0};
        sCollision::TriangleInfo near, boxed;
        const s32 a = wide.cast(from, to, near);
        const s32 b = dual.cast(from, to, boxed);
        ASSERT_EQ(a, b) << "segment " << i;
        if (!a) continue;
        ++hits;
        EXPECT_EQ(near.mHitPos.x, boxed.mHitPos.x) << "segment " << i;
        EXPECT_EQ(near.mHitPos.y, boxed.mHitPos.y) << "segment " << i;
        EXPECT_EQ(near.mHitPos.z, boxed.mHitPos.z) << "segment " << i;
        EXPECT_EQ(near.mHitDistance, boxed.mHitDistance) << "segment " << i;
        EXPECT_EQ(near.mTriangleIndex, boxed.mTriangleIndex) << "segment " << i;
        EXPECT_EQ(near.mPartIndex, boxed.mPartIndex) << "segment " << i;
    }
    EXPECT_GT(hits, 500u);
}

}  // namespace segment_near_walk_test
