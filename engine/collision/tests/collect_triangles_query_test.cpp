// Triangle collection: the faces overlapping a shape as world points,
// filtered by the facing rule and capped by the caller's room; the free
// function reaches the running system.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/sCollisionQuery.h"
#include "engine/collision/sCollisionSystem.h"
#include "testing/CollisionMeshSupport.h"

namespace collect_triangles_query_test {

using namespace collision_test;
using sCollision::System;
using sCollision::TriangleQuery;

namespace {

class CollectTrianglesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A floor at y 0 (faces up) and a wall at x 3 whose face turns to -x.
        mMesh = makeMesh({floorPart(0, 0, 0, 1), wallPart(3)});
        ASSERT_NE(mMesh, nullptr);
        mSys->registerSbc(mMesh, -1, 0, true, 0);
    }
    void TearDown() override {
        mSys.reset();
        if (mMesh) mMesh->release();
    }
    static VxGeomAABB box(VxVector4 lo, VxVector4 hi) {
        VxGeomAABB b;
        b.mAABB = {lo, hi};
        return b;
    }

    std::unique_ptr<System> mSys = std::make_unique<System>();
    rCollision* mMesh = nullptr;
};

TEST_F(CollectTrianglesTest, WritesTheTouchedFacesAsWorldPoints) {
    VxVector4 buf[3 * 8];
    const VxGeomAABB b = box({-0.5f, -0.5f, -0.5f, 0}, {0.5f, 0.5f, 0.5f, 0});
    ASSERT_EQ(mSys->collectTriangles(b, buf, 8, TriangleQuery{}), 2);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(buf[k].y, 0.0f);
        EXPECT_EQ(buf[k].w, 0.0f);
        EXPECT_LE(std::abs(buf[k].x), 1.0f);
    }
    // The two faces are different triangles of the square.
    bool same = true;
    for (int k = 0; k < 3; ++k) same &= buf[k].x == buf[3 + k].x && buf[k].z == buf[3 + k].z;
    EXPECT_FALSE(same);
}

TEST_F(CollectTrianglesTest, FacingRuleAndRoomLimitTheFaces) {
    // A box reaching both the floor and the wall.
    const VxGeomAABB both = box({-1.0f, -0.5f, -0.5f, 0}, {3.5f, 1.0f, 0.5f, 0});
    const struct {
        const char* what;
        u8 hasDirection;
        VxVector4 direction;
        f32 facing;
        u32 room;
        s32 expected;
    } cases[] = {
        {"no direction: every face", 0, {0, -1, 0, 0}, 1.0f, 8, 4},
        {"facing 0 keeps every face", 1, {0, -1, 0, 0}, 0.0f, 8, 4},
        {"down: floor faces up, wall is edge-on", 1, {0, -1, 0, 0}, 1.0f, 8, 4},
        {"up: the floor turns away", 1, {0, 1, 0, 0}, 1.0f, 8, 2},
        {"towards -x: the wall faces the same way", 1, {-1, 0, 0, 0}, 1.0f, 8, 2},
        {"room for three", 0, {0, 0, 0, 0}, 0.0f, 3, 3},
        {"room for one", 0, {0, 0, 0, 0}, 0.0f, 1, 1},
        {"no room", 0, {0, 0, 0, 0}, 0.0f, 0, 0},
    };
    for (const auto& c : cases) {
        TriangleQuery q;
        q.mHasDirection = c.hasDirection;
        q.mDirection = c.direction;
        q.mFacing = c.facing;
        std::vector<VxVector4> buf(3 * 8 + 3, VxVector4{99, 99, 99, 99});
        EXPECT_EQ(mSys->collectTriangles(both, buf.data(), c.room, q), c.expected) << c.what;
        // Nothing is written past the room given.
        for (size_t k = 3 * c.room; k < buf.size(); ++k) EXPECT_EQ(buf[k].x, 99.0f) << c.what;
    }
}

TEST_F(CollectTrianglesTest, AnObjectTheParamExcludesGivesNothing) {
    TriangleQuery q;
    q.mParam.mAttributeMask = 0x2;  // the faces carry attribute 1
    VxVector4 buf[3 * 4];
    const VxGeomAABB b = box({-0.5f, -0.5f, -0.5f, 0}, {0.5f, 0.5f, 0.5f, 0});
    EXPECT_EQ(mSys->collectTriangles(b, buf, 4, q), 0);
}

TEST_F(CollectTrianglesTest, OrientedBoxAndTheFreeFunction) {
    VxGeomOBB obb;
    obb.mOBB.coord = vxIdentity();
    obb.mOBB.coord.m[3][0] = 3.0f;
    obb.mOBB.coord.m[3][1] = 1.0f;
    obb.mOBB.extent = {0.2f, 0.2f, 0.2f, 0};
    VxVector4 buf[3 * 4];
    EXPECT_EQ(sCollision::collectTriangles(obb, buf, 4, TriangleQuery{}), 2);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(buf[k].x, 3.0f);
    EXPECT_EQ(sCollision::collectTriangles(obb, nullptr, 4, TriangleQuery{}), 0);
    mSys.reset();  // no system: no service
    EXPECT_EQ(sCollision::collectTriangles(obb, buf, 4, TriangleQuery{}), 0);
}

}  // namespace

}  // namespace collect_triangles_query_test
