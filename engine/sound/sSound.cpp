/*
 * Sets up, steps and tears down the playback core, and carries requests from any thread to the
 * voices. A post fills a ring record, the frame step publishes it, and the tick, through the
 * output layer, drains it into a voice command that updateVoices acts on. The update lock joins
 * these stages: the frame step waits for it, while the tick gives up if it is taken. Where locks
 * nest they are taken in one order: system, update, then a ring's writer and publish locks or a
 * stream voice's own lock. Most operations first test isInert, which holds until the constructor
 * has made the output layer.
 */
#include "engine/sound/sSound.h"

#include <cmath>

#include "engine/app/sMain.h"
#include "engine/core/VxErrorHandler.h"
#include "engine/core/VxThread.h"
#include "engine/core/cResource.h"
#include "engine/sound/cSoundPanner.h"
#include "engine/sound/sSoundNativeSystemXAudio2.h"
#include "engine/sound/sSoundRing.h"
#include "engine/sound/sSoundVoice.h"
#include "platform/sys/Thread.h"
#include "platform/time/Clock.h"

VX_DTI_DEFINE(sSound, cSystem, 0);

// Set once by the constructor that wins the exchange, and cleared only by that same object's
// destructor.
std::atomic<sSound*> sSound::sInstance{nullptr};

// The update and load threads: each runs its pass of the output layer until
// asked to end.
class sSound::SoundThread final : public VxThread {
public:
    SoundThread(u32 stackSize, const char* name, sSound* system, bool load)
        : VxThread(stackSize, 0, name), mpSystem(system), mLoad(load) {}
    // Joined here and not left to the base class, because run() reads this class's members and
    // they are gone once this destructor ends.
    ~SoundThread() override { join(); }

protected:
    void run(u32) override {
        // The loop has no wait of its own: the pacing between rounds has to come from the pass it
        // calls.
        while (!isEndRequested()) {
            NativeSystem* native = mpSystem->getNativeSystem();
            if (!native) return;
            if (mLoad)
                native->loadPass();
            else
                native->updatePass();
        }
    }

private:
    sSound* const mpSystem;
    const bool mLoad;
};

// ---- Construction and shutdown ----

sSound::sSound(void* windowA, void* windowB, const Config* config, ThreadMode threads) {
    mpSeVoice = std::make_unique<SeVoice[]>(kSeVoiceMax);
    mpStreamVoice = std::make_unique<StreamVoice[]>(kStreamVoiceMax);
    mpPcmInputVoice = std::make_unique<PcmInputVoice>();
    mpPcmInputVoice->mpSystem = this;
    // Only the ring objects are made here. Their storage comes after the instance check, so an
    // inert system has rings that can be asked hasStorage() but hold nothing.
    mpSeRing = std::make_unique<SeRing>();
    mpStreamRing = std::make_unique<StreamRing>();
    for (u32 t = 0; t < kEqBlendNum; ++t) resetEqBlend(t);
    for (u32 s = 0; s < kReverbBlendNum; ++s) resetReverbBlend(s);
    for (f32& g : mOutputGain) g = UnitGain;
    for (Listener& l : mListener) l = {{0.0f, 0.0f, 0.0f, 0.0f}, vxIdentity(), vxIdentity()};
    mpPanner = std::make_unique<cSoundPanner>();
    mpUpdateThread = std::make_unique<SoundThread>(0x4000, "sSound::UpdateThread", this, false);
    mpLoadThread = std::make_unique<SoundThread>(0x8000, "sSound::LoadThread", this, true);

    // One sound system per process; another stays inert.
    sSound* none = nullptr;
    // The loser returns before mpNativeSystem is made, and that null pointer is exactly what
    // isInert() tests. The voices, rings and panner above exist by then, so plain getters still
    // have something to read.
    if (!sInstance.compare_exchange_strong(none, this, std::memory_order_acq_rel)) return;

    // (The voices are reset with their slot numbers by the initial state below.)
    mNoteTuneCents = static_cast<f32>(1200.0 * std::log2(0.8604253238816916));
    mNoteTuneCentsLow = static_cast<f32>(1200.0 * std::log2(0.0033610364214128577));

    mFrameMs = 1.0f;
    mLastTickMs = platform::milliseconds();
    if (config) {
        mReverbChannelNum = config->mReverbMode == 1 ? 2 : 1;
        mPanChannelNum = config->mSpeakerLayout == 8 ? 8 : 6;
    }
    updatePannerAngles();

    // One place in a ring stays empty, so the default of 128 takes 127 waiting requests.
    if (!mpSeRing->allocate(kSeEntryDefault)) VxErrorHandler::fatal("Snddrv : Error : SeEntry allocate failed\n");
    if (!mpStreamRing->allocate(kStreamEntryDefault))
        VxErrorHandler::fatal("Snddrv : Error : StreamEntry allocate failed\n");

    mpNativeSystem = std::make_unique<NativeSystemXAudio2>(this);
    mpNativeSystem->setWindows(windowA, windowB);
    // This replaces the unit gain set above with about 0.708, and has to come before
    // updateOutputMatrix so that the matrix is built from the new gains.
    for (f32& g : mOutputGain) dbToGain(-3.0f, &g);
    mpNativeSystem->updateOutputMatrix();

    // Binds every voice to its slot and clears it before the layer is initialized and before
    // either thread can run a pass.
    initialState();

    mpNativeSystem->initialize();
    mpNativeSystem->raiseUpdateThreadPriority();
    mpNativeSystem->setLoadThreadPriority();
    if (threads == THREADS_RUN) {
        mpUpdateThread->start();
        mpLoadThread->start();
    }
    mTerminated = false;
}

