#include "engine/network/PacketWriter.h"

#include <cstring>

#include "engine/core/VxCrc.h"
#include "engine/network/BitReader.h"
#include "engine/network/BitWriter.h"

namespace nNetwork {

const char kPacketFormatTag[] = "QelNet-01";
static_assert(sizeof(kPacketFormatTag) == 10, "the format tag has 9 characters");

namespace {

constexpr u32 kKeyBlock = 64;
constexpr u32 kMultiplier = 36969;
constexpr u32 kAddend = 0x2545F491u;

// The CRC register after the key block of a tag xor a pad byte: the same
// for every datagram of the tag, so the last tag's two are kept per thread.
struct KeyBlockCrcs {
    char mTag[kKeyBlock] = {};
    bool mValid = false;
    u32 mInner = 0;
    u32 mOuter = 0;
};

u32 keyBlockCrc(const char* tag, u8 pad) {
    u8 key[kKeyBlock] = {};
    std::memcpy(key, tag, kKeyBlock);
    for (u8& b : key) b = static_cast<u8>(b ^ pad);
    return crc32(key, kKeyBlock, 0xFFFFFFFFu);
}

const KeyBlockCrcs& keyBlockCrcs(const char* formatTag) {
    thread_local KeyBlockCrcs cache;
    char tag[kKeyBlock] = {};
    if (formatTag) std::memcpy(tag, formatTag, strnlen(formatTag, kKeyBlock));
    if (!cache.mValid || std::memcmp(cache.mTag, tag, kKeyBlock) != 0) {
        std::memcpy(cache.mTag, tag, kKeyBlock);
        cache.mInner = keyBlockCrc(tag, 0x36);
        cache.mOuter = keyBlockCrc(tag, 0x5C);
        cache.mValid = true;
    }
    return cache;
}

}  // namespace

u32 packetDigest(const char* formatTag, const u8* data, u32 size) {
    const KeyBlockCrcs& keys = keyBlockCrcs(formatTag);
    const u32 inner = crc32(data, size, keys.mInner);
    const u8 block[20] = {static_cast<u8>(inner), static_cast<u8>(inner >> 8), static_cast<u8>(inner >> 16),
                          static_cast<u8>(inner >> 24)};
    return crc32(block, sizeof(block), keys.mOuter);
}

void packetScramble(u8* data, u32 size) {
    if (size <= 2) return;
    u32 s = (static_cast<u32>(data[0]) + 256u * data[1]) * kMultiplier + kAddend;
    for (u32 i = 2; i < size; ++i) {
        s = (s & 0xFFFFu) * kMultiplier + (s >> 16);
        data[i] = static_cast<u8>(data[i] ^ (s & 0xFF));
    }
}

PacketWriter::PacketWriter(u32 capacity)
    : mCapacity(capacity < kBufferSize ? capacity : kBufferSize),
      mStream(mBuffer, kBufferSize, VxMemoryStream::FLAG_WRITE) {
    // Every byte up to a datagram's end is written before it goes out (the
    // digest, the sub-records, the padding): the buffer is not cleared.
    mDigestPosition = static_cast<s32>(mStream.tell());
    mStream.seek(4 * mDigestCount, VxStream::ORIGIN_CURRENT);
    mPartStart = mStream.tell();
}

u32 PacketWriter::remaining() const {
    const u32 taken = written() + kPadReserve;
    return taken < mCapacity ? mCapacity - taken : 0;
}

u32 PacketWriter::finalize(u32 padValue, const char* formatTag) {
    mPadValue = padValue;
    const u32 end = written();
    const u32 length = (end + 7) & ~7u;
    if (length > mCapacity || mDigestPosition < 0) return 0;
    for (u32 i = 0; end + i < length; ++i) mBuffer[end + i] = static_cast<u8>(padValue >> (8 * (i % 4)));
    const u32 bodyStart = static_cast<u32>(mDigestPosition) + 4 * mDigestCount;
    for (u32 w = 0; w < mDigestCount; ++w) mDigestWords[w] = 0;
    if (mDigestKind == DIGEST_KEYED_CRC)
        mDigestWords[0] = packetDigest(formatTag, mBuffer + bodyStart, length - bodyStart);
    u8* word = mBuffer + mDigestPosition;
    for (u32 w = 0; w < mDigestCount; ++w, word += 4) {
        word[0] = static_cast<u8>(mDigestWords[w] >> 24);
        word[1] = static_cast<u8>(mDigestWords[w] >> 16);
        word[2] = static_cast<u8>(mDigestWords[w] >> 8);
        word[3] = static_cast<u8>(mDigestWords[w]);
    }
    packetScramble(mBuffer, length);
    mStream.seek(length, VxStream::ORIGIN_BEGIN);
    return length;
}

PacketReader::PacketReader(u8* data, u32 length)
    : mpData(data), mLength(data ? length : 0), mStream(data, data ? length : 0, VxMemoryStream::FLAG_READ) {}

bool PacketReader::check(const char* formatTag) {
    const u32 words = 4 * mDigestCount;
    if (mLength < words) return false;
    mStream.seek(0, VxStream::ORIGIN_BEGIN);
    packetScramble(mpData, mLength);
    BitReader reader(&mStream);
    for (u32 w = 0; w < mDigestCount; ++w) mDigestWords[w] = reader.readU32();
    if (reader.hasError()) return false;
    u32 expected[PacketWriter::kMaxDigestWords] = {};
    if (mDigestKind == PacketWriter::DIGEST_KEYED_CRC)
        expected[0] = packetDigest(formatTag, mpData + words, mLength - words);
    for (u32 w = 0; w < mDigestCount; ++w)
        if (mDigestWords[w] != expected[w]) return false;
    return true;
}

}  // namespace nNetwork
