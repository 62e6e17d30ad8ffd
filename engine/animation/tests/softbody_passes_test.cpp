// The soft body's pass chain and its CPU side: base-frame transforms of the
// skinning pass, the packed directions and shape textures of the collision
// gathering, and the frame step's run state, ring indices and pass order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/animation/tests/CnsFixture.h"
#include "engine/animation/uSimSoftBody.h"
#include "engine/collision/rCollision.h"
#include "engine/collision/sCollisionHit.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/core/VxPropertyList.h"
#include "engine/model/rModelWriter.h"
#include "engine/model/uModel.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uGrassWind.h"
#include "engine/sound/rSoundPhysics.h"
#include "testing/CollisionMeshSupport.h"
#include "testing/SoftBodyFixture.h"

namespace softbody_passes_test {

using namespace softbodytest;

namespace {

void expectMatrixNear(const VxMatrix& a, const VxMatrix& b, f32 tolerance = 1e-4f) {
    for (u32 r = 0; r < 4; ++r)
        for (u32 c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << r << "," << c;
}

VxMatrix translation(f32 x, f32 y, f32 z) {
    VxMatrix m = vxIdentity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

class SoftBodyPassTest : public SoftBodyFixture {
protected:
    void SetUp() override {
        SoftBodyFixture::SetUp();
        skeleton = std::make_unique<cnstest::Skeleton>();
        skeleton->resource->mAttr |= 0x10;
        unit = std::make_unique<uSimSoftBody>();
        unit->setResWeightMap(loadMap(buildMap(MapDesc{})));
        unit->setTarget(&skeleton->model);
        ASSERT_EQ(unit->getTarget(), &skeleton->model);
        tags.assign(1u << 12, nDraw::CommandTag{});
        context = std::make_unique<cDraw>();
        context->beginFrame(tags.data(), static_cast<u32>(tags.size()));
        context->mView = 0;
        context->mDrawModeAny = 1;
    }
    void TearDown() override {
        context.reset();
        unit.reset();
        skeleton.reset();
        SoftBodyFixture::TearDown();
    }
    // Places the target model (its own world matrix).
    void placeTarget(const VxVector4& pos, const VxVector4& quat = {0, 0, 0, 1}) {
        skeleton->model.mPos = pos;
        skeleton->model.mQuat = quat;
        skeleton->model.updateLocalMatrix();
        skeleton->model.updateWorldMatrix();
        skeleton->update();
    }
    // The texels of a shape texture (four floats each).
    std::vector<f32> shapeTexels(u32 list) {
        nDraw::Texture* t = unit->mColShape[list].mpTex[unit->mCollisionParity & 1];
        std::vector<f32> out(uSimSoftBody::kShapeTexels * 4, -1.0f);
        const nDraw::Texture::Mapped m = t->map(0, 0, nullptr);
        if (m.data) std::memcpy(out.data(), m.data, uSimSoftBody::kShapeBytes);
        t->unmap(0);
        return out;
    }

    std::unique_ptr<cnstest::Skeleton> skeleton;
    std::unique_ptr<uSimSoftBody> unit;
    std::vector<nDraw::CommandTag> tags;
    std::unique_ptr<cDraw> context;
};

}  // namespace

TEST(SoftBodyMath, PackedDirections) {
    const struct {
        VxVector4 d;
        f32 packed;
    } cases[] = {{{-1, -1, -1, 0}, 0.0f},
                 {{1, 1, 1, 0}, 8388607.0f},
                 {{0, 0, 0, 0}, 4161407.0f},
                 {{0, 1, 0, 0}, 4194175.0f},
                 {{0, 0, 1, 0}, 8355711.0f}};
    for (const auto& c : cases) EXPECT_EQ(uSimSoftBody::packNormal(c.d), c.packed) << c.packed;
}

TEST(SoftBodyMath, InverseAndQuaternions) {
    VxMatrix singular = vxIdentity();
    singular.m[1][1] = 0.0f;
    expectMatrixNear(uSimSoftBody::inverse(singular), vxIdentity(), 0.0f);
    VxMatrix m = uSimSoftBody::matrixFromQuat({0.2f, -0.5f, 0.3f, 0.787401f});
    m.m[3][0] = 4.0f;
    m.m[3][2] = -2.0f;
    m.m[0][0] *= 2.0f;
    expectMatrixNear(vxMul(m, uSimSoftBody::inverse(m)), vxIdentity());

    // Quaternion round trips, through both branches of the extraction.
    const VxVector4 quats[] = {{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 0.70710677f, 0, 0.70710677f}, {0, 0, 1, 0}};
    for (const VxVector4& q : quats) {
        const VxVector4 back = uSimSoftBody::quatFromMatrix(uSimSoftBody::matrixFromQuat(q));
        const f32 dot = std::fabs(vxDot4(back, q));
        EXPECT_NEAR(dot, 1.0f, 1e-5f);
    }
    // A turn of more than half a circle is shared along the shorter arc.
    const VxVector4 d = {0.0f, 0.0f, 0.70710677f, -0.70710677f};
    const VxVector4 s = uSimSoftBody::shareRotation(d, 1.0f);
    EXPECT_NEAR(s.w, 0.70710677f, 1e-6f);
    EXPECT_NEAR(s.z, -0.70710677f, 1e-6f);
    const VxVector4 none = uSimSoftBody::shareRotation(d, 0.0f);
    EXPECT_EQ(none.w, 1.0f);
}

TEST(SoftBodyMath, HitPlaneOfACollisionHit) {
    sCollision::SbcInfo hit;
    VxVector4 n{9, 9, 9, 9};
    // A record no query filled names no face.
    hit.getHitPlane(&n);
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(n.z, 0.0f);
    EXPECT_EQ(n.w, 0.0f);

    rCollision::Triangle face{};
    face.mNormal = {1, 0, 0, 0};
    VxMatrix move = vxIdentity();
    vxSetRow(move, 0, {0, 0, -1, 0});
    vxSetRow(move, 1, {0, 1, 0, 0});
    vxSetRow(move, 2, {1, 0, 0, 0});
    hit.mTriangleRecord = &face;
    // Moved by the current matrix's rows 0-2.
    hit.mHasMatrix = 1;
    hit.mCurMatrix = &move;
    hit.getHitPlane(&n);
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.z, -1.0f);
    EXPECT_EQ(n.w, 0.0f);
    // Without a matrix of its own the stored normal stands.
    hit.mHasMatrix = 0;
    hit.getHitPlane(&n);
    EXPECT_EQ(n.x, 1.0f);
    EXPECT_EQ(n.z, 0.0f);
}

TEST_F(SoftBodyPassTest, BaseTransformsCarryTheBaseMotion) {
    uSimSoftBody& u = *unit;
    u.mLocalOnly = false;
    u.BaseJointNo = -1;
    placeTarget({1, 2, 3, 0});
    u.computeBaseTransforms(uSimSoftBody::SKIN_START);
    expectMatrixNear(u.mBaseMatrix, translation(1, 2, 3));
    expectMatrixNear(u.mWorldToBase, translation(-1, -2, -3));
    expectMatrixNear(u.mCarry, vxIdentity());

    // Hold: the frame of the last step, even after the target moved.
    placeTarget({5, 2, 3, 0});
    u.computeBaseTransforms(uSimSoftBody::SKIN_HOLD);
    expectMatrixNear(u.mBaseToWorld, translation(1, 2, 3));
    expectMatrixNear(u.mCarry, vxIdentity());

    // Step with full shares: the whole motion since the last step.
    u.mWorldCoeffTrans = 1.0f;
    u.mWorldCoeffRot = 1.0f;
    u.computeBaseTransforms(uSimSoftBody::SKIN_STEP);
    expectMatrixNear(u.mCarry, translation(4, 0, 0));
    expectMatrixNear(u.mCarryInv, translation(-4, 0, 0));
    expectMatrixNear(u.mBaseMatrix, translation(5, 2, 3));

    // Step with no share: nothing is carried.
    u.mWorldCoeffTrans = 0.0f;
    u.mWorldCoeffRot = 0.0f;
    placeTarget({5, 9, 3, 0}, {0, 0.38268343f, 0, 0.92387953f});
    u.computeBaseTransforms(uSimSoftBody::SKIN_STEP);
    expectMatrixNear(u.mCarry, vxIdentity());
    expectMatrixNear(u.mCarryInv, vxIdentity());

    // Half the translation share.
    u.mWorldCoeffTrans = 0.5f;
    placeTarget({7, 9, 3, 0}, {0, 0.38268343f, 0, 0.92387953f});
    u.computeBaseTransforms(uSimSoftBody::SKIN_STEP);
    // The base turned by 45 degrees about y: the move of 2 along world x
    // is seen from the base frame of the last step, and half of it carried.
    EXPECT_NEAR(std::sqrt(u.mCarry.m[3][0] * u.mCarry.m[3][0] + u.mCarry.m[3][2] * u.mCarry.m[3][2]), 1.0f, 1e-4f);
}

TEST_F(SoftBodyPassTest, LocalOnlyIgnoresTheMoveOfTheWholeModel) {
    uSimSoftBody& u = *unit;
    u.mLocalOnly = true;
    u.BaseJointNo = 12;
    u.mWorldCoeffTrans = u.mWorldCoeffRot = 1.0f;
    placeTarget({0, 0, 0, 0});
    u.computeBaseTransforms(uSimSoftBody::SKIN_START);
    EXPECT_NEAR(u.mBaseLocalPos.y, 2.0f, 1e-5f);
    placeTarget({30, 0, -4, 0}, {0, 0.38268343f, 0, 0.92387953f});
    u.computeBaseTransforms(uSimSoftBody::SKIN_STEP);
    expectMatrixNear(u.mCarry, vxIdentity());
    // The base frame itself follows the joint in the world.
    EXPECT_NEAR(u.mBaseToWorld.m[3][0], 30.0f, 1e-4f);
}

TEST_F(SoftBodyPassTest, ColliderShapesGoToTheShapeTextures) {
    uSimSoftBody& u = *unit;
    u.BaseJointNo = -1;
    placeTarget({10, 0, 0, 0});
    u.mColliderCollision = true;
    std::vector<VxGeomSphere> spheres(9);
    for (u32 i = 0; i < 9; ++i)
        spheres[i].mSphere.pos = {10.0f + static_cast<f32>(i), 1.0f, 2.0f, 0.5f + static_cast<f32>(i)};
    VxGeomCapsule capsule;
    capsule.mCapsule.p0 = {10, 0, 0, 0};
    capsule.mCapsule.p1 = {10, 3, 4, 0};
    capsule.mCapsule.r = 0.25f;
    VxGeomCapsule point;
    point.mCapsule.p0 = point.mCapsule.p1 = {11, 1, 1, 0};
    VxGeomLineSegment segment({12, 2, 2, 0}, {0, 0, 0, 0});
    segment.mLineSegment.p0.w = 7.0f;
    u.mColliderHitNum = 0;
    for (VxGeomSphere& s : spheres) u.onColliderHit(0, &s);
    u.onColliderHit(0, &capsule);
    u.onColliderHit(0, &point);
    u.onColliderHit(0, &segment);
    u.mCollisionParity = 1;
    u.gatherCollision();
    EXPECT_EQ(u.mColShape[uSimSoftBody::LIST_SPHERE].mNum, 8u);
    EXPECT_EQ(u.mColShape[uSimSoftBody::LIST_CAPSULE].mNum, 2u);
    EXPECT_EQ(u.mColShape[uSimSoftBody::LIST_BOX].mNum, 0u);
    EXPECT_EQ(u.mColShape[uSimSoftBody::LIST_RESERVED].mNum, 0u);
    EXPECT_EQ(u.mColShape[uSimSoftBody::LIST_TRIANGLE].mNum, 0u);

    // Spheres in the base frame (the target sits at x = 10).
    const std::vector<f32> s = shapeTexels(uSimSoftBody::LIST_SPHERE);
    EXPECT_NEAR(s[0], 0.0f, 1e-5f);
    EXPECT_NEAR(s[1], 1.0f, 1e-5f);
    EXPECT_NEAR(s[3], 0.5f, 1e-5f);
    EXPECT_NEAR(s[7 * 4], 7.0f, 1e-5f);
    EXPECT_EQ(s[8 * 4], 0.0f);  // the ninth was dropped, the rest is zero
    const std::vector<f32> c = shapeTexels(uSimSoftBody::LIST_CAPSULE);
    EXPECT_NEAR(c[3], 5.0f, 1e-5f);  // length
    EXPECT_NEAR(c[5], 0.6f, 1e-5f);
    EXPECT_NEAR(c[6], 0.8f, 1e-5f);
    EXPECT_NEAR(c[7], 0.25f, 1e-5f);
    // A capsule whose ends meet: length 0, direction 0.
    EXPECT_EQ(c[8 + 3], 0.0f);
    EXPECT_EQ(c[12], 0.0f);
    EXPECT_EQ(c[13], 0.0f);
    EXPECT_EQ(c[14], 0.0f);

    // The segment went nowhere: the sphere list was full before it.
    // Alone it is a sphere at its first point with that point's w.
    u.mColliderHitNum = 0;
    u.onColliderHit(0, &segment);
    u.gatherCollision();
    EXPECT_EQ(u.mColShape[uSimSoftBody::LIST_SPHERE].mNum, 1u);
    const std::vector<f32> one = shapeTexels(uSimSoftBody::LIST_SPHERE);
    EXPECT_NEAR(one[0], 2.0f, 1e-5f);
    EXPECT_NEAR(one[3], 7.0f, 1e-5f);
    EXPECT_EQ(one[4], 0.0f);
}

TEST_F(SoftBodyPassTest, BoxesShareOneListOfEight) {
    uSimSoftBody& u = *unit;
    placeTarget({0, 0, 0, 0});
    u.mColliderCollision = true;
    std::vector<VxGeomAABB> boxes(5);
    std::vector<VxGeomOBB> oriented(5);
    for (u32 i = 0; i < 5; ++i) {
        boxes[i].mAABB.minpos = {0, 0, 0, 0};
        boxes[i].mAABB.maxpos = {2, 4, 6, 0};
        oriented[i].mOBB.coord = vxIdentity();
        oriented[i].mOBB.coord.m[3][0] = 1.0f;
        oriented[i].mOBB.extent = {3, 2, 1, 0};
    }
    u.mColliderHitNum = 0;
    for (u32 i = 0; i < 5; ++i) u.onColliderHit(0, &boxes[i]);
    for (u32 i = 0; i < 5; ++i) u.onColliderHit(0, &oriented[i]);
    u.gatherCollision();
    ASSERT_EQ(u.mColShape[uSimSoftBody::LIST_BOX].mNum, 8u);
    const std::vector<f32> b = shapeTexels(uSimSoftBody::LIST_BOX);
    // The first box, axis x: packed +x, plane offset -1, half extent 1.
    EXPECT_EQ(b[0], uSimSoftBody::packNormal({1, 0, 0, 0}));
    EXPECT_NEAR(b[1], -1.0f, 1e-5f);
    EXPECT_NEAR(b[2], 1.0f, 1e-5f);
    EXPECT_NEAR(b[4 + 2], 2.0f, 1e-5f);  // axis y
    EXPECT_NEAR(b[8 + 1], -3.0f, 1e-5f);  // axis z: centre z 3
    // The sixth box is the first oriented one: centre x 1, extent 3.
    EXPECT_NEAR(b[5 * 12 + 1], -1.0f, 1e-5f);
    EXPECT_NEAR(b[5 * 12 + 2], 3.0f, 1e-5f);
    EXPECT_EQ(b[8 * 12], 0.0f);
}

TEST_F(SoftBodyPassTest, SourcesThatAreOffLeaveTheirTextures) {
    uSimSoftBody& u = *unit;
    u.mColliderCollision = true;
    VxGeomSphere sphere;
    sphere.mSphere.pos = {1, 2, 3, 4};
    u.mColliderHitNum = 0;
    u.onColliderHit(0, &sphere);
    u.gatherCollision();
    u.mColliderCollision = false;
    u.gatherCollision();
    EXPECT_EQ(u.mColShape[uSimSoftBody::LIST_SPHERE].mNum, 0u);
    EXPECT_NEAR(shapeTexels(uSimSoftBody::LIST_SPHERE)[3], 4.0f, 1e-5f);

    // The approximate screen picture is asked for once per switch-on.
    u.mApproxScrCollision = true;
    u.gatherCollision();
    EXPECT_TRUE(u.mApproxScrRequest);
    EXPECT_EQ(u.mApproxScrState, 1);
    u.mApproxScrRequest = false;
    u.gatherCollision();
    EXPECT_FALSE(u.mApproxScrRequest);
    u.mApproxScrCollision = false;
    u.gatherCollision();
    EXPECT_EQ(u.mApproxScrState, 0);
    u.mApproxScrCollision = true;
    u.gatherCollision();
    EXPECT_TRUE(u.mApproxScrRequest);
}

TEST_F(SoftBodyPassTest, FramesRecordStartStepAndHold) {
    uSimSoftBody& u = *unit;
    u.mSimCulling = false;
    u.mMaxIterate = 1;
    // First simulated frame: the start passes only.
    u.draw(context.get());
    EXPECT_EQ(u.mSimState, 2u);
    EXPECT_EQ(u.mRunFrames, 1u);
    EXPECT_EQ(u.mStepNum, 2u);
    EXPECT_EQ(u.mPassCounter, 4u);  // skinning and three start passes
    EXPECT_EQ(u.mpLodTargets[0].mCurIndex, 1u);
    EXPECT_FALSE(u.mResetRequest);
    u.movePassB();
    EXPECT_EQ(u.mCollisionFrame, 1u);

    // A frame of one step: skinning, integration, 8 relaxations, collision
    // and two copies.
    u.draw(context.get());
    EXPECT_EQ(u.mSimState, 1u);
    EXPECT_EQ(u.mStepNum, 1u);
    EXPECT_EQ(u.mPassCounter, 13u);
    const uSimSoftBody::LodTargets& t = u.mpLodTargets[0];
    EXPECT_EQ(t.mPrevIndex, 0u);
    EXPECT_EQ(t.mCurIndex, 2u);
    EXPECT_EQ(t.mNextIndex, 1u);
    EXPECT_EQ(u.mCurRing, 2u);
    EXPECT_EQ(u.mIterNum, 8u);

    // With image-space collision and two iterations: 16 relaxations and
    // one more pass; the indices stay a permutation.
    u.mImageSpaceCollision = true;
    u.mMaxIterate = 2;
    u.draw(context.get());
    EXPECT_EQ(u.mPassCounter, 22u);
    EXPECT_EQ(t.mPrevIndex + t.mCurIndex + t.mNextIndex, 3u);
    EXPECT_NE(t.mPrevIndex, t.mCurIndex);

    // A frame without a step: skinning and the hold pass.
    u.mSimTimeStep = 1.0f;
    u.mInterpTime = 0.0f;
    u.draw(context.get());
    EXPECT_EQ(u.mStepNum, 0u);
    EXPECT_EQ(u.mPassCounter, 2u);
    EXPECT_NEAR(u.mInterpTime, 1.0f, 1e-5f);
    // No gathering after a frame without a step.
    const u32 gathered = u.mCollisionFrame;
    u.movePassB();
    EXPECT_EQ(u.mCollisionFrame, gathered);
}

TEST_F(SoftBodyPassTest, RunStateFollowsStopStartAndCulling) {
    uSimSoftBody& u = *unit;
    u.mSimCulling = false;
    u.mResetRestart = true;
    u.draw(context.get());
    u.draw(context.get());
    ASSERT_EQ(u.mSimState, 1u);

    // Draws that are not scene passes of a simulating kind change nothing.
    context->mView = 12;
    u.stop();
    u.draw(context.get());
    EXPECT_EQ(u.mSimState, 1u);
    context->mView = 0;
    context->mDrawModeAny = 2;
    u.draw(context.get());
    EXPECT_EQ(u.mSimState, 1u);
    context->mDrawModeAny = 1;

    u.draw(context.get());
    EXPECT_EQ(u.mSimState, 0u);
    u.start();
    u.draw(context.get());
    EXPECT_EQ(u.mSimState, 2u);
    EXPECT_EQ(u.mPassCounter, 4u);  // restarted from rest

    // Culled in all four pass kinds: stopped.
    u.mSimCulling = true;
    for (s32& c : u.mViewCull) c = -1;
    context->mDrawModeAny = 8;
    u.draw(context.get());
    EXPECT_EQ(u.mSimState, 0u);

    // Without a target the run stops and the target is never read.
    u.clearTarget();
    u.mSimState = 1;
    context->mDrawModeAny = 1;
    u.draw(context.get());
    EXPECT_EQ(u.mSimState, 0u);
}

TEST_F(SoftBodyPassTest, LostDeviceContentsRestartTheRun) {
    uSimSoftBody& u = *unit;
    u.mSimCulling = false;
    u.draw(context.get());
    u.move();
    EXPECT_EQ(u.mRunFrames, 1u);
    u.mpLodTargets[0].mpPosTex[2]->mContentsLost = true;
    u.move();
    EXPECT_EQ(u.mRunFrames, 0u);
    EXPECT_TRUE(u.mResetRequest);
    // A target that is no longer alive is dropped.
    skeleton->model.kill();
    u.move();
    EXPECT_EQ(u.getTarget(), nullptr);
}

TEST_F(SoftBodyPassTest, DeformedDrawChoosesItsLevel) {
    uSimSoftBody& u = *unit;
    skeleton->model.setLODType(2);
    u.drawDeformedPrimitives(context.get());
    EXPECT_EQ(u.mLodLevel, 2u);
    EXPECT_EQ(u.getDrawLod(), 0u);  // one LOD record
    // No weight map: nothing to bind.
    uSimSoftBody bare;
    EXPECT_EQ(bare.bindDeformStream(context.get(), 0, 1), 0u);
    // A stopped run with restart draws undeformed.
    u.mResetRestart = true;
    u.mSimState = 0;
    EXPECT_EQ(u.bindDeformStream(context.get(), 0, 1), 0u);
    // Before the first draw step of a run: undeformed.
    u.mSimState = 1;
    u.mRunFrames = 0;
    EXPECT_EQ(u.bindDeformStream(context.get(), 0, 1), 0u);
    u.mRunFrames = 1;
    EXPECT_EQ(u.bindDeformStream(context.get(), 0, 1), 1u);
    EXPECT_EQ(context->getState().formats[1], 0x3A155012u);
    EXPECT_EQ(context->getState().unitVertices.buffers[1], u.getResWeightMap()->getLod(0)->mpVertexBuffer);
    EXPECT_EQ(context->getState().unitVertices.strides[1], 12u);
    // Primitive 1 is not soft: no second stream.
    u.bindDeformStream(context.get(), 0, 2);
    u.bindDeformStream(context.get(), 1, 1);
    EXPECT_EQ(context->getState().unitVertices.buffers[1], nullptr);
    EXPECT_EQ(context->getState().formats[1], 0u);
    u.bindDeformStream(context.get(), 2, 1);
    EXPECT_EQ(context->getState().unitVertices.offsets[1], 24u);
    u.bindDeformStream(context.get(), 0, 2);
    EXPECT_EQ(context->getState().unitVertices.buffers[1], nullptr);
}

namespace {

void activateUnit(cUnit& unit) {
    VxPropertyList list;
    unit.registerProperties(&list);
    list.findByName("mBeFlag")->setU32(cUnit::STATE_ACTIVE);
}

}  // namespace

TEST_F(SoftBodyPassTest, WindsAroundTheTarget) {
    sScene scene;
    uSimSoftBody& u = *unit;
    u.mWindGroupMask = 0xFFFFFFFFu;
    u.mWindScaleDirection = 10.0f;
    u.mWindScalePoint = 100.0f;
    u.mGrassWind = false;
    u.mPseudoWind = false;
    u.mDetailedWind = true;
    const VxVector4 centre = skeleton->model.getWorldSphere();

    // No wind: along x with no strength.
    u.gatherWinds(context.get());
    EXPECT_EQ(u.mWindDir.x, 1.0f);
    EXPECT_EQ(u.mWindPower, 0.0f);

    uGrassWindDirection east, north;
    east.mDirection = {1, 0, 0, 0};
    north.mDirection = {0, 0, 1, 0};
    east.mAmplification = 1.0f;
    north.mAmplification = 3.0f;
    uGrassWindPoint gust, far;
    gust.mPoint = {centre.x, centre.y, centre.z, 1.0f};
    gust.mAttenuation = 5.0f;
    gust.mAmplification = 2.0f;
    far.mPoint = {centre.x + 1.0e6f, centre.y, centre.z, 1.0f};
    // The second pass places the point winds and their bounds.
    gust.movePassB();
    far.movePassB();
    for (cUnit* w : std::vector<cUnit*>{&east, &north, &gust, &far}) activateUnit(*w);
    scene.update();
    u.gatherWinds(context.get());
    // (10, 0, 30): its length is the strength, its direction the wind's.
    EXPECT_NEAR(u.mWindPower, std::sqrt(1000.0f), 1e-3f);
    EXPECT_NEAR(u.mWindDir.x, 10.0f / std::sqrt(1000.0f), 1e-5f);
    EXPECT_NEAR(u.mWindDir.z, 30.0f / std::sqrt(1000.0f), 1e-5f);
    EXPECT_FLOAT_EQ(u.mPointWind[0].w, 5.0f);
    EXPECT_FLOAT_EQ(u.mPointWindPower[0], 200.0f);
    EXPECT_EQ(u.mPointWindPower[1], 0.0f);

    // The simplified wind: the last wind's waving vector at the centre.
    u.mDetailedWind = false;
    u.mPseudoWind = true;
    east.mFrequency = north.mFrequency = gust.mFrequency = 0.0f;
    for (uGrassWind* w : std::vector<uGrassWind*>{&east, &north, &gust, &far}) w->mElapsedPhase = 0.0f;
    // The point wind comes last; at its own centre it blows nowhere.
    u.gatherWinds(context.get());
    EXPECT_EQ(u.mPointWindPower[0], 0.0f);
    EXPECT_EQ(u.mWindPower, 0.0f);
    // Without it the last direction wind decides: (sin 0 + 1) x 3 x 10.
    gust.mPoint = far.mPoint;
    gust.movePassB();
    scene.update();
    u.gatherWinds(context.get());
    EXPECT_NEAR(u.mWindPower, 30.0f, 1e-4f);
    EXPECT_NEAR(u.mWindDir.z, 1.0f, 1e-6f);
}

TEST_F(SoftBodyPassTest, ApproximateScreenCamera) {
    uSimSoftBody& u = *unit;
    const VxVector4 s = skeleton->model.getWorldSphere();
    u.mApproxScrRequest = true;
    u.createApproxScrTexture(context.get());
    EXPECT_FALSE(u.mApproxScrRequest);
    EXPECT_NEAR(u.mScrCamExtent.x, 2.0f * s.w + 40.0f, 1e-3f);
    EXPECT_NEAR(u.mScrCamExtent.z, 2.0f * s.w + 40.0f, 1e-3f);
    EXPECT_NEAR(u.mScrCamExtent.y, 1.5f * s.w + 1020.0f, 1e-2f);
    EXPECT_NEAR(u.mScrCamEye.y, s.y + s.w / 2.0f, 1e-3f);
    EXPECT_NEAR(u.mScrCamTarget.y, s.y - s.w - 1020.0f, 1e-2f);
    EXPECT_EQ(u.mScrCamUp.z, 1.0f);
    // The far plane lies one past the box's depth.
    EXPECT_NEAR(u.mScrCamProj.m[2][2], 1.0f / (1.0f - (u.mScrCamExtent.y + 1.0f)), 1e-7f);
    ASSERT_NE(u.mpTexColTerrain[0], nullptr);
    EXPECT_EQ(u.mpTexColTerrain[0]->getWidth(), 32u);
    EXPECT_EQ(u.mpTexColTerrain[0]->getFormat(), 2u);
    EXPECT_EQ(context->getSectionDepth(), 0u);

    // Without a target the request is dropped.
    u.clearTarget();
    u.mApproxScrRequest = true;
    u.createApproxScrTexture(context.get());
    EXPECT_FALSE(u.mApproxScrRequest);
}

TEST_F(SoftBodyPassTest, StepFramesReadBackForTheImpactSound) {
    uSimSoftBody& u = *unit;
    u.mSimCulling = false;
    u.draw(context.get());
    // Without a sound table nothing is read back.
    EXPECT_EQ(u.mpReadback, nullptr);
    auto* sps = new rSoundPhysicsSoftBody();
    u.setResSPS(sps);
    u.draw(context.get());
    ASSERT_NE(u.mpReadback, nullptr);
    EXPECT_EQ(u.mReadbackRows, 2u);
    EXPECT_EQ(u.mReadbackFrame, 1u);
    EXPECT_EQ(u.mReadbackParity, 0u);
    u.draw(context.get());
    EXPECT_EQ(u.mReadbackFrame, 2u);
    EXPECT_EQ(u.mReadbackParity, 1u);
    // A frame without a step reads nothing.
    u.mSimTimeStep = 1.0f;
    u.draw(context.get());
    EXPECT_EQ(u.mReadbackFrame, 2u);
    // The read-back texels are the integration target's: none over the
    // threshold here, so no sound is asked for.
    f32 value = 0.0f;
    EXPECT_EQ(u.pickSound(&value), -1);
    unit.reset();
    sps->release();
}

TEST_F(SoftBodyPassTest, ApproximatePictureTakesActiveStaticModelsInTheBox) {
    rModelWriter writer;
    std::vector<u8> bytes;
    ASSERT_TRUE(writer.build(&bytes));
    auto* still = new rModel;
    VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    ASSERT_TRUE(still->load(&stream));
    ASSERT_EQ(still->getJointNum(), 0u);

    const VxVector4 s = skeleton->model.getWorldSphere();
    VxAABB box;
    box.minpos = {s.x - s.w - 20.0f, s.y - s.w - 1020.0f, s.z - s.w - 20.0f, 0.0f};
    box.maxpos = {s.x + s.w + 20.0f, s.y + s.w / 2.0f, s.z + s.w + 20.0f, 0.0f};
    {
        sUnit units(4, 32);
        auto model = [&](rModel* resource, const VxVector4& pos, u32 line) {
            auto* m = new uModel;
            m->setModel(resource);
            m->mDrawMode = 1;
            m->mPos = pos;
            units.addUnit(line, m, 0);
            return m;
        };
        const VxVector4 inside{s.x, s.y - 100.0f, s.z, 0.0f};
        uModel* taken = model(still, inside, 2);
        model(skeleton->resource, inside, 1);  // jointed
        model(still, {s.x + 1.0e5f, s.y, s.z, 0.0f}, 1);  // far away
        model(still, inside, 0)->mDrawMode = 2;  // not drawn in the first kind
        units.update();
        uModel* fresh = model(still, inside, 0);  // not yet active
        (void)fresh;
        uBaseModel* found[uSimSoftBody::kApproxModels] = {};
        ASSERT_EQ(unit->gatherApproxModels(box, found), 1u);
        EXPECT_EQ(found[0], taken);

        // More than twenty: the first twenty in line order.
        std::vector<uModel*> many;
        for (u32 i = 0; i < 24; ++i) many.push_back(model(still, inside, 3));
        units.update();
        ASSERT_EQ(unit->gatherApproxModels(box, found), 20u);
        EXPECT_EQ(found[0], fresh);
        EXPECT_EQ(found[1], taken);
        EXPECT_EQ(found[2], many[0]);
        EXPECT_EQ(found[19], many[17]);
    }
    still->release();
}

TEST_F(SoftBodyPassTest, WorldTrianglesFacingTheTarget) {
    using collision_test::floorPart;
    sCollision::System system;
    uSimSoftBody& u = *unit;
    u.mColliderCollision = false;
    u.mScrCollision = true;
    VxAABB box;
    u.getTargetWorldBox(&box);
    const VxVector4 c = vxScale(vxAdd(box.minpos, box.maxpos), 0.5f);
    ASSERT_GT(vxLength3(vxSub(box.maxpos, c)), 0.6f);
    // A floor under the centre faces it; one above turns its back on it;
    // one through the centre has it in its plane.
    const struct {
        const char* what;
        f32 dy;
        u32 taken;
    } cases[] = {{"below", -0.5f, 2}, {"above", 0.5f, 0}, {"through", 0.0f, 0}};
    for (const auto& k : cases) {
        rCollision* mesh = collision_test::makeMesh({floorPart(c.x, c.y + k.dy, c.z, 0.25f)});
        ASSERT_NE(mesh, nullptr);
        const s32 index = system.registerSbc(mesh, -1, 0, true, 0);
        system.preStep();
        system.update();
        system.postStep();
        u.gatherCollision();
        EXPECT_EQ(u.mColShape[uSimSoftBody::LIST_TRIANGLE].mNum, k.taken) << k.what;
        if (k.taken) {
            const std::vector<f32> t = shapeTexels(uSimSoftBody::LIST_TRIANGLE);
            EXPECT_NEAR(t[1], c.y + k.dy, 1e-5f);
            EXPECT_EQ(t[3], 0.0f);
            EXPECT_EQ(t[6 * 4], 0.0f);  // two triangles, then zeros
        }
        system.unregisterSbc(index);
        system.preStep();
        system.update();
        system.postStep();
        mesh->release();
    }
}

}  // namespace softbody_passes_test
