/*
 * Reads and writes big-endian fields in memory that the caller attaches; nothing is allocated
 * here. Writes append at mDataLength, while reads take from the front and move the remainder down,
 * so fields come out in the order they went in. A write that does not fit is dropped without a
 * report, whereas a read that fails answers false. Scrambling and the checksum are bounded by
 * mBufferSize, not by mDataLength.
 */
#include "engine/network/VxNetBuffer.h"

#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/network/VxNetUniqueId.h"

namespace {

// Entry i is the CRC of the single byte i, highest bit first, with polynomial 0x1021. For i = 1,
// seven shifts turn 0x0100 into 0x8000 and the eighth shifts the bit out, leaving 0x1021.
struct Crc16Table {
    u16 entries[256];
    constexpr Crc16Table() : entries() {
        for (u32 i = 0; i < 256; ++i) {
            u16 crc = static_cast<u16>(i << 8);
            for (int k = 0; k < 8; ++k) crc = static_cast<u16>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
            entries[i] = crc;
        }
    }
};
constexpr Crc16Table kCrc16;

}  // namespace

// Starts at 0xFFFF with no final inversion, so empty input gives 0xFFFF. One zero byte gives
// 0xFF00 ^ entries[0xFF] = 0xFF00 ^ 0x1EF0 = 0xE1F0.
u16 vxNetCrc16(const void* data, u32 size) {
    const u8* p = static_cast<const u8*>(data);
    u16 crc = 0xFFFF;
    for (u32 i = 0; i < size; ++i) crc = static_cast<u16>((crc << 8) ^ kCrc16.entries[((crc >> 8) ^ p[i]) & 0xFF]);
    return crc;
}

void VxNetBuffer::registerProperties(VxPropertyList* list) {
    VxNetObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mBufferSize", &mBufferSize);
    list->addMember<VX_TYPE_U32>(this, "mDataLength", &mDataLength);
}

void VxNetBuffer::attachClear(void* memory, u32 size) {
    mData = static_cast<u8*>(memory);
    mBufferSize = memory ? size : 0;
    mDataLength = 0;
    if (mData) std::memset(mData, 0, mBufferSize);
}

// Only the bytes are zeroed; mDataLength stays, so the buffer then holds the same amount of data,
// all zero.
void VxNetBuffer::clear() {
    if (mData) std::memset(mData, 0, mBufferSize);
}

// The memory's present bytes count as data, ready for the read functions; attachClear instead
// wipes them for writing.
void VxNetBuffer::attachFull(void* memory, u32 size) {
    mData = static_cast<u8*>(memory);
    mBufferSize = memory ? size : 0;
    mDataLength = mBufferSize;
}

s32 VxNetBuffer::copyOut(void* destination, u32 size) const {
    if (!mData || !destination || size < mDataLength) return -1;
    if (mDataLength == 0) return 0;
    std::memcpy(destination, mData, mDataLength);
    return static_cast<s32>(mDataLength);
}

s32 VxNetBuffer::setData(const void* source, u32 size) {
    if (!mData || !source || size > mBufferSize) return -1;
    // Returns before the length is set, so a zero size leaves the existing data in place. copyFrom
    // therefore handles an empty source itself.
    if (size == 0) return 0;
    std::memmove(mData, source, size);
    mDataLength = size;
    return static_cast<s32>(mDataLength);
}

s32 VxNetBuffer::copyFrom(const VxNetBuffer& other) {
    if (!other.mData) return -1;
    if (other.mDataLength == 0) {
        if (!mData) return -1;
        mDataLength = 0;
        return 0;
    }
    return setData(other.mData, other.mDataLength);
}

bool VxNetBuffer::equals(const VxNetBuffer& other) const {
    if (!mData || !other.mData || mDataLength != other.mDataLength) return false;
    return mDataLength == 0 || std::memcmp(mData, other.mData, mDataLength) == 0;
}

// Each output byte is the input xored with the output before it, starting from the seed: seed 0x10
// over 01 02 gives 11 13.
void VxNetBuffer::scramble(u8 seed, u32 offset, u32 size) {
    if (!mData || offset > mBufferSize) return;
    // The offset was checked first, so the subtraction cannot wrap, and after the clamp offset +
    // size cannot either.
    if (size > mBufferSize - offset) size = mBufferSize - offset;
    u8 x = seed;
    for (u32 i = offset; i < offset + size; ++i) {
        x ^= mData[i];
        mData[i] = x;
    }
}

