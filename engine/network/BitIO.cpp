/*
 * Packs and unpacks single bits through a one-byte buffer, with mFree as the bit position in both
 * directions. Call open first, and finish after the last putBit.
 */
#include "engine/network/BitIO.h"

#include "engine/core/VxStream.h"

VX_DTI_DEFINE(BitIO, VxObject, 0);

void BitIO::open(VxStream* stream, bool writing) {
    mpStream = stream;
    // An unfinished byte from earlier writing is discarded here, not written.
    mFree = 8;
    mMode = writing ? 1 : 0;
    mByte = 0;
    mError = false;
}

void BitIO::putBit(u32 bit) {
    if (mMode != 1) return;
    --mFree;
    // Bits 1, 0, 1 followed by finish give 0xA0.
    if (bit & 1) mByte = static_cast<u8>(mByte | (1u << mFree));
    if (mFree == 0) {
        if (!mpStream || mpStream->write(&mByte, 1) != 1) mError = true;
        mFree = 8;
        mByte = 0;
    }
}

u32 BitIO::getBit() {
    if (mMode == 1) return 0;
    if (mFree == 8) {
        if (!mpStream || mpStream->read(&mByte, 1) != 1) {
            mByte = 0;
            mError = true;
        }
    }
    --mFree;
    const u32 bit = (static_cast<u32>(mByte) >> mFree) & 1u;
    if (mFree == 0) mFree = 8;
    return bit;
}

void BitIO::finish() {
    if (mMode != 1 || mFree == 8) return;
    if (!mpStream || mpStream->write(&mByte, 1) != 1) mError = true;
    mFree = 8;
    mByte = 0;
}
