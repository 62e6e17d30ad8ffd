/*
 * Drives the registry of scroll collision units through registration, update and removal, checking
 * which of a group's two trees, still or moving, holds each unit. Registering only queues a
 * record: the entry count, tree leaves and collision box follow at the next registry update, so
 * the tests update before they look. A reserved matrix decides at that update whether the unit
 * rests or moves. Removal clears the unit's record pointer at once, and the tests flush before
 * they expect the entry and leaf to be gone. The last test takes the same path through the
 * system's preStep and update.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "engine/app/sMain.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/sCollisionSbcObject.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/math/VxVector.h"

namespace scroll_registry_test {

namespace {

using sCollision::SbcObject;

// The box spans x to x + 1, and 0 to 1 in y and z, so unit(3, 0) must end with maxpos.x at 1. The
// group index is the first argument the tests later pass to getTree.
std::unique_ptr<uScrollCollisionGeometry> unit(u8 group, float x) {
    auto u = std::make_unique<uScrollCollisionGeometry>();
    u->mFilter.setGroupIndex(group);
    auto* box = new VxGeomAABB();
    box->mAABB = VxAABB{{x, 0, 0, 0}, {x + 1, 1, 1, 0}};
    u->getGeometryInfo(0)->setGeometry(box);
    return u;
}

VxMatrix translation(float x, float y, float z) {
    VxMatrix m = vxIdentity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// Registers through the registry directly, as the unit's start-up does.
SbcObject::cRegisterInfo* file(SbcObject& registry, uScrollCollisionGeometry& u) {
    // Both pointers are set by hand because startup() is not called here. requestUnregister clears
    // mpRegisterInfo, which the tests check.
    u.mpRegistry = &registry;
    u.mpRegisterInfo = registry.registerUnit(&u);
    return u.mpRegisterInfo;
}

TEST(ScrollRegistryTest, UnitsChangeTreesWithTheirMotion) {
    SbcObject registry;
    auto u = unit(3, 0);
    SbcObject::cRegisterInfo* info = file(registry, *u);
    EXPECT_EQ(info->mRegistered, 0);
    registry.update();
    ASSERT_EQ(registry.getEntryNum(), 1u);
    EXPECT_EQ(info->mRegistered, 1);
    EXPECT_EQ(info->mTreeSet, SbcObject::SET_STILL);
    EXPECT_EQ(registry.getTree(3, false).getLeafNum(), 1u);
    EXPECT_EQ(u->mCollisionBox.maxpos.x, 1.0f);

    // A placement without sweep stays still but moves the box.
    u->reserveMatrix(translation(10, 0, 0), true);
    registry.update();
    EXPECT_EQ(info->mTreeSet, SbcObject::SET_STILL);
    EXPECT_EQ(u->mCollisionBox.minpos.x, 10.0f);

    // With stop control, a sweep to the matrix already in force is a rest;
    // a sweep elsewhere makes the unit moving, resting again brings it back.
    u->setStopSetControl(true);
    u->reserveMatrix(translation(10, 0, 0), false);
    registry.update();
    EXPECT_EQ(info->mTreeSet, SbcObject::SET_STILL);
    u->setStopSetControl(false);
    u->reserveMatrix(translation(12, 0, 0), false);
    // A one-shot request: update must consume it, hence the check for 0 below.
    registry.mReleasePools = 1;
    registry.update();
    EXPECT_EQ(info->mTreeSet, SbcObject::SET_MOVING);
    EXPECT_EQ(registry.getTree(3, false).getLeafNum(), 0u);
    EXPECT_EQ(registry.getTree(3, true).getLeafNum(), 1u);
    EXPECT_EQ(registry.mReleasePools, 0);
    // The matrix is the one already in force, but placed without sweep, so the leaf must go back
    // from the moving tree to the still one.
    u->reserveMatrix(translation(12, 0, 0), true);
    registry.update();
    EXPECT_EQ(info->mTreeSet, SbcObject::SET_STILL);
    EXPECT_EQ(registry.getTree(3, true).getLeafNum(), 0u);

    // Nothing reserved: nothing moves.
    const VxAABB before = u->mCollisionBox;
    registry.update();
    EXPECT_EQ(u->mCollisionBox.minpos.x, before.minpos.x);

    // The record stays readable until flushUnregisters, so the two uses of info below have to come
    // before that call.
    registry.requestUnregister(info);
    EXPECT_EQ(u->mpRegisterInfo, nullptr);  // the flush deletes the record
    EXPECT_EQ(info->mpUnit, nullptr);
    registry.requestUnregister(info);  // no longer registered: ignored
    registry.flushUnregisters();
    EXPECT_EQ(registry.getEntryNum(), 0u);
    EXPECT_EQ(registry.getTree(3, false).getLeafNum(), 0u);
}

TEST(ScrollRegistryTest, RemovalBeforeTheFlushDropsTheRegistration) {
    SbcObject registry;
    auto u = unit(0, 0);
    SbcObject::cRegisterInfo* info = file(registry, *u);
    registry.requestUnregister(info);
    EXPECT_EQ(u->mpRegisterInfo, nullptr);
    u.reset();  // the unit may go: its record is never filed
    registry.update();
    EXPECT_EQ(registry.getEntryNum(), 0u);
    EXPECT_EQ(registry.getTree(0, false).getLeafNum(), 0u);

    // Queued requests dropped by a reset.
    auto v = unit(1, 0);
    file(registry, *v);
    registry.clearQueues();
    EXPECT_EQ(v->mpRegisterInfo, nullptr);
    registry.update();
    EXPECT_EQ(registry.getEntryNum(), 0u);
}

TEST(ScrollRegistryTest, RegistrationsAreFlushedInThreadSlotOrder) {
    sMain main;
    SbcObject registry;
    auto fromOutside = unit(0, 0);
    auto fromJobThread = unit(0, 5);
    // The join fixes the call order: the outside thread registers first. It still ends as entry 1,
    // because the flush goes by slot and slot 0 comes before slot 40.
    std::thread([&] { registry.registerUnit(fromOutside.get()); }).join();  // slot 40
    registry.registerUnit(fromJobThread.get());  // slot 0
    registry.update();
    ASSERT_EQ(registry.getEntryNum(), 2u);
    EXPECT_EQ(registry.getEntry(0)->mpUnit, fromJobThread.get());
    EXPECT_EQ(registry.getEntry(1)->mpUnit, fromOutside.get());
    EXPECT_EQ(registry.getTree(0, false).getLeafNum(), 2u);
}

TEST(ScrollRegistryTest, UnitsRegisterThroughTheSystemAndLeaveWhenKilled) {
    sCollision::System sys;
    auto u = unit(2, 0);
    u->startup();
    ASSERT_NE(u->mpRegisterInfo, nullptr);
    sys.preStep();
    sys.update();
    EXPECT_EQ(sys.mScrollObjects.getEntryNum(), 1u);
    EXPECT_EQ(sys.mScrollObjects.getTree(2, false).getLeafNum(), 1u);

    // An origin shift re-places the unit at the new origin.
    sys.shiftOrigin(VxVector4{100, 0, 0, 0}, VxVector4{0, 0, 0, 0});
    // The box started at x = 0, so a shift by 100 puts its minimum at 100 with no further update.
    EXPECT_EQ(u->mCollisionBox.minpos.x, 100.0f);

    u->kill();
    EXPECT_EQ(u->mpRegisterInfo, nullptr);
    // preStep alone is enough to flush the removal; no update follows before the counts are read.
    sys.preStep();
    EXPECT_EQ(sys.mScrollObjects.getEntryNum(), 0u);
    EXPECT_EQ(sys.mScrollObjects.getTree(2, false).getLeafNum(), 0u);
}

}  // namespace

}  // namespace scroll_registry_test
