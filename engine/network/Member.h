#pragma once
// One member of a session: the local node or another. The session database
// keeps sixteen, by member index; the session fills and clears them. The
// transport maps relay paths to routes through mRouteIndex, and the
// standard protocol keeps the per-member message counter here.

#include "engine/core/VxObject.h"
#include "engine/network/VxNetUniqueId.h"

namespace nNetwork {

class Member : public VxObject {
    VX_DTI_DECLARE(Member)

public:
    // State bits.
    static constexpr u16 FLAG_SELF = 0x01;
    static constexpr u16 FLAG_ENTRY = 0x02;
    static constexpr u16 FLAG_MATCH = 0x04;
    static constexpr u16 FLAG_TERMINATE = 0x08;
    static constexpr u16 FLAG_MUTE = 0x10;
    static constexpr u16 FLAG_TALKING = 0x20;
    static constexpr u16 FLAG_RESTRICT = 0x40;
    static constexpr u64 kTalkingHold = 250;
    static constexpr u64 kNotNew = ~0ull;
    static constexpr u32 kNameSize = 64;

    Member() { clear(); }
    ~Member() override = default;

    // Id, Tag, RouteIndex, the state bits (Self, Entry, Match, Terminate,
    // Mute, Talking, Restrict), GROUP, Newbie, Name, Valid, Host, Private.
    void registerProperties(VxPropertyList* list) override;

    // Back to the initial values, unique id cleared.
    void clear();

    template <u16 Bit>
    bool getFlag() const {
        return (mFlags & Bit) != 0;
    }
    template <u16 Bit>
    void setFlag(bool on) {
        mFlags = static_cast<u16>(on ? (mFlags | Bit) : (mFlags & ~Bit));
    }
    // Reads true while the network clock is below the deadline set by the
    // last write of true (now + 250 ms).
    bool getTalking() const;
    void setTalking(bool on);
    // True only while the network clock still reads the value it had when
    // true was written, and the slot is valid.
    bool getNewbie() const;
    void setNewbie(bool on);
    u32 getGroup() const { return mGroup; }
    void setGroup(u32 group) { mGroup = static_cast<u16>(group); }
    const char* getName() const { return mName; }
    // At most 63 characters are kept; the rest of the 64 bytes are zero.
    void setName(const char* name);
    // The local member's counter, one up (atomically); returns the new value.
    u32 nextTag() { return __atomic_add_fetch(&mTag, 1u, __ATOMIC_SEQ_CST); }

    u32 mId;
    u32 mTag;
    s32 mRouteIndex;
    u16 mFlags;
    u16 mGroup;
    u64 mTalkingDeadline;
    u64 mJoinTime;
    char mName[kNameSize];
    bool mValid;
    VxNetUniqueId mUniqueId;
    bool mHost;
    bool mPrivate;
};

}  // namespace nNetwork
