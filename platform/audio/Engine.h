#pragma once
// The mixer graph: one mastering voice that feeds the output device, submix
// voices ordered by processing stage, and source voices that play queued
// buffers of PCM data at a frequency ratio. Every voice sends its output to
// its destinations through one output matrix per destination, and may run
// a chain of in-place effects first.
//
// Processing. The sink's thread (or, for the null sink, whoever asks it to
// render) pulls frames with render(). The graph makes them a quantum of 480
// frames at a time: every started source voice reads its buffers, runs its
// effects and mixes into its destinations; then every submix voice, stage by
// stage in rising order (creation order within a stage), runs its effects on
// what reached it and mixes on; last the mastering voice runs its effects
// and its samples go to the device. A voice may only send to submix voices
// of a higher stage or to the mastering voice.
//
// Silence costs little: a mix that nothing but zeros reached is sent on as
// nothing (its destinations still count as reached, as the valid flag of
// their effects tells), and an effect that is idle (Effect::isIdle) is left
// out of a quantum of zeros. The samples come out the same to the bit.
//
// Threads. Every operation may be called from any thread; changes take
// effect at the next quantum. Voice callbacks run on the processing thread
// after the quantum in which their event happened, with the graph unlocked,
// so they may call any operation except destroying the mastering voice.
// destroyVoice waits for callbacks running on other threads: do not call it
// while holding a lock that a callback takes.
//
// Faults (platform/audio/Faults.h) stand in for a missing device, a device
// of another channel count and an engine that does not start.

#include "platform/audio/Effect.h"
#include "platform/audio/Format.h"
#include "platform/audio/MsAdpcm.h"

#include <stdint.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::audio {

class Engine;
class Sink;

enum class VoiceKind : uint8_t { Source, Submix, Mastering };

// Events of a source voice, on the processing thread. The base does nothing.
class VoiceCallback {
public:
    virtual ~VoiceCallback();
    // A buffer begins to play.
    virtual void onBufferStart(void* context);
    // A buffer has been played to its end, or flushed.
    virtual void onBufferEnd(void* context);
    // The loop region of a buffer has been played once more.
    virtual void onLoopEnd(void* context);
    // A buffer flagged end of stream has ended.
    virtual void onStreamEnd();
};

// One effect of a chain and whether it runs from the start.
struct EffectSlot {
    std::shared_ptr<Effect> effect;
    bool enabled = true;
};

class Voice {
public:
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    VoiceKind kind() const { return mKind; }
    uint32_t channels() const { return mChannels; }
    // Processing stage of a submix voice (0 for the others).
    uint32_t stage() const { return mStage; }

    // Replaces the destinations. Each must be a voice of this engine that
    // this one may send to (a submix of a higher stage, or the mastering
    // voice), named once. A destination kept keeps its matrix; a new one
    // starts with the default matrix: channel i to channel i, and a mono
    // voice to the first two channels. False (nothing changed) otherwise.
    bool setOutputVoices(Voice* const* destinations, uint32_t count);
    // The level of every (destination channel, source channel) pair, row by
    // destination channel: levels[d * sourceChannels + s]. The counts must
    // be this voice's and the destination's. False for a voice that is not
    // a destination, wrong counts or a null table.
    bool setOutputMatrix(const Voice* destination, uint32_t sourceChannels, uint32_t destinationChannels,
                         const float* levels);
    bool getOutputMatrix(const Voice* destination, uint32_t sourceChannels, uint32_t destinationChannels,
                         float* levels) const;
    uint32_t outputCount() const;

    uint32_t effectCount() const { return static_cast<uint32_t>(mEffects.size()); }
    bool enableEffect(uint32_t index, bool on);
    bool isEffectEnabled(uint32_t index) const;
    // Hands a parameter block to effect `index` (see Effect).
    bool setEffectParameters(uint32_t index, const void* data, uint32_t bytes);
    bool getEffectParameters(uint32_t index, void* out, uint32_t bytes) const;

protected:
    Voice(Engine& engine, VoiceKind kind, uint32_t channels, uint32_t stage);
    virtual ~Voice();

    struct Send {
        Voice* destination = nullptr;
        std::vector<float> levels;  // destination channels x source channels
    };

