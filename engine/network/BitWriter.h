#pragma once
// The bit writer of network messages and shared records. Single bits are
// gathered into a pending byte (first bit in bit 0) that reaches the stream
// only when it is full or at finish; 16- and 32-bit integers (network
// order), 7-bit variable-length integers and raw bytes go to the stream at
// once, so "bit, u16, finish" gives the u16's bytes first and the bit byte
// last. A BitReader issuing the same calls reads it back where every group
// of 8 bits is complete (or finished) before the next byte-level value;
// writers that mix flag bits with bytes pack the flags themselves.

#include "engine/base/VxTypes.h"

class VxStream;

class BitWriter {
public:
    explicit BitWriter(VxStream* stream) : mpStream(stream) {}
    ~BitWriter() { finish(); }
    BitWriter(const BitWriter&) = delete;
    BitWriter& operator=(const BitWriter&) = delete;

    // Writes the pending byte (unused high bits 0) when bits are pending.
    void finish();

    // The low n bits of the value (n up to 32, or 64), bit 0 first.
    void writeBits(u32 value, u32 n);
    void writeBits64(u64 value, u32 n);
    // 2 or 4 bytes, most significant first.
    void writeU16(u16 value);
    void writeU32(u32 value);
    // Little-endian base 128, 1 to 5 bytes.
    void writeVarU32(u32 value);
    void writeBytes(const void* data, u32 n);

    // A byte-level write did not fit the stream.
    bool hasOverflowed() const { return mOverflow; }
    // The stream written to (pending bits are not in it before finish).
    VxStream* getStream() const { return mpStream; }

private:
    void putBit(u32 bit);
    void putBytes(const void* data, u32 n);

    VxStream* mpStream;
    u32 mBitCount = 0;
    u8 mPending = 0;
    bool mOverflow = false;
};
