// The effect unit base and the effect unit: placement and following,
// ending, build and time, drawing, and the joints.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>

#include "engine/app/sMain.h"
#include "engine/collision/sCollisionQuery.h"
#include "engine/core/VxProperty.h"
#include "engine/core/VxPropertyList.h"
#include "engine/effect/tests/effect_units_support.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxQuaternion.h"
#include "engine/render/draw/cDraw.h"

using namespace fxtest;

namespace {

using EffectUnitTest = EffectUnitFixture;

// Vectors multiply from the left here: row 0 is the image of +x and row 3 holds the position. An
// angle of kVxHalfPi therefore sends +x to +y. The w of pos is not used.
VxMatrix turnZ(f32 angle, VxVector4 pos) {
    VxMatrix m = vxIdentity();
    m.m[0][0] = std::cos(angle);
    m.m[0][1] = std::sin(angle);
    m.m[1][0] = -std::sin(angle);
    m.m[1][1] = std::cos(angle);
    m.m[3][0] = pos.x;
    m.m[3][1] = pos.y;
    m.m[3][2] = pos.z;
    return m;
}

// ---- Unit base ----

TEST_F(EffectUnitTest, WithoutAParentTheWorldMatrixIsTheScaledQuaternion) {
    uEffect* e = effect();
    // z = w = sqrt(1/2) is a quarter turn about Z. Row 0 becomes (0, 1, 0) and is scaled by 2; row
    // 1 becomes (-1, 0, 0) and is scaled by 3, which gives the -3 below.
    e->placeFree({0, 0, 0.70710677f, 0.70710677f}, {1, 2, 3, 0}, 0);
    e->mScale = {2, 3, 4, 0};
    e->updateWorldMatrix();
    const VxMatrix* w = e->getJointWorldMatrix(-1);
    EXPECT_NEAR(w->m[0][1], 2.0f, 1e-5);  // x turned onto y, times 2
    EXPECT_NEAR(w->m[1][0], -3.0f, 1e-5);
    EXPECT_NEAR(w->m[2][2], 4.0f, 1e-5);
    EXPECT_EQ(w->m[3][2], 3.0f);
}

TEST_F(EffectUnitTest, RelationTwoFollowsThePositionOnly) {
    uTestBones bones;
    bones.setWorld(turnZ(1.0f, {10, 0, 0, 0}));
    // Both relations carry the offset (1, 0, 0) through the parent's turn of one radian, so the
    // position is (10 + cos 1, sin 1) either way. They differ in the unit's own axes: relation 0
    // turns them with the parent, relation 2 leaves m[0][0] at 1.
    for (u32 relation : {0u, 2u}) {
        uEffect* e = effect();
        e->setRelationType(relation);
        e->placeAttached({0, 0, 0, 1}, &bones, -1, {1, 0, 0, 0}, 0);
        e->updateWorldMatrix();
        const VxMatrix& m = e->getEffectMatrix();
        EXPECT_NEAR(m.m[3][0], 10.0f + std::cos(1.0f), 1e-5) << relation;
        EXPECT_NEAR(m.m[3][1], std::sin(1.0f), 1e-5) << relation;
        EXPECT_NEAR(m.m[0][0], relation == 2 ? 1.0f : std::cos(1.0f), 1e-5) << relation;
    }
}

TEST_F(EffectUnitTest, ParentEndingWithEndTypeOneKillsOrSleeps) {
    for (bool scheduler : {false, true}) {
        uTestBones bones;
        uEffect* e = effect();
        e->setMode(uBaseEffect::MODE_SCHEDULER, scheduler);
        e->setEndType(1);
        e->placeAttached({0, 0, 0, 1}, &bones, -1, {0, 0, 0, 0}, 0);
        ASSERT_TRUE(e->setEffectList(list(lines(1))) || scheduler);
        frame(e);
        EXPECT_EQ(e->getState(), cUnit::STATE_NEW) << scheduler;
        // The effect sees the parent's end in its own next frame, so the state is checked after
        // one more frame. In both modes it also lets go of the parent there.
        bones.kill();
        frame(e);
        if (scheduler) {
            EXPECT_TRUE(e->isSleep());
            EXPECT_EQ(e->getState(), cUnit::STATE_NEW);
        } else {
            EXPECT_EQ(e->getState(), cUnit::STATE_DYING);
        }
        EXPECT_TRUE(e->mStateFlags & uBaseEffect::STATE_DETACHED);
    }
}

TEST_F(EffectUnitTest, DirectionAgainstTheAxisIsAHalfTurn) {
    uEffect* e = effect();
    // Opposite vectors have a zero cross product, so the turning axis cannot be taken from it and
    // this direction needs a case of its own. A half turn has w = cos(90 degrees) = 0, which the
    // second check relies on.
    e->placeFreeWithDir({0, 0, -1, 0}, {0, 0, 0, 0}, 0, 4);
    const VxMatrix r = quaternionToMatrix(e->mQuat);
    EXPECT_NEAR(r.m[2][2], -1.0f, 1e-5);  // +Z now points along -Z
    EXPECT_NEAR(std::fabs(e->mQuat.w), 0.0f, 1e-6);
    e->placeFreeWithDir({1, 0, 0, 0}, {0, 0, 0, 0}, 0, 4);
    const VxMatrix q = quaternionToMatrix(e->mQuat);
    EXPECT_NEAR(q.m[2][0], 1.0f, 1e-5);
    const VxVector4 before = e->mQuat;
    // The quaternion was worked out at placement; changing the axis type afterwards must not turn
    // the unit again.
    e->setAxisType(6);
    EXPECT_EQ(e->mQuat.x, before.x);
}

TEST_F(EffectUnitTest, ParticleVolumeIsCappedBySystemExceptThree) {
    uEffect* e = effect();
    EXPECT_EQ(e->getParticleVolume(), 2u);
    // A request gives the smaller of itself and the system's volume, but exactly 3 passes
    // unchanged. With the system at 2, a request of 5 gives 2; with it at 0, a request of 1 gives
    // 0 while 3 stays 3.
    e->setParticleVolume(3);
    EXPECT_EQ(e->getParticleVolume(), 3u);
    e->setParticleVolume(5);
    EXPECT_EQ(e->getParticleVolume(), 2u);
    mFx->mEffectVolume = 0;
    e->setParticleVolume(3);
    EXPECT_EQ(e->getParticleVolume(), 3u);
    e->setParticleVolume(1);
    EXPECT_EQ(e->getParticleVolume(), 0u);
}

// A collision query service that remembers what it was asked.
struct QueryLog {
    // The log is static so that the callbacks need no object. It outlives a single test, so a test
    // that counts calls sets sCalls to zero first.
    static inline int sCalls = 0;
    static inline sCollision::Param sParam{0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    static inline f32 sRadius = 0.0f;
    static s32 segment(const VxVector4[2], u8, sCollision::TriangleInfo*, const sCollision::Param& p) {
        ++sCalls;
        sParam = p;
        // The segment query answers 2 and the sweep answers 1, so a caller that mixed up the two
        // callbacks, or turned the answer into a plain yes or no, would be noticed.
        return 2;
    }
    static s32 sweep(const VxVector4&, const VxVector4&, f32 r, sCollision::TriangleInfo*, const sCollision::Param& p) {
        ++sCalls;
        sParam = p;
        sRadius = r;
        return 1;
    }
};

TEST_F(EffectUnitTest, CollisionCallbacksAskWithTheSystemDefaultsAndAnswerTheFlags) {
    uEffect* e = effect();
    const VxVector4 seg[2] = {{0, 0, 0, 1}, {0, 1, 0, 1}};
    EXPECT_EQ(e->checkSegmentHit(seg), 0u);  // no collision system: nothing is hit
    sCollision::QueryService service;
    service.checkLineSegment = &QueryLog::segment;
    service.checkSphereSweep = &QueryLog::sweep;
    sCollision::setQueryService(&service);
    QueryLog::sCalls = 0;
    EXPECT_EQ(e->checkSegmentHit(seg), 2u);
    EXPECT_EQ(QueryLog::sParam.mScrTypeMask, 0x7fffffffu);
    EXPECT_EQ(QueryLog::sParam.mAttributeMask, 0x3fffffffu);
    EXPECT_EQ(QueryLog::sParam.mpAsker, e);
    EXPECT_EQ(mFx->getCollisionParam().mpAsker, nullptr);  // the shared defaults stay untouched
    const VxVector4 point[2] = {{3, 3, 3, 1}, {3, 3, 3, 1}};
    EXPECT_EQ(e->checkSegmentHit(point), 0u);  // zero length: not asked
    EXPECT_EQ(QueryLog::sCalls, 1);
    EXPECT_EQ(e->checkSphereSweep(seg[0], seg[1], 0.5f), 1u);
    EXPECT_EQ(QueryLog::sRadius, 0.5f);
    EXPECT_EQ(QueryLog::sParam.mpAsker, e);
    // The service is a local object behind a global pointer. Without this reset, later queries in
    // the same process would go through a dangling pointer.
    sCollision::setQueryService(nullptr);
}

// ---- Build ----

TEST_F(EffectUnitTest, SharedJointIndicesShareOneRecord) {
    // Three entries over six joint slots; slot 5, used below, is the last one.
    EflBuilder b(3, 6);
    const u32 em = b.emitter();
    // Records are made in the order in which joints are first used, not by joint number. Entry 0
    // makes record 0 for joint 5, entry 1 makes record 1 for joint 2, and entry 2 finds joint 5
    // again and shares record 0.
    b.entry(0, word(em, 5), 11, 0, 0);
    b.entry(1, word(em, 2), 22, 0, 0);
    b.entry(2, word(em, 5), 11, 0, 0);
    uEffect* e = effect();
    ASSERT_TRUE(e->setEffectList(list(b.file())));
    EXPECT_EQ(e->mJointNum, 2u);
    EXPECT_EQ(e->mGeneratorNum, 3u);
    EXPECT_EQ(gen(e, 0)->mRecordIndex, 0u);
    EXPECT_EQ(gen(e, 1)->mRecordIndex, 1u);
    EXPECT_EQ(gen(e, 2)->mRecordIndex, 0u);
    EXPECT_EQ(e->getJoints()[0].mJointNo, 5u);
    EXPECT_EQ(e->getJoints()[1].mJointNo, 2u);
    // Generators point straight into the joint array, so that array must not move while they are
    // alive.
    EXPECT_EQ(gen(e, 1)->mpJoint, &e->getJoints()[1]);
}

TEST_F(EffectUnitTest, FailedBuildsSetTheirBitAndEndTheUnit) {
    struct Case {
        const char* name;
        u32 type;
        const char* sound;  // a sound request that does not load leaves the entry incomplete
        u32 groups;
        u32 bit;
    };
    // For kUnregisteredKind the test effect's findGeneratorClass returns null, and the build
    // reports that with the same bit as type 27. A damaged entry and a list with nothing to build
    // each have a bit of their own.
    const Case cases[] = {
        {"type 27", 27, nullptr, ~0u, uBaseEffect::MODE_ERROR_ALLOC},
        {"unregistered class", uTestEffect::kUnregisteredKind, nullptr, ~0u, uBaseEffect::MODE_ERROR_ALLOC},
        {"incomplete entry", 11, "se\\none", ~0u, uBaseEffect::MODE_ERROR_REFUSED},
        {"group missed", 11, nullptr, 0x2, uBaseEffect::MODE_ERROR_NOTHING},
    };
    for (const Case& c : cases) {
        EflBuilder b(1, 1);
        // The emitter carries group bits 0x1. A unit mask of 0x2 shares no bit with it, so the
        // only entry is passed over and nothing is left to build.
        b.entry(0, word(b.emitter(0x1, ~0u, nullptr, c.sound), 0), c.type, 0, 0);
        uEffect* e = effect();
        // The mask has to be in place before setEffectList, because the build runs inside that
        // call.
        e->mGroupFlag = c.groups;
        EXPECT_FALSE(e->setEffectList(list(b.file()))) << c.name;
        EXPECT_TRUE(e->mModeFlags & c.bit) << c.name;
        EXPECT_EQ(e->getGenerators(), nullptr) << c.name;
        e->move();  // tries again, fails again and ends
        EXPECT_EQ(e->getState(), cUnit::STATE_DYING) << c.name;
    }
    uEffect* none = effect();
    EXPECT_FALSE(none->setEffectList(nullptr));
    EXPECT_TRUE(none->mModeFlags & uBaseEffect::MODE_ERROR_REFUSED);
}

TEST_F(EffectUnitTest, SchedulerModeBuildsOnTheNextMove) {
    uEffect* e = effect();
    e->setMode(uBaseEffect::MODE_SCHEDULER, true);
    // In this mode true means that the list was accepted, not that it was built. Callers must not
    // expect generators before a move has run.
    EXPECT_TRUE(e->setEffectList(list(lines(2))));
    EXPECT_EQ(e->getGenerators(), nullptr);
    e->move();
    EXPECT_EQ(e->mGeneratorNum, 2u);
}

// ---- Time ----

TEST_F(EffectUnitTest, EffectFramesPerGameFrame) {
    mFx->mEffectFpsEnable = true;
    // Steps per frame are the list's rate divided by this one: 60 / 30 = 2 for the fast effect, 30
    // / 60 = 0.5 for the slow one further down.
    mFx->mEffectFps = 30.0f;
    uEffect* fast = effect();
    ASSERT_TRUE(fast->setEffectList(list(lines(1, 60.0f))));
    frame(fast);  // the first frame runs the pre-roll
    EXPECT_EQ(fast->mFrameSteps, 1u);
    for (int i = 0; i < 3; ++i) {
        frame(fast);
        EXPECT_EQ(fast->mFrameSteps, 2u);
    }
    mFx->mEffectFps = 60.0f;
    uEffect* slow = effect();
    ASSERT_TRUE(slow->setEffectList(list(lines(1, 30.0f))));
    frame(slow);
    u32 steps = 0;
    // Half steps add up. Frame 0 reaches 0.5, which runs no step and leaves a fraction of 128 out
    // of 256; frame 1 reaches 1.0, which runs one step and leaves 0. Four frames thus give two
    // steps.
    for (int i = 0; i < 4; ++i) {
        frame(slow);
        EXPECT_EQ(slow->mFrameSteps, i % 2 == 0 ? 0u : 1u);
        EXPECT_EQ(slow->mTimeInterpolationFix, i % 2 == 0 ? 128 : 0);
        steps += slow->mFrameSteps;
    }
    EXPECT_EQ(steps, 2u);
    EXPECT_EQ(gen(slow)->mIdles, 0u);  // its joint does not follow
}

TEST_F(EffectUnitTest, UnusableRatesRunNoStepsAndAFrameIsCapped) {
    // Converting NaN or infinity to an integer is undefined in C++, so such rates have to be
    // caught before a step count is made from them. Zero and negative rates end the same way, with
    // no steps.
    for (f32 fps : {0.0f, -30.0f, std::nanf(""), INFINITY}) {
        uEffect* e = effect();
        ASSERT_TRUE(e->setEffectList(list(lines(1, fps))));
        frame(e);
        frame(e);
        EXPECT_EQ(e->mFrameSteps, 0u) << fps;
    }
    mFx->mEffectFpsEnable = true;
    // 60 / 1e-30 is 6e31 steps, far more than a u32 can hold, so the cap must apply before the
    // conversion to an integer.
    mFx->mEffectFps = 1e-30f;
    uEffect* e = effect();
    ASSERT_TRUE(e->setEffectList(list(lines(1, 60.0f))));
    frame(e);
    frame(e);
    EXPECT_EQ(e->mFrameSteps, uBaseEffect::kMaxFrameSteps);
}

TEST_F(EffectUnitTest, LifeFrameFinishesOnItsLastStepAndLoopFramePreRolls) {
    uEffect* e = effect();
    ASSERT_TRUE(e->setEffectList(list(lines(1))));
    e->mLifeFrame = 100;
    // The life was written straight into the field after the build; restarting makes the unit run
    // from the beginning with it.
    e->restart();
    for (int i = 0; i < 99; ++i) frame(e);
    EXPECT_FALSE(gen(e)->mFinished);
    // In the hundredth frame requestStop comes first and notes mSteps = 99. The step that follows
    // raises mSteps to 100 and, as mFinished is now set, clears FLAG_ALIVE.
    frame(e);
    EXPECT_TRUE(gen(e)->mFinished);
    EXPECT_EQ(gen(e)->mFinishStep, 99u);  // finish comes before the hundredth step runs
    // The generator ends on that step; with none alive the unit ends.
    EXPECT_EQ(e->getState(), cUnit::STATE_DYING);
    EXPECT_EQ(e->mTimer, 100u);

    uEffect* pre = effect();
    // The first frame runs this many steps at once, so the generator stands at 10 after a single
    // frame. It must be set before that frame.
    pre->mLoopFrame = 10;
    ASSERT_TRUE(pre->setEffectList(list(lines(1))));
    frame(pre);
    EXPECT_EQ(gen(pre)->mSteps, 10u);
}

TEST_F(EffectUnitTest, KillNumberInRangeEnds) {
    mFx->setKillNoMax(9);
    mFx->setKillNoMin(5);
    uEffect* e = effect();
    ASSERT_TRUE(e->start(list(lines(1)), ~0u, ~0u));
    EXPECT_EQ(e->getKillNo(), 0u);
    // The number is 0 after start(), outside the range 5 to 9. 7 lies inside it, and the next move
    // ends the unit.
    e->setKillNo(7);
    e->move();
    EXPECT_EQ(e->getState(), cUnit::STATE_DYING);
}

// ---- Work size (the drawing itself: effect_draw_test) ----

TEST_F(EffectUnitTest, WorkSizeIsCheckedAgainstTheSlice) {
    uEffect* e = effect();
    EXPECT_TRUE(e->reserveCount(100));
    // The unit keeps the largest request, neither the sum nor the latest: 100 followed by 50 stays
    // 100.
    EXPECT_TRUE(e->reserveCount(50));
    EXPECT_EQ(e->mWorkSize, 100u);
    // A request that does not fit the slice is refused, and a mode bit keeps the failure visible
    // afterwards.
    EXPECT_FALSE(e->reserveCount(32769));
    EXPECT_TRUE(e->mModeFlags & uBaseEffect::MODE_WORK_OVERFLOW);
}

// ---- Joints ----

class EmitterRecordFrameTest : public EffectUnitFixture {
protected:
    // One line entry on joint slot 0 with the given joint block.
    uEffect* jointEffect(u32 word0, VxVector4 pos, s32 bone, uTestBones* parent, u8 optionFlags = 0) {
        EflBuilder b(1, 1);
        b.joint(0, word0, pos, bone);
        b.entry(0, word(b.emitter(), 0), 11, 0, 0);
        if (optionFlags) {
            Bytes option(16);
            option[0] = optionFlags;
            b.mOption = b.block(option);
        }
        uEffect* e = effect();
        // The parent has to be attached before the list is set: the build already computes the
        // joint matrices, and tests read them without running a frame.
        if (parent) e->placeAttached({0, 0, 0, 1}, parent, -1, {0, 0, 0, 0}, 0);
        // The ASSERT macros return without a value and cannot be used in a function that returns a
        // pointer, hence EXPECT.
        EXPECT_TRUE(e->setEffectList(list(b.file())));
        return e;
    }
    static VxVector4 jointPos(uEffect* e) { return e->getJoints()[0].position(); }
};

TEST_F(EmitterRecordFrameTest, KindThreeIgnoresTheParentAndKindTwoKeepsItsRotation) {
    uTestBones bones;
    bones.mBones[1] = turnZ(kVxHalfPi, {100, 0, 0, 0});
    // Had the bone been applied, its quarter turn and offset would have put (1, 2, 3) at (98, 1,
    // 3). Getting 1 and 2 back shows that the parent was left out.
    uEffect* local = jointEffect(3u << 12, {1, 2, 3, 0}, 1, &bones);
    EXPECT_EQ(jointPos(local).x, 1.0f);
    EXPECT_EQ(jointPos(local).y, 2.0f);

    uEffect* kind2 = jointEffect(2u << 12, {1, 0, 0, 0}, 1, &bones);
    const VxMatrix& m2 = kind2->getJoints()[0].mMatrix;
    EXPECT_NEAR(m2.m[3][0], 100.0f, 1e-4);  // (1,0,0) turned onto +y by the bone
    EXPECT_NEAR(m2.m[3][1], 1.0f, 1e-4);
    EXPECT_NEAR(m2.m[0][0], 1.0f, 1e-6);  // the joint's own rotation stays

    uEffect* kind0 = jointEffect(0, {1, 0, 0, 0}, 1, &bones);
    EXPECT_NEAR(kind0->getJoints()[0].mMatrix.m[0][1], 1.0f, 1e-5);  // turned with the bone
}

TEST_F(EmitterRecordFrameTest, JointFixModeRecomputesOnceThroughTheUpdateFlag) {
    uTestBones bones;
    uEffect* e = jointEffect(0, {0, 0, 0, 0}, 0, &bones, 0x8);  // option bit 3: JointFixMode
    ASSERT_TRUE(e->hasMode(uBaseEffect::MODE_JOINT_FIX));
    ASSERT_TRUE(e->hasMode(uBaseEffect::MODE_JOINT_UPDATE));
    bones.mBones[0] = turnZ(0, {5, 0, 0, 0});
    frame(e);  // the flag's frame still follows
    EXPECT_EQ(jointPos(e).x, 5.0f);
    EXPECT_FALSE(e->hasMode(uBaseEffect::MODE_JOINT_UPDATE));
    bones.mBones[0] = turnZ(0, {9, 0, 0, 0});
    frame(e);
    EXPECT_EQ(jointPos(e).x, 5.0f);  // fixed from now on
    e->setMode(uBaseEffect::MODE_JOINT_FIX, false);
    frame(e);
    EXPECT_EQ(jointPos(e).x, 9.0f);
    // The change is measured from the last computed position, 9 - 5 = 4, so movement missed while
    // the joint was fixed arrives in one piece.
    EXPECT_EQ(e->getJoints()[0].mPosChange.x, 4.0f);
}

TEST_F(EmitterRecordFrameTest, MirrorBoneNegatesTheLocalX) {
    uTestBones bones;
    bones.mBones[1] = turnZ(0, {10, 0, 0, 0});
    bones.mBones[2] = turnZ(0, {-10, 0, 0, 0});
    uEffect::ModelHooks hooks;
    hooks.isModel = [](const uCoord* u) { return u->isKindOf(&uTestBones::DTI); };
    // Bone 1 has bone 2 as its mirror; the null for every other bone is the case tested at the
    // end.
    hooks.mirrorMatrix = [](uCoord* m, s32 bone) -> const VxMatrix* {
        return bone == 1 ? static_cast<uTestBones*>(m)->getWorldMatrix(2) : nullptr;
    };
    // The hooks must be set before the parent is attached, as STATE_MODEL_PARENT is expected right
    // after the build. They are shared by all effects, and the fixture's TearDown resets them.
    uEffect::setModelHooks(hooks);
    uEffect* e = jointEffect(0, {3, 0, 0, 0}, 1, &bones);
    ASSERT_TRUE(e->mStateFlags & uBaseEffect::STATE_MODEL_PARENT);
    EXPECT_EQ(jointPos(e).x, 13.0f);
    e->setMode(uBaseEffect::MODE_PARENT_SYMMETRY, true);
    cEffectEmitterRecord& j = e->getJoints()[0];
    // Mirroring here takes the unit's symmetry mode and the joint's own request bit. The matrix
    // then comes from bone 2 with the local x negated: -10 - 3 = -13.
    j.mState |= cEffectEmitterRecord::STATE_MIRROR_REQUEST;
    e->updateJointMatrix(j);
    EXPECT_EQ(jointPos(e).x, -13.0f);
    EXPECT_TRUE(j.mState & cEffectEmitterRecord::STATE_MIRRORED);
    // A bone without a mirror uses the bone itself, still mirrored.
    j.mBoneNo = 3;
    e->updateJointMatrix(j);
    // Bone 3 is still the identity, so only the negated local x is left.
    EXPECT_EQ(jointPos(e).x, -3.0f);
}

TEST_F(EmitterRecordFrameTest, DeadGeneratorsRetireTheirJoints) {
    EflBuilder b(2, 2);
    const u32 em = b.emitter();
    b.entry(0, word(em, 0), 11, 0, 0);
    b.entry(1, word(em, 1), 11, 0, 0);
    uEffect* e = effect();
    ASSERT_TRUE(e->setEffectList(list(b.file())));
    ASSERT_EQ(e->mJointMoveNum, 2u);
    // For the test generator this call only marks it finished. It dies in the step of the next
    // frame, and its joint is retired after that.
    gen(e, 1)->requestStop(true);
    frame(e);
    EXPECT_EQ(e->mJointMoveNum, 1u);
    EXPECT_FALSE(e->getJoints()[1].mFlags & cEffectEmitterRecord::FLAG_ACTIVE);
    EXPECT_EQ(e->mGeneratorMoveNum, 1u);
    // The unit's joint world matrix: generator n's joint, or the unit's own.
    EXPECT_EQ(e->getJointWorldMatrix(1), &e->getJoints()[1].mMatrix);
    // Index 2 is past the two generators, so it falls back to the unit's own matrix, the one that
    // -1 names.
    EXPECT_EQ(e->getJointWorldMatrix(2), e->getJointWorldMatrix(-1));
    e->restart();
    EXPECT_EQ(e->mJointMoveNum, 2u);
    EXPECT_TRUE(e->getJoints()[1].mFlags & cEffectEmitterRecord::FLAG_ACTIVE);
}

}  // namespace

namespace {

using EffectThreadsTest = EffectUnitFixture;

// Sixteen draw workers draw the same effects at once, each into its own
// slice of the work buffer.
TEST_F(EffectThreadsTest, SixteenDrawWorkersUseTheirOwnSlices) {
    // This must be set before the effects are built, because setup() copies it into each
    // generator. The draws then fill that many bytes of the slice.
    cTestGenerator::sWorkSize = 256;
    std::vector<uEffect*> effects;
    for (int i = 0; i < 4; ++i) {
        uEffect* e = effect();
        ASSERT_TRUE(e->setEffectList(list(lines(2))));
        ASSERT_TRUE(e->reserveCount(256));
        effects.push_back(e);
    }
    cDraw context;
    cDraw recorders[16];
    cDraw::fork(context, recorders, 16);
    std::vector<std::thread> workers;
    for (u32 k = 0; k < 16; ++k)
        workers.emplace_back([&, k] {
            for (int round = 0; round < 50; ++round)
                for (uEffect* e : effects) e->draw(&recorders[k]);
        });
    // All workers must be joined before the slices are read; their bytes are plain memory, and
    // reading them earlier would be a data race.
    for (std::thread& t : workers) t.join();
    EXPECT_EQ(cTestGenerator::sDraws.load(), 16u * 50u * 4u * 2u);
    for (u32 k = 0; k < 16; ++k) {
        const u8* slice = static_cast<const u8*>(mFx->getWorkSlice(static_cast<s32>(k)));
        // Each generator fills the block with its worker's index plus 1, so a byte of 0 would mean
        // an undrawn slice and another number a foreign worker. Checking bytes 0 and 255 covers
        // both ends.
        EXPECT_EQ(slice[0], static_cast<u8>(k + 1)) << k;
        EXPECT_EQ(slice[255], static_cast<u8>(k + 1)) << k;
    }
}

// A build on a thread that is neither the main thread nor a job worker
// has no slice for its scratch table: it is refused.
TEST_F(EffectThreadsTest, BuildOnAThreadWithoutASliceIsRefused) {
    auto main = std::make_unique<sMain>();
    uEffect* e = effect();
    rEffectList* l = list(lines(1));
    bool built = true;
    std::thread other([&] { built = e->setEffectList(l); });
    // The join also makes the write to built visible here. It started as true, so false can only
    // come from the build.
    other.join();
    EXPECT_FALSE(built);
    EXPECT_TRUE(e->mModeFlags & uBaseEffect::MODE_ERROR_REFUSED);
    EXPECT_TRUE(e->setEffectList(l));  // the main thread has one
}

}  // namespace

namespace {

using EffectPropertyTest = EffectUnitFixture;

TEST_F(EffectPropertyTest, SettersWithRules) {
    uEffect* e = effect();
    VxPropertyList props;
    e->registerProperties(&props);
    // A failed ASSERT inside the lambda leaves only the lambda; the test goes on with its next
    // line.
    auto set = [&](const char* name, u32 v) {
        VxProperty* p = props.findByName(name);
        ASSERT_NE(p, nullptr) << name;
        p->setInteger(static_cast<s32>(v));
    };
    set("mTimer", 5);
    EXPECT_EQ(e->mTimer, 0u);  // only under TimerControlMode
    set("TimerControlMode", 1);
    set("mTimer", 5);
    EXPECT_EQ(e->mTimer, 5u);
    set("mLoopFrame", 601);
    set("mLoopFrame", 0);
    // Neither 601 nor 0 ends up stored, while 600 below does.
    EXPECT_EQ(e->mLoopFrame, 1u);
    set("mLoopFrame", 600);
    EXPECT_EQ(e->mLoopFrame, 600u);
    set("mLifeFrame", 30);
    EXPECT_EQ(e->mLifeFrame, 30u);
    // Setting the life also sets the running count, unlike a direct write to mLifeFrame.
    EXPECT_EQ(e->mLifeCount, 30u);
    VxProperty* group = props.findByName("Group");
    ASSERT_NE(group, nullptr);
    e->mGroupFlag = 0;
    // The property is indexed by bit: index 3 with value 1 sets 1 << 3 = 8. The mask was cleared
    // first so that no other bit hides the result.
    group->setIndex(3);
    group->setInteger(1);
    EXPECT_EQ(e->mGroupFlag, 8u);
    set("mTransparency", 0);
    EXPECT_EQ(e->mTransparency[11], 0.0f);
}

}  // namespace

namespace {

using EffectIdleTest = EffectUnitFixture;

// Frames without a step idle the generators whose joint follows, and the
// joint's change keeps counting from the last step.
TEST_F(EffectIdleTest, FramesWithoutStepsIdleFollowingJoints) {
    mFx->mEffectFpsEnable = true;
    mFx->mEffectFps = 60.0f;
    uTestBones bones;
    uEffect* e = effect();
    e->placeAttached({0, 0, 0, 1}, &bones, 0, {0, 0, 0, 0}, 0);
    ASSERT_TRUE(e->setEffectList(list(lines(1, 30.0f))));
    e->setMode(uBaseEffect::MODE_CONST_UPDATE, true);
    // The mode was changed after the build, so the follow bits have to be worked out again before
    // the frame that relies on them.
    e->refreshFollowBits();
    frame(e);  // one step (the pre-roll)
    bones.mBones[0].m[3][0] = 2.0f;  // the joint block's bone 0 moves
    frame(e);  // no step: an idle frame
    EXPECT_EQ(e->mFrameSteps, 0u);
    EXPECT_EQ(gen(e)->mIdles, 1u);
    EXPECT_EQ(e->getJoints()[0].position().x, 2.0f);
    // No step has run since the bone moved from 0 to 2, so the whole distance is still counted.
    EXPECT_EQ(e->getJoints()[0].mPosChange.x, 2.0f);
}

}  // namespace
