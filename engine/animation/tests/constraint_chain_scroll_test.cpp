// The chain constraint's passes against the scene: a free particle falling
// onto a registered floor stays on it, moved only along the face's normal
// (without the switch it falls through); the shapes its collider node met
// push it out.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CnsFixture.h"
#include "engine/animation/rConstraintChain.h"
#include "engine/animation/uCnsChain.h"
#include "engine/collision/sCollisionNode.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/core/VxMemoryStream.h"
#include "testing/CollisionMeshSupport.h"

namespace constraint_chain_scroll_test {

// Joint 11 fixed, joint 12 (above it, at height 2) free without a spring:
// the free particle falls freely.
rChainSetting* fallingSetting(f32 radius, f32 friction) {
    rChainSetting src;
    rChainSetting::ChainInfo c;
    c.mChainMode = 1;
    rChainSetting::NodeInfo root;
    root.mNodeJointNo = 11;
    root.mNodeFlags = 1;
    root.mLinkCount = 1;
    root.mLinkJointNo[0] = 12;
    rChainSetting::NodeInfo free;
    free.mNodeJointNo = 12;
    free.mLinkCount = 1;
    free.mLinkJointNo[0] = 11;
    free.mHitRadius = radius;
    free.mHitFriction = friction;
    c.mNodes = {root, free};
    src.mChains.push_back(c);
    std::vector<u8> bytes;
    EXPECT_TRUE(src.write(&bytes));
    auto* r = new rChainSetting;
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    EXPECT_TRUE(r->load(&s));
    return r;
}

struct FloorScene {
    explicit FloorScene(bool scroll, f32 friction = 0.0f) : res(fallingSetting(0.2f, friction)) {
        floor = collision_test::makeMesh({collision_test::floorPart(0, 1.4f, 0, 5)});
        EXPECT_NE(floor, nullptr);
        if (floor) system->registerSbc(floor, -1, 0, true, 0);
        sk.update();
        chain.mCP.mRandomDumpingFlag = false;
        chain.mScrCollision = scroll;
        chain.setModel(&sk.model);
        chain.setChain(res);
        chain.move();
    }
    ~FloorScene() {
        chain.setChain(nullptr);
        chain.destroyChildren();
        res->release();
        system.reset();
        if (floor) floor->release();
    }
    FloorScene(const FloorScene&) = delete;
    FloorScene& operator=(const FloorScene&) = delete;

    void frame() {
        chain.move();
        sk.update();
    }
    const uCnsChain::ChainParticle& particle() const { return chain.getParticles(0)[1]; }

    std::unique_ptr<sCollision::System> system = std::make_unique<sCollision::System>();
    rCollision* floor = nullptr;
    cnstest::Skeleton sk;
    rChainSetting* res;
    uCnsChain chain;
};

using constraint_chain_scroll_test::FloorScene;

TEST(ChainStaticPass, FallingParticleStaysOnAFloor) {
    FloorScene scene(true);
    for (int f = 0; f < 30; ++f) {
        scene.frame();
        // Never through: at most the last sub-step's fall into its radius,
        // which the first cast of the next frame takes back.
        EXPECT_GT(scene.particle().mParticlePos.y, 1.4f - 0.2f) << "frame " << f;
    }
    EXPECT_LT(scene.particle().mParticlePos.y, 1.4f + 0.2f + 0.15f);
    // Moved only along the floor's normal.
    EXPECT_NEAR(scene.particle().mParticlePos.x, 0.0f, 1e-5f);
    EXPECT_NEAR(scene.particle().mParticlePos.z, 0.0f, 1e-5f);
    EXPECT_GT(scene.chain.getScrollCandidatesNum(), 0);
}

TEST(ChainStaticPass, WithoutTheSwitchTheParticleFallsThrough) {
    FloorScene scene(false);
    for (int f = 0; f < 30; ++f) scene.frame();
    EXPECT_LT(scene.particle().mParticlePos.y, 1.2f);
}

TEST(ChainColliderPass, ColliderHitsKeepEightShapesAndPushParticlesOut) {
    FloorScene scene(false);
    uCnsChain& chain = scene.chain;
    chain.setColliderCollision(true);
    ASSERT_TRUE(chain.isColliderCollision());
    ASSERT_NE(chain.mpColliderNode, nullptr);
    chain.move();
    // The node's part is the box around the particles and their radii.
    EXPECT_NEAR(chain.mColliderBounds.mAABB.maxpos.y, 2.2f, 1e-5f);

    // Nine hits: the ninth takes the last place; other codes are no contact.
    sCollision::Node other;
    VxGeomSphere shapes[9];
    for (VxGeomSphere& g : shapes) other.addGeometry(&g, false);
    for (s32 i = 0; i < 9; ++i) chain.onColliderHit(0, nullptr, &other, nullptr, 0, 0, 0, i, 0);
    chain.onColliderHit(2, nullptr, &other, nullptr, 0, 0, 0, 0, 0);
    ASSERT_EQ(chain.getColliderHitNum(), 8u);
    EXPECT_EQ(chain.getColliderHit(7), &shapes[8]);
    EXPECT_EQ(chain.getColliderHit(6), &shapes[6]);

    // A sphere overlapping the free particle by 0.1 from +x pushes it 0.1
    // towards -x, and its velocity changes by the same.
    for (VxGeomSphere& g : shapes) g.mSphere.pos = {0.5f, 2.0f, 0.0f, 0.4f};
    uCnsChain::ChainParticle& p = chain.getParticles(0)[1];
    p.mParticlePos = {0, 2, 0, 0};
    p.mVelocity = {0, 0, 0, 0};
    for (u32 k = 0; k < 8; ++k) chain.mColliderHit[k] = k == 0 ? &shapes[0] : nullptr;
    chain.collideColliders(0);
    EXPECT_NEAR(p.mParticlePos.x, -0.1f, 1e-4f);
    EXPECT_NEAR(p.mVelocity.x, -0.1f, 1e-4f);
    EXPECT_NEAR(p.mParticlePos.y, 2.0f, 1e-5f);

    chain.setColliderCollision(false);
    EXPECT_EQ(chain.mpColliderNode, nullptr);
    EXPECT_EQ(chain.getColliderHitNum(), 0u);
    for (s32 i = 8; i >= 0; --i) other.removeGeometry(i, false);
}

}  // namespace constraint_chain_scroll_test
