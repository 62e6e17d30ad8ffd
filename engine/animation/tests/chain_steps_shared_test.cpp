// The chain job, the chain unit and the chain constraint run one chain with
// the same steps: the same chain, started from the same node states, must
// come out of each step of each home with the same bits.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "CnsFixture.h"
#include "engine/animation/cChainJob.h"
#include "engine/animation/rConstraintChain.h"
#include "engine/animation/uCnsChain.h"
#include "engine/core/VxRandom.h"
#include "engine/world/uChain.h"

namespace chain_steps_shared_test {

namespace {

using cnstest::Skeleton;
using NodeInfo = rChainSetting::NodeInfo;

// One row of kCases. The rows are filled by position, so a field added or moved here shifts the
// meaning of each row and of the single case in the last test.
struct Case {
    const char* what;
    u8 chainMode;  // 1 spring chain, 2 cloth
    bool limits;  // angle limits on the free nodes
    int colShape;  // -1 no collider, else the shape kind 0-3
    u8 hitShape;  // 2: the nodes meet colliders with their segments
    f32 friction;
    f32 blend;  // mMotionBlendRatio (the constraint has a pose step of its own)
    bool randomDamp;
};

// Joints 11 (fixed), 12 and 14 in a vertical line of the skeleton.
rChainSetting* makeSetting(const Case& k) {
    rChainSetting* s = new rChainSetting;
    rChainSetting::ChainInfo c;
    c.mChainMode = k.chainMode;
    // The three scales all differ from 1, so a home that left one of them out would come out with
    // other numbers.
    c.mGravityRate = 0.75f;
    c.mTimeRate = 1.25f;
    c.mDumpFactor = 0.5f;
    const u16 nos[3] = {11, 12, 14};
    // Links name joint numbers, not node indices, and are listed from both sides: the middle node
    // 12 names 11 and 14, and each end names 12 back.
    const std::vector<u8> links[3] = {{12}, {11, 14}, {12}};
    for (int i = 0; i < 3; ++i) {
        NodeInfo n;
        n.mNodeFlags = i == 0 ? 1u : 0u;
        n.mNodeJointNo = nos[i];
        n.mLinkCount = static_cast<u8>(links[i].size());
        for (size_t l = 0; l < links[i].size(); ++l) n.mLinkJointNo[l] = links[i][l];
        n.mSpringK = 20.0f;
        n.mLinkDamp = 0.5f;
        // The tip weighs half as much as the others, so taking the mass of the wrong node would
        // show in the comparison.
        n.mNodeMass = i == 2 ? 0.5f : 1.0f;
        n.mHitRadius = 0.3f;
        n.mNodeDamp = 0.05f;
        n.mHitFriction = k.friction;
        n.mHitShape = k.hitShape;
        n.mFollowFree = 0.25f;
        n.mBendK = 2.0f;
        n.mLimitOn = k.limits ? 1 : 0;
        // The ranges are filled in for every case and mLimitOn alone decides whether they count.
        // Each axis has its own width (0.2, 0.3, 0.25), so mixed-up axes would give different
        // results.
        n.mLimitMin = {-0.2f, -0.3f, -0.25f, 0};
        n.mLimitMax = {0.2f, 0.3f, 0.25f, 0};
        c.mNodes.push_back(n);
    }
    s->mChains.push_back(c);
    return s;
}

// Returns null for a case without a collider; Homes then leaves the collision of both units unset.
// Otherwise the caller owns the reference and has to release it.
rChainCollision* makeCollision(const Case& k) {
    if (k.colShape < 0) return nullptr;
    auto* col = new rChainCollision;
    rChainCollision::ColInfo c;
    c.mColShape = static_cast<u8>(k.colShape);
    c.mColAttribute = 9;
    switch (k.colShape) {
        // The shapes sit where the displaced nodes of Homes overlap them. The tip at (0.3, 2.85,
        // -0.1) is about 0.25 from this sphere's centre, well inside the sum of the radii, 0.35 +
        // 0.3 = 0.65.
        case 0: c.mColPoint0 = {0.45f, 2.9f, 0.1f, 0}, c.mColRadius = 0.35f; break;
        case 1: c.mColPoint0 = {0.5f, 1.5f, 0, 0}, c.mColPoint1 = {0.5f, 3.5f, 0.1f, 0}, c.mColRadius = 0.3f; break;
        // Both box kinds, 2 and 3, land here. The first point is the centre and the second the
        // full size, so the box spans x from 0.6 - 0.4 = 0.2 to 1.0 and holds both free nodes.
        default: c.mColPoint0 = {0.6f, 2.5f, 0, 0}, c.mColPoint1 = {0.8f, 3.0f, 1.0f, 0}; break;
    }
    col->mInfo.push_back(c);
    return col;
}

// The job's buffers, filled from the chain unit's.
struct JobMirror {
    // The header and its nodes lie in one block because the job finds the nodes by a byte offset
    // from the header; mNodeOffset is set to the header's size, so nothing may be put between the
    // two members.
    struct Chain {
        cChainJob::ChainRecord head;
        cChainJob::NodeRecord nodes[3];
    };

