/*
 * Serves aligned memory from malloc and keeps byte counts. alloc asks for more than the size,
 * moves the user pointer up to the alignment and stores the block address and size just below it.
 * free and getSize read them back from there, so they accept only null or pointers that alloc
 * returned.
 */
#include "engine/core/VxDefaultAllocator.h"

#include <cstdlib>
#include <cstring>

VX_DTI_DEFINE(VxDefaultAllocator, VxAllocator, 0);

namespace {
// Two header words sit in front of every user pointer: the address of the
// heap block, then the requested size.
constexpr size_t kHeader = 16;

struct Header {
    void* block;
    u64 size;
};

Header* headerOf(const void* p) {
    return reinterpret_cast<Header*>(static_cast<char*>(const_cast<void*>(p)) - kHeader);
}
}  // namespace

VxDefaultAllocator::VxDefaultAllocator() {
    initCommon("Default", 0, 0x46);
    mOwnsMemory = 0;
}

VxDefaultAllocator::~VxDefaultAllocator() = default;

void* VxDefaultAllocator::alloc(u32 size, u32 align, u32, u32) {
    if (align == 0) align = 16;
    if ((align & (align - 1)) != 0) return nullptr;
    size_t a = align < 16 ? 16 : align;
    size_t total = static_cast<size_t>(size) + a + kHeader;  // cannot wrap in 64 bits
    Guard guard(*this);
    void* block = std::malloc(total);
    if (!block) return nullptr;
    // Adding kHeader before rounding up keeps 16 bytes free below the result: block 0x1008 with a
    // = 32 gives user 0x1020 and header 0x1010.
    uintptr_t user = (reinterpret_cast<uintptr_t>(block) + kHeader + a - 1) & ~(static_cast<uintptr_t>(a) - 1);
    Header* h = headerOf(reinterpret_cast<void*>(user));
    h->block = block;
    h->size = size;
    mUsedSize += size;
    mTotalSize += size;
    return reinterpret_cast<void*>(user);
}

void VxDefaultAllocator::free(void* p) {
    if (!p) return;
    Header* h = headerOf(p);
    void* block = h->block;
    u32 size = static_cast<u32>(h->size);
    Guard guard(*this);
    mUsedSize -= size;
    mTotalSize -= size;
    std::free(block);
}

u32 VxDefaultAllocator::getSize(const void* p) {
    if (!p) return 0;
    return static_cast<u32>(headerOf(p)->size);
}
