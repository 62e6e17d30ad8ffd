#pragma once
// Little-endian appenders and exact reads shared by the collision file
// readers and writers.

#include <cstring>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxStreamReader.h"
#include "engine/math/VxVector.h"

namespace nCollisionBytes {

inline void put16(std::vector<u8>& out, u16 v) {
    u8 b[2];
    writeLE16(b, v);
    out.insert(out.end(), b, b + 2);
}
inline void put32(std::vector<u8>& out, u32 v) {
    u8 b[4];
    writeLE32(b, v);
    out.insert(out.end(), b, b + 4);
}
inline void putF(std::vector<u8>& out, f32 v) {
    u32 bits;
    std::memcpy(&bits, &v, 4);
    put32(out, bits);
}
// x, y, z.
inline void putVec3(std::vector<u8>& out, const VxVector4& v) {
    putF(out, v.x);
    putF(out, v.y);
    putF(out, v.z);
}
// x, y, z and 0.
inline void putVec(std::vector<u8>& out, const VxVector4& v) {
    putVec3(out, v);
    putF(out, 0.0f);
}
// x, y, z as floats from p, w 0.
inline VxVector4 readVec3(const u8* p) { return {readLEF32(p), readLEF32(p + 4), readLEF32(p + 8), 0.0f}; }
// True when all count bytes came.
inline bool readExact(VxStreamReader& reader, u8* out, u32 count) { return reader.read(out, count) == count; }

}  // namespace nCollisionBytes
