/*
 * Builds small voice graphs and pulls frames from them on demand, so that output can be compared
 * with values worked out by hand. The usual path is to create a source voice, submit a buffer,
 * start the voice and then render; the samples, the recorded callbacks and the queue state are
 * what gets checked. Routing has to be in place before a send matrix is set. The pcm vectors stay
 * alive in the test while the voices play them. The fault settings are shared beyond a single
 * graph, so the test that changes them also restores them.
 */
#include "platform/audio/Engine.h"

#include "platform/audio/Faults.h"
#include "platform/audio/tests/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>

using namespace audio_test;

namespace {

// A sine through three submix stages (as group, main and final mix) comes
// out at the product of the matrix gains, on the channels they name.
TEST(AudioGraph, SineThroughStagesComesOutAtMatrixGains) {
    testing_fs::TempTree tree;
    NullGraph g(2);
    ASSERT_NE(g.master, nullptr);
    // The second argument is the stage. Sends must go to a higher one, so the chain runs 2, 3, 4;
    // RoutingRules shows a send to a lower stage being refused.
    SubmixVoice* finalMix = g.engine->createSubmixVoice(6, 4);
    SubmixVoice* mainMix = g.engine->createSubmixVoice(6, 3);
    SubmixVoice* group = g.engine->createSubmixVoice(6, 2);
    ASSERT_TRUE(finalMix && mainMix && group);
    Voice* toMain[] = {mainMix};
    Voice* toFinal[] = {finalMix};
    // Routes come before matrices: setOutputMatrix fails for a voice that is not currently a
    // destination.
    ASSERT_TRUE(group->setOutputVoices(toMain, 1));
    ASSERT_TRUE(mainMix->setOutputVoices(toFinal, 1));

    // group -> main: identity; main -> final: channel 2 (centre) x 0.5;
    // final -> device: centre to both sides at 0.7079.
    float identity[36] = {};
    // A matrix is stored by destination row, so a gain sits at destination * sourceChannels +
    // source. With 6 sources, fold[1 * 6 + 2] below is entry 8: centre into the right side.
    for (int i = 0; i < 6; ++i) identity[i * 6 + i] = 1.0f;
    ASSERT_TRUE(group->setOutputMatrix(mainMix, 6, 6, identity));
    float half[36] = {};
    half[2 * 6 + 2] = 0.5f;
    ASSERT_TRUE(mainMix->setOutputMatrix(finalMix, 6, 6, half));
    float fold[12] = {};
    fold[0 * 6 + 2] = 0.7079458f;
    fold[1 * 6 + 2] = 0.7079458f;
    ASSERT_TRUE(finalMix->setOutputMatrix(g.master, 6, 2, fold));

    SourceVoice* src = g.engine->createSourceVoice(mono16());
    ASSERT_NE(src, nullptr);
    Voice* toGroup[] = {group};
    ASSERT_TRUE(src->setOutputVoices(toGroup, 1));
    float toCentre[6] = {0, 0, 0.8f, 0, 0, 0};  // 6 destination rows of 1 source channel
    ASSERT_TRUE(src->setOutputMatrix(group, 1, 6, toCentre));
    const std::vector<uint8_t> pcm = pcm16(sine16(9600, 1000.0, 0.5));
    ASSERT_TRUE(src->submitBuffer(wholeBuffer(pcm)));
    src->start();

    uint32_t channels = 0;
    const std::vector<float> out = renderThroughWav(g, 9600, tree, &channels);
    ASSERT_EQ(channels, 2u);
    ASSERT_EQ(out.size(), 9600u * 2);
    // 0.5 (sine) x 0.8 x 0.5 x 0.7079458 is about 0.1416. The group's identity matrix contributes
    // a factor of 1.
    const float expected = 0.5f * 0.8f * 0.5f * 0.7079458f;
    EXPECT_NEAR(peak(out, 2, 0, 0, 9600), expected, 2e-4f);
    EXPECT_NEAR(peak(out, 2, 1, 0, 9600), expected, 2e-4f);
    // Sample by sample: the source times the gains.
    const std::vector<int16_t> s = sine16(9600, 1000.0, 0.5);
    // A peak would also accept a delayed signal. Tying output frame f to input sample f shows that
    // the three submix stages add no latency.
    for (uint32_t f = 0; f < 9600; f += 97) EXPECT_NEAR(out[f * 2], s[f] / 32768.0f * 0.8f * 0.5f * 0.7079458f, 1e-6f);
}

// A buffer with a loop region plays it loopCount more times.
TEST(AudioGraph, LoopRegionRepeats) {
    NullGraph g(1, 1);
    Recorder rec;
    SourceVoice* src = g.engine->createSourceVoice(mono16(), 2.0f, &rec);
    ASSERT_NE(src, nullptr);
    std::vector<int16_t> ramp(300);
    // Each frame has its own value, up to 29900, which still fits 16 bits, so an output sample
    // tells which source frame it came from.
    for (int i = 0; i < 300; ++i) ramp[i] = static_cast<int16_t>(i * 100);
    const std::vector<uint8_t> pcm = pcm16(ramp);
    Buffer b = wholeBuffer(pcm, kEndOfStream, &rec);
    // Frames 100 to 199 play once in passing and twice more: 300 + 2 x 100 = 500 frames of sound,
    // then 460 of silence in the 960 rendered.
    b.loopBegin = 100;
    b.loopLength = 100;
    b.loopCount = 2;
    ASSERT_TRUE(src->submitBuffer(b));
    src->start();
    const std::vector<float> out = g.render(960);

    std::vector<int> expected;
    for (int i = 0; i < 200; ++i) expected.push_back(i);
    for (int r = 0; r < 2; ++r)
        for (int i = 100; i < 200; ++i) expected.push_back(i);
    for (int i = 200; i < 300; ++i) expected.push_back(i);
    for (size_t f = 0; f < expected.size(); ++f) ASSERT_FLOAT_EQ(out[f], expected[f] * 100 / 32768.0f) << "frame " << f;
    for (size_t f = expected.size(); f < 960; ++f) ASSERT_EQ(out[f], 0.0f);
    // The two L entries match the two repeats; the buffer starts and ends just once, however often
    // it loops.
    EXPECT_EQ(rec.kinds(), "SLLEX");
}

TEST(AudioGraph, EndlessLoopKeepsPlaying) {
    NullGraph g(1, 1);
    SourceVoice* src = g.engine->createSourceVoice(mono16());
    std::vector<int16_t> ones(100, 16384);
    const std::vector<uint8_t> pcm = pcm16(ones);
    Buffer b = wholeBuffer(pcm);
    // Only the count is set, with the loop region left as wholeBuffer made it. The 100 frames must
    // fill 48000, which takes 480 passes.
    b.loopCount = kLoopInfinite;
    ASSERT_TRUE(src->submitBuffer(b));
    src->start();
    const std::vector<float> out = g.render(48000);
    // Steps of 111 move the place within the 100-frame loop by 11, which shares no factor with
    // 100, so every loop position is visited, the seam included.
    for (size_t f = 0; f < out.size(); f += 111) ASSERT_EQ(out[f], 0.5f);
    // A buffer counts as queued until it ends, and this one never does.
    EXPECT_EQ(src->state().buffersQueued, 1u);
}

// Callbacks run on the thread that renders, after the quantum.
TEST(AudioGraph, BufferEndCallbackRunsOnProcessingThread) {
    NullGraph g(2);
    Recorder rec;
    SourceVoice* src = g.engine->createSourceVoice(mono16(), 2.0f, &rec);
    const std::vector<uint8_t> a = pcm16(sine16(700, 440.0, 0.3));
    const std::vector<uint8_t> b = pcm16(sine16(700, 440.0, 0.3));
    // Only the addresses matter: they are distinct context pointers that show which buffer an
    // event belongs to.
    int ca = 1, cb = 2;
    // With no end-of-stream flag on the first buffer, the X appears only after the second: SESEX.
    ASSERT_TRUE(src->submitBuffer(wholeBuffer(a, 0, &ca)));
    ASSERT_TRUE(src->submitBuffer(wholeBuffer(b, kEndOfStream, &cb)));
    src->start();
    std::thread::id processing;
    // Rendering on a thread of its own makes the two ids differ, so a callback run on the test's
    // thread would be noticed. The join must come before processing and the entries are read.
    std::thread worker([&] {
        processing = std::this_thread::get_id();
        g.sink->render(4800);
    });
    worker.join();
    const std::vector<Recorder::Entry> e = rec.entries();
    ASSERT_EQ(rec.kinds(), "SESEX");
    EXPECT_EQ(e[1].context, &ca);
    EXPECT_EQ(e[3].context, &cb);
    for (const Recorder::Entry& x : e) {
        EXPECT_EQ(x.thread, processing);
        EXPECT_NE(x.thread, std::this_thread::get_id());
    }
    EXPECT_EQ(src->state().buffersQueued, 0u);
}

// At ratio 2.0 a buffer lasts half as long.
TEST(AudioGraph, RatioTwoHalvesTheDuration) {
    NullGraph g(1, 1);
    Recorder rec;
    SourceVoice* src = g.engine->createSourceVoice(mono16(), 2.0f, &rec);
    const std::vector<uint8_t> pcm = pcm16(std::vector<int16_t>(4800, 8192));
    ASSERT_TRUE(src->submitBuffer(wholeBuffer(pcm)));
    src->setFrequencyRatio(2.0f);
    EXPECT_EQ(src->frequencyRatio(), 2.0f);
    src->start();
    const std::vector<float> out = g.render(4800);
    size_t sounding = 0;
    // Counting non-zero samples measures the duration because the source is a constant level
    // without zero crossings: 4800 frames at ratio 2 give 2400, give or take one at the end.
    for (float v : out) sounding += v != 0.0f;
    EXPECT_NEAR(static_cast<double>(sounding), 2400.0, 1.0);
    // The buffer has ended within the first half.
    EXPECT_EQ(rec.kinds(), "SEX");
    // Ratios beyond the voice's limit are clamped to it.
    src->setFrequencyRatio(8.0f);
    EXPECT_EQ(src->frequencyRatio(), 2.0f);
    // Zero is raised to the minimum ratio, so the voice cannot be made to stand still this way;
    // stop() does that.
    src->setFrequencyRatio(0.0f);
    EXPECT_EQ(src->frequencyRatio(), kMinFrequencyRatio);
}

TEST(AudioGraph, SamplesOfEveryWidthReadAsTheSameLevel) {
    struct Case {
        uint32_t bits;
        bool isFloat;
        std::vector<uint8_t> bytes;  // one frame of +0.5
    };
    float half = 0.5f;
    std::vector<uint8_t> fbytes(4);
    memcpy(fbytes.data(), &half, 4);
    // Little-endian encodings of one half. 8-bit samples are unsigned around 128, so 192 is (192 -
    // 128) / 128; the signed ones are a quarter of their whole range, such as 0x4000 / 32768.
    // Since 0.5 is exact in binary, the check below needs no tolerance.
    const Case cases[] = {
        {8, false, {192}},
        {16, false, {0x00, 0x40}},
        {24, false, {0x00, 0x00, 0x40}},
        {32, false, {0x00, 0x00, 0x00, 0x40}},
        {32, true, fbytes},
    };
    for (const Case& c : cases) {
        NullGraph g(1, 1);
        Format f;
        f.channels = 1;
        f.bitsPerSample = c.bits;
        f.isFloat = c.isFloat;
        SourceVoice* src = g.engine->createSourceVoice(f);
        ASSERT_NE(src, nullptr) << c.bits;
        ASSERT_TRUE(src->submitBuffer(wholeBuffer(c.bytes)));
        src->start();
        EXPECT_EQ(g.render(2)[0], 0.5f) << c.bits << (c.isFloat ? " float" : "");
    }
}

TEST(AudioGraph, StoppedEngineAndStoppedVoiceStandStill) {
    NullGraph g(1, 1);
    SourceVoice* src = g.engine->createSourceVoice(mono16());
    std::vector<int16_t> ramp(960);
    // The value equals the frame index, so one output sample reveals the read position.
    for (int i = 0; i < 960; ++i) ramp[i] = static_cast<int16_t>(i);
    const std::vector<uint8_t> pcm = pcm16(ramp);
    ASSERT_TRUE(src->submitBuffer(wholeBuffer(pcm)));
    src->start();
    g.engine->stop();
    // The stopped engine gives silence without consuming the buffer: after the restart, sample 10
    // is still source frame 10.
    EXPECT_EQ(peak(g.render(480), 1, 0, 0, 480), 0.0f);
    g.engine->start();
    EXPECT_EQ(g.render(480)[10], 10 / 32768.0f);
    src->stop();
    EXPECT_EQ(peak(g.render(480), 1, 0, 0, 480), 0.0f);
    src->start();
    // The first 480 frames were played before the voice stopped and the silent stretch used up
    // none, so sample 10 is now frame 480 + 10 = 490.
    EXPECT_EQ(g.render(480)[10], 490 / 32768.0f);
}

TEST(AudioGraph, BadBuffersAreRefused) {
    NullGraph g(2);
    SourceVoice* src = g.engine->createSourceVoice(mono16());
    const std::vector<uint8_t> pcm = pcm16(std::vector<int16_t>(100, 1));
    struct Case {
        const char* what;
        Buffer b;
    };
    // Starts from a valid buffer of 100 frames (200 bytes) and applies one change, so a refusal
    // can only come from that change. For example, 50 + 51 = 101 frames runs one past the end.
    auto with = [&](auto change) {
        Buffer b = wholeBuffer(pcm);
        change(b);
        return b;
    };
    const Case cases[] = {
        {"no data", with([](Buffer& b) { b.data = nullptr; })},
        {"no bytes", with([](Buffer& b) { b.bytes = 0; })},
        {"half a frame", with([](Buffer& b) { b.bytes = 199; })},
        {"play begin past the end", with([](Buffer& b) { b.playBegin = 100; })},
        {"play region past the end", with([](Buffer& b) { b.playBegin = 50, b.playLength = 51; })},
        {"loop without a count", with([](Buffer& b) { b.loopLength = 10; })},
        {"loop count 256", with([](Buffer& b) { b.loopCount = 256, b.loopLength = 10; })},
        {"loop before the play region", with([](Buffer& b) { b.playBegin = 20, b.loopBegin = 10, b.loopCount = 1; })},
        {"loop past the play region",
         with([](Buffer& b) { b.playLength = 50, b.loopBegin = 40, b.loopLength = 20, b.loopCount = 1; })},
    };
    for (const Case& c : cases) EXPECT_FALSE(src->submitBuffer(c.b)) << c.what;
    // The voice is not started and nothing renders, so no buffer leaves the queue. That all these
    // fit also shows that the refused buffers above took no slot.
    for (uint32_t i = 0; i < kMaxQueuedBuffers; ++i) ASSERT_TRUE(src->submitBuffer(wholeBuffer(pcm)));
    EXPECT_FALSE(src->submitBuffer(wholeBuffer(pcm))) << "queue full";
}

TEST(AudioGraph, RoutingRules) {
    NullGraph g(2);
    SubmixVoice* low = g.engine->createSubmixVoice(2, 1);
    SubmixVoice* high = g.engine->createSubmixVoice(2, 2);
    SourceVoice* src = g.engine->createSourceVoice(mono16());
    Voice* up[] = {high};
    Voice* down[] = {low};
    Voice* twice[] = {high, high};
    Voice* toSource[] = {src};
    // This replaces the send to the mastering voice that a new submix voice begins with, which is
    // why the matrix for g.master is refused further down.
    EXPECT_TRUE(low->setOutputVoices(up, 1));
    EXPECT_FALSE(high->setOutputVoices(down, 1)) << "to a lower stage";
    EXPECT_FALSE(low->setOutputVoices(twice, 2)) << "one destination twice";
    EXPECT_FALSE(low->setOutputVoices(toSource, 1)) << "to a source voice";
    Voice* toMaster[] = {g.master};
    EXPECT_FALSE(g.master->setOutputVoices(toMaster, 1));
    float m[4] = {1, 0, 0, 1};
    EXPECT_FALSE(low->setOutputMatrix(g.master, 2, 2, m)) << "not a destination any more";
    EXPECT_FALSE(low->setOutputMatrix(high, 1, 2, m)) << "wrong source channels";
    EXPECT_FALSE(low->setOutputMatrix(high, 2, 1, m)) << "wrong destination channels";
    // Succeeds only because the refused setOutputVoices calls left the existing route from low to
    // high as it was.
    EXPECT_TRUE(low->setOutputMatrix(high, 2, 2, m));
    // Destroying a destination drops the sends to it.
    g.engine->destroyVoice(high);
    // The count falls to 0: low is not sent back to the mastering voice by itself.
    EXPECT_EQ(low->outputCount(), 0u);

    Format bad = mono16();
    bad.channels = 9;
    EXPECT_EQ(g.engine->createSourceVoice(bad), nullptr);
    // Reset first, so that the sample width is the only thing wrong.
    bad = mono16();
    bad.bitsPerSample = 12;
    EXPECT_EQ(g.engine->createSourceVoice(bad), nullptr);
    EXPECT_EQ(g.engine->createSubmixVoice(0, 1), nullptr);
    EXPECT_EQ(g.engine->createMasteringVoice(2), nullptr) << "a second mastering voice";
}

TEST(AudioGraph, VoiceDestroyedInItsCallbackGetsNoMoreEvents) {
    NullGraph g(1, 1);
    // Records the start and then destroys its own voice from inside the callback. The 100-frame
    // buffer would also end within the 480 frames rendered, so a lone S shows that the events
    // still due were dropped.
    struct SelfDestroy : Recorder {
        Engine* engine = nullptr;
        SourceVoice* voice = nullptr;
        void onBufferStart(void* c) override {
            Recorder::onBufferStart(c);
            engine->destroyVoice(voice);
        }
    } rec;
    rec.engine = g.engine.get();
    // The voice pointer can be filled in only after creation, but it must be set before the first
    // render, when the callback uses it.
    rec.voice = g.engine->createSourceVoice(mono16(), 2.0f, &rec);
    const std::vector<uint8_t> pcm = pcm16(std::vector<int16_t>(100, 1));
    ASSERT_TRUE(rec.voice->submitBuffer(wholeBuffer(pcm)));
    rec.voice->start();
    g.render(480);
    EXPECT_EQ(rec.kinds(), "S");
    g.render(480);
    EXPECT_EQ(rec.kinds(), "S");
}

TEST(AudioFaults, NoDeviceAndOddChannelCountsAndFailedStart) {
    // Clears the faults however the test is left, including the early return of a failed ASSERT,
    // so that they do not reach later tests.
    struct Reset {
        ~Reset() { clearFaults(); }
    } reset;
    Faults f;
    f.noDevice = true;
    setFaults(f);
    {
        // The engine itself is still created without a device; it is the mastering voice and the
        // voices after it that come back null, and the sink renders 0 frames.
        NullGraph g(2);
        ASSERT_NE(g.engine, nullptr);
        uint32_t n = 0;
        EXPECT_FALSE(g.engine->getDeviceChannels(&n));
        EXPECT_EQ(g.master, nullptr);
        EXPECT_EQ(g.engine->createSubmixVoice(2, 1), nullptr);
        EXPECT_EQ(g.engine->createSourceVoice(mono16()), nullptr);
        EXPECT_EQ(g.sink->render(480), 0u);
    }
    // Starting from fresh Faults drops noDevice; otherwise it would still apply to the next graph.
    f = Faults{};
    f.deviceChannels = 12;
    setFaults(f);
    {
        NullGraph g(8);
        uint32_t n = 0;
        EXPECT_TRUE(g.engine->getDeviceChannels(&n));
        EXPECT_EQ(n, 12u);
        EXPECT_NE(g.master, nullptr);
    }
    f = Faults{};
    f.failEngineStart = true;
    setFaults(f);
    // A failed start yields no engine at all, not a stopped one, so callers must check the result
    // of create.
    EXPECT_EQ(Engine::create(std::make_unique<NullSink>(2)), nullptr);
    EXPECT_EQ(Engine::create(nullptr), nullptr);
}

TEST(AudioGraph, DestroyingTheMasteringVoiceClosesTheSink) {
    NullGraph g(2);
    EXPECT_EQ(g.sink->channels(), 2u);
    SubmixVoice* s = g.engine->createSubmixVoice(2, 1);
    ASSERT_NE(s, nullptr);
    // The submix voice survives without outputs. g.master must not be used after this, so the test
    // takes the new mastering voice from the return value.
    g.engine->destroyVoice(g.master);
    EXPECT_EQ(g.sink->channels(), 0u);
    EXPECT_EQ(s->outputCount(), 0u);
    EXPECT_EQ(g.sink->render(480), 0u);
    // A new one opens it again.
    EXPECT_NE(g.engine->createMasteringVoice(6), nullptr);
    // The sink takes the new voice's 6 channels, not the 2 it had before.
    EXPECT_EQ(g.sink->channels(), 6u);
}

}  // namespace
