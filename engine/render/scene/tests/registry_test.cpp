// The scene's entry list, kind buckets and trees.
#include <memory>
#include <vector>

#include "testing/SceneFixture.h"

namespace registry_test {

using namespace scenetest;

namespace {

// Covers how the scene keeps its units: one list of fixed capacity, sorted by update() into
// buckets by kind, plus trees for the local lights and for the winds that have a position. Adding,
// removing or changing a unit takes effect in buckets and trees at the next update(), while its
// tree record holds the link to its node. A unit that is destroyed, killed or hidden must not
// leave a node behind, and reset() has to clear both sides of that link.
TEST_F(SceneTest, FullListIgnoresRegistrationsUntilOneLeaves) {
    std::vector<std::unique_ptr<cUnit>> units;
    // One unit more than fits; the last one is the unit that must be turned away.
    for (u32 i = 0; i < sScene::kDefaultCapacity + 1; ++i) {
        units.push_back(std::make_unique<cUnit>());
        scene.addEntry(units.back().get());
    }
    scene.addEntry(nullptr);
    EXPECT_EQ(scene.getUnitNum(), sScene::kDefaultCapacity);
    scene.update();
    EXPECT_EQ(scene.getBucket(sScene::KIND_OTHER).count, sScene::kDefaultCapacity);
    for (u32 i = 0; i < scene.getUnitNum(); ++i) EXPECT_NE(scene.getEntry(i), units.back().get());

    cUnit stranger;
    scene.removeEntry(&stranger);
    EXPECT_EQ(scene.getUnitNum(), sScene::kDefaultCapacity);
    scene.removeEntry(units[5].get());
    EXPECT_EQ(scene.getUnitNum(), sScene::kDefaultCapacity - 1);
    scene.addEntry(units.back().get());
    EXPECT_EQ(scene.getUnitNum(), sScene::kDefaultCapacity);
    // Searches the whole list, so the check does not depend on which position the late unit
    // receives.
    bool found = false;
    for (u32 i = 0; i < scene.getUnitNum(); ++i) found |= scene.getEntry(i) == units.back().get();
    EXPECT_TRUE(found);
    // Empties the scene while the units still exist, since the vector destroys them at the end of
    // the test and the list holds plain pointers to them.
    scene.reset();
}

TEST_F(SceneTest, BucketsOrderByPriorityThenRegistration) {
    // Lights register themselves with the scene in their constructors.
    TestLight a(true, 44), b(true, 300), c(true, 127), d(true, 44);
    TestLight global(false, 10);
    uAmbientLight ambient;
    cUnit other;
    scene.addEntry(&other);
    // Repeated because each update sorts a list that is already sorted, and equal ranks must not
    // change places from frame to frame.
    for (int frame = 0; frame < 3; ++frame) {
        scene.update();
        // 127 ranks 128; 44 and 300 both rank 211, in registration order.
        EXPECT_EQ(bucket(sScene::KIND_LOCAL_LIGHT), (std::vector<cUnit*>{&c, &a, &b, &d}));
        EXPECT_EQ(bucket(sScene::KIND_LIGHT), (std::vector<cUnit*>{&global}));
        EXPECT_EQ(bucket(sScene::KIND_AMBIENT), (std::vector<cUnit*>{&ambient}));
        EXPECT_EQ(bucket(sScene::KIND_OTHER), (std::vector<cUnit*>{&other}));
    }
    // The buckets are consecutive stretches of the one list: four local lights fill 0 to 3, the
    // global light is at 4, and the ambient light follows at 5.
    EXPECT_EQ(scene.getBucket(sScene::KIND_LIGHT).start, 4u);
    EXPECT_EQ(scene.getBucket(sScene::KIND_AMBIENT).start, 5u);
    // This unit was added by hand, so it is also taken out by hand before it goes out of scope.
    scene.removeEntry(&other);
}

TEST_F(SceneTest, UnitNeitherNewNorActiveSortsLast) {
    TestLight dying(true), live(true);
    // Killed before its first update, the light never becomes active. It is then filed under
    // KIND_OTHER instead of with the lights, and gets no tree node.
    dying.kill();
    scene.update();
    EXPECT_EQ(bucket(sScene::KIND_LOCAL_LIGHT), (std::vector<cUnit*>{&live}));
    EXPECT_EQ(bucket(sScene::KIND_OTHER), (std::vector<cUnit*>{&dying}));
    EXPECT_EQ(dying.mTreeRecord.mpNode, nullptr);
    EXPECT_NE(live.mTreeRecord.mpNode, nullptr);
}

TEST_F(SceneTest, LocalBitMovesALightIntoTheTreeAtTheNextUpdate) {
    TestLight light(false);
    scene.update();
    EXPECT_EQ(bucket(sScene::KIND_LIGHT), (std::vector<cUnit*>{&light}));
    EXPECT_FALSE(scene.getLightTree()->collisionTreeHasRoot());
    light.setLocal(true);
    // Setting the bit does not touch the tree; the light is inserted when the next update sees it
    // as local.
    EXPECT_EQ(light.mTreeRecord.mpNode, nullptr);
    scene.update();
    EXPECT_EQ(bucket(sScene::KIND_LOCAL_LIGHT), (std::vector<cUnit*>{&light}));
    ASSERT_NE(light.mTreeRecord.mpNode, nullptr);
    EXPECT_EQ(scene.getLightTree()->getLeafNum(), 1u);
    // The leaf points back to its light, which is how a hit in the tree can be turned into the
    // light itself.
    EXPECT_EQ(static_cast<cDynamicBVHCollision::Node*>(light.mTreeRecord.mpNode)->getUserData(), &light);

    // Not drawable any more: out of the tree; drawable again: back in.
    light.setDisplaySwitch(false);
    scene.update();
    EXPECT_EQ(light.mTreeRecord.mpNode, nullptr);
    EXPECT_FALSE(scene.getLightTree()->collisionTreeHasRoot());
    light.setDisplaySwitch(true);
    scene.update();
    EXPECT_NE(light.mTreeRecord.mpNode, nullptr);

    // Without the trees nothing is maintained; a deleted light leaves.
    scene.mUseBVH = false;
    {
        TestLight late(true);
        scene.update();
        EXPECT_EQ(late.mTreeRecord.mpNode, nullptr);
    }
    // The light from the inner block removed itself when it was destroyed, leaving the first one.
    EXPECT_EQ(scene.getUnitNum(), 1u);
}

TEST_F(SceneTest, OnlyPointAndLineWindsEnterTheWindTree) {
    uGrassWindPoint point;
    uGrassWindLine line;
    uGrassWindGlobal global;
    uGrassWindDirection direction;
    for (cUnit* u : std::vector<cUnit*>{&point, &line, &global, &direction}) activate(*u);
    scene.update();
    // The global wind shares the bucket with point and line but has no place in the tree, hence
    // three entries here and two leaves below.
    EXPECT_EQ(scene.getBucket(sScene::KIND_WIND).count, 3u);
    EXPECT_EQ(bucket(sScene::KIND_DIRECTIONAL_WIND), (std::vector<cUnit*>{&direction}));
    EXPECT_EQ(scene.getWindTree()->getLeafNum(), 2u);
    EXPECT_NE(point.mTreeRecord.mpNode, nullptr);
    EXPECT_EQ(point.mTreeRecord.mTree, sScene::TREE_WIND);
    EXPECT_NE(line.mTreeRecord.mpNode, nullptr);
}

TEST_F(SceneTest, MoveNodeTakesTheLockOnlyForAChangedBox) {
    TestLight light(true);
    scene.update();
    // The lock count stands in for work done on the tree: if it does not rise, the tree was not
    // changed.
    const u32 locks = scene.getTreeLockCount();
    scene.update();  // same box
    VxAABB box;
    light.getBoundingBox(&box);
    box.minpos.w = 7.0f;  // the fourth lanes are not compared
    scene.moveNode(box, &light.mTreeRecord);
    EXPECT_EQ(scene.getTreeLockCount(), locks);
    light.place({5.0f, 0.0f, 0.0f, 1.0f}, 1.0f);
    scene.update();
    // One moved light costs one lock. Its new box starts at 5 - 1 = 4 on the x axis.
    EXPECT_EQ(scene.getTreeLockCount(), locks + 1);
    EXPECT_FLOAT_EQ(static_cast<cDynamicBVHCollision::Node*>(light.mTreeRecord.mpNode)->mAABB.minpos.x, 4.0f);

    // A record with tree number 2 belongs to neither tree. It borrows a live node and is given the
    // old, different box, so nothing but the check on the tree number can keep that node
    // unchanged.
    SceneTreeRecord odd{2, light.mTreeRecord.mpNode, 0};
    scene.moveNode(box, &odd);
    scene.removeBounds(&odd);
    EXPECT_EQ(odd.mpNode, light.mTreeRecord.mpNode);
    EXPECT_EQ(scene.getTreeLockCount(), locks + 1);
}

TEST_F(SceneTest, ResetEmptiesListAndTrees) {
    TestLight light(true);
    uGrassWindPoint wind;
    activate(wind);
    scene.update();
    scene.reset();
    EXPECT_EQ(scene.getUnitNum(), 0u);
    // The records inside the units are cleared too, so a later move or removal cannot follow a
    // pointer to a node that is gone.
    EXPECT_EQ(light.mTreeRecord.mpNode, nullptr);
    EXPECT_EQ(wind.mTreeRecord.mpNode, nullptr);
    EXPECT_FALSE(scene.getLightTree()->collisionTreeHasRoot());
    EXPECT_FALSE(scene.getWindTree()->collisionTreeHasRoot());
}

TEST(SceneGroups, NameTables) {
    const sScene::GroupName* lights = sScene::getLightGroupNames();
    // Entry n carries the value 1 << n, so entry 31 is 0x80000000. The null name after the last
    // entry marks the end of the table for code that walks it.
    EXPECT_STREQ(lights[31].name, "GROUP_31");
    EXPECT_EQ(lights[31].value, 0x80000000u);
    EXPECT_EQ(lights[32].name, nullptr);
    EXPECT_STREQ(sScene::getWindGroupNames()[7].name, "GROUP_7");
    EXPECT_EQ(sScene::getWindGroupNames()[8].name, nullptr);
}

}  // namespace

}  // namespace registry_test
