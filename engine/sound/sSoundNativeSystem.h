#pragma once
// The sound system's output layer as the core sees it (sSound::NativeSystem)
// and the native voices it plays the voices through (sSound::NativeVoice).
// The core reaches the audio device only through these.

#include "engine/sound/sSound.h"

namespace platform::audio {
class SourceVoice;
}

// A request to the layer's effect parameters: a block of 32-bit words whose
// word 0 says what it is (0 a reverb slot, 1 an EQ). Float values are kept
// by their bits.
struct sSoundEffectRequest {
    static constexpr u32 kWords = 18;
    static constexpr u32 KIND_REVERB = 0;
    static constexpr u32 KIND_EQ = 1;

    u32 mWord[kWords] = {};
    f32 getFloat(u32 i) const;
    void setFloat(u32 i, f32 value);
};

class sSound::NativeVoice {
public:
    NativeVoice(u32 kind, u32 number) : mKind(kind), mNumber(number) {}
    virtual ~NativeVoice();
    NativeVoice(const NativeVoice&) = delete;
    NativeVoice& operator=(const NativeVoice&) = delete;

    // Clears the state; the source voices stay.
    virtual void reset();
    // Destroys the source voices.
    virtual void releaseEffects();
    virtual void play();
    // Stops and flushes.
    virtual void stop();
    // Stops without flushing.
    virtual void pause();
    virtual void resume();
    // SE: selects a source voice for the voice's source data, routes it and
    // queues the whole wave (looping from the loop start when it has one).
    // False when there is nothing to play.
    virtual bool prepareWave(const Voice& /*voice*/) { return false; }
    // Speaker levels (the voice's mix) and send level towards its outputs.
    virtual void applyMatrix(const Voice& /*voice*/) {}
    virtual void applyFrequency(const Voice& /*voice*/) {}
    // No buffer left to play.
    virtual bool isFinished() const { return true; }

    // The source voices of the kind, one per format, made when first needed;
    // the one in use.
    static constexpr u32 kSourceSlots = 3;
    platform::audio::SourceVoice* mpSource[kSourceSlots] = {};
    platform::audio::SourceVoice* mpInUse = nullptr;
    const u32 mKind;  // Voice::Kind
    const u32 mNumber;
    u32 mChannels = 0;
    f32 mFreqRatio = 1.0f;
    s32 mGroupMix = -1;
    s32 mReverbSend = -1;
    NativeSystem* mpOwner = nullptr;
};

class sSound::NativeSystem {
public:
    static constexpr u32 KIND_XAUDIO2 = 1;

    explicit NativeSystem(sSound* system) : mpSystem(system) {}
    virtual ~NativeSystem();
    NativeSystem(const NativeSystem&) = delete;
    NativeSystem& operator=(const NativeSystem&) = delete;

    virtual void resetHook() {}
    virtual void raiseUpdateThreadPriority() {}
    virtual void setLoadThreadPriority() {}
    // Once per frame, at the end of the frame step.
    virtual void frameHook() {}
    // One pass of the update thread: sleep, then the system's tick.
    virtual void updatePass();
    // One pass of the load thread: sleep, then service the stream voices.
    virtual void loadPass();
    // The update-thread work inside the system's tick.
    virtual void tick() {}
    // Creates the engine and the graph; whether the engine is available.
    virtual bool initialize() { return false; }
    virtual void shutdown() {}
    virtual void setWindows(void* /*windowA*/, void* /*windowB*/) {}
    virtual void setEffectParam(const sSoundEffectRequest& /*request*/) {}
    virtual void getEffectParam(sSoundEffectRequest* /*request*/) {}
    // -1: slot not created, 0: created.
    virtual s32 getReverbState(u32 /*slot*/) const { return -1; }
    virtual u32 getKind() const { return 0; }
    virtual f32 getCategoryVolume(u32 category) const { return mpSystem->getCategoryVolume(category); }
    virtual bool isReady() const { return true; }
    virtual void setReverbReturn(u32 /*slot*/, u32 /*channel*/, bool /*on*/) {}
    virtual bool getReverbReturn(u32 /*slot*/, u32 /*channel*/) const { return false; }
    virtual void updateOutputMatrix() {}
    virtual u32 getOutputChannels() const { return 0; }
    // Stops every voice, then shuts down and initialises again.
    virtual void restart() {}
    virtual f32 getStreamSilentDetectThreshold() const { return kSilenceDb; }
    virtual void setStreamSilentDetectThreshold(f32 /*db*/) {}
    virtual bool isAvailable() const { return false; }
    // The native voice of a kind's slot; null when there is none.
    virtual NativeVoice* getNativeVoice(u32 /*kind*/, u32 /*slot*/) { return nullptr; }

    u32 mUpdateIntervalMs = 5;
    u32 mLoadIntervalMs = 50;

protected:
    sSound* const mpSystem;
};
