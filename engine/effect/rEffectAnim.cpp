/*
 * Reads a checked image, swaps in a fresh block of the image's size and copies the bytes over;
 * saving rebuilds the 16-byte header from the members and writes it in front of the block.
 */
#include "engine/effect/rEffectAnim.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/EffectFile.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxStream.h"

VX_DTI_DEFINE(rEffectAnim, cResource, 0);

rEffectAnim::rEffectAnim() { mAttr = 22; }

rEffectAnim::~rEffectAnim() { unload(); }

void rEffectAnim::unload() {
    if (mpData) vxObjectFree(&DTI, mpData);
    mpData = nullptr;
    mDataSize = 0;
    mValue = 0;
    mFlag = 0;
    mAttr = 22;
}

bool rEffectAnim::allocData(u32 size) { return nEffectFile::replaceBlock(&DTI, &mpData, &mDataSize, size); }

bool rEffectAnim::load(VxStream* stream) {
    nEffectFile::Image image;
    if (!image.readSized(stream, kMagic, kVersion, kHeaderSize, "effect animation", mPath)) return false;
    const u8* p = image.data();
    if (!allocData(image.blockSize())) return false;
    std::memcpy(mpData, image.block(), image.blockSize());
    // The value and the flag share the word at 12, the flag being its top byte: a stored
    // 0x01000005 gives value 5 and flag 1. A flag byte of 2 also becomes 1 and is saved as 1.
    mValue = readLE32(p + 12) & 0xFFFFFFu;
    mFlag = p[15] != 0 ? 1 : 0;
    return true;
}

bool rEffectAnim::save(VxStream* stream) {
    if (!mpData || !stream) return false;
    u8 image[kHeaderSize] = {};
    writeLE32(image, kMagic);
    writeLE32(image + 4, kVersion);
    writeLE32(image + 8, mDataSize);
    writeLE32(image + 12, (mValue & 0xFFFFFFu) | (u32{mFlag} << 24));
    return nEffectFile::writeImage(stream, image, kHeaderSize, mpData, mDataSize);
}
