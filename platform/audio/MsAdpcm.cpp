#include "platform/audio/MsAdpcm.h"

#include "platform/audio/Format.h"

#include <limits.h>
#include <string.h>

#include <algorithm>
#include <vector>

namespace platform::audio {

const int16_t kAdpcmStandardCoef[kAdpcmStandardCoefficients][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                                                   {240, 0}, {460, -208}, {392, -232}};

namespace {

const int32_t kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
// A delta beyond this would overflow the next adaptation step.
constexpr int32_t kDeltaMax = INT_MAX / 768;

struct Channel {
    int32_t c1 = 0, c2 = 0;
    int32_t delta = 0;
    int32_t s1 = 0, s2 = 0;
};

int16_t readS16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))); }

void writeS16(uint8_t* p, int32_t v) {
    const uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(v));
    p[0] = static_cast<uint8_t>(u & 0xFF);
    p[1] = static_cast<uint8_t>(u >> 8);
}

// In 64 bits: a file's own coefficient pairs may be as large as -32768,
// and two such products of full-scale samples do not fit 32 bits.
int64_t predict(const Channel& c) {
    return (static_cast<int64_t>(c.s1) * c.c1 + static_cast<int64_t>(c.s2) * c.c2) / 256;
}

int16_t clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

// One nibble (0..15) through the channel's state; the new sample.
inline __attribute__((always_inline)) int16_t step(Channel& c, uint32_t nibble) {
    const int32_t signedNibble = nibble >= 8 ? static_cast<int32_t>(nibble) - 16 : static_cast<int32_t>(nibble);
    const int16_t sample = clamp16(predict(c) + signedNibble * c.delta);
    c.s2 = c.s1;
    c.s1 = sample;
    // A shift, not a division: they differ only below zero (a header's
    // delta), where either result is below 16.
    c.delta = (kAdaptation[nibble] * c.delta) >> 8;
    if (c.delta < 16) c.delta = 16;
    if (c.delta > kDeltaMax) c.delta = kDeltaMax;
    return sample;
}

}  // namespace

uint32_t AdpcmFormat::samplesForBlock(uint32_t blockAlign, uint32_t channels) {
    if (channels == 0 || blockAlign <= 7 * channels) return 0;
    return (blockAlign - 7 * channels) * 2 / channels + 2;
}

bool AdpcmFormat::isValid() const {
    if (channels != 1 && channels != 2) return false;
    if (sampleRate < 1000 || sampleRate > 200000) return false;
    if (coefCount == 0 || coefCount > kAdpcmMaxCoefficients) return false;
    if (blockAlign > 0xFFFF) return false;
    const uint32_t n = samplesForBlock(blockAlign, channels);
    return n != 0 && n == samplesPerBlock;
}

AdpcmFormat AdpcmFormat::standard(uint32_t channels, uint32_t sampleRate, uint32_t blockAlign) {
    AdpcmFormat f;
    f.channels = channels;
    f.sampleRate = sampleRate;
    f.blockAlign = blockAlign;
    f.samplesPerBlock = samplesForBlock(blockAlign, channels);
    f.coefCount = kAdpcmStandardCoefficients;
    memcpy(f.coef, kAdpcmStandardCoef, sizeof kAdpcmStandardCoef);
    return f;
}

namespace {

// A block's headers into c (one per channel) and its first two frames into
// o; false for a predictor index outside the table.
bool startBlock(const AdpcmFormat& format, const uint8_t* p, Channel* c, int16_t* o) {
    const uint32_t ch = format.channels;
    for (uint32_t k = 0; k < ch; ++k) {
        const uint32_t pred = p[k];
        if (pred >= format.coefCount) return false;
        c[k].c1 = format.coef[pred][0];
        c[k].c2 = format.coef[pred][1];
        c[k].delta = readS16(p + ch + 2 * k);
        c[k].s1 = readS16(p + 3 * ch + 2 * k);
        c[k].s2 = readS16(p + 5 * ch + 2 * k);
    }
    for (uint32_t k = 0; k < ch; ++k) {
        o[k] = static_cast<int16_t>(c[k].s2);
        o[ch + k] = static_cast<int16_t>(c[k].s1);
    }
    return true;
}

// The nibbles follow the headers, two samples per byte, channel by channel
// within each frame (one frame per byte in stereo). Each channel's state is
// a local of the loop, so that it stays in registers.
void decodeBlock(const AdpcmFormat& format, const uint8_t* p, int16_t* o) {
    const uint32_t ch = format.channels;
    const uint32_t total = format.samplesPerBlock * ch;
    Channel c[2];
    if (!startBlock(format, p, c, o)) {
        memset(o, 0, sizeof(int16_t) * total);
        return;
    }
    const uint8_t* n = p + 7 * ch;
    if (ch == 1) {
        Channel a = c[0];
        for (uint32_t index = 2; index < total; index += 2) {
            const uint8_t byte = *n++;
            o[index] = step(a, byte >> 4);
            o[index + 1] = step(a, byte & 0x0F);
        }
    } else {
        Channel a = c[0];
        Channel b = c[1];
        for (uint32_t index = 4; index < total; index += 2) {
            const uint8_t byte = *n++;
            o[index] = step(a, byte >> 4);
            o[index + 1] = step(b, byte & 0x0F);
        }
    }
}

// Two mono blocks side by side: each sample waits for the one before it,
// so two independent chains keep the processor twice as busy.
void decodeMonoPair(const AdpcmFormat& format, const uint8_t* p, const uint8_t* q, int16_t* o, int16_t* r) {
    Channel a, b;
    if (!startBlock(format, p, &a, o) || !startBlock(format, q, &b, r)) {
        decodeBlock(format, p, o);
        decodeBlock(format, q, r);
        return;
    }
    const uint8_t* n = p + 7;
    const uint8_t* m = q + 7;
    const uint32_t total = format.samplesPerBlock;
    for (uint32_t index = 2; index < total; index += 2) {
        const uint8_t x = *n++;
        const uint8_t y = *m++;
        o[index] = step(a, x >> 4);
        r[index] = step(b, y >> 4);
        o[index + 1] = step(a, x & 0x0F);
        r[index + 1] = step(b, y & 0x0F);
    }
}

}  // namespace

