/*
 * Checks how uCnsGroup manages groups of nodes and hangs them on a model's joints. Each node has a
 * child constraint that sits in the joint's constraint list, and the model's update reaches the
 * node's apply through that child. RecordingGroup stands in for a real group constraint and writes
 * down the applies, resources and update calls it receives. The tests cover attaching, priorities,
 * index limits, resizing and the pending resource that move() hands over.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/animation/rConstraint.h"
#include "engine/animation/tests/CnsFixture.h"
#include "engine/animation/uCnsGroup.h"

namespace jointanim_group_test {

using namespace cnstest;

namespace {

struct Applied {
    u32 group, node;
};

// Records every node apply and every resource it is given.
class RecordingGroup : public uCnsGroup {
public:
    // The tag counts creations and not positions, so it still identifies a group after others were
    // inserted in front of it.
    class Group : public cGroup {
    public:
        Group(RecordingGroup* owner, u32 tag) : cGroup(owner), mTag(tag) {}
        void applyNode(u32 index, uModel::Joint*, uModel*) override {
            // The cast holds because groups of this type are made only by createGroup, which
            // passes its own RecordingGroup as owner.
            static_cast<RecordingGroup*>(mpOwner)->mApplied.push_back({mTag, index});
        }
        u32 mTag;
    };

    cGroup* createGroup(u32) override { return new Group(this, mNextTag++); }
    // Stores the bare pointer without taking a reference; the tests compare these pointers and
    // keep the resources alive themselves.
    void setResource(cResource* r) override { mResources.push_back(r); }
    void onUpdated() override { ++mUpdatedCalls; }

    // Gives group g the joint numbers.
    void setJoints(u32 g, std::vector<u32> joints) {
        // The list has to be sized first, as getNode is used on every index below.
        getGroup(g)->setNodeNum(static_cast<u32>(joints.size()));
        for (u32 i = 0; i < joints.size(); ++i) getGroup(g)->getNode(i)->mJointNo = joints[i];
    }

    std::vector<Applied> mApplied;
    std::vector<cResource*> mResources;
    u32 mNextTag = 0;
    u32 mUpdatedCalls = 0;
};

// The joint holds a hook and not the constraint itself. A joint without a hook, or with one of
// another type, gives null, which the tests read as an empty list.
uConstraint* firstOf(uModel::Joint* joint) {
    auto* hook = dynamic_cast<uConstraint::cConstraint*>(joint->mpConstraint);
    return hook ? hook->getConstraint() : nullptr;
}

// Walks the whole list, because several constraints may share a joint and the one looked for need
// not be first.
bool listHas(uModel::Joint* joint, const uConstraint* c) {
    for (uConstraint* i = firstOf(joint); i; i = i->mpNextCns)
        if (i == c) return true;
    return false;
}

}  // namespace

TEST(GroupConstraint, AttachesEachGroupWholeAndSitsOnTheLastAttachedGroupsFirstJoint) {
    Skeleton s;
    RecordingGroup g;
    ASSERT_TRUE(g.setGroupNum(3));
    g.setJoints(0, {11, 12});
    g.setJoints(1, {13, 99});  // 99: no such joint
    g.setJoints(2, {14});
    // Binding attaches group by group, all or nothing: joint 99 makes group 1 fail although joint
    // 13 exists, and group 2 is still attached after it.
    g.bindModel(&s.model);
    EXPECT_TRUE(g.getGroup(0)->isAttached());
    EXPECT_FALSE(g.getGroup(1)->isAttached());
    EXPECT_TRUE(g.getGroup(2)->isAttached());
    // The failed group left nothing behind on its first joint.
    EXPECT_FALSE(listHas(s.joint(13), g.getGroup(1)->getChild(0)));
    EXPECT_EQ(g.mpParentJnt, s.joint(14));
    // One bind reports one update, not one for each group.
    EXPECT_EQ(g.mUpdatedCalls, 1u);

    // The model's update reaches every attached node through its child.
    s.update();
    std::vector<std::pair<u32, u32>> seen;
    // Applied has no comparison operator, so the records are turned into pairs to compare the
    // whole sequence.
    for (const Applied& a : g.mApplied) seen.emplace_back(a.group, a.node);
    EXPECT_EQ(seen, (std::vector<std::pair<u32, u32>>{{0, 0}, {0, 1}, {2, 0}}));

    g.remove();
    EXPECT_EQ(firstOf(s.joint(11)), nullptr);
    EXPECT_EQ(firstOf(s.joint(14)), nullptr);
}

TEST(GroupConstraint, ChildrenCarryThePriorityPlusOne) {
    Skeleton s;
    RecordingGroup g;
    g.setGroupNum(2);
    g.setJoints(0, {11, 12});
    g.setJoints(1, {13});
    // No model is bound here, so the priority reaches the children without any attachment.
    g.setPriority(10);
    EXPECT_EQ(g.mPriority, 10u);
    for (u32 i = 0; i < 2; ++i)
        for (u32 n = 0; n < g.getGroup(i)->getNodeNum(); ++n)
            EXPECT_EQ(g.getGroup(i)->getChild(n)->mPriority, 11u) << i << "," << n;
}

TEST(GroupConstraint, InsertAndRemoveRefuseBadIndices) {
    RecordingGroup g;
    EXPECT_FALSE(g.removeGroup(0));
    EXPECT_FALSE(g.insertGroup(1));
    EXPECT_TRUE(g.insertGroup(0));  // tag 0
    EXPECT_TRUE(g.insertGroup(1));  // appends, tag 1
    EXPECT_TRUE(g.insertGroup(0));  // in front, tag 2
    EXPECT_FALSE(g.insertGroup(4));  // above the count
    // Reads the tags by position. After the three inserts the order is 2, 0, 1, and removing index
    // 1 leaves 2, 1.
    auto tag = [&](u32 i) { return static_cast<RecordingGroup::Group*>(g.getGroup(i))->mTag; };
    EXPECT_EQ(tag(0), 2u);
    EXPECT_EQ(tag(1), 0u);
    EXPECT_EQ(tag(2), 1u);
    EXPECT_TRUE(g.removeGroup(1));
    EXPECT_EQ(g.getGroupNum(), 2u);
    EXPECT_EQ(tag(1), 1u);
    EXPECT_FALSE(g.removeGroup(2));

    // 255 groups is the upper limit. Both an insert into a full list and a request for 256 are
    // refused and leave the count as it was.
    ASSERT_TRUE(g.setGroupNum(255));
    EXPECT_FALSE(g.insertGroup(0));
    EXPECT_FALSE(g.setGroupNum(256));
    EXPECT_EQ(g.getGroupNum(), 255u);
    ASSERT_TRUE(g.setGroupNum(0));
    EXPECT_EQ(g.getGroup(0), nullptr);
}

TEST(GroupConstraint, ResizingANodeListDetachesAndKeepsTheFirstNodes) {
    Skeleton s;
    RecordingGroup g;
    g.setGroupNum(1);
    g.setJoints(0, {11, 12, 14});
    g.bindModel(&s.model);
    ASSERT_TRUE(g.getGroup(0)->isAttached());
    uCnsGroup::cNode* first = g.getGroup(0)->getNode(0);
    // Any resize takes the group off the model first. Nodes that stay keep their objects, so
    // pointers to them remain valid.
    ASSERT_TRUE(g.getGroup(0)->setNodeNum(2));
    EXPECT_FALSE(g.getGroup(0)->isAttached());
    EXPECT_EQ(firstOf(s.joint(12)), nullptr);
    EXPECT_EQ(g.getGroup(0)->getNode(0), first);
    EXPECT_EQ(g.getGroup(0)->getChild(1)->mIndex, 1u);
    ASSERT_TRUE(g.getGroup(0)->setNodeNum(4));
    // Nodes added by growing start with joint number 255, which the skeleton lacks, so the group
    // cannot attach until they are given joints or cut off again.
    EXPECT_EQ(g.getGroup(0)->getNode(3)->mJointNo, 255u);
    // The "Update" event attaches a group again, and fails on joint 255.
    EXPECT_FALSE(g.getGroup(0)->update(true));
    g.getGroup(0)->setNodeNum(2);
    EXPECT_TRUE(g.getGroup(0)->update(true));
    EXPECT_TRUE(listHas(s.joint(12), g.getGroup(0)->getChild(1)));
}

TEST(GroupConstraint, OnlyTheLastPendingResourceIsAppliedByMove) {
    Skeleton s;
    RecordingGroup g;
    g.setGroupNum(1);
    g.setJoints(0, {11});
    // setModel only names the model; the groups are attached later by move().
    g.setModel(&s.model);
    auto* a = new rCnsScaleNormalize;
    auto* b = new rCnsScaleNormalize;
    g.setPendingResource(a);
    // One reference belongs to the test and one to the pending slot. Replacing a with b gives the
    // second one back, and move() does the same for b once it is applied.
    EXPECT_EQ(a->getRefCount(), 2);
    g.setPendingResource(b);
    EXPECT_EQ(a->getRefCount(), 1);
    g.move();
    EXPECT_EQ(g.mResources, (std::vector<cResource*>{b}));
    EXPECT_EQ(b->getRefCount(), 1);
    EXPECT_EQ(g.getPendingResource(), nullptr);
    // The move attached the groups after applying it.
    EXPECT_TRUE(g.getGroup(0)->isAttached());
    // Null clears at once.
    g.setPendingResource(nullptr);
    // No move() is needed here: the null arrives in setResource during the call itself.
    EXPECT_EQ(g.mResources.back(), nullptr);
    a->release();
    b->release();
}

}  // namespace jointanim_group_test