sSound::~sSound() {
    // The qualified name states that this class's version runs: a virtual call made in a
    // destructor does not reach a derived override. It has joined both threads by the time the
    // output layer, which they read in their loops, is destroyed.
    sSound::terminate();
    mpNativeSystem.reset();
    sSound* self = this;
    // An inert system fails this exchange, so destroying it leaves the active system's pointer in
    // place.
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    // The EQ and reverb presets are not dropped by reset() or terminate(), unlike the curve and
    // directional sets, so they are let go here.
    holdResource(&mpEQ, nullptr, nullptr);
    holdResource(&mpReverb, nullptr, nullptr);
    mpUpdateThread.reset();
    mpLoadThread.reset();
}

void sSound::setThreadPriority(bool updateThread, s32 priority) {
    SoundThread* t = updateThread ? mpUpdateThread.get() : mpLoadThread.get();
    if (t) t->setPriority(priority);
}

// Ends the update thread first, then empties the rings and stops the voices, then ends the load
// thread and shuts the layer down. The layer object itself stays until the destructor, so
// isInert() still answers false after this.
void sSound::terminate() {
    if (mTerminated) return;
    mTerminated = true;
    if (isInert()) return;
    // Joined before the update lock is taken, so no pass of this thread is left to start or change
    // voices during the stops below.
    mpUpdateThread->join();
    {
        platform::ScopedLock hold(mUpdateLock);
        discardRings();
        freeRings();
        for (u32 i = 0; i < kSeVoiceMax; ++i) mpSeVoice[i].stop();
        for (u32 i = 0; i < kStreamVoiceMax; ++i) {
            stopStreamAndWait(&mpStreamVoice[i]);
            mpStreamVoice[i].release();
        }
        mpPcmInputVoice->stop();
    }
    mpLoadThread->join();
    holdResource(&mpCurveSet, nullptr, nullptr);
    holdResource(&mpDirectionalSet, nullptr, nullptr);
    mpNativeSystem->shutdown();
}

// ---- The frame step and the update thread's tick ----

void sSound::update() {
    if (isInert()) return;
    const sMain* main = sMain::getInstance();
    // Milliseconds of game time per frame: 60 fps at speed 1 gives 16.67, at speed 0.5 gives 8.33.
    // Without a main system or a positive rate the last value stays.
    if (main && main->mFps > 0.0f) mFrameMs = 1000.0f / main->mFps * main->mGlobalSpeed;
    platform::ScopedLock hold(mUpdateLock);
    const bool mainPaused = main && main->isFramePaused();
    if (mainPaused) {
        // pauseAll and resumeAll run only on the frame where the state changes. The flag is set
        // before the voices are paused, so postSe refuses new requests from that moment.
        if (!mPaused) {
            mPaused = true;
            pauseAll();
        }
    } else if (mPaused) {
        mPaused = false;
        resumeAll();
    }
    if (mPaused) {
        // Done on every paused frame, not just the first, so that records posted meanwhile do not
        // all start together on resume.
        discardRings();
    } else {
        publishRings();
        // Callbacks run before the positions are updated, so a move made by a callback counts in
        // the same frame. They run under the update lock, and a slow one makes ticks skip.
        runVoiceCallbacks();
        updatePositions();
        stepBlenders();
    }
    // The hook and the frame count go on while the core is paused.
    mpNativeSystem->frameHook();
    mFrameCount.fetch_add(1, std::memory_order_relaxed);
}

