/*
 * Encodes and decodes the fixed-size messages of the local network protocol from tables of field
 * codes. Each message id has a field list, from which its size, its layout hash and an overall
 * signature are computed at compile time. encode writes a header of size, checksum, id and hash,
 * then the fields through writeField, scrambles the body and fills in the checksum last. decode
 * undoes this in reverse: it checks the header and checksum first, then unscrambles and hands each
 * field code to readField. writeField and readField must agree case by case, since nothing on the
 * wire names a field.
 */
#include "engine/network/VxNetLanProtocol.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/network/VxNetBuffer.h"

namespace {

// The code selects a case in writeField and readField. wireSize must equal the number of bytes
// that case writes, or encode returns 0 for messages with the field.
struct Field {
    u8 code;
    u16 wireSize;
};

struct Layout {
    const Field* fields;
    u32 count;
};

// Field lists in wire order (wire size includes a block's length prefix).
constexpr Field kSearchRequest[] = {{7, 4}, {8, 1}, {9, 1}, {12, 8}, {13, 4}, {34, 4}};
// Code 2 stands nine times, once for each info word; the running infoIndex tells the repeats
// apart.
constexpr Field kSearchAnswer[] = {{20, 64}, {7, 4},  {26, 14}, {27, 4}, {28, 4}, {29, 4}, {30, 4},
                                   {31, 4},  {32, 4}, {21, 34}, {2, 4},  {2, 4},  {2, 4},  {2, 4},
                                   {2, 4},   {2, 4},  {2, 4},   {2, 4},  {2, 4}};
constexpr Field kJoinRequest[] = {{9, 1}, {14, 1}, {11, 34}, {10, 64}, {12, 8}, {13, 4}, {5, 4}, {6, 4}};
// The body adds up to 128 bytes: seven 4-byte values are 28, two flags 2, the name 34, the id 64
// and the address block 8 would be 136 with the header.
constexpr Field kJoinAnswer[] = {{33, 4}, {15, 4}, {16, 4},  {14, 1},  {24, 4},
                                 {25, 4}, {23, 1}, {21, 34}, {20, 64}, {22, 8}};
constexpr Field kMemberAdded[] = {{18, 1}, {15, 4}, {16, 4}, {14, 1}, {11, 34}, {10, 64}, {12, 8}};
constexpr Field kMemberGone[] = {{15, 4}, {16, 4}, {10, 64}};
constexpr Field kHostClaim[] = {{17, 1}, {26, 14}};
constexpr Field kLockState[] = {{1, 1}};
constexpr Field kAttributeRequest[] = {{7, 4}, {12, 8}, {13, 4}};
// The attribute block takes 258 bytes: a 2-byte length and the whole 256-byte array, however much
// of it is in use.
constexpr Field kAttributeAnswer[] = {{7, 4}, {26, 14}, {3, 4}, {4, 258}};
constexpr Field kHostCapable[] = {{19, 1}};

template <size_t N>
constexpr Layout layoutOf(const Field (&f)[N]) {
    return Layout{f, static_cast<u32>(N)};
}

// Indexed by message id, so the order here must follow the ids. Entry 0 is a placeholder because
// ids begin at 1.
constexpr Layout kLayouts[VxNetLanProtocol::kMessageCount + 1] = {
    {nullptr, 0},          layoutOf(kSearchRequest),    layoutOf(kSearchAnswer),    layoutOf(kJoinRequest),
    layoutOf(kJoinAnswer), layoutOf(kMemberAdded),      layoutOf(kMemberGone),      layoutOf(kHostClaim),
    {nullptr, 0},  // list complete: header only
    layoutOf(kLockState),  layoutOf(kAttributeRequest), layoutOf(kAttributeAnswer), layoutOf(kHostCapable),
};

struct Tables {
    u16 size[VxNetLanProtocol::kMessageCount + 1];
    u16 hash[VxNetLanProtocol::kMessageCount + 1];
    u32 signature;

