/*
 * Prints one line per refused file, with "(stream)" for a null or empty path.
 */
#include "engine/model/nModelFile.h"

#include <cstdio>

namespace nModelFile {

void refuse(const char* kind, const char* path, const char* what) {
    std::fprintf(stderr, "%s %s: %s\n", kind, path && *path ? path : "(stream)", what);
}

}  // namespace nModelFile
