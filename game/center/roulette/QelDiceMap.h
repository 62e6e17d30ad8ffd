#pragma once
// The dice-map tables: which board map each station plays, drawn from a
// weighted table. A table is resource bytes: a little-endian u32 entry
// count, then per entry its map number (u8, 1-99) and its weight in percent
// (u8, 0-100). A table whose count runs past its bytes, or with a weight
// above 100, is refused whole.

#include "engine/base/VxTypes.h"

namespace QelDiceMap {

constexpr u32 kMaxEntries = 256;
// A station keeping its map at the daily draw.
constexpr u8 kKeepMap = 99;
// The map of a draw that no entry takes.
constexpr u8 kDailyFallback = 67;
constexpr u8 kResetFallback = 0;

struct Entry {
    u8 mMap;
    u8 mWeight;
};

struct Table {
    u32 mCount = 0;
    Entry mEntry[kMaxEntries] = {};
};

// False (table left empty) for bytes that do not hold a whole table.
bool parse(const u8* bytes, u32 size, Table& out);

// The map byte (map number - 1) that the uniform random number r gives:
// entries of map 0 or above 99 are skipped; each adds weight x 0xFFFFFFFF /
// 100 to a running sum and the first whose sum exceeds r wins. No winner
// gives fallback.
u8 draw(const Table& table, u32 r, u8 fallback);

}  // namespace QelDiceMap
