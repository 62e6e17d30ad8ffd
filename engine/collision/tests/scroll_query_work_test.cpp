// Segment queries through the query work record: which faces the variants
// of the triangle test accept (sides, segments in the face's plane, points
// just outside an edge, ties), the broad-phase shape of long and short
// segments, the kinds mask and switches that keep candidates out, and the
// acceptance rule of scroll-element hits.

#include <gtest/gtest.h>

#include <memory>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/sCollisionQueryWork.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/scene/sUnit.h"
#include "testing/CollisionMeshSupport.h"

namespace scroll_query_work_test {

using namespace collision_test;
using sCollision::Param;
using sCollision::System;
using sCollision::TriangleInfo;

namespace {

VxVector4 at(float x, float y, float z) { return VxVector4{x, y, z, 1}; }

class ScrollQueryWorkTest : public ::testing::Test {
protected:
    void TearDown() override {
        mUnits.reset();
        mSys.reset();
        for (rCollision* m : mMeshes) m->release();
    }
    s32 add(const std::vector<rCollisionWriter::Part>& parts) {
        rCollision* mesh = makeMesh(parts);
        EXPECT_NE(mesh, nullptr);
        mMeshes.push_back(mesh);
        return mSys->registerSbc(mesh, -1, 0, true, 0);
    }
    s32 segment(VxVector4 a, VxVector4 b, u8 mode = 0, const Param& param = Param(), TriangleInfo* out = nullptr) {
        const VxVector4 seg[2] = {a, b};
        return mSys->checkLineSegment(seg, mode, out, param);
    }
    uScrollCollisionGeometry* addScrollBox(VxAABB box) {
        if (!mUnits) mUnits = sUnit::create<sUnit>();
        auto* unit = new uScrollCollisionGeometry();
        auto* shape = new VxGeomAABB();
        shape->mAABB = box;
        unit->getGeometryInfo(0)->setGeometry(shape);
        EXPECT_TRUE(mUnits->addUnit(0, unit, 0));
        mUnits->update();
        mSys->preStep();
        mSys->update();
        return unit;
    }

