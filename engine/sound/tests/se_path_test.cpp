/*
 * Drives sound effects from a posted play to the rendered samples, with time moved by hand. A test
 * writes a tone, a bank and a request into a resource tree, posts commands to the ring of mSound
 * and then calls step(), which drains them, advances the clock and renders. Plays and the plain
 * stop, pause and release commands therefore show no effect before the next step, while stopSeNow
 * and calls made directly on a voice act at once. Results are read from the voice pool, and in one
 * test from the captured audio.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/app/sMain.h"
#include "engine/scene/cUnit.h"
#include "engine/sound/cSoundPanner.h"
#include "engine/sound/sSoundRing.h"
#include "engine/sound/sSoundVoice.h"
#include "engine/sound/tests/SoundFiles.h"
#include "engine/sound/tests/SoundResourceTree.h"
#include "engine/sound/tests/SoundTestSupport.h"

namespace se_path_test {

using namespace sound_files;
using Voice = sSound::Voice;

namespace {

// The key that play() asks for, equal to the root of the waves, so a play at it has no key pitch.
// Twelve keys above it give 1200 cents.
constexpr u32 kRoot = 60;

// A bank of one source and a request resource over it, and the frame and
// tick of the sound system stepped by hand.
class SePath : public sound_test::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        make(2);
        mSound->getNativeSystem()->initialize();
    }
    void TearDown() override {
        // The system goes first because its voices and queued commands may still refer to the
        // requests released on the next line.
        mSound.reset();
        for (cResource* r : mHeld) r->release();
        SoundTest::TearDown();
    }

    // Writes the source (frames of a tone), a bank whose group 1 holds the
    // waves and a request of the records; loads the request.
    rSoundRequest* build(const std::vector<WaveDesc>& waves, const std::vector<RequestDesc>& records, u32 frames = 4800,
                         u32 loopLast = 0, const std::vector<GroupDesc>& groups = {}) {
        // Fresh names for each call keep the second build of a test from overwriting the files of
        // the first.
        static int serial = 0;
        const std::string n = std::to_string(++serial);
        // With loopLast 0 the tone is a one-shot; a nonzero value makes it loop, so its voices
        // stay live until something stops them.
        EXPECT_TRUE(mTree.writeSource("se/src" + n, frames, 1, 0, loopLast));
        std::vector<WaveDesc> w = waves;
        for (WaveDesc& d : w) {
            // A path of "-" asks for a wave without a source: its path is emptied and its class is
            // left alone. The other waves all share the one tone.
            if (d.mPath == "-") {
                d.mPath.clear();
                continue;
            }
            d.mPath = "se\\src" + n;
            d.mClassId = msadpcmClassId();
        }
        std::vector<GroupDesc> g = groups;
        // A group is its number, its first wave and its wave count. Without groups from the
        // caller, group 1 spans all the waves.
        if (g.empty()) g.push_back({1, 0, static_cast<u32>(w.size())});
        EXPECT_TRUE(mTree.write("bank/b" + n, "sbkr", bankBytes(g, w)));
        EXPECT_TRUE(mTree.write("req/r" + n, "srqr", requestBytes(records, {"bank\\b" + n})));
        rSoundRequest* req = mTree.load<rSoundRequest>(("req\\r" + n).c_str());
        EXPECT_NE(req, nullptr);
        if (req) mHeld.push_back(req);
        return req;
    }
    static RequestDesc play(u32 number) {
        RequestDesc r(number);
        // Records are patched by byte offset as set(offset, value, width in bytes). Tests override
        // these defaults in the same way, for example the delay at 48 or the velocity at 3.
        r.bank(0, 1).set(2, kRoot, 1);
        r.setF(40, -96.0f).setF(96, -96.0f);  // no reverb send, no LFE
        r.set(104, 100, 4);  // the centre stays in the centre
        return r;
    }

    // One frame and one 5 ms tick, rendering the audio of the tick.
    void step(u32 ms = 5) {
        // The clock moves before the tick so that the tick sees the time as passed, and the audio
        // is rendered last so that it includes what the tick did. At 48 frames a millisecond, 5 ms
        // render 240 frames.
        mSound->update();
        mClock.advanceMs(ms);
        mSound->tick();
        if (sink()) sink()->render(48 * ms);
    }
    void run(u32 ms) {
        // Rounds up to whole 5 ms steps: run(12) would take three.
        for (u32 t = 0; t < ms; t += 5) step();
    }
    // Gives the voices in pool order, which says nothing about their age or wave. Tests with
    // several voices tell them apart by mSerial, mWaveNo or mObject.
    std::vector<sSound::SeVoice*> live() {
        std::vector<sSound::SeVoice*> out;
        for (u32 i = 0; i < mSound->getSeVoiceNum(); ++i)
            if (mSound->getSeVoice(i)->isLive()) out.push_back(mSound->getSeVoice(i));
        return out;
    }

    ResourceTree mTree;
    // One reference for each request that build() loaded.
    std::vector<cResource*> mHeld;
};

}  // namespace

TEST_F(SePath, RingHoldsOneLessThanItsSizeAndRefusesTinySizes) {
    sSound& s = *mSound;
    // No step runs in this test, so nothing is drained between the posts and the ring really
    // fills.
    for (u32 i = 0; i < 127; ++i) ASSERT_TRUE(s.postSe(nullptr, 1, -1, nullptr, false, 3, 0, nullptr, nullptr, 0));
    EXPECT_FALSE(s.postSe(nullptr, 1, -1, nullptr, false, 3, 0, nullptr, nullptr, 0)) << "the 128th is dropped";
    s.setSeEntryNum(1);
    EXPECT_EQ(s.getSeEntryNum(), 128u) << "a ring of one record would hold none";
    s.setSeEntryNum(2);
    EXPECT_EQ(s.getSeEntryNum(), 2u);
}

TEST_F(SePath, ParameterKindsAndTheirLimits) {
    sSound::SeVoice& v = *mSound->getSeVoice(3);
    // Parameters travel as raw 32-bit words, so a float is passed as its bits and not converted to
    // an integer.
    auto word = [](f32 f) {
        u32 w;
        std::memcpy(&w, &f, 4);
        return w;
    };
    // Cleared first, so that finding the flag set below proves that the call set it.
    v.mFlags &= ~Voice::FLAG_MIX_DIRTY;
    const u32 eight[5] = {8, word(0.5f)};
    v.applyParameter(46, eight, 0);
    for (f32 g : v.mSpeakerGain) EXPECT_EQ(g, 1.0f);
    EXPECT_TRUE(v.mFlags & Voice::FLAG_MIX_DIRTY) << "index 8 changes nothing but marks the mix";
    const u32 two[5] = {2, word(0.5f)};
    v.applyParameter(46, two, 0);
    EXPECT_EQ(v.mSpeakerGain[2], 0.5f);
    // The rows run in order and share one voice. Kind 2 sets the volume to 0.25 and kind 3 then
    // multiplies it by 2, so the 0.5 of the last row depends on the row before it. The first three
    // rows go beyond a limit and expect the limit.
    struct Case {
        u32 kind;
        u32 w0;
        f32 Voice::*field;
        f32 want;
    } floats[] = {{5, word(3.0f), &Voice::mSendVolume, sSound::kMaxVolume},
                  {40, word(-1.0f), &Voice::mLfeVolume, 0.0f},
                  {45, word(99.0f), &Voice::mDopplerFactor, 40.0f},
                  {2, word(0.25f), &Voice::mVolume, 0.25f},
                  {3, word(2.0f), &Voice::mVolume, 0.5f}};
    for (const Case& c : floats) {
        const u32 w[5] = {c.w0};
        v.applyParameter(c.kind, w, 0);
        EXPECT_FLOAT_EQ(v.*c.field, c.want) << c.kind;
    }
    // 16 has bit 4 alone set, and that bit is not kept, so the mask ends up empty.
    const u32 mask[5] = {16};
    v.applyParameter(14, mask, 0);
    EXPECT_EQ(v.mListenerMask, 0u);
    const u32 submix[5] = {5};
    v.applyParameter(35, submix, 0);
    EXPECT_EQ(v.mOutputSubmix, -1);
    // This kind takes its value from the last argument and not from the words, which are all zero
    // here.
    const u32 tag[5] = {};
    v.applyParameter(49, tag, 77);
    EXPECT_EQ(v.mTag, 77u);
}

TEST_F(SePath, PlayPicksStartsAndFreesAOneShot) {
    rSoundRequest* req = build({WaveDesc{}}, {play(3)});
    // The lambda has to become a plain function pointer and so cannot capture; the counter reaches
    // it through the user pointer.
    int calls = 0;
    mSound->playSe(
        req, 3, 42, [](sSound::VoiceHandle*, void* n) { ++*static_cast<int*>(n); }, &calls);
    EXPECT_EQ(mSound->findSeVoice(req, 3, 42), 0u) << "not drained yet";
    step();
    ASSERT_EQ(live().size(), 1u);
    sSound::SeVoice* v = live()[0];
    EXPECT_EQ(mSound->findSeVoice(req, 3, 42), 1u);
    // The lookup returns 0 for no match, 1 for a sounding voice and 2 for a paused one. Unlike in
    // a stop or a resume, null with -1 and -1 matches nothing here, even with a voice live.
    EXPECT_EQ(mSound->findSeVoice(nullptr, -1, -1), 0u);
    EXPECT_EQ(v->mObject, 42);
    EXPECT_EQ(v->mPan, 64) << "no position: the centre";
    EXPECT_TRUE(v->mFlags & Voice::FLAG_PLAYING);
    EXPECT_EQ(calls, 1) << "the callback runs with the start";
    run(150);
    EXPECT_TRUE(live().empty()) << "a 100 ms one-shot ends";
    // The one reference left is the one in mHeld.
    EXPECT_EQ(req->getRefCount(), 1) << "the voice let go of the request";
}

TEST_F(SePath, MinimumIntervalAndDelayKeepAShortOneShotLive) {
    RequestDesc r = play(1);
    // An interval of 500 ms and a delay of 100 ms. The 2400 frames last 50 ms, so the sound is
    // over about 150 ms after the start, but the voice must stay live until 100 + 500 = 600 ms to
    // keep blocking repeats.
    r.set(52, 500, 2).set(48, 100, 4);
    rSoundRequest* req = build({WaveDesc{}}, {r}, 2400);
    mSound->playSe(req, 1, -1);
    step();
    sSound::SeVoice* v = live().at(0);
    const u32 start = v->mStartTime;
    while (mSound->getSoundClockMs() < start + 600) {
        ASSERT_TRUE(v->isLive()) << mSound->getSoundClockMs();
        // Blocked by the interval (a request drained at exactly 600 ms
        // would pass: the interval is over then).
        if (mSound->getSoundClockMs() + 5 < start + 600) mSound->playSe(req, 1, -1);
        step();
        ASSERT_LE(live().size(), 1u);
    }
    step();
    EXPECT_FALSE(v->isLive()) << "free once delay and interval are over";
}

TEST_F(SePath, LoopingSeNeverFreesItself) {
    // 2000 frames last about 42 ms, so after two seconds the voice is live because of its loop
    // alone.
    rSoundRequest* req = build({WaveDesc{}}, {play(1)}, 2000, 999);
    mSound->playSe(req, 1, -1);
    run(2000);
    ASSERT_EQ(live().size(), 1u);
    mSound->stopSe(req, 1, -1, false);
    run(10);
    EXPECT_TRUE(live().empty());
}

TEST_F(SePath, PauseInsideTheDelayMovesTheStart) {
    sMain main;
    RequestDesc r = play(1);
    r.set(48, 1000, 4);
    rSoundRequest* req = build({WaveDesc{}}, {r}, 24000);
    mSound->playSe(req, 1, -1);
    step();
    sSound::SeVoice* v = live().at(0);
    const u32 begin = mSound->getSoundClockMs();
    run(500);
    main.mPause = true;
    run(2000);
    EXPECT_FALSE(v->mFlags & Voice::FLAG_PLAYING);
    main.mPause = false;
    while (!(v->mFlags & Voice::FLAG_PLAYING)) step();
    // The sound clock keeps running through the pause while the delay stands still: 1000 ms of
    // delay plus 2000 ms of pause. The tolerance is two steps.
    EXPECT_NEAR(static_cast<f64>(mSound->getSoundClockMs() - begin), 3000.0, 10.0);
}

// The wave reaches the device at the level the start computed and at the
// moment its delay ends.
TEST_F(SePath, WavHoldsTheDecodedWaveAtItsGainAndTime) {
    RequestDesc r = play(1);
    r.setF(36, -6.0f).set(48, 20, 4);
    rSoundRequest* req = build({WaveDesc{}}, {r}, 4800);
    // Drops what was captured before, so that the frame positions below count from the next
    // render.
    sink()->clearCapture();
    mSound->playSe(req, 1, -1);
    // Ticks of 10 ms, one quantum of the graph each, so that what a tick
    // starts is heard from the next quantum on.
    step(10);
    sSound::SeVoice* v = live().at(0);
    const u32 startMs = v->mStartTime + v->mDelay;
    const rSoundSourceMSADPCM* src = v->mSource->as<rSoundSourceMSADPCM>();
    const u8* data = nullptr;
    src->getData(&data, nullptr);
    std::vector<s16> pcm(src->getFrames());
    // The expected samples are decoded from the same compressed data, so the loss of the codec is
    // on both sides and does not count as an error.
    ASSERT_TRUE(platform::audio::decodeMsAdpcm(src->getAdpcmFormat(), data, src->getWaveBytes(), pcm.data()));
    for (int i = 0; i < 20; ++i) step(10);

    f32 g[8] = {};
    // Rebuilds the expected gain by hand: a source straight ahead over six speakers, folded into
    // the left ear as front plus centre plus surround, times -6 dB, about 0.501. A centred source
    // is equally loud on both sides, so the same figure serves for the right ear.
    mSound->getPanner()->calcGainByAngle(6, 0.0f, g);
    const f32 level = std::pow(10.0f, -6.0f / 20.0f);
    const f32 left = (g[0] + g[2] * mSound->getOutputGain(sSound::GAIN_CENTER) +
                      g[4] * mSound->getOutputGain(sSound::GAIN_SURROUND_1)) *
        level;
    const std::string path = mTree.mTree.path("out.wav");
    ASSERT_TRUE(sink()->writeWav(path.c_str()));
    std::vector<u8> file;
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        u8 buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) file.insert(file.end(), buf, buf + n);
        std::fclose(f);
    }
    // The chunks follow the 12-byte RIFF header. Each has a four-byte name and a four-byte size,
    // low byte first, and the walk skips from one to the next until it meets the data.
    size_t at = 12;
    while (at + 8 <= file.size() && std::memcmp(&file[at], "data", 4) != 0)
        at += 8 + (file[at + 4] | (file[at + 5] << 8) | (file[at + 6] << 16) | (static_cast<u32>(file[at + 7]) << 24));
    ASSERT_LT(at + 8, file.size());
    // The samples are copied out: the data chunk need not start on a float's
    // alignment in the file's bytes.
    std::vector<f32> out((file.size() - at - 8) / sizeof(f32));
    std::memcpy(out.data(), &file[at + 8], out.size() * sizeof(f32));
    // A frame is two 32-bit floats, 8 bytes.
    const size_t frames = (file.size() - at - 8) / 8;
    // Capture frame 0 is the audio after the first tick, at 10 ms.
    ASSERT_EQ(startMs % 10, 0u);
    // A start at 30 ms, for example, falls at capture frame 48 * 20 = 960.
    const size_t first = 48 * (startMs - 10);
    ASSERT_GT(frames, first + pcm.size());
    for (size_t i = 0; i < first; ++i) ASSERT_EQ(out[2 * i], 0.0f) << i;
    for (size_t i = 0; i < pcm.size(); ++i) {
        const f32 want = static_cast<f32>(pcm[i]) / 32768.0f * left;
        // The tolerance is less than one 16-bit step, which is about 3.1e-5, so a gain or a
        // position that is slightly off shows up.
        ASSERT_NEAR(out[2 * (first + i)], want, 2e-5f) << i;
        ASSERT_NEAR(out[2 * (first + i) + 1], want, 2e-5f) << i;
    }
    EXPECT_EQ(out[2 * (first + pcm.size() + 10)], 0.0f);
}

TEST_F(SePath, MaximumCountStealsOnlyWithStealEqual) {
    RequestDesc keep = play(1), steal = play(2), open = play(3);
    // The arguments are the maximum count, the priority and steal-equal. Requests 1 and 2 count
    // against one maximum of two, which is why a play of 2 can take a voice of 1.
    keep.limit(2, 64, 0).set(14, 7, 2).set(12, 1, 1);
    steal.limit(2, 64, 1).set(14, 7, 2).set(12, 1, 1);
    open.limit(0, 64, 0);
    rSoundRequest* req = build({WaveDesc{}}, {keep, steal, open}, 48000, 0);
    mSound->playSe(req, 1, 100);
    step();
    mSound->playSe(req, 1, 101);
    step();
    ASSERT_EQ(live().size(), 2u);
    sSound::SeVoice* older = live()[0]->mSerial < live()[1]->mSerial ? live()[0] : live()[1];
    sSound::SeVoice* newer = older == live()[0] ? live()[1] : live()[0];
    mSound->playSe(req, 1, 102);
    step();
    EXPECT_EQ(live().size(), 2u) << "equal priority without steal-equal";
    // Steal-equal: the farther one goes first, the older one on a tie.
    newer->mListener[0][0] = 50.0f;
    // Both voices have priority 64, so the distance to listener 0, just raised to 50 for the newer
    // one, decides.
    mSound->playSe(req, 2, 103);
    step();
    // The freed slot may already hold the new play, 103, so being live proves nothing by itself.
    // The object number tells whether it is still the old voice.
    EXPECT_FALSE(newer->isLive() && newer->mObject == 101) << "the farther voice was taken";
    older->mListener[0][0] = 0.0f;
    EXPECT_EQ(mSound->findSeVoice(req, -1, 100), 1u);
    mSound->playSe(req, 2, 104);
    step();
    EXPECT_EQ(mSound->findSeVoice(req, -1, 100), 0u) << "then the older of the two at equal distance";
    EXPECT_EQ(mSound->findSeVoice(req, -1, 104), 1u);
    // A higher priority holds.
    older = live()[0];
    // 100 beats the 64 of request 2, and steal-equal does not help against a higher priority.
    for (sSound::SeVoice* v : live()) v->mPriority = 100;
    mSound->playSe(req, 2, 105);
    step();
    EXPECT_EQ(mSound->findSeVoice(req, -1, 105), 0u);
    // Maximum 0: no limit.
    for (u32 i = 0; i < 5; ++i) mSound->playSe(req, 3, 200 + i);
    step();
    // The two limited voices and the five unlimited ones.
    EXPECT_EQ(live().size(), 7u);
    // A stop with null, -1, -1 reaches every SE voice.
    mSound->stopSe(nullptr, -1, -1, false);
    step();
    EXPECT_TRUE(live().empty());
}

TEST_F(SePath, StopAlongALinkChainEnds) {
    RequestDesc a = play(1), b = play(2);
    a.link(2);
    b.link(1);
    // The two requests link to each other, so only the link limit ends the start, and the stop has
    // to end on the same cycle. The waves loop, so no voice ends by itself before the count.
    rSoundRequest* req = build({WaveDesc{}}, {a, b}, 48000, 100);
    mSound->setSeLinkMax(5);
    mSound->playSe(req, 1, -1);
    step();
    EXPECT_EQ(live().size(), 6u) << "a, b, a, b, a, b: the first request and SeLinkMax links";
    mSound->stopSeNow(req, 1, -1, true);
    EXPECT_TRUE(live().empty());
}

TEST_F(SePath, ExclusiveRequestCutsEveryVoiceOfItsBankRequest) {
    std::vector<WaveDesc> w(2);
    w[1].set(26, 30, 2);  // the second wave sounds 30 ms later
    GroupDesc g{1, 0, 2};
    g.mExclusive = true;
    rSoundRequest* req = build(w, {play(1)}, 48000, 100, {g});
    mSound->playSe(req, 1, 1);
    run(40);
    // The second wave, sounding 30 ms later, cut the first: another wave of
    // the same bank request.
    ASSERT_EQ(live().size(), 1u);
    EXPECT_EQ(live()[0]->mWaveNo, 1u);
    // The new first wave cuts the running one.
    mSound->playSe(req, 1, 2);
    step();
    // The new second wave is still waiting out its 30 ms but already counts as live. With the
    // older voice cut, both voices belong to object 2.
    ASSERT_EQ(live().size(), 2u);
    for (sSound::SeVoice* v : live()) EXPECT_EQ(v->mObject, 2);
}

TEST_F(SePath, StartParametersFromTheWave) {
    // Velocity 64 over 0..127, volumes 0..127, a linear curve.
    WaveDesc lin;
    // The points at 1/3 and 2/3 keep the curve straight. Velocity 64 of 127 then gives 0.504, and
    // the wave volume of 100 of 127 brings it down to 0.397.
    lin.set(30, 0, 1).set(31, 127, 1).set(13, 100, 1).setF(32, 1.0f / 3).setF(36, 2.0f / 3);
    RequestDesc r = play(1);
    r.set(3, 64, 1);
    // Attack 0 with an envelope; key scaling 32 an octave up.
    WaveDesc env;
    env.flags(rSoundBank::WAVE_AMP_ENVELOPE).set(40, 0, 2).set(42, 80, 2).set(44, 100, 2).set(56, 64, 1);
    WaveDesc scaled = env;
    // An attack of 40 and a decay of 80 become 20 and 40 when played an octave up. The wave env
    // has no key scaling and keeps its times at the same key, which makes it the reference.
    scaled.set(40, 40, 2).set(57, 32, 1);
    RequestDesc octave = play(2);
    octave.set(2, kRoot + 12, 1);
    rSoundRequest* req = build({lin, env, scaled}, {r, octave}, 48000, 1000, {{1, 0, 1}, {2, 1, 2}});
    mSound->playSe(req, 1, -1);
    step();
    sSound::SeVoice* v = live().at(0);
    EXPECT_NEAR(v->mVelocityVolume, 64.0f / 127.0f * 100.0f / 127.0f, 1e-4f);
    v->stop();

    // Group 2 through request 2 (wave group 2).
    RequestDesc both = play(3);
    // Selects wave group 2, which covers waves 1 and 2, so one play starts both envelopes side by
    // side.
    both.set(30, 2, 2).set(2, kRoot + 12, 1);
    rSoundRequest* req2 = build({lin, env, scaled}, {both}, 48000, 1000, {{1, 0, 1}, {2, 1, 2}});
    mSound->playSe(req2, 3, -1);
    step();
    ASSERT_EQ(live().size(), 2u);
    sSound::SeVoice* flat = live()[0]->mWaveNo == 1 ? live()[0] : live()[1];
    sSound::SeVoice* up = flat == live()[0] ? live()[1] : live()[0];
    EXPECT_FLOAT_EQ(flat->mEnv.mEnvLevel, 1.0f) << "attack 0 starts at level 1";
    EXPECT_EQ(flat->mEnv.mAttack, 0u);
    EXPECT_EQ(up->mEnv.mAttack, 20u) << "halved";
    EXPECT_EQ(up->mEnv.mDecay, 40u) << "halved";
    EXPECT_FLOAT_EQ(up->mEnv.mSustainDecline, 2.0f * flat->mEnv.mSustainDecline) << "doubled";
    EXPECT_NEAR(up->mKeyPitch, 1200.0f, 1e-3f);
    // Decay towards the sustain level.
    run(40);
    EXPECT_LT(flat->mEnv.mEnvLevel, 1.0f);
    // After 40 of the 80 ms of decay the level lies between 1 and the sustain level, 64/127 or
    // about 0.504.
    EXPECT_GT(flat->mEnv.mEnvLevel, 64.0f / 127.0f);
}

TEST_F(SePath, ReleaseWithoutAmplitudeEnvelopeStopsAtOnce) {
    WaveDesc plain;
    WaveDesc env;
    // A release of 100 ms from full sustain: the level must have dropped after 50 ms, and the
    // voice must be gone after 130.
    env.flags(rSoundBank::WAVE_AMP_ENVELOPE).set(46, 100, 2).set(56, 127, 1);
    rSoundRequest* req = build({plain, env}, {play(1)}, 48000, 1000);
    mSound->playSe(req, 1, -1);
    step();
    ASSERT_EQ(live().size(), 2u);
    sSound::SeVoice* a = live()[0]->mWaveNo == 0 ? live()[0] : live()[1];
    sSound::SeVoice* b = a == live()[0] ? live()[1] : live()[0];
    a->requestRelease();
    EXPECT_FALSE(a->isLive()) << "no envelope: stopped at once";
    b->requestRelease();
    EXPECT_TRUE(b->isLive());
    run(50);
    EXPECT_TRUE(b->isLive());
    EXPECT_LT(b->mEnv.mEnvLevel, 0.8f);
    run(80);
    EXPECT_FALSE(b->isLive()) << "the release ran out";
}

// A model deleted while a play of it is queued, or while a voice follows it,
// reads null afterwards: no one touches the deleted unit.
TEST_F(SePath, QueuedPlaysAndVoicesHoldTheirModelAsALink) {
    rSoundRequest* req = build({WaveDesc{}}, {play(1)}, 48000, 1000);
    cUnit* gone = new cUnit;
    cUnit* kept = new cUnit;
    mSound->playSeOnJoint(req, 1, 1, gone, 3);
    mSound->playSeOnJoint(req, 1, 2, kept, 4);
    delete gone;
    std::vector<cUnit*> models;
    // Looks at the queue without consuming it: both plays still start at the next step, including
    // the one whose model is gone.
    mSound->forEachQueuedSePlay(
        [](const sSound::SeEntry& e, void* out) { static_cast<std::vector<cUnit*>*>(out)->push_back(e.mModel.get()); },
        &models);
    EXPECT_EQ(models, (std::vector<cUnit*>{nullptr, kept}));
    step();
    ASSERT_EQ(live().size(), 2u);
    sSound::SeVoice* v = live()[0]->mObject == 2 ? live()[0] : live()[1];
    EXPECT_EQ(v->mAttachModel.get(), kept);
    EXPECT_EQ(v->mAttachJoint, 4);
    EXPECT_EQ(v->mPosMode, Voice::POS_JOINT);
    delete kept;
    EXPECT_EQ(v->mAttachModel.get(), nullptr);
}

TEST_F(SePath, EightPostingThreads) {
    // 480 frames last 10 ms, so voices come free quickly while the threads keep posting.
    rSoundRequest* req = build({WaveDesc{}}, {play(1)}, 480);
    std::atomic<bool> go{true};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                mSound->playSe(req, 1, t);
                mSound->setSeVolume(req, 1, t, 0.5f, false);
            }
        });
    // Drains on this thread while the others post. With 3200 posts against a ring of 128 records
    // some may be dropped, so the test cannot expect an exact number of voices.
    for (int i = 0; i < 50; ++i) step();
    for (std::thread& th : threads) th.join();
    go = false;
    run(100);
    EXPECT_LE(live().size(), mSound->getSeVoiceNum());
}

TEST_F(SePath, PauseResumeAndReleaseByCommand) {
    WaveDesc env;
    env.flags(rSoundBank::WAVE_AMP_ENVELOPE).set(46, 50, 2).set(56, 127, 1);
    rSoundRequest* req = build({env}, {play(1)}, 48000, 1000);
    mSound->playSe(req, 1, 5);
    step();
    sSound::SeVoice* v = live().at(0);
    mSound->pauseSe(req, -1, 5, false);
    step();
    EXPECT_EQ(v->mState, Voice::STATE_PAUSED);
    EXPECT_EQ(mSound->findSeVoice(req, 1, 5), 2u);
    // Null with -1 and -1 resumes without regard to request, number or object.
    mSound->resumeSe(nullptr, -1, -1, false);
    step();
    EXPECT_EQ(v->mState, Voice::STATE_ACTIVE);
    mSound->releaseSe(req, 1, 5, false);
    step();
    EXPECT_TRUE(v->mReleaseFlags & sSound::SeVoice::RELEASE_RUNNING);
    run(60);
    EXPECT_TRUE(live().empty()) << "released over its 50 ms";
}

// Through the start path: each start of a no-repeat wave is remembered, so
// the next pick of the group takes the other wave.
TEST_F(SePath, NoRepeatWavesAlternate) {
    std::vector<WaveDesc> w(2);
    w[0].weight(1, 0, 0).flags(rSoundBank::WAVE_NO_REPEAT);
    w[1].weight(1, 1, 1).flags(rSoundBank::WAVE_NO_REPEAT);
    rSoundRequest* req = build(w, {play(1)}, 480, 0, {{1, 0, 2, 2}});
    // Matches no wave number, so the first pick is free. If both waves were equally likely, 19
    // changes in a row by chance would be about one in 524,000.
    s32 last = -1;
    for (int i = 0; i < 20; ++i) {
        mSound->playSe(req, 1, i);
        step();
        sSound::SeVoice* v = nullptr;
        for (sSound::SeVoice* l : live())
            if (l->mObject == i) v = l;
        ASSERT_NE(v, nullptr);
        EXPECT_NE(static_cast<s32>(v->mWaveNo), last);
        last = v->mWaveNo;
        // Ends the voice before the next play, so the memory of the last wave has to outlive the
        // voice that played it.
        mSound->stopSeNow(nullptr, -1, -1, false);
    }
}

// A fixed-key wave waits out its retrigger time; a random pan range gives
// whole offsets inside it.
TEST_F(SePath, RetriggerTimeAndRandomPan) {
    WaveDesc w;
    // 0xF6 as a signed byte is -10, so the pan range is -10 to 10. The retrigger time is 100 ms.
    w.flags(rSoundBank::WAVE_FIXED_KEY | rSoundBank::WAVE_RANDOM_PAN).set(82, 100, 2).set(17, 0xF6, 1).set(18, 10, 1);
    rSoundRequest* req = build({w}, {play(1)}, 48000, 1000);
    mSound->playSe(req, 1, 1);
    step();
    ASSERT_EQ(live().size(), 1u);
    EXPECT_GE(live()[0]->mPanOffset, -10);
    EXPECT_LE(live()[0]->mPanOffset, 10);
    run(50);
    mSound->playSe(req, 1, 2);
    step();
    EXPECT_EQ(live().size(), 1u) << "within the retrigger time";
    run(60);
    // About 120 ms after the first start but only 65 after the refused play, so a refused play
    // does not begin the wait anew.
    mSound->playSe(req, 1, 3);
    step();
    EXPECT_EQ(live().size(), 2u);
    for (int i = 0; i < 50; ++i) {
        mSound->stopSeNow(nullptr, -1, -1, false);
        // Lets the 100 ms pass, because stopping the voice is not relied on to end the wait.
        run(110);
        mSound->playSe(req, 1, 10 + i);
        step();
        ASSERT_EQ(live().size(), 1u);
        EXPECT_GE(live()[0]->mPanOffset, -10);
        EXPECT_LE(live()[0]->mPanOffset, 10);
    }
}

}  // namespace se_path_test
