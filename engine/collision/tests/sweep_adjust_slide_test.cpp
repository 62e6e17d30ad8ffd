// The sphere and capsule sweeps: free motion, stopping on the ground (and
// settling back when the contact came at once), sliding along a wall, the
// pass limit, the hold rule, pushing out of a face the shape starts in, the
// face-list forms and scroll colliders.

#include <gtest/gtest.h>

#include <memory>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/scene/sUnit.h"
#include "testing/CollisionMeshSupport.h"

namespace sweep_adjust_slide_test {

using namespace collision_test;
using sCollision::Param;
using sCollision::System;

namespace {

// A wall in the plane x = x0 facing -x, spanning y and z from -5 to 5.
rCollisionWriter::Part bigWall(float x0, u32 attribute = 1) {
    rCollisionWriter::Part p;
    p.mVertices = {{x0, -5, -5, 0}, {x0, -5, 5, 0}, {x0, 5, 5, 0}, {x0, 5, -5, 0}};
    p.mTriangles = {{{0, 1, 2}, attribute}, {{0, 2, 3}, attribute}};
    return p;
}

VxSphere ball(float r) {
    VxSphere s;
    s.pos = VxVector4{0, 0, 0, r};
    return s;
}

VxVector4 at(float x, float y, float z) { return VxVector4{x, y, z, 0}; }

class SweepAdjustTest : public ::testing::Test {
protected:
    void TearDown() override {
        mSys.reset();
        for (rCollision* m : mMeshes) m->release();
    }
    s32 add(const std::vector<rCollisionWriter::Part>& parts) {
        rCollision* mesh = makeMesh(parts);
        EXPECT_NE(mesh, nullptr);
        mMeshes.push_back(mesh);
        return mSys->registerSbc(mesh, -1, 0, true, 0);
    }
    u32 sphere(VxVector4 from, VxVector4& to, const Param& param = Param(), float r = 0.5f) {
        return mSys->sweepSphere(to, from, ball(r), param);
    }

