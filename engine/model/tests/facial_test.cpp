#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/animation/rFacialAnimation.h"
#include "engine/animation/uFacial.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxQuaternion.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uModel.h"
#include "testing/AnimFixture.h"

using namespace animtest;

namespace {

// A pattern record: layout, target, joint number and its values.
struct Record {
    u8 layout;
    u8 target;
    u8 joint;
    std::vector<f32> values;
};

// The pattern table in a motion-list block: header, up to four records
// (whose motion table entries stay 0), then the values.
std::vector<u8> patternBytes(const std::vector<Record>& records, u32 offsetBias = 0) {
    std::vector<u8> b(24 + 16 * records.size(), 0);
    std::memcpy(b.data(), "LMT\0", 4);
    const u16 version = rMotionList::kVersion, count = static_cast<u16>(records.size());
    std::memcpy(&b[4], &version, 2);
    std::memcpy(&b[6], &count, 2);
    for (size_t r = 0; r < records.size(); ++r) {
        u8* rec = &b[24 + 16 * r];
        rec[0] = records[r].layout;
        rec[1] = records[r].target;
        rec[3] = records[r].joint;
        const u32 offset = static_cast<u32>(b.size()) + offsetBias;
        std::memcpy(rec + 12, &offset, 4);
        const size_t at = b.size();
        b.resize(at + 4 * records[r].values.size());
        std::memcpy(&b[at], records[r].values.data(), 4 * records[r].values.size());
    }
    return b;
}

rMotionList* pattern(const std::vector<Record>& records, u32 offsetBias = 0) {
    std::vector<u8> bytes = patternBytes(records, offsetBias);
    auto* list = new rMotionList;
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    EXPECT_TRUE(list->load(&s));
    return list;
}

VxFCurveKeyData key(s32 frame, f32 value) {
    VxFCurveKeyData k;
    k.mFrame = frame;
    k.mInterpolation = VxFCurveKeyData::KIND_LINEAR;
    k.mValue = value;
    return k;
}

// Channels of (frame, value) keys; eyes on joints 12 and 13.
rFacialAnimation* animation(const std::vector<std::vector<VxFCurveKeyData>>& channels, u32 frames = 20) {
    auto* r = new rFacialAnimation;
    r->mFrameNum = frames;
    r->mEyeJointR = 12;
    r->mEyeJointL = 13;
    std::vector<rFacialAnimation::Track> tracks(channels.size());
    for (size_t c = 0; c < channels.size(); ++c) {
        tracks[c].mKeyNum = static_cast<u32>(channels[c].size());
        tracks[c].mpKeys = const_cast<VxFCurveKeyData*>(channels[c].data());
    }
    EXPECT_TRUE(r->setTracks(tracks.data(), static_cast<u32>(tracks.size())));
    return r;
}

constexpr f32 kHalfTurnZ = 0.70710678f;

class Facial : public ::testing::Test {
protected:
    void SetUp() override {
        // root 10, mouth 11, right eye 12, left eye 13 on the root.
        resource = loadModel(
            skeleton({{10, 255, {0, 0, 0, 0}}, {11, 0, {0, 1, 0, 0}}, {12, 0, {1, 2, 0, 0}}, {13, 0, {-1, 2, 0, 0}}}));
        model = new uModel;
        model->setModel(resource);
        // Mouth: rotation per pattern, translation per pattern; root: one
        // scale for all, translation per pattern.
        patterns = pattern({{3, 0, 11, {0, 0, 0, 1, 0, 0, kHalfTurnZ, kHalfTurnZ, 1, 0, 0, 0}},
                            {1, 1, 11, {0, 1, 0, 0, 2, 0, 1, 1, 0}},
                            {0, 2, 10, {2, 2, 2}},
                            {1, 1, 10, {0, 0, 0, 5, 5, 5, 6, 6, 6}}});
        unit = new uFacial;
        unit->setModel(model);
    }
    void TearDown() override {
        delete unit;
        delete model;
        resource->release();
        patterns->release();
    }
    // Channels 0-3 the eye angles, 4 and 5 the weights of patterns 1 and 2.
    void play(f32 w1, f32 w2, f32 eyeX = 0.0f, bool skipEyes = false) {
        rFacialAnimation* a = animation({{key(0, eyeX)}, {}, {}, {}, {key(0, w1)}, {key(0, w2)}});
        a->mSkipEyes = skipEyes ? 1 : 0;
        unit->setPattern(patterns);
        unit->setAnimation(a);
        a->release();
    }
    uModel::Joint* joint(u32 no) { return model->findJoint(no); }