bool sSound::tick() {
    if (isInert()) return false;
    if (!mUpdateLock.tryLock()) return false;
    const u32 now = platform::milliseconds();
    // A skipped tick leaves mLastTickMs alone, so the next one adds the whole gap and no time is
    // lost. Unsigned subtraction survives the counter's wrap: from 0xFFFFFFFB to 5 is 10 ms.
    mSoundClockMs += now - mLastTickMs;
    mLastTickMs = now;
    mpNativeSystem->tick();
    // Stored after the layer's tick, under the same lock as the frame step, so the count cannot
    // move between the mixing and this store.
    mFrameCountSeen.store(static_cast<s32>(mFrameCount.load(std::memory_order_relaxed)), std::memory_order_relaxed);
    mUpdateLock.unlock();
    return true;
}

void sSound::reset() {
    if (isInert()) return;
    VxSystemLock::Guard system(getLock());
    // The voices must be stopped first, because initialState rebinds and clears the slots without
    // stopping them. The system lock spans both steps; each takes the update lock for itself.
    stopEveryVoice();
    initialState();
    mpNativeSystem->resetHook();
}

void sSound::buildDebugMenu(VxPropertyList*) {}

void sSound::shiftOrigin(const VxVector4& offset, u32) {
    if (isInert() || (offset.x == 0.0f && offset.y == 0.0f && offset.z == 0.0f)) return;
    platform::ScopedLock hold(mUpdateLock);
    auto shift = [&](Voice& v) {
        // Only voices holding a world position of their own are moved: one at x = 10 with an
        // offset of -100 goes to -90. The w component is left alone.
        if (v.mPosMode != Voice::POS_WORLD) return;
        v.mPos.x += offset.x;
        v.mPos.y += offset.y;
        v.mPos.z += offset.z;
    };
    for (u32 i = 0; i < mSeVoiceNum; ++i) shift(mpSeVoice[i]);
    for (u32 i = 0; i < mStreamVoiceNum; ++i) shift(mpStreamVoice[i]);
}

void sSound::initialState() {
    platform::ScopedLock hold(mUpdateLock);
    discardRings();
    mTotalMasterVol = UnitGain;
    for (f32& v : mCategoryVol) v = UnitGain;
    mLfeMasterVol = UnitGain;
    for (RecentPick& p : mRecentPick) p = RecentPick{};
    mRecentPickNext = 0;
    // Goes over all slots, not just those in use, so that raising the voice count later finds
    // bound voices.
    for (u32 i = 0; i < kSeVoiceMax; ++i) {
        mpSeVoice[i].bind(this, i);
        mpSeVoice[i].resetVoice();
    }
    for (u32 i = 0; i < kStreamVoiceMax; ++i) {
        mpStreamVoice[i].bind(this, i);
        mpStreamVoice[i].resetVoice();
    }
    for (u32 i = 0; i < kListenerNum; ++i) {
        mListener[i] = {{0.0f, 0.0f, 0.0f, 0.0f}, vxIdentity(), vxIdentity()};
        mpPanner->setListenerMatrix(i, vxIdentity());
    }
    mListenerActive = 1;
    holdResource(&mpCurveSet, nullptr, nullptr);
    holdResource(&mpDirectionalSet, nullptr, nullptr);
    mDopplerMasterScaler = 1.0f;
    mSonicSpeed = 340029.0f;
}

void sSound::stopEveryVoice() {
    platform::ScopedLock hold(mUpdateLock);
    discardRings();
    for (u32 i = 0; i < kSeVoiceMax; ++i) mpSeVoice[i].stop();
    for (u32 i = 0; i < kStreamVoiceMax; ++i) stopStreamAndWait(&mpStreamVoice[i]);
    holdResource(&mpCurveSet, nullptr, nullptr);
    holdResource(&mpDirectionalSet, nullptr, nullptr);
}

