#pragma once
// The sound system: the engine's one sSound. It owns the playback slots
// (128 SE voices, 8 stream voices and the PCM input voice), the two request
// rings through which the rest of the program asks for sound, the four
// listeners, the master and category volumes, the output gains and speaker
// angles, the panner, the output layer over the audio graph
// (platform/audio) and two threads of its own.
//
// Threads:
//  - the frame thread calls update() once per frame (the frame step): it
//    publishes the requests queued during the frame, pauses and resumes the
//    core with the main system's pause, and runs the voices' frame hooks;
//  - "sSound::UpdateThread" runs tick() every 5 ms; a tick that finds the
//    update lock held (the frame step is running) is skipped;
//  - "sSound::LoadThread" wakes every 50 ms to keep the stream voices fed.
// A system made with THREADS_MANUAL never starts them: the owner (tests)
// calls tick() itself. Time comes from platform/time, so a ManualClock
// drives the sound clock.
//
// Levels are set and read in decibels and kept as linear gains: -96 dB or
// below is silence and silence reads -96. A value that is not a finite
// number is ignored.

#include <atomic>
#include <memory>

#include "engine/core/cSystem.h"
#include "engine/math/VxVector.h"
#include "platform/sys/Mutex.h"

class cResource;
class cSoundPanner;
class cUnit;
class rSoundBank;

class sSound : public cSystem {
    VX_DTI_DECLARE(sSound)

public:
    class Voice;
    class SeVoice;
    class StreamVoice;
    class PcmInputVoice;
    class NativeVoice;
    class StreamNativeVoice;
    class NativeSystem;
    class NativeSystemXAudio2;
    struct RequestEntry;
    struct SeEntry;
    struct StreamEntry;
    template <class Entry>
    class Ring;
    class SeRing;
    class StreamRing;

    // What a voice's frame callback gets: the voice it runs for.
    struct VoiceHandle {
        Voice* mpVoice = nullptr;
    };
    using VoiceCallback = void (*)(VoiceHandle* handle, void* data);

    static constexpr u32 kSeVoiceMax = 128;
    static constexpr u32 kStreamVoiceMax = 8;
    static constexpr u32 kListenerNum = 4;
    static constexpr u32 kCategoryNum = 6;  // Se, Bgm, Env, Voice, System, Event
    static constexpr u32 kSeEntryDefault = 128;
    static constexpr u32 kStreamEntryDefault = 32;
    static constexpr f32 kSilenceDb = -96.0f;
    // The full level (10 to the power 0): the gain every output, category
    // and master level starts from when the system is reset.
    static const f32 UnitGain;
    static constexpr f32 kMaxVolume = 1.9953f;  // about +6 dB

    // Output gains, in the order the output layer reads them.
    enum OutputGain : u32 {
        GAIN_CENTER = 0,
        GAIN_LFE = 1,
        GAIN_SURROUND_1 = 2,
        GAIN_SURROUND_2 = 3,
        GAIN_ENHANCE_1 = 4,
        GAIN_ENHANCE_2 = 5,
        GAIN_NUM = 6,
    };

    // The optional configuration: reverb mode 1 gives the reverb path two
    // channels (else one); speaker layout 8 pans on eight speakers (else six).
    struct Config {
        s32 mReverbMode = 0;
        s32 mSpeakerLayout = 6;
    };

    enum ThreadMode : u32 { THREADS_RUN = 0, THREADS_MANUAL = 1 };

    // The two window arguments reach the output layer only, which ignores
    // them. While another sound system exists the new one stays inert: it
    // has no output layer and every operation does nothing.
    sSound(void* windowA = nullptr, void* windowB = nullptr, const Config* config = nullptr,
           ThreadMode threads = THREADS_RUN);
    ~sSound() override;

    // The process's sound system, or null.
    static sSound* getInstance() { return sInstance.load(std::memory_order_acquire); }

    // ---- cSystem ----
    void registerProperties(VxPropertyList* list) override;
    // Stops every voice and returns to the initial state.
    void reset() override;
    // The frame step.
    void update() override;
    void buildDebugMenu(VxPropertyList* menu) override;
    // Moves the voices that play at a world position by the offset.
    void shiftOrigin(const VxVector4& offset, u32 extra) override;
    // Shuts the system down; later calls do nothing. The destructor calls it.
    virtual void terminate();

