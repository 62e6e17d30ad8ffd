/*
 * Runs the sound system through its property list and its direct calls, mostly on a clock that
 * moves only when a test advances it. A request takes three steps: a post queues it in a ring,
 * update() publishes it as part of the frame step, and tick() drains what was published and moves
 * the sound clock on. Tests that need an outcome therefore call update() before tick(), and only
 * two of them run a tick on another thread. Voice states are often set directly, so that pausing,
 * stopping and counting can be checked without playing a sound.
 */
#include <atomic>
#include <cmath>
#include <thread>

#include "engine/app/sMain.h"
#include "engine/sound/cSoundPanner.h"
#include "engine/sound/rSoundCurveSet.h"
#include "engine/sound/rSoundReverb.h"
#include "engine/sound/sSoundRing.h"
#include "engine/sound/sSoundVoice.h"
#include "engine/sound/tests/SoundTestSupport.h"

namespace sound_system_test {

using namespace sound_test;

namespace {

using SoundSystem = SoundTest;

// The properties speak decibels while the system keeps a linear gain of 10^(dB / 20). A write of
// 10 dB would be 3.16, but it is held at 1.9953, which reads back as 6 dB.
TEST_F(SoundSystem, MasterVolumesAreDecibelsKeptAsClampedGains) {
    sSound& s = make();
    VxProperty* se = prop("SeMasterVol");
    // The floor is a true zero and not the small gain that -96 dB works out to (about 0.000016).
    // Anything lower lands on the same floor and reads back as -96.
    for (f32 db : {-96.0f, -120.0f}) {
        ASSERT_TRUE(se->setF32(db));
        EXPECT_EQ(se->getF32(), -96.0f);
        EXPECT_EQ(s.getCategoryVolume(0), 0.0f) << "category 0 is silent";
    }
    ASSERT_TRUE(se->setF32(10.0f));
    EXPECT_NEAR(se->getF32(), 6.0f, 1e-3f);
    EXPECT_FLOAT_EQ(s.getCategoryVolume(0), 1.9953f);
    // The total multiplies into the category: -6 dB is 10^(-0.3) = 0.5011872, on top of the 1.9953
    // already set for category 0.
    ASSERT_TRUE(prop("TotalMasterVol")->setF32(-6.0f));
    EXPECT_NEAR(s.getCategoryVolume(0), 1.9953f * 0.5011872f, 1e-5f);
    EXPECT_EQ(s.getCategoryVolume(6), 0.0f);
    // Category 1 takes the total and its own 0.1 (-20 dB), without the 1.9953 of category 0.
    prop("BgmMasterVol")->setF32(-20.0f);
    EXPECT_NEAR(s.getCategoryVolume(1), 0.5011872f * 0.1f, 1e-6f);
}

// Unlike the master volumes these have no upper limit: 10 dB stays at 10^(0.5) = 3.1622777. The
// floor at -96 dB, with a gain of exactly 0, still holds.
TEST_F(SoundSystem, OutputGainsAreNotClamped) {
    sSound& s = make();
    VxProperty* centre = prop("CenterGain");
    ASSERT_TRUE(centre->setF32(10.0f));
    EXPECT_FLOAT_EQ(s.getOutputGain(sSound::GAIN_CENTER), 3.1622777f);
    EXPECT_NEAR(centre->getF32(), 10.0f, 1e-4f);
    centre->setF32(-100.0f);
    EXPECT_EQ(centre->getF32(), -96.0f);
    EXPECT_EQ(s.getOutputGain(sSound::GAIN_CENTER), 0.0f);
    // One property drives both surround outputs, so each of them is checked.
    prop("SurroundGain")->setF32(0.0f);
    EXPECT_EQ(s.getOutputGain(sSound::GAIN_SURROUND_1), 1.0f);
    EXPECT_EQ(s.getOutputGain(sSound::GAIN_SURROUND_2), 1.0f);
    // The button overwrites the values set above, the silent centre included, with -3 dB: 10^(-3 /
    // 20) = 0.70794576.
    ASSERT_TRUE(prop("DefaultGains")->invoke());
    for (u32 g = 0; g < sSound::GAIN_NUM; ++g) EXPECT_FLOAT_EQ(s.getOutputGain(g), 0.70794576f) << g;
}

// A value that is not a finite number would pass the clamps as NaN.
TEST_F(SoundSystem, NonFiniteLevelsAreIgnored) {
    sSound& s = make();
    const char* names[] = {"TotalMasterVol",      "SeMasterVol",
                           "BgmMasterVol",        "EnvMasterVol",
                           "VoiceMasterVol",      "SystemMasterVol",
                           "EventMasterVol",      "LFEMasterVol",
                           "CenterGain",          "LFEGain",
                           "SurroundGain",        "EnhanceGain",
                           "DopplerMasterScaler", "StreamSilentDetectThreshold"};
    for (const char* name : names) {
        VxProperty* p = prop(name);
        // The value is read back instead of compared with -12 because some properties clamp it:
        // the Doppler scaler, limited to 0..1, turns it into 0.
        p->setF32(-12.0f);
        const f32 before = p->getF32();
        // An infinity has to be ignored too, not clamped to the nearest limit. A stored NaN would
        // fail the comparison below, since NaN equals nothing.
        for (f32 bad : {NAN, INFINITY, -INFINITY}) {
            p->setF32(bad);
            EXPECT_EQ(p->getF32(), before) << name << " " << bad;
        }
    }
    EXPECT_FALSE(std::isnan(s.getCategoryVolume(0)));
    prop("DopplerMasterScaler")->setF32(3.0f);
    EXPECT_EQ(s.getDopplerMasterScaler(), 1.0f);
    prop("DopplerMasterScaler")->setF32(-1.0f);
    EXPECT_EQ(s.getDopplerMasterScaler(), 0.0f);
}

TEST_F(SoundSystem, ListenersKeepOneActiveAndInvertTheirMatrices) {
    sSound& s = make();
    EXPECT_EQ(s.getListenerActiveMask(), 1u);
    // The mask holds one bit per listener. Listener 2 is switched on before 0 goes off, so the
    // mask ends as 1 << 2 = 4 and the fallback to listener 0 does not step in until the last one
    // is switched off.
    prop("Active", 2)->setU8(1);
    prop("Active", 0)->setU8(0);
    EXPECT_EQ(s.getListenerActiveMask(), 4u);
    prop("Active", 2)->setU8(0);
    EXPECT_EQ(s.getListenerActiveMask(), 1u) << "listener 0 takes over";
    EXPECT_EQ(prop("Mute", 1)->getU8(), 0);
    // Listener 1 is not active at this point, and the write leaves its Mute at 0.
    prop("Mute", 1)->setU8(1);
    EXPECT_EQ(prop("Mute", 1)->getU8(), 0);

    // The translation sits in row 3, so the inverse of a move by 5 has -5 there. The panner
    // receives the matrix as it was set, not the inverse.
    VxMatrix move = vxIdentity();
    move.m[3][0] = 5.0f;
    ASSERT_TRUE(prop("ListeningMatrix[1]")->setMatrix(move));
    EXPECT_EQ(s.getListeningInverse(1).m[3][0], -5.0f);
    EXPECT_EQ(s.getPanner()->getListenerMatrix(1).m[3][0], 5.0f);
    // An all-zero matrix has no inverse. The call still succeeds and the identity is kept as the
    // inverse, so later transforms get finite numbers.
    VxMatrix singular{};
    EXPECT_TRUE(s.setListeningMatrix(2, singular));
    const VxMatrix inv = s.getListeningInverse(2);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(inv.m[r][c], r == c ? 1.0f : 0.0f);
    EXPECT_FALSE(s.setListeningMatrix(4, move)) << "listener above 3";
    // An index past the last listener must not reach the mask, where it would set bit 4.
    s.setListenerActive(4, true);
    EXPECT_EQ(s.getListenerActiveMask(), 1u);
}

TEST_F(SoundSystem, VoiceCountsStayInRangeAndOnlyAChangeStopsVoices) {
    sSound& s = make();
    s.getSeVoice(0)->mState = sSound::Voice::STATE_ACTIVE;
    s.getStreamVoice(0)->mState = sSound::Voice::STATE_ACTIVE;
    // 128 and 8 are the counts the system starts with, so these two writes change nothing and the
    // active voices go on.
    prop("SeVoiceNum")->setU32(128);
    prop("StreamVoiceNum")->setU32(8);
    EXPECT_EQ(s.getSeVoice(0)->mState, sSound::Voice::STATE_ACTIVE) << "the current value stops nothing";
    EXPECT_EQ(s.getStreamVoice(0)->mState, sSound::Voice::STATE_ACTIVE);

    struct Case {
        const char* name;
        u32 set;
        u32 expected;
    };
    // Counts are clamped to 1..128 and 1..8. The first write for each kind already differs from
    // the current count, and that change is what frees the voices.
    const Case cases[] = {{"SeVoiceNum", 0, 1},      {"SeVoiceNum", 500, 128}, {"SeVoiceNum", 64, 64},
                          {"StreamVoiceNum", 20, 8}, {"StreamVoiceNum", 0, 1}, {"StreamVoiceNum", 3, 3}};
    for (const Case& c : cases) {
        prop(c.name)->setU32(c.set);
        EXPECT_EQ(prop(c.name)->getU32(), c.expected) << c.name << " " << c.set;
    }
    // Slot 0 lies within every count tried above, so it was freed by the change itself and not for
    // falling outside the new range.
    EXPECT_EQ(s.getSeVoice(0)->mState, sSound::Voice::STATE_FREE);
    EXPECT_EQ(s.getStreamVoice(0)->mState, sSound::Voice::STATE_FREE);
    prop("SeLinkMax")->setU32(9);
    EXPECT_EQ(s.getSeLinkMax(), 9u);
}

TEST_F(SoundSystem, ConstructionDefaults) {
    sSound& s = make();
    EXPECT_EQ(sSound::getInstance(), &s);
    EXPECT_EQ(s.getSeVoiceNum(), 128u);
    EXPECT_EQ(s.getStreamVoiceNum(), 8u);
    EXPECT_EQ(s.getSeEntryNum(), 128u);
    EXPECT_EQ(s.getStreamEntryNum(), 32u);
    EXPECT_EQ(s.getReverbChannelNum(), 1u);
    EXPECT_EQ(s.getPanChannelNum(), 6u);
    EXPECT_NEAR(s.getNoteTuneCents(), -260.25f, 0.01f);
    // The low value lies 9600 cents, or eight octaves of 1200, under the other one.
    EXPECT_NEAR(s.getNoteTuneCentsLow(), -9860.25f, 0.01f);
    EXPECT_EQ(s.getFrameMs(), 1.0f);
    // No tick has run yet, which -1 tells apart from a tick that saw frame 0.
    EXPECT_EQ(s.getFrameCountSeen(), -1);
    EXPECT_TRUE(s.getIs51SourceDiffuse());
    EXPECT_FALSE(s.getIsStereoLFE());
    for (u32 i = 0; i < sSound::kSeVoiceMax; ++i) ASSERT_EQ(s.getSeVoice(i)->mSlot, i);
    EXPECT_EQ(s.getStreamVoice(7)->mBus, 1u);
    EXPECT_EQ(s.getNativeSystem()->getKind(), 1u);
    EXPECT_EQ(prop("mReverbChannelNum")->getAttr() & 3u, 3u);
    VxObject* win = prop("NativeSystemWindows")->getObject();
    ASSERT_NE(win, nullptr);
    EXPECT_STREQ(win->getDTI()->getName(), "sSound::NativeSystemXAudio2::WinProperty");

    const sSound::Config config{1, 8};
    // The first system has to be gone before the next is built, because a system created while
    // another is registered stays inert.
    mSound.reset();
    sSound& eight = make(2, &config);
    EXPECT_EQ(eight.getReverbChannelNum(), 2u);
    EXPECT_EQ(eight.getPanChannelNum(), 8u);
}

// A system built while another is registered never becomes the instance. Its calls return without
// effect, setters keep the defaults (128 voices after a write of 3), and its terminate() leaves
// the first system registered.
TEST_F(SoundSystem, SecondSystemStaysInert) {
    sSound& first = make();
    sSound second(nullptr, nullptr, nullptr, sSound::THREADS_MANUAL);
    EXPECT_TRUE(second.isInert());
    EXPECT_EQ(sSound::getInstance(), &first);
    second.update();
    EXPECT_FALSE(second.tick());
    second.reset();
    second.setSeVoiceNum(3);
    EXPECT_EQ(second.getSeVoiceNum(), 128u);
    EXPECT_FALSE(second.postSe(nullptr, 1, -1, nullptr, false, 1, 0, nullptr, nullptr, 0));
    second.terminate();
    EXPECT_EQ(sSound::getInstance(), &first);
}

// The frame step, the tick and the sound clock on the manual clock.
TEST_F(SoundSystem, TickAdvancesTheSoundClockAndDrainsWhatWasPublished) {
    sSound& s = make();
    sMain main;
    main.mFps = 30.0f;
    main.mGlobalSpeed = 0.5f;
    mClock.advanceMs(7);
    ASSERT_TRUE(s.tick());
    EXPECT_EQ(s.getSoundClockMs(), 7u);
    // The tick records the frame counter it finds: 0 here, as update() has not run, and 1 after
    // the update below.
    EXPECT_EQ(s.getFrameCountSeen(), 0);

    ASSERT_TRUE(s.postSe(nullptr, 3, -1, nullptr, false, 1, 0, nullptr, nullptr, 0));
    sSound::SeRing* ring = s.getSeRing();
    EXPECT_EQ(ring->queuedCount(), 1u);
    EXPECT_EQ(ring->publishedCount(), 0u);
    s.tick();
    EXPECT_EQ(ring->queuedCount(), 1u) << "not published yet: the tick leaves it";
    s.update();
    // A frame at 30 per second lasts 33.3 ms, and the global speed of 0.5 halves that to 16.7 ms.
    EXPECT_FLOAT_EQ(s.getFrameMs(), 1000.0f / 30.0f * 0.5f);
    EXPECT_EQ(s.getFrameCount(), 1u);
    EXPECT_EQ(ring->publishedCount(), 1u);
    mClock.advanceMs(5);
    s.tick();
    EXPECT_EQ(ring->queuedCount(), 0u);
    // 7 + 5 = 12: the tick in between added nothing because the manual clock had not moved.
    EXPECT_EQ(s.getSoundClockMs(), 12u);
    EXPECT_EQ(s.getFrameCountSeen(), 1);
}

// Voice callback that ticks from a second thread while its caller is still inside the frame step.
// The join puts the result in place before the callback returns. It also means tick() must give up
// on a held lock: if it waited, the frame step would wait for the thread and the thread for the
// frame step.
void tickFromAnotherThread(sSound::VoiceHandle* handle, void* result) {
    sSound* s = handle->mpVoice->getSystem();
    std::thread t([&] { *static_cast<int*>(result) = s->tick() ? 1 : 0; });
    t.join();
}

TEST_F(SoundSystem, TickIsSkippedWhileTheFrameStepHoldsTheLock) {
    sSound& s = make();
    // Neither outcome the callback can write, so a callback that never ran does not pass for a
    // skipped tick.
    int result = -1;
    sSound::SeVoice* v = s.getSeVoice(5);
    v->mState = sSound::Voice::STATE_ACTIVE;
    v->mCallback = &tickFromAnotherThread;
    v->mCallbackData = &result;
    mClock.advanceMs(20);
    s.update();  // runs the callback inside the frame step
    EXPECT_EQ(result, 0) << "skipped";
    // A skipped tick consumes no time. The whole 20 ms are still there for the next tick that gets
    // the lock.
    EXPECT_EQ(s.getSoundClockMs(), 0u);
    std::thread t([&] { result = s.tick() ? 1 : 0; });
    t.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(s.getSoundClockMs(), 20u);
}

TEST_F(SoundSystem, MainPauseWithoutSingleStepPausesTheCoreAndDiscardsRequests) {
    sSound& s = make();
    sMain main;
    sSound::SeVoice* se = s.getSeVoice(1);
    sSound::StreamVoice* stream = s.getStreamVoice(2);
    se->mState = sSound::Voice::STATE_ACTIVE;
    stream->mState = sSound::Voice::STATE_ACTIVE;
    // This voice is already paused for a reason of its own. Reasons are kept as bits, and a voice
    // becomes active again only once none is left.
    sSound::SeVoice* paused = s.getSeVoice(3);
    paused->mState = sSound::Voice::STATE_PAUSED;
    paused->mPauseBits = sSound::Voice::PAUSE_COMMAND;

    main.mPause = true;
    main.skipFrame();  // a single step pending: not paused
    s.update();
    EXPECT_FALSE(s.isPaused());
    // With no step pending the same mPause now counts as a pause, which the next update() picks
    // up.
    main.mSkipCount = 0;
    ASSERT_TRUE(s.postSe(nullptr, 1, -1, nullptr, false, 1, 0, nullptr, nullptr, 0));
    ASSERT_TRUE(s.postStream(nullptr, 1, -1, nullptr, false, 1, 0, nullptr, nullptr, 0));
    mClock.advanceMs(100);
    s.update();
    EXPECT_TRUE(s.isPaused());
    EXPECT_EQ(se->mState, sSound::Voice::STATE_PAUSED);
    EXPECT_EQ(stream->mState, sSound::Voice::STATE_PAUSED);
    EXPECT_EQ(se->mPauseBits, sSound::Voice::PAUSE_CORE);
    EXPECT_EQ(s.getSeRing()->queuedCount(), 0u) << "discarded, not delayed";
    EXPECT_EQ(s.getStreamRing()->queuedCount(), 0u);
    // During the pause a request is dropped as it is posted, so that the
    // frame that ends the pause does not publish it.
    EXPECT_FALSE(s.postSe(nullptr, 2, -1, nullptr, false, 1, 0, nullptr, nullptr, 0));
    s.update();
    EXPECT_EQ(s.getSeRing()->queuedCount(), 0u);

    // The pause began at 100 ms and ends at 350 ms, so a start time of 0 moves to 250. The 100 ms
    // before the pause are not added.
    mClock.advanceMs(250);
    main.mPause = false;
    s.update();
    EXPECT_FALSE(s.isPaused());
    EXPECT_EQ(se->mState, sSound::Voice::STATE_ACTIVE);
    EXPECT_EQ(se->mPauseBits, 0u);
    EXPECT_EQ(se->mStartTime, 250u) << "the start moves on by the time paused";
    EXPECT_EQ(stream->mState, sSound::Voice::STATE_ACTIVE);
    EXPECT_EQ(paused->mState, sSound::Voice::STATE_PAUSED) << "still paused by its command";
    EXPECT_EQ(paused->mPauseBits, sSound::Voice::PAUSE_COMMAND);
}

TEST_F(SoundSystem, RingsDropWhenFullAndResizeOnlyOnChange) {
    sSound& s = make();
    prop("SeEntryNum")->setU32(4);
    EXPECT_EQ(s.getSeEntryNum(), 4u);
    // One slot stays unused, so a ring of 4 takes three requests and refuses the fourth.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(s.postSe(nullptr, i, -1, nullptr, false, 1, 0, nullptr, nullptr, 0));
    EXPECT_FALSE(s.postSe(nullptr, 9, -1, nullptr, false, 1, 0, nullptr, nullptr, 0)) << "n - 1 fit";
    prop("SeEntryNum")->setU32(4);
    EXPECT_EQ(s.getSeRing()->queuedCount(), 3u) << "the same size keeps them";
    prop("SeEntryNum")->setU32(0);
    EXPECT_EQ(s.getSeEntryNum(), 4u) << "a ring of no records is refused";
    // A real change of size empties the ring: the three requests are dropped, not carried over.
    prop("SeEntryNum")->setU32(8);
    EXPECT_EQ(s.getSeRing()->queuedCount(), 0u);
    // The same rule at the smallest useful size: a ring of 2 holds a single request.
    prop("StreamEntryNum")->setU32(2);
    EXPECT_TRUE(s.postStream(nullptr, 1, -1, nullptr, false, 1, 0, nullptr, nullptr, 0));
    EXPECT_FALSE(s.postStream(nullptr, 1, -1, nullptr, false, 1, 0, nullptr, nullptr, 0));
}

TEST_F(SoundSystem, QueuedRequestsHoldTheirResource) {
    sSound& s = make();
    rSoundCurveSet* request = new rSoundCurveSet;  // any resource serves as a request here
    ASSERT_TRUE(s.postSe(request, 4, 77, nullptr, false, 1, 0, nullptr, nullptr, 0));
    EXPECT_EQ(request->getRefCount(), 2);
    int seen = 0;
    // The walk also reaches records that are queued but not yet published, as update() has not run
    // since the post.
    s.forEachQueuedSePlay(
        [](const sSound::SeEntry& e, void* user) {
            if (e.mNumber == 4 && e.mObject == 77) ++*static_cast<int*>(user);
        },
        &seen);
    EXPECT_EQ(seen, 1);
    // Publishing keeps the reference; the tick that drains the record gives it back, which brings
    // the count from 2 to 1.
    s.update();
    s.tick();
    EXPECT_EQ(request->getRefCount(), 1);
    request->release();
}

// The frame thread posts, reads the queue and publishes while the update
// thread drains: a record read is never one half cleared, and every
// reference a record held is given back.
TEST_F(SoundSystem, TheQueueIsReadWhileTheTickDrainsItOnAnotherThread) {
    sSound& s = make();
    rSoundCurveSet* request = new rSoundCurveSet;
    std::atomic<bool> done{false};
    // The thread uses locals by reference and has to be joined before they go out of scope. No
    // ASSERT may stand between here and the join: it would return early, and destroying a joinable
    // std::thread ends the program.
    std::thread updater([&] {
        while (!done.load()) s.tick();
    });
    struct Seen {
        cResource* mRequest;
        int mTorn = 0;
    } seen{request};
    for (int i = 0; i < 2000; ++i) {
        // The result is not checked, because a post may be refused when the updater falls behind
        // and the ring is full.
        s.postSe(request, i % 7, 5, nullptr, false, 1, 0, nullptr, nullptr, 0);
        s.forEachQueuedSePlay(
            [](const sSound::SeEntry& e, void* user) {
                Seen* out = static_cast<Seen*>(user);
                // Every record posted here carries the same request, reference and object, so a
                // difference in any one of them means it was read while being cleared.
                if (e.mRequest != out->mRequest || e.mRequestRef != out->mRequest || e.mObject != 5) ++out->mTorn;
            },
            &seen);
        s.isSeActive(request, i % 7, 5);
        // Publishing on every third pass leaves a changing mix of published and unpublished
        // records for the reader and the drain to meet.
        if (i % 3 == 0) s.update();
    }
    done = true;
    updater.join();
    EXPECT_EQ(seen.mTorn, 0);
    // The last publish was at i = 1998, so the request posted at 1999 is still waiting. It takes
    // one more update and tick to empty the ring and return the final reference.
    s.update();
    s.tick();
    EXPECT_EQ(s.getSeRing()->queuedCount(), 0u);
    EXPECT_EQ(request->getRefCount(), 1);
    request->release();
}

TEST_F(SoundSystem, HeldResourcesAreCountedAndOfTheirKind) {
    sSound& s = make();
    rSoundReverb* reverb = new rSoundReverb;
    rSoundCurveSet* curves = new rSoundCurveSet;
    cResource* r = reverb;
    cResource* c = curves;
    s.setReverb(&c);
    EXPECT_EQ(s.getReverb(), nullptr) << "a curve set is no reverb";
    s.setReverb(&r);
    EXPECT_EQ(s.getReverb(), reverb);
    EXPECT_EQ(reverb->getRefCount(), 2);
    s.setCurveSet(&c);
    // A count of 2 also shows that the refused setReverb() call above took no reference; otherwise
    // it would be 3.
    EXPECT_EQ(curves->getRefCount(), 2);
    s.reset();  // lets go of the curve set, keeps the reverb
    EXPECT_EQ(s.getCurveSet(), nullptr);
    EXPECT_EQ(curves->getRefCount(), 1);
    // Destroying the system gives back the reverb that reset() had left in place.
    mSound.reset();
    EXPECT_EQ(reverb->getRefCount(), 1);
    reverb->release();
    curves->release();
}

TEST_F(SoundSystem, TerminateRunsOnce) {
    sSound& s = make();
    ASSERT_TRUE(s.postSe(nullptr, 1, -1, nullptr, false, 1, 0, nullptr, nullptr, 0));
    s.getStreamVoice(1)->mState = sSound::Voice::STATE_ACTIVE;
    s.terminate();
    EXPECT_TRUE(s.isTerminated());
    EXPECT_EQ(s.getStreamVoice(1)->mState, sSound::Voice::STATE_FREE);
    EXPECT_FALSE(s.getSeRing()->hasStorage());
    EXPECT_FALSE(s.getNativeSystem()->isAvailable());
    EXPECT_EQ(layer()->getEngine(), nullptr);
    s.terminate();
    // After it, everything does nothing.
    EXPECT_FALSE(s.postSe(nullptr, 1, -1, nullptr, false, 1, 0, nullptr, nullptr, 0));
    s.update();
    s.tick();
    // The ring's storage is gone, and a write of a new size must not allocate it again: the count
    // stays 0.
    prop("SeEntryNum")->setU32(16);
    EXPECT_EQ(s.getSeEntryNum(), 0u);
}

TEST_F(SoundSystem, ShiftOriginMovesOnlyWorldPositionedVoices) {
    sSound& s = make();
    sSound::SeVoice* world = s.getSeVoice(0);
    world->mPosMode = sSound::Voice::POS_WORLD;
    world->mPos = {1, 2, 3, 0};
    sSound::SeVoice* joint = s.getSeVoice(1);
    joint->mPosMode = sSound::Voice::POS_JOINT;
    joint->mPos = {1, 2, 3, 0};
    // A zero offset leaves positions alone. The next offset is added per axis: x becomes 1 + 10 =
    // 11 and z becomes 3 - 1 = 2.
    s.shiftOrigin({0, 0, 0, 0}, 0);
    EXPECT_EQ(world->mPos.x, 1.0f);
    s.shiftOrigin({10, 0, -1, 0}, 0);
    EXPECT_EQ(world->mPos.x, 11.0f);
    EXPECT_EQ(world->mPos.z, 2.0f);
    EXPECT_EQ(joint->mPos.x, 1.0f);
}

TEST_F(SoundSystem, AllStopAndVoiceIteration) {
    sSound& s = make();
    rSoundCurveSet* request = new rSoundCurveSet;
    for (u32 i : {2u, 4u}) {
        s.getSeVoice(i)->mState = sSound::Voice::STATE_ACTIVE;
        // The request is assigned straight into the voice, so its reference has to be taken by
        // hand. Stopping gives one back per voice, from 3 down to 1; without this line the request
        // would be released too often.
        request->addRef();  // an SE voice holds its request
        s.getSeVoice(i)->mRequest = request;
        s.getSeVoice(i)->mRequestNo = static_cast<s32>(i);
    }
    int count = 0;
    auto counter = [](sSound::Voice*, void* user) { ++*static_cast<int*>(user); };
    // A null request or a number of -1 matches anything. This call filters by request and finds
    // both voices, the next filters by number 4 and finds one.
    s.forEachSeVoice(request, -1, -1, counter, &count);
    EXPECT_EQ(count, 2);
    count = 0;
    s.forEachSeVoice(nullptr, 4, -1, counter, &count);
    EXPECT_EQ(count, 1);
    ASSERT_TRUE(prop("SE All Stop")->invoke());
    EXPECT_EQ(s.getSeVoice(2)->mState, sSound::Voice::STATE_FREE);
    EXPECT_EQ(s.getSeVoice(4)->mState, sSound::Voice::STATE_FREE);
    // Stopping everything has to reach paused voices as well as active ones.
    s.getStreamVoice(0)->mState = sSound::Voice::STATE_PAUSED;
    ASSERT_TRUE(prop("Stream All Stop")->invoke());
    EXPECT_EQ(s.getStreamVoice(0)->mState, sSound::Voice::STATE_FREE);
    EXPECT_EQ(request->getRefCount(), 1) << "the stopped voices let go of it";
    request->release();
}

// No device, or an engine that does not start: the system runs silent and
// every operation does nothing.
TEST_F(SoundSystem, WithoutDeviceOrEngineEverythingRunsSilently) {
    for (int fault = 0; fault < 2; ++fault) {
        platform::audio::Faults f;
        (fault == 0 ? f.noDevice : f.failEngineStart) = true;
        // The faults are set before the system is built, so that its start already meets them, and
        // they stay set for the restart() further down.
        platform::audio::setFaults(f);
        mSound = std::make_unique<sSound>(nullptr, nullptr, nullptr, sSound::THREADS_MANUAL);
        sSound& s = *mSound;
        EXPECT_FALSE(s.getNativeSystem()->isAvailable()) << fault;
        EXPECT_EQ(s.getNativeSystem()->getOutputChannels(), 0u);
        EXPECT_EQ(layer()->getFinalMix(), nullptr);
        EXPECT_EQ(layer()->createStreamSourceVoice(2, nullptr), nullptr);
        sSoundEffectRequest reverb;
        reverb.mWord[0] = sSoundEffectRequest::KIND_REVERB;
        // Without an engine the request leaves no trace: reverb 2 reports -1 afterwards.
        reverb.mWord[1] = 2;
        s.getNativeSystem()->setEffectParam(reverb);
        EXPECT_EQ(s.getNativeSystem()->getReverbState(2), -1);
        s.setCenterGain(3.0f);
        s.getNativeSystem()->setReverbReturn(0, 1, false);
        // Posting and ticking still succeed, so callers need no separate path for a machine
        // without sound.
        EXPECT_TRUE(s.postSe(nullptr, 1, -1, nullptr, false, 1, 0, nullptr, nullptr, 0));
        s.update();
        EXPECT_TRUE(s.tick());
        s.reset();
        s.getNativeSystem()->restart();
        EXPECT_FALSE(s.getNativeSystem()->isAvailable());
        mSound.reset();
        mList.release();
    }
}

// The one test that lets the system run its own threads. It passes only if terminate() returns
// after a frame step was made beside them.
TEST_F(SoundSystem, RealThreadsStartAndEnd) {
    mSound = std::make_unique<sSound>(nullptr, nullptr, nullptr, sSound::THREADS_RUN);
    EXPECT_FALSE(mSound->isInert());
    mSound->update();
    mSound->terminate();
    EXPECT_TRUE(mSound->isTerminated());
}

}  // namespace

}  // namespace sound_system_test
