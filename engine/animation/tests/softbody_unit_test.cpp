// The soft-body simulation unit: set-up from its weight map, the target
// interface, the collider list, the resource accessors, time steps, LOD
// choice and the impact-sound pick.
#include "engine/animation/uSimSoftBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/animation/cSoftBodySoundPlayer.h"
#include "engine/animation/tests/CnsFixture.h"
#include "engine/animation/uSoftBody.h"
#include "engine/model/uModel.h"
#include "engine/render/device/Texture.h"
#include "engine/sound/rSoundPhysics.h"
#include "testing/SoftBodyFixture.h"

namespace softbody_unit_test {

using namespace softbodytest;

namespace {

// Runs a uSimSoftBody against weight maps built in memory and a skeleton model, and checks the
// fields it leaves behind. In most tests attached() loads a map from a MapDesc, gives it to the
// unit and then sets the target, which makes the unit build its textures. The tests then set
// public fields, call a single step such as stepTime() or pickSound(), and read the results.
// Skeleton and unit are fixture members shared by helper and tests, so the order in which they are
// made and destroyed matters.
class SoftBodyUnitTest : public SoftBodyFixture {
protected:
    void SetUp() override {
        SoftBodyFixture::SetUp();
        skeleton = std::make_unique<cnstest::Skeleton>();
        // setTarget() refuses a model whose resource lacks this bit, so without it attached()
        // would return a unit with no target.
        skeleton->resource->mAttr |= 0x10;
    }
    void TearDown() override {
        // The unit goes before the skeleton because its target is the model inside that skeleton.
        // The base fixture, set up first, is torn down last.
        unit.reset();
        skeleton.reset();
        SoftBodyFixture::TearDown();
    }
    // A unit with a weight map of the desc, attached to the skeleton.
    uSimSoftBody& attached(const MapDesc& desc = MapDesc{}) {
        // The assignment destroys the unit of an earlier call, so a reference returned by that
        // call dangles from here on.
        unit = std::make_unique<uSimSoftBody>();
        rDeformWeightMap* map = loadMap(buildMap(desc));
        // A fatal assertion needs a function returning void, so a null map is only reported here
        // and the function goes on.
        EXPECT_NE(map, nullptr);
        // The map has to come before the target: without a map setTarget() takes no model, and
        // with both in place the LOD targets are built.
        unit->setResWeightMap(map);
        unit->setTarget(&skeleton->model);
        return *unit;
    }

