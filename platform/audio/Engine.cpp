/*
 * Mixes a graph of voices in fixed quanta. Source voices turn queued buffers into float frames at
 * the engine's rate, submix voices sum and process what is sent to them, and the mastering voice's
 * mix becomes the output that the sink pulls through render. mMutex guards the graph, the queues
 * and the pending events. mDispatchMutex is held for a whole render, callbacks included, and where
 * both are needed it is taken first. Voice events are queued while mixing and delivered after
 * mMutex is released, so callbacks may call back into the voices.
 */
#include "platform/audio/Engine.h"

#include "platform/audio/Faults.h"
#include "platform/audio/Sink.h"

#include <string.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace platform::audio {

namespace {

enum EventType : uint8_t { kBufferStart, kBufferEnd, kLoopEnd, kStreamEnd };

// Default routing: channel i to channel i, a mono voice to the first two.
void defaultLevels(std::vector<float>& levels, uint32_t src, uint32_t dst) {
    // The matrix has one row per destination channel and one column per source channel, so the
    // level from i to o sits at o * src + i. Stereo into six channels gives 12 entries with ones
    // at 0 and 3; mono into stereo gives 1, 1. Source channels beyond the destination's count are
    // left unheard.
    levels.assign(static_cast<size_t>(src) * dst, 0.0f);
    for (uint32_t i = 0; i < src && i < dst; ++i) levels[i * src + i] = 1.0f;
    if (src == 1 && dst >= 2) levels[1] = 1.0f;
}

}  // namespace

bool Format::isValid() const {
    // The upper bound matters beyond this check: the engine's scratch buffer and the frame arrays
    // in runInside are sized by kMaxChannels.
    if (channels < 1 || channels > kMaxChannels) return false;
    if (sampleRate < 1000 || sampleRate > 200000) return false;
    if (isFloat) return bitsPerSample == 32;
    return bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32;
}

// ---- VoiceCallback ----

VoiceCallback::~VoiceCallback() = default;
void VoiceCallback::onBufferStart(void*) {}
void VoiceCallback::onBufferEnd(void*) {}
void VoiceCallback::onLoopEnd(void*) {}
void VoiceCallback::onStreamEnd() {}

// ---- Voice ----

Voice::Voice(Engine& engine, VoiceKind kind, uint32_t channels, uint32_t stage)
    : mEngine(engine), mKind(kind), mChannels(channels), mStage(stage) {
    // A source voice needs no mix buffer, because setOutputVoices refuses it as a destination; it
    // renders into the engine's scratch instead.
    if (kind != VoiceKind::Source) mMix.assign(static_cast<size_t>(channels) * kQuantumFrames, 0.0f);
}

Voice::~Voice() = default;

bool Voice::setOutputVoices(Voice* const* destinations, uint32_t count) {
    if (count && !destinations) return false;
    std::lock_guard<std::mutex> lock(mEngine.mMutex);
    // The whole list is checked before mSends is touched, so a refused call leaves the routing as
    // it was. A count of 0 passes and leaves the voice without outputs.
    for (uint32_t i = 0; i < count; ++i) {
        Voice* d = destinations[i];
        // Membership is tested by address before mKind is read, so a pointer to a voice already
        // destroyed is turned down without being followed.
        if (!d || d == this || !mEngine.isMember(d) || d->mKind == VoiceKind::Source) return false;
        if (mKind == VoiceKind::Mastering) return false;
        // A submix may send only to a higher stage. Submixes are processed in ascending stage
        // order, so the target has not run yet when the samples arrive, and the rule also excludes
        // cycles: stage 1 to 2 passes, 1 to 1 does not.
        if (d->mKind == VoiceKind::Submix && mKind == VoiceKind::Submix && d->mStage <= mStage) return false;
        for (uint32_t j = 0; j < i; ++j)
            if (destinations[j] == d) return false;
    }
    std::vector<Send> sends;
    sends.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        Send s;
        s.destination = destinations[i];
        const auto old =
            std::find_if(mSends.begin(), mSends.end(), [&](const Send& o) { return o.destination == destinations[i]; });
        // A destination that was already connected keeps its levels; a new one starts with the
        // default routing.
        if (old != mSends.end())
            s.levels = old->levels;
        else
            defaultLevels(s.levels, mChannels, destinations[i]->mChannels);
        sends.push_back(std::move(s));
    }
    mSends = std::move(sends);
    return true;
}

bool Voice::setOutputMatrix(const Voice* destination, uint32_t sourceChannels, uint32_t destinationChannels,
                            const float* levels) {
    if (!levels || sourceChannels != mChannels) return false;
    std::lock_guard<std::mutex> lock(mEngine.mMutex);
    for (Send& s : mSends) {
        // The destination is followed only once it is found among the sends, so an unconnected or
        // destroyed voice simply gives false.
        if (s.destination != destination) continue;
        if (destinationChannels != destination->mChannels) return false;
        s.levels.assign(levels, levels + static_cast<size_t>(sourceChannels) * destinationChannels);
        return true;
    }
    return false;
}

bool Voice::getOutputMatrix(const Voice* destination, uint32_t sourceChannels, uint32_t destinationChannels,
                            float* levels) const {
    if (!levels || sourceChannels != mChannels) return false;
    std::lock_guard<std::mutex> lock(mEngine.mMutex);
    for (const Send& s : mSends) {
        if (s.destination != destination) continue;
        if (destinationChannels != destination->mChannels) return false;
        // The caller's array must hold sourceChannels * destinationChannels floats, in the row
        // order of setOutputMatrix. When the call fails it is left untouched.
        std::copy(s.levels.begin(), s.levels.end(), levels);
        return true;
    }
    return false;
}

uint32_t Voice::outputCount() const {
    std::lock_guard<std::mutex> lock(mEngine.mMutex);
    return static_cast<uint32_t>(mSends.size());
}

bool Voice::enableEffect(uint32_t index, bool on) {
    std::lock_guard<std::mutex> lock(mEngine.mMutex);
    if (index >= mEffects.size()) return false;
    // render holds the same lock while it mixes, so the switch never falls in the middle of a
    // quantum.
    mEffects[index].enabled = on;
    return true;
}

