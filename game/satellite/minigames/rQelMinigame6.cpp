/*
 * Loads and saves a single float behind a checked header. The default speed lasts only until the
 * first load or unload, as both set it to 0.
 */
#include "game/satellite/minigames/rQelMinigame6.h"

#include "engine/base/VxBytes.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"
#include "game/common/QelPayoutFile.h"

#include <cstring>

VX_DTI_DEFINE(rQelMinigame6, cResource, 0);

rQelMinigame6::rQelMinigame6() { mAttr = 22; }

void rQelMinigame6::registerProperties(VxPropertyList* list) { cResource::registerProperties(list); }

void rQelMinigame6::unload() {
    mFeverSpeed = 0.0f;
    cResource::unload();
}

bool rQelMinigame6::load(VxStream* stream) {
    // Reset before any check, so a refused file cannot leave the previous speed in use.
    mFeverSpeed = 0.0f;
    if (!stream) return false;
    u8 bytes[kFileSize];
    if (QelPayoutFile::readAll(stream, bytes, 8) != 8) return false;
    if (readLE32(bytes) != kMagic || readLE32(bytes + 4) != kVersion) return false;
    // A body cut short is refused rather than read past its end.
    if (QelPayoutFile::readAll(stream, bytes + 8, 4) != 4) return false;
    mFeverSpeed = readLEF32(bytes + 8);
    return true;
}

bool rQelMinigame6::save(VxStream* stream) {
    if (!stream) return false;
    u8 bytes[kFileSize];
    writeLE32(bytes, kMagic);
    writeLE32(bytes + 4, kVersion);
    u32 speed;
    // Copies the float's bits unchanged, so writeLE32 can store them in little-endian order.
    std::memcpy(&speed, &mFeverSpeed, sizeof speed);
    writeLE32(bytes + 8, speed);
    return stream->write(bytes, kFileSize) == kFileSize;
}