    constexpr Tables() : size(), hash(), signature(0) {
        for (u16 id = 1; id <= VxNetLanProtocol::kMessageCount; ++id) {
            u32 s = VxNetLanProtocol::kHeaderSize;
            u32 h = id;
            for (u32 i = 0; i < kLayouts[id].count; ++i) {
                // The hash starts from the id and covers the codes and their order, not the wire
                // sizes. Message 9 with the single code 1 gives 9 * 37 + 1 = 334. Swapping two
                // neighbouring fields with different codes changes the hash although the size
                // stays the same.
                h = (h * 37 + kLayouts[id].fields[i].code) % 65536;
                s += kLayouts[id].fields[i].wireSize;
            }
            size[id] = static_cast<u16>(s);
            hash[id] = static_cast<u16>(h);
            // Folds in each hash, high byte first, wrapping at 32 bits; 334 adds 1 and then 78. A
            // changed hash therefore feeds into the signature of the whole protocol.
            signature = (signature * 37 + (h >> 8)) * 37 + (h & 0xFF);
        }
    }
};
constexpr Tables kTables;

// These pin the wire sizes, so a change to a field list that alters a size stops the build.
// Message 1, for example, is 8 + 4 + 1 + 1 + 8 + 4 + 4 = 30.
static_assert(kTables.size[1] == 30 && kTables.size[2] == 184 && kTables.size[3] == 128 && kTables.size[4] == 136);
static_assert(kTables.size[5] == 124 && kTables.size[6] == 80 && kTables.size[7] == 23 && kTables.size[8] == 8);
static_assert(kTables.size[9] == 9 && kTables.size[10] == 24 && kTables.size[11] == 288 && kTables.size[12] == 9);

// In-memory forms of the small blocks.
void packAddress(u8 out[6], u32 ip, u16 port) {
    // The address is copied as it lies in memory, and the port goes low byte first, unlike the
    // big-endian integers of VxNetBuffer: port 0x1234 becomes 34 12.
    std::memcpy(out, &ip, 4);
    out[4] = static_cast<u8>(port);
    out[5] = static_cast<u8>(port >> 8);
}

void unpackAddress(const u8 in[6], u32* ip, u16* port) {
    std::memcpy(ip, in, 4);
    *port = static_cast<u16>(in[4] | (in[5] << 8));
}

void packKey(u8 out[12], const VxNetSessionKey& key) {
    // Twelve bytes: the nonce in little-endian order, the address as it lies in memory, the port
    // low byte first and two zero bytes.
    writeLE32(out, key.mNonce);
    std::memcpy(out + 4, &key.mHostIp, 4);
    out[8] = static_cast<u8>(key.mHostPort);
    out[9] = static_cast<u8>(key.mHostPort >> 8);
    out[10] = 0;
    out[11] = 0;
}

void unpackKey(const u8 in[12], VxNetSessionKey* key) {
    key->mNonce = readLE32(in);
    std::memcpy(&key->mHostIp, in + 4, 4);
    key->mHostPort = static_cast<u16>(in[8] | (in[9] << 8));
    // The last two bytes received are ignored, so a decoded key has 0 here whatever was sent.
    key->mReserved = 0;
}

void writeName(VxNetBuffer& b, const char* name) {
    char text[32];
    // Copies all 32 bytes whatever the string length, so name must point to an array of at least
    // that size. At most 31 characters survive, as the last byte becomes the terminator.
    std::memcpy(text, name, sizeof text);
    text[31] = '\0';
    b.writeBlock(text, sizeof text);
}

// Valid for codes 27 to 32 only, which map to counts 0 to 5.
u32* countField(VxNetLanFields& f, u8 code) { return &f.mCounts[code - 27]; }

void writeField(VxNetBuffer& b, const VxNetLanFields& f, u8 code, u32* infoIndex) {
    u8 block[12];
    switch (code) {
        case 1: b.writeBool(f.mLocked); break;
        // Advances on each code 2, so the words go out in array order; the remainder keeps the
        // index below 9.
        case 2: b.writeU32(f.mInfoWords[(*infoIndex)++ % 9]); break;
        case 3: b.writeU32(f.mAttributeLength); break;
        case 4: b.writeBlock(f.mAttributes, sizeof f.mAttributes); break;
        case 5: b.writeU32(f.mSessionNonce); break;
        case 6: b.writeU32(f.mSignature); break;
        case 7: b.writeU32(f.mSearchNonce); break;
        case 8: b.writeBool(f.mSearchFlag); break;
        case 9: b.writeU8(f.mSlots); break;
        case 10: b.writeId(f.mMemberId); break;
        case 11: writeName(b, f.mMemberName); break;
        case 12:
            packAddress(block, f.mAddressIp, f.mAddressPort);
            b.writeBlock(block, 6);
            break;
        case 13:
            block[0] = static_cast<u8>(f.mPrivatePort);
            block[1] = static_cast<u8>(f.mPrivatePort >> 8);
            b.writeBlock(block, 2);
            break;
        case 14: b.writeBool(f.mMemberIsPrivate); break;
        case 15: b.writeU32(f.mMemberIndex); break;
        case 16: b.writeU32(f.mMemberToken); break;
        case 17: b.writeBool(f.mMemberIsHost); break;
        case 18: b.writeBool(f.mExisting); break;
        case 19: b.writeBool(f.mHostCapable); break;
        case 20: b.writeId(f.mHostId); break;
        case 21: writeName(b, f.mHostName); break;
        case 22:
            packAddress(block, f.mHostAddressIp, f.mHostAddressPort);
            b.writeBlock(block, 6);
            break;
        case 23: b.writeBool(f.mHostIsPrivate); break;
        case 24: b.writeU32(f.mHostIndex); break;
        case 25: b.writeU32(f.mHostToken); break;
        case 26:
            packKey(block, f.mSessionKey);
            b.writeBlock(block, 12);
            break;
        case 27:
        case 28:
        case 29:
        case 30:
        case 31:
        case 32: b.writeU32(f.mCounts[code - 27]); break;
        case 33: b.writeU32(f.mJoinResult); break;
        case 34: b.writeU32(f.mKeyHash); break;
        // An unknown code writes nothing, which encode notices because the message comes out too
        // short.
        default: break;
    }
}

// A block of exactly `size` bytes into out.
bool readFixedBlock(VxNetBuffer& b, void* out, u32 size) {
    VxNetBuffer::Block block = {out, size, 0};
    // A length prefix above size leaves mSize at 0 and a smaller one leaves it below size, so only
    // an exact match passes. After a short block, out may already be partly overwritten.
    return b.readBlock(&block) && block.mSize == size;
}

bool readName(VxNetBuffer& b, char* name) {
    if (!readFixedBlock(b, name, 32)) return false;
    // The sender's last byte is not relied on; the name is terminated here in any case.
    name[31] = '\0';
    return true;
}

// Reads what the same code wrote in writeField. False makes decode report the message as
// malformed.
bool readField(VxNetBuffer& b, VxNetLanFields& f, u8 code, u32* infoIndex) {
    u8 block[12];
    switch (code) {
        case 1: return b.readBool(&f.mLocked);
        case 2: return b.readU32(&f.mInfoWords[(*infoIndex)++ % 9]);
        case 3: return b.readU32(&f.mAttributeLength);
        case 4: return readFixedBlock(b, f.mAttributes, sizeof f.mAttributes);
        case 5: return b.readU32(&f.mSessionNonce);
        case 6: return b.readU32(&f.mSignature);
        case 7: return b.readU32(&f.mSearchNonce);
        case 8: return b.readBool(&f.mSearchFlag);
        case 9: return b.readU8(&f.mSlots);
        case 10: return b.readId(&f.mMemberId);
        case 11: return readName(b, f.mMemberName);
        case 12:
            if (!readFixedBlock(b, block, 6)) return false;
            unpackAddress(block, &f.mAddressIp, &f.mAddressPort);
            return true;
        case 13:
            if (!readFixedBlock(b, block, 2)) return false;
            f.mPrivatePort = static_cast<u16>(block[0] | (block[1] << 8));
            return true;
        case 14: return b.readBool(&f.mMemberIsPrivate);
        case 15: return b.readU32(&f.mMemberIndex);
        case 16: return b.readU32(&f.mMemberToken);
        case 17: return b.readBool(&f.mMemberIsHost);
        case 18: return b.readBool(&f.mExisting);
        case 19: return b.readBool(&f.mHostCapable);
        case 20: return b.readId(&f.mHostId);
        case 21: return readName(b, f.mHostName);
        case 22:
            if (!readFixedBlock(b, block, 6)) return false;
            unpackAddress(block, &f.mHostAddressIp, &f.mHostAddressPort);
            return true;
        case 23: return b.readBool(&f.mHostIsPrivate);
        case 24: return b.readU32(&f.mHostIndex);
        case 25: return b.readU32(&f.mHostToken);
        case 26:
            if (!readFixedBlock(b, block, 12)) return false;
            unpackKey(block, &f.mSessionKey);
            return true;
        case 27:
        case 28:
        case 29:
        case 30:
        case 31:
        case 32: return b.readU32(countField(f, code));
        // Unlike the reads around it, this one sets the value to 0 when too few bytes remain.
        case 33: return b.readU32OrZero(&f.mJoinResult);
        case 34: return b.readU32(&f.mKeyHash);
        default: return false;
    }
}

}  // namespace

