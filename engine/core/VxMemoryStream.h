#pragma once
// A stream over one block of memory: fixed (the caller's block, or one of a
// given size) or growing (the stream owns the block and doubles it when a
// write does not fit). The size is the end of the data for reading and the
// capacity for writing; a growing stream reports its capacity as its size.

#include "engine/core/VxStream.h"

class VxAllocator;

class VxMemoryStream : public VxStream {
    VX_DTI_DECLARE(VxMemoryStream)

public:
    // Open flags.
    static constexpr u32 FLAG_READ = 0x1;
    static constexpr u32 FLAG_WRITE = 0x2;
    static constexpr u32 FLAG_GROW = 0x4;  // writable and growing

    static constexpr u32 kDefaultCapacity = 4096;

    // Flags 0x6 (writable, growing), 4096 bytes of TEMPORARY memory.
    VxMemoryStream();
    // A block of capacity bytes from the allocator (the TEMPORARY category's
    // when none is given), aligned to 16. The stream frees it.
    VxMemoryStream(u32 capacity, u32 flags, VxAllocator* allocator = nullptr);
    // Over the caller's block, which the stream never frees and never
    // grows: flag 0x4 is dropped.
    VxMemoryStream(void* buffer, u32 size, u32 flags);
    ~VxMemoryStream() override;
    VxMemoryStream(const VxMemoryStream&) = delete;
    VxMemoryStream& operator=(const VxMemoryStream&) = delete;

    bool isReadable() const override;
    bool isWritable() const override;
    bool isSeekable() const override { return true; }
    u32 tell() const override { return mPosition; }
    // Frees the block when the stream owns it; buffer, position and size 0.
    void close() override;
    u32 read(void* buffer, u32 count) override;
    u32 readAsync(void* buffer, u32 count) override { return read(buffer, count); }
    // All or nothing: a write that does not fit (and cannot grow) writes
    // nothing, sets the overflow flag and returns 0.
    u32 write(const void* buffer, u32 count) override;
    // A growing stream below n bytes of capacity takes a block of n bytes.
    void resize(u32 size) override;
    u32 getSize() const override { return mSize; }
    u32 seek(s64 offset, s32 origin) override;

    u8* getBuffer() const { return mpBuffer; }
    bool hasOverflowed() const { return mOverflow; }
    u32 getFlags() const { return mFlags; }

private:
    bool isGrowing() const { return (mFlags & FLAG_GROW) != 0 && mOwnsBuffer; }
    // Moves the bytes before the position into a new block of capacity bytes.
    bool reallocate(u32 capacity);

    u8* mpBuffer = nullptr;
    u32 mPosition = 0;
    u32 mSize = 0;
    u32 mFlags = 0;
    bool mOverflow = false;
    bool mOwnsBuffer = false;
    VxAllocator* mpAllocator = nullptr;
};
