// The positional mix: a positioned voice's levels per listener, the sum
// over listeners, the kept pan of a voice that does not follow, and the
// Doppler shift from the change of its distances.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/sound/sSoundVoice.h"
#include "engine/sound/tests/SoundTestSupport.h"

namespace positional_mix_test {

namespace {

class PositionalMix : public sound_test::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        make(2);
        mVoice.bind(mSound.get(), 0);
        mVoice.mState = sSound::Voice::STATE_ACTIVE;
        mVoice.mPosMode = sSound::Voice::POS_WORLD;
        mVoice.mChannels = 1;
        mVoice.mPos = {0.0f, 0.0f, 10.0f, 0.0f};
        for (auto& row : mVoice.mListenerGain)
            for (f32& g : row) g = 1.0f;
    }
    std::vector<f32> row() {
        mVoice.mPanPending = 1;
        mVoice.computeMix();
        return std::vector<f32>(mVoice.mMatrix[0], mVoice.mMatrix[0] + 8);
    }
    static f32 sum(const std::vector<f32>& r) {
        f32 s = 0.0f;
        for (f32 v : r) s += v;
        return s;
    }
    sSound::SeVoice mVoice;
};

TEST_F(PositionalMix, TwoListenersAddUpScaledByTheRootOfAHalf) {
    const std::vector<f32> one = row();
    ASSERT_GT(sum(one), 0.0f);
    mSound->setListenerActive(1, true);
    const std::vector<f32> two = row();
    for (u32 j = 0; j < 8; ++j) EXPECT_NEAR(two[j], one[j] * 2.0f * std::sqrt(0.5f), 1e-5f) << j;
    EXPECT_NEAR(mVoice.mListener[0][0], 10.0f, 1e-5f);
}

TEST_F(PositionalMix, TheSideOfTheSourceDecidesTheLouderFrontSpeaker) {
    mVoice.mPos = {10.0f, 0.0f, 0.0f, 0.0f};
    const std::vector<f32> right = row();
    mVoice.mPos = {-10.0f, 0.0f, 0.0f, 0.0f};
    const std::vector<f32> left = row();
    EXPECT_NE(right[0] > right[1], left[0] > left[1]);
    // A listener moved next to the source hears it from the other side.
    VxMatrix m = vxIdentity();
    m.m[3][0] = -20.0f;
    mSound->setListeningMatrix(0, m);
    const std::vector<f32> moved = row();
    EXPECT_EQ(moved[0] > moved[1], right[0] > right[1]);
}

TEST_F(PositionalMix, AVoiceThatDoesNotFollowKeepsItsFirstPan) {
    mVoice.mContinuousPan = 0;
    mVoice.mPos = {10.0f, 0.0f, 0.0f, 0.0f};
    mVoice.mPanPending = 1;
    mVoice.computeMix();
    const std::vector<f32> first(mVoice.mMatrix[0], mVoice.mMatrix[0] + 8);
    EXPECT_EQ(mVoice.mPanPending, 0u);
    mVoice.mPos = {-10.0f, 0.0f, 0.0f, 0.0f};
    mVoice.computeMix();
    EXPECT_EQ(std::vector<f32>(mVoice.mMatrix[0], mVoice.mMatrix[0] + 8), first);
}

TEST_F(PositionalMix, StereoSendsNothingToTheLfeUnlessAsked) {
    mVoice.mChannels = 2;
    mVoice.mLfeVolume = 1.0f;
    EXPECT_EQ(row()[3], 0.0f);
    EXPECT_GT(row()[0], 0.0f);
}

TEST_F(PositionalMix, DopplerFollowsTheChangeOfDistanceUpToTenfold) {
    mVoice.mDopplerFactor = 1.0f;
    const f32 step = 0.95f * mSound->mSonicSpeed / 60.0f;  // 95 % of the speed of sound, per frame
    mVoice.mPos = {0.0f, 0.0f, 10.0f * step, 0.0f};
    mVoice.updatePosition();
    EXPECT_EQ(mVoice.mDopplerCents, 0);  // the first frame has nothing to compare with
    mVoice.mPos.z -= step;
    mVoice.updatePosition();
    EXPECT_EQ(mVoice.mDopplerCents, static_cast<s32>(1200.0f * std::log2(10.0f)));
    mVoice.mPos.z += step * 0.5f;  // moving away: a lower pitch
    mVoice.updatePosition();
    EXPECT_LT(mVoice.mDopplerCents, 0);
    mVoice.mDopplerFactor = 0.0f;
    mVoice.updatePosition();
    EXPECT_EQ(mVoice.mDopplerCents, 0);
}

}  // namespace

}  // namespace positional_mix_test
