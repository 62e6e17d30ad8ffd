// shader_builder [--cache] <native folder> <source> ...: builds the shader
// package from its readable sources into <native folder>/system/shader and
// the root combination package into <native folder>/sa/DX11/root.arc, and
// the shader cache files of combinations the package cannot hold (hull,
// domain or compute stages) under sc/DX11/root; with --cache a cache file
// for every combination.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/shader_builder/Compose.h"
#include "tools/shader_builder/RootPackage.h"
#include "tools/shader_builder/ShaderSource.h"

int main(int argc, char** argv) {
    const bool cache = argc > 1 && std::string(argv[1]) == "--cache";
    if (cache) --argc, ++argv;
    if (argc < 3) {
        std::fprintf(stderr, "usage: shader_builder [--cache] <native folder> <source> ...\n");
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
        !shaderbuild::buildRootArchive(sources, argv[1], &root, &error, &warnings, &caches, cache) ||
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
    return 0;
}
