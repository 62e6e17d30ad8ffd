// The dependency queries of the constraint kinds that read another joint:
// each kind, hung on joint 11 and reading joint 13 of the same model,
// reports that joint through hasDepend and getDependJoint, the model then
// calculates joint 13 first, and without its target the kind reports none.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/animation/tests/CnsFixture.h"
#include "engine/animation/uCnsIK.h"
#include "engine/animation/uCnsLookAt.h"
#include "engine/animation/uCnsParent.h"
#include "engine/animation/uCnsParentN.h"

namespace constraint_depend_test {

using namespace cnstest;

// One kind set up on a skeleton: the unit that owns the attachment, the
// constraint that answers the queries (a child for the skeleton kinds) and
// how to take its target away.
struct Rig {
    std::unique_ptr<uConstraint> unit;
    const uConstraint* asked = nullptr;
    std::function<void()> dropTarget;
};

struct Case {
    const char* kind;
    std::function<Rig(Skeleton&)> make;
};

const Case kCases[] = {
    {"look-at",
     [](Skeleton& s) {
         auto* l = new uCnsLookAt;
         l->bindModel(&s.model);
         l->setJointNo(11);
         l->setTargetModel(&s.model);
         l->setTargetJointNo(13);
         return Rig{std::unique_ptr<uConstraint>(l), l, [l] { l->setTargetModel(nullptr); }};
     }},
    {"parent",
     [](Skeleton& s) {
         auto* p = new uCnsParent;
         p->bindModel(&s.model);
         p->setJointNo(11);
         p->mpParentModel = &s.model;
         p->mpParentJoint = 13;
         return Rig{std::unique_ptr<uConstraint>(p), p, [p] { p->mpParentModel = nullptr; }};
     }},
    {"IK effector target",
     [](Skeleton& s) {
         auto* ik = new uCnsIK;
         const s32 chain[] = {11, 12, 14};
         for (s32 i = 0; i < 3; ++i) ik->mJointInfo[i].setJointNo(chain[i]);
         ik->bindModel(&s.model);
         ik->mEffectorTargetModelEnable = true;
         ik->mEffectorTargetJointNo = 13;
         return Rig{std::unique_ptr<uConstraint>(ik), ik, [ik] { ik->mEffectorTargetModelEnable = false; }};
     }},
    {"multi-parent node",
     [](Skeleton& s) {
         auto* n = new uCnsParentN;
         n->setNodeNum(1);
         n->getParentNode(0)->mJointNo = 11;
         n->getParentNode(0)->mParentJointNo = 13;
         n->bindModel(&s.model);
         n->setParentModel(&s.model);
         // The skeleton itself hangs on node 0's joint and reads nothing.
         EXPECT_FALSE(n->hasDepend());
         return Rig{std::unique_ptr<uConstraint>(n), n->mppChildren[0], [n] { n->setParentModel(nullptr); }};
     }},
};

TEST(ConstraintDepend, KindsReportTheJointTheyReadAndTheModelCalculatesItFirst) {
    for (const constraint_depend_test::Case& c : constraint_depend_test::kCases) {
        SCOPED_TRACE(c.kind);
        Skeleton s;
        constraint_depend_test::Rig rig = c.make(s);
        ASSERT_NE(rig.asked, nullptr);
        EXPECT_TRUE(rig.asked->hasDepend());
        EXPECT_EQ(rig.asked->getDependJoint(0), s.joint(13));
        // The joint's hook gives the model the same answer.
        auto* hook = dynamic_cast<const uConstraint::cConstraint*>(s.joint(11)->mpConstraint);
        ASSERT_NE(hook, nullptr);
        EXPECT_TRUE(hook->hasDepend() || hook->getSubConstraintNum() > 1);
        s.update();
        EXPECT_GT(s.joint(11)->getCalcNo(), s.joint(13)->getCalcNo());

        rig.dropTarget();
        EXPECT_FALSE(rig.asked->hasDepend());
        EXPECT_EQ(rig.asked->getDependJoint(0), nullptr);
        rig.unit->remove();
    }
}

TEST(ConstraintDepend, TheSkeletonBaseAndAHookWithoutOwnerDependOnNothing) {
    // A skeleton whose subclass adds no per-node work: its children ask it
    // and get false and null for every node.
    class Plain : public uCnsSkeleton {};
    Skeleton s;
    Plain plain;
    plain.setNodeNum(2);
    plain.getNode(0)->mJointNo = 11;
    plain.getNode(1)->mJointNo = 12;
    plain.bindModel(&s.model);
    ASSERT_TRUE(plain.mAttached);
    for (u32 i = 0; i < 2; ++i) {
        EXPECT_FALSE(plain.hasNodeDepend(i)) << i;
        EXPECT_FALSE(plain.mppChildren[i]->hasDepend()) << i;
        EXPECT_EQ(plain.mppChildren[i]->getDependJointNum(), 0u) << i;
        EXPECT_EQ(plain.mppChildren[i]->getDependJoint(0), nullptr) << i;
    }
    EXPECT_EQ(s.joint(12)->mpConstraint->getTargetNum(), 0u);
    plain.remove();

    const uConstraint::cConstraint lone;
    EXPECT_FALSE(lone.hasDepend());
    EXPECT_EQ(lone.getTargetNum(), 0u);
}

}  // namespace constraint_depend_test