bool Voice::isEffectEnabled(uint32_t index) const {
    std::lock_guard<std::mutex> lock(mEngine.mMutex);
    return index < mEffects.size() && mEffects[index].enabled;
}

bool Voice::setEffectParameters(uint32_t index, const void* data, uint32_t bytes) {
    if (index >= mEffects.size()) return false;
    // The engine's lock is not taken here: the effect list is filled before the voice joins the
    // graph, and the effect guards its block with its own lock. A setter therefore does not wait
    // for a render.
    return mEffects[index].effect->setParameters(data, bytes);
}

bool Voice::getEffectParameters(uint32_t index, void* out, uint32_t bytes) const {
    if (index >= mEffects.size()) return false;
    return mEffects[index].effect->getParameters(out, bytes);
}

// ---- SourceVoice ----

SourceVoice::SourceVoice(Engine& engine, const Format& format, float maxRatio, VoiceCallback* callback)
    : Voice(engine, VoiceKind::Source, format.channels, 0), mFormat(format), mMaxRatio(maxRatio), mCallback(callback) {}

void SourceVoice::start() {
    std::lock_guard<std::mutex> lock(mEngine.mMutex);
    mStarted = true;
}

void SourceVoice::stop() {
    std::lock_guard<std::mutex> lock(mEngine.mMutex);
    // Queue, cursor and fraction stay as they are, so a later start goes on from the same place. A
    // stopped voice makes no sound, but its effects still run.
    mStarted = false;
}

bool SourceVoice::isStarted() const {
    std::lock_guard<std::mutex> lock(mEngine.mMutex);
    return mStarted;
}

bool SourceVoice::submitBuffer(const Buffer& buffer) {
    const uint32_t frameBytes = mFormat.bytesPerFrame();
    Queued q;
    uint64_t frames = 0;
    // ADPCM comes in whole blocks, and the frame count follows from them: 700 bytes with 70-byte
    // blocks of 128 samples make 10 blocks and 1280 frames. Storage for the decoded samples is
    // allocated here, before the lock, while the decoding itself waits until playback reaches a
    // block.
    if (mAdpcm) {
        if (!buffer.data || buffer.bytes == 0 || buffer.bytes % mAdpcm->blockAlign != 0) return false;
        const uint32_t blocks = buffer.bytes / mAdpcm->blockAlign;
        frames = static_cast<uint64_t>(blocks) * mAdpcm->samplesPerBlock;
        if (frames * mAdpcm->channels > UINT32_MAX) return false;
        q.decoded = std::make_shared<Queued::Decoded>();
        q.decoded->pcm.resize(static_cast<size_t>(frames) * mAdpcm->channels);
        q.decoded->done.assign(blocks, 0);
    } else {
        if (!buffer.data || buffer.bytes == 0 || buffer.bytes % frameBytes != 0) return false;
        frames = buffer.bytes / frameBytes;
    }
    // Only the description is kept; the samples stay in the caller's memory, which must remain
    // valid until the buffer has left the queue.
    q.buffer = buffer;
    q.frames = static_cast<uint32_t>(frames);
    // A play length of 0 means up to the end of the data. With 1000 frames and a begin of 200,
    // length 0 plays 200 to 999, while length 900 would end at 1100 and is refused. The sum is
    // made in 64 bits so that it cannot wrap past the check.
    const uint64_t playEnd = buffer.playLength ? static_cast<uint64_t>(buffer.playBegin) + buffer.playLength : q.frames;
    if (buffer.playBegin >= q.frames || playEnd > q.frames || playEnd <= buffer.playBegin) return false;
    q.playEnd = static_cast<uint32_t>(playEnd);
    if (buffer.loopCount == 0) {
        // A loop region without a loop count is refused rather than ignored.
        if (buffer.loopBegin != 0 || buffer.loopLength != 0) return false;
    } else {
        if (buffer.loopCount > kLoopInfinite) return false;
        const uint64_t loopEnd =
            buffer.loopLength ? static_cast<uint64_t>(buffer.loopBegin) + buffer.loopLength : q.playEnd;
        // The loop must be non-empty and lie inside the play region. locateFront relies on this:
        // it looks for the cursor exactly at loopEnd before it looks for playEnd.
        if (buffer.loopBegin < buffer.playBegin || loopEnd > q.playEnd || loopEnd <= buffer.loopBegin) return false;
        q.loopBegin = buffer.loopBegin;
        q.loopEnd = static_cast<uint32_t>(loopEnd);
    }
    std::lock_guard<std::mutex> lock(mEngine.mMutex);
    if (mQueue.size() >= kMaxQueuedBuffers) return false;
    mQueue.push_back(std::move(q));
    mNextKnown = false;  // the frame after the last one may be here now
    return true;
}

void SourceVoice::flushBuffers() {
    std::lock_guard<std::mutex> lock(mEngine.mMutex);
    // A buffer that is already playing on a started voice stays and plays out; on a stopped voice
    // everything goes.
    const size_t keep = (mStarted && mFrontLocated && !mQueue.empty()) ? 1 : 0;
    while (mQueue.size() > keep) {
        // Buffers leave from the back, so their end events are queued last submitted first. The
        // callbacks come with the next render, not from this call.
        mEngine.queueEvent(this, kBufferEnd, mQueue.back().buffer.context);
        mQueue.pop_back();
    }
    // With nothing left, the cursor and the current frame are dropped, so that produce starts
    // afresh on the next buffer. mSamplesPlayed is not reset.
    if (keep == 0) {
        mFrontLocated = false;
        mHasCur = false;
        mFrac = 0.0;
    }
    mNextKnown = false;
}

void SourceVoice::setFrequencyRatio(float ratio) {
    // A NaN has to be caught first, since clamp would let it through and it would end up in the
    // step.
    if (!(ratio == ratio)) return;  // NaN
    ratio = std::clamp(ratio, kMinFrequencyRatio, mMaxRatio);
    std::lock_guard<std::mutex> lock(mEngine.mMutex);
    mRatio = ratio;
}