    // The update thread's tick. False when it was skipped because the update
    // lock was held elsewhere (or the system is inert).
    bool tick();

    // ---- Volumes (decibels) ----
    f32 getTotalMasterVol() const { return gainToDb(mTotalMasterVol); }
    void setTotalMasterVol(f32 db) { setMasterGain(&mTotalMasterVol, db); }
    f32 getCategoryMasterVol(u32 category) const;
    // The sound-effect (category 0) and music (category 1) master volume: a
    // linear factor, or decibels when asked; clamped to 0 - 1.9953.
    void setSeMasterVolume(f32 value, bool inDecibels);
    void setBgmMasterVolume(f32 value, bool inDecibels);
    f32 getCategoryMasterGain(u32 category) const { return category < kCategoryNum ? mCategoryVol[category] : 0.0f; }
    void setCategoryMasterVol(u32 category, f32 db);
    f32 getLfeMasterVol() const { return gainToDb(mLfeMasterVol); }
    void setLfeMasterVol(f32 db) { setMasterGain(&mLfeMasterVol, db); }
    // Linear: the total master volume times the category's (0 outside 0..5).
    f32 getCategoryVolume(u32 category) const;
    f32 getLfeVolume() const { return mLfeMasterVol; }

    // ---- Output gains ----
    f32 getOutputGain(u32 which) const { return which < GAIN_NUM ? mOutputGain[which] : 0.0f; }
    f32 getCenterGain() const { return gainToDb(mOutputGain[GAIN_CENTER]); }
    void setCenterGain(f32 db) { setOutputGains(GAIN_CENTER, GAIN_CENTER, db); }
    f32 getLfeGain() const { return gainToDb(mOutputGain[GAIN_LFE]); }
    void setLfeGain(f32 db) { setOutputGains(GAIN_LFE, GAIN_LFE, db); }
    f32 getSurroundGain() const { return gainToDb(mOutputGain[GAIN_SURROUND_1]); }
    void setSurroundGain(f32 db) { setOutputGains(GAIN_SURROUND_1, GAIN_SURROUND_2, db); }
    f32 getEnhanceGain() const { return gainToDb(mOutputGain[GAIN_ENHANCE_1]); }
    void setEnhanceGain(f32 db) { setOutputGains(GAIN_ENHANCE_1, GAIN_ENHANCE_2, db); }
    // All six at -3 dB.
    void defaultGains();

    // ---- Listeners ----
    // Listener i > 3: false, nothing changed. Stores the matrix and its
    // inverse (the identity for a singular matrix) and hands it to the panner.
    bool setListeningMatrix(u32 listener, const VxMatrix& matrix);
    VxMatrix getListeningMatrix(u32 listener) const;
    VxMatrix getListeningInverse(u32 listener) const;
    // Clearing the last active listener leaves listener 0 active.
    void setListenerActive(u32 listener, bool on);
    bool isListenerActive(u32 listener) const { return listener < kListenerNum && (mListenerActive >> listener) & 1; }
    u32 getListenerActiveMask() const { return mListenerActive; }
    const VxVector4& getListenerPosition(u32 k) const { return mListener[k < kListenerNum ? k : 0].mPos; }

    // ---- Voices in use ----
    u32 getSeVoiceNum() const { return mSeVoiceNum; }
    // Stops the voices in use and takes 1..128 (0 gives 1); the current
    // value changes nothing.
    void setSeVoiceNum(u32 n);
    u32 getStreamVoiceNum() const { return mStreamVoiceNum; }
    // The same for the stream voices, 1..8; each is stopped until idle.
    void setStreamVoiceNum(u32 n);
    u32 getSeLinkMax() const { return mSeLinkMax; }
    void setSeLinkMax(u32 n) { mSeLinkMax = n; }
    u32 getStreamLinkMax() const { return mStreamLinkMax; }
    void setStreamLinkMax(u32 n) { mStreamLinkMax = n; }

