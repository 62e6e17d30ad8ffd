/*
 * Plays a stream through a platform source voice, fed from a ring of decoded blocks. bind()
 * chooses the source voice, open() attaches the decoder, and prime() seeks and queues the first
 * blocks. From then on onBufferEnd() counts blocks that have played, fill() decodes as many new
 * ones, and submitDecoded() queues them. The counts shared with the buffer callback are guarded by
 * mNativeLock, which is not held while decoding. pollPosition() turns the platform's sample
 * counter into a position within the stream.
 */
#include "engine/sound/sSoundStreamNative.h"

#include <cmath>
#include <cstring>

#include "engine/sound/sSoundNativeSystemXAudio2.h"
#include "engine/sound/sSoundVoice.h"

sSound::StreamNativeVoice::StreamNativeVoice(u32 number, NativeSystemXAudio2* layer)
    : NativeVoice(Voice::KIND_STREAM, number) {
    mpOwner = layer;
}

sSound::StreamNativeVoice::~StreamNativeVoice() {
    // The source voices go first, since they may still be reading mpArea and calling
    // onBufferEnd(). The decoder and the block memory follow after them.
    releaseEffects();
    close();
}

sSound::NativeSystemXAudio2* sSound::StreamNativeVoice::layer() const {
    return static_cast<NativeSystemXAudio2*>(mpOwner);
}

void sSound::StreamNativeVoice::dropPitchShift() {
    if (mPitchShift < 0) return;
    layer()->detachPitchShift(mPitchShift);
    mPitchShift = -1;
}

// Makes the object ready for another stream but keeps its source voices and block memory for
// reuse. With mPrimed false, fill() and submitDecoded() do nothing until prime() has run again.
void sSound::StreamNativeVoice::reset() {
    close();
    dropPitchShift();
    NativeVoice::reset();
    platform::ScopedLock hold(mNativeLock);
    mNextDecode = mNextSubmit = mNextFinish = 0;
    mReadPos = 0;
    for (u32& f : mFrames) f = 0;
    mPrimed = false;
    mAtEnd = false;
    mOutputBus = 0;
    mFinishedCount = mDecodedCount = 0;
    mFinishedFrames = 0;
    mLastReading = mLastTotal = mLastCorrection = 0;
}

void sSound::StreamNativeVoice::releaseEffects() {
    dropPitchShift();
    for (platform::audio::SourceVoice*& v : mpSource) {
        if (v) layer()->destroySourceVoice(v);
        v = nullptr;
    }
    for (auto& m : mpMeter) m.reset();
    mpInUse = nullptr;
    mpMeterInUse = nullptr;
}

void sSound::StreamNativeVoice::applyMatrix(const Voice& voice) {
    // With a pitch shifter the voice's levels apply on the shifter's submix.
    platform::audio::Voice* from = mpInUse;
    if (mPitchShift >= 0) from = layer()->getPitchShiftMix(mPitchShift);
    layer()->applyVoiceMatrix(from, mGroupMix, mOutputBus, mReverbSend, voice);
}

namespace {

// An octave is 1200 cents: a ratio of 2 gives 1200, 0.5 gives -1200 and 1.5 gives 702. Zero,
// negative and NaN ratios give 0, as they have no usable logarithm.
s32 ratioCents(f32 ratio) {
    if (!(ratio > 0.0f)) return 0;
    return static_cast<s32>(std::lround(1200.0 * std::log2(static_cast<f64>(ratio))));
}

}  // namespace

void sSound::StreamNativeVoice::applyFrequency(const Voice& voice) {
    mFreqRatio = voice.mFreqRatio;
    // A pitch shifter changes the pitch and keeps the speed; the source
    // then plays at its own rate.
    if (mPitchShift >= 0) {
        layer()->setPitchShift(mPitchShift, ratioCents(voice.mFreqRatio));
        if (mpInUse) mpInUse->setFrequencyRatio(1.0f);
        return;
    }
    if (mpInUse) mpInUse->setFrequencyRatio(voice.mFreqRatio);
}

bool sSound::StreamNativeVoice::isFinished() const {
    if (!mpInUse) return true;
    // An empty queue before the end of the data means that decoding is late, not that the stream
    // is over.
    if (!mAtEnd) return false;
    return mpInUse->state().buffersQueued == 0;
}

