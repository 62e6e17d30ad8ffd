/*
 * Decodes bits and byte-level values from one stream, with all stream reads going through
 * getBytes. Byte-level reads leave the current bit byte alone, so its unread bits are still
 * delivered afterwards.
 */
#include "engine/network/BitReader.h"

#include <cstring>

#include "engine/core/VxStream.h"

bool BitReader::getBytes(void* data, u32 n) {
    const u32 got = mpStream ? mpStream->read(data, n) : 0;
    if (got < n) {
        std::memset(static_cast<u8*>(data) + got, 0, n - got);
        mError = true;
        return false;
    }
    return true;
}

u32 BitReader::getBit() {
    if (mPosition == 8) {
        // A failed read leaves mCurrent 0, so the next eight bits are 0 before the stream is tried
        // again.
        getBytes(&mCurrent, 1);
        mPosition = 0;
    }
    return (static_cast<u32>(mCurrent) >> mPosition++) & 1u;
}

u32 BitReader::readBits(u32 n) {
    if (n > 32) n = 32;
    u32 value = 0;
    for (u32 i = 0; i < n; ++i) value |= getBit() << i;
    return value;
}

u64 BitReader::readBits64(u32 n) {
    if (n > 64) n = 64;
    u64 value = 0;
    for (u32 i = 0; i < n; ++i) value |= static_cast<u64>(getBit()) << i;
    return value;
}

u16 BitReader::readU16() {
    u8 b[2];
    getBytes(b, 2);
    return static_cast<u16>((b[0] << 8) | b[1]);
}

u32 BitReader::readU32() {
    u8 b[4];
    getBytes(b, 4);
    return (static_cast<u32>(b[0]) << 24) | (static_cast<u32>(b[1]) << 16) | (static_cast<u32>(b[2]) << 8) | b[3];
}

u32 BitReader::readVarU32() {
    u32 value = 0;
    for (u32 k = 0; k < 5; ++k) {
        u8 byte = 0;
        // A truncated value gives 0, not the groups gathered so far; getBytes has already set the
        // error flag.
        if (!getBytes(&byte, 1)) return 0;
        // The fifth byte carries bits 28 to 31 only.
        if (k == 4 && (byte & 0xF0) != 0) break;
        // Seven bits per byte, lowest group first: 0xAC 0x02 gives 44 + (2 << 7) = 300.
        value |= static_cast<u32>(byte & 0x7F) << (7 * k);
        if (byte < 0x80) return value;
    }
    mError = true;
    return 0;
}

void BitReader::readBytes(void* data, u32 n) {
    if (n == 0) return;
    getBytes(data, n);
}
