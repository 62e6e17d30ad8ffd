// shader_builder [--cache] [--jobs N] <native folder> <source> ...: builds
// the shader package from its readable sources into
// <native folder>/system/shader and the root combination package into
// <native folder>/sa/DX11/root.arc, and the shader cache files of
// combinations the package cannot hold (hull, domain or compute stages)
// under sc/DX11/root; with --cache a cache file for every combination.
// The programs compile on N threads (by default the processor count); the
// files are the same for any N. Compiled programs kept between builds are
// trimmed to their bound afterwards (CompileCache.h).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/shader_builder/CompileCache.h"
#include "tools/shader_builder/Compose.h"
#include "tools/shader_builder/RootPackage.h"
#include "tools/shader_builder/ShaderSource.h"

namespace {

constexpr u32 kMaxJobs = 1024;

// A thread count of 1 to kMaxJobs in decimal digits.
bool readJobs(const std::string& text, u32* jobs) {
    if (text.empty() || text.size() > 4) return false;
    u32 value = 0;
    for (const char ch : text) {
        if (ch < '0' || ch > '9') return false;
        value = value * 10 + static_cast<u32>(ch - '0');
    }
    if (value < 1 || value > kMaxJobs) return false;
    *jobs = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* const usage = "usage: shader_builder [--cache] [--jobs N] <native folder> <source> ...\n";
    bool cache = false;
    u32 jobs = 0;
    while (argc > 1) {
        const std::string option = argv[1];
        if (option == "--cache") {
            cache = true;
        } else if (option == "--jobs") {
            if (argc < 3 || !readJobs(argv[2], &jobs)) {
                std::fprintf(stderr, "shader_builder: --jobs takes a thread count from 1 to %u\n", kMaxJobs);
                std::fputs(usage, stderr);
                return 2;
            }
            --argc, ++argv;
        } else {
            break;
        }
        --argc, ++argv;
    }
    if (argc < 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    shaderbuild::Sources sources;
    std::string error;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "shader_builder: cannot read %s\n", argv[i]);
            return 1;
        }
        std::stringstream text;
        text << in.rdbuf();
        if (!sources.parse(argv[i], text.str(), &error)) {
            std::fprintf(stderr, "shader_builder: %s\n", error.c_str());
            return 1;
        }
    }
    std::vector<u8> bytes;
    if (!sources.resolve(&error) || !shaderbuild::writePackage(sources, &bytes, &error)) {
        std::fprintf(stderr, "shader_builder: %s\n", error.c_str());
        return 1;
    }
    std::vector<u8> root;
    std::vector<std::string> warnings;
    std::vector<shaderbuild::CacheFile> caches;
    if (!shaderbuild::writeFile(std::string(argv[1]) + "/system/shader/ShaderPackage.mfx", bytes, &error) ||
        !shaderbuild::buildRootArchive(sources, argv[1], &root, &error, &warnings, &caches, cache, jobs) ||
        !shaderbuild::writeFile(std::string(argv[1]) + "/sa/DX11/root.arc", root, &error)) {
        std::fprintf(stderr, "shader_builder: %s\n", error.c_str());
        return 1;
    }
    for (const shaderbuild::CacheFile& f : caches) {
        if (!shaderbuild::writeFile(std::string(argv[1]) + "/" + f.mPath, f.mBytes, &error)) {
            std::fprintf(stderr, "shader_builder: %s\n", error.c_str());
            return 1;
        }
    }
    for (const std::string& w : warnings) std::fprintf(stderr, "shader_builder: %s\n", w.c_str());
    shaderbuild::trimCompileCacheAfterBuild();
    return 0;
}