bool sSound::StreamNativeVoice::bind(StreamVoice& voice) {
    rSoundSource* source = voice.mSource;
    if (!source || !layer()->isAvailable()) return false;
    const u32 channels = source->getChannels();
    // Mono, stereo and six-channel streams each have their own source voice, created on first use
    // and kept. Other channel counts are refused.
    const u32 slot = channels == 1 ? 0 : (channels == 2 ? 1 : (channels == 6 ? 2 : kSourceSlots));
    if (slot >= kSourceSlots) return false;
    platform::audio::SourceVoice*& sv = mpSource[slot];
    if (!sv) {
        mpMeter[slot] = std::make_shared<cSoundMeterEffect>();
        const platform::audio::EffectSlot meter{mpMeter[slot], true};
        sv = layer()->createStreamSourceVoice(channels, this, &meter, 1);
    }
    if (!sv) return false;
    mpMeterInUse = mpMeter[slot].get();
    mpMeterInUse->setMeter(voice.mMeterOn == 1, channels);
    // A reused source voice may still hold blocks of its previous stream, which must not be heard
    // in front of the new one.
    sv->stop();
    sv->flushBuffers();
    mGroupMix = voice.mOutputSubmix;
    mReverbSend = voice.mReverbSubmix;
    mOutputBus = voice.mOutputBus;
    dropPitchShift();
    mPitchShift = layer()->attachPitchShift(voice.mPitchShiftRequest);
    if (platform::audio::SubmixVoice* mix = layer()->getPitchShiftMix(mPitchShift)) {
        // The shifter's submix has one channel: a stream of more is mixed
        // down into it (the mean of its channels, the low-frequency channel
        // of a six-channel stream left out), and the voice's levels then
        // place that one channel as they would a mono stream.
        f32 down[6] = {};
        const u32 heard = channels == 6 ? 5 : channels;
        // Stereo gives 0.5 per channel. Six channels give 0.2 for each of five and 0 for channel
        // 3.
        for (u32 c = 0; c < channels; ++c) down[c] = channels == 6 && c == 3 ? 0.0f : 1.0f / static_cast<f32>(heard);
        platform::audio::Voice* out = mix;
        sv->setOutputVoices(&out, 1);
        sv->setOutputMatrix(mix, channels, 1, down);
        layer()->routeSourceVoice(mix, mGroupMix, mOutputBus, mReverbSend);
    } else {
        dropPitchShift();
        layer()->routeSourceVoice(sv, mGroupMix, mOutputBus, mReverbSend);
    }
    mpInUse = sv;
    mChannels = channels;
    voice.mChannels = channels;
    // Allocated once and kept for later streams. Block n begins at n * kBufferBytes.
    if (!mpArea) mpArea.reset(new (std::nothrow) u8[static_cast<size_t>(kBufferBytes) * kBuffers]);
    return true;
}

bool sSound::StreamNativeVoice::open(StreamVoice& voice) {
    if (!mpInUse || !voice.mSource) return false;
    if (voice.mSourceOpen) return true;
    auto* ogg = voice.mSource->as<rSoundSourceOggVorbis>();
    if (!ogg || !ogg->openStream(&mDecoder, &mDecoderCursor)) return false;
    mpOgg = ogg;
    // Tells update() that the voice now has a source to close before it can be released.
    voice.mSourceOpen = 1;
    return true;
}

void sSound::StreamNativeVoice::close() {
    if (!mpOgg) return;
    mpOgg->closeStream(&mDecoder);
    mpOgg = nullptr;
}

void sSound::StreamNativeVoice::prime(StreamVoice& voice) {
    platform::ScopedLock hold(voice.mLock);
    if (!mpOgg) return;
    const u32 samples = mpOgg->getSamples();
    const u32 loopStart = mpOgg->getLoopStart(), loopEnd = mpOgg->getLoopEnd();
    u32 s = voice.mStartPos;
    // A start at or past the loop end moves to the loop start, and one past the data goes to 0.
    // With a loop from 1000 to 5000, a start at 5500 becomes 1000.
    if (mpOgg->hasLoop() && s >= loopEnd)
        s = loopStart;
    else if (s >= samples)
        s = 0;
    voice.mStartPos = s;
    mReadPos = s;
    if (mPitchShift >= 0 && !layer()->configurePitchShifter(mPitchShift, mpOgg, s, ratioCents(voice.mFreqRatio)))
        dropPitchShift();
    mpOgg->lock();
    mpOgg->seekStream(&mDecoder, s);
    mpOgg->unlock();
    u32 done = 0;
    // A loop end of 0xFFFFFFFF means no loop. Such a stream may be shorter than the ring, so
    // filling stops when its samples run out.
    while (done < kBuffers && (loopEnd != 0xFFFFFFFFu || mReadPos < samples)) {
        if (!decodeOne(voice)) break;
        submitOne();
        ++done;
    }
    mPrimed = true;
}

// Decodes the next block of the ring and moves the read position on. Returns false when nothing
// was delivered; a decoder failure also sets LOAD_ERROR, which update() acts on.
bool sSound::StreamNativeVoice::decodeOne(StreamVoice& voice) {
    if (!mpArea || mAtEnd || !mpOgg) return false;
    const u32 samples = mpOgg->getSamples();
    if (mpOgg->getLoopEnd() == 0xFFFFFFFFu && mReadPos >= samples) return false;
    const u32 index = mNextDecode;
    rSoundSourceOggVorbis::DecodeRequest r;
    r.mpBuffer = mpArea.get() + static_cast<size_t>(index) * kBufferBytes;
    r.mBufferSize = kBufferBytes;
    r.mPosition = mReadPos;
    r.mBufferNumber = index;
    r.mpDecoder = &mDecoder;
    mpOgg->lock();
    const bool ok = mpOgg->decode(&r);
    mpOgg->unlock();
    // The mask replaces a remainder, so kBuffers must be a power of two. With 4 blocks, 3 is
    // followed by 0.
    mNextDecode = (index + 1) & (kBuffers - 1);
    if (!ok) {
        voice.mLoadFlags |= StreamVoice::LOAD_ERROR;
        mFrames[index] = 0;
        return false;
    }
    mFrames[index] = r.mDelivered;
    mReadPos = r.mPosition;
    // A block that brought nothing is the end as well: a decoder that stops
    // early would otherwise be asked again every pass.
    if (mReadPos >= samples || r.mDelivered == 0) mAtEnd = true;
    return r.mDelivered != 0;
}

