#pragma once
// The bound of the compiled programs that builds keep between them (the
// folder QEL_SHADER_COMPILE_CACHE names, one file per set of stage texts).
// A build renews the time of every kept file it reads, and once it is done
// it trims the kept files, least recently used first, until they take at
// most kCompileCacheLimit bytes. Where the kept files of every version of
// the builder share one folder (QEL_SHADER_COMPILE_CACHE_ROOT, one subfolder
// per version), that whole folder is trimmed, so a version no build uses
// any more goes as newer ones fill it. Any thread; builds that trim side by
// side only cost each other compiles.

#include <string>

#include "engine/base/VxTypes.h"

namespace shaderbuild {

// About eight versions' worth of the content's programs.
inline constexpr u64 kCompileCacheLimit = 256ull << 20;

// Marks a kept file as used now.
void touchKept(const std::string& path);

// Removes kept files under root (its own and those of its subfolders; only
// names the cache gives: 16 hexadecimal digits, ".bin", and the temporary
// suffix of a write) by age of last use, oldest first, until the rest take
// at most `limit` bytes; subfolders left empty go too. Answers the bytes
// kept. Nothing else under root is touched.
u64 trimCompileCache(const std::string& root, u64 limit);

// The trim after a build: the shared root when the environment names one,
// else the build's own folder; nothing without either.
void trimCompileCacheAfterBuild();

}  // namespace shaderbuild
