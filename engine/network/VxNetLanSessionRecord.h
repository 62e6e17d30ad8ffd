#pragma once
// The records of the local-network session service: the session record
// that the listener and the search results carry, the session key, the
// public member info, the member description and route block, the search
// parameters and results. In-memory records; the wire carries their fields
// one by one (VxNetLanProtocol).

#include "engine/network/VxNetUniqueId.h"

struct VxNetSessionKey {
    u32 mNonce;  // random, non-zero
    u32 mHostIp;  // network order
    u16 mHostPort;  // the host's private port
    u16 mReserved;
};

inline bool operator==(const VxNetSessionKey& a, const VxNetSessionKey& b) {
    return a.mNonce == b.mNonce && a.mHostIp == b.mHostIp && a.mHostPort == b.mHostPort;
}

struct VxNetLanSessionRecord {
    static constexpr u32 kInfoSize = 80;
    static constexpr u32 kAttributeSize = 256;

    u8 mInfo[kInfoSize];  // from the creator; the service reads its words at 12, 20 ... 76
    u8 mAttributes[kAttributeSize];
    s32 mAttributeLength;
    s32 mMemberNum;
    s32 mMaxMembers;  // at most 16
    s32 mPrivateMembers;
    s32 mPrivateSlots;
    s32 mPublicMembers;
    s32 mPublicSlots;  // mMaxMembers - mPrivateSlots
    VxNetSessionKey mSessionKey;
};

// Session attributes as the creator gives them.
struct VxNetSessionAttributes {
    u8 mData[VxNetLanSessionRecord::kAttributeSize];
    s32 mLength;
};

// What the listener learns of a member.
struct VxNetMemberInfo {
    s32 mValid;
    VxNetUniqueId mId;
    char mName[32];
    u8 mReserved;
    u8 mIsHost;
    u8 mIsPrivate;
};

// A member as it is added to the table.
struct VxNetMemberDesc {
    s32 mIndex;  // -1: not yet assigned
    u8 mIsLocal;
    u8 mIsHost;
    u8 mHostCapable;
    u8 mExisting;  // already in the session when the local machine joined
    u8 mIsPrivate;
    u32 mToken;  // random non-zero, from the host
    VxNetUniqueId mId;
    VxNetSessionKey mSessionKey;  // of the session the member belongs to
    u32 mIp;  // network order
    u16 mP2pPort;
    u16 mPrivatePort;
    char mName[32];  // the member's unique-id text
};

// Where the transport route to a member stands.
enum class VxNetRouteState : u8 {
    None = 0,
    Requested = 1,  // asked of the layer above, not open yet
    Open = 2,
};

// The transport route to a member, which the layer above opens.
struct VxNetRouteBlock {
    u32 mIp;  // the member's
    u16 mP2pPort;  // the member's
    u16 mLocalP2pPort;
    s32 mHandle;  // of the route request
    s32 mRoute;  // -1: none
    VxNetRouteState mRouteState;
};

struct VxNetLanSearchFilter {
    s32 mKey;  // 0 to 7: the info word at 20 + 8 * key
    s32 mOperator;  // 1 ==, 2 !=, 3 >, 4 >=, 5 <, 6 <= (unsigned)
    u32 mReserved;
    u32 mValue;
};

struct VxNetLanSearchParams {
    static constexpr s32 kMaxFilters = 8;
    u8 mReserved[20];
    s32 mFilterNum;
    VxNetLanSearchFilter mFilters[kMaxFilters];
};

struct VxNetLanSearchResult {
    VxNetLanSessionRecord mRecord;
    char mSessionName[32];
    VxNetUniqueId mHostId;
};

struct VxNetLanSearchResults {
    static constexpr s32 kCapacity = 32;
    s32 mCount;
    VxNetLanSearchResult mResults[kCapacity];
};

struct VxNetLanMembers {
    static constexpr s32 kCapacity = 16;
    s32 mCount;
    VxNetMemberInfo mMembers[kCapacity];
};
