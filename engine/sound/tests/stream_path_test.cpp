#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/sound/cSoundPitchShifter.h"
#include "engine/sound/cSoundSngwWriter.h"
#include "engine/sound/rSoundSourceOggVorbis.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "engine/sound/sSoundStreamNative.h"
#include "engine/sound/sSoundVoice.h"
#include "engine/sound/tests/SoundFiles.h"
#include "engine/sound/tests/SoundResourceTree.h"
#include "engine/sound/tests/SoundTestSupport.h"

namespace stream_path_test {

using namespace sound_files;
using Voice = sSound::Voice;
using StreamVoice = sSound::StreamVoice;

namespace {

// Music in the native folder, stream requests over it, and the frame, the
// update tick and the load thread's visit stepped by hand.
class StreamPath : public sound_test::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        make(2);
        mSound->getNativeSystem()->initialize();
    }
    void TearDown() override {
        mSound.reset();
        for (cResource* r : mHeld) r->release();
        SoundTest::TearDown();
    }

    // Writes a stereo tone of `frames` frames with the comments given.
    void music(const std::string& path, u32 frames, std::vector<std::string> comments = {"Ver=0001"},
               u32 silentFrom = 0xFFFFFFFFu) {
        cSoundSngwWriter::Desc d;
        d.mComments = std::move(comments);
        std::vector<s16> pcm(static_cast<size_t>(frames) * 2);
        for (u32 i = 0; i < frames && i < silentFrom; ++i)
            pcm[2 * i] = pcm[2 * i + 1] = static_cast<s16>(12000.0 * std::sin(2 * M_PI * 440.0 * i / 48000.0));
        std::vector<u8> bytes;
        ASSERT_TRUE(cSoundSngwWriter::write(d, pcm.data(), frames, &bytes));
        ASSERT_TRUE(mTree.write(path, "sngw", bytes));
    }
    rSoundStreamRequest* request(const std::vector<std::string>& paths, const std::vector<StreamRecordDesc>& records) {
        static int serial = 0;
        std::vector<StreamSourceDesc> sources;
        for (const std::string& p : paths) {
            StreamSourceDesc s;
            s.mPath = p;
            s.mClassId = rSoundSourceOggVorbis::DTI.getId();
            sources.push_back(s);
        }
        const std::string name = "req/s" + std::to_string(++serial);
        EXPECT_TRUE(mTree.write(name, "stqr", streamRequestBytes(sources, records)));
        auto* r = mTree.load<rSoundStreamRequest>(name.c_str());
        EXPECT_NE(r, nullptr);
        if (r) mHeld.push_back(r);
        return r;
    }
    void post(rSoundStreamRequest* r, s32 number) { mSound->playStream(r, number, -1); }
    // One frame, one 5 ms tick with its audio, and the load thread's visit
    // every tenth step (every 50 ms).
    void step() {
        mSound->update();
        mClock.advanceMs(5);
        mSound->tick();
        if (++mSteps % 10 == 1) mSound->serviceStreamVoices();
        if (sink()) sink()->render(48 * 5);
    }
    void run(u32 ms) {
        for (u32 t = 0; t < ms; t += 5) step();
    }
    StreamVoice* voice(u32 i = 0) { return mSound->getStreamVoice(i); }
    u32 live() {
        u32 n = 0;
        for (u32 i = 0; i < mSound->getStreamVoiceNum(); ++i) n += voice(i)->mState != Voice::STATE_FREE;
        return n;
    }
    // The mean absolute level of the last `ms` of captured audio.
    f32 level(u32 ms) {
        const std::vector<float> c = sink()->captured();
        const size_t n = std::min(c.size(), static_cast<size_t>(ms) * 48 * 2);
        double sum = 0;
        for (size_t i = c.size() - n; i < c.size(); ++i) sum += std::fabs(c[i]);
        return n ? static_cast<f32>(sum / static_cast<double>(n)) : 0.0f;
    }
    static StreamRecordDesc start(u32 number, u32 source = 0, u32 sourceKind = 1) {
        StreamRecordDesc r(number, source, sourceKind);
        r.setF(40, -96.0f).setF(100, -96.0f).set(104, 100, 4);
        return r;
    }

    ResourceTree mTree;
    std::vector<cResource*> mHeld;
    u32 mSteps = 0;
};

}  // namespace