float SourceVoice::frequencyRatio() const {
    std::lock_guard<std::mutex> lock(mEngine.mMutex);
    return mRatio;
}

SourceVoice::State SourceVoice::state() const {
    std::lock_guard<std::mutex> lock(mEngine.mMutex);
    State s;
    s.buffersQueued = static_cast<uint32_t>(mQueue.size());
    // Counts source frames, not output frames, and returns to 0 once a buffer flagged as the end
    // of the stream has finished.
    s.samplesPlayed = mSamplesPlayed;
    s.currentContext = mQueue.empty() ? nullptr : mQueue.front().buffer.context;
    return s;
}

namespace {

// Decodes the blocks first..last of an MS-ADPCM buffer that are not decoded
// yet into their place in pcm, each run of them in one call.
void decodeAdpcmBlocks(const AdpcmFormat& format, const uint8_t* data, int16_t* pcm, uint8_t* done, uint32_t first,
                       uint32_t last) {
    const size_t blockSamples = static_cast<size_t>(format.samplesPerBlock) * format.channels;
    uint32_t b = first;
    // last is included. With flags 0, 1, 0, 0 for blocks 0 to 3, block 0 is decoded alone, block 1
    // is skipped, and 2 and 3 go in one call.
    while (b <= last) {
        if (done[b]) {
            ++b;
            continue;
        }
        uint32_t end = b + 1;
        while (end <= last && !done[end]) ++end;
        decodeMsAdpcm(format, data + static_cast<size_t>(b) * format.blockAlign,
                      static_cast<size_t>(end - b) * format.blockAlign, pcm + b * blockSamples);
        memset(done + b, 1, end - b);
        b = end;
    }
}

}  // namespace

void SourceVoice::readFrame(const Queued& q, uint32_t pos, float* frame) const {
    const uint32_t ch = mFormat.channels;
    // The voice is const here, but the decoded store is shared through a pointer and fills up as
    // it is read; the done flags keep a block from being decoded twice.
    if (q.decoded) {
        Queued::Decoded& d = *q.decoded;
        const uint32_t block = pos / mAdpcm->samplesPerBlock;
        decodeAdpcmBlocks(*mAdpcm, q.buffer.data, d.pcm.data(), d.done.data(), block, block);
        const int16_t* s = d.pcm.data() + static_cast<size_t>(pos) * ch;
        for (uint32_t c = 0; c < ch; ++c) frame[c] = static_cast<float>(s[c]) * (1.0f / 32768.0f);
        return;
    }
    const uint8_t* p = q.buffer.data + static_cast<size_t>(pos) * mFormat.bytesPerFrame();
    if (mFormat.isFloat) {
        memcpy(frame, p, ch * sizeof(float));
        return;
    }
    switch (mFormat.bitsPerSample) {
        case 8:
            // 8-bit samples are unsigned with silence at 128, so 0 becomes -1.0 and 255 about
            // 0.992.
            for (uint32_t c = 0; c < ch; ++c) frame[c] = (static_cast<float>(p[c]) - 128.0f) * (1.0f / 128.0f);
            break;
        case 16:
            for (uint32_t c = 0; c < ch; ++c) {
                const int16_t v = static_cast<int16_t>(p[2 * c] | (p[2 * c + 1] << 8));
                frame[c] = static_cast<float>(v) * (1.0f / 32768.0f);
            }
            break;
        case 24:
            for (uint32_t c = 0; c < ch; ++c) {
                const uint8_t* s = p + 3 * c;
                int32_t v = static_cast<int32_t>(s[0] | (s[1] << 8) | (static_cast<uint32_t>(s[2]) << 16));
                // Extends the sign by hand: the bytes FF FF FF give 16777215, minus 16777216 is
                // -1.
                if (v & 0x800000) v -= 0x1000000;
                frame[c] = static_cast<float>(v) * (1.0f / 8388608.0f);
            }
            break;
        default:
            for (uint32_t c = 0; c < ch; ++c) {
                const uint8_t* s = p + 4 * c;
                const int32_t v =
                    static_cast<int32_t>(s[0] | (s[1] << 8) | (s[2] << 16) | (static_cast<uint32_t>(s[3]) << 24));
                frame[c] = static_cast<float>(static_cast<double>(v) * (1.0 / 2147483648.0));
            }
            break;
    }
}

// Puts the cursor on a frame: the loop region wraps while loops are left,
// buffers that have ended leave the queue. False when the queue runs out.
bool SourceVoice::locateFront(bool withEvents) {
    for (;;) {
        if (mQueue.empty()) {
            mFrontLocated = false;
            return false;
        }
        Queued& q = mQueue.front();
        // The first visit to a buffer places the cursor and announces the start, so the start
        // event belongs to the moment the buffer reaches the front, not to its submission.
        if (!mFrontLocated) {
            mFrontLocated = true;
            mPos = q.buffer.playBegin;
            if (withEvents) mEngine.queueEvent(this, kBufferStart, q.buffer.context);
        }
        // Tested before the play end, because both ends may be the same frame. With a loop from
        // 100 to 200 and a count of 2, frames 100 to 199 are heard three times: once on the way in
        // and twice as loops. An infinite loop is not counted and does not end by itself.
        if (q.buffer.loopCount && mPos == q.loopEnd &&
            (q.buffer.loopCount == kLoopInfinite || q.loopsDone < q.buffer.loopCount)) {
            mPos = q.loopBegin;
            if (q.buffer.loopCount != kLoopInfinite) ++q.loopsDone;
            if (withEvents) mEngine.queueEvent(this, kLoopEnd, q.buffer.context);
            return true;
        }
        if (mPos < q.playEnd) return true;
        // The flag is read before pop_front, which destroys the entry q refers to.
        const bool endOfStream = (q.buffer.flags & kEndOfStream) != 0;
        if (withEvents) {
            mEngine.queueEvent(this, kBufferEnd, q.buffer.context);
            if (endOfStream) mEngine.queueEvent(this, kStreamEnd, nullptr);
        }
        // The count restarts here, after the stream's last frame has been added by advance.
        // Without the flag it runs on into the next buffer.
        if (endOfStream) mSamplesPlayed = 0;
        mQueue.pop_front();
        mFrontLocated = false;
    }
}

