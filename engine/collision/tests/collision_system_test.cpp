// The collision system: settings and contact classes, the registered
// objects and their trees, deferred requests applied by the update, and
// segment and shape queries against small hand-built scenes.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <thread>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/sCollisionQuery.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/collision/tests/CollisionTestSupport.h"
#include "engine/math/VxConstants.h"
#include "testing/CollisionMeshSupport.h"

namespace collision_system_test {

using namespace collision_test;
using sCollision::Param;
using sCollision::System;
using sCollision::TriangleInfo;

namespace {

// The translation sits in the fourth row, which means points are multiplied as row vectors.
VxMatrix translation(float x, float y, float z) {
    VxMatrix m = vxIdentity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// The set (0 to 4) whose tree of the group holds a leaf with the user
// pointer, or -1.
int setHolding(System& sys, u32 group, const void* user) {
    // A second matching leaf turns the result into 99, so expecting a set number also proves that
    // the pointer is held exactly once in that group.
    int found = -1;
    for (u32 set = 0; set < 5; ++set)
        for (Node* leaf : leaves(sys.getBroadPhase().getTree(set, group)))
            if (leaf->getUserData() == user) found = found == -1 ? static_cast<int>(set) : 99;
    return found;
}

// Gives each test a fresh system and keeps the meshes it registers. The tests mix two ways of
// changing the scene: the Now calls act at once, while the reserve calls wait for a frame.
class CollisionSystemTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The system goes first, so that it never outlives a mesh it was given by raw pointer.
        mSys.reset();
        for (rCollision* m : mMeshes) m->release();
    }
    // Registers a mesh of the parts in group 0 and returns its index.
    s32 add(const std::vector<rCollisionWriter::Part>& parts, u8 group = 0, u32 nodeKind = 2) {
        rCollision* mesh = makeMesh(parts, nodeKind);
        EXPECT_NE(mesh, nullptr);
        // The fixture keeps the mesh so that TearDown can release it. Passing true at registration
        // asks for a new slot even when a mesh is already registered.
        mMeshes.push_back(mesh);
        return mSys->registerSbc(mesh, -1, group, true, 0);
    }
    // Casts from y = 10 down to y = -10, so of several stacked floors the highest one is nearest.
    // The result is the contact class, or 0 when nothing is hit.
    s32 down(float x, float z, TriangleInfo* out = nullptr, const Param& param = Param()) {
        const VxVector4 seg[2] = {{x, 10, z, 1}, {x, -10, z, 1}};
        return mSys->checkLineSegment(seg, 0, out, param);
    }
    // One whole frame in the order the system expects. Queued moves, resets and unregistrations
    // take effect in here, not when they are requested.
    void frame() {
        mSys->preStep();
        mSys->update();
        mSys->postStep();
    }

    std::unique_ptr<System> mSys = std::make_unique<System>();
    std::vector<rCollision*> mMeshes;
};

}  // namespace

// ---- Settings ----

TEST_F(CollisionSystemTest, ConstructionTakesTheParametersOrTheirDefaults) {
    EXPECT_EQ(sCollision::getInstance(), mSys.get());
    EXPECT_EQ(mSys->mObjectCapacity, 256u);
    // A limit is the sine of 90 degrees minus the angle: 0.5 stands for a ground angle of 60
    // degrees and 0.17364818 for a wall angle of 80. The ceiling limit mirrors the wall limit.
    EXPECT_FLOAT_EQ(mSys->mGroundLimit, 0.5f);
    EXPECT_FLOAT_EQ(mSys->mWallLimit, 0.17364818f);
    EXPECT_FLOAT_EQ(mSys->mCeilingLimit, -0.17364818f);
    EXPECT_EQ(mSys->getPrevMatrixSlot(3), 2u);
    EXPECT_EQ(mSys->getCurMatrixSlot(3), 0u);
    EXPECT_EQ(mSys->getHitListPool().getBlockCount(), 157u);
    // The old system is destroyed before the next is made. Assigning the new one directly would
    // construct it first, and two systems would exist at once while destruction clears the global
    // instance.
    mSys.reset();
    EXPECT_EQ(sCollision::getInstance(), nullptr);
    sCollision::cSystemInitializeParam p;
    p.mObjectCapacity = 512;
    p.mMoveQueueReserve = 3;
    EXPECT_EQ(p.getTreeNodeReserve(0, 31), 3u);
    EXPECT_EQ(p.getTreeNodeReserve(0, 32), 0u);
    mSys = std::make_unique<System>(&p);
    EXPECT_EQ(mSys->mObjectCapacity, 512u);
    EXPECT_EQ(mSys->getMoveQueue().getSlot(0).mCapacity, 3u);
}

TEST_F(CollisionSystemTest, AnglesKeepTheGroundAngleAtMostTheWallAngle) {
    // A wall angle of 50 is below the default ground angle of 60, so the ground angle is pulled
    // down to 50 and its limit becomes sin 40, about 0.643.
    mSys->setWallAngle(50);
    EXPECT_FLOAT_EQ(mSys->mGroundAngle, 50);
    EXPECT_NEAR(mSys->mGroundLimit, std::sin(40 * kVxDegToRad), 1e-6f);
    // The other direction: a ground angle of 85 exceeds the wall angle of 50 and lifts it to 85,
    // giving a limit of sin 5, about 0.087.
    mSys->setGroundAngle(85);
    EXPECT_FLOAT_EQ(mSys->mWallAngle, 85);
    EXPECT_NEAR(mSys->mWallLimit, std::sin(5 * kVxDegToRad), 1e-6f);
}