    rModel* resource = nullptr;
    uModel* model = nullptr;
    rMotionList* patterns = nullptr;
    uFacial* unit = nullptr;
};

TEST_F(Facial, PatternsAddTheirWeightedDifferenceFromNeutral) {
    play(0.5f, 0.0f);
    joint(11)->mTrans = {9, 9, 9, 0};
    unit->move();
    const uModel::Joint* mouth = joint(11);
    EXPECT_FLOAT_EQ(mouth->mTrans.y, 1.5f);
    EXPECT_FLOAT_EQ(mouth->mTrans.x, 0.0f);
    // Rotation deltas are added per component, not normalised.
    EXPECT_FLOAT_EQ(mouth->mQuat.z, 0.5f * kHalfTurnZ);
    EXPECT_FLOAT_EQ(mouth->mQuat.w, 1.0f + 0.5f * (kHalfTurnZ - 1.0f));
    // The root gets its neutral values and no deltas.
    EXPECT_EQ(joint(10)->mScale.x, 2.0f);
    EXPECT_EQ(joint(10)->mTrans.x, 0.0f);
}

TEST_F(Facial, TwoPatternsAndTinyWeights) {
    struct Case {
        f32 w1, w2;
        VxVector4 trans;
    } cases[] = {
        {0.5f, 1.0f, {1.0f, 1.5f, 0, 0}},  // both patterns
        {1e-10f, -1e-10f, {0, 1, 0, 0}},  // below 1e-9: channels skipped
        {0.0f, -1.0f, {-1.0f, 1.0f, 0, 0}},
    };
    for (const Case& c : cases) {
        play(c.w1, c.w2);
        unit->move();
        EXPECT_NEAR(joint(11)->mTrans.x, c.trans.x, 1e-6f);
        EXPECT_NEAR(joint(11)->mTrans.y, c.trans.y, 1e-6f);
    }
}

TEST_F(Facial, NeutralRotationTakesTheNearHemisphereUnlessMotionsPlay) {
    play(0.0f, 0.0f);
    joint(11)->mQuat = {0, 0, 0, -1};
    unit->move();
    EXPECT_EQ(joint(11)->mQuat.w, -1.0f);  // neutral negated toward the current rotation
    EXPECT_EQ(unit->getWork()[0].mRot.w, -1.0f);

    // With a motion list the motion owns rotation and scale.
    model->setMotionList(0, patterns);
    joint(11)->mQuat = {0, 0, 0.5f, 0.5f};
    joint(10)->mScale = {3, 3, 3, 0};
    unit->move();
    EXPECT_EQ(joint(11)->mQuat.z, 0.5f);
    EXPECT_EQ(joint(10)->mScale.x, 3.0f);
    EXPECT_EQ(unit->getWork()[0].mRot.w, 1.0f);
    EXPECT_EQ(unit->getWork()[2].mScale.x, 2.0f);
    model->setMotionList(0, nullptr);
}

TEST_F(Facial, EyesTurnByTheirChannelsUnlessTheAnimationSkipsThem) {
    play(0.0f, 0.0f, 0.3f);
    const VxVector4 start{0.0f, std::sin(0.2f), 0.0f, std::cos(0.2f)};
    joint(12)->mQuat = start;
    unit->move();
    // No pattern record names the eye: its rotation is followed by a turn
    // of 0.3 about X.
    const VxMatrix want = vxMul(quaternionToMatrix(start), matrixFromEuler({0.3f, 0, 0, 0}, {0, 0, 0, 0}));
    const VxMatrix got = quaternionToMatrix(joint(12)->mQuat);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got.m[r][c], want.m[r][c], 1e-5f);
    EXPECT_EQ(joint(12)->mTrans.x, 1.0f);
    EXPECT_NEAR(joint(13)->mQuat.w, 1.0f, 1e-6f);  // channels 2, 3 are 0

    play(0.0f, 0.0f, 0.3f, true);
    joint(12)->mQuat = {0, 0, 0, 1};
    unit->move();
    EXPECT_EQ(joint(12)->mQuat.x, 0.0f);
}

TEST_F(Facial, FewChannelsApplyNoPatternsButStillTurnTheEyes) {
    rFacialAnimation* a = animation({{key(0, 0.4f)}, {}});
    unit->setPattern(patterns);
    unit->setAnimation(a);
    a->release();
    joint(11)->mTrans = {9, 9, 9, 0};
    joint(12)->mQuat = {0, 0, 0, 1};
    unit->move();
    EXPECT_EQ(joint(11)->mTrans.x, 9.0f);
    EXPECT_NEAR(joint(12)->mQuat.x, std::sin(0.2f), 1e-5f);
}

