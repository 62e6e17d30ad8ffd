/*
 * Starts the sound system on a null device of a chosen channel count and checks the voice graph it
 * builds: channel matrices, reverb slots, equalisers and restart. Sources feed group mixes, which
 * run through the main mix and the final mix to the mastering voice; reverb hangs beside this path
 * in four slots. Some tests read matrices and parameters back from the voices, others render a
 * sine through the graph and measure what the sink captured. Effect requests are arrays of words
 * whose meaning depends on the kind in word 0.
 */
#include <atomic>
#include <cmath>
#include <thread>

#include "engine/sound/cSoundMultiBandEQ.h"
#include "engine/sound/sSoundVoice.h"
#include "engine/sound/tests/SoundTestSupport.h"
#include "testing/TempTree.h"

namespace output_layer_test {

using namespace sound_test;

namespace {

using OutputLayer = SoundTest;
using platform::audio::SubmixVoice;

// This is 10^(-3/20), not the square root of one half, which would be 0.70710678. The matrices are
// compared exactly, so the difference matters.
constexpr f32 kMinus3dB = 0.70794576f;

// The matrix from the final mix (pan layout) to the mastering voice, as
// rows of device channels.
std::vector<f32> outputMatrix(sSound::NativeSystemXAudio2* layer, u32 pan) {
    const u32 d = layer->getOutputChannels();
    // Prefilled with -1, a gain the tests never expect, so an entry that the call left unwritten
    // cannot pass for silence.
    std::vector<f32> m(pan * d, -1.0f);
    EXPECT_TRUE(layer->getFinalMix()->getOutputMatrix(layer->getMasteringVoice(), pan, d, m.data()));
    return m;
}

TEST_F(OutputLayer, StereoDeviceFoldsSixAndEightChannelsDown) {
    struct Case {
        u32 pan;
        std::vector<std::pair<u32, u32>> pairs;  // (device, pan) at -3 dB; (0,0) and (1,1) at 1
    };
    const Case cases[] = {
        {6, {{0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3}, {1, 5}}},
        {8, {{0, 2}, {0, 3}, {0, 4}, {0, 6}, {1, 2}, {1, 3}, {1, 5}, {1, 7}}},
    };
    for (const Case& c : cases) {
        const sSound::Config config{0, static_cast<s32>(c.pan)};
        // The old system is taken down before the next one is made with another layout, so the two
        // never exist side by side.
        mSound.reset();
        make(2, &config);
        ASSERT_TRUE(layer()->isAvailable());
        EXPECT_EQ(layer()->getOutputChannels(), 2u);
        EXPECT_EQ(sink()->channels(), 2u) << "a two-channel mastering voice";
        const std::vector<f32> m = outputMatrix(layer(), c.pan);
        std::vector<f32> expected(c.pan * 2, 0.0f);
        expected[0 * c.pan + 0] = 1.0f;
        expected[1 * c.pan + 1] = 1.0f;
        // Entry (device, pan) is at device * pan count + pan. For six channels, pair {1, 5} sets
        // index 11. In the eight-channel layout, channel 6 joins 4 on the left and 7 joins 5 on
        // the right.
        for (auto [d, p] : c.pairs) expected[d * c.pan + p] = kMinus3dB;
        EXPECT_EQ(m, expected) << c.pan;
    }
}

TEST_F(OutputLayer, DeviceChannelCountsPickTheMasteringVoiceAndMatrix) {
    struct Case {
        u32 device;
        u32 pan;
        u32 master;
    };
    // Only 2, 6 and 8 occur as mastering counts. Counts in between go down to the next one, so 4
    // becomes 2 and 7 becomes 6; a mono device still gets 2, and 12 is held at 8.
    const Case cases[] = {{1, 6, 2}, {4, 6, 2}, {6, 6, 6}, {7, 6, 6}, {8, 6, 8}, {12, 6, 8}, {6, 8, 6}, {8, 8, 8}};
    for (const Case& c : cases) {
        const sSound::Config config{0, static_cast<s32>(c.pan)};
        mSound.reset();
        make(c.device, &config);
        ASSERT_TRUE(layer()->isAvailable()) << c.device;
        EXPECT_EQ(layer()->getOutputChannels(), c.master) << c.device;
        EXPECT_EQ(sink()->channels(), c.master);
        const std::vector<f32> m = outputMatrix(layer(), c.pan);
        // Every device channel is fed: no layout is left silent.
        for (u32 d = 0; d < c.master; ++d) {
            f32 row = 0.0f;
            for (u32 p = 0; p < c.pan; ++p) row += m[d * c.pan + p];
            EXPECT_GT(row, 0.0f) << "device " << c.device << " channel " << d;
        }
        if (c.pan == 6 && c.master == 6) {
            // With equal layouts of six the matrix must be the identity: no channel is moved,
            // mixed or lowered.
            for (u32 d = 0; d < 6; ++d)
                for (u32 p = 0; p < 6; ++p) EXPECT_EQ(m[d * 6 + p], d == p ? 1.0f : 0.0f);
        }
    }
}

TEST_F(OutputLayer, EightToEightSwapsSurroundAndEnhance) {
    const sSound::Config config{0, 8};
    make(8, &config);
    const std::vector<f32> m = outputMatrix(layer(), 8);
    std::vector<f32> expected(64, 0.0f);
    for (u32 i = 0; i < 4; ++i) expected[i * 8 + i] = 1.0f;
    // Device channels 4 and 5 take pan channels 6 and 7, and the other way round, all at full
    // gain. The first four channels go straight through.
    expected[4 * 8 + 6] = expected[5 * 8 + 7] = expected[6 * 8 + 4] = expected[7 * 8 + 5] = 1.0f;
    EXPECT_EQ(m, expected);
}

TEST_F(OutputLayer, GainChangesRebuildTheMatrix) {
    make(2);
    mSound->setCenterGain(0.0f);
    // A centre gain of 0 dB replaces the default -3 dB, and the matrix on the live voice shows it
    // at once, with no restart.
    EXPECT_EQ(outputMatrix(layer(), 6)[0 * 6 + 2], 1.0f);
    mSound->setSurroundGain(-96.0f);
    // Computed plainly, -96 dB would leave a factor of about 0.000016. The exact zero shows that
    // the lowest gain is treated as off.
    EXPECT_EQ(outputMatrix(layer(), 6)[1 * 6 + 5], 0.0f);
}

TEST_F(OutputLayer, GraphIsBuiltWithReverbSlotZero) {
    make(2);
    sSound::NativeSystemXAudio2* l = layer();
    // Stages rise along the signal path, from reverb sends at 1 through groups at 2 and the main
    // mix at 3 to the final mix at 4, so that a voice is rendered before the one it feeds.
    EXPECT_EQ(l->getFinalMix()->stage(), 4u);
    EXPECT_EQ(l->getMainMix()->stage(), 3u);
    EXPECT_EQ(l->getMainMix()->channels(), 6u);
    for (u32 g = 0; g < 4; ++g) EXPECT_EQ(l->getGroupMix(g)->stage(), 2u);
    EXPECT_EQ(l->getReverbState(0), 0);
    for (u32 s = 1; s < 4; ++s) EXPECT_EQ(l->getReverbState(s), -1);
    // Slot 4 is past the last one. The query answers -1, as for a slot not yet made, instead of
    // reading beyond the table.
    EXPECT_EQ(l->getReverbState(4), -1);
    ASSERT_NE(l->getReverbMix(0), nullptr);
    EXPECT_EQ(l->getReverbMix(0)->channels(), 1u);
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(l->getReverbSend(0, k)->stage(), 1u);
    EXPECT_EQ(l->getReverbMix(1), nullptr);
    EXPECT_EQ(l->getEq(8)->getChannelNum(), 6u);
    EXPECT_EQ(l->getSendEq(0, 3)->getChannelNum(), 1u);
    const platform::audio::ReverbI3DL2 p = l->getReverbParam(0);
    // Room is in hundredths of a decibel, so -10000 means -100 dB: the first slot exists from the
    // start but is practically silent until a request sets it.
    EXPECT_EQ(p.room, -10000.0f);
    EXPECT_EQ(p.hfReference, 5000.0f);
}

// Builds a reverb request for one slot. The twelve values fill words 3 to 14: word 3 is the return
// level, word 4 the room value, word 6 the decay time, word 11 the reverb delay and word 14 the
// high-frequency reference. The values differ from one another, so a swapped pair would be
// noticed.
sSoundEffectRequest reverbRequest(u32 slot) {
    sSoundEffectRequest r;
    r.mWord[0] = sSoundEffectRequest::KIND_REVERB;
    r.mWord[1] = slot;
    const f32 values[] = {0.5f, -1000.0f, -100.0f, 2.5f, 0.8f, -500.0f, 0.01f, -200.0f, 0.02f, 80.0f, 60.0f, 6000.0f};
    for (u32 i = 0; i < 12; ++i) r.setFloat(3 + i, values[i]);
    return r;
}

// The engine renders on its own thread while the frame thread makes the
// other reverb slots: each send equaliser has its channel count before its
// voice can be rendered.
TEST_F(OutputLayer, ReverbSlotsMadeWhileTheEngineRenders) {
    make(2);
    sSound::NativeSystemXAudio2* l = layer();
    platform::audio::NullSink* out = sink();
    // Declared before the thread that captures it by reference, and atomic because both threads
    // use it.
    std::atomic<bool> done{false};
    std::thread render([&] {
        while (!done.load()) out->render(48);
    });
    for (u32 slot = 1; slot < 4; ++slot) l->setEffectParam(reverbRequest(slot));
    done = true;
    // The join comes before any ASSERT. A failed ASSERT returns from the test at once, and
    // destroying a thread that is still joinable ends the whole program.
    render.join();
    for (u32 slot = 1; slot < 4; ++slot) {
        ASSERT_NE(l->getReverbMix(slot), nullptr) << slot;
        for (u32 k = 0; k < 4; ++k) EXPECT_EQ(l->getSendEq(slot, k)->getChannelNum(), 1u) << slot << " " << k;
    }
}

TEST_F(OutputLayer, ReverbRequestCreatesTheSlotAndAppliesIt) {
    make(2);
    sSound::NativeSystemXAudio2* l = layer();
    l->setEffectParam(reverbRequest(2));
    EXPECT_EQ(l->getReverbState(2), 0);
    ASSERT_NE(l->getReverbMix(2), nullptr);
    const platform::audio::ReverbI3DL2 p = l->getReverbParam(2);
    EXPECT_EQ(p.room, -1000.0f);
    EXPECT_EQ(p.decayTime, 2.5f);
    EXPECT_EQ(p.hfReference, 6000.0f);
    // The request has no word for the wet and dry mix, so this value must come through the change
    // unaltered.
    EXPECT_EQ(p.wetDryMix, 100.0f) << "kept";
    EXPECT_EQ(l->getReverbLevel(2), 0.5f);
    platform::audio::ReverbI3DL2 applied;
    // Reads the parameters back from the effect on the voice itself. The getter above could be
    // right even if the new values had never reached the effect.
    ASSERT_TRUE(l->getReverbMix(2)->getEffectParameters(0, &applied, sizeof applied));
    EXPECT_EQ(applied.reverbDelay, 0.02f);

    sSoundEffectRequest back;
    back.mWord[0] = sSoundEffectRequest::KIND_REVERB;
    back.mWord[1] = 2;
    l->getEffectParam(&back);
    EXPECT_EQ(back.getFloat(3), 0.5f);
    EXPECT_EQ(back.getFloat(6), 2.5f);
    EXPECT_EQ(back.getFloat(14), 6000.0f);
    // Words 15 to 17 were not part of the request that was sent; reading back fills them in from
    // the slot's remaining parameters.
    EXPECT_EQ(back.getFloat(15), 100.0f);
    EXPECT_EQ(back.getFloat(16), 20000.0f);
    EXPECT_EQ(back.getFloat(17), -400.0f);
    // A slot that does not exist leaves the request as it was; slots above 3
    // and unknown kinds do nothing.
    sSoundEffectRequest none;
    none.mWord[1] = 3;
    none.mWord[5] = 77;
    l->getEffectParam(&none);
    EXPECT_EQ(none.mWord[5], 77u);
    l->setEffectParam(reverbRequest(4));
    sSoundEffectRequest odd = reverbRequest(3);
    odd.mWord[0] = 5;
    l->setEffectParam(odd);
    EXPECT_EQ(l->getReverbState(3), -1);
}

TEST_F(OutputLayer, TwoReverbChannelsReturnIntoEightAtTheirLevel) {
    const sSound::Config config{1, 8};
    make(8, &config);
    sSound::NativeSystemXAudio2* l = layer();
    ASSERT_EQ(l->getReverbMix(0)->channels(), 2u);
    // Eight outputs by two reverb channels, indexed as output * 2 + reverb channel.
    f32 m[16];
    ASSERT_TRUE(l->getReverbMix(0)->getOutputMatrix(l->getMainMix(), 2, 8, m));
    EXPECT_FLOAT_EQ(m[5 * 2 + 1], 0.8164966f) << "output 5 takes reverb channel 1";
    EXPECT_EQ(m[5 * 2 + 0], 0.0f);
    EXPECT_FLOAT_EQ(m[4 * 2 + 0], 0.8164966f);
    EXPECT_EQ(m[2 * 2 + 0], 0.0f) << "no return into the centre";
    EXPECT_EQ(m[3 * 2 + 1], 0.0f) << "nor the LFE";
    // Returns for channels 2 and 3 cannot be switched on; the others can.
    l->setReverbReturn(0, 2, true);
    EXPECT_FALSE(l->getReverbReturn(0, 2));
    l->setReverbReturn(0, 5, false);
    EXPECT_FALSE(l->getReverbReturn(0, 5));
    // Read again after the switches: output 5 has dropped to zero, and the refused switch for
    // output 2 has not opened a path into the centre.
    ASSERT_TRUE(l->getReverbMix(0)->getOutputMatrix(l->getMainMix(), 2, 8, m));
    EXPECT_EQ(m[5 * 2 + 1], 0.0f);
    EXPECT_EQ(m[2 * 2 + 0], 0.0f);
    // Slot 4 does not exist, so the query must answer false rather than read past the slots.
    EXPECT_FALSE(l->getReverbReturn(4, 0));
}

TEST_F(OutputLayer, EqRequestsReachTheirTargets) {
    make(2);
    sSound::NativeSystemXAudio2* l = layer();
    sSoundEffectRequest r;
    r.mWord[0] = sSoundEffectRequest::KIND_EQ;
    r.mWord[1] = 5;  // send EQ 1 of every slot
    r.mWord[2] = 0x9;  // low and high bands
    r.mWord[3] = 1;
    r.mWord[4] = 4;
    for (u32 i = 5; i <= 16; ++i) r.setFloat(i, static_cast<f32>(i));
    l->setEffectParam(r);
    // Only slot 0 has been built at this point, yet the equalisers of all four slots take the
    // setting, so a slot made later starts with it.
    for (u32 s = 0; s < 4; ++s) {
        cSoundMultiBandEQ* eq = l->getSendEq(s, 1);
        EXPECT_TRUE(eq->getEnable()) << s;
        EXPECT_EQ(eq->getBandEnable(), 0x9u);
        EXPECT_EQ(eq->getLowType(), 1u);
        // Each band has three words, starting at word 5 with its frequency. Band 3 therefore
        // begins at 5 + 3 * 3 = 14, and since every word holds its own index, the value is 14 as
        // well.
        EXPECT_EQ(eq->getFreq(3), 14.0f);
    }
    EXPECT_FALSE(l->getSendEq(0, 0)->getEnable());
    sSoundEffectRequest back;
    back.mWord[0] = sSoundEffectRequest::KIND_EQ;
    back.mWord[1] = 5;
    l->getEffectParam(&back);
    // Word 2 does not mirror what was sent: the band mask 0x9 went in, and the low byte comes back
    // as 1.
    EXPECT_EQ(back.mWord[2] & 0xFF, 1u);
    EXPECT_EQ(back.mWord[4], 4u);
    for (u32 i = 5; i <= 16; ++i) EXPECT_EQ(back.getFloat(i), static_cast<f32>(i)) << i;
    r.mWord[1] = 9;  // no such target
    r.setFloat(5, 1.0f);
    l->setEffectParam(r);
    // The main equaliser is the last target, at 8. Its first band keeps its default of 100, so the
    // request for 9 did not spill over into it.
    EXPECT_EQ(l->getEq(8)->getFreq(0), 100.0f);
}

// A sine through group, main and final mix: each pan channel reaches the
// stereo device at the output matrix's gains.
TEST_F(OutputLayer, SineThroughTheGraphComesOutAtTheMatrixGains) {
    testing_fs::TempTree tree;
    make(2);
    sSound::NativeSystemXAudio2* l = layer();
    struct Case {
        u32 panChannel;
        f32 left, right;
    };
    const Case cases[] = {
        {0, 1.0f, 0.0f}, {1, 0.0f, 1.0f}, {2, kMinus3dB, kMinus3dB}, {4, kMinus3dB, 0.0f}, {5, 0.0f, kMinus3dB}};
    std::vector<u8> pcm;
    for (u32 i = 0; i < 4800; ++i) {
        // At 48 samples per period the sine reaches its exact maximum at sample 12, so the
        // measured peak is the true amplitude of 0.5. The bytes go in low byte first.
        const s16 v = static_cast<s16>(std::lrint(0.5 * 32767.0 * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0)));
        pcm.push_back(static_cast<u8>(v & 0xFF));
        pcm.push_back(static_cast<u8>((static_cast<u16>(v) >> 8) & 0xFF));
    }
    for (const Case& c : cases) {
        platform::audio::SourceVoice* v = l->createStreamSourceVoice(1, nullptr);
        ASSERT_NE(v, nullptr);
        platform::audio::Voice* to[] = {l->getGroupMix(1)};
        ASSERT_TRUE(v->setOutputVoices(to, 1));
        f32 levels[6] = {};
        // Only one entry of the mono-to-six matrix is open, so whatever reaches the device came
        // through that single pan channel.
        levels[c.panChannel] = 1.0f;
        ASSERT_TRUE(v->setOutputMatrix(l->getGroupMix(1), 1, 6, levels));
        platform::audio::Buffer b;
        b.flags = platform::audio::kEndOfStream;
        b.data = pcm.data();
        b.bytes = static_cast<u32>(pcm.size());
        ASSERT_TRUE(v->submitBuffer(b));
        v->start();
        // Drops what the previous case rendered, so the written file holds this case alone.
        sink()->clearCapture();
        sink()->render(4800);
        const std::string path = tree.path("graph.wav");
        ASSERT_TRUE(sink()->writeWav(path.c_str()));
        const std::string bytes = testing_fs::TempTree::readAbsolute(path);
        // The header is 12 bytes of RIFF, 26 of format chunk, 12 of fact chunk and 8 of data chunk
        // head, 58 together. The samples that follow are stereo 32-bit floats, and the copy below
        // starts at 58 for that reason.
        ASSERT_EQ(bytes.size(), 12u + 26u + 12u + 8u + 4800u * 2u * 4u);
        f32 peak[2] = {0.0f, 0.0f};
        for (u32 f = 0; f < 4800; ++f)
            for (u32 ch = 0; ch < 2; ++ch) {
                f32 s;
                std::memcpy(&s, bytes.data() + 58 + (f * 2 + ch) * 4, 4);
                peak[ch] = std::fmax(peak[ch], std::fabs(s));
            }
        EXPECT_NEAR(peak[0], 0.5f * c.left, 1e-3f) << "pan channel " << c.panChannel;
        EXPECT_NEAR(peak[1], 0.5f * c.right, 1e-3f) << "pan channel " << c.panChannel;
        // Destroyed before the next case, which would otherwise add to this voice's output. The
        // voice reads from pcm, which outlives the loop.
        l->destroySourceVoice(v);
    }
}

TEST_F(OutputLayer, StreamSilenceThresholdInDecibels) {
    sSound& s = make(2);
    EXPECT_EQ(s.getStreamSilentDetectThreshold(), -96.0f);
    s.setStreamSilentDetectThreshold(-20.0f);
    EXPECT_NEAR(s.getStreamSilentDetectThreshold(), -20.0f, 1e-4f);
    // Values below the floor are raised to -96, the same value the system starts with.
    s.setStreamSilentDetectThreshold(-200.0f);
    EXPECT_EQ(s.getStreamSilentDetectThreshold(), -96.0f);
}

TEST_F(OutputLayer, RestartBuildsTheGraphAgain) {
    sSound& s = make(2);
    // Set by hand to stand in for a playing sound; the restart must free it, because the voices of
    // the old graph are gone.
    s.getSeVoice(0)->mState = sSound::Voice::STATE_ACTIVE;
    layer()->setEffectParam(reverbRequest(1));
    EXPECT_EQ(layer()->getReverbState(1), 0);
    layer()->restart();
    EXPECT_EQ(s.getSeVoice(0)->mState, sSound::Voice::STATE_FREE);
    EXPECT_TRUE(layer()->isAvailable());
    // Slots made by request do not survive a restart. Only slot 0 comes back, as in a fresh start.
    EXPECT_EQ(layer()->getReverbState(1), -1);
    EXPECT_EQ(layer()->getReverbState(0), 0);
    EXPECT_EQ(sink()->channels(), 2u);
}

TEST_F(OutputLayer, WinPropertyIsStoredOnly) {
    make(2);
    sSound::NativeSystemXAudio2::WinProperty* w = layer()->getWinProperty();
    VxPropertyList list;
    w->registerProperties(&list);
    ASSERT_NE(list.findByName("Encryption"), nullptr);
    EXPECT_EQ(list.findByName("Encryption")->getU8(), 0);
    // The property writes through to the field it was registered with, which the next check reads
    // directly.
    ASSERT_TRUE(list.findByName("CipherKey")->setU32(0x12345678));
    EXPECT_EQ(w->mCipherKey, 0x12345678u);
    EXPECT_NE(VxDTI::findByName("sSound::NativeSystemXAudio2::WinProperty"), nullptr);
}

}  // namespace

