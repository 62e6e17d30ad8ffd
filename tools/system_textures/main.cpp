// system_textures: builds one of the scene system's loaded textures.
// Usage: system_textures <source> <output .tex> [scale]

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/system_textures/SystemTextures.h"

// Exits with 2 for wrong arguments, 1 when reading, building or writing fails, and 0 on success.
int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: system_textures <source> <output .tex> [scale]\n");
        return 2;
    }
    u32 scale = 1;
    if (argc == 4) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(argv[3], &end, 10);
        // *end catches trailing characters such as "2x", and v == 0 catches text without a number.
        // The range is tested on the unsigned long, before the cast could cut a large value down
        // to a valid one.
        if (!end || *end || v == 0 || v > 8) {
            std::fprintf(stderr, "system_textures: scale must be 1 to 8\n");
            return 2;
        }
        scale = static_cast<u32>(v);
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "system_textures: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    systemtextures::Image image;
    std::string error;
    std::vector<u8> bytes;
    if (!systemtextures::build(text.str(), scale, &image, &error)) {
        std::fprintf(stderr, "system_textures: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!systemtextures::writeTex(image, &bytes)) {
        std::fprintf(stderr, "system_textures: %s: the image does not fit a texture file\n", argv[1]);
        return 1;
    }
    // Opened only after the image and its bytes are ready, because trunc empties an existing file.
    // A bad source leaves the earlier output as it was.
    std::ofstream f(argv[2], std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state that write does not clear, so this test
    // covers both.
    if (!f) {
        std::fprintf(stderr, "system_textures: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
