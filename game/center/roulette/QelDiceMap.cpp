/*
 * Turns a table's bytes into entries that draw can walk by a running sum; the count is stored only
 * once every entry has passed, so a refused table draws nothing but the fallback.
 */
#include "game/center/roulette/QelDiceMap.h"

#include "engine/base/VxBytes.h"

namespace QelDiceMap {

bool parse(const u8* bytes, u32 size, Table& out) {
    out.mCount = 0;
    if (!bytes || size < 4) return false;
    const u32 count = readLE32(bytes);
    if (count > kMaxEntries || count > (size - 4) / 2) return false;
    for (u32 i = 0; i < count; ++i) {
        const u8 map = bytes[4 + 2 * i];
        const u8 weight = bytes[5 + 2 * i];
        if (weight > 100) return false;
        out.mEntry[i] = {map, weight};
    }
    out.mCount = count;
    return true;
}

u8 draw(const Table& table, u32 r, u8 fallback) {
    u64 sum = 0;
    for (u32 i = 0; i < table.mCount && i < kMaxEntries; ++i) {
        const Entry& e = table.mEntry[i];
        if (e.mMap == 0 || e.mMap > 99) continue;
        // Both product and sum need 64 bits: a weight of 100 alone overflows 32.
        sum += static_cast<u64>(e.mWeight) * 0xFFFFFFFFull / 100;
        if (sum > r) return static_cast<u8>(e.mMap - 1);
    }
    return fallback;
}

}  // namespace QelDiceMap