    Engine& mEngine;
    const VoiceKind mKind;
    const uint32_t mChannels;
    const uint32_t mStage;
    std::vector<EffectSlot> mEffects;  // the chain never changes; the flags under the engine's lock
    std::vector<Send> mSends;  // under the engine's lock
    std::vector<float> mMix;  // submix and mastering: what reached the voice this quantum
    bool mMixValid = false;
    bool mMixDirty = false;  // mMix may hold something other than +0.0
    uint64_t mOrder = 0;  // creation order

    friend class Engine;
};

class SubmixVoice final : public Voice {
private:
    SubmixVoice(Engine& engine, uint32_t channels, uint32_t stage)
        : Voice(engine, VoiceKind::Submix, channels, stage) {}
    friend class Engine;
};

class MasteringVoice final : public Voice {
private:
    MasteringVoice(Engine& engine, uint32_t channels) : Voice(engine, VoiceKind::Mastering, channels, 0) {}
    friend class Engine;
};

class SourceVoice final : public Voice {
public:
    struct State {
        uint32_t buffersQueued = 0;  // the one playing included
        uint64_t samplesPlayed = 0;  // frames read since creation or the last end of stream
        void* currentContext = nullptr;  // of the buffer playing, null when none
    };

    // The PCM the voice plays: for an MS-ADPCM voice, 16-bit of its channels.
    const Format& format() const { return mFormat; }
    // The coded format of an MS-ADPCM voice, null for a PCM voice.
    const AdpcmFormat* adpcmFormat() const { return mAdpcm.get(); }
    // Starts or stops reading buffers (a stopped voice keeps its place).
    void start();
    void stop();
    bool isStarted() const;
    // Queues a buffer (see Buffer). An MS-ADPCM voice takes whole blocks and
    // decodes each as it is played; positions count decoded frames. False when the
    // queue is full or the buffer does not fit its data (sizes not whole
    // frames or blocks, regions outside
    // the data, a loop region outside the play region, a loop count of
    // 255 < n or a loop region given without a count).
    bool submitBuffer(const Buffer& buffer);
    // Drops every queued buffer but the one playing while the voice runs
    // (every buffer while it is stopped); each gets its buffer-end event.
    void flushBuffers();
    // Clamped to the range 1/1024 .. the voice's maximum.
    void setFrequencyRatio(float ratio);
    float frequencyRatio() const;
    float maxFrequencyRatio() const { return mMaxRatio; }
    State state() const;

private:
    struct Queued {
        Buffer buffer;
        uint32_t frames = 0;  // of the data
        uint32_t playEnd = 0;
        uint32_t loopBegin = 0;
        uint32_t loopEnd = 0;
        uint32_t loopsDone = 0;
        // An MS-ADPCM buffer: its blocks decoded as the play position
        // reaches them (processing thread, engine locked).
        struct Decoded {
            std::vector<int16_t> pcm;
            std::vector<uint8_t> done;  // per block
        };
        std::shared_ptr<Decoded> decoded;
    };

    SourceVoice(Engine& engine, const Format& format, float maxRatio, VoiceCallback* callback);
    // Processing thread, engine locked: fills `out` (channels x frames).
    // False when the voice made nothing this quantum.
    bool produce(float* out, uint32_t frames);
    uint32_t runInside(float* out, uint32_t f, uint32_t frames, uint32_t limit, double step);
    bool locateFront(bool withEvents);
    bool advance();
    bool peekNext(float* frame) const;
    void readFrame(const Queued& q, uint32_t pos, float* frame) const;

    const Format mFormat;
    std::unique_ptr<const AdpcmFormat> mAdpcm;
    const float mMaxRatio;
    VoiceCallback* const mCallback;
    bool mStarted = false;
    float mRatio = 1.0f;
    std::deque<Queued> mQueue;
    uint32_t mPos = 0;  // frame of the front buffer
    bool mFrontLocated = false;  // the front buffer has begun
    bool mHasCur = false;
    bool mNextKnown = false;
    double mFrac = 0.0;
    float mCur[kMaxChannels] = {};
    float mNext[kMaxChannels] = {};
    uint64_t mSamplesPlayed = 0;

    friend class Engine;
};