TEST_F(StreamPath, MusicPlaysToItsEndAndTheVoiceIsFreed) {
    music("bgm/m1", 48000);
    StreamRecordDesc rec = start(1);
    rec.set(80, 0x2A, 1);  // user value 8
    rSoundStreamRequest* r = request({"bgm\\m1"}, {rec});
    EXPECT_EQ(sSound::getStreamRequestUserValue(r, 1, 8), 0x2A);
    EXPECT_EQ(sSound::getStreamRequestUserValue(r, 2, 8), 0);
    post(r, 1);
    run(100);
    ASSERT_EQ(live(), 1u);
    EXPECT_EQ(mSound->findStreamVoice(r, 1, -1), Voice::STATE_ACTIVE);
    EXPECT_EQ(mSound->findStreamVoice(nullptr, -1, -1), 0u);
    EXPECT_TRUE(voice()->mFlags & Voice::FLAG_PLAYING);
    EXPECT_GT(level(50), 0.05f) << "the tone sounds";
    EXPECT_NEAR(static_cast<f64>(voice()->mPlayPosition), 100.0 * 48 - 2 * 5 * 48, 50.0 * 48) << "about where it is";

    run(1200);
    EXPECT_EQ(live(), 0u) << "freed after its last buffer";
    EXPECT_LT(level(50), 1e-4f);
    auto* source = static_cast<rSoundSourceOggVorbis*>(r->getSource(0));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->getOpenCount(), 0) << "the decoder was closed";
}

// The load thread binds a started stream and mixes it once while the frame
// step runs on its own thread.
TEST_F(StreamPath, TheLoadPassBindsWhileTheFrameStepRuns) {
    music("bgm/m1", 48000);
    rSoundStreamRequest* r = request({"bgm\\m1"}, {start(1)});
    post(r, 1);
    mSound->update();
    mClock.advanceMs(5);
    mSound->tick();
    ASSERT_EQ(live(), 1u);
    ASSERT_EQ(voice()->mSource, nullptr) << "not bound before the load pass";
    std::thread frame([&] {
        for (int i = 0; i < 200; ++i) mSound->update();
    });
    mSound->serviceStreamVoices();
    frame.join();
    EXPECT_NE(voice()->mSource, nullptr);
    run(100);
    EXPECT_TRUE(voice()->mFlags & Voice::FLAG_PLAYING);
    EXPECT_GT(level(50), 0.05f);
}

// Streams start, pause, resume and stop on the update thread while the load
// thread visits the voices on its own.
TEST_F(StreamPath, StartsAndStopsWhileTheLoadThreadVisits) {
    music("bgm/m1", 48000);
    rSoundStreamRequest* r = request({"bgm\\m1"}, {start(1)});
    std::atomic<bool> done{false};
    std::thread load([&] {
        while (!done.load()) mSound->serviceStreamVoices();
    });
    auto frame = [&] {
        mSound->update();
        mClock.advanceMs(5);
        mSound->tick();
    };
    for (int i = 0; i < 30; ++i) {
        post(r, 1);
        frame();
        mSound->pauseStream(r, 1, -1, false);
        frame();
        mSound->resumeStream(r, 1, -1, false);
        frame();
        mSound->stopStream(r, 1, -1, false);
        frame();
    }
    done = true;
    load.join();
    // The stops end by the hand-over of the two threads: now stepped by hand.
    for (int i = 0; i < 20 && live() != 0; ++i) {
        frame();
        mSound->serviceStreamVoices();
    }
    EXPECT_EQ(live(), 0u) << "every voice stopped, closed and freed";
}

TEST_F(StreamPath, ALoopingSourceWrapsInsideItsLoop) {
    music("bgm/loop", 24000, {"Ver=0001", "LoopStart=4800", "LoopEnd=19200"});
    rSoundStreamRequest* r = request({"bgm\\loop"}, {start(1)});
    post(r, 1);
    u32 highest = 0;
    for (int i = 0; i < 300; ++i) {  // 1.5 s: three times the sound
        step();
        highest = std::max(highest, voice()->mPlayPosition);
        if (i > 150) {
            ASSERT_GE(voice()->mPlayPosition, 4800u);
        }
    }
    ASSERT_EQ(live(), 1u) << "a loop never ends";
    EXPECT_LE(highest, 19200u + 5 * 48);
    EXPECT_GT(level(50), 0.05f);

    mSound->stopStream(r, 1, -1, false);
    run(200);
    EXPECT_EQ(live(), 0u);
}

