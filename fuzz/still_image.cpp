// The still picture converter over arbitrary bytes: they are written to a
// scratch BMP file, converted to a JPEG, and a JPEG that was written is
// read back and must have the BMP's size.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/media/StillImage.h"

namespace {

// The process id in the name keeps fuzzer processes running side by side off each other's files.
const std::string& scratch() {
    static const std::string base = [] {
        const char* dir = getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/qel_fuzz_still_" + std::to_string(getpid());
    }();
    return base;
}

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
        static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1u << 24) return 0;
    const std::string bmp = scratch() + ".bmp";
    const std::string jpg = scratch() + ".jpg";
    FILE* f = fopen(bmp.c_str(), "wb");
    if (!f) return 0;
    const bool written = fwrite(data, 1, size, f) == size;
    if (fclose(f) != 0 || !written) return 0;
    // A JPEG left by an earlier input must go first, or the read below could pass on a stale file.
    remove(jpg.c_str());
    std::string error;
    // The third argument follows the input size and runs from -10 to 109: 5 bytes give -5, 119
    // bytes give 109.
    if (platform::media::convertBmpToJpeg(bmp.c_str(), jpg.c_str(), static_cast<int>(size % 120) - 10, &error)) {
        int width = 0, height = 0;
        std::vector<uint8_t> rgb;
        if (!platform::media::readJpeg(jpg.c_str(), &width, &height, &rgb)) abort();
        // The BMP header holds the width at byte 18 and the height at 22; reading them relies on
        // the converter having refused inputs shorter than 26 bytes.
        const int32_t h = static_cast<int32_t>(le32(data + 22));
        // A negative height marks a top-down BMP, so -2 means 2 rows; negating as unsigned keeps
        // the lowest value, -2147483648, from overflowing.
        const uint32_t rows = h < 0 ? 0u - static_cast<uint32_t>(h) : static_cast<uint32_t>(h);
        if (static_cast<uint32_t>(width) != le32(data + 18) || static_cast<uint32_t>(height) != rows) abort();
        if (rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3) abort();
    } else if (error.empty()) {
        abort();
    }
    remove(bmp.c_str());
    remove(jpg.c_str());
    return 0;
}
