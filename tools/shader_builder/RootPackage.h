#pragma once
// The root combination package: every declared combination, keyed as the
// running shader system keys it (the built shader package is loaded into a
// shader system for that), its programs compiled by glslang, written
// through the engine's combination-package writer into the archive
// "sa\<platform>\root" as "sc\<platform>\root".

#include <string>
#include <vector>

#include "engine/base/VxTypes.h"
#include "tools/shader_builder/ShaderSource.h"

namespace shaderbuild {

// Builds the root package of a resolved source set whose shader package is
// already written under `native` (the nativeDX11 folder); the archive
// bytes in *archive.
// "[SHADERKEY]" lines that cannot be read, name what the sources do not
// hold or whose key is not the one their pairs give are skipped, each with a
// note in *warnings (may be null).
// The package holds vertex, pixel and geometry programs only: a combination
// with hull, domain or compute stages goes into a shader cache file alone.
// With `caches`, those cache files (their paths under the native folder and
// their bytes, signed with the digest of their sources), and with
// `everyCache` one for every combination. The programs compile on `jobs`
// threads (0: the processor count); the bytes are the same for any number.
struct CacheFile {
    std::string mPath;
    std::vector<u8> mBytes;
};
bool buildRootArchive(const Sources& sources, const std::string& native, std::vector<u8>* archive, std::string* error,
                      std::vector<std::string>* warnings = nullptr, std::vector<CacheFile>* caches = nullptr,
                      bool everyCache = true, u32 jobs = 0);

// A "[SHADERKEY]" line as a combination; false with the reason.
bool readKeyLine(const Sources& sources, const std::string& line, const Location& where, Combination* out,
                 std::string* why);

}  // namespace shaderbuild
