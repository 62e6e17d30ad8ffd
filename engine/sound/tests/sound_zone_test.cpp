// Sound zones: the layout a zone unit builds, its listener's stored
// position, and the hit bits of each element latched frame by frame as the
// listener moves in and out.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/VxPropertyList.h"
#include "engine/scene/uCoord.h"
#include "engine/sound/uSoundZoneBase.h"
#include "engine/zone/ShapeInfo.h"
#include "engine/zone/cLayoutElement.h"
#include "engine/zone/rZone.h"
#include "engine/zone/sZone.h"

namespace sound_zone_test {

namespace {

// A zone unit with a marking listener, as generators and triggers have.
class TestZone : public uSoundZoneBase {
public:
    cSoundZoneListener* getZoneListener() override { return &mListener; }
    // One frame in the zones' order: the parent's matrix, latch, follow,
    // query, then what the caller checks; the matrix kept last.
    void frame() {
        takeParentMatrix();
        latchZoneHits();
        followParent();
        if (sZone::getInstance()) sZone::getInstance()->query(&mListener);
        keepParentMatrix();
    }
    cSoundZoneHitListener mListener;
};

// Two spheres of radius 50, around (0, 50, 0) and (200, 50, 0), in groups
// 4 and 5.
rZone* twoSpheres() {
    auto* z = new rZone();
    z->mFlags |= rZone::FLAG_SHARED_POOL;
    for (int i = 0; i < 2; ++i) {
        auto e = std::make_unique<nZone::cLayoutElement>();
        e->setShapeType(nZone::ShapeInfoBase::TYPE_SPHERE);
        e->getShapeInfo()->setCenterPos({200.0f * static_cast<f32>(i), 50.0f, 0.0f, 0.0f});
        e->mGroupID = 4 + i;
        e->mIndex = static_cast<u32>(z->mElements.size());
        z->mGlobalList.push_back(e->mIndex);
        z->mElements.push_back(std::move(e));
    }
    return z;
}

struct SoundZone : ::testing::Test {
    void SetUp() override { zone = twoSpheres(); }
    void TearDown() override {
        system.reset();
        zone->release();
    }
    u32 hits(TestZone& unit, u32 element) {
        cSoundLayoutInfo* info = uSoundZoneBase::getLayoutInfo(unit.getZoneLayout()->getElement(element));
        return info ? info->mZoneHit : 0xFFFFFFFFu;
    }
    sZone system;
    rZone* zone = nullptr;
};

TEST_F(SoundZone, HitBitsFollowTheListenerFrameByFrame) {
    TestZone unit;
    unit.mListener.mPriorityRuleType = cZoneListener::RULE_ALL;
    unit.setZoneResource(zone);
    ASSERT_NE(unit.getZoneLayout(), nullptr);
    struct Step {
        f32 x;
        u32 want0, want1;  // bits of the two elements after the frame's query
    };
    const Step steps[] = {
        {0.0f, 1, 0},  // enters the first
        {10.0f, 3, 0},  // still inside: now and latched
        {200.0f, 2, 1},  // moves to the second: the first keeps the latch one frame
        {500.0f, 0, 2},  // outside both
        {500.0f, 0, 0},
    };
    for (const Step& s : steps) {
        unit.setListenerPos({s.x, 50.0f, 0.0f, 7.0f});
        unit.frame();
        EXPECT_EQ(hits(unit, 0), s.want0) << "at " << s.x;
        EXPECT_EQ(hits(unit, 1), s.want1) << "at " << s.x;
    }
    // At the start of the next frame bit 0 moves to bit 1 until the query.
    unit.setListenerPos({0.0f, 50.0f, 0.0f, 0.0f});
    unit.frame();
    unit.latchZoneHits();
    EXPECT_EQ(hits(unit, 0), 2u);
    // Pass bits latch like a hit.
    uSoundZoneBase::getLayoutInfo(unit.getZoneLayout()->getElement(1))->mZoneHit = cSoundLayoutInfo::HIT_PASS_B;
    unit.latchZoneHits();
    EXPECT_EQ(hits(unit, 1), 2u);
}

TEST_F(SoundZone, LayoutListenerAndGroups) {
    TestZone unit;
    VxVector4 p;
    unit.setListenerPos({1.0f, 2.0f, 3.0f, 9.0f});
    unit.getListenerPos(&p);
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.z, 3.0f);
    EXPECT_EQ(p.w, 0.0f);
    EXPECT_EQ(unit.getZoneLayout(), nullptr);
    unit.setZoneResource(nullptr);
    EXPECT_EQ(unit.mLayoutIndex, static_cast<s32>(uSoundZoneBase::kNoLayout));
    unit.latchZoneHits();  // nothing to latch

