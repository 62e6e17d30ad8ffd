/*
 * Writes float samples as a WAV file: the header is built in memory from sizes known in advance,
 * then the samples follow in blocks. Integers and sample bits go through the same byte-wise
 * helpers, so the file is little-endian on any host. A failure after opening removes the file.
 */
#include "platform/audio/Wav.h"

#include <stdio.h>
#include <string.h>

#include <vector>

namespace platform::audio {

namespace {

// Low byte first, so 0x1234 becomes 34 12; bits above the sixteenth are dropped.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void putTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

bool writeFloatWav(const char* path, const float* samples, uint64_t frames, uint32_t channels, uint32_t sampleRate) {
    if (!path || channels == 0 || channels > 0xFFFF || (frames && !samples)) return false;
    const uint64_t dataBytes = frames * channels * 4;
    // RIFF sizes are 32-bit: "WAVE", fmt (8 + 18), fact (8 + 4), data (8 + n).
    if (dataBytes > 0xFFFFFFFFull - 4 - 26 - 12 - 8) return false;
    std::vector<uint8_t> head;
    putTag(head, "RIFF");
    // Counts what follows this field: 480 stereo frames hold 3840 data bytes, giving 3890 here and
    // a file of 3898 bytes.
    put32(head, static_cast<uint32_t>(4 + 26 + 12 + 8 + dataBytes));
    putTag(head, "WAVE");
    putTag(head, "fmt ");
    put32(head, 18);
    put16(head, 3);  // IEEE float
    put16(head, channels);
    put32(head, sampleRate);
    // Bytes per second: 48000 Hz in stereo gives 48000 * 2 * 4 = 384000.
    put32(head, sampleRate * channels * 4);
    put16(head, channels * 4);
    put16(head, 32);
    // Length of the format extension, none here; these two bytes make the chunk 18 long rather
    // than 16.
    put16(head, 0);
    putTag(head, "fact");
    put32(head, 4);
    put32(head, static_cast<uint32_t>(frames));
    putTag(head, "data");
    put32(head, static_cast<uint32_t>(dataBytes));

    FILE* f = fopen(path, "wb");
    if (!f) return false;
    bool ok = fwrite(head.data(), 1, head.size(), f) == head.size();
    // Samples little-endian, field by field.
    std::vector<uint8_t> block;
    block.reserve(4096 * 4);
    const uint64_t count = frames * channels;
    for (uint64_t i = 0; ok && i < count; ++i) {
        uint32_t bits;
        // Copies the bit pattern, since a cast would convert the value to an integer.
        memcpy(&bits, &samples[i], 4);
        put32(block, bits);
        // Flushes every 4096 samples and after the last one, so a short final block is not lost.
        if (block.size() >= 4096 * 4 || i + 1 == count) {
            ok = fwrite(block.data(), 1, block.size(), f) == block.size();
            block.clear();
        }
    }
    // Closing comes first so that it happens even after a failed write; its own result counts
    // because buffered bytes may only reach the disk now.
    ok = (fclose(f) == 0) && ok;
    if (!ok) remove(path);
    return ok;
}

}  // namespace platform::audio