    // Takes a snapshot of the unit, so the unit must be bound, captured and displaced beforehand.
    // The job is handed raw pointers to this object's own members and vectors; the object must
    // therefore stay where it is and the vectors must not grow afterwards.
    JobMirror(const uChain& unit, const rChainSetting::ChainInfo& info, bool randomDamp) {
        param.mSolve = unit.mCP.mSolve;
        // The same step length that Homes gives to the unit and the constraint; the three must
        // agree or every integrated value drifts apart.
        param.mStepTime = 1.0f;
        param.mGravity = unit.mCP.mGravity;
        param.mSpeedDump = unit.mCP.mSpeedDump;
        param.mTransApplyWorld = 1;
        param.mRandomDumpingFlag = randomDamp ? 1 : 0;
        param.mMotionBlendRatio = unit.mCP.mMotionBlendRatio;
        param.mLooseRange = unit.mCP.mLooseRange;
        param.mBendRegistRatio = unit.mCP.mBendRegistRatio;
        chain.head.mNodeNum = static_cast<u8>(info.getNodeCount());
        chain.head.mKind = info.mChainMode;
        chain.head.mNodeOffset = sizeof(cChainJob::ChainRecord);
        chain.head.mGravityScale = info.mGravityRate;
        chain.head.mTimeScale = info.mTimeRate;
        chain.head.mDampScale = info.mDumpFactor;
        const uChain::ChainNode* nodes = unit.getNodes(0);
        for (u32 i = 0; i < info.getNodeCount(); ++i) {
            const NodeInfo& n = info.mNodes[i];
            cChainJob::NodeRecord& r = chain.nodes[i];
            r.mFlags = static_cast<u8>(n.mNodeFlags);
            r.mJointNo = n.mNodeJointNo;
            // The link count comes from the unit's node rather than from the setting, so it agrees
            // with the link arrays that copyState takes from the same node.
            r.mLinkNum = static_cast<u8>(nodes[i].mLinkNum);
            for (int a = 0; a < 3; ++a) r.mMin[a] = (&n.mLimitMin.x)[a], r.mMax[a] = (&n.mLimitMax.x)[a];
            r.mSpring = n.mSpringK;
            r.mRelDamp = n.mLinkDamp;
            r.mMass = n.mNodeMass;
            r.mLimitOn = n.mLimitOn;
            r.mColKind = n.mHitShape;
            r.mRadius = n.mHitRadius;
            r.mAirDamp = n.mNodeDamp;
            r.mFriction = n.mHitFriction;
            r.mShapeStiffness = n.mFollowFree;
            r.mBendFactor = n.mBendK;
            copyState(nodes[i], &states[i]);
        }
        std::memcpy(table, unit.mpJointNoTable, sizeof table);
        // The poses are copied so that the job writes its results into buffers of its own. Writing
        // into the unit's would make expectSamePoses compare an array with itself.
        src.assign(unit.mpSourcePose, unit.mpSourcePose + unit.mJointNum);
        res.assign(unit.mpResultPose, unit.mpResultPose + unit.mJointNum);
        if (const uChain::ChainCollider* c = unit.getCollider(0)) {
            collider.mKind = c->mKind;
            collider.mScale = c->mScale;
            collider.mWorld = c->mCurMatrix;
            // The shape data as the job reads it: sphere centre 16, radius
            // 28; capsule ends 16 and 32, radius 48; box corners 16 and 32.
            const auto put = [&](u32 at, const void* p, size_t n) { std::memcpy(shape + at, p, n); };
            switch (c->mKind) {
                case 0: put(16, &c->mSphere.pos, 12), put(28, &c->mSphere.r, 4); break;
                case 1: put(16, &c->mCapsule.p0, 12), put(32, &c->mCapsule.p1, 12), put(48, &c->mCapsule.r, 4); break;
                default: put(16, &c->mBox.minpos, 12), put(32, &c->mBox.maxpos, 12); break;
            }
            collider.mpShape = shape;
            param.mColInfoNum = 1;
        }
        // The same 9 that makeCollision gives the collider as its attribute, so that one value can
        // be expected from the job and from the unit after a hit.
        hitSource[7] = 9;
        job.setInput(0, &param);
        job.setInput(1, &chain);
        job.setInput(2, table);
        job.setInput(3, hitSource);
        job.setInput(4, &collider);
        job.setInput(5, states);
        job.setOutput(0, src.data());
        job.setOutput(1, res.data());
        job.mCollision = 1;
    }

