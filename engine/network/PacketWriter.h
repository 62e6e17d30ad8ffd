#pragma once
// The datagram format of the network layer: a keyed 32-bit digest word, the
// sub-records back to back, and padding to a multiple of 8 bytes, with every
// byte after the first two scrambled by a keystream seeded from those two.
//
// Constants of the format, the same in every program that talks to another:
//  - the format tag "QelNet-01", zero-padded to the 64-byte digest key;
//  - the keystream multiplier M = 36969 (a 16-bit multiply-with-carry
//    multiplier) and addend A = 0x2545F491: s = (b0 + 256 * b1) * M + A, then
//    per byte s = (s & 0xFFFF) * M + (s >> 16), byte ^= s & 0xFF.
// The digest is of the HMAC shape with CRC-32 (0xEDB88320, register
// 0xFFFFFFFF, no final inversion) in place of the hash: inner = CRC over
// (key ^ 0x36 pad, body), outer = CRC over (key ^ 0x5C pad, inner as 4 bytes
// least significant first, 16 zero bytes).

#include "engine/base/VxTypes.h"
#include "engine/core/VxMemoryStream.h"

namespace nNetwork {

// The format tag of this system.
extern const char kPacketFormatTag[];

// The keyed digest over the bytes with the tag.
u32 packetDigest(const char* formatTag, const u8* data, u32 size);
// Scrambles (or descrambles: the same operation) bytes 2 .. size - 1 with
// the keystream seeded from bytes 0 and 1.
void packetScramble(u8* data, u32 size);

// Builds one datagram; one on the stack per datagram.
class PacketWriter {
public:
    static constexpr u32 kBufferSize = 768;
    static constexpr u32 kMaxDigestWords = 5;
    static constexpr u32 kPadReserve = 7;
    static constexpr u8 DIGEST_KEYED_CRC = 1;

    // An empty datagram with its digest word reserved; the capacity is at
    // most the buffer's 768 bytes.
    explicit PacketWriter(u32 capacity);
    PacketWriter(const PacketWriter&) = delete;
    PacketWriter& operator=(const PacketWriter&) = delete;

    // Room left for a sub-record, keeping 7 bytes for the worst-case
    // padding; 0 when the datagram is full.
    u32 remaining() const;
    u32 used() const { return written() + kPadReserve; }
    u32 written() const { return mStream.tell(); }
    u32 getCapacity() const { return mCapacity; }
    // Changes the capacity (at most the buffer's 768 bytes), for example to
    // bound one sub-record; returns the one before.
    u32 setCapacity(u32 capacity) {
        const u32 before = mCapacity;
        mCapacity = capacity < kBufferSize ? capacity : kBufferSize;
        return before;
    }

    // Where a sub-record's payload begins, and the bytes written since.
    void markPartStart() { mPartStart = mStream.tell(); }
    u32 firstPartLength() const { return mStream.tell() - mPartStart; }

    // Pads with the bytes of the pad value (least significant first,
    // repeating), stores the digest, scrambles. Returns the datagram's
    // length (the buffer up to it), 0 when it would not fit the capacity.
    u32 finalize(u32 padValue, const char* formatTag);

    // The stream the sub-records are written to.
    VxMemoryStream* getStream() { return &mStream; }
    const u8* getData() const { return mBuffer; }

private:
    alignas(16) u8 mBuffer[kBufferSize];
    u32 mDigestWords[kMaxDigestWords] = {};
    u32 mDigestCount = 1;
    u8 mDigestKind = DIGEST_KEYED_CRC;
    s32 mDigestPosition = -1;
    u32 mCapacity;
    u32 mPadValue = 0;
    VxMemoryStream mStream;
    u32 mPartStart = 0;
};

// Reads one received datagram in place; one on the stack per datagram.
class PacketReader {
public:
    PacketReader(u8* data, u32 length);
    PacketReader(const PacketReader&) = delete;
    PacketReader& operator=(const PacketReader&) = delete;

    u32 remaining() const { return mLength > mStream.tell() ? mLength - mStream.tell() : 0; }
    u32 getLength() const { return mLength; }
    VxMemoryStream* getStream() { return &mStream; }
    u8* getData() const { return mpData; }

    // Descrambles the bytes in place and verifies the digest word(s). True
    // when every word matches; the reader then stands at the first
    // sub-record. A datagram shorter than its digest words fails.
    bool check(const char* formatTag);

private:
    u8* mpData;
    u32 mLength;
    u32 mDigestCount = 1;
    u8 mDigestKind = PacketWriter::DIGEST_KEYED_CRC;
    u32 mDigestWords[PacketWriter::kMaxDigestWords] = {};
    VxMemoryStream mStream;
};

}  // namespace nNetwork