    std::unique_ptr<System> mSys = std::make_unique<System>();
    std::unique_ptr<sUnit> mUnits;
    std::vector<rCollision*> mMeshes;
};

}  // namespace

TEST_F(ScrollQueryWorkTest, TriangleVariantsBySideAndParallelEdges) {
    add({floorPart(0, 0, 0, 1)});
    // From below: only the two-sided test (mode 0) hits.
    EXPECT_EQ(segment(at(0.5f, -2, -0.5f), at(0.5f, 2, -0.5f), 0), 1);
    EXPECT_EQ(segment(at(0.5f, -2, -0.5f), at(0.5f, 2, -0.5f), 1), 0);
    EXPECT_EQ(segment(at(0.5f, 2, -0.5f), at(0.5f, -2, -0.5f), 1), 1);

    // A segment lying in the face's plane across an edge: only the edge
    // variant, and only when it comes within 0.001 squared of an edge.
    Param edge;
    edge.mAltTriangleTest = 1;
    const VxVector4 a = at(-3, 0, 0.5f), b = at(3, 0, 0.5f);
    EXPECT_EQ(segment(a, b, 0, Param()), 0);
    TriangleInfo hit;
    EXPECT_NE(segment(a, b, 0, edge, &hit), 0);
    EXPECT_NEAR(hit.mHitPos.x, -1.0f, 1e-4f);
    EXPECT_EQ(segment(at(-3, 0.1f, 0.5f), at(3, 0.1f, 0.5f), 0, edge), 0);
}

TEST_F(ScrollQueryWorkTest, PointJustOutsideAnEdgeStillCounts) {
    add({floorPart(0, 0, 0, 1)});
    // Outside by 0.02 along x: the area term is -0.04, above -0.1.
    EXPECT_EQ(segment(at(1.02f, 2, 0.5f), at(1.02f, -2, 0.5f)), 1);
    EXPECT_EQ(segment(at(1.2f, 2, 0.5f), at(1.2f, -2, 0.5f)), 0);
}

TEST_F(ScrollQueryWorkTest, LongAndShortSegmentsFindTheSameHit) {
    add({floorPart(0, 0, 0, 2)});
    for (float length : {2999.0f, 3001.0f}) {
        TriangleInfo hit;
        EXPECT_EQ(segment(at(0.5f, length / 2, 0.5f), at(0.5f, -length / 2, 0.5f), 0, Param(), &hit), 1) << length;
        EXPECT_NEAR(hit.mHitPos.y, 0.0f, 1e-3f) << length;
    }
}

TEST_F(ScrollQueryWorkTest, KindsMaskSwitchesAndExclusionsKeepCandidatesOut) {
    add({floorPart(0, 0, 0, 5)});
    uScrollCollisionGeometry* unit = addScrollBox(VxAABB{{-1, 1, -1, 0}, {1, 2, 1, 0}});
    const VxVector4 a = at(0, 10, 0), b = at(0, -10, 0);
    TriangleInfo hit;
    ASSERT_EQ(segment(a, b, 0, Param(), &hit), System::CONTACT_GROUND | System::CONTACT_DYNAMIC);
    EXPECT_NEAR(hit.mHitPos.y, 2.0f, 1e-4f);

    // Kinds 8: no collision objects, the scroll collider still.
    Param scrollOnly;
    scrollOnly.mKindMask = Param::KIND_DYNAMIC;
    EXPECT_EQ(segment(at(3, 10, 0), at(3, -10, 0), 0, scrollOnly), 0);
    EXPECT_NE(segment(a, b, 0, scrollOnly), 0);
    // The scroll switch off: the floor below answers.
    Param noScroll;
    noScroll.mTestDynamic = 0;
    ASSERT_EQ(segment(a, b, 0, noScroll, &hit), System::CONTACT_GROUND);
    EXPECT_NEAR(hit.mHitPos.y, 0.0f, 1e-4f);

    // The excluded owner is never hit; an excluded object only for its kind.
    VxObject owner;
    unit->setOwner(&owner);
    Param notOwner;
    notOwner.setExcludeOwner(&owner);
    EXPECT_EQ(segment(a, b, 0, notOwner) & System::CONTACT_DYNAMIC, 0);
    Param wrongKind;
    wrongKind.mExcludeKind = 3;
    wrongKind.mExcludeObject = unit;
    EXPECT_NE(segment(a, b, 0, wrongKind) & System::CONTACT_DYNAMIC, 0);
    Param rightKind = wrongKind;
    rightKind.mExcludeKind = 2;
    EXPECT_EQ(segment(a, b, 0, rightKind) & System::CONTACT_DYNAMIC, 0);

    // An inactive element is skipped although its box is met.
    unit->getGeometryInfo(0)->Active = false;
    EXPECT_EQ(segment(a, b, 0, Param()), System::CONTACT_GROUND);
}

TEST(ScrollQueryRuleTest, BetterHitRule) {
    struct Case {
        float bestDistance, bestFraction, newDistance, newFraction;
        bool better;
    };
    const float none = kVxFloatMax;
    const Case cases[] = {
        {none, none, 0.0f, 0.5f, true},  // the first hit
        {0.0f, 0.5f, 0.0f, 0.4f, true},  // nearer
        {0.0f, 0.5f, 0.0f, 0.5f, false},  // a tie keeps the first
        {0.3f, 0.0f, 0.2f, 0.0f, true},  // inside: the smaller distance
        {0.3f, 0.0f, 0.4f, 0.0f, false},
        {0.3f, 0.0f, 0.1f, 0.2f, true},  // a kept start hit yields to a smaller distance
    };
    for (const Case& c : cases)
        EXPECT_EQ(sCollision::isBetterHit(c.bestDistance, c.bestFraction, c.newDistance, c.newFraction), c.better)
            << c.bestDistance << " " << c.bestFraction << " " << c.newDistance << " " << c.newFraction;
}

}  // namespace scroll_query_work_test
