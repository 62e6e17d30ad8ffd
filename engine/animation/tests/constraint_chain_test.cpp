// The chain constraint: its resource file, the particles and children it
// builds from a model, the simulation step against hand-computed positions
// and what the children write into the joints.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CnsFixture.h"
#include "engine/animation/rConstraintChain.h"
#include "engine/animation/uCnsChain.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/math/VxConstants.h"

namespace constraint_chain_test {

namespace {

using cnstest::Skeleton;
using Node = rChainSetting::NodeInfo;
using Chain = rChainSetting::ChainInfo;

// Copies the links in the order given. The loader accepts four links per node and refuses five, so
// callers must pass no more than four. A springK of 0 leaves the link without any pull, which lets
// most step tests reckon with gravity alone.
Node node(u16 jointNo, u32 flags, std::vector<u8> links, f32 springK = 0.0f) {
    Node n;
    n.mNodeJointNo = jointNo;
    n.mNodeFlags = flags;
    n.mLinkCount = static_cast<u8>(links.size());
    for (size_t k = 0; k < links.size(); ++k) n.mLinkJointNo[k] = links[k];
    n.mSpringK = springK;
    return n;
}

// A setting of one chain of the given nodes, built as a file and loaded.
rChainSetting* makeSetting(std::vector<Node> nodes, u8 mode = 1) {
    // The setting goes through write and load, so the tests run the chain on data that has passed
    // the loader's checks rather than on a hand-filled object.
    rChainSetting src;
    Chain c;
    c.mChainMode = mode;
    c.mNodes = std::move(nodes);
    src.mChains.push_back(c);
    std::vector<u8> bytes;
    EXPECT_TRUE(src.write(&bytes));
    // The caller takes over the reference that comes with new. Rig gives it back through release
    // in its destructor.
    auto* r = new rChainSetting;
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    EXPECT_TRUE(r->load(&s));
    return r;
}

// A chain unit bound to the skeleton with the given setting; the model has
// computed its joints once, and the chain has run its first move.
struct Rig {
    explicit Rig(rChainSetting* setting) : res(setting) {
        // Particles start at the world positions of the joints, so these must be computed before
        // the chain is bound and builds anything from them.
        sk.update();
        // Random damping would make the velocities differ from the hand-computed figures. The
        // degenerate-input test turns it back on.
        chain.mCP.mRandomDumpingFlag = false;
        chain.setModel(&sk.model);
        chain.setChain(res);
        // This move builds the children but is not followed by a joint update, so no step has run
        // when the constructor returns. Tests can still change mCP, mDeltaTime or a particle, and
        // the first call of frame will use the new values.
        chain.move();
    }
    // The order matters: the chain lets go of the setting and takes its children off the joints
    // first, and only then is the setting's reference released.
    ~Rig() {
        chain.setChain(nullptr);
        chain.destroyChildren();
        res->release();
    }
    // A copy would release the same setting twice, and the joints would still point at the
    // children of the first rig.
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // One frame: move, then the model's joint update (which runs the step).
    void frame() {
        // The order is part of the contract: move prepares the frame and marks a step as pending,
        // and the joint update then consumes it. Without the update the particles stay where they
        // are.
        chain.move();
        sk.update();
    }
    VxVector4 jointPos(u32 no) {
        // Matrices are laid out for row vectors, so row 3 holds the translation.
        const VxMatrix& m = sk.joint(no)->mWorld;
        return {m.m[3][0], m.m[3][1], m.m[3][2], 0};
    }

