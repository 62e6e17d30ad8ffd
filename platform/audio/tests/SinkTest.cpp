#include "platform/audio/Sink.h"

#include "platform/audio/NullSink.h"
#include "platform/audio/SdlSink.h"
#include "platform/audio/Wav.h"
#include "platform/audio/tests/AudioTestSupport.h"
#include "platform/time/Clock.h"
#include "testing/Eventually.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>

using namespace audio_test;

namespace {

// Sets environment variables for one test and takes them back.
class Env {
public:
    void set(const char* name, const char* value) {
        mNames.push_back(name);
        setenv(name, value, 1);
    }
    ~Env() {
        for (const char* n : mNames) unsetenv(n);
    }

private:
    std::vector<const char*> mNames;
};

TEST(AudioSink, SettingsChooseTheSinkAndItsChannels) {
    Env env;
    env.set("QEL_AUDIO_CHANNELS", "6");
    std::unique_ptr<Sink> sink = createSinkFromSettings();
    ASSERT_NE(sink, nullptr);
    EXPECT_STREQ(sink->name(), "null");
    uint32_t n = 0;
    EXPECT_TRUE(sink->probe(&n));
    EXPECT_EQ(n, 6u);
}

TEST(AudioSink, SettingsOutOfRangeFallBackWithAMessage) {
    struct Case {
        const char* backend;
        const char* channels;
        const char* message;
    };
    const Case cases[] = {
        {"null", "12", "channels=12"}, {"null", "0", "channels=0"},           {"null", "two", "channels=two"},
        {"null", "4x", "channels=4x"}, {"speakers", "2", "backend=speakers"},
    };
    for (const Case& c : cases) {
        Env env;
        env.set("QEL_AUDIO_BACKEND", c.backend);
        env.set("QEL_AUDIO_CHANNELS", c.channels);
        testing::internal::CaptureStderr();
        std::unique_ptr<Sink> sink = createSinkFromSettings();
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(sink, nullptr);
        EXPECT_STREQ(sink->name(), "null");
        uint32_t n = 0;
        EXPECT_TRUE(sink->probe(&n));
        EXPECT_EQ(n, 2u) << c.channels;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

TEST(AudioSink, NullSinkWritesWhatItRendered) {
    testing_fs::TempTree tree;
    NullGraph g(6, 6);
    SourceVoice* src = g.engine->createSourceVoice(mono16());
    float m[6] = {0, 0, 0, 0, 0.25f, 0};
    ASSERT_TRUE(src->setOutputMatrix(g.master, 1, 6, m));
    const std::vector<uint8_t> pcm = pcm16(sine16(1000, 300.0, 0.5));
    src->submitBuffer(wholeBuffer(pcm));
    src->start();
    EXPECT_EQ(g.sink->render(1000), 1000u);
    EXPECT_EQ(g.sink->capturedFrames(), 1000u);
    const std::string path = tree.path("six.wav");
    ASSERT_TRUE(g.sink->writeWav(path.c_str()));
    const Wav w = readWav(path);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.channels, 6u);
    EXPECT_EQ(w.factFrames, 1000u);
    EXPECT_EQ(w.samples, g.sink->captured());
    EXPECT_FALSE(g.sink->writeWav(tree.path("missing/folder.wav").c_str()));
    // Rendering without keeping: the engine moves on, nothing is added.
    g.sink->setCapture(false);
    EXPECT_EQ(g.sink->render(480), 480u);
    EXPECT_EQ(g.sink->capturedFrames(), 1000u);
    EXPECT_EQ(src->state().buffersQueued, 0u) << "the whole buffer was read";
    EXPECT_FALSE(writeFloatWav(path.c_str(), nullptr, 4, 2, 48000));
}

// SDL's disk driver writes what its callback got into a file: the same
// graph rendered by the null sink gives the same samples.
class EndSignal : public VoiceCallback {
public:
    void onStreamEnd() override {
        std::lock_guard<std::mutex> lock(mMutex);
        mEnded = true;
        mCv.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(mMutex);
        mCv.wait(lock, [&] { return mEnded; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mCv;
    bool mEnded = false;
};

// A null sink that records to a file plays like a device: once open it
// renders by the clock on its own, so a sound reaches its end without
// anyone rendering, and closing the device writes everything to the file.
TEST(AudioSink, NullSinkRecordingToAFilePlaysInRealTimeAndWritesAtClose) {
    testing_fs::TempTree tree;
    const std::string path = tree.path("played.wav");
    Env env;
    env.set("QEL_AUDIO_WAV", path.c_str());
    std::unique_ptr<Sink> made = createSinkFromSettings();
    auto* sink = dynamic_cast<NullSink*>(made.get());
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(sink->recordPath(), path);
    std::unique_ptr<Engine> engine = Engine::create(std::move(made));
    ASSERT_NE(engine, nullptr);
    MasteringVoice* master = engine->createMasteringVoice(2);
    ASSERT_NE(master, nullptr);
    EndSignal ended;
    SourceVoice* src = engine->createSourceVoice(mono16(), 2.0f, &ended);
    float m[2] = {0.5f, 0.25f};
    ASSERT_TRUE(src->setOutputMatrix(master, 1, 2, m));
    const std::vector<uint8_t> pcm = pcm16(sine16(4800, 1000.0, 0.8));
    src->submitBuffer(wholeBuffer(pcm));
    src->start();
    ended.wait();  // the clock-driven rendering reached the end of the sound
    // (within its last quantum, which the device then takes in full).
    ASSERT_TRUE(testing_wait::eventually([&] { return sink->capturedFrames() >= 4800u + 480u; }));
    engine.reset();
    const Wav w = readWav(path);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.channels, 2u);
    ASSERT_GE(w.factFrames, 4800u);
    float peak[2] = {0.0f, 0.0f};
    for (size_t f = 0; f < w.factFrames; ++f)
        for (size_t c = 0; c < 2; ++c) peak[c] = std::max(peak[c], std::fabs(w.samples[2 * f + c]));
    EXPECT_NEAR(peak[0], 0.4f, 0.01f);
    EXPECT_NEAR(peak[1], 0.2f, 0.01f);
}

// A null sink set to real time without a file plays like a device and
// keeps nothing: on the manual clock a tenth of a second passes and a
// sound of that length reaches its end with nobody rendering. Without the
// setting (or with a value it does not know, which it names) it renders
// only on demand.
TEST(AudioSink, NullSinkInRealTimeEndsItsSoundsByTheClockAndKeepsNothing) {
    struct Case {
        const char* value;
        bool realTime;
        const char* message;
    };
    const Case cases[] = {{nullptr, false, nullptr}, {"off", false, nullptr}, {"yes", false, "realtime=yes"}};
    for (const Case& c : cases) {
        Env env;
        if (c.value) env.set("QEL_AUDIO_REALTIME", c.value);
        testing::internal::CaptureStderr();
        std::unique_ptr<Sink> made = createSinkFromSettings();
        const std::string err = testing::internal::GetCapturedStderr();
        auto* sink = dynamic_cast<NullSink*>(made.get());
        ASSERT_NE(sink, nullptr);
        EXPECT_EQ(sink->playsInRealTime(), c.realTime) << (c.value ? c.value : "(none)");
        if (c.message) {
            EXPECT_NE(err.find(c.message), std::string::npos) << err;
        }
    }

    platform::ManualClock clock(1000);
    platform::installClock(&clock);
    Env env;
    env.set("QEL_AUDIO_REALTIME", "on");
    std::unique_ptr<Sink> made = createSinkFromSettings();
    auto* sink = dynamic_cast<NullSink*>(made.get());
    ASSERT_NE(sink, nullptr);
    EXPECT_TRUE(sink->playsInRealTime());
    EXPECT_TRUE(sink->recordPath().empty());
    std::unique_ptr<Engine> engine = Engine::create(std::move(made));
    ASSERT_NE(engine, nullptr);
    MasteringVoice* master = engine->createMasteringVoice(2);
    ASSERT_NE(master, nullptr);
    EndSignal ended;
    SourceVoice* src = engine->createSourceVoice(mono16(), 2.0f, &ended);
    float m[2] = {0.5f, 0.5f};
    ASSERT_TRUE(src->setOutputMatrix(master, 1, 2, m));
    const std::vector<uint8_t> pcm = pcm16(sine16(2400, 1000.0, 0.8));
    src->submitBuffer(wholeBuffer(pcm));
    src->start();
    clock.advanceMs(100);
    ended.wait();  // the pacer rendered the 50 ms sound to its end
    EXPECT_EQ(sink->capturedFrames(), 0u);
    engine.reset();
    platform::installClock(nullptr);
}

// The recording ends at the close, not where the rendering had got to: on
// the manual clock half a second passes and the device closes at once,
// before its thread need have rendered anything, and the file still holds
// the whole half second with the sound in it.
TEST(AudioSink, NullSinkRecordingHoldsEverythingUpToTheClose) {
    testing_fs::TempTree tree;
    const std::string path = tree.path("closed.wav");
    platform::ManualClock clock(1000);
    platform::installClock(&clock);
    auto sink = std::make_unique<NullSink>();
    sink->recordTo(path);
    std::unique_ptr<Engine> engine = Engine::create(std::move(sink));
    ASSERT_NE(engine, nullptr);
    MasteringVoice* master = engine->createMasteringVoice(2);
    ASSERT_NE(master, nullptr);
    SourceVoice* src = engine->createSourceVoice(mono16(), 2.0f, nullptr);
    float m[2] = {0.5f, 0.5f};
    ASSERT_TRUE(src->setOutputMatrix(master, 1, 2, m));
    const std::vector<uint8_t> pcm = pcm16(sine16(4800, 1000.0, 0.8));
    src->submitBuffer(wholeBuffer(pcm));
    src->start();
    clock.advanceMs(500);
    engine.reset();
    platform::installClock(nullptr);
    const Wav w = readWav(path);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.factFrames, 24000u);
    float peak = 0.0f;
    for (float s : w.samples) peak = std::max(peak, std::fabs(s));
    EXPECT_NEAR(peak, 0.4f, 0.01f);
}

void buildGraph(Engine& engine, MasteringVoice* master, VoiceCallback* callback, const std::vector<uint8_t>& pcm) {
    SubmixVoice* mix = engine.createSubmixVoice(2, 1);
    SourceVoice* src = engine.createSourceVoice(mono16(), 2.0f, callback);
    Voice* to[] = {mix};
    src->setOutputVoices(to, 1);
    float pan[2] = {0.9f, 0.3f};
    src->setOutputMatrix(mix, 1, 2, pan);
    float m[4] = {1.0f, 0.0f, 0.5f, 0.5f};
    mix->setOutputMatrix(master, 2, 2, m);
    src->setFrequencyRatio(1.25f);
    src->submitBuffer(wholeBuffer(pcm));
    src->start();
}

TEST(AudioSink, SdlDiskOutputMatchesTheNullRender) {
    testing_fs::TempTree tree;
    const std::string file = tree.path("disk.raw");
    Env env;
    env.set("SDL_AUDIODRIVER", "disk");
    env.set("SDL_DISKAUDIOFILE", file.c_str());
    env.set("SDL_DISKAUDIODELAY", "0");
    // A cosine: the first frame is not silent, so the silence the device
    // pulled before the engine started is told from the signal.
    std::vector<int16_t> cosine(24000);
    for (size_t i = 0; i < cosine.size(); ++i) cosine[i] = static_cast<int16_t>(lrint(0.7 * 32767.0 * cos(i * 0.07)));
    const std::vector<uint8_t> pcm = pcm16(cosine);
    {
        std::unique_ptr<Sink> sdl = createSdlSink();
        ASSERT_NE(sdl, nullptr) << "SDL audio with the disk driver";
        EXPECT_STREQ(sdl->name(), "sdl");
        std::unique_ptr<Engine> engine = Engine::create(std::move(sdl));
        EndSignal end;
        // Stopped until the graph is whole, so the file starts with it.
        engine->stop();
        MasteringVoice* master = engine->createMasteringVoice(2);
        ASSERT_NE(master, nullptr);
        buildGraph(*engine, master, &end, pcm);
        engine->start();
        end.wait();
        engine->destroyVoice(master);  // closes the device: the file is complete
    }
    const std::string raw = testing_fs::TempTree::readAbsolute(file);
    const size_t frames = raw.size() / 8;
    ASSERT_GE(frames, 24000u / 1.25);

    NullGraph g(2);
    buildGraph(*g.engine, g.master, nullptr, pcm);
    const std::vector<float> expected = g.render(static_cast<uint32_t>(frames));
    size_t silentLead = 0;
    while (silentLead < frames && raw.compare(silentLead * 8, 8, std::string(8, '\0')) == 0) ++silentLead;
    ASSERT_LT(silentLead, frames);
    size_t mismatches = 0;
    for (size_t f = 0; f + silentLead < frames; ++f) {
        for (int c = 0; c < 2; ++c) {
            const uint32_t bits = le32(raw, (f + silentLead) * 8 + c * 4);
            float v;
            memcpy(&v, &bits, 4);
            mismatches += v != expected[f * 2 + c];
        }
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_NE(peak(expected, 2, 0, 0, 1000), 0.0f);
}

TEST(AudioSink, SdlChosenBySettingsWhenLinked) {
    testing_fs::TempTree tree;
    Env env;
    env.set("SDL_AUDIODRIVER", "disk");
    env.set("SDL_DISKAUDIOFILE", tree.path("x.raw").c_str());
    env.set("QEL_AUDIO_BACKEND", "sdl");
    std::unique_ptr<Sink> sink = createSinkFromSettings();
    ASSERT_NE(sink, nullptr);
    EXPECT_STREQ(sink->name(), "sdl");
}

}  // namespace