// Leaves the rings and the held curve and directional sets alone, unlike stopEveryVoice, so
// requests already queued outlast the restart.
void sSound::stopVoicesForRestart() {
    if (isInert()) return;
    platform::ScopedLock hold(mUpdateLock);
    for (u32 i = 0; i < kSeVoiceMax; ++i) mpSeVoice[i].stop();
    for (u32 i = 0; i < kStreamVoiceMax; ++i) stopStreamAndWait(&mpStreamVoice[i]);
}

// Blocks until the voice is free. The callers here hold the update lock, which makes ticks on
// other threads skip, so the voice's own update() has to be called in the loop to bring it to the
// free state.
void sSound::stopStreamAndWait(StreamVoice* voice) {
    voice->stop();
    while (voice->mState != Voice::STATE_FREE) {
        // The load thread's share (stop the native voice, close the source)
        // is done here as well, so the wait does not hang on a load thread
        // that is not running; both take the voice's lock.
        visitStreamVoice(*voice);
        voice->update();
        if (voice->mState != Voice::STATE_FREE) platform::sleepMs(1);
    }
}

void sSound::stopAllSe() {
    if (isInert()) return;
    VxSystemLock::Guard system(getLock());
    platform::ScopedLock hold(mUpdateLock);
    // SE voices are only told to stop, without the wait that stream voices get in stopAllStream.
    for (u32 i = 0; i < mSeVoiceNum; ++i)
        if (mpSeVoice[i].isLive()) mpSeVoice[i].stop();
}

void sSound::stopAllStream() {
    if (isInert()) return;
    VxSystemLock::Guard system(getLock());
    platform::ScopedLock hold(mUpdateLock);
    for (u32 i = 0; i < mStreamVoiceNum; ++i)
        if (mpStreamVoice[i].isLive()) stopStreamAndWait(&mpStreamVoice[i]);
}

// ---- Voices ----

sSound::SeVoice* sSound::getSeVoice(u32 slot) const { return slot < kSeVoiceMax ? &mpSeVoice[slot] : nullptr; }

sSound::StreamVoice* sSound::getStreamVoice(u32 slot) const {
    return slot < kStreamVoiceMax ? &mpStreamVoice[slot] : nullptr;
}

void sSound::pauseAll() {
    platform::ScopedLock hold(mUpdateLock);
    // Only an active voice is paused, but every voice in use gets the core bit, including free
    // ones and ones already paused. resumeAll takes the bit off again in the same way.
    auto pause = [](Voice& v) {
        if (v.mState == Voice::STATE_ACTIVE) v.pause();
        v.mPauseBits |= Voice::PAUSE_CORE;
    };
    for (u32 i = 0; i < mSeVoiceNum; ++i) pause(mpSeVoice[i]);
    // A stream voice's state and native voice are shared with the load
    // thread, which visits the voice under its lock.
    for (u32 i = 0; i < mStreamVoiceNum; ++i) {
        platform::ScopedLock voice(mpStreamVoice[i].mLock);
        pause(mpStreamVoice[i]);
    }
}

void sSound::resumeAll() {
    platform::ScopedLock hold(mUpdateLock);
    for (u32 i = 0; i < mSeVoiceNum; ++i) {
        Voice& v = mpSeVoice[i];
        v.mPauseBits &= ~Voice::PAUSE_CORE;
        // A voice with another pause bit still set stays paused: the core's resume does not undo a
        // pause that has a different cause.
        if (v.mPauseBits == 0) v.resume();
    }
    for (u32 i = 0; i < mStreamVoiceNum; ++i) {
        StreamVoice& v = mpStreamVoice[i];
        platform::ScopedLock voice(v.mLock);
        v.mPauseBits &= ~Voice::PAUSE_CORE;
        if (v.mPauseBits == 0) v.resumeStream();
    }
}

void sSound::runVoiceCallbacks() {
    auto call = [](Voice& v) {
        if ((v.mState == Voice::STATE_ACTIVE || v.mState == Voice::STATE_PAUSED) && v.mCallback) {
            // The handle lives on this stack frame, so a callback must not keep the pointer after
            // it returns.
            VoiceHandle handle;
            handle.mpVoice = &v;
            v.mCallback(&handle, v.mCallbackData);
        }
    };
    for (u32 i = 0; i < mSeVoiceNum; ++i) call(mpSeVoice[i]);
    for (u32 i = 0; i < mStreamVoiceNum; ++i) call(mpStreamVoice[i]);
}

