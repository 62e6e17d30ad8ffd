#pragma once
// WAV files of 32-bit float samples.

#include <stdint.h>

namespace platform::audio {

// Writes `frames` interleaved frames of `channels` floats as an IEEE-float
// WAV file (format tag 3, with a fact chunk). Replaces the file; false when
// it cannot be written, for 0 channels or a null table with frames.
bool writeFloatWav(const char* path, const float* samples, uint64_t frames, uint32_t channels, uint32_t sampleRate);

}  // namespace platform::audio