    // Declared before the chain so that it is destroyed after it: joints hold pointers to hooks
    // inside the chain's children, and the chain holds a pointer to the model.
    Skeleton sk;
    rChainSetting* res;
    uCnsChain chain;
};

bool finiteVec(const VxVector4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// ---- The resource file ----

TEST(ChainSettingFile, RoundTripsEveryField) {
    rChainSetting src;
    Chain c;
    c.mChainMode = 2, c.mGravityRate = 0.5f, c.mTimeRate = 2.0f, c.mDumpFactor = 0.25f;
    // Joint 300 does not fit in one byte, so a file that stored only the low byte would give back
    // 44. Four links fill the table to its limit.
    Node n = node(300, 5, {1, 2, 3, 4}, 3.0f);
    n.mLimitMin = {-1, -2, -3, 0}, n.mLimitMax = {1, 2, 3, 0};
    n.mLinkDamp = 0.1f, n.mNodeMass = 2.0f, n.mLimitOn = 1, n.mHitShape = 2, n.mHitRadius = 0.3f;
    n.mNodeDamp = 0.4f, n.mHitFriction = 0.6f, n.mFollowFree = 0.7f, n.mBendK = 0.8f;
    // The second node has no links and the second chain has no nodes, which covers the zero counts
    // next to the full ones.
    c.mNodes = {n, node(7, 0, {})};
    src.mChains = {c, Chain{}};
    std::vector<u8> bytes;
    ASSERT_TRUE(src.write(&bytes));
    rChainSetting r;
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    const u32 before = r.getVersion();
    ASSERT_TRUE(r.load(&s));
    // A successful load has to change the version. The refusal test checks the other half, that a
    // failed load leaves it alone.
    EXPECT_NE(r.getVersion(), before);
    ASSERT_EQ(r.getChainNum(), 2u);
    const Chain& l = r.mChains[0];
    EXPECT_EQ(l.mChainMode, 2);
    EXPECT_FLOAT_EQ(l.mTimeRate, 2.0f);
    EXPECT_FLOAT_EQ(l.mDumpFactor, 0.25f);
    ASSERT_EQ(l.getNodeCount(), 2u);
    const Node& m = l.mNodes[0];
    EXPECT_EQ(m.mNodeJointNo, 300);
    EXPECT_EQ(m.mNodeFlags, 5u);
    EXPECT_EQ(m.mLinkCount, 4);
    EXPECT_EQ(m.mLinkJointNo[3], 4);
    EXPECT_FLOAT_EQ(m.mLimitMin.z, -3.0f);
    EXPECT_FLOAT_EQ(m.mLimitMax.y, 2.0f);
    EXPECT_FLOAT_EQ(m.mBendK, 0.8f);
    EXPECT_FLOAT_EQ(m.mFollowFree, 0.7f);
    EXPECT_EQ(m.mHitShape, 2);
    EXPECT_EQ(r.mChains[1].getNodeCount(), 0u);
}

TEST(ChainSettingFile, RefusesBrokenFilesAndKeepsItsContents) {
    rChainSetting src;
    Chain c;
    c.mNodes = {node(11, 1, {12}), node(12, 0, {11})};
    src.mChains = {c};
    std::vector<u8> good;
    ASSERT_TRUE(src.write(&good));
    // The offsets follow the layout: a 12-byte header with the chain count at 8, then a 32-byte
    // chain record with the node count at 12 and the node offset at 16, then the nodes from 44.
    // Numbers are little-endian, so writing 1 to byte 9 turns a count of 1 into 257, and byte 50
    // is the first node's link count.
    struct Case {
        const char* what;
        size_t at;  // byte to overwrite (or the length to cut to, for cuts)
        u8 value;
        bool cut;
    } cases[] = {
        {"empty", 0, 0, true},
        {"header cut", 10, 0, true},
        {"chain record cut", 30, 0, true},
        {"node records cut", good.size() - 1, 0, true},
        {"magic", 0, 'X', false},
        {"version", 4, 1, false},
        {"chain count above 255", 9, 1, false},
        {"node count beyond the file", 12, 3, false},
        {"node offset beyond the file", 12 + 5, 0x7f, false},
        {"five links", 12 + 32 + 6, 5, false},
    };
    for (const Case& k : cases) {
        std::vector<u8> bytes = good;
        if (k.cut)
            bytes.resize(k.at);
        else
            bytes[k.at] = k.value;
        rChainSetting r;
        // The resource holds one chain before the load, so a loader that cleared its contents
        // before finding the error would show up as a count of 0.
        r.mChains = {Chain{}};
        const u32 version = r.getVersion();
        VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        EXPECT_FALSE(r.load(&s)) << k.what;
        EXPECT_EQ(r.getChainNum(), 1u) << k.what;
        EXPECT_EQ(r.getVersion(), version) << k.what;
    }
}

// ---- Set-up ----

// Joint numbers of the fixture: 10 root (index 0), 11 (1) above it, 12 (2)
// above 11, 14 (4) above 12, 13 (3) along X from the root.
TEST(ChainSetup, ParticlesKindsLinksAndDependencies) {
    // Node 12 lists joint 14 before 11 on purpose, so that the expected order 11, 14 can only come
    // from sorting. Particles themselves keep the order of the nodes.
    Rig rig(makeSetting({node(11, 1, {12}), node(12, 0, {14, 11}), node(14, 0, {12})}));
    const uCnsChain::ChainParticle* p = rig.chain.getParticles(0);
    ASSERT_NE(p, nullptr);
    // One row per particle. Only the first `links` entries of the two arrays are compared; the
    // rest are padding.
    struct Expect {
        u32 kind, links;
        u32 linkParticle[2], linkKind[2];
        f32 y;
    } expect[] = {
        {uCnsChain::KIND_ROOT, 1, {1, 0}, {uCnsChain::LINK_DOWN, 0}, 1.0f},
        // Links sorted by depth: 11 (up) before 14 (down).
        {uCnsChain::KIND_MIDDLE, 2, {0, 2}, {uCnsChain::LINK_UP, uCnsChain::LINK_DOWN}, 2.0f},
        {uCnsChain::KIND_TIP, 1, {1, 0}, {uCnsChain::LINK_UP, 0}, 3.0f},
    };
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(p[i].mParticleKind, expect[i].kind) << i;
        EXPECT_EQ(p[i].mLinkCount, expect[i].links) << i;
        EXPECT_FLOAT_EQ(p[i].mParticlePos.y, expect[i].y) << i;
        for (u32 k = 0; k < expect[i].links; ++k) {
            EXPECT_EQ(p[i].mLinkParticle[k], expect[i].linkParticle[k]) << i;
            EXPECT_EQ(p[i].mLinkKind[k], expect[i].linkKind[k]) << i;
            EXPECT_FLOAT_EQ(p[i].mLinkLength[k], 1.0f) << i;
        }
    }
    // Link directions are unit vectors from the particle to its neighbour: from y = 2, particle 0
    // at y = 1 lies at -1 and particle 2 at y = 3 lies at +1.
    EXPECT_FLOAT_EQ(p[1].mLinkDir[0].y, -1.0f);
    EXPECT_FLOAT_EQ(p[1].mLinkDir[1].y, 1.0f);
    // One child per node on its joint; every child reports the root's parent.
    ASSERT_EQ(rig.chain.getChildNum(), 3u);
    // mJointIndex is the position in the model's joint array, not the joint number: numbers 11 and
    // 14 have the indices 1 and 4.
    EXPECT_EQ(rig.chain.getChild(0)->mJointIndex, 1u);
    EXPECT_EQ(rig.chain.getChild(2)->mJointIndex, 4u);
    EXPECT_EQ(rig.chain.getChild(1)->getDependJointNum(), 1u);
    // Child 1 sits on joint 12, whose own parent is joint 11, yet it must name joint 10, the
    // parent of the chain's root node.
    EXPECT_EQ(rig.chain.getChild(1)->getDependJoint(0), rig.sk.joint(10));
    EXPECT_EQ(rig.sk.joint(12)->mpConstraint, &rig.chain.getChild(1)->mJointHook);
    // Spring chain: the root and the fixed node are needed every frame.
    EXPECT_EQ(rig.chain.mJointUsed[1], 1);
    EXPECT_EQ(rig.chain.mJointUsed[2], 0);
}

TEST(ChainSetup, ANodeOnAMissingJointMakesNoChildrenAndSimulatesNothing) {
    // One node that finds no joint is enough to make the setting unusable, even though joint 11
    // exists.
    Rig rig(makeSetting({node(11, 1, {99}), node(99, 0, {11})}));
    EXPECT_EQ(rig.chain.getChildNum(), 0u);
    EXPECT_FALSE(rig.chain.mChainsUsable);
    // Called directly, without the model's update, to show that the step itself returns early when
    // there is nothing to simulate.
    rig.chain.stepFrame();
    rig.frame();
    EXPECT_FLOAT_EQ(rig.jointPos(12).y, 2.0f);
}

TEST(ChainSetup, ADeadModelIsDroppedAndTheChildrenLeave) {
    Rig rig(makeSetting({node(11, 1, {12}), node(12, 0, {11})}));
    ASSERT_NE(rig.sk.joint(12)->mpConstraint, nullptr);
    rig.sk.model.kill();
    // The chain notices the killed model only in its own move, which drops the pointer and clears
    // the hooks. The rig's destructor later calls setChain and destroyChildren on this chain, so
    // both must cope with a missing model.
    rig.chain.move();
    EXPECT_EQ(rig.chain.getModel(), nullptr);
    EXPECT_EQ(rig.sk.joint(12)->mpConstraint, nullptr);
}

// ---- The step ----

// One free node hanging on a fixed one, one frame of time 1 in two
// sub-steps (h = 0.5): gravity 0.98 alone gives y = 2 - 0.245 - 0.49; the
// spring (rest length 1) adds 0.245 x k in the second sub-step.
TEST(ChainStep, FreeNodeUnderGravityAndSpring) {
    // Velocity is updated before position. With k = 1 the first sub-step gives v = -0.49 and y =
    // 1.755, so the link is 0.245 too short and pushes up. The second gives v = -0.49 + 0.5 *
    // (-0.98 + 0.245) = -0.8575 and y = 1.755 - 0.42875 = 1.32625.
    struct Case {
        f32 springK, mass, y, vy;
    } cases[] = {
        {0.0f, 1.0f, 1.265f, -0.98f},
        {1.0f, 1.0f, 1.32625f, -0.8575f},
        {0.0f, 2.0f, 1.265f, -0.98f},  // heavier: more weight, same fall
        {0.0f, 0.0f, 2.0f, 0.0f},  // massless: no weight
    };
    for (const Case& k : cases) {
        Node free = node(12, 0, {11}, k.springK);
        // Weight grows with mass and is divided by it again, so mass 2 falls like mass 1. Mass 0
        // has to be handled apart from that division and leaves the particle at rest.
        free.mNodeMass = k.mass;
        Rig rig(makeSetting({node(11, 1, {12}), free}));
        rig.chain.mCP.mSolve = 1;
        rig.frame();
        const uCnsChain::ChainParticle* p = rig.chain.getParticles(0);
        EXPECT_NEAR(p[1].mParticlePos.y, k.y, 1e-5f) << k.springK << " " << k.mass;
        EXPECT_NEAR(p[1].mVelocity.y, k.vy, 1e-5f);
        // The joint takes the particle's position; its child follows.
        EXPECT_NEAR(rig.jointPos(12).y, k.y, 1e-5f);
        // Joint 14 has no node in this chain. It moves only because it is a child of joint 12 in
        // the skeleton and keeps its offset of 1.
        EXPECT_NEAR(rig.jointPos(14).y, k.y + 1.0f, 1e-5f);
    }
}

TEST(ChainStep, DampingTimeAndSolveCount) {
    struct Case {
        f32 nodeDamp, deltaTime;
        u32 solve;
        f32 vy;
    } cases[] = {
        {0.5f, 1.0f, 1, -0.49f},  // half the speed is lost per unit time
        {0.0f, 3.0f, 1, -1.96f},  // the step time is capped at 2
        {0.0f, 1.0f, 0, 0.0f},  // no iterations: nothing moves
    };
    // The expected speeds scale the undamped result of one frame of time 1, which is -0.98: halved
    // by a damping of 0.5, doubled because a time of 3 counts as 2, and zero without iterations.
    for (const Case& k : cases) {
        Node free = node(12, 0, {11});
        free.mNodeDamp = k.nodeDamp;
        Rig rig(makeSetting({node(11, 1, {12}), free}));
        rig.chain.mCP.mSolve = k.solve;
        rig.chain.mDeltaTime = k.deltaTime;
        rig.frame();
        EXPECT_NEAR(rig.chain.getParticles(0)[1].mVelocity.y, k.vy, 1e-5f) << k.nodeDamp << " " << k.deltaTime;
    }
}

// A horizontal bone falls: the root joint turns so that its X axis points
// at the simulated tip, and the tip takes that rotation at its position.
TEST(ChainStep, ResultTurnsTheParentTowardsTheTip) {
    Rig rig(makeSetting({node(10, 1, {13}), node(13, 0, {10})}));
    rig.chain.mCP.mSolve = 1;
    rig.frame();
    // The tip falls by 0.245 + 0.49 = 0.735 from (1, 0, 0). The length is about 1.241, so the
    // root's X axis becomes roughly (0.806, -0.592, 0).
    const f32 len = std::sqrt(1.0f + 0.735f * 0.735f);
    const VxVector4 x{1.0f / len, -0.735f / len, 0, 0};
    const VxMatrix& root = rig.sk.joint(10)->mWorld;
    const VxMatrix& tip = rig.sk.joint(13)->mWorld;
    EXPECT_NEAR(root.m[0][0], x.x, 1e-5f);
    EXPECT_NEAR(root.m[0][1], x.y, 1e-5f);
    EXPECT_NEAR(tip.m[0][1], x.y, 1e-5f);
    // The tip is not pulled back to the bone's rest length of 1: without a spring it keeps x = 1,
    // and only the root's direction adapts to it.
    EXPECT_NEAR(tip.m[3][0], 1.0f, 1e-5f);
    EXPECT_NEAR(tip.m[3][1], -0.735f, 1e-5f);
    // Joint 11 sits one along the root's turned Y axis.
    EXPECT_NEAR(rig.jointPos(11).x, -x.y, 1e-5f);
    EXPECT_NEAR(rig.jointPos(11).y, x.x, 1e-5f);
}

TEST(ChainStep, FullMotionBlendKeepsTheAnimatedPose) {
    Rig rig(makeSetting({node(10, 1, {13}), node(13, 0, {10})}));
    // At a ratio of 1 the motion wins completely, so gravity acting over five frames must leave no
    // trace in the joint.
    rig.chain.mCP.mMotionBlendRatio = 1.0f;
    for (int f = 0; f < 5; ++f) rig.frame();
    EXPECT_TRUE(cnstest::matrixNear(rig.sk.joint(13)->mWorld,
                                    cnstest::rows({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1})));
}

TEST(ChainStep, TranslateOnlyJointKeepsItsRotation) {
    // Flag 4 on the tip keeps the step from writing a rotation into it, while its position is
    // still simulated.
    Rig rig(makeSetting({node(10, 1, {13}), node(13, 4, {10})}));
    rig.chain.mCP.mSolve = 1;
    rig.frame();
    const VxMatrix& tip = rig.sk.joint(13)->mWorld;
    EXPECT_NEAR(tip.m[3][1], -0.735f, 1e-5f);
    // Compared with the root's matrix rather than a constant: the tip's local rotation stays as
    // animated, so its world rotation is whatever the parent has turned to.
    EXPECT_NEAR(tip.m[0][0], rig.sk.joint(10)->mWorld.m[0][0], 1e-5f);
}

TEST(ChainStep, FollowChainPullsTowardsTheAnimatedPose) {
    Node free = node(12, 0, {11});
    // Mode 2 selects the follow behaviour. With gravity off and a spring constant of 0, the follow
    // force is what can bring the particle back to x = 0.
    Rig rig(makeSetting({node(11, 1, {12}), free}, 2));
    rig.chain.mCP.mGravity = 0.0f;
    // Displace the free particle; the follow force brings it back.
    rig.chain.getParticles(0)[1].mParticlePos.x = 1.0f;
    for (int f = 0; f < 30; ++f) rig.frame();
    // Only progress is checked, not arrival: the particle must end nearer to the animated pose
    // than the 1.0 it started from, on either side.
    EXPECT_LT(std::fabs(rig.chain.getParticles(0)[1].mParticlePos.x), 1.0f);
}

TEST(ChainStep, StabilisingStepsRunBeforeTheFrame) {
    Rig a(makeSetting({node(11, 1, {12}), node(12, 0, {11})}));
    Rig b(makeSetting({node(11, 1, {12}), node(12, 0, {11})}));
    // The extra steps are used up by the next frame, hence the count of 0 afterwards. Gravity acts
    // on b for longer than on a, so b's particle ends lower.
    b.chain.setStabilizeCount(16);
    a.frame();
    b.frame();
    EXPECT_EQ(b.chain.mCP.mStabilizeCount, 0u);
    EXPECT_LT(b.chain.getParticles(0)[1].mParticlePos.y, a.chain.getParticles(0)[1].mParticlePos.y);
}

TEST(ChainStep, AngleLimitHoldsTheBoneInsideItsRange) {
    // Three joints upright; the middle one is fixed, the top one limited to
    // at most 0.2 rad about Z (its bone may lean only a little).
    Node top = node(14, 0, {12});
    top.mLimitOn = 1;
    top.mLimitMin = {-0.2f, -0.2f, -0.2f, 0};
    top.mLimitMax = {0.2f, 0.2f, 0.2f, 0};
    // Node 12 is flagged as fixed, so it stays at (0, 2, 0) and the lean can be measured from
    // there. Gravity is switched off below, so nothing else bends the bone.
    Rig rig(makeSetting({node(11, 1, {12}), node(12, 1, {11, 14}), top}));
    rig.chain.getParticles(0)[2].mParticlePos = {1, 2, 0, 0};  // 90 degrees off
    rig.chain.mCP.mGravity = 0.0f;
    rig.chain.mCP.mSolve = 1;
    rig.frame();
    const VxVector4 p = rig.chain.getParticles(0)[2].mParticlePos;
    // The angle from the upright direction. A bone clamped to 0.2 rad with its length of 1 intact
    // ends near (0.199, 2.980).
    const f32 lean = std::atan2(std::fabs(p.x), p.y - 2.0f);
    EXPECT_NEAR(lean, 0.2f, 1e-3f);
    EXPECT_NEAR(std::sqrt(p.x * p.x + (p.y - 2.0f) * (p.y - 2.0f)), 1.0f, 1e-4f);
}

// Coincident nodes, zero-length links, random forces and external forces
// over many frames: every result stays finite.
TEST(ChainStep, DegenerateInputNeverGivesNaN) {
    Node free = node(12, 0, {11}, 5.0f);
    // Turns on bending, the angle limit and link damping together, because each of them needs a
    // link direction, and there is none while the particles coincide.
    free.mBendK = 1.0f, free.mLimitOn = 1, free.mLinkDamp = 0.5f;
    Rig rig(makeSetting({node(11, 1, {12}), free, node(14, 0, {12}, 2.0f)}));
    rig.chain.mCP.mExforceFlag = true;
    rig.chain.mCP.mRandomDumpingFlag = true;
    rig.chain.mCP.mSpeedDump = 0.5f;
    rig.chain.mCP.mRandomExforce = {1, 2, 3, 0};
    rig.chain.mCP.mBendRegistRatio = 1.0f;
    // The pointer is kept across all frames, which relies on the chain not rebuilding its
    // particles while model and setting stay the same.
    uCnsChain::ChainParticle* p = rig.chain.getParticles(0);
    p[1].mParticlePos = p[0].mParticlePos;  // on top of its parent
    p[2].mParticlePos = p[0].mParticlePos;
    for (int f = 0; f < 50; ++f) {
        rig.frame();
        for (u32 i = 0; i < 3; ++i) ASSERT_TRUE(finiteVec(p[i].mParticlePos)) << f;
        // Joints 10 and 13 have no node but are checked too, since a bad matrix would spread
        // through the skeleton.
        for (u32 no : {10u, 11u, 12u, 13u, 14u}) ASSERT_TRUE(cnstest::finite(rig.sk.joint(no)->mWorld)) << f;
    }
}

TEST(ChainStep, RandomForceWithZeroStepAndTimeStaysFinite) {
    rChainSetting* setting = makeSetting({node(11, 1, {12}), node(12, 0, {11}, 1.0f)});
    // Set before the rig binds the setting. A rate of 0 makes the step time 0, so anything divided
    // by that time would stop being finite.
    setting->mChains[0].mTimeRate = 0.0f;
    Rig rig(setting);
    rig.chain.mCP.mExforceFlag = true;
    rig.chain.mCP.mRandomForceStep = 0.0f;
    rig.chain.mCP.mRandomExforce = {1, 1, 1, 0};
    for (int f = 0; f < 3; ++f) rig.frame();
    // Checked apart from the force because the phase is carried in mCP from frame to frame.
    EXPECT_TRUE(std::isfinite(rig.chain.mCP.mRandomPhase));
    EXPECT_TRUE(finiteVec(rig.chain.getParticles(0)[1].mExForce));
    EXPECT_TRUE(cnstest::finite(rig.sk.joint(12)->mWorld));
}

TEST(ChainStep, FollowChainWithoutFixedNodeStaysFinite) {
    // Neither node has flag 1, so the follow chain has no fixed point to start from, and the first
    // node has no links either.
    Rig rig(makeSetting({node(11, 0, {}), node(12, 0, {11})}, 2));
    for (int f = 0; f < 10; ++f) rig.frame();
    for (u32 i = 0; i < 2; ++i) EXPECT_TRUE(finiteVec(rig.chain.getParticles(0)[i].mParticlePos));
}

TEST(ChainResult, FullResultBlendGivesTheAnimatedPose) {
    Rig rig(makeSetting({node(10, 1, {13}), node(13, 0, {10})}));
    rig.frame();
    // The frame has already moved the simulated joints away from the animation, so equality below
    // can only come from this call.
    rig.chain.blendResult();
    const uCnsChain::JointState* sim = rig.chain.getJointSim();
    const uCnsChain::JointState* anim = rig.chain.getJointAnim();
    for (u32 i = 0; i < rig.sk.model.getJointNum(); ++i)
        EXPECT_TRUE(cnstest::matrixNear(sim[i].mWorld, anim[i].mWorld)) << i;
}

TEST(ChainResult, ADisabledChainLeavesTheJointsAndKeepsTheStepPending) {
    Rig rig(makeSetting({node(11, 1, {12}), node(12, 0, {11})}));
    rig.chain.mEnable = false;
    rig.frame();
    // The update skips the step of a disabled chain without consuming it, and joint 12 stays at
    // its animated height.
    EXPECT_TRUE(rig.chain.mStepPending);
    EXPECT_FLOAT_EQ(rig.jointPos(12).y, 2.0f);
}

}  // namespace

namespace {

using ColInfo = rChainCollision::ColInfo;

// Same pattern as makeSetting: the shapes go through the file format, and the caller owns the
// returned reference.
rChainCollision* makeCollision(std::vector<ColInfo> info) {
    rChainCollision src;
    src.mInfo = std::move(info);
    std::vector<u8> bytes;
    EXPECT_TRUE(src.write(&bytes));
    auto* r = new rChainCollision;
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    EXPECT_TRUE(r->load(&s));
    return r;
}

// The points depend on the kind: a sphere uses p0 as its centre, a capsule has its ends at p0 and
// p1, and a box has its centre at p0 and its full edge lengths in p1. The default joint 10 is at
// the origin without rotation, so these values are also world coordinates.
ColInfo shape(u8 kind, VxVector4 p0, VxVector4 p1, f32 radius, u32 flags = 0, u16 joint = 10) {
    ColInfo c;
    c.mColShape = kind;
    c.mColPoint0 = p0;
    c.mColPoint1 = p1;
    c.mColRadius = radius;
    c.mColFlags = flags;
    c.mColJointNo = joint;
    return c;
}

// A chain whose free node 12 has a hit radius of 0.5 and collides with
// the given shapes of the skeleton.
struct CollisionRig : Rig {
    CollisionRig(std::vector<ColInfo> shapes, u8 hitShape = 0, f32 friction = 0.0f)
        : Rig(makeSetting({node(11, 1, {12}), hitNode(hitShape, friction)})), col(makeCollision(std::move(shapes))) {
        // The model that the shapes' joint numbers refer to is set before the shapes, so that they
        // can be resolved when they arrive.
        chain.mpColModel = &sk.model;
        chain.setCollision(col);
    }
    // Runs before the destructor of Rig, so the chain drops the shapes while it and the skeleton
    // still exist.
    ~CollisionRig() {
        chain.setCollision(nullptr);
        col->release();
    }
    // Static because it is called while the base class is being constructed, before this object's
    // own members exist.
    static Node hitNode(u8 hitShape, f32 friction) {
        Node n = node(12, 0, {11});
        n.mHitRadius = 0.5f;
        n.mHitShape = hitShape;
        n.mHitFriction = friction;
        return n;
    }
    uCnsChain::ChainParticle& free() { return chain.getParticles(0)[1]; }

