/*
 * Checks a LAN message codec from both ends. A filled set of fields is encoded and decoded again
 * for ids 1 to 12, and the sizes and layout hashes behind them are compared with values worked out
 * by hand. Messages the encoder would not produce are assembled byte by byte through a small
 * framing helper, so that a test can break one rule while the checksum still holds. The decoder's
 * answers then show which rule stopped each one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/network/VxNetBuffer.h"
#include "engine/network/VxNetLanProtocol.h"

namespace protocol_test {

using P = VxNetLanProtocol;

namespace {

// A message with any header and body, scrambled and checked the way the
// protocol does it.
std::vector<u8> frame(u16 id, u16 hash, const std::vector<u8>& body, u16 sizeField = 0) {
    std::vector<u8> m(8 + body.size());
    // Zero means the real length. Another value is written as it stands and also goes into the
    // seed, so the message is consistent with its own false size.
    const u16 size = sizeField ? sizeField : static_cast<u16>(m.size());
    // The header is 8 bytes, big-endian: size at 0, checksum at 2, id at 4, layout hash at 6.
    m[0] = u8(size >> 8), m[1] = u8(size), m[4] = u8(id >> 8), m[5] = u8(id), m[6] = u8(hash >> 8), m[7] = u8(hash);
    if (!body.empty()) std::memcpy(m.data() + 8, body.data(), body.size());
    VxNetBuffer b;
    b.attachFull(m.data(), static_cast<u32>(m.size()));
    // Starts at offset 8, so the header stays readable; the size and hash in it are what the seed
    // is made from.
    b.scramble(P::getSeed(size, hash), 8, static_cast<u32>(body.size()));
    // The order matters: the checksum covers the scrambled body, and bytes 2 and 3 are still zero
    // while it is computed.
    const u16 crc = vxNetCrc16(m.data(), static_cast<u32>(m.size()));
    m[2] = u8(crc >> 8), m[3] = u8(crc);
    return m;
}

// Related fields get different values, such as ports 40000, 40001 and 40002, so that a swap
// between them shows after a round trip.
VxNetLanFields sample() {
    VxNetLanFields f;
    f.mLocked = true;
    for (u32 k = 0; k < 9; ++k) f.mInfoWords[k] = 0x1000 + k;
    f.mAttributeLength = 3;
    std::memcpy(f.mAttributes, "abc", 3);
    f.mSessionNonce = 0xAABBCCDD;
    f.mSignature = P::getSignature();
    f.mSearchNonce = 77;
    f.mSearchFlag = true;
    f.mSlots = 1;
    // The same eight bytes written in hex give the member name below: 127 is 7F, and the last two
    // are 01 and 02.
    const u8 value[8] = {127, 0, 0, 1, 0, 0, 1, 2};
    f.mMemberId.set(1, value, 8);
    std::strcpy(f.mMemberName, "7F00000100000102");
    // The lowest byte is the first octet: 0x7F, 0, 0, 1 stands for 127.0.0.1.
    f.mAddressIp = 0x0100007F;
    f.mAddressPort = 40000;
    f.mPrivatePort = 40001;
    f.mMemberIsPrivate = true;
    f.mMemberIndex = 3;
    f.mMemberToken = 0x12345678;
    f.mMemberIsHost = true;
    f.mExisting = true;
    f.mHostCapable = true;
    f.mHostId.set(1, value, 8);
    std::strcpy(f.mHostName, "host");
    f.mHostAddressIp = 0x0200007F;
    f.mHostAddressPort = 40002;
    f.mHostIsPrivate = true;
    f.mHostIndex = 0;
    f.mHostToken = 99;
    f.mSessionKey = VxNetSessionKey{0xCAFE, 0x0100007F, 50000, 0};
    for (u32 i = 0; i < 6; ++i) f.mCounts[i] = i + 1;
    f.mJoinResult = 0x80050384;
    f.mKeyHash = 0x01020304;
    return f;
}

}  // namespace

TEST(VxNetLanProtocolTest, SizesHashesAndSignature) {
    // Indexed by id. Ids start at 1, so entry 0 is a filler and its expected size is 0, as for the
    // unknown id 13.
    const u16 sizes[13] = {0, 30, 184, 128, 136, 124, 80, 23, 8, 9, 24, 288, 9};
    for (u16 id = 0; id <= 12; ++id) EXPECT_EQ(P::getSize(id), sizes[id]) << id;
    EXPECT_EQ(P::getSize(13), 0);
    // hash = id, then hash * 37 + code per field, modulo 65536.
    EXPECT_EQ(P::getLayoutHash(8), 8);
    EXPECT_EQ(P::getLayoutHash(9), 9 * 37 + 1);
    EXPECT_EQ(P::getLayoutHash(12), 12 * 37 + 19);
    // 7 * 37 + 17 is 276, and 276 * 37 + 26 is 10238, which is still below the modulus.
    EXPECT_EQ(P::getLayoutHash(7), ((7 * 37 + 17) * 37 + 26) % 65536);
    u32 s = 0;
    for (u16 id = 1; id <= 12; ++id) {
        const u16 h = P::getLayoutHash(id);
        // Folds in the high byte of each hash, then the low one, in id order; the u32 wraps on
        // overflow. A changed layout hash therefore changes the signature too.
        s = (s * 37 + (h >> 8)) * 37 + (h & 0xFF);
    }
    EXPECT_EQ(P::getSignature(), s);
    // The low byte of the size is combined with the low byte of the hash, giving 0x62; the 0x12
    // has no effect.
    EXPECT_EQ(P::getSeed(0x1234, 0x0056), 0x34 ^ 0x56);
}

TEST(VxNetLanProtocolTest, EveryMessageRoundTrips) {
    const VxNetLanFields in = sample();
    for (u16 id = 1; id <= 12; ++id) {
        u8 message[P::kMaxMessageSize];
        ASSERT_EQ(P::encode(id, in, message, sizeof message), P::getSize(id)) << id;
        EXPECT_EQ(message[4], 0);
        EXPECT_EQ(message[5], id);
        // The decoder has to be told which way the message came in, and it refuses an id that does
        // not belong to that way.
        const bool member = P::isMemberMessage(id);
        VxNetLanFields out;
        u16 got = 0;
        ASSERT_EQ(P::decode(message, P::getSize(id), member, &got, &out), P::RESULT_OK) << id;
        EXPECT_EQ(got, id);
    }
    // Field by field for the widest messages.
    u8 message[P::kMaxMessageSize];
    VxNetLanFields out;
    P::encode(P::MSG_SEARCH_ANSWER, in, message, sizeof message);
    ASSERT_EQ(P::decode(message, 184, false, nullptr, &out), P::RESULT_OK);
    EXPECT_TRUE(out.mHostId.sameAs(in.mHostId));
    EXPECT_EQ(out.mSearchNonce, 77u);
    EXPECT_TRUE(out.mSessionKey == in.mSessionKey);
    EXPECT_EQ(out.mCounts[5], 6u);
    EXPECT_STREQ(out.mHostName, "host");
    EXPECT_EQ(out.mInfoWords[8], 0x1008u);

    P::encode(P::MSG_JOIN_REQUEST, in, message, sizeof message);
    // Copied before decoding, so the check of the raw bytes below does not depend on what decode
    // does to its buffer.
    std::vector<u8> plain(message, message + 128);
    VxNetLanFields join;
    ASSERT_EQ(P::decode(message, 128, false, nullptr, &join), P::RESULT_OK);
    EXPECT_STREQ(join.mMemberName, "7F00000100000102");
    EXPECT_EQ(join.mAddressIp, 0x0100007Fu);
    EXPECT_EQ(join.mAddressPort, 40000);
    EXPECT_EQ(join.mPrivatePort, 40001);
    EXPECT_EQ(join.mSessionNonce, 0xAABBCCDDu);
    EXPECT_TRUE(join.mMemberIsPrivate);
    // The address block: the octets in network order, the port little-endian.
    VxNetBuffer body;
    body.attachFull(plain.data() + 8, 120);
    // The buffer begins after the header, so 120 bytes are left of 128. The seed still needs the
    // full size and the hash of id 3.
    body.unscramble(P::getSeed(128, P::getLayoutHash(3)), 120);
    const u8 block[8] = {0, 6, 127, 0, 0, 1, u8(40000 & 0xFF), u8(40000 >> 8)};
    // Past the header come two single bytes, a name block of 2 + 32 and an id of 64, which puts
    // the address block at offset 108. Its length is 6, four octets and a port; 40000 is 0x9C40,
    // stored as 40 9C.
    EXPECT_EQ(std::memcmp(plain.data() + 8 + 1 + 1 + 34 + 64, block, 8), 0);

    P::encode(P::MSG_ATTRIBUTE_ANSWER, in, message, sizeof message);
    VxNetLanFields attributes;
    // The message is 288 bytes however few attribute bytes are in use; the length of 3 travels
    // with it.
    ASSERT_EQ(P::decode(message, 288, false, nullptr, &attributes), P::RESULT_OK);
    EXPECT_EQ(attributes.mAttributeLength, 3u);
    EXPECT_EQ(std::memcmp(attributes.mAttributes, "abc", 3), 0);

    EXPECT_EQ(P::encode(13, in, message, sizeof message), 0u);
    // One byte less than the message needs gives 0, not a cut-off message.
    EXPECT_EQ(P::encode(P::MSG_ATTRIBUTE_ANSWER, in, message, 287), 0u);
}

TEST(VxNetLanProtocolTest, BadMessagesAreRefused) {
    const VxNetLanFields in = sample();
    u8 good[P::kMaxMessageSize];
    // The untouched copy is restored before each change, so every refusal has a single cause.
    const u32 size = P::encode(P::MSG_SEARCH_REQUEST, in, good, sizeof good);
    u8 m[P::kMaxMessageSize];
    VxNetLanFields out;

    std::memcpy(m, good, size);
    m[12] ^= 0x40;  // a changed body byte
    EXPECT_EQ(P::decode(m, size, false, nullptr, &out), P::RESULT_DROPPED);
    std::memcpy(m, good, size);
    EXPECT_EQ(P::decode(m, size - 1, false, nullptr, &out), P::RESULT_DROPPED);  // shorter than its size field
    std::memcpy(m, good, size);
    m[size] = 0;
    EXPECT_EQ(P::decode(m, size + 1, false, nullptr, &out), P::RESULT_DROPPED);  // one message per datagram
    std::memcpy(m, good, size);
    EXPECT_EQ(P::decode(m, size, true, nullptr, &out), P::RESULT_DROPPED);  // a discovery id over a route
    EXPECT_EQ(P::decode(nullptr, 30, false, nullptr, &out), P::RESULT_DROPPED);
    // One byte short of a whole header.
    EXPECT_EQ(P::decode(m, 7, false, nullptr, &out), P::RESULT_DROPPED);

    // A member message on a socket.
    P::encode(P::MSG_MEMBER_GONE, in, m, sizeof m);
    u16 id = 0;
    // The message itself is intact and is refused for the way it came in. The id is reported even
    // so.
    EXPECT_EQ(P::decode(m, 80, false, &id, &out), P::RESULT_DROPPED);
    EXPECT_EQ(id, P::MSG_MEMBER_GONE);

    // Valid checksums over the wrong layout hash or size.
    std::vector<u8> body(22, 0);
    // The helper seeds and checksums with the altered hash as well, so the comparison of the hash
    // is what fails.
    std::vector<u8> wrongHash = frame(1, P::getLayoutHash(1) ^ 1, body);
    EXPECT_EQ(P::decode(wrongHash.data(), 30, false, nullptr, &out), P::RESULT_IGNORED);
    // 8 + 30 gives 38, which agrees with the size field but not with the 30 bytes that id 1 must
    // have.
    std::vector<u8> wrongSize = frame(1, P::getLayoutHash(1), std::vector<u8>(30, 0));
    EXPECT_EQ(P::decode(wrongSize.data(), 38, false, nullptr, &out), P::RESULT_IGNORED);
    std::vector<u8> tiny = frame(1, P::getLayoutHash(1), {}, 4);  // a size field below the header
    EXPECT_EQ(P::decode(tiny.data(), 8, false, nullptr, &out), P::RESULT_DROPPED);

    // A block whose length is not the layout's.
    std::vector<u8> shortBlock = {0, 0, 0, 1, 1, 1, 0, 4, 127, 0, 0, 1, 0x10, 0x20, 0, 2, 0x30, 0x40, 0, 0, 0, 0};
    // Size, hash and checksum are all right here, so decoding gets as far as the body and reports
    // a different result.
    std::vector<u8> bad = frame(1, P::getLayoutHash(1), shortBlock);
    EXPECT_EQ(P::decode(bad.data(), 30, false, nullptr, &out), P::RESULT_MALFORMED);
}

TEST(VxNetLanProtocolTest, ReceivedNamesAreTerminated) {
    // Message 9 has no name; message 6 and 5 carry ids and names: build a
    // member-added message whose name block has no terminating zero.
    std::vector<u8> body;
    body.push_back(1);  // existing
    for (u8 b : {0, 0, 0, 2}) body.push_back(b);  // index
    for (u8 b : {0, 0, 0, 9}) body.push_back(b);  // token
    body.push_back(0);  // private
    body.push_back(0), body.push_back(32);  // name block
    for (int i = 0; i < 32; ++i) body.push_back('N');
    for (int i = 0; i < 64; ++i) body.push_back(i == 0 ? 1 : 0);  // id
    for (u8 b : {0, 6, 127, 0, 0, 1, 0x10, 0x27}) body.push_back(b);  // address block
    std::vector<u8> m = frame(5, P::getLayoutHash(5), body);
    // 1 + 4 + 4 + 1 + 34 + 64 + 8 is 116, plus the header. A slip in the hand-built body would
    // show here before it confuses the decode.
    ASSERT_EQ(m.size(), 124u);
    VxNetLanFields out;
    ASSERT_EQ(P::decode(m.data(), 124, true, nullptr, &out), P::RESULT_OK);
    // All 32 characters were filled, and the last one gives way to the terminating zero.
    EXPECT_EQ(std::strlen(out.mMemberName), 31u);
    EXPECT_EQ(out.mMemberIndex, 2u);
    // The port is little-endian, unlike the index and token above: 10 27 reads as 0x2710, or
    // 10000.
    EXPECT_EQ(out.mAddressPort, 0x2710);
}

}  // namespace protocol_test
