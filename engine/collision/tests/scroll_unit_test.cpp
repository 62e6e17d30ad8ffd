// The scroll collider unit: its default element, the element operations,
// the move matrix set through its property and through auto-sync with an
// owner, the owner's death, the scroll group properties and the origin
// shift.

#include <gtest/gtest.h>

#include <memory>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/core/VxPropertyList.h"
#include "engine/scene/uCoord.h"

namespace scroll_unit_test {

namespace {

VxMatrix translation(float x, float y, float z) {
    VxMatrix m = vxIdentity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

TEST(ScrollUnitTest, DefaultElementAndElementOperations) {
    uScrollCollisionGeometry u;
    ASSERT_EQ(u.getGeometryCount(), 1u);
    const VxGeometry* g = u.getGeometryConst(0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->getType(), VxGeometry::TYPE_SPHERE);
    EXPECT_EQ(static_cast<const VxGeomSphere*>(g)->mSphere.r, 100.0f);
    EXPECT_TRUE(u.isGeometryActive(0));
    EXPECT_EQ(u.getGeometryInfoConst(0)->Attribute, 0x3fffffffu);
    EXPECT_FALSE(u.getDraw());

    u.getGeometryInfo(0)->setType(VxGeometry::TYPE_AABB);
    const auto* box = static_cast<const VxGeomAABB*>(u.getGeometryConst(0));
    ASSERT_EQ(box->getType(), VxGeometry::TYPE_AABB);
    EXPECT_EQ(box->mAABB.minpos.x, -100.0f);
    EXPECT_EQ(box->mAABB.maxpos.z, 100.0f);
    u.getGeometryInfo(0)->setType(42);  // no fitted shape: kept
    EXPECT_EQ(u.getGeometryConst(0)->getType(), VxGeometry::TYPE_AABB);

    u.setGeometryCount(3);
    EXPECT_EQ(u.getGeometryInfoConst(2)->mElementIndex, 2u);
    EXPECT_EQ(u.getGeometryInfoConst(2)->mpOwner, &u);
    u.setGeometryCount(2);
    EXPECT_EQ(u.getGeometryCount(), 2u);
    EXPECT_EQ(u.getGeometryConst(2), nullptr);
    EXPECT_EQ(u.getGeometryBounds(5), nullptr);
    EXPECT_EQ(u.getGeometryAttributes(5), nullptr);
    EXPECT_FALSE(u.isGeometryActive(5));
    const u32 block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    u.getGeometryInfo(1)->setAttributes(block);
    EXPECT_EQ(u.getGeometryAttributes(1)[4], 5u);

    // The box covers the active elements only.
    u.getGeometryInfo(1)->Active = false;
    u.updateBounds();
    EXPECT_EQ(u.getBounds().maxpos.x, 100.0f);
}

TEST(ScrollUnitTest, DefaultAttributeFromTheSystem) {
    auto system = std::make_unique<sCollision::System>();
    system->mAttributeAll = 0x1234u;
    uScrollCollisionGeometry u;
    EXPECT_EQ(u.getGeometryInfoConst(0)->Attribute, 0x1234u);
}

TEST(ScrollUnitTest, MoveMatrixProperty) {
    uScrollCollisionGeometry u;
    VxPropertyList list;
    u.registerProperties(&list);
    VxProperty* move = list.findByName("MoveMatrix");
    ASSERT_NE(move, nullptr);
    VxMatrix nearly = vxIdentity();
    nearly.m[3][0] = 1e-8f;
    move->setMatrix(nearly);
    EXPECT_FALSE(u.mFlgReserveMatrixSet);
    u.updateCollision();
    EXPECT_FALSE(u.isMoveMatrixSet());

    move->setMatrix(translation(5, 0, 0));
    EXPECT_TRUE(u.mFlgReserveMatrixSet);
    u.updateCollision();
    EXPECT_TRUE(u.isMoveMatrixSet());
    EXPECT_TRUE(u.isMoveMatrixStop());
    EXPECT_EQ(u.getBounds().minpos.x, -95.0f);

    list.findByName("ScrollGroup")->setU32(0x0c);
    EXPECT_EQ(u.getScrollGroupIndex(), 2);
    EXPECT_EQ(u.mFilter.mGroupMask, 4u);
    list.findByName("ScrollGroupIndex")->setU8(40);
    EXPECT_EQ(u.getScrollGroupIndex(), 40);
    EXPECT_EQ(u.mFilter.mGroupMask, 1u);
    EXPECT_TRUE(u.matchesFilter(0x1, 0x1));
    EXPECT_FALSE(u.matchesFilter(0x1, 0x2));

    list.findByName("MatrixReset")->invoke();
    EXPECT_FALSE(u.isMoveMatrixSet());
}

TEST(ScrollUnitTest, AutoSyncFollowsTheOwner) {
    uCoord owner;
    uScrollCollisionGeometry u;
    u.setOwner(&owner);
    u.mFlgAutoSync = true;
    u.mFlgAutoSyncEnableMove = true;

    // At the exact origin with no rotation: no matrix at all.
    u.reserveMatrix(translation(1, 0, 0), true);
    u.updateCollision();
    u.updateCollision();
    EXPECT_FALSE(u.isMoveMatrixSet());

    // The first placement after the matrix was cleared is a rest; the next
    // change of place is a swept move.
    owner.mPos = VxVector4{0, 1, 0, 0};
    u.updateCollision();
    EXPECT_TRUE(u.isMoveMatrixSet());
    owner.mPos = VxVector4{0, 3, 0, 0};
    u.updateCollision();
    EXPECT_FALSE(u.isMoveMatrixStop());
    EXPECT_EQ(u.getBounds().maxpos.y, 103.0f);
    // Standing still flips the matrix to stop once and keeps the place.
    u.updateCollision();
    EXPECT_TRUE(u.isMoveMatrixStop());
    EXPECT_EQ(u.getBounds().maxpos.y, 103.0f);
}

TEST(ScrollUnitTest, DiesWithItsOwner) {
    {
        uCoord owner;
        uScrollCollisionGeometry u;
        u.setOwner(&owner);
        owner.kill();
        u.updateCollision();
        EXPECT_EQ(u.getState(), cUnit::STATE_DYING);
    }
    {
        uScrollCollisionGeometry u;
        auto owner = std::make_unique<uCoord>();
        u.setOwner(owner.get());
        owner.reset();  // deleted without dying first
        u.updateCollision();
        EXPECT_EQ(u.getState(), cUnit::STATE_DYING);
    }
    {
        // Without the owner link in force a missing owner is ignored.
        uScrollCollisionGeometry u;
        u.clearOwner();
        u.updateCollision();
        EXPECT_EQ(u.getState(), cUnit::STATE_NEW);
    }
}

TEST(ScrollUnitTest, ShiftOrigin) {
    uScrollCollisionGeometry u;
    u.shiftOrigin(VxVector4{1, 2, 3, 0}, VxVector4{1, 2, 3, 0});
    EXPECT_EQ(static_cast<const VxGeomSphere*>(u.getGeometryConst(0))->mSphere.mCenterY, 2.0f);
    uCoord owner;
    u.setOwner(&owner);
    u.shiftOrigin(VxVector4{1, 2, 3, 0}, VxVector4{1, 2, 3, 0});
    EXPECT_EQ(static_cast<const VxGeomSphere*>(u.getGeometryConst(0))->mSphere.mCenterY, 2.0f);
}

}  // namespace

}  // namespace scroll_unit_test
