// Segment queries against scroll colliders: the element hit in the
// collider's frame and carried back, the contact code with its scroll mark,
// the element's attribute word, and the switches and exclusions that keep a
// collider out of the query.

#include <gtest/gtest.h>

#include <memory>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/scene/sUnit.h"

namespace scroll_segment_test {

using sCollision::Param;
using sCollision::System;
using sCollision::TriangleInfo;

namespace {

VxMatrix translation(float x, float y, float z) {
    VxMatrix m = vxIdentity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

class ScrollSegmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSys = std::make_unique<System>();
        mUnits = sUnit::create<sUnit>();
        mUnit = new uScrollCollisionGeometry();
        auto* box = new VxGeomAABB();
        box->mAABB = VxAABB{{-1, -1, -1, 0}, {1, 1, 1, 0}};
        mUnit->getGeometryInfo(0)->setGeometry(box);
        ASSERT_TRUE(mUnits->addUnit(0, mUnit, 0));
        mUnits->update();  // start-up registers it
        frame();
    }
    void TearDown() override {
        mUnits.reset();
        mSys.reset();
    }
    void frame() {
        mSys->preStep();
        mSys->update();
    }
    s32 down(float x, TriangleInfo* out = nullptr, const Param& param = Param()) {
        const VxVector4 seg[2] = {{x, 10, 0, 1}, {x, -10, 0, 1}};
        return mSys->checkLineSegment(seg, 0, out, param);
    }

    std::unique_ptr<System> mSys;
    std::unique_ptr<sUnit> mUnits;
    uScrollCollisionGeometry* mUnit = nullptr;
};

TEST_F(ScrollSegmentTest, HitsTheElementAndMarksTheCode) {
    TriangleInfo hit;
    EXPECT_EQ(down(0, &hit), System::CONTACT_GROUND | System::CONTACT_DYNAMIC);
    EXPECT_NEAR(hit.mHitPos.y, 1.0f, 1e-5f);
    EXPECT_NEAR(hit.mPlane.y, 1.0f, 1e-3f);
    EXPECT_EQ(hit.mDynamicObject, mUnit);
    EXPECT_EQ(down(5), 0);

    // The element's attribute word forces the class.
    mUnit->getGeometryInfo(0)->Attribute = 0x4u;
    mSys->mWallAttrMask = 0x4u;
    EXPECT_EQ(down(0), System::CONTACT_FORCED_WALL | System::CONTACT_DYNAMIC);
}

TEST_F(ScrollSegmentTest, MovedColliderIsHitWhereItIs) {
    mUnit->reserveMatrix(translation(10, 0, 0), true);
    frame();
    EXPECT_EQ(down(0), 0);
    TriangleInfo hit;
    ASSERT_NE(down(10, &hit), 0);
    EXPECT_NEAR(hit.mHitPos.x, 10.0f, 1e-4f);
    EXPECT_NEAR(hit.mHitPos.y, 1.0f, 1e-5f);
}

TEST_F(ScrollSegmentTest, SwitchesAndExclusions) {
    struct Case {
        const char* what;
        void (*apply)(Param&, uScrollCollisionGeometry*);
    } cases[] = {
        {"scroll switch off", [](Param& p, uScrollCollisionGeometry*) { p.mTestDynamic = 0; }},
        {"kinds without scroll bit", [](Param& p, uScrollCollisionGeometry*) { p.mKindMask = 7; }},
        {"excluded collider",
         [](Param& p, uScrollCollisionGeometry* u) {
             p.mExcludeKind = 2;
             p.mExcludeObject = u;
         }},
        {"other group", [](Param& p, uScrollCollisionGeometry*) { p.mScrGroupMask = 2; }},
        {"attribute mask", [](Param& p, uScrollCollisionGeometry*) { p.mAttributeMask = 0; }},
    };
    for (const Case& k : cases) {
        Param param;
        k.apply(param, mUnit);
        EXPECT_EQ(down(0, nullptr, param), 0) << k.what;
    }
    // Another exclusion kind for the same object does not exclude it.
    Param other;
    other.mExcludeKind = 1;
    other.mExcludeObject = mUnit;
    EXPECT_NE(down(0, nullptr, other), 0);
    // An element switched off, or the collider's move switch off.
    mUnit->getGeometryInfo(0)->Active = false;
    EXPECT_EQ(down(0), 0);
    mUnit->getGeometryInfo(0)->Active = true;
    mUnit->setMove(false);
    EXPECT_EQ(down(0), 0);
}

}  // namespace

}  // namespace scroll_segment_test
