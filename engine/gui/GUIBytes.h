#pragma once
// Little-endian reads and writes of layout bytes (any alignment).

#include "engine/base/VxBytes.h"

namespace nGUI {

inline u32 rd32(const u8* p) { return readLE32(p); }
inline u16 rd16(const u8* p) { return readLE16(p); }
inline f32 rdF32(const u8* p) { return readLEF32(p); }
inline void wr32(u8* p, u32 v) { writeLE32(p, v); }
inline void wr16(u8* p, u16 v) { writeLE16(p, v); }

}  // namespace nGUI