    std::unique_ptr<cnstest::Skeleton> skeleton;
    std::unique_ptr<uSimSoftBody> unit;
};

}  // namespace

TEST_F(SoftBodyUnitTest, ConstructsWithItsDefaults) {
    uSimSoftBody u;
    EXPECT_TRUE(u.Simulation);
    EXPECT_TRUE(u.mEnableVTF);
    EXPECT_EQ(u.mSimState, 0u);
    EXPECT_EQ(u.mRunFrames, 0u);
    EXPECT_EQ(u.mLodTargetNum, 0u);
    EXPECT_EQ(u.mWindGroupMask, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(u.mGravity.y, -980.0f);
    // This is the square of 1/60 s, the step length that FrameTimeMakesSteps counts in.
    EXPECT_FLOAT_EQ(u.mTimeStepSq, 1.0f / 3600.0f);
    for (s32 c : u.mViewCull) EXPECT_EQ(c, -1);
    // Set-up and the target are gated on a weight map.
    u.setup();
    EXPECT_EQ(u.mLodTargetNum, 0u);
    u.setTarget(nullptr);
    EXPECT_EQ(u.getTarget(), nullptr);
}

TEST_F(SoftBodyUnitTest, SetupCopiesThePresetAndBuildsTargets) {
    MapDesc desc;
    desc.lodNum = 2;
    desc.rows = {3, 1};
    desc.colliderFlag = 1;
    uSimSoftBody& u = attached(desc);
    ASSERT_EQ(u.getTarget(), &skeleton->model);
    // mSimCount, mSbcType and mColliderType carry the same numbers that the weight map test reads
    // from a default MapDesc, so a changed default in the shared fixture has to be followed in
    // both tests.
    EXPECT_EQ(u.mSimCount, 100u);
    EXPECT_TRUE(u.mGrassWind);
    EXPECT_TRUE(u.mScrCollision);
    EXPECT_EQ(u.mSbcType, 0x1234u);
    EXPECT_EQ(u.mColliderType, 3u);
    EXPECT_EQ(u.mColliderFilter, 0x77u);
    EXPECT_FALSE(u.mResetRestart);
    EXPECT_EQ(u.mMaxIterate, 2u);
    EXPECT_FLOAT_EQ(u.mGravity.z, 2.0f);
    EXPECT_FLOAT_EQ(u.mSoundThreashold, 250.0f);
    EXPECT_TRUE(u.mLocalOnly);
    EXPECT_EQ(u.mIterNum, 1u);
    EXPECT_EQ(u.mLodNum, 2u);
    // The collider flag of the map attaches the collider node.
    EXPECT_TRUE(u.getColliderCollision());
    EXPECT_NE(u.mpColliderNode, nullptr);
    // Fatal, because the loop below indexes mpLodTargets up to this count.
    ASSERT_EQ(u.mLodTargetNum, 2u);
    for (u32 j = 0; j < 2; ++j) {
        const uSimSoftBody::LodTargets& t = u.mpLodTargets[j];
        EXPECT_EQ(t.mPrevIndex, 0u);
        EXPECT_EQ(t.mCurIndex, 1u);
        EXPECT_EQ(t.mNextIndex, 2u);
        for (nDraw::Texture* tex : t.mpPosTex) {
            ASSERT_NE(tex, nullptr);
            EXPECT_EQ(tex->getWidth(), 32u);
            // Each LOD gets textures of its own height, 3 rows for record 0 and 1 row for record
            // 1, at a common width of 32.
            EXPECT_EQ(tex->getHeight(), desc.rows[j]);
            EXPECT_EQ(tex->getFormat(), 1u);
        }
    }
    // Three rows is the height of record 0, the taller of the two, so the rows of either LOD fit.
    EXPECT_EQ(u.mpReadbackTex[0]->getHeight(), 3u);
    // The collision pass picks the triangle texture by parity, 0 or 1, so slot 1 has to be filled
    // as well. The reserved list gets no texture.
    EXPECT_NE(u.mColShape[uSimSoftBody::LIST_TRIANGLE].mpTex[1], nullptr);
    EXPECT_EQ(u.mColShape[uSimSoftBody::LIST_RESERVED].mpTex[0], nullptr);
    EXPECT_EQ(u.mColShape[uSimSoftBody::LIST_SPHERE].mpTex[0]->getWidth(), 64u);

    u.releaseBuffers();
    // The count goes back to 0 together with the pointers, so a loop over the LOD targets finds
    // nothing to touch.
    EXPECT_EQ(u.mLodTargetNum, 0u);
    EXPECT_EQ(u.mpReadbackTex[0], nullptr);
    EXPECT_EQ(u.mColShape[uSimSoftBody::LIST_BOX].mpTex[0], nullptr);
}

TEST_F(SoftBodyUnitTest, ZeroLodCountAndSixteenBitTargets) {
    MapDesc desc;
    desc.lodNum = 0;
    unit = std::make_unique<uSimSoftBody>();
    // attached() is not used here: the switches have to be set before setTarget(), because the
    // texture format is chosen while the targets are built.
    unit->mUse16bit = true;
    unit->mApproxScrCollision = true;
    unit->setResWeightMap(loadMap(buildMap(desc)));
    unit->setTarget(&skeleton->model);
    // One target is built even for a LOD count of 0, yet mLodNum keeps the 0 from the map.
    ASSERT_EQ(unit->mLodTargetNum, 1u);
    EXPECT_EQ(unit->mLodNum, 0u);
    EXPECT_EQ(unit->mpLodTargets[0].mpSkinnedPosTex->getFormat(), 2u);
    EXPECT_TRUE(unit->mApproxScrCollision);
}

TEST_F(SoftBodyUnitTest, TargetNeedsAttributeBitFourOnBothResources) {
    unit = std::make_unique<uSimSoftBody>();
    rDeformWeightMap* map = loadMap(buildMap(MapDesc{}));
    unit->setResWeightMap(map);
    // The bit is cleared on one resource at a time while the other keeps it, so each refusal has a
    // single cause.
    skeleton->resource->mAttr &= ~0x10u;
    unit->setTarget(&skeleton->model);
    EXPECT_EQ(unit->getTarget(), nullptr);
    skeleton->resource->mAttr |= 0x10u;
    map->mAttr &= ~0x10u;
    unit->setTarget(&skeleton->model);
    EXPECT_EQ(unit->getTarget(), nullptr);
    map->mAttr |= 0x10u;
    unit->setTarget(&skeleton->model);
    EXPECT_EQ(unit->getTarget(), &skeleton->model);
    EXPECT_EQ(unit->mLodTargetNum, 1u);
    // Assigning the map again while the target has its model rebuilds.
    unit->mRunFrames = 5;
    unit->setResWeightMap(map);
    EXPECT_EQ(unit->mRunFrames, 0u);
    // The count is still 2, so assigning the same map again left no extra reference behind.
    EXPECT_EQ(map->getRefCount(), 2);
}

TEST_F(SoftBodyUnitTest, JointLookupsAndMatrices) {
    uSimSoftBody& u = attached();
    EXPECT_EQ(u.getTargetJointIndex(-1), -1);
    EXPECT_EQ(u.getTargetJointIndex(12), 2);
    EXPECT_EQ(u.getTargetJointIndex(99), -1);
    // Only the low byte of the number counts: 268 is joint 12.
    EXPECT_EQ(u.getTargetJointIndex(268), 2);
    EXPECT_EQ(u.getTargetJointMatrix(-1), &skeleton->model.getWorldMatrixRef());

    skeleton->update();
    VxMatrix m;
    // This takes a joint index, where getTargetJointIndex() takes a joint number. The translation
    // sits in row m[3] of a VxMatrix.
    u.getTargetJointModelMatrix(&m, 4);  // joint 14, three above the root
    EXPECT_NEAR(m.m[3][1], 3.0f, 1e-5f);
    EXPECT_NEAR(m.m[0][0], 1.0f, 1e-5f);

    VxVector4 rows[3];
    skeleton->model.mPos = {1.0f, 2.0f, 3.0f, 0.0f};
    skeleton->model.updateLocalMatrix();
    skeleton->model.updateWorldMatrix();
    // The rows are transposed against VxMatrix: the translation lands in w of each row, here the
    // model position 1, 2, 3.
    u.getSkinMatrices(rows, 0);
    EXPECT_FLOAT_EQ(rows[0].w, 1.0f);
    EXPECT_FLOAT_EQ(rows[1].w, 2.0f);
    EXPECT_FLOAT_EQ(rows[2].w, 3.0f);
    EXPECT_FLOAT_EQ(rows[0].x, 1.0f);
}

TEST_F(SoftBodyUnitTest, LodLevelFromDistanceOrFixedSetting) {
    uSimSoftBody& u = attached();
    skeleton->model.mLODMidDist = 20.0f;
    skeleton->model.mLODLowDist = 50.0f;
    skeleton->model.setLODType(-1);
    // With LOD type -1 the distance decides and the levels are single bits: 10 is below 20 and
    // gives 1, 30 lies between 20 and 50 and gives 2, 60 is past 50 and gives 4.
    EXPECT_EQ(u.getTargetLodLevel(10), 1u);
    EXPECT_EQ(u.getTargetLodLevel(30), 2u);
    EXPECT_EQ(u.getTargetLodLevel(60), 4u);
    skeleton->model.setLODType(3);
    // A fixed type is returned as it stands: distance 60 gave 4 above and now gives 3.
    EXPECT_EQ(u.getTargetLodLevel(60), 3u);
}

TEST_F(SoftBodyUnitTest, SimulatedLodFollowsTheDrawnLevel) {
    MapDesc desc;
    desc.lodNum = 3;
    desc.rows = {1, 1, 1};
    uSimSoftBody& u = attached(desc);
    const struct {
        u32 level;
        bool useLod;
        u32 lod;
    } cases[] = {{1, true, 0}, {2, true, 1}, {0, true, 2}, {4, true, 2}, {4, false, 0}};
    // Level bits become record indices: 1 gives 0, 2 gives 1, 4 gives 2. Level 0 also lands on the
    // last record, and with mUseLOD off level 4 gives record 0.
    for (const auto& c : cases) {
        u.mLodLevel = c.level;
        u.mUseLOD = c.useLod;
        EXPECT_EQ(u.getSimLod(), c.lod) << c.level;
    }
    // With fewer records than the level asks for, the last one.
    MapDesc two = desc;
    two.lodNum = 2;
    uSimSoftBody& v = attached(two);
    v.mLodLevel = 4;
    EXPECT_EQ(v.getSimLod(), 1u);
}

TEST_F(SoftBodyUnitTest, ParentsAndColliderHits) {
    uSimSoftBody& u = attached();
    uModel parent, grandparent;
    skeleton->model.setParent(&parent, -1);
    parent.setParent(&grandparent, -1);
    EXPECT_TRUE(u.isTargetOrParent(&skeleton->model));
    EXPECT_TRUE(u.isTargetOrParent(&parent));
    EXPECT_FALSE(u.isTargetOrParent(&grandparent));
    // Both parents are locals while the skeleton's model lives until TearDown(), so the links are
    // cut before the parents go out of scope.
    skeleton->model.setParent(nullptr, -1);
    parent.setParent(nullptr, -1);

    VxGeomSphere shapes[25];
    u.mColliderHitNum = 0;
    // The list has 24 slots. The 25th hit overwrites the last one, so shape 23 is lost, shape 24
    // takes its place and the count stays at 24.
    for (VxGeomSphere& s : shapes) u.onColliderHit(0, &s);
    EXPECT_EQ(u.mColliderHitNum, 24u);
    EXPECT_EQ(u.mColliderHits[22], &shapes[22]);
    EXPECT_EQ(u.mColliderHits[23], &shapes[24]);
    // A hit whose first argument is 1 leaves the list alone.
    u.onColliderHit(1, &shapes[0]);
    EXPECT_EQ(u.mColliderHits[23], &shapes[24]);

    // Switching the collider off drops the node; on again makes one.
    u.setColliderCollision(true);
    ASSERT_NE(u.mpColliderNode, nullptr);
    EXPECT_FLOAT_EQ(u.mColliderSphere.mSphere.r, skeleton->model.getWorldSphere().w);
    u.setColliderCollision(false);
    EXPECT_EQ(u.mpColliderNode, nullptr);
    EXPECT_FALSE(u.getColliderCollision());
    uSimSoftBody lonely;
    // Without a target the switch does not stay on.
    lonely.setColliderCollision(true);
    EXPECT_FALSE(lonely.getColliderCollision());
}

TEST_F(SoftBodyUnitTest, SoundResourceKeepsItsRequestOnNull) {
    uSimSoftBody& u = attached();
    auto* sps = new rSoundPhysicsSoftBody();
    u.setResSPS(sps);
    ASSERT_NE(u.mpSoundRequest, nullptr);
    EXPECT_EQ(u.mpSoundRequest->getResource(), sps);
    EXPECT_FLOAT_EQ(u.mSoundThreashold, sps->getLargestDistance());
    cSoftBodySoundPlayer* request = u.mpSoundRequest;
    // A value that neither the table nor the map supplies, so it shows that the null below leaves
    // the threshold untouched.
    u.mSoundThreashold = 7.0f;
    u.setResSPS(nullptr);
    EXPECT_EQ(u.mpSoundRequest, request);
    EXPECT_FLOAT_EQ(u.mSoundThreashold, 7.0f);
    EXPECT_EQ(u.getResSPS(), nullptr);
    // Set before the set-up: the threshold comes from the sound table.
    u.setResSPS(sps);
    // The map's own threshold is 250, so this set-up must let the held sound table win over it.
    u.setup();
    EXPECT_FLOAT_EQ(u.mSoundThreashold, sps->getLargestDistance());
    u.setResSPS(nullptr);
    // The sound request may still hold the table after a null, so the unit goes before the test
    // gives up its own reference.
    unit.reset();
    sps->release();
}

TEST_F(SoftBodyUnitTest, FrameTimeMakesSteps) {
    uSimSoftBody& u = attached();
    u.mTimeAccum = 0.0f;
    u.stepTime(0.01f);
    EXPECT_EQ(u.mStepNum, 0u);
    EXPECT_FLOAT_EQ(u.mFrameTicks, 0.6f);
    u.stepTime(0.01f);
    // The two frames add up to 0.02 s, past the 0.0167 s of one step. The remaining 0.0033 s is
    // dropped, as the accumulator is back at 0.
    EXPECT_EQ(u.mStepNum, 1u);
    EXPECT_EQ(u.mTimeAccum, 0.0f);
    EXPECT_FLOAT_EQ(u.mPrevFrameTime, 0.01f);
    // Long frames count as 0.05 s: two steps from an empty accumulator,
    // three with a little left over.
    u.stepTime(0.2f);
    EXPECT_FLOAT_EQ(u.mFrameTime, 0.05f);
    // 0.05 s is nominally three steps of 1/60 s, but from 0 the sum does not quite clear the
    // third. The extra 0.0001 s below tips it over.
    EXPECT_EQ(u.mStepNum, 2u);
    u.mTimeAccum = 0.0001f;
    u.stepTime(0.2f);
    EXPECT_EQ(u.mStepNum, 3u);
    // A step length that is not positive makes no step.
    u.mSimTimeStep = 0.0f;
    u.stepTime(0.05f);
    EXPECT_EQ(u.mStepNum, 0u);
}

TEST_F(SoftBodyUnitTest, ImpactSoundPicksTheStrongestTexel) {
    uSimSoftBody& u = attached();
    const u32 rows = 2;
    // A row is 512 bytes, 32 texels of four floats, matching the width of the position textures.
    u.mpReadback = static_cast<u8*>(std::aligned_alloc(16, rows * 512));
    u.mReadbackRows = rows;
    auto* texels = reinterpret_cast<f32*>(u.mpReadback);
    auto reset = [&]() { std::memset(u.mpReadback, 0, rows * 512); };
    auto texel = [&](u32 i, f32 x, f32 y) {
        texels[i * 4] = x;
        texels[i * 4 + 1] = y;
    };
    f32 value = 0.0f;
    u.mSoundThreashold = 100.0f;
    reset();
    texel(3, 20.0f, 5.0f);
    texel(9, -20.0f, 6.0f);
    // The strength is the square of x, so 20 and -20 both give 400, and the result is the y of the
    // winning texel as an integer.
    EXPECT_EQ(u.pickSound(&value), 5);  // equal strengths: the earlier
    EXPECT_FLOAT_EQ(value, 400.0f);
    u.mSoundThreashold = 400.0f;
    // The strength has to exceed the threshold: 400 against 400 picks nothing.
    EXPECT_EQ(u.pickSound(&value), -1);
    u.mSoundThreashold = 100.0f;
    texel(10, 4000.0f, 7.0f);  // 16000000: beyond the limit
    texel(11, 30.0f, 63.9f);
    // Texel 10 is left out, so texel 11 wins with 30 squared, 900, and its 63.9 is truncated to
    // 63.
    EXPECT_EQ(u.pickSound(&value), 63);
    texel(11, 30.0f, 64.0f);
    // 64 is out of range. Texels 3 and 9 still exceed the threshold, but there is no falling back
    // to them: the range applies to the strongest texel alone.
    EXPECT_EQ(u.pickSound(&value), -1);
    texel(11, 30.0f, -0.5f);  // truncates to 0
    EXPECT_EQ(u.pickSound(&value), 0);
}

TEST_F(SoftBodyUnitTest, SoftBodyModelHandsOnItsSettings) {
    uSoftBody model;
    model.setModel(skeleton->resource);
    auto* sim = new uSimSoftBody();
    // The map is set first, since setSimSoftBody() also makes the model the unit's target, and a
    // target needs a map.
    sim->setResWeightMap(loadMap(buildMap(MapDesc{})));
    model.setSimSoftBody(sim);
    EXPECT_EQ(sim->getTarget(), &model);
    model.mBlowSpPos = {1.0f, 2.0f, 3.0f, 9.0f};
    model.mMaxForce = 5.0f;
    model.mColTest = true;
    // move() passes the model's settings on to the unit; the w of 9 arrives as 0.
    model.move();
    EXPECT_EQ(sim->mBlowSpPos.w, 0.0f);
    EXPECT_FLOAT_EQ(sim->mBlowSpPos.z, 3.0f);
    EXPECT_FLOAT_EQ(sim->mMaxForce, 5.0f);
    EXPECT_TRUE(sim->mColTest);
    EXPECT_FLOAT_EQ(sim->mBlowSpRad, 100.0f);
    // The same unit again changes nothing; null destroys the held one.
    model.setSimSoftBody(sim);
    EXPECT_EQ(model.getSimSoftBody(), sim);
    model.setSimSoftBody(nullptr);
    EXPECT_EQ(model.getSimSoftBody(), nullptr);
    model.setModel(nullptr);
}

}  // namespace softbody_unit_test
