#pragma once
// The playback slots of the sound system: the voice record, its reset, the
// state changes of stop, pause and resume, and the link to its native voice
// in the output layer.
//
// States: 0 free, 1 active, 2 paused, 3 prepared (stream only), 4 stopping.
// Pause reasons (mPauseBits): bit 0 a pause command, bit 3 the core pause.

#include <vector>

#include "engine/scene/UnitLink.h"
#include "engine/sound/rSoundBank.h"
#include "engine/sound/rSoundSource.h"
#include "engine/sound/sSound.h"

namespace platform::audio {
class SourceVoice;
}

class sSound::Voice {
public:
    enum Kind : u32 { KIND_SE = 0, KIND_STREAM = 1, KIND_PCM_INPUT = 2 };
    enum State : u32 { STATE_FREE = 0, STATE_ACTIVE = 1, STATE_PAUSED = 2, STATE_PREPARED = 3, STATE_STOPPING = 4 };
    static constexpr u32 PAUSE_COMMAND = 0x1;
    static constexpr u32 PAUSE_CORE = 0x8;
    static constexpr u32 FLAG_PLAYING = 0x1;
    static constexpr u32 FLAG_MIX_DIRTY = 0x2;
    static constexpr u32 FLAG_VOLUME_CHANGING = 0x4;
    static constexpr u32 FLAG_PITCH_CHANGING = 0x8;
    static constexpr u32 FLAG_FILTER = 0x10;
    static constexpr u32 POS_NONE = 0, POS_WORLD = 1, POS_JOINT = 2;
    static constexpr u32 kChannelMax = 8;

    explicit Voice(u32 kind);
    virtual ~Voice();
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    // Leaves every state but free alone: active (or paused while a pause
    // reason is set) from the sound clock's now.
    virtual void start();
    virtual void stop();
    // The per-pass work of the update thread.
    virtual void update();
    // Lets go of the native voice and the source, and resets the voice.
    virtual void release();

    // The base reset; the kinds add their own.
    virtual void resetVoice();
    // Active -> paused (native pause, pause time noted).
    void pause();
    // Paused -> active, the start time moved on by the time paused.
    void resume();
    // Not free and no stop latched, or a start or prepare latched.
    bool isLive() const;
    // Null and -1 match anything.
    bool matches(cResource* request, s32 number, intptr_t object) const;
    // The group query of limits and stealing (mode, three keys; -1 any).
    bool matchesGroup(cResource* owner, u32 mode, s32 group0, s32 group1, s32 group2, intptr_t object) const;
    // The mean distance to the listeners that hear the voice.
    f32 meanListenerDistance() const;
    // Takes one parameter change (command 6) and holds the limits.
    void applyParameter(u32 kind, const u32* words, u32 tag);
    // After the state work of a pass: the mix, volume, frequency and filter
    // reach the native voice.
    void apply();
    // The speaker levels and sends of a voice without position (mono,
    // stereo and six-channel sources).
    void computeMix();
    // Frame thread, once a frame for a voice in use: the position that
    // follows its model's joint, the distances to the listeners and the
    // Doppler shift.
    void updatePosition();
    void computePositionalMix(f32 dry, f32 send, f32 lfe, u32 mask, u32 P);
    void applyCentre(f32* gains, u32 P) const;
    f32 curveFactor(u32 column, s32 entry, f32 distance) const;
    f32 directionFactor(f32 azimuth) const;

    void bind(sSound* system, u32 slot) {
        mpSystem = system;
        mSlot = slot;
    }
    sSound* getSystem() const { return mpSystem; }

