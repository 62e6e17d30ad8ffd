/*
 * Reads a whole stream into one allocated block and prints why a file was refused.
 */
#include "engine/core/nModelFile.h"

#include <cstdio>

#include "engine/core/VxDTI.h"
#include "engine/core/VxStream.h"

namespace nModelFile {

u8* readBlock(VxStream* stream, const VxDTI* dti, u32* size) {
    *size = 0;
    const u32 bytes = stream ? stream->getSize() : 0;
    if (bytes == 0) return nullptr;
    auto* block = static_cast<u8*>(vxObjectTryAlloc(dti, bytes, 16));
    if (!block) return nullptr;
    // A short read frees the block here and leaves *size at 0, so the caller owns only a complete
    // block.
    if (!stream->readFull(block, bytes)) {
        vxObjectFree(dti, block);
        return nullptr;
    }
    *size = bytes;
    return block;
}

void refuse(const char* kind, const char* path, const char* what) {
    std::fprintf(stderr, "%s %s: %s\n", kind, path && *path ? path : "(stream)", what);
}

}  // namespace nModelFile