bool SourceVoice::advance() {
    // Moves by exactly one frame, so that locateFront meets the loop end and the play end on the
    // frame itself and queues their events in order.
    ++mPos;
    ++mSamplesPlayed;
    return locateFront(true);
}

// The frame after the current one, without moving: zeros when none follows.
bool SourceVoice::peekNext(float* frame) const {
    size_t index = 0;
    uint32_t pos = mPos + 1;
    uint32_t loopsDone = mQueue.empty() ? 0 : mQueue.front().loopsDone;
    // Follows the same rules as locateFront without changing anything, so the two must be kept in
    // step. A later buffer starts at its playBegin with no loops done, and as its play region is
    // never empty, it supplies a frame at once.
    while (index < mQueue.size()) {
        const Queued& q = mQueue[index];
        if (q.buffer.loopCount && pos == q.loopEnd &&
            (q.buffer.loopCount == kLoopInfinite || loopsDone < q.buffer.loopCount)) {
            readFrame(q, q.loopBegin, frame);
            return true;
        }
        if (pos < q.playEnd) {
            readFrame(q, pos, frame);
            return true;
        }
        ++index;
        if (index < mQueue.size()) {
            pos = mQueue[index].buffer.playBegin;
            loopsDone = 0;
        }
    }
    // Past the last buffer the sound blends towards silence rather than stopping on a held value.
    std::fill(frame, frame + mFormat.channels, 0.0f);
    return false;
}

namespace {

inline float sample16(const uint8_t* p) {
    // The copy avoids a misaligned read, since the caller's data may start at an odd address. The
    // result is not scaled; callers multiply by 1/32768.
    if constexpr (std::endian::native == std::endian::little) {
        int16_t v;
        memcpy(&v, p, 2);
        return static_cast<float>(v);
    } else {
        return static_cast<float>(static_cast<int16_t>(p[0] | (p[1] << 8)));
    }
}

// The part of SourceVoice::runInside for an MS-ADPCM buffer. First every
// block that the run may read is decoded (up to the frame after the last
// position it can reach, with a frame to spare), then the frames are read
// from the decoded samples with the arithmetic of readFrame, so they come
// out the same to the bit. Should the run reach further after all, it ends
// at the last frame decoded and the caller comes back for the rest.
uint32_t readDecodedRun(const AdpcmFormat& format, const uint8_t* data, int16_t* pcm, uint8_t* done, float* out,
                        uint32_t f, uint32_t frames, uint32_t limit, double step, double& fracRef, uint32_t& posRef,
                        uint64_t& playedRef) {
    constexpr float kScale16 = 1.0f / 32768.0f;
    const uint32_t ch = format.channels;
    const uint32_t spb = format.samplesPerBlock;
    // The farthest the cursor can move in this run, in source frames. From position 100 at step 1
    // with 64 frames wanted, lastRead is 166 at most, which with 128-frame blocks means decoding
    // blocks 0 and 1.
    const double reach = fracRef + step * (frames - f);
    const uint32_t lastRead =
        static_cast<uint32_t>(std::min<double>(limit, static_cast<double>(posRef) + floor(reach) + 2.0));
    const uint32_t lastBlock = lastRead / spb;
    decodeAdpcmBlocks(format, data, pcm, done, posRef / spb, lastBlock);
    // The last frame decoded, or the limit if that comes first. The loop stays below it because
    // each blend also reads the frame after pos. It lies beyond posRef, so a call yields at least
    // one frame and produce cannot spin.
    const uint32_t stop = std::min(limit, (lastBlock + 1) * spb - 1);
    if (step == 1.0 && fracRef == 0.0) {
        // At the data's own rate every frame is read as it stands.
        const uint32_t n = std::min(frames - f, stop - posRef);
        const int16_t* a = pcm + static_cast<size_t>(posRef) * ch;
        float* o = out + static_cast<size_t>(f) * ch;
        const uint32_t count = n * ch;
        for (uint32_t i = 0; i < count; ++i) o[i] = static_cast<float>(a[i]) * kScale16;
        posRef += n;
        playedRef += n;
        return f + n;
    }
    // Two frames blended at the fraction; at a fraction of 0 the blend
    // gives the first frame exactly, as reading it alone does.
    double frac = fracRef;
    uint32_t pos = posRef;
    uint64_t played = playedRef;
    for (; f < frames && pos < stop; ++f) {
        float* o = out + static_cast<size_t>(f) * ch;
        const int16_t* a = pcm + static_cast<size_t>(pos) * ch;
        const float t = static_cast<float>(frac);
        for (uint32_t c = 0; c < ch; ++c) {
            const float x0 = static_cast<float>(a[c]) * kScale16;
            const float x1 = static_cast<float>(a[ch + c]) * kScale16;
            o[c] = x0 + (x1 - x0) * t;
        }
        frac += step;
        // The whole part moves the cursor and the rest stays as the fraction: at step 1.5 from 0,
        // the positions read are 0, 1.5 and 3.
        const uint32_t whole = static_cast<uint32_t>(frac);
        frac -= whole;
        pos += whole;
        played += whole;
    }
    fracRef = frac;
    posRef = pos;
    playedRef = played;
    return f;
}

}  // namespace

