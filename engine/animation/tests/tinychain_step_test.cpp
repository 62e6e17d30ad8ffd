#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/animation/rConstraintChain.h"
#include "engine/animation/tests/TinyChainFixture.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxQuaternion.h"

namespace tinychain_step_test {

using namespace cnstest;

namespace {

constexpr f32 kStep = 1.0f / 60.0f;

using Node = uCnsTinyChain::cChainNode;

// A node on its own, placed at p and resting there.
void place(Node* n, VxVector4 p) {
    p.w = 1.0f;
    n->setPos(p);
    n->mPrevPos = {p.x, p.y, p.z, 0.0f};
}

}  // namespace

TEST(TinyChainStep, TheAccumulatorCutsFramesIntoSubSteps) {
    struct Case {
        const char* what;
        f32 frameSeconds;
        u32 attr;
        u32 stabilize;
        f32 accumBefore;
        u32 subSteps;
        f32 accumAfter;
    } cases[] = {
        {"0.1 s enters as 0.05 s", 0.1f, 0, 0, 0.0f, 2, 0.05f - 2 * kStep},
        {"exactly one step: none", kStep, 0, 0, 0.0f, 0, kStep},
        {"one step and a bit", kStep, 0, 0, 0.001f, 1, 0.001f},
        {"no remainder", 0.02f, uCnsTinyChain::ATTR_NO_REMAINDER, 0, 0.0f, 2, 0.0f},
        {"stabilising", 0.02f, 0, 5, 0.3f, 5, 0.0f},
    };
    for (const Case& c : cases) {
        ChainRig rig;
        rig.main.mDeltaTime = c.frameSeconds * rig.main.mFps;
        rig.chain.mAttr = c.attr;
        rig.chain.mStabilizeNum = c.stabilize;
        rig.chain.mTimeAccum = c.accumBefore;
        rig.chain.mSubStepCount = 0;
        rig.chain.step(&rig.sk.model);
        EXPECT_EQ(rig.chain.mSubStepCount, c.subSteps) << c.what;
        EXPECT_NEAR(rig.chain.mTimeAccum, c.accumAfter, 1e-6f) << c.what;
        EXPECT_EQ(rig.chain.mStabilizeNum, 0u) << c.what;
        EXPECT_EQ(rig.chain.mStepDone, 1) << c.what;
    }
    // The last sub-step of a whole-time frame is the short rest.
    ChainRig rig;
    rig.main.mDeltaTime = 0.02f * rig.main.mFps;
    rig.chain.mAttr = uCnsTinyChain::ATTR_NO_REMAINDER;
    rig.chain.step(&rig.sk.model);
    EXPECT_NEAR(rig.chain.mSubStepTime, 0.02f - kStep, 1e-6f);

    // A step time far too small for the frame stops at the sub-step bound.
    rig.chain.mStepTime = 1e-9f;
    rig.chain.mAttr = 0;
    rig.chain.step(&rig.sk.model);
    EXPECT_EQ(rig.chain.mSubStepCount, uCnsTinyChain::kMaxSubSteps);
    EXPECT_EQ(rig.chain.mTimeAccum, 0.0f);

    // A step time of 0 holds the chain instead of looping.
    rig.chain.mStepTime = 0.0f;
    rig.chain.mAttr = 0;
    rig.chain.step(&rig.sk.model);
    EXPECT_EQ(rig.chain.mTimeAccum, 0.0f);
}

TEST(TinyChainStep, WindSumsAtMostFiveSlots) {
    ChainRig rig;
    rig.main.mDeltaTime = 2.0f;  // two steps
    rig.main.mFrameTimer = 3;
    rig.chain.mWindNum = 7;
    for (u32 i = 0; i < 5; ++i) rig.chain.mWindAmp[i] = {1, 0, 0, 0};
    rig.chain.mWindCycle[1] = 12;  // 3 of 12: a quarter turn, sine 1
    rig.chain.step(&rig.sk.model);
    EXPECT_NEAR(rig.chain.mLocalWind.x, 5.0f, 1e-5f);
    rig.chain.mWindCycle[1] = 6;  // half a turn: sine 0
    rig.chain.step(&rig.sk.model);
    EXPECT_NEAR(rig.chain.mLocalWind.x, 4.0f, 1e-5f);
}

TEST(TinyChainStep, InterleavedPassesFireByTheirShareOfTheRounds) {
    uCnsTinyChain chain;
    chain.mSolveStrNum = 4;
    chain.mSolveAngNum = 3;
    chain.mSolveMdlColNum = 0;
    chain.mSolveSelColNum = 2;
    chain.mSolveScrColNum = 1;
    chain.mSolveChnColNum = 4;
    chain.schedulePasses();
    EXPECT_EQ(chain.mPassRounds, 4u);
    EXPECT_FLOAT_EQ(chain.mPassInterval[0], 1.0f);
    EXPECT_FLOAT_EQ(chain.mPassInterval[1], 1.3333334f);
    EXPECT_EQ(chain.mPassInterval[2], 0.0f);
    EXPECT_FLOAT_EQ(chain.mPassInterval[3], 2.0f);
    chain.mSolveStrNum = chain.mSolveAngNum = chain.mSolveSelColNum = chain.mSolveScrColNum = 0;
    chain.mSolveChnColNum = 0;
    chain.schedulePasses();
    EXPECT_EQ(chain.mPassRounds, 0u);
}

TEST(TinyChainPredict, FreeNodesFallAndTheLimitCapsTheStep) {
    ChainRig rig;
    uCnsTinyChain& c = rig.chain;
    c.mSubStepTime = kStep;
    c.mPrevSubStepTime = kStep;
    c.mSubStepCount = 2;
    rig.group()->beginStep();
    const VxVector4 before = rig.node(2)->getPos();
    rig.group()->predict();
    // From rest: the gravity of one step, dt^2 g.
    EXPECT_NEAR(rig.node(2)->getPos().y - before.y, -980.0f * kStep * kStep, 1e-4f);
    EXPECT_EQ(rig.node(2)->mPrevPos.y, before.y);
    EXPECT_EQ(rig.node(2)->mStartPos.y, before.y);
    // The attached root does not move.
    EXPECT_EQ(rig.node(0)->getPos().y, 1.0f);

    // The limit: at most mLimitForce x dt per step.
    rig.chain.resetParam();
    rig.group()->mGroupAttr = uCnsTinyChain::FORCE_LIMIT;
    rig.group()->mLimitForce = 6.0f;
    rig.group()->predict();
    EXPECT_NEAR(rig.node(2)->getPos().y - before.y, -0.1f, 1e-5f);

    // Bit 0x800: nothing moves, not even the start positions.
    rig.chain.resetParam();
    rig.node(2)->mStartPos = {9, 9, 9, 0};
    rig.group()->mGroupAttr = uCnsTinyChain::FORCE_NO_PREDICT;
    rig.group()->predict();
    EXPECT_EQ(rig.node(2)->getPos().y, before.y);
    EXPECT_EQ(rig.node(2)->mStartPos.x, 9.0f);
}

TEST(TinyChainPredict, TheRootCarriesTheChainByTheTransferForce) {
    struct Case {
        f32 coef;
        f32 carried;  // share of the root's move the free nodes take
    } cases[] = {{1.0f, 0.0f}, {0.0f, 1.0f}, {0.25f, 0.75f}};
    for (const Case& k : cases) {
        ChainRig rig;
        rig.group()->mGravity = {0, 0, 0, 0};
        rig.chain.mGlobalTransForceCoef = k.coef;
        rig.chain.mSubStepTime = rig.chain.mPrevSubStepTime = kStep;
        rig.chain.mSubStepCount = 1;
        // The root moved by 2 along X since its last step.
        rig.node(0)->setPos({2, 1, 0, 1});
        rig.group()->predict();
        EXPECT_NEAR(rig.node(1)->getPos().x, 2.0f * k.carried, 1e-5f) << k.coef;
        EXPECT_NEAR(rig.node(2)->getPos().x, 2.0f * k.carried, 1e-5f) << k.coef;
        EXPECT_EQ(rig.node(0)->mPrevPos.x, 2.0f);
    }
}

TEST(TinyChainLengths, CorrectionsAreSharedByMassAndPinsHold) {
    struct Case {
        const char* what;
        f32 massA, massB;
        u8 attachA;
        u32 force;
        f32 moveA, moveB;  // along Y; the segment is 2 long, rest length 1
    } cases[] = {
        // c = 1 / (4 + 1) - 0.5 = -0.3, d = (0, -2): e = (0, 0.6)
        {"equal masses", 1, 1, 0, 0, 0.6f, -0.6f},
        {"light start", 1, 3, 0, 0, 0.9f, -0.3f},
        {"no mass", 0, 0, 0, 0, 0.6f, -0.6f},
        {"pinned start", 1, 1, 1, 0, 0.0f, -1.2f},
        {"child only", 1, 1, 0, uCnsTinyChain::FORCE_CHILD_ONLY, 0.0f, -1.2f},
    };
    for (const Case& c : cases) {
        ChainRig rig({11, 12});
        Node* a = rig.node(0);
        Node* b = rig.node(1);
        a->mAttach = c.attachA;
        a->mMass = c.massA;
        b->mMass = c.massB;
        a->mRestLength = 1.0f;
        rig.group()->mGroupAttr = c.force;
        place(a, {0, 0, 0, 0});
        place(b, {0, 2, 0, 0});
        rig.group()->solveLengths();
        EXPECT_NEAR(a->getPos().y, c.moveA, 1e-5f) << c.what;
        EXPECT_NEAR(b->getPos().y - 2.0f, c.moveB, 1e-5f) << c.what;
    }
    // Compressed segments are left alone with the stretch-only bit.
    ChainRig rig({11, 12});
    rig.node(0)->mRestLength = 1.0f;
    rig.group()->mGroupAttr = uCnsTinyChain::FORCE_STRETCH_ONLY;
    place(rig.node(1), {0, 1.5f, 0, 0});
    rig.group()->solveLengths();
    EXPECT_EQ(rig.node(1)->getPos().y, 1.5f);
    // A zero-length segment with rest length 0 stays finite.
    rig.node(0)->mRestLength = 0.0f;
    place(rig.node(1), rig.node(0)->getPos());
    rig.group()->mGroupAttr = 0;
    rig.group()->solveLengths();
    EXPECT_TRUE(std::isfinite(rig.node(1)->getPos().y));
}

TEST(TinyChainAngles, ASegmentOutsideTheConeIsTurnedBackToItsEdge) {
    ChainRig rig({11, 12});
    Node* a = rig.node(0);
    Node* b = rig.node(1);
    rig.group()->mBaseMat = vxIdentity();
    rig.group()->mReflectCoef = 0.0f;  // k = 1: the velocity is kept
    a->mAngleMode = 1;
    a->mAngleLimit = kVxPi / 2;  // cone half angle pi / 4 about X
    a->refreshAngleCache();
    place(a, {0, 0, 0, 0});
    place(b, {0, 1, 0, 0});  // 90 degrees off the X axis
    rig.group()->solveAngles();
    const VxVector4 p = b->getPos();
    EXPECT_NEAR(std::atan2(p.y, p.x), kVxPi / 4, 2e-3f);
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), 1.0f, 2e-3f);
    EXPECT_NEAR(b->mPrevPos.x, p.x, 1e-5f);  // moved with it
    EXPECT_EQ(a->mHitFlags & 0x08u, 0x08u);

    // Inside the cone nothing moves; in plane mode the segment is still
    // flattened onto the X-Y plane.
    place(b, {1, 0.1f, 0.2f, 0});
    rig.group()->solveAngles();
    EXPECT_EQ(b->getPos().z, 0.2f);
    a->mAngleMode = 2;
    rig.group()->solveAngles();
    EXPECT_NEAR(b->getPos().z, 0.0f, 1e-6f);
}

