/*
 * Checks how the chain resource goes through bytes and back, and how a chain unit takes up its
 * settings, model, shapes and joints. twoChains builds the sample resource, fileOf turns it into
 * bytes and loadInto reads bytes back, so the file test can damage a good image in known places.
 * The resource test feeds the same sample to a unit, first through the pending slot and move(),
 * then directly. The remaining tests set up a unit or a ChainRig by hand and look at the state
 * left by a single call or a few. Resources made with new start with one reference owned by the
 * test, which releases it at its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/animation/rConstraintChain.h"
#include "engine/animation/tests/TinyChainFixture.h"
#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"

namespace tinychain_setup_test {

using namespace cnstest;

namespace {

// Copies only the tell() bytes that were written, not the whole grown buffer, and does so before
// the stream that owns the buffer goes out of scope.
std::vector<u8> fileOf(const rCnsTinyChain& r) {
    VxMemoryStream out(64, VxMemoryStream::FLAG_GROW);
    EXPECT_TRUE(r.write(&out));
    const u8* p = out.getBuffer();
    return std::vector<u8>(p, p + out.tell());
}

// Takes the bytes by value because the stream wants a non-const pointer. The copy dies on return,
// so what the tests read from the resource afterwards can't lie in this buffer.
bool loadInto(rCnsTinyChain* r, std::vector<u8> bytes) {
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return r->load(&s);
}

// Two groups: nodes (11 attached, 12, 14) and (13 attached).
rCnsTinyChain* twoChains() {
    auto* r = new rCnsTinyChain;
    // The node table is flat and the groups take consecutive runs of it: 3 nodes, then 1. The
    // counts must add up to the 4 given in the header.
    const rCnsTinyChain::GroupRecord groups[] = {chainGroup(3, 0x0105), chainGroup(1)};
    rCnsTinyChain::NodeRecord nodes[] = {chainNode(11, 1), chainNode(12, 0, 2.0f), chainNode(14, 0), chainNode(13, 1)};
    nodes[2].mAttr = 0x02;  // its angle mode is cleared
    nodes[1].mAngleLimit = 9.0f;  // clamped to 2 pi
    rCnsTinyChain::Header h = chainHeader(2, 4, 0x1000);
    // Slot 3 of the solve counts arrives in the unit as mSolveSelColNum.
    h.mSolveNum[3] = 4;  // self collision
    EXPECT_TRUE(r->setData(h, groups, nodes));
    r->mPri = 700;
    r->mCnsID = 9;
    return r;
}

VxProperty* prop(VxPropertyList& list, const char* name) {
    VxProperty* p = list.findByName(name);
    EXPECT_NE(p, nullptr) << name;
    return p;
}

}  // namespace

TEST(TinyChainFile, LoadsWhatItWroteAndRefusesBadFilesWhole) {
    rCnsTinyChain* src = twoChains();
    const std::vector<u8> good = fileOf(*src);
    // 604 bytes: 16 before the header, the 44-byte header, then the group and node tables. The
    // edits below write at offsets built from these sizes, so a changed layout has to stop the
    // test here.
    ASSERT_EQ(good.size(), 16u + 44u + 2u * 80u + 4u * 96u);

    rCnsTinyChain loaded;
    ASSERT_TRUE(loadInto(&loaded, good));
    EXPECT_EQ(loaded.mPri, 700u);
    EXPECT_EQ(loaded.mCnsID, 9u);
    EXPECT_EQ(loaded.getHeader().mAttr, 0x1000u);
    EXPECT_EQ(loaded.getHeader().mSolveNum[3], 4);
    EXPECT_EQ(loaded.getGroup(0)->mAttr, 0x0105u);
    EXPECT_EQ(loaded.getGroup(1)->mNodeNum, 1u);
    EXPECT_EQ(loaded.getNode(1)->mR, 2.0f);
    EXPECT_EQ(loaded.getNode(3)->mJointNo, 13);
    EXPECT_EQ(loaded.getGroup(0)->mGravity.y, -980.0f);

    // Offset 16 holds the group count, 20 the node count and 60 the first group's own node count.
    // Writing 2 at 60 makes the groups add up to 2 + 1 = 3 against 4 nodes. A cut at 30 bytes ends
    // inside the header.
    struct Case {
        const char* what;
        void (*edit)(std::vector<u8>*);
    } cases[] = {
        {"version 21", [](std::vector<u8>* b) { writeLE32(b->data() + 4, 21); }},
        {"another magic", [](std::vector<u8>* b) { (*b)[0] = 'X'; }},
        {"cut short", [](std::vector<u8>* b) { b->resize(b->size() - 1); }},
        {"header cut short", [](std::vector<u8>* b) { b->resize(30); }},
        {"link counts do not add up", [](std::vector<u8>* b) { writeLE32(b->data() + 16 + 44, 2); }},
        {"too many chains", [](std::vector<u8>* b) { writeLE32(b->data() + 16, 256); }},
        {"huge link count", [](std::vector<u8>* b) { writeLE32(b->data() + 20, 0x7fffffff); }},
    };
    // Each case damages a fresh copy, so just one thing is wrong at a time, while the same loaded
    // resource is the target throughout and would show a partial overwrite.
    for (const Case& c : cases) {
        std::vector<u8> bytes = good;
        c.edit(&bytes);
        EXPECT_FALSE(loadInto(&loaded, bytes)) << c.what;
        // What it held stays.
        EXPECT_EQ(loaded.getNodeNum(), 4u) << c.what;
        EXPECT_EQ(loaded.getNode(3)->mJointNo, 13) << c.what;
    }

    // No chains at all: no tables.
    rCnsTinyChain empty;
    ASSERT_TRUE(empty.setData(chainHeader(0, 0), nullptr, nullptr));
    ASSERT_TRUE(loadInto(&loaded, fileOf(empty)));
    EXPECT_EQ(loaded.getGroupNum(), 0u);
    EXPECT_EQ(loaded.getGroup(0), nullptr);
    EXPECT_FALSE(loaded.save(nullptr));
    src->release();
}

TEST(TinyChainProperties, ShowAndTakeTheirBitsAndUnits) {
    uCnsTinyChain chain;
    chain.setGroupNum(1);
    uCnsTinyChain::cChainGroup* g = chain.group(0);
    g->setNodeNum(3);
    EXPECT_EQ(g->node(0)->mAttach, 1);
    EXPECT_EQ(g->node(1)->mAttach, 0);
    // The cached cosine is that of half the limit: the default of about pi/4 gives cos(0.3927),
    // about 0.924.
    EXPECT_NEAR(g->node(0)->mAngleLimitCos, std::cos(0.785398f / 2), 1e-3f);

    VxPropertyList gp;
    g->registerProperties(&gp);
    // The starting bits lie outside the AttrForce field, so a setter that wrote the whole word
    // would lose them. Of 0x12345678 only the middle 0x345600 goes in, between the AB and CD
    // already there, and it reads back in place, not shifted down.
    g->mGroupAttr = 0xAB0000CDu;
    ASSERT_TRUE(prop(gp, "AttrForce")->setU32(0x12345678u));
    EXPECT_EQ(g->mGroupAttr, 0xAB3456CDu);
    EXPECT_EQ(prop(gp, "AttrForce")->getU32(), 0x345600u);
    // The ninth bit of 0x1ff is dropped: the low byte goes from CD to FF, and 56 above it does not
    // become 57.
    ASSERT_TRUE(prop(gp, "AttrCollision")->setU32(0x1ff));
    EXPECT_EQ(g->mGroupAttr, 0xAB3456FFu);

    VxPropertyList np;
    g->node(1)->registerProperties(&np);
    // The property speaks degrees and the field holds radians: 400 is cut to 360 and stored as 2
    // pi.
    ASSERT_TRUE(prop(np, "mAngleLimit")->setF32(400.0f));
    EXPECT_FLOAT_EQ(g->node(1)->mAngleLimit, kVxTwoPi);
    EXPECT_NEAR(prop(np, "mAngleLimit")->getF32(), 360.0f, 1e-3f);
    // Cleared first, so that the 1 seen afterwards can only come from the ShapeObject setter.
    g->mShapeDirty = 0;
    ASSERT_TRUE(prop(np, "ShapeObject")->setU32(2));
    EXPECT_EQ(g->mShapeDirty, 1);

    // The trans parent's matrix is taken only when the parent changes.
    uCoord parent;
    parent.mPos = {5, 0, 0, 0};
    parent.updateLocalMatrix();
    parent.updateWorldMatrix();
    chain.setTransParent(&parent);
    EXPECT_EQ(chain.mPrevTransParentMat.m[3][0], 5.0f);
    // Moving the same parent to 7 and setting it again keeps the stored 5, and so does clearing
    // the parent.
    parent.mPos = {7, 0, 0, 0};
    parent.updateLocalMatrix();
    parent.updateWorldMatrix();
    chain.setTransParent(&parent);
    EXPECT_EQ(chain.mPrevTransParentMat.m[3][0], 5.0f);
    chain.setTransParent(nullptr);
    EXPECT_EQ(chain.mPrevTransParentMat.m[3][0], 5.0f);

    // The collision model's own y scale, not its parents'.
    Skeleton sk;
    sk.model.mScale = {1, 3, 1, 0};
    chain.setModelCol(&sk.model);
    EXPECT_EQ(chain.mModelColScale, 3.0f);
    chain.setModelCol(nullptr);
    EXPECT_EQ(chain.mModelColScale, 1.0f);
}

TEST(TinyChainResource, AppliesOnceAndLetsGoOfOtherClasses) {
    Skeleton sk;
    rCnsTinyChain* r = twoChains();
    uCnsTinyChain chain;
    chain.setPendingResource(r);
    chain.move();  // applied before the model is known: radii unscaled
    ASSERT_EQ(chain.getGroupNum(), 2u);
    EXPECT_EQ(chain.getResource(), r);
    EXPECT_EQ(chain.mPriority, 700u);
    EXPECT_EQ(chain.mAttr, 0x1000u);
    EXPECT_EQ(chain.mSolveSelColNum, 4);
    uCnsTinyChain::cChainGroup* g = chain.group(0);
    EXPECT_EQ(g->mGroupAttr, 0x0105u);
    EXPECT_EQ(g->node(1)->mR, 2.0f);
    EXPECT_FLOAT_EQ(g->node(1)->mAngleLimit, kVxTwoPi);
    EXPECT_EQ(g->node(2)->mAngleMode, 0);
    EXPECT_EQ(g->node(1)->mAngleMode, 1);
    EXPECT_EQ(chain.group(1)->node(0)->mJointNo, 13u);

    // The same resource again changes nothing (a setting made since stays).
    g->node(1)->mR = 4.0f;
    // The comparison is by object, not by content: the equal but separate resource further down is
    // applied in full.
    chain.setResource(r);
    EXPECT_EQ(g->node(1)->mR, 4.0f);

    // With a model of scale 2 a new resource's radii are scaled.
    sk.model.mScale = {2, 2, 2, 0};
    chain.bindModel(&sk.model);
    EXPECT_EQ(chain.mModelScale, 2.0f);
    rCnsTinyChain* again = twoChains();
    chain.setResource(again);
    EXPECT_EQ(chain.group(0)->node(1)->mR, 4.0f);
    // Back to the test's own reference: the unit has let go of the first resource from both the
    // pending slot and the current one.
    EXPECT_EQ(r->getRefCount(), 1);

    // Another class: the held one is let go, the chains stay.
    auto* other = new rCnsScaleNormalize;
    chain.setResource(other);
    EXPECT_EQ(chain.getResource(), nullptr);
    EXPECT_EQ(again->getRefCount(), 1);
    EXPECT_EQ(chain.getGroupNum(), 2u);
    other->release();
    again->release();
    r->release();
}

// A zero scale makes checkModel fail and leaves the group unattached. It counts as scaled but not
// as non-uniform, since its three components agree.
TEST(TinyChainModel, ScaleDecidesBindingAndRestLengths) {
    struct Case {
        VxVector4 scale;
        bool ok;
        f32 modelScale;
        u8 scaled, nonUniform;
    } cases[] = {{{1, 1, 1, 0}, true, 1.0f, 0, 0},
                 {{2, 2, 2, 0}, true, 2.0f, 1, 0},
                 {{1, 2, 3, 0}, true, 3.0f, 1, 1},
                 {{0, 0, 0, 0}, false, 0.0f, 1, 0}};
    for (const Case& c : cases) {
        ChainRig rig;
        rig.sk.model.mScale = c.scale;
        rig.chain.bindModel(&rig.sk.model);
        EXPECT_EQ(rig.chain.checkModel(), c.ok) << c.scale.x << c.scale.y << c.scale.z;
        EXPECT_EQ(rig.chain.mModelScale, c.modelScale);
        EXPECT_EQ(rig.chain.mScaled, c.scaled);
        EXPECT_EQ(rig.chain.mNonUniformScale, c.nonUniform);
        EXPECT_EQ(rig.group()->isAttached(), c.ok);
        if (c.ok && !c.nonUniform) {
            // Rest lengths: the joints' local translation times the scale.
            EXPECT_FLOAT_EQ(rig.node(0)->mRestLength, c.modelScale);
            // Three nodes make two segments of unit length, so a scale of 2 gives 2 + 2 = 4. The
            // rest direction stays a unit vector whatever the scale.
            EXPECT_FLOAT_EQ(rig.group()->mTotalLength, 2.0f * c.modelScale);
            EXPECT_FLOAT_EQ(rig.node(0)->mRestDir.y, 1.0f);
        }
    }
}

TEST(TinyChainDepend, ListsParentReferenceAndShapeJointsAndMarksFixedNodes) {
    ChainRig rig({11, 12, 14});
    // mFixed is worked out by resetDepend: nodes 0 and 1 come out as 1 without the test setting
    // them.
    rig.node(1)->mAttach = 1;  // the last attached node
    rig.node(2)->mAttach = 3;
    rig.node(2)->mRefJntNo = 99;  // unmapped: index 255
    rig.node(2)->mFixed = 1;  // kept
    auto* shapes = new rChainCollision;
    rChainCollision::ColInfo capsule;
    capsule.mColShape = 1;
    capsule.mColJointNo = 13;
    capsule.mColEndJointNo = 10;
    shapes->mInfo.push_back(capsule);
    rig.chain.setModelColRes(shapes);
    rig.chain.resetDepend();
    EXPECT_EQ(rig.node(0)->mFixed, 1u);
    EXPECT_EQ(rig.node(1)->mFixed, 1u);
    // Joint indices: 10 -> 0 (the root, parent of 11; also the capsule
    // end), 13 -> 3 (the capsule), 255 for the unmapped reference.
    ASSERT_EQ(rig.chain.getDependJointNum(), 3u);
    // Joint 10 is needed twice but listed once, and the entries follow the joint index. The
    // unmapped reference keeps its entry, so getDependJoint can return null for an index below the
    // count.
    EXPECT_EQ(rig.chain.getDependJoint(0), rig.sk.joint(10));
    EXPECT_EQ(rig.chain.getDependJoint(1), rig.sk.joint(13));
    EXPECT_EQ(rig.chain.getDependJoint(2), nullptr);
    // Only the first node's child reports them, all three.
    EXPECT_TRUE(rig.group()->hasNodeDepend(0));
    EXPECT_TRUE(rig.group()->getChild(0)->hasDepend());
    EXPECT_EQ(rig.group()->getChild(0)->getDependJointNum(), 3u);
    EXPECT_EQ(rig.group()->getChild(0)->getDependJoint(1), rig.sk.joint(13));
    for (u32 i = 1; i < 3; ++i) {
        EXPECT_FALSE(rig.group()->hasNodeDepend(i)) << i;
        EXPECT_FALSE(rig.group()->getChild(i)->hasDepend()) << i;
        EXPECT_EQ(rig.group()->getChild(i)->getDependJointNum(), 0u) << i;
    }
    // The model hears them through the first node's joint (where the unit
    // hangs beside that node's child) and calculates joint 13, a sibling
    // branch, before it.
    EXPECT_EQ(rig.sk.joint(11)->mpConstraint->getTargetNum(), 3u);
    EXPECT_EQ(rig.sk.joint(12)->mpConstraint->getTargetNum(), 0u);
    // The calculation order is settled during the update, so the numbers are compared only after
    // it.
    rig.sk.update();
    EXPECT_GT(rig.sk.joint(11)->getCalcNo(), rig.sk.joint(13)->getCalcNo());
    // The chain gives up the shapes before the test releases its own reference to them.
    rig.chain.setModelColRes(nullptr);
    shapes->release();
}

TEST(TinyChainHousekeeping, RestartTakesTwoMovesAndTheOffBitStopsMove) {
    ChainRig rig;
    VxPropertyList list;
    rig.chain.registerProperties(&list);
    ASSERT_TRUE(prop(list, "Restart")->invoke());
    // The first move switches the chain off and advances the state to 2; the second switches it on
    // again and returns the state to 0.
    rig.chain.move();
    EXPECT_FALSE(rig.chain.mEnable);
    EXPECT_EQ(rig.chain.mRestartState, 2);
    rig.chain.move();
    EXPECT_TRUE(rig.chain.mEnable);
    EXPECT_EQ(rig.chain.mRestartState, 0);

    // With the off bit, move() leaves everything as it was: the weight is still 1 although mBlend
    // is 0, the restart state does not go on from 1 to 2, and the pending resource is not applied.
    rig.chain.mAttr = uCnsTinyChain::ATTR_OFF;
    rig.chain.mBlend = 0.0f;
    rig.chain.mRestartState = 1;
    auto* r = twoChains();
    rig.chain.setPendingResource(r);
    rig.chain.move();
    EXPECT_EQ(rig.chain.mBlendWeight, 1.0f);
    EXPECT_EQ(rig.chain.mRestartState, 1);
    EXPECT_EQ(rig.chain.getPendingResource(), r);
    r->release();
}

TEST(TinyChainHousekeeping, ResetPutsTheNodesBackOnTheirJoints) {
    ChainRig rig;
    rig.node(2)->setPos({4, 4, 4, 1});
    rig.node(2)->mHitFlags = 0xff;
    // Enabling also resets the nodes. The tip returns to its joint at height 3 with its hit flags
    // cleared, and its previous position matches the new one, so the jump from 4 leaves no
    // velocity along Y.
    rig.chain.setEnable(true);
    EXPECT_EQ(rig.node(2)->getPos().y, 3.0f);
    EXPECT_EQ(rig.node(2)->mHitFlags, 0u);
    EXPECT_EQ(rig.node(2)->mPrevPos.y, 3.0f);
    // Bit 0x100 leaves them.
    rig.chain.mAttr = uCnsTinyChain::ATTR_KEEP_NODES;
    rig.node(2)->setPos({4, 4, 4, 1});
    rig.chain.resetParam();
    EXPECT_EQ(rig.node(2)->getPos().y, 4.0f);
}

}  // namespace tinychain_setup_test
