// The PCM input voice: one client's claim, the ring before and after the
// start, the buffers it submits, the queue queries and the speaker levels.

#include <gtest/gtest.h>

#include <vector>

#include "engine/sound/sSoundVoice.h"
#include "engine/sound/tests/SoundTestSupport.h"
#include "platform/audio/Engine.h"

namespace pcm_input_test {

namespace {

class PcmInput : public sound_test::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        make(2);
    }
    sSound::PcmInputVoice& voice() { return *mSound->getPcmInputVoice(); }
    u32 queued() { return voice().mpSourceVoice ? voice().mpSourceVoice->state().buffersQueued : 0; }
    void push(u32 bytes, intptr_t owner = kOwner) {
        std::vector<u8> data(bytes, 0x11);
        mSound->submitMovieStream(owner, data.data(), bytes);
    }
    static constexpr intptr_t kOwner = 77;
};

TEST_F(PcmInput, OneClientClaimsTheVoiceAndOthersChangeNothing) {
    EXPECT_TRUE(mSound->openMovieStream(kOwner, 20));
    EXPECT_EQ(voice().mSampleBits, 16u);  // 20 bits is no sample size: 16 stay
    mSound->setMovieStreamChannels(kOwner, 2);
    mSound->setMovieStreamChannels(5, 6);
    EXPECT_EQ(voice().mChannels, 2u);
    mSound->setMovieStreamVolume(kOwner, -6.0f, true);
    EXPECT_NEAR(voice().mVolume, 0.501187f, 1e-5f);
    mSound->startMovieStream(kOwner);
    EXPECT_FALSE(mSound->openMovieStream(5, 16));  // playing: no second client
    EXPECT_TRUE(mSound->canQueueMovieStream(5, 1));  // a foreign owner is told yes
    EXPECT_FALSE(mSound->isMovieStreamPlaying(5));
    mSound->stopMovieStream(5);
    EXPECT_EQ(voice().mState, sSound::PcmInputVoice::STATE_PLAYING);
    mSound->stopMovieStream(kOwner);
    EXPECT_EQ(voice().mState, sSound::PcmInputVoice::STATE_IDLE);
    EXPECT_EQ(voice().mpSourceVoice, nullptr);
    EXPECT_TRUE(mSound->openMovieStream(5, 24));
    EXPECT_EQ(voice().mSampleBits, 24u);
}

TEST_F(PcmInput, PushesBeforeTheStartStopShortOfTheirLimit) {
    ASSERT_TRUE(mSound->openMovieStream(kOwner, 16));
    mSound->setMovieStreamChannels(kOwner, 2);
    push(100000);
    EXPECT_TRUE(voice().mOverflow);
    EXPECT_EQ(voice().mWrite, 0u);
    EXPECT_FALSE(mSound->canQueueMovieStream(kOwner, 4));
    push(9600);
    EXPECT_FALSE(voice().mOverflow);
    EXPECT_TRUE(mSound->canQueueMovieStream(kOwner, 4));

    // The start submits what was pushed as one buffer; later pushes follow
    // one by one, and one that crosses the end of the ring as two.
    mSound->startMovieStream(kOwner);
    ASSERT_NE(voice().mpSourceVoice, nullptr);
    EXPECT_EQ(queued(), 1u);
    EXPECT_TRUE(mSound->isMovieStreamPlaying(kOwner));
    for (int i = 0; i < 4; ++i) push(0x14000);
    EXPECT_EQ(queued(), 5u);
    push(0x14000);
    EXPECT_EQ(queued(), 7u);
    EXPECT_EQ(voice().mWrite, 9600u + 5 * 0x14000u - sSound::PcmInputVoice::kRingBytes);
    EXPECT_EQ(voice().mSubmitted, voice().mWrite);
    EXPECT_FALSE(mSound->canQueueMovieStream(kOwner, 7));
    EXPECT_TRUE(mSound->canQueueMovieStream(kOwner, 8));

    // A push larger than the ring keeps its last part rather than running past it.
    push(sSound::PcmInputVoice::kRingBytes + 100);
    EXPECT_LT(voice().mWrite, sSound::PcmInputVoice::kRingBytes);
}

TEST_F(PcmInput, ChannelCountsSetTheirSpeakers) {
    struct Case {
        u32 channels;
        std::vector<f32> row;
    } cases[] = {
        {1, {0, 0, 1, 0, 0, 0, 0, 0}},
        {2, {1, 1, 0, 0, 0, 0, 0, 0}},
        {6, {1, 1, 1, 1, 1, 1, 0, 0}},
        {3, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(mSound->openMovieStream(kOwner, 16));
        mSound->setMovieStreamChannels(kOwner, c.channels);
        mSound->startMovieStream(kOwner);
        std::vector<f32> row(voice().mMatrix, voice().mMatrix + 8);
        EXPECT_EQ(row, c.row) << c.channels << " channels";
        mSound->stopMovieStream(kOwner);
    }
}

TEST_F(PcmInput, SilenceIsPaddedOnlyWhenTheRingRunsFarAhead) {
    ASSERT_TRUE(mSound->openMovieStream(kOwner, 16));
    mSound->setMovieStreamChannels(kOwner, 2);
    push(4000);
    mSound->startMovieStream(kOwner);
    mSound->padMovieStream(kOwner);  // written == submitted: a whole ring ahead
    EXPECT_EQ(voice().mWrite, 4000u + sSound::PcmInputVoice::kSilenceBytes);
    EXPECT_EQ(queued(), 1u);  // nothing submitted
    mSound->padMovieStream(kOwner);
    EXPECT_EQ(voice().mWrite, 4000u + 2 * sSound::PcmInputVoice::kSilenceBytes);
}

}  // namespace

}  // namespace pcm_input_test