namespace {

// A 1 kHz sine through group mix 0 to the stereo device, with the EQ
// request given first; the left channel's peak over the last 50 ms.
f32 peakThroughEq(platform::audio::NullSink* sink, sSound::NativeSystemXAudio2* l, const sSoundEffectRequest* eq) {
    if (eq) l->setEffectParam(*eq);
    std::vector<u8> pcm;
    // 200 ms of sound at a quarter of full scale, which leaves room for a 6 dB boost without
    // reaching the limit.
    for (u32 i = 0; i < 9600; ++i) {
        const s16 v = static_cast<s16>(std::lrint(0.25 * 32767.0 * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0)));
        pcm.push_back(static_cast<u8>(v & 0xFF));
        pcm.push_back(static_cast<u8>((static_cast<u16>(v) >> 8) & 0xFF));
    }
    platform::audio::SourceVoice* v = l->createStreamSourceVoice(1, nullptr);
    platform::audio::Voice* to[] = {l->getGroupMix(0)};
    v->setOutputVoices(to, 1);
    // Only the first entry is set and the rest become zero, so the sine enters pan channel 0,
    // which reaches the left device channel at full gain.
    f32 levels[6] = {1.0f};
    v->setOutputMatrix(l->getGroupMix(0), 1, 6, levels);
    platform::audio::Buffer b;
    b.flags = platform::audio::kEndOfStream;
    b.data = pcm.data();
    b.bytes = static_cast<u32>(pcm.size());
    v->submitBuffer(b);
    v->start();
    sink->clearCapture();
    sink->render(9600);
    const std::vector<float> c = sink->captured();
    f32 peak = 0.0f;
    // Starts at frame 7200, 150 ms in, when the filter has settled and its onset can no longer
    // raise the peak. The capture is interleaved stereo, so 2 * f is the left sample.
    for (size_t f = 7200; f < 9600; ++f) peak = std::fmax(peak, std::fabs(c[2 * f]));
    l->destroySourceVoice(v);
    return peak;
}

}  // namespace