TEST(TinyChainCollision, ModelShapesPushNodesOut) {
    ChainRig rig;
    auto* shapes = new rChainCollision;
    rChainCollision::ColInfo ball;
    ball.mColShape = 0;
    ball.mColJointNo = 99;  // no such joint: placed by the model
    ball.mColPoint0 = {1.0f, 3.0f, 0, 0};
    ball.mColRadius = 0.5f;
    shapes->mInfo.push_back(ball);
    rig.chain.setModelColRes(shapes);
    Node* tip = rig.node(2);
    tip->mR = 0.6f;
    rig.group()->mReflectCoef = 0.0f;
    place(tip, {0, 3, 0, 0});  // 1 from the ball's centre, 1.1 reach
    rig.group()->collideSphere(2);
    EXPECT_NEAR(tip->getPos().x, -0.1f, 1e-5f);
    EXPECT_EQ(tip->mHitFlags & 0x02u, 0x02u);
    // An attached node is not moved; a shape of an unknown kind is skipped.
    shapes->mInfo[0].mColShape = 2;
    place(tip, {0, 3, 0, 0});
    tip->mHitFlags = 0;
    rig.group()->collideSphere(2);
    EXPECT_EQ(tip->mHitFlags, 0u);

    // A capsule from node 1 to node 2 hit in its middle: both free ends
    // take half; with node 1 attached only node 2 moves, by its half.
    shapes->mInfo[0].mColShape = 0;
    shapes->mInfo[0].mColPoint0 = {0.5f, 2.5f, 0, 0};
    shapes->mInfo[0].mColRadius = 0.25f;
    rig.node(1)->mR = 0.5f;
    for (u8 attach : {0, 1}) {
        rig.node(1)->mAttach = attach;
        place(rig.node(1), {0, 2, 0, 0});
        place(tip, {0, 3, 0, 0});
        rig.group()->collideSegment(1);
        EXPECT_NEAR(tip->getPos().x, -0.125f, 1e-5f) << int(attach);
        EXPECT_NEAR(rig.node(1)->getPos().x, attach ? 0.0f : -0.125f, 1e-5f) << int(attach);
    }
    rig.group()->collideSegment(2);  // the last node has no segment
    rig.chain.setModelColRes(nullptr);
    shapes->release();
}