TEST_F(StreamPath, StopRecordFadesOutThenFreesTheVoice) {
    music("bgm/m2", 96000);
    StreamRecordDesc stop = start(2);
    stop.set(8, 2, 4).set(68, 200, 4);  // stop, fading over 200 ms
    rSoundStreamRequest* r = request({"bgm\\m2"}, {start(1), stop});
    post(r, 1);
    run(150);
    const f32 before = level(20);
    ASSERT_GT(before, 0.05f);
    post(r, 2);
    run(100);
    EXPECT_EQ(voice()->mFadeState, StreamVoice::FADE_OUT_STOP);
    EXPECT_LT(voice()->mVolume, 0.75f);
    EXPECT_GT(voice()->mVolume, 0.25f);
    run(300);
    EXPECT_EQ(live(), 0u);
}

TEST_F(StreamPath, FadeRequestFadesTheMatchingMusicOutAndStopsIt) {
    music("bgm/f1", 96000);
    music("bgm/f2", 96000);
    rSoundStreamRequest* r = request({"bgm\\f1", "bgm\\f2"}, {start(1, 0), start(2, 1)});
    post(r, 1);
    post(r, 2);
    mSound->setStreamPan(r, 2, -1, 32, false);
    run(150);
    ASSERT_EQ(live(), 2u);
    StreamVoice* second = voice(0)->mRequestNo == 2 ? voice(0) : voice(1);
    EXPECT_EQ(second->mPan, 32);

    mSound->fadeRequest(r, 1, -1, 200);
    run(100);
    StreamVoice* first = voice(0)->mRequestNo == 1 ? voice(0) : voice(1);
    EXPECT_EQ(first->mFadeState, StreamVoice::FADE_OUT_STOP);
    EXPECT_LT(first->mVolume, 0.75f);
    EXPECT_EQ(second->mFadeState, StreamVoice::FADE_NONE) << "only the matching number";
    run(300);
    EXPECT_EQ(live(), 1u);

    mSound->fadeRequest(r, -1, -1, 0);  // at once
    run(100);
    EXPECT_EQ(live(), 0u);
}

TEST_F(StreamPath, FadeInFromSilenceAndFadeToPercentOfTheRequest) {
    music("bgm/m3", 96000);
    StreamRecordDesc in = start(1);
    in.set(68, 400, 4).setF(36, -6.0f);
    StreamRecordDesc toHalf = start(5);
    toHalf.set(8, 9, 4).set(68, 0, 4).setF(36, 50.0f).setF(40, 100.0f).setF(100, 0.0f);
    toHalf.set(16, 0, 1);
    rSoundStreamRequest* r = request({"bgm\\m3"}, {in, toHalf});
    post(r, 1);
    run(60);
    EXPECT_EQ(voice()->mFadeState, StreamVoice::FADE_IN);
    EXPECT_LT(voice()->mVolume, 0.2f);
    run(600);
    EXPECT_EQ(voice()->mFadeState, StreamVoice::FADE_NONE);
    EXPECT_NEAR(voice()->mVolume, 0.501f, 0.01f);

    // Kind 9 with 50 %: half of the starting record's -6 dB. The key of
    // record 5 is any voice of the request.
    post(r, 5);
    run(20);
    EXPECT_NEAR(voice()->mVolume, 0.2506f, 0.01f);
}

TEST_F(StreamPath, APreparedVoiceWaitsForItsResume) {
    music("bgm/m4", 96000);
    StreamRecordDesc prepared = start(1);
    prepared.set(8, 10, 4);
    StreamRecordDesc resume = start(2);
    resume.set(8, 11, 4);
    rSoundStreamRequest* r = request({"bgm\\m4"}, {prepared, resume});
    post(r, 1);
    run(200);
    ASSERT_EQ(voice()->mState, Voice::STATE_PREPARED);
    EXPECT_FALSE(voice()->mFlags & Voice::FLAG_PLAYING);
    EXPECT_TRUE(voice()->streamNative()->isReady()) << "primed while prepared";
    EXPECT_LT(level(50), 1e-4f);
    post(r, 2);
    run(100);
    EXPECT_EQ(voice()->mState, Voice::STATE_ACTIVE);
    EXPECT_GT(level(40), 0.05f);
}