void VxNetBuffer::unscramble(u8 seed, u32 size) {
    if (!mData) return;
    if (size > mBufferSize) size = mBufferSize;
    u8 x = seed;
    for (u32 i = 0; i < size; ++i) {
        // The scrambled byte is saved before it is overwritten because it is the key for the next
        // one: seed 0x10 over 11 13 gives back 01 02. The chain always starts at byte 0.
        const u8 c = mData[i];
        mData[i] = x ^ c;
        x = c;
    }
}

u16 VxNetBuffer::checksum(u32 size) const {
    if (!mData) return 0xFFFF;
    return vxNetCrc16(mData, size < mBufferSize ? size : mBufferSize);
}

// ---- Writes ----

void VxNetBuffer::writeU8(u8 v) {
    if (!hasRoom(1)) return;
    mData[mDataLength++] = v;
}

void VxNetBuffer::writeBool(bool v) { writeU8(v ? 1 : 0); }

void VxNetBuffer::writeU16(u16 v) {
    if (!hasRoom(2)) return;
    mData[mDataLength++] = static_cast<u8>(v >> 8);
    mData[mDataLength++] = static_cast<u8>(v);
}

void VxNetBuffer::writeU32(u32 v) {
    if (!hasRoom(4)) return;
    for (int shift = 24; shift >= 0; shift -= 8) mData[mDataLength++] = static_cast<u8>(v >> shift);
}

void VxNetBuffer::writeBlock(const void* data, u32 size) {
    // The size limit comes first, so 2 + size cannot wrap. Room for prefix and body is tested
    // together, so a prefix is not left without its body.
    if (size > 0xFFFF || (!data && size > 0) || !hasRoom(2 + size)) return;
    writeU16(static_cast<u16>(size));
    if (size > 0) std::memcpy(mData + mDataLength, data, size);
    mDataLength += size;
}

void VxNetBuffer::writeId(const VxNetUniqueId& id) {
    if (!hasRoom(VxNetUniqueId::kSize)) return;
    std::memcpy(mData + mDataLength, id.getBytes(), VxNetUniqueId::kSize);
    mDataLength += VxNetUniqueId::kSize;
}

// ---- Reads ----

void VxNetBuffer::consume(u32 size) {
    // The caller must have checked that size is at most mDataLength, or the subtraction wraps. The
    // ranges can overlap, hence memmove; each read costs a move of all remaining bytes.
    std::memmove(mData, mData + size, mDataLength - size);
    mDataLength -= size;
}

bool VxNetBuffer::readU8(u8* out) {
    if (!mData || mDataLength < 1) return false;
    if (out) *out = mData[0];
    consume(1);
    return true;
}

bool VxNetBuffer::readBool(bool* out) {
    u8 v = 0;
    const bool ok = readU8(&v);
    // A failed read stores false, unlike readU8, which leaves the output alone.
    if (out) *out = ok && v != 0;
    return ok;
}

bool VxNetBuffer::readU16(u16* out) {
    if (!mData || mDataLength < 2) return false;
    if (out) *out = static_cast<u16>((mData[0] << 8) | mData[1]);
    consume(2);
    return true;
}

bool VxNetBuffer::readU32(u32* out) {
    if (!mData || mDataLength < 4) return false;
    if (out) {
        *out = (static_cast<u32>(mData[0]) << 24) | (static_cast<u32>(mData[1]) << 16) |
            (static_cast<u32>(mData[2]) << 8) | mData[3];
    }
    consume(4);
    return true;
}

bool VxNetBuffer::readU32OrZero(u32* out) {
    if (readU32(out)) return true;
    if (out) *out = 0;
    return false;
}

bool VxNetBuffer::readBlock(Block* block) {
    if (!block) return false;
    u16 n = 0;
    if (!readU16(&n)) {
        block->mSize = 0;
        return false;
    }
    // The length prefix is already consumed here, so after this failure the buffer starts at the
    // block's body, not at a new field.
    if (n > mDataLength || n > block->mCapacity || (!block->mpData && n > 0)) {
        block->mSize = 0;
        return false;
    }
    if (n > 0) std::memcpy(block->mpData, mData, n);
    consume(n);
    block->mSize = n;
    return true;
}

bool VxNetBuffer::readId(VxNetUniqueId* out) {
    if (!mData || mDataLength < VxNetUniqueId::kSize) return false;
    // A null out skips the id. If the id refuses the bytes, they stay in the buffer.
    if (out && out->setData(mData, VxNetUniqueId::kSize) != static_cast<s32>(VxNetUniqueId::kSize)) return false;
    consume(VxNetUniqueId::kSize);
    return true;
}
