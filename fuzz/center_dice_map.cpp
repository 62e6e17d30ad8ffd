// The dice-map tables over arbitrary resource bytes: a table that parses
// holds no more entries than its bytes and no weight above 100, and every
// draw from it gives a map byte below 99 or the fallback.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "game/center/roulette/QelDiceMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    std::vector<u8> bytes(data, data + size);
    static QelDiceMap::Table table;
    if (!QelDiceMap::parse(bytes.data(), static_cast<u32>(bytes.size()), table)) {
        if (table.mCount != 0) __builtin_trap();
        return 0;
    }
    if (4 + 2 * static_cast<size_t>(table.mCount) > size) __builtin_trap();
    for (u32 i = 0; i < table.mCount; ++i)
        if (table.mEntry[i].mWeight > 100) __builtin_trap();
    for (u32 r : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        const u8 map = QelDiceMap::draw(table, r, QelDiceMap::kDailyFallback);
        if (map >= 99 && map != QelDiceMap::kDailyFallback) __builtin_trap();
    }
    return 0;
}