// Frames well inside the front buffer's current region, read straight from
// the data: the frame after each one read is inside the region too, and no
// step reaches the region's end.
uint32_t SourceVoice::runInside(float* out, uint32_t f, uint32_t frames, uint32_t limit, double step) {
    const Queued& q = mQueue.front();
    const uint32_t ch = mFormat.channels;
    const uint8_t* data = q.buffer.data;
    constexpr float kScale16 = 1.0f / 32768.0f;
    if (q.decoded)
        return readDecodedRun(*mAdpcm, data, q.decoded->pcm.data(), q.decoded->done.data(), out, f, frames, limit, step,
                              mFrac, mPos, mSamplesPlayed);
    if (!mFormat.isFloat && mFormat.bitsPerSample == 16) {
        // Both conditions are needed: at step 1 with a leftover fraction, each output still falls
        // between two source frames.
        if (step == 1.0 && mFrac == 0.0) {
            // At the data's own rate: a straight conversion.
            const uint32_t n = std::min(frames - f, limit - mPos);
            const uint8_t* p = data + static_cast<size_t>(mPos) * ch * 2;
            float* o = out + static_cast<size_t>(f) * ch;
            const uint32_t count = n * ch;
            for (uint32_t i = 0; i < count; ++i) o[i] = sample16(p + 2 * i) * kScale16;
            mPos += n;
            mSamplesPlayed += n;
            return f + n;
        }
        // Linear interpolation on a 32.32 fixed-point position.
        constexpr double kOne = 4294967296.0;
        // The upper 32 bits count whole frames and the lower 32 the fraction, so a step of 0.5 is
        // 2147483648. Integer steps keep the loop free of conversions between float and integer
        // positions.
        const uint64_t stepFixed = static_cast<uint64_t>(step * kOne + 0.5);
        uint64_t frac = static_cast<uint64_t>(mFrac * kOne);
        uint32_t pos = mPos;
        const size_t stride = static_cast<size_t>(ch) * 2;
        for (; f < frames && pos < limit; ++f) {
            const uint8_t* p = data + pos * stride;
            const float t = static_cast<float>(static_cast<uint32_t>(frac)) * (1.0f / 4294967296.0f);
            float* o = out + static_cast<size_t>(f) * ch;
            for (uint32_t c = 0; c < ch; ++c) {
                const float x0 = sample16(p + 2 * c);
                const float x1 = sample16(p + stride + 2 * c);
                o[c] = (x0 + (x1 - x0) * t) * kScale16;
            }
            // The cast drops the whole frames that the previous turn already added to pos.
            frac = static_cast<uint32_t>(frac) + stepFixed;
            const uint32_t whole = static_cast<uint32_t>(frac >> 32);
            pos += whole;
            mSamplesPlayed += whole;
        }
        mPos = pos;
        // The fraction goes back to a double below 1, the form that the frame-by-frame path in
        // produce continues from.
        mFrac = static_cast<double>(static_cast<uint32_t>(frac)) / kOne;
        return f;
    }
    float a[kMaxChannels];
    float b[kMaxChannels];
    while (f < frames && mPos < limit) {
        float* o = out + static_cast<size_t>(f) * ch;
        // On an exact frame the neighbour is not read, which spares a second conversion.
        if (mFrac == 0.0) {
            readFrame(q, mPos, o);
        } else {
            readFrame(q, mPos, a);
            readFrame(q, mPos + 1, b);
            const float t = static_cast<float>(mFrac);
            for (uint32_t c = 0; c < ch; ++c) o[c] = a[c] + (b[c] - a[c]) * t;
        }
        mFrac += step;
        const uint32_t whole = static_cast<uint32_t>(mFrac);
        mFrac -= whole;
        mPos += whole;
        mSamplesPlayed += whole;
        ++f;
    }
    return f;
}

bool SourceVoice::produce(float* out, uint32_t frames) {
    // False means that nothing was written to out, so the caller must not use what the buffer held
    // before. Once one frame exists the answer is true, and the remainder is padded with silence.
    if (!mStarted) return false;
    const uint32_t ch = mFormat.channels;
    // No current frame yet: the voice is new, was flushed, or ran dry. A voice that ran dry picks
    // up here by itself when a buffer has been submitted.
    if (!mHasCur) {
        if (!locateFront(true)) return false;
        readFrame(mQueue.front(), mPos, mCur);
        mHasCur = true;
        mNextKnown = false;
        mFrac = 0.0;
    }
    // Source frames per output frame: data at half the engine's rate with a ratio of 1 gives 0.5.
    const double step = static_cast<double>(mRatio) * mFormat.sampleRate / kSampleRate;
    // Leaves room for the longest move plus the neighbour frame. At step 2.5 the margin is 4, so
    // with an end of 1000 the limit is 996; from 995 with fraction 0.9 the cursor lands on 998,
    // still inside the region.
    const uint32_t lookahead = 2 + static_cast<uint32_t>(step);
    uint32_t f = 0;
    while (f < frames && mHasCur) {
        const Queued& q = mQueue.front();
        // While loops are left the region ends at the loop end, since the cursor must wrap there;
        // after the last one it reaches to the play end.
        const bool loopsLeft =
            q.buffer.loopCount && (q.buffer.loopCount == kLoopInfinite || q.loopsDone < q.buffer.loopCount);
        const uint32_t end = loopsLeft ? q.loopEnd : q.playEnd;
        if (mPos + lookahead < end) {
            f = runInside(out, f, frames, end - lookahead, step);
            // runInside moves the cursor without updating the current and next frames, so both are
            // renewed before the slow path uses them.
            readFrame(q, mPos, mCur);
            mNextKnown = false;
            continue;
        }
        // Near the region's end: one frame at a time, through the loop and
        // into the next buffer.
        float* o = out + static_cast<size_t>(f) * ch;
        if (mFrac == 0.0) {
            for (uint32_t c = 0; c < ch; ++c) o[c] = mCur[c];
        } else {
            // The neighbour is fetched once and kept, because at steps below 1 several outputs
            // fall between the same two frames.
            if (!mNextKnown) {
                peekNext(mNext);
                mNextKnown = true;
            }
            const float t = static_cast<float>(mFrac);
            for (uint32_t c = 0; c < ch; ++c) o[c] = mCur[c] + (mNext[c] - mCur[c]) * t;
        }
        ++f;
        mFrac += step;
        // Whole frames are taken singly, as a larger jump could skip the exact frame where a loop
        // wraps or a buffer ends.
        while (mFrac >= 1.0) {
            mFrac -= 1.0;
            if (!advance()) {
                mHasCur = false;
                mFrac = 0.0;
                break;
            }
            // The neighbour already read becomes the current frame. That holds for one step; any
            // further steps read from the new cursor.
            if (mNextKnown)
                memcpy(mCur, mNext, ch * sizeof(float));
            else
                readFrame(mQueue.front(), mPos, mCur);
            mNextKnown = false;
        }
    }
    std::fill(out + static_cast<size_t>(f) * ch, out + static_cast<size_t>(frames) * ch, 0.0f);
    return true;
}