TEST_F(StreamPath, StartPositionsOutsideTheSoundAndMissingMusic) {
    music("bgm/m5", 24000, {"Ver=0001", "LoopStart=4800", "LoopEnd=19200"});
    music("bgm/m6", 24000);
    rSoundStreamRequest* r = request({"bgm\\m5", "bgm\\m6", "bgm\\none"}, {start(1, 0), start(2, 1), start(3, 2)});
    struct Case {
        s32 number;
        u32 startPos;
        u32 expect;
    } cases[] = {{1, 20000, 4800}, {2, 30000, 0}, {1, 10000, 10000}};
    for (const Case& c : cases) {
        const u32 param[5] = {c.startPos, 0, 0, 0, 0};
        post(r, c.number);
        ASSERT_TRUE(mSound->postStream(r, c.number, -1, param, false, 6, 26, nullptr, nullptr, 0));
        run(60);
        EXPECT_EQ(voice()->mStartPos, c.expect) << c.number << " " << c.startPos;
        mSound->stopStream(r, -1, -1, false);
        run(100);
        ASSERT_EQ(live(), 0u);
    }
    // No file behind the source: the voice fails to load and is freed.
    post(r, 3);
    run(100);
    EXPECT_EQ(live(), 0u);
    EXPECT_LT(level(50), 1e-4f);
}

TEST_F(StreamPath, TakeoverFadesTheOlderVoiceOut) {
    music("bgm/m7", 96000);
    StreamRecordDesc one = start(1);
    // One voice of key 7; a new start of equal priority takes its place.
    one.set(28, 1, 1).set(25, 1, 1).set(72, 300, 4).set(16, 1, 1).set(18, 7, 2);
    rSoundStreamRequest* r = request({"bgm\\m7"}, {one});
    post(r, 1);
    run(100);
    StreamVoice* first = voice(0);
    ASSERT_TRUE(first->mFlags & Voice::FLAG_PLAYING);
    post(r, 1);
    run(100);
    EXPECT_TRUE(first->mFadingOut);
    EXPECT_EQ(first->mFadeState, StreamVoice::FADE_OUT_STOP);
    EXPECT_EQ(live(), 2u);
    run(400);
    EXPECT_EQ(live(), 1u) << "the first has faded out";
}

TEST_F(StreamPath, TheMeterTellsWhetherAStreamIsAudible) {
    music("bgm/m8", 96000, {"Ver=0001"}, 24000);  // half a second of tone, then silence
    rSoundStreamRequest* r = request({"bgm\\m8"}, {start(1)});
    // A parameter queued behind the play in the same frame reaches the voice
    // while it is set up.
    const u32 on[5] = {1, 0, 0, 0, 0};
    post(r, 1);
    ASSERT_TRUE(mSound->postStream(r, 1, -1, on, false, 6, 48, nullptr, nullptr, 0));
    step();
    ASSERT_EQ(live(), 1u);
    EXPECT_EQ(voice()->mMeterOn, 1u);
    EXPECT_EQ(voice()->streamNative()->isAudible(*voice()), -1) << "before the first block";
    run(400);
    EXPECT_EQ(voice()->streamNative()->isAudible(*voice()), 1);
    // The meter hears the music itself: 0.3 s into its silent part it is
    // below the threshold (-96 dB, the default, is a level nothing is below).
    mSound->setStreamSilentDetectThreshold(-60.0f);
    run(600);
    ASSERT_EQ(live(), 1u);
    EXPECT_EQ(voice()->streamNative()->isAudible(*voice()), 0);
}

