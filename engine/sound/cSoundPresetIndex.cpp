/*
 * Loads a preset file into one block and checks magic, version and size; mBlock and mHeader can
 * change even when it returns false.
 */
#include "engine/sound/cSoundPresetIndex.h"

#include <cstring>

#include "engine/sound/cSoundBytes.h"

bool cSoundPresetFile::read(VxStream* stream, const char (&magic)[5], u32 entryBytes) {
    if (!readWholeSoundStream(stream, &mBlock) || mBlock.size() < kHeaderBytes) return false;
    cSoundByteReader in(mBlock.data(), mBlock.size());
    u8 m[4] = {};
    in.bytes(m, 4);
    mHeader.mVersion = in.u8v();
    mHeader.mSpare = in.u8v();
    mHeader.mCount = in.u16v();
    mHeader.mHeaderWord = in.u32v();
    // Three 16-byte entries need 60 bytes; extra bytes at the end pass.
    return std::memcmp(m, magic, 4) == 0 && mHeader.mVersion == 1 &&
        kHeaderBytes + static_cast<size_t>(mHeader.mCount) * entryBytes <= mBlock.size();
}
