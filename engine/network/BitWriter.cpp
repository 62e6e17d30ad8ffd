/*
 * Encodes bits and byte-level values, with all output passing through putBytes. The overflow flag
 * is never reset, so it can be checked once after the last write, provided finish has run first.
 */
#include "engine/network/BitWriter.h"

#include "engine/core/VxStream.h"

void BitWriter::putBytes(const void* data, u32 n) {
    if (!mpStream) {
        mOverflow = true;
        return;
    }
    // Until the first overflow every write is checked against the room the
    // stream has; after it, the stream itself refuses what does not fit.
    if (!mOverflow) {
        // Summed in 64 bits so that a large n cannot wrap around and pass the check.
        const u64 end = static_cast<u64>(mpStream->tell()) + n;
        if (end > mpStream->getSize()) {
            mOverflow = true;
            return;
        }
    }
    if (mpStream->write(data, n) != n) mOverflow = true;
}

void BitWriter::finish() {
    if (mBitCount == 0) return;
    const u8 byte = mPending;
    // The pending state is cleared before the write, so a second finish, such as the destructor's,
    // writes nothing.
    mBitCount = 0;
    mPending = 0;
    putBytes(&byte, 1);
}

void BitWriter::putBit(u32 bit) {
    if (bit & 1) mPending = static_cast<u8>(mPending | (1u << mBitCount));
    if (++mBitCount == 8) {
        const u8 byte = mPending;
        mBitCount = 0;
        mPending = 0;
        putBytes(&byte, 1);
    }
}

void BitWriter::writeBits(u32 value, u32 n) {
    // The clamp keeps the shift below the width of the value, as a shift by 32 or more would be
    // undefined.
    if (n > 32) n = 32;
    for (u32 i = 0; i < n; ++i) putBit(value >> i);
}

void BitWriter::writeBits64(u64 value, u32 n) {
    if (n > 64) n = 64;
    for (u32 i = 0; i < n; ++i) putBit(static_cast<u32>(value >> i));
}

void BitWriter::writeU16(u16 value) {
    const u8 bytes[2] = {static_cast<u8>(value >> 8), static_cast<u8>(value)};
    putBytes(bytes, 2);
}

void BitWriter::writeU32(u32 value) {
    const u8 bytes[4] = {static_cast<u8>(value >> 24), static_cast<u8>(value >> 16), static_cast<u8>(value >> 8),
                         static_cast<u8>(value)};
    putBytes(bytes, 4);
}

void BitWriter::writeVarU32(u32 value) {
    u8 bytes[5];
    u32 n = 0;
    // The high bit marks that more bytes follow. 300 becomes 0xAC 0x02, and 0xFFFFFFFF takes all
    // five bytes, the last being 0x0F.
    while (value >= 0x80) {
        bytes[n++] = static_cast<u8>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    bytes[n++] = static_cast<u8>(value & 0x7F);
    putBytes(bytes, n);
}

void BitWriter::writeBytes(const void* data, u32 n) {
    if (n == 0) return;
    putBytes(data, n);
}
