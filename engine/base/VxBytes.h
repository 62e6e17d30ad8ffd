#pragma once
// Little-endian reads and writes of outside bytes (files, packets, backup
// banks) at any alignment, and a bounds-checked reader over a block of
// them. Any thread; one reader per caller.

#include <cstddef>
#include <cstring>

#include "engine/base/VxTypes.h"

inline u16 readLE16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
inline u32 readLE32(const u8* p) {
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
        (static_cast<u32>(p[3]) << 24);
}
inline f32 readLEF32(const u8* p) {
    const u32 bits = readLE32(p);
    f32 f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
inline void writeLE16(u8* p, u16 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}
inline void writeLE32(u8* p, u32 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
    p[2] = static_cast<u8>(v >> 16);
    p[3] = static_cast<u8>(v >> 24);
}
// The float's bits, as readLEF32 reads them back.
inline void writeLEF32(u8* p, f32 v) {
    u32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    writeLE32(p, bits);
}
inline u64 readLE64(const u8* p) { return static_cast<u64>(readLE32(p)) | (static_cast<u64>(readLE32(p + 4)) << 32); }
inline void writeLE64(u8* p, u64 v) {
    writeLE32(p, static_cast<u32>(v));
    writeLE32(p + 4, static_cast<u32>(v >> 32));
}

// A read position in a block of outside bytes. A read that does not fit in
// what is left takes nothing, gives 0 and leaves the reader failed; once
// failed, every later read fails too, so a parser may read a whole record
// and check ok() once.
class VxByteReader {
public:
    VxByteReader(const u8* data, size_t size) : mpData(data), mSize(size) {}

    bool ok() const { return mOk; }
    size_t tell() const { return mPos; }
    size_t size() const { return mSize; }
    size_t left() const { return mSize - mPos; }
    // Whether `count` items of `each` bytes all lie in what is left.
    bool fits(u64 count, u64 each) const { return mOk && (each == 0 || count <= left() / each); }
    bool seek(size_t at) {
        if (at > mSize) return mOk = false;
        mPos = at;
        return true;
    }
    // `count` bytes in place, or null (failed) when they are not all there.
    const u8* take(size_t count) {
        if (!mOk || count > left()) {
            mOk = false;
            return nullptr;
        }
        const u8* p = mpData + mPos;
        mPos += count;
        return p;
    }
    bool bytes(void* out, size_t count) {
        const u8* p = take(count);
        if (p && count) std::memcpy(out, p, count);
        return p != nullptr;
    }
    u8 u8v() {
        const u8* p = take(1);
        return p ? p[0] : u8{0};
    }
    u16 u16v() {
        const u8* p = take(2);
        return p ? readLE16(p) : u16{0};
    }
    u32 u32v() {
        const u8* p = take(4);
        return p ? readLE32(p) : 0u;
    }
    u64 u64v() {
        const u8* p = take(8);
        return p ? readLE64(p) : 0u;
    }
    s16 s16v() { return static_cast<s16>(u16v()); }
    s32 s32v() { return static_cast<s32>(u32v()); }
    f32 f32v() {
        const u8* p = take(4);
        return p ? readLEF32(p) : 0.0f;
    }

private:
    const u8* mpData;
    size_t mSize;
    size_t mPos = 0;
    bool mOk = true;
};