TEST(TinyChainCollision, BoxesFollowTheirJointAndScaleMovesOnlyTheCentre) {
    ChainRig rig;
    rig.sk.model.mScale = {2, 2, 2, 0};
    rig.chain.checkModel();
    auto* shapes = new rChainCollision;
    rChainCollision::ColInfo box;
    box.mColShape = 3;
    box.mColJointNo = 12;  // at (0, 2, 0)
    box.mColPoint0 = {1, 0, 0, 0};
    box.mColPoint1 = {0.5f, 0.5f, 0.5f, 0};
    box.mColAngle = {0, kVxPi / 2, 0, 0};
    shapes->mInfo.push_back(box);
    rig.chain.setModelColRes(shapes);
    VxOBB obb;
    ASSERT_TRUE(rig.chain.buildColBox(0, &obb));
    EXPECT_NEAR(obb.coord.m[3][0], 2.0f, 1e-5f);
    EXPECT_NEAR(obb.coord.m[3][1], 2.0f, 1e-5f);
    EXPECT_EQ(obb.extent.x, 0.5f);
    EXPECT_NEAR(obb.coord.m[0][2], -1.0f, 1e-5f);  // row 0 = (cz cy, sz cy, -sy)
    rig.chain.setModelColRes(nullptr);
    shapes->release();
}