    rChainCollision* col;
};

TEST(ChainCollisionFile, RoundTripsAndRefusesBrokenFiles) {
    rChainCollision src;
    ColInfo c = shape(3, {1, 2, 3, 0}, {4, 5, 6, 0}, 0.5f, 1, 300);
    c.mColEndJointNo = 12;
    c.mColAngle = {0.1f, 0.2f, 0.3f, 0};
    src.mInfo = {c, shape(0, {}, {}, 1.0f)};
    std::vector<u8> good;
    ASSERT_TRUE(src.write(&good));
    rChainCollision r;
    VxMemoryStream s(good.data(), static_cast<u32>(good.size()), VxMemoryStream::FLAG_READ);
    ASSERT_TRUE(r.load(&s));
    ASSERT_EQ(r.getInfoNum(), 2u);
    EXPECT_EQ(r.mInfo[0].mColJointNo, 300);
    EXPECT_EQ(r.mInfo[0].mColEndJointNo, 12);
    EXPECT_EQ(r.mInfo[0].mColShape, 3);
    EXPECT_FLOAT_EQ(r.mInfo[0].mColAngle.z, 0.3f);
    EXPECT_FLOAT_EQ(r.mInfo[0].mColPoint1.y, 5.0f);
    EXPECT_FLOAT_EQ(r.mInfo[1].mColRadius, 1.0f);
    struct Case {
        const char* what;
        size_t at;
        u8 value;
        bool cut;
    } cases[] = {
        {"header cut", 8, 0, true}, {"record cut", good.size() - 1, 0, true}, {"magic", 1, 'X', false},
        {"version", 4, 2, false},   {"count too large", 11, 1, false},
    };
    // The same resource is used for all broken files, so its two shapes must survive each refusal.
    // Writing 1 to byte 11, the top byte of the count, asks for 16777218 records.
    for (const Case& k : cases) {
        std::vector<u8> bytes = good;
        if (k.cut)
            bytes.resize(k.at);
        else
            bytes[k.at] = k.value;
        VxMemoryStream b(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        EXPECT_FALSE(r.load(&b)) << k.what;
        EXPECT_EQ(r.getInfoNum(), 2u) << k.what;
    }
}

// The free particle placed against each kind of shape is pushed out along
// the contact normal, and gains the push as velocity.
TEST(ChainCollision, PushesTheParticleOutOfEachShape) {
    struct Case {
        const char* what;
        ColInfo shape;
        VxVector4 at, expect;
    } cases[] = {
        {"sphere", shape(0, {0, 0, 0, 0}, {}, 1.0f), {0, 1.2f, 0, 0}, {0, 1.5f, 0, 0}},
        {"capsule", shape(1, {-1, 0, 0, 0}, {1, 0, 0, 0}, 1.0f), {0.5f, 1.2f, 0, 0}, {0.5f, 1.5f, 0, 0}},
        {"floor box", shape(2, {0, -1, 0, 0}, {10, 2, 10, 0}, 0), {0, 0.2f, 0, 0}, {0, 0.5f, 0, 0}},
        {"centre in the box", shape(2, {0, -1, 0, 0}, {10, 2, 10, 0}, 0), {0, -0.1f, 0, 0}, {0, 0.5f, 0, 0}},
        {"rotated box",
         [] {
             // The box is 2 wide and 4 high. Turned by 90 degrees its top is at y = 1 instead of
             // 2, so a particle of radius 0.5 rests at 1.5.
             ColInfo c = shape(3, {0, 0, 0, 0}, {2, 4, 2, 0}, 0);
             c.mColAngle = {0, 0, kVxHalfPi, 0};
             return c;
         }(),
         {0, 1.2f, 0, 0},
         {0, 1.5f, 0, 0}},
        {"out of reach", shape(0, {5, 5, 5, 0}, {}, 1.0f), {0, 1.2f, 0, 0}, {0, 1.2f, 0, 0}},
        {"unknown kind", shape(4, {0, 0, 0, 0}, {}, 1.0f), {0, 1.2f, 0, 0}, {0, 1.2f, 0, 0}},
    };
    for (const Case& k : cases) {
        CollisionRig rig({k.shape});
        ASSERT_TRUE(rig.chain.mStaticColEnable) << k.what;
        rig.free().mParticlePos = k.at;
        rig.free().mVelocity = {0, 0, 0, 0};
        // Called directly, so neither gravity nor integration takes part. For the sphere, the
        // reach is 1.0 + 0.5 = 1.5: a particle at 1.2 is pushed by 0.3 and gains a velocity of
        // 0.3.
        rig.chain.collideShapes(0);
        EXPECT_NEAR(rig.free().mParticlePos.x, k.expect.x, 1e-5f) << k.what;
        EXPECT_NEAR(rig.free().mParticlePos.y, k.expect.y, 1e-5f) << k.what;
        EXPECT_NEAR(rig.free().mVelocity.y, k.expect.y - k.at.y, 1e-5f) << k.what;
    }
}

TEST(ChainCollision, CapsuleVolumeReachesTowardsItsParent) {
    // The free node's capsule runs down to the fixed node at (0, 1, 0): a
    // floor whose top is at 0.9 touches only the capsule's lower end.
    CollisionRig rig({shape(2, {0, 0, 0, 0}, {10, 1.8f, 10, 0}, 0)}, 2);
    rig.free().mParticlePos = {0, 2, 0, 0};
    const VxVector4 fixedBefore = rig.chain.getParticles(0)[0].mParticlePos;
    rig.chain.collideShapes(0);
    // The lower end reaches 1 - 0.5 = 0.5, which is 0.4 below the floor's top, so the free node
    // rises from 2 to 2.4. As a plain sphere it would end at 1.5 and touch nothing. The fixed node
    // stays put although the contact is at its end.
    EXPECT_NEAR(rig.free().mParticlePos.y, 2.4f, 1e-5f);
    EXPECT_FLOAT_EQ(rig.chain.getParticles(0)[0].mParticlePos.y, fixedBefore.y);
}

TEST(ChainCollision, FrictionKeepsOnlyTheForceAlongTheNormal) {
    for (f32 friction : {0.0f, 1.0f}) {
        CollisionRig rig({shape(2, {0, -1, 0, 0}, {10, 2, 10, 0}, 0)}, 0, friction);
        // At 0.2 above the floor's top with a radius of 0.5, the particle is in contact with an
        // upward normal. Friction therefore affects the force along X and not the one along Y.
        rig.free().mParticlePos = {0, 0.2f, 0, 0};
        rig.free().mForce = {1, -2, 0, 0};
        rig.chain.collideShapes(0);
        EXPECT_FLOAT_EQ(rig.free().mForce.x, friction == 0.0f ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(rig.free().mForce.y, -2.0f);
    }
}

TEST(ChainCollision, BoundShapeIsMetPartWayAlongItsMoveInEachIteration) {
    CollisionRig rig({shape(0, {0, 0, 0, 0}, {}, 0.2f, 1, 13)});
    rig.chain.mCP.mSolve = 4;
    rig.frame();
    const uCnsChain::ColWork* w = rig.chain.getColWork(0);
    ASSERT_NE(w, nullptr);
    EXPECT_NEAR(w->mShapeMatrix.m[3][0], 1.0f, 1e-5f);
    // Joint 13 moves by 1 along X during the next frame.
    rig.sk.joint(13)->mWorld.m[3][0] += 1.0f;
    rig.chain.updateCollisionTargets();
    // The shape goes back to where the frame started, then covers a quarter of the way per
    // iteration: 1.25, 1.5, 1.75 and 2.0. Commit makes the end of this frame the start of the
    // next.
    rig.chain.rewindCollisionShapes();
    for (int k = 1; k <= 4; ++k) {
        rig.chain.advanceCollisionShapes();
        EXPECT_NEAR(w->mShapeMatrix.m[3][0], 1.0f + 0.25f * static_cast<f32>(k), 1e-5f) << k;
    }
    rig.chain.commitCollisionShapes();
    EXPECT_NEAR(w->mFrameStartPos.x, 2.0f, 1e-5f);
}

TEST(ChainCollision, AFallingNodeRestsOnTheFloorOverFrames) {
    CollisionRig rig({shape(2, {0, 0.5f, 0, 0}, {10, 1.0f, 10, 0}, 0)});
    for (int f = 0; f < 40; ++f) {
        rig.frame();
        ASSERT_TRUE(finiteVec(rig.free().mParticlePos)) << f;
    }
    // The floor's top is at 1.0 and the node's radius 0.5.
    EXPECT_GT(rig.free().mParticlePos.y, 1.2f);
    EXPECT_LT(rig.free().mParticlePos.y, 2.0f);
}

}  // namespace

}  // namespace constraint_chain_test
