#pragma once
// The playback slots of the sound system: the voice record, its reset, the
// state changes of stop, pause and resume, and the link to its native voice
// in the output layer.
//
// States: 0 free, 1 active, 2 paused, 3 prepared (stream only), 4 stopping.
// Pause reasons (mPauseBits): bit 0 a pause command, bit 3 the core pause.

#include "engine/sound/sSound.h"

class sSound::Voice {
public:
    enum Kind : u32 { KIND_SE = 0, KIND_STREAM = 1, KIND_PCM_INPUT = 2 };
    enum State : u32 { STATE_FREE = 0, STATE_ACTIVE = 1, STATE_PAUSED = 2, STATE_PREPARED = 3, STATE_STOPPING = 4 };
    static constexpr u32 PAUSE_COMMAND = 0x1;
    static constexpr u32 PAUSE_CORE = 0x8;
    static constexpr u32 FLAG_PLAYING = 0x1;
    static constexpr u32 FLAG_MIX_DIRTY = 0x2;
    static constexpr u32 POS_NONE = 0, POS_WORLD = 1, POS_JOINT = 2;

    explicit Voice(u32 kind) : mKind(kind) {}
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
    u32 mPriority = 0;
    s32 mSerial = -1;
    u32 mBus = 0;
    VxVector4 mPos{0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mLocalPos{0.0f, 0.0f, 0.0f, 0.0f};
    f32 mVolume = 1.0f;
    s32 mPan = -1;
    u32 mChannels = 0;
    u32 mPauseBits = 0;
    u32 mPosMode = POS_NONE;
    f32 mFreqRatio = 1.0f;
    VoiceCallback mCallback = nullptr;
    void* mCallbackData = nullptr;
    const u32 mKind;
    u32 mSlot = 0;
    u32 mStartTime = 0;  // sound clock (ms)
    u32 mPauseTime = 0;  // system millisecond clock
    u32 mDelay = 0;
    u32 mFlags = FLAG_MIX_DIRTY;
    s32 mOutputSubmix = -1;
    s32 mReverbSubmix = -1;
    u32 mListenerMask = 0;
    cResource* mSource = nullptr;  // counted reference
    NativeVoice* mNativeVoice = nullptr;

protected:
    void dropReference(cResource** field);
    sSound* mpSystem = nullptr;
};

class sSound::SeVoice final : public Voice {
public:
    SeVoice() : Voice(KIND_SE) {}
    void stop() override;
    void resetVoice() override;

    cResource* mBank = nullptr;  // counted reference
    cResource* mSecondRequest = nullptr;  // counted reference
    u32 mKey = 0xFF0;
    u32 mReleaseFlags = 0;
    f32 mVelocityVolume = 1.0f;
    f32 mFilterFreqScale = 1.0f;
};

class sSound::StreamVoice final : public Voice {
public:
    StreamVoice() : Voice(KIND_STREAM) { mBus = 1; }
    void stop() override;
    void update() override;
    void resetVoice() override;
    // Resume by command or core resume.
    void resumeStream() { resume(); }

    // Shared with the load thread.
    platform::RecursiveMutex mLock;
    u32 mLoadFlags = 0;
    u32 mPlayPosition = 0;
    u8 mSourceOpen = 0;
    u8 mCloseState = 0;  // 0 none, 1 close requested, 2 closed
};

class sSound::PcmInputVoice {
public:
    PcmInputVoice() = default;
    // Stops the client's sound and forgets the client.
    void stop();

    platform::RecursiveMutex mLock;
    u32 mBus = 1;
    u32 mBitsPerSample = 16;
    u32 mChannels = 0;
    u32 mSampleRate = 48000;
    bool mClaimed = false;
    NativeVoice* mNativeVoice = nullptr;
};
