#pragma once
// Buffered little-endian reading over a stream. The reader fills its buffer
// from the stream and hands out values, blocks and strings from it; closing
// it (or destroying it) gives the bytes read ahead but not consumed back to
// the stream, so the stream ends right after the last byte consumed.
//
// Missing data never fails loudly: a value whose bytes are not all there
// reads as 0 (vectors: all zeros) and consumes nothing, strings come back
// empty and blocks short.

#include <cstring>

#include "engine/base/VxTypes.h"

class VxStream;
struct VxVector4;

class VxStreamReader {
public:
    // The largest single value (four floats); smaller buffers are raised to it.
    static constexpr u32 kMinBufferSize = 16;

    // The buffer comes from the TEMPORARY category, aligned to 128 bytes.
    VxStreamReader(VxStream* stream, u32 bufferSize);
    virtual ~VxStreamReader();
    VxStreamReader(const VxStreamReader&) = delete;
    VxStreamReader& operator=(const VxStreamReader&) = delete;

    virtual u16 readU16() { return take<u16>(); }
    virtual u32 readU32() { return take<u32>(); }
    virtual u64 readU64() { return take<u64>(); }
    virtual u32 readUInt() { return take<u32>(); }
    virtual s16 readS16() { return take<s16>(); }
    virtual s32 readS32() { return take<s32>(); }
    virtual s64 readS64() { return take<s64>(); }
    virtual s32 readInt() { return take<s32>(); }
    virtual f32 readF32() { return take<f32>(); }
    virtual f64 readF64() { return take<f64>(); }
    // Two, three or four floats into x, y (, z, w); the other components
    // stay as they are.
    virtual void readFloat2(VxVector4* out) { readFloats(out, 2); }
    virtual void readFloat3(VxVector4* out) { readFloats(out, 3); }
    virtual void readFloat4(VxVector4* out) { readFloats(out, 4); }
    // The bytes copied; a block larger than what is buffered is read
    // straight from the stream.
    virtual u32 read(void* buffer, u32 count);

    // The next byte, 0 when nothing is left.
    u8 readU8() { return take<u8>(); }
    // Reads up to and including the next NUL (or the end of the data),
    // stores at most size - 1 characters and a terminator, and returns the
    // number stored. The rest of a longer string is consumed and dropped.
    u32 readString(char* buffer, u32 size);
    // Keeps the unread bytes and reads more behind them; false when the
    // buffer stays empty.
    bool refill();
    // Moves forward; stops at the end of the data.
    void skip(u32 count);
    // Skips until tell() is a multiple of n (a power of two).
    void align(u32 n);
    // The position in the stream's terms.
    u32 tell() const;
    // Origin 1 becomes an absolute seek to tell() + offset; the buffer is
    // emptied.
    u32 seek(s64 offset, s32 origin);
    // Frees the buffer and seeks the stream back over the unread bytes.
    void close();

    VxStream* getStream() const { return mpStream; }

private:
    template <class T>
    T take() {
        if (mPosition + sizeof(T) <= mFilled) {
            T value;
            std::memcpy(&value, mpBuffer + mPosition, sizeof(T));
            mPosition += sizeof(T);
            return value;
        }
        T value{};
        takeSlow(&value, sizeof(T));
        return value;
    }
    // Refills, then takes size bytes when they are all there.
    bool takeSlow(void* out, u32 size);
    void readFloats(VxVector4* out, u32 count);

    VxStream* mpStream = nullptr;
    u8* mpBuffer = nullptr;
    u32 mPosition = 0;
    u32 mFilled = 0;
    u32 mBufferSize = 0;
};