    // ---- Request rings ----
    u32 getSeEntryNum() const;
    void setSeEntryNum(u32 n);
    u32 getStreamEntryNum() const;
    void setStreamEntryNum(u32 n);
    // Queues one request (any thread). False when it was dropped: the ring
    // is full or gone.
    // A play in position mode 2 names its model, which the record holds as
    // a unit link.
    bool postSe(cResource* request, s32 number, intptr_t object, const u32* data, bool followLinks, u32 command,
                u32 kind, VoiceCallback callback, void* callbackData, u32 tag, cUnit* model = nullptr);
    bool postStream(cResource* request, s32 number, intptr_t object, const u32* data, bool followLinks, u32 command,
                    u32 kind, VoiceCallback callback, void* callbackData, u32 tag, cUnit* model = nullptr);
    SeRing* getSeRing() { return mpSeRing.get(); }
    StreamRing* getStreamRing() { return mpStreamRing.get(); }

    // ---- Speaker angles (degrees) ----
    f32 getFrontAngleA() const { return mAngleA[0]; }
    void setFrontAngleA(f32 degrees);
    f32 getSurroundAngleA() const { return mAngleA[1]; }
    void setSurroundAngleA(f32 degrees);
    void defaultAngleA();
    void ituAngleA();
    f32 getFrontAngleB() const { return mAngleB[0]; }
    void setFrontAngleB(f32 degrees);
    f32 getSurroundAngleB() const { return mAngleB[1]; }
    void setSurroundAngleB(f32 degrees);
    f32 getEnhanceAngleB() const { return mAngleB[2]; }
    void setEnhanceAngleB(f32 degrees);
    void defaultAngleB();
    void ituAngleB();

    // ---- Other settings ----
    f32 getDopplerMasterScaler() const { return mDopplerMasterScaler; }
    void setDopplerMasterScaler(f32 value);
    f32 getStreamSilentDetectThreshold() const;
    void setStreamSilentDetectThreshold(f32 db);
    bool getIsStereoLFE() const { return mIsStereoLFE; }
    void setIsStereoLFE(bool on) { mIsStereoLFE = on; }
    bool getIs51SourceDiffuse() const { return mIs51SourceDiffuse; }
    void setIs51SourceDiffuse(bool on) { mIs51SourceDiffuse = on; }

    // ---- Held resources (counted references) ----
    cResource* getCurveSet() const { return mpCurveSet; }
    void setCurveSet(cResource* const* resource);
    cResource* getDirectionalSet() const { return mpDirectionalSet; }
    void setDirectionalSet(cResource* const* resource);
    cResource* getReverb() const { return mpReverb; }
    void setReverb(cResource* const* resource);
    cResource* getEQ() const { return mpEQ; }
    void setEQ(cResource* const* resource);

    // ---- Preset blends (frame thread) ----
    // Blends the EQ that the preset names (its category: 0-3 the group
    // EQs, 4-7 the send EQs, 8 the main EQ) towards the preset over
    // timeMs; nothing without held EQ presets or without that preset.
    void selectEqPreset(s32 preset, f32 timeMs);
    // Blends reverb slot `slot` (0-3) towards the preset over timeMs.
    void selectReverbPreset(s32 preset, u32 slot, f32 timeMs);
    // One frame of every blend: the reverb slots, then the EQs.
    void stepBlenders();
    static constexpr u32 kEqBlendNum = 9;
    static constexpr u32 kReverbBlendNum = 4;
    struct PresetBlend {
        static constexpr u32 kWords = 18;
        static constexpr u32 kValues = 15;
        s32 mPreset = -1;
        u32 mBlendState = 0;  // 0 idle, 1 start requested, 2 blending
        f32 mBlendTime = 0.0f;
        f32 mElapsed = 0.0f;
        u32 mCurrent[kWords] = {};  // the output layer's request layout
        u32 mFrom[kWords] = {};
        f32 mStep[kValues] = {};  // per millisecond, from word 3 on
    };
    const PresetBlend& getEqBlend(u32 target) const { return mEqBlend[target < kEqBlendNum ? target : 0]; }
    const PresetBlend& getReverbBlend(u32 slot) const { return mReverbBlend[slot < kReverbBlendNum ? slot : 0]; }

    // ---- Stopping ----
    // "SE All Stop" / "Stream All Stop": every voice in use at once.
    void stopAllSe();
    void stopAllStream();