// ---- Engine ----

Engine::Engine(std::unique_ptr<Sink> sink) : mSink(std::move(sink)) {
    // One buffer wide enough for the largest channel count serves all source voices, as each is
    // mixed onwards before the next one is made.
    mScratch.assign(static_cast<size_t>(kMaxChannels) * kQuantumFrames, 0.0f);
}

std::unique_ptr<Engine> Engine::create(std::unique_ptr<Sink> sink) {
    if (!sink || currentFaults().failEngineStart) return nullptr;
    return std::unique_ptr<Engine>(new Engine(std::move(sink)));
}

Engine::~Engine() {
    // The sink is closed before the locks are taken. render needs both, so a close that waited for
    // a running render while holding them would not return.
    if (mMaster) mSink->close();
    std::lock_guard<std::recursive_mutex> dispatch(mDispatchMutex);
    std::lock_guard<std::mutex> lock(mMutex);
    for (SourceVoice* v : mSources) delete v;
    for (SubmixVoice* v : mSubmixes) delete v;
    delete mMaster;
}

bool Engine::getDeviceChannels(uint32_t* channels) const {
    const Faults faults = currentFaults();
    if (faults.noDevice) return false;
    uint32_t n = 0;
    if (!mSink->probe(&n) || n == 0) return false;
    // The override replaces the count only after the real probe has succeeded.
    if (faults.deviceChannels) n = faults.deviceChannels;
    if (channels) *channels = n;
    return true;
}

bool Engine::isMember(const Voice* voice) const {
    if (!voice) return false;
    // Compares addresses and never follows the pointer, so a voice that is already gone can be
    // asked about. Callers hold mMutex.
    if (voice == mMaster) return true;
    if (std::find(mSources.begin(), mSources.end(), voice) != mSources.end()) return true;
    return std::find(mSubmixes.begin(), mSubmixes.end(), voice) != mSubmixes.end();
}

bool Engine::setupEffects(Voice* voice, const EffectSlot* effects, uint32_t count) {
    if (count && !effects) return false;
    for (uint32_t i = 0; i < count; ++i) {
        // The voice is not in the graph yet, so no lock is needed. A refusal may leave a partly
        // filled list, which goes away when the caller deletes the voice.
        if (!effects[i].effect || !effects[i].effect->acceptsChannels(voice->mChannels)) return false;
        voice->mEffects.push_back(effects[i]);
    }
    return true;
}

void Engine::addVoice(Voice* voice) {
    voice->mOrder = mNextOrder++;
    // New voices are wired straight to the mastering voice. The mastering voice gets no send:
    // createMasteringVoice adds it while mMaster is still null.
    if (mMaster && voice != mMaster) {
        Voice::Send s;
        s.destination = mMaster;
        defaultLevels(s.levels, voice->mChannels, mMaster->mChannels);
        voice->mSends.push_back(std::move(s));
    }
    if (voice->mKind == VoiceKind::Source) {
        mSources.push_back(static_cast<SourceVoice*>(voice));
    } else if (voice->mKind == VoiceKind::Submix) {
        auto* submix = static_cast<SubmixVoice*>(voice);
        const auto at =
            std::upper_bound(mSubmixes.begin(), mSubmixes.end(), submix,
                             [](const SubmixVoice* a, const SubmixVoice* b) { return a->mStage < b->mStage; });
        mSubmixes.insert(at, submix);
    }
}

MasteringVoice* Engine::createMasteringVoice(uint32_t channels, const EffectSlot* effects, uint32_t effectCount) {
    if (channels < 1 || channels > kMaxChannels) return nullptr;
    uint32_t device = 0;
    if (!getDeviceChannels(&device)) return nullptr;
    auto* voice = new MasteringVoice(*this, channels);
    if (!setupEffects(voice, effects, effectCount)) {
        delete voice;
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mMaster) {
            delete voice;
            return nullptr;
        }
        addVoice(voice);
        mMaster = voice;
        mOutChannels = channels;
        mOut.assign(static_cast<size_t>(channels) * kQuantumFrames, 0.0f);
        // Marks the output quantum as used up, so that the first render makes a new one instead of
        // playing the zeros.
        mOutPos = kQuantumFrames;
    }
    // Opened with the graph complete and unlocked, because the sink may ask for samples from its
    // own thread at once, and render takes both locks.
    if (!mSink->open(channels, this)) {
        std::lock_guard<std::recursive_mutex> dispatch(mDispatchMutex);
        std::lock_guard<std::mutex> lock(mMutex);
        mMaster = nullptr;
        mOutChannels = 0;
        delete voice;
        return nullptr;
    }
    return voice;
}

// Takes a new submix or source voice into the graph with its effects;
// deletes it and answers false when an effect refuses it or there is no
// mastering voice to send to.
bool Engine::adoptVoice(Voice* voice, const EffectSlot* effects, uint32_t effectCount) {
    if (setupEffects(voice, effects, effectCount)) {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mMaster) {
            addVoice(voice);
            return true;
        }
    }
    delete voice;
    return false;
}

SubmixVoice* Engine::createSubmixVoice(uint32_t channels, uint32_t stage, const EffectSlot* effects,
                                       uint32_t effectCount) {
    if (channels < 1 || channels > kMaxChannels) return nullptr;
    auto* voice = new SubmixVoice(*this, channels, stage);
    return adoptVoice(voice, effects, effectCount) ? voice : nullptr;
}

SourceVoice* Engine::createSourceVoice(const Format& format, float maxRatio, VoiceCallback* callback,
                                       const EffectSlot* effects, uint32_t effectCount) {
    if (!format.isValid() || !(maxRatio == maxRatio)) return nullptr;
    // Keeps the upper bound at or above kMinFrequencyRatio, which the clamp in setFrequencyRatio
    // needs for a valid range.
    maxRatio = std::clamp(maxRatio, kMinFrequencyRatio, kMaxFrequencyRatio);
    auto* voice = new SourceVoice(*this, format, maxRatio, callback);
    return adoptVoice(voice, effects, effectCount) ? voice : nullptr;
}

