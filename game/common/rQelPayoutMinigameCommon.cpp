#include "game/common/rQelPayoutMinigameCommon.h"

#include <string.h>

#include "engine/base/VxBytes.h"
#include "game/common/QelPayoutFile.h"

VX_DTI_DEFINE(rQelPayoutMinigameCommon, cResource, 0);

rQelPayoutMinigameCommon::rQelPayoutMinigameCommon() {
    mAttr = 22;
    setDefaults();
}

void rQelPayoutMinigameCommon::setDefaults() {
    memset(mBlock, 0, sizeof mBlock);
    // Dice game range and step, the boss battle's bonus count range.
    setF32(0, 5.0f);
    setF32(4, 31.0f);
    setF32(16, 5.0f);
    setF32(20, 3.0f);
    setF32(24, 6.0f);
    // Bet on the boss; two words and seven values nobody reads.
    setS32(36, 10);
    setS32(40, 2);
    setS32(44, 20);
    const f32 unread[7] = {0.2f, 0.35f, 0.2f, 0.15f, 0.05f, 0.03f, 0.02f};
    for (u32 i = 0; i < 7; ++i) setF32(52 + 4 * i, unread[i]);
    // Lucky challenge, premiere game 1.
    const f32 lucky[6] = {1.8f, 0.2f, 0.3f, 1.3f, 1.3f, 1.3f};
    for (u32 i = 0; i < 6; ++i) setF32(80 + 4 * i, lucky[i]);
    const f32 premiere[3] = {0.2f, 1.8f, 8.0f};
    for (u32 i = 0; i < 3; ++i) setF32(104 + 4 * i, premiere[i]);
    // Boss battle unit values, jackpot challenge unit values and ratio.
    const s32 boss[6] = {5, 5, 5, 5, 5, 0};
    for (u32 i = 0; i < 6; ++i) setS32(116 + 4 * i, boss[i]);
    for (u32 i = 0; i < 5; ++i) setS32(kJpUnitOffset + 4 * i, s32(i + 1));
    setF32(kJpRatioOffset, 0.01f);
    // Premium chests: values and probabilities.
    const u16 chests[10] = {10, 15, 20, 30, 50, 70, 100, 150, 200, 300};
    for (u32 i = 0; i < 10; ++i) setU16(164 + 2 * i, chests[i]);
    const f32 chance[9] = {0.05f, 0.1f, 0.2f, 0.2f, 0.15f, 0.1f, 0.05f, 0.02f, 0.01f};
    for (u32 i = 0; i < 9; ++i) setF32(196 + 4 * i, chance[i]);
}

s32 rQelPayoutMinigameCommon::getS32(u32 offset) const {
    return offset <= kBlockSize - 4 ? static_cast<s32>(readLE32(mBlock + offset)) : 0;
}

f32 rQelPayoutMinigameCommon::getF32(u32 offset) const {
    return offset <= kBlockSize - 4 ? readLEF32(mBlock + offset) : 0.0f;
}

u16 rQelPayoutMinigameCommon::getU16(u32 offset) const {
    return offset <= kBlockSize - 2 ? readLE16(mBlock + offset) : u16(0);
}

void rQelPayoutMinigameCommon::setS32(u32 offset, s32 value) {
    if (offset <= kBlockSize - 4) writeLE32(mBlock + offset, static_cast<u32>(value));
}

void rQelPayoutMinigameCommon::setF32(u32 offset, f32 value) {
    u32 bits;
    memcpy(&bits, &value, 4);
    setS32(offset, static_cast<s32>(bits));
}

void rQelPayoutMinigameCommon::setU16(u32 offset, u16 value) {
    if (offset <= kBlockSize - 2) writeLE16(mBlock + offset, value);
}

bool rQelPayoutMinigameCommon::load(VxStream* stream) {
    setDefaults();
    // A short file is refused whole, like another magic or version.
    return QelPayoutFile::load(stream, kMagic, kVersion, mBlock, kBlockSize);
}

bool rQelPayoutMinigameCommon::save(VxStream* stream) {
    return QelPayoutFile::save(stream, kMagic, kVersion, mBlock, kBlockSize);
}
