/*
 * Hands out one 16-byte aligned block from front to back: take() only advances the write position,
 * and space comes back when release() frees the whole block.
 */
#include "engine/zone/cNativeArena.h"

#include <cstdlib>

namespace nZone {

bool cNativeArena::allocate(size_t size) {
    release();
    size = (size + kAlign - 1) / kAlign * kAlign;
    if (size == 0) return true;
    void* block = std::aligned_alloc(kAlign, size);
    if (!block) return false;
    mpBlock = static_cast<u8*>(block);
    mSize = size;
    return true;
}

void cNativeArena::release() {
    std::free(mpBlock);
    mpBlock = nullptr;
    mSize = 0;
    mUsed = 0;
}

bool cNativeArena::owns(const void* p) const {
    const auto* b = static_cast<const u8*>(p);
    return mpBlock && b >= mpBlock && b < mpBlock + mSize;
}

void* cNativeArena::take(size_t bytes) {
    // Compared with the room left, because mUsed + bytes could overflow; mUsed never exceeds
    // mSize.
    if (!mpBlock || bytes > mSize - mUsed) return nullptr;
    void* at = mpBlock + mUsed;
    mUsed += bytes;
    return at;
}

}  // namespace nZone
