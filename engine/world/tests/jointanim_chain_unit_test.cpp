/*
 * Runs uChain on a small upright model and checks how it builds nodes from a chain description,
 * simulates them and writes the result back to the joints. Rig owns the model, the description and
 * the unit; the tests join the description to the unit themselves with setChain(). A frame updates
 * the model's joints first and then runs the unit, so joint() reads what the unit left there.
 * Several tests move nodes by hand and call a single stage directly, which gives numbers that can
 * be worked out on paper.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/animation/rConstraintChain.h"
#include "engine/collision/sCollisionNode.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/model/rModel.h"
#include "engine/model/rModelWriter.h"
#include "engine/world/uChain.h"

namespace {

// A model of joints 10 (root, origin), 11 (0, 1), 12 (0, 2), 14 (0, 3),
// each the parent of the next.
struct Rig {
    // The model is built as bytes in memory and then loaded from them. Parents are indexes into
    // this list, not joint numbers: joint 14 names 2, the place of joint 12, and 255 marks the
    // root.
    Rig() {
        rModelWriter w;
        const struct {
            u8 no, parent;
            f32 y;
        } joints[] = {{10, 255, 0}, {11, 0, 1}, {12, 1, 2}, {14, 2, 3}};
        for (const auto& j : joints) {
            rModelWriter::JointDesc d;
            d.mJoint = {j.no, j.parent, rModel::kNoJoint, 0, 0, 1.0f, {0, 0, 0}};
            // The bind matrix holds the height in model space and the offset the step from the
            // parent, so joint 14 has 3 in one and 1 in the other.
            d.mBind.m[3][1] = j.y;
            d.mJoint.mOffset[1] = j.parent == 255 ? 0.0f : 1.0f;
            w.mJoints.push_back(d);
        }
        std::vector<u8> bytes;
        EXPECT_TRUE(w.build(&bytes));
        resource = new rModel;
        VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        EXPECT_TRUE(resource->load(&s));
        model.setModel(resource);
        model.updateJoints(0);

        // One spring chain: 11 fixed, 12 and 14 free.
        rChainSetting::ChainInfo c;
        c.mChainMode = 1;
        // Links name joints by number, unlike the parents above. The second entry of an end node
        // is filler, since its link count is 1.
        const u8 links[3][2] = {{12, 0}, {11, 14}, {12, 0}};
        const u8 counts[3] = {1, 2, 1};
        const u16 nos[3] = {11, 12, 14};
        for (int i = 0; i < 3; ++i) {
            rChainSetting::NodeInfo n;
            n.mNodeFlags = i == 0 ? 1u : 0u;
            n.mNodeJointNo = nos[i];
            n.mLinkCount = counts[i];
            n.mLinkJointNo[0] = links[i][0];
            n.mLinkJointNo[1] = links[i][1];
            n.mSpringK = 20.0f;
            n.mLinkDamp = 0.5f;
            n.mHitRadius = 0.2f;
            c.mNodes.push_back(n);
        }
        setting = new rChainSetting;
        setting->mChains.push_back(c);
        unit.mpTargetModel = &model;
    }
    // The unit and the model let go of the resources before these are released. The unit is
    // declared after the model it points to, so it is also destroyed first.
    ~Rig() {
        unit.setChain(nullptr);
        unit.setCollision(nullptr);
        setting->release();
        model.setModel(nullptr);
        resource->release();
    }
    // The order matters: updateJoints() restores the animated pose, and movePassB() then writes
    // the simulated one over it. Swapped, joint() would return the animation.
    void frame() {
        model.updateJoints(0);
        unit.movePassB();
    }
    VxVector4 joint(u32 no) { return vxRow(model.findJoint(no)->mWorld, 3); }

    rModel* resource = nullptr;
    rChainSetting* setting = nullptr;
    uModel model;
    uChain unit;
};

f32 dist(const VxVector4& a, const VxVector4& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

}  // namespace

// Nodes 0, 1 and 2 are joints 11, 12 and 14, in the order of the description. Seen from the middle
// node at height 2, the parent at height 1 lies 1 away in direction (1 - 2) / 1 = -1.
TEST(ChainUnit, BuildsRolesLinksAndRestLengthsFromThePose) {
    Rig rig;
    rig.unit.setChain(rig.setting);
    ASSERT_TRUE(rig.unit.isReady());
    const uChain::ChainNode* n = rig.unit.getNodes(0);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n[0].mRole, uChain::ROLE_ROOT);
    EXPECT_EQ(n[1].mRole, uChain::ROLE_INNER);
    EXPECT_EQ(n[2].mRole, uChain::ROLE_TIP);
    // Links sorted by depth: the parent first.
    EXPECT_EQ(n[1].mLinkKind[0], uChain::LINK_PARENT);
    EXPECT_EQ(n[1].mLinkNode[0], 0u);
    EXPECT_EQ(n[1].mLinkKind[1], uChain::LINK_CHILD);
    EXPECT_FLOAT_EQ(n[1].mRestLength[0], 1.0f);
    EXPECT_FLOAT_EQ(n[1].mRestDir[0].y, -1.0f);
    EXPECT_EQ(n[2].mPosition.y, 3.0f);
}

// The links are springs and may stretch, hence the tolerance of 0.2 on their lengths, while the
// fixed node must match its joint's height exactly.
TEST(ChainUnit, AnUprightChainFallsOverAndKeepsItsLinks) {
    Rig rig;
    rig.unit.setChain(rig.setting);
    rig.unit.mDeltaTime = 1.0f;
    rig.frame();
    // Off balance, so that gravity has a side to pull to.
    rig.unit.getNodes(0)[2].mPosition.x = 0.05f;
    for (int f = 0; f < 300; ++f) rig.frame();
    const VxVector4 root = rig.joint(11), mid = rig.joint(12), tip = rig.joint(14);
    EXPECT_EQ(root.y, 1.0f);
    EXPECT_LT(tip.y, 3.0f);
    EXPECT_NEAR(dist(root, mid), 1.0f, 0.2f);
    EXPECT_NEAR(dist(mid, tip), 1.0f, 0.2f);
    EXPECT_TRUE(std::isfinite(tip.x));
}

TEST(ChainUnit, NothingHappensWithoutADescriptionOrAfterTheModelDies) {
    Rig rig;
    rig.unit.movePassB();  // no description: nothing written
    EXPECT_EQ(rig.joint(14).y, 3.0f);
    rig.unit.setChain(rig.setting);
    // No step of the unit runs between kill() and the checks, so the unit must notice the death by
    // itself. Rig's destructor then calls setChain(nullptr) with no target model left.
    rig.model.kill();
    EXPECT_FALSE(rig.unit.isReady());
    EXPECT_EQ(rig.unit.mpTargetModel, nullptr);
}

TEST(ChainUnit, ZeroIterationsOnlyAnchorDampAndWriteBack) {
    Rig rig;
    rig.unit.setChain(rig.setting);
    // With no solver iterations nothing moves the free nodes, so the tip's height is compared
    // exactly. The joint has gone through the write-back and gets a small tolerance.
    rig.unit.mCP.mSolve = 0;
    rig.unit.mDeltaTime = 5.0f;
    rig.frame();
    EXPECT_EQ(rig.unit.mStepTime, 2.0f);  // the frame time is capped at 2
    EXPECT_EQ(rig.unit.getNodes(0)[2].mPosition.y, 3.0f);
    EXPECT_NEAR(rig.joint(14).y, 3.0f, 1e-5f);
}

TEST(ChainUnit, AStaticColliderPushesANodeOutAndTheVelocityFollows) {
    Rig rig;
    rig.unit.setChain(rig.setting);
    auto* col = new rChainCollision;
    rChainCollision::ColInfo ball;
    ball.mColShape = 0;
    ball.mColPoint0 = {0.5f, 3.0f, 0, 0};
    ball.mColRadius = 0.4f;  // overlaps the tip's 0.2 radius by 0.1
    ball.mColAttribute = 77;
    col->mInfo.push_back(ball);
    rig.unit.setCollision(col);
    EXPECT_TRUE(rig.unit.mStaticColEnable);
    rig.unit.captureJoints();
    uChain::ChainNode& tip = rig.unit.getNodes(0)[2];
    // Starting from zero makes the final velocity equal the push. The centres are 0.5 apart and
    // the radii add up to 0.6, so the tip moves 0.1 away from the ball, along -x.
    tip.mVelocity = {0, 0, 0, 0};
    rig.unit.collideStaticColliders(0);
    EXPECT_NEAR(tip.mPosition.x, -0.1f, 1e-5f);
    EXPECT_NEAR(tip.mVelocity.x, -0.1f, 1e-5f);
    EXPECT_EQ(rig.unit.mLastContactAttr, 77u);
    rig.unit.setCollision(nullptr);
    col->release();
    EXPECT_FALSE(rig.unit.isReady() && rig.unit.mStaticColEnable);
}

TEST(ChainUnit, LooseSiblingLinksAndMasslessNodes) {
    Rig rig;
    rig.unit.setChain(rig.setting);
    uChain::ChainNode* n = rig.unit.getNodes(0);
    // The middle node's link to the tip made a sibling link, stretched by
    // exactly the loose range: no spring force, only gravity.
    rig.setting->mChains[0].mNodes[1].mNodeMass = 0.0f;
    n[1].mLinkKind[1] = uChain::LINK_SIBLING;
    n[1].mLinkKind[0] = uChain::LINK_CHILD;  // no bend term
    n[2].mPosition.y = 3.2f;  // 1.2 from the middle: stretch 0.2
    n[0].mPosition.y = 2.0f - 1.0f;  // the parent at rest length
    // In floats 3.2 - 2 - 1 is not exactly 0.2, so a tiny spring force may remain; the tolerance
    // below absorbs it.
    rig.unit.mCP.mLooseRange = 0.2f;
    rig.unit.computeLinkForces(0);
    EXPECT_NEAR(n[1].mForce.y, 0.0f, 1e-4f);  // mass 0: no gravity either
}

TEST(ChainUnit, ColliderHitsKeepEightShapesAndPushNodesOut) {
    Rig rig;
    rig.unit.setChain(rig.setting);
    rig.unit.setColliderCollision(true);
    ASSERT_TRUE(rig.unit.getColliderCollision());
    ASSERT_NE(rig.unit.mpColliderNode, nullptr);
    rig.unit.move();
    // The box covers every node and its radius.
    EXPECT_NEAR(rig.unit.mBounds.mAABB.maxpos.y, 3.2f, 1e-5f);
    EXPECT_NEAR(rig.unit.mBounds.mAABB.minpos.y, 0.8f, 1e-5f);

    // Nine hits: the ninth takes the last place.
    sCollision::Node other;
    VxGeomSphere shapes[9];
    for (VxGeomSphere& g : shapes) other.addGeometry(&g, false);
    for (s32 i = 0; i < 9; ++i) rig.unit.onColliderHit(0, nullptr, &other, nullptr, 0, 0, 0, i, 0);
    // The list is already full, so the count alone could not show that this call is ignored. Had
    // it been stored, shapes[0] would now hold the last place instead of shapes[8].
    rig.unit.onColliderHit(2, nullptr, &other, nullptr, 0, 0, 0, 0, 0);  // not a contact
    ASSERT_EQ(rig.unit.getHitNum(), 8u);
    EXPECT_EQ(rig.unit.getHit(7), &shapes[8]);
    EXPECT_EQ(rig.unit.getHit(6), &shapes[6]);

    // A hit sphere overlapping the tip by 0.1 pushes it out.
    rig.unit.captureJoints();
    // The hits point at these shapes, so moving them after the hits were recorded still takes
    // effect. The fourth component is the radius.
    for (VxGeomSphere& g : shapes) g.mSphere.pos = {0.5f, 3.0f, 0.0f, 0.4f};
    uChain::ChainNode& tip = rig.unit.getNodes(0)[2];
    rig.unit.collideColliderHits(0);
    EXPECT_LT(tip.mPosition.x, -0.09f);
    EXPECT_EQ(rig.unit.mLastContactAttr, uChain::kHitAttr);

    // Switching off must drop the stored hits as well as the node, since they point into the local
    // shapes array.
    rig.unit.setColliderCollision(false);
    EXPECT_EQ(rig.unit.mpColliderNode, nullptr);
    EXPECT_EQ(rig.unit.getHitNum(), 0u);
}

TEST(ChainUnit, FullMotionBlendKeepsTheAnimatedPose) {
    Rig rig;
    rig.unit.setChain(rig.setting);
    rig.unit.mCP.mMotionBlendRatio = 1.0f;
    rig.unit.mDeltaTime = 1.0f;
    rig.frame();
    // Wherever the simulation put the nodes, the joints keep the animation:
    // the parents their axes and translation, the tip its rest offset.
    rig.unit.getNodes(0)[1].mPosition = {0.7f, 1.5f, 0, 0};
    rig.unit.getNodes(0)[2].mPosition = {1.3f, 1.2f, 0, 0};
    rig.frame();
    EXPECT_NEAR(rig.joint(12).x, 0.0f, 1e-4f);
    EXPECT_NEAR(rig.joint(12).y, 2.0f, 1e-4f);
    EXPECT_NEAR(rig.joint(14).x, 0.0f, 1e-4f);
    EXPECT_NEAR(rig.joint(14).y, 3.0f, 1e-4f);
    // The y axis still points straight up. Turned towards the displaced tip, from height 1.5 down
    // to 1.2, it would have a negative y here.
    EXPECT_NEAR(rig.model.findJoint(12)->mWorld.m[1][1], 1.0f, 1e-4f);
}