TEST(TinyChainCollision, GroundPlaneAndNodePairs) {
    ChainRig rig;
    rig.chain.mAttr = uCnsTinyChain::ATTR_GROUND_PLANE;
    rig.chain.mGroundLevel = 0.0f;
    rig.group()->mReflectCoef = 0.0f;
    Node* tip = rig.node(2);
    tip->mR = 1.0f;
    place(tip, {0, 0.5f, 0, 0});
    rig.group()->collideScroll();
    EXPECT_NEAR(tip->getPos().y, 1.0f, 1e-6f);
    EXPECT_EQ(tip->mHitFlags & 0x04u, 0x04u);
    Node* mid = rig.node(1);
    mid->mR = 1.0f;
    mid->ShapeScroll = 2;
    place(mid, {0, 0.5f, 0, 0});
    rig.group()->collideScroll();
    EXPECT_EQ(mid->getPos().y, 0.0f);

    // Two touching spheres of equal mass move apart by half the overlap each.
    ChainRig pair({11, 12, 14});
    Node* a = pair.node(0);
    Node* c = pair.node(2);
    a->mAttach = 0;
    a->mR = c->mR = 0.5f;
    place(a, {0, 0, 0, 0});
    place(c, {0.8f, 0, 0, 0});
    pair.group()->collideSelf();
    EXPECT_NEAR(a->getPos().x, -0.1f, 1e-5f);
    EXPECT_NEAR(c->getPos().x, 0.9f, 1e-5f);
    EXPECT_EQ(a->mHitFlags & 0x01u, 0x01u);
    // A pinned node keeps its place; the free one takes only its share.
    a->mAttach = 1;
    place(a, {0, 0, 0, 0});
    place(c, {0.8f, 0, 0, 0});
    pair.group()->collideSelf();
    EXPECT_EQ(a->getPos().x, 0.0f);
    EXPECT_NEAR(c->getPos().x, 0.9f, 1e-5f);
}

