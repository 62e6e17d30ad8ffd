// xsew_encode: turns a 16-bit PCM WAV file (48000 Hz, mono or stereo) into an
// "xsew" MS-ADPCM sound source.
//
//   xsew_encode [--block BYTES] [--loop FIRST LAST] input.wav output.xsew
//
// --block sets the block size (default 512 for mono, 1024 for stereo);
// --loop marks frames FIRST..LAST (inclusive) as the loop.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/sound/cSoundXsewWriter.h"

namespace {

// Appends to the output in pieces of up to 64 KiB. A read of zero bytes can mean the end or an
// error, so ferror decides the result.
bool readFile(const char* path, std::vector<u8>* out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    u8 buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// The samples of a 16-bit PCM WAV file; a message and false otherwise.
bool readWav(const std::vector<u8>& b, u32* channels, std::vector<s16>* samples) {
    // The size is tested first, so both tags can be compared without reading past the end.
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        std::fprintf(stderr, "xsew_encode: not a RIFF WAVE file\n");
        return false;
    }
    bool haveFormat = false;
    // Walks the chunks, each an 8-byte header of tag and size followed by its body. The loop
    // condition guarantees a whole header.
    for (size_t at = 12; at + 8 <= b.size();) {
        const u32 size = readLE32(&b[at + 4]);
        const size_t body = at + 8;
        // Compared by subtraction, which can't go below zero because body is at most the file
        // size; adding size to body could wrap where size_t has 32 bits.
        if (size > b.size() - body) {
            std::fprintf(stderr, "xsew_encode: a chunk runs past the end of the file\n");
            return false;
        }
        // At least 16 bytes are needed because the last field read ends at body + 16.
        if (std::memcmp(&b[at], "fmt ", 4) == 0 && size >= 16) {
            const u16 tag = readLE16(&b[body]);
            *channels = readLE16(&b[body + 2]);
            const u32 rate = readLE32(&b[body + 4]);
            const u16 bits = readLE16(&b[body + 14]);
            if (tag != 1 || bits != 16 || rate != 48000 || (*channels != 1 && *channels != 2)) {
                std::fprintf(stderr, "xsew_encode: need 16-bit PCM at 48000 Hz, mono or stereo\n");
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(&b[at], "data", 4) == 0) {
            // The channel count must be known before samples are cut into frames, so data ahead of
            // the format is refused.
            if (!haveFormat) break;
            samples->resize(size / 2);
            for (size_t i = 0; i < samples->size(); ++i) (*samples)[i] = static_cast<s16>(readLE16(&b[body + 2 * i]));
            // Drops a trailing partial frame: 7 stereo samples become 7 / 2 * 2 = 6.
            samples->resize(samples->size() / *channels * *channels);
            return true;
        }
        // Chunk bodies are padded to an even length: a 5-byte body at 20 puts the next header at
        // 26.
        at = body + size + (size & 1);
    }
    std::fprintf(stderr, "xsew_encode: no format and data chunks\n");
    return false;
}

bool parseU32(const char* text, u32* out) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 10);
    // Empty text and trailing characters are both refused, so "12x" fails rather than giving 12.
    if (!*text || *end || v > 0xFFFFFFFFul) return false;
    *out = static_cast<u32>(v);
    return true;
}

int usage() {
    std::fprintf(stderr, "usage: xsew_encode [--block BYTES] [--loop FIRST LAST] input.wav output.xsew\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    cSoundXsewWriter::Desc desc;
    u32 block = 0;
    const char* paths[2] = {};
    int npaths = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--block") == 0 && i + 1 < argc) {
            if (!parseU32(argv[++i], &block)) return usage();
        } else if (std::strcmp(argv[i], "--loop") == 0 && i + 2 < argc) {
            if (!parseU32(argv[i + 1], &desc.mLoopStart) || !parseU32(argv[i + 2], &desc.mLoopLast)) return usage();
            // Skips both loop values, so they are not taken for paths.
            i += 2;
        } else if (npaths < 2) {
            paths[npaths++] = argv[i];
        } else {
            return usage();
        }
    }
    if (npaths != 2) return usage();
    std::vector<u8> input;
    if (!readFile(paths[0], &input)) {
        std::fprintf(stderr, "xsew_encode: cannot read %s\n", paths[0]);
        return 1;
    }
    u32 channels = 0;
    std::vector<s16> samples;
    if (!readWav(input, &channels, &samples)) return 1;
    desc.mChannels = channels;
    // Zero stands for no block size given, so --block 0 also selects the default.
    desc.mBlockAlign = block ? block : 512 * channels;
    std::vector<u8> out;
    // A frame is one sample for each channel: 96000 stereo samples make 48000 frames. The divisor
    // is 1 or 2 once readWav has succeeded.
    const u32 frames = static_cast<u32>(samples.size() / channels);
    if (!cSoundXsewWriter::write(desc, samples.data(), frames, &out)) {
        std::fprintf(stderr, "xsew_encode: block size %u does not suit %u channel(s)\n", desc.mBlockAlign, channels);
        return 1;
    }
    FILE* f = std::fopen(paths[1], "wb");
    // Closing is part of the test because buffered bytes may reach the disk, and fail, only then.
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "xsew_encode: cannot write %s\n", paths[1]);
        return 1;
    }
    return 0;
}
