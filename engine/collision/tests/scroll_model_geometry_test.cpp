// Model geometry as a scroll collider: the owner's move-line rule, the
// scroll unit built on the next line with filter and attributes from the
// resource's add-ons, shapes copied while the list is active, and the
// owner's death.

#include <gtest/gtest.h>

#include <memory>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/rGeometry2.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/collision/uGeometry2.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/collision/uScrollCollisionGeometryGroupModel.h"
#include "engine/collision/uScrollCollisionGeometryModel.h"
#include "engine/model/uModel.h"
#include "engine/scene/sUnit.h"

namespace scroll_model_geometry_test {

namespace {

// Two spheres; the second carries an attribute block, the list a filter
// when asked.
rGeometry2* resourceOf(bool addons) {
    auto* resource = new rGeometry2;
    auto* list = new rGeometry2::cGeometryArray;
    VxGeomSphere sphere;
    // The fourth component is the radius. The centre at x = 1 lets the tests tell a shape moved
    // with its owner (10 + 1 = 11) from one placed at the owner's origin.
    sphere.mSphere.pos = VxVector4{1, 0, 0, 0.5f};
    // Both entries are the same sphere in the same place, so only the attributes set below tell
    // them apart.
    list->addGeometry(&sphere, true);
    list->addGeometry(&sphere, true);
    if (addons) {
        auto* attributes = new nCollision::cScrGeometryParam;
        // Words 0 and 2 are set and word 1 is left alone, so a copy that shifted the words would
        // show.
        attributes->mAttributes[0] = 0x11;
        attributes->mAttributes[2] = 0x22;
        list->getEntry(1)->setAddonObject(attributes);
        auto* filter = new nCollision::cScrGeometryGroupParam;
        filter->mFilter.mScrType = 0x4;
        // Index 3 stands for group mask 1 << 3, which the filter checks use.
        filter->mFilter.setGroupIndex(3);
        list->setAddonObject(filter);
    }
    resource->mpGeometry = list;
    return resource;
}

class ScrollModelGeometryTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSys = std::make_unique<sCollision::System>();
        mUnits = sUnit::create<sUnit>();
        mModel = new uModel;
        mLate = new uModel;
        mUnit = new uScrollCollisionGeometryModel;
        ASSERT_TRUE(mUnits->addUnit(0, mModel, 0));
        ASSERT_TRUE(mUnits->addUnit(1, mUnit, 0));
        ASSERT_TRUE(mUnits->addUnit(1, mLate, 0));
        mUnits->update();
    }
    void TearDown() override {
        // The units go first, so that whatever they do on destruction still finds the collision
        // system.
        mUnits.reset();
        mSys.reset();
    }

    std::unique_ptr<sCollision::System> mSys;
    std::unique_ptr<sUnit> mUnits;
    uModel* mModel = nullptr;
    uModel* mLate = nullptr;
    uScrollCollisionGeometryModel* mUnit = nullptr;
};

TEST_F(ScrollModelGeometryTest, OwnerOnTheSameLineIsIgnored) {
    rGeometry2* resource = resourceOf(false);
    mUnit->setResource(resource);
    mUnit->setOwnerModel(mLate);
    EXPECT_EQ(mUnit->getOwnerModel(), nullptr);
    EXPECT_FALSE(mUnit->mFlgRegistOwner);
    EXPECT_EQ(mUnit->getScrollUnit(), nullptr);
    resource->release();
}

