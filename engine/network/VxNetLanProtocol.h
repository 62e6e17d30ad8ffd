#pragma once
// The wire format of the twelve messages of the local-network session
// service: six discovery and join messages that travel as datagrams between
// the services' own sockets, and six member messages over the routes
// between members.
//
// Header (8 bytes, big-endian u16 each): size (whole message), checksum
// (CRC-16 of the whole message with this field 0), id (1 to 12), layout
// hash. The body follows in the message's fixed layout and is scrambled
// with the running XOR, seeded from the low bytes of size and layout hash.
// Numbers are big-endian; blocks are a u16 length and that many bytes of the
// sender's in-memory form (ports and nonces little-endian, addresses in
// network order); ids are 64 bytes.

#include "engine/network/VxNetLanSessionRecord.h"

// Every field that any message carries, by the field codes of the layouts.
struct VxNetLanFields {
    bool mLocked;  // 1
    u32 mInfoWords[9];  // 2: the session info words at 12, 20 ... 76
    u32 mAttributeLength;  // 3
    u8 mAttributes[256];  // 4
    u32 mSessionNonce;  // 5
    u32 mSignature;  // 6
    u32 mSearchNonce;  // 7
    bool mSearchFlag;  // 8
    u8 mSlots;  // 9
    VxNetUniqueId mMemberId;  // 10
    char mMemberName[32];  // 11, always terminated after decoding
    u32 mAddressIp;  // 12
    u16 mAddressPort;  // 12
    u16 mPrivatePort;  // 13
    bool mMemberIsPrivate;  // 14
    u32 mMemberIndex;  // 15
    u32 mMemberToken;  // 16
    bool mMemberIsHost;  // 17
    bool mExisting;  // 18
    bool mHostCapable;  // 19
    VxNetUniqueId mHostId;  // 20
    char mHostName[32];  // 21, always terminated after decoding
    u32 mHostAddressIp;  // 22
    u16 mHostAddressPort;  // 22
    bool mHostIsPrivate;  // 23
    u32 mHostIndex;  // 24
    u32 mHostToken;  // 25
    VxNetSessionKey mSessionKey;  // 26
    u32 mCounts[6];  // 27 to 32: members, maximum, private members, private slots,
        //           public members, public slots
    u32 mJoinResult;  // 33
    u32 mKeyHash;  // 34

    VxNetLanFields();
};

class VxNetLanProtocol {
public:
    enum MessageId : u16 {
        MSG_SEARCH_REQUEST = 1,
        MSG_SEARCH_ANSWER = 2,
        MSG_JOIN_REQUEST = 3,
        MSG_JOIN_ANSWER = 4,
        MSG_MEMBER_ADDED = 5,
        MSG_MEMBER_GONE = 6,
        MSG_HOST_CLAIM = 7,
        MSG_LIST_COMPLETE = 8,
        MSG_LOCK_STATE = 9,
        MSG_ATTRIBUTE_REQUEST = 10,
        MSG_ATTRIBUTE_ANSWER = 11,
        MSG_HOST_CAPABLE = 12,
    };
    static constexpr u16 kMessageCount = 12;
    static constexpr u32 kHeaderSize = 8;
    static constexpr u32 kMaxMessageSize = 288;

    enum Result {
        RESULT_OK,
        RESULT_DROPPED,  // too short for its size field, another length, checksum, or an id not taken here
        RESULT_IGNORED,  // size or layout hash not those of the id
        RESULT_MALFORMED,  // a block without its fixed length
    };

    // The message's size and layout hash; 0 for an unknown id.
    static u16 getSize(u16 id);
    static u16 getLayoutHash(u16 id);
    // The protocol signature over the twelve layout hashes.
    static u32 getSignature();
    // The scramble seed of a message: low byte of size XOR low byte of hash.
    static u8 getSeed(u16 size, u16 layoutHash);
    // Discovery messages travel on the sockets (1, 2, 3, 4, 10, 11), member
    // messages over routes (5, 6, 7, 8, 9, 12).
    static bool isDiscoveryMessage(u16 id);
    static bool isMemberMessage(u16 id);

    // Builds the message into out; returns its size, or 0 for an unknown id
    // or too little room.
    static u32 encode(u16 id, const VxNetLanFields& fields, u8* out, u32 capacity);
    // Checks and reads a received message in place (the bytes are changed).
    // `member` selects which ids are taken: member messages or discovery
    // messages. The id is set whenever the header could be read.
    static Result decode(u8* data, u32 length, bool member, u16* outId, VxNetLanFields* out);
};
