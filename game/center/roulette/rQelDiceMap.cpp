/*
 * Keeps a dice-map table in step with its byte layout. Loading rebuilds the count and entries in
 * one buffer for QelDiceMap::parse, and saving writes the same layout back.
 */
#include "game/center/roulette/rQelDiceMap.h"

#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxStream.h"
#include "game/common/QelPayoutFile.h"

VX_DTI_DEFINE(rQelDiceMap, cResource, 0);

rQelDiceMap::rQelDiceMap() { mAttr = 22; }

bool rQelDiceMap::load(VxStream* stream) {
    // The old table is dropped before anything is read, so a failed load does not keep it;
    // setTable, by contrast, changes nothing when it refuses.
    mTable = QelDiceMap::Table();
    if (!stream) return false;
    u8 head[4];
    if (QelPayoutFile::readAll(stream, head, sizeof head) != sizeof head) return false;
    const u32 count = readLE32(head);
    if (count > QelDiceMap::kMaxEntries) return false;
    // The count is bounded first, so a damaged header cannot demand a huge buffer. Three entries
    // take 4 + 2 * 3 = 10 bytes.
    std::vector<u8> bytes(4 + 2 * count);
    writeLE32(bytes.data(), count);
    if (QelPayoutFile::readAll(stream, bytes.data() + 4, 2 * count) != 2 * count) return false;
    return QelDiceMap::parse(bytes.data(), static_cast<u32>(bytes.size()), mTable);
}

bool rQelDiceMap::save(VxStream* stream) {
    if (!stream) return false;
    std::vector<u8> bytes(4 + 2 * mTable.mCount);
    writeLE32(bytes.data(), mTable.mCount);
    for (u32 i = 0; i < mTable.mCount; ++i) {
        bytes[4 + 2 * i] = mTable.mEntry[i].mMap;
        bytes[5 + 2 * i] = mTable.mEntry[i].mWeight;
    }
    const u32 size = static_cast<u32>(bytes.size());
    return stream->write(bytes.data(), size) == size;
}

bool rQelDiceMap::setTable(const QelDiceMap::Table& table) {
    if (table.mCount > QelDiceMap::kMaxEntries) return false;
    for (u32 i = 0; i < table.mCount; ++i)
        if (table.mEntry[i].mWeight > 100) return false;
    mTable = table;
    return true;
}
