#pragma once
// Buffered writing over a stream, with pointer fix-ups: a file may refer to
// an object before the object's place is known (writePointerRef writes a
// placeholder) and the writer patches the reference when the object is
// placed (definePointer), in the buffer while the placeholder is still
// there, else through a seek of the stream.
//
// Offsets of placed objects are relative to the base of the scope they were
// placed in (beginScope/endScope); a reference sees only the entries of its
// own scope. A full fix-up or scope table, a stream that takes fewer bytes
// than written, and a patch that cannot reach its placeholder mark the
// writer failed (hasFailed); nothing is ever written past a table.
//
// VxStreamWriter writes little-endian values; VxStreamWriterBigEndian the
// same values byte-swapped.

#include <cstring>

#include "engine/base/VxTypes.h"

class VxStream;
struct VxVector4;

class VxStreamWriter {
public:
    static constexpr u32 kScopeCount = 64;  // the outermost scope and 63 nested ones

    // The buffer (alignment 16) and the fix-up table come from the TEMPORARY
    // category.
    VxStreamWriter(VxStream* stream, u32 bufferSize, u32 fixupCapacity);
    virtual ~VxStreamWriter();
    VxStreamWriter(const VxStreamWriter&) = delete;
    VxStreamWriter& operator=(const VxStreamWriter&) = delete;

    virtual void writeU16(u16 value) { put(&value, 2); }
    virtual void writeU32(u32 value) { put(&value, 4); }
    virtual void writeU64(u64 value) { put(&value, 8); }
    virtual void writeS16(s16 value) { writeU16(static_cast<u16>(value)); }
    virtual void writeS32(s32 value) { writeU32(static_cast<u32>(value)); }
    virtual void writeS64(s64 value) { writeU64(static_cast<u64>(value)); }
    virtual void writeF32(f32 value) { put(&value, 4); }
    virtual void writeF64(f64 value) { put(&value, 8); }
    virtual void writeUInt(u32 value) { writeU32(value); }
    virtual void writeInt(s32 value) { writeS32(value); }
    // Blocks smaller than the buffer are buffered, larger ones go straight
    // to the stream. The bytes taken.
    virtual u32 write(const void* buffer, u32 count);
    // For each of count records, walks the format: B/b a byte, W/w 16 bits,
    // D/d 32 bits, Q/q 64 bits, L/l a pointer (written with
    // writePointerRef), "{widths}" one 32-bit word of bit fields; other
    // characters are ignored. The record advances by the size of each field
    // (a pointer field by the size of a pointer).
    virtual void writeFormat(const void* record, const char* format, u32 count);
    void flush();
    // The stream's position plus the buffered bytes.
    virtual u32 tell() const;
    // Flushes, then seeks the stream.
    virtual u32 seek(s64 offset, s32 origin);
    // Places the object here: patches its pending references and records
    // its offset. False for null, for an object placed before in this scope
    // (with no pending reference), and when the table is full.
    virtual bool definePointer(const void* object);
    // The object's offset when it is placed in this scope, else a
    // placeholder 0 that definePointer patches.
    virtual void writePointerRef(const void* object);
    virtual u32 getSize() const;
    // Overwrites 4 or 8 buffered bytes at the buffer offset (ignored unless
    // they are all buffered).
    virtual void pokeU32(u32 offset, u32 value);
    virtual void pokeU64(u32 offset, u32 first, u32 second);

    // One byte; the buffer is written out first when it is full.
    void writeU8(u8 value);
    // The characters and the terminating NUL.
    void writeString(const char* text);
    void writeFloat3(const VxVector4& v);
    // Zero bytes until tell() is a multiple of n (a power of two).
    void align(u32 n);
    void beginScope();
    void endScope();
    // Writes the buffered bytes out, frees the buffer and the table.
    // Pending references that were never placed keep their placeholder 0.
    void close();

    bool hasFailed() const { return mFailed; }
    u32 getScopeDepth() const { return mScopeDepth; }
    VxStream* getStream() const { return mpStream; }

protected:
    // Appends the bytes of one value, flushing first when they do not fit.
    void put(const void* bytes, u32 size) {
        if (mUsed + size <= mCapacity) {
            std::memcpy(mpBuffer + mUsed, bytes, size);
            mUsed += size;
            return;
        }
        putSlow(bytes, size);
    }
    void putSlow(const void* bytes, u32 size);
    // Writes a 32-bit word of bit fields; the big-endian writer re-packs it.
    virtual void writeBitFields(u32 value, const char* widths, u32 length);

private:
    struct Scope {
        u32 mFirst;  // first fix-up entry of the scope
        u32 mEnd;  // one past its last entry
        u32 mBase;  // the stream offset its placed objects count from
    };
    struct Fixup {
        const void* mpObject;
        u32 mWord;  // bit 31: pending reference; bits 0-30: offset
    };
    static constexpr u32 kPending = 0x80000000u;
    static constexpr u32 kOffsetMask = 0x7FFFFFFFu;

    // Writes the word at the absolute stream position through a seek.
    bool patchThroughSeek(u32 position, u32 value);

    VxStream* mpStream = nullptr;
    u8* mpBuffer = nullptr;
    u32 mUsed = 0;
    u32 mCapacity = 0;
    u32 mBufferSize = 0;
    Scope mScopes[kScopeCount] = {};
    Scope* mpScope = mScopes;
    u32 mScopeDepth = 0;
    Fixup* mpFixups = nullptr;
    u32 mFixupCapacity = 0;
    bool mFailed = false;
};

class VxStreamWriterBigEndian : public VxStreamWriter {
public:
    VxStreamWriterBigEndian(VxStream* stream, u32 bufferSize, u32 fixupCapacity)
        : VxStreamWriter(stream, bufferSize, fixupCapacity) {}

    void writeU16(u16 value) override;
    void writeU32(u32 value) override;
    // The high word, then the low word, each swapped: all 8 bytes reversed.
    void writeU64(u64 value) override;
    void writeF32(f32 value) override;
    void writeF64(f64 value) override;
    void pokeU32(u32 offset, u32 value) override;

protected:
    // The fields listed between the braces are taken from the least
    // significant bit up; field i (width w, starting at bit s) moves to bit
    // 32 - s - w, so the first field lands in the most significant bits.
    void writeBitFields(u32 value, const char* widths, u32 length) override;
};
