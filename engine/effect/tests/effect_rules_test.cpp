// The effect unit's kill, relation and end rules side by side, and the
// camera effect unit: its frame at the camera's eye and the repeat wrap of
// its particles.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/effect/ParticleRecord.h"
#include "engine/effect/cEffectEmitterRecord.h"
#include "engine/effect/tests/effect_units_support.h"
#include "engine/effect/uCameraEffect.h"
#include "engine/math/VxQuaternion.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/uCamera.h"

using namespace fxtest;

namespace effect_rules_test {

// An effect that counts the end events it is asked for.
class uCountingEffect : public uTestEffect {
public:
    void finish() override {
        ++mFinishes;
        uTestEffect::finish();
    }
    void keepHoldOff() override {
        ++mHoldOffs;
        uTestEffect::keepHoldOff();
    }
    u32 mFinishes = 0;
    u32 mHoldOffs = 0;
};

class EffectRulesTest : public EffectUnitFixture {
protected:
    uCountingEffect* counting() {
        auto* e = new uCountingEffect();
        mEffects.push_back(e);
        return e;
    }
};

// The kill number ends an effect only inside the system's range; in
// SchedulerMode the effect sleeps instead of dying.
TEST_F(EffectRulesTest, KillNumbers) {
    struct Case {
        u32 killNo;
        bool scheduler;
        bool ends;
    };
    mFx->setKillNoMax(9);
    mFx->setKillNoMin(5);
    const Case cases[] = {
        {0, false, false},  {4, false, false}, {5, false, true}, {9, false, true},
        {10, false, false}, {7, true, true},   {3, true, false},
    };
    for (const Case& c : cases) {
        uEffect* e = effect();
        e->setMode(uBaseEffect::MODE_SCHEDULER, c.scheduler);
        ASSERT_TRUE(e->start(list(lines(1)), ~0u, ~0u)) << c.killNo;
        e->setKillNo(c.killNo);
        frame(e);
        const bool ended = c.scheduler ? e->isSleep() : e->getState() == cUnit::STATE_DYING;
        EXPECT_EQ(ended, c.ends) << c.killNo << (c.scheduler ? " scheduler" : "");
        EXPECT_TRUE(!c.scheduler || e->isActive()) << c.killNo;
    }
}

// Relation types: 0 and 1 follow the parent's movement and turning, 2 its
// movement only, 3 neither.
TEST_F(EffectRulesTest, RelationTypes) {
    struct Case {
        u32 relation;
        f32 x, y;  // position of the effect matrix
        f32 row0x;  // its first rotation row's x
    };
    const f32 a = 0.5f;
    const Case cases[] = {
        {0, 10.0f + 2.0f * std::cos(a), 2.0f * std::sin(a), std::cos(a)},
        {1, 10.0f + 2.0f * std::cos(a), 2.0f * std::sin(a), std::cos(a)},
        {2, 10.0f + 2.0f * std::cos(a), 2.0f * std::sin(a), 1.0f},
        {3, 0.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        uTestBones bones;
        VxMatrix m = quaternionToMatrix({0, 0, std::sin(a / 2), std::cos(a / 2)});
        m.m[3][0] = 10.0f;
        bones.setWorld(m);
        uEffect* e = effect();
        e->setRelationType(c.relation);
        e->placeAttached({0, 0, 0, 1}, &bones, -1, {2, 0, 0, 0}, 0);
        if (c.relation == 3) e->mPos = {0, 0, 0, 0};
        e->updateWorldMatrix();
        const VxMatrix& r = e->getEffectMatrix();
        EXPECT_NEAR(r.m[3][0], c.x, 1e-5) << c.relation;
        EXPECT_NEAR(r.m[3][1], c.y, 1e-5) << c.relation;
        EXPECT_NEAR(r.m[0][0], c.row0x, 1e-5) << c.relation;
    }
}

// End types when the parent ends: 0 finishes (the test generators then
// end, and the effect with them), 1 terminates (kills, or
// puts to sleep in SchedulerMode), 2 keeps hold off, others do nothing;
// the effect stays where it was in every case.
TEST_F(EffectRulesTest, EndTypesWhenTheParentEnds) {
    struct Case {
        u32 endType;
        bool scheduler;
        u32 finishes, holdOffs;
        u32 state;
        bool asleep;
    };
    const Case cases[] = {
        {0, false, 1, 0, cUnit::STATE_DYING, false}, {1, false, 0, 0, cUnit::STATE_DYING, false},
        {1, true, 0, 0, cUnit::STATE_NEW, true},     {2, false, 0, 1, cUnit::STATE_NEW, false},
        {5, false, 0, 0, cUnit::STATE_NEW, false},
    };
    for (const Case& c : cases) {
        uTestBones bones;
        bones.setWorld(quaternionToMatrix({0, 0, 0, 1}));
        uCountingEffect* e = counting();
        e->setMode(uBaseEffect::MODE_SCHEDULER, c.scheduler);
        e->setEndType(c.endType);
        e->placeAttached({0, 0, 0, 1}, &bones, -1, {4, 0, 0, 0}, 0);
        ASSERT_TRUE(e->setEffectList(list(lines(1))) || c.scheduler);
        frame(e);
        bones.kill();
        frame(e);
        EXPECT_EQ(e->mFinishes, c.finishes) << c.endType;
        EXPECT_EQ(e->mHoldOffs, c.holdOffs) << c.endType;
        EXPECT_EQ(e->getState(), c.state) << c.endType;
        EXPECT_EQ(e->isSleep(), c.asleep) << c.endType;
        EXPECT_TRUE(e->mStateFlags & uBaseEffect::STATE_DETACHED) << c.endType;
        EXPECT_EQ(e->mPos.x, 4.0f) << c.endType;
    }
}

// A camera whose eye and target the test sets.
class uTestViewCamera : public uCamera {
public:
    void place(const VxVector4& eye, const VxVector4& target) {
        mWorldEye = eye;
        mWorldTarget = target;
    }
    VxMatrix* getViewMatrix(VxMatrix* out) override {
        *out = vxIdentity();
        return out;
    }
    VxMatrix* getProjectionMatrix(VxMatrix* out) override {
        *out = vxIdentity();
        return out;
    }
};

// A camera effect built of the test generators.
class uTestCameraEffect : public uCameraEffect {
public:
    const VxDTI* findGeneratorClass(u32 type, bool lite) override {
        return type == 11 ? &cTestLineGenerator::DTI : uCameraEffect::findGeneratorClass(type, lite);
    }
};

class CameraEffectTest : public EffectUnitFixture {
protected:
    void TearDown() override {
        mCameras.setViewportCamera(0, nullptr);
        for (uCameraEffect* e : mCameraEffects) delete e;
        EffectUnitFixture::TearDown();
    }
    uCameraEffect* cameraEffect() {
        auto* e = new uTestCameraEffect();
        e->setDrawView(1);
        mCameraEffects.push_back(e);
        return e;
    }
    sCamera mCameras;
    uTestViewCamera mCamera;
    std::vector<uCameraEffect*> mCameraEffects;
};

TEST_F(CameraEffectTest, TheFrameStandsAtTheEyeFacingTheView) {
    const f32 s30 = 0.5f, c30 = std::sqrt(3.0f) / 2.0f;
    struct Case {
        const char* name;
        bool camera, yAngle;
        VxVector4 eye, target;
        VxVector4 pos;  // where the offset (1, 0, 2) lands
        VxVector4 forward;  // the unit's +Z row
    };
    const Case cases[] = {
        {"no camera", false, false, {}, {}, {1, 0, 2, 0}, {0, 0, 1, 0}},
        {"looking down", true, false, {5, 9, 0, 0}, {5, 0, 0, 0}, {6, 9, 2, 0}, {0, 0, 1, 0}},
        {"looking along -Z", true, false, {0, 0, 10, 0}, {0, 0, 0, 0}, {-1, 0, 8, 0}, {0, 0, -1, 0}},
        {"yaw only ignores pitch", true, false, {0, 0, 0, 0}, {0, -s30, c30, 0}, {1, 0, 2, 0}, {0, 0, 1, 0}},
        {"pitched down 30 degrees",
         true,
         true,
         {0, 0, 0, 0},
         {0, -s30, c30, 0},
         {1, -2 * s30, 2 * c30, 0},
         {0, -s30, c30, 0}},
    };
    for (const Case& c : cases) {
        mCamera.place(c.eye, c.target);
        mCameras.setViewportCamera(0, c.camera ? &mCamera : nullptr);
        uCameraEffect* e = cameraEffect();
        e->mYAngleFlag = c.yAngle;
        e->mOfs = {1, 0, 2, 0};
        e->updateWorldMatrix();
        const VxMatrix& m = e->getEffectMatrix();
        EXPECT_NEAR(e->mPos.x, c.pos.x, 1e-5) << c.name;
        EXPECT_NEAR(e->mPos.y, c.pos.y, 1e-5) << c.name;
        EXPECT_NEAR(e->mPos.z, c.pos.z, 1e-5) << c.name;
        EXPECT_NEAR(m.m[2][0], c.forward.x, 1e-5) << c.name;
        EXPECT_NEAR(m.m[2][1], c.forward.y, 1e-5) << c.name;
        EXPECT_NEAR(m.m[2][2], c.forward.z, 1e-5) << c.name;
    }
}

TEST_F(CameraEffectTest, PropertiesComeFirstAndJointsAlwaysFollow) {
    uCameraEffect* e = cameraEffect();
    EXPECT_TRUE(e->hasMode(uBaseEffect::MODE_CONST_UPDATE));
    VxPropertyList props;
    e->registerProperties(&props);
    ASSERT_NE(props.findByName("mRepeatFlag"), nullptr);
    ASSERT_NE(props.findByName("mYAngleFlag"), nullptr);
    EXPECT_NE(props.findByName("SleepMode"), nullptr);
    props.findByName("mRepeatFlag")->setInteger(1);
    EXPECT_TRUE(e->mRepeatFlag);
    props.release();
}

// A particle 12 to the right of an emitter whose area's half width is 10
// moves to 8 on the left; its other slot moves by the same 20. Inside the
// box nothing moves, and in unit-generator mode nothing wraps.
TEST_F(CameraEffectTest, RepeatWrapKeepsParticlesInsideTheArea) {
    struct Case {
        const char* name;
        f32 x;
        bool unitGenerator;
        f32 expected;
    };
    const Case cases[] = {
        {"right of the box", 12.0f, false, -8.0f},
        {"left of the box", -11.0f, false, 9.0f},
        {"inside", 4.0f, false, 4.0f},
        {"unit-generator mode", 12.0f, true, 12.0f},
    };
    for (const Case& c : cases) {
        uCameraEffect* e = cameraEffect();
        e->mRepeatFlag = true;
        ASSERT_TRUE(e->setEffectList(list(lines(1)))) << c.name;
        mCameras.setViewportCamera(0, nullptr);
        cParticleGenerator* g = e->getGenerators();
        ASSERT_TRUE(g && g->mpJoint) << c.name;
        e->mOfs = {100, 0, 0, 0};  // no camera: the emitter stands at x 100
        frame(e);
        const f32 at = g->mpJoint->getScaledJointMatrix().m[3][0];
        ASSERT_NEAR(at, 100.0f, 1e-5) << c.name;
        std::vector<u8> block(184, 0);
        const f32 half[3] = {10.0f, 50.0f, 50.0f};
        for (u32 k = 0; k < 3; ++k) std::memcpy(block.data() + 96 + 8 * k, &half[k], 4);
        const u8* savedParam = g->mpManagerParam;
        const u8* savedEnd = g->mpBodyEnd;
        ParticleRecord* savedFirst = g->mpFirst;
        g->mpManagerParam = block.data();
        g->mpBodyEnd = block.data() + block.size();
        ParticleRecord p{};
        p.mBufferSelect = ParticleRecord::SELECT_PREVIOUS;  // slot 0 current
        p.mPos[0] = {100.0f + c.x, 1, 2, 0};
        p.mPos[1] = {100.0f + c.x - 1.0f, 1, 2, 0};
        g->mpFirst = &p;
        e->setMode(uBaseEffect::MODE_UNIT_GENERATOR, c.unitGenerator);
        e->movePassB();
        g->mpFirst = savedFirst;
        g->mpManagerParam = savedParam;
        g->mpBodyEnd = savedEnd;
        e->setMode(uBaseEffect::MODE_UNIT_GENERATOR, false);
        EXPECT_NEAR(p.mPos[0].x, 100.0f + c.expected, 1e-4) << c.name;
        EXPECT_NEAR(p.mPos[1].x, 100.0f + c.expected - 1.0f, 1e-4) << c.name;
        EXPECT_NEAR(p.mPos[0].y, 1.0f, 1e-5) << c.name;
        EXPECT_NEAR(p.mPos[0].z, 2.0f, 1e-5) << c.name;
    }
}

}  // namespace effect_rules_test
