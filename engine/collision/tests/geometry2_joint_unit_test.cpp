// The joint-group geometry unit: picking a group of the resource by unique
// ID or index, and mirroring the world shapes into a collider node.

#include <gtest/gtest.h>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/cGeometryJoint.h"
#include "engine/collision/rGeometry2.h"
#include "engine/collision/uGeometry3.h"

namespace geometry2_joint_unit_test {

namespace {

// Group i holds i + 1 spheres; unique ID 0 names group 1, ID 1 group 0.
rGeometry3* twoGroups() {
    auto* resource = new rGeometry3;
    for (u32 g = 0; g < 2; ++g) {
        auto* group = new nCollision::cGeometryJointGroup;
        group->ID = 100 + g;
        VxGeomSphere sphere;
        sphere.mSphere.pos = VxVector4{1, 0, 0, 0.5f};
        for (u32 i = 0; i <= g; ++i) group->addGeometry(&sphere, true);
        resource->mGroupArray.push(group);
    }
    resource->resizeUniqueID(2);
    resource->setUniqueID(1, 0);
    resource->setUniqueID(0, 1);
    return resource;
}

TEST(Geometry2JointUnitTest, PicksGroupsByUniqueIdOrIndex) {
    rGeometry3* resource = twoGroups();
    {
        uGeometry3 unit;
        unit.setResource(resource);
        unit.setUseGroupID(0);
        EXPECT_EQ(unit.mGeometryGroup.getGeometryNum(), 2u);
        // An ID the resource lacks is ignored.
        unit.setUseGroupID(7);
        EXPECT_EQ(unit.mUseGroupID, 0);
        EXPECT_EQ(unit.mGeometryGroup.getGeometryNum(), 2u);
        // The index is stored but only used in index mode.
        unit.setUseGroupIndex(0);
        EXPECT_EQ(unit.mUseGroupIndex, 0);
        EXPECT_EQ(unit.mGeometryGroup.getGeometryNum(), 2u);
        unit.mFlgUseGroupID = false;
        unit.restoreGeometry();
        EXPECT_EQ(unit.mGeometryGroup.getGeometryNum(), 1u);
        // The same resource again changes nothing.
        unit.mGeometryGroup.clearGeometry();
        unit.setResource(resource);
        EXPECT_EQ(unit.mGeometryGroup.getGeometryNum(), 0u);
    }
    resource->release();
}

TEST(Geometry2JointUnitTest, ColliderNodeMirrorsTheWorldShapes) {
    rGeometry3* resource = twoGroups();
    {
        uGeometry3 unit;
        unit.setResource(resource);
        unit.setUseGroupID(0);
        auto* node = new nCollision::cCollisionNodeObject;
        VxGeomSphere extra;
        for (int i = 0; i < 3; ++i) node->addGeometryExpansion(&extra, 0x7, 9, nullptr, true, false);
        unit.setColliderNode(node);
        unit.move();
        ASSERT_EQ(node->getGeometryNum(), 2u);
        for (s32 i = 0; i < 2; ++i) {
            nCollision::cGeometryJoint* geometry = unit.mGeometryGroup.getJointGeometry(i);
            ASSERT_NE(geometry->mpAttachGeometry, nullptr);
            EXPECT_EQ(node->getGeometryShape(i), geometry->mpAttachGeometry);
            EXPECT_EQ(node->getGeometryUserPtr(i), geometry);
            EXPECT_EQ(node->getGeometryAttribute(i), 0x7u);
        }
        EXPECT_EQ(node->Owner, &unit.mGeometryGroup);
    }
    resource->release();
}

}  // namespace

}  // namespace geometry2_joint_unit_test
