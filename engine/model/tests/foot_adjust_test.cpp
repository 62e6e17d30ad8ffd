// The foot's ground adjustment: the foot moved along the hip-to-foot line
// onto the ground (raised by the heel height), tilted to the slope, and
// its on-ground and landed bits, over a plane served as the collision
// system's segment query.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/collision/sCollisionHit.h"
#include "engine/collision/sCollisionQuery.h"
#include "engine/model/uModel.h"

namespace {

// The ground: the plane n.p = height, hit from either side.
struct Ground {
    VxVector4 normal = vxVector(0, 1, 0);
    f32 height = 0.0f;
    u32 queries = 0;
    const sCollision::Param* lastParam = nullptr;
};
Ground gGround;

s32 lineAgainstGround(const VxVector4 seg[2], u8, sCollision::TriangleInfo* out, const sCollision::Param& param) {
    ++gGround.queries;
    gGround.lastParam = &param;
    const VxVector4& n = gGround.normal;
    const f32 a = n.x * seg[0].x + n.y * seg[0].y + n.z * seg[0].z - gGround.height;
    const f32 b = n.x * seg[1].x + n.y * seg[1].y + n.z * seg[1].z - gGround.height;
    if ((a > 0) == (b > 0)) return 0;
    const f32 t = a / (a - b);
    out->mHitPos = vxVector(seg[0].x + (seg[1].x - seg[0].x) * t, seg[0].y + (seg[1].y - seg[0].y) * t,
                            seg[0].z + (seg[1].z - seg[0].z) * t);
    out->mPlane = vxVector(n.x, n.y, n.z);
    return 1;
}

class FootAdjust : public ::testing::Test {
protected:
    void SetUp() override {
        gGround = Ground{};
        mService.checkLineSegment = &lineAgainstGround;
        sCollision::setQueryService(&mService);
        mModel.mHeelHeight = 0.1f;
        mFoot.mWorld = vxIdentity();
        mFoot.setWorldPosition(vxVector(0, 0.5f, 0));
    }
    void TearDown() override { sCollision::setQueryService(nullptr); }
    bool adjust() { return mModel.adjustFoot(&mFoot, &mHip); }

    sCollision::QueryService mService;
    uModel mModel;
    uModel::Joint mFoot;
    VxVector4 mHip = vxVector(0, 1.0f, 0);
};

TEST_F(FootAdjust, SwitchedOffItLeavesTheJointAsItIs) {
    mModel.mFootAdjust = 0;
    mFoot.mAttr = 2;
    EXPECT_FALSE(adjust());
    EXPECT_EQ(mFoot.mAttr, 2u);
    EXPECT_FLOAT_EQ(mFoot.mWorld.m[3][1], 0.5f);
    EXPECT_EQ(gGround.queries, 0u);
}

TEST_F(FootAdjust, OnFlatGroundOnlyThePositionMovesAndTheBitsTellLandingFromStanding) {
    gGround.height = 0.45f;  // within reach: hip to foot (0.5) plus the heel (0.1)
    ASSERT_TRUE(adjust());
    EXPECT_NEAR(mFoot.mWorld.m[3][1], 0.55f, 1e-5f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(mFoot.mWorld.m[r][c], r == c ? 1.0f : 0.0f, 1e-6f) << r << c;
    EXPECT_EQ(mFoot.mAttr & 6, 6);  // just landed
    ASSERT_TRUE(adjust());
    EXPECT_EQ(mFoot.mAttr & 6, 2);  // keeps standing

    // A foot below the ground is lifted to the hit less the heel.
    gGround.height = 0.7f;
    ASSERT_TRUE(adjust());
    EXPECT_NEAR(mFoot.mWorld.m[3][1], 0.8f, 1e-5f);

    // Out of reach: a miss clears both bits and keeps the pose.
    gGround.height = 0.3f;
    mFoot.setWorldPosition(vxVector(0, 0.5f, 0));
    EXPECT_FALSE(adjust());
    EXPECT_EQ(mFoot.mAttr & 6, 0);
    EXPECT_FLOAT_EQ(mFoot.mWorld.m[3][1], 0.5f);
}

TEST_F(FootAdjust, OnASlopeTheFootTurnsUpOntoTheGroundNormal) {
    const f32 k = 1.0f / std::sqrt(2.0f);
    gGround.normal = vxVector(k, k, 0);
    gGround.height = 0.45f * k;
    ASSERT_TRUE(adjust());
    // The foot's up row is now the normal.
    EXPECT_NEAR(mFoot.mWorld.m[1][0], k, 1e-5f);
    EXPECT_NEAR(mFoot.mWorld.m[1][1], k, 1e-5f);
    EXPECT_NEAR(mFoot.mWorld.m[1][2], 0.0f, 1e-5f);

    // Ground that faces down: a half turn, up becomes down.
    gGround.normal = vxVector(0, -1, 0);
    gGround.height = -0.45f;
    mFoot.mWorld = vxIdentity();
    mFoot.setWorldPosition(vxVector(0, 0.5f, 0));
    ASSERT_TRUE(adjust());
    EXPECT_NEAR(mFoot.mWorld.m[1][1], -1.0f, 1e-5f);

    // Without the ankle switch the rotation stays.
    mModel.mAnkleAdjust = 0;
    mFoot.mWorld = vxIdentity();
    mFoot.setWorldPosition(vxVector(0, 0.5f, 0));
    ASSERT_TRUE(adjust());
    EXPECT_FLOAT_EQ(mFoot.mWorld.m[1][1], 1.0f);
}

}  // namespace