TEST_F(CollisionSystemTest, SlopeJudgingFollowsItsModeTable) {
    // Normal Y values: ground, slope, wall (up-facing band), wall (down band), ceiling.
    const float ys[5] = {0.9f, 0.3f, 0.1f, -0.1f, -0.9f};
    // Results are 1 ground, 2 slope, 4 wall and 8 ceiling. With the default limits 0.5 and 0.174,
    // kind 0 gives the plain classes. Kind 1 counts slopes as ground, 2 counts ground as slope, 3
    // turns both into wall, and 5 turns only the slope into wall. Kinds 4 and 9 ignore the normal
    // altogether, and 0x10000 judges like 0.
    const struct {
        u32 kind;
        int expected[5];
    } rows[] = {
        {0, {1, 2, 4, 4, 8}},      {1, {1, 1, 4, 4, 8}}, {2, {2, 2, 4, 4, 8}},       {3, {4, 4, 4, 4, 8}},
        {4, {16, 16, 16, 16, 16}}, {5, {1, 4, 4, 4, 8}}, {0x10000, {1, 2, 4, 4, 8}}, {9, {2, 2, 2, 2, 2}},
    };
    for (const auto& r : rows)
        for (int i = 0; i < 5; ++i) EXPECT_EQ(mSys->judgeSlope(r.kind, ys[i]), r.expected[i]) << r.kind << " " << ys[i];
    // The normal points straight up, so only the attribute can change the class. With bit 31 set,
    // sharing a bit with the ground mask forces ground (0x80 + 1); otherwise slope is forced
    // (0x100 + 2), even for attribute 4, which is in the wall mask. Without bit 31, the wall mask
    // forces wall (0x200 + 4). Attribute 2 matches neither mask and keeps the plain 1.
    mSys->mGroundAttrMask = 1;
    mSys->mWallAttrMask = 4;
    const VxVector4 up{0, 1, 0, 0};
    EXPECT_EQ(mSys->judgeContact(0, up, 1 | 0x80000000u), 0x81);
    EXPECT_EQ(mSys->judgeContact(0, up, 0x80000004u), 0x102);
    EXPECT_EQ(mSys->judgeContact(0, up, 4), 0x204);
    EXPECT_EQ(mSys->judgeContact(0, up, 2), 1);
}

TEST(CollisionAttributeTest, AttributeMasksShareABitUnlessBit30Differs) {
    // Bits 0 to 29 are compared for a common bit, and the answer is inverted when bit 30 differs
    // between the two words. 0x40000001 against 1 shares bit 0 and is therefore refused; against 2
    // it shares nothing and is accepted. With bit 30 on both sides the inversion cancels out.
    const struct {
        u32 a, b;
        bool match;
    } cases[] = {
        {1, 1, true},
        {1, 2, false},
        {0x40000001u, 1, false},
        {0x40000001u, 2, true},
        {0x40000001u, 0x40000001u, true},
        {0x80000000u, 0x80000000u, false},  // bits 30 and 31 are not attribute bits
    };
    for (const auto& c : cases) EXPECT_EQ(System::testAttributeMask(c.a, &c.b), c.match) << c.a << " " << c.b;
}

TEST(CollisionParamTest, JudgeKindKeepsBit31OnlyWhenAskedAndCopiesKeepEverything) {
    Param p;
    // Bit 31 is a flag beside the kind: 0x80000001 becomes 0x80000002 when it is to be kept and
    // plain 2 when it is not.
    p.mJudgeKind = 0x80000001u;
    p.setJudgeKind(2, true);
    EXPECT_EQ(p.mJudgeKind, 0x80000002u);
    p.setJudgeKind(2, false);
    EXPECT_EQ(p.mJudgeKind, 2u);
    int owner = 0;
    p.setExcludeOwner(&owner);
    // Lambdas without captures convert to plain function pointers, which is what lets the copies
    // be compared for equality below.
    p.mHitCallback = [](VxObject*, const sCollision::SbcInfoBase*, u32) {};
    p.mFilterCallback = [](VxObject*, const sCollision::SbcInfo*, u32) { return true; };
    p.mWallPush = 1;
    p.mFrontSideOnly = 0;
    // The fourth component is given as 9 to show that it does not survive: the copy holds x, y and
    // z with w at 0.
    p.mSegmentEnd = {1, 2, 3, 9};
    const Param copy(p);
    EXPECT_EQ(copy.mExcludeOwner, &owner);
    EXPECT_EQ(copy.mHitCallback, p.mHitCallback);
    EXPECT_EQ(copy.mFilterCallback, p.mFilterCallback);
    EXPECT_EQ(copy.mWallPush, 1);
    EXPECT_EQ(copy.mFrontSideOnly, 0);
    EXPECT_EQ(copy.mSegmentEnd.z, 3.0f);
    EXPECT_EQ(copy.mSegmentEnd.w, 0.0f);
    // These two were never set here, so the copy shows their defaults: a type mask with all bits
    // but bit 31, and a pass limit of 10.
    EXPECT_EQ(copy.mScrTypeMask, 0x7fffffffu);
    EXPECT_EQ(copy.mPassLimit, 10);
}

TEST(CollisionHitTest, AClearedRecordNamesNothingAndPointsAtTheIdentity) {
    TriangleInfo hit;
    EXPECT_EQ(hit.mSbcIndex, -1);
    EXPECT_EQ(hit.mHeightFieldIndex, -1);
    EXPECT_EQ(hit.mHasMatrix, 0);
    EXPECT_EQ(hit.mMatrixStill, 1);
    // The matrix pointers have to be usable even without a hit, so that readers can transform
    // through them without testing for null first.
    for (const VxMatrix* m : {hit.mCurMatrix, hit.mCurMatrixInv, hit.mPrevMatrix, hit.mPrevMatrixInv}) {
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->m[0][0], 1.0f);
        EXPECT_EQ(m->m[3][0], 0.0f);
    }
    // Without a face, all 30 attribute bits are reported as set, with bits 30 and 31 clear.
    EXPECT_EQ(hit.getHitAttribute(), 0x3fffffffu);
    VxVector4 a, b, c;
    EXPECT_FALSE(hit.getHitTriangle(a, b, c));
}

