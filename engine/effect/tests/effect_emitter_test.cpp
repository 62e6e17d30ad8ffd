// The effect emitter unit: one-shot and controlled firing through its
// properties, how a controlled effect is ended, what it takes every frame,
// the move line of the effects it starts, and the Euler helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/VxProperty.h"
#include "engine/core/VxPropertyList.h"
#include "engine/effect/tests/effect_units_support.h"
#include "engine/effect/uEffectEmitter.h"
#include "engine/math/VxQuaternion.h"

using namespace fxtest;

namespace effect_emitter_test {

// An effect system whose effects build the test generators.
class sTestEffects : public sEffect {
public:
    // Effects started in these tests come from this override, which is what lets gen() below cast
    // their generators to the test type.
    uEffect* createEffect() override { return new uTestEffect(); }
};

// Every test gets its own unit manager, effect system and one-entry list. Emitters join a move
// line through emitter(), the tests set them up through fields or named properties, and frame()
// runs the passes in which they act. The effects they start are then found on their line with
// effectsOn(), or through the emitter's own pointer when a control bit is set.
class EmitterTest : public ManagerFixture {
protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        mUnits = sUnit::create<sUnit>();
        mFx = new sTestEffects();
        // The life is static and one test raises it to 3, so it is put back here. The tests that
        // leave it at 0 expect their effects to stay active over several frames.
        cTestGenerator::sLife = 0;
        mList = new rEffectList();
        EflBuilder b(1, 1);
        const u32 e = b.emitter();
        b.entry(0, word(e, 0), 11, 0, 0);
        ASSERT_TRUE(mList->load(Stream(b.file(0x100, 60.0f))));
        // The fixture holds a reference of its own for the whole test, since the list is made with
        // new and not by the resource manager. TearDown pairs it with release before the delete.
        mList->addRef();
    }
    void TearDown() override {
        // The units go first, while the list and the effect system they were given still exist.
        mUnits.reset();
        mList->release();
        delete mList;
        delete mFx;
        ManagerFixture::TearDown();
    }

    uEffectEmitter* emitter(u32 line = 8) {
        auto* u = new uEffectEmitter();
        EXPECT_TRUE(mUnits->addUnit(line, u, 0));
        // Each property list has its own heap block, so its address stays the same when the vector
        // grows with the next emitter.
        mProps.emplace_back(std::make_unique<VxPropertyList>());
        u->registerProperties(mProps.back().get());
        mPropsOf.push_back(u);
        return u;
    }
    VxProperty* prop(uEffectEmitter* u, const char* name) {
        // emitter() fills both vectors together, so an emitter's index is also the index of its
        // property list.
        for (size_t i = 0; i < mPropsOf.size(); ++i)
            if (mPropsOf[i] == u) return mProps[i]->findByName(name);
        return nullptr;
    }
    // Returns void because ASSERT_NE leaves the function with a plain return. A failure ends this
    // helper and not the test that called it.
    void setInt(uEffectEmitter* u, const char* name, s32 v) {
        VxProperty* p = prop(u, name);
        ASSERT_NE(p, nullptr) << name;
        p->setInteger(v);
    }
    // ASSERT_NE can't be used in a function that returns a value, so a missing property is
    // reported by EXPECT_NE and read as -1.
    s32 getInt(uEffectEmitter* u, const char* name) {
        VxProperty* p = prop(u, name);
        EXPECT_NE(p, nullptr) << name;
        return p ? p->getInteger() : -1;
    }
    // Gives the first generator only, and null when the effect has none yet.
    static cTestGenerator* gen(uEffect* e) { return static_cast<cTestGenerator*>(e->getGenerators()); }
    // One frame of the unit manager: move, third and second passes.
    void frame() {
        mUnits->update();
        mUnits->updatePassC();
        mUnits->updatePassB();
    }
    // The effect units on a line, live or not.
    std::vector<uEffect*> effectsOn(u32 line) {
        std::vector<uEffect*> out;
        for (cUnit* u = mUnits->getLine(line)->getTop(); u; u = u->getNext())
            if (u->isKindOf(&uEffect::DTI)) out.push_back(static_cast<uEffect*>(u));
        return out;
    }

    std::unique_ptr<sUnit> mUnits;
    sEffect* mFx = nullptr;
    rEffectList* mList = nullptr;
    std::vector<std::unique_ptr<VxPropertyList>> mProps;
    std::vector<uEffectEmitter*> mPropsOf;
};

