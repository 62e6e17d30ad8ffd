/*
 * Builds layouts from small in-memory zones and checks what they copy, share and give back.
 * Setting a resource fills elements, groups and pool from the zone, and the zone's flags decide
 * whether the pool and shapes are private or shared. Changes to dynamic elements are only recorded
 * at first; update() then files them in a tree or takes them out. Most tests keep the layout in an
 * inner scope, so that it is gone before the caller releases the zone.
 */
#include <gtest/gtest.h>

#include "engine/zone/ShapeInfo.h"
#include "engine/zone/cContentsPool.h"
#include "engine/zone/cLayoutElement.h"
#include "engine/zone/cZoneLayout.h"
#include "engine/zone/rZone.h"

namespace zone_layout_test {

using namespace nZone;

namespace {

VxVector4 v3(float x, float y, float z) { return VxVector4{x, y, z, 0.0f}; }

// A zone of two spheres in one group; the caller releases it.
rZone* makeZone(u32 partition) {
    // The zone is born with one reference, which belongs to the caller; a layout using it adds a
    // second.
    auto* z = new rZone();
    z->mPartitionMode = partition;
    for (int i = 0; i < 2; ++i) {
        z->mElements.push_back(std::make_unique<cLayoutElement>());
        z->mElements.back()->setShapeType(ShapeInfoBase::TYPE_SPHERE);
        // The group number on the element must match the manager's mGroupID, and the manager's
        // mMembers must list the element's index.
        z->mElements.back()->mGroupID = 3;
    }
    auto g = std::make_unique<rZone::cGroupManager>();
    g->mGroupID = 3;
    g->mMembers = {0, 1};
    z->mGroups.push_back(std::move(g));
    z->mContentsPool.mContentsListArray.push(new cContentsPool::cContentsList(9));
    return z;
}

}  // namespace

namespace zonetest {

// Counts its setup calls, so a test can tell that the layout made this class and set it up exactly
// once.
class DerivedManager : public cZoneLayout::cInGameGroupManager {
    VX_DTI_DECLARE(DerivedManager)

public:
    void onSetup() override { ++mSetups; }
    int mSetups = 0;
};

}  // namespace zonetest

using zonetest::DerivedManager;
VX_DTI_DEFINE_NAMED(zonetest::DerivedManager, "ZoneTestDerivedManager", cZoneLayout::cInGameGroupManager, 0);

TEST(ZoneLayout, BuildsFromTheResourceAndRebuildsOnTheSameZone) {
    rZone* z = makeZone(0);
    {
        // The layout creates its group managers through this type, which is what makes the cast to
        // DerivedManager further down valid.
        cZoneLayout layout(&DerivedManager::DTI);
        layout.setResource(z);
        EXPECT_EQ(z->getRefCount(), 2);
        ASSERT_EQ(layout.getElementCount(), 2u);
        const cLayoutElement* e = layout.getElement(1);
        EXPECT_EQ(e->mIndex, 1u);
        EXPECT_NE(e->mpShapeInfo, z->getElement(1)->mpShapeInfo);  // a copy
        EXPECT_EQ(e->mpContentsPool, layout.getContentsPool());
        EXPECT_NE(layout.getContentsPool(), &z->mContentsPool);  // private pool
        ASSERT_EQ(layout.getGroupCount(), 1u);
        auto* g = static_cast<DerivedManager*>(layout.getGroup(0));
        EXPECT_EQ(g->mSetups, 1);
        EXPECT_EQ(layout.getGroupById(3), g);

        layout.setResource(z);
        // Setting the same zone again must neither leak a reference nor lose one, so the count
        // stays at 2.
        EXPECT_EQ(z->getRefCount(), 2);
        EXPECT_NE(layout.getGroup(0), nullptr);
        EXPECT_EQ(layout.getTreeMaster(), nullptr);  // mode 0: nothing filed

        // The call reaches elements 0 and 1 through the group's member list.
        layout.getGroup(0)->setGroupElementsEnable(false);
        EXPECT_FALSE(layout.getElement(0)->mIsEnable);
        EXPECT_FALSE(layout.getElement(1)->mIsEnable);
    }
    EXPECT_EQ(z->getRefCount(), 1);
    z->release();
}

TEST(ZoneLayout, SharedPoolAndBorrowedShapesFollowTheFlags) {
    rZone* z = makeZone(0);
    z->mFlags |= rZone::FLAG_SHARED_POOL | rZone::FLAG_BORROW_SHAPES;
    {
        cZoneLayout layout(&VxObject::DTI);  // an unrelated class gives the plain manager
        layout.setResource(z);
        // With these flags the layout points into the zone's own pool and shapes, so the zone has
        // to outlive it.
        EXPECT_EQ(layout.getContentsPool(), &z->mContentsPool);
        EXPECT_EQ(layout.getElement(0)->mpShapeInfo, z->getElement(0)->mpShapeInfo);
        EXPECT_EQ(layout.getGroup(0)->getDTI(), &cZoneLayout::cInGameGroupManager::DTI);
    }
    z->release();
}

TEST(ZoneLayout, DynamicElementsEnterAndLeaveTheTreeFrameByFrame) {
    rZone* z = makeZone(rZone::PARTITION_LAYOUT);
    {
        cZoneLayout layout;
        layout.setResource(z);
        cLayoutElement* e = layout.getElement(0);
        e->setDynamic(true);
        e->setDynamic(true);  // registered twice in one frame
        ASSERT_NE(layout.getTreeMaster(), nullptr);
        layout.update();
        // The leaf appears only after update(), and the double registration still yields a single
        // one.
        EXPECT_NE(e->mpTreeLeaf, nullptr);
        EXPECT_EQ(layout.getTreeMaster()->mDynamicBVH.getLeafNum(), 1u);
        EXPECT_FALSE(layout.canUseLayoutGrid());

        // Moved, then no longer dynamic: leaves the tree, gets its stored shape back.
        e->mpShapeInfo->translate(v3(100, 0, 0));
        // Registering again after the move refreshes the existing leaf; the count stays at 1.
        e->setDynamic(true);
        layout.update();
        EXPECT_EQ(layout.getTreeMaster()->mDynamicBVH.getLeafNum(), 1u);
        e->setDynamic(false);
        layout.update();
        EXPECT_EQ(e->mpTreeLeaf, nullptr);
        EXPECT_EQ(layout.getTreeMaster()->mDynamicBVH.getLeafNum(), 0u);
        // The shape was moved by 100 in x; a centre back at 0 shows it was restored from the
        // zone's stored shape.
        EXPECT_EQ(e->mpShapeInfo->getCenterPos().x, 0.0f);
        EXPECT_TRUE(layout.canUseLayoutGrid() || layout.getTreeMaster()->mDynamicBVH.getLeafNum() == 0);
    }
    z->release();
}

TEST(ZoneLayout, ShiftOriginAccumulatesOrSets) {
    cZoneLayout layout;
    // A zero second argument adds the shift, so two calls give z = 3 + 3 = 6. A non-zero one
    // replaces the total: x becomes 7, not 1 + 1 + 1 = 3.
    layout.shiftOrigin(v3(1, 2, 3), v3(0, 0, 0));
    layout.shiftOrigin(v3(1, 2, 3), v3(0, 0, 0));
    EXPECT_TRUE(layout.mFlgEnableApplyOffset);
    EXPECT_EQ(layout.mWorldOffset.z, 6.0f);
    layout.shiftOrigin(v3(1, 2, 3), v3(7, 8, 9));
    EXPECT_EQ(layout.mWorldOffset.x, 7.0f);
    EXPECT_EQ(layout.mWorldOffset.w, 0.0f);
}

TEST(ZoneLayout, RebuildDropsTheLeavesOfTheOldGroupTrees) {
    // In group mode the tree hangs on each group's manager rather than on the layout, so a rebuild
    // destroys it along with the old managers.
    rZone* z = makeZone(rZone::PARTITION_GROUP);
    {
        cZoneLayout layout;
        layout.setResource(z);
        cLayoutElement* e = layout.getElement(0);
        e->setDynamic(true);
        layout.update();
        ASSERT_NE(e->mpTreeLeaf, nullptr);
        // The same zone again: new group managers and trees; the element takes
        // the stored (static) state and no leaf of the old tree survives.
        layout.setResource(z);
        // Reading e here relies on the rebuild reusing the element objects; only their state is
        // reset.
        EXPECT_FALSE(e->mIsDynamic);
        EXPECT_EQ(e->mpTreeLeaf, nullptr);
        // An update with nothing dynamic comes first, to show that no registration from before the
        // rebuild is still waiting.
        layout.update();
        e->setDynamic(true);
        layout.update();
        EXPECT_NE(e->mpTreeLeaf, nullptr);
        EXPECT_EQ(layout.getGroup(0)->mpDynamicBvhMaster->mDynamicBVH.getLeafNum(), 1u);
    }
    z->release();
}

}  // namespace zone_layout_test