void sSound::updatePositions() {
    auto follow = [](Voice& v) {
        if (v.mState != Voice::STATE_FREE) v.updatePosition();
    };
    for (u32 i = 0; i < mSeVoiceNum; ++i) follow(mpSeVoice[i]);
    for (u32 i = 0; i < mStreamVoiceNum; ++i) follow(mpStreamVoice[i]);
}

void sSound::updateVoices() {
    auto latch = [](Voice& v) {
        // Taken and cleared before it is acted on, so a command set while this one runs is kept
        // for the next pass. There is one field and no queue: of two commands set between passes,
        // the later one wins.
        const u32 command = v.mCommand;
        v.mCommand = 0;
        switch (command) {
            case 1: v.start(); break;
            case 2: v.stop(); break;
            case 3:
                if (v.mState == Voice::STATE_ACTIVE) v.pause();
                break;
            case 4: v.resume(); break;
            default: break;
        }
        // Runs after the command in the same pass, and for free voices too.
        v.update();
    };
    for (u32 i = 0; i < mSeVoiceNum; ++i) latch(mpSeVoice[i]);
    for (u32 i = 0; i < mStreamVoiceNum; ++i) {
        platform::ScopedLock voice(mpStreamVoice[i].mLock);
        latch(mpStreamVoice[i]);
    }
}

void sSound::forEachSeVoice(cResource* request, s32 number, intptr_t object, VoiceVisitor fn, void* user) {
    if (!fn || isInert()) return;
    // fn runs with the system lock held.
    VxSystemLock::Guard system(getLock());
    for (u32 i = 0; i < mSeVoiceNum; ++i)
        if (mpSeVoice[i].mState != Voice::STATE_FREE && mpSeVoice[i].matches(request, number, object))
            fn(&mpSeVoice[i], user);
}

void sSound::forEachStreamVoice(cResource* request, s32 number, intptr_t object, VoiceVisitor fn, void* user) {
    if (!fn || isInert()) return;
    VxSystemLock::Guard system(getLock());
    for (u32 i = 0; i < mStreamVoiceNum; ++i)
        if (mpStreamVoice[i].mState != Voice::STATE_FREE && mpStreamVoice[i].matches(request, number, object))
            fn(&mpStreamVoice[i], user);
}

void sSound::forEachQueuedSePlay(EntryVisitor fn, void* user) {
    if (!fn || !mpSeRing->hasStorage()) return;
    // The writer lock keeps posts and resizes out during the walk, so fn should be short: any
    // thread calling postSe waits for it.
    platform::ScopedLock w(mpSeRing->mWriteLock);
    mpSeRing->forEachQueued([&](const SeEntry& e) {
        if (e.mCommand == 1 && e.mRequest) fn(e, user);
    });
}

// ---- Recent picks ----

s32 sSound::findRecentPick(const cResource* bank, s16 group) const {
    for (u32 i = 1; i <= kRecentPickNum; ++i) {
        const RecentPick& p = mRecentPick[(mRecentPickNext + kRecentPickNum - i) % kRecentPickNum];
        if (!p.mpBank) return -1;
        if (p.mpBank == bank && p.mGroup == group) return p.mWave;
    }
    return -1;
}

void sSound::forgetRecentPicks(const cResource* bank, s16 group) {
    for (RecentPick& p : mRecentPick)
        if (p.mpBank == bank && p.mGroup == group) p = RecentPick{};
}

// Overwrites the oldest record once the circle is full. Duplicates are allowed; the lookup returns
// the newest and forgetRecentPicks clears them all.
void sSound::pushRecentPick(const cResource* bank, s16 group, u16 wave) {
    mRecentPick[mRecentPickNext] = RecentPick{bank, group, wave};
    mRecentPickNext = (mRecentPickNext + 1) % kRecentPickNum;
}

// ---- Rings ----

template <class F>
void sSound::forEachRing(F&& fn) {
    fn(*mpSeRing);
    fn(*mpStreamRing);
}

