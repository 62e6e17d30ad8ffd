#pragma once
// A session: the group of up to sixteen machines that play as one. It owns
// the session database, the transport with its two standard protocols and
// the connection manager; it embeds the session driver (the state machine
// over the local-network session service), the callback table that delivers
// received messages by tag and the tag checker. It offers host, search,
// join and leave, tagged sends to one member, a group or everybody, remote
// calls on tag 3, and sixteen listener slots through which the game learns
// of every session event.
//
// Targets of send: 0-15 one member; 64 the local member only; 0x80 every
// member; 0x40 with 0x80 or a group mask leaves the local member out; bits
// 8-15 a group mask matched against the members' group bits; 0x10000
// leaves muted members out, 0x20000 restricted ones. Flags: the high 16
// bits choose the protocol slot (0 common, 3 system); 0x10 reliable; the
// low four bits the priority of an unreliable send; 0x100 with 0x10 stamps
// the message with the local member's counter; 0x20 sends on a raw route
// index instead of a member.
//
// Driver states: 0 no service; 1 idle; 2 in session; 3 creating (host);
// 4 searching; 5 joining; 6 leaving or failed; 9 locking. A request in the
// wrong state answers false and changes nothing. The service's events name
// member indexes (0-15) and result indexes (0-31); others are ignored.

#include "engine/core/VxNetObject.h"
#include "engine/core/VxRandom.h"
#include "engine/network/Callback.h"
#include "engine/network/Protocol.h"
#include "engine/network/TagChecker.h"
#include "engine/network/VxNetSessionService.h"
#include "engine/network/VxNetUniqueId.h"

class cRemoteCall;
class VxNetLanSession;

namespace nNetwork {

class Connect;
class Match;
class Member;
class Session;
class SessionDatabase;
class Transport;

// What the game (and the shared memory) learns of a session. Every
// operation is empty by default.
class SessionListener : public VxObject {
    VX_DTI_DECLARE(SessionListener)

public:
    SessionListener() = default;
    ~SessionListener() override = default;

    virtual void onClose() {}
    virtual void onSessionEnd(const VxNetFatal* failure) { (void)failure; }
    virtual void onMemberJoin(s32 index, const VxNetMemberInfo* info) { (void)index, (void)info; }
    virtual void onMemberLeave(s32 index, const VxNetMemberInfo* info) { (void)index, (void)info; }
    virtual void onMemberFlag(Member* member, s32 index, u32 value) { (void)member, (void)index, (void)value; }
    virtual void onHostChange(s32 index, u32 extra) { (void)index, (void)extra; }
    virtual void onSearchResult(const VxNetLanSearchResults* results) { (void)results; }
    virtual void onHost(bool success, const VxNetFatal* failure) { (void)success, (void)failure; }
    virtual void onSearch(bool success, const VxNetFatal* failure) { (void)success, (void)failure; }
    virtual void onJoin(bool success, const VxNetFatal* failure) { (void)success, (void)failure; }
    virtual void onLock(bool success, bool locked, const VxNetFatal* failure) {
        (void)success, (void)locked, (void)failure;
    }
    virtual void onMatchList() {}
    virtual void onTerminateList() {}
    virtual void onFlagSet() {}
    virtual void onFlagCleared() {}
    virtual void onRequestDone(u32 value) { (void)value; }
};

// The state machine over the session service, and the service's listener.
class SessionDriver : public VxObject, public VxNetSessionServiceListener {
    VX_DTI_DECLARE(SessionDriver)

public:
    static constexpr s32 STATE_NONE = 0;
    static constexpr s32 STATE_IDLE = 1;
    static constexpr s32 STATE_IN_SESSION = 2;
    static constexpr s32 STATE_CREATING = 3;
    static constexpr s32 STATE_SEARCHING = 4;
    static constexpr s32 STATE_JOINING = 5;
    static constexpr s32 STATE_LEAVING = 6;  // leaving or failed
    static constexpr s32 STATE_LOCKING = 9;
    static constexpr u32 kInfoSize = 80;
    static constexpr u64 kLeaveDelayMs = 200;
    static constexpr s32 kLeaveFrames = 10;

    SessionDriver();
    ~SessionDriver() override = default;
    // mState, mCanHost, mpDriver.
    void registerProperties(VxPropertyList* list) override;