// Everything starts at zero because decode sets only the fields in the message's own layout; the
// others keep the value they had before.
VxNetLanFields::VxNetLanFields()
    : mLocked(false), mInfoWords(), mAttributeLength(0), mAttributes(), mSessionNonce(0), mSignature(0),
      mSearchNonce(0), mSearchFlag(false), mSlots(0), mMemberName(), mAddressIp(0), mAddressPort(0), mPrivatePort(0),
      mMemberIsPrivate(false), mMemberIndex(0), mMemberToken(0), mMemberIsHost(false), mExisting(false),
      mHostCapable(false), mHostName(), mHostAddressIp(0), mHostAddressPort(0), mHostIsPrivate(false), mHostIndex(0),
      mHostToken(0), mSessionKey(), mCounts(), mJoinResult(0), mKeyHash(0) {}

// Size 0 stands for an id without a layout, and encode relies on that to refuse it.
u16 VxNetLanProtocol::getSize(u16 id) { return id >= 1 && id <= kMessageCount ? kTables.size[id] : 0; }

u16 VxNetLanProtocol::getLayoutHash(u16 id) { return id >= 1 && id <= kMessageCount ? kTables.hash[id] : 0; }

u32 VxNetLanProtocol::getSignature() { return kTables.signature; }

// Both ends derive the seed from header values, so it is not sent. For message 9, size 9 and hash
// 0x14E give 0x47, and a body byte of 1 goes out as 0x46.
u8 VxNetLanProtocol::getSeed(u16 size, u16 layoutHash) { return static_cast<u8>((size ^ layoutHash) & 0xFF); }

