/*
 * Checks the packet format from both ends. A PacketWriter leaves four bytes for the digest, takes
 * the body through a BitWriter, and finalize() pads, digests and scrambles it;
 * PacketReader::check() undoes the scrambling in place and compares the digest. Sub-record headers
 * are reserved ahead of their payload and filled in afterwards, once its length is known. The
 * scrambler and the digest are also compared with slow reference versions written out here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/network/BitReader.h"
#include "engine/network/BitWriter.h"
#include "engine/network/PacketWriter.h"
#include "engine/network/SubRecordHeader.h"
#include "platform/sys/Cpu.h"

namespace packet_test {

using nNetwork::kPacketFormatTag;
using nNetwork::PacketReader;
using nNetwork::PacketWriter;
using nNetwork::SubRecordHeader;

namespace {

// Copies the packet out of the writer's buffer. When finalize() refuses it returns 0, and the
// result is empty.
std::vector<u8> finalized(PacketWriter& w, u32 pad) {
    const u32 n = w.finalize(pad, kPacketFormatTag);
    return std::vector<u8>(w.getData(), w.getData() + n);
}

// Takes the bytes by value because check() unscrambles them in place; the caller's packet stays as
// it was on the wire.
bool checks(std::vector<u8> bytes) {
    PacketReader r(bytes.data(), static_cast<u32>(bytes.size()));
    return r.check(kPacketFormatTag);
}

// Writes one sub-record with the payload; false when the header refuses.
bool writeSubRecord(PacketWriter& w, SubRecordHeader& h, const std::vector<u8>& payload) {
    // The order matters: room for the header first, then the mark from which firstPartLength()
    // measures, then the payload, and the header last. The BitWriter has its own block so that it
    // is gone before the length is taken.
    if (!h.reserve(w)) return false;
    w.markPartStart();
    {
        BitWriter bits(w.getStream());
        bits.writeBytes(payload.data(), static_cast<u32>(payload.size()));
    }
    h.mFirstLength = w.firstPartLength();
    h.mSecondLength = 0;
    return h.write(w);
}

TEST(Packet, SizesAndPadding) {
    struct Case {
        u32 body;
        u32 length;
    };
    // The length is the body plus four digest bytes, rounded up to a multiple of 8. A body of 4
    // fits exactly and gets no padding, while a body of 5 makes 9 and goes to 16.
    for (const Case c : {Case{0, 8}, Case{4, 8}, Case{5, 16}, Case{12, 16}, Case{13, 24}}) {
        PacketWriter w(512);
        const std::vector<u8> body(c.body, 0xAB);
        {
            BitWriter bits(w.getStream());
            bits.writeBytes(body.data(), c.body);
        }
        std::vector<u8> wire = finalized(w, 0x44332211);
        ASSERT_EQ(wire.size(), c.length) << c.body;
        PacketReader r(wire.data(), c.length);
        ASSERT_TRUE(r.check(kPacketFormatTag)) << c.body;
        EXPECT_EQ(r.remaining(), c.length - 4);
        // After the check the bytes are plain: body, then the pad value's
        // bytes least significant first.
        for (u32 i = 0; i < c.body; ++i) EXPECT_EQ(wire[4 + i], 0xAB);
        // The pad value's bytes 0x11, 0x22, 0x33, 0x44 repeat from the end of the body. With a
        // body of 5 the padding starts at byte 9, so byte 12 is 0x44 and byte 13 is 0x11 again.
        for (u32 i = 4 + c.body; i < c.length; ++i) EXPECT_EQ(wire[i], 0x11 * ((i - 4 - c.body) % 4 + 1)) << i;
    }
}

TEST(Packet, AnyChangedByteFailsTheCheck) {
    PacketWriter w(512);
    SubRecordHeader h;
    h.mSource.setKey(0x01020304);
    h.mDestination.setKey(0x0A0B0C0D);
    ASSERT_TRUE(writeSubRecord(w, h, std::vector<u8>(37, 0x5A)));
    const std::vector<u8> wire = finalized(w, 0xCAFEF00D);
    ASSERT_TRUE(checks(wire));
    for (size_t i = 0; i < wire.size(); ++i) {
        // Flips the lowest bit, the highest bit and then all bits of each byte, the digest's own
        // and the padding included. The packet has 4 + 16 + 37 = 57 bytes, padded to 64.
        for (u8 flip : {0x01, 0x80, 0xFF}) {
            std::vector<u8> bad = wire;
            bad[i] ^= flip;
            EXPECT_FALSE(checks(bad)) << i << " " << int(flip);
        }
    }
    EXPECT_FALSE(checks(std::vector<u8>(wire.begin(), wire.end() - 1)));
    EXPECT_FALSE(checks({1, 2, 3}));
    std::vector<u8> otherTag = wire;
    PacketReader r(otherTag.data(), static_cast<u32>(otherTag.size()));
    // The tag goes into the digest, so an intact packet fails under another tag.
    EXPECT_FALSE(r.check("QelNet-02"));
}

TEST(Packet, EqualPayloadsDifferOnTheWire) {
    std::vector<u8> wires[2];
    const u32 pads[2] = {0x12345678, 0x9ABCDEF0};
    for (int k = 0; k < 2; ++k) {
        PacketWriter w(512);
        SubRecordHeader h;
        h.mSource.setKey(7);
        h.mDestination.setKey(9);
        ASSERT_TRUE(writeSubRecord(w, h, std::vector<u8>(5, 0x33)));
        // Digest, header and payload take 25 bytes, so seven bytes of pad value fill the packet to
        // 32. The digest covers them, and its first two bytes seed the keystream, so a different
        // pad value changes more than the padding.
        wires[k] = finalized(w, pads[k]);
        EXPECT_TRUE(checks(wires[k]));
    }
    ASSERT_EQ(wires[0].size(), wires[1].size());
    EXPECT_NE(wires[0], wires[1]);
    EXPECT_NE(std::memcmp(wires[0].data(), wires[1].data(), 4), 0);  // digest words differ
}

// The keystream byte by byte, as the format defines it.
void scrambleByteByByte(u8* data, u32 size) {
    if (size <= 2) return;
    // The first two bytes are the seed and stay as they are. Each step multiplies the low half of
    // the state and adds the high half as carry. With seed bytes 1 and 0 the state starts at
    // 0x254684FA, and byte 2 is xored with 0xD0.
    u32 s = (static_cast<u32>(data[0]) + 256u * data[1]) * 36969u + 0x2545F491u;
    for (u32 i = 2; i < size; ++i) {
        s = (s & 0xFFFFu) * 36969u + (s >> 16);
        data[i] = static_cast<u8>(data[i] ^ (s & 0xFF));
    }
}

TEST(Packet, ScrambleMatchesTheByteByByteKeystream) {
    // Every seed at the lengths around the lanes' edges (too short for
    // lanes, the shortest with lanes, a last lane of one byte, the longest
    // with eight lanes, the shortest with sixteen, sixteen with a last lane
    // of two and of three bytes, a datagram, the writer's buffer, the
    // receiver's longest, and longer), on the processor's own vectors and
    // without the 256-bit ones.
    const u32 sizes[] = {1,   2,   3,   65,  66,  67,  73,  130, 200,  257,  258,
                         259, 273, 275, 290, 384, 385, 416, 768, 1024, 2050, 4099};
    platform::CpuFeatures narrow = platform::cpuFeatures();
    narrow.avx2 = false;
    // A null entry means no override, so the first round runs with the processor's own features.
    const platform::CpuFeatures* const settings[] = {nullptr, &narrow};
    // ASSERT_EQ leaves the test at the first mismatch; the destructor removes the override on that
    // way out too.
    struct Restore {
        ~Restore() { platform::overrideCpuFeaturesForTest(nullptr); }
    } restore;
    for (const platform::CpuFeatures* features : settings) {
        platform::overrideCpuFeaturesForTest(features);
        for (u32 size : sizes) {
            std::vector<u8> bytes(size), lanes, serial;
            for (u32 i = 0; i < size; ++i) bytes[i] = static_cast<u8>(i * 131 + 7);
            // Two seed bytes give 65536 seeds, and a single byte has none to vary. Above 1024
            // bytes only each 251st seed is tried, which makes 262 of them and keeps the run
            // short.
            const u32 seeds = size >= 2 ? 65536 : 1;
            const u32 stride = size > 1024 ? 251 : 1;
            for (u32 seed = 0; seed < seeds; seed += stride) {
                if (size >= 2) {
                    bytes[0] = static_cast<u8>(seed);
                    bytes[1] = static_cast<u8>(seed >> 8);
                }
                lanes = serial = bytes;
                nNetwork::packetScramble(lanes.data(), size);
                scrambleByteByByte(serial.data(), size);
                ASSERT_EQ(lanes, serial) << "size " << size << " seed " << seed << (features ? " narrow" : "");
            }
        }
    }
}

// The digest as the format defines it, a bit at a time: the CRC-32
// register (no inversions) from all ones over the tag's 64-byte key block
// xor 0x36 and the bytes; then from all ones over the key block xor 0x5C,
// that register's four bytes least significant first and sixteen zeros.
u32 digestBitByBit(const char* tag, const u8* data, u32 size) {
    const auto crc = [](u32 c, const u8* p, size_t n) {
        while (n--) {
            c ^= *p++;
            // 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is applied without a branch.
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c;
    };
    u8 inner[64] = {}, outer[64] = {};
    // strnlen stops at 64, so a longer tag cannot run past the key block; a shorter one leaves
    // zeros behind it.
    std::memcpy(inner, tag, strnlen(tag, 64));
    std::memcpy(outer, inner, 64);
    for (u32 i = 0; i < 64; ++i) {
        inner[i] ^= 0x36;
        outer[i] ^= 0x5C;
    }
    const u32 in = crc(crc(0xFFFFFFFFu, inner, 64), data, size);
    // Only the first four bytes are given; the initializer makes the other sixteen zero.
    const u8 block[20] = {static_cast<u8>(in), static_cast<u8>(in >> 8), static_cast<u8>(in >> 16),
                          static_cast<u8>(in >> 24)};
    return crc(crc(0xFFFFFFFFu, outer, 64), block, 20);
}

TEST(Packet, DigestMatchesTheBitByBitDefinition) {
    std::vector<u8> bytes(1100);
    for (u32 i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<u8>(i * 167 + (i >> 7));
    // The two tags alternate, so the kept key registers change each time.
    for (const char* tag : {kPacketFormatTag, "QelNet-02", kPacketFormatTag})
        for (u32 size : {0u, 1u, 4u, 63u, 64u, 76u, 380u, 381u, 1100u})
            EXPECT_EQ(nNetwork::packetDigest(tag, bytes.data(), size), digestBitByBit(tag, bytes.data(), size))
                << tag << " " << size;
}

TEST(Packet, FinalizeRefusesPastTheCapacity) {
    PacketWriter w(16);
    // Seven bytes are kept back for the largest possible padding, so a body that respects
    // remaining() can always be finalized.
    EXPECT_EQ(w.remaining(), 5u);  // 16 - 4 - 7
    {
        BitWriter bits(w.getStream());
        const u8 body[13] = {};
        bits.writeBytes(body, 13);
    }
    // The 13 bytes went in although only 5 were offered. remaining() then stays at 0 instead of
    // wrapping, and finalize() is where the packet is refused.
    EXPECT_EQ(w.remaining(), 0u);
    EXPECT_EQ(w.finalize(0, kPacketFormatTag), 0u);  // 17 bytes pad to 24
}

TEST(SubRecordHeader, RoundTripAndWorkedFields) {
    PacketWriter w(768);
    SubRecordHeader h;
    h.mChannel = 3;
    h.mRecent = true;
    h.mSequence = 0xDEADBEEF;
    u8 id[64] = {};
    for (int i = 0; i < 54; ++i) id[i] = static_cast<u8>(i + 1);
    h.mSource.setId(id);
    // Trailing zeros are not counted in an id's length, so these 64 bytes are sent as 54. getId()
    // puts the zeros back, which the 64-byte comparison below relies on.
    EXPECT_EQ(h.mSource.mIdLength, 54);
    h.mDestination.setKey(0x11223344);
    h.mPathLength = 2;
    h.mHops = 1;
    h.mPath[0] = 4;
    h.mPath[1] = 15;
    // Eight fixed bytes, the source id with its length byte, the destination key, and one byte for
    // each path entry make 69.
    EXPECT_EQ(h.size(), 8u + 55u + 4u + 2u);
    std::vector<u8> payload(300);
    for (u32 i = 0; i < 300; ++i) payload[i] = static_cast<u8>(i);
    ASSERT_TRUE(writeSubRecord(w, h, payload));

    // Read before finalize(), while the bytes are still plain; the first four belong to the
    // digest.
    const u8* plain = w.getData() + 4;
    // Channel 3 in the low bits, 0x08 for a source sent as an id, 0x20 for mRecent, and 0x40 for
    // the ninth bit of the first length.
    EXPECT_EQ(plain[0], 0x03 | 0x08 | 0x20 | 0x40);
    // The path length 2 is in the high four bits and the hop count 1 in the low four.
    EXPECT_EQ(plain[1], 0x21);
    EXPECT_EQ(plain[2], 0x2C);  // 300 = 0x12C: 0x2C and flag 0x40
    EXPECT_EQ(plain[3], 0x00);

    std::vector<u8> wire = finalized(w, 1);
    PacketReader r(wire.data(), static_cast<u32>(wire.size()));
    ASSERT_TRUE(r.check(kPacketFormatTag));
    BitReader bits(r.getStream());
    SubRecordHeader got;
    ASSERT_TRUE(got.read(bits));
    EXPECT_EQ(got.mChannel, 3);
    EXPECT_TRUE(got.mRecent);
    EXPECT_EQ(got.mSequence, 0xDEADBEEFu);
    EXPECT_EQ(got.mFirstLength, 300u);
    EXPECT_EQ(got.mSecondLength, 0u);
    EXPECT_EQ(got.mSource.mIdLength, 54);
    u8 back[64];
    got.mSource.getId(back);
    EXPECT_EQ(std::memcmp(back, id, 64), 0);
    EXPECT_EQ(got.mDestination.mIdLength, 0);
    EXPECT_EQ(got.mDestination.mKey, 0x11223344u);
    EXPECT_EQ(got.mPathLength, 2);
    EXPECT_EQ(got.mHops, 1);
    EXPECT_EQ(got.mPath[1], 15);
    std::vector<u8> body(300);
    bits.readBytes(body.data(), 300);
    EXPECT_FALSE(bits.hasError());
    EXPECT_EQ(body, payload);
}

TEST(SubRecordHeader, AllZeroIdIsSentAsKeyZero) {
    SubRecordHeader::End end;
    end.setKey(5);
    const u8 zero[64] = {};
    end.setId(zero);
    // The key 5 set before must not survive; the end is back to a plain four-byte key.
    EXPECT_EQ(end.mIdLength, 0);
    EXPECT_EQ(end.mKey, 0u);
    EXPECT_EQ(end.size(), 4u);
}

TEST(SubRecordHeader, EmptyOrOversizePartsGiveTheRoomBack) {
    PacketWriter w(768);
    const u32 start = w.written();
    SubRecordHeader h;
    ASSERT_TRUE(h.reserve(w));
    // Both ends are keys and there is no path, so the header takes 8 + 4 + 4 bytes.
    EXPECT_EQ(w.written(), start + 16);
    h.mFirstLength = h.mSecondLength = 0;
    EXPECT_FALSE(h.write(w));
    EXPECT_EQ(w.written(), start);
    // A part's length has nine bits, so 511 is the most it can state. On refusal write() takes
    // back the payload as well as the header's room, and the writer can go on as if nothing had
    // been added.
    EXPECT_FALSE(writeSubRecord(w, h, std::vector<u8>(512, 1)));  // past 511
    EXPECT_EQ(w.written(), start);
    // Too little room for the header itself.
    PacketWriter small(24);
    EXPECT_EQ(small.remaining(), 13u);
    // The header needs 16 bytes and 13 are left, so reserve() refuses before it changes the
    // writer.
    EXPECT_FALSE(h.reserve(small));
    EXPECT_EQ(small.written(), 4u);
}

TEST(SubRecordHeader, MalformedHeadersStopTheReader) {
    struct Case {
        const char* name;
        std::vector<u8> bytes;
    };
    // The bytes are flags, path length and hops, two length bytes and the sequence, eight in all,
    // then source, destination and path. The first case has only seven. In the last one 0xF0
    // announces 15 path entries, but a single byte follows the two keys.
    const Case cases[] = {
        {"short fixed part", {0x00, 0x00, 0x05, 0x00, 0, 0, 0}},
        {"source key cut", {0x00, 0x00, 0x05, 0x00, 0, 0, 0, 1, 0xAA, 0xBB}},
        {"id length 0", {0x08, 0x00, 0x05, 0x00, 0, 0, 0, 1, 0x00, 0, 0, 0, 0}},
        {"id length 65", {0x08, 0x00, 0x05, 0x00, 0, 0, 0, 1, 65, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"id runs past the end", {0x10, 0x00, 0x05, 0x00, 0, 0, 0, 1, 0, 0, 0, 1, 10, 1, 2}},
        {"path runs past the end", {0x00, 0xF0, 0x05, 0x00, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 4}},
    };
    for (const Case& c : cases) {
        std::vector<u8> bytes = c.bytes;
        VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        BitReader bits(&s);
        SubRecordHeader h;
        EXPECT_FALSE(h.read(bits)) << c.name;
    }
}

}  // namespace

}  // namespace packet_test
