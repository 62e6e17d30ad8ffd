#pragma once
// The session service interface: hosts a session, finds sessions, joins
// one, keeps its members, moves the host role and leaves. The session layer
// creates one per session start, sets itself as listener, queues the
// operations and provides the transport routes to the members.

#include "engine/network/VxNetLanSessionRecord.h"
#include "engine/network/VxNetService.h"

class VxNetPlayerContextBase;

// What the session layer is told and asked.
class VxNetSessionServiceListener {
public:
    virtual ~VxNetSessionServiceListener() = default;
    virtual void onServiceDestroyed() {}
    virtual void onServiceClosed() {}
    virtual void onServiceFailed(const VxNetFatal& record) { (void)record; }
    virtual void onMemberJoined(s32 index, const VxNetMemberInfo& info) { (void)index, (void)info; }
    virtual void onMemberLeft(s32 index, const VxNetMemberInfo& info) { (void)index, (void)info; }
    virtual void onHostChanged(s32 index, const VxNetMemberInfo& info) { (void)index, (void)info; }
    virtual void onLockChanged(bool locked) { (void)locked; }
    virtual void onSearchResults(const VxNetLanSearchResults& results) { (void)results; }
    virtual void onSearchResultAttributes(s32 index, const VxNetSessionAttributes& attributes) {
        (void)index, (void)attributes;
    }
    virtual void onSearchResultTime(s32 index, const u64* milliseconds) { (void)index, (void)milliseconds; }
    // The service asks for a transport route to a member: the layer above
    // sets *handle and answers later with onRouteOpened or onRouteFailed.
    virtual void openRoute(s32* handle, const VxNetUniqueId& id, VxNetRouteBlock* block, s32* route) {
        (void)handle, (void)id, (void)block, (void)route;
    }
    // One member message over a route.
    virtual void sendToRoute(s32 route, const void* data, u32 size) { (void)route, (void)data, (void)size; }
    virtual void closeRoute(s32 route) { (void)route; }
    virtual void onCreated(u32 sequence, s32 index, const VxNetMemberInfo& info, const VxNetLanSessionRecord& record) {
        (void)sequence, (void)index, (void)info, (void)record;
    }
    virtual void onCreateFailed(u32 sequence, const VxNetFatal& record) { (void)sequence, (void)record; }
    virtual void onSearchDone(u32 sequence) { (void)sequence; }
    virtual void onSearchFailed(u32 sequence, const VxNetFatal& record) { (void)sequence, (void)record; }
    virtual void onJoined(u32 sequence, s32 index, const VxNetMemberInfo& info, const VxNetLanSessionRecord& record) {
        (void)sequence, (void)index, (void)info, (void)record;
    }
    virtual void onJoinFailed(u32 sequence, const VxNetFatal& record) { (void)sequence, (void)record; }
    virtual void onLeft(u32 sequence) { (void)sequence; }
    virtual void onLockDone(u32 sequence, bool locked) { (void)sequence, (void)locked; }
    virtual void onLockFailed(u32 sequence, const VxNetFatal& record) { (void)sequence, (void)record; }
    // A request with a code the service does not have, refused when begun.
    virtual void onRequestRefused(u32 sequence, s32 code, const VxNetFatal& record) {
        (void)sequence, (void)code, (void)record;
    }
};

class VxNetSessionServiceBase : public VxNetService {
public:
    // Request codes.
    static constexpr s32 REQUEST_CREATE = 0x301;
    static constexpr s32 REQUEST_SEARCH = 0x302;
    static constexpr s32 REQUEST_JOIN = 0x303;
    static constexpr s32 REQUEST_LEAVE = 0x304;
    static constexpr s32 REQUEST_LOCK = 0x305;
    static constexpr s32 REQUEST_LAST = 0x308;

    // Error codes (facility 5).
    static constexpr s32 E_DESTROYED_BUSY = static_cast<s32>(0x80050016);
    static constexpr s32 E_NO_PARENT = static_cast<s32>(0x80050018);
    static constexpr s32 E_NO_MEMBER = static_cast<s32>(0x8005001f);
    static constexpr s32 E_SOCKET = static_cast<s32>(0x80050051);
    static constexpr s32 E_NO_HOST_CANDIDATE = static_cast<s32>(0x80050083);
    static constexpr s32 E_CREATE_ARGUMENT = static_cast<s32>(0x80050112);
    static constexpr s32 E_CREATE_ADD = static_cast<s32>(0x8005011f);
    static constexpr s32 E_SEARCH_ARGUMENT = static_cast<s32>(0x80050212);
    static constexpr s32 E_JOIN_ARGUMENT = static_cast<s32>(0x80050312);
    static constexpr s32 E_JOIN_ADD = static_cast<s32>(0x8005031f);
    static constexpr s32 E_JOIN_INCOMPLETE = static_cast<s32>(0x80050382);
    static constexpr s32 E_JOIN_HOST_GONE = static_cast<s32>(0x80050383);
    static constexpr s32 E_SESSION_FULL = static_cast<s32>(0x80050384);
    static constexpr s32 E_SESSION_LOCKED = static_cast<s32>(0x80050385);
    static constexpr s32 E_DUPLICATE_ID = static_cast<s32>(0x80050389);
    static constexpr s32 E_SIGNATURE = static_cast<s32>(0x8005038c);
    static constexpr s32 E_JOIN_TIMEOUT = static_cast<s32>(0x8005038f);
    static constexpr s32 E_LOCK_NOT_HOST = static_cast<s32>(0x80050581);

    // Registers with the parent's child slots and the service-error collector.
    explicit VxNetSessionServiceBase(VxNetPlayerContextBase* parent);
    ~VxNetSessionServiceBase() override;

    // Public operations: each queues its request (answered) and gives its
    // sequence number, 0 when none was queued.
    void createSession(u32* outSequence, const u8* info, const VxNetSessionAttributes* attributes, s32 maxMembers,
                       s32 privateSlots);
    // Options: bit 0 asks each host for its attributes, bit 1 reports each
    // result's answer time.
    void search(u32* outSequence, const VxNetLanSearchParams* params, s32 capacity, u32 options);
    void join(u32* outSequence, const VxNetLanSessionRecord* result);
    void leave(u32* outSequence);
    void setLocked(u32* outSequence, bool locked);

    void setListener(VxNetSessionServiceListener* listener);
    void clearListener();

    void onParentGone() override;

    // Conflicts: a request waits while one it conflicts with runs.
    bool canStart(VxNetRequest* request) override;

    VxNetPlayerContextBase* mpParent;
    VxNetSessionServiceListener* mpListener = nullptr;
    // Set by every finished request but leave, cleared by a finished leave.
    bool mWindDown = false;

protected:
    // The end of destruction: tell the listener, leave the parent.
    void endDestruction();
};