SourceVoice* Engine::createAdpcmSourceVoice(const AdpcmFormat& format, float maxRatio, VoiceCallback* callback,
                                            const EffectSlot* effects, uint32_t effectCount) {
    if (!format.isValid() || !(maxRatio == maxRatio)) return nullptr;
    maxRatio = std::clamp(maxRatio, kMinFrequencyRatio, kMaxFrequencyRatio);
    // The voice is described as the 16-bit PCM that decoding yields, so rate and channel handling
    // are shared with plain voices.
    Format pcm;
    pcm.channels = format.channels;
    pcm.sampleRate = format.sampleRate;
    pcm.bitsPerSample = 16;
    auto* voice = new SourceVoice(*this, pcm, maxRatio, callback);
    // Set before the voice is adopted: from then on render can reach it, and submitBuffer chooses
    // its path by this pointer.
    voice->mAdpcm = std::make_unique<const AdpcmFormat>(format);
    return adoptVoice(voice, effects, effectCount) ? voice : nullptr;
}

void Engine::destroyVoice(Voice* voice) {
    if (!voice) return;
    bool master = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // This first look only finds out whether the sink must be closed. The lock is released for
        // that, so membership is checked again below in case another thread destroyed the voice
        // meanwhile.
        if (!isMember(voice)) return;
        master = voice == mMaster;
    }
    if (master) mSink->close();
    // Waits until callbacks running on another thread are done. The mutex is recursive, so a
    // callback may itself destroy a voice.
    std::lock_guard<std::recursive_mutex> dispatch(mDispatchMutex);
    std::lock_guard<std::mutex> lock(mMutex);
    if (!isMember(voice)) return;
    auto dropSends = [voice](Voice* v) {
        // A voice whose only output was this one is left with none and falls silent until it is
        // routed again. After the mastering voice goes, a new one does not reconnect the old
        // voices.
        v->mSends.erase(std::remove_if(v->mSends.begin(), v->mSends.end(),
                                       [voice](const Voice::Send& s) { return s.destination == voice; }),
                        v->mSends.end());
    };
    for (SourceVoice* v : mSources) dropSends(v);
    for (SubmixVoice* v : mSubmixes) dropSends(v);
    for (Event& e : mEvents)
        if (e.voice == voice) e.voice = nullptr;
    for (Event& e : mDispatching)
        if (e.voice == voice) e.voice = nullptr;
    if (voice == mMaster) {
        mMaster = nullptr;
        mOutChannels = 0;
    } else if (voice->mKind == VoiceKind::Source) {
        mSources.erase(std::find(mSources.begin(), mSources.end(), voice));
    } else {
        mSubmixes.erase(std::find(mSubmixes.begin(), mSubmixes.end(), voice));
    }
    delete voice;
}

// Works without the graph's lock. render looks at the flag only when it needs a new quantum, so
// after a stop the rest of the current one still goes out, followed by silence.
void Engine::start() { mStarted.store(true, std::memory_order_release); }
void Engine::stop() { mStarted.store(false, std::memory_order_release); }

void Engine::queueEvent(SourceVoice* voice, uint8_t type, void* context) {
    // Callers hold mMutex, so the callback is not made here; the event waits for the end of the
    // current render or for the next one.
    if (!voice->mCallback) return;
    Event e;
    e.voice = voice;
    e.callback = voice->mCallback;
    e.type = type;
    e.context = context;
    mEvents.push_back(e);
}

namespace {

// dst += levels x src, frame by frame; D destination channels, S source
// channels (0: given at run time).
template <uint32_t D, uint32_t S>
void mixFrames(float* __restrict mix, const float* __restrict samples, const float* __restrict levels, uint32_t frames,
               uint32_t dst, uint32_t src) {
    // Sizes fixed by the template let the compiler unroll the inner loops; 0 falls back to the
    // arguments. With mono into stereo at levels 1 and 0.5, a sample of 0.4 adds 0.4 and 0.2. The
    // buffers may not overlap, which holds because a voice cannot send to itself.
    const uint32_t nd = D ? D : dst;
    const uint32_t ns = S ? S : src;
    for (uint32_t f = 0; f < frames; ++f) {
        const float* x = samples + static_cast<size_t>(f) * ns;
        float* m = mix + static_cast<size_t>(f) * nd;
        for (uint32_t o = 0; o < nd; ++o) {
            const float* row = levels + static_cast<size_t>(o) * ns;
            float acc = 0.0f;
            for (uint32_t i = 0; i < ns; ++i) acc += row[i] * x[i];
            m[o] += acc;
        }
    }
}

}  // namespace

// `silent`: the samples are all zeros. Finite levels then add +0.0 to every
// sample of the destination, which changes none (a mix is a sum that
// began at +0.0, so it never holds -0.0), and the arithmetic is left out.
void Engine::mixSends(const Voice& voice, const float* samples, uint32_t frames, bool silent) {
    const uint32_t src = voice.mChannels;
    for (const Voice::Send& s : voice.mSends) {
        Voice* d = s.destination;
        const uint32_t dst = d->mChannels;
        bool any = false;
        bool finite = true;
        for (float level : s.levels) {
            any = any || level != 0.0f;
            // Zero times infinity or NaN is NaN, so with such a level even silence has to go
            // through the arithmetic.
            finite = finite && std::isfinite(level);
        }
        // A send with all levels at 0 counts as not connected: the destination is not even marked
        // as reached.
        if (!any) continue;
        // Valid says that something was sent, even if silent, and is passed to the destination's
        // effects. Dirty says that the buffer may have to be cleared.
        d->mMixValid = true;
        if (silent && finite) continue;
        d->mMixDirty = true;
        float* mix = d->mMix.data();
        const float* levels = s.levels.data();
        if (src == 1 && dst == 1)
            mixFrames<1, 1>(mix, samples, levels, frames, dst, src);
        else if (src == 1 && dst == 2)
            mixFrames<2, 1>(mix, samples, levels, frames, dst, src);
        else if (src == 1 && dst == 6)
            mixFrames<6, 1>(mix, samples, levels, frames, dst, src);
        else if (src == 1 && dst == 8)
            mixFrames<8, 1>(mix, samples, levels, frames, dst, src);
        else if (src == 2 && dst == 2)
            mixFrames<2, 2>(mix, samples, levels, frames, dst, src);
        else if (src == 2 && dst == 6)
            mixFrames<6, 2>(mix, samples, levels, frames, dst, src);
        else if (src == 6 && dst == 2)
            mixFrames<2, 6>(mix, samples, levels, frames, dst, src);
        else if (src == 6 && dst == 6)
            mixFrames<6, 6>(mix, samples, levels, frames, dst, src);
        else if (src == 8 && dst == 8)
            mixFrames<8, 8>(mix, samples, levels, frames, dst, src);
        else
            mixFrames<0, 0>(mix, samples, levels, frames, dst, src);
    }
}