    // Attaches the service when there is none (state 0 only); false when
    // none could be had. State 1.
    bool open();
    // The driver's per-frame step (host capability, the service's update,
    // the leave deadline, the close once everything has wound down).
    void step();

    // ---- Session service listener ----
    void onServiceClosed() override;
    void onServiceFailed(const VxNetFatal& record) override;
    void onMemberJoined(s32 index, const VxNetMemberInfo& info) override;
    void onMemberLeft(s32 index, const VxNetMemberInfo& info) override;
    void onHostChanged(s32 index, const VxNetMemberInfo& info) override;
    void onLockChanged(bool locked) override;
    void onSearchResults(const VxNetLanSearchResults& results) override;
    void onSearchResultAttributes(s32 index, const VxNetSessionAttributes& attributes) override;
    void onSearchResultTime(s32 index, const u64* milliseconds) override;
    void openRoute(s32* handle, const VxNetUniqueId& id, VxNetRouteBlock* block, s32* route) override;
    void sendToRoute(s32 route, const void* data, u32 size) override;
    void closeRoute(s32 route) override;
    void onCreated(u32 sequence, s32 index, const VxNetMemberInfo& info, const VxNetLanSessionRecord& record) override;
    void onCreateFailed(u32 sequence, const VxNetFatal& record) override;
    void onSearchDone(u32 sequence) override;
    void onSearchFailed(u32 sequence, const VxNetFatal& record) override;
    void onJoined(u32 sequence, s32 index, const VxNetMemberInfo& info, const VxNetLanSessionRecord& record) override;
    void onJoinFailed(u32 sequence, const VxNetFatal& record) override;
    void onLeft(u32 sequence) override;
    void onLockDone(u32 sequence, bool locked) override;
    void onLockFailed(u32 sequence, const VxNetFatal& record) override;

    s32 mState = STATE_NONE;
    bool mServiceFailed = false;
    bool mLeaveIssued = false;
    bool mCanHost = true;
    bool mCanHostApplied = true;
    Session* mpSession = nullptr;
    VxNetLanSession* mpDriver = nullptr;
    u32 mRequest = 0;
    u8 mConfig[kInfoSize] = {};
    VxNetSessionAttributes mAttribute = {};
    s32 mMaxMembers = 8;
    s32 mPrivateSlots = 4;
    s32 mSearchCapacity = 8;
    s32 mSearchOptions = 0;
    // The four transfer limits the game gives its session, in bytes, kept
    // for the transport's configuration.
    u32 mTransferLimits[4] = {};
    VxNetLanSearchParams mSearchFilter = {};
    VxNetLanSessionRecord mJoinTarget = {};
    u64 mLeaveDeadline = 0;
    s32 mLeaveCountdown = 0;
    s32 mRouteHandle = 0;

private:
    // A completion's failure into mLastError and to the network system.
    void complete(const VxNetFatal* record);
    void joinedOrCreated(s32 index, const VxNetMemberInfo& info);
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
    static constexpr u32 kListeners = 16;
    static constexpr u32 kNameSize = 64;

    // Registers the tag-3 handler and the driver's tag-1 handler.
    Session();
    // Closes, then deletes the database, the connection manager and the
    // transport.
    ~Session() override;

    // mAttr, mUserIndex, mService, mDriver.
    void registerProperties(VxPropertyList* list) override;

    // Takes the block pool; creates the database, the connection manager,
    // the match object and the transport with the common protocol in slot 0 (members only,
    // redundancy 1) and the system protocol in slot 3 (anybody, redundancy
    // 0). False when called twice or without a pool.
    virtual bool init(BlockPool* pool);
    // One look at the sockets of the session service and of the peer
    // channel for what is waiting (their receives this frame ask the system
    // only where something is), the driver's step, then the match object's.
    virtual void updateDriver();
    // The transport's step.
    virtual void updateTransport();
    // The callback table's step, the connection manager's, then the
    // callback queues' per-frame accounting.
    virtual void updateCallbacks();
    // Every ten minutes from the network system; nothing here.
    virtual void onPeriodic() {}
    // Writes the remote call into a 1024-byte buffer and sends it reliably
    // on tag 3. False when it does not fit.
    virtual bool sendRpc(u32 target, cRemoteCall* message);
    // The tag-3 handler: a leave closes the sender's route with 0x8001003c;
    // then the match object and the tag checker see the message.
    virtual void onRpc(s32 sender, const void* data, u32 size);

