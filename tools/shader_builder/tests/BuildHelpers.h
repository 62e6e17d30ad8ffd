#pragma once
// Helpers of the shader builder tests: the content sources, and builds of
// a source set as the tool makes them.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/shader_builder/RootPackage.h"
#include "tools/shader_builder/ShaderSource.h"

namespace shaderbuildtest {

using shaderbuild::Sources;

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The content sources, in the order the build passes them.
inline std::vector<std::pair<std::string, std::string>> contentSources() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(QEL_CONTENT_SHADER_SOURCE))
        if (e.path().extension() == ".txt") names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& n : names) out.emplace_back(n, readFile(n));
    return out;
}

inline bool build(const std::vector<std::pair<std::string, std::string>>& files, std::vector<u8>* bytes,
                  std::string* error) {
    Sources s;
    for (const auto& [name, text] : files)
        if (!s.parse(name, text, error)) return false;
    return s.resolve(error) && shaderbuild::writePackage(s, bytes, error);
}

using Files = std::vector<std::pair<std::string, std::string>>;

inline bool resolveAll(const Files& files, Sources* s, std::string* error) {
    for (const auto& [name, text] : files)
        if (!s->parse(name, text, error)) return false;
    return s->resolve(error);
}

// The whole build into a native folder, as the tool does it: the package
// written, then the root archive (and cache files) made from it, the
// programs compiled on `jobs` threads (0: the processor count).
inline bool buildInto(const Files& files, const std::string& native, std::vector<u8>* root, std::string* error,
                      std::vector<std::string>* warnings = nullptr,
                      std::vector<shaderbuild::CacheFile>* caches = nullptr, u32 jobs = 0) {
    Sources s;
    std::vector<u8> package;
    return resolveAll(files, &s, error) && shaderbuild::writePackage(s, &package, error) &&
        shaderbuild::writeFile(native + "/system/shader/ShaderPackage.mfx", package, error) &&
        shaderbuild::buildRootArchive(s, native, root, error, warnings, caches, true, jobs);
}

}  // namespace shaderbuildtest