    // ---- Iteration ----
    // fn for every sounding voice in use matching (request, number, object),
    // where null and -1 match anything.
    using VoiceVisitor = void (*)(Voice* voice, void* user);
    void forEachSeVoice(cResource* request, s32 number, intptr_t object, VoiceVisitor fn, void* user);
    void forEachStreamVoice(cResource* request, s32 number, intptr_t object, VoiceVisitor fn, void* user);
    // fn for every queued play request (command 1) that names a request.
    using EntryVisitor = void (*)(const SeEntry& entry, void* user);
    void forEachQueuedSePlay(EntryVisitor fn, void* user);

    // ---- SE operations: each posts one record into the SE ring ----
    // A position is five words: x, y, z (floats), a fourth word and a fifth.
    void playSe(cResource* request, s32 number, intptr_t owner, VoiceCallback callback = nullptr,
                void* callbackData = nullptr);
    void playSeAtPosition(cResource* request, s32 number, intptr_t owner, const u32* position,
                          VoiceCallback callback = nullptr, void* callbackData = nullptr);
    // The record carries the model and the joint; the voice follows them
    // through the positional mix.
    void playSeOnJoint(cResource* request, s32 number, intptr_t owner, cUnit* model, s32 joint,
                       VoiceCallback callback = nullptr, void* callbackData = nullptr);
    void playSeOriented(cResource* request, s32 number, intptr_t owner, const u32* position, const f32* orientation,
                        VoiceCallback callback = nullptr, void* callbackData = nullptr);
    void stopSe(cResource* request, s32 number, intptr_t owner, bool followLinks);
    void releaseSe(cResource* request, s32 number, intptr_t owner, bool followLinks);
    void pauseSe(cResource* request, s32 number, intptr_t owner, bool followLinks);
    void resumeSe(cResource* request, s32 number, intptr_t owner, bool followLinks);
    void setSePosition(cResource* request, s32 number, intptr_t owner, const VxVector4& position, bool followLinks);
    void setSeDryLevel(cResource* request, s32 number, intptr_t owner, f32 value, bool followLinks);
    void setSePan(cResource* request, s32 number, intptr_t owner, s32 pan, bool followLinks);
    void setSePitch(cResource* request, s32 number, intptr_t owner, s32 cents, bool followLinks);
    void shiftSePitch(cResource* request, s32 number, intptr_t owner, s32 cents, bool followLinks);
    void setSeAttachOffset(cResource* request, s32 number, intptr_t owner, const VxVector4& offset, bool followLinks);
    void setSeVolume(cResource* request, s32 number, intptr_t owner, f32 gain, bool followLinks);
    // ---- Stream operations: each posts one record into the stream ring ----
    void playStream(cResource* request, s32 number, intptr_t owner, VoiceCallback callback = nullptr,
                    void* callbackData = nullptr);
    void playStreamAtPosition(cResource* request, s32 number, intptr_t owner, const u32* position,
                              VoiceCallback callback = nullptr, void* callbackData = nullptr);
    void playStreamOnJoint(cResource* request, s32 number, intptr_t owner, cUnit* model, s32 joint,
                           VoiceCallback callback = nullptr, void* callbackData = nullptr);
    void playStreamOriented(cResource* request, s32 number, intptr_t owner, const u32* position, const f32* orientation,
                            VoiceCallback callback = nullptr, void* callbackData = nullptr);
    void stopStream(cResource* request, s32 number, intptr_t owner, bool followLinks);
    void pauseStream(cResource* request, s32 number, intptr_t owner, bool followLinks);
    void resumeStream(cResource* request, s32 number, intptr_t owner, bool followLinks);
    void setStreamPosition(cResource* request, s32 number, intptr_t owner, const VxVector4& position, bool followLinks);
    void shiftStreamPitch(cResource* request, s32 number, intptr_t owner, s32 cents, bool followLinks);
    void setStreamAttachOffset(cResource* request, s32 number, intptr_t owner, const VxVector4& offset,
                               bool followLinks);
    void setStreamVolume(cResource* request, s32 number, intptr_t owner, f32 gain, bool followLinks);
    // The stream form of setSePan: the voices' parameter 8 (output routing).
    void setStreamPan(cResource* request, s32 number, intptr_t owner, s32 pan, bool followLinks);
    // Fades the matching stream voices out over ms milliseconds and stops
    // them (0: silent in the next pass, then stopped).
    void fadeRequest(cResource* request, s32 number, intptr_t owner, u32 ms);
    // mState of the first live stream voice in use that matches; 0 when
    // none, and for null, -1, -1.
    u32 findStreamVoice(cResource* request, s32 number, intptr_t owner);
    // User value n of a stream request record; 0 without the record or for
    // n above 15.
    static s32 getStreamRequestUserValue(cResource* request, s32 number, u32 n);
    // The same on an SE request record.
    static s32 getRequestUserValue(cResource* request, s32 number, u32 n);

