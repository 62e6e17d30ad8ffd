#pragma once
// The bit reader that mirrors BitWriter: bits come from the current byte
// starting at bit 0, integers and bytes straight from the stream. A read
// past the end sets the error flag; the missing bits and bytes read as 0,
// so a caller checks hasError() before trusting what it read.

#include "engine/base/VxTypes.h"

class VxStream;

class BitReader {
public:
    explicit BitReader(VxStream* stream) : mpStream(stream) {}
    BitReader(const BitReader&) = delete;
    BitReader& operator=(const BitReader&) = delete;

    // n up to 32 (or 64), bit 0 of the result first.
    u32 readBits(u32 n);
    u64 readBits64(u32 n);
    // 2 or 4 bytes, most significant first.
    u16 readU16();
    u32 readU32();
    // Little-endian base 128. More than 5 bytes, or a fifth byte with bits
    // above the 32nd, is malformed: error flag set, result 0.
    u32 readVarU32();
    // n raw bytes; a short read zeroes the rest and sets the error flag.
    void readBytes(void* data, u32 n);

    bool hasError() const { return mError; }
    // Marks the data as bad (a value out of its range).
    void setError() { mError = true; }
    // The stream read from.
    VxStream* getStream() const { return mpStream; }

private:
    u32 getBit();
    bool getBytes(void* data, u32 n);

    VxStream* mpStream;
    u32 mPosition = 8;  // 8: the next bit needs a new byte
    u8 mCurrent = 0;
    bool mError = false;
};