bool VxNetLanProtocol::isDiscoveryMessage(u16 id) {
    return id == MSG_SEARCH_REQUEST || id == MSG_SEARCH_ANSWER || id == MSG_JOIN_REQUEST || id == MSG_JOIN_ANSWER ||
        id == MSG_ATTRIBUTE_REQUEST || id == MSG_ATTRIBUTE_ANSWER;
}

// Shares no id with isDiscoveryMessage, so decode accepts a given message on one kind of channel
// only.
bool VxNetLanProtocol::isMemberMessage(u16 id) {
    return id == MSG_MEMBER_ADDED || id == MSG_MEMBER_GONE || id == MSG_HOST_CLAIM || id == MSG_LIST_COMPLETE ||
        id == MSG_LOCK_STATE || id == MSG_HOST_CAPABLE;
}

u32 VxNetLanProtocol::encode(u16 id, const VxNetLanFields& fields, u8* out, u32 capacity) {
    const u16 size = getSize(id);
    if (size == 0 || !out || capacity < size) return 0;
    const u16 hash = getLayoutHash(id);
    VxNetBuffer b;
    b.setThreadSafe(false);
    // Attached with the message size, not the capacity, so no write can go past the end of the
    // message.
    b.attachClear(out, size);
    b.writeU16(size);
    // Holds the place of the checksum, which is computed with these two bytes at zero.
    b.writeU16(0);
    b.writeU16(id);
    b.writeU16(hash);
    u32 infoIndex = 0;
    for (u32 i = 0; i < kLayouts[id].count; ++i) writeField(b, fields, kLayouts[id].fields[i].code, &infoIndex);
    // Catches a write that did not fit or a code that wrote nothing. By then out has been partly
    // written, so its content is of no use when the result is 0.
    if (b.mDataLength != size) return 0;
    // The header stays plain, as the receiver needs its size and hash to work out the seed.
    b.scramble(getSeed(size, hash), kHeaderSize, size - kHeaderSize);
    // Taken after scrambling, so decode can verify the bytes as received before it unscrambles
    // them.
    const u16 crc = b.checksum(size);
    out[2] = static_cast<u8>(crc >> 8);
    out[3] = static_cast<u8>(crc);
    return size;
}