TEST(TinyChainCollision, ReflectionReversesTheNormalVelocityAndFrictionSlows) {
    ChainRig rig;
    uCnsTinyChain::cChainGroup* g = rig.group();
    g->mReflectCoef = 1.0f;
    VxVector4 prev{0, 1, 0, 0};
    const VxVector4 pos{1, 0, 0, 1};  // moving (1, -1) per step
    const VxVector4 push{0, 0.5f, 0, 0};
    g->applyReflection(pos, &prev, push);
    // After the push the velocity is (1, +1).
    const VxVector4 after{pos.x + push.x, pos.y + push.y, 0, 0};
    EXPECT_NEAR(after.x - prev.x, 1.0f, 1e-5f);
    EXPECT_NEAR(after.y - prev.y, 1.0f, 1e-5f);
    // Coefficient 0: nothing.
    g->mReflectCoef = 0.0f;
    VxVector4 keep{0, 1, 0, 0};
    g->applyReflection(pos, &keep, push);
    EXPECT_EQ(keep.y, 1.0f);

    g->mFrictionCoef = 0.5f;
    VxVector4 slide{-1, 0, 0, 0};
    g->applyFriction({0, 0, 0, 1}, &slide, {0, 1, 0, 0});
    EXPECT_NEAR(0.0f - slide.x, 0.5f, 1e-5f);  // the sliding speed halved
    VxVector4 straight{0, -1, 0, 0};
    g->applyFriction({0, 0, 0, 1}, &straight, {0, 1, 0, 0});
    EXPECT_EQ(straight.y, -1.0f);  // motion along the normal: no friction
}

