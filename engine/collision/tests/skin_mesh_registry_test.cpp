/*
 * Drives the skin mesh registry through registration, stepping and removal, and judges the outcome
 * by probing its tree at chosen x positions. The first test goes through the collision system,
 * where preStep and then update bring the tree in line with the units' boxes. The second calls a
 * bare registry directly, so it must flush removals itself.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/sCollisionSkinMesh.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/collision/uDynamicSbc.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/scene/sUnit.h"

namespace skin_mesh_registry_test {

namespace {

using sCollision::cSbcSkinMesh;

VxAABB box(float x) { return VxAABB{{x, 0, 0, 0}, {x + 1, 1, 1, 0}}; }

// The leaf box the tree holds for the unit, found by a query over everything.
struct Found {
    const void* user = nullptr;
    int count = 0;
};

int collect(void* context, const VxGeometry*, void* user, void*) {
    auto* f = static_cast<Found*>(context);
    f->user = user;
    ++f->count;
    return 0;
}

// The probe is inset by 0.25 on every side of box(x), so for x = 10 it spans 10.25 to 10.75 and
// cannot merely touch a box that ends at 10 or starts at 11.
int countAt(const cDynamicBVHCollision& tree, float x) {
    VxGeomAABB probe;
    probe.mAABB = VxAABB{{x + 0.25f, 0.25f, 0.25f, 0}, {x + 0.75f, 0.75f, 0.75f, 0}};
    Found f;
    tree.collisionTreeQuery(&probe, &f, collect, nullptr, false);
    return f.count;
}

TEST(SkinMeshRegistryTest, OnlyActiveMovingMeshesAreRefiled) {
    sCollision::System sys;
    auto units = sUnit::create<sUnit>();
    auto* moving = new uDynamicSbc();
    auto* parked = new uDynamicSbc();
    moving->mCollisionBox = box(0);
    parked->mCollisionBox = box(10);
    ASSERT_TRUE(units->addUnit(0, moving, 0));
    ASSERT_TRUE(units->addUnit(0, parked, 0));
    units->update();  // the manager makes them active
    ASSERT_EQ(moving->getState(), cUnit::STATE_ACTIVE);
    // Registered as a built mesh registers itself.
    moving->mpRegisterInfo = sys.mSkinMeshes.registerUnit(moving);
    parked->mpRegisterInfo = sys.mSkinMeshes.registerUnit(parked);
    sys.preStep();
    sys.update();
    const cSbcSkinMesh& meshes = sys.mSkinMeshes;
    ASSERT_EQ(meshes.getEntryNum(), 2u);
    EXPECT_EQ(countAt(meshes.getTree(), 0), 1);
    EXPECT_EQ(countAt(meshes.getTree(), 10), 1);

    // The parked one's move switch goes off: it keeps its old place.
    parked->setMove(false);
    moving->mCollisionBox = box(20);
    parked->mCollisionBox = box(30);
    sys.preStep();
    sys.update();
    // Both boxes changed, but only the moving unit's leaf follows: 20 is filled and 0 vacated,
    // while the parked unit is still found at 10 and not at 30.
    EXPECT_EQ(countAt(meshes.getTree(), 20), 1);
    EXPECT_EQ(countAt(meshes.getTree(), 0), 0);
    EXPECT_EQ(countAt(meshes.getTree(), 10), 1);
    EXPECT_EQ(countAt(meshes.getTree(), 30), 0);
    EXPECT_EQ(moving->mFlgMultiThread, false);

    moving->kill();
    // No update follows the kill: preStep alone has to drop both the entry and its leaf.
    sys.preStep();
    EXPECT_EQ(meshes.getEntryNum(), 1u);
    EXPECT_EQ(countAt(meshes.getTree(), 20), 0);
    units.reset();
}

TEST(SkinMeshRegistryTest, TakesOnlyDynamicMeshesAndDropsEarlyRemovals) {
    cSbcSkinMesh meshes;
    uScrollCollisionGeometry other;
    EXPECT_EQ(meshes.registerUnit(&other), nullptr);
    EXPECT_EQ(meshes.registerUnit(nullptr), nullptr);

    auto unit = std::make_unique<uDynamicSbc>();
    cSbcSkinMesh::cRegisterInfo* info = meshes.registerUnit(unit.get());
    ASSERT_NE(info, nullptr);
    // Removed before the registration was flushed: never filed.
    meshes.requestUnregister(info);
    meshes.flushUnregisters();
    // The unit is destroyed before update runs, so a registration still pending would leave the
    // registry with a dangling pointer.
    unit.reset();
    // Seeded with a nonzero value so that the check below can tell whether update changed it.
    meshes.mResetMark = 1;
    meshes.update();
    EXPECT_EQ(meshes.getEntryNum(), 0u);
    EXPECT_EQ(meshes.mResetMark, 1);  // nothing was left to register
}

}  // namespace

}  // namespace skin_mesh_registry_test