TEST(CollisionMoveMatrixTest, TransitionsFollowStillnessAndTheHalfWayLiesBetween) {
    // setMatrix returns the transition it made between no matrix, still and moving: 1 is none to
    // still, 5 still to moving, 6 moving to still, 2 still to none, 3 none to moving, 4 moving to
    // none, and 0 no change of state.
    nCollision::cScrCollisionMoveMatrix mm;
    const VxMatrix a = translation(0, 0, 0), b = translation(4, 0, 0);
    EXPECT_EQ(mm.setMatrix(&a, false, true), 1);  // the first detected placement is still
    EXPECT_EQ(mm.mForceStill, 1);  // (equal to the identity: not by force)
    EXPECT_EQ(mm.setMatrix(&b, false, true), 0);  // still by force, once
    EXPECT_EQ(mm.mForceStill, 0);
    EXPECT_EQ(mm.getMatrix(2)->m[3][0], 4.0f);  // a still placement fills every slot
    // Going from x = 4 to x = 0 as a real motion keeps the old placement in slot 2 and puts the
    // half-way one, x = 2, in slot 1. The inverse of slot 2 therefore translates by -4.
    EXPECT_EQ(mm.setMatrix(&a, false, true), 5);
    EXPECT_EQ(mm.getMatrix(2)->m[3][0], 4.0f);
    EXPECT_EQ(mm.getMatrix(1)->m[3][0], 2.0f);
    EXPECT_EQ(mm.getInvMatrix(2)->m[3][0], -4.0f);
    EXPECT_EQ(mm.setMatrix(&a, false, true), 6);  // the same matrix again: stopped
    EXPECT_EQ(mm.getMatrix(2)->m[3][0], 0.0f);
    EXPECT_EQ(mm.setMatrix(nullptr, false, true), 2);
    EXPECT_EQ(mm.setMatrix(nullptr, false, true), 0);
    // With the last argument false, stillness is not worked out, so even a first placement counts
    // as moving and gives 3 instead of 1.
    EXPECT_EQ(mm.setMatrix(&b, false, false), 3);
    EXPECT_EQ(mm.setMatrix(nullptr, false, true), 4);
}

// ---- Registered objects and the broad phase ----

TEST_F(CollisionSystemTest, RegistrationReusesTheLowestFreeSlotAndDuplicatesCanBeRefused) {
    rCollision* mesh = makeMesh({floorPart(0, 0, 0, 1)});
    mMeshes.push_back(mesh);
    const s32 a = mSys->registerSbc(mesh, -1, 0, false, 0);
    // With false as the fourth argument, a mesh that is already registered gives back its existing
    // index and takes no new slot.
    EXPECT_EQ(mSys->registerSbc(mesh, -1, 0, false, 0), a);
    const s32 b = mSys->registerSbc(mesh, -1, 0, true, 0);
    EXPECT_NE(b, a);
    EXPECT_EQ(mSys->getSbcNum(), 2u);
    EXPECT_EQ(setHolding(*mSys, 0, mSys->getSbc(a)), 0);  // a new object is in set 0 only
    mSys->unregisterSbc(a);
    EXPECT_FALSE(mSys->isSbcEnabled(a));  // skipped at once
    EXPECT_EQ(mSys->getPendingUnregisters(), 1);
    // The slot is given up only by the frame. Until then the mesh is still attached, although
    // queries already skip it.
    frame();
    EXPECT_EQ(mSys->getSbcObject(a), nullptr);
    EXPECT_EQ(setHolding(*mSys, 0, mSys->getSbc(a)), -1);
    EXPECT_EQ(mSys->registerSbc(mesh, -1, 0, true, 0), a);
    EXPECT_EQ(mSys->getSbc(a)->mRegistrations, 1u);  // one higher than the released slot's 0
    EXPECT_EQ(mSys->getSbcObject(-1), nullptr);
    EXPECT_EQ(mSys->getSbcObject(99), nullptr);
}

TEST_F(CollisionSystemTest, AnObjectRegisteredTwiceStaysAfterOneUnregistration) {
    rCollision* mesh = makeMesh({floorPart(0, 0, 0, 1)});
    mMeshes.push_back(mesh);
    const s32 a = mSys->registerSbc(mesh, -1, 0, false, 0);
    // The count is raised by hand, so that one unregistration does not bring it to zero and the
    // frame must not release the slot.
    mSys->getSbc(a)->mRegistrations = 2;
    mSys->unregisterSbc(a);
    frame();
    EXPECT_EQ(mSys->getSbcObject(a), mesh);
    // The object survives but stays disabled, because unregistering switched it off; it has to be
    // enabled again before a query finds it.
    EXPECT_FALSE(mSys->isSbcEnabled(a));
    EXPECT_EQ(down(0, 0), 0);
    mSys->setSbcEnabled(a, true);
    EXPECT_NE(down(0, 0), 0);
}

TEST_F(CollisionSystemTest, WholeObjectLeavesMoveBetweenSetsByMotionState) {
    const s32 i = add({floorPart(0, 0, 0, 1)});
    sCollision::Sbc* s = mSys->getSbc(i);
    const VxMatrix a = translation(5, 0, 0), b = translation(6, 0, 0);
    // Set 0 holds objects without a matrix, set 1 moving ones and set 2 placed ones at rest.
    // Placement a differs from the identity, so it uses up the single forced still placement and b
    // already counts as motion. Repeating b means rest again.
    EXPECT_TRUE(mSys->moveSbcNow(i, &a, 0));  // first placement: still
    EXPECT_EQ(setHolding(*mSys, 0, s), 2);
    EXPECT_TRUE(mSys->moveSbcNow(i, &b, 0));
    EXPECT_EQ(setHolding(*mSys, 0, s), 1);
    EXPECT_TRUE(mSys->moveSbcNow(i, &b, 0));
    EXPECT_EQ(setHolding(*mSys, 0, s), 2);
    // The group is given as a mask with one bit, here bit 7. The leaf changes to the tree of group
    // 7 but keeps its set, since its motion state is unchanged.
    mSys->setSbcScrGroup(1u << 7, i);
    EXPECT_EQ(setHolding(*mSys, 0, s), -1);
    EXPECT_EQ(setHolding(*mSys, 7, s), 2);
    EXPECT_EQ(mSys->getSbcScrGroupIndex(i), 7);
    EXPECT_TRUE(mSys->moveSbcNow(i, nullptr, 0));
    EXPECT_EQ(setHolding(*mSys, 7, s), 0);
}