// Works in place: the checksum is zeroed and reading shifts the bytes, so data no longer holds the
// message afterwards. member selects which of the two id sets is accepted.
VxNetLanProtocol::Result VxNetLanProtocol::decode(u8* data, u32 length, bool member, u16* outId, VxNetLanFields* out) {
    if (outId) *outId = 0;
    if (!data || length < kHeaderSize) return RESULT_DROPPED;
    const u16 size = static_cast<u16>((data[0] << 8) | data[1]);
    const u16 received = static_cast<u16>((data[2] << 8) | data[3]);
    const u16 id = static_cast<u16>((data[4] << 8) | data[5]);
    const u16 hash = static_cast<u16>((data[6] << 8) | data[7]);
    // Set before the checks, so the caller gets the claimed id even for a message that is dropped.
    if (outId) *outId = id;
    // One datagram carries exactly one message.
    if (size < kHeaderSize || length != size) return RESULT_DROPPED;
    // Zeroed as they were when encode computed the checksum.
    data[2] = 0;
    data[3] = 0;
    if (vxNetCrc16(data, size) != received) return RESULT_DROPPED;
    if (member ? !isMemberMessage(id) : !isDiscoveryMessage(id)) return RESULT_DROPPED;
    // An intact message whose size or layout differs from this build's is ignored rather than
    // dropped, so the caller can tell the two apart.
    if (size != getSize(id) || hash != getLayoutHash(id)) return RESULT_IGNORED;

    VxNetBuffer b;
    b.setThreadSafe(false);
    b.attachFull(data, size);
    // Consumes the four header words so that mData begins at the body, where unscramble starts.
    b.readU16(nullptr);
    b.readU16(nullptr);
    b.readU16(nullptr);
    b.readU16(nullptr);
    b.unscramble(getSeed(size, hash), b.mDataLength);
    // Without an output the fields are not read, so OK then covers the header and checksum only.
    if (!out) return RESULT_OK;
    u32 infoIndex = 0;
    // A failure part way leaves the fields read so far in out, so the caller should use them only
    // after RESULT_OK.
    for (u32 i = 0; i < kLayouts[id].count; ++i)
        if (!readField(b, *out, kLayouts[id].fields[i].code, &infoIndex)) return RESULT_MALFORMED;
    return b.mDataLength == 0 ? RESULT_OK : RESULT_MALFORMED;
}