namespace {

bool allZero(const float* samples, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (samples[i] != 0.0f) return false;
    return true;
}

}  // namespace

// Runs the voice's enabled effects on its quantum. `dirty`: the samples may
// hold something other than +0.0; while they do not, an idle effect is left
// out, and one that runs makes them so. Answers whether the samples come
// out all zeros (when they may not be +0.0 throughout, only with `look`).
bool Engine::runEffects(Voice& voice, float* samples, bool valid, bool& dirty, bool look) {
    const uint32_t n = kQuantumFrames;
    for (EffectSlot& e : voice.mEffects) {
        // A disabled effect passes the samples on as they are. Once one effect has run, those
        // after it run too, even if idle, because the samples may no longer be zero.
        if (!e.enabled || (!dirty && e.effect->isIdle(valid))) continue;
        e.effect->runQuantum(samples, n, voice.mChannels, valid);
        dirty = true;
    }
    if (!dirty) return true;
    return look && allZero(samples, static_cast<size_t>(voice.mChannels) * n);
}

void Engine::processQuantum() {
    const uint32_t n = kQuantumFrames;
    auto clear = [](Voice* v) {
        // A buffer that stayed clean already holds zeros, so unused submixes cost no fill.
        if (v->mMixDirty) std::fill(v->mMix.begin(), v->mMix.end(), 0.0f);
        v->mMixDirty = false;
        v->mMixValid = false;
    };
    for (SubmixVoice* v : mSubmixes) clear(v);
    clear(mMaster);

    for (SourceVoice* v : mSources) {
        float* buf = mScratch.data();
        const bool made = v->produce(buf, n);
        // With effects the voice goes on although it made nothing, so that an echo or similar tail
        // can ring out.
        if (!made && v->mEffects.empty()) continue;
        // The scratch still holds the previous voice's samples, since produce wrote nothing.
        if (!made) std::fill(buf, buf + static_cast<size_t>(v->mChannels) * n, 0.0f);
        // What a voice made is taken as sound; the silence of one that made
        // nothing is looked at after its effects.
        bool dirty = made;
        const bool silent = runEffects(*v, buf, made, dirty, !made);
        mixSends(*v, buf, n, silent);
    }
    // Relies on the stage order: when a submix runs, everything sent to it is already in its mix.
    // Its dirty flag is passed by reference, so an effect that writes into the buffer causes the
    // clearing in the next quantum.
    for (SubmixVoice* v : mSubmixes) {
        const bool silent = runEffects(*v, v->mMix.data(), v->mMixValid, v->mMixDirty, true);
        mixSends(*v, v->mMix.data(), n, silent);
    }
    runEffects(*mMaster, mMaster->mMix.data(), mMaster->mMixValid, mMaster->mMixDirty, false);
    std::copy(mMaster->mMix.begin(), mMaster->mMix.end(), mOut.begin());
    mQuanta.fetch_add(1, std::memory_order_acq_rel);
}

void Engine::render(float* out, uint32_t frames) {
    std::lock_guard<std::recursive_mutex> dispatch(mDispatchMutex);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const uint32_t ch = mOutChannels;
        uint32_t done = 0;
        while (done < frames) {
            if (!mMaster || ch == 0) break;
            // Requests need not match the quantum. Asked for one and a half quanta with nothing
            // left over, this makes two and keeps half of the second for the next call.
            if (mOutPos == kQuantumFrames) {
                if (!isStarted()) break;
                processQuantum();
                mOutPos = 0;
            }
            const uint32_t take = std::min(frames - done, kQuantumFrames - mOutPos);
            memcpy(out + static_cast<size_t>(done) * ch, mOut.data() + static_cast<size_t>(mOutPos) * ch,
                   static_cast<size_t>(take) * ch * sizeof(float));
            done += take;
            mOutPos += take;
        }
        // Without a mastering voice the channel count is 0 and out is not written at all, as its
        // width is unknown.
        if (done < frames && ch)
            std::fill(out + static_cast<size_t>(done) * ch, out + static_cast<size_t>(frames) * ch, 0.0f);
        // mDispatching was emptied by the previous render, so the swap leaves an empty list for
        // new events. Those queued by the callbacks below land there and are delivered by the next
        // render.
        mDispatching.swap(mEvents);
        mEvents.clear();
    }
    // Callbacks with the graph unlocked. A voice destroyed meanwhile (from a
    // callback: other threads wait for the dispatch lock) loses its events.
    for (size_t i = 0;; ++i) {
        Event e;
        {
            // Locked again for each event, because the callback before it may have destroyed a
            // voice and blanked entries further on. The event is copied out so that the call
            // itself runs without the lock.
            std::lock_guard<std::mutex> lock(mMutex);
            if (i >= mDispatching.size()) {
                mDispatching.clear();
                break;
            }
            e = mDispatching[i];
        }
        if (!e.voice) continue;
        switch (e.type) {
            case kBufferStart: e.callback->onBufferStart(e.context); break;
            case kBufferEnd: e.callback->onBufferEnd(e.context); break;
            case kLoopEnd: e.callback->onLoopEnd(e.context); break;
            // The remaining type is the end of the stream, which carries no buffer context.
            default: e.callback->onStreamEnd(); break;
        }
    }
}

}  // namespace platform::audio