TEST_F(CollisionSystemTest, PartLeavesReplaceTheObjectLeafOnlyWhenEveryPartHasOne) {
    const s32 i = add({floorPart(0, 0, 0, 1), floorPart(4, 0, 0, 1)});
    sCollision::Sbc* s = mSys->getSbc(i);
    const VxMatrix up = translation(0, 3, 0);
    // After this, part 0 has its own leaf in set 3, but the object's leaf has to stay: part 1 has
    // none yet and would otherwise be unreachable.
    ASSERT_TRUE(mSys->moveSbcPartNow(i, 0, &up, 1));
    EXPECT_EQ(setHolding(*mSys, 0, s->getPart(0)), 3);
    EXPECT_EQ(setHolding(*mSys, 0, s), 0);
    ASSERT_TRUE(mSys->moveSbcPartNow(i, 1, &up, 1));
    EXPECT_EQ(setHolding(*mSys, 0, s), -1);
    // Taking one part's matrix away brings the object's leaf back, since that part is covered by
    // nothing else.
    ASSERT_TRUE(mSys->moveSbcPartNow(i, 0, nullptr, 0));
    EXPECT_EQ(setHolding(*mSys, 0, s), 0);
    EXPECT_EQ(setHolding(*mSys, 0, s->getPart(0)), -1);
    // A disabled part accepts no placement: setting its matrix directly answers 7, and a queued
    // move is refused when it is requested.
    mSys->setSbcPartEnabled(i, 1, 0);
    EXPECT_EQ(s->getPart(1)->setMoveMatrix(&up, true), 7);
    EXPECT_FALSE(mSys->reserveMoveSbcPart(i, 1, up, 1));
}

TEST(CollisionBoxTest, APartBoxTurnsItsCentreAndScalesItsExtents) {
    // The centre (2, 0, 0) is turned and shifted but not scaled, giving x = 12, while the half
    // extent 1 is scaled to 2: the box runs from 10 to 14. Multiplying the corners by the whole
    // matrix would give 12 to 16.
    VxMatrix m = translation(10, 0, 0);
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 2;
    const VxAABB out = sCollision::transformBox({{1, -1, -1, 0}, {3, 1, 1, 0}}, m);
    EXPECT_FLOAT_EQ(out.minpos.x, 10);
    EXPECT_FLOAT_EQ(out.maxpos.x, 14);
    EXPECT_FLOAT_EQ(out.minpos.y, -2);
    EXPECT_FLOAT_EQ(out.maxpos.z, 2);
}

TEST_F(CollisionSystemTest, AStillPartsWorldBoxIsWidenedByOne) {
    const s32 i = add({floorPart(0, 0, 0, 1)});
    const VxMatrix m = translation(0, 5, 0);
    // The part is a flat square from -1 to 1, lifted to y = 5. One unit on each side makes that -2
    // in x and 4 to 6 in y.
    ASSERT_TRUE(mSys->moveSbcPartNow(i, 0, &m, 1));
    VxAABB box;
    ASSERT_TRUE(mSys->getSbc(i)->getPart(0)->getWorldBox(box));
    EXPECT_FLOAT_EQ(box.minpos.x, -2);
    EXPECT_FLOAT_EQ(box.minpos.y, 4);
    EXPECT_FLOAT_EQ(box.maxpos.y, 6);
}

// ---- Deferred requests ----

TEST_F(CollisionSystemTest, QueuedMovesWaitForTheUpdateAndApplyInTheirOrder) {
    const s32 i = add({floorPart(0, 0, 0, 1)});
    const VxMatrix there = translation(10, 0, 0);
    ASSERT_TRUE(mSys->reserveMoveSbc(i, there, 1));
    EXPECT_NE(down(0, 0), 0);  // not applied before the update
    EXPECT_EQ(down(10, 0), 0);
    mSys->preStep();
    mSys->update();
    EXPECT_EQ(down(0, 0), 0);
    EXPECT_NE(down(10, 0), 0);
    // A part move and a part reset of one frame: moves first, so the part
    // ends at its registered pose.
    const VxMatrix up = translation(0, 3, 0);
    // The part is placed at once first, because a reset is accepted only for a part that has a
    // matrix. The reset is then requested before the move on purpose: the order of kinds decides,
    // not the order of the calls.
    ASSERT_TRUE(mSys->moveSbcPartNow(i, 0, &up, 1));
    ASSERT_TRUE(mSys->reserveResetSbcPart(i, 0));
    ASSERT_TRUE(mSys->reserveMoveSbcPart(i, 0, up, 1));
    frame();
    EXPECT_FALSE(mSys->getSbc(i)->getPart(0)->mMoveMatrix.mValid);
    EXPECT_FALSE(mSys->reserveResetSbcPart(i, 0));  // nothing left to reset
    // Part 5 and object 42 do not exist; such requests are refused right away instead of being
    // dropped later by the update.
    EXPECT_FALSE(mSys->reserveMoveSbcPart(i, 5, up, 1));
    EXPECT_FALSE(mSys->reserveMoveSbc(42, up, 1));
}

TEST_F(CollisionSystemTest, AJobThreadsPartMoveIsAppliedBeforeTheFrameThreadsWholeMove) {
    const s32 i = add({floorPart(0, 0, 0, 1), floorPart(4, 0, 0, 1)});
    const VxMatrix whole = translation(0, 0, 20), part = translation(0, 2, 0);
    ASSERT_TRUE(mSys->reserveMoveSbc(i, whole, 1));
    // The worker queues into the slot of its own thread. Its request is made after the whole move
    // but is applied first, and the join makes sure it is complete before the frame starts.
    std::thread worker([&] { EXPECT_TRUE(mSys->reserveMoveSbcPart(i, 0, part, 1)); });
    worker.join();
    EXPECT_EQ(mSys->getPendingMoves(), 1);
    frame();
    // The whole move came second and took the part's own matrix back.
    EXPECT_FALSE(mSys->getSbc(i)->getPart(0)->mMoveMatrix.mValid);
    EXPECT_EQ(mSys->getSbc(i)->mMoveMatrix.getMatrix(0)->m[3][2], 20.0f);
}

TEST_F(CollisionSystemTest, AFullSlotGrowsByOneAndKeepsItsCapacity) {
    const s32 i = add({floorPart(0, 0, 0, 1)});
    const VxMatrix m = translation(0, 1, 0);
    // Three requests fill the slot's default capacity exactly; the fourth below has to enlarge it
    // rather than be refused.
    for (int n = 0; n < 3; ++n) ASSERT_TRUE(mSys->reserveMoveSbcPart(i, 0, m, 1));
    // Slots belong to threads, so the number has to be asked for on the thread that made the
    // requests.
    const s32 slot = getThreadSlot();
    EXPECT_EQ(mSys->getMoveQueue().getSlot(static_cast<u32>(slot)).mCapacity, 3u);
    ASSERT_TRUE(mSys->reserveMoveSbcPart(i, 0, m, 1));
    EXPECT_EQ(mSys->getMoveQueue().getSlot(static_cast<u32>(slot)).mCapacity, 4u);
    frame();
    EXPECT_EQ(mSys->getMoveQueue().getSlot(static_cast<u32>(slot)).mCount, 0u);
    EXPECT_EQ(mSys->getMoveQueue().getSlot(static_cast<u32>(slot)).mCapacity, 4u);
    EXPECT_EQ(mSys->getPendingMoves(), 0);
}

