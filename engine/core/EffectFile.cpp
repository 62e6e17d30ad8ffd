/*
 * Loads a file into one allocated block and checks it before use: read fills the image, hasHeader
 * and readSized test it, and block() then points past the header into that same memory. The free
 * functions serve the loaders around it, from zero-filled class-allocator blocks to a save done in
 * one write. Failure comes back as false or null, and of these functions only readSized prints a
 * message by itself.
 */
#include "engine/core/EffectFile.h"

#include <cstdio>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/VxAllocator.h"
#include "engine/core/VxDTI.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxStream.h"

namespace nEffectFile {

Image::~Image() {
    if (mpData) getDefaultAllocator()->free(mpData);
}

bool Image::read(VxStream* stream) {
    if (mpData) getDefaultAllocator()->free(mpData);
    mpData = nullptr;
    mSize = 0;
    const u32 bytes = stream ? stream->getSize() : 0;
    if (bytes == 0) return false;
    auto* block = static_cast<u8*>(getDefaultAllocator()->alloc(bytes, 16));
    if (!block) return false;
    // The block becomes mpData only after a full read, so a short one is released here and the
    // image stays empty.
    if (!stream->readFull(block, bytes)) {
        getDefaultAllocator()->free(block);
        return false;
    }
    mpData = block;
    mSize = bytes;
    return true;
}

bool Image::hasHeader(u32 magic, u32 version, u32 headerSize) const {
    // The size tests stand before the reads, so a file too short for the two 4-byte words is
    // rejected without touching them.
    return mpData && mSize >= headerSize && headerSize >= 8 && readLE32(mpData) == magic &&
        readLE32(mpData + 4) == version;
}

bool Image::readSized(VxStream* stream, u32 magic, u32 version, u32 headerSize, const char* kind, const char* path) {
    if (!read(stream) || !hasHeader(magic, version, headerSize) || headerSize < 12) return false;
    const u32 n = readLE32(mpData + 8);
    // With 100 bytes read and a 16-byte header, n may be 1 to 84; 85 is refused. Bytes left over
    // after the block are accepted.
    if (n == 0 || !fits(mSize, headerSize, n)) {
        refuse(kind, path, "block past the end of the file");
        return false;
    }
    mHeaderSize = headerSize;
    mBlockSize = n;
    return true;
}

bool replaceBlock(const void* dti, u8** block, u32* size, u32 n) {
    u8* fresh = allocZeroed(dti, n);
    if (!fresh) return false;
    if (*block) vxObjectFree(static_cast<const VxDTI*>(dti), *block);
    *block = fresh;
    *size = n;
    return true;
}

bool isTerminated(const u8* block, u32 size, u64 offset, u32 limit) {
    if (offset >= size) return false;
    // The offset is below the size here, so this cannot wrap. Size 100, offset 90 and limit 64
    // search only the last 10 bytes.
    const u64 avail = size - offset;
    const u32 span = static_cast<u32>(avail < limit ? avail : limit);
    return std::memchr(block + offset, 0, span) != nullptr;
}

u8* allocZeroed(const void* dti, u32 size) {
    if (size == 0) return nullptr;
    auto* p = static_cast<u8*>(vxObjectTryAlloc(static_cast<const VxDTI*>(dti), size, 16));
    if (p) std::memset(p, 0, size);
    return p;
}

bool writeImage(VxStream* stream, const u8* header, u32 headerSize, const u8* body, u32 bodySize) {
    const u32 total = headerSize + bodySize;
    // A sum that wraps ends up below the body size: 16 + 0xFFFFFFF8 gives 8, and nothing is
    // allocated or copied.
    if (!stream || total < bodySize) return false;
    auto* image = static_cast<u8*>(getDefaultAllocator()->alloc(total, 16));
    if (!image) return false;
    std::memcpy(image, header, headerSize);
    if (bodySize) std::memcpy(image + headerSize, body, bodySize);
    const u32 written = stream->write(image, total);
    getDefaultAllocator()->free(image);
    return written == total;
}

void refuse(const char* kind, const char* path, const char* what) {
    std::fprintf(stderr, "%s %s: %s\n", kind, path && *path ? path : "(stream)", what);
}

}  // namespace nEffectFile
