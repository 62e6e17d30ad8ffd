/*
 * Checks how constraints hang on a model's joints and how the static matrix helpers behave.
 * Attaching a constraint puts its hook into the joint's list, which is kept sorted by priority;
 * the joint itself points at the first hook, and applying that one runs the rest. The list tests
 * read this state back after attaching and detaching, the model tests after a move, a kill or a
 * delete. The matrix tests compare built frames and base poses with values worked out by hand,
 * degenerate input included.
 */
#include <gtest/gtest.h>

#include "engine/animation/tests/CnsFixture.h"
#include "engine/animation/uCnsScaleNormalize.h"

namespace constraint_base_test {

using namespace cnstest;

namespace {

// The members of a joint's list from its hook on, in order.
std::vector<uConstraint*> listOf(uModel::Joint* joint) {
    std::vector<uConstraint*> out;
    // The cast gives null both for a joint without a hook and for a hook of another class, so
    // either case yields an empty list.
    auto* hook = dynamic_cast<uConstraint::cConstraint*>(joint->mpConstraint);
    for (uConstraint* c = hook ? hook->getConstraint() : nullptr; c; c = c->mpNextCns) out.push_back(c);
    return out;
}

}  // namespace

TEST(ConstraintBlend, MovesTowardsTheTargetAndStopsOnIt) {
    // With a step of 0.125 the weight goes 0.875, 0.75, 0.625, 0.5, which is four frames. With 0.3
    // it goes 0.3, 0.6, 0.9, and a full fourth step would pass 1. The immediate case takes one
    // frame, where steps of 0.02 would need 25.
    struct Case {
        f32 from, to, speed;
        bool immediate;
        int frames;  // frames until the weight reaches the target
    } cases[] = {{1.0f, 0.5f, 0.125f, false, 4},
                 {0.0f, 1.0f, 0.3f, false, 4},  // the last step stops on the target
                 {1.0f, 0.5f, 0.02f, true, 1}};
    for (const Case& c : cases) {
        Probe p(1000);
        p.mBlendWeight = c.from, p.mBlend = c.to, p.mBlendSpeed = c.speed, p.mBlendImmediate = c.immediate;
        p.setEnable(false);  // the weight moves while the constraint is off
        int frames = 0;
        // Exact comparison is meant here: the weight has to land on the target itself, not near
        // it. The cap of 100 ends the loop if it never does.
        while (p.mBlendWeight != c.to && frames < 100) {
            p.move();
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.from << " -> " << c.to;
        // One more move after arrival must neither overshoot nor swing back.
        p.move();
        EXPECT_EQ(p.mBlendWeight, c.to);
    }
}

TEST(ConstraintList, SortsByPriorityAndRunsInOrder) {
    // Declared before the probes, so it is destroyed after them and its joints still exist when
    // their destructors run.
    Skeleton s;
    std::vector<Probe*> log;
    Probe a(1000, &log), b(500, &log);
    // The larger priority number goes on first, so the expected order b, a can only come from
    // sorting, not from the order of attaching.
    EXPECT_TRUE(a.attachJoint(s.joint(11)));
    EXPECT_TRUE(b.attachJoint(s.joint(11)));
    EXPECT_EQ(listOf(s.joint(11)), (std::vector<uConstraint*>{&b, &a}));
    EXPECT_EQ(s.joint(11)->mpConstraint, &b.mJointHook);
    EXPECT_EQ(b.mCnsIndex, 0);
    EXPECT_EQ(a.mCnsIndex, 1);
    // A single call on the first hook has to log both probes, since the joint holds no pointer to
    // the second.
    s.joint(11)->mpConstraint->apply(s.joint(11), &s.model);
    EXPECT_EQ(log, (std::vector<Probe*>{&b, &a}));
    // The hook links both ways.
    EXPECT_EQ(b.mJointHook.getNext(), &a.mJointHook);
    EXPECT_EQ(a.mJointHook.getPrev(), &b.mJointHook);
    EXPECT_FALSE(a.attachJoint(nullptr));
    b.detachJoint();
}

TEST(ConstraintList, EqualPrioritiesFollowTheExchangeSort) {
    Skeleton s;
    Probe first(5), second(5), third(1);
    for (Probe* p : {&first, &second, &third}) ASSERT_TRUE(p->attachJoint(s.joint(12)));
    // An exchange sort of 5, 5, 1 swaps the first entry with the third, which carries "first"
    // behind "second". A stable sort would give third, first, second instead, so replacing the
    // sort can change the order in which equal priorities run.
    EXPECT_EQ(listOf(s.joint(12)), (std::vector<uConstraint*>{&third, &second, &first}));
    for (Probe* p : {&first, &second, &third}) p->detachJoint();
}

TEST(ConstraintList, DetachRelinksTheRest) {
    Skeleton s;
    Probe a(1), b(2);
    a.attachJoint(s.joint(11));
    b.attachJoint(s.joint(11));
    EXPECT_TRUE(a.detachJoint());
    // Taking out the head must move the joint's pointer to the next hook and clear that one's back
    // link. An index of -1 marks a constraint that is on no list, and detaching it again reports
    // false.
    EXPECT_EQ(s.joint(11)->mpConstraint, &b.mJointHook);
    EXPECT_EQ(b.mpPrevCns, nullptr);
    EXPECT_EQ(a.mCnsIndex, -1);
    EXPECT_FALSE(a.detachJoint());
    EXPECT_TRUE(b.detachJoint());
    EXPECT_EQ(s.joint(11)->mpConstraint, nullptr);
}

TEST(ConstraintList, AttachingTwiceOrOverAForeignHook) {
    Skeleton s;
    Probe a(1), b(2);
    a.attachJoint(s.joint(11));
    b.attachJoint(s.joint(11));
    // Attaching again leaves and re-enters the list at its place by priority.
    EXPECT_TRUE(a.attachJoint(s.joint(11)));
    EXPECT_EQ(listOf(s.joint(11)), (std::vector<uConstraint*>{&a, &b}));
    a.detachJoint();
    b.detachJoint();

    // A hook that is no uConstraint::cConstraint cannot be linked into the list. Attaching
    // displaces it, and the probe starts a list of its own at index 0.
    struct Foreign : uModel::Constraint {
        void apply(uModel::Joint*, uModel*) override {}
    } foreign;
    s.joint(13)->mpConstraint = &foreign;
    EXPECT_TRUE(a.attachJoint(s.joint(13)));
    EXPECT_EQ(s.joint(13)->mpConstraint, &a.mJointHook);
    EXPECT_EQ(a.mCnsIndex, 0);
    a.detachJoint();
}

TEST(ConstraintList, JointNumbers) {
    Skeleton s;
    Probe p(1);
    // Without a model the number cannot be checked and passes, yet attachJointNo still refuses a
    // null model below. With a model, 256 is out of range and 5 is in range but still refused.
    EXPECT_TRUE(uConstraint::isJointNoValid(nullptr, 5));
    EXPECT_FALSE(uConstraint::isJointNoValid(&s.model, 256));
    EXPECT_FALSE(uConstraint::isJointNoValid(&s.model, 5));
    EXPECT_TRUE(uConstraint::isJointNoValid(&s.model, 12));
    EXPECT_FALSE(p.attachJointNo(nullptr, 5));
    EXPECT_FALSE(p.attachJointNo(&s.model, 300));
    EXPECT_FALSE(p.attachJointNo(&s.model, 5));
    EXPECT_TRUE(p.attachJointNo(&s.model, 12));
    EXPECT_EQ(p.mpParentJnt, s.joint(12));
    p.detachJoint();
}

TEST(ConstraintModel, FirstConstraintSwitchesThePassOnAndOrdersTheJoints) {
    Skeleton s;
    // Cleared first, so that finding the flag set later proves that attaching did it.
    s.model.mMotionCalcFlag &= ~uModel::CALC_CONSTRAINTS;
    std::vector<Probe*> log;
    Probe p(1, &log);
    // Joint 11 reads joint 13, which the plain order puts after it.
    p.mpDepend = s.joint(13);
    p.bindModel(&s.model);
    ASSERT_TRUE(p.attachJointNo(&s.model, 11));
    EXPECT_NE(s.model.mMotionCalcFlag & uModel::CALC_CONSTRAINTS, 0u);
    s.update();
    EXPECT_EQ(log.size(), 1u);
    // The higher calculation number means joint 11 is now worked out after joint 13, so its
    // constraint reads this frame's result, not the last one's.
    EXPECT_GT(s.joint(11)->getCalcNo(), s.joint(13)->getCalcNo());
    p.remove();
}

TEST(ConstraintModel, DeadModelIsDroppedAtTheNextMove) {
    Skeleton s;
    std::vector<Probe*> log;
    Probe p(1, &log);
    p.setModel(&s.model);
    p.attachJointNo(&s.model, 11);
    s.model.kill();
    // The constraint lets go of a killed model in its own move: model, joint and hook are all
    // cleared there.
    p.move();
    EXPECT_EQ(p.getModel(), nullptr);
    EXPECT_EQ(p.mpParentJnt, nullptr);
    EXPECT_EQ(s.joint(11)->mpConstraint, nullptr);
}

TEST(ConstraintModel, KillDetachesUnlessFixed) {
    Skeleton s;
    Probe fixed(1), plain(2);
    for (Probe* p : {&fixed, &plain}) {
        p->setModel(&s.model);
        p->attachJointNo(&s.model, 12);
    }
    // A fixed constraint ignores kill and stays on its joint, so the test has to detach it by hand
    // at the end. The plain one leaves its joint within the kill call itself.
    fixed.setFix(true);
    fixed.kill();
    EXPECT_EQ(fixed.getState(), cUnit::STATE_NEW);
    EXPECT_NE(fixed.mpParentJnt, nullptr);
    plain.kill();
    EXPECT_EQ(plain.getState(), cUnit::STATE_DYING);
    EXPECT_EQ(plain.mpParentJnt, nullptr);
    fixed.detachJoint();
}

TEST(ConstraintModel, DeletedConstraintLeavesItsJoint) {
    Skeleton s;
    auto* c = new uCnsScaleNormalize;
    // The model is bound first because setJointNo receives only a number and needs a model to find
    // the joint in.
    c->bindModel(&s.model);
    c->setJointNo(12);
    ASSERT_NE(s.joint(12)->mpConstraint, nullptr);
    delete c;
    EXPECT_EQ(s.joint(12)->mpConstraint, nullptr);
    // A hook left on the joint would be called here after its owner had been freed.
    s.update();  // nothing left to run
}

TEST(ConstraintClass, BaseCannotBeCreatedButTheClassesCan) {
    EXPECT_EQ(uConstraint::DTI.newInstance(), nullptr);
    VxObject* o = uCnsScaleNormalize::DTI.newInstance();
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->isKindOf(&uConstraint::DTI));
    delete o;
    uConstraint::cConstraint lone;
    EXPECT_EQ(lone.getDependJointNum(), 0u);
    EXPECT_EQ(lone.getDependJoint(0), nullptr);
    EXPECT_EQ(lone.getNext(), nullptr);
}

// ---- Matrix operations ----

TEST(ConstraintMatrix, AxisFramesFromTwoDirections) {
    const VxVector4 pos{5, 6, 7, 1};
    VxMatrix m = vxIdentity();
    // X becomes (0,0,1). Z is X cross (0,1,1), which is (-1,0,0), and Y is Z cross X, which is
    // (0,1,0): the second direction only picks the side and is made perpendicular.
    uConstraint::makeAxisMatrixXY(&m, {0, 0, 2, 0}, {0, 1, 1, 0}, pos);
    EXPECT_TRUE(matrixNear(m, rows({0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {5, 6, 7, 1})));

    // Every builder: the primary axis along its direction, the frame right
    // handed and the secondary on the side of its direction.
    using Builder = void (*)(VxMatrix*, const VxVector4&, const VxVector4&, const VxVector4&);
    const struct {
        Builder build;
        int p, s;
    } builders[] = {{&uConstraint::makeAxisMatrixXY, 0, 1}, {&uConstraint::makeAxisMatrixXZ, 0, 2},
                    {&uConstraint::makeAxisMatrixYX, 1, 0}, {&uConstraint::makeAxisMatrixYZ, 1, 2},
                    {&uConstraint::makeAxisMatrixZX, 2, 0}, {&uConstraint::makeAxisMatrixZY, 2, 1}};
    // The first direction has length 3, hence the scale by a third below. The two are not
    // perpendicular (their dot product is -5), so the builder has to straighten the second.
    const VxVector4 dir{1, 2, 2, 0}, lean{0, 0.5f, -3, 0};
    for (const auto& b : builders) {
        VxMatrix f = vxIdentity();
        b.build(&f, dir, lean, pos);
        const VxVector4 p = vxRow(f, b.p), s = vxRow(f, b.s);
        EXPECT_NEAR(vxDot3(p, vxScale(dir, 1.0f / 3.0f)), 1.0f, 1e-5f) << b.p << b.s;
        EXPECT_GT(vxDot3(s, lean), 0.0f);
        EXPECT_NEAR(vxDot3(p, s), 0.0f, 1e-5f);
        // A mirrored frame would give -1 in the check that follows.
        const VxVector4 z = vxCross3(vxRow(f, 0), vxRow(f, 1));
        EXPECT_NEAR(vxDot3(z, vxRow(f, 2)), 1.0f, 1e-5f);
    }

    // Parallel or zero directions leave the axes and write the position.
    for (const auto& b : builders) {
        for (const VxVector4& second : {VxVector4{2, 4, 4, 0}, VxVector4{0, 0, 0, 0}}) {
            // Starting from a turned matrix tells axes left alone apart from axes reset to
            // identity.
            VxMatrix f = rotationX(30);
            b.build(&f, dir, second, pos);
            EXPECT_TRUE(
                matrixNear(f, rows(vxRow(rotationX(30), 0), vxRow(rotationX(30), 1), vxRow(rotationX(30), 2), pos)));
        }
        VxMatrix f = vxIdentity();
        b.build(&f, {0, 0, 0, 0}, lean, pos);
        EXPECT_TRUE(finite(f));
    }
}

TEST(ConstraintMatrix, AxisCodesPickTheBuilderAndTheSign) {
    const VxVector4 pos{0, 0, 0, 1};
    VxMatrix viaCode = vxIdentity(), direct = vxIdentity();
    // Code 6 selects Y with its direction negated and code 1 selects X, so the result equals the
    // YX builder fed with (-1,-1,0).
    uConstraint::makeAxisMatrix(&viaCode, 6, 1, {1, 1, 0, 0}, {1, 0, 0, 0}, pos);
    uConstraint::makeAxisMatrixYX(&direct, {-1, -1, 0, 0}, {1, 0, 0, 0}, pos);
    EXPECT_TRUE(matrixNear(viaCode, direct));
    VxMatrix same = rotationY(20);
    // Naming the same axis twice, or code 0 as below, leaves the whole matrix alone, position
    // included. Parallel directions differ: they still write the position.
    uConstraint::makeAxisMatrix(&same, 2, 2, {1, 1, 0, 0}, {1, 0, 0, 0}, {9, 9, 9, 1});
    EXPECT_TRUE(matrixNear(same, rotationY(20)));
    uConstraint::makeAxisMatrix(&same, 0, 2, {1, 1, 0, 0}, {1, 0, 0, 0}, {9, 9, 9, 1});
    EXPECT_TRUE(matrixNear(same, rotationY(20)));
}

TEST(ConstraintMatrix, BasePose) {
    Skeleton s;
    VxMatrix m;
    uConstraint::getBaseLocalMatrix(&m, nullptr, 12);
    EXPECT_TRUE(matrixNear(m, vxIdentity()));
    uConstraint::getBaseLocalMatrix(&m, &s.model, 12);
    EXPECT_TRUE(matrixNear(m, rows({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 1})));
    uModel bare;
    uConstraint::getBaseLocalMatrix(&m, &bare, 12);
    EXPECT_TRUE(matrixNear(m, vxIdentity()));

    Probe p(1);
    p.setModel(&s.model);
    // Joint 12 under its parent as it is now: the parent turned 90 degrees about X.
    s.joint(11)->mWorld = rotationX(90);
    vxSetRow(s.joint(11)->mWorld, 3, {0, 1, 0, 1});
    // The base offset (0,1,0) turned 90 degrees about X becomes (0,0,1). Added to the parent's
    // position (0,1,0) it gives (0,1,1), hence 1 in both y and z.
    p.getBaseWorldMatrix(&m, &s.model, 12);
    EXPECT_NEAR(m.m[3][1], 1.0f, 1e-5f);
    EXPECT_NEAR(m.m[3][2], 1.0f, 1e-5f);
    // A root takes the model's own matrix.
    p.getBaseWorldMatrix(&m, &s.model, 10);
    EXPECT_TRUE(matrixNear(m, *s.model.getWorldMatrix(-1)));
    p.getBaseWorldMatrix(&m, nullptr, 12);
    EXPECT_TRUE(matrixNear(m, vxIdentity()));
}

}  // namespace constraint_base_test