TEST_F(CollisionSystemTest, ResetDropsObjectsAndRequestsButKeepsTheSettings) {
    const s32 i = add({floorPart(0, 0, 0, 1)});
    mSys->setWallAngle(70);
    // The move and the origin shift leave a pending request and a changed origin behind, so that
    // reset has something to clear besides the object.
    ASSERT_TRUE(mSys->reserveMoveSbc(i, translation(1, 0, 0), 1));
    mSys->shiftOrigin({1, 0, 0, 0}, VxVector4{0, 0, 0, 0});
    mSys->reset();
    EXPECT_EQ(mSys->getSbcNum(), 0u);
    EXPECT_EQ(mSys->getPendingMoves(), 0);
    EXPECT_FLOAT_EQ(mSys->mWallAngle, 70);
    EXPECT_EQ(mSys->mOrigin.x, 0.0f);
    EXPECT_EQ(down(0, 0), 0);
    // A frame after the reset must find no leftover request that names the dropped object.
    frame();
}

TEST_F(CollisionSystemTest, OriginShiftsAccumulateOrReplaceAndMoveTheObjects) {
    const s32 i = add({floorPart(0, 0, 0, 1)});
    // A zero second vector adds the shift to the origin, so two calls give 2 and the floor then
    // covers x from 1 to 3. That is why 2.5 hits and -0.5 misses, without a frame in between.
    mSys->shiftOrigin({1, 0, 0, 0}, VxVector4{0, 0, 0, 0});
    mSys->shiftOrigin({1, 0, 0, 0}, VxVector4{0, 0, 0, 0});
    EXPECT_EQ(mSys->mOrigin.x, 2.0f);
    EXPECT_NE(down(2.5f, 0), 0);
    EXPECT_EQ(down(-0.5f, 0), 0);
    // A second vector that is not zero replaces the origin: the shift of 1 is not added and the
    // origin becomes (0, 0, 7).
    mSys->shiftOrigin({1, 0, 0, 0}, VxVector4{0, 0, 7, 0});
    EXPECT_EQ(mSys->mOrigin.x, 0.0f);
    EXPECT_EQ(mSys->mOrigin.z, 7.0f);
    EXPECT_NE(down(0, 7.5f), 0);
    // Shifting the origin must not make resting objects count as moving, or they would change
    // their set and answer to the wrong kind mask.
    EXPECT_EQ(mSys->getSbc(i)->mMoveMatrix.mStill, 1);
}

// ---- Segment queries ----

