// The chain unit's scroll collision: a chain swinging down about its fixed
// end onto a registered floor comes to rest on it, as spheres or as
// capsules, and falls through it without the switch.

#include <gtest/gtest.h>

#include <cmath>

#include "testing/ChainSceneFixture.h"

using chain_scene::ChainScene;
using chain_scene::kNodes;

TEST(ChainScrollCollision, ChainSwingingOntoAFloorRestsOnIt) {
    struct Case {
        const char* name;
        u8 hitShape;
        // A capsule's contact at its far end moves the node at its near
        // end: capsule chains keep a small shiver.
        f32 slide;
    };
    const Case cases[] = {{"spheres", 0, 0.02f}, {"capsules", 2, 0.15f}};
    const f32 floor = 1.0f, radius = 0.2f;
    for (const Case& c : cases) {
        ChainScene scene(floor, c.hitShape, radius);
        ASSERT_TRUE(scene.unit.isReady()) << c.name;
        f32 lowest = 10.0f;
        for (int f = 0; f < 400; ++f) {
            scene.frame();
            for (u32 i = 1; i < kNodes; ++i) lowest = std::fmin(lowest, scene.node(i).y);
        }
        // Never through the surface: the link steps of a sub-step that come
        // after its contacts may press a node in by less than its radius.
        EXPECT_GT(lowest, floor - radius) << c.name;
        EXPECT_EQ(scene.node(0).y, 2.0f) << c.name;
        // At the end the nodes past the first lie on the floor, the chain
        // stretched out along it from the fixed end.
        for (u32 i = 2; i < kNodes; ++i) {
            EXPECT_GT(scene.node(i).y, floor - radius) << c.name << " node " << i;
            EXPECT_LT(scene.node(i).y, floor + radius + 0.2f) << c.name << " node " << i;
        }
        EXPECT_GT(scene.node(kNodes - 1).x, 3.0f) << c.name;
        EXPECT_EQ(scene.unit.mLastContactAttr, uChain::kScrollHitAttr) << c.name;
        // It stays there: over further frames no node leaves the band over
        // the floor, and the tip no longer slides.
        const f32 tipX = scene.node(kNodes - 1).x;
        for (int f = 0; f < 50; ++f) {
            scene.frame();
            for (u32 i = 1; i < kNodes; ++i) EXPECT_GT(scene.node(i).y, floor - radius) << c.name << " node " << i;
            for (u32 i = 2; i < kNodes; ++i)
                EXPECT_LT(scene.node(i).y, floor + radius + 0.2f) << c.name << " node " << i;
        }
        EXPECT_NEAR(scene.node(kNodes - 1).x, tipX, c.slide) << c.name;
    }
}

TEST(ChainScrollCollision, WithoutTheSwitchTheChainFallsThroughTheFloor) {
    ChainScene scene;
    scene.unit.mScrCollision = false;
    for (int f = 0; f < 400; ++f) scene.frame();
    EXPECT_LT(scene.node(kNodes - 1).y, 0.0f);
    EXPECT_EQ(scene.unit.getScrollCandidates().mCount, 0);
}

TEST(ChainScrollCollision, CandidatesAreTheFacesAroundTheChain) {
    // A floor far below the chain's reach is not gathered; one within it is.
    for (const f32 y : {-20.0f, 1.75f}) {
        ChainScene scene(y);
        scene.frame();
        EXPECT_EQ(scene.unit.getScrollCandidates().mCount > 0, y > 0.0f) << y;
    }
}