// A stream asked for pitch shifting sends through one of the output
// layer's shifters, which takes the voice's pitch while the source plays at
// its own speed; a stereo stream is mixed down into the shifter's one
// channel and heard; freed voices leave the shifters free.
TEST_F(StreamPath, StreamsTakeTheirPitchThroughAPitchShifter) {
    cSoundSngwWriter::Desc d;
    d.mChannels = 1;
    std::vector<s16> pcm(96000);
    for (u32 i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<s16>(12000.0 * std::sin(2 * M_PI * 220.0 * i / 48000.0));
    std::vector<u8> bytes;
    ASSERT_TRUE(cSoundSngwWriter::write(d, pcm.data(), static_cast<u32>(pcm.size()), &bytes));
    ASSERT_TRUE(mTree.write("bgm/mono", "sngw", bytes));
    music("bgm/stereo", 96000);
    rSoundStreamRequest* r = request({"bgm\\mono", "bgm\\stereo"}, {start(1, 0), start(2, 1)});
    const u32 shift[5] = {1, 0, 0, 0, 0};

    post(r, 1);
    ASSERT_TRUE(mSound->postStream(r, 1, -1, shift, false, 6, 47, nullptr, nullptr, 0));
    step();
    ASSERT_EQ(live(), 1u);
    const s32 p = voice()->streamNative()->getPitchShift();
    ASSERT_GE(p, 0);
    ASSERT_NE(layer()->getPitchShiftMix(p), nullptr);
    mSound->shiftStreamPitch(r, 1, -1, 300, false);
    run(400);
    EXPECT_EQ(layer()->getPitchShifter(p)->getCents(), 300);
    EXPECT_GT(layer()->getPitchShifter(p)->getBlockCount(), 0u) << "the music runs through the shifter";
    EXPECT_GT(level(100), 0.0f) << "and is heard";

    // The stereo stream takes a second shifter and is heard through it.
    mSound->stopAllStream();
    run(2000);
    ASSERT_EQ(live(), 0u);
    post(r, 2);
    ASSERT_TRUE(mSound->postStream(r, 2, -1, shift, false, 6, 47, nullptr, nullptr, 0));
    run(50);  // until the load thread has bound it
    ASSERT_EQ(live(), 1u);
    ASSERT_EQ(voice()->mChannels, 2u);
    const s32 q = voice()->streamNative()->getPitchShift();
    ASSERT_GE(q, 0);
    mSound->shiftStreamPitch(r, 2, -1, -200, false);
    const u32 before = layer()->getPitchShifter(q)->getBlockCount();
    run(400);
    EXPECT_EQ(layer()->getPitchShifter(q)->getCents(), -200);
    EXPECT_GT(layer()->getPitchShifter(q)->getBlockCount(), before) << "the mixed-down music runs through it";
    EXPECT_GT(level(100), 0.0f) << "and is heard";

    // Once the voices are gone every shifter can be had again.
    mSound->stopAllStream();
    run(2000);
    ASSERT_EQ(live(), 0u);
    std::vector<s32> got;
    for (u32 i = 0; i < 4; ++i) got.push_back(layer()->attachPitchShift(1));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<s32>{0, 1, 2, 3}));
    EXPECT_EQ(layer()->attachPitchShift(1), -1);
    EXPECT_EQ(layer()->attachPitchShift(0), -1) << "no request, no shifter";
}

namespace {

// The frequency of the left channel of interleaved stereo by its rising
// zero crossings.
f64 leftFrequency(const std::vector<float>& c, size_t fromFrame, size_t frames) {
    size_t first = 0, last = 0, count = 0;
    for (size_t i = fromFrame + 1; i < fromFrame + frames && 2 * i < c.size(); ++i)
        if (c[2 * (i - 1)] < 0.0f && c[2 * i] >= 0.0f) {
            if (count == 0) first = i;
            last = i;
            ++count;
        }
    return count > 1 ? 48000.0 * static_cast<f64>(count - 1) / static_cast<f64>(last - first) : 0.0;
}

}  // namespace

