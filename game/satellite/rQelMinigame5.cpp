/*
 * Reads and writes a record of four 32-bit words, two check words and then two signed values, each
 * stored low byte first whatever the byte order of the machine. Loading clears both values first
 * and sets them only after the whole record has arrived, so a failed load leaves them at 0.
 */
#include "game/satellite/rQelMinigame5.h"

#include "engine/core/VxStream.h"
#include "game/common/QelPayoutFile.h"

VX_DTI_DEFINE(rQelMinigame5, cResource, 0);

namespace {

u32 getLE32(const u8* p) {
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
        static_cast<u32>(p[3]) << 24;
}

void putLE32(u8* p, u32 v) {
    for (u32 i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}

}  // namespace

rQelMinigame5::rQelMinigame5() { mAttr = 22; }

void rQelMinigame5::unload() {
    mValueA = 0;
    mValueB = 0;
}

bool rQelMinigame5::load(VxStream* stream) {
    unload();
    if (!stream) return false;
    u8 bytes[kFileSize];
    // The two check words are read and compared on their own, so a stream of another kind is
    // refused before its body is read.
    if (QelPayoutFile::readAll(stream, bytes, 8) != 8) return false;
    if (getLE32(bytes) != kMagic || getLE32(bytes + 4) != kVersion) return false;
    // A body cut short leaves both values 0 rather than half a record.
    if (QelPayoutFile::readAll(stream, bytes + 8, 8) != 8) return false;
    mValueA = static_cast<s32>(getLE32(bytes + 8));
    mValueB = static_cast<s32>(getLE32(bytes + 12));
    return true;
}

bool rQelMinigame5::save(VxStream* stream) {
    if (!stream) return false;
    u8 bytes[kFileSize];
    putLE32(bytes, kMagic);
    putLE32(bytes + 4, kVersion);
    putLE32(bytes + 8, static_cast<u32>(mValueA));
    putLE32(bytes + 12, static_cast<u32>(mValueB));
    return stream->write(bytes, kFileSize) == kFileSize;
}
