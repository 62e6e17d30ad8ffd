#pragma once
// The connection manager of a session keeps its routes alive. It opens a
// route for every member the session service asks for and proves the peer's
// identity with a route key, measures each route (health and link state),
// opens each route's peer on the peer channel (which it owns, and whose
// listener it is), drops routes that fall silent, and moves a route whose
// own peer is poor onto a detour through another member that still reaches
// the peer. It also tells peers about changes of the local member's name.
// Its remote calls travel on tag 2 over raw route indexes.
//
// Received datagrams go to the transport; the transport sends through
// sendOverLink, and moves a route onto a detour through setDetour when a
// relayed datagram shows a path to its peer.
//
// Failure codes written into routes: 0x80030033 silence limit exceeded or
// route key refused; 0x80030038 not established when the session closes;
// 0x8001003c the peer announced that it leaves; 0x80050083 match conflict.
// A route with a failure is dropped on the next update, or later while the
// link quality check holds it (see update).

#include "engine/core/VxNetObject.h"
#include "engine/core/VxObject.h"
#include "engine/network/VxNetPeerChannel.h"

class cRemoteCall;
struct VxNetRouteBlock;
class VxNetUniqueId;

namespace nNetwork {

class Route;
class Session;
class SessionDatabase;
class RpcNetSystem_LinkState;

class Connect : public VxObject, public VxNetPeerChannelListener {
    VX_DTI_DECLARE(Connect)

public:
    static constexpr u32 E_SILENT = 0x80030033u;
    static constexpr u32 E_NOT_ESTABLISHED = 0x80030038u;
    static constexpr u32 E_PEER_LEFT = 0x8001003Cu;
    static constexpr u32 E_LINK = 0x80010001u;
    static constexpr u32 kUnkeyedSilenceMs = 60000;
    static constexpr u32 kHealthMs = 1000;
    static constexpr u32 kLinkStateMs = 3000;
    static constexpr u32 kPeerRetryMs = 60000;
    // The silence limit when no network system is there to set one.
    static constexpr u32 kDefaultSilenceMs = 20000;

    Connect() = default;
    // Deletes the peer channel.
    ~Connect() override;

    // mpP2p, mPendingLinks, mQualityCheck, mLinkState.
    void registerProperties(VxPropertyList* list) override;

    // Stores the session and registers the tag-2 handler (delivered at
    // once, with the route index).
    virtual void attach(Session* session);
    // The per-frame step: the peer channel's update, then the passes over
    // the routes (silence, peer opens, health, link state, detours, drops).
    virtual void update();
    // The remote call on the route, reliably on the system protocol.
    virtual bool sendRpc(s32 route, cRemoteCall* message);
    // A remote call that arrived on the route (tag 2).
    virtual void onRpc(s32 route, const void* data, u32 size);

    // Takes the peer channel (owned from now on) and becomes its listener;
    // null deletes the one held.
    void setLink(VxNetPeerChannelBase* channel);
    VxNetPeerChannelBase* getLink() const { return mpP2p; }
    // A route to the member the session service asks for: its index, or -1
    // (the service is told onRouteFailed) when a route already leads to the
    // unique id or none is free.
    s32 openRoute(s32 handle, const VxNetUniqueId& id, const VxNetRouteBlock* block);
    // Closes the route and tells the service (see dropRoute in the source).
    void dropRoute(s32 route, const VxNetFatal* failure);
    void dropAllRoutes();
    // Sends the parts of the name that differ from the database's local
    // name to every route in use.
    void announceName(const char* name);
    // True when no peer open is pending; aborts the pending ones and closes
    // the routes that are neither established nor failed.
    bool idle();
    // One datagram to the peer of that index, or to every peer with -1: the
    // peer channel's answer, 0 without a channel.
    s32 sendOverLink(s32 peer, const void* data, u32 size);
    // The datagrams sent over the link between the two may go to the
    // system together (the peer channel's holdSends and flushSends).
    void holdSends();
    void flushSends();
    // Route r goes over relay route d: its hops become d's hops (each with
    // d's pacing value) followed by the new hops (each with the delay),
    // and its first hop d's. Nothing happens while the link-state exchange
    // is off, when the path would pass 15 hops, when a new hop repeats one
    // of d's, or when a route or hop is out of range (or there is no hop).
    // True when it happened.
    bool setDetour(s32 route, s32 relayRoute, u32 delay, const u8* hops, u32 count);

    // ---- Peer channel listener ----
    void onServiceFailed(const VxNetFatal& record) override;
    void onPeerFailed(s32 index, const VxNetFatal& record) override;
    void onReceived(s32 index, const void* data, s32 size) override;
    void onOpened(u32 sequence, s32 index) override;
    void onOpenFailed(u32 sequence, const VxNetFatal& record) override;

    Session* mpSession = nullptr;
    VxNetPeerChannelBase* mpP2p = nullptr;
    s32 mPendingLinks = 0;
    bool mQualityCheck = false;
    bool mLinkState = false;

private:
    SessionDatabase* database() const;
    bool inUse(s32 route) const;
    u32 silenceLimit() const;
    void openPeer(s32 route);
    void clearPeerState(Route& r);
    void updateEstablished(s32 route, u64 now);
    void chooseDetour(s32 route, u64 now);
    void sendLinkState(s32 route);
    void onLinkState(s32 route, const RpcNetSystem_LinkState& message);
    void onRouteKey(s32 route, u32 key, const char* name);
    void onRouteKeyAck(s32 route);
    void onReqDetour(s32 route, const VxNetUniqueId& target);
    void onAnsDetour(s32 route, u32 count, const u32* hops, u32 delay, const VxNetUniqueId& target);
    void onConfig(s32 route, u8 mask, const char* name);
    s32 routeOfPeerRequest(u32 sequence) const;
};

}  // namespace nNetwork
