#pragma once
// The tag checker lets the remaining members compare what they last saw of
// a member that has left: its message counter (the member's Tag). When a
// member leaves here, an entry of a 42-entry ring records its index, key
// and counter, and every other member is asked what it saw (RpcSyncReq);
// a member asked about someone still present here keeps the question and
// answers (RpcSyncAns) once that member has left here too. Answers raise
// the entry's highest counter. Keys that no entry knows go to the route-key
// history, so that a route with such a key is refused later.

#include "engine/network/cRemoteCall.h"

namespace nNetwork {

class Session;

class TagChecker : public VxObject {
    VX_DTI_DECLARE(TagChecker)

public:
    static constexpr u32 kEntries = 42;
    static constexpr u32 kMembers = 16;
    static constexpr u32 kAllMembers = 128;

    struct Entry {
        s32 mMember;  // -1 empty
        u32 mId;
        u32 mTag;
        u32 mHighest;
        u32 mAsked;  // member bits
        u32 mAnswered;
    };

    // Member index, member Id and counter, u32 each, most significant byte
    // first. A member index above 15 is refused.
    class RpcSyncReq : public cRemoteCall {
        VX_DTI_DECLARE(RpcSyncReq)

    public:
        RpcSyncReq() = default;
        ~RpcSyncReq() override = default;
        bool write(BitWriter& bits) override;
        bool read(BitReader& bits) override;

        u32 mMember = 0;
        u32 mId = 0;
        u32 mTag = 0;
    };

    class RpcSyncAns : public RpcSyncReq {
        VX_DTI_DECLARE(RpcSyncAns)

    public:
        RpcSyncAns() = default;
        ~RpcSyncAns() override = default;
    };

    TagChecker() = default;
    // Gives the entries' block back.
    ~TagChecker() override;

    // mActive, mTarget, mNext, mEntryCount.
    void registerProperties(VxPropertyList* list) override;

    void setSession(Session* session) { mpSession = session; }
    // Takes a block of the session's pool for the entries; nothing when
    // active, without a session or without a free block.
    void start();
    // Gives the block back; inactive.
    void reset();
    // Member index left (not the local member).
    void onMemberLeave(s32 index);
    // A remote call from the member of that index; the two of this class
    // are handled, anything else is ignored.
    void onRpc(s32 sender, cRemoteCall* message);

    // Entry i of the ring, or null when not started.
    const Entry* getEntry(u32 i) const { return mEntries && i < mEntryCount ? &mEntries[i] : nullptr; }
    u32 getPendingAnswer(u32 member) const { return member < kMembers ? mPendingAnswer[member] : 0; }

    bool mActive = false;
    u32 mTarget = kAllMembers;
    u32 mNext = 0;
    Session* mpSession = nullptr;
    Entry* mEntries = nullptr;
    u32 mEntryCount = 0;
    u32 mPendingAnswer[kMembers] = {};

private:
    Entry* findEntry(u32 id);
    void answer(s32 to, u32 member, u32 id, u32 tag);
};

}  // namespace nNetwork
