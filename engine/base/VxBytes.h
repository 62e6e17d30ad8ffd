#pragma once
// Little-endian reads and writes of outside bytes (files, packets, backup
// banks) at any alignment. Any thread.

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
