/*
 * Drives cChainJob by hand on the smallest useful chain, one fixed and one free node, and checks
 * what each mode does to the node states and the joint poses. JobRig owns all buffers and wires
 * them to the job's numbered inputs and outputs, and a test changes a few fields before it runs a
 * mode. Mode 4 is the full step, mode 0 is used to look at forces alone and mode 1 at collision
 * alone. The last test checks the job that uCnsChain carries.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/animation/cChainJob.h"
#include "engine/animation/uCnsChain.h"
#include "engine/core/VxPropertyList.h"

namespace jointanim_chain_job_test {

namespace {

// One chain of two nodes on joints 3 (fixed, at y 1) and 4 (free, at the
// origin), linked by a bend link from 4 to 3 of rest length 1.
struct JobRig {
    // The job gets one pointer for the whole chain and finds the nodes through mNodeOffset, so the
    // node array has to follow the head directly.
    struct Chain {
        cChainJob::ChainRecord head;
        cChainJob::NodeRecord nodes[2];
    };

    JobRig() {
        param.mSolve = 2;
        param.mStepTime = 1.0f;
        param.mRandomDumpingFlag = 0;
        chain.head.mNodeNum = 2;
        chain.head.mNodeOffset = sizeof(cChainJob::ChainRecord);
        chain.nodes[0].mFlags = 1;
        chain.nodes[0].mJointNo = 3;
        chain.nodes[1].mJointNo = 4;
        chain.nodes[1].mLinkNum = 1;
        chain.nodes[1].mSpring = 1.0f;
        chain.nodes[1].mRadius = 0.2f;
        states[0].mPosition = {0, 1, 0, 0};
        states[0].mJointNo = 3;
        states[1].mJointNo = 4;
        states[1].mLinkKind[0] = 4;
        states[1].mLinkNode[0] = 0;
        // Direction and length match the start positions, (0, 0) to (0, 1), so the link begins at
        // rest.
        states[1].mRestDir[0] = {0, 1, 0, 0};
        states[1].mRestLength[0] = 1.0f;
        states[1].mBendLength[0] = 1.0f;
        // Entries 3 and 4 give the places of these joints in src and res; every other joint number
        // reads 255.
        std::memset(table, 255, sizeof table);
        table[3] = 0;
        table[4] = 1;
        src[0].mMatrix.m[3][1] = 1.0f;
        res[0] = src[0];
        // The collision test expects this word to come back in mHitWord.
        hitSource[7] = 0x1234;
        // The slot numbers are fixed by the job. The buffers are members of the rig, so a copied
        // rig would have a job that still points into the old one.
        job.setInput(0, &param);
        job.setInput(1, &chain);
        job.setInput(2, table);
        job.setInput(3, hitSource);
        job.setInput(4, colliders);
        job.setInput(5, states);
        job.setOutput(0, src);
        job.setOutput(1, res);
    }
    void run(u32 mode) {
        job.mMode = mode;
        job.begin();
        job.run();
        job.end();
    }

    cChainJob job;
    cChainJob::Param param;
    Chain chain;
    cChainJob::NodeState states[2];
    cChainJob::Collider colliders[1];
    u8 table[256];
    u32 hitSource[8] = {};
    uJointAnimator::JointPose src[2];
    uJointAnimator::JointPose res[2];
};

}  // namespace

TEST(ChainJob, TheFullStepDropsTheFreeNodeAndPosesItsJoint) {
    JobRig rig;
    rig.run(4);
    EXPECT_LT(rig.states[1].mPosition.y, 0.0f);
    EXPECT_LT(rig.states[1].mVelocity.y, 0.0f);
    EXPECT_EQ(rig.states[0].mPosition.y, 1.0f);  // fixed
    // The step ends by bringing the previous position up to the new one.
    EXPECT_EQ(rig.states[1].mPrevPosition.y, rig.states[1].mPosition.y);

    // No iterations: no motion, poses still built.
    JobRig still;
    // mSolve is the iteration count; at 0 even gravity leaves the free node at y 0.
    still.param.mSolve = 0;
    still.run(4);
    EXPECT_EQ(still.states[1].mPosition.y, 0.0f);
    EXPECT_EQ(still.res[0].mMatrix.m[3][1], 1.0f);
}

TEST(ChainJob, ForcesOfTheModes) {
    // A loose link inside its band: only gravity.
    JobRig loose;
    loose.states[1].mLinkKind[0] = 8;
    loose.states[1].mPosition = {0, -0.1f, 0, 0};  // 1.1 long: stretch 0.1, band 0.2
    loose.run(0);
    // The rig does not set mGravity, so this number rests on the default in Param.
    EXPECT_NEAR(loose.states[1].mForce.y, -0.98f, 1e-5f);
    EXPECT_EQ(loose.job.getShapeCopyNum(), 0u);

    // Shape forces (kind 2): the pull towards the animated position.
    JobRig shape;
    shape.chain.head.mKind = 2;
    shape.param.mGravity = 0.0f;
    // Only the animated pose moves; the node itself stays at the origin, so the pull is (1, 0, 0)
    // and the expected share of it is about 0.0909.
    shape.src[1].mMatrix.m[3][0] = 1.0f;  // animated at (1, 0, 0)
    shape.run(0);
    // Centre (0, 1), reach 1.1 x sqrt(2): the node gets 1 - 1/1.1 of the pull.
    EXPECT_NEAR(shape.states[1].mForce.x, 1.0f - 1.0f / 1.1f, 1e-4f);

    // Another mode, or a missing buffer: nothing happens.
    JobRig idle;
    // The rig's free node would fall in mode 4, so an unchanged y shows that neither run did any
    // work.
    idle.run(9);
    idle.job.setInput(5, nullptr);
    idle.run(4);
    EXPECT_EQ(idle.states[1].mPosition.y, 0.0f);
}

TEST(ChainJob, CollisionPushesOutOfCopiedShapesAndSetsTheHitWord) {
    JobRig rig;
    alignas(16) u8 sphere[32] = {};
    // The sphere is laid out as raw bytes, centre at offset 16 and radius at 28. Sphere 0.4 plus
    // node 0.2 is 0.6 against a distance of 0.5, hence the 0.1.
    const f32 centre[3] = {0.5f, 0.0f, 0.0f}, radius = 0.4f;  // overlaps by 0.1
    std::memcpy(sphere + 16, centre, sizeof centre);
    std::memcpy(sphere + 28, &radius, sizeof radius);
    rig.colliders[0].mKind = 0;
    rig.colliders[0].mpShape = sphere;
    rig.param.mColInfoNum = 1;
    rig.job.mCollision = 1;
    rig.job.mMode = 1;
    // The three calls are made one by one because end() sets the copy count back to 0, so it can
    // only be seen between run() and end().
    rig.job.begin();
    rig.job.run();
    EXPECT_EQ(rig.job.getShapeCopyNum(), 1u);
    rig.job.end();
    EXPECT_EQ(rig.job.getShapeCopyNum(), 0u);
    EXPECT_NEAR(rig.states[1].mPosition.x, -0.1f, 1e-5f);
    EXPECT_NEAR(rig.states[1].mVelocity.x, -0.1f, 1e-5f);
    EXPECT_EQ(rig.job.mHitWord, 0x1234u);
    // A kind outside 0-3 is never hit.
    JobRig other;
    // The same sphere still overlaps the node by 0.1, so the kind alone keeps it from being
    // pushed.
    other.colliders[0].mKind = 7;
    other.colliders[0].mpShape = sphere;
    other.param.mColInfoNum = 1;
    other.job.mCollision = 1;
    other.run(1);
    EXPECT_EQ(other.states[1].mPosition.x, 0.0f);
}

TEST(ChainJob, TheChainUnitsCarryAJobOfBehaviourOne) {
    uCnsChain chain;
    EXPECT_EQ(chain.mChainJob.mBehavior, 1u);
    VxPropertyList list;
    chain.mChainJob.registerProperties(&list);
    ASSERT_NE(list.findByName("mBehavior"), nullptr);
    ASSERT_NE(list.findByName("mSizeLS"), nullptr);
    VxPropertyList units;
    chain.registerProperties(&units);
    EXPECT_NE(units.findByName("mChainJob"), nullptr);
}

}  // namespace jointanim_chain_job_test