TEST_F(CollisionSystemTest, SegmentsFindTheNearestFaceAndClassifyIt) {
    add({floorPart(0, 0, 0, 2), floorPart(0, 3, 0, 2, 2)});  // floor at 0, a platform at 3
    add({wallPart(1.5f, 4)});
    // Codes 1 and 4 are ground and wall. The upward segment meets the floor at 0 before the
    // platform at 3 and still reports ground, though it strikes from below. An end point lying
    // exactly on a face counts as a hit. Hit coordinates are not checked where the code is 0.
    const struct {
        const char* what;
        VxVector4 a, b;
        int code;
        float hitY, hitX;
    } cases[] = {
        {"down onto the platform", {0, 10, 0, 1}, {0, -10, 0, 1}, 1, 3, 0},
        {"up from below the floor", {0.5f, -5, 0.5f, 1}, {0.5f, 10, 0.5f, 1}, 1, 0, 0.5f},
        {"between the two", {0.5f, 1, 0.5f, 1}, {0.5f, 2, 0.5f, 1}, 0, 0, 0},
        {"ends exactly on the floor", {0.5f, 1, 0.5f, 1}, {0.5f, 0, 0.5f, 1}, 1, 0, 0.5f},
        {"against the wall", {0, 1, 0, 1}, {5, 1, 0, 1}, 4, 1, 1.5f},
        {"beside everything", {9, 10, 9, 1}, {9, -10, 9, 1}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const VxVector4 seg[2] = {c.a, c.b};
        TriangleInfo hit;
        const s32 code = mSys->checkLineSegment(seg, 0, &hit, Param());
        EXPECT_EQ(code, c.code) << c.what;
        if (!c.code) continue;
        EXPECT_NEAR(hit.mHitPos.y, c.hitY, 1e-5f) << c.what;
        EXPECT_NEAR(hit.mHitPos.x, c.hitX, 1e-5f) << c.what;
        // The plane and the hit point have to agree: the point put into the plane equation must
        // give zero.
        EXPECT_NEAR(hit.mPlane.x * hit.mHitPos.x + hit.mPlane.y * hit.mHitPos.y + hit.mPlane.z * hit.mHitPos.z +
                        hit.mPlane.w,
                    0.0f, 1e-5f)
            << c.what;
        // The distance is a length in world units measured from the segment's start, not a
        // fraction of the segment.
        EXPECT_NEAR(hit.mHitDistance, std::sqrt(vxLengthSq3(vxSub(hit.mHitPos, c.a))), 1e-4f) << c.what;
    }
}

TEST_F(CollisionSystemTest, ForcedClassesComeFromTheFaceAttribute) {
    add({floorPart(0, 0, 0, 1, 0x80000001u)});
    add({floorPart(5, 0, 0, 1, 4)});
    // The floor is flat, yet bit 31 forces a class, and attribute 1 is not in the default ground
    // mask, so it is slope: 0x100 + 2.
    EXPECT_EQ(down(0, 0), 0x102);
    mSys->mWallAttrMask = 4;
    EXPECT_EQ(down(5, 0), 0x204);
    TriangleInfo hit;
    down(5, 0, &hit);
    EXPECT_EQ(hit.getHitAttribute(), 4u);
}

TEST_F(CollisionSystemTest, ParametersFilterWhatASegmentMayHit) {
    // The upper floor is the nearer one for a downward segment, so an expected 0 shows that the
    // query went on past the refused face to the lower floor.
    const s32 floor = add({floorPart(0, 0, 0, 2, 1)});  // group 0, attribute 1
    const s32 upper = add({floorPart(0, 5, 0, 2, 2)}, 3);  // group 3, attribute 2
    mSys->setSbcScrType(upper, 4);
    int owner = 0;
    mSys->setSbcOwner(&owner, upper);
    // Opens all groups before each case narrows the query, because the upper floor is in group 3.
    auto with = [](std::function<void(Param&)> f) {
        Param p;
        p.mScrGroupMask = 0xffffffffu;
        f(p);
        return p;
    };
    // In mKindMask the value 4 admits registered objects, and 11 (8 + 2 + 1) leaves it out. Adding
    // 1 asks for moving ones, so 5 finds neither floor. Type mask 3 lacks the upper floor's type
    // 4. The inverted attribute mask refuses the lower floor's attribute 1 and lets 2 pass.
    const struct {
        const char* what;
        Param param;
        float expectedY;  // -1: nothing
    } cases[] = {
        {"everything", with([](Param&) {}), 5},
        {"group 0 only", with([](Param& p) { p.mScrGroupMask = 1; }), 0},
        {"type mask without the upper's type", with([](Param& p) { p.mScrTypeMask = 3; }), 0},
        {"attribute 1 only", with([](Param& p) { p.mAttributeMask = 1; }), 0},
        {"attribute 1 inverted", with([](Param& p) { p.mAttributeMask = 0x40000001u; }), 5},
        {"excluded owner", with([&](Param& p) { p.setExcludeOwner(&owner); }), 0},
        {"excluded object", with([&](Param& p) {
             p.mExcludeKind = 1;
             p.mExcludeObject = mSys->getSbc(upper);
         }),
         0},
        {"no registered objects", with([](Param& p) { p.mKindMask = 11; }), -1},
        {"moving objects only", with([](Param& p) { p.mKindMask = 5; }), -1},
        {"a filter that refuses every face", with([](Param& p) {
             // Static, because the parameters keep a pointer to the listener and are used long
             // after this lambda has returned.
             static VxObject listener;
             p.mFilterListener = &listener;
             p.mFilterCallback = [](VxObject*, const sCollision::SbcInfo*, u32) { return false; };
         }),
         -1},
    };
    for (const auto& c : cases) {
        TriangleInfo hit;
        const s32 code = down(0.5f, 0.5f, &hit, c.param);
        if (c.expectedY < 0) {
            EXPECT_EQ(code, 0) << c.what;
            continue;
        }
        EXPECT_NE(code, 0) << c.what;
        EXPECT_NEAR(hit.mHitPos.y, c.expectedY, 1e-5f) << c.what;
        EXPECT_EQ(hit.mSbcIndex, c.expectedY > 0 ? upper : floor) << c.what;
    }
}

TEST_F(CollisionSystemTest, KindMasksChooseMovingOrRestingObjects) {
    const s32 i = add({floorPart(0, 0, 0, 2)});
    Param moving, resting;
    // Both masks contain 4 for registered objects; 5 adds 1 for moving and 6 adds 2 for resting.
    moving.mKindMask = 5;
    resting.mKindMask = 6;
    const VxMatrix low = translation(0, 0, 0), high = translation(0, 1, 0);
    // The first matrix equals the identity and so does not use up the forced still placement; high
    // does that, and the step back to low is the first to count as motion.
    ASSERT_TRUE(mSys->moveSbcNow(i, &low, 0));
    ASSERT_TRUE(mSys->moveSbcNow(i, &low, 0));
    ASSERT_TRUE(mSys->moveSbcNow(i, &high, 0));  // still by force the first time it differs
    ASSERT_TRUE(mSys->moveSbcNow(i, &low, 0));  // moving now
    EXPECT_NE(down(0.5f, 0.5f, nullptr, moving), 0);
    EXPECT_EQ(down(0.5f, 0.5f, nullptr, resting), 0);
    ASSERT_TRUE(mSys->moveSbcNow(i, &low, 0));  // at rest
    EXPECT_EQ(down(0.5f, 0.5f, nullptr, moving), 0);
    EXPECT_NE(down(0.5f, 0.5f, nullptr, resting), 0);
}

TEST_F(CollisionSystemTest, AnExcludedPartLeavesTheObjectsOtherPartsFindable) {
    const s32 i = add({floorPart(0, 0, 0, 1), floorPart(0, 2, 0, 1)});
    Param p;
    p.mExcludeKind = 1;
    // Part 1 is the upper floor at y = 2. Excluding it alone must let the segment go on to part 0
    // of the same object at y = 0.
    p.mExcludePart = mSys->getSbc(i)->getPart(1);
    TriangleInfo hit;
    ASSERT_NE(down(0.2f, 0.2f, &hit, p), 0);
    EXPECT_EQ(hit.mPartIndex, 0);
    EXPECT_NEAR(hit.mHitPos.y, 0, 1e-6f);
}

TEST_F(CollisionSystemTest, MovedObjectsAndPartsAreHitWhereTheyAreAndReportTheirMatrices) {
    const s32 i = add({floorPart(0, 0, 0, 1), floorPart(5, 0, 0, 1)});
    // Turn the whole object a quarter round Y and lift it, then lift part 1 on its own.
    VxMatrix turn = translation(0, 2, 0);
    // The first row says where the X axis goes, here to -Z, so the centre of part 1 moves from (5,
    // 0, 0) to (0, 2, -5).
    turn.m[0][0] = 0;
    turn.m[0][2] = -1;
    turn.m[2][0] = 1;
    turn.m[2][2] = 0;
    ASSERT_TRUE(mSys->moveSbcNow(i, &turn, 1));
    TriangleInfo hit;
    ASSERT_NE(down(0.3f, 0.3f, &hit), 0);
    EXPECT_NEAR(hit.mHitPos.y, 2, 1e-5f);
    EXPECT_EQ(hit.mHasMatrix, 1);
    EXPECT_EQ(down(5, 0), 0);  // part 1 turned to z = -5
    ASSERT_NE(down(0, -5, &hit), 0);
    EXPECT_EQ(hit.mPartIndex, 1);
    EXPECT_NEAR(hit.mPlane.y, 1, 1e-5f);
    VxVector4 a, b, c, la, lb, lc;
    // The first triangle is in world space, lifted to y = 2; the local one is as the mesh stores
    // it, at y = 0.
    ASSERT_TRUE(hit.getHitTriangle(a, b, c));
    ASSERT_TRUE(hit.getHitTriangleLocal(la, lb, lc));
    EXPECT_NEAR(a.y, 2, 1e-5f);
    EXPECT_NEAR(la.y, 0, 1e-5f);
    const VxMatrix lift = translation(0, 7, 0);
    // A part's own matrix replaces the object's instead of being added to it: part 1 is found at x
    // = 5 and y = 7, untouched by the quarter turn.
    ASSERT_TRUE(mSys->moveSbcPartNow(i, 1, &lift, 1));
    ASSERT_NE(down(5, 0, &hit), 0);
    EXPECT_NEAR(hit.mHitPos.y, 7, 1e-5f);
    EXPECT_EQ(hit.mPartIndex, 1);
}

TEST_F(CollisionSystemTest, TheHitListenerHearsOfTheFinalHitOnce) {
    // Both floors lie on the segment, so a listener told of each candidate would count two calls.
    // It may be told only once the nearest hit is settled, and not at all after a miss.
    add({floorPart(0, 0, 0, 2), floorPart(0, 1, 0, 2)});
    struct Listener : VxObject {
        int mCalls = 0;
        float mY = 0;
    } listener;
    Param p;
    p.mListener = &listener;
    p.mUserWord = 7;
    // The callback cannot capture anything, so its state travels through the listener pointer and
    // the user word.
    p.mHitCallback = [](VxObject* l, const sCollision::SbcInfoBase* hit, u32 word) {
        auto* me = static_cast<Listener*>(l);
        ++me->mCalls;
        me->mY = static_cast<const TriangleInfo*>(hit)->mHitPos.y;
        EXPECT_EQ(word, 7u);
    };
    EXPECT_NE(down(0.5f, 0.5f, nullptr, p), 0);
    EXPECT_EQ(listener.mCalls, 1);
    EXPECT_NEAR(listener.mY, 1, 1e-5f);
    EXPECT_EQ(down(9, 9, nullptr, p), 0);
    EXPECT_EQ(listener.mCalls, 1);
}

TEST_F(CollisionSystemTest, TheQueryServiceReachesTheSystemWhileItExists) {
    add({floorPart(0, 0, 0, 2)});
    const VxVector4 seg[2] = {{0.5f, 1, 0.5f, 1}, {0.5f, -1, 0.5f, 1}};
    EXPECT_EQ(sCollision::checkLineSegment(seg, 0, nullptr, Param()), 1);
    mSys->reset();
    mSys.reset();
    // The free function has to answer 0 when there is no system, rather than use a stale instance.
    EXPECT_EQ(sCollision::checkLineSegment(seg, 0, nullptr, Param()), 0);
    mSys = std::make_unique<System>();
}

TEST_F(CollisionSystemTest, TreeUpdatesKeepEveryObjectFindable) {
    // The fixed seed repeats the same sequence of moves for a given standard library, so a failing
    // round can be run again.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> place(-50, 50);
    std::vector<s32> ids;
    std::vector<VxVector4> where;
    for (int n = 0; n < 60; ++n) {
        ids.push_back(add({floorPart(0, 0, 0, 0.25f), floorPart(0, 1, 0, 0.25f)}, static_cast<u8>(n % 3)));
        where.push_back({0, 0, 0, 0});
    }
    // Objects are spread over groups 0 to 2, and 7 covers these three bits.
    Param all;
    all.mScrGroupMask = 7;
    for (int round = 0; round < 8; ++round) {
        for (size_t k = 0; k < ids.size(); ++k) {
            if ((rng() & 3) == 0) continue;  // some stay where they are
            where[k] = {std::round(place(rng)) * 2, 0, std::round(place(rng)) * 2, 0};
            // Positions are even whole numbers, so floors with a half size of 0.25 either coincide
            // or lie well apart. Where two coincide, either may be hit, which is why the object
            // index is not checked.
            const VxMatrix m = translation(where[k].x, where[k].y, where[k].z);
            if (rng() & 1)
                ASSERT_TRUE(mSys->reserveMoveSbc(ids[k], m, static_cast<s32>(rng() & 1)));
            else
                ASSERT_TRUE(mSys->reserveMoveSbcPart(ids[k], rng() & 1, m, 0));
        }
        frame();
        for (size_t k = 0; k < ids.size(); ++k) {
            const sCollision::Sbc* s = mSys->getSbc(ids[k]);
            for (u32 part = 0; part < 2; ++part) {
                // Where the part is now: its own matrix, the object's, or none.
                const sCollision::SbcParts* p = s->getPart(part);
                const VxMatrix* m = p->mMoveMatrix.mValid ? p->mMoveMatrix.getMatrix(0)
                    : s->mMoveMatrix.mValid               ? s->mMoveMatrix.getMatrix(0)
                                                          : nullptr;
                const float x = m ? m->m[3][0] : 0, y = (m ? m->m[3][1] : 0) + static_cast<float>(part),
                            z = m ? m->m[3][2] : 0;
                // The offset of 0.1 stays inside the half size of 0.25, and half a unit up and
                // down cannot reach the other part's face one unit away.
                const VxVector4 seg[2] = {{x + 0.1f, y + 0.5f, z + 0.1f, 1}, {x + 0.1f, y - 0.5f, z + 0.1f, 1}};
                TriangleInfo hit;
                ASSERT_NE(mSys->checkLineSegment(seg, 0, &hit, all), 0) << "round " << round << " object " << k;
                EXPECT_NEAR(hit.mHitPos.y, y, 1e-4f);
            }
        }
    }
}

// ---- Shape queries and hit lists ----

TEST_F(CollisionSystemTest, ShapeQueriesCollectEveryTouchedFaceOnce) {
    const s32 i = add({floorPart(0, 0, 0, 1), wallPart(3)});
    VxGeomSphere sphere;
    // The fourth component of pos is the radius. At a height of 0.3 a radius of 0.5 reaches
    // through the floor.
    sphere.mSphere.pos = {0.2f, 0.3f, 0.2f, 0.5f};
    VxGeomAABB box;
    box.mAABB = {{2.5f, 0.5f, -0.5f, 0}, {3.0f, 1.0f, 0.5f, 0}};  // touches the wall's face
    VxGeomCapsule far;
    far.mCapsule = {{10, 0, 0, 0}, {11, 0, 0, 0}, 0.5f};
    VxGeomOBB tilted;
    tilted.mOBB.coord = translation(0, 0.4f, 0);
    tilted.mOBB.extent = {0.5f, 0.5f, 0.5f, 0};
    VxGeomLineSegment across({-2, 0.1f, 0, 0}, {5, 0.1f, 0, 0});
    // A face here is a triangle, and a floor or wall square has two. The oriented box reaches down
    // to y = -0.1 and touches both floor triangles. The segment runs 0.1 above the floor and
    // crosses the wall at a single point, so it finds one triangle.
    const struct {
        const char* what;
        const VxGeomConvex* shape;
        u32 floorFaces, wallFaces;
    } cases[] = {
        {"sphere on the floor", &sphere, 2, 0},
        {"box touching the wall", &box, 0, 2},
        {"capsule far off", &far, 0, 0},
        {"oriented box on the floor", &tilted, 2, 0},
        {"segment through the wall", &across, 0, 1},
    };
    for (const auto& c : cases) {
        sCollision::SbcInfoList list;
        // A list is cleared before its first use and released after its last, which gives its
        // entries back to the pool shared by all lists.
        list.clear();
        const s32 n = mSys->checkShape(*c.shape, &list, Param());
        EXPECT_EQ(static_cast<u32>(n), c.floorFaces + c.wallFaces) << c.what;
        u32 floor = 0, wall = 0;
        sCollision::SbcInfoBase e;
        for (s32 k = 0; k < n; ++k) {
            ASSERT_TRUE(list.getEntry(k, e));
            EXPECT_EQ(e.mSbcIndex, i);
            (e.mPartIndex == 0 ? floor : wall)++;
        }
        EXPECT_EQ(floor, c.floorFaces) << c.what;
        EXPECT_EQ(wall, c.wallFaces) << c.what;
        list.release();
    }
}

TEST_F(CollisionSystemTest, SegmentsTestedAgainstAListOrOneHitSeeOnlyThoseFaces) {
    add({floorPart(0, 0, 0, 1), floorPart(0, 2, 0, 1)});
    VxGeomSphere sphere;
    // The sphere reaches no higher than y = 0.4, so the floor at 2 cannot enter the list.
    sphere.mSphere.pos = {0.2f, 0.1f, 0.2f, 0.3f};  // only the lower floor
    sCollision::SbcInfoList list;
    list.clear();
    ASSERT_GT(mSys->checkShape(sphere, &list, Param()), 0);
    const VxVector4 seg[2] = {{0.2f, 5, 0.2f, 1}, {0.2f, -5, 0.2f, 1}};
    TriangleInfo hit;
    EXPECT_EQ(mSys->checkLineSegmentInList(seg, &list, 0, &hit, Param()), 1);
    EXPECT_NEAR(hit.mHitPos.y, 0, 1e-6f);  // the upper floor is not in the list
    // The flag is set by hand. Such a list may lack faces, so relying on it could miss a hit.
    list.mOverflow = 1;
    EXPECT_EQ(mSys->checkLineSegmentInList(seg, &list, 0, &hit, Param()), 1);
    EXPECT_NEAR(hit.mHitPos.y, 2, 1e-6f);  // an overflowed list runs the full query
    list.release();
    // A segment well inside one triangle of the face (on the diagonal the
    // triangle tested later would win the tie).
    const VxVector4 inside[2] = {{0.5f, 5, -0.5f, 1}, {0.5f, -5, -0.5f, 1}};
    TriangleInfo first;
    ASSERT_EQ(mSys->checkLineSegment(inside, 0, &first, Param()), 1);
    TriangleInfo again;
    // Only the remembered triangle is tested. The same segment finds it again, while one through
    // the neighbouring triangle of the same square gives 0.
    EXPECT_EQ(mSys->checkLineSegmentOnHit(inside, &first, 0, &again, Param()), 1);
    EXPECT_EQ(again.mTriangleIndex, first.mTriangleIndex);
    const VxVector4 beside[2] = {{-0.9f, 5, 0.9f, 1}, {-0.9f, -5, 0.9f, 1}};  // the other triangle of the face
    EXPECT_EQ(mSys->checkLineSegmentOnHit(beside, &first, 0, &again, Param()), 0);
}

TEST_F(CollisionSystemTest, AShapeQueryThatFillsThePoolMarksItsListOverflowed) {
    std::vector<rCollisionWriter::Part> parts;
    for (int n = 0; n < 40; ++n) parts.push_back(floorPart(0, 0, 0, 1));  // 80 faces in one place
    add(parts);
    // Forty lists of 80 faces ask for 3200 entries and are all held at the same time, so they
    // compete for one pool. Which list runs out first is left open; at least one has to be marked.
    sCollision::SbcInfoList lists[40];
    VxGeomSphere sphere;
    sphere.mSphere.pos = {0.2f, 0.1f, 0.2f, 0.3f};
    bool overflowed = false;
    for (auto& l : lists) {
        l.clear();
        mSys->checkShape(sphere, &l, Param());
        overflowed |= l.mOverflow != 0;
    }
    EXPECT_TRUE(overflowed);
    // Releasing the lists makes room again: the same query afterwards gets all 80 faces and no
    // overflow mark.
    for (auto& l : lists) l.release();
    sCollision::SbcInfoList again;
    again.clear();
    EXPECT_EQ(mSys->checkShape(sphere, &again, Param()), 80);
    EXPECT_EQ(again.mOverflow, 0);
    again.release();
}

TEST_F(CollisionSystemTest, WorkShapesAreMovedCopiesPerNumber) {
    VxGeomSphere s;
    s.mSphere.pos = {1, 2, 3, 0.5f};
    // The number selects a separate work shape, so both results stay valid side by side. The
    // offset moves the position only: x goes from 1 to 2 while the radius stays 0.5.
    auto* a = static_cast<VxGeomSphere*>(mSys->getWorkShape(s, 0, {1, 0, 0, 0}));
    auto* b = static_cast<VxGeomSphere*>(mSys->getWorkShape(s, 1, {0, 1, 0, 0}));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->mSphere.pos.x, 2.0f);
    EXPECT_EQ(a->mSphere.r, 0.5f);
    EXPECT_EQ(b->mSphere.pos.y, 3.0f);
    // A number beyond the available work shapes gives null, so callers must check the result.
    EXPECT_EQ(mSys->getWorkShape(s, 6, {0, 0, 0, 0}), nullptr);
}

}  // namespace collision_system_test