    std::unique_ptr<System> mSys = std::make_unique<System>();
    std::vector<rCollision*> mMeshes;
};

}  // namespace

TEST_F(SweepAdjustTest, FreeMotionKeepsTheTarget) {
    add({floorPart(0, 0, 0, 10)});
    VxVector4 to = at(3, 4, 1);
    EXPECT_EQ(sphere(at(0, 4, 0), to), 0u);
    EXPECT_FLOAT_EQ(to.x, 3.0f);
    EXPECT_FLOAT_EQ(to.y, 4.0f);
    EXPECT_FLOAT_EQ(to.z, 1.0f);
    EXPECT_FLOAT_EQ(to.w, 0.0f);
}

TEST_F(SweepAdjustTest, DropOntoGroundStopsAboveItOrSettlesBack) {
    add({floorPart(0, 0, 0, 10, 1)});
    mSys->mGroundAttrMask = 1;
    VxVector4 to = at(0, -1, 0);
    const u32 r = sphere(at(0, 2, 0), to);
    EXPECT_EQ(r & 0xFFu, 129u);
    // Stopped just short of the contact and lifted by the skin distance.
    EXPECT_NEAR(to.y, 0.5f + 0.1f + 0.01f, 1e-3f);
    EXPECT_NEAR(to.x, 0.0f, 1e-5f);

    // A contact within the settle time of the motion keeps the start.
    VxVector4 near = at(0, -1, 0);
    EXPECT_EQ(sphere(at(0, 0.55f, 0), near) & 0xFFu, 129u);
    EXPECT_NEAR(near.y, 0.55f, 1e-5f);
}

TEST_F(SweepAdjustTest, DiagonalIntoWallSlidesAlongIt) {
    add({bigWall(3)});
    VxVector4 to = at(6, 1, 3);
    const u32 r = sphere(at(0, 1, 0), to);
    EXPECT_TRUE(r & System::CONTACT_WALL);
    EXPECT_LT(to.x, 2.5f);
    EXPECT_GT(to.x, 2.3f);
    EXPECT_NEAR(to.z, 3.0f, 0.02f);
    EXPECT_NEAR(to.y, 1.0f, 1e-4f);
}

TEST_F(SweepAdjustTest, PassLimitEndsTheSweepAtTheLimitingPass) {
    add({bigWall(3)});
    Param one;
    one.mPassLimit = 1;
    VxVector4 to = at(6, 1, 3);
    sphere(at(0, 1, 0), to, one);
    // The first contact pass reaches the limit: no slide along the wall.
    EXPECT_NEAR(to.z, 2.4f * 0.5f, 0.05f);
    EXPECT_LT(to.x, 2.5f);

    // Without a limit the slide runs as with the default.
    Param unlimited;
    unlimited.mPassLimit = 0;
    VxVector4 free = at(6, 1, 3);
    sphere(at(0, 1, 0), free, unlimited);
    EXPECT_NEAR(free.z, 3.0f, 0.02f);
}

TEST_F(SweepAdjustTest, HoldRuleReturnsTheStartWhenTheResultStaysNearIt) {
    add({bigWall(3)});
    struct Case {
        u32 kind;
        float cosine;
        float radiusSq;
        bool held;
    };
    const Case cases[] = {
        {0, 1.0f, 0.25f, false},
        {0x20000000u, 1.0f, 0.25f, true},
        {0x20000000u, 1.0f, 0.0f, false},
        {0x20000000u, -1.0f, 0.25f, false},
    };
    for (const Case& c : cases) {
        Param param;
        param.mJudgeKind = c.kind;
        param.mHoldCosine = c.cosine;
        param.mHoldRadiusSq = c.radiusSq;
        VxVector4 to = at(3.5f, 1, 0.2f);
        sphere(at(2.3f, 1, 0), to, param);
        if (c.held) {
            EXPECT_FLOAT_EQ(to.x, 2.3f) << c.kind << " " << c.radiusSq;
            EXPECT_FLOAT_EQ(to.z, 0.0f);
        } else {
            EXPECT_NE(to.z, 0.0f) << c.kind << " " << c.cosine << " " << c.radiusSq;
        }
    }
}

TEST_F(SweepAdjustTest, StartInsideAFaceIsPushedOut) {
    add({floorPart(0, 0, 0, 10)});
    for (s32 budget : {3, 0}) {
        Param param;
        param.mRePushBudget = budget;
        VxVector4 to = at(1, 0.2f, 0);
        const u32 r = sphere(at(0, 0.2f, 0), to, param);
        EXPECT_NE(r, 0u) << budget;
        EXPECT_GE(to.y, 0.5f) << budget;
    }
}

TEST_F(SweepAdjustTest, CapsuleLandsOnTheFloor) {
    add({floorPart(0, 0, 0, 10)});
    mSys->mGroundAttrMask = 1;
    const VxCapsule lying{at(-1, 0, 0), at(1, 0, 0), 0.25f};
    VxVector4 to = at(0, -1, 0);
    const u32 r = mSys->sweepCapsule(to, at(0, 2, 0), lying, Param());
    EXPECT_EQ(r & 0xFFu, 129u);
    EXPECT_GT(to.y, 0.25f);
    EXPECT_LT(to.y, 0.5f);

    // Standing, its lower end is what lands.
    const VxCapsule standing{at(0, -1, 0), at(0, 1, 0), 0.25f};
    VxVector4 down = at(0, -1, 0);
    mSys->sweepCapsule(down, at(0, 4, 0), standing, Param());
    EXPECT_GT(down.y, 1.25f);
    EXPECT_LT(down.y, 1.5f);
}

TEST_F(SweepAdjustTest, FaceListFormsSearchOnlyTheListedFaces) {
    add({floorPart(0, 0, 0, 10)});
    mSys->mGroundAttrMask = 1;
    VxGeomAABB box;
    box.mAABB = VxAABB{at(-2, -1, -2), at(2, 3, 2)};
    sCollision::SbcInfoList list;
    list.clear();
    ASSERT_GT(mSys->checkShape(box, &list, Param()), 0);
    VxVector4 inList = at(0, -1, 0), whole = at(0, -1, 0);
    EXPECT_EQ(mSys->sweepSphereInList(inList, at(0, 2, 0), ball(0.5f), &list, Param()), sphere(at(0, 2, 0), whole));
    EXPECT_FLOAT_EQ(inList.y, whole.y);
    list.release();

    // An empty list holds nothing to hit.
    sCollision::SbcInfoList empty;
    empty.clear();
    VxVector4 through = at(0, -1, 0);
    const VxCapsule seg{at(0, 0, 0), at(0, 0, 0), 0.5f};
    EXPECT_EQ(mSys->sweepCapsuleInList(through, at(0, 2, 0), seg, &empty, Param()), 0u);
    EXPECT_FLOAT_EQ(through.y, -1.0f);
}

TEST(SweepAdjustScrollTest, ScrollColliderIsAPrimitiveContact) {
    auto sys = std::make_unique<System>();
    std::unique_ptr<sUnit> units = sUnit::create<sUnit>();
    auto* unit = new uScrollCollisionGeometry();
    auto* box = new VxGeomAABB();
    box->mAABB = VxAABB{{-2, -1, -2, 0}, {2, 1, 2, 0}};
    unit->getGeometryInfo(0)->setGeometry(box);
    ASSERT_TRUE(units->addUnit(0, unit, 0));
    units->update();
    sys->preStep();
    sys->update();

    VxVector4 to{0, -2, 0, 0};
    const u32 r = sys->sweepSphere(to, VxVector4{0, 4, 0, 0}, ball(0.5f), Param());
    EXPECT_TRUE(r & System::CONTACT_DYNAMIC);
    EXPECT_TRUE(r & System::CONTACT_GROUND);
    EXPECT_GT(to.y, 1.4f);
    EXPECT_LT(to.y, 1.8f);
    units.reset();
    sys.reset();
}

TEST_F(SweepAdjustTest, ProbeSegmentClassesJoinTheResult) {
    add({floorPart(0, 0, 0, 10)});
    struct Case {
        VxVector4 probeStart, probeEnd;
        u32 hit1;
        bool rewritten;
    };
    // A probe through the floor finds ground; one above it finds nothing and
    // the judging mode of the private copy is rewritten.
    const Case cases[] = {
        {at(0, 1, 0), at(0, -1, 0), 1, false},
        {at(0, 5, 0), at(0, 4, 0), 0, true},
    };
    for (const Case& c : cases) {
        Param param;
        param.mHitMode = 1;
        param.mSegmentStart = c.probeStart;
        param.mSegmentEnd = c.probeEnd;
        VxVector4 to = at(0, -1, 0);
        const u32 r = sphere(at(0, 2, 0), to, param);
        EXPECT_EQ((r >> 20) & 0xFu, c.hit1);
        EXPECT_EQ((r & 0x400u) != 0, c.rewritten);
        EXPECT_EQ(param.mJudgeKind, 0u);
        EXPECT_GT(to.y, 0.5f);
    }
}

}  // namespace sweep_adjust_slide_test