    // ---- Requests ----
    // The network system's active user, any service, then the driver's open.
    bool prepare();
    bool host();
    void setAttribute(const VxNetSessionAttributes& attribute);
    void setConfig(const u8* info);
    void setSearchFilter(const VxNetLanSearchParams& filter);
    bool startSearch();
    // Result i of the last search becomes the join target; false (target
    // unchanged) for an index outside the current results.
    bool selectSearchResult(s32 i);
    bool join();
    // Locked, the session takes no new member; unlocked, it is found and
    // joined again.
    bool lock(bool locked = true);
    bool leave();
    // The changed parts of the name go to every route; the name becomes the
    // database's local name and, in session, the local member's.
    void setSelfName(const char* name);
    // Null and a listener already there are accepted; false when all 16
    // slots are taken.
    bool addListener(SessionListener* listener);
    void removeListener(SessionListener* listener);
    // Back to driver state 0: the service deleted, every route dropped, the
    // peer channel deleted, the database reset, every listener told.
    void close();

    // See the targets and flags above. False only when the message was
    // offered to a route or the local handler and refused there. A message
    // to another member leaves with the transport's next step (the network
    // system's update), or at once after a flush.
    bool send(const void* data, u32 size, u32 target, u32 flags, u32 tag);
    // Sends what the routes hold now rather than at the next update, within
    // each route's pacing (see Transport::flush): a caller that has sent a
    // message and waits for the answer need not wait for the next frame. On
    // the thread that updates the network system, between its updates: a
    // receive handler's answer already leaves with the same update's
    // transport step.
    void flush();
    // Whether the target selects the valid member of that index.
    bool selects(s32 member, u32 target) const;

    // Calls fn on every listener, over a copy of the slots taken first;
    // nothing while the driver is leaving.
    template <class F>
    void notify(F fn) {
        if (mDriver.mState == SessionDriver::STATE_LEAVING) return;
        notifyAlways(fn);
    }
    template <class F>
    void notifyAlways(F fn) {
        SessionListener* copy[kListeners];
        for (u32 i = 0; i < kListeners; ++i) copy[i] = mListener[i];
        for (SessionListener* l : copy)
            if (l) fn(l);
    }

    // ---- ProtocolHost ----
    BlockPool* getBlockPool() override { return mpBlockPool; }
    Route* getRoute(s32 index) override;
    Member* getMember(s32 index) override;
    // The sender is the member bound to the route; for a local message
    // (route below 0) the local member while in session, else -1.
    bool deliver(u32 tag, s32 route, const void* data, u32 length) override;
    bool isInSession() override;
    u32 getSelfKey() override;
    s32 getSelfIndex() override;
    u64 getNetworkTime() override;

    SessionDatabase* getDatabase() const { return mpDatabase; }
    Transport* getTransport() const { return mpTransport; }
    Connect* getConnect() const { return mpConnect; }
    Match* getMatch() const { return mpMatch; }
    VxNetLanSession* getService() const { return mDriver.mpDriver; }
    Callback& getCallback() { return mCallback; }
    TagChecker& getTagChecker() { return mTagChecker; }
    VxRandom& getRandom() { return mRandom; }
    const VxNetUniqueId& getSelfId() const { return mSelfId; }
    s32 getDriverState() const { return mDriver.mState; }

    BlockPool* mpBlockPool = nullptr;
    SessionDatabase* mpDatabase = nullptr;
    Transport* mpTransport = nullptr;
    Connect* mpConnect = nullptr;
    Match* mpMatch = nullptr;
    SessionListener* mListener[kListeners] = {};
    u32 mAttr = 2;
    u32 mUserIndex = 0;
    u32 mService = 0;
    VxNetUniqueId mSelfId;
    SessionDriver mDriver;
    Callback mCallback;
    TagChecker mTagChecker;
    VxRandom mRandom;
    VxNetFatal mLastError = {0, 0, 0};

private:
    friend class SessionDriver;
    bool attachService();
    void pollReceiveSockets();
    void readSelfId();
    u32 drawKey();
    bool deliverLocal(const void* data, u32 size, u32 tag, s32 member);
    bool sendToMember(s32 member, const void* data, u32 size, u32 flags, u32 tag, u32 sequence);
};

}  // namespace nNetwork
