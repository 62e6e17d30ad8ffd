#pragma once
// The engine's byte-stream interface. Every resource loader, the buffered
// reader and writer and the archive code read and write through it. Streams
// report failure by answering 0 (bytes) or false; they never end the
// program themselves.
//
// The base class answers "nothing": not readable, not writable, no bytes.

#include "engine/core/VxObject.h"

class VxStream : public VxObject {
    VX_DTI_DECLARE(VxStream)

public:
    // Seek origins.
    enum Origin : s32 { ORIGIN_BEGIN = 0, ORIGIN_CURRENT = 1, ORIGIN_END = 2 };

    // Size of the scratch buffer and of the pieces that skip reads on a
    // stream that cannot seek.
    static constexpr u32 kSkipChunk = 1024;

    VxStream() = default;
    ~VxStream() override = default;

    virtual bool isReadable() const { return false; }
    virtual bool isWritable() const { return false; }
    virtual bool isSeekable() const { return false; }
    virtual bool isAsync() const { return false; }
    virtual u32 tell() const { return 0; }
    virtual void close() {}
    virtual void flush() {}
    // The bytes read.
    virtual u32 read(void* buffer, u32 count);
    virtual u32 readAsync(void* buffer, u32 count);
    // Reads until count bytes are in or a read gives none; true when all came.
    bool readFull(void* buffer, u32 count);
    virtual void wait() {}
    virtual bool isReadPending() const { return false; }
    // The bytes written.
    virtual u32 write(const void* buffer, u32 count);
    virtual void resize(u32 size);
    virtual u32 getSize() const { return 0; }
    // Origin 0 from the beginning, 1 from the current position (the offset
    // may be negative), 2 back from the end. Returns the new position;
    // other origins do nothing and return 0.
    virtual u32 seek(s64 offset, s32 origin);
    // Moves forward by count bytes: by seeking when the stream can, else by
    // reading and dropping them. Nothing for a count of 0 or less.
    virtual void skip(s64 count);
    virtual bool isUsable() const { return true; }

protected:
    // The seek arithmetic every stream shares. seekTarget: where offset from
    // origin lands for a stream at position of size bytes (ORIGIN_END counts
    // back from size), unclamped; false for an unknown origin.
    static bool seekTarget(s64 offset, s32 origin, u32 position, u32 size, s64* target);
    // The target held to [0, limit].
    static u32 clampSeek(s64 target, u64 limit);
};
