/*
 * Stores a dice map table as a little-endian count and two bytes an entry, the map and then the
 * weight. Loading gathers the whole block before parse sees it, and saving writes the same form.
 */
#include "game/center/rQelDiceMap.h"

#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxStream.h"

VX_DTI_DEFINE(rQelDiceMap, cResource, 0);

namespace {

// A stream may give fewer bytes than asked, so this reads on until count is reached or a read
// gives nothing; a short result means failure to the caller.
u32 readAll(VxStream* stream, u8* out, u32 count) {
    u32 done = 0;
    while (done < count) {
        const u32 n = stream->read(out + done, count - done);
        if (n == 0) break;
        done += n;
    }
    return done;
}

}  // namespace

rQelDiceMap::rQelDiceMap() { mAttr = 22; }

bool rQelDiceMap::load(VxStream* stream) {
    mTable = QelDiceMap::Table();
    if (!stream) return false;
    u8 head[4];
    if (readAll(stream, head, sizeof head) != sizeof head) return false;
    const u32 count = readLE32(head);
    // Checked before the size is worked out: a count of 0x80000000 would wrap 4 + 2 * count round
    // to 4.
    if (count > QelDiceMap::kMaxEntries) return false;
    std::vector<u8> bytes(4 + 2 * count);
    writeLE32(bytes.data(), count);
    if (readAll(stream, bytes.data() + 4, 2 * count) != 2 * count) return false;
    return QelDiceMap::parse(bytes.data(), static_cast<u32>(bytes.size()), mTable);
}

bool rQelDiceMap::save(VxStream* stream) {
    if (!stream) return false;
    std::vector<u8> bytes(4 + 2 * mTable.mCount);
    writeLE32(bytes.data(), mTable.mCount);
    for (u32 i = 0; i < mTable.mCount; ++i) {
        // Entry 3 takes bytes 10 and 11.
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
    // Copied only after every weight has passed, so a refused table leaves the old one in place.
    mTable = table;
    return true;
}