    // mState of the first live SE voice in use that matches; 0 when none,
    // and for null, -1, -1.
    u32 findSeVoice(cResource* request, s32 number, intptr_t owner);
    // Whether a start of the request is still queued, or a live SE voice
    // (started or latched) matches it.
    bool isSeActive(cResource* request, s32 number, intptr_t owner);
    // Stops the matching SE voices at once on the calling thread, along the
    // request's link chain when asked (at most "SeLinkMax" + 1 rounds).
    void stopSeNow(cResource* request, s32 number, intptr_t owner, bool followLinks);
    // The voice to give up among the live voices matching the group query:
    // the lowest priority, then the farthest from its listeners, then the
    // oldest. Voices on their way out count only with includeReleasing.
    SeVoice* findSeVictim(cResource* owner, u32 mode, s32 group0, s32 group1, s32 group2, intptr_t object,
                          bool includeReleasing);
    // The global start callback, called for every started voice.
    void setStartCallback(VoiceCallback callback, void* data, u32 id);
    void clearStartCallback(u32 id);
    void* getStartCallbackData() const { return mStartCallbackData; }

    // ---- Voice handle operations (start and per-frame callbacks) ----
    // The routing is taken only while the voice is free (before it starts).
    static void setOutputBus(VoiceHandle* handle, u32 bus);
    static void setOutputSubmix(VoiceHandle* handle, s32 submix);
    static void setReverbSubmix(VoiceHandle* handle, s32 submix);
    static void setDryLevel(VoiceHandle* handle, f32 value);
    // A gain, linear or in decibels (0 at -96 dB or below).
    static void setDryGain(VoiceHandle* handle, f32 value, bool inDecibels);
    static void setSendGain(VoiceHandle* handle, f32 value, bool inDecibels);
    // Cuts the playing voices of a bank request that is exclusive, or of
    // the wave's exclusive group, when a voice of it begins to sound.
    void exclusiveCut(rSoundBank* bank, u32 bankRequestNo, u32 waveNo, SeVoice* self);

    // ---- Recent picks of the banks (update thread) ----
    // 16 records of (bank, group, wave) written in a circle when a voice
    // starts from a bank wave that is to be remembered. A lookup walks from
    // the newest back and stops at a cleared record or after the oldest.
    static constexpr u32 kRecentPickNum = 16;
    struct RecentPick {
        const cResource* mpBank = nullptr;
        s16 mGroup = 0;
        u16 mWave = 0;
    };
    // The wave of the newest record of (bank, group), or -1.
    s32 findRecentPick(const cResource* bank, s16 group) const;
    // Clears every record of (bank, group).
    void forgetRecentPicks(const cResource* bank, s16 group);
    void pushRecentPick(const cResource* bank, s16 group, u16 wave);

    // ---- Parts for the voices and the output layer ----
    SeVoice* getSeVoice(u32 slot) const;
    StreamVoice* getStreamVoice(u32 slot) const;
    PcmInputVoice* getPcmInputVoice() const { return mpPcmInputVoice.get(); }