    // Pairs up fields that go by different names in the two homes, such as mSwing with mRot,
    // mFreeLength with mBendLength and mRole with mPoseMode. All link slots are copied, used or
    // not, so a new field that a step reads must be added here and, where it has a counterpart, in
    // copyParticle.
    static void copyState(const uChain::ChainNode& n, cChainJob::NodeState* s) {
        s->mMatrix = n.mMatrix;
        s->mRot = n.mSwing;
        s->mVelocity = n.mVelocity;
        s->mPosition = n.mPosition;
        s->mPrevPosition = n.mLastPosition;
        s->mForce = n.mForce;
        s->mExForce = n.mExForce;
        for (u32 l = 0; l < cChainJob::kMaxLinks; ++l) {
            s->mRestDir[l] = n.mRestDir[l];
            s->mRestLength[l] = n.mRestLength[l];
            s->mBendLength[l] = n.mFreeLength[l];
            s->mLinkNode[l] = n.mLinkNode[l];
            s->mLinkKind[l] = n.mLinkKind[l];
        }
        s->mPoseMode = n.mRole;
        s->mJointNo = n.mJointNo;
    }

    // The modes as the tests use them: 0 forces, 1 collision, 2 angle limits, 3 poses, 4 the full
    // step. The node states persist between calls, so each run goes on from the one before.
    void run(u32 mode) {
        job.mMode = mode;
        job.begin();
        job.run();
        job.end();
    }

