#pragma once
// Little-endian reads and writes of layout bytes (any alignment).

#include <cstring>

#include "engine/base/VxTypes.h"

class VxStream;

namespace nGUI {

// Reads the magic and the version of a resource file; true when both match.
bool readFileTag(VxStream* stream, u32 magic, u32 version);

inline u32 rd32(const u8* p) {
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
        (static_cast<u32>(p[3]) << 24);
}
inline u16 rd16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
inline f32 rdF32(const u8* p) {
    const u32 w = rd32(p);
    f32 f;
    std::memcpy(&f, &w, 4);
    return f;
}
inline void wr32(u8* p, u32 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
    p[2] = static_cast<u8>(v >> 16);
    p[3] = static_cast<u8>(v >> 24);
}
inline void wr16(u8* p, u16 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}

}  // namespace nGUI