class Engine {
public:
    // An engine pulled by the sink. Null when the sink is null or the
    // engine does not start (fault hook).
    static std::unique_ptr<Engine> create(std::unique_ptr<Sink> sink);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Sink* sink() const { return mSink.get(); }
    // The output device's channel count; false when there is no device.
    bool getDeviceChannels(uint32_t* channels) const;

    // The one mastering voice, of 1..8 channels, opening the device for that
    // many channels. Null when one exists, when there is no device or the
    // device does not open, or when an effect refuses the channel count.
    MasteringVoice* createMasteringVoice(uint32_t channels, const EffectSlot* effects = nullptr,
                                         uint32_t effectCount = 0);
    // A submix voice of 1..8 channels, sending to the mastering voice (null
    // when there is no mastering voice or an effect refuses the channels).
    SubmixVoice* createSubmixVoice(uint32_t channels, uint32_t stage, const EffectSlot* effects = nullptr,
                                   uint32_t effectCount = 0);
    // A source voice, sending to the mastering voice; maxRatio is limited to
    // 1/1024 .. 2.0. Null for an invalid format or without a mastering voice.
    SourceVoice* createSourceVoice(const Format& format, float maxRatio = kMaxFrequencyRatio,
                                   VoiceCallback* callback = nullptr, const EffectSlot* effects = nullptr,
                                   uint32_t effectCount = 0);
    // A source voice that plays MS-ADPCM blocks of the given format; null
    // for a format that is not valid (AdpcmFormat::isValid) and as above.
    SourceVoice* createAdpcmSourceVoice(const AdpcmFormat& format, float maxRatio = kMaxFrequencyRatio,
                                        VoiceCallback* callback = nullptr, const EffectSlot* effects = nullptr,
                                        uint32_t effectCount = 0);
    // Destroys a voice and every send to it. Destroying the mastering voice
    // closes the device first. Never from a callback for the mastering voice.
    void destroyVoice(Voice* voice);

    // Processing runs while started (the engine starts so); a stopped engine
    // renders silence and its voices stand still.
    void start();
    void stop();
    bool isStarted() const { return mStarted.load(std::memory_order_acquire); }

    // Sink side: writes `frames` frames of the mastering voice's channels,
    // interleaved, at 48 kHz; silence while stopped or without a mastering
    // voice.
    void render(float* out, uint32_t frames);
    // Quanta processed so far.
    uint64_t quantaProcessed() const { return mQuanta.load(std::memory_order_acquire); }

private:
    struct Event {
        Voice* voice = nullptr;  // null once the voice is gone
        VoiceCallback* callback = nullptr;
        uint8_t type = 0;
        void* context = nullptr;
    };

    explicit Engine(std::unique_ptr<Sink> sink);
    bool isMember(const Voice* voice) const;
    bool setupEffects(Voice* voice, const EffectSlot* effects, uint32_t count);
    bool adoptVoice(Voice* voice, const EffectSlot* effects, uint32_t effectCount);
    void addVoice(Voice* voice);
    void processQuantum();
    bool runEffects(Voice& voice, float* samples, bool valid, bool& dirty, bool look);
    void mixSends(const Voice& voice, const float* samples, uint32_t frames, bool silent);
    void queueEvent(SourceVoice* voice, uint8_t type, void* context);

    std::unique_ptr<Sink> mSink;
    std::recursive_mutex mDispatchMutex;  // held while rendering and dispatching
    mutable std::mutex mMutex;  // the graph
    std::vector<SourceVoice*> mSources;
    std::vector<SubmixVoice*> mSubmixes;  // by stage, then creation order
    MasteringVoice* mMaster = nullptr;
    std::vector<Event> mEvents;  // under mMutex: events of the quantum being made
    std::vector<Event> mDispatching;  // under mMutex: events render is calling back
    std::vector<float> mScratch;
    std::vector<float> mOut;  // one quantum of the mastering voice
    uint32_t mOutPos = kQuantumFrames;
    uint32_t mOutChannels = 0;
    uint64_t mNextOrder = 0;
    std::atomic<bool> mStarted{true};
    std::atomic<uint64_t> mQuanta{0};

    friend class Voice;
    friend class SourceVoice;
};

}  // namespace platform::audio