    cChainJob job;
    cChainJob::Param param;
    Chain chain;
    cChainJob::NodeState states[3];
    cChainJob::Collider collider;
    // Raw shape data filled at fixed offsets by the constructor. The furthest write is the capsule
    // radius at 48, which ends at byte 52 of the 96.
    alignas(16) u8 shape[96] = {};
    u8 table[256];
    u32 hitSource[8] = {};
    std::vector<uJointAnimator::JointPose> src, res;
};

// The chain constraint's particles take the chain unit's node states.
void copyParticle(const uChain::ChainNode& n, uCnsChain::ChainParticle* p) {
    // Carries over less than copyState does: the unit's last position and swing have no place
    // here. Since the frame matrix is included, this call also replaces what the constraint's own
    // pose step wrote.
    p->mFrameMatrix = n.mMatrix;
    p->mVelocity = n.mVelocity;
    p->mParticlePos = n.mPosition;
    p->mForce = n.mForce;
    p->mExForce = n.mExForce;
    for (u32 l = 0; l < uCnsChain::kMaxLinks; ++l) {
        p->mLinkDir[l] = n.mRestDir[l];
        p->mLinkLength[l] = n.mRestLength[l];
        p->mLinkBendLength[l] = n.mFreeLength[l];
        p->mLinkParticle[l] = n.mLinkNode[l];
        p->mLinkKind[l] = n.mLinkKind[l];
    }
    p->mLinkCount = n.mLinkNum;
    p->mParticleKind = n.mRole;
    p->mParticleJointNo = n.mJointNo;
}

// Exact comparison with no tolerance, since the homes must do the same arithmetic in the same
// order. A NaN on either side counts as a difference, while 0 and -0 count as equal. The w
// component is left out.
bool same(const VxVector4& a, const VxVector4& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool same(const VxMatrix& a, const VxMatrix& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(a.m[r][c] == b.m[r][c])) return false;
    return true;
}

// The three homes of one chain, started from the same node states.
struct Homes {
    // Brings the unit and the constraint to the same state, displaces the unit's nodes and then
    // copies them to the other two homes. The order matters: parameters go in before the chain is
    // set, and the copies come last so that they see the displaced nodes.
    explicit Homes(const Case& k) : c(k), setting(makeSetting(k)), col(makeCollision(k)) {
        unitSk.update();
        unit.mCP.mMotionBlendRatio = k.blend;
        unit.mCP.mRandomDumpingFlag = k.randomDamp;
        unit.mCP.mSpeedDump = 0.3f;
        unit.mCP.mBendRegistRatio = 0.5f;
        unit.mpTargetModel = &unitSk.model;
        unit.setChain(setting);
        if (col) unit.setCollision(col);
        EXPECT_TRUE(unit.isReady()) << k.what;
        unit.captureJoints();
        // Overrides the step length by hand, so the steps can be called directly without a frame
        // time from a main system.
        unit.mStepTime = 1.0f;

        cnsSk.update();
        cns.mCP.mRandomDumpingFlag = k.randomDamp;
        cns.mCP.mSpeedDump = unit.mCP.mSpeedDump;
        cns.mCP.mBendRegistRatio = unit.mCP.mBendRegistRatio;
        cns.setModel(&cnsSk.model);
        cns.setChain(setting);
        cns.mpColModel = &cnsSk.model;
        if (col) cns.setCollision(col);
        cns.move();
        cns.captureAnimPose();
        // Set after the move and the pose capture, so that this is the length in force when the
        // steps run.
        cns.mCP.mStepDt = 1.0f;

        // Off the vertical, so that every force, hit and limit has work.
        uChain::ChainNode* n = unit.getNodes(0);
        // The middle node leaves its rest place (0, 2, 0). Its link to the fixed node at (0, 1, 0)
        // is now about 0.935 long instead of 1, and leans about 0.27 radians from upright in the
        // XY plane.
        n[1].mPosition = {0.25f, 1.9f, 0.05f, 0};
        n[1].mVelocity = {0.05f, 0, -0.02f, 0};
        n[2].mPosition = {0.3f, 2.85f, -0.1f, 0};
        for (u32 i = 0; i < 3; ++i) copyParticle(n[i], &cns.getParticles(0)[i]);
        // Built last because it copies the unit's nodes, poses and collider as they are at this
        // moment.
        job = std::make_unique<JobMirror>(unit, setting->mChains[0], k.randomDamp);
    }
    ~Homes() {
        // The units let go of the collision and the chain while this object still holds its
        // references; only then are the two resources released. The constraint has its children
        // destroyed as well.
        job.reset();
        cns.setCollision(nullptr);
        cns.setChain(nullptr);
        cns.destroyChildren();
        unit.setCollision(nullptr);
        unit.setChain(nullptr);
        if (col) col->release();
        setting->release();
    }
    Homes(const Homes&) = delete;
    Homes& operator=(const Homes&) = delete;

