/*
 * Loads and saves two signed values behind a checked header. A new object starts from the defaults
 * in the class, but load zeroes them before reading.
 */
#include "game/satellite/minigames/rQelMinigame5.h"

#include "engine/base/VxBytes.h"
#include "engine/core/VxStream.h"
#include "game/common/QelPayoutFile.h"

VX_DTI_DEFINE(rQelMinigame5, cResource, 0);

rQelMinigame5::rQelMinigame5() { mAttr = 22; }

void rQelMinigame5::unload() {
    mValueA = 0;
    mValueB = 0;
}

bool rQelMinigame5::load(VxStream* stream) {
    // Runs ahead of the null check, so any failed load ends with both values 0.
    unload();
    if (!stream) return false;
    u8 bytes[kFileSize];
    if (QelPayoutFile::readAll(stream, bytes, 8) != 8) return false;
    if (readLE32(bytes) != kMagic || readLE32(bytes + 4) != kVersion) return false;
    // A body cut short leaves both values 0 rather than half a record.
    if (QelPayoutFile::readAll(stream, bytes + 8, 8) != 8) return false;
    // The values are stored as unsigned bit patterns, so -1 is written as 0xFFFFFFFF and comes
    // back as -1.
    mValueA = static_cast<s32>(readLE32(bytes + 8));
    mValueB = static_cast<s32>(readLE32(bytes + 12));
    return true;
}

bool rQelMinigame5::save(VxStream* stream) {
    if (!stream) return false;
    u8 bytes[kFileSize];
    writeLE32(bytes, kMagic);
    writeLE32(bytes + 4, kVersion);
    writeLE32(bytes + 8, static_cast<u32>(mValueA));
    writeLE32(bytes + 12, static_cast<u32>(mValueB));
    return stream->write(bytes, kFileSize) == kFileSize;
}