TEST(TinyChainOutput, OrientsNodesAlongTheirSegments) {
    ChainRig rig;
    rig.group()->mBaseMat = vxIdentity();
    // The chain bent to lie along +X from the root.
    place(rig.node(1), {1, 1, 0, 0});
    place(rig.node(2), {2, 1, 0, 0});
    rig.group()->orientNodes();
    // Rest direction +Y turned onto +X: row 1 (Y) now points along +X.
    EXPECT_NEAR(rig.node(0)->mMat.m[1][0], 1.0f, 1e-5f);
    EXPECT_NEAR(rig.node(1)->mMat.m[1][0], 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(rig.node(2)->mCurLength, 1.0f);
    // The last node copies the one before it.
    EXPECT_NEAR(rig.node(2)->mMat.m[1][0], 1.0f, 1e-5f);
    // Two nodes on top of each other: identity, the frame passes on.
    place(rig.node(1), {0, 1, 0, 0});
    rig.group()->orientNodes();
    EXPECT_EQ(rig.node(0)->mRotQuat.w, 1.0f);
    // Pointing exactly against the rest direction (Y): a half turn about
    // Y x X, the auxiliary axis being X.
    place(rig.node(1), {0, 0, 0, 0});
    rig.group()->orientNodes();
    EXPECT_NEAR(std::fabs(rig.node(0)->mRotQuat.z), 1.0f, 1e-5f);
}

TEST(TinyChainOutput, BlendWeightHalfTurnsHalfwayAndStretchesHalfway) {
    ChainRig rig({11, 12});
    uModel::Joint* j = rig.sk.joint(12);
    // The simulated node: turned 90 degrees about Z and twice as far.
    Node* n = rig.node(1);
    VxMatrix sim = rotationY(0);
    const f32 c = 0.0f, s = 1.0f;
    vxSetRow(sim, 0, {c, s, 0, 0});
    vxSetRow(sim, 1, {-s, c, 0, 0});
    vxSetRow(sim, 3, {0, 3, 0, 1});
    n->mMat = sim;
    n->mCurLength = 2.0f;
    rig.chain.mBlendWeight = 0.5f;
    rig.chain.mStepDone = 1;  // no step: only the output
    rig.group()->applyNode(1, j, &rig.sk.model);
    const VxMatrix& out = j->mWorld;
    EXPECT_NEAR(std::atan2(out.m[0][1], out.m[0][0]), kVxPi / 4, 1e-4f);
    EXPECT_NEAR(out.m[3][1], 1.0f + 1.5f, 1e-4f);

    // Weight 1 copies the node.
    rig.chain.mBlendWeight = 1.0f;
    rig.group()->applyNode(1, j, &rig.sk.model);
    EXPECT_TRUE(matrixNear(j->mWorld, sim));
    // Disabled with bit 0x100: the node takes the joint.
    rig.chain.mEnable = false;
    rig.chain.mAttr = uCnsTinyChain::ATTR_KEEP_NODES;
    j->mWorld = vxIdentity();
    rig.group()->applyNode(1, j, &rig.sk.model);
    EXPECT_TRUE(matrixNear(n->mMat, vxIdentity()));
}

TEST(TinyChainRun, AHangingChainSwingsDownAndKeepsItsLengths) {
    ChainRig rig;
    rig.group()->mGravity = {0, -9.8f, 0, 0};  // the skeleton is in metres
    place(rig.node(2), {0.05f, 3, 0, 0});  // off its balance
    for (int f = 0; f < 120; ++f) rig.frame();
    const VxVector4 root = rig.jointPos(11), mid = rig.jointPos(12), tip = rig.jointPos(14);
    EXPECT_EQ(root.y, 1.0f);
    EXPECT_LT(tip.y, root.y);  // the upright chain has fallen over
    EXPECT_NEAR(dist(root, mid), 1.0f, 0.05f);
    EXPECT_NEAR(dist(mid, tip), 1.0f, 0.05f);
    EXPECT_TRUE(finite(rig.sk.joint(14)->mWorld));
}

TEST(TinyChainRun, WarpCarriesTheNodesWithTheModel) {
    ChainRig rig;
    rig.frame();
    const VxVector4 before = rig.node(2)->getPos();
    rig.sk.model.mPos = {100, 0, 0, 0};
    rig.sk.model.updateLocalMatrix();
    rig.sk.model.updateWorldMatrix();
    rig.chain.requestWarp();
    rig.chain.mStepDone = 0;
    rig.group()->mGravity = {0, 0, 0, 0};
    rig.chain.step(&rig.sk.model);
    EXPECT_NEAR(rig.node(2)->getPos().x, before.x + 100.0f, 0.5f);
    EXPECT_EQ(rig.chain.mWarpRequest, 0);
}

TEST(TinyChainCollision, CollisionSystemPartsStandForNodesAndHitsPushThem) {
    ChainRig rig;
    uCnsTinyChain::cChainGroup* g = rig.group();
    rig.node(0)->ShapeObject = 0;  // an empty part keeps the numbering
    rig.node(1)->ShapeObject = 2;
    rig.node(2)->ShapeObject = 2;  // the last node: no part
    g->refreshColNode();
    EXPECT_EQ(g->mColNode.getGeometryNum(), 2u);
    EXPECT_EQ(g->mColNode.getGeometryShape(1), &rig.node(1)->mCapsule);
    EXPECT_EQ(rig.node(1)->mCapsule.mCapsule.p1.y, 3.0f);
    EXPECT_EQ(g->mColNode.Owner, g);

    // A capsule part hit: both ends collect the whole push.
    VxHitResult hit;
    hit.normal = {1, 0, 0, 0};
    hit.separation = 0.25f;
    rig.chain.onCollisionHit(0, &g->mColNode, nullptr, &hit, 0, 0, 1, 0, 0);
    rig.chain.onCollisionHit(0, &g->mColNode, nullptr, &hit, 0, 0, 7, 0, 0);  // no such node
    rig.chain.onCollisionHit(3, &g->mColNode, nullptr, &hit, 0, 0, 1, 0, 0);  // not a contact
    EXPECT_EQ(rig.node(1)->mColPush.x, -0.25f);
    EXPECT_EQ(rig.node(2)->mColPush.x, -0.25f);
    EXPECT_EQ(rig.node(2)->mHitFlags & 0x20u, 0x20u);
    g->mReflectCoef = 0.0f;
    g->applySystemPushes();
    EXPECT_EQ(rig.node(1)->getPos().x, -0.25f);  // moved whether pinned or not
    EXPECT_EQ(rig.node(2)->getPos().x, -0.25f);
    EXPECT_EQ(rig.node(2)->mColPush.x, 0.0f);
    EXPECT_EQ(rig.node(0)->getPos().x, 0.0f);
}

}  // namespace tinychain_step_test
