/*
 * Checks the speaker angles through the properties that edit them, and through the panner that
 * uses them. Set A drives the six-speaker layout and set B the eight-speaker one; a set that isn't
 * in use still stores its values but leaves the panner alone. Properties are in degrees, the
 * panner answers in radians with the negative side mirrored.
 */
#include "engine/math/VxConstants.h"
#include "engine/sound/cSoundPanner.h"
#include "engine/sound/tests/SoundTestSupport.h"

namespace speaker_angles_test {

using namespace sound_test;

namespace {

using SpeakerAngles = SoundTest;

TEST_F(SpeakerAngles, SetAKeepsItsRanges) {
    sSound& s = make();
    VxProperty* front = prop("Front", 0);
    VxProperty* surround = prop("Surround", 0);
    EXPECT_EQ(front->getF32(), 30.0f);
    // A value out of range is dropped, not clamped: 95 leaves 30 instead of the highest angle
    // allowed.
    front->setF32(95.0f);
    EXPECT_EQ(front->getF32(), 30.0f) << "ignored";
    front->setF32(89.8f);
    EXPECT_EQ(front->getF32(), 89.8f);
    front->setF32(89.9f);
    EXPECT_EQ(front->getF32(), 89.8f);
    front->setF32(-1.0f);
    EXPECT_EQ(front->getF32(), 89.8f);
    surround->setF32(89.0f);
    EXPECT_EQ(surround->getF32(), 110.0f);
    surround->setF32(179.8f);
    EXPECT_EQ(surround->getF32(), 179.8f);
    // NaN fails every ordered comparison, so a setter that asked only whether the value lies
    // outside the range would let it in.
    surround->setF32(NAN);
    EXPECT_EQ(surround->getF32(), 179.8f);
    // The six-speaker panner follows set A.
    EXPECT_FLOAT_EQ(s.getPanner()->getSpeakerAngle(cSoundPanner::SPEAKER_FRONT_POSITIVE), 89.8f * kVxDegToRad);
    EXPECT_FLOAT_EQ(s.getPanner()->getSpeakerAngle(cSoundPanner::SPEAKER_FRONT_NEGATIVE), -89.8f * kVxDegToRad);
    EXPECT_FLOAT_EQ(s.getPanner()->getSpeakerAngle(cSoundPanner::SPEAKER_SURROUND_NEGATIVE), -179.8f * kVxDegToRad);

    ASSERT_TRUE(prop("Default Angle", 0)->invoke());
    EXPECT_EQ(front->getF32(), 45.0f);
    EXPECT_EQ(surround->getF32(), 135.0f);
    ASSERT_TRUE(prop("ITU-R Angle", 0)->invoke());
    EXPECT_EQ(front->getF32(), 30.0f);
    EXPECT_EQ(surround->getF32(), 110.0f);
}

TEST_F(SpeakerAngles, SetBKeepsSurroundWithinEnhance) {
    const sSound::Config eight{0, 8};
    sSound& s = make(2, &eight);
    VxProperty* surround = prop("Surround", 1);
    VxProperty* enhance = prop("Enhance");
    enhance->setF32(140.0f);
    EXPECT_EQ(enhance->getF32(), 140.0f);
    surround->setF32(150.0f);
    EXPECT_EQ(surround->getF32(), 140.0f) << "at most the enhance angle";
    enhance->setF32(120.0f);
    EXPECT_EQ(enhance->getF32(), 140.0f) << "at least the surround angle";
    EXPECT_FLOAT_EQ(s.getPanner()->getSpeakerAngle(cSoundPanner::SPEAKER_ENHANCE_POSITIVE), 140.0f * kVxDegToRad);

    // Surround has to come down first, as enhance can't go below it: at 140 it would keep enhance
    // from reaching 100.
    surround->setF32(95.0f);
    enhance->setF32(100.0f);
    ASSERT_EQ(enhance->getF32(), 100.0f);
    ASSERT_TRUE(prop("ITU-R Angle", 1)->invoke());
    EXPECT_EQ(prop("Front", 1)->getF32(), 30.0f);
    // The preset sets surround while enhance is still 100, so surround stops there, and only then
    // does enhance rise. The next preset finds enhance near 150, so its 135 fits.
    EXPECT_EQ(surround->getF32(), 100.0f);
    EXPECT_EQ(enhance->getF32(), 149.99998f);
    ASSERT_TRUE(prop("Default Angle", 1)->invoke());
    EXPECT_EQ(prop("Front", 1)->getF32(), 45.0f);
    EXPECT_EQ(surround->getF32(), 135.0f);
    EXPECT_EQ(enhance->getF32(), 150.0f);
}

TEST_F(SpeakerAngles, OnlyTheCurrentLayoutMovesThePanner) {
    sSound& s = make();  // six speakers
    const f32 before = s.getPanner()->getSpeakerAngle(cSoundPanner::SPEAKER_SURROUND_POSITIVE);
    prop("Surround", 1)->setF32(100.0f);
    prop("Front", 1)->setF32(10.0f);
    EXPECT_EQ(s.getPanner()->getSpeakerAngle(cSoundPanner::SPEAKER_SURROUND_POSITIVE), before);
    EXPECT_FLOAT_EQ(s.getPanner()->getSpeakerAngle(cSoundPanner::SPEAKER_FRONT_POSITIVE), 30.0f * kVxDegToRad);
    EXPECT_EQ(s.getFrontAngleB(), 10.0f);

    // The first sound goes before the second is made, so s and the properties fetched so far must
    // not be used from here on.
    mSound.reset();
    mList.release();
    const sSound::Config eight{0, 8};
    sSound& e = make(2, &eight);
    prop("Front", 0)->setF32(20.0f);
    EXPECT_FLOAT_EQ(e.getPanner()->getSpeakerAngle(cSoundPanner::SPEAKER_FRONT_POSITIVE), 30.0f * kVxDegToRad);
}

}  // namespace

}  // namespace speaker_angles_test
