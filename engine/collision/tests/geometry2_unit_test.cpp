// Geometry units: a unit's own copy of a list, its owner's death, origin
// shifts; the group unit growing and shrinking with its resource.

#include <gtest/gtest.h>

#include <vector>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/rGeometry2.h"
#include "engine/collision/uGeometry2.h"
#include "engine/collision/uGeometry2Group.h"
#include "engine/model/uModel.h"

namespace geometry2_unit_test {

namespace {

VxVector4 v3(float x, float y, float z) { return VxVector4{x, y, z, 0.0f}; }

// A list resource of one sphere at x with radius 1.
rGeometry2* sphereList(f32 x) {
    // The radius is not set: the shape's default of 1 is what the shift test reads back. The
    // caller releases the resource or hands it to a group.
    auto* resource = new rGeometry2;
    auto* list = new rGeometry2::cGeometryArray;
    VxGeomSphere sphere;
    sphere.mSphere.pos = VxVector4{x, 0, 0, 1.0f};
    list->addGeometry(&sphere, true);
    resource->mpGeometry = list;
    return resource;
}

// List i has its sphere at x = i, so a unit bound to the wrong list is noticed. The parent is set
// by hand, as no load does it here.
rGeometry2Group* groupOf(u32 n) {
    auto* group = new rGeometry2Group;
    for (u32 i = 0; i < n; ++i) {
        rGeometry2* list = sphereList(static_cast<f32>(i));
        list->setParent(group);
        group->mGeometryResourceArray.push(list);
    }
    return group;
}

// The cast is unchecked and just the first shape is looked at; both are fine for lists from
// sphereList, which hold a single sphere.
const VxSphere& sphereOf(uGeometry2& unit) {
    return static_cast<VxGeomSphere*>(unit.mGeometryArray.getGeometryShape(0))->mSphere;
}

TEST(Geometry2UnitTest, UnitCopiesItsListAndDiesWithItsOwner) {
    rGeometry2* resource = sphereList(2.0f);
    {
        // Locals end in reverse order, so the unit goes before its owner; the next block turns
        // this round.
        uModel owner;
        uGeometry2 unit;
        unit.setOwner(&owner);
        ASSERT_TRUE(unit.setResource(resource));
        ASSERT_EQ(unit.getGeometryCount(), 1u);
        EXPECT_NE(unit.mGeometryArray.getGeometryShape(0), resource->mpGeometry->getGeometryShape(0));
        EXPECT_EQ(unit.mGeometryArray.getModel(), &owner);
        EXPECT_EQ(unit.mGeometryArray.getEntry(0)->mpAttachModel, &owner);

        unit.move();
        EXPECT_EQ(unit.getState(), static_cast<u32>(cUnit::STATE_NEW));
        owner.kill();
        // The unit looks at its owner during move, so the state is read after another move, not
        // straight after the kill.
        unit.move();
        EXPECT_EQ(unit.getState(), static_cast<u32>(cUnit::STATE_DYING));
    }
    {
        // An owner deleted outright counts as dead too.
        uGeometry2 unit;
        {
            uModel owner;
            unit.setOwner(&owner);
        }
        unit.move();
        EXPECT_EQ(unit.getState(), static_cast<u32>(cUnit::STATE_DYING));
    }
    {
        // No owner at all: the unit lives on.
        uGeometry2 unit;
        unit.move();
        EXPECT_EQ(unit.getState(), static_cast<u32>(cUnit::STATE_NEW));
    }
    resource->release();
}

TEST(Geometry2UnitTest, ShiftOriginMovesOrRestoresTheShapes) {
    rGeometry2* resource = sphereList(2.0f);
    {
        uGeometry2 unit;
        unit.setResource(resource);
        // The first vector is the step, the second the origin's total shift: x goes from 2 to 2 +
        // 1 = 3 and, after the next step, to 3.5.
        unit.shiftOrigin(v3(1, 2, 3), v3(1, 2, 3));
        EXPECT_EQ(sphereOf(unit).pos.x, 3.0f);
        EXPECT_EQ(sphereOf(unit).pos.z, 3.0f);
        unit.shiftOrigin(v3(0.5f, 0, 0), v3(1.5f, 2, 3));
        EXPECT_EQ(sphereOf(unit).pos.x, 3.5f);
        // Back at zero: the authored place exactly, whatever the offset says.
        unit.shiftOrigin(v3(-1.4f, -2, -3), v3(0, 0, 0));
        // Adding the last step would give 3.5 - 1.4 = 2.1; a total of zero brings back 2.0
        // instead, so rounding from many shifts does not build up.
        EXPECT_EQ(sphereOf(unit).pos.x, 2.0f);
        EXPECT_EQ(sphereOf(unit).pos.y, 0.0f);
        EXPECT_EQ(sphereOf(unit).r, 1.0f);

        // With an owner model the shapes follow the model instead.
        uModel owner;
        unit.setOwner(&owner);
        // Adding the step would move x to 9; it stays 2.
        unit.shiftOrigin(v3(7, 0, 0), v3(7, 0, 0));
        EXPECT_EQ(sphereOf(unit).pos.x, 2.0f);
    }
    resource->release();
}

TEST(Geometry2UnitTest, GroupFollowsTheCountOfItsResource) {
    uModel owner;
    uGeometry2Group group;
    group.setOwner(&owner);
    rGeometry2Group* five = groupOf(5);
    rGeometry2Group* three = groupOf(3);
    rGeometry2Group* none = groupOf(0);

    ASSERT_TRUE(group.setResource(five));
    ASSERT_EQ(group.getUnitCount(), 5u);
    std::vector<uGeometry2*> first;
    for (u32 i = 0; i < 5; ++i) {
        uGeometry2* unit = group.getUnit(i);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->getParentGroup(), &group);
        EXPECT_EQ(unit->mOwnerSystem.getOwner(), &owner);
        EXPECT_EQ(unit->getResource(), five->getGeometry(i));
        EXPECT_EQ(sphereOf(*unit).pos.x, static_cast<f32>(i));
        first.push_back(unit);
    }

    // Shrinking from five to three keeps the first three unit objects and gives them new
    // resources, which the pointers kept in first prove. first[3] and first[4] are not looked at
    // again, as those units have left the group.
    ASSERT_TRUE(group.setResource(three));
    ASSERT_EQ(group.getUnitCount(), 3u);
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(group.getUnit(i), first[i]);
        EXPECT_EQ(group.getUnit(i)->getResource(), three->getGeometry(i));
    }

    // The units move with the group (serially below the minimum count).
    group.move();
    EXPECT_EQ(group.getState(), static_cast<u32>(cUnit::STATE_NEW));

    // A group resource with no lists and no resource at all are both accepted and both leave no
    // units.
    ASSERT_TRUE(group.setResource(none));
    EXPECT_EQ(group.getUnitCount(), 0u);

    ASSERT_TRUE(group.setResource(nullptr));
    EXPECT_EQ(group.getUnitCount(), 0u);

    owner.kill();
    // The group itself follows the owner, even with no units left in it.
    group.move();
    EXPECT_EQ(group.getState(), static_cast<u32>(cUnit::STATE_DYING));

    five->release();
    three->release();
    none->release();
}

}  // namespace

}  // namespace geometry2_unit_test
