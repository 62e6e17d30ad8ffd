#pragma once
// Microsoft ADPCM: 4-bit adaptive differential PCM in blocks. Each block
// starts with a header per channel (predictor index, delta, the second and
// the first sample) and then carries one nibble per sample, high nibble
// first, channels interleaved. The predictor takes the pair of coefficients
// that the header names from the format's table.
//
// The decoder and the encoder are pure functions; any thread. A source voice
// made for MS-ADPCM data (Engine::createAdpcmSourceVoice) decodes the blocks
// of its buffers as it comes to them, those that one read needs in one call.

#include <stddef.h>
#include <stdint.h>

namespace platform::audio {

constexpr uint32_t kAdpcmMaxCoefficients = 256;  // the predictor index is one byte
constexpr uint32_t kAdpcmStandardCoefficients = 7;
// The seven coefficient pairs every encoder writes.
extern const int16_t kAdpcmStandardCoef[kAdpcmStandardCoefficients][2];

struct AdpcmFormat {
    uint32_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t blockAlign = 0;  // bytes of one block (all channels)
    uint32_t samplesPerBlock = 0;  // frames of one block
    uint32_t coefCount = 0;
    int16_t coef[kAdpcmMaxCoefficients][2] = {};

    // 1 or 2 channels, a rate the graph accepts, a block of more than the
    // headers whose sample count agrees with its size, 1..256 coefficient
    // pairs.
    bool isValid() const;
    // Frames a block of blockAlign bytes holds: 2 from the header, 2 per
    // byte of one channel after it. 0 when the block is too small.
    static uint32_t samplesForBlock(uint32_t blockAlign, uint32_t channels);
    // The standard format of blockAlign bytes with the seven standard pairs.
    static AdpcmFormat standard(uint32_t channels, uint32_t sampleRate, uint32_t blockAlign);
};

// Decodes `bytes / blockAlign` whole blocks into out (interleaved 16-bit,
// samplesPerBlock x channels per block). A block whose predictor index is
// outside the table decodes to silence. False (nothing written) for an
// invalid format or a byte count that is not whole blocks.
bool decodeMsAdpcm(const AdpcmFormat& format, const uint8_t* data, size_t bytes, int16_t* out);

// Bytes that `frames` frames take: whole blocks, the last one padded.
size_t msAdpcmEncodedSize(const AdpcmFormat& format, size_t frames);
// Encodes interleaved 16-bit frames (the last block padded with silence)
// into out, which holds msAdpcmEncodedSize bytes; each block takes the
// coefficient pair of the table that fits it best. False for an invalid
// format.
bool encodeMsAdpcm(const AdpcmFormat& format, const int16_t* samples, size_t frames, uint8_t* out);

}  // namespace platform::audio
