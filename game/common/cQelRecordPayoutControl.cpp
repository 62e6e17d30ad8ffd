/*
 * Packs the payout totals as plain 32-bit values in array order, with a leading sequence byte in
 * the control record only.
 */
#include "game/common/cQelRecordPayoutControl.h"

VX_DTI_DEFINE(cQelRecordPayoutControl, cQelRecordBase, 0);
VX_DTI_DEFINE(cQelRecordPayoutDifferent, cQelRecordBase, 0);

void cQelRecordPayoutControl::pack(std::vector<u8>& out) const {
    qelPacked::putU8(out, mSequence);
    for (u32 v : mValue) qelPacked::putU32(out, v);
}

void cQelRecordPayoutControl::unpack(const u8* p) {
    mSequence = p[0];
    // The sequence byte shifts the values by one: value 0 is at offset 1, value 13 at 53, 57 bytes
    // in all.
    for (u32 i = 0; i < kValues; ++i) mValue[i] = qelPacked::getU32(p + 1 + 4 * i);
}

void cQelRecordPayoutDifferent::pack(std::vector<u8>& out) const {
    // The cast keeps the bit pattern, so negative differences survive the trip and unpack's cast
    // restores them.
    for (s32 v : mValue) qelPacked::putU32(out, static_cast<u32>(v));
}

void cQelRecordPayoutDifferent::unpack(const u8* p) {
    for (u32 i = 0; i < kValues; ++i) mValue[i] = static_cast<s32>(qelPacked::getU32(p + 4 * i));
}
