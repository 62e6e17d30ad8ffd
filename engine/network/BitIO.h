#pragma once
// Bits most significant first over a stream: the codec of the shared
// memory's change encoding. One instance either writes or reads.

#include "engine/core/VxObject.h"

class VxStream;

class BitIO : public VxObject {
    VX_DTI_DECLARE(BitIO)

public:
    BitIO() = default;
    ~BitIO() override = default;

    // Starts over the stream, writing or reading.
    void open(VxStream* stream, bool writing);
    // Writing: the first bit of a byte lands in bit 7.
    void putBit(u32 bit);
    // Reading: bit 7 of each byte first; past the end the error flag is set
    // and the bit reads as 0.
    u32 getBit();
    // Writing: a partly filled byte goes out with its unused low bits 0.
    void finish();

    bool hasError() const { return mError; }

private:
    VxStream* mpStream = nullptr;
    u32 mFree = 8;  // free bits of the current byte, 8 down to 1
    u32 mMode = 0;  // 1 = writing
    u8 mByte = 0;
    bool mError = false;
};
