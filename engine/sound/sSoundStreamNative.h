#pragma once
// The native voice of a stream voice: four 128 KB buffers of 16-bit PCM that
// the load thread decodes from the voice's Ogg Vorbis source and refills as
// they are played, the update thread submits, and the audio engine's thread
// reports played. The buffer indices go round in step: next to decode, next
// to submit, next to finish. The finished and decoded counts change only
// under the native lock.
//
// Threads: open, prime, fill and close run on the load thread under the
// stream voice's lock; submitDecoded, pollPosition and the voice operations
// on the update thread; the buffer-end event on the audio engine's thread.

#include <atomic>
#include <memory>

#include "engine/sound/cSoundLevelMeter.h"
#include "engine/sound/rSoundSourceOggVorbis.h"
#include "engine/sound/sSoundNativeSystem.h"
#include "platform/audio/Engine.h"
#include "platform/sys/Mutex.h"

class sSound::StreamNativeVoice final : public NativeVoice, private platform::audio::VoiceCallback {
public:
    static constexpr u32 kBufferBytes = 0x20000;
    static constexpr u32 kBuffers = 4;

    StreamNativeVoice(u32 number, NativeSystemXAudio2* layer);
    ~StreamNativeVoice() override;

    void reset() override;
    void releaseEffects() override;
    void applyMatrix(const Voice& voice) override;
    void applyFrequency(const Voice& voice) override;
    // True without a source voice; then false until the decoder reached the
    // end, and true once nothing is queued.
    bool isFinished() const override;

    // Takes the voice's source, selects a source voice for its channel
    // count and routes it; false when the layer has none for it.
    bool bind(StreamVoice& voice);
    // Opens the source's decoder for this voice.
    bool open(StreamVoice& voice);
    // Seeks to the start position and queues the first buffers.
    void prime(StreamVoice& voice);
    // Refills the buffers played since the last pass.
    void fill(StreamVoice& voice);
    // Queues every decoded buffer (update thread).
    void submitDecoded();
    // Moves the voice's play position on by what the engine played.
    void pollPosition(StreamVoice& voice);
    // Closes the decoder (load thread, on the voice's close request).
    void close();
    bool isReady() const { return mPrimed; }
    // The output layer's pitch-shift processor the voice sends to; -1 none.
    s32 getPitchShift() const { return mPitchShift; }
    bool isAtEnd() const { return mAtEnd; }
    // -1 without a source voice, with the meter off, or before the meter's
    // first block has played; else 1 above the silence threshold, 0 below.
    s32 isAudible(const StreamVoice& voice) const;
    u32 getFinishedCount() const;
    u32 getDecodedCount() const;

private:
    bool decodeOne(StreamVoice& voice);
    void submitOne();
    void onBufferEnd(void* context) override;
    NativeSystemXAudio2* layer() const;
    void dropPitchShift();

    // The level meter of each source voice slot, and the one in use.
    std::shared_ptr<cSoundMeterEffect> mpMeter[kSourceSlots];
    cSoundMeterEffect* mpMeterInUse = nullptr;
    std::unique_ptr<u8[]> mpArea;
    u32 mNextDecode = 0, mNextSubmit = 0, mNextFinish = 0;
    u32 mReadPos = 0;
    u32 mFrames[kBuffers] = {};
    rSoundSourceOggVorbis* mpOgg = nullptr;  // the decoder's source, while open
    rSoundSourceOggVorbis::Decoder mDecoder;
    u32 mDecoderCursor = 0;
    // Set by the load thread once the first buffers are queued; the update
    // thread submits only after it.
    std::atomic<bool> mPrimed{false};
    bool mAtEnd = false;
    u32 mOutputBus = 0;
    s32 mPitchShift = -1;
    mutable platform::RecursiveMutex mNativeLock;
    u32 mFinishedCount = 0;
    u32 mDecodedCount = 0;
    u64 mFinishedFrames = 0;
    u32 mLastReading = 0;
    u32 mLastTotal = 0;
    u32 mLastCorrection = 0;
};