// Two sets of the flag, a frame apart, must give two separate effects, because a one-shot emitter
// clears the flag as it fires and keeps no hold that would block the next set.
TEST_F(EmitterTest, OneShotStartsAnEffectPerSetAndEndsThemWithTheEmitter) {
    uEffectEmitter* u = emitter();
    u->setEffectList(mList);
    u->mPos = {3, 4, 5, 0};
    setInt(u, "mKillNo", 0);
    for (u32 k = 0; k < 2; ++k) {
        setInt(u, "mEmitFlag", 1);
        frame();
        EXPECT_EQ(getInt(u, "mEmitFlag"), 0) << "after step " << k;
    }
    // The flag is 0 by now, so this third frame must leave the count at two.
    frame();  // no set: nothing new
    const std::vector<uEffect*> fx = effectsOn(9);
    ASSERT_EQ(fx.size(), 2u);
    for (uEffect* e : fx) {
        EXPECT_TRUE(e->isActive());
        EXPECT_EQ(e->mPos.x, 3.0f);
        EXPECT_EQ(e->mPos.z, 5.0f);
    }
    // Both effects must end in the same frame as the emitter. The loop accepts either result for
    // the units: still on the line but inactive, or already gone from it.
    u->kill();
    frame();
    for (uEffect* e : effectsOn(9)) EXPECT_FALSE(e->isActive());
}

// A set made without a list is kept, not lost: the flag is still 1 after the first frame, and the
// same set starts exactly one effect once the list is there.
TEST_F(EmitterTest, WithoutAListNothingStartsAndTheFlagWaits) {
    uEffectEmitter* u = emitter();
    setInt(u, "mEmitFlag", 1);
    frame();
    EXPECT_TRUE(effectsOn(9).empty());
    EXPECT_EQ(getInt(u, "mEmitFlag"), 1);
    u->setEffectList(mList);
    frame();
    EXPECT_EQ(effectsOn(9).size(), 1u);
}

// Clearing the flag under control bit 0 ends the effect by the end type.
TEST_F(EmitterTest, ClearingTheFlagEndsTheControlledEffectByItsEndType) {
    // heldOff stands for two checks: the generators carry the hold-off flag, and the effect is
    // still active after the frame.
    struct Case {
        u32 endType;
        bool finished, heldOff;
    };
    // Type 0 asks the generators to finish, type 1 kills the effect without asking, and type 2
    // only holds the generators off and leaves the effect running.
    const Case cases[] = {
        {0, true, false},
        {1, false, false},
        {2, false, true},
    };
    for (const Case& c : cases) {
        uEffectEmitter* u = emitter();
        u->setEffectList(mList);
        u->mControlFlag = uEffectEmitter::CONTROL_END_ON_CLEAR;
        u->mEndType = static_cast<u8>(c.endType);
        u->mEmitFlag = true;
        frame();
        // The pointer is kept because the emitter gives null once the flag is cleared, while the
        // checks below still need the effect.
        uEffect* e = u->getControlledEffect();
        ASSERT_NE(e, nullptr) << c.endType;
        frame();
        ASSERT_NE(gen(e), nullptr);
        u->mEmitFlag = false;
        frame();
        // The emitter lets go of the effect for all three end types, even for type 2 where it is
        // still active.
        EXPECT_EQ(u->getControlledEffect(), nullptr) << c.endType;
        // Finished generators end the effect in the same frame; a killed
        // one is never asked to finish.
        EXPECT_EQ(gen(e)->mFinished, c.finished) << c.endType;
        EXPECT_EQ((gen(e)->mFlags & cParticleGenerator::FLAG_HOLD_OFF) != 0, c.heldOff) << c.endType;
        EXPECT_EQ(e->isActive(), c.heldOff) << c.endType;
        // After type 2 the effect still runs, and the emitter no longer controls it, so the test
        // ends it before the next case.
        e->kill();
        frame();
    }
}

