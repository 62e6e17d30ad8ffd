#pragma once
// The particle system's fixed random tables: 4096 random u32 and 4096
// random floats strictly inside (0, 1), the same on every run, indexed by
// a caller's running counter & 4095 so that random start values repeat
// exactly from a seed. Read-only; any thread.

#include "engine/base/VxTypes.h"

namespace ParticleRandomTable {

constexpr u32 kSize = 4096;
constexpr u32 kMask = kSize - 1;

const u32* integers();
const f32* floats();

inline u32 integerAt(u32 counter) { return integers()[counter & kMask]; }
inline f32 floatAt(u32 counter) { return floats()[counter & kMask]; }

}  // namespace ParticleRandomTable
