#pragma once
// A stream over the clipboard, in one format. Reading (mode 1) sees the
// clipboard's block of that format, locked while the stream is open.
// Writing (mode 2) collects the bytes in a growing buffer; close() then
// replaces the clipboard's contents with them, plus the byte after the
// position (a terminator for text), under the stream's format.
//
// The clipboard stays open from open() to close().

#include "engine/core/VxStream.h"

class VxClipboardStream : public VxStream {
    VX_DTI_DECLARE(VxClipboardStream)

public:
    enum Mode : u32 { MODE_NONE = 0, MODE_READ = 1, MODE_WRITE = 2 };
    static constexpr u32 kInitialCapacity = 1024;

    VxClipboardStream() = default;
    ~VxClipboardStream() override;
    VxClipboardStream(const VxClipboardStream&) = delete;
    VxClipboardStream& operator=(const VxClipboardStream&) = delete;

    // Opens the clipboard; for reading, locks the format's block. False
    // (clipboard left closed) when it is busy, holds nothing in the format
    // for reading, or memory runs out.
    bool open(u32 format, u32 mode);

    bool isReadable() const override { return mMode == MODE_READ && mpBuffer; }
    bool isWritable() const override { return mMode == MODE_WRITE && mpBuffer; }
    bool isSeekable() const override { return true; }
    u32 tell() const override { return mPosition; }
    // Reading: the data size; writing: the buffer's capacity.
    u32 getSize() const override { return mSize; }
    u32 read(void* buffer, u32 count) override;
    // Grows the buffer as needed (doubling).
    u32 write(const void* buffer, u32 count) override;
    // Writing: grows the buffer to the size.
    void resize(u32 size) override;
    // As a memory stream, except that a relative move has no upper limit.
    u32 seek(s64 offset, s32 origin) override;
    void close() override;

    u32 getFormat() const { return mFormat; }
    u32 getMode() const { return mMode; }

private:
    // Writing: a zero-filled buffer of at least the capacity.
    bool grow(u64 capacity);

    u8* mpBuffer = nullptr;
    u32 mPosition = 0;
    u32 mFormat = 0;
    u32 mSize = 0;
    bool mLocked = false;  // reading: the clipboard's block is locked
    u32 mMode = MODE_NONE;
};
