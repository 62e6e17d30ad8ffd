#pragma once
// The null sink: a device that plays nothing and pulls frames only when
// render() is called, on the calling thread. What it renders is kept, so
// that it can be looked at or written to a WAV file.
//
// A null sink given a WAV file (recordTo, or "wav" in platform.ini's
// [audio] section) plays like a device instead: from open to close a thread
// of its own renders in real time (by the platform clock), keeps the first
// kRecordSecondsMax seconds, and close writes them to the file. One set to
// play in real time without a file ("realtime=on" in [audio]) plays the
// same way and keeps nothing: its voices end by their length, as on a
// device, and a program that waits for a sound to end goes on.

#include "platform/audio/Sink.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::audio {

class NullSink final : public Sink {
public:
    // deviceChannels: what probe() reports (0: no device).
    explicit NullSink(uint32_t deviceChannels = 2);
    ~NullSink() override;

    const char* name() const override { return "null"; }
    bool probe(uint32_t* channels) override;
    bool open(uint32_t channels, Engine* engine) override;
    void close() override;

    // Channels of the open device, 0 while closed.
    uint32_t channels() const;
    // Whether render() keeps what it makes (on from the start).
    void setCapture(bool on);
    // Pulls `frames` frames from the engine (nothing while closed) and keeps
    // them after what was kept before (while capturing). The number of
    // frames made.
    uint32_t render(uint32_t frames);
    // Everything kept so far, interleaved.
    std::vector<float> captured() const;
    uint64_t capturedFrames() const;
    void clearCapture();
    // Writes what was kept as a 32-bit float WAV file of the open channel
    // count at 48 kHz. False when nothing is open or the file cannot be
    // written.
    bool writeWav(const char* path) const;

    static constexpr uint32_t kRecordSecondsMax = 600;
    // Before open: render in real time from open on and write what was
    // rendered to `path` at close (empty: render only when asked).
    void recordTo(const std::string& path);
    const std::string& recordPath() const { return mRecordPath; }
    // Before open: render in real time from open on, keeping nothing unless
    // a file is given to record to.
    void playInRealTime(bool on) { mRealTime = on; }
    bool playsInRealTime() const { return mRealTime || !mRecordPath.empty(); }

private:
    void pace(uint64_t start);

    const uint32_t mDeviceChannels;
    std::string mRecordPath;
    bool mRealTime = false;
    std::thread mPacer;
    std::atomic<bool> mPacing{false};
    mutable std::mutex mMutex;
    Engine* mpEngine = nullptr;
    uint32_t mChannels = 0;
    std::vector<float> mCaptured;
    std::vector<float> mScratch;  // where frames go while nothing is kept
    bool mCapture = true;
};

}  // namespace platform::audio