    unit.setZoneResource(zone);
    const s32 first = unit.mLayoutIndex;
    ASSERT_NE(first, static_cast<s32>(uSoundZoneBase::kNoLayout));
    EXPECT_EQ(system.getLayoutCount(), 1u);
    unit.setZoneResource(zone);  // replaces its layout
    EXPECT_EQ(system.getLayoutCount(), 1u);
    cZoneLayout* layout = unit.getZoneLayout();
    ASSERT_NE(layout, nullptr);
    for (u32 i = 0; i < layout->getElementCount(); ++i) {
        const cSoundLayoutInfo* info = uSoundZoneBase::getLayoutInfo(layout->getElement(i));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->mpOwner, layout->getElement(i));
        EXPECT_EQ(info->getContentsIndex(0), -1);
    }
    EXPECT_EQ(unit.findElementGroupManager(nullptr), nullptr);
    EXPECT_EQ(unit.findGroupManager(99), nullptr);

    uSoundZoneBase plain;  // no listener
    plain.getListenerPos(&p);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_EQ(plain.getZoneLayout(), nullptr);
}

// A zone on a parent: its spheres move with the parent's matrix, from the
// stored layout each time (not from where they were), and only in a frame
// whose matrix differs from the one they last moved with.
TEST_F(SoundZone, AZoneWithAParentModelMovesItsShapesWithTheParent) {
    TestZone unit;
    unit.mListener.mPriorityRuleType = cZoneListener::RULE_ALL;
    unit.setZoneResource(zone);
    cZoneLayout* layout = unit.getZoneLayout();
    ASSERT_NE(layout, nullptr);
    auto centreX = [&](u32 element) { return layout->getElement(element)->getShapeInfo()->getCenterPos().x; };
    auto hitAt = [&](f32 x) {
        unit.setListenerPos({x, 50.0f, 0.0f, 0.0f});
        unit.frame();
        return (hits(unit, 0) & cSoundLayoutInfo::HIT_NOW) != 0;
    };

    // Without a parent nothing moves, whatever the joint number says.
    unit.mParentJntNo = 3;
    EXPECT_TRUE(hitAt(0.0f));
    EXPECT_EQ(centreX(0), 0.0f);

    uCoord parent;
    parent.mPos = {1000.0f, 0.0f, 0.0f, 1.0f};
    parent.updateLocalMatrix();
    parent.updateWorldMatrix();
    unit.ParentModel = &parent;
    // The first frame compares against the identity: the shapes move.
    EXPECT_FALSE(hitAt(0.0f));
    EXPECT_EQ(centreX(0), 1000.0f);
    EXPECT_EQ(centreX(1), 1200.0f);
    EXPECT_TRUE(hitAt(1000.0f));
    EXPECT_EQ(zone->getElement(0)->getShapeInfo()->getCenterPos().x, 0.0f) << "the stored layout stays";

    // A parent that stands still leaves the shapes alone: moved by hand,
    // a sphere stays where it was put.
    layout->getElement(0)->getShapeInfo()->setCenterPos({-500.0f, 50.0f, 0.0f, 0.0f});
    unit.frame();
    EXPECT_EQ(centreX(0), -500.0f);
    // Any change of the matrix places them again from the stored layout.
    parent.mPos = {1000.0f, 0.0f, 30.0f, 1.0f};
    parent.updateLocalMatrix();
    parent.updateWorldMatrix();
    unit.frame();
    EXPECT_EQ(centreX(0), 1000.0f);
    EXPECT_EQ(layout->getElement(0)->getShapeInfo()->getCenterPos().z, 30.0f);

    // A parent that dies is let go in the third pass; the shapes stay.
    parent.kill();
    unit.movePassC();
    EXPECT_EQ(unit.ParentModel, nullptr);
    unit.frame();
    EXPECT_EQ(centreX(0), 1000.0f);
}

TEST_F(SoundZone, TheParentIsAPropertyBeforeTheUnitsOwn) {
    TestZone unit;
    VxPropertyList list;
    unit.registerProperties(&list);
    ASSERT_GE(list.getCount(), 2u);
    EXPECT_STREQ(list.getAt(0)->getName(), "ParentModel");
    EXPECT_EQ(list.getAt(0)->getType(), static_cast<u32>(VX_TYPE_CLASSREF));
    EXPECT_STREQ(list.getAt(1)->getName(), "mParentJntNo");
    EXPECT_EQ(unit.mParentJntNo, 255);
}

TEST_F(SoundZone, DestructionReleasesTheLayout) {
    {
        TestZone unit;
        unit.setZoneResource(zone);
        EXPECT_EQ(system.getLayoutCount(), 1u);
    }
    EXPECT_EQ(system.getLayoutCount(), 0u);
}

}  // namespace

}  // namespace sound_zone_test
