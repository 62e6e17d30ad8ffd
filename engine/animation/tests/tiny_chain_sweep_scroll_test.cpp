// The tiny chain against the collision world: nodes swept from where their
// sub-step began to where prediction put them (one sweep each, or over one
// gathered face list), and the scene's winds pushing the nodes.

#include <gtest/gtest.h>

#include <memory>

#include "engine/animation/tests/TinyChainFixture.h"
#include "engine/collision/rCollisionWriter.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/uGrassWind.h"

namespace tiny_chain_sweep_scroll_test {

using namespace cnstest;

namespace {

using Node = uCnsTinyChain::cChainNode;

void place(Node* n, VxVector4 p) {
    p.w = 1.0f;
    n->setPos(p);
    n->mPrevPos = {p.x, p.y, p.z, 0.0f};
}

// A floor of side 20 at height y, facing up.
rCollision* floorMesh(f32 y) {
    rCollisionWriter::Part p;
    p.mVertices = {{-10, y, -10, 0}, {10, y, -10, 0}, {10, y, 10, 0}, {-10, y, 10, 0}};
    p.mTriangles = {{{0, 2, 1}, 1}, {{0, 3, 2}, 1}};
    const std::vector<u8> bytes = rCollisionWriter::write({p}, 2);
    auto* mesh = new rCollision();
    VxMemoryStream stream(const_cast<u8*>(bytes.data()), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    if (!mesh->load(&stream)) {
        mesh->release();
        return nullptr;
    }
    return mesh;
}

class TinyChainSweep : public ::testing::Test {
protected:
    void SetUp() override {
        mMesh = floorMesh(0.0f);
        ASSERT_NE(mMesh, nullptr);
        mSys->registerSbc(mMesh, -1, 0, true, 0);
        rig.chain.mAttr = 0;
        rig.group()->mReflectCoef = 0.0f;
        rig.group()->mGroupAttr = uCnsTinyChain::COL_SCROLL;
    }
    void TearDown() override {
        mSys.reset();
        mMesh->release();
    }

    ChainRig rig;
    std::unique_ptr<sCollision::System> mSys = std::make_unique<sCollision::System>();
    rCollision* mMesh = nullptr;
};

}  // namespace

TEST_F(TinyChainSweep, SphereNodesStopAboveTheFloorAloneOrGathered) {
    for (u32 attr : {uCnsTinyChain::COL_SCROLL, uCnsTinyChain::COL_SCROLL | uCnsTinyChain::COL_GATHER}) {
        rig.group()->mGroupAttr = attr;
        Node* tip = rig.node(2);
        tip->mR = 0.25f;
        tip->mHitFlags = 0;
        tip->mStartPos = {0, 1, 0, 0};
        place(tip, {0, -1, 0, 0});
        // A node already clear of the floor is not touched.
        Node* mid = rig.node(1);
        mid->mR = 0.25f;
        mid->mHitFlags = 0;
        mid->mStartPos = {3, 2, 0, 0};
        place(mid, {3, 1.5f, 0, 0});
        rig.group()->collideScroll();
        EXPECT_EQ(tip->mHitFlags & 0x04u, 0x04u) << attr;
        EXPECT_GT(tip->getPos().y, 0.25f) << attr;
        EXPECT_LT(tip->getPos().y, 0.5f) << attr;
        EXPECT_EQ(mid->mHitFlags & 0x04u, 0u) << attr;
        EXPECT_FLOAT_EQ(mid->getPos().y, 1.5f) << attr;
    }
}

TEST_F(TinyChainSweep, CapsuleNodesShareThePushWithTheNext) {
    Node* mid = rig.node(1);
    Node* tip = rig.node(2);
    mid->mR = 0.2f;
    mid->ShapeScroll = 2;
    tip->mR = 0.0f;  // the tip has no scroll shape of its own
    tip->ShapeScroll = 0;
    mid->mStartPos = {0, 1, 0, 0};
    place(mid, {0, -0.5f, 0, 0});
    place(tip, {1, -0.5f, 0, 0});
    rig.group()->collideScroll();
    EXPECT_EQ(mid->mHitFlags & 0x04u, 0x04u);
    // Both ends of the segment rose by half the push.
    EXPECT_GT(mid->getPos().y, -0.5f);
    EXPECT_NEAR(mid->getPos().y, tip->getPos().y, 1e-5f);
}

TEST_F(TinyChainSweep, GroundPlaneReplacesTheSweeps) {
    rig.chain.mAttr = uCnsTinyChain::ATTR_GROUND_PLANE;
    rig.chain.mGroundLevel = -5.0f;
    Node* tip = rig.node(2);
    tip->mR = 0.25f;
    tip->mStartPos = {0, 1, 0, 0};
    place(tip, {0, -1, 0, 0});
    rig.group()->collideScroll();
    // The floor mesh is not asked: the plane lies far below.
    EXPECT_FLOAT_EQ(tip->getPos().y, -1.0f);
}

TEST(TinyChainSceneWind, SceneWindsPushNodesOnlyWithTheAttribute) {
    sScene scene;
    uGrassWindDirection wind(VxVector4{1, 0, 0, 0});
    wind.mAmplification = 2.0f;
    wind.mFrequency = 0.0f;
    VxPropertyList list;
    wind.registerProperties(&list);
    list.findByName("mBeFlag")->setU32(cUnit::STATE_ACTIVE);
    scene.update();

    const f32 dt = 1.0f / 60.0f;
    f32 moved[2] = {0, 0};
    for (int withWind = 0; withWind < 2; ++withWind) {
        ChainRig rig;
        rig.chain.mAttr = withWind ? uCnsTinyChain::ATTR_SCENE_WIND : 0;
        rig.chain.mSubStepTime = dt;
        rig.chain.mPrevSubStepTime = dt;
        rig.chain.mSubStepCount = 2;
        rig.group()->beginStep();
        const VxVector4 before = rig.node(2)->getPos();
        rig.group()->predict();
        moved[withWind] = rig.node(2)->getPos().x - before.x;
    }
    // At frequency 0 and phase 0 the wave's value is the amplitude.
    EXPECT_NEAR(moved[1] - moved[0], 2.0f * dt * dt, 1e-6f);
}

}  // namespace tiny_chain_sweep_scroll_test
