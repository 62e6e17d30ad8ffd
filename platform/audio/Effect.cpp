/*
 * Passes parameter blocks from any thread to the processing thread through two copies. Setters
 * write mPending under the lock, and runQuantum moves it to mCurrent at the start of a quantum and
 * hands process that copy. Several blocks set between two quanta collapse into the last one.
 */
#include "platform/audio/Effect.h"

#include <string.h>

namespace platform::audio {

Effect::Effect(uint32_t paramBytes, const void* initial) : mParamBytes(paramBytes), mPending(paramBytes, 0) {
    if (initial && paramBytes) memcpy(mPending.data(), initial, paramBytes);
    mCurrent = mPending;
    mPendingNew = true;
}

Effect::~Effect() = default;

bool Effect::setParameters(const void* data, uint32_t bytes) {
    if (!data || bytes != mParamBytes || bytes == 0) return false;
    std::lock_guard<std::mutex> lock(mMutex);
    memcpy(mPending.data(), data, bytes);
    mPendingNew = true;
    return true;
}

bool Effect::getParameters(void* out, uint32_t bytes) const {
    if (!out || bytes != mParamBytes || bytes == 0) return false;
    std::lock_guard<std::mutex> lock(mMutex);
    memcpy(out, mPending.data(), bytes);
    return true;
}

bool Effect::acceptsChannels(uint32_t channels) const { return channels >= 1; }

bool Effect::isIdle(bool) const { return false; }

void Effect::parametersChanged(const void*) {}

void Effect::runQuantum(float* samples, uint32_t frames, uint32_t channels, bool valid) {
    bool fresh = false;
    if (mParamBytes) {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mPendingNew) {
            memcpy(mCurrent.data(), mPending.data(), mParamBytes);
            mPendingNew = false;
            fresh = true;
        }
    }
    const void* params = mParamBytes ? mCurrent.data() : nullptr;
    // The first quantum reports the parameters even for an effect with no block, which then gets
    // null; later calls come only with a new block. The report runs outside the lock, so slow work
    // in it does not hold up a setter.
    if (fresh || !mStarted) parametersChanged(params);
    mStarted = true;
    process(samples, frames, channels, valid, params);
}

}  // namespace platform::audio