// A 440 Hz mono stream whose pitch periods come with it, shifted up twelve
// semitones once it plays (a shift asked for while the shifter runs without
// one): what the null device renders is 880 Hz while the music keeps its
// speed. The shifter's one-channel submix takes the music's position
// from the start position on, so it reads the period of the part playing.
TEST_F(StreamPath, AnOctaveUpRenders880HzThroughTheMonoSubmix) {
    cSoundSngwWriter::Desc d;
    d.mChannels = 1;
    d.mComments = {"Ver=0001", "PeriodNum=3", "P=0,218", "P=96000,436", "P=192000,436"};
    std::vector<s16> pcm(192000);
    for (u32 i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<s16>(12000.0 * std::sin(2 * M_PI * 440.0 * i / 48000.0));
    std::vector<u8> bytes;
    ASSERT_TRUE(cSoundSngwWriter::write(d, pcm.data(), static_cast<u32>(pcm.size()), &bytes));
    ASSERT_TRUE(mTree.write("bgm/a440", "sngw", bytes));
    rSoundStreamRequest* r = request({"bgm\\a440"}, {start(1, 0)});
    const u32 shift[5] = {1, 0, 0, 0, 0};
    post(r, 1);
    ASSERT_TRUE(mSound->postStream(r, 1, -1, shift, false, 6, 47, nullptr, nullptr, 0));
    run(50);
    ASSERT_EQ(live(), 1u);
    mSound->shiftStreamPitch(r, 1, -1, 1200, false);
    const s32 p = voice()->streamNative()->getPitchShift();
    ASSERT_GE(p, 0);
    platform::audio::SubmixVoice* mix = layer()->getPitchShiftMix(p);
    ASSERT_NE(mix, nullptr);
    EXPECT_EQ(mix->channels(), 1u);
    sink()->clearCapture();
    run(1500);
    cSoundPitchShifter* shifter = layer()->getPitchShifter(p);
    EXPECT_EQ(shifter->getCents(), 1200);
    const std::vector<float> c = sink()->captured();
    ASSERT_GE(c.size(), 2u * 48000u);
    const f64 f = leftFrequency(c, 24000, 48000);
    EXPECT_NEAR(f, 880.0, 8.8) << "within 1 %";
    // About 1.5 s of the music has gone by at its own speed, and past the
    // two-second mark the shifter reads the second part's period.
    EXPECT_NEAR(static_cast<f64>(shifter->getPosition()), 1.55 * 48000.0, 0.1 * 48000.0);
    EXPECT_EQ(shifter->getPeriod(), 218u);
    run(1000);
    EXPECT_EQ(shifter->getPeriod(), 436u);
}

// The layer forgets its processors and destroys their submixes on the
// way down; made again, every submix runs the processor the layer hands
// out, and a reset processor starts silent again.
TEST_F(StreamPath, ForgottenShiftersAreMadeAgainWithTheirSubmixes) {
    sSound::NativeSystemXAudio2* l = layer();
    l->createPitchShifters(2);
    EXPECT_EQ(l->getPitchShiftMode(), 2u);
    cSoundPitchShifter* old = l->getPitchShifter(0);
    ASSERT_NE(old, nullptr);
    l->forgetPitchShifters();
    EXPECT_EQ(l->getPitchShifter(0), nullptr);
    EXPECT_EQ(l->getPitchShiftMode(), 0u);
    l->createPitchShifters(1);
    ASSERT_NE(l->getPitchShifter(0), nullptr);

    // A block through submix 0 reaches the processor the layer now holds.
    platform::audio::SourceVoice* v = l->createStreamSourceVoice(1, nullptr);
    ASSERT_NE(v, nullptr);
    platform::audio::Voice* to = l->getPitchShiftMix(0);
    ASSERT_TRUE(v->setOutputVoices(&to, 1));
    std::vector<u8> pcm(48000 * 2, 0x10);
    platform::audio::Buffer b;
    b.data = pcm.data();
    b.bytes = static_cast<u32>(pcm.size());
    ASSERT_TRUE(v->submitBuffer(b));
    v->start();
    sink()->render(4800);
    EXPECT_GT(l->getPitchShifter(0)->getBlockCount(), 0u);
    l->resetPitchShifter(0);
    EXPECT_EQ(l->getPitchShifter(0)->getBlockCount(), 0u);

    l->destroyPitchShiftMixes();
    for (s32 i = 0; i < 4; ++i) EXPECT_EQ(l->getPitchShiftMix(i), nullptr) << i;
    sink()->render(480);  // the source's send to the destroyed submix is gone
    l->destroySourceVoice(v);
}

// A processor takes a source only once the source can feed it: none at all
// is ready (the processor runs silent), a source that has not loaded is not,
// a stream's source is once its first use loaded it.
TEST_F(StreamPath, ASourceIsReadyForAShifterOnceItIsLoaded) {
    EXPECT_TRUE(sSound::NativeSystemXAudio2::isSourceReady(nullptr));
    rSoundSourceOggVorbis unloaded;
    EXPECT_FALSE(sSound::NativeSystemXAudio2::isSourceReady(&unloaded));
    music("bgm/m1", 4800);
    rSoundStreamRequest* r = request({"bgm\\m1"}, {start(1)});
    const rSoundSource* source = r->getSource(0);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->isLoaded());
    EXPECT_TRUE(sSound::NativeSystemXAudio2::isSourceReady(source));
}

}  // namespace stream_path_test