    // Node states of the three homes; the constraint's only where it runs
    // the shared step, the matrices only where the homes share the step
    // that writes them.
    void expectSame(const char* step, bool withCns, bool matrices) {
        // The job is compared with each of the other homes, so the unit and the constraint agree
        // with each other when both comparisons pass. The checks do not stop at the first
        // mismatch, and each message names the case, the step and the node.
        const uChain::ChainNode* n = unit.getNodes(0);
        const uCnsChain::ChainParticle* p = cns.getParticles(0);
        for (u32 i = 0; i < 3; ++i) {
            const cChainJob::NodeState& s = job->states[i];
            EXPECT_TRUE(same(s.mPosition, n[i].mPosition)) << c.what << ", " << step << ": position " << i;
            EXPECT_TRUE(same(s.mVelocity, n[i].mVelocity)) << c.what << ", " << step << ": velocity " << i;
            EXPECT_TRUE(same(s.mForce, n[i].mForce)) << c.what << ", " << step << ": force " << i;
            if (matrices) {
                EXPECT_TRUE(same(s.mMatrix, n[i].mMatrix)) << c.what << ", " << step << ": matrix " << i;
            }
            if (!withCns) continue;
            EXPECT_TRUE(same(s.mPosition, p[i].mParticlePos)) << c.what << ", " << step << ": cns position " << i;
            EXPECT_TRUE(same(s.mVelocity, p[i].mVelocity)) << c.what << ", " << step << ": cns velocity " << i;
            EXPECT_TRUE(same(s.mForce, p[i].mForce)) << c.what << ", " << step << ": cns force " << i;
            if (matrices) {
                EXPECT_TRUE(same(s.mMatrix, p[i].mFrameMatrix)) << c.what << ", " << step << ": cns matrix " << i;
            }
        }
    }
    void syncConstraint() {
        // The unit alone serves as the source: the job was compared with it just before each call,
        // so its states need no copy.
        for (u32 i = 0; i < 3; ++i) copyParticle(unit.getNodes(0)[i], &cns.getParticles(0)[i]);
    }
    void expectSamePoses(const char* step) {
        // Covers every joint of the model, not only the three of the chain, so a pose step that
        // touched a joint outside the chain in one home would be noticed.
        for (u32 j = 0; j < unit.mJointNum; ++j)
            EXPECT_TRUE(same(job->res[j].mMatrix, unit.mpResultPose[j].mMatrix))
                << c.what << ", " << step << ": result pose " << j;
    }

