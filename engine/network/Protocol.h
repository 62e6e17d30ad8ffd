#pragma once
// The base of the protocols: turns messages a session sends to one route
// into sub-record payloads, and received payloads back into messages. The
// owner that the protocol works for (the session) is reached through
// ProtocolHost: its block pool, its routes and members, and delivery.

#include "engine/core/VxObject.h"

namespace nNetwork {

class BlockPool;
class Member;
class PacketWriter;
class Route;

class ProtocolHost {
public:
    virtual ~ProtocolHost() = default;
    virtual BlockPool* getBlockPool() = 0;
    // Route or member 0-15, or null.
    virtual Route* getRoute(s32 index) = 0;
    virtual Member* getMember(s32 index) = 0;
    // A complete message; false when it was refused.
    virtual bool deliver(u32 tag, s32 route, const void* data, u32 length) = 0;
    // Whether the owner is in an established session, its own 32-bit key
    // and member index (-1 before it is a member), and the network clock in
    // milliseconds, for the protocols that pace themselves by it.
    virtual bool isInSession() = 0;
    virtual u32 getSelfKey() = 0;
    virtual s32 getSelfIndex() = 0;
    virtual u64 getNetworkTime() = 0;
};

class Protocol : public VxObject {
    VX_DTI_DECLARE(Protocol)

public:
    explicit Protocol(u8 acceptNonMembers = 0) : mAcceptNonMembers(acceptNonMembers) {}
    ~Protocol() override = default;

    virtual void setSession(ProtocolHost* session) { mpSession = session; }
    virtual void update() = 0;
    virtual bool openRoute(s32 route) = 0;
    virtual void closeRoute(s32 route) = 0;
    virtual bool send(const void* data, u32 size, s32 route, u32 flags, u32 tag, u32 memberSequence) = 0;
    // Writes one payload into the writer (inside a sub-record whose header
    // the caller reserved); room is the datagram's capacity for this route.
    virtual bool write(s32 route, PacketWriter& writer, u32 room, Route* routeRecord) = 0;
    // False only when a write for the route would put nothing into any
    // datagram, whatever its room: the transport then skips building one.
    virtual bool mayWrite(s32 route) const {
        (void)route;
        return true;
    }
    // What a write that puts nothing in does to the protocol's own figures,
    // for a route whose mayWrite is false: `remaining` is the writer's room
    // left at the call, `room` the one write would be given.
    virtual void noteIdleWrite(s32 route, u32 remaining, u32 room) {
        (void)route;
        (void)remaining;
        (void)room;
    }
    // One received payload of a sub-record (the first part's bytes only).
    virtual void receive(s32 route, const u8* payload, u32 length) = 0;

    u8 mAcceptNonMembers;
    u8 mBroadcastKind = 0;

protected:
    ProtocolHost* mpSession = nullptr;
};

}  // namespace nNetwork