// The EQ effects filter what passes their submix: +6 dB at 1 kHz on the
// main EQ doubles a 1 kHz sine, a group EQ's cut at 1 kHz lowers it, and
// an EQ switched off again leaves it as it came.
TEST_F(OutputLayer, EqRequestsFilterWhatTheirSubmixCarries) {
    make(2);
    sSound::NativeSystemXAudio2* l = layer();
    const f32 plain = peakThroughEq(sink(), l, nullptr);
    ASSERT_NEAR(plain, 0.25f, 1e-3f);
    // All four bands get the same 1000 Hz, gain and width, so the mask alone decides which of them
    // filters. Targets 0 and 8 are the first group and the main equaliser.
    auto request = [](u32 target, u32 on, f32 gain) {
        sSoundEffectRequest r;
        r.mWord[0] = sSoundEffectRequest::KIND_EQ;
        r.mWord[1] = target;
        r.mWord[2] = on;
        for (u32 band = 0; band < 4; ++band) {
            r.setFloat(5 + 3 * band, 1000.0f);
            r.setFloat(6 + 3 * band, gain);
            r.setFloat(7 + 3 * band, 1.0f);
        }
        return r;
    };
    const sSoundEffectRequest boost = request(8, 0x4, 6.0f);
    // A factor of 10^(6/20), about 1.995, takes 0.25 to about 0.499.
    EXPECT_NEAR(peakThroughEq(sink(), l, &boost), 0.25f * std::pow(10.0f, 6.0f / 20.0f), 0.01f);
    const sSoundEffectRequest off = request(8, 0, 6.0f);
    // Equality is exact on purpose: an equaliser switched off must pass samples through untouched,
    // not filter them at zero gain. It has to be off here, because the setting stays on the submix
    // and would otherwise mix into the next measurement.
    EXPECT_EQ(peakThroughEq(sink(), l, &off), plain);
    const sSoundEffectRequest cut = request(0, 0x2, -12.0f);
    // A cut of 12 dB is a factor of about 0.251, so the peak falls from 0.25 to about 0.063.
    EXPECT_NEAR(peakThroughEq(sink(), l, &cut), 0.25f * std::pow(10.0f, -12.0f / 20.0f), 0.01f);
}

}  // namespace output_layer_test