    Case c;
    rChainSetting* setting;
    rChainCollision* col;
    // Two skeletons, so that poses written by one home cannot feed the other. They are declared
    // before the units and therefore destroyed after them, which keeps the models alive as long as
    // something is bound to them.
    Skeleton unitSk, cnsSk;
    uChain unit;
    uCnsChain cns;
    std::unique_ptr<JobMirror> job;
};

// Each of the four collider kinds appears twice, once with hit shape 0 and once with 2 for
// segments, and with friction in both. The chains without a collider cover both chain kinds, the
// limits, the blend and the random damping.
const Case kCases[] = {
    {"spring chain", 1, false, -1, 0, 0.0f, 0.0f, false},
    {"spring chain, limits, random damping", 1, true, -1, 0, 0.0f, 0.0f, true},
    {"spring chain, blended poses", 1, true, -1, 0, 0.0f, 0.5f, false},
    {"cloth", 2, false, -1, 0, 0.0f, 0.0f, false},
    {"sphere collider", 1, false, 0, 0, 0.5f, 0.0f, false},
    {"capsule collider", 1, false, 1, 0, 0.5f, 0.0f, false},
    {"box collider", 1, false, 2, 0, 0.5f, 0.0f, false},
    {"oriented box collider", 1, false, 3, 0, 0.5f, 0.0f, false},
    {"sphere collider, segments", 1, false, 0, 2, 0.5f, 0.0f, false},
    {"capsule collider, segments", 1, false, 1, 2, 0.5f, 0.0f, false},
    {"box collider, segments", 1, false, 2, 2, 0.5f, 0.0f, false},
    {"oriented box collider, segments", 1, true, 3, 2, 0.5f, 0.0f, false},
};

}  // namespace

// Runs four frames per case. In each frame the steps run one at a time and are compared after
// each, so a difference is pinned to the step that made it; then the full step runs from the state
// they left. The nodes are not reset between frames, so later frames start from positions the
// chain has reached by itself.
TEST(ChainStepsShared, EveryStepGivesTheSameNodesInTheJobAndBothUnits) {
    for (const Case& k : kCases) {
        Homes h(k);
        h.expectSame("start", true, true);
        for (int frame = 0; frame < 4; ++frame) {
            // The force step of the chain's kind.
            h.job->run(0);
            // The job chooses its force step by the kind in its chain record, while the units have
            // one method for each kind, so the test has to make the same choice for them.
            if (k.chainMode == 1) {
                h.unit.computeLinkForces(0);
                h.cns.addSpringForces(0);
            } else {
                h.unit.computeFollowForces(0);
                h.cns.addFollowForces(0);
            }
            h.expectSame("forces", true, true);
            h.job->run(1);
            h.unit.collideStaticColliders(0);
            h.cns.collideShapes(0);
            h.expectSame("collision", true, true);
            h.job->run(2);
            h.unit.applyAngleLimits(0);
            h.cns.limitAngles(0);
            h.expectSame("limits", true, true);
            h.job->run(3);
            h.unit.writeBackGroup(0);
            h.expectSame("poses", false, true);
            h.expectSamePoses("poses");
            // The constraint has a pose step of its own: it takes the
            // frames the shared one built before its full step.
            h.syncConstraint();
            // The full step; the constraint's own pose step leaves out the
            // blend and writes its own matrices.
            gRandom.seed(77);
            h.job->run(4);
            // All homes draw from the one global generator. Without a fresh seed before each full
            // step, the second home would get the numbers that follow the first one's, and the
            // case with random damping would differ.
            gRandom.seed(77);
            h.unit.stepGroup(0);
            gRandom.seed(77);
            h.cns.stepChain(0);
            h.expectSame("full step", true, false);
            h.expectSamePoses("full step");
            // The matrices were left out of the last comparison because the constraint's may
            // differ; copying them again lets the next frame start equal in all three homes.
            h.syncConstraint();
            // After a mismatch the homes start the next frame from different states, so going on
            // would only bury the first difference under others that follow from it.
            if (::testing::Test::HasFailure()) return;
        }
        if (k.colShape >= 0) {
            // Shows that the collider was really hit. Without this, homes that all missed it would
            // agree with each other and the collider rows would pass without testing anything.
            EXPECT_EQ(h.job->job.mHitWord, 9u) << k.what;
            EXPECT_EQ(h.unit.mLastContactAttr, 9u) << k.what;
        }
    }
}

TEST(ChainStepsShared, EachColliderMeetsTheNodeWhereTheColliderBeforeItLeftIt) {
    // A floor (top at y 0) and then a wall (face at x 0) both overlap the
    // free node's sphere of radius 0.5 at (0.2, 0.2) by 0.3: the wall must
    // be met from where the floor left the node, so both pushes stay.
    Skeleton sk;
    rChainSetting* setting = new rChainSetting;
    rChainSetting::ChainInfo chain;
    NodeInfo root, free;
    // Two nodes that name each other: the root carries flag 1, as the fixed node in makeSetting
    // does, and the free one keeps the default flags.
    root.mNodeFlags = 1, root.mNodeJointNo = 11, root.mLinkCount = 1, root.mLinkJointNo[0] = 12;
    free.mNodeJointNo = 12, free.mLinkCount = 1, free.mLinkJointNo[0] = 11, free.mHitRadius = 0.5f;
    chain.mNodes = {root, free};
    setting->mChains.push_back(chain);
    auto* col = new rChainCollision;
    rChainCollision::ColInfo floor, wall;
    floor.mColShape = wall.mColShape = 2;
    // Centre and full size again: the floor reaches from y -2 to 0, and the wall below reaches
    // from x -2 to 0 and from y -5 to 5.
    floor.mColPoint0 = {0, -1, 0, 0}, floor.mColPoint1 = {10, 2, 10, 0};
    wall.mColPoint0 = {-1, 0, 0, 0}, wall.mColPoint1 = {2, 10, 10, 0};
    col->mInfo = {floor, wall};
    {
        // The inner scope ends the constraint's life before the collision and the setting are
        // released below.
        uCnsChain cns;
        sk.update();
        cns.setModel(&sk.model);
        cns.setChain(setting);
        cns.move();
        cns.mpColModel = &sk.model;
        cns.setCollision(col);
        ASSERT_TRUE(cns.mStaticColEnable);
        uCnsChain::ChainParticle& p = cns.getParticles(0)[1];
        p.mParticlePos = {0.2f, 0.2f, 0, 0};
        // Starting at rest lets the velocity checks read the push directly: 0.5 - 0.2 = 0.3 on
        // each axis.
        p.mVelocity = {0, 0, 0, 0};
        cns.collideShapes(0);
        // The floor lifts the node from y 0.2 to 0.5, then the wall moves it from x 0.2 to 0.5.
        // Had the wall worked from the starting position, its result would have replaced the
        // floor's and y would be back at 0.2.
        EXPECT_NEAR(p.mParticlePos.x, 0.5f, 1e-5f);
        EXPECT_NEAR(p.mParticlePos.y, 0.5f, 1e-5f);
        // The velocity gains exactly the displacement.
        EXPECT_NEAR(p.mVelocity.x, 0.3f, 1e-5f);
        EXPECT_NEAR(p.mVelocity.y, 0.3f, 1e-5f);
        cns.setCollision(nullptr);
        cns.setChain(nullptr);
        cns.destroyChildren();
    }
    col->release();
    setting->release();
}

// Checks the unit's pose step against worked values, which the comparison between the homes cannot
// do: homes that shared one mistake would still agree.
TEST(ChainStepsShared, TheUnitsTipTurnsItsOwnPoseAndTheBlendPullsTowardsTheAnimation) {
    const Case still{"tip", 1, false, -1, 0, 0.0f, 0.0f, false};
    {
        // Free nodes on their rest line: the parent's turn is none, so the
        // tip keeps its own (turned) frame, not its parent's.
        Homes h(still);
        uChain& u = h.unit;
        uChain::ChainNode* n = u.getNodes(0);
        n[1].mPosition = {0, 2, 0, 0};
        n[2].mPosition = {0, 3, 0, 0};
        const u8 tip = u.jointIndexOf(14);
        // The index is used on the pose array right below, so it must be in range before the test
        // goes on.
        ASSERT_LT(tip, u.mJointNum);
        const VxMatrix turned = cnstest::rotationY(90.0f);
        // Only the three rotation rows are replaced. The quarter turn makes the tip's frame differ
        // plainly from its parent's, so the expected matrix can tell the two apart.
        for (int r = 0; r < 3; ++r) vxSetRow(u.mpResultPose[tip].mMatrix, r, vxRow(turned, r));
        u.writeBackGroup(0);
        VxMatrix expect = turned;
        // The position is expected from the node, with w 1, while the rotation stays as it was
        // set.
        vxSetRow(expect, 3, {0, 3, 0, 1});
        EXPECT_TRUE(cnstest::matrixNear(u.mpResultPose[tip].mMatrix, expect, 1e-5f));
    }
    {
        // Halfway blend: the middle joint sits halfway between its node and
        // its animated place, whatever its own pose step wrote before.
        Case blended = still;
        blended.blend = 0.5f;
        Homes h(blended);
        uChain& u = h.unit;
        uChain::ChainNode* n = u.getNodes(0);
        n[1].mPosition = {0.4f, 1.9f, 0, 0};
        n[2].mPosition = {0.5f, 2.8f, 0, 0};
        u.writeBackGroup(0);
        const VxMatrix& mid = u.mpResultPose[u.jointIndexOf(12)].mMatrix;
        // The node is at (0.4, 1.9, 0) and the animated joint at (0, 2, 0), so a ratio of 0.5
        // gives x = 0.2 and y = (1.9 + 2) / 2 = 1.95.
        EXPECT_NEAR(mid.m[3][0], 0.2f, 1e-5f);
        EXPECT_NEAR(mid.m[3][1], 1.95f, 1e-5f);
        EXPECT_NEAR(mid.m[3][2], 0.0f, 1e-5f);
    }
}

}  // namespace chain_steps_shared_test
