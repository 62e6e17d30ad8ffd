#pragma once
// The allocator over the process heap: every category's allocator until the
// program installs its heaps, and afterwards of the categories that keep it.

#include "engine/core/VxAllocator.h"

class VxDefaultAllocator : public VxAllocator {
    VX_DTI_DECLARE(VxDefaultAllocator)

public:
    // Registers itself and is complete: named "Default", kind 0, attributes 0x46.
    VxDefaultAllocator();
    ~VxDefaultAllocator() override;

    using VxAllocator::alloc;
    // Aligned to the requested power of two (at least 16); null for an
    // alignment that is not a power of two or a size that would wrap.
    void* alloc(u32 size, u32 align, u32 tag, u32 aux) override;
    void free(void* p) override;
    u32 getSize(const void* p) override;
};