// Here the end comes from the effect's side: its generators live out their life of 3, the effect
// ends, and the emitter answers by clearing its own flag.
TEST_F(EmitterTest, AControlledEffectsEndClearsTheFlagAndASetStartsAnother) {
    cTestGenerator::sLife = 3;
    uEffectEmitter* u = emitter();
    u->setEffectList(mList);
    u->mControlFlag = uEffectEmitter::CONTROL_PLAY_SPEED;
    u->mEmitFlag = true;
    frame();
    uEffect* first = u->getControlledEffect();
    ASSERT_NE(first, nullptr);
    // The count of 8 bounds the wait, so a flag that is never cleared fails the checks below and
    // does not hang the test.
    for (u32 k = 0; k < 8 && u->mEmitFlag; ++k) frame();
    EXPECT_FALSE(first->isActive());
    EXPECT_FALSE(u->mEmitFlag);
    u->mEmitFlag = true;
    frame();
    EXPECT_NE(u->getControlledEffect(), nullptr);
    EXPECT_NE(u->getControlledEffect(), first);
}

// Without bit 0 a cleared flag leaves the effect running; a new set
// resumes control of the same effect.
TEST_F(EmitterTest, ControlBitsCopyTheirSettingsEveryFrame) {
    uEffectEmitter* u = emitter();
    u->setEffectList(mList);
    u->mControlFlag = uEffectEmitter::CONTROL_PLAY_SPEED | uEffectEmitter::CONTROL_SCALE |
        uEffectEmitter::CONTROL_PLACEMENT | uEffectEmitter::CONTROL_DRAW;
    u->mEmitFlag = true;
    frame();
    uEffect* e = u->getControlledEffect();
    ASSERT_NE(e, nullptr);
    // These values change after the effect has started, so only the copy made each frame can bring
    // them to it.
    u->mPlaySpeed = 0.5f;
    u->mGeneratorScale = {2, 2, 2, 0};
    u->mPos = {7, 0, 0, 0};
    u->mEffectTrans = false;
    frame();
    EXPECT_EQ(e->mDeltaTimeCoef, 0.5f);
    EXPECT_EQ(e->mScale.x, 2.0f);
    EXPECT_EQ(e->mPos.x, 7.0f);
    EXPECT_FALSE(e->getDraw());
    u->mEmitFlag = false;
    // The speed changes in the same frame as the flag is cleared, so the effect must keep 0.5. The
    // 0.25 reaches it only when the flag is set again.
    u->mPlaySpeed = 0.25f;
    frame();
    EXPECT_TRUE(e->isActive());
    EXPECT_EQ(e->mDeltaTimeCoef, 0.5f) << "not controlled while the flag is clear";
    u->mEmitFlag = true;
    frame();
    EXPECT_EQ(u->getControlledEffect(), e);
    EXPECT_EQ(e->mDeltaTimeCoef, 0.25f);
}

TEST_F(EmitterTest, SettingsGivenToTheStartedEffect) {
    struct Case {
        u32 loopFrame, expected;
    };
    // Loop frames from 1 to 600 are taken as they are, and values outside become 1. The cases sit
    // on both sides of the edges: 0 and 601 give 1, while 5 and 600 stay.
    for (const Case& c : {Case{0, 1}, Case{601, 1}, Case{5, 5}, Case{600, 600}}) {
        uEffectEmitter* u = emitter();
        u->setEffectList(mList);
        u->mControlFlag = uEffectEmitter::CONTROL_DRAW;
        u->mLoopFrame = static_cast<u16>(c.loopFrame);
        u->mLifeFrame = 30;
        u->mKillNo = 12;
        u->mRelationType = 2;
        u->mEndType = 1;
        u->mEmitFlag = true;
        frame();
        uEffect* e = u->getControlledEffect();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->mLoopFrame, c.expected) << c.loopFrame;
        EXPECT_EQ(e->mLifeFrame, 30u);
        EXPECT_EQ(e->getKillNo(), 12u);
        EXPECT_EQ(e->getRelationType(), 2u);
        EXPECT_EQ(e->getEndType(), 1u);
        // The test sets neither the event mode nor the draw mode itself; the emitter gives both to
        // the effect at its start.
        EXPECT_TRUE(e->hasMode(uBaseEffect::MODE_EVENT));
        EXPECT_EQ(e->getDrawMode(), 1u);
        u->kill();
        frame();
    }
}