    // ---- The movie stream: the PCM input voice, one client at a time,
    // from any thread ----
    // Every operation but the open does nothing unless `owner` holds the
    // voice; the open makes the caller the owner while the voice is idle. Raw 16-, 24- or 32-bit PCM at 48000 Hz through a 384 KB ring.
    bool openMovieStream(intptr_t owner, u32 bits);
    void setMovieStreamChannels(intptr_t owner, u32 channels);
    void setMovieStreamVolume(intptr_t owner, f32 value, bool inDecibels);
    void submitMovieStream(intptr_t owner, const void* data, u32 bytes);
    void startMovieStream(intptr_t owner);
    // True when fewer than n buffers are queued (and when another client
    // holds the voice); before the start, unless pushes have overflowed.
    bool canQueueMovieStream(intptr_t owner, u32 n);
    bool isMovieStreamPlaying(intptr_t owner);
    void stopMovieStream(intptr_t owner);
    // Writes 2880 zero bytes when the ring runs far ahead of what was
    // submitted; nothing is submitted.
    void padMovieStream(intptr_t owner);
    cSoundPanner* getPanner() const { return mpPanner.get(); }
    NativeSystem* getNativeSystem() const { return mpNativeSystem.get(); }
    platform::RecursiveMutex& getUpdateLock() { return mUpdateLock; }
    u32 getReverbChannelNum() const { return mReverbChannelNum; }
    u32 getPanChannelNum() const { return mPanChannelNum; }
    bool isInert() const { return !mpNativeSystem; }
    bool isPaused() const { return mPaused; }
    bool isTerminated() const { return mTerminated; }
    f32 getFrameMs() const { return mFrameMs; }
    // The counts carry no data of their own: what a voice mixes is handed
    // over by the update lock, so any thread may read them relaxed.
    u32 getFrameCount() const { return mFrameCount.load(std::memory_order_relaxed); }
    s32 getFrameCountSeen() const { return mFrameCountSeen.load(std::memory_order_relaxed); }
    u32 getSoundClockMs() const { return mSoundClockMs; }
    u32 nextVoiceId() { return mNextVoiceId++; }
    f32 getNoteTuneCents() const { return mNoteTuneCents; }
    f32 getNoteTuneCentsLow() const { return mNoteTuneCentsLow; }

    // The update thread's work (the output layer's tick calls them).
    void drainRings();
    void updateVoices();
    // The load thread's visit of every stream voice (the output layer's
    // load pass calls it while the layer is ready).
    void serviceStreamVoices();
    // Under the update lock: every voice, in use or not, stopped (the stream
    // voices until idle); the output layer's restart runs it first.
    void stopVoicesForRestart();
    // Core pause and resume (frame step, under the update lock).
    void pauseAll();
    void resumeAll();

    // One of the platform::kPriority levels for the update or the load thread.
    void setThreadPriority(bool updateThread, s32 priority);

    static f32 gainToDb(f32 gain);
    // The linear gain of a level in decibels: 0 at -96 dB or below and for a
    // level that is not finite.
    static f32 dbToLinear(f32 db);

    // Fields read by name.
    bool mIsPanDepthMinus3dB = false;
    f32 mSonicSpeed = 340029.0f;

private:
    class SoundThread;

    static bool dbToGain(f32 db, f32* gain);
    void setMasterGain(f32* field, f32 db);
    void setOutputGains(u32 first, u32 last, f32 db);
    void updatePannerAngles();
    void initialState();
    void stopEveryVoice();
    void stopStreamAndWait(StreamVoice* voice);
    // fn(ring) for the SE ring, then the stream ring.
    template <class F>
    void forEachRing(F&& fn);
    void discardRings();
    void freeRings();
    void publishRings();
    void runVoiceCallbacks();
    // Every voice in use follows its model and measures its listeners
    // (frame thread, under the update lock).
    void updatePositions();
    void holdResource(cResource** field, cResource* next, const VxDTI* kind);
    // The command handlers (update thread, update lock held).
    void handleSeEntry(SeEntry& entry);
    void handleStreamEntry(StreamEntry& entry);
    void runSeRequest(SeEntry& entry);
    void runStreamRequest(StreamEntry& entry);
    // 0, or a refusal: -1 no record, -2 no stream source, -3 minimum
    // interval, -4 maximum count held by a stronger voice, -5 no voice.
    s32 startStreamVoice(StreamEntry& entry, cResource* request, const void* record);
    void placeStreamVoice(StreamVoice* voice, const StreamEntry& entry);
    StreamVoice* findStreamVictim(cResource* owner, u32 mode, s32 g0, s32 g1, s32 g2, intptr_t object);
    void visitStreamVoice(StreamVoice& voice);
    struct SePick;
    static bool startPickedWave(const void* wave, void* context, u32 started);
    bool startSeVoice(SePick& pick, const void* wave, u32 started);
    void fillSeVoice(SeVoice* voice, const SePick& pick, const void* wave, const s32 keys[3], u32 priority,
                     u32 stealEqual, u32 limit);
    void placeSeVoice(SeVoice* voice, const SeEntry& entry);
    // fn(voice) for the matching SE voices in use, along the entry's link
    // chain when it asks for it.
    template <class F>
    void forKeyedSeVoices(const RequestEntry& entry, F&& fn);
    template <class F>
    void forKeyedStreamVoices(const RequestEntry& entry, F&& fn);
    void postSeCommand(cResource* request, s32 number, intptr_t owner, bool followLinks, u32 command, u32 kind,
                       const u32* data = nullptr);