TEST_F(Facial, FrameWrapsOrStopsAtTheEnd) {
    play(0.0f, 0.0f);
    unit->mSpeed = 7.0f;
    for (int i = 0; i < 3; ++i) unit->move();
    EXPECT_FLOAT_EQ(unit->mFrame, 1.0f);  // 21 - 20
    unit->mLoop = false;
    for (int i = 0; i < 3; ++i) unit->move();
    EXPECT_FLOAT_EQ(unit->mFrame, 19.0f);
    unit->mPause = true;
    unit->setFrame(3.0f);
    unit->move();
    EXPECT_FLOAT_EQ(unit->mFrame, 3.0f);
}

TEST_F(Facial, CursorsFollowTheFrameAndRestartOnWrapOrRewind) {
    rFacialAnimation* a = animation({{}, {}, {}, {}, {key(0, 0), key(5, 1), key(10, 0), key(15, 1)}});
    unit->setPattern(patterns);
    unit->setAnimation(a);
    a->release();
    unit->mSpeed = 6.0f;
    unit->move();  // frame 6
    EXPECT_EQ(unit->getCursors()[4], 1u);
    unit->move();  // 12
    EXPECT_EQ(unit->getCursors()[4], 2u);
    unit->setFrame(2.0f);
    EXPECT_EQ(unit->getCursors()[4], 0u);
    unit->setFrame(17.0f);
    EXPECT_EQ(unit->getCursors()[4], 3u);
    unit->move();  // 23 wraps to 3
    EXPECT_FLOAT_EQ(unit->mFrame, 3.0f);
    EXPECT_EQ(unit->getCursors()[4], 0u);
}

TEST_F(Facial, WorkFollowsTheResourcesAndTheRecordCount) {
    EXPECT_EQ(unit->getWorkCount(), 0);
    unit->setPattern(patterns);
    EXPECT_EQ(unit->getWorkCount(), 0);  // no animation yet
    play(0, 0);
    EXPECT_EQ(unit->getWorkCount(), 4);
    const uFacial::WorkEntry* work = unit->getWork();
    rMotionList* same =
        pattern({{1, 1, 11, {0, 0, 0}}, {1, 1, 11, {0, 0, 0}}, {1, 1, 11, {0, 0, 0}}, {0, 2, 10, {1, 1, 1}}});
    unit->setPattern(same);
    EXPECT_EQ(unit->getWork(), work);
    rMotionList* fewer = pattern({{1, 1, 11, {0, 0, 0}}});
    unit->setPattern(fewer);
    EXPECT_EQ(unit->getWorkCount(), 1);
    unit->setAnimation(nullptr);
    EXPECT_EQ(unit->getWorkCount(), 0);
    EXPECT_EQ(unit->getCursors(), nullptr);
    unit->setPattern(nullptr);
    same->release();
    fewer->release();
}

TEST_F(Facial, ValuesOutsideThePatternBlockArePassedOver) {
    rMotionList* broken = pattern({{1, 1, 11, {0, 7, 0}}}, 4096);
    rFacialAnimation* a = animation({{}, {}, {}, {}, {key(0, 1)}});
    unit->setPattern(broken);
    unit->setAnimation(a);
    joint(11)->mTrans = {9, 9, 9, 0};
    unit->move();
    EXPECT_EQ(joint(11)->mTrans.x, 9.0f);
    unit->setPattern(nullptr);
    a->release();
    broken->release();
}

TEST_F(Facial, PropertiesAndName) {
    VxPropertyList list;
    unit->registerProperties(&list);
    s32 right = 0, left = 1;
    ASSERT_TRUE(list.findByName("mEyeJointNumRight")->getValue(&right, 4));
    EXPECT_EQ(right, -1);
    EXPECT_EQ(unit->getName(), std::string("uFacial"));
    play(0, 0);
    ASSERT_TRUE(list.findByName("mEyeJointNumLeft")->getValue(&left, 4));
    EXPECT_EQ(left, 13);
}

TEST_F(Facial, AKilledModelIsDropped) {
    play(1.0f, 0.0f);
    model->kill();
    joint(11)->mTrans = {9, 9, 9, 0};
    unit->move();
    EXPECT_EQ(unit->getModel(), nullptr);
    EXPECT_EQ(joint(11)->mTrans.x, 9.0f);
    EXPECT_EQ(unit->mFrame, 0.0f);
}

}  // namespace
