/*
 * Moves actor and plane-clip models built on a three-joint chain and checks the joint matrices,
 * constraint links and clip plane that result. Setters store values and move() turns them into
 * matrices, so tests set fields, call move() and then read. The resource is shared through the
 * fixture, and tests detach it from their models before TearDown releases it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/VxPropertyList.h"
#include "engine/model/uActorModel.h"
#include "engine/model/uModelPlaneClip.h"
#include "testing/AnimFixture.h"

using namespace animtest;

namespace {

// About pi / 2, a quarter turn in radians.
constexpr f32 kQuarter = 1.5707963f;

// A montage that remembers its calls.
class CountingMontage : public uActorModel::Montage {
public:
    void applyMontage(uActorModel* actor, u32 montageNo) override {
        lastActor = actor;
        lastNo = montageNo;
        ++calls;
    }
    uActorModel* lastActor = nullptr;
    u32 lastNo = 0;
    int calls = 0;
};

// Holds one reference on the chain for the whole test; models made in the test body are gone
// before TearDown drops it.
struct Variants : ::testing::Test {
    void SetUp() override { resource = chainModel(3); }
    void TearDown() override { resource->release(); }
    rModel* resource = nullptr;
};

TEST_F(Variants, ActorOffsetsPoseTheJointsButNotTheStoredPlace) {
    uActorModel actor;
    actor.setModel(resource);
    for (u32 i = 0; i < uModel::kSlotNum; ++i) EXPECT_EQ(actor.getMotionSlot(i).mAttr, 0x2090u);
    actor.mPos = {0, 0, 5, 0};
    actor.mOffsetPos = {2, 0, 0, 0};
    actor.mOffsetAngle = {0, 0, kQuarter, 0};
    actor.move();
    // The root ends up at the stored place plus the offset: x is 0 + 2 and z is 5 + 0.
    EXPECT_NEAR(actor.getJoint(0)->getWorldMatrix().m[3][0], 2.0f, 1e-5f);
    EXPECT_NEAR(actor.getJoint(0)->getWorldMatrix().m[3][2], 5.0f, 1e-5f);
    // The joint 1.0 above the root is turned a quarter about Z.
    const VxMatrix& j1 = actor.getJoint(1)->getWorldMatrix();
    // A quarter turn carries the upward step (0, 1, 0) onto the X axis, so joint 1 lies 1 to the
    // side of x = 2 and at height 0. The absolute value accepts either direction of turn.
    EXPECT_NEAR(std::fabs(j1.m[3][0] - 2.0f), 1.0f, 1e-5f);
    EXPECT_NEAR(j1.m[3][1], 0.0f, 1e-5f);
    EXPECT_EQ(actor.mPos.x, 0.0f);
    EXPECT_EQ(actor.mPos.z, 5.0f);
    // The stored rotation is still the identity (0, 0, 0, 1); the offset angle went into the
    // joints only.
    EXPECT_NEAR(actor.mQuat.z, 0.0f, 1e-6f);
    EXPECT_NEAR(actor.mQuat.w, 1.0f, 1e-6f);
    actor.setModel(nullptr);
}

TEST_F(Variants, ConstraintsAttachAndDetachJointsByNumber) {
    uActorModel actor;
    actor.setModel(resource);
    uActorModel::Constraint* c = actor.getConstraint(0);
    c->setJointNo(1);
    EXPECT_EQ(actor.findJoint(1)->mpConstraint, c);
    c->setJointNo(2);
    EXPECT_EQ(actor.findJoint(1)->mpConstraint, nullptr);
    EXPECT_EQ(actor.findJoint(2)->mpConstraint, c);
    c->setJointNo(40);  // not in the model: detaches, attaches nothing
    EXPECT_EQ(actor.findJoint(2)->mpConstraint, nullptr);
    // The number is kept even when no joint matches it, and it is not cut to the range of joint
    // numbers.
    EXPECT_EQ(c->mJntNo, 40u);
    c->setJointNo(1000);
    EXPECT_EQ(c->mJntNo, 1000u);

    // A constraint that belongs to no actor stores its number but has no joint to attach to.
    uActorModel::Constraint loose;
    loose.setJointNo(1);
    EXPECT_EQ(loose.mJntNo, 1u);
    EXPECT_EQ(actor.findJoint(1)->mpConstraint, nullptr);
    actor.setModel(nullptr);
}

TEST_F(Variants, ConstraintTakesTheParentJointMatrix) {
    uActorModel actor;
    uModel parent;
    actor.setModel(resource);
    parent.setModel(resource);
    parent.mPos = {0, 10, 0, 0};
    // The parent must move first, since the actor reads the parent's joint matrices as they stand.
    parent.move();
    uActorModel::Constraint* c = actor.getConstraint(3);
    c->mParentJntNo = 2;
    c->setJointNo(1);

    actor.move();  // no parent: the joint keeps its own matrix
    EXPECT_NEAR(actor.findJoint(1)->getWorldMatrix().m[3][1], 1.0f, 1e-5f);

    actor.setParent(&parent, -1);
    actor.move();
    // The parent stands at height 10 and its joint 2 is 2 above its root, so the actor's joint 1
    // goes to 12 instead of its own height of 1.
    EXPECT_NEAR(actor.findJoint(1)->getWorldMatrix().m[3][1], 12.0f, 1e-5f);
    c->mParentJntNo = 0xFFFFFFFFu;  // negative: the parent's own matrix
    actor.move();
    EXPECT_NEAR(actor.findJoint(1)->getWorldMatrix().m[3][1], 10.0f, 1e-5f);
    actor.setParent(nullptr, -1);
    actor.setModel(nullptr);
    parent.setModel(nullptr);
}

TEST_F(Variants, MontageIsToldTheNumberAfterEachMove) {
    auto* montage = new CountingMontage;
    {
        uActorModel actor;
        actor.setModel(resource);
        actor.mMontageNo = 7;
        actor.setMontage(montage);
        EXPECT_EQ(actor.getMontage(), montage);
        actor.move();
        EXPECT_EQ(montage->calls, 1);
        EXPECT_EQ(montage->lastNo, 7u);
        EXPECT_EQ(montage->lastActor, &actor);
        actor.setModel(nullptr);
    }
    // The actor is destroyed in the inner scope, so the test's own reference keeps the montage
    // alive until here.
    montage->release();
}

TEST_F(Variants, PlaneClipFollowsTheModelOnlyWhileEnabled) {
    uModelPlaneClip clip;
    clip.setModel(resource);
    EXPECT_EQ(clip.getPlane().y, 1.0f);
    clip.mPos = {0, 3, 0, 0};
    clip.move();
    EXPECT_EQ(clip.getPlane().w, 0.0f);  // off: d kept
    clip.setPlaneOffset({0, 1, 0, 0});
    // The plane's w is minus the height along the normal: position 3 plus offset 1 gives -4.
    // Setting the offset computes it at once, even with clipping off.
    EXPECT_FLOAT_EQ(clip.getPlane().w, -4.0f);
    clip.mEnableClip = true;
    clip.mPos = {0, 6, 0, 0};
    clip.move();
    EXPECT_FLOAT_EQ(clip.getPlane().w, -7.0f);
    clip.mEnableClip = false;
    clip.mPos = {0, 9, 0, 0};
    clip.move();
    // Following height 9 would have given -10; with clipping off, move() leaves the last value,
    // from 6 + 1.
    EXPECT_FLOAT_EQ(clip.getPlane().w, -7.0f);

    clip.setPlaneNormal({0, 0, 4, 0});
    // The normal is scaled to length 1, so 4 becomes 1, and w is not worked out again for the new
    // direction.
    EXPECT_EQ(clip.getPlaneNormal().z, 1.0f);
    EXPECT_FLOAT_EQ(clip.getPlane().w, -7.0f);  // d kept
    // A zero vector has no direction to scale; it is stored as zero rather than becoming the
    // result of a division by zero.
    clip.setPlaneNormal({0, 0, 0, 0});
    EXPECT_EQ(clip.getPlaneNormal().x, 0.0f);
    EXPECT_EQ(clip.getPlaneNormal().y, 0.0f);
    EXPECT_EQ(clip.getPlaneNormal().z, 0.0f);
    clip.setModel(nullptr);
}

}  // namespace
