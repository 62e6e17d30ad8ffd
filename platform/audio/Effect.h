#pragma once
// An effect of a voice's effect chain: it works in place on the voice's
// interleaved float samples, once per quantum, on the processing thread.
//
// Parameters are a block of fixed size. Any thread hands a new block over
// with setParameters; it is copied under the effect's lock and becomes the
// block that process() sees from the start of the next quantum. process()
// works on the processing thread's own copy, so it never waits for a
// setter and a setter never sees a half-read block.

#include <stdint.h>

#include <mutex>
#include <vector>

namespace platform::audio {

class Effect {
public:
    // paramBytes: size of the parameter block (0: the effect takes none).
    // initial: the first block (null: all zero).
    explicit Effect(uint32_t paramBytes, const void* initial = nullptr);
    virtual ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    uint32_t parameterBytes() const { return mParamBytes; }
    // False (nothing changed) for a block of another size or a null block.
    bool setParameters(const void* data, uint32_t bytes);
    // The block last handed over; false for another size or a null buffer.
    bool getParameters(void* out, uint32_t bytes) const;

    // Processing thread: whether the effect takes a voice of this many
    // channels (checked when the voice is made). The base takes any.
    virtual bool acceptsChannels(uint32_t channels) const;
    // Processing thread: one quantum. Fetches a block handed over since the
    // last call, then runs process().
    void runQuantum(float* samples, uint32_t frames, uint32_t channels, bool valid);
    // Processing thread: true when a quantum of zeros (+0.0) with this valid
    // flag would come out as the same zeros and leave everything the effect
    // keeps as it was, so that the graph may leave the quantum out. A block
    // handed over meanwhile is then taken at the next quantum that runs, so
    // an effect answers true only when its parametersChanged keeps nothing
    // of the blocks before. The base answers false.
    virtual bool isIdle(bool valid) const;

protected:
    // Processing thread, in place. valid is false when nothing reached the
    // voice this quantum (the samples are zero). params points at the
    // current block (null when the effect has none).
    virtual void process(float* samples, uint32_t frames, uint32_t channels, bool valid, const void* params) = 0;
    // Processing thread: a new block has arrived (before process).
    virtual void parametersChanged(const void* params);

private:
    const uint32_t mParamBytes;
    mutable std::mutex mMutex;
    std::vector<uint8_t> mPending;  // under mMutex
    bool mPendingNew = false;  // under mMutex
    std::vector<uint8_t> mCurrent;  // processing thread only
    bool mStarted = false;  // processing thread only
};

}  // namespace platform::audio
