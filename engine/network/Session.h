#pragma once
// A session: the group of up to sixteen machines that play as one. It owns
// the session database, the transport with its two standard protocols and
// the connection manager, and embeds the callback table that delivers
// received messages by tag and the tag checker. It sends tagged messages to
// one member, a group or everybody, and remote calls on tag 3.
//
// Targets of send: 0-15 one member; 64 the local member only; 0x80 every
// member; 0x40 with 0x80 or a group mask leaves the local member out; bits
// 8-15 a group mask matched against the members' group bits; 0x10000
// leaves muted members out, 0x20000 restricted ones. Flags: the high 16
// bits choose the protocol slot (0 common, 3 system); 0x10 reliable; the
// low four bits the priority of an unreliable send; 0x100 with 0x10 stamps
// the message with the local member's counter; 0x20 sends on a raw route
// index instead of a member.

#include "engine/core/VxRandom.h"
#include "engine/network/Callback.h"
#include "engine/network/Protocol.h"
#include "engine/network/TagChecker.h"
#include "engine/network/VxNetUniqueId.h"

class cRemoteCall;

namespace nNetwork {

class Connect;
class SessionDatabase;
class Transport;

class SessionDriver : public VxObject {
    VX_DTI_DECLARE(SessionDriver)

public:
    // Driver states.
    static constexpr s32 STATE_NONE = 0;
    static constexpr s32 STATE_IDLE = 1;
    static constexpr s32 STATE_IN_SESSION = 2;
    static constexpr s32 STATE_CREATING = 3;
    static constexpr s32 STATE_SEARCHING = 4;
    static constexpr s32 STATE_JOINING = 5;
    static constexpr s32 STATE_LEAVING = 6;  // leaving or failed
    static constexpr s32 STATE_LOCKING = 9;

    SessionDriver() = default;
    ~SessionDriver() override = default;
    // mState.
    void registerProperties(VxPropertyList* list) override;

    s32 mState = STATE_NONE;
    Session* mpSession = nullptr;
};

class Session : public VxObject, public ProtocolHost {
    VX_DTI_DECLARE(Session)

public:
    // Tags of the engine.
    static constexpr u32 TAG_SERVICE = 1;
    static constexpr u32 TAG_CONNECT = 2;
    static constexpr u32 TAG_RPC = 3;
    // Send flags.
    static constexpr u32 SEND_RELIABLE = 0x10;
    static constexpr u32 SEND_ROUTE = 0x20;
    static constexpr u32 SEND_MEMBER_SEQUENCE = 0x100;
    static constexpr u32 kProtocolShift = 16;
    // Targets.
    static constexpr u32 TARGET_SELF = 64;
    static constexpr u32 TARGET_OTHERS = 0x40;
    static constexpr u32 TARGET_ALL = 0x80;
    static constexpr u32 TARGET_GROUP_MASK = 0xFF00;
    static constexpr u32 TARGET_SKIP_MUTED = 0x10000;
    static constexpr u32 TARGET_SKIP_RESTRICTED = 0x20000;
    // mAttr bits.
    static constexpr u32 ATTR_FAIL_PENDING = 0x1;
    static constexpr u32 ATTR_TAG_CHECKER = 0x4;
    // Protocol slots.
    static constexpr s32 SLOT_COMMON = 0;
    static constexpr s32 SLOT_SYSTEM = 3;

    // Registers the tag-3 handler with the callback table.
    Session();
    // Deletes the database, the connection manager and the transport.
    ~Session() override;

    // mAttr, mUserIndex, mService, mDriver.
    void registerProperties(VxPropertyList* list) override;

    // Takes the block pool; creates the database, the connection manager
    // and the transport with the common protocol in slot 0 (members only,
    // redundancy 1) and the system protocol in slot 3 (anybody, redundancy
    // 0). False when called twice or without a pool.
    virtual bool init(BlockPool* pool);
    // The transport's step.
    virtual void updateTransport();
    // The callback table's step, the connection manager's, then the
    // callback queues' per-frame accounting.
    virtual void updateCallbacks();
    // Writes the remote call into a 1024-byte buffer and sends it reliably
    // on tag 3. False when it does not fit.
    virtual bool sendRpc(u32 target, cRemoteCall* message);
    // The tag-3 handler: a leave closes the sender's route with 0x8001003c;
    // then the tag checker sees the message.
    virtual void onRpc(s32 sender, const void* data, u32 size);

    // See the targets and flags above. False only when the message was
    // offered to a route or the local handler and refused there.
    bool send(const void* data, u32 size, u32 target, u32 flags, u32 tag);
    // Whether the target selects the valid member of that index.
    bool selects(s32 member, u32 target) const;

    // ---- ProtocolHost ----
    BlockPool* getBlockPool() override { return mpBlockPool; }
    Route* getRoute(s32 index) override;
    Member* getMember(s32 index) override;
    // The sender is the member bound to the route; for a local message
    // (route below 0) the local member while in session, else -1.
    bool deliver(u32 tag, s32 route, const void* data, u32 length) override;

    SessionDatabase* getDatabase() const { return mpDatabase; }
    Transport* getTransport() const { return mpTransport; }
    Connect* getConnect() const { return mpConnect; }
    Callback& getCallback() { return mCallback; }
    TagChecker& getTagChecker() { return mTagChecker; }
    VxRandom& getRandom() { return mRandom; }
    const VxNetUniqueId& getSelfId() const { return mSelfId; }
    s32 getDriverState() const { return mDriver.mState; }

    BlockPool* mpBlockPool = nullptr;
    SessionDatabase* mpDatabase = nullptr;
    Transport* mpTransport = nullptr;
    Connect* mpConnect = nullptr;
    u32 mAttr = 2;
    u32 mUserIndex = 0;
    u32 mService = 0;
    VxNetUniqueId mSelfId;
    SessionDriver mDriver;
    Callback mCallback;
    TagChecker mTagChecker;
    VxRandom mRandom;

private:
    bool deliverLocal(const void* data, u32 size, u32 tag, s32 member);
    bool sendToMember(s32 member, const void* data, u32 size, u32 flags, u32 tag, u32 sequence);
};

}  // namespace nNetwork