    u32 mState = STATE_FREE;
    u32 mCommand = 0;  // 0 none, 1 start, 2 stop, 3 pause, 4 resume, 5 prepare
    cResource* mRequest = nullptr;
    s32 mRequestNo = -1;
    intptr_t mObject = -1;
    u32 mMatchMode = 0;
    s32 mGroup[3] = {0, 0, 0};
    u32 mPriority = 0;
    u32 mStealEqual = 0;
    u32 mLimit = 0;
    s32 mSerial = -1;
    u32 mBus = 0;
    VxVector4 mPos{0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mLocalPos{0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mQuat{0.0f, 0.0f, 0.0f, 1.0f};
    UnitLink mAttachModel;  // the model whose joint the voice follows
    s32 mAttachJoint = -1;
    f32 mVolume = 1.0f;
    s32 mPan = -1;
    s32 mPitchOffset = 0;
    f32 mDryLevel = 1.0f;
    f32 mSendLevel = 1.0f;
    f32 mSendVolume = 0.0f;
    u32 mChannels = 0;
    s32 mVolumeCurve = -1, mSendCurve = -1, mDirCurve = -1;
    u32 mMinInterval = 0;
    s32 mUserValue = -1;
    u32 mPauseBits = 0;
    u32 mPosMode = POS_NONE;
    f32 mFreqRatio = 1.0f;
    VoiceCallback mCallback = nullptr;
    void* mCallbackData = nullptr;
    u32 mUserWord[2] = {0, 0};
    f32 mDryGain = 1.0f, mSendGain = 1.0f;
    const u32 mKind;
    u32 mSlot = 0;
    u32 mStartTime = 0;  // sound clock (ms)
    u32 mPauseTime = 0;  // system millisecond clock
    u32 mDelay = 0;
    u32 mFlags = FLAG_MIX_DIRTY;
    f32 mFilterFreq = 0.0f, mFilterGain = 0.0f, mFilterQ = 0.0f;
    f32 mFilterFreqNow = 0.0f;
    u8 mContinuousPan = 1, mPanPending = 1;
    f32 mChannelSend[kChannelMax] = {};
    f32 mLfeVolume = 0.0f, mLfeLevel = 1.0f;
    u32 mCentrePercent = 100;
    s32 mLfeCurve = -1;
    s32 mOutputSubmix = -1;
    s32 mReverbSubmix = -1;
    u32 mListenerMask = 0;
    f32 mListener[kListenerNum][kChannelMax] = {};
    u8 mListenerValid = 0;  // the distances hold a previous frame's values
    // The panner's gains and azimuth per listener, kept while the pan is not
    // computed anew.
    f32 mPanGain[kListenerNum][kChannelMax] = {};
    f32 mPanAzimuth[kListenerNum] = {};
    f32 mMatrix[kChannelMax][kChannelMax] = {};
    f32 mSpeakerGain[kChannelMax] = {1, 1, 1, 1, 1, 1, 1, 1};
    f32 mListenerGain[kListenerNum][kChannelMax];
    f32 mDopplerFactor = 0.0f;
    s32 mDopplerCents = 0;
    f32 mInnerRadius = 0.0f;
    const void* mSpeakerSet = nullptr;  // the request's shape entry; no reference held
    f32 mEnvVolume = 1.0f;
    f32 mPitchCents = 0.0f;
    s8 mPanOffset = 0;
    f32 mFilterFreqScale = 1.0f;
    u32 mOutputBus = 0;  // 3 bits
    u32 mTag = 0;
    rSoundSource* mSource = nullptr;  // counted reference
    NativeVoice* mNativeVoice = nullptr;
    u32 mFlags2 = 0;
    s32 mLink = -1;  // the request that follows the one that started the voice

protected:
    template <class T>
    static void dropReference(T** field) {
        if (*field) (*field)->release();
        *field = nullptr;
    }
    // The attack override of parameter kind 1 (SE voices).
    virtual void overrideAttack(u32 /*ms*/) {}
    // The filter frequency scale of parameter kind 29 (SE voices).
    virtual void requestFilterScale(f32 /*scale*/) {}
    sSound* mpSystem = nullptr;
};

class sSound::SeVoice final : public Voice {
public:
    static constexpr u32 RELEASE_REQUESTED = 0x1;
    static constexpr u32 RELEASE_RUNNING = 0x2;

    // The amplitude and pitch envelopes of a wave.
    struct Envelope {
        f32 mEnvLevel = 1.0f;
        f32 mEnvPitch = 0.0f;
        u32 mAttack = 0, mDecay = 0, mRelease = 0;
        f32 mAttackRate = 1.0f, mDecayRate = 1.0f, mReleaseRate = 1.0f;
        f32 mSustainLevel = 0.0f;
        f32 mSustainDecline = 0.0f;
        u32 mPitchT1 = 0, mPitchT2 = 0, mPitchT3 = 0;
        f32 mPitchR1 = 1.0f, mPitchR2 = 1.0f, mPitchR3 = 1.0f;
        f32 mPitchLevel[4] = {};
        f32 mPitchRate = 0.0f;
        f32 mReleaseLevel = 0.0f, mReleasePitch = 0.0f;
        u32 mReleaseTime = 0;
        bool mAttackOverridden = false;
        u8 mWaveFlags = 0;  // the wave's flags byte, for the envelope bits
    };

    SeVoice() : Voice(KIND_SE) {}
    void start() override;
    void stop() override;
    void update() override;
    void release() override;
    void resetVoice() override;

    // The key and pitch of the wave, then its start parameters.
    void setKey(u32 bankRequestNo, u32 waveNo, u32 velocity, u32 key);
    void takeWaveParameters(u32 bankRequestNo, u32 waveNo, u32 velocity, u32 key);
    void advanceEnvelopes();
    // Stops the voice at once, or lets its envelope release.
    void requestRelease();
    // The bank wave the voice plays, or null.
    const rSoundBank::Wave* getWave() const;

    rSoundBank* mBank = nullptr;  // counted reference
    u16 mBankRequestNo = 0;
    u16 mWaveNo = 0;
    u32 mKey = 0xFF0;
    Envelope mEnv;
    u32 mReleaseFlags = 0;
    f32 mVelocityVolume = 1.0f;
    f32 mKeyPitch = 0.0f;
    f32 mFilterScaleRequest = 1.0f;  // parameter kind 29, taken at the next update
    cResource* mSecondRequest = nullptr;  // counted reference

protected:
    void overrideAttack(u32 ms) override;
    void requestFilterScale(f32 scale) override { mFilterScaleRequest = scale; }

private:
    // The exclusive cut and the bind when the delay has passed.
    void beginSounding();
};

class sSound::StreamVoice final : public Voice {
public:
    static constexpr u32 LOAD_ERROR = 0x1;
    // Set by the load thread when it has bound the native voice: the
    // update pass then mixes the voice afresh (the mix fields belong to the
    // frame and update threads, not to the load thread).
    static constexpr u32 LOAD_BOUND = 0x2;
    enum Fade : u32 { FADE_NONE = 0, FADE_IN = 1, FADE_TO = 2, FADE_OUT_STOP = 3 };

    StreamVoice() : Voice(KIND_STREAM) { mBus = 1; }
    void stop() override;
    void update() override;
    void resetVoice() override;
    void release() override;
    // Resume by command or core resume.
    void resumeStream() { resume(); }
    // The fades of control kinds 5 (in), 6 (out to a stop), 7 to 9 (to
    // levels); t in milliseconds of the sound clock.
    void control(u32 kind, u32 t, f32 a, f32 b, f32 c);
    // The stream source the voice plays, asked of its request (counted).
    rSoundSource* fetchSource();
    StreamNativeVoice* streamNative() const;

    // Start position and marker (parameter kinds 26, 27), the pitch-shift
    // request (47) and the level meter (48), taken while free.
    u32 mStartPos = 0;
    s32 mStartMarker = -1;
    u32 mMarkerMode = 0;
    u16 mMarkerIndex = 0;
    u32 mPitchShiftRequest = 0;
    u8 mMeterOn = 0;
    u8 mFadingOut = 0;
    // The stream source entry of its request, and the record's fade times.
    s32 mSourceIndex = -1;
    s32 mSourceKind = 0;
    u32 mFadeInTime = 0;
    u32 mTakeoverFadeTime = 0;

    // The fade record.
    u32 mFadeState = FADE_NONE;
    u32 mFadeTime = 0;
    f32 mFadeTarget[3] = {};
    f32 mFadeCurrent[3] = {};
    f32 mFadeStep[3] = {};
    u32 mFadeClock = 0;
    u32 mFadeElapsed = 0;

    // Shared with the load thread.
    platform::RecursiveMutex mLock;
    u32 mLoadFlags = 0;
    u32 mPlayPosition = 0;
    u8 mSourceOpen = 0;
    u8 mNativeStopped = 0;
    u8 mCloseState = 0;  // 0 none, 1 close requested, 2 closed

private:
    void advanceFade();
};

class sSound::PcmInputVoice {
public:
    static constexpr u32 kRingBytes = 0x60000;  // 384 KB
    // Before playback starts, pushes stop short of this many bytes.
    static constexpr u32 kPrestartLimit = 98305;
    static constexpr u32 kSilenceBytes = 2880;
    static constexpr u32 kSilenceAhead = 98303;

    enum State : u32 { STATE_IDLE = 0, STATE_PLAYING = 1, STATE_PAUSED = 2 };

    PcmInputVoice() = default;
    ~PcmInputVoice();
    PcmInputVoice(const PcmInputVoice&) = delete;
    PcmInputVoice& operator=(const PcmInputVoice&) = delete;

    // Stops the client's sound and clears the ring (lock held or not).
    void stop();
    // The ring and positions cleared, 16-bit samples, no overflow.
    void resetRing();
    // Row 0 of the speaker levels from the channel count and volume, set
    // on the source voice (update thread and start; lock held).
    void updateMatrix();

    platform::RecursiveMutex mLock;
    sSound* mpSystem = nullptr;
    u32 mBus = 1;
    intptr_t mObject = -1;  // the client's owner value
    u32 mState = STATE_IDLE;
    u32 mSampleBits = 16;
    u32 mSampleRate = 48000;
    u32 mChannels = 0;
    f32 mVolume = 1.0f;
    f32 mMatrix[Voice::kChannelMax] = {};
    // The ring the client fills, and the source voice that plays it.
    std::vector<u8> mRing;
    u32 mWrite = 0;
    u32 mSubmitted = 0;
    bool mOverflow = false;
    platform::audio::SourceVoice* mpSourceVoice = nullptr;
    NativeVoice* mNativeVoice = nullptr;
};