void sSound::StreamNativeVoice::fill(StreamVoice& voice) {
    if (!mPrimed) return;
    u32 finished;
    {
        platform::ScopedLock hold(mNativeLock);
        // The count is copied so that decoding runs without the lock and does not hold up the
        // buffer callback.
        finished = mFinishedCount;
    }
    u32 decoded = 0;
    for (u32 i = 0; i < finished; ++i) {
        if (!mpInUse || !decodeOne(voice)) break;
        ++decoded;
    }
    platform::ScopedLock hold(mNativeLock);
    mDecodedCount += decoded;
    // Subtracts what was decoded and does not write 0, since more blocks may have ended meanwhile.
    // If 2 were decoded and a third ended, 1 remains for the next visit.
    mFinishedCount -= decoded;
}

void sSound::StreamNativeVoice::submitDecoded() {
    if (!mPrimed) return;
    u32 n;
    {
        platform::ScopedLock hold(mNativeLock);
        n = mDecodedCount;
    }
    for (u32 i = 0; i < n; ++i) submitOne();
    platform::ScopedLock hold(mNativeLock);
    mDecodedCount -= n;
}

void sSound::StreamNativeVoice::submitOne() {
    const u32 n = mNextSubmit;
    mNextSubmit = (n + 1) & (kBuffers - 1);
    if (!mpInUse || !mpArea || mFrames[n] == 0) return;
    platform::audio::Buffer b;
    // Each block is marked as the end of a stream, which makes the platform's samplesPlayed count
    // start again after it. pollPosition() therefore adds the frames of finished blocks.
    b.flags = platform::audio::kEndOfStream;
    b.data = mpArea.get() + static_cast<size_t>(n) * kBufferBytes;
    // Samples are 16 bits wide: 1024 frames of stereo take 4096 bytes.
    b.bytes = mChannels * mFrames[n] * 2;
    b.context = this;
    mpInUse->submitBuffer(b);
}

void sSound::StreamNativeVoice::onBufferEnd(void*) {
    platform::ScopedLock hold(mNativeLock);
    mFinishedFrames += mFrames[mNextFinish];
    mNextFinish = (mNextFinish + 1) & (kBuffers - 1);
    ++mFinishedCount;
}

void sSound::StreamNativeVoice::pollPosition(StreamVoice& voice) {
    if (!mpOgg || !mpInUse) return;
    const u32 b = static_cast<u32>(mpInUse->state().samplesPlayed);
    u32 c;
    {
        platform::ScopedLock hold(mNativeLock);
        c = static_cast<u32>(mFinishedFrames);
    }
    // While the counter has not started again since the last poll, the
    // frames of a buffer that ended meanwhile are still in b.
    if (b >= mLastReading && c > mLastCorrection) c = mLastCorrection;
    // Say the last poll read 900 and a block of 1024 then ended. A counter now at 50 gives 50 +
    // 1024 = 1074, so the position moves by 174.
    const u32 total = b + c;
    if (static_cast<s32>(total - mLastTotal) > 0) voice.mPlayPosition += total - mLastTotal;
    const u32 loopEnd = mpOgg->getLoopEnd();
    // The signed test leaves out both 0xFFFFFFFF, which means no loop, and 0, which cannot be a
    // divisor. With a loop from 1000 to 5000, position 5100 becomes 1100.
    if (static_cast<s32>(loopEnd) > 0 && voice.mPlayPosition > loopEnd)
        voice.mPlayPosition = voice.mPlayPosition % loopEnd + mpOgg->getLoopStart();
    mLastTotal = total;
    mLastReading = b;
    mLastCorrection = c;
}

// Returns 1 for sound, 0 for silence and -1 when that cannot be told yet, for instance before a
// full meter block has played.
s32 sSound::StreamNativeVoice::isAudible(const StreamVoice& voice) const {
    if (!mpInUse || !mpMeterInUse || !mpMeterInUse->isOn() || voice.mPlayPosition < mpMeterInUse->getBlockFrames())
        return -1;
    return mpMeterInUse->isSilent(layer()->getStreamSilentDetectThreshold()) ? 0 : 1;
}

u32 sSound::StreamNativeVoice::getFinishedCount() const {
    platform::ScopedLock hold(mNativeLock);
    return mFinishedCount;
}

u32 sSound::StreamNativeVoice::getDecodedCount() const {
    platform::ScopedLock hold(mNativeLock);
    return mDecodedCount;
}