TEST_F(EmitterTest, StartedEffectsMoveAfterTheEmittersLine) {
    const u32 last = mUnits->getLineCount() - 1;
    struct Case {
        u32 own, asked, expected;
    };
    for (const Case& c : {Case{8, 8, 9}, Case{8, 3, 9}, Case{8, 12, 12}, Case{last, last, last}}) {
        uEffectEmitter* u = emitter(c.own);
        setInt(u, "mEffectMoveLine", static_cast<s32>(c.asked));
        EXPECT_EQ(u->getEffectMoveLine(), c.expected) << c.own << " " << c.asked;
        u->kill();
        frame();
    }
    // Asked before it joins a line: its start-up moves the line on.
    auto* u = new uEffectEmitter();
    u->setEffectMoveLine(8);
    ASSERT_TRUE(mUnits->addUnit(8, u, 0));
    frame();
    EXPECT_EQ(u->getEffectMoveLine(), 9u);
}

TEST_F(EmitterTest, ParentPlacesTheEffectByItsConstType) {
    // The bones are a local object, gone before TearDown resets the units, so each case must end
    // its emitter and its effect within the loop.
    uTestBones bones;
    bones.mBones[1].m[3][0] = 10.0f;
    struct Case {
        u8 constType;
        bool attached;
        f32 x;
    };
    // Bone 1 lies at x = 10 and the offset adds 1, so all three types start the effect at 11. Only
    // type 0 also makes the bones its parent.
    for (const Case& c : {Case{0, true, 11}, Case{1, false, 11}, Case{2, false, 11}}) {
        uEffectEmitter* u = emitter();
        u->setEffectList(mList);
        u->setParentUnit(&bones);
        u->mParentNo = 1;
        u->mParentConstType = c.constType;
        u->mOfs = {1, 0, 0, 0};
        u->mControlFlag = uEffectEmitter::CONTROL_DRAW;
        u->mEmitFlag = true;
        frame();
        uEffect* e = u->getControlledEffect();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->getParent() == &bones, c.attached) << int{c.constType};
        EXPECT_NEAR(e->getEffectMatrix().m[3][0], c.x, 1e-5) << int{c.constType};
        u->mEndType = 1;
        u->kill();
        frame();
    }
}

TEST(EffectEulerHelpers, AnglesRoundTripInTheirOrder) {
    // All three angles are below pi/2 in size. Any of them can be the middle one in some order,
    // and beyond that range another set of angles could describe the same rotation.
    const VxVector4 angles{0.3f, -0.6f, 1.1f, 0};
    for (u32 order = 0; order < 6; ++order) {
        const VxVector4 q = quaternionFromEuler(angles, order);
        // A quaternion and its negative are the same rotation; the helper settles on the one whose
        // w is not negative.
        EXPECT_GE(q.w, 0.0f) << order;
        const VxVector4 back = quatToEuler(q, order);
        EXPECT_NEAR(back.x, angles.x, 1e-4) << order;
        EXPECT_NEAR(back.y, angles.y, 1e-4) << order;
        EXPECT_NEAR(back.z, angles.z, 1e-4) << order;
    }
    // Orders run from 0 to 5, so 7 is unknown. The quaternion is a real turn about z of about 1.29
    // radians, so a zero z shows that it was not converted.
    const VxVector4 none = quatToEuler({0, 0, 0.6f, 0.8f}, 7);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.z, 0.0f);
}

TEST_F(EmitterTest, AngleAndMasksThroughTheProperties) {
    uEffectEmitter* u = emitter();
    VxProperty* angle = prop(u, "mAngle");
    ASSERT_NE(angle, nullptr);
    const VxVector4 a{0.2f, 0.4f, -0.5f, 0};
    ASSERT_TRUE(angle->setVector3(a));
    VxVector4 back{};
    ASSERT_TRUE(angle->getVector3(back));
    EXPECT_NEAR(back.x, a.x, 1e-4);
    EXPECT_NEAR(back.y, a.y, 1e-4);
    EXPECT_NEAR(back.z, a.z, 1e-4);
    VxProperty* group = prop(u, "Group");
    ASSERT_NE(group, nullptr);
    // The index picks the bit and the integer its value, so this clears bit 5 alone. The other 31
    // bits must still be set, as they are in a new emitter.
    group->setIndex(5);
    group->setInteger(0);
    EXPECT_EQ(u->mGroupFlag, ~(1u << 5));
    for (const char* name : {"mSyncUpdateMode", "mUGInvalidMode", "mShowMatrix", "mShowSize", "mpCamera", "mpParent",
                             "mCameraConstType", "mChildLoopFrame", "mParticle3DScale"})
        EXPECT_NE(prop(u, name), nullptr) << name;
}

}  // namespace effect_emitter_test
