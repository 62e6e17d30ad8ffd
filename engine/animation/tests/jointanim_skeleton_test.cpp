/*
 * Checks a skeleton constraint through a counting subclass: binding a model attaches its nodes as
 * one unit, and a later update tries again after a failure. The second test grows the node array
 * and reads the result back through property lists.
 */
#include <gtest/gtest.h>

#include "engine/animation/tests/CnsFixture.h"
#include "engine/animation/uCnsSkeleton.h"
#include "engine/core/VxPropertyList.h"

namespace jointanim_skeleton_test {

using namespace cnstest;

namespace {

// The count tells a repeated or missing report apart from a correct one, which mAttached cannot.
class CountingSkeleton : public uCnsSkeleton {
public:
    void onAttached() override { ++mAttachedCalls; }
    u32 mAttachedCalls = 0;
};

}  // namespace

TEST(SkeletonConstraint, AttachesAllOrNothingAndReportsOnlyACompleteAttach) {
    Skeleton s;
    CountingSkeleton k;
    ASSERT_TRUE(k.setNodeNum(3));
    k.getNode(0)->mJointNo = 11;
    k.getNode(1)->mJointNo = 12;
    k.getNode(2)->mJointNo = 300;  // above any joint number
    k.bindModel(&s.model);
    EXPECT_FALSE(k.mAttached);
    EXPECT_EQ(k.mAttachedCalls, 0u);
    EXPECT_EQ(k.mpParentJnt, nullptr);
    // Joint 12 was valid, yet node 2's failure must leave it unclaimed.
    EXPECT_EQ(s.joint(12)->mpConstraint, nullptr);

    // Correcting the number is enough; update attaches without another bindModel.
    k.getNode(2)->mJointNo = 14;
    k.update();
    EXPECT_TRUE(k.mAttached);
    EXPECT_EQ(k.mAttachedCalls, 1u);
    // No nodes: nothing to attach, still reported.
    ASSERT_TRUE(k.setNodeNum(0));
    k.update();
    EXPECT_FALSE(k.mAttached);
    EXPECT_EQ(k.mAttachedCalls, 2u);
}

TEST(SkeletonConstraint, PropertiesResizeTheNodesAndNameTheOwner) {
    CountingSkeleton k;
    VxPropertyList list;
    k.registerProperties(&list);
    VxProperty* nodes = list.findByName("mppNodes");
    ASSERT_NE(nodes, nullptr);
    ASSERT_NE(list.findByName("mpResource"), nullptr);
    ASSERT_TRUE(nodes->isResizable());
    k.setNodeNum(2);
    k.getNode(1)->mJointNo = 7;
    // Set before nodes 2 and 3 exist, so the 50 read from child 3 below proves that growing hands
    // the priority on.
    k.setPriority(50);
    ASSERT_TRUE(k.setNodeNum(4));
    EXPECT_EQ(k.getNode(1)->mJointNo, 7u);
    EXPECT_EQ(k.getNode(3)->mJointNo, 255u);
    EXPECT_EQ(k.getResource(), nullptr);

    VxPropertyList child;
    k.mppChildren[3]->registerProperties(&child);
    VxProperty* owner = child.findByName("mpCnsSkeleton");
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->getObject(), &k);
    EXPECT_EQ(child.findByName("mIndex")->getU32(), 3u);
    EXPECT_EQ(k.mppChildren[3]->mPriority, 50u);
}

}  // namespace jointanim_skeleton_test