    // Property accessors.
    template <u32 I>
    const VxMatrix* getListeningMatrixProperty(VxMatrix* scratch) const {
        *scratch = getListeningMatrix(I);
        return scratch;
    }
    template <u32 I>
    void setListeningMatrixProperty(const VxMatrix* m) {
        setListeningMatrix(I, *m);
    }
    template <u32 I>
    bool getActiveProperty() const {
        return isListenerActive(I);
    }
    template <u32 I>
    void setActiveProperty(bool on) {
        setListenerActive(I, on);
    }
    template <u32 C>
    f32 getCategoryProperty() const {
        return getCategoryMasterVol(C);
    }
    template <u32 C>
    void setCategoryProperty(f32 db) {
        setCategoryMasterVol(C, db);
    }
    bool getFalse() const { return false; }
    void ignoreBool(bool) {}
    VxObject* getNativeWinProperty() const;

    static std::atomic<sSound*> sInstance;

    std::unique_ptr<SeVoice[]> mpSeVoice;
    std::unique_ptr<StreamVoice[]> mpStreamVoice;
    std::unique_ptr<PcmInputVoice> mpPcmInputVoice;
    u32 mSeVoiceNum = kSeVoiceMax;
    u32 mStreamVoiceNum = kStreamVoiceMax;
    u32 mSeLinkMax = 127;
    u32 mStreamLinkMax = 7;
    std::unique_ptr<SeRing> mpSeRing;
    std::unique_ptr<StreamRing> mpStreamRing;

    struct Listener {
        VxVector4 mPos;
        VxMatrix mMatrix;
        VxMatrix mInverse;
    };
    Listener mListener[kListenerNum];
    u32 mListenerActive = 1;

    f32 mTotalMasterVol = 1.0f;
    f32 mCategoryVol[kCategoryNum] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    f32 mLfeMasterVol = 1.0f;
    f32 mOutputGain[GAIN_NUM];
    f32 mAngleA[3] = {30.0f, 110.0f, 150.0f};
    f32 mAngleB[3] = {30.0f, 110.0f, 150.0f};
    bool mIs51SourceDiffuse = true;
    bool mIsStereoLFE = false;
    f32 mDopplerMasterScaler = 1.0f;
    u32 mReverbChannelNum = 1;
    u32 mPanChannelNum = 6;
    f32 mNoteTuneCents = 0.0f;
    f32 mNoteTuneCentsLow = 0.0f;
    f32 mFrameMs = 1.0f;
    // Written under the update lock by the frame step and the tick; read
    // also by the load thread's pass, which holds only a voice's lock.
    std::atomic<u32> mFrameCount{0};
    std::atomic<s32> mFrameCountSeen{-1};
    u32 mSoundClockMs = 0;
    u32 mLastTickMs = 0;
    u32 mNextVoiceId = 0;
    VoiceCallback mStartCallback = nullptr;
    void* mStartCallbackData = nullptr;
    u32 mStartCallbackId = 0;
    RecentPick mRecentPick[kRecentPickNum];
    u32 mRecentPickNext = 0;  // the record written next
    cResource* mpCurveSet = nullptr;
    cResource* mpDirectionalSet = nullptr;
    cResource* mpReverb = nullptr;
    cResource* mpEQ = nullptr;
    PresetBlend mEqBlend[kEqBlendNum];
    PresetBlend mReverbBlend[kReverbBlendNum];
    void resetEqBlend(u32 target);
    void resetReverbBlend(u32 slot);
    void stepEqBlend(u32 target);
    void stepReverbBlend(u32 slot);

    std::unique_ptr<cSoundPanner> mpPanner;
    std::unique_ptr<NativeSystem> mpNativeSystem;
    std::unique_ptr<SoundThread> mpUpdateThread;
    std::unique_ptr<SoundThread> mpLoadThread;
    std::atomic<bool> mPaused{false};
    bool mTerminated = false;

    platform::RecursiveMutex mUpdateLock;
};