namespace {

// Fills one record under the writer lock, which puts posts from several threads in sequence.
// commit() comes last, so a half-written record is never counted as queued.
template <class Ring, class Entry>
bool post(Ring& ring, cResource* request, s32 number, intptr_t object, const u32* data, bool followLinks, u32 command,
          u32 kind, sSound::VoiceCallback callback, void* callbackData, u32 tag, cUnit* model) {
    platform::ScopedLock w(ring.mWriteLock);
    Entry* e = ring.reserve();
    if (!e) return false;
    e->clear();
    // mRequestRef is set only when the reference was really taken, while mRequest below carries
    // the pointer in either case.
    if (request && request->addRef()) e->mRequestRef = request;
    e->mRequest = request;
    e->mNumber = number;
    e->mObject = object;
    e->mCommand = command;
    e->mKind = kind;
    for (u32 i = 0; i < 5; ++i) e->mData[i] = data ? data[i] : 0;
    e->mCallback = callback;
    e->mCallbackData = callbackData;
    e->mFollowLinks = followLinks ? 1 : 0;
    e->mTag = tag;
    e->mModel = model;
    ring.commit();
    return true;
}

}  // namespace

bool sSound::postSe(cResource* request, s32 number, intptr_t object, const u32* data, bool followLinks, u32 command,
                    u32 kind, VoiceCallback callback, void* callbackData, u32 tag, cUnit* model) {
    // Requests made while the core is paused are discarded, not delayed.
    if (isInert() || mPaused.load(std::memory_order_acquire)) return false;
    return post<SeRing, SeEntry>(*mpSeRing, request, number, object, data, followLinks, command, kind, callback,
                                 callbackData, tag, model);
}

bool sSound::postStream(cResource* request, s32 number, intptr_t object, const u32* data, bool followLinks, u32 command,
                        u32 kind, VoiceCallback callback, void* callbackData, u32 tag, cUnit* model) {
    // The pause is not tested here, so a stream request made during one is accepted and then
    // dropped by the next frame step that is still paused.
    if (isInert()) return false;
    return post<StreamRing, StreamEntry>(*mpStreamRing, request, number, object, data, followLinks, command, kind,
                                         callback, callbackData, tag, model);
}

void sSound::publishRings() {
    forEachRing([](auto& ring) {
        // Only the publish lock is taken, so other threads are not held off by the writer lock
        // while a frame's requests are handed over.
        platform::ScopedLock p(ring.mPublishLock);
        ring.publish();
    });
}

// Takes the writer lock before the publish lock, as freeRings and resizeRing do; the opposite
// order in one of them could deadlock.
void sSound::discardRings() {
    forEachRing([](auto& ring) {
        platform::ScopedLock w(ring.mWriteLock);
        platform::ScopedLock p(ring.mPublishLock);
        ring.discard();
    });
}

void sSound::freeRings() {
    forEachRing([](auto& ring) {
        platform::ScopedLock w(ring.mWriteLock);
        platform::ScopedLock p(ring.mPublishLock);
        ring.freeStorage();
    });
}

// SE records are handled before stream records. No ring lock is taken here: the update lock held
// by the tick is what keeps a discard or a resize from running at the same time.
void sSound::drainRings() {
    mpSeRing->drain([this](SeEntry& e) { handleSeEntry(e); });
    mpStreamRing->drain([this](StreamEntry& e) { handleStreamEntry(e); });
}

u32 sSound::getSeEntryNum() const { return mpSeRing->size(); }
u32 sSound::getStreamEntryNum() const { return mpStreamRing->size(); }

namespace {

template <class Ring>
void resizeRing(Ring& ring, u32 n, platform::RecursiveMutex& updateLock, const char* failure) {
    // A ring holds n - 1 records: fewer than two would hold none.
    if (n < 2 || n == ring.size() || !ring.hasStorage()) return;
    // The update lock before the writer lock, as everywhere else: the frame
    // step discards (update, then writer) and must not meet a resize taking
    // them the other way round.
    platform::ScopedLock u(updateLock);
    platform::ScopedLock w(ring.mWriteLock);
    platform::ScopedLock p(ring.mPublishLock);
    // Records still queued are lost with the old storage. The storage test above also means that a
    // ring freed by terminate() is not brought back by a later resize.
    ring.freeStorage();
    if (!ring.allocate(n)) VxErrorHandler::fatal("%s", failure);
}

}  // namespace

void sSound::setSeEntryNum(u32 n) {
    resizeRing(*mpSeRing, n, mUpdateLock, "Snddrv : Error : SeEntry allocate failed\n");
}

void sSound::setStreamEntryNum(u32 n) {
    resizeRing(*mpStreamRing, n, mUpdateLock, "Snddrv : Error : StreamEntry allocate failed\n");
}