TEST_F(ScrollModelGeometryTest, BuildsScrollUnitAndCopiesShapes) {
    for (bool addons : {false, true}) {
        rGeometry2* resource = resourceOf(addons);
        // A new unit for each pass keeps attributes and filter of one resource from leaking into
        // the other's checks.
        auto* unit = new uScrollCollisionGeometryModel;
        ASSERT_TRUE(mUnits->addUnit(1, unit, 0));
        unit->setResource(resource);
        // With the resource already set, this call builds the scroll unit at once; the checks up
        // to the first move() rely on that.
        unit->setOwnerModel(mModel);
        ASSERT_EQ(unit->getOwnerModel(), mModel);
        uScrollCollisionGeometry* scroll = unit->getScrollUnit();
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->getMoveLine(), 2u);
        EXPECT_EQ(scroll->getOwner(), unit);
        ASSERT_EQ(scroll->getGeometryCount(), 2u);
        // Without an attribute block, word 0 falls back to 0x3FFFFFFF and word 2 to 0.
        EXPECT_EQ(scroll->getGeometryAttributes(1)[0], addons ? 0x11u : 0x3FFFFFFFu);
        EXPECT_EQ(scroll->getGeometryAttributes(1)[2], addons ? 0x22u : 0u);
        EXPECT_EQ(scroll->getScrollGroupIndex(), 0u);  // the index is not copied with the masks
        // With add-ons the filter takes type 0x4 in group bit 3 and refuses type 0x2. Without them
        // the default filter takes type 0x2 in group bit 0 but does not cover bit 3, so the two
        // results swap.
        EXPECT_EQ(scroll->matchesFilter(0x4, 1u << 3), addons);
        EXPECT_EQ(scroll->matchesFilter(0x2, addons ? 1u << 3 : 1u), !addons);

        mModel->mPos = VxVector4{10, 0, 0, 1};
        // The test never runs the owner's own move, so its matrices are brought up to date by hand
        // before the collider reads them.
        mModel->updateLocalMatrix();
        mModel->updateWorldMatrix();
        unit->move();
        EXPECT_TRUE((scroll->getFlags() & cUnit::FLAG_MOVE) != 0);
        ASSERT_NE(scroll->getGeometry(0), nullptr);
        ASSERT_EQ(scroll->getGeometry(0)->getType(), static_cast<u32>(VxGeometry::TYPE_SPHERE));
        EXPECT_FLOAT_EQ(static_cast<const VxGeomSphere*>(scroll->getGeometry(0))->mSphere.pos.x, 11.0f);

        // An inactive list stops the copies and the scroll unit's move.
        unit->getGeometryUnit()->setListActive(false);
        mModel->mPos = VxVector4{20, 0, 0, 1};
        mModel->updateLocalMatrix();
        mModel->updateWorldMatrix();
        unit->move();
        EXPECT_TRUE((scroll->getFlags() & cUnit::FLAG_MOVE) == 0);
        // The shape keeps its last copied place, 11, instead of following the owner to 21.
        EXPECT_FLOAT_EQ(static_cast<const VxGeomSphere*>(scroll->getGeometry(0))->mSphere.pos.x, 11.0f);
        resource->release();
    }
}

TEST_F(ScrollModelGeometryTest, KillsItselfWhenTheOwnerDies) {
    rGeometry2* resource = resourceOf(false);
    mUnit->setResource(resource);
    mUnit->setOwnerModel(mModel);
    ASSERT_NE(mUnit->getScrollUnit(), nullptr);
    mUnit->move();
    EXPECT_TRUE(mUnit->isActive());
    mModel->kill();
    // The owner's death is noticed by polling: nothing is checked between kill() and this move(),
    // which puts the unit into its dying state.
    mUnit->move();
    EXPECT_EQ(mUnit->getState(), static_cast<u32>(cUnit::STATE_DYING));
    resource->release();
}

}  // namespace

namespace {

TEST_F(ScrollModelGeometryTest, GroupModelBuildsOneScrollColliderPerList) {
    auto* group = new rGeometry2Group;
    for (int i = 0; i < 3; ++i) {
        rGeometry2* list = resourceOf(false);
        // Each list is linked both ways, to its group here and into the group's array below. The
        // lists are not released singly; the test lets go of the group alone.
        list->setParent(group);
        group->mGeometryResourceArray.push(list);
    }
    auto* unit = new uScrollCollisionGeometryGroupModel;
    ASSERT_TRUE(mUnits->addUnit(1, unit, 0));
    unit->setResource(group);
    unit->setOwnerModel(mModel);
    // Setting the owner builds one model unit per list at once, before any move().
    ASSERT_EQ(unit->getModelUnitCount(), 3u);
    for (u32 i = 0; i < 3; ++i) {
        uScrollCollisionGeometryModel* model = unit->getModelUnit(i);
        ASSERT_NE(model, nullptr);
        EXPECT_TRUE(model->mFlgGroupMode);
        // The parent link and the group flag mark a model unit as driven by the group unit.
        EXPECT_EQ(model->mpParentUnit, unit);
        ASSERT_NE(model->getScrollUnit(), nullptr);
        EXPECT_EQ(model->getScrollUnit()->getMoveLine(), 2u);
        EXPECT_EQ(model->getScrollUnit()->getGeometryCount(), 2u);
    }
    unit->move();
    EXPECT_TRUE(unit->isActive());
    // The group unit follows the same rule as a single collider: it starts dying in its first move
    // after the owner's death.
    mModel->kill();
    unit->move();
    EXPECT_EQ(unit->getState(), static_cast<u32>(cUnit::STATE_DYING));
    group->release();
}

}  // namespace

}  // namespace scroll_model_geometry_test