bool decodeMsAdpcm(const AdpcmFormat& format, const uint8_t* data, size_t bytes, int16_t* out) {
    if (!format.isValid() || bytes % format.blockAlign != 0 || (bytes && (!data || !out))) return false;
    const size_t blocks = bytes / format.blockAlign;
    const size_t blockSamples = static_cast<size_t>(format.samplesPerBlock) * format.channels;
    size_t i = 0;
    if (format.channels == 1)
        for (; i + 1 < blocks; i += 2)
            decodeMonoPair(format, data + i * format.blockAlign, data + (i + 1) * format.blockAlign,
                           out + i * blockSamples, out + (i + 1) * blockSamples);
    for (; i < blocks; ++i) decodeBlock(format, data + i * format.blockAlign, out + i * blockSamples);
    return true;
}

size_t msAdpcmEncodedSize(const AdpcmFormat& format, size_t frames) {
    if (!format.isValid()) return 0;
    return (frames + format.samplesPerBlock - 1) / format.samplesPerBlock * format.blockAlign;
}

namespace {

// Encodes one channel's samples of a block with coefficient pair `pred`:
// the nibbles into `nibbles` (one per sample after the first two) and the
// squared error of the result.
uint64_t encodeChannel(const AdpcmFormat& f, uint32_t pred, const int16_t* s, uint32_t stride, uint32_t count,
                       int32_t delta, uint8_t* nibbles) {
    Channel c;
    c.c1 = f.coef[pred][0];
    c.c2 = f.coef[pred][1];
    c.delta = delta;
    c.s2 = s[0];
    c.s1 = s[stride];
    uint64_t err = 0;
    for (uint32_t i = 2; i < count; ++i) {
        const int32_t want = s[static_cast<size_t>(i) * stride];
        const int64_t e = want - predict(c);
        // Rounded to the nearest step, held to -8..7.
        const int64_t q = std::clamp<int64_t>((e >= 0 ? e + c.delta / 2 : e - c.delta / 2) / c.delta, -8, 7);
        const uint32_t nibble = static_cast<uint32_t>(q) & 0x0F;
        const int32_t got = step(c, nibble);
        err += static_cast<uint64_t>(static_cast<int64_t>(want - got) * (want - got));
        nibbles[i - 2] = static_cast<uint8_t>(nibble);
    }
    return err;
}

int32_t initialDelta(const int16_t* s, uint32_t stride, uint32_t count) {
    // About the size of the first differences, so the first steps fit.
    int64_t sum = 0;
    uint32_t n = 0;
    for (uint32_t i = 2; i < count && n < 4; ++i, ++n) {
        const int32_t d = s[static_cast<size_t>(i) * stride] - s[static_cast<size_t>(i - 1) * stride];
        sum += d < 0 ? -d : d;
    }
    const int32_t delta = n ? static_cast<int32_t>(sum / n / 4) : 16;
    return std::clamp(delta, 16, 0x7FFF);
}

}  // namespace

bool encodeMsAdpcm(const AdpcmFormat& format, const int16_t* samples, size_t frames, uint8_t* out) {
    if (!format.isValid() || (frames && (!samples || !out))) return false;
    const uint32_t ch = format.channels;
    const uint32_t spb = format.samplesPerBlock;
    std::vector<int16_t> block(static_cast<size_t>(spb) * ch);
    std::vector<uint8_t> best[2] = {std::vector<uint8_t>(spb), std::vector<uint8_t>(spb)};
    std::vector<uint8_t> trial(spb);
    for (size_t first = 0; first < frames; first += spb) {
        const size_t have = std::min<size_t>(spb, frames - first);
        std::fill(block.begin(), block.end(), static_cast<int16_t>(0));
        memcpy(block.data(), samples + first * ch, sizeof(int16_t) * have * ch);
        uint8_t* p = out + first / spb * format.blockAlign;
        memset(p, 0, format.blockAlign);
        for (uint32_t k = 0; k < ch; ++k) {
            const int32_t delta = initialDelta(block.data() + k, ch, spb);
            uint64_t bestErr = UINT64_MAX;
            uint32_t bestPred = 0;
            for (uint32_t pred = 0; pred < format.coefCount; ++pred) {
                const uint64_t err = encodeChannel(format, pred, block.data() + k, ch, spb, delta, trial.data());
                if (err < bestErr) {
                    bestErr = err;
                    bestPred = pred;
                    memcpy(best[k].data(), trial.data(), spb - 2);
                }
            }
            p[k] = static_cast<uint8_t>(bestPred);
            writeS16(p + ch + 2 * k, delta);
            writeS16(p + 3 * ch + 2 * k, block[ch + k]);
            writeS16(p + 5 * ch + 2 * k, block[k]);
        }
        uint8_t* n = p + 7 * ch;
        for (uint32_t i = 0; i < (spb - 2) * ch; i += 2) {
            const uint8_t hi = best[i % ch][i / ch];
            const uint8_t lo = best[(i + 1) % ch][(i + 1) / ch];
            *n++ = static_cast<uint8_t>((hi << 4) | lo);
        }
    }
    return true;
}

}  // namespace platform::audio
