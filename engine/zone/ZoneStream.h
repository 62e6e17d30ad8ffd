#pragma once
// Checked little-endian reading and plain writing of the zone file's
// fields. A read that finds fewer bytes than it needs marks the reader
// failed and yields 0; callers test ok() at the points where a record ends.

#include "engine/core/VxStreamReader.h"
#include "engine/core/VxStreamWriter.h"
#include "engine/math/VxVector.h"

namespace nZone {

class ZoneReader {
public:
    explicit ZoneReader(VxStreamReader& reader) : mReader(reader) {}

    bool ok() const { return mOk; }
    void fail() { mOk = false; }
    VxStreamReader& raw() { return mReader; }

    // Bytes actually there, up to count; no failure for a short block.
    u32 tryRead(void* out, u32 count) { return mReader.read(out, count); }
    bool bytes(void* out, u32 count) {
        if (!mOk) return false;
        if (mReader.read(out, count) != count) mOk = false;
        return mOk;
    }
    u32 u32v() {
        u8 b[4] = {};
        if (!bytes(b, 4)) return 0;
        return u32{b[0]} | (u32{b[1]} << 8) | (u32{b[2]} << 16) | (u32{b[3]} << 24);
    }
    s32 s32v() { return static_cast<s32>(u32v()); }
    f32 f32v() {
        const u32 bits = u32v();
        f32 f;
        static_assert(sizeof f == 4);
        __builtin_memcpy(&f, &bits, 4);
        return f;
    }
    u8 u8v() {
        u8 b = 0;
        bytes(&b, 1);
        return b;
    }
    VxVector4 vec() {
        VxVector4 v;
        v.x = f32v();
        v.y = f32v();
        v.z = f32v();
        v.w = f32v();
        return v;
    }

private:
    VxStreamReader& mReader;
    bool mOk = true;
};

inline void zoneWriteU32(VxStreamWriter& w, u32 v) {
    const u8 b[4] = {static_cast<u8>(v), static_cast<u8>(v >> 8), static_cast<u8>(v >> 16), static_cast<u8>(v >> 24)};
    w.write(b, 4);
}
inline void zoneWriteS32(VxStreamWriter& w, s32 v) { zoneWriteU32(w, static_cast<u32>(v)); }
inline void zoneWriteF32(VxStreamWriter& w, f32 v) {
    u32 bits;
    __builtin_memcpy(&bits, &v, 4);
    zoneWriteU32(w, bits);
}
inline void zoneWriteU8(VxStreamWriter& w, u8 v) { w.write(&v, 1); }
inline void zoneWriteVec(VxStreamWriter& w, const VxVector4& v) {
    zoneWriteF32(w, v.x);
    zoneWriteF32(w, v.y);
    zoneWriteF32(w, v.z);
    zoneWriteF32(w, v.w);
}

}  // namespace nZone
