#pragma once
// The mixer graph's fixed numbers and the records that describe sample data
// and the buffers a source voice plays.
//
// The graph runs at one rate (48 kHz) in quanta of 480 frames (10 ms). Voice
// buffers inside the graph are interleaved 32-bit floats; source voices read
// integer or float PCM and convert it.

#include <stdint.h>

namespace platform::audio {

constexpr uint32_t kSampleRate = 48000;
constexpr uint32_t kQuantumFrames = 480;
// Channels of any voice, the device included.
constexpr uint32_t kMaxChannels = 8;
// The highest frequency ratio a source voice may be created with.
constexpr float kMaxFrequencyRatio = 2.0f;
constexpr float kMinFrequencyRatio = 1.0f / 1024.0f;

// PCM sample data: integers of 8 (unsigned), 16, 24 or 32 bits, or 32-bit
// floats; interleaved channels.
struct Format {
    uint32_t channels = 0;
    uint32_t sampleRate = kSampleRate;
    uint32_t bitsPerSample = 16;
    bool isFloat = false;

    uint32_t bytesPerFrame() const { return channels * (bitsPerSample / 8); }
    // 1..8 channels, a rate of 1000..200000 Hz and one of the sample kinds above.
    bool isValid() const;
};

// Buffer flags.
constexpr uint32_t kEndOfStream = 0x0040;

// A loop count of 255 repeats the loop region for ever.
constexpr uint32_t kLoopInfinite = 255;
constexpr uint32_t kMaxLoopCount = 254;
// Buffers a source voice holds at once.
constexpr uint32_t kMaxQueuedBuffers = 64;

// One buffer of a source voice. The data stays the caller's and must stay
// valid until the voice has finished with it (its buffer-end callback) or
// the voice is flushed or destroyed. Positions and lengths are in frames.
// The buffer plays from playBegin over playLength frames (0: to the end of
// the data); with a loop count, the loop region (loopBegin over loopLength
// frames, 0: to the end of the play region) is played loopCount more times
// before the play region goes on to its end.
struct Buffer {
    uint32_t flags = 0;
    const uint8_t* data = nullptr;
    uint32_t bytes = 0;
    uint32_t playBegin = 0;
    uint32_t playLength = 0;
    uint32_t loopBegin = 0;
    uint32_t loopLength = 0;
    uint32_t loopCount = 0;
    void* context = nullptr;
};

}  // namespace platform::audio
