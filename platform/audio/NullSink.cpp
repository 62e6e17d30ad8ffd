#include "platform/audio/NullSink.h"

#include <stdio.h>

#include "platform/audio/Engine.h"
#include "platform/audio/Wav.h"
#include "platform/sys/Thread.h"
#include "platform/time/Clock.h"

namespace platform::audio {

NullSink::NullSink(uint32_t deviceChannels) : mDeviceChannels(deviceChannels) {}

NullSink::~NullSink() { close(); }

void NullSink::recordTo(const std::string& path) { mRecordPath = path; }

bool NullSink::probe(uint32_t* channels) {
    if (mDeviceChannels == 0) return false;
    if (channels) *channels = mDeviceChannels;
    return true;
}

bool NullSink::open(uint32_t channels, Engine* engine) {
    if (!engine || channels == 0 || channels > kMaxChannels) return false;
    std::lock_guard<std::mutex> lock(mMutex);
    if (mpEngine) return false;
    mpEngine = engine;
    mChannels = channels;
    mCaptured.clear();
    if (playsInRealTime()) {
        if (mRecordPath.empty()) mCapture = false;
        mPacing = true;
        mPacer = std::thread([this, start = performanceCounter()] { pace(start); });
    }
    return true;
}

void NullSink::close() {
    if (mPacer.joinable()) {
        mPacing = false;
        mPacer.join();
        if (!mRecordPath.empty() && !writeWav(mRecordPath.c_str()))
            fprintf(stderr, "audio: the null output could not write %s\n", mRecordPath.c_str());
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mpEngine = nullptr;
}

// Renders what the clock says is due since open (`start`), in steps of at most 10 ms,
// keeping the first kRecordSecondsMax seconds. At the close what the clock
// made due up to then is rendered too, so that the file ends at the close
// even when the rendering ran behind the clock.
void NullSink::pace(uint64_t start) {
    const uint64_t perSecond = performanceFrequency();
    uint64_t done = 0;
    constexpr uint64_t kMaxFrames = static_cast<uint64_t>(kRecordSecondsMax) * kSampleRate;
    auto catchUp = [&](bool closing) {
        const uint64_t elapsed = performanceCounter() - start;
        const uint64_t due = elapsed / perSecond * kSampleRate + elapsed % perSecond * kSampleRate / perSecond;
        while (done < due && (closing || mPacing.load())) {
            const uint32_t n = static_cast<uint32_t>(due - done < 480 ? due - done : 480);
            if (done >= kMaxFrames) setCapture(false);
            render(n);
            done += n;
        }
    };
    while (mPacing.load()) {
        catchUp(false);
        sleepMs(5);
    }
    catchUp(true);
}

uint32_t NullSink::channels() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mpEngine ? mChannels : 0;
}

void NullSink::setCapture(bool on) {
    std::lock_guard<std::mutex> lock(mMutex);
    mCapture = on;
}

uint32_t NullSink::render(uint32_t frames) {
    // The lock is held while the engine renders, so close() returns only
    // once no render runs.
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mpEngine || frames == 0) return 0;
    if (!mCapture) {
        // Only grows: a resize on every call would clear what it adds.
        if (mScratch.size() < static_cast<size_t>(frames) * mChannels)
            mScratch.resize(static_cast<size_t>(frames) * mChannels);
        mpEngine->render(mScratch.data(), frames);
        return frames;
    }
    const size_t at = mCaptured.size();
    mCaptured.resize(at + static_cast<size_t>(frames) * mChannels);
    mpEngine->render(mCaptured.data() + at, frames);
    return frames;
}

std::vector<float> NullSink::captured() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mCaptured;
}

uint64_t NullSink::capturedFrames() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mChannels ? mCaptured.size() / mChannels : 0;
}

void NullSink::clearCapture() {
    std::lock_guard<std::mutex> lock(mMutex);
    mCaptured.clear();
}

bool NullSink::writeWav(const char* path) const {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mChannels == 0) return false;
    return writeFloatWav(path, mCaptured.data(), mCaptured.size() / mChannels, mChannels, kSampleRate);
}

}  // namespace platform::audio
