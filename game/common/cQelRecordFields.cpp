/*
 * Packs and unpacks a generic record: for a ring kind a 4-byte date and a sequence byte, then the
 * 32-bit fields.
 */
#include "game/common/cQelRecordFields.h"

#include <algorithm>

// The count is capped so that no loop runs past mField: asking for 10 fields gives 8.
cQelRecordFields::cQelRecordFields(const char* key, u8 delta, bool ring, u32 fields)
    : cQelRecordBase(key, 1, delta), mRing(ring), mFieldCount(std::min(fields, kMaxFields)) {}

void cQelRecordFields::pack(std::vector<u8>& out) const {
    if (mRing) {
        qelPacked::putU32(out, packDate(mDate));
        qelPacked::putU8(out, mSequence);
    }
    for (u32 i = 0; i < mFieldCount; ++i) qelPacked::putU32(out, mField[i]);
}

void cQelRecordFields::unpack(const u8* p) {
    if (mRing) {
        mDate = unpackDate(qelPacked::getU32(p));
        mSequence = p[4];
        p += 5;
    }
    for (u32 i = 0; i < mFieldCount; ++i) mField[i] = qelPacked::getU32(p + 4 * i);
}
